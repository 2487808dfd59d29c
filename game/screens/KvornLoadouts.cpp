/*
 * Works from a copy of the saved loadouts taken on entry. OnEnter saves the current equipment,
 * copies the loadouts out of the progression state and marks the active slot; the drawing and
 * click handlers then take an index from the component's name and check it against that copy. A
 * click on a slot changes the progression state, not the copy, then tells the game and the
 * special-ability screen and closes the overlay.
 */
#include "screens/KvornLoadouts.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "actors/EnhancementCatalogue.h"
#include "actors/WeaponType.h"
#include "core/Events.h"
#include "framework/FrameworkScreens.h"
#include "graphics/Bitmaps.h"
#include "graphics/Fonts.h"
#include "graphics/GraphicsService.h"
#include "graphics/Text.h"
#include "missions/KvornGame.h"
#include "missions/MetaText.h"
#include "missions/ProgressionModule.h"
#include "player/AbilityDefinition.h"
#include "screens/KvornSelectFiremode.h"
#include "screens/MetagameServices.h"
#include "ui/ScreenManager.h"

namespace {

const float kTwoPi = 6.2831855f;

KvornMetaState& Meta() { return ProgressionModule::GetMetaState(); }

// Lays the icons out around cx with KvornLoadouts::IconOffset: two icons sit at -21 and +21, three
// at -42, 0 and +42. An empty row draws nothing.
void DrawRow(const std::vector<const Enhancement*>& row, float cx, float y) {
    const int m = (int)row.size();
    for (int k = 0; k < m; ++k) {
        // An id without a catalogue entry keeps its place and draws nothing.
        Enhancement* e = const_cast<Enhancement*>(row[k]);
        if (!e) continue;
        float x = cx + KvornLoadouts::IconOffset(k, m), at = y, angle = 0.0f, scale = 0.35f;
        e->DrawIcon(x, at, angle, scale);
    }
}

}  // namespace

KvornLoadouts::KvornLoadouts() { SetName("KvornLoadouts"); }

bool KvornLoadouts::OnLoad() {
    LoadUI("ui/KvornLoadouts.lua");
    return true;
}

void KvornLoadouts::OnDraw(float) { DrawComps(); }

void KvornLoadouts::Close() { ScreenManager::PopScreen(this, true); }

void KvornLoadouts::OnBackAction(int) { Close(); }

void KvornLoadouts::OnEnter() {
    // Must come before the copying loop: the copies are not renewed until the next entry, so a
    // later save would leave the active summary showing the old equipment.
    Meta().SaveLoadout();
    loadouts.clear();
    for (int n = 0; n < kLoadouts; ++n) loadouts.push_back(Meta().GetLoadout(n));
    char name[32];
    snprintf(name, sizeof name, "Slot_%d", Meta().GetActiveLoadoutSlot());
    UIComp* active = GetComp(name);
    if (active) ScreenManager::SetGamepadCursorsOverComponent(active);
    UIComp* equipped = GetComp("Equipped");
    ScreenManager::SetCompVisible(equipped, active != nullptr);
    // The marker becomes a child of the active slot. When no component bears the slot's name, it
    // is hidden and keeps its former parent.
    if (equipped && active) equipped->parent = active;
}

bool KvornLoadouts::OnClick(UIComp* component, int) {
    if (!component) return false;
    const char* name = component->name.Get();
    if (strcmp(name, "Close") == 0 || strcmp(name, "fader") == 0) {
        Close();
        return true;
    }
    if (strncmp(name, "Slot_", 5) != 0) return false;
    // A "Slot_" name whose number has no loadout returns true as well, but selects nothing and
    // leaves the overlay open.
    const int n = Firemode::NumberedName(name);
    if (n < 0 || n >= (int)loadouts.size()) return true;
    Meta().SelectLoadout(n);
    KvornGame::NotifyLoadoutChanged();
    // The special-ability screen hears it twice (its panel refreshes on the second).
    FrameworkScreens::SendScreenMessage("KvornSelectSpecial", "LoadoutChanged", "");
    Close();
    return true;
}

