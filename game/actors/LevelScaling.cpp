/*
 * Works out the effective weapon and character numbers from base values, levels and multipliers,
 * and reads the stat descriptions from the stats XML. The formulas share one tuning table, which
 * holds defaults until the load calls refill it through the installed setting reader, so readers
 * must be installed before loading. The actor getters collect the actor type's multipliers, the
 * enhancement factors and, for a player's actor, the stat levels and role, then hand them to
 * formulas that know nothing of actors. Damage and critical chance pass through breakdowns that
 * keep each contribution apart, and the getters return only the total.
 */
#include "actors/LevelScaling.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <string>

#include "actors/Actor.h"
#include "actors/ActorAI.h"
#include "actors/CindervaleAIState.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/WeaponType.h"
#include "core/Log.h"
#include "data/DataManager.h"

namespace {

struct TuningSlot {
    const char* setting;
    float fallback;
};

// Indexed by the slot constants, so the rows must stay in their order; a swapped row would load
// one setting into another's formula without any error.
const TuningSlot kSlots[LevelScaling::SLOT_COUNT] = {
    {"WEAPON_SHOT_INTERVAL_DECREASE_PERCENTAGE_PER_LEVEL", 0.05f},
    {"WEAPON_DAMAGE_INCREASE_PERCENTAGE_PER_LEVEL", 0.1f},
    {"WEAPON_CLIP_SIZE_PERCENTAGE_INCREASE_PER_LEVEL", 0.2f},
    {"WEAPON_RELOAD_TIME_DECREASE_PERCENTAGE_PER_LEVEL", 0.1f},
    {"WEAPON_CRIT_CHANCE_PERCENTAGE_INCREASE_PER_LEVEL", 0.4f},
    {"HEALTH_INCREASE_PER_100_LEVELS", 800.0f},
    {"ENERGY_INCREASE_PER_100_LEVELS", 550.0f},
    {"CRITICAL_MULTIPLIER_PER_100_LEVELS", 1.6f},
    {"DAMAGE_MULTIPLIER_PER_100_LEVELS", 6.0f},
    {"ABILITY_SCALING_EXPLOSIVES_DAMAGE_PER_100_LEVELS", 1.0f},
    {"ABILITY_SCALING_PROJECTILES_PER_100_LEVELS", 1.0f},
};

// Repeats the fallbacks of kSlots so the formulas work before any load. Change a default in both
// places, or values will differ between a fresh start and ResetForTests.
float s_tuning[LevelScaling::SLOT_COUNT] = {0.05f, 0.1f, 0.2f, 0.1f, 0.4f, 800.0f, 550.0f, 1.6f, 6.0f, 1.0f, 1.0f};
LevelScaling::FloatSettingReader s_floatReader = nullptr;
LevelScaling::IntSettingReader s_intReader = nullptr;
LevelScaling::PlayerStatsReader s_playerReader = nullptr;
std::string s_folder;
// These flags keep each message to one appearance; exchange returns the old value, so only the
// first caller logs even when several threads arrive together.
std::atomic<bool> s_settingsReported{false};
std::atomic<bool> s_playersReported{false};

// No range check here, unlike GetTuning: callers must pass a valid slot constant.
float K(int slot) { return s_tuning[slot]; }

// Both ends are included. Without a reader the table is left as it is, and a later call is needed
// once a reader is installed.
void LoadSlots(int first, int last) {
    if (!s_floatReader) {
        if (!s_settingsReported.exchange(true))
            VQ_Log(0, "LevelScaling: the game settings are not available yet; the tuning keeps its defaults.");
        return;
    }
    for (int slot = first; slot <= last; ++slot)
        s_tuning[slot] = s_floatReader(kSlots[slot].setting, kSlots[slot].fallback);
}

// The stat levels and role multipliers of the player behind the actor; false (both absent) for an
// actor no player controls.
bool PlayerStatsOf(const Actor* actor, StatLevels* levels, RoleMultipliers* role) {
    // Levels and role are filled in only by the reader, so callers must ignore them when the
    // result is false.
    CindervaleAIState* state = actor ? actor->GetCindervaleState() : nullptr;
    if (!state || !state->player) return false;
    if (!s_playerReader) {
        if (!s_playersReported.exchange(true))
            VQ_Log(1,
                   "LevelScaling: no reader of the player records is installed; actor weapon values use no stat "
                   "levels or role.");
        return false;
    }
    return s_playerReader(actor, levels, role);
}

// The slot holds the multiplier reached at level 100, with a straight line from 1 at level 0. With
// 6.0, level 50 gives p = 0.5 and 1 + 3 - 0.5 = 3.5, and level 100 gives 6. A slot of 1.0 yields 1
// at every level.
float Per100(int slot, int level) {
    float p = (float)level * 0.01f;
    return 1.0f + (K(slot) * p - p);
}

// The folder is joined with a slash, so it should be given without a trailing one.
std::string StatsPath() { return s_folder.empty() ? std::string("stats/stats.xml") : s_folder + "/stats/stats.xml"; }

// Only these exact spellings count; "True" or "yes" is false, and so is null.
bool IsTruthText(const char* text) {
    return text && (strcmp(text, "1") == 0 || strcmp(text, "true") == 0 || strcmp(text, "TRUE") == 0);
}

// The member pointer lets one lookup serve the shot interval, clip size and reload time fields. An
// actor without attribute data gets the neutral 1.
float TypeMultiplier(const Actor* actor, float CindervaleActorAttributesData::*field) {
    CindervaleActorAttributesData* data = actor ? CindervaleActorAttributesData::Of(actor) : nullptr;
    return data ? data->*field : 1.0f;
}

}  // namespace

