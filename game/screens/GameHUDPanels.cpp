// The HUD's goal panel: the goal line and its subtitle, and the banner that shows them.
#include <math.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "actors/Actor.h"
#include "actors/CombatServices.h"
#include "actors/Weapon.h"
#include "actors/WeaponType.h"
#include "audio/AudioManager.h"
#include "audio/AudioService.h"
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "filesystem/FileSystemService.h"
#include "framework/CindervaleGame.h"
#include "graphics/Bitmaps.h"
#include "graphics/GraphicsService.h"
#include "graphics/HighLevelRenderer.h"
#include "graphics/Text.h"
#include "screens/GameHUD.h"
#include "player/CindervalePlayer.h"
#include "screens/HudValues.h"
#include "screens/Indicators.h"
#include "screens/NotificationFeed.h"
#include "stage/Stage.h"
#include "ui/Screen.h"
#include "ui/ScreenManager.h"
#include "ui/components/UIComp.h"
#include "ui/components/UICompImage.h"
#include "ui/UIMetrics.h"

namespace {

const float kPi = 3.14159265358979f;

// The pointers start as null and are filled by GameHUD::LoadResources. Drawing and sound code
// tests them before use, so a picture or sound that did not load is skipped.
struct HudResources {
    vq_font_t* small_font = nullptr;
    vq_font_t* large_font = nullptr;
    vq_font_t* ammo_font = nullptr;
    vq_bitmap_t* bitmaps[24] = {};
    vq_sound_t* sounds[3] = {};
};

// Per-level state of the panels.
struct HudPanelState {
    float clock = 0.0f;  // seconds; the low-ammunition pulse reads it
    // Passed by address to the target check in UpdateGoalPanel, so it carries over from frame to
    // frame until SetBigScreenLayout resets it.
    bool targets_announced = false;
    float progress_alpha = 0.0f;
    // SetProgressBar sets this to 1 and HudValues::StepProgressBar moves it together with
    // progress_alpha. It starts at -1, so a new level begins with no bar requested.
    float progress_show_timer = -1.0f;
    float progress_value = 0.0f;
    std::string progress_title, progress_subtitle;
    float scale = 1.0f;
};
HudPanelState g_panels;
// Kept outside HudPanelState, so the reset at a level's start leaves the fade and the last frame
// time as they were.
float g_cover_fade = 0.0f;
float g_last_frame_seconds = 0.0f;

// One player slot's indicators; the shield ring is the blue dashed one of 12.5 points a dash.
struct PlayerIndicatorSet {
    PlayerIndicatorSet() {
        shield.low_colour = shield.high_colour = 0xff00c6ffu;
        shield.band_width = 15.0f;
        shield.inner_diameter = 65.0f;
        shield.value_per_dash = 12.5f;
        ability.SetSegmentSize(1.0f);  // one segment per use of the special
        // These pointers lead to this object's own members. A copied set would still point into
        // the set it was copied from, so sets have to stay in place.
        refs = {&health, &shield, &ability, &experience};
    }
    CircularIndicator health, shield;
    AbilityIndicator ability;
    ExperienceIndicator experience;
    HudPlayerIndicators refs;
};
// One set per player slot, indexed by CindervalePlayer::index. The functions that index it check
// for 0 to 3 first.
PlayerIndicatorSet g_indicators[4];

// Index into HudResources::sounds, so it must match the place of "sfx/completed" in LoadResources.
const int kSoundCompleted = 2;

// Builds the name of a slot's component: base "ammo" with index 2 looks up "ammo_2". The result
// can be null, so callers test it before use.
UIComp* Comp(Screen* screen, const char* base, int index) {
    char name[64];
    snprintf(name, sizeof name, "%s_%d", base, index);
    return screen->GetComp(name);
}
HudResources g_resources;

// A name's position is the bitmap's index for GameHud_Bitmap and kInterlaceSoft. Inserting or
// moving an entry shifts those indices, and a change of length must also reach
// HudResources::bitmaps, LoadResources and the range check in GameHud_Bitmap.
const char* const kBitmapNames[24] = {
    "ui/gfx/eye_open.png",
    "ui/gfx/eye_closed.png",
    "ui/gfx/reload_ammo_icon.png",
    "ui/gfx/reload_pie.png",
    "ui/gfx/line.png",
    "aiming_reticles/style_1/dot.png",
    "aiming_reticles/style_1/ability.png",
    "ui/gfx/skull.png",
    "ui/gfx/target_arrow.png",
    "ui/gfx/segment.png",
    "ui/gfx/enemy_health_empty.png",
    "ui/gfx/enemy_health_full.png",
    "ui/gfx/grey_filled.png",
    "ui/gfx/laser.png",
    "ui/gfx/stun_ring.png",
    "ui/gfx/reload_empty.png",
    "ui/gfx/reload_full.png",
    "ui/gfx/ninepatch.png",
    "ui/gfx/boss_health_empty.png",
    "ui/gfx/boss_health_full.png",
    "ui/gfx/boss_health_marker.png",
    "ui/gfx/interlace_soft.png",
    "ui/gfx/ability-meter-empty.png",
    "ui/gfx/ability-meter-full.png",
};
const int kInterlaceSoft = 21;
// The HUD's pictures stay loaded for the run and are drawn every frame: their pixels are loaded too.
const int32_t kDefaultCacheMode = VQ_CACHE_HW_DATA;

// A plate of the soft interlace bitmap centred on (x, y), in white with that vertex alpha.
void DrawPlate(float x, float y, float w, float h, float alpha) {
    // The fade travels in the vertex colour, so callers set the global alpha to 1 before drawing a
    // plate.
    GameHud_DrawCentredQuad(g_resources.bitmaps[kInterlaceSoft], x, y, w, h,
                            VQG_PackColor(1.0f, 1.0f, 1.0f, alpha, false));
}

}  // namespace

