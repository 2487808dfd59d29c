#pragma once
// The numbers that turn upgrade levels into fighting strength: eleven tuning values from the game
// settings, the per-level weapon formulas, the per-100-levels stat formulas, the damage and
// critical-chance breakdowns, the expected damage rate of a weapon, and the stats catalogue
// ("stats/stats.xml"). Pure functions of their arguments and the tuning block, which starts with
// the defaults. Main thread.
#include <cstdint>

#include "core/nArray.h"
#include "core/nString.h"

class Actor;
class WeaponType;

// One entry of the stats catalogue.
struct StatInfo {
    nString id;
    nString title;
    nString description;
    nString icon;
};

// A hero's stat levels; the three derived values always follow their level's formula.
struct StatLevels {
    StatLevels();
    int32_t health_level;
    int32_t crits_level;
    int32_t damage_level;
    int32_t enhancement_slots;
    float health_increase;
    float critical_multiplier;
    float damage_multiplier;
};

// The multipliers of a player's current role level.
struct RoleMultipliers {
    float damage_multiplier;
    float critical_chance_multiplier;
};

// An actor's enhancement totals as the level formulas read them (each 1.0 without enhancements).
struct EnhancementTotals {
    EnhancementTotals();
    float shot_interval_factor;
    float clip_size_factor;
    float reload_time_factor;
    float critical_chance_multiplier;
};

// The nine parts of a damage or critical-chance breakdown.
struct StatBreakdown {
    StatBreakdown();
    float base;
    float upgrade_part;
    float next_level_part;
    float role_part;
    float enhancement_part;
    float total;
    float explosives_increase;
    float projectiles_increase;
    float projectiles_multiplier_increase;
};

class LevelScaling {
public:
    enum Slot {
        WEAPON_SHOT_INTERVAL_DECREASE = 0,
        WEAPON_DAMAGE_INCREASE,
        WEAPON_CLIP_SIZE_INCREASE,
        WEAPON_RELOAD_TIME_DECREASE,
        WEAPON_CRIT_CHANCE_INCREASE,
        HEALTH_INCREASE_PER_100,
        ENERGY_INCREASE_PER_100,
        CRITICAL_MULTIPLIER_PER_100,
        DAMAGE_MULTIPLIER_PER_100,
        EXPLOSIVES_PER_100,
        PROJECTILES_PER_100,
        SLOT_COUNT
    };
    // The shortest shot interval any formula gives (seconds): enough levels would otherwise make it
    // zero or negative, and a weapon would fire every frame or never.
    static constexpr float kMinimumShotInterval = 0.01f;

    // Where the tuning values are read: the game settings, installed by the game above this
    // library. Without a reader the loaders keep the defaults and say so once.
    typedef float (*FloatSettingReader)(const char* name, float fallback);
    typedef int32_t (*IntSettingReader)(const char* name, int32_t fallback);
    static void SetSettingReaders(FloatSettingReader floats, IntSettingReader ints);
    // Where the stat levels and role multipliers of the player behind an actor are read: the
    // player records (above this library) install it. It answers false for an actor no player
    // controls. Without a reader an actor that names a player gets neither, reported once.
    typedef bool (*PlayerStatsReader)(const Actor* actor, StatLevels* levels, RoleMultipliers* role);
    static void SetPlayerStatsReader(PlayerStatsReader reader);

    static void LoadWeaponTuning();  // slots 0-4
    static void LoadLevelTuning();   // slots 5-10
    static float GetTuning(int slot);
    static void SetTuning(int slot, float value);
    // Back to the defaults, readers and catalogue forgotten (tests).
    static void ResetForTests();

    static float GetWeaponDamage(const WeaponType* weapon, int level);
    static float GetWeaponCritChance(const WeaponType* weapon, int level);
    static float GetShotInterval(const WeaponType* weapon, int level, const Actor* actor);
    static float GetClipSize(const WeaponType* weapon, int level, const Actor* actor);
    static float GetReloadTime(const WeaponType* weapon, int level, const Actor* actor);
    // The same formulas on plain numbers: the type multiplier and the enhancement factor given.
    static float ShotIntervalAt(float shot_interval, int level, float type_multiplier, float enhancement_factor);
    static float ClipSizeAt(float clip_size, int level, float type_multiplier, float enhancement_factor);
    static float ReloadTimeAt(float reload_time, int level, float type_multiplier, float enhancement_factor);
    static float GetActorWeaponDamage(const WeaponType* weapon, int level, const Actor* actor);
    static float GetActorWeaponCritChance(const WeaponType* weapon, int level, const Actor* actor);
    static float GetWeaponDamagePerMinute(const WeaponType* weapon, float factor);
    static float GetDPSForWeaponWithName(const char* name);

    static float GetHealthIncrease(int level);
    static float GetCriticalMultiplier(int level);
    static float GetDamageMultiplier(int level);
    static float GetExplosivesDamageScaling(int level);
    static float GetProjectilesScaling(int level);
    static float GetProjectilesMultiplier(int level);

    static void SetCategoryLevel(StatLevels* levels, const char* category, int level);
    static int GetStartSlots(const char* category);
    static StatInfo GetStatInfo(const char* id);
    // Bit 0 of flags: only the upgradeable entries.
    static nArray<StatInfo> GetStatList(int flags);
    // The folder "stats/stats.xml" is read from ("" = the data packages; tests use mem://).
    static void SetDataFolder(const char* folder);
    // An actor's enhancement totals (1.0 each without an AI state).
    static EnhancementTotals GetEnhancementTotals(const Actor* actor);
};

StatBreakdown ComputeDamageBreakdown(const StatLevels* levels, const RoleMultipliers* role, int extra_levels,
                                     int weapon_level, const WeaponType* weapon);
StatBreakdown ComputeCritChanceBreakdown(const StatLevels* levels, const RoleMultipliers* role,
                                         const EnhancementTotals* enhancements, int extra_levels, int weapon_level,
                                         const WeaponType* weapon);
