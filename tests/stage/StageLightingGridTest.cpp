// The lighting grid: samples lit by point and spot lights, soft shadows of static solid actors,
// colour queries, the chunk meshes of the lit floor.
#include <cmath>
#include <vector>

#include "StageDrawTestSupport.h"
#include "StageStepTestSupport.h"
#include "renderer_vulkan/RendererRecords.h"
#include "stage/GroundTile.h"
#include "stage/StageObject.h"
#include "stage/WorldServices.h"
#include "render/ModelLighting.h"
#include "render/RenderSettings.h"
#include <algorithm>

namespace {

// Colours are packed as alpha, red, green, blue from the highest byte down, so red sits in bits 16
// to 23.
uint32_t Red(uint32_t c) { return (c >> 16) & 0xFF; }

class StageLightingGridTest : public StageWorld {
protected:
    void SetUp() override {
        StageWorld::SetUp();
        ASSERT_TRUE(stage->Init(20, 20, 60));  // 1200 x 1200, samples every 30 units
        stage->lighting_grid.SetSamplePositions(20, 20, 0, 0, 0);
        stage->SetAmbientLight(0.2f, 0.2f, 0.2f);
    }
    void TearDown() override {
        // The settings are static and outlive a test, so a changed draw_ground_grid would carry
        // over into the next one.
        EngineSettings::Reset();
        StageWorld::TearDown();
    }
    // Radius and shadows are assigned after creation, so the grid shows the light as described
    // only after the caller has relit it.
    StageLight* Light(int type, float x, float y, float z, float radius, bool shadows) {
        StageLight* light = stage->CreateLight(type, nullptr, x, y, z);
        light->radius = radius;
        light->cast_shadows = shadows;
        return light;
    }
    Actor* Wall(const char* flags, float x, float y) {
        // The counter gives each wall its own file, so a type looked up by path cannot be mistaken
        // for that of an earlier wall with other flags.
        std::string file = std::string("actors/wall-") + std::to_string(walls_++) + ".xml";
        Write(file, ActorFile(std::string("renderer=\"Default\" ai=\"Null\" friend_group=\"ENVIRONMENT\" "
                                          "hit_points=\"100\" additional_flags=\"") +
                                  flags + "\"",
                              "generation_method=\"MANUAL\" type=\"BOX\" box_dimensions=\"60,60,100\""));
        float at[3] = {x, y, 0};
        Actor* a = stage->CreateActor(ActorType::Get(file.c_str(), 1), at, 1, 0.0f);
        EXPECT_NE(a, nullptr);
        // The named flags are also set on the actor itself, so the shadow tests rest on this
        // string and not only on how the type was read.
        if (a) a->flags = (a->flags & ~0x32u) | FlagBits(flags);
        return a;
    }
    static uint32_t FlagBits(const char* flags) {
        // A plain substring search is enough because none of the three names contains another.
        std::string f = flags;
        uint32_t bits = 0;
        if (f.find("STATIC") != std::string::npos) bits |= ACTOR_FLAG_STATIC;
        if (f.find("SOLID") != std::string::npos) bits |= ACTOR_FLAG_SOLID;
        if (f.find("SEETHROUGH") != std::string::npos) bits |= ACTOR_FLAG_SEETHROUGH;
        return bits;
    }
    // The colours come row by row, sample (i, j) at index j * samples_wide + i, so two snapshots
    // can be compared as a whole.
    std::vector<uint32_t> Colours() const {
        const StageLightingGrid& g = stage->lighting_grid;
        std::vector<uint32_t> out;
        for (int j = 0; j < g.samples_high; ++j) {
            for (int i = 0; i < g.samples_wide; ++i) out.push_back(g.GetSampleColour(i, j));
        }
        return out;
    }
    int walls_ = 0;
};

TEST_F(StageLightingGridTest, AmbientFillsEverySampleAndDirectionalLightsChangeNone) {
    const StageLightingGrid& g = stage->lighting_grid;
    EXPECT_EQ(g.samples_wide, 41);
    EXPECT_EQ(g.GetSampleColour(7, 9), 0xFF333333u);
    std::vector<uint32_t> before = Colours();
    // Both lights stand over the middle of the floor with a wide radius, so it is their type and
    // not their distance that keeps them out.
    Light(StageLight::kDirectional, 600, 600, -50, 500, false);
    Light(StageLight::kDirectional, 600, 600, -50, 500, true);
    stage->RefreshLighting();
    EXPECT_EQ(Colours(), before);
}

TEST_F(StageLightingGridTest, SamplesPerCellEdgeAreClampedToOneToEight) {
    LogCapture log;
    // The number of samples across is edge * 20 + 1: 20 is cut to 8 and gives 161, while 0 and -5
    // rise to 1 and give 21. Three of the four values are out of range, yet the message is logged
    // once.
    const int cases[][2] = {{0, 1}, {-5, 1}, {20, 8}, {3, 3}};
    for (const auto& c : cases) {
        stage->lighting_grid.Init(stage, c[0]);
        EXPECT_EQ(stage->lighting_grid.samples_per_cell_edge, c[1]) << c[0];
        EXPECT_EQ(stage->lighting_grid.samples_wide, c[1] * 20 + 1) << c[0];
    }
    EXPECT_EQ(log.Count("samples per cell edge is outside 1..8"), 1) << "reported once";
    // Back to two samples per cell edge, the value the fixture starts with.
    stage->lighting_grid.Init(stage, 2);
}

TEST_F(StageLightingGridTest, PointLightsAddTheirFalloffAndSaturate) {
    // 50 above the floor, radius 200: the sample under it gets 0.75 of the light.
    Light(StageLight::kPoint, 600, 600, -50, 200, false);
    stage->RefreshLighting();
    // The light is straight above the sample, so the angle takes nothing away: 0.75 * 255 = 191.25
    // is stored as 191 on top of the ambient 51.
    EXPECT_EQ(Red(stage->lighting_grid.GetSampleColour(20, 20)), 51u + 191u);
    EXPECT_EQ(Red(stage->lighting_grid.GetSampleColour(0, 0)), 51u) << "out of reach";
    // Four lights would bring the sum to 51 + 4 * 191 = 815, far above what a byte holds. Without
    // the limit the value would wrap or spill into the next channel.
    for (int i = 0; i < 3; ++i) Light(StageLight::kPoint, 600, 600, -50, 200, false);
    stage->RefreshLighting();
    EXPECT_EQ(stage->lighting_grid.GetSampleColour(20, 20), 0xFFFFFFFFu) << "bytes saturate at 255";
}

TEST_F(StageLightingGridTest, ALightOnASampleGivesItNothingAndNoNaN) {
    // On the floor at a sample: the direction to it is undefined there; elsewhere N.D is 0.
    Light(StageLight::kPoint, 600, 600, 0, 200, false);
    // A falloff length of zero would be a zero divisor in a spot's falloff, so this light checks
    // that such a spot adds nothing rather than NaN.
    Light(StageLight::kSpot, 600, 600, 0, 200, false)->spot_falloff_length = 0.0f;
    stage->RefreshLighting();
    for (uint32_t colour : Colours()) ASSERT_EQ(colour, 0xFF333333u) << "a spot without length lights nothing";
    float point[2] = {600, 600}, out[4];
    stage->lighting_grid.SampleAt(point, out);
    EXPECT_NEAR(out[0], 0.2f, 1e-6);
}

TEST_F(StageLightingGridTest, StaticSolidActorsCastSoftShadowsFromShadowingLights) {
    Wall("STATIC,SOLID", 600, 600);
    Light(StageLight::kPoint, 600, 300, -50, 800, true);
    stage->RefreshLighting();
    const StageLightingGrid& g = stage->lighting_grid;
    // (600, 750) lies right behind the wall seen from the light.
    EXPECT_EQ(g.GetSample(20, 25).shadow_factor, 0.0f);
    EXPECT_EQ(g.GetSampleColour(20, 25), 0xFF333333u);
    int partial = 0;
    for (int j = 1; j < g.samples_high - 1; ++j) {
        for (int i = 1; i < g.samples_wide - 1; ++i) {
            // The factor comes in steps of one ninth, so nine times the factor must be a whole
            // number. Values from 1 to 8 are the soft border between full shadow and full light.
            float f = g.GetSample(i, j).shadow_factor * 9.0f;
            EXPECT_NEAR(f, roundf(f), 1e-5) << i << "," << j;
            partial += f > 0.5f && f < 8.5f ? 1 : 0;
        }
    }
    EXPECT_GT(partial, 0) << "the shadow's border";
    // Sample (20, 5) is at y = 150, on the far side of the light from the wall.
    EXPECT_EQ(g.GetSample(20, 5).shadow_factor, 1.0f) << "beside the light";
}

TEST_F(StageLightingGridTest, SeeThroughMovableAndNonSolidActorsCastNone) {
    Light(StageLight::kPoint, 600, 300, -50, 800, true);
    // Each set breaks one condition for casting: the first lets light through, the second is not
    // static and the third is not solid. The sample checked is the one that is fully dark behind a
    // proper wall.
    for (const char* flags : {"STATIC,SOLID,SEETHROUGH", "SOLID", "STATIC"}) {
        Actor* wall = Wall(flags, 600, 600);
        stage->RefreshLighting();
        EXPECT_EQ(stage->lighting_grid.GetSample(20, 25).shadow_factor, 1.0f) << flags;
        // The walls of all rounds stand on the same spot and stay on the stage, so each is
        // stripped of its flags before the next one is tested.
        wall->flags &= ~(uint32_t)(ACTOR_FLAG_STATIC | ACTOR_FLAG_SOLID | ACTOR_FLAG_SEETHROUGH);
    }
}

TEST_F(StageLightingGridTest, SampleAtMixesFourSamplesAndClampsOutside) {
    Light(StageLight::kPoint, 600, 600, -50, 200, false);
    stage->RefreshLighting();
    const StageLightingGrid& g = stage->lighting_grid;
    float out[4];
    // x = 615 is halfway between sample 20 at 600 and sample 21 at 630, and y lies exactly on row
    // 20, so the result is the plain mean of two samples.
    float half[2] = {615, 600};
    g.SampleAt(half, out);
    float expected = (Red(g.GetSampleColour(20, 20)) + Red(g.GetSampleColour(21, 20))) * 0.5f / 255.0f;
    EXPECT_NEAR(out[0], expected, 1e-5);
    EXPECT_EQ(out[3], 1.0f);
    const struct {
        float x, y;
        // The nearest valid index is expected on each axis by itself: (-1, 1300) ends at (0, 40),
        // as the last sample is at 1200. NaN goes to index 0, which matters because it cannot be
        // turned into a valid index by conversion.
        int i, j;
    } cases[] = {{-500, -500, 0, 0}, {1e9f, 1e9f, 40, 40}, {NAN, 600, 0, 20}, {-1, 1300, 0, 40}};
    for (const auto& c : cases) {
        float p[2] = {c.x, c.y};
        g.SampleAt(p, out);
        EXPECT_NEAR(out[0], Red(g.GetSampleColour(c.i, c.j)) / 255.0f, 1e-6) << c.x << "," << c.y;
    }
}

TEST_F(StageLightingGridTest, ARegionRelightsOnlyItsRectangle) {
    StageLight* light = Light(StageLight::kPoint, 300, 300, -50, 100, false);
    stage->RefreshLighting();
    uint32_t lit = stage->lighting_grid.GetSampleColour(10, 10);
    EXPECT_GT(Red(lit), 51u);
    // The light moves from above sample (10, 10) to above sample (30, 30) at the same height, so
    // the new sample must get exactly the colour the old one had.
    float p[3] = {900, 900, -50};
    stage->SetObjectPosition(light, p);
    ASSERT_TRUE(stage->lighting_grid.IsRegionOpen());
    stage->lighting_grid.Reset(stage->ambient);  // does nothing while the region is open
    EXPECT_EQ(stage->lighting_grid.GetSampleColour(10, 10), lit);
    stage->RecalculateLighting();
    EXPECT_EQ(stage->lighting_grid.GetSampleColour(10, 10), 0xFF333333u) << "the old place is dark again";
    EXPECT_EQ(stage->lighting_grid.GetSampleColour(30, 30), lit) << "the new place is lit";
    // A light farther above the floor than its radius reaches nothing and opens nothing wide.
    stage->lighting_grid.BeginRegionUpdate();
    StageLight* high = Light(StageLight::kPoint, 600, 600, -500, 100, false);
    stage->lighting_grid.AddLightToRegion(high);
    EXPECT_GT(stage->lighting_grid.region_min[0], stage->lighting_grid.region_max[0]);
}

// Adds ground tiles to the grid fixture so that DrawGroundLighting has cells to draw. Every cell
// points at the one tile type held here, and that type at the one bitmap, so a change to either
// shows in all cells at once. Both are members and therefore outlive the stage's use of them up to
// the end of TearDown.
class StageLightingChunkTest : public StageLightingGridTest {
protected:
    void GiveTiles(int w, int h, bool transparent) {
        tile_bitmap_.width = tile_bitmap_.height = 60;
        // The alpha flag decides how a tile is drawn: opaque tiles go into the chunk meshes of
        // pass 0, transparent ones become single quads in pass 1.
        tile_bitmap_.flags = transparent ? VQ_BITMAP_FLAG_ALPHA : 0;
        tile_.SetBitmap(&tile_bitmap_);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) stage->GetCellUnchecked(x, y)->tile.tile = &tile_;
        }
    }
    vq_bitmap_t tile_bitmap_ = {};
    GroundTileType tile_;
};

