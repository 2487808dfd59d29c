/*
 * Routes the UI's calls to the game through one table of function pointers, g_hooks. Most wrappers
 * call their slot if it is filled; otherwise they log the gap once and return a neutral answer or
 * do the work themselves. Feature lists, gamepad presence and profile values have working
 * substitutes here, the last kept in a map in memory. The model wrappers pass a null handle along
 * quietly, so a failed ModelGet needs no checks further on. The table has no lock of its own.
 */
#include "ui/UIGameHooks.h"

#include <atomic>
#include <map>
#include <string.h>
#include <string>

#include "core/EngineFlags.h"
#include "core/InputState.h"
#include "core/Log.h"

namespace {

vq_ui_game_hooks_t g_hooks = {};
std::atomic<bool> g_check_feature_list_reported{false};
// The key state of the first gamepad's presence; the pads follow 64 codes apart.
const int kGamepadPresent = 800;
// One index per report, not per slot: the profile value slots share one, as do the two achievement
// slots.
enum {
    R_PRE_INITIALISE,
    R_CONTROL_INTERFACE,
    R_CLOUD,
    R_PROFILE_CHECK,
    R_PROFILE_EVENT,
    R_GAMEPADS,
    R_AUTO_PLAYER,
    R_NEWS,
    R_ACHIEVEMENTS,
    R_TIMELINE,
    R_INDICATOR,
    R_PROFILE_VALUES,
    R_ABILITY,
    R_LEVEL_TIME,
    R_SIGNED_OUT,
    R_MODELS,
    R_SHADING,
    R_ANTIALIAS,
    R_LOW_PERF,
    R_COUNT
};
std::atomic<bool> g_reported[R_COUNT];

void ReportMissing(std::atomic<bool>* reported, const char* slot) {
    // The exchange returns the old value, so only the first caller logs, even when several threads
    // arrive together.
    if (!reported->exchange(true)) VQ_Log(1, "UI hook '%s' has no game service yet.", slot);
}

// The product feature test over the program's feature texts: at most the first 32 entries; an
// entry longer than 511 characters ends the check with true; "!" negates; an empty entry is a
// missing feature.
bool CheckFeatureListWithEngineFeatures(const char* list) {
    // "A,!B" holds when A is present and B is not. Names are not trimmed, so a space after a comma
    // becomes part of the name. An empty list or a trailing comma yields an empty entry and so
    // fails.
    if (!list) return false;
    const char* entry = list;
    for (int i = 0; i < 32; ++i) {
        const char* comma = strchr(entry, ',');
        size_t length = comma ? (size_t)(comma - entry) : strlen(entry);
        if (length > 511) return true;
        char name[512];
        // The length is at most 511 here, which leaves room for the terminator.
        memcpy(name, entry, length);
        name[length] = '\0';
        bool negated = name[0] == '!';
        const char* feature = negated ? name + 1 : name;
        if (negated) {
            if (*feature && VQ_HasFeature(feature)) return false;
        } else if (!*feature || !VQ_HasFeature(feature)) {
            return false;
        }
        if (!comma) return true;
        entry = comma + 1;
    }
    // Reached when 32 entries held and more follow; the rest are not tested.
    return true;
}

// Profile values until the game's profiles answer: one map for the run, keyed by the three names.
std::map<std::string, std::string>& ProfileMemory() {
    static std::map<std::string, std::string> values;
    return values;
}

// The separator keeps names from running together: "ab" and "c" give a different key from "a" and
// "bc". Null names count as empty. With a null attribute the key ends in a separator, which makes
// it the common prefix of all the node's values.
std::string ProfileKey(const char* section, const char* node, const char* attribute) {
    std::string key = section ? section : "";
    key += '\x1f';
    key += node ? node : "";
    key += '\x1f';
    if (attribute) key += attribute;
    return key;
}

}  // namespace

// Replaces the whole table, so slots left null in the new one lose their earlier functions. The
// struct is copied and the caller need not keep it.
void VQI_SetUIGameHooks(const vq_ui_game_hooks_t* hooks) {
    if (hooks)
        g_hooks = *hooks;
    else
        g_hooks = vq_ui_game_hooks_t();
}

// This is the live table, not a copy: a slot written through the pointer is used from the next
// call.
vq_ui_game_hooks_t* VQI_GetUIGameHooks() { return &g_hooks; }

bool VQI_UICheckFeatureList(const char* list) {
    if (g_hooks.CheckFeatureList) return g_hooks.CheckFeatureList(list);
    ReportMissing(&g_check_feature_list_reported, "CheckFeatureList");
    return CheckFeatureListWithEngineFeatures(list);
}

// Clearing the map also invalidates the pointers that VQI_UIGetProfileValue returned from it.
void VQI_ResetUIGameHookReports() {
    g_check_feature_list_reported = false;
    for (std::atomic<bool>& r : g_reported) r = false;
    ProfileMemory().clear();
}

void VQI_UIPreInitialise() {
    if (g_hooks.PreInitialise)
        g_hooks.PreInitialise();
    else
        ReportMissing(&g_reported[R_PRE_INITIALISE], "PreInitialise");
}

