#include "script/VirtualCurrency.h"

#include <lua5.1/lua.hpp>
#include <stdlib.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "core/Log.h"
#include "core/Threading.h"
#include "core/nString.h"
#include "script/LuaManager.h"
#include "script/LuaScriptInterface.h"

namespace {

const char kCategory[] = "VIRTUAL_CURRENCY";
const char kAttribute[] = "amount";

// Each currency's stored amount is reported once per fault: one currency's report never hides
// another's. A profile names few currencies; past the bound a hostile one is reported no more.
enum StoredFault { kNegative, kOverflow, kUnreadable, kFaultKinds };
const int kMaxReportedCurrencies = 32;
std::mutex s_reportedMutex;
std::vector<std::string> s_reported[kFaultKinds];

bool FirstReport(StoredFault fault, const char* currency) {
    std::lock_guard<std::mutex> lock(s_reportedMutex);
    std::vector<std::string>& names = s_reported[fault];
    if (std::find(names.begin(), names.end(), currency) != names.end()) return false;
    if ((int)names.size() >= kMaxReportedCurrencies) return false;
    names.push_back(currency);
    return true;
}

void Store(const char* currency, int64_t amount) {
    if (amount > 2147483647) amount = 2147483647;
    vq_lua_game_hooks_t* hooks = VQS_GetLuaGameHooks();
    hooks->set_profile_value(kCategory, currency, kAttribute, nString::CreateFormatted("%d", (int)amount).Get());
}

int L_Add(lua_State* L) {
    const char* currency = VQS_LuaArgText(L, 1);
    if (currency) VirtualCurrency::AddVirtualCurrency(currency, VQS_LuaToInt(L, 2));
    return 0;
}

int L_Spend(lua_State* L) {
    const char* currency = VQS_LuaArgText(L, 1);
    lua_pushboolean(L, currency && VirtualCurrency::SpendVirtualCurrency(currency, VQS_LuaToInt(L, 2)));
    return 1;
}

int L_CanSpend(lua_State* L) {
    const char* currency = VQS_LuaArgText(L, 1);
    lua_pushboolean(L, currency && VirtualCurrency::CanSpendVirtualCurrency(currency, VQS_LuaToInt(L, 2)));
    return 1;
}

int L_Get(lua_State* L) {
    const char* currency = VQS_LuaArgText(L, 1);
    lua_pushnumber(L, currency ? VirtualCurrency::GetAmountOfVirtualCurrency(currency) : 0);
    return 1;
}

}  // namespace

int32_t VirtualCurrency::GetAmountOfVirtualCurrency(const char* currency) {
    if (!currency) return 0;
    const char* text = VQS_GetLuaGameHooks()->get_profile_value(kCategory, currency, kAttribute);
    if (!text) return 0;
    char* end = nullptr;
    long long value = strtoll(text, &end, 10);
    if (end == text || *end != '\0') {
        // An edited profile: "1e12" would otherwise read as 1 and "abc" as 0 without a word.
        if (FirstReport(kUnreadable, currency))
            VQ_Log(1, "VirtualCurrency: the stored amount of '%s' ('%.40s') is not a whole number; it reads as 0.",
                   currency, text);
        return 0;
    }
    if (value > 2147483647LL) {
        // A long run's lifetime total, or an edited profile: amounts are kept in 32 bits.
        if (FirstReport(kOverflow, currency))
            VQ_Log(1, "VirtualCurrency: the stored amount of '%s' (%lld) is past 32 bits; it reads as 2147483647.",
                   currency, value);
        return 2147483647;
    }
    if (value < 0) {
        // A hand-edited profile or a mod must not leave the player in debt.
        if (FirstReport(kNegative, currency))
            VQ_Log(1, "VirtualCurrency: the stored amount of '%s' is negative (%lld); it reads as 0.", currency, value);
        return 0;
    }
    return (int32_t)value;
}

void VirtualCurrency::AddVirtualCurrency(const char* currency, int32_t amount) {
    if (!currency || amount <= 0) return;
    Store(currency, (int64_t)GetAmountOfVirtualCurrency(currency) + amount);
}

bool VirtualCurrency::SpendVirtualCurrency(const char* currency, int32_t amount) {
    if (!currency || amount < 0) return false;
    int32_t stored = GetAmountOfVirtualCurrency(currency);
    if (stored < amount) return false;
    if (amount > 0) Store(currency, (int64_t)stored - amount);
    return true;
}

bool VirtualCurrency::CanSpendVirtualCurrency(const char* currency, int32_t amount) {
    if (!currency || amount < 0) return false;
    return GetAmountOfVirtualCurrency(currency) >= amount;
}

void VirtualCurrency::RegisterLuaFunctions() {
    VQ_Threading_AcquireEngineLock();
    LuaManager::AddLuaFunction("VC_AddVirtualCurrency", L_Add);
    LuaManager::AddLuaFunction("VC_SpendVirtualCurrency", L_Spend);
    LuaManager::AddLuaFunction("VC_CanSpendVirtualCurrency", L_CanSpend);
    LuaManager::AddLuaFunction("VC_GetAmountOfVirtualCurrency", L_Get);
    VQ_Threading_ReleaseEngineLock();
}
