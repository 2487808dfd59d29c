#include "EngineHarness.h"

#include "core/EngineFlags.h"
#include "core/Events.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "core/runtime/Autoscale.h"
#include "core/runtime/DeveloperOverlays.h"
#include "core/runtime/FrameDriver.h"
#include "core/runtime/FrameGraphics.h"
#include "core/runtime/HostDisplay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int64_t kMs = 1000000;

TEST(FrameTimeStep, LongNegativeAndOrdinaryStepsFollowTheRules) {
    struct Case {
        int64_t elapsed_ns;
        float expected;
    } cases[] = {
        {250 * kMs, 0.030303031f},  // a stall becomes a 33 fps step
        {200 * kMs, 0.2f},          // exactly 0.2 s is kept
        {16 * kMs, 0.016f},
        {-10 * kMs, 0.001f},  // the clock went back
        {0, 0.0f},
    };
    for (const Case& c : cases) {
        EngineHarness engine;
        engine.RunFrameAt(EngineHarness::now_ns);  // first step is measured against itself
        engine.RunFrameAt(EngineHarness::now_ns + c.elapsed_ns);
        EXPECT_FLOAT_EQ(engine.state->time_step, c.expected) << c.elapsed_ns;
    }
}

TEST(FrameTimeStep, NegativeStepReportedOnlyInDeveloperMode) {
    for (bool developer : {false, true}) {
        EngineHarness engine;
        VQI_SetDeveloperMode(developer);
        engine.RunFrameAt(EngineHarness::now_ns);
        engine.RunFrameAt(EngineHarness::now_ns - 10 * kMs);
        EXPECT_FLOAT_EQ(engine.state->time_step, 0.001f);
        EXPECT_EQ(engine.CountLines("VQI_DetermineFrameTimeDelta(): time delta is negative (-0.01)"), developer ? 1 : 0)
            << "developer " << developer;
    }
}

TEST(FrameTimeStep, FrameRateLimitSleepsOutTheFrameWithVsyncOff) {
    EngineHarness engine;
    engine.state->vsync = false;
    engine.state->frame_period_ns = 33333333;
    engine.RunFrameAt(EngineHarness::now_ns);
    EXPECT_TRUE(EngineHarness::sleeps.empty()) << "nothing to limit against on the first frame";

    // 10 ms of work, three times: each frame sleeps the remaining 23.3 ms before measuring its
    // step, so every step is the period and the frames keep to 30 per second.
    for (int frame = 0; frame < 3; frame++) {
        engine.RunFrameAt(EngineHarness::now_ns + 10 * kMs);
        ASSERT_EQ(EngineHarness::sleeps.size(), (size_t)frame + 1);
        EXPECT_EQ(EngineHarness::sleeps[frame], 23333333);
        EXPECT_NEAR(engine.state->time_step, 0.033333333f, 1e-6);
    }

    // Work longer than the period: no sleep at all, the step is the work.
    engine.RunFrameAt(EngineHarness::now_ns + 40 * kMs);
    EXPECT_EQ(EngineHarness::sleeps.size(), 3u);
    EXPECT_FLOAT_EQ(engine.state->time_step, 0.040f);

    // With vsync on the limit is left to presentation.
    engine.state->vsync = true;
    engine.RunFrameAt(EngineHarness::now_ns + 1 * kMs);
    EXPECT_EQ(EngineHarness::sleeps.size(), 3u);
}

TEST(FrameTimeStep, FixedStepIgnoresHowLongTheFrameTook) {
    // Whatever the clock says between two frames (a stall, a short frame, the clock going back),
    // the game advances by the fixed step; the first frame still has none.
    const int64_t elapsed[] = {250 * kMs, 5 * kMs, 16 * kMs, -10 * kMs, 0, 3000 * kMs};
    EngineHarness engine;
    engine.state->fixed_step_ns = 16666667;
    engine.RunFrameAt(EngineHarness::now_ns);
    EXPECT_FLOAT_EQ(engine.state->time_step, 0.0f);
    for (int64_t ns : elapsed) {
        engine.RunFrameAt(EngineHarness::now_ns + ns);
        EXPECT_FLOAT_EQ(engine.state->time_step, 0.016666667f) << ns;
    }
    ASSERT_EQ(Calls().update_steps.size(), sizeof(elapsed) / sizeof(elapsed[0]));
    for (float t : Calls().update_steps) EXPECT_FLOAT_EQ(t, 0.016666667f);

    // The frame-rate limit still paces the frames by the clock.
    engine.state->vsync = false;
    engine.state->frame_period_ns = 16666667;
    engine.RunFrameAt(EngineHarness::now_ns + 10 * kMs);
    ASSERT_EQ(EngineHarness::sleeps.size(), 1u);
    EXPECT_EQ(EngineHarness::sleeps[0], 6666667);
    EXPECT_FLOAT_EQ(engine.state->time_step, 0.016666667f);
}

