/*
 * Runs two kinds of hazard: a mine that blows itself up near or under a target, and a base whose
 * turret pops up, spins while firing and sinks again. The base creates the turret in its
 * OnGameStart, looks for targets at intervals and dies when the turret is gone. The turret copies
 * the base's target and works through an action stack of wait, rise, attack and descend. Its
 * actions measure their progress in the turret's actionTimer and write the lid animation into the
 * base's ShooterMineState, so the handle from turret to base must hold for it to act.
 */
#include "ai/ActorAIMine.h"

#include <math.h>
#include <string.h>

#include <atomic>

#include "actors/AIHelpers.h"
#include "actors/Actor.h"
#include "actors/ActorType.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/SkinnedActorStates.h"
#include "actors/WeaponType.h"
#include "core/Log.h"
#include "stage/Stage.h"

namespace {

const float kPi = 3.14159265f;
const float kHalfPi = 1.57079633f;
// Time sums of 1/60 steps land a hair short of the marks they should reach.
const float kTimeSlack = 1.0e-5f;

std::atomic<bool> s_riseTimeReported{false};

// An actor without a stage of its own falls back to the current one; the result can still be null.
Stage* StageOf(Actor* actor) { return actor && actor->stage ? actor->stage : Stage::Get(); }

// Raises a request in the controls instead of killing at once, so the caller's state stays valid
// for the rest of the step. Null controls drop the request.
void Die(ActorControls* controls) {
    if (controls) controls->actionBits |= ACTOR_ACTION_SELF_DESTRUCT;
}

void SetStatusImmunities(CindervaleAIState* s) {
    s->immuneToAuras = s->immuneToConfusion = s->immuneToFire = s->immuneToStuns = 1;
}

void PlayMineSound(Actor* actor) {
    CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(actor);
    Stage* stage = StageOf(actor);
    if (!attributes || !attributes->sound || !stage) return;
    float at[3];
    actor->GetWorldPosition(at);
    stage->PlaySoundAtPosition(attributes->sound, at, 5, actor, 1.0f, 1.0f);
}

float ReactionTime(Actor* actor) {
    CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(actor);
    float t = attributes ? attributes->reaction_time : 0.2f;
    // A NaN here would make every comparison false: a triggered mine would not go off, and a base
    // would search on every step.
    return isfinite(t) ? t : 0.2f;
}

// The base's "rise_time": one that is 0 or negative would divide by zero or never finish rising.
float RiseTime(Actor* base) {
    CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(base);
    float t = attributes ? attributes->rise_time : 1.0f;
    // NaN fails the first test, and so does anything under a hundredth of a second; all of these
    // rise in 1 s.
    if (t >= 0.01f && isfinite(t)) return t;
    if (!s_riseTimeReported.exchange(true))
        VQ_Log(1, "ShooterMine: rise_time %g is no time to rise in; 1 s is used.", (double)t);
    return 1.0f;
}

float SpinTime(Actor* base) {
    CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(base);
    float t = attributes ? attributes->spin_time : 1.0f;
    // No lower bound is needed as in RiseTime, because this time is compared and not divided by.
    return isfinite(t) ? t : 1.0f;
}

// The owner is the base, set when the base creates the turret; null once the base is gone.
Actor* BaseOf(Actor* turret) { return turret ? turret->ownerHandle.Get() : nullptr; }

ShooterMineState* BaseState(Actor* base) { return base ? ActorAIState::AsShooterMineState(base->aiState) : nullptr; }

void DeleteState(Actor* actor) {
    if (!actor) return;
    delete actor->aiState;
    actor->aiState = nullptr;
}

void AttachState(Actor* actor, CindervaleAIState* state) {
    // The base class's CreateState runs before this, so a state it may have made is freed here.
    // The actor owns the new one until DeleteState.
    delete actor->aiState;
    actor->aiState = state;
}

bool Hacked(Actor* actor) {
    CindervaleAIState* s = actor ? actor->GetCindervaleState() : nullptr;
    return s && s->hacked;
}

void SetTargetable(Actor* actor, bool on) {
    if (CindervaleAIState* s = actor->GetCindervaleState()) s->targetable = on ? 1 : 0;
}

void PlaceAtHeight(Actor* actor, float z) {
    float p[3];
    // Keeps x and y. Negative z is up for the turret: it rises from 0 to kRisenHeight.
    actor->transform.node.GetPosition(p);
    p[2] = z;
    if (Stage* stage = StageOf(actor)) stage->SetObjectPosition(actor, p);
}

float Height(const Actor* actor) { return actor->transform.node.position[2]; }

void ToggleHacked(Actor* actor, const char* name) {
    CindervaleAIState* s = actor ? actor->GetCindervaleState() : nullptr;
    // A second "hack" takes back the first, and the value plays no part, so the "hack" with 0 that
    // a looted container sends its links counts as well.
    if (s && name && strcmp(name, "hack") == 0) s->hacked = s->hacked ? 0 : 1;
}

}  // namespace

