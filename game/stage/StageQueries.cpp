// The stage's spatial questions: ray casts, line of sight, the walkability sweep, radius and
// rectangle queries and nearest-actor searches. Broad phase through the spatial database, then
// cheap sphere and box rejections before any collider or mesh test.
#include <float.h>
#include <math.h>
#include <string.h>

#include <vector>

#include "actors/ActorCollider.h"
#include "actors/ActorCollision.h"
#include "actors/ActorAI.h"
#include "actors/ActorType.h"
#include "actors/FriendGroup.h"
#include "stage/Stage.h"

namespace {

const int kCapsuleCapacity = 12288;
const uint32_t kKindActor = 1u << STAGE_OBJECT_ACTOR;

// The matrix is stored by rows, with the translation in the fourth element of each row.
void ApplyPoint(const float* m, const float p[3], float out[3]) {
    for (int row = 0; row < 3; ++row)
        out[row] = m[row * 4] * p[0] + m[row * 4 + 1] * p[1] + m[row * 4 + 2] * p[2] + m[row * 4 + 3];
}

float Scale(const Actor* a) {
    float s = a->transform.node.scale;
    // Zero and NaN (the only value unequal to itself) become 1, because IsLineWalkable divides by
    // this scale.
    return s != 0.0f && s == s ? s : 1.0f;
}

// Capsule results live on the heap: 12288 pointers are too many for every caller's stack.
std::vector<StageObject*>& CapsuleBuffer() {
    // RayCast and IsLineWalkable share this one buffer, so a new capsule query overwrites the
    // pointers of the last. Code looping over it must not start another.
    static std::vector<StageObject*> buffer(kCapsuleCapacity);
    return buffer;
}

// A quick rejection: true means the sphere may be touched. Either end inside the sphere is enough.
// Otherwise the line is solved from f towards t, and the distance to t is not compared, so a
// sphere beyond t passes too and is left to the later tests.
bool SegmentTouchesSphere(const float c[3], float r, const float f[3], const float t[3]) {
    float fc[3] = {f[0] - c[0], f[1] - c[1], f[2] - c[2]};
    float tc[3] = {t[0] - c[0], t[1] - c[1], t[2] - c[2]};
    float r2 = r * r;
    if (fc[0] * fc[0] + fc[1] * fc[1] + fc[2] * fc[2] < r2) return true;
    if (tc[0] * tc[0] + tc[1] * tc[1] + tc[2] * tc[2] < r2) return true;
    float d[3] = {t[0] - f[0], t[1] - f[1], t[2] - f[2]};
    float l = sqrtf(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (l > 0.0f) d[0] /= l, d[1] /= l, d[2] /= l;
    float h = d[0] * fc[0] + d[1] * fc[1] + d[2] * fc[2];
    float disc = h * h + r2 - (fc[0] * fc[0] + fc[1] * fc[1] + fc[2] * fc[2]);
    if (disc < 0.0f) return false;
    float s = sqrtf(disc);
    // The line meets the sphere at distances -h - s and s - h from f. When the first is negative,
    // the sphere counts only if the second is not. For a sphere of radius 2 centred 10 ahead, h is
    // -10 and s is 2, so the hits lie at 8 and 12.
    if ((fabsf(disc) >= 1e-6f || h < 0.0f) && s + h > 0.0f) return s - h >= 0.0f;
    return true;
}

}  // namespace

int ActorQueryFilterInFriendGroup::Test(Actor* actor) {
    // An actor needs just one of the mask's bits. A missing group accepts nobody.
    return actor && group && (actor->flags & (uint32_t)flag_mask) != 0 && group->IsFriendOfActor(actor);
}

int ActorQueryFilterNotInFriendGroup::Test(Actor* actor) {
    // A missing group rejects everybody here as well, rather than treating all actors as
    // outsiders.
    return actor && group && (actor->flags & (uint32_t)flag_mask) != 0 && !group->IsFriendOfActor(actor);
}

// Returns how many points were written. The end e gives only the direction, so points beyond it
// are reported too. farPoint is written only when 2 is returned; callers must not read it
// otherwise.
int IntersectCircleSegment(const float c[3], const float o[3], const float e[3], float r, float nearPoint[3],
                           float farPoint[3]) {
    float d[3] = {e[0] - o[0], e[1] - o[1], e[2] - o[2]};
    float l = sqrtf(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (l > 0.0f) d[0] /= l, d[1] /= l, d[2] /= l;
    float oc[3] = {o[0] - c[0], o[1] - c[1], o[2] - c[2]};
    float h = d[0] * oc[0] + d[1] * oc[1] + d[2] * oc[2];
    float disc = h * h + r * r - (oc[0] * oc[0] + oc[1] * oc[1] + oc[2] * oc[2]);
    // Written as a negation so that a NaN also counts as a miss.
    if (!(disc >= 0.0f)) return 0;
    if (fabsf(disc) < 1e-6f && h >= 0.0f) {
        for (int k = 0; k < 3; ++k) nearPoint[k] = o[k] - h * d[k];
        return 1;
    }
    float s = sqrtf(disc);
    // Both crossings lie ahead of the start, which is therefore outside the sphere.
    if (s + h <= 0.0f) {
        for (int k = 0; k < 3; ++k) {
            nearPoint[k] = o[k] + (-h - s) * d[k];
            farPoint[k] = o[k] + (s - h) * d[k];
        }
        return 2;
    }
    if (s - h < 0.0f) return 0;
    // The start is inside the sphere, so the single point is where the line leaves it. From the
    // centre of a sphere of radius 2, that is 2 units along.
    for (int k = 0; k < 3; ++k) nearPoint[k] = o[k] + (s - h) * d[k];
    return 1;
}

// Finds the nearest collider hit among actors that carry all the required flags and whose
// lifeState is not 2. The capsule query gathers candidates, the bounding sphere thins them out and
// the collider decides. A miss returns a zeroed result with a null actor.
Stage::RayCastResult Stage::RayCast(const float from[3], const float to[3], uint32_t required) {
    RayCastResult result;
    memset(&result, 0, sizeof result);
    ++DebugStats::Get()->line_of_sight_tests;
    if (!spatial_database) return result;
    std::vector<StageObject*>& buffer = CapsuleBuffer();
    SpatialQuery query{(int32_t)kKindActor, nullptr, buffer.data(), 0, kCapsuleCapacity};
    spatial_database->QueryCapsule(&query, from, to, 1.0f);
    float best = FLT_MAX;
    for (int i = 0; i < query.count; ++i) {
        Actor* a = static_cast<Actor*>(buffer[i]);
        if ((a->flags & required) != required || a->lifeState == 2 || !a->type) continue;
        float dc[3] = {a->sphereCenter[0] - from[0], a->sphereCenter[1] - from[1], a->sphereCenter[2] - from[2]};
        const float radius = ActorBoundingRadius(a);
        // best holds a squared distance. With a hit at 10 units and a radius of 3, a centre more
        // than 13 units away cannot give a nearer hit, so it is skipped.
        if (sqrtf(dc[0] * dc[0] + dc[1] * dc[1] + dc[2] * dc[2]) > radius + sqrtf(best)) continue;
        float n[3], f[3];
        if (!IntersectCircleSegment(a->sphereCenter, from, to, radius, n, f)) continue;
        ColliderHit hit;
        if (!a->type->collider.RayIntersectTransformed(&hit, from, to, a->transform.node.world_matrix,
                                                       a->transform.node.inverse_world_matrix))
            continue;
        float hd[3] = {hit.point[0] - from[0], hit.point[1] - from[1], hit.point[2] - from[2]};
        float d2 = hd[0] * hd[0] + hd[1] * hd[1] + hd[2] * hd[2];
        if (d2 < best) {
            best = d2;
            result.hit = true;
            result.actor = a;
            memcpy(result.point, hit.point, sizeof hit.point);
            memcpy(result.normal, hit.normal, sizeof hit.normal);
        }
    }
    float l = sqrtf(result.normal[0] * result.normal[0] + result.normal[1] * result.normal[1] +
                    result.normal[2] * result.normal[2]);
    // A miss leaves the normal at zero, which must not be divided by its length.
    if (l > 0.0f)
        for (float& v : result.normal) v /= l;
    return result;
}

Actor* Stage::RayCastHitPoint(const float from[3], const float to[3], float outPoint[3], uint32_t required) {
    RayCastResult r = RayCast(from, to, required);
    // A miss writes zeros here, so the returned actor, not the point, tells whether anything was
    // hit.
    if (outPoint) memcpy(outPoint, r.point, sizeof r.point);
    return r.actor;
}

// Any one excluded flag removes an actor, while all the required flags must be present. Only solid
// actors with a model can block, and the first mesh hit ends the search. Without a spatial
// database the line counts as clear.
bool Stage::IsLineOfSightClear(const float from[3], const float to[3], uint32_t required, uint32_t excluded) {
    DebugStats* stats = DebugStats::Get();
    ++stats->line_of_sight_tests;
    if (!spatial_database) return true;
    StageObject* found[kQueryCapacity];
    SpatialQuery query{(int32_t)kKindActor, nullptr, found, 0, kQueryCapacity};
    // The box is centred on the midpoint and spans both ends in x and y. The large z extent leaves
    // height to the sphere, box and mesh tests.
    spatial_database->QueryBox(&query, (from[0] + to[0]) * 0.5f, (from[1] + to[1]) * 0.5f, 0.0f, fabsf(to[0] - from[0]),
                               fabsf(to[1] - from[1]), 350000.0f);
    // Projectiles and editor-only actors do not block, whatever the caller excludes.
    const uint32_t skip = excluded | ACTOR_FLAG_PROJECTILE | ACTOR_FLAG_ONLY_VISIBLE_IN_EDITOR;
    float direction[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
    for (int i = 0; i < query.count; ++i) {
        Actor* a = static_cast<Actor*>(found[i]);
        ++stats->broad_phase_candidates;
        if ((a->flags & skip) || !(a->flags & ACTOR_FLAG_SOLID) || (a->flags & required) != required) continue;
        if (!a->type || !a->type->GetModel()) continue;
        if (!SegmentTouchesSphere(a->sphereCenter, ActorBoundingRadius(a), from, to)) continue;
        float bmin[3], bmax[3];
        for (int k = 0; k < 3; ++k) {
            bmin[k] = a->boundsCenter[k] - a->boundsHalfExtents[k];
            bmax[k] = a->boundsCenter[k] + a->boundsHalfExtents[k];
        }
        if (!RayIntersectsBox(from, direction, bmin, bmax)) {
            ++stats->bounding_box_rejections;
            continue;
        }
        ++stats->narrow_phase_tests;
        // The model instance takes world points and applies its own inverse transform.
        float point[3], normal[3];
        if (a->modelInstance.RayIntersect(from, to, point, normal)) return false;
    }
    return true;
}

bool Stage::IsLineOfSightClearBetweenActors(Actor* a, Actor* b) {
    if (!a || !b) return false;
    float from[3], to[3];
    a->GetWorldPosition(from);
    b->GetWorldPosition(to);
    // Z grows downwards, so subtracting the half height raises the end point above the actor's
    // position.
    from[2] -= a->cylinderHalfHeight;
    to[2] -= b->cylinderHalfHeight;
    // Both actors lose the solid bit during the test, so neither blocks its own line. Both values
    // are saved before either is cleared; if a and b are the same actor, its bit still comes back.
    uint32_t fa = a->flags, fb = b->flags;
    a->flags &= ~(uint32_t)ACTOR_FLAG_SOLID;
    b->flags &= ~(uint32_t)ACTOR_FLAG_SOLID;
    bool clear = IsLineOfSightClear(from, to, ACTOR_FLAG_SOLID, ACTOR_FLAG_SEETHROUGH);
    // Only the solid bit is restored from the saved value, so a change to another flag during the
    // test is kept.
    b->flags = (b->flags & ~(uint32_t)ACTOR_FLAG_SOLID) | (fb & ACTOR_FLAG_SOLID);
    a->flags = (a->flags & ~(uint32_t)ACTOR_FLAG_SOLID) | (fa & ACTOR_FLAG_SOLID);
    return clear;
}

bool Stage::IsLineOfSightClearIgnoring(const float from[3], const float to[3], Actor* ignored) {
    uint32_t saved = ignored ? ignored->flags : 0;
    if (ignored) ignored->flags &= ~(uint32_t)ACTOR_FLAG_SOLID;
    bool clear = IsLineOfSightClear(from, to, ACTOR_FLAG_SOLID, ACTOR_FLAG_SEETHROUGH);
    if (ignored) ignored->flags = (ignored->flags & ~(uint32_t)ACTOR_FLAG_SOLID) | (saved & ACTOR_FLAG_SOLID);
    return clear;
}

// Slides a circle of the walker's radius along the line and tests it against the collider edges of
// static solid actors. Doors are collected instead of blocking when the caller passes both doors
// and doorCount; otherwise they block like the rest. True can therefore mean that the way leads
// through the listed doors.
bool Stage::IsLineWalkable(const float from[2], const float to[2], Actor** doors, int* doorCount, int doorCapacity,
                           float radius, float z) {
    if (doorCount) *doorCount = 0;
    if (!spatial_database) return true;
    // A walker narrower than 0.01 samples as 0.01 (no division by zero).
    if (!(radius >= 0.01f)) radius = 0.01f;
    float a[3] = {from[0], from[1], z}, b[3] = {to[0], to[1], z};
    std::vector<StageObject*>& buffer = CapsuleBuffer();
    SpatialQuery query{(int32_t)kKindActor, nullptr, buffer.data(), 0, kCapsuleCapacity};
    // The capsule's width is its full breadth: the walker's radius on each side of the line.
    spatial_database->QueryCapsule(&query, a, b, 2.0f * radius);
    float dx = b[0] - a[0], dy = b[1] - a[1];
    // Samples lie at most 0.9 radius apart, so neighbouring circles overlap. A line of 10 with
    // radius 1 gives 12 steps, about 0.83 each.
    float steps = sqrtf(dx * dx + dy * dy) / (radius * 0.9f) + 1.0f;
    if (!(steps >= 0.0f) || query.count == 0) return true;
    // The cap keeps the conversion to int in range for a very long line or a tiny radius.
    int n = steps > 1e6f ? 1000000 : (int)steps;
    for (int i = 0; i <= n; ++i) {
        float t = n > 0 ? (float)i / (float)n : 0.0f;
        float p[3] = {a[0] + t * dx, a[1] + t * dy, z};
        for (int c = 0; c < query.count; ++c) {
            Actor* actor = static_cast<Actor*>(buffer[c]);
            if ((actor->flags & (ACTOR_FLAG_STATIC | ACTOR_FLAG_SOLID)) != (ACTOR_FLAG_STATIC | ACTOR_FLAG_SOLID))
                continue;
            if (!actor->type || actor->type->collider.edge_list.Count() == 0) continue;
            const ColliderEdgeList& edges = actor->type->collider.edge_list;
            const float s = Scale(actor);
            const float* w = actor->transform.node.world_position;
            // The edges apply only within a height band, scaled and moved with the actor: a band
            // of -3 to 0 at scale 2 and height 10 covers 4 to 10. The comparison below takes min
            // and max because a negative scale swaps the ends.
            float lo = edges.band_min_z * s + w[2], hi = edges.band_max_z * s + w[2];
            if (z < fminf(lo, hi) || z > fmaxf(lo, hi)) continue;
            // This circle check is cheaper than the transform and edge test that follow.
            float hx = p[0] - w[0], hy = p[1] - w[1], reach = radius + ActorEdgeReach(actor);
            if (hx * hx + hy * hy > reach * reach) continue;
            float local[3];
            ApplyPoint(actor->transform.node.inverse_world_matrix, p, local);
            // The test runs in the actor's own space, so the radius shrinks by the scale: a walker
            // of radius 1 against an actor of scale 2 is tested with 0.5.
            if (!actor->type->collider.CircleOverlapsEdges(local, radius / s)) continue;
            if (doors && doorCount && (actor->flags & ACTOR_FLAG_DOOR)) {
                bool listed = false;
                // Neighbouring samples meet the same door again, so it is listed once. When the
                // array is full, further doors are still passed but not recorded.
                for (int k = 0; k < *doorCount && !listed; ++k) listed = doors[k] == actor;
                if (!listed && *doorCount < doorCapacity) doors[(*doorCount)++] = actor;
                continue;
            }
            return false;
        }
    }
    return true;
}

int Stage::QueryStageObjectsInsideRectangle(StageObject** results, int* capacity, int32_t kindMask, float x, float y,
                                            float w, float h) {
    if (!spatial_database || !results || !capacity) return 0;
    // The capacity is only read through its pointer; the number found is the return value.
    SpatialQuery query{kindMask, nullptr, results, 0, *capacity};
    spatial_database->QueryBox(&query, x, y, 0.0f, w, h, 350000.0f);
    return query.count;
}

int Stage::QueryStageObjectsInRadius(StageObject** results, int* capacity, int32_t kindMask, float x, float y,
                                     float radius) {
    if (!spatial_database || !results || !capacity) return 0;
    SpatialQuery query{kindMask, nullptr, results, 0, *capacity};
    spatial_database->QuerySphere(&query, x, y, 0.0f, radius);
    return query.count;
}

// No capacity is passed, so results must have room for kQueryCapacity entries. The other actor
// radius queries and FindNearestActor all run through here.
int Stage::QueryActorsWithFilter(Actor** results, ActorQueryFilter* filter, float x, float y, float radius) {
    if (!spatial_database || !results) return 0;
    ActorQueryFilter keepAll;
    SpatialQueryFilterActorQueryFilter wrap(filter ? filter : &keepAll);
    // The query writes StageObject pointers straight into the Actor array. That holds only while
    // the mask admits nothing but actors and StageObject sits at the start of Actor.
    SpatialQuery query{(int32_t)kKindActor, &wrap, reinterpret_cast<StageObject**>(results), 0, kQueryCapacity};
    spatial_database->QuerySphere(&query, x, y, 0.0f, radius);
    return query.count;
}

int Stage::QueryActorsInRadius(Actor** results, float x, float y, float radius) {
    return QueryActorsWithFilter(results, nullptr, x, y, radius);
}

int Stage::QueryActorsInRadiusWithFlags(Actor** results, uint32_t flags, float x, float y, float radius) {
    ActorQueryFilterFlags filter;
    filter.flag_mask = (int32_t)flags;
    return QueryActorsWithFilter(results, &filter, x, y, radius);
}

Actor* Stage::FindNearestActor(ActorQueryFilter* filter, float x, float y, float radius) {
    static Actor* ring[8][kQueryCapacity];
    static int next = 0;
    // Each call takes the next of eight static lists, so a search started from within a filter's
    // Test does not overwrite this one until the ring has gone round.
    Actor** found = ring[next];
    next = (next + 1) % 8;
    int count = QueryActorsWithFilter(found, filter, x, y, radius);
    // Starts above the limit checked at the end, so an empty result returns null.
    float best = radius * radius + 1000.0f;
    Actor* nearest = nullptr;
    for (int i = 0; i < count; ++i) {
        Actor* a = found[i];
        const float* p = a->transform.node.world_position;
        // Squared centre distance less the squared cylinder radius, which favours wide actors: one
        // 11 away with radius 6 scores 85 and beats a point-sized one 10 away, which scores 100.
        // The same score must not exceed radius squared at the end.
        float m = (x - p[0]) * (x - p[0]) + (y - p[1]) * (y - p[1]) - a->cylinderRadius * a->cylinderRadius;
        if (m < best) {
            best = m;
            nearest = a;
        }
    }
    return best <= radius * radius ? nearest : nullptr;
}

Actor* Stage::GetActorById(const char* text) const {
    if (!text) return nullptr;
    const nArray<StageObject*>& actors = kind_lists[STAGE_OBJECT_ACTOR];
    for (int i = 0; i < actors.Count(); ++i) {
        // Actors without an id are skipped, so an empty text finds nothing. If ids repeat, the
        // first in the list wins.
        if (!actors[i]->id.IsEmpty() && strcmp(actors[i]->id.Get(), text) == 0) return static_cast<Actor*>(actors[i]);
    }
    return nullptr;
}

// Walks the marker list directly and needs no spatial database. A marker counts when the point is
// within its own radius plus the margin. A full array ends the walk, so list order rather than
// nearness decides which are kept.
int Stage::QueryMarkersInRadius(StageMarker** results, int capacity, float x, float y, float margin) const {
    int count = 0;
    const nArray<StageObject*>& markers = kind_lists[STAGE_OBJECT_MARKER];
    for (int i = 0; i < markers.Count() && count < capacity; ++i) {
        StageMarker* m = static_cast<StageMarker*>(markers[i]);
        const float* p = m->transform.node.world_position;
        float dx = x - p[0], dy = y - p[1];
        if (sqrtf(dx * dx + dy * dy) < m->radius + margin) results[count++] = m;
    }
    return count;
}

int Stage::QueryActorsInRadiusInFriendGroup(Actor** results, const FriendGroupRef* group, float x, float y,
                                            float radius) {
    ActorQueryFilterInFriendGroup filter(group);
    return QueryActorsWithFilter(results, &filter, x, y, radius);
}

int Stage::QueryActorsInRadiusNotInFriendGroup(Actor** results, const FriendGroupRef* group, float x, float y,
                                               float radius) {
    ActorQueryFilterNotInFriendGroup filter(group);
    return QueryActorsWithFilter(results, &filter, x, y, radius);
}

// Without mode, this is the nearest flagged actor outside the friend group, seen or not. With
// mode, the actor's AI must also see the target, and an actor without an AI gets null.
Actor* Stage::FindNearestEnemy(Actor* actor, bool mode, float radius) {
    if (!actor) return nullptr;
    const float* p = actor->transform.node.world_position;
    ActorQueryFilterNotInFriendGroup filter(&actor->parameters.friend_group);
    if (!mode) {
        filter.flag_mask = ACTOR_FLAG_FRIEND_OR_FOE;
        return FindNearestActor(&filter, p[0], p[1], radius);
    }
    Actor* found[kQueryCapacity];
    int count = QueryActorsWithFilter(found, &filter, p[0], p[1], radius);
    // Candidates are held by handle: the sight hook may delete actors.
    nArray<ActorHandle> candidates;
    for (int i = 0; i < count; ++i) candidates.Add(ActorHandle(found[i]));
    ActorHandle self(actor);
    Actor* best = nullptr;
    float bestDistance = FLT_MAX;
    for (int i = 0; i < candidates.Count(); ++i) {
        Actor* c = candidates[i].Get();
        // p points into the actor's own transform, so the actor must be known to exist before p or
        // its AI is used in each round.
        if (!self.Get()) return nullptr;
        if (!c || !(c->flags & ACTOR_FLAG_FRIEND_OR_FOE) || c->lifeState == 2) continue;
        const float* q = c->transform.node.world_position;
        float d = (q[0] - p[0]) * (q[0] - p[0]) + (q[1] - p[1]) * (q[1] - p[1]);
        // The sight check runs only for candidates nearer than the best seen so far.
        if (!(d < bestDistance)) continue;
        ActorAI* ai = actor->parameters.ai;
        if (ai && ai->CanSeeTarget(actor, c)) {
            best = c;
            bestDistance = d;
        }
    }
    ActorHandle chosen(best);
    return chosen.Get();
}

// Casts a ray from the camera through the screen point and cuts it with the horizontal plane at z.
// out is cleared first, so each failure returns zeros along with false.
bool Stage::ScreenPointToWorldAtHeight(float sx, float sy, float z, float out[3]) {
    out[0] = out[1] = out[2] = 0.0f;
    float screen[2] = {sx, sy}, point[3];
    view_camera.ScreenToRay(screen, point);
    const float* eye = view_camera.GetPosition();
    float d[3] = {point[0] - eye[0], point[1] - eye[1], point[2] - eye[2]};
    float l = sqrtf(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (!(l > 0.0f)) return false;
    for (float& v : d) v /= l;
    // The ray must point down (z grows downwards) and meet the plane in front of the camera.
    if (!(d[2] > 1e-6f)) return false;
    // With the eye at z -100, the plane at 0 and d[2] at 0.5, t is 200. A plane above the eye
    // gives a negative t and fails.
    float t = (z - eye[2]) / d[2];
    if (!(t >= 0.0f)) return false;
    for (int k = 0; k < 3; ++k) out[k] = eye[k] + t * d[k];
    // Sets the exact height, free of the rounding in the line above.
    out[2] = z;
    return true;
}

bool Stage::ScreenToWorldAtHeight(const float screen[2], float z, float out[3]) {
    return ScreenPointToWorldAtHeight(screen[0], screen[1], z, out);
}

bool Stage::ScreenToGround(float sx, float sy, float out[2]) {
    float p[3];
    // On a miss out becomes 0, 0, which is also a valid ground point, so callers must check the
    // return value.
    bool hit = ScreenPointToWorldAtHeight(sx, sy, 0.0f, p);
    out[0] = p[0];
    out[1] = p[1];
    return hit;
}

void Stage::WorldToScreen(const float point[3], float out[3]) { view_camera.WorldToScreen(point, out); }

void Stage::WorldToScreenGround(const float point[2], float out[3]) {
    float p[3] = {point[0], point[1], 0.0f};
    view_camera.WorldToScreen(p, out);
}
