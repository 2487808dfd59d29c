// One queued unlock message and its drawing: a dark band across the screen near its bottom, and
// the icon and name sliding in from the left, resting, and sliding out to the right, over
// kDuration seconds.
#pragma once

#include <string>

struct vq_bitmap_t;
struct vq_font_t;

struct AchievementNotification {
    static constexpr float kDuration = 2.75f;  // seconds as the first of the queue

    std::string text;             // the localised name (empty without one)
    vq_bitmap_t* icon = nullptr;  // one counted reference, or the reserved "!NONE"
    float time = 0;               // seconds as the first of the queue

    // Fade a (0..1) and slide u (-1 from the left, 0 resting, towards 1 to the right) at time t.
    static void Phase(float t, float* a, float* u);
    // The icon's scale at time t for the UI scale: up to 0.2 larger while it settles.
    static float IconScale(float t, float scale);
    // Draws at the UI rectangle (x, y, width, height) and scale with the font; nothing without an
    // icon or a font.
    void Draw(float x, float y, int width, int height, float scale, vq_font_t* font) const;
};
