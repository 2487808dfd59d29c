// The touch field: limits from content and view, dragging with the spring, the drag threshold
// that leaves a child its press, the wheel, fling and zoom guards, properties and layout lines.
#include <lua5.1/lua.hpp>
#include <math.h>

#include "WidgetTestSupport.h"
#include "core/Events.h"
#include "ui/components/UICompTouchField.h"

namespace {

// The hooks below are lambdas without captures, so what they return or count has to live outside
// the fixture. These outlast a test, which is why SetUp resets both.
UIComp* g_comp_at = nullptr;
int g_locks = 0;

class TouchFieldTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        g_comp_at = nullptr;
        g_locks = 0;
        // The hooks stand in for the screen and its cursors: a cursor always reads as pressed, the
        // screen is always on top, and the component under the pointer is whatever a test puts in
        // g_comp_at.
        vq_ui_widget_hooks_t hooks = {};
        hooks.focus_and_click = [](UIComp* component, UICursor*) { clicks_.push_back(component); };
        hooks.cursor_pressed = [](UICursor*) { return true; };
        hooks.comp_at_position = [](Screen*, float, float) { return g_comp_at; };
        hooks.is_top_screen = [](Screen*) { return true; };
        hooks.lock_cursors_away = [](const UIComp*) { ++g_locks; };
        UIWidget_SetHooks(&hooks);
    }
    // The view is 200 by 100 at zoom 1, and the scroll limits follow from it as content minus
    // view. Content of 1000 by 1000 can scroll to 800 and 900.
    UICompTouchField* MakeField(float content_w, float content_h) {
        UICompTouchField* f = MakeWidget<UICompTouchField>("TouchField", "F");
        EXPECT_TRUE(Set(f,
                        "SetProperty('touchfield.area_width', 200) SetProperty('touchfield.area_height', 100)"
                        "SetProperty('touchfield.content_width', " +
                            std::to_string(content_w) + ") SetProperty('touchfield.content_height', " +
                            std::to_string(content_h) + ")"));
        f->UpdateCachedTransform();
        return f;
    }
    // A press inside the field at its top-left corner plus (dx, dy) pixels.
    void At(UICompTouchField* f, float dx, float dy, float* x, float* y) {
        f->GetTopLeft(x, y);
        *x += dx, *y += dy;
    }
};

TEST_F(TouchFieldTest, ContentSmallerThanTheViewHasLimitsZero) {
    UICompTouchField* f = MakeField(50, 40);
    // Content of 50 in a view of 200 would give a maximum of -150. It is held at 0, so small
    // content has nowhere to scroll.
    EXPECT_EQ(f->axis_x.min, 0.0f);
    EXPECT_EQ(f->axis_x.max, 0.0f);
    EXPECT_EQ(f->axis_y.max, 0.0f);
    UICompTouchField* big = MakeField(1000, 700);
    EXPECT_FLOAT_EQ(big->axis_x.max, 800);
    EXPECT_FLOAT_EQ(big->axis_y.max, 600);
}

TEST_F(TouchFieldTest, SpringShowsHalfOfAHundredUnitPullPastTheMinimum) {
    UICompTouchField* f = MakeField(1000, 1000);
    float x, y;
    At(f, 50, 50, &x, &y);
    f->OnPointerPress(0, x, y);
    ASSERT_TRUE(f->dragging);
    // Dragging the content down (pointer down) pulls above the minimum.
    f->OnPointerMove(0, x, y + 100 * f->dynamic_scale);
    // Past the limit the content follows at half the pull, so 100 units show as 50. The overshoot
    // stops there: a pull of 300 still shows 50.
    EXPECT_FLOAT_EQ(f->GetScrollY(), -50);
    EXPECT_FLOAT_EQ(f->scroll_position[1], -50);
    f->OnPointerMove(0, x, y + 300 * f->dynamic_scale);
    EXPECT_FLOAT_EQ(f->GetScrollY(), -50);
    f->OnPointerRelease(0, x, y + 300 * f->dynamic_scale);
    EXPECT_FALSE(f->dragging);
    // Ten seconds of frames give the spring time to bring the content back to the limit after the
    // release.
    for (int i = 0; i < 600; ++i) f->Update(1.0f / 60);
    EXPECT_NEAR(f->GetScrollY(), 0, 1e-2);
}

