// The cut-scenes: the animation player on files written for each test (when actions fire, the
// property values its script receives, eased and clamped, the timeline moves and the sounds), and
// the cut-scene screen's entering, skipping and ending, with the timeline, the profile records and
// the skip input faked.
#include <lua.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "GameScreensTestSupport.h"
#include "audio/AudioManager.h"
#include "audio/vq_sound.h"
#include "core/vq_api.h"
#include "data/DataManager.h"
#include "screens/CutsceneAnimator.h"
#include "screens/KvornIntro.h"
#include "script/LuaManager.h"
#include "ui/Localization.h"
#include "ui/ScreenManager.h"
#include "ui/UISet.h"

namespace {

// Runs the cut-scene player against fakes and compares what it did, in order. The fakes for the
// timeline, audio and records write lines through Note into the list g_calls points at, which
// belongs to the running fixture. Property values take another path: the player calls SetProperty
// in a Lua state, where a recorder script appends them to the global `log`. CutsceneTest steps a
// bare animator by hand over files it writes, while CutsceneScreenTest runs the same kind of file
// through a whole screen. The fakes are installed through global pointers, so SetUp and TearDown
// must stay in step.
std::vector<std::string>* g_calls = nullptr;
// Drops the line when no fixture is active, so a fake called outside a test's span does not write
// into a destroyed list.
void Note(const std::string& line) {
    if (g_calls) g_calls->push_back(line);
}

// The flags are written as 0 or 1, so "start Next 0 3 1" reads as resume off, type 3, save on.
// Expected strings in the tests depend on this order.
bool FakeStartEvent(const char* id, bool resume, int32_t type, bool save) {
    Note(std::string("start ") + id + " " + std::to_string(resume) + " " + std::to_string(type) + " " +
         std::to_string(save));
    return true;
}
bool FakeEndEvent() {
    Note("end");
    return true;
}
const CutsceneAnimator::Timeline kFakeTimeline = {FakeStartEvent, FakeEndEvent};

// One sound stands in for every name, so the tests tell sounds apart by the names noted at
// loading, not by pointer.
vq_sound_t g_sound = {};
vq_sound_t* FakeLoadSound(const char* name) {
    Note(std::string("load ") + name);
    return &g_sound;
}
vq_sound_t* FakeGetSound(const char* name) {
    Note(std::string("get ") + name);
    return &g_sound;
}
void FakeRelease(vq_sound_t*) { Note("release"); }
// Each play gets a fresh number, which lets the loop and fade lines be matched to the play they
// belong to.
int32_t g_nextChannel = 40;
int32_t FakePlay(vq_sound_t*, float, float, float) {
    Note("play " + std::to_string(g_nextChannel));
    return g_nextChannel++;
}
void FakeLooping(int32_t channel, bool on) { Note("loop " + std::to_string(channel) + " " + std::to_string(on)); }
void FakeStop(int32_t channel) { Note("stop " + std::to_string(channel)); }
void FakeStopFade(int32_t channel, float seconds) {
    char text[64];
    snprintf(text, sizeof text, "fade %d %.1f", channel, seconds);
    Note(text);
}
void FakeMusic(vq_sound_t*, float, float) { Note("music"); }
void FakeStopMusic(float) { Note("stop music"); }
// Volume changes are accepted but not noted; a line from them would upset the exact lists the
// tests compare.
void FakeSlide(float, float) {}
void FakeMasterVolume(float) {}
// Reports that no music is current.
vq_sound_t* FakeGetMusic() { return nullptr; }

// The profile records and the skip input of the screen tests.
std::vector<std::string> g_shown;
// The screen takes this up on entering, so a test has to set it before Enter.
bool g_seenBefore = false;
bool g_skipHeld = false;
bool WasShown(const char*) { return g_seenBefore; }
void SetShown(const char* name) { g_shown.push_back(name); }
void Analytics(const char* event, float) { Note(std::string("analytics ") + event); }
void FreeStage() { Note("free stage"); }
bool SkipHeld() { return g_skipHeld; }
// Filled by position, so the functions must stay in the order of the Records members.
const KvornIntro::Records kRecords = {WasShown, SetShown, Analytics, FreeStage, SkipHeld};

// A script whose SetProperty writes "name=value;" into the global `log`.
const char kRecorder[] =
    "log = ''\n"
    "hits = 0\n"
    "function Hit() hits = hits + 1 end\n"
    "function SetProperty(name, value) log = log .. name .. '=' .. string.format('%.4f', value) .. ';' end\n";

// The text Lua returns is only sure to live while the value is on the stack, so it is copied
// before the pop. Numbers come back as text, "0" for the hit count, and an unset global as an
// empty string.
std::string Global(lua_State* L, const char* name) {
    lua_getglobal(L, name);
    const char* text = lua_tostring(L, -1);
    std::string out = text ? text : "";
    lua_pop(L, 1);
    return out;
}

std::string Action(const std::string& attributes) { return "    <node id=\"n\" " + attributes + " />\n"; }
// Extra attributes are pasted directly after the id, so `own` has to begin with a space, as in "
// base_time=\"2\"".
std::string Track(const std::string& actions, const std::string& own = "") {
    return "  <array id=\"t\"" + own + ">\n" + actions + "  </array>\n";
}
std::string File(const std::string& tracks) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n" + tracks + "</root>\n";
}

