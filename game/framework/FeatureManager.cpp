/*
 * Copies the program configuration's feature and control interface texts into one shared state and
 * answers later questions from those copies. Init has to run first, since before it no feature
 * exists and no interface is supported. Product values, platform ids, search paths and gamepad
 * states are not kept but asked of the engine on each call. The Lua functions are thin wrappers
 * that hand their argument to the same checks the C++ callers use.
 */
#include "framework/FeatureManager.h"

#include <lua5.1/lua.hpp>
#include <stdio.h>
#include <string.h>

#include <atomic>
#include <string>

#include "core/CoreServices.h"
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "core/vq_api.h"
#include "filesystem/FileSystemService.h"
#include "framework/ProfileManager.h"
#include "script/LuaManager.h"
#include "script/LuaScriptInterface.h"

namespace {

// Longest first control interface entry kept, and longest checked list entry.
const size_t kMaxPrimaryLength = 1022;
const size_t kMaxListEntryLength = 511;
const int kMaxListEntries = 32;
// Folder names this long never name a package.
const size_t kMaxPackageNameLength = 256;

// The has_ flags tell a missing text from an empty one: an empty interface text still counts as
// present, while an empty feature text does not.
struct FeatureState {
    std::string features;
    bool has_features = false;
    std::string control_interfaces;
    bool has_control_interfaces = false;
    std::string primary;
    bool has_primary = false;
    std::atomic<bool> scrambled_saves{false};
    std::atomic<bool> multithreaded_saving{true};
};
FeatureState g_state;

// Without an engine table the result is null, the same as an extension that gives no answer, so
// callers need only one check.
const char* CallExtension(const char* name, const char* parameter) {
    if (!vq || !vq->CallExtension) return nullptr;
    return vq->CallExtension(name, parameter);
}

bool IsKnownControlInterface(const char* id) {
    return id && (strcmp(id, "TOUCH") == 0 || strcmp(id, "GAMEPAD") == 0 || strcmp(id, "MOUSE") == 0 ||
                  strcmp(id, "KEYBOARD") == 0);
}

// The last folder of a search path ending with '/': the text between its last two '/'.
bool SearchPathNamesPackage(const char* path, const char* name) {
    // For "data/base/" the length is 10, end is 9 and start stops at 5, leaving the 4 characters
    // "base". A path without an earlier slash, such as "base/", is compared from its first
    // character. The length test rejects "" and "/" before any indexing.
    size_t length = strlen(path);
    if (length < 2 || path[length - 1] != '/') return false;
    size_t end = length - 1;
    size_t start = end;
    while (start > 0 && path[start - 1] != '/') --start;
    size_t folder = end - start;
    if (folder >= kMaxPackageNameLength) return false;
    return folder == strlen(name) && memcmp(path + start, name, folder) == 0;
}

bool UsesPackage(const char* name) {
    if (!name) return false;
    // The list belongs to this function and must be freed, so a match ends the loop through its
    // condition instead of returning early. Null entries are skipped.
    vq_string_list_t* paths = VQ_FileSystem_GetSearchPaths();
    if (!paths) return false;
    bool found = false;
    for (int i = 0; !found && i < paths->count; ++i) {
        if (paths->items[i]) found = SearchPathNamesPackage(paths->items[i], name);
    }
    VQ_FreeStringList(paths);
    return found;
}

int L_ProductFeatureExists(lua_State* L) {
    lua_pushboolean(L, FeatureManager::ProductFeatureExists(VQS_LuaArgText(L, 1)));
    return 1;
}

int L_GetProductValue(lua_State* L) {
    const char* name = VQS_LuaArgText(L, 1);
    const char* value = name ? FeatureManager::GetProductValue(name) : nullptr;
    // Returning 0 results gives the script no value at all, which it reads as nil; an empty string
    // would look like a real answer.
    if (!value) return 0;
    lua_pushstring(L, value);
    return 1;
}

int L_UsesPackage(lua_State* L) {
    lua_pushboolean(L, UsesPackage(VQS_LuaArgText(L, 1)));
    return 1;
}

int L_GetPrimaryControllerInterface(lua_State* L) {
    const char* primary = FeatureManager::GetPrimaryControllerInterface();
    if (!primary) return 0;
    lua_pushstring(L, primary);
    return 1;
}

int L_IsControlInterfaceSupported(lua_State* L) {
    lua_pushboolean(L, FeatureManager::IsControlInterfaceSupported(VQS_LuaArgText(L, 1)));
    return 1;
}

}  // namespace

// Calling it again replaces both texts and the saving flag but leaves the scrambled saves flag as
// it was set.
int FeatureManager::Init() {
    const char* features = CallExtension("ProgramInfo", "Features");
    g_state.has_features = features && features[0];
    g_state.features = g_state.has_features ? features : "";
    if (!g_state.has_features)
        VQ_Popup(1, "No control_interfaces parm defined in prog.xml OR outdated VQ binary. Fix it.");

    const char* interfaces = CallExtension("ProgramInfo", "ControlInterfaces");
    g_state.has_control_interfaces = interfaces != nullptr;
    g_state.control_interfaces = interfaces ? interfaces : "";
    g_state.has_primary = false;
    g_state.primary.clear();
    if (interfaces) {
        // "TOUCH,GAMEPAD" has its comma at offset 5, so the primary is "TOUCH". Spaces are not
        // trimmed. A first entry over 1022 characters leaves no primary, though the full text
        // still serves IsControlInterfaceSupported.
        const char* comma = strchr(interfaces, ',');
        size_t length = comma ? (size_t)(comma - interfaces) : strlen(interfaces);
        if (length <= kMaxPrimaryLength) {
            g_state.primary.assign(interfaces, length);
            g_state.has_primary = true;
        }
    }

    // Has to follow the copying of the feature text above, because ProductFeatureExists reads
    // g_state. With no features listed both tests are false and saving is threaded.
    g_state.multithreaded_saving =
        !ProductFeatureExists("NO_MULTITHREADED_SAVING") && !ProductFeatureExists("NO_MULTITHREADED_LOADING");

    VQ_Threading_AcquireEngineLock();
    LuaManager::AddLuaFunction("FM_ProductFeatureExists", L_ProductFeatureExists);
    LuaManager::AddLuaFunction("FM_GetProductValue", L_GetProductValue);
    LuaManager::AddLuaFunction("FM_UsesPackage", L_UsesPackage);
    LuaManager::AddLuaFunction("FM_GetPrimaryControllerInterface", L_GetPrimaryControllerInterface);
    LuaManager::AddLuaFunction("FM_IsControlInterfaceSupported", L_IsControlInterfaceSupported);
    VQ_Threading_ReleaseEngineLock();
    return 1;
}

