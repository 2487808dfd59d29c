// The ghost trail: sampling, its bound, the player's position and fades, and which runs are kept.
#include <gtest/gtest.h>

#include "MissionStageTestSupport.h"
#include "missions/GhostTrail.h"
#include "missions/KvornGame.h"
#include "stage/WorldServices.h"

namespace {

TEST(GhostTrailTest, SamplesCloserThanTheIntervalAreDropped) {
    GhostRecorder recorder;
    recorder.Reset();
    EXPECT_TRUE(recorder.Record(1.0f, 2.0f, 0.0f));
    // The gap is measured from the last sample kept, at time 0. 0.19 is below the 0.2 interval, so
    // the point is refused and its position is lost; 0.2 exactly is accepted.
    EXPECT_FALSE(recorder.Record(5.0f, 5.0f, 0.19f));
    EXPECT_FALSE(recorder.Record(5.0f, 5.0f, 0.19f));  // the stage's time paused
    EXPECT_TRUE(recorder.Record(3.0f, 4.0f, 0.2f));
    ASSERT_EQ(recorder.GetTrail().samples.size(), 2u);
    // The duration follows the last kept sample, so refused ones do not lengthen it.
    EXPECT_FLOAT_EQ(recorder.GetTrail().GetDuration(), 0.2f);
}

TEST(GhostTrailTest, TheTrailHoldsAtMost1501SamplesOf300Seconds) {
    GhostRecorder recorder;
    recorder.Reset();
    // Times a hair over the interval apart, as the stage clock's steps give them.
    for (int i = 0; i < 1501; ++i) ASSERT_TRUE(recorder.Record(0.0f, 0.0f, i * 0.2001f)) << i;
    // Far enough from its predecessor in time, so only the bound on the number of samples can
    // refuse it.
    EXPECT_FALSE(recorder.Record(0.0f, 0.0f, 1501 * 0.2001f));
    EXPECT_EQ(recorder.GetTrail().samples.size(), 1501u);
    // 1501 samples span 1500 intervals: 1500 * 0.2001 = 300.15 seconds, hence the tolerance.
    EXPECT_NEAR(recorder.GetTrail().GetDuration(), 300.0f, 0.2f);
    recorder.Reset();
    EXPECT_EQ(recorder.GetTrail().GetDuration(), 0.0f);
}

TEST(GhostTrailTest, ThePlayerInterpolatesAndFadesInAndOut) {
    GhostTrail trail;
    // A sample lists time, x, y, whereas GhostRecorder::Record takes x, y, time.
    trail.samples = {{0.0f, 0.0f, 0.0f}, {1.0f, 10.0f, 20.0f}, {3.0f, 10.0f, 40.0f}};
    GhostPlayer player;
    float x = 0, y = 0, alpha = 0;
    // Without a trail there is nothing to show, and Evaluate reports that with false.
    EXPECT_FALSE(player.Evaluate(&x, &y, &alpha));
    player.SetTrail(&trail);
    // At 0.75 the ghost is three quarters of the way to x = 10, so x is 7.5, and it is half faded
    // in. At 2.0 it is midway between the samples at 1 and 3, so y is 30. After the end it stays
    // at the last position: 0.75 seconds later alpha is 0.5, and after 1.5 seconds it is 0. Times
    // outside the trail still evaluate successfully.
    struct Row {
        float t, x, y, alpha;
    } rows[] = {{-1.0f, 0.0f, 0.0f, 0.0f},
                {0.75f, 7.5f, 15.0f, 0.5f},
                {2.0f, 10.0f, 30.0f, 1.0f},
                {3.75f, 10.0f, 40.0f, 0.5f},
                {4.5f, 10.0f, 40.0f, 0.0f}};
    for (const Row& row : rows) {
        player.SetTime(row.t);
        ASSERT_TRUE(player.Evaluate(&x, &y, &alpha));
        EXPECT_FLOAT_EQ(x, row.x) << row.t;
        EXPECT_FLOAT_EQ(y, row.y) << row.t;
        EXPECT_NEAR(alpha, row.alpha < 0 ? 0.0f : row.alpha, 1e-6f) << row.t;
    }
}

TEST(GhostTrailTest, OnlyARunLongerThanOneAndAHalfSecondsIsKept) {
    mstage::Start("stages/sample/m1-drill.xml");
    MissionRunState& run = KvornGame::Get().mission.run;
    struct Row {
        float last;
        // 1.5 itself is refused: the run must be strictly longer.
        bool kept;
    } rows[] = {{1.4f, false}, {1.5f, false}, {1.6f, true}};
    for (const Row& row : rows) {
        // Removes the stored ghost first, so a row cannot pass because of what an earlier one left
        // behind.
        KvornGame::SetMissionGhost("stages/sample/m1-drill.xml", nullptr);
        run.ghost_recorder.Reset();
        run.ghost_recorder.Record(0.0f, 0.0f, 0.0f);
        run.ghost_recorder.Record(5.0f, 0.0f, row.last);
        ASSERT_NEAR(run.ghost_recorder.GetTrail().GetDuration(), row.last, 1e-4f);
        EXPECT_EQ(MissionLogic::KeepRunGhost(), row.kept) << row.last;
        GhostTrail* stored = KvornGame::GetMissionGhost("stages/sample/m1-drill.xml");
        EXPECT_EQ(stored != nullptr, row.kept) << row.last;
        if (stored) {
            EXPECT_EQ(stored->samples.size(), run.ghost_recorder.GetTrail().samples.size());
        }
    }
    mstage::Finish();
}

}  // namespace

namespace {

TEST(GhostTrailTest, ANewRunPlaysTheStoredGhostOnlyWhenGhostsAreOn) {
    mstage::Start("stages/sample/m1-drill.xml");
    MissionInfo& mission = KvornGame::Get().mission;
    mission.run.ghost_recorder.Record(0.0f, 0.0f, 0.0f);
    // Two seconds, enough for KeepRunGhost to accept the run.
    mission.run.ghost_recorder.Record(1.0f, 0.0f, 2.0f);
    ASSERT_TRUE(MissionLogic::KeepRunGhost());
    GhostTrail* stored = KvornGame::GetMissionGhost("stages/sample/m1-drill.xml");
    // Starting over empties the recorder, yet the stored ghost survives, as the last check shows;
    // it does not depend on the recorder's samples.
    mission.ResetForStage();
    EXPECT_EQ(mission.run.ghost_player.GetTrail(), nullptr);
    EXPECT_TRUE(mission.run.ghost_recorder.GetTrail().samples.empty());
    // Must be set before the reset, which is where the player receives its trail.
    EngineSettings::SetBool("enable_ghost", true);
    mission.ResetForStage();
    // The pointers match, so the player uses the stored trail itself and not a copy; that trail
    // has to stay alive while it plays.
    EXPECT_EQ(mission.run.ghost_player.GetTrail(), stored);
    mstage::Finish();
}

}  // namespace