class CutsceneTest : public GameScreensTest {
protected:
    // Order matters here: the call list is set before the fakes can be called, and the service
    // table before anything plays a sound. The Lua state comes last, with the recorder loaded
    // before the animator is pointed at it.
    void SetUp() override {
        GameScreensTest::SetUp();
        g_calls = &calls_;
        CutsceneAnimator::SetTimeline(&kFakeTimeline);
        KvornIntro::SetRecords(&kRecords);
        // The screens' tests run without the engine's service table: one of the test's own carries
        // the fake audio.
        saved_table_ = vq;
        // Emptied first, so services a test does not provide are null instead of left over.
        table_ = vq_api_t{};
        vq = &table_;
        audio_ = vq_audio_api_t{};
        audio_.LoadSound = FakeLoadSound;
        audio_.GetSound = FakeGetSound;
        audio_.ReleaseSound = FakeRelease;
        audio_.PlaySound = FakePlay;
        audio_.SetChannelLooping = FakeLooping;
        audio_.StopChannel = FakeStop;
        audio_.StopChannelWithFade = FakeStopFade;
        audio_.PlayMusic = FakeMusic;
        audio_.StopMusic = FakeStopMusic;
        audio_.SlideMusicVolume = FakeSlide;
        audio_.SetMasterVolume = FakeMasterVolume;
        audio_.GetMusic = FakeGetMusic;
        vq->audio = &audio_;
        g_shown.clear();
        g_seenBefore = false;
        g_skipHeld = false;
        L_ = LuaManager::NewState();
        ASSERT_TRUE(LuaManager::ExecLuaString(L_, kRecorder));
        animator_.script = L_;
    }
    void TearDown() override {
        // Stopping may still fade and release sounds, so it comes while the fake audio table is in
        // place. The script pointer is cleared before its state is closed, and only then is the
        // saved table put back.
        animator_.Stop();
        animator_.script = nullptr;
        LuaManager::CloseState(L_);
        vq = saved_table_;
        CutsceneAnimator::SetTimeline(nullptr);
        KvornIntro::SetRecords(nullptr);
        g_calls = nullptr;
        GameScreensTest::TearDown();
    }
    // The animation file "kvorn/animator/t<n>.xml" of these tracks, started.
    void Start(const std::string& tracks) {
        // Names are never used twice in the run: the data manager keeps what it read by path.
        static int files = 0;
        std::string name = "kvorn/animator/t" + std::to_string(++files) + ".xml";
        WriteData(name, File(tracks));
        animator_.Start(name.c_str());
        // Drops what starting noted, such as sound loads, so a test sees only what Advance causes.
        // The sound test needs those lines and calls the animator's Start directly.
        calls_.clear();
    }
    std::string Log() { return Global(L_, "log"); }
    void ClearScriptLog() { ASSERT_TRUE(LuaManager::ExecLuaString(L_, "log = ''")); }

    std::vector<std::string> calls_;
    vq_audio_api_t audio_{};
    vq_api_t table_{};
    vq_api_t* saved_table_ = nullptr;
    lua_State* L_ = nullptr;
    CutsceneAnimator animator_;
};

