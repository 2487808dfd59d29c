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
