// Rings, arcs, dashed arcs and filled discs drawn as bands of textured quads with one bitmap. A
// small value object its user keeps as a member and gives a bitmap once. Sizes are integer
// diameters in the current drawing space: inner diameter a and band thickness b (the band runs
// from radius a / 2 to (a + b) / 2); angles in radians from the x axis towards the y axis; the
// colour is one packed 0xAARRGGBB vertex colour; z is every vertex's depth.
#pragma once

#include <stdint.h>

struct vq_bitmap_t;

class ArcRenderer {
public:
    ArcRenderer() = default;
    ~ArcRenderer() = default;

    void SetBitmap(vq_bitmap_t* bitmap) { bitmap_ = bitmap; }
    vq_bitmap_t* GetBitmap() const { return bitmap_; }

    // ring 1 draws a band, anything else a fan to the centre; dash parity -1 draws every step,
    // 0 only odd steps, 1 only even steps. `bitmap` replaces the member for the call (the member
    // must still be set). A step at or below 0 becomes 0.001.
    void DrawArc(int32_t a, int32_t b, int32_t ring, int32_t dash_parity, const uint32_t& color, vq_bitmap_t* bitmap,
                 float cx, float cy, float z, float start, float sweep, float step);
    void DrawArcSegment(int32_t a, int32_t b, const uint32_t& color, vq_bitmap_t* bitmap, float cx, float cy, float z,
                        float start, float sweep);
    void DrawArcDashed(int32_t a, int32_t b, const uint32_t& color, int32_t segments, vq_bitmap_t* bitmap, float cx,
                       float cy, float z, float start, float sweep, float gap);
    void DrawCircle(int32_t a, const uint32_t& color, vq_bitmap_t* bitmap, float cx, float cy, float z,
                    float step_factor);
    void DrawCircleOutline(int32_t a, int32_t b, const uint32_t& color, float cx, float cy, float z);

    // 44.87989505128275 / a clamped to [0.04, 0.2] radians: coarse steps for small rings.
    static float FineStep(int32_t a);

private:
    vq_bitmap_t* bitmap_ = nullptr;  // not owned
};
