/*
 * Runs the metagame screen where the hero's special is chosen, bought, upgraded and equipped. The
 * ABILITIES array of weapons.xml becomes a list of items, and item n belongs to the button
 * "Ability_n". Ownership, levels and the equipped special live in the meta state; RefreshItems
 * copies them into the items for drawing, and RefreshSelectedInfo fills the information card for
 * `selection`. RefreshItems has to run before RefreshSelectedInfo, because the medal total it
 * stores decides whether the card is locked. Hovering a button turns the card over in OnUpdate,
 * and purchases come back from the confirmation screen as a "Purchased" message.
 */
#include "screens/KvornSelectSpecial.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <mutex>
#include <set>

#include "core/EngineFlags.h"
#include "core/InputState.h"
#include "core/Log.h"
#include "data/DataManager.h"
#include "framework/FrameworkScreens.h"
#include "framework/Profile.h"
#include "framework/ProfileManager.h"
#include "framework/ProgramCalls.h"
#include "graphics/Bitmaps.h"
#include "graphics/GraphicsService.h"
#include "graphics/Text.h"
#include "missions/KvornGame.h"
#include "missions/KvornMetaState.h"
#include "missions/MetaText.h"
#include "missions/ProgressionModule.h"
#include "screens/KvornSelectFiremode.h"
#include "screens/LocalizedFormat.h"
#include "screens/MetagameServices.h"
#include "screens/UpgradeDots.h"
#include "script/VirtualCurrency.h"
#include "ui/ScreenManager.h"
#include "ui/components/UICompButton.h"
#include "ui/components/UICompTouchField.h"

namespace {

const float kPi = 3.14159265f;
// Serves both as the screen's name and as the "Seller" given to the purchase confirmation, so the
// two stay equal.
const char* kSelf = "KvornSelectSpecial";

// The source texts; a translation replaces one only with the same conversions.
const char* const kDamageText = "|#00ff00ff|Damage %.0f%% -> %.0f%%";
const char* const kUpgradeText = "Upgrade %s";
const char* const kMaxedText = "MAXED OUT";
const char* const kUsesText = "|#00ff00ff|Increases number of uses +%d";

KvornMetaState& Meta() { return ProgressionModule::GetMetaState(); }

float Clamp(float x, float low, float high) { return x < low ? low : (x > high ? high : x); }

// Eases 0..1 with flat ends: 0 gives 0, 0.25 gives about 0.16, 0.5 gives 0.5 and 1 gives 1. The
// argument has to lie in 0..1 already.
float Smoothstep(float e) { return e * e * (3.0f - 2.0f * e); }

bool IsGamepadY(int code) { return code == 829 || code == 893 || code == 957 || code == 1021; }

// Null when the database is not there, so callers test the result before using it. The array is
// looked up on each call and no pointer to it is kept.
DMArray* Abilities() {
    DMDatabase* data = DataManager::GetDatabase(MetaText::DataPath("kvorn/weapons.xml").c_str());
    return data ? data->GetArray("ABILITIES") : nullptr;
}

std::string Checked(const char* source) {
    return LocalizedFormat::Checked(source, MetaText::Translated(source).c_str(), source);
}

// A value that is not finite prints as 0, so a bad scale cannot put "nan" or "inf" on the card.
// The text is cut at 63 characters.
std::string Number(const char* format, double value) {
    char text[64];
    snprintf(text, sizeof text, format, isfinite(value) ? value : 0.0);
    return text;
}

}  // namespace

KvornSelectSpecial::KvornSelectSpecial() {
    SetName(kSelf);
    covers_screen = true;
}

// Returns at least 1, because RefreshSelectedInfo divides by this value. A special with a lower
// limit is logged the first time its id turns up and then stays quiet, since the static set
// remembers it; the mutex guards that set.
int32_t KvornSelectSpecial::MaxLevelOf(const char* id) {
    const int32_t max_level = Meta().GetAbilityMaxUpgradeLevel(id);
    if (max_level >= 1) return max_level;
    static std::mutex mutex;
    static std::set<std::string> reported;
    std::lock_guard<std::mutex> lock(mutex);
    if (reported.insert(id ? id : "").second)
        VQ_Log(1, "KvornSelectSpecial: the special '%.128s' has upgrade levels below 1 in weapons.xml; it reads as 1.",
               id ? id : "");
    return 1;
}

