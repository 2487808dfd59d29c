// The mission-over screen: the one award of a run (medal credits by difficulty, the tutorial, a
// replay, a second entry, the credits collected), its analytics line, Continue into the outros and
// the report's timing (medal reveals, buttons, taps, fast-forward).
#include <sys/stat.h>

#include <string>

#include "../framework/FrameworkTestSupport.h"
#include "../missions/MissionsTestSupport.h"
#include "MetagameTestSupport.h"
#include "actors/CombatServices.h"
#include "core/Events.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "framework/CindervaleGame.h"
#include "framework/Profile.h"
#include "framework/ProfileManager.h"
#include "graphics/Bitmaps.h"
#include "missions/KvornGame.h"
#include "missions/MissionMedals.h"
#include "missions/ProgressionModule.h"
#include "screens/KvornMissionOver.h"
#include "script/VirtualCurrency.h"
#include "ui/ScreenManager.h"
#include "ui/components/UICompEmitter.h"
#include "ui/fx/UIFXLibrary.h"

namespace {

using metatest::Count;

class MissionOverTest : public MetagameTest {
protected:
    void SetUp() override {
        MetagameTest::SetUp();
        WriteMissions(
            "<node id=\"stages/mission-tutorial.xml\" name=\"Tutorial\" tags=\"HIDDEN\" "
            "medals_0=\"SURVIVE_X_SECONDS=3,SWIFT=60,UNTOUCHED\" medals_1=\"SURVIVE_X_SECONDS=3,SWIFT=60,UNTOUCHED\" />"
            "<node id=\"stages/sample/m1-drill.xml\" name=\"Drill\" medal_requirement=\"0\" "
            "medals_0=\"SURVIVE_X_SECONDS=5,SWIFT=60,UNTOUCHED\" medals_1=\"SURVIVE_X_SECONDS=5,SWIFT=60,UNTOUCHED\" />"
            "<node id=\"stages/sample/m3.xml\" name=\"Last\" show_timeline_event_after_completion=\"KvornOutro\" "
            "unlock_feature_after_completion=\"DIFFICULTY_1\" medals_0=\"SURVIVE_X_SECONDS=5\" />");
    }
    // The mission set up with the goals of these indexes completed after 6 s, and the result "won".
    void Play(const char* stage, const char* difficulty, std::initializer_list<int> completed, int collected = 0) {
        KvornGame::SetupMission("MAIN", stage, difficulty, nullptr);
        MissionInfo& mission = KvornGame::Get().mission;
        mission.run.elapsed_time = 6000;
        for (int i : completed) mission.goals[i].completed = true;
        CindervaleGameServices::GetLevelStatistics()->creditsCollected = collected;
        over.OnScreenMessage(nullptr, "MissionResultMainObjectiveCompleted", "true");
    }
    static int Credits(const char* currency = "CREDITS") {
        return VirtualCurrency::GetAmountOfVirtualCurrency(currency);
    }

    KvornMissionOver over;
};

}  // namespace

// The screen is entered (the screen manager clears its leaving mark).
static void Entered(KvornMissionOver* screen) {
    screen->leaving = false;
    screen->assume_top = true;
}

namespace {

TEST_F(MissionOverTest, MedalCreditsAreTheDifficultysMultipleOfEachNewMedalsReward) {
    struct Row {
        const char* difficulty;
        std::initializer_list<int> completed;
        int collected;
        int medal_credits;
        int new_medals;
    } rows[] = {
        {"DIFFICULTY_0", {0, 1}, 0, 300 + 200, 2},
        {"DIFFICULTY_0", {0, 1, 2}, 40, 300 + 200 + 200, 3},
        {"DIFFICULTY_1", {0, 1}, 0, 375 + 250, 2},  // 1.25 x: int(375.0), int(250.0)
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.difficulty);
        Meta().ClearAllMedals();
        const int before = Credits(), lifetime = Credits("LIFETIME_CREDITS");
        Play("stages/sample/m1-drill.xml", row.difficulty, row.completed, row.collected);
        over.OnEnter();
        EXPECT_EQ(over.medal_credits, row.medal_credits);
        EXPECT_EQ(over.new_medals, row.new_medals);
        EXPECT_EQ(Credits() - before, row.collected + row.medal_credits);
        EXPECT_EQ(Credits("LIFETIME_CREDITS") - lifetime, row.collected + row.medal_credits);
    }
}

