/*
 * Steers two kinds of gun drones through stacks of actions. Each frame a drone's Update runs the
 * shared base class first, then its own timers, and last the action stack, whose current action
 * fills the controls. Wandering hands over to attacking when a target is taken, and a finished
 * attack lets the wander action resume and forget that target. A companion adds waiting on the
 * ground and rising before it wanders, and moves around its owner where the attack drone uses its
 * home point. Per-drone data lives in the actor and its state, not in the actions.
 */
#include "ai/ActorAIDrones.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "actors/AIHelpers.h"
#include "actors/Actor.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/CombatServices.h"
#include "actors/FriendGroup.h"
#include "actors/Weapon.h"
#include "actors/WeaponType.h"
#include "ai/ActorAIHumanoid.h"
#include "ai/TurretDroneStates.h"
#include "ai/TurretDroneSupport.h"
#include "core/MathUtil.h"
#include "stage/GameInterfaces.h"
#include "stage/Stage.h"

namespace {

const float kTwoPi = 6.28318530717959f;
const float kPi = 3.14159265358979f;
// A companion keeps this far from its owner and leaves targets nearer than kTooClose.
const float kOwnerDistance = 120.0f;
const float kTooClose = 60.0f;

// Seconds between two searches or sight tests. The actions add dt to actionTimer and do the costly
// work only when it passes this, about five times a second at 0.2.
float ReactionTime(Actor* a) { return AttributeOr(a, &CindervaleActorAttributesData::reaction_time, 0.2f); }
float WanderRadius(Actor* a) { return AttributeOr(a, &CindervaleActorAttributesData::wander_radius, 300.0f); }

float Distance2D(const float a[3], const float b[3]) {
    float dx = a[0] - b[0], dy = a[1] - b[1];
    return sqrtf(dx * dx + dy * dy);
}

bool IsCompanion(Actor* actor) { return CompanionDroneState::Of(actor) != nullptr; }

// The phase of the stage's one-second cycle, 0..1: one seed repeats the wobble.
float CyclePhase(Actor* actor) {
    Stage* stage = TurretStageOf(actor);
    return stage ? (float)(stage->GetTime() % 1000u) / 1000.0f : 0.0f;
}

// The ground under the drone, where a landed drone rests (0 over a pit or off the stage).
float GroundHeight(Actor* actor) {
    Stage* stage = TurretStageOf(actor);
    float p[3];
    actor->GetWorldPosition(p);
    float z = stage ? stage->GetFallDepthAt(p) : 0.0f;
    return std::isfinite(z) && z > -1000.0f && z < 1000.0f ? z : 0.0f;
}

// Tests a straight line along the body's angle: with a radius of 10 and a length of 3 it reaches
// 30 units ahead. The wander actions keep the answer in clearAhead and may plan a path when it is
// 0.
bool IsWalkableAhead(Actor* actor, float lengthInRadii) {
    Stage* stage = TurretStageOf(actor);
    if (!stage) return true;
    float p[3];
    actor->GetWorldPosition(p);
    const float r = ActorRadius2D(actor), a = actor->transform.node.GetAngle();
    float from[2] = {p[0], p[1]};
    float to[2] = {p[0] + lengthInRadii * r * cosf(a), p[1] + lengthInRadii * r * sinf(a)};
    return stage->IsLineWalkable(from, to, nullptr, nullptr, 0, r, ActorAICompanionDrone::kFlyingHeight);
}

// One component that is not finite drops the whole move, so the drone does not dart off along the
// other axis.
void SetMove(ActorControls* controls, const float move[2]) {
    if (!controls) return;
    bool finite = std::isfinite(move[0]) && std::isfinite(move[1]);
    controls->move[0] = finite ? move[0] : 0.0f;
    controls->move[1] = finite ? move[1] : 0.0f;
    controls->move[2] = 0.0f;
}

// The drone's body faces its gun: the facing follows the body.
void FaceBody(Actor* actor) { actor->targetAngle = actor->transform.node.GetAngle(); }

// A companion counts every group within 10 of its own as friends, unless the other side's group
// lies that near too (the game's groups are numbered closely): then its group's own tolerance stays.
void WidenFriendTolerance(Actor* actor, CompanionDroneState* s) {
    // With the drone in group 100 and the other side at 150 the tolerance becomes 10. At 105 the
    // other side would count as a friend, so the group's own value is put back.
    FriendGroupRef& group = actor->parameters.friend_group;
    FriendGroup* other = s->playersDrone ? FriendGroup::Get("ENEMIES") : CindervaleGameServices::GetPlayersGroup();
    if (!other || !FriendGroupRef::WithinTolerance(group.value, other->group_id, 10)) {
        group.tolerance = 10;
        return;
    }
    if (group.group) group.tolerance = group.group->tolerance;
    static bool reported = false;
    ReportOnceFlag(&reported,
                   "CompanionDrone: a tolerance of 10 would befriend the other side's group; the drone's group "
                   "keeps its own.");
}

void InitDroneState(Actor* actor, DroneState* s) {
    s->wanderAngle = kTwoPi * AIHelpers::RandomUnit();
    s->targetMemory = 100.0f;
    s->pathfindingSizeClass = 0;
}

}  // namespace

