// Probe verb of the Lua bridge:
//   FRAME lua PATH    starts the Lua manager (once), runs the script file PATH (a virtual path)
//                     in its main state and from then on calls the script's OnDraw every frame
// The answer is logged as a "Probe program: ..." line. The program's Shutdown closes the main
// state (LuaManager::Shutdown), so its finalizers run.
#include "audio/AudioManager.h"
#include "core/Log.h"
#include "core/runtime/HostDisplay.h"
#include "core/vq_api.h"
#include "ios/ProbeScript.h"
#include "script/LuaManager.h"
#include "script/LuaScriptInterface.h"
#include "script/VirtualCurrency.h"

namespace {

bool g_started;

void DrawScript() {
    lua_State* state = LuaManager::GetMainState();
    if (!state || !vq || !vq->graphics || !LuaManager::HasFunction(state, "OnDraw")) return;
    // The depth range the screen framework sets before its screens draw.
    vq->graphics->SetDepthRange(10.1f, 144.0f, 384.0f);
    float depth = 144.0f;
    vq->graphics->SetDepth(&depth);
    LuaManager::CallFunction(state, "OnDraw");
}

bool g_lua_manager_started;

void Lua(const char* args) {
    if (!args || !args[0]) {
        VQ_Log(2, "Probe program: lua needs PATH.");
        return;
    }
    if (!g_started) {
        g_started = true;
        Probe_StartLuaManager();
        VirtualCurrency::RegisterLuaFunctions();
        VQI_AddProbeDrawHook(DrawScript);
    }
    bool ran = LuaManager::ExecLuaFile(nullptr, args);
    VQ_Log(0, "Probe program: lua '%s' -> %s.", args, ran ? "ran" : "failed");
}

ProbeVerb g_lua("lua", Lua);

}  // namespace

void Probe_StartLuaManager() {
    if (g_lua_manager_started) return;
    g_lua_manager_started = true;
    VQS_GetLuaGameHooks()->video_parameters = VQI_GetVideoParameters;
    AudioManager::Initialize();
    LuaManager::Init();
    VQI_AddProbeShutdownHook(LuaManager::Shutdown);
}
