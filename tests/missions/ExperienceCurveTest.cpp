/*
 * Checks the conversion between experience and levels, the expansion of text tags, and the
 * explosives multiplier when there is no hero. The curve is shared static state computed from the
 * game settings, so a changed settings file takes effect through GameSettings::Reload followed by
 * ExperienceCurve::Load, in that order.
 */
#include <gtest/gtest.h>

#include "../script/LuaTestSupport.h"
#include "../support/EngineTestSupport.h"
#include "MissionsTestSupport.h"
#include "framework/GameSettings.h"
#include "missions/ExperienceCurve.h"

namespace {

class ExperienceCurveTest : public ::testing::Test {
protected:
    void SetUp() override { mtest::Start(); }
    void TearDown() override { mtest::Finish(); }
};

TEST_F(ExperienceCurveTest, LevelsFollowTheDefaultCurve) {
    struct Row {
        float xp;
        // Exactly 600 already reaches level 1. Level 2 needs about 2756.9, so 2756 falls short and
        // 2757 is enough. Negative experience counts as level 0, and a huge amount stops at the
        // largest int32_t instead of overflowing.
        int32_t level;
    } rows[] = {{0, 0}, {600, 1}, {2756, 1}, {2757, 2}, {-50, 0}, {1e30f, 2147483647}};
    for (const Row& row : rows) EXPECT_EQ(ExperienceCurve::GetLevelForExperience(row.xp), row.level) << row.xp;
    EXPECT_FLOAT_EQ(ExperienceCurve::GetExperienceForLevel(1), 600.0f);
    EXPECT_NEAR(ExperienceCurve::GetExperienceForLevel(2), 2756.9f, 0.1f);
}

TEST_F(ExperienceCurveTest, TheCurveComesFromTheGameSettings) {
    GameSettings::SetFolder("mem://xpsettings");
    luatest::WriteMemFile(
        "mem://xpsettings/game_settings.xml",
        "<?xml version=\"1.0\"?>\n<root><array id=\"MISC_SETTINGS\">"
        "<node id=\"XP_THEORETICAL_HP\" value=\"10\"/><node id=\"XP_KILLS_FIRST_LEVEL\" value=\"10\"/>"
        "<node id=\"XP_CURVE_STEEPNESS\" value=\"1\"/></array></root>");
    GameSettings::Reload();
    ExperienceCurve::Load();
    // 10 times 10 makes 100 experience for the first level, and a steepness of 1 makes the curve
    // linear: 250 / 100 = 2.5 gives level 2, and level 3 costs 300.
    EXPECT_EQ(ExperienceCurve::GetLevelForExperience(250), 2);
    EXPECT_FLOAT_EQ(ExperienceCurve::GetExperienceForLevel(3), 300.0f);
    // Zero hit points and zero steepness would leave nothing usable to divide by, so this file
    // tests the fallback.
    luatest::WriteMemFile("mem://xpsettings/game_settings.xml",
                          "<?xml version=\"1.0\"?>\n<root><array id=\"MISC_SETTINGS\">"
                          "<node id=\"XP_THEORETICAL_HP\" value=\"0\"/><node id=\"XP_CURVE_STEEPNESS\" value=\"0\"/>"
                          "</array></root>");
    GameSettings::Reload();
    LogCapture log;
    // Loading twice with the same broken settings must not repeat the report.
    ExperienceCurve::Load();
    ExperienceCurve::Load();
    EXPECT_EQ(log.Count("make no curve"), 1) << log.All();               // reported once
    EXPECT_EQ(ExperienceCurve::GetLevelForExperience(250), 2147483647);  // broken settings saturate
    EXPECT_EQ(ExperienceCurve::GetLevelForExperience(0), 0);
    GameSettings::ResetForTests();
}

TEST_F(ExperienceCurveTest, TagsExpandUnlessPlainKeepsTheColours) {
    EXPECT_EQ(ExpandTextMarkup("Press |FIRE_BUTTON| for |color|damage|colorend|", false),
              "Press the |#00ff00|FIRE|#ffffff| button for |#00ff00|damage|#ffffff|");
    // The plain flag leaves the color and colorend tags as they are, but the button tag still
    // expands with its own colours.
    EXPECT_EQ(ExpandTextMarkup("Press |FIRE_BUTTON| for |color|damage|colorend|", true),
              "Press the |#00ff00|FIRE|#ffffff| button for |color|damage|colorend|");
    EXPECT_EQ(ExpandTextMarkup("|credits| and |health| |health|", false),
              "|shader='shaders/ui-icon.xml'||img color=#ffffff src='ui/gfx/credits.png'||shader='NULL'| and "
              "|shader='shaders/ui-icon.xml'||img color=#ffffff src='ui/gfx/health-icon.png'||shader='NULL'| "
              "|shader='shaders/ui-icon.xml'||img color=#ffffff src='ui/gfx/health-icon.png'||shader='NULL'|");
    EXPECT_EQ(ExpandTextMarkup("no tags here", false), "no tags here");
    // Null text gives an empty string.
    EXPECT_EQ(ExpandTextMarkup(nullptr, false), "");
    // Neighbouring tags expand independently and no space is added between them, hence
    // "buttonthe".
    EXPECT_EQ(ExpandTextMarkup("|ABILITY_BUTTON||MELEE_BUTTON|", true),
              "the |#00ff00|SPECIAL|#ffffff| buttonthe |#00ff00|MELEE|#ffffff| button");
}

TEST_F(ExperienceCurveTest, ExplosivesMultiplierIsOneWithoutAHero) {
    // Without a hero the factor is neutral, so multiplying by it leaves the damage unchanged.
    EXPECT_FLOAT_EQ(GetPlayerExplosivesDamageMultiplier(nullptr), 1.0f);
}

}  // namespace
