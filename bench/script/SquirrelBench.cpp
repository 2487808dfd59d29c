// The same small programs in our Squirrel and in Lua 5.1. Each Squirrel benchmark also times the
// Lua version and reports the ratio as "vs_lua" (lower is better; 1.0 means as fast as Lua). The
// ratio compares the fastest of several alternating rounds of each, so load from other processes
// on the machine does not tilt it.
#include "squirrel.h"
#include "sqstdmath.h"
#include "sqstdstring.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

// Each pair of sources is loaded into a VM of its language, whose constructor runs the top level
// once, untimed; after that only Run is called. Anything a program sets up outside Run is
// therefore shared by all calls on that VM, while anything built inside is paid for on each call.
// RunSquirrel first times Squirrel in the benchmark loop, uses that mean to size its rounds, then
// alternates the two VMs for the ratio. RunLua gives Lua's absolute time alone. Run's results are
// discarded, so nothing checks that the two languages agree.
struct Program {
    const char* squirrel;  // defines function Run()
    const char* lua;       // defines function Run()
};

// Almost pure call overhead: fib(24) is 46368 and takes 150049 calls of fib, each finding fib by
// name.
const Program kFib = {
    "function fib(n) { return n < 2 ? n : fib(n - 1) + fib(n - 2) }\n"
    "function Run() { return fib(24) }",
    "function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end\n"
    "function Run() return fib(24) end"};

// The table is filled at load time, so Run measures only the walk over 1000 string keys; the sum
// is 499500.
const Program kTableLoop = {
    "local t = {}\n"
    "for (local i = 0; i < 1000; i++) t[\"k\" + i] <- i\n"
    "function Run() { local s = 0; foreach (k, v in t) s += v; return s }",
    "local t = {}\n"
    "for i = 0, 999 do t[\"k\" .. i] = i end\n"
    "function Run() local s = 0 for k, v in pairs(t) do s = s + v end return s end"};

// The final string has 890 characters: 10 pieces of 3, 90 of 4 and 100 of 5. Lua joins the three
// operands in one concatenation.
const Program kStrings = {
    "function Run() { local s = \"\"; for (local i = 0; i < 200; i++) s += \"ab\" + i; return s.len() }",
    "function Run() local s = \"\" for i = 0, 199 do s = s .. \"ab\" .. i end return #s end"};

// Shows how the cost of an append depends on the length so far. Copying the whole string at each
// step, as Lua 5.1 does, moves about 200 million characters per Run.
const Program kAppends = {
    "function Run() { local s = \"\"; for (local i = 0; i < 20000; i++) s += \"x\"; return s.len() }",
    "function Run() local s = \"\" for i = 0, 19999 do s = s .. \"x\" end return #s end"};

// One string grown piece by piece, each piece built from a number: the usual way a script
// writes a report or a save line by line.
const Program kStringGrow = {
    "function Run() { local s = \"\"; for (local i = 0; i < 4000; i++) s += \"line \" + i + \";\"; return s.len() }",
    "function Run() local s = \"\" for i = 0, 3999 do s = s .. \"line \" .. i .. \";\" end return #s end"};

// An array filled by appending, then walked: Lua's own idioms for both.
const Program kArrayAppend = {
    "function Run() { local a = []; for (local i = 0; i < 100000; i++) a.append(i); return a.len() }",
    "function Run() local a = {} for i = 0, 99999 do a[#a + 1] = i end return #a end"};

// The array is built once at load. The sum, 4999950000, does not fit 32 bits, but only the walk's
// time matters.
const Program kArrayIterate = {
    "local a = []\n"
    "for (local i = 0; i < 100000; i++) a.append(i)\n"
    "function Run() { local s = 0; foreach (v in a) s += v; return s }",
    "local a = {}\n"
    "for i = 0, 99999 do a[#a + 1] = i end\n"
    "function Run() local s = 0 for _, v in ipairs(a) do s = s + v end return s end"};

// Walked by index, the array's length read once.
const Program kArrayIndex = {
    "local a = []\n"
    "for (local i = 0; i < 100000; i++) a.append(i)\n"
    "function Run() { local s = 0; local n = a.len(); for (local i = 0; i < n; i++) s += a[i]; return s }",
    "local a = {}\n"
    "for i = 0, 99999 do a[#a + 1] = i end\n"
    "function Run() local s = 0 for i = 1, #a do s = s + a[i] end return s end"};