bool KvornSelectSpecial::OnLoad() {
    // The layout comes first: RefreshItems below looks its buttons up by name and stops at the
    // first one it cannot find.
    LoadUI(layout_file.c_str());
    static const char* const kDots[4] = {"ui/gfx/kvorn/upgrade-dot-small-empty.png",
                                         "ui/gfx/kvorn/upgrade-dot-small-filled.png",
                                         "ui/gfx/kvorn/upgrade-dot-empty.png", "ui/gfx/kvorn/upgrade-dot-filled.png"};
    // Slots 0 and 1 are the small empty and filled dots of the buttons, 2 and 3 the large pair of
    // the upgrade bar. A bitmap that is already held is not loaded again when the screen loads a
    // second time.
    for (int i = 0; i < 4; ++i)
        if (!dots[i]) dots[i] = VQ_Graphics_LoadBitmap(kDots[i], VQ_CACHE_FULL_DATA);
    if (!lock) lock = VQ_Graphics_LoadBitmap("ui/gfx/lock.png", VQ_CACHE_FULL_DATA);
    BuildItems();
    hovered = -1;
    RefreshItems();
    damage_text = Checked(kDamageText);
    upgrade_text = Checked(kUpgradeText);
    // Holds no conversions and is later passed as a "%s" argument, so it needs no format check,
    // unlike its three neighbours.
    maxed_text = MetaText::Translated(kMaxedText);
    uses_text = Checked(kUsesText);
    return true;
}

// Rebuilds the list from the data, leaving out nodes without an id and, outside developer mode,
// those tagged HIDDEN. Pointers and references to earlier items are invalid afterwards.
void KvornSelectSpecial::BuildItems() {
    items.clear();
    DMArray* abilities = Abilities();
    if (!abilities || abilities->GetNumberOfNodes() == 0) {
        VQ_Log(1, "KvornSelectSpecial: weapons.xml lists no specials (ABILITIES); the list is empty.");
        return;
    }
    const bool developer = VQ_IsDeveloperModeEnabled();
    for (int i = 0; i < abilities->GetNumberOfNodes(); ++i) {
        DMNode* node = abilities->GetNodeByIndex(i);
        const char* id = node ? node->id : nullptr;
        if (!id || !*id) continue;
        if (!developer && MetaText::ListHas(node->GetValue("tags"), "HIDDEN")) continue;
        SpecialItem item;
        // The index counts the kept items, not the data nodes, so the buttons fill up without
        // gaps. With nodes A, B (hidden) and C, C gets index 1 and appears on "Ability_1".
        item.index = (int32_t)items.size();
        item.id = id;
        items.push_back(item);
    }
}

// The pointer goes into `items` and lasts until BuildItems runs again. An empty or unlisted id
// gives null, which callers use to refuse the request.
SpecialItem* KvornSelectSpecial::ItemOf(const std::string& id) {
    if (id.empty()) return nullptr;
    for (SpecialItem& item : items)
        if (item.id == id) return &item;
    return nullptr;
}

// Turns a button name into an index that can be used on `items` directly: with five items
// "Ability_4" gives 4 and "Ability_5" gives -1. ClickItem and DrawItem index without a check of
// their own and depend on this one.
int KvornSelectSpecial::ItemNumber(const char* name) const {
    if (!name || strncmp(name, "Ability_", 8) != 0) return -1;
    const int32_t n = MetaText::ReadDigits(name + 8);
    return n >= 0 && n < (int32_t)items.size() ? n : -1;
}

// Updates the items in place and never resizes the list, so a caller may hold a reference to an
// item across the call. It also stores the medal total that RefreshSelectedInfo and DrawItem read.
void KvornSelectSpecial::RefreshItems() {
    ++refreshes;
    total_medals = Meta().GetTotalMedals();
    const std::string equipped = Meta().GetEquippedAbility();
    DMArray* abilities = Abilities();
    int at_max = 0;
    char name[32];
    for (int n = 0; n < kMaxButtons; ++n) {
        snprintf(name, sizeof name, "Ability_%d", n);
        UIComp* button = GetComp(name);
        // Buttons have to be numbered from 0 without a gap: the first missing one ends the loop,
        // and items from there on are not refreshed.
        if (!button) break;
        // The layout may have more buttons than there are specials; the surplus is hidden.
        if (n >= (int)items.size()) {
            ScreenManager::SetCompVisible(button, false);
            continue;
        }
        SpecialItem& item = items[n];
        const char* id = item.id.c_str();
        item.definition = AbilityDefinition::Load(id);
        // The selector is attached to the equipped special's button and so moves with it. If no
        // item matches, it keeps its previous parent.
        if (item.id == equipped)
            if (UIComp* selector = GetComp("AbilitySelector")) selector->parent = button;
        item.upgrade_level = Meta().GetAbilityUpgradeLevel(id);
        item.max_level = MaxLevelOf(id);
        // A missing array or value is read with the fallback 99, for the medals here and for the
        // price below.
        item.medal_requirement = MetaText::ReadCount(abilities ? abilities->GetValue(id, "medal_requirement") : nullptr,
                                                     99, "weapons.xml medal_requirement");
        item.purchase_cost = MetaText::ReadPrice(abilities ? abilities->GetValue(id, "purchase_cost") : nullptr, 99,
                                                 "weapons.xml purchase_cost", id);
        item.purchased = Meta().IsAbilityPurchased(id);
        // The "new" mark goes as soon as the special can be bought or is owned; one still locked
        // by medals keeps it.
        if (total_medals >= item.medal_requirement || item.purchased) Meta().SetFeatureNew(id, false);
        ScreenManager::SetCompVisible(button, true);
        ScreenManager::SetCompText(button, "%s", "");
        // The comparison adds 1 for an item at its highest level. The achievement at the end
        // therefore needs at least four such specials.
        at_max += item.upgrade_level >= item.max_level;
    }
    const bool mods = Meta().IsFeatureEnabled("AbilityMods");
    ScreenManager::SetCompVisible(GetComp("SelectedAbilityDesc"), !mods);
    ScreenManager::SetCompVisible(GetComp("AbilityMods"), mods);
    const AbilityDefinition shown = AbilityDefinition::Load(equipped.c_str());
    ScreenManager::SetCompText(GetComp("SelectedAbilityName"), "%s", MetaText::Translated(shown.title.c_str()).c_str());
    ScreenManager::SetCompText(GetComp("SelectedAbilityDesc"), "%s", shown.description.c_str());
    if (at_max > 3) KvornGame::UnlockAchievement("UPGRADE_SPECIALS");
}

