/*
 * Runs the pause menu from entry to exit. OnEnter pauses the stage, fills the texts that stay
 * fixed while the menu is open and builds the stage preview; OnUpdate then refreshes health,
 * hearts, music text and the reveal, and OnDrawComp paints the components that need custom
 * drawing. The PauseMenu functions hold the arithmetic and touch no screen state. Two flags carry
 * decisions between callbacks: has_focus, cleared by a message, makes OnEnter put off the preview,
 * and leaving_to_menu, set by a click, makes OnLeave keep the stage paused.
 */
#include "screens/ScreenGamePopMenu.h"

#include <limits.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/Events.h"
#include "core/InputState.h"
#include "core/KeyCodes.h"
#include "graphics/GraphicsService.h"
#include "graphics/Text.h"
#include "screens/GameScreenServices.h"
#include "screens/OptionScreenServices.h"
#include "ui/ControlSettings.h"
#include "ui/Localization.h"
#include "ui/ScreenManager.h"
#include "ui/UISet.h"
#include "ui/components/UIComp.h"

namespace {

const float kTwoPi = 6.28318530717958f;

GameScreenServices* Game() { return GameScreens::Services(); }
OptionScreenServices* Options() { return OptionScreens::Services(); }

// NaN fails both comparisons and comes back unchanged, so callers that may hold NaN test for it
// first.
float Clamp(float x, float lo, float hi) { return x < lo ? lo : (x > hi ? hi : x); }

// A float to int that keeps NaN and the infinities out of the conversion.
int ToInt(float x) {
    if (!(x == x)) return 0;
    // (float)INT_MAX rounds up to 2147483648, one more than an int holds, so the test must include
    // equality; the next smaller float converts without overflow.
    if (x >= (float)INT_MAX) return INT_MAX;
    if (x <= (float)INT_MIN) return INT_MIN;
    return (int)x;
}

}  // namespace

namespace PauseMenu {

std::string HealthText(bool has_actor, float health, float maximum, bool alive, float* ratio) {
    *ratio = 0;
    // The ratio is already 0 here, so the caller can use it even without an actor.
    if (!has_actor) return "0";
    const bool nan = !(health == health);
    int shown = 0;
    // A living player with 0.4 health shows 1, since truncation would show 0 as if dead; 57.9
    // shows 57.
    if (!nan && health > 0 && alive) shown = health < 1 ? 1 : ToInt(health);
    // The printed maximum is truncated apart from the divisor below: a maximum of 1.5 prints 1 but
    // divides by 1.5.
    int maximum_shown = ToInt(maximum);
    if (maximum_shown < 1) maximum_shown = 1;
    // A maximum of 0 (or NaN) would divide by zero; a negative or NaN health is no health.
    const float m = maximum == maximum && maximum > 1 ? maximum : 1;
    // The division uses the raw health, not the shown number: 0.4 of 100 prints "1/100" with a
    // ratio of 0.004. An infinite health over an infinite maximum gives NaN, which the next line
    // turns into 0. The ratio does not look at alive.
    const float d = health / m;
    *ratio = d == d ? Clamp(d, 0, 1) : 0;
    char text[48];
    snprintf(text, sizeof text, "%d/%d", shown, maximum_shown);
    return text;
}

// Linear in the ratio, so a weaker player's heart beats faster: 0.5 gives 0.5 * 1750 + 250 = 1125
// ms. NaN counts as no health and gives the shortest period.
int HeartPeriodMs(float ratio) {
    const float d = ratio == ratio ? Clamp(ratio, 0, 1) : 0;
    return (int)(d * 1750.0f + 250.0f);
}

// Each period opens with two swells and then rests at 0.95. The factor 0.0015 takes k to 1 after
// about 667 ms, and the absolute sine peaks twice on the way, at 1.55. With a period of 2000 ms
// the heart rests for the remaining 1333 ms; with 250 ms k only gets to about 0.37, so the second
// swell is cut off and the beat looks hurried.
float HeartScale(int64_t clock_ms, int period_ms) {
    if (period_ms <= 0) period_ms = 250;
    // The remainder of a negative clock is negative in C++; adding the period and reducing again
    // keeps the phase within 0 to period_ms - 1.
    const int64_t phase = ((clock_ms % period_ms) + period_ms) % period_ms;
    const float k = Clamp((float)phase * 0.0015f, 0, 1);
    return fabsf(sinf(kTwoPi * k)) * 0.6f + 0.95f;
}

// Wider mobile screens get a larger panel: 16:9 (1.78) gives 1.15, 3:2 (1.5) gives 1.05 and 4:3
// (1.33) stays at 1. The widest limit must be tested first, since a wide aspect passes both tests.
float PanelScale(bool mobile, float aspect) {
    if (!mobile) return 1.0f;
    if (aspect >= 1.640625f) return 1.15f;
    if (aspect >= 1.484375f) return 1.05f;
    return 1.0f;
}

std::string MusicText(const std::string& caption, float phase) {
    if (caption.empty()) return "";
    // The cosine runs through two full turns while the phase goes from 0 to 1, so the icons pulse
    // twice and meet without a jump when the phase wraps. Their scale is 0.9 at phase 0, 0.7 at
    // 0.25 and 0.9 again at 0.5.
    const float p = cosf(2.0f * kTwoPi * phase);
    const float scale = 0.8f + 0.1f * p;
    char icon[80];
    snprintf(icon, sizeof icon, "|img scale=%.3f src='ui/gfx/icon-music.png'|", scale);
    return std::string(icon) + " " + caption + " " + icon;
}

const char* PreviewPlaceholder(const char* language) {
    // Other languages get no English words; the dots still say that the map is on its way.
    const bool english = !language || !*language || strcmp(language, "en") == 0;
    return english ? "Building schematics..." : "...";
}

}  // namespace PauseMenu

