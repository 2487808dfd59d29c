// The stage editor's frame, side by side: a 32 x 32-cell stage of 500 objects (crates, markers,
// sound sources, lights, particle emitters) with 50 selected, drawn at 1280 x 720 on the Vulkan
// software device. The editor's frame is GameStage::Draw followed by the editor's own drawing of
// the stage view (ground, grid, border and overlays); the other side is GameStage::Draw alone.
// Goals: editor / game <= 1.5x, the editor frame's median <= 33 ms and p95 <= 50 ms. A ground
// painting event (a brush call and the baked texture's rebuild at 32 x 32): <= 8 ms.
// Each repetition is one frame, so median and p95 are of frames. Run under xvfb.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../../tests/framework/FrameworkTestSupport.h"
#include "actors/ActorAI.h"
#include "actors/ActorRenderer.h"
#include "actors/ActorType.h"
#include "ai/BehaviourAIs.h"
#include "core/EngineFlags.h"
#include "core/InputState.h"
#include "core/Log.h"
#include "core/ProgramDescription.h"
#include "core/Threading.h"
#include "core/vq_api.h"
#include "editor/ScreenStageEditor.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "framework/FeatureManager.h"
#include "framework/GameManager.h"
#include "framework/GameStage.h"
#include "graphics/GraphicsService.h"
#include "graphics/GraphicsStartup.h"
#include "renderer_vulkan/RendererImplementationVulkan.h"
#include "stage/GroundTile.h"
#include "stage/Stage.h"
#include "stage/StageObjectPools.h"
#include "stage/StageScriptFunctions.h"
#include "stage/WorldServices.h"
#include "ui/ScreenManager.h"
#include "ui/components/UIComp.h"

