/*
 * Checks how the timeline moves between events and what it writes to the profile on the way. A
 * test writes a small timeline to memory, starts events directly or through the Lua functions, and
 * runs the transition to its end with FinishTransition. The outcome shows in the screen stack, the
 * profile's !TIMELINES values, the messages noted by the screens and the log. LogMark comes before
 * the step under test, so that later log checks see only what that step wrote. Values that a step
 * should write or delete are often removed or planted beforehand, which keeps a leftover from
 * passing as a result.
 */
#include <gtest/gtest.h>

#include <string>

#include "../script/LuaTestSupport.h"
#include "TimelineTestSupport.h"
#include "core/EngineFlags.h"
#include "framework/Profile.h"
#include "framework/ProfileManager.h"
#include "framework/Timeline.h"
#include "framework/TimelineTransition.h"
#include "script/LuaManager.h"
#include "ui/ScreenManager.h"

namespace {

using luatest::LogContains;
using luatest::LogCount;
using luatest::LogMark;

// Each event has a screen of its own, so the stack alone tells which event was reached: A for
// First, B for Second, C for Last.
const char kThree[] =
    "<node id=\"First\" screens=\"A\" />\n"
    "<node id=\"Second\" screens=\"B\" />\n"
    "<node id=\"Last\" screens=\"C\" />";

// Adds the screens A, B and C, which the events in these tests name in their screens lists.
class TimelineEvents : public TimelineTest {
protected:
    void SetUp() override {
        TimelineTest::SetUp();
        a_ = Make("A");
        b_ = Make("B");
        c_ = Make("C");
    }
    // Starts the event and runs its transition to the end.
    void Arrive(const char* id) {
        // The last argument lets the event be saved as the resume point; tests that pass false get
        // a restart event instead. A failed ASSERT here leaves only this helper, and the test goes
        // on.
        ASSERT_TRUE(Timeline::StartEvent(id, false, TIMELINE_FADE_BLACK, true));
        ASSERT_TRUE(FinishTransition());
    }

