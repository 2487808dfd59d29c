/*
 * Flies a drone at a hostile actor it notices and has the stage kill it on contact. The three
 * actions are members of the AI object and hold no data of their own, so what a drone remembers
 * lives in KamikazeState and in the actor. OnGameStart pushes the wait action, Update runs the
 * action stack after the base class, and an action hands over by filling in its result: wait leads
 * to rise, rise to attack, and attack names no successor. Heights are negative upwards, so -60
 * lies above 0.
 */
#include "ai/ActorAIKamikaze.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "actors/AIHelpers.h"
#include "actors/Actor.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/CombatAttributes.h"
#include "ai/ActorAIHumanoid.h"
#include "ai/TurretDroneStates.h"
#include "ai/TurretDroneSupport.h"
#include "stage/Stage.h"

namespace {

const float kTwoPi = 6.28318530717959f;

// The action objects belong to the AI object, so an action finds its successor through here. Null
// when the actor runs another AI; the callers test for that.
ActorAIKamikaze* PrototypeOf(Actor* actor) {
    return actor ? dynamic_cast<ActorAIKamikaze*>(actor->parameters.ai) : nullptr;
}

// A command's number; false (with one report per command) for a value that is not finite.
bool FiniteCommandValue(const char* name, const char* value, float* out) {
    // A missing value, or text that is not a number, reads as 0 and passes as finite; "inf" and
    // "nan" are refused.
    float v = value ? (float)atof(value) : 0.0f;
    if (std::isfinite(v)) {
        *out = v;
        return true;
    }
    static bool reportedHeight = false, reportedMultiplier = false;
    bool height = strcmp(name, "set_flying_height") == 0;
    ReportOnceFlag(height ? &reportedHeight : &reportedMultiplier,
                   height ? "Kamikaze: \"set_flying_height\" needs a finite number; the command is ignored."
                          : "Kamikaze: \"set_damage_multiplier\" needs a finite number; the command is ignored.");
    return false;
}

}  // namespace

KamikazeState* KamikazeState::Of(Actor* actor) {
    return actor ? dynamic_cast<KamikazeState*>(actor->aiState) : nullptr;
}

ActorAIKamikaze::ActorAIKamikaze() : CindervaleActorAI("Kamikaze") {}

// The base class runs first because the flags assigned here replace whatever was set before. A
// state already present is kept; if it were of another kind, the cast below would skip the
// settings.
void ActorAIKamikaze::CreateState(Actor* actor) {
    if (!actor) return;
    CindervaleActorAI::CreateState(actor);
    actor->flags = ACTOR_FLAG_FRIEND_OR_FOE | ACTOR_FLAG_SOLID | ACTOR_FLAG_COLLIDE_AGAINST_STATIC_EDGES;
    if (!actor->aiState) actor->aiState = new KamikazeState();
    if (KamikazeState* s = KamikazeState::Of(actor)) {
        s->targetMemory = 100.0f;
        s->immuneToPulses = 1;
    }
}

// The base class is called while the state still exists, and only a KamikazeState is deleted. With
// the pointer cleared, a second call finds nothing to delete.
void ActorAIKamikaze::DestroyState(Actor* actor) {
    if (!actor) return;
    CindervaleActorAI::DestroyState(actor);
    KamikazeState* s = KamikazeState::Of(actor);
    if (!s) return;
    delete s;
    actor->aiState = nullptr;
}

void ActorAIKamikaze::OnGameStart(Actor* actor) {
    KamikazeState* s = KamikazeState::Of(actor);
    if (!s) return;
    // The base call may remove the actor, so the handle is asked before the actor is touched
    // again; Update and TakeDamage follow the same pattern.
    ActorHandle self(actor);
    CindervaleActorAI::OnGameStart(actor);
    if (!self.Get() || !(actor->hitPoints > 0.0f)) return;
    s->Animation()->baseHeight = s->Animation()->height = kFlyingHeight;
    MoveToHeight(actor, 0.0f);
    PushAction(actor, &wait_action);
}

void ActorAIKamikaze::Update(Actor* actor, ActorControls* controls, float dt) {
    if (!KamikazeState::Of(actor)) return;
    ActorHandle self(actor);
    CindervaleActorAI::Update(actor, controls, dt);
    if (!self.Get()) return;
    AIActionStack::Update(actor, controls, dt);
}

void ActorAIKamikaze::OnCollision(Actor* actor, ActorCollision* collision) {
    (void)collision;
    Stage* stage = TurretStageOf(actor);
    // Any contact sets it off.
    if (stage && actor && actor->serial_number != 0 && actor->lifeState != 2) stage->KillActor(actor);
}

