#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "autoplay/AIPlayer.h"
#include "core/CoreServices.h"
#include "core/EngineFlags.h"
#include "core/Events.h"
#include "core/InputState.h"
#include "data/DataManager.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "framework/AutoTestRun.h"
#include "stage/GameInterfaces.h"
#include "ui/ScreenManager.h"
#include "ui/UIGameHooks.h"

extern "C" void RegisterAutomaticPlayers(void);

namespace {

struct Components {
    std::set<std::string> names;
};
bool Has(void* context, const char* name) { return static_cast<Components*>(context)->names.count(name) > 0; }

// An array of nodes {id, key=value...} made in memory.
DMArray* MakeArray(const std::vector<std::vector<std::string>>& nodes) {
    DMArray* array = new DMArray();
    for (const auto& n : nodes) {
        DMNode* node = array->AddNode(n[0].c_str());
        for (size_t i = 1; i + 1 < n.size(); i += 2) node->SetValue(n[i].c_str(), n[i + 1].c_str());
    }
    return array;
}

class AutoPlayersTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { StartTestEngine(); }
    void TearDown() override {
        AutoPlayers::ClearPlayers();
        AIPlayerManager::SetEnabled(false);
        AutoTestRun::Reset();
    }
};

// How often the navigation node of the screen answers in 101 x 20 draws, by its probability.
TEST_F(AutoPlayersTest, ANavigationNodeAnswersByItsProbability) {
    struct Case {
        const char* probability;  // null: absent
        int min_hits, max_hits;
    } cases[] = {{"0", 0, 0},         {"-5", 0, 0},          {"abc", 0, 0},
                 {"100", 1900, 2019}, {nullptr, 1900, 2019}, {"50", 700, 1300}};
    Components none;
    for (const Case& c : cases) {
        std::vector<std::string> node = {"MainMenu", "forward", "Play"};
        if (c.probability) node.insert(node.end(), {"probability", c.probability});
        DMArray* navigation = MakeArray({node});
        srand(7);
        int hits = 0;
        for (int i = 0; i < 2020; ++i)
            hits += AutoPlayers::ChooseForward(navigation, nullptr, "MainMenu", Has, &none) != nullptr;
        EXPECT_GE(hits, c.min_hits) << (c.probability ? c.probability : "absent");
        EXPECT_LE(hits, c.max_hits) << (c.probability ? c.probability : "absent");
        delete navigation;
    }
}

TEST_F(AutoPlayersTest, ANodeWithoutForwardIsPassedOverAndTheForwardArrayNamesComponents) {
    DMArray* navigation = MakeArray(
        {{"MainMenu", "probability", "100"}, {"Other", "forward", "Elsewhere"}, {"MainMenu", "forward", "Play"}});
    DMArray* forward = MakeArray({{"Continue"}, {"Missing"}});
    Components comps;
    comps.names = {"Continue"};
    srand(3);
    int play = 0;
    for (int i = 0; i < 50; ++i) {
        const char* answer = AutoPlayers::ChooseForward(navigation, forward, "MainMenu", Has, &comps);
        play += answer && std::string(answer) == "Play";
    }
    EXPECT_GE(play, 45);
    // A screen without a navigation node: the first forward node the screen has.
    const char* answer = AutoPlayers::ChooseForward(navigation, forward, "KvornStory", Has, &comps);
    ASSERT_NE(answer, nullptr);
    EXPECT_STREQ(answer, "Continue");
    comps.names.clear();
    EXPECT_EQ(AutoPlayers::ChooseForward(navigation, forward, "KvornStory", Has, &comps), nullptr);
    EXPECT_EQ(AutoPlayers::ChooseForward(nullptr, nullptr, "KvornStory", Has, &comps), nullptr);
    delete navigation;
    delete forward;
}

// The components a screen's UI file creates (CreateComp ("Kind", "Name")).
std::set<std::string> ComponentsOf(const std::string& uiFile) {
    std::ifstream in(std::string(VQ_SOURCE_DIR) + "/data/base/ui/" + uiFile);
    std::stringstream text;
    text << in.rdbuf();
    const std::string lua = text.str();
    std::set<std::string> names;
    const std::regex create("CreateComp\\s*\\(\\s*\"[^\"]*\"\\s*,\\s*\"([^\"]+)\"");
    for (std::sregex_iterator i(lua.begin(), lua.end(), create), end; i != end; ++i) names.insert((*i)[1]);
    return names;
}

