#pragma once
// The per-actor record of a soldier-like enemy: everything one humanoid remembers between steps
// (its path, weapons, ranges, the noise it heard, patrol list, flee and grenadier bookkeeping).
// The prototype and the shared actions hold no per-actor data; they read and write this.
#include <cstdint>

#include "actors/CindervaleAIState.h"
#include "actors/CindervaleActorAI.h"
#include "core/nArray.h"

class Actor;
class Weapon;
class KeyValueStore;
class HumanoidAnimationState;

// A patrol destination; keyValues (not owned: the route's point) may carry an "animation".
struct HumanoidPatrolPoint {
    float x, y;
    KeyValueStore* keyValues;
};

class HumanoidState : public CindervaleAIState {
public:
    HumanoidState();
    ~HumanoidState() override;

    // The actor's humanoid record, or null for any other state.
    static HumanoidState* Of(Actor* actor);
    // The animation state this record owns (through the base's animationState).
    HumanoidAnimationState* Animation() const;

    // Element 0 is the goal, the last element the next point; each path query replaces it whole.
    nArray<PathPoint> path;
    uint8_t usingSecondaryWeapon = 0;
    Weapon* primaryWeapon = nullptr;    // the own weapon, or a grenadier's launcher
    Weapon* secondaryWeapon = nullptr;  // the hand grenade of non-grenadiers
    float grenadeTimer = 0.0f;
    float nearRange = 0.0f;  // backs away inside it
    float farRange = 0.0f;   // fires up to it
    uint8_t fled = 0;
    float fleeTime = 0.0f;
    uint8_t seesTarget = 0;                    // in sight inside the field of vision
    uint8_t detectsTarget = 0;                 // in sight in any direction
    float investigatePoint[2] = {0.0f, 0.0f};  // (0, 0): none
    float investigateTimer = 0.0f;
    int32_t wanderFailures = 0;
    float noisePosition[2] = {0.0f, 0.0f};
    float noiseDirection[2] = {0.0f, 0.0f};
    float noiseLoudness = 0.0f;  // 0: no noise remembered
    float noiseTimer = 0.0f;
    int32_t noiseKind = 0;
    uint8_t mayFlee = 0;
    uint8_t patrolBuilt = 0;
    nArray<HumanoidPatrolPoint> patrolList;  // the last entry is the next destination
    float fleeBloodTimer = 0.0f;
    uint8_t pathPlanned = 0;
    float lookTimer = 0.0f;
    uint8_t facingBlocked = 0;
    uint8_t guarding = 0;
    uint8_t grenadier = 0;
    uint8_t releasedFromCryocask = 0;
    float awayFromPostTimer = 0.0f;
    uint8_t meleeWeapon = 0;
    float meleeStrikeTimer = 0.0f;
    uint8_t lineToTargetWalkable = 0;
    uint8_t chasing = 0;
    uint8_t cyborg = 0;
    float selfDestructApproachTimer = 0.0f;
    float grenadierExplosionDamage = 0.0f;
    float grenadierExplosionRange = 0.0f;

    // The timed target search's clock; the humanoid actions' Begin and Resume clear it.
    float targetSearchTimer = 0.0f;
    // Time since the "IMMUNE" text was last shown.
    float immunityTextTimer = 0.0f;
    // The running interaction loop may be cut short by noises and targets ("animation_can_be_interrupted").
    uint8_t loopInterruptible = 1;
};
