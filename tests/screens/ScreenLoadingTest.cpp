// The loading screen: the Loader work (inline and on its thread), the start-up handshake with its
// partner-service, account and stop-at-loading-screen roads (faked neighbours), the hand-over to
// the start menu, the "autoplay" play start and re-entry.
#include <string.h>
#include <unistd.h>

#include <memory>

#include "GameScreensTestSupport.h"
#include "core/Events.h"
#include "core/KeyCodes.h"
#include "screens/ScreenLoading.h"
#include "ui/ScreenManager.h"

namespace {

// Steps the loading screen one ScreenManager::Update at a time, with its neighbours faked: calls
// to them are logged in services_.calls, which the tests count and compare in order. The product
// features set before Start choose the road, such as loading inside the frames or on a thread.
// Once AllScreensPreloaded is true, the screen passes its waits (partner answer, account, key
// press), logs the profiles in and hands over to the start menu or to "autoplay".
// AllScreensPreloaded and LoadingBusyCount are globals, so a test that starts the screen more than
// once has to reset what it relies on.
vq_event_t Event(int type, int code = 0) {
    vq_event_t event;
    memset(&event, 0, sizeof event);
    event.type = type;
    event.small.i = code;
    return event;
}

// Packs a 64-bit value into the event's data bytes. The tests send 1 for a confirmed sign-in and 2
// for a lost pairing. memcpy avoids reading the byte array through a pointer of another type.
vq_event_t UserEvent(int64_t value) {
    vq_event_t event = Event(43);
    memcpy(event.data.b, &value, sizeof value);
    return event;
}

class ScreenLoadingTest : public GameScreensTest {
protected:
    void SetUp() override {
        GameScreensTest::SetUp();
        services_.real_pushes = false;
        ScreenManager::Init(1280, 720);
        ScreenManager::Data().ui_ready = false;  // as at a start: the loading screen makes it ready
    }
    void TearDown() override {
        // A loader thread of the test ends before its screen goes.
        for (int i = 0; i < 5000 && ScreenLoading::IsLoaderRunning(); ++i) usleep(1000);
        // The manager still has the raw pointer from PushScreen, so it shuts down before the
        // screen is destroyed.
        ScreenManager::Shutdown();
        screen_.reset();
        GameScreensTest::TearDown();
    }
    // Makes, preloads and pushes the loading screen with the features of the fake.
    void Start() {
        // Destroys an earlier screen if there is one, so that one must have left the stack. The
        // features have to be set before this point.
        screen_.reset(new ScreenLoading());
        ASSERT_TRUE(Screen::Preload(screen_.get()));
        ScreenManager::PushScreen(screen_.get(), 0);
    }
    // With the default step ten frames are one second, and the timing tests below count on that.
    void Frames(int n, float dt = 0.1f) {
        for (int i = 0; i < n; ++i) ScreenManager::Update(dt);
    }
    // Frames until every screen is preloaded (inline: one a frame).
    void FramesUntilPreloaded() {
        // The pause gives a loader thread time to work between frames; the limit turns a stuck
        // load into a failure.
        for (int i = 0; i < 200 && !AllScreensPreloaded; ++i) {
            ScreenManager::Update(0.1f);
            usleep(500);
        }
        ASSERT_TRUE(AllScreensPreloaded);
    }
    // Pops every screen and runs the manager until the stack is empty.
    void ClearStack() {
        ScreenManager::PopAllScreens();
        for (int i = 0; i < 100 && !ScreenManager::Data().stack.IsEmpty(); ++i) ScreenManager::Update(0.1f);
        ASSERT_TRUE(ScreenManager::Data().stack.IsEmpty());
    }
    // A missing component counts as not shown. One without a fade counts as shown; otherwise
    // fading_akey must be above zero.
    bool StartShown() {
        UIComp* start = screen_->GetComp("Start");
        return start && (!start->fading || start->fading_akey > 0);
    }
    std::unique_ptr<ScreenLoading> screen_;
};

TEST_F(ScreenLoadingTest, InlineLoaderBuildsTheGameThenPreloadsOneScreenAFrameAndHandsOverOnce) {
    services_.product_features = {"NO_MULTITHREADED_LOADING"};
    Start();
    // Stays at 1 through the whole load and falls to 0 only at the hand-over, not when the last
    // screen is preloaded.
    EXPECT_EQ(LoadingBusyCount, 1) << "raised when the UI was loaded";
    EXPECT_TRUE(services_.Has("Push Background 2"));
    EXPECT_TRUE(services_.Has("FreeStage"));
    // Fading in: no loader yet, but the frame waits 25 ms.
    ScreenManager::Update(0.1f);
    EXPECT_FALSE(services_.Has("BuildGame"));
    EXPECT_GT(services_.Count("SleepInFrame 25"), 0);
    RunUntilEntered(screen_.get());
    ScreenManager::Update(0.1f);
    // The first frame after entering both builds the game and preloads one screen; each later
    // frame preloads one more, until all three are done.
    EXPECT_EQ(services_.Count("BuildGame"), 1);
    EXPECT_EQ(services_.Count("Preload"), 1) << "the first screen in the loader's own frame";
    ScreenManager::Update(0.1f);
    EXPECT_EQ(services_.Count("Preload"), 2);
    EXPECT_FALSE(services_.Has("SetReadyToLogInProfiles"));
    ScreenManager::Update(0.1f);
    ASSERT_TRUE(AllScreensPreloaded);
    EXPECT_FALSE(services_.Has("SetReadyToLogInProfiles")) << "not in the frame that preloaded the last screen";
    EXPECT_EQ(LoadingBusyCount, 1);
    EXPECT_FALSE(ScreenManager::Data().ui_ready) << "popups wait until the game is loaded";
    // Remembered here so that the 20 frames further down can prove that no waits are added after
    // the preload.
    const int sleeps = services_.Count("SleepInFrame 25");
    ScreenManager::Update(0.1f);
    // No account management: logged in on the first frame after the preload; the UI is ready.
    EXPECT_EQ(services_.Count("SetReadyToLogInProfiles"), 1);
    EXPECT_TRUE(ScreenManager::Data().ui_ready);
    // Profiles are loaded this way only with account management; the account test below expects
    // the call once.
    EXPECT_FALSE(services_.Has("LoadAllProfiles"));
    EXPECT_EQ(LoadingBusyCount, 0);
    EXPECT_EQ(services_.Count("StartEvent StartMenu 0 3 1"), 1);
    EXPECT_EQ(services_.Count("Message DisplayOptions LoadDetailsFromProfile= from -"), 1);
    EXPECT_EQ(services_.Count("Message GameplayOptions LoadSettingsFromProfile= from -"), 1);
    EXPECT_EQ(services_.Count("ReleaseDatabasesContaining /animations/"), 1);
    // Two more seconds of frames: the hand-over, the login and the option messages must each still
    // have happened exactly once.
    Frames(20);
    EXPECT_EQ(services_.Count("SleepInFrame 25"), sleeps) << "no waits once everything is preloaded";
    EXPECT_EQ(services_.Count("StartEvent StartMenu 0 3 1"), 1);
    EXPECT_EQ(services_.Count("SetReadyToLogInProfiles"), 1);
    EXPECT_EQ(services_.Count("Message DisplayOptions LoadDetailsFromProfile= from -"), 1);
    EXPECT_EQ(services_.Count("Preload"), 3);
    EXPECT_EQ(LoadingBusyCount, 0);
    EXPECT_FALSE(StartShown()) << "\"Start\" is never shown without account management";
    EXPECT_FALSE(ScreenLoading::IsLoaderRunning());
}

TEST_F(ScreenLoadingTest, StopAtLoadingScreenHoldsUntilAKeyPointerOrClick) {
    // A key, a pointer press and a click must each release the screen alone, so every round starts
    // with a new one.
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way);
        services_.calls.clear();
        services_.product_features = {"NO_MULTITHREADED_LOADING", "STOP_AT_LOADING_SCREEN"};
        // SetUp runs once for the test, not once per round. Left true from the round before, this
        // flag would skip the preload.
        AllScreensPreloaded = false;
        LoadingBusyCount = 0;
        Start();
        EXPECT_EQ(LoadingBusyCount, 0) << "not raised";
        RunUntilEntered(screen_.get());
        FramesUntilPreloaded();
        // Three seconds with everything loaded: time alone must not let the screen go on.
        Frames(30);
        EXPECT_FALSE(services_.Has("SetReadyToLogInProfiles"));
        EXPECT_FALSE(services_.Has("StartEvent StartMenu 0 3 1"));
        EXPECT_EQ(LoadingBusyCount, 0);
        if (way == 0) {
            vq_event_t key = Event(VQ_EVENT_KEY_DOWN, 'A');
            EXPECT_TRUE(screen_->OnInput(&key));
        } else if (way == 1) {
            vq_event_t press = Event(VQ_EVENT_POINTER_DOWN);
            EXPECT_TRUE(screen_->OnInput(&press));
        } else {
            EXPECT_TRUE(screen_->OnClick(nullptr, 0));
        }
        // The input only lifts the hold; the login and the hand-over follow in the next update.
        ScreenManager::Update(0.1f);
        EXPECT_EQ(services_.Count("SetReadyToLogInProfiles"), 1);
        EXPECT_EQ(services_.Count("StartEvent StartMenu 0 3 1"), 1);
        EXPECT_EQ(LoadingBusyCount, 0);
        // The stack is emptied before the screen is destroyed, as it holds a pointer to it.
        ClearStack();
        screen_.reset();
    }
}