// A new table is grown in every Run, so rehashing is part of the time. Lua's # does not count key
// 0 and gives 199999 where len() gives 200000.
const Program kIntKeys = {
    "function Run() { local t = {}; for (local i = 0; i < 200000; i++) t[i] <- i; return t.len() }",
    "function Run() local t = {} for i = 0, 199999 do t[i] = i end return #t end"};

// The one program whose Run takes an argument, so it must be run with withArg true. total lives in
// the VM and keeps growing from call to call.
const Program kUpdate = {"total <- 0.0\nfunction Run(dt) { total += dt; return total }",
                         "total = 0.0\nfunction Run(dt) total = total + dt return total end"};

// Swallows both print and error output, so a program that fails to load shows itself only by the
// abort in SqVM.
void Quiet(HSQUIRRELVM, const SQChar*, ...) {}

struct SqVM {
    HSQUIRRELVM v;
    explicit SqVM(const char* src) {
        v = sq_open(1024);
        sq_setprintfunc(v, Quiet, Quiet);
        // The library registrations add their functions to the table on top of the stack, so the
        // root table has to be there first.
        sq_pushroottable(v);
        sqstd_register_mathlib(v);
        sqstd_register_stringlib(v);
        sq_pop(v, 1);
        if (SQ_FAILED(sq_compilebuffer(v, src, -1, "bench", SQTrue))) abort();
        // The root table is the script's this and counts as its one parameter. sq_call removes it
        // but leaves the compiled closure, which the following pop takes off.
        sq_pushroottable(v);
        if (SQ_FAILED(sq_call(v, 1, SQFalse, SQTrue))) abort();
        sq_pop(v, 1);
    }
    ~SqVM() { sq_close(v); }
    // The engine's way: look the function up in the root table and call it with root as this.
    void Call(bool withArg) {
        SQInteger top = sq_gettop(v);
        sq_pushroottable(v);
        sq_pushstring(v, "Run", 3);
        // The key is on top, so the root table is at -2; sq_get replaces the key with the
        // function.
        sq_get(v, -2);
        sq_pushroottable(v);
        if (withArg) sq_pushfloat(v, 0.016);
        // The count includes this, hence 2 with an argument and 1 without, where Lua's lua_call
        // gets 1 and 0.
        sq_call(v, withArg ? 2 : 1, SQTrue, SQTrue);
        // Drops the root table, the function and the result together, whatever the call left.
        sq_settop(v, top);
    }
};

struct LuaVM {
    lua_State* L;
    explicit LuaVM(const char* src) {
        L = luaL_newstate();
        luaL_openlibs(L);
        if (luaL_dostring(L, src) != 0) abort();
    }
    ~LuaVM() { lua_close(L); }
    void Call(bool withArg) {
        lua_getglobal(L, "Run");
        if (withArg) lua_pushnumber(L, 0.016);
        // An unprotected call: a script error here goes to Lua's panic handler and ends the
        // process.
        lua_call(L, withArg ? 1 : 0, 1);
        lua_pop(L, 1);
    }
};

// Gives the time of the whole batch, not of one call. The ratio needs no division because both VMs
// get the same number of calls.
template <typename VM>
double Seconds(VM& vm, bool withArg, int64_t calls) {
    auto t0 = std::chrono::steady_clock::now();
    for (int64_t i = 0; i < calls; i++) vm.Call(withArg);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void RunSquirrel(benchmark::State& state, const Program& p, bool withArg) {
    SqVM sq(p.squirrel);
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) sq.Call(withArg);
    double sqSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // This mean includes the benchmark loop's own small overhead, which the later rounds do not
    // have.
    double perCall = sqSeconds / (double)state.iterations();
    state.counters["ns_per_call"] = perCall * 1e9;
    // rounds of about 20 ms each, Squirrel and Lua by turns
    int64_t calls = perCall > 0 ? (int64_t)(0.02 / perCall) + 1 : 1;
    // Sized from Squirrel's speed alone: at 3 microseconds a call, 6666 + 1 = 6667 calls. The + 1
    // keeps at least one call when a single Run takes longer than 20 ms.
    LuaVM lua(p.lua);
    double bestSq = 1e30, bestLua = 1e30;
    // These rounds come after the state loop, so they lengthen the run but not the reported time.
    // The Squirrel VM is the one already used above, the Lua VM a new one.
    for (int round = 0; round < 7; round++) {
        double s = Seconds(sq, withArg, calls);
        double l = Seconds(lua, withArg, calls);
        if (s < bestSq) bestSq = s;
        if (l < bestLua) bestLua = l;
    }
    // If the best rounds are 21 ms and 14 ms, the counter shows 1.5.
    state.counters["vs_lua"] = bestLua > 0 ? bestSq / bestLua : 0;
}