// Fills the card for `selection` from the live meta state rather than from the item's copies, so
// it is right straight after an upgrade. A selection that is not in the list leaves the card as it
// was.
void KvornSelectSpecial::RefreshSelectedInfo() {
    SpecialItem* item = ItemOf(selection.id);
    if (!item) return;
    UIComp* info = GetComp("marker_ability_info");
    UIComp* locked = GetComp("marker_not_enough_medals");
    const bool purchased = Meta().IsAbilityPurchased(item->id.c_str());
    // An owned special shows its card even when the medals fall short of the requirement; an
    // unowned one shows the locked marker instead, and the remaining fields are not touched.
    if (total_medals < item->medal_requirement) {
        ScreenManager::SetCompVisible(info, purchased);
        ScreenManager::SetCompVisible(locked, !purchased);
        if (!purchased) return;
    } else {
        ScreenManager::SetCompVisible(info, true);
        ScreenManager::SetCompVisible(locked, false);
    }
    ScreenManager::SetCompText(GetComp("AbilityName"), "%s", MetaText::Translated(selection.title.c_str()).c_str());
    ScreenManager::SetCompText(GetComp("AbilityDesc"), "%s", selection.description.c_str());
    const char* id = item->id.c_str();
    const int32_t level = Meta().GetAbilityUpgradeLevel(id);
    const int32_t max_level = MaxLevelOf(id);
    UIComp* upgrade = GetComp("Upgrade");
    UIComp* gain = GetComp("UpgradeDesc");
    if (level < max_level) {
        const std::string price = KvornGame::FormatCredits(Meta().GetAbilityUpgradeCost(id));
        ScreenManager::SetCompText(upgrade, "%s", LocalizedFormat::Fill(upgrade_text.c_str(), {price}).c_str());
        ScreenManager::SetCompVisible(upgrade, true);
        ScreenManager::SetCompVisible(gain, true);
    } else {
        ScreenManager::SetCompText(upgrade, "%s", maxed_text.c_str());
        ScreenManager::SetCompVisible(upgrade, false);
        ScreenManager::SetCompVisible(gain, false);
    }
    // A special with extra uses per level grows in uses, not in damage, so its card ends here
    // without the damage title. With 3 uses, 1 extra per level and level 2 the number is 5. The
    // sum is formed in 64 bits and then saturated, so large data values cannot overflow it.
    const int32_t extra = selection.additional_uses_per_upgrade_level;
    ScreenManager::SetCompText(GetComp("NumberOfUses"), "%d",
                               MetaText::Saturate((int64_t)selection.number_of_uses + (int64_t)level * extra));
    if (extra > 0) {
        ScreenManager::SetCompText(gain, "%s",
                                   LocalizedFormat::Fill(uses_text.c_str(), {std::to_string(extra)}).c_str());
        ScreenManager::SetCompVisible(GetComp("TitleDamage"), false);
        return;
    }
    ScreenManager::SetCompVisible(GetComp("TitleDamage"), true);
    // The share of damage added at the highest level, in percent: a scale of 3 gives 200. It is
    // spread evenly over the levels.
    const double t = 100.0 * (double)Firemode::UpgradeScale() - 100.0;
    // Runs from 0 to 1 during the upgrade animation and makes `now` climb from the previous
    // level's value to the current one. With scale 3, level 2 of 4: at progress 0 it shows 200 × 1
    // ÷ 4 + 100 = 150%, at progress 1 it shows 200%, and `next` is 250%.
    const double k = sin((double)upgrade_progress * kPi * 0.5);
    const double now = t * ((double)level - 1.0 + k) / (double)max_level + 100.0;
    const double next = t * ((double)level + 1.0) / (double)max_level + 100.0;
    ScreenManager::SetCompText(GetComp("DamageDesc"), "%s", (Number("%.0f", now) + "%").c_str());
    ScreenManager::SetCompText(
        gain, "%s", LocalizedFormat::Fill(damage_text.c_str(), {Number("%.0f", now), Number("%.0f", next)}).c_str());
}

