// The humanoid's actions outside a fight: standing idle, wandering and investigating, patrols,
// guarding a post, chasing the players, following the owner after conversion, falling into a pit
// and interaction animation loops. The aim angle is the transform angle (the turning operations
// move it); the body angle is the animation state's facing (the legs).
#include <math.h>

#include "actors/AIHelpers.h"
#include "actors/Actor.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/CombatAttributes.h"
#include "actors/HumanoidRenderer.h"
#include "ai/ActorAIHumanoid.h"
#include "ai/HumanoidActions.h"
#include "ai/HumanoidActionSupport.h"
#include "stage/KeyValue.h"
#include "stage/KeyValueStore.h"
#include "stage/Stage.h"

namespace {

const float kPi = 3.14159265358979f;
const float kTwoPi = 6.28318530717959f;
// The damage type that gives a falling body more speed and that a crushed victim receives.
const int kMelee = 7;

bool Burning(const HumanoidState* s) { return s->burnTime > 0.0f; }

float ReactionTime(Actor* actor) {
    CindervaleActorAttributesData* a = CindervaleActorAttributesData::Of(actor);
    return a ? HumanoidFinite(a->reaction_time, 0.0f, 60.0f) : 0.0f;
}

// Without attributes the radius is 0. The upper limit keeps the distances and search limits
// derived from it bounded.
float WanderRadius(Actor* actor) {
    CindervaleActorAttributesData* a = CindervaleActorAttributesData::Of(actor);
    return a ? HumanoidFinite(a->wander_radius, 0.0f, 5000.0f) : 0.0f;
}

// The animation takes a direction and not an angle, so the angle is turned into a unit vector.
void StandFacing(HumanoidState* s, float angle, float dt) { HumanoidAnimate(s, false, cosf(angle), sinf(angle), dt); }

// Wander, chase and the converted follower turn without sway when they carry a shield.
float WalkSway(const HumanoidState* s) { return s->carriesShield ? 0.0f : kPi / 8.0f; }

// Zeroing the loudness makes an action that starts or resumes disregard noises from before.
void Forget(HumanoidState* s) { s->noiseLoudness = 0.0f; }

// The walking search limits are cells; a huge wander radius must not make the search unbounded.
int SearchLimit(float cells) {
    // Written as a negated comparison so that NaN gives 0 as well, not just zero and negative
    // values. A value of 12.7 becomes 12.
    if (!(cells > 0.0f)) return 0;
    return cells > 1500.0f ? 1500 : (int)cells;
}

}  // namespace

// Without an animation state body and aim cannot differ, so the transform angle stands in.
float HumanoidBodyAngle(Actor* actor, HumanoidState* s) {
    HumanoidAnimationState* animation = s->Animation();
    return animation ? animation->facing : actor->transform.node.GetAngle();
}

// A component below one millionth counts as zero. A NaN component fails the comparison and counts
// as zero too.
bool HumanoidNonZero(const float v[2]) { return fabsf(v[0]) >= 1e-6f || fabsf(v[1]) >= 1e-6f; }

// Also clears the vertical move, so a caller that wants one has to set it after this call, as the
// falling action does.
void HumanoidSetMove(ActorControls* controls, float x, float y) {
    if (!controls) return;
    controls->move[0] = HumanoidFinite(x, -1e6f, 1e6f);
    controls->move[1] = HumanoidFinite(y, -1e6f, 1e6f);
    controls->move[2] = 0.0f;
}

void HumanoidAnimate(HumanoidState* s, bool moving, float x, float y, float dt) {
    if (HumanoidAnimationState* animation = s->Animation()) animation->SetMovement(moving, x, y, dt);
}

// NaN is the one value unequal to itself and is mapped to the lower limit, infinities to the
// nearer one. Callers therefore choose the lower limit with care: a reaction time of NaN becomes
// 0.
float HumanoidFinite(float value, float low, float high) {
    if (!(value == value)) return low;
    return value < low ? low : (value > high ? high : value);
}

float HumanoidAimAngle(Actor* actor) { return actor ? actor->transform.node.GetAngle() : 0.0f; }

void HumanoidSetAimAngle(Actor* actor, float angle) {
    // A NaN or huge angle is ignored and the old aim stays. Once stored it would spread into the
    // world matrix and into each later turn.
    if (!actor || !(angle == angle) || fabsf(angle) > 1e6f) return;
    actor->transform.node.SetAngle(angle);
    actor->transform.node.UpdateWorldMatrix();
}

// Turns the shorter way round by at most maxStep and lands exactly on the goal when it is within
// reach. From 3.0 towards -3.0 the difference is about 0.28, so a step of 0.1 gives 3.1. A
// negative or NaN step turns nothing.
void HumanoidTurnAimTowards(Actor* actor, float goal, float maxStep) {
    float aim = HumanoidAimAngle(actor);
    float d = AIHelpers::WrappedAngleDifference(goal, aim);
    if (!(maxStep >= 0.0f)) maxStep = 0.0f;
    HumanoidSetAimAngle(actor, fabsf(d) <= maxStep ? aim + d : aim + copysignf(maxStep, d));
}

// The share a tells how much speed depends on the heading. With 0.9 the factor is 1 when moving
// along the aim, 0.325 at a right angle and 0.1 backwards. Without a direction there is nothing to
// slow and it is 1.
float HumanoidHeadingFactor(Actor* actor, float x, float y, float a) {
    if (!actor || !(fabsf(x) >= 1e-6f || fabsf(y) >= 1e-6f)) return 1.0f;
    float delta = AINormalizeAngle(atan2f(y, x) - HumanoidAimAngle(actor));
    float f = 1.0f - fabsf(delta) / kPi;
    return HumanoidFinite(f * f * a + (1.0f - a), 0.0f, 1.0f);
}

// Undoes what the animation loop's Begin set up. The immovable flag is cleared even without an
// animation state, since the actor would otherwise stay fixed in place.
void HumanoidStopLoop(Actor* actor) {
    HumanoidState* s = HumanoidState::Of(actor);
    if (HumanoidAnimationState* animation = s ? s->Animation() : nullptr) {
        animation->loopActive = false;
        animation->interactionPlaying = false;
    }
    if (actor) actor->flags &= ~(uint32_t)ACTOR_FLAG_IMMOVABLE;
}