// Every screen that a listed run meets and that the game's player leaves to the shipped file gets
// an answer the screen has: a screen without one is never left (the board of secret levels, shown
// over a won secret mission, held the run for good).
TEST_F(AutoPlayersTest, TheShippedFileLeadsOutOfEveryScreenLeftToIt) {
    VQFileSystem::Initialize(VQ_SOURCE_DIR "/data/base");
    VQ_FileSystem_AddSearchPath("res://", 0);
    AutoPlayers::LoadData("ai-player.xml");
    ASSERT_NE(AutoPlayers::Navigation(), nullptr);
    struct Case {
        const char* screen;
        const char* ui;
    } cases[] = {{"KvornMissionDetails", "KvornMissionDetails.lua"},
                 {"KvornPopup", "KvornPopup.lua"},
                 {"KvornNewFeature", "KvornNewFeature.lua"},
                 {"KvornSecretLevels", "KvornSecretLevels.lua"},
                 {"KvornCollectibleInfo", "KvornCollectibleInfo.lua"}};
    for (const Case& c : cases) {
        Components comps;
        comps.names = ComponentsOf(c.ui);
        ASSERT_FALSE(comps.names.empty()) << c.ui;
        // A node of probability 100 misses one draw in 101: most draws answer.
        srand(5);
        int answered = 0;
        for (int i = 0; i < 20; ++i) {
            const char* answer =
                AutoPlayers::ChooseForward(AutoPlayers::Navigation(), AutoPlayers::Forward(), c.screen, Has, &comps);
            answered += answer && comps.names.count(answer) > 0;
        }
        EXPECT_GE(answered, 19) << c.screen;
    }
    AutoPlayers::LoadData(nullptr);
}

// A pressed key goes up at the player's next step, so that the next press is a new one (the
// mission results' "Continue" left MOUSE_BUTTON_0 down for good before).
TEST_F(AutoPlayersTest, APressedKeyIsReleasedAtTheNextStep) {
    AIPlayer player;
    player.PressKey(510);
    EXPECT_EQ(VQ_GetKeyState(510), 1u);
    player.Update(0.016f);
    EXPECT_EQ(VQ_GetKeyState(510), 0u);
    player.PressKey(510);
    EXPECT_EQ(VQ_GetKeyState(510), 1u);
    player.Update(0.016f);
    EXPECT_EQ(VQ_GetKeyState(510), 0u);
}

TEST_F(AutoPlayersTest, WithoutARegisteredPlayerTheManagerMakesTheGenericOne) {
    AIPlayerManager::SetEnabled(true);
    AIPlayerManager::Update(0.1f);
    ASSERT_NE(AIPlayerManager::GetCurrent(), nullptr);
    EXPECT_STREQ(AIPlayerManager::GetCurrent()->GetName(), "Generic");
    EXPECT_STREQ(AIPlayerManager::GetCurrent()->GetButtonToClick(nullptr), "Ok");
}

TEST_F(AutoPlayersTest, DisabledTheManagerDoesNothingAndToggleLogs) {
    AIPlayerManager::Update(0.1f);
    EXPECT_EQ(AIPlayerManager::GetCurrent(), nullptr);
    LogCapture log;
    AIPlayerManager::Toggle();
    EXPECT_TRUE(AIPlayerManager::IsEnabled());
    AIPlayerManager::Toggle();
    EXPECT_FALSE(AIPlayerManager::IsEnabled());
    EXPECT_TRUE(log.Has("AI Player is now ENABLED"));
    EXPECT_TRUE(log.Has("AI Player is now DISABLED"));
}