ScreenGamePopMenu::ScreenGamePopMenu() { SetName("GamePopMenu"); }

bool ScreenGamePopMenu::OnLoad() {
    LoadUI("ui/fw/game-pop-menu.lua");
    return true;
}

void ScreenGamePopMenu::OnDraw(float) { DrawComps(); }

// Called on entry, after a deferred start and on a graphics refresh. Without a StagePreview
// component in the layout nothing is built and no sound is queued.
void ScreenGamePopMenu::GeneratePreview() {
    UIComp* component = GetComp("StagePreview");
    if (!component) return;
    // Its own frame's size: the preview is drawn in the component's transform, which holds the
    // layout's scale (by the scaled size it stood 1.5 times too large on the large layouts).
    Options()->CreateStagePreview(&preview, (int)component->unscaled_width, (int)component->unscaled_height);
    Options()->PlaySoundDelayed("sfx/minimap-appears", 0.4f);
}

// Reads has_focus, so a lost_focus message has to arrive before this runs to have an effect. The
// reveal and leaving_to_menu are reset here because the same screen object can be entered again.
void ScreenGamePopMenu::OnEnter() {
    GameScreenServices* game = Game();
    OptionScreenServices* options = Options();
    const float factor = game->HasEngineFeature("MOBILE") ? 1.2f : 1.0f;
    if (ui_set) {
        for (int i = 0; i < ui_set->components.Count(); ++i) {
            UIComp* c = ui_set->components[i];
            if (!c || c->kind != UICOMP_BUTTON) continue;
            // Only buttons built from a template whose name begins with "Default" grow on mobile.
            // The others are set back to 1 explicitly, so no multiplier from elsewhere stays on
            // them.
            const char* from = c->template_comp ? c->template_comp->name.Get() : "";
            c->scale_multiplier = strncmp(from, "Default", 7) == 0 ? factor : 1.0f;
        }
    }
    for (int i = 0; i < 10; ++i) {
        char name[32];
        snprintf(name, sizeof name, "SelectedEnhancement_%d", i);
        // Slots missing from the layout are skipped, so it may hold fewer than ten.
        if (UIComp* c = GetComp(name)) c->scale_multiplier = factor;
    }
    reveal = 0;
    if (has_focus) game->AddSpeechWithProbability("MissionPaused", 0.4f);
    ScreenManager::SetCompVisible(GetComp("DropCoopPlayer"), options->GetNumPlayers() > 1);
    ScreenManager::SetCompVisible(GetComp("panel_medals"), options->GetMedalGoalCount() > 0);
    leaving_to_menu = false;
    options->SetStagePaused(true);
    ScreenManager::SetCompText(GetComp("MedalsTitle"), "%s", options->GetMedalsTitle().c_str());
    ScreenManager::SetCompText(GetComp("Difficulty"), "%s Difficulty", options->GetDifficultyName().c_str());
    // A null result must not reach the "%s" below, as printing a null string is undefined.
    const char* time = LocalizationManager::LocalizeTime(options->GetLevelTimeMs());
    ScreenManager::SetCompText(GetComp("Time"), "%s", time ? time : "");
    ScreenManager::SendScreenMessage(this, this, "GameMode", options->GetGameMode() == 1 ? "coop" : "normal");
    if (has_focus)
        GeneratePreview();
    else
        preview_deferred = true;  // built once the application runs again
}

