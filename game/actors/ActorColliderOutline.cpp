#include <cmath>

#include "actors/ActorCollider.h"
#include "core/vq_api.h"
#include "stage/TripatchLine.h"

namespace {
void OutlineCircle(vq_graphics_api_t* g, float cx, float cy, float r) {
    int n = (int)(0.5f * r + 10.0f);
    if (n > 512) n = 512;
    if (n < 3) n = 3;
    const float kTwoPi = 6.2831853f;
    for (int i = 0; i < n; ++i) {
        float x0 = cx + r * cosf(kTwoPi * i / n), y0 = cy + r * sinf(kTwoPi * i / n);
        float x1 = cx + r * cosf(kTwoPi * (i + 1) / n), y1 = cy + r * sinf(kTwoPi * (i + 1) / n);
        g->DrawLine(&x0, &y0, &x1, &y1);
    }
}
}  // namespace

void ActorCollider::DrawOutline(vq_bitmap_t* lineBitmap, float width) const {
    vq_graphics_api_t* g = vq ? vq->graphics : nullptr;
    if (!g) return;
    if (type == CYLINDER) {
        if (g->DrawLine) OutlineCircle(g, cylinder_offset[0], cylinder_offset[1], cylinder_radius);
    } else if (type == SPHERE) {
        if (g->DrawLine) OutlineCircle(g, 0.0f, 0.0f, sphere_radius);
    } else if (type == EDGES) {
        for (const ColliderEdge& edge : edge_list.edges) {
            DrawTripatchLine(lineBitmap, edge.start, edge.end, width, false, 0.25f, 0.25f);
        }
    }
}