// A start at or before zero is not passed by the clock, so "Zero" and "Before" stay silent while
// 0.1 fires once. The second track's end lies at 2 + 1 = 3 s, within the 40 steps of 0.1 s, and
// the unknown "Dance" does nothing.
TEST_F(CutsceneTest, InstantActionsFireOnceAsTheClockPassesTheirStartAndNeverAtZero) {
    Start(Track(Action("action=\"BeginTimelineEvent\" time_start=\"0\" event=\"Zero\"") +
                Action("action=\"BeginTimelineEvent\" time_start=\"-1\" event=\"Before\"") +
                Action("action=\"BeginTimelineEvent\" time_start=\"0.1\" event=\"Next\"")) +
          Track(Action("action=\"EndTimelineEvent\" time_start=\"1\"") + Action("action=\"Dance\" time_start=\"0.5\""),
                " base_time=\"2\""));
    for (int i = 0; i < 40; ++i) animator_.Advance(0.1);
    EXPECT_EQ(calls_, (std::vector<std::string>{"start Next 0 3 1", "end"}));
    EXPECT_TRUE(animator_.EndsWithEndEvent());
    // The file closes with an end action, so there is no event left to start and the name is
    // empty.
    EXPECT_EQ(animator_.GetFinalEvent(), "");
}

TEST_F(CutsceneTest, TheBaseTimeOfATrackDelaysItsActions) {
    Start(Track(Action("action=\"EndTimelineEvent\" time_start=\"1\""), " base_time=\"2\""));
    double fired = -1;
    for (int i = 0; i < 50 && fired < 0; ++i) {
        animator_.Advance(0.1);
        if (!calls_.empty()) fired = animator_.time;
    }
    // The clock is a sum of 0.1 steps, which a double cannot hold exactly, hence the tolerance.
    EXPECT_NEAR(fired, 3.0, 1e-6);
}

TEST_F(CutsceneTest, PropertyValuesFollowTheirCurvesAndReachTheirEnd) {
    struct Row {
        const char* curve;
        // The two one-sided curves follow a quarter sine wave: 0.7071 is sin 45° and 0.2929 is 1 -
        // cos 45°. The symmetric ones pass through one half.
        double half;  // at half the duration
    } rows[] = {{"LINEAR", 0.5}, {"EASE_BOTH", 0.5}, {"EASE_IN", 0.2929}, {"EASE_OUT", 0.7071}, {"BOUNCE", 0.5}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.curve);
        Start(Track(Action(std::string("action=\"SetProperty\" property=\"p\" time_start=\"1\" duration=\"1\" "
                                       "value_from=\"0\" value_to=\"1\" curve=\"") +
                           row.curve + "\"")));
        ClearScriptLog();
        // The action runs from 1 s to 2 s, so 1.5 s is its middle. The next step, to 2.2 s, passes
        // the end and sends exactly 1; after that the property is left alone.
        animator_.Advance(1.5);
        char expected[32];
        snprintf(expected, sizeof expected, "p=%.4f;", row.half);
        EXPECT_EQ(Log(), expected);
        ClearScriptLog();
        animator_.Advance(0.7);  // passes the end: the end value once more
        EXPECT_EQ(Log(), "p=1.0000;");
        ClearScriptLog();
        animator_.Advance(0.1);
        EXPECT_EQ(Log(), "");
    }
}

// A step can jump over a whole action, and the script must still get its end value, or the
// property would stay where it was. An action with a plain value and no duration behaves
// differently: "still" is sent again on each step.
TEST_F(CutsceneTest, ZeroDurationsAndStartsPassedBetweenFramesGiveTheEndValue) {
    Start(Track(Action("action=\"SetProperty\" property=\"zero\" time_start=\"0.5\" duration=\"0\" value_from=\"2\" "
                       "value_to=\"7\"") +
                Action("action=\"SetProperty\" property=\"short\" time_start=\"0.31\" duration=\"0.02\" "
                       "value_from=\"0\" value_to=\"4\"") +
                Action("action=\"SetProperty\" property=\"still\" time_start=\"0\" value=\"3\"") +
                Action("action=\"SetProperty\" property=\"neg\" time_start=\"0.1\" duration=\"-2\" value_from=\"1\" "
                       "value_to=\"9\"")));
    ClearScriptLog();
    animator_.Advance(0.3);
    // A negative duration counts as already over: "neg" starts at 0.1 and gives its end value 9 at
    // once, then does not appear in the second step.
    EXPECT_EQ(Log(), "still=3.0000;neg=9.0000;");
    ClearScriptLog();
    animator_.Advance(0.3);  // 0.6: "short" ran from 0.31 to 0.33 meanwhile
    // The values arrive in the order of the file, not of their start times: "zero" starts at 0.5
    // yet comes before "short" at 0.31.
    EXPECT_EQ(Log(), "zero=7.0000;short=4.0000;still=3.0000;");
}

