// An actor's movement, health, damage and special uses recomputed from everything that modifies
// them: its type, its enhancement effects, a player's upgrades and role, the mission's difficulty
// and the level's multipliers for everyone else, and the weapon in hand. The combat AI runs it
// every step, so it starts from the type's values each time and keeps the health the actor lost.
#include <math.h>

#include "actors/Actor.h"
#include "framework/MissionHooks.h"
#include "actors/CindervaleAIState.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/CombatAttributes.h"
#include "actors/LevelScaling.h"
#include "actors/Weapon.h"
#include "framework/CindervaleGame.h"
#include "framework/CombatRulesCalls.h"
#include "player/CindervalePlayer.h"

namespace {

const float kSlowedSpeed = 0.33f;

bool IsFoF(const Actor* actor) { return (actor->flags & ACTOR_FLAG_FRIEND_OR_FOE) != 0; }

// A factor of the player's record as the formulas take it: 1 for one that is not a number or
// not above 0 (a hand-made role or a broken record must not poison the actor's values).
float SaneFactor(float factor) { return isfinite(factor) && factor > 0.0f ? factor : 1.0f; }

// The factors of the player's current role level, or null without a role.
const RoleFactors* RoleFactorsOf(const CindervalePlayer* player) {
    return player && player->HasRole() ? player->GetRoleLevel() : nullptr;
}

// The factors of step 2: a player's role and upgrades, or the level's multipliers of enemies.
struct ActorFactors {
    float role_speed = 1.0f;     // f
    float role_melee = 1.0f;     // e
    float upgrade_melee = 1.0f;  // g
    float level_health = 1.0f;   // cL
    float level_speed = 1.0f;    // dL
    float level_melee = 1.0f;    // bL
};

ActorFactors FactorsOf(const Actor* actor, const CindervalePlayer* player, const float* multipliers) {
    ActorFactors k;
    if (player) {
        if (const RoleFactors* role = RoleFactorsOf(player)) {
            k.role_speed = SaneFactor(role->speed);
            k.role_melee = SaneFactor(role->damage);
        }
        // The damage level's multiplier is the player's own melee upgrade.
        k.upgrade_melee = SaneFactor(player->GetUpgrades()->damage_multiplier);
    } else if (IsFoF(actor)) {
        if (CombatAttributes::IsBoss(actor)) {
            k.level_health = multipliers[3];
            k.level_speed = multipliers[1] > 1.0f ? multipliers[1] : 1.0f;
        } else {
            k.level_health = multipliers[0];
            k.level_speed = multipliers[1];
        }
        k.level_melee = multipliers[2];
    }
    return k;
}

// The new maximum health and what it does to the health: the missing amount stays missing when
// the maximum grows, the health is capped when it shrinks. False (nothing changed) when the new
// maximum or the health is not a number.
bool StoreMaximumHealth(Actor* actor, float t, bool doubles) {
    const float old = actor->parameters.hit_points;
    if (!isfinite(t) || !(t >= 0.0f) || !isfinite(actor->hitPoints)) return false;
    actor->parameters.hit_points = t;
    if (doubles) {
        actor->parameters.hit_points = 2.0f * t;
    } else if (old > t) {
        if (actor->hitPoints > t) actor->hitPoints = t;
    } else if (old < t) {
        const float missing = old - actor->hitPoints;
        actor->hitPoints = t - (missing > 0.0f ? missing : 0.0f);
    }
    return true;
}

}  // namespace

StatBreakdown CalculateHealthBreakdown(Actor* actor, const StatLevels* upgrades, const RoleFactors* role,
                                       const EnhancementEffects* effects, int levelOffset) {
    StatBreakdown b;
    b.explosives_increase = b.projectiles_increase = b.projectiles_multiplier_increase = 1.0f;
    b.base = actor && actor->type ? actor->type->parameters.hit_points : 0.0f;
    CindervaleAIState* s = actor ? actor->GetCindervaleState() : nullptr;
    if (s && s->player) {
        const float players = KvornGame::GetPlayersBaseHealth();
        if (players > 0.0f) b.base = players;
    }
    if (upgrades) {
        b.upgrade_part = upgrades->health_increase;
        b.next_level_part = LevelScaling::GetHealthIncrease(levelOffset + upgrades->health_level) - b.upgrade_part;
    }
    float c = b.upgrade_part + b.base;
    if (role) {
        b.role_part = c * (SaneFactor(role->health) - 1.0f);
        c += b.role_part;
    }
    if (effects) b.enhancement_part = c * (effects->healthIncreaseFactor - 1.0f);
    b.total = c + b.enhancement_part;
    return b;
}

StatBreakdown CalculateSpecialUsesBreakdown(Actor*, const StatLevels*, const RoleFactors*,
                                            const EnhancementEffects* effects) {
    StatBreakdown b;
    b.explosives_increase = b.projectiles_increase = b.projectiles_multiplier_increase = 1.0f;
    b.base = KvornGame::GetBaseSpecialUses();
    if (effects) {
        b.enhancement_part = b.base * effects->specialUsesIncreaseFactor;
        b.total = b.base + b.enhancement_part + effects->specialUsesBonus;
    }
    return b;
}