// Buys one level of a listed special and returns whether it did; an unlisted id, the highest level
// or a failed payment change nothing. The items are not refreshed here, which is why
// UpgradeSelected does so on success.
bool KvornSelectSpecial::Upgrade(const std::string& id) {
    if (!ItemOf(id)) return false;
    const int32_t level = Meta().GetAbilityUpgradeLevel(id.c_str());
    if (level >= MaxLevelOf(id.c_str())) return false;
    const int32_t price = Meta().GetAbilityUpgradeCost(id.c_str());
    // Paid first: the level rises only for a purchase that went through.
    if (!VirtualCurrency::CanSpendVirtualCurrency("CREDITS", price) ||
        !VirtualCurrency::SpendVirtualCurrency("CREDITS", price))
        return false;
    KvornGame::PlayMetagameSound("sfx/stat-buy");
    // Reset before RefreshSelectedInfo below, so that the damage number starts at the old level's
    // value and OnUpdate counts it up.
    upgrade_progress = 0.0f;
    upgrading = true;
    // Sent before the level is raised, so the event carries the level the upgrade started from.
    Metagame::SendAnalytics(("ABILITY:upgraded:" + id).c_str(), (float)level);
    Meta().IncrementAbilityUpgradeLevel(id.c_str());
    RefreshSelectedInfo();
    return true;
}

void KvornSelectSpecial::UpgradeSelected() {
    if (Upgrade(selection.id)) RefreshItems();
}

// Records a purchase reported by message; no credits are taken here. The first report marks the
// special as owned and raises its level by one. A repeated one still sends the event and equips
// the special.
void KvornSelectSpecial::OnSpecialPurchased(const char* id) {
    if (!id || !ItemOf(id)) {
        VQ_Log(1, "KvornSelectSpecial: 'Purchased' names '%.128s', which is no listed special; nothing is recorded.",
               id ? id : "");
        return;
    }
    const Profile* profile = ProfileManager::GetActiveProfile();
    // The event carries the profile's play time in seconds, or 0 when no profile is active.
    const int32_t seconds = profile ? profile->GetStatistic("total_play_time_in_seconds") : 0;
    Metagame::SendAnalytics((std::string("SPECIAL:purchased:") + id).c_str(), (float)seconds);
    // A repeated answer must not raise the level a second time.
    if (!Meta().IsAbilityPurchased(id)) {
        Meta().SetAbilityPurchased(id, true);
        Meta().IncrementAbilityUpgradeLevel(id);
    }
    Meta().SetEquippedAbility(id);
    RefreshItems();
    KvornGame::PlayMetagameSound("sfx/gun_cock_heavy");
}

void KvornSelectSpecial::Equip(const char* id) {
    // Only an owned special is carried (the card shows any listed one).
    if (!id || !*id || !Meta().IsAbilityPurchased(id)) return;
    Meta().SetEquippedAbility(id);
}

void KvornSelectSpecial::Close() { ScreenManager::PopScreen(this, true); }

