// The movement and collision pass: one actor moved by one step's displacement against the floor,
// the height limit, static edges and other actors. Responses act on velocities, so no iterative
// position solver runs.
#include <math.h>
#include <string.h>

#include <cmath>

#include "actors/ActorAI.h"
#include "actors/ActorCollision.h"
#include "actors/ActorType.h"
#include "actors/FriendGroup.h"
#include "actors/PhysicsMaterial.h"
#include "graphics/GraphicsTypes.h"
#include "stage/GroundTile.h"
#include "stage/Stage.h"

namespace {

// Capacity of the pointer array that MoveActor keeps on its stack for the sphere query; the query
// is told this limit.
const int kBroadPhaseCapacity = 2048;

// Row-major matrix with the translation in elements 3, 7 and 11. out must not be the same array as
// p, since rows are written while p is still being read.
void ApplyPoint(const float* m, const float p[3], float out[3]) {
    for (int row = 0; row < 3; ++row)
        out[row] = m[row * 4] * p[0] + m[row * 4 + 1] * p[1] + m[row * 4 + 2] * p[2] + m[row * 4 + 3];
}

// Leaves the translation out, so a push is turned and scaled but not shifted. The result takes on
// the matrix's scale and has to be normalised again before it serves as a normal.
void ApplyDirection(const float* m, const float d[3], float out[3]) {
    for (int row = 0; row < 3; ++row) out[row] = m[row * 4] * d[0] + m[row * 4 + 1] * d[1] + m[row * 4 + 2] * d[2];
}

float Length3(const float v[3]) { return sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// A zero or NaN scale counts as 1 (s == s fails just for NaN), so callers can divide by the
// result.
float Scale(const Actor* a) {
    float s = a->transform.node.scale;
    return s != 0.0f && s == s ? s : 1.0f;
}

// Reads type without a test; callers have checked HasEdges or type beforehand.
const ColliderEdgeList& Edges(const Actor* a) { return a->type->collider.edge_list; }

bool HasEdges(const Actor* a) { return a->type && a->type->collider.edge_list.Count() > 0; }

bool ShouldCollide(Actor* a, Actor* b) { return !g_mirefallow_listener || g_mirefallow_listener->ShouldCollide(a, b); }

// Both handlers get the same record, so either can clear resolve, and b's handler sees the normal
// unturned. The first handler may delete b, hence the handle taken before it runs. Whether a
// survived is left to the caller to check.
void Collide(ActorCollision* c, Actor* a, Actor* b) {
    ActorHandle hb(b);
    if (a->parameters.ai) a->parameters.ai->OnCollision(a, c);
    if (hb.Get() && b->parameters.ai) b->parameters.ai->OnCollision(b, c);
}

// Reflect the velocity about n, scaled by the restitution.
void Bounce(Actor* a, const float n[3]) {
    float* v = a->velocity;
    float d = v[0] * n[0] + v[1] * n[1] + v[2] * n[2];
    float k = a->parameters.restitution_coefficient;
    // The restitution scales the whole velocity, not just the part along n. With v = (3, 0, 4), n
    // = (0, 0, -1) and k = 0.5, d is -4, the reflection is (3, 0, -4) and the result (1.5, 0, -2).
    for (int i = 0; i < 3; ++i) v[i] = (v[i] - 2.0f * d * n[i]) * k;
    ++DebugStats::Get()->bounces;
}

// Vertical band of a cylinder collider in world z.
void CylinderBand(const Actor* a, float out[2]) {
    float z = a->transform.node.world_position[2], s = Scale(a);
    out[0] = z + a->type->collider.cylinder_min_z * s;
    out[1] = z + a->type->collider.cylinder_max_z * s;
}

// Two intervals meet when their half lengths add up to at least the distance of their centres;
// touching counts. The fabsf lets the ends come in either order. {-20, 0} and {-30, -15} give 10 +
// 7.5 against 12.5, so they overlap.
bool BandsOverlap(const float a[2], const float b[2]) {
    float halfA = fabsf(a[1] - a[0]) * 0.5f, halfB = fabsf(b[1] - b[0]) * 0.5f;
    float ca = (a[0] + a[1]) * 0.5f, cb = (b[0] + b[1]) * 0.5f;
    return halfA + halfB >= fabsf(ca - cb);
}

// A walker's stage ends at its edge even where no wall was placed: the ground outside is drawn as
// border, not floor. Outward speed goes, so the walker slides along the edge.
void KeepInsideStage(const Stage* stage, Actor* actor, float pos[3]) {
    const float sides[2] = {(float)stage->width * (float)stage->cell_size,
                            (float)stage->height * (float)stage->cell_size};
    // A stage without a size has no edge to hold anyone to; clamping would drag the walker to the
    // origin.
    if (!(sides[0] > 0.0f) || !(sides[1] > 0.0f)) return;
    const float r = actor->cylinderRadius > 0.0f && std::isfinite(actor->cylinderRadius) ? actor->cylinderRadius : 0.0f;
    for (int k = 0; k < 2; ++k) {
        // Both limits stop at the middle, so low cannot pass high on a stage narrower than the
        // walker. With a side of 100 and r = 80, both become 50 and the walker is held in the
        // centre.
        const float low = fminf(r, 0.5f * sides[k]), high = fmaxf(sides[k] - r, 0.5f * sides[k]);
        if (pos[k] < low) {
            pos[k] = low;
            if (actor->velocity[k] < 0.0f) actor->velocity[k] = 0.0f;
        } else if (pos[k] > high) {
            pos[k] = high;
            if (actor->velocity[k] > 0.0f) actor->velocity[k] = 0.0f;
        }
    }
}

}  // namespace

// Takes the larger of the collider sphere and the half diagonal of the bounds, so a sphere radius
// left at zero does not shrink the result.
float ActorBoundingRadius(const Actor* a) {
    const float* h = a->boundsHalfExtents;
    float box = sqrtf(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]);
    return a->sphereRadius > box ? a->sphereRadius : box;
}

