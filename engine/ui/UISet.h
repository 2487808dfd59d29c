// A UI set: the components one layout script made, in drawing order, with the file they came
// from and whether their screen is entered. The screen framework makes, runs and saves sets;
// the components read them for parents, templates and the names in their messages.
#pragma once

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
    // Deletes the components.
    ~UISet();
    void Clear();

    // Appends a component (the set takes it) and sets its set and screen.
    void Add(UIComp* component);
    // Removes the component from the list without deleting it.
    void Remove(UIComp* component);
    // The component of exactly that name, or null.
    UIComp* FindComp(const char* name) const;
    // The same, compared without regard to case (templates).
    UIComp* FindCompNoCase(const char* name) const;

    nString file_name;  // "ui/x.lua"; quoted by the components' messages
    nArray<UIComp*> components;
    Screen* screen = nullptr;
    bool entered = false;  // between the screen's enter step and its leave step
    UIComp* current_component = nullptr;
};

// The templates set ("ui/templates.lua"), kept by the screen manager; null until one is set,
// which the first asking logs once.
UISet* VQI_GetUITemplates();
void VQI_SetUITemplates(UISet* templates);

// The UI set of the layout or screen script running in this Lua state (its owner), or null.
UISet* VQI_GetScriptUISet(lua_State* state);
// Its file name, "unknown" without one.
const char* VQI_ScriptUIFileName(lua_State* state);
