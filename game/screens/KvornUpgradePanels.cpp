/*
 * Implements two upgrade pop-ups on a common base that loads the layout, draws the dots, places
 * the panel and handles the upgrade click. The screen that opens a panel first names the item by
 * message ("AbilityId" or "WeaponType"); OnEnter then fills the texts through Refresh. Levels,
 * maxima and prices are not stored here but read from the shared metagame state on each call. An
 * upgrade click checks the credits, sends "Upgrade" to the seller screen and reads the level again
 * to decide between refreshing and closing.
 */
#include "screens/KvornUpgradePanels.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "actors/WeaponType.h"
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "framework/FrameworkScreens.h"
#include "graphics/Bitmaps.h"
#include "graphics/GraphicsService.h"
#include "missions/KvornGame.h"
#include "missions/KvornMetaState.h"
#include "missions/MetaText.h"
#include "missions/ProgressionModule.h"
#include "screens/KvornSelectFiremode.h"
#include "screens/MetagameServices.h"
#include "script/VirtualCurrency.h"
#include "ui/ScreenManager.h"
#include "ui/components/UICompImage.h"

namespace {

KvornMetaState& Meta() { return ProgressionModule::GetMetaState(); }

// One piece of "PanelPosition": a decimal number; `missing` for none or an over-long piece, and for
// a value that is not finite (nothing non-finite reaches the layout).
double ReadPiece(const char* start, size_t length, double missing) {
    // The limit leaves room for the terminator in the 512-byte buffer, so at most 511 characters
    // are copied.
    if (length >= 512) return missing;
    char piece[512];
    memcpy(piece, start, length);
    piece[length] = '\0';
    const double value = atof(piece);
    if (!isfinite(value) || fabs(value) > 1.0e7) {
        VQ_Log(1, "PanelPosition: '%.64s' is no usable position; the default is used.", piece);
        return missing;
    }
    return value;
}

// Fills a translated text by plain replacement, so a translation is never used as a printf format
// and a wrong conversion in it cannot read missing arguments.
std::string Filled(const std::string& format, const char* placeholder, const std::string& value) {
    std::string text = format;
    MetaText::ReplaceAll(&text, placeholder, value);
    return text;
}

// The format must come from the code and take exactly one double. A value that is not finite
// prints as 0.
std::string Number(const char* format, double value) {
    char text[64];
    snprintf(text, sizeof text, format, isfinite(value) ? value : 0.0);
    return text;
}

}  // namespace

// ---- Both panels ----

KvornUpgradePanel::KvornUpgradePanel(const char* name, const char* layout, const char* selling_screen)
    : seller(selling_screen), layout_(layout) {
    SetName(name);
}

bool KvornUpgradePanel::OnLoad() {
    LoadUI(layout_.c_str());
    static const char* const kDots[4] = {"ui/gfx/kvorn/upgrade-dot-small-empty.png",
                                         "ui/gfx/kvorn/upgrade-dot-small-filled.png",
                                         "ui/gfx/kvorn/upgrade-dot-empty.png", "ui/gfx/kvorn/upgrade-dot-filled.png"};
    // Bitmaps already held are kept, so a second load does not fetch them again. Entries 0 and 1
    // are the small dots, 2 and 3 the large ones, empty before filled.
    for (int i = 0; i < 4; ++i)
        if (!dots[i]) dots[i] = VQ_Graphics_LoadBitmap(kDots[i], VQ_CACHE_FULL_DATA);
    // gain_key_ is set in the constructors of the derived panels, after the base constructor has
    // run, so it can be read here but not there. It is both the translation key and the text used
    // when the translation is empty.
    gain_format_ = MetaText::Translated(gain_key_);
    if (gain_format_.empty()) gain_format_ = gain_key_;
    return true;
}

void KvornUpgradePanel::OnDraw(float) { DrawComps(); }

void KvornUpgradePanel::OnDrawComp(UIComp* component) {
    if (!component || strcmp(component->name.Get(), "UpgradeBar") != 0) return;
    Metagame::BeginCompDraw(component);
    const float alpha = component->GetAbsoluteAlpha();
    VQ_Graphics_SetAlpha(&alpha);
    // The spacing follows the width of the large empty dot: 100 pixels give 40.5. Without that
    // bitmap it is 0.
    const float spacing = (dots[2] ? (float)dots[2]->width : 0.0f) * 0.405f;
    Firemode::DrawDots(dots[2], dots[3], MaxLevel(), Level(), component->unscaled_width * 0.5f,
                       component->unscaled_height * 0.5f, spacing, 0.9f);
    Metagame::EndCompDraw();
}