TEST_F(ScreenLoadingTest, ThePartnerServiceIsAskedUntilItAnswersYesThenNotUntilReEntry) {
    services_.product_features = {"NO_MULTITHREADED_LOADING", "TREVASK"};
    // One answer is used per frame. The two frames after the preload get the two "NO"s, and the
    // first of the ten below gets "YES"; the nine after it ask nothing more.
    services_.trevask_answers = {"NO", "NO", "YES"};
    Start();
    RunUntilEntered(screen_.get());
    EXPECT_EQ(services_.trevask_questions, 0) << "nothing before every screen is preloaded";
    FramesUntilPreloaded();
    ScreenManager::Update(0.1f);
    ScreenManager::Update(0.1f);
    EXPECT_EQ(services_.trevask_questions, 2);
    EXPECT_FALSE(services_.Has("SetReadyToLogInProfiles")) << "waiting without a message";
    Frames(10);
    EXPECT_EQ(services_.trevask_questions, 3);
    EXPECT_EQ(services_.Count("SetReadyToLogInProfiles"), 1);
    // Called directly to stand for a second entry, which forgets the earlier "YES". Three frames
    // then add just one question, from 3 to 4.
    screen_->OnEntered();
    Frames(3);
    EXPECT_EQ(services_.trevask_questions, 4) << "entered again: asked again";
}

