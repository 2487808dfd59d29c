// Test set-up of the UI components: the front end on the recording renderer (GraphicsTest), the
// file systems for written layouts (mem://), the test UI metrics, a templates set with the
// "Default" template, a UI set "ui/test.lua" and a Lua state whose CreateComp, SetProperty and
// GetProperty act on that set, as the screen framework's functions do.
#pragma once

#include <string>

#include "GraphicsTestSupport.h"
#include "UIScriptSupport.h"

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
