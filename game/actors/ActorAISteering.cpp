// The base steering and targeting helpers every behaviour shares.
#include <atomic>
#include <cmath>

#include "actors/Actor.h"
#include "actors/ActorAI.h"
#include "core/Log.h"
#include "stage/SpatialDatabase.h"
#include "stage/Stage.h"

namespace {

// Both the limit given to the spatial query and the size of the arrays that receive its results.
// QueryActors takes no capacity, so its callers need arrays of this length.
const int kMaxNeighbours = 256;
ActorAI::NearestEnemyFinder s_findNearestEnemy = nullptr;
// Atomic, so the missing finder is logged once even when several threads ask for targets.
std::atomic<bool> s_finderReported{false};

// Actors whose bounds reach the circle, filtered; the count.
int QueryActors(Actor* actor, float radius, ActorQueryFilter* filter, Actor** out) {
    Stage* stage = actor->stage;
    if (!stage || !stage->spatial_database) return 0;
    const float* p = actor->transform.node.world_position;
    StageObject* results[kMaxNeighbours];
    SpatialQueryFilterActorQueryFilter wrapper(filter);
    SpatialQuery query = {1 << STAGE_OBJECT_ACTOR, filter ? &wrapper : nullptr, results, 0, kMaxNeighbours};
    stage->spatial_database->QuerySphere(&query, p[0], p[1], p[2], radius);
    for (int i = 0; i < query.count; ++i) out[i] = static_cast<Actor*>(results[i]);
    return query.count;
}

// Keeps a pointer to the friend group, so the group has to outlive the query that uses the filter.
class FriendsOf : public ActorQueryFilter {
public:
    explicit FriendsOf(const FriendGroupRef* r) : ref(r) {}
    int Test(Actor* actor) override { return ref->IsFriendOfActor(actor) ? 1 : 0; }
    const FriendGroupRef* ref;
};

// Gives a minus b without z, a vector from b towards a. Swapping the arguments turns a push into a
// pull.
void Planar(const Actor* a, const Actor* b, float out[2]) {
    out[0] = a->transform.node.world_position[0] - b->transform.node.world_position[0];
    out[1] = a->transform.node.world_position[1] - b->transform.node.world_position[1];
}

}  // namespace

void ActorAI::SetNearestEnemyFinder(NearestEnemyFinder finder) { s_findNearestEnemy = finder; }

// Sums pushes away from nearby friends, stronger the closer they are; the sum is not normalised.
// With a cylinder radius of 10 and an avoidance radius of 13, r is 20. A friend of radius 5 whose
// centre is 15 away leaves d at 10 and adds a push of length 15 * 0.5 / 10 = 0.75.
void ActorAI::SteerSeparation(Actor* actor, float out[2]) {
    out[0] = out[1] = 0.0f;
    if (!actor) return;
    float r = actor->cylinderRadius * 0.7f + actor->parameters.friend_avoidance_radius;
    FriendsOf filter(&actor->parameters.friend_group);
    Actor* near[kMaxNeighbours];
    int n = QueryActors(actor, r, &filter, near);
    for (int i = 0; i < n; ++i) {
        Actor* other = near[i];
        if (other == actor || (other->flags & ACTOR_FLAG_PROJECTILE) || other->lifeState == 2) continue;
        float diff[2];
        Planar(actor, other, diff);
        // Runs from this actor's centre to the other's edge, so it is negative when the centre
        // lies inside the other cylinder.
        float d = sqrtf(diff[0] * diff[0] + diff[1] * diff[1]) - other->cylinderRadius;
        if (d >= r) continue;
        if (d >= 0.1f) {
            out[0] += diff[0] * (1.0f - d / r) / d;
            out[1] += diff[1] * (1.0f - d / r) / d;
        } else {
            // Too close to divide by d, so the actor's own phase picks a unit direction; a phase
            // of 0.25 gives about (0, 1).
            out[0] += cosf(6.2831853f * actor->randomPhase);
            out[1] += sinf(6.2831853f * actor->randomPhase);
        }
    }
}

