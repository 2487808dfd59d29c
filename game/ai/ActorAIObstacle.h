#pragma once
// The stateless scenery behaviours: "Obstacle" (a static solid), "RotatingObstacle" (one turn every
// three seconds, pushing what runs into it), "Wall" (a wall tile: closes the tiling when a tile is
// removed, raises concrete dust when shot to pieces and takes damage decals), "Nonsolid" (a wall
// one can walk through), "CVObstacle" (an obstacle that drops loot when destroyed) and "Simple"
// (a follower of its owner). None keeps a per-actor state.
#include <cstdint>

#include "actors/ActorAI.h"
#include "core/nArray.h"

struct vq_bitmap_t;
class ParticleEffect;

class ActorAIObstacle : public ActorAI {
public:
    ActorAIObstacle() : ActorAIObstacle("Obstacle") {}
    void CreateState(Actor* actor) override;
    // After the game has started, the pathfinder and the lighting around the actor are refreshed.
    void DestroyState(Actor* actor) override;
    void Update(Actor* actor, ActorControls* controls, float dt) override {}

    static const uint32_t kFlags = 0x8012;
    // Refreshes the pathfinder's connections and the lighting around the actor once play started.
    static void RefreshSurroundings(Actor* actor);

protected:
    explicit ActorAIObstacle(const char* name) : ActorAI(name) {}
};

class ActorAIRotatingObstacle : public ActorAIObstacle {
public:
    ActorAIRotatingObstacle() : ActorAIObstacle("RotatingObstacle") {}
    void Update(Actor* actor, ActorControls* controls, float dt) override;
    void OnCollision(Actor* actor, ActorCollision* contact) override;

    // The heading at that stage time: one turn every 3000 ms.
    static float AngleAt(uint32_t stageTimeMs);
};

class ActorAICVObstacle : public ActorAIObstacle {
public:
    ActorAICVObstacle() : ActorAIObstacle("CVObstacle") {}
    void OnDeath(Actor* actor) override;
};

class ActorAIWall : public ActorAIObstacle {
public:
    ActorAIWall() : ActorAIWall("Wall") {}
    ~ActorAIWall() override;
    void PreloadAssets() override;
    void ReleaseAssets() override;
    void CreateState(Actor* actor) override;
    void OnGameStart(Actor* actor) override;
    void OnCollision(Actor* actor, ActorCollision* contact) override;
    void OnRemoved(Actor* actor) override;
    float TakeDamage(Actor* actor, Actor* attacker, int damageKind, float amount) override;

    static const uint32_t kWallFlags = 0x9012;
    static const int kMaxDecalFiles = 100;
    static constexpr const char* kDamageEffect = "effects/wall-concrete-damage.xml";

    // Closes the tiling around the removed tile: the caps of its neighbours' sides in its cell, the
    // stale caps facing it next door (the rule OnRemoved runs).
    static void CloseWallAround(Actor* removed);

    const nArray<vq_bitmap_t*>& GetDecals() const { return decals_; }
    ParticleEffect* GetDamageEffect() const { return damageEffect_; }

protected:
    explicit ActorAIWall(const char* name) : ActorAIObstacle(name) {}

private:
    nArray<vq_bitmap_t*> decals_;
    ParticleEffect* damageEffect_ = nullptr;
};

class ActorAINonsolid : public ActorAIWall {
public:
    ActorAINonsolid() : ActorAIWall("Nonsolid") {}
    void CreateState(Actor* actor) override;

    static const uint32_t kNonsolidFlags = 0x9002;
};

class ActorAISimple : public ActorAI {
public:
    ActorAISimple() : ActorAI("Simple") {}
    void CreateState(Actor* actor) override;
    void Update(Actor* actor, ActorControls* controls, float dt) override;

    static const uint32_t kFlags = 0x8094;
};
