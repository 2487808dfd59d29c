/*
 * Stands in for the enhancement service behind the global pointer, so a test can steer a caller's
 * decisions and see what it asked. The test creates the object, sets the answers, runs the code
 * under test and then reads the recorded arguments. Operations that are not recorded do nothing or
 * give a neutral answer.
 */
#pragma once
// An enhancement service for the tests of the callers: every operation answers as the absent
// service would, and the callers' hooks record their arguments and answer what the test sets.
// Installed for its lifetime in g_enhancement_service.
#include <vector>

#include "actors/CindervaleActorAttributesData.h"
#include "actors/CombatServices.h"

class FakeEnhancementService : public EnhancementService {
public:
    FakeEnhancementService() { g_enhancement_service = this; }
    // Clears the global only if it still points here, so a fake installed later stays in place.
    ~FakeEnhancementService() override {
        if (g_enhancement_service == this) g_enhancement_service = nullptr;
    }

    // What the recorded hooks answer.
    bool concealed = false;
    // A factor of 1 leaves amounts unchanged until the test sets another.
    float healingFactor = 1.0f;
    bool specialist = false;
    float grenadeRadiusFactor = 1.0f;
    // The arguments of each recorded call, in order.
    std::vector<Actor*> concealedAsked;
    std::vector<float> healingAsked;
    // Each call adds two entries, so call n is at 2n and 2n + 1.
    std::vector<Actor*> specialistAsked;  // obstacle, source pairs
    std::vector<Actor*> grenadeOwners;

    bool IsConcealed(Actor* actor) override {
        concealedAsked.push_back(actor);
        return concealed;
    }
    float ApplyHealingModifiers(Actor*, float amount) override {
        // Records the amount before scaling: 50 with a factor of 0.5 is listed as 50 and answered
        // with 25.
        healingAsked.push_back(amount);
        return amount * healingFactor;
    }
    bool ApplyExplosionSpecialist(Actor* obstacle, Actor* source) override {
        specialistAsked.push_back(obstacle);
        specialistAsked.push_back(source);
        return specialist;
    }
    void ScaleGrenadeRadius(Actor* owner, CindervaleActorAttributesData* grenadeAttributes) override {
        grenadeOwners.push_back(owner);
        // Changes the caller's attributes in place, so repeated calls on the same ones multiply.
        // The owner is recorded even when the attributes are null.
        if (grenadeAttributes) grenadeAttributes->explosion_range *= grenadeRadiusFactor;
    }

    int Load() override { return 0; }
    std::vector<Enhancement*> GetEnhancementsForGroup(const char*) override { return {}; }
    bool InstallEnhancement(Actor*, Enhancement*) override { return false; }
    void UninstallEnhancement(Actor*, const char*) override {}
    void UninstallAll(Actor*, bool) override {}
    void UpdateActorEffects(Actor*) override {}
    void UpdateActor(Actor*, float) override {}
    void AttachEnhancementModels(Actor*) override {}
    void StopShockArcs(Actor*) override {}
    void ApplyDeathEffects(Actor*) override {}
    void ApplyKillEffects(Actor*, Actor*) override {}
    void ApplyDeathTax(Actor*) override {}
    // Returns the amount as it came, because a zero would cancel the damage the test is looking
    // at.
    float ApplyIncomingDamageEffects(Actor*, Actor*, int, float amount) override { return amount; }
    void ApplyLifeSteal(Actor*, Actor*) override {}
    bool IsActorHidden(Actor*, Actor*) override { return false; }
    bool IsTargetIgnored(Actor*, Actor*) override { return false; }
    float ApplyAutodocHealing(Actor*, float amount) override { return amount; }
    void OnActorGibbed(Actor*) override {}
    void TrySpawnClusterGrenades(Actor*, Actor*) override {}
    void OnWeaponFired(Actor*, Weapon*) override {}
    float GetPerkValue(Actor*, const char*) override { return 0.0f; }
};