void ActorAI::SteerFollowLeader(Actor* actor, float out[2]) {
    out[0] = out[1] = 0.0f;
    Actor* leader = actor ? actor->ownerHandle.Get() : nullptr;
    if (!leader || leader == actor) return;
    float d[2];
    Planar(leader, actor, d);
    const float length = sqrtf(d[0] * d[0] + d[1] * d[1]);
    // The negated test rejects NaN as well as a leader at the same spot, leaving (0, 0).
    if (!(length > 1e-6f) || !std::isfinite(length)) return;
    out[0] = d[0] / length;
    out[1] = d[1] / length;
}

void ActorAI::SteerAroundObstacles(Actor* actor, float out[2]) {
    out[0] = out[1] = 0.0f;
    if (!actor) return;
    SteerAroundObstaclesAt(actor, actor->transform.node.world_position, actor->cylinderRadius, out);
}

// Only 35% of an obstacle's radius counts. With radius 9, R is 10; an obstacle of radius 10 whose
// centre is 8.5 away gives d = 5 and a push of length 0.85.
void ActorAI::SteerAroundObstaclesAt(Actor* actor, const float point[3], float radius, float out[2]) {
    out[0] = out[1] = 0.0f;
    if (!actor || !actor->stage || !actor->stage->spatial_database) return;
    float R = radius + 1.0f;
    ActorQueryFilterFlags filter;
    filter.flag_mask = ACTOR_FLAG_STATIC;
    StageObject* results[kMaxNeighbours];
    SpatialQueryFilterActorQueryFilter wrapper(&filter);
    SpatialQuery query = {1 << STAGE_OBJECT_ACTOR, &wrapper, results, 0, kMaxNeighbours};
    actor->stage->spatial_database->QuerySphere(&query, point[0], point[1], point[2], R);
    for (int i = 0; i < query.count; ++i) {
        Actor* other = static_cast<Actor*>(results[i]);
        if (other == actor || !(other->flags & ACTOR_FLAG_SOLID)) continue;
        float diff[2] = {point[0] - other->transform.node.world_position[0],
                         point[1] - other->transform.node.world_position[1]};
        float d = sqrtf(diff[0] * diff[0] + diff[1] * diff[1]) - 0.35f * other->cylinderRadius;
        if (d >= R) continue;
        if (d >= 0.1f) {
            out[0] += diff[0] * (1.0f - d / R) / d;
            out[1] += diff[1] * (1.0f - d / R) / d;
        } else {
            out[0] += 1.0f;
        }
    }
}

// Tries the current target first, then the nearest visible enemy within the aggro radius, then the
// target of a friend of the same type. What it finds is stored in the handle, so the next call can
// return early without a search.
Actor* ActorAI::AcquireTarget(Actor* actor) {
    if (!actor) return nullptr;
    if (Actor* current = actor->targetHandle.Get()) {
        if (current->lifeState != 2) return current;
        actor->targetHandle.Clear();
    }
    if (s_findNearestEnemy) {
        if (Actor* enemy = s_findNearestEnemy(actor, actor->parameters.aggro_radius, true)) {
            actor->targetHandle.Set(enemy);
            return enemy;
        }
    } else if (!s_finderReported.exchange(true)) {
        VQ_Log(1, "Nearest-enemy queries are not available yet: actors find targets only through friends.");
    }
    FriendsOf filter(&actor->parameters.friend_group);
    Actor* near[kMaxNeighbours];
    int n = QueryActors(actor, 2.0f * actor->parameters.friend_avoidance_radius, &filter, near);
    for (int i = 0; i < n; ++i) {
        Actor* other = near[i];
        if (other == actor || other->type != actor->type) continue;
        if (Actor* borrowed = other->targetHandle.Get()) {
            actor->targetHandle.Set(borrowed);
            break;
        }
    }
    return actor->targetHandle.Get();
}

// Not a pure query: AcquireTarget may clear or replace the actor's target on the way.
void ActorAI::GetDirectionToTarget(Actor* actor, float out[2]) {
    out[0] = out[1] = 0.0f;
    Actor* target = AcquireTarget(actor);
    if (!target) return;
    float diff[2];
    Planar(target, actor, diff);
    float length = sqrtf(diff[0] * diff[0] + diff[1] * diff[1]);
    if (length > 0.0f) {
        out[0] = diff[0] / length;
        out[1] = diff[1] / length;
    }
}