void GameHUD::LoadResources() {
    const char* const sounds[3] = {"sfx/open_weapon_crate", "sfx/weapon_loot_level_upgrade", "sfx/completed"};
    for (int i = 0; i < 3; ++i) g_resources.sounds[i] = VQ_Audio_LoadSound(sounds[i]);
    g_resources.small_font = VQ_Graphics_LoadFont("fonts/small.mft");
    g_resources.large_font = VQ_Graphics_LoadFont("fonts/large.mft");
    g_resources.ammo_font = VQ_Graphics_LoadFont("fonts/ammo.mft");
    for (int i = 0; i < 24; ++i) g_resources.bitmaps[i] = VQ_Graphics_LoadBitmap(kBitmapNames[i], kDefaultCacheMode);
}

void GameHUD::SetGoalText(const char* text) {
    // Goal texts come from stages and scripts: they are split, never formatted.
    std::string goal, subtitle;
    // The text may hold percent signs or come from a script, so it is handled as plain data here
    // and drawn later as a "%s" argument.
    HudValues::SplitGoalText(text, &goal, &subtitle);
    GetCindervaleGame().SetGoalLines(goal.c_str(), subtitle.c_str());
}

// Draws the goal line and, if there is one, the subtitle below it, each on its own plate. The
// texts come from CindervaleGame, where SetGoalText put them, and so do the fade and the time that
// drives the squash.
void GameHUD::DrawLevelTitle() {
    CindervaleGame& game = GetCindervaleGame();
    vq_font_t* font = g_resources.large_font;
    if (!font) return;
    float k = 0.0f, duration = 0.0f;
    game.GetLevelTitleTime(&k, &duration);
    const float a = game.GetLevelTitleAlpha();
    // Written as a negated test so that a NaN alpha also ends the drawing.
    if (!(a > 0.0f)) return;
    const UIMetrics& metrics = VQI_GetUIMetrics();
    const float u = metrics.reference_scale;
    const float cx = 0.5f * metrics.screen_width, cy = 0.2f * metrics.screen_height;
    // A short squash as the banner arrives.
    const float q = 1.0f + 8.0f * fmaxf(0.0f, 1.0f + 4.0f * sinf(-kPi * k));
    const int32_t centred = VQ_ALIGN_CENTER;
    const float one = 1.0f, zero = 0.0f;
    VQ_Graphics_SetTextAlign(&centred);
    VQ_Graphics_SetColor(&one, &one, &one);

    const char* goal = game.GetGoalLine(0);
    // Width is multiplied by q and height divided by it. At k = 0 q is 9, so the line is nine
    // times as wide and a ninth as high; q falls to 1 at about k = 0.08. The sine is symmetric, so
    // the stretch returns from about k = 0.92 if k runs on to 1.
    float sx = 0.55f * u * q, sy = 0.55f * u / q;
    VQ_Graphics_SetTextTransform(&sx, &sy, &zero);
    float w = 0.0f, h = 0.0f;
    // The transform is set before the size is asked for, because the plate below is built from w
    // and h with no further scaling.
    VQ_Graphics_GetTextSize(font, &w, &h, "%s", goal);
    // The plate carries its own alpha of half the banner's, so the global alpha goes to 1 for it
    // and back to a for the text. The plate is drawn first so that the text lies over it.
    VQ_Graphics_SetAlpha(&one);
    DrawPlate(cx, cy, 1.33f * w, 1.8f * h, a * 0.5f);
    VQ_Graphics_SetAlpha(&a);
    float x = cx, y = cy;
    VQ_Graphics_DrawText(font, &x, &y, "%s", goal);

    const char* subtitle = game.GetGoalLine(1);
    if (subtitle[0]) {
        // The offset uses the goal line's height h, so the subtitle keeps its distance relative to
        // the line above, and is squashed towards it while q is above 1.
        const float sy2 = cy + 0.9f * h;
        sx = 0.4f * u * q;
        sy = 0.4f * u / q;
        VQ_Graphics_SetTextTransform(&sx, &sy, &zero);
        float sw = 0.0f, sh = 0.0f;
        VQ_Graphics_GetTextSize(font, &sw, &sh, "%s", subtitle);
        VQ_Graphics_SetAlpha(&one);
        DrawPlate(cx, sy2, 1.33f * sw, 2.2f * sh, a * 0.5f);
        VQ_Graphics_SetAlpha(&a);
        x = cx;
        y = sy2;
        VQ_Graphics_DrawText(font, &x, &y, "%s", subtitle);
    }
    // Later text would otherwise inherit the subtitle's scale and the banner's alpha.
    VQ_Graphics_SetTextTransform(&one, &one, &zero);
    VQ_Graphics_SetAlpha(&one);
}

