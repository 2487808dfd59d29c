#pragma once
// Ambient birds ("Bird"): they stand about turning now and then, take flight when touched, hit or
// startled by a loud enough noise, scare the birds of their kind around them one after another,
// and are removed 4 s after taking flight. The skinned bird renderer draws them from BirdState.
#include "actors/CindervaleActorAI.h"

class BirdState;
struct vq_sound_t;

class ActorAIBird : public CindervaleActorAI {
public:
    ActorAIBird() : CindervaleActorAI("Bird") {}

    void PreloadAssets() override;
    void CreateState(Actor* actor) override;
    void DestroyState(Actor* actor) override;
    void OnGameStart(Actor* actor) override;
    void Update(Actor* actor, ActorControls* controls, float dt) override;
    void OnBumpedBy(Actor* actor, Actor* mover, void* contact) override;
    void OnCollision(Actor* actor, ActorCollision* contact) override;
    void OnDeath(Actor* actor) override;
    void OnSoundHeard(Actor* actor, int kind, const float position[3], const float direction[2], bool sighting,
                      float loudness) override;
    // Takes flight after the delay (seconds) and scares the flock around it, each bird 0.1 s later
    // than the one that scared it, depth first; a flying bird ignores it.
    virtual void TakeFlight(Actor* actor, float delay);

    static constexpr const char* kTakeOffSound = "sfx/bird-taking-off";
    static constexpr float kHearingRange = 400.0f;
    static constexpr float kLoudnessNeeded = 0.1f;
    static constexpr float kFlightTime = 4.0f;

private:
    // One bird's take-off: the sound and the flight clock; false when it already flies.
    bool Launch(Actor* actor, BirdState* s, float delay);
    vq_sound_t* sound_ = nullptr;
};
