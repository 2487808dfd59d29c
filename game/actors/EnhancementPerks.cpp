/*
 * Describes how each enhancement effect id is stored, and clears the record that holds an entry's
 * or an actor's perks. A single constant table maps the id text to a kind, a default and a slot;
 * the two lookup functions hand out pointers into it, one for walking every row and one for
 * finding a row by name. A reader looks at the kind first, because that decides which array the
 * slot indexes. The table is never written after initialisation, so the lookups share no changing
 * state and need no set-up call.
 */
#include "actors/EnhancementPerks.h"

#include <cstring>

namespace {
// Row order is the record order, so a row's position is not its slot. The first 60 rows are valued
// effects whose slots run 0 to 59; "health_harvesting" is row 60 yet has slot 0, since flags count
// from their own enum, and "caused_damage_to_health" stands much further down with slot 60. Kind
// and enum prefix must agree ('f' with EV_, 'b' with EF_, 'p' and 'c' with EP_): slot is a plain
// integer, so the compiler accepts a mismatched pair and the reader would index the wrong array.
// Only three rows have a non-zero default: the two time multipliers with 1 and
// "spideroid_clone_amount" with 2.
const EnhancementEffectInfo kEffects[] = {
    {"health_increase", 'f', 0.0f, EV_health_increase},
    {"speed_increase", 'f', 0.0f, EV_speed_increase},
    {"accuracy_increase", 'f', 0.0f, EV_accuracy_increase},
    {"clip_size_increase", 'f', 0.0f, EV_clip_size_increase},
    {"rate_of_fire_increase", 'f', 0.0f, EV_rate_of_fire_increase},
    {"grenade_explosive_radius_increase", 'f', 0.0f, EV_grenade_explosive_radius_increase},
    {"bullet_mass_increase", 'f', 0.0f, EV_bullet_mass_increase},
    {"melee_damage_increase", 'f', 0.0f, EV_melee_damage_increase},
    {"reload_speed_increase", 'f', 0.0f, EV_reload_speed_increase},
    {"manual_reload_speed_increase", 'f', 0.0f, EV_manual_reload_speed_increase},
    {"energy_deflector_field_increase", 'f', 0.0f, EV_energy_deflector_field_increase},
    {"damage_resistance_increase", 'f', 0.0f, EV_damage_resistance_increase},
    {"fire_resistance_increase", 'f', 0.0f, EV_fire_resistance_increase},
    {"electrical_resistance_increase", 'f', 0.0f, EV_electrical_resistance_increase},
    {"explosion_resistance_increase", 'f', 0.0f, EV_explosion_resistance_increase},
    {"laser_resistance_increase", 'f', 0.0f, EV_laser_resistance_increase},
    {"shield_damage_blocked", 'f', 0.0f, EV_shield_damage_blocked},
    {"shield_regeneration_speed", 'f', 0.0f, EV_shield_regeneration_speed},
    {"vampiric_ring_power", 'f', 0.0f, EV_vampiric_ring_power},
    {"vampiric_ring_range", 'f', 0.0f, EV_vampiric_ring_range},
    {"healing_power", 'f', 0.0f, EV_healing_power},
    {"healing_range", 'f', 0.0f, EV_healing_range},
    {"regenerate_hp_per_sec", 'f', 0.0f, EV_regenerate_hp_per_sec},
    {"regeneration_down_time", 'f', 0.0f, EV_regeneration_down_time},
    {"energy_drain_power", 'f', 0.0f, EV_energy_drain_power},
    {"energy_drain_range", 'f', 0.0f, EV_energy_drain_range},
    {"health_drain_power", 'f', 0.0f, EV_health_drain_power},
    {"health_drain_range", 'f', 0.0f, EV_health_drain_range},
    {"slowdown_field_range", 'f', 0.0f, EV_slowdown_field_range},
    {"slowdown_field_time", 'f', 0.0f, EV_slowdown_field_time},
    {"nano_vampires", 'f', 0.0f, EV_nano_vampires},
    {"ignore_crits_increase", 'f', 0.0f, EV_ignore_crits_increase},
    {"refill_health", 'f', 0.0f, EV_refill_health},
    {"refill_energy", 'f', 0.0f, EV_refill_energy},
    {"crisis_protocol", 'f', 0.0f, EV_crisis_protocol},
    {"damage_to_energy", 'f', 0.0f, EV_damage_to_energy},
    {"boss_killer", 'f', 0.0f, EV_boss_killer},
    {"stun_chance_increase", 'f', 0.0f, EV_stun_chance_increase},
    {"autodoc_health_increase", 'f', 0.0f, EV_autodoc_health_increase},
    {"fire_starter", 'f', 0.0f, EV_fire_starter},
    {"instant_credits", 'f', 0.0f, EV_instant_credits},
    {"floor_bonus", 'f', 0.0f, EV_floor_bonus},
    {"refill_health_at_level_change", 'f', 0.0f, EV_refill_health_at_level_change},
    {"stage_time_multiplier", 'f', 1.0f, EV_stage_time_multiplier},
    {"floor_energy_bonus", 'f', 0.0f, EV_floor_energy_bonus},
    {"gib_profit", 'f', 0.0f, EV_gib_profit},
    {"crit_heal", 'f', 0.0f, EV_crit_heal},
    {"crit_flames", 'f', 0.0f, EV_crit_flames},
    {"ally_healing_factor", 'f', 0.0f, EV_ally_healing_factor},
    {"grenade_fuse_time_multiplier", 'f', 1.0f, EV_grenade_fuse_time_multiplier},
    {"explosive_submunitions_chance", 'f', 0.0f, EV_explosive_submunitions_chance},
    {"enemy_drops_grenades_chance", 'f', 0.0f, EV_enemy_drops_grenades_chance},
    {"flaming_death_radius", 'f', 0.0f, EV_flaming_death_radius},
    {"splinter_bullets", 'f', 0.0f, EV_splinter_bullets},
    {"spideroid_clone_amount", 'f', 2.0f, EV_spideroid_clone_amount},
    {"credits_level_interest_increase", 'f', 0.0f, EV_credits_level_interest_increase},
    {"credits_death_tax_increase", 'f', 0.0f, EV_credits_death_tax_increase},
    {"collected_energy_increase", 'f', 0.0f, EV_collected_energy_increase},
    {"melee_push_back_increase", 'f', 0.0f, EV_melee_push_back_increase},
    {"stun_damage_increase", 'f', 0.0f, EV_stun_damage_increase},
    {"health_harvesting", 'b', 0.0f, EF_health_harvesting},
    {"first_bullet_explosive", 'b', 0.0f, EF_first_bullet_explosive},
    {"death_signal", 'b', 0.0f, EF_death_signal},
    {"gas_leak", 'b', 0.0f, EF_gas_leak},
    {"electroshock", 'b', 0.0f, EF_electroshock},
    {"friend_of_mine", 'b', 0.0f, EF_friend_of_mine},
    {"stop_time_when_inactive", 'b', 0.0f, EF_stop_time_when_inactive},
    {"wall_smasher", 'b', 0.0f, EF_wall_smasher},
    {"chameleon_skin", 'b', 0.0f, EF_chameleon_skin},
    {"autodoc_health_gambler", 'b', 0.0f, EF_autodoc_health_gambler},
    {"explosion_specialist", 'b', 0.0f, EF_explosion_specialist},
    {"melee_stun", 'b', 0.0f, EF_melee_stun},
    {"melee_persuades", 'b', 0.0f, EF_melee_persuades},
    {"melee_360", 'b', 0.0f, EF_melee_360},
    {"riot_shield", 'b', 0.0f, EF_riot_shield},
    {"shadow_blend", 'b', 0.0f, EF_shadow_blend},
    {"attractor_grenades", 'b', 0.0f, EF_attractor_grenades},
    {"tough_reloader", 'b', 0.0f, EF_tough_reloader},
    {"reload_dash", 'b', 0.0f, EF_reload_dash},
    {"civilian_safe_ammo", 'b', 0.0f, EF_civilian_safe_ammo},
    {"invulnerability_seconds_at_start", 'p', 0.0f, EP_invulnerability_seconds_at_start},
    {"submunitions_on_death", 'i', 0.0f, -1},
    {"bullets_pierce_actors", 'b', 0.0f, EF_bullets_pierce_actors},
    {"bullets_pierce_walls", 'b', 0.0f, EF_bullets_pierce_walls},
    {"melee_speed_increase", 'p', 0.0f, EP_melee_speed_increase},
    {"dampening_factor_override", 'p', 0.0f, EP_dampening_factor_override},
    {"damage_increase_per_damage_type", 't', 0.0f, -1},
    {"damage_increase", 'p', 0.0f, EP_damage_increase},
    {"damage_to_credits_multiplier", 'p', 0.0f, EP_damage_to_credits_multiplier},
    {"increased_damage_to_low_health_foes", 'p', 0.0f, EP_increased_damage_to_low_health_foes},
    {"credits_immortality_duration", 'p', 0.0f, EP_credits_immortality_duration},
    {"deal_back_damage_to_enemy", 'p', 0.0f, EP_deal_back_damage_to_enemy},
    {"ability_use_gives_health", 'p', 0.0f, EP_ability_use_gives_health},
    {"ability_use_invulnerability", 'p', 0.0f, EP_ability_use_invulnerability},
    {"ion_weapon_shock_range_increase", 'p', 0.0f, EP_ion_weapon_shock_range_increase},
    {"ion_weapon_shock_damage_increase", 'p', 0.0f, EP_ion_weapon_shock_damage_increase},
    {"melee_explosions_power", 'p', 0.0f, EP_melee_explosions_power},
    {"melee_attack_deflects_projectiles", 'b', 0.0f, EF_melee_attack_deflects_projectiles},
    {"ability_use_amount_fixed_increase", 'p', 0.0f, EP_ability_use_amount_fixed_increase},
    {"ability_use_amount_increase", 'p', 0.0f, EP_ability_use_amount_increase},
    {"ability_use_from_health", 'b', 0.0f, EF_ability_use_from_health},
    {"credits_to_ability_uses", 'p', 0.0f, EP_credits_to_ability_uses},
    {"credits_to_health", 'c', 0.0f, EP_credits_to_health},
    {"projectile_range_increase", 'p', 0.0f, EP_projectile_range_increase},
    {"scale_increase", 'p', 0.0f, EP_scale_increase},
    {"forced_hit_points", 'p', 0.0f, EP_forced_hit_points},
    {"companion_enhancements", 'L', 0.0f, -1},
    {"companion", 'L', 0.0f, -1},
    {"caused_damage_to_health", 'f', 0.0f, EV_caused_damage_to_health},
    {"energy_regeneration_per_second", 'f', 0.0f, EV_energy_regeneration_per_second},
    {"crit_chance_multiplier_increase", 'f', 0.0f, EV_crit_chance_multiplier_increase},
    {"boss_explosives_damage_multi", 'f', 0.0f, EV_boss_explosives_damage_multi},
    {"boss_explosives_radius_multi", 'f', 0.0f, EV_boss_explosives_radius_multi},
    {"reload_shot", 'L', 0.0f, -1},
};
// Taken from the array itself, so an added row is counted without further edits. Rows with slot -1
// count too, and no end marker follows the last row.
const int kEffectCount = (int)(sizeof kEffects / sizeof kEffects[0]);
}  // namespace

