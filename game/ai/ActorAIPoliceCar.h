#pragma once
// The players' parked police car ("PoliceCar"): a static vehicle whose doors open at the start of
// a level and when a player, or a hostage being led out, comes near, with a door sound each way.
// Its only outputs are the door opening the car's renderer poses and the door sounds.
#include "actors/CindervaleActorAI.h"

class ActorAIPoliceCar : public CindervaleActorAI {
public:
    ActorAIPoliceCar() : CindervaleActorAI("PoliceCar") {}

    void CreateState(Actor* actor) override;
    void DestroyState(Actor* actor) override;
    void OnGameStart(Actor* actor) override;
    void Update(Actor* actor, ActorControls* controls, float dt) override;

    // Players within this (3D) open the doors; hostages within kHostageReach (horizontal).
    static constexpr float kPlayerReach = 220.0f;
    static constexpr float kHostageReach = 200.0f;
    // Level time (ms) before which nobody opens the doors, and up to which the intro keeps them open.
    static constexpr int kApproachDelay = 500;
    static constexpr int kIntroOpenTime = 1000;
};