// Gives null for a null actor and for a state of another type; callers take that as the sign to do
// nothing.
DroneState* DroneState::Of(Actor* actor) { return actor ? dynamic_cast<DroneState*>(actor->aiState) : nullptr; }
AttackDroneState* AttackDroneState::Of(Actor* actor) {
    return actor ? dynamic_cast<AttackDroneState*>(actor->aiState) : nullptr;
}
CompanionDroneState* CompanionDroneState::Of(Actor* actor) {
    return actor ? dynamic_cast<CompanionDroneState*>(actor->aiState) : nullptr;
}

// ---- Attack drone ----

ActorAIAttackDrone::ActorAIAttackDrone() : CindervaleActorAI("AttackDrone") {}

void ActorAIAttackDrone::CreateState(Actor* actor) {
    if (!actor) return;
    CindervaleActorAI::CreateState(actor);
    actor->flags = ACTOR_FLAG_FRIEND_OR_FOE | ACTOR_FLAG_SOLID | ACTOR_FLAG_COLLIDE_AGAINST_STATIC_EDGES;
    if (!actor->aiState) actor->aiState = new AttackDroneState();
}

void ActorAIAttackDrone::DestroyState(Actor* actor) {
    if (!actor) return;
    CindervaleActorAI::DestroyState(actor);
    AttackDroneState* s = AttackDroneState::Of(actor);
    if (!s) return;
    delete s;
    actor->aiState = nullptr;
}

void ActorAIAttackDrone::OnGameStart(Actor* actor) {
    AttackDroneState* s = AttackDroneState::Of(actor);
    if (!s) return;
    // Taken before the base call, because that call may remove the actor; afterwards the handle
    // tells whether the pointer may still be used.
    ActorHandle self(actor);
    CindervaleActorAI::OnGameStart(actor);
    if (!self.Get() || !(actor->hitPoints > 0.0f)) return;
    PushAction(actor, &wander_action);
    float p[3];
    actor->GetWorldPosition(p);
    s->homePosition[0] = p[0];
    s->homePosition[1] = p[1];
    InitDroneState(actor, s);
    s->Animation()->baseHeight = ActorAICompanionDrone::kFlyingHeight;
    s->Animation()->hover = 1;
}

void ActorAIAttackDrone::Update(Actor* actor, ActorControls* controls, float dt) {
    AttackDroneState* s = AttackDroneState::Of(actor);
    if (!s) return;
    ActorHandle self(actor);
    CindervaleActorAI::Update(actor, controls, dt);
    if (!self.Get()) return;
    s->targetMemory = fmaxf(s->targetMemory - dt, 0.0f);
    AIActionStack::Update(actor, controls, dt);
}

