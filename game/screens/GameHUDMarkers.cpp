// The HUD's screen parts without a component of their own: the boss health bars and the target
// counter under "marker_targets", the script progress bar under "marker_reinforcements", and the
// status panel drawn from "ui_hud_custom_draw" (credits, clock, keys) with the enhancement icons.
#include <math.h>
#include <stdio.h>

#include <string>

#include "actors/Actor.h"
#include "actors/ActorPresentation.h"
#include "core/Console.h"
#include "core/CoreServices.h"
#include "core/Log.h"
#include "framework/CindervaleGame.h"
#include "graphics/GraphicsService.h"
#include "graphics/GraphicsTypes.h"
#include "graphics/HighLevelRenderer.h"
#include "graphics/Text.h"
#include "missions/KvornGame.h"
#include "missions/MissionLogic.h"
#include "missions/MissionMedals.h"
#include "missions/ProgressionModule.h"
#include "render/ShaderEffect.h"
#include "screens/GameHUD.h"
#include "screens/HudValues.h"
#include "screens/LocalizedFormat.h"
#include "stage/Stage.h"
#include "stage/GameCamera.h"
#include "stage/WorldServices.h"
#include "ui/Localization.h"
#include "ui/Screen.h"
#include "ui/ScreenManager.h"
#include "ui/UIMetrics.h"
#include "ui/components/UIComp.h"
#include "ui/components/UICompEmitter.h"
#include "ui/components/UIWidget.h"

namespace {

const float kPi = 3.14159265358979f;
int32_t g_money_burst_credits = 0;  // the credits shown at the last money burst of the level

// The graphics calls take pointers; these wrappers let plain values and literals be passed.
void SetColour(float r, float g, float b) { VQ_Graphics_SetColor(&r, &g, &b); }
void SetAlpha(float a) { VQ_Graphics_SetAlpha(&a); }
void SetTextScale(float sx, float sy) {
    const float zero = 0.0f;
    VQ_Graphics_SetTextTransform(&sx, &sy, &zero);
}
void SetAlign(int32_t align) { VQ_Graphics_SetTextAlign(&align); }

// Null without a Stage screen or without that component; callers then leave out the part that
// needs it.
UIComp* StageComp(const char* name) {
    Screen* stage = Screen::GetScreen("Stage");
    return stage ? stage->GetComp(name) : nullptr;
}

uint32_t PackRgb(float r, float g, float b, float a) { return VQG_PackColor(r, g, b, a, false); }

// The arrow at the cut point of the ray F -> P with one frame line, when the cut lies on the frame
// and the target is further away in the world than the cut is on the screen.
void DrawTargetArrow(vq_bitmap_t* arrow, const float f[2], const float p[2], float line, bool horizontalLine, float lo,
                     float hi, float worldDistance, float alphaPerPixel, float scale) {
    float cut[2];
    if (!HudValues::CutRay(f, p, line, horizontalLine, cut)) return;
    const float across = horizontalLine ? cut[0] : cut[1];
    // Written as a negated range so that a NaN coordinate, which fails every comparison, also
    // returns here.
    if (!(across >= lo && across <= hi)) return;
    const float sx = cut[0] - f[0], sy = cut[1] - f[1];
    if (!(worldDistance > sqrtf(sx * sx + sy * sy))) return;
    const float px = p[0] - cut[0], py = p[1] - cut[1];
    // The arrow grows stronger the further the target lies beyond the cut: at 0.0025 per pixel,
    // 100 pixels give 0.25 and 400 or more give 1. It fades away as the target nears the frame.
    SetAlpha(fminf(fmaxf(alphaPerPixel * sqrtf(px * px + py * py), 0.0f), 1.0f));
    float angle = atan2f(p[1] - f[1], p[0] - f[0]);
    VQ_Graphics_DrawBitmapRS(arrow, &cut[0], &cut[1], &angle, &scale);
}

}  // namespace

