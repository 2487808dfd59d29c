/*
 * Loads missions from small XML catalogues and checks the goals, texts, difficulty and saved
 * progress that come out. Each test starts with the shipped medal and difficulty files; most then
 * write their own mission catalogue and call Load with a map, a mission id and a difficulty.
 * Several tests load repeatedly into the same object, so what an earlier mission left behind would
 * show up. Reports in the log count as results too, and LogMark is called ahead of the loads whose
 * reports matter. The last test stands apart and checks the choice of input device.
 */
#include <gtest/gtest.h>

#include <string>

#include "../script/LuaTestSupport.h"
#include "MissionsTestSupport.h"
#include "missions/KvornMetaState.h"
#include "missions/MissionInfo.h"
#include "missions/MissionLogic.h"
#include "missions/MissionMedals.h"

namespace {

using luatest::LogContains;
using luatest::LogCount;
using luatest::LogMark;

class MissionInfoTest : public ::testing::Test {
protected:
    // Start has to come first, as the copies and all later writes go into the environment it sets
    // up. A test that needs other difficulty data writes over the copied file before its first
    // Load.
    void SetUp() override {
        mtest::Start();
        mtest::CopyShipped("kvorn/medals.xml");
        mtest::CopyShipped("kvorn/difficulty.xml");
    }
    void TearDown() override { mtest::Finish(); }

    // Writes both map arrays each time, so SECRETS exists, though empty, when a test gives no
    // secret missions. The nodes are pasted in as raw XML.
    void Missions(const std::string& nodes, const std::string& secrets = "") {
        mtest::Write("kvorn/missions.xml", mtest::Xml("<array id=\"MAIN\">\n" + nodes +
                                                      "</array>\n<array id=\"SECRETS\">\n" + secrets + "</array>\n"));
    }