void GameHUD::SetBigScreenLayout() {
    // The level's start: per-level state back to its start values, the markers laid out.
    g_panels = HudPanelState();
    GameHud_ResetMoneyBursts();
    GameHud_ResetTargetCounter();
    GameHud_SetUpTips();
    CindervaleGame& game = GetCindervaleGame();
    Screen* stage = Screen::GetScreen("Stage");
    // The resets above come before this test, so the per-level state is cleared even when there is
    // no "Stage" screen.
    if (!stage) return;
    for (int i = 0; i < 4; ++i) {
        UIComp* marker = Comp(stage, "ui_marker", i);
        if (!marker) continue;
        // Each marker starts hidden and fully faded. UpdatePlayerMarkers shows it once the player
        // has an armed actor and control is enabled.
        marker->visible = false;
        marker->fading = true;
        marker->fading_akey = 0.0f;
        // Slots beyond the player count get null and are left hidden, with their colours
        // untouched.
        CindervalePlayer* player = i < game.GetNumPlayers() ? game.GetPlayer(i) : nullptr;
        if (!player) continue;
        float colour[4];
        player->GetLightColor(colour);
        for (const char* base : {"weapon_icon", "ammo", "ability_left", "ability_icon"}) {
            if (UIComp* comp = Comp(stage, base, i))
                for (int c = 0; c < 4; ++c) comp->color[c] = colour[c];
        }
        if (UIComp* icon = Comp(stage, "ability_icon", i)) icon->visible = true;
    }
    // This component is shown only while fewer than four players take part.
    if (UIComp* right = stage->GetComp("ui_marker_right")) right->visible = game.GetNumPlayers() < 4;
}

