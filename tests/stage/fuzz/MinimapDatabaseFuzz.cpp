// Fuzz target for the stage minimap: arbitrary stage databases (XML) go through
// CreateFromDatabase on the graphics front end over the null renderer. Whatever the input, the
// builder must neither crash nor leave the render-target or transform stacks unbalanced.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "actors/ActorAI.h"
#include "actors/ActorType.h"
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "core/vq_api.h"
#include "data/DataManager.h"
#include "graphics/GraphicsService.h"
#include "graphics/GraphicsStartup.h"
#include "renderer_vulkan/RendererImplementationNull.h"
#include "stage/StageMinimap.h"

namespace {

vq_graphics_api_t g_table;
vq_api_t g_api;

void Display(vq_graphics_display_t* display) {
    display->back_buffer_width = 640;
    display->back_buffer_height = 480;
}

void Start() {
    VQI_InitMainThread();
    VQI_CreateEngineMutexes();
    VQI_SetConsoleEnabled(false);
    static RendererImplementationNull renderer;
    vq_renderer_platform_t platform = {nullptr, 1};
    vq_display_parameters_t display = {640, 480, 1};
    if (!renderer.Init(nullptr, &platform, &display)) abort();
    VQG_SetDisplaySource(Display);
    VQG_SetRenderer(&renderer);
    VQG_StartShaderTranslator(&renderer, false);
    VQG_CreateBufferManager(&renderer);
    VQG_RestoreGraphics(&renderer);
    VQ_Graphics_FillTable(&g_table, false);
    g_api.graphics = &g_table;
    vq = &g_api;
    ActorAI::RegisterBuiltIns();
    for (const char* name : {"Wall", "Door"}) {
        if (!ActorAI::FindByName(name)) ActorAI::Register(new ActorAI(name));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = false;
    if (!started) {
        Start();
        started = true;
    }
    if (size < 2) return 0;
    DMDatabase database;
    database.SetPath("stages/fuzz.xml");
    database.LoadFromMemory(data + 2, size - 2);
    StageMinimap minimap;
    minimap.info_retry_ms = 0;
    minimap.SetRequestedSize(data[0] * 4, data[1] * 4);
    int32_t before[5], after[5];
    VQG_GetStackHeights(before);
    minimap.CreateFromDatabase(&database);
    VQG_GetStackHeights(after);
    if (memcmp(before, after, sizeof before) != 0) abort();
    minimap.Release();
    // Arbitrary type names would otherwise pile up in the type cache.
    ActorType::DeleteAll();
    return 0;
}