bool HumanoidFacingBlocked(Actor* actor, float angle) {
    Stage* stage = actor && actor->stage ? actor->stage : Stage::Get();
    if (!stage) return false;
    float p[3];
    actor->GetWorldPosition(p);
    const float from[3] = {p[0], p[1], -10.0f};
    // Two rays of 80 units, 9 degrees to either side of the angle, notice a wall that one central
    // ray could pass by. One blocked test on either ray is enough.
    for (int side = -1; side <= 1; side += 2) {
        float a = angle + (float)side * 0.15707963267948966f;
        float to[3] = {p[0] + 80.0f * cosf(a), p[1] + 80.0f * sinf(a), -10.0f};
        if (!stage->IsLineOfSightClear(from, to, ACTOR_FLAG_SOLID | ACTOR_FLAG_WALL, 0) ||
            !stage->IsLineOfSightClear(from, to, ACTOR_FLAG_SOLID | ACTOR_FLAG_DOOR, 0))
            return true;
    }
    return false;
}

// ---- Idle ----

void HumanoidIdleAction::Resume(Actor* actor) {
    HumanoidAction::Resume(actor);
    HumanoidState* s = HumanoidState::Of(actor);
    if (!s) return;
    actor->targetHandle.Clear();
    // The search timer starts at the reaction time instead of zero. Wander does the same.
    s->targetSearchTimer = ReactionTime(actor);
    Forget(s);
    // After more than ten failed plans the awareness is lowered to 70. That is below the 80 at
    // which Wander asks for another Wander, which breaks a row of useless attempts.
    if (s->wanderFailures > 10 && s->awareness > 70.0f) s->awareness = 70.0f;
    s->wanderFailures = 0;
}

void HumanoidIdleAction::Update(Actor* actor, ActorControls* controls, AIActionResult* result, float dt) {
    HumanoidState* s = HumanoidState::Of(actor);
    ActorAIHumanoid* ai = ActorAIHumanoid::Of(actor);
    if (!s || !ai) return;
    CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(actor);
    // 1. Regeneration after a flight.
    const float regeneration = attributes ? HumanoidFinite(attributes->regeneration_speed, 0.0f, 1e6f) : 0.0f;
    // Only an actor that has fled regenerates, and only if its attributes give it a speed.
    if (regeneration > 0.0f && s->fled) s->regenerating = 1;
    if (s->regenerating) {
        actor->hitPoints += regeneration * dt;
        // Healing ends once the value passes the maximum: from 30 of 100 at a speed of 10 that
        // takes about 7 s. Clearing fled allows the actor to flee again in a later fight.
        if (actor->hitPoints > actor->parameters.hit_points) {
            actor->hitPoints = actor->parameters.hit_points;
            s->regenerating = 0;
            s->fled = 0;
        }
    }
    // 2. Target.
    if (!Burning(s) && ai->SearchTarget(actor, dt)) {
        // Healing stops for the fight, but fled stays set, so it starts again when the actor is
        // next idle.
        s->regenerating = 0;
        result->next = &ai->attack_action;
        return;
    }
    // 3. Turning away from a wall ahead.
    s->lookTimer += dt;
    if (s->lookTimer > 0.3f) {
        s->lookTimer = 0.0f;
        // The result is kept for 0.3 s because each test casts several rays. The turn below goes
        // on until a later test finds the view open.
        s->facingBlocked = HumanoidFacingBlocked(actor, HumanoidBodyAngle(actor, s)) ? 1 : 0;
    }
    HumanoidAnimationState* animation = s->Animation();
    if (s->facingBlocked && animation) {
        // The step is limited to a full turn per frame. The phase fixes the side, so the actor
        // keeps turning one way and does not swing back and forth before a wall.
        float step = HumanoidFinite(actor->parameters.turn_speed * dt, 0.0f, kTwoPi);
        animation->facing = AINormalizeAngle(animation->facing + (actor->randomPhase >= 0.5f ? step : -step));
    }
    // 4.-5. Avoidance, wandering off and noises.
    const float* avoidance = CindervaleActorAI::UpdateFireAvoidance(actor, dt);
    // A regenerating actor stays where it is: it neither wanders off nor looks into noises.
    if (!s->regenerating) {
        actor->actionTimer += dt;
        // A burning actor runs at once. One that is avoiding fire stays here and lets the
        // avoidance move it. Awareness above 50 or conversion leads straight to Wander. Above 30
        // the actor waits first, 2.5 s with a phase of 0.5.
        AIAction* next = nullptr;
        if (Burning(s)) {
            next = &ai->wander_action;
        } else if (HumanoidNonZero(avoidance)) {
            ai->ReactToNoise(actor, dt);
        } else if (s->converted || s->awareness > 50.0f ||
                   (s->awareness > 30.0f && actor->actionTimer > 3.0f * actor->randomPhase + 1.0f)) {
            next = &ai->wander_action;
        } else {
            ai->ReactToNoise(actor, dt);
        }
        if (next) {
            result->next = next;
            return;
        }
    }
    // 6. Standing, pushed aside by players and friends.
    const float* separation = CindervaleActorAI::UpdateSeparation(actor, dt);
    // Avoidance counts double so that neighbours cannot push the actor back into a fire.
    float move[2] = {avoidance[0] * 2.0f + separation[0], avoidance[1] * 2.0f + separation[1]};
    HumanoidSetMove(controls, move[0], move[1]);
    if (HumanoidNonZero(move))
        HumanoidAnimate(s, true, move[0], move[1], dt);
    else
        StandFacing(s, HumanoidBodyAngle(actor, s), dt);
    // 7. The look sway: three slow waves on the stage clock (a seed repeats a run).
    Stage* stage = actor->stage ? actor->stage : Stage::Get();
    const uint32_t t = stage ? stage->GetTime() : 0;
    const float r = actor->randomPhase;
    // The clock is reduced modulo the period before it becomes a float, because a large
    // millisecond count would lose the precision a smooth wave needs.
    auto wave = [t](float period, float phase) {
        uint32_t ms = (uint32_t)(1000.0f * period);
        if (ms == 0) ms = 1;
        return cosf(kTwoPi * (float)(t % ms) * 0.001f / period + phase);
    };
    // Each factor lies between -1 and 1, and so does the product. Three different periods, 7.65,
    // 2.55 and 11.05 s at phase 0, keep the movement from repeating visibly.
    float c = wave(9.0f * r + 7.65f, 7.0f * r) * wave(3.0f * r + 2.55f, 5.0f * r + 13.0f) *
              wave(13.0f * r + 11.05f, 3.0f * r + 23.0f);
    // The sway reaches 0.35 radians at no alertness, 0.175 at half, and vanishes at full
    // alertness.
    float goal = HumanoidBodyAngle(actor, s) + (0.35f - 0.35f * HumanoidFinite(s->combatAlertness, 0.0f, 1.0f)) * c;
    HumanoidTurnAimTowards(actor, goal, actor->parameters.turn_speed * dt);
}