bool KvornLoadouts::OnInput(const vq_event_t* event) {
    if (event && event->type == VQ_EVENT_KEY_DOWN && event->small.i == 32) Close();
    return true;
}

// Goes by the number in the name alone, without the "Slot_" test of OnClick. Until OnEnter has
// filled the copy, no index passes the check and nothing is drawn.
void KvornLoadouts::OnDrawComp(UIComp* component) {
    if (!component) return;
    const int n = Firemode::NumberedName(component->name.Get());
    if (n < 0 || n >= (int)loadouts.size()) return;
    DrawSummary(component, n);
}

// n must be a valid index into the copy; OnDrawComp checks it.
void KvornLoadouts::DrawSummary(UIComp* component, int n) {
    const KvornLoadout& loadout = loadouts[n];
    const float w = component->unscaled_width, h = component->unscaled_height, a = component->GetAbsoluteAlpha();
    Metagame::BeginCompDraw(component);
    const float depth = -20.0f;
    VQ_Graphics_SetDepth(&depth);
    const int32_t centred = VQ_ALIGN_CENTER;
    VQ_Graphics_SetTextAlign(&centred);
    // The loadout's number as a faint watermark, drawn twice, the second copy circling slowly.
    static vq_font_t* big = nullptr;
    if (!big) big = VQ_Graphics_LoadFont("fonts/bignumbers.mft");
    if (big) {
        const float big_scale = 2.5f, zero = 0.0f, faint = 0.02f * a;
        VQ_Graphics_SetTextTransform(&big_scale, &big_scale, &zero);
        VQ_Graphics_SetAlpha(&faint);
        // One turn takes 4000 ms. The remainder is taken on the integer clock, so precision does
        // not suffer as the clock grows: at 5000 ms it is 1000, a quarter turn, and the second
        // copy sits 2 units off in y.
        const float t = kTwoPi * (float)(ScreenManager::Data().ui_clock_ms % 4000) / 4000.0f;
        float x = w * 0.5f, y = h * 0.5f;
        VQ_Graphics_DrawText(big, &x, &y, "%d", n + 1);
        x = w * 0.5f + 2.0f * cosf(t);
        y = h * 0.5f + 2.0f * sinf(t);
        VQ_Graphics_DrawText(big, &x, &y, "%d", n + 1);
    }
    // Replaces the watermark's faint alpha and large scale, which would otherwise carry over to
    // the names below.
    VQ_Graphics_SetAlpha(&a);
    const float s = 0.8f * KvornGame::Get().mobile_scale, zero = 0.0f;
    VQ_Graphics_SetTextTransform(&s, &s, &zero);
    vq_font_t* font = Metagame::UIFont();
    const float cx = w * 0.5f;
    if (!loadout.weapon.empty())
        if (WeaponType* weapon = WeaponType::Find(loadout.weapon.c_str())) {
            weapon->DrawIcon(weapon->HasRarityShimmer(), cx, 45.0f, 0.0f, 0.7f);
            float x = cx, y = 78.0f;
            if (font) VQ_Graphics_DrawText(font, &x, &y, "%s", MetaText::Translated(weapon->displayName.Get()).c_str());
        }
    if (!loadout.ability.empty() && Meta().IsFeatureEnabled("Abilities")) {
        const AbilityDefinition ability = AbilityDefinition::Load(loadout.ability.c_str());
        ability.DrawIcon(cx, 135.0f, 0.75f);
        float x = cx, y = 165.0f;
        if (font) VQ_Graphics_DrawText(font, &x, &y, "%s", MetaText::Translated(ability.title.c_str()).c_str());
    }
    DrawRow(loadout.cyberware, cx, 225.0f);
    DrawRow(loadout.weapon_mods, cx, 275.0f);
    Metagame::EndCompDraw();
}
