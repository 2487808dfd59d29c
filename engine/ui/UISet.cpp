/*
 * Holds the components of one UI layout: it fills the list, finds them by name, applies their
 * cache modes as the screen is entered and left, writes them back as a script and takes them out
 * again. Once the screen manager runs, the destructor unlinks components from cursors and editor
 * and hands them over for deferred deletion; otherwise it deletes them on the spot. The set's Lua
 * state points back to the set, which is how script code finds its owner. The entered flag pairs
 * the enter and leave steps, so a repeated call does nothing.
 */
#include "ui/UISet.h"

#include <stdio.h>
#include <sys/stat.h>

#include <atomic>
#include <string>
#include <string.h>
#include <strings.h>

#include "core/CoreServices.h"
#include "core/Log.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "script/LuaManager.h"
#include "script/LuaScriptInterface.h"
#include "ui/Screen.h"
#include "ui/ScreenManager.h"
#include "ui/components/UIComp.h"

namespace {

// Not owned here: the setter stores the pointer and deletes neither the old set nor the new.
UISet* g_templates = nullptr;
std::atomic<bool> g_templates_reported{false};

}  // namespace

UISet::~UISet() {
    // Once the screen manager runs, cursors and the editor may still point to the components.
    bool running = ScreenManager::IsRunning();
    if (running) {
        for (int i = components.Count() - 1; i >= 0; --i) RemoveComp(components[i]);
    }
    Clear();
    if (lua_state) {
        // The back pointer goes before the state closes: finalizers that Lua runs while closing
        // then get null from VQI_GetScriptUISet instead of a half-destroyed set.
        LuaManager::SetStateUserData(lua_state, nullptr);
        LuaManager::CloseState(lua_state);
        lua_state = nullptr;
    }
    if (running && ScreenManager::Data().loading_ui_set == this) ScreenManager::Data().loading_ui_set = nullptr;
}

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
    // The component's ui_set is cleared just when it still names this set, so one that has since
    // been added elsewhere keeps its new owner.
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

UIComp* UISet::GetCompByIndex(int index) const {
    return index >= 0 && index < components.Count() ? components[index] : nullptr;
}

void UISet::LoadEventScript(const char* file) {
    event_script.Set(file ? file : "");
    if (!lua_state) return;
    LuaManager::ExecLuaFile(lua_state, file);
    // The order must match UISet::Handler entry for entry, since the index of a name is the
    // handler it sets: kNames[8] is "OnUpdate" and ON_UPDATE is 8.
    static const char* const kNames[HANDLER_COUNT] = {"OnCursorEnter", "OnDrawComp",
                                                      "OnMouseDown",   "OnMouseUp",
                                                      "OnKeyDown",     "OnKeyUp",
                                                      "OnEnter",       "OnLeave",
                                                      "OnUpdate",      "OnDraw",
                                                      "OnClick",       "OnCustomEvent",
                                                      "OnSocialEvent", "OnUpdateLocalizations",
                                                      "OnBackAction"};
    for (int i = 0; i < HANDLER_COUNT; ++i) handlers[i] = LuaManager::HasFunction(lua_state, kNames[i]);
}

nString UISet::GetDefaultEventScriptFilename() const {
    if (file_name.IsEmpty()) {
        VQ_Log(1, "UISet::GetDefaultEventScriptFilename error: name is null.");
        return nString("");
    }
    const char* text = file_name.Get();
    size_t length = strlen(text);
    // "ui/x.lua" has 8 characters and keeps 4, giving "ui/x-events.lua"; a name without the ending
    // is used whole.
    if (length >= 4 && strcmp(text + length - 4, ".lua") == 0) length -= 4;
    return nString::CreateFormatted("%.*s-events.lua", (int)length, text);
}

