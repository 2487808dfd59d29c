/*
 * Drives small spiders through a stack of three actions: wander around a home point, chase a
 * target, and lunge at it. Update runs the base AI and then the stack, where an action sets
 * result->next to hand over or result->finished to end. The actions themselves hold no per-spider
 * data; they work on MiniSpiderState and the actor's own timers, with the legs' heading
 * (legsAngle) kept apart from the body's angle. Spideroid reuses this behaviour and adds smaller
 * clones on death. SpiderSupport holds the shared turning, timing and movement helpers, many of
 * which replace non-finite input with a usable value.
 */
#include "ai/ActorAISpider.h"

#include <cmath>
#include <cstdio>

#include "actors/AIHelpers.h"
#include "actors/Actor.h"
#include "actors/ActorType.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/CombatAttributes.h"
#include "actors/FriendGroup.h"
#include "ai/ActorAIHumanoid.h"
#include "core/MathUtil.h"
#include "render/Skeleton.h"
#include "stage/Stage.h"

namespace {

const float kPi = 3.14159265358979f;
const float kTwoPi = 6.28318530717959f;
// The lunge starts within this distance of a seen target and breaks off beyond the second.
const float kLungeDistance = 66.0f;
const float kLungeBreakDistance = 96.0f;

Stage* StageOf(Actor* actor) { return actor && actor->stage ? actor->stage : Stage::Get(); }

ActorAIMiniSpider* PrototypeOf(Actor* actor) {
    // Gives access to the action objects, which are members of the AI object; null when the actor
    // runs on another kind of AI.
    return actor ? dynamic_cast<ActorAIMiniSpider*>(actor->parameters.ai) : nullptr;
}

// The speed over the type's move speed; 0 for a type that does not move.
float SpeedRatio(Actor* actor) {
    const float* v = actor->velocity;
    float speed = sqrtf(v[0] * v[0] + v[1] * v[1]);
    // The type's speed is preferred over the actor's own parameters, which serve only an actor
    // without a type.
    float moveSpeed = actor->type ? actor->type->parameters.move_speed : actor->parameters.move_speed;
    float r = moveSpeed > 0.0f ? speed / moveSpeed : 0.0f;
    return std::isfinite(r) ? r : 0.0f;
}

// The legs' phase 0..1 through the walk animation (0 without one).
float WalkCyclePhase(Actor* actor, const SpiderState* s) {
    const SkeletonAnimation* walk = actor->type ? actor->type->rendererData.walk_forward_animation : nullptr;
    float length = walk ? walk->duration : 0.0f;
    // Written as a negated comparison so that NaN is rejected along with zero and negative
    // lengths, before the division below.
    if (!(length > 0.0f) || !std::isfinite(length)) return 0.0f;
    return s->walkPhase / length;
}

void UnitTowards(Actor* actor, Actor* target, float out[2]) {
    const float* p = actor->transform.node.world_position;
    const float* q = target->transform.node.world_position;
    ActorAIHumanoid::Unit(q[0] - p[0], q[1] - p[1], out);
}

bool PlanPathToActor(Actor* actor, Actor* target, nArray<PathPoint>* path) {
    const float* q = target->transform.node.world_position;
    const float to[2] = {q[0], q[1]};
    return ActorAIHumanoid::PlanPathTo(actor, to, 20, path);
}

bool SeesActor(Actor* actor, Actor* target) {
    // Sight is limited by the field of vision, so which way the body faces decides what a spider
    // can notice.
    return CindervaleActorAI::CanSeeActor(actor, target, false, true, ACTOR_FLAG_SEETHROUGH,
                                          CombatAttributes::FieldOfVision(actor));
}

}  // namespace

// ---- Shared helpers ----

