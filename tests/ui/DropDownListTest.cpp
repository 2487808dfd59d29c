// The drop-down list: the opening animation, hovering and clicking with the screen's reports,
// keys, selection by id, line properties and the layout lines.
#include <lua5.1/lua.hpp>

#include <vector>

#include "WidgetTestSupport.h"
#include "ui/Screen.h"
#include "ui/components/UICompDropDownList.h"

namespace {

// Drives an open or closed drop-down list straight through its input calls and fields, then
// compares the highlight, the shown line and the reports. MakeList adds the lines, refreshes the
// layout and the cached transform, and attaches the recording screen last. From then on each
// selection report lands in `previous`, which holds the index passed in, in order of arrival. The
// highlight, read through GetSelectedIndex, moves while the list is open; `shown` follows only
// when a click closes the list or code selects a line.
struct ReportingScreen : Screen {
    std::vector<int> previous;
    void OnDropDownSelection(UIComp*, int index) override { previous.push_back(index); }
};

class DropDownListTest : public WidgetTest {
protected:
    UICompDropDownList* MakeList(int count, bool with_font = true) {
        UICompDropDownList* d = MakeWidget<UICompDropDownList>("DropDownList", "D");
        if (with_font) {
            EXPECT_TRUE(Set(d, "SetProperty('drop_down_list.font', 'fonts/small.mft')"));
        }
        for (int i = 0; i < count; ++i) {
            std::string n = std::to_string(i);
            d->AddLine(("id" + n).c_str(), ("Line " + n).c_str());
        }
        d->RefreshLayout();
        d->UpdateCachedTransform();
        d->screen = &screen_;
        return d;
    }
    void TearDown() override {
        // screen_ belongs to this fixture and is destroyed before its WidgetTest base, so
        // components must let go of it before the base cleans up.
        for (int i = 0; i < set_.components.Count(); ++i) set_.components[i]->screen = nullptr;
        WidgetTest::TearDown();
    }
    // The pointer over line i of the open list (local x inside the lines).
    void OverLine(UICompDropDownList* d, float row) {
        float l, t;
        d->GetTopLeft(&l, &t);
        float k = d->dynamic_scale;
        // The lines start one line height and two top paddings below the list's top, and the half
        // aims at a line's middle. Row 1 therefore lies 2.5 line heights plus the paddings down,
        // all times the scale.
        float p[2] = {l + (d->padding_left + 5) * k,
                      t + (d->line_height + 2 * d->padding_top + (row + 0.5f) * d->line_height) * k};
        // True means the open list took the move, not that a line was hit: row 9 of four lines
        // returns true as well.
        EXPECT_TRUE(d->OnCursorOver(nullptr, p));
    }
    ReportingScreen screen_;
};

// open_amount is set by hand to probe both sides of each threshold: 5/6 is about 0.8333, between
// 0.82 and 0.834, and 1/3 lies between 0.333 and 0.34.
TEST_F(DropDownListTest, PanelFullAtFiveSixthsAndLineZeroFromOneThird) {
    UICompDropDownList* d = MakeList(4);
    d->open_amount = 0.82f;
    EXPECT_LT(d->PanelOpenFraction(), 1.0f);
    d->open_amount = 0.834f;
    EXPECT_FLOAT_EQ(d->PanelOpenFraction(), 1.0f);
    d->open_amount = 0.333f;
    EXPECT_EQ(d->LineAlpha(0), 0.0f);
    d->open_amount = 0.34f;
    EXPECT_GT(d->LineAlpha(0), 0.0f);
    d->open_amount = 0.99f;
    EXPECT_LT(d->LineAlpha(3), 1.0f);
    d->open = true;
    // Ten steps of 0.05 are half a second, enough to finish the opening; the amount must stop at
    // exactly 1.
    for (int i = 0; i < 10; ++i) d->Update(0.05f);
    EXPECT_FLOAT_EQ(d->open_amount, 1.0f);
    EXPECT_FLOAT_EQ(d->LineAlpha(3), 1.0f);
}

TEST_F(DropDownListTest, HoveringLineTwoThenClickingShowsItWithOneReportPerLineCrossed) {
    UICompDropDownList* d = MakeList(4);
    ASSERT_GT(d->line_height, 0);
    EXPECT_FALSE(d->OnCursorOver(nullptr, nullptr));  // closed: no hovering
    EXPECT_TRUE(d->OnClick());
    ASSERT_TRUE(d->open);
    EXPECT_TRUE(d->HitTest(-5000, -5000));  // every point hits while open
    for (int row = 0; row <= 2; ++row) OverLine(d, (float)row);
    EXPECT_EQ(screen_.previous, (std::vector<int>{0, 1}));
    EXPECT_EQ(d->GetSelectedIndex(), 2);
    d->OnClick();
    EXPECT_FALSE(d->open);
    EXPECT_EQ(d->shown, 2);
}

TEST_F(DropDownListTest, AClickOffTheLinesKeepsTheShownLineWithoutAReport) {
    UICompDropDownList* d = MakeList(4);
    d->SetSelectedIndex(1);
    EXPECT_EQ(d->shown, 1);
    screen_.previous.clear();
    d->OnClick();
    OverLine(d, 9);
    EXPECT_EQ(d->GetSelectedIndex(), -1);
    EXPECT_EQ(d->GetSelectedLine(), nullptr);
    d->OnClick();
    EXPECT_EQ(d->shown, 1);
    EXPECT_EQ(d->GetSelectedIndex(), 1);
    EXPECT_TRUE(screen_.previous.empty());
}

TEST_F(DropDownListTest, KeysMoveTheHighlightAndEscapeFallsBack) {
    UICompDropDownList* d = MakeList(4);
    EXPECT_FALSE(d->OnKeyPress(40));  // closed
    d->OnClick();
    EXPECT_TRUE(d->OnKeyPress(40));
    EXPECT_TRUE(d->OnKeyPress(34));
    EXPECT_EQ(d->GetSelectedIndex(), 3);
    // Keys move only the highlight; the shown line stays 0 until the choice is confirmed.
    EXPECT_EQ(d->shown, 0);
    EXPECT_FALSE(d->OnKeyPress(37));
    EXPECT_TRUE(d->OnKeyPress(27));
    EXPECT_FALSE(d->open);
    EXPECT_EQ(d->GetSelectedIndex(), 0);
    EXPECT_EQ(screen_.previous.back(), 3);  // told of the fall-back
}

TEST_F(DropDownListTest, AnUnknownIdSelectsLineZero) {
    UICompDropDownList* d = MakeList(4);
    d->SelectLineByText("id3");
    EXPECT_EQ(d->GetSelectedIndex(), 3);
    EXPECT_EQ(d->shown, 3);
    d->SelectLineByText("nothing");
    EXPECT_EQ(d->GetSelectedIndex(), 0);
    d->SelectLineByText(nullptr);
    EXPECT_EQ(d->GetSelectedIndex(), 0);
}

TEST_F(DropDownListTest, LinePropertyWithIndexSevenOnAnEmptyListAppendsLineZero) {
    UICompDropDownList* d = MakeList(0);
    ASSERT_TRUE(Set(d, "SetProperty('drop_down_list.line[7]', 'hi', 'High') SetProperty('drop_down_list.line[')"));
    ASSERT_EQ(d->LineCount(), 2);
    EXPECT_STREQ(d->lines[0]->id.Get(), "hi");
    EXPECT_STREQ(d->lines[0]->text.Get(), "High");
    EXPECT_STREQ(d->lines[1]->text.Get(), "");
    ASSERT_TRUE(Run("v = GetProperty('drop_down_list.selected_line_index') SetProperty('drop_down_list.x', 1)"));
    lua_getglobal(L, "v");
    EXPECT_EQ(lua_tonumber(L, -1), 0);
    lua_pop(L, 1);
    EXPECT_EQ(CountLog("UICompDropDownList::SetProperty: Unknown Property 'drop_down_list.x'"), 1);
    std::string text = Write(d);
    // Lines are written under their real positions, so the 7 from the script does not come back.
    EXPECT_NE(text.find("SetProperty (\"drop_down_list.line[0]\", \"hi\", \"High\");"), std::string::npos) << text;
    EXPECT_NE(text.find("SetProperty (\"drop_down_list.line[1]\", \"\", \"\");"), std::string::npos);
}

TEST_F(DropDownListTest, WithoutAFontNoLineIsHitOrDrawn) {
    UICompDropDownList* d = MakeList(3, false);
    EXPECT_EQ(d->line_height, 0.0f);
    d->OnClick();
    // With a line height of 0 the row drops out of OverLine's sum, so the result would be the same
    // for any row.
    OverLine(d, 1);
    EXPECT_EQ(d->GetSelectedIndex(), -1);
    d->open_amount = 1;
    d->Draw();
    WriteTga("ui/dd.tga", 16, 16);
    UICompDropDownList* wide = MakeList(1);
    ASSERT_TRUE(Set(wide,
                    "SetProperty('drop_down_list.ninepatch_width', 20) SetProperty('drop_down_list.bm_ninepatch', "
                    "'ui/dd.tga')"));
    float tw = TextWidth("Line 0");
    // The text width is cut to a whole number and 32 is added on each side: a text 40.7 wide would
    // give 40 + 64 = 104. The box thus grows past the 20 set as its width.
    EXPECT_EQ(wide->box_width, (int)tw + 2 * (16 + 16));
}

}  // namespace
