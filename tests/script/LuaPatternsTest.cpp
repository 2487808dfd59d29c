// The bounded pattern functions: a deep pattern is a catchable error instead of a crash, and
// everything else matches exactly as the system's Lua 5.1 string library does (each case runs
// in a manager state and in a plain Lua state with the original library, and the two answers
// must agree).
#include <gtest/gtest.h>

#include <lua5.1/lua.hpp>
#include <stdint.h>

#include <string>
#include <vector>

#include "LuaTestSupport.h"
#include "core/Threading.h"
#include "script/LuaManager.h"
#include "script/LuaPatterns.h"

using namespace luatest;

namespace {

// Every result of a protected call, as "type:value" texts joined by commas.
const char kShow[] =
    "function show(f) "
    "  local r = {pcall(f)} "
    "  local n = table.maxn(r) "
    "  for i = 1, n do r[i] = type(r[i]) .. ':' .. tostring(r[i]) end "
    "  return table.concat(r, ',') "
    "end "
    "function collect(s, p) "
    "  local r = {} "
    "  for a, b in string.gmatch(s, p) do r[#r + 1] = tostring(a) .. '/' .. tostring(b) end "
    "  return table.concat(r, ';') "
    "end";

// Holds two states with the same helper functions: one from the manager, with the bounded pattern
// functions, and one with the original library as the reference. The manager's state is released
// by its reset, while the plain one belongs to the fixture and needs lua_close.
class LuaPatternsTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallFakeEngine();
        LuaManager::ResetForTests();
        ours = LuaManager::NewState();
        ASSERT_NE(ours, nullptr);
        plain = luaL_newstate();
        luaL_openlibs(plain);
        // show and collect become globals in both states, so the same expression text can be
        // evaluated in each.
        ASSERT_EQ(luaL_dostring(ours, kShow), 0);
        ASSERT_EQ(luaL_dostring(plain, kShow), 0);
    }
    void TearDown() override {
        lua_close(plain);
        LuaManager::ResetForTests();
    }
    // The expression's results in both states; they must agree.
    std::string Both(const std::string& expression) {
        // show runs the expression under pcall, so an error turns into text and its message is
        // compared too. For example, string.find('hello', 'l+') gives
        // "boolean:true,number:3,number:4". A search without a match gives just "boolean:true",
        // since table.maxn does not count a trailing nil.
        std::string call = "show(function() return " + expression + " end)";
        std::string mine = Eval(ours, call.c_str());
        std::string theirs = Eval(plain, call.c_str());
        // A mismatch is recorded without ending the test, so one run shows all the cases that
        // differ.
        EXPECT_EQ(mine, theirs) << expression;
        // Returned so that a test can also pin the exact answer, which agreement between the two
        // states alone would not do.
        return mine;
    }
    lua_State* ours = nullptr;
    lua_State* plain = nullptr;
};

TEST_F(LuaPatternsTest, DeepPatternsRaiseAnErrorTheScriptCatches) {
    // Both are globals that the calls below share. The pattern holds a million optional items, and
    // matching one item after another nests deeper with each.
    ASSERT_TRUE(LuaManager::ExecLuaString(ours, "s = string.rep('a', 1e6) p = string.rep('a?', 1e6)"));
    // Covers find, match, gsub, gmatch and the method form, then a capture around the pattern and
    // the two other repetition kinds, since these take different paths through a matcher.
    const char* calls[] = {
        "pcall(string.find, s, p)",
        "pcall(string.match, s, p)",
        "pcall(string.gsub, s, p, 'x')",
        "pcall(function() for m in string.gmatch(s, p) do end end)",
        "pcall(function() return s:find(p) end)",
        "pcall(string.find, s, '(' .. p .. ')')",
        "pcall(string.find, s, string.rep('a*', 1e5))",
        "pcall(string.find, s, string.rep('a-', 1e5))",
    };
    for (const char* call : calls) {
        // Evaluates the call three times to build "count|status|message", so a single text shows
        // that pcall returned two values, the first of them false.
        std::string text = std::string("select('#', ") + call + ") .. '|' .. tostring(select(1, " + call +
                           ")) .. '|' .. tostring(select(2, " + call + "))";
        std::string answer = Eval(ours, text.c_str());
        // "2|false|" is eight characters long; the message follows it.
        EXPECT_EQ(answer.substr(0, 8), "2|false|") << call;
        EXPECT_NE(answer.find("pattern too complex"), std::string::npos) << call << ": " << answer;
    }
    // The state goes on.
    EXPECT_EQ(Eval(ours, "string.find('xabc', 'a(b)c')"), "2");
}

