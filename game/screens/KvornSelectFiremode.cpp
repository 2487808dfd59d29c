/*
 * Runs the metagame screen where the player picks, buys, equips and upgrades a weapon from the
 * list in weapons.xml. OnLoad turns that list into entries, and entry n belongs to the component
 * "Weapon_n"; RefreshTiles then copies levels, prices and ownership from the progression state
 * into the entries, which the tile drawing reads. Hovering a tile starts a card flip, and OnUpdate
 * changes the shown weapon halfway through it, while RefreshInfo rewrites the card for that weapon
 * on each update. A click on an unowned tile opens the purchase confirmation, and the "Purchased"
 * message records the sale; a click on an owned one equips it and may open the upgrade panel. The
 * shown weapon is shared by nearly all of this: it must be set before RefreshTiles has any effect,
 * and OnLeave clears it.
 */
#include "screens/KvornSelectFiremode.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "actors/WeaponType.h"
#include "core/EngineFlags.h"
#include "core/InputState.h"
#include "core/Log.h"
#include "data/DataManager.h"
#include "filesystem/SearchPaths.h"
#include "framework/FrameworkScreens.h"
#include "framework/GameSettings.h"
#include "framework/Profile.h"
#include "framework/ProfileManager.h"
#include "framework/ProgramCalls.h"
#include "graphics/Bitmaps.h"
#include "graphics/GraphicsService.h"
#include "graphics/Text.h"
#include "missions/ExperienceCurve.h"
#include "missions/KvornGame.h"
#include "missions/KvornMetaState.h"
#include "missions/MetaText.h"
#include "missions/ProgressionModule.h"
#include "screens/GameScreenServices.h"
#include "screens/MetagameServices.h"
#include "screens/UpgradeDots.h"
#include "script/VirtualCurrency.h"
#include "stage/TripatchLine.h"
#include "ui/ScreenManager.h"
#include "ui/components/UICompButton.h"
#include "ui/components/UICompImage.h"
#include "ui/components/UICompMarker.h"
#include "ui/components/UICompTouchField.h"

namespace {

const float kPi = 3.14159265f;

KvornMetaState& Meta() { return ProgressionModule::GetMetaState(); }

float Clamp(float x, float low, float high) { return x < low ? low : (x > high ? high : x); }

// Expects e between 0 and 1, where it maps 0 to 0, 0.5 to 0.5 and 1 to 1 with flat ends. Outside
// that range the curve turns back, so callers clamp their input first.
float Smoothstep(float e) { return e * e * (3.0f - 2.0f * e); }

// A float of the data shown as a whole number: NaN and values past the int range give 0.
int32_t WholeNumber(float value) {
    // The comparison is negated so that NaN, which fails both tests, also takes the early return.
    // The bound is the largest float below 2^31; converting a float beyond the int range is
    // undefined behaviour.
    if (!(value > -2147483520.0f && value < 2147483520.0f)) return 0;
    // The cast cuts the fraction off instead of rounding, so 99.9 is shown as 99.
    return (int32_t)value;
}

// The four codes lie 64 apart, and OnInput treats each of them like key code 69.
bool IsGamepadY(int code) { return code == 829 || code == 893 || code == 957 || code == 1021; }

// Used both as this screen's own name and as the "Seller" given to the purchase confirmation, so
// the two cannot drift apart.
const char* kSelf = "KvornSelectFiremode";

}  // namespace

// ---- Shared helpers ----