namespace SpiderSupport {

float Turn(float angle, float goal, float step) {
    if (!std::isfinite(goal) || !std::isfinite(step)) return angle;
    if (!std::isfinite(angle)) return goal;
    // RotateAngleTowards yields the change to apply, not the new angle, hence the sum. A bad goal
    // or step leaves the angle alone, and a bad starting angle jumps straight to the goal.
    return angle + RotateAngleTowards(angle, goal, step);
}

float ReactionTime(Actor* actor) {
    CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(actor);
    float reaction = attributes ? attributes->reaction_time : 0.2f;
    // NaN and negative values fail the first comparison and become 0; the upper bound also catches
    // infinity.
    return reaction >= 0.0f ? (reaction <= 1e6f ? reaction : 1e6f) : 0.0f;
}

float WanderRadius(Actor* actor) {
    CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(actor);
    float r = attributes ? attributes->wander_radius : 300.0f;
    // NaN becomes 0, but a negative radius is passed on unchanged. DrawWanderDestination can work
    // with it, since a negative distance only lands on the opposite side of home.
    if (!(r >= 0.0f)) return r < 0.0f ? r : 0.0f;
    // Wider than any stage (1024 cells) is as wide as the stage.
    Stage* stage = StageOf(actor);
    // With the fallback cell size of 60 the limit is 61440 units.
    float limit = 1024.0f * (stage && stage->cell_size > 0 ? (float)stage->cell_size : 60.0f);
    return r < limit ? r : limit;
}

float MeleeAnimationLength(Actor* actor) {
    const SkeletonAnimation* melee = actor && actor->type ? actor->type->rendererData.melee_animation : nullptr;
    float length = melee ? melee->duration : 0.0f;
    // Never returns 0, so the lunge, which runs until its timer passes this length, has a usable
    // duration without an animation too.
    return length > 0.0f && std::isfinite(length) ? length : 1.0f;
}

float TurnSpeed(Actor* actor) {
    float t = actor->parameters.turn_speed;
    return std::isfinite(t) ? t : 0.0f;
}

void SetMove(ActorControls* controls, float x, float y) {
    if (!controls) return;
    controls->move[0] = std::isfinite(x) ? x : 0.0f;
    controls->move[1] = std::isfinite(y) ? y : 0.0f;
    controls->move[2] = 0.0f;
}

bool NonZero(const float v[2]) { return fabsf(v[0]) >= 1e-6f || fabsf(v[1]) >= 1e-6f; }

float Distance(Actor* a, Actor* b) {
    const float* p = a->transform.node.world_position;
    const float* q = b->transform.node.world_position;
    float dx = q[0] - p[0], dy = q[1] - p[1];
    return sqrtf(dx * dx + dy * dy);
}

float LookAroundPhase(Actor* actor, uint32_t timeMs, int periodMs) {
    // Summed in 64 bits so that a large stage time cannot wrap. Example: time 1700, randomPhase
    // 0.5 and period 2000 give 2200 % 2000 = 200, a phase of 0.1. The offset keeps spiders from
    // moving in step.
    int64_t t = (int64_t)timeMs + (int64_t)(1000.0f * actor->randomPhase);
    return (float)(t % periodMs) / (float)periodMs;
}

uint32_t StageTimeMs(Actor* actor) {
    Stage* stage = StageOf(actor);
    return stage ? stage->GetTime() : 0u;
}

Actor* ResponsibleFor(Actor* attacker) {
    Actor* responsible = AIHelpers::GetResponsibleActor(attacker);
    // Falls back to the attacker itself when nobody else answers for it.
    return responsible ? responsible : attacker;
}

float HeadingSpeedFactor(float delta) {
    // Slows a spider whose legs point away from where it wants to go. With delta 0 the formula
    // gives 1.5, clamped to 1; at pi/2 it gives about 0.79 and at pi 0.5. Full speed holds up to
    // pi/3, or 60 degrees.
    float f = 1.5f - cosf((1.0f - fabsf(delta) / kPi) * (kPi * 0.5f));
    return ClampUnit(f);
}

}  // namespace SpiderSupport

// ---- State ----

MiniSpiderState* MiniSpiderState::Of(Actor* actor) {
    SpiderState* s = actor ? ActorAIState::AsSpiderState(actor->aiState) : nullptr;
    // The result is null for a null actor, for no state and for a different kind of spider state,
    // so callers need just the one check.
    return dynamic_cast<MiniSpiderState*>(s);
}

// ---- Actions ----

void SpiderAction::Begin(Actor* actor) {
    AIAction::Begin(actor);
    if (SpiderState* s = actor ? ActorAIState::AsSpiderState(actor->aiState) : nullptr) s->actionTimerB = 0.0f;
}

