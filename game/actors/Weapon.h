#pragma once
// The weapon an actor carries: its own copy of a weapon type's parameters and the running state of
// the trigger, clip, reload, charge, spinning barrels and bursts. The stage updates it every step
// with the owner's fire and reload inputs; a shot goes through the owner's AI (FireWeapon), the
// weapon itself plays the sounds, spawns the muzzle effects and runs the cooldown.
#include <cstdint>

#include "actors/WeaponType.h"

class Actor;

// Sound kinds handed to the stage with weapon sounds.
enum WeaponSoundKind : int32_t { WEAPON_SOUND_SHOT = 0, WEAPON_SOUND_RELOAD = 4, WEAPON_SOUND_CHARGE = 5 };

enum WeaponSpinState : int32_t { SPIN_IDLE = 0, SPIN_UP = 1, SPIN_LOOP = 2, SPIN_DOWN = 3 };

class Weapon {
public:
    // A new weapon of the type (null for no type), full clip, trigger counted as held.
    static Weapon* Create(WeaponType* weaponType, Actor* owner);
    // Stops its sounds and frees it; null is ignored.
    static void Destroy(Weapon* weapon);

    // One step with the owner's trigger and reload inputs.
    void Update(Actor* owner, bool trigger, bool reloadRequest, float dt);
    // One shot when allowed (ammunition, cooldown, no reload, the AI agrees).
    bool Fire(Actor* owner);
    // Finishes a reload at once.
    void CompleteReload();
    // The rounds a finished reload gives by the game's rule: the reload size rounded up, as a
    // saturated integer (the clip size caps it when the clip is filled).
    int32_t GetReloadSizeRounded() const;
    bool CanFire() const { return cooldown <= 0.0f && !reloading && ammo > 0.0f; }
    bool IsEmpty() const { return !reloading && ammo <= 0.0f; }
    float GetMoveSpeedModifier() const;
    // The fire sound's frequency: the last 30 % of a clip sound higher, up to 1.4.
    static float ShotFrequency(float ammo, float clipSize);

    int32_t GetConsecutiveShots() const { return consecutiveShots; }
    const char* GetMuzzleBoneName() const { return "weapon"; }
    bool IsFiring() const { return firing; }
    float GetFireAnimationTime() const { return fireAnimationTime; }
    bool IsSpinning() const { return spinState != SPIN_IDLE; }
    float GetBarrelAngle() const { return barrelAngle; }

    Actor* owner = nullptr;
    WeaponType* weaponType = nullptr;
    WeaponParameters parameters;
    float reloadTimer = 0.0f;
    float ammo = 0.0f;
    float charge = 0.0f;
    bool reloading = false;
    float cooldown = 0.0f;
    bool triggerHeld = true;
    float spinLevel = 0.0f;
    float spinWeight = 0.0f;
    float timeSinceShot = 0.0f;
    int32_t consecutiveShots = 0;
    int32_t soundChannel = 0;
    float reloadSoundTimer = 0.0f;
    int32_t spinChannel = 0;
    int32_t spinState = SPIN_IDLE;
    float spinSoundTime = 0.0f;
    int32_t burstShotsLeft = 1;
    bool firing = false;
    float fireAnimationTime = 0.0f;
    float barrelAngle = 0.0f;

private:
    void FinishReload(Actor* owner);
};