// A key pressed and let go within a frame keeps its pressed mark until it is read. The menu takes
// the press that closes it without reading the options keys, so the stage's next key press would
// read the mark and open the menu again: the marks are read here.
static void ConsumeOptionsPresses() {
    ControlSettings& controls = ControlSettings::Get();
    for (int device : {(int)CONTROL_DEVICE_KEYBOARD, (int)CONTROL_DEVICE_GAMEPAD})
        for (int list = 0; list < CONTROL_PLAYER_LISTS; ++list) {
            const nArray<int>& codes = controls.GetCodes(CONTROL_OPTIONS, device, list);
            for (int i = 0; i < codes.Count(); ++i) VQ_GetKeyState(codes[i]);
        }
}

// Undoes what OnEnter set up and puts has_focus back to true, so that a later pause by the player
// is not taken for a focus loss. The speech depends on the manager's focus flag, not on this
// screen's own. When quitting to the menu the stage stays paused; otherwise it resumes here,
// whichever way the screen was closed.
void ScreenGamePopMenu::OnLeave() {
    ConsumeOptionsPresses();
    has_focus = true;
    preview_deferred = false;
    if (ScreenManager::Data().has_focus) Game()->AddSpeechWithProbability("MissionResumed", 0.3f);
    preview.Release();
    if (leaving_to_menu)
        Options()->ResetRichPresence();
    else
        Options()->SetStagePaused(false);
}

void ScreenGamePopMenu::OnBackAction(int) { ScreenManager::PopScreen(this, true); }

// The old preview is released before the new one is built into the same object.
void ScreenGamePopMenu::OnRefreshGraphics() {
    preview.Release();
    GeneratePreview();
}

void ScreenGamePopMenu::OnUpdate(float dt) {
    OptionScreenServices* options = Options();
    // A dt of 0 means that time is standing still, so the deferred preview waits for the first
    // update that advances. The flag is then cleared to build it just once.
    if (preview_deferred && dt > 0) {
        GeneratePreview();
        preview_deferred = false;
    }
    const ScreenManagerData& m = ScreenManager::Data();
    // The caption goes in as an argument to "%s", so a percent sign in a track title is not read
    // as a format.
    ScreenManager::SetCompText(GetComp("MusicTrack"), "%s",
                               PauseMenu::MusicText(options->GetMusicCaption(), m.time_fraction).c_str());
    if (UIComp* panel = GetComp("panel")) {
        // A UI area without height would divide by zero; the fallback of 1 leads to a panel scale
        // of 1.
        const float aspect = m.ui_height > 0 ? (float)m.ui_width / (float)m.ui_height : 1.0f;
        // Set on each update, so a change of the window's shape takes effect without entering the
        // menu again.
        panel->scale_multiplier = PauseMenu::PanelScale(Game()->HasEngineFeature("MOBILE"), aspect);
    }
    const int players = options->GetNumPlayers();
    ScreenManager::SetCompVisible(GetComp("HealthInfo1"), players > 1);
    // Players count from 0, matching the names Health0 and Heart0; the HealthInfo1 panel belongs
    // to the second player and is hidden in single play.
    for (int n = 0; n < players; ++n) {
        float health = 0, maximum = 0, ratio = 0;
        bool alive = false;
        const bool has_actor = options->GetPlayerHealth(n, &health, &maximum, &alive);
        const std::string text = PauseMenu::HealthText(has_actor, health, maximum, alive, &ratio);
        char name[32];
        snprintf(name, sizeof name, "Health%d", n);
        ScreenManager::SetCompText(GetComp(name), "%s", text.c_str());
        snprintf(name, sizeof name, "Heart%d", n);
        if (UIComp* heart = GetComp(name))
            heart->scale = PauseMenu::HeartScale(m.ui_clock_ms, PauseMenu::HeartPeriodMs(ratio));
    }
    // The reveal waits until the entry transition has finished, then takes a third of a second: at
    // dt 0.016 it grows by 0.048 an update. While leaving it still runs forward, never back. The
    // clamp below stops it at 1.
    if (leaving || (fully_entered && fabsf(trans - 1.0f) <= 1e-6f)) reveal += 3.0f * dt;
    reveal = Clamp(reveal, 0, 1);
}

