// The touch grid: the drag thresholds of the first and later page turns, the wheel, the glide,
// instant selection, clamping, properties and layout lines.
#include <lua5.1/lua.hpp>

#include "WidgetTestSupport.h"
#include "core/Events.h"
#include "ui/components/UICompTouchGrid.h"

namespace {

// Grids are set up through script properties and checked through their public axis fields, so
// property parsing is covered along with paging.
class TouchGridTest : public WidgetTest {
protected:
    // Sets only the x axis; y keeps its defaults. The check is EXPECT_TRUE because ASSERT_TRUE
    // cannot stand in a function that returns a value.
    UICompTouchGrid* MakeGrid(float step, int steps) {
        UICompTouchGrid* g = MakeWidget<UICompTouchGrid>("TouchGrid", "G");
        EXPECT_TRUE(Set(g, "SetProperty('touchgrid.step_size_axis_x', " + std::to_string(step) +
                               ") SetProperty('touchgrid.num_steps_axis_x', " + std::to_string(steps) + ")"));
        g->UpdateCachedTransform();
        return g;
    }
};

// The first threshold is the smaller of a quarter cell and 20 units: 64 / 4 = 16, while 200 / 4 =
// 50 is cut to 20.
TEST_F(TouchGridTest, FirstTurnAfterAQuarterCellCappedAtTwentyThenWholeCells) {
    struct Case {
        float step, first;
    } cases[] = {{64, 16}, {200, 20}};
    for (const Case& c : cases) {
        TouchGridAxis axis;
        axis.step_size = c.step;
        axis.num_steps = 10;
        axis.Step(-c.first);  // exactly at the threshold: no turn
        EXPECT_EQ(axis.selected_step, 0) << c.step;
        // Movement adds up across calls: 16 + 0.5 passes the threshold of 16. A negative movement
        // pages forward.
        axis.Step(-0.5f);
        EXPECT_EQ(axis.selected_step, 1) << c.step;
        axis.Step(-(c.step - 1));
        EXPECT_EQ(axis.selected_step, 1) << c.step;
        // At most 63.5 units are left over from before, and 63.5 + 192 = 255.5 stays short of a
        // fourth cell at 256, so exactly three turns follow.
        axis.Step(-3 * c.step);  // a fast drag of three cells
        EXPECT_EQ(axis.selected_step, 4) << c.step;
        EXPECT_FLOAT_EQ(axis.target_offset, 4 * c.step);
    }
}

TEST_F(TouchGridTest, DragThroughPointerEventsPagesForward) {
    UICompTouchGrid* g = MakeGrid(64, 3);
    float l, t;
    g->GetTopLeft(&l, &t);
    // Thresholds are in the grid's own units, so screen distances are multiplied by the scale: 17
    // * k is one unit past the threshold of 16.
    float k = g->dynamic_scale;
    g->OnPointerPress(l + 10, t + 10);
    ASSERT_TRUE(g->dragging);
    g->OnPointerMove(l + 10 - 17 * k, t + 10, l + 10, t + 10);
    EXPECT_EQ(g->axis_x.selected_step, 1);
    // The release counts its own last movement too: over 480 units, more than seven cells, yet
    // three steps allow no index above 2.
    g->OnPointerRelease(l - 500 * k, t + 10, l + 10 - 17 * k, t + 10);
    EXPECT_FALSE(g->dragging);
    EXPECT_EQ(g->axis_x.selected_step, 2);  // clamped to the last cell
    g->OnPointerPress(l - 5000, t);         // outside the content
    EXPECT_FALSE(g->dragging);
}

TEST_F(TouchGridTest, WheelOneSelectsThePreviousCell) {
    UICompTouchGrid* g = MakeWidget<UICompTouchGrid>("TouchGrid", "G");
    // The step count goes first, since a selection is clamped to the count in force when it is
    // set.
    ASSERT_TRUE(
        Set(g, "SetProperty('touchgrid.num_steps_axis_y', 5) SetProperty('touchgrid.selected_step_axis_y', 2)"));
    g->OnWheel(1);
    EXPECT_EQ(g->axis_y.selected_step, 1);
    g->OnWheel(-1);
    g->OnWheel(-1);
    EXPECT_EQ(g->axis_y.selected_step, 3);
    g->OnWheel(0.4f);
    EXPECT_EQ(g->axis_y.selected_step, 3);
    vq_event_t e = {};
    e.type = VQ_EVENT_WHEEL;
    float amount = 1;
    // The wheel amount is a float 28 bytes into the event, written as raw bytes.
    memcpy((uint8_t*)&e + 28, &amount, sizeof amount);
    g->OnPointerEvent(&e);
    EXPECT_EQ(g->axis_y.selected_step, 2);
}

TEST_F(TouchGridTest, GlideGrowsWithDistanceAndInstantJumps) {
    UICompTouchGrid* g = MakeGrid(64, 4);
    ASSERT_TRUE(Run("SetProperty('touchgrid.selected_step_axis_x', 1)"));
    g->Update(1.0f / 60);
    EXPECT_NEAR(g->axis_x.current_offset, 64 * 0.01f * 64 / 60, 1e-4);  // about 0.68
    EXPECT_FLOAT_EQ(g->scroll_position[0], g->axis_x.current_offset);
    for (int i = 0; i < 600; ++i) g->Update(1.0f / 60);
    EXPECT_FLOAT_EQ(g->axis_x.current_offset, 64);
    // No Update runs between the set and the read: the instant property moves the current offset
    // itself, to 3 * 64 = 192.
    ASSERT_TRUE(
        Run("SetProperty('touchgrid.selected_step_axis_x_instant', 3) v = "
            "GetProperty('touchgrid.current_offset_x')"));
    lua_getglobal(L, "v");
    EXPECT_EQ(lua_tonumber(L, -1), 192);
    lua_pop(L, 1);
    // This property is relative to the selection: 3 - 9 = -6, which is clamped to 0.
    ASSERT_TRUE(Run("SetProperty('touchgrid.offset_selected_step_axis_x', -9)"));
    EXPECT_EQ(g->axis_x.selected_step, 0);
}

TEST_F(TouchGridTest, OneStepClampsEverySelectionAndLayoutLines) {
    UICompTouchGrid* g = MakeWidget<UICompTouchGrid>("TouchGrid", "G");
    ASSERT_TRUE(Set(g, "SetProperty('touchgrid.selected_step_axis_x', 5) SetProperty('touchgrid.bogus', 1)"));
    EXPECT_EQ(g->axis_x.selected_step, 0);
    EXPECT_EQ(CountLog("UICompTouchGrid::SetProperty: Unknown Property 'touchgrid.bogus'"), 1);
    // The step count is cut to 3 but the step size keeps its fraction, so the content is 3 * 100.5
    // = 301.5 high.
    ASSERT_TRUE(Set(g,
                    "SetProperty('touchgrid.num_steps_axis_y', 3.7) SetProperty('touchgrid.step_size_axis_y', "
                    "100.5) SetProperty('touchgrid.axis_x_enabled', 0)"));
    EXPECT_FLOAT_EQ(g->content_height, 301.5f);
    std::string text = Write(g);
    EXPECT_NE(text.find("SetProperty (\"touchgrid.axis_x_enabled\", 0);"), std::string::npos) << text;
    EXPECT_NE(text.find("SetProperty (\"touchgrid.num_steps_axis_y\", 3);"), std::string::npos);
    EXPECT_NE(text.find("SetProperty (\"touchgrid.step_size_axis_y\", 100);"), std::string::npos);
    EXPECT_EQ(text.find("step_size_axis_x"), std::string::npos);
}

}  // namespace