bool FeatureManager::ProductFeatureExists(const char* name) {
    // An empty name is never a feature, which also makes empty entries fail in CheckFeatureList.
    if (!name || !name[0] || !g_state.has_features) return false;
    return VQI_TextHasToken(g_state.features.c_str(), name);
}

const char* FeatureManager::GetProductValue(const char* name) { return CallExtension("GetProductValue", name); }

// The pointer leads into the shared state, so it holds only until the next Init or ResetForTests.
const char* FeatureManager::GetPrimaryControllerInterface() {
    return g_state.has_primary ? g_state.primary.c_str() : nullptr;
}

bool FeatureManager::IsControlInterfaceSupported(const char* id) {
    bool known = IsKnownControlInterface(id);
    if (!known && VQ_IsDeveloperModeEnabled()) {
        VQ_Popup(1,
                 "FeatureManager::IsControlInterfaceSupported - unknown id '%s'. Valid ids are TOUCH, MOUSE, "
                 "GAMEPAD, and KEYBOARD.",
                 id ? id : "(null)");
    }
    // The known test also keeps a null id away from strstr. A plain substring search can tell the
    // four ids apart because none of them contains another.
    if (!known || !g_state.has_control_interfaces) return false;
    return strstr(g_state.control_interfaces.c_str(), id) != nullptr;
}

// Every entry examined must hold, so the first failing one decides. With A listed and B not,
// "A,!B" passes; listing B as well makes it fail.
bool FeatureManager::CheckFeatureList(const char* list) {
    if (!list) return false;
    const char* entry = list;
    for (int examined = 0; examined < kMaxListEntries; ++examined) {
        const char* comma = strchr(entry, ',');
        size_t length = comma ? (size_t)(comma - entry) : strlen(entry);
        // An entry over 511 characters ends the check with the result of the entries before it,
        // which have all passed by then.
        if (length > kMaxListEntryLength) return true;
        std::string name(entry, length);
        bool negated = !name.empty() && name[0] == '!';
        if (negated) {
            // A lone "!" names nothing and is passed over, whereas an empty entry, as in "" or
            // after a trailing comma, goes to the other branch and fails.
            if (name.size() > 1 && ProductFeatureExists(name.c_str() + 1)) return false;
        } else if (!ProductFeatureExists(name.c_str())) {
            return false;
        }
        if (!comma) return true;
        entry = comma + 1;
    }
    return true;
}

bool FeatureManager::IsGameCenterAvailable() {
    if (!ProductFeatureExists("GAME_CENTER")) return false;
    // A missing value counts as enabled; only the exact text "0" turns the service off. The
    // extension is asked last, and any non-null answer will do, whatever its text.
    const char* enabled = ProfileManager::GetGlobalValue("GAME_CENTER_ENABLED");
    if (enabled && strcmp(enabled, "0") == 0) return false;
    return CallExtension("GameCenter", "IsAvailable") != nullptr;
}

const char* FeatureManager::GetPlatformString() {
    static thread_local char text[128];
    const char* platform = CallExtension("PlatformInfo", "PlatformId");
    // The id is copied before the second extension call, so the result does not depend on the
    // first answer's text staying intact. The joined text is cut at 127 characters.
    std::string id = platform ? platform : "";
    const char* size = CallExtension("PlatformInfo", "ScreenSizeId");
    if (size)
        snprintf(text, sizeof(text), "%s/%s", id.c_str(), size);
    else
        snprintf(text, sizeof(text), "%s", id.c_str());
    return text;
}

bool FeatureManager::AnyGamepadConnected() {
    if (!vq || !vq->GetKeyState) return false;
    // The codes lie 64 apart, one for each gamepad. Only these are read, so other keys held on a
    // pad do not count.
    const int first_codes[] = {800, 864, 928, 992};
    for (int code : first_codes) {
        if (vq->GetKeyState(code) != 0) return true;
    }
    return false;
}

bool FeatureManager::IsMultithreadedSaving() { return g_state.multithreaded_saving; }
bool FeatureManager::IsScrambledSaves() { return g_state.scrambled_saves; }
void FeatureManager::SetScrambledSaves(bool on) { g_state.scrambled_saves = on; }

// The fields are reset one by one because the atomic members make the struct unassignable. The
// values must match the initialisers in FeatureState. Registered Lua functions stay registered.
void FeatureManager::ResetForTests() {
    g_state.features.clear();
    g_state.has_features = false;
    g_state.control_interfaces.clear();
    g_state.has_control_interfaces = false;
    g_state.primary.clear();
    g_state.has_primary = false;
    g_state.scrambled_saves = false;
    g_state.multithreaded_saving = true;
}
