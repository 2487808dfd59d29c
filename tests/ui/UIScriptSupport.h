// What the UI tests and the UI fuzzer share, without GoogleTest: UI metrics of a 1280 x 720 UI,
// the screen framework's component factory and Lua functions in small, and reading a virtual file.
#pragma once

#include <string>

#include "ui/UIMetrics.h"
#include "ui/UISet.h"
#include "ui/components/UIComp.h"

struct lua_State;

// A 1280 x 720 UI at the depths the screen drawing sets: depth scale 720, the default pixel
// projection at depth 216 between 14.9 and 576, the UI screen at (0, 0).
UIMetrics MakeTestMetrics();

// The factory of the screen framework, in small: a component of the type's kind, named, with a
// copy of the templates' "Default<Type>" when there is one, appended to the set.
UIComp* CreateTestComp(UISet* set, UISet* templates, const char* type, const char* name);

// Registers CreateComp (type, name), SetProperty (name, values...) and GetProperty (name) in
// the state; they act on the state's owner set (LuaManager user data) and its current or last
// component.
void RegisterTestUIFunctions(lua_State* state, UISet* templates);

// Writes a whole virtual file (aborts when it cannot be opened: a broken set-up).
void WriteVirtualFile(const char* path, const std::string& text);
// Reads a whole virtual file ("<missing>" when it cannot be opened).
std::string ReadVirtualFile(const char* path);