// Measured in the xy plane from the collider's origin. Looking at edge ends is enough in the
// fallback, because no point of a segment lies farther from the origin than its farther end.
float ActorEdgeReach(const Actor* a) {
    if (!a->type) return 0.0f;
    const ColliderEdgeList& edges = a->type->collider.edge_list;
    float reach = edges.horizontal_radius;
    if (reach <= 0.0f) {
        // Outlines built without a recorded reach: the farthest edge end.
        for (const ColliderEdge& e : edges.edges) {
            for (const float* v : {e.start, e.end}) reach = fmaxf(reach, sqrtf(v[0] * v[0] + v[1] * v[1]));
        }
    }
    return reach * Scale(a);
}

// The z at which a falling actor is stopped: 0 over a cell with a tile, and 50000, far below,
// where there is none. Points outside the grid use the nearest border cell. With cell_size 100 and
// width 3, x = 250.4 falls in column 2 and x = 350 is clamped to column 2 as well.
float Stage::GetFallDepthAt(const float p[3]) const {
    if (!cells || width < 1 || height < 1 || cell_size < 1) return 50000.0f;
    // The negated comparison also catches NaN, and the bound keeps the rounded value within int
    // before the division.
    if (!(fabsf(p[0]) < 1e9f) || !(fabsf(p[1]) < 1e9f)) return 50000.0f;
    int x = (int)lroundf(p[0]) / cell_size, y = (int)lroundf(p[1]) / cell_size;
    x = x < 0 ? 0 : (x >= width ? width - 1 : x);
    y = y < 0 ? 0 : (y >= height ? height - 1 : y);
    return cells[x + y * width].tile.tile ? 0.0f : 50000.0f;
}

// The smallest z MoveActor allows at this point, which is an upper limit in space because z grows
// downwards. Picks the cell as GetFallDepthAt does; -45000 means practically no limit.
float Stage::GetGroundHeightAt(const float p[3]) const {
    if (!cells || width < 1 || height < 1 || cell_size < 1) return -45000.0f;
    if (!(fabsf(p[0]) < 1e9f) || !(fabsf(p[1]) < 1e9f)) return -45000.0f;
    int x = (int)lroundf(p[0]) / cell_size, y = (int)lroundf(p[1]) / cell_size;
    x = x < 0 ? 0 : (x >= width ? width - 1 : x);
    y = y < 0 ? 0 : (y >= height ? height - 1 : y);
    // A tile whose picture has transparency (flag bit 0) lets things sink through.
    const GroundTileType* tile = cells[x + y * width].tile.tile;
    return tile && !(tile->bitmap && (tile->bitmap->flags & VQ_BITMAP_FLAG_ALPHA)) ? floor_height : -45000.0f;
}

