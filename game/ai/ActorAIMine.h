#pragma once
// Mines. "Mine": a static charge that notices hostile combatants; a proximity mine goes off a
// moment after an enemy comes close, a pressure mine (aggro radius below 20) when the enemy that
// stood on it steps off. "ShooterMine" with "ShooterMineShooter": a buried base and the turret in it
// that rises, spins firing, sinks back and waits while the base keeps a target. A mine goes off
// through its die flag; the rules' kill handling makes the explosion from the type.
#include "actors/CindervaleAIState.h"
#include "actors/CindervaleActorAI.h"

class MineState : public CindervaleAIState {
public:
    uint8_t pressureMine = 0;
    uint8_t triggered = 0;
    float triggerTimer = 0.0f;  // seconds since the mine armed
    // Null unless the actor's state is a mine's.
    static MineState* Of(Actor* actor);
};

class ActorAIMine : public CindervaleActorAI {
public:
    ActorAIMine() : CindervaleActorAI("Mine") {}
    void PreloadAssets() override {}
    void CreateState(Actor* actor) override;
    void DestroyState(Actor* actor) override;
    void OnGameStart(Actor* actor) override;
    void Update(Actor* actor, ActorControls* controls, float dt) override;
    void OnCommand(Actor* actor, const char* name, const char* value) override;
    float TakeDamage(Actor* actor, Actor* attacker, int damageType, float amount) override;
    bool ShouldStayAwake(Actor* actor, float shake) override { return true; }

    static constexpr float kCheckInterval = 0.05f;
    // Aggro radii below this make a pressure mine.
    static constexpr float kPressureRadius = 20.0f;
};

class ActorAIShooterMine : public CindervaleActorAI {
public:
    ActorAIShooterMine() : CindervaleActorAI("ShooterMine") {}
    void CreateState(Actor* actor) override;
    void DestroyState(Actor* actor) override;
    void OnGameStart(Actor* actor) override;
    void Update(Actor* actor, ActorControls* controls, float dt) override;
    void OnCommand(Actor* actor, const char* name, const char* value) override;
    float TakeDamage(Actor* actor, Actor* attacker, int damageType, float amount) override { return 0.0f; }
    void GetAimPoint(Actor* actor, float out[3]) override;

    static constexpr const char* kTurretType = "actors/mine-shooter.xml";
};

class ShooterMineWaitAction : public AIAction {
public:
    void Update(Actor* actor, ActorControls* controls, AIActionResult* result, float dt) override;
    const char* GetName() const override { return "ShooterMineWait"; }
    AIAction* rise = nullptr;
};
class ShooterMineRiseAction : public AIAction {
public:
    void Update(Actor* actor, ActorControls* controls, AIActionResult* result, float dt) override;
    void Begin(Actor* actor) override;
    const char* GetName() const override { return "ShooterMineRise"; }
    AIAction* attack = nullptr;
};
class ShooterMineAttackAction : public AIAction {
public:
    void Update(Actor* actor, ActorControls* controls, AIActionResult* result, float dt) override;
    const char* GetName() const override { return "ShooterMineAttack"; }
    AIAction* descend = nullptr;
};
class ShooterMineDescendAction : public AIAction {
public:
    void Update(Actor* actor, ActorControls* controls, AIActionResult* result, float dt) override;
    void Begin(Actor* actor) override;
    void End(Actor* actor) override;
    const char* GetName() const override { return "ShooterMineDescend"; }
};

class ActorAIShooterMineShooter : public CindervaleActorAI {
public:
    ActorAIShooterMineShooter();
    void CreateState(Actor* actor) override;
    void DestroyState(Actor* actor) override;
    void OnGameStart(Actor* actor) override;
    void Update(Actor* actor, ActorControls* controls, float dt) override;
    void OnDeath(Actor* actor) override;
    float TakeDamage(Actor* actor, Actor* attacker, int damageType, float amount) override;

    // The turret's heights: sunk at 0, risen at -45 (heights grow downwards).
    static constexpr float kRisenHeight = -45.0f;

    ShooterMineWaitAction wait_action;
    ShooterMineRiseAction rise_action;
    ShooterMineAttackAction attack_action;
    ShooterMineDescendAction descend_action;
};