// The screen framework hands every event to the manager first: Ctrl+A, or a pad's left shoulder
// with Y held, switches the automatic player in developer mode and is taken; anything else passes.
TEST_F(AutoPlayersTest, TheSwitchKeysReachTheManagerThroughTheScreenFramework) {
    RegisterAutomaticPlayers();
    ASSERT_NE(VQI_GetUIGameHooks()->AutomaticPlayerEvent, nullptr);
    ASSERT_NE(VQI_GetUIGameHooks()->AutomaticPlayerDraw, nullptr);
    struct Case {
        const char* name;
        bool developer;
        int held;  // 0: none
        int key;
        bool toggles;
    } cases[] = {{"Ctrl+A", true, 17, 65, true},
                 {"A alone", true, 0, 65, false},
                 {"Ctrl+A outside developer mode", false, 17, 65, false},
                 {"Y and the left shoulder", true, 829, 824, true},
                 {"the left shoulder alone", true, 0, 824, false},
                 {"Ctrl+B", true, 17, 66, false}};
    for (const Case& c : cases) {
        VQI_SetDeveloperMode(c.developer);
        AIPlayerManager::SetEnabled(true);
        if (c.held) VQ_SetKeyState(c.held, 1);
        vq_event_t e;
        VQ_InitEvent(&e, VQ_EVENT_KEY_DOWN);
        e.small.i = c.key;
        LogCapture log;
        ScreenManager::HandleEvent(&e);
        EXPECT_EQ(AIPlayerManager::IsEnabled(), !c.toggles) << c.name;
        EXPECT_EQ(log.Has("AI Player is now DISABLED"), c.toggles) << c.name;
        if (c.held) VQ_SetKeyState(c.held, 0);
    }
    VQI_SetDeveloperMode(false);
}

// The run's book: the list in order, a level end per mission, the summary and the exit status.
TEST_F(AutoPlayersTest, AListedRunCountsEachLevelEndAndSetsTheExitStatus) {
    struct Case {
        std::vector<const char*> results;
        int status;
    } cases[] = {{{"won", "won"}, 0}, {{"won", "time limit"}, 1}, {{"skipped", "skipped"}, 0}, {{"won"}, 1}};
    for (const Case& c : cases) {
        AutoTestRun::Begin({"stages/a.xml", "stages/b.xml"});
        LogCapture log;
        for (const char* result : c.results) {
            const char* next = AutoTestRun::NextMission();
            ASSERT_NE(next, nullptr);
            std::string stage = next;
            AutoTestRun::MissionStarted(stage.c_str(), "DIFFICULTY_0");
            bool won = std::string(result) == "won";
            if (!won) AutoTestRun::SetEndReason(result);
            AutoTestRun::LevelEnded(won, 12.5f, "Exit");
            EXPECT_TRUE(log.Has("AUTOTEST level '" + stage + "' difficulty DIFFICULTY_0 ended: " + result +
                                " after 12.5 s (objective 'Exit')"));
        }
        AutoTestRun::Finish();
        EXPECT_EQ(VQ_GetExitStatus(), c.status);
        EXPECT_TRUE(log.Has("AUTOTEST summary: 2 missions"));
        VQ_SetExitStatus(0);
        AutoTestRun::Reset();
    }
}

// The balance report's lines: the health the hero lost in the level and a minute, and its death with
// what dealt the last hit; a level the hero survives names no death; nothing counts between levels.
TEST_F(AutoPlayersTest, ALevelEndReportsTheHerosLostHealthAndItsDeath) {
    AutoTestRun::Begin({"stages/a.xml", "stages/b.xml"});
    LogCapture log;
    AutoTestRun::HeroDamaged("actors/soldier.xml with weapons/rifle.xml", 30.0f, false, 5.0f);  // not started
    AutoTestRun::MissionStarted("stages/a.xml", "DIFFICULTY_0");
    AutoTestRun::HeroDamaged("actors/soldier.xml with weapons/rifle.xml", 30.0f, false, 5.0f);
    AutoTestRun::HeroDamaged("actors/enemy-mine.xml by explosion", 50.0f, true, 20.5f);
    AutoTestRun::HeroDamaged("actors/kamikaze.xml by explosion", 45.0f, true, 21.0f);  // the first death counts
    AutoTestRun::HeroDamaged("x", NAN, false, 22.0f);
    AutoTestRun::LevelEnded(false, 30.0f, "");
    EXPECT_TRUE(log.Has("AUTOTEST hero in 'stages/a.xml' lost 125 health, 250 a minute"));
    EXPECT_TRUE(log.Has("AUTOTEST hero in 'stages/a.xml' died at 20.5 s to actors/enemy-mine.xml by explosion"));
    AutoTestRun::MissionStarted("stages/b.xml", "DIFFICULTY_0");
    AutoTestRun::LevelEnded(true, 60.0f, "Exit");
    EXPECT_TRUE(log.Has("AUTOTEST hero in 'stages/b.xml' lost 0 health, 0 a minute"));
    EXPECT_FALSE(log.Has("AUTOTEST hero in 'stages/b.xml' died"));
    AutoTestRun::Reset();
}