// ---- Wander ----

void HumanoidWanderAction::Begin(Actor* actor) {
    HumanoidAction::Begin(actor);
    HumanoidState* s = HumanoidState::Of(actor);
    if (!s) return;
    actor->targetHandle.Clear();
    s->targetSearchTimer = ReactionTime(actor);
    s->investigateTimer = 0.0f;
    Forget(s);
    // The coordinates 0,0 stand for no point to investigate.
    if (s->investigatePoint[0] != 0.0f || s->investigatePoint[1] != 0.0f) {
        ActorAIHumanoid::PlanPathTo(actor, s->investigatePoint, 20, &s->path);
        HumanoidTrimInvestigatePath(&s->path, s->awareness);
        if (!s->path.IsEmpty()) {
            s->wanderFailures = 0;
            // The point stays set here, so that Update can tell when the actor has come near
            // enough to it.
            return;
        }
    }
    // A point that cannot be reached is given up, and the trip below becomes an ordinary random
    // one.
    s->investigatePoint[0] = s->investigatePoint[1] = 0.0f;
    const float failures = (float)s->wanderFailures;
    float sum = 0.0f;
    // The sum of six random numbers clusters around its middle, so the new direction is mostly
    // close to the current one. Large turns stay possible.
    for (int i = 0; i < 6; ++i) sum += AIHelpers::RandomUnit();
    // Failures widen the choice: none allows up to 90 degrees to either side, three allow 198, and
    // from eight on the full circle is reached. An actor in a dead end thus finds its way out.
    const float spread = HumanoidFinite(0.1f * failures + 0.25f, 0.0f, 1.0f);
    const float angle = HumanoidBodyAngle(actor, s) + (sum / 3.0f - 1.0f) * kTwoPi * spread;
    const float w = WanderRadius(actor);
    const float u1 = AIHelpers::RandomUnit(), u2 = AIHelpers::RandomUnit();
    // With a radius of 400 the distance lies between 80 and 360. Each failure, up to ten, can add
    // another 20.
    const float distance = 80.0f + (w - 120.0f) * u1 + u2 * (failures < 10.0f ? failures : 10.0f) * 20.0f;
    float p[3];
    actor->GetWorldPosition(p);
    float to[2] = {p[0] + distance * cosf(angle), p[1] + distance * sinf(angle)};
    int limit = SearchLimit(floorf(w / ActorAIHumanoid::CellSize(actor) + 5.0f));
    // A success starts the failure count over. The limit on the count keeps it from overflowing
    // when no plan succeeds.
    if (ActorAIHumanoid::PlanPathTo(actor, to, limit, &s->path))
        s->wanderFailures = 0;
    else if (s->wanderFailures < 1000000)
        ++s->wanderFailures;
}

// The path and the point being investigated are kept, so the actor continues the same trip after
// the interruption.
void HumanoidWanderAction::Resume(Actor* actor) {
    HumanoidAction::Resume(actor);
    HumanoidState* s = HumanoidState::Of(actor);
    if (!s) return;
    actor->targetHandle.Clear();
    s->targetSearchTimer = ReactionTime(actor);
    s->investigateTimer = 0.0f;
    Forget(s);
}

void HumanoidWanderAction::End(Actor* actor) {
    // Without this, a later Wander would take the old point for a new one and walk there again.
    if (HumanoidState* s = HumanoidState::Of(actor)) s->investigatePoint[0] = s->investigatePoint[1] = 0.0f;
}

