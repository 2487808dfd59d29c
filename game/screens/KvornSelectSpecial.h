#pragma once
// KvornSelectSpecial ("KvornSelectSpecial", "ui/KvornSelectSpecial.lua"): the metagame screen where
// the special weapons (abilities) are bought, equipped and upgraded. Every entry of the ABILITIES
// array of "kvorn/weapons.xml" is a button "Ability_%d" (at most 32): locked by medals, then for
// sale through the purchase confirmation, then owned with its title and upgrade dots. Hovering a
// button flips the information card to that special; an owned click equips it and opens the
// upgrade panel "KvornUpgradeSpecial", whose "Upgrade" comes back here. Main thread.
#include <cstdint>
#include <string>
#include <vector>

#include "player/AbilityDefinition.h"
#include "ui/Screen.h"

struct vq_bitmap_t;

struct SpecialItem {
    int32_t index = 0;
    std::string id;
    AbilityDefinition definition;
    int32_t upgrade_level = 0;
    int32_t max_level = 3;
    int32_t medal_requirement = 99;
    int32_t purchase_cost = 99;
    bool purchased = false;
};

class KvornSelectSpecial : public Screen {
public:
    static const int kMaxButtons = 32;

    KvornSelectSpecial();

    bool OnLoad() override;
    void OnDraw(float) override;
    void OnDrawComp(UIComp* component) override;
    void OnUpdate(float dt) override;
    void OnEnter() override;
    void OnLeave() override;
    void OnBackAction(int) override;
    void OnCompCursorEnter(UICursor* cursor, UIComp* component) override;
    bool OnClick(UIComp* component, int) override;
    bool OnInput(const vq_event_t* event) override;
    bool OnScreenMessage(Screen* sender, const char* key, const char* value) override;

    // The list from the ABILITIES array (at load; tests call it again after changing the data).
    void BuildItems();
    void RefreshItems();
    void RefreshSelectedInfo();
    void OnSpecialPurchased(const char* id);
    // One upgrade of the selection, paid first; refused at the maximum or without the credits.
    void UpgradeSelected();

    // The item number of a name "Ability_<digits>" inside the list; -1 for anything else.
    int ItemNumber(const char* name) const;
    // The item of the id, or null.
    SpecialItem* ItemOf(const std::string& id);
    // The upgrade levels of the special; data below 1 reads 1 (one report per id), so the maximum
    // is never 0 in a division and a special without levels counts as maxed at level 1.
    static int32_t MaxLevelOf(const char* id);

    std::string layout_file = "ui/KvornSelectSpecial.lua";
    std::vector<SpecialItem> items;
    int32_t hovered = -1;
    bool changing = false;
    float card_progress = 0.0f;
    bool upgrading = false;
    float upgrade_progress = 1.0f;
    int32_t total_medals = 0;
    AbilityDefinition selection;
    vq_bitmap_t* dots[4] = {};  // small empty, small filled, large empty, large filled
    vq_bitmap_t* lock = nullptr;
    // The equipped ability's big icon, held (one reference) while it stays the equipped one.
    vq_bitmap_t* preview = nullptr;
    std::string preview_name;
    // The four texts, translated once on load (a translation only when its conversions are the
    // source's).
    std::string damage_text, upgrade_text, maxed_text, uses_text;
    // Item refreshes so far (the tests and the bench count them).
    int refreshes = 0;

private:
    void ReleasePreview();
    void ClickItem(int n, UIComp* button);
    bool Upgrade(const std::string& id);
    void Equip(const char* id);
    void Close();
    void DrawItem(UIComp* component, int n);
    void DrawEquipped(UIComp* component);
    void DrawUpgradeBar(UIComp* component);
    void DrawPreview(UIComp* component);
};
