// Bytes as a run of event records through the account manager and the screen manager, with a
// stack update after each: the shipped gallery screens (res:// is the data folder) on the recording
// renderer, every event type the routing reads (pointer presses and moves with any index, button
// and position, keys, characters, NaN and huge wheels, quit requests, focus, display changes,
// social and custom events) and a few input states held (arrows, RETURN, CONTROL, the pointer's
// button, pads). The first byte picks the screen: the menu or the lists screen, whose map may be
// made zoomable so that two pointers pinch it; pastes and copies go through a fake clipboard
// holding bytes of the input. Nothing may crash, and every run starts from the same stack.
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "RecordingRenderer.h"
#include "core/EngineFlags.h"
#include "core/Events.h"
#include "core/InputState.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "core/vq_api.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "graphics/GraphicsStartup.h"
#include "renderer_vulkan/BuiltinShaderHook.h"
#include "script/LuaManager.h"
#include "ui/AccountManager.h"
#include "ui/Screen.h"
#include "ui/ScreenManager.h"
#include "ui/UISet.h"
#include "ui/VirtualControls.h"
#include "ui/components/UICompTouchField.h"

namespace {

bool g_started = false;
vqtest::RecordingRenderer* g_renderer = nullptr;
const char* g_first_screen = nullptr;
bool g_has_lists = false;

// The clipboard of the run: "Clipboard_SetText" keeps its text, "Clipboard_GetText" gives it back.
char g_clipboard[64] = "";
vq_api_t g_table = {};

const char* FakeExtension(const char* name, const char* parameter) {
    if (name && strcmp(name, "Clipboard_GetText") == 0) return g_clipboard;
    if (name && strcmp(name, "Clipboard_SetText") == 0) {
        snprintf(g_clipboard, sizeof g_clipboard, "%s", parameter ? parameter : "");
        return "";
    }
    return nullptr;
}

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
    g_renderer = renderer;
    VQG_SetDisplaySource(Display);
    VQG_SetRenderer(renderer);
    VQG_StartShaderTranslator(renderer, false);
    VQG_CreateBufferManager(renderer);
    VQG_RestoreGraphics(renderer);
    LuaManager::SetStateLimits(32u << 20, 200000);
    LuaManager::Init();
    ScreenManager::Init(1280, 720);
    ScreenManager::CreateDeveloperScreens();
    AccountManager::Init();
    VirtualControls::Init();
    Screen::PreloadScreens(false);
    ScreenManager::Data().ui_ready = true;
    g_first_screen = Screen::FindScreen("GalleryMenu") ? "GalleryMenu" : "GalleryStack";
    g_has_lists = Screen::FindScreen("GalleryLists") != nullptr;
    if (!vq) vq = &g_table;
    vq->CallExtension = FakeExtension;
}

// No screen left and nothing the screens loaded or drew still held: done at each input's end, since
// libFuzzer runs an input again and scans the heap whenever it ends with more allocations than frees.
void EmptyStack() {
    ScreenManagerData& m = ScreenManager::Data();
    ScreenManager::PopAllScreens();
    for (int i = 0; i < 4; ++i) ScreenManager::Update(0.1f);
    m.stack.Clear();
    g_renderer->ClearCalls();  // the renderer's record of calls would grow with every run
}

// The same stack for every input: one gallery screen alone, fully entered (header bit 0: the lists
// screen; bit 1: its map zooms between 0.5 and 3, else not at all).
void ResetStack(uint8_t header) {
    ScreenManagerData& m = ScreenManager::Data();
    EmptyStack();
    m.input_blocked = m.edit_mode = false;
    m.selector_allowed = true;
    ScreenManager::ResetCursors();
    VQI_ResetInputState();
    g_clipboard[0] = 0;
    bool lists = g_has_lists && (header & 1);
    Screen* screen = Screen::GetScreen(lists ? "GalleryLists" : g_first_screen);
    ScreenManager::PushScreen(screen, 0);
    UIComp* map = lists && screen->ui_set ? screen->ui_set->FindComp("Map") : nullptr;
    if (map && map->kind == UICOMP_TOUCHFIELD) {
        UICompTouchField* field = static_cast<UICompTouchField*>(map);
        field->min_zoom = header & 2 ? 0.5f : 1;
        field->max_zoom = header & 2 ? 3 : 1;
    }
    for (int i = 0; i < 4; ++i) ScreenManager::Update(0.1f);
}

// Type 200 is not an engine event: it fills the clipboard with record bytes and presses CONTROL+V
// (or CONTROL+C with the lowest bit of the index byte set).
enum { PASTE = 200, KEY_CONTROL = 17, KEY_MOUSE_BUTTON_0 = 510 };
const int kTypes[] = {1, 2, 2, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 16, 36, 43, 63, 99, PASTE};
const int kHeld[] = {13, 17, 27, 37, 38, 39, 40, 510, 510, 800, 804, 826, 864, 890};

void Paste(const uint8_t* r) {
    memcpy(g_clipboard, r + 5, 8);
    g_clipboard[8] = 0;
    vq_event_t e;
    memset(&e, 0, sizeof e);
    e.type = 8;
    e.small.i = r[4] & 1 ? 'C' : 'V';
    VQ_SetKeyState(KEY_CONTROL, 1);
    ScreenManager::HandleEvent(&e);
    VQ_SetKeyState(KEY_CONTROL, 0);
}

// One 16-byte record: type, a held input, button or key code, pointer index, x, y, wheel, step.
void RunRecord(const uint8_t* r) {
    vq_event_t e;
    memset(&e, 0, sizeof e);
    e.type = kTypes[r[0] % (sizeof kTypes / sizeof kTypes[0])];
    if (e.type == PASTE) {
        Paste(r);
        ScreenManager::Update(0.02f);
        return;
    }
    int16_t code;
    memcpy(&code, r + 2, sizeof code);
    // Presses and releases mostly with the first pointer button, which presses the cursors.
    if ((e.type == 5 || e.type == 6) && (r[1] & 0x40)) code = KEY_MOUSE_BUTTON_0;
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
    if (size == 0) return 0;
    ResetStack(data[0]);
    for (size_t at = 1; at + 16 <= size && at < 16 * 256; at += 16) RunRecord(data + at);
    EmptyStack();
    return 0;
}