namespace Firemode {

// Strips the folder and the extension, so "weapons/abc.xml" becomes "abc" for the analytics names.
// A null id gives an empty string.
std::string BareId(const char* id) {
    std::string bare = id ? id : "";
    MetaText::ReplaceAll(&bare, "weapons/", "");
    MetaText::ReplaceAll(&bare, ".xml", "");
    return bare;
}

// The factor on base damage that DamageAt reaches when x equals max_level.
float UpgradeScale() { return GameSettings::GetFloat("ABILITY_UPGRADE_POWER_SCALE", 3.0f); }

// Damage grows in a straight line from the base at x = 0 to base * scale at x = max_level. With
// one projectile of damage 10, scale 3 and five levels, x = 2 gives 10 * (1 + 2 * 2 / 5) = 18 and
// x = 5 gives 30. x may be fractional, which the upgrade animation uses; a null weapon or a result
// that is not finite gives 0.
float DamageAt(const WeaponType* weapon, float x, int32_t max_level, float scale) {
    if (!weapon) return 0.0f;
    const float base = weapon->parameters.damage * (float)weapon->parameters.projectiles_per_shot;
    // Without levels there is nothing to divide by, so the unscaled base is returned.
    if (max_level < 1) return isfinite(base) ? base : 0.0f;
    const float d = base * (1.0f + (scale - 1.0f) * x / (float)max_level);
    return isfinite(d) ? d : 0.0f;
}

// The damage one more level adds. Because DamageAt is linear, the step is the same at each level:
// base 10, scale 3 and five levels give 4. The level is not capped at max_level here.
float UpgradeGain(const WeaponType* weapon, int32_t level, int32_t max_level, float scale) {
    if (max_level < 1) return 0.0f;
    return DamageAt(weapon, (float)level + 1.0f, max_level, scale) - DamageAt(weapon, (float)level, max_level, scale);
}

// Reads the number between the first underscore and the next one, or the end: "Weapon_3" and
// "Weapon_3_x" both hand "3" to ReadDigits. A null name, no underscore or an empty part gives -1,
// so callers must check the range before indexing.
int NumberedName(const char* name) {
    const char* underscore = name ? strchr(name, '_') : nullptr;
    if (!underscore) return -1;
    const char* start = underscore + 1;
    const char* end = strchr(start, '_');
    const size_t length = end ? (size_t)(end - start) : strlen(start);
    // Nine digits at most keep the value within int32_t and the copy within the 16-byte buffer.
    if (length == 0 || length > 9) return -1;
    char digits[16];
    memcpy(digits, start, length);
    digits[length] = '\0';
    return MetaText::ReadDigits(digits);
}

// Draws one row of dots, the first level of them filled and the rest empty. A level above the
// count fills the whole row, and a bitmap that is null merely leaves its dots out.
void DrawDots(vq_bitmap_t* empty, vq_bitmap_t* filled, int32_t max_level, int32_t level, float cx, float y,
              float spacing, float scale) {
    // A hand-edited level count draws at most a row's worth of dots.
    const int32_t count = max_level < 0 ? 0 : (max_level > 64 ? 64 : max_level);
    float angle = 0.0f;
    for (int32_t i = 0; i < count; ++i) {
        // With cx 100, spacing 20 and four dots the positions are 65, 85, 105 and 125.
        float x = cx + (0.25f - (float)count * 0.5f) * spacing + spacing * (float)i;
        vq_bitmap_t* dot = i < level ? filled : empty;
        if (dot) VQ_Graphics_DrawBitmapRS(dot, &x, &y, &angle, &scale);
    }
}

// Joins a component to the partner that has the same name plus "_end", so a layout moves a line by
// moving two components. OnDrawComp also passes the "_end" components themselves here, since they
// start with "Line_" too; they return early unless they have a partner of their own.
void DrawLineToEnd(Screen* screen, UIComp* component) {
    UIComp* end =
        screen && component ? screen->GetComp((std::string(component->name.Get()) + "_end").c_str()) : nullptr;
    if (!end) return;
    // Loaded at the first draw and shared by all lines from then on. After a failed load the
    // pointer is still null, so the next draw tries again.
    static vq_bitmap_t* line = nullptr;
    if (!line) line = VQ_Graphics_LoadBitmap("ui/gfx/tripatch-line-thin.png", VQ_CACHE_FULL_DATA);
    if (!line) return;
    float from[2] = {0.0f, 0.0f}, to[2] = {0.0f, 0.0f};
    component->GetAbsolutePosition(&from[0], &from[1]);
    end->GetAbsolutePosition(&to[0], &to[1]);
    const float one = 1.0f, alpha = component->GetAbsoluteAlpha();
    VQ_Graphics_SetColor(&one, &one, &one);
    VQ_Graphics_SetAlpha(&alpha);
    DrawTripatchLine(line, from, to, component->GetScaleFactor(), false, 0.25f, 0.25f);
    // Full alpha is put back so that the line's fade does not carry over into whatever is drawn
    // next.
    VQ_Graphics_SetAlpha(&one);
}

// A developer aid: outside developer mode a click on the weapon icon has no effect. It only writes
// the resolved path to the log.
void ShowWeaponFile(const WeaponType* weapon) {
    if (!weapon || !VQ_IsDeveloperModeEnabled()) return;
    const char* file = weapon->fileName.Get();
    nString native;
    int scheme = 0;
    std::string path = file;
    // A name that already carries a scheme is taken as it is; otherwise the search paths are
    // tried, and a name they do not resolve is logged unchanged.
    if (!strstr(file, "://") && VQFileSystem::FindInSearchPaths(file, &native, &scheme)) path = native.Get();
    const char* answer = Metagame::CallExtension("GetNativeOSPath", path.c_str());
    VQ_Log(0, "Weapon file '%s': %s", file, answer && *answer ? answer : path.c_str());
}

// Books a sale that has already been paid for: nothing here spends credits or checks for earlier
// ownership. The upgrade level rises on each call, so it must run once per purchase. The analytics
// value is the play time in seconds, or 0 without an active profile.
void RecordPurchase(const char* id) {
    if (!id || !*id) return;
    const Profile* profile = ProfileManager::GetActiveProfile();
    const int32_t seconds = profile ? profile->GetStatistic("total_play_time_in_seconds") : 0;
    Metagame::SendAnalytics(("FIREMODE:purchased:" + BareId(id)).c_str(), (float)seconds);
    Meta().SetWeaponPurchased(id, true);
    Meta().IncrementWeaponUpgradeLevel(id);
    Meta().SetEquippedWeapon(id);
    KvornGame::PlayMetagameSound("sfx/gun_cock_heavy");
}

}  // namespace Firemode

// ---- The screen ----

KvornSelectFiremode::KvornSelectFiremode() {
    SetName(kSelf);
    covers_screen = true;
}

bool KvornSelectFiremode::OnLoad() {
    LoadUI("ui/KvornSelectFiremode.lua");
    // The order is fixed by the drawing code: DrawTile uses 0 and 1 for its dots and 4 for the
    // lock, DrawUpgradeBar uses 2 and 3.
    static const char* const kBitmaps[5] = {
        "ui/gfx/kvorn/upgrade-dot-small-empty.png", "ui/gfx/kvorn/upgrade-dot-small-filled.png",
        "ui/gfx/kvorn/upgrade-dot-empty.png", "ui/gfx/kvorn/upgrade-dot-filled.png", "ui/gfx/lock.png"};
    for (int i = 0; i < 5; ++i)
        if (!bitmaps[i]) bitmaps[i] = VQ_Graphics_LoadBitmap(kBitmaps[i], VQ_CACHE_FULL_DATA);
    item_format_ = MetaText::Translated("Firemode: %s");
    maxed_text_ = MetaText::Translated("MAXED OUT");
    BuildEntries();
    // -1 means no tile. Both values index entries, so they are reset once the list has been
    // rebuilt.
    shown_index = selected_index = -1;
    return true;
}

