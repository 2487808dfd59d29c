/*
 * Moves one scroll axis: Drag places it from the pointer's displacement while it is held, and
 * Update advances it by a time step when it is animated, coasting or catching up with its target.
 * Both record the position in samples before they move it, so Release can divide the latest
 * movement by last_step to get the coasting velocity. The limit type decides how each of them
 * treats min and max.
 */
#include "ui/TouchScrollInertia.h"

#include <math.h>
#include <string.h>

int32_t GetScrollLimitTypeFromString(const char* text) {
    // The order must match ScrollLimitType, because the index found is returned as the enum value.
    static const char* const kNames[] = {"SPRING", "STOP", "SMOOTH_STOP", "SMOOTH_DRAG", "NONE"};
    for (int32_t i = 0; text && i < 5; ++i) {
        if (strcmp(text, kNames[i]) == 0) return i;
    }
    return SCROLL_LIMIT_SPRING;
}

namespace {

float Clamp(float value, float low, float high) {
    if (value > high) value = high;
    if (value < low) value = low;  // low wins when high < low
    return value;
}

}  // namespace

void TouchScrollInertia::Update(float dt) {
    last_step = dt;
    float d = drag_speed > 10 ? 10 : (drag_speed < -10 ? -10 : drag_speed);
    // The speed halves about every 0.065 s, whatever the frame rate.
    drag_speed = d * exp2f(-15.287712f * dt);
    samples.Add(position);
    while (samples.Count() > 5) samples.RemoveAt(0);
    if (cooldown > 0) cooldown -= dt;
    switch (limit_type) {
        case SCROLL_LIMIT_SPRING:
        case SCROLL_LIMIT_STOP:
        case SCROLL_LIMIT_NONE:
            if (animating) {
                // Progress runs from 0 to 1 and speed is its rate per second, so a speed of 2 ends
                // the animation in half a second.
                progress += dt * speed;
                if (progress >= 1) {
                    progress = 1;
                    animating = dragged = false;
                    velocity = 0;
                }
                float p = progress;
                if (ease_in) p = 1 - cosf(p * (float)M_PI / 2);
                if (ease_out) p = sinf(p * (float)M_PI / 2);
                position = Clamp(start + p * (target - start), min, max);
            } else if (!dragged) {
                position += dt * velocity;
                // Fast movement loses a factor of 40 per second, slow movement a factor of 1000,
                // and below 10 it stops outright.
                velocity *= fabsf(velocity) >= 100 ? powf(40, -dt) : powf(1000, -dt);
                if (fabsf(velocity) < 10) velocity = 0;
                if (limit_type == SCROLL_LIMIT_SPRING) {
                    if (position < min) {
                        // Takes back 15 * dt of the overshoot: 20 units past the limit with dt
                        // 0.02 moves back 6. A large dt could carry it across the limit, so the
                        // next check stops it there.
                        position += (min - position) * dt * 15;
                        velocity *= 0.8f;
                        if (position > min) position = min;
                        if (position < min - 50) position = min - 50, velocity = 0;
                    } else if (position > max) {
                        position -= (position - max) * dt * 15;
                        velocity *= 0.8f;
                        if (position < max) position = max;
                        if (position > max + 50) position = max + 50, velocity = 0;
                    }
                }
            } else if (!snapped) {
                // Runs once after each Drag, which clears snapped. A NONE axis depends on it,
                // since Drag sets only its target.
                saved_position = position;
                position = target;
                snapped = true;
            }
            if (limit_type == SCROLL_LIMIT_STOP) position = Clamp(position, min, max);
            break;
        case SCROLL_LIMIT_SMOOTH_DRAG: {
            // Covers a share of the remaining distance, 20% at dt 0.02; from dt 0.1 on it lands on
            // the target.
            float step = dt * 10 * fabsf(target - position);
            if (position < target)
                position = position + step > target ? target : position + step;
            else if (position > target)
                position = position - step < target ? target : position - step;
            break;
        }
        default:
            break;
    }
}

void TouchScrollInertia::Drag(float delta) {
    if (!dragged) return;
    if (fabsf(delta) > 10) dragging = true;
    float x = start + delta, step = x - target;
    // Steps in the same direction add up, and a reversal starts afresh. The step is measured from
    // the previous target, so this must come before target is overwritten.
    drag_speed = ((drag_speed >= 0) == (step >= 0)) ? drag_speed + step : step;
    target = truncf(x);
    snapped = false;
    samples.Add(position);
    while (samples.Count() > 5) samples.RemoveAt(0);
    switch (limit_type) {
        case SCROLL_LIMIT_SPRING: {
            float d = target;
            // 40 units past the limit shows as 40 - 0.005 * 1600 = 32. The curve reaches 50 at 100
            // units, where the fixed value takes over without a jump.
            if (d < min) d = d - min > -100 ? d + 0.005f * (d - min) * (d - min) : min - 50;
            if (d > max) d = d - max < 100 ? d - 0.005f * (d - max) * (d - max) : max + 50;
            target = position = d;
            break;
        }
        case SCROLL_LIMIT_STOP:
            position = Clamp(target, min, max);
            break;
        case SCROLL_LIMIT_SMOOTH_DRAG:
            target = Clamp(target, min, max);
            break;
        default:
            break;
    }
}

void TouchScrollInertia::Release() {
    dragging = false;
    if (!dragged) return;
    dragged = false;
    if (cooldown > 0 || samples.IsEmpty() || !(last_step > 0)) return;
    float newest = samples[samples.Count() - 1];
    // With last_step 0.02, a move from 100 to 104 gives 200 units per second. If the position has
    // not changed since the newest sample, the oldest sample and two steps' time are used instead.
    velocity = newest != position ? (position - newest) / last_step : (position - samples[0]) / (2 * last_step);
}