// A living target is kept. Otherwise the actor held responsible for the mover is offered as
// target, and the next wander update that finds it starts the attack.
void ActorAIAttackDrone::OnBumpedBy(Actor* actor, Actor* mover, void* contact) {
    CindervaleActorAI::OnBumpedBy(actor, mover, contact);
    if (!actor || LivingTarget(actor)) return;
    AIHelpers::TryTakeTarget(actor, AIHelpers::GetResponsibleActor(mover), false, 1);
}

void ActorAIAttackDrone::OnDeath(Actor* actor) {
    CindervaleActorAI::OnDeath(actor);
    if (DroneState* s = DroneState::Of(actor)) s->Animation()->baseHeight = 0.0f;
}

// Runs when the attack has finished. Without clearing the target, Update could find it still
// living and go straight back to the attack that has just given up.
void AttackDroneWanderAction::Resume(Actor* actor) {
    AIAction::Resume(actor);
    AIHelpers::ClearTarget(actor);
}

void AttackDroneWanderAction::Update(Actor* actor, ActorControls* controls, AIActionResult* result, float dt) {
    AttackDroneState* s = AttackDroneState::Of(actor);
    ActorAIAttackDrone* ai = actor ? dynamic_cast<ActorAIAttackDrone*>(actor->parameters.ai) : nullptr;
    if (!s || !ai) return;
    if (LivingTarget(actor)) {
        result->next = &ai->attack_action;
        return;
    }
    const float* separation = CindervaleActorAI::UpdateSeparation(actor, dt);
    float sep[2] = {separation[0], separation[1]};
    float p[3];
    actor->GetWorldPosition(p);
    const float radius = WanderRadius(actor);
    // The timer counts only while there is no path, which spaces out failed attempts. With the way
    // clear and home within the radius nothing is planned and the drone drifts freely.
    if (s->path.IsEmpty()) {
        s->planTimer += dt;
        float dx = p[0] - s->homePosition[0], dy = p[1] - s->homePosition[1];
        bool away = sqrtf(dx * dx + dy * dy) > radius;
        if (s->planTimer > 0.05f && (!s->clearAhead || away)) {
            s->planTimer = 0.0f;
            // With a radius of 300 and a draw of 0.5 the goal lies 30 + 0.5 * 270 = 165 from home.
            float reach = 30.0f + AIHelpers::RandomUnit() * (radius - 30.0f);
            float angle = kTwoPi * AIHelpers::RandomUnit();
            float to[2] = {s->homePosition[0] + reach * cosf(angle), s->homePosition[1] + reach * sinf(angle)};
            ActorAIHumanoid::PlanPathTo(actor, to, 20, &s->path);
        }
    }
    actor->actionTimer += dt;
    if (actor->actionTimer > ReactionTime(actor)) {
        actor->actionTimer = 0.0f;
        Actor* candidate = CindervaleActorAI::FindTarget(actor, true, false, true, actor->parameters.aggro_radius);
        ActorHandle self(actor);
        if (candidate && AIHelpers::TryTakeTarget(actor, candidate, false, 1)) {
            result->next = &ai->attack_action;
            return;
        }
        if (!self.Get()) return;
        s->clearAhead = IsWalkableAhead(actor, 3.0f) ? 1 : 0;
    }
    float direction[2];
    if (CindervaleActorAI::FollowPath(actor, &s->path, direction, false, 0.0f, 0.0f, 0.0f) &&
        (direction[0] != 0.0f || direction[1] != 0.0f)) {
        float goal = atan2f(direction[1], direction[0]);
        // RotateAngleTowards returns the step, not the new angle, hence the addition. A turn speed
        // of 2 and a dt of 0.05 allow a step of 0.4 radians.
        s->wanderAngle += RotateAngleTowards(s->wanderAngle, goal, 4.0f * actor->parameters.turn_speed * dt);
    }
    // The difference of two draws is centred on zero, so the heading wanders without a lasting
    // pull to one side.
    s->wanderAngle += 8.0f * actor->parameters.turn_speed * dt * (AIHelpers::RandomUnit() - AIHelpers::RandomUnit());
    // The angle is built up from frame to frame, so a single NaN would otherwise stay in it for
    // good.
    if (!std::isfinite(s->wanderAngle)) s->wanderAngle = 0.0f;
    FaceBody(actor);
    const float* v = CindervaleActorAI::UpdateFireAvoidance(actor, dt);
    // This compares the squared length, so an avoidance longer than about 0.71 drops the path,
    // which was chosen before the danger appeared.
    if (v[0] * v[0] + v[1] * v[1] > 0.5f) s->path.Clear();
    // The heading has length 1 and avoidance counts double, so an avoidance of length 1 wins even
    // when the two point in opposite directions.
    float move[2] = {2.0f * v[0] + sep[0] + cosf(s->wanderAngle), 2.0f * v[1] + sep[1] + sinf(s->wanderAngle)};
    SetMove(controls, move);
}

