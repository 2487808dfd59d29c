// The nine-patch panel, ruler and rectangle; the scriptable component's script and custom
// properties.
#include <lua5.1/lua.hpp>

#include "WidgetTestSupport.h"
#include "script/LuaManager.h"
#include "ui/components/UICompPanels.h"
#include "ui/components/UICompScriptable.h"

class PanelsTest : public WidgetTest {};

TEST_F(PanelsTest, NinePatchCutsStretchTheMiddle) {
    WriteTga("ui/panel.tga", 100, 100);
    UICompNinePatch* p = MakeWidget<UICompNinePatch>("NinePatch", "P");
    ASSERT_TRUE(
        Set(p, "SetProperty('ninepatch.bitmap', 'ui/panel.tga') SetProperty('ninepatch.client_size', 200, 60)"));
    float xs[4], ys[4];
    p->GetCuts(xs, ys);
    // No border is set by the test, so these cuts rest on the component's default of 10: 200 - 10
    // = 190 across and 60 - 10 = 50 down.
    const float expected_x[4] = {0, 10, 190, 200};
    const float expected_y[4] = {0, 10, 50, 60};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(xs[i], expected_x[i]) << i;
        EXPECT_FLOAT_EQ(ys[i], expected_y[i]) << i;
    }
    EXPECT_FLOAT_EQ(p->unscaled_width, 200);
    p->SetSize(5, 5);  // never below the two borders
    // Each axis is raised to 10 + 10 = 20, and the raised size, not the 5 asked for, is what the
    // layout saves below.
    EXPECT_EQ(p->client_width, 20);
    EXPECT_EQ(p->client_height, 20);
    std::string layout = Write(p);
    // The match includes the space before the bracket, the semicolon and the line end, so a change
    // in the writer's format fails here too.
    EXPECT_NE(layout.find("SetProperty (\"ninepatch.bitmap\", \"ui/panel.tga\");\n"), std::string::npos) << layout;
    EXPECT_NE(layout.find("SetProperty (\"ninepatch.client_size\", 20, 20);\n"), std::string::npos) << layout;
}

TEST_F(PanelsTest, NinePatchWithoutBitmapIsOneByOne) {
    UICompNinePatch* p = MakeWidget<UICompNinePatch>("NinePatch", "P");
    p->RefreshLayout();
    EXPECT_FLOAT_EQ(p->unscaled_width, 1);
    ASSERT_TRUE(Set(p, "SetProperty('ninepatch.bitmap', 'ui/none.tga')"));
    // A bitmap file that is not there still leaves a bitmap object behind, recognised by this
    // name, so the pointer is not null here.
    EXPECT_STREQ(p->bitmap->name, "!NONE");
    // An unknown property does not fail the script: the call succeeds and the log carries one
    // report.
    ASSERT_TRUE(Set(p, "SetProperty('ninepatch.x', 1)"));
    EXPECT_EQ(CountLog("UICompNinePatch::SetProperty: Unknown Property 'ninepatch.x'"), 1);
}

TEST_F(PanelsTest, RulerOrientationAndRectangleSize) {
    UICompRuler* r = MakeWidget<UICompRuler>("Ruler", "R");
    ASSERT_TRUE(Set(r, "SetProperty('ruler.client_width', 100) SetProperty('ruler.client_height', 20)"));
    // The longer side decides: 100 x 20 is horizontal, and 20 x 100 is not.
    EXPECT_TRUE(r->IsHorizontal());
    ASSERT_TRUE(Set(r, "SetProperty('ruler.client_width', 20) SetProperty('ruler.client_height', 100)"));
    EXPECT_FALSE(r->IsHorizontal());
    EXPECT_NE(Write(r).find("SetProperty (\"ruler.client_width\", 20);\n"), std::string::npos) << Write(r);

    UICompRectangle* rect = MakeWidget<UICompRectangle>("Rectangle", "Q");
    ASSERT_TRUE(Set(rect, "SetProperty('rectangle.rect_height', 10)"));
    // The width was never set: the drawn width falls back to 16 times the dynamic scale, while the
    // unscaled width stays 0.
    EXPECT_FLOAT_EQ(rect->width, 16 * rect->dynamic_scale);
    EXPECT_FLOAT_EQ(rect->unscaled_width, 0);
    ASSERT_TRUE(Set(rect, "SetProperty('rectangle.nope', 1)"));
    EXPECT_EQ(CountLog("UICompRectangle::SetProperty: Unknown Property 'rectangle.nope' for UIComp 'Q'"), 1);
}

