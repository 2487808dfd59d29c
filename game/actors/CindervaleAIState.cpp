/*
 * Sets up the state shared by the game's AIs and turns weapon upgrade counters into weapon values.
 * A new state starts from the constructor's list and takes its burning effect from the world
 * services; its destructor frees the animation state. The counters are changed in bulk by Clear,
 * Assign and Randomize or singly by AddPoint. AddPoint passes them on to the carried weapon at
 * once through ApplyToActor, while after a bulk change the caller has to call ApplyToActor itself.
 */
#include "actors/CindervaleAIState.h"

#include <cstdlib>
#include <cstring>

#include "actors/Actor.h"
#include "actors/ActorType.h"
#include "actors/LevelScaling.h"
#include "actors/Weapon.h"
#include "stage/GameInterfaces.h"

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
    // Derived states such as the bullet's overwrite this in their own constructors, which run
    // after this one.
    kind = KIND_CINDERVALE;
    actionStack.SetShrink(false);
    memset(damageBonusByType, 0, sizeof damageBonusByType);
    burnEffect = World_GetParticleEffect("effects/burning_damage.xml");
}

// Deleting null does nothing, so a state that was never given an animation state needs no check.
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
    // The cap is what lets the redraw loop below end: with all 25 places taken it would spin
    // forever. A count of 30 hands out 25 points, and a negative count leaves all counters at
    // zero.
    const int32_t n = count < KIND_COUNT * kMaximum ? count : KIND_COUNT * kMaximum;
    for (int32_t i = 0; i < n; ++i) {
        int kind = rand() % KIND_COUNT;
        while (points[kind] >= kMaximum) kind = rand() % KIND_COUNT;
        ++points[kind];
    }
}

// The kind is checked before it indexes the array. The point stays and true is returned even when
// ApplyToActor finds no living fighter with a weapon to write to.
bool StatPoints::AddPoint(Actor* actor, int32_t kind) {
    if (kind < 0 || kind >= KIND_COUNT) return false;
    if (points[kind] > kMaximum - 1) return false;
    ++points[kind];
    ApplyToActor(actor);
    return true;
}

void StatPoints::ApplyToActor(Actor* actor) {
    if (!actor || !actor->stage || !(actor->hitPoints > 0.0f) || !actor->type) return;
    if (!(actor->flags & ACTOR_FLAG_FRIEND_OR_FOE)) return;
    Weapon* weapon = actor->weapon;
    if (!weapon || !weapon->weaponType) return;
    CindervaleAIState* state = actor->GetCindervaleState();
    float factor = 1.0f;
    // Actors without a player behind them have their damage scaled by the difficulty; a player's
    // weapon keeps factor 1, as does everyone while no game object exists.
    if (!state || !state->player)
        factor = g_cindervale_game ? g_cindervale_game->GetDifficultyValue("enemy_damage_multiplier") : 1.0f;
    const WeaponType* type = weapon->weaponType;
    const float interval = LevelScaling::GetShotInterval(type, points[RATE_OF_FIRE], actor);
    const float clip = LevelScaling::GetClipSize(type, points[CLIP_SIZE], actor);
    float reload = LevelScaling::GetReloadTime(type, points[RELOAD_TIME], actor);
    const float damage = LevelScaling::GetActorWeaponDamage(type, points[DAMAGE], actor);
    const float crit = LevelScaling::GetActorWeaponCritChance(type, points[CRIT_CHANCE], actor);
    // A clip that still holds a shot reloads at the state's partial-clip rate.
    if (state && weapon->ammo >= weapon->parameters.ammo_cost_per_shot) reload *= state->partialReloadMultiplier;
    // The results replace the weapon's values instead of scaling them, so the difficulty factor
    // and the partial-clip rate do not pile up when this runs again.
    weapon->parameters.shot_interval = interval;
    weapon->parameters.clip_size = clip;
    weapon->parameters.reload_time = reload;
    weapon->parameters.damage = damage * factor;
    weapon->parameters.crit_chance = crit;
    weapon->parameters.reload_size = clip;
}