TEST_F(MissionOverTest, EnteringTwiceAwardsOnceAndAReplayOfEarnedMedalsAddsNothing) {
    Play("stages/sample/m1-drill.xml", "DIFFICULTY_0", {0, 1}, 40);
    over.OnEnter();
    EXPECT_EQ(Credits(), 540);
    over.OnEnter();  // back from a covering screen
    EXPECT_EQ(Credits(), 540) << "the credits collected and the medal credits are added once per run";
    EXPECT_EQ(Count("Analytics GAME:MissionWon:MAIN_1_sample_m1_drill_DIFF_0"), 1);
    EXPECT_TRUE(Meta().HasMedal("stages/sample/m1-drill.xml", "SURVIVE_X_SECONDS=5", 0));
    EXPECT_TRUE(Meta().HasMedal("stages/sample/m1-drill.xml", "SWIFT=60", 0));

    // The replay: a new run of the same mission with the same medals.
    Play("stages/sample/m1-drill.xml", "DIFFICULTY_0", {0, 1}, 0);
    over.OnEnter();
    EXPECT_EQ(Credits(), 540);
    EXPECT_EQ(over.new_medals, 0);
    EXPECT_TRUE(over.buttons_shown) << "without new medals the buttons come at once";
}

TEST_F(MissionOverTest, CreditsCollectedThatTheRunAlreadyCollectedAreNotAddedAgain) {
    Play("stages/sample/m1-drill.xml", "DIFFICULTY_0", {0}, 40);
    KvornGame::CollectLevelRewards();  // the pause menu's collection of the same run
    EXPECT_EQ(Credits(), 40);
    over.OnEnter();
    EXPECT_EQ(Credits(), 40 + 300 + 200) << "the medals still pay: SURVIVE_X_SECONDS and SWIFT";
}

TEST_F(MissionOverTest, TheTutorialPaysNothingAndRecordsNoMedal) {
    Play("stages/mission-tutorial.xml", "DIFFICULTY_0", {0, 1, 2}, 25);
    over.OnEnter();
    EXPECT_EQ(Credits(), 0);
    EXPECT_EQ(over.new_medals, 0);
    EXPECT_EQ(Meta().GetTotalMedals(), 0);
}

// The report's statistics are the run's as the level ended: 20 shots counted by the game's level
// statistics reach the mission's copy, for the tutorial (which pays nothing) and after a pause-menu
// collection earlier in the run.
TEST_F(MissionOverTest, TheMissionsStatisticsCopyHoldsTheShotsOfTheRun) {
    struct Row {
        const char* stage;
        bool collected_before;
        int shots;  // one count per row: a copy left from the row before does not pass
    } rows[] = {
        {"stages/sample/m1-drill.xml", false, 20},
        {"stages/mission-tutorial.xml", false, 21},
        {"stages/sample/m1-drill.xml", true, 22},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.stage) + (row.collected_before ? " collected before" : ""));
        Play(row.stage, "DIFFICULTY_0", {0});
        LevelStatistics* statistics = CindervaleGameServices::GetLevelStatistics();
        statistics->shotsFired = 5;
        if (row.collected_before) KvornGame::CollectLevelRewards();
        statistics->shotsFired = row.shots;
        statistics->shotsHit = 7;
        over.OnEnter();
        EXPECT_EQ(KvornGame::Get().mission_statistics.shotsFired, row.shots);
        EXPECT_EQ(KvornGame::Get().mission_statistics.shotsHit, 7);
    }
}

TEST_F(MissionOverTest, ContinueStartsTheOutroOnceAndTheGoodOneBelowTwentyCivilianDeaths) {
    struct Row {
        int deaths;
        const char* event;
        int good_ending;
    } rows[] = {{25, "TimelineEvent KvornOutro", 0}, {10, "TimelineEvent KvornOutroGood", 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.deaths);
        Meta().SetEventShown("KvornOutro", false);
        Meta().SetEventShown("KvornOutroGood", false);
        ProfileManager::GetActiveProfile()->SetStatistic("civilians_died", row.deaths);
        Play("stages/sample/m3.xml", "DIFFICULTY_0", {0});
        over.OnEnter();
        Clear();
        over.settled_time = 1.0f;
        over.Continue();
        EXPECT_EQ(Count(row.event), 1);
        EXPECT_EQ(Count("Achievement GOOD_ENDING"), row.good_ending);
        EXPECT_TRUE(Meta().IsFeatureEnabled("DIFFICULTY_1"));
        over.Continue();
        EXPECT_EQ(Count(row.event), 1) << "the follow-up starts once";
        EXPECT_EQ(Count("TimelineEvent KvornMetagame"), 1);
    }
}

