#pragma once
// The shop tabs of the metagame hub that show a row of enhancement slots of one group: a bought
// slot opens the group's enhancement grid, the next slot is sold through the purchase
// confirmation (the hub is the seller; its answer "PurchasedSlot" records the slot). The Cyberware
// tab adds the hero's health upgrades (18 steps), the summary texts, two small animations and the
// research alert. Main thread.
#include <cstdint>
#include <string>

#include "screens/MetagameTab.h"

struct vq_bitmap_t;

class MetagameTabWithEnhancements : public MetagameTab {
public:
    MetagameTabWithEnhancements(const char* name, Screen* screen, UIComp* panel, UIComp* select_button,
                                const char* group_key, const char* slot_prefix, const char* grid_screen);

    void OnScreenMessage(const char* key, const char* value) override;
    void OnDrawComp(UIComp* component) override;

    virtual void RefreshSlots();
    virtual void OpenGrid();
    // True when the component was the group button or a slot button.
    virtual bool OnSlotClicked(UIComp* component);

    // The slot number after the prefix (1 to 9 digits), -1 otherwise.
    int SlotNumber(const char* name) const;
    bool IsSlotBuyable(int slot) const;

    std::string group_key;
    std::string slot_prefix;
    std::string grid_screen;
};

class MetagameTabCyberware : public MetagameTabWithEnhancements {
public:
    MetagameTabCyberware(const char* name, Screen* screen, UIComp* panel, UIComp* select_button);

    void OnLoad() override;
    void Refresh() override;
    void OnSelect(bool selected) override;
    void OnDrawComp(UIComp* component) override;
    void OnUpdate(float dt) override;
    void OnClick(UIComp* component) override;

    void UpdateTexts();
    void UpdateResearchAlert();
    // The price of health upgrade n + 1 (n bought): 50 n² + 50.
    static int32_t HealthUpgradeCost(int32_t bought);
    // "%d", "%d+|#00ff00|%d" or "%d-|#ff0000|%d" of a base value and its total.
    static std::string ValueWithBonus(int32_t base, int32_t total);

    vq_bitmap_t* dots[4] = {};
    // The UI clock at the last update (the research alert fires as it crosses a multiple of 1.5 s).
    int64_t last_clock_ms = -1;
    // Alerts spawned so far.
    int alerts = 0;
};