// The name is data: it reaches the script as a text argument, never as code.
TEST_F(CutsceneTest, APropertyNameWithQuotesReachesTheScriptAsText) {
    // After the XML is read, the first name is a") Hit() -- and the second b'..Hit()..'. Pasted
    // into Lua source between quotes of the matching kind, either would close the string and call
    // Hit.
    Start(Track(Action("action=\"SetProperty\" property=\"a&quot;) Hit() --\" time_start=\"0.01\" duration=\"0\" "
                       "value=\"1\"") +
                Action("action=\"SetProperty\" property=\"b'..Hit()..'\" time_start=\"0.01\" duration=\"0\" "
                       "value=\"2\"")));
    ClearScriptLog();
    animator_.Advance(0.1);
    EXPECT_EQ(Log(), "a\") Hit() --=1.0000;b'..Hit()..'=2.0000;");
    // Hit adds one to this count, so zero shows that neither name was run as code.
    EXPECT_EQ(Global(L_, "hits"), "0");
}

TEST_F(CutsceneTest, SoundsAreKeptForTheFileAndOnlyKeptSoundsPlay) {
    // The data manager keeps files by path, so the entry is released to have the file written next
    // read anew.
    DataManager::ReleaseDatabaseByPath("kvorn/animator/sounds.xml");
    WriteData("kvorn/animator/sounds.xml",
              File(Track(Action("action=\"PlaySound\" time_start=\"0.1\" sound=\"sfx/a\" looping=\"true\"") +
                         Action("action=\"PlaySound\" time_start=\"0.2\" sound=\"http://example.invalid/b\"") +
                         Action("action=\"PlayMusic\" time_start=\"0.3\" sound=\"music/m\" fade_in=\"1\"") +
                         Action("action=\"PlaySound\" time_start=\"0.4\"")) +
                   Track(Action("action=\"BeginTimelineEvent\" time_start=\"9\" event=\"Later\""))));
    ClearLog();
    animator_.Start("kvorn/animator/sounds.xml");
    // Sounds are obtained at the start of the file, not when their action fires: effects by
    // loading, music by fetching. The refused path and the action with no sound give no call.
    EXPECT_EQ(calls_, (std::vector<std::string>{"load sfx/a", "get music/m"}));
    EXPECT_NE(LogText().find("Script path 'http://example.invalid/b' refused."), std::string::npos);
    EXPECT_EQ(animator_.GetFinalEvent(), "Later");
    EXPECT_FALSE(animator_.EndsWithEndEvent());
    calls_.clear();
    for (int i = 0; i < 5; ++i) animator_.Advance(0.1);
    // Five steps reach 0.5 s and pass all four sound actions, but only the two with a kept sound
    // play. Music stops what was playing before it starts its own.
    EXPECT_EQ(calls_, (std::vector<std::string>{"play 40", "loop 40 1", "stop music", "music"}));
    calls_.clear();
    animator_.Stop();
    // The music was fetched (counted once per name), not loaded: only the sound is released.
    EXPECT_EQ(calls_, (std::vector<std::string>{"fade 40 0.0", "release"}));
}

// Bad numbers take the defaults with one report; nothing that is not a number reaches the script.
TEST_F(CutsceneTest, BadNumbersTakeTheirDefaultsAndNoNaNReachesTheScript) {
    std::string many;
    // Thousands of unknown actions check that they take up no place in the list: what remains is
    // the three SetProperty actions and the one end action.
    for (int i = 0; i < 10000; ++i) many += Action("action=\"Unknown\" time_start=\"1\"");
    ClearLog();
    Start(Track(Action("action=\"SetProperty\" property=\"a\" time_start=\"nan\" value=\"1\"") +
                Action("action=\"SetProperty\" property=\"b\" time_start=\"0\" duration=\"nan\" value_from=\"nan\" "
                       "value_to=\"inf\"") +
                Action("action=\"SetProperty\" property=\"c\" time_start=\"-5\" duration=\"1\" value_from=\"1e308\" "
                       "value_to=\"-1e308\"") +
                many) +
          Track(Action("action=\"EndTimelineEvent\" time_start=\"1\""), " base_time=\"1e30\""));
    EXPECT_EQ(animator_.actions.size(), 4u) << "unknown actions are left out";
    ClearScriptLog();
    for (int i = 0; i < 10; ++i) animator_.Advance(0.1);
    // A step that is itself not a number must not spoil the clock or reach the script.
    animator_.Advance(std::nan(""));
    const std::string log = Log();
    EXPECT_EQ(log.find("nan"), std::string::npos) << log;
    EXPECT_EQ(log.find("inf"), std::string::npos) << log;
    EXPECT_TRUE(calls_.empty()) << "the end lies 1e30 s away";
    int reports = 0;
    for (const std::string& line : LogLines())
        if (line.find("is not a finite number") != std::string::npos) ++reports;
    // Four attributes above are nan or inf, yet the log carries one line for them, so a bad file
    // cannot flood it.
    EXPECT_EQ(reports, 1);
}