TEST_F(ScreenLoadingTest, ANullPartnerAnswerKeepsTheScreenWaiting) {
    services_.product_features = {"NO_MULTITHREADED_LOADING", "TREVASK"};
    // No answers are prepared, so the partner's reply is null. It counts as not yet answered
    // rather than as yes or no.
    Start();
    RunUntilEntered(screen_.get());
    FramesUntilPreloaded();
    Frames(10);
    // The screen's own clock has not started after a second of frames, so nothing that waits on it
    // can run out.
    EXPECT_EQ(screen_->elapsed, 0.0f);
    EXPECT_FALSE(services_.Has("SetReadyToLogInProfiles"));
    EXPECT_EQ(LoadingBusyCount, 1);
}

TEST_F(ScreenLoadingTest, AutoplayStartsPlayInsteadOfTheStartMenu) {
    for (bool seen : {false, true}) {
        SCOPED_TRACE(seen);
        services_.calls.clear();
        services_.tutorial_seen = seen;
        services_.product_features = {"NO_MULTITHREADED_LOADING"};
        AllScreensPreloaded = false;
        Start();
        RunUntilEntered(screen_.get());
        // The message only sets a flag, and false is returned although it is understood. It is
        // sent before the preload ends, so the flag has to last until the hand-over.
        EXPECT_FALSE(screen_->OnScreenMessage(nullptr, "autoplay", ""));
        FramesUntilPreloaded();
        Frames(3);
        EXPECT_FALSE(services_.Has("StartEvent StartMenu 0 3 1"));
        EXPECT_FALSE(screen_->autoplay) << "cleared by the hand-over";
        std::vector<std::string> play;
        for (const std::string& call : services_.calls) {
            // rfind with position 0 is a test for a prefix, so "Set" also picks up the "Setup"
            // calls. Loader calls are left out, and the comparison covers just the login and the
            // start of play.
            if (call == "IsTutorialSeen IntroLevel" || call.rfind("Set", 0) == 0 || call.rfind("Reset", 0) == 0 ||
                call.rfind("StartEvent", 0) == 0 || call.rfind("AddSpeech", 0) == 0 ||
                call.rfind("Message KvornMissionDetails", 0) == 0)
                play.push_back(call);
        }
        // Logged in first, then the play start in its order (the tutorial question first of all).
        std::vector<std::string> expected = {"SetReadyToLogInProfiles",
                                             "IsTutorialSeen IntroLevel",
                                             "SetActiveTimeline timeline.xml",
                                             "SetPlayingModLevel 0",
                                             "SetActiveListener Cindervale",
                                             "SetupPlayers 1",
                                             "SetGameMode 0",
                                             "ResetDevices 0"};
        // Both ways share the first eight calls. A player who has seen the tutorial goes to the
        // metagame with a speech line; a new one gets single-player input and the tutorial
        // mission.
        if (seen) {
            expected.push_back("StartEvent KvornMetagame 0 0 1");
            expected.push_back("AddSpeech EnteringMetagame 0.9");
        } else {
            expected.push_back("SetupSinglePlayerInput");
            expected.push_back("Message KvornMissionDetails MissionStart=tutorial from Loading");
        }
        EXPECT_EQ(play, expected);
        ClearStack();
        screen_.reset();
    }
}

