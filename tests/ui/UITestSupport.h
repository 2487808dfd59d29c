// Test set-up of the UI components: the front end on the recording renderer (GraphicsTest), the
// file systems for written layouts (mem://), UI metrics of a 1280 x 720 UI drawn with the
// graphics service's default projection, a templates set with the "Default" templates, a UI set
// "ui/test.lua" and a Lua state whose CreateComp, SetProperty and GetProperty act on that set,
// as the screen framework's functions do.
#pragma once

#include <string>

#include "GraphicsTestSupport.h"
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
// the state; they act on the state's owner set (LuaManager user data) and its last component.
void RegisterTestUIFunctions(lua_State* state, UISet* templates);

// Reads a whole virtual file.
std::string ReadVirtualFile(const char* path);

class UITest : public GraphicsTest {
protected:
    void SetUp() override;
    void TearDown() override;

    UIComp* Make(const char* name, const char* type = "Unknown");
    // Runs Lua text in the state (SetProperty lines act on the last component made); true on success.
    bool Run(const std::string& text);
    // Makes `component` the one SetProperty lines act on and runs the text.
    bool Set(UIComp* component, const std::string& text);
    // The component's WriteScript block.
    std::string Write(UIComp* component);

    lua_State* L = nullptr;
    UISet set_{"ui/test.lua"};
    UISet templates_{"ui/templates.lua"};
    std::string res_;
};