TEST(FrameTimeStep, ClockTraceLogsEachQuarterSecondOfGameTime) {
    // A check from outside waits in game time by these lines: one per 250 ms the steps add up to,
    // whatever the wall clock did, and none without the trace.
    for (bool traced : {false, true}) {
        EngineHarness engine;
        engine.state->fixed_step_ns = 16666667;
        engine.state->trace_clock = traced;
        engine.RunFrameAt(EngineHarness::now_ns);
        for (int frame = 0; frame < 60; frame++) engine.RunFrameAt(EngineHarness::now_ns + (frame % 2 ? 400 : 1) * kMs);
        EXPECT_EQ(engine.CountLines("Clock "), traced ? 4 : 0);
        EXPECT_EQ(engine.CountLines("Clock 250 ms"), traced ? 1 : 0);
        EXPECT_EQ(engine.CountLines("Clock 1000 ms"), traced ? 1 : 0);
    }
}

TEST(FrameProgramCalls, InitOnceUpdateOnlyForPositiveStepsDrawEveryFrame) {
    EngineHarness engine;
    engine.RunFrameAt(EngineHarness::now_ns);             // step 0
    engine.RunFrameAt(EngineHarness::now_ns + 16 * kMs);  // step 0.016
    engine.RunFrameAt(EngineHarness::now_ns);             // step 0 again
    engine.RunFrameAt(EngineHarness::now_ns + 20 * kMs);
    EXPECT_EQ(Calls().init, 1);
    EXPECT_EQ(Calls().update, 2);
    EXPECT_EQ(Calls().draw, 4);
    for (float t : Calls().update_steps) EXPECT_GT(t, 0.0f);
    EXPECT_FLOAT_EQ(Calls().draw_steps[2], 0.0f);
    EXPECT_EQ(engine.CountLines("Initializing Program 'Harness'.."), 1);
    EXPECT_EQ(engine.CountLines("Program initialization OK. Running program 'Harness' version 1.2.3."), 1);
}

TEST(FrameProgramCalls, FailedInitIsReportedOnceAndFramesGoOn) {
    EngineHarness engine;
    Calls().init_result = 0;
    for (int i = 0; i < 3; i++) engine.RunFrameAt(EngineHarness::now_ns + 16 * kMs);
    EXPECT_EQ(Calls().init, 1);
    EXPECT_EQ(Calls().draw, 3);
    EXPECT_EQ(engine.CountLines("Program initialization failed."), 1);
}

TEST(FrameProgramCalls, NothingRunsBeforeTheEngineRuns) {
    EngineHarness engine;
    VQI_SetEngineRunning(false);
    engine.RunFrameAt(EngineHarness::now_ns + 16 * kMs);
    EXPECT_EQ(Calls().init + Calls().draw + Calls().update, 0);
    // A renderer that is not ready: no program calls either, but the frame's chores still run.
    VQI_SetEngineRunning(true);
    engine.state->renderer_ready = false;
    engine.RunFrameAt(EngineHarness::now_ns + 16 * kMs);
    EXPECT_EQ(Calls().init + Calls().draw + Calls().update, 0);
}

// Stack heights as a graphics front end would keep them; the program's Draw pushes.
int32_t g_stacks[VQ_FRAME_STACK_COUNT];
void StackHeights(int32_t heights[VQ_FRAME_STACK_COUNT]) {
    for (int i = 0; i < VQ_FRAME_STACK_COUNT; i++) heights[i] = g_stacks[i];
}
void ResetStacks() {
    for (int32_t& height : g_stacks) height = 0;
}