TEST_F(MissionOverTest, TwoNewMedalsRevealOneSecondAndOneAndAHalfAfterTheClockPassesOne) {
    Play("stages/sample/m1-drill.xml", "DIFFICULTY_0", {0, 1});
    Entered(&over);
    over.OnEnter();
    ASSERT_EQ(over.new_medals, 2);
    EXPECT_FALSE(over.buttons_shown);
    std::vector<float> reveals;
    for (int i = 0; i < 400 && reveals.size() < 2; ++i) {
        const int before = over.medals_revealed;
        over.OnUpdate(0.01f);
        if (over.medals_revealed > before) reveals.push_back(over.report_clock);
        if (reveals.size() < 2) {
            EXPECT_FALSE(over.buttons_shown) << "at " << over.report_clock;
        }
    }
    ASSERT_EQ(reveals.size(), 2u);
    EXPECT_NEAR(reveals[0], 2.0f, 0.021f);
    EXPECT_NEAR(reveals[1], 2.5f, 0.021f);
    EXPECT_TRUE(over.buttons_shown) << "the buttons follow the second reveal";
    EXPECT_EQ(Count("Sound sfx/pickup_health"), 2);
}

// On the shipped layout, each reveal bursts over its medal in "particle_pool" with the medal's
// credits rising 50 units above it.
TEST_F(MissionOverTest, ARevealedMedalBurstsAndShowsItsCreditsRisingAboveIt) {
    mtest::CopyShipped("ui/KvornMissionOver.lua");
    ScreenManager::Init(1280, 720);
    UIFXLibrary::Init();
    // The effect is named without a folder, as the game names it: found through the search paths.
    nString docs;
    ASSERT_TRUE(VQFileSystem::GetHostPath("docs://fxs", &docs));
    mkdir(docs.Get(), 0700);
    fwtest::WriteHostFile(
        std::string(docs.Get()) + "/mission-map-medal-gained.lua",
        fwtest::ReadHostFile(std::string(VQ_SOURCE_DIR) + "/data/base/fxs/mission-map-medal-gained.lua"));
    VQ_FileSystem_AddSearchPath("docs://", 1);
    KvornMissionOver screen;
    ScreenManager::GetUISetForScreen((folder_ + "/ui/KvornMissionOver.lua").c_str(), &screen);
    UIComp* emitter = screen.GetComp("particle_pool");
    ASSERT_NE(emitter, nullptr);
    ASSERT_EQ(emitter->kind, UICOMP_EMITTER);
    UIParticlePool& pool = static_cast<UICompEmitter*>(emitter)->pool;
    Play("stages/sample/m1-drill.xml", "DIFFICULTY_0", {0});
    screen.OnScreenMessage(nullptr, "MissionResultMainObjectiveCompleted", "true");
    Entered(&screen);
    screen.OnEnter();
    for (int i = 0; i < 400 && screen.medals_revealed == 0; ++i) screen.OnUpdate(0.01f);
    ASSERT_EQ(screen.medals_revealed, 1);
    const std::string credits = KvornGame::FormatCredits(300);
    int bursts = 0, texts = 0;
    for (UIParticle* p = pool.live_head.next; p && p != &pool.live_head; p = p->next) {
        if (p->text) {
            ++texts;
            EXPECT_EQ(std::string(p->text), credits);
            EXPECT_FLOAT_EQ(p->velocity[1], -6.0f);
        } else {
            ++bursts;
        }
    }
    EXPECT_EQ(texts, 1);
    EXPECT_GT(bursts, 0);
    VQ_FileSystem_RemoveSearchPath("docs://");
    UIFXLibrary::Shutdown();
    ScreenManager::Shutdown();
}