// Fills the list in the order of weapons.xml, which also fixes the tile numbers. A missing file or
// array leaves the list empty. Rebuilding invalidates pointers that EntryOf handed out earlier.
void KvornSelectFiremode::BuildEntries() {
    entries.clear();
    DMDatabase* data = DataManager::GetDatabase(MetaText::DataPath("kvorn/weapons.xml").c_str());
    DMArray* weapons = data ? data->GetArray("WEAPONS") : nullptr;
    for (int i = 0; weapons && i < weapons->GetNumberOfNodes(); ++i) {
        DMNode* node = weapons->GetNodeByIndex(i);
        const char* id = node ? node->id : nullptr;
        WeaponType* weapon = id && *id ? WeaponType::Find(id) : nullptr;
        if (!weapon) {
            VQ_Log(1, "KvornSelectFiremode: weapons.xml lists '%.128s', which is no weapon file; it is left out.",
                   id ? id : "");
            continue;
        }
        FiremodeEntry entry;
        // Counted from the entries kept, not from the node index: if the second of three nodes is
        // left out, the third gets index 1 and the tile "Weapon_1", with no gap.
        entry.index = (int32_t)entries.size();
        entry.id = id;
        entry.weapon = weapon;
        entries.push_back(entry);
    }
}

// Compares weapon pointers, so it relies on the same WeaponType object being used for an id
// throughout. The result points into entries and holds until BuildEntries runs again; null means
// the weapon is not listed.
FiremodeEntry* KvornSelectFiremode::EntryOf(const WeaponType* weapon) {
    if (!weapon) return nullptr;
    for (FiremodeEntry& entry : entries)
        if (entry.weapon == weapon) return &entry;
    return nullptr;
}

// Brings the cached values that DrawTile reads up to date, so it has to follow any purchase,
// upgrade or change of equipped weapon. Entries are changed in place, which keeps references to
// them valid.
void KvornSelectFiremode::RefreshTiles() {
    if (!shown) return;
    ++refreshes;
    total_medals = Meta().GetTotalMedals();
    WeaponType* equipped = Meta().GetEquippedWeapon();
    // The tint follows the equipped weapon, not the one on the card. The kind is tested before the
    // cast because GetComp returns a plain UIComp.
    if (UIComp* sidearm = GetComp("Sidearm"))
        if (sidearm->kind == UICOMP_MODEL && static_cast<UICompModel*>(sidearm)->model && equipped)
            equipped->GetRarityColor(sidearm->color);
    DMDatabase* data = DataManager::GetDatabase(MetaText::DataPath("kvorn/weapons.xml").c_str());
    DMArray* weapons = data ? data->GetArray("WEAPONS") : nullptr;
    char name[32];
    for (int n = 0; n < kMaxTiles; ++n) {
        snprintf(name, sizeof name, "Weapon_%d", n);
        UIComp* tile = GetComp(name);
        // The first missing name ends the loop, so a layout must number its tiles from 0 without
        // gaps.
        if (!tile) break;
        if (n >= (int)entries.size()) {
            ScreenManager::SetCompVisible(tile, false);
            continue;
        }
        FiremodeEntry& entry = entries[n];
        const char* id = entry.id.c_str();
        // Reparenting is what moves the selector: it hangs on the tile of the equipped weapon.
        if (entry.weapon == equipped)
            if (UIComp* selector = GetComp("WeaponSelector")) selector->parent = tile;
        entry.upgrade_level = Meta().GetWeaponUpgradeLevel(id);
        entry.max_level = Meta().GetWeaponMaxUpgradeLevel(id);
        entry.medal_requirement = MetaText::ReadCount(weapons ? weapons->GetValue(id, "medal_requirement") : nullptr,
                                                      99, "weapons.xml medal_requirement");
        entry.purchase_cost = MetaText::ReadPrice(weapons ? weapons->GetValue(id, "purchase_cost") : nullptr, 99,
                                                  "weapons.xml purchase_cost", id);
        entry.purchased = Meta().IsWeaponPurchased(id);
        // Being listed while owned or within reach is enough to end a weapon's "new" state; a
        // locked one keeps its flag.
        if (total_medals >= entry.medal_requirement || entry.purchased) Meta().SetFeatureNew(id, false);
        ScreenManager::SetCompVisible(tile, true);
        // The button's own caption is emptied because DrawTile draws the name, price or medal
        // count itself.
        ScreenManager::SetCompText(tile, "%s", "");
    }
    int at_max = 0;
    for (const FiremodeEntry& entry : entries) at_max += entry.purchased && entry.upgrade_level >= entry.max_level;
    // Reached with four or more owned weapons at their top level. The request is repeated on later
    // refreshes while that stays true.
    if (at_max > 3) KvornGame::UnlockAchievement("UPGRADE_FIREMODES");
}

// Takes a level that may lie between two steps, so the figure can climb smoothly after an upgrade:
// a one-projectile weapon of damage 10, scale 3 and five levels gives "16.0" at x = 1.5. The green
// form puts colour markup in front of the number.
std::string KvornSelectFiremode::DamageText(const FiremodeEntry& entry, float x, bool green) const {
    const float d = Firemode::DamageAt(entry.weapon, x, entry.max_level, Firemode::UpgradeScale());
    const int32_t projectiles = entry.weapon ? entry.weapon->parameters.projectiles_per_shot : 1;
    char text[96];
    if (projectiles < 2)
        snprintf(text, sizeof text, green ? "|#00ff00|%.1f" : "%.1f", (double)d);
    else
        snprintf(text, sizeof text, green ? "%d x |#00ff00|%.0f" : "%d x %.0f", projectiles, (double)d);
    return text;
}

