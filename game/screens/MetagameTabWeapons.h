#pragma once
// The Weapons tab of the metagame hub: the equipped fire mode and special ability (their buttons
// open the fire-mode and special-ability selections), the weapon-mod slots, three lifetime
// statistics, the gun's model in its rarity colour tilted by the right stick, and the research
// alert. A fire mode bought through the confirmation is equipped here and its upgrade panel
// opened. Main thread.
#include <cstdint>

#include "screens/MetagameTabCyberware.h"

class MetagameTabWeapons : public MetagameTabWithEnhancements {
public:
    MetagameTabWeapons(const char* name, Screen* screen, UIComp* panel, UIComp* select_button);

    void OnScreenMessage(const char* key, const char* value) override;
    void Refresh() override;
    void OnSelect(bool selected) override;
    void OnDrawComp(UIComp* component) override;
    void OnUpdate(float dt) override;
    void OnClick(UIComp* component) override;

    void OnFiremodePurchased(const char* id);
    void UpdateStatistics();
    void UpdateResearchAlert();
    void TintGun();
    // The extra angle of a stick value v: 0.25 − 0.5 × smoothstep(0.5 + 0.5 v) (0 at rest, ±0.25 at
    // the ends).
    static float TiltOf(float v);

    // The UI clock at the last update (the alert fires as it crosses a multiple of 1.5 s).
    int64_t last_clock_ms = -1;
    int alerts = 0;
};
