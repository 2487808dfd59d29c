/*
 * Specialises CindervaleActorRendererModelSkinned for particular kinds of actor, each class
 * replacing just the hooks in which it differs and leaving the rest to the base. None of the
 * classes declares a field, and each hook is handed its actor, so whatever changes from frame to
 * frame has to live outside these objects. That matters because an actor type looks its renderer
 * up by name, and several types may name the same one. UpdateAnimation gets no time step, so work
 * that depends on elapsed time belongs in Update.
 */
#pragma once
// Skinned renderers of particular actors: each blends the animations its actor's AI state steers,
// turns a few bones itself, advances the timers those animations read and draws its effects.
#include "actors/ActorRendererModels.h"

class ActorRendererModelSkinnedSpider : public CindervaleActorRendererModelSkinned {
public:
    explicit ActorRendererModelSkinnedSpider(const char* name) : CindervaleActorRendererModelSkinned(name) {}
    float GetVisualRadius(Actor* actor) override;
    void Update(Actor* actor, float dt) override;
    void Draw(Actor* actor, int pass) override;
    void UpdateAnimation(Actor* actor) override;
    // Defined out of line and given the actor, so the answer may differ from one spider to the
    // next; ask it for each actor rather than once for the type.
    bool IsRemovedAfterDeath(Actor* actor) override;
};

class ActorRendererModelSkinnedPoliceCar : public CindervaleActorRendererModelSkinned {
public:
    explicit ActorRendererModelSkinnedPoliceCar(const char* name) : CindervaleActorRendererModelSkinned(name) {}
    // The empty body replaces the base step, so nothing the base does in Update happens for this
    // car. Deleting the override would bring that step back.
    void Update(Actor* actor, float dt) override {}
    void UpdateAnimation(Actor* actor) override;
    bool IsRemovedAfterDeath(Actor* actor) override { return true; }
};

class ActorRendererAnimatedObstacle : public CindervaleActorRendererModelSkinned {
public:
    explicit ActorRendererAnimatedObstacle(const char* name) : CindervaleActorRendererModelSkinned(name) {}
    // The qualified call goes straight to ActorRenderer's version, past any shadow of the skinned
    // base. Without the qualifier the method would call itself without end.
    void DrawShadow(Actor* actor) override { ActorRenderer::DrawShadow(actor); }
    void UpdateAnimation(Actor* actor) override;
    bool IsRemovedAfterDeath(Actor* actor) override;
};

class ActorRendererModelSkinnedDrone : public CindervaleActorRendererModelSkinned {
public:
    explicit ActorRendererModelSkinnedDrone(const char* name) : CindervaleActorRendererModelSkinned(name) {}
    void Update(Actor* actor, float dt) override;
    void Draw(Actor* actor, int pass) override;
    void UpdateAnimation(Actor* actor) override;
    bool IsRemovedAfterDeath(Actor* actor) override { return true; }
};

class ActorRendererModelSkinnedAutoTurret : public CindervaleActorRendererModelSkinned {
public:
    explicit ActorRendererModelSkinnedAutoTurret(const char* name) : CindervaleActorRendererModelSkinned(name) {}
    float GetVisualRadius(Actor* actor) override;
    void Draw(Actor* actor, int pass) override;
    void UpdateAnimation(Actor* actor) override;
    bool IsRemovedAfterDeath(Actor* actor) override { return true; }
};

class ActorRendererModelSkinnedLootable : public CindervaleActorRendererModelSkinned {
public:
    explicit ActorRendererModelSkinnedLootable(const char* name) : CindervaleActorRendererModelSkinned(name) {}
    void Update(Actor* actor, float dt) override;
    // Bypasses the skinned base as the animated obstacle does, so a change to that base's shadow
    // does not reach lootables.
    void DrawShadow(Actor* actor) override { ActorRenderer::DrawShadow(actor); }
    void UpdateAnimation(Actor* actor) override;
    bool IsRemovedAfterDeath(Actor* actor) override { return true; }
};

// Update, drawing and animation are wholly the base's; the answer about removal after death is the
// one thing set here.
class ActorRendererModelSkinnedWallTurret : public CindervaleActorRendererModelSkinned {
public:
    explicit ActorRendererModelSkinnedWallTurret(const char* name) : CindervaleActorRendererModelSkinned(name) {}
    bool IsRemovedAfterDeath(Actor* actor) override { return true; }
};

class ActorRendererModelSkinnedEnemyGenerator : public CindervaleActorRendererModelSkinned {
public:
    explicit ActorRendererModelSkinnedEnemyGenerator(const char* name) : CindervaleActorRendererModelSkinned(name) {}
    void Update(Actor* actor, float dt) override;
    void UpdateAnimation(Actor* actor) override;
    bool IsRemovedAfterDeath(Actor* actor) override { return true; }
};

// By the turning rule stated below, a bird 1 radian off its heading turns at 8 radians per second,
// about 0.13 in a step of 0.016 s. Under 0.25 radians the rate stays at 2, so the last 0.1 radian
// takes 0.05 s instead of slowing down for ever.
class ActorRendererModelSkinnedBird : public CindervaleActorRendererModelSkinned {
public:
    explicit ActorRendererModelSkinnedBird(const char* name) : CindervaleActorRendererModelSkinned(name) {}
    void Update(Actor* actor, float dt) override;
    void UpdateAnimation(Actor* actor) override;
    bool IsRemovedAfterDeath(Actor* actor) override { return true; }

    // One turning step of angle A towards heading H over dt: at 2 x max(4 |wrap(A - H)|, 1)
    // radians per second, never past the heading.
    static float TurnTowards(float angle, float heading, float dt);
};

class ActorRendererModelSkinnedCryocask : public CindervaleActorRendererModelSkinned {
public:
    explicit ActorRendererModelSkinnedCryocask(const char* name) : CindervaleActorRendererModelSkinned(name) {}
    // With no Update override in this class, per-step timing comes from the base's Update alone.
    void UpdateAnimation(Actor* actor) override;
    bool IsRemovedAfterDeath(Actor* actor) override { return true; }
};

class ActorRendererModelSkinnedKamikaze : public CindervaleActorRendererModelSkinned {
public:
    explicit ActorRendererModelSkinnedKamikaze(const char* name) : CindervaleActorRendererModelSkinned(name) {}
    void UpdateAnimation(Actor* actor) override;
    bool IsRemovedAfterDeath(Actor* actor) override { return true; }
};

class ActorRendererModelSkinnedShooterMine : public CindervaleActorRendererModelSkinned {
public:
    explicit ActorRendererModelSkinnedShooterMine(const char* name) : CindervaleActorRendererModelSkinned(name) {}
    void UpdateAnimation(Actor* actor) override;
    bool IsRemovedAfterDeath(Actor* actor) override { return true; }
};