// Rewrites the card for the shown weapon. OnUpdate calls it each time, so changes made elsewhere
// appear without a message; a weapon that is not in the list leaves the card as it was.
void KvornSelectFiremode::RefreshInfo() {
    FiremodeEntry* entry = EntryOf(shown);
    if (!entry) return;
    UIComp* info = GetComp("marker_weapon_info");
    UIComp* locked = GetComp("marker_not_enough_medals");
    // Ownership outranks medals: a bought weapon still gets its texts when the medal count is
    // below the requirement. For an unowned one the return comes before any text is written, so
    // the fading card keeps its former contents.
    if (total_medals < entry->medal_requirement) {
        if (!entry->purchased) {
            ScreenManager::FadeCompVisible(info, false);
            ScreenManager::FadeCompVisible(locked, true);
            return;
        }
        ScreenManager::FadeCompVisible(locked, false);
    } else {
        ScreenManager::FadeCompVisible(info, true);
        ScreenManager::FadeCompVisible(locked, false);
    }
    const WeaponParameters& p = shown->parameters;
    ScreenManager::SetCompText(GetComp("WeaponName"), "%s", MetaText::Translated(shown->displayName.Get()).c_str());
    ScreenManager::SetCompText(GetComp("WeaponDesc"), "%s",
                               ExpandTextMarkup(MetaText::Translated(shown->lore.Get()).c_str(), false).c_str());
    // Read afresh, not taken from the entry, because Upgrade calls this before RefreshTiles.
    // Storing the values back keeps DamageText and DrawUpgradeBar in step.
    const int32_t level = Meta().GetWeaponUpgradeLevel(entry->id.c_str());
    const int32_t max_level = Meta().GetWeaponMaxUpgradeLevel(entry->id.c_str());
    entry->upgrade_level = level;
    entry->max_level = max_level;
    UIComp* upgrade = GetComp("Upgrade");
    if (level < max_level) {
        std::string caption = MetaText::Translated("Upgrade %s");
        // The price is inserted by text replacement, so the translated caption is not used as a
        // printf format.
        MetaText::ReplaceAll(&caption, "%s", KvornGame::FormatCredits(Meta().GetWeaponUpgradeCost(entry->id.c_str())));
        ScreenManager::SetCompText(upgrade, "%s", caption.c_str());
        ScreenManager::SetCompVisible(upgrade, true);
        ScreenManager::SetCompActive(upgrade, true);
    } else {
        ScreenManager::SetCompText(upgrade, "%s", maxed_text_.c_str());
        ScreenManager::SetCompVisible(upgrade, false);
    }
    // The data is in seconds and the card shows milliseconds: 0.25 becomes "250 ms".
    ScreenManager::SetCompText(GetComp("WeaponFireInterval"), "%d ms", WholeNumber(p.shot_interval * 1000.0f));
    ScreenManager::SetCompText(GetComp("WeaponReloadTime"), "%d ms", WholeNumber(p.reload_time * 1000.0f));
    const bool hovering = level < max_level && upgrade && ScreenManager::IsCursorOver(upgrade);
    // At rest upgrade_progress is 1 and x equals the level. After an upgrade from 2 to 3 the
    // progress restarts at 0, so x runs from 2 to 3 and the damage counts up from the old value to
    // the new one.
    const float x = (float)level - 1.0f + upgrade_progress;
    ScreenManager::SetCompText(GetComp("WeaponDamage"), "%s", DamageText(*entry, x, hovering).c_str());
    std::string gain = MetaText::Translated("|#00ff00|Damage +%.1f");
    char number[64];
    snprintf(number, sizeof number, "%.1f",
             (double)Firemode::UpgradeGain(shown, level, max_level, Firemode::UpgradeScale()));
    MetaText::ReplaceAll(&gain, "%.1f", number);
    ScreenManager::SetCompText(GetComp("upgrade_desc"), "%s", gain.c_str());
    ScreenManager::SetCompText(GetComp("WeaponClipSize"), "%d", WholeNumber(p.clip_size));
    // Fifty range units make one metre on the card, so 1000 is shown as "20m".
    ScreenManager::SetCompText(GetComp("WeaponRange"), "%dm", WholeNumber(p.projectile_range * 0.02f));
    // The bitmap is set only when it differs, since this code runs on each update.
    if (UIComp* icon = GetComp("WeaponIcon")) {
        shown->GetRarityColor(icon->color);
        if (icon->kind == UICOMP_IMAGE && shown->icon && static_cast<UICompImage*>(icon)->bitmap != shown->icon)
            static_cast<UICompImage*>(icon)->SetBitmap(shown->icon);
    }
}

void KvornSelectFiremode::RefreshStatistics() {
    if (UIComp* credits = GetComp("Credits"))
        ScreenManager::SetCompText(
            credits, "%s", KvornGame::FormatCredits(VirtualCurrency::GetAmountOfVirtualCurrency("CREDITS")).c_str());
}

// Buys one level for the shown weapon. At the top level it returns without a sound or a charge;
// when the credits do not suffice it plays the failure sound and leaves the level alone.
void KvornSelectFiremode::Upgrade() {
    FiremodeEntry* entry = EntryOf(shown);
    if (!entry) return;
    const char* id = entry->id.c_str();
    const int32_t level = Meta().GetWeaponUpgradeLevel(id);
    if (level >= Meta().GetWeaponMaxUpgradeLevel(id)) return;
    // The price is fetched before the level rises, so the charge is for the step being bought.
    const int32_t price = Meta().GetWeaponUpgradeCost(id);
    // The credits are spent first: the level rises only for a purchase that went through.
    if (VirtualCurrency::CanSpendVirtualCurrency("CREDITS", price) &&
        VirtualCurrency::SpendVirtualCurrency("CREDITS", price)) {
        Metagame::SendAnalytics(("FIREMODE:upgraded:" + Firemode::BareId(id)).c_str(), (float)level);
        // Restarts the count-up that RefreshInfo shows; it must be reset before the RefreshInfo
        // call below, or the new damage would appear at once.
        upgrade_progress = 0.0f;
        upgrade_running = true;
        KvornGame::PlayMetagameSound("sfx/stat-buy");
        Meta().IncrementWeaponUpgradeLevel(id);
        // Saved here and not left to OnLeave, so a bought level does not depend on how the screen
        // is closed.
        ProfileManager::SaveAllProfiles();
        RefreshInfo();
        GameScreens::Services()->AddSpeechWithProbability("WeaponUpgraded", 0.7f);
    } else {
        KvornGame::PlayMetagameSound("sfx/stat-buy-fail");
    }
    RefreshTiles();
}