TEST_F(LuaPatternsTest, PatternsWithinTheBoundMatchAsBefore) {
    // Staying ten below the bound leaves room for nesting that is not due to the items themselves.
    int items = VQS_LUA_MAX_MATCH_DEPTH - 10;
    std::string subject = "string.rep('a', " + std::to_string(items) + ")";
    std::string pattern = "string.rep('a?', " + std::to_string(items) + ")";
    EXPECT_EQ(Both("string.find(" + subject + ", " + pattern + ")"),
              "boolean:true,number:1,number:" + std::to_string(items));
    // Starts with pcall's own true, followed by one entry for each of the thirty captures. Thirty
    // stays within Lua 5.1's limit of 32.
    std::string thirty_captures = "boolean:true";
    for (int i = 0; i < 30; ++i) thirty_captures += ",string:a";
    EXPECT_EQ(Both("string.match(string.rep('ab', 30), string.rep('(a)b', 30))"), thirty_captures);
    // Long subjects without deep nesting are no problem.
    EXPECT_EQ(Both("string.find(string.rep('a', 1e5) .. 'b', 'a*b')"), "boolean:true,number:1,number:100001");
    // select(2, ...) drops the long text and keeps the number of replacements: 5e4 copies of 'ab'
    // give 50000.
    EXPECT_EQ(Both("select(2, string.gsub(string.rep('ab', 5e4), '(a)(b)', '%2%1'))"), "boolean:true,number:50000");
}

TEST_F(LuaPatternsTest, BehavesAsLua51ForEachFeature) {
    // Backslashes are doubled for C++, so '\\0' reaches Lua as an escape for a zero byte. No
    // expected answers are listed because the plain state supplies them; a new case needs just its
    // expression.
    const char* cases[] = {
        // find: positions, init, plain
        "string.find('hello world', 'o w')",
        "string.find('hello', 'l+')",
        "string.find('hello', 'l', -2)",
        "string.find('hello', 'l', -100)",
        "string.find('hello', '', 10)",
        "string.find('hello', 'xyz', 10)",
        "string.find('a.b', '.', 1, true)",
        "string.find('a+b', '+', 1, true)",
        "string.find('a\\0b', '\\0')",
        "string.find('a\\0b', '%z')",
        "string.find('abc', '^b')",
        "string.find('abc', 'c$')",
        "string.find('a$c', '$c')",
        "string.find('  x', '^%s*()')",
        "string.find('key = value', '(%w+)%s*=%s*(%w+)')",
        // classes and sets
        "string.match('Hello123_!', '%u%l+%d+%p')",
        "string.match('abc-123', '[%a-]+')",
        "string.match('x]y', '[]]')",
        "string.match('a-b', '[a-]+')",
        "string.match('q9', '[^%d]')",
        "string.match('ABCdef', '%U+')",
        "string.match('\\t x', '%S')",
        "string.match('0x1F', '%x+', 3)",
        "string.match('ctl\\1', '%c')",
        // repetitions
        "string.match('aaab', 'a-b')",
        "string.match('aaab', 'a*')",
        "string.match('<a><b>', '<(.-)>')",
        "string.match('<a><b>', '<(.*)>')",
        "string.match('ab', 'a?b?c?')",
        // balance, frontier, captures
        "string.match('f(a(b)c) d', '%b()')",
        "string.match('THE (quick) fox', '%f[%a]%a+')",
        "string.match('hello hello', '(h%a+) %1')",
        "string.match('abc', '()b()')",
        "string.match('abc', '((a)(b))')",
        // gsub: texts, tables, functions, counts, anchors, escapes
        "string.gsub('hello world', 'o', '0')",
        "string.gsub('hello world', '(%w+)', '<%1>')",
        "string.gsub('abc', '%w', '%0%0')",
        "string.gsub('abc', '', '-')",
        "string.gsub('abc', '^a', 'x')",
        "string.gsub('aaa', 'a', 'b', 2)",
        "string.gsub('aaa', 'a', 'b', -1)",
        "string.gsub('$name is $age', '%$(%w+)', {name = 'Kit', age = false})",
        "string.gsub('a b', '%w', function(w) if w == 'a' then return 'A' end end)",
        "string.gsub('a b', '(%w)', function(w) return 7 end)",
        "string.gsub('abc', 'b', 'x%')",
        "string.gsub('abc', 'b', '%%')",
        "string.gsub('abc', 'b', 5)",
        "collect('one two  three', '%a+')",
        "collect('k=v, x=y', '(%w+)=(%w+)')",
        "collect('abc', '')",
        "collect('^a^a', '^a')",
        "collect('abc', '()')",
        "string.rep('ab', 3)",
        "string.rep('', 5)",
        "string.rep('x', 0)",
        "string.rep('x', -3)",
        // errors, with Lua's own messages
        "string.find('a', '[a')",
        "string.find('a', '%')",
        "string.find('a', '(')",
        "string.find('a', ')')",
        "string.find('a', '%1')",
        "string.find('a', '%b')",
        "string.find('a', '%fa')",
        "string.find('a', '[%')",
        "string.find('a', string.rep('()', 33))",
        "string.gsub('abc', 'b', '%2')",
        "string.gsub('abc', '(b)', {b = {}})",
        "string.gsub('abc', 'b', true)",
        "string.gsub('abc')",
        "string.find()",
        "string.match('x')",
        "string.gmatch('x')",
        "string.rep('x')",
        "string.rep()",
        "('x'):find('x', 'y')",
    };
    for (const char* expression : cases) Both(expression);
}