MineState* MineState::Of(Actor* actor) { return actor ? dynamic_cast<MineState*>(actor->aiState) : nullptr; }

// ---- Mine ----------------------------------------------------------------------------------------

void ActorAIMine::CreateState(Actor* actor) {
    if (!actor) return;
    CindervaleActorAI::CreateState(actor);
    actor->flags = ACTOR_FLAG_STATIC;
    actor->actionTimer = 0.0f;
    MineState* s = new MineState();
    // Decided once from the radius: a small one makes a mine that goes off when the target steps
    // away, a larger one a mine that goes off after a delay.
    s->pressureMine = actor->parameters.aggro_radius < kPressureRadius ? 1 : 0;
    SetStatusImmunities(s);
    AttachState(actor, s);
}

void ActorAIMine::DestroyState(Actor* actor) {
    CindervaleActorAI::DestroyState(actor);
    DeleteState(actor);
}

void ActorAIMine::OnGameStart(Actor* actor) {
    if (!actor) return;
    CindervaleActorAI::OnGameStart(actor);
    actor->awake = true;
    // The first check comes half a second later than the normal interval.
    actor->actionTimer = -0.5f;
}

void ActorAIMine::OnCommand(Actor* actor, const char* name, const char* value) { ToggleHacked(actor, name); }

float ActorAIMine::TakeDamage(Actor* actor, Actor* attacker, int damageType, float amount) {
    if (damageType == DAMAGE_EXPLOSION) return CindervaleActorAI::TakeDamage(actor, attacker, damageType, amount);
    // Other damage still passes through the base class, but as type 0 with amount 0, so it costs
    // no hit points here.
    return CindervaleActorAI::TakeDamage(actor, attacker, 0, 0.0f);
}

void ActorAIMine::Update(Actor* actor, ActorControls* controls, float dt) {
    MineState* s = MineState::Of(actor);
    if (!s) return;
    CindervaleActorAI::Update(actor, controls, dt);
    // The negated tests also catch NaN; a bad step then adds no time to either clock.
    if (!(dt > 0.0f) || !(dt < 1.0e6f)) dt = 0.0f;
    s->triggerTimer += dt;
    actor->actionTimer += dt;
    if (actor->actionTimer < kCheckInterval - kTimeSlack) return;
    // The rest is carried over, so the checks keep their average rate even when steps do not
    // divide the interval evenly.
    actor->actionTimer -= kCheckInterval;
    // A hacked mine goes off at its next check without looking for a target.
    if (s->hacked) {
        Die(controls);
        return;
    }
    float aggro = actor->parameters.aggro_radius;
    if (s->pressureMine) {
        // The first check that finds someone arms the mine and plays the sound; while someone
        // stays on it nothing more happens, and the first check that finds nobody sets it off.
        Actor* found = FindTarget(actor, false, true, true, aggro);
        if (found && !s->triggered) {
            s->triggered = 1;
            PlayMineSound(actor);
        } else if (!found && s->triggered) {
            Die(controls);
        }
        return;
    }
    if (s->triggered) {
        // Once triggered, walking away no longer helps. The delay is tested at checks, so the mine
        // goes off at the first check after it has run out.
        if (s->triggerTimer > ReactionTime(actor) + kTimeSlack) Die(controls);
        return;
    }
    Actor* found = FindTarget(actor, true, true, true, aggro);
    if (!found) return;
    float a[3], b[3];
    actor->GetWorldPosition(a);
    found->GetWorldPosition(b);
    // Measured in the plane to the target's edge: a radius of 100 and a target of radius 20
    // trigger at 120 or less between centres. Height does not count.
    float reach = aggro + ActorRadius2D(found);
    if (hypotf(b[0] - a[0], b[1] - a[1]) <= reach) {
        // This clock has been running since the mine was made; without the reset the delay could
        // already be over at the next check.
        s->triggerTimer = 0.0f;
        s->triggered = 1;
        PlayMineSound(actor);
    }
}

