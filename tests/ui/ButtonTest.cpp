// The button: sizes from its idle bitmap, its nine-patch size or its text, the text fit scale,
// escapes in and out of layouts, state blending and unknown names.
#include <lua5.1/lua.hpp>

#include "WidgetTestSupport.h"
#include "graphics/Bitmaps.h"
#include "ui/components/UICompButton.h"

// Sets button properties through short Lua scripts, as a screen file would, and then reads the
// resulting fields of the C++ object. Expected text sizes are measured with TextWidth and
// TextHeight instead of being written as numbers, so the tests do not depend on the metrics of the
// font. Most checks follow the script directly, which means that setting a property must itself
// update the sizes and scales derived from it.
class ButtonTest : public WidgetTest {
protected:
    UICompButton* MakeButton() { return MakeWidget<UICompButton>("Button", "B"); }
};

TEST_F(ButtonTest, FixedSizeFollowsTheIdleBitmapElseTheText) {
    WriteTga("ui/idle.tga", 120, 40);
    const char* long_text = "A text line wider than the bitmap";
    // Guards the test: with a text no wider than the bitmap, a width of 120 would not show that
    // the bitmap won.
    ASSERT_GT(TextWidth(long_text), 120);
    UICompButton* b = MakeButton();
    ASSERT_TRUE(Set(b, std::string("SetProperty('button.font', 'fonts/small.mft') SetProperty('button.text', '") +
                           long_text + "') SetProperty('button.bm_idle', 'ui/idle.tga')"));
    EXPECT_EQ(b->unscaled_width, 120);
    EXPECT_EQ(b->unscaled_height, 40);

    UICompButton* plain = MakeButton();
    ASSERT_TRUE(Set(plain, std::string("SetProperty('button.font', 'fonts/small.mft') SetProperty('button.text', '") +
                               long_text + "')"));
    EXPECT_FLOAT_EQ(plain->unscaled_width, TextWidth(long_text));
    EXPECT_FLOAT_EQ(plain->unscaled_height, TextHeight(long_text));
}

TEST_F(ButtonTest, NinePatchSizeIsTruncatedAndHoldsTwoMargins) {
    UICompButton* b = MakeButton();
    ASSERT_TRUE(Set(b, "SetProperty('button.ninepatch_width', 150.9)"));
    EXPECT_EQ(b->draw_mode_button, UI_BUTTON_NINEPATCH);
    // Truncated, not rounded, which would give 151.
    EXPECT_EQ(b->ninepatch_width, 150);
    ASSERT_TRUE(Set(b, "SetProperty('button.ninepatch_margin', 40) SetProperty('button.ninepatch_width', 50)"));
    b->RefreshLayout();
    // Two margins of 40 need 80, so the requested 50 is raised; the height, which was never set,
    // gets the same minimum.
    EXPECT_EQ(b->ninepatch_width, 80);
    EXPECT_EQ(b->ninepatch_height, 80);
    EXPECT_EQ(b->unscaled_width, 80);
}

TEST_F(ButtonTest, AdjustedNinePatchWidthIsTheTextAndTwoPaddings) {
    UICompButton* b = MakeButton();
    ASSERT_TRUE(Set(b,
                    "SetProperty('button.ninepatch_width', 10) "
                    "SetProperty('button.adjust_ninepatch_width_based_on_text_length', true) "
                    "SetProperty('button.font', 'fonts/small.mft') SetProperty('button.text', 'Options')"));
    EXPECT_EQ(b->ninepatch_text_padding, 40);
    // The requested width of 10 is replaced by the text width plus 40 on each side. The cast comes
    // after the sum, so the fraction is dropped once.
    EXPECT_EQ(b->ninepatch_width, (int)(TextWidth("Options") + 80));
}

TEST_F(ButtonTest, TextFitScaleIsTheBoxOverTheTextWithinTheLimits) {
    float tw = TextWidth("Options");
    struct Row {
        float box;  // in text widths
        float expected;
    } rows[] = {{0.25f, 0.5f}, {4.0f, 2.0f}, {1.5f, 1.5f}, {0, 1}};
    for (const Row& row : rows) {
        UICompButton* b = MakeButton();
        // The row with 0 stands for a box size of 1, which means no fitting: the scale stays 1,
        // where a real fit would end at the lower limit. The size is set before the script because
        // the scale is worked out while the script runs.
        b->textbox_size[0] = row.box == 0 ? 1 : row.box * tw;
        ASSERT_TRUE(Set(b,
                        "SetProperty('button.dynamic_text_scale_limits', 0.5, 2) "
                        "SetProperty('button.font', 'fonts/small.mft') SetProperty('button.text', 'Options')"));
        EXPECT_NEAR(b->text_fit_scale, row.expected, 1e-5) << row.box;
    }
}

