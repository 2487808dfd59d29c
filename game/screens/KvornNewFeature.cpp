/*
 * Drives a pop-up that announces one unlocked item and can lead on to the screen that sells it. A
 * message stores the item's kind and id, and the matching Show method fills the three texts,
 * clears the item's new mark and queues a speech line. That message has to arrive before the
 * screen is entered, because OnEnter picks a random enhancement when no id is set. OnUpdate then
 * runs one timer, reveal_time, which moves the icon, the panel and the texts and fires the
 * landing. Drawing and the Show button both work from the stored kind and id.
 */
#include "screens/KvornNewFeature.h"

#include <stdlib.h>
#include <string.h>

#include "actors/CombatServices.h"
#include "actors/EnhancementCatalogue.h"
#include "actors/WeaponType.h"
#include "core/EngineFlags.h"
#include "core/InputState.h"
#include "core/Log.h"
#include "framework/FrameworkScreens.h"
#include "framework/ProfileManager.h"
#include "missions/KvornGame.h"
#include "missions/KvornMetaState.h"
#include "missions/MetaText.h"
#include "missions/ProgressionModule.h"
#include "player/AbilityDefinition.h"
#include "screens/MetagameServices.h"
#include "screens/MetagameTabCyberware.h"
#include "ui/ScreenManager.h"
#include "ui/components/UICompEmitter.h"
#include "ui/fx/UIFXLibrary.h"

namespace {

const char* kSelf = "KvornNewFeature";
const char* kBurst = "fxs/unlock-new-feature.lua";

KvornMetaState& Meta() { return ProgressionModule::GetMetaState(); }

float Clamp(float x, float low, float high) { return x < low ? low : (x > high ? high : x); }

// The enhancement group of a catalogue entry ("" for a missing entry or an unknown category).
std::string GroupOf(const Enhancement* e) {
    return e ? Meta().FindEnhancementGroupForCategory(e->category.Get()) : std::string();
}

// The strings go in as arguments to "%s", so a percent sign in a translated title or description
// is not read as a format.
void SetTexts(Screen* screen, const std::string& name, const std::string& desc, const std::string& headline) {
    ScreenManager::SetCompText(screen->GetComp("Name"), "%s", name.c_str());
    ScreenManager::SetCompText(screen->GetComp("Desc"), "%s", desc.c_str());
    ScreenManager::SetCompText(screen->GetComp("New"), "%s", headline.c_str());
}

}  // namespace

KvornNewFeature::KvornNewFeature() { SetName(kSelf); }

bool KvornNewFeature::OnLoad() {
    LoadUI(layout_file.c_str());
    UIFXLibrary::CacheFX(kBurst);
    OnUpdateLocalizations();
    return true;
}

// OnLoad calls this too, so the headlines exist before the first item is shown. A later language
// change replaces the five stored strings but not the texts already on the components; the next
// Show call picks up the new headline.
void KvornNewFeature::OnUpdateLocalizations() {
    cyberware_text =
        MetaText::Translated("New |shader='shaders/ui-text.xml'||#00ff00|Cyberware|#ffffff||shader='NULL'| Available!");
    weapon_mod_text = MetaText::Translated(
        "New |shader='shaders/ui-text.xml'||#00ff00|Weapon Mod|#ffffff||shader='NULL'| Available!");
    enhancement_text = MetaText::Translated(
        "New |shader='shaders/ui-text.xml'||#00ff00|Enhancement|#ffffff||shader='NULL'| Available!");
    firemode_text =
        MetaText::Translated("New |shader='shaders/ui-text.xml'||#00ff00|Firemode|#ffffff||shader='NULL'| Available!");
    special_text = MetaText::Translated(
        "New |shader='shaders/ui-text.xml'||#00ff00|SPECIAL Weapon|#ffffff||shader='NULL'| Available!");
}

// The modulo is taken before the sign is flipped, so even the lowest int cannot overflow. With
// count 10 the span is 9: r = 20 gives 1 + 2 = 3, and r = -5 gives 1 + 5 = 6. With count 100 the
// span is capped at 40, so the result stays within 1 to 40. Entry 0 comes up only when it is the
// sole entry.
int KvornNewFeature::RandomEnhancementIndex(int count, int r) {
    if (count <= 0) return -1;
    if (count == 1) return 0;
    const int span = count - 1 < 40 ? count - 1 : 40;
    return 1 + (r < 0 ? -(r % span) : r % span);
}

// An empty or unknown id returns before anything changes: the texts stay as they were, the mark is
// kept and no speech is queued.
void KvornNewFeature::ShowEnhancement(const char* id) {
    Enhancement* e = id && *id ? EnhancementManager::FindEnhancement(id) : nullptr;
    if (!e) return;
    const std::string group = GroupOf(e);
    // The reference binds to one of the member strings, so nothing is copied. A group that is
    // neither cyberware nor weapon mods, including the empty one, gets the general enhancement
    // headline.
    const std::string& headline =
        group == "CYBERWARE" ? cyberware_text : (group == "WEAPON_MODS" ? weapon_mod_text : enhancement_text);
    SetTexts(this, MetaText::Translated(e->GetTitle()), MetaText::Translated(e->GetDescription()), headline);
    Meta().SetFeatureNew(id, false);
    KvornGame::Get().speech.AddSpeech("NewEnhancement");
}

