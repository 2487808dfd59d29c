#pragma once
// Small animated value displays a player owns: the health and shield rings around the hero
// (CircularIndicator), the ability's segmented charge (AbilityIndicator) and the experience bar's
// value (ExperienceIndicator). The player update feeds each one the frame time, the value and the
// maximum every frame; the displayed value slides toward the value at one maximum per second.
#include <stdint.h>

#include "core/nArray.h"
#include "ui/fx/ArcRenderer.h"

struct vq_bitmap_t;

class AnimatedIndicator {
public:
    virtual ~AnimatedIndicator() = default;

    // Non-finite or negative frame times count as 0; a non-finite value as 0; a maximum that is not
    // above 0 (NaN included) as 0.001.
    void Update(float dt, float value, float maximum);
    virtual void OnUpdate(float dt) { (void)dt; }

    float value = 0.0f;
    float maximum = 0.001f;
    float displayed = 0.0f;
    float change_timer = 0.0f;  // 0.25 after a change, running down to 0
    float time = 0.0f;
    float direction = 1.0f;  // +1 when the displayed value last rose, -1 when it fell
    bool updated = false;    // nothing is drawn before the first update
};

// One ring a circular indicator draws: a dashed arc from pi/4 over `sweep` radians.
struct IndicatorRing {
    float sweep;
    int32_t dashes;
    uint32_t colour;  // 0xAARRGGBB
    int32_t blend;    // VQ_BLEND_*
};

class CircularIndicator : public AnimatedIndicator {
public:
    CircularIndicator();

    // The rings Draw would draw, at most 4; 0 when nothing is drawn. `colour` (may be null) is a
    // packed colour whose RGB replaces the indicator's own.
    int PlanRings(const uint32_t* colour, float brightness, float alpha, IndicatorRing out[4]) const;
    // Draws around (x, y) in the current 2D space; brightness scales RGB, alpha is 0..1.
    void Draw(const uint32_t* colour, float x, float y, float brightness, float alpha);

    ArcRenderer arc_renderer;  // with the game's "ui/gfx/grey.png" (g_grey_bitmap); none draws nothing
    uint32_t low_colour = 0xffff0000u;
    uint32_t high_colour = 0xff00ff00u;
    float band_width = 20.0f;
    float inner_diameter = 40.0f;
    float value_per_dash = 50.0f;
};

class AbilityIndicator : public AnimatedIndicator {
public:
    static constexpr int kMaxSegments = 15;

    AbilityIndicator();
    void OnUpdate(float dt) override;
    void SetSegmentSize(float size);
    void Flash() { change_timer = 0.25f; }
    // The fill (0..1) of segment i; 0 outside the segments seen so far.
    float GetFill(int i) const { return i >= 0 && i < fills.Count() ? fills[i] : 0.0f; }

    float segment_size = 10.0f;
    bool enabled = false;
    nArray<float> fills;
};

class ExperienceIndicator : public AnimatedIndicator {};
