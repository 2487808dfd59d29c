// What keeps an untrusted Lua script from stalling or crashing the program: the instruction
// budget of each call, the shutdown request, the memory cap of each state, protected entries,
// and the main state's close at shutdown.
#include <gtest/gtest.h>

#include <lua5.1/lua.hpp>

#include <atomic>
#include <climits>
#include <string>
#include <thread>

#include "LuaTestSupport.h"
#include "core/Threading.h"
#include "script/LuaManager.h"

using namespace luatest;

namespace {

class LuaLimitsTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallFakeEngine();
        LuaManager::ResetForTests();
        VQI_ClearShutdownRequest();
        LogMark();
    }
    void TearDown() override {
        VQI_SetShutdownPoll(nullptr);
        VQI_ClearShutdownRequest();
        LuaManager::ResetForTests();
    }
};

const size_t kMemory = 64u << 20;

// Each runaway shape ends with the budget's error, named at the script's line, and the state
// runs the next chunk.
TEST_F(LuaLimitsTest, RunawayScriptsEndWithTheBudgetError) {
    LuaManager::SetStateLimits(kMemory, 1000000);
    lua_State* L = LuaManager::NewState();
    const char* scripts[] = {
        "while true do end",
        "local function f() return f() end f()",
        // Catching the error does not help: the next instruction raises it again.
        "while true do pcall(function() while true do end end) end",
        "while true do xpcall(function() while true do end end, function() while true do end end) end",
        "local co = coroutine.wrap(function() while true do pcall(function() while true do end end) end end) co()",
        "while true do pcall(coroutine.wrap(function() while true do end end)) end",
        "local t = setmetatable({}, {__index = function(t, k) while true do end end}) local x = t.y",
        "table.sort({3, 2, 1, 5, 4}, function(a, b) while true do end end)",
        "string.gsub('abc', '%w', function() while true do end end)",
    };
    for (const char* script : scripts) {
        LogMark();
        EXPECT_TRUE(LuaManager::ExecLuaString(L, script)) << script;
        EXPECT_TRUE(LogContains("WARNING: ExecLuaString: error running string")) << script;
        EXPECT_EQ(Eval(L, "'goes on'"), "goes on");
    }
    // The message names where the script was.
    WriteMemFile("mem://loop.lua", "x = 1\nwhile true do end\n");
    LogMark();
    EXPECT_FALSE(LuaManager::ExecLuaFile(L, "mem://loop.lua"));
    EXPECT_TRUE(LogContains("mem://loop.lua:2: instruction limit reached"));
    LuaManager::CloseState(L);
}

// Library calls that copy or walk big texts and tables are charged for their work: a loop of a
// few instructions around one of them meets the budget at once, not after hours.
TEST_F(LuaLimitsTest, HeavyLibraryCallsAreCharged) {
    LuaManager::SetStateLimits(kMemory, 5000000);
    lua_State* L = LuaManager::NewState();
    ASSERT_TRUE(LuaManager::ExecLuaString(
        L,
        "big = string.rep('x', 1e7) list = {} for i = 1, 1e5 do list[i] = 1e5 - i end "
        "function Upper() while true do local s = big:upper() end end "
        "function Rep() while true do local s = string.rep('y', 1e7) end end "
        "function Sub() while true do local s = big:sub(2) end end "
        "function Sort() while true do table.sort(list) end end "
        "function Concat() while true do local s = table.concat(list, ',') end end "
        "function Collect() keep = {} for i = 1, 2e5 do keep[i] = {} end while true do collectgarbage() end end"));
    for (const char* handler : {"Upper", "Rep", "Sub", "Sort", "Concat", "Collect"}) {
        LogMark();
        EXPECT_EQ(LuaManager::CallFunction(L, handler), 0);
        EXPECT_TRUE(LogContains(std::string("Unable to call '") + handler + "'")) << handler;
        EXPECT_TRUE(LogContains("instruction limit reached")) << handler;
    }
    // Light use is not charged at all.
    EXPECT_EQ(Eval(L, "string.upper('abc') .. table.concat({1, 2}, '-')"), "ABC1-2");
    LuaManager::CloseState(L);
}

TEST_F(LuaLimitsTest, AHandlerLoopingForEverIsReportedAndTheNextCallRuns) {
    LuaManager::SetStateLimits(kMemory, 1000000);
    lua_State* L = LuaManager::NewState();
    ASSERT_TRUE(LuaManager::ExecLuaString(L, "function OnDraw() while true do end end function Five() return 5 end"));
    EXPECT_EQ(LuaManager::CallFunction(L, "OnDraw"), 0);
    EXPECT_TRUE(LogContains("Unable to call 'OnDraw'"));
    EXPECT_TRUE(LogContains("instruction limit reached"));
    EXPECT_EQ(LuaManager::CallFunction(L, "Five"), 5);
    EXPECT_EQ(lua_gettop(L), 0);
    LuaManager::CloseState(L);
}

