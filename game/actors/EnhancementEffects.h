#pragma once
// The combined effect of an actor's enhancements and boosters, kept ready for the combat code,
// and the four area effects an enhancement can give an actor. The enhancement manager fills it.
#include <cstdint>

#include "actors/AreaEffects.h"
#include "actors/EnhancementPerks.h"
#include "actors/ShockArcController.h"
#include "core/nArray.h"

class Enhancement;
class ActorType;
class WeaponType;

struct TimedBooster {
    Enhancement* enhancement;
    float remaining;
    float total;  // seconds granted so far (timer displays)
};

class EnhancementEffects {
public:
    EnhancementEffects();
    ~EnhancementEffects() {}
    // Back to the construction values (the arrays emptied).
    void Reset();
    // A 1 / (1 + X) multiplier whose divisor never falls below 0.05.
    static float InverseMultiplier(float x);
    // Derived values from the combined values X of the named effect keys (the enhancement
    // manager's job); here for the manager and the tests.
    void SetRateOfFireIncrease(float x) { fireIntervalMultiplier = InverseMultiplier(x); }
    void SetReloadSpeedIncrease(float x) { reloadTimeMultiplier = InverseMultiplier(x); }
    void SetManualReloadSpeedIncrease(float x) { manualReloadTimeMultiplier = InverseMultiplier(x); }

    nArray<Enhancement*> installed;
    nArray<TimedBooster> boosters;

    float meleeDamageMultiplier;
    float healthMultiplier;
    float speedMultiplier;
    float fireIntervalMultiplier;
    float bulletMassMultiplier;
    float clipSizeMultiplier;
    float critChanceMultiplier;  // 1 + the summed critical-chance bonuses
    float spreadMultiplier;
    float reloadTimeMultiplier;
    float manualReloadTimeMultiplier;
    float deflectorField;
    float damageTakenMultiplier;
    float fireDamageTakenMultiplier;
    float electricDamageTakenMultiplier;
    float explosionDamageTakenMultiplier;
    float laserDamageTakenMultiplier;
    float vampiricRingPower;
    float vampiricRingRange;
    float healingPower;
    float healingRange;
    float healthRegenerationRate;
    float healthRegenerationDelay;
    float energyDrainPower;
    float energyDrainRange;
    float healthDrainPower;
    float healthDrainRange;
    float slowdownFieldRange;
    float slowdownFieldTime;
    float maxShield;
    float shieldRegenerationRate;
    float shield;
    float shieldRegenerationDelay;
    float timeSinceShieldDamage;
    float nanoVampires;
    float ignoreCritsChance;
    float bossDamageMultiplier;
    float stunChance;
    float autodocHealthMultiplier;
    float grenadeRadiusMultiplier;
    float fireStarter;
    float scaleChange;
    float movementOverride;
    // Fields the shared combat AI reads.
    float damageImmunity;
    float damageReflection;
    float lowHealthDamageBonus;
    float contactKills;
    float fireDurationMultiplier;
    float plasmaBurnTime;
    float grenadeDamageMultiplier;
    float meleeBonus;
    float meleeKnockbackMultiplier;
    uint8_t crushesHeavyProps;
    // Projectiles of this actor do not hurt civilians.
    uint8_t sparesCivilians;
    // Clones a dying placed Spideroid splits into (the whole part counts).
    float spideroidCloneAmount;
    // What the health and special-uses calculators read: effects part = total so far x (health
    // increase - 1); special uses = base x (1 + special-uses increase) + bonus.
    float healthIncreaseFactor;
    float specialUsesIncreaseFactor;
    float specialUsesBonus;

    // The summed values the event effects and the game rules read.
    float crisisProtocol;
    float damageToEnergy;
    float stageTimeMultiplier;
    float floorBonus;
    float refillHealthAtLevelChange;
    float floorEnergyBonus;
    float gibProfit;
    float critHeal;
    float critFlames;
    float allyHealingFactor;
    float grenadeFuseTimeMultiplier;
    float explosiveSubmunitionsChance;
    float enemyDropsGrenadesChance;
    float flamingDeathRadius;
    float splinterBullets;
    float creditsLevelInterest;
    float creditsDeathTax;
    float collectedEnergyMultiplier;
    float meleePushBackMultiplier;
    float causedDamageToHealth;
    float energyRegenerationPerSecond;
    float stunnedTargetDamageMultiplier;
    float bossExplosivesDamageMultiplier;
    float bossExplosivesRadiusMultiplier;
    // The summed perks (lists apart) and copies of the summed lists; the copies keep their storage.
    EnhancementPerks perks;
    nArray<Enhancement*> companionEnhancements;
    nArray<ActorType*> companions;
    nArray<WeaponType*> reloadShotWeapons;

    nArray<void*> spawnedObjects;
    nArray<void*> referencedObjects;
    nArray<void*> auraObjects;

    VampiricAttack vampiricAttack;
    AllyHealer allyHealer;
    HealthDrainer healthDrainer;
    SlowDownField slowDownField;
    float auraRange;  // the largest of the five aura ranges
    // The actor's own arcs, from enhancements that give them.
    ShockArcController shockArcs;

private:
    EnhancementEffects(const EnhancementEffects&) = delete;
    EnhancementEffects& operator=(const EnhancementEffects&) = delete;
};
