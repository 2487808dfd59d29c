// Damage, kills, healing and the commands the stage forwards to actors and other objects, in the
// order of hooks the game relies on: the listener may change damage before the AI applies it,
// the killer is remembered before the death starts, children die before their parent.
#include <stdio.h>

#include <atomic>

#include "actors/ActorAI.h"
#include "actors/ActorType.h"
#include "core/CoreServices.h"
#include "core/Log.h"
#include "actors/WeaponType.h"
#include "stage/Stage.h"
#include "stage/StageDraw.h"

namespace {

// Longest damage redirect chain followed; a longer one (or a loop) is reported and cut there.
const int kMaxRedirectHops = 16;
const float kMaximumDamage = 1.0e30f;
std::atomic<bool> s_hugeDamageReported{false};
std::atomic<bool> s_deathEffectsReported{false};

// The actor responsible for an attacker: projectiles and spawned actors answer for their owner.
Actor* ResponsibleActor(Actor* attacker) {
    Actor* actor = attacker;
    for (int hops = 0; actor && hops < kMaxRedirectHops; ++hops) {
        Actor* owner = actor->ownerHandle.Get();
        if (!owner || owner == actor) break;
        actor = owner;
    }
    return actor;
}

}  // namespace

void Stage::DealDamage(Actor* attacker, Actor* target, int32_t damageType, float amount) {
    if (!target || target->serial_number == 0) return;
    // Data may make a blast of any size: no NaN reaches the hit points, and no infinity.
    if (amount != amount) return;
    if (amount > kMaximumDamage || amount < -kMaximumDamage) {
        if (!s_hugeDamageReported.exchange(true))
            VQ_Log(1, "Damage of %g to actor %d is limited to %g.", (double)amount, target->reference_number,
                   (double)kMaximumDamage);
        amount = amount > 0.0f ? kMaximumDamage : -kMaximumDamage;
    }
    // Follow the redirection to its end, stopping at an actor already visited.
    Actor* visited[kMaxRedirectHops + 1];
    int count = 0;
    visited[count++] = target;
    for (Actor* next = target->damageRedirect.Get(); next; next = target->damageRedirect.Get()) {
        bool repeated = false;
        for (int i = 0; i < count; ++i) repeated = repeated || visited[i] == next;
        if (repeated || count > kMaxRedirectHops) {
            VQ_Popup(1, "Damage redirect of actor %d loops or runs past %d actors; damaging actor %d.",
                     visited[0]->reference_number, kMaxRedirectHops, target->reference_number);
            break;
        }
        target = next;
        visited[count++] = target;
    }
    if (target->flags & ACTOR_FLAG_INDESTRUCTIBLE) return;
    const float before = target->hitPoints;
    if (g_mirefallow_listener) {
        amount = g_mirefallow_listener->ModifyDamage(target, attacker, damageType, amount);
        if (!(amount > 0.0f)) return;
    }
    // A shot or struck piece of scenery leaves its combined model so that it can show the damage.
    if (amount > 0.0f && (damageType == DAMAGE_PROJECTILE || damageType == DAMAGE_MELEE) && combined_models &&
        target->modelInstance.combined_model &&
        !EngineSettings::GetBool("only_include_indestructibles_in_model_atlas")) {
        combined_models->RemoveActor(target);
        target->modelInstance.InvalidateTransform();
    }
    ActorAI* ai = target->parameters.ai;
    if (!ai) return;
    // The AI hook may delete actors: the target and attacker are held by handle across it.
    ActorHandle targetHandle(target), attackerHandle(attacker);
    float taken = ai->TakeDamage(target, attacker, damageType, amount);
    if (!(taken > 0.0f)) return;
    target = targetHandle.Get();
    if (!target) return;
    if (target->hitPoints <= 0.0f) {
        if (before > 0.0f) target->killer.Set(ResponsibleActor(attackerHandle.Get()));
        KillActor(target);
        target = targetHandle.Get();
        if (!target) return;
    }
    if (EngineSettings::GetBool("damage_blinks") && !(target->lifeState == 2 && target->stateProgress >= 0.9f)) {
        target->modelInstance.FlashHit(time);
        for (int i = 0; i < target->props.Count(); ++i) {
            if (target->props[i]) target->props[i]->modelInstance.FlashHit(time);
        }
    }
}

void Stage::KillActor(Actor* actor) {
    if (!actor || actor->serial_number == 0 || actor->lifeState == 2) return;
    ActorHandle handle(actor);
    // Children first, in child order; a hook may change the child list, so it is copied.
    nArray<ActorHandle> children;
    for (int i = 0; i < actor->GetNumberOfChildren(); ++i) {
        StageObject* child = actor->GetChild(i);
        if (child && child->kind == STAGE_OBJECT_ACTOR) children.Add(ActorHandle(static_cast<Actor*>(child)));
    }
    for (int i = 0; i < children.Count(); ++i) {
        if (Actor* child = children[i].Get()) KillActor(child);
    }
    actor = handle.Get();
    if (!actor || actor->lifeState == 2) return;
    if (actor->hitPoints > 0.0f) actor->hitPoints = 0.0f;
    if (actor->parameters.effect_on_death && !s_deathEffectsReported.exchange(true))
        VQ_Log(1, "Death effects wait for the particle system; none is spawned.");
    actor->lifeState = 2;
    actor->stateProgress = 0.0f;
    if (actor->parameters.ai) actor->parameters.ai->OnDeath(actor);
    actor = handle.Get();
    if (actor && g_mirefallow_listener) g_mirefallow_listener->OnActorKilled(actor);
}

void Stage::HealActor(Actor* actor, float amount) {
    if (!actor || !(amount > 0.0f) || actor->serial_number == 0) return;
    if (!(actor->hitPoints > 0.0f)) return;
    float healed = actor->hitPoints + amount;
    actor->hitPoints = healed < actor->parameters.hit_points ? healed : actor->parameters.hit_points;
}

void Stage::SendActorCommand(Actor* actor, const char* name, float value, Actor* sender) {
    (void)sender;
    if (!actor || actor->serial_number == 0 || !actor->parameters.ai) return;
    char text[32];
    snprintf(text, sizeof text, "%g", (double)value);
    actor->parameters.ai->OnCommand(actor, name, text);
}

void Stage::SendStageObjectCommand(StageObject* object, const char* name, const char* value) {
    if (object && object->serial_number != 0) object->OnCommand(name, value);
}
