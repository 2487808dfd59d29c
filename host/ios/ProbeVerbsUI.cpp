// Probe verb of the screen framework:
//   FRAME ui SCREEN   does the UI half of the game's Init once (the Lua manager, the screen manager
//                     at the reference size, every screen preloaded, the UI ready), pushes the
//                     screen SCREEN on top, and from then on steps and draws the screen stack
//                     every frame; localisation starts first, with the program's locale
// The answer is logged as a "Probe program: ..." line.
#include "core/CoreServices.h"
#include "core/Log.h"
#include "core/ProgramDescription.h"
#include "ios/ProbeScript.h"
#include "ui/AccountManager.h"
#include "ui/Localization.h"
#include "ui/Screen.h"
#include "ui/ScreenManager.h"
#include "ui/VirtualControls.h"

namespace {

bool g_started;
uint32_t g_last_ms;

// Update and Draw of the stack, once per drawn frame (the probe program has no update hook).
void StepAndDraw() {
    uint32_t now = VQ_GetTime();
    float seconds = g_last_ms ? (float)(now - g_last_ms) / 1000.0f : 0.0f;
    g_last_ms = now;
    AccountManager::Update(seconds);
    ScreenManager::Update(seconds);
    ScreenManager::Draw(seconds);
    AccountManager::Draw();
}

// The game's event path: the account prompts first, then the screens.
int HandleEvent(const vq_event_t* event) {
    if (AccountManager::HandleEvent(event)) return 1;
    return ScreenManager::HandleEvent(event);
}

void StopInput() {
    Probe_SetEventHandler(nullptr);
    AccountManager::Shutdown();
    VirtualControls::Shutdown();
}

void UI(const char* args) {
    if (!args || !args[0]) {
        VQ_Log(2, "Probe program: ui needs SCREEN.");
        return;
    }
    if (!g_started) {
        g_started = true;
        // The game's Init starts localisation first: the screens' texts are translated as they load.
        LocalizationManager::Init();
        LocalizationManager::InstallLuaHooks();
        VQI_AddProbeShutdownHook(LocalizationManager::Shutdown);
        Probe_StartLuaManager();
        vq_program_t* program = VQI_GetCurrentProgram();
        int width = program && program->reference_width > 0 ? program->reference_width : 1280;
        int height = program && program->reference_height > 0 ? program->reference_height : 720;
        ScreenManager::Init(width, height);
        ScreenManager::CreateDeveloperScreens();
        // Hooks run newest first: the screens go before the Lua states their UI sets live in.
        VQI_AddProbeShutdownHook(ScreenManager::Shutdown);
        AccountManager::Init();
        VirtualControls::Init();
        VQI_AddProbeShutdownHook(StopInput);
        Screen::PreloadScreens(false);
        ScreenManager::Data().ui_ready = true;
        VQI_AddProbeDrawHook(StepAndDraw);
        Probe_SetEventHandler(HandleEvent);
    }
    Screen* screen = Screen::GetScreen(args);
    ScreenManager::PushScreen(screen, 0);
    VQ_Log(0, "Probe program: ui '%s' -> %s.", args, screen ? "pushed" : "not found");
}

ProbeVerb g_ui("ui", UI);

}  // namespace