TEST(FrameDrawChecks, UnpoppedStacksReportedEveryFrameInOrder) {
    EngineHarness engine;
    vq_frame_graphics_t graphics = {};
    graphics.GetStackHeights = StackHeights;
    graphics.ResetState = ResetStacks;  // the next frame's set-up puts the stacks back
    VQI_SetFrameGraphics(&graphics);
    Calls().on_draw = [](float) {
        g_stacks[VQ_FRAME_STACK_SHADER]++;
        g_stacks[VQ_FRAME_STACK_WORLD]++;
    };
    engine.RunFrameAt(EngineHarness::now_ns + 16 * kMs);
    engine.RunFrameAt(EngineHarness::now_ns + 16 * kMs);
    auto reports = engine.Lines("has not popped all pushed");
    ASSERT_EQ(reports.size(), 4u);
    EXPECT_NE(reports[0].find("world transforms"), std::string::npos);
    EXPECT_NE(reports[1].find("shaders"), std::string::npos);
    EXPECT_NE(reports[2].find("world transforms"), std::string::npos);
    EXPECT_NE(reports[3].find("shaders"), std::string::npos);

    // A balanced Draw reports nothing.
    Calls().on_draw = nullptr;
    engine.RunFrameAt(EngineHarness::now_ns + 16 * kMs);
    EXPECT_EQ(engine.Lines("has not popped all pushed").size(), 4u);
}

TEST(FrameDrawChecks, PopupContextStackLeftOnMainThreadIsReportedAndEmptied) {
    EngineHarness engine;
    Calls().on_update = [](float) { VQ_PushThreadContext("loading level"); };
    engine.RunFrameAt(EngineHarness::now_ns);  // first step is 0: no Update
    EXPECT_EQ(engine.CountLines("Popup context stack is not empty"), 0);
    engine.RunFrameAt(EngineHarness::now_ns + 16 * kMs);
    EXPECT_EQ(engine.CountLines("Popup context stack is not empty at the end of the frame."), 1);
    EXPECT_EQ(VQI_GetThreadContext()->contextStack.Count(), 0);
}

// The engine lock: a thread that asks for it while a frame runs gets it in the frame's window.
std::atomic<uint64_t> g_acquired_at{0};
std::atomic<bool> g_thread_started{false};
std::atomic<bool> g_in_frame{false};
std::atomic<bool> g_got_in_frame{false};

void WaitForEngineLock(void*) {
    VQ_Threading_AcquireEngineLock();
    g_got_in_frame = g_in_frame.load();
    g_acquired_at = VQI_GetEngineState()->frame_number;
    VQ_Threading_ReleaseEngineLock();
}

