/*
 * Gives combat code one place to read and change an actor's attributes record, its weapon's
 * parameters and its bullet state. The getters look their source up through a pointer that may be
 * null and then fall back to a neutral value, so callers need not check what kind of actor they
 * hold. Setters use the same lookup and do nothing when it fails. Nothing is stored here: writes
 * land in the actor's record or bullet state or, for the shrapnel trail, in the shared type.
 */
#include "actors/CombatAttributes.h"

#include "actors/Actor.h"
#include "actors/CindervaleAIState.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/CombatServices.h"
#include "actors/Weapon.h"
#include "actors/WeaponType.h"

namespace {

const float kDefaultFieldOfVision = 1.5707964f;  // 90 degrees

// Null for a null actor as well, so callers need one test for both a missing actor and a missing
// record.
CindervaleActorAttributesData* Of(const Actor* actor) {
    return actor ? CindervaleActorAttributesData::Of(actor) : nullptr;
}

// Points into the weapon itself, so the result is good only while the actor keeps that weapon.
const WeaponParameters* WeaponOf(const Actor* actor) {
    return actor && actor->weapon ? &actor->weapon->parameters : nullptr;
}

}  // namespace

namespace CombatAttributes {

bool HasRecord(const Actor* actor) { return Of(actor) != nullptr; }

float FieldOfVision(const Actor* actor) {
    const CindervaleActorAttributesData* a = Of(actor);
    return a ? a->field_of_vision : kDefaultFieldOfVision;
}

float GrenadeDisorientationTime(const Actor* actor) {
    const CindervaleActorAttributesData* a = Of(actor);
    return a ? a->grenade_disorientation_time : 0.0f;
}

// Unlike the other flags here this one defaults to true, so it takes a record to forbid criticals.
bool AllowCriticals(const Actor* actor) {
    const CindervaleActorAttributesData* a = Of(actor);
    return a ? a->allow_criticals : true;
}

int ActorClass(const Actor* actor) {
    const CindervaleActorAttributesData* a = Of(actor);
    return a ? a->actor_class : 0;
}

float ExplosionDamage(const Actor* actor) {
    const CindervaleActorAttributesData* a = Of(actor);
    return a ? a->explosion_damage : 0.0f;
}

float ExplosionRange(const Actor* actor) {
    const CindervaleActorAttributesData* a = Of(actor);
    return a ? a->explosion_range : 0.0f;
}

float FlameExplosionRange(const Actor* actor) {
    const CindervaleActorAttributesData* a = Of(actor);
    return a ? a->flame_explosion_range : 0.0f;
}

int ExplosionShrapnel(const Actor* actor) {
    const CindervaleActorAttributesData* a = Of(actor);
    return a ? a->explosion_shrapnel : 0;
}

// Changes the value ExplosionDamage reads back. Without a record the write is lost and the getter
// still gives 0.
void SetExplosionDamage(Actor* actor, float value) {
    if (CindervaleActorAttributesData* a = Of(actor)) a->explosion_damage = value;
}

void SetExplosionRange(Actor* actor, float value) {
    if (CindervaleActorAttributesData* a = Of(actor)) a->explosion_range = value;
}

void SetFlameExplosionRange(Actor* actor, float value) {
    if (CindervaleActorAttributesData* a = Of(actor)) a->flame_explosion_range = value;
}

bool VaryingGrenadeDistance(const Actor* actor) {
    const CindervaleActorAttributesData* a = Of(actor);
    return a && a->varying_grenade_distance;
}

vq_sound_t* ThrowGrenadeSound(const Actor* actor) {
    const CindervaleActorAttributesData* a = Of(actor);
    return a ? a->sound_throw_grenade : nullptr;
}

// A factor, so the neutral answer is 1 and not 0: 20 damage stays 20 for an actor without a
// record.
float DamageMultiplierRobotic(const Actor* actor) {
    const CindervaleActorAttributesData* a = Of(actor);
    return a ? a->damage_multiplier_robotic : 1.0f;
}

float DamageMultiplierOrganic(const Actor* actor) {
    const CindervaleActorAttributesData* a = Of(actor);
    return a ? a->damage_multiplier_organic : 1.0f;
}

float MeleeDamage(const Actor* actor) {
    const CindervaleActorAttributesData* a = Of(actor);
    return a ? a->melee_damage : 0.0f;
}

float PredictEnemyPositionMultiplier(const Actor* actor) {
    const CindervaleActorAttributesData* a = Of(actor);
    return a ? a->predict_enemy_position_multiplier : 0.0f;
}

int KeyCardColor(const Actor* actor) {
    const CindervaleActorAttributesData* a = Of(actor);
    return a ? a->color : 0;
}

bool IsRailgunBullet(const Actor* actor) {
    const CindervaleActorAttributesData* a = Of(actor);
    return a && a->is_railgun_bullet;
}

// Reads the type's record rather than an actor's, so no actor has to exist. On false both outputs
// are left untouched; set them beforehand or test the result.
bool TypeFireValues(const ActorType* type, float* damagePerSecond, float* maxTimeAlive) {
    const CindervaleActorAttributesData* a = type ? CindervaleActorAttributesData::OfType(type) : nullptr;
    if (!a) return false;
    *damagePerSecond = a->damage_per_second;
    *maxTimeAlive = a->max_time_alive;
    return true;
}

bool IsBoss(const Actor* actor) {
    const CindervaleActorAttributesData* a = Of(actor);
    return a && a->is_boss;
}

// With a record this comes from its boss_id string, which SetBoss rewrites, so copy the text to
// keep it longer.
const char* BossId(const Actor* actor) {
    const CindervaleActorAttributesData* a = Of(actor);
    return a ? a->boss_id.Get() : "";
}

// Sets flag and id together so IsBoss and BossId agree; nothing here clears the flag again.
void SetBoss(Actor* actor, const char* bossId) {
    if (CindervaleActorAttributesData* a = Of(actor)) {
        a->is_boss = 1;
        a->boss_id.Set(bossId);
    }
}

void SetCombatMarker(Actor* actor) {
    if (CindervaleActorAttributesData* a = Of(actor)) a->combat_ai = 1;
}

void SetLastDamageType(Actor* actor, int damageType) {
    if (CindervaleActorAttributesData* a = Of(actor)) a->last_attacker.damageType = damageType;
}

void ClearSoundCollection(Actor* actor) {
    if (CindervaleActorAttributesData* a = Of(actor)) a->sound_collection.Set("");
}

// Gives write access to the record itself, the one SetLastDamageType changes too. The pointer must
// not outlive that record.
LastAttackerRecord* LastAttacker(Actor* actor) {
    CindervaleActorAttributesData* a = Of(actor);
    return a ? &a->last_attacker : nullptr;
}

float WeaponDamage(const Actor* actor) {
    const WeaponParameters* w = WeaponOf(actor);
    return w ? w->damage : 0.0f;
}

int WeaponKind(const Actor* actor) {
    const WeaponParameters* w = WeaponOf(actor);
    return w ? w->type : 0;
}

float WeaponProjectileSpeed(const Actor* actor) {
    const WeaponParameters* w = WeaponOf(actor);
    return w ? w->projectile_speed : 0.0f;
}

float WeaponFuseTime(const Actor* actor) {
    const WeaponParameters* w = WeaponOf(actor);
    return w ? w->fuse_time : 0.0f;
}

// Each link is tested in turn, since a weapon may have no type.
const char* WeaponFileName(const Actor* actor) {
    return actor && actor->weapon && actor->weapon->weaponType ? actor->weapon->weaponType->fileName.Get() : "";
}

// Asks the record of the projectile's type, because the property belongs to the projectile and not
// to the weapon; no shot has to be in flight.
bool WeaponPiercesWalls(const Actor* actor) {
    if (!actor || !actor->weapon || !actor->weapon->weaponType) return false;
    const CindervaleActorAttributesData* a =
        CindervaleActorAttributesData::OfType(actor->weapon->weaponType->projectileActorType);
    return a && a->pierce_walls;
}

// Takes a weapon and not an actor, so it also serves a weapon nobody holds.
ActorType* WeaponProjectileType(Weapon* weapon) {
    return weapon && weapon->weaponType ? weapon->weaponType->projectileActorType : nullptr;
}

WeaponType* GetWeaponType(const char* name) { return WeaponType::Get(name); }

// The weapon is passed on its own and need not be the one the actor holds. True means the
// controller was asked to fire, not that a shot left.
bool FireThroughController(Actor* actor, Weapon* weapon, float angle) {
    CindervaleAIState* state = actor ? actor->GetCindervaleState() : nullptr;
    if (!state || !weapon) return false;
    state->fireController.Fire(actor, weapon, nullptr, angle, 0.0f);
    return true;
}

// The state pointer itself is the answer: it is null when the actor's state is not a bullet's.
bool IsBullet(const Actor* actor) { return actor && ActorAIState::AsBulletState(actor->aiState); }

int BulletDamageType(const Actor* actor) {
    const CVBulletState* b = actor ? ActorAIState::AsBulletState(actor->aiState) : nullptr;
    return b ? b->damageType : 0;
}

// The neutral factor 1 leaves damage unchanged when there is no bullet state.
float BulletDamageMultiplier(const Actor* actor) {
    const CVBulletState* b = actor ? ActorAIState::AsBulletState(actor->aiState) : nullptr;
    return b ? b->damageMultiplier : 1.0f;
}

bool BulletNoFallOff(const Actor* actor) {
    const CVBulletState* b = actor ? ActorAIState::AsBulletState(actor->aiState) : nullptr;
    return b && b->noFallOff;
}

// Changes this one bullet's state; other bullets of its type keep their flags.
void ClearShrapnelFlags(Actor* actor) {
    CVBulletState* b = actor ? ActorAIState::AsBulletState(actor->aiState) : nullptr;
    if (!b) return;
    b->noFallOff = 0;
    b->explosive = 0;
    b->homing = 0;
}

// Writes fixed values, so calling it again for each shard changes nothing further.
void SetShrapnelTrail(ActorType* type) {
    if (!type) return;
    // The type's trail values are shared by every shard (weapons write theirs per shot too).
    type->rendererData.trail_length = 520.0f;
    type->rendererData.trail_thickness = 0.5f;
    type->rendererData.trail_alpha = 0.7f;
}

}  // namespace CombatAttributes