void KvornUpgradePanel::Close() { ScreenManager::PopScreen(this, true); }

void KvornUpgradePanel::OnBackAction(int) { Close(); }

// Splits the text at the first comma and divides each piece by the size of the UI. On a 1280 by
// 720 UI "640,180" gives 0.5 and 0.25. Before the division a null or empty text reads 0.5 for both
// pieces, "640" alone leaves y at 0.5, and "640," sets y to 0.
bool KvornUpgradePanel::ParsePanelPosition(const char* value, float* x, float* y) {
    const char* text = value ? value : "";
    const char* comma = strchr(text, ',');
    const size_t first = comma ? (size_t)(comma - text) : strlen(text);
    const double px = *text || comma ? ReadPiece(text, first, 0.5) : 0.5;
    double py = 0.5;
    if (comma) py = comma[1] ? ReadPiece(comma + 1, strlen(comma + 1), 0.5) : 0.0;
    const ScreenManagerData& ui = ScreenManager::Data();
    // A size that is zero or negative counts as 1, which rules out a division by zero.
    const float w = ui.ui_width > 0 ? (float)ui.ui_width : 1.0f, h = ui.ui_height > 0 ? (float)ui.ui_height : 1.0f;
    *x = (float)px / w;
    *y = (float)py / h;
    return true;
}

// Handles only "PanelPosition"; false tells the caller that the key was not taken. A layout
// without "panel" still counts as handled.
bool KvornUpgradePanel::OnScreenMessage(Screen*, const char* key, const char* value) {
    if (!key || strcmp(key, "PanelPosition") != 0) return false;
    UIComp* panel = GetComp("panel");
    if (!panel) return true;
    float x = 0.0f, y = 0.0f;
    ParsePanelPosition(value, &x, &y);
    panel->position[0] = x;
    panel->position[1] = y;
    return true;
}

// With stop_at_max a click at the maximum ends before the price check and changes nothing; the
// fire mode panel passes true, the special panel false.
bool KvornUpgradePanel::ClickUpgrade(bool stop_at_max) {
    if (stop_at_max && Level() >= MaxLevel()) return true;
    // This check only picks the fail sound early. No credits are taken here; paying is left to the
    // seller screen.
    if (!VirtualCurrency::CanSpendVirtualCurrency("CREDITS", Price())) {
        KvornGame::PlayMetagameSound("sfx/stat-buy-fail");
        return true;
    }
    // The level is read again right after this call, so the seller must have applied the upgrade
    // by the time it returns. From level 1 of 3 the panel refreshes at 2 and stays open; from 2 it
    // reaches 3 and closes.
    FrameworkScreens::SendScreenMessage(seller.c_str(), "Upgrade", "");
    if (!stop_at_max) Refresh();
    if (Level() < MaxLevel()) {
        Refresh();
        return true;
    }
    Close();
    return true;
}

// ---- The special ability's panel ----

KvornUpgradeSpecial::KvornUpgradeSpecial()
    : KvornUpgradePanel("KvornUpgradeSpecial", "ui/KvornUpgradeSpecial.lua", "KvornSelectSpecial") {
    gain_key_ = "|#00ff00|Increases number of uses +%d";
}

// Without an item the level, maximum and price are all 0, so the level is not below the maximum
// and the panel counts as maxed.
int32_t KvornUpgradeSpecial::Level() const { return HasItem() ? Meta().GetAbilityUpgradeLevel(ability.id.c_str()) : 0; }

int32_t KvornUpgradeSpecial::MaxLevel() const {
    return HasItem() ? Meta().GetAbilityMaxUpgradeLevel(ability.id.c_str()) : 0;
}

int32_t KvornUpgradeSpecial::Price() const { return HasItem() ? Meta().GetAbilityUpgradeCost(ability.id.c_str()) : 0; }

