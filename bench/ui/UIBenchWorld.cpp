/*
 * Starts the engine parts that the widget benchmarks draw on, once per process, and brackets each
 * of their frames. The first request copies the data files into a temporary folder, opens the file
 * system on it, brings up the null renderer with the graphics service, and last installs the UI
 * metrics and widget hooks. The resulting world is kept in a static pointer and never deleted.
 * Frame begin and end must come in pairs around the drawing.
 */
#include "UIBenchWorld.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "UIScriptSupport.h"
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "graphics/GraphicsService.h"
#include "graphics/GraphicsStartup.h"
#include "renderer_vulkan/RendererImplementationNull.h"
#include "ui/UIMetrics.h"
#include "ui/components/UIWidget.h"

namespace {

void Display(vq_graphics_display_t* display) {
    display->back_buffer_width = 1280;
    display->back_buffer_height = 720;
}

// Copies one file, making the folders of its path.
void CopyFile(const std::string& from, const std::string& root, const std::string& path) {
    // Makes each parent folder in turn: "ui/gfx/logo.png" gives "ui", then "ui/gfx". The result of
    // mkdir is ignored because the folder may exist from an earlier file; if one is really
    // missing, the fopen below fails and aborts.
    for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
        mkdir((root + "/" + path.substr(0, slash)).c_str(), 0700);
    FILE* in = fopen(from.c_str(), "rb");
    FILE* out = fopen((root + "/" + path).c_str(), "wb");
    if (!in || !out) abort();
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, in)) > 0) fwrite(buffer, 1, n, out);
    fclose(in);
    fclose(out);
}

}  // namespace

UIBenchWorld& UIBench_World(const std::vector<std::string>& files) {
    // The file list counts only while this is null, so the first call has to name every file that
    // will be needed.
    static UIBenchWorld* world = nullptr;
    if (world) return *world;
    world = new UIBenchWorld();
    VQI_InitMainThread();
    VQI_CreateEngineMutexes();
    VQI_SetConsoleEnabled(false);
    char folder[] = "/tmp/vq-ui-bench-XXXXXX";
    if (!mkdtemp(folder)) abort();
    world->res = folder;
    for (const std::string& file : files) CopyFile(std::string(VQ_SOURCE_DIR) + "/data/base/" + file, folder, file);
    VQFileSystem::Initialize(folder);
    VQ_FileSystem_AddSearchPath("res://", 0);
    world->renderer = new RendererImplementationNull();
    vq_renderer_platform_t platform = {nullptr, 1};
    vq_display_parameters_t display = {1280, 720, 1};
    world->renderer->Init(nullptr, &platform, &display);
    // Display reports the same 1280 x 720 that the renderer was given above; change the two
    // together.
    VQG_SetDisplaySource(Display);
    VQG_SetRenderer(world->renderer);
    VQG_StartShaderTranslator(world->renderer, false);
    VQG_CreateBufferManager(world->renderer);
    VQG_RestoreGraphics(world->renderer);
    VQI_SetUIMetrics(MakeTestMetrics());
    vq_ui_widget_hooks_t hooks = {};
    hooks.ui_clock_ms = [] { return 0u; };
    hooks.debug_toggle = [] { return false; };
    hooks.is_top_screen = [](Screen*) { return true; };
    UIWidget_SetHooks(&hooks);
    return *world;
}

void UIBench_BeginFrame(UIBenchWorld& world) {
    world.renderer->BeginFrame(0);
    VQG_BeginFrameDrawing();
}

void UIBench_EndFrame(UIBenchWorld& world) {
    // The batch is closed while the frame is still open, so the last draws belong to it.
    VQG_CloseBatch();
    world.renderer->EndFrame();
}