// Changes velocities and leaves positions alone, so overlapping actors drift apart over later
// steps. One solid actor of the two is enough, but two static ones are left as they are.
bool ResolveActorOverlap(Actor* a, Actor* b) {
    const bool aStatic = a->flags & ACTOR_FLAG_STATIC, bStatic = b->flags & ACTOR_FLAG_STATIC;
    if (aStatic && bStatic) return false;
    if (!(a->flags & ACTOR_FLAG_SOLID) && !(b->flags & ACTOR_FLAG_SOLID)) return false;
    const float* pa = a->transform.node.position;
    const float* pb = b->transform.node.position;
    float d[2] = {pa[0] - pb[0], pa[1] - pb[1]};
    float dist = sqrtf(d[0] * d[0] + d[1] * d[1]);
    // Centres this close give no usable direction, so the normal becomes +x and the division is
    // avoided. The negated test also takes in a NaN distance.
    bool tiny = !(dist >= 0.001f);
    if (tiny) dist = 1.0f;
    float overlap = a->cylinderRadius + b->cylinderRadius - dist;
    if (!(overlap >= 0.0f)) return false;
    // n points from b to a. With a at (10, 0), b at (4, 8) and radii 7 and 5, d is (6, -8), dist
    // 10, overlap 2 and n = (0.6, -0.8).
    float n[2] = {tiny ? 1.0f : d[0] / dist, tiny ? 0.0f : d[1] / dist};
    ActorCollision c;
    memset(&c, 0, sizeof c);
    c.mover = a;
    c.other = b;
    c.normal[0] = n[0];
    c.normal[1] = n[1];
    c.resolve = true;
    // Either handler may delete either actor, so both are held by handle and looked up again after
    // each call.
    ActorHandle ha(a), hb(b);
    if (a->parameters.ai) a->parameters.ai->OnCollision(a, &c);
    // Kept aside because the record is reset for b's turn; the push goes ahead just when both
    // handlers leave the flag set.
    bool resolve = c.resolve;
    if (!ha.Get() || !hb.Get()) return false;
    // The record is turned round so that b's handler also finds itself as mover, with the normal
    // pointing from the other actor towards it.
    c.mover = b;
    c.other = a;
    c.normal[0] = -n[0];
    c.normal[1] = -n[1];
    c.resolve = true;
    if (b->parameters.ai) b->parameters.ai->OnCollision(b, &c);
    if (!resolve || !c.resolve || !ha.Get() || !hb.Get()) return false;
    // A static a takes no push. b gets the fixed speed of 25 away from it, which is along -n.
    if (aStatic) {
        if (!bStatic) {
            b->velocity[0] -= 25.0f * n[0];
            b->velocity[1] -= 25.0f * n[1];
        }
        if (a->flags & ACTOR_FLAG_STAYS_ON_GROUND) a->velocity[2] = 0.0f;
        if (b->flags & ACTOR_FLAG_STAYS_ON_GROUND) b->velocity[2] = 0.0f;
        return true;
    }
    ActorCollision push;
    memset(&push, 0, sizeof push);
    push.mover = a;
    push.other = b;
    // overlap x n made unit is n itself (overlap is not negative; zero overlap keeps n).
    push.push_normal[0] = n[0];
    push.push_normal[1] = n[1];
    ComputeActorPush(&push);
    return true;
}

// Hands out a total speed change of 50: b gets share and a gets the rest, so the lighter actor
// moves off faster. Masses 3 and 1 give b 50 * 3 / 4 = 37.5 and a 12.5. With one static actor
// share stays 25, so the movable one gains 25 whichever side it is on.
void ComputeActorPush(ActorCollision* c) {
    Actor* a = c->mover;
    Actor* b = c->other;
    const bool aStatic = a->flags & ACTOR_FLAG_STATIC, bStatic = b->flags & ACTOR_FLAG_STATIC;
    float share = 25.0f;
    if (!aStatic && !bStatic) {
        float ma = a->parameters.mass, mb = b->parameters.mass;
        // Two massless actors split the push evenly instead of dividing by zero.
        float sum = ma + mb;
        share = (sum > 0.0f && ma == ma && mb == mb) ? 50.0f * ma / sum : 25.0f;
    }
    const float* n = c->push_normal;
    if (!aStatic) {
        a->velocity[0] += n[0] * (50.0f - share);
        a->velocity[1] += n[1] * (50.0f - share);
    }
    if (!bStatic) {
        b->velocity[0] -= n[0] * share;
        b->velocity[1] -= n[1] * share;
    }
    // Actors that stay on the ground lose their vertical speed even when they took no push.
    if (a->flags & ACTOR_FLAG_STAYS_ON_GROUND) a->velocity[2] = 0.0f;
    if (b->flags & ACTOR_FLAG_STAYS_ON_GROUND) b->velocity[2] = 0.0f;
}

