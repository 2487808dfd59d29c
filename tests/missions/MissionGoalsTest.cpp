// Goals through a run: medal checks, goal 0's objective text, notifications and its loss.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/EngineTestSupport.h"
#include "MissionStageTestSupport.h"
#include "actors/CombatServices.h"
#include "framework/FrameworkScreens.h"
#include "missions/KvornGame.h"
#include "missions/MissionMedals.h"

namespace {

// RecordCall is a plain function without a fixture to write to, so the recorded lines live at
// namespace scope and SetUp empties them for each test.
std::vector<std::string> g_calls;
void RecordCall(const char* line) { g_calls.push_back(line); }

class MissionGoalsTest : public ::testing::Test {
protected:
    // The list is emptied before the hook goes in, and the hook goes in last, so a test sees just
    // the screen calls made by its own body.
    void SetUp() override {
        mstage::Start();
        CindervaleGameServices::Reset();
        g_calls.clear();
        FrameworkScreens::SetCallHook(RecordCall);
    }
    // The hook comes off before the stage is finished, so nothing done while finishing is
    // recorded. Once medals_ is cleared, the goals' medal pointers dangle: no goal may be updated
    // between that line and Finish.
    void TearDown() override {
        FrameworkScreens::SetCallHook(nullptr);
        medals_.clear();
        mstage::Finish();
    }
    MissionInfo& Mission() { return KvornGame::Get().mission; }
    // A goal of that medal type with its first parameter (none when < 0).
    MissionGoal& AddGoal(int type, int first = -1, const char* template_text = "") {
        // Each medal has its own allocation, so its address stays put when medals_ grows and the
        // raw pointer stored in the goal remains valid.
        medals_.emplace_back(new MissionMedal());
        MissionMedal* medal = medals_.back().get();
        medal->type = type;
        // The type's name serves as both key and name, which is why the tests look for feed lines
        // such as "Medal SAVIOR failed".
        medal->key = MissionMedals::TypeName(type);
        medal->name = medal->key;
        if (first >= 0) {
            medal->has_first = true;
            medal->first_value = first;
            medal->first_parameter = std::to_string(first);
        }
        MissionGoal goal;
        goal.medal = medal;
        goal.template_text = template_text;
        // The index is the size before the push: the first goal added gets 0 and thereby becomes
        // the main objective.
        goal.index = (int)Mission().goals.size();
        Mission().goals.push_back(goal);
        // The reference points into the goals vector, and another AddGoal may reallocate it.
        // Change the goal through it before adding the next one.
        return Mission().goals.back();
    }
    // Sums the counts of all entries with exactly this text, so a message repeated within one
    // entry and one spread over several entries give the same total.
    int CountFeed(const std::string& text) {
        int count = 0;
        for (const MissionFeed::Entry& e : MissionFeed::Entries()) count += e.text == text ? e.count : 0;
        return count;
    }
    std::vector<std::unique_ptr<MissionMedal>> medals_;
};

// A limit of 90 s still holds at 90999 ms, which is 90 whole seconds, and is lost at 91000 ms. The
// feed must stay empty on both sides of that border.
TEST_F(MissionGoalsTest, SwiftHoldsThroughItsLastSecondAndIsLostSilently) {
    struct Row {
        int32_t elapsed;
        bool achievable;
    } rows[] = {{0, true}, {90999, true}, {91000, false}, {200000, false}};
    for (const Row& row : rows) {
        Mission().goals.clear();
        MissionFeed::Clear();
        // A NONE goal takes slot 0, so the medal under test is goal 1 and is judged as an extra
        // medal, not as the main objective.
        AddGoal(MEDAL_NONE);
        AddGoal(MEDAL_SWIFT, 90);
        Mission().ResetForStage();
        // Set after ResetForStage, so that the row's own time is what UpdateGoals sees.
        Mission().run.elapsed_time = row.elapsed;
        Mission().UpdateGoals(0.1f);
        EXPECT_EQ(Mission().goals[1].achievable, row.achievable) << row.elapsed;
        EXPECT_TRUE(MissionFeed::Entries().empty()) << row.elapsed;
    }
}

// A limit of seconds from data may be any 32-bit number: its milliseconds are counted in 64 bits,
// so a long limit holds and a short one runs out.
TEST_F(MissionGoalsTest, TimeLimitsOfAnySizeHoldUntilTheyRunOut) {
    // In 32 bits, 3000000 s would be 3000000000 ms and wrap to -1294967296, and 2147483647 s would
    // wrap to -1000. Either limit would then seem over at once. The 5 s rows show that a limit
    // which has really passed is still noticed.
    struct Row {
        int type;
        int first;
        int32_t elapsed;
        bool achievable;
    } rows[] = {
        {MEDAL_DEFUSE_X_SECONDS, 3000000, 10000, true},
        {MEDAL_DEFUSE_X_SECONDS, 2147483647, 2000000000, true},
        {MEDAL_DEFUSE_X_SECONDS, 5, 10000, false},
        {MEDAL_KILL_ALL_ENEMIES_WITHIN_X_SECONDS, 3000000, 10000, true},
        {MEDAL_KILL_ALL_ENEMIES_WITHIN_X_SECONDS, 2147483647, 2000000000, true},
        {MEDAL_KILL_ALL_ENEMIES_WITHIN_X_SECONDS, 5, 10000, false},
    };
    Actor* bomb = mstage::Spawn("civilian", 100.0f, 100.0f);
    ASSERT_NE(bomb, nullptr);
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(MissionMedals::TypeName(row.type)) + " " + std::to_string(row.first));
        Mission().goals.clear();
        MissionFeed::Clear();
        AddGoal(MEDAL_NONE);
        AddGoal(row.type, row.first);
        Mission().ResetForStage();
        // One target to defuse and three enemies present leave work open for both kinds of goal,
        // so the elapsed time decides each row.
        Mission().run.defuse_targets.Add(ActorHandle(bomb));
        Mission().run.enemies_present = 3;
        Mission().run.elapsed_time = row.elapsed;
        Mission().UpdateGoals(0.1f);
        EXPECT_EQ(Mission().goals[1].achievable, row.achievable);
    }
}

