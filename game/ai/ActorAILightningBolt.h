#pragma once
// "LightningBolt": an actor that is nothing but an electric arc. It sits on its start actor, reaches
// to its target, deals ELECTRIC damage to it every update while both exist, and keeps jittering
// strands for the lightning renderer; "self_destruct" lets it fade out and die. The shock arcs are
// actors of this behaviour.
#include "actors/CindervaleActorAI.h"

class LightningBoltState;

class ActorAILightningBolt : public CindervaleActorAI {
public:
    ActorAILightningBolt() : CindervaleActorAI("LightningBolt") {}

    void CreateState(Actor* actor) override;
    void DestroyState(Actor* actor) override;
    void Update(Actor* actor, ActorControls* controls, float dt) override;
    void OnDeath(Actor* actor) override {}
    void OnCommand(Actor* actor, const char* name, const char* value) override;
    float TakeDamage(Actor* actor, Actor* attacker, int damageType, float amount) override { return 0.0f; }
    bool ShouldStayAwake(Actor* actor, float shake) override { return true; }

    // Appends a strand: the permanent one (straight) of 15 points, or a short-lived one whose point
    // count follows the bolt's length.
    static void MakeBolt(Actor* actor, LightningBoltState* state, bool straight);
    static void AnimateBolts(Actor* actor, LightningBoltState* state, float dt);

    static constexpr int kMaxPoints = 15;
    static constexpr float kMaxOffset = 20.0f;
};