// Level 0 values: no added health and multipliers of 1, so an untouched object changes no damage
// or critical chance. The 3 slots match the fallback in GetStartSlots.
StatLevels::StatLevels()
    : health_level(0),
      crits_level(0),
      damage_level(0),
      enhancement_slots(3),
      health_increase(0.0f),
      critical_multiplier(1.0f),
      damage_multiplier(1.0f) {}

EnhancementTotals::EnhancementTotals()
    : shot_interval_factor(1.0f), clip_size_factor(1.0f), reload_time_factor(1.0f), critical_chance_multiplier(1.0f) {}

StatBreakdown::StatBreakdown()
    : base(0.0f),
      upgrade_part(0.0f),
      next_level_part(0.0f),
      role_part(0.0f),
      enhancement_part(0.0f),
      total(0.0f),
      explosives_increase(1.0f),
      projectiles_increase(1.0f),
      projectiles_multiplier_increase(1.0f) {}

// Only stores the readers; the tuning changes at the next load call. Null is accepted and brings
// back the defaults of GetStartSlots.
void LevelScaling::SetSettingReaders(FloatSettingReader floats, IntSettingReader ints) {
    s_floatReader = floats;
    s_intReader = ints;
}

void LevelScaling::SetPlayerStatsReader(PlayerStatsReader reader) { s_playerReader = reader; }

// The two loads split the table into ranges, so a new slot must be placed inside the range whose
// load should fetch it.
void LevelScaling::LoadWeaponTuning() { LoadSlots(WEAPON_SHOT_INTERVAL_DECREASE, WEAPON_CRIT_CHANCE_INCREASE); }
void LevelScaling::LoadLevelTuning() { LoadSlots(HEALTH_INCREASE_PER_100, PROJECTILES_PER_100); }

float LevelScaling::GetTuning(int slot) { return slot >= 0 && slot < SLOT_COUNT ? s_tuning[slot] : 0.0f; }
void LevelScaling::SetTuning(int slot, float value) {
    if (slot >= 0 && slot < SLOT_COUNT) s_tuning[slot] = value;
}