// The constructor relies on this to give the members their first values, so a field added to the
// struct must be cleared here as well or it starts out indeterminate. The table's defaults are not
// consulted: the non-zero ones belong to 'f' rows, which have no place in this record, and the
// perk rows all default to 0.
void EnhancementPerks::Reset() {
    // sizeof gives the whole array because flags is a member array; with a pointer it would clear
    // only a pointer's worth of bytes.
    memset(flags, 0, sizeof flags);
    for (float& v : values) v = 0.0f;
    // The first decimal of "credits_to_health" sits in values under EP_credits_to_health and was
    // cleared by the loop above; the second has no slot and needs its own line.
    creditsToHealthSecond = 0.0f;
    submunitionsOnDeath = 0;
    for (float& v : damageBonus) v = 0.0f;
}

// The returned rows are static and stay owned by this table, so the pointer remains valid for the
// whole run and must not be freed. A caller that passes null for count gets the rows without their
// length.
const EnhancementEffectInfo* EnhancementEffects_GetTable(int* count) {
    if (count) *count = kEffectCount;
    return kEffects;
}

// Scans from the first row and compares whole strings, so the cost grows with the table and the
// first match wins: a second row with the same id would never be found. The result points into the
// table itself, so subtracting the table's start gives the row's place in record order.
const EnhancementEffectInfo* EnhancementEffects_FindEffect(const char* id) {
    // strcmp has undefined behaviour on a null pointer, so a null id is answered here as not
    // found.
    if (!id) return nullptr;
    for (const EnhancementEffectInfo& info : kEffects)
        if (strcmp(info.id, id) == 0) return &info;
    // An unknown id ends here, as would "Health_Increase" with its capitals, so callers must test
    // the result before reading kind or slot.
    return nullptr;
}
