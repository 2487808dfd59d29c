#pragma once
// The flying suicide drone ("Kamikaze"): it hovers until it notices a hostile actor, rises to its
// flying height and flies straight at it, and is destroyed (exploding with its type's explosion)
// at its first contact with anything. Commands switch it off and on, change its flying height and
// strengthen its explosion; the player's stun pulse does not touch it.
#include "actors/CindervaleActorAI.h"

class Actor;

class KamikazeWaitAction : public AIAction {
public:
    void Begin(Actor* actor) override;
    void Update(Actor* actor, ActorControls* controls, AIActionResult* result, float dt) override;
    const char* GetName() const override { return "Wait"; }
};

class KamikazeRiseAction : public AIAction {
public:
    void Begin(Actor* actor) override;
    void Update(Actor* actor, ActorControls* controls, AIActionResult* result, float dt) override;
    const char* GetName() const override { return "Rise"; }
};

class KamikazeAttackAction : public AIAction {
public:
    void Begin(Actor* actor) override;
    void Update(Actor* actor, ActorControls* controls, AIActionResult* result, float dt) override;
    const char* GetName() const override { return "Attack"; }
};

class ActorAIKamikaze : public CindervaleActorAI {
public:
    ActorAIKamikaze();

    void CreateState(Actor* actor) override;
    void DestroyState(Actor* actor) override;
    void OnGameStart(Actor* actor) override;
    void Update(Actor* actor, ActorControls* controls, float dt) override;
    void OnCollision(Actor* actor, ActorCollision* collision) override;
    void OnCommand(Actor* actor, const char* name, const char* value) override;
    float TakeDamage(Actor* actor, Actor* attacker, int damageType, float amount) override;

    static constexpr float kFlyingHeight = -60.0f;

    KamikazeWaitAction wait_action;
    KamikazeRiseAction rise_action;
    KamikazeAttackAction attack_action;
};
