/*
 * Plays the timeline's transition from one set of screens to another in fixed frame steps on a
 * real screen stack. An event or a screen switch sets the type, fade speeds, delay and targets;
 * frames then take the transition through covering, popping, loading and pushing until it leaves
 * the stack. The tests watch from outside: the stack's names, trans, phase and loading_state, the
 * log after a mark, and the steps a screen noted. One fixture loads inside a frame, the other on a
 * real thread, so some loops sleep to give that thread wall-clock time while the game clock is
 * stepped.
 */
#include <gtest/gtest.h>
#include <math.h>

#include <atomic>

#include <string>
#include <vector>

#include "../script/LuaTestSupport.h"
#include "TimelineTestSupport.h"
#include "core/Threading.h"
#include "framework/Timeline.h"
#include "framework/TimelineTransition.h"
#include "ui/ScreenManager.h"
#include "ui/UISet.h"

namespace {

using luatest::LogContains;
using luatest::LogCount;
using luatest::LogMark;
using luatest::LogSince;

class Transition : public TimelineTest {
protected:
    void SetUp() override {
        TimelineTest::SetUp();
        Build();
    }
    // Kept apart from SetUp so that a fixture started with other features can make the same
    // screens; both callers run Start first.
    void Build() {
        a_ = Make("A");
        b_ = Make("B");
        k_ = Make("K");
    }
    // The first line containing `text` after the mark, or -1.
    int LineOf(const std::vector<std::string>& lines, const std::string& text) {
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].find(text) != std::string::npos) return (int)i;
        }
        return -1;
    }
    // Pushes the screens as the stack, bottom first.
    void Stack(std::initializer_list<Screen*> screens) {
        // This function hides the base class's Stack(), so tests that read the names must write
        // TimelineTest::Stack().
        for (Screen* s : screens) ScreenManager::PushScreen(s, 0);
        Frame(1);
    }

    // The time between the cover becoming full and the screen's push.
    float CoverToPush(Screen* pushed) {
        // The clock adds up the steps given to Frame, not real time, so the result is exact to
        // about one 0.05 s frame. full_at keeps the first frame on which trans reached 1. The loop
        // also ends after 2000 frames, 100 s of game time, if the screen never arrives.
        float clock = 0, full_at = -1;
        for (int i = 0; i < 2000 && !ScreenManager::IsScreenPtrInStack(pushed); ++i) {
            Frame(0.05f);
            clock += 0.05f;
            if (full_at < 0 && transition_->trans >= 1) full_at = clock;
            // State 1 is a load still running; the sleep lets a loader thread progress before the
            // game clock moves on.
            if (transition_->loading_state.load() == 1) VQ_Threading_Sleep(1);
        }
        return clock - full_at;
    }

    NotingScreen* a_ = nullptr;
    NotingScreen* b_ = nullptr;
    NotingScreen* k_ = nullptr;
};

TEST_F(Transition, ADurationSetsBothFadeSpeedsAndBadOnesFadeAtOnceOrAreCut) {
    struct Row {
        const char* duration;
        // Speed is the reciprocal of the duration: 0.25 s gives 4 per second, the default 0.5 s
        // gives 2, and 1e30 is cut to 60 s, giving 1/60.
        float speed;  // INFINITY: at once
    } rows[] = {{"1", 1.0f},       {"0.25", 4.0f},      {"0", INFINITY}, {"-3", INFINITY},
                {"nan", 0.5f * 4}, {"1e30", 1.0f / 60}, {"abc", 2.0f}};
    // "nan" and text that is no number take the default 0.5 s.
    for (const Row& row : rows) {
        Timeline::ResetForTests();
        ASSERT_TRUE(
            UseTimeline(std::string("<node id=\"E\" screens=\"A\" transition_duration=\"") + row.duration + "\" />"));
        ASSERT_TRUE(Timeline::StartEvent("E", false, TIMELINE_FADE_BLACK, true)) << row.duration;
        EXPECT_FLOAT_EQ(transition_->enter_speed, row.speed) << row.duration;
        EXPECT_FLOAT_EQ(transition_->leave_speed, row.speed) << row.duration;
        // The slowest row needs 60 s each way, 240 frames of 0.5 s, so the limit of 400 leaves
        // room for the phases between the fades.
        EXPECT_TRUE(FinishTransition(0.5f, 400)) << row.duration;
        EXPECT_EQ(TimelineTest::Stack(), "A") << row.duration;
    }
}

