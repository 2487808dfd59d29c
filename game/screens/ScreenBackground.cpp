/*
 * Animates the figure behind the menus and lets the player hit its shield arm and face. Clicks
 * arrive as screen messages, and OnScreenMessage turns them into ShieldHit or FaceHit, which play
 * sounds, raise counters and start effects at 1. Each update Animate runs those effects down to 0
 * and works out the component offsets from them, the UI clock and the menu blend. The offsets are
 * assigned, not added up, so a frame's pose depends only on the current values.
 */
#include "screens/ScreenBackground.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "audio/AudioManager.h"
#include "core/EngineFlags.h"
#include "core/InputState.h"
#include "core/KeyCodes.h"
#include "core/Threading.h"
#include "core/vq_api.h"
#include "graphics/GraphicsService.h"
#include "missions/KvornGame.h"
#include "screens/GameScreenServices.h"
#include "ui/ScreenManager.h"
#include "ui/components/UIComp.h"

namespace {

const float kPi = 3.14159265358979f;
const float kTwoPi = 6.28318530717959f;
// The test in Animate is "more than", so the thirteenth hit starts the fall.
const int kArmHitsToFall = 12;

// Adding 1 to RAND_MAX is done in double because in int it could overflow.
float Random01() { return (float)((double)rand() / ((double)RAND_MAX + 1.0)); }
// NaN passes through, since both comparisons are false; Animate filters the time step for that
// reason.
float Clamp(float v, float low, float high) { return v < low ? low : (v > high ? high : v); }
// Expects 0 to 1 and eases both ends: 0.25 gives about 0.16, 0.5 stays 0.5.
float Smoothstep(float u) { return u * u * (3.0f - 2.0f * u); }
// The remainder is taken in whole milliseconds before going to float, so motion stays smooth
// however large the clock grows. At 20000 ms a period of 18000 leaves 2000, an angle of about 0.7.
// The time must not be negative.
float Phase(int64_t t, int64_t period) { return kTwoPi * (float)(t % period) / (float)period; }

// Reads a number from text that need not end at the given length. No number, more than 511
// characters or a value outside int gives 0; characters after the digits are ignored, so "12px"
// gives 12.
int ReadCoordinate(const char* text, size_t length) {
    if (length == 0 || length > 511) return 0;
    char buffer[512];
    memcpy(buffer, text, length);
    buffer[length] = '\0';
    errno = 0;
    char* end = nullptr;
    long value = strtol(buffer, &end, 10);
    if (end == buffer) return 0;
    if (errno == ERANGE || value > INT_MAX || value < INT_MIN) return 0;
    return (int)value;
}

bool KeyHeld(const char* name) {
    int code = VQI_KeyCodeFromName(name);
    return code > 0 && (VQ_GetKeyState(code) & VQ_KEY_STATE_DOWN);
}
bool KeyHeldOrPressed(const char* name) {
    int code = VQI_KeyCodeFromName(name);
    return code > 0 && (VQ_GetKeyState(code) & (VQ_KEY_STATE_DOWN | VQ_KEY_STATE_PRESSED));
}

}  // namespace

ScreenBackground::ScreenBackground() { SetName("Background"); }

bool ScreenBackground::OnLoad() {
    LoadUI("ui/background.lua");
    arm_hits = 0;
    face_hits = 0;
    flinch = 0.0f;
    zoom = 0.0f;
    covers_screen = true;
    if (vq && vq->audio && vq->audio->LoadSound) {
        shield_sound_ = vq->audio->LoadSound("sfx/riot-shield-hit");
        pain_sound_ = vq->audio->LoadSound("sfx/pain");
    }
    return true;
}

void ScreenBackground::OnEnter() {
    menu_blend = 0.0f;
    // The loading thread may be filling the stage: freeing it waits for the engine lock, as the
    // cut-scenes do.
    VQ_Threading_AcquireEngineLock();
    GameScreens::Services()->FreeStage();
    VQ_Threading_ReleaseEngineLock();
}

void ScreenBackground::PlayVaried(vq_sound_t* sound) {
    if (!sound) return;
    // Drawn into separate variables because the order in which call arguments are evaluated is not
    // fixed; this way a seeded run repeats the same values.
    float r1 = Random01(), r2 = Random01();
    AudioManager::PlaySound(sound, 0.9f + 0.1f * r1, 0.0f, 0.9f + 0.2f * r2);
}