// Handles a completed sale. Unlike Upgrade it takes no credits, so the message must stand for a
// purchase that is already paid. The screen then sends itself "WeaponType", which puts the new
// weapon on the card by the same route as a message from outside.
void KvornSelectFiremode::OnPurchased(const char* id) {
    if (!id || !*id) return;
    Firemode::RecordPurchase(id);
    RefreshTiles();
    ScreenManager::SendScreenMessage(this, this, "WeaponType", id);
}

void KvornSelectFiremode::Equip(WeaponType* weapon) {
    FiremodeEntry* entry = EntryOf(weapon);
    // Only a bought weapon is carried (a flip shows any listed one).
    if (!entry || !Meta().IsWeaponPurchased(entry->id.c_str())) return;
    Meta().SetEquippedWeapon(entry->id.c_str());
}

void KvornSelectFiremode::Close() { ScreenManager::PopScreen(this, true); }

// Sends the item's details to the confirmation first and pushes it last, so they are in place when
// it opens. The sale is not recorded here; that waits for the "Purchased" message.
void KvornSelectFiremode::OfferPurchase(const FiremodeEntry& entry) {
    const char* kScreen = "KvornPurchaseConfirmation";
    // Falls back to the English wording while the translated format is empty.
    std::string text = item_format_.empty() ? std::string("Firemode: %s") : item_format_;
    MetaText::ReplaceAll(&text, "%s", MetaText::Translated(entry.weapon->displayName.Get()));
    FrameworkScreens::SendScreenMessage(kScreen, "Seller", kSelf);
    FrameworkScreens::SendScreenMessage(kScreen, "FeatureType", "WeaponId");
    FrameworkScreens::SendScreenMessage(kScreen, "ItemId", entry.id.c_str());
    FrameworkScreens::SendScreenMessage(kScreen, "ItemText", text.c_str());
    FrameworkScreens::SendScreenMessage(
        kScreen, "ItemDesc", ExpandTextMarkup(MetaText::Translated(entry.weapon->lore.Get()).c_str(), false).c_str());
    FrameworkScreens::SendScreenMessage(kScreen, "ItemCost", std::to_string(entry.purchase_cost).c_str());
    const char* icon = entry.weapon->icon ? entry.weapon->icon->name : nullptr;
    if (icon && *icon)
        FrameworkScreens::SendScreenMessage(kScreen, "ItemIconString",
                                            ("|img src='" + std::string(icon) + "'|").c_str());
    FrameworkScreens::PushScreenByName(kScreen, 0);
}

// Tells the panel which weapon it is for before pushing it, then sends the position. Without a
// tile the panel opens with no position from here.
void KvornSelectFiremode::OpenUpgradePanel(const FiremodeEntry& entry, UIComp* tile) {
    const char* kPanel = "KvornUpgradeFiremode";
    FrameworkScreens::SendScreenMessage(kPanel, "WeaponType", entry.id.c_str());
    FrameworkScreens::PushScreenByName(kPanel, 0);
    if (!tile) return;
    float x = 0.0f, y = 0.0f;
    tile->GetAbsolutePosition(&x, &y);
    const ScreenManagerData& ui = ScreenManager::Data();
    char position[64];
    // Takes the global UI offset out of the tile's absolute position and moves a fifth of the
    // tile's width to the right: x 500, offset 30 and width 100 give 490. The pair travels as
    // text, separated by a comma.
    snprintf(position, sizeof position, "%g,%g", (double)(x - ui.ui_offset[0] + 0.2f * tile->width),
             (double)(y - ui.ui_offset[1]));
    FrameworkScreens::SendScreenMessage(kPanel, "PanelPosition", position);
}

// Decides from the live progression state, not from the cached entry. A locked tile ignores the
// click, an unowned one leads to the purchase confirmation, and an owned one is equipped. An
// out-of-range n, such as the -1 from NumberedName, is dropped.
void KvornSelectFiremode::ClickTile(int n) {
    if (n < 0 || n >= (int)entries.size()) return;
    FiremodeEntry& entry = entries[n];
    const char* id = entry.id.c_str();
    const bool purchased = Meta().IsWeaponPurchased(id);
    if (!purchased && Meta().GetTotalMedals() < entry.medal_requirement) return;
    Meta().SetFeatureNew(id, false);
    if (!purchased) {
        // A weapon whose price could not be read is not for sale.
        if (entry.purchase_cost == MetaText::kNoPrice) {
            KvornGame::PlayMetagameSound("sfx/not_enough_credits");
            return;
        }
        OfferPurchase(entry);
        return;
    }
    // Must be read before SetEquippedWeapon below, after which it would always be true.
    const bool was_equipped = Meta().GetEquippedWeapon() == entry.weapon;
    shown = entry.weapon;
    KvornGame::PlayMetagameSound("sfx/gun_cock_heavy");
    Meta().SetEquippedWeapon(id);
    RefreshTiles();
    // A fully upgraded weapon has no use for the upgrade panel: the first click equips it, and a
    // click when it is already equipped closes the screen.
    if (Meta().GetWeaponUpgradeLevel(id) >= Meta().GetWeaponMaxUpgradeLevel(id)) {
        if (was_equipped) Close();
        return;
    }
    char name[32];
    snprintf(name, sizeof name, "Weapon_%d", n);
    OpenUpgradePanel(entry, GetComp(name));
}

