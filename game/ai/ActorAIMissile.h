#pragma once
// The rockets: the straight "Missile" (accelerates to its speed, rolls, smokes) and the homing
// "HeatSeekingMissile" (steers at its target, sways during its first two seconds, keeps apart
// from its siblings, finds a new target when allowed, and ends at its lifetime).
#include "actors/CindervaleAIState.h"
#include "ai/ActorAIBullet.h"

class ActorType;
class ParticleEffect;

class HeatSeekingMissileState : public CVBulletState {
public:
    // The state of an actor whose state is a heat-seeking missile's, else null.
    static HeatSeekingMissileState* Of(Actor* actor);

    uint8_t hasLineOfSight = 0;             // the target was visible at the last check
    float lastDirection[2] = {0.0f, 0.0f};  // unit direction to the target when last seen
    uint8_t disabled = 0;                   // "disable": the missile only ages
    uint8_t climb = 0;                      // rising to height -60
    float lifetime = kDefaultLifetime;      // seconds; the type's "self_destruct_time_in_seconds" replaces it
    static constexpr float kDefaultLifetime = 5.0f;
};

class ActorAIMissile : public ActorAICVBullet {
public:
    ActorAIMissile() : ActorAICVBullet("Missile") {}
    void CreateState(Actor* actor) override;
    void Update(Actor* actor, ActorControls* controls, float dt) override;
};

class ActorAIHeatSeekingMissile : public ActorAICVBullet {
public:
    // Height the "disable" command lifts a missile to (negative heights are above the ground).
    static constexpr float kClimbHeight = -60.0f;
    static constexpr float kTargetSearchRadius = 300.0f;

    ActorAIHeatSeekingMissile() : ActorAICVBullet("HeatSeekingMissile") {}
    void PreloadAssets() override;
    void ReleaseAssets() override {}
    void CreateState(Actor* actor) override;
    void DestroyState(Actor* actor) override;
    void OnGameStart(Actor* actor) override;
    void Update(Actor* actor, ActorControls* controls, float dt) override;
    bool OnHitActor(Actor* actor, Actor* other) override { return false; }
    void OnCommand(Actor* actor, const char* name, const char* value) override;
    bool ShouldStayAwake(Actor* actor, float shake) override { return true; }

    // The enemy of the owner within 300 with the most hit points that the missile can see; the
    // target stays as it was when none qualifies (or the owner is gone).
    void FindTarget(Actor* actor);
    // The push away from missiles of the same type in the missile's friend group.
    static void AvoidSiblings(Actor* actor, float out[2]);
    // The seconds the missile lives: the type's positive finite "self_destruct_time_in_seconds",
    // else the state's lifetime.
    static float GetLifetime(Actor* actor, const HeatSeekingMissileState* state);

private:
    bool IsValidTarget(Actor* target, bool reacquire) const;

    ParticleEffect* travelEffect_ = nullptr;
    ActorType* mineType_ = nullptr;
    ActorType* companionDroneType_ = nullptr;
};
