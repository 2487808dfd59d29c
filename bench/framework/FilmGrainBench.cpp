// The film grain against its plain cost: FilmGrainFilter::Draw over a 1280 x 720 frame (the
// vignette quad and 198 noise tiles) beside its two layers drawn as one full-screen quad each,
// with the same bitmaps, blends and alphas. Run under xvfb on the Vulkan software device.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "core/vq_api.h"
#include "framework/FilmGrainFilter.h"
#include "graphics/GraphicsService.h"
#include "graphics/GraphicsStartup.h"
#include "renderer_vulkan/RendererImplementationVulkan.h"

namespace {

const int kWidth = 1280, kHeight = 720;

RendererImplementationVulkan* g_renderer = nullptr;
// vq points to g_api and g_api to this table, so both must outlive every draw and can't be locals
// of Start.
vq_graphics_api_t g_table;
vq_api_t g_api;
FilmGrainFilter g_filter;

void Display(vq_graphics_display_t* display) {
    display->back_buffer_width = kWidth;
    display->back_buffer_height = kHeight;
}

// Sets up the renderer once for both benchmarks. The first outcome is kept: after a failure ok is
// still false, so later calls return false at once without a second try.
bool Start() {
    static bool started = false, ok = false;
    if (started) return ok;
    started = true;
    VQI_InitMainThread();
    VQI_CreateEngineMutexes();
    VQI_SetConsoleEnabled(false);
    // RTLD_NODELETE keeps the software Vulkan driver mapped for the rest of the process. The
    // result is ignored, as HasInstance below decides whether there is a Vulkan to work with.
    dlopen("libvulkan_lvp.so", RTLD_NOW | RTLD_NODELETE);
    g_renderer = new RendererImplementationVulkan(nullptr, "bench_film_grain");
    if (!g_renderer->HasInstance()) return false;
    vq_renderer_platform_t platform = {nullptr, 1};
    vq_display_parameters_t display = {kWidth, kHeight, 1};
    if (!g_renderer->Init(nullptr, &platform, &display)) return false;
    VQG_SetDisplaySource(Display);
    VQG_SetRenderer(g_renderer);
    VQG_StartShaderTranslator(g_renderer, false);
    g_renderer->PostInit();
    VQG_CreateBufferManager(g_renderer);
    if (!VQG_RestoreGraphics(g_renderer)) return false;
    // The table has to be filled before the bitmaps are made, since CreateBitmap is called through
    // it.
    VQ_Graphics_FillTable(&g_table, g_renderer->UsesSwappedVertexColors());
    g_api.graphics = &g_table;
    vq = &g_api;
    vq_bitmap_desc_t noise = {VQ_TEXTURE_FORMAT_RGBA8, VQ_TEXTURE_TYPE_2D, 1, 64, 64, 1, 0, 0, 0};
    vq_bitmap_desc_t edges = {VQ_TEXTURE_FORMAT_RGBA8, VQ_TEXTURE_TYPE_2D, 1, 128, 128, 1, 0, 0, 0};
    g_filter.noise_bitmap = g_table.CreateBitmap("bench noise", &noise);
    g_filter.edges_bitmap = g_table.CreateBitmap("bench edges", &edges);
    g_filter.seed = 6;  // rotated tiles, the costlier placement
    ok = g_filter.noise_bitmap && g_filter.edges_bitmap;
    return ok;
}

// Wraps one draw call in a whole frame, the same for both benchmarks, so their times differ by
// what draw does. The batch is closed before EndFrame, so that quads still gathered in it belong
// to this frame.
template <typename Draw>
void Frame(Draw draw) {
    g_renderer->BeginFrame(0);
    VQG_BeginFrameDrawing();
    g_renderer->OnFrameStarted();
    VQ_Graphics_SetDepthRange(10.1f, 144.0f, 384.0f);
    float z = 144.0f;
    VQ_Graphics_SetDepth(&z);
    draw();
    g_renderer->OnFrameFinishing();
    VQG_CloseBatch();
    g_renderer->EndFrame();
}

// The corners go row by row, (0,0), (w,0), (0,h), (w,h), not around the rim. Texture coordinates
// run from 0 to 1, so the bitmap is stretched once over the frame: the 64 x 64 noise grows 20
// times in width and 11.25 times in height.
void FullScreenQuad(vq_bitmap_t* bitmap, uint32_t colour) {
    const float w = (float)kWidth, h = (float)kHeight, z = 144.0f;
    vq_vertex_t quad[4] = {
        {0, 0, z, colour, 0, 0}, {w, 0, z, colour, 1, 0}, {0, h, z, colour, 0, 1}, {w, h, z, colour, 1, 1}};
    g_table.DrawBitmapQuad(bitmap, quad);
}

void BM_FilmGrainDraw(benchmark::State& state) {
    // Called ahead of the state loop, so the setup isn't part of the measured time.
    if (!Start()) {
        state.SkipWithError("no Vulkan renderer for the front end");
        return;
    }
    for (auto _ : state) Frame([] { g_filter.Draw(0, 0, (float)kWidth, (float)kHeight, 1.0f); });
}
BENCHMARK(BM_FilmGrainDraw)->Unit(benchmark::kMillisecond);

void BM_TwoFullScreenQuads(benchmark::State& state) {
    if (!Start()) {
        state.SkipWithError("no Vulkan renderer for the front end");
        return;
    }
    const float one = 1.0f;
    for (auto _ : state) {
        Frame([&] {
            g_table.SetBlend(g_filter.edges_blend_mode);
            // The vignette carries its tint in the vertex colours, while the noise below takes its
            // tint and strength from SetColor and SetAlpha and has plain white vertices.
            FullScreenQuad(g_filter.edges_bitmap, g_filter.EdgesColour());
            g_table.SetColor(&g_filter.noise_colour[0], &g_filter.noise_colour[1], &g_filter.noise_colour[2]);
            g_table.SetAlpha(&g_filter.noise_amount);
            g_table.SetBlend(g_filter.noise_blend_mode);
            FullScreenQuad(g_filter.noise_bitmap, 0xFFFFFFFFu);
            // Alpha outlasts the quad, so it is put back to 1; otherwise the next frame's vignette
            // would be drawn with the noise's strength.
            g_table.SetAlpha(&one);
            g_table.SetBlend(1);
        });
    }
}
BENCHMARK(BM_TwoFullScreenQuads)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
