// The component base: kinds and align flags, players, copying, parents, and the properties
// scripts set and read.
#include <math.h>

#include <lua5.1/lua.hpp>

#include "UITestSupport.h"
#include "audio/vq_sound.h"
#include "core/EngineFlags.h"
#include "graphics/Bitmaps.h"
#include "graphics/GraphicsService.h"
#include "ui/UIGameHooks.h"
#include "ui/components/UIValue.h"

namespace {

// Properties are set by running script text and checked either in the component's fields or,
// through Get, as the values a script would receive. The fixtures further down derive from this
// one to share Get.
class UICompTest : public UITest {
protected:
    // The values GetProperty pushes, as text ("a,b").
    std::string Get(UIComp* c, const char* property) {
        // The pushed values start just above the old top. Keeping that height lets the end of the
        // method drop them all, whatever their number.
        int top = lua_gettop(L);
        // The result is the number of values pushed. A write-only or unknown property pushes none,
        // so Get returns an empty text for it.
        int count = c->GetProperty(property, L);
        std::string text;
        for (int i = 0; i < count; ++i) {
            int index = top + 1 + i;
            if (i) text += ",";
            // Booleans need their own branch because lua_tostring returns null for them. Strings
            // get quotes so that the text '0.5' can be told from the number 0.5.
            if (lua_type(L, index) == LUA_TBOOLEAN)
                text += lua_toboolean(L, index) ? "true" : "false";
            else if (lua_type(L, index) == LUA_TSTRING)
                text += std::string("'") + lua_tostring(L, index) + "'";
            else
                text += lua_tostring(L, index);
        }
        // Restores the stack, so that repeated reads on the shared Lua state do not pile up
        // values.
        lua_settop(L, top);
        return text;
    }
};

TEST_F(UICompTest, AlignFlagsFromText) {
    struct Case {
        const char* text;
        int32_t flags;
    };
    // The bits are right 1, bottom 2, vertical centre 4 and horizontal centre 8. Words are found
    // anywhere in the text, so xBOTTOMyRIGHT gives 2 + 1 = 3. CENTER alone sets both centre bits,
    // 4 + 8 = 12, but after RIGHT it adds nothing. Lower case is not recognised and gives 0.
    const Case cases[] = {{"RIGHTCENTER", 1},   {"xBOTTOMyRIGHT", 3}, {"CENTER", 12}, {"VCENTER", 4},
                          {"HCENTER", 8},       {"TOPLEFT", 0},       {"", 0},        {"BOTTOMHCENTER", 10},
                          {"RIGHT,VCENTER", 5}, {"center", 0}};
    for (const Case& c : cases) EXPECT_EQ(GetAlignFlagsFromString(c.text), c.flags) << c.text;
    // Cleared so that the count below covers the null call alone.
    ClearLog();
    EXPECT_EQ(GetAlignFlagsFromString(nullptr), 0);
    EXPECT_EQ(CountLog("Calling GetAlignFlagsFromString with null str"), 1);
}

TEST_F(UICompTest, AlignFlagsAsText) {
    struct Case {
        int32_t flags;
        const char* text;
    };
    // Text and flags are not exact inverses: 13 = 1 + 4 + 8 is written RIGHTCENTER, which the
    // parser above reads as 1. Code that needs the exact bits must keep the number.
    const Case cases[] = {{13, "RIGHTCENTER"}, {6, "BOTTOMVCENTER"}, {0, "TOPLEFT"}, {3, "BOTTOMRIGHT"},
                          {12, "CENTER"},      {8, "HCENTER"},       {1, "RIGHT"}};
    for (const Case& c : cases) EXPECT_STREQ(GetAlignFlagsAsString(c.flags).Get(), c.text) << c.flags;
}

TEST_F(UICompTest, TypeNamesBothWays) {
    // Type names are matched without regard to case, unlike the align words.
    EXPECT_EQ(GetUICompTypeFromString("touchfield"), UICOMP_TOUCHFIELD);
    EXPECT_EQ(GetUICompTypeFromString("DROPDOWNLIST"), UICOMP_DROPDOWNLIST);
    EXPECT_EQ(GetUICompTypeFromString("Light"), UICOMP_LIGHT);
    EXPECT_EQ(GetUICompTypeFromString("Unknown"), UICOMP_UNKNOWN);
    EXPECT_EQ(GetUICompTypeFromString("Frob"), UICOMP_UNKNOWN);
    EXPECT_EQ(GetUICompTypeFromString(nullptr), UICOMP_UNKNOWN);
    // Walks the whole range of kinds, so a new kind fails here until its name works in both
    // directions.
    for (int32_t kind = 0; kind < UICOMP_KIND_COUNT; ++kind)
        EXPECT_EQ(GetUICompTypeFromString(GetUICompTypeString(kind)), kind) << kind;
    EXPECT_STREQ(GetUICompTypeString(24), "Unknown");
    EXPECT_STREQ(GetUICompTypeString(-1), "Unknown");
}

TEST_F(UICompTest, PlayersByControlMask) {
    UIComp* c = Make("c");
    struct Case {
        const char* mask;
        int player;
        bool accepted;
    };
    // Mask names count players from 1 and the index counts from 0, so PLAYER_2 accepts index 1.
    // Index -1 asks for no particular player and passes when the mask lets somebody in, which NONE
    // does not. PLAYER_ANY still refuses an index out of range, such as 99.
    const Case cases[] = {{"NONE", -1, false},      {"NONE", 0, false},     {"PLAYER_2", -1, true},
                          {"PLAYER_2", 1, true},    {"PLAYER_2", 0, false}, {"PLAYER_ANY", 3, true},
                          {"PLAYER_ANY", 99, false}};
    for (const Case& k : cases) {
        ASSERT_TRUE(Set(c, std::string("SetProperty('control_mask', '") + k.mask + "')"));
        EXPECT_EQ(c->AcceptsPlayer(k.player), k.accepted) << k.mask << " " << k.player;
    }
}

TEST_F(UICompTest, CopyFromTakesTheSharedLookButNotTheIdentity) {
    UIComp* source = Make("source");
    UIComp* target = Make("target");
    ASSERT_TRUE(Set(source,
                    "SetProperty('position', 0.25, 0.5) SetProperty('tags', 'menu') SetProperty('OnClick', 'Go') "
                    "SetProperty('control_mask', 'NONE') SetProperty('hotkey', 'F5') SetProperty('alpha', 0.5)"));
    // Set directly in the field; the copy must leave the target's own offset at 0.
    source->position_offset[0] = 3;
    ASSERT_TRUE(target->CopyFrom(source));
    EXPECT_EQ(target->template_comp, source);
    EXPECT_EQ(target->position[0], 0.25f);
    EXPECT_EQ(target->alpha, 0.5f);
    EXPECT_STREQ(target->tags, "menu");
    // The pointers must differ: each component has its own copy of the tags, so changing or
    // freeing one leaves the other intact.
    EXPECT_NE(target->tags, source->tags);
    EXPECT_STREQ(target->on_click.Get(), "Go");
    // The name F5 is stored as key code 116.
    EXPECT_EQ(target->hotkey, 116);
    // The source's mask was set to NONE, so the target's -1 shows that the mask is not copied.
    EXPECT_EQ(target->control_mask, -1);
    EXPECT_EQ(target->position_offset[0], 0.0f);
    EXPECT_STREQ(target->name.Get(), "target");
    // Handler names are owned: the source's may go.
    ASSERT_TRUE(Set(source, "SetProperty('OnClick', 'Other')"));
    EXPECT_STREQ(target->on_click.Get(), "Go");

    // A component of another kind refuses the copy, and its template pointer must stay as it was
    // instead of naming a source it took nothing from.
    UIComp* button = Make("button", "Button");
    UIComp* before = button->template_comp;
    EXPECT_FALSE(button->CopyFrom(source));
    EXPECT_EQ(button->template_comp, before);
}

TEST_F(UICompTest, CloneOfThePlainBaseReportsAndCopies) {
    UIComp* c = Make("c");
    c->alpha = 0.75f;
    ClearLog();
    // The base class reports the call but still returns a usable copy. Unlike CopyFrom, Clone
    // leaves no template link back to the component it was made from.
    UIComp* copy = c->Clone("c2");
    EXPECT_EQ(CountLog("Trying to clone 'c2' as UIComp base class. It makes no sense."), 1);
    EXPECT_STREQ(copy->name.Get(), "c2");
    EXPECT_EQ(copy->alpha, 0.75f);
    EXPECT_EQ(copy->template_comp, nullptr);
    EXPECT_EQ(copy->parent, nullptr);
    // The clone belongs to the caller, so the test deletes it.
    delete copy;
}

TEST_F(UICompTest, ParentRefusesItselfAndItsDescendants) {
    UIComp* a = Make("a");
    UIComp* b = Make("b");
    UIComp* x = Make("x");
    ClearLog();
    // A refused parent is not a script error: the line still succeeds, and only the log and the
    // null parent show the refusal.
    ASSERT_TRUE(Set(x, "SetProperty('parent', 'x')"));
    EXPECT_EQ(x->parent, nullptr);
    EXPECT_EQ(CountLog("Component ui/test.lua/x is trying to parent itself. Setting null parent instead."), 1);

    ASSERT_TRUE(Set(b, "SetProperty('parent', 'a')"));
    EXPECT_EQ(b->parent, a);
    ClearLog();
    ASSERT_TRUE(Set(a, "SetProperty('parent', 'b')"));  // A -> B -> A would never end
    EXPECT_EQ(a->parent, nullptr);
    EXPECT_EQ(CountLog("Component ui/test.lua/a is trying to parent itself."), 1);
    // The absolute alpha is worked out along the parent chain, so getting an answer at all shows
    // that the chain still ends.
    EXPECT_FLOAT_EQ(b->GetAbsoluteAlpha(), 1.0f);

    ClearLog();
    ASSERT_TRUE(Set(a, "SetProperty('parent', 'ghost')"));
    EXPECT_EQ(CountLog("Missing parent 'ghost' for ui/test.lua/a."), 1);
    // The possible ancestor comes first and the component second. A null ancestor counts as above
    // everything, as the root of the tree; otherwise b lies below a but not a below b.
    EXPECT_TRUE(UIComp::IsDescendantOf(nullptr, b));
    EXPECT_TRUE(UIComp::IsDescendantOf(a, b));
    EXPECT_FALSE(UIComp::IsDescendantOf(b, a));
}

TEST_F(UICompTest, PropertyValueRules) {
    UIComp* c = Make("c");
    c->color[3] = 0.5f;
    ASSERT_TRUE(Set(c, "SetProperty('color', 0.1, 0.2, 0.3)"));
    EXPECT_FLOAT_EQ(c->color[2], 0.3f);
    EXPECT_FLOAT_EQ(c->color[3], 0.5f);  // three values keep the alpha
    // The number of arguments decides, not their values: an explicit nil makes four, so the alpha
    // is written.
    ASSERT_TRUE(Set(c, "SetProperty('color', 0.1, 0.2, 0.3, nil)"));
    EXPECT_FLOAT_EQ(c->color[3], 0.0f);  // a fourth argument, nil, reads 0
    // Sizes are cut to whole numbers, not rounded, and a numeric string is read like a number:
    // 10.7 gives 10 and '20.9' gives 20.
    ASSERT_TRUE(Set(c, "SetProperty('width', 10.7) SetProperty('height', '20.9')"));
    EXPECT_EQ(c->width, 10.0f);
    EXPECT_EQ(c->height, 20.0f);
    // Two readings of a switch meet here. One follows Lua, where only nil and false are false; the
    // other treats the number 0 as off. Moving a property from one reading to the other changes
    // what existing scripts mean by 0.
    ASSERT_TRUE(Set(c, "SetProperty('inherit_scale', 0) SetProperty('visible', 0) SetProperty('custom_draw', true)"));
    EXPECT_TRUE(c->inherit_scale);  // truth: 0 is true
    EXPECT_FALSE(c->visible);       // flag: 0 is false
    EXPECT_TRUE(c->custom_draw);
    ASSERT_TRUE(Set(c, "SetProperty('inherit_scale', nil) SetProperty('visible', true)"));
    EXPECT_FALSE(c->inherit_scale);
    EXPECT_TRUE(c->visible);
    // localize and can_be_accessed_with_gamepads read a Lua boolean as 1 or 0.
    ASSERT_TRUE(Set(c, "SetProperty('localize', false) SetProperty('can_be_accessed_with_gamepads', false)"));
    EXPECT_FALSE(c->localize);
    EXPECT_FALSE(c->can_be_accessed_with_gamepads);
    ASSERT_TRUE(Set(c, "SetProperty('localize', true) SetProperty('can_be_accessed_with_gamepads', 2)"));
    EXPECT_TRUE(c->localize);
    EXPECT_TRUE(c->can_be_accessed_with_gamepads);
    ASSERT_TRUE(Set(c, "SetProperty('position')"));
    EXPECT_EQ(c->position[0], 0.0f);  // missing arguments read 0
    ASSERT_TRUE(Set(c, "SetProperty('alpha', 0.5)"));
    // This property reads back as a string, hence the quotes in the expected text.
    EXPECT_EQ(Get(c, "static_alpha"), "'0.5'");
}

TEST_F(UICompTest, NonFiniteNumbersGiveTheFieldDefault) {
    UIComp* c = Make("c");
    ClearLog();
    // In Lua 0/0 is not a number and 1/0 is infinite. 1e300 is finite as a Lua number but too
    // large for a float, so the position treats it as not finite as well.
    ASSERT_TRUE(Set(c,
                    "SetProperty('scale', 0/0) SetProperty('position', 1e300, -1/0) SetProperty('width', 0/0) "
                    "SetProperty('color.a', 1/0) SetProperty('fading_time_multiplier', 0/0)"));
    // A rejected value puts the field's own default in place, which differs by field: 1 for the
    // scale, 16 for the width, 3 for the fading multiplier.
    EXPECT_EQ(c->scale, 1.0f);
    EXPECT_EQ(c->position[0], 0.0f);
    EXPECT_EQ(c->position[1], 0.0f);
    EXPECT_EQ(c->width, 16.0f);
    EXPECT_EQ(c->color[3], 1.0f);
    EXPECT_EQ(c->fading_time_multiplier, 3.0f);
    // Each coordinate is checked and reported by itself, so one call with two bad values logs
    // twice.
    EXPECT_EQ(CountLog("In 'ui/test.lua' property 'position' of 'c' is not a finite number"), 2);
    // One report each for scale, width, color.a and the fading multiplier, plus two for the
    // position, makes six.
    EXPECT_EQ(CountLog("is not a finite number"), 6);
    // A side no component can have is not taken either: reported, the side kept.
    ASSERT_TRUE(Set(c, "SetProperty('width', 1e300)"));
    EXPECT_EQ(c->width, 16.0f);
    EXPECT_EQ(CountLog("In 'ui/test.lua' property 'width' of 'c' is 1e+300, outside 0 to 1e+06; kept at 16."), 1);
}

TEST_F(UICompTest, EnumeratedTextsAndTheirFallbacks) {
    UIComp* c = Make("c");
    struct Case {
        const char* line;
        const char* message;  // expected report, or null
    };
    // The rows run in order on the same component, so the values checked after the loop are those
    // left by the last row for each property.
    const Case cases[] = {
        {"SetProperty('scale_type', 'FIT_TO_SCREEN_HEIGHT')", nullptr},
        {"SetProperty('scale_type', 'HUGE')", "In 'ui/test.lua' unknown scale type 'HUGE' for 'c'."},
        {"SetProperty('hotkey', 'F5')", nullptr},
        {"SetProperty('hotkey', 'F99')", "Unknown hotkey 'F99' for UI component 'c' in 'ui/test.lua'."},
        {"SetProperty('cache_mode', 'SOMETIMES')", "Cache mode 'SOMETIMES' is not supported."},
        {"SetProperty('draw_mode', 'MIRRORED_BOTH')", "Draw mode 'MIRRORED_BOTH' is not supported."},
        {"SetProperty('position_type', 'ABSOLUTE')",
         "GetPositionTypeFromString::Unknown position type 'ABSOLUTE'. Defaulting to RELATIVE_TO_PARENT."},
        {"SetProperty('blend_mode', 'GLOW')", "VQ_BlendModeFromString: unknown blend mode 'GLOW'."},
        {"SetProperty('inherit', 'Nope')", "Component template 'Nope' for 'c' not found in 'ui/test.lua'."},
    };
    for (const Case& k : cases) {
        ClearLog();
        ASSERT_TRUE(Set(c, k.line));
        if (k.message)
            EXPECT_EQ(CountLog(k.message), 1) << k.line;
        else
            EXPECT_EQ(CountLog("WARNING"), 0) << k.line;
    }
    EXPECT_EQ(c->scale_type, 8);
    // The earlier F5 is gone: an unknown hotkey clears the key instead of keeping the last good
    // one.
    EXPECT_EQ(c->hotkey, 0);
    // The unknown cache mode ends in 2, the same mode that the text DEFAULT gives below.
    EXPECT_EQ(c->cache_mode, 2);
    EXPECT_EQ(c->draw_mode, 0);
    // Scripts cannot choose absolute positions by this name; the text is reported and the
    // component stays relative to its parent, 0.
    EXPECT_EQ(c->position_type, 0);
    EXPECT_EQ(c->blend_mode, 1);
    ASSERT_TRUE(Set(c,
                    "SetProperty('blend_mode', 'NULL') SetProperty('pixel_filter', 'POINT') "
                    "SetProperty('screen_origin', 'VIRTUAL') SetProperty('selector_draw_order', 'BEFORE_UICOMP') "
                    "SetProperty('cache_mode', 'DEFAULT') SetProperty('align', 'CENTER')"));
    EXPECT_EQ(c->blend_mode, 0);
    EXPECT_EQ(c->pixel_filter, 1);
    EXPECT_EQ(c->screen_origin, 0);
    EXPECT_EQ(c->selector_draw_order, 0);
    EXPECT_EQ(c->cache_mode, 2);
    EXPECT_EQ(Get(c, "align"), "'CENTER'");
    // Case matters here too: 'virtual' gives 1 where 'VIRTUAL' gave 0. NEAREST is no synonym for
    // POINT either, giving 2 instead of 1.
    ASSERT_TRUE(Set(c, "SetProperty('screen_origin', 'virtual') SetProperty('pixel_filter', 'NEAREST')"));
    EXPECT_EQ(c->screen_origin, 1);
    EXPECT_EQ(c->pixel_filter, 2);
}

TEST_F(UICompTest, RequiredFeaturesGateVisibility) {
    UIComp* c = Make("c");
    // Commas and semicolons both separate the program's features, and the space is ignored, so A,
    // NO_MULTI and B are all on.
    VQI_SetFeatureText(VQ_FEATURES_PROGRAM, "A, NO_MULTI;B");
    struct Case {
        const char* list;
        bool enabled;
    };
    // Every entry must hold, and a leading ! asks for the feature to be off: 'A,!B' fails because
    // B is on, while '!C' passes. An empty list asks for nothing and passes, but the empty entry
    // after the comma in 'A,' names no feature and fails.
    const Case cases[] = {{"A", true},  {"A,!B", false}, {"A,", false}, {"NO_MULTI,B", true},
                          {"!C", true}, {"", true},      {"C", false}};
    for (const Case& k : cases) {
        ASSERT_TRUE(Set(c, std::string("SetProperty('required_features', '") + k.list + "')"));
        EXPECT_EQ(c->features_enabled, k.enabled) << k.list;
        // The result also hides the component, although its visible flag was not touched.
        EXPECT_EQ(c->IsVisibleInChain(), k.enabled) << k.list;
    }
    // A call without a list removes the requirement and turns the component back on.
    ASSERT_TRUE(Set(c, "SetProperty('required_features')"));
    EXPECT_TRUE(c->features_enabled);
    EXPECT_TRUE(c->required_features.IsEmpty());
    // A game service answers when one is hooked in.
    vq_ui_game_hooks_t hooks = {};
    // GAME is not in the program's feature text, so a pass can only come from the hook. A lambda
    // without captures converts to the plain function pointer the table holds.
    hooks.CheckFeatureList = [](const char* list) { return strcmp(list, "GAME") == 0; };
    VQI_SetUIGameHooks(&hooks);
    ASSERT_TRUE(Set(c, "SetProperty('required_features', 'GAME')"));
    EXPECT_TRUE(c->features_enabled);
    // The hooks and the feature text are global, so both are reset to keep them from reaching
    // later tests.
    VQI_SetUIGameHooks(nullptr);
    VQI_SetFeatureText(VQ_FEATURES_PROGRAM, nullptr);
}

TEST_F(UICompTest, ReadsGiveTheListedValues) {
    UIComp* c = Make("c");
    UIComp* p = Make("p");
    ASSERT_TRUE(Set(c,
                    "SetProperty('position', 0.5, 0.25) SetProperty('parent', 'p') SetProperty('angle', 1.5) "
                    "SetProperty('angle_offset', 0.5) SetProperty('user_string', 'u') SetProperty('fading', 1)"));
    p->width = 200, p->height = 100;
    // Set in the field directly, because the property would already cut it to 33. The read below
    // shows that GetProperty cuts the fraction as well.
    c->width = 33.9f;
    EXPECT_EQ(Get(c, "position"), "0.5,0.25");
    EXPECT_EQ(Get(c, "parent"), "'p'");
    // A component without a parent reads as an empty string, not nil, so scripts always get a text
    // to compare.
    EXPECT_EQ(Get(p, "parent"), "''");
    EXPECT_EQ(Get(c, "tags"), "''");
    EXPECT_EQ(Get(c, "angle"), "1.5");
    EXPECT_EQ(Get(c, "angle_offset"), "0.5");
    EXPECT_EQ(Get(c, "width"), "33");
    EXPECT_EQ(Get(c, "user_string"), "'u'");
    EXPECT_EQ(Get(c, "fading"), "true");
    EXPECT_EQ(Get(c, "scale_type"), "'RELATIVE_TO_SCREEN_SIZE'");
    EXPECT_EQ(Get(c, "cache_mode"), "'LOAD_ON_ENTER_RELEASE_ON_LEAVE'");
    EXPECT_EQ(Get(c, "position.z"), "");  // write-only
    EXPECT_EQ(Get(c, "hotkey"), "");
    // An unknown name is told apart by the results: -1 from SetProperty, and no pushed values from
    // GetProperty.
    EXPECT_EQ(c->SetProperty("no_such_property", L), -1);
    EXPECT_EQ(c->GetProperty("no_such_property", L), 0);
}

TEST_F(UICompTest, InheritCopiesATemplateOfTheTemplatesSet) {
    // The template is made in a set of its own, where inherit looks names up, and not among the
    // components that Make creates.
    UIComp* fancy = CreateTestComp(&templates_, nullptr, "Unknown", "Fancy");
    fancy->alpha = 0.25f;
    fancy->scale = 2;
    UIComp* c = Make("c");
    ASSERT_TRUE(Set(c, "SetProperty('inherit', 'Fancy')"));
    EXPECT_EQ(c->template_comp, fancy);
    EXPECT_EQ(c->alpha, 0.25f);
    EXPECT_EQ(c->scale, 2.0f);
}

}  // namespace