TEST(FrameEngineLock, WaitingThreadGetsTheLockInTheFramesWindow) {
    EngineHarness engine;
    g_acquired_at = 0;
    g_got_in_frame = false;
    static uint64_t asked_in_frame;
    Calls().on_update = [](float) {
        if (g_thread_started) return;
        g_thread_started = true;
        asked_in_frame = VQI_GetEngineState()->frame_number;
        VQ_Threading_CreateThread("LockWaiter", WaitForEngineLock, nullptr, 0);
        // Let the thread block on the lock this frame holds.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (VQI_GetEngineLockWaiters() == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        // The count rises just before the thread blocks on the lock; give it time to block.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    };
    g_thread_started = false;
    // The frame in which the thread starts waiting must pause for it: the thread blocks on the
    // lock during that frame's Update, so it is still waiting when the frame's drawing ends.
    auto frame = [&]() {
        g_in_frame = true;
        engine.RunFrameAt(EngineHarness::now_ns + 16 * kMs);
        g_in_frame = false;
    };
    for (int i = 0; i < 6 && !g_thread_started; i++) {
        uint64_t yields = VQI_GetEngineState()->engine_lock_yields;
        frame();
        if (g_thread_started) {
            EXPECT_EQ(VQI_GetEngineState()->engine_lock_yields, yields + 1);
        }
    }
    ASSERT_TRUE(g_thread_started.load());
    // Frames back to back, with no idle time between them: the waiting thread can only get the
    // lock in the window a frame opens for it. A loaded machine (parallel runs under sanitizers)
    // may not run the thread in the first windows, so many frames are allowed here; the pause
    // itself is checked above.
    for (int i = 0; i < 40 && g_acquired_at == 0; i++) frame();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (g_acquired_at == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    EXPECT_TRUE(g_got_in_frame.load()) << "the thread got the lock only after the frames, not in their window";
    EXPECT_LE(g_acquired_at.load() - asked_in_frame, 41u);
    EXPECT_TRUE(VQI_WaitForThreads(50));
}

TEST(FrameReinitialisation, AcceptedRequestGivesOneType11EventAndBlocksASecond) {
    EngineHarness engine;
    engine.RunFrameAt(EngineHarness::now_ns + 16 * kMs);
    vq_video_parameters_t parameters = *VQI_GetVideoParameters(&engine.program);
    parameters.width = 1024;
    parameters.height = 600;
    parameters.windowed = 1;
    ASSERT_TRUE(VQ_ReinitializeWithParameters(&parameters));
    engine.RunFrameAt(EngineHarness::now_ns + 16 * kMs);
    EXPECT_FALSE(VQ_ReinitializeWithParameters(&parameters)) << "a request is still pending";
    engine.RunFrameAt(EngineHarness::now_ns + 16 * kMs);
    engine.RunFrameAt(EngineHarness::now_ns + 16 * kMs);
    int reinit_events = 0;
    for (int type : Calls().event_types) reinit_events += type == VQ_EVENT_VIDEO_REINIT;
    EXPECT_EQ(reinit_events, 1);
    EXPECT_FALSE(engine.state->reinit_pending) << "the request is dropped the frame after it is announced";
    EXPECT_EQ(engine.CountLines("Attempting to reinitialize with parameters: 1024x600 windowed=1"), 1);
}

// The host's display hook: what it was asked, and whether it agrees.
std::vector<std::string> g_mode_requests;
bool g_host_agrees = true;
bool RecordMode(int32_t width, int32_t height, bool windowed) {
    g_mode_requests.push_back(std::to_string(width) + "x" + std::to_string(height) + (windowed ? " window" : " full"));
    return g_host_agrees;
}

TEST(FrameReinitialisation, TheHostCarriesAnAcceptedModeOutAndTheProgramFollows) {
    struct Row {
        bool agrees;
        int32_t width, height;
        int events;
    } rows[] = {{true, 1024, 600, 2}, {false, 1280, 720, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.agrees ? "agrees" : "refuses");
        EngineHarness engine;
        engine.program.width = 1280;
        engine.program.height = 720;
        engine.state->allow_all_resolutions = true;  // the request is taken as it is
        g_mode_requests.clear();
        g_host_agrees = row.agrees;
        VQI_SetDisplayModeHook(RecordMode);
        engine.RunFrameAt(EngineHarness::now_ns + 16 * kMs);
        vq_video_parameters_t parameters = *VQI_GetVideoParameters(&engine.program);
        parameters.width = 1024;
        parameters.height = 600;
        parameters.windowed = 1;
        ASSERT_TRUE(VQ_ReinitializeWithParameters(&parameters));
        for (int i = 0; i < 3; ++i) engine.RunFrameAt(EngineHarness::now_ns + 16 * kMs);
        VQI_SetDisplayModeHook(nullptr);
        EXPECT_EQ(g_mode_requests, std::vector<std::string>{"1024x600 window"});
        EXPECT_EQ(engine.program.width, row.width);
        EXPECT_EQ(engine.program.height, row.height);
        int reinit_events = 0;
        for (int type : Calls().event_types) reinit_events += type == VQ_EVENT_VIDEO_REINIT;
        EXPECT_EQ(reinit_events, row.events) << "the screens hear of an applied mode";
    }
}

TEST(FrameReinitialisation, RefusedWithoutRendererOrProgram) {
    EngineHarness engine;
    vq_video_parameters_t parameters = *VQI_GetVideoParameters(&engine.program);
    RendererImplementation* renderer = engine.state->renderer;
    engine.state->renderer = nullptr;
    EXPECT_FALSE(VQ_ReinitializeWithParameters(&parameters));
    engine.state->renderer = renderer;
    VQI_SetCurrentProgram(nullptr);
    EXPECT_FALSE(VQ_ReinitializeWithParameters(&parameters));
    VQI_SetCurrentProgram(&engine.program);
}

TEST(FrameRotation, TurnCompletesAfterItsDurationAlongTheSmoothCurve) {
    EngineHarness engine;
    engine.state->orientation.current = 8;
    engine.state->orientation.target = 4;
    engine.state->orientation.rotation_duration = 0.3f;
    engine.RunFrameAt(EngineHarness::now_ns);
    EXPECT_FLOAT_EQ(engine.state->orientation.angle, 90.0f);
    engine.RunFrameAt(EngineHarness::now_ns + 150 * kMs);  // half way: s = 0.5, angle 0
    EXPECT_NEAR(engine.state->orientation.angle, 0.0f, 1e-3);
    engine.RunFrameAt(EngineHarness::now_ns + 150 * kMs);
    EXPECT_EQ(engine.state->orientation.current, 4u);
    EXPECT_FLOAT_EQ(engine.state->orientation.angle, -90.0f);
}

TEST(FrameOverlays, GraphsStayValidOnAnyWindowWidth) {
    for (int32_t width : {0, 1, 10, 20, 21, 640, 5000}) {
        int32_t n = VQI_FrameTimeGraphWidth(width);
        EXPECT_GE(n, 1) << width;
        EXPECT_LE(n, 2048) << width;
        for (int i = 0; i < 3; i++) {
            int32_t index = VQI_RecordFrameTime(0.016f, width);
            EXPECT_GE(index, 0);
            EXPECT_LT(index, n);
        }
        int32_t graph = VQI_MemoryGraphWidth(width);
        EXPECT_GE(graph, 1);
        float spacing = VQI_MemoryGraphSampleSpacing(graph, 10, 2.0f);
        EXPECT_TRUE(std::isfinite(spacing)) << width;
        EXPECT_GT(spacing, 0.0f);
    }
    EXPECT_EQ(VQI_FrameTimeGraphWidth(640), 620);
    EXPECT_EQ(VQI_FrameTimeGraphWidth(4000), 2048);
    EXPECT_FALSE(VQI_MemoryGraphMustDropSample(1, 2, 2.0f)) << "two samples are always kept";
    EXPECT_TRUE(VQI_MemoryGraphMustDropSample(100, 40, 2.0f));
}

}  // namespace

namespace {

struct Rect {
    float x, y, w, h;
};
std::vector<Rect> g_rects;

TEST(FrameScreen, BaseTransformMapsProgramCornersToTheScaledCentredPicture) {
    EngineHarness engine;
    engine.state->display_width = 2048;
    engine.state->display_height = 1536;
    engine.state->orientation.device_buffer = 4;
    engine.state->autoscale.enabled = true;
    VQI_ComputeAutoscale(2048, 1536, 1280, 720, true, &engine.state->autoscale);
    float m[16];
    VQI_ComputeScreenTransform(m);
    auto map = [&](float x, float y) { return std::make_pair(m[0] * x + m[1] * y + m[3], m[4] * x + m[5] * y + m[7]); };
    auto top_left = map(0, 0), bottom_right = map(1280, 720);
    EXPECT_NEAR(top_left.first, 0.0f, 1e-3);
    EXPECT_NEAR(top_left.second, 192.0f, 1e-3) << "the bar above the picture";
    EXPECT_NEAR(bottom_right.first, 2048.0f, 1e-3);
    EXPECT_NEAR(bottom_right.second, 1344.0f, 1e-3);
}

TEST(FrameScreen, LetterboxFillsTheBarsOnlyWhenThereAreAny) {
    EngineHarness engine;
    vq_frame_graphics_t graphics = {};
    graphics.SetColor = [](float, float, float) {};
    graphics.DrawRect = [](float x, float y, float w, float h) { g_rects.push_back({x, y, w, h}); };
    VQI_SetFrameGraphics(&graphics);
    g_rects.clear();
    VQI_DrawLetterbox();
    EXPECT_TRUE(g_rects.empty());

    engine.state->autoscale.offset_y = 192;
    VQI_DrawLetterbox();
    ASSERT_EQ(g_rects.size(), 2u);
    EXPECT_FLOAT_EQ(g_rects[0].y, 720);
    EXPECT_FLOAT_EQ(g_rects[1].y, -720);
    EXPECT_FLOAT_EQ(g_rects[0].w, 3 * 1280);

    g_rects.clear();
    engine.state->autoscale.offset_y = 0;
    engine.state->orientation.target = 4;  // turning: all four sides
    VQI_DrawLetterbox();
    EXPECT_EQ(g_rects.size(), 4u);
}

}  // namespace