void HumanoidWanderAction::Update(Actor* actor, ActorControls* controls, AIActionResult* result, float dt) {
    HumanoidState* s = HumanoidState::Of(actor);
    ActorAIHumanoid* ai = ActorAIHumanoid::Of(actor);
    if (!s || !ai) {
        result->finished = 1;
        return;
    }
    // A louder noise plans a new Wander over this one; this one waits below it.
    if (ai->ReactToNoise(actor, dt)) return;
    // A burning actor does not look for targets. It keeps running along its path.
    if (!Burning(s) && ai->SearchTarget(actor, dt)) {
        result->finished = 1;
        result->next = &ai->attack_action;
        return;
    }
    if (s->investigatePoint[0] != 0.0f || s->investigatePoint[1] != 0.0f) {
        s->investigateTimer += dt;
        if (s->investigateTimer > 0.2f) {
            s->investigateTimer = 0.0f;
            float p[3];
            actor->GetWorldPosition(p);
            float dx = s->investigatePoint[0] - p[0], dy = s->investigatePoint[1] - p[1];
            float reach = 5.0f * ActorAIHumanoid::CellSize(actor);
            float point[3] = {s->investigatePoint[0], s->investigatePoint[1], -20.0f};
            // The point counts as investigated from five cells away if it lies in the field of
            // vision. The actor need not step onto it.
            if (dx * dx + dy * dy <= reach * reach &&
                CindervaleActorAI::HasLineOfSightTo(actor, point, true, false, ACTOR_FLAG_SEETHROUGH, -1.0f)) {
                result->finished = 1;
                result->next = &ai->wander_action;
                return;
            }
        }
    }
    actor->actionTimer += dt;
    float direction[2];
    if (!CindervaleActorAI::FollowPath(actor, &s->path, direction, true, 1.75f, 0.0f, 0.0f)) {
        result->finished = 1;
        // A very alert actor sets out again at once. The limit of 19 failures stops the chain
        // where no path can be planned.
        if (s->awareness > 80.0f && s->wanderFailures <= 19) result->next = &ai->wander_action;
        return;
    }
    const float* avoidance = CindervaleActorAI::UpdateFireAvoidance(actor, dt);
    // Fire nearby ends the trip instead of bending it, since the path may lead through the flames.
    // A burning actor runs on.
    if (HumanoidNonZero(avoidance) && !Burning(s)) {
        result->finished = 1;
        return;
    }
    float d[2];
    ActorAIHumanoid::Unit(direction[0], direction[1], d);
    if (!Burning(s)) {
        // An awareness of 30 walks at 0.6 of full speed, and from 45 on it stays at 0.9. A burning
        // actor skips this and runs at full speed.
        float k = HumanoidFinite(s->awareness * 0.02f, 0.5f, 0.9f);
        d[0] *= k;
        d[1] *= k;
    }
    const float* separation = CindervaleActorAI::UpdateSeparation(actor, dt);
    float v[2] = {separation[0] * 0.3f + d[0], separation[1] * 0.3f + d[1]};
    float factor = HumanoidHeadingFactor(actor, v[0], v[1], 0.9f);
    HumanoidSetMove(controls, v[0] * factor, v[1] * factor);
    // The legs follow the actual velocity and not the wanted one, so an actor held up by an
    // obstacle does not appear to run.
    HumanoidAnimate(s, true, actor->velocity[0], actor->velocity[1], dt);
    CindervaleActorAI::TurnTowardsDirection(actor, v, WalkSway(s), dt * 1.2f);
}

// Cuts the goal end of the path, which is stored first, so that a barely alert actor goes only
// part of the way towards a noise.
void HumanoidTrimInvestigatePath(nArray<PathPoint>* path, float alert) {
    const int n = path->Count();
    const float c = HumanoidFinite(alert, 0.0f, 100.0f) / 100.0f;
    // With 20 points and an alertness of 40 the kept share is 9.6 points, so 10 are removed. From
    // about 58 on nothing is cut.
    const int d = (int)floorf((float)n - 3.0f * c * c * (float)n);
    // If fewer than 3 points would remain, the whole path is kept. With 20 points this happens at
    // an alertness of 10, where 19 would have to go.
    if (d < 1 || n - d < 3) return;
    for (int i = 0; i < d; ++i) path->RemoveAt(0);
}

// ---- Patrol ----

void HumanoidPatrolAction::Begin(Actor* actor) {
    HumanoidAction::Begin(actor);
    HumanoidState* s = HumanoidState::Of(actor);
    // A list that is already built is kept, so an interrupted patrol goes on from the point it had
    // reached.
    if (!s || s->patrolBuilt) return;
    s->patrolBuilt = 1;
    s->patrolList.Clear();
    float p[3];
    actor->GetWorldPosition(p);
    KeyValuePath* route = actor->key_values ? actor->key_values->FindPath("patrol_route") : nullptr;
    if (route && route->points.Count() > 0) {
        const int n = route->points.Count();
        // The patrol starts at the route point closest to the actor, compared by squared distance.
        int nearest = 0;
        float best = 0.0f;
        for (int i = 0; i < n; ++i) {
            float dx = route->points[i].x - p[0], dy = route->points[i].y - p[1];
            float d = dx * dx + dy * dy;
            if (i == 0 || d < best) best = d, nearest = i;
        }
        // The last entry is the next destination: b, then b + 1, ... around the route.
        for (int k = 1; k <= n; ++k) {
            // The remainder of a negative number is negative in C++, so n is added before the
            // second modulo. With 4 points and 1 as the nearest, the list becomes 0, 3, 2, 1, and
            // taking it from the end visits 1, 2, 3, 0.
            const KeyValuePathPoint& q = route->points[((nearest - k) % n + n) % n];
            s->patrolList.Add(HumanoidPatrolPoint{q.x, q.y, q.keyValues});
        }
        return;
    }
    // No route: an out-and-back trip from home to a random point.
    const float* home = s->homePosition;
    nArray<PathPoint> trip;
    for (int attempt = 0; attempt < 5; ++attempt) {
        float angle = kTwoPi * AIHelpers::RandomUnit();
        float distance = 300.0f + 900.0f * AIHelpers::RandomUnit();
        float to[2] = {home[0] + distance * cosf(angle), home[1] + distance * sinf(angle)};
        // The trip is planned from home and not from where the actor stands, so the patrol stays
        // around its home.
        if (ActorAIHumanoid::PlanPath(actor, home, to, 20, &trip)) break;
    }
    const int n = trip.Count();
    if (n > 0) {
        // The trip has its goal first, so this goes from home outwards and takes every third
        // point. With 12 points the indices are 11, 8, 5, and the goal 0 is added after them.
        for (int i = n - 1; i > 4; i -= 3) s->patrolList.Add(HumanoidPatrolPoint{trip[i].x, trip[i].y, nullptr});
        s->patrolList.Add(HumanoidPatrolPoint{trip[0].x, trip[0].y, nullptr});
        // Appends the way back in mirrored order and skips the turning point so that it is not
        // listed twice: 11, 8, 5, 0, 5, 8, 11.
        for (int i = s->patrolList.Count() - 2; i >= 0; --i) s->patrolList.Add(s->patrolList[i]);
    }
    // The list starts at home, so an actor that is elsewhere first gets a path back there.
    if (fabsf(p[0] - home[0]) >= 1e-6f || fabsf(p[1] - home[1]) >= 1e-6f)
        ActorAIHumanoid::PlanPathTo(actor, home, 20, &s->path);
}