// Random patterns from pattern pieces against short subjects: both libraries give the same
// answer (or the same error) for find, match, gsub with text and function, and gmatch.
TEST_F(LuaPatternsTest, RandomPatternsAgreeWithLua51) {
    // Unfinished pieces such as "(", "[" and "%" are included on purpose, so that many patterns
    // are malformed and the error messages get compared too.
    const char* pieces[] = {"a", "b", "(", ")",  "()", ".", "%a", "%d",   "%s",    "[ab]", "[^a]", "[a-c]", "*",
                            "+", "-", "?", "%1", "%2", "^", "$",  "%b()", "%f[a]", "%",    "]",    "[",     "x"};
    const char* subjects[] = {"", "a", "ab", "aab(b)", "ba 12", "(a(b))c", "xx aa  bb", "a]b"};
    // A fixed seed gives the same patterns in each run, so a failure can be repeated.
    uint32_t seed = 12345;
    auto next = [&seed]() {
        // Unsigned arithmetic wraps at 32 bits, which is well defined. The low bits of such a
        // generator repeat quickly, so the shift drops eight of them before the callers take a
        // remainder.
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int i = 0; i < 1500; ++i) {
        std::string pattern;
        // Gives 0 to 5 pieces; with 0 the empty pattern is tested.
        int length = (int)(next() % 6);
        for (int k = 0; k < length; ++k) pattern += pieces[next() % (sizeof(pieces) / sizeof(pieces[0]))];
        std::string s = subjects[next() % (sizeof(subjects) / sizeof(subjects[0]))];
        // Plain quoting is enough because no piece or subject contains a quote or a backslash.
        std::string quoted_p = "'" + pattern + "'", quoted_s = "'" + s + "'";
        Both("string.find(" + quoted_s + ", " + quoted_p + ")");
        Both("string.find(" + quoted_s + ", " + quoted_p + ", 2)");
        Both("string.match(" + quoted_s + ", " + quoted_p + ")");
        Both("string.gsub(" + quoted_s + ", " + quoted_p + ", '<%0>')");
        // The replacement is the number of arguments passed to the function, which shows how many
        // captures the match had. A pattern without captures passes the whole match, which counts
        // as 1.
        Both("string.gsub(" + quoted_s + ", " + quoted_p + ", function(...) return select('#', ...) end)");
        Both("collect(" + quoted_s + ", " + quoted_p + ")");
    }
}

// Backtracking that would take years finishes with the budget's error instead; a shutdown
// request ends it as well.
TEST_F(LuaPatternsTest, BacktrackingIsChargedToTheBudgetAndHearsTheShutdownRequest) {
    // Backtrack has no 'b' to find, so the matcher tries the ways of sharing 40 letters among 40
    // repetitions, at a small nesting depth. Search compares about 50000 letters at each of 50000
    // start positions before the final 'b' fails, all inside a single library call.
    const char* script =
        "function Backtrack() string.find(string.rep('a', 40), string.rep('a*', 40) .. 'b') end "
        "function Search() local s = string.rep('a', 1e5) local p = string.rep('a', 5e4) .. 'b' "
        "  for i = 1, 1e6 do s:find(p, 1, true) end end";
    LuaManager::SetStateLimits(64u << 20, 2000000);
    lua_State* L = LuaManager::NewState();
    ASSERT_TRUE(LuaManager::ExecLuaString(L, script));
    LogMark();
    // The whole search is one call from Lua's view, so counting Lua instructions alone would not
    // end it; the matcher has to charge its own steps.
    LuaManager::CallFunction(L, "Backtrack");
    EXPECT_TRUE(LogContains("instruction limit reached"));
    // Plain search of a long text is charged as well.
    LogMark();
    LuaManager::CallFunction(L, "Search");
    EXPECT_TRUE(LogContains("instruction limit reached"));
    LuaManager::CloseState(L);

    // With an instruction limit of 0 the budget does not end the search, which leaves the shutdown
    // request as the cause to be tested.
    LuaManager::SetStateLimits(64u << 20, 0);
    L = LuaManager::NewState();
    ASSERT_TRUE(LuaManager::ExecLuaString(L, script));
    // Raised before the call, so the running match has to notice it by itself.
    VQI_RequestShutdown();
    LogMark();
    LuaManager::CallFunction(L, "Backtrack");
    // Cleared before the last Eval, which would otherwise run under the same request.
    VQI_ClearShutdownRequest();
    EXPECT_TRUE(LogContains("script interrupted: the program is shutting down"));
    EXPECT_EQ(Eval(L, "string.find('ab', 'b')"), "2");
    LuaManager::CloseState(L);
}

}  // namespace