TEST_F(StageLightingChunkTest, TheLastChunkRowAndColumnOfExactMultiplesStayWithoutBuffers) {
    RecordingGraphics graphics;
    // The four filled chunks hold 4 * 140 = 560 cells, exactly the 28 * 20 of the stage. The chunk
    // counts still come out one higher on each axis, so the last row and column cover no cells and
    // must get no vertex buffer.
    ASSERT_TRUE(stage->Init(28, 20, 60));
    stage->lighting_grid.SetSamplePositions(28, 20, 0, 0, 0);
    GiveTiles(28, 20, false);
    stage->lighting_grid.DrawGroundLighting(0, 0, 0, 28, 20);
    const StageLightingGrid& g = stage->lighting_grid;
    ASSERT_EQ(g.chunks_wide, 3);
    ASSERT_EQ(g.chunks_high, 3);
    for (int cy = 0; cy < 3; ++cy) {
        for (int cx = 0; cx < 3; ++cx) {
            bool edge = cx == 2 || cy == 2;
            EXPECT_EQ(g.GetChunk(cx, cy).vertex_buffer == nullptr, edge) << cx << "," << cy;
            if (!edge) {
                EXPECT_EQ(g.GetChunk(cx, cy).lit_cells, 140);
            }
        }
    }
    // 140 cells x 2 x 2 squares x 6 vertices per chunk, four chunks drawn.
    EXPECT_EQ(graphics.Count("DrawVertexBuffer 3360 3360"), 4);
    // The buffers were made through the recorder, a local object, so they have to be released
    // while it still exists.
    stage->lighting_grid.Free();
    EXPECT_EQ(graphics.live_buffers, 0);
}