namespace {

class UICompResourceTest : public UICompTest {};

// Sounds and the focus-frame bitmap hold one reference per component and give back what they replace.
TEST_F(UICompResourceTest, SoundsAndSelectorReleaseWhatTheyReplace) {
    UIComp* c = Make("c");
    ASSERT_TRUE(Set(c, "SetProperty('snd_over', 'sfx/a') SetProperty('bm_selector', 'ui/a.png')"));
    vq_sound_t* a = c->snd_over;
    vq_bitmap_t* frame = c->bm_selector;
    ASSERT_NE(a, nullptr);
    ASSERT_NE(frame, nullptr);
    // The component holds the only reference to each, so the counts below can be followed exactly.
    EXPECT_EQ(a->reference_count, 1);
    EXPECT_EQ(frame->ref_count, 1);
    UIComp* copy = Make("copy");
    // The copy takes its own references, which brings both counts to 2.
    ASSERT_TRUE(copy->CopyFrom(c));
    EXPECT_EQ(a->reference_count, 2);
    EXPECT_EQ(frame->ref_count, 2);
    // Replacing both gives back only this component's references; the copy still holds the old
    // sound and bitmap, so each count falls to 1.
    ASSERT_TRUE(Set(c, "SetProperty('snd_over', 'sfx/b') SetProperty('bm_selector', 'ui/b.png')"));
    EXPECT_EQ(a->reference_count, 1);
    EXPECT_EQ(frame->ref_count, 1);
    EXPECT_STREQ(c->snd_over->name, "sfx/b");
    // Taken out of the set before the delete, so the set keeps no pointer to a dead component.
    set_.Remove(copy);
    delete copy;
    // The old sound and bitmap can still be read at count 0: giving back the last reference does
    // not destroy them at once.
    EXPECT_EQ(a->reference_count, 0);
    EXPECT_EQ(frame->ref_count, 0);
}

}  // namespace

