// Property descriptors: each kind's text conversions, the comma fields, the Lua value rule.
#include <math.h>

#include <lua5.1/lua.hpp>

#include "UITestSupport.h"
#include "ui/components/UIValue.h"

namespace {

// The descriptors mostly write to local variables; the fixture supplies the log, the Lua state and
// the component set that some tests need.
class UIValueTest : public UITest {};

TEST_F(UIValueTest, BooleanIsTrueOnlyForOneAndLowerCaseTrue) {
    struct Case {
        const char* text;
        bool value;
    };
    const Case cases[] = {{"1", true},     {"true", true}, {"TRUE", false}, {"yes", false},
                          {"True", false}, {"0", false},   {"", false},     {nullptr, false}};
    bool field = true;
    UIValueBoolean value("flag", &field);
    for (const Case& c : cases) {
        // Starts from the opposite of the expected value, so a conversion that leaves the field
        // untouched fails.
        field = !c.value;
        value.FromString(c.text);
        EXPECT_EQ(field, c.value) << (c.text ? c.text : "(null)");
    }
    field = true;
    EXPECT_STREQ(value.ToString().Get(), "true");
    field = false;
    EXPECT_STREQ(value.ToString().Get(), "false");
}

TEST_F(UIValueTest, NumbersReadTheirLeadingDecimalNumber) {
    struct IntCase {
        const char* text;
        int32_t value;
    };
    // Reading stops at the first character that cannot continue an integer, so "7.9" gives 7, and
    // text without leading digits gives 0. Values out of range stop at the 32-bit limits instead
    // of wrapping. The lowest value is written as a subtraction because 2147483648 does not fit an
    // int.
    const IntCase ints[] = {{"7.9", 7},
                            {"  -12abc", -12},
                            {"+3", 3},
                            {"x1", 0},
                            {"", 0},
                            {nullptr, 0},
                            {"99999999999", 2147483647},
                            {"-99999999999", -2147483647 - 1}};
    int32_t field = 5;
    UIValueInteger integer("i", &field);
    for (const IntCase& c : ints) {
        integer.FromString(c.text);
        EXPECT_EQ(field, c.value) << (c.text ? c.text : "(null)");
    }
    field = -4;
    EXPECT_STREQ(integer.ToString().Get(), "-4");

    struct FloatCase {
        const char* text;
        float value;
    };
    // An exponent without digits is dropped, so "1e" is 1. Hexadecimal is not accepted: "0x10"
    // stops at the x and gives 0, where strtod would give 16. Unreadable and null text give 0, not
    // the descriptor's default of 1.
    const FloatCase floats[] = {{"3.5ab", 3.5f}, {" -2.5e1", -25}, {".5", 0.5f}, {"1e", 1},
                                {"0x10", 0},     {"abc", 0},       {nullptr, 0}, {"1.", 1}};
    float number = 9;
    UIValueFloat real("f", &number, 1);
    for (const FloatCase& c : floats) {
        real.FromString(c.text);
        EXPECT_FLOAT_EQ(number, c.value) << (c.text ? c.text : "(null)");
    }
    number = 0.25f;
    EXPECT_STREQ(real.ToString().Get(), "0.25");
}

TEST_F(UIValueTest, NonFiniteNumbersGiveTheDefaultWithOneReport) {
    float number = 5;
    UIValueFloat real("scale", &number, 1);
    // 1e300 is finite as a double but too large for a float, so it counts as not finite as well.
    const char* texts[] = {"nan", "-inf", "1e300", "infinity"};
    for (const char* text : texts) {
        // The log is emptied for each text, so the count of one belongs to this conversion alone.
        ClearLog();
        number = 5;
        real.FromString(text);
        EXPECT_EQ(number, 1.0f) << text;
        EXPECT_EQ(CountLog("UI property 'scale': '" + std::string(text) + "' is not a finite number; using 1."), 1)
            << text;
    }
    float rgba[4];
    UIValueColor color("color", rgba);
    // Each colour field is judged separately: nan and 1e99 become 1, 0.5 is kept, and the comma at
    // the end leaves an empty fourth field, which reads as 0.
    color.FromString("nan,0.5,1e99,");
    EXPECT_EQ(rgba[0], 1.0f);
    EXPECT_EQ(rgba[1], 0.5f);
    EXPECT_EQ(rgba[2], 1.0f);
    EXPECT_EQ(rgba[3], 0.0f);
}

TEST_F(UIValueTest, ColourFieldsMissingAreOneAndEmptyAreZero) {
    struct Case {
        const char* text;
        float r, g, b, a;
    };
    // A field that is absent is 1, but one that is present and empty or unreadable is 0. In
    // "0.5,,0.3" green is empty and alpha absent, giving 0 and 1. A comma at the very end makes
    // all remaining fields 0, as "0.5," shows. A fifth field is ignored, and values above 1 are
    // not clamped.
    const Case cases[] = {
        {"", 0, 1, 1, 1},      {"0.5", 0.5f, 1, 1, 1}, {"0.5,", 0.5f, 0, 0, 0}, {"0.5,,0.3", 0.5f, 0, 0.3f, 1},
        {"1,0,0", 1, 0, 0, 1}, {nullptr, 1, 1, 1, 1},  {"a,b,c,d", 0, 0, 0, 0}, {"1,2,3,4,5", 1, 2, 3, 4},
    };
    float rgba[4];
    UIValueColor color("color", rgba);
    for (const Case& c : cases) {
        // No case expects -7, so a channel that was not written shows up.
        rgba[0] = rgba[1] = rgba[2] = rgba[3] = -7;
        color.FromString(c.text);
        const char* shown = c.text ? c.text : "(null)";
        EXPECT_FLOAT_EQ(rgba[0], c.r) << shown;
        EXPECT_FLOAT_EQ(rgba[1], c.g) << shown;
        EXPECT_FLOAT_EQ(rgba[2], c.b) << shown;
        EXPECT_FLOAT_EQ(rgba[3], c.a) << shown;
    }
    const float orange[4] = {1, 0.5f, 0, 1};
    memcpy(rgba, orange, sizeof rgba);
    EXPECT_STREQ(color.ToString().Get(), "1,0.5,0,1");
}

TEST_F(UIValueTest, CommaFieldsLongerThan511AreMissing) {
    // The second field has 512 characters and would need 513 bytes with its terminator, one more
    // than the buffer holds.
    std::string text = "1," + std::string(512, '2');
    char field[512];
    EXPECT_EQ(UIValueCommaField(text.c_str(), 0, field), 1);
    EXPECT_STREQ(field, "1");
    // The result is the field's length, or -1 when it does not fit; the colour below then takes 1
    // for green, as for an absent field.
    EXPECT_EQ(UIValueCommaField(text.c_str(), 1, field), -1);
    float rgba[4];
    UIValueColor color("color", rgba);
    color.FromString(text.c_str());
    EXPECT_EQ(rgba[1], 1.0f);
}

TEST_F(UIValueTest, EnumerationMatchesEntriesExactly) {
    int32_t index = 7;
    UIValueEnumeration mode("button.draw_mode", &index, "FIXED_SIZE,NINEPATCH");
    struct Case {
        const char* text;
        int32_t index;
    };
    // The index is the entry's position in the comma list. Text that matches no entry, including
    // one in the wrong case, selects entry 0 and does not keep the old 7.
    const Case cases[] = {{"NINEPATCH", 1}, {"ninepatch", 0}, {"FIXED_SIZE", 0}, {"", 0}, {nullptr, 0}};
    for (const Case& c : cases) {
        index = 7;
        mode.FromString(c.text);
        EXPECT_EQ(index, c.index) << (c.text ? c.text : "(null)");
    }
    index = 1;
    EXPECT_STREQ(mode.ToString().Get(), "NINEPATCH");
    // The list has two entries, so 2 is just past the end; indexes outside the list give empty
    // text instead of reading beyond it.
    index = 2;
    EXPECT_STREQ(mode.ToString().Get(), "");
    index = -1;
    EXPECT_STREQ(mode.ToString().Get(), "");
}

TEST_F(UIValueTest, StringCopiesAndNoTextClears) {
    nString field("old");
    UIValueString text("user_string", &field);
    text.FromString("new");
    EXPECT_STREQ(text.ToString().Get(), "new");
    text.FromString(nullptr);
    EXPECT_TRUE(field.IsEmpty());
}

// Booleans and numbers are accepted; nil and tables are refused, and the nil case shows that the
// field keeps its value. Lua's own string conversion returns null for a boolean and turns a number
// on the stack into a string in place, so neither can simply be passed to it.
TEST_F(UIValueTest, LuaValuesGoThroughTheirTextForm) {
    bool flag = true;
    UIValueBoolean boolean("visible", &flag);
    lua_pushboolean(L, 0);
    EXPECT_TRUE(boolean.FromLuaValue(L, -1));
    EXPECT_FALSE(flag);
    lua_pushboolean(L, 1);
    EXPECT_TRUE(boolean.FromLuaValue(L, -1));
    EXPECT_TRUE(flag);
    lua_pushnil(L);
    EXPECT_FALSE(boolean.FromLuaValue(L, -1));
    EXPECT_TRUE(flag);
    lua_newtable(L);
    EXPECT_FALSE(boolean.FromLuaValue(L, -1));

    int32_t number = 0;
    UIValueInteger integer("i", &number);
    lua_pushnumber(L, 42);
    EXPECT_TRUE(integer.FromLuaValue(L, -1));
    EXPECT_EQ(number, 42);
    EXPECT_EQ(lua_type(L, -1), LUA_TNUMBER);  // the caller's value stays a number
    EXPECT_EQ(integer.ToLuaValue(L), 0);
    EXPECT_EQ(boolean.ToLuaValue(L), 0);
    // The pushed values were never popped one by one, so the stack is emptied here.
    lua_settop(L, 0);
}

TEST_F(UIValueTest, ComponentNamesResolveInTheOwnersSet) {
    UIComp* a = Make("a");
    UIComp* b = Make("b");
    UIValue* parent = a->FindProperty("parent");
    ASSERT_NE(parent, nullptr);
    parent->FromString("b");
    EXPECT_EQ(a->parent, b);
    EXPECT_STREQ(parent->ToString().Get(), "b");
    // An unknown name clears the earlier parent instead of keeping it.
    parent->FromString("nobody");
    EXPECT_EQ(a->parent, nullptr);
    EXPECT_STREQ(parent->ToString().Get(), "");
    // A parent through the descriptor still may not close a cycle.
    b->parent = a;
    // The parent of a is already null here, so only the log line tells a refused cycle from a name
    // that was not found.
    ClearLog();
    parent->FromString("b");
    EXPECT_EQ(a->parent, nullptr);
    EXPECT_EQ(CountLog("Component ui/test.lua/a is trying to parent itself. Setting null parent instead."), 1);
}

TEST_F(UIValueTest, BaseTableListsTheBasePropertiesInOrder) {
    UIComp* c = Make("c");
    const char* names[] = {"type",
                           "name",
                           "position.x",
                           "position.y",
                           "position.z",
                           "parent",
                           "color",
                           "scale",
                           "alpha",
                           "visible",
                           "active",
                           "localize",
                           "custom_draw",
                           "required_features",
                           "fading",
                           "fading_akey",
                           "can_be_accessed_with_gamepads",
                           "blend_mode"};
    // Stops the test on a different count, since the loop below indexes names by the component's
    // property count.
    ASSERT_EQ(c->properties.Count(), (int)(sizeof names / sizeof names[0]));
    for (int i = 0; i < c->properties.Count(); ++i) EXPECT_STREQ(c->properties[i]->name, names[i]) << i;
    EXPECT_EQ(c->properties[0]->flag, UIVALUE_FLAG_READ_ONLY);
    // The type text follows kind at the moment it is asked for, so a change after creation shows.
    c->kind = UICOMP_TOUCHFIELD;
    EXPECT_STREQ(c->properties[0]->ToString().Get(), "TOUCHFIELD");
    c->FindProperty("blend_mode")->FromString("MIX_ADD");
    EXPECT_EQ(c->blend_mode, 8);
}

}  // namespace