// Brings one player's marker in line with the actor's weapon, ammunition and ability. Without an
// actor or a weapon it stops after setting the fading flag, so icons and texts keep their last
// contents.
void GameHUD::UpdatePlayerMarkers(int index) {
    CindervaleGame& game = GetCindervaleGame();
    CindervalePlayer* player = game.GetPlayer(index);
    Screen* stage = Screen::GetScreen("Stage");
    if (!player || !stage) return;
    Actor* actor = player->GetActor();
    UIComp* marker = Comp(stage, "ui_marker", index);
    if (!marker) return;
    marker->fading = !actor || !(actor->hitPoints > 0.0f);
    if (!actor || !actor->weapon) return;
    const bool shown = !game.IsAutoTestRun() && player->IsControlEnabled();
    marker->scale = g_panels.scale;
    marker->fading = !shown;
    marker->visible = shown;
    // Read after scale, fading and visibility are set. It goes into GetAmmoLook, whose alpha is
    // then written to the ammunition text.
    const float m = marker->GetAbsoluteAlpha();
    Weapon* weapon = actor->weapon;
    const bool hasAbility = !player->GetAbilityId().empty();
    if (UIComp* ability = Comp(stage, "ability", index)) ability->visible = hasAbility;
    // The icons change with a pick-up or a new loadout; they are looked up again only then.
    vq_bitmap_t* weaponIcon = weapon->weaponType ? weapon->weaponType->icon : nullptr;
    // The kind is checked before the cast because only an image component has a bitmap to compare.
    // A weapon without an icon leaves the previous picture in place.
    if (UIComp* icon = Comp(stage, "weapon_icon", index))
        if (weaponIcon && icon->kind == UICOMP_IMAGE && static_cast<UICompImage*>(icon)->bitmap != weaponIcon)
            static_cast<UICompImage*>(icon)->SetBitmap(weaponIcon);
    if (UIComp* icon = Comp(stage, "ability_icon", index)) {
        icon->visible = true;
        vq_bitmap_t* abilityIcon = player->GetAbilityIcon();
        if (abilityIcon && icon->kind == UICOMP_IMAGE && static_cast<UICompImage*>(icon)->bitmap != abilityIcon)
            static_cast<UICompImage*>(icon)->SetBitmap(abilityIcon);
    }
    if (UIComp* ammo = Comp(stage, "ammo", index)) {
        // Without a weapon type there is no clip size to read, so 0 is passed on.
        const float clip = weapon->weaponType ? weapon->parameters.clip_size : 0.0f;
        const HudValues::AmmoLook look = HudValues::GetAmmoLook(weapon->ammo, clip, g_panels.clock, m);
        ammo->scale_multiplier = look.scaleMultiplier;
        if (look.low) {
            const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
            for (int c = 0; c < 4; ++c) ammo->color[c] = red[c];
        } else {
            // Written on each update, not only on a change, so the text returns from red to the
            // player's colour as soon as the ammunition is no longer low.
            player->GetLightColor(ammo->color);
        }
        ammo->alpha = look.alpha;
        ScreenManager::SetCompText(ammo, "%s", HudValues::AmmoText(weapon->ammo).c_str());
    }
    if (UIComp* left = Comp(stage, "ability_left", index))
        ScreenManager::SetCompText(left, "%d", static_cast<int>(player->GetSpecialUsesLeft()));
}

