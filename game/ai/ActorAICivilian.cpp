/*
 * Bystanders and hostages are run here by a stack of actions: the game start lays down the lower
 * ones, later events push or pop others, and the top one steers. Gunfire pushes the flight, while
 * a player's use switches a hostage between running to the exit and standing. The actions are
 * members of the AI prototype, so what belongs to a single civilian, such as its path, flee point
 * and exit, is kept in its CivilianState. That record must exist before the handlers do their
 * work, and they look it up again after calls that could remove the actor.
 */
#include "ai/ActorAICivilian.h"

#include <cmath>

#include "actors/MissionRules.h"
#include "actors/AIHelpers.h"
#include "actors/Actor.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/CombatServices.h"
#include "actors/HumanoidRenderer.h"
#include "ai/ActorAIHumanoid.h"
#include "ai/HumanoidActionSupport.h"
#include "audio/AudioManager.h"
#include "core/Log.h"
#include "stage/KeyValue.h"
#include "stage/KeyValueStore.h"
#include "stage/Stage.h"

namespace {

// The first two are the sound kinds that start a flight; the third is the interaction type a
// hostage must have before a player's use counts.
const int kGunshot = 2;
const int kEnemyShotAtPlayer = 4;
const int kRescueInteraction = 15;
// A flight tries up to five destinations. The second number is the limit given to each of those
// path searches, kept small next to the whole-stage limit of the run to the exit.
const int kFleeSearches = 5;
const int kFleeSearchLimit = 20;

// The actor's own stage wins over the global one. The result can still be null, so callers test
// it.
Stage* StageOf(Actor* actor) { return actor && actor->stage ? actor->stage : Stage::Get(); }

// An actor without attributes counts as not rescuable.
bool Rescuable(Actor* actor) {
    CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(actor);
    return attributes && attributes->rescuable;
}

// A path to the point (replacing the old one); paths of 3 to 30 points count.
bool PlanFleePath(Actor* actor, CivilianState* s, const float to[2]) {
    // The search is judged by the path it leaves, not by a return value. A rejected path stays in
    // s->path, so the caller has to clear it if no later try succeeds.
    ActorAIHumanoid::PlanPathTo(actor, to, kFleeSearchLimit, &s->path);
    return s->path.Count() >= 3 && s->path.Count() <= 30;
}

// Running along the path with the players' line of fire and friends pushing aside; the face looks
// ahead, then back the way it came, then at the target.
void RunAlongPath(Actor* actor, CivilianState* s, ActorControls* controls, const float direction[2], float dt) {
    const float* avoidance = CindervaleActorAI::UpdateFireAvoidance(actor, dt);
    const float* separation = CindervaleActorAI::UpdateSeparation(actor, dt);
    // Both pushes count half against the path. With direction (1, 0), avoidance (0, 1) and
    // separation (0, 0.4) the move is (1, 0.7); it is not brought back to unit length here.
    float v[2] = {direction[0] + 0.5f * (avoidance[0] + separation[0]),
                  direction[1] + 0.5f * (avoidance[1] + separation[1])};
    HumanoidSetMove(controls, v[0], v[1]);
    HumanoidAnimate(s, true, v[0], v[1], dt);
    // Three cases by points left: 6 or more face the movement, 2 to 5 use the first two points, 0
    // or 1 turn to the target. The middle case needs its lower bound of 2, because it reads
    // path[1].
    const int left = s->path.Count();
    if (left >= 6) {
        CindervaleActorAI::TurnTowardsDirection(actor, v, 0.0f, dt);
    } else if (left >= 2) {
        float back[2] = {s->path[1].x - s->path[0].x, s->path[1].y - s->path[0].y};
        CindervaleActorAI::TurnTowardsDirection(actor, back, 0.0f, dt);
    } else {
        CindervaleActorAI::TurnTowardsTarget(actor, dt);
    }
}

// The counter moves on even when no line comes back, so a missing line is passed over next time
// instead of blocking the ones after it.
void PlayLine(int list, uint32_t* counter) {
    vq_sound_t* line = MissionRules::GetCitizenLine(list, *counter);
    ++*counter;
    if (line) AudioManager::PlaySound(line, 1.0f, 0.0f, 1.0f);
}

// Without attributes the reaction time is 0. The stored number goes through HumanoidFinite with
// the bounds 0 and 60 before a timer uses it.
float ReactionTime(Actor* actor) {
    CindervaleActorAttributesData* a = CindervaleActorAttributesData::Of(actor);
    return a ? HumanoidFinite(a->reaction_time, 0.0f, 60.0f) : 0.0f;
}

}  // namespace