TEST_F(ScreenLoadingTest, TheLoaderThreadBuildsThenPreloadsAndASecondEntryStartsNoOther) {
    // Without NO_MULTITHREADED_LOADING the work runs on a thread.
    Start();
    RunUntilEntered(screen_.get());
    FramesUntilPreloaded();
    // AllScreensPreloaded can turn true shortly before the thread ends. Waiting for the end keeps
    // the call log from changing while it is read below.
    for (int i = 0; i < 5000 && ScreenLoading::IsLoaderRunning(); ++i) usleep(1000);
    ASSERT_FALSE(ScreenLoading::IsLoaderRunning());
    std::vector<std::string> loader;
    for (const std::string& call : services_.calls)
        if (call == "BuildGame" || call == "Preload" || call.rfind("SleepOnLoader", 0) == 0) loader.push_back(call);
    // One longer sleep comes before the build and a short one between preloads, with none after
    // the last.
    EXPECT_EQ(loader, (std::vector<std::string>{"SleepOnLoader 100", "BuildGame", "Preload", "SleepOnLoader 1",
                                                "Preload", "SleepOnLoader 1", "Preload"}));
    EXPECT_GT(CountLog("Spawned loading thread."), 0);
    Frames(2);
    EXPECT_EQ(services_.Count("StartEvent StartMenu 0 3 1"), 1);
    // Leaves and comes back (a restart after a sign-out): the handshake again, no loader.
    ClearStack();
    services_.calls.clear();
    ScreenManager::PushScreen(screen_.get(), 0);
    RunUntilEntered(screen_.get());
    Frames(3);
    EXPECT_FALSE(ScreenLoading::IsLoaderRunning());
    EXPECT_FALSE(services_.Has("BuildGame"));
    EXPECT_FALSE(services_.Has("Preload"));
    EXPECT_TRUE(services_.Has("FreeStage"));
    EXPECT_EQ(services_.Count("StartEvent StartMenu 0 3 1"), 1) << "handed over again once";
    EXPECT_EQ(services_.Count("SetReadyToLogInProfiles"), 1);
}

TEST_F(ScreenLoadingTest, AShutdownEndsTheLoaderAfterTheScreenItIsPreloading) {
    // So many screens keep the loader busy for the whole test, and the shutdown is sure to meet it
    // at work.
    services_.screens_to_preload = 1000000;
    Start();
    RunUntilEntered(screen_.get());
    ScreenManager::Update(0.1f);
    // Waits for a third preload, which shows that the thread is in the middle of its loop and not
    // still in its first sleep.
    for (int i = 0; i < 5000 && services_.Count("Preload") < 3; ++i) usleep(1000);
    ASSERT_TRUE(ScreenLoading::IsLoaderRunning());
    services_.shutdown = true;
    for (int i = 0; i < 5000 && ScreenLoading::IsLoaderRunning(); ++i) usleep(1000);
    EXPECT_FALSE(ScreenLoading::IsLoaderRunning());
    // A loader that was stopped must not look like one that finished, or the screen would hand
    // over with screens missing.
    EXPECT_FALSE(AllScreensPreloaded);
    const int preloads = services_.Count("Preload");
    // Twenty milliseconds in which a thread still running would have added to the count.
    usleep(20000);
    EXPECT_EQ(services_.Count("Preload"), preloads);
}

