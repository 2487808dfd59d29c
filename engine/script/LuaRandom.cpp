#include "script/LuaRandom.h"

#include <lua5.1/lua.hpp>
#include <math.h>
#include <stdint.h>
#include <stdlib.h>

namespace {

const uint64_t kFixedSeed = 0x853c49e6748fea9bull;
const uint32_t kRandMax = 2147483647u;  // the range Lua's math.random was written for

struct Generator {
    uint64_t state;
};

// splitmix64: small, fast and well mixed; 31 bits of it stand for one rand().
uint32_t Next(Generator* g) {
    uint64_t z = (g->state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    z ^= z >> 31;
    return (uint32_t)(z >> 33);
}

Generator* Upvalue(lua_State* L) { return (Generator*)lua_touserdata(L, lua_upvalueindex(1)); }

// Lua 5.1's math.random, with the state's generator in place of rand().
int Random(lua_State* L) {
    lua_Number r = (lua_Number)(Next(Upvalue(L)) % kRandMax) / (lua_Number)kRandMax;
    switch (lua_gettop(L)) {
        case 0:
            lua_pushnumber(L, r);
            break;
        case 1: {
            lua_Number u = floor(luaL_checknumber(L, 1));
            luaL_argcheck(L, 1 <= u, 1, "interval is empty");
            lua_pushnumber(L, floor(r * u) + 1);
            break;
        }
        case 2: {
            lua_Number l = floor(luaL_checknumber(L, 1));
            lua_Number u = floor(luaL_checknumber(L, 2));
            luaL_argcheck(L, l <= u, 2, "interval is empty");
            lua_pushnumber(L, floor(r * (u - l + 1)) + l);
            break;
        }
        default:
            return luaL_error(L, "wrong number of arguments");
    }
    return 1;
}

int RandomSeed(lua_State* L) {
    lua_Number seed = luaL_checknumber(L, 1);
    // Any number is a seed; its bits are taken as they are (no undefined integer conversion).
    union {
        lua_Number n;
        uint64_t bits;
    } u;
    u.n = seed;
    Upvalue(L)->state = u.bits ^ kFixedSeed;
    return 0;
}

}  // namespace

void VQS_InstallLuaRandom(lua_State* L) {
    lua_getfield(L, LUA_GLOBALSINDEX, LUA_MATHLIBNAME);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    Generator* g = (Generator*)lua_newuserdata(L, sizeof(Generator));
    // Seeded once from the gameplay generator: a fixed --seed repeats the scripts' draws too,
    // and the scripts' own draws never move the gameplay generator.
    g->state = kFixedSeed ^ (uint64_t)(uint32_t)rand();
    lua_pushvalue(L, -1);
    lua_pushcclosure(L, Random, 1);
    lua_setfield(L, -3, "random");
    lua_pushcclosure(L, RandomSeed, 1);
    lua_setfield(L, -2, "randomseed");
    lua_pop(L, 1);
}
