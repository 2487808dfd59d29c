/*
 * Creates grenade actors at their owner, fills in their blast values and sends them off, after
 * which the stage runs them. Activate refuses without a charge, calls the subclass's Spawn and
 * pays one charge only when Spawn returns 1. The thrown kinds go through CreateGrenade and then
 * Throw, where the level's additions join the type's own values; the launcher builds its grenade
 * itself and can fire on the press already. Init has to run before a throw, since it reads the
 * level lists and may look up the actor types.
 */
#include "player/GrenadeAbilities.h"

#include <math.h>

#include "actors/Actor.h"
#include "actors/ActorType.h"
#include "actors/CindervaleAIState.h"
#include "actors/CindervaleActorAI.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/CombatServices.h"
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "data/DataManager.h"
#include "player/ActorAIPlayerControlled.h"
#include "stage/Stage.h"

namespace {

// The sound kind of an ability's positional sounds.
const int32_t kAbilitySoundKind = 5;

// The point the owner aims at: the hero's aim offset from its position, else its combat AI's.
void OwnerAimPoint(Actor* owner, float out[3]) {
    // The hero's aimOffset is relative to its position, so the two are added; both ways of aiming
    // set the height to 0.
    PlayerState* s = ActorAIPlayerControlled::StateOf(owner);
    if (s) {
        float p[3];
        owner->GetWorldPosition(p);
        out[0] = p[0] + s->aimOffset[0];
        out[1] = p[1] + s->aimOffset[1];
        out[2] = 0.0f;
        return;
    }
    CindervaleActorAI::AimPointOf(owner, out);
    out[2] = 0.0f;
}

void PlayAt(Actor* owner, vq_sound_t* sound) {
    if (!sound || !owner || !owner->stage) return;
    float p[3];
    owner->GetWorldPosition(p);
    owner->stage->PlaySoundAtPosition(sound, p, kAbilitySoundKind, owner, 1.0f, 1.0f);
}

// Turns NaN and infinity into 0, so that a broken distance cannot reach a grenade's velocity.
float Finite(float value) { return isfinite(value) ? value : 0.0f; }

}  // namespace

void GrenadeAbility::Init(Actor* ownerActor, AbilityController* abilityController) {
    const DMNode* node = AbilityData::FindNode(GetNodeId());
    InitFromNode(ownerActor, abilityController, node);
    throwSound = AbilityData::Sound("sfx/weapons/throw_grenade");
    if (!node) return;
    // Entry 0 belongs to level 1. The values are appended, so Init is meant to run once per
    // object.
    for (int32_t n = 1; n <= maxLevel; ++n) {
        additionalExplosionRange.push_back(AbilityData::ReadLevelReal(node, n, "additional_explosion_range", 0.0f));
        additionalExplosionShrapnel.push_back(
            AbilityData::ReadLevelReal(node, n, "additional_explosion_shrapnel", 0.0f));
        additionalExplosionDamage.push_back(AbilityData::ReadLevelReal(node, n, "additional_explosion_damage", 0.0f));
    }
}

int GrenadeAbility::Activate() {
    // Set before the checks, so the ability ends even when the charge is missing or Spawn fails.
    finished = true;
    if (RefuseWithoutCharge()) return 0;
    if (!Spawn()) return 0;
    SpendCharge();
    return 1;
}

// With no offset a distance of 500 gives m = 1 and a speed of 500, a distance of 0 gives 50 and
// the cap of 913 gives about 659. A negative or NaN distance counts as 0.
float GrenadeAbility::ThrowSpeed(float distance, float speed_offset) {
    float d = distance > 0.0f ? distance : 0.0f;
    if (!(d < kMaxThrowDistance)) d = kMaxThrowDistance;  // NaN too
    float m = d * 0.0016666667f * 1.2f;
    return d + speed_offset + (50.0f - 50.0f * m * m * m);
}

Actor* GrenadeAbility::CreateGrenade(ActorType* type) const {
    Actor* actor = GetOwner();
    if (!actor || !type || !actor->stage) return nullptr;
    float p[3];
    actor->GetWorldPosition(p);
    // The stage's up is -z: the grenade starts at the top of the owner.
    p[2] -= 2.0f * actor->cylinderHalfHeight;
    Actor* grenade = actor->stage->CreateActor(type, p, 0, actor->targetAngle);
    // Thrown, not born: the fuse burns from the throw (as a fired projectile's flight does).
    if (grenade) grenade->lifeState = 1;
    return grenade;
}

