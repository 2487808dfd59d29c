// The engine's own cost per frame on the null renderer (no program work, no clock sleeps), and
// how evenly the host's 60 Hz timer ticks.
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/ProgramDescription.h"
#include "core/Threading.h"
#include "core/runtime/EngineState.h"
#include "core/runtime/FrameDriver.h"
#include "core/runtime/ServiceTable.h"
#include "platform/HostPlatform.h"
#include "renderer_vulkan/RendererImplementationNull.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <stdlib.h>
#include <string.h>
#include <vector>

namespace {

int64_t g_now;
int64_t FakeNow() { return g_now += 16666667; }
void NoSleep(int64_t) {}

int Init() { return 1; }
void Update(float) {}
void Draw(float) {}

void BM_EngineFrameOnNullRenderer(benchmark::State& state) {
    VQI_InitMainThread();
    VQI_InitServiceTable(nullptr);
    VQI_ResetEngineState();
    VQI_CreateEngineMutexes();
    VQI_SetVerbosity(2);
    VQI_SetConsoleEnabled(false);
    static vq_program_t program;
    memset(&program, 0, sizeof(program));
    program.width = program.reference_width = 1280;
    program.height = program.reference_height = 720;
    program.Init = Init;
    program.Update = Update;
    program.Draw = Draw;
    VQI_SetCurrentProgram(&program);
    vq_engine_state_t* engine = VQI_GetEngineState();
    engine->display_width = 1280;
    engine->display_height = 720;
    engine->renderer = new RendererImplementationNull();
    vq_display_parameters_t display = {1280, 720, 1};
    engine->renderer->Init(nullptr, nullptr, &display);
    engine->renderer_ready = true;
    VQI_SetFrameClock(FakeNow, NoSleep);
    VQI_SetEngineRunning(true);
    for (auto _ : state) VQI_RunFrame();
    VQI_SetEngineRunning(false);
    VQI_SetFrameClock(nullptr, nullptr);
    engine->renderer->Shutdown();
    delete engine->renderer;
    engine->renderer = nullptr;
    VQI_SetCurrentProgram(nullptr);
}
BENCHMARK(BM_EngineFrameOnNullRenderer)->Unit(benchmark::kMicrosecond);

// Ticks of the real timer, with the window system pumped each tick as the host's loop does.
void BM_HostTimerJitter(benchmark::State& state) {
    bool video = getenv("DISPLAY") && HP_InitVideo();
    hp_window_t* window = nullptr;
    if (video) {
        hp_window_desc_t desc = {"bench", 320, 200, 0, 0};
        window = HP_CreateWindow(&desc);
    }
    hp_frame_timer_t timer;
    HP_FrameTimer_Init(&timer, nullptr, nullptr, nullptr);
    std::vector<double> intervals_us;
    // Settle first: the window's first events (map, expose) come in the opening ticks.
    for (int i = 0; i < 30; i++) {
        if (video) HP_PumpEvents(nullptr);
        HP_FrameTimer_WaitForTick(&timer);
    }
    timer.late_ticks = 0;
    int64_t previous = HP_FrameTimer_WaitForTick(&timer);
    for (auto _ : state) {
        if (video) HP_PumpEvents(nullptr);
        int64_t tick = HP_FrameTimer_WaitForTick(&timer);
        intervals_us.push_back((tick - previous) / 1000.0);
        previous = tick;
    }
    double period_us = 1e6 / 60.0;
    double sum = 0, worst = 0;
    for (double interval : intervals_us) {
        double deviation = std::fabs(interval - period_us);
        sum += deviation;
        worst = std::max(worst, deviation);
    }
    std::sort(intervals_us.begin(), intervals_us.end());
    state.counters["mean_abs_jitter_us"] = intervals_us.empty() ? 0 : sum / intervals_us.size();
    state.counters["max_jitter_us"] = worst;
    state.counters["median_interval_us"] = intervals_us.empty() ? 0 : intervals_us[intervals_us.size() / 2];
    state.counters["p99_interval_us"] = intervals_us.empty() ? 0 : intervals_us[intervals_us.size() * 99 / 100];
    state.counters["late_ticks"] = (double)timer.late_ticks;
    state.counters["with_window"] = video ? 1 : 0;
    if (window) HP_DestroyWindow(window);
    if (video) HP_ShutdownVideo();
}
BENCHMARK(BM_HostTimerJitter)->Iterations(300)->Unit(benchmark::kMillisecond);

}  // namespace