void HumanoidPatrolAction::Resume(Actor* actor) {
    HumanoidAction::Resume(actor);
    HumanoidState* s = HumanoidState::Of(actor);
    if (!s) return;
    // The flag has to be set before Begin is called. Begin then does just the common start and
    // keeps the list and the path.
    s->patrolBuilt = 1;
    actor->targetHandle.Clear();
    Begin(actor);
}

void HumanoidPatrolAction::End(Actor* actor) {
    // With the flag cleared, the next patrol builds a new list from wherever the actor is then.
    if (HumanoidState* s = HumanoidState::Of(actor)) s->patrolBuilt = 0;
}

void HumanoidPatrolAction::Update(Actor* actor, ActorControls* controls, AIActionResult* result, float dt) {
    HumanoidState* s = HumanoidState::Of(actor);
    ActorAIHumanoid* ai = ActorAIHumanoid::Of(actor);
    if (!s || !ai) {
        result->finished = 1;
        return;
    }
    if (ai->ReactToNoise(actor, dt)) return;
    if (!Burning(s) && ai->SearchTarget(actor, dt)) {
        // The patrol is not marked as finished, so it waits below the attack and continues
        // afterwards.
        result->next = &ai->attack_action;
        return;
    }
    // A shield carrier walks without sway and turns a little faster, which keeps the shield
    // pointing ahead.
    const HumanoidPatrolSteering steering = {30.0f, 0.0f, s->carriesShield ? 0.0f : kPi / 16.0f,
                                             s->carriesShield ? 1.2f : 1.0f};
    HumanoidPatrolStep(actor, s, controls, steering, dt, result, &ai->patrol_action, &ai->animation_loop_action);
}

void HumanoidPatrolStep(Actor* actor, HumanoidState* s, ActorControls* controls, const HumanoidPatrolSteering& steering,
                        float dt, AIActionResult* result, AIAction* patrol, HumanoidAnimationLoopAction* loop) {
    // With no list the step waits a moment before it restarts the patrol, so that a failing plan
    // is not repeated in each frame. Finishing runs End, which clears the built flag and makes the
    // restart try again.
    if (s->patrolList.IsEmpty()) {
        actor->actionTimer += dt;
        if (actor->actionTimer > 0.1f) {
            result->finished = 1;
            result->next = patrol;
        }
        return;
    }
    float direction[2];
    if (!CindervaleActorAI::FollowPath(actor, &s->path, direction, false, steering.inertia, 0.0f,
                                       steering.goalWeight)) {
        if (KeyValueStore* reached = HumanoidAdvancePatrol(actor, s)) {
            // The key values have to be handed over before the loop starts, because its Begin
            // reads them. The patrol itself is not finished and resumes after the animation.
            loop->keyValues = reached;
            result->next = loop;
            return;
        }
    }
    // Brings fast actors down to about 100 units per second: a move speed of 125 gives 0.8. The
    // factor does not go below 0.5, and actors slower than 100 walk at full speed.
    const float k = HumanoidFinite(100.0f / actor->parameters.move_speed, 0.5f, 1.0f);
    const float* avoidance = CindervaleActorAI::UpdateFireAvoidance(actor, dt);
    float v[2] = {k * direction[0] + avoidance[0], k * direction[1] + avoidance[1]};
    const float factor = HumanoidHeadingFactor(actor, v[0], v[1], 0.9f);
    const float* separation = CindervaleActorAI::UpdateSeparation(actor, dt);
    const float u = 0.75f + 0.25f * AIHelpers::RandomUnit();
    // Separation is added after the heading factor, so the actor gives way to others at full
    // strength whichever way it aims.
    HumanoidSetMove(controls, factor * v[0] + separation[0] * u, factor * v[1] + separation[1] * u);
    HumanoidAnimate(s, true, v[0], v[1], dt);
    CindervaleActorAI::TurnTowardsDirection(actor, v, steering.sway, dt * steering.turnRate);
}

// Rotates the list by one: the last entry becomes the destination and moves to the front, where
// the next call reads it as the point reached. The key values must be read before the rotation.
KeyValueStore* HumanoidAdvancePatrol(Actor* actor, HumanoidState* s) {
    if (!actor || !s || s->patrolList.IsEmpty()) return nullptr;
    KeyValueStore* reached = s->patrolList[0].keyValues;
    HumanoidPatrolPoint next = s->patrolList.Last();
    s->patrolList.RemoveLast();
    s->patrolList.Insert(0, next);
    float to[2] = {next.x, next.y};
    ActorAIHumanoid::PlanPathTo(actor, to, 20, &s->path);
    const int n = s->path.Count();
    if (n > 1) {
        float from[2] = {s->path[0].x, s->path[0].y}, first[2] = {s->path[n - 1].x, s->path[n - 1].y};
        Stage* stage = actor->stage ? actor->stage : Stage::Get();
        if (stage && stage->IsLineWalkable(from, first, nullptr, nullptr, 0, ActorRadius2D(actor), -20.0f)) {
            // If the straight line is walkable, the cells in between are dropped and the actor
            // walks directly. Both end points are copied first because Clear destroys them, and
            // the goal goes in first as in each path.
            PathPoint goal = s->path[0], start = s->path[n - 1];
            s->path.Clear();
            s->path.Add(goal);
            s->path.Add(start);
        }
    }
    // A point is worth stopping at only if it names an animation and the way onward could be
    // planned.
    return n > 0 && reached && reached->Find("animation") ? reached : nullptr;
}

// ---- Guard ----

void HumanoidGuardAction::Resume(Actor* actor) {
    HumanoidAction::Resume(actor);
    HumanoidState* s = HumanoidState::Of(actor);
    if (!s) return;
    actor->targetHandle.Clear();
    // If the way back cannot be planned, the post is given up, and Update then finishes the
    // action.
    if (!ActorAIHumanoid::PlanPathTo(actor, s->homePosition, 25, &s->path)) s->guarding = 0;
}