// A file that cannot be found leaves the animator usable: stepping it does nothing and the
// questions about its ending get plain empty answers.
TEST_F(CutsceneTest, AMissingFileGivesAnEmptyAnimation) {
    animator_.Start("kvorn/animator/none.xml");
    for (int i = 0; i < 10; ++i) animator_.Advance(0.5);
    EXPECT_TRUE(animator_.actions.empty());
    EXPECT_FALSE(animator_.EndsWithEndEvent());
    EXPECT_EQ(animator_.GetFinalEvent(), "");
}

// ---- The screen ----

class TestCutscene : public KvornIntro {
public:
    // The first name is the one that turns up in the showing record and the analytics lines; the
    // script path also decides the events script, "ui/test-cutscene-events.lua".
    TestCutscene(const char* animation) : KvornIntro("TestCutscene", "ui/test-cutscene.lua", animation) {}
};

// Adds the screen around the animator. The screen has its own Lua state, so the recorder is
// written into its events script and the log is read from there, not from L_.
class CutsceneScreenTest : public CutsceneTest {
protected:
    void SetUp() override {
        CutsceneTest::SetUp();
        WriteData("ui/test-cutscene.lua", "-- nothing but the events script\n");
        WriteData("ui/test-cutscene-events.lua", std::string("function OnLoad()\nend\n") + kRecorder);
        ASSERT_TRUE(LocalizationManager::Init("auto"));
        ScreenManager::Init(1280, 720);
    }
    void TearDown() override {
        // The manager lets go of the screen before the fixture destroys it, and the fakes are
        // removed last, in the base class, because leaving may still call them.
        ScreenManager::Shutdown();
        screen_.reset();
        CutsceneTest::TearDown();
    }
    // Writes an animation of a one-second fade plus the given track and enters a fresh screen on
    // it. The calls made on entering are cleared at the end.
    void Enter(const std::string& last_track) {
        if (screen_) {
            ScreenManager::PopAllScreens();
            // Popping is not finished at once: the manager is updated, for up to 4 s of its time,
            // until its stack is empty. The old screen is destroyed below and must not be on it by
            // then.
            for (int i = 0; i < 40 && !ScreenManager::Data().stack.IsEmpty(); ++i) ScreenManager::Update(0.1f);
        }
        // The same path is written again on each entry, so the kept copy has to go first.
        DataManager::ReleaseDatabaseByPath("kvorn/animator/screen.xml");
        WriteData("kvorn/animator/screen.xml",
                  File(Track(Action("action=\"SetProperty\" property=\"fade\" time_start=\"0\" duration=\"1\" "
                                    "value_from=\"1\" value_to=\"0\"")) +
                       last_track));
        screen_.reset(new TestCutscene("kvorn/animator/screen.xml"));
        ASSERT_TRUE(Screen::Preload(screen_.get()));
        ScreenManager::PushScreen(screen_.get(), 0);
        RunUntilEntered(screen_.get());
        calls_.clear();
    }
    // Frames of dt while the skip input is held (or not).
    void Frames(int n, float dt, bool held) {
        g_skipHeld = held;
        for (int i = 0; i < n; ++i) screen_->OnUpdate(dt);
        // Always let go afterwards, so a later update outside this helper does not see a held
        // input.
        g_skipHeld = false;
    }
    std::unique_ptr<TestCutscene> screen_;
};

