// math.random and math.randomseed over a generator of the state's own. Debian's Lua 5.1 calls
// the C library's rand()/srand(), which is the gameplay generator: a script must not move it.
#pragma once

struct lua_State;

// Replaces math.random and math.randomseed in the state (math must be open). Every state starts
// from the same fixed seed, as a fresh Lua does.
void VQS_InstallLuaRandom(lua_State* state);
