/*
 * Drives the host shell through its entry points: extension calls that take a name and a text and
 * answer with a string or null, the application delegate with its view controller, alerts, threads
 * and command line parsing. Plain helpers are checked from tables without any setup. Tests that
 * need the console or the event queues run on a fixture that brings the engine up first. They read
 * results back from the console history or, for events, by dispatching the queues into a program's
 * OnEvent.
 */
#include "core/CoreServices.h"
#include "core/Events.h"
#include "core/Log.h"
#include "core/EngineFlags.h"
#include "core/Threading.h"
#include "core/runtime/EngineState.h"
#include "core/runtime/ServiceTable.h"
#include "ios/Alerts.h"
#include "ios/AppDelegate.h"
#include "ios/AppViewController.h"
#include "ios/DeviceInfo.h"
#include "ios/ExtensionModuleLinux.h"
#include "ios/HostOptions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdlib.h>
#include <string>
#include <vector>

namespace {

TEST(HostLanguage, PreferredLanguageEntriesFollowThePlatformRule) {
    // The region is dropped except in two cases: pt-BR keeps it, and the zh entries all give zh-CN
    // whatever their script or region, so zh-HK becomes zh-CN while es-419 becomes es.
    struct Case {
        const char* entry;
        const char* language;
    } cases[] = {
        {"en-GB", "en"},         {"fi-FI", "fi"},         {"pt-PT", "pt"},    {"pt-BR", "pt-BR"}, {"pt", "pt"},
        {"zh-Hans-CN", "zh-CN"}, {"zh-Hant-TW", "zh-CN"}, {"zh-HK", "zh-CN"}, {"es-419", "es"},   {"", ""},
    };
    for (const Case& c : cases) EXPECT_STREQ(VQI_LanguageFromEntry(c.entry).Get(), c.language) << c.entry;
}

TEST(HostLanguage, ExtensionAnswersFromLang) {
    const char* saved = getenv("LANG");
    // The text is copied before setenv can make getenv's pointer stale; afterwards the pointer
    // serves only to tell whether LANG was set.
    std::string keep = saved ? saved : "";
    unsetenv("LANGUAGE");
    unsetenv("LC_ALL");
    setenv("LANG", "pt_BR.UTF-8", 1);
    // The same LANG gives a hyphen in the language answer and an underscore in the locale answer.
    EXPECT_STREQ(VQI_ExtensionHost("GetLanguage", nullptr), "pt-BR");
    EXPECT_STREQ(VQI_ExtensionHost("GetLocale", nullptr), "pt_BR");
    EXPECT_STREQ(VQI_ExtensionHost("GetRegion", nullptr), "BR");
    setenv("LANG", "C", 1);
    EXPECT_STREQ(VQI_ExtensionHost("GetLanguage", nullptr), "") << "no language: empty, not null";
    EXPECT_STREQ(VQI_ExtensionHost("GetLocale", nullptr), "??_??");
    EXPECT_STREQ(VQI_ExtensionHost("IPHONE_GetRegion", nullptr), "??");
    if (saved)
        setenv("LANG", keep.c_str(), 1);
    else
        unsetenv("LANG");
}

TEST(HostLanguage, LongLanguageLeavesBufferEmpty) {
    // Unlike HP_ParseLocaleText, which cuts to fit, this copy is all or nothing: "abcdefgh" does
    // not fit in four bytes, so the result is 0 and the earlier "xx" is cleared.
    char buffer[4] = "xx";
    const char* saved = getenv("LANG");
    std::string keep = saved ? saved : "";
    unsetenv("LANGUAGE");
    setenv("LANG", "abcdefgh_XY", 1);
    EXPECT_EQ(VQI_CopyPreferredLanguage(buffer, sizeof(buffer)), 0u);
    EXPECT_STREQ(buffer, "");
    if (saved)
        setenv("LANG", keep.c_str(), 1);
    else
        unsetenv("LANG");
}

TEST(HostDevice, ModelRatingAndNames) {
    // A bare family name has a rating of its own, while an unknown model and null both rate 0.
    struct Case {
        const char* model;
        int rating;
    } cases[] = {
        {"iPhone14,2", 509}, {"iPad13,4", 472}, {"iPod9,1", 350}, {"iPhone", 436},
        {"iPad", 400},       {"iPod", 427},     {"x86_64", 0},    {nullptr, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(VQI_RateDeviceModel(c.model), c.rating) << (c.model ? c.model : "(null)");
    char buffer[64];
    // An unknown key answers UNKNOWN instead of failing.
    VQI_GetDeviceName(buffer, sizeof(buffer), "Battery");
    EXPECT_STREQ(buffer, "UNKNOWN");
    VQI_GetDeviceName(buffer, sizeof(buffer), "systemname");
    EXPECT_STREQ(buffer, "Linux");
    EXPECT_GT(VQI_GetMachineName(buffer), 0u);
    EXPECT_STREQ(VQI_ExtensionHost("GetDeviceModel", nullptr), buffer);
}

TEST(HostMail, ExtractBetweenMarkers) {
    // The end marker may be absent, and the value then runs to the end of the text. In the row
    // with cc=x the first & stands before body=, and the value keeps the later one: "B&cc=x".
    struct Case {
        const char* text;
        const char* start;
        const char* end;
        const char* value;
    } cases[] = {
        {"mailto:someone?subject=Hi&body=Text", "subject=", "&", "Hi"},
        {"mailto:someone?subject=Hi&body=Text", "body=", "&", "Text"},
        {"mailto:someone?body=Text&subject=Hi", "subject=", "&", "Hi"},
        {"mailto:someone?body=Text&subject=Hi", "body=", "&", "Text"},
        {"mailto:someone?subject=A&body=B&cc=x", "body=", "&", "B&cc=x"},
        {"mailto:someone", "mailto:", "?", "someone"},
        {"mailto:someone", "subject=", "&", ""},
        {nullptr, "subject=", "&", ""},
    };
    for (const Case& c : cases) {
        char* value = VQI_ExtractBetween(c.text, c.start, c.end);
        EXPECT_STREQ(value, c.value) << (c.text ? c.text : "(null)") << " " << c.start;
        // The caller owns the result. A missing marker or null text also gives an allocated empty
        // string, so it is freed in every row.
        free(value);
    }
}

class HostEngine : public ::testing::Test {
protected:
    // State and mutexes are in place before the console starts, since the tests look for their
    // messages in its history.
    void SetUp() override {
        VQI_InitMainThread();
        VQI_InitServiceTable(nullptr);
        VQI_ResetEngineState();
        VQI_CreateEngineMutexes();
        VQI_SetVerbosity(0);
        VQI_SetConsoleEnabled(true);
        VQI_SetLoggingEnabled(false);
        VQI_GetConsole()->Start(nullptr);
    }
    void TearDown() override {
        // Drops events a test posted but did not dispatch, so they cannot turn up in the next
        // test.
        VQI_ClearEventQueues();
        VQI_GetConsole()->Stop();
    }
    // Counts history lines that contain the text, not occurrences: a line holding it twice adds
    // one. Lines without text are skipped.
    int Count(const std::string& text) {
        int found = 0;
        VQConsole* console = VQI_GetConsole();
        for (int i = 0; i < console->HistoryCount(); i++) {
            const ConsoleLine* line = console->HistoryLine(i);
            found += line && line->text && std::string(line->text).find(text) != std::string::npos;
        }
        return found;
    }
};

TEST_F(HostEngine, OpenUrlRefusesOtherSchemesAndLogsInUnattendedRuns) {
    // This switch is set outside the fixture's setup, so the test turns it off again at the end.
    HP_SetUnattended(1);
    EXPECT_STREQ(VQI_ExtensionHost("OpenURL", "https://example.org/"), "OK");
    EXPECT_EQ(Count("Unattended run: not opening URL 'https://example.org/'."), 1);
    // A refused scheme still answers OK; the console line is what tells the outcomes apart. Only a
    // null URL answers null.
    EXPECT_STREQ(VQI_ExtensionHost("OpenURL", "file:///etc/passwd"), "OK");
    EXPECT_EQ(Count("Unable to open URL 'file:///etc/passwd'"), 1);
    EXPECT_EQ(VQI_ExtensionHost("OpenURL", nullptr), nullptr);
    EXPECT_STREQ(VQI_ExtensionHost("OpenURL", "mailto:someone?subject=Hi"), "OK");
    EXPECT_EQ(Count("not opening URL 'mailto:someone?subject=Hi'"), 1) << "no composer: the link goes to the system";
    HP_SetUnattended(0);
}

// The rows the analytics log writes, quoted fields included: a name and key-value pairs.
TEST_F(HostEngine, AnalyticsTextsCheckedAsRows) {
    // A row is valid with a nonempty name and complete pairs, so the field count is odd. "A,b,"
    // has three fields, the last one empty, and passes; "A,b,c," has four and fails. Commas and
    // doubled quotes may stand inside a quoted field, but a quote must open at the field's start
    // and close right before a comma or the end.
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {
        {"START", true},
        {"START,level,intro", true},
        {"START,a,b,c,d", true},
        {"START,level", false},
        {"", false},
        {",a,b", false},
        {"A,b,", true},
        {"A,b,c,", false},
        {"\"AUDIT,KV\",key,\"a \"\"quoted\"\", value\"", true},
        {"AUDIT,\"k,1\",v", true},
        {"AUDIT,\"open,v", false},
        {"AUDIT,\"k\"x,v", false},
        {"AUDIT,k\"x,v", false},
    };
    for (const Case& c : cases) {
        // The call answers null for good and bad rows alike, so the check rests on the console
        // message. Its closing quote keeps 'START' from matching the message for 'START,level'.
        EXPECT_EQ(VQI_ExtensionHost("LogEvent", c.text), nullptr);
        EXPECT_EQ(Count(std::string("AnalyticsLogEvent input '") + c.text + "' not valid."), c.valid ? 0 : 1) << c.text;
    }
}

TEST_F(HostEngine, SocialAndOldFacebookCalls) {
    // Posting answers OK even though the service call at the end of this test returns 0, so OK
    // does not mean that anything was posted.
    EXPECT_STREQ(VQI_ExtensionHost("Twitter_Post", "Hello;;user://shot.png"), "OK");
    EXPECT_EQ(VQI_ExtensionHost("Twitter_IsAvailable", nullptr), nullptr);
    EXPECT_EQ(VQI_ExtensionHost("IPHONE_ComposeMailSupported", nullptr), nullptr);
    EXPECT_STREQ(VQI_ExtensionHost("FACEBOOK_GetStatus", nullptr), "FB_STATE_DISABLED");
    EXPECT_EQ(VQI_ExtensionHost("FB_Login", nullptr), nullptr);
    EXPECT_EQ(Count("Old facebook extension 'FB_Login' is deprecated."), 1);
    EXPECT_EQ(VQI_PostToSocialService("Twitter", "Hello", nullptr, nullptr, nullptr), 0);
}

// The motion handler captures nothing, so it hands the rate back through this global.
int g_motion_rate;

TEST_F(HostEngine, AccelerometerRateLimitedAndHandedToTheDelegate) {
    VQI_SetMotionHandler([](int rate) { g_motion_rate = rate; });
    // Rates are held between 1 and 400: "0" becomes 1 and "1000" becomes 400. Without a parameter
    // the rate is 100.
    struct Case {
        const char* parameter;
        int rate;
    } cases[] = {{"30", 30}, {"0", 1}, {"1000", 400}, {nullptr, 100}};
    for (const Case& c : cases) {
        // Reset for each row, so a handler that was not called cannot pass on the previous rate.
        g_motion_rate = -1;
        EXPECT_EQ(VQI_ExtensionHost("IOS_StartAccelerometer", c.parameter), nullptr);
        EXPECT_EQ(g_motion_rate, c.rate) << (c.parameter ? c.parameter : "(none)");
    }
    VQI_SetMotionHandler(nullptr);
}

TEST_F(HostEngine, NativeAlertTitlesAndSuppression) {
    const char* titles[] = {"Info", "Warning", "Error", "Info", "", ""};
    // The sixth pass tests level -1 instead of 5; both it and level 4 have an empty title.
    for (int level = 0; level < 6; level++) EXPECT_STREQ(VQI_AlertTitle(level == 5 ? -1 : level), titles[level]);
    testing::internal::CaptureStderr();
    // Suppressed alerts return 4 whatever the level. The text goes to stderr with the title in
    // front, without one when the level has none, and a null message writes nothing.
    EXPECT_EQ(VQI_ShowNativeAlert_Host(2, 0, "Disk full"), 4);
    EXPECT_EQ(VQI_ShowNativeAlert_Host(7, 0, "Odd level"), 4);
    EXPECT_EQ(VQI_ShowNativeAlert_Host(1, 0, nullptr), 4);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: Disk full\nOdd level\n");
}

// Events the lifecycle posts, read back through a program's OnEvent.
std::vector<vq_event_t> g_events;
// The copy is shallow: text behind data.p must still be alive when the test reads it after
// dispatch.
int Collect(const vq_event_t* event) {
    g_events.push_back(*event);
    return 0;
}

TEST_F(HostEngine, LifecycleRoundTripPostsFocusSuspendAndFocusInOrder) {
    hp_frame_timer_t timer;
    HP_FrameTimer_Init(&timer, nullptr, nullptr, nullptr);
    AppViewController controller(nullptr, &timer);
    AppDelegate delegate(&controller);
    controller.SetActive(true);
    delegate.applicationWillResignActive();
    EXPECT_FALSE(controller.IsActive());
    delegate.applicationDidEnterBackground();
    delegate.applicationDidReceiveMemoryWarning();
    // Entering the foreground already sets the active flag, before applicationDidBecomeActive is
    // called.
    delegate.applicationWillEnterForeground();
    EXPECT_TRUE(controller.IsActive());
    delegate.applicationDidBecomeActive();

    // Static storage starts zeroed, so callbacks and fields not set here are null or 0.
    static vq_program_t program;
    program.OnEvent = Collect;
    VQI_SetCurrentProgram(&program);
    VQI_SetEngineRunning(true);
    g_events.clear();
    // The delegate calls only queued their events; this delivers them in the order they were
    // posted. Five calls leave four events.
    VQI_DispatchEvents();
    ASSERT_EQ(g_events.size(), 4u);
    EXPECT_EQ(g_events[0].type, VQ_EVENT_FOCUS);
    // The byte is 1 when focus is lost and 0 when it returns, the reverse of a "has focus" flag.
    EXPECT_EQ(g_events[0].small.b[0], 1);
    EXPECT_EQ(g_events[1].type, VQ_EVENT_APP_MESSAGE);
    EXPECT_STREQ((const char*)g_events[1].data.p[0], "SUSPENDED");
    EXPECT_EQ(g_events[2].type, VQ_EVENT_LOW_MEMORY);
    EXPECT_EQ(g_events[3].type, VQ_EVENT_FOCUS);
    EXPECT_EQ(g_events[3].small.b[0], 0);
    VQI_SetEngineRunning(false);
    VQI_SetCurrentProgram(nullptr);
}

TEST_F(HostEngine, NoFocusEventsOnceShutdownIsRequested) {
    hp_frame_timer_t timer;
    HP_FrameTimer_Init(&timer, nullptr, nullptr, nullptr);
    AppViewController controller(nullptr, &timer);
    AppDelegate delegate(&controller);
    // Shutdown has to be requested before the delegate calls, because the test is about what they
    // queue from then on.
    VQ_SignalShutdown();
    delegate.applicationWillResignActive();
    delegate.applicationDidBecomeActive();
    // Losing window focus leaves the active flag alone: it is still true at the end, as
    // applicationDidBecomeActive set it.
    delegate.windowDidLoseFocus();
    static vq_program_t program;
    program.OnEvent = Collect;
    VQI_SetCurrentProgram(&program);
    g_events.clear();
    VQI_DispatchEvents();
    EXPECT_TRUE(g_events.empty());
    EXPECT_TRUE(controller.IsActive()) << "the active flag still follows the application";
    VQI_SetCurrentProgram(nullptr);
}

TEST_F(HostEngine, InactiveControllerRunsNoFrameAndRotationRules) {
    hp_frame_timer_t timer;
    HP_FrameTimer_Init(&timer, nullptr, nullptr, nullptr);
    AppViewController controller(nullptr, &timer);
    controller.InitializeDisplayLink();
    controller.SetActive(false);
    controller.RunFrame();
    EXPECT_EQ(controller.frames_run, 0u);

    // The interval divides 60 in whole numbers before the period is taken, and 0 counts as 1. For
    // 7, 60 / 7 gives 8 frames a second and 125000000 ns, not the roughly 116666667 ns of an exact
    // division.
    const int intervals[] = {0, 1, 2, 3, 4, 7};
    const int64_t periods[] = {1000000000LL / 60, 1000000000LL / 60, 1000000000LL / 30,
                               1000000000LL / 20, 1000000000LL / 15, 1000000000LL / 8};
    for (int i = 0; i < 6; i++) {
        controller.SetPresentInterval(intervals[i]);
        EXPECT_EQ(timer.period_ns, periods[i]) << intervals[i];
    }

    // The mask has one bit per orientation, 1 shifted by its number: 2 + 4 + 8 + 16 = 30 allows
    // all four. A program wider than high gets 8 + 16 = 24, orientations 3 and 4.
    EXPECT_EQ(controller.supportedInterfaceOrientations(), 30u) << "no program yet";
    EXPECT_EQ(controller.preferredInterfaceOrientationForPresentation(), 3);
    static vq_program_t program;
    program.width = 1920;
    program.height = 1080;
    VQI_SetCurrentProgram(&program);
    EXPECT_EQ(controller.supportedInterfaceOrientations(), 24u);

    vq_engine_state_t* state = VQI_GetEngineState();
    // The engine state numbers its bits differently from that mask: orientation 3 is 8 here and
    // orientation 4 is 4, so 12 allows both landscapes.
    state->orientation.allowed = 12;
    state->orientation.current = state->orientation.target = 8;
    controller.willRotateToInterfaceOrientation(1, 0.3);  // portrait: not allowed
    EXPECT_EQ(state->orientation.target, 8u);
    controller.willRotateToInterfaceOrientation(3, 0.3);  // already the target
    // A rotation to the current target leaves the duration untouched; it is written when the
    // target changes.
    EXPECT_EQ(state->orientation.rotation_duration, 0.0f);
    controller.willRotateToInterfaceOrientation(4, 0.3);  // landscape left
    EXPECT_EQ(state->orientation.target, 4u);
    EXPECT_FLOAT_EQ(state->orientation.rotation_duration, 0.3f);
    VQI_SetCurrentProgram(nullptr);
}

// Atomic because the engine thread adds to it while the test polls.
std::atomic<int> g_thread_calls{0};

TEST(HostServicesThread, ThreadCallRunsOnAnEngineThreadAndIsFreed) {
    VQI_InitMainThread();
    // Allocated with malloc because the thread takes ownership and frees the record. The test must
    // not touch it once the thread is created.
    vq_thread_call_t* call = (vq_thread_call_t*)malloc(sizeof(vq_thread_call_t));
    call->function = [](void* argument) { g_thread_calls += *(int*)argument; };
    // Static, so the argument stays valid even if the thread runs after the wait below gives up.
    static int three = 3;
    call->argument = &three;
    VQ_Threading_CreateThread("", VQI_RunBlockWithAutoreleasePool, call, 0);
    // Polls for about a second at most, so a thread that does not run fails the check instead of
    // hanging the test.
    for (int i = 0; i < 500 && g_thread_calls == 0; i++) VQ_Threading_Sleep(2);
    EXPECT_EQ(g_thread_calls.load(), 3);  // the record is freed by the thread (the leak check sees it)
    VQI_RunBlockWithAutoreleasePool(nullptr);
    EXPECT_TRUE(VQI_WaitForThreads(50));
}

TEST(HostOptionsParse, HostOptionsTakenStartArgumentsPassed) {
    const char* argv[] = {"kvorn",     "--frames", "120",        "--features", "FIXED_LOGNAME,SHOW_FPS",
                          "--data",    "/d",       "--user-dir", "/u",         "--launch-uri",
                          "kvorn://x", "--size",   "640x360"};
    HostOptions options;
    // The count is written by hand and must match the argv list above.
    ASSERT_TRUE(ParseHostOptions(13, argv, &options)) << options.error;
    EXPECT_EQ(options.frames, 120);
    // No argument names this setting, yet it is expected to be on for a run with a frame count.
    EXPECT_TRUE(options.unattended);
    EXPECT_EQ(options.data_folder, "/d");
    EXPECT_EQ(options.user_folder, "/u");
    EXPECT_EQ(options.width, 640);
    EXPECT_EQ(options.height, 360);
    // Arguments the host does not take itself are passed on with their values, in their original
    // order and joined by spaces.
    EXPECT_EQ(options.arguments, "--features FIXED_LOGNAME,SHOW_FPS --launch-uri kvorn://x");
}

TEST(HostOptionsParse, MalformedValuesRefused) {
    // Numbers must be whole and in range: "0x10" is width 0 by height 10, not a hexadecimal value,
    // and "10x10x" has text left over.
    const char* cases[][2] = {
        {"--frames", "ten"}, {"--frames", "-5"}, {"--size", "640"}, {"--size", "0x10"}, {"--size", "10x10x"}};
    for (const auto& c : cases) {
        const char* argv[] = {"kvorn", c[0], c[1]};
        HostOptions options;
        EXPECT_FALSE(ParseHostOptions(3, argv, &options)) << c[0] << " " << c[1];
        EXPECT_FALSE(options.error.empty());
    }
    // The option is last and has no value. This array has no closing null as main's argv does, so
    // the parser must stop by the count.
    const char* missing[] = {"kvorn", "--data"};
    HostOptions options;
    EXPECT_FALSE(ParseHostOptions(2, missing, &options));
}

}  // namespace
