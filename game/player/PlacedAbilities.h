#pragma once
// The abilities that leave an actor at the hero's feet: a mine, a remote C4 charge, a companion
// drone, and a mechanical spider or machine-gun turret (one class for both). The created actors
// run their own behaviour; the ability places them, makes the hero their owner and puts the
// explosives in the heroes' friend group so that they spare the heroes. C4 has two gestures on
// one control: a tap places a charge, a hold past 0.35 s sets off every charge the hero placed
// (the charges wait in the controller's placedCharges). Main thread only.
#include "player/SpecialAbility.h"

class ActorType;
struct vq_sound_t;

class MineAbility : public SpecialAbility {
public:
    MineAbility() : SpecialAbility("MINES") {}
    // Places a mine; the charge is spent even when the mine could not be created.
    int CanActivate() override;
    int Activate() override;
};

class C4Ability : public SpecialAbility {
public:
    // A hold longer than this detonates instead of placing.
    static constexpr float kHoldToDetonate = 0.35f;
    static constexpr const char* kChargeFile = "actors/ability-c4.xml";

    C4Ability() : SpecialAbility("C4") {}
    void Init(Actor* owner, AbilityController* controller) override;
    int CanActivate() override;
    int Activate() override;
    void Update(float dt) override;
    // Sets off every placed charge that still exists, the last placed first, and empties the list.
    void Detonate();

    bool detonated = false;
    bool held = false;
    float holdTime = 0.0f;

private:
    void PlaceCharge();
};

class CompanionDroneAbility : public SpecialAbility {
public:
    CompanionDroneAbility() : SpecialAbility("COMPANION_DRONE") {}
    // A drone costs its charge only when it was created.
    int CanActivate() override;
    int Activate() override;
};

// A companion of the given actor type (the spider, the turret), made for its own id.
class SpawnActorAbility : public SpecialAbility {
public:
    SpawnActorAbility(const char* ability_id, const char* actor_type_path);
    void Init(Actor* owner, AbilityController* controller) override;
    int CanActivate() override;
    int Activate() override;

    nString abilityId;
    ActorType* actorType = nullptr;
    vq_sound_t* spawnSound = nullptr;
};
