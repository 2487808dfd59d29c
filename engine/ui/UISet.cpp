#include "ui/UISet.h"

#include <atomic>
#include <string.h>
#include <strings.h>

#include "core/Log.h"
#include "script/LuaManager.h"
#include "ui/components/UIComp.h"

namespace {

UISet* g_templates = nullptr;
std::atomic<bool> g_templates_reported{false};

}  // namespace

UISet::~UISet() { Clear(); }

void UISet::Clear() {
    for (int i = 0; i < components.Count(); ++i) {
        components[i]->ui_set = nullptr;
        delete components[i];
    }
    components.Clear();
    current_component = nullptr;
}

void UISet::Add(UIComp* component) {
    if (!component) return;
    components.Add(component);
    component->ui_set = this;
    component->screen = screen;
}

void UISet::Remove(UIComp* component) {
    if (components.Remove(component) && component->ui_set == this) component->ui_set = nullptr;
    if (current_component == component) current_component = nullptr;
}

UIComp* UISet::FindComp(const char* name) const {
    if (!name) return nullptr;
    for (int i = 0; i < components.Count(); ++i) {
        if (strcmp(components[i]->name.Get(), name) == 0) return components[i];
    }
    return nullptr;
}

UIComp* UISet::FindCompNoCase(const char* name) const {
    if (!name) return nullptr;
    for (int i = 0; i < components.Count(); ++i) {
        if (strcasecmp(components[i]->name.Get(), name) == 0) return components[i];
    }
    return nullptr;
}

UISet* VQI_GetUITemplates() {
    if (!g_templates && !g_templates_reported.exchange(true))
        VQ_Log(1, "UI templates are not available yet: no screen manager has loaded ui/templates.lua.");
    return g_templates;
}

void VQI_SetUITemplates(UISet* templates) { g_templates = templates; }

UISet* VQI_GetScriptUISet(lua_State* state) {
    return state ? static_cast<UISet*>(LuaManager::GetStateUserData(state)) : nullptr;
}

const char* VQI_ScriptUIFileName(lua_State* state) {
    UISet* set = VQI_GetScriptUISet(state);
    return set ? set->file_name.Get() : "unknown";
}
