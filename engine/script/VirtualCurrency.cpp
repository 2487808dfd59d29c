#include "script/VirtualCurrency.h"

#include <lua5.1/lua.hpp>
#include <stdlib.h>

#include <atomic>

#include "core/Log.h"
#include "core/Threading.h"
#include "core/nString.h"
#include "script/LuaManager.h"
#include "script/LuaScriptInterface.h"

namespace {

const char kCategory[] = "VIRTUAL_CURRENCY";
const char kAttribute[] = "amount";
std::atomic<bool> s_negativeReported{false};
std::atomic<bool> s_overflowReported{false};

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
    long long value = strtoll(text, nullptr, 10);
    if (value > 2147483647LL) {
        // A long run's lifetime total, or an edited profile: amounts are kept in 32 bits.
        if (!s_overflowReported.exchange(true))
            VQ_Log(1, "VirtualCurrency: the stored amount of '%s' (%lld) is past 32 bits; it reads as 2147483647.",
                   currency, value);
        return 2147483647;
    }
    if (value < 0) {
        // A hand-edited profile or a mod must not leave the player in debt.
        if (!s_negativeReported.exchange(true))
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