// The first sight test comes only once actionTimer passes the reaction time. Until then sighted is
// 1, so that Update does not finish at once, and inView is 0, so that the gun holds its fire.
void AttackDroneAttackAction::Begin(Actor* actor) {
    AIAction::Begin(actor);
    DroneState* s = DroneState::Of(actor);
    if (!s) return;
    s->targetMemory = 100.0f;
    s->inView = 0;
    s->sighted = 1;
}

void AttackDroneAttackAction::Update(Actor* actor, ActorControls* controls, AIActionResult* result, float dt) {
    DroneState* s = DroneState::Of(actor);
    if (!s) return;
    Actor* target = LivingTarget(actor);
    actor->actionTimer += dt;
    if (actor->actionTimer > ReactionTime(actor)) {
        actor->actionTimer = 0.0f;
        if (!IsCompanion(actor)) s->targetMemory = 100.0f;
        // Both answers are kept until the next test. This one decides whether the attack goes on;
        // the second, with an angle of pi/8 or 22.5 degrees, decides whether the gun may fire.
        s->sighted = target && CindervaleActorAI::CanSeeActor(actor, target, false, true, ACTOR_FLAG_SEETHROUGH, 0.0f);
        s->inView =
            target && CindervaleActorAI::CanSeeActor(actor, target, false, false, ACTOR_FLAG_SEETHROUGH, kPi / 8.0f);
    }
    if (!target || !s->sighted) {
        result->finished = 1;
        return;
    }
    if (s->inView && actor->weapon && actor->weapon->CanFire() && controls) controls->actionBits |= ACTOR_ACTION_FIRE;
    // The aim sways by 0.04 radians, about 2.3 degrees, to each side: a phase of 0.25 gives +0.04,
    // one of 0.75 gives -0.04.
    float goal = AngleTo(actor, target) + 0.04f * sinf(kTwoPi * CyclePhase(actor));
    TurnFacingTowards(actor, goal, actor->parameters.turn_speed * dt);
    const float* separation = CindervaleActorAI::UpdateSeparation(actor, dt);
    SetMove(controls, separation);
    FaceBody(actor);
}

// ---- Companion drone ----

ActorAICompanionDrone::ActorAICompanionDrone() : CindervaleActorAI("CompanionDrone") {}

void ActorAICompanionDrone::CreateState(Actor* actor) {
    if (!actor) return;
    CindervaleActorAI::CreateState(actor);
    actor->flags = ACTOR_FLAG_FRIEND_OR_FOE | ACTOR_FLAG_SOLID | ACTOR_FLAG_COLLIDE_AGAINST_STATIC_EDGES;
    if (!actor->aiState) actor->aiState = new CompanionDroneState();
}

void ActorAICompanionDrone::DestroyState(Actor* actor) {
    if (!actor) return;
    CindervaleActorAI::DestroyState(actor);
    CompanionDroneState* s = CompanionDroneState::Of(actor);
    if (!s) return;
    delete s;
    actor->aiState = nullptr;
}

