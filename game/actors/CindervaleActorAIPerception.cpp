// Perception and locomotion of the shared combat AI: the aim point, sight inside a field of
// vision, the nearest visible enemy, path following, turning, separation and fire avoidance.
#include <math.h>

#include "actors/AIHelpers.h"
#include "actors/Actor.h"
#include "actors/CindervaleAIState.h"
#include "actors/CindervaleActorAI.h"
#include "actors/CombatAttributes.h"
#include "actors/CombatServices.h"
#include "actors/FriendGroup.h"
#include "actors/NavigationGrid.h"
#include "stage/Stage.h"

namespace {

const float kPi = 3.14159265f;
const float kTwoPi = 6.2831855f;
// Players are not seen in the first second of a level.
const int32_t kPlayerGraceMilliseconds = 1000;

bool IsFoF(const Actor* a) { return a && (a->flags & ACTOR_FLAG_FRIEND_OR_FOE); }
// Accepts a null actor and falls back to the global stage when the actor has none. The result can
// still be null, so callers test it before use.
Stage* StageOf(const Actor* a) { return a && a->stage ? a->stage : Stage::Get(); }

// The default eye point: the actor's position, raised to 0.6 of its box above the box centre.
void DefaultAimPoint(const Actor* a, float out[3]) {
    a->GetWorldPosition(out);
    // Subtracting raises the point because up is negative z here: a box centred at z -20 with a
    // half extent of 20 gives an eye at -32. Only z is replaced; x and y stay those of the world
    // position.
    out[2] = a->boundsCenter[2] - 0.6f * a->boundsHalfExtents[2];
}

// Takes the actor out of solid tests while a sight line is traced. Each call must be paired with
// RestoreSolid using the same saved value. Only the solid bit is saved, so other flags changed in
// between survive, and nested pairs on one actor unwind correctly: the inner pair saves and
// restores a cleared bit.
void ClearSolid(Actor* a, uint32_t* saved) {
    *saved = a->flags & ACTOR_FLAG_SOLID;
    a->flags &= ~(uint32_t)ACTOR_FLAG_SOLID;
}
void RestoreSolid(Actor* a, uint32_t saved) { a->flags = (a->flags & ~(uint32_t)ACTOR_FLAG_SOLID) | saved; }

// Returns the new facing after one step toward goal, going the short way round and limited to
// turn_speed * dt. With a speed of 3 and dt 0.1 the limit is 0.3 rad: a difference of 1 turns by
// 0.3, while one of 0.2 lands exactly on the goal instead of overshooting.
float TurnStep(Actor* actor, float goal, float dt) {
    const float facing = actor->transform.node.GetAngle();
    const float step = actor->parameters.turn_speed * dt;
    const float d = AIHelpers::WrappedAngleDifference(goal, facing);
    return fabsf(d) < fabsf(step) ? facing + d : facing + copysignf(fabsf(step), d);
}

}  // namespace

void CindervaleActorAI::GetAimPoint(Actor* actor, float out[3]) {
    out[0] = out[1] = out[2] = 0.0f;
    if (actor) DefaultAimPoint(actor, out);
}

void CindervaleActorAI::AimPointOf(Actor* actor, float out[3]) {
    out[0] = out[1] = out[2] = 0.0f;
    if (!actor) return;
    // The cast yields null both for a missing AI and for one outside this class family, and both
    // get the default eye point. Otherwise the virtual call lets an override supply the point.
    CindervaleActorAI* ai = dynamic_cast<CindervaleActorAI*>(actor->parameters.ai);
    if (ai)
        ai->GetAimPoint(actor, out);
    else
        DefaultAimPoint(actor, out);
}

