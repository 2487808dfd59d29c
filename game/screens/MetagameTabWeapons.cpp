/*
 * Drives the hub tab for the equipped fire mode, the special ability and the weapon-mod slots.
 * Selecting the tab refreshes the statistics, the gun's tint, the slots and the visibility of the
 * feature panels, while drawing reads the equipped items from the shared KvornMetaState each time,
 * so the two buttons need no notice of a change. Slot handling stays in
 * MetagameTabWithEnhancements, which gets the group key of the equipped weapon from here.
 * Purchases arrive as screen messages, and clicks lead on to other screens.
 */
#include "screens/MetagameTabWeapons.h"

#include <math.h>
#include <string.h>

#include "actors/WeaponType.h"
#include "core/InputState.h"
#include "core/Log.h"
#include "framework/FeatureManager.h"
#include "framework/FrameworkScreens.h"
#include "framework/Profile.h"
#include "framework/ProfileManager.h"
#include "graphics/GraphicsService.h"
#include "graphics/Text.h"
#include "missions/KvornGame.h"
#include "missions/KvornMetaState.h"
#include "missions/MetaText.h"
#include "missions/ProgressionModule.h"
#include "player/AbilityDefinition.h"
#include "screens/KvornSelectFiremode.h"
#include "screens/MetagameServices.h"
#include "screens/TutorialManager.h"
#include "script/VirtualCurrency.h"
#include "ui/Localization.h"
#include "ui/Screen.h"
#include "ui/ScreenManager.h"
#include "ui/components/UICompEmitter.h"
#include "ui/components/UICompMarker.h"

namespace {

KvornMetaState& Meta() { return ProgressionModule::GetMetaState(); }

UIComp* Comp(Screen* screen, const char* name) { return screen ? screen->GetComp(name) : nullptr; }

// Puts a counter of the active profile into the translated text, or 0 when no profile is active.
// An empty translation falls back to the format itself, so "Shots Fired: %s" with a count of 12
// still reads "Shots Fired: 12". The placeholder is replaced as plain text, so the translation is
// not used as a printf format here.
std::string StatisticText(const char* format, const char* statistic) {
    const Profile* profile = ProfileManager::GetActiveProfile();
    const char* number = LocalizationManager::LocalizeNumber(profile ? profile->GetStatistic(statistic) : 0);
    std::string text = MetaText::Translated(format);
    if (text.empty()) text = format;
    MetaText::ReplaceAll(&text, "%s", number ? number : "0");
    return text;
}

}  // namespace

MetagameTabWeapons::MetagameTabWeapons(const char* name, Screen* screen, UIComp* panel, UIComp* select_button)
    : MetagameTabWithEnhancements(name, screen, panel, select_button, "WEAPON_MODS", "WeaponMod_",
                                  "KvornSelectEnhancementsGridWeaponMods") {}

// The input is clamped to -1..1, which keeps the smoothstep within 0..1. For v = 0.5, e is 0.75,
// the smoothstep is 0.5625 × 1.5 = 0.84375 and the angle is 0.25 − 0.421875 = −0.171875, so a
// positive stick value tilts the model negatively.
float MetagameTabWeapons::TiltOf(float v) {
    const float e = 0.5f + 0.5f * (v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v));
    return 0.25f - 0.5f * e * e * (3.0f - 2.0f * e);
}

void MetagameTabWeapons::OnScreenMessage(const char* key, const char* value) {
    if (!key) return;
    if (strcmp(key, "SelectWeaponMods") == 0) {
        OpenGrid();
    } else if (strcmp(key, "Purchased") == 0) {
        OnFiremodePurchased(value);
    } else {
        // Other keys, the slot purchase among them, are the base class's business; "Purchased"
        // here means a fire mode.
        MetagameTabWithEnhancements::OnScreenMessage(key, value);
    }
}

void MetagameTabWeapons::OnFiremodePurchased(const char* id) {
    if (!id || !*id) return;
    // The purchase is recorded before the upgrade panel is involved, and the panel is told the
    // weapon type before it is pushed, so the type is there when it opens.
    Firemode::RecordPurchase(id);
    FrameworkScreens::SendScreenMessage("KvornUpgradeFiremode", "WeaponType", id);
    FrameworkScreens::PushScreenByName("KvornUpgradeFiremode", 0);
}

void MetagameTabWeapons::TintGun() {
    UIComp* sidearm = Comp(screen, "Sidearm");
    WeaponType* weapon = Meta().GetEquippedWeapon();
    // The kind has to be tested before the cast to UICompModel; a model component whose model is
    // not loaded keeps its colour.
    if (!sidearm || !weapon || sidearm->kind != UICOMP_MODEL || !static_cast<UICompModel*>(sidearm)->model) return;
    weapon->GetRarityColor(sidearm->color);
}

void MetagameTabWeapons::Refresh() {
    WeaponType* weapon = Meta().GetEquippedWeapon();
    // The mod slots belong to the equipped weapon, so the key given by the constructor is replaced
    // before the slots are refreshed. Without a weapon the key is built from an empty name.
    group_key = KvornMetaState::GetWeaponModsGroupKey(weapon ? weapon->fileName.Get() : "");
    RefreshSlots();
    TintGun();
}

void MetagameTabWeapons::OnSelect(bool on) {
    if (!on) return;
    UpdateStatistics();
    TintGun();
    Refresh();
    const bool mods = Meta().IsFeatureEnabled("WeaponMods");
    ScreenManager::SetCompVisible(Comp(screen, "panel_weapon_mods"), mods);
    ScreenManager::SetCompVisible(Comp(screen, "WEAPON_MODS"), mods);
    ScreenManager::SetCompVisible(Comp(screen, "panel_special_weapon"), Meta().IsFeatureEnabled("Abilities"));
}

