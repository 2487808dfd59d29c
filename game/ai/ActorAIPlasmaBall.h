#pragma once
// "PlasmaBall": the charging weapon's ball. Its charge sets its speed and damage pool at launch;
// it grows while its charge allows and burns every solid actor it overlaps until the pool or the
// charge runs out.
#include "ai/ActorAIBullet.h"

class ActorAIPlasmaBall : public ActorAICVBullet {
public:
    static constexpr float kStartSize = 15.0f;
    static constexpr float kMaxSize = 200.0f;
    static constexpr float kGrowthPerSecond = 160.0f;
    static constexpr float kMinCharge = 0.01f;

    ActorAIPlasmaBall() : ActorAICVBullet("PlasmaBall") {}
    void CreateState(Actor* actor) override;
    void Update(Actor* actor, ActorControls* controls, float dt) override;
    void OnDeath(Actor* actor) override {}

    // One burn pass over the overlapped actors; false when the ball is spent (die flag set).
    static bool Burn(Actor* actor, ActorControls* controls);
};