CivilianState::CivilianState() { isCivilian = 1; }

// The cast gives null for a null state as well as for a foreign one, so this one call also tells
// whether the record was taken away or replaced during a callback.
CivilianState* CivilianState::Of(Actor* actor) {
    return actor ? dynamic_cast<CivilianState*>(actor->aiState) : nullptr;
}

// ---- Idle and Cower ----

bool CivilianIdleAction::Holds(Actor*, CivilianState* s) {
    // A civilian without an animation state counts as standing, so idle keeps steering it.
    HumanoidAnimationState* animation = s->Animation();
    return animation && animation->seated;
}

// This replaces the seated test instead of adding to it: a cowering civilian is held by the run to
// the exit alone.
bool CivilianCowerAction::Holds(Actor*, CivilianState* s) { return s->headingToExit != 0; }

void CivilianIdleAction::Resume(Actor* actor) {
    AIAction::Resume(actor);
    CivilianState* s = CivilianState::Of(actor);
    if (!s) return;
    // Back on top after another action, the civilian forgets its target and the search timer
    // starts again from the full reaction time.
    actor->targetHandle.Clear();
    s->targetSearchTimer = ReactionTime(actor);
}

void CivilianIdleAction::Update(Actor* actor, ActorControls* controls, AIActionResult*, float dt) {
    CivilianState* s = CivilianState::Of(actor);
    // While held, the action returns before it touches the controls, the animation or the aim.
    if (!s || Holds(actor, s)) return;
    const float* avoidance = CindervaleActorAI::UpdateFireAvoidance(actor, dt);
    const float* separation = CindervaleActorAI::UpdateSeparation(actor, dt);
    // Getting out of the line of fire weighs twice as much as keeping apart from friends.
    const float p[2] = {2.0f * avoidance[0] + separation[0], 2.0f * avoidance[1] + separation[1]};
    const float aim = HumanoidAimAngle(actor);
    // The move is halfway between the aim direction and the push. With aim 0, avoidance (0, 1) and
    // no separation, p is (0, 2) and the move (0.5, 1). Without a push the move is set to zero, so
    // the civilian does not drift along its aim.
    if (HumanoidNonZero(p))
        HumanoidSetMove(controls, (cosf(aim) + p[0]) * 0.5f, (sinf(aim) + p[1]) * 0.5f);
    else
        HumanoidSetMove(controls, 0.0f, 0.0f);
    const float body = HumanoidBodyAngle(actor, s);
    HumanoidAnimate(s, false, cosf(body), sinf(body), dt);
    // The aim follows the body here, by a step limited to turn_speed times dt.
    HumanoidTurnAimTowards(actor, body, actor->parameters.turn_speed * dt);
}

// ---- Flee ----

void CivilianFleeAction::Begin(Actor* actor) {
    // Plans the whole flight once; Update then just follows the path. A live target decides the
    // direction, and the point left by a noise is used when there is none.
    AIAction::Begin(actor);
    CivilianState* s = CivilianState::Of(actor);
    if (!s) return;
    s->path.Clear();
    float p[3];
    actor->GetWorldPosition(p);
    bool found = false;
    if (Actor* target = ActorAIHumanoid::LiveTarget(actor)) {
        float q[3], away[2];
        target->GetWorldPosition(q);
        ActorAIHumanoid::Unit(p[0] - q[0], p[1] - q[1], away);
        for (int i = 0; i < kFleeSearches && !found; ++i) {
            // The tries lie on one line away from the target and differ in distance alone. With
            // the actor at (0, 0), the target at (100, 0) and a random value of 0.5, the point is
            // (-500, 0).
            const float d = 100.0f + 800.0f * AIHelpers::RandomUnit();
            const float to[2] = {p[0] + away[0] * d, p[1] + away[1] * d};
            found = PlanFleePath(actor, s, to);
        }
    } else if (HumanoidNonZero(s->fleePoint)) {
        // The same destination gives the same answer: one search is all the others would be.
        found = PlanFleePath(actor, s, s->fleePoint);
    }
    // The last rejected path is still in the record; without this Update would follow it.
    if (!found) s->path.Clear();
    // The point is used up, whichever branch ran. Left in place, it would send a later flight
    // without a target to an old spot.
    s->fleePoint[0] = s->fleePoint[1] = 0.0f;
}

