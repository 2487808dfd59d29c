/*
 * Turns game values into the strings, sizes, colours and alphas that the HUD draws. Nothing is
 * remembered here: flags, timers and the last burst belong to the caller, who passes them by
 * pointer and must keep them between calls. Many guards are written as a negated comparison, such
 * as !(x > 0), because NaN fails every comparison and so takes the same exit as an invalid number.
 */
#include "screens/HudValues.h"

#include <math.h>
#include <string.h>

namespace HudValues {

namespace {
std::string Part(const char* from, size_t length) {
    return length >= kMaxGoalPart ? std::string() : std::string(from, length);
}
}  // namespace

// Both outputs are cleared first, so a missing part never leaves the previous text behind. "A^B^C"
// gives "A" and "B".
void SplitGoalText(const char* text, std::string* goal, std::string* subtitle) {
    goal->clear();
    subtitle->clear();
    if (!text) return;
    const char* first = strchr(text, '^');
    if (!first) {
        *goal = Part(text, strlen(text));
        return;
    }
    *goal = Part(text, static_cast<size_t>(first - text));
    const char* start = first + 1;
    const char* second = strchr(start, '^');
    *subtitle = Part(start, second ? static_cast<size_t>(second - start) : strlen(start));
}

std::string AmmoText(float ammunition) {
    if (!(ammunition > 0.0f || ammunition < 0.0f)) return "R";  // 0 and NaN
    const float rounded = roundf(ammunition);
    // Infinity and counts near the limits of int stop here, before a cast that could not represent
    // them.
    if (rounded > 2e9f || rounded < -2e9f) return "R";
    return std::to_string(static_cast<int>(rounded));
}

AmmoLook GetAmmoLook(float ammunition, float clipSize, float hudClock, float markerAlpha) {
    // A clip size of 0 or less counts as an empty clip and so takes the low look.
    const float r = clipSize > 0.0f ? ammunition / clipSize : 0.0f;
    if (r >= 0.3f) return AmmoLook{false, 1.0f, markerAlpha};
    // The wave spans -0.125..0.125, so the scale swings between 1.15 and 1.4 and the alpha between
    // 0.4 and 0.65 of the marker's.
    const float s = 0.125f * sinf(20.0f * hudClock);
    return AmmoLook{true, 1.275f + s, (s + 0.525f) * markerAlpha};
}

std::vector<AmmoDigit> AmmoDigits(int a, int b, float x) {
    std::vector<AmmoDigit> digits;
    if (b < 1) return digits;
    if (a < 0) a = 0;
    int k = 0;
    // The clip size alone sets the digit count. Count 7 with clip 30 gives digit 7 at x + 9.8 and
    // 0 at x - 9.8; count 123 with the same clip shows only 23.
    for (int v = b; v > 0; v /= 10) ++k;
    // With a ten-digit clip the last multiplication reaches 10^10, which int cannot hold.
    int64_t power = 1;
    for (int j = 0; j < k; ++j) {
        const int digit = static_cast<int>((a / power) % 10);
        digits.push_back(AmmoDigit{digit, x + 9.8f * static_cast<float>(k - 1) - 19.6f * static_cast<float>(j)});
        power *= 10;
    }
    return digits;
}

bool GetEnemyHealthBar(float health, float maximum, float threshold, bool regenerating, uint32_t* argb) {
    if (!(maximum > 0.0f) || !(health > 0.0f) || maximum < threshold || isinf(maximum)) return false;
    // Regeneration is tested before the full-health exit, so a regenerating enemy shows a solid
    // green bar even at full health.
    if (regenerating) {
        *argb = 0xff00ff00u;
        return true;
    }
    float f = health / maximum;
    if (!(f < 1.0f)) return false;
    if (f < 0.0f) f = 0.0f;
    // The red value also serves as the alpha, so the bar grows more opaque as health falls. At f =
    // 0.25 red is 191 and green 63, giving 0xbfbf3f00.
    const uint32_t red = static_cast<uint32_t>(255.0f - 255.0f * f);
    const uint32_t green = static_cast<uint32_t>(255.0f * f);
    *argb = (red << 24) | (red << 16) | (green << 8);
    return true;
}

int PlateTimerAlpha(float elapsed, float duration) {
    if (!(duration > 0.0f) || isnan(elapsed)) return 0;
    float a = 1.0f - elapsed / duration;
    if (a < 0.0f) a = 0.0f;
    if (a > 1.0f) a = 1.0f;
    if (a < 0.022f) return 0;
    // The curve falls slowly at first: 76 at the start, still 57 at half time.
    return static_cast<int>(76.5f * a * (2.0f - a));
}

int SkullPulseAlpha(float r) {
    if (isnan(r)) return 0;
    if (r > 0.9f) return 255;
    // Squaring the angle makes the wave quicken as r rises. The level stays between 0.4 and 1, so
    // the byte never drops below about 102.
    const float turn = 2.0f * static_cast<float>(M_PI) * r;
    return static_cast<int>((0.7f + 0.3f * sinf(turn * turn)) * 255.0f) & 0xff;
}

float ConversionPulse(float remaining) {
    // At 2 s or more, and for NaN, there is no pulse. One second left gives 0.5, and a time below
    // 0 gives more than 1.
    if (!(remaining < 2.0f)) return -1.0f;
    return 1.0f - remaining * 0.5f;
}

}  // namespace HudValues