TEST_F(MissionOverTest, TapsInTheFirstThreeTenthsAreIgnoredThenTheReportRunsSixteenTimesAsFast) {
    Play("stages/sample/m1-drill.xml", "DIFFICULTY_0", {0});
    Entered(&over);
    over.OnEnter();
    vq_event_t tap;
    VQ_InitEvent(&tap, VQ_EVENT_KEY_DOWN);
    tap.small.i = 510;
    over.OnUpdate(0.25f);
    over.OnInput(&tap);
    EXPECT_FALSE(over.fast);
    EXPECT_FLOAT_EQ(over.time_scale, 1.0f);
    over.OnUpdate(0.1f);
    over.OnInput(&tap);
    EXPECT_TRUE(over.fast);
    ASSERT_FLOAT_EQ(over.time_scale, 4.0f);
    // The screen manager scales the step by the time scale; fast adds three more of it.
    const float before = over.report_clock;
    over.OnUpdate(0.01f * over.time_scale);
    EXPECT_NEAR(over.report_clock - before, 0.16f, 1e-5);
    // Once the screen has faded in and the panel rested 0.1 s the time scale is 1 again: 4x.
    over.trans = 1.0f;
    over.settled_time = 0.2f;
    over.OnUpdate(0.0f);
    EXPECT_FLOAT_EQ(over.time_scale, 1.0f);
}

// The hero walked onto a main mission's secret way: the game's rules know the secret level and hand
// the result over to the results screen, the profile records the secret as found, and the results'
// "Secret level" button sets the secret up as a mission of its own map and starts it.
TEST_F(MissionOverTest, TheSecretLevelButtonStartsTheFoundSecretAsAMissionOfTheSecretsMap) {
    WriteFile("kvorn/missions.xml",
              mtest::Xml("<array id=\"MAIN\"><node id=\"stages/sample/m1-drill.xml\" name=\"Drill\" "
                         "medals_0=\"SURVIVE_X_SECONDS=5,SWIFT=60,UNTOUCHED\" /></array>"
                         "<array id=\"SECRETS\"><node id=\"stages/s.xml\" name=\"Hideout\" "
                         "medals_0=\"LOOTER,UNSEEN,SWIFT=90\" /></array>"));
    CindervaleGameInterface& rules = GetCindervaleGame();
    EXPECT_TRUE(rules.IsSecretLevel("stages/s.xml"));
    EXPECT_FALSE(rules.IsSecretLevel("stages/sample/m1-drill.xml"));
    Play("stages/sample/m1-drill.xml", "DIFFICULTY_0", {0});
    EXPECT_TRUE(rules.IsMainObjectiveCompleted());
    Clear();
    rules.SendScreenMessage("KvornMissionOver", "EnterSecretLevel", "stages/s.xml");
    rules.PushScreen("KvornMissionOver");
    EXPECT_EQ(Count("Message KvornMissionOver EnterSecretLevel=stages/s.xml"), 1);
    EXPECT_EQ(Count("PushScreen KvornMissionOver 0"), 1);
    EXPECT_TRUE(over.OnScreenMessage(nullptr, "EnterSecretLevel", "stages/s.xml"));
    const char* found = ProfileManager::GetActiveProfile()->GetValue("SECRETS", "stages/s.xml", "found");
    EXPECT_STREQ(found ? found : "", "1");
    over.OnEnter();
    EXPECT_EQ(over.note, "You found a secret way! Press Secret level to take it.")
        << "the results tell the player the secret was found, even when the mission reads as lost";
    Clear();
    over.settled_time = 1.0f;
    UIComp* button = MakeComp("ContinueToSecret");
    EXPECT_TRUE(over.OnClick(button, 0));
    const KvornGameState& s = KvornGame::Get();
    EXPECT_EQ(s.map_id, "SECRETS");
    EXPECT_EQ(s.mission_id, "stages/s.xml");
    EXPECT_EQ(Count("TimelineEvent KvornMission"), 1);
    // The timeline's mission event sets the secret up from these: its goals are the secret's.
    KvornGame::SetupMission(s.map_id.c_str(), s.mission_id.c_str(), s.difficulty_name.c_str(), nullptr);
    ASSERT_EQ(s.mission.goals.size(), 3u);
    EXPECT_EQ(s.mission.goals[0].medal->key, "LOOTER");
    EXPECT_TRUE(s.mission.IsSecretMission());
}

