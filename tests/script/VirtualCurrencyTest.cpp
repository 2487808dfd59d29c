/*
 * Checks virtual currency amounts at their limits: a refused spend leaves the stored text alone,
 * sums stop at the 32-bit maximum, and stored text that is no usable number reads as a fixed value
 * and is reported. Each test starts from a fake engine, default game hooks and a new Lua state,
 * then acts through Lua expressions or direct C++ calls. Both routes end at the profile hooks,
 * which keep balances as text, so the tests plant and inspect balances there.
 */
#include <gtest/gtest.h>

#include <string>

#include "LuaTestSupport.h"
#include "script/LuaManager.h"
#include "script/LuaScriptInterface.h"
#include "script/VirtualCurrency.h"

using namespace luatest;

namespace {

// The replacement hooks below are lambdas without captures, which lets them convert to plain
// function pointers, so the state they share with the test has to live at file scope.
int g_writes;
std::string g_value;

class VirtualCurrencyTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallFakeEngine();
        LuaManager::ResetForTests();
        VQS_ResetLuaGameDefaults();
        VirtualCurrency::RegisterLuaFunctions();
        L = LuaManager::NewState();
    }
    void TearDown() override { LuaManager::ResetForTests(); }
    // Gives null, not "0", for a currency that was never written, which is how a test tells an
    // untouched balance from an emptied one.
    const char* Stored(const char* currency) {
        return VQS_GetLuaGameHooks()->get_profile_value("VIRTUAL_CURRENCY", currency, "amount");
    }
    void Put(const char* currency, const char* text) {
        VQS_GetLuaGameHooks()->set_profile_value("VIRTUAL_CURRENCY", currency, "amount", text);
    }
    lua_State* L = nullptr;
};

TEST_F(VirtualCurrencyTest, SpendAgainstAStoredBalance) {
    Put("CREDITS", "100");
    // The limit is inclusive: 101 against 100 is refused without touching the balance, while
    // exactly 100 is granted and leaves "0".
    EXPECT_EQ(Eval(L, "VC_SpendVirtualCurrency('CREDITS', 101)"), "false");
    EXPECT_STREQ(Stored("CREDITS"), "100");
    EXPECT_EQ(Eval(L, "VC_CanSpendVirtualCurrency('CREDITS', 100)"), "true");
    EXPECT_EQ(Eval(L, "VC_SpendVirtualCurrency('CREDITS', 100)"), "true");
    EXPECT_STREQ(Stored("CREDITS"), "0");
    EXPECT_EQ(Eval(L, "VC_SpendVirtualCurrency('CREDITS', -1)"), "false");
}

TEST_F(VirtualCurrencyTest, SpendingZeroWritesNothingThroughTheProfileHook) {
    vq_lua_game_hooks_t* hooks = VQS_GetLuaGameHooks();
    g_writes = 0;
    g_value = "100";
    hooks->get_profile_value = [](const char*, const char*, const char*) -> const char* { return g_value.c_str(); };
    hooks->set_profile_value = [](const char* category, const char* node, const char* attribute, const char* value) {
        ++g_writes;
        g_value = value;
    };
    // A spend of zero succeeds without a write, and a refused one writes nothing either. Only the
    // spend of 100 reaches the setter, once, so the count ends at 1.
    EXPECT_TRUE(VirtualCurrency::SpendVirtualCurrency("CREDITS", 0));
    EXPECT_EQ(g_writes, 0);
    EXPECT_FALSE(VirtualCurrency::SpendVirtualCurrency("CREDITS", 101));
    EXPECT_EQ(g_writes, 0);
    EXPECT_TRUE(VirtualCurrency::SpendVirtualCurrency("CREDITS", 100));
    EXPECT_EQ(g_writes, 1);
    EXPECT_EQ(g_value, "0");
    VQS_ResetLuaGameDefaults();
}