// Runs the cheap angle test first, then traces from the observer's aim point to the given point.
// The observer is made non-solid for the trace so that its own body cannot block it.
bool CindervaleActorAI::HasLineOfSightTo(Actor* observer, const float point[3], bool useStaticMask,
                                         bool skipFieldOfVision, uint32_t flags, float fieldOfVision) {
    if (!observer || !point) return false;
    float eye[3];
    AimPointOf(observer, eye);
    if (!skipFieldOfVision) {
        // A negative fieldOfVision means the observer's own attribute is used.
        float fov = fieldOfVision >= 0.0f ? fieldOfVision : CombatAttributes::FieldOfVision(observer);
        // The limit is 0.01 below a full circle, so an all-round field skips the angle test.
        // Otherwise half the field lies on each side of the facing: a field of 2 rad accepts up to
        // 1 rad left or right.
        if (fov < 6.2731853f) {
            float angle = atan2f(point[1] - eye[1], point[0] - eye[0]);
            if (fabsf(AIHelpers::WrappedAngleDifference(angle, observer->transform.node.GetAngle())) > fov * 0.5f)
                return false;
        }
    }
    Stage* stage = StageOf(observer);
    // With no stage there is nothing to trace against, so the line counts as clear.
    if (!stage) return true;
    uint32_t saved;
    ClearSolid(observer, &saved);
    bool clear = stage->IsLineOfSightClear(
        eye, point, useStaticMask ? (ACTOR_FLAG_STATIC | ACTOR_FLAG_SOLID) : (uint32_t)ACTOR_FLAG_SOLID, flags);
    RestoreSolid(observer, saved);
    return clear;
}

// Adds the rules about the target to HasLineOfSightTo: hidden actors are rejected, and players
// need the grace time to be over and the observer to be on screen. A target without a combat state
// is treated as a non-player.
bool CindervaleActorAI::CanSeeActor(Actor* observer, Actor* target, bool useStaticMask, bool skipFieldOfVision,
                                    uint32_t flags, float fieldOfVision) {
    if (!observer || !target || EnhancementManager::IsActorHidden(observer, target)) return false;
    CindervaleAIState* ts = target->GetCindervaleState();
    if (ts && ts->player) {
        if (CindervaleGameServices::GetLevelTime() < kPlayerGraceMilliseconds) return false;
        Stage* stage = StageOf(observer);
        float p[3];
        observer->GetWorldPosition(p);
        // Enemies off screen never see players.
        if (!stage || !stage->view_camera.IsSphereInView(p, 40.0f)) return false;
    }
    float aim[3];
    DefaultAimPoint(target, aim);
    uint32_t saved;
    // The trace ends inside the target's box, so the target must not be solid or it would block
    // the view of itself. HasLineOfSightTo does the same for the observer.
    ClearSolid(target, &saved);
    bool seen = HasLineOfSightTo(observer, aim, useStaticMask, skipFieldOfVision, flags, fieldOfVision);
    RestoreSolid(target, saved);
    return seen;
}

Actor* CindervaleActorAI::FindTarget(Actor* actor, bool requireVisible, bool skipFieldOfVision, bool requireSolid,
                                     float radius) {
    Stage* stage = StageOf(actor);
    if (!actor || !stage) return nullptr;
    // A negative radius asks for the actor's own aggro radius.
    if (radius < 0.0f) radius = actor->parameters.aggro_radius;
    float p[3];
    actor->GetWorldPosition(p);
    Actor* found[Stage::kQueryCapacity];
    int count = stage->QueryActorsInRadiusNotInFriendGroup(found, &actor->parameters.friend_group, p[0], p[1], radius);
    const float fov = CombatAttributes::FieldOfVision(actor);
    Actor* best = nullptr;
    float bestDistance = 0.0f;
    for (int i = 0; i < count; ++i) {
        Actor* c = found[i];
        if (!IsFoF(c) || !AIHelpers::IsInUseAndAlive(c) || c == actor) continue;
        CindervaleAIState* cs = c->GetCindervaleState();
        if (cs && !cs->targetable) continue;
        if (requireSolid && !(c->flags & ACTOR_FLAG_SOLID)) continue;
        if (actor->parameters.friend_group.IsFriendOf(c->parameters.friend_group)) continue;
        if (EnhancementManager::IsTargetIgnored(actor, c)) continue;
        const float* q = c->transform.node.world_position;
        float dx = q[0] - p[0], dy = q[1] - p[1];
        float d = sqrtf(dx * dx + dy * dy);
        // Distance is compared before sight, so the costly trace runs only for candidates nearer
        // than the best so far. The best changes only after the sight test passes: a visible enemy
        // at 100 is kept when one at 80 turns out to be hidden. On equal distances the first found
        // wins.
        if (best && !(d < bestDistance)) continue;
        if (requireVisible && !CanSeeActor(actor, c, true, skipFieldOfVision, ACTOR_FLAG_SEETHROUGH, fov)) continue;
        best = c;
        bestDistance = d;
    }
    return best;
}