void KvornNewFeature::ShowWeapon(const char* id) {
    // An id from the profile or a message must not grow the weapon cache: Find, not Get.
    if (!id || !*id) return;
    WeaponType* weapon = WeaponType::Find(id);
    if (!weapon) {
        // The hub offers what weapons.xml lists: the mark goes anyway, or the pop-up would come back
        // on every visit.
        VQ_Log(1, "KvornNewFeature: '%.128s' is no weapon file; nothing is shown.", id);
        Meta().SetFeatureNew(id, false);
        return;
    }
    SetTexts(this, MetaText::Translated(weapon->displayName.Get()), MetaText::Translated(weapon->lore.Get()),
             firemode_text);
    Meta().SetFeatureNew(id, false);
    KvornGame::Get().speech.AddSpeech("NewWeapon");
}

void KvornNewFeature::ShowAbility(const char* id) {
    if (!id || !*id) return;
    const AbilityDefinition ability = AbilityDefinition::Load(id);
    SetTexts(this, MetaText::Translated(ability.title.c_str()), ability.description, special_text);
    Meta().SetFeatureNew(id, false);
    KvornGame::Get().speech.AddSpeech("NewAbility");
}

bool KvornNewFeature::OnScreenMessage(Screen*, const char* key, const char* value) {
    if (!key) return true;
    const char* v = value ? value : "";
    if (strcmp(key, "EnhancementId") == 0 || strcmp(key, "WeaponId") == 0 || strcmp(key, "AbilityId") == 0) {
        // Kind and id are stored even when the item turns out not to exist. An empty value leaves
        // item_id empty, and OnEnter then chooses a random enhancement.
        item_kind = key;
        item_id = v;
        // The comparison above admits just three keys, and their first letters differ, so one
        // character is enough to tell them apart.
        if (key[0] == 'E')
            ShowEnhancement(v);
        else if (key[0] == 'W')
            ShowWeapon(v);
        else
            ShowAbility(v);
    }
    return true;
}

void KvornNewFeature::OnEnter() {
    reveal_time = 0.0f;
    if (!item_id.empty()) return;
    const int n = EnhancementManager::GetNumberOfEnhancements();
    // With one entry or none the random number would not matter, so rand() is not called.
    const int index = RandomEnhancementIndex(n, n > 1 ? rand() : 0);
    Enhancement* e = EnhancementManager::GetEnhancementByIndex(index);
    if (!e) return;
    item_kind = "EnhancementId";
    item_id = e->GetId();
    ShowEnhancement(item_id.c_str());
}

// Showing an item has cleared its new mark by now, so saving here follows that change whichever
// way the pop-up was closed.
void KvornNewFeature::OnLeave() { ProfileManager::SaveAllProfiles(); }

void KvornNewFeature::OnBackAction(int) { Close(); }

void KvornNewFeature::Close() { ScreenManager::PopScreen(this, true); }

void KvornNewFeature::OnUpdate(float dt) {
    if (ScreenManager::PeekScreen(0) != this) {
        // Covered: it fades in again when it is the top once more.
        trans = 0.0f;
        return;
    }
    // Written as a negated comparison so that NaN is caught along with negative steps. A step
    // above 10 seconds is dropped as well, so a long stall does not skip the reveal.
    if (!(dt >= 0.0f) || dt > 10.0f) dt = 0.0f;
    if (VQ_IsDeveloperModeEnabled() && (VQI_PeekKeyState(82) & VQ_KEY_STATE_DOWN)) reveal_time = 0.0f;
    // t is the timer before this frame and v after it; both are needed to notice the frame in
    // which the icon lands. The timer runs at twice real time, so the value 1 is reached after
    // half a second.
    const float t = reveal_time;
    float v = t + 2.0f * dt;
    // Holds the reveal at its start until the screen has nearly faded in. A screen that is leaving
    // is exempt, otherwise its icon would jump back to the start while it fades out.
    if (trans < 0.95f && !leaving) v = 0.0f;
    if (UIComp* icon = GetComp("Icon")) {
        // w falls from 1 to 0 as the icon arrives. At v = 0.5 the depth offset is -1 and the angle
        // offset 5; from v = 1 on both are zero and the icon rests in its layout position.
        const float w = Clamp(1.0f - v, 0.0f, 1.0f);
        icon->position_offset[2] = -2.0f * w;
        icon->angle_offset[2] = 10.0f * w;
    }
    if (UIComp* texts = GetComp("TextGroup")) {
        // The texts wait for the landing at v = 1. Alpha reaches 1 at v = 1.5, the same moment the
        // slide from -0.1 to 0 ends.
        texts->alpha = 2.0f * Clamp(v - 1.0f, 0.0f, 1.0f);
        texts->position_offset[0] = 0.1f * Clamp(2.0f * (v - 1.0f), 0.0f, 1.0f) - 0.1f;
    }
    if (UIComp* panel = GetComp("panel_icon")) {
        // The panel starts at t = 0.25 and is fully in at t = 0.75, before the icon lands. Its
        // offset follows a smoothstep curve, so it eases at both ends: b = 1 gives 0.2, b = 0.5
        // gives 0.1 and b = 0 gives 0.
        const float a = Clamp(2.0f * t - 0.5f, 0.0f, 1.0f);
        const float b = 1.0f - a;
        panel->alpha = a;
        panel->position_offset[0] = 0.2f * b * b * (3.0f - 2.0f * b);
    }
    // True only in the frame that crosses 1, so one run of the reveal gives one burst and one
    // "Hit", however long the frame was.
    if (t < 1.0f && v >= 1.0f)
        if (UIComp* emitter = GetComp("emitter")) {
            float x = 0.0f, y = 0.0f;
            if (UIComp* icon = GetComp("Icon")) icon->GetAbsolutePosition(&x, &y);
            UICompEmitter::SpawnNamedFX(emitter, kBurst, x, y);
            ++landings;
            ScreenManager::SendScreenMessage(this, this, "Hit", "");
        }
    reveal_time = v;
}