// Clearing the reported flags lets the one-time messages appear again in the next test.
void LevelScaling::ResetForTests() {
    for (int slot = 0; slot < SLOT_COUNT; ++slot) s_tuning[slot] = kSlots[slot].fallback;
    s_floatReader = nullptr;
    s_intReader = nullptr;
    s_folder.clear();
    s_settingsReported = false;
    s_playersReported = false;
}

float LevelScaling::GetWeaponDamage(const WeaponType* weapon, int level) {
    if (!weapon) return 0.0f;
    float damage = weapon->parameters.damage;
    return damage + (float)level * (damage * K(WEAPON_DAMAGE_INCREASE));
}

// Same linear growth as damage: 0.1 at level 2 with 0.4 gives 0.18. The result is not capped here;
// ComputeCritChanceBreakdown limits the total.
float LevelScaling::GetWeaponCritChance(const WeaponType* weapon, int level) {
    if (!weapon) return 0.0f;
    float chance = weapon->parameters.crit_chance;
    return chance + (float)level * (chance * K(WEAPON_CRIT_CHANCE_INCREASE));
}

float LevelScaling::ShotIntervalAt(float shot_interval, int level, float type_multiplier, float enhancement_factor) {
    float value = (shot_interval - (float)level * (shot_interval * K(WEAPON_SHOT_INTERVAL_DECREASE))) *
                  (enhancement_factor * type_multiplier);
    // Enough levels would reach zero or go negative (a weapon firing every frame).
    return value >= kMinimumShotInterval ? value : kMinimumShotInterval;
}

float LevelScaling::ClipSizeAt(float clip_size, int level, float type_multiplier, float enhancement_factor) {
    float perLevel = clip_size * K(WEAPON_CLIP_SIZE_INCREASE);
    // Small clips gain at least one round per level: a clip of 4 with 0.2 would gain 0.8, so level
    // 3 gives 4 + 3 = 7. The negated test also turns a NaN into 1.
    if (!(perLevel >= 1.0f)) perLevel = 1.0f;
    // Rounding down happens once, after the multipliers, so that fractions gained per level are
    // not lost early: 30 at level 2 gives 42, and a factor of 1.1 makes 46.2, hence 46.
    return std::floor((clip_size + perLevel * (float)level) * (type_multiplier * enhancement_factor));
}

float LevelScaling::ReloadTimeAt(float reload_time, int level, float type_multiplier, float enhancement_factor) {
    float value = (reload_time - (float)level * (reload_time * K(WEAPON_RELOAD_TIME_DECREASE))) *
                  (enhancement_factor * type_multiplier);
    // From ten levels on the plain formula turns negative; a reload never takes less than no time.
    return value > 0.0f ? value : 0.0f;
}

// Without an actor or its state the factors stay at 1, so callers can multiply without checking.
EnhancementTotals LevelScaling::GetEnhancementTotals(const Actor* actor) {
    EnhancementTotals totals;
    CindervaleAIState* state = actor ? actor->GetCindervaleState() : nullptr;
    if (!state) return totals;
    totals.shot_interval_factor = state->enhancements.fireIntervalMultiplier;
    totals.clip_size_factor = state->enhancements.clipSizeMultiplier;
    totals.reload_time_factor = state->enhancements.reloadTimeMultiplier;
    totals.critical_chance_multiplier = state->enhancements.critChanceMultiplier;
    return totals;
}

float LevelScaling::GetShotInterval(const WeaponType* weapon, int level, const Actor* actor) {
    // A missing weapon gives the minimum interval, not 0, so the result keeps the same lower bound
    // as ShotIntervalAt.
    if (!weapon) return kMinimumShotInterval;
    return ShotIntervalAt(weapon->parameters.shot_interval, level,
                          TypeMultiplier(actor, &CindervaleActorAttributesData::shot_interval_multiplier),
                          GetEnhancementTotals(actor).shot_interval_factor);
}