// Only the three names below have an effect: the base class is not called for other commands.
void ActorAIKamikaze::OnCommand(Actor* actor, const char* name, const char* value) {
    KamikazeState* s = KamikazeState::Of(actor);
    if (!s || !name) return;
    // "1" switches the drone off; "0" or no value switches it on again. Of the three actions only
    // the wait action tests the flag, so a drone already rising or attacking carries on.
    if (strcmp(name, "disable") == 0) {
        float v = value ? (float)atof(value) : 0.0f;
        s->disabled = v != 0.0f ? 1 : 0;
        s->laserConeActive = 0;
        if (CindervaleActorAttributesData* a = CindervaleActorAttributesData::Of(actor)) a->field_of_vision = kTwoPi;
    } else if (strcmp(name, "set_flying_height") == 0) {
        float v = 0.0f;
        if (!FiniteCommandValue(name, value, &v)) return;
        // baseHeight moves along with height because the rise computes its curve from it; height
        // alone would be overwritten by the next rise step.
        s->Animation()->baseHeight = s->Animation()->height = v;
        MoveToHeight(actor, v);
    } else if (strcmp(name, "set_damage_multiplier") == 0) {
        float v = 0.0f;
        if (!FiniteCommandValue(name, value, &v)) return;
        // The factor applies to what ExplosionDamage gives at this moment. Two finite numbers can
        // still multiply to infinity, and then the old damage stays.
        float damage = CombatAttributes::ExplosionDamage(actor) * v;
        if (std::isfinite(damage)) CombatAttributes::SetExplosionDamage(actor, damage);
    }
}

// The base class applies the damage first, and the state is looked up only afterwards, if the
// actor still exists. The amount returned is the base class's, even when the hit ends the
// countdown.
float ActorAIKamikaze::TakeDamage(Actor* actor, Actor* attacker, int damageType, float amount) {
    ActorHandle self(actor);
    float taken = CindervaleActorAI::TakeDamage(actor, attacker, damageType, amount);
    KamikazeState* s = self.Get() ? KamikazeState::Of(actor) : nullptr;
    // A hit while the death countdown runs sets it off at once.
    if (s && (s->selfDestructTimeLeft > 0.0f || s->deathDelay > 0.0f) && actor->lifeState != 2)
        if (Stage* stage = TurretStageOf(actor)) stage->KillActor(actor);
    return taken;
}

void KamikazeWaitAction::Begin(Actor* actor) {
    AIAction::Begin(actor);
    KamikazeState* s = KamikazeState::Of(actor);
    if (!s) return;
    s->laserConeActive = 0;
    s->aimConeAlpha = 1.0f;
    s->sightLength = 60.0f;
    // Half the cone's width at its far end: a field of vision of a quarter turn gives tan(45
    // degrees) * 60 = 60.
    s->aimConeHalfWidth = tanf(0.5f * CombatAttributes::FieldOfVision(actor)) * 60.0f;
    s->Animation()->rising = 1;
    SetFacing(actor, kTwoPi * actor->randomPhase);
}

// A target the actor already holds ends the wait at once; otherwise a search runs each time the
// reaction time has passed. While disabled, neither happens and the timer stands still.
void KamikazeWaitAction::Update(Actor* actor, ActorControls*, AIActionResult* result, float dt) {
    KamikazeState* s = KamikazeState::Of(actor);
    ActorAIKamikaze* ai = PrototypeOf(actor);
    if (!s || !ai || s->disabled) return;
    if (actor->targetHandle.Get()) {
        s->seesTarget = 1;
        result->finished = 1;
        result->next = &ai->rise_action;
        return;
    }
    actor->actionTimer += dt;
    if (actor->actionTimer >= AttributeOr(actor, &CindervaleActorAttributesData::reaction_time, 0.2f)) {
        // Reset before the search, so a failed one waits the full interval again: with the
        // fallback of 0.2 s and 60 updates a second, about every twelfth update searches.
        actor->actionTimer = 0.0f;
        Actor* candidate = CindervaleActorAI::FindTarget(actor, true, false, true, actor->parameters.aggro_radius);
        // Finding a candidate is not enough: if TryTakeTarget refuses it, the drone keeps waiting.
        if (candidate && AIHelpers::TryTakeTarget(actor, candidate, false, 1)) {
            s->seesTarget = 1;
            result->finished = 1;
            result->next = &ai->rise_action;
        }
    }
}

void KamikazeRiseAction::Begin(Actor* actor) {
    AIAction::Begin(actor);
    if (KamikazeState* s = KamikazeState::Of(actor)) s->Animation()->rising = 1;
}