// ---- Shooter mine base ---------------------------------------------------------------------------

void ActorAIShooterMine::CreateState(Actor* actor) {
    if (!actor) return;
    CindervaleActorAI::CreateState(actor);
    actor->flags = ACTOR_FLAG_STATIC | ACTOR_FLAG_FRIEND_OR_FOE;
    actor->actionTimer = 0.0f;
    ShooterMineState* s = new ShooterMineState();
    SetStatusImmunities(s);
    // The base cannot be picked as a target; its turret switches its own flag on while it is up.
    s->targetable = 0;
    AttachState(actor, s);
}

void ActorAIShooterMine::DestroyState(Actor* actor) {
    CindervaleActorAI::DestroyState(actor);
    DeleteState(actor);
}

void ActorAIShooterMine::OnGameStart(Actor* actor) {
    ShooterMineState* s = BaseState(actor);
    if (!s) return;
    CindervaleActorAI::OnGameStart(actor);
    Stage* stage = StageOf(actor);
    float at[3];
    actor->GetWorldPosition(at);
    ActorType* type = ActorType::Get(kTurretType, 1);
    Actor* turret = stage && type ? stage->CreateActor(type, at, 1, actor->transform.node.GetWorldAngle()) : nullptr;
    // Without a turret the base has nothing to guard and dies at its first check.
    if (!turret) return;
    turret->lifeState = 1;
    turret->MarkSpawnedAtRunTime();
    // Each side holds the other by handle: the base dies when its link is empty, and the turret
    // stands still without its own. Both are set before the turret starts.
    s->turret.Set(turret);
    turret->ownerHandle.Set(actor);
    // Made after the stage's start: the turret starts here.
    if (turret->parameters.ai) turret->parameters.ai->OnGameStart(turret);
}

void ActorAIShooterMine::OnCommand(Actor* actor, const char* name, const char* value) { ToggleHacked(actor, name); }

void ActorAIShooterMine::GetAimPoint(Actor* actor, float out[3]) {
    actor->GetWorldPosition(out);
    // The height is fixed at -60, wherever the base itself stands.
    out[2] = -60.0f;
}

void ActorAIShooterMine::Update(Actor* actor, ActorControls* controls, float dt) {
    ShooterMineState* s = BaseState(actor);
    if (!s) return;
    if (dt > 0.0f && dt < 1.0e6f) actor->actionTimer += dt;
    // The reaction time is the interval between searches.
    if (actor->actionTimer < ReactionTime(actor) - kTimeSlack) return;
    actor->actionTimer = 0.0f;
    // The death is just requested, so the search below still runs in this step.
    if (!s->turret.Get()) Die(controls);
    Actor* target = FindTarget(actor, true, true, true, actor->parameters.aggro_radius);
    // Also stored when null, which clears a target that has left and lets the turret stay down.
    actor->targetHandle.Set(target);
}

// ---- The turret ----------------------------------------------------------------------------------

ActorAIShooterMineShooter::ActorAIShooterMineShooter() : CindervaleActorAI("ShooterMineShooter") {
    // The actions hold links to each other, while a turret's progress is kept in its actor.
    // Descend has no successor: when it finishes, the wait action at the bottom of the stack
    // resumes.
    wait_action.rise = &rise_action;
    rise_action.attack = &attack_action;
    attack_action.descend = &descend_action;
}

void ActorAIShooterMineShooter::CreateState(Actor* actor) {
    if (!actor) return;
    CindervaleActorAI::CreateState(actor);
    // Not solid at first: the rise action adds that flag, and the end of the descent takes it off.
    actor->flags = ACTOR_FLAG_FRIEND_OR_FOE;
    CindervaleAIState* s = new CindervaleAIState();
    s->targetable = 0;
    s->immuneToAuras = 1;
    AttachState(actor, s);
}