// Drops reached waypoints and writes a steering vector of length at most 1 to out. The weights a,
// b and c are the header's turnWeight, slowDownDistance and directWeight. False means no path or a
// blocked way ahead; arriving empties the path and still returns true, with out left at zero.
bool CindervaleActorAI::FollowPath(Actor* actor, nArray<PathPoint>* path, float out[2], bool checkWalkable, float a,
                                   float b, float c) {
    out[0] = out[1] = 0.0f;
    if (!actor || !path || path->IsEmpty()) return false;
    float p[3];
    actor->GetWorldPosition(p);
    const int count = path->Count();
    int n = count < 10 ? count : 10;
    // Without a pull toward the destination, only the next waypoint may be consumed, so corners
    // are not skipped.
    if (fabsf(c) < 1e-6f) n = 1;
    int k = 0;
    for (int j = 1; j <= n; ++j) {
        const PathPoint& q = (*path)[count - j];
        float dx = q.x - p[0], dy = q.y - p[1];
        // Keeps the furthest waypoint along the path that lies within 30 units. If the third is in
        // reach but the first two are not, k is 3 and all three are removed.
        if (dx * dx + dy * dy < 900.0f) k = j;
    }
    for (int j = 0; j < k; ++j) path->RemoveLast();
    if (!path->IsEmpty()) {
        const PathPoint& next = path->Last();
        const PathPoint& destination = (*path)[0];
        float dx = next.x - p[0], dy = next.y - p[1];
        float dl = sqrtf(dx * dx + dy * dy);
        float d[2] = {dl > 0.0f ? dx / dl : 0.0f, dl > 0.0f ? dy / dl : 0.0f};
        const float angle = actor->transform.node.GetAngle();
        float f[2] = {cosf(angle), sinf(angle)};
        float difference = fabsf(AIHelpers::WrappedAngleDifference(atan2f(d[1], d[0]), angle));
        // Weight of the current facing, from 1 when aligned with the waypoint down to a floor of
        // 0.01 when facing away. The fourth power makes it fall fast: at 90 degrees 0.5 becomes
        // 0.0625, so a badly turned actor is hardly carried along its old heading.
        float t = 1.0f - difference / kPi;
        t = t < 0.01f ? 0.01f : (t > 1.0f ? 1.0f : t);
        t = t * t * t * t * a;
        float ex = destination.x - p[0], ey = destination.y - p[1];
        float el = sqrtf(ex * ex + ey * ey);
        if (t > 0.0f && b > 0.0f) {
            // Fades the facing term near the destination, so momentum does not carry the actor
            // past it. With b at 200, a distance of 100 halves it, and it never drops below a
            // quarter.
            float slow = el / b;
            t *= slow < 0.25f ? 0.25f : (slow > 1.0f ? 1.0f : slow);
        }
        float e[2] = {el > 0.0f ? ex / el : 0.0f, el > 0.0f ? ey / el : 0.0f};
        for (int axis = 0; axis < 2; ++axis) out[axis] = d[axis] + t * (1.0f + c) * f[axis] + c * e[axis];
        float l = sqrtf(out[0] * out[0] + out[1] * out[1]);
        if (l > 1.0f) out[0] /= l, out[1] /= l;
    }
    CindervaleAIState* s = actor->GetCindervaleState();
    // The sweep is limited to one per 0.5 of the actor's clock. Calls in between return true
    // without testing the way ahead.
    if (checkWalkable && IsFoF(actor) && s && actor->clock - s->lastWalkCheckTime >= 0.5f) {
        s->lastWalkCheckTime = actor->clock;
        Stage* stage = StageOf(actor);
        const float radius = ActorRadius2D(actor);
        float from[2] = {p[0], p[1]};
        // Looks up to two radii ahead, less when the steering vector is shorter than 1.
        float to[2] = {p[0] + out[0] * 2.0f * radius, p[1] + out[1] * 2.0f * radius};
        float height = stage && stage->pathfinder ? stage->pathfinder->GetSweepHeight(s->pathfindingSizeClass) : -12.0f;
        if (stage && !stage->IsLineWalkable(from, to, nullptr, nullptr, 0, radius, height)) {
            out[0] = out[1] = 0.0f;
            return false;
        }
    }
    return true;
}