TEST_F(Transition, ADelayKeepsTheCoverUpAfterFadingInEvenWhenLoadingIsQuicker) {
    ASSERT_TRUE(
        UseTimeline("<node id=\"E\" screens=\"B\" trans_delay=\"2\" />\n"
                    "<node id=\"Neg\" screens=\"A\" trans_delay=\"-5\" />"));
    Stack({a_});
    ASSERT_TRUE(Timeline::StartEvent("E", false, TIMELINE_FADE_BLACK, true));
    float waited = CoverToPush(b_);
    // The lower bound allows for rounding in the summed 0.05 steps; the upper one allows two extra
    // frames after the 2 s delay.
    EXPECT_GE(waited, 1.999f);
    EXPECT_LE(waited, 2.11f);
    ASSERT_TRUE(FinishTransition());
    // A negative delay has run out at once: the push follows the three steps of popping, arrival
    // and loading.
    ASSERT_TRUE(Timeline::StartEvent("Neg", false, TIMELINE_FADE_BLACK, true));
    EXPECT_LE(CoverToPush(a_), 0.21f);
}

class ThreadedTransition : public Transition {
protected:
    // Calls Start itself instead of TimelineTest::SetUp, which would also pass
    // NO_MULTITHREADED_LOADING and so turn the loader thread off.
    void SetUp() override {
        Start("NO_MULTITHREADED_SAVING");
        Build();
    }
};

TEST_F(ThreadedTransition, TheLoaderThreadLoadsAndTheDelayStillHolds) {
    ASSERT_TRUE(UseTimeline("<node id=\"E\" screens=\"B\" trans_delay=\"2\" />"));
    Stack({a_});
    LogMark();
    ASSERT_TRUE(Timeline::StartEvent("E", false, TIMELINE_FADE_BLACK, true));
    float clock = 0, full_at = -1, loaded_at = -1;
    // The 2 s delay is only 40 frames, and each sleeps about a millisecond, so the thread gets
    // real time to load while the fake clock runs far ahead of it.
    for (int i = 0; i < 4000 && !ScreenManager::IsScreenPtrInStack(b_); ++i) {
        Frame(0.05f);
        clock += 0.05f;
        if (full_at < 0 && transition_->trans >= 1) full_at = clock;
        if (loaded_at < 0 && transition_->loading_state.load() == 2) loaded_at = clock;
        VQ_Threading_Sleep(1);
    }
    ASSERT_TRUE(ScreenManager::IsScreenPtrInStack(b_));
    EXPECT_GE(clock - full_at, 1.999f);
    EXPECT_LT(loaded_at, clock);
    EXPECT_EQ(LogCount("Loading thread spent"), 1);
    ASSERT_TRUE(FinishTransition());
    // With no load under way the wait succeeds at once.
    EXPECT_TRUE(TimelineTransition::WaitForLoader(1));
}