// The panels' step for one frame: it feeds the notifications and indicators, fades the goal panel,
// checks the tracked targets and advances the clock and the progress bar. The feeds come before
// the "Stage" test and run without that screen; the rest needs it.
void GameHUD::UpdateGoalPanel(float seconds) {
    NotificationFeed::Game().Update(seconds);
    // Negative, infinite and NaN times are stored as 0, so readers of GameHud_LastFrameSeconds get
    // a finite step that does not run backwards.
    g_last_frame_seconds = seconds >= 0.0f && isfinite(seconds) ? seconds : 0.0f;
    CindervaleGame& players = GetCindervaleGame();
    for (int i = 0; i < players.GetNumPlayers(); ++i) GameHud_FeedIndicators(players.GetPlayer(i), seconds);
    Screen* stage = Screen::GetScreen("Stage");
    if (!stage) return;
    // The panel fades out as the cover fades in: a fade of 0.3 gives alpha 0.7, and a fade of 1.5
    // is clamped to alpha 0.
    if (UIComp* panel = stage->GetComp("goal_panel")) panel->alpha = fminf(fmaxf(1.0f - g_cover_fade, 0.0f), 1.0f);
    CindervaleGame& game = GetCindervaleGame();
    ActorHandleList& targets = game.GetTrackedActors();
    int live = 0;
    // A handle whose actor is gone yields null but still counts in Count(). With five handles and
    // two actors gone, live is 3 against a total of 5.
    for (int i = 0; i < targets.Count(); ++i) live += targets[i].Get() != nullptr;
    if (HudValues::ShouldAnnounceAllTargets(targets.Count(), live, &g_panels.targets_announced)) {
        SetGoalText("All Targets Destroyed");
        game.ShowGoalBanner(2.0f);
        if (g_resources.sounds[kSoundCompleted])
            AudioManager::PlaySound(g_resources.sounds[kSoundCompleted], 1.0f, 0.0f, 1.0f);
    }
    // One NaN added here would leave the clock NaN for the rest of the level, and the ammunition
    // pulse with it.
    if (isfinite(seconds)) g_panels.clock += seconds;
    HudValues::StepProgressBar(seconds, &g_panels.progress_show_timer, &g_panels.progress_alpha);
}

vq_bitmap_t* GameHud_Bitmap(int index) { return index >= 0 && index < 24 ? g_resources.bitmaps[index] : nullptr; }
vq_font_t* GameHud_AmmoFont() { return g_resources.ammo_font; }
vq_font_t* GameHud_SmallFont() { return g_resources.small_font; }

// Draws a bitmap around its centre: x = 100 and w = 40 span 80 to 120. The depth is the one
// currently set in the graphics state, so callers choose it beforehand. A null bitmap draws
// nothing.
void GameHud_DrawCentredQuad(vq_bitmap_t* bitmap, float x, float y, float w, float h, uint32_t colour) {
    if (!bitmap) return;
    const float z = VQ_Graphics_GetDepth();
    const float x0 = x - w * 0.5f, y0 = y - h * 0.5f;
    vq_vertex_t quad[4] = {{x0, y0, z, colour, 0, 0},
                           {x0 + w, y0, z, colour, 1, 0},
                           {x0, y0 + h, z, colour, 0, 1},
                           {x0 + w, y0 + h, z, colour, 1, 1}};
    VQ_Graphics_DrawBitmapQuad(bitmap, quad);
}

// Sets depth, alpha, blend, alignment and transform together, so text drawn next does not depend
// on what was drawn before. The colour is not set here and remains the caller's business.
void GameHud_BeginPlainText(float depth) {
    const float one = 1.0f, zero = 0.0f;
    const int32_t centred = VQ_ALIGN_CENTER;
    VQ_Graphics_SetDepth(&depth);
    VQ_Graphics_SetAlpha(&one);
    VQ_Graphics_SetBlend(VQ_BLEND_NORMAL);
    VQ_Graphics_SetTextAlign(&centred);
    VQ_Graphics_SetTextTransform(&one, &one, &zero);
}

// The result points into a static array and stays valid for the whole run; an index outside 0 to 3
// gives null.
const HudPlayerIndicators* GameHud_Indicators(int index) {
    return index >= 0 && index < 4 ? &g_indicators[index].refs : nullptr;
}