bool VQI_UISupportsControlInterface(const char* name) {
    if (g_hooks.SupportsControlInterface) return g_hooks.SupportsControlInterface(name);
    ReportMissing(&g_reported[R_CONTROL_INTERFACE], "SupportsControlInterface");
    // The comparison is exact and case-sensitive, and a null name is unsupported.
    return name && (strcmp(name, "MOUSE") == 0 || strcmp(name, "KEYBOARD") == 0);
}

void VQI_UICloudUpdate(float seconds) {
    if (g_hooks.CloudUpdate)
        g_hooks.CloudUpdate(seconds);
    else
        ReportMissing(&g_reported[R_CLOUD], "CloudUpdate");
}

void VQI_UIProfileReadyCheck(float seconds) {
    if (g_hooks.ProfileReadyCheck)
        g_hooks.ProfileReadyCheck(seconds);
    else
        ReportMissing(&g_reported[R_PROFILE_CHECK], "ProfileReadyCheck");
}

bool VQI_UIProfilePlatformEvent(const vq_event_t* event) {
    if (g_hooks.ProfilePlatformEvent) return g_hooks.ProfilePlatformEvent(event);
    ReportMissing(&g_reported[R_PROFILE_EVENT], "ProfilePlatformEvent");
    // False leaves the event to the caller, as nothing here took it.
    return false;
}

bool VQI_UIAnyGamepadConnected() {
    if (g_hooks.AnyGamepadConnected) return g_hooks.AnyGamepadConnected();
    ReportMissing(&g_reported[R_GAMEPADS], "AnyGamepadConnected");
    // Looks at key codes 800, 864, 928 and 992, and any nonzero state counts as connected.
    for (int pad = 0; pad < 4; ++pad)
        if (VQ_GetKeyState(kGamepadPresent + 64 * pad) != 0) return true;
    return false;
}

bool VQI_UIAutomaticPlayerEnabled() {
    if (g_hooks.AutomaticPlayerEnabled) return g_hooks.AutomaticPlayerEnabled();
    ReportMissing(&g_reported[R_AUTO_PLAYER], "AutomaticPlayerEnabled");
    return false;
}

void VQI_UIAutomaticPlayerUpdate(float seconds) {
    // Asking for the switch first also reports a missing player, so a missing update slot needs no
    // report of its own.
    if (VQI_UIAutomaticPlayerEnabled() && g_hooks.AutomaticPlayerUpdate) g_hooks.AutomaticPlayerUpdate(seconds);
}

bool VQI_UIAutomaticPlayerEvent(const vq_event_t* event) {
    // The switch is not consulted here, so the hook gets events even while the player is disabled.
    return g_hooks.AutomaticPlayerEvent && g_hooks.AutomaticPlayerEvent(event);
}

void VQI_UIAutomaticPlayerDraw() {
    if (g_hooks.AutomaticPlayerDraw) g_hooks.AutomaticPlayerDraw();
}

void VQI_UINewsUpdate(float seconds) {
    if (g_hooks.NewsUpdate)
        g_hooks.NewsUpdate(seconds);
    else
        ReportMissing(&g_reported[R_NEWS], "NewsUpdate");
}

void VQI_UIAchievementsUpdate(float seconds) {
    if (g_hooks.AchievementsUpdate)
        g_hooks.AchievementsUpdate(seconds);
    else
        ReportMissing(&g_reported[R_ACHIEVEMENTS], "AchievementsUpdate");
}

void VQI_UIAchievementsDraw() {
    if (g_hooks.AchievementsDraw)
        g_hooks.AchievementsDraw();
    else
        ReportMissing(&g_reported[R_ACHIEVEMENTS], "AchievementsUpdate");
}

bool VQI_UITimelineSwitchScreen(const char* list) {
    if (g_hooks.TimelineSwitchScreen) return g_hooks.TimelineSwitchScreen(list);
    ReportMissing(&g_reported[R_TIMELINE], "TimelineSwitchScreen");
    return false;
}

bool VQI_UILoadingIndicatorListener(float alpha) {
    if (g_hooks.LoadingIndicatorListener) return g_hooks.LoadingIndicatorListener(alpha);
    ReportMissing(&g_reported[R_INDICATOR], "LoadingIndicatorListener");
    return false;
}

const char* VQI_UIGetProfileValue(const char* section, const char* node, const char* attribute) {
    if (g_hooks.GetProfileValue) return g_hooks.GetProfileValue(section, node, attribute);
    ReportMissing(&g_reported[R_PROFILE_VALUES], "GetProfileValue");
    auto found = ProfileMemory().find(ProfileKey(section, node, attribute));
    // The pointer leads into the stored string, so it holds only until that value is set again,
    // removed or reset. Null means the value was never set or has been removed.
    return found == ProfileMemory().end() ? nullptr : found->second.c_str();
}

