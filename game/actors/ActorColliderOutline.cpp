/*
 * Draws a collider's shape seen from above through the graphics service: a circle for a cylinder
 * or sphere, one bitmap line per edge for an outline, and nothing when the service is absent.
 */
#include "actors/ActorCollider.h"
#include "core/vq_api.h"
#include "stage/StageDraw.h"
#include "stage/TripatchLine.h"

void ActorCollider::DrawOutline(vq_bitmap_t* lineBitmap, float width) const {
    vq_graphics_api_t* g = vq ? vq->graphics : nullptr;
    if (!g) return;
    if (type == CYLINDER) {
        Stage_DrawCircle(cylinder_offset[0], cylinder_offset[1], cylinder_radius);
    } else if (type == SPHERE) {
        Stage_DrawCircle(0.0f, 0.0f, sphere_radius);
    } else if (type == EDGES) {
        for (const ColliderEdge& edge : edge_list.edges) {
            DrawTripatchLine(lineBitmap, edge.start, edge.end, width, false, 0.25f, 0.25f);
        }
    }
}