// "EquipWeapon" and "Upgrade" act on the shown weapon, so a sender has to name it with
// "WeaponType" beforehand. Unknown keys are accepted and ignored.
bool KvornSelectFiremode::OnScreenMessage(Screen*, const char* key, const char* value) {
    if (!key) return true;
    const char* v = value ? value : "";
    if (strcmp(key, "LoadoutChanged") == 0) {
        // Running OnEnter again rereads everything, but also restarts the card animation and
        // recentres the tile field.
        if (in_stack) OnEnter();
    } else if (strcmp(key, "WeaponType") == 0) {
        // An empty value clears the shown weapon, and the next OnEnter then falls back to the
        // equipped one.
        shown = *v ? WeaponType::Find(v) : nullptr;
        if (*v && !shown) VQ_Log(1, "KvornSelectFiremode: '%.128s' is no weapon file; nothing is shown.", v);
    } else if (strcmp(key, "EquipWeapon") == 0) {
        KvornGame::PlayMetagameSound("sfx/gun_cock_heavy");
        Equip(shown);
    } else if (strcmp(key, "Purchased") == 0) {
        OnPurchased(v);
    } else if (strcmp(key, "Upgrade") == 0) {
        Upgrade();
    }
    return true;
}

bool KvornSelectFiremode::OnClick(UIComp* component, int) {
    if (!component) return false;
    const char* name = component->name.Get();
    if (strcmp(name, "Close") == 0 || strcmp(name, "fader") == 0) {
        Close();
        return true;
    }
    if (strcmp(name, "WeaponIcon") == 0) {
        Firemode::ShowWeaponFile(shown);
        return true;
    }
    // The underscore in the prefix matters: it keeps components such as "WeaponIcon" and
    // "WeaponName" from being taken for tiles.
    if (strncmp(name, "Weapon_", 7) == 0) {
        ClickTile(Firemode::NumberedName(name));
        return true;
    }
    if (strcmp(name, "Equip") == 0) {
        KvornGame::PlayMetagameSound("sfx/gun_cock_heavy");
        // Equipping comes before Close because OnLeave clears the shown weapon and saves the
        // loadout.
        Equip(shown);
        Close();
        return true;
    }
    if (strcmp(name, "Mods") == 0) {
        Close();
        KvornGame::PlayMetagameSound("sfx/gun_cock_heavy");
        Equip(shown);
        FrameworkScreens::SendScreenMessage("KvornMetagame", "SelectWeaponMods", "");
        return true;
    }
    if (strcmp(name, "Upgrade") == 0) {
        Upgrade();
        return true;
    }
    return false;
}

// Lets a key equip the hovered weapon directly, without the upgrade panel a click may open. The
// shared loadout key handling sees each event first, and the event is reported as handled in all
// cases.
bool KvornSelectFiremode::OnInput(const vq_event_t* event) {
    if (!event) return true;
    KvornGame::OnLoadoutKey(event);
    if (!shown || event->type != VQ_EVENT_KEY_DOWN) return true;
    const int code = event->small.i;
    if (code != 69 && !IsGamepadY(code)) return true;
    // shown_index is -1 before the first flip has finished and after the cursor has left, so the
    // key then does nothing.
    if (shown_index < 0 || shown_index >= (int)entries.size()) return true;
    FiremodeEntry& entry = entries[shown_index];
    if (!Meta().IsWeaponPurchased(entry.id.c_str())) return true;
    shown = entry.weapon;
    KvornGame::PlayMetagameSound("sfx/gun_cock_heavy");
    Meta().SetEquippedWeapon(entry.id.c_str());
    RefreshTiles();
    return true;
}

void KvornSelectFiremode::OnCompCursorEnter(UICursor*, UIComp* component) {
    if (!component || strncmp(component->name.Get(), "Weapon_", 7) != 0) return;
    const int n = Firemode::NumberedName(component->name.Get());
    if (n < 0 || n >= (int)entries.size()) return;
    // A flip already under way is not restarted. Moving from tile 2 to tile 4 before the halfway
    // point only changes selected_index, so the card turns once and lands on 4.
    if (n != selected_index && !flipping) {
        flipping = true;
        flip_time = 0.0f;
    }
    selected_index = n;
}

// Takes away the target of the equip key only; the shown weapon stays, and so does its card.
void KvornSelectFiremode::OnCompCursorLeave(UICursor*, UIComp*) { shown_index = -1; }

void KvornSelectFiremode::OnEnter() {
    if (UIComp* equipped = GetComp("WeaponFiremode"))
        equipped->scale_multiplier = ProgramCalls::HasProductFeature("MOBILE") ? 1.2f : 1.0f;
    // Time 0 with flipping off is the start of the flip's second half, so the card turns into view
    // when the screen opens.
    flip_time = 0.0f;
    flipping = false;
    // 1 is the resting value: the damage is shown at the current level with no count-up.
    upgrade_progress = 1.0f;
    upgrade_running = false;
    RefreshStatistics();
    // A weapon set earlier by "WeaponType" is kept; otherwise the card starts with the equipped
    // one. This has to precede RefreshInfo and RefreshTiles, which do nothing without a shown
    // weapon.
    if (!shown) shown = Meta().GetEquippedWeapon();
    total_medals = Meta().GetTotalMedals();
    RefreshInfo();
    ScreenManager::SetCompVisible(GetComp("Equip"), Meta().GetEquippedWeapon() != shown);
    ScreenManager::SetCompVisible(GetComp("Mods"),
                                  Meta().IsSlotPurchased("WEAPON_MODS", 0) && Meta().IsFeatureEnabled("WeaponMods"));
    RefreshTiles();
    char medals[160];
    snprintf(medals, sizeof medals, "%d|img src='kvorn/medal-gfx/medal.png' shader='shaders/ui-icon.xml'|",
             total_medals);
    ScreenManager::SetCompText(GetComp("TotalMedals"), "%s", medals);
    // Both markers start visible, and RefreshInfo fades out the one that does not apply on the
    // following updates.
    ScreenManager::SetCompVisible(GetComp("marker_weapon_info"), true);
    ScreenManager::SetCompVisible(GetComp("marker_not_enough_medals"), true);
    FiremodeEntry* entry = EntryOf(shown);
    UIComp* field = GetComp("tf");
    if (!entry || !field) return;
    char name[32];
    snprintf(name, sizeof name, "Weapon_%d", entry->index);
    if (UIComp* tile = GetComp(name)) {
        // Opens the screen on the shown weapon: gamepad cursors go to its tile and the touch field
        // is centred on it.
        ScreenManager::SetGamepadCursorsOverComponent(tile);
        if (field->kind == UICOMP_TOUCHFIELD) {
            float x = 0.0f, y = 0.0f;
            tile->GetAbsolutePosition(&x, &y);
            static_cast<UICompTouchField*>(field)->CenterOn(x, y);
        }
    }
}

