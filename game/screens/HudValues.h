#pragma once
// The values the HUD computes before it draws: the goal line and its subtitle, the ammunition
// text, digits and pulse, the enemy health bar's tint, the base-plate timers' alpha and the skull
// pulse. Kept apart from the drawing so that every frame's numbers can be checked on their own.
#include <stdint.h>

#include <string>
#include <vector>

namespace HudValues {

// A goal part of this many bytes or more is dropped (stored empty), never cut short.
const size_t kMaxGoalPart = 512;

// The goal line is the text before the first '^', the subtitle the text between it and the next
// '^' (or the end); further parts are dropped. Null or a text without '^' is the goal line whole.
void SplitGoalText(const char* text, std::string* goal, std::string* subtitle);

// The ammunition text of a player marker: "R" with no ammunition, else the rounded count.
std::string AmmoText(float ammunition);

// The ammunition marker's look: below 30 % of the clip it pulses red with the HUD clock.
struct AmmoLook {
    bool low;
    float scaleMultiplier;
    float alpha;  // times the marker's absolute alpha
};
AmmoLook GetAmmoLook(float ammunition, float clipSize, float hudClock, float markerAlpha);

// One digit of the spread ring's ammunition count.
struct AmmoDigit {
    int digit;
    float x;
};
// The count a with as many digits as the clip size b has (leading zeros kept), centred on x and
// 19.6 apart, units digit rightmost. Negative counts show as 0; nothing for a clip below 1.
std::vector<AmmoDigit> AmmoDigits(int a, int b, float x);

// The enemy health bar: whether it shows and its packed ARGB tint; f = health / maximum.
// Not shown at full health, for maxima below the threshold or of 0, NaN or negative.
bool GetEnemyHealthBar(float health, float maximum, float threshold, bool regenerating, uint32_t* argb);

// A base-plate timer's alpha byte: a = max(1 - elapsed / duration, 0); int(76.5 a (2 - a)) when
// a >= 0.022, else 0. A duration of 0 or less (or NaN) gives 0.
int PlateTimerAlpha(float elapsed, float duration);

// The skull pulse's alpha byte for r (0..1): solid above 0.9, else pulsing faster as r grows.
int SkullPulseAlpha(float r);

// The conversion countdown's r with the remaining seconds: 1 - remaining / 2 while fewer than 2 s
// remain, else -1 (no pulse).
float ConversionPulse(float remaining);

}  // namespace HudValues

namespace HudValues {

// "All Targets Destroyed" once per level: true (and the flag set) when the level has targets, none
// is left and it has not been announced yet.
bool ShouldAnnounceAllTargets(int total, int live, bool* announced);

// The script progress bar: the show timer runs down at 2 per second; the bar is full while it is
// above 0, then fades by 5 per second.
void StepProgressBar(float dt, float* showTimer, float* alpha);

}  // namespace HudValues

namespace HudValues {

// A non-player's shield arc alpha byte for f = shield / maximum: int(-112.2 f (f - 2)) when
// f >= 0.022, else 0 (also for a maximum of 0, NaN or negative).
int ShieldArcAlpha(float shield, float maximum);

// The players' rings fade in over the first 2 s of a level: clamp(ms x 0.0005, 0, 1).
float LevelFadeIn(float levelMilliseconds);

// The aim cone's drawn corners: the far corners C1, C2 of the cone from O towards E with spread s
// and progress t, pulled towards O by k = clamp(|Q - O| / L, 0, 1) when limited (else k = 1).
// False when t <= 0 or E is (almost) O.
struct AimCone {
    float c1[2], c2[2];  // far corners
    float d1[2], d2[2];  // drawn corners
    float k;
};
bool GetAimCone(const float o[2], const float e[2], float t, float s, bool limited, const float q[2], AimCone* out);

// The spread ring's inner diameter: min(2 D |sin(spread)|, 5000); 0 for non-finite input.
float SpreadRingSize(float distance, float spread);

// The eye icon shows while hidden, else in the first half of every 0.2 s of the hiding timer.
bool EyeIconShown(bool hidden, float hidingTimer);

// The actor timer bar's fill width for a value 0..1 (80 at 1; clamped).
float TimerBarWidth(float value);

// Where a ray from `from` towards `to` meets the vertical line x = lineX (vertical = false) or the
// horizontal line y = lineY (vertical = true); false when the ray runs parallel to it.
bool CutRay(const float from[2], const float to[2], float line, bool horizontalLine, float out[2]);

// The boss bar's look: its width with n players and UI scale u, and the hit flash's alpha
// (0 once 0.2 s have passed since the hit).
float BossBarWidth(int players, float u);
float BossHitFlashAlpha(float barAlpha, float elapsedMilliseconds);

// The status panel's money burst: fires when the displayed credits moved by more than 40 since the
// last burst (and then remembers them).
bool ShouldBurstMoney(int32_t displayed, int32_t* lastBurst);

// The pictures (under controller_art/) of the controls a training step's action (the tutorial's
// MissionTutorial::Action: move, aim, fire, reload, use, special, melee; none for the exit) asks
// for, on the keyboard and mouse or, with `pad`, on a gamepad; the default bindings' controls.
std::vector<std::string> TrainingStepPictures(int action, bool pad);

}  // namespace HudValues