// Takes one of four ways: a special locked by medals ignores the click, an owned one is equipped,
// an affordable one opens the purchase confirmation, and otherwise a popup reports the lack of
// funds. `n` has to come from ItemNumber.
void KvornSelectSpecial::ClickItem(int n, UIComp* button) {
    SpecialItem& item = items[n];
    const char* id = item.id.c_str();
    const bool purchased = Meta().IsAbilityPurchased(id);
    if (!purchased && Meta().GetTotalMedals() < item.medal_requirement) return;
    Meta().SetFeatureNew(id, false);
    if (purchased) {
        KvornGame::PlayMetagameSound("sfx/gun_cock_heavy");
        // The level test reads the card's special, before the clicked one is equipped.
        const int32_t level = Meta().GetAbilityUpgradeLevel(selection.id.c_str());
        const int32_t max_level = MaxLevelOf(selection.id.c_str());
        Meta().SetEquippedAbility(id);
        RefreshItems();
        if (level >= max_level) return;
        const char* kPanel = "KvornUpgradeSpecial";
        FrameworkScreens::SendScreenMessage(kPanel, "AbilityId", id);
        FrameworkScreens::PushScreenByName(kPanel, 0);
        float x = 0.0f, y = 0.0f;
        button->GetAbsolutePosition(&x, &y);
        const ScreenManagerData& ui = ScreenManager::Data();
        char position[64];
        // The interface offset is taken off, and the panel is moved right by a fifth of the
        // button's scaled width. A button at x = 300 with offset 40, width 100 and scale 1 gives
        // 300 − 40 + 20 = 280.
        snprintf(position, sizeof position, "%g,%g",
                 (double)(x - ui.ui_offset[0] + 0.2f * button->width * button->GetScaleFactor()),
                 (double)(y - ui.ui_offset[1]));
        FrameworkScreens::SendScreenMessage(kPanel, "PanelPosition", position);
        return;
    }
    if (VirtualCurrency::CanSpendVirtualCurrency("CREDITS", item.purchase_cost)) {
        const char* kScreen = "KvornPurchaseConfirmation";
        const AbilityDefinition definition = AbilityDefinition::Load(id);
        // The credits are checked but not spent here. The special becomes owned when the
        // "Purchased" message with its id reaches OnScreenMessage.
        FrameworkScreens::SendScreenMessage(kScreen, "Seller", kSelf);
        FrameworkScreens::SendScreenMessage(kScreen, "FeatureType", "AbilityId");
        FrameworkScreens::SendScreenMessage(kScreen, "ItemId", id);
        FrameworkScreens::SendScreenMessage(kScreen, "ItemText",
                                            MetaText::Translated(definition.title.c_str()).c_str());
        FrameworkScreens::SendScreenMessage(kScreen, "ItemDesc", definition.description.c_str());
        FrameworkScreens::SendScreenMessage(kScreen, "ItemCost", std::to_string(item.purchase_cost).c_str());
        // The icon travels as inline image markup. Without an icon the string is empty, so no
        // image tag with an empty source is sent.
        const std::string icon = definition.icon.empty() ? std::string() : "|img src='" + definition.icon + "'|";
        FrameworkScreens::SendScreenMessage(kScreen, "ItemIconString", icon.c_str());
        FrameworkScreens::PushScreenByName(kScreen, 0);
        return;
    }
    Metagame::ShowPopupOk(MetaText::Translated("Civic Treasury of Cindervale").c_str(),
                          MetaText::Translated("Out of funds.").c_str());
}

// Chooses the action by component name and returns true when the name is one of its own. The
// "fader" closes the screen just as "Close" does.
bool KvornSelectSpecial::OnClick(UIComp* component, int) {
    if (!component) return false;
    const char* name = component->name.Get();
    if (strcmp(name, "Close") == 0 || strcmp(name, "fader") == 0) {
        Close();
        return true;
    }
    if (strncmp(name, "Ability_", 8) == 0) {
        // Digits only, inside the list; anything else is no special ("Ability_x", "Ability_-1").
        const int n = ItemNumber(name);
        if (n >= 0) ClickItem(n, component);
        return true;
    }
    if (strcmp(name, "Equip") == 0) {
        KvornGame::PlayMetagameSound("sfx/gun_cock_heavy");
        Equip(selection.id.c_str());
        // The screen closes even when Equip refused the special because it is not owned.
        Close();
        return true;
    }
    if (strcmp(name, "Upgrade") == 0) {
        const int32_t price = Meta().GetAbilityUpgradeCost(selection.id.c_str());
        if (!VirtualCurrency::CanSpendVirtualCurrency("CREDITS", price))
            KvornGame::PlayMetagameSound("sfx/stat-buy-fail");
        else
            Upgrade(selection.id);
        return true;
    }
    return false;
}

// The loadout handler sees each event first, before the filters below. After that a matching key
// press equips the hovered special if it is owned; the card's selection stays as it is.
bool KvornSelectSpecial::OnInput(const vq_event_t* event) {
    if (!event) return true;
    KvornGame::OnLoadoutKey(event);
    if (event->type != VQ_EVENT_KEY_DOWN) return true;
    const int code = event->small.i;
    if (code != 69 && !IsGamepadY(code)) return true;
    if (hovered < 0 || hovered >= (int)items.size()) return true;
    const char* id = items[hovered].id.c_str();
    if (!Meta().IsAbilityPurchased(id)) return true;
    KvornGame::PlayMetagameSound("sfx/gun_cock_heavy");
    Meta().SetEquippedAbility(id);
    RefreshItems();
    return true;
}