// A per-frame handler that reaches a limit would reach it every frame: it is switched off for its
// state with one report, while its state's other handlers, and the same name in another state,
// still run. A handler that fails for any other reason is called again.
TEST_F(LuaLimitsTest, AHandlerThatReachesALimitIsSwitchedOffForItsState) {
    LuaManager::SetStateLimits(4u << 20, 1000000);
    lua_State* L = LuaManager::NewState();
    lua_State* other = LuaManager::NewState();
    const char* script =
        "calls = 0 fails = 0 "
        "function OnUpdate(dt) calls = calls + 1 while true do end end "
        "function Hoard() calls = calls + 1 local t = {} while true do t[#t + 1] = {} end end "
        "function Fails() fails = fails + 1 error('not a limit') end "
        "function Five() return 5 end";
    ASSERT_TRUE(LuaManager::ExecLuaString(L, script));
    ASSERT_TRUE(LuaManager::ExecLuaString(other, script));
    struct Case {
        const char* handler;
        const char* limit;
    } cases[] = {{"OnUpdate", "instruction limit reached"}, {"Hoard", "not enough memory"}};
    for (const Case& c : cases) {
        ASSERT_TRUE(LuaManager::ExecLuaString(L, "calls = 0"));
        LogMark();
        for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(LuaManager::CallFunctionWithNumber(L, c.handler, 0.1), 0);
        EXPECT_EQ(Eval(L, "calls"), "1") << c.handler << ": ran only until it reached the limit";
        EXPECT_TRUE(LogContains(c.limit)) << c.handler;
        EXPECT_EQ(LogCount("Unable to call '" + std::string(c.handler) + "'"), 1) << c.handler;
        EXPECT_EQ(LogCount("Lua handler '" + std::string(c.handler) +
                           "' reached a script limit and is switched off for this script."),
                  1)
            << c.handler;
    }
    EXPECT_EQ(LuaManager::CallFunction(L, "Five"), 5);
    EXPECT_EQ(LuaManager::CallFunctionWithNumber(other, "OnUpdate", 0.1), 0);
    EXPECT_EQ(Eval(other, "calls"), "1") << "another state's handler of the same name still runs";
    for (int i = 0; i < 3; ++i) LuaManager::CallFunction(L, "Fails");
    EXPECT_EQ(Eval(L, "fails"), "3");
    LuaManager::CloseState(other);
    LuaManager::CloseState(L);
}

// The budget is per call: a handler that uses most of it runs again and again.
TEST_F(LuaLimitsTest, TheBudgetIsRenewedForEachCall) {
    LuaManager::SetStateLimits(kMemory, 1000000);
    lua_State* L = LuaManager::NewState();
    ASSERT_TRUE(
        LuaManager::ExecLuaString(L, "function Work() local n = 0 for i = 1, 200000 do n = n + 1 end return n end"));
    for (int i = 0; i < 10; ++i) EXPECT_EQ(LuaManager::CallFunction(L, "Work"), 200000) << i;
    EXPECT_FALSE(LogContains("instruction limit reached"));
    LuaManager::CloseState(L);
}

int g_polls;
std::atomic<bool> g_script_started;

int NoteStarted(lua_State*) {
    g_script_started = true;
    return 0;
}

// With no budget, only the shutdown request can end these: set before the call, from another
// thread while the script runs, and found by the host's poll (the close button).
TEST_F(LuaLimitsTest, AShutdownRequestStopsARunningScript) {
    LuaManager::SetStateLimits(kMemory, 0);
    LuaManager::AddLuaFunction("NoteStarted", NoteStarted);
    lua_State* L = LuaManager::NewState();
    ASSERT_TRUE(LuaManager::ExecLuaString(L, "function OnDraw() while true do end end OnUpdate = OnDraw"));

    VQI_RequestShutdown();
    EXPECT_EQ(LuaManager::CallFunction(L, "OnDraw"), 0);
    EXPECT_TRUE(LogContains("script interrupted: the program is shutting down"));
    VQI_ClearShutdownRequest();

    // A budget far beyond the test, so that only the request can explain the stop.
    LuaManager::SetStateLimits(kMemory, INT_MAX);
    lua_State* other = LuaManager::NewState();
    g_script_started = false;
    std::thread requester([] {
        while (!g_script_started) std::this_thread::yield();
        VQI_RequestShutdown();
    });
    ASSERT_TRUE(LuaManager::ExecLuaString(
        other, "function Spin() NoteStarted() while true do pcall(function() while true do end end) end end"));
    LogMark();
    EXPECT_EQ(LuaManager::CallFunction(other, "Spin"), 0);
    requester.join();
    EXPECT_TRUE(LogContains("script interrupted: the program is shutting down"));
    EXPECT_FALSE(LogContains("instruction limit reached"));
    VQI_ClearShutdownRequest();

    g_polls = 0;
    VQI_SetShutdownPoll([]() -> int { return ++g_polls >= 2; });
    LogMark();
    EXPECT_EQ(LuaManager::CallFunctionWithNumber(L, "OnUpdate", 0.25), 0);
    EXPECT_TRUE(LogContains("script interrupted: the program is shutting down"));
    EXPECT_GE(g_polls, 2);
    EXPECT_TRUE(VQI_IsShutdownPending());
    VQI_SetShutdownPoll(nullptr);
    VQI_ClearShutdownRequest();

    // Once the request is gone the states run again.
    EXPECT_TRUE(LuaManager::ExecLuaString(L, "after = 1"));
    EXPECT_EQ(Eval(L, "after"), "1");
    LuaManager::CloseState(L);
    LuaManager::CloseState(other);
}