TEST_F(TouchFieldTest, NinePixelsKeepAChildsPressTenScrollAndLockTheCursors) {
    UICompTouchField* f = MakeField(1000, 1000);
    UIComp* child = Make("Child", "Button");
    child->parent = f;
    g_comp_at = child;  // an interactive child under the pointer
    float x, y;
    At(f, 50, 50, &x, &y);
    f->OnPointerPress(0, x, y);
    // With an interactive child under the pointer, a move of nine pixels leaves the scroll at 0
    // and the press with the child. The threshold counts raw pixels, hence no dynamic_scale on the
    // 9.
    f->OnPointerMove(0, x, y - 9);
    EXPECT_EQ(f->GetScrollY(), 0.0f);
    EXPECT_FALSE(f->moved_past_threshold);
    f->Update(1.0f / 60);
    EXPECT_EQ(g_locks, 0);
    f->OnPointerMove(0, x, y - 9 - 20 * f->dynamic_scale);
    EXPECT_TRUE(f->moved_past_threshold);
    EXPECT_GT(f->GetScrollY(), 0.0f);
    // The cursors are locked away from Update, not from the move itself, so a frame has to pass
    // before the count rises.
    f->Update(1.0f / 60);
    EXPECT_GT(g_locks, 0);
    // Something interactive in front of the field (not its child) owns the press.
    UICompTouchField* g = MakeField(1000, 1000);
    UIComp* front = Make("Front", "Button");
    g_comp_at = front;
    At(g, 50, 50, &x, &y);
    g->OnPointerPress(0, x, y);
    EXPECT_FALSE(g->dragging);
}

TEST_F(TouchFieldTest, WheelWithoutZoomScrollsAHundredUnitsPerStepOverAQuarterSecond) {
    UICompTouchField* f = MakeField(1000, 1000);
    float x, y;
    At(f, 10, 10, &x, &y);
    // A negative step scrolls towards larger positions, 100 units each. Only the target changes at
    // once; the position gets there over the following updates.
    f->OnWheel(x, y, -1);
    EXPECT_TRUE(f->axis_y.animating);
    EXPECT_FLOAT_EQ(f->axis_y.target, 100);
    f->OnWheel(x, y, -1);  // repeated steps accumulate
    EXPECT_FLOAT_EQ(f->axis_y.target, 200);
    // Four steps of 0.0625 make exactly the quarter second the scroll takes, so it must have
    // arrived and stopped.
    for (int i = 0; i < 4; ++i) f->Update(0.0625f);
    EXPECT_FLOAT_EQ(f->GetScrollY(), 200);
    EXPECT_FALSE(f->axis_y.animating);
    f->OnWheel(x - 1000, y, -1);  // outside the visible area
    EXPECT_FALSE(f->axis_y.animating);
    // Through the event record as the screen hands it over.
    vq_event_t e = {};
    e.type = VQ_EVENT_WHEEL;
    // The event carries the pointer's x and y at bytes 8 and 12 and the wheel amount as a float at
    // byte 28. A positive amount goes back, from 200 to a target of 100.
    VQ_EventSetInt32(&e, 8, (int32_t)x);
    VQ_EventSetInt32(&e, 12, (int32_t)y + 1);
    float amount = 1;
    memcpy((uint8_t*)&e + 28, &amount, sizeof amount);
    f->OnPointerEvent(&e);
    EXPECT_FLOAT_EQ(f->axis_y.target, 100);
}

TEST_F(TouchFieldTest, LimitsFromAScriptLastUntilTheNextLayout) {
    UICompTouchField* f = MakeField(1000, 1000);
    // The limits are given the wrong way round. The maximum of 10 is raised to the minimum, so
    // both read back as 30.
    ASSERT_TRUE(Run("SetProperty('touchfield.limits_x', 30, 10) a, b = GetProperty('touchfield.limits_x')"));
    lua_getglobal(L, "a");
    lua_getglobal(L, "b");
    EXPECT_EQ(lua_tonumber(L, -2), 30);
    EXPECT_EQ(lua_tonumber(L, -1), 30);
    lua_pop(L, 2);
    f->RefreshLayout();
    EXPECT_EQ(f->axis_x.min, 0.0f);
    EXPECT_FLOAT_EQ(f->axis_x.max, 800);
}

TEST_F(TouchFieldTest, ReleaseAfterAZeroStepGivesNoFling) {
    TouchScrollInertia axis;
    axis.dragged = true;
    axis.position = 40;
    axis.samples.Add(10);
    // The release speed is a distance divided by the last step, so a step of 0 has to give no
    // speed instead of a division by zero.
    axis.last_step = 0;
    axis.Release();
    EXPECT_EQ(axis.velocity, 0.0f);
    EXPECT_FALSE(axis.dragged);
    // Release ended the drag, so it is set again. The sample and position are still there: (40 -
    // 10) / 0.5 = 60.
    axis.dragged = true;
    axis.last_step = 0.5f;
    axis.Release();
    EXPECT_FLOAT_EQ(axis.velocity, 60);
    // Newest sample equal to the value: the oldest over two steps.
    TouchScrollInertia still;
    still.dragged = true;
    still.position = 40;
    still.samples.Add(0);
    still.samples.Add(40);
    still.last_step = 0.5f;
    still.Release();
    // The newest sample says nothing about motion here, so the oldest is used: (40 - 0) / (2 *
    // 0.5) = 40.
    EXPECT_FLOAT_EQ(still.velocity, 40);
    // With a cooldown still running, the samples that just gave 40 give no speed at all.
    still.dragged = true, still.cooldown = 0.1f, still.velocity = 0;
    still.Release();
    EXPECT_EQ(still.velocity, 0.0f);
}

