/*
 * Animates an amount towards its latest value and turns it into dashed rings or segment fills.
 * Update advances the shown amount and timers, then calls OnUpdate, where the segment fills take
 * their own step from the new numbers. Draw changes no animation state: it asks PlanRings for the
 * rings and draws them in the order given. Until the first Update there are no rings to draw.
 */
#include "screens/Indicators.h"

#include <math.h>

#include "framework/CindervaleMirefallowListener.h"
#include "graphics/GraphicsService.h"

namespace {

const float kPi = 3.14159265358979f;
const int32_t kMaxDashes = 40;

uint8_t ByteOf(float v) {
    // The limits come before the cast because converting a negative, NaN or too large float to a
    // byte is undefined.
    if (!(v > 0.0f)) return 0;
    if (v >= 255.0f) return 255;
    return (uint8_t)v;
}

uint32_t Pack(uint32_t alpha, uint32_t rgb) { return (alpha << 24) | (rgb & 0x00ffffffu); }

float Channel(uint32_t colour, int shift) { return (float)((colour >> shift) & 0xffu); }

}  // namespace

void AnimatedIndicator::Update(float dt, float v, float m) {
    if (!isfinite(dt) || dt < 0.0f) dt = 0.0f;
    if (!isfinite(v)) v = 0.0f;
    updated = true;
    float mm = (m > 0.0f && isfinite(m)) ? m : 0.001f;
    // Starts the quarter-second flash on a change, except from 0, so the first value set on a
    // fresh indicator does not flash.
    if (value != 0.0f && value != v) change_timer = 0.25f;
    change_timer = fmaxf(change_timer - dt, 0.0f);
    value = v;
    maximum = mm;
    time += dt;
    if (displayed != v) {
        if (v > displayed) {
            direction = 1.0f;
            // Moves at one whole maximum per second and stops at the target: with maximum 100 and
            // dt 0.1, going from 50 to 80 takes three steps of 10.
            displayed = fminf(displayed + mm * dt, v);
        } else {
            direction = -1.0f;
            displayed = fmaxf(displayed - mm * dt, v);
        }
        // If the maximum has dropped below the shown amount, it jumps to the target instead of
        // running down from outside the range.
        if (displayed > mm) displayed = v;
    }
    OnUpdate(dt);
}

CircularIndicator::CircularIndicator() { arc_renderer.SetBitmap(g_grey_bitmap); }