// The call is qualified, so a derived action's Begin does not run on resume. Chase and lunge
// therefore keep their awareness and flags when they are resumed.
void SpiderAction::Resume(Actor* actor) { SpiderAction::Begin(actor); }

void MiniSpiderWanderAction::Begin(Actor* actor) {
    SpiderAction::Begin(actor);
    if (MiniSpiderState* s = MiniSpiderState::Of(actor)) s->wanderAngle = actor->transform.node.GetWorldAngle();
}

void MiniSpiderWanderAction::Resume(Actor* actor) {
    SpiderAction::Resume(actor);
    MiniSpiderState* s = MiniSpiderState::Of(actor);
    if (!s) return;
    const float* p = actor->transform.node.world_position;
    // Home moves to wherever the spider is when it returns to wandering, so a long chase shifts
    // its territory instead of making it walk back.
    s->homePosition[0] = p[0];
    s->homePosition[1] = p[1];
    // An empty path makes Update draw a new destination around the new home.
    s->path.Clear();
    AIHelpers::ClearTarget(actor);
}

void MiniSpiderWanderAction::Update(Actor* actor, ActorControls* controls, AIActionResult* result, float dt) {
    using namespace SpiderSupport;
    MiniSpiderState* s = MiniSpiderState::Of(actor);
    ActorAIMiniSpider* ai = PrototypeOf(actor);
    if (!s || !ai) {
        result->finished = 1;
        return;
    }
    // A target can also be set from outside this action, for example by TakeDamage, so it is
    // checked before anything else.
    if (ActorAIHumanoid::LiveTarget(actor)) {
        result->next = &ai->chase_action;
        return;
    }
    const float* separation = CindervaleActorAI::UpdateSeparation(actor, dt);
    float sep[2] = {separation[0], separation[1]};
    const float r = actor->randomPhase;

    s->walkTimer += dt;
    // With r = 0.5 the spider walks for 2 seconds, then goes on until the leg cycle is in its
    // first 30 percent, so it does not halt in mid-stride. Without a walk animation the phase is 0
    // and it stops at once.
    if (s->walkTimer < 1.5f + r)
        s->walking = 1;
    else
        s->walking = WalkCyclePhase(actor, s) > 0.3f;

    if (s->path.IsEmpty()) {
        s->actionTimerB += dt;
        // Path planning is retried at most about every 0.05 seconds while there is no path, so an
        // unreachable destination does not cost a search per update.
        if (s->actionTimerB > 0.05f) {
            s->actionTimerB = 0.0f;
            float to[2];
            ActorAIMiniSpider::DrawWanderDestination(actor, to);
            ActorAIHumanoid::PlanPathTo(actor, to, 20, &s->path);
        }
    }

    actor->actionTimer += dt;
    // The search for targets runs once per reaction time. A target that is found but cannot be
    // taken leaves the spider wandering.
    if (actor->actionTimer > ReactionTime(actor)) {
        actor->actionTimer = 0.0f;
        Actor* found = CindervaleActorAI::FindTarget(actor, true, false, true, actor->parameters.aggro_radius);
        if (found && AIHelpers::TryTakeTarget(actor, found, false, 1)) {
            result->next = &ai->chase_action;
            return;
        }
    }

    float move[2] = {sep[0], sep[1]};
    if (s->walking) {
        float direction[2];
        if (CindervaleActorAI::FollowPath(actor, &s->path, direction, true, 0.25f, 120.0f, 0.0f)) {
            float goal = atan2f(direction[1], direction[0]);
            // Closer than 0.01 radians the heading snaps to the goal; otherwise it turns at four
            // times the turn speed, which smooths corners in the path.
            if (fabsf(AIHelpers::WrappedAngleDifference(goal, s->wanderAngle)) < 0.01f)
                s->wanderAngle = goal;
            else
                s->wanderAngle = Turn(s->wanderAngle, goal, 4.0f * SpiderSupport::TurnSpeed(actor) * dt);
        } else {
            // The path is used up or cannot be followed. Clearing it starts the draw of a new
            // destination, and meanwhile the spider keeps walking along its last heading.
            s->path.Clear();
        }
        move[0] += cosf(s->wanderAngle);
        move[1] += sinf(s->wanderAngle);
        // A walking spider looks where its body goes: the jaws follow the legs' heading, so it sees
        // what lies ahead of the walk rather than keeping the look it stopped with.
        actor->transform.node.SetAngle(s->legsAngle);
        actor->transform.node.UpdateWorldMatrix();
    } else if (s->walkTimer > 3.5f + r || NonZero(sep)) {
        // The pause ends after 3.5 + r seconds, or sooner when a neighbour pushes. A zero timer
        // makes the next update start walking.
        s->walkTimer = 0.0f;
    } else {
        float k = LookAroundPhase(actor, StageTimeMs(actor), 2000);
        // While paused, the body looks up to 0.25 radians, about 14 degrees, to either side of the
        // legs' heading; r shifts the pattern per spider.
        float goal = s->legsAngle + 0.25f * cosf(kPi * sinf(kTwoPi * k) + kTwoPi * r);
        float facing = actor->transform.node.GetAngle();
        actor->transform.node.SetAngle(Turn(facing, goal, SpiderSupport::TurnSpeed(actor) * dt));
        actor->transform.node.UpdateWorldMatrix();
    }

    const float* avoidance = CindervaleActorAI::UpdateFireAvoidance(actor, dt);
    move[0] += 2.0f * avoidance[0];
    move[1] += 2.0f * avoidance[1];
    // A push longer than about 0.7 means fire is close. The path may lead through it, so it is
    // dropped and a new one drawn.
    if (avoidance[0] * avoidance[0] + avoidance[1] * avoidance[1] > 0.5f) s->path.Clear();
    if (!NonZero(move)) return;

    float wanted = atan2f(move[1], move[0]);
    float f = 1.0f;
    // On the first movement the legs take the wanted heading at once; after that they turn
    // gradually and the speed drops while they lag behind.
    if (!actor->actionFlag) {
        s->legsAngle = wanted;
        actor->actionFlag = 1;
    } else {
        f = HeadingSpeedFactor(AIHelpers::WrappedAngleDifference(wanted, s->legsAngle));
        // The legs turn at half rate when standing and reach the full rate from half the move
        // speed upwards.
        float step = SpiderSupport::TurnSpeed(actor) * dt * ClampUnit(SpeedRatio(actor) + 0.5f);
        s->legsAngle = Turn(s->legsAngle, wanted, step);
    }
    // A push during a pause turns the legs but does not move the spider yet; the timer reset above
    // lets it walk on the next update.
    if (s->walking) SpiderSupport::SetMove(controls, f * move[0], f * move[1]);
}

