// Broken timeline files and hostile script calls: each gets its answer or report, nothing crashes
// and no transition runs for ever.
#include <gtest/gtest.h>

#include <string>

#include "../script/LuaTestSupport.h"
#include "TimelineTestSupport.h"
#include "core/EngineFlags.h"
#include "data/DataManager.h"
#include "framework/Profile.h"
#include "framework/Timeline.h"
#include "framework/TimelineTransition.h"
#include "script/LuaManager.h"
#include "ui/ScreenManager.h"

namespace {

using luatest::LogContains;
using luatest::LogCount;
using luatest::LogMark;

// Fixture for damaged timelines. The events below name the screens "A" and "B", so SetUp makes
// both first; what an event finally showed is then read from the screen stack.
class TimelineBadInput : public TimelineTest {
protected:
    void SetUp() override {
        TimelineTest::SetUp();
        Make("A");
        Make("B");
    }
    // Starts every event of the active timeline in turn and runs its transition out.
    void StartEach() {
        // Does not check what StartEvent returns, since some of the events are broken on purpose;
        // what counts is that each transition comes to an end. A failed ASSERT here leaves only
        // this helper, and the calling test goes on.
        DMArray* events = Timeline::GetEvents();
        ASSERT_NE(events, nullptr);
        for (int i = 0; i < events->GetNumberOfNodes() && i < 20; ++i) {
            // A node without an id gives null here, which StartEvent takes as a request for the
            // first event.
            const char* id = events->GetNodeByIndex(i)->id;
            Timeline::StartEvent(id, false, TIMELINE_DEFAULT_TRANSITION, true);
            ASSERT_TRUE(FinishTransition(0.25f, 4000)) << (id ? id : "(null)");
            Timeline::EndCurrentEvent();
            ASSERT_TRUE(FinishTransition(0.25f, 4000));
        }
    }
};

TEST_F(TimelineBadInput, AFileWithoutTheArrayLeavesTheTimelineEmpty) {
    luatest::WriteMemFile("mem://no-array.xml", "<?xml version=\"1.0\"?><root></root>");
    EXPECT_FALSE(Timeline::SetActiveTimeline("mem://no-array.xml"));
    EXPECT_EQ(Timeline::GetActiveTimelineName(), nullptr);
    // An empty array loads; its first event does not exist.
    ASSERT_TRUE(UseTimeline("", "mem://empty-array.xml"));
    // Marks the log so that the search below sees only what this call reports.
    LogMark();
    EXPECT_FALSE(Timeline::StartEvent(nullptr, false, 0, true));
    EXPECT_TRUE(LogContains("Timeline::StartEvent error: timeline event with id '(null)' doesn't exist."));
    luatest::WriteMemFile("mem://other-array.xml", "<?xml version=\"1.0\"?><root><array id=\"x\"></array></root>");
    EXPECT_FALSE(Timeline::SetActiveTimeline("mem://other-array.xml"));
    EXPECT_FALSE(Timeline::SetActiveTimeline("mem://missing.xml"));
    // The text breaks off inside an attribute, right after a control byte.
    luatest::WriteMemFile("mem://garbage.xml", std::string("<root><array id=\"timeline\"><node id=\"\x01"));
    Timeline::SetActiveTimeline("mem://garbage.xml");
    // Whether such a file loads is left open; the name and the events must agree, both there or
    // both null.
    EXPECT_EQ(Timeline::GetActiveTimelineName() == nullptr, Timeline::GetEvents() == nullptr);
    Timeline::Unload();
    EXPECT_EQ(Timeline::GetActiveTimelineName(), nullptr);
    // With no timeline active, each of these calls has to answer false or null. SaveAtNextEvent
    // returns nothing to check and just has to come back.
    EXPECT_FALSE(Timeline::StartEvent("A", false, 0, true));
    EXPECT_FALSE(Timeline::EndCurrentEvent());
    EXPECT_FALSE(Timeline::SendEventParametersToKeyScreen(nullptr));
    EXPECT_EQ(Timeline::GetKeyScreenForEvent("A"), nullptr);
    Timeline::SaveAtNextEvent();
    EXPECT_TRUE(Timeline::JumpToEvent(nullptr) == false);
}

TEST_F(TimelineBadInput, BrokenEventsAreReportedAndRunOut) {
    // Developer mode is on only while the file loads, which is when the duplicate ids are expected
    // to be reported.
    VQI_SetDeveloperMode(true);
    std::string long_name(1023, 'n');
    // One kind of damage per node: missing id, missing screens, repeated id, overlong or empty
    // names, unresolvable queries, a jump to itself, and durations of zero, 1e30 and nan. The 13
    // nodes stay below the 20 that StartEach goes through.
    ASSERT_TRUE(
        UseTimeline("<node screens=\"A\" />\n"
                    "<node id=\"NoScreens\" />\n"
                    "<node id=\"Dup\" screens=\"A\" />\n<node id=\"Dup\" screens=\"B\" />\n"
                    "<node id=\"Long\" screens=\"" +
                    long_name +
                    ",B\" />\n"
                    "<node id=\"Empty\" screens=\",,\" />\n"
                    "<node id=\"Query\" screens=\"$profile.NO.SUCH.value,A\" key_screen=\"$profile.X.Y.z\" />\n"
                    "<node id=\"BadQuery\" screens=\"$nonsense,B\" />\n"
                    "<node id=\"Bang\" screens=\"!&amp;\" />\n"
                    "<node id=\"Self\" type=\"JUMP\" event=\"Self\" />\n"
                    "<node id=\"Zero\" screens=\"A\" transition_duration=\"0\" trans_delay=\"-1\" />\n"
                    "<node id=\"Huge\" screens=\"B\" transition_duration=\"1e30\" trans_delay=\"1e30\" />\n"
                    "<node id=\"NaN\" screens=\"A\" transition_duration=\"nan\" trans_delay=\"nan\" />"));
    VQI_SetDeveloperMode(false);
    // Each node reports every other node with its id: two nodes named "Dup" give 2 x 1 = 2 lines.
    EXPECT_EQ(LogCount("Duplicate id 'Dup'"), 2);
    LogMark();
    StartEach();
    EXPECT_TRUE(LogContains("Profile query '$profile.NO.SUCH.value' returned null."));
    EXPECT_TRUE(LogContains("TimelineTransition::AddTargetScreen has null screen parameter!"));
    EXPECT_TRUE(LogContains("Timeline transition duration of"));
    EXPECT_TRUE(LogContains("Timeline event 'NaN': transition_duration 'nan' is no finite number; 0.5 is used."));
    // A jump to itself and the long element: nothing but the other screens.
    ASSERT_TRUE(Timeline::StartEvent("Long", false, TIMELINE_FADE_BLACK, true));
    ASSERT_TRUE(FinishTransition(0.25f, 4000));
    // The name of 1023 characters puts no screen on the stack, yet the "B" after it in the same
    // list is still shown.
    EXPECT_EQ(Stack(), "B");
    // The start itself succeeds, but a jump to itself never reaches an event with screens, so the
    // transition ends on an empty stack.
    ASSERT_TRUE(Timeline::StartEvent("Self", false, TIMELINE_FADE_BLACK, true));
    ASSERT_TRUE(FinishTransition(0.25f, 4000));
    EXPECT_EQ(Stack(), "");
    // The order comes from the file: the node after "Bang" is "Self", whatever is wrong with
    // either.
    EXPECT_STREQ(Timeline::GetNextEventId("Bang"), "Self");
}

TEST_F(TimelineBadInput, TenThousandEventsAndAMegabyteOfScreens) {
    std::string events;
    for (int i = 0; i < 10000; ++i) events += "<node id=\"E" + std::to_string(i) + "\" screens=\"A\" />\n";
    std::string many;
    // 300 names, which is above the limit of 256 that the report below speaks of.
    for (int i = 0; i < 300; ++i) many += "B,";
    events += "<node id=\"Big\" screens=\"" + many + "\" />";
    VQI_SetDeveloperMode(true);
    // Together with the "E5" from the loop this makes four nodes with one id, and 4 x 3 = 12
    // reports.
    for (int i = 0; i < 3; ++i) events += "\n<node id=\"E5\" screens=\"A\" />";
    ASSERT_TRUE(UseTimeline(events));
    VQI_SetDeveloperMode(false);
    EXPECT_EQ(LogCount("Duplicate id 'E5'"), 12);
    // "Big" was added straight after the loop and before the repeated "E5" nodes, so it is the one
    // that follows "E9999".
    EXPECT_STREQ(Timeline::GetNextEventId("E9999"), "Big");
    LogMark();
    ASSERT_TRUE(Timeline::StartEvent("Big", false, TIMELINE_FADE_BLACK, true));
    // One report for the whole list, not one for each name over the limit.
    EXPECT_EQ(LogCount("lists more than 256 screens"), 1);
    ASSERT_TRUE(FinishTransition(0.25f, 4000));
    // The same screen named hundreds of times ends up on the stack once.
    EXPECT_EQ(Stack(), "B");
    ASSERT_TRUE(Timeline::JumpToEvent("E9999"));
    ASSERT_TRUE(FinishTransition(0.25f, 4000));
    EXPECT_EQ(Stack(), "A");
    // A megabyte of screens is more than the file reader takes: the file does not load.
    std::string big;
    while (big.size() < (1u << 20)) big += "B,";
    EXPECT_FALSE(UseTimeline("<node id=\"Big\" screens=\"" + big + "\" />", "mem://big.xml"));
    // The failed load also leaves no events of the earlier timeline active.
    EXPECT_EQ(Timeline::GetEvents(), nullptr);
}

TEST_F(TimelineBadInput, ReloadingTheDataFilesKeepsTheTimelineUsable) {
    ASSERT_TRUE(UseTimeline("<node id=\"One\" screens=\"A\" />\n<node id=\"Two\" screens=\"B\" />"));
    ASSERT_TRUE(Timeline::StartEvent("One", false, TIMELINE_FADE_BLACK, true));
    ASSERT_TRUE(FinishTransition());
    // The reload frees the arrays the timeline had and reads the file again.
    DataManager::ReloadAllDatabases();
    // The ids are looked up in the newly read arrays, so a pointer kept from before the reload
    // would show up here.
    EXPECT_STREQ(Timeline::GetNextEventId("One"), "Two");
    EXPECT_STREQ(Timeline::GetCurrentEvent(), "One");
    // Ending "One" has to find its successor in the reloaded data; the current event was kept by
    // its id across the reload, so the timeline goes on to "Two" and its screen "B".
    ASSERT_TRUE(Timeline::EndCurrentEvent());
    ASSERT_TRUE(FinishTransition());
    EXPECT_EQ(Stack(), "B");
}

TEST_F(TimelineBadInput, LuaCallsTakeEveryKindOfArgument) {
    // One event has the id "1", so that a number passed from a script has an id it could match.
    ASSERT_TRUE(UseTimeline("<node id=\"1\" screens=\"A\" />\n<node id=\"X\" screens=\"B\" />"));
    // Missing, nil, boolean, table and number arguments, a transition given as 1e300, -5 or
    // not-a-number, and strings of a megabyte.
    const char* calls[] = {"SetActiveTimeline()",
                           "SetActiveTimeline(nil)",
                           "SetActiveTimeline(true)",
                           "SetActiveTimeline({})",
                           "BeginTimelineEvent(1)",
                           "BeginTimelineEvent(nil, nil, nil)",
                           "BeginTimelineEvent(true)",
                           "BeginTimelineEvent({}, 'FADE_BLACK')",
                           "BeginTimelineEvent('X', '1')",
                           "BeginTimelineEvent('X', 1e300)",
                           "BeginTimelineEvent('X', -5)",
                           "BeginTimelineEvent('X', 0/0)",
                           "BeginTimelineEvent('!FIRST', 'SMART', {})",
                           "BeginTimelineEvent(string.rep('x', 1048576))",
                           "EventExists()",
                           "EventExists(1)",
                           "EventExists({})",
                           "EndTimelineEvent(1, 2, 3)",
                           "SaveAtNextTimelineEvent({})",
                           "RestartTimelineEvent(nil)",
                           "ResumeSavedTimelineEvent(true)",
                           "GetCurrentTimelineEventType({})",
                           "GetNextEventId(false)",
                           "SetActiveTimeline(string.rep('y', 1048576))"};
    for (const char* call : calls) {
        Lua(call);
        // Some of the calls do start an event; its transition is run out here so that the next
        // call does not meet one still under way.
        EXPECT_TRUE(FinishTransition(0.25f, 4000)) << call;
    }
    // None of the SetActiveTimeline calls in the list, from no argument to the megabyte path, may
    // replace the timeline that was active.
    EXPECT_STREQ(Timeline::GetActiveTimelineName(), path_.c_str());
}

TEST_F(TimelineBadInput, NetworkAndInvalidPathsFromScriptsAreRefused) {
    ASSERT_TRUE(UseTimeline("<node id=\"X\" screens=\"B\" />"));
    // Network schemes, one of them in capitals so that the comparison must ignore case, and a
    // resource path that climbs out of its root with "..".
    for (const char* path :
         {"http://example.com/t.xml", "HTTPS://example.com/t.xml", "ftp://x/t.xml", "res://../../etc/passwd"}) {
        LogMark();
        Lua(("SetActiveTimeline('" + std::string(path) + "')").c_str());
        EXPECT_TRUE(LogContains(std::string("Timeline path '") + path + "' refused.")) << path;
        // A refusal leaves the earlier timeline active instead of unloading it.
        EXPECT_STREQ(Timeline::GetActiveTimelineName(), path_.c_str()) << path;
    }
    luatest::WriteMemFile("mem://second.xml",
                          "<?xml version=\"1.0\"?><root><array id=\"timeline\">"
                          "<node id=\"Y\" screens=\"A\" /></array></root>");
    // The counterpart: a valid path from a script is accepted, so the refusals above are due to
    // the paths and not to the call.
    Lua("SetActiveTimeline('mem://second.xml')");
    EXPECT_STREQ(Timeline::GetActiveTimelineName(), "mem://second.xml");
    EXPECT_EQ(luatest::Eval(LuaManager::GetMainState(), "GetActiveTimeline()"), "mem://second.xml");
}

}  // namespace