void UISet::WriteLayout(vq_file_t* file) {
    nString line = nString::CreateFormatted("-- %s\n\n", file_name.Get());
    VQ_FileSystem_WriteFile(line.Get(), (uint32_t)line.Length(), file);
    if (!event_script.IsEmpty()) {
        // The default name goes out as a Lua comment, so running the saved layout makes no
        // UIEvents call for it; another name is written as a call.
        if (event_script == GetDefaultEventScriptFilename())
            line = nString::CreateFormatted("-- using default named events script '%s'\n\n", event_script.Get());
        else
            line = nString::CreateFormatted("UIEvents (\"%s\");\n\n", event_script.Get());
        VQ_FileSystem_WriteFile(line.Get(), (uint32_t)line.Length(), file);
    }
    for (int i = 0; i < components.Count(); ++i) {
        if (components[i]->dynamic) continue;
        components[i]->WriteScript(file);
        VQ_FileSystem_WriteFile("\n", 1, file);
    }
    // Written after the components, so the named one has been made by the time the script sets the
    // property.
    if (screen && screen->selector_on_enter) {
        line = nString::CreateFormatted(
            "\n-- Screen Properties\n\nSetActiveScreenProperty (\"selector_on_enter\", \"%s\");\n\n",
            screen->selector_on_enter->name.Get());
        VQ_FileSystem_WriteFile(line.Get(), (uint32_t)line.Length(), file);
    }
}

bool VQI_WriteDataFile(const char* path, const char* data, size_t length) {
    if (!path) return false;
    nString host;
    if (strncmp(path, "res://", 6) != 0 || !VQFileSystem::GetHostPath(path, &host)) {
        vq_file_t* file = VQ_FileSystem_OpenFile(path, "wb");
        if (!file) return false;
        if (length) VQ_FileSystem_WriteFile(data, (uint32_t)length, file);
        return VQFileSystem::CloseFileChecked(file) != 0;
    }
    // The game's data folder is read-only to the file system; the developer tools write the
    // host file behind it, making its folders.
    std::string folder = host.Get();
    // Starting at 1 skips the root slash. For "/a/b/c.lua" this makes "/a" and then "/a/b"; mkdir
    // just fails on a folder that exists, and a folder that could not be made shows up when fopen
    // fails.
    for (size_t at = folder.find('/', 1); at != std::string::npos; at = folder.find('/', at + 1)) {
        std::string part = folder.substr(0, at);
        mkdir(part.c_str(), 0755);
    }
    FILE* out = fopen(host.Get(), "wb");
    if (!out) return false;
    bool ok = fwrite(data, 1, length, out) == length;
    // fclose stands first so the file is closed even after a short write, and its result counts
    // because buffered bytes may be written just then.
    return fclose(out) == 0 && ok;
}

bool UISet::Save(const char* file) {
    if (!file) return false;
    // The package folder holding the file, or the base package for a new one.
    nString path = nString::CreateFormatted("res://base/%s", file);
    vq_string_list_t* paths = VQ_FileSystem_GetSearchPaths();
    if (paths) {
        // The first search path that has the file wins, so an existing layout is written back
        // where it is found.
        for (int i = 0; i < paths->count; ++i) {
            nString candidate = nString::CreateFormatted("%s%s", paths->items[i], file);
            if (VQ_FileSystem_FileExists(candidate.Get())) {
                path = candidate;
                break;
            }
        }
        VQ_FreeStringList(paths);
    }
    // The text is made in memory and written at once.
    vq_file_t* text = VQ_FileSystem_OpenFile("mem://uiset-save.lua", "w");
    if (!text) return false;
    WriteLayout(text);
    VQ_FileSystem_CloseFile(text);
    std::string bytes;
    if (vq_file_t* in = VQ_FileSystem_OpenFile("mem://uiset-save.lua", "rb")) {
        char buffer[4096];
        uint32_t got;
        while ((got = VQ_FileSystem_ReadFile(buffer, sizeof buffer, in)) > 0) bytes.append(buffer, got);
        VQ_FileSystem_CloseFile(in);
    }
    VQ_FileSystem_DeleteFile("mem://uiset-save.lua");
    if (!VQI_WriteDataFile(path.Get(), bytes.data(), bytes.size())) {
        VQ_Log(1, "Unable to save to file '%s'.", path.Get());
        return false;
    }
    VQ_Log(0, "Exporting UISet to '%s'..", path.Get());
    return true;
}

