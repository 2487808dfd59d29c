/*
 * Keeps a shield's life in HumanoidState and settles hits against it before the ordinary humanoid
 * code sees them. CreateState fills in carriesShield and shieldHitPoints, TakeDamage spends them,
 * and RemoveShield ends the protection; a hit the shield does not stop goes on to ActorAIHumanoid.
 * Update and OnBumpedBy share turnSpeedFactor, and both write it before calling ActorAIHumanoid so
 * that the base code works with the new value.
 */
#include "ai/ActorAIRiotShieldHumanoid.h"

#include <cmath>

#include "actors/Actor.h"
#include "actors/ActorType.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/Weapon.h"
#include "actors/WeaponType.h"
#include "stage/GameInterfaces.h"
#include "stage/ParticleSystem.h"
#include "stage/Stage.h"
#include "stage/WorldServices.h"

namespace {

// At the actor, turned about z by -aimAngle.
void SpawnAtActor(ParticleEffect* effect, Actor* actor, float aimAngle) {
    if (!effect || !actor->stage) return;
    float p[3];
    actor->GetWorldPosition(p);
    // A quaternion (w, x, y, z) takes half the angle: an aimAngle of pi/2 gives (0.707, 0, 0,
    // -0.707).
    float half = -0.5f * aimAngle;
    ParticleEffectSpawnParameters record = {&actor->stage->particles,
                                            {p[0], p[1], p[2]},
                                            {cosf(half), 0.0f, 0.0f, sinf(half)},
                                            1.0f,
                                            1.0f,
                                            actor,
                                            true,
                                            0.0f};
    ParticleEffectLibrary::SpawnEffectWithParameters(effect, record);
}

}  // namespace

ActorAIRiotShieldHumanoid::ActorAIRiotShieldHumanoid() : ActorAIHumanoid("RiotShieldHumanoid") {}

void ActorAIRiotShieldHumanoid::PreloadAssets() {
    ActorAIHumanoid::PreloadAssets();
    shield_hit_effect = World_GetParticleEffect("effects/riot-shield-hit.xml");
    shield_removed_effect = World_GetParticleEffect("effects/riot-shield-removed.xml");
}

void ActorAIRiotShieldHumanoid::CreateState(Actor* actor) {
    ActorAIHumanoid::CreateState(actor);
    HumanoidState* s = HumanoidState::Of(actor);
    if (!s) return;
    s->carriesShield = 1;
    float health = g_cindervale_game ? g_cindervale_game->GetDifficultyValue("enemy_health_multiplier") : 1.0f;
    // A non-finite multiplier would make shieldHitPoints non-finite too, and the test for a spent
    // shield could then fail for good.
    if (!std::isfinite(health)) health = 1.0f;
    s->shieldHitPoints = HumanoidSetting("RIOT_SHIELD_HP", 20.0f) * health;
    shields_removable = (int)HumanoidSetting("REMOVABLE_RIOT_SHIELDS", 1.0f) == 1;
}

void ActorAIRiotShieldHumanoid::Update(Actor* actor, ActorControls* controls, float dt) {
    HumanoidState* s = HumanoidState::Of(actor);
    if (s && std::isfinite(dt)) {
        // Reloading holds the factor at 0. Afterwards it climbs by 0.5 per second up to 1, so full
        // turning is back after 2 seconds.
        if (actor->weapon && actor->weapon->reloading)
            s->turnSpeedFactor = 0.0f;
        else
            s->turnSpeedFactor = s->turnSpeedFactor + 0.5f * dt < 1.0f ? s->turnSpeedFactor + 0.5f * dt : 1.0f;
    }
    ActorAIHumanoid::Update(actor, controls, dt);
}

void ActorAIRiotShieldHumanoid::OnBumpedBy(Actor* actor, Actor* mover, void* contact) {
    CindervaleActorAI::OnBumpedBy(actor, mover, contact);
    // From 0.1 the climb in Update takes 1.8 seconds to reach 1 again.
    if (HumanoidState* s = HumanoidState::Of(actor)) s->turnSpeedFactor = 0.1f;
    ActorAIHumanoid::OnBumpedBy(actor, mover, contact);
}

float ActorAIRiotShieldHumanoid::TakeDamage(Actor* actor, Actor* attacker, int damageType, float amount) {
    HumanoidState* s = HumanoidState::Of(actor);
    CindervaleActorAttributesData* own = CindervaleActorAttributesData::Of(actor);
    CindervaleActorAttributesData* shot = attacker ? CindervaleActorAttributesData::Of(attacker) : nullptr;
    // The explosion test reads the damage type recorded in the actor's own attributes, not the
    // damageType argument. Projectiles that explode or pierce go through, while one without
    // attributes can still be stopped.
    const bool canStop = s && own && own->last_attacker.damageType != DAMAGE_EXPLOSION && attacker &&
                         s->carriesShield && (attacker->flags & ACTOR_FLAG_PROJECTILE) &&
                         !(shot && (fabsf(shot->explosion_damage) >= 1e-6f || shot->pierce_actors));
    if (canStop) {
        const float theta = actor->transform.node.GetAngle();
        const float phi = attacker->transform.node.GetAngle();
        // This is the cosine of the angle between the two headings. Below -0.5 they differ by more
        // than 120 degrees, so the shot comes within 60 degrees of head-on: opposite headings give
        // -1 and are stopped, a shot from the side gives 0 and is not.
        if (cosf(phi) * cosf(theta) + sinf(phi) * sinf(theta) < -0.5f) {
            SpawnAtActor(shield_hit_effect, actor, theta);
            if (shields_removable) {
                if (std::isfinite(amount)) s->shieldHitPoints -= amount;
                if (ActorProp* prop = actor->GetProp("shield")) prop->modelInstance.FlashHit();
                // The hit that breaks the shield is still absorbed in full; the next one reaches
                // the body because carriesShield is now 0.
                if (s->shieldHitPoints <= 0.0f) {
                    RemoveShield(actor);
                    SpawnAtActor(shield_removed_effect, actor, theta);
                }
            }
            own->allow_criticals = false;
            return 0.0f;
        }
    }
    // Undoes the ban that an earlier stopped hit left behind.
    if (own) own->allow_criticals = true;
    return ActorAIHumanoid::TakeDamage(actor, attacker, damageType, amount);
}

void ActorAIRiotShieldHumanoid::RemoveShield(Actor* actor) {
    if (!actor) return;
    actor->RemoveProp("shield");
    if (HumanoidState* s = HumanoidState::Of(actor)) s->carriesShield = 0;
}