// "AbilityId" chooses the special on the card and may arrive before the screen is entered, because
// OnEnter keeps a selection that is already set. "Upgrade" first switches the card to the equipped
// special, then buys a level for that one. The result is false for known keys too.
bool KvornSelectSpecial::OnScreenMessage(Screen*, const char* key, const char* value) {
    if (!key) return false;
    const char* v = value ? value : "";
    if (strcmp(key, "LoadoutChanged") == 0) {
        // OnEnter rebuilds the whole view from the changed loadout, but only while the screen is
        // in the stack.
        if (ScreenManager::IsScreenPtrInStack(this)) OnEnter();
    } else if (strcmp(key, "AbilityId") == 0) {
        selection = AbilityDefinition::Load(v);
    } else if (strcmp(key, "Purchased") == 0) {
        OnSpecialPurchased(v);
    } else if (strcmp(key, "Upgrade") == 0) {
        selection = AbilityDefinition::Load(Meta().GetEquippedAbility().c_str());
        UpgradeSelected();
    }
    return false;
}

void KvornSelectSpecial::OnCompCursorEnter(UICursor*, UIComp* component) {
    const int n = component ? ItemNumber(component->name.Get()) : -1;
    if (n < 0) return;
    // A turn already under way is not restarted; just `hovered` moves on. Going from button 2 to
    // button 5 before the card has turned away therefore brings up 5 and skips 2. Entering the
    // same button again starts nothing.
    if (n != hovered && !changing) {
        changing = true;
        card_progress = 0.0f;
    }
    hovered = n;
}

// Ends animations left from an earlier visit and refreshes the view. It also runs on
// "LoadoutChanged", so it has to tolerate repeated calls while the screen is open.
void KvornSelectSpecial::OnEnter() {
    if (UIComp* equipped = GetComp("WeaponAbility"))
        equipped->scale_multiplier = ProgramCalls::HasProductFeature("MOBILE") ? 1.2f : 1.0f;
    upgrade_progress = 1.0f;
    upgrading = false;
    changing = false;
    card_progress = 0.0f;
    hovered = -1;
    const std::string equipped = Meta().GetEquippedAbility();
    // A selection made by message before entering wins; the equipped special is just the default.
    if (selection.id.empty()) selection = AbilityDefinition::Load(equipped.c_str());
    RefreshItems();
    RefreshSelectedInfo();
    ScreenManager::SetCompText(GetComp("TotalMedals"), "%s", KvornGame::FormatMedalCount(total_medals).c_str());
    // The button is hidden in one case: the card already shows the equipped special.
    ScreenManager::SetCompVisible(GetComp("Equip"),
                                  selection.id.empty() || equipped.empty() || selection.id != equipped);
    ScreenManager::SetCompVisible(GetComp("Mods"), Meta().IsSlotPurchased("ABILITY_MODS", 0));
    SpecialItem* item = ItemOf(selection.id);
    UIComp* field = GetComp("tf");
    if (!item || !field) return;
    char name[32];
    snprintf(name, sizeof name, "Ability_%d", item->index);
    if (UIComp* button = GetComp(name)) {
        ScreenManager::SetGamepadCursorsOverComponent(button);
        // The kind is checked first because the static_cast below does not check it.
        if (field->kind == UICOMP_TOUCHFIELD) {
            float point[2] = {0.0f, 0.0f};
            button->GetAbsolutePosition(&point[0], &point[1]);
            static_cast<UICompTouchField*>(field)->AutoMoveTo(point, 0.0f);
        }
    }
}

void KvornSelectSpecial::OnLeave() {
    // Equipping a special on this screen changes the meta state without saving it; the loadout is
    // saved here, on the way out.
    Meta().SaveLoadout();
    ReleasePreview();
}

void KvornSelectSpecial::OnBackAction(int) { Close(); }