    NotingScreen* a_ = nullptr;
    NotingScreen* b_ = nullptr;
    NotingScreen* c_ = nullptr;
};

// There is no end state: the event after the last is the first in the file, so ending Last leads
// from C back to A.
TEST_F(TimelineEvents, EndingTheLastEventStartsTheFirst) {
    ASSERT_TRUE(UseTimeline(kThree));
    Arrive("Last");
    EXPECT_EQ(Stack(), "C");
    EXPECT_STREQ(Timeline::GetCurrentEvent(), "Last");
    LogMark();
    ASSERT_TRUE(Timeline::EndCurrentEvent());
    EXPECT_TRUE(LogContains("Timeline ending event 'Last'. Event duration was"));
    EXPECT_TRUE(LogContains("Timeline starting event 'First' after transition"));
    ASSERT_TRUE(FinishTransition());
    EXPECT_EQ(Stack(), "A");
    EXPECT_STREQ(Timeline::GetCurrentEvent(), "First");
}

// After First comes J1, a jump, so the answer is its target J2, although J2 is a jump itself. From
// J1 the next is J2, which gives Last. Last wraps round to First, and an unknown id gives null.
TEST_F(TimelineEvents, ANextEventAcrossAJumpIsItsTargetAndAJumpToAJumpIsNotFollowed) {
    ASSERT_TRUE(
        UseTimeline("<node id=\"First\" screens=\"A\" />\n"
                    "<node id=\"J1\" type=\"JUMP\" event=\"J2\" />\n"
                    "<node id=\"J2\" type=\"JUMP\" event=\"Last\" />\n"
                    "<node id=\"Last\" screens=\"C\" />"));
    EXPECT_STREQ(Timeline::GetNextEventId("First"), "J2");
    EXPECT_STREQ(Timeline::GetNextEventId("J1"), "Last");
    EXPECT_STREQ(Timeline::GetNextEventId("Last"), "First");
    EXPECT_EQ(Timeline::GetNextEventId("Nowhere"), nullptr);
}

// The fault is found when First ends and the next event must be worked out. The call fails before
// anything starts, so the current event and the stack stay as they were.
TEST_F(TimelineEvents, AJumpWithoutItsEventIsReportedAndEndsNothing) {
    ASSERT_TRUE(
        UseTimeline("<node id=\"First\" screens=\"A\" />\n"
                    "<node id=\"Broken\" type=\"JUMP\" />\n"
                    "<node id=\"Last\" screens=\"C\" />"));
    Arrive("First");
    LogMark();
    EXPECT_FALSE(Timeline::EndCurrentEvent());
    EXPECT_TRUE(LogContains("Jump event 'Broken' has no 'event' attribute."));
    EXPECT_FALSE(ScreenManager::IsScreenPtrInStack(transition_));
    EXPECT_STREQ(Timeline::GetCurrentEvent(), "First");
    EXPECT_EQ(Stack(), "A");
}

// An explicit nil is not the same as leaving the argument out, which does start the event. Other
// values that are no strings, such as true or a table, start nothing either.
TEST_F(TimelineEvents, BeginWithAnExplicitNilTransitionStartsNothingButSaves) {
    ASSERT_TRUE(UseTimeline(kThree));
    Arrive("First");
    // Removed so that the value found later must come from the Lua call. What gets saved is First,
    // the event still current, not the Second that was asked for.
    profile_->RemoveAttribute("!TIMELINES", path_.c_str(), "event");
    Lua("BeginTimelineEvent('Second', nil)");
    EXPECT_FALSE(ScreenManager::IsScreenPtrInStack(transition_));
    EXPECT_STREQ(Saved("event"), "First");
    for (const char* call : {"BeginTimelineEvent('Second', true)", "BeginTimelineEvent('Second', {})"}) {
        Lua(call);
        EXPECT_FALSE(ScreenManager::IsScreenPtrInStack(transition_)) << call;
    }
}

// With no transition given, the stack decides. Going from A to A,B keeps a screen and gives
// DYNAMIC; going from A,B to C keeps none and gives FADE_BLACK.
TEST_F(TimelineEvents, BeginResumesAndSavesAndResolvesSmartByTheStack) {
    ASSERT_TRUE(
        UseTimeline("<node id=\"First\" screens=\"A\" />\n<node id=\"X\" screens=\"A,B\" />\n"
                    "<node id=\"Y\" screens=\"C\" />"));
    Arrive("First");
    LogMark();
    Lua("BeginTimelineEvent('X')");
    EXPECT_TRUE(LogContains("SetTransitionType 1 (DYNAMIC)"));
    EXPECT_TRUE(Timeline::GetResumeFlag());
    EXPECT_FALSE(Timeline::GetSkipSaveFlag());
    ASSERT_TRUE(FinishTransition());
    EXPECT_EQ(Stack(), "A,B");
    EXPECT_STREQ(Saved("event"), "X");
    LogMark();
    Lua("BeginTimelineEvent('Y')");
    EXPECT_TRUE(LogContains("SetTransitionType 0 (FADE_BLACK)"));
    ASSERT_TRUE(FinishTransition());
    EXPECT_EQ(Stack(), "C");
}

// The restart event is written at the start, before the transition has run. The saved event is
// still First after B has been reached, so a resume would lead back to First.
TEST_F(TimelineEvents, BeginWithoutSavingWritesTheRestartEventAndSavesNothing) {
    ASSERT_TRUE(UseTimeline(kThree));
    Arrive("First");
    LogMark();
    Lua("BeginTimelineEvent('Second', 'DYNAMIC', false)");
    EXPECT_TRUE(LogContains("SetTransitionType 1 (DYNAMIC)"));
    EXPECT_TRUE(Timeline::GetResumeFlag());
    EXPECT_TRUE(Timeline::GetSkipSaveFlag());
    EXPECT_STREQ(profile_->GetValue("!TIMELINES", path_.c_str(), "restart_event"), "Second");
    ASSERT_TRUE(FinishTransition());
    EXPECT_EQ(Stack(), "B");
    EXPECT_STREQ(Saved("event"), "First");
}

// The call passes FADE_BLACK, yet Second starts as DYNAMIC because its own attribute says so.
TEST_F(TimelineEvents, AnEventsTransitionAttributeWinsOverTheArgument) {
    ASSERT_TRUE(
        UseTimeline("<node id=\"First\" screens=\"A\" />\n"
                    "<node id=\"Second\" screens=\"B\" transition=\"DYNAMIC\" />\n"
                    "<node id=\"Third\" screens=\"C\" transition=\"SOMETHING\" />"));
    LogMark();
    ASSERT_TRUE(Timeline::StartEvent("Second", false, TIMELINE_FADE_BLACK, true));
    EXPECT_TRUE(LogContains("SetTransitionType 1 (DYNAMIC)"));
    ASSERT_TRUE(FinishTransition());
    LogMark();
    ASSERT_TRUE(Timeline::StartEvent("Third", false, TIMELINE_FADE_BLACK, true));
    EXPECT_TRUE(LogContains("SetTransitionType 0 (FADE_BLACK)"));
}

// The unsaved start of Second is what leaves a restart event behind. Restarting runs Second again
// in black, though it was first entered with DYNAMIC, and the restart event is gone once that
// transition has ended.
TEST_F(TimelineEvents, RestartStartsTheRestartEventBlackWithTheSavedStateDeleted) {
    ASSERT_TRUE(UseTimeline(kThree));
    Arrive("First");
    profile_->SetValue("!TIMELINES", path_.c_str(), "saved_to_profile", "1");
    ASSERT_TRUE(Timeline::StartEvent("Second", false, TIMELINE_DYNAMIC, false));
    ASSERT_TRUE(FinishTransition());
    LogMark();
    Lua("RestartTimelineEvent()");
    EXPECT_TRUE(LogContains("Timeline starting event 'Second' after transition"));
    EXPECT_TRUE(LogContains("SetTransitionType 0 (FADE_BLACK)"));
    EXPECT_EQ(profile_->GetValue("!TIMELINES", path_.c_str(), "saved_to_profile"), nullptr);
    ASSERT_TRUE(FinishTransition());
    EXPECT_EQ(Stack(), "B");
    EXPECT_EQ(profile_->GetValue("!TIMELINES", path_.c_str(), "restart_event"), nullptr);
}

// While Last is still on its way in, the current event is First, and that is what the call saves.
// The running transition is not disturbed and ends at C.
TEST_F(TimelineEvents, EndDuringATransitionStartsNothingButSaves) {
    ASSERT_TRUE(UseTimeline(kThree));
    Arrive("First");
    ASSERT_TRUE(Timeline::StartEvent("Last", false, TIMELINE_FADE_BLACK, false));
    profile_->RemoveAttribute("!TIMELINES", path_.c_str(), "event");
    LogMark();
    Lua("EndTimelineEvent()");
    EXPECT_TRUE(LogContains("End timeline event."));
    EXPECT_FALSE(LogContains("Timeline starting event"));
    EXPECT_STREQ(Saved("event"), "First");
    ASSERT_TRUE(FinishTransition());
    EXPECT_EQ(Stack(), "C");
}

TEST_F(TimelineEvents, SettingTheActiveTimelineAgainNeitherReloadsNorWrites) {
    ASSERT_TRUE(UseTimeline(kThree));
    EXPECT_STREQ(profile_->GetValue("!SAVE_STATE", "timeline", "value"), path_.c_str());
    // A marker: a second call that wrote the timeline's name again would overwrite it, and one
    // that wrote anything would set the dirty flag cleared below.
    profile_->SetValue("!SAVE_STATE", "timeline", "value", "elsewhere");
    profile_->SetDirty(false);
    DMArray* events = Timeline::GetEvents();
    EXPECT_TRUE(Timeline::SetActiveTimeline(path_.c_str()));
    EXPECT_EQ(Timeline::GetEvents(), events);
    EXPECT_STREQ(profile_->GetValue("!SAVE_STATE", "timeline", "value"), "elsewhere");
    EXPECT_FALSE(profile_->IsDirty());
}

// Only attributes starting with parm_ are sent, without that prefix, and z, a, m shows file order
// instead of sorting. A key screen that doesn't exist gets nobody a message. Plain names no key
// screen, and its single screen C receives the value.
TEST_F(TimelineEvents, ParametersReachTheKeyScreenInFileOrderAndNowhereWithoutOne) {
    ASSERT_TRUE(
        UseTimeline("<node id=\"First\" screens=\"A,B\" key_screen=\"B\" parm_z=\"1\" parm_a=\"2\" "
                    "other=\"x\" parm_m=\"3\" />\n"
                    "<node id=\"Lost\" screens=\"A\" key_screen=\"Missing\" parm_q=\"1\" />\n"
                    "<node id=\"Plain\" screens=\"C\" parm_k=\"v\" />"));
    Arrive("First");
    EXPECT_EQ(b_->messages, (std::vector<std::string>{"z=1", "a=2", "m=3"}));
    EXPECT_TRUE(a_->messages.empty());
    Arrive("Lost");
    EXPECT_TRUE(a_->messages.empty());
    // Still the three from First; Lost added none.
    EXPECT_EQ(b_->messages.size(), 3u);
    EXPECT_TRUE(c_->messages.empty());
    Arrive("Plain");
    EXPECT_EQ(c_->messages, (std::vector<std::string>{"k=v"}));
}

// One pair of equal ids gives two lines, so the expected count is 2. Styled is reported for having
// ui, Bare for lacking screens.
TEST_F(TimelineEvents, DeveloperModeReportsEachDuplicatePairTwiceAndAUiEventOnce) {
    VQI_SetDeveloperMode(true);
    LogMark();
    ASSERT_TRUE(
        UseTimeline("<node id=\"Twin\" screens=\"A\" />\n<node id=\"Twin\" screens=\"B\" />\n"
                    "<node id=\"Styled\" screens=\"C\" ui=\"ui/x.lua\" />\n<node id=\"Bare\" />"));
    VQI_SetDeveloperMode(false);
    EXPECT_EQ(LogCount("Duplicate id 'Twin' in timeline 'mem://timeline-test.xml'."), 2);
    EXPECT_EQ(LogCount("Event id 'Styled' has 'ui' defined in timeline"), 1);
    EXPECT_EQ(LogCount("Event id 'Bare' is missing 'screens' definition in timeline"), 1);
}

// In the file &amp; stands for a plain &. From A,B,C, Keep removes only C. Replace ends with the
// same stack A,B, so only the log shows that A was removed and pushed again and that B was removed
// too.
TEST_F(TimelineEvents, PrefixesDecideWhichScreensStay) {
    ASSERT_TRUE(
        UseTimeline("<node id=\"Start\" screens=\"A,B,C\" />\n"
                    "<node id=\"Keep\" screens=\"A,&amp;B\" />\n"
                    "<node id=\"Replace\" screens=\"!&amp;A,B\" />"));
    Arrive("Start");
    LogMark();
    Arrive("Keep");
    EXPECT_EQ(Stack(), "A,B");
    EXPECT_TRUE(LogContains("DoTransitionPhasePop: removing 'C'"));
    EXPECT_FALSE(LogContains("DoTransitionPhasePop: removing 'A'"));
    EXPECT_FALSE(LogContains("DoTransitionPhasePop: removing 'B'"));
    LogMark();
    Arrive("Replace");
    EXPECT_EQ(Stack(), "A,B");
    EXPECT_TRUE(LogContains("DoTransitionPhasePop: removing 'A'"));
    EXPECT_TRUE(LogContains("DoTransitionPhasePush: pushing 'A'"));
    EXPECT_TRUE(LogContains("DoTransitionPhasePop: removing 'B'"));
}

TEST_F(TimelineEvents, SavedEventExistsIsFalseWithoutAProfile) {
    ASSERT_TRUE(UseTimeline(kThree));
    Arrive("First");
    EXPECT_EQ(luatest::Eval(LuaManager::GetMainState(), "SavedTimelineEventExists()"), "true");
    ProfileManager::ResetForTests();
    // Cleared because the manager no longer holds the profile. Saved reads through this pointer
    // and must not be called from here on.
    profile_ = nullptr;
    ASSERT_EQ(ProfileManager::GetActiveProfile(), nullptr);
    EXPECT_EQ(luatest::Eval(LuaManager::GetMainState(), "SavedTimelineEventExists()"), "false");
    // Restart and resume do nothing without a profile.
    Lua("RestartTimelineEvent() ResumeSavedTimelineEvent()");
    EXPECT_FALSE(ScreenManager::IsScreenPtrInStack(transition_));
}

}  // namespace