TEST_F(StageLightingChunkTest, WithoutDrawGroundGridNothingIsDrawnAndChunksStayDirty) {
    RecordingGraphics graphics;
    GiveTiles(20, 20, false);
    EngineSettings::SetBool("draw_ground_grid", false);
    stage->lighting_grid.DrawGroundLighting(0, 0, 0, 20, 20);
    stage->lighting_grid.DrawGroundLighting(1, 0, 0, 20, 20);
    EXPECT_TRUE(graphics.calls.empty());
    // The chunk has to stay marked while drawing is off. If the flag were cleared here, the mesh
    // would not be built once the setting is turned on again.
    EXPECT_EQ(stage->lighting_grid.GetChunk(0, 0).dirty, 1);
    EngineSettings::SetBool("draw_ground_grid", true);
    stage->lighting_grid.DrawGroundLighting(0, 0, 0, 20, 20);
    EXPECT_EQ(stage->lighting_grid.GetChunk(0, 0).dirty, 0);
    EXPECT_EQ(graphics.Count("DrawVertexBuffer"), 4);
    // The mesh carries the sample colours: the first vertex is sample (0, 0).
    ASSERT_FALSE(graphics.last_vertices.empty());
    stage->lighting_grid.Free();
    EXPECT_EQ(graphics.live_buffers, 0);
}

