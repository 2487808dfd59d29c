/*
 * Drives a fixed gun through a single action on the actor's action stack. Game start stores the
 * mount's direction in targetAngle, and the action measures every swing from it while turning the
 * actor's own angle. The action checks or looks for a target at intervals, but turns and sets the
 * fire bit at every update; the behaviour's Update reads that bit afterwards to trigger the linked
 * devices once. The hacked flag in the state halts the action and blocks damage.
 */
#include "ai/ActorAIWallTurret.h"

#include <cmath>
#include <cstring>

#include "actors/AIHelpers.h"
#include "actors/Actor.h"
#include "actors/ActorPresentation.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/CombatAttributes.h"
#include "ai/ActorAIAutoTurret.h"
#include "ai/TurretDroneStates.h"
#include "ai/TurretDroneSupport.h"
#include "core/MathUtil.h"
#include "stage/Stage.h"

namespace {

float ReactionTime(Actor* actor) { return AttributeOr(actor, &CindervaleActorAttributesData::reaction_time, 0.2f); }
float ReactionDelay(Actor* actor) { return AttributeOr(actor, &CindervaleActorAttributesData::reaction_delay, 0.05f); }

}  // namespace

WallTurretState* WallTurretState::Of(Actor* actor) {
    return actor ? dynamic_cast<WallTurretState*>(actor->aiState) : nullptr;
}

ActorAIWallTurret::ActorAIWallTurret() : CindervaleActorAI("WallTurret") {}

void ActorAIWallTurret::CreateState(Actor* actor) {
    if (!actor) return;
    CindervaleActorAI::CreateState(actor);
    actor->flags =
        ACTOR_FLAG_STATIC | ACTOR_FLAG_FRIEND_OR_FOE | ACTOR_FLAG_SOLID | ACTOR_FLAG_COLLIDE_AGAINST_STATIC_EDGES;
    // A state left by the base call is kept, so the lookup below tests its type before using it.
    if (!actor->aiState) actor->aiState = new WallTurretState();
    DeclareSavedBoolean(actor, "start_automatically", true);
    if (WallTurretState* s = WallTurretState::Of(actor)) s->targetMemory = 100.0f;
    // The timer starts below zero, so the first look for a target waits for the delay plus the
    // reaction time: 0.05 + 0.2 = 0.25 seconds with the fallback values.
    actor->actionTimer = -ReactionDelay(actor);
}

void ActorAIWallTurret::DestroyState(Actor* actor) {
    if (!actor) return;
    CindervaleActorAI::DestroyState(actor);
    WallTurretState* s = WallTurretState::Of(actor);
    if (!s) return;
    delete s;
    actor->aiState = nullptr;
}

void ActorAIWallTurret::OnGameStart(Actor* actor) {
    WallTurretState* s = WallTurretState::Of(actor);
    if (!s) return;
    ActorHandle self(actor);
    CindervaleActorAI::OnGameStart(actor);
    if (!self.Get() || !(actor->hitPoints > 0.0f)) return;
    // The mount's direction must be stored before the gun first turns, because the swing limit,
    // the field of vision and the rest position are all measured from it.
    actor->targetAngle = actor->transform.node.GetAngle();
    PushAction(actor, &action);
    bool start = actor->key_values ? actor->key_values->GetBoolean("start_automatically", true) : true;
    s->hacked = start ? 0 : 1;
    DropSelfLinks(actor);
    UpdateActivationColorFade(actor, 1000.0f);
}

void ActorAIWallTurret::Update(Actor* actor, ActorControls* controls, float dt) {
    WallTurretState* s = WallTurretState::Of(actor);
    if (!s) return;
    ActorHandle self(actor);
    CindervaleActorAI::Update(actor, controls, dt);
    if (!self.Get()) return;
    AIActionStack::Update(actor, controls, dt);
    if (!self.Get()) return;
    // Must follow the action stack's update, where the action sets the fire bit. The flag is set
    // before the links are triggered, so a trigger that leads back here cannot fire them twice.
    if (!s->linksTriggered && controls && (controls->actionBits & ACTOR_ACTION_FIRE)) {
        s->linksTriggered = 1;
        TriggerTurretLinks(actor);
        if (!self.Get()) return;
    }
    UpdateActivationColorFade(actor, dt);
}

