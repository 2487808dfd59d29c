#pragma once
// Shared set-up for the weapon tests: the actor world plus a weapon-type cache emptied after each
// test, helpers to write weapon files, and a combat actor with a state the tests can steer.
#include <string>

#include "ActorsTestSupport.h"
#include "actors/CindervaleAIState.h"
#include "actors/Weapon.h"
#include "actors/WeaponFireController.h"
#include "actors/WeaponType.h"
#include "stage/GameInterfaces.h"

// A weapon file with the given PARAMETERS attributes; noParameters writes the array alone.
std::string WeaponFile(const std::string& attributes, bool noParameters = false);

// A prototype whose FireWeapon succeeds (or not) and counts the calls; its state is a combat state.
class CountingAI : public ActorAI {
public:
    explicit CountingAI(const char* name) : ActorAI(name) {}
    void CreateState(Actor* actor) override;
    void DestroyState(Actor* actor) override;
    bool FireWeapon(Actor* actor, Weapon* weapon) override;
    bool succeed = true;
    int shots = 0;
    float lastCharge = 0.0f;  // the weapon's charge at the last shot
};

// The projectiles' prototype: a bullet state, and the commands it received.
class ProjectileAI : public ActorAI {
public:
    explicit ProjectileAI(const char* name) : ActorAI(name) {}
    void CreateState(Actor* actor) override;
    void DestroyState(Actor* actor) override;
    void OnCommand(Actor* actor, const char* name, const char* value) override;
    std::string commands;  // "name=value;" per command
};

// A game answering chosen difficulty values.
class TestGame : public CindervaleGameInterface {
public:
    float GetDifficultyValue(const char* name) override;
    float GetCameraShakeAmount() override { return shake; }
    float GetGameSetting(const char* name, float fallback) override;
    float fireRate = 1.0f;
    float explosiveMultiplier = 1.5f;  // EXPLOSIVE_BULLET_DAMAGE_MULTIPLIER
    float damage = 1.0f;
    float shake = 0.0f;
};

class WeaponWorld : public ActorWorld {
protected:
    void SetUp() override;
    void TearDown() override;
    // An actor of "actors/dummy.xml" driven by the counting prototype.
    Actor* MakeShooter();
    CountingAI* ai = nullptr;
    ProjectileAI* bullets = nullptr;
    ProjectileAI* grenades = nullptr;
    TestGame game;
};
