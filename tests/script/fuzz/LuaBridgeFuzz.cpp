// Runs arbitrary text as a Lua chunk through ExecLuaString in a fresh state that has every
// function of the bridge (engine and game groups, the currency) over fake graphics and audio,
// with an instruction and a memory limit. Script files are fenced to mem://; a precompiled
// chunk must never run.
#include <lua5.1/lua.hpp>
#include <stdlib.h>
#include <string.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "../LuaTestSupport.h"
#include "core/EngineFlags.h"
#include "script/LuaManager.h"
#include "script/ScriptPaths.h"
#include "script/VirtualCurrency.h"

namespace {

bool MemOnly(const char* path) { return strncmp(path, "mem://", 6) == 0; }

void SetUpOnce() {
    static bool done = false;
    if (done) return;
    done = true;
    luatest::InstallFakeEngine();
    VQI_SetVerbosity(3);  // reports still run, only their lines are dropped
    VQS_SetScriptFileFilter(MemOnly);
    luatest::WriteMemFile("mem://inc.lua", "included = (included or 0) + 1 return included");
    luatest::WriteMemFile("mem://bad.lua", "function (");
    LuaManager::SetStateLimits(32u << 20, 200000);
    LuaManager::Init();
    VirtualCurrency::RegisterLuaFunctions();
}

}  // namespace

extern "C" const char* __asan_default_options() { return "quarantine_size_mb=64"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetUpOnce();
    std::string text(reinterpret_cast<const char*>(data), size);
    lua_State* L = LuaManager::NewState();
    if (!L) return 0;
    bool result = LuaManager::ExecLuaString(L, text.c_str());
    if (!text.empty() && (unsigned char)text[0] == 0x1B && result) abort();
    LuaManager::CallFunction(L, "OnDraw");
    LuaManager::CallFunctionWithNumbersStringInteger(L, "OnInput", "MOUSE_BUTTON_LEFT", 1, 10, 20);
    LuaManager::CloseState(L);
    luatest::ResetFakeResources();
    return 0;
}