namespace {

// A plain Lua C function cannot capture the test's local component, so this pointer carries it. It
// is set once the component exists and cleared in TearDown.
UICompScriptable* g_peeked = nullptr;

// What the component's dictionary holds for "color" while the script's handler runs.
int L_PeekColor(lua_State* state) {
    const char* value = g_peeked ? g_peeked->GetCustomProperty("color") : nullptr;
    // The marker keeps a missing value apart from an empty string when the test compares.
    lua_pushstring(state, value ? value : "<none>");
    return 1;
}

}  // namespace

class ScriptableTest : public WidgetTest {
protected:
    void TearDown() override {
        // The set is emptied while the Lua manager is still up, since its components hold script
        // states of their own; the base fixture's teardown comes last.
        set_.Clear();
        g_peeked = nullptr;
        LuaManager::ResetForTests();
        WidgetTest::TearDown();
    }
};

TEST_F(ScriptableTest, CustomPropertyHandlerRunsBeforeTheValueIsStored) {
    // The script calls PeekColor, so the function is registered before the script is loaded into
    // its state.
    LuaManager::AddLuaFunction("PeekColor", L_PeekColor);
    WriteText("ui/clock.lua",
              "runs = (runs or 0) + 1\n"
              "function OnCustomPropertySet(name, value) seen = name .. '=' .. value; before = PeekColor() end\n");
    UICompScriptable* s = MakeWidget<UICompScriptable>("Scriptable", "Clock");
    g_peeked = s;
    // The script is set before the custom property so that its handler exists when the colour
    // arrives. The select('#', ...) call counts returned values, which tells no value at all from
    // a nil.
    ASSERT_TRUE(
        Set(s,
            "SetProperty('scriptable.script', 'ui/clock.lua') SetProperty('scriptable.custom.color', 'red') "
            "c = GetProperty('scriptable.custom.color') n = select('#', GetProperty('scriptable.custom.size'))"));
    // Two states are in play: the component's own holds what its handler stored, while c and n
    // live in the test's state L.
    lua_State* own = s->script_state;
    ASSERT_NE(own, nullptr);
    lua_getglobal(own, "seen");
    EXPECT_STREQ(lua_tostring(own, -1), "color=red");
    lua_getglobal(own, "before");
    EXPECT_STREQ(lua_tostring(own, -1), "<none>");
    // The script never sets self_name; the component provides it with its own name.
    lua_getglobal(own, "self_name");
    EXPECT_STREQ(lua_tostring(own, -1), "Clock");
    // Three globals were pushed on this state, so three are popped to leave its stack as it was.
    lua_pop(own, 3);
    lua_getglobal(L, "c");
    EXPECT_STREQ(lua_tostring(L, -1), "red");
    lua_getglobal(L, "n");
    EXPECT_EQ(lua_tointeger(L, -1), 0);
    lua_pop(L, 2);
    EXPECT_TRUE(s->handlers[UICompScriptable::ON_CUSTOM_PROPERTY_SET]);
    EXPECT_FALSE(s->handlers[UICompScriptable::ON_DRAW]);
    EXPECT_TRUE(s->OnClick());  // counts as handled without a handler
    s->RefreshLayout();
    EXPECT_FLOAT_EQ(s->unscaled_width, 32);
}

TEST_F(ScriptableTest, EachScriptGetsAFreshStateAndClonesReplayTheirProperties) {
    WriteText("ui/count.lua",
              "runs = (runs or 0) + 1\ncalls = 0\nfunction OnCustomPropertySet(n, v) calls = calls + 1 end\n"
              "function OnClick() clicked = GetCurrentName and 1 or 2 end\n");
    UICompScriptable* s = MakeWidget<UICompScriptable>("Scriptable", "S");
    ASSERT_TRUE(Set(s,
                    "SetProperty('scriptable.script', 'ui/count.lua') SetProperty('scriptable.custom.a', '1') "
                    "SetProperty('scriptable.custom.b', '2')"));
    // Loading the same file a second time must not continue in the old state: there, runs would
    // become 2.
    ASSERT_TRUE(Set(s, "SetProperty('scriptable.script', 'ui/count.lua')"));
    lua_getglobal(s->script_state, "runs");
    EXPECT_EQ(lua_tointeger(s->script_state, -1), 1);
    lua_pop(s->script_state, 1);
    // The clone loads the script, which sets calls to 0, and then receives a and b again, so its
    // handler has run twice.
    UIComp* copy = s->Clone("S2");
    UICompScriptable* c = static_cast<UICompScriptable*>(copy);
    lua_getglobal(c->script_state, "calls");
    EXPECT_EQ(lua_tointeger(c->script_state, -1), 2);
    lua_pop(c->script_state, 1);
    EXPECT_STREQ(c->GetCustomProperty("b"), "2");
    std::string layout = Write(s);
    EXPECT_NE(layout.find("SetProperty (\"scriptable.custom.a\", \"1\");\n"), std::string::npos) << layout;
    // The test deletes the clone itself, after the last read of its script state.
    delete copy;
}