    // meta and medals are declared before info, which holds their addresses: they are constructed
    // before it and destroyed after it.
    KvornMetaState meta;
    MissionMedals medals;
    MissionInfo info{&meta, &medals};
};

TEST_F(MissionInfoTest, GoalsAreTheFirstThreeMedalsAndFewerAreReported) {
    Missions(
        "<node id=\"five\" medals_0=\"SWIFT=60,UNTOUCHED,LOOTER,SAVIOR,UNSEEN\"/>\n"
        "<node id=\"one\" medals_0=\"UNTOUCHED\"/>\n<node id=\"none\" medals_0=\"\"/>\n"
        "<node id=\"ten\" medals_0=\"A,B,C,D,E,F,G,H,I,J\"/>\n");
    LogMark();
    info.Load("MAIN", "five", 0);
    ASSERT_EQ(info.goals.size(), 3u);
    // Goals keep the order of the medal list, so LOOTER is third, and SAVIOR and UNSEEN are cut
    // off without a report.
    EXPECT_EQ(info.goals[2].medal->key, "LOOTER");
    EXPECT_EQ(info.goals[2].index, 2);
    EXPECT_EQ(info.goals[0].text, "Finish within 60 seconds");
    // The template keeps its placeholder next to the filled text, so that a text can be filled
    // again later with another number.
    EXPECT_EQ(info.goals[0].template_text, "Finish within {PARM0} seconds");
    EXPECT_EQ(info.main_objective_text, "Finish within 60 seconds");  // no main objective name: goal 0's text
    EXPECT_FALSE(LogContains("insted of required"));
    info.Load("MAIN", "one", 0);
    ASSERT_EQ(info.goals.size(), 1u);
    EXPECT_TRUE(LogContains("Mission one in map MAIN has 1 missions insted of required 3!"));
    info.Load("MAIN", "none", 0);
    EXPECT_TRUE(info.goals.empty());
    // A mission that exists with an empty medal list still sets its id, while the missing mission
    // further down leaves the id empty. That tells the two cases apart, as both have no goals.
    EXPECT_EQ(info.mission_id, "none");
    info.Load("MAIN", "ten", 0);
    ASSERT_EQ(info.goals.size(), 3u);
    EXPECT_EQ(info.goals[0].medal->type, MEDAL_UNKNOWN);  // unknown types still make goals
    info.Load("MAIN", "missing", 0);
    EXPECT_TRUE(info.goals.empty());
    EXPECT_EQ(info.mission_id, "");
}

TEST_F(MissionInfoTest, OverridesAndTheMainObjectiveFillTheMedalParameters) {
    // The attribute name is the prefix, the difficulty and the medal entry, with '=', '/' and '\'
    // turned into '_' because an XML attribute name can't contain them. The dot is allowed there
    // and stays.
    EXPECT_EQ(MissionInfo::OverrideAttribute(0, "KILL_X_ENEMIES=20"), "medal_name_override_0_KILL_X_ENEMIES_20");
    EXPECT_EQ(MissionInfo::OverrideAttribute(1, "USE_WEAPON_X=weapons/a\\b.xml"),
              "medal_name_override_1_USE_WEAPON_X_weapons_a_b.xml");
    // Two medals of one type differ just in their value, so the override ending in 20 must hit the
    // second and leave the first alone. The 0 in its name is the difficulty, not the goal's index,
    // which is 1 here.
    Missions(
        "<node id=\"m\" main_objective_name=\"Kill {PARM0} guards\" "
        "medals_0=\"KILL_X_ENEMIES=12,KILL_X_ENEMIES=20,SWIFT\" "
        "medal_name_override_0_KILL_X_ENEMIES_20=\"Drop {PARM0} of them\"/>\n");
    info.Load("MAIN", "m", 0);
    ASSERT_EQ(info.goals.size(), 3u);
    // The main objective's name takes its number from goal 0, hence 12, and it replaces that
    // goal's medal name as well.
    EXPECT_EQ(info.main_objective_text, "Kill 12 guards");
    EXPECT_EQ(info.GetMedalName(0), "Kill 12 guards");
    EXPECT_EQ(info.goals[1].text, "Drop 20 of them");
    EXPECT_EQ(info.goals[1].template_text, "Drop {PARM0} of them");
    EXPECT_EQ(info.goals[2].text, "Finish within  seconds");  // {PARM0} without a parameter
    EXPECT_EQ(info.GetMedalName(1), "Drop 20 of them");
}

TEST_F(MissionInfoTest, AStageLocalNodeIsUsedWhenTheCatalogueHasNone) {
    // The empty catalogue forces the fallback: the mission id is then used as the path of a stage
    // file, whose KVORN array holds a node called "mission".
    Missions("");
    mtest::Write("stages/own.xml", mtest::Xml("<array id=\"KVORN\">\n<node id=\"mission\" name=\"Own\" "
                                              "medals_1=\"UNTOUCHED,SWIFT=10,LOOTER\"/>\n</array>\n"));
    info.Load("MAIN", "stages/own.xml", 1);
    EXPECT_EQ(info.name, "Own");
    ASSERT_EQ(info.goals.size(), 3u);
    // Difficulty 1 selects both the medals_1 list of the stage's own node and the multipliers from
    // the shipped difficulty file.
    EXPECT_EQ(info.difficulty.index, 1);
    EXPECT_FLOAT_EQ(info.difficulty.enemy_hp_multiplier, 1.5f);
    EXPECT_FLOAT_EQ(info.difficulty.game_speed_multiplier, 1.0f);
    EXPECT_FALSE(info.IsSecretMission());
}

TEST_F(MissionInfoTest, EarnedMedalsSecretMissionsAndStageIds) {
    Missions("<node id=\"m\" medals_2=\"SWIFT=60,UNTOUCHED,LOOTER\"/>\n",
             "<node id=\"s\" medals_0=\"LOOTER,UNSEEN,SWIFT=9\"/>\n");
    // Earned medals are stored by mission, medal and difficulty, and must be set before Load,
    // which copies them into earned_before.
    meta.SetMedalEarned("m", "UNTOUCHED", 2, true);
    info.Load("MAIN", "m", 2);
    EXPECT_FALSE(info.goals[0].earned_before);
    EXPECT_TRUE(info.goals[1].earned_before);
    EXPECT_FALSE(info.IsSecretMission());
    EXPECT_FALSE(info.IsMainObjectiveCompleted());
    // The main objective is goal 0, so completing that one goal is enough; the other two are still
    // open.
    info.goals[0].completed = true;
    EXPECT_TRUE(info.IsMainObjectiveCompleted());
    // The kill is filed under the loaded mission and difficulty, so the same spawn id at
    // difficulty 1 remains unmarked.
    info.MarkSpawnIdKilled("guard_1");
    EXPECT_TRUE(meta.IsSpawnIdKilled("m", 2, "guard_1"));
    EXPECT_FALSE(meta.IsSpawnIdKilled("m", 1, "guard_1"));
    info.Load("SECRETS", "s", 0);
    EXPECT_TRUE(info.IsSecretMission());
}

// A level exit leads only into a secret mission of the catalogue (hidden ones too: checks start
// them); stage data may name anything else.
TEST_F(MissionInfoTest, OnlyTheStagesOfTheSecretsMapAreSecretLevels) {
    // One mission sits in MAIN, one in SECRETS and one in SECRETS with the HIDDEN tag. The rows
    // add ids that are in neither map, the name of the map itself, an empty string and null, all
    // of which must be refused.
    Missions("<node id=\"stages/m.xml\" medals_0=\"SWIFT=60\"/>\n",
             "<node id=\"stages/s.xml\" medals_0=\"LOOTER\"/>\n"
             "<node id=\"stages/h.xml\" tags=\"HIDDEN\" medals_0=\"LOOTER\"/>\n");
    const struct {
        const char* stage;
        bool secret;
    } rows[] = {{"stages/s.xml", true},
                {"stages/h.xml", true},
                {"stages/m.xml", false},
                {"stages/x.xml", false},
                {"../../evil", false},
                {"SECRETS", false},
                {"", false},
                {nullptr, false}};
    for (const auto& row : rows)
        EXPECT_EQ(MissionLogic::IsSecretLevel(row.stage), row.secret) << (row.stage ? row.stage : "(null)");
}

TEST_F(MissionInfoTest, BrokenDifficultyValuesTakeTheDefaultWithOneReportEach) {
    // Replaces the shipped file. Each bad value fails in its own way: "nan" and "x" are no usable
    // numbers, -2 and 0 are not above 0, and 1e30 is over 100. The valid 0.8 shows that one bad
    // attribute doesn't spoil its neighbours.
    mtest::Write("kvorn/difficulty.xml",
                 mtest::Xml("<array id=\"DIFFICULTIES\">\n<node id=\"DIFFICULTY_0\" name=\"N\" "
                            "enemy_hp_multiplier=\"nan\" enemy_damage_multiplier=\"-2\" "
                            "enemy_fire_rate_multiplier=\"0\" enemy_reaction_time_multiplier=\"x\" "
                            "game_speed_multiplier=\"0.8\" credit_drop_multiplier=\"1e30\"/>\n</array>\n"));
    Missions("<node id=\"m\" medals_0=\"UNTOUCHED,SWIFT=1,LOOTER\"/>\n");
    LogMark();
    info.Load("MAIN", "m", 0);
    EXPECT_FLOAT_EQ(info.difficulty.enemy_hp_multiplier, 1.0f);
    EXPECT_FLOAT_EQ(info.difficulty.enemy_damage_multiplier, 1.0f);
    EXPECT_FLOAT_EQ(info.difficulty.enemy_fire_rate_multiplier, 1.0f);
    EXPECT_FLOAT_EQ(info.difficulty.enemy_reaction_time_multiplier, 1.0f);
    EXPECT_FLOAT_EQ(info.difficulty.enemy_move_speed_multiplier, 1.0f) << "missing: 1, no report";
    EXPECT_FLOAT_EQ(info.difficulty.game_speed_multiplier, 0.8f);
    EXPECT_FLOAT_EQ(info.difficulty.credit_drop_multiplier, 1.0f);
    // The second Load reads the same bad values again, so the counts of 1 below prove that a
    // report isn't repeated for every load.
    info.Load("MAIN", "m", 0);
    for (const char* attribute :
         {"enemy_hp_multiplier 'nan'", "enemy_damage_multiplier '-2'", "enemy_fire_rate_multiplier '0'",
          "enemy_reaction_time_multiplier 'x'", "credit_drop_multiplier '1e30'"})
        EXPECT_EQ(LogCount((std::string("kvorn/difficulty.xml: ") + attribute +
                            " is not a number above 0 and at most 100; 1 is used.")
                               .c_str()),
                  1)
            << attribute;
    EXPECT_EQ(LogCount("enemy_move_speed_multiplier"), 0);
    // An unknown difficulty node keeps the values of the reset: index 0, multipliers 1.
    info.Load("MAIN", "m", 3);
    // The file has just DIFFICULTY_0, so asking for 3 leaves index 0, not the number asked for.
    EXPECT_EQ(info.difficulty.index, 0);
    EXPECT_FLOAT_EQ(info.difficulty.enemy_hp_multiplier, 1.0f);
}

// Guards the shipped data itself: a misspelt medal type or a list with fewer than three medals at
// one difficulty fails here, with the mission or medal key in the message.
TEST_F(MissionInfoTest, ShippedMissionsLoadAtEveryDifficulty) {
    mtest::CopyShipped("kvorn/missions.xml");
    LogMark();
    for (const char* mission : {"stages/mission-tutorial.xml", "stages/sample/m1-drill.xml",
                                "stages/sample/m2-raid.xml", "stages/sample/m3-rescue.xml"}) {
        for (int d = 0; d <= 3; ++d) {
            info.Load("MAIN", mission, d);
            EXPECT_EQ(info.goals.size(), 3u) << mission << " " << d;
            EXPECT_EQ(info.difficulty.index, d);
            for (const MissionGoal& goal : info.goals) EXPECT_NE(goal.medal->type, MEDAL_UNKNOWN) << goal.medal->key;
        }
    }
    info.Load("MAIN", "stages/sample/m3-rescue.xml", 0);
    // These values come from the mission's own node and tell what follows its completion: an
    // event, an unlocked feature and the end of act 1.
    EXPECT_EQ(info.timeline_event_after_completion, "KvornOutro");
    EXPECT_EQ(info.unlock_feature_after_completion, "DIFFICULTY_1");
    EXPECT_EQ(info.end_level_for_act, 1);
    EXPECT_FLOAT_EQ(info.difficulty.credit_drop_multiplier, 1.0f);
    info.Load("MAIN", "stages/sample/m1-drill.xml", 3);
    EXPECT_EQ(info.main_objective_text, "Survive 5 seconds");
    EXPECT_EQ(info.difficulty.name, "Nightmare");
    EXPECT_FLOAT_EQ(info.difficulty.enemy_hp_multiplier, 3.0f);
    info.Load("SECRETS", "stages/sample/s1-vault.xml", 0);
    EXPECT_TRUE(info.IsSecretMission());
    // Covers every load since LogMark, the secret mission included.
    EXPECT_FALSE(LogContains("insted of required"));
}

TEST_F(MissionInfoTest, SinglePlayerInputFollowsTheCursorDevice) {
    // Starts at -1, a value neither successful pad case below gives, so the later checks show that
    // the call really wrote to it.
    int pad = -1;
    EXPECT_EQ(SetupSinglePlayerInput(2, 5, &pad), -1);
    EXPECT_EQ(SetupSinglePlayerInput(1, 5, &pad), -1);  // without CONSOLE_CONTROLS: the defaults
    // The feature list is handed to Start, so the fixture's environment has to be finished and
    // started anew to turn on CONSOLE_CONTROLS. TearDown then finishes this second one.
    mtest::Finish();
    mtest::Start("NO_MULTITHREADED_SAVING,CONSOLE_CONTROLS");
    // With the feature on, the same call that gave -1 now gives 1 and chooses pad 2 for device 5.
    // Device 9 gives pad 0, and device 1 returns 0.
    EXPECT_EQ(SetupSinglePlayerInput(1, 5, &pad), 1);
    EXPECT_EQ(pad, 2);
    EXPECT_EQ(SetupSinglePlayerInput(1, 9, &pad), 1);
    EXPECT_EQ(pad, 0);
    EXPECT_EQ(SetupSinglePlayerInput(1, 1, &pad), 0);  // keyboard and mouse without TOUCH
}

}  // namespace