void KvornSelectSpecial::OnUpdate(float dt) {
    // The negated comparison also catches NaN, which `dt < 0` would let through. Negative steps
    // and those above 10 seconds count as 0, so no animation jumps.
    if (!(dt >= 0.0f) || dt > 10.0f) dt = 0.0f;
    const ScreenManagerData& ui = ScreenManager::Data();
    if (!ui.edit_mode)
        if (UIComp* panel = GetComp("panel")) {
            const float aspect = ui.ui_height > 0 ? (float)ui.ui_width / (float)ui.ui_height : 1.7777778f;
            // The panel shifts only on displays wider than 16:9. An aspect of 2.0 gives (2.0 −
            // 1.7778) × 0.15, about 0.033; narrower displays give 0. A height of 0 is treated as
            // 16:9.
            panel->position_offset[0] = Clamp(aspect - 1.7777778f, 0.0f, 2.0f) * 0.15f;
        }
    // Turning away takes 1 ÷ 7, about 0.14 seconds, and turning back 0.2 seconds.
    card_progress += dt * (changing ? 7.0f : 5.0f);
    // The contents change at the moment the old card has faded out and stands edge on. Then the
    // second half starts from 0 with the new special. The test comes before the clamp below, which
    // keeps the progress at 1 once the card is at rest.
    if (changing && card_progress >= 1.0f) {
        if (hovered >= 0 && hovered < (int)items.size()) selection = AbilityDefinition::Load(items[hovered].id.c_str());
        RefreshItems();
        RefreshSelectedInfo();
        changing = false;
        card_progress = 0.0f;
    }
    card_progress = Clamp(card_progress, 0.0f, 1.0f);
    ScreenManager::SetCompText(
        GetComp("Credits"), "%s",
        KvornGame::FormatCredits(VirtualCurrency::GetAmountOfVirtualCurrency("CREDITS")).c_str());
    if (UIComp* sidearm = GetComp("Sidearm")) {
        sidearm->alpha = trans;
        // Maps the input from −1..1 to 0..1, so that the easing below turns the sidearm between
        // +0.25 and −0.25. An input of 0 gives 0.5 and leaves the angle at 0.
        const float x = 0.5f + 0.5f * Clamp(VQ_GetKeyStateFloat(807), -1.0f, 1.0f);
        const float y = 0.5f + 0.5f * Clamp(VQ_GetKeyStateFloat(806), -1.0f, 1.0f);
        sidearm->angle_offset[0] = 0.25f - 0.5f * Smoothstep(x);
        sidearm->angle_offset[2] = 0.25f - 0.5f * Smoothstep(y);
    }
    if (UIComp* card = GetComp("marker_info")) {
        const float c = card_progress;
        // The two halves fit together: this one turns from the rest angle −0.2 to −π/2 while
        // fading out, and the other starts at +π/2, invisible, and ends at −0.2. The depth offset
        // goes from 0 to 0.15 and back, so it has no jump at the change.
        if (changing) {
            card->alpha = Clamp(3.0f - 3.0f * c, 0.0f, 1.0f);
            card->position_offset[2] = 0.15f - 0.15f * cosf(c * kPi * 0.5f);
            card->angle_offset[1] = -0.2f - c * (kPi * 0.5f - 0.2f);
        } else {
            const float d = cosf((c - 1.0f) * kPi * 0.5f);
            card->alpha = Clamp(3.0f * c, 0.0f, 1.0f);
            card->position_offset[2] = 0.15f * (1.0f - d);
            card->angle_offset[1] = (1.0f - d) * (kPi * 0.5f + 0.2f) - 0.2f;
        }
    }
    if (upgrading) {
        // The count takes about 0.67 seconds. The progress is set to exactly 1 before the last
        // refresh, so the card ends on the true value of the new level.
        upgrade_progress += 1.5f * dt;
        if (upgrade_progress >= 1.0f) {
            upgrade_progress = 1.0f;
            upgrading = false;
        }
        RefreshSelectedInfo();
    }
}

void KvornSelectSpecial::OnDraw(float) {
    VQ_Graphics_SetRenderStateBool(4, 1);
    VQ_Graphics_ClearDepth(1.0f);
    VQ_Graphics_SetRenderStateBool(4, 0);
    DrawComps();
}

// Adds the screen's own drawing to components picked by name; other names get nothing here.
// "AbilitySelector" does not match "Ability_" because of the underscore.
void KvornSelectSpecial::OnDrawComp(UIComp* component) {
    if (!component) return;
    const char* name = component->name.Get();
    if (strncmp(name, "Line_", 5) == 0) {
        Firemode::DrawLineToEnd(this, component);
    } else if (strncmp(name, "Ability_", 8) == 0) {
        const int n = ItemNumber(name);
        if (n >= 0) DrawItem(component, n);
    } else if (strcmp(name, "WeaponAbility") == 0) {
        DrawEquipped(component);
    } else if (strcmp(name, "UpgradeBar") == 0) {
        DrawUpgradeBar(component);
    } else if (strncmp(name, "PreviewAbility", 14) == 0) {
        DrawPreview(component);
    }
}

