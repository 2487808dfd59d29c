/*
 * Drives the script manager against a fake engine and checks what scripts can reach and how
 * registration, execution and calls behave when something fails. The fixture resets the manager
 * before and after the test body, so counts of functions and open states start from zero. Scripts
 * go in through ExecLuaString, ExecLuaFile or the Call functions, and Eval brings an expression's
 * value back as text, so a Lua nil is compared with "nil". States made in a test are closed there,
 * because the open-state count is part of what is checked.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <lua5.1/lua.hpp>
#include <thread>

#include "LuaTestSupport.h"
#include "script/LuaManager.h"

using namespace luatest;

namespace {

class LuaManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake = &InstallFakeEngine();
        LuaManager::ResetForTests();
        // The mark is set last so that messages logged during setup lie before it.
        LogMark();
    }
    // Also covers a test that a failed ASSERT ends early, before its own CloseState calls are
    // reached.
    void TearDown() override { LuaManager::ResetForTests(); }
    FakeEngine* fake = nullptr;
};

// The return value tells Lua how many results were pushed, not the result itself.
int ReturnSeven(lua_State* L) {
    lua_pushnumber(L, 7);
    return 1;
}

// Differs from ReturnSeven just in the number, so a script's answer shows which of the two is
// registered.
int ReturnEight(lua_State* L) {
    lua_pushnumber(L, 8);
    return 1;
}

TEST_F(LuaManagerTest, NewStateOpensOnlyTheSafeLibraries) {
    lua_State* L = LuaManager::NewState();
    ASSERT_NE(L, nullptr);
    for (const char* name : {"io", "os", "require", "debug", "dofile", "loadfile", "package", "module"}) {
        EXPECT_EQ(Eval(L, name), "nil") << name;
    }
    // loadstring and load stay available to scripts; the next test covers the kind of input they
    // turn down.
    for (const char* name : {"math", "string", "table", "pairs", "loadstring", "load"}) {
        EXPECT_NE(Eval(L, name), "nil") << name;
    }
    EXPECT_EQ(LuaManager::GetStateUserData(L), nullptr);
    LuaManager::CloseState(L);
    EXPECT_EQ(LuaManager::GetNumberOfOpenStates(), 0);
}

TEST_F(LuaManagerTest, PrecompiledChunksAreRefusedEverywhere) {
    lua_State* L = LuaManager::NewState();
    // string.dump yields a binary chunk, and a refused load returns nil plus a message. Eval shows
    // the first value here, and select(2, ...) in the next check picks the message.
    EXPECT_EQ(Eval(L, "loadstring(string.dump(function() end))"), "nil");
    EXPECT_EQ(Eval(L, "select(2, loadstring(string.dump(function() end)))"), "precompiled chunks are not accepted");
    // load() with a reader: the first piece decides, even when it is the dump's first byte alone.
    EXPECT_EQ(
        Eval(L, "select(2, load(function() if not done then done = true return string.dump(function() end) end end))"),
        "precompiled chunks are not accepted");
    // The reader hands out the dump one byte per call: i counts 1, 2, 3 and so on, and the empty
    // text past the end becomes nil, which ends the input. A loader that judged just large pieces
    // would return a function here instead of nil.
    EXPECT_EQ(Eval(L,
                   "(function() local d, i = string.dump(function() x_ran = 1 end), 0 "
                   "return load(function() i = i + 1 return d:sub(i, i) ~= '' and d:sub(i, i) or nil end) end)()"),
              "nil");
    EXPECT_EQ(Eval(L, "load(function() if not t then t = 1 return 'return 5' end end)()"), "5");
    EXPECT_EQ(Eval(L, "loadstring('return 4')()"), "4");

    std::string dumped = Eval(L, "string.dump(function() ran = true end)");
    LogMark();
    // c_str() ends the text at the dump's first zero byte, but the leading byte that marks a
    // binary chunk comes before it, so the refusal still applies.
    EXPECT_FALSE(LuaManager::ExecLuaString(L, dumped.c_str()));
    WriteMemFile("mem://dumped.lua", dumped);
    EXPECT_FALSE(LuaManager::ExecLuaFile(L, "mem://dumped.lua"));
    EXPECT_TRUE(LogContains("WARNING: ExecLuaFile: error compiling 'mem://dumped.lua':"));
    EXPECT_TRUE(LogContains("precompiled chunks are not accepted"));
    // The dumped body would set this global if either route had run it.
    EXPECT_EQ(Eval(L, "ran"), "nil");
    LuaManager::CloseState(L);
}

TEST_F(LuaManagerTest, LateRegistrationReachesOpenStatesAndDuplicatesKeepTheFirst) {
    lua_State* early = LuaManager::NewState();
    LuaManager::AddLuaFunction("Seven", ReturnSeven);
    // The state was opened before the registration, so the function must have been added to it
    // afterwards.
    EXPECT_EQ(Eval(early, "Seven()"), "7");
    LuaManager::AddLuaFunction("Seven", ReturnEight);
    LuaManager::AddLuaFunction("Seven", ReturnEight);
    // Three registrations of one name give two warnings, and the count below stays at 1.
    EXPECT_EQ(LogCount("LuaManager::AddLuaFunction: adding function with name Seven multiple times!"), 2);
    lua_State* late = LuaManager::NewState();
    EXPECT_EQ(Eval(early, "Seven()"), "7");
    EXPECT_EQ(Eval(late, "Seven()"), "7");
    EXPECT_EQ(LuaManager::GetNumberOfFunctions(), 1);
    // Every name is offered to the console first, also the refused ones.
    int offered = 0;
    for (const std::string& call : fake->extension_calls) offered += call == "Console_AddCommand|Seven";
    EXPECT_EQ(offered, 3);
    LuaManager::CloseState(early);
    LuaManager::CloseState(late);
}

TEST_F(LuaManagerTest, RegistrationFromAThreadWithoutEngineAccessIsRefused) {
    std::thread worker([] { LuaManager::AddLuaFunction("FromWorker", ReturnSeven); });
    // Joining first means the count and the log are read after the worker has finished.
    worker.join();
    EXPECT_EQ(LuaManager::GetNumberOfFunctions(), 0);
    EXPECT_TRUE(LogContains("Adding lua-function 'FromWorker' from non-main thread!"));
}

// The result of ExecLuaString says whether the text compiled, not whether it ran to its end. A
// syntax error gives false and logs nothing, while a runtime error gives true and a warning, so
// callers that care about runtime errors must look at the log.
TEST_F(LuaManagerTest, ExecLuaStringResults) {
    lua_State* L = LuaManager::NewState();
    EXPECT_TRUE(LuaManager::ExecLuaString(L, ""));
    EXPECT_TRUE(LuaManager::ExecLuaString(L, nullptr));
    LogMark();
    EXPECT_FALSE(LuaManager::ExecLuaString(L, "x = = 1"));
    EXPECT_TRUE(LogSince().empty());
    EXPECT_TRUE(LuaManager::ExecLuaString(L, "y = 2 error('boom')"));
    EXPECT_TRUE(LogContains("WARNING: ExecLuaString: error running string 'y = 2 error('boom')'."));
    EXPECT_FALSE(LogContains("boom'\n"));
    // Statements before the error keep their effect; there is no rollback.
    EXPECT_EQ(Eval(L, "y"), "2");
    EXPECT_EQ(lua_gettop(L), 0);
    LuaManager::CloseState(L);
}

TEST_F(LuaManagerTest, ExecLuaFileReportsMissingBrokenAndFailingFiles) {
    lua_State* L = LuaManager::NewState();
    WriteMemFile("mem://empty.lua", "");
    WriteMemFile("mem://broken.lua", "function (");
    WriteMemFile("mem://fails.lua", "before = 1 error('late') after = 1");
    EXPECT_TRUE(LuaManager::ExecLuaFile(L, "mem://empty.lua"));
    EXPECT_FALSE(LuaManager::ExecLuaFile(L, "mem://missing.lua"));
    EXPECT_TRUE(LogContains("WARNING: ExecLuaFile: File 'mem://missing.lua' not found."));
    EXPECT_FALSE(LuaManager::ExecLuaFile(L, "mem://broken.lua"));
    EXPECT_TRUE(LogContains("WARNING: ExecLuaFile: error compiling 'mem://broken.lua':"));
    EXPECT_TRUE(LogContains("mem://broken.lua:1:"));
    // Unlike ExecLuaString, a file that compiles but fails while running gives false.
    EXPECT_FALSE(LuaManager::ExecLuaFile(L, "mem://fails.lua"));
    EXPECT_TRUE(LogContains("WARNING: ExecLuaFile: error running 'mem://fails.lua':"));
    // The path serves as the chunk name, which is why Lua's own message begins with it and the
    // line.
    EXPECT_TRUE(LogContains("mem://fails.lua:1: late"));
    EXPECT_EQ(Eval(L, "before"), "1");
    EXPECT_EQ(Eval(L, "after"), "nil");
    // A network path is refused before the file system is asked.
    fake->opened_paths.clear();
    EXPECT_FALSE(LuaManager::ExecLuaFile(L, "http://127.0.0.1:9/x.lua"));
    EXPECT_TRUE(LogContains("Script path 'http://127.0.0.1:9/x.lua' refused."));
    EXPECT_TRUE(fake->opened_paths.empty());
    LuaManager::CloseState(L);
}

TEST_F(LuaManagerTest, TypedCallsPushTheirArgumentsInOrder) {
    lua_State* L = LuaManager::NewState();
    ASSERT_TRUE(LuaManager::ExecLuaString(
        L,
        "function H(a, b, c, d) got = tostring(a) .. '|' .. tostring(b) .. '|' .. tostring(c) .. '|' .. tostring(d) "
        "  return 3 end "
        "function Twelve() return '12' end function Nothing() end function Text(k) return k .. '!' end"));
    // The C++ order differs from the script's: text and integer come first here, yet H receives
    // the two numbers first, giving "1.5|2.5|LEFT|4".
    EXPECT_EQ(LuaManager::CallFunctionWithNumbersStringInteger(L, "H", "LEFT", 4, 1.5, 2.5), 3);
    EXPECT_EQ(Eval(L, "got"), "1.5|2.5|LEFT|4");
    // A null string is pushed as nil and keeps its place, so "c" and 9 still arrive third and
    // fourth.
    EXPECT_EQ(LuaManager::CallFunctionWith3StringsAndNumber(L, "H", "a", nullptr, "c", 9), 3);
    EXPECT_EQ(Eval(L, "got"), "a|nil|c|9");
    LuaManager::CallFunctionWithStrings(L, "H", "k", "v");
    EXPECT_EQ(Eval(L, "got"), "k|v|nil|nil");
    LuaManager::CallFunctionWith3Strings(L, "H", "x", "y", "z");
    EXPECT_EQ(Eval(L, "got"), "x|y|z|nil");
    LuaManager::CallFunctionWithNumber(L, "H", 0.25);
    EXPECT_EQ(Eval(L, "got"), "0.25|nil|nil|nil");
    // The handler returns the text '12', which is converted to a number; a handler without a
    // result counts as 0, or as an empty string in the text variant.
    EXPECT_EQ(LuaManager::CallFunction(L, "Twelve"), 12);
    EXPECT_EQ(LuaManager::CallFunctionWithString(L, "Nothing", "x"), 0);
    EXPECT_STREQ(LuaManager::CallFunctionReturningString(L, "Text", "key").Get(), "key!");
    EXPECT_STREQ(LuaManager::CallFunctionReturningString(L, "Nothing", "key").Get(), "");
    EXPECT_EQ(lua_gettop(L), 0);
    LuaManager::CloseState(L);
}

TEST_F(LuaManagerTest, MissingHandlerIsReportedAndTheStackIsUnchanged) {
    lua_State* L = LuaManager::NewState();
    // This value stands for a caller's own data: the height must be 1 after each failed call,
    // which would reveal a call that pops too much as well as one that leaves its error behind.
    lua_pushnumber(L, 1);
    EXPECT_FALSE(LuaManager::HasFunction(L, "OnDraw"));
    EXPECT_EQ(LuaManager::CallFunction(L, "OnDraw"), 0);
    EXPECT_TRUE(LogContains("Unable to call 'OnDraw'"));
    EXPECT_TRUE(LogContains("attempt to call a nil value"));
    EXPECT_EQ(lua_gettop(L), 1);
    EXPECT_EQ(LuaManager::CallFunction(nullptr, "OnDraw"), 0);
    ASSERT_TRUE(LuaManager::ExecLuaString(L, "function OnDraw() error('bad draw') end"));
    EXPECT_TRUE(LuaManager::HasFunction(L, "OnDraw"));
    EXPECT_EQ(LuaManager::CallFunction(L, "OnDraw"), 0);
    // For text run by ExecLuaString the chunk is named after its source, so the message quotes the
    // script before the line number.
    EXPECT_TRUE(LogContains("[string \"function OnDraw() error('bad draw') end\"]:1: bad draw"));
    EXPECT_EQ(lua_gettop(L), 1);
    LuaManager::CloseState(L);
}

TEST_F(LuaManagerTest, OwnerPointersAndShutdown) {
    lua_State* a = LuaManager::NewState();
    lua_State* b = LuaManager::NewState();
    int owner = 0;
    LuaManager::SetStateUserData(a, &owner);
    EXPECT_EQ(LuaManager::GetStateUserData(a), &owner);
    EXPECT_EQ(LuaManager::GetStateUserData(b), nullptr);
    LuaManager::CloseState(a);
    EXPECT_EQ(LuaManager::GetNumberOfOpenStates(), 1);
    LuaManager::Init();
    EXPECT_NE(LuaManager::GetMainState(), nullptr);
    // Init adds the main state to b, making 2. Shutdown closes the main state alone, so b stays
    // open until its owner closes it.
    EXPECT_EQ(LuaManager::GetNumberOfOpenStates(), 2);
    LuaManager::Shutdown();
    EXPECT_EQ(LuaManager::GetMainState(), nullptr);
    EXPECT_EQ(LuaManager::GetNumberOfOpenStates(), 1);
    EXPECT_TRUE(LogContains("LuaManager::Shutdown."));
    LuaManager::CloseState(b);
}

TEST_F(LuaManagerTest, ScriptRandomnessLeavesTheGameplayGeneratorAlone) {
    lua_State* L = LuaManager::NewState();
    srand(77);
    int expected = rand();
    // Reseeding makes the next rand() return the expected value again, unless the script run in
    // between draws from or reseeds the C generator.
    srand(77);
    EXPECT_TRUE(
        LuaManager::ExecLuaString(L, "math.randomseed(1) a = math.random() b = math.random(6) c = math.random(3, 4)"));
    EXPECT_EQ(rand(), expected);
    double a = atof(Eval(L, "a").c_str());
    EXPECT_GE(a, 0.0);
    EXPECT_LT(a, 1.0);
    int b = atoi(Eval(L, "b").c_str()), c = atoi(Eval(L, "c").c_str());
    EXPECT_TRUE(b >= 1 && b <= 6);
    EXPECT_TRUE(c >= 3 && c <= 4);
    // The same seed gives the same sequence; states do not share a generator.
    lua_State* other = LuaManager::NewState();
    EXPECT_TRUE(LuaManager::ExecLuaString(other, "math.randomseed(1) a = math.random()"));
    // The value in L is its first draw after seeding with 1, so it must equal the first draw here
    // although L has drawn twice more since.
    EXPECT_EQ(Eval(other, "a"), Eval(L, "a"));
    LuaManager::CloseState(L);
    LuaManager::CloseState(other);
}

TEST_F(LuaManagerTest, LimitsStopEndlessScripts) {
    // The limits are set before the state is created. The second value is the instruction budget,
    // here 100000.
    LuaManager::SetStateLimits(1 << 20, 100000);
    lua_State* L = LuaManager::NewState();
    // True because the text compiles; being stopped by a limit counts as a runtime error.
    EXPECT_TRUE(LuaManager::ExecLuaString(L, "while true do end"));
    // The table is local to the block, so once the script is stopped its memory can be collected
    // and the state stays usable.
    EXPECT_TRUE(
        LuaManager::ExecLuaString(L, "do local t = {} for i = 1, 1e9 do t[i] = string.rep('x', 100) .. i end end"));
    // Succeeds after two stopped runs, so a spent budget does not carry over to the next run.
    EXPECT_TRUE(LuaManager::ExecLuaString(L, "x = 1"));
    EXPECT_EQ(Eval(L, "x"), "1");
    LuaManager::CloseState(L);
    // Keeps the small limits from applying to states that later tests create.
    LuaManager::SetStateLimits(0, 0);
}

}  // namespace