void MetagameTabWeapons::UpdateStatistics() {
    ScreenManager::SetCompText(Comp(screen, "StatNumShotsFired"), "%s",
                               StatisticText("Shots Fired: %s", "shots_fired").c_str());
    ScreenManager::SetCompText(Comp(screen, "StatNumEnemiesKilled"), "%s",
                               StatisticText("Targets Downed: %s", "enemies_killed").c_str());
    ScreenManager::SetCompText(Comp(screen, "StatTimesReloaded"), "%s",
                               StatisticText("Times Reloaded: %s", "times_reloaded").c_str());
}

void MetagameTabWeapons::OnDrawComp(UIComp* component) {
    MetagameTabWithEnhancements::OnDrawComp(component);
    if (!component) return;
    const char* name = component->name.Get();
    const bool firemode = strcmp(name, "WeaponFiremode") == 0;
    if (!firemode && strcmp(name, "WeaponAbility") != 0) return;
    WeaponType* weapon = firemode ? Meta().GetEquippedWeapon() : nullptr;
    const std::string ability_id = firemode ? std::string() : Meta().GetEquippedAbility();
    // The weapon is needed for one button and the ability id for the other. Both are settled
    // before BeginCompDraw, so no early return can skip the matching EndCompDraw.
    if (firemode ? !weapon : ability_id.empty()) return;
    Metagame::BeginCompDraw(component);
    const int32_t centred = VQ_ALIGN_HCENTER;
    VQ_Graphics_SetTextAlign(&centred);
    const float cx = component->unscaled_width * 0.5f, cy = component->unscaled_height * 0.5f;
    std::string title;
    if (firemode) {
        weapon->DrawIcon(weapon->HasRarityShimmer(), cx, cy, 0.0f, 0.75f);
        title = MetaText::Translated(weapon->displayName.Get());
    } else {
        const AbilityDefinition ability = AbilityDefinition::Load(ability_id.c_str());
        ability.DrawIcon(cx, cy, 1.0f);
        title = MetaText::Translated(ability.title.c_str());
    }
    const float m = KvornGame::Get().mobile_scale, zero = 0.0f;
    VQ_Graphics_SetTextTransform(&m, &m, &zero);
    // The title is centred near the lower edge: a component 200 high gets its text at y = 195.
    float x = cx, y = 0.975f * component->unscaled_height;
    if (vq_font_t* font = Metagame::UIFont()) VQ_Graphics_DrawText(font, &x, &y, "%s", title.c_str());
    Metagame::EndCompDraw();
}

void MetagameTabWeapons::OnUpdate(float) {
    UpdateResearchAlert();
    UIComp* sidearm = Comp(screen, "Sidearm");
    if (!sidearm) return;
    if (ScreenManager::PeekScreen(0) == screen) {
        // The stick turns the gun only while this tab's screen is on top.
        sidearm->angle_offset[0] = TiltOf(VQ_GetKeyStateFloat(807));
        sidearm->angle_offset[2] = TiltOf(VQ_GetKeyStateFloat(806));
    } else {
        // Under another screen the tilt fades by a tenth per update, whatever the frame time: 0.25
        // becomes 0.225, then 0.2025.
        sidearm->angle_offset[0] *= 0.9f;
        sidearm->angle_offset[2] *= 0.9f;
    }
}

void MetagameTabWeapons::UpdateResearchAlert() {
    const int64_t now = ScreenManager::Data().ui_clock_ms;
    // Integer division numbers the 1.5 s periods: going from 1490 to 1510 ms changes 0 to 1 and
    // fires, 1510 to 2990 ms does not. The first update, with -1 stored, only records the clock.
    const bool crossed = last_clock_ms >= 0 && now / 1500 > last_clock_ms / 1500;
    // Stored before the checks below, so a boundary passed under another screen or during a
    // tutorial step is dropped and not made up later.
    last_clock_ms = now;
    if (!crossed || !screen || ScreenManager::PeekScreen(0) != screen || TutorialManager::Get().HasStep()) return;
    UIComp* emitter = screen->GetComp("WeaponsEmitter");
    if (!emitter) return;
    UIComp* button = screen->GetComp("Research_Abilities");
    // The abilities button has priority; the weapon-mod button is the fallback, and its own
    // visibility is tested further down.
    if (!button || !button->IsVisibleInChain()) button = screen->GetComp("Research_WeaponMods");
    if (!button) return;
    // The rest of the button's name is the research id: "Research_Abilities" gives "Abilities".
    const char* id = button->name.Get() + strlen("Research_");
    const ResearchManager& research = KvornGame::Get().research;
    // Unlike the Cyberware tab's, this alert waits until the credits cover the research.
    if (!research.IsResearchAvailable(id) ||
        VirtualCurrency::GetAmountOfVirtualCurrency("CREDITS") < research.GetResearchCost(id))
        return;
    if (!button->IsVisibleInChain()) return;
    float x = 0.0f, y = 0.0f;
    button->GetAbsolutePosition(&x, &y);
    ++alerts;
    UICompEmitter::SpawnNamedFX(emitter, "fxs/button-alert.lua", x, y);
}

void MetagameTabWeapons::OnClick(UIComp* component) {
    // Slot and group buttons are consumed by the base class first.
    if (!component || OnSlotClicked(component)) return;
    const char* name = component->name.Get();
    if (strcmp(name, "WeaponFiremode") == 0) {
        FrameworkScreens::PushScreenByName("KvornSelectFiremode", 0);
    } else if (strcmp(name, "WeaponAbility") == 0) {
        FrameworkScreens::SendScreenMessage("KvornSelectSpecial", "AbilityId", Meta().GetEquippedAbility().c_str());
        FrameworkScreens::PushScreenByName("KvornSelectSpecial", 0);
    }
}