TEST_F(Transition, WithoutLoaderThreadsLoadingIsPartOfOneFrameAndTheNextStepIsZero) {
    // K is both on the stack and a target, so it stays through the transition and its noted steps
    // show what screens receive around the load.
    ASSERT_TRUE(UseTimeline("<node id=\"E\" screens=\"K,B\" />"));
    Stack({k_});
    ASSERT_TRUE(Timeline::StartEvent("E", false, TIMELINE_FADE_BLACK, true));
    LogMark();
    int frames = 0;
    while (LogCount("Loading thread spent") == 0 && frames++ < 1000) Frame(0.05f);
    ASSERT_EQ(LogCount("Loading thread spent"), 1);
    // Phase 4 together with state 2 right after one Frame means the load began and ended inside
    // that call.
    EXPECT_EQ(transition_->phase, 4);
    EXPECT_EQ(transition_->loading_state.load(), 2);
    // Cleared so that steps[0] is the first step after the loading frame: it arrives as 0 although
    // Frame is given 0.05, and the one after is normal again.
    k_->steps.clear();
    Frame(0.05f);
    ASSERT_FALSE(k_->steps.empty());
    EXPECT_EQ(k_->steps[0], 0.0f);
    Frame(0.05f);
    EXPECT_FLOAT_EQ(k_->steps.back(), 0.05f);
}

TEST_F(Transition, DynamicFadesTheOldScreensOutUnderItAndLoadsAfterTheyHaveGone) {
    // The node's DYNAMIC wins over the TIMELINE_FADE_BLACK passed to StartEvent below.
    ASSERT_TRUE(UseTimeline("<node id=\"E\" screens=\"B\" transition=\"DYNAMIC\" />"));
    Stack({a_});
    LogMark();
    ASSERT_TRUE(Timeline::StartEvent("E", false, TIMELINE_FADE_BLACK, true));
    bool seen_fading = false, loaded_while_a = false;
    for (int i = 0; i < 1000 && ScreenManager::IsScreenPtrInStack(transition_); ++i) {
        Frame(0.05f);
        bool a_there = ScreenManager::IsScreenPtrInStack(a_);
        // A trans strictly between 0 and 1 while leaving proves a gradual fade; a screen removed
        // at once would never show it.
        if (a_there && a_->leaving && a_->trans > 0 && a_->trans < 1) seen_fading = true;
        if (a_there && LogCount("Loading thread spent") > 0) loaded_while_a = true;
    }
    EXPECT_TRUE(seen_fading);
    EXPECT_FALSE(loaded_while_a);
    EXPECT_EQ(TimelineTest::Stack(), "B");
    const UIComp* fader = transition_->GetComp("fader");
    ASSERT_NE(fader, nullptr);
    EXPECT_EQ(fader->color[3], 0.0f);
}

TEST_F(Transition, AScreenAboveTheTransitionIsNeitherPoppedNorCounted) {
    ASSERT_TRUE(UseTimeline("<node id=\"E\" screens=\"B\" />"));
    Stack({a_});
    LogMark();
    ASSERT_TRUE(Timeline::StartEvent("E", false, TIMELINE_FADE_BLACK, true));
    // Pushed after the event started, so K lies above the transition.
    ScreenManager::PushScreen(k_, 0);
    k_->trans = 1;
    // Leaving for a long time: the transition does not wait for it.
    k_->leave_speed = 0.001f;
    // From trans 1 at 0.001 per second K needs 1000 s to go, while FinishTransition gives up after
    // 2000 frames of 0.1 s, 200 s. A transition that waited for K would therefore fail the next
    // check.
    ScreenManager::PopScreen(k_, true);
    EXPECT_TRUE(FinishTransition());
    EXPECT_FALSE(LogContains("removing 'K'"));
    EXPECT_TRUE(ScreenManager::IsScreenPtrInStack(k_));
    EXPECT_EQ(TimelineTest::Stack(), "B,K");
}