// Fills the whole panel from the current level. It runs on entering and after an upgrade, and
// without an ability it leaves the old texts in place.
void KvornUpgradeSpecial::Refresh() {
    if (!HasItem()) return;
    ScreenManager::SetCompText(GetComp("AbilityName"), "%s", MetaText::Translated(ability.title.c_str()).c_str());
    ScreenManager::SetCompText(GetComp("AbilityDesc"), "%s", ability.description.c_str());
    const int32_t level = Level(), max_level = MaxLevel();
    UIComp* upgrade = GetComp("Upgrade");
    UIComp* gain = GetComp("UpgradeDesc");
    if (level < max_level) {
        ScreenManager::SetCompText(
            upgrade, "%s", Filled(MetaText::Translated("Upgrade %s"), "%s", KvornGame::FormatCredits(Price())).c_str());
        ScreenManager::SetCompVisible(upgrade, true);
        ScreenManager::SetCompVisible(gain, true);
    } else {
        ScreenManager::SetCompText(upgrade, "%s", MetaText::Translated("MAXED OUT").c_str());
        ScreenManager::SetCompVisible(upgrade, false);
        ScreenManager::SetCompVisible(gain, false);
    }
    // The sum is formed in 64 bits and then clamped, so large data values cannot overflow. With 2
    // uses, 1 more per level and level 3 it shows 5.
    const int32_t uses = MetaText::Saturate((int64_t)ability.number_of_uses +
                                            (int64_t)level * ability.additional_uses_per_upgrade_level);
    ScreenManager::SetCompText(GetComp("NumberOfUses"), "%d", uses);
    // An ability that gains uses shows that gain; any other one shows its damage in percent
    // instead.
    if (ability.additional_uses_per_upgrade_level >= 1) {
        ScreenManager::SetCompText(
            gain, "%s", Filled(gain_format_, "%d", std::to_string(ability.additional_uses_per_upgrade_level)).c_str());
        ScreenManager::SetCompVisible(GetComp("TitleDamage"), false);
    } else {
        ScreenManager::SetCompVisible(GetComp("TitleDamage"), true);
        // With no levels (a maximum of 0 in the data) the ability counts as maxed: no division.
        const double g = 100.0 * (double)Firemode::UpgradeScale() - 100.0;
        const double now = max_level >= 1 ? g * level / max_level + 100.0 : 100.0;
        const double next = max_level >= 1 ? g * (level + 1) / max_level + 100.0 : 100.0;
        ScreenManager::SetCompText(GetComp("DamageDesc"), "%s", Number("%.0f%%", now).c_str());
        std::string text = MetaText::Translated("|#00ff00|Damage %.0f%% -> %.0f%%");
        // The first placeholder takes the present value and those left over take the next one. All
        // six characters are replaced, doubled percent sign included, because this text does not
        // pass through printf as a format.
        const size_t at = text.find("%.0f%%");
        if (at != std::string::npos) text.replace(at, 6, Number("%.0f%%", now));
        MetaText::ReplaceAll(&text, "%.0f%%", Number("%.0f%%", next));
        ScreenManager::SetCompText(gain, "%s", text.c_str());
    }
    // The kind is checked before the cast because the layout decides what sort of component "Icon"
    // is.
    if (UIComp* icon = GetComp("Icon"))
        if (icon->kind == UICOMP_IMAGE && !ability.icon.empty())
            static_cast<UICompImage*>(icon)->TakeBitmapByName(ability.icon.c_str());
}

// Runs on each update, so the shown credits follow a purchase without a call to Refresh.
void KvornUpgradeSpecial::OnUpdate(float) {
    ScreenManager::SetCompText(
        GetComp("Credits"), "%s",
        KvornGame::FormatCredits(VirtualCurrency::GetAmountOfVirtualCurrency("CREDITS")).c_str());
}

void KvornUpgradeSpecial::OnEnter() {
    Refresh();
    const std::string equipped = Meta().GetEquippedAbility();
    // "Equip" is hidden only when the shown ability is the one already equipped.
    ScreenManager::SetCompVisible(GetComp("Equip"), !HasItem() || equipped.empty() || equipped != ability.id);
    ScreenManager::SetCompVisible(GetComp("Mods"), Meta().IsSlotPurchased("ABILITY_MODS", 0));
}

// Only stores the ability; the texts change at the next Refresh. The id therefore has to arrive
// before the panel is entered.
bool KvornUpgradeSpecial::OnScreenMessage(Screen* sender, const char* key, const char* value) {
    if (key && strcmp(key, "AbilityId") == 0) {
        ability = AbilityDefinition::Load(value ? value : "");
        return false;
    }
    return KvornUpgradePanel::OnScreenMessage(sender, key, value);
}

