// The functions LuaManager registers itself at Init: the engine group (drawing, bitmaps, fonts,
// input, time, sounds and channels, extension calls) and the game group (volumes and music,
// tokens, data-manager access, includes, localisation, formatted time).
#pragma once

#include "core/nString.h"

struct lua_State;
struct vq_video_parameters_t;

// What the game group needs of game subsystems that may not exist yet. Each member may be null;
// the default is then used (and logged once): Localize* give their input back, CacheFX,
// ReloadFxs and ChangeLanguage do nothing, the profile values live in memory, and
// SetScreenWindowed has no display parameters to write.
struct vq_lua_game_hooks_t {
    nString (*localize)(const char* text);
    void (*localize_comment)(const char* text);
    void (*localize_new_line)();
    nString (*localize_mapped)(const char* id);
    nString (*localize_number)(int number);
    nString (*localize_time)(int milliseconds);
    void (*change_language)(const char* language);
    void (*cache_fx)(const char* name);
    void (*reload_fxs)();
    // Profile value of (category, node, attribute) of the active profile, null when absent.
    const char* (*get_profile_value)(const char* category, const char* node, const char* attribute);
    // Sets it (the profile marks itself changed only when the text changes).
    void (*set_profile_value)(const char* category, const char* node, const char* attribute, const char* value);
    // The engine's current display parameters (the windowed flag is written there).
    vq_video_parameters_t* (*video_parameters)();
};

// The hooks in use; filled by the game framework as its parts come up.
vq_lua_game_hooks_t* VQS_GetLuaGameHooks();
// Empties the in-memory profile values and the once-only reports (tests).
void VQS_ResetLuaGameDefaults();

// Each group registers inside one engine-lock bracket, in the order of its list.
void VQS_RegisterEngineLuaFunctions();
void VQS_RegisterGameLuaFunctions();

// Helpers shared by the groups and the currency.
const char* VQS_LuaArgText(lua_State* state, int index);  // null unless a string or a number
float VQS_LuaArgFloat(lua_State* state, int index);       // 0 unless a number (or numeric text)
// Number of separators in text plus one; 0 for null or empty text, or an empty separator.
int VQS_StringGetNumberOfTokens(const char* text, const char* separator);
// Token `index` (from 0); false when there is none (or it is longer than 1022 characters).
bool VQS_StringGetToken(const char* text, const char* separator, int index, nString* token);
// "HH:MM:SS", or "MM:SS" when the format has no H and the time is under an hour.
nString VQS_GetFormattedTime(int milliseconds, const char* format);
