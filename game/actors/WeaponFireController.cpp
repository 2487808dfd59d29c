/*
 * Works out where a shot goes and what each of its projectiles carries. Fire rebuilds the critical
 * bag when the weapon type or its chance has changed, draws one aim error, spawns the projectiles
 * and raises the recoil last, so a shot is aimed with the recoil left by earlier ones. Update lets
 * that recoil fall and tracks movement; GetCurrentSpread turns both into an angle. SpawnProjectile
 * builds in layers: weapon values, then the shooter's bonuses, then the enemy factors, then
 * explosive bullets. Bags, camera shake and seeding use rand(); aim, speed and range use the
 * controller's own generator.
 */
#include "actors/WeaponFireController.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "actors/Actor.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/CindervaleAIState.h"
#include "actors/Weapon.h"
#include "core/Log.h"
#include "core/vq_api.h"
#include "stage/CamFX.h"
#include "stage/GameCamera.h"
#include "stage/GameInterfaces.h"
#include "stage/Stage.h"

namespace {

// Radians, about 9.2 degrees: the limit on one shot's aim error, whatever spread the weapon has.
const float kMaxAimError = 0.16f;
// In radians like the spread it is added to; a long burst cannot push the recoil past this.
const float kMaxRecoil = 0.2f;
const float kTwoPi = 6.2831855f;
const float kEnemySpeedFactorMobile = 0.85f;
const float kSlowerEnemyProjectiles = 0.7f;
const float kLowerEnemyRange = 0.7f;
// Not const: LoadExplosiveBulletDamageMultiplier replaces it with the game setting.
float s_explosiveBulletDamageMultiplier = 1.5f;

// Reaches 1 where RAND_MAX is 2147483647; it only picks the phases of the camera shake.
float Rand01() { return (float)rand() / 2147483647.0f; }

// Stands in for a null aimOffset, so the code below can index it without further checks.
const float kZero[3] = {0.0f, 0.0f, 0.0f};

// The enemy projectile speed factor: 0.85 on mobile builds, x 0.7 with slower enemy projectiles.
float EnemyProjectileSpeedFactor() {
    float factor = 1.0f;
    if (vq && vq->HasFeature && vq->HasFeature("MOBILE")) factor = kEnemySpeedFactorMobile;
    // The factors multiply: a mobile build with the modifier on gives 0.85 x 0.7 = 0.595.
    if (LoadoutModifiers::IsOn("SLOWER_ENEMY_PROJECTILES")) factor *= kSlowerEnemyProjectiles;
    return factor;
}

}  // namespace

// Entry i is a one while i / count does not exceed the ratio, so the share of ones is rounded down
// to whole entries: 10 entries at 0.25 give two ones and eight zeros. The ones lie together at the
// front; the shuffling happens in Draw. With no entries the cursor becomes -1.
void ShuffleBag::Fill(int32_t count, float bagRatio) {
    entries.Clear();
    size = count;
    ratio = bagRatio;
    for (int32_t i = 1; i <= count; ++i) entries.Add(bagRatio < (1.0f / (float)count) * (float)i ? 0 : 1);
    cursor = entries.Count() - 1;
}

// A Fisher-Yates shuffle done one step per call. Entries above the cursor are already drawn in
// this cycle, those up to it are still to come. Drawing swaps and never removes, so the next cycle
// holds the same ones and zeros without a refill.
int32_t ShuffleBag::Draw() {
    if (entries.Count() == 0) return 0;
    // One entry is left, so it is returned without a random number and the cursor goes back to the
    // end. A bag of 3 draws at cursor 2, 1 and 0, then starts over.
    if (cursor <= 0) {
        cursor = entries.Count() - 1;
        return entries[0];
    }
    int32_t j = rand() % (cursor + 1);
    int32_t drawn = entries[j];
    entries[j] = entries[cursor];
    entries[cursor] = drawn;
    cursor -= 1;
    return drawn;
}

// Counts the whole bag, drawn or not, so the answer changes with Fill and not with Draw.
int32_t ShuffleBag::CountOnes() const {
    int32_t ones = 0;
    for (int i = 0; i < entries.Count(); ++i) ones += entries[i] ? 1 : 0;
    return ones;
}

