/*
 * Draws a line as three textured quads laid end to end, so that only the middle one stretches with
 * the distance. Colour, opacity and depth are read once from the graphics interface and put on
 * each vertex.
 */
#include "stage/TripatchLine.h"

#include <cmath>

#include "core/vq_api.h"
#include "graphics/GraphicsTypes.h"

namespace {
uint32_t PackColour(const vq_color_t& c, float alpha) {
    auto byte = [](float v) -> uint32_t {
        // Clamped after the opacity is multiplied in, so a product above 1 gives 255 and cannot
        // spill into the next byte.
        v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
        return (uint32_t)lrintf(v * 255.0f);
    };
    return byte(c.a * alpha) << 24 | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}
}  // namespace

void DrawTripatchLine(vq_bitmap_t* bitmap, const float from[2], const float to[2], float k, bool extend, float a,
                      float b) {
    vq_graphics_api_t* g = vq ? vq->graphics : nullptr;
    if (!g || !bitmap || !g->DrawBitmapQuad) return;
    vq_color_t colour = g->GetColor ? g->GetColor() : vq_color_t{1, 1, 1, 1};
    float alpha = g->GetAlpha ? g->GetAlpha() : 1.0f;
    uint32_t packed = PackColour(colour, alpha);
    float z = g->GetDepth ? g->GetDepth() : 0.0f;
    float w = (float)bitmap->width, h = (float)bitmap->height;

    float d[2] = {to[0] - from[0], to[1] - from[1]};
    float length = sqrtf(d[0] * d[0] + d[1] * d[1]);
    if (length > 0.0f) {
        d[0] /= length;
        d[1] /= length;
    }
    float along[2] = {k * d[0], k * d[1]};
    // The direction turned a quarter and scaled to half the thickness: (0, -4) for a line to the
    // right with h = 8 and k = 1.
    float across[2] = {0.5f * h * k * d[1], -0.5f * h * k * d[0]};
    float c1[2] = {w * a * along[0], w * a * along[1]};
    float c2[2] = {w * b * along[0], w * b * along[1]};
    float s[2] = {from[0], from[1]}, e[2] = {to[0], to[1]};
    if (extend) {
        s[0] -= c1[0], s[1] -= c1[1];
        e[0] += c2[0], e[1] += c2[1];
    }
    // Points along the line: start, end of the start cap, start of the end cap, end.
    float p[4][2] = {{s[0], s[1]}, {s[0] + c1[0], s[1] + c1[1]}, {e[0] - c2[0], e[1] - c2[1]}, {e[0], e[1]}};
    // With w = 32, k = 1 and both caps 0.25, a line from 0 to 100 is cut at 0, 8, 92 and 100, or
    // at -8, 0, 100 and 108 when extended.
    float u[4] = {0.0f, a, 1.0f - b, 1.0f};
    for (int i = 0; i < 3; ++i) {
        vq_vertex_t v[4] = {
            {p[i][0] + across[0], p[i][1] + across[1], z, packed, u[i], 0.0f},
            {p[i + 1][0] + across[0], p[i + 1][1] + across[1], z, packed, u[i + 1], 0.0f},
            {p[i][0] - across[0], p[i][1] - across[1], z, packed, u[i], 1.0f},
            {p[i + 1][0] - across[0], p[i + 1][1] - across[1], z, packed, u[i + 1], 1.0f},
        };
        g->DrawBitmapQuad(bitmap, v);
    }
}
