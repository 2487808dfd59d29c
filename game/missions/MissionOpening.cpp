// The opening of a mission: skipping the camera move, choosing the point of entry when the stage
// offers several, and a second gamepad joining as a co-op hero near the entry point.
#include <math.h>
#include <string.h>

#include "actors/Actor.h"
#include "core/Events.h"
#include "core/InputState.h"
#include "audio/AudioService.h"
#include "core/Log.h"
#include "core/vq_api.h"
#include "framework/CindervaleGame.h"
#include "framework/ProgramCalls.h"
#include "missions/KvornGame.h"
#include "missions/MissionFlow.h"
#include "missions/MissionLogic.h"
#include "render/RenderSettings.h"
#include "renderer_vulkan/RendererRecords.h"
#include "ui/components/UIComp.h"
#include "stage/GameInterfaces.h"
#include "stage/MusicPlaylist.h"
#include "stage/Stage.h"
#include "ui/ControlSettings.h"
#include "ui/ScreenManager.h"

namespace {

const int kTouchOrLeftButton = 510;
const int kKeyReturn = 13, kKeyLeft = 37, kKeyRight = 39;
// Offsets inside the block of 64 codes that each gamepad has, as PadButtonOf returns them, not raw
// key codes.
enum PadButton {
    DPAD_LEFT = 12,
    DPAD_RIGHT = 13,
    LEFT_SHOULDER = 24,
    RIGHT_SHOULDER = 25,
    BUTTON_A = 26,
    BUTTON_Y = 29
};

vq_bitmap_t* g_main_objective_picture = nullptr;  // loaded on first use and kept

vq_graphics_api_t* Graphics() { return vq && vq->graphics ? vq->graphics : nullptr; }

// Depth and textbox width are not among the values put back here.
void ResetTextState(vq_graphics_api_t* g) {
    const float one = 1.0f, zero = 0.0f;
    const int32_t align = 0;
    if (g->SetTextTransform) g->SetTextTransform(&one, &one, &zero);
    if (g->SetTextAlign) g->SetTextAlign(&align);
    if (g->SetAlpha) g->SetAlpha(&one);
    if (g->SetColor) g->SetColor(&one, &one, &one);
    if (g->SetBlend) g->SetBlend(VQ_BLEND_NORMAL);
}

// The music player's caption fades the panel while it shows.
float MusicCaptionAlpha() { return MusicPlaylist::Get().GetCaptionAlpha(); }

// Only the first goal decides the text. The result may point into the mission's own string, so it
// is for drawing at once, not for keeping.
const char* GoalText(const MissionInfo& mission) {
    if (mission.goals.empty()) return "Investigate";
    if (mission.goals[0].completed) return "Get back to the vehicle";
    return mission.main_objective_text.c_str();
}

void DrawGoalPanel(UIComp* component) {
    vq_graphics_api_t* g = Graphics();
    if (!g) return;
    const MissionInfo& mission = KvornGame::Get().mission;
    float world[16];
    component->GetWorldTransform(world);
    // Up to the matching pop, positions are in the component's own space, so the picture starts at
    // 0, 0.
    if (g->PushWorldTransform) g->PushWorldTransform(world);
    const float zero = 0.0f, one = 1.0f;
    if (g->SetDepth) g->SetDepth(&zero);
    ResetTextState(g);
    const float scale = KvornGame::GetMobileUIScale();
    const int32_t align = 4;
    if (g->SetTextTransform) g->SetTextTransform(&scale, &scale, &zero);
    if (g->SetTextAlign) g->SetTextAlign(&align);
    if (g->SetTextboxWidth) g->SetTextboxWidth(&component->width);
    // The panel fades out as leave_timer runs from 0 to 1: a timer of 0.25 leaves 0.75 of the
    // alpha. The clamp keeps the factor within 0 to 1 for other timers.
    const float leave = fminf(fmaxf(1.0f - mission.run.leave_timer, 0.0f), 1.0f);
    const float alpha = component->color[3] * component->alpha * leave * (1.0f - MusicCaptionAlpha());
    if (g->SetColor) g->SetColor(&component->color[0], &component->color[1], &component->color[2]);
    if (g->SetAlpha) g->SetAlpha(&alpha);
    // If the load gives null, it is tried again at the next draw.
    if (!g_main_objective_picture && g->GetBitmap)
        g_main_objective_picture = g->GetBitmap("kvorn/medal-gfx/medal-large-main-objective.png");
    float x = 0.0f, y = 0.0f;
    if (g_main_objective_picture && g->DrawBitmapRS) {
        g->DrawBitmapRS(g_main_objective_picture, &x, &y, &zero, &one);
        // The text starts 4 units inside the picture's right edge: a width of 64 gives x = 60.
        x = (float)g_main_objective_picture->width - 4.0f;
    } else {
        x = -4.0f;
    }
    // The text goes through "%s" so that a percent sign in it is not read as a format.
    if (g->DrawText) g->DrawText(RenderSettings::GetDefaultFont(), &x, &y, "%s", GoalText(mission));
    if (g->PopWorldTransform) g->PopWorldTransform();
    ScreenManager::ResetDrawDepth();
}

void DrawOverlay() {
    vq_graphics_api_t* g = Graphics();
    if (!g) return;
    const MissionRunState& run = KvornGame::Get().mission.run;
    ScreenManagerData& m = ScreenManager::Data();
    const float width = (float)m.ui_width, height = (float)m.ui_height;
    // Rises from 0 to 1 while elapsed_time goes from 0 to 500; after that the black bars are not
    // drawn at all.
    const float a = fminf(fmaxf((float)run.elapsed_time * 2.0f / 1000.0f, 0.0f), 1.0f);
    if (a < 1.0f && g->DrawRect) {
        const float v = !run.intro_done && run.start_camera_clock == 0 ? 1.0f : a;
        // Until the camera clock starts, v is 1 and a chosen entry gives bars of no height. Once
        // it runs, they shrink from 0.15 of the height to nothing: at height 720 and a = 0.5 each
        // is 54 high. While no entry is chosen they stay at 108.
        const float h = run.entry_chosen ? (0.15f - 0.15f * v) * height : 0.15f * height;
        const float zero = 0.0f, one = 1.0f;
        if (g->SetColor) g->SetColor(&zero, &zero, &zero);
        if (g->SetAlpha) g->SetAlpha(&one);
        float left = m.ui_offset[0], top = m.ui_offset[1], bottom = m.ui_offset[1] + height - h;
        g->DrawRect(&left, &top, &width, &h);
        g->DrawRect(&left, &bottom, &width, &h);
    }
    // The same state in which OnInputEvent handles the choice. The second, smaller line needs a
    // chosen point that has a "name" value.
    if (!run.entry_chosen && run.intro_done) {
        const float scale = m.min_scale, zero = 0.0f, one = 1.0f;
        const int32_t centred = 12;
        if (g->SetTextTransform) g->SetTextTransform(&scale, &scale, &zero);
        if (g->SetTextAlign) g->SetTextAlign(&centred);
        if (g->SetColor) g->SetColor(&one, &one, &one);
        float x = m.ui_offset[0] + width * 0.5f, y = m.ui_offset[1] + height * 0.05f;
        vq_font_t* font = RenderSettings::GetDefaultFont();
        if (g->DrawText) g->DrawText(font, &x, &y, "%s", "Choose Point of Entry");
        StageObject* entry = run.chosen_entry_point.Get();
        const char* name = entry && entry->key_values ? entry->key_values->GetString("name", nullptr) : nullptr;
        if (name) {
            const float small = 0.7f * scale;
            if (g->SetTextTransform) g->SetTextTransform(&small, &small, &zero);
            x = m.ui_offset[0] + width * 0.5f;
            y = m.ui_offset[1] + height * 0.1f;
            if (g->DrawText) g->DrawText(font, &x, &y, "%s", name);
        }
    }
    ResetTextState(g);
}

MissionRunState& Run() { return KvornGame::Get().mission.run; }

// The pad button of a key code on any of the four gamepads (codes 800 to 1055), or -1.
int PadButtonOf(int code, int* pad) {
    if (code < 800 || code > 1055) return -1;
    // Adding 224 moves code 800 to 1024, a multiple of 256, so the division yields the pad. Code
    // 893 gives 1117 / 64 = 17, pad 1, and button 93 % 64 = 29, BUTTON_Y. A code out of range
    // leaves *pad untouched.
    if (pad) *pad = ((code + 224) / 64) % 4;
    return (code - 800) % 64;
}

bool Held(int action) { return MissionLogic::IsActionHeld(0, action); }

// Commits whatever chosen_entry_point holds, even nothing, in which case the log shows a blank
// name. From here on OnInputEvent takes its co-op branch.
void ChooseEntry(MissionRunState& run) {
    run.entry_chosen = true;
    StageObject* entry = run.chosen_entry_point.Get();
    VQ_Log(0, "Point of entry chosen: '%s'.", entry ? entry->id.Get() : "");
}

// The time left is capped at 0.4, so a longer rest is cut and a shorter one kept. With intro_done
// set, DrawOpening returns early and does not start the fade again.
void EndOpening(MissionRunState& run) {
    run.intro_done = true;
    run.intro_time_left = fminf(run.intro_time_left, 0.4f);
    if (run.landing_sound_channel) VQ_Audio_StopChannelWithFade(run.landing_sound_channel, 0.5f);
}

}  // namespace