TEST_F(VirtualCurrencyTest, ZeroAndNegativeAmountsWriteNothing) {
    EXPECT_EQ(Eval(L, "VC_SpendVirtualCurrency('GEMS', 0)"), "true");
    EXPECT_EQ(Stored("GEMS"), nullptr);
    EXPECT_EQ(Eval(L, "VC_CanSpendVirtualCurrency('GEMS', 0)"), "true");
    EXPECT_EQ(Eval(L, "VC_CanSpendVirtualCurrency('GEMS', -1)"), "false");
    // Neither call may create an entry: the stored value stays null, and reading the missing
    // balance still gives 0.
    VirtualCurrency::AddVirtualCurrency("GEMS", 0);
    VirtualCurrency::AddVirtualCurrency("GEMS", -5);
    EXPECT_EQ(Stored("GEMS"), nullptr);
    EXPECT_EQ(Eval(L, "VC_GetAmountOfVirtualCurrency('GEMS')"), "0");
}

TEST_F(VirtualCurrencyTest, SumsStopAtTheIntRange) {
    // 2147483000 + 1000 is 2147484000, which is past 2147483647, so the sum is stored as that
    // maximum.
    Put("LIFETIME_CREDITS", "2147483000");
    EXPECT_TRUE(LuaManager::ExecLuaString(L, "VC_AddVirtualCurrency('LIFETIME_CREDITS', 1000)"));
    EXPECT_STREQ(Stored("LIFETIME_CREDITS"), "2147483647");
    // Amounts past the int range clamp before use instead of wrapping.
    Put("CREDITS", "5");
    EXPECT_EQ(Eval(L, "VC_SpendVirtualCurrency('CREDITS', 1e300)"), "false");
    // 4294967297 is 2^32 + 1. Wrapped to 32 bits it would be 1, which a balance of 5 covers, so
    // the refusal proves the clamp.
    EXPECT_EQ(Eval(L, "VC_SpendVirtualCurrency('CREDITS', 4294967297)"), "false");
    EXPECT_STREQ(Stored("CREDITS"), "5");
    EXPECT_TRUE(LuaManager::ExecLuaString(L, "VC_AddVirtualCurrency('CREDITS', 1e300)"));
    EXPECT_STREQ(Stored("CREDITS"), "2147483647");
}

// A stored amount past 32 bits (a lifetime total of a long run, an edited profile) reads as the
// highest amount, a negative one as 0, text that is not a whole number as 0: each said once for each
// currency, so that one currency's report never hides another's.
TEST_F(VirtualCurrencyTest, StoredAmountsOutOfRangeAreReportedOnceForEachCurrency) {
    const struct Row {
        const char* currency;
        const char* stored;
        int32_t reads;
        const char* report;
    } rows[] = {
        {"LIFETIME_CREDITS", "99999999999", 2147483647, "LIFETIME_CREDITS' (99999999999) is past 32 bits"},
        {"CREDITS", "99999999999", 2147483647, "CREDITS' (99999999999) is past 32 bits"},
        {"CREDITS", "-5", 0, "CREDITS' is negative"},
        {"MEDALS", "-5", 0, "MEDALS' is negative"},
        {"CREDITS", "1e12", 0, "CREDITS' ('1e12') is not a whole number"},
        {"MEDALS", "abc", 0, "MEDALS' ('abc') is not a whole number"},
        {"GEMS", "", 0, "GEMS' ('') is not a whole number"},
        {"GEMS", "12", 12, nullptr},
    };
    // The rows run in order on one fixture, so reports already made carry over. CREDITS still gets
    // three, one for each kind of problem. The second read in each row must return the same number
    // without adding a report.
    for (const Row& row : rows) {
        LogMark();
        Put(row.currency, row.stored);
        EXPECT_EQ(VirtualCurrency::GetAmountOfVirtualCurrency(row.currency), row.reads) << row.stored;
        EXPECT_EQ(VirtualCurrency::GetAmountOfVirtualCurrency(row.currency), row.reads) << row.stored;
        EXPECT_EQ(LogCount("VirtualCurrency: the stored amount"), row.report ? 1 : 0) << row.stored;
        EXPECT_EQ(LogCount(row.report ? row.report : "VirtualCurrency:"), row.report ? 1 : 0) << row.stored;
    }
}

}  // namespace