// Draws one boss's row: the bar, a white flash after a hit, the health markers, then the name.
// Everything is drawn with additive blending, and blend, colour and alpha are put back at the end
// for whatever draws next.
void GameHUD::UpdateTargetMarkers(int index) {
    CindervaleGame& game = GetCindervaleGame();
    UIComp* anchor = StageComp("marker_targets");
    if (!anchor || index < 0 || index >= game.GetBossCount()) return;
    float X = 0.0f, Y = 0.0f;
    anchor->GetAbsolutePosition(&X, &Y);
    const float u = VQI_GetUIMetrics().reference_scale;
    const float A = game.GetBossBarAlpha();
    float f = game.GetBossHealth(index);
    // A non-finite health shows as an empty bar; it must not reach the integer casts of the tint,
    // where converting NaN is undefined.
    f = isfinite(f) ? fminf(fmaxf(f, 0.0f), 1.0f) : 0.0f;
    const float w = HudValues::BossBarWidth(game.GetNumPlayers(), u);
    // Rows are 19 UI pixels apart, and each 11-pixel bar is centred on its row. With Y = 100 and u
    // = 2, the second boss's bar starts at 100 + 38 - 11 = 127.
    const float x0 = X - w * 0.5f, y0 = Y + index * 19.0f * u - 5.5f * u, h = 11.0f * u;
    vq_bitmap_t* empty = GameHud_Bitmap(kHudBossHealthEmpty);
    vq_bitmap_t* full = GameHud_Bitmap(kHudBossHealthFull);
    VQ_Graphics_SetBlend(VQ_BLEND_ADDITIVE);
    // Red rises as health falls and green falls with it, at a fixed alpha byte of 200: f = 0.25
    // gives red 191, green 63 and blue 0.
    const uint32_t tint =
        (200u << 24) | (static_cast<uint32_t>(255.0f - 255.0f * f) << 16) | (static_cast<uint32_t>(255.0f * f) << 8);
    DrawHudBar(empty, full, tint, x0, y0, f, A, w, h);
    // Hits are stamped with the stage's clock (0 without a stage, as the game stamps them then).
    Stage* stage = Stage::Get();
    const BossEntry* entry = game.boss_entries[index];
    const float now = stage ? static_cast<float>(stage->GetTime()) : 0.0f;
    // The flash strength comes from the time since the boss's health last dropped; without an
    // entry there is no flash. It is the same bar drawn again in white over the tinted one.
    const float flash = entry ? HudValues::BossHitFlashAlpha(A, now - static_cast<float>(entry->last_drop_time)) : 0.0f;
    if (flash > 0.0f) DrawHudBar(empty, full, 0xffffffffu, x0, y0, f, flash, w, h);
    // The markers are drawn 16 UI pixels high whatever the bitmap's own size: a local size, the
    // shared bitmap stays as loaded.
    if (vq_bitmap_t* marker = GameHud_Bitmap(kHudBossHealthMarker)) {
        const nArray<float> markers = game.GetBossHealthMarkers(index);
        // The height is cut to whole pixels and the width follows the bitmap's aspect. At u = 1.5
        // the height is 24, and a 32 x 64 bitmap becomes 12 wide; a bitmap without height gives a
        // square.
        const float mh = static_cast<float>(static_cast<int>(16.0f * u));
        const float mw = marker->height > 0 ? marker->width * mh / marker->height : mh;
        // The same red to green mix as the bar's tint, but in 0..1 parts and with the bar's own
        // alpha.
        const uint32_t colour = PackRgb((255.0f - 255.0f * f) / 255.0f, f, 0.0f, A);
        for (int m = 0; m < markers.Count(); ++m) {
            // A marker is a fraction of the bar's width: 0.5 lands on X, the middle. The 5.5 is
            // half the bar's height.
            const float cx = x0 + markers[m] * w, cy = y0 + 5.5f * u;
            if (!isfinite(cx)) continue;
            GameHud_DrawCentredQuad(marker, cx, cy, mw, mh, colour);
        }
    }
    const nString name = game.GetBossName(index);
    vq_font_t* font = GameHud_SmallFont();
    if (font && name.Get() && name.Get()[0]) {
        SetColour(1.0f, 1.0f, 1.0f);
        SetAlpha(A);
        SetAlign(VQ_ALIGN_CENTER);
        SetTextScale(0.8f * u, 0.8f * u);
        float x = X, y = y0 + 22.0f * u;
        // The name goes in as an argument, not as the format, so a percent sign in it is drawn as
        // it is.
        VQ_Graphics_DrawText(font, &x, &y, "%s", name.Get());
        SetTextScale(1.0f, 1.0f);
    }
    VQ_Graphics_SetBlend(VQ_BLEND_NORMAL);
    SetColour(1.0f, 1.0f, 1.0f);
    SetAlpha(1.0f);
}