void ActorAICompanionDrone::OnGameStart(Actor* actor) {
    CompanionDroneState* s = CompanionDroneState::Of(actor);
    if (!s) return;
    ActorHandle self(actor);
    CindervaleActorAI::OnGameStart(actor);
    if (!self.Get() || !(actor->hitPoints > 0.0f)) return;
    PushAction(actor, &rise_action);
    InitDroneState(actor, s);
    FriendGroupRef players;
    if (FriendGroup* group = CindervaleGameServices::GetPlayersGroup()) players.Set(group);
    s->playersDrone = players.group && actor->parameters.friend_group.IsFriendOf(players) ? 1 : 0;
    if (s->playersDrone) s->laserBarrierImmune = 1;
    // Negative is up, so -65 already lies above the flying height of -60, and the rise action ends
    // at once for a drone that starts like this. The gradual climb is for one that a command has
    // set down.
    s->Animation()->baseHeight = -65.0f;
}

void ActorAICompanionDrone::Update(Actor* actor, ActorControls* controls, float dt) {
    CompanionDroneState* s = CompanionDroneState::Of(actor);
    if (!s) return;
    ActorHandle self(actor);
    CindervaleActorAI::Update(actor, controls, dt);
    if (!self.Get()) return;
    // Comes before the action stack, so that target searches in this frame already use the right
    // tolerance.
    WidenFriendTolerance(actor, s);
    s->targetMemory = fmaxf(s->targetMemory - dt, 0.0f);
    // A drone that is not the players' grows by 2 per second up to 1.25: from 0.25 that takes half
    // a second.
    if (!s->disabled && !s->playersDrone) {
        float scale = actor->transform.node.scale;
        if (std::isfinite(scale) && scale < 1.25f) {
            Stage* stage = TurretStageOf(actor);
            float grown = fminf(scale + 2.0f * dt, 1.25f);
            if (stage && std::isfinite(grown)) stage->SetObjectScale(actor, grown);
        }
    }
    // Happens once, and the flag falls before the owner is looked up: a drone whose owner is not
    // set by now gets no upgrade later.
    if (s->firstUpdate) {
        s->firstUpdate = 0;
        Actor* owner = actor->ownerHandle.Get();
        float bonus = 0.0f, factor = 1.0f;
        if (s->playersDrone && owner && (owner->flags & ACTOR_FLAG_FRIEND_OR_FOE) && g_cindervale_game &&
            g_cindervale_game->GetPlayerUpgradeBonuses(owner, &bonus, &factor)) {
            const float m = owner->parameters.hit_points;
            if (m > 0.0f && std::isfinite(bonus) && std::isfinite(m)) {
                // The bonus is measured in the owner's hit points, so it becomes a ratio: 50 on
                // top of 100 gives 1.5, and a drone of 40 goes to 60. Maximum and current points
                // are scaled alike.
                s->hitPointMultiplier = (bonus + m) / m;
                actor->parameters.hit_points *= s->hitPointMultiplier;
                actor->hitPoints *= s->hitPointMultiplier;
            }
            // The drone's own weapon copy: the shared type stays as it is.
            if (actor->weapon && std::isfinite(factor)) actor->weapon->parameters.damage *= factor;
        }
    }
    AIActionStack::Update(actor, controls, dt);
}

void ActorAICompanionDrone::OnBumpedBy(Actor* actor, Actor* mover, void* contact) {
    CindervaleActorAI::OnBumpedBy(actor, mover, contact);
    if (!actor) return;
    Actor* target = LivingTarget(actor);
    // Only a solid target holds off a new one. The companion's wander and attack actions turn away
    // targets that are not solid, so none is taken here either.
    if (target && (target->flags & ACTOR_FLAG_SOLID)) return;
    Actor* responsible = AIHelpers::GetResponsibleActor(mover);
    if (responsible && (responsible->flags & ACTOR_FLAG_SOLID)) AIHelpers::TryTakeTarget(actor, responsible, false, 1);
}