namespace MissionLogic {

void CycleEntryPoint(int step) {
    MissionRunState& run = Run();
    const int count = run.entry_points.Count();
    if (count == 0) return;
    StageObject* chosen = run.chosen_entry_point.Get();
    // With nothing chosen the index stays -1, so a step of 1 lands on the first point.
    int index = -1;
    for (int i = 0; i < count; ++i)
        if (chosen && run.entry_points[i].Get() == chosen) index = i;
    // Wraps both ways: with 3 points, index 0 and step -1, the result is 2, the last one. In C++ %
    // keeps the sign, so count is added again to bring a negative remainder into range.
    int next = ((step + index + count) % count + count) % count;
    run.chosen_entry_point = run.entry_points[next];
}

// The opening ends early when player 0 asks: after the first 100 ms by holding `use`, after 300 ms
// with a click or touch while the pointer is in use.
void DrawOpening() {
    MissionRunState& run = Run();
    if (run.intro_done || run.start_camera_clock <= 100) return;
    // Input is polled here, not taken from events, so a button already held when the clock passes
    // its limit counts too.
    const bool pointer = ScreenManager::Data().pointer_cursor_shown && VQ_GetKeyState(kTouchOrLeftButton) != 0;
    if (Held(CONTROL_USE) || (pointer && run.start_camera_clock > 300)) EndOpening(run);
}

void Draw() { DrawOpening(); }

// Serves two phases in turn: choosing the entry point, then letting a second gamepad join. Answers
// true when it has taken the event.
bool OnInputEvent(const vq_event_t* event) {
    Stage* stage = Stage::Get();
    if (!event || !stage || !stage->started) return false;
    MissionRunState& run = Run();
    if (!run.entry_chosen) {
        if (!run.intro_done || run.entry_choice_time <= 0.2f) return false;
        // While the entry is chosen, the choice takes every event.
        if (event->type == VQ_EVENT_WHEEL) {
            float value = 0.0f;
            // The wheel amount is a float 28 bytes into the event; memcpy reads it without
            // alignment or aliasing trouble. Zero counts as a step forward.
            memcpy(&value, (const uint8_t*)event + 28, sizeof value);
            CycleEntryPoint(value >= 0.0f ? 1 : -1);
        } else if (event->type == VQ_EVENT_POINTER_DOWN) {
            if (VQ_EventGetButton(event) == kTouchOrLeftButton) ChooseEntry(run);
        } else if (event->type == VQ_EVENT_KEY_DOWN) {
            // The fixed keys are tested before the player's bindings, so one press does one thing
            // even when both match. The Held tests ask what is down now, not which key this event
            // carries.
            const int code = VQ_EventGetInt32(event, 4);
            const int button = PadButtonOf(code, nullptr);
            if (code == kKeyLeft || button == DPAD_LEFT || button == LEFT_SHOULDER) {
                CycleEntryPoint(-1);
            } else if (code == kKeyRight || button == DPAD_RIGHT || button == RIGHT_SHOULDER) {
                CycleEntryPoint(1);
            } else if (code == kKeyReturn || button == BUTTON_A) {
                ChooseEntry(run);
            } else if (Held(CONTROL_LEFT)) {
                CycleEntryPoint(-1);
            } else if (Held(CONTROL_RIGHT)) {
                CycleEntryPoint(1);
            } else if (Held(CONTROL_ACCEPT)) {
                ChooseEntry(run);
            }
        }
        return true;
    }
    // CanCoopPlayerJoin runs before the button is known, so a press of another key can also make
    // it set coop_refused.
    if (event->type != VQ_EVENT_KEY_DOWN || !KvornGame::CanCoopPlayerJoin()) return false;
    int pad = 0;
    if (PadButtonOf(VQ_EventGetInt32(event, 4), &pad) != BUTTON_Y) return false;
    ControlDeviceRef own = ControlSettings::Get().GetPrimaryDevice(0);
    // Player 0's own gamepad cannot bring in the second hero.
    if (own.kind == CONTROL_DEVICE_GAMEPAD && own.index == pad) return false;
    // Null when no game is set or it is of another class; the event is then declined.
    CindervaleGame* game = dynamic_cast<CindervaleGame*>(g_cindervale_game);
    if (!game) return false;
    game->AddCoopPlayer(pad, CONTROL_DEVICE_GAMEPAD);
    VQ_Log(0, "Co-op hero joins on gamepad %d.", pad);
    return true;
}

// Routes by component name; a component with neither name goes to the feed, whose answer is passed
// on.
bool OnUIComponentDraw(UIComp* component) {
    if (!component) return false;
    if (component->name == "Goal") {
        DrawGoalPanel(component);
        return true;
    }
    if (component->name == "Overlay") {
        DrawOverlay();
        return true;
    }
    return MissionFeed::DrawThroughSink(component);
}

}  // namespace MissionLogic

