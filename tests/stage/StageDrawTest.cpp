/*
 * Runs a real stage against two recorders and checks ground texture sizes, baking, the visible
 * cell range, pass order and light highlights. What the stage asks of its world renderer lands in
 * RecordingWorld as notes and counters, while its graphics calls land in RecordingGraphics as
 * lines of text. Init already bakes the ground, so where a test builds its RecordingGraphics
 * matters: before Init the bake is counted, after Init it is not. Tests that read the order of
 * world calls clear it after Init for the same reason.
 */
#include <cmath>
#include <thread>

#include "StageDrawTestSupport.h"
#include "core/ProgramDescription.h"
#include "StageTestSupport.h"
#include "stage/GameInterfaces.h"
#include "stage/StageDraw.h"

namespace {

// World rendering that notes what the stage asks of it.
class RecordingWorld : public StageWorldRenderer {
public:
    void SetSamplePositions(Stage*, int w, int h) override { Note("samples " + std::to_string(w)); }
    void SetGroundTexture(Stage*, vq_bitmap_t*) override { Note("texture"); }
    void RefreshLighting(Stage*) override { Note("relight"); }
    // The end coordinates are exclusive, so 0, 0 to 4, 4 counts 16 cells. The count is assigned
    // rather than summed, so it holds the latest call's area and two lighting layers do not double
    // it.
    void DrawGroundLighting(Stage*, int layer, int x0, int y0, int x1, int y1) override {
        Note("lighting " + std::to_string(layer));
        cells_lit = (x1 - x0) * (y1 - y0);
    }
    void DrawCellGroundTile(Stage*, StageCell*) override { ++tiles; }
    void DrawPlacedGroundDecals(Stage*) override { Note("placed decals"); }
    void DrawGroundDecalNodes(Stage*, StageCell*, unsigned mask) override {
        // This mask marks the pass for transient decals, so its cells can be counted apart from
        // those of the later decal pass with mask ~2u.
        if (mask == 0x0FFFFFFFu) ++transient_cells;
        Note("decals " + std::to_string(mask));
    }
    void SweepGroundDecalNodes(Stage*, StageCell*, unsigned mask) override { ++swept; }
    void DrawActorPasses(Stage*) override { Note("actors"); }
    void DrawParticles(Stage*) override { Note("particles"); }
    // Consecutive repeats collapse into one entry, so a pass that visits 16 cells appears once. A
    // pass that is interrupted and resumed would appear twice, which is what makes the order
    // checks strict.
    void Note(const std::string& what) {
        if (order.empty() || order.back() != what) order.push_back(what);
    }
    std::vector<std::string> order;
    int tiles = 0, swept = 0, transient_cells = 0, cells_lit = 0;
};

class StageDrawTest : public StageFixture {
protected:
    // The settings are reset so that a texture divisor or a switched-off ground grid from one test
    // does not reach the next. The renderer is set before a test body runs because Init already
    // calls it.
    void SetUp() override {
        StageFixture::SetUp();
        EngineSettings::Reset();
        Stage_SetWorldRenderer(&world);
    }
    // A recorder declared in a test body is destroyed before this runs and takes its bitmaps with
    // it, so cell 0's pointer may already dangle. It is cleared before the base fixture is torn
    // down.
    void TearDown() override {
        Stage_SetWorldRenderer(nullptr);
        if (stage->cells) stage->cells[0].ground_texture = nullptr;  // owned by the recorder
        StageFixture::TearDown();
    }
    RecordingWorld world;
};

// The divisor comes first, then halving until both sides fit the maximum: 3000 x 1800 with divisor
// 2 and maximum 1024 gives 1500 x 900, then 750 x 450. A maximum of 0 sets no limit, a divisor of
// 0 or less counts as 1, and 60 / 1000 is raised from 0 to 1.
TEST(StageGroundTextureSize, DivisorMaximumAndDegenerateValues) {
    struct Case {
        int w, h, divisor, maximum, ew, eh;
    } cases[] = {
        {3000, 1800, 2, 0, 1500, 900},     {3000, 1800, 2, 1024, 750, 450}, {3000, 1800, 1, 4096, 3000, 1800},
        {3000, 1800, 0, 0, 3000, 1800},    {3000, 1800, -3, 0, 3000, 1800}, {60, 60, 1000, 0, 1, 1},
        {7680, 7680, 1, 4096, 3840, 3840},
    };
    for (const Case& c : cases) {
        int w = 0, h = 0;
        Stage_GroundTextureSize(c.w, c.h, c.divisor, c.maximum, &w, &h);
        EXPECT_EQ(w, c.ew) << c.w << " / " << c.divisor << " max " << c.maximum;
        EXPECT_EQ(h, c.eh) << c.h << " / " << c.divisor << " max " << c.maximum;
    }
}

TEST_F(StageDrawTest, InactiveStageOnlyClears) {
    ASSERT_TRUE(stage->Init(4, 4, 60));
    world.order.clear();
    RecordingGraphics graphics;
    stage->active = false;
    stage->Draw();
    ASSERT_EQ(graphics.calls.size(), 1u);
    EXPECT_EQ(graphics.calls[0], "ClearScreen 0.50 0.30 0.10");
    EXPECT_TRUE(world.order.empty());
}

TEST_F(StageDrawTest, RebuildMakesCell0AndReusesItAtTheSameSize) {
    RecordingGraphics graphics;
    EngineSettings::Get()->SetInteger("floor_texture_size_divisor", 2);
    ASSERT_TRUE(stage->Init(10, 6, 60));  // Init bakes the ground
    // The world is 10 * 60 = 600 by 6 * 60 = 360 units, halved by the divisor of 2.
    EXPECT_EQ(graphics.Count("CreateBitmap CELL_0 300x180"), 1);
    EXPECT_EQ(world.tiles, 60);
    EXPECT_EQ(world.swept, 60);
    EXPECT_TRUE(stage->ground_texture_valid);
    vq_bitmap_t* first = stage->cells[0].ground_texture;
    stage->RebuildGroundTexture();
    EXPECT_EQ(graphics.Count("CreateBitmap"), 1);
    EXPECT_EQ(stage->cells[0].ground_texture, first);
    // Both bakes draw into the same bitmap, so there are two pushes for one creation.
    EXPECT_EQ(graphics.Count("PushRenderTarget 300x180"), 2);
    EXPECT_EQ(graphics.Count("PushRenderTarget"), graphics.Count("PopRenderTargets"));
    EXPECT_EQ(graphics.Count("PushWorldTransform"), graphics.Count("PopWorldTransform"));
}

TEST_F(StageDrawTest, ResizeHandsTheGroundTextureToTheNewCell0) {
    RecordingGraphics graphics;
    ASSERT_TRUE(stage->Init(4, 4, 60));
    ASSERT_NE(stage->cells[0].ground_texture, nullptr);
    // The resize rebuilds at the new size: the old texture reaches it and goes back, not stranded.
    ASSERT_TRUE(stage->Resize(1, 1, 6, 6));
    // The old 4 x 4 grid gave 240 x 240, and the new 6 x 6 grid gives 360 x 360.
    EXPECT_EQ(graphics.Count("ReleaseBitmap 240x240"), 1);
    EXPECT_EQ(graphics.Count("CreateBitmap CELL_0 360x360"), 1);
    EXPECT_EQ(stage->cells[0].ground_texture->width, 360);
    // Resizing to the same world size keeps the same texture.
    vq_bitmap_t* texture = stage->cells[0].ground_texture;
    ASSERT_TRUE(stage->Resize(0, 0, 6, 6));
    EXPECT_EQ(stage->cells[0].ground_texture, texture);
    // One creation belongs to Init and one to the first resize; the second resize adds none.
    EXPECT_EQ(graphics.Count("CreateBitmap"), 2);
}

TEST_F(StageDrawTest, RebuildOffTheMainThreadWaitsForTheNextFrame) {
    ASSERT_TRUE(stage->Init(4, 4, 60));
    world.order.clear();
    RecordingGraphics graphics;
    std::thread loader([this] { stage->RebuildGroundTexture(); });
    // Joining before the checks means the flag and the recorder are read after the loader has
    // finished with them.
    loader.join();
    EXPECT_TRUE(stage->ground_rebuild_pending);
    EXPECT_EQ(graphics.Count("CreateBitmap"), 0);
    // Sample positions are set on the loader thread already; creating the bitmap is the part that
    // waits.
    EXPECT_EQ(world.order.front(), "samples 240");
    if (stage->ground_rebuild_pending) stage->RebuildGroundTexture();  // the stage screen's next frame
    EXPECT_FALSE(stage->ground_rebuild_pending);
    EXPECT_EQ(graphics.Count("CreateBitmap CELL_0 240x240"), 1);
    EXPECT_TRUE(stage->ground_texture_valid);
}

TEST_F(StageDrawTest, BakeDrawsPendingDecalsOnlyWhileTheTextureIsStale) {
    RecordingGraphics graphics;
    ASSERT_TRUE(stage->Init(3, 3, 60));
    stage->RebuildGroundTexture();
    // Init and the explicit rebuild have both drawn by now, so the checks compare with this count
    // instead of a fixed number.
    int pushes = graphics.Count("PushRenderTarget");
    stage->BakeGroundDecals();
    EXPECT_EQ(graphics.Count("PushRenderTarget"), pushes);
    stage->ground_texture_valid = false;
    stage->BakeGroundDecals();
    EXPECT_EQ(graphics.Count("PushRenderTarget"), pushes + 1);
    EXPECT_TRUE(stage->ground_texture_valid);
}

TEST_F(StageDrawTest, ACameraAboveTheGroundPlaneSeesEveryCell) {
    ASSERT_TRUE(stage->Init(7, 5, 60));
    // The z here is positive, while the tests that look down on the ground place the eye at z =
    // -1000. From this side the range is the whole grid, with exclusive ends 7 and 5.
    float eye[3] = {100, 100, 1.0f};
    stage->view_camera.SetPosition(eye);
    int range[4];
    Stage_VisibleCellRange(stage, range);
    EXPECT_EQ(range[0], 0);
    EXPECT_EQ(range[1], 0);
    EXPECT_EQ(range[2], 7);
    EXPECT_EQ(range[3], 5);
}

// A 640 x 480 screen looking straight down from 1000 above (150, 150): the view reaches world
// x 507 and y 418, inside cells 8 and 6, which are partly visible and still visited.
TEST_F(StageDrawTest, ThePartlyVisibleLastColumnAndRowAreIncluded) {
    vq_program_t program = {};
    program.width = 640;
    program.height = 480;
    program.reference_width = 640;
    vq_program_t* saved = VQI_GetCurrentProgram();
    VQI_SetCurrentProgram(&program);
    ASSERT_TRUE(stage->Init(20, 20, 60));
    float eye[3] = {150, 150, -1000}, target[3] = {150, 150, 0}, up[3] = {0, -1, 0};
    stage->view_camera.LookAt(eye, target, up);
    int range[4];
    Stage_VisibleCellRange(stage, range);
    // The program is a local of this test, so the earlier one is put back as soon as the range has
    // been read.
    VQI_SetCurrentProgram(saved);
    EXPECT_EQ(range[0], 0);
    EXPECT_EQ(range[1], 0);
    // The ends are exclusive: 507 / 60 is 8.45, so cell 8 is the last column and the end is 9; 418
    // / 60 is 6.97, so the last row is 6 and the end is 7. The view also reaches below 0 on both
    // axes, which is held at 0.
    EXPECT_EQ(range[2], 9);
    EXPECT_EQ(range[3], 7);
}

TEST_F(StageDrawTest, PassesRunInTheFrameOrder) {
    RecordingGraphics graphics;
    ASSERT_TRUE(stage->Init(4, 4, 60));
    world.order.clear();
    stage->active = true;
    // A positive z makes the whole 4 x 4 grid visible, so the counts of 16 below do not depend on
    // the view's size.
    float eye[3] = {120, 120, 5.0f};
    stage->view_camera.SetPosition(eye);
    stage->Draw();
    std::vector<std::string> expected = {"lighting 0", "decals " + std::to_string(0x0FFFFFFF), "actors",
                                         "lighting 1", "decals " + std::to_string(~2u),        "particles"};
    EXPECT_EQ(world.order, expected);
    EXPECT_EQ(world.cells_lit, 16);
    EXPECT_EQ(world.transient_cells, 16);
    EXPECT_EQ(stage->draw_counter, 1);
    EXPECT_EQ(graphics.Count("PushProjection"), graphics.Count("PopProjection"));

    // Ground grid off: neither ground part, transient decals still.
    world.order.clear();
    EngineSettings::SetBool("draw_ground_grid", false);
    stage->Draw();
    std::vector<std::string> without = {"decals " + std::to_string(0x0FFFFFFF), "actors", "particles"};
    EXPECT_EQ(world.order, without);
}

TEST_F(StageDrawTest, LightHighlightsOnTheGroundOnly) {
    RecordingGraphics graphics;
    ASSERT_TRUE(stage->Init(8, 8, 60));
    stage->active = true;
    float eye[3] = {240, 240, -1000}, target[3] = {240, 240, 0}, up[3] = {0, -1, 0};
    stage->view_camera.LookAt(eye, target, up);
    float white[4] = {1, 1, 1, 1};
    stage->CreateLight(0, white, 200, 260, 0.0f);
    // This light differs in being at z 0.3 instead of 0, and it must get no highlight.
    stage->CreateLight(0, white, 300, 260, 0.3f);
    ASSERT_EQ(stage->lights.Count(), 2);
    stage->DrawLightHighlights();
    EXPECT_EQ(graphics.Count("GetBitmap lights/light-white.png"), 1);
    // The light on the ground only, at scale 7.5, as the octagon around the picture's round glow in
    // three quads: every corner inside the picture's square and on the picture where it would be
    // drawn whole, a sixth of the square left out at each corner (the multiply-add of the black there
    // would leave the floor as it is).
    EXPECT_EQ(graphics.Count("DrawBitmapRS"), 0);
    ASSERT_EQ(graphics.Count("DrawBitmapQuad"), 3);
    ASSERT_EQ(graphics.quads.size(), 3u);
    const vq_bitmap_t* bitmap = graphics.quads[0].bitmap;
    ASSERT_NE(bitmap, nullptr);
    // With the recorder's 64 x 32 picture these are 240 and 120.
    const float half = 0.5f * 7.5f * (float)bitmap->width, half_y = 0.5f * 7.5f * (float)bitmap->height;
    ASSERT_GT(half, 0.0f);
    ASSERT_GT(half_y, 0.0f);
    double area = 0;
    for (const RecordedQuad& quad : graphics.quads) {
        for (const vq_vertex_t& v : quad.vertices) {
            EXPECT_LE(fabsf(v.x - 200.0f), half + 1e-3f);
            EXPECT_LE(fabsf(v.y - 260.0f), half_y + 1e-3f);
            // The picture coordinate must follow the position linearly: x = 200 gives u = 0.5, and
            // x = 200 + half gives u = 1. A cut corner therefore shows the same part of the
            // picture as the whole drawing would.
            EXPECT_NEAR(v.u, 0.5f + 0.5f * (v.x - 200.0f) / half, 1e-4f);
            EXPECT_NEAR(v.v, 0.5f + 0.5f * (v.y - 260.0f) / half_y, 1e-4f);
            // An alpha of 0.2 is 51 of 255, or 0x33, in the top byte.
            EXPECT_EQ(v.color, 0x33FFFFFFu) << "white at the highlight's alpha 0.2";
        }
        // Corners 0, 1 on one edge, 2, 3 on the other: a trapezoid's area.
        const vq_vertex_t* c = quad.vertices;
        area += 0.5 * (fabs(c[1].x - c[0].x) + fabs(c[3].x - c[2].x)) * fabs(c[2].y - c[0].y);
    }
    // The square is 4 * 240 * 120 = 115200, so the summed area must lie between 69120 and 80640.
    // Drawing the whole picture would break the upper bound.
    const double square = 4.0 * half * half_y;
    EXPECT_GT(area, 0.6 * square);
    EXPECT_LT(area, 0.7 * square);
}

}  // namespace
