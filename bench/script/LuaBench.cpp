// The Lua manager beside bare Lua 5.1: a handler call through CallFunctionWithNumber against the
// same lua_getfield/lua_pushnumber/lua_pcall/lua_settop by hand, and NewState with the 103
// functions of Init against luaL_newstate with the same libraries and registrations. The "ratio"
// benchmarks time both sides in alternating rounds and keep the fastest round of each, so load
// from other processes does not tilt them (targets: calls <= 1.3x, states <= 1.2x).
#include <benchmark/benchmark.h>

#include <lua5.1/lua.hpp>

#include <chrono>
#include <string>
#include <vector>

#include "core/Threading.h"
#include "script/LuaManager.h"

namespace {

// Two costs are measured, calling a Lua function from C and building a state, each through
// LuaManager and through the raw Lua API. The plain benchmarks time one side; the ratio ones run
// both sides within one iteration and publish counters. The handler's body is empty, so a call
// costs little beyond lookup, argument passing and return. Every path to NewState runs StartOnce
// first, and whoever obtains a state closes it: CloseState for managed ones, lua_close for bare
// ones.
const char kHandler[] = "function OnUpdate(seconds) end";

// The static flag lets each benchmark call this, whichever of them a filter selects, while the
// engine is set up once per process.
void StartOnce() {
    static bool started = false;
    if (started) return;
    started = true;
    VQI_InitMainThread();
    VQI_CreateEngineMutexes();
    LuaManager::Init();  // the 103 functions of the engine and game groups
}

lua_State* ManagedState() {
    StartOnce();
    lua_State* L = LuaManager::NewState();
    LuaManager::ExecLuaString(L, kHandler);
    return L;
}

lua_State* BareState() {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    luaL_dostring(L, kHandler);
    return L;
}

// With the stack at 0, the function and number raise it to 2, pcall replaces them with one value
// (nil, as the handler returns nothing), and settop takes it back to 0. An error message would be
// dropped the same way, so repeated calls never grow the stack.
inline void BareCall(lua_State* L, double x) {
    int top = lua_gettop(L);
    lua_getfield(L, LUA_GLOBALSINDEX, "OnUpdate");
    lua_pushnumber(L, x);
    lua_pcall(L, 1, 1, 0);
    lua_settop(L, top);
}

// Bare Lua with the same libraries and the same 103 registrations as NewState.
lua_State* BareNewState(const std::vector<std::pair<std::string, lua_CFunction>>& functions) {
    lua_State* L = luaL_newstate();
    const lua_CFunction opens[] = {luaopen_base, luaopen_math, luaopen_string, luaopen_table};
    // Each opener is run by lua_call, as Lua 5.1 expects, with zero results kept, so nothing is
    // left on the stack.
    for (lua_CFunction open : opens) {
        lua_pushcfunction(L, open);
        lua_call(L, 0, 0);
    }
    for (const auto& f : functions) {
        lua_pushcclosure(L, f.second, 0);
        lua_setfield(L, LUA_GLOBALSINDEX, f.first.c_str());
    }
    return L;
}

// Reads the C pointers back out of a managed state's globals. They and the copied names outlive
// that state, so it can be closed before the list is used.
std::vector<std::pair<std::string, lua_CFunction>> RegisteredFunctions() {
    StartOnce();
    std::vector<std::pair<std::string, lua_CFunction>> out;
    lua_State* L = LuaManager::NewState();
    for (int i = 0; i < LuaManager::GetNumberOfFunctions(); ++i) {
        const char* name = LuaManager::GetFunctionName(i);
        lua_getfield(L, LUA_GLOBALSINDEX, name);
        out.emplace_back(name, lua_tocfunction(L, -1));
        lua_pop(L, 1);
    }
    LuaManager::CloseState(L);
    return out;
}

// Returns the mean time per call of the fastest round: 20000 calls in 2,000,000 ns give 100.
// per_round is a divisor and must be above zero; with no rounds the result stays 1e300.
template <class F>
double BestNanoseconds(F&& f, int rounds, int per_round) {
    double best = 1e300;
    for (int r = 0; r < rounds; ++r) {
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < per_round; ++i) f();
        double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() / per_round;
        if (ns < best) best = ns;
    }
    return best;
}

void BM_CallFunctionWithNumber(benchmark::State& state) {
    lua_State* L = ManagedState();
    for (auto _ : state) benchmark::DoNotOptimize(LuaManager::CallFunctionWithNumber(L, "OnUpdate", 0.016));
    LuaManager::CloseState(L);
}
BENCHMARK(BM_CallFunctionWithNumber);

void BM_BareLuaCall(benchmark::State& state) {
    lua_State* L = BareState();
    for (auto _ : state) BareCall(L, 0.016);
    lua_close(L);
}
BENCHMARK(BM_BareLuaCall);

void BM_CallRatio(benchmark::State& state) {
    lua_State* managed = ManagedState();
    lua_State* bare = BareState();
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        ours = 1e300;
        theirs = 1e300;
        // Each side makes 5 x 3 x 20000 = 300000 calls, in turns.
        for (int round = 0; round < 5; ++round) {
            ours = std::min(
                ours,
                BestNanoseconds([&] { LuaManager::CallFunctionWithNumber(managed, "OnUpdate", 0.016); }, 3, 20000));
            theirs = std::min(theirs, BestNanoseconds([&] { BareCall(bare, 0.016); }, 3, 20000));
        }
    }
    state.counters["ns_per_call"] = ours;
    state.counters["ratio"] = ours / theirs;
    LuaManager::CloseState(managed);
    lua_close(bare);
}
BENCHMARK(BM_CallRatio)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_NewState(benchmark::State& state) {
    StartOnce();
    // Closing is timed along with creation, as on the bare side.
    for (auto _ : state) LuaManager::CloseState(LuaManager::NewState());
}
BENCHMARK(BM_NewState)->Unit(benchmark::kMicrosecond);

void BM_BareNewState(benchmark::State& state) {
    auto functions = RegisteredFunctions();
    for (auto _ : state) lua_close(BareNewState(functions));
}
BENCHMARK(BM_BareNewState)->Unit(benchmark::kMicrosecond);

void BM_NewStateRatio(benchmark::State& state) {
    // Gathered before the loop, so reading the names and pointers is not charged to the bare side.
    auto functions = RegisteredFunctions();
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        ours = 1e300;
        theirs = 1e300;
        for (int round = 0; round < 5; ++round) {
            ours = std::min(ours, BestNanoseconds([] { LuaManager::CloseState(LuaManager::NewState()); }, 3, 300));
            theirs = std::min(theirs, BestNanoseconds([&] { lua_close(BareNewState(functions)); }, 3, 300));
        }
    }
    state.counters["us_per_state"] = ours / 1000.0;
    state.counters["ratio"] = ours / theirs;
}
BENCHMARK(BM_NewStateRatio)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