void GameHUD::UpdateReinforcementMarker() {
    const HudProgressBar bar = GameHud_GetProgressBar();
    UIComp* anchor = StageComp("marker_reinforcements");
    // The negated test also leaves when alpha is NaN, which a plain alpha <= 0 would let through.
    if (!anchor || !(bar.alpha > 0.0f)) return;
    float X = 0.0f, Y = 0.0f;
    anchor->GetAbsolutePosition(&X, &Y);
    const float u = VQI_GetUIMetrics().reference_scale;
    ScreenManager::ResetDrawDepth();
    SetAlpha(bar.alpha);
    SetAlign(VQ_ALIGN_CENTER);
    VQ_Graphics_SetBlend(VQ_BLEND_ADDITIVE);
    SetTextScale(0.6f * u, 0.6f * u);
    // fmaxf returns its other argument for NaN, so an undefined value shows as an empty bar.
    const float value = fminf(fmaxf(bar.value, 0.0f), 1.0f);
    // Packs alpha into the top byte over pure red; it counts on an alpha in 0..1. Full alpha gives
    // 160, half gives 80.
    const uint32_t red = (static_cast<uint32_t>(bar.alpha * 160.0f) << 24) | 0xff0000u;
    // The bar is 140 x 15 UI pixels, centred on X and starting 7.5 below the anchor. The title is
    // placed at the anchor's own height and the subtitle 15 lower, level with the bar's middle.
    DrawHudBar(GameHud_Bitmap(kHudAbilityMeterEmpty), GameHud_Bitmap(kHudAbilityMeterFull), red, X - 70.0f * u,
               Y + 7.5f * u, value, bar.alpha, 140.0f * u, 15.0f * u);
    vq_font_t* font = VQI_GetDefaultFont() ? VQI_GetDefaultFont() : GameHud_SmallFont();
    if (font) {
        SetColour(1.0f, 0.0f, 0.0f);
        SetAlpha(0.7f * bar.alpha);
        float x = X, y = Y;
        VQ_Graphics_DrawText(font, &x, &y, "%s", bar.title);
        x = X;
        y = Y + 15.0f * u;
        VQ_Graphics_DrawText(font, &x, &y, "%s", bar.subtitle);
    }
    SetTextScale(1.0f, 1.0f);
    VQ_Graphics_SetBlend(VQ_BLEND_NORMAL);
    SetColour(1.0f, 1.0f, 1.0f);
    SetAlpha(1.0f);
}

namespace {

// The most targets of each mission list seen since the level started: the lists only shrink as
// targets are done, so this is the mission's total.
int g_mission_targets_seen[5] = {0, 0, 0, 0, 0};

// What the counter follows: the stage's tracked actors ("Destroy targets"), or else the first of
// the running mission's target lists that had targets this level (eliminate, hack, collect,
// defuse, rescue), so that a campaign mission shows where its remaining targets are.
struct CounterTargets {
    // Only actors whose handle still resolves; the arrows point at these.
    nArray<Actor*> live;
    // Finished targets included; 0 means there is nothing to count and hides the counter.
    int total = 0;
    // The English format, taking the done and total counts in that order; it also serves as the
    // key for the translation.
    const char* text = nullptr;
};

CounterTargets GatherCounterTargets() {
    CounterTargets out;
    ActorHandleList& tracked = GetCindervaleGame().GetTrackedActors();
    if (tracked.Count() > 0) {
        for (int i = 0; i < tracked.Count(); ++i)
            if (Actor* target = tracked[i].Get()) out.live.Add(target);
        // Counts handles that no longer resolve too, so the difference from live is the number
        // done: five handles with three live actors show 2/5.
        out.total = tracked.Count();
        out.text = "Destroy targets %d/%d";
        return out;
    }
    MissionRunState& run = KvornGame::Get().mission.run;
    ActorHandleList* lists[5] = {&run.elimination_targets, &run.hack_targets, &run.collect_targets, &run.defuse_targets,
                                 &run.rescue_targets};
    const char* texts[5] = {"Eliminate targets %d/%d", "Hack devices %d/%d", "Collect evidence %d/%d",
                            "Defuse bombs %d/%d", "Rescue citizens %d/%d"};
    // All five maxima are brought up to date before one list is picked, so a later list's highest
    // count is recorded even while an earlier one is on show.
    for (int k = 0; k < 5; ++k) {
        int live = 0;
        for (int i = 0; i < lists[k]->Count(); ++i)
            if ((*lists[k])[i].Get()) ++live;
        if (live > g_mission_targets_seen[k]) g_mission_targets_seen[k] = live;
    }
    // The array's order is the priority. A list stays chosen once it has had targets, even when
    // none are left: four seen and none live reads 4/4 until the reset.
    for (int k = 0; k < 5; ++k) {
        if (g_mission_targets_seen[k] == 0) continue;
        for (int i = 0; i < lists[k]->Count(); ++i)
            if (Actor* target = (*lists[k])[i].Get()) out.live.Add(target);
        out.total = g_mission_targets_seen[k];
        out.text = texts[k];
        return out;
    }
    return out;
}

}  // namespace

