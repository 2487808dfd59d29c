// The aligner's grid and stack arrangements and automatic areas.
#include <vector>

#include "WidgetTestSupport.h"
#include "ui/components/UICompAligner.h"
#include "ui/components/UICompPanels.h"

// Checks the positions UICompAligner gives its children, which are fractions of its area and not
// pixels. Each test sets the aligner up with a line of Lua, adds equal rectangles, arranges them
// through ArrangeChildren or Draw and reads position. With the default alignment 0 is the middle
// of the area, so the centre of cell k of n lies at (k + 0.5) / n - 0.5.
class AlignerTest : public WidgetTest {
protected:
    UICompAligner* MakeAligner(const std::string& setup) {
        UICompAligner* a = MakeWidget<UICompAligner>("Aligner", "A");
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(Set(a, setup));
        a->RefreshLayout();
        return a;
    }
    // Children are rectangles of w x h under the aligner.
    std::vector<UIComp*> AddChildren(UICompAligner* a, int count, float w, float h) {
        std::vector<UIComp*> made;
        for (int i = 0; i < count; ++i) {
            UICompRectangle* r = MakeWidget<UICompRectangle>("Rectangle", ("R" + std::to_string(i)).c_str());
            r->SetSize(w, h);
            r->SetParent(a, "ui/test.lua");
            made.push_back(r);
        }
        return made;
    }
};

TEST_F(AlignerTest, GridPicksColumnsByPaddedCellsAndCentresTheLastRow) {
    UICompAligner* a = MakeAligner("SetProperty('aligner.area_width', 200) SetProperty('aligner.area_height', 64)");
    std::vector<UIComp*> kids = AddChildren(a, 5, 40, 40);
    ASSERT_FLOAT_EQ(a->width, 200);
    a->ArrangeChildren();
    // Five bare 40-wide cells would fill 200 exactly; the padding makes each cell wider, so four
    // fit. The first centre is 0.5 / 4 - 0.5 = -0.375 and the fourth 0.375, and two rows put the
    // centres at -0.25 and 0.25.
    EXPECT_FLOAT_EQ(kids[0]->position[0], 0.5f / 4 - 0.5f);
    EXPECT_FLOAT_EQ(kids[0]->position[1], -0.25f);
    EXPECT_FLOAT_EQ(kids[3]->position[0], 3.5f / 4 - 0.5f);
    EXPECT_FLOAT_EQ(kids[4]->position[0], 0.0f);   // one child in the last row, centred
    EXPECT_FLOAT_EQ(kids[4]->position[1], 0.25f);  // second of two rows
}

TEST_F(AlignerTest, FixedColumnsAreKeptForFewerChildren) {
    for (bool centre : {false, true}) {
        // Both rounds use the names A and R0 to R2, so the set is emptied before each.
        set_.Clear();
        UICompAligner* a = MakeAligner(std::string("SetProperty('aligner.fixed_num_columns', 10) "
                                                   "SetProperty('aligner.center_last_row_in_grid_layout', ") +
                                       (centre ? "true" : "false") + ")");
        std::vector<UIComp*> kids = AddChildren(a, 3, 10, 10);
        a->Draw();  // arranges
        // Indexed by the flag, false first. Ten columns are 0.1 wide and the first centre is 0.05
        // - 0.5 = -0.45; centring moves the three children to lie evenly about 0.
        const float expected[2][3] = {{-0.45f, -0.35f, -0.25f}, {-0.1f, 0.0f, 0.1f}};
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(kids[i]->position[0], expected[centre][i], 1e-6) << centre << i;
    }
}

TEST_F(AlignerTest, FixedRowsDecideTheColumns) {
    UICompAligner* a = MakeAligner("SetProperty('aligner.fixed_num_rows', 2)");
    std::vector<UIComp*> kids = AddChildren(a, 5, 10, 10);
    a->ArrangeChildren();
    // Five children in two rows need 5 / 2 rounded up, 3 columns. Child 3 then opens the second
    // row, at 1.5 / 2 - 0.5 = 0.25.
    EXPECT_NEAR(kids[0]->position[0], 0.5f / 3 - 0.5f, 1e-6);  // 3 columns
    EXPECT_NEAR(kids[3]->position[1], 0.25f, 1e-6);
}

TEST_F(AlignerTest, TopLeftAnchoredGridWritesZeroToOne) {
    UICompAligner* a = MakeAligner(
        "SetProperty('align', 'TOPLEFT') SetProperty('aligner.fixed_num_columns', 2) "
        "SetProperty('aligner.center_last_row_in_grid_layout', false)");
    ASSERT_EQ(a->align, 0);
    std::vector<UIComp*> kids = AddChildren(a, 2, 10, 10);
    a->ArrangeChildren();
    // Here the 0.5 is not subtracted: two columns have their centres at 0.5 / 2 and 1.5 / 2, and
    // the single row at 0.5.
    EXPECT_NEAR(kids[0]->position[0], 0.25f, 1e-6);
    EXPECT_NEAR(kids[1]->position[0], 0.75f, 1e-6);
    EXPECT_NEAR(kids[0]->position[1], 0.5f, 1e-6);
}

TEST_F(AlignerTest, AutomaticStackHeightIsChildrenAndPaddings) {
    UICompAligner* a =
        MakeAligner("SetProperty('aligner.layout', 'STACK') SetProperty('aligner.automatic_area_height', 1)");
    std::vector<UIComp*> kids = AddChildren(a, 3, 10, 10);
    // Run again now that there are children, since the automatic height is made from them: 3 x 10
    // is 30, and the other 0.4 is padding.
    a->RefreshLayout();
    EXPECT_NEAR(a->area_height, 30.4f, 1e-5);
    a->ArrangeChildren();
    EXPECT_LT(kids[0]->position[1], kids[1]->position[1]);
    EXPECT_LT(kids[1]->position[1], kids[2]->position[1]);
}

TEST_F(AlignerTest, InvisibleChildrenDropOutAndBadLayoutIsReported) {
    UICompAligner* a = MakeAligner("SetProperty('aligner.layout', 'SPIRAL')");
    EXPECT_EQ(a->layout, UI_ALIGNER_GRID);
    EXPECT_EQ(CountLog("UICompAligner::SetProperty: Unknown aligner.layout 'SPIRAL' for component 'A'"), 1);
    std::vector<UIComp*> kids = AddChildren(a, 2, 10, 10);
    kids[1]->visible = false;
    a->ArrangeChildren();
    // The hidden child is not counted after arranging, so it leaves no empty cell.
    EXPECT_EQ(a->children.Count(), 1);
    // The script itself succeeds: an unknown property is logged and raises no Lua error.
    ASSERT_TRUE(Set(a, "SetProperty('aligner.zzz', 1)"));
    EXPECT_EQ(CountLog("UICompAligner::SetProperty: Unknown Property 'aligner.zzz' for UIComp 'A'"), 1);
}