TEST_F(ScreenLoadingTest, WithInteractionStartShowsUntilAPadsStartOrAIsReleased) {
    services_.product_features = {"NO_MULTITHREADED_LOADING"};
    // Together these choose the road on which the player must press a pad's button before the
    // login.
    services_.account_management = services_.interaction_allowed = true;
    Start();
    RunUntilEntered(screen_.get());
    EXPECT_TRUE(screen_->wait_for_start_press);
    FramesUntilPreloaded();
    Frames(20);
    EXPECT_TRUE(StartShown());
    EXPECT_FALSE(services_.Has("SetReadyToLogInProfiles"));
    // Releasing B is consumed but pairs nothing; only Start or A may do that.
    vq_event_t other = Event(VQ_EVENT_KEY_UP, VQI_KeyCodeFromName("GAMEPAD_2_BUTTON_B"));
    EXPECT_TRUE(screen_->OnInput(&other)) << "the loading screen consumes every event";
    EXPECT_FALSE(screen_->gamepad_paired);
    vq_event_t release = Event(VQ_EVENT_KEY_UP, VQI_KeyCodeFromName("GAMEPAD_2_BUTTON_A"));
    // The qualified call goes straight to the base class. The base returns true for the pad's
    // release but false for the user event below, a difference the derived OnInput would hide.
    EXPECT_TRUE(screen_->ScreenLoadingBase::OnInput(&release));
    // The pad number comes from the key: GAMEPAD_2 pairs pad 2, not the first pad.
    EXPECT_TRUE(services_.Has("PairGamepad 2"));
    Frames(20);
    EXPECT_FALSE(StartShown()) << "faded out once paired";
    EXPECT_FALSE(services_.Has("SetReadyToLogInProfiles")) << "the platform confirms";
    // Pairing alone was not enough; this event is the confirmation the screen was waiting for, and
    // the next update logs in.
    vq_event_t signed_in = UserEvent(1);
    EXPECT_FALSE(screen_->ScreenLoadingBase::OnInput(&signed_in));
    ScreenManager::Update(0.1f);
    EXPECT_EQ(services_.With("ReleaseDatabaseByPath"),
              (std::vector<std::string>{"ReleaseDatabaseByPath user://profiles/index.xml"}));
    EXPECT_EQ(services_.Count("LoadAllProfiles"), 1);
    EXPECT_EQ(services_.Count("SetReadyToLogInProfiles"), 1);
    EXPECT_EQ(services_.Count("StartEvent StartMenu 0 3 1"), 1);
}

TEST_F(ScreenLoadingTest, WithoutInteractionPadZeroIsPairedAfterASecondAndALostPairingStillConfirms) {
    services_.product_features = {"NO_MULTITHREADED_LOADING", "ACCOUNT_MANAGEMENT_NO_INTERACTION"};
    services_.account_management = true;
    Start();
    RunUntilEntered(screen_.get());
    FramesUntilPreloaded();
    // Nine steps make 0.9 seconds, short of the one second needed. The two below reach 1.1, clear
    // of the limit, so rounding in the sum of 0.1 steps can't decide the result.
    Frames(9);
    EXPECT_FALSE(services_.Has("PairGamepad 0")) << "0.9 s";
    Frames(2);
    EXPECT_EQ(services_.Count("PairGamepad 0"), 1);
    EXPECT_FALSE(services_.Has("SetReadyToLogInProfiles"));
    // Losing the pairing clears gamepad_paired but still confirms the start, so the screen goes on
    // to the login instead of waiting for a pad that is gone.
    vq_event_t lost = UserEvent(2);
    EXPECT_FALSE(screen_->ScreenLoadingBase::OnInput(&lost));
    EXPECT_FALSE(screen_->gamepad_paired);
    EXPECT_TRUE(screen_->start_confirmed);
    ScreenManager::Update(0.1f);
    EXPECT_EQ(services_.Count("SetReadyToLogInProfiles"), 1);
    EXPECT_EQ(services_.Count("PairGamepad 0"), 1) << "a confirmed start pairs no more";
}

TEST_F(ScreenLoadingTest, PressesGoToTheBackgroundScreen) {
    Start();
    vq_event_t press = Event(VQ_EVENT_POINTER_DOWN);
    // The press carries its position at byte offsets 8 and 12, so the first 12 below is an offset
    // and the last one an x value. They come out as "Click=12,34".
    VQ_EventSetInt32(&press, 8, 12);
    VQ_EventSetInt32(&press, 12, 34);
    EXPECT_TRUE(screen_->OnInput(&press));
    // Y is sent on as ClickFace and X, further down, as ClickArm, both with an empty value. No
    // frame has run since the push, so presses are passed on even before the screen has entered.
    vq_event_t face = Event(VQ_EVENT_KEY_DOWN, VQI_KeyCodeFromName("GAMEPAD_0_BUTTON_Y"));
    EXPECT_TRUE(screen_->OnInput(&face));
    vq_event_t arm = Event(VQ_EVENT_KEY_DOWN, VQI_KeyCodeFromName("GAMEPAD_0_BUTTON_X"));
    EXPECT_TRUE(screen_->OnInput(&arm));
    EXPECT_EQ(services_.With("Message Background"),
              (std::vector<std::string>{"Message Background Click=12,34 from Loading",
                                        "Message Background ClickFace= from Loading",
                                        "Message Background ClickArm= from Loading"}));
}

}  // namespace