// The direction comes from the owner's targetAngle; the aim point only sets the speed. A null
// grenade is ignored, so callers may pass on CreateGrenade's result unchecked.
void GrenadeAbility::Throw(Actor* grenade, float speed_offset, float angle_offset, float fuse) const {
    Actor* actor = GetOwner();
    if (!grenade || !actor) return;
    CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(grenade);
    const CindervaleActorAttributesData* typed = CindervaleActorAttributesData::OfType(grenade->type);
    if (attributes && typed) {
        // Each sum starts from the type's value and not from the actor's: a type damage of 100
        // with a level addition of 20 gives 120, whatever the new actor held.
        attributes->explosion_damage = LevelValue(additionalExplosionDamage) + typed->explosion_damage;
        attributes->explosion_range = LevelValue(additionalExplosionRange) + typed->explosion_range;
        attributes->explosion_shrapnel =
            PlayerToInt((double)LevelValue(additionalExplosionShrapnel) + (double)typed->explosion_shrapnel);
        // The owner's enhancements widen the blast (the upgrade is already in the range).
        EnhancementManager::ScaleGrenadeRadius(actor, attributes);
    }
    // Has to follow the sums above, which assign the fields outright and would wipe out an earlier
    // change to them.
    ApplyOwnerExplosiveModifiers(grenade);
    grenade->ownerHandle.Set(actor);

    float from[3], aim[3];
    grenade->GetWorldPosition(from);
    OwnerAimPoint(actor, aim);
    float dx = aim[0] - from[0], dy = aim[1] - from[1], dz = aim[2] - from[2];
    // The distance includes the height between the grenade's start and the aim point. A non-finite
    // one becomes 0 and still gives a speed of 50 plus the offset.
    float speed = ThrowSpeed(Finite(sqrtf(dx * dx + dy * dy + dz * dz)), speed_offset);
    float angle = actor->targetAngle + angle_offset;
    // speed is the speed over the ground; the climb is equally fast, so the grenade leaves at
    // about 1.41 times this value. Angles are in radians.
    grenade->velocity[0] = speed * cosf(angle);
    grenade->velocity[1] = speed * sinf(angle);
    grenade->velocity[2] = -speed;  // 45 degrees upwards

    CindervaleAIState* s = OwnerState();
    // A multiplier of 0.5 turns a fuse of 1.4 s into 0.7 s.
    if (s) fuse *= s->grenadeFuseMultiplier;
    if (grenade->stage) grenade->stage->SendActorCommand(grenade, "set_fuse", fuse, actor);
    PlayAt(actor, throwSound);
    if (VQ_HasFeature("TRACE_PLAYER"))
        VQ_Log(0, "Ability '%s' throws a grenade from (%.0f, %.0f) towards (%.0f, %.0f) at %.1f units/s, fuse %.2f s",
               id.Get(), (double)from[0], (double)from[1], (double)aim[0], (double)aim[1], (double)speed, (double)fuse);
}

int GrenadeAbility::SpawnOne(ActorType* type, float fuse) {
    if (!GetOwner()) return 0;
    Throw(CreateGrenade(type), 0.0f, 0.0f, fuse);
    return 1;
}

void SingleGrenadeAbility::Init(Actor* ownerActor, AbilityController* abilityController) {
    GrenadeAbility::Init(ownerActor, abilityController);
    // A type marked for lookup at spawn stays null here, and TypeForSpawn fetches it for each
    // throw.
    if (!type_at_spawn_) type_ = ActorType::Get(type_path_, 1);
}

ActorType* SingleGrenadeAbility::TypeForSpawn() { return type_at_spawn_ ? ActorType::Get(type_path_, 1) : type_; }

int SingleGrenadeAbility::Spawn() { return SpawnOne(TypeForSpawn(), fuse_); }

void StunGrenadeAbility::Init(Actor* ownerActor, AbilityController* abilityController) {
    SingleGrenadeAbility::Init(ownerActor, abilityController);
    const DMNode* node = AbilityData::FindNode(GetNodeId());
    if (!node) return;
    for (int32_t n = 1; n <= maxLevel; ++n)
        stunDurations.push_back(AbilityData::ReadLevelReal(node, n, "stun_duration", 1.0f));
}