// Draws from the item's copies, so a change in the meta state shows after the next RefreshItems.
// Ownership is tested before medals: an owned special keeps its icon and dots even if the medal
// total is below its requirement.
void KvornSelectSpecial::DrawItem(UIComp* component, int n) {
    const SpecialItem& item = items[n];
    const float w = component->unscaled_width, h = component->unscaled_height;
    const float s = component->kind == UICOMP_BUTTON ? static_cast<UICompButton*>(component)->GetStateScale() : 1.0f;
    const float a = component->GetAbsoluteAlpha();
    Metagame::BeginCompDraw(component);
    const int32_t centred = VQ_ALIGN_HCENTER;
    vq_font_t* font = Metagame::UIFont();
    if (item.purchased) {
        item.definition.DrawIcon(w * 0.5f, 0.4f * h, 1.05f * s);
        VQ_Graphics_SetTextAlign(&centred);
        VQ_Graphics_SetTextboxWidth(&w);
        float x = w * 0.5f, y = h * s;
        if (font) VQ_Graphics_DrawText(font, &x, &y, "%s", MetaText::Translated(item.definition.title.c_str()).c_str());
        DrawUpgradeDots(dots[0], dots[1], item.upgrade_level, item.max_level, w * 0.5f, 0.8f * h * s, s, a);
    } else if (total_medals >= item.medal_requirement) {
        item.definition.DrawIcon(w * 0.5f, 0.5f * h, 1.155f * s);
        VQ_Graphics_SetTextAlign(&centred);
        VQ_Graphics_SetTextboxWidth(&w);
        float x = w * 0.5f, y = h * s;
        if (font) VQ_Graphics_DrawText(font, &x, &y, "%s", KvornGame::FormatCredits(item.purchase_cost).c_str());
    } else {
        float x = w * 0.5f, y = h * 0.5f, angle = 0.0f, scale = 1.0f;
        if (lock) VQ_Graphics_DrawBitmapRS(lock, &x, &y, &angle, &scale);
        VQ_Graphics_SetTextAlign(&centred);
        // The y position served the lock in the middle of the button; the medal count below it
        // needs the bottom edge.
        y = h;
        if (font) VQ_Graphics_DrawText(font, &x, &y, "%s", KvornGame::FormatMedalCount(item.medal_requirement).c_str());
    }
    // The two branches with an icon set a textbox width; it is put back to 0 so that later text is
    // not laid out in this button's box.
    const float no_box = 0.0f;
    VQ_Graphics_SetTextboxWidth(&no_box);
    Metagame::EndCompDraw();
}

void KvornSelectSpecial::DrawEquipped(UIComp* component) {
    const AbilityDefinition equipped = AbilityDefinition::Load(Meta().GetEquippedAbility().c_str());
    if (equipped.id.empty()) return;
    const float w = component->unscaled_width, h = component->unscaled_height;
    Metagame::BeginCompDraw(component);
    equipped.DrawIcon(w * 0.5f, h * 0.5f, 1.0f);
    const int32_t centred = VQ_ALIGN_HCENTER;
    VQ_Graphics_SetTextAlign(&centred);
    float x = w * 0.5f, y = 0.975f * h;
    if (vq_font_t* font = Metagame::UIFont())
        VQ_Graphics_DrawText(font, &x, &y, "%s", MetaText::Translated(equipped.title.c_str()).c_str());
    Metagame::EndCompDraw();
}

// Shows the dots of the card's special, not of the equipped one, and draws nothing for a selection
// that is not listed.
void KvornSelectSpecial::DrawUpgradeBar(UIComp* component) {
    const SpecialItem* item = ItemOf(selection.id);
    if (!item) return;
    Metagame::BeginCompDraw(component);
    const float alpha = component->GetAbsoluteAlpha();
    // DrawDots uses the current alpha, so the component's own has to be set first for the dots to
    // fade with the card.
    VQ_Graphics_SetAlpha(&alpha);
    // The spacing follows the bitmap: a dot 40 wide gives 16.2. Without the bitmap it is 0.
    const float spacing = (dots[2] ? (float)dots[2]->width : 0.0f) * 0.405f;
    Firemode::DrawDots(dots[2], dots[3], item->max_level, item->upgrade_level, component->unscaled_width * 0.5f,
                       component->unscaled_height * 0.5f, spacing, 0.9f);
    Metagame::EndCompDraw();
}

// Shows the large icon of the equipped special and keeps one bitmap for it at a time: a different
// icon name releases the old bitmap before the new one is loaded.
void KvornSelectSpecial::DrawPreview(UIComp* component) {
    const AbilityDefinition equipped = AbilityDefinition::Load(Meta().GetEquippedAbility().c_str());
    if (equipped.big_icon.empty()) return;
    // Loaded when the equipped ability changes, not every draw: releasing a bitmap that a lookup
    // had not counted drove its count below zero every frame.
    if (!preview || preview_name != equipped.big_icon) {
        ReleasePreview();
        preview = VQ_Graphics_LoadBitmap(equipped.big_icon.c_str(), VQ_CACHE_FULL_DATA);
        preview_name = equipped.big_icon;
    }
    if (!preview) return;
    Metagame::BeginCompDraw(component);
    float x = component->unscaled_width * 0.5f, y = component->unscaled_height * 0.5f, angle = 0.0f, scale = 1.0f;
    VQ_Graphics_DrawBitmapRS(preview, &x, &y, &angle, &scale);
    Metagame::EndCompDraw();
}

// Pointer and name are cleared together, so a second call releases nothing twice and the next
// DrawPreview loads again. OnLeave relies on this when the screen is entered later.
void KvornSelectSpecial::ReleasePreview() {
    if (preview) VQ_Graphics_ReleaseBitmap(preview);
    preview = nullptr;
    preview_name.clear();
}