float LevelScaling::GetClipSize(const WeaponType* weapon, int level, const Actor* actor) {
    if (!weapon) return 0.0f;
    return ClipSizeAt(weapon->parameters.clip_size, level,
                      TypeMultiplier(actor, &CindervaleActorAttributesData::clip_size_multiplier),
                      GetEnhancementTotals(actor).clip_size_factor);
}

float LevelScaling::GetReloadTime(const WeaponType* weapon, int level, const Actor* actor) {
    if (!weapon) return 0.0f;
    return ReloadTimeAt(weapon->parameters.reload_time, level,
                        TypeMultiplier(actor, &CindervaleActorAttributesData::reload_time_multiplier),
                        GetEnhancementTotals(actor).reload_time_factor);
}

float LevelScaling::GetActorWeaponDamage(const WeaponType* weapon, int level, const Actor* actor) {
    StatLevels levels;
    RoleMultipliers role = {1.0f, 1.0f};
    const bool player = PlayerStatsOf(actor, &levels, &role);
    // Null levels and role make the breakdown skip those parts, so an actor without player stats
    // gets the plain weapon damage for its level.
    return ComputeDamageBreakdown(player ? &levels : nullptr, player ? &role : nullptr, 0, level, weapon).total;
}

float LevelScaling::GetActorWeaponCritChance(const WeaponType* weapon, int level, const Actor* actor) {
    StatLevels levels;
    RoleMultipliers role = {1.0f, 1.0f};
    const bool player = PlayerStatsOf(actor, &levels, &role);
    // Enhancements are read from the actor's state whether or not a player controls it, so they
    // also count where levels and role do not.
    EnhancementTotals totals = GetEnhancementTotals(actor);
    return ComputeCritChanceBreakdown(player ? &levels : nullptr, player ? &role : nullptr, &totals, 0, level, weapon)
        .total;
}

float LevelScaling::GetWeaponDamagePerMinute(const WeaponType* weapon, float factor) {
    if (!weapon) return 0.0f;
    const WeaponParameters& w = weapon->parameters;
    // Interval, clip, reload, damage and critical chance are all taken at weapon level 1, by the
    // same steps as the per-level formulas but without actor multipliers, rounding or the interval
    // floor.
    float T = w.shot_interval - K(WEAPON_SHOT_INTERVAL_DECREASE) * w.shot_interval;
    float average = T;
    // A burst has one full interval and short delays between its other shots: T = 0.6, delay 0.1
    // and size 3 average (0.6 + 0.2) / 3, about 0.27 s per shot.
    if (w.burst_size >= 2) average = (T + (float)(w.burst_size - 1) * w.burst_delay) / (float)w.burst_size;
    float perLevel = K(WEAPON_CLIP_SIZE_INCREASE) * w.clip_size;
    float clip = w.clip_size + (perLevel >= 1.0f ? perLevel : 1.0f);
    float reload = w.reload_time - K(WEAPON_RELOAD_TIME_DECREASE) * w.reload_time;
    // Mean time per shot over a whole clip, where the reload takes the place of one interval. T =
    // 0.2, a clip of 10 and a reload of 1.5 give 0.2 - 0.02 + 0.15 = 0.33 s, about 182 shots a
    // minute.
    float denominator = average - T / clip + reload / clip;
    // A weapon without time between shots (or a broken one) has no meaningful rate.
    if (!(denominator > 0.0f) || !std::isfinite(denominator)) return 0.0f;
    float rate = 60.0f / denominator;
    // Negative means no explosion; only a positive value from the projectile's type replaces it.
    float explosion = -1.0f;
    if ((w.type == WEAPON_TYPE_GRENADE || w.type == WEAPON_TYPE_MISSILE) && weapon->projectileActorType) {
        CindervaleActorAttributesData* data = CindervaleActorAttributesData::OfType(weapon->projectileActorType);
        if (data && data->explosion_damage > 0.0f) explosion = data->explosion_damage;
    }
    float damage = w.damage * (1.0f + K(WEAPON_DAMAGE_INCREASE));
    if (explosion > 0.0f) damage += explosion;
    float crit = w.crit_chance + K(WEAPON_CRIT_CHANCE_INCREASE) * w.crit_chance;
    float shots = (float)w.projectiles_per_shot * factor;
    float result = rate * shots * (1.0f - crit) * damage;
    // For weapons without an explosion a critical shot counts three times: a chance of 0.1 gives
    // 0.9 + 0.3 = 1.2 times the plain damage.
    if (!(explosion > 0.0f)) result += rate * shots * 3.0f * crit * damage;
    return result;
}