TEST_F(TouchFieldTest, ZoomLimitsBelowAHundredthReadAHundredth) {
    UICompTouchField* f = MakeField(1000, 1000);
    ASSERT_TRUE(Set(f,
                    "SetProperty('touchfield.min_zoom_factor', 0) SetProperty('touchfield.max_zoom_factor', -3)"
                    "SetProperty('touchfield.zoom_factor', 0)"));
    EXPECT_FLOAT_EQ(f->min_zoom, 0.01f);
    EXPECT_FLOAT_EQ(f->max_zoom, 0.01f);
    // The view is the area divided by the zoom, so a zoom of 0 would make it infinite. Held at
    // 0.01, it is 200 / 0.01 = 20000 wide.
    EXPECT_FLOAT_EQ(f->view_width, 200 / 0.01f);
    EXPECT_TRUE(isfinite(f->view_height));
    ASSERT_TRUE(Set(f, "SetProperty('touchfield.max_zoom_factor', 2) SetProperty('touchfield.zoom_factor', 5)"));
    // The zoom is held to its maximum, so 5 becomes 2 and the view shrinks to 200 / 2 = 100.
    EXPECT_FLOAT_EQ(f->zoom, 2);
    EXPECT_FLOAT_EQ(f->view_width, 100);
}

TEST_F(TouchFieldTest, CentreAndPropertiesAndLayoutLines) {
    UICompTouchField* f = MakeField(1000, 1000);
    // Centring puts half a view on either side of the point: 500 - 100 = 400 across, while 20 - 50
    // = -30 down is held at 0. The far point below ends at the maximum of 800.
    f->CenterOn(500, 20);
    EXPECT_FLOAT_EQ(f->GetScrollX(), 400);
    EXPECT_FLOAT_EQ(f->GetScrollY(), 0);
    f->CenterOn(5000, 5000);
    EXPECT_FLOAT_EQ(f->GetScrollX(), 800);
    ASSERT_TRUE(Set(f,
                    "SetProperty('touchfield.limit_type', 'STOP') SetProperty('touchfield.clip_children', true)"
                    "SetProperty('touchfield.bogus', 1)"));
    EXPECT_EQ(CountLog("UICompTouchField::SetProperty: Unknown Property 'touchfield.bogus'"), 1);
    EXPECT_TRUE(f->clips_children);
    // The new component was not put under the field, so no clipping field is found for it even
    // though this one clips.
    EXPECT_EQ(UIComp::FindClippingTouchField(Make("Inner", "Image")), nullptr);
    std::string text = Write(f);
    EXPECT_NE(text.find("SetProperty (\"touchfield.area_width\", 200);"), std::string::npos) << text;
    EXPECT_NE(text.find("SetProperty (\"touchfield.content_width\", 1000);"), std::string::npos);
    EXPECT_NE(text.find("SetProperty (\"touchfield.clip_children\", 1);"), std::string::npos);
    EXPECT_NE(text.find("SetProperty (\"touchfield.limit_type\", \"STOP\");"), std::string::npos);
    EXPECT_EQ(text.find("zoom_factor"), std::string::npos);
    // Saved while zoomed, the layout keeps the area as set and no zoom.
    ASSERT_TRUE(Set(f, "SetProperty('touchfield.max_zoom_factor', 2) SetProperty('touchfield.zoom_factor', 2)"));
    EXPECT_FLOAT_EQ(f->view_width, 100);
    text = Write(f);
    EXPECT_NE(text.find("SetProperty (\"touchfield.area_width\", 200);"), std::string::npos) << text;
    EXPECT_EQ(text.find("\"scale\""), std::string::npos) << text;
    // The zoom does live in the component's scale, which is why the writer has to leave that line
    // out.
    EXPECT_FLOAT_EQ(f->scale, 2);
    UIComp* copy = f->Clone("G");
    EXPECT_EQ(static_cast<UICompTouchField*>(copy)->axis_x.limit_type, SCROLL_LIMIT_STOP);
    EXPECT_FLOAT_EQ(static_cast<UICompTouchField*>(copy)->view_width, 200);  // the zoom is not copied
    // The test owns the clone and deletes it itself.
    delete copy;
}

}  // namespace
