#include <lua5.1/lua.hpp>
#include <string.h>

#include <initializer_list>

#include "script/LuaPatterns.h"

namespace {

// Work units (one VM instruction each) per byte of text and per table element.
const long kBytesPerUnit = 16;
const long kUnitsPerElement = 4;
// Below this a call is not worth the look at the budget.
const long kChargeFloor = 1024;

enum ChargeKind { kChargeSizes = 0, kChargeHeap = 1 };

long TextUnits(lua_State* L, int index) { return (long)(lua_objlen(L, index) / kBytesPerUnit); }

// A library function with its work charged after it returns: the texts and tables it was given
// and the texts it answers. The original runs in this call's frame, so its error messages name
// it as before.
int Charged(lua_State* L) {
    lua_CFunction original = (lua_CFunction)lua_touserdata(L, lua_upvalueindex(1));
    int kind = (int)lua_tointeger(L, lua_upvalueindex(2));
    // A collection walks the whole heap; asking for the count does not.
    bool collects = false;
    if (kind == kChargeHeap) {
        const char* option = lua_type(L, 1) == LUA_TSTRING ? lua_tostring(L, 1) : nullptr;
        collects = lua_isnoneornil(L, 1) || (option && (strcmp(option, "collect") == 0 || strcmp(option, "step") == 0));
    }
    long work = 0;
    int arguments = lua_gettop(L);
    for (int i = 1; i <= arguments; ++i) {
        if (lua_type(L, i) == LUA_TSTRING)
            work += TextUnits(L, i);
        else if (lua_type(L, i) == LUA_TTABLE)
            work += (long)lua_objlen(L, i) * kUnitsPerElement;
    }
    int results = original(L);
    int top = lua_gettop(L);
    for (int i = top - results + 1; i <= top; ++i)
        if (lua_type(L, i) == LUA_TSTRING) work += TextUnits(L, i);
    if (collects) work += (long)lua_gc(L, LUA_GCCOUNT, 0) * (1024 / kBytesPerUnit);
    if (work >= kChargeFloor) VQS_LuaChargeWork(L, work);
    return results;
}

void Wrap(lua_State* L, int table, const char* name, ChargeKind kind) {
    lua_getfield(L, table, name);
    lua_CFunction original = lua_tocfunction(L, -1);
    lua_pop(L, 1);
    if (!original) return;
    lua_pushlightuserdata(L, (void*)original);
    lua_pushinteger(L, kind);
    lua_pushcclosure(L, Charged, 2);
    lua_setfield(L, table, name);
}

}  // namespace

void VQS_InstallLuaWorkCharges(lua_State* L) {
    // Functions whose work grows with their texts or tables; none of them keeps upvalues.
    lua_getfield(L, LUA_GLOBALSINDEX, LUA_STRLIBNAME);
    if (lua_istable(L, -1)) {
        for (const char* name : {"upper", "lower", "reverse", "format", "sub", "byte", "char"})
            Wrap(L, lua_gettop(L), name, kChargeSizes);
    }
    lua_pop(L, 1);
    lua_getfield(L, LUA_GLOBALSINDEX, LUA_TABLIBNAME);
    if (lua_istable(L, -1)) {
        for (const char* name : {"concat", "sort", "insert", "remove", "maxn"})
            Wrap(L, lua_gettop(L), name, kChargeSizes);
    }
    lua_pop(L, 1);
    Wrap(L, LUA_GLOBALSINDEX, "unpack", kChargeSizes);
    Wrap(L, LUA_GLOBALSINDEX, "collectgarbage", kChargeHeap);
}
