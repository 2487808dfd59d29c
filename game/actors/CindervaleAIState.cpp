#include "actors/CindervaleAIState.h"

#include <cstdlib>
#include <cstring>

CindervaleAIState::CindervaleAIState()
    : burnEffect(nullptr),
      damageNumberDelay(0.0f),
      pendingDamageNumber(0.0f),
      pendingDamageCritical(0),
      awareness(0.0f),
      separationTimer(0.0f),
      separation{0, 0},
      fireAvoidanceTimer(0.0f),
      fireAvoidance{0, 0},
      empoweredShot(0),
      stunElapsed(0.0f),
      stunDuration(0.0f),
      stunned(0),
      alertTargetSerial(0),
      alertPending(0),
      disorientable(0),
      burnTime(0.0f),
      burnDamagePerSecond(0.0f),
      burnEffectTimer(0.0f),
      selfDestructDelay(0.0f),
      selfDestructPending(0),
      selfDestructTimeLeft(0.0f),
      combatAlertness(0.0f),
      damagedEffectTimer(0.0f),
      requiresValidTarget(1),
      shotCounter(0),
      pathfindingSizeClass(1),
      invulnerableTime(0.0f),
      fadingOut(0),
      pendingStabDamage(0.0f),
      stabDelay(0.0f),
      showOwnHealthBar(1),
      triggered(0),
      lastWalkCheckTime(0.0f),
      hitCooldown(0.0f),
      timeSinceHealthDamage(0.0f),
      bossPlayerScale(1.0f),
      attackTimer(0.0f),
      fireCountdown(0.0f),
      firing(0),
      spotted(0),
      spotTimer(0.0f),
      targetable(1),
      ignoresSneakAttacks(0),
      dropsItemOnDeath(1),
      baseColorValue(0.0f),
      randomValue(0.0f),
      noticeTimer{0, 0},
      isCivilian(0),
      untargetable(0),
      nameTagColor{1, 1, 1, 1},
      nameTagBitmap(nullptr),
      player(nullptr),
      aimHitPoint{0, 0, 0},
      aimOrigin{0, 0, 0},
      aimEndPoint{0, 0, 0},
      aimObstructed(0),
      converted(0),
      conversionElapsed(0.0f),
      conversionLifetime(0.0f),
      immuneToFire(0),
      projectileRangeBonus(0.0f),
      projectileMassFactor(0.0f),
      pierceActorsBonus(0.0f),
      leadPiercingBonus(0.0f),
      overchargedClip(0.0f),
      lowHealthDamageThreshold(0.0f),
      splitCount(0) {
    kind = KIND_CINDERVALE;
    actionStack.SetShrink(false);
    memset(damageBonusByType, 0, sizeof damageBonusByType);
    burnEffect = World_GetParticleEffect("effects/burning_damage.xml");
}

CindervaleAIState::~CindervaleAIState() { delete animationState; }

void StatPoints::Clear() {
    for (int32_t& p : points) p = 0;
}

void StatPoints::Assign(const StatPoints& other) {
    for (int i = 0; i < KIND_COUNT; ++i) points[i] = other.points[i];
}

int32_t StatPoints::Sum() const {
    int32_t sum = 0;
    for (int32_t p : points) sum += p;
    return sum;
}

void StatPoints::Randomize(int32_t count) {
    Clear();
    const int32_t n = count < KIND_COUNT * kMaximum ? count : KIND_COUNT * kMaximum;
    for (int32_t i = 0; i < n; ++i) {
        int kind = rand() % KIND_COUNT;
        while (points[kind] >= kMaximum) kind = rand() % KIND_COUNT;
        ++points[kind];
    }
}
