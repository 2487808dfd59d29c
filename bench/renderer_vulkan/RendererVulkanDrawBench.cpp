// Draws and uploads of the Vulkan renderer against their bare costs:
// - CPU time per DrawIndexed with unchanged state vs a raw vkCmdDrawIndexed loop on the same
//   command buffer with the same pipeline and sets bound (target: at most 3x);
// - texture bytes from LockTexturePixels to the worker's recorded copy vs memcpy of the same
//   bytes (target: at least 0.5x the memcpy rate);
// - pipelines and descriptor sets created per frame once a mixed frame has warmed up (target: 0
//   pipelines, the same sets every frame).
#include "VulkanProgramTestSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string.h>
#include <thread>

namespace {

const uint32_t kSize = 256;
const uint32_t kDrawsPerFrame = 1000;

struct Scene {
    std::unique_ptr<RendererImplementationVulkan> renderer;
    vqtest::TestProgram program;
    vq_renderer_buffer_t* vertices = nullptr;
    vq_renderer_buffer_t* indices = nullptr;
    void* texture = nullptr;
    vq_render_targets_t back_buffer = {};

    bool Start() {
        renderer.reset(new RendererImplementationVulkan(nullptr, "bench_renderer_vulkan"));
        vq_renderer_platform_t platform = {nullptr, 1};
        vq_display_parameters_t display = {int32_t(kSize), int32_t(kSize), 1};
        if (!renderer->Init(nullptr, &platform, &display)) return false;
        if (!program.Create(renderer.get(), VQ_TEST_PROGRAM(kQuadVertex7, kTexturedPixel), 1, 1, 16, 0)) return false;
        vqtest::TestVertex quad[4];
        vqtest::QuadVertices(quad, 0, 0, 1, 1, 0xFFFFFFFF, kSize, kSize);
        vertices = renderer->CreateBuffer(sizeof(quad), VQ_BUFFER_VERTEX, 0, 0, quad);
        std::vector<uint16_t> i = vqtest::QuadIndices(1);
        indices = renderer->CreateBuffer(12, VQ_BUFFER_INDEX, 0, 0, i.data());
        vq_bitmap_t bitmap = {};
        vq_texture_lock_t lock = renderer->LockTexturePixels(&bitmap, 4, 4);
        memset(lock.pixels, 0xFF, 64);
        texture = renderer->CreateTextureFromPixels(&bitmap, 4, 4, lock.pixels, lock.pitch, false);
        return vertices && indices && texture;
    }
    void Begin() {
        renderer->BeginFrame(0);
        renderer->SetRenderTargets(&back_buffer);
        renderer->SetViewport(0, 0, kSize, kSize);
        renderer->SetShaderProgram(&program.shader);
        void* textures[8] = {texture};
        renderer->SetTextures(textures);
    }
    ~Scene() {
        if (!renderer || !renderer->IsReady()) return;
        renderer->ReleaseBuffer(vertices);
        renderer->ReleaseBuffer(indices);
        renderer->ReleaseTexture(texture);
        program.Destroy(renderer.get());
    }
};

// kDrawsPerFrame draws a frame; only the draw calls are timed.
void DrawLoop(benchmark::State& state, bool raw) {
    Scene scene;
    if (!scene.Start()) {
        state.SkipWithError("renderer did not start");
        return;
    }
    const vq_vk_device_functions_t& vkd = scene.renderer->GetDeviceFunctions();
    for (auto _ : state) {
        scene.Begin();
        // The first draw binds pipeline, buffers and sets in both variants.
        scene.renderer->DrawIndexed(scene.vertices, scene.indices, 6, 1);
        VkCommandBuffer cmd = scene.renderer->GetFrameCommandBuffer();
        auto start = std::chrono::steady_clock::now();
        if (raw) {
            for (uint32_t i = 0; i < kDrawsPerFrame; i++) vkd.vkCmdDrawIndexed(cmd, 6, 1, 0, 0, 0);
        } else {
            for (uint32_t i = 0; i < kDrawsPerFrame; i++)
                scene.renderer->DrawIndexed(scene.vertices, scene.indices, 6, 1);
        }
        auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        scene.renderer->EndFrame();
    }
    state.counters["ns_per_draw"] = benchmark::Counter(static_cast<double>(state.iterations()) * kDrawsPerFrame,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_RendererDrawIndexed(benchmark::State& state) { DrawLoop(state, false); }
void BM_RawCmdDrawIndexed(benchmark::State& state) { DrawLoop(state, true); }

// Bytes from the lock to the worker's recorded copy, inside a frame (the worker holds the
// frame's staging command buffer).
void BM_TextureLockToRecorded(benchmark::State& state) {
    Scene scene;
    if (!scene.Start()) {
        state.SkipWithError("renderer did not start");
        return;
    }
    const int32_t side = static_cast<int32_t>(state.range(0));
    std::vector<uint8_t> pixels(static_cast<size_t>(side) * side * 4, 0x5A);
    std::vector<void*> made;
    for (auto _ : state) {
        state.PauseTiming();
        scene.Begin();
        state.ResumeTiming();
        vq_bitmap_t bitmap = {};
        vq_texture_lock_t lock = scene.renderer->LockTexturePixels(&bitmap, side, side);
        memcpy(lock.pixels, pixels.data(), pixels.size());
        made.push_back(scene.renderer->CreateTextureFromPixels(&bitmap, side, side, lock.pixels, lock.pitch, false));
        uint32_t queued = 1, in_flight = 0, pending = 0;
        while (queued) {
            scene.renderer->GetUploadCounts(&queued, &in_flight, &pending);
            if (queued) std::this_thread::yield();
        }
        state.PauseTiming();
        scene.renderer->EndFrame();
        for (void* t : made) scene.renderer->ReleaseTexture(t);
        made.clear();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(pixels.size()));
}

void BM_Memcpy(benchmark::State& state) {
    const size_t bytes = static_cast<size_t>(state.range(0)) * state.range(0) * 4;
    std::vector<uint8_t> from(bytes, 0x5A), to(bytes);
    for (auto _ : state) {
        memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

// A frame of mixed state (4 blend modes, 2 cull modes, 3 textures, both draw kinds); counters
// are taken over the timed frames only, after 10 frames of warm-up.
void BM_MixedFrameCounters(benchmark::State& state) {
    Scene scene;
    if (!scene.Start()) {
        state.SkipWithError("renderer did not start");
        return;
    }
    void* extra[2];
    for (void*& t : extra) {
        vq_bitmap_t bitmap = {};
        vq_texture_lock_t lock = scene.renderer->LockTexturePixels(&bitmap, 2, 2);
        memset(lock.pixels, 0x80, 16);
        t = scene.renderer->CreateTextureFromPixels(&bitmap, 2, 2, lock.pixels, lock.pitch, false);
    }
    auto frame = [&] {
        scene.Begin();
        for (int32_t blend : {1, 2, 4, 8})
            for (int32_t cull : {0, 2})
                for (void* t : {scene.texture, extra[0], extra[1]}) {
                    void* textures[8] = {t};
                    scene.renderer->SetTextures(textures);
                    scene.renderer->SetBlendMode(blend);
                    scene.renderer->SetCullMode(cull);
                    scene.renderer->DrawIndexed(scene.vertices, scene.indices, 6, 1);
                    scene.renderer->Draw(scene.vertices, scene.indices, 2);
                }
        scene.renderer->EndFrame();
    };
    for (int i = 0; i < 10; i++) frame();
    vq_vk_statistics_t before = scene.renderer->GetStatistics();
    for (auto _ : state) frame();
    vq_vk_statistics_t after = scene.renderer->GetStatistics();
    double frames = static_cast<double>(state.iterations());
    state.counters["pipelines_created"] = after.pipelines_created - before.pipelines_created;
    state.counters["samplers_created"] = after.samplers_created - before.samplers_created;
    state.counters["texture_sets_per_frame"] = (after.texture_sets_written - before.texture_sets_written) / frames;
    state.counters["sampler_sets_per_frame"] = (after.sampler_sets_written - before.sampler_sets_written) / frames;
    state.counters["uniform_sets_per_frame"] = (after.uniform_sets_written - before.uniform_sets_written) / frames;
    state.counters["buffer_versions_created"] = after.buffer_versions_created - before.buffer_versions_created;
    for (void* t : extra) scene.renderer->ReleaseTexture(t);
}

// Only the draw calls are timed, so the frames around them set a fixed number of iterations.
BENCHMARK(BM_RendererDrawIndexed)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);
BENCHMARK(BM_RawCmdDrawIndexed)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);
BENCHMARK(BM_TextureLockToRecorded)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(200);
BENCHMARK(BM_Memcpy)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_MixedFrameCounters)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(200);

}  // namespace
