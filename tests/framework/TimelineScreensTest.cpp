/*
 * These tests run the timeline's screens and event processor against a small in-memory timeline,
 * and then check the game's own timeline data and install. The fixtures build on TimelineTest,
 * which brings up the managers, the profile and the transition screen. A test acts through
 * OnClick, Send, Process or a written selection, and lets frames pass where a screen must follow.
 * It then reads the result from what the recording processor, the noting screen, the fake missions
 * or the g_lines hook collected. The recorders are handed over by address, so each must stay alive
 * until teardown has detached it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../script/LuaTestSupport.h"
#include "FrameworkTestSupport.h"
#include "TimelineTestSupport.h"
#include "core/EngineFlags.h"
#include "data/DataManager.h"
#include "framework/CindervaleMirefallowListener.h"
#include "framework/CindervaleTimelineProcessor.h"
#include "framework/FeatureManager.h"
#include "framework/FrameworkScreens.h"
#include "framework/GameTimeline.h"
#include "framework/KvornGameServices.h"
#include "framework/KvornPopup.h"
#include "framework/MirefallowCore.h"
#include "framework/Profile.h"
#include "framework/ScreenTimeline.h"
#include "framework/Timeline.h"
#include "framework/TimelineTransition.h"
#include "ui/ScreenManager.h"
#include "ui/UIGameHooks.h"
#include "ui/UISet.h"
#include "ui/components/UICompListbox.h"

namespace {

using luatest::LogContains;
using luatest::LogMark;

// ---- Browser ---------------------------------------------------------------------------------------

class RecordingProcessor : public TimelineProcessor {
public:
    // Leaves no entry in calls, so a test can compare the whole list with just the jump and the
    // skips.
    bool ProcessEvent(DMNode*) override { return false; }
    int OnJumpBegin() override {
        calls.push_back("OnJumpBegin");
        return 0;
    }
    // The target comes first, then the event passed over: "Skipped Three One" means One was
    // skipped on the way to Three.
    int OnEventSkipped(const char* target, DMNode* event) override {
        calls.push_back(std::string("Skipped ") + (target ? target : "(null)") + " " + event->id);
        return 0;
    }
    std::vector<std::string> calls;
};

// Puts the browser on the stack over a timeline of three events. One has a game and a screen, Two
// has neither, and Three has only a screen, so the tests can tell a missing attribute from a
// present one.
class Browser : public TimelineTest {
protected:
    void SetUp() override {
        TimelineTest::SetUp();
        Make("A");
        Make("B");
        browser_ = new ScreenTimeline();
        Screen::Preload(browser_);
        // The timeline gets the address of a fixture member; the base TearDown resets the timeline
        // before that member is destroyed.
        Timeline::SetProcessor(&processor_);
        ASSERT_TRUE(
            UseTimeline("<node id=\"One\" type=\"GAME\" game=\"Stage\" screens=\"A\" />\n"
                        "<node id=\"Two\" type=\"STORY\" />\n"
                        "<node id=\"Three\" screens=\"B\" />"));
        // The timeline has to be active before this push, because the tests count the list's lines
        // straight after SetUp with no frame in between.
        ScreenManager::PushScreen(browser_, 0);
        list_ = (UICompListbox*)browser_->GetComp("Events");
        ASSERT_NE(list_, nullptr);
    }
    // Copies the text within the same expression, so the result doesn't depend on how long the
    // object from GetCompText lives, and EXPECT_EQ compares characters instead of pointers.
    std::string Text(const char* name) { return ScreenManager::GetCompText(browser_->GetComp(name)).Get(); }

    ScreenTimeline* browser_ = nullptr;
    UICompListbox* list_ = nullptr;
    RecordingProcessor processor_;
};

// The right column joins type and game as "GAME=Stage", and shows the type alone for Two, which
// has no game. The labels below the list take the game and the screens of the selected event.
TEST_F(Browser, ListsTheEventsAndShowsNaForMissingAttributes) {
    ASSERT_EQ(list_->LineCount(), 3);
    EXPECT_STREQ(list_->GetLine(0)->text, "One");
    EXPECT_STREQ(list_->GetLine(0)->text_right, "GAME=Stage");
    EXPECT_STREQ(list_->GetLine(1)->text_right, "STORY");
    list_->selected = 1;
    // The selection is written straight into the field, so a frame must pass before the labels
    // follow it.
    Frame(0.1f);
    EXPECT_EQ(Text("QuestName"), "n/a");
    EXPECT_EQ(Text("QuestDesc"), "n/a");
    // Going back from Two to One also shows that "n/a" gives way again to real values, here Stage
    // and A.
    list_->selected = 0;
    Frame(0.1f);
    EXPECT_EQ(Text("QuestName"), "Stage");
    EXPECT_EQ(Text("QuestDesc"), "A");
}

// The click still counts as handled, so OnClick returns true; the empty call list and the absent
// transition show that no jump began.
TEST_F(Browser, PlayWithoutASelectionDoesNothing) {
    list_->selected = -1;
    EXPECT_TRUE(browser_->OnClick(browser_->GetComp("Play"), 0));
    EXPECT_TRUE(processor_.calls.empty());
    EXPECT_FALSE(ScreenManager::IsScreenInStack("TimelineTransition"));
}

// Three stands at index 2, so the jump announces itself once and then reports One and Two in file
// order. Three itself is not reported as skipped, because it is the event being started.
TEST_F(Browser, PlayJumpsPastEveryEarlierEventWithTheSavedStateDeleted) {
    // Planted by hand so that its removal can be seen; without it the null check further down
    // would pass even if nothing were deleted.
    profile_->SetValue("!TIMELINES", path_.c_str(), "saved_to_profile", "1");
    list_->selected = 2;
    LogMark();
    EXPECT_TRUE(browser_->OnClick(browser_->GetComp("Play"), 0));
    EXPECT_EQ(processor_.calls, (std::vector<std::string>{"OnJumpBegin", "Skipped Three One", "Skipped Three Two"}));
    EXPECT_EQ(profile_->GetValue("!TIMELINES", path_.c_str(), "saved_to_profile"), nullptr);
    EXPECT_TRUE(LogContains("Timeline starting event 'Three' after transition"));
    // The click only starts the transition. B, the one screen of Three, is on the stack after the
    // transition has run out.
    ASSERT_TRUE(FinishTransition());
    EXPECT_EQ(Stack(), "B");
}

// The three lines date from the first push in SetUp. Pushing the browser again after Unload finds
// no timeline and leaves the old lines standing instead of clearing them.
TEST_F(Browser, WithoutAnActiveTimelineTheListStays) {
    Timeline::Unload();
    ScreenManager::PopScreen(browser_, false);
    Frame(0.1f);
    ScreenManager::PushScreen(browser_, 0);
    EXPECT_EQ(list_->LineCount(), 3);
}

// ---- Popups ----------------------------------------------------------------------------------------

class Popups : public TimelineTest {
protected:
    // The popup goes on top of a noting screen, because its answer is sent to the screen beneath
    // it. PopupOk is preloaded but not pushed; the popup queue test brings it up.
    void SetUp() override {
        TimelineTest::SetUp();
        beneath_ = Make("Beneath");
        popup_ = new KvornPopup();
        popup_ok_ = new ScreenPopupOk();
        Screen::Preload(popup_);
        Screen::Preload(popup_ok_);
        ScreenManager::PushScreen(beneath_, 0);
        ScreenManager::PushScreen(popup_, 0);
        Frame(1);
    }
    // Names come in the order of the popup's component list, not in the order of the message, so
    // an expected list must follow the component order.
    std::vector<std::string> VisibleButtons() {
        std::vector<std::string> out;
        for (int i = 0; i < popup_->ui_set->components.Count(); ++i) {
            UIComp* c = popup_->ui_set->components[i];
            if (c->kind == UICOMP_BUTTON && c->visible) out.push_back(c->name.Get());
        }
        return out;
    }
    void Send(const char* key, const char* value) { ScreenManager::SendScreenMessage(nullptr, popup_, key, value); }

    NotingScreen* beneath_ = nullptr;
    KvornPopup* popup_ = nullptr;
    ScreenPopupOk* popup_ok_ = nullptr;
};

// An empty or null value hides every button, while empty parts and unknown names are passed over:
// "Nobody,,OK" leaves just OK. The rows run on one popup, so each also has to undo the row before;
// "" must hide the OK and Quit shown by the first.
TEST_F(Popups, TheButtonsMessageShowsExactlyTheNamedButtons) {
    struct Row {
        const char* value;
        std::vector<std::string> shown;
    } rows[] = {{"OK,Quit", {"OK", "Quit"}}, {"", {}}, {"Cancel,", {"Cancel"}}, {"Nobody,,OK", {"OK"}}, {nullptr, {}}};
    for (const Row& row : rows) {
        Send("buttons", row.value);
        EXPECT_EQ(VisibleButtons(), row.shown) << (row.value ? row.value : "(null)");
    }
    // A name of 600 characters matches no button and must not keep the OK behind the comma from
    // being found.
    Send("buttons", (std::string(600, 'x') + ",OK").c_str());
    EXPECT_EQ(VisibleButtons(), (std::vector<std::string>{"OK"}));
}

// "T" and "11" rule out a test of the first character alone, and "0" straight after "1" shows that
// the permission can be taken back.
TEST_F(Popups, OnlyOneTrueOrTRUEAllowTheBackAction) {
    struct Row {
        const char* value;
        bool allowed;
    } rows[] = {{"yes", false}, {"T", false},     {"1", true},      {"0", false},     {"true", true},
                {"TRUE", true}, {"false", false}, {"FALSE", false}, {nullptr, false}, {"11", false}};
    for (const Row& row : rows) {
        Send("allow_back_action", row.value);
        EXPECT_EQ(popup_->allowBackAction, row.allowed) << (row.value ? row.value : "(null)");
    }
}

// OnClick on the fader returns false whether or not the popup closes, so only the leaving flag
// tells the two cases apart.
TEST_F(Popups, WithoutTheBackActionBackAndTheFaderLeaveItOpen) {
    Send("allow_back_action", "0");
    popup_->OnBackAction(0);
    EXPECT_FALSE(popup_->OnClick(popup_->GetComp("fader"), 0));
    EXPECT_FALSE(popup_->leaving);
    Send("allow_back_action", "1");
    EXPECT_FALSE(popup_->OnClick(popup_->GetComp("fader"), 0));
    EXPECT_TRUE(popup_->leaving);
}

// The answer arrives as key and value, which the noting screen stores as "KvornPopupResponse=OK";
// comparing the whole list proves it came just once.
TEST_F(Popups, OkAnswersTheScreenBeneathOnceAndCloses) {
    // Format signs in a title must come out as plain text, so the title is never used as a format
    // string.
    Send("title", "%s%n");
    EXPECT_EQ(std::string(ScreenManager::GetCompText(popup_->GetComp("title")).Get()), "%s%n");
    EXPECT_TRUE(popup_->OnClick(popup_->GetComp("OK"), 0));
    EXPECT_EQ(beneath_->messages, (std::vector<std::string>{"KvornPopupResponse=OK"}));
    EXPECT_TRUE(popup_->leaving);
}

// The hook is a lambda without captures, so the count it raises has to live outside the test,
// which zeroes it first.
int g_shutdown_requests = 0;

TEST_F(Popups, QuitRequestsShutdownAndAnswersNothing) {
    g_shutdown_requests = 0;
    KvornPopup::SetShutdownRequest([] { ++g_shutdown_requests; });
    EXPECT_FALSE(popup_->OnClick(popup_->GetComp("Quit"), 0));
    // The request is set on the class and would outlast this popup, so it is removed before the
    // checks.
    KvornPopup::SetShutdownRequest(nullptr);
    EXPECT_EQ(g_shutdown_requests, 1);
    EXPECT_TRUE(beneath_->messages.empty());
    EXPECT_FALSE(popup_->leaving);
}

// The same panel goes from 1.0 to 1.2 without the popup being loaded again: the scale follows the
// feature at the next frame.
TEST_F(Popups, OnMobileThePanelIsScaledUp) {
    UIComp* panel = popup_->GetComp("panel");
    ASSERT_NE(panel, nullptr);
    Frame(0.1f);
    EXPECT_FLOAT_EQ(panel->scale_multiplier, 1.0f);
    fwtest::SetFeatures("MOBILE");
    FeatureManager::Init();
    Frame(0.1f);
    EXPECT_FLOAT_EQ(panel->scale_multiplier, 1.2f);
}

TEST_F(Popups, ThePopupQueueFillsPopupOk) {
    // The test marks the UI as ready itself, then one frame is enough for the queued popup to
    // reach the stack.
    ScreenManager::Data().ui_ready = true;
    ScreenManager::ShowPopupOk("Heads up", "Something happened");
    Frame(0.1f);
    ASSERT_TRUE(ScreenManager::IsScreenPtrInStack(popup_ok_));
    EXPECT_EQ(std::string(ScreenManager::GetCompText(popup_ok_->GetComp("Title")).Get()), "Heads up");
    EXPECT_FALSE(popup_ok_->OnClick(popup_ok_->GetComp("Button1"), 0));
    popup_ok_->OnBackAction(0);
    EXPECT_TRUE(popup_ok_->leaving);
}

// ---- Processor -------------------------------------------------------------------------------------

class FakeMissions : public KvornMissionServices {
public:
    // Joins the arguments with bars so one string shows the whole call. Only extra may be null;
    // the other three are appended as they stand and must be real strings.
    void SetupMission(const char* map_id, const char* mission_id, const char* difficulty, const char* extra) override {
        setups.push_back(std::string(map_id) + "|" + mission_id + "|" + difficulty + "|" + (extra ? extra : "(null)"));
    }
    // The processor sends this id on as the stage, which is how the KvornMission event gets one
    // without a level attribute.
    const char* GetCurrentMissionId() override { return "stages/first.stage"; }
    std::vector<std::string> setups;
};

// Filled by a hook without captures, hence a global; SetUp empties it so a test sees only its own
// lines.
std::vector<std::string> g_lines;

// Calls the processor directly on single events, so no transition runs and the lines in g_lines
// come from the processor's own work. The four events have a level alone, a map with a level,
// neither, and the mission id.
class Processor : public TimelineTest {
protected:
    void SetUp() override {
        TimelineTest::SetUp();
        g_lines.clear();
        FrameworkScreens::SetCallHook([](const char* line) { g_lines.push_back(line); });
        // Drops listeners left from before, so the two added next are the only ones.
        MirefallowCore::ResetForTests();
        // The core owns its listeners (its reset deletes them).
        MirefallowCore::AddListener(new MirefallowListener());
        // Kept as a plain pointer for comparison with the active listener; the test must not
        // delete it.
        listener_ = new CindervaleMirefallowListener();
        MirefallowCore::AddListener(listener_);
        ASSERT_TRUE(
            UseTimeline("<node id=\"Level\" level=\"stages/a.stage\" />\n"
                        "<node id=\"Both\" map_id=\"m1\" level=\"stages/b.stage\" "
                        "additional_enhancements=\"x,y\" />\n"
                        "<node id=\"Nothing\" />\n<node id=\"KvornMission\" />"));
    }
    // The listeners go first, then the pointer to missions_, which dies with the fixture, and the
    // line hook, so the base teardown runs with none of them in place.
    void TearDown() override {
        MirefallowCore::ResetForTests();
        KvornGame::SetMissionServices(nullptr);
        FrameworkScreens::SetCallHook(nullptr);
        TimelineTest::TearDown();
    }
    bool Process(const char* id) { return processor_.ProcessEvent(Timeline::GetEvent(id)); }

    CindervaleTimelineProcessor processor_;
    CindervaleMirefallowListener* listener_ = nullptr;
    FakeMissions missions_;
};

// Only an event with a map_id sets up a mission, with its level as the mission id: Both gives
// "m1|stages/b.stage|DIFFICULTY_0|x,y". The difficulty is not in the node. Afterwards the listener
// added last in SetUp is the active one.
TEST_F(Processor, ALevelWithoutMapSetsUpNoMissionButIsSentToTheLoadingScreen) {
    KvornGame::SetMissionServices(&missions_);
    EXPECT_FALSE(Process("Level"));
    EXPECT_TRUE(missions_.setups.empty());
    EXPECT_EQ(g_lines, (std::vector<std::string>{"Message LoadingStage Stage=stages/a.stage"}));
    EXPECT_FALSE(Process("Both"));
    EXPECT_EQ(missions_.setups, (std::vector<std::string>{"m1|stages/b.stage|DIFFICULTY_0|x,y"}));
    EXPECT_EQ(MirefallowCore::GetActiveListener(), listener_);
}

TEST_F(Processor, NeitherLevelNorTheMissionIdSendsNothing) {
    EXPECT_FALSE(Process("Nothing"));
    EXPECT_TRUE(g_lines.empty());
}

// The node holds nothing but its id, so the stage can only come from GetCurrentMissionId.
TEST_F(Processor, TheMissionEventSendsTheCurrentMissionsStage) {
    KvornGame::SetMissionServices(&missions_);
    EXPECT_FALSE(Process("KvornMission"));
    EXPECT_EQ(g_lines, (std::vector<std::string>{"Message LoadingStage Stage=stages/first.stage"}));
}

// Processing KvornMission twice logs one line and sends nothing, since its stage depends on the
// services. Both logs its own line for SetupMission but still sends stages/b.stage, because that
// level stands in the event itself.
TEST_F(Processor, WithoutTheMissionsCodeTheWiringFaultIsLoggedOnceAndNothingIsSent) {
    LogMark();
    EXPECT_FALSE(Process("KvornMission"));
    EXPECT_FALSE(Process("KvornMission"));
    EXPECT_FALSE(Process("Both"));
    EXPECT_EQ(
        luatest::LogCount("KvornMissionServices::GetCurrentMissionId is called with no implementation installed."), 1);
    EXPECT_EQ(luatest::LogCount("KvornMissionServices::SetupMission is called with no implementation installed."), 1);
    EXPECT_EQ(g_lines, (std::vector<std::string>{"Message LoadingStage Stage=stages/b.stage"}));
}

// ---- The game's data -------------------------------------------------------------------------------

class GameTimelineData : public TimelineTest {};

TEST_F(GameTimelineData, TheGameTimelineHasTheNamedEventsAndItsScreensExist) {
    VQI_SetDeveloperMode(true);
    LogMark();
    ASSERT_TRUE(Timeline::SetActiveTimeline("timeline.xml"));
    VQI_SetDeveloperMode(false);
    EXPECT_FALSE(LogContains("timeline 'timeline.xml'"));
    for (const char* id : {"Loading", "StartMenu", "KvornMetagame", "KvornMission", "KvornIntro",
                           "KvornStoryAfterFirstLevel", "StageEditor", "Intro"})
        EXPECT_NE(Timeline::GetEvent(id), nullptr) << id;
    EXPECT_STREQ(Timeline::GetNextEventId("KvornIntro"), "TutorialMission") << "the intro goes on to the tutorial";
    EXPECT_STREQ(Timeline::GetNextEventId("KvornStoryAfterFirstLevel"), "KvornMetagame");
    EXPECT_STREQ(Timeline::GetNextEventId("Loading"), "StartMenu");
    EXPECT_STREQ(Timeline::GetNextEventId("Intro"), "StartMenu") << "the intro returns to the start menu";
    DMArray* events = Timeline::GetEvents();
    for (int i = 0; i < events->GetNumberOfNodes(); ++i) {
        const char* screens = events->GetNodeByIndex(i)->GetValue("screens");
        // The compare calls below test prefixes, so the count in each must equal the length of its
        // text: 10 for KvornStory, 13 for KvornInterval. The names compared with != must match
        // whole.
        for (const std::string& name : TimelineTransition::SplitScreenList(screens, "test")) {
            // The backdrop comes with the game's program, the loading screens, the main menu, the
            // metagame and the story cut-scenes with the game's screens, the stage editor with the
            // editor's (both above this library).
            if (name != "Background" && name != "Loading" && name != "MainMenu" && name != "LoadingStage" &&
                name != "KvornMetagame" && name != "StageEditor" && name.compare(0, 10, "KvornStory") != 0 &&
                name.compare(0, 10, "KvornIntro") != 0 && name.compare(0, 13, "KvornInterval") != 0 &&
                name.compare(0, 10, "KvornOutro") != 0) {
                EXPECT_NE(Screen::FindScreen(name.c_str()), nullptr) << name;
            }
        }
    }
    for (const char* file : {"ui/fw/timeline.lua", "ui/KvornPopup.lua", "ui/fw/popup-ok.lua"}) {
        // Marked anew for each file, so a complaint is charged to the file that caused it.
        LogMark();
        ScreenTemplate* check = new ScreenTemplate(file);
        check->SetName(file);
        Screen::Preload(check);
        EXPECT_FALSE(LogContains("Unknown Property")) << file;
        EXPECT_FALSE(LogContains("not found")) << file;
    }
}

// Install runs twice, first without and then with developer mode, and GameTimeline_ResetForTests
// comes before each run so that the second starts afresh.
TEST_F(GameTimelineData, TheProgramsInstallMakesTheScreensAndTheProcessor) {
    TimelineTransition::ResetForTests();
    // The fixture's SetUp has already installed a transition screen. It is reset and its pointer
    // dropped, because Install is to make the screen itself.
    transition_ = nullptr;
    GameTimeline_ResetForTests();
    // The timeline browser is made in developer mode only: a player's game never preloads it.
    auto browsers = [] {
        // Counts by name instead of asking whether one exists, and the checks compare with the
        // count taken before, so a browser already listed does no harm. A null from
        // GetScreenByIndex ends the walk.
        int n = 0;
        for (int i = 0; Screen* s = Screen::GetScreenByIndex(i); ++i) n += strcmp(s->name.Get(), "Timeline") == 0;
        return n;
    };
    const int before = browsers();
    GameTimeline_Install();
    EXPECT_EQ(browsers(), before) << "no browser without developer mode";
    GameTimeline_ResetForTests();
    VQI_SetDeveloperMode(true);
    GameTimeline_Install();
    VQI_SetDeveloperMode(false);
    EXPECT_EQ(browsers(), before + 1);
    Timeline::RegisterLuaFunctions();
    ASSERT_TRUE(Timeline::SetActiveTimeline(kGameTimelinePath));
    for (const char* name : {"TimelineTransition", "Timeline", "KvornPopup", "PopupOk"})
        EXPECT_NE(Screen::FindScreen(name), nullptr) << name;
    EXPECT_NE(dynamic_cast<CindervaleTimelineProcessor*>(Timeline::GetProcessor()), nullptr);
    EXPECT_STREQ(Timeline::GetActiveTimelineName(), "timeline.xml");
    const char* names[] = {
        "SetActiveTimeline",           "GetActiveTimeline",        "BeginTimelineEvent",   "EndTimelineEvent",
        "SaveAtNextTimelineEvent",     "ResumeSavedTimelineEvent", "RestartTimelineEvent", "SavedTimelineEventExists",
        "GetCurrentTimelineEventType", "GetCurrentTimelineEvent",  "EventExists",          "GetNextEventId"};
    // Pins the order of registration as well as the names. A new function needs its name at the
    // same place in the list and the number raised here and in the loop.
    ASSERT_EQ(Timeline::GetNumberOfLuaFunctions(), 12);
    for (int i = 0; i < 12; ++i) EXPECT_STREQ(Timeline::GetLuaFunctionName(i), names[i]);
    // Starts zeroed, so the hook found afterwards was put there by GameTimeline_FillUIHooks.
    vq_ui_game_hooks_t hooks = {};
    GameTimeline_FillUIHooks(&hooks);
    EXPECT_EQ(hooks.TimelineSwitchScreen, &TimelineTransition::SwitchScreenHook);
    EXPECT_TRUE(GameTimeline_Shutdown());
    GameTimeline_ResetForTests();
}

}  // namespace