void MiniSpiderChaseAction::Begin(Actor* actor) {
    SpiderAction::Begin(actor);
    MiniSpiderState* s = MiniSpiderState::Of(actor);
    if (!s) return;
    // Awareness falls by 1 per second from 100 and is refilled on sight. The chase ends below 97,
    // about 3 seconds after the target was last seen, or below 99 when there is no path either.
    s->awareness = 100.0f;
    s->seesTarget = 1;
    s->walking = 1;
    // Planned here so that the chase need not wait for the first half-second replan in Update.
    if (Actor* target = ActorAIHumanoid::LiveTarget(actor)) PlanPathToActor(actor, target, &s->path);
}

void MiniSpiderChaseAction::Resume(Actor* actor) {
    SpiderAction::Resume(actor);
    if (MiniSpiderState* s = MiniSpiderState::Of(actor)) s->path.Clear();
}

void MiniSpiderChaseAction::Update(Actor* actor, ActorControls* controls, AIActionResult* result, float dt) {
    using namespace SpiderSupport;
    MiniSpiderState* s = MiniSpiderState::Of(actor);
    ActorAIMiniSpider* ai = PrototypeOf(actor);
    if (!s || !ai) {
        result->finished = 1;
        return;
    }
    s->awareness = s->awareness - dt > 0.0f ? s->awareness - dt : 0.0f;
    Actor* target = ActorAIHumanoid::LiveTarget(actor);
    // Friendship is tested again on each update, because the target may change sides during the
    // chase.
    if (!target || s->awareness < 97.0f || actor->parameters.friend_group.IsFriendOfActor(target)) {
        result->finished = 1;
        return;
    }
    actor->actionTimer += dt;
    // Path and sight are refreshed together every half second; in between, the spider acts on the
    // last known values.
    if (actor->actionTimer > 0.5f) {
        actor->actionTimer = 0.0f;
        PlanPathToActor(actor, target, &s->path);
        s->seesTarget = SeesActor(actor, target);
        if (s->seesTarget) s->awareness = 100.0f;
        if (s->path.IsEmpty() && s->awareness < 99.0f) {
            result->finished = 1;
            return;
        }
    }
    const float d = Distance(actor, target);
    // Distance alone is not enough: a target behind a wall would end the lunge at once, since that
    // action also requires seesTarget.
    if (d <= kLungeDistance && s->seesTarget) {
        result->next = &ai->attack_action;
        return;
    }
    float p[2];
    CindervaleActorAI::FollowPath(actor, &s->path, p, false, 0.0f, 0.0f, 0.0f);
    const float* sep = CindervaleActorAI::UpdateSeparation(actor, dt);
    float u[2];
    UnitTowards(actor, target, u);
    float move[2];
    if (d > 60.0f) {
        // The path and the separation lead; the small pull straight to the target settles the
        // direction when they nearly cancel out.
        ActorAIHumanoid::Unit(p[0] + sep[0] + 0.1f * u[0], p[1] + sep[1] + 0.1f * u[1], move);
    } else {
        // Unseen and in contact: back off, the harder the closer.
        float back = ClampUnit(d / 60.0f) - 1.0f;
        // At 45 units back is 0.75 - 1 = -0.25, a quarter-strength step away from the target.
        move[0] = u[0] * back;
        move[1] = u[1] * back;
    }
    SpiderSupport::SetMove(controls, move[0], move[1]);

    // Turning gets faster with movement: a quarter of the rate at rest, the full rate from three
    // quarters of the move speed.
    const float n = ClampUnit(SpeedRatio(actor) + 0.25f);
    if (s->seesTarget)
        CindervaleActorAI::TurnTowardsTarget(actor, 3.0f * n * dt);
    else
        CindervaleActorAI::TurnTowardsDirection(actor, move, 0.0f, 2.0f * n * dt);
    if (NonZero(move))
        s->legsAngle = Turn(s->legsAngle, atan2f(move[1], move[0]), SpiderSupport::TurnSpeed(actor) * n * dt);
}