void HumanoidGuardAction::Update(Actor* actor, ActorControls* controls, AIActionResult* result, float dt) {
    HumanoidState* s = HumanoidState::Of(actor);
    ActorAIHumanoid* ai = ActorAIHumanoid::Of(actor);
    if (!s || !ai || !s->guarding) {
        result->finished = 1;
        return;
    }
    // The target search comes before the noise here, the reverse of Wander and Patrol. The timer
    // is cleared so that a new attack gets its full time away from the post.
    if (ai->SearchTarget(actor, dt)) {
        s->awayFromPostTimer = 0.0f;
        result->next = &ai->attack_action;
        return;
    }
    if (ai->ReactToNoise(actor, dt)) return;
    float p[3];
    actor->GetWorldPosition(p);
    float c[2] = {s->homePosition[0] - p[0], s->homePosition[1] - p[1]};
    float d = sqrtf(c[0] * c[0] + c[1] * c[1]);
    const float turn = actor->parameters.turn_speed * dt;
    if (d > 3.0f) {
        // From 60 units on the guard looks where it walks. Closer in, it already turns to the
        // direction it has to watch.
        float goal = d >= 60.0f ? HumanoidBodyAngle(actor, s) : s->homeAngle;
        // The turn speeds up on the way in, from 1 at 60 units over 2 at 30 to nearly 3 at the
        // post, so that the guard arrives facing the right way.
        float multiplier = d >= 60.0f ? 1.0f : 3.0f - d / 30.0f;
        if (fabsf(AIHelpers::WrappedAngleDifference(goal, HumanoidAimAngle(actor))) > 0.01f)
            HumanoidTurnAimTowards(actor, goal, multiplier * turn);
        float v[2];
        if (d >= 30.0f) {
            CindervaleActorAI::FollowPath(actor, &s->path, v, true, 2.0f, 0.0f, 0.0f);
            HumanoidAnimate(s, true, v[0], v[1], dt);
        } else {
            // Within 30 units the path is replaced by a direct approach that slows down with the
            // distance: half speed at 15 units. This avoids running past the post and back.
            v[0] = c[0] / 30.0f;
            v[1] = c[1] / 30.0f;
            // The legs already take the home direction, even though the last steps may lead
            // sideways.
            HumanoidAnimate(s, true, cosf(s->homeAngle), sinf(s->homeAngle), dt);
        }
        HumanoidSetMove(controls, v[0] * 0.75f, v[1] * 0.75f);
        return;
    }
    HumanoidSetMove(controls, 0.0f, 0.0f);
    StandFacing(s, HumanoidBodyAngle(actor, s), dt);
    Stage* stage = actor->stage ? actor->stage : Stage::Get();
    const float r = actor->randomPhase;
    // The phase shifts the clock by up to a second for phases up to 1, so guards standing together
    // do not sway in step.
    const uint32_t ms = (uint32_t)(1000.0f * r) + (stage ? stage->GetTime() : 0);
    // Swings the aim by up to half a radian to either side within a cycle of 6 s. At phase 0 it is
    // 0.5 at the start and -0.5 after 1.5 s.
    float sway = 0.5f * cosf(kPi * sinf(kTwoPi * (float)(ms % 6000) / 6000.0f) + kTwoPi * r);
    HumanoidTurnAimTowards(actor, HumanoidBodyAngle(actor, s) + sway, turn);
}

// ---- Chase ----

void HumanoidChaseAction::Begin(Actor* actor) {
    HumanoidAction::Begin(actor);
    HumanoidState* s = HumanoidState::Of(actor);
    ActorAIHumanoid* ai = ActorAIHumanoid::Of(actor);
    if (!s || !ai) return;
    s->awareness = 100.0f;
    // The multiplier lives in the shared state, so both ways from Update into another action set
    // it back to 1. Otherwise the attack or the wandering would run at chase speed.
    s->moveSpeedMultiplier = HumanoidFinite(HumanoidSetting("CHASER_SPEED_MULTIPLIER", 1.0f), 0.0f, 100.0f);
    ai->PlanChasePath(actor);
}

void HumanoidChaseAction::Update(Actor* actor, ActorControls* controls, AIActionResult* result, float dt) {
    HumanoidState* s = HumanoidState::Of(actor);
    ActorAIHumanoid* ai = ActorAIHumanoid::Of(actor);
    if (!s || !ai) {
        result->finished = 1;
        return;
    }
    actor->actionTimer += dt;
    s->awareness = 100.0f;
    if (ai->SearchTarget(actor, dt)) {
        s->moveSpeedMultiplier = 1.0f;
        result->next = &ai->attack_action;
        return;
    }
    // Long paths are planned less often because they cost more and age more slowly. 100 points
    // last 3 s, while a short path at a phase of 0.5 lasts 1.5 s.
    float limit = actor->randomPhase + 1.0f, byLength = 0.03f * (float)s->path.Count();
    if (actor->actionTimer > (limit > byLength ? limit : byLength)) {
        actor->actionTimer = 0.0f;
        // An emptied path makes the follow call below fail, which leads to the new plan in the
        // same frame.
        s->path.Clear();
    }
    float direction[2];
    if (!CindervaleActorAI::FollowPath(actor, &s->path, direction, true, 0.0f, 0.0f, 0.0f)) {
        ai->PlanChasePath(actor);
        if (!CindervaleActorAI::FollowPath(actor, &s->path, direction, true, 0.0f, 0.0f, 0.0f)) {
            s->moveSpeedMultiplier = 1.0f;
            // If no way can be found even after planning, the actor wanders. The chase is not
            // finished and stays below as the action to return to.
            result->next = &ai->wander_action;
            return;
        }
    }
    const float* separation = CindervaleActorAI::UpdateSeparation(actor, dt);
    float v[2] = {direction[0] + separation[0], direction[1] + separation[1]};
    HumanoidSetMove(controls, v[0], v[1]);
    HumanoidAnimate(s, HumanoidNonZero(v), v[0], v[1], dt);
    CindervaleActorAI::TurnTowardsDirection(actor, v, WalkSway(s), dt * 1.2f);
}

