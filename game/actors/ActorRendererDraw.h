#pragma once
// Small drawing steps the bitmap, projectile and beam renderers share: the graphics table, state
// setters taking values, a frame index that stays defined for any phase, and the countdown ring.
#include <cmath>
#include <cstdint>

#include "core/vq_api.h"
#include "renderer_vulkan/RendererRecords.h"

namespace ActorRendererDraw {

inline vq_graphics_api_t* Graphics() { return vq ? vq->graphics : nullptr; }

inline void SetColour(vq_graphics_api_t* g, float r, float gr, float b) { g->SetColor(&r, &gr, &b); }
inline void SetAlpha(vq_graphics_api_t* g, float a) { g->SetAlpha(&a); }
inline void SetDepth(vq_graphics_api_t* g, float d) { g->SetDepth(&d); }
inline void DrawRS(vq_graphics_api_t* g, vq_bitmap_t* bitmap, float x, float y, float angle, float scale) {
    g->DrawBitmapRS(bitmap, &x, &y, &angle, &scale);
}

// Frame int(phase x count): a phase that is not finite, or a product out of int range, gives 0.
inline int32_t FrameIndex(float phase, int32_t count) {
    double v = (double)phase * (double)count;
    return v >= -2147483647.0 && v <= 2147483647.0 ? (int32_t)v : 0;
}

// Selects the frame (a bitmap without frames stays as it is).
inline void SelectFrame(vq_graphics_api_t* g, vq_bitmap_t* bitmap, float phase) {
    if (g->SetBitmapFrame && bitmap) g->SetBitmapFrame(bitmap, FrameIndex(phase, bitmap->frame_count));
}

// A colour byte int(c x 255) of a component clamped to 0..1 (NaN counts as 0).
inline uint32_t ColourByte(float c) {
    if (!(c > 0.0f)) return 0;
    return c >= 1.0f ? 255u : (uint32_t)(c * 255.0f);
}
inline uint32_t PackColour(float r, float g, float b, float a) {
    return ColourByte(a) << 24 | ColourByte(r) << 16 | ColourByte(g) << 8 | ColourByte(b);
}

// The HUD's countdown ring around a world point: the ring of the radius in the colour and, once
// the fraction exceeds 0.02, a second ring of radius x fraction; nothing for a radius not above 0.
// A fraction that is not finite counts as 0.
void DrawCountdownRing(float x, float y, float z, const float colour[4], float radius, float fraction);

}  // namespace ActorRendererDraw