// The default cap: a gigabyte string fails with Lua's own message, the script catches it and the
// state goes on.
TEST_F(LuaLimitsTest, EachStateHasAMemoryCap) {
    lua_State* L = LuaManager::NewState();
    EXPECT_EQ(Eval(L, "select(2, pcall(string.rep, 'x', 2^30))"), "not enough memory");
    EXPECT_EQ(Eval(L, "#string.rep('y', 1000)"), "1000");
    LuaManager::CloseState(L);

    LuaManager::SetStateLimits(8u << 20, 0);
    L = LuaManager::NewState();
    EXPECT_TRUE(LuaManager::ExecLuaString(L, "ok, err = pcall(function() t = {} for i = 1, 1e8 do t[i] = i end end)"));
    EXPECT_EQ(Eval(L, "err"), "not enough memory");
    EXPECT_TRUE(LuaManager::ExecLuaString(L, "t = nil x = #string.rep('z', 1e6)"));
    EXPECT_EQ(Eval(L, "x"), "1000000");

    // A state filled to its cap: the manager's own pushes (the handler's name and texts never
    // seen before) still go through, and the handler's failure is reported.
    ASSERT_TRUE(LuaManager::ExecLuaString(L,
                                          "function H(a, b) return #(a .. b .. string.rep('!', 1e6)) end "
                                          "pcall(function() while true do chain = {chain} end end)"));
    LogMark();
    EXPECT_EQ(LuaManager::CallFunctionWithStrings(L, "H", "a text not seen before", "nor this one"), 0);
    EXPECT_TRUE(LogContains("Unable to call 'H'"));
    EXPECT_TRUE(LogContains("not enough memory"));
    LuaManager::CloseState(L);

    // A cap too small for the libraries: no state, a report, no crash.
    LuaManager::SetStateLimits(2000, 0);
    LogMark();
    EXPECT_EQ(LuaManager::NewState(), nullptr);
    EXPECT_TRUE(LogContains("Lua: cannot make a state"));
    EXPECT_EQ(LuaManager::GetNumberOfOpenStates(), 0);
}

int ReturnNine(lua_State* L) {
    lua_pushnumber(L, 9);
    return 1;
}

// A script's metatable on its globals runs only inside protected calls: the manager's own
// look-ups and bindings neither crash the program nor hang it.
TEST_F(LuaLimitsTest, GlobalsMetatablesCannotEscapeTheProtectedCall) {
    LuaManager::SetStateLimits(kMemory, 1000000);
    lua_State* L = LuaManager::NewState();
    ASSERT_TRUE(LuaManager::ExecLuaString(
        L, "setmetatable(_G, {__index = function() while true do end end, __newindex = function() error('no') end})"));
    EXPECT_EQ(LuaManager::CallFunction(L, "Missing"), 0);
    EXPECT_TRUE(LogContains("instruction limit reached"));
    LuaManager::AddLuaFunction("Nine", ReturnNine);
    EXPECT_EQ(Eval(L, "Nine()"), "9");
    EXPECT_EQ(lua_gettop(L), 0);
    LuaManager::CloseState(L);
}

int g_finalized;

int Finalize(lua_State*) {
    ++g_finalized;
    return 0;
}

int MakeFinalized(lua_State* L) {
    lua_newuserdata(L, 1);
    lua_newtable(L);
    lua_pushcfunction(L, Finalize);
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    return 1;
}

TEST_F(LuaLimitsTest, ShutdownClosesTheMainStateAndItsFinalizersRun) {
    LuaManager::AddLuaFunction("MakeFinalized", MakeFinalized);
    LuaManager::Init();
    ASSERT_NE(LuaManager::GetMainState(), nullptr);
    g_finalized = 0;
    ASSERT_TRUE(LuaManager::ExecLuaString(nullptr, "kept = MakeFinalized()"));
    // Finalizers made by scripts would run where no budget reaches: scripts cannot make them.
    EXPECT_EQ(Eval(LuaManager::GetMainState(), "newproxy"), "nil");
    LuaManager::Shutdown();
    EXPECT_EQ(g_finalized, 1);
    EXPECT_EQ(LuaManager::GetMainState(), nullptr);
    EXPECT_EQ(LuaManager::GetNumberOfOpenStates(), 0);
}

}  // namespace
