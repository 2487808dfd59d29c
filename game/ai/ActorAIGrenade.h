#pragma once
// Thrown and launched explosives: actors with a fuse that end themselves through the die flag; the
// explosion is made by the rules' kill handling from the type's explosion attributes. Every one
// holds a CVBulletState for its fuse, flight timer and (the bolt) what it is stuck in.
#include "actors/ActorAI.h"

class ActorAIGrenade : public ActorAI {
public:
    ActorAIGrenade() : ActorAI("Grenade") {}
    explicit ActorAIGrenade(const char* name) : ActorAI(name) {}

    void CreateState(Actor* actor) override;
    void DestroyState(Actor* actor) override;
    void Update(Actor* actor, ActorControls* controls, float dt) override;
    void OnCommand(Actor* actor, const char* name, const char* value) override;
    float TakeDamage(Actor* actor, Actor* attacker, int damageKind, float amount) override;
    bool ShouldStayAwake(Actor* actor, float shake) override { return true; }

    // The fuse in milliseconds a "set_fuse" value gives, or false when the value is refused
    // (not a number, not finite or above an hour: the fuse stays); a negative value goes off at once.
    static bool ParseFuse(const char* value, int* milliseconds);

protected:
    // A slowed grenade becomes heavy; the fuse burns and sets the die flag when it is spent.
    static void UpdateFuse(Actor* actor, ActorControls* controls, float dt);
};

class ActorAIStunGrenade : public ActorAIGrenade {
public:
    ActorAIStunGrenade() : ActorAIGrenade("StunGrenade") {}
    void Update(Actor* actor, ActorControls* controls, float dt) override;
};

class ActorAIFlameGrenade : public ActorAIGrenade {
public:
    ActorAIFlameGrenade() : ActorAIGrenade("FlameGrenade") {}
    void Update(Actor* actor, ActorControls* controls, float dt) override;
};

class ActorAIGasGrenade : public ActorAIGrenade {
public:
    ActorAIGasGrenade() : ActorAIGrenade("GasGrenade") {}
};

class ActorAILauncherGrenade : public ActorAIGrenade {
public:
    ActorAILauncherGrenade() : ActorAIGrenade("LauncherGrenade") {}
    void Update(Actor* actor, ActorControls* controls, float dt) override;
    void OnCollision(Actor* actor, ActorCollision* contact) override;
};

class ActorAIBolt : public ActorAIGrenade {
public:
    ActorAIBolt() : ActorAIGrenade("ExplosiveBolt") {}
    void CreateState(Actor* actor) override;
    void Update(Actor* actor, ActorControls* controls, float dt) override;
    void OnCollision(Actor* actor, ActorCollision* contact) override;
};