// With the feature "TRACE_PLAYER" each value the health ring takes is logged with the ring's place on
// the screen, so that a run can be followed from outside.
static void TraceHealth(int index, Actor* actor, const CircularIndicator& health) {
    // The stage is needed for both the camera and the time, so an actor without one is not traced.
    if (!VQ_HasFeature("TRACE_PLAYER") || !actor->stage) return;
    float p[3], screen[3];
    actor->GetWorldPosition(p);
    actor->stage->view_camera.WorldToScreen(p, screen);
    VQ_Log(0, "HUD player %d health %.1f of %.1f at screen (%.0f, %.0f) time %u ms", index, health.value,
           health.maximum, screen[0], screen[1], (unsigned)actor->stage->GetTime());
}

// Moves a player's indicators towards the current values. Without an actor, health and shield keep
// their last state, while ability and experience are still updated because they come from the
// player.
void GameHud_FeedIndicators(CindervalePlayer* player, float dt) {
    if (!player || player->index < 0 || player->index >= 4) return;
    PlayerIndicatorSet& set = g_indicators[player->index];
    Actor* actor = player->GetActor();
    if (actor) {
        // The value before the update is kept so that only a change is traced, not each frame.
        const float before = set.health.value;
        set.health.Update(dt, actor->hitPoints, actor->parameters.hit_points);
        if (set.health.value != before) TraceHealth(player->index, actor, set.health);
        if (CindervaleAIState* state = actor->GetCindervaleState())
            set.shield.Update(dt, state->enhancements.shield, state->enhancements.maxShield);
    }
    if (!player->GetAbilityId().empty()) {
        set.ability.Update(dt, static_cast<float>(player->GetSpecialUsesLeft()),
                           static_cast<float>(player->GetSpecialUsesMax()));
        if (player->ability_blink_time > 0.0f) set.ability.Flash();
    }
    // Experience is measured from the start of the current level: with a level starting at 1000,
    // the next at 1500 and 1200 earned, the indicator gets 200 of 500.
    const float from = player->GetExperienceForLevel();
    set.experience.Update(dt, player->GetExperience() - from, player->GetExperienceForNextLevel() - from);
}

float GameHud_LastFrameSeconds() { return g_last_frame_seconds; }

// A fade that is not finite becomes 0, which leaves the goal panel fully visible.
void GameHud_SetCoverFade(float fade) { g_cover_fade = isfinite(fade) ? fade : 0.0f; }
float GameHud_GetCoverFade() { return g_cover_fade; }

// Stores the bar's contents and restarts its show timer, so repeated calls keep renewing it. Null
// texts become empty strings, since a std::string must not be assigned from null.
void GameHUD::SetProgressBar(const char* title, const char* subtitle, float value) {
    g_panels.progress_value = isfinite(value) ? value : 0.0f;
    g_panels.progress_title = title ? title : "";
    g_panels.progress_subtitle = subtitle ? subtitle : "";
    g_panels.progress_show_timer = 1.0f;
}

// The text pointers belong to g_panels. They hold only until the next SetProgressBar or
// SetBigScreenLayout, so use them at once and do not store them.
HudProgressBar GameHud_GetProgressBar() {
    return {g_panels.progress_alpha, g_panels.progress_value, g_panels.progress_title.c_str(),
            g_panels.progress_subtitle.c_str()};
}

// Loads a picture that may be absent and remembers the answer by name. A null result is remembered
// too, so a missing file is looked for once and not again on later calls.
vq_bitmap_t* GameHud_OptionalBitmap(const char* name) {
    struct Entry {
        // A copy of the name, so the caller's buffer may change after the call.
        std::string name;
        vq_bitmap_t* bitmap;
    };
    static std::vector<Entry> loaded;
    for (const Entry& entry : loaded)
        if (entry.name == name) return entry.bitmap;
    vq_bitmap_t* bitmap = VQ_FileSystem_FileExists(name) ? VQ_Graphics_LoadBitmap(name, kDefaultCacheMode) : nullptr;
    loaded.push_back({name, bitmap});
    return bitmap;
}