void ActorAICompanionDrone::OnDeath(Actor* actor) {
    CindervaleActorAI::OnDeath(actor);
    if (DroneState* s = DroneState::Of(actor)) s->Animation()->baseHeight = 0.0f;
}

void ActorAICompanionDrone::OnCommand(Actor* actor, const char* name, const char* value) {
    CompanionDroneState* s = CompanionDroneState::Of(actor);
    if (!s || !name || strcmp(name, "disable") != 0) return;
    float v = value ? (float)atof(value) : 0.0f;
    // atof gives 0 for text that holds no number, so an unreadable or missing value enables the
    // drone just as 0 does.
    s->disabled = v != 0.0f ? 1 : 0;
    s->Animation()->baseHeight = GroundHeight(actor);
    // One wait is enough: repeated commands do not pile waits up.
    if (AIActionStack::Top(actor) != &wait_action) PushAction(actor, &wait_action);
}

// Explosions do not hurt a players' drone, but the hit is still passed to the base class, with
// type 0 and amount 0, instead of ending here.
float ActorAICompanionDrone::TakeDamage(Actor* actor, Actor* attacker, int damageType, float amount) {
    CompanionDroneState* s = CompanionDroneState::Of(actor);
    if (s && s->playersDrone && damageType == DAMAGE_EXPLOSION)
        return CindervaleActorAI::TakeDamage(actor, attacker, 0, 0.0f);
    return CindervaleActorAI::TakeDamage(actor, attacker, damageType, amount);
}

void ActorAICompanionDrone::GetAimPoint(Actor* actor, float out[3]) {
    out[0] = out[1] = out[2] = 0.0f;
    if (actor) actor->GetWorldPosition(out);
}

void CompanionDroneWaitAction::Update(Actor* actor, ActorControls*, AIActionResult* result, float dt) {
    CompanionDroneState* s = CompanionDroneState::Of(actor);
    ActorAICompanionDrone* ai = actor ? dynamic_cast<ActorAICompanionDrone*>(actor->parameters.ai) : nullptr;
    // A disabled drone stops here: it neither searches nor rises, even if it already has a target.
    if (!s || !ai || s->disabled) return;
    if (actor->targetHandle.Get()) {
        // Setting both fields replaces the wait by the rise. The wander actions set only next and
        // so stay underneath, to be resumed after the attack.
        result->finished = 1;
        result->next = &ai->rise_action;
        return;
    }
    actor->actionTimer += dt;
    if (actor->actionTimer >= ReactionTime(actor)) {
        actor->actionTimer = 0.0f;
        Actor* candidate = CindervaleActorAI::FindTarget(actor, true, false, true, actor->parameters.aggro_radius);
        if (candidate && AIHelpers::TryTakeTarget(actor, candidate, false, 1)) {
            result->finished = 1;
            result->next = &ai->rise_action;
        }
    }
}

void CompanionDroneRiseAction::Update(Actor* actor, ActorControls*, AIActionResult* result, float dt) {
    CompanionDroneState* s = CompanionDroneState::Of(actor);
    ActorAICompanionDrone* ai = actor ? dynamic_cast<ActorAICompanionDrone*>(actor->parameters.ai) : nullptr;
    if (!s || !ai) return;
    DroneAnimationState* a = s->Animation();
    const float top = ActorAICompanionDrone::kFlyingHeight;
    if (a->baseHeight > top) {
        float rise = AttributeOr(actor, &CindervaleActorAttributesData::rise_time, 1.0f);
        if (!(rise > 0.0f)) {
            static bool reported = false;
            ReportOnceFlag(&reported, "CompanionDrone: \"rise_time\" is not above 0; the drone climbs at once.");
            a->baseHeight = top;
        } else {
            actor->actionTimer += dt / rise;
            float t = actor->actionTimer;
            // The height changes with the square of the time, so the climb starts gently. From
            // ground 0, t = 0.5 gives -15 and t = 1 gives -60, where fmaxf holds it because up is
            // negative. From ground at 30 it takes until t is about 1.22.
            a->baseHeight = fmaxf(GroundHeight(actor) - 60.0f * t * t, top);
            if (!std::isfinite(a->baseHeight)) a->baseHeight = top;
        }
        MoveToHeight(actor, a->baseHeight);
    }
    // Tested again and not in an else, so that the update that reaches the top also ends the
    // action.
    if (a->baseHeight <= top) {
        result->finished = 1;
        result->next = &ai->wander_action;
    }
}

