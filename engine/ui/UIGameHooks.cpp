#include "ui/UIGameHooks.h"

#include <atomic>
#include <string.h>

#include "core/EngineFlags.h"
#include "core/Log.h"

namespace {

vq_ui_game_hooks_t g_hooks = {};
std::atomic<bool> g_check_feature_list_reported{false};

void ReportMissing(std::atomic<bool>* reported, const char* slot) {
    if (!reported->exchange(true)) VQ_Log(1, "UI hook '%s' has no game service yet.", slot);
}

// The product feature test over the program's feature texts: at most the first 32 entries; an
// entry longer than 511 characters ends the check with true; "!" negates; an empty entry is a
// missing feature.
bool CheckFeatureListWithEngineFeatures(const char* list) {
    if (!list) return false;
    const char* entry = list;
    for (int i = 0; i < 32; ++i) {
        const char* comma = strchr(entry, ',');
        size_t length = comma ? (size_t)(comma - entry) : strlen(entry);
        if (length > 511) return true;
        char name[512];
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
    return true;
}

}  // namespace

void VQI_SetUIGameHooks(const vq_ui_game_hooks_t* hooks) {
    if (hooks)
        g_hooks = *hooks;
    else
        g_hooks = vq_ui_game_hooks_t();
}

bool VQI_UICheckFeatureList(const char* list) {
    if (g_hooks.CheckFeatureList) return g_hooks.CheckFeatureList(list);
    ReportMissing(&g_check_feature_list_reported, "CheckFeatureList");
    return CheckFeatureListWithEngineFeatures(list);
}