TEST_F(CutsceneScreenTest, EnteringFreesTheStageRecordsTheShowingAndStarts) {
    // Enters by hand instead of through Enter, which would clear the very calls checked here.
    ClearLog();
    DataManager::ReleaseDatabaseByPath("kvorn/animator/screen.xml");
    WriteData("kvorn/animator/screen.xml", File(Track(Action("action=\"EndTimelineEvent\" time_start=\"5\""))));
    screen_.reset(new TestCutscene("kvorn/animator/screen.xml"));
    ASSERT_TRUE(Screen::Preload(screen_.get()));
    ScreenManager::PushScreen(screen_.get(), 0);
    RunUntilEntered(screen_.get());
    // An ASSERT, because the next line reads the first element.
    ASSERT_GE(calls_.size(), 3u);
    EXPECT_EQ(calls_[0], "free stage");
    EXPECT_NE(std::find(calls_.begin(), calls_.end(), "analytics EVENT:shown:TestCutscene"), calls_.end());
    EXPECT_EQ(g_shown, std::vector<std::string>{"TestCutscene"});
    EXPECT_FALSE(screen_->shown_before);
    EXPECT_EQ(screen_->animator.actions.size(), 1u);
}

TEST_F(CutsceneScreenTest, ASeenCutsceneSkipsOnOneClickAFirstViewingOnlyAfterHalfASecond) {
    g_seenBefore = true;
    Enter(Track(Action("action=\"EndTimelineEvent\" time_start=\"30\"")));
    ASSERT_TRUE(screen_->shown_before);
    Frames(1, 0.016f, true);
    // A skip of a seen cut-scene notes the end alone; a first viewing also reports the skip to
    // analytics, as checked below.
    EXPECT_EQ(calls_, std::vector<std::string>{"end"});

    // Half a second of holding is needed now: 25 frames of 0.016 s make 0.4 s and do nothing.
    // After the release, 36 frames make 0.576 s, which is enough on its own.
    g_seenBefore = false;
    Enter(Track(Action("action=\"EndTimelineEvent\" time_start=\"30\"")));
    Frames(25, 0.016f, true);  // 0.4 s
    EXPECT_TRUE(calls_.empty());
    Frames(1, 0.016f, false);  // let go: the hold starts again
    Frames(36, 0.016f, true);  // 0.576 s
    EXPECT_EQ(calls_.back(), "end");
    EXPECT_NE(std::find(calls_.begin(), calls_.end(), "analytics EVENT:skipped:TestCutscene"), calls_.end());
}

TEST_F(CutsceneScreenTest, SkippingStartsTheFinalEventWithoutAnEndAndNothingUnderATransition) {
    g_seenBefore = true;
    Enter(Track(Action("action=\"BeginTimelineEvent\" time_start=\"30\" event=\"X\"")));
    Frames(1, 0.016f, true);
    // The last action starts an event instead of ending one, so the skip starts it directly. Its
    // arguments differ from those of an event reached by playing, which in the first test gave "0
    // 3 1".
    EXPECT_EQ(calls_, std::vector<std::string>{"start X 0 0 0"});

    // A screen on top (a transition): the hold does nothing and the animation runs on.
    calls_.clear();
    Screen* cover = MakeTemplateScreen("Cover");
    ScreenManager::PushScreen(cover, 0);
    ScreenManager::Update(0.01f);
    // Read after the cover is pushed and the manager updated, so that only the three frames of 0.1
    // s below count towards the 0.3 s.
    const double before = screen_->animator.time;
    Frames(3, 0.1f, true);
    EXPECT_TRUE(calls_.empty());
    EXPECT_NEAR(screen_->animator.time, before + 0.3, 1e-6);
}

// The end comes at 0.5 s, but the frames go on to 1 s and the fade still reaches its final value:
// ending the event does not stop the other track.
TEST_F(CutsceneScreenTest, TheAnimationEndsTheEventByItself) {
    Enter(Track(Action("action=\"EndTimelineEvent\" time_start=\"0.5\"")));
    Frames(10, 0.1f, false);
    EXPECT_EQ(calls_, std::vector<std::string>{"end"});
    std::string log = Global(screen_->ui_set->lua_state, "log");
    // "fade=0.0000;" has 12 characters, so finding it last at size - 12 means the log ends with
    // it.
    EXPECT_EQ(log.rfind("fade=0.0000;"), log.size() - 12) << log;
}

}  // namespace
