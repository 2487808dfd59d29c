/*
 * Turns medal keys of the form TYPE=first=second into MissionMedal entries and checks what comes
 * out: type, parameters, text, reward and icon drawing. Each test starts in a fresh data folder
 * that gets the shipped medals file, and asks one MissionMedals object, which keeps its entries by
 * key. Two settings outlive a test, the platform features and the ability folder, so whatever a
 * test changes there has to be taken back before the next one runs.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../render/UIIconEffectSpy.h"
#include "MissionsTestSupport.h"
#include "player/AbilityDefinition.h"
#include "core/EngineFlags.h"
#include "missions/KvornMetaState.h"
#include "missions/MissionInfo.h"
#include "missions/MissionMedals.h"
#include "ui/ScreenManager.h"

namespace {

class MissionMedalsTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = mtest::Start();
        mtest::CopyShipped("kvorn/medals.xml");
    }
    // Taking back the feature text here, not at the end of the mobile test, also covers a failed
    // assertion. Otherwise SWIFT=100 could read 120 in whichever test runs next.
    void TearDown() override {
        VQI_SetFeatureText(VQ_FEATURES_PROGRAM, nullptr);
        mtest::Finish();
    }
    // The framework builds a new fixture for each test, so the entry count starts from zero each
    // time.
    MissionMedals medals;
    std::string folder;
};

// The key is split at '='. In "KILL_X_ENEMIES=7=extra=more" the first parameter is "7", the second
// "extra", and the rest is ignored. A parameter that is no number, such as DECOY, has the value 0,
// and a missing one leaves its place in the text empty, hence the two spaces in "Kill  enemies".
// Unknown and empty keys still get an entry, but their parameters are dropped.
TEST_F(MissionMedalsTest, KeysGiveTypesParametersTextsAndRewards) {
    struct Row {
        const char* key;
        int32_t type;
        const char* first;
        int32_t value;
        const char* second;
        const char* description;
        int32_t reward;
    } rows[] = {
        {"SWIFT=100", MEDAL_SWIFT, "100", 100, "", "Finish within 100 seconds", 200},
        {"KILL_X_ENEMIES=", MEDAL_KILL_X_ENEMIES, "", 0, "", "Kill  enemies", 300},
        {"KILL_X_ENEMIES=7=extra=more", MEDAL_KILL_X_ENEMIES, "7", 7, "extra", "Kill 7 enemies", 300},
        {"ELIMINATE_TARGETS", MEDAL_ELIMINATE_TARGETS, "", 0, "", "Eliminate every target", 1000},
        {"NOT_A_MEDAL=3", MEDAL_UNKNOWN, "", 0, "", "", 1000},
        {"", MEDAL_UNKNOWN, "", 0, "", "", 1000},
        {"USE_ABILITY_X=DECOY", MEDAL_USE_ABILITY_X, "DECOY", 0, "", "Finish with DECOY equipped", 300},
    };
    for (const Row& row : rows) {
        MissionMedal* medal = medals.GetMedal(row.key);
        ASSERT_NE(medal, nullptr);
        EXPECT_EQ(medal->key, row.key);
        EXPECT_EQ(medal->type, row.type) << row.key;
        EXPECT_EQ(medal->first_parameter, row.first) << row.key;
        EXPECT_EQ(medal->first_value, row.value) << row.key;
        EXPECT_EQ(medal->second_parameter, row.second) << row.key;
        EXPECT_EQ(medal->description, row.description) << row.key;
        EXPECT_EQ(medal->reward_credits, row.reward) << row.key;
    }
}

TEST_F(MissionMedalsTest, AnAbilityMedalNamesTheAbilityByItsTitle) {
    mtest::Write("abilities/abilities.xml",
                 mtest::Xml("<array id=\"ABILITIES\"><node id=\"DASH\" title=\"Dash\" /></array>"));
    AbilityDefinition::SetDataFolder(folder.c_str());
    EXPECT_EQ(medals.GetMedal("USE_ABILITY_X=DASH")->description, "Finish with Dash equipped");
    // An ability that the file does not define is shown by its id.
    EXPECT_EQ(medals.GetMedal("USE_ABILITY_X=NOPE")->description, "Finish with NOPE equipped");
    AbilityDefinition::SetDataFolder("");
}

// Entries are told apart by the whole key, so three requests with two different keys leave two
// entries. The pointer a is read again after b was added, so entries must not move as the
// collection grows.
TEST_F(MissionMedalsTest, EqualKeysShareOneEntryAndParametersMakeTwo) {
    MissionMedal* a = medals.GetMedal("KILL_X_ENEMIES=12");
    EXPECT_EQ(medals.GetMedal("KILL_X_ENEMIES=12"), a);
    MissionMedal* b = medals.GetMedal("KILL_X_ENEMIES=13");
    EXPECT_NE(a, b);
    EXPECT_EQ(a->type, b->type);
    EXPECT_EQ(medals.GetNumberOfMedals(), 2);
    // Even a 600-character key is kept whole enough to be found again as the same unknown entry.
    std::string huge(600, 'X');
    MissionMedal* broken = medals.GetMedal(huge.c_str());
    EXPECT_EQ(broken->type, MEDAL_UNKNOWN);
    EXPECT_EQ(medals.GetMedal(huge.c_str()), broken);
}

// Time limits grow by a fifth (100 to 120, 10 to 12), while survival shrinks from 30 to 22, which
// fits three quarters, 22.5, with the fraction cut off. The text uses the changed number. Kill
// counts and weapon paths stay as written.
TEST_F(MissionMedalsTest, MobilePlatformsStretchTimeLimitsAndShortenSurvival) {
    VQI_SetFeatureText(VQ_FEATURES_PROGRAM, "MOBILE");
    MissionMedal* swift = medals.GetMedal("SWIFT=100");
    EXPECT_EQ(swift->first_parameter, "120");
    EXPECT_EQ(swift->first_value, 120);
    MissionMedal* survive = medals.GetMedal("SURVIVE_X_SECONDS=30");
    EXPECT_EQ(survive->first_parameter, "22");
    EXPECT_EQ(survive->description, "Survive 22 seconds");
    EXPECT_EQ(medals.GetMedal("KILL_ALL_ENEMIES_WITHIN_X_SECONDS=10")->first_value, 12);
    EXPECT_EQ(medals.GetMedal("KILL_X_ENEMIES=10")->first_value, 10);
    EXPECT_EQ(medals.GetMedal("USE_WEAPON_X=weapons/pistol.xml")->first_parameter, "weapons/pistol.xml");
}

TEST_F(MissionMedalsTest, EveryShippedMedalTypeIsKnownAndHasItsIcon) {
    for (int type = 1; type < MEDAL_TYPE_COUNT; ++type) {
        const char* name = MissionMedals::TypeName(type);
        EXPECT_EQ(MissionMedals::TypeFromName(name), type);
        EXPECT_EQ(medals.GetMedal(name)->type, type) << name;
    }
    // TypeFromName takes the bare name only; splitting off the parameter is left to GetMedal.
    EXPECT_EQ(MissionMedals::TypeFromName("SWIFT=3"), MEDAL_UNKNOWN);
}

// The row is centred on half of 200 and its places are 17 apart. Four goals span three gaps, 51,
// so the first sits 25.5 left of 100. The skipped goal leaves no hole in the middle: its unused
// place falls at the right end, where x would be 125.5.
TEST_F(MissionMedalsTest, ARowSkipsNoneGoalsButCountsThemInItsWidth) {
    std::vector<float> xs =
        MissionMedals::MedalRowPositions({MEDAL_SWIFT, MEDAL_NONE, MEDAL_LOOTER, MEDAL_UNTOUCHED}, 200.0f);
    ASSERT_EQ(xs.size(), 3u);
    EXPECT_FLOAT_EQ(xs[0], 100.0f - 25.5f);
    EXPECT_FLOAT_EQ(xs[1], 100.0f - 8.5f);
    EXPECT_FLOAT_EQ(xs[2], 100.0f + 8.5f);
    EXPECT_TRUE(MissionMedals::MedalRowPositions({}, 200.0f).empty());
}

// The call lists are compared in full, so order counts too. The shader has to be set before the
// panel and icon are drawn and removed after them, and the dimmed colour has to go back to 1 1 1
// so that later drawing is not tinted.
TEST_F(MissionMedalsTest, AnEarnedMedalShimmersThroughTheIconEffectAndAnOpenOneIsDimmed) {
    const std::string panel = "kvorn/medal-gfx/medal-panel-large.png";
    struct Row {
        bool achieved, effects;
        std::vector<std::string> calls;
    } rows[] = {
        // Phase of the UI clock (3100 ms: 0.55), the medal's icon given to the icon effect.
        {true,
         true,
         {"colour 1 1 1", "shader Icon", "keys Icon 0.55 1", "keys Text 0.55 1", "draw " + panel + " 7 8 0 0.5",
          "draw medal 7 8 0 0.5", "shader none"}},
        {true, false, {"colour 1 1 1", "draw " + panel + " 7 8 0 0.5", "draw medal 7 8 0 0.5"}},
        {false, true, {"colour 0.7 0.5 0.4", "draw " + panel + " 7 8 0 0.5", "draw medal 7 8 0 0.5", "colour 1 1 1"}},
    };
    for (const Row& row : rows) {
        UIIconEffectSpy spy(row.effects);
        ScreenManager::Data().ui_clock_ms = 3100;
        medals.LoadIcons();
        MissionMedal medal;
        medal.icon = spy.Bitmap("medal");
        medals.DrawMedalIcon(&medal, row.achieved, 7.0f, 8.0f, 0.5f);
        EXPECT_EQ(spy.Take(), row.calls) << row.achieved << row.effects;
    }
    // The UI clock is shared by the whole program, so it must not stay at 3100.
    ScreenManager::Data().ui_clock_ms = 0;
}

}  // namespace