int CircularIndicator::PlanRings(const uint32_t* colour, float brightness, float alpha, IndicatorRing out[4]) const {
    if (!updated || !(maximum > 0.0f) || !isfinite(maximum) || !(value_per_dash > 0.0f)) return 0;
    if (!isfinite(displayed) || !isfinite(alpha) || !isfinite(brightness)) return 0;
    // A value above the maximum fills the ring once, not past its start.
    float g = fminf(fmaxf(displayed / maximum, 0.0f), 1.0f);
    float red, green, blue;
    if (colour) {
        red = Channel(*colour, 16);
        green = Channel(*colour, 8);
        blue = Channel(*colour, 0);
    } else {
        // Without a given colour, red and blue fade out as the ring fills while green grows.
        // ByteOf turns a negative difference into 0.
        red = ByteOf((1.0f - g) * (Channel(low_colour, 16) - Channel(high_colour, 16)));
        green = ByteOf(g * fabsf(Channel(low_colour, 8) - Channel(high_colour, 8)));
        blue = ByteOf((1.0f - g) * (Channel(low_colour, 0) - Channel(high_colour, 0)));
    }
    uint32_t rgb = ((uint32_t)ByteOf(red * brightness) << 16) | ((uint32_t)ByteOf(green * brightness) << 8) |
                   (uint32_t)ByteOf(blue * brightness);
    float a = alpha * 127.0f;
    // Below a fifth of the maximum the strength pulses between 0.1 and about 0.43 instead of
    // holding at 0.6.
    float p = g >= 0.2f ? 0.6f : 0.26666668f + 0.16666667f * sinf(10.0f * time);
    // A started dash counts as a whole one: 100 at 30 per dash gives 4. The cap is applied while
    // still in double, before a huge ratio could overflow the integer.
    double dashes = ceil((double)maximum / (double)value_per_dash);
    int32_t d = dashes > kMaxDashes ? kMaxDashes : (int32_t)dashes;
    int n = 0;
    // A faint full circle lies under the filled arc. At alpha 1 and a steady p of 0.6 their alphas
    // are 57 and 76.
    out[n++] = {2.0f * kPi, d, Pack(ByteOf(floorf(a * 0.5f * (p + 0.3f))), rgb), VQ_BLEND_ADDITIVE};
    out[n++] = {g * 2.0f * kPi, d, Pack(ByteOf(floorf(p * a)), rgb), VQ_BLEND_ADDITIVE};
    if (change_timer > 0.0f) {
        // Runs from 255 down to 0 as the timer falls from 0.25, green for a rise and red for a
        // drop.
        uint32_t flash =
            Pack(ByteOf(floorf(change_timer * 255.0f * 4.0f)), direction == 1.0f ? 0x0000ff00u : 0x00ff0000u);
        out[n++] = {g * 2.0f * kPi, d, flash, VQ_BLEND_NORMAL};
        out[n++] = {g * 2.0f * kPi, d, flash, VQ_BLEND_ADDITIVE};
    }
    return n;
}

void CircularIndicator::Draw(const uint32_t* colour, float x, float y, float brightness, float alpha) {
    if (!isfinite(x) || !isfinite(y)) return;
    IndicatorRing rings[4];
    int n = PlanRings(colour, brightness, alpha, rings);
    // Indicators made before the game loaded the ring picture take it now.
    if (!arc_renderer.GetBitmap()) arc_renderer.SetBitmap(g_grey_bitmap);
    if (n == 0 || !arc_renderer.GetBitmap()) return;
    // The caller's blend is saved here and put back after the last ring.
    int32_t blend = VQ_Graphics_GetBlend();
    for (int i = 0; i < n; ++i) {
        VQ_Graphics_SetBlend(rings[i].blend);
        arc_renderer.DrawArcDashed((int32_t)inner_diameter, (int32_t)band_width, rings[i].colour, rings[i].dashes,
                                   nullptr, x, y, -10.0f, kPi / 4.0f, rings[i].sweep, kPi / 32.0f);
    }
    VQ_Graphics_SetBlend(blend);
}

AbilityIndicator::AbilityIndicator() {
    fills.SetCapacity(32);
    for (int i = 0; i < 3; ++i) fills.Add(0.0f);
}

void AbilityIndicator::SetSegmentSize(float size) {
    segment_size = size;
    enabled = true;
}

void AbilityIndicator::OnUpdate(float dt) {
    if (!enabled || !(segment_size > 0.0f) || !isfinite(segment_size)) return;
    // Only whole segments count: maximum 100 with size 30 has three, and a shown amount of 65
    // fills two.
    float segments = floorf(maximum / segment_size), filled = floorf(displayed / segment_size);
    // Checked before the casts and written so that NaN fails; it also bounds how far the array can
    // grow.
    if (!(segments >= 1.0f && segments <= kMaxSegments && filled <= kMaxSegments)) return;
    int n = (int)segments, k = (int)filled;
    // The fills start with three entries; more segments grow the array before they are written.
    while (fills.Count() < n) fills.Add(0.0f);
    for (int i = 0; i < n; ++i) {
        // Each segment fills or empties in a quarter of a second, on its own, so several can move
        // at once.
        float f = fills[i] + (i < k ? 4.0f * dt : -4.0f * dt);
        fills[i] = fminf(fmaxf(f, 0.0f), 1.0f);
    }
}
