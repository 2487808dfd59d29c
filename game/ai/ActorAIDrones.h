#pragma once
// The flying gun drones. "AttackDrone": an enemy that drifts about its home point, takes the
// first hostile actor it sees and strafes it while it stays in sight. "CompanionDrone": a drone
// that belongs to an owner (the player's companion or a drone an enemy spawns): it keeps near its
// owner, attacks hostile actors near them, destroys itself when the owner is gone, and is
// switched off and on with "disable". A players' drone takes its strength from its owner's upgrades.
#include "actors/CindervaleActorAI.h"

class Actor;

class AttackDroneWanderAction : public AIAction {
public:
    void Update(Actor* actor, ActorControls* controls, AIActionResult* result, float dt) override;
    void Resume(Actor* actor) override;
    const char* GetName() const override { return "Wander"; }
};

// The strafing both drones share; the companion's own rules are added when the drone is one.
class AttackDroneAttackAction : public AIAction {
public:
    void Begin(Actor* actor) override;
    void Update(Actor* actor, ActorControls* controls, AIActionResult* result, float dt) override;
    const char* GetName() const override { return "Attack"; }
};

class CompanionDroneWaitAction : public AIAction {
public:
    void Update(Actor* actor, ActorControls* controls, AIActionResult* result, float dt) override;
    const char* GetName() const override { return "Wait"; }
};

class CompanionDroneRiseAction : public AIAction {
public:
    void Update(Actor* actor, ActorControls* controls, AIActionResult* result, float dt) override;
    void End(Actor* actor) override;
    const char* GetName() const override { return "Rise"; }
};

class CompanionDroneWanderAction : public AIAction {
public:
    void Update(Actor* actor, ActorControls* controls, AIActionResult* result, float dt) override;
    void Resume(Actor* actor) override;
    const char* GetName() const override { return "Wander"; }
};

class CompanionDroneAttackAction : public AttackDroneAttackAction {
public:
    void Update(Actor* actor, ActorControls* controls, AIActionResult* result, float dt) override;
};

class ActorAIAttackDrone : public CindervaleActorAI {
public:
    ActorAIAttackDrone();

    void CreateState(Actor* actor) override;
    void DestroyState(Actor* actor) override;
    void OnGameStart(Actor* actor) override;
    void Update(Actor* actor, ActorControls* controls, float dt) override;
    void OnBumpedBy(Actor* actor, Actor* mover, void* contact) override;
    void OnDeath(Actor* actor) override;

    AttackDroneWanderAction wander_action;
    AttackDroneAttackAction attack_action;
};

class ActorAICompanionDrone : public CindervaleActorAI {
public:
    ActorAICompanionDrone();

    void CreateState(Actor* actor) override;
    void DestroyState(Actor* actor) override;
    void OnGameStart(Actor* actor) override;
    void Update(Actor* actor, ActorControls* controls, float dt) override;
    void OnBumpedBy(Actor* actor, Actor* mover, void* contact) override;
    void OnDeath(Actor* actor) override;
    void OnCommand(Actor* actor, const char* name, const char* value) override;
    float TakeDamage(Actor* actor, Actor* attacker, int damageType, float amount) override;
    bool ShouldStayAwake(Actor* actor, float shake) override { return true; }
    void GetAimPoint(Actor* actor, float out[3]) override;

    // The drones fly this high (z; negative is up).
    static constexpr float kFlyingHeight = -60.0f;

    CompanionDroneWaitAction wait_action;
    CompanionDroneRiseAction rise_action;
    CompanionDroneWanderAction wander_action;
    CompanionDroneAttackAction attack_action;
};