void MiniSpiderAttackAction::Begin(Actor* actor) {
    SpiderAction::Begin(actor);
    MiniSpiderState* s = MiniSpiderState::Of(actor);
    if (!s) return;
    s->awareness = 100.0f;
    // Cleared so that only damage taken during this lunge breaks it off, not a hit from the chase
    // before it.
    s->hurt = 0;
    s->attacking = 1;
    s->walking = 1;
    s->struck = 0;
    s->meleeTime = 0.0f;
}

void MiniSpiderAttackAction::End(Actor* actor) {
    MiniSpiderState* s = MiniSpiderState::Of(actor);
    if (!s) return;
    // Leaves no lunge flags behind, whether the lunge ran its course or was broken off.
    s->hurt = 0;
    s->attacking = 0;
}

void MiniSpiderAttackAction::Update(Actor* actor, ActorControls* controls, AIActionResult* result, float dt) {
    using namespace SpiderSupport;
    MiniSpiderState* s = MiniSpiderState::Of(actor);
    Actor* target = ActorAIHumanoid::LiveTarget(actor);
    // The break distance is larger than the starting distance, so a target that steps back from 66
    // to 90 units does not cancel the lunge.
    if (!s || !target || Distance(actor, target) > kLungeBreakDistance || s->hurt || !s->seesTarget) {
        result->finished = 1;
        return;
    }
    s->actionTimerB += dt;
    if (s->actionTimerB > 0.3f) {
        s->actionTimerB = 0.0f;
        s->seesTarget = SeesActor(actor, target);
    }
    const float length = MeleeAnimationLength(actor);
    const float d = Distance(actor, target);
    // The bite falls at 40 percent of the animation. struck is set even when the target is out of
    // reach by then, so a lunge gets one attempt and can miss.
    if (actor->actionTimer > 0.4f * length && !s->struck) {
        if (d <= kLungeDistance && controls) controls->actionBits |= ACTOR_ACTION_FIRE;
        s->struck = 1;
    }
    // This timer counts animation time, not seconds: with a meleeSpeed of 2 a one-second animation
    // is over in half a second.
    actor->actionTimer += s->meleeSpeed * dt;
    if (actor->actionTimer > length) {
        result->finished = 1;
        return;
    }
    const float* sep = CindervaleActorAI::UpdateSeparation(actor, dt);
    float u[2];
    UnitTowards(actor, target, u);
    // Keeps the spider from pushing into its target: at 30 units it backs off at half strength,
    // from 60 units on not at all.
    float back = 1.0f - ClampUnit(d / 60.0f);
    SpiderSupport::SetMove(controls, 0.5f * sep[0] - u[0] * back, 0.5f * sep[1] - u[1] * back);
    CindervaleActorAI::TurnTowardsTarget(actor, dt);
    s->legsAngle = Turn(s->legsAngle, actor->transform.node.GetAngle(), SpiderSupport::TurnSpeed(actor) * dt);
}