WeaponFireController::WeaponFireController() {
    // 1000 misses; the entries are made only by a rebuild, because nothing draws from this bag:
    // RollCritical answers false until the first shot rebuilds it. Every projectile's state embeds
    // a controller, so this keeps spawning cheap.
    criticalBag.size = 1000;
    // Draw looks at the entries and not at size, so this bag answers 0 until Fill runs.
    criticalBag.ratio = 0.0f;
}

// Takes one value from rand(), the sequence the bags also draw from, so the moment of seeding
// shifts what they get next.
void WeaponFireController::Seed() {
    // From the gameplay generator, so a fixed seed repeats every shot; MT19937 treats 0 as "time".
    uint32_t seed = (uint32_t)rand();
    random.Seed(seed ? seed : 1u);
    seeded_ = true;
}

// Draws must go through here: using the member directly could read a generator that was never
// seeded.
MersenneTwister& WeaponFireController::Random() {
    if (!seeded_) Seed();
    return random;
}

// Movement is cubed, so slow or brief movement costs little accuracy: with 1 degree standing and
// 10 degrees moving, movement 0.5 gives 1 + 9 x 0.125 = 2.1 degrees. The shooter's multiplier
// scales that part but not the recoil, and the weapon's maximum caps the sum. No random number is
// drawn, so asking does not change later shots.
float WeaponFireController::GetCurrentSpread(Actor* shooter, Weapon* weapon) const {
    if (!weapon) return 0.0f;
    const WeaponParameters& p = weapon->parameters;
    CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(shooter);
    float k = attributes ? attributes->accuracy_spread_multiplier : 1.0f;
    double m3 = (double)movement * movement * movement;
    float spread =
        (p.min_accuracy_spread + (p.moving_accuracy_spread - p.min_accuracy_spread) * (float)m3) * k + recoil;
    if (spread < 0.0f) return 0.0f;
    return std::fmin(spread, p.max_accuracy_spread);
}

void WeaponFireController::Update(Actor* shooter, Weapon* weapon, float dt) {
    if (!shooter || !weapon) return;
    CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(shooter);
    float multiplier = attributes ? attributes->rebound_speed_multiplier : 1.0f;
    // The recoil falls by a fixed amount per second, not by a share of itself, and stops at 0.
    recoil = std::fmax(recoil - weapon->parameters.rebound_speed * dt * multiplier, 0.0f);
    const float* v = shooter->velocity;
    float speed = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // Moving means faster than a tenth of the actor's own top speed. Movement then climbs from 0
    // to 1 in a third of a second and falls as fast; at exactly the threshold it stays, which also
    // covers an actor standing still with a move_speed of 0.
    float threshold = 0.1f * shooter->parameters.move_speed;
    if (speed > threshold)
        movement += 3.0f * dt;
    else if (speed < threshold)
        movement -= 3.0f * dt;
    movement = movement < 0.0f ? 0.0f : (movement > 1.0f ? 1.0f : movement);
}

// Returns a vector close to unit length around forward (0, 1, 0): theta says how far off the shot
// is and phi in which direction around the axis. For angles this small theta itself serves as its
// sine.
void WeaponFireController::ComputeShotDirection(Actor* shooter, Weapon* weapon, const float aimOffset[3],
                                                float out[3]) {
    if (!aimOffset) aimOffset = kZero;
    float spread = GetCurrentSpread(shooter, weapon);
    float theta = Random().RandomFloatInRange(-spread, spread);
    // The draw is clamped, not repeated, so a wide spread gathers shots at the limit: with a
    // spread of 0.32, about half of them land at exactly 0.16 off.
    theta = std::fmax(-kMaxAimError, std::fmin(theta, kMaxAimError));
    float phi = Random().RandomFloatInRange(0.0f, kTwoPi);
    out[0] = std::cos(phi) * theta;
    out[1] = std::fabs(std::cos(theta));
    // When the aim already has a vertical part, the random height is dropped and the error stays
    // sideways.
    out[2] = std::fabs(aimOffset[2]) >= 1e-6f ? 0.0f : std::sin(phi) * theta;
}