void KamikazeRiseAction::Update(Actor* actor, ActorControls*, AIActionResult* result, float dt) {
    KamikazeState* s = KamikazeState::Of(actor);
    ActorAIKamikaze* ai = PrototypeOf(actor);
    if (!s || !ai) return;
    KamikazeAnimationState* a = s->Animation();
    const float top = ActorAIKamikaze::kFlyingHeight;
    // Greater means lower here, so this is a drone still below its flying height.
    if (a->height > top) {
        float rise = AttributeOr(actor, &CindervaleActorAttributesData::rise_time, 1.0f);
        // The negated test also catches NaN, and it keeps the division below from dividing by
        // zero.
        if (!(rise > 0.0f)) {
            static bool reported = false;
            ReportOnceFlag(&reported, "Kamikaze: \"rise_time\" is not above 0; the climb ends at once.");
            a->height = top;
        } else {
            // The timer counts fractions of rise_time, not seconds. From a base height of 0 with a
            // rise_time of 2, one second gives t = 0.5 and height -15, and two seconds give -60,
            // where fmaxf stops the climb.
            actor->actionTimer += dt / rise;
            float t = actor->actionTimer;
            a->height = fmaxf(a->baseHeight - 60.0f * t * t, top);
            if (!std::isfinite(a->height)) a->height = top;
        }
        MoveToHeight(actor, a->height);
    }
    // Tested after the step, so the update that reaches the top also hands over; a drone that
    // starts at or above it passes straight through.
    if (a->height <= top) {
        result->finished = 1;
        result->next = &ai->attack_action;
    }
}

void KamikazeAttackAction::Begin(Actor* actor) {
    AIAction::Begin(actor);
    if (KamikazeState* s = KamikazeState::Of(actor)) s->Animation()->rising = 0;
}

void KamikazeAttackAction::Update(Actor* actor, ActorControls* controls, AIActionResult*, float dt) {
    KamikazeState* s = KamikazeState::Of(actor);
    if (!s) return;
    // With the values set by the wait action, the alpha runs out after 0.2 s and the length after
    // 0.24 s, so the fade ends the cone first.
    if (s->laserConeActive) {
        // The cone fades and shortens; it lies along the body from the actor's position.
        s->aimConeAlpha -= 5.0f * dt;
        s->sightLength -= 250.0f * dt;
        s->aimConeHalfWidth = tanf(0.5f * CombatAttributes::FieldOfVision(actor)) * fmaxf(s->sightLength, 0.0f);
        float p[3];
        actor->GetWorldPosition(p);
        const float a = actor->transform.node.GetAngle();
        for (int k = 0; k < 3; ++k) s->aimLine[0][k] = p[k];
        s->aimLine[1][0] = p[0] + s->sightLength * cosf(a);
        s->aimLine[1][1] = p[1] + s->sightLength * sinf(a);
        s->aimLine[1][2] = p[2];
        if (s->aimConeAlpha <= 0.0f || s->sightLength <= 0.0f) s->laserConeActive = 0;
    }
    // The direction has three sources: the target, or the last direction seen while it is out of
    // sight; without a target, the present velocity; and for a drone at rest, a heading fixed by
    // its randomPhase.
    Actor* target = LivingTarget(actor);
    float move[2];
    if (target) {
        const float* separation = CindervaleActorAI::UpdateSeparation(actor, dt);
        if (s->seesTarget) {
            float p[3], q[3], u[2];
            actor->GetWorldPosition(p);
            target->GetWorldPosition(q);
            ActorAIHumanoid::Unit(q[0] - p[0], q[1] - p[1], u);
            // On top of the target there is no direction: the last one is kept.
            if (u[0] != 0.0f || u[1] != 0.0f) s->lastDirection[0] = u[0], s->lastDirection[1] = u[1];
        }
        // Separation bends the course without replacing it: direction (1, 0) with separation (0,
        // 1) gives (1, 0.3).
        move[0] = s->lastDirection[0] + 0.3f * separation[0];
        move[1] = s->lastDirection[1] + 0.3f * separation[1];
    } else if (fabsf(actor->velocity[0]) >= 1e-6f || fabsf(actor->velocity[1]) >= 1e-6f ||
               fabsf(actor->velocity[2]) >= 1e-6f) {
        move[0] = actor->velocity[0];
        move[1] = actor->velocity[1];
    } else {
        move[0] = cosf(kTwoPi * actor->randomPhase);
        move[1] = sinf(kTwoPi * actor->randomPhase);
    }
    // Sight is tested at intervals of just over 0.05 s, after the move is chosen, so the result
    // steers from the next update on.
    actor->actionTimer += dt;
    if (actor->actionTimer > 0.05f) {
        actor->actionTimer = 0.0f;
        s->seesTarget =
            target && CindervaleActorAI::CanSeeActor(actor, target, true, true, ACTOR_FLAG_SEETHROUGH, 0.0f);
    }
    if (controls) {
        // One bad component stops both, so the drone never moves along half a direction.
        bool finite = std::isfinite(move[0]) && std::isfinite(move[1]);
        controls->move[0] = finite ? move[0] : 0.0f;
        controls->move[1] = finite ? move[1] : 0.0f;
        controls->move[2] = 0.0f;
    }
}