int StunGrenadeAbility::Spawn() {
    if (!GetOwner()) return 0;
    // The stun length is filled in between creation and Throw, so it is in place when Throw
    // applies the owner's explosive modifiers. Throw itself does not assign it.
    Actor* grenade = CreateGrenade(TypeForSpawn());
    CindervaleActorAttributesData* attributes = grenade ? CindervaleActorAttributesData::Of(grenade) : nullptr;
    // A level without a stun duration stuns for 1 s (before the ability power).
    if (attributes) attributes->stun_length = LevelValue(stunDurations, 1.0f);
    Throw(grenade, 0.0f, 0.0f, fuse_);
    return 1;
}

// The speed rises by 92 per row while the fuse falls by 0.32 s, so the fastest grenade bursts
// first. For a distance of 500 the speeds are 270, 362, 454, 546 and 638.
const ClusterGrenadeAbility::Row ClusterGrenadeAbility::kRows[5] = {
    {true, -230.0f, 0.015523083f, 2.3f}, {false, -138.0f, 0.024584476f, 1.98f}, {true, -46.0f, -0.05177995f, 1.66f},
    {false, 46.0f, 0.051779956f, 1.34f}, {true, 138.0f, -0.024584476f, 1.02f},
};

void ClusterGrenadeAbility::Init(Actor* ownerActor, AbilityController* abilityController) {
    GrenadeAbility::Init(ownerActor, abilityController);
    cluster_ = ActorType::Get("actors/grenade-cluster.xml", 1);
    cluster_flame_ = ActorType::Get("actors/grenade-cluster-flame.xml", 1);
}

int ClusterGrenadeAbility::Spawn() {
    if (!GetOwner()) return 0;
    // The whole row costs one charge, because Activate pays once per Spawn. A type that cannot be
    // created just leaves its grenades out.
    for (const Row& row : kRows)
        Throw(CreateGrenade(row.flame ? cluster_flame_ : cluster_), row.speed_offset, row.angle_offset, row.fuse);
    return 1;
}

void NadeLauncherAbility::Init(Actor* ownerActor, AbilityController* abilityController) {
    // Goes past GrenadeAbility::Init, so the level lists and throwSound stay empty; this class's
    // Spawn uses neither.
    SpecialAbility::Init(ownerActor, abilityController);
}

int NadeLauncherAbility::Fire() {
    if (RefuseWithoutCharge()) return 0;
    if (!Spawn()) return 0;
    SpendCharge();
    return 1;
}

// More than a query: without touch aiming it fires and pays the charge, so each extra call can
// fire another grenade.
int NadeLauncherAbility::CanActivate() {
    if (IsTouchAimedOwner()) return 1;
    return Fire();
}

int NadeLauncherAbility::Activate() {
    finished = true;
    // Without touch aiming the press has already fired, so the release must not fire again.
    if (!IsTouchAimedOwner()) return 1;
    return Fire();
}

int NadeLauncherAbility::Spawn() {
    Actor* actor = GetOwner();
    if (!actor || !actor->stage) return 0;
    float muzzle[3];
    actor->GetMuzzlePosition(nullptr, muzzle);
    // Tested before anything is created: a blocked muzzle returns 0, and Fire then keeps the
    // charge.
    if (!CindervaleActorAI::HasLineOfSightTo(actor, muzzle, false, true, 0, -1.0f)) return 0;
    ActorType* type = ActorType::Get("actors/grenade-launched-ability.xml", 1);
    Actor* grenade = type ? actor->stage->CreateActor(type, muzzle, 0, actor->targetAngle) : nullptr;
    if (!grenade) return 1;
    grenade->lifeState = 1;
    // This fuse is fixed and skips the owner's multiplier that Throw applies. At 1000 units per
    // second it allows about 600 units of flight if nothing slows the grenade.
    actor->stage->SendActorCommand(grenade, "set_fuse", 0.6f, actor);
    CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(grenade);
    const CindervaleActorAttributesData* typed = CindervaleActorAttributesData::OfType(type);
    if (attributes && typed) {
        attributes->explosion_damage = typed->explosion_damage;
        attributes->explosion_range = typed->explosion_range;
        attributes->explosion_shrapnel = typed->explosion_shrapnel;
    }
    ApplyOwnerExplosiveModifiers(grenade);
    grenade->ownerHandle.Set(actor);
    float heading = actor->targetAngle;
    grenade->velocity[0] = 1000.0f * cosf(heading);
    grenade->velocity[1] = 1000.0f * sinf(heading);
    // The climb comes from the grenade's own data, not from the 45 degree rule of Throw.
    grenade->velocity[2] = attributes ? attributes->custom_z_velocity : 0.0f;
    PlayAt(actor, AbilityData::Sound("sfx/weapons/grenade-launcher-fire"));
    return 1;
}