void ScreenBackground::ShieldHit() {
    PlayVaried(shield_sound_);
    // A hit during a shake still counts and sounds but does not restart the movement. The shake
    // falls by 2 per second, so it lasts half a second.
    if (!(shield_shake > 0.0f)) shield_shake = 1.0f;
    arm_hits += 1;
}

void ScreenBackground::FaceHit() {
    if (!(flash > 0.0f)) flash = 1.0f;
    face_hits += 1;
    PlayVaried(pain_sound_);
    const std::vector<vq_sound_t*>& voices = KvornGame::Get().citizen_stop_sounds;
    // On each third hit a voice follows the pain sound after 0.4 seconds, with the music held down
    // meanwhile.
    if (face_hits % 3 == 0 && !voices.empty()) {
        AudioManager::SuppressMusicForDuration(2.0f, 0.6f);
        vq_sound_t* voice = voices[(size_t)rand() % voices.size()];
        if (voice) AudioManager::PlaySoundDelayed(voice, false, 0.4f, 1.0f, 0.0f, 1.0f);
    }
    // Multiples of 7 go to the arm: hit 7 is still too early, 14 is the first that counts as a
    // shield hit. Multiples of 25 start a flinch, except those also divisible by 7, such as 175,
    // which take the first branch.
    if (face_hits % 7 == 0) {
        if (face_hits >= 11 && ArmAttached()) ShieldHit();
    } else if (face_hits >= 15 && face_hits % 25 == 0) {
        flinch = 1.0f;
    }
}

// Splits at the first comma: "120,45" gives 120 and 45, "120" gives 120 and 0, and null gives 0
// and 0.
void ScreenBackground::ParsePoint(const char* text, int* x, int* y) {
    *x = *y = 0;
    if (!text) return;
    const char* comma = strchr(text, ',');
    size_t first = comma ? (size_t)(comma - text) : strlen(text);
    *x = ReadCoordinate(text, first);
    if (comma) *y = ReadCoordinate(comma + 1, strlen(comma + 1));
}

bool ScreenBackground::OnScreenMessage(Screen*, const char* key, const char* value) {
    if (!key) return true;
    if (strcmp(key, "Click") == 0) {
        int x = 0, y = 0;
        ParsePoint(value, &x, &y);
        UIComp* arm = GetComp("kvorn_cyber_arm_lower");
        UIComp* face = GetComp("marker_face");
        // Arm and face are tested independently, so a point over both counts for both.
        if (arm && ArmAttached() && arm->HitTest((float)x, (float)y)) ShieldHit();
        if (face && face->HitTest((float)x, (float)y)) FaceHit();
    } else if (strcmp(key, "ClickArm") == 0) {
        if (ArmAttached()) ShieldHit();
    } else if (strcmp(key, "ClickFace") == 0) {
        FaceHit();
    }
    return true;
}

void ScreenBackground::OnUpdate(float dt) { Animate(ScreenManager::Data().ui_clock_ms, dt); }

