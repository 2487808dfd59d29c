// Baking the ground texture against the draws it is made of: RebuildGroundTexture of a 64 x 64
// cell stage (one tile quad per cell) beside the same 4096 quads drawn straight into a render
// target with VQ_Graphics_DrawBitmapQuad. Run under xvfb on the Vulkan software device.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "core/vq_api.h"
#include "graphics/GraphicsService.h"
#include "graphics/GraphicsStartup.h"
#include "renderer_vulkan/RendererImplementationVulkan.h"
#include "stage/GroundTile.h"
#include "stage/Stage.h"
#include "stage/StageDraw.h"
#include "stage/StageObjectPools.h"

namespace {

// Two benchmarks share one lazily built engine: Start brings up threads, renderer, drawing table
// and stage once, and both then draw the same grid of tiles. Each timed iteration goes through
// Frame, so the cost of opening and closing a frame is in both results. The file-scope pointers
// and tables are filled by Start and stay in place until the process ends. The second benchmark
// draws into the stage's own ground texture when there is one, and otherwise makes its own target.
const int kCells = 64;
// In world units the stage is 64 * 60 = 3840 on a side.
const int kCellSize = 60;

RendererImplementationVulkan* g_renderer = nullptr;
// Filled by VQ_Graphics_FillTable in Start; g_api keeps a pointer to it, so both need to live as
// long as the global vq is used.
vq_graphics_api_t g_table;
vq_api_t g_api;
vq_bitmap_t* g_tile = nullptr;

// Reports the same 640 x 480 that Start passes to the renderer's Init; change the two together.
void Display(vq_graphics_display_t* display) {
    display->back_buffer_width = 640;
    display->back_buffer_height = 480;
}

// The stage draws its ground tiles itself (one textured quad per cell); the lighting and decal
// pieces of world rendering are left out of both sides.
class TileWorld : public StageWorldRenderer {
public:
    void SetSamplePositions(Stage*, int, int) override {}
    void SetGroundTexture(Stage*, vq_bitmap_t*) override {}
    void RefreshLighting(Stage*) override {}
    void DrawPlacedGroundDecals(Stage*) override {}
    void DrawGroundDecalNodes(Stage*, StageCell*, unsigned) override {}
};
// Stage_SetWorldRenderer is given this object's address, so it sits at file scope.
TileWorld g_world;

// Makes one attempt and remembers the outcome. An early return leaves ok false, so the second
// benchmark is skipped as well instead of running the setup again.
bool Start() {
    static bool started = false, ok = false;
    if (started) return ok;
    started = true;
    VQI_InitMainThread();
    VQI_CreateEngineMutexes();
    VQI_SetConsoleEnabled(false);
    // RTLD_NODELETE keeps the driver mapped even if its handle is closed. The result is not
    // checked here; a failure to get a Vulkan instance shows up in HasInstance below.
    dlopen("libvulkan_lvp.so", RTLD_NOW | RTLD_NODELETE);
    g_renderer = new RendererImplementationVulkan(nullptr, "bench_stage_draw");
    if (!g_renderer->HasInstance()) return false;
    vq_renderer_platform_t platform = {nullptr, 1};
    vq_display_parameters_t display = {640, 480, 1};
    if (!g_renderer->Init(nullptr, &platform, &display)) return false;
    VQG_SetDisplaySource(Display);
    VQG_SetRenderer(g_renderer);
    VQG_StartShaderTranslator(g_renderer, false);
    g_renderer->PostInit();
    VQG_CreateBufferManager(g_renderer);
    if (!VQG_RestoreGraphics(g_renderer)) return false;
    VQ_Graphics_FillTable(&g_table, g_renderer->UsesSwappedVertexColors());
    g_api.graphics = &g_table;
    vq = &g_api;
    vq_bitmap_desc_t desc = {VQ_TEXTURE_FORMAT_RGBA8, VQ_TEXTURE_TYPE_2D, 1, 64, 64, 1, 0, 0, 0};
    g_tile = g_table.CreateBitmap("bench tile", &desc);
    StageObjectPools::Init();
    Stage::Construct();
    EngineSettings::Get()->SetInteger("floor_texture_max_size", 1024);
    Stage_SetWorldRenderer(&g_world);
    // The && means the stage is not initialised when the bitmap could not be created.
    ok = g_tile != nullptr && Stage::Get()->Init(kCells, kCells, kCellSize);
    if (ok) {
        // A 64 x 64 sheet is one 60-pixel block: every cell shows it whole.
        GroundTileType* tile = GroundTileType::Add("bench tile", g_tile, nullptr);
        Stage* stage = Stage::Get();
        // Only the tile pointer is written, after Init; each cell keeps its own angle, scale and
        // colour, which BM_SameQuadsIntoATarget reads back.
        for (int i = 0; i < stage->width * stage->height; ++i) stage->cells[i].tile.tile = tile;
    }
    return ok;
}

// Runs draw inside one complete frame. The batch is closed after the drawing and before EndFrame,
// so quads still collected in it belong to the frame being measured.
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

void BM_RebuildGroundTexture(benchmark::State& state) {
    // SkipWithError only marks the run as failed and does not leave the function, hence the
    // return.
    if (!Start()) {
        state.SkipWithError("no Vulkan renderer for the front end");
        return;
    }
    Stage* stage = Stage::Get();
    for (auto _ : state) Frame([stage] { stage->RebuildGroundTexture(); });
}
BENCHMARK(BM_RebuildGroundTexture)->Unit(benchmark::kMillisecond);

void BM_SameQuadsIntoATarget(benchmark::State& state) {
    if (!Start()) {
        state.SkipWithError("no Vulkan renderer for the front end");
        return;
    }
    // Using the stage's own texture gives both benchmarks a target of the same size. It can be
    // null, for instance when a filter runs this benchmark alone, and then a 960 x 960 target is
    // made.
    vq_bitmap_t* target = Stage::Get()->cells[0].ground_texture;
    if (!target) {
        vq_bitmap_desc_t desc = {VQ_TEXTURE_FORMAT_RGBA8, VQ_TEXTURE_TYPE_2D, 1, 960, 960, 1, 1, 0, 0};
        target = g_table.CreateBitmap("bench target", &desc);
    }
    // Maps world units to target pixels: a target 960 wide gives 960 / 3840 = 0.25, so a 60-unit
    // cell covers 15 pixels.
    float scale = (float)target->width / (float)(kCells * kCellSize);
    float matrix[16] = {scale, 0, 0, 0, 0, scale, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The quads the stage draws: each cell's tile turned, scaled and shaded by its own values.
    Stage* stage = Stage::Get();
    // Built once before the timed loop, so the loop measures the draw calls and not the
    // trigonometry: 4096 cells give 16384 vertices.
    std::vector<vq_vertex_t> quads;
    for (int i = 0; i < stage->width * stage->height; ++i) {
        const StageCell& cell = stage->cells[i];
        float half = 30.0f * cell.tile.scale, c = cosf(cell.tile.angle), s = sinf(cell.tile.angle);
        // Only the first colour channel is used and is repeated in red, green and blue with full
        // alpha. A value of 0.5 gives 127.5, rounded to 128, and so 0xFF808080.
        uint32_t shade = (uint32_t)lrintf(cell.tile.colour[0] * 255.0f);
        uint32_t colour = 0xFF000000u | shade << 16 | shade << 8 | shade;
        // Bit 0 of the corner index selects the x side and bit 1 the y side. The texture
        // coordinates below use the same bits, so this order and theirs have to match.
        const float corners[4][2] = {{-half, -half}, {half, -half}, {-half, half}, {half, half}};
        for (int k = 0; k < 4; ++k) {
            quads.push_back({cell.centre[0] + corners[k][0] * c - corners[k][1] * s,
                             cell.centre[1] + corners[k][0] * s + corners[k][1] * c, 0.0f, colour, (float)(k & 1),
                             (float)(k >> 1)});
        }
    }
    for (auto _ : state) {
        Frame([&] {
            VQ_Graphics_PushRenderTarget(target);
            // Clears the pushed target, so it has to follow the push. The pops below undo the two
            // pushes in reverse order.
            VQ_Graphics_ClearScreen(0, 0, 0);
            VQ_Graphics_PushWorldTransform(matrix);
            for (size_t q = 0; q < quads.size(); q += 4) VQ_Graphics_DrawBitmapQuad(g_tile, &quads[q]);
            VQ_Graphics_PopWorldTransform();
            VQ_Graphics_PopRenderTargets();
        });
    }
}
BENCHMARK(BM_SameQuadsIntoATarget)->Unit(benchmark::kMillisecond);

}  // namespace

// Supplies main, which runs the benchmarks that the BENCHMARK lines registered during static
// initialisation.
BENCHMARK_MAIN();