// ---- Converted ----

void HumanoidConvertedAction::Begin(Actor* actor) { HumanoidStopLoop(actor); }

// Does not use the result, so this action does not end itself or name a next one. Without an owner
// it returns at once and writes no movement.
void HumanoidConvertedAction::Update(Actor* actor, ActorControls* controls, AIActionResult*, float dt) {
    HumanoidState* s = HumanoidState::Of(actor);
    ActorAIHumanoid* ai = ActorAIHumanoid::Of(actor);
    Actor* owner = actor ? actor->ownerHandle.Get() : nullptr;
    if (!s || !ai || !owner) return;
    s->awareness = 100.0f;
    const float w = WanderRadius(actor);
    float p[3], o[3];
    actor->GetWorldPosition(p);
    owner->GetWorldPosition(o);
    float toOwner[2] = {o[0] - p[0], o[1] - p[1]};
    const float t = sqrtf(toOwner[0] * toOwner[0] + toOwner[1] * toOwner[1]);
    s->targetSearchTimer += dt;
    // Between 60 units and 1.5 times the wander radius the follower is content and plans nothing
    // new. Outside that band it looks for a place every 0.5 s, or every 0.05 s if it has no path.
    if (!(t <= 1.5f * w && t >= 60.0f) && s->targetSearchTimer > (s->path.IsEmpty() ? 0.05f : 0.5f)) {
        s->targetSearchTimer = 0.0f;
        float angle = kTwoPi * AIHelpers::RandomUnit();
        float distance = 30.0f + (w - 30.0f) * AIHelpers::RandomUnit();
        float to[3] = {o[0] + distance * cosf(angle), o[1] + distance * sinf(angle), -60.0f};
        float reach = 100.0f * ActorAIHumanoid::CellSize(actor);
        float dx = to[0] - p[0], dy = to[1] - p[1];
        Stage* stage = actor->stage ? actor->stage : Stage::Get();
        float from[3] = {o[0], o[1], -60.0f};
        // The sight line starts at the owner and not at the follower, so that the chosen place is
        // not behind a wall from the owner. A place that fails is dropped, and another is drawn
        // after the next wait.
        if (dx * dx + dy * dy <= reach * reach && stage &&
            stage->IsLineOfSightClear(from, to, ACTOR_FLAG_STATIC | ACTOR_FLAG_SOLID, ACTOR_FLAG_SEETHROUGH))
            ActorAIHumanoid::PlanPathTo(actor, to, 100, &s->path);
    }
    actor->actionTimer += dt;
    if (actor->actionTimer > ReactionTime(actor)) {
        actor->actionTimer = 0.0f;
        Actor* enemy = CindervaleActorAI::FindTarget(actor, true, true, false, -1.0f);
        if (enemy) AIHelpers::TryTakeTarget(actor, enemy, false, 0);
    }
    float direction[2];
    // The return value is kept because the direction may be used only if following succeeded.
    const bool following = CindervaleActorAI::FollowPath(actor, &s->path, direction, false, 0.0f, 0.0f, 0.0f);
    const float* avoidance = CindervaleActorAI::UpdateFireAvoidance(actor, dt);
    // Avoidance stronger than about 0.7 in length drops the path, which may lead through the fire.
    // The direction already taken from it still counts in this frame.
    if (avoidance[0] * avoidance[0] + avoidance[1] * avoidance[1] > 0.5f) s->path.Clear();
    const float* separation = CindervaleActorAI::UpdateSeparation(actor, dt);
    float v[2] = {separation[0] + 2.0f * avoidance[0], separation[1] + 2.0f * avoidance[1]};
    if (following) v[0] += direction[0], v[1] += direction[1];
    if (t < 60.0f) {
        float u[2];
        ActorAIHumanoid::Unit(toOwner[0], toOwner[1], u);
        // Moves away from an owner who is too close so as not to block the way. The push is 0.75
        // at 15 units and fades to nothing at 60.
        v[0] -= u[0] * (1.0f - t / 60.0f);
        v[1] -= u[1] * (1.0f - t / 60.0f);
    }
    HumanoidSetMove(controls, v[0], v[1]);
    HumanoidAnimate(s, HumanoidNonZero(v), v[0], v[1], dt);
    if (ActorAIHumanoid::LiveTarget(actor)) {
        CindervaleActorAI::TurnTowardsTarget(actor, dt);
        ai->UpdateShooting(actor, controls, dt);
    } else {
        CindervaleActorAI::TurnTowardsDirection(actor, v, WalkSway(s), dt * 1.2f);
    }
}

// ---- Falling ----

void HumanoidFallingAction::Begin(Actor* actor) {
    HumanoidAction::Begin(actor);
    HumanoidState* s = HumanoidState::Of(actor);
    if (!s) return;
    actor->hitPoints = 0.0f;
    // The body must neither collide nor be held on the ground, or it could not sink into the pit.
    actor->flags &= ~(uint32_t)(ACTOR_FLAG_SOLID | ACTOR_FLAG_STAYS_ON_GROUND);
    if (HumanoidAnimationState* animation = s->Animation()) animation->PlayFallingAnimation();
    LastAttackerRecord* last = CombatAttributes::LastAttacker(actor);
    // A melee blow throws the body faster, at 600 against 400, along the direction of the last
    // hit.
    const float speed = last && last->damageType == kMelee ? 600.0f : 400.0f;
    float d[2];
    ActorAIHumanoid::Unit(actor->lastHitDirection[0], actor->lastHitDirection[1], d);
    actor->velocity[0] = d[0] * speed;
    actor->velocity[1] = d[1] * speed;
    actor->velocity[2] = 0.0f;
}

