/*
 * Lets Lua test scripts create UI components and read or change their properties, and moves whole
 * texts in and out of virtual files. RegisterTestUIFunctions keeps the template set in a file-wide
 * pointer and binds three functions to a state. Those functions find the UI set through the user
 * data LuaManager holds for the state, so it has to be set before a script runs; without it they
 * do nothing.
 */
#include "UIScriptSupport.h"

#include <stdlib.h>
#include <string.h>

#include <lua5.1/lua.hpp>

#include "filesystem/FileSystemService.h"
#include "graphics/HighLevelRenderer.h"
#include "script/LuaManager.h"
#include "ui/components/UIWidget.h"

namespace {

// Shared by all Lua states: the latest registration replaces the set for earlier states too, and
// the set has to outlive the scripts that call CreateComp.
UISet* g_templates = nullptr;

UISet* OwnerSet(lua_State* L) { return static_cast<UISet*>(LuaManager::GetStateUserData(L)); }

int L_CreateComp(lua_State* L) {
    UISet* set = OwnerSet(L);
    if (set) CreateTestComp(set, g_templates, lua_tostring(L, 1), lua_tostring(L, 2));
    return 0;
}

// An explicit current component wins over the last one added; with neither, the result is null and
// the callers do nothing.
UIComp* Target(lua_State* L) {
    UISet* set = OwnerSet(L);
    if (!set) return nullptr;
    if (set->current_component) return set->current_component;
    return set->components.Count() ? set->components.Last() : nullptr;
}

int L_SetProperty(lua_State* L) {
    UIComp* component = Target(L);
    const char* name = lua_tostring(L, 1);
    // A negative result becomes a Lua error, which ends the running script, while a missing
    // component or name is ignored silently.
    if (component && name && component->SetProperty(name, L) < 0) lua_pushstring(L, "unknown"), lua_error(L);
    return 0;
}

int L_GetProperty(lua_State* L) {
    UIComp* component = Target(L);
    const char* name = lua_tostring(L, 1);
    // The property's return value is passed on as the number of Lua results.
    return component && name ? component->GetProperty(name, L) : 0;
}

}  // namespace

UIMetrics MakeTestMetrics() {
    UIMetrics m;
    m.screen_width = 1280;
    m.screen_height = 720;
    m.depth_scale = 720;
    HighLevelRenderer h;
    h.depth_near = 720 * 0.02f + 0.5f;
    h.depth_default = 720 * 0.3f;
    h.depth_far = 720 * 0.8f;
    float projection[16];
    h.DefaultProjection(1280, 720, projection);
    VQI_SetUIProjection(&m, projection, 1280, 720);
    return m;
}

UIComp* CreateTestComp(UISet* set, UISet* templates, const char* type, const char* name) {
    int32_t kind = GetUICompTypeFromString(type);
    UIComp* component = UIWidget_Create(kind);
    // Types without a widget class of their own fall back to the plain component, so the result is
    // never null.
    if (!component) component = new UIComp();
    component->name.Set(name ? name : "");
    component->kind = kind;
    std::string default_name = std::string("Default") + GetUICompTypeString(component->kind);
    UIComp* found = templates ? templates->FindCompNoCase(default_name.c_str()) : nullptr;
    // The template is looked up before the new component joins the set, so it cannot find itself
    // even when both sets are the same.
    if (found && found != component) component->CopyFrom(found);
    set->Add(component);
    return component;
}

void RegisterTestUIFunctions(lua_State* state, UISet* templates) {
    g_templates = templates;
    lua_register(state, "CreateComp", L_CreateComp);
    lua_register(state, "SetProperty", L_SetProperty);
    lua_register(state, "GetProperty", L_GetProperty);
}

void WriteVirtualFile(const char* path, const std::string& text) {
    vq_file_t* file = VQ_FileSystem_OpenFile(path, "w");
    if (!file) abort();
    // Empty text skips the write, but the file is still opened and closed.
    if (!text.empty()) VQ_FileSystem_WriteFile(text.data(), (uint32_t)text.size(), file);
    VQ_FileSystem_CloseFile(file);
}

std::string ReadVirtualFile(const char* path) {
    vq_file_t* file = VQ_FileSystem_OpenFile(path, "rb");
    if (!file) return "<missing>";
    std::string text;
    // Reads in pieces of up to 4096 bytes and appends by count, so zero bytes inside the file
    // survive.
    char buffer[4096];
    uint32_t got;
    while ((got = VQ_FileSystem_ReadFile(buffer, sizeof buffer, file)) > 0) text.append(buffer, got);
    VQ_FileSystem_CloseFile(file);
    return text;
}