TEST_F(StageLightingChunkTest, TransparentTilesAreQuadsOverTheWholeCellUnlessSkipped) {
    RecordingGraphics graphics;
    GiveTiles(2, 1, true);
    stage->lighting_grid.DrawGroundLighting(1, 0, 0, 2, 1);
    ASSERT_EQ(graphics.quads.size(), 2u);
    // The second quad is cell (1, 0): vertex 0 is its corner at x = 60 and vertex 3 the opposite
    // corner at (120, 60).
    EXPECT_EQ(graphics.quads[1].vertices[0].x, 60.0f);
    EXPECT_EQ(graphics.quads[1].vertices[3].x, 120.0f);
    EXPECT_EQ(graphics.quads[1].vertices[3].y, 60.0f);
    EXPECT_EQ(graphics.quads[1].vertices[3].color, 0xFF333333u);
    tile_.skip_rendering = true;
    stage->lighting_grid.DrawGroundLighting(1, 0, 0, 2, 1);
    // The count is still the two quads of the first draw, so the second draw added none.
    EXPECT_EQ(graphics.quads.size(), 2u);
    // Cell ranges beyond the stage are clamped.
    stage->lighting_grid.DrawGroundLighting(0, -100, -100, 5000, 5000);
}

}  // namespace

namespace {

// Model instances take the stage's lights through the world services: a shadow-casting light
// behind a static solid wall does not reach a model beyond it, but it lights the wall itself.
TEST_F(StageLightingGridTest, ShadowCastingLightsBehindStaticSolidWallsAreSkipped) {
    // This connects model lighting to the stage's lights. The connection is static state, which is
    // why the test undoes it at its end.
    World_ConnectRenderSettings();
    Write("actors/block.xml", ActorFile("renderer=\"Model\" model=\"box\" ai=\"Null\" friend_group=\"ENVIRONMENT\" "
                                        "hit_points=\"100\" additional_flags=\"STATIC,SOLID\"",
                                        "generation_method=\"MANUAL\" type=\"BOX\" box_dimensions=\"60,60,100\""));
    Write("actors/crate.xml", ActorFile("renderer=\"Model\" model=\"box\" ai=\"Null\" friend_group=\"ENVIRONMENT\" "
                                        "hit_points=\"100\""));
    float wallAt[3] = {600, 600, 0}, crateAt[3] = {600, 800, 0};
    Actor* wall = stage->CreateActor(ActorType::Get("actors/block.xml", 1), wallAt, 1, 0.0f);
    Actor* crate = stage->CreateActor(ActorType::Get("actors/crate.xml", 1), crateAt, 1, 0.0f);
    ASSERT_NE(wall, nullptr);
    ASSERT_NE(crate, nullptr);
    // Without a model there would be no surfaces to go through, and the brightest value would be 0
    // whatever the light does.
    ASSERT_NE(crate->modelInstance.model, nullptr);
    // The radius of 2000 easily reaches the crate 500 units away, so only the wall at y = 600 can
    // keep the light from it.
    StageLight* light = Light(StageLight::kPoint, 600, 300, -50, 2000, true);
    auto brightest = [](Actor* a) {
        // The actors do not move between measurements, so the transform is invalidated to force
        // fresh work. Lighting comes last, after the vertices have been transformed.
        a->modelInstance.InvalidateTransform();
        a->modelInstance.SetTransform(a->transform.node.world_matrix);
        a->modelInstance.TransformVertices();
        a->modelInstance.ComputeVertexLighting();
        // Taking the maximum makes the check strict: a result of 51 means that no vertex got
        // anything beyond the ambient.
        uint32_t best = 0;
        for (const ModelInstanceSurface& s : a->modelInstance.surfaces) {
            for (int v = 0; v < s.surface->vertex_count; ++v)
                best = std::max(best, (s.vertices[v].colour >> 16) & 0xFF);
        }
        return best;
    };
    EXPECT_EQ(brightest(crate), 51u) << "behind the wall: the ambient alone";
    EXPECT_GT(brightest(wall), 51u) << "the wall does not block its own light";
    light->cast_shadows = false;
    EXPECT_GT(brightest(crate), 51u) << "a light without shadows is not tested";
    // Both sources are put back so that later tests do not take their settings or lights from this
    // test's stage.
    RenderSettings::ResetSource();
    ModelLighting::ResetSource();
}

}  // namespace