namespace HudValues {

bool ShouldAnnounceAllTargets(int total, int live, bool* announced) {
    if (total <= 0 || live > 0 || *announced) return false;
    *announced = true;
    return true;
}

void StepProgressBar(float dt, float* showTimer, float* alpha) {
    if (!(dt >= 0.0f)) dt = 0.0f;
    *showTimer -= 2.0f * dt;
    // A show timer of 1 keeps the bar full for half a second; the fade from full then takes 0.2 s.
    if (*showTimer > 0.0f) {
        *alpha = 1.0f;
    } else {
        *alpha = fmaxf(*alpha - 5.0f * dt, 0.0f);
    }
}

}  // namespace HudValues

namespace HudValues {

int ShieldArcAlpha(float shield, float maximum) {
    if (!(maximum > 0.0f) || !isfinite(maximum) || !isfinite(shield)) return 0;
    float f = fmaxf(shield / maximum, 0.0f);
    if (f > 1.0f) f = 1.0f;
    if (f < 0.022f) return 0;
    // Equals 112.2 f (2 - f): 112 for a full shield and 84 for half.
    return static_cast<int>(-112.2f * f * (f - 2.0f));
}

float LevelFadeIn(float levelMilliseconds) {
    if (!(levelMilliseconds > 0.0f)) return 0.0f;
    return fminf(levelMilliseconds * 0.0005f, 1.0f);
}

bool GetAimCone(const float o[2], const float e[2], float t, float s, bool limited, const float q[2], AimCone* out) {
    const float dx = e[0] - o[0], dy = e[1] - o[1];
    const float length = sqrtf(dx * dx + dy * dy);
    if (!(t > 0.0f) || !(length >= 1e-6f) || !isfinite(length) || !isfinite(s)) return false;
    const float ux = dx / length, uy = dy / length;
    // The offset is at right angles to the axis and is not scaled by the length, so s is the half
    // width at E when t is 1. From (0, 0) to (10, 0) with s = 2 and t = 0.5 the far corners are
    // (10, 1) and (10, -1).
    const float px = -uy * s * t, py = ux * s * t;
    out->c1[0] = o[0] + ux * length + px;
    out->c1[1] = o[1] + uy * length + py;
    out->c2[0] = o[0] + ux * length - px;
    out->c2[1] = o[1] + uy * length - py;
    float k = 1.0f;
    if (limited && q) {
        const float qx = q[0] - o[0], qy = q[1] - o[1];
        // Only the distance of q counts, not its direction. In the example above, a q 4 units away
        // gives k = 0.4 and a first drawn corner at (4, 0.4).
        k = sqrtf(qx * qx + qy * qy) / length;
        k = isfinite(k) ? fminf(fmaxf(k, 0.0f), 1.0f) : 1.0f;
    }
    out->k = k;
    for (int i = 0; i < 2; ++i) {
        out->d1[i] = o[i] + k * (out->c1[i] - o[i]);
        out->d2[i] = o[i] + k * (out->c2[i] - o[i]);
    }
    return true;
}

float SpreadRingSize(float distance, float spread) {
    const float h = 2.0f * distance * fabsf(sinf(spread));
    if (!isfinite(h)) return 0.0f;
    return fminf(h, 5000.0f);
}

bool EyeIconShown(bool hidden, float hidingTimer) {
    if (hidden) return true;
    if (!isfinite(hidingTimer) || hidingTimer < 0.0f) return false;
    // A timer of 0.25 leaves 0.05 and shows the icon; 0.15 hides it.
    return fmodf(hidingTimer, 0.2f) < 0.1f;
}

float TimerBarWidth(float value) {
    if (!(value > 0.0f)) return 0.0f;
    return fminf(value, 1.0f) * 80.0f;
}

bool CutRay(const float from[2], const float to[2], float line, bool horizontalLine, float out[2]) {
    const int along = horizontalLine ? 1 : 0, other = 1 - along;
    const float d = to[along] - from[along];
    if (!(fabsf(d) > 1e-6f)) return false;
    // k is not limited to 0..1, so the meeting point may lie behind `from` or beyond `to`. From
    // (0, 0) to (10, 5), the line x = 4 gives k = 0.4 and the point (4, 2).
    const float k = (line - from[along]) / d;
    if (!isfinite(k)) return false;
    out[along] = line;
    out[other] = from[other] + k * (to[other] - from[other]);
    return true;
}

float BossBarWidth(int players, float u) { return (players < 3 ? 500.0f : 250.0f) * u; }

float BossHitFlashAlpha(float barAlpha, float elapsedMilliseconds) {
    if (!(elapsedMilliseconds >= 0.0f) || !(elapsedMilliseconds < 200.0f)) return 0.0f;
    return barAlpha * (1.0f - 0.005f * elapsedMilliseconds);
}

bool ShouldBurstMoney(int32_t displayed, int32_t* lastBurst) {
    // Widened to 64 bits because the difference of two 32-bit values can overflow. The mark moves
    // only on a burst, so small changes add up: two steps of 25 fire on the second.
    const int64_t moved = static_cast<int64_t>(displayed) - *lastBurst;
    if (moved <= 40 && moved >= -40) return false;
    *lastBurst = displayed;
    return true;
}

}  // namespace HudValues

