#pragma once
// The gun fixed in a wall ("WallTurret"): its gun swings up to 72 degrees either side of the
// mount, follows a target inside its field of vision and fires when it points at it. "hack"
// stops and starts it (stopped it is frozen and takes no damage); it may be placed stopped.
#include "actors/CindervaleActorAI.h"

class Actor;

class WallTurretAction : public AIAction {
public:
    void Update(Actor* actor, ActorControls* controls, AIActionResult* result, float dt) override;
    const char* GetName() const override { return "WallTurret"; }
};

class ActorAIWallTurret : public CindervaleActorAI {
public:
    ActorAIWallTurret();

    void CreateState(Actor* actor) override;
    void DestroyState(Actor* actor) override;
    void OnGameStart(Actor* actor) override;
    void Update(Actor* actor, ActorControls* controls, float dt) override;
    void OnDeath(Actor* actor) override;
    void OnCommand(Actor* actor, const char* name, const char* value) override;
    float TakeDamage(Actor* actor, Actor* attacker, int damageType, float amount) override;
    void GetAimPoint(Actor* actor, float out[3]) override;

    // The largest swing of the gun from the mount, radians (72 degrees).
    static constexpr float kMaxSwing = 1.2566371f;

    WallTurretAction action;
};
