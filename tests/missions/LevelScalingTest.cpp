#include <gtest/gtest.h>

#include <cmath>

#include "../script/LuaTestSupport.h"
#include "MissionsTestSupport.h"
#include "actors/LevelScaling.h"
#include "actors/WeaponType.h"
#include "framework/GameSettings.h"

namespace {

class LevelScalingTest : public ::testing::Test {
protected:
    void SetUp() override { mtest::Start(); }
    void TearDown() override { mtest::Finish(); }

    // Takes five floats in a fixed order, so swapped arguments would still compile. One projectile
    // and a burst of one keep damage per shot equal to the damage argument, which the
    // damage-per-minute arithmetic relies on.
    static WeaponType Weapon(float damage, float crit, float shot, float clip, float reload) {
        WeaponType w;
        w.parameters.damage = damage;
        w.parameters.crit_chance = crit;
        w.parameters.shot_interval = shot;
        w.parameters.clip_size = clip;
        w.parameters.reload_time = reload;
        w.parameters.projectiles_per_shot = 1;
        w.parameters.burst_size = 1;
        w.parameters.type = WEAPON_TYPE_PROJECTILE;
        return w;
    }
};

TEST_F(LevelScalingTest, PerLevelWeaponFormulasWithTheDefaults) {
    WeaponType w = Weapon(10, 0.1f, 0.3f, 30, 2);
    // Damage gains a tenth of its base per level: 10 * (1 + 3 * 0.1) = 13.
    EXPECT_FLOAT_EQ(LevelScaling::GetWeaponDamage(&w, 3), 13.0f);
    EXPECT_FLOAT_EQ(LevelScaling::GetWeaponCritChance(&w, 2), 0.18f);
    EXPECT_FLOAT_EQ(LevelScaling::GetClipSize(&w, 1, nullptr), 36.0f);
    WeaponType small = Weapon(1, 0, 0.3f, 2, 1);
    // A fifth more of 2 rounds is only 2.4, yet 3 is expected, so a small clip still gains a whole
    // round.
    EXPECT_FLOAT_EQ(LevelScaling::GetClipSize(&small, 1, nullptr), 3.0f);
    // Here levels shrink the value, by 5% of the base each: 0.3 * (1 - 2 * 0.05) = 0.27. Reload
    // loses 10% per level, so 2 becomes 1.8.
    EXPECT_FLOAT_EQ(LevelScaling::GetShotInterval(&w, 2, nullptr), 0.27f);
    EXPECT_FLOAT_EQ(LevelScaling::GetReloadTime(&w, 1, nullptr), 1.8f);
}

TEST_F(LevelScalingTest, ShotIntervalsAndReloadsHaveALowerBound) {
    WeaponType w = Weapon(10, 0.1f, 0.3f, 30, 2);
    // At level 30 the linear formula gives 0.3 * (1 - 1.5), which is negative, so the floor of
    // 0.01 must take over. Reload would be negative too, but its floor is zero.
    EXPECT_GE(LevelScaling::GetShotInterval(&w, 30, nullptr), LevelScaling::kMinimumShotInterval);
    EXPECT_FLOAT_EQ(LevelScaling::GetShotInterval(&w, 30, nullptr), 0.01f);
    EXPECT_FLOAT_EQ(LevelScaling::GetReloadTime(&w, 30, nullptr), 0.0f);
    // NaN fails ordinary comparisons, so a clamp written the wrong way round would let it through;
    // the result must still be the floor.
    EXPECT_FLOAT_EQ(LevelScaling::ShotIntervalAt(0.3f, 1, std::nanf(""), 1.0f), 0.01f);
}

TEST_F(LevelScalingTest, PerHundredLevelFormulas) {
    EXPECT_FLOAT_EQ(LevelScaling::GetHealthIncrease(50), 400.0f);
    // The bonus above 1 grows in proportion to level: 1.6 at level 100, so half of that at 50
    // gives 1.8. Damage works alike, with 5 at level 100 and 2.5 at 50.
    EXPECT_FLOAT_EQ(LevelScaling::GetCriticalMultiplier(50), 1.8f);
    EXPECT_FLOAT_EQ(LevelScaling::GetDamageMultiplier(50), 3.5f);
    EXPECT_FLOAT_EQ(LevelScaling::GetExplosivesDamageScaling(50), 1.0f);
    EXPECT_FLOAT_EQ(LevelScaling::GetProjectilesScaling(50), 1.0f);
    EXPECT_FLOAT_EQ(LevelScaling::GetCriticalMultiplier(100), 2.6f);
    EXPECT_FLOAT_EQ(LevelScaling::GetDamageMultiplier(100), 6.0f);
}

TEST_F(LevelScalingTest, CategoryLevelsChangeOnlyTheirOwnFields) {
    StatLevels levels;
    // None of these three calls may touch the slots or the damage multiplier, including the one
    // with a null category.
    LevelScaling::SetCategoryLevel(&levels, "ENERGY", 40);
    LevelScaling::SetCategoryLevel(&levels, "energy", 40);
    LevelScaling::SetCategoryLevel(&levels, nullptr, 40);
    EXPECT_EQ(levels.enhancement_slots, 3);
    EXPECT_FLOAT_EQ(levels.damage_multiplier, 1.0f);
    // The level becomes the slot count itself; it is not added to the starting 3.
    LevelScaling::SetCategoryLevel(&levels, "SLOTS", 5);
    EXPECT_EQ(levels.enhancement_slots, 5);
    EXPECT_EQ(levels.health_level, 0);
    LevelScaling::SetCategoryLevel(&levels, "DAMAGE", 50);
    EXPECT_FLOAT_EQ(levels.damage_multiplier, 3.5f);
    EXPECT_EQ(LevelScaling::GetStartSlots("SLOTS"), 3);
    EXPECT_EQ(LevelScaling::GetStartSlots("HEALTH"), 0);
}

TEST_F(LevelScalingTest, Breakdowns) {
    StatBreakdown none = ComputeDamageBreakdown(nullptr, nullptr, 0, 0, nullptr);
    // Without a weapon the base is 100, so the parts read as percentages. The total holds only the
    // bonuses: a role multiplier of 1.5 gives 50, not 150.
    EXPECT_FLOAT_EQ(none.base, 100.0f);
    EXPECT_FLOAT_EQ(none.total, 0.0f);
    RoleMultipliers role{1.5f, 1.0f};
    StatBreakdown roleOnly = ComputeDamageBreakdown(nullptr, &role, 0, 0, nullptr);
    EXPECT_FLOAT_EQ(roleOnly.role_part, 50.0f);
    EXPECT_FLOAT_EQ(roleOnly.total, 50.0f);
    EXPECT_FLOAT_EQ(roleOnly.explosives_increase, 1.5f);
    EXPECT_FLOAT_EQ(roleOnly.projectiles_increase, 1.5f);
    EXPECT_FLOAT_EQ(roleOnly.projectiles_multiplier_increase, 1.5f);

    WeaponType w = Weapon(10, 0.5f, 0.3f, 30, 2);
    EnhancementTotals doubled;
    doubled.critical_chance_multiplier = 2.0f;
    EXPECT_FLOAT_EQ(ComputeCritChanceBreakdown(nullptr, nullptr, &doubled, 0, 0, &w).total, 0.9f);
    // Doubling adds 100% of the base, and the total is again that bonus alone, not 200.
    StatBreakdown bare = ComputeCritChanceBreakdown(nullptr, nullptr, &doubled, 0, 0, nullptr);
    EXPECT_FLOAT_EQ(bare.base, 100.0f);
    EXPECT_FLOAT_EQ(bare.enhancement_part, 100.0f);
    EXPECT_FLOAT_EQ(bare.total, 100.0f);

    StatLevels levels;
    LevelScaling::SetCategoryLevel(&levels, "DAMAGE", 10);
    StatBreakdown now = ComputeDamageBreakdown(&levels, nullptr, 0, 0, &w);
    // Asking for one further level fills only the preview part; the total must stay at the current
    // level's value.
    StatBreakdown next = ComputeDamageBreakdown(&levels, nullptr, 1, 0, &w);
    EXPECT_FLOAT_EQ(now.next_level_part, 0.0f);
    EXPECT_GT(next.next_level_part, 0.0f);
    EXPECT_FLOAT_EQ(next.total, now.total);
}

TEST_F(LevelScalingTest, DamagePerMinute) {
    WeaponType w = Weapon(10, 0, 0.3f, 30, 2);
    // One level applied to each number: interval 0.285, clip 36, reload 1.8, damage 11. A clip has
    // 35 gaps between shots and one reload, so the average time per shot is 0.285 * 35/36 +
    // 1.8/36, about 0.327, or roughly 183 shots a minute.
    float T = 0.3f - 0.05f * 0.3f;
    float rate = 60.0f / (T - T / 36.0f + 1.8f / 36.0f);
    EXPECT_NEAR(LevelScaling::GetWeaponDamagePerMinute(&w, 1.0f), rate * 11.0f, 0.01f);
    // A weapon whose time between shots is gone has no rate rather than a division by zero.
    WeaponType instant = Weapon(10, 0, 0, 30, 0);
    EXPECT_FLOAT_EQ(LevelScaling::GetWeaponDamagePerMinute(&instant, 1.0f), 0.0f);
    WeaponType negative = Weapon(10, 0, -1, 30, 0);
    EXPECT_FLOAT_EQ(LevelScaling::GetWeaponDamagePerMinute(&negative, 1.0f), 0.0f);
    EXPECT_FLOAT_EQ(LevelScaling::GetDPSForWeaponWithName(nullptr), 0.0f);
}

TEST_F(LevelScalingTest, TuningComesFromTheGameSettings) {
    GameSettings::SetFolder("mem://tuning");
    luatest::WriteMemFile("mem://tuning/game_settings.xml",
                          "<?xml version=\"1.0\"?>\n<root><array id=\"MISC_SETTINGS\"><node "
                          "id=\"WEAPON_DAMAGE_INCREASE_PERCENTAGE_PER_LEVEL\" "
                          "value=\"0.5\"/><node id=\"DAMAGE_MULTIPLIER_PER_100_LEVELS\" value=\"11\"/>"
                          "<node id=\"ENHANCEMENTS_SLOTS_AT_START\" value=\"4\"/></array></root>");
    GameSettings::Reload();
    WeaponType w = Weapon(10, 0, 0.3f, 30, 2);
    LevelScaling::LoadWeaponTuning();  // no reader yet: defaults kept
    EXPECT_FLOAT_EQ(LevelScaling::GetWeaponDamage(&w, 1), 11.0f);
    LevelScaling::SetSettingReaders(GameSettings::GetFloat, GameSettings::GetInt);
    LevelScaling::LoadWeaponTuning();
    // The loaded 0.5 replaces the default 0.1, so one level now gives 10 * 1.5.
    EXPECT_FLOAT_EQ(LevelScaling::GetWeaponDamage(&w, 1), 15.0f);
    // Loading weapon tuning leaves level tuning alone, so the multiplier is still the default
    // until LoadLevelTuning runs.
    EXPECT_FLOAT_EQ(LevelScaling::GetDamageMultiplier(100), 6.0f);
    LevelScaling::LoadLevelTuning();
    // The setting is the multiplier reached at level 100, not an amount added to 1.
    EXPECT_FLOAT_EQ(LevelScaling::GetDamageMultiplier(100), 11.0f);
    EXPECT_EQ(LevelScaling::GetStartSlots("SLOTS"), 4);
    // The checks above are all EXPECT, which carry on after a failure, so this reset is still
    // reached.
    GameSettings::ResetForTests();
}

TEST_F(LevelScalingTest, StatsCatalogue) {
    LevelScaling::SetDataFolder("mem://statsdata");
    luatest::WriteMemFile(
        "mem://statsdata/stats/stats.xml",
        "<?xml version=\"1.0\"?>\n<root><array id=\"STATS\"><node id=\"HEALTH\" title=\"Health\" icon=\"h.png\"/>"
        "<node id=\"ENERGY\" title=\"Energy\" upgradeable=\"false\"/>"
        "<node id=\"DAMAGE\" upgradeable=\"yes\"/><node id=\"CRITS\" upgradeable=\"TRUE\"/>"
        "</array></root>");
    StatInfo health = LevelScaling::GetStatInfo("HEALTH");
    EXPECT_STREQ(health.title.Get(), "Health");
    EXPECT_STREQ(health.description.Get(), "");
    EXPECT_STREQ(LevelScaling::GetStatInfo("health").id.Get(), "");
    EXPECT_EQ(LevelScaling::GetStatList(0).Count(), 4);
    nArray<StatInfo> upgradeable = LevelScaling::GetStatList(1);
    // ASSERT stops the test here on a wrong count, so the index below can't run past a shorter
    // array.
    ASSERT_EQ(upgradeable.Count(), 2);
    EXPECT_STREQ(upgradeable[1].id.Get(), "CRITS");
}

}  // namespace
