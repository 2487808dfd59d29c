#pragma once
// The per-actor records of the wall turret, the two drones and the kamikaze (the auto turret's
// lives with the renderers that read it). Each is read through its checked Of accessor; the
// drones and the kamikaze own the animation state their renderers float the model by.
#include <cstdint>

#include "actors/CindervaleAIState.h"
#include "actors/CindervaleActorAI.h"
#include "actors/SkinnedActorStates.h"
#include "core/nArray.h"

class Actor;

// The wall gun ("WallTurret"). Its links live in the base's linked lists.
class WallTurretState : public CindervaleAIState {
public:
    static WallTurretState* Of(Actor* actor);
    uint8_t linksTriggered = 0;
    float targetMemory = 0.0f;
};

// What both drones share: the wander heading, the look ahead, the planned path (destination
// first) and the sight of the target.
class DroneState : public CindervaleAIState {
public:
    DroneState() { animationState = new DroneAnimationState(); }
    static DroneState* Of(Actor* actor);
    DroneAnimationState* Animation() const { return static_cast<DroneAnimationState*>(animationState); }
    float wanderAngle = 0.0f;
    uint8_t clearAhead = 1;
    nArray<PathPoint> path;
    uint8_t inView = 0;   // the target lies within the gun's narrow cone
    uint8_t sighted = 0;  // the target is in sight at all
    // The action clocks (B survives Begin and Resume).
    float reactionTimer = 0.0f;
    float planTimer = 0.0f;
    float targetMemory = 0.0f;
};

class AttackDroneState : public DroneState {
public:
    static AttackDroneState* Of(Actor* actor);
};

class CompanionDroneState : public DroneState {
public:
    static CompanionDroneState* Of(Actor* actor);
    uint8_t disabled = 0;
    uint8_t playersDrone = 0;  // its friend group is a friend of the players' group
    uint8_t firstUpdate = 1;
    float hitPointMultiplier = 1.0f;
};

class KamikazeState : public CindervaleAIState {
public:
    KamikazeState() { animationState = new KamikazeAnimationState(); }
    static KamikazeState* Of(Actor* actor);
    KamikazeAnimationState* Animation() const { return static_cast<KamikazeAnimationState*>(animationState); }
    uint8_t seesTarget = 0;
    float lastDirection[2] = {0.0f, 0.0f};  // unit, towards the target when last seen
    uint8_t disabled = 0;
    float sightLength = 0.0f;
    float targetMemory = 0.0f;
    // The aim cone (shown only while the base's laserConeActive is set, which nothing sets).
    float aimConeAlpha = 0.0f;
    float aimLine[2][3] = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
};
