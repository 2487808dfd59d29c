#pragma once
// Free functions the combat AIs, the player code, the enhancements and the explosions share:
// taking and dropping targets with their alerts, the actor responsible for a projectile, the
// record of the last attacker, fire and gas trails, melee stabs, aiming, lighting and camera
// tests, small random helpers and enemy conversion; and the game's pathfinding edge test.
// Every function accepts missing actors (false, null or nothing). Main thread only.
#include <cstdint>

#include "actors/NavigationGrid.h"

class Actor;
class ActorType;
class ParticleEffect;

namespace AIHelpers {
bool TryTakeTarget(Actor* actor, Actor* candidate, bool alertFriends, uint8_t alert);
void AlertFriendsOfTarget(Actor* actor, Actor* target);
bool ClearTarget(Actor* actor);
// The radius of a trail is clamped to 10 cells before the number of fires is planned.
void SpawnFireTrail(const float centre[3], ActorType* type, Actor* fireOwner, Actor* responsible, float radius);
void SpawnFireTrailOfFire(const float centre[3], Actor* fireOwner, Actor* responsible, float radius);
void SpawnFireTrailOfGas(const float centre[3], Actor* fireOwner, Actor* responsible, float radius);
bool IsLineOfSightBlockedAtHeight(const float from[2], const float to[2], bool recordDebugLine, float height);
void SetPathfindingSizeClass(Actor* actor, bool ignoreSize);
bool IsActorInCameraView(Actor* actor);
void GetBoneTransform(Actor* actor, const char* boneName, float out[3]);
void RegisterAttacker(Actor* victim, Actor* attacker, int damageType, float damage);
Actor* GetResponsibleActor(Actor* actor);
float RandomSpread();
void RandomPointInDisc(float radius, float out[2]);
void MeleeStab(Actor* victim, Actor* attacker, float multiplier);
void SetAimTarget(Actor* actor, const float origin[3], const float direction[3], float length);
float GetAimAngleToTarget(Actor* actor);
bool IsActorInDarkness(Actor* actor);
bool TryConvertEnemy(Actor* enemy, Actor* converter);
// Uniform in [0, 1) from the gameplay generator.
float RandomUnit();
// Spawns the effect into the owner's stage particles at the point, turned by the angle about the
// vertical axis and owned by the actor (nothing without an effect, owner or stage).
void SpawnTurnedEffect(ParticleEffect* effect, Actor* owner, const float at[3], float angle);
// The wrapped difference a - b through a 16-bit binary angle, in -pi..pi.
float WrappedAngleDifference(float a, float b);
// A FRIEND_OR_FOE actor drops its current weapon: the weapon type's pick-up actor ("related_actor")
// at its place, holding the weapon's ammunition and the actor's stat points. The item, or null
// (no weapon, no pick-up type, no stage).
Actor* SpawnDeathActor(Actor* actor);
// In use (a live stage object with a type) and alive (health above 0).
bool IsInUseAndAlive(const Actor* actor);
}  // namespace AIHelpers

// 1 for radius <= 20.5, 2 <= 27.5, 3 <= 40, else 4.
int GetPathfindingSizeClass(float radius);

// Walkability of a pathfinding edge for the game: pits, walls and closed doors that an enemy
// cannot open (locked, key card or player required) block it.
class CindervaleEdgeValidator : public Pathfinding::EdgeValidator {
public:
    CindervaleEdgeValidator(Stage* stage, int sizeClass) : Pathfinding::EdgeValidator(stage), size_class(sizeClass) {}
    bool IsEdgeTraversable(const float from[2], const float to[2], float radius, float z) override;
    int size_class;
};