// A goal missed is stamped with the mark the medals cached at start; drawing the results asks the
// bitmap table for no picture of its own (loading the mark again in another cache mode uploaded it
// a second time: "bitmap is already loaded" at every mission's end).
TEST_F(MissionOverTest, TheMissedGoalsMarkIsTheMedalsOwnAndNoPictureIsLoadedToDrawIt) {
    const char* const kMark = "kvorn/medal-gfx/goal-not-achievable.png";
    ProgressionModule::GetMedals().LoadIcons();
    ASSERT_NE(ProgressionModule::GetMedals().NotAchievableMark(), nullptr);
    Play("stages/sample/m1-drill.xml", "DIFFICULTY_0", {0});
    Entered(&over);
    over.OnEnter();
    UIComp* medals = MakeComp("Medals");
    medals->width = medals->unscaled_width = 300.0f;
    ASSERT_EQ(VQ_Graphics_GetBitmapWithCacheMode(kMark, VQ_CACHE_LOOKUP_ONLY), nullptr);
    over.reveal_timer = 5.0f;  // every missed goal stamped
    over.OnDrawComp(medals);
    EXPECT_EQ(VQ_Graphics_GetBitmapWithCacheMode(kMark, VQ_CACHE_LOOKUP_ONLY), nullptr)
        << "the screen loaded the mark itself";
}

TEST_F(MissionOverTest, OnlyTheFirstResultOfARunCounts) {
    KvornGame::SetupMission("MAIN", "stages/sample/m1-drill.xml", "DIFFICULTY_0", nullptr);
    struct Row {
        const char* value;
        bool won;
    } rows[] = {{"1", true},      {"true", true}, {"TRUE", true},  {"0", false},
                {"false", false}, {"yes", false}, {nullptr, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value ? row.value : "(none)");
        KvornGame::Get().mission.run.finished = false;
        EXPECT_TRUE(over.OnScreenMessage(nullptr, "MissionResultMainObjectiveCompleted", row.value));
        EXPECT_EQ(over.main_objective_completed, row.won);
        over.OnScreenMessage(nullptr, "MissionResultMainObjectiveCompleted", row.won ? "0" : "1");
        EXPECT_EQ(over.main_objective_completed, row.won) << "a later result is ignored";
    }
    EXPECT_FALSE(over.OnScreenMessage(nullptr, "Other", "1"));
}

TEST_F(MissionOverTest, NewCollectibleFindsArePresentedOverTheReportOneAtATime) {
    WriteFile("kvorn/collectibles.xml",
              mtest::Xml("<array id=\"COLLECTIBLES\"><node id=\"DATA_CHIP\" /><node id=\"SIN_ERASER\" /></array>"));
    ASSERT_TRUE(KvornGame::Get().collectibles.Load());
    Meta().SetCollectibleFound("SIN_ERASER", true);
    Meta().SetCollectibleFound("DATA_CHIP", true);
    Play("stages/sample/m1-drill.xml", "DIFFICULTY_0", {0});
    Entered(&over);
    over.OnEnter();
    Clear();
    over.OnUpdate(0.5f);
    EXPECT_EQ(metatest::With("Message KvornCollectibleInfo"),
              std::vector<std::string>{"Message KvornCollectibleInfo ItemId=DATA_CHIP"});
    EXPECT_FLOAT_EQ(over.report_clock, 0.5f);  // reset, then this step's time
    // The information screen covers the report: nothing more is pushed while it is stacked.
    fakes_.stack = {"KvornMissionOver", "KvornCollectibleInfo"};
    over.OnUpdate(0.5f);
    EXPECT_EQ(Count("PushScreen KvornCollectibleInfo 0"), 1);
    // Its leave acknowledged the chip: the eraser follows.
    fakes_.stack = {"KvornMissionOver"};
    Meta().SetCollectibleAcknowledged("DATA_CHIP", true);
    over.OnUpdate(0.1f);
    EXPECT_EQ(Count("Message KvornCollectibleInfo ItemId=SIN_ERASER"), 1);
    Meta().SetCollectibleAcknowledged("SIN_ERASER", true);
    Clear();
    const float before = over.report_clock;
    over.OnUpdate(0.1f);
    EXPECT_TRUE(metatest::With("Message KvornCollectibleInfo").empty());
    EXPECT_GT(over.report_clock, before);
}

}  // namespace