namespace KvornGame {

// The distance test comes last and is the one that records a refusal: with no gamepad signal,
// entry marker or hero, coop_refused stays as it was.
bool CanCoopPlayerJoin() {
    KvornGameState& s = Get();
    MissionRunState& run = s.mission.run;
    if (run.elapsed_time < 1) return false;
    if (s.loadout.role && !s.loadout.role->can_have_enhancements) return false;
    // A refusal binds only once elapsed_time is past 10000; before that the hero can walk back and
    // be tested again.
    if (run.elapsed_time > 10000 && run.coop_refused) return false;
    bool pad_input = false;
    // Button 0 of each of the four gamepads, whose blocks lie 64 codes apart.
    for (int code : {800, 864, 928, 992})
        if (VQ_GetKeyState(code) != 0) pad_input = true;
    if (!pad_input) return false;
    Stage* stage = Stage::Get();
    StageMarker* entry = stage ? static_cast<StageMarker*>(stage->GetMarkerById("entry_point")) : nullptr;
    GamePlayerRecord record = {};
    Actor* actor = g_cindervale_game && g_cindervale_game->GetPlayer(0, &record) ? record.actor : nullptr;
    if (!entry || !actor || ProgramCalls::HasProductFeature("HIDE_COOP")) return false;
    float a[3], b[3];
    entry->GetWorldPosition(a);
    actor->GetWorldPosition(b);
    // Height is ignored. A marker radius of 40 lets the hero be up to 400 away.
    if (hypotf(a[0] - b[0], a[1] - b[1]) <= entry->radius + 360.0f) return true;
    run.coop_refused = true;
    return false;
}

}  // namespace KvornGame