// Clearing the shown weapon makes the next visit start from the equipped one. Weapons equipped
// during the visit are saved here in one go.
void KvornSelectFiremode::OnLeave() {
    shown = nullptr;
    Meta().SaveLoadout();
}

void KvornSelectFiremode::OnBackAction(int) { Close(); }

void KvornSelectFiremode::OnUpdate(float dt) {
    // Written so that NaN fails the test too. A negative, NaN or over ten second step counts as 0,
    // and the animations stand still for that update.
    if (!(dt >= 0.0f) || dt > 10.0f) dt = 0.0f;
    const ScreenManagerData& ui = ScreenManager::Data();
    if (!ui.edit_mode)
        if (UIComp* panel = GetComp("panel")) {
            // The shift is 0 at 16:9 or narrower and at most 0.3. A 2560 by 1080 window has an
            // aspect of 2.370, which gives about 0.089. A zero height is treated as 16:9 to avoid
            // the division.
            const float aspect = ui.ui_height > 0 ? (float)ui.ui_width / (float)ui.ui_height : 1.7777778f;
            // Set, not added to: added every frame, the panel drifted off the right of a wide window.
            panel->position_offset[0] = 0.15f * Clamp(aspect - 1.7777778f, 0.0f, 2.0f);
        }
    // flip_time runs from 0 to 1 once for each half of the flip, and flipping tells which half it
    // is. Turning away takes about 0.14 seconds, turning back 0.2.
    flip_time += dt * (flipping ? 7.0f : 5.0f);
    // The halfway point: the card is edge-on and fully transparent, so the weapon and the markers
    // can be swapped unseen. A locked weapon becomes the shown one as well, with the medal marker
    // in place of the info.
    if (flipping && flip_time >= 1.0f) {
        shown_index = selected_index;
        if (shown_index >= 0 && shown_index < (int)entries.size()) {
            FiremodeEntry& entry = entries[shown_index];
            const bool open = total_medals >= entry.medal_requirement || Meta().IsWeaponPurchased(entry.id.c_str());
            ScreenManager::SetCompVisible(GetComp("marker_weapon_info"), open);
            ScreenManager::SetCompVisible(GetComp("marker_not_enough_medals"), !open);
            shown = entry.weapon;
        }
        flipping = false;
        flip_time = 0.0f;
        RefreshTiles();
    }
    // Holds the finished second half at exactly 1, the card's resting pose.
    flip_time = Clamp(flip_time, 0.0f, 1.0f);
    RefreshStatistics();
    if (UIComp* sidearm = GetComp("Sidearm")) {
        sidearm->alpha = trans;
        const float y = Clamp(VQ_GetKeyStateFloat(807), -1.0f, 1.0f), x = Clamp(VQ_GetKeyStateFloat(806), -1.0f, 1.0f);
        // Turns an axis from -1 to 1 into a tilt from 0.25 to -0.25, with 0 in the middle. The
        // clamp above keeps the Smoothstep argument between 0 and 1.
        sidearm->angle_offset[0] = 0.25f - 0.5f * Smoothstep(0.5f + 0.5f * y);
        sidearm->angle_offset[2] = 0.25f - 0.5f * Smoothstep(0.5f + 0.5f * x);
    }
    if (UIComp* right = GetComp("panel_right")) {
        right->alpha = trans;
        // The panel slides in with the transition: the offset is 1 at trans 0, about 0.84 at 0.25
        // and 0 when trans reaches 1.
        right->position_offset[0] = Smoothstep(Clamp(1.0f - trans, 0.0f, 1.0f));
    }
    if (UIComp* card = GetComp("marker_info")) {
        const float c = flip_time;
        if (flipping) {
            // Opaque for the first two thirds of this half, then faded to 0 by its end.
            card->alpha = Clamp(3.0f - 3.0f * c, 0.0f, 1.0f);
            card->position_offset[2] = 0.15f * (1.0f - cosf(c * kPi * 0.5f));
            // Turns from the resting angle of -0.2 to -1.5707963, a quarter turn, where the card
            // is seen edge-on.
            card->angle_offset[1] = -1.3707963f * c - 0.2f;
        } else {
            card->alpha = Clamp(3.0f * c, 0.0f, 1.0f);
            card->position_offset[2] = 0.15f * (1.0f - cosf((c - 1.0f) * kPi * 0.5f));
            // Starts at +1.5707963 and eases to the resting -0.2. The jump from minus to plus a
            // quarter turn does not show, since the card is edge-on and transparent at both
            // angles.
            card->angle_offset[1] = 1.7707963f * (1.0f - cosf((c - 1.0f) * kPi * 0.5f)) - 0.2f;
        }
    }
    if (upgrade_running) {
        // At 1.5 per second the damage count-up lasts two thirds of a second.
        upgrade_progress += dt * 1.5f;
        if (upgrade_progress >= 1.0f) {
            upgrade_progress = 1.0f;
            upgrade_running = false;
        }
    }
    // Comes last so that the card uses the shown weapon and the upgrade progress of this same
    // update.
    RefreshInfo();
}

void KvornSelectFiremode::OnDraw(float) {
    // State 4 is on only around the depth clear. Clearing lets the components, the sidearm model
    // among them, draw without being hidden by depth left from earlier drawing.
    VQ_Graphics_SetRenderStateBool(4, 1);
    VQ_Graphics_ClearDepth(1.0f);
    VQ_Graphics_SetRenderStateBool(4, 0);
    DrawComps();
}