void CindervaleActorAI::TurnTowardsTarget(Actor* actor, float dt) {
    if (!actor || !actor->targetHandle.Get()) return;
    float goal = AIHelpers::GetAimAngleToTarget(actor);
    float facing = actor->transform.node.GetAngle();
    // Within 0.02 rad the facing snaps to the goal, otherwise it takes one limited step.
    float next = fabsf(facing - goal) >= 0.02f ? TurnStep(actor, goal, dt) : goal;
    actor->transform.node.SetAngle(next);
    actor->transform.node.UpdateWorldMatrix();
}

// Returns the resulting facing. A zero direction leaves the actor as it is, since atan2f would
// otherwise turn it toward angle 0.
float CindervaleActorAI::TurnTowardsDirection(Actor* actor, const float direction[2], float sway, float dt) {
    if (!actor) return 0.0f;
    float facing = actor->transform.node.GetAngle();
    if (fabsf(direction[0]) < 1e-6f && fabsf(direction[1]) < 1e-6f) return facing;
    float goal = atan2f(direction[1], direction[0]);
    // A non-zero sway keeps the actor stepping even when aligned, because the goal itself swings
    // by up to sway rad on each side. The random phase keeps actors from swaying in unison.
    if (fabsf(facing - goal) >= 0.02f || fabsf(sway) >= 1e-6f) {
        goal += sway * sinf(kTwoPi * actor->randomPhase + 5.0f * actor->clock);
        facing = TurnStep(actor, goal, dt);
    } else {
        facing = goal;
    }
    actor->transform.node.SetAngle(facing);
    actor->transform.node.UpdateWorldMatrix();
    return facing;
}

// Returns the sum of pushes away from nearby solid, living friends. The pointer refers to the
// actor's state, so its values change at the next recomputation.
const float* CindervaleActorAI::UpdateSeparation(Actor* actor, float dt) {
    static const float kZero[2] = {0.0f, 0.0f};
    CindervaleAIState* s = actor ? actor->GetCindervaleState() : nullptr;
    if (!s) return kZero;
    s->separationTimer += dt;
    // Between recomputations the cached vector is returned, which spares a stage query on each
    // call.
    if (s->separationTimer <= 0.05f) return s->separation;
    s->separationTimer = 0.0f;
    s->separation[0] = s->separation[1] = 0.0f;
    Stage* stage = StageOf(actor);
    if (!stage) return s->separation;
    float p[3];
    actor->GetWorldPosition(p);
    const float r = 0.7f * ActorRadius2D(actor) + actor->parameters.friend_avoidance_radius;
    Actor* found[Stage::kQueryCapacity];
    int count = stage->QueryActorsInRadiusInFriendGroup(found, &actor->parameters.friend_group, p[0], p[1], r);
    for (int i = 0; i < count; ++i) {
        Actor* o = found[i];
        if (o == actor || (o->flags & ACTOR_FLAG_PROJECTILE) || !AIHelpers::IsInUseAndAlive(o) ||
            !(o->flags & ACTOR_FLAG_SOLID))
            continue;
        const float* q = o->transform.node.world_position;
        float dx = p[0] - q[0], dy = p[1] - q[1];
        float dist = sqrtf(dx * dx + dy * dy) - ActorRadius2D(o);
        if (dist >= r) continue;
        float push[2];
        // Covers overlap too, where dist is negative. The weight below would divide by zero or
        // flip sign, so a fixed direction from the actor's random phase is used instead.
        if (dist < 0.1f) {
            push[0] = cosf(kTwoPi * actor->randomPhase);
            push[1] = sinf(kTwoPi * actor->randomPhase);
        } else {
            // The push fades to zero at r. With r 50, a friend of radius 20 and centres 45 apart,
            // dist is 25 and w is 0.02, giving a push of length 0.9.
            float w = (1.0f - dist / r) / dist;
            push[0] = dx * w;
            push[1] = dy * w;
        }
        // The actor with the lower phase yields half as much, so the two do not answer each other
        // with equal pushes.
        if (actor->randomPhase < o->randomPhase) push[0] *= 0.5f, push[1] *= 0.5f;
        s->separation[0] += push[0];
        s->separation[1] += push[1];
    }
    return s->separation;
}

