/*
 * Builds arcs, rings and discs from short angular steps, each drawn as one textured quad. The
 * public shapes all end in DrawArc, which walks the sweep, picks the steps to draw and lets Quad
 * place the corners through Point. FineStep sets how long a step is from the inner diameter. A
 * bitmap must have been set beforehand, otherwise nothing is drawn.
 */
#include "ui/fx/ArcRenderer.h"

#include <math.h>

#include "graphics/GraphicsService.h"

namespace {

const double kTwoPi = 6.283185307179586;
// Quads one call may draw: a huge sweep must not stall the frame.
const int kMaxSteps = 65536;
// At no more than 100 dashes per turn, this still allows about 40 turns.
const int kMaxDashes = 4096;

void Point(double cx, double cy, float angle, float diameter, float* x, float* y) {
    float c = cosf(angle) * diameter * 0.5f, s = sinf(angle) * diameter * 0.5f;
    *x = (float)(cx + c);
    *y = (float)(cy + s);
}

// With a 100 and b 20 the outer edge has radius 60 and the inner 50. Without ring the two inner
// corners meet at the centre and the quad becomes a triangle. The diameters are added as floats,
// so large integers cannot overflow.
void Quad(vq_bitmap_t* bitmap, int32_t a, int32_t b, bool ring, uint32_t color, float cx, float cy, float z, float t0,
          float t1) {
    vq_vertex_t v[4];
    Point(cx, cy, t0, (float)a + (float)b, &v[0].x, &v[0].y);
    Point(cx, cy, t1, (float)a + (float)b, &v[1].x, &v[1].y);
    if (ring) {
        Point(cx, cy, t0, (float)a, &v[2].x, &v[2].y);
        Point(cx, cy, t1, (float)a, &v[3].x, &v[3].y);
    } else {
        v[2].x = v[3].x = cx;
        v[2].y = v[3].y = cy;
    }
    const float uv[4][2] = {{0.01f, 0.01f}, {0.99f, 0.01f}, {0.01f, 0.99f}, {0.99f, 0.99f}};
    for (int i = 0; i < 4; ++i) {
        v[i].z = z;
        v[i].color = color;
        v[i].u = uv[i][0];
        v[i].v = uv[i][1];
    }
    VQ_Graphics_DrawBitmapQuad(bitmap, v);
}

}  // namespace

// Diameter 100 would give 0.449 and is held to 0.2, 500 gives 0.0898, and 2000 is raised to 0.04.
// Zero divides to infinity and ends at 0.2, as do negative diameters.
float ArcRenderer::FineStep(int32_t a) {
    double step = 44.87989505128275 / (double)a;
    if (!(step >= 0.04)) step = a > 0 ? 0.04 : 0.2;
    if (step > 0.2) step = 0.2;
    return (float)step;
}

void ArcRenderer::DrawArc(int32_t a, int32_t b, int32_t ring, int32_t dash_parity, const uint32_t& color,
                          vq_bitmap_t* bitmap, float cx, float cy, float z, float start, float sweep, float step) {
    if (!bitmap_ || a < 0) return;
    vq_bitmap_t* drawn = bitmap ? bitmap : bitmap_;
    // A step at or below 0 never advances the loop.
    if (!(step > 0)) step = 0.001f;
    int saved = VQ_Graphics_GetRenderStateBool(2);
    VQ_Graphics_SetRenderStateBool(2, 1);
    // A full turn or more is walked over half its sweep, each step also drawing its opposite half
    // a turn on. The circles' 6.2831855f is slightly above kTwoPi as a double, so they take this
    // path.
    bool halves = !((double)sweep < kTwoPi);
    double end = halves ? (double)start + (double)sweep / 2 : (double)start + (double)sweep;
    double t0 = start;
    for (int counter = 0; t0 < end && counter < kMaxSteps; ++counter) {
        double t1 = t0 + step;
        if (dash_parity == -1 || dash_parity != counter % 2) {
            // The last step is cut at the end of the sweep, so the arc does not overshoot when the
            // step does not divide it evenly.
            float from = (float)t0, to = (float)(t1 < end ? t1 : end);
            Quad(drawn, a, b, ring == 1, color, cx, cy, z, from, to);
            if (halves) Quad(drawn, a, b, ring == 1, color, cx, cy, z, from + (float)M_PI, to + (float)M_PI);
        }
        t0 = t1;
    }
    VQ_Graphics_SetRenderStateBool(2, saved);
}

void ArcRenderer::DrawArcSegment(int32_t a, int32_t b, const uint32_t& color, vq_bitmap_t* bitmap, float cx, float cy,
                                 float z, float start, float sweep) {
    DrawArc(a, b, 1, -1, color, bitmap, cx, cy, z, start, sweep, FineStep(a));
}

void ArcRenderer::DrawArcDashed(int32_t a, int32_t b, const uint32_t& color, int32_t segments, vq_bitmap_t* bitmap,
                                float cx, float cy, float z, float start, float sweep, float gap) {
    if (a < 0 || !(sweep > 0)) return;
    // More than 100 segments count as 100, and zero or fewer as 16.
    int32_t n = segments > 100 ? 100 : segments < 1 ? 16 : segments;
    double period = kTwoPi / n;
    double u = start, r = sweep;
    for (int dash = 0; u < (double)start + (double)sweep && dash < kMaxDashes; ++dash) {
        // The gap is taken from the end of each dash. With 8 segments, sweep 2 and gap 0.1, the
        // dashes measure 0.685, 0.685 and 0.329. A gap as long as the dash leaves a length of 0 or
        // less, for which DrawArc draws nothing.
        double length = (r < period ? r : period) - gap;
        DrawArc(a, b, 1, -1, color, bitmap, cx, cy, z, (float)u, (float)length, FineStep(a));
        u += period;
        r -= period;
    }
}

void ArcRenderer::DrawCircle(int32_t a, const uint32_t& color, vq_bitmap_t* bitmap, float cx, float cy, float z,
                             float step_factor) {
    DrawArc(a, 1, 0, -1, color, bitmap, cx, cy, z, 0, 6.2831855f, FineStep(a) * step_factor);
}

// Parity 1 draws every other step, which makes the outline dashed. For a 100 the half turn takes
// 16 steps, 8 of them drawn, giving 16 dashes with their opposites.
void ArcRenderer::DrawCircleOutline(int32_t a, int32_t b, const uint32_t& color, float cx, float cy, float z) {
    DrawArc(a, b, 1, 1, color, nullptr, cx, cy, z, 0, 6.2831855f, FineStep(a));
}
