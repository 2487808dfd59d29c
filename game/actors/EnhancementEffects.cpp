/*
 * Holds the start state of a set of enhancement effects and the conversion from a summed increase
 * to a reciprocal multiplier. Construction and later resets run through the same assignments, so a
 * reused object begins from the same values as a new one, with its lists emptied too.
 */
#include "actors/EnhancementEffects.h"

#include <algorithm>
#include <cmath>

// Sets nothing itself: a field added to the class needs its start value in Reset, or a reused
// object keeps the old one.
EnhancementEffects::EnhancementEffects() { Reset(); }

// Gives 1 / (1 + x): an increase of 0.25 yields 0.8, a decrease of -0.5 yields 2.
float EnhancementEffects::InverseMultiplier(float x) {
    // A combined increase of -1 or below would divide by zero or turn the multiplier negative.
    float divisor = 1.0f + x;
    // The negated test also catches NaN, which fails every comparison. With the floor at 0.05 the
    // result never exceeds about 20.
    if (!(divisor >= 0.05f)) divisor = 0.05f;
    return 1.0f / divisor;
}

void EnhancementEffects::Reset() {
    installed.Clear();
    boosters.Clear();
    meleeDamageMultiplier = healthMultiplier = speedMultiplier = fireIntervalMultiplier = 1.0f;
    bulletMassMultiplier = clipSizeMultiplier = spreadMultiplier = critChanceMultiplier = 1.0f;
    reloadTimeMultiplier = manualReloadTimeMultiplier = 1.0f;
    deflectorField = 0.0f;
    damageTakenMultiplier = fireDamageTakenMultiplier = electricDamageTakenMultiplier = 1.0f;
    explosionDamageTakenMultiplier = laserDamageTakenMultiplier = 1.0f;
    vampiricRingPower = vampiricRingRange = healingPower = healingRange = 0.0f;
    healthRegenerationRate = healthRegenerationDelay = 0.0f;
    energyDrainPower = energyDrainRange = healthDrainPower = healthDrainRange = 0.0f;
    slowdownFieldRange = slowdownFieldTime = 0.0f;
    maxShield = shieldRegenerationRate = shield = 0.0f;
    // Not zero like the other shield fields: the delay starts at 2 even while maxShield is 0.
    shieldRegenerationDelay = 2.0f;
    timeSinceShieldDamage = 0.0f;
    nanoVampires = ignoreCritsChance = 0.0f;
    bossDamageMultiplier = 1.0f;
    stunChance = 0.0f;
    autodocHealthMultiplier = grenadeRadiusMultiplier = 1.0f;
    fireStarter = scaleChange = movementOverride = 0.0f;
    damageImmunity = damageReflection = lowHealthDamageBonus = contactKills = 0.0f;
    // Starts at 0 despite its name, unlike the multipliers that start at the neutral 1.
    fireDurationMultiplier = plasmaBurnTime = 0.0f;
    grenadeDamageMultiplier = 1.0f;
    meleeBonus = 0.0f;
    meleeKnockbackMultiplier = 1.0f;
    spideroidCloneAmount = 2.0f;
    crushesHeavyProps = 0;
    sparesCivilians = 0;
    healthIncreaseFactor = 1.0f;
    specialUsesIncreaseFactor = 0.0f;
    specialUsesBonus = 0.0f;
    crisisProtocol = damageToEnergy = 0.0f;
    stageTimeMultiplier = grenadeFuseTimeMultiplier = 1.0f;
    floorBonus = refillHealthAtLevelChange = floorEnergyBonus = gibProfit = critHeal = critFlames = 0.0f;
    allyHealingFactor = explosiveSubmunitionsChance = enemyDropsGrenadesChance = flamingDeathRadius = 0.0f;
    splinterBullets = creditsLevelInterest = creditsDeathTax = 0.0f;
    collectedEnergyMultiplier = meleePushBackMultiplier = 1.0f;
    causedDamageToHealth = energyRegenerationPerSecond = 0.0f;
    stunnedTargetDamageMultiplier = 1.0f;
    // Both start at 0, not 1, so multiplying by them unchecked would give nothing.
    bossExplosivesDamageMultiplier = bossExplosivesRadiusMultiplier = 0.0f;
    perks.Reset();
    companionEnhancements.Clear();
    companions.Clear();
    reloadShotWeapons.Clear();
    spawnedObjects.Clear();
    referencedObjects.Clear();
    auraObjects.Clear();
    auraRange = 0.0f;
}