void CivilianFleeAction::Update(Actor* actor, ActorControls* controls, AIActionResult* result, float dt) {
    CivilianState* s = CivilianState::Of(actor);
    if (!s) {
        result->finished = 1;
        return;
    }
    if (HumanoidAnimationState* animation = s->Animation()) animation->interactionPlaying = false;
    if (s->headingToExit) return;
    actor->actionTimer += dt;
    float direction[2];
    // FollowPath stands first in the test, so direction is written before RunAlongPath reads it.
    // The flight ends when the path can no longer be followed or the timer passes 10, which frees
    // a civilian that is stuck on the way.
    if (!CindervaleActorAI::FollowPath(actor, &s->path, direction, false, 0.0f, 0.0f, 0.0f) ||
        actor->actionTimer > 10.0f) {
        result->finished = 1;
        return;
    }
    RunAlongPath(actor, s, controls, direction, dt);
}

// ---- RunToExit ----

void CivilianRunToExitAction::Begin(Actor* actor) {
    // The heading flag is set once the exit is known to exist. If the marker is gone, the flag
    // stays as it was and no path is planned.
    AIAction::Begin(actor);
    CivilianState* s = CivilianState::Of(actor);
    if (!s) return;
    s->path.Clear();
    StageObject* exit = s->exit.Get();
    if (!exit) return;
    s->headingToExit = 1;
    float at[3];
    exit->GetWorldPosition(at);
    s->fleePoint[0] = at[0];
    s->fleePoint[1] = at[1];
    Stage* stage = StageOf(actor);
    // The limit grows with the stage, since the exit may be at its far end: 100 by 80 gives 8000.
    // Without a stage it is 0, and Update's straight run takes over if no path results.
    const int limit = stage ? stage->width * stage->height : 0;
    ActorAIHumanoid::PlanPathTo(actor, s->fleePoint, limit, &s->path);
}

void CivilianRunToExitAction::Resume(Actor* actor) {
    AIAction::Resume(actor);
    // Coming back on top does not go on with the run: cower is laid over it, and cower holds still
    // as long as headingToExit is set.
    if (ActorAICivilian* ai = ActorAICivilian::Of(actor)) AIActionStack::Push(actor, &ai->cower_action);
}

void CivilianRunToExitAction::Update(Actor* actor, ActorControls* controls, AIActionResult*, float dt) {
    CivilianState* s = CivilianState::Of(actor);
    if (!s) return;
    float direction[2];
    // The result is ignored, unlike in the flight, because this action does not finish by itself.
    // The run ends when the civilian is removed near the exit or a player's use pops the action.
    CindervaleActorAI::FollowPath(actor, &s->path, direction, false, 0.0f, 0.0f, 0.0f);
    // No route from the search (none found, or run out short of the exit): straight for the exit, or
    // a rescued hostage would stand where it was freed for good and never be counted.
    StageObject* exit = s->exit.Get();
    if (s->path.IsEmpty() && exit) {
        float p[3], at[3];
        actor->GetWorldPosition(p);
        exit->GetWorldPosition(at);
        ActorAIHumanoid::Unit(at[0] - p[0], at[1] - p[1], direction);
    }
    RunAlongPath(actor, s, controls, direction, dt);
}

// ---- Patrol ----

void CivilianPatrolAction::Update(Actor* actor, ActorControls* controls, AIActionResult* result, float dt) {
    CivilianState* s = CivilianState::Of(actor);
    ActorAICivilian* ai = ActorAICivilian::Of(actor);
    if (!s || !ai) {
        result->finished = 1;
        return;
    }
    // No noise reaction and no target search on the way; no sway, and slower turns.
    const HumanoidPatrolSteering steering = {20.0f, 1.0f, 0.0f, 0.8f};
    // The shared step is handed this prototype's own patrol and animation loop objects, as they
    // are members and not globals.
    HumanoidPatrolStep(actor, s, controls, steering, dt, result, &ai->patrol_action, &ai->animation_loop_action);
}

// ---- Prototype ----

ActorAICivilian::ActorAICivilian() : CindervaleActorAI("Civilian") {}

ActorAICivilian* ActorAICivilian::Of(Actor* actor) {
    return actor ? dynamic_cast<ActorAICivilian*>(actor->parameters.ai) : nullptr;
}

void ActorAICivilian::CreateState(Actor* actor) {
    if (!actor) return;
    // The base call comes first because its results are then replaced: the flags are assigned
    // whole, not added to, and the state it may have made is deleted before the civilian record
    // takes its place.
    CindervaleActorAI::CreateState(actor);
    actor->flags = ACTOR_FLAG_STAYS_ON_GROUND | ACTOR_FLAG_COLLIDE_AGAINST_STATIC_EDGES | ACTOR_FLAG_SOLID |
                   ACTOR_FLAG_FRIEND_OR_FOE;
    delete actor->aiState;
    actor->aiState = new CivilianState();
}

