#pragma once
// The profile functions of Lua (30, in their fixed order) and Squirrel (Profile_GetValue,
// Profile_SetValue), the profile hooks of the Lua game group (the currency's values) and the UI's.
#include <stdint.h>

#include <string>

struct vq_ui_game_hooks_t;

namespace ProfileScriptFunctions {

// Points the UI's profile slots at the profiles: values of the active profile (the "!SETTINGS"
// section at the index's settings), the ready-to-log-in check with its play time, and the
// profile's share of the platform events.
void FillUIHooks(vq_ui_game_hooks_t* hooks);

// Registers the Lua functions inside one engine-lock bracket and installs the profile hooks.
void RegisterLuaFunctions();
// Registers the Squirrel profile group after the data-manager group (now, when that is there).
void RegisterSquirrelFunctions();

}  // namespace ProfileScriptFunctions
