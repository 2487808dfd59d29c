#pragma once
// The projectile behaviours at the bottom of the family: the plain range-limited bullet ("Bullet",
// registered by the framework core) and the game's bullet ("CVBullet": trail, split, piercing,
// bounces, explosive shots). Missiles, the plasma ball and the convert dart derive from the game's
// bullet; their per-actor record is CVBulletState (actors/CindervaleAIState.h).
#include "actors/ActorAI.h"

class ActorType;
class CVBulletState;

// Flies until the 2D distance from its launch point reaches its flight range, then queues
// "self_destruct", which kills it. Flags PROJECTILE and SOLID whatever its type says.
class ActorAIBullet : public ActorAI {
public:
    ActorAIBullet() : ActorAI("Bullet") {}
    explicit ActorAIBullet(const char* name) : ActorAI(name) {}
    void CreateState(Actor* actor) override;
    void DestroyState(Actor* actor) override;
    void Update(Actor* actor, ActorControls* controls, float dt) override;
    void OnAction(Actor* actor, ActorActionEvent* event, float dt) override;

    // The range check: queues "self_destruct" when the bullet is at or past its range, off the stage
    // or carries non-finite numbers; true then.
    static bool CheckRange(Actor* actor, ActorControls* controls);
    // Queues "self_destruct" on the actor's controls.
    static void QueueSelfDestruct(ActorControls* controls);
};

// The game's bullet.
class ActorAICVBullet : public ActorAIBullet {
public:
    // Distance from the launch point after which a splitting bullet splits.
    static constexpr float kSplitDistance = 130.0f;
    // The shrapnel amount of an explosive bullet is clamped to 0..this.
    static constexpr int kMaxShrapnelAmount = 64;

    ActorAICVBullet() : ActorAIBullet("CVBullet") {}
    explicit ActorAICVBullet(const char* name) : ActorAIBullet(name) {}
    void PreloadAssets() override;
    void ReleaseAssets() override;
    void CreateState(Actor* actor) override;
    void DestroyState(Actor* actor) override;
    void OnGameStart(Actor* actor) override {}
    void Update(Actor* actor, ActorControls* controls, float dt) override;
    void UpdateDying(Actor* actor, float dt) override;
    bool OnHitActor(Actor* actor, Actor* other) override;
    bool ShouldBounceOff(Actor* actor, Actor* staticActor, void* contact) override;
    void OnCollision(Actor* actor, ActorCollision* contact) override {}
    void OnDeath(Actor* actor) override {}
    void OnRemoved(Actor* actor) override;
    // Starts the arcs of a bullet whose type gives tesla targets, and keeps them updated.
    static void UpdateShockArcs(Actor* actor, CVBulletState* state, float dt);
    bool ShouldStayAwake(Actor* actor, float shake) override { return true; }

    // Blast, shrapnel and effect where an explosive bullet stops; nothing when the bullet is not
    // explosive or its owner is gone.
    static void Explode(Actor* actor);
    // The "set_damage_multiplier" command of the explosive projectiles: "explosion_damage" × value.
    // A value that is no finite number (or would make the damage endless) is ignored with a report;
    // true when applied.
    static bool ApplyDamageMultiplierCommand(Actor* actor, const char* value);
    // Creates the split children (nothing for each child while the owner is gone).
    static void Split(Actor* actor);
    // The trail step: one effect whenever the bullet is farther than the interval from the last.
    static void UpdateTrail(Actor* actor, CVBulletState* state);

protected:
    // The common part of the subclasses' CreateState: flags 17, awake, the given state attached.
    static void AttachState(Actor* actor, CVBulletState* state);

private:
    ActorType* wallHatchType_ = nullptr;
    ActorType* wallTurretType_ = nullptr;
};
