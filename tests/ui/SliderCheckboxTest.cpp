// The slider's navigation and pointer, and the checkbox's value, toggling and layout lines.
#include <lua5.1/lua.hpp>

#include "WidgetTestSupport.h"
#include "ui/components/UICompCheckbox.h"
#include "ui/components/UICompSlider.h"

class SliderTest : public WidgetTest {
protected:
    // One bitmap of w by h serves as both the panel and the full bar, so the size passed in is
    // what sets the slider's orientation: 200x20 is horizontal, 20x20 is vertical.
    UICompSlider* MakeSlider(int w, int h) {
        // Bitmaps are kept by name across tests: each size has its own.
        std::string path = "ui/track-" + std::to_string(w) + "x" + std::to_string(h) + ".tga";
        WriteTga(path, w, h);
        UICompSlider* s = MakeWidget<UICompSlider>("Slider", "S");
        EXPECT_TRUE(
            Set(s, "SetProperty('slider.bm_panel', '" + path + "') SetProperty('slider.bm_full', '" + path + "')"));
        return s;
    }
};

TEST_F(SliderTest, RightAtTheEndClicksNothingButIsConsumed) {
    UICompSlider* s = MakeSlider(200, 20);
    s->value = 1.0f;
    // At the upper end the key is still consumed, so true comes back, but the value stays 1 and no
    // click is recorded. A key that does change the value records one, and a code the slider has
    // no use for returns false.
    EXPECT_TRUE(s->OnNavigate(nullptr, 39, 0.1f));
    EXPECT_FLOAT_EQ(s->value, 1.0f);
    EXPECT_TRUE(clicks_.empty());
    EXPECT_TRUE(s->OnNavigate(nullptr, 37, 0.1f));
    EXPECT_NEAR(s->value, 0.9f, 1e-6);
    EXPECT_EQ(clicks_.size(), 1u);
    EXPECT_FALSE(s->OnNavigate(nullptr, 13, 0.1f));
}

TEST_F(SliderTest, SquarePanelIsVerticalAndUpRaises) {
    UICompSlider* s = MakeSlider(20, 20);
    EXPECT_FALSE(s->IsHorizontal());
    s->value = 0.5f;
    EXPECT_TRUE(s->OnNavigate(nullptr, 38, 0.25f));
    // The step is 0.1 although the last argument is 0.25 here and was 0.1 in the test above, so
    // the step does not follow that argument.
    EXPECT_NEAR(s->value, 0.6f, 1e-6);
    float x, low, high;
    s->GetKnobPosition(&x, &high);
    s->value = 0.1f;
    s->GetKnobPosition(&x, &low);
    EXPECT_LT(high, low);  // a larger value sits higher
}

TEST_F(SliderTest, PaddingsBoundThePointerRange) {
    UICompSlider* s = MakeSlider(200, 20);
    ASSERT_TRUE(Set(s, "SetProperty('slider.padding', 10, 10)"));
    s->UpdateCachedTransform();
    float l, t;
    s->GetTopLeft(&l, &t);
    ASSERT_FLOAT_EQ(s->width, 200);
    s->value = 0.5f;
    // With 10 units of padding at each end of a 200 wide slider, the pointer's travel runs from 10
    // to 190. Those two points must read exactly 0 and 1.
    float at10[2] = {l + 10, t + 5}, at190[2] = {l + 190, t + 5};
    EXPECT_TRUE(s->OnCursorHeld(nullptr, at10));
    EXPECT_NEAR(s->value, 0.0f, 1e-5);
    EXPECT_TRUE(s->OnCursorHeld(nullptr, at190));
    EXPECT_NEAR(s->value, 1.0f, 1e-5);
    size_t reported = clicks_.size();
    EXPECT_TRUE(s->OnCursorHeld(nullptr, at190));  // holding still reports nothing more
    EXPECT_EQ(clicks_.size(), reported);
}

TEST_F(SliderTest, WithoutPanelNoInput) {
    UICompSlider* s = MakeWidget<UICompSlider>("Slider", "S");
    float p[2] = {0, 0};
    // Without a panel bitmap both handlers return false, which leaves the input unclaimed.
    EXPECT_FALSE(s->OnNavigate(nullptr, 39, 0.1f));
    EXPECT_FALSE(s->OnCursorHeld(nullptr, p));
    ASSERT_TRUE(Set(s, "SetProperty('slider.bogus', 1)"));
    EXPECT_EQ(CountLog("UICompSlider::SetProperty: Unknown Property 'slider.bogus'"), 1);
}

class CheckboxTest : public WidgetTest {};

TEST_F(CheckboxTest, ValueReadsBackAndClicksToggle) {
    UICompCheckbox* c = MakeWidget<UICompCheckbox>("Checkbox", "C");
    ASSERT_TRUE(Set(c, "SetProperty('checkbox.value', 5) v = GetProperty('checkbox.value')"));
    lua_getglobal(L, "v");
    EXPECT_EQ(lua_tointeger(L, -1), 5);
    lua_pop(L, 1);
    EXPECT_FALSE(c->OnClick());  // no toggling asked: the screen decides
    EXPECT_EQ(c->value, 5);
    ASSERT_TRUE(Set(c, "SetProperty('checkbox.toggle_value_on_click', true)"));
    EXPECT_TRUE(c->OnClick());
    // Toggling turns a nonzero value into 0 and 0 into 1, so 5 becomes 0 and then 1. The 5 does
    // not come back.
    EXPECT_EQ(c->value, 0);
    EXPECT_TRUE(c->OnClick());
    EXPECT_EQ(c->value, 1);
    EXPECT_NE(Write(c).find("SetProperty (\"checkbox.value\", \"1\");\n"), std::string::npos) << Write(c);
    ASSERT_TRUE(Set(c, "SetProperty('checkbox.value', false)"));
    EXPECT_EQ(c->value, 0);
}

TEST_F(CheckboxTest, LabelWidensTheBoxByPaddingAndText) {
    WriteTga("ui/box.tga", 24, 24);
    UICompCheckbox* c = MakeWidget<UICompCheckbox>("Checkbox", "C");
    ASSERT_TRUE(Set(c,
                    "SetProperty('checkbox.bm_idle', 'ui/box.tga') SetProperty('checkbox.font', 'fonts/small.mft') "
                    "SetProperty('checkbox.text', 'Windowed')"));
    // The width is the 24 of the box bitmap, 12 of padding and the measured text.
    EXPECT_FLOAT_EQ(c->unscaled_width, 24 + 12 + TextWidth("Windowed"));
    // Called without a value, the property clears the text, and the shown text becomes null rather
    // than an empty string.
    ASSERT_TRUE(Set(c, "SetProperty('checkbox.text')"));
    EXPECT_TRUE(c->text.IsEmpty());
    EXPECT_EQ(c->shown_text, nullptr);
}
