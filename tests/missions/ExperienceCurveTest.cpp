#include <gtest/gtest.h>

#include "MissionsTestSupport.h"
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
        int32_t level;
    } rows[] = {{0, 0}, {600, 1}, {2756, 1}, {2757, 2}, {-50, 0}, {1e30f, 2147483647}};
    for (const Row& row : rows) EXPECT_EQ(ExperienceCurve::GetLevelForExperience(row.xp), row.level) << row.xp;
    EXPECT_FLOAT_EQ(ExperienceCurve::GetExperienceForLevel(1), 600.0f);
    EXPECT_NEAR(ExperienceCurve::GetExperienceForLevel(2), 2756.9f, 0.1f);
}

TEST_F(ExperienceCurveTest, TagsExpandUnlessPlainKeepsTheColours) {
    EXPECT_EQ(ExpandTextMarkup("Press |FIRE_BUTTON| for |color|damage|colorend|", false),
              "Press the |#00ff00|FIRE|#ffffff| button for |#00ff00|damage|#ffffff|");
    EXPECT_EQ(ExpandTextMarkup("Press |FIRE_BUTTON| for |color|damage|colorend|", true),
              "Press the |#00ff00|FIRE|#ffffff| button for |color|damage|colorend|");
    EXPECT_EQ(ExpandTextMarkup("|credits| and |health| |health|", false),
              "|shader='shaders/ui-icon.xml'||img color=#ffffff src='ui/gfx/credits.png'||shader='NULL'| and "
              "|shader='shaders/ui-icon.xml'||img color=#ffffff src='ui/gfx/health-icon.png'||shader='NULL'| "
              "|shader='shaders/ui-icon.xml'||img color=#ffffff src='ui/gfx/health-icon.png'||shader='NULL'|");
    EXPECT_EQ(ExpandTextMarkup("no tags here", false), "no tags here");
    EXPECT_EQ(ExpandTextMarkup(nullptr, false), "");
    EXPECT_EQ(ExpandTextMarkup("|ABILITY_BUTTON||MELEE_BUTTON|", true),
              "the |#00ff00|SPECIAL|#ffffff| buttonthe |#00ff00|MELEE|#ffffff| button");
}

TEST_F(ExperienceCurveTest, ExplosivesMultiplierIsOneWithoutAHero) {
    EXPECT_FLOAT_EQ(GetPlayerExplosivesDamageMultiplier(nullptr), 1.0f);
}

}  // namespace