void ScreenGamePopMenu::DrawPreview(UIComp* component) {
    // Unless the camera is tilted, the offset cancels the component's own turn about z, so the
    // plan stands straight. It is set before the world transform is read.
    component->angle_offset[2] = Game()->GetEngineSettingBool("tilted_camera_angle") ? 0.0f : -component->angle[2];
    float transform[16];
    component->GetWorldTransform(transform);
    VQ_Graphics_PushWorldTransform(transform);
    const float zero = 0, one = 1;
    const int32_t left = VQ_ALIGN_LEFT, centre = VQ_ALIGN_CENTER;
    VQ_Graphics_SetDepth(&zero);
    VQ_Graphics_SetTextTransform(&one, &one, &zero);
    VQ_Graphics_SetTextAlign(&left);
    VQ_Graphics_SetAlpha(&one);
    VQ_Graphics_SetColor(&one, &one, &one);
    VQ_Graphics_SetBlend(VQ_BLEND_NORMAL);
    const float a = component->GetAbsoluteAlpha();
    // Half the frame's size, which is also its centre in the component's own space; the
    // placeholder and both preview calls use it.
    const float w = component->unscaled_width * 0.5f, h = component->unscaled_height * 0.5f;
    if (!preview.bitmap) {
        VQ_Graphics_SetBlend(VQ_BLEND_ADDITIVE);
        const float faint = 0.75f * a;
        VQ_Graphics_SetAlpha(&faint);
        VQ_Graphics_SetColor(&component->color[0], &component->color[1], &component->color[2]);
        VQ_Graphics_SetTextAlign(&centre);
        if (vq_font_t* font = ScreenManager::Data().default_font) {
            float x = w, y = h;
            VQ_Graphics_DrawText(font, &x, &y, "%s", PauseMenu::PreviewPlaceholder(LocalizationManager::GetLanguage()));
        }
        // The placeholder's tint and additive blend must not carry over into the preview calls
        // below.
        VQ_Graphics_SetColor(&one, &one, &one);
        VQ_Graphics_SetBlend(VQ_BLEND_NORMAL);
    }
    const float colour[4] = {component->color[0], component->color[1], component->color[2], component->color[3] * a};
    preview.DrawReveal(colour, reveal, w, h);
    preview.Draw(reveal, w, h, a);
    VQ_Graphics_PopWorldTransform();
    ScreenManager::ResetDrawDepth();
}

