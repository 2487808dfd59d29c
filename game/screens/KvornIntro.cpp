/*
 * Plays an animated cutscene over a looping ambient sound and lets the player skip it by holding a
 * key. OnEnter frees the stage, starts sound and animation through Restart and records the
 * viewing; OnUpdate then either advances the animator or jumps to its final event; OnLeave stops
 * both. The second constructor takes name, layout and animation, so other screens can reuse the
 * same flow. Profile, analytics, stage and key access go through one replaceable table of
 * functions shared by all instances.
 */
#include "screens/KvornIntro.h"

#include <cstring>

#include "audio/AudioManager.h"
#include "core/EngineFlags.h"
#include "core/Events.h"
#include "core/InputState.h"
#include "core/Threading.h"
#include "core/vq_api.h"
#include "graphics/GraphicsService.h"
#include "graphics/Text.h"
#include "missions/KvornMetaState.h"
#include "missions/ProgressionModule.h"
#include "screens/GameScreenServices.h"
#include "screens/MetagameServices.h"
#include "ui/ScreenManager.h"
#include "ui/UISet.h"

namespace {

const char kAmbient[] = "sfx/kvorn/intro-ambient";
const float kFirstViewingHold = 0.5f;
const int kSkipKeys[] = {VQ_KEY_POINTER_BUTTON_0, 27, 826, 827, 890, 891};

bool ProfileWasShown(const char* name) { return ProgressionModule::GetMetaState().WasEventShown(name); }
void ProfileSetShown(const char* name) { ProgressionModule::GetMetaState().SetEventShown(name, true); }
void FreeStageLocked() {
    // The loading thread may be filling the stage: freeing it waits for the engine lock.
    VQ_Threading_AcquireEngineLock();
    GameScreens::Services()->FreeStage();
    VQ_Threading_ReleaseEngineLock();
}
// The functions are matched to the fields of Records by position, so a change in that struct's
// order has to be repeated here.
const KvornIntro::Records kProfileRecords = {ProfileWasShown, ProfileSetShown, Metagame::SendAnalytics, FreeStageLocked,
                                             KvornIntro::IsSkipHeld};
const KvornIntro::Records* g_records = &kProfileRecords;

float PlaySeconds() { return (float)(GameScreens::Services()->GetActiveProfileTimePlayed() / 1000); }

}  // namespace

// Keeps the pointer, not a copy: the caller's table must live until it is replaced. Null brings
// back the profile's own table.
void KvornIntro::SetRecords(const Records* records) { g_records = records ? records : &kProfileRecords; }

bool KvornIntro::IsSkipHeld() {
    for (int code : kSkipKeys)
        if (VQI_PeekKeyState(code) & VQ_KEY_STATE_DOWN) return true;
    return false;
}

KvornIntro::KvornIntro() : KvornIntro("KvornIntro", "ui/KvornIntro.lua", "kvorn/animator/intro-animation.xml") {
    // Set after the shared constructor, which leaves the name empty; OnLoad loads no ambient sound
    // for an empty name.
    ambient_name = kAmbient;
}

KvornIntro::KvornIntro(const char* screen_name, const char* ui, const char* animation)
    : ui_file(ui), animation_file(animation) {
    SetName(screen_name);
}

bool KvornIntro::OnLoad() {
    LoadUI(ui_file.c_str());
    if (!ambient_name.empty() && vq && vq->audio && vq->audio->LoadSound)
        ambient = vq->audio->LoadSound(ambient_name.c_str());
    return true;
}

void KvornIntro::OnDraw(float) {
    DrawComps();
    const ScreenManagerData& d = ScreenManager::Data();
    if (!(d.edit_mode || d.window_resize_enabled) || !d.default_font) return;
    // The UI editor shows the clock, to place actions in the animation file.
    const int32_t left = 0;
    VQ_Graphics_SetTextAlign(&left);
    const float one = 1.0f;
    VQ_Graphics_SetColor(&one, &one, &one);
    float x = 300.0f, y = 1.0f;
    VQ_Graphics_DrawText(d.default_font, &x, &y, "%.1f", animator.time);
}

void KvornIntro::Restart() {
    AudioManager::StopMusic(1.0f);
    // The old loop is stopped before a new one starts, otherwise each restart would add another
    // endless sound. Channel 0 stands for none.
    if (ambient_channel != 0) AudioManager::StopChannel(ambient_channel, 2.0f);
    ambient_channel = 0;
    if (ambient) {
        ambient_channel = AudioManager::PlaySound(ambient, 1.0f, 0.0f, 1.0f);
        if (ambient_channel != 0) AudioManager::SetChannelLooping(ambient_channel, true);
    }
    // Handed over before Start, so that whatever the animation runs from its beginning already
    // finds the screen's Lua state.
    animator.script = ui_set ? ui_set->lua_state : nullptr;
    animator.Start(animation_file.c_str());
}

void KvornIntro::OnEnter() {
    if (g_records->free_stage) g_records->free_stage();
    skip_hold = 0.0f;
    Restart();
    const char* screen = GetName();
    // Read before the next line marks the screen as shown; in the other order each first viewing
    // would look like a repeat and skip without the hold.
    shown_before = g_records->was_shown && g_records->was_shown(screen);
    if (g_records->set_shown) g_records->set_shown(screen);
    if (g_records->analytics) g_records->analytics((std::string("EVENT:shown:") + screen).c_str(), PlaySeconds());
}

void KvornIntro::OnLeave() {
    if (ambient_channel != 0) AudioManager::StopChannel(ambient_channel, 2.0f);
    // Forgetting the channel keeps the next Restart from stopping a number that may belong to
    // another sound by then.
    ambient_channel = 0;
    animator.Stop();
}

void KvornIntro::OnUpdate(float dt) {
    const bool held = g_records->skip_held && g_records->skip_held();
    // Letting go, leaving or being covered by another screen sets the hold back to zero, so short
    // presses never add up to a skip.
    if (!held || leaving || ScreenManager::PeekScreen(0) != this) {
        skip_hold = 0.0f;
        animator.Advance(dt);
        return;
    }
    skip_hold += dt;
    // A repeated viewing skips on the first update with a key held. The skip event is sent only in
    // the first-viewing branch below.
    bool skip = shown_before;
    if (!shown_before && skip_hold > kFirstViewingHold) {
        skip = true;
        if (g_records->analytics)
            g_records->analytics((std::string("EVENT:skipped:") + GetName()).c_str(), PlaySeconds());
    }
    if (!skip) {
        animator.Advance(dt);
        return;
    }
    animator.FadeChannels(0.4f);
    // The end the animation defines still takes place when skipped: a closing end event is run
    // directly, a named final event is started. With neither there is nothing to jump to, so the
    // animation plays on.
    if (animator.EndsWithEndEvent()) {
        CutsceneAnimator::EndTimelineEvent();
    } else if (!animator.GetFinalEvent().empty()) {
        CutsceneAnimator::StartTimelineEvent(animator.GetFinalEvent().c_str(), false, 0, false);
    } else {
        animator.Advance(dt);
    }
}

bool KvornIntro::OnClick(UIComp* component, int) {
    const char* name = component ? component->name.Get() : nullptr;
    if (name && strcmp(name, "Reset") == 0) Restart();
    return true;
}

bool KvornIntro::OnInput(const vq_event_t* event) {
    if (event && event->type == VQ_EVENT_KEY_DOWN && event->small.i == 82 && VQ_IsDeveloperModeEnabled()) Restart();
    return true;
}
