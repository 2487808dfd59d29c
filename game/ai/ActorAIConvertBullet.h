#pragma once
// The convert dart ("ConvertEnemyBullet"): a slow, unhurtable dart that turns the first
// convertible enemy it touches to the shooter's side, rides along in it and kills it when the
// conversion runs out. Anything else stops it; a stopped dart is gone a tenth of a second later.
#include "actors/ActorAI.h"
#include "actors/CindervaleAIState.h"
#include "ai/ActorAIBullet.h"

class ParticleEffect;

class ConvertBulletState : public CVBulletState {
public:
    ActorHandle converted;    // the enemy this dart converted
    uint8_t immuneShown = 0;  // "IMMUNE" was shown once
};

class ActorAIConvertBullet : public ActorAICVBullet {
public:
    // A dart flies this far unless its weapon says otherwise.
    static constexpr float kDefaultRange = 10000.0f;

    ActorAIConvertBullet() : ActorAICVBullet("ConvertEnemyBullet") {}
    void PreloadAssets() override;
    void ReleaseAssets() override {}
    void CreateState(Actor* actor) override;
    void DestroyState(Actor* actor) override;
    void OnGameStart(Actor* actor) override;
    void Update(Actor* actor, ActorControls* controls, float dt) override;
    bool OnHitActor(Actor* actor, Actor* other) override { return true; }
    void OnCollision(Actor* actor, ActorCollision* contact) override;
    float TakeDamage(Actor* actor, Actor* attacker, int damageKind, float amount) override { return 0.0f; }
    bool ShouldStayAwake(Actor* actor, float shake) override { return true; }

    static ConvertBulletState* StateOf(Actor* actor);

private:
    ParticleEffect* convertedEffect_ = nullptr;
};
