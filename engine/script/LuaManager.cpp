#include "script/LuaManager.h"

#include <lua5.1/lua.hpp>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <unordered_map>
#include <vector>

#include "core/Log.h"
#include "core/Threading.h"
#include "core/vq_api.h"
#include "filesystem/FileSystemService.h"
#include "script/ScriptPaths.h"
#include "script/LuaRandom.h"
#include "script/LuaScriptInterface.h"

namespace {

struct Entry {
    nString name;
    lua_CFunction function;
};

struct Limits {
    size_t memory_bytes = 0;
    int instructions = 0;
};

// Memory accounting of a limited state (fuzzer only).
struct LimitedAllocator {
    size_t used = 0;
    size_t limit = 0;
};

lua_State* g_main_state;
std::vector<Entry> g_registry;
std::vector<lua_State*> g_open_states;
// Debian's Lua has no per-state extra space: owner pointers and allocators live beside the states.
std::unordered_map<lua_State*, void*> g_owners;
std::unordered_map<lua_State*, LimitedAllocator*> g_allocators;
Limits g_limits;

const char kBytecodeRefusal[] = "precompiled chunks are not accepted";

bool IsBytecode(const char* text, size_t length) { return length > 0 && text[0] == LUA_SIGNATURE[0]; }

void* LimitedAlloc(void* ud, void* ptr, size_t old_size, size_t new_size) {
    LimitedAllocator* a = (LimitedAllocator*)ud;
    if (new_size == 0) {
        free(ptr);
        a->used -= old_size;
        return nullptr;
    }
    if (new_size > old_size && a->used - old_size + new_size > a->limit) return nullptr;
    void* p = realloc(ptr, new_size);
    if (p) a->used = a->used - old_size + new_size;
    return p;
}

int Panic(lua_State* L) {
    VQ_Log(2, "Lua: unprotected error: %s", lua_tostring(L, -1) ? lua_tostring(L, -1) : "(no message)");
    return 0;
}

void InstructionHook(lua_State* L, lua_Debug* ar) { luaL_error(L, "instruction limit reached"); }

// A limited state that ran out of memory keeps the failed chunk's garbage until a collection;
// Lua 5.1 does not collect on a failed allocation, so the next chunk could not even compile.
void CollectAfterError(lua_State* L) {
    if (g_limits.memory_bytes > 0) lua_gc(L, LUA_GCCOLLECT, 0);
}

void ArmInstructionLimit(lua_State* L) {
    if (g_limits.instructions > 0) lua_sethook(L, InstructionHook, LUA_MASKCOUNT, g_limits.instructions);
}

// loadstring(text [, chunkname]) that refuses precompiled chunks.
int SafeLoadString(lua_State* L) {
    size_t length = 0;
    const char* text = luaL_checklstring(L, 1, &length);
    const char* chunk_name = luaL_optstring(L, 2, text);
    if (IsBytecode(text, length)) {
        lua_pushnil(L);
        lua_pushstring(L, kBytecodeRefusal);
        return 2;
    }
    if (luaL_loadbuffer(L, text, length, chunk_name) == 0) return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

struct ReaderState {
    bool first = true;
    bool refused = false;
};

// The reader of load(): calls the script's function for each piece; the first non-empty piece
// decides whether the chunk is text, and a precompiled one ends the stream at once.
const char* PieceReader(lua_State* L, void* ud, size_t* size) {
    ReaderState* state = (ReaderState*)ud;
    if (state->refused) {
        *size = 0;
        return nullptr;
    }
    luaL_checkstack(L, 2, "too many nested functions");
    lua_pushvalue(L, 1);
    lua_call(L, 0, 1);
    if (lua_isnil(L, -1)) {
        *size = 0;
        return nullptr;
    }
    if (!lua_isstring(L, -1)) luaL_error(L, "reader function must return a string");
    lua_replace(L, 3);
    const char* piece = lua_tolstring(L, 3, size);
    if (state->first && *size > 0) {
        state->first = false;
        if (IsBytecode(piece, *size)) {
            state->refused = true;
            *size = 0;
            return nullptr;
        }
    }
    return piece;
}

int SafeLoad(lua_State* L) {
    luaL_checktype(L, 1, LUA_TFUNCTION);
    const char* chunk_name = luaL_optstring(L, 2, "=(load)");
    lua_settop(L, 3);  // slot 3 keeps the current piece alive
    ReaderState reader;
    int status = lua_load(L, PieceReader, &reader, chunk_name);
    if (reader.refused) {
        lua_pushnil(L);
        lua_pushstring(L, kBytecodeRefusal);
        return 2;
    }
    if (status == 0) return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

void OpenLibrary(lua_State* L, lua_CFunction open, const char* name) {
    lua_pushcfunction(L, open);
    lua_pushstring(L, name);
    lua_call(L, 1, 0);
}

void Bind(lua_State* L, const char* name, lua_CFunction function) {
    lua_pushcclosure(L, function, 0);
    lua_setfield(L, LUA_GLOBALSINDEX, name);
}

void Forget(lua_State* state) {
    for (size_t i = 0; i < g_open_states.size(); ++i) {
        if (g_open_states[i] == state) {
            g_open_states.erase(g_open_states.begin() + (ptrdiff_t)i);
            break;
        }
    }
    g_owners.erase(state);
    auto allocator = g_allocators.find(state);
    if (allocator != g_allocators.end()) {
        delete allocator->second;
        g_allocators.erase(allocator);
    }
}

// Compiles a buffer, refusing precompiled chunks with Lua's own status for a syntax error.
int LoadText(lua_State* L, const char* text, size_t length, const char* chunk_name) {
    if (IsBytecode(text, length)) {
        lua_pushstring(L, kBytecodeRefusal);
        return LUA_ERRSYNTAX;
    }
    return luaL_loadbuffer(L, text, length, chunk_name);
}

// Steps 2 to 7 of every typed call: fetch, push, protected call, read, restore.
template <class PushArguments>
double TypedCall(lua_State* L, const char* name, int argument_count, PushArguments push, nString* text_result) {
    if (!L) return 0;
    int top = lua_gettop(L);
    lua_pushstring(L, name);
    lua_gettable(L, LUA_GLOBALSINDEX);
    push(L);
    ArmInstructionLimit(L);
    double result = 0;
    if (lua_pcall(L, argument_count, 1, 0) != 0) {
        const char* message = lua_tostring(L, -1);
        VQ_Popup(1, "Unable to call '%s'\n\n%s", name ? name : "", message ? message : "");
        lua_settop(L, top);
        CollectAfterError(L);
    } else if (text_result) {
        const char* text = lua_tostring(L, -1);
        text_result->Set(text ? text : "");
    } else {
        result = lua_tonumber(L, -1);
    }
    lua_settop(L, top);
    return result;
}

void PushText(lua_State* L, const char* text) {
    if (text)
        lua_pushstring(L, text);
    else
        lua_pushnil(L);
}

}  // namespace

int VQS_LuaToInt(lua_State* L, int index) {
    lua_Number n = lua_tonumber(L, index);
    if (n != n) return 0;
    if (n >= 2147483647.0) return 2147483647;
    if (n <= -2147483648.0) return (int)-2147483647 - 1;
    return (int)n;
}

bool LuaManager::Init() {
    VQS_RegisterEngineLuaFunctions();
    VQS_RegisterGameLuaFunctions();
    g_main_state = NewState();
    return true;
}

void LuaManager::Shutdown() {
    VQ_Log(3, "LuaManager::Shutdown.");
    if (g_main_state) CloseState(g_main_state);
    g_main_state = nullptr;
}

lua_State* LuaManager::NewState() {
    lua_State* L = nullptr;
    LimitedAllocator* allocator = nullptr;
    if (g_limits.memory_bytes > 0) {
        allocator = new LimitedAllocator;
        allocator->limit = g_limits.memory_bytes;
        L = lua_newstate(LimitedAlloc, allocator);
        if (L) lua_atpanic(L, Panic);
    } else {
        L = luaL_newstate();
    }
    if (!L) {
        delete allocator;
        return nullptr;
    }
    if (allocator) g_allocators[L] = allocator;
    OpenLibrary(L, luaopen_base, "");
    OpenLibrary(L, luaopen_math, LUA_MATHLIBNAME);
    OpenLibrary(L, luaopen_string, LUA_STRLIBNAME);
    OpenLibrary(L, luaopen_table, LUA_TABLIBNAME);
    // No host files and no bytecode from scripts.
    lua_pushnil(L);
    lua_setfield(L, LUA_GLOBALSINDEX, "dofile");
    lua_pushnil(L);
    lua_setfield(L, LUA_GLOBALSINDEX, "loadfile");
    Bind(L, "loadstring", SafeLoadString);
    Bind(L, "load", SafeLoad);
    VQS_InstallLuaRandom(L);
    for (const Entry& entry : g_registry) Bind(L, entry.name.Get(), entry.function);
    g_open_states.push_back(L);
    return L;
}

void LuaManager::CloseState(lua_State* state) {
    if (!state) return;
    lua_close(state);
    if (state == g_main_state) g_main_state = nullptr;
    Forget(state);
}

lua_State* LuaManager::GetMainState() { return g_main_state; }

void LuaManager::AddLuaFunction(const char* name, lua_CFunction function) {
    if (!name) name = "";
    if (vq && vq->CallExtension) vq->CallExtension("Console_AddCommand", name);
    // Checked always, not only in developer mode: the registry has no lock of its own.
    if (!VQ_Threading_HasEngineAccess()) {
        VQ_Log(1,
               "Adding lua-function '%s' from non-main thread! You need to make this call inside vq->Synchronize "
               "block. Not adding the function.",
               name);
        return;
    }
    for (const Entry& entry : g_registry) {
        if (entry.name == name) {
            VQ_Popup(1, "LuaManager::AddLuaFunction: adding function with name %s multiple times!", name);
            return;
        }
    }
    g_registry.push_back(Entry{nString(name), function});
    for (lua_State* L : g_open_states) Bind(L, name, function);
}

bool LuaManager::ExecLuaFile(lua_State* state, const char* path) {
    lua_State* L = state ? state : g_main_state;
    if (!L) return false;
    if (!path || !VQS_CheckScriptFile(path)) return false;
    vq_file_t* file = VQ_FileSystem_OpenFile(path, "rb");
    if (!file) {
        VQ_Popup(1, "WARNING: ExecLuaFile: File '%s' not found.", path ? path : "");
        return false;
    }
    std::vector<char> buffer;
    char piece[4096];
    for (;;) {
        uint32_t got = VQ_FileSystem_ReadFile(piece, sizeof(piece), file);
        if (got == 0) break;
        buffer.insert(buffer.end(), piece, piece + got);
    }
    VQ_FileSystem_CloseFile(file);
    buffer.push_back('\0');
    int top = lua_gettop(L);
    // "@" makes Lua's messages name the file as "path:line:".
    nString chunk_name = nString::CreateFormatted("@%s", path);
    if (LoadText(L, buffer.data(), buffer.size() - 1, chunk_name.Get()) != 0) {
        VQ_Popup(1, "WARNING: ExecLuaFile: error compiling '%s':\n\n%s", path, lua_tostring(L, -1));
        lua_settop(L, top);
        return false;
    }
    ArmInstructionLimit(L);
    if (lua_pcall(L, 0, LUA_MULTRET, 0) != 0) {
        const char* message = lua_tostring(L, -1);
        VQ_Popup(1, "WARNING: ExecLuaFile: error running '%s':\n\n%s", path, message ? message : "");
        lua_settop(L, top);
        CollectAfterError(L);
        return false;
    }
    lua_settop(L, top);
    return true;
}

bool LuaManager::ExecLuaString(lua_State* state, const char* text) {
    lua_State* L = state ? state : g_main_state;
    if (!text || !text[0]) return true;
    if (!L) return false;
    int top = lua_gettop(L);
    if (LoadText(L, text, strlen(text), text) != 0) {
        lua_settop(L, top);
        return false;
    }
    ArmInstructionLimit(L);
    if (lua_pcall(L, 0, LUA_MULTRET, 0) != 0) {
        VQ_Log(1, "WARNING: ExecLuaString: error running string '%s'.", text);
        lua_settop(L, top);
        CollectAfterError(L);
    }
    lua_settop(L, top);
    return true;
}

void LuaManager::SetStateUserData(lua_State* state, void* owner) {
    if (state) g_owners[state] = owner;
}

void* LuaManager::GetStateUserData(lua_State* state) {
    auto found = g_owners.find(state);
    return found == g_owners.end() ? nullptr : found->second;
}

bool LuaManager::HasFunction(lua_State* L, const char* name) {
    if (!L || !name) return false;
    lua_pushstring(L, name);
    lua_rawget(L, LUA_GLOBALSINDEX);
    bool is_function = lua_type(L, -1) == LUA_TFUNCTION;
    lua_pop(L, 1);
    return is_function;
}

double LuaManager::CallFunction(lua_State* L, const char* name) {
    return TypedCall(
        L, name, 0, [](lua_State*) {}, nullptr);
}

double LuaManager::CallFunctionWithString(lua_State* L, const char* name, const char* text) {
    return TypedCall(
        L, name, 1, [&](lua_State* s) { PushText(s, text); }, nullptr);
}

double LuaManager::CallFunctionWithStrings(lua_State* L, const char* name, const char* text1, const char* text2) {
    return TypedCall(
        L, name, 2,
        [&](lua_State* s) {
            PushText(s, text1);
            PushText(s, text2);
        },
        nullptr);
}

double LuaManager::CallFunctionWith3Strings(lua_State* L, const char* name, const char* text1, const char* text2,
                                            const char* text3) {
    return TypedCall(
        L, name, 3,
        [&](lua_State* s) {
            PushText(s, text1);
            PushText(s, text2);
            PushText(s, text3);
        },
        nullptr);
}

double LuaManager::CallFunctionWith3StringsAndNumber(lua_State* L, const char* name, const char* text1,
                                                     const char* text2, const char* text3, double number) {
    return TypedCall(
        L, name, 4,
        [&](lua_State* s) {
            PushText(s, text1);
            PushText(s, text2);
            PushText(s, text3);
            lua_pushnumber(s, number);
        },
        nullptr);
}

double LuaManager::CallFunctionWithNumber(lua_State* L, const char* name, double number) {
    return TypedCall(
        L, name, 1, [&](lua_State* s) { lua_pushnumber(s, number); }, nullptr);
}

double LuaManager::CallFunctionWithNumbersStringInteger(lua_State* L, const char* name, const char* text, int integer,
                                                        double x, double y) {
    return TypedCall(
        L, name, 4,
        [&](lua_State* s) {
            lua_pushnumber(s, x);
            lua_pushnumber(s, y);
            PushText(s, text);
            lua_pushinteger(s, integer);
        },
        nullptr);
}

nString LuaManager::CallFunctionReturningString(lua_State* L, const char* name, const char* text) {
    nString result;
    if (!L) return result;
    TypedCall(
        L, name, 1, [&](lua_State* s) { PushText(s, text); }, &result);
    return result;
}

int LuaManager::GetNumberOfFunctions() { return (int)g_registry.size(); }

const char* LuaManager::GetFunctionName(int index) {
    if (index < 0 || index >= (int)g_registry.size()) return nullptr;
    return g_registry[(size_t)index].name.Get();
}

int LuaManager::GetNumberOfOpenStates() { return (int)g_open_states.size(); }

void LuaManager::SetStateLimits(size_t memory_bytes, int instructions) {
    g_limits.memory_bytes = memory_bytes;
    g_limits.instructions = instructions;
}

void LuaManager::ResetForTests() {
    while (!g_open_states.empty()) CloseState(g_open_states.back());
    g_main_state = nullptr;
    g_registry.clear();
    g_owners.clear();
}