void RunLua(benchmark::State& state, const Program& p, bool withArg) {
    LuaVM lua(p.lua);
    for (auto _ : state) lua.Call(withArg);
}

void BM_Fib_Squirrel(benchmark::State& s) { RunSquirrel(s, kFib, false); }
void BM_Fib_Lua(benchmark::State& s) { RunLua(s, kFib, false); }
void BM_TableLoop_Squirrel(benchmark::State& s) { RunSquirrel(s, kTableLoop, false); }
void BM_TableLoop_Lua(benchmark::State& s) { RunLua(s, kTableLoop, false); }
void BM_StringBuild_Squirrel(benchmark::State& s) { RunSquirrel(s, kStrings, false); }
void BM_StringBuild_Lua(benchmark::State& s) { RunLua(s, kStrings, false); }
void BM_OneCharAppends_Squirrel(benchmark::State& s) { RunSquirrel(s, kAppends, false); }
void BM_OneCharAppends_Lua(benchmark::State& s) { RunLua(s, kAppends, false); }
void BM_StringGrow_Squirrel(benchmark::State& s) { RunSquirrel(s, kStringGrow, false); }
void BM_StringGrow_Lua(benchmark::State& s) { RunLua(s, kStringGrow, false); }
void BM_ArrayAppend_Squirrel(benchmark::State& s) { RunSquirrel(s, kArrayAppend, false); }
void BM_ArrayAppend_Lua(benchmark::State& s) { RunLua(s, kArrayAppend, false); }
void BM_ArrayIterate_Squirrel(benchmark::State& s) { RunSquirrel(s, kArrayIterate, false); }
void BM_ArrayIterate_Lua(benchmark::State& s) { RunLua(s, kArrayIterate, false); }
void BM_ArrayIndex_Squirrel(benchmark::State& s) { RunSquirrel(s, kArrayIndex, false); }
void BM_ArrayIndex_Lua(benchmark::State& s) { RunLua(s, kArrayIndex, false); }
void BM_IntKeyFill_Squirrel(benchmark::State& s) { RunSquirrel(s, kIntKeys, false); }
void BM_IntKeyFill_Lua(benchmark::State& s) { RunLua(s, kIntKeys, false); }
void BM_CallFromC_Squirrel(benchmark::State& s) { RunSquirrel(s, kUpdate, true); }
void BM_CallFromC_Lua(benchmark::State& s) { RunLua(s, kUpdate, true); }

BENCHMARK(BM_Fib_Squirrel);
BENCHMARK(BM_Fib_Lua);
BENCHMARK(BM_TableLoop_Squirrel);
BENCHMARK(BM_TableLoop_Lua);
BENCHMARK(BM_StringBuild_Squirrel);
BENCHMARK(BM_StringBuild_Lua);
BENCHMARK(BM_OneCharAppends_Squirrel);
BENCHMARK(BM_OneCharAppends_Lua);
BENCHMARK(BM_StringGrow_Squirrel);
BENCHMARK(BM_StringGrow_Lua);
BENCHMARK(BM_ArrayAppend_Squirrel);
BENCHMARK(BM_ArrayAppend_Lua);
BENCHMARK(BM_ArrayIterate_Squirrel);
BENCHMARK(BM_ArrayIterate_Lua);
BENCHMARK(BM_ArrayIndex_Squirrel);
BENCHMARK(BM_ArrayIndex_Lua);
BENCHMARK(BM_IntKeyFill_Squirrel);
BENCHMARK(BM_IntKeyFill_Lua);
// A fixed count skips the library's search for one, and with it the repeated VM set-up and ratio
// rounds of each trial.
BENCHMARK(BM_CallFromC_Squirrel)->Iterations(100000);
BENCHMARK(BM_CallFromC_Lua)->Iterations(100000);

}  // namespace