void ScreenBackground::Animate(int64_t t, float dt) {
    // The step is added into values kept between frames, where one NaN would stay for good.
    if (!std::isfinite(dt)) dt = 0.0f;
    if (t < 0) t = 0;
    // Two seconds with the main menu in the stack bring the blend to its limit of 2, and two
    // seconds without it bring it back to 0.
    menu_blend += ScreenManager::IsScreenInStack("MainMenu") ? dt : -dt;
    if (VQ_IsDeveloperModeEnabled()) {
        if (KeyHeldOrPressed("SPACE")) {
            zoom = 0.0f;
            arm_drop = 0.0f;
            AudioManager::StopMusic(1.0f);
        }
        if (KeyHeldOrPressed("H")) arm_drop = 0.0f;
        if (KeyHeld("A") && ArmAttached()) ShieldHit();
        if (KeyHeld("W")) FaceHit();
        if (KeyHeldOrPressed("R")) zoom += 0.1f * dt;
    }
    // Grows without a limit once the fall has begun; the offset below uses its square, so the arm
    // speeds up: about 0.84 after half a second, 3.375 after one.
    if (arm_hits > kArmHitsToFall) arm_drop += dt;
    shield_shake = Clamp(shield_shake - 2.0f * dt, 0.0f, 1.0f);
    flash = Clamp(flash - 3.0f * dt, 0.0f, 1.0f);
    flinch = Clamp(flinch - dt, 0.0f, 1.0f);
    menu_blend = Clamp(menu_blend, 0.0f, 2.0f);

    const float m = Smoothstep(Clamp(menu_blend / 2.0f, 0.0f, 1.0f));
    // The half sine turns the falling value into a movement out and back: 0 at flinch 1, full at
    // 0.5, 0 again at the end of the second.
    const float F = Smoothstep(sinf(kPi * flinch));
    const float Z = sinf(Clamp(zoom, 0.0f, 1.0f) * kPi / 2.0f);
    // The 18 second and 6 second waves multiply into a sway that repeats every 18 seconds and
    // stays within -1 and 1.
    const float sway = cosf(Phase(t, 18000)) * sinf(Phase(t, 6000) + 5.0f);
    // Adds weighted sway, weighted flinch and a constant. The upper arm's 0.035, 0.2, 0.035 moves
    // between 0 and 0.07 while there is no flinch.
    auto S = [&](float a, float b, float c) { return a * sway + b * F + c; };
    const bool zoomed = zoom > 0.0f;

    if (UIComp* c = GetComp("KvornGroup")) {
        c->position_offset[0] = -0.18f * m;
        c->scale_multiplier = zoomed ? 1.0f - 0.3f * Z : 1.0f;
        c->position_offset[1] = zoomed ? 0.1f - 0.45f * Z : 0.0f;
    }
    if (UIComp* c = GetComp("marker_cyber_arm_pivot")) {
        // Zero at both ends of the shake, so the rattle below starts and stops without a jump.
        const float shake = sinf(kPi * shield_shake);
        c->angle_offset[2] = 0.051f * cosf(Phase(t, 8000)) + 0.051f - arm_drop + 0.2f * F;
        c->position_offset[0] = 0.01f * shake * cosf(16.0f * kPi * shield_shake + 4.0f);
        c->position_offset[1] = 0.01f * shake * sinf(7.0f * kPi * shield_shake + 2.0f) + 3.375f * arm_drop * arm_drop;
    }
    if (UIComp* c = GetComp("marker_cyber_arm_upper_pivot")) c->angle_offset[2] = S(0.035f, 0.2f, 0.035f);
    if (UIComp* c = GetComp("kvorn_shoulder")) c->angle_offset[2] = S(0.025f, 0.1f, 0.025f);
    if (UIComp* c = GetComp("marker_gun_arm_pivot")) c->angle_offset[2] = S(0.015f, 0.32f, 0.005f);
    if (UIComp* c = GetComp("kvorn_torso")) {
        c->angle_offset[2] = S(0.005f, 0.12f, 0.0f);
        c->position_offset[1] = 0.0025f * cosf(Phase(t, 5000));
    }
    if (UIComp* c = GetComp("bg")) {
        c->position_offset[0] = 0.02f * m - 0.01f;
        c->scale_multiplier = zoomed ? 1.2f - 0.03f * Z : 1.0f;
        c->position_offset[1] = zoomed ? 0.02f - 0.045f * Z : 0.0f;
    }
    if (UIComp* c = GetComp("Logo")) {
        c->scale_multiplier = zoomed ? 1.3f - 0.06f * Z : 1.0f;
        c->position_offset[1] = zoomed ? 0.14f - 0.09f * Z : 0.0f;
    }
    const bool top = ScreenManager::PeekScreen(0) == this;
    if (top && !ScreenManager::Data().edit_mode) ScreenManager::SetCursor("ARROW");
    if (UIComp* c = GetComp("Logo_Ostrel")) {
        const bool fading = menu_blend > 0.01f || top;
        // Called only when the wanted state differs from the current one, not on each frame.
        if (c->fading != fading) ScreenManager::SetCompFading(c, fading, false);
    }
    // One angle for the whole group, so the glow layers circle together once in 3 seconds.
    const float theta = Phase(t, 3000);
    for (const char* name :
         {"bloom", "bloom_torso", "bloom_gun", "bloom_shoulder", "bloom_arm_upper", "bloom_arm_lower"}) {
        if (UIComp* c = GetComp(name)) {
            c->position_offset[0] = 0.006f * cosf(theta);
            c->position_offset[1] = 0.006f * sinf(theta);
        }
    }
    // The mask is invisible at the start and end of a flash and strongest halfway; at 3 per second
    // a flash lasts a third of a second.
    if (UIComp* c = GetComp("kvorn_face_mask")) c->alpha = sinf(kPi * flash);
}

void ScreenBackground::OnDraw(float) {
    DrawComps();
    // Puts alpha, colour and blend back to plain values so that drawing after this screen does not
    // inherit the last component's.
    const float one = 1.0f;
    VQ_Graphics_SetAlpha(&one);
    VQ_Graphics_SetColor(&one, &one, &one);
    VQ_Graphics_SetBlend(VQ_BLEND_NORMAL);
}
