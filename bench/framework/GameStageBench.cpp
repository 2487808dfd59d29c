// The game stage, side by side. Loading: a 64 x 64-cell stage file through the loading task queue
// (MirefallowTaskLoadNextStage pumped in a loop: Prepare, the worker's InitLevel, Finalize's
// StartGame) against Stage::Free, Stage::Load and StartGame called directly; goal <= 1.1x.
// Drawing: GameStage::Draw of that stage at 1280 x 720 on the Vulkan software device with the
// off-screen targets on (the FXAA setting, composited plainly) against the world drawn straight
// into the frame; goal <= 1.3x. Run under xvfb.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <stdlib.h>

#include <string>

#include "../../tests/framework/FrameworkTestSupport.h"
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/ProgramDescription.h"
#include "core/Threading.h"
#include "core/vq_api.h"
#include "framework/FeatureManager.h"
#include "framework/GameManager.h"
#include "framework/GameStage.h"
#include "framework/MirefallowTaskQueue.h"
#include "graphics/GraphicsService.h"
#include "graphics/GraphicsStartup.h"
#include "renderer_vulkan/RendererImplementationVulkan.h"
#include "stage/Stage.h"
#include "stage/StageObjectPools.h"
#include "stage/WorldServices.h"

namespace {

// The device, the back buffer, the running program and the camera's aspect ratio all take this
// size, so change it here and nowhere else.
const int kWidth = 1280, kHeight = 720;
const char* const kStagePath = "user://bench-stage-64.xml";

RendererImplementationVulkan* g_renderer = nullptr;
// These stay global because the engine keeps pointers into them: vq ends up pointing at g_api, and
// g_api.graphics at g_table.
vq_graphics_api_t g_table;
vq_api_t g_api;
vq_program_t g_program;

void Display(vq_graphics_display_t* display) {
    display->back_buffer_width = kWidth;
    display->back_buffer_height = kHeight;
}

// Entry point 1 sits at (1920, 1920); the sixteen lights form a 4 x 4 grid, 240 apart from (1500,
// 1500), with reference numbers going on from 2. Light i = 5 lands at (1740, 1740) with number 7.
std::string StageText() {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n<array id=\"info\">\n"
        " <node id=\"cells_width\" value=\"64\" />\n <node id=\"cells_height\" value=\"64\" />\n"
        " <node id=\"name\" value=\"Bench\" />\n</array>\n<array id=\"markers\">\n"
        " <node id=\"entry_point\" ref_number=\"1\" x=\"1920\" y=\"1920\" radius=\"60\" />\n</array>\n"
        "<array id=\"lights\">\n";
    int ref = 2;
    for (int i = 0; i < 16; ++i)
        text += " <node type=\"POINT\" x=\"" + std::to_string(240 * (i % 4) + 1500) + "\" y=\"" +
                std::to_string(240 * (i / 4) + 1500) + "\" z=\"-150\" ref_number=\"" + std::to_string(ref++) +
                "\" radius=\"300.00\" />\n";
    text += "</array>\n<array id=\"cells\">\n";
    // Row by row, 4096 nodes; (x + y) % 3 makes side-by-side cells use different bitmaps, so cell
    // (1, 1) gets ground-2.png and (2, 1) ground-0.png.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            text += " <node x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" bm=\"ground-" +
                    std::to_string((x + y) % 3) + ".png\" />\n";
    return text + "</array>\n</root>\n";
}

// Runs once per process, whichever benchmark comes first. An early return leaves ok false, so
// later benchmarks are skipped at once instead of trying the device again.
bool Start() {
    static bool started = false, ok = false;
    if (started) return ok;
    started = true;
    // A writable array, since mkdtemp replaces the X's in place.
    char folder[] = "/tmp/vqgamestagebench-XXXXXX";
    if (!mkdtemp(folder)) abort();
    fwtest::StartIn(folder);
    atexit([] { fwtest::Finish(); });
    fwtest::SetFeatures("");
    FeatureManager::Init();
    VQI_SetVerbosity(3);
    fwtest::WriteHostFile(fwtest::UserPath("bench-stage-64.xml"), StageText());
    // The handle is dropped on purpose: RTLD_NODELETE keeps the driver mapped until the process
    // ends, even if another user of it closes its own handle.
    dlopen("libvulkan_lvp.so", RTLD_NOW | RTLD_NODELETE);
    g_renderer = new RendererImplementationVulkan(nullptr, "bench_game_stage");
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
    // Filled only once the renderer is up, because the vertex colour order is the renderer's
    // answer.
    VQ_Graphics_FillTable(&g_table, g_renderer->UsesSwappedVertexColors());
    // A copy of the current API with just its graphics table exchanged; the other services stay as
    // the test support set them.
    g_api = *vq;
    g_api.graphics = &g_table;
    vq = &g_api;
    g_program = vq_program_t{};
    g_program.width = kWidth;
    g_program.height = kHeight;
    VQI_SetCurrentProgram(&g_program);
    StageObjectPools::Init();
    Stage::Construct();
    GameManager::ResetForTests();
    RegisterGameImplementations();
    ok = GameManager::LoadGameImplementation("Stage");
    return ok;
}

// Wraps draw() in one complete frame. The batch is closed after the drawing and before EndFrame,
// so keep this order when adding calls.
template <typename Draw>
void Frame(Draw draw) {
    g_renderer->BeginFrame(0);
    VQG_BeginFrameDrawing();
    g_renderer->OnFrameStarted();
    draw();
    g_renderer->OnFrameFinishing();
    VQG_CloseBatch();
    g_renderer->EndFrame();
}

void BM_LoadThroughTaskQueue(benchmark::State& state) {
    if (!Start()) return state.SkipWithError("no Vulkan renderer for the front end");
    MirefallowTaskQueue queue;
    queue.Init();
    for (auto _ : state) {
        // The 0.016 is only the time step told to the queue; the loop does not sleep between
        // updates, so the figure is not rounded up to 16 ms frames.
        queue.AddTask(new MirefallowTaskLoadNextStage(kStagePath));
        while (!MirefallowTaskLoadNextStage::IsNextStageLoaded()) queue.Update(0.016f);
    }
    queue.Shutdown();
    // The width comes from the stage file, so 64 shows that the load took effect; checked after
    // the loop to stay out of the timing.
    if (Stage::Get()->width != 64) state.SkipWithError("the stage did not load");
}
// Wall-clock time, because the main thread's CPU time would miss the part of the load done on the
// worker.
BENCHMARK(BM_LoadThroughTaskQueue)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadDirectly(benchmark::State& state) {
    if (!Start()) return state.SkipWithError("no Vulkan renderer for the front end");
    Stage* stage = Stage::Get();
    for (auto _ : state) {
        // Freeing the previous stage is timed here too, as part of the work being compared.
        stage->Free();
        stage->Load(kStagePath);
        stage->StartGame();
    }
    if (stage->width != 64) state.SkipWithError("the stage did not load");
}
BENCHMARK(BM_LoadDirectly)->Unit(benchmark::kMillisecond)->UseRealTime();

// Loads the stage only when no earlier benchmark left it there, so the drawing benchmarks also
// work alone under a filter.
void DrawBench(benchmark::State& state, bool offscreen) {
    if (!Start()) return state.SkipWithError("no Vulkan renderer for the front end");
    Stage* stage = Stage::Get();
    if (stage->width != 64) {
        stage->Load(kStagePath);
        stage->StartGame();
    }
    // Every setting is written on each run, since it would otherwise carry over from the run
    // before; only antialias_fxaa differs between the two.
    EngineSettings::SetBool("draw_bloom_filter", false);
    EngineSettings::SetBool("draw_pixelated", false);
    EngineSettings::SetBool("render_in_full_resolution", true);
    EngineSettings::SetBool("antialias_fxaa", offscreen);
    // Up is negative z: the eye is 900 above the entry point and 480 to its side, 1020 away, well
    // inside the 100 to 175000 clip range. The 0.5235988 is 30 degrees in radians.
    float eye[3] = {1920, 2400, -900}, target[3] = {1920, 1920, 0}, up[3] = {0, 0, -1};
    stage->view_camera.SetPerspective(100.0f, 175000.0f, 0.5235988f, (float)kWidth / kHeight);
    stage->view_camera.LookAt(eye, target, up);
    GameStage* game = GameStage::Get();
    // Beginning and ending the frame is timed in both variants, so the ratio compares whole
    // frames.
    for (auto _ : state) Frame([&] { game->Draw(); });
}
void BM_DrawWithOffscreenTargets(benchmark::State& state) { DrawBench(state, true); }
void BM_DrawStraightIntoTheFrame(benchmark::State& state) { DrawBench(state, false); }
BENCHMARK(BM_DrawWithOffscreenTargets)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawStraightIntoTheFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