// ---- MiniSpider ----

ActorAIMiniSpider::ActorAIMiniSpider() : CindervaleActorAI("MiniSpider") {}
ActorAIMiniSpider::ActorAIMiniSpider(const char* name) : CindervaleActorAI(name) {}

void ActorAIMiniSpider::CreateState(Actor* actor) {
    if (!actor) return;
    CindervaleActorAI::CreateState(actor);
    actor->awake = true;
    // A plain assignment, so flags that were set before are replaced, not added to.
    actor->flags = ACTOR_FLAG_FRIEND_OR_FOE | ACTOR_FLAG_SOLID | ACTOR_FLAG_COLLIDE_AGAINST_STATIC_EDGES;
    // An existing state is kept; a second one would leak the first and lose its home and path.
    if (actor->aiState) return;
    MiniSpiderState* s = new MiniSpiderState();
    s->wanderAngle = kTwoPi * AIHelpers::RandomUnit();
    const float* p = actor->transform.node.world_position;
    s->homePosition[0] = p[0];
    s->homePosition[1] = p[1];
    actor->aiState = s;
}

void ActorAIMiniSpider::DestroyState(Actor* actor) {
    if (!actor) return;
    // The base class goes first, while the state still exists. The pointer is then cleared so that
    // later calls to Of return null.
    CindervaleActorAI::DestroyState(actor);
    MiniSpiderState* s = MiniSpiderState::Of(actor);
    if (!s) return;
    delete s;
    actor->aiState = nullptr;
}

void ActorAIMiniSpider::OnGameStart(Actor* actor) {
    if (!MiniSpiderState::Of(actor)) return;
    ActorHandle self(actor);
    CindervaleActorAI::OnGameStart(actor);
    // The base call may remove the actor or its state, so the handle is tested before actor is
    // used again.
    if (!self.Get() || !MiniSpiderState::Of(actor)) return;
    // Wandering is the bottom of the stack, which the spider falls back to when a chase ends.
    AIActionStack::Push(actor, &wander_action);
    AIHelpers::SetPathfindingSizeClass(actor, false);
}

void ActorAIMiniSpider::Update(Actor* actor, ActorControls* controls, float dt) {
    MiniSpiderState* s = MiniSpiderState::Of(actor);
    if (!s) return;
    // Timers and angles add up dt, so one bad value would stay in them; a bad step counts as no
    // time passed.
    if (!std::isfinite(dt) || dt < 0.0f) dt = 0.0f;
    ActorHandle self(actor);
    CindervaleActorAI::Update(actor, controls, dt);
    // Comparing with s also catches a state that was replaced during the base update, not just one
    // that was deleted.
    if (!self.Get() || MiniSpiderState::Of(actor) != s) return;
    AIActionStack::Update(actor, controls, dt);
}

void ActorAIMiniSpider::OnDeath(Actor* actor) { CindervaleActorAI::OnDeath(actor); }