TEST_F(ButtonTest, EscapedLineBreakIsResolvedAndWrittenBack) {
    UICompButton* b = MakeButton();
    // Escapes are undone three times: C++ leaves two backslashes, Lua leaves one before the n, and
    // the button turns that pair into a line break. Writing puts the backslash and n back, so the
    // property stays on one line.
    ASSERT_TRUE(Set(b, "SetProperty('button.text', 'a\\\\nb')"));
    EXPECT_STREQ(b->text.Get(), "a\nb");
    EXPECT_NE(Write(b).find("SetProperty (\"button.text\", \"a\\nb\");\n"), std::string::npos) << Write(b);
    // The button receives a\qb and two backslashes: an unknown escape loses its backslash, and a
    // double one becomes single.
    ASSERT_TRUE(Set(b, "SetProperty('button.text', 'a\\\\qb\\\\\\\\')"));
    EXPECT_STREQ(b->text.Get(), "aqb\\");
}

TEST_F(ButtonTest, StateScaleBlendsTowardOverThenPressed) {
    UICompButton* b = MakeButton();
    ASSERT_TRUE(Set(b,
                    "SetProperty('button.scale_idle', 1) SetProperty('button.scale_over', 2) "
                    "SetProperty('button.scale_pressed', 4) SetProperty('button.scale_disabled', 0.5)"));
    // The two times act as blend weights from 0 to 1. Half over gives 1 + 0.5 x (2 - 1) = 1.5, and
    // a full press then goes all the way to 4.
    b->time_cursor_over = 0.5f;
    EXPECT_FLOAT_EQ(b->GetStateScale(), 1.5f);
    b->time_cursor_locked = 1;
    EXPECT_FLOAT_EQ(b->GetStateScale(), 4.0f);
    b->time_cursor_over = 0;  // pressed alone changes nothing
    EXPECT_FLOAT_EQ(b->GetStateScale(), 1.0f);
    // The disabled scale takes the place of the blend, whatever the weights still hold.
    b->active = false;
    EXPECT_FLOAT_EQ(b->GetStateScale(), 0.5f);
}

TEST_F(ButtonTest, UnknownNamesAreReportedAndChangeNothing) {
    UICompButton* b = MakeButton();
    ASSERT_TRUE(Set(b, "SetProperty('button.nope', 3) x = GetProperty('button.nope')"));
    EXPECT_EQ(CountLog("UICompButton::SetProperty: Unknown Property 'button.nope'"), 1);
    EXPECT_EQ(CountLog("UICompButton::GetProperty: Unknown Property 'button.nope'"), 1);
    ASSERT_TRUE(Set(b, "SetProperty('button.text', 'Go') t = GetProperty('button.text')"));
    lua_getglobal(L, "t");
    // The pointer from lua_tostring is only sure to be valid while the value is on the stack, so
    // compare before popping.
    EXPECT_STREQ(lua_tostring(L, -1), "Go");
    lua_pop(L, 1);
}

TEST_F(ButtonTest, EnterRetakesItsBitmapsAndLeaveGivesThemBack) {
    WriteTga("ui/idle8.tga", 8, 8);
    UICompButton* b = MakeButton();
    ASSERT_TRUE(Set(b, "SetProperty('button.bm_idle', 'ui/idle8.tga')"));
    vq_bitmap_t* idle = b->bm_idle;
    ASSERT_NE(idle, nullptr);
    // Setting the property already holds references, so the test checks the change from here and
    // not a fixed count: one more on enter, one fewer on leave.
    int before = idle->ref_count;
    b->OnScreenEnterLeave(UI_SCREEN_ENTER);
    EXPECT_EQ(idle->ref_count, before + 1);
    b->OnScreenEnterLeave(UI_SCREEN_LEAVE);
    EXPECT_EQ(idle->ref_count, before);
}

TEST_F(ButtonTest, ClonedButtonKeepsTheLookAndTheTemplate) {
    UICompButton* b = MakeButton();
    ASSERT_TRUE(Set(b, "SetProperty('button.ninepatch_width', 120) SetProperty('button.text', 'Quit')"));
    UIComp* copy = b->Clone("C");
    UICompButton* c = static_cast<UICompButton*>(copy);
    EXPECT_EQ(c->kind, UICOMP_BUTTON);
    EXPECT_EQ(c->ninepatch_width, 120);
    EXPECT_STREQ(c->text.Get(), "Quit");
    // The clone points to the same template object; it does not get one of its own.
    EXPECT_EQ(c->template_comp, b->template_comp);
    // The caller owns the clone.
    delete copy;
}