float LevelScaling::GetDPSForWeaponWithName(const char* name) {
    if (!name || !*name) return 0.0f;
    // The constant is 1/60, turning damage per minute into damage per second.
    return GetWeaponDamagePerMinute(WeaponType::Get(name), 1.0f) * 0.016666668f;
}

float LevelScaling::GetHealthIncrease(int level) { return (float)level * (0.01f * K(HEALTH_INCREASE_PER_100)); }
// Here the slot is what 100 levels add on top of 1, unlike in Per100: 1.6 gives 2.6 at level 100.
float LevelScaling::GetCriticalMultiplier(int level) {
    return 1.0f + (float)level * (0.01f * K(CRITICAL_MULTIPLIER_PER_100));
}
float LevelScaling::GetDamageMultiplier(int level) { return Per100(DAMAGE_MULTIPLIER_PER_100, level); }
float LevelScaling::GetExplosivesDamageScaling(int level) { return Per100(EXPLOSIVES_PER_100, level); }
float LevelScaling::GetProjectilesScaling(int level) { return Per100(PROJECTILES_PER_100, level); }
float LevelScaling::GetProjectilesMultiplier(int level) { return Per100(PROJECTILES_PER_100, level); }

// Stores the derived value beside the level, and the breakdowns read that stored value. After the
// level tuning changes, set the levels again or they keep the old multipliers. An unknown category
// changes nothing.
void LevelScaling::SetCategoryLevel(StatLevels* levels, const char* category, int level) {
    if (!levels || !category) return;
    if (strcmp(category, "HEALTH") == 0) {
        levels->health_level = level;
        levels->health_increase = GetHealthIncrease(level);
    } else if (strcmp(category, "CRITS") == 0) {
        levels->crits_level = level;
        levels->critical_multiplier = GetCriticalMultiplier(level);
    } else if (strcmp(category, "DAMAGE") == 0) {
        levels->damage_level = level;
        levels->damage_multiplier = GetDamageMultiplier(level);
    } else if (strcmp(category, "SLOTS") == 0) {
        levels->enhancement_slots = level;
    }
}

// Slots are the one category that does not start at 0.
int LevelScaling::GetStartSlots(const char* category) {
    if (!category || strcmp(category, "SLOTS") != 0) return 0;
    return s_intReader ? s_intReader("ENHANCEMENTS_SLOTS_AT_START", 3) : 3;
}

StatInfo LevelScaling::GetStatInfo(const char* id) {
    StatInfo info;
    if (!id) return info;
    DMArray* stats = DataManager::GetArray(StatsPath().c_str(), "STATS");
    if (!stats) return info;
    for (int i = 0; i < stats->GetNumberOfNodes(); ++i) {
        DMNode* node = stats->GetNodeByIndex(i);
        const char* nodeId = node ? node->GetValue("id") : nullptr;
        // The first node with the id wins; if none matches, the caller gets a default StatInfo.
        if (!nodeId || strcmp(nodeId, id) != 0) continue;
        const char* title = node->GetValue("title");
        const char* description = node->GetValue("description");
        const char* icon = node->GetValue("icon");
        info.id.Set(nodeId);
        info.title.Set(title ? title : "");
        info.description.Set(description ? description : "");
        info.icon.Set(icon ? icon : "");
        break;
    }
    return info;
}

