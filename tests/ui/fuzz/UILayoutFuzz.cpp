// Bytes as a screen's two scripts: the text before the first NUL byte is its layout script, the
// rest its events script, both written to mem:// and loaded by the screen manager into a screen's
// UI set under an instruction and memory limit. The set is saved, the saved text loaded again
// in a new set (with an empty events script, which made its components the first time), and saved
// again: the two saves must be the same bytes, and nothing may crash.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "RecordingRenderer.h"
#include "UIScriptSupport.h"
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "graphics/GraphicsStartup.h"
#include "renderer_vulkan/BuiltinShaderHook.h"
#include "script/LuaManager.h"
#include "ui/Screen.h"
#include "ui/ScreenManager.h"
#include "ui/UISet.h"

namespace {

bool g_started = false;

void Display(vq_graphics_display_t* display) {
    display->back_buffer_width = 1280;
    display->back_buffer_height = 720;
}

void Start() {
    g_started = true;
    VQI_InitMainThread();
    VQI_CreateEngineMutexes();
    VQI_SetConsoleEnabled(false);
    char folder[] = "/tmp/vq-ui-layout-fuzz-XXXXXX";
    if (!mkdtemp(folder)) abort();
    VQFileSystem::Initialize(folder);
    VQ_FileSystem_AddSearchPath("mem://", 0);
    vqtest::RecordingCaps caps;
    caps.default_shader = [] { return VQR_CreateBuiltinDefaultShader(64, 32); };
    caps.distance_field_shader = [] { return VQR_CreateBuiltinDistanceFieldShader(64, 32); };
    vqtest::RecordingRenderer* renderer = new vqtest::RecordingRenderer(caps);
    VQG_SetDisplaySource(Display);
    VQG_SetRenderer(renderer);
    VQG_StartShaderTranslator(renderer, false);
    VQG_CreateBufferManager(renderer);
    VQG_RestoreGraphics(renderer);
    // Untrusted scripts: every state the manager makes from here on is bounded.
    LuaManager::SetStateLimits(32u << 20, 200000);
    LuaManager::Init();
    WriteVirtualFile("mem://ui/templates.lua",
                     "CreateComp (\"Image\", \"DefaultImage\")\nSetProperty (\"alpha\", 0.5)\n");
    ScreenManager::Init(1280, 720);
}

// Loads the layout into a new screen's set and saves it; the saved text.
std::string LoadAndSave(const std::string& layout, const std::string& events) {
    WriteVirtualFile("mem://ui/f.lua", layout);
    WriteVirtualFile("mem://ui/f-events.lua", events);
    Screen* screen = new Screen();
    screen->SetName("Fuzzed");
    ScreenManager::GetUISetForScreen("mem://ui/f.lua", screen);
    vq_file_t* file = VQ_FileSystem_OpenFile("mem://ui/saved.lua", "w");
    if (!file) abort();
    if (screen->ui_set) screen->ui_set->WriteLayout(file);
    VQ_FileSystem_CloseFile(file);
    // Whatever the scripts pushed or made goes with the screen.
    ScreenManager::PopAllScreens();
    ScreenManager::Data().stack.Clear();
    ScreenManager::Data().popup_queue.Clear();
    while (Screen* left = Screen::GetScreenByIndex(0)) delete left;
    ScreenManager::FlushPendingDeletes();
    return ReadVirtualFile("mem://ui/saved.lua");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!g_started) Start();
    std::string input(reinterpret_cast<const char*>(data), size);
    size_t split = input.find('\0');
    std::string layout = input.substr(0, split);
    std::string events = split == std::string::npos ? "" : input.substr(split + 1);
    std::string first = LoadAndSave(layout, events);
    std::string second = LoadAndSave(first, "");
    if (first != second) {
        fprintf(stderr, "Saved, loaded and saved again, the layout differs.\nFirst:\n%s\nSecond:\n%s\n", first.c_str(),
                second.c_str());
        abort();
    }
    return 0;
}