void ActorAIShooterMineShooter::DestroyState(Actor* actor) {
    CindervaleActorAI::DestroyState(actor);
    DeleteState(actor);
}

void ActorAIShooterMineShooter::OnGameStart(Actor* actor) {
    CindervaleAIState* s = actor ? actor->GetCindervaleState() : nullptr;
    // A stack with something on it means the turret has started already; a second start would push
    // another wait action.
    if (!s || !s->actionStack.IsEmpty()) return;
    CindervaleActorAI::OnGameStart(actor);
    s->awareness = 100.0f;
    s->requiresValidTarget = 0;
    // One of four quarter turns: 0.6 gives 2, half a turn. The cap at 3 covers a random value of
    // exactly 1.
    int k = (int)(AIHelpers::RandomUnit() * 4.0f);
    actor->transform.node.SetAngle(actor->transform.node.GetWorldAngle() + (float)(k > 3 ? 3 : k) * kHalfPi);
    actor->transform.node.UpdateWorldMatrix();
    AIActionStack::Push(actor, &wait_action);
}

void ActorAIShooterMineShooter::Update(Actor* actor, ActorControls* controls, float dt) {
    Actor* base = BaseOf(actor);
    if (!base || !actor->GetCindervaleState()) return;
    // Copied before the actions run, so that they see the base's current target in this step.
    actor->targetHandle = base->targetHandle;
    AIActionStack::Update(actor, controls, dt);
    CindervaleActorAI::Update(actor, controls, dt);
}

void ActorAIShooterMineShooter::OnDeath(Actor* actor) {
    CindervaleActorAI::OnDeath(actor);
    Actor* base = BaseOf(actor);
    // The base may be gone before its turret, in which case there is nothing to write. Otherwise
    // it is left in its raised state with the added colour off.
    if (ShooterMineState* s = BaseState(base)) {
        s->animationTime = 10000.0f;
        s->raised = 1;
        base->modelInstance.has_add_colour = false;
    }
}

float ActorAIShooterMineShooter::TakeDamage(Actor* actor, Actor* attacker, int damageType, float amount) {
    // Bullets pass over a sunk turret.
    if (damageType == DAMAGE_PROJECTILE && fabsf(Height(actor)) <= 1.0e-6f)
        return CindervaleActorAI::TakeDamage(actor, attacker, damageType, 0.0f);
    // Other kinds of damage, explosions included, hurt at any height, and bullets do as soon as
    // the turret has left height 0.
    return CindervaleActorAI::TakeDamage(actor, attacker, damageType, amount);
}

void ShooterMineWaitAction::Update(Actor* actor, ActorControls* controls, AIActionResult* result, float dt) {
    SetTargetable(actor, false);
    actor->velocity[0] = actor->velocity[1] = actor->velocity[2] = 0.0f;
    // Back to exactly 0, the height at which TakeDamage lets bullets pass.
    if (Height(actor) != 0.0f) PlaceAtHeight(actor, 0.0f);
    actor->actionTimer += dt;
    Actor* base = BaseOf(actor);
    if (actor->actionTimer < ReactionTime(base) - kTimeSlack) return;
    // Reset with or without a target: without one the next look comes a full reaction time later.
    actor->actionTimer = 0.0f;
    // Finished is not set, so the wait action stays on the stack below the rise and is there to
    // return to. A hacked base keeps its turret down.
    if (base && !Hacked(base) && base->targetHandle.Get()) result->next = rise;
}

void ShooterMineRiseAction::Begin(Actor* actor) {
    AIAction::Begin(actor);
    // Solid from the first step of the rise until the end of the descent.
    if (actor) actor->flags |= ACTOR_FLAG_SOLID;
}