// Runs in a fixed order: floor and height limit clamp a trial point, a sphere query gathers
// candidates, movers with the edge flag substep against static outlines, the stage border holds
// walkers in, and the other candidates are tested along the resulting path. The stages hand on
// their result through pos, delta and the velocity. Hooks may delete the actor midway, so its
// serial number is compared again after OnCollision, SpawnImpact, OnBumpedBy, DealDamage and
// OnHitActor.
void Stage::MoveActor(Actor* actor, const float move[3]) {
    if (!actor || actor->serial_number == 0) return;
    // During a step the setting comes from a member instead of a lookup by name. With collisions
    // off the function returns before pos changes, so the actor does not move here at all.
    if (!(stepping_ ? step_collisions_enabled_ : EngineSettings::GetBool("enabled_collisions"))) return;
    const int32_t serial = actor->serial_number;
    DebugStats* stats = DebugStats::Get();
    float* pos = actor->transform.node.position;
    // Recorded before pos changes, so it holds the start of the move on the paths without
    // collision too.
    actor->previousTransform = actor->transform.node;
    const float prev[3] = {pos[0], pos[1], pos[2]};
    const uint32_t flags = actor->flags;
    // Attached, non-solid and typeless actors take the whole displacement with no floor, limit or
    // contact test. The code below relies on type being set.
    if (actor->parent || !(flags & ACTOR_FLAG_SOLID) || !actor->type) {
        for (int i = 0; i < 3; ++i) pos[i] = prev[i] + move[i];
        return;
    }
    float p[3] = {prev[0] + move[0], prev[1] + move[1], prev[2] + move[2]};
    // A move to no finite place (NaN or infinite velocities) leaves the actor put.
    if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) return;
    const bool projectile = flags & ACTOR_FLAG_PROJECTILE;
    float depth = GetFallDepthAt(p);
    // z grows downwards, so this is a crossing from above: with depth 0, a start at -5 and a move
    // of 8, p lands at 3 and is put back to 0. An actor that started below the depth is not lifted
    // and keeps falling.
    if (p[2] > depth && prev[2] <= depth) {
        p[2] = depth;
        if (projectile) {
            // The projectile dies at its old x and y, with just z set to the floor; KillActor
            // comes last because the actor may be gone after it.
            pos[2] = depth;
            KillActor(actor);
            return;
        }
        // Friction is the fraction of horizontal speed lost at each landing: 0.2 leaves 80
        // percent.
        if (actor->parameters.friction > 0.0f) {
            actor->velocity[0] *= 1.0f - actor->parameters.friction;
            actor->velocity[1] *= 1.0f - actor->parameters.friction;
        }
        actor->velocity[2] *= -actor->parameters.restitution_coefficient;
    }
    float limit = GetGroundHeightAt(p);
    if (p[2] < limit) {
        // The extra 0.01 places the actor just inside the limit instead of exactly on it.
        p[2] = limit + 0.01f;
        if (projectile) {
            pos[2] = p[2];
            KillActor(actor);
            return;
        }
        actor->velocity[2] *= -actor->parameters.restitution_coefficient;
    }
    // dz comes from the clamped point, so a fall stopped by the floor counts with the part that
    // was really travelled.
    const float dx = move[0], dy = move[1], dz = p[2] - prev[2];
    // The threshold is a squared length, so moves shorter than about 0.032 are dropped, contacts
    // included. Velocity changes from the floor and the limit above stay.
    if (dx * dx + dy * dy + dz * dz < 0.001f) {
        pos[0] = prev[0], pos[1] = prev[1], pos[2] = prev[2];
        return;
    }

    // Broad phase; kept as handles because hooks below may delete actors or reuse their slots.
    StageObject* found[kBroadPhaseCapacity];
    int count = 0;
    if (spatial_database) {
        ActorQueryFilterFlags solid;
        solid.flag_mask = ACTOR_FLAG_SOLID;
        SpatialQueryFilterActorQueryFilter wrap(&solid);
        SpatialQuery query{1 << STAGE_OBJECT_ACTOR, &wrap, found, 0, kBroadPhaseCapacity};
        const float* wp = actor->transform.node.world_position;
        float d3[3] = {dx, dy, dz};
        // The radius covers the step, one cell and twice the mover's radius: a step of 10, cells
        // of 100 and a radius of 20 give 150.
        spatial_database->QuerySphere(&query, wp[0], wp[1], 0.0f,
                                      Length3(d3) + (float)cell_size + 2.0f * actor->cylinderRadius);
        count = query.count;
    }
    nArray<ActorHandle> candidates;
    for (int i = 0; i < count; ++i) {
        Actor* c = static_cast<Actor*>(found[i]);
        if (c == actor || !c->type) continue;
        float nearPoint[3], farPoint[3];
        // Keeps candidates whose bounding sphere meets the path from prev to p. Adding the mover's
        // own radius to theirs lets the path be treated as a line.
        if (!IntersectCircleSegment(c->sphereCenter, prev, p, ActorBoundingRadius(actor) + ActorBoundingRadius(c),
                                    nearPoint, farPoint))
            continue;
        candidates.Add(ActorHandle(c));
    }
    // A slot may hold another actor after a hook; the serial number from entry tells this actor
    // from a successor at the same address.
    auto alive = [actor, serial]() { return actor->serial_number == serial; };

    float delta[3] = {dx, dy, dz};
    const float r = actor->cylinderRadius;
    if ((flags & ACTOR_FLAG_COLLIDE_AGAINST_STATIC_EDGES) && candidates.Count() > 0) {
        float d3[3] = {dx, dy, dz};
        float stepLength = 0.5f * r;
        // Substeps are at most half a radius long, so the circle cannot jump over an edge. With r
        // = 10 and a move of 23, 23 / 5 + 1 gives 5 steps of 4.6. A zero radius makes one step,
        // and the cap of 4096 bounds the work at the price of longer steps.
        int steps = stepLength > 0.0f ? (int)(Length3(d3) / stepLength + 1.0f) : 1;
        if (steps < 1 || steps > 4096) steps = steps < 1 ? 1 : 4096;
        int collisions = 0;
        const float ms = Scale(actor);
        bool stop = false;
        for (int j = 0; j < steps && !stop; ++j) {
            // The position is rebuilt from prev and delta at each substep, so a push lasts just
            // because delta is updated along with it.
            for (int k = 0; k < 3; ++k) pos[k] = prev[k] + (float)(j + 1) / (float)steps * delta[k];
            for (int ci = 0; ci < candidates.Count() && !stop; ++ci) {
                Actor* c = candidates[ci].Get();
                if (!c || !(c->flags & ACTOR_FLAG_STATIC) || !HasEdges(c)) continue;
                const float cs = Scale(c);
                float moverBand[2] = {Edges(actor).band_min_z * ms + pos[2], Edges(actor).band_max_z * ms + pos[2]};
                float otherBand[2] = {Edges(c).band_min_z * cs, Edges(c).band_max_z * cs};
                if (moverBand[1] < otherBand[0] || otherBand[1] < moverBand[0]) continue;
                const float* cw = c->transform.node.world_position;
                float hx = pos[0] - cw[0], hy = pos[1] - cw[1];
                // A cheap circle test in world space comes first; the box test after it needs the
                // matrix.
                float reach = ActorEdgeReach(c) + r;
                if (hx * hx + hy * hy > reach * reach) continue;
                // The quick rejection asks the outline's own box: a static actor's bounds are its
                // model's, which may be smaller than the outline it collides with (a wall end's post
                // stands in a full cell's box, and walkers slid into the box past the post).
                float local[3];
                ApplyPoint(c->transform.node.inverse_world_matrix, pos, local);
                float outlineMin[3], outlineMax[3];
                Edges(c).GetBounds(outlineMin, outlineMax);
                const float stepX = delta[0] / steps, stepY = delta[1] / steps;
                // Local units are world units divided by the scale. A radius of 10, a substep of
                // 4.6 and a scale of 2 give a margin of 7.3.
                const float margin = (r + sqrtf(stepX * stepX + stepY * stepY)) / cs;
                if (local[0] < outlineMin[0] - margin || local[0] > outlineMax[0] + margin ||
                    local[1] < outlineMin[1] - margin || local[1] > outlineMax[1] + margin) {
                    ++stats->bounding_box_rejections;
                    continue;
                }
                if (!ShouldCollide(actor, c)) continue;
                ++stats->narrow_phase_tests;
                float push[2];
                // The circle is tested in the collider's local space, so the radius is divided by
                // the scale and the push has to be turned back to world space afterwards.
                if (!c->type->collider.CollideCircle(local, r / cs, push)) continue;
                float lp[3] = {push[0], push[1], 0.0f}, wpush[3];
                ApplyDirection(c->transform.node.world_matrix, lp, wpush);
                float pl = sqrtf(wpush[0] * wpush[0] + wpush[1] * wpush[1]);
                // A push this short has no reliable direction, and the division by pl below would
                // fail on zero.
                if (!(pl > 1e-6f)) continue;
                if (collisions >= 5) {
                    // The sixth contact of one move: back to where the move began, pushed out.
                    pos[0] = prev[0], pos[1] = prev[1], pos[2] = prev[2];
                    ApplyPoint(c->transform.node.inverse_world_matrix, pos, local);
                    // A zero delta leaves the actor at its start, unless it overlaps this outline
                    // even there; then delta holds just the push out. No handler is called on this
                    // path.
                    delta[0] = delta[1] = delta[2] = 0.0f;
                    if (c->type->collider.CollideCircle(local, r / cs, push)) {
                        float bp[3] = {push[0], push[1], 0.0f}, wp[3];
                        ApplyDirection(c->transform.node.world_matrix, bp, wp);
                        float l = sqrtf(wp[0] * wp[0] + wp[1] * wp[1]);
                        pos[0] -= wp[0], pos[1] -= wp[1];
                        if (l > 1e-6f) pos[0] -= 0.02f * wp[0] / l, pos[1] -= 0.02f * wp[1] / l;
                        for (int k = 0; k < 3; ++k) delta[k] = pos[k] - prev[k];
                    }
                    // The break leaves the candidate loop, and stop ends the substeps as well.
                    stop = true;
                    break;
                }
                // n points from the mover into the outline, since the push is subtracted. The
                // extra 0.02 leaves a small gap. For wpush = (3, 4), pl is 5, n is (0.6, 0.8) and
                // pos moves by (-3.012, -4.016).
                float n[2] = {wpush[0] / pl, wpush[1] / pl};
                pos[0] -= wpush[0] + 0.02f * n[0];
                pos[1] -= wpush[1] + 0.02f * n[1];
                // delta now ends at the corrected point, so the rest of the move beyond this
                // contact is dropped.
                for (int k = 0; k < 3; ++k) delta[k] = pos[k] - prev[k];
                ActorCollision col;
                memset(&col, 0, sizeof col);
                col.mover = actor;
                col.other = c;
                memcpy(col.displacement, delta, sizeof delta);
                memcpy(col.displacement_again, delta, sizeof delta);
                col.resolve = true;
                for (int k = 0; k < 3; ++k)
                    col.contact_point[k] = (actor->transform.node.world_position[k] + cw[k]) * 0.5f;
                col.normal[0] = col.push_normal[0] = n[0];
                col.normal[1] = col.push_normal[1] = n[1];
                // Removes the speed along n and keeps the part along the edge, which makes the
                // actor slide. v = (10, 0) with n = (0.6, 0.8) has vn = 6 and becomes (6.4, -4.8).
                float vn = actor->velocity[0] * n[0] + actor->velocity[1] * n[1];
                actor->velocity[0] -= vn * n[0];
                actor->velocity[1] -= vn * n[1];
                // The handlers run after the position and velocity have been corrected and may
                // still change the velocity.
                Collide(&col, actor, c);
                if (!alive()) return;
                ++steps;
                // From the third contact of a move on, the actor is taken to be wedged and stops.
                // Coming after the handlers, this also overrides a speed they set.
                if (collisions >= 2) actor->velocity[0] = actor->velocity[1] = actor->velocity[2] = 0.0f;
                // The path has changed, so it is walked again; the loop's own increment makes j =
                // 1 the next substep. The limit on collisions keeps these restarts finite.
                j = 0;
                ++collisions;
            }
        }
    }
    // If the edge pass was skipped, pos still holds the start and the move is applied here;
    // otherwise delta carries the corrected path.
    for (int k = 0; k < 3; ++k) pos[k] = prev[k] + delta[k];
    if ((flags & ACTOR_FLAG_COLLIDE_AGAINST_STATIC_EDGES) && !projectile && !(flags & ACTOR_FLAG_STATIC)) {
        KeepInsideStage(this, actor, pos);
        // The box test for static outlines below reads delta, so it has to follow the border
        // clamp.
        for (int k = 0; k < 3; ++k) delta[k] = pos[k] - prev[k];
    }

    // Actor contacts.
    const bool staysOnGround = flags & ACTOR_FLAG_STAYS_ON_GROUND;
    float a2[2] = {prev[0], prev[1]};
    // Ground walkers are tested along a level line at z = -20, which is above z = 0, whatever
    // their own height does during the step.
    float e3[3] = {pos[0], pos[1], staysOnGround ? -20.0f : pos[2]};
    float a3[3] = {prev[0], prev[1], staysOnGround ? -20.0f : prev[2]};
    // A later hit replaces an earlier one, so at most one contact is resolved after the loop.
    Actor* other = nullptr;
    float contact[3] = {0, 0, 0}, normal[3] = {0, 0, 0};
    for (int ci = 0; ci < candidates.Count(); ++ci) {
        Actor* c = candidates[ci].Get();
        if (!c || !alive()) break;
        ++stats->broad_phase_candidates;
        const bool cStatic = c->flags & ACTOR_FLAG_STATIC;
        const bool cProjectile = c->flags & ACTOR_FLAG_PROJECTILE;
        // Movers with this flag had their test against static actors in the edge pass.
        if ((flags & ACTOR_FLAG_COLLIDE_AGAINST_STATIC_EDGES) && cStatic) continue;
        if (projectile && cProjectile) continue;
        // An actor and its owner pass through each other, whichever of the two is moving.
        if (c->ownerHandle.Get() == actor || actor->ownerHandle.Get() == c) continue;
        if (!ShouldCollide(actor, c)) continue;
        if (c->flags & ACTOR_FLAG_ONLY_VISIBLE_IN_EDITOR) continue;
        const float* cw = c->transform.node.world_position;
        // Two moving actors are separated through their velocities at once and do not set other.
        // Friends and projectiles are left out; a projectile tests for the hit during its own
        // move.
        if (!cStatic && !projectile) {
            if (actor->parameters.friend_group.IsFriendOfActor(c) || cProjectile) continue;
            ResolveActorOverlap(actor, c);
            continue;
        }
        if (!cStatic && projectile && !(flags & ACTOR_FLAG_STATIC)) {
            if (c->lifeState == 2 || (c->flags & ACTOR_FLAG_COLLECTIBLE)) continue;
            // The projectile's radius is added to the target's, so its path can be tested as a
            // line. Height is compared separately through the bands.
            float rr = c->cylinderRadius;
            if (actor->type->collider.type == ActorCollider::CYLINDER) rr += actor->cylinderRadius;
            if (actor->type->collider.type == ActorCollider::SPHERE) rr += actor->sphereRadius;
            float bm[2], bc[2];
            CylinderBand(actor, bm);
            CylinderBand(c, bc);
            if (CircleOverlapsSegment2D(cw, rr, a2, e3) && BandsOverlap(bm, bc)) {
                other = c;
                memcpy(contact, e3, sizeof contact);
                // The normal points from the target back to where the projectile started, and
                // stays zero if both coincide. The contact is the end of the path, not the point
                // of entry.
                float nx = prev[0] - cw[0], ny = prev[1] - cw[1], l = sqrtf(nx * nx + ny * ny);
                normal[0] = l > 0.0f ? nx / l : 0.0f;
                normal[1] = l > 0.0f ? ny / l : 0.0f;
                normal[2] = 0.0f;
            }
            continue;
        }
        // Reached for static candidates when the mover is a projectile or lacks the edge flag, and
        // for static projectiles against any candidate.
        switch (c->type->collider.type) {
            case ActorCollider::CYLINDER: {
                float bm[2], bc[2];
                CylinderBand(actor, bm);
                CylinderBand(c, bc);
                if (CircleOverlapsSegment2D(c->cylinderCenter, c->cylinderRadius, a2, e3) && BandsOverlap(bm, bc)) {
                    other = c;
                    memcpy(contact, e3, sizeof contact);
                    float nx = prev[0] - c->cylinderCenter[0], ny = prev[1] - c->cylinderCenter[1];
                    float l = sqrtf(nx * nx + ny * ny);
                    normal[0] = l > 0.0f ? nx / l : 0.0f;
                    normal[1] = l > 0.0f ? ny / l : 0.0f;
                    normal[2] = 0.0f;
                }
                break;
            }
            case ActorCollider::EDGES: {
                // Rejects by box before the costlier ray test. On each axis the box grows by the
                // radius and the movement: a half extent of 50, r = 10 and a delta of 5 admit an
                // end point up to 65 from the centre.
                bool inBox = true;
                for (int k = 0; k < 3; ++k)
                    inBox = inBox && fabsf(e3[k] - c->boundsCenter[k]) <= r + fabsf(delta[k]) + c->boundsHalfExtents[k];
                if (!inBox) {
                    ++stats->bounding_box_rejections;
                    break;
                }
                ++stats->narrow_phase_tests;
                // The model instance takes world points, applies its own inverse transform and
                // answers the hit point and unit normal in world space.
                float hit[3], hn[3];
                if (c->modelInstance.RayIntersect(a3, e3, hit, hn)) {
                    other = c;
                    memcpy(contact, hit, sizeof contact);
                    memcpy(normal, hn, sizeof normal);
                }
                break;
            }
            default:
                break;
        }
    }
    if (!other || !alive()) return;
    // The handlers, the impact and the damage below may delete the other actor, so it is fetched
    // again through this handle.
    ActorHandle otherHandle(other);
    ActorCollision col;
    memset(&col, 0, sizeof col);
    col.mover = actor;
    col.other = other;
    memcpy(col.contact_point, contact, sizeof contact);
    memcpy(col.normal, normal, sizeof normal);
    col.resolve = true;
    Collide(&col, actor, other);
    // If a handler cleared resolve, the actor stays at the end of its path and keeps its velocity
    // as the handlers left it.
    if (!col.resolve || !alive() || !(other = otherHandle.Get())) return;
    // The end of the path, kept for a projectile that survives its hit and flies on.
    const float s[3] = {pos[0], pos[1], pos[2]};
    // A ground walker keeps its starting z, because its contact height comes from the level test
    // line and not from the ground.
    pos[0] = contact[0], pos[1] = contact[1], pos[2] = staysOnGround ? prev[2] : contact[2];
    if (other->type->physicsMaterial && actor->type->physicsMaterial)
        PhysicsMaterial::SpawnImpact(other->type->physicsMaterial, other, actor, actor->velocity, contact, normal);
    if (!alive() || !(other = otherHandle.Get())) return;
    if (!projectile) {
        if (staysOnGround) {
            // The normal is made unit length in the plane, so a slanted face still moves the
            // walker 0.1 sideways. Its velocity is left as it is, without a bounce.
            float l = sqrtf(normal[0] * normal[0] + normal[1] * normal[1]);
            if (l > 0.0f) pos[0] += 0.1f * normal[0] / l, pos[1] += 0.1f * normal[1] / l;
            return;
        }
        for (int k = 0; k < 3; ++k) pos[k] += 0.1f * normal[k];
        Bounce(actor, normal);
        return;
    }
    for (int k = 0; k < 3; ++k) pos[k] += 0.1f * normal[k];
    if (other->parameters.ai) other->parameters.ai->OnBumpedBy(other, actor, &col);
    if (!alive()) return;
    other = otherHandle.Get();
    if (!other) return;
    // Only static targets can be bounced off. The second shift brings the distance from the
    // surface to 0.2, and launchTransform is taken again from the bounce point before the velocity
    // turns.
    if ((other->flags & ACTOR_FLAG_STATIC) && actor->parameters.ai &&
        actor->parameters.ai->ShouldBounceOff(actor, other, &col)) {
        for (int k = 0; k < 3; ++k) pos[k] += 0.1f * normal[k];
        actor->launchTransform = actor->transform.node;
        Bounce(actor, normal);
        return;
    }
    // The target gains the projectile's velocity times its share of the total mass: mass 1 at
    // speed 100 against mass 9 adds 10. Static or massless targets gain nothing. This comes before
    // the damage, which may remove either actor.
    if (!(other->flags & ACTOR_FLAG_STATIC) && actor->parameters.mass > 0.0f && other->parameters.mass > 0.0f) {
        float share = actor->parameters.mass / (actor->parameters.mass + other->parameters.mass);
        other->velocity[0] += actor->velocity[0] * share;
        other->velocity[1] += actor->velocity[1] * share;
        if (other->flags & ACTOR_FLAG_STAYS_ON_GROUND)
            other->velocity[2] = 0.0f;
        else
            other->velocity[2] += actor->velocity[2] * share;
    }
    DealDamage(actor, other, 1, actor->parameters.damage + actor->parameters.bonusDamage);
    if (!alive()) return;
    other = otherHandle.Get();
    // Survival needs a target that still exists after the damage and an AI that answers true; in
    // the other cases the projectile is killed. A survivor goes back to the end of its path, as if
    // the contact had not stopped it.
    bool survives = other && actor->parameters.ai && actor->parameters.ai->OnHitActor(actor, other);
    if (!alive()) return;
    if (!survives)
        KillActor(actor);
    else
        pos[0] = s[0], pos[1] = s[1], pos[2] = s[2];
}
