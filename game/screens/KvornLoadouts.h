#pragma once
// KvornLoadouts ("KvornLoadouts", "ui/KvornLoadouts.lua"): the overlay that shows the three saved
// loadouts side by side ("Slot_%d": weapon, special ability, cyberware and weapon-mod rows) and
// switches to one. The loadouts themselves are kept by the progression state; the current
// equipment is saved into the active one on entering, so its summary shows what is carried.
// Main thread.
#include <vector>

#include "missions/KvornMetaState.h"
#include "ui/Screen.h"

class KvornLoadouts : public Screen {
public:
    static const int kLoadouts = 3;

    KvornLoadouts();

    bool OnLoad() override;
    void OnDraw(float) override;
    void OnDrawComp(UIComp* component) override;
    void OnEnter() override;
    void OnBackAction(int) override;
    bool OnClick(UIComp* component, int) override;
    bool OnInput(const vq_event_t* event) override;
    bool OnScreenMessage(Screen*, const char*, const char*) override { return true; }

    // The k-th of m icons of a row sits this far from the summary's centre.
    static float IconOffset(int k, int m) { return 42.0f * (float)k - 21.0f * (float)(m - 1); }
    void Close();
    void DrawSummary(UIComp* component, int n);

    std::vector<KvornLoadout> loadouts;
};