// Without this, a level with 3 targets after one with 8 in the same list would open at 5/8.
void GameHud_ResetTargetCounter() {
    for (int& seen : g_mission_targets_seen) seen = 0;
}

void GameHUD::UpdateTargetCounter() {
    CindervaleGame& game = GetCindervaleGame();
    UIComp* anchor = StageComp("marker_targets");
    if (!anchor) return;
    CounterTargets targets = GatherCounterTargets();
    if (targets.total == 0) return;
    const UIMetrics& metrics = VQI_GetUIMetrics();
    const float u = metrics.reference_scale, W = metrics.screen_width, H = metrics.screen_height;
    SetColour(1.0f, 0.5f, 0.1f);
    VQ_Graphics_SetBlend(VQ_BLEND_ADDITIVE);
    // The frame the arrows sit on, inset from the screen's edges. For one player at 1280 x 720 and
    // u = 1 it spans x 25..1255 and y 25..660.
    const float left = 25.0f * u, right = W - 25.0f * u, bottom = H - 60.0f * u;
    const float top = (game.GetNumPlayers() > 2 ? 60.0f : 25.0f) * u;
    Stage* stage = Stage::Get();
    // The camera is asked for only when there is a stage, so a non-null camera in the loop below
    // also proves that stage is usable.
    GameCamera* camera = stage ? GameCamera::Get() : nullptr;
    float focus[3] = {0.0f, 0.0f, 0.0f}, F[3] = {0.0f, 0.0f, 0.0f};
    if (camera) {
        for (int i = 0; i < 3; ++i) focus[i] = camera->GetFocusPoint()[i];
        stage->WorldToScreen(focus, F);
    }
    vq_bitmap_t* arrow = GameHud_Bitmap(kHudTargetArrow);
    const int live = targets.live.Count();
    // Without a camera or the arrow bitmap no arrows are drawn, but the text below still is.
    for (int i = 0; i < live && camera && arrow; ++i) {
        Actor* target = targets.live[i];
        float t[3], P[3];
        target->GetWorldPosition(t);
        stage->WorldToScreenGround(t, P);
        if (!isfinite(P[0]) || !isfinite(P[1]) || !isfinite(F[0]) || !isfinite(F[1])) continue;
        // Distance on the ground plane from the camera's focus; height is left out.
        const float wx = t[0] - focus[0], wy = t[1] - focus[1];
        const float world = sqrtf(wx * wx + wy * wy);
        // Tries the side line, then the top or bottom line, on the target's side of the focus; the
        // range check keeps the cut that lies on the frame. With F at (640, 360) and P at (2000,
        // 400), the right line is cut near y = 378 and gets the arrow, while the bottom line would
        // be met near x = 10840 and is rejected.
        DrawTargetArrow(arrow, F, P, P[0] < F[0] ? left : right, false, top, bottom, world, 0.0025f, 0.75f * u);
        // Twice the alpha per pixel of the side lines, so full strength comes at 200 pixels
        // instead of 400.
        DrawTargetArrow(arrow, F, P, P[1] < F[1] ? top : bottom, true, left, right, world, 0.005f, 0.75f * u);
    }
    if (vq_font_t* font = GameHud_SmallFont()) {
        SetAlpha(1.0f);
        SetAlign(VQ_ALIGN_CENTER);
        // At 0.6 the small font's line is some 9 pixels high at 1280x720: too small to read over
        // the lit floor; at 1 it reads.
        float scale = 1.0f * u;
        // With every target done the text pulses: the sine adds between 0 and 0.5 to the scale,
        // over 2000 units of the UI clock.
        if (live == 0) scale += 0.25f + 0.25f * sinf(kPi * UIWidget_UIClock() * 0.001f);
        SetTextScale(scale, scale);
        float x = 0.0f, y = 0.0f;
        anchor->GetAbsolutePosition(&x, &y);
        const char* source = targets.text;
        const char* translated = LocalizationManager::LocalizeKey(source);
        // A translation is used as a format only when its conversions are the source's.
        std::string want, got;
        // snprintf below always passes two ints; a translation with, say, %s would make it read an
        // int as a pointer. The English source is used instead.
        const bool usable = translated && LocalizedFormat::ReadConversions(translated, &got) &&
                            LocalizedFormat::ReadConversions(source, &want) && got == want;
        char text[256];
        const int done = targets.total > live ? targets.total - live : 0;
        snprintf(text, sizeof text, usable ? translated : source, done, targets.total);
        VQ_Graphics_DrawText(font, &x, &y, "%s", text);
        SetTextScale(1.0f, 1.0f);
    }
    SetColour(1.0f, 1.0f, 1.0f);
    VQ_Graphics_SetBlend(VQ_BLEND_NORMAL);
    SetAlpha(1.0f);
}