// The main objective's count-down of seconds never wraps: a first value at either end of the
// 32-bit range shows the saturated difference.
TEST_F(MissionGoalsTest, TheObjectivesCountDownSaturates) {
    // The first row is the plain case: 30 - 10000 / 1000 = 20. The lowest int is written as a
    // subtraction because its digits alone don't fit an int. The text bottoms out at -2147483647,
    // one above that lowest value, even with no time elapsed.
    struct Row {
        int first;
        int32_t elapsed;
        const char* text;
    } rows[] = {
        {30, 10000, "Hold 20 s"},
        {-2147483647 - 1, 5000, "Hold -2147483647 s"},
        {-2147483647 - 1, 0, "Hold -2147483647 s"},
        {2147483647, 0, "Hold 2147483647 s"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        Mission().goals.clear();
        AddGoal(MEDAL_SURVIVE_X_SECONDS, 0, "Hold {PARM0} s");
        // AddGoal takes a negative first value as "no parameter", so 0 is passed to get has_first
        // set and the row's real value is stored here afterwards.
        medals_.back()->first_value = row.first;
        Mission().ResetForStage();
        Mission().run.elapsed_time = row.elapsed;
        Mission().UpdateGoals(0.1f);
        EXPECT_EQ(Mission().main_objective_text, row.text);
    }
}

// The text shows what is left, 10 - 4 = 6, and stops at 0: 12 kills against 10 must not show -2.
TEST_F(MissionGoalsTest, KillXEnemiesAsTheMainObjectiveCountsDownInItsText) {
    struct Row {
        int32_t kills;
        const char* text;
    } rows[] = {{0, "Kill 10 enemies"}, {4, "Kill 6 enemies"}, {12, "Kill 0 enemies"}};
    for (const Row& row : rows) {
        Mission().goals.clear();
        AddGoal(MEDAL_KILL_X_ENEMIES, 10, "Kill {PARM0} enemies");
        Mission().ResetForStage();
        Mission().run.enemies_killed = row.kills;
        Mission().UpdateGoals(0.1f);
        EXPECT_EQ(Mission().main_objective_text, row.text) << row.kills;
    }
}

// With no shot fired the medal is still open while the stage runs. It is decided when the run is
// finished with the main objective completed; goal 0 is NONE, so that flag is set by hand.
TEST_F(MissionGoalsTest, SharpshooterWithoutAShotCompletesAtAWonEnd) {
    AddGoal(MEDAL_NONE);
    AddGoal(MEDAL_SHARPSHOOTER);
    Mission().ResetForStage();
    Mission().UpdateGoals(0.1f);
    EXPECT_FALSE(Mission().goals[1].completed);
    Mission().run.finished = true;
    Mission().run.main_objective_completed = true;
    Mission().UpdateGoals(0.1f);
    EXPECT_TRUE(Mission().goals[1].completed);
    EXPECT_EQ(CountFeed("Medal SHARPSHOOTER achieved!"), 1);
}

TEST_F(MissionGoalsTest, CatcherIsReportedAsNotImplementedAndNeverCompletes) {
    LogCapture log;
    AddGoal(MEDAL_NONE);
    AddGoal(MEDAL_CATCHER);
    Mission().ResetForStage();
    // A won end is the state in which SHARPSHOOTER completes, so CATCHER staying open here is down
    // to its type and not to a run still going on.
    Mission().run.finished = true;
    Mission().run.main_objective_completed = true;
    Mission().UpdateGoals(0.1f);
    Mission().UpdateGoals(0.1f);
    EXPECT_FALSE(Mission().goals[1].achievable);
    EXPECT_FALSE(Mission().goals[1].completed);
    EXPECT_EQ(log.Count("Medal CATCHER is yet to be implemented."), 1);
    // Two updates of 0.1 s leave 0.1 and not 0.2, so one of the two steps is counted. The second
    // update also proves that the log line isn't repeated.
    EXPECT_FLOAT_EQ(Mission().goals[1].time_unreachable, 0.1f);
}

TEST_F(MissionGoalsTest, LosingTheMainObjectiveBurstsEveryHeroWithTwoLethalHits) {
    Actor* hero = mstage::Spawn("civilian", 100.0f, 100.0f);
    ASSERT_NE(hero, nullptr);
    // The empty first slot checks that the loss skips a missing hero and still reaches the next
    // one.
    mstage::SetHeroes({nullptr, hero});
    AddGoal(MEDAL_SAVIOR);
    Mission().ResetForStage();
    Mission().UpdateGoals(0.1f);
    EXPECT_TRUE(mstage::RecordedDamage().empty());
    Mission().run.rescuable_civilians_lost = 1;
    Mission().UpdateGoals(0.1f);
    // Two records for one hero, kinds 6 and 7 in that order. The size is asserted first because
    // the lines below index into the list.
    ASSERT_EQ(mstage::RecordedDamage().size(), 2u);
    EXPECT_EQ(mstage::RecordedDamage()[0].kind, 6);
    EXPECT_EQ(mstage::RecordedDamage()[1].kind, 7);
    EXPECT_FLOAT_EQ(mstage::RecordedDamage()[0].amount, 1000.0f * 100.0f + 1000.0f);
    EXPECT_EQ(CountFeed("Medal SAVIOR failed"), 1);
    // No screen call is made here; the tutorial's mission id in the next test is what brings up
    // the popup.
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(MissionGoalsTest, TheTutorialStagePushesThePopupWhenTheMainObjectiveIsLost) {
    Mission().mission_id = "stages/mission-tutorial.xml";
    AddGoal(MEDAL_SAVIOR);
    Mission().ResetForStage();
    Mission().run.rescuable_civilians_lost = 1;
    Mission().UpdateGoals(0.1f);
    ASSERT_FALSE(g_calls.empty());
    // The title has to be sent before the screen is pushed, hence the check of the first and the
    // last recorded call.
    EXPECT_EQ(g_calls.front(), "Message KvornPopup title=|#ff0000|MISTRIAL|#ffffff|");
    EXPECT_EQ(g_calls.back(), "PushScreen KvornPopup 0");
}

// Both goals have the same type and so the same feed text. A single kill completes both, and a
// count of 1 means that one of them kept quiet although both were earned before.
TEST_F(MissionGoalsTest, AMedalEarnedBeforeCompletesSilentlyButTheMainObjectiveAlwaysSpeaks) {
    MissionGoal& main = AddGoal(MEDAL_KILL_X_ENEMIES, 1);
    main.earned_before = true;
    MissionGoal& extra = AddGoal(MEDAL_KILL_X_ENEMIES, 1);
    extra.earned_before = true;
    Mission().ResetForStage();
    Mission().run.enemies_killed = 1;
    Mission().UpdateGoals(0.1f);
    EXPECT_TRUE(Mission().goals[1].completed);
    EXPECT_EQ(CountFeed("Medal KILL_X_ENEMIES achieved!"), 1);
    EXPECT_EQ(CountFeed("Get back to the vehicle"), 1);
}

// NONE stays achievable and open, whereas UNKNOWN becomes unachievable in the first update.
TEST_F(MissionGoalsTest, ANoneGoalIsNeverTestedAndAnUnknownOneIsLostAtOnce) {
    AddGoal(MEDAL_NONE);
    AddGoal(MEDAL_UNKNOWN);
    Mission().ResetForStage();
    Mission().UpdateGoals(0.5f);
    EXPECT_TRUE(Mission().goals[0].achievable);
    EXPECT_FALSE(Mission().goals[0].completed);
    EXPECT_FALSE(Mission().goals[1].achievable);
}

TEST_F(MissionGoalsTest, TheStatisticsCopyFollowsTheLevelStatistics) {
    AddGoal(MEDAL_NONE);
    AddGoal(MEDAL_EFFICIENT, 2);
    Mission().ResetForStage();
    CindervaleGameServices::GetLevelStatistics()->shotsFired = 3;
    // One update must first copy the statistics into the run and then judge the goals: the 3 shots
    // reach run.statistics and lose the goal with first value 2 in the same call.
    Mission().UpdateGoals(0.1f);
    EXPECT_EQ(Mission().run.statistics.shotsFired, 3);
    EXPECT_FALSE(Mission().goals[1].achievable);
}

}  // namespace

namespace {

// The stage screen's "Cheat": every goal completed and none failed, a lost one included.
TEST_F(MissionGoalsTest, CheatingCompletesEveryGoalAndClearsTheFailedOnes) {
    Mission().goals.clear();
    AddGoal(MEDAL_NONE);
    AddGoal(MEDAL_SWIFT, 90);
    Mission().ResetForStage();
    Mission().run.elapsed_time = 91000;
    Mission().UpdateGoals(0.1f);
    // Asserts that SWIFT is really lost first; otherwise the check of achievable below would pass
    // without the cheat having restored anything.
    ASSERT_FALSE(Mission().goals[1].achievable);
    MissionLogic::CompleteAllGoals();
    for (const MissionGoal& goal : Mission().goals) {
        EXPECT_TRUE(goal.completed);
        EXPECT_TRUE(goal.achievable);
    }
}

}  // namespace
