// Lua 5.1's pattern functions with bounds. The system's string library matches by unbounded C
// recursion (a pattern of a million optional items overflows the stack) and runs a backtracking
// match without ever returning to the VM (so no instruction budget can stop it). These versions
// behave as Lua 5.1's own in every other respect, but refuse a match that nests deeper than
// VQS_LUA_MAX_MATCH_DEPTH items with the Lua error "pattern too complex", and charge their work
// to the calling script's instruction budget.
#pragma once

struct lua_State;

#define VQS_LUA_MAX_MATCH_DEPTH 200

// Replaces string.find, string.match, string.gmatch and string.gsub of the state (strings' own
// methods read the same table), and string.rep, whose empty-string case could loop for ever.
void VQS_InstallLuaPatterns(lua_State* state);

// The count hook sees only VM instructions, and one library call may copy a text of a hundred
// megabytes: the library functions whose work grows with their texts and tables (string upper,
// lower, reverse, format, sub, byte, char; table concat, sort, insert, remove, maxn; unpack;
// collectgarbage) charge that work to the budget after they return. Lua 5.1's messages stay.
void VQS_InstallLuaWorkCharges(lua_State* state);

// Charges `steps` units of library work (one VM instruction each) to the script now running in
// the state; raises the budget's or the shutdown request's Lua error when the script must stop.
// Defined by the Lua manager, which keeps the budgets.
void VQS_LuaChargeWork(lua_State* state, long steps);