// Chooses the drawing by the component's name; any other name draws nothing. The early return on a
// null name is needed because a std::string cannot be built from null.
void GameHUD::DrawCustomComponent(UIComp* component) {
    if (!component || !component->name.Get()) return;
    const std::string name = component->name.Get();
    CindervaleGame& game = GetCindervaleGame();
    if (name == "ui_hud_custom_draw") {
        if (UIComp* credits = StageComp("credits")) {
            // The setting is copied into visible on each draw, so switching it takes effect at the
            // next one.
            credits->visible = EngineSettings::GetBool("draw_game_ui_credits");
            if (credits->visible) {
                const char* number = LocalizationManager::LocalizeNumber(game.GetDisplayedCredits());
                ScreenManager::SetCompText(credits, "|img src='ui/gfx/credits.png'||#ffff00|%s", number ? number : "");
                UIComp* emitter = StageComp("fx_emitter");
                // ShouldBurstMoney stands last because it is given the stored credits by pointer:
                // without a usable emitter it is not called and the stored figure stays as it was.
                if (emitter && emitter->kind == UICOMP_EMITTER &&
                    HudValues::ShouldBurstMoney(game.GetDisplayedCredits(), &g_money_burst_credits)) {
                    float x = 0.0f, y = 0.0f;
                    credits->GetAbsolutePosition(&x, &y);
                    UICompEmitter::SpawnNamedFX(emitter, "fxs/moneycounter.lua", x, y);
                }
            }
        }
        if (UIComp* clock = StageComp("game_clock")) {
            clock->visible = EngineSettings::GetBool("draw_game_ui_clock");
            if (clock->visible) {
                // Seconds become milliseconds, so 12.5 passes 12500. The fmaxf keeps a negative
                // timer away from the unsigned cast, where it would be undefined.
                const char* time = LocalizationManager::LocalizeTime(
                    static_cast<uint32_t>(fmaxf(game.level_run_timer, 0.0f) * 1000.0f));
                ScreenManager::SetCompText(clock, "%s", time ? time : "");
            }
        }
        // The keys borrow this marker's alpha and so fade with it; without the marker they are
        // drawn at 0. The medals use their own component's alpha.
        UIComp* marker = StageComp("ui_marker_0");
        const float alpha = marker ? marker->GetAbsoluteAlpha() : 0.0f;
        SetAlpha(alpha);
        if (EngineSettings::GetBool("draw_game_ui_inventory"))
            if (UIComp* keys = StageComp("keys")) game.DrawKeycards(keys, alpha);
        if (UIComp* medals = StageComp("Medals")) GameHUD::DrawMedals(medals);
        SetColour(1.0f, 1.0f, 1.0f);
        SetAlpha(1.0f);
    } else if (name == "Enhancements") {
        if (game.GetNumPlayers() >= 2) return;
        float transform[16];
        component->GetWorldTransform(transform);
        // Drawing from here on is in the component's own space. Each push needs its pop, so the
        // early return for two or more players comes before it.
        VQ_Graphics_PushWorldTransform(transform);
        // The factor 1 - 2 x fade halves the icons at a cover fade of 0.25 and hides them from 0.5
        // on.
        const float a = component->GetAbsoluteAlpha() * fminf(fmaxf(1.0f - 2.0f * GameHud_GetCoverFade(), 0.0f), 1.0f);
        // The invitation takes the place of the enhancement icons while another player can join.
        if (KvornGame::CanCoopPlayerJoin())
            GameHUD::DrawCoopJoinInvitation(component, a, VQ_GetTime());
        else if (EngineSettings::GetBool("draw_enhancements_in_game_screen"))
            KvornGame::DrawEquippedEnhancements(0, false, a, component->width, component->height);
        VQ_Graphics_PopWorldTransform();
        ScreenManager::ResetDrawDepth();
        SetAlpha(1.0f);
    }
}