// Handles three components by name and ignores the rest. Each drawing path pushes one transform
// and has to pop it before returning, or later drawing would be displaced.
void ScreenGamePopMenu::OnDrawComp(UIComp* component) {
    if (!component) return;
    const char* name = component->name.Get();
    if (strcmp(name, "StagePreview") == 0) {
        DrawPreview(component);
        return;
    }
    const bool medals = strcmp(name, "Medals") == 0;
    if (!medals && strcmp(name, "Enhancements") != 0) return;
    float transform[16];
    component->GetWorldTransform(transform);
    VQ_Graphics_PushWorldTransform(transform);
    const float zero = 0, one = 1;
    VQ_Graphics_SetDepth(&zero);
    VQ_Graphics_SetTextTransform(&one, &one, &zero);
    VQ_Graphics_SetBlend(VQ_BLEND_NORMAL);
    VQ_Graphics_SetColor(&one, &one, &one);
    VQ_Graphics_SetAlpha(&one);
    if (medals) {
        const int32_t vcentre = VQ_ALIGN_VCENTER;
        VQ_Graphics_SetTextAlign(&vcentre);
        // Wraps the goal texts at the component's width. Alignment and width are global text
        // state, so both are put back after drawing.
        VQ_Graphics_SetTextboxWidth(&component->unscaled_width);
        Options()->DrawMedalGoals(component);
        const int32_t left = VQ_ALIGN_LEFT;
        VQ_Graphics_SetTextAlign(&left);
        VQ_Graphics_SetTextboxWidth(&zero);
    } else {
        const int32_t left = VQ_ALIGN_LEFT;
        VQ_Graphics_SetTextAlign(&left);
        // The enhancements vanish in the first half of the cover fade: a fade of 0.25 leaves half
        // the alpha, and 0.5 or more leaves none.
        const float alpha = component->GetAbsoluteAlpha() * Clamp(1.0f - 2.0f * Options()->GetCoverFade(), 0, 1);
        Options()->DrawEnhancements(alpha, component->unscaled_width, component->unscaled_height);
    }
    VQ_Graphics_PopWorldTransform();
    ScreenManager::ResetDrawDepth();
}

bool ScreenGamePopMenu::OnClick(UIComp* component, int) {
    if (!component) return false;
    GameScreenServices* game = Game();
    OptionScreenServices* options = Options();
    const char* name = component->name.Get();
    if (strcmp(name, "RandomTrack") == 0) {
        // A click changes the track; holding the same button opens the Kvornbox screen through
        // OnCompHeld.
        options->PlayRandomTrack();
    } else if (strncmp(name, "MainMenu", 8) == 0) {
        // Must be set before the timeline event starts, because OnLeave reads it to decide whether
        // the stage resumes. Rewards are collected before the profiles are saved, so the save
        // includes them.
        leaving_to_menu = true;
        options->SetStagePaused(true);
        options->CollectLevelRewards();
        options->SaveAllProfiles();
        game->SendScreenMessage(this, "KvornMissionDetails", "MissionEvent", "LevelQuitted");
        game->StartTimelineEvent(game->IsTutorialSeen("IntroLevel") ? "KvornMetagame" : "StartMenu", false, 0, true);
    } else if (strcmp(name, "Restart") == 0) {
        game->SendScreenMessage(this, "KvornMissionDetails", "MissionRestart", "pause");
    } else if (strcmp(name, "DropCoopPlayer") == 0) {
        // Index 1 is the second player, as players count from 0. The mission then restarts with
        // the remaining one.
        options->RemovePlayer(1);
        game->SendScreenMessage(this, "KvornMissionDetails", "MissionRestart", "pause");
    }
    return false;
}

bool ScreenGamePopMenu::OnCompHeld(UIComp* component) {
    if (!component) return false;
    const char* name = component->name.Get();
    if (strcmp(name, "RandomTrack") == 0) {
        Game()->PushScreenByName("Kvornbox", 0);
        return true;
    }
    // Holding Restart ends the level instead of restarting it, then closes the menu.
    if (strcmp(name, "Restart") == 0) {
        Options()->FinishLevel(false);
        ScreenManager::PopScreen(this, true);
        return true;
    }
    return false;
}

// A key press is reported as handled whichever key it was; other events are passed on with false.
// The start button of any of the four pads closes the menu, and the loop stops at the first match
// so that one press pops one screen.
bool ScreenGamePopMenu::OnInput(const vq_event_t* event) {
    if (!event || event->type != VQ_EVENT_KEY_DOWN) return false;
    for (int pad = 0; pad < 4; ++pad) {
        char start[40];
        snprintf(start, sizeof start, "GAMEPAD_%d_BUTTON_START", pad);
        if (event->small.i == VQI_KeyCodeFromName(start)) {
            ScreenManager::PopScreen(this, true);
            break;
        }
    }
    return true;
}

// A lost_focus message only records the state; OnEnter acts on it later. A PlayerIndex without a
// value counts as player 0.
bool ScreenGamePopMenu::OnScreenMessage(Screen*, const char* key, const char* value) {
    if (!key) return true;
    if (strcmp(key, "PlayerIndex") == 0)
        player_index = value ? atoi(value) : 0;
    else if (strcmp(key, "lost_focus") == 0)
        has_focus = false;
    return true;
}
