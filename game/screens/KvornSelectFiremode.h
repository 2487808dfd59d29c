#pragma once
// KvornSelectFiremode ("KvornSelectFiremode", "ui/KvornSelectFiremode.lua"): the metagame screen
// where the hero's weapon is chosen. Every weapon of "kvorn/weapons.xml" is a tile ("Weapon_%d", at
// most 32): locked by medals, then for sale through the purchase confirmation, then bought with its
// upgrade dots. Hovering a tile flips the information card to that weapon; upgrades spend the
// credits directly. Progress lives in the progression state; the screen keeps only a view of it.
// Also the helpers the Weapons tab and the upgrade panels share with it. Main thread.
#include <cstdint>
#include <string>
#include <vector>

#include "ui/Screen.h"

class WeaponType;
struct vq_bitmap_t;

namespace Firemode {
// The weapon id without any "weapons/" and ".xml" (the analytics events' form).
std::string BareId(const char* id);
// The game setting ABILITY_UPGRADE_POWER_SCALE (3 by default).
float UpgradeScale();
// damage × (1 + (S − 1) × x ÷ M) × projectiles; with M below 1 nothing scales (the base damage).
float DamageAt(const WeaponType* weapon, float x, int32_t max_level, float scale);
// The gain of one upgrade, D(L + 1) − D(L); 0 with M below 1 (such a weapon counts as maxed).
float UpgradeGain(const WeaponType* weapon, int32_t level, int32_t max_level, float scale);
// The number of a numbered component name ("Weapon_12", "Slot_1_x"): the digits after the first
// underscore up to the next one, strictly; -1 for anything else.
int NumberedName(const char* name);
// M dots, the first L filled, centred at x = cx + (0.25 − M/2) × spacing on, at y (white, the
// current alpha).
void DrawDots(vq_bitmap_t* empty, vq_bitmap_t* filled, int32_t max_level, int32_t level, float cx, float y,
              float spacing, float scale);
// A component "Line_<x>" as a thin three-part line from it to its partner "Line_<x>_end" of the
// screen (nothing without the partner), at the component's scale and alpha.
void DrawLineToEnd(Screen* screen, UIComp* component);
// Developer mode: the weapon file's native path is logged (the file is not opened: only web and
// mail links are, see Metagame::OpenLink).
void ShowWeaponFile(const WeaponType* weapon);
// "Purchased": the analytics event, bought, one level up, equipped, the cocking sound.
void RecordPurchase(const char* id);
}  // namespace Firemode

struct FiremodeEntry {
    int32_t index = 0;
    std::string id;
    WeaponType* weapon = nullptr;  // not owned (the weapon cache)
    int32_t upgrade_level = 0;
    int32_t max_level = 0;
    int32_t medal_requirement = 99;
    int32_t purchase_cost = 99;
    bool purchased = false;
};

class KvornSelectFiremode : public Screen {
public:
    static const int kMaxTiles = 32;

    KvornSelectFiremode();

    bool OnLoad() override;
    void OnDraw(float) override;
    void OnDrawComp(UIComp* component) override;
    void OnUpdate(float dt) override;
    void OnEnter() override;
    void OnLeave() override;
    void OnBackAction(int) override;
    void OnCompCursorEnter(UICursor* cursor, UIComp* component) override;
    void OnCompCursorLeave(UICursor* cursor, UIComp* component) override;
    bool OnClick(UIComp* component, int) override;
    bool OnInput(const vq_event_t* event) override;
    bool OnScreenMessage(Screen* sender, const char* key, const char* value) override;

    // The entries from the WEAPONS array (at load; tests call it again after changing the data).
    void BuildEntries();
    void RefreshTiles();
    void RefreshInfo();
    void RefreshStatistics();
    void Upgrade();
    void OnPurchased(const char* id);
    void ClickTile(int n);
    void Equip(WeaponType* weapon);
    void Close();
    // The entry of the weapon, or null.
    FiremodeEntry* EntryOf(const WeaponType* weapon);
    // The damage text of the shown weapon at level x ("%.1f" or "%d x %.0f", green while hovering).
    std::string DamageText(const FiremodeEntry& entry, float x, bool green) const;

    std::vector<FiremodeEntry> entries;
    WeaponType* shown = nullptr;
    int32_t shown_index = -1;
    int32_t selected_index = -1;
    bool flipping = false;
    float flip_time = 0.0f;
    float upgrade_progress = 1.0f;
    bool upgrade_running = false;
    int32_t total_medals = 0;
    vq_bitmap_t* bitmaps[5] = {};  // small empty, small filled, large empty, large filled, lock
    // Tile refreshes so far (the bench and the tests count them).
    int refreshes = 0;

private:
    void OfferPurchase(const FiremodeEntry& entry);
    void OpenUpgradePanel(const FiremodeEntry& entry, UIComp* tile);
    void DrawTile(UIComp* component, int n);
    void DrawEquipped(UIComp* component);
    void DrawUpgradeBar(UIComp* component);
    std::string item_format_, maxed_text_;
};
