// The lines a component writes back into a layout script, and running them again.
#include <algorithm>

#include <lua5.1/lua.hpp>

#include "UITestSupport.h"
#include "graphics/Bitmaps.h"
#include "script/LuaManager.h"
#include "ui/components/UIValue.h"

namespace {

// Tests change a component through Lua property calls or by writing its fields, then compare the
// text that Write returns with the exact script lines expected. Only values that differ from the
// component's template should appear after the CreateComp line. Where the text must also work as a
// script, Rerun executes it on a fresh set and writes the result again, so equal texts show that
// nothing was lost in the round trip. All tests build on the fixture's set_ and templates_.
class LayoutScriptTest : public UITest {
protected:
    // Runs the block in a fresh Lua state on a fresh set that has the same other components, and
    // writes the component the block made.
    std::string Rerun(const std::string& block, const char* made_name) {
        UISet fresh("ui/test.lua");
        // The other components are recreated by name alone, so a parent line in the block can find
        // its target. The one called made_name is left out because the block's own CreateComp line
        // has to make it.
        for (int i = 0; i < set_.components.Count(); ++i) {
            if (set_.components[i]->name != made_name)
                CreateTestComp(&fresh, &templates_, "Unknown", set_.components[i]->name.Get());
        }
        lua_State* state = luaL_newstate();
        luaopen_base(state);
        RegisterTestUIFunctions(state, &templates_);
        // The state must know the fresh set before the block runs, because the result is read from
        // that set below.
        LuaManager::SetStateUserData(state, &fresh);
        bool ran = luaL_dostring(state, block.c_str()) == 0;
        // The error message is on the stack only after a failure, and it has to be read before
        // lua_close. A non-fatal check lets the cleanup below still run, and ASSERT_TRUE would not
        // compile in a function that returns a string.
        EXPECT_TRUE(ran) << (ran ? "" : lua_tostring(state, -1));
        LuaManager::SetStateUserData(state, nullptr);
        lua_close(state);
        // The block runs after the others were created, so its component is expected last. If the
        // block fails before creating one, this is another component, or null with an empty result
        // when there are no others.
        UIComp* made = fresh.components.Count() ? fresh.components.Last() : nullptr;
        return made ? Write(made) : "";
    }
};

TEST_F(LayoutScriptTest, AComponentLikeItsTemplateWritesOnlyItsCreateLine) {
    UIComp* b1 = Make("b1");
    EXPECT_EQ(Write(b1), "CreateComp (\"Unknown\", \"b1\");\n");
    b1->alpha = 0.3f;  // alpha is not written
    // Changes to width and fading leave no line either, so the text stays the same as before.
    b1->width = 99;
    b1->fading = true;
    EXPECT_EQ(Write(b1), "CreateComp (\"Unknown\", \"b1\");\n");
}

TEST_F(LayoutScriptTest, EachChangedValueWritesItsLine) {
    // lua is run on a new component, and line is what must follow its CreateComp line. An empty
    // line means the change must not be written.
    struct Case {
        const char* lua;
        const char* line;
    };
    // Some outputs differ from their inputs. Position is written with both coordinates even when
    // one is zero, while a single colour channel gets its own line. The key name BACK comes out as
    // BACKSPACE, and time_cursor_over_multiplier is written as a quoted string. An angle.x of
    // 0.0000005 is too small a change to be written, and 0.1234567 keeps all seven digits where
    // plain %g would give 0.123457.
    const Case cases[] = {
        {"SetProperty('position', 0.5, 0)", "SetProperty (\"position\", 0.5, 0);\n"},
        {"SetProperty('position', 0, 0.1)", "SetProperty (\"position\", 0, 0.1);\n"},
        {"SetProperty('position.z', -2)", "SetProperty (\"position.z\", -2);\n"},
        {"SetProperty('inherit_scale', false)", "SetProperty (\"inherit_scale\", false);\n"},
        {"SetProperty('localize', 0)", "SetProperty (\"localize\", 0);\n"},
        {"SetProperty('visible', 0)", "SetProperty (\"visible\", 0);\n"},
        {"SetProperty('cache_mode', 'PRELOAD')", "SetProperty (\"cache_mode\", \"PRELOAD\");\n"},
        {"SetProperty('hotkey', 'F5')", "SetProperty (\"hotkey\", \"F5\");\n"},
        {"SetProperty('hotkey', 'BACK')", "SetProperty (\"hotkey\", \"BACKSPACE\");\n"},
        {"SetProperty('time_cursor_over_multiplier', 4.5)",
         "SetProperty (\"time_cursor_over_multiplier\", \"4.5\");\n"},
        {"SetProperty('expanded_hit_area', 16)", "SetProperty (\"expanded_hit_area\", 16);\n"},
        {"SetProperty('scale_type', 'ACTUAL_SIZE')", "SetProperty (\"scale_type\", \"ACTUAL_SIZE\");\n"},
        {"SetProperty('blend_mode', 'ADDITIVE')", "SetProperty (\"blend_mode\", \"ADDITIVE\");\n"},
        {"SetProperty('pixel_filter', 'POINT')", "SetProperty (\"pixel_filter\", \"POINT\");\n"},
        {"SetProperty('draw_mode', 'MIRRORED_VERTICAL')", "SetProperty (\"draw_mode\", \"MIRRORED_VERTICAL\");\n"},
        {"SetProperty('control_mask', 'PLAYER_3')", "SetProperty (\"control_mask\", \"PLAYER_3\");\n"},
        {"SetProperty('tags', 'menu item')", "SetProperty (\"tags\", \"menu item\");\n"},
        {"SetProperty('screen_origin', 'ACTUAL')", "SetProperty (\"screen_origin\", \"ACTUAL\");\n"},
        {"SetProperty('color.g', 0.25)", "SetProperty (\"color.g\", 0.25);\n"},
        {"SetProperty('angle', 0.5)", "SetProperty (\"angle\", 0.5);\n"},
        {"SetProperty('angle.x', 0.0000005)", ""},
        {"SetProperty('scale', 1.5)", "SetProperty (\"scale\", 1.5);\n"},
        {"SetProperty('OnClick', 'OnPlay')", "SetProperty (\"OnClick\", \"OnPlay\");\n"},
        {"SetProperty('align', 'BOTTOMRIGHT')", "SetProperty (\"align\", \"BOTTOMRIGHT\");\n"},
        {"SetProperty('align', 'RIGHTVCENTERHCENTER')", "SetProperty (\"align\", \"RIGHTVCENTERHCENTER\");\n"},
        {"SetProperty('required_features', 'MOBILE')", "SetProperty (\"required_features\", \"MOBILE\");\n"},
        {"SetProperty('position', 0.1234567, 0)", "SetProperty (\"position\", 0.1234567, 0);\n"},
    };
    for (const Case& k : cases) {
        // Each case starts from an empty set, so the name c is free again and no value carries
        // over from the case before.
        set_.Clear();
        UIComp* c = Make("c");
        ASSERT_TRUE(Set(c, k.lua));
        EXPECT_EQ(Write(c), std::string("CreateComp (\"Unknown\", \"c\");\n") + k.line) << k.lua;
    }
}

// Lua reads "-0" back as 0: a negative zero is written as 0, and a value %g would round is written
// with the digits that read back to it.
TEST_F(LayoutScriptTest, NumbersAreWrittenAsTheyReadBack) {
    UIComp* c = Make("c");
    c->color[0] = -0.0f;
    // Plain %g would print 100000 here. Seven digits, 100000.1, are enough to read back to the
    // same float.
    c->position[0] = 100000.1f;
    // Seven digits, 0.3333333, would read back as a neighbouring float, so eight are needed.
    c->scale = 1.0f / 3;
    EXPECT_EQ(Write(c),
              "CreateComp (\"Unknown\", \"c\");\n"
              "SetProperty (\"position\", 100000.1, 0);\n"
              "SetProperty (\"color.r\", 0);\n"
              "SetProperty (\"scale\", 0.33333334);\n");
}

TEST_F(LayoutScriptTest, LinesComeInTheirOrder) {
    UIComp* p = Make("p");
    UIComp* c = Make("c");
    // The properties are set in a scrambled order, with align first, to show that the written
    // order is fixed and does not follow the order of the calls.
    ASSERT_TRUE(Set(c,
                    "SetProperty('align', 'CENTER') SetProperty('OnLoad', 'L') SetProperty('scale', 2) "
                    "SetProperty('parent', 'p') SetProperty('visible', 0) SetProperty('position', 0.5, 0.5)"));
    EXPECT_EQ(Write(c),
              "CreateComp (\"Unknown\", \"c\");\n"
              "SetProperty (\"visible\", 0);\n"
              "SetProperty (\"parent\", \"p\");\n"
              "SetProperty (\"position\", 0.5, 0.5);\n"
              "SetProperty (\"scale\", 2);\n"
              "SetProperty (\"OnLoad\", \"L\");\n"
              "SetProperty (\"align\", \"CENTER\");\n");
    (void)p;
}

TEST_F(LayoutScriptTest, ARootRelativeToTheScreenIsWrittenAndLeftRelativeToItsParent) {
    UIComp* c = Make("c");
    ASSERT_TRUE(Set(c, "SetProperty('position_type', 'RELATIVE_TO_SCREEN')"));
    EXPECT_EQ(Write(c), "CreateComp (\"Unknown\", \"c\");\n");
    // A component without a parent ends up relative to its parent after the write, although the
    // script asked for the screen. The child below has a parent, so its setting is kept and
    // written.
    EXPECT_EQ(c->position_type, UI_POSITION_RELATIVE_TO_PARENT);
    UIComp* child = Make("child");
    ASSERT_TRUE(Set(child, "SetProperty('parent', 'c') SetProperty('position_type', 'RELATIVE_TO_SCREEN')"));
    EXPECT_EQ(Write(child),
              "CreateComp (\"Unknown\", \"child\");\n"
              "SetProperty (\"parent\", \"c\");\n"
              "SetProperty (\"position_type\", \"RELATIVE_TO_SCREEN\");\n");
}

TEST_F(LayoutScriptTest, ATemplateOtherThanTheDefaultIsNamed) {
    // This one goes into templates_, not set_, so that c can inherit from it by name.
    UIComp* fancy = CreateTestComp(&templates_, nullptr, "Unknown", "Fancy");
    fancy->scale = 2;
    UIComp* c = Make("c");
    // Values are compared with the named template: Fancy has scale 2, so a scale of 1 is a
    // difference and gets its line. The inherit line comes before it in the output.
    ASSERT_TRUE(Set(c, "SetProperty('inherit', 'Fancy') SetProperty('scale', 1)"));
    EXPECT_EQ(Write(c),
              "CreateComp (\"Unknown\", \"c\");\n"
              "SetProperty (\"inherit\", \"Fancy\");\n"
              "SetProperty (\"scale\", 1);\n");
}

TEST_F(LayoutScriptTest, QuotedTextsAreEscapedAndReadBackTheSame) {
    UIComp* other = Make("a\"b\\c");
    // Unescaped, the quote in this name would end the CreateComp string and leave the rest of the
    // name to run as Lua.
    UIComp* c = Make("x\"); os = nil; --");
    // Two levels of escaping apply here, C++ and then Lua: the tags value ends up as a, a quote,
    // b, one backslash, c and a real newline. Write must turn that newline back into an escape to
    // keep the line whole.
    ASSERT_TRUE(Set(c,
                    "SetProperty('tags', 'a\"b\\\\c\\n') SetProperty('OnClick', 'f\"') "
                    "SetProperty('required_features', 'A\"') SetProperty('parent', 'a\"b\\\\c')"));
    ASSERT_EQ(c->parent, other);
    std::string first = Write(c);
    EXPECT_EQ(first,
              "CreateComp (\"Unknown\", \"x\\\"); os = nil; --\");\n"
              "SetProperty (\"required_features\", \"A\\\"\");\n"
              "SetProperty (\"tags\", \"a\\\"b\\\\c\\n\");\n"
              "SetProperty (\"parent\", \"a\\\"b\\\\c\");\n"
              "SetProperty (\"OnClick\", \"f\\\"\");\n");
    // The name is passed raw, as it is compared with component names and not with script text.
    EXPECT_EQ(Rerun(first, "x\"); os = nil; --"), first);
}

TEST_F(LayoutScriptTest, EveryWrittenValueReadsBack) {
    UIComp* c = Make("full");
    // The parent has to exist before the script below names it.
    Make("holder");
    ASSERT_TRUE(Set(c,
                    "SetProperty('inherit_scale', false) SetProperty('required_features', 'X') "
                    "SetProperty('localize', 0) SetProperty('can_be_accessed_with_gamepads', 0) "
                    "SetProperty('cache_mode', 'IGNORE_LOADING') SetProperty('visible', 0) SetProperty('active', 0) "
                    "SetProperty('hotkey', 'GAMEPAD_2_BUTTON_Y') SetProperty('time_cursor_over_multiplier', 0.1) "
                    "SetProperty('time_cursor_locked_multiplier', 1/3) SetProperty('interactive', 0) "
                    "SetProperty('expanded_hit_area', 7.25) SetProperty('scale_type', 'FIT_INSIDE_SCREEN') "
                    "SetProperty('blend_mode', 'MIX_ADD') SetProperty('pixel_filter', 'POINT') "
                    "SetProperty('draw_mode', 'MIRRORED_HORIZONTAL') SetProperty('custom_draw', 1) "
                    "SetProperty('control_mask', 'NONE') SetProperty('tags', 't') SetProperty('parent', 'holder') "
                    "SetProperty('screen_origin', 'ACTUAL') SetProperty('position_type', 'RELATIVE_TO_SCREEN') "
                    "SetProperty('position', 1/3, -2/7) SetProperty('position.z', 0.01) "
                    "SetProperty('color', 0.1, 0.2, 0.3, 0.4) SetProperty('angle', 3.14159265) "
                    "SetProperty('angle.x', -0.1) SetProperty('angle.y', 0.2) SetProperty('scale', 1e-3) "
                    "SetProperty('OnLoad', 'a') SetProperty('OnClick', 'b') SetProperty('OnEnter', 'c') "
                    "SetProperty('OnLeave', 'd') SetProperty('OnDraw', 'e') SetProperty('OnUpdate', 'f') "
                    "SetProperty('align', 'BOTTOMHCENTER')"));
    // This replaces the MIX_ADD set above, so blend_mode still accounts for one line.
    c->FindProperty("blend_mode")->FromString("NULL");
    std::string first = Write(c);
    EXPECT_NE(first.find("SetProperty (\"blend_mode\", \"NULL\");"), std::string::npos);
    // One CreateComp line and 39 property lines: color gives four, one per channel, while position
    // x and y share one. The count catches a dropped property, which comparing the two texts alone
    // would miss if both lacked it.
    EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 40);
    EXPECT_EQ(Rerun(first, "full"), first);
}

TEST_F(LayoutScriptTest, ASelectorBitmapIsWrittenByName) {
    vq_bitmap_t* bitmap = MakeBitmap(4, 4);
    UIComp* c = Make("c");
    c->bm_selector = bitmap;  // as a loaded bitmap would be held
    EXPECT_EQ(Write(c), "CreateComp (\"Unknown\", \"c\");\nSetProperty (\"bm_selector\", \"test bitmap\");\n");
    // A writable array is used because name is not assigned from a literal, and static keeps it
    // alive after the test returns.
    static char http_name[] = "http://example.org/x.png";
    bitmap->name = http_name;
    // A bitmap whose name is a web address is written as !NONE instead of by that name.
    EXPECT_EQ(Write(c), "CreateComp (\"Unknown\", \"c\");\nSetProperty (\"bm_selector\", \"!NONE\");\n");
    // The pointer was put in by hand and not by a load, so it is taken out again before the
    // fixture is torn down.
    c->bm_selector = nullptr;
}

}  // namespace
