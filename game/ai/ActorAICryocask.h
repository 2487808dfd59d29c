#pragma once
// "Cryocask": a sleeping pod. At game start it makes its sleeper (the humanoid type named by
// "sleeper_type") in front of it, disabled, not solid and unhurtable. Triggered ("trigger", "hack",
// or noise with "auto_wake") the sleeper climbs out, becomes solid and vulnerable at 75% of its
// exit animation and is enabled, alert, once the animation is over. Destroying the cask before
// that kills the sleeper.
#include "actors/CindervaleActorAI.h"

class ActorAICryocask : public CindervaleActorAI {
public:
    ActorAICryocask() : CindervaleActorAI("Cryocask") {}
    void CreateState(Actor* actor) override;
    void DestroyState(Actor* actor) override;
    void OnGameStart(Actor* actor) override;
    void Update(Actor* actor, ActorControls* controls, float dt) override;
    void OnDeath(Actor* actor) override;
    void OnCommand(Actor* actor, const char* name, const char* value) override;
    bool ShouldStayAwake(Actor* actor, float shake) override;
    void OnSoundHeard(Actor* actor, int kind, const float position[3], const float direction[2], bool sighting,
                      float loudness) override;

    static constexpr uint32_t kFlags = 0x12;
    static const int kSleeperDeathKind = 6;
    // The sleeper's exit animation length in seconds, 0 when it has none.
    static float ExitLength(Actor* sleeper);
};
