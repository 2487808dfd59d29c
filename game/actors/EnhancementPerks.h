#pragma once
// The effect ids an enhancement entry can carry, in the order of its record, and the perk record
// that the catalogue entries and an actor's summed effect state share.
#include <cstdint>

// Plain valued effects (summed, or as noted where they are summed).
#define VQ_ENHANCEMENT_VALUES(X)         \
    X(health_increase)                   \
    X(speed_increase)                    \
    X(accuracy_increase)                 \
    X(clip_size_increase)                \
    X(rate_of_fire_increase)             \
    X(grenade_explosive_radius_increase) \
    X(bullet_mass_increase)              \
    X(melee_damage_increase)             \
    X(reload_speed_increase)             \
    X(manual_reload_speed_increase)      \
    X(energy_deflector_field_increase)   \
    X(damage_resistance_increase)        \
    X(fire_resistance_increase)          \
    X(electrical_resistance_increase)    \
    X(explosion_resistance_increase)     \
    X(laser_resistance_increase)         \
    X(shield_damage_blocked)             \
    X(shield_regeneration_speed)         \
    X(vampiric_ring_power)               \
    X(vampiric_ring_range)               \
    X(healing_power)                     \
    X(healing_range)                     \
    X(regenerate_hp_per_sec)             \
    X(regeneration_down_time)            \
    X(energy_drain_power)                \
    X(energy_drain_range)                \
    X(health_drain_power)                \
    X(health_drain_range)                \
    X(slowdown_field_range)              \
    X(slowdown_field_time)               \
    X(nano_vampires)                     \
    X(ignore_crits_increase)             \
    X(refill_health)                     \
    X(refill_energy)                     \
    X(crisis_protocol)                   \
    X(damage_to_energy)                  \
    X(boss_killer)                       \
    X(stun_chance_increase)              \
    X(autodoc_health_increase)           \
    X(fire_starter)                      \
    X(instant_credits)                   \
    X(floor_bonus)                       \
    X(refill_health_at_level_change)     \
    X(stage_time_multiplier)             \
    X(floor_energy_bonus)                \
    X(gib_profit)                        \
    X(crit_heal)                         \
    X(crit_flames)                       \
    X(ally_healing_factor)               \
    X(grenade_fuse_time_multiplier)      \
    X(explosive_submunitions_chance)     \
    X(enemy_drops_grenades_chance)       \
    X(flaming_death_radius)              \
    X(splinter_bullets)                  \
    X(spideroid_clone_amount)            \
    X(credits_level_interest_increase)   \
    X(credits_death_tax_increase)        \
    X(collected_energy_increase)         \
    X(melee_push_back_increase)          \
    X(stun_damage_increase)              \
    X(caused_damage_to_health)           \
    X(energy_regeneration_per_second)    \
    X(crit_chance_multiplier_increase)   \
    X(boss_explosives_damage_multi)      \
    X(boss_explosives_radius_multi)

#define VQ_ENHANCEMENT_FLAGS(X)          \
    X(health_harvesting)                 \
    X(first_bullet_explosive)            \
    X(death_signal)                      \
    X(gas_leak)                          \
    X(electroshock)                      \
    X(friend_of_mine)                    \
    X(stop_time_when_inactive)           \
    X(wall_smasher)                      \
    X(chameleon_skin)                    \
    X(autodoc_health_gambler)            \
    X(explosion_specialist)              \
    X(melee_stun)                        \
    X(melee_persuades)                   \
    X(melee_360)                         \
    X(riot_shield)                       \
    X(shadow_blend)                      \
    X(attractor_grenades)                \
    X(tough_reloader)                    \
    X(reload_dash)                       \
    X(civilian_safe_ammo)                \
    X(bullets_pierce_actors)             \
    X(bullets_pierce_walls)              \
    X(melee_attack_deflects_projectiles) \
    X(ability_use_from_health)

#define VQ_ENHANCEMENT_PERK_VALUES(X)      \
    X(invulnerability_seconds_at_start)    \
    X(melee_speed_increase)                \
    X(dampening_factor_override)           \
    X(damage_increase)                     \
    X(damage_to_credits_multiplier)        \
    X(increased_damage_to_low_health_foes) \
    X(credits_immortality_duration)        \
    X(deal_back_damage_to_enemy)           \
    X(ability_use_gives_health)            \
    X(ability_use_invulnerability)         \
    X(ion_weapon_shock_range_increase)     \
    X(ion_weapon_shock_damage_increase)    \
    X(melee_explosions_power)              \
    X(ability_use_amount_fixed_increase)   \
    X(ability_use_amount_increase)         \
    X(credits_to_ability_uses)             \
    X(credits_to_health)                   \
    X(projectile_range_increase)           \
    X(scale_increase)                      \
    X(forced_hit_points)

#define VQ_ENHANCEMENT_VALUE_ENUM(name) EV_##name,
#define VQ_ENHANCEMENT_FLAG_ENUM(name) EF_##name,
#define VQ_ENHANCEMENT_PERK_ENUM(name) EP_##name,
enum EnhancementValueId { VQ_ENHANCEMENT_VALUES(VQ_ENHANCEMENT_VALUE_ENUM) EV_COUNT };
enum EnhancementFlagId { VQ_ENHANCEMENT_FLAGS(VQ_ENHANCEMENT_FLAG_ENUM) EF_COUNT };
enum EnhancementPerkValueId { VQ_ENHANCEMENT_PERK_VALUES(VQ_ENHANCEMENT_PERK_ENUM) EP_COUNT };
#undef VQ_ENHANCEMENT_VALUE_ENUM
#undef VQ_ENHANCEMENT_FLAG_ENUM
#undef VQ_ENHANCEMENT_PERK_ENUM

// Damage types shared by effects and weapon types; a name outside the table is 0.
enum { ENHANCEMENT_DAMAGE_TYPE_COUNT = 13 };

// The named perks of one entry or of an actor's sum: flags, perk values (the second decimal of
// "credits_to_health" apart), "submunitions_on_death" and one damage bonus per damage type.
struct EnhancementPerks {
    bool flags[EF_COUNT];
    float values[EP_COUNT];
    float creditsToHealthSecond;
    int32_t submunitionsOnDeath;
    float damageBonus[ENHANCEMENT_DAMAGE_TYPE_COUNT];

    EnhancementPerks() { Reset(); }
    void Reset();
    bool Has(EnhancementFlagId flag) const { return flags[flag]; }
    float Value(EnhancementPerkValueId id) const { return values[id]; }
};

// How an effect id is stored: kind 'f' a valued effect, 'b' a flag perk, 'p' a perk value, 'i'
// "submunitions_on_death", 't' the per-damage-type bonus, 'c' "credits_to_health" (value and a
// second decimal), 'L' one of the three lists.
struct EnhancementEffectInfo {
    const char* id;
    char kind;
    float defaultValue;
    int32_t slot;  // index into the kind's array; -1 for the kinds without one
};
// Every effect id in record order; the count through the second argument.
const EnhancementEffectInfo* EnhancementEffects_GetTable(int* count);
// The table row of the id, or null (exact, case-sensitive).
const EnhancementEffectInfo* EnhancementEffects_FindEffect(const char* id);
