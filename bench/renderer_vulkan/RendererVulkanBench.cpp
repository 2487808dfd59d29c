// The engine's empty frame (back buffer, depth clear, end of frame) against the smallest
// clear-and-present loop on the same device. Compare the per-frame times of each pair. The engine's
// frame is the same clear every time, a still picture the renderer would leave undrawn: each one
// requests a redraw, so that it is drawn and presented as the bare loop's are (counter
// still_frames: 0).
#include "BareClearLoop.h"
#include "SdlTestWindow.h"
#include "renderer_vulkan/RendererImplementationVulkan.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

const uint32_t kWidth = 1280, kHeight = 720;

void EngineEmptyFrame(benchmark::State& state, bool windowed, int32_t interval, bool present_pixels = false) {
    std::unique_ptr<vqtest::SdlTestWindow> window;
    if (windowed) {
        window.reset(new vqtest::SdlTestWindow(kWidth, kHeight, present_pixels));
        if (!window->Ok()) {
            state.SkipWithError("no display (run under xvfb-run)");
            return;
        }
    }
    RendererImplementationVulkan renderer(window ? window->Host() : nullptr, "bench_renderer_vulkan");
    vq_renderer_platform_t platform = {window ? window->Host() : nullptr, interval};
    vq_display_parameters_t display = {static_cast<int32_t>(kWidth), static_cast<int32_t>(kHeight), 1};
    if (!renderer.Init(nullptr, &platform, &display)) {
        state.SkipWithError("renderer did not start");
        return;
    }
    vq_render_targets_t back_buffer = {};
    const float color[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    const uint32_t still_before = renderer.GetStatistics().still_frames;
    for (auto _ : state) {
        renderer.RequestRedraw();
        renderer.BeginFrame(0);
        renderer.SetRenderTargets(&back_buffer);
        renderer.SetViewport(0, 0, kWidth, kHeight);
        renderer.ClearDepth(1.0f);
        renderer.Clear(color);
        renderer.EndFrame();
    }
    state.counters["still_frames"] = static_cast<double>(renderer.GetStatistics().still_frames - still_before);
}

void BareFrame(benchmark::State& state, bool windowed, bool immediate) {
    std::unique_ptr<vqtest::SdlTestWindow> window;
    if (windowed) {
        window.reset(new vqtest::SdlTestWindow(kWidth, kHeight));
        if (!window->Ok()) {
            state.SkipWithError("no display (run under xvfb-run)");
            return;
        }
    }
    BareClearLoop loop(window ? window->Host() : nullptr, kWidth, kHeight, immediate);
    if (!loop.Ok()) {
        state.SkipWithError("bare loop did not start");
        return;
    }
    for (auto _ : state) loop.Frame();
}

void BM_EngineEmptyFrame_Offscreen(benchmark::State& state) { EngineEmptyFrame(state, false, 1); }
void BM_BareClearLoop_Offscreen(benchmark::State& state) { BareFrame(state, false, false); }
// FIFO: paced by the X server's presentation.
void BM_EngineEmptyFrame_WindowFifo(benchmark::State& state) { EngineEmptyFrame(state, true, 1); }
void BM_BareClearPresentLoop_WindowFifo(benchmark::State& state) { BareFrame(state, true, false); }
// Present interval 0 (IMMEDIATE): the cost of the frame itself.
void BM_EngineEmptyFrame_WindowImmediate(benchmark::State& state) { EngineEmptyFrame(state, true, 0); }
void BM_BareClearPresentLoop_WindowImmediate(benchmark::State& state) { BareFrame(state, true, true); }
// The window's PresentPixels slot (SDL's shared-memory put), as the game presents on a CPU device.
void BM_EngineEmptyFrame_WindowHostPresent(benchmark::State& state) { EngineEmptyFrame(state, true, 0, true); }

BENCHMARK(BM_EngineEmptyFrame_Offscreen)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_BareClearLoop_Offscreen)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_EngineEmptyFrame_WindowFifo)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_BareClearPresentLoop_WindowFifo)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_EngineEmptyFrame_WindowImmediate)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_BareClearPresentLoop_WindowImmediate)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_EngineEmptyFrame_WindowHostPresent)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(2.0);

}  // namespace