bool KvornUpgradeSpecial::OnClick(UIComp* component, int) {
    if (!component) return false;
    const char* name = component->name.Get();
    if (strcmp(name, "Close") == 0 || strcmp(name, "fader") == 0) {
        Close();
        return true;
    }
    if (strcmp(name, "Equip") == 0) {
        KvornGame::PlayMetagameSound("sfx/gun_cock_heavy");
        // Without an ability the click still plays its sound and closes the panel, but equips
        // nothing.
        if (HasItem()) Meta().SetEquippedAbility(ability.id.c_str());
        Close();
        return true;
    }
    if (strcmp(name, "Upgrade") == 0) return ClickUpgrade(false);
    return false;
}

// ---- The fire mode's panel ----

KvornUpgradeFiremode::KvornUpgradeFiremode()
    : KvornUpgradePanel("KvornUpgradeFiremode", "ui/KvornUpgradeFiremode.lua", "KvornSelectFiremode") {
    gain_key_ = "|#00ff00|Damage +%.1f";
}

// The weapon's file name is the key for its level, maximum, price and purchase state.
int32_t KvornUpgradeFiremode::Level() const {
    return weapon ? Meta().GetWeaponUpgradeLevel(weapon->fileName.Get()) : 0;
}

int32_t KvornUpgradeFiremode::MaxLevel() const {
    return weapon ? Meta().GetWeaponMaxUpgradeLevel(weapon->fileName.Get()) : 0;
}

int32_t KvornUpgradeFiremode::Price() const { return weapon ? Meta().GetWeaponUpgradeCost(weapon->fileName.Get()) : 0; }

// Has no branch for the maximum, unlike the special panel: ClickUpgrade(true) ignores clicks there
// and closes the panel once an upgrade reaches it.
void KvornUpgradeFiremode::Refresh() {
    if (!weapon) return;
    ScreenManager::SetCompText(
        GetComp("Upgrade"), "%s",
        Filled(MetaText::Translated("Upgrade %s"), "%s", KvornGame::FormatCredits(Price())).c_str());
    const float gain = Firemode::UpgradeGain(weapon, Level(), MaxLevel(), Firemode::UpgradeScale());
    // The number is formatted first and then put in place of "%.1f", so a gain of 2.5 reads
    // "Damage +2.5" after the colour mark.
    ScreenManager::SetCompText(GetComp("upgrade_desc"), "%s",
                               Filled(gain_format_, "%.1f", Number("%.1f", gain)).c_str());
}

void KvornUpgradeFiremode::OnEnter() { Refresh(); }

bool KvornUpgradeFiremode::OnScreenMessage(Screen* sender, const char* key, const char* value) {
    if (!key) return false;
    if (strcmp(key, "WeaponType") == 0) {
        // An unknown or empty name also clears the weapon shown before, so that later clicks
        // cannot upgrade or equip the wrong one.
        weapon = value && *value ? WeaponType::Find(value) : nullptr;
        if (!weapon)
            VQ_Log(1, "KvornUpgradeFiremode: '%.128s' is no weapon file; nothing is shown.", value ? value : "");
        return false;
    }
    if (strcmp(key, "EquipWeapon") == 0) {
        if (!weapon) return false;
        KvornGame::PlayMetagameSound("sfx/gun_cock_heavy");
        // Only a bought weapon is carried.
        if (Meta().IsWeaponPurchased(weapon->fileName.Get())) Meta().SetEquippedWeapon(weapon->fileName.Get());
        return false;
    }
    return KvornUpgradePanel::OnScreenMessage(sender, key, value);
}

bool KvornUpgradeFiremode::OnClick(UIComp* component, int) {
    if (!component) return false;
    const char* name = component->name.Get();
    if (strcmp(name, "Close") == 0) {
        Close();
        return true;
    }
    if (strcmp(name, "Equip") == 0) {
        KvornGame::PlayMetagameSound("sfx/gun_cock_heavy");
        // A weapon that was not bought is not equipped, though the sound plays and the panel
        // closes as usual.
        if (weapon && Meta().IsWeaponPurchased(weapon->fileName.Get()))
            Meta().SetEquippedWeapon(weapon->fileName.Get());
        Close();
        return true;
    }
    if (strcmp(name, "Upgrade") == 0) return ClickUpgrade(true);
    if (strcmp(name, "WeaponIcon") == 0) {
        // Outside developer mode the click counts as not handled.
        if (!VQ_IsDeveloperModeEnabled()) return false;
        Firemode::ShowWeaponFile(weapon);
        return true;
    }
    return false;
}
