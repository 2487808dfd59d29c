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

// "HH:MM:SS" (an hour or more) or "MM:SS", with ':' between. Stands in for
// LocalizationManager::LocalizeTime until localisation exists (says so once in the log).
std::string ProfileLocalizeTimeStandIn(int64_t milliseconds);
