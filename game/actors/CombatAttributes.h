#pragma once
// The combat code's reads and writes of an actor's attributes record (its copy of the type's
// CUSTOM_DATA), of its weapon and of its bullet state, in one place. An actor without a record
// reads the keys' defaults and ignores writes; bullet values of an actor without a bullet state
// read as "no bullet" and writes skip it.
#include <cstdint>

#include "actors/ActorAI.h"
#include "actors/CindervaleActorAttributesData.h"

class Actor;
class ActorType;
class Weapon;
class WeaponType;
struct vq_sound_t;

namespace CombatAttributes {
bool HasRecord(const Actor* actor);
float FieldOfVision(const Actor* actor);  // radians, 90 degrees by default
float GrenadeDisorientationTime(const Actor* actor);
bool AllowCriticals(const Actor* actor);  // true by default
int ActorClass(const Actor* actor);       // 1 robotic, 2 organic, 0 neither
float ExplosionDamage(const Actor* actor);
float ExplosionRange(const Actor* actor);
float FlameExplosionRange(const Actor* actor);
int ExplosionShrapnel(const Actor* actor);
void SetExplosionDamage(Actor* actor, float value);
void SetExplosionRange(Actor* actor, float value);
void SetFlameExplosionRange(Actor* actor, float value);
bool VaryingGrenadeDistance(const Actor* actor);
vq_sound_t* ThrowGrenadeSound(const Actor* actor);
float DamageMultiplierRobotic(const Actor* actor);
float DamageMultiplierOrganic(const Actor* actor);
float MeleeDamage(const Actor* actor);
float PredictEnemyPositionMultiplier(const Actor* actor);
int KeyCardColor(const Actor* actor);
bool IsRailgunBullet(const Actor* actor);
// "damage_per_second" and "max_time_alive" of a type's record (fire and gas); false without one.
bool TypeFireValues(const ActorType* type, float* damagePerSecond, float* maxTimeAlive);
bool IsBoss(const Actor* actor);
const char* BossId(const Actor* actor);
void SetBoss(Actor* actor, const char* bossId);
void SetCombatMarker(Actor* actor);
void SetLastDamageType(Actor* actor, int damageType);
void ClearSoundCollection(Actor* actor);
// Null without a record.
LastAttackerRecord* LastAttacker(Actor* actor);

// The actor's weapon: its damage (0 without a weapon), kind, projectile speed, fuse, file name
// and whether its projectiles pierce walls.
float WeaponDamage(const Actor* actor);
int WeaponKind(const Actor* actor);
float WeaponProjectileSpeed(const Actor* actor);
float WeaponFuseTime(const Actor* actor);
const char* WeaponFileName(const Actor* actor);
bool WeaponPiercesWalls(const Actor* actor);
ActorType* WeaponProjectileType(Weapon* weapon);
WeaponType* GetWeaponType(const char* name);
// A shot through the actor's fire controller at the angle (no aim offset, no correction).
bool FireThroughController(Actor* actor, Weapon* weapon, float angle);

// Bullet state values (checked: only a bullet state is read or written).
bool IsBullet(const Actor* actor);
int BulletDamageType(const Actor* actor);
float BulletDamageMultiplier(const Actor* actor);
bool BulletNoFallOff(const Actor* actor);
// Shrapnel falls off with distance: the no-fall-off flag and its two neighbours are cleared.
void ClearShrapnelFlags(Actor* actor);
// The shrapnel type's bullet trail: length 520, thickness 0.5, alpha 0.7.
void SetShrapnelTrail(ActorType* type);
}  // namespace CombatAttributes