namespace {

class UICompBitmapTest : public UICompTest {};

// Graphics cache mode 0 looks a bitmap up without a reference; the UI mode (4) counts one. A
// component holds its widget bitmaps' references while its screen is entered, a PRELOAD one always.
TEST_F(UICompBitmapTest, WidgetBitmapsFollowTheScreensEnterStep) {
    UIComp* preload = Make("preload");
    // Set before the load, because LoadBitmap uses the cache mode to decide whether to take a
    // reference.
    preload->cache_mode = UI_CACHE_PRELOAD;
    vq_bitmap_t* kept = nullptr;
    preload->LoadBitmap(&kept, "ui/kept.png");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->ref_count, 1);

    UIComp* c = Make("c");
    vq_bitmap_t* slot = nullptr;
    c->LoadBitmap(&slot, "ui/two.png");  // not entered: looked up only
    ASSERT_NE(slot, nullptr);
    vq_bitmap_t* two = slot;
    EXPECT_EQ(two->ref_count, 0);
    c->ReleaseBitmap(two);  // not entered: nothing to give back
    EXPECT_EQ(two->ref_count, 0);

    set_.entered = true;  // the enter step retakes the bitmap
    // Setting entered only changes the flag. This call takes the reference for a bitmap that was
    // looked up earlier, and the slot keeps the same pointer.
    c->RetakeBitmap(&slot);
    EXPECT_EQ(slot, two);
    EXPECT_EQ(two->ref_count, 1);
    c->LoadBitmap(&slot, "ui/two.png");  // the same name: nothing
    EXPECT_EQ(two->ref_count, 1);
    c->LoadBitmap(&slot, "ui/three.png");  // entered: the old one goes, the new one is held
    vq_bitmap_t* three = slot;
    EXPECT_NE(three, two);
    EXPECT_EQ(two->ref_count, 0);
    EXPECT_EQ(three->ref_count, 1);
    // The release below is skipped while the features are off, so the count stays at 1 until they
    // are on again.
    c->features_enabled = false;
    c->ReleaseBitmap(three);  // disabled components leave their bitmaps alone
    EXPECT_EQ(three->ref_count, 1);
    c->features_enabled = true;
    c->ReleaseBitmap(three);  // the leave step
    EXPECT_EQ(three->ref_count, 0);
    // Cleared only after the release, since a component whose screen is not entered gives nothing
    // back. The preloaded bitmap keeps its reference throughout.
    set_.entered = false;
    EXPECT_EQ(kept->ref_count, 1);
}

}  // namespace

namespace {

class UICompFrameTest : public UICompTest {};

TEST_F(UICompFrameTest, UpdateWrapsTheSelectorPhase) {
    UIComp* c = Make("c");
    c->Update(0.75f);
    EXPECT_FLOAT_EQ(c->selector_phase, 0.75f);
    // 0.75 + 0.5 = 1.25 wraps to 0.25: the whole part is dropped and the remainder kept, so the
    // phase runs on without a jump.
    c->Update(0.5f);
    EXPECT_FLOAT_EQ(c->selector_phase, 0.25f);
}

TEST_F(UICompFrameTest, DebugInfoDrawsItsPanel) {
    UIComp* c = Make("c");
    // Forgets earlier calls, so the count below belongs to the panel alone.
    renderer_->ClearCalls();
    c->DrawDebugInfo(100, 50);
    // Drawing is gathered into a batch, so the batch must be closed before the renderer's calls
    // are counted.
    CloseBatch();
    EXPECT_GE(renderer_->Count("DrawIndexed("), 1u);
    vq_color_t color = VQ_Graphics_GetColor();
    EXPECT_EQ(color.r, 1.0f);  // white text last
    EXPECT_EQ(VQ_Graphics_GetAlpha(), 1.0f);
}

}  // namespace