void ShooterMineRiseAction::Update(Actor* actor, ActorControls* controls, AIActionResult* result, float dt) {
    Actor* base = BaseOf(actor);
    ShooterMineState* s = BaseState(base);
    if (!s) return;
    SetTargetable(actor, true);
    float& progress = actor->actionTimer;
    // Progress runs from 0 to 2 over the base's rise_time: with 1 s it is 1 after half a second.
    progress += 2.0f * dt / RiseTime(base);
    s->animationTime = progress;
    s->raised = 1;
    if (Height(actor) > ActorAIShooterMineShooter::kRisenHeight) {
        // The height grows with the square of progress, so the turret speeds up: -11.25 at 0.5 and
        // -45 at 1. The clamp lands it exactly on kRisenHeight, which makes the test above fail on
        // the next step and leaves the rest of the time as a pause before the attack.
        float z = -45.0f * progress * progress;
        PlaceAtHeight(actor, z > ActorAIShooterMineShooter::kRisenHeight ? z : ActorAIShooterMineShooter::kRisenHeight);
    } else if (progress > 2.0f + kTimeSlack) {
        result->finished = 1;
        result->next = attack;
    }
}

void ShooterMineAttackAction::Update(Actor* actor, ActorControls* controls, AIActionResult* result, float dt) {
    Actor* base = BaseOf(actor);
    if (!base) return;
    SetTargetable(actor, true);
    actor->actionTimer += dt;
    // A hack during the attack sends the turret down at once, without waiting for the spin time.
    if (actor->actionTimer > SpinTime(base) + kTimeSlack || Hacked(base)) {
        result->finished = 1;
        result->next = descend;
        return;
    }
    // The turret sweeps at its turn speed and fires on each step; it does not aim at the target.
    float angle = actor->transform.node.GetAngle() + actor->parameters.turn_speed * dt;
    actor->transform.node.SetAngle(angle);
    actor->transform.node.UpdateWorldMatrix();
    if (controls) controls->actionBits |= ACTOR_ACTION_FIRE;
}

void ShooterMineDescendAction::Begin(Actor* actor) {
    AIAction::Begin(actor);
    if (!actor) return;
    float angle = AINormalizeAngle(actor->transform.node.GetAngle()) + 2.0f * kPi;
    // How far the launch angle lies off a multiple of a quarter turn: 1.8 gives about 0.23. With
    // no offset, a current angle of 7.0 is 4.46 quarters, so the goal is the fifth, 7.854.
    float grid = fmodf(actor->launchTransform.GetAngle(), kHalfPi);
    if (!isfinite(grid)) grid = 0.0f;
    // Comes to rest on the quarter grid the turret was made on.
    actor->targetAngle = (floorf(angle / kHalfPi) + 1.0f) * kHalfPi + grid;
    actor->transform.node.SetAngle(angle);
}

void ShooterMineDescendAction::End(Actor* actor) {
    // Undoes the flag set when the rise began, so a sunk turret no longer blocks.
    if (actor) actor->flags &= ~(uint32_t)ACTOR_FLAG_SOLID;
}

void ShooterMineDescendAction::Update(Actor* actor, ActorControls* controls, AIActionResult* result, float dt) {
    Actor* base = BaseOf(actor);
    ShooterMineState* s = BaseState(base);
    if (!s) return;
    SetTargetable(actor, true);
    float& progress = actor->actionTimer;
    progress += 2.0f * dt / RiseTime(base);
    s->raised = 0;
    // The lid animation is held at 0 while the turret is still sinking.
    s->animationTime = 0.0f;
    float angle = actor->transform.node.GetAngle(), goal = actor->targetAngle;
    float step = actor->parameters.turn_speed * dt;
    // The difference is normalized so that the turret turns the short way round. A rest no longer
    // than one step jumps to the goal, which keeps it from swinging back and forth across it.
    float d = AINormalizeAngle(goal - angle);
    angle = fabsf(d) <= step ? goal : angle + (d > 0.0f ? step : -step);
    actor->transform.node.SetAngle(angle);
    actor->transform.node.UpdateWorldMatrix();
    if (Height(actor) < 0.0f) {
        // Sinks evenly in the first half of rise_time: -22.5 at progress 0.5 and 0 at 1. Clamped
        // at 0, so the next step moves on to the second half.
        float z = progress * 45.0f - 45.0f;
        PlaceAtHeight(actor, z < 0.0f ? z : 0.0f);
        return;
    }
    // The second half drives the lid: progress 1.5 gives an animation time of 0.5.
    if (progress > 1.0f) s->animationTime = progress - 1.0f;
    if (progress > 2.0f + kTimeSlack) {
        PlaceAtHeight(actor, 0.0f);
        // The wait action below takes over again (pushing another would grow the stack every round).
        result->finished = 1;
    }
}