void GameHUD::DrawMedals(UIComp* component) {
    if (!component) return;
    float transform[16];
    component->GetWorldTransform(transform);
    VQ_Graphics_PushWorldTransform(transform);
    ScreenManager::ResetDrawDepth();
    const float a = component->GetAbsoluteAlpha();
    SetColour(1.0f, 1.0f, 1.0f);
    SetAlpha(a);
    ProgressionModule::GetMedals().DrawMedals(KvornGame::Get().mission, component->width, component->height, a,
                                              (float)VQ_GetTime() * 0.001f);
    VQ_Graphics_PopWorldTransform();
    ScreenManager::ResetDrawDepth();
    SetColour(1.0f, 1.0f, 1.0f);
}

// Through the UI text effect's shimmer.
void GameHUD::DrawCoopJoinInvitation(UIComp* component, float a, uint32_t clock) {
    vq_font_t* font = VQI_GetDefaultFont() ? VQI_GetDefaultFont() : GameHud_SmallFont();
    const std::string& invitation = KvornGame::Get().texts[2];
    if (!component || !font || invitation.empty()) return;
    SetColour(1.0f, 1.0f, 1.0f);
    SetAlpha(a);
    if (ShaderEffectManager* effects = ShaderEffectManager::Get()) {
        const float value = ShaderEffectUI::IconHighlightPhase(clock), value2 = 1.0f;
        // The constants are set before the text is drawn, because the markup in the string
        // switches to the UI text shader and back within that one call. Without the effect the
        // text is drawn all the same.
        if (effects->uiText) ShaderEffectUI::SetDrawConstants(effects->uiText, nullptr, &value, &value2);
    }
    // The scale swings between 0.975 and 1.025 once per 1000 clock units. The remainder is taken
    // on the integer first, as a float cannot hold every clock value above 16777216 exactly.
    const float pulse = 1.0f + 0.025f * cosf(2.0f * kPi * (float)(clock % 1000) / 1000.0f);
    SetTextScale(pulse, pulse);
    SetAlign(VQ_ALIGN_RIGHT | VQ_ALIGN_VCENTER);
    float x = component->width - 10.0f, y = component->height * 0.5f;
    VQ_Graphics_DrawText(font, &x, &y, "|shader='shaders/ui-text.xml'|%s|shader='NULL'|", invitation.c_str());
    SetTextScale(1.0f, 1.0f);
    // Scale and alignment are put back here; alpha is left to the caller, and DrawCustomComponent
    // sets it to 1 afterwards.
    SetAlign(VQ_ALIGN_LEFT);
}

void GameHud_ResetMoneyBursts() { g_money_burst_credits = 0; }
