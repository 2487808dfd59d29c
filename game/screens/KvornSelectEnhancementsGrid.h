#pragma once
// KvornSelectEnhancementsGrid and its variants: the metagame screen that lists the enhancements of
// one group as cells ("Enhancement_%d"), sells them through the purchase confirmation, and installs
// bought ones into the group's slots ("SelectedEnhancement_%d"), with an icon flying between cell and
// slot. Everything shown and changed lives in the progression state; the screen keeps only a view.
// Variants: "...GridCyberware" (its own layout, the wide-screen shift, the "ToggleCyberware"
// tutorial), "...GridWeaponMods" (the sidearm model tinted by rarity), "...GridAbilityMods". Main
// thread.
#include <cstdint>
#include <string>
#include <vector>

#include "ui/Screen.h"

class Enhancement;
struct vq_bitmap_t;
struct vq_sound_t;

struct GridEntry {
    int32_t index = 0;
    Enhancement* enhancement = nullptr;  // not owned
    vq_bitmap_t* icon = nullptr;         // not owned
    bool installed = false;
    bool purchased = false;
    bool acknowledged = false;
    int32_t cost = 999;
    int32_t medal_requirement = 998;
    std::string id;
    std::string title;
    std::string description;
    std::string label;
};

struct FlyingIcon {
    vq_bitmap_t* bitmap = nullptr;
    float scale = 1.0f;
    float time = 0.0f;
    UIComp* cell = nullptr;
    UIComp* slot_comp = nullptr;
    int32_t slot = -1;
    bool installing = true;
    Enhancement* enhancement = nullptr;
};

class KvornSelectEnhancementsGrid : public Screen {
public:
    // The base lists every enhancement ("All enhancements" of the Cyberware tab) on a layout of its
    // own: without one it drew nothing and ate every click and Escape.
    explicit KvornSelectEnhancementsGrid(const char* name = "KvornSelectEnhancementsGrid",
                                         const char* layout = "ui/KvornSelectEnhancementsGrid.lua");

    bool OnLoad() override;
    // The flying icons and the candidate point at components of the old set.
    void OnUIReloaded() override;
    void OnEnter() override;
    void OnLeave() override;
    void OnBackAction(int) override;
    void OnCompCursorEnter(UICursor* cursor, UIComp* component) override;
    bool OnClick(UIComp* component, int) override;
    bool OnInput(const vq_event_t* event) override;
    bool OnScreenMessage(Screen* sender, const char* key, const char* value) override;
    void OnUpdate(float dt) override;
    void OnDraw(float) override;
    void OnDrawComp(UIComp* component) override;
    virtual void UpdateLayout() {}

    // The price of an enhancement: 600 + 50 k with k its place in its home group (the first group
    // whose categories hold its category, catalogue order), else among all categorised ones; the
    // same in every grid.
    static int32_t EnhancementCost(const Enhancement* enhancement);
    // The same for every catalogue entry at once, by catalogue index.
    static std::vector<int32_t> CatalogueCosts();
    // A medal requirement of 999 or more (the catalogue's value when an entry names none): no
    // count of medals unlocks the enhancement, so its cell says "Locked" rather than a goal.
    static bool NeverUnlocked(int32_t medal_requirement) { return medal_requirement >= 999; }

    void BuildEntries();
    void RefreshCells();
    void MarkInstalled();
    void RefreshSlots();
    int GetPurchasedSlotCount() const;
    int InstalledCount() const;
    int FindFreeSlot() const;
    int FindSlotOf(const std::string& id) const;
    int NumSlots() const;
    void ShowEnhancementInfo(int n);
    void ShowSlotInfo(int s);
    void ClickSlot(int s);
    void ClickCell(UIComp* cell, int n);
    void BeginReplace(UIComp* cell);
    void OpenPurchaseConfirmation(const GridEntry& entry);
    void OnEnhancementPurchased(const char* id);
    void AcknowledgeEntry(GridEntry& entry);
    void AcknowledgeVisibleEnhancements();
    void UpdateFlyingIcons(float dt);
    void DrawFlyingIcons();
    void DrawEnhancementCell(UIComp* component, int n);
    void DrawSlotCell(UIComp* component, int s);
    void DrawConnectorLine(UIComp* component);
    // Pops the screen and tells the hub to refresh.
    void CloseAndRefresh();
    void StartSwitch() {
        switching = true;
        switch_progress = 0.0f;
    }
    GridEntry* EntryById(const std::string& id);
    FlyingIcon* FlyingIconOf(const Enhancement* enhancement);
    UIComp* Cell(int n) const;
    UIComp* SlotComp(int s) const;

    std::vector<FlyingIcon> flying_icons;
    std::vector<GridEntry> entries;
    std::string group_name;
    std::string slot_group_key;
    std::string category_filter;
    int32_t medals = 0;
    float acknowledge_timer = 0.0f;
    int32_t focused_index = -1;
    vq_sound_t* open_sound = nullptr;
    vq_sound_t* remove_sound = nullptr;
    bool close_when_filled = false;
    bool replace_mode = false;
    float replace_text_alpha = 0.0f;
    UIComp* replace_candidate = nullptr;
    bool switching = false;
    float switch_progress = 0.0f;
    int32_t target = -1;
    bool target_is_slot = false;
    // Landing sounds played (a test reads them); the sound goes through the audio manager.
    int landings = 0;
    // "Refresh" messages sent to the hub.
    int refreshes = 0;

protected:
    std::string layout_;
    std::string earn_format_, slot_format_, locked_text_;
};

class KvornSelectEnhancementsGridCyberware : public KvornSelectEnhancementsGrid {
public:
    KvornSelectEnhancementsGridCyberware();
    void UpdateLayout() override;
    virtual void StartTutorial();
    void OnEnter() override;
};

class KvornSelectEnhancementsGridWeaponMods : public KvornSelectEnhancementsGrid {
public:
    KvornSelectEnhancementsGridWeaponMods();
    void OnEnter() override;
};

class KvornSelectEnhancementsGridAbilityMods : public KvornSelectEnhancementsGrid {
public:
    KvornSelectEnhancementsGridAbilityMods();
};
