// The path: points from properties, the derived distances and corners, linear and smoothed
// positions, the nearest point, and the UI editor's point editing.
#include <lua5.1/lua.hpp>

#include "WidgetTestSupport.h"
#include "core/Events.h"
#include "ui/components/UICompPath.h"

namespace {

class PathTest : public WidgetTest {
protected:
    // Builds an L-shaped path through (0, 0), (10, 0) and (10, 10), of total length 20. The set-up
    // calls come after the points, as distances, corners and the cached position depend on them.
    UICompPath* MakeRoute() {
        UICompPath* p = MakeWidget<UICompPath>("Path", "P");
        EXPECT_TRUE(Set(p,
                        "SetProperty('path.point', 0, 0) SetProperty('path.point', 10, 0) "
                        "SetProperty('path.point', 10, 10)"));
        p->OnLoaded();
        p->RefreshLayout();
        p->UpdateCachedTransform();
        return p;
    }
    static vq_event_t Event(int type, int a, int b) {
        vq_event_t e = {};
        e.type = type;
        // A key event carries its code at offset 4; the pointer events used here carry x at 8 and
        // y at 12.
        VQ_EventSetInt32(&e, type == VQ_EVENT_KEY_DOWN ? 4 : 8, a);
        if (type != VQ_EVENT_KEY_DOWN) VQ_EventSetInt32(&e, 12, b);
        return e;
    }
};

TEST_F(PathTest, DistancesCornersAndPositions) {
    UICompPath* p = MakeRoute();
    ASSERT_EQ(p->PointCount(), 3);
    EXPECT_FLOAT_EQ(p->points[0].distance, 0);
    EXPECT_FLOAT_EQ(p->points[1].distance, 10);
    EXPECT_FLOAT_EQ(p->points[2].distance, 20);
    // The corner equals the way from (10, 0) to (5, 5), the midpoint between its two neighbours.
    // An end point has one neighbour and keeps 0.
    EXPECT_FLOAT_EQ(p->points[1].corner_x, -5);
    EXPECT_FLOAT_EQ(p->points[1].corner_y, 5);
    EXPECT_EQ(p->points[0].corner_x, 0.0f);
    float k = p->dynamic_scale, x, y;
    // Distance 15 uses up the first segment's 10 and goes 5 down the second, giving (10, 5) before
    // scaling.
    p->GetPositionAtDistance(15, false, &x, &y);
    EXPECT_FLOAT_EQ(x, 10 * k);
    EXPECT_FLOAT_EQ(y, 5 * k);
    p->GetPositionAtDistance(10, true, &x, &y);
    // Smoothing pulls the point 0.16 of the way along its corner: 10 - 0.8 = 9.2 across and 0.8
    // down.
    EXPECT_NEAR(x, (10 - 0.16f * 5) * k, 1e-4);
    EXPECT_NEAR(y, (0.16f * 5) * k, 1e-4);
    p->GetPositionAtDistance(-3, false, &x, &y);  // extended backwards
    EXPECT_FLOAT_EQ(x, -3 * k);
    // Past the end the smoothed position stays at the last point's height of 10.
    p->GetPositionAtDistance(99, true, &x, &y);
    EXPECT_FLOAT_EQ(y, 10 * k);
    UICompPath* empty = MakeWidget<UICompPath>("Path", "E");
    empty->GetPositionAtDistance(5, true, &x, &y);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(empty->GetPointAt(0, 0, 100), -1);
}

TEST_F(PathTest, PropertiesReadBackAndOutsideIndexGivesNothing) {
    MakeRoute();
    ASSERT_TRUE(
        Run("n = GetProperty('path.num_points') x, y = GetProperty('path.point[1]') "
            "q = select('#', GetProperty('path.point[7]'))"));
    lua_getglobal(L, "n");
    lua_getglobal(L, "x");
    lua_getglobal(L, "y");
    lua_getglobal(L, "q");
    // The four globals were pushed in the order n, x, y, q, so n is deepest at -4 and q on top at
    // -1.
    EXPECT_EQ(lua_tonumber(L, -4), 3);
    EXPECT_EQ(lua_tonumber(L, -3), 10);
    EXPECT_EQ(lua_tonumber(L, -2), 0);
    EXPECT_EQ(lua_tonumber(L, -1), 0);
    lua_pop(L, 4);
    // MakeRoute's component is the last one added to the set.
    UICompPath* p = static_cast<UICompPath*>(set_.components[set_.components.Count() - 1]);
    std::string text = Write(p);
    EXPECT_NE(text.find("SetProperty (\"path.point\", 10, 10);"), std::string::npos) << text;
    ASSERT_TRUE(Run("SetProperty('path.nope', 1)"));
    EXPECT_EQ(CountLog("UICompPath::SetProperty: Unknown Property 'path.nope'"), 1);
}

TEST_F(PathTest, EditorInsertsNearASegmentAppendsFarAndBackspaceRemoves) {
    UICompPath* p = MakeRoute();
    float ax, ay, k = p->dynamic_scale;
    p->GetAbsolutePosition(&ax, &ay);
    EXPECT_EQ(p->GetPointAt(ax + 10 * k, ay + 1 * k, 6 * k), 1);
    // A press 3 pixels beside the middle of a long segment inserts a point there.
    ASSERT_TRUE(Set(p, "SetProperty('path.point', 10, 200)"));
    // A point added by property after loading needs its distances derived again before the editor
    // looks for the nearest segment.
    p->ComputeDerived();
    // The new segment runs from y 10 to 200, so its middle is at 105. The inserted point takes
    // index 3 and pushes the old end to 4.
    vq_event_t near = Event(VQ_EVENT_POINTER_DOWN, (int)(ax + 10 * k) + 3, (int)(ay + 105 * k));
    EXPECT_TRUE(p->HandleEvent(&near));
    ASSERT_EQ(p->PointCount(), 5);
    EXPECT_EQ(p->selected_point, 3);
    EXPECT_FLOAT_EQ(p->points[4].y, 200);
    int before = p->PointCount();
    // This press is far from the path, so the point goes to the end and is selected.
    vq_event_t far = Event(VQ_EVENT_POINTER_DOWN, (int)(ax + 200 * k), (int)(ay + 200 * k));
    p->HandleEvent(&far);
    EXPECT_EQ(p->PointCount(), before + 1);
    EXPECT_EQ(p->selected_point, before);
    // Key 37 is the left arrow; it moves the selected point by one unit.
    vq_event_t left = Event(VQ_EVENT_KEY_DOWN, 37, 0);
    float x = p->points[before].x;
    p->HandleEvent(&left);
    EXPECT_FLOAT_EQ(p->points[before].x, x - 1);
    vq_event_t backspace = Event(VQ_EVENT_KEY_DOWN, 8, 0);
    // Six points are there, so the last four of the ten presses meet an empty path.
    for (int i = 0; i < 10; ++i) p->HandleEvent(&backspace);
    EXPECT_EQ(p->PointCount(), 0);  // and no harm on an empty path
    p->Draw();
}

}  // namespace
