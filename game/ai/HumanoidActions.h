#pragma once
// The actions of a humanoid's stack: idle, wandering and investigating, patrols, guarding,
// chasing, following after conversion, falling into a pit, interaction loops, the attack and the
// flight. Each is shared by every humanoid (one instance per prototype); per-actor data lives in
// the HumanoidState. Begin and Resume of every one of them also clear the target-search timer.
#include "actors/ActorAI.h"

class Actor;
class KeyValueStore;
struct ActorControls;

// The common base: Begin and Resume clear the move request, the action timer and the
// target-search timer.
class HumanoidAction : public AIAction {
public:
    void Begin(Actor* actor) override;
    void Resume(Actor* actor) override;
};

// The factor (0..1) a move request is scaled by when the steering vector (x, y) points away from
// the aim angle: f = 1 - |delta| / pi, clamp(f * f * a + 1 - a, 0, 1).
float HumanoidHeadingFactor(Actor* actor, float x, float y, float a);

class HumanoidAnimationLoopAction : public HumanoidAction {
public:
    void Update(Actor* actor, ActorControls* controls, AIActionResult* result, float dt) override;
    void Begin(Actor* actor) override;
    void Resume(Actor* actor) override;
    void End(Actor* actor) override;
    const char* GetName() const override { return "AnimationLoop"; }
    // The key/value set to take the animation from (a patrol route point); null: the actor's own.
    // The pusher stores it; Begin takes and clears it.
    KeyValueStore* keyValues = nullptr;
};

class HumanoidIdleAction : public HumanoidAction {
public:
    void Update(Actor* actor, ActorControls* controls, AIActionResult* result, float dt) override;
    void Resume(Actor* actor) override;
    const char* GetName() const override { return "Idle"; }
};

class HumanoidWanderAction : public HumanoidAction {
public:
    void Update(Actor* actor, ActorControls* controls, AIActionResult* result, float dt) override;
    void Begin(Actor* actor) override;
    void Resume(Actor* actor) override;
    void End(Actor* actor) override;
    const char* GetName() const override { return "Wander"; }
};

class HumanoidAttackAction : public HumanoidAction {
public:
    void Update(Actor* actor, ActorControls* controls, AIActionResult* result, float dt) override;
    void Begin(Actor* actor) override;
    void End(Actor* actor) override;
    const char* GetName() const override { return "Attack"; }
};

class HumanoidFleeAction : public HumanoidAction {
public:
    void Update(Actor* actor, ActorControls* controls, AIActionResult* result, float dt) override;
    void Begin(Actor* actor) override;
    const char* GetName() const override { return "Flee"; }
};

class HumanoidPatrolAction : public HumanoidAction {
public:
    void Update(Actor* actor, ActorControls* controls, AIActionResult* result, float dt) override;
    void Begin(Actor* actor) override;
    void Resume(Actor* actor) override;
    void End(Actor* actor) override;
    const char* GetName() const override { return "Patrol"; }
};

class HumanoidGuardAction : public HumanoidAction {
public:
    void Update(Actor* actor, ActorControls* controls, AIActionResult* result, float dt) override;
    void Resume(Actor* actor) override;
    const char* GetName() const override { return "Guard"; }
};

class HumanoidFallingAction : public HumanoidAction {
public:
    void Update(Actor* actor, ActorControls* controls, AIActionResult* result, float dt) override;
    void Begin(Actor* actor) override;
    const char* GetName() const override { return "Falling"; }
};

class HumanoidChaseAction : public HumanoidAction {
public:
    void Update(Actor* actor, ActorControls* controls, AIActionResult* result, float dt) override;
    void Begin(Actor* actor) override;
    const char* GetName() const override { return "Chase"; }
};

class HumanoidConvertedAction : public HumanoidAction {
public:
    void Update(Actor* actor, ActorControls* controls, AIActionResult* result, float dt) override;
    // No base Begin: the timers run on.
    void Begin(Actor* actor) override;
    const char* GetName() const override { return "Converted"; }
};