namespace HudValues {

std::vector<std::string> TrainingStepPictures(int action, bool pad) {
    // In MissionTutorial::Action's order; the pad's as ControlSettings binds them by default.
    static const char* const kKeys[7][4] = {
        {"wasdmouse/key-w.png", "wasdmouse/key-a.png", "wasdmouse/key-s.png", "wasdmouse/key-d.png"},
        {"wasdmouse/mouse-move.png"},
        {"wasdmouse/mouse-left.png"},
        {"wasdmouse/key-r.png"},
        {"wasdmouse/key-e.png"},
        {"wasdmouse/mouse-right.png"},
        {"wasdmouse/key-space.png"}};
    static const char* const kPad[7] = {"gamepad/stick-left.png",       "gamepad/stick-right.png",
                                        "gamepad/trigger-rt.png",       "gamepad/gamepad_button_b.png",
                                        "gamepad/gamepad_button_a.png", "gamepad/trigger-lt.png",
                                        "gamepad/shoulder-lb.png"};
    std::vector<std::string> names;
    // This bound protects both tables, which have one row for each of the seven actions.
    if (action < 0 || action >= 7) return names;
    if (pad) {
        names.push_back(std::string("controller_art/") + kPad[action]);
        return names;
    }
    // Rows with fewer than four pictures are filled with null pointers, which the loop skips.
    for (const char* key : kKeys[action])
        if (key) names.push_back(std::string("controller_art/") + key);
    return names;
}

}  // namespace HudValues
