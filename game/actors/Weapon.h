#pragma once
// Weapons come with their own issue; until then an actor type names no weapon type (the look-up
// reports once), and a weapon is the type, its owner and the bone its muzzle sits on.
#include "core/nString.h"

class Actor;
class ActorType;
class Model;

class WeaponType {
public:
    WeaponType() : model(nullptr), projectile(nullptr), barrel_position{0, 0, 0}, shell_eject_position{0, 0, 0} {}
    // Null after one report while weapon files are not read.
    static WeaponType* Get(const char* name);
    // The barrel (or shell ejection) offset through a bone's world matrix.
    void TransformBarrelPosition(const float m[16], float out[3]) const;
    void TransformShellEjectPosition(const float m[16], float out[3]) const;

    nString name;
    Model* model;
    ActorType* projectile;
    float barrel_position[3];
    float shell_eject_position[3];
};

class Weapon {
public:
    static Weapon* Create(WeaponType* type, Actor* owner);
    static void Destroy(Weapon* weapon);
    const char* GetMuzzleBoneName() const { return "weapon"; }

    WeaponType* type = nullptr;
    Actor* owner = nullptr;
};
