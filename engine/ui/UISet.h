// A UI set: the components one layout script made, in drawing order, with the file they came
// from, its own Lua state (in which the layout and its events script run), which Lua handlers the
// events script defines and whether their screen is entered (the cache modes on enter applied).
// The screen framework makes, runs and saves sets; the components read them for parents,
// templates and the names in their messages.
#pragma once

#include <stddef.h>

#include "core/nArray.h"
#include "core/nString.h"

struct lua_State;
class Screen;
class UIComp;

class UISet {
public:
    UISet() = default;
    explicit UISet(const char* file) : file_name(file) {}
    UISet(const UISet&) = delete;
    UISet& operator=(const UISet&) = delete;
    // Removes every component (deferred through the screen manager once it runs: cursors may
    // still point to them) and closes the Lua state.
    ~UISet();
    // Deletes the components at once (sets no screen manager knows of).
    void Clear();

    // Appends a component (the set takes it) and sets its set and screen.
    void Add(UIComp* component);
    // Removes the component from the list without deleting it.
    void Remove(UIComp* component);
    // The component of exactly that name, or null.
    UIComp* FindComp(const char* name) const;
    // The same, compared without regard to case (templates).
    UIComp* FindCompNoCase(const char* name) const;
    int GetNumberOfComps() const { return components.Count(); }
    UIComp* GetCompByIndex(int index) const;

    // Runs the events script in the set's state and reads which handlers it defines.
    void LoadEventScript(const char* file);
    // The name with ".lua" replaced by "-events.lua".
    nString GetDefaultEventScriptFilename() const;
    // Writes the set back as a layout script.
    bool Save(const char* file);
    // The layout script text Save writes (without the file's path logic).
    void WriteLayout(struct vq_file_t* file);
    void ApplyCacheModeOnEnter();
    void ApplyCacheModeOnLeave();
    void RefreshLayouts();
    void UpdateLocalizations(Screen* screen);
    // Takes the component out of the set; its deletion is always deferred to the screen manager.
    void RemoveComp(UIComp* component);
    void RemoveDynamicComps();

    nString file_name;  // "ui/x.lua"; quoted by the components' messages
    nArray<UIComp*> components;
    Screen* screen = nullptr;
    bool entered = false;  // the cache modes on enter are applied and not yet undone
    UIComp* current_component = nullptr;
    nString event_script;  // empty until one is loaded
    lua_State* lua_state = nullptr;
    int memory_estimate = 0;

    // Lua handlers the events script defines.
    enum Handler {
        ON_CURSOR_ENTER,
        ON_DRAW_COMP,
        ON_MOUSE_DOWN,
        ON_MOUSE_UP,
        ON_KEY_DOWN,
        ON_KEY_UP,
        ON_ENTER,
        ON_LEAVE,
        ON_UPDATE,
        ON_DRAW,
        ON_CLICK,
        ON_CUSTOM_EVENT,
        ON_SOCIAL_EVENT,
        ON_UPDATE_LOCALIZATIONS,
        ON_BACK_ACTION,
        HANDLER_COUNT
    };
    bool handlers[HANDLER_COUNT] = {};
    bool Has(Handler handler) const { return lua_state && handlers[handler]; }
};

// Writes a whole file for the developer tools: a res:// path goes to the host file behind the
// read-only data folder (its folders made), any other path through the file system. True when
// every byte was written.
bool VQI_WriteDataFile(const char* path, const char* data, size_t length);

// The templates set ("ui/templates.lua"), kept by the screen manager; null until one is set,
// which the first asking logs once.
UISet* VQI_GetUITemplates();
void VQI_SetUITemplates(UISet* templates);

// The UI set of the layout or screen script running in this Lua state (its owner), or null.
UISet* VQI_GetScriptUISet(lua_State* state);
// Its file name, "unknown" without one.
const char* VQI_ScriptUIFileName(lua_State* state);