void ActorAICivilian::DestroyState(Actor* actor) {
    if (!actor) return;
    CindervaleActorAI::DestroyState(actor);
    // The record is looked up after the base call, so if that already cleared the pointer, nothing
    // is deleted twice.
    delete CivilianState::Of(actor);
    actor->aiState = nullptr;
}

void ActorAICivilian::OnGameStart(Actor* actor) {
    CivilianState* s = CivilianState::Of(actor);
    if (!s) return;
    Stage* stage = StageOf(actor);
    // Actors placed with the stage start before its clock runs: the voice lines start afresh.
    if (stage && stage->GetTime() == 0) rescue_line_counter = stop_line_counter = 0;
    // The base call may remove the actor or change its state. The handle is asked first, because
    // the raw pointer may be read only if the actor still exists.
    ActorHandle self(actor);
    CindervaleActorAI::OnGameStart(actor);
    if (!self.Get() || CivilianState::Of(actor) != s) return;
    // 1. Enemies leave it alone; the legs walk at the plain speed and the body does not twist.
    s->untargetable = 1;
    if (HumanoidAnimationState* animation = s->Animation()) {
        // Init goes first so that it cannot overwrite the walk speed and body weight set after it.
        animation->Init(actor, 1.0f);
        animation->SetWalkAnimationSpeed(1.0f);
        animation->bodyWeight = 0.0f;
    }
    float p[3];
    actor->GetWorldPosition(p);
    s->homePosition[0] = p[0];
    s->homePosition[1] = p[1];
    s->homeAngle = actor->transform.node.GetAngle();
    // 2. The exit: the marker "rescue_exit" names, else "civ_exit", else "mission_exit".
    KeyValueStore* keys = actor->key_values;
    StageObject* exit = nullptr;
    if (KeyValueStageObjectReference* named = keys ? keys->FindStageObjectReference("rescue_exit") : nullptr) {
        StageObject* object = named->Get();
        // A reference to something other than a marker counts as no reference, and the search goes
        // on with the two fixed names.
        if (object && object->kind == STAGE_OBJECT_MARKER) exit = object;
    }
    if (!exit && stage) exit = stage->GetMarkerById("civ_exit");
    if (!exit && stage) exit = stage->GetMarkerById("mission_exit");
    const bool canBeRescued = keys && keys->GetBoolean("can_be_rescued", false);
    if (exit) {
        s->exit.Set(exit);
        CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(actor);
        // The civilian becomes rescuable here only when an exit was found; otherwise a hostage
        // would be released with nowhere to run.
        if (canBeRescued && attributes) attributes->rescuable = 1;
    } else if (canBeRescued) {
        VQ_Log(1, "Civilian Actor has can_be_rescued boolean but the stage hasn't got mission_exit!");
    }
    // 3. Standing, patrolling or cowering; 4. an animation loop on top.
    if (keys && keys->Find("patrol")) {
        PushAction(actor, &idle_action);
        if (keys->GetBoolean("patrol", false)) {
            actor->awake = true;
            PushAction(actor, &patrol_action);
        }
    } else {
        PushAction(actor, &cower_action);
        PushAction(actor, &idle_action);
    }
    if (keys && keys->Find("animation")) {
        // The action object belongs to the prototype and may still hold key values from an earlier
        // start, so they are dropped before it is pushed.
        animation_loop_action.keyValues = nullptr;
        PushAction(actor, &animation_loop_action);
    }
}

void ActorAICivilian::OnUsedByActor(Actor* actor, Actor* user) {
    CivilianState* s = CivilianState::Of(actor);
    CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(actor);
    if (!s || !attributes || !attributes->rescuable || attributes->interaction_type != kRescueInteraction) return;
    // The top action is replaced, whatever it is, and those below stay. From cower and idle, the
    // first use leaves cower and run; the next one restores cower and idle.
    AIActionStack::Pop(actor);
    if (s->headingToExit) {
        s->headingToExit = 0;
        PushAction(actor, &idle_action);
        s->untargetable = 1;
        PlayLine(1, &stop_line_counter);
    } else {
        PushAction(actor, &run_to_exit_action);
        // Enemies may target the hostage from here until it is stopped again. The heading flag is
        // not set here but by the run's Begin, which knows whether there is an exit.
        s->untargetable = 0;
        PlayLine(0, &rescue_line_counter);
    }
}

