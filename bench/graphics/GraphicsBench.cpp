// The front end's cost per sprite: 10,000 DrawBitmap calls a frame on the null renderer,
// against a loop that writes the same vertices into a mapped buffer. The draw calls per frame
// are reported as a counter (ceil(N / 95) for N quads).
#include <benchmark/benchmark.h>

#include <string.h>

#include <vector>

#include "core/EngineFlags.h"
#include "core/Threading.h"
#include "graphics/GraphicsService.h"
#include "graphics/GraphicsStartup.h"
#include "graphics/HighLevelRenderer.h"
#include "renderer_vulkan/BuiltinShaderHook.h"
#include "renderer_vulkan/RendererImplementationNull.h"

namespace {

const int kSprites = 10000;

void Display(vq_graphics_display_t* display) {
    display->back_buffer_width = 1280;
    display->back_buffer_height = 720;
}

struct FrontEnd {
    RendererImplementationNull* renderer;
    vq_bitmap_t bitmap = {};

    FrontEnd() {
        VQI_InitMainThread();
        VQI_CreateEngineMutexes();
        VQI_SetConsoleEnabled(false);
        renderer = new RendererImplementationNull();
        vq_renderer_platform_t platform = {nullptr, 1};
        vq_display_parameters_t display = {1280, 720, 1};
        renderer->Init(nullptr, &platform, &display);
        VQG_SetDisplaySource(Display);
        VQG_SetRenderer(renderer);
        VQG_StartShaderTranslator(renderer, false);
        VQG_CreateBufferManager(renderer);
        VQG_RestoreGraphics(renderer);
        bitmap.width = bitmap.height = bitmap.texture_width = bitmap.texture_height = 16;
        vq_texture_lock_t lock = renderer->LockTexturePixels(&bitmap, 16, 16);
        bitmap.texture = renderer->CreateTextureFromPixels(&bitmap, 16, 16, lock.pixels, lock.pitch, false);
        bitmap.state = 3;
        bitmap.u_max = bitmap.v_max = 1;
    }
};

FrontEnd& Get() {
    static FrontEnd front_end;
    return front_end;
}

void BM_DrawBitmap(benchmark::State& state) {
    FrontEnd& f = Get();
    const int sprites = (int)state.range(0);
    uint32_t draw_calls = 0;
    for (auto _ : state) {
        f.renderer->BeginFrame(0);
        VQG_BeginFrameDrawing();
        for (int i = 0; i < sprites; i++) {
            float x = (float)(i % 1280), y = (float)(i / 1280 * 16);
            VQ_Graphics_DrawBitmap(&f.bitmap, &x, &y);
        }
        VQG_CloseBatch();
        f.renderer->EndFrame();
        draw_calls = VQG_GetHighLevelRenderer()->statistics.draw_calls;
    }
    state.counters["draw_calls"] = draw_calls;
    state.counters["expected_draw_calls"] = (sprites + 94) / 95;
    state.SetItemsProcessed(state.iterations() * sprites);
}
BENCHMARK(BM_DrawBitmap)->Arg(kSprites)->Arg(95)->Arg(96)->Unit(benchmark::kMicrosecond);

// The floor: the same quads written straight into the mapped batch buffers (a ring of 16 of 384
// vertices, 380 used a batch), with nothing checked and nothing drawn.
void BM_RawVertexWrites(benchmark::State& state) {
    std::vector<vq_vertex_t> ring(16 * 384);
    const int sprites = (int)state.range(0);
    for (auto _ : state) {
        uint32_t count = 0, buffer = 0;
        for (int i = 0; i < sprites; i++) {
            float x = (float)(i % 1280), y = (float)(i / 1280 * 16);
            if (count == 380) count = 0, buffer = (buffer + 1) % 16;
            vq_vertex_t* q = &ring[buffer * 384 + count];
            q[0] = {x, y, 0, 0xFFFFFFFFu, 0, 0};
            q[1] = {x + 16, y, 0, 0xFFFFFFFFu, 1, 0};
            q[2] = {x, y + 16, 0, 0xFFFFFFFFu, 0, 1};
            q[3] = {x + 16, y + 16, 0, 0xFFFFFFFFu, 1, 1};
            count += 4;
            benchmark::DoNotOptimize(q);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * sprites);
}
BENCHMARK(BM_RawVertexWrites)->Arg(kSprites)->Unit(benchmark::kMicrosecond);

}  // namespace
