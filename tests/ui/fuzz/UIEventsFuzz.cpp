// Bytes as a run of event records through the account manager and the screen manager, with a
// stack update after each: the shipped gallery screens (res:// is the data folder) on the recording
// renderer, every event type the routing reads (pointer presses and moves with any index, button
// and position, keys, characters, NaN and huge wheels, quit requests, focus, display changes,
// social and custom events) and a few input states held (arrows, RETURN, CONTROL, pads). Nothing
// may crash, and every run starts from the same stack.
#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "RecordingRenderer.h"
#include "core/EngineFlags.h"
#include "core/Events.h"
#include "core/InputState.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "graphics/GraphicsStartup.h"
#include "renderer_vulkan/BuiltinShaderHook.h"
#include "script/LuaManager.h"
#include "ui/AccountManager.h"
#include "ui/Screen.h"
#include "ui/ScreenManager.h"
#include "ui/VirtualControls.h"

namespace {

bool g_started = false;
const char* g_first_screen = nullptr;

void Display(vq_graphics_display_t* display) {
    display->back_buffer_width = 1280;
    display->back_buffer_height = 720;
}

void Start() {
    g_started = true;
    VQI_InitMainThread();
    VQI_CreateEngineMutexes();
    VQI_SetConsoleEnabled(false);
    VQFileSystem::Initialize(VQ_SOURCE_DIR "/data/base");
    VQ_FileSystem_AddSearchPath("res://", 0);
    vqtest::RecordingCaps caps;
    caps.default_shader = [] { return VQR_CreateBuiltinDefaultShader(64, 32); };
    caps.distance_field_shader = [] { return VQR_CreateBuiltinDistanceFieldShader(64, 32); };
    vqtest::RecordingRenderer* renderer = new vqtest::RecordingRenderer(caps);
    VQG_SetDisplaySource(Display);
    VQG_SetRenderer(renderer);
    VQG_StartShaderTranslator(renderer, false);
    VQG_CreateBufferManager(renderer);
    VQG_RestoreGraphics(renderer);
    LuaManager::SetStateLimits(32u << 20, 200000);
    LuaManager::Init();
    ScreenManager::Init(1280, 720);
    AccountManager::Init();
    VirtualControls::Init();
    Screen::PreloadScreens(false);
    ScreenManager::Data().ui_ready = true;
    g_first_screen = Screen::FindScreen("GalleryMenu") ? "GalleryMenu" : "GalleryStack";
}

// The same stack for every input: the first gallery screen alone, fully entered.
void ResetStack() {
    ScreenManagerData& m = ScreenManager::Data();
    ScreenManager::PopAllScreens();
    for (int i = 0; i < 4; ++i) ScreenManager::Update(0.1f);
    m.stack.Clear();
    m.input_blocked = m.edit_mode = false;
    m.selector_allowed = true;
    ScreenManager::ResetCursors();
    VQI_ResetInputState();
    ScreenManager::PushScreen(Screen::GetScreen(g_first_screen), 0);
    for (int i = 0; i < 4; ++i) ScreenManager::Update(0.1f);
}

const int kTypes[] = {1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 16, 36, 43, 63, 99};
const int kHeld[] = {13, 17, 27, 37, 38, 39, 40, 800, 804, 826, 864, 890};

// One 16-byte record: type, a held input, button or key code, pointer index, x, y, wheel, step.
void RunRecord(const uint8_t* r) {
    vq_event_t e;
    memset(&e, 0, sizeof e);
    e.type = kTypes[r[0] % (sizeof kTypes / sizeof kTypes[0])];
    int16_t code;
    memcpy(&code, r + 2, sizeof code);
    int16_t x, y;
    memcpy(&x, r + 5, sizeof x);
    memcpy(&y, r + 7, sizeof y);
    float wheel;
    memcpy(&wheel, r + 9, sizeof wheel);
    e.small.i = e.type == 8 || e.type == 9 ? code : (int8_t)r[4];
    VQ_EventSetInt32(&e, 8, x);
    VQ_EventSetInt32(&e, 12, y);
    memcpy((uint8_t*)&e + 28, &wheel, sizeof wheel);
    memcpy((uint8_t*)&e + 32, &code, sizeof code);
    ((uint8_t*)&e)[34] = r[4];
    if (e.type == 7 || e.type == 36 || e.type == 63) {
        VQ_EventSetPointer(&e, 8, r[4] & 1 ? "fastforward" : "FILE_DRAGGED");
        VQ_EventSetPointer(&e, 16, r[4] & 2 ? nullptr : "b");
    } else if (e.type == 43) {
        VQ_EventSetPointer(&e, 8, (const void*)(intptr_t)(r[4] & 1));  // signed out or in
    } else if (e.type == 16) {
        VQ_EventSetPointer(&e, 8, nullptr);  // the engine's own start-up query: no table to trust here
        VQ_EventSetPointer(&e, 16, nullptr);
    }
    int held = kHeld[r[1] % (sizeof kHeld / sizeof kHeld[0])];
    VQ_SetKeyState(held, r[1] & 0x80 ? 1 : 0);
    if (held == 804) VQ_SetKeyStateFloat(804, wheel);
    if (!AccountManager::HandleEvent(&e)) ScreenManager::HandleEvent(&e);
    float step = (float)r[13] / 255.0f * 0.5f;
    ScreenManager::Update(step);
    AccountManager::Update(step);
    ScreenManager::Draw(step);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!g_started) Start();
    ResetStack();
    for (size_t at = 0; at + 16 <= size && at < 16 * 256; at += 16) RunRecord(data + at);
    return 0;
}
