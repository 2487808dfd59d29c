// The editor's picking: the object under a screen point among the kinds of a mask.
#include <cfloat>
#include <cmath>

#include "core/InputState.h"
#include "stage/Stage.h"

namespace {

// Key 18 held lets the editor pick actors lying under the floor.
const int kPickBelowFloorKey = 18;

float Distance(const float a[3], const float b[3]) {
    float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return sqrtf(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

}  // namespace

// Actors are picked first, by ray cast against their colliders. The other kinds in the mask then
// compete with that hit by distance from the eye: ground decals by the floor point under the
// cursor, the rest by how near their projected position is to the screen point. Returns null
// without cells or when nothing qualifies.
StageObject* Stage::PickObjectAtScreenPosition(const float screen[2], int32_t kindMask, float pickRadius) {
    if (!cells) return nullptr;
    float ground[3] = {0.0f, 0.0f, 0.0f};
    bool onGround = ScreenPointToWorldAtHeight(screen[0], screen[1], 0.0f, ground);
    const float* eye = view_camera.GetPosition();
    StageObject* best = nullptr;
    float bestDistance = FLT_MAX;

    if (kindMask & (1 << STAGE_OBJECT_ACTOR)) {
        float far[3];
        // Z grows downwards, so this end point lies far below the floor and the ray also reaches
        // actors under it. A ray that does not point down picks no actor.
        if (ScreenPointToWorldAtHeight(screen[0], screen[1], 175000.0f, far)) {
            RayCastResult hit = RayCast(eye, far, 0);
            if (hit.hit && hit.actor) {
                bool dropped = false;
                // The floor point must lie inside the world before its cell is looked up. Holding
                // the key skips the whole floor test.
                if (!VQ_GetKeyState(kPickBelowFloorKey) && onGround && ground[0] >= 0.0f && ground[1] >= 0.0f &&
                    ground[0] < (float)world_width && ground[1] < (float)world_height) {
                    StageCell* cell = GetCellAtPosition(ground[0], ground[1]);
                    // An actor seen through a tiled floor lies below it: the floor is what was clicked.
                    dropped = cell && cell->tile.tile && hit.point[2] > 0.1f;
                }
                if (!dropped) {
                    best = hit.actor;
                    bestDistance = Distance(eye, hit.point);
                }
            }
        }
    }

    for (int kind = 1; kind <= 8; ++kind) {
        if (kind == STAGE_OBJECT_ACTOR || !(kindMask & (1 << kind))) continue;
        const nArray<StageObject*>& objects = kind_lists[kind];
        for (int i = 0; i < objects.Count(); ++i) {
            StageObject* object = objects[i];
            float p[3];
            object->GetWorldPosition(p);
            float distance, margin;
            if (kind == STAGE_OBJECT_GROUND_DECAL) {
                float w, h;
                if (!static_cast<StageGroundDecal*>(object)->GetSize(&w, &h)) continue;
                // The first two rows of the inverse matrix take the floor point into the decal's
                // space. Their z terms are left out because the floor is at z 0. A decal 4 wide
                // then accepts lx between -2 and 2.
                const float* m = object->transform.node.inverse_world_matrix;
                float lx = m[0] * ground[0] + m[1] * ground[1] + m[3];
                float ly = m[4] * ground[0] + m[5] * ground[1] + m[7];
                if (!(fabsf(lx) < w * 0.5f && fabsf(ly) < h * 0.5f)) continue;
                float dx = ground[0] - p[0], dy = ground[1] - p[1];
                // The small penalty favours the decal whose centre is nearer when several overlap:
                // 10 units off centre adds 1.0, 5 units adds 0.25.
                distance = Distance(eye, ground) + 0.01f * (dx * dx + dy * dy);
                margin = 0.01f;
            } else {
                float s[3];
                WorldToScreen(p, s);
                float dx = s[0] - screen[0], dy = s[1] - screen[1];
                if (!(dx * dx + dy * dy <= pickRadius * pickRadius)) continue;
                distance = Distance(eye, p);
                // A later object up to 4 units behind the best still wins.
                margin = 4.0f;
            }
            // With a best of 100, an object at 103 wins because 103 - 4 is below 100, and the best
            // then becomes 103. The order of kinds and of each list therefore affects the result.
            if (bestDistance > distance - margin) {
                best = object;
                bestDistance = distance;
            }
        }
    }
    return best;
}