void KvornSelectFiremode::OnDrawComp(UIComp* component) {
    if (!component) return;
    const char* name = component->name.Get();
    if (strncmp(name, "Weapon_", 7) == 0) {
        DrawTile(component, Firemode::NumberedName(name));
    } else if (strcmp(name, "WeaponFiremode") == 0) {
        DrawEquipped(component);
    } else if (strcmp(name, "UpgradeBar") == 0) {
        DrawUpgradeBar(component);
    } else if (strncmp(name, "Line_", 5) == 0) {
        Firemode::DrawLineToEnd(this, component);
    }
}

// Draws from the values RefreshTiles cached. A locked tile shows the lock and the medals needed,
// an unlocked one the icon and price, an owned one the icon, name and upgrade dots.
void KvornSelectFiremode::DrawTile(UIComp* component, int n) {
    if (n < 0 || n >= (int)entries.size()) return;
    const FiremodeEntry& entry = entries[n];
    WeaponType* weapon = entry.weapon;
    const float w = component->unscaled_width, h = component->unscaled_height;
    const float a = component->kind == UICOMP_BUTTON ? static_cast<UICompButton*>(component)->GetStateScale() : 1.0f;
    Metagame::BeginCompDraw(component);
    const int32_t centred = VQ_ALIGN_HCENTER;
    VQ_Graphics_SetTextAlign(&centred);
    vq_font_t* font = Metagame::UIFont();
    if (total_medals >= entry.medal_requirement || entry.purchased) {
        float colour[3];
        weapon->GetRarityColor(colour);
        VQ_Graphics_SetColor(&colour[0], &colour[1], &colour[2]);
        weapon->DrawIcon(weapon->HasRarityShimmer(), w * 0.5f, 0.45f * h, 0.0f, 0.8f * a);
        // Set again so that the text below has the rarity colour whatever DrawIcon left behind.
        VQ_Graphics_SetColor(&colour[0], &colour[1], &colour[2]);
        float x = w * 0.5f, y = 0.95f * a * h;
        if (entry.purchased) {
            const WeaponParameters& p = weapon->parameters;
            if (font) {
                if (VQ_IsDeveloperModeEnabled() && (VQI_PeekKeyState(16) & VQ_KEY_STATE_DOWN)) {
                    // The time to empty one clip, reloading not counted. Damage 10, one
                    // projectile, a 0.2 second interval and a clip of 30 give 300 / 6 = 50. An
                    // empty clip or a zero interval makes the period 0, and the figure is then 0.
                    const float period = p.shot_interval * p.clip_size;
                    const float dps =
                        period > 0.0f ? (float)p.projectiles_per_shot * p.damage * p.clip_size / period : 0.0f;
                    VQ_Graphics_DrawText(font, &x, &y, "DPS: %.1f", (double)(isfinite(dps) ? dps : 0.0f));
                } else {
                    VQ_Graphics_DrawText(font, &x, &y, "%s", MetaText::Translated(weapon->displayName.Get()).c_str());
                }
            }
            DrawUpgradeDots(bitmaps[0], bitmaps[1], entry.upgrade_level, entry.max_level, w * 0.5f, 0.78f * a * h, a,
                            component->GetAbsoluteAlpha());
        } else if (font) {
            VQ_Graphics_DrawText(font, &x, &y, "%s", KvornGame::FormatCredits(entry.purchase_cost).c_str());
        }
    } else {
        float x = w * 0.5f, y = h * 0.5f, angle = 0.0f, scale = a;
        if (bitmaps[4]) VQ_Graphics_DrawBitmapRS(bitmaps[4], &x, &y, &angle, &scale);
        y = 0.95f * a * h;
        if (font)
            VQ_Graphics_DrawText(font, &x, &y, "%s", KvornGame::FormatMedalCount(entry.medal_requirement).c_str());
    }
    // Each path after BeginCompDraw arrives here; a new early return in between would have to keep
    // the pair matched.
    Metagame::EndCompDraw();
}

// Shows the weapon actually equipped, read live, which may differ from the one on the card.
void KvornSelectFiremode::DrawEquipped(UIComp* component) {
    WeaponType* weapon = Meta().GetEquippedWeapon();
    if (!weapon) return;
    Metagame::BeginCompDraw(component);
    const float alpha = component->GetAbsoluteAlpha();
    VQ_Graphics_SetAlpha(&alpha);
    weapon->DrawIcon(weapon->HasRarityShimmer(), component->unscaled_width * 0.5f, component->unscaled_height * 0.5f,
                     0.0f, 0.75f);
    const int32_t centred = VQ_ALIGN_HCENTER;
    VQ_Graphics_SetTextAlign(&centred);
    float x = component->unscaled_width * 0.5f, y = 0.95f * component->unscaled_height;
    if (vq_font_t* font = Metagame::UIFont())
        VQ_Graphics_DrawText(font, &x, &y, "%s", MetaText::Translated(weapon->displayName.Get()).c_str());
    Metagame::EndCompDraw();
}

void KvornSelectFiremode::DrawUpgradeBar(UIComp* component) {
    const FiremodeEntry* entry = EntryOf(shown);
    if (!entry) return;
    Metagame::BeginCompDraw(component);
    const float alpha = component->GetAbsoluteAlpha();
    VQ_Graphics_SetAlpha(&alpha);
    // The distance between dots follows the width of the empty dot: 100 pixels give 40.5. The
    // levels drawn are those RefreshInfo last stored in the entry.
    const float spacing = (bitmaps[2] ? (float)bitmaps[2]->width : 0.0f) * 0.405f;
    Firemode::DrawDots(bitmaps[2], bitmaps[3], entry->max_level, entry->upgrade_level, component->unscaled_width * 0.5f,
                       component->unscaled_height * 0.5f, spacing, 0.9f);
    Metagame::EndCompDraw();
}