namespace {

// Times whole frames on one shared world that Start builds on first use: a Vulkan renderer, a
// stage read from generated XML, and an editor with part of that stage selected. The three
// benchmarks call Start first, skip with g_failure when it returns false, and pass their drawing
// to Frame, which opens and closes the renderer's frame around it. The globals below carry that
// world from Start to the benchmarks, so nothing here may draw before Start has succeeded.
const int kWidth = 1280, kHeight = 720, kCells = 32, kCellSize = 60;

RendererImplementationVulkan* g_renderer = nullptr;
vq_graphics_api_t g_table;
// Static storage because the global vq pointer is aimed at this copy in Start and keeps pointing
// there after Start returns.
vq_api_t g_api;
vq_program_t g_program;
ScreenStageEditor* g_editor = nullptr;
UIComp* g_view = nullptr;
// Start overwrites this before each later phase, so the skip message names the phase that failed;
// the initial text covers the steps up to RestoreGraphics.
const char* g_failure = "no Vulkan renderer for the front end";

void Display(vq_graphics_display_t* display) {
    display->back_buffer_width = kWidth;
    display->back_buffer_height = kHeight;
}

// 500 objects spread over the stage: 200 crates, 150 markers, 100 sound sources, 30 lights and
// 20 particle emitters.
std::string StageText() {
    // The 32s in this text repeat kCells by hand; change them together, or at() will place objects
    // for a different stage size.
    std::string text =
        "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n<array id=\"info\">\n"
        " <node id=\"cells_width\" value=\"32\" />\n <node id=\"cells_height\" value=\"32\" />\n"
        " <node id=\"name\" value=\"Bench\" />\n</array>\n";
    int ref = 1;
    // Puts object i at a cell centre; % and * bind left to right, so the cell index is taken first
    // and then scaled by 60. With i = 5 and salt = 1, x is 30 + (48 % 32) * 60 = 990 and y is 30 +
    // (60 % 32) * 60 = 1710. Positions run from 30 to 1890 and repeat after 32 objects, so objects
    // of one kind share cells; the salt shifts the pattern between kinds.
    auto at = [](int i, int salt) {
        int x = 30 + (i * 7 + salt * 13) % kCells * kCellSize, y = 30 + (i * 11 + salt * 5) % kCells * kCellSize;
        return " x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\"";
    };
    // One counter runs through all the arrays, so numbers stay unique: markers get 1 to 150, and
    // the crates, written last, 301 to 500.
    auto ref_number = [&ref] { return " ref_number=\"" + std::to_string(ref++) + "\""; };
    text += "<array id=\"markers\">\n";
    for (int i = 0; i < 150; ++i)
        text += " <node id=\"m" + std::to_string(i) + "\"" + ref_number() + at(i, 1) + " radius=\"60\" />\n";
    text += "</array>\n<array id=\"sound_sources\">\n";
    for (int i = 0; i < 100; ++i) text += " <node" + ref_number() + at(i, 2) + " radius=\"200\" />\n";
    text += "</array>\n<array id=\"lights\">\n";
    for (int i = 0; i < 30; ++i)
        text += " <node type=\"POINT\"" + ref_number() + at(i, 3) + " z=\"-150\" radius=\"300.00\" />\n";
    text += "</array>\n<array id=\"particle_emitters\">\n";
    for (int i = 0; i < 20; ++i) text += " <node" + ref_number() + at(i, 4) + " />\n";
    text += "</array>\n<array id=\"actors\">\n";
    for (int i = 0; i < 200; ++i)
        text += " <node" + ref_number() + " type=\"actors/crate-wood.xml\"" + at(i, 6) + " />\n";
    return text + "</array>\n</root>\n";
}

bool Start() {
    static bool started = false, ok = false;
    // Setup runs once per process. A failure is remembered too, so later repetitions skip with the
    // same message instead of building over a half-made world.
    if (started) return ok;
    started = true;
    // As the editor's tests start: the engine's tables first, then the game's data as res://.
    std::string user = fwtest::StartFresh();
    VQFileSystem::Initialize(VQ_FIXTURE_DATA_DIR);
    VQ_FileSystem_AddSearchPath("res://base/", 0);
    fwtest::StartIn(user);
    atexit([] { fwtest::Finish(); });
    fwtest::SetFeatures("STAGE_EDITOR");
    FeatureManager::Init();
    VQI_SetVerbosity(3);
    // RTLD_NODELETE keeps the software driver's library mapped until the process ends, even if its
    // other users close it. The result is ignored: when the library is not found, setup simply
    // goes on.
    dlopen("libvulkan_lvp.so", RTLD_NOW | RTLD_NODELETE);
    g_renderer = new RendererImplementationVulkan(nullptr, "bench_editor_frame");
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
    VQ_Graphics_FillTable(&g_table, g_renderer->UsesSwappedVertexColors());
    // Copies the current engine table and swaps in only the graphics entries, so calls through vq
    // reach the Vulkan renderer while the other services stay as they were.
    g_api = *vq;
    g_api.graphics = &g_table;
    vq = &g_api;
    g_program = vq_program_t{};
    g_program.width = kWidth;
    g_program.height = kHeight;
    VQI_SetCurrentProgram(&g_program);
    ScreenManager::Init(kWidth, kHeight);
    StageObjectPools::Init();
    Stage::Construct();
    GameManager::ResetForTests();
    RegisterGameImplementations();
    g_failure = "the game stage did not load";
    if (!GameManager::LoadGameImplementation("Stage")) return false;
    // AIs, renderers and resource hooks are registered before the stage text is loaded, because
    // its crates refer to an actor type file.
    ActorAI::RegisterBuiltIns();
    RegisterSceneryAIs();
    ActorRenderer::RegisterBuiltIns();
    ActorRenderer::RegisterGameRenderers();
    ActorPropRenderer::RegisterBuiltIns();
    ActorType::InstallResourceHooks();
    RegisterStageScriptFunctions();
    std::string text = StageText();
    Stage* stage = Stage::Get();
    g_failure = "the bench stage did not load with its 500 objects";
    bool loaded = stage->LoadFromXmlText(text.data(), text.size());
    // The count is checked as well as the load result: a stage missing some objects would draw
    // faster and make the timings meaningless.
    if (!loaded || stage->GetNumberOfStageObjects() != 500) return false;
    stage->StartGame();
    g_editor = new ScreenStageEditor();
    // Indices 0, 10, up to 490 give the 50 selected objects.
    for (int i = 0; i < 500; i += 10) g_editor->EditState().Add(stage->GetStageObjectByIndex(i));
    g_editor->SetBrushScript("scripts/ground-tile-brushes/brush-2x2.nut");
    g_view = new UIComp();
    g_view->name.Set("Game");
    // Looks at the stage's centre, 32 * 60 / 2 = 960 on both axes. Up is negative z, so the eye at
    // -1600 is above the ground.
    float eye[3] = {960, 1500, -1600}, target[3] = {960, 960, 0}, up[3] = {0, 0, -1};
    stage->view_camera.SetPerspective(100.0f, 175000.0f, 0.5235988f, (float)kWidth / kHeight);
    stage->view_camera.LookAt(eye, target, up);
    VQ_SetKeyStateFloat(VQ_KEY_POINTER_X, 600);
    VQ_SetKeyStateFloat(VQ_KEY_POINTER_Y, 400);
    EngineSettings::SetBool("draw_bloom_filter", false);
    EngineSettings::SetBool("draw_pixelated", false);
    ok = true;
    return ok;
}

template <typename Draw>
void Frame(Draw draw) {
    // The closing calls matter as much as the opening ones: CloseBatch comes before EndFrame so
    // that geometry still batched belongs to the frame being timed.
    g_renderer->BeginFrame(0);
    VQG_BeginFrameDrawing();
    g_renderer->OnFrameStarted();
    draw();
    g_renderer->OnFrameFinishing();
    VQG_CloseBatch();
    g_renderer->EndFrame();
}

// Sorts a copy and takes the element at 95% of the count, without interpolation: for 120 frames
// that is index 114, leaving five slower frames above it. An empty input gives 0.
double P95(const std::vector<double>& values) {
    std::vector<double> sorted(values);
    std::sort(sorted.begin(), sorted.end());
    return sorted.empty() ? 0.0 : sorted[std::min(sorted.size() - 1, (size_t)(sorted.size() * 0.95))];
}

void BM_GameStageDrawAlone(benchmark::State& state) {
    if (!Start()) return state.SkipWithError(g_failure);
    GameStage* game = GameStage::Get();
    for (auto _ : state) Frame([&] { game->Draw(); });
}

void BM_EditorFrame(benchmark::State& state) {
    if (!Start()) return state.SkipWithError(g_failure);
    GameStage* game = GameStage::Get();
    for (auto _ : state)
        Frame([&] {
            // The same game drawing as in BM_GameStageDrawAlone, inside the same frame, so the
            // difference between the two results is the editor's part.
            game->Draw();
            g_editor->OnDrawComp(g_view);
        });
}

// One painting event: the brush paints its cells and the baked ground is made again.
void BM_GroundPaintingRebuild(benchmark::State& state) {
    if (!Start()) return state.SkipWithError(g_failure);
    Stage* stage = Stage::Get();
    const char* tile = "ground-tiles/ground-grass.png";
    GroundTileType::Add(tile, nullptr, nullptr);
    float centre[3] = {960, 960, 0}, screen[3];
    // PaintGroundTile is given screen coordinates, so the stage's centre is projected once,
    // outside the timed loop; the camera does not move in it.
    stage->view_camera.WorldToScreen(centre, screen);
    for (auto _ : state)
        Frame([&] {
            g_editor->PaintGroundTile(tile, screen[0], screen[1]);
            // Repetitions paint the same tile at the same point, so the rebuild is called directly
            // rather than left to depend on a cell having changed.
            stage->RebuildGroundTexture();
        });
}

// More iterations would turn each sample into an average and hide slow frames from the p95.
// Wall-clock time is used because CPU time of the main thread would leave out its waiting on the
// renderer.
#define FRAMES(bench)                                                                   \
    BENCHMARK(bench)                                                                    \
        ->Unit(benchmark::kMillisecond)                                                 \
        ->UseRealTime()                                                                 \
        ->Iterations(1)                                                                 \
        ->Repetitions(120)                                                              \
        ->ComputeStatistics("p95", [](const std::vector<double>& v) { return P95(v); }) \
        ->ReportAggregatesOnly(true)

// Benchmarks run in this order by default, so painting, which changes the shared stage's ground,
// comes after both drawing measurements.
FRAMES(BM_GameStageDrawAlone);
FRAMES(BM_EditorFrame);
FRAMES(BM_GroundPaintingRebuild);

}  // namespace

// Defines main, so it has to stay outside the unnamed namespace.
BENCHMARK_MAIN();