TEST_F(Transition, ThePhasesLogInOrder) {
    ASSERT_TRUE(UseTimeline("<node id=\"E\" screens=\"K,B\" />"));
    Stack({a_, k_});
    LogMark();
    ASSERT_TRUE(Timeline::StartEvent("E", false, TIMELINE_SMART, true));
    ASSERT_TRUE(FinishTransition());
    std::vector<std::string> lines = LogSince();
    // The full stop in "DoTransitionPhasePop." tells the phase's own line from the "removing"
    // lines. B is logged before K although the event names K first, yet the stack ends as "K,B".
    std::vector<std::string> expected = {"DoTransitionPhasePop.",
                                         "DoTransitionPhasePop: removing 'A'",
                                         "Loading thread spent ",
                                         "DoTransitionPhasePush.",
                                         "DoTransitionPhasePush: pushing 'B'",
                                         "DoTransitionPhasePush: screen 'K' is already in stack no need to do anything",
                                         "Pushing screens from main thread took "};
    int previous = -1;
    for (const std::string& text : expected) {
        int line = LineOf(lines, text);
        // Text that is missing gives -1, which is never greater than previous, so absence fails as
        // well as wrong order.
        EXPECT_GT(line, previous) << text;
        previous = line;
    }
    EXPECT_EQ(LineOf(lines, "removing 'K'"), -1);
    EXPECT_EQ(TimelineTest::Stack(), "K,B");
}

TEST_F(Transition, SwitchScreenIsABlackHalfSecondEachWay) {
    Stack({k_});
    LogMark();
    ScreenManager::SwitchScreen("A,B");
    EXPECT_TRUE(LogContains("SetTransitionType 0 (FADE_BLACK)"));
    EXPECT_FLOAT_EQ(transition_->enter_speed, 2.0f);
    EXPECT_FLOAT_EQ(transition_->leave_speed, 2.0f);
    EXPECT_EQ(transition_->delay, 0.0f);
    EXPECT_STREQ(transition_->target_event.Get(), "");
    EXPECT_EQ(transition_->GetComp("fader")->color[3], 1.0f);
    ASSERT_TRUE(FinishTransition());
    EXPECT_EQ(TimelineTest::Stack(), "A,B");
    LogMark();
    ScreenManager::SwitchScreen("B,Nobody,");
    // One report for the whole list: the unknown name counts, the trailing comma adds no second
    // one.
    EXPECT_EQ(LogCount("TimelineTransition::AddTargetScreen has null screen parameter!"), 1);
    ASSERT_TRUE(FinishTransition());
    EXPECT_EQ(TimelineTest::Stack(), "B");
}

TEST_F(Transition, AnUnknownTypeFromAScriptPopsNothingAndDrawsNothing) {
    ASSERT_TRUE(UseTimeline("<node id=\"E\" screens=\"B\" />"));
    Stack({a_});
    UIComp* fader = transition_->GetComp("fader");
    ASSERT_NE(fader, nullptr);
    // 0.5 is a marker: a black fade would set 1 and a dynamic one 0, so either would show.
    fader->color[3] = 0.5f;
    LogMark();
    Lua("BeginTimelineEvent('E', 7)");
    EXPECT_TRUE(LogContains("SetTransitionType 7 (DYNAMIC)"));
    EXPECT_EQ(fader->color[3], 0.5f);
    ASSERT_TRUE(FinishTransition());
    EXPECT_FALSE(LogContains("removing"));
    EXPECT_EQ(TimelineTest::Stack(), "A,B");
    transition_->trans = 1;
    renderer_->ClearCalls();
    transition_->OnDraw(0);
    // Ends the batch so that its draws reach the recorded calls before they are read.
    CloseBatch();
    EXPECT_TRUE(Calls("Draw").empty());
    // The counter-check: the same call with type 0 does draw, so the empty list above is not just
    // a blind recorder.
    transition_->transition_type = 0;
    transition_->OnDraw(0);
    CloseBatch();
    EXPECT_FALSE(Calls("Draw").empty());
}

TEST_F(Transition, ANullScreenInTheLoadListIsReportedAndSkipped) {
    // Cleared so that only the loader can have set it by the end. The thread function is called
    // directly, so it has finished when it returns.
    b_->ui_set->entered = false;
    transition_->screens_to_load.Clear();
    transition_->screens_to_load.Add(nullptr);
    transition_->screens_to_load.Add(b_);
    LogMark();
    TimelineTransition_LoadingThread(transition_);
    EXPECT_TRUE(LogContains("Null screen in TimelineTransition_LoadingThread list index #0."));
    EXPECT_TRUE(b_->ui_set->entered);
    EXPECT_EQ(transition_->loading_state.load(), 2);
}

