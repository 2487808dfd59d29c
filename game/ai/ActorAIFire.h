#pragma once
// "FireAndGas": the short-lived patches that fire and gas explosions leave on the ground. Every
// 0.1 s a patch hurts the actors of other friend groups (FRIEND_OR_FOE only) within its radius:
// gas deals poison damage at once, fire sets them burning for the game settings' time and rate
// (raised by the explosives bonus of the player behind the patch). After its lifetime (plus up to
// half a second, so that a trail does not vanish at once) the patch kills itself; the fire
// renderer draws it from its state.
#include "actors/CindervaleActorAI.h"

class ParticleEffect;

class ActorAIFire : public CindervaleActorAI {
public:
    ActorAIFire() : CindervaleActorAI("FireAndGas") {}
    void PreloadAssets() override;
    void CreateState(Actor* actor) override;
    void DestroyState(Actor* actor) override;
    void OnGameStart(Actor* actor) override;
    void Update(Actor* actor, ActorControls* controls, float dt) override;
    void OnDeath(Actor* actor) override {}
    bool ShouldStayAwake(Actor* actor, float shake) override { return true; }

    static constexpr uint32_t kFlags = 0x200;  // INDESTRUCTIBLE: neither solid nor static
    static constexpr float kTick = 0.1f;       // seconds between two damage rounds

private:
    ParticleEffect* gasEffect_ = nullptr;
    ParticleEffect* fireEffect_ = nullptr;
};
