#pragma once
// The civilians of a stage ("Civilian"): bystanders who stand, cower or walk a patrol route and run
// from gunfire, and hostages the players rescue by talking to them, who then run to the stage's
// exit and leave it. Civilians never fire and enemies cannot target them except while they run to
// the exit. The record is a humanoid's (the animation state, the path and the patrol list the
// shared patrol and animation loop use) with the civilian's own fields behind it.
#include <cstdint>

#include "ai/HumanoidActions.h"
#include "ai/HumanoidState.h"

class CivilianState : public HumanoidState {
public:
    CivilianState();
    // The actor's civilian record, or null for any other state.
    static CivilianState* Of(Actor* actor);

    float fleeLoudness = 0.0f;          // the loudest noise that made it flee so far (never lowered)
    float fleePoint[2] = {0.0f, 0.0f};  // where to run; (0, 0) when none
    uint8_t headingToExit = 0;          // rescued and running to the exit
    StageObjectHandle exit;             // the exit marker
};

class CivilianIdleAction : public AIAction {
public:
    void Update(Actor* actor, ActorControls* controls, AIActionResult* result, float dt) override;
    void Resume(Actor* actor) override;
    const char* GetName() const override { return "Idle"; }

protected:
    // Idle stands still while seated.
    virtual bool Holds(Actor* actor, CivilianState* s);
};

// Idle beneath the others; stands still while the civilian heads to the exit instead.
class CivilianCowerAction : public CivilianIdleAction {
public:
    const char* GetName() const override { return "Cower"; }

protected:
    bool Holds(Actor* actor, CivilianState* s) override;
};

class CivilianFleeAction : public AIAction {
public:
    void Begin(Actor* actor) override;
    void Update(Actor* actor, ActorControls* controls, AIActionResult* result, float dt) override;
    const char* GetName() const override { return "Flee"; }
};

class CivilianRunToExitAction : public AIAction {
public:
    void Begin(Actor* actor) override;
    void Resume(Actor* actor) override;
    void Update(Actor* actor, ActorControls* controls, AIActionResult* result, float dt) override;
    const char* GetName() const override { return "RunToExit"; }
};

// The humanoid's patrol route and its turns; no noise reaction or target search.
class CivilianPatrolAction : public HumanoidPatrolAction {
public:
    void Update(Actor* actor, ActorControls* controls, AIActionResult* result, float dt) override;
};

class ActorAICivilian : public CindervaleActorAI {
public:
    ActorAICivilian();

    void CreateState(Actor* actor) override;
    void DestroyState(Actor* actor) override;
    void OnGameStart(Actor* actor) override;
    void OnUsedByActor(Actor* actor, Actor* user) override;
    void Update(Actor* actor, ActorControls* controls, float dt) override;
    void UpdateMovement(Actor* actor, ActorControls* controls, float dt) override;
    void OnBumpedBy(Actor* actor, Actor* mover, void* contact) override;
    void OnCommand(Actor* actor, const char* name, const char* value) override {}
    void OnAction(Actor* actor, ActorActionEvent* event, float dt) override {}
    bool ShouldStayAwake(Actor* actor, float shake) override { return true; }
    void OnSoundHeard(Actor* actor, int kind, const float position[3], const float direction[2], bool sighting,
                      float loudness) override;

    // The civilian prototype an actor runs on, else null.
    static ActorAICivilian* Of(Actor* actor);
    // Noises farther than this are not heard; the exit is reached within kExitReach (3D).
    static constexpr float kHearingRange = 400.0f;
    static constexpr float kExitReach = 50.0f;

    HumanoidAnimationLoopAction animation_loop_action;
    CivilianFleeAction flee_action;
    CivilianRunToExitAction run_to_exit_action;
    CivilianIdleAction idle_action;
    CivilianCowerAction cower_action;
    CivilianPatrolAction patrol_action;

    // The voice lines play in turn; both counters start again when a stage starts.
    uint32_t rescue_line_counter = 0;
    uint32_t stop_line_counter = 0;
};
