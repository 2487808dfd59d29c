// The mission details screen: the start of the first mission (the tutorial), a difficulty's start
// through the timeline, locked difficulties, the partner-service gate, a click held back while the
// stage is read, restarts and the forwarded mission events.
#include <string>

#include "MetagameTestSupport.h"
#include "actors/CombatServices.h"
#include "screens/KvornMissionDetails.h"
#include "script/VirtualCurrency.h"
#include "ui/components/UIComp.h"

namespace {

using metatest::Count;

// Runs a details screen without a layout: tests send it messages and hand it components made on
// the spot, then count the recorded lines.
class MissionDetailsTest : public MetagameTest {
protected:
    void SetUp() override {
        MetagameTest::SetUp();
        // Node order matters: m1 is second, index 1, which gives the level number 1 + 2 = 3 that
        // the tests expect.
        WriteMissions(
            "<node id=\"stages/tutorial.xml\" tags=\"HIDDEN\" medals_0=\"SWIFT=60\" />"
            "<node id=\"stages/m1.xml\" name=\"One\" medal_requirement=\"0\" medals_0=\"SWIFT=60,UNTOUCHED\" "
            "medals_1=\"SWIFT=60,UNTOUCHED\" />");
        // Lets a test read preload_done straight after OnEnter, without waiting for a thread.
        details.inline_preload = true;
    }
    // Mission and map are sent before OnEnter, which starts from them. The closing Clear drops
    // what entering recorded, so later counts cover only the test's own actions.
    void Open(const char* mission) {
        details.OnScreenMessage(nullptr, "MissionId", mission);
        details.OnScreenMessage(nullptr, "MapId", "MAIN");
        details.OnEnter();
        Clear();
    }
    // The difficulty travels in the component's name alone, as in Play_DIFFICULTY_0. Each call
    // makes a new component, which TearDown deletes.
    UIComp* Play(int difficulty) { return MakeComp(("Play_DIFFICULTY_" + std::to_string(difficulty)).c_str()); }

    KvornMissionDetails details;
};

// Skips Open on purpose: the message alone has to start the intro, with no mission chosen or
// screen entered beforehand.
TEST_F(MissionDetailsTest, MissionStartPlaysTheIntroBeforeTheTutorialMissionAtTheFirstDifficulty) {
    details.OnScreenMessage(nullptr, "MissionStart", "tutorial");
    EXPECT_EQ(Count("TimelineEvent KvornIntro"), 1) << "the intro cut-scene goes on to the tutorial";
    EXPECT_EQ(details.level_number, 1);
    EXPECT_EQ(details.chosen_difficulty, "");
}

TEST_F(MissionDetailsTest, AnUnlockedDifficultyStartsTheMissionAndALockedOneDoesNothing) {
    Open("stages/m1.xml");
    EXPECT_TRUE(details.preload_done.load()) << "a stage file that is missing ends the preload at once";
    struct Row {
        int difficulty;
        bool feature;
        int starts;
    } rows[] = {{0, false, 1}, {1, false, 0}, {1, true, 0}};  // difficulty 1 also needs m1's first medal
    // Row 0 starts once. Row 1 fails on the disabled feature, and row 2 still fails with it
    // enabled because no medal of m1 has been earned. A locked click returns true all the same, so
    // it counts as handled.
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.difficulty << (row.feature ? " enabled" : ""));
        Meta().SetFeatureEnabled("DIFFICULTY_1", row.feature);
        Clear();
        EXPECT_TRUE(details.OnClick(Play(row.difficulty), 0));
        EXPECT_EQ(Count("TimelineEvent KvornMission"), row.starts);
    }
    // Still the state left by the first row, as the later rows start nothing.
    EXPECT_EQ(KvornGame::Get().mission.mission_id, "stages/m1.xml");
    EXPECT_EQ(details.level_number, 3) << "its index in the map (1) + 2";
}

TEST_F(MissionDetailsTest, ThePartnerGateLetsAStartThroughOnlyOnYes) {
    Open("stages/m1.xml");
    // Switches the gate on. The Extension recorder answers null, so the request goes out with
    // level 3 but the mission does not start.
    fakes_.features.insert("TREVASK");
    details.OnClick(Play(0), 0);
    EXPECT_EQ(Count("Extension Trevask_Trigger LevelStart,3"), 1);
    EXPECT_EQ(Count("TimelineEvent KvornMission"), 0) << "no answer: no start";
}

TEST_F(MissionDetailsTest, AClickWhileTheStageIsReadWaitsAndCancelsTheRestOfTheRead) {
    Open("stages/m1.xml");
    // Open has already finished the preload, so the flag is set back by hand to imitate a read
    // still under way.
    details.preload_done = false;
    UIComp* play = Play(0);
    EXPECT_TRUE(details.OnClick(play, 0));
    // The screen keeps the clicked component's pointer, so the component must stay alive until the
    // click is carried out.
    EXPECT_EQ(details.pending_click, play);
    EXPECT_TRUE(details.preload_cancelled.load());
    EXPECT_TRUE(details.OnClick(MakeComp("Close"), 0)) << "other clicks are swallowed meanwhile";
    EXPECT_EQ(Count("TimelineEvent KvornMission"), 0);
}

TEST_F(MissionDetailsTest, RestartsAndEventsGoOnThroughTheGameRulesAndThePartner) {
    Open("stages/m1.xml");
    KvornGame::SetupMission("MAIN", "stages/m1.xml", "DIFFICULTY_0", nullptr);
    // The first restart pays these 30 credits out. The second leaves the balance at 30, not 60, so
    // a run's credits are paid once, while both restarts still send their timeline event.
    CindervaleGameServices::GetLevelStatistics()->creditsCollected = 30;
    details.OnScreenMessage(nullptr, "MissionRestart", "pause");
    EXPECT_EQ(VirtualCurrency::GetAmountOfVirtualCurrency("CREDITS"), 30) << "a paused run's credits are kept";
    details.OnScreenMessage(nullptr, "MissionRestart", "");
    EXPECT_EQ(VirtualCurrency::GetAmountOfVirtualCurrency("CREDITS"), 30);
    EXPECT_EQ(Count("TimelineEvent KvornMission"), 2);
    details.OnScreenMessage(nullptr, "MissionEvent", "LevelCompleted");
    // Matched by prefix up to the comma, so the check holds whatever follows the event's name. The
    // event is forwarded although this test never adds the TREVASK feature.
    EXPECT_EQ(metatest::With("Extension Trevask_Trigger LevelCompleted,").size(), 1u);
}

}  // namespace