// Adds the projectile's own scatter to the shot's shared error, then turns the sum from the shot's
// frame into world axes. The result is not normalised; SpawnProjectile does that.
void WeaponFireController::ApplyProjectileSpread(Weapon* weapon, const float aimError[3], float angle,
                                                 float angleOffset, float out[3]) {
    float s = 0.0f;
    // With even spreading s stays 0, because SpawnProjectile has already turned the angle for this
    // projectile.
    if (weapon && !weapon->parameters.projectiles_spread_evenly) s = weapon->parameters.projectile_angle_spread;
    float e[3] = {0.0f, 0.0f, 0.0f};
    if (std::fabs(s) >= 1e-6f) {
        float theta = Random().RandomFloatInRange(-s, s);
        float phi = Random().RandomFloatInRange(0.0f, kTwoPi);
        e[0] = std::cos(phi) * theta;
        e[1] = std::fabs(std::cos(theta));
        e[2] = std::sin(phi) * theta;
    }
    // Both vectors point forward with a length near 1, so with scatter the sum is about 2 long and
    // each error counts about half after normalising: a scatter of 0.1 turns the projectile by
    // about 0.05. Without scatter e is zero and the shot's error counts in full.
    float l[3] = {aimError[0] + e[0], aimError[1] + e[1], aimError[2] + e[2]};
    float h = angle + angleOffset;
    // With psi = 90 degrees - h, forward becomes (cos h, sin h): heading 0 flies along +x and a
    // quarter turn along +y. Positive sideways error goes to the right of the heading.
    float psi = 1.5707964f - h;
    out[0] = l[1] * std::sin(psi) + l[0] * std::cos(psi);
    out[1] = l[1] * std::cos(psi) - l[0] * std::sin(psi);
    out[2] = l[2];
}

float WeaponFireController::Fire(Actor* shooter, Weapon* weapon, const float aimOffset[3], float angle,
                                 float angleOffset) {
    if (!weapon) return recoil;
    if (!aimOffset) aimOffset = kZero;
    const WeaponParameters& p = weapon->parameters;
    WeaponType* type = weapon->weaponType;
    float shakeAmount = g_cindervale_game ? g_cindervale_game->GetCameraShakeAmount() : 1.0f;
    // Damage and damage type are read from the weapon's type here, while the rest of the shot uses
    // the weapon's own parameters.
    if (type && shakeAmount >= 0.4f && type->parameters.damage > 20.0f &&
        type->parameters.damage_type == DAMAGE_PROJECTILE_LEAD) {
        float amplitude = std::fmax(0.0f, std::fmin(10.0f * shakeAmount, 160.0f));
        CamShake* shake = new CamShake(0.15f, amplitude, 100.0f);
        for (int k = 0; k < 3; ++k) shake->phase[k] = Rand01();
        GameCamera::Get()->AddShake(shake);
    }
    float c = p.crit_chance;
    // The bag belongs to one weapon type and one chance. A change of either starts a new cycle and
    // drops the counters and the recoil, so neither carries over to another weapon; otherwise the
    // running cycle continues from shot to shot.
    if (type != bagWeaponType || c != bagCriticalChance) {
        // Takes the smallest bag in which the chance fills at least one entry: 0.05 is too small
        // for 10 entries, so it gets 100 with five ones. A chance of 0 gets 10000 zeros.
        int32_t n = c * 10.0f >= 1.0f ? 10 : c * 100.0f >= 1.0f ? 100 : c * 1000.0f >= 1.0f ? 1000 : 10000;
        criticalBag.Fill(n, std::fmin(c, 1.0f));
        bagWeaponType = type;
        bagCriticalChance = c;
        criticalMisses = criticalHits = projectilesSpawned = 0;
        recoil = 0.0f;
    }
    float aimError[3];
    // Drawn once per shot: the projectiles share this error and differ only by what
    // SpawnProjectile adds.
    ComputeShotDirection(shooter, weapon, aimOffset, aimError);
    for (int i = 0; i < p.projectiles_per_shot; ++i) {
        Actor* projectile = SpawnProjectile(shooter, weapon, aimError, aimOffset, i, angle, angleOffset);
        // No type, or a full pool: none of the shot's further projectiles would be made either.
        if (!projectile) break;
        lastProjectile.Set(projectile);
    }
    // Later shots of a burst kick harder. With a recoil of 0.1, consecutiveShots 0 adds about
    // 0.0011, while 7 makes row 1 and adds 0.1 / 6 = 0.0167.
    float row = (float)(weapon->consecutiveShots + 1) * 0.125f;
    recoil = std::fmin(recoil + (p.recoil * 0.16666667f) * std::pow(row, 1.3f), kMaxRecoil);
    return recoil;
}