float ActorAIMiniSpider::TakeDamage(Actor* actor, Actor* attacker, int damageType, float amount) {
    MiniSpiderState* s = MiniSpiderState::Of(actor);
    if (!std::isfinite(amount)) amount = 0.0f;
    if (s) {
        // Set even for zero damage; a lunge in progress ends on its next update.
        s->hurt = 1;
        // A spider that already has a living target keeps it, whoever hits it.
        if (!ActorAIHumanoid::LiveTarget(actor)) {
            ActorHandle source(attacker);
            AIHelpers::TryTakeTarget(actor, SpiderSupport::ResponsibleFor(attacker), false, 1);
            // Read back through the handle, so the base class gets null instead of a stale pointer
            // if the attacker went away meanwhile.
            attacker = source.Get();
        }
    }
    return CindervaleActorAI::TakeDamage(actor, attacker, damageType, amount);
}

// Keeps a spider awake for the first 5 seconds of its clock.
bool ActorAIMiniSpider::ShouldStayAwake(Actor* actor, float) { return actor && actor->clock < 5.0f; }

void ActorAIMiniSpider::DrawWanderDestination(Actor* actor, float out[2]) {
    MiniSpiderState* s = MiniSpiderState::Of(actor);
    const float home[2] = {s ? s->homePosition[0] : 0.0f, s ? s->homePosition[1] : 0.0f};
    float a = kTwoPi * AIHelpers::RandomUnit();
    // With a radius of 300 and a draw of 0.5 the distance is 30 + 0.5 * 270 = 165. A radius under
    // 30 still works: the distance then lies between the radius and 30.
    float d = 30.0f + AIHelpers::RandomUnit() * (SpiderSupport::WanderRadius(actor) - 30.0f);
    out[0] = home[0] + d * cosf(a);
    out[1] = home[1] + d * sinf(a);
}

// ---- Spideroid ----

ActorAISpideroid::ActorAISpideroid() : ActorAIMiniSpider("Spideroid") {}

int ActorAISpideroid::CloneCount(float amount) {
    // NaN fails the comparison and gives no clones. The cap is tested before the cast, so a huge
    // amount never reaches the int conversion; 2.9 becomes 2.
    if (!(amount >= 1.0f)) return 0;
    return amount >= (float)kMaxClones ? kMaxClones : (int)amount;
}

void ActorAISpideroid::OnDeath(Actor* actor) {
    ActorHandle self(actor);
    ActorAIMiniSpider::OnDeath(actor);
    MiniSpiderState* s = self.Get() ? MiniSpiderState::Of(actor) : nullptr;
    // Only an original, generation 0, splits. Clones start at 1, which stops an endless chain.
    if (!s || s->generation > 0) return;
    const int n = CloneCount(s->enhancements.spideroidCloneAmount);
    // The handle is tested again before each clone, as creating one may remove the dying spider.
    for (int i = 0; i < n && self.Get(); ++i) SpawnClone(actor);
}

Actor* ActorAISpideroid::SpawnClone(Actor* actor) {
    MiniSpiderState* s = MiniSpiderState::Of(actor);
    Stage* stage = StageOf(actor);
    if (!s || !stage || !actor->type) return nullptr;
    const float scale = actor->transform.node.scale * 0.69f;
    float p[3];
    actor->GetWorldPosition(p);
    // What the clone needs from the dying spider is read by the time CreateActor is called;
    // nothing after that touches actor or s.
    const int32_t generation = s->generation;
    Actor* clone = stage->CreateActor(actor->type, p, 0, actor->transform.node.GetWorldAngle());
    if (!clone) return nullptr;
    ActorHandle handle(clone);
    if (MiniSpiderState* cs = MiniSpiderState::Of(clone)) {
        cs->generation = generation + 1;
        // Both take effect when the game rules next recompute the clone's attributes.
        cs->attributeFactors.healthFactor = 0.33f;
        cs->attributeFactors.speedFactor2 = 1.4f;
    }
    stage->SetObjectScale(clone, scale);
    AIHelpers::SetPathfindingSizeClass(clone, false);
    if (clone->parameters.ai) clone->parameters.ai->OnCommand(clone, "stun", "1.1");
    // Returns null if the clone was removed during its own setup.
    return handle.Get();
}
