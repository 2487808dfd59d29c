// The input as a UI effect script: cached through CacheFX (with a second script it names as a
// child), spawned into a pool at angles and scales taken from its bytes, updated and drawn for a
// second, reloaded with ReloadFXs and spawned again. Memory must stay bounded and nothing may
// crash or stall (the scripts run under the Lua states' limits).
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "RecordingRenderer.h"
#include "core/EngineFlags.h"
#include "core/Threading.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "graphics/GraphicsStartup.h"
#include "graphics/HighLevelRenderer.h"
#include "renderer_vulkan/BuiltinShaderHook.h"
#include "script/LuaManager.h"
#include "ui/fx/UIFXLibrary.h"

namespace {

vqtest::RecordingRenderer* g_renderer = nullptr;
std::string g_res;

void Display(vq_graphics_display_t* display) {
    display->back_buffer_width = 1280;
    display->back_buffer_height = 720;
}

void Start() {
    VQI_InitMainThread();
    VQI_CreateEngineMutexes();
    VQI_SetConsoleEnabled(false);
    char folder[] = "/tmp/vq-ui-fx-fuzz-XXXXXX";
    if (!mkdtemp(folder)) abort();
    g_res = folder;
    if (system(("mkdir -p '" + g_res + "/fxs'").c_str()) != 0) abort();
    VQFileSystem::Initialize(folder);
    VQ_FileSystem_AddSearchPath("res://", 0);
    vqtest::RecordingCaps caps;
    caps.default_shader = [] { return VQR_CreateBuiltinDefaultShader(64, 32); };
    caps.distance_field_shader = [] { return VQR_CreateBuiltinDistanceFieldShader(64, 32); };
    g_renderer = new vqtest::RecordingRenderer(caps);
    VQG_SetDisplaySource(Display);
    VQG_SetRenderer(g_renderer);
    VQG_StartShaderTranslator(g_renderer, false);
    VQG_CreateBufferManager(g_renderer);
    VQG_RestoreGraphics(g_renderer);
    // Small limits keep a hostile script's loops and tables short.
    LuaManager::SetStateLimits(8u << 20, 2000000);
    VQI_SetDeveloperMode(false);
}

void WriteFile(const char* name, const uint8_t* data, size_t size) {
    FILE* file = fopen((g_res + "/" + name).c_str(), "wb");
    if (!file) abort();
    if (size) fwrite(data, 1, size, file);
    fclose(file);
}

float Byte(const uint8_t* data, size_t size, size_t at) { return size ? (float)data[at % size] : 0.0f; }

void Frames(UIParticlePool* pool, int count) {
    for (int i = 0; i < count; ++i) {
        pool->Update(1.0f / 60);
        g_renderer->BeginFrame(0);
        VQG_BeginFrameDrawing();
        pool->Draw();
        VQG_CloseBatch();
        g_renderer->ClearCalls();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!g_renderer) Start();
    // The script, and the same bytes as the child effect some scripts name.
    WriteFile("fxs/fuzz.lua", data, size);
    WriteFile("fxs/child.lua", data, size / 2);
    UIFXLibrary::Init();
    UIParticleBurst* burst = UIFXLibrary::CacheFX("fxs/fuzz.lua");
    {
        UIParticlePool pool;
        pool.Allocate(512);
        pool.spawn_scale = 1 + Byte(data, size, 1) / 64;
        const float at[2] = {Byte(data, size, 2), Byte(data, size, 3)};
        float scale = Byte(data, size, 4) / 32;
        UIFXLibrary::Spawn(&pool, burst, at, false, nullptr, 0, nullptr, Byte(data, size, 5), 0, 1, 1, scale);
        (void)UIFXLibrary::GetParticleCount(burst, Byte(data, size, 6) / 100);
        Frames(&pool, 60);
        UIFXLibrary::ReloadFXs();
        UIFXLibrary::Spawn(&pool, UIFXLibrary::CacheFX("fxs/fuzz.lua"), at, false, nullptr, 2, nullptr, 0, 0.1f, 1, 1,
                           1);
        Frames(&pool, 10);
    }
    UIFXLibrary::Shutdown();
    return 0;
}
