#pragma once
// Turns one shot of a weapon into projectile actors: aim error from the weapon's accuracy, the
// shooter's movement and the recoil; the spread of several projectiles; speed, range, damage,
// colours, piercing and fuse of each projectile; and critical hits drawn from a shuffle bag so a
// weapon's critical chance is met exactly over each cycle. Every combat actor's AI state embeds one.
#include <cstdint>

#include "actors/ActorAI.h"
#include "core/MersenneTwister.h"
#include "core/nArray.h"

class Actor;
class Weapon;
class WeaponType;

// A bag of 0/1 entries drawn without replacement; after a full cycle it starts again.
struct ShuffleBag {
    int32_t cursor = -1;
    int32_t size = 0;
    float ratio = 0.0f;
    nArray<int32_t> entries;

    // count entries, the first ratio x count of them ones; count <= 0 leaves the bag empty.
    void Fill(int32_t count, float ratio);
    // 0 or 1 (0 from an empty bag); draws use rand().
    int32_t Draw();
    int32_t CountOnes() const;
};

class WeaponFireController {
public:
    WeaponFireController();

    // Seeds the aim generator from the gameplay generator (never 0); the first draw does it when
    // nothing did before (most controllers, those of projectiles, never draw).
    void Seed();
    // The aim generator, seeded.
    MersenneTwister& Random();
    // Recoil recovery and movement tracking; every step for an actor with a weapon.
    void Update(Actor* shooter, Weapon* weapon, float dt);
    // Fires one shot; angle is the shooter's facing (radians), angleOffset an aim correction.
    // aimOffset (3 floats) is added to each projectile's direction; null means zero. Returns the
    // new recoil.
    float Fire(Actor* shooter, Weapon* weapon, const float aimOffset[3], float angle, float angleOffset);
    // The aim error of one shot in the shot's frame (x sideways, y forward, z up).
    void ComputeShotDirection(Actor* shooter, Weapon* weapon, const float aimOffset[3], float out[3]);
    // One projectile's direction in world axes.
    void ApplyProjectileSpread(Weapon* weapon, const float aimError[3], float angle, float angleOffset, float out[3]);
    Actor* SpawnProjectile(Actor* shooter, Weapon* weapon, const float aimError[3], const float aimOffset[3], int index,
                           float angle, float angleOffset);
    // The spread (radians) the next shot would use.
    float GetCurrentSpread(Actor* shooter, Weapon* weapon) const;
    // Draws a critical; false and uncounted before any weapon fired.
    bool RollCritical();
    void ResetRecoil() { recoil = 0.0f; }
    void AddExplosiveBullets(int32_t n) { explosiveBullets += n; }

    ActorHandle lastProjectile;
    ShuffleBag criticalBag;
    WeaponType* bagWeaponType = nullptr;
    float bagCriticalChance = 0.0f;
    MersenneTwister random;
    float recoil = 0.0f;
    float movement = 0.0f;
    int32_t explosiveBullets = 0;
    int32_t criticalMisses = 0;
    int32_t criticalHits = 0;
    int32_t projectilesSpawned = 0;

private:
    bool seeded_ = false;
};

// The damage multiplier of explosive bullets (1.5 until the game setting is read).
float GetExplosiveBulletDamageMultiplier();
void LoadExplosiveBulletDamageMultiplier();