void HumanoidFallingAction::Update(Actor* actor, ActorControls* controls, AIActionResult*, float dt) {
    HumanoidState* s = HumanoidState::Of(actor);
    if (!s) return;
    const float t = actor->actionTimer + dt;
    actor->actionTimer = t;
    if (t > 5.0f) {
        // Both settings have to be in place before the self-destruct is requested, since the
        // actor's end follows from it: no gib settings and no dropped item after 5 s of falling.
        if (CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(actor))
            attributes->gib_settings_index = -1;
        s->dropsItemOnDeath = 0;
        if (controls) controls->actionBits |= ACTOR_ACTION_SELF_DESTRUCT;
        return;
    }
    // The tumbling gathers speed during the first second and stays constant after that. At 0.5 s
    // with a frame of 0.02 s, a is 0.01.
    const float a = HumanoidFinite(t, 0.0f, 1.0f) * dt;
    actor->transform.node.rotation[0] += 0.5f * a;
    actor->transform.node.rotation[1] -= 0.7f * a;
    actor->transform.node.UpdateWorldMatrix();
    float p[3];
    actor->GetWorldPosition(p);
    Stage* stage = actor->stage ? actor->stage : Stage::Get();
    // The fall runs towards positive z, so this applies just near its beginning, while the body
    // can still hit others.
    if (p[2] < 5.0f && stage) HumanoidCrushBelow(actor, stage);
    float d[2] = {0.0f, 0.0f};
    // For the first quarter of a second the body is steered on in the direction of the hit, so
    // that it clears the edge.
    if (t <= 0.25f) {
        ActorAIHumanoid::Unit(actor->lastHitDirection[0], actor->lastHitDirection[1], d);
        d[0] *= 0.5f;
        d[1] *= 0.5f;
    }
    if (controls) {
        HumanoidSetMove(controls, d[0], d[1]);
        // Has to follow HumanoidSetMove, which zeroes the vertical part. The pull grows with time,
        // 10 after one second.
        controls->move[2] = 10.0f * t;
    }
}

void HumanoidCrushBelow(Actor* faller, Stage* stage) {
    float p[3];
    faller->GetWorldPosition(p);
    const float radius = 1.2f * ActorRadius2D(faller);
    // Damage can remove actors and reuse their slots: hold the victims by handle.
    static Actor* found[Stage::kQueryCapacity];
    const int count = stage->QueryActorsInRadius(found, p[0], p[1], radius);
    // The query buffer is static and shared by all calls. Copying the victims out first means a
    // nested call during the damage cannot change this loop's list.
    nArray<ActorHandle> victims;
    for (int i = 0; i < count; ++i)
        if (found[i] != faller) victims.Add(ActorHandle(found[i]));
    const ActorHandle self(faller);
    for (int i = 0; i < victims.Count(); ++i) {
        Actor* v = victims[i].Get();
        // The faller is looked up again for each victim because the previous damage may have
        // removed it.
        Actor* f = self.Get();
        if (!f) return;
        if (!v || (v->flags & ACTOR_FLAG_INDESTRUCTIBLE) || !AIHelpers::IsInUseAndAlive(v)) continue;
        // Spares sturdy actors: a victim must carry the see-through flag or have fewer than 50 hit
        // points.
        if (!(v->flags & ACTOR_FLAG_SEETHROUGH) && !(v->hitPoints < 50.0f)) continue;
        // Twice the remaining hit points leaves a margin for a reduction of the damage.
        stage->DealDamage(f, v, kMelee, 2.0f * v->hitPoints);
    }
}

// ---- Animation loop ----

void HumanoidAnimationLoopAction::Begin(Actor* actor) {
    KeyValueStore* values = keyValues;
    // Cleared after reading so that the values of one patrol point do not carry over to the next
    // loop. Without them the actor's own key values are used.
    keyValues = nullptr;
    HumanoidAction::Begin(actor);
    HumanoidState* s = HumanoidState::Of(actor);
    HumanoidAnimationState* animation = s ? s->Animation() : nullptr;
    if (!animation) return;
    if (!values) values = actor->key_values;
    animation->loopActive = true;
    // An animation that is already playing is not loaded again, but its time starts over below.
    if (!animation->interactionPlaying) animation->LoadInteractionAnimation(actor, values);
    animation->interactionTime = 0.0f;
    // A loop without key values, or without this entry, can be interrupted.
    s->loopInterruptible = !values || values->GetBoolean("animation_can_be_interrupted", true) ? 1 : 0;
    // HumanoidStopLoop takes the flag away again at the end of the loop or on conversion.
    if (values && values->GetBoolean("is_immovable_while_animation", false)) actor->flags |= ACTOR_FLAG_IMMOVABLE;
}

void HumanoidAnimationLoopAction::Resume(Actor* actor) { HumanoidAction::Resume(actor); }

void HumanoidAnimationLoopAction::End(Actor* actor) { HumanoidStopLoop(actor); }

void HumanoidAnimationLoopAction::Update(Actor* actor, ActorControls*, AIActionResult* result, float dt) {
    HumanoidState* s = HumanoidState::Of(actor);
    ActorAIHumanoid* ai = ActorAIHumanoid::Of(actor);
    HumanoidAnimationState* animation = s ? s->Animation() : nullptr;
    // Civilians run the loop too, without the soldier's noise and target reactions.
    if ((!ai && !(s && s->isCivilian)) || !animation || !animation->loopActive) {
        result->finished = 1;
        return;
    }
    animation->interactionTime += dt;
    // The loop ends when its given partner no longer exists or its time is up. A duration of 0
    // sets no time limit.
    if ((animation->interactionTargetGiven && !animation->interactionTarget.Get()) ||
        (animation->interactionDuration > 0.0f && animation->interactionTime > animation->interactionDuration)) {
        result->finished = 1;
        return;
    }
    // Past this point come only the soldier's reactions. A loop that may not be interrupted runs
    // on despite noise and enemies.
    if (!s->loopInterruptible || !ai) return;
    if (ai->ReactToNoise(actor, dt)) {
        // The reaction to the noise takes over now. When the loop gets its turn again, the check
        // at the top finds it inactive and finishes it.
        animation->loopActive = false;
        return;
    }
    // Finishes without naming the attack as the next action. A target already held counts as well
    // as a newly found one.
    if (ActorAIHumanoid::LiveTarget(actor) || ai->SearchTarget(actor, dt)) result->finished = 1;
}