// A listed mission draws the same numbers whatever was drawn before it (the main menu's Play and the
// hub draw their own), and the next mission others.
TEST_F(AutoPlayersTest, EachListedMissionDrawsFromItsOwnSeed) {
    const auto firstDraws = [](int drawnBefore, int missionsDone) {
        srand(7);
        AutoTestRun::Begin({"stages/a.xml", "stages/b.xml"});
        for (int i = 0; i < missionsDone; ++i) AutoTestRun::MissionStarted(AutoTestRun::NextMission(), "DIFFICULTY_0");
        for (int i = 0; i < drawnBefore; ++i) rand();
        AutoTestRun::SeedNextMission();
        std::vector<int> draws;
        for (int i = 0; i < 4; ++i) draws.push_back(rand());
        AutoTestRun::Reset();
        return draws;
    };
    EXPECT_EQ(firstDraws(0, 0), firstDraws(13, 0));
    EXPECT_EQ(firstDraws(0, 1), firstDraws(5, 1));
    EXPECT_NE(firstDraws(0, 0), firstDraws(0, 1));
}

// A level of the run plays on the same numbers however many frames the menus, transitions and the
// loading screen before it took (they vary with the machine).
TEST_F(AutoPlayersTest, EachLevelOfTheRunLoadsOnItsOwnSeed) {
    const auto levelDraws = [](int drawnBefore, const char* stage) {
        srand(7);
        AutoTestRun::Begin({"stages/a.xml", "stages/b.xml"});
        for (int i = 0; i < drawnBefore; ++i) rand();
        AutoTestRun::SeedLevel(stage);
        std::vector<int> draws;
        for (int i = 0; i < 4; ++i) draws.push_back(rand());
        AutoTestRun::Reset();
        return draws;
    };
    EXPECT_EQ(levelDraws(0, "stages/a.xml"), levelDraws(29, "stages/a.xml"));
    EXPECT_NE(levelDraws(0, "stages/a.xml"), levelDraws(0, "stages/b.xml"));
}

TEST_F(AutoPlayersTest, TheOptionWithoutTheTestingModeIsRefused) {
    LogCapture log;
    EXPECT_TRUE(AutoTestRun::Configure("--features X", false));
    EXPECT_FALSE(AutoTestRun::IsActive());
    EXPECT_FALSE(AutoTestRun::Configure("--autotest-missions stages/a.xml", false));
    EXPECT_EQ(VQ_GetExitStatus(), 2);
    VQ_SetExitStatus(0);
    EXPECT_TRUE(AutoTestRun::Configure("--autotest-missions stages/a.xml,,stages/b.xml", true));
    ASSERT_TRUE(AutoTestRun::IsActive());
    EXPECT_STREQ(AutoTestRun::NextMission(), "stages/a.xml");
}

// The bound on a level's wall seconds: read from the run's options, none without them; a value that
// is no such bound refuses the run (exit status 2) instead of playing unbounded.
TEST_F(AutoPlayersTest, TheLevelWallBoundIsReadAndBadValuesAreRefused) {
    ASSERT_TRUE(AutoTestRun::Configure("--autotest-missions stages/a.xml", true));
    EXPECT_EQ(AutoTestRun::LevelWallLimit(), 0.0);
    AutoTestRun::MissionStarted("stages/a.xml", "DIFFICULTY_0");
    EXPECT_FALSE(AutoTestRun::LevelWallTimeSpent()) << "without the bound a level is never spent";
    AutoTestRun::Reset();
    ASSERT_TRUE(AutoTestRun::Configure("--autotest-missions stages/a.xml --autotest-level-wall 90", true));
    EXPECT_EQ(AutoTestRun::LevelWallLimit(), 90.0);
    AutoTestRun::MissionStarted("stages/a.xml", "DIFFICULTY_0");
    EXPECT_FALSE(AutoTestRun::LevelWallTimeSpent()) << "a level just started";
    AutoTestRun::Reset();
    for (const char* value : {"", "0", "-5", "x", "nan", "1e30", "12s", "inf"}) {
        LogCapture log;
        std::string arguments = std::string("--autotest-missions stages/a.xml --autotest-level-wall ") + value;
        EXPECT_FALSE(AutoTestRun::Configure(arguments.c_str(), true)) << value;
        EXPECT_EQ(VQ_GetExitStatus(), 2) << value;
        EXPECT_FALSE(AutoTestRun::IsActive()) << value;
        VQ_SetExitStatus(0);
    }
}

}  // namespace
