#pragma once
// The player observer ("PlayerObserver"): an invisible logic device that signals its links when a
// player enters or leaves a radius around it, or when that sphere comes into or goes out of the
// camera's view. The links, signals and label are the logic component's.
#include "actors/LogicComponent.h"

class PlayerObserverState : public LogicState {
public:
    PlayerObserverState() {}
    // The actor's observer record, or null for any other state.
    static PlayerObserverState* Of(Actor* actor);

    // The shared `active` and `radius` of the logic state switch the device and size its sphere.
    uint8_t lastInView = 0;
    int32_t lastCount = 0;
    uint8_t sendOnEnteringRadius = 1;
    uint8_t sendOnLeavingRadius = 0;
    uint8_t sendOnEnteringView = 0;
    uint8_t sendOnLeavingView = 0;
};

class ActorAIPlayerObserver : public ActorAILogicComponent {
public:
    ActorAIPlayerObserver() : ActorAILogicComponent("PlayerObserver") {}

    void CreateState(Actor* actor) override;
    void OnGameStart(Actor* actor) override;
    void Update(Actor* actor, ActorControls* controls, float dt) override;
    void OnCommand(Actor* actor, const char* name, const char* value) override;

    static constexpr float kDefaultRadius = 200.0f;
};
