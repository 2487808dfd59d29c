/*
 * Lets Lua scripts, Squirrel scripts and the UI read and change the active profile, and lets Lua
 * manage the profile slots, through one set of thin adapters over ProfileManager and Profile. The
 * adapters keep no state: they ask for the active profile anew on a call, so switching profiles
 * takes effect at once. Without an active profile, reads give nothing, zero or false and writes
 * are dropped. Registration comes in three separate steps, for the Lua functions and hooks, the
 * Squirrel pair, and the hook table of the UI.
 */
#include "framework/ProfileScriptFunctions.h"

#include <inttypes.h>
#include <lua5.1/lua.hpp>
#include <stdio.h>
#include <string.h>

#include "core/Log.h"
#include "core/Threading.h"
#include "framework/Profile.h"
#include "framework/ProfileManager.h"
#include "script/LuaManager.h"
#include "script/LuaScriptInterface.h"
#include "script/SquirrelFunctions.h"
#include "script/SquirrelManager.h"
#include "ui/Localization.h"
#include "ui/UIGameHooks.h"

namespace {

// May be null, so callers test the result before they use it.
Profile* Active() { return ProfileManager::GetActiveProfile(); }
const char* Text(lua_State* L, int i) { return VQS_LuaArgText(L, i); }
int Int(lua_State* L, int i) { return VQS_LuaToInt(L, i); }
// With four slots, 0 to 3 pass; -1 and 4 do not.
bool IsSlot(int slot) { return slot >= 0 && slot < ProfileManager::GetMaximumNumberOfProfiles(); }

// Finds the slot by comparing pointers. The null test in the loop condition matters: without it, a
// null profile would match the first empty slot instead of giving -1.
int SlotOf(Profile* profile) {
    for (int i = 0; profile && i < ProfileManager::GetMaximumNumberOfProfiles(); ++i) {
        if (ProfileManager::GetProfileAtIndex(i) == profile) return i;
    }
    return -1;
}

// Returning 0 tells Lua that the call has no result, which a script reads as nil in an assignment.
// Lua copies the pushed text, so the pointer needs to stay valid only until the push.
int PushTextOrNothing(lua_State* L, const char* text) {
    if (!text) return 0;
    lua_pushstring(L, text);
    return 1;
}

int PushBool(lua_State* L, bool value) {
    lua_pushboolean(L, value ? 1 : 0);
    return 1;
}

int PushNumber(lua_State* L, double value) {
    lua_pushnumber(L, value);
    return 1;
}

// Takes category, node and attribute from arguments 1 to 3. Null stands both for no active profile
// and for a value that isn't there, so the functions built on it treat the two alike.
const char* Value(lua_State* L) {
    Profile* p = Active();
    return p ? p->GetValue(Text(L, 1), Text(L, 2), Text(L, 3)) : nullptr;
}

// Creating also switches: the new profile is active before the save and before the script goes on,
// so value calls that follow reach the new profile and not the previous one.
int L_CreateProfileAtIndex(lua_State* L) {
    Profile* made = ProfileManager::CreateProfileAtIndex(Int(L, 1));
    if (!made) return PushNumber(L, 0);
    ProfileManager::SetActiveProfile(made);
    ProfileManager::SaveAllProfiles();
    return PushNumber(L, SlotOf(made));
}

// True says only that the number lies in the slot range, not that the slot holds a profile. A
// number outside it leaves the active profile as it was.
int L_SetActiveProfileByIndex(lua_State* L) {
    int slot = Int(L, 1);
    if (!IsSlot(slot)) return PushBool(L, false);
    ProfileManager::SetActiveProfile(ProfileManager::GetProfileAtIndex(slot));
    return PushBool(L, true);
}

// Gives -1 while no profile is active.
int L_GetActiveProfileIndex(lua_State* L) { return PushNumber(L, SlotOf(Active())); }

int L_IsProfileIndexUsed(lua_State* L) { return PushBool(L, ProfileManager::GetProfileAtIndex(Int(L, 1)) != nullptr); }

int L_DeleteProfileAtIndex(lua_State* L) {
    ProfileManager::DeleteProfile(ProfileManager::GetProfileAtIndex(Int(L, 1)));
    return 0;
}

int L_GetNumberOfUsedProfiles(lua_State* L) { return PushNumber(L, ProfileManager::GetNumberOfUsedProfiles()); }

int L_GetMaximumNumberOfProfiles(lua_State* L) { return PushNumber(L, ProfileManager::GetMaximumNumberOfProfiles()); }

int L_GetProfileValue(lua_State* L) { return PushTextOrNothing(L, Value(L)); }

int L_ProfileValueExists(lua_State* L) { return PushBool(L, Value(L) != nullptr); }

// A missing value equals nothing, not even a missing fourth argument; both null tests also keep
// strcmp from reading null.
int L_ProfileValueEquals(lua_State* L) {
    const char* value = Value(L);
    const char* text = Text(L, 4);
    return PushBool(L, value && text && strcmp(value, text) == 0);
}

// A tag is found by the attribute "tag" of the node; its presence counts, whatever its text is.
int L_ProfileTagExists(lua_State* L) {
    Profile* p = Active();
    return PushBool(L, p && p->GetValue(Text(L, 1), Text(L, 2), "tag") != nullptr);
}

int L_SetProfileValue(lua_State* L) {
    if (Profile* p = Active()) p->SetValue(Text(L, 1), Text(L, 2), Text(L, 3), Text(L, 4));
    return 0;
}

int L_AddProfileTag(lua_State* L) {
    if (Profile* p = Active()) p->AddTag(Text(L, 1), Text(L, 2));
    return 0;
}

int L_RemoveProfileValue(lua_State* L) {
    Profile* p = Active();
    return PushBool(L, p && p->RemoveValue(Text(L, 1), Text(L, 2)));
}

int L_RemoveProfileCategory(lua_State* L) {
    Profile* p = Active();
    return PushBool(L, p && p->RemoveCategory(Text(L, 1)));
}

int L_IsProfileValueAcknowledged(lua_State* L) {
    Profile* p = Active();
    return PushBool(L, p && p->IsValueAcknowledged(Text(L, 1), Text(L, 2)));
}

int L_SetProfileValueAcknowledged(lua_State* L) {
    // By Lua's rules a missing or nil third argument means false, while any number, 0 included,
    // means true.
    if (Profile* p = Active()) p->SetValueAcknowledged(Text(L, 1), Text(L, 2), lua_toboolean(L, 3) != 0);
    return 0;
}

int L_SaveProfiles(lua_State* L) {
    ProfileManager::SaveAllProfiles();
    return 0;
}

int L_LoadProfiles(lua_State* L) {
    ProfileManager::LoadAllProfiles();
    return 0;
}

int L_SaveGlobalValues(lua_State* L) {
    ProfileManager::SaveGlobalValues();
    return 0;
}

int L_GetValueNameByIndex(lua_State* L) {
    Profile* p = Active();
    return PushTextOrNothing(L, p ? p->GetNodeIdByIndex(Text(L, 1), Int(L, 2)) : nullptr);
}

int L_GetNumberOfValuesInCategory(lua_State* L) {
    Profile* p = Active();
    return PushNumber(L, p ? p->GetNodeCount(Text(L, 1)) : 0);
}

int L_SetGlobalValue(lua_State* L) {
    ProfileManager::SetGlobalValue(Text(L, 1), Text(L, 2));
    return 0;
}

int L_GetGlobalValue(lua_State* L) { return PushTextOrNothing(L, ProfileManager::GetGlobalValue(Text(L, 1))); }

int L_SetStatisticsInt(lua_State* L) {
    Profile* p = Active();
    const char* name = Text(L, 1);
    if (p && name) p->SetStatistic(name, Int(L, 2));
    return 0;
}

int L_ChangeStatisticsInt(lua_State* L) {
    Profile* p = Active();
    const char* name = Text(L, 1);
    int delta = Int(L, 2);
    // A change of 0 never reaches the profile, whereas L_SetStatisticsInt does pass a 0 on.
    if (p && name && delta != 0) p->ChangeStatistic(name, delta);
    return 0;
}

int L_GetStatisticsInt(lua_State* L) {
    Profile* p = Active();
    const char* name = Text(L, 1);
    return PushNumber(L, p && name ? p->GetStatistic(name) : 0);
}

int64_t TimePlayedOfSlot(int slot) {
    Profile* p = ProfileManager::GetProfileAtIndex(slot);
    return p ? p->GetTimePlayed() : 0;
}

// A Lua number is a double here, which holds whole milliseconds exactly up to 2^53, far beyond the
// 32-bit limit of the formatted variant.
int L_GetProfileTimePlayedInMilliseconds(lua_State* L) { return PushNumber(L, (double)TimePlayedOfSlot(Int(L, 1))); }

int L_GetProfileTimePlayedAsFormattedString(lua_State* L) {
    // The localised clock counts to 2^32 ms (49 days); longer play times show as that.
    int64_t played = TimePlayedOfSlot(Int(L, 1));
    // Clamps before narrowing: -5 becomes 0, and 5000000000 becomes 4294967295. A bare cast would
    // wrap the latter to 705032704, showing about 8 days instead of the maximum.
    uint32_t milliseconds = played <= 0 ? 0 : played >= (int64_t)UINT32_MAX ? UINT32_MAX : (uint32_t)played;
    lua_pushstring(L, LocalizationManager::LocalizeTime(milliseconds));
    return 1;
}

struct Binding {
    const char* name;
    lua_CFunction function;
};

// The names are what scripts call, so renaming one breaks the scripts that use it. Two names may
// share a function.
const Binding kLuaFunctions[] = {
    {"CreateProfileAtIndex", L_CreateProfileAtIndex},
    {"SetActiveProfileByIndex", L_SetActiveProfileByIndex},
    {"GetActiveProfileIndex", L_GetActiveProfileIndex},
    {"IsProfileIndexUsed", L_IsProfileIndexUsed},
    {"DeleteProfileAtIndex", L_DeleteProfileAtIndex},
    {"GetNumberOfUsedProfiles", L_GetNumberOfUsedProfiles},
    {"GetMaximumNumberOfProfiles", L_GetMaximumNumberOfProfiles},
    {"GetProfileValue", L_GetProfileValue},
    {"ProfileValueExists", L_ProfileValueExists},
    {"ProfileValueEquals", L_ProfileValueEquals},
    {"ProfileTagExists", L_ProfileTagExists},
    {"SetProfileValue", L_SetProfileValue},
    {"AddProfileTag", L_AddProfileTag},
    {"RemoveProfileValue", L_RemoveProfileValue},
    {"RemoveProfileCategory", L_RemoveProfileCategory},
    // Removes the whole node, as RemoveProfileValue does.
    {"RemoveProfileTag", L_RemoveProfileValue},
    {"IsProfileValueAcknowledged", L_IsProfileValueAcknowledged},
    {"SetProfileValueAcknowledged", L_SetProfileValueAcknowledged},
    {"SaveProfiles", L_SaveProfiles},
    {"LoadProfiles", L_LoadProfiles},
    {"SaveGlobalValues", L_SaveGlobalValues},
    {"GetValueNameByIndex", L_GetValueNameByIndex},
    {"GetNumberOfValuesInCategory", L_GetNumberOfValuesInCategory},
    {"SetGlobalValue", L_SetGlobalValue},
    {"GetGlobalValue", L_GetGlobalValue},
    {"SetStatisticsInt", L_SetStatisticsInt},
    {"ChangeStatisticsInt", L_ChangeStatisticsInt},
    {"GetStatisticsInt", L_GetStatisticsInt},
    {"GetProfileTimePlayedInMilliseconds", L_GetProfileTimePlayedInMilliseconds},
    {"GetProfileTimePlayedAsFormattedString", L_GetProfileTimePlayedAsFormattedString},
};
// Adding or removing a row stops the build until this number is changed too.
static_assert(sizeof(kLuaFunctions) / sizeof(kLuaFunctions[0]) == 30, "30 profile functions");

// Serves both the Lua game hooks and, for sections outside the index, the UI.
const char* HookGetValue(const char* category, const char* node, const char* attribute) {
    Profile* p = Active();
    return p ? p->GetValue(category, node, attribute) : nullptr;
}

void HookSetValue(const char* category, const char* node, const char* attribute, const char* value) {
    if (Profile* p = Active()) p->SetValue(category, node, attribute, value);
}

// The UI keeps the display size under "!SETTINGS", which lives in the index beside the volumes;
// every other section (key bindings, control options) is the active profile's.
bool IsIndexSetting(const char* section, const char* attribute) {
    // Both texts must match: "!SETTINGS" with "value" goes to the index, while "!SETTINGS" with
    // another attribute still goes to the active profile. Reading and writing share this test, so
    // a value is read back from where it was written.
    return section && strcmp(section, "!SETTINGS") == 0 && attribute && strcmp(attribute, "value") == 0;
}

const char* UIGetValue(const char* section, const char* node, const char* attribute) {
    if (IsIndexSetting(section, attribute)) return ProfileManager::GetSetting(node);
    return HookGetValue(section, node, attribute);
}

void UISetValue(const char* section, const char* node, const char* attribute, const char* value) {
    if (IsIndexSetting(section, attribute)) {
        ProfileManager::SetSetting(node, value);
        return;
    }
    HookSetValue(section, node, attribute, value);
}

void UIRemoveNode(const char* section, const char* node) {
    // A removal names no attribute, so the section alone decides here, unlike in IsIndexSetting.
    if (section && strcmp(section, "!SETTINGS") == 0) {
        ProfileManager::RemoveSetting(node);
        return;
    }
    if (Profile* p = Active()) p->RemoveValue(section, node);
}

// Through this hook the UI drives the frame work of ProfileManager: requested saves and the count
// of play time depend on it being called with the seconds passed.
void UIReadyCheck(float seconds) { ProfileManager::CheckReadyToLogIn(seconds); }

bool UIPlatformEvent(const vq_event_t* event) { return ProfileManager::OnPlatformEvent(event) != 0; }

// The arguments are read from the top of the stack: category at -3, node at -2, attribute at -1.
// Returning 0 gives the script null, for wrong argument types as well as for a missing value.
SQInteger SQ_GetValue(HSQUIRRELVM vm) {
    const char* category = nullptr;
    const char* attribute = nullptr;
    Profile* p = Active();
    if (!p || !SQS_GetString(vm, -3, &category) || !SQS_GetString(vm, -1, &attribute)) return 0;
    const char* value = nullptr;
    const char* node = nullptr;
    SQInteger index = 0;
    // The type chooses the lookup: the integer 2 picks a node by position, the string "2" picks
    // the node with that id.
    if (sq_gettype(vm, -2) == OT_INTEGER && SQ_SUCCEEDED(sq_getinteger(vm, -2, &index))) {
        // The range is checked before the cast because SQInteger can be 64 bits wide: 4294967296
        // would otherwise turn into 0 and read the node at index 0.
        value = index >= 0 && index <= INT32_MAX ? p->GetValueByIndex(category, (int)index, attribute) : nullptr;
    } else if (SQS_GetString(vm, -2, &node)) {
        value = p->GetValue(category, node, attribute);
    } else {
        return 0;
    }
    if (!value) return 0;
    // The length -1 makes Squirrel measure the text itself.
    sq_pushstring(vm, value, -1);
    return 1;
}

SQInteger SQ_SetValue(HSQUIRRELVM vm) {
    const char* texts[4] = {};
    for (int i = 0; i < 4; ++i) {
        // Maps i = 0 to stack position -4 and i = 3 to -1. One argument that is no string ends the
        // call before anything is written; a node index is not accepted here.
        if (!SQS_GetString(vm, -4 + i, &texts[i])) return 0;
    }
    if (Profile* p = Active()) p->SetValue(texts[0], texts[1], texts[2], texts[3]);
    return 0;
}

void RegisterSquirrelGroup() {
    SquirrelManager::AddFunction("Profile_GetValue", SQ_GetValue, "string",
                                 "string array_id,string node_id/integer node_index,string value_name",
                                 "Returns value of the key in given node in given array or null if it doesn't exist.");
    SquirrelManager::AddFunction("Profile_SetValue", SQ_SetValue, "",
                                 "string array_id,string node_id,string value_name,string value",
                                 "Sets the value of the key in given node in given array. If array, node, or key "
                                 "doesn't exists, it is created.");
}

}  // namespace