nArray<StatInfo> LevelScaling::GetStatList(int flags) {
    nArray<StatInfo> list;
    DMArray* stats = DataManager::GetArray(StatsPath().c_str(), "STATS");
    if (!stats) return list;
    for (int i = 0; i < stats->GetNumberOfNodes(); ++i) {
        DMNode* node = stats->GetNodeByIndex(i);
        if (!node) continue;
        const char* upgradeable = node->GetValue("upgradeable");
        // Bit 0 of the flags keeps only upgradeable stats. A node without the attribute counts as
        // upgradeable; only a present value that is not true drops it.
        if ((flags & 1) && upgradeable && !IsTruthText(upgradeable)) continue;
        list.Add(GetStatInfo(node->GetValue("id")));
    }
    return list;
}

void LevelScaling::SetDataFolder(const char* folder) { s_folder = folder ? folder : ""; }

// Base 30 with a stored multiplier of 3.5 gives an upgrade part of 75, and a role of 1.2 adds 21
// on the sum of 105, for a total of 126. Without a weapon the base is 100 and is taken off at the
// end, so the total reads as a percentage bonus: 3.5 alone gives 250.
StatBreakdown ComputeDamageBreakdown(const StatLevels* levels, const RoleMultipliers* role, int extra_levels,
                                     int weapon_level, const WeaponType* weapon) {
    StatBreakdown b;
    b.base = weapon ? LevelScaling::GetWeaponDamage(weapon, weapon_level) : 100.0f;
    if (levels) {
        int level = levels->damage_level + extra_levels;
        b.upgrade_part = b.base * (levels->damage_multiplier - 1.0f);
        // What the extra levels would add beyond the current upgrade; it is for information and
        // not part of the total. With base 30, going from level 50 to 51 raises the multiplier
        // from 3.5 to 3.55, a gain of 1.5.
        b.next_level_part = b.base * (LevelScaling::GetDamageMultiplier(level) - 1.0f) - b.upgrade_part;
        b.explosives_increase = LevelScaling::GetExplosivesDamageScaling(level) - 1.0f;
        b.projectiles_increase = LevelScaling::GetProjectilesScaling(level) - 1.0f;
        b.projectiles_multiplier_increase = LevelScaling::GetProjectilesMultiplier(level) - 1.0f;
    }
    float sum = b.base + b.upgrade_part;
    if (role) {
        b.role_part = sum * (role->damage_multiplier - 1.0f);
        b.explosives_increase *= role->damage_multiplier;
        b.projectiles_increase *= role->damage_multiplier;
        b.projectiles_multiplier_increase *= role->damage_multiplier;
    }
    b.total = sum + b.role_part;
    if (!weapon) b.total -= 100.0f;
    return b;
}

StatBreakdown ComputeCritChanceBreakdown(const StatLevels* levels, const RoleMultipliers* role,
                                         const EnhancementTotals* enhancements, int extra_levels, int weapon_level,
                                         const WeaponType* weapon) {
    StatBreakdown b;
    b.base = weapon ? LevelScaling::GetWeaponCritChance(weapon, weapon_level) : 100.0f;
    if (levels) {
        b.upgrade_part = b.base * (levels->critical_multiplier - 1.0f);
        b.next_level_part =
            b.base * (LevelScaling::GetCriticalMultiplier(levels->crits_level + extra_levels) - 1.0f) - b.upgrade_part;
    }
    if (role) b.role_part = (b.base + b.upgrade_part) * (role->critical_chance_multiplier - 1.0f);
    float sum = b.base + b.upgrade_part + b.role_part;
    if (enhancements) b.enhancement_part = sum * (enhancements->critical_chance_multiplier - 1.0f);
    b.total = sum + b.enhancement_part;
    // The cap applies to real weapons only, since the form without a weapon is a percentage bonus.
    // It changes just the total, so the parts may add up to more than 0.9.
    if (!weapon)
        b.total -= 100.0f;
    else if (b.total > 0.9f)
        b.total = 0.9f;
    return b;
}
