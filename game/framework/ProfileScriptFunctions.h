#pragma once
// The profile functions of Lua (30, in their fixed order) and Squirrel (Profile_GetValue,
// Profile_SetValue), and the profile hooks of the Lua game group (the currency's values).
#include <stdint.h>

#include <string>

namespace ProfileScriptFunctions {

// Registers the Lua functions inside one engine-lock bracket and installs the profile hooks.
void RegisterLuaFunctions();
// Registers the Squirrel profile group after the data-manager group (now, when that is there).
void RegisterSquirrelFunctions();

}  // namespace ProfileScriptFunctions