namespace ProfileScriptFunctions {

void RegisterLuaFunctions() {
    // The engine lock covers the whole table, and is released before the hooks are set.
    VQ_Threading_AcquireEngineLock();
    for (const Binding& binding : kLuaFunctions) LuaManager::AddLuaFunction(binding.name, binding.function);
    VQ_Threading_ReleaseEngineLock();
    vq_lua_game_hooks_t* hooks = VQS_GetLuaGameHooks();
    hooks->get_profile_value = HookGetValue;
    hooks->set_profile_value = HookSetValue;
}

void RegisterSquirrelFunctions() {
    SQS_SetProfileFunctionsRegistrar(RegisterSquirrelGroup);
    // Handles either start-up order: the registrar is handed over for when the data-manager group
    // is set up, and if a function of that group is already found, the pair is added right now.
    if (SquirrelManager::FindFunction("DM_GetArrayNodeNumberOfValues")) RegisterSquirrelGroup();
}

// Sets just these five entries and leaves the rest of the caller's table untouched.
void FillUIHooks(vq_ui_game_hooks_t* hooks) {
    if (!hooks) return;
    hooks->GetProfileValue = UIGetValue;
    hooks->SetProfileValue = UISetValue;
    hooks->RemoveProfileNode = UIRemoveNode;
    hooks->ProfileReadyCheck = UIReadyCheck;
    hooks->ProfilePlatformEvent = UIPlatformEvent;
}

}  // namespace ProfileScriptFunctions