TEST_F(ThreadedTransition, NewTargetsWhileTheLoaderRunsAreLoadedBeforeTheyArePushed) {
    ASSERT_TRUE(UseTimeline("<node id=\"E\" screens=\"A\" />\n<node id=\"F\" screens=\"B\" />"));
    Stack({k_});
    ASSERT_TRUE(Timeline::StartEvent("E", false, TIMELINE_FADE_BLACK, true));
    for (int i = 0; i < 1000 && transition_->phase < 4; ++i) Frame(0.05f);
    ASSERT_EQ(transition_->phase, 4);
    // Another event while the first one's screens load (or have just loaded).
    b_->ui_set->entered = false;
    LogMark();
    ASSERT_TRUE(Timeline::StartEvent("F", false, TIMELINE_FADE_BLACK, true));
    bool pushed_unloaded = false;
    for (int i = 0; i < 4000 && ScreenManager::IsScreenPtrInStack(transition_); ++i) {
        Frame(0.05f);
        bool loaded = false;
        // B counts as loaded only if the list given to the loader holds it; seeing B on the stack
        // without that means it was pushed from the first event's load.
        for (int s = 0; s < transition_->screens_to_load.Count(); ++s) loaded |= transition_->screens_to_load[s] == b_;
        if (ScreenManager::IsScreenPtrInStack(b_) && !loaded) pushed_unloaded = true;
        VQ_Threading_Sleep(1);
    }
    EXPECT_FALSE(pushed_unloaded);
    EXPECT_EQ(TimelineTest::Stack(), "B");
    EXPECT_STREQ(Timeline::GetCurrentEvent(), "F");
    EXPECT_TRUE(TimelineTransition::WaitForLoader(10));
}

TEST_F(ThreadedTransition, ShutdownWaitsForTheLoaderAndReportsOneStillRunning) {
    luatest::WriteMemFile("mem://ui/pictured.lua",
                          "CreateComp (\"Image\", \"Picture\");\n"
                          "SetProperty (\"image.bitmap\", \"ui/gfx/button-9patch.png\");\n");
    luatest::WriteMemFile("mem://ui/pictured-events.lua", "function OnLoad()\nend\n");
    NotingScreen* pictured = new NotingScreen("mem://ui/pictured.lua");
    pictured->SetName("Pictured");
    Screen::Preload(pictured);
    ASSERT_TRUE(UseTimeline("<node id=\"E\" screens=\"Pictured\" />"));
    EXPECT_TRUE(TimelineTransition::WaitForLoader(1));
    // The loader needs the bitmap table's mutex, which this thread holds.
    VQMutex* bitmaps = VQI_GetEngineMutex(VQ_MUTEX_GET_BITMAP);
    // Holding the mutex keeps the loader stuck on the picture, so the short wait below must time
    // out whatever the machine's speed. It has to be released before the long wait, or the loader
    // could never finish.
    VQ_Threading_LockMutex(bitmaps);
    ASSERT_TRUE(Timeline::StartEvent("E", false, TIMELINE_FADE_BLACK, true));
    for (int i = 0; i < 1000 && transition_->phase < 4; ++i) Frame(0.05f);
    ASSERT_EQ(transition_->phase, 4);
    LogMark();
    EXPECT_FALSE(TimelineTransition::WaitForLoader(2));
    EXPECT_TRUE(LogContains("TimelineLoader still running at shutdown; screen teardown skipped."));
    VQ_Threading_UnlockMutex(bitmaps);
    EXPECT_TRUE(TimelineTransition::WaitForLoader(100));
    EXPECT_TRUE(FinishTransition());
    EXPECT_EQ(TimelineTest::Stack(), "Pictured");
}

}  // namespace
