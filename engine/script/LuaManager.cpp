#include "script/LuaManager.h"

#include <lua5.1/lua.hpp>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "core/Log.h"
#include "core/Threading.h"
#include "core/vq_api.h"
#include "filesystem/FileSystemService.h"
#include "script/ScriptPaths.h"
#include "script/LuaPatterns.h"
#include "script/LuaRandom.h"
#include "script/LuaScriptInterface.h"

namespace {

struct Entry {
    nString name;
    lua_CFunction function;
};

// Defaults: far above any shipped script, low enough that a runaway script ends in a moment.
const size_t kDefaultMemoryBytes = 256u << 20;
const int kDefaultInstructions = 100000000;
// The count hook fires every this many VM instructions: the budget's unit, and how often a
// running script looks for a shutdown request.
const int kTick = 1000;

struct Limits {
    size_t memory_bytes = kDefaultMemoryBytes;
    int instructions = kDefaultInstructions;
};

enum StopReason { kRunning = 0, kStopBudget, kStopInterrupt };

// What the manager keeps of each state: its memory account and the budget of the call under
// way. It is the allocator's user pointer, so the hook and the pattern functions reach it from
// any thread (coroutine) of the state.
struct StateRecord {
    size_t used = 0;
    size_t memory_limit = 0;  // 0: none
    int instructions = 0;     // per outermost call; 0: none
    int tick = kTick;
    int64_t ticks_left = -1;  // of the call under way; negative: no budget
    long work = 0;            // pattern work not yet a whole tick
    int depth = 0;            // managed entries under way
    StopReason stop = kRunning;
    // The manager's own pushes and reads outside protected calls may pass the cap: refused there,
    // Lua would raise an error nothing catches, which ends the process.
    bool own_allocations = false;
    // Handlers that reached a limit: called every frame, they would run to it every frame.
    std::vector<std::string> switched_off;
};

lua_State* g_main_state;
std::vector<Entry> g_registry;
std::vector<lua_State*> g_open_states;
// Debian's Lua has no per-state extra space: owner pointers live beside the states.
std::unordered_map<lua_State*, void*> g_owners;
Limits g_limits;

const char kBytecodeRefusal[] = "precompiled chunks are not accepted";
const char kBudgetMessage[] = "instruction limit reached";
const char kInterruptMessage[] = "script interrupted: the program is shutting down";

bool IsBytecode(const char* text, size_t length) { return length > 0 && text[0] == LUA_SIGNATURE[0]; }

// Lua's allocator with the state's cap: a refusal becomes Lua's "not enough memory".
void* Alloc(void* ud, void* ptr, size_t old_size, size_t new_size) {
    StateRecord* r = (StateRecord*)ud;
    if (new_size == 0) {
        free(ptr);
        r->used -= old_size;
        return nullptr;
    }
    if (r->memory_limit > 0 && !r->own_allocations && new_size > old_size &&
        r->used - old_size + new_size > r->memory_limit)
        return nullptr;
    void* p = realloc(ptr, new_size);
    if (p) r->used = r->used - old_size + new_size;
    return p;
}

// Null for a state the manager did not make.
StateRecord* RecordOf(lua_State* L) {
    void* ud = nullptr;
    if (lua_getallocf(L, &ud) != Alloc) return nullptr;
    return (StateRecord*)ud;
}

int Panic(lua_State* L) {
    VQ_Log(2, "Lua: unprotected error: %s", lua_tostring(L, -1) ? lua_tostring(L, -1) : "(no message)");
    return 0;
}

void LimitHook(lua_State* L, lua_Debug* ar);

// Once a call must stop, every instruction raises again: a script catching the error with pcall
// gets no further than its next instruction. `level` is the stack level of the script function
// the message names (0 from the hook, 1 from a library function).
void RaiseIfStopped(lua_State* L, StateRecord* r, int level) {
    if (r->stop == kRunning) return;
    if (lua_gethookcount(L) != 1) lua_sethook(L, LimitHook, LUA_MASKCOUNT, 1);
    luaL_where(L, level);
    lua_pushstring(L, r->stop == kStopBudget ? kBudgetMessage : kInterruptMessage);
    lua_concat(L, 2);
    lua_error(L);
}

void LimitHook(lua_State* L, lua_Debug* ar) {
    (void)ar;
    StateRecord* r = RecordOf(L);
    if (!r) return;
    if (r->stop == kRunning) {
        if (r->depth > 0 && r->ticks_left > 0 && --r->ticks_left == 0)
            r->stop = kStopBudget;
        else if (VQI_IsShutdownPending())
            r->stop = kStopInterrupt;
    }
    RaiseIfStopped(L, r, 0);
    // A coroutine made while an earlier call was stopping still counts every instruction.
    if (lua_gethookcount(L) != r->tick) lua_sethook(L, LimitHook, LUA_MASKCOUNT, r->tick);
}

// Brackets every entry into a state: the outermost one starts the call's budget, and the last
// one out leaves the state ready for the next call.
class CallScope {
public:
    explicit CallScope(lua_State* L) : CallScope(L, RecordOf(L)) {}
    CallScope(lua_State* L, StateRecord* r) : L_(L), r_(r) {
        if (!r_ || r_->depth++ > 0) return;
        r_->stop = kRunning;
        r_->work = 0;
        r_->ticks_left = r_->instructions > 0 ? r_->instructions / r_->tick : -1;
    }
    ~CallScope() {
        if (!r_ || --r_->depth > 0) return;
        // A stop left the state's hook firing at every instruction.
        if (r_->stop != kRunning) lua_sethook(L_, LimitHook, LUA_MASKCOUNT, r_->tick);
        r_->stop = kRunning;
        r_->ticks_left = -1;
    }
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

private:
    lua_State* L_;
    StateRecord* r_;
};

int CollectBody(lua_State* L) {
    lua_gc(L, LUA_GCCOLLECT, 0);
    return 0;
}

// A state that ran out of memory keeps the failed chunk's garbage until a collection; Lua 5.1
// does not collect on a failed allocation, so the next chunk could not even compile. The
// collection runs finalizers, so it is protected and has a budget of its own.
void CollectAfterError(lua_State* L) {
    CallScope scope(L);
    if (lua_cpcall(L, CollectBody, nullptr) != 0) lua_pop(L, 1);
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

// An xpcall message handler, run in a coroutine of its own: for an error raised by the count
// hook, Lua 5.1 calls the handler with hooks still off, where no budget could stop it. Answers
// as Lua does: the handler's first result, or "error in error handling" when it fails.
int HandlerInCoroutine(lua_State* L) {
    lua_State* co = lua_newthread(L);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushvalue(L, 1);
    lua_xmove(L, co, 2);
    lua_setlevel(L, co);
    int status = lua_resume(co, 1);
    if (status != 0) {
        lua_pushliteral(L, "error in error handling");
        return 1;
    }
    lua_settop(co, 1);
    lua_xmove(co, L, 1);
    return 1;
}

// Lua 5.1's xpcall with the handler in its own coroutine.
int SafeXpcall(lua_State* L) {
    luaL_checkany(L, 2);
    lua_settop(L, 2);
    lua_pushcclosure(L, HandlerInCoroutine, 1);
    lua_insert(L, 1);  // the handler under the function to call
    int status = lua_pcall(L, 0, LUA_MULTRET, 1);
    lua_pushboolean(L, status == 0);
    lua_replace(L, 1);
    return lua_gettop(L);
}

void OpenLibrary(lua_State* L, lua_CFunction open, const char* name) {
    lua_pushcfunction(L, open);
    lua_pushstring(L, name);
    lua_call(L, 1, 0);
}

// Raw, so that a script's metatable on its globals can neither refuse nor run code for a binding.
void Bind(lua_State* L, const char* name, lua_CFunction function) {
    lua_pushstring(L, name);
    lua_pushcclosure(L, function, 0);
    lua_rawset(L, LUA_GLOBALSINDEX);
}

int BindBody(lua_State* L) {
    const Entry* entry = (const Entry*)lua_touserdata(L, 1);
    Bind(L, entry->name.Get(), entry->function);
    return 0;
}

// Marks the manager's own allocations outside protected calls (a null record: none to mark).
class OwnAllocations {
public:
    explicit OwnAllocations(StateRecord* r) : r_(r), saved_(r && r->own_allocations) { Resume(); }
    ~OwnAllocations() {
        if (r_) r_->own_allocations = saved_;
    }
    void Pause() {
        if (r_) r_->own_allocations = false;
    }
    void Resume() {
        if (r_) r_->own_allocations = true;
    }
    OwnAllocations(const OwnAllocations&) = delete;
    OwnAllocations& operator=(const OwnAllocations&) = delete;

private:
    StateRecord* r_;
    bool saved_;
};

bool IsSwitchedOff(const StateRecord* r, const char* name) {
    if (!name) return false;
    for (const std::string& off : r->switched_off) {
        if (off == name) return true;
    }
    return false;
}

void SwitchOff(StateRecord* r, const char* name) {
    if (IsSwitchedOff(r, name)) return;
    r->switched_off.push_back(name);
    VQ_Log(1, "Lua handler '%s' reached a script limit and is switched off for this script.", name);
}

struct TypedCallData {
    const char* name;
    int argument_count;
    void (*push)(lua_State* L, void* context);
    void* push_context;
    nString* text_result;
    double result;
};

// Compiles a buffer under the state's cap, refusing precompiled chunks with Lua's own status for
// a syntax error.
int LoadText(lua_State* L, OwnAllocations* own, const char* text, size_t length, const char* chunk_name) {
    if (IsBytecode(text, length)) {
        lua_pushstring(L, kBytecodeRefusal);
        return LUA_ERRSYNTAX;
    }
    own->Pause();
    int status = luaL_loadbuffer(L, text, length, chunk_name);
    own->Resume();
    return status;
}

// Runs the compiled chunk on top of the stack under the call's budget and the cap; false when it
// failed, with its message on top.
bool RunChunk(lua_State* L, OwnAllocations* own) {
    CallScope scope(L);
    own->Pause();
    bool ran = lua_pcall(L, 0, LUA_MULTRET, 0) == 0;
    own->Resume();
    return ran;
}

void ReadResult(lua_State* L, TypedCallData* data) {
    if (data->text_result) {
        const char* text = lua_tostring(L, -1);
        data->text_result->Set(text ? text : "");
    } else {
        data->result = lua_tonumber(L, -1);
    }
}

// The whole call runs protected: fetching the handler may run a script's metamethods, and any
// push may run out of memory.
int TypedCallBody(lua_State* L) {
    TypedCallData* data = (TypedCallData*)lua_touserdata(L, 1);
    lua_pushstring(L, data->name);
    lua_gettable(L, LUA_GLOBALSINDEX);
    data->push(L, data->push_context);
    lua_call(L, data->argument_count, 1);
    ReadResult(L, data);
    return 0;
}

// Everything a new state gets; runs protected, so running out of memory fails the state only.
int SetUpState(lua_State* L) {
    OpenLibrary(L, luaopen_base, "");
    OpenLibrary(L, luaopen_math, LUA_MATHLIBNAME);
    OpenLibrary(L, luaopen_string, LUA_STRLIBNAME);
    OpenLibrary(L, luaopen_table, LUA_TABLIBNAME);
    // No host files and no bytecode from scripts. No newproxy either: its finalizers would run
    // inside the collector, where Lua 5.1 turns hooks off, so no budget could stop one.
    for (const char* name : {"dofile", "loadfile", "newproxy"}) {
        lua_pushnil(L);
        lua_setfield(L, LUA_GLOBALSINDEX, name);
    }
    Bind(L, "loadstring", SafeLoadString);
    Bind(L, "load", SafeLoad);
    Bind(L, "xpcall", SafeXpcall);
    VQS_InstallLuaRandom(L);
    VQS_InstallLuaPatterns(L);
    VQS_InstallLuaWorkCharges(L);
    for (const Entry& entry : g_registry) Bind(L, entry.name.Get(), entry.function);
    return 0;
}

void Forget(lua_State* state) {
    for (size_t i = 0; i < g_open_states.size(); ++i) {
        if (g_open_states[i] == state) {
            g_open_states.erase(g_open_states.begin() + (ptrdiff_t)i);
            break;
        }
    }
    g_owners.erase(state);
}

// Steps 2 to 7 of every typed call: fetch, push, protected call, read, restore.
template <class PushArguments>
double TypedCall(lua_State* L, const char* name, int argument_count, PushArguments push, nString* text_result) {
    if (!L) return 0;
    int top = lua_gettop(L);
    TypedCallData data = {name,  argument_count, [](lua_State* s, void* context) { (*(PushArguments*)context)(s); },
                          &push, text_result,    0};
    StateRecord* record = RecordOf(L);
    if (record && IsSwitchedOff(record, name)) return 0;
    OwnAllocations own(record);
    bool failed;
    bool hit_limit = false;
    {
        CallScope scope(L, record);
        // A handler that is a global function is called at once; anything else (a missing one,
        // a metatable on the globals) goes the protected way, where metamethods may run.
        lua_pushstring(L, name);
        lua_rawget(L, LUA_GLOBALSINDEX);
        if (lua_isfunction(L, -1)) {
            push(L);
            own.Pause();
            const int status = lua_pcall(L, argument_count, 1, 0);
            failed = status != 0;
            hit_limit = status == LUA_ERRMEM;
            own.Resume();
            if (!failed) ReadResult(L, &data);
        } else {
            lua_pop(L, 1);
            own.Pause();
            const int status = lua_cpcall(L, TypedCallBody, &data);
            failed = status != 0;
            hit_limit = status == LUA_ERRMEM;
            own.Resume();
        }
        // Only the outermost call owns the budget: a nested handler may fail on its caller's spending.
        if (record && record->stop == kStopBudget) hit_limit = true;
        if (!failed || !record || record->depth != 1) hit_limit = false;
    }
    if (failed) {
        const char* message = lua_tostring(L, -1);
        VQ_Popup(1, "Unable to call '%s'\n\n%s", name ? name : "", message ? message : "");
        lua_settop(L, top);
        CollectAfterError(L);
        data.result = 0;
        if (hit_limit && record && name) SwitchOff(record, name);
    }
    lua_settop(L, top);
    return data.result;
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
    StateRecord* record = new StateRecord;
    record->memory_limit = g_limits.memory_bytes;
    record->instructions = g_limits.instructions;
    if (g_limits.instructions > 0 && g_limits.instructions < kTick) record->tick = g_limits.instructions;
    lua_State* L = lua_newstate(Alloc, record);
    if (!L) {
        delete record;
        VQ_Log(1, "Lua: cannot make a state (out of memory).");
        return nullptr;
    }
    lua_atpanic(L, Panic);
    // Always on: outside a managed call it only looks for a shutdown request.
    lua_sethook(L, LimitHook, LUA_MASKCOUNT, record->tick);
    if (lua_cpcall(L, SetUpState, nullptr) != 0) {
        VQ_Log(1, "Lua: cannot make a state: %s", lua_tostring(L, -1) ? lua_tostring(L, -1) : "(no message)");
        lua_close(L);
        delete record;
        return nullptr;
    }
    g_open_states.push_back(L);
    return L;
}

void LuaManager::CloseState(lua_State* state) {
    if (!state) return;
    StateRecord* record = RecordOf(state);
    lua_close(state);  // runs the finalizers
    delete record;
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
    const Entry* entry = &g_registry.back();
    for (lua_State* L : g_open_states) {
        if (lua_cpcall(L, BindBody, (void*)entry) != 0) {
            VQ_Log(1, "Lua: cannot bind '%s': %s", name, lua_tostring(L, -1) ? lua_tostring(L, -1) : "");
            lua_pop(L, 1);
        }
    }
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
    OwnAllocations own(RecordOf(L));
    // "@" makes Lua's messages name the file as "path:line:".
    nString chunk_name = nString::CreateFormatted("@%s", path);
    if (LoadText(L, &own, buffer.data(), buffer.size() - 1, chunk_name.Get()) != 0) {
        VQ_Popup(1, "WARNING: ExecLuaFile: error compiling '%s':\n\n%s", path, lua_tostring(L, -1));
        lua_settop(L, top);
        return false;
    }
    if (!RunChunk(L, &own)) {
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
    OwnAllocations own(RecordOf(L));
    if (LoadText(L, &own, text, strlen(text), text) != 0) {
        lua_settop(L, top);
        return false;
    }
    if (!RunChunk(L, &own)) {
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

double LuaManager::CallFunctionWithStringAndNumber(lua_State* L, const char* name, const char* text, double number) {
    return TypedCall(
        L, name, 2,
        [&](lua_State* s) {
            PushText(s, text);
            lua_pushnumber(s, number);
        },
        nullptr);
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
    g_limits = Limits();
}

void VQS_LuaChargeWork(lua_State* L, long steps) {
    StateRecord* r = RecordOf(L);
    if (!r) return;
    if (r->stop == kRunning) {
        if (r->depth > 0 && r->ticks_left > 0) {
            r->work += steps;
            int64_t ticks = r->work / r->tick;
            r->work %= r->tick;
            r->ticks_left = ticks >= r->ticks_left ? 0 : r->ticks_left - ticks;
            if (r->ticks_left == 0) r->stop = kStopBudget;
        }
        if (r->stop == kRunning && VQI_IsShutdownPending()) r->stop = kStopInterrupt;
    }
    RaiseIfStopped(L, r, 1);
}