Actor* WeaponFireController::SpawnProjectile(Actor* shooter, Weapon* weapon, const float aimError[3],
                                             const float aimOffset[3], int index, float angle, float angleOffset) {
    if (!shooter || !weapon || !shooter->stage) return nullptr;
    if (!aimOffset) aimOffset = kZero;
    const WeaponParameters& p = weapon->parameters;
    float muzzle[3];
    shooter->GetMuzzlePosition(weapon, muzzle);
    projectilesSpawned += 1;
    ActorType* projectileType = weapon->weaponType ? weapon->weaponType->projectileActorType : nullptr;
    Actor* projectile = shooter->stage->CreateActor(projectileType, muzzle, 0, angle);
    if (!projectile) return nullptr;
    projectile->lifeState = 1;
    projectile->stateProgress = 0.0f;

    CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(projectile);
    CindervaleActorAttributesData* shooterAttributes = CindervaleActorAttributesData::Of(shooter);
    CindervaleAIState* shooterState = shooter->GetCindervaleState();
    // Null when the projectile's AI state is not a bullet's, so each bullet setting below is
    // guarded.
    CVBulletState* bullet = ActorAIState::AsBulletState(projectile->aiState);

    float r = p.projectile_speed_random;
    // The random setting is the full width of the range: 0.2 gives factors from 0.9 to 1.1. The
    // flight range below is varied in the same way.
    float speed = p.projectile_speed * (1.0f + 0.5f * Random().RandomFloatInRange(-r, r));
    // Super bullets and a boosted shot leave 1.4 times as fast.
    if (shooterState && (shooterState->superBullets || shooterState->empoweredShot)) speed *= 1.4f;
    projectile->parameters.move_speed = speed;
    if (attributes) {
        attributes->damage_multiplier_robotic = p.damage_multiplier_robotic;
        attributes->damage_multiplier_organic = p.damage_multiplier_organic;
    }
    // A projectile with its own birth speed of 0 or more starts at that speed, so the randomness
    // and the 1.4 above then show only in its move_speed. A negative value means none is set.
    float launch =
        attributes && attributes->initial_speed_at_birth >= 0.0f ? attributes->initial_speed_at_birth : speed;

    int n = p.projectiles_per_shot;
    // Places the projectiles at equal steps centred on the aim: three with a spread of 0.2 fly at
    // -0.1, 0 and +0.1. A single projectile is left out, since n - 1 would divide by zero.
    if (p.projectiles_spread_evenly && n >= 2)
        angle += p.projectile_angle_spread * ((float)index / (float)(n - 1) - 0.5f);
    float d[3];
    ApplyProjectileSpread(weapon, aimError, angle, angleOffset, d);
    float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (length > 0.0f)
        for (float& v : d) v /= length;
    // Added after normalising, so the offset is measured against a direction of length 1. The sum
    // is not normalised again: the offset changes the speed as well as the direction.
    for (int k = 0; k < 3; ++k) d[k] += aimOffset[k];
    // The constant is minus three quarter turns, the same direction as plus one, so this equals
    // atan2(y, x) up to a full turn: flight along +x gives -2 pi, which is angle 0.
    projectile->transform.node.SetAngle(-4.71238898038469f - std::atan2(d[0], d[1]));
    for (int k = 0; k < 3; ++k) projectile->velocity[k] = d[k] * launch;

    if (p.fuse_time > 0.0f) {
        // Replaces the height speed and is not multiplied by the launch speed. The later speed
        // factors scale all three components, so they still act on it.
        projectile->velocity[2] = attributes ? attributes->custom_z_velocity : 0.0f;
        shooter->stage->SendActorCommand(projectile, "set_fuse", p.fuse_time, shooter);
    }

    float q = p.projectile_range_random;
    float bonus = shooterState ? shooterState->projectileRangeBonus : 0.0f;
    projectile->flightRange = p.projectile_range * (1.0f + 0.5f * Random().RandomFloatInRange(-q, q)) * (1.0f + bonus);

    projectile->ownerHandle.Set(shooter);
    projectile->parameters.friend_group = shooter->parameters.friend_group;
    if (projectile->type) {
        // The trail is stored in the projectile's type, so actors of that type share it and the
        // latest shot sets it for them.
        ActorRendererData& trail = projectile->type->rendererData;
        trail.trail_length = p.trail_length;
        trail.trail_thickness = p.trail_thickness;
        trail.trail_alpha = p.trail_alpha;
    }
    // A factor of 0 means that no factor is set; multiplying by it would take away the mass.
    if (shooterState && shooterState->projectileMassFactor != 0.0f)
        projectile->parameters.mass *= shooterState->projectileMassFactor;

    bool pierceBonus = shooterState && shooterState->pierceActorsBonus != 0.0f;
    bool leadBonus = shooterState && shooterState->leadPiercingBonus != 0.0f;
    if (bullet) {
        bullet->laser = (p.damage_type == DAMAGE_LASER || p.damage_type == DAMAGE_PROJECTILE_LASER) ? 1 : 0;
        // A laser starts with one bounce, other bullets with none.
        bullet->bouncesLeft = bullet->laser;
        if (attributes) {
            bullet->glowSize = attributes->bullet_glow_size;
            for (int k = 0; k < 4; ++k) {
                bullet->trailColor[k] = attributes->bitmap_trail_color[k];
                bullet->drawColor[k] = attributes->bullet_draw_color[k];
            }
            // Set in the attributes before they are copied, so the bullet and its attributes
            // agree.
            if (pierceBonus) attributes->pierce_actors = true;
            bullet->pierceActors = attributes->pierce_actors ? 1 : 0;
            bullet->pierceWalls = attributes->pierce_walls ? 1 : 0;
            bullet->pierceEnemies = attributes->pierce_enemies ? 1 : 0;
            bullet->reactionTime = attributes->reaction_time;
            bullet->avoidsFriends = attributes->avoids_friends ? 1 : 0;
        } else if (pierceBonus) {
            bullet->pierceActors = 1;
        }
        bullet->damageType = p.damage_type;
        // Must follow the copy from the attributes, which would overwrite it. A weapon with
        // several projectiles per shot gets no wall piercing from this bonus.
        if (leadBonus && p.damage_type == DAMAGE_PROJECTILE_LEAD && p.projectiles_per_shot == 1)
            bullet->pierceWalls = 1;
    }
    // Cannot build up from shot to shot, because trail_length was set afresh from the weapon
    // above.
    if ((pierceBonus || leadBonus) && projectile->type) projectile->type->rendererData.trail_length *= 1.2f;

    bool player = shooterState && shooterState->player;
    if (player && bullet) {
        bullet->glowLevel += 1.0f;
        bullet->glowSize = (attributes ? attributes->bullet_glow_size : 0.0f) + 0.2f;
    }
    // Scales the velocity and not move_speed, so unlike the 1.4 above it also speeds up a
    // projectile with its own birth speed. Without such a speed the two multiply to 1.96.
    if (shooterState && shooterState->overchargedClip != 0.0f) {
        for (float& v : projectile->velocity) v *= 1.4f;
        if (bullet) {
            bullet->glowSize += 1.1f;
            bullet->glowLevel += 2.0f;
            bullet->trailColor[0] = 1.0f;
            bullet->trailColor[1] = 0.0f;
            bullet->trailColor[2] = 0.0f;
            bullet->trailColor[3] = 1.0f;
        }
    }
    // Covers every shooter that is not the player, whatever its friend group, and one without a
    // state. The damage factor acts on the multipliers set from the weapon above, not on the base
    // damage set below.
    if (!player) {
        float enemyDamage = g_cindervale_game ? g_cindervale_game->GetDifficultyValue("enemy_damage_multiplier") : 1.0f;
        if (attributes) {
            attributes->damage_multiplier_robotic *= enemyDamage;
            attributes->damage_multiplier_organic *= enemyDamage;
        }
        float factor = EnemyProjectileSpeedFactor();
        for (float& v : projectile->velocity) v *= factor;
        if (LoadoutModifiers::IsOn("LOWER_ENEMY_PROJECTILE_RANGE")) projectile->flightRange *= kLowerEnemyRange;
    }
    // Counts projectiles, not shots: a shot of eight uses up eight. The glow size is replaced
    // here, so what the player and overcharge branches added to it is lost, while the glow level
    // adds up.
    if (explosiveBullets >= 1) {
        for (float& v : projectile->velocity) v *= 1.16f;
        if (bullet) {
            bullet->damageMultiplier = s_explosiveBulletDamageMultiplier;
            bullet->glowSize = 2.0f;
            bullet->glowLevel += 1.0f;
            bullet->explosive = 1;
        }
        explosiveBullets -= 1;
    }
    // A max_charge_time of 0 would divide by zero, so it gives a fraction of 0.
    if (bullet && p.requires_charging)
        bullet->chargeFraction = p.max_charge_time > 0.0f ? weapon->charge / p.max_charge_time : 0.0f;

    float damage = p.damage;
    if (shooterState) {
        // A damage type outside 0..12 uses slot 0. Slot 13 is added for each type: 0.2 for the
        // type and 0.1 there give a factor of 1.3, not 1.2 x 1.1.
        int type = p.damage_type >= 0 && p.damage_type <= 12 ? p.damage_type : 0;
        damage *= shooterState->damageBonusByType[type] + 1.0f + shooterState->damageBonusByType[13];
        // parameters.hit_points is the full health and hitPoints the current one: with a threshold
        // of 0.25, a shooter at 20 of 100 deals double damage.
        float maxHealth = shooter->parameters.hit_points;
        if (shooterState->lowHealthDamageThreshold > 0.0f && maxHealth > 0.0f &&
            shooter->hitPoints / maxHealth < shooterState->lowHealthDamageThreshold)
            damage *= 2.0f;
        // A perk's split count beyond the bullet's limit would flood the stage with children.
        if (bullet && shooterState->splitCount > 0)
            bullet->bulletSplitCount = std::min(shooterState->splitCount, CVBulletState::kMaxSplitCount);
    }
    projectile->parameters.damage = damage;

    if (bullet && bullet->homing) {
        Actor* target = shooter->targetHandle.Get();
        // The player's bullet homes on aimTarget, other shooters' on their own targetHandle.
        // player is true only with a shooterState, so the access needs no further check.
        if (player) {
            target = shooterState->aimTarget.Get();
            projectile->parameters.friend_group.SetFromActor(shooter);
        }
        projectile->targetHandle.Set(target);
    }
    if (attributes && attributes->explosion_damage > 0.0f && shooterAttributes && shooterAttributes->is_boss &&
        shooterState) {
        // A multiplier of 0 or less counts as not set and leaves the boss's explosion as it is.
        if (shooterState->grenadeDamageMultiplier > 0.0f)
            attributes->explosion_damage *= shooterState->grenadeDamageMultiplier;
        if (shooterState->grenadeRangeMultiplier > 0.0f) {
            attributes->explosion_range *= shooterState->grenadeRangeMultiplier;
            attributes->flame_explosion_range *= shooterState->grenadeRangeMultiplier;
        }
    }
    return projectile;
}

// The type is only ever set by Fire. Each call uses up one bag entry, so an extra call shifts
// later results; the counters cover the draws since the last rebuild.
bool WeaponFireController::RollCritical() {
    if (!bagWeaponType) return false;
    if (criticalBag.Draw()) {
        criticalHits += 1;
        return true;
    }
    criticalMisses += 1;
    return false;
}

float GetExplosiveBulletDamageMultiplier() { return s_explosiveBulletDamageMultiplier; }

// Without a game object the default of 1.5 is stored. A setting of 0 passes the check and is kept.
void LoadExplosiveBulletDamageMultiplier() {
    float fallback = 1.5f;
    float v = g_cindervale_game ? g_cindervale_game->GetGameSetting("EXPLOSIVE_BULLET_DAMAGE_MULTIPLIER", fallback)
                                : fallback;
    // A broken setting would make every explosive hit deal a non-finite or negative amount.
    if (!std::isfinite(v) || v < 0.0f) {
        VQ_Log(0, "EXPLOSIVE_BULLET_DAMAGE_MULTIPLIER %g is no usable factor; %g is used.", (double)v,
               (double)fallback);
        v = fallback;
    }
    s_explosiveBulletDamageMultiplier = v;
}