void VQI_UISetProfileValue(const char* section, const char* node, const char* attribute, const char* value) {
    if (g_hooks.SetProfileValue) {
        g_hooks.SetProfileValue(section, node, attribute, value);
        return;
    }
    ReportMissing(&g_reported[R_PROFILE_VALUES], "GetProfileValue");
    // A null value is stored as an empty string, so reading it back gives "" and not null.
    ProfileMemory()[ProfileKey(section, node, attribute)] = value ? value : "";
}

void VQI_UIRemoveProfileNode(const char* section, const char* node) {
    if (g_hooks.RemoveProfileNode) {
        g_hooks.RemoveProfileNode(section, node);
        return;
    }
    ReportMissing(&g_reported[R_PROFILE_VALUES], "GetProfileValue");
    // The map is sorted, so all keys with this prefix lie together from lower_bound on. The prefix
    // ends in a separator, so removing node "A" leaves node "AB" alone. The erase returns the next
    // entry, which is why the loop has no increment.
    std::string prefix = ProfileKey(section, node, nullptr);
    auto& values = ProfileMemory();
    for (auto it = values.lower_bound(prefix); it != values.end() && it->first.compare(0, prefix.size(), prefix) == 0;)
        it = values.erase(it);
}

const char* VQI_UIGetSpecialAbilityName(int player) {
    if (g_hooks.GetSpecialAbilityName) return g_hooks.GetSpecialAbilityName(player);
    ReportMissing(&g_reported[R_ABILITY], "GetSpecialAbilityName");
    // An empty string rather than null lets the caller use the result as text without a check.
    return "";
}

int VQI_UIGetLevelTimeMs() {
    if (g_hooks.GetLevelTimeMs) return g_hooks.GetLevelTimeMs();
    ReportMissing(&g_reported[R_LEVEL_TIME], "GetLevelTimeMs");
    // About 12.4 days in milliseconds, which still fits a 32-bit int, so tests for a minimum level
    // time pass.
    return 1 << 30;
}

void VQI_UIOnUserSignedOut() {
    if (g_hooks.OnUserSignedOut)
        g_hooks.OnUserSignedOut();
    else
        ReportMissing(&g_reported[R_SIGNED_OUT], "OnUserSignedOut");
}

void* VQI_UIModelGet(const char* name) {
    if (g_hooks.ModelGet) return g_hooks.ModelGet(name);
    // The only report for the model slots; without this one there is no handle for the others to
    // work on.
    ReportMissing(&g_reported[R_MODELS], "ModelGet");
    return nullptr;
}

void VQI_UIModelRelease(void* model) {
    // A null handle is ignored, so the result of a failed ModelGet may be passed here.
    if (model && g_hooks.ModelRelease) g_hooks.ModelRelease(model);
}

const char* VQI_UIModelName(void* model) {
    // A null model, an empty slot and a null answer from the hook all end up as "".
    const char* name = model && g_hooks.ModelName ? g_hooks.ModelName(model) : nullptr;
    return name ? name : "";
}

void VQI_UIModelExtent(void* model, float* width, float* height) {
    *width = *height = 0;
    // Both sizes were zeroed beforehand, so they are defined even when no hook fills them. Neither
    // pointer may be null.
    if (model && g_hooks.ModelExtent) g_hooks.ModelExtent(model, width, height);
}

void* VQI_UIModelViewCreate(void* model, const char* animation) {
    // A null result is a valid view for the destroy, refresh and draw calls below, which then do
    // nothing.
    return model && g_hooks.ModelViewCreate ? g_hooks.ModelViewCreate(model, animation) : nullptr;
}

void VQI_UIModelViewDestroy(void* view) {
    if (view && g_hooks.ModelViewDestroy) g_hooks.ModelViewDestroy(view);
}

void VQI_UIModelViewRefresh(void* view) {
    if (view && g_hooks.ModelViewRefresh) g_hooks.ModelViewRefresh(view);
}

void VQI_UIModelViewDraw(void* view, const vq_ui_model_draw_t* draw) {
    if (view && g_hooks.ModelViewDraw) g_hooks.ModelViewDraw(view, draw);
}

bool VQI_UIDrawBlurred(vq_bitmap_t* source, const vq_ui_blur_t* blur) {
    if (g_hooks.DrawBlurred) {
        g_hooks.DrawBlurred(source, blur);
        // True means only that the hook was called, since the hook itself returns no result.
        return true;
    }
    ReportMissing(&g_reported[R_SHADING], "DrawBlurred");
    return false;
}

bool VQI_UIDrawAntialiased(vq_bitmap_t* source, float x, float y, float w, float h, float scale) {
    if (g_hooks.DrawAntialiased) {
        g_hooks.DrawAntialiased(source, x, y, w, h, scale);
        // As with the blur, true tells the caller not to draw the copy itself.
        return true;
    }
    ReportMissing(&g_reported[R_ANTIALIAS], "DrawAntialiased");
    return false;
}

bool VQI_UIBlursForLowPerf() {
    if (g_hooks.BlursForLowPerf) return g_hooks.BlursForLowPerf();
    ReportMissing(&g_reported[R_LOW_PERF], "BlursForLowPerf");
    return false;
}