// Works in two passes: the bitmaps are loaded first, then every layout is refreshed, including
// those of components that loaded nothing.
void UISet::ApplyCacheModeOnEnter() {
    if (entered) return;
    bool loaded = false;
    for (int i = 0; i < components.Count(); ++i) {
        UIComp* c = components[i];
        if ((c->cache_mode == UI_CACHE_LOAD_ON_ENTER || c->cache_mode == UI_CACHE_LOAD_ON_ENTER_RELEASE_ON_LEAVE) &&
            c->has_bitmap && c->features_enabled) {
            c->OnScreenEnterLeave(UI_SCREEN_ENTER);
            loaded = true;
        }
    }
    if (loaded) ScreenManager::Data().zero_next_step = true;
    for (int i = 0; i < components.Count(); ++i) components[i]->RefreshLayout();
    entered = true;
}

// Undoes just the release-on-leave mode; components in UI_CACHE_LOAD_ON_ENTER get no leave call
// here and are asked to load again at the next enter.
void UISet::ApplyCacheModeOnLeave() {
    if (!entered) return;
    for (int i = 0; i < components.Count(); ++i) {
        UIComp* c = components[i];
        if (c->cache_mode == UI_CACHE_LOAD_ON_ENTER_RELEASE_ON_LEAVE && c->has_bitmap && c->features_enabled)
            c->OnScreenEnterLeave(UI_SCREEN_LEAVE);
    }
    entered = false;
}

void UISet::RefreshLayouts() {
    for (int i = 0; i < components.Count(); ++i) {
        components[i]->UpdateScaleFactor();
        components[i]->RefreshLayout();
    }
}

void UISet::UpdateLocalizations(Screen*) {
    if (Has(ON_UPDATE_LOCALIZATIONS)) LuaManager::CallFunction(lua_state, "OnUpdateLocalizations");
    for (int i = 0; i < components.Count(); ++i) {
        if (components[i]->localize) components[i]->UpdateLocalizations();
    }
}

void UISet::RemoveComp(UIComp* component) {
    if (!component || !components.Remove(component)) return;
    for (int i = 0; i < components.Count(); ++i) {
        // Children move up to the removed component's own parent: with A over B over C, removing B
        // leaves C under A.
        if (components[i]->parent == component) components[i]->parent = component->parent;
    }
    ScreenManagerData& m = ScreenManager::Data();
    for (int i = 0; i < m.cursor_count && i < UI_CURSOR_COUNT; ++i) {
        const UICursor& c = m.cursors[i];
        if (c.focus == component || c.over == component || c.locked == component) {
            ScreenManager::ResetCursors();
            break;
        }
    }
    if (m.editor_hover_comp == component) m.editor_hover_comp = nullptr;
    if (m.editor_selected_comp == component) m.editor_selected_comp = nullptr;
    if (current_component == component) current_component = nullptr;
    component->ui_set = nullptr;
    ScreenManager::DeferDelete(component);
}

// Cursors are reset once up front rather than tested per component. The backward loop keeps the
// remaining indexes right as RemoveAt closes gaps.
void UISet::RemoveDynamicComps() {
    ScreenManager::ResetCursors();
    for (int i = components.Count() - 1; i >= 0; --i) {
        UIComp* c = components[i];
        if (!c->dynamic) continue;
        components.RemoveAt(i);
        // On an entered set the component gets its leave call now, because ApplyCacheModeOnLeave
        // will no longer find it in the list.
        if (entered) c->OnScreenEnterLeave(UI_SCREEN_LEAVE);
        if (current_component == c) current_component = nullptr;
        c->ui_set = nullptr;
        ScreenManager::DeferDelete(c);
    }
}

UISet* VQI_GetUITemplates() {
    // The exchange is reached just while no set is stored, and nothing clears the flag, so the
    // message appears at most once.
    if (!g_templates && !g_templates_reported.exchange(true))
        VQ_Log(1, "UI templates are not available yet: no screen manager has loaded ui/templates.lua.");
    return g_templates;
}

void VQI_SetUITemplates(UISet* templates) { g_templates = templates; }

UISet* VQI_GetScriptUISet(lua_State* state) {
    return state ? static_cast<UISet*>(LuaManager::GetStateUserData(state)) : nullptr;
}

// The text belongs to the set, so it must not be kept beyond the set's life.
const char* VQI_ScriptUIFileName(lua_State* state) {
    UISet* set = VQI_GetScriptUISet(state);
    return set ? set->file_name.Get() : "unknown";
}