void CompanionDroneRiseAction::End(Actor* actor) {
    if (DroneState* s = DroneState::Of(actor)) s->Animation()->hover = 1;
}

void CompanionDroneWanderAction::Resume(Actor* actor) {
    AIAction::Resume(actor);
    if (actor) actor->targetHandle.Clear();
}

void CompanionDroneWanderAction::Update(Actor* actor, ActorControls* controls, AIActionResult* result, float dt) {
    CompanionDroneState* s = CompanionDroneState::Of(actor);
    ActorAICompanionDrone* ai = actor ? dynamic_cast<ActorAICompanionDrone*>(actor->parameters.ai) : nullptr;
    if (!s || !ai) return;
    Actor* target = LivingTarget(actor);
    if (target && (target->flags & ACTOR_FLAG_SOLID)) {
        result->next = &ai->attack_action;
        return;
    }
    Actor* owner = actor->ownerHandle.Get();
    if (!owner) {
        if (controls) controls->actionBits |= ACTOR_ACTION_SELF_DESTRUCT;
        return;
    }
    float p[3], o[3];
    actor->GetWorldPosition(p);
    owner->GetWorldPosition(o);
    const float d = Distance2D(p, o);
    const float* separation = CindervaleActorAI::UpdateSeparation(actor, dt);
    float sep[2] = {separation[0], separation[1]};
    if (d < kOwnerDistance) s->path.Clear();
    const float radius = WanderRadius(actor);
    s->planTimer += dt;
    // Planning needs a blocked way, an owner nearer than 120 or one beyond the wander radius. A
    // drone with a path may replace it after 0.5 seconds; one without a path tries again after
    // 0.1.
    bool mayPlan = !s->clearAhead || d < kOwnerDistance || d > radius;
    if (mayPlan && (s->planTimer > 0.5f || (s->path.IsEmpty() && s->planTimer > 0.1f))) {
        s->planTimer = 0.0f;
        float reach = 30.0f + AIHelpers::RandomUnit() * (radius - 30.0f);
        float angle = kTwoPi * AIHelpers::RandomUnit();
        float to[3] = {o[0] + reach * cosf(angle), o[1] + reach * sinf(angle), ActorAICompanionDrone::kFlyingHeight};
        const int limit = s->playersDrone ? 20 : 10;
        Stage* stage = TurretStageOf(actor);
        float from[3] = {o[0], o[1], ActorAICompanionDrone::kFlyingHeight};
        // Unsuitable goals are dropped before the path search. With cells of 40, a players' drone
        // accepts goals up to 20 * 40 = 800 away, another drone 400. The line of sight starts at
        // the owner, not at the drone, so the goal must be visible from where the owner is.
        if (stage && Distance2D(to, p) <= (float)limit * ActorAIHumanoid::CellSize(actor) &&
            stage->IsLineOfSightClear(from, to, ACTOR_FLAG_STATIC | ACTOR_FLAG_SOLID, ACTOR_FLAG_SEETHROUGH))
            ActorAIHumanoid::PlanPathTo(actor, to, limit, &s->path);
    }
    actor->actionTimer += dt;
    if (actor->actionTimer > ReactionTime(actor)) {
        actor->actionTimer = 0.0f;
        // The attack ends as soon as the drone is farther than this from its owner, so a search
        // out here would start attacks that stop at once.
        if (d < actor->parameters.aggro_radius) {
            Actor* candidate = CindervaleActorAI::FindTarget(actor, true, true, true, actor->parameters.aggro_radius);
            ActorHandle self(actor);
            if (candidate && AIHelpers::TryTakeTarget(actor, candidate, false, 1)) {
                result->next = &ai->attack_action;
                return;
            }
            if (!self.Get()) return;
        }
        s->clearAhead = IsWalkableAhead(actor, 5.0f) ? 1 : 0;
    }
    float toOwner[2];
    ActorAIHumanoid::Unit(o[0] - p[0], o[1] - p[1], toOwner);
    const float turn = actor->parameters.turn_speed;
    float move[2] = {sep[0], sep[1]};
    float direction[2];
    if (CindervaleActorAI::FollowPath(actor, &s->path, direction, false, 0.0f, 0.0f, 0.0f) &&
        (direction[0] != 0.0f || direction[1] != 0.0f)) {
        float goal = atan2f(direction[1], direction[0]);
        s->wanderAngle += RotateAngleTowards(s->wanderAngle, goal, 4.0f * turn * dt);
        s->wanderAngle += 8.0f * turn * dt * AIHelpers::RandomSpread();
        move[0] += cosf(s->wanderAngle);
        move[1] += sinf(s->wanderAngle);
    } else if (d > kOwnerDistance) {
        // Without a path and away from the owner, a players' drone only drifts at a tenth of the
        // usual strength, while another drone heads straight back and steers around obstacles.
        if (s->playersDrone) {
            s->wanderAngle += 12.0f * turn * dt * AIHelpers::RandomSpread();
            move[0] += 0.1f * cosf(s->wanderAngle);
            move[1] += 0.1f * sinf(s->wanderAngle);
        } else {
            float steer[2] = {0.0f, 0.0f};
            ActorAI::SteerAroundObstaclesAt(actor, p, 160.0f, steer);
            move[0] += toOwner[0] + steer[0];
            move[1] += toOwner[1] + steer[1];
        }
    }
    if (!std::isfinite(s->wanderAngle)) s->wanderAngle = 0.0f;
    const float* v = CindervaleActorAI::UpdateFireAvoidance(actor, dt);
    if (v[0] * v[0] + v[1] * v[1] > 0.5f) s->path.Clear();
    move[0] += 2.0f * v[0];
    move[1] += 2.0f * v[1];
    if (d < kOwnerDistance) {
        // The push away from the owner fades with distance: 0.75 at 30, 0.5 at 60 and 0 at 120, so
        // it sets in without a jump.
        float push = 1.0f - ClampFloat(d / kOwnerDistance, 0.0f, 1.0f);
        move[0] -= toOwner[0] * push;
        move[1] -= toOwner[1] * push;
    }
    if (std::isfinite(move[0]) && std::isfinite(move[1]))
        CindervaleActorAI::TurnTowardsDirection(actor, move, 0.0f, dt);
    FaceBody(actor);
    SetMove(controls, move);
}

void CompanionDroneAttackAction::Update(Actor* actor, ActorControls* controls, AIActionResult* result, float dt) {
    Actor* owner = actor ? actor->ownerHandle.Get() : nullptr;
    if (!owner) {
        if (controls) controls->actionBits |= ACTOR_ACTION_SELF_DESTRUCT;
        return;
    }
    // With no living target the distance checks are skipped, and the shared update below ends the
    // attack.
    Actor* target = LivingTarget(actor);
    if (target) {
        float p[3], o[3], t[3];
        actor->GetWorldPosition(p);
        owner->GetWorldPosition(o);
        target->GetWorldPosition(t);
        const float aggro = actor->parameters.aggro_radius;
        float toTarget = Distance2D(p, t);
        // With an aggro radius of 400, a target 50 away ends the attack as much as one 410 away
        // does.
        if (Distance2D(p, o) > aggro || toTarget > aggro || toTarget < kTooClose ||
            !(target->flags & ACTOR_FLAG_SOLID)) {
            result->finished = 1;
            return;
        }
    }
    AttackDroneAttackAction::Update(actor, controls, result, dt);
}