// Steers away from actors of the fire group within 150 units, recomputed every 0.2 and cached in
// the actor's state between times.
const float* CindervaleActorAI::UpdateFireAvoidance(Actor* actor, float dt) {
    static const float kZero[2] = {0.0f, 0.0f};
    CindervaleAIState* s = actor ? actor->GetCindervaleState() : nullptr;
    if (!s) return kZero;
    s->fireAvoidanceTimer += dt;
    if (s->fireAvoidanceTimer < 0.2f) return s->fireAvoidance;
    s->fireAvoidanceTimer = 0.0f;
    Stage* stage = StageOf(actor);
    FriendGroup* fire = CindervaleGameServices::GetFireGroup();
    if (!stage || !fire) {
        s->fireAvoidance[0] = s->fireAvoidance[1] = 0.0f;
        return s->fireAvoidance;
    }
    FriendGroupRef ref;
    ref.Set(fire);
    float p[3];
    actor->GetWorldPosition(p);
    Actor* found[Stage::kQueryCapacity];
    int count = stage->QueryActorsInRadiusInFriendGroup(found, &ref, p[0], p[1], 150.0f);
    if (count == 0) {
        s->fireAvoidance[0] = s->fireAvoidance[1] = 0.0f;
        return s->fireAvoidance;
    }
    // Old avoidance decays instead of being cleared, which smooths the result. A steady push of w
    // per update builds up toward 4w; once no fire is in range the vector drops to zero at once.
    s->fireAvoidance[0] *= 0.75f;
    s->fireAvoidance[1] *= 0.75f;
    for (int i = 0; i < count; ++i) {
        Actor* f = found[i];
        if (f == actor) continue;
        const float c = f->parameters.aggro_radius;
        // Any fire found by the query raises awareness, even one too far away to push.
        s->awareness = 100.0f;
        const float* q = f->transform.node.world_position;
        float dx = q[0] - p[0], dy = q[1] - p[1];
        float dist = sqrtf(dx * dx + dy * dy);
        if (dist < 0.1f) {
            s->fireAvoidance[0] += cosf(kTwoPi * actor->randomPhase);
            s->fireAvoidance[1] += sinf(kTwoPi * actor->randomPhase);
        } else if (dist <= 3.0f * c) {
            // Full strength up to half the reach of 3c, then falling to 0.5 at its edge. With c at
            // 40 the reach is 120: the weight is 1 up to 60, 0.75 at 90 and 0.5 at 120, with no
            // push beyond.
            float w = 1.5f - dist / (3.0f * c);
            w = w > 1.0f ? 1.0f : w;
            s->fireAvoidance[0] -= w * dx / dist;
            s->fireAvoidance[1] -= w * dy / dist;
        }
    }
    return s->fireAvoidance;
}
