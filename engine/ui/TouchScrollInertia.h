// TouchScrollInertia: one axis of a touch field's scrolling. The finger drags the content, a
// released drag keeps moving with decaying speed, the content springs back, stops or slides at
// its limits by the limit type, and scripts animate it to a target. The widget fills the record
// from its events; Update steps it once per frame. Positions are in the field's content units.
#pragma once

#include <stdint.h>

#include "core/nArray.h"

enum ScrollLimitType {
    SCROLL_LIMIT_SPRING = 0,
    SCROLL_LIMIT_STOP = 1,
    SCROLL_LIMIT_SMOOTH_STOP = 2,
    SCROLL_LIMIT_SMOOTH_DRAG = 3,
    SCROLL_LIMIT_NONE = 4,
};

// "SPRING" 0 .. "NONE" 4; null or any other text 0.
int32_t GetScrollLimitTypeFromString(const char* text);

struct TouchScrollInertia {
    bool axis_enabled = true;
    float cooldown = 0;
    float position = 0;
    float saved_position = 0;
    int32_t limit_type = SCROLL_LIMIT_SPRING;
    float min = 0, max = 0;
    float target = 0;
    float velocity = 0;
    bool animating = false;
    float progress = 0;
    float start = 0;
    nArray<float> samples;  // the positions of the last five steps, oldest first
    bool dragging = false, dragged = false;
    float last_step = 0;
    bool snapped = false;
    float speed = 1;
    bool ease_in = false, ease_out = false;
    // The finger's drag speed: clamped to +-10 and decayed every step.
    float drag_speed = 0;

    void Update(float dt);
    // A held axis follows the pointer: delta is the pointer's displacement since the drag began
    // (content units). Beyond a SPRING limit the pull weakens (100 units past shows as 50).
    void Drag(float delta);
    // The pointer lets go: the fling velocity comes from the last recorded positions, unless the
    // cooldown runs or the last step was not positive (a zero step would give an endless speed).
    void Release();
};
