// The mission's per-update pass: which clock runs when, the exits' opening and the ghost recording.
#include <gtest/gtest.h>

#include "MissionStageTestSupport.h"
#include "actors/CombatServices.h"
#include "missions/KvornGame.h"
#include "stage/GameInterfaces.h"
#include "stage/WorldServices.h"

namespace {

class MissionUpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        mstage::Start("stages/sample/m1-drill.xml");
        CindervaleGameServices::Reset();
        Mission().ResetForStage();
    }
    void TearDown() override { mstage::Finish(); }
    MissionInfo& Mission() { return KvornGame::Get().mission; }
    MissionRunState& Run() { return Mission().run; }
};

TEST_F(MissionUpdateTest, TheMissionClockRunsOnlyInPlay) {
    struct Row {
        bool intro_done;
        bool entry_chosen;
        int32_t camera_clock;
        int32_t elapsed;
        float choice;
    } rows[] = {// The heroes arrive at the end of the first update (no vehicle): its time does not count.
                {false, true, 500, 0, 0.0f},
                {true, false, 0, 0, 1.0f},
                {true, true, 0, 900, 0.0f}};
    for (const Row& row : rows) {
        Mission().ResetForStage();
        Run().start_camera_time = 500;
        Run().intro_done = row.intro_done;
        Run().entry_chosen = row.entry_chosen;
        for (int i = 0; i < 10; ++i) Mission().Update(0.1f);
        EXPECT_EQ(Run().start_camera_clock, row.camera_clock) << row.intro_done << row.entry_chosen;
        EXPECT_EQ(Run().elapsed_time, row.elapsed) << row.intro_done << row.entry_chosen;
        EXPECT_NEAR(Run().entry_choice_time, row.choice, 1e-4f) << row.intro_done << row.entry_chosen;
    }
}

TEST_F(MissionUpdateTest, TheSharedMissionClockRunsOnWithThePlayedTime) {
    // A stage without an opening camera: the clock the heroes' control waits on must pass 200 ms.
    MissionStartState* start = MissionStartState::Get();
    Run().start_camera_time = 0;
    Run().entry_chosen = true;
    start->start_pan_finished = true;
    Mission().Update(0.1f);
    EXPECT_EQ(start->mission_clock, 0);  // the heroes arrive at the end of the first update
    for (int i = 0; i < 3; ++i) Mission().Update(0.1f);
    EXPECT_EQ(start->mission_clock, 300);
    // After an opening move the clock goes on from the move's end.
    Mission().ResetForStage();
    Run().start_camera_time = 500;
    Run().start_camera_clock = 500;
    Run().intro_done = true;
    Run().entry_chosen = true;
    Run().arrived = true;
    Mission().Update(0.25f);
    EXPECT_EQ(start->mission_clock, 750);
}

TEST_F(MissionUpdateTest, WithoutGoalsTheExitsOpenAfter5001Milliseconds) {
    Stage* stage = mstage::GetStage();
    StageMarker* exit = stage->CreateMarker(300.0f, 300.0f, 0.0f, 200.0f);
    Actor* hero = mstage::Spawn("civilian", 300.0f, 300.0f);
    mstage::SetHeroes({hero});
    Run().mission_exits.Add(exit);
    Run().intro_done = true;
    Run().entry_chosen = true;
    Run().arrived = true;
    Run().elapsed_time = 4000;
    Mission().Update(1.0f);
    EXPECT_EQ(Run().elapsed_time, 5000);
    EXPECT_FALSE(Run().leaving);
    Mission().Update(0.001f);
    EXPECT_EQ(Run().elapsed_time, 5001);
    EXPECT_TRUE(Run().leaving);
    Mission().Update(0.5f);
    EXPECT_EQ(Run().elapsed_time, 5001);  // the departure stops the clock
}

TEST_F(MissionUpdateTest, TheGhostRecordsTheLivingFirstHeroWhenEnabled) {
    Actor* hero = mstage::Spawn("civilian", 120.0f, 80.0f);
    mstage::SetHeroes({hero});
    Stage* stage = mstage::GetStage();
    stage->time = 1000;
    Mission().Update(0.1f);
    EXPECT_TRUE(Run().ghost_recorder.GetTrail().samples.empty());
    EngineSettings::SetBool("enable_ghost", true);
    Mission().Update(0.1f);
    ASSERT_EQ(Run().ghost_recorder.GetTrail().samples.size(), 1u);
    EXPECT_FLOAT_EQ(Run().ghost_recorder.GetTrail().samples[0].time, 1.0f);
    EXPECT_FLOAT_EQ(Run().ghost_recorder.GetTrail().samples[0].x, 120.0f);
    hero->hitPoints = 0.0f;
    stage->time = 2000;
    Mission().Update(0.1f);
    EXPECT_EQ(Run().ghost_recorder.GetTrail().samples.size(), 1u);
}

}  // namespace
