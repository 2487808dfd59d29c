// The warp grid: the grid over its bitmap and the quads drawn, the warp types' movements, refused
// grid sizes, properties and layout lines.
#include <lua5.1/lua.hpp>
#include <math.h>

#include "WidgetTestSupport.h"
#include "graphics/GraphicsTypes.h"
#include "ui/components/UICompWarpGrid.h"

namespace {

class WarpGridTest : public WidgetTest {
protected:
    // The picture has to exist before the property is set, because the fixture marks its component
    // set as entered and bitmaps are then loaded at once. The grid keeps its default of 8 x 8
    // points.
    UICompWarpGrid* MakeFlag() {
        WriteTga("ui/warp-64.tga", 64, 64);
        UICompWarpGrid* g = MakeWidget<UICompWarpGrid>("WarpGrid", "W");
        EXPECT_TRUE(Set(g, "SetProperty('warpgrid.bitmap', 'ui/warp-64.tga')"));
        return g;
    }
};

TEST_F(WarpGridTest, EightByEightOverSixtyFourDrawsFortyNineQuads) {
    UICompWarpGrid* g = MakeFlag();
    ASSERT_NE(g->bitmap, nullptr);
    ASSERT_EQ(g->vertex_count, 64);
    // Eight points span seven cells, so neighbours are 64 / 7, about 9.14, apart and there are 7 x
    // 7 = 49 quads. The last vertex, 63, sits on the far corner with texture coordinate 1.
    EXPECT_FLOAT_EQ(g->base_vertices[1].x, 64.0f / 7);
    EXPECT_FLOAT_EQ(g->base_vertices[63].y, 64);
    EXPECT_FLOAT_EQ(g->base_vertices[63].u, 1);
    EXPECT_EQ(g->DrawGrid(1), 49);
    EXPECT_EQ(g->DrawGrid(0), 0);
    // Closes the batch holding the quads of the direct DrawGrid call before the record is cleared,
    // so that only those of Draw are counted below.
    CloseBatch();
    renderer_->ClearCalls();
    g->Draw();
    CloseBatch();
    int indices = 0;
    // The index count is the third comma-separated field of a recorded call. Summing over the
    // calls keeps the check independent of how the quads are split into batches.
    for (const std::string& call : Calls("DrawIndexed")) {
        size_t first = call.find(','), second = call.find(',', first + 1);
        indices += std::stoi(call.substr(second + 1));
    }
    EXPECT_EQ(indices, 49 * 6);
}

TEST_F(WarpGridTest, HeatHazeKeepsTheTopRowAndPowerZeroStillsIt) {
    UICompWarpGrid* g = MakeFlag();
    ASSERT_TRUE(Set(g, "SetProperty('warpgrid.warp_type', 'HEAT_HAZE') SetProperty('warpgrid.warp_akey', 1.3)"));
    g->ApplyWarp(1);
    bool moved = false;
    for (int k = 0; k < g->vertex_count; ++k) {
        bool same =
            g->warped_vertices[k].x == g->base_vertices[k].x && g->warped_vertices[k].y == g->base_vertices[k].y;
        // The first grid_width vertices form the top row, which has to match the base exactly; one
        // moved vertex in the rows below is enough.
        if (k < g->grid_width) {
            EXPECT_TRUE(same) << k;
        }
        if (!same) moved = true;
    }
    EXPECT_TRUE(moved);
    g->warp_power = 0;
    g->ApplyWarp(1);
    for (int k = 0; k < g->vertex_count; ++k) EXPECT_FLOAT_EQ(g->warped_vertices[k].x, g->base_vertices[k].x);
}

TEST_F(WarpGridTest, WindWithoutPowerStillMovesAndShortLinesMeasureFromTheSource) {
    UICompWarpGrid* g = MakeFlag();
    g->warp_power = 0;
    g->clock = 0.7;
    g->ApplyWarp(0.5f);
    const vq_vertex_t& corner = g->warped_vertices[g->vertex_count - 1];
    // The line runs down from (0, 0) to (0, 64): its normal (-1, 0) puts the right column at -64.
    float d = -64 * 0.01f, s = sinf(2 * 1.0f + 0.7f) * d;
    EXPECT_NEAR(corner.x, 64 + s, 1e-4);
    EXPECT_EQ(corner.color >> 24, 127u);
    // A line only 1 long gives no usable normal distance, so the distance from the source itself
    // counts: hypot(64, 64) is about 90.5, r about 0.905 and the corner moves right by about 0.39.
    g->target_position[0] = 1, g->target_position[1] = 0;
    g->ApplyWarp(1);
    float r = hypotf(64, 64) * 0.01f;
    EXPECT_NEAR(g->warped_vertices[g->vertex_count - 1].x, 64 + sinf(2 + 0.7f) * r, 1e-4);
}

TEST_F(WarpGridTest, BadGridSizesAreRefusedAndTheOldGridStays) {
    UICompWarpGrid* g = MakeFlag();
    ASSERT_TRUE(Set(g, "SetProperty('warpgrid.grid_size', 3, 4)"));
    EXPECT_EQ(g->grid_width, 3);
    EXPECT_EQ(g->vertex_count, 12);
    EXPECT_EQ(g->DrawGrid(1), 6);
    // Each pair breaks a bound on one or both sides: too many points, or fewer than the two a cell
    // needs. The 3 x 4 grid with its 2 x 3 = 6 quads has to survive every refusal.
    const int sizes[][2] = {{1025, 8}, {1, 4}, {0, 0}, {-3, 5}, {3, 1}};
    for (const auto& size : sizes) {
        ClearLog();
        ASSERT_TRUE(Set(
            g, "SetProperty('warpgrid.grid_size', " + std::to_string(size[0]) + ", " + std::to_string(size[1]) + ")"));
        EXPECT_EQ(CountLog("UICompWarpGrid::AllocateGridVertices bad parameters (width=" + std::to_string(size[0]) +
                           " height=" + std::to_string(size[1]) + ")."),
                  1);
        EXPECT_EQ(g->grid_width, 3);
        EXPECT_EQ(g->grid_height, 4);
        EXPECT_EQ(g->DrawGrid(1), 6);
    }
}

TEST_F(WarpGridTest, PropertiesAndLayoutLines) {
    UICompWarpGrid* g = MakeFlag();
    ASSERT_TRUE(Set(g,
                    "SetProperty('warpgrid.warp_type', 'SWIRL') SetProperty('warpgrid.warp_power', 4) "
                    "SetProperty('warpgrid.warp_source_pos', 5, 6) SetProperty('warpgrid.nope', 1) "
                    "SetProperty('other', 1)"));
    // Bad names are logged but do not make the script fail. The message for 'nope' shows the name
    // without its "warpgrid." prefix.
    EXPECT_EQ(CountLog("GetWarpTypeAsString: Unknown type 'SWIRL'. Using WIND instead."), 1);
    EXPECT_EQ(CountLog("UICompWarpGrid::SetProperty: Unknown Property 'nope' for UIComp 'W'"), 1);
    EXPECT_EQ(CountLog("UICompWarpGrid::SetProperty: Unknown Property 'other' for UIComp 'W'"), 1);
    g->Update(0.5f);
    EXPECT_DOUBLE_EQ(g->clock, 0.5);
    std::string text = Write(g);
    EXPECT_NE(text.find("SetProperty (\"warpgrid.bitmap\", \"ui/warp-64.tga\");"), std::string::npos) << text;
    EXPECT_NE(text.find("SetProperty (\"warpgrid.warp_source_pos\", 5, 6);"), std::string::npos);
    EXPECT_NE(text.find("SetProperty (\"warpgrid.warp_power\", 4);"), std::string::npos);
    EXPECT_EQ(text.find("grid_size"), std::string::npos);
    // The clone has to bring a full grid of its own, 49 quads again, and the test owns and deletes
    // it.
    UIComp* copy = g->Clone("C");
    EXPECT_EQ(static_cast<UICompWarpGrid*>(copy)->DrawGrid(1), 49);
    delete copy;
}

}  // namespace