void ActorAIWallTurret::OnDeath(Actor* actor) {
    if (actor) actor->SetWeapon(nullptr);
    CindervaleActorAI::OnDeath(actor);
}

void ActorAIWallTurret::OnCommand(Actor* actor, const char* name, const char* value) {
    (void)value;
    WallTurretState* s = WallTurretState::Of(actor);
    // Each "hack" flips the state whatever its value, so two in a row cancel out.
    if (s && name && strcmp(name, "hack") == 0) s->hacked = s->hacked ? 0 : 1;
}

float ActorAIWallTurret::TakeDamage(Actor* actor, Actor* attacker, int damageType, float amount) {
    WallTurretState* s = WallTurretState::Of(actor);
    if (s && s->hacked) return 0.0f;
    return CindervaleActorAI::TakeDamage(actor, attacker, damageType, amount);
}

void ActorAIWallTurret::GetAimPoint(Actor* actor, float out[3]) {
    out[0] = out[1] = out[2] = 0.0f;
    if (actor) actor->GetMuzzlePosition(actor->weapon, out);
}

void WallTurretAction::Update(Actor* actor, ActorControls* controls, AIActionResult* result, float dt) {
    (void)result;
    WallTurretState* s = WallTurretState::Of(actor);
    ActorAIWallTurret* ai = actor ? dynamic_cast<ActorAIWallTurret*>(actor->parameters.ai) : nullptr;
    if (!s || !ai || s->hacked) return;
    // The mount's direction, which this action never changes; the gun's own direction is the
    // node's angle.
    const float body = actor->targetAngle;
    const float before = actor->transform.node.GetAngle();
    Actor* candidate = nullptr;
    actor->actionTimer += dt;
    // The timer runs from minus the delay up to the reaction time, so the costly sight tests and
    // searches are spaced out while the turning below stays smooth.
    if (actor->actionTimer > ReactionTime(actor)) {
        actor->actionTimer = -ReactionDelay(actor);
        if (Actor* target = actor->targetHandle.Get()) {
            float aim[3], q[3];
            ai->GetAimPoint(actor, aim);
            target->GetWorldPosition(q);
            // The angle is taken from the muzzle, but the field of vision is centred on the mount,
            // so swinging the gun does not widen what it can see. A field of 2 radians reaches 1
            // to either side.
            float angle = atan2f(q[1] - aim[1], q[0] - aim[0]);
            bool outside =
                fabsf(AIHelpers::WrappedAngleDifference(angle, body)) > 0.5f * CombatAttributes::FieldOfVision(actor);
            if (outside || !ai->CanSeeTarget(actor, target) || !AIHelpers::IsInUseAndAlive(target))
                AIHelpers::ClearTarget(actor);
        } else {
            candidate = CindervaleActorAI::FindTarget(actor, true, false, true, actor->parameters.aggro_radius);
        }
    }
    Actor* t = LivingTarget(actor);
    // A candidate is acted on in the same update that found it.
    if (!t && AIHelpers::IsInUseAndAlive(candidate)) t = candidate;
    if (t) {
        // The swing is clamped relative to the mount: a target at 90 degrees leaves the gun at 72.
        // The fire test below uses the true direction, so the remaining 18 degrees keep it from
        // shooting.
        float bearing = ClampFloat(AIHelpers::WrappedAngleDifference(AngleTo(actor, t), body),
                                   -ActorAIWallTurret::kMaxSwing, ActorAIWallTurret::kMaxSwing);
        // Taking a target may remove this actor, so it is held by a handle and tested before the
        // gun is turned.
        ActorHandle self(actor);
        if (t != actor->targetHandle.Get()) AIHelpers::TryTakeTarget(actor, t, false, 1);
        if (!self.Get()) return;
        TurnFacingTowards(actor, body + bearing, actor->parameters.turn_speed * dt);
        // 0.05 radians is just under 3 degrees.
        if (fabsf(AIHelpers::WrappedAngleDifference(actor->transform.node.GetAngle(), AngleTo(actor, t))) < 0.05f &&
            controls)
            controls->actionBits |= ACTOR_ACTION_FIRE;
    }
    // Without a target the gun swings back to the mount's direction at its normal turning speed.
    if (!actor->targetHandle.Get()) TurnFacingTowards(actor, body, actor->parameters.turn_speed * dt);
    // A turned gun needs a new pose.
    if (actor->transform.node.GetAngle() != before) actor->animatedStamp = 0;
}
