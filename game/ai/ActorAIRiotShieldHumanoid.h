#pragma once
// The humanoid with a riot shield in front of it ("RiotShieldHumanoid"): frontal projectiles are
// stopped by the shield, which can be shot away, and it turns slowly while reloading or after a bump.
#include "ai/ActorAIHumanoid.h"

class ActorAIRiotShieldHumanoid : public ActorAIHumanoid {
public:
    ActorAIRiotShieldHumanoid();

    void PreloadAssets() override;
    void CreateState(Actor* actor) override;
    void Update(Actor* actor, ActorControls* controls, float dt) override;
    void OnBumpedBy(Actor* actor, Actor* mover, void* contact) override;
    float TakeDamage(Actor* actor, Actor* attacker, int damageType, float amount) override;

    static void RemoveShield(Actor* actor);

    ParticleEffect* shield_hit_effect = nullptr;      // "effects/riot-shield-hit.xml"
    ParticleEffect* shield_removed_effect = nullptr;  // "effects/riot-shield-removed.xml"
    bool shields_removable = false;                   // set by the first CreateState
};
