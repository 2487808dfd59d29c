// The host's input path against SDL alone: 10,000 queued input events (keys, mouse moves,
// fingers) drained by HP_PumpEvents into the engine's input queue, and drained by SDL_PollEvent
// with nothing done with them. The host should cost at most twice SDL's own draining.
#include "core/EngineFlags.h"
#include "core/Events.h"
#include "core/InputState.h"
#include "core/Threading.h"
#include "core/runtime/EngineState.h"
#include "core/runtime/ServiceTable.h"
#include "ios/AppViewController.h"
#include "platform/HostPlatform.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <stdlib.h>

namespace {

constexpr int kEvents = 10000;

bool Setup() {
    static bool ready = [] {
        // No window is needed: SDL's dummy video driver keeps the run independent of a display.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        VQI_InitMainThread();
        VQI_InitServiceTable(nullptr);
        VQI_ResetEngineState();
        VQI_CreateEngineMutexes();
        VQI_SetLoggingEnabled(false);
        VQI_SetConsoleEnabled(false);
        return HP_InitVideo() != 0;
    }();
    return ready;
}

void PushEvents() {
    for (int i = 0; i < kEvents; i += 4) {
        HP_SimulateKey(4, 1, 0);
        HP_SimulateKey(4, 0, 0);
        HP_SimulateMouseMotion((float)(i % 640), 100.0f);
        HP_SimulateFinger(HP_FINGER_MOVED, 1, 1, 0.5f, 0.5f);
    }
}

void BM_PumpIntoEngineInputQueue(benchmark::State& state) {
    if (!Setup()) {
        state.SkipWithError("no video");
        return;
    }
    hp_frame_timer_t timer;
    HP_FrameTimer_Init(&timer, nullptr, nullptr, nullptr);
    AppViewController controller(nullptr, &timer);
    hp_input_delegate_t input = controller.MakeInputDelegate();
    HP_SetInputDelegate(&input);
    for (auto _ : state) {
        state.PauseTiming();
        // Delivery without a program empties the queue and keeps its storage, as frames do.
        VQI_DispatchEvents();
        PushEvents();
        state.ResumeTiming();
        benchmark::DoNotOptimize(HP_PumpEvents(nullptr));
    }
    HP_SetInputDelegate(nullptr);
    VQI_ClearEventQueues();
    state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_PumpIntoEngineInputQueue)->Unit(benchmark::kMicrosecond);

void BM_SdlPollEventAlone(benchmark::State& state) {
    if (!Setup()) {
        state.SkipWithError("no video");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        PushEvents();
        state.ResumeTiming();
        SDL_Event event;
        int n = 0;
        while (SDL_PollEvent(&event)) n++;
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_SdlPollEventAlone)->Unit(benchmark::kMicrosecond);
// The platform layer's own share: the same drain with no input handlers installed.
void BM_PumpWithoutHandlers(benchmark::State& state) {
    if (!Setup()) {
        state.SkipWithError("no video");
        return;
    }
    HP_SetInputDelegate(nullptr);
    for (auto _ : state) {
        state.PauseTiming();
        PushEvents();
        state.ResumeTiming();
        benchmark::DoNotOptimize(HP_PumpEvents(nullptr));
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_PumpWithoutHandlers)->Unit(benchmark::kMicrosecond);

}  // namespace