void ActorAICivilian::Update(Actor* actor, ActorControls* controls, float dt) {
    CivilianState* s = CivilianState::Of(actor);
    if (!s) return;
    // A bad time step becomes 0; a NaN would otherwise spread into the timers and stay there.
    if (!std::isfinite(dt) || dt < 0.0f) dt = 0.0f;
    ActorHandle self(actor);
    CindervaleActorAI::Update(actor, controls, dt);
    if (!self.Get() || CivilianState::Of(actor) != s) return;
    AIActionStack::Update(actor, controls, dt);
    // An action may have removed the actor or its record, so both are checked again before s is
    // used further.
    if (!self.Get() || CivilianState::Of(actor) != s) return;
    if (HumanoidAnimationState* animation = s->Animation()) {
        // The weight grows with the angle between aim and legs: a twist of 0.1 gives 0.3, and from
        // a third of a radian the value reaches the upper bound of 1.
        float twist = fabsf(AIHelpers::WrappedAngleDifference(HumanoidAimAngle(actor), animation->facing));
        animation->bodyWeight = HumanoidFinite(3.0f * twist, 0.0f, 1.0f);
    }
    StageObject* exit = s->exit.Get();
    if (!exit) return;
    float p[3], at[3];
    actor->GetWorldPosition(p);
    exit->GetWorldPosition(at);
    const float dx = p[0] - at[0], dy = p[1] - at[1], dz = p[2] - at[2];
    // Squares are compared to save the root: the offset (30, 40, 0) gives 2500 and is just in
    // reach, (30, 40, 10) gives 2600 and is not. Written as a negated test, it also turns away NaN
    // positions.
    if (!(dx * dx + dy * dy + dz * dz <= kExitReach * kExitReach)) return;
    // The rescue is reported while the actor still exists. The report may itself remove it, hence
    // the handle test, and nothing may touch the actor after the deletion.
    MissionRules::OnCivilianRescued(actor);
    if (!self.Get()) return;
    if (Stage* stage = actor->stage) stage->DeleteStageObject(actor);
}

void ActorAICivilian::UpdateMovement(Actor* actor, ActorControls* controls, float dt) {
    // The actions turn the transform (the aim); the legs' facing follows it in the animation state.
    CindervaleActorAI::UpdateMovement(actor, controls, dt);
}

void ActorAICivilian::OnBumpedBy(Actor* actor, Actor* mover, void* contact) {
    CindervaleActorAI::OnBumpedBy(actor, mover, contact);
    // The alert names the actor responsible for the mover, which need not be the mover itself.
    if (mover) AIHelpers::AlertFriendsOfTarget(actor, AIHelpers::GetResponsibleActor(mover));
}

void ActorAICivilian::OnSoundHeard(Actor* actor, int kind, const float position[3], const float*, bool,
                                   float loudness) {
    CivilianState* s = CivilianState::Of(actor);
    // Rescuable hostages ignore noises, so gunfire does not drive them away from where the players
    // are to find them.
    if (!s || !position || Rescuable(actor)) return;
    if (kind != kGunshot && kind != kEnemyShotAtPlayer) return;
    // Equal loudness still passes: after a flight from 0.8, a noise of 0.5 is ignored and another
    // of 0.8 works. The negated test also rejects a NaN loudness.
    if (!(loudness >= s->fleeLoudness) || !std::isfinite(position[0]) || !std::isfinite(position[1])) return;
    float p[3];
    actor->GetWorldPosition(p);
    const float dx = position[0] - p[0], dy = position[1] - p[1];
    const float distance = sqrtf(dx * dx + dy * dy);
    // A noise at its own position points nowhere to run from.
    if (!(distance < kHearingRange) || distance < 1e-6f) return;
    s->fleeLoudness = loudness;
    const float d = 200.0f + 200.0f * AIHelpers::RandomUnit();
    // The point lies opposite the noise. With the actor at (0, 0), the noise at (30, 40) and a
    // random value of 0.5, distance is 50 and d is 300, which gives (-180, -240). It must be
    // stored before the push, because the flight's Begin reads it.
    s->fleePoint[0] = p[0] - dx / distance * d;
    s->fleePoint[1] = p[1] - dy / distance * d;
    if (HumanoidAnimationState* animation = s->Animation()) animation->interactionWeight = 1.0f;
    // The animation loop is taken off first, so the civilian does not fall back into it after the
    // flight. One that already flees gets no second flight on top.
    if (AIActionStack::Top(actor) == &animation_loop_action) AIActionStack::Pop(actor);
    if (AIActionStack::Top(actor) != &flee_action) PushAction(actor, &flee_action);
}