float CalculateAbilityPower(int level, int maximumLevel, float scale) {
    if (maximumLevel <= 0) return 1.0f;
    return 1.0f + (scale - 1.0f) * (float)level / (float)maximumLevel;
}

int32_t RoundSpecialUses(float total) {
    const float rounded = total + 0.5f;
    if (!(rounded > -2147483520.0f)) return rounded < 0.0f ? -2147483520 : 0;  // NaN gives 0
    return rounded < 2147483520.0f ? (int32_t)rounded : 2147483520;
}

void CindervaleGame::UpdateActorAttributes(Actor* actor, bool applyStatPoints) {
    if (!actor || actor->serial_number == 0 || !actor->type) return;
    if (applyStatPoints) StatPointRules::ApplyToActor(actor);
    CindervaleAIState* s = actor->GetCindervaleState();
    const ActorAttributeFactors neutral;
    const ActorAttributeFactors& a = s ? s->attributeFactors : neutral;
    CindervalePlayer* player = s ? s->player : nullptr;
    const ActorParameters& type = actor->type->parameters;
    const ActorFactors k = FactorsOf(actor, player, level_stat_multipliers);
    const DifficultyMultipliers mission = player ? DifficultyMultipliers() : KvornGame::GetDifficultyMultipliers();

    float l = 1.0f, h = 1.0f;
    if (actor->weapon) {
        l = actor->weapon->GetMoveSpeedModifier();
        if (!(l > 0.0f)) l = 0.0f;
        h = l * sqrtf(l);
    }
    float speed = l * (a.slowTime > 0.0f ? kSlowedSpeed : 1.0f) * a.speedFactor1 * k.role_speed * k.level_speed *
                  type.move_speed * a.speedFactor2;
    if (!player) speed *= mission.enemy_speed;
    // The state's move-speed multiplier (a chaser's rush, a hero's dash) scales both: the top speed
    // is the acceleration over the dampening.
    const float rush =
        s && isfinite(s->moveSpeedMultiplier) && s->moveSpeedMultiplier > 0.0f ? s->moveSpeedMultiplier : 1.0f;
    actor->parameters.move_speed = speed * rush;
    actor->parameters.move_acceleration = rush * h * k.level_speed * type.move_acceleration * a.accelerationFactor;

    const StatLevels* upgrades = player ? player->GetUpgrades() : nullptr;
    const RoleFactors* role = RoleFactorsOf(player);
    const EnhancementEffects* effects = s ? &s->enhancements : nullptr;
    float t = a.healthFactor * k.level_health * CalculateHealthBreakdown(actor, upgrades, role, effects, 0).total;
    if (a.fixedMaximumHealth > 0.0f) t = a.fixedMaximumHealth;
    if (!player) {
        t *= mission.enemy_max_health;
        actor->parameters.damage = type.damage * mission.enemy_damage;
    }
    if (!StoreMaximumHealth(actor, t, a.doublesMaximumHealth != 0)) {
        // Bad data or a bad hit: the actor goes back to its type's health rather than keep a value
        // that is not a number.
        ReportBadInputOnce(1u << 6,
                           "CindervaleGame::UpdateActorAttributes: a maximum health or health that is not "
                           "a number is reset to the actor type's.");
        const float base = type.hit_points;
        actor->parameters.hit_points = isfinite(base) && base > 0.0f ? base : 1.0f;
        actor->hitPoints = actor->parameters.hit_points;
    }

    CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(actor);
    const CindervaleActorAttributesData* typeAttributes = CindervaleActorAttributesData::OfType(actor->type);
    if (attributes && typeAttributes) {
        attributes->accuracy_spread_multiplier = a.accuracyFactor * typeAttributes->accuracy_spread_multiplier;
        if (player) {
            attributes->melee_damage =
                k.upgrade_melee * k.role_melee * KvornMetaState::GetMeleeDamage() * a.meleeFactor;
        } else {
            attributes->melee_damage = mission.enemy_melee_damage * k.upgrade_melee * k.role_melee * k.level_melee *
                                       typeAttributes->melee_damage * a.meleeFactor;
            attributes->reaction_delay = typeAttributes->reaction_delay * mission.enemy_reaction_time;
            attributes->reaction_time = typeAttributes->reaction_time * mission.enemy_reaction_time;
        }
    }
    if (attributes)
        attributes->max_special_charges =
            RoundSpecialUses(CalculateSpecialUsesBreakdown(actor, upgrades, role, effects).total);

    const char* ability = player ? MissionHooks::GetEquippedAbilityId() : "";
    if (s && ability && *ability) {
        s->attributeFactors.abilityPower = CalculateAbilityPower(KvornMetaState::GetAbilityUpgradeLevel(ability),
                                                                 KvornMetaState::GetAbilityMaxUpgradeLevel(ability),
                                                                 GetGameSetting("ABILITY_UPGRADE_POWER_SCALE", 3.0f));
    }
}