void KvornNewFeature::OnDraw(float) { DrawComps(); }

void KvornNewFeature::OnDrawComp(UIComp* component) {
    if (!component || strcmp(component->name.Get(), "Icon") != 0) return;
    const float w = component->unscaled_width, h = component->unscaled_height;
    // From here on the function must reach EndCompDraw; an id that finds nothing just draws
    // nothing between the two calls.
    Metagame::BeginCompDraw(component);
    if (item_kind == "EnhancementId") {
        if (Enhancement* e = EnhancementManager::FindEnhancement(item_id.c_str())) {
            float x = w * 0.5f, y = h * 0.5f, angle = 0.0f, scale = 1.0f;
            e->DrawIcon(x, y, angle, scale);
        }
    } else if (item_kind == "WeaponId") {
        if (WeaponType* weapon = WeaponType::Find(item_id.c_str()))
            weapon->DrawIcon(weapon->HasRarityShimmer(), w * 0.5f, h * 0.5f, 0.0f, 0.8f);
    } else if (item_kind == "AbilityId") {
        AbilityDefinition::Load(item_id.c_str()).DrawIcon(w * 0.5f, h * 0.5f, 1.0f);
    }
    Metagame::EndCompDraw();
}

// The messages go out before the push, so the target screen knows its item when it is entered.
// item_id is still read after Close, so leaving this screen must not clear it.
void KvornNewFeature::ShowItemScreen(const char* tab, const char* screen, const char* key) {
    Close();
    FrameworkScreens::SendScreenMessage("KvornMetagame", "SelectTab", tab);
    FrameworkScreens::SendScreenMessage(screen, key, item_id.c_str());
    FrameworkScreens::PushScreenByName(screen, 0);
}

bool KvornNewFeature::ShowEnhancementGrid() {
    // The group is settled before Close, so an enhancement without a grid of its own returns false
    // with the pop-up still open and no message sent.
    const std::string group = GroupOf(EnhancementManager::FindEnhancement(item_id.c_str()));
    const bool cyberware = group == "CYBERWARE";
    if (!cyberware && group != "WEAPON_MODS") return false;
    Close();
    FrameworkScreens::SendScreenMessage("KvornMetagame", "SelectTab", cyberware ? "Cyberware" : "Weapons");
    MetagameTab* tab = cyberware ? Meta().cyberware_tab : Meta().weapons_tab;
    // The cast gives null both when there is no tab and when the tab is of another type; either
    // way the grid is opened by name below.
    MetagameTabWithEnhancements* shop = dynamic_cast<MetagameTabWithEnhancements*>(tab);
    std::string grid = cyberware ? "KvornSelectEnhancementsGridCyberware" : "KvornSelectEnhancementsGridWeaponMods";
    if (shop) {
        shop->OpenGrid();
        grid = shop->grid_screen;
    } else {
        // No hub has been built (a pop-up opened on its own): the grid is opened as its tab would.
        FrameworkScreens::SendScreenMessage(grid.c_str(), "group", group.c_str());
        FrameworkScreens::PushScreenByName(grid.c_str(), 0);
    }
    // Sent after the grid has been opened, and to the name the tab itself uses, which may differ
    // from the default above.
    FrameworkScreens::SendScreenMessage(grid.c_str(), "ShowEnhancement", item_id.c_str());
    return true;
}

bool KvornNewFeature::OnClick(UIComp* component, int) {
    if (!component) return false;
    const char* name = component->name.Get();
    if (strcmp(name, "OK") == 0) {
        Close();
        return true;
    }
    if (strcmp(name, "Show") != 0 || item_kind.empty()) return false;
    if (item_kind == "WeaponId")
        ShowItemScreen("Weapons", "KvornSelectFiremode", "WeaponType");
    else if (item_kind == "AbilityId")
        ShowItemScreen("Weapons", "KvornSelectSpecial", "AbilityId");
    else
        ShowEnhancementGrid();  // any other group keeps the pop-up open
    return true;
}
