// The world rendering's actor step on the recording graphics table: which actors are accepted,
// when they are animated, and the order of shadows, models and numbered markers.
#include <string>
#include <vector>

#include "../actors/ActorsTestSupport.h"
#include "../stage/StageDrawTestSupport.h"
#include "actors/ActorRendererModels.h"
#include "render/stage/StageWorldRendering.h"
#include "stage/GroundTile.h"
#include "stage/StageObject.h"
#include "stage/StageObjectPools.h"
#include "stage/WorldServices.h"
#include "../support/EngineTestSupport.h"

namespace {

// A model renderer that counts its animation updates and marks its solid pass in the log.
class CountingRenderer : public ActorRendererModel {
public:
    // The name is the key that renderer="Counting" in the test's actor files refers to, so the two
    // strings have to stay equal.
    CountingRenderer() : ActorRendererModel("Counting") {}
    // The count goes up before the base class does the work, so the model is still posed while the
    // calls are tallied.
    void UpdateAnimation(Actor* actor) override {
        ++animations;
        ActorRendererModel::UpdateAnimation(actor);
    }
    // The base Draw is not called, so this renderer adds no drawing calls of its own to the
    // recording. Passes are noted in order, while drawn and solid_at follow pass 0 alone. solid_at
    // is the number of calls recorded so far, which is also the index the next call will get.
    void Draw(Actor* actor, int pass) override {
        if (pass == 0) drawn += 1;
        if (pass == 0 && calls) solid_at = calls->size();
        passes.push_back(pass);
    }
    // A test can set an exact radius, such as 500 against 501, without needing a model of that
    // size. Zero counts as a set radius; a negative one falls back to the model's.
    float GetVisualRadius(Actor* actor) override {
        return radius >= 0 ? radius : ActorRendererModel::GetVisualRadius(actor);
    }
    int animations = 0;
    int drawn = 0;
    float radius = -1;  // below 0: the model's
    std::vector<int> passes;
    size_t solid_at = 0;                              // the recording's length at the last solid pass
    const std::vector<std::string>* calls = nullptr;  // the recording's, to place the solid pass
};

// Made by the first SetUp and kept for later tests, since the registration holds the pointer. Its
// counters therefore carry over and have to be cleared before each test.
CountingRenderer* s_counting = nullptr;

// A renderer of actors without a model, as the bitmap and projectile renderers are: it notes its
// passes and, when given a bitmap, queues a glow and a trail quad at the actor in pass 1.
class FlatRenderer : public ActorRenderer {
public:
    FlatRenderer() : ActorRenderer("CountingFlat") {}
    // drawn_at is overwritten on each call, so it holds the place of the last pass. Quads are
    // queued in pass 1 alone, and only when a test has given a bitmap.
    void Draw(Actor* actor, int pass) override {
        passes.push_back(pass);
        drawn_at = calls ? calls->size() : 0;
        if (pass != 1 || !queue) return;
        float p[3];
        actor->GetWorldPosition(p);
        BitmapBatchQuad quad = {};
        // The four corners share one point, so the quad has no area; the test needs just the
        // position to recognise it in the recording.
        for (BitmapBatchVertex& v : quad.v) v.x = p[0], v.y = p[1], v.colour = 0xFFFFFFFFu;
        Stage* stage = actor->stage;
        // The same quad goes to two batches with different lifetimes: the glow batch is emptied
        // within the frame, the high particle batch still holds its quad when Stage::Draw returns.
        stage->bitmap_batches[Stage::BITMAP_BATCH_GLOWS].AddQuad(queue, quad, VQ_BLEND_ADDITIVE);
        stage->bitmap_batches[Stage::BITMAP_BATCH_PARTICLES_HIGH].AddQuad(queue, quad, VQ_BLEND_ADDITIVE);
    }
    std::vector<int> passes;
    size_t drawn_at = 0;
    vq_bitmap_t* queue = nullptr;
    const std::vector<std::string>* calls = nullptr;  // the recording's, to place the draw
};

FlatRenderer* s_flat = nullptr;

class StageWorldRenderingTest : public ActorWorld {
protected:
    // The base SetUp comes first because it provides the stage. The renderers are registered
    // before a test can load an actor type naming them, and the shared counters, pointers and
    // radius go back to their defaults, since the pointers would otherwise refer to the previous
    // test's recording.
    void SetUp() override {
        ActorWorld::SetUp();
        if (!s_counting) {
            s_counting = new CountingRenderer();
            ActorRenderer::Register(s_counting);
        }
        s_counting->animations = s_counting->drawn = 0;
        s_counting->radius = -1;
        s_counting->passes.clear();
        s_counting->calls = nullptr;
        if (!s_flat) {
            s_flat = new FlatRenderer();
            ActorRenderer::Register(s_flat);
        }
        s_flat->passes.clear();
        s_flat->queue = nullptr;
        s_flat->calls = nullptr;
        RenderStage_Install();
        // 16 x 60 = 960 and 12 x 60 = 720, so 480,360, where many tests put their actor, is the
        // middle of the stage.
        ASSERT_TRUE(stage->Init(16, 12, 60));
        stage->active = true;
        Write("actors/counted.xml", ActorFile("renderer=\"Counting\" model_idle=\"box\" ai=\"Null\" "
                                              "friend_group=\"ENVIRONMENT\" hit_points=\"10\""));
        Write("actors/marker.xml", ActorFile("renderer=\"Default\" ai=\"Null\" friend_group=\"ENVIRONMENT\" "
                                             "hit_points=\"10\" bitmap_shadow=\"fxs/shadow.png\""));
        Write("actors/flat.xml", ActorFile("renderer=\"CountingFlat\" ai=\"Null\" friend_group=\"ENVIRONMENT\" "
                                           "hit_points=\"10\""));
    }
    // The draw list is reached through RenderStage_Get() and is not owned by the fixture, so its
    // size, targets and lists are put back by hand. This has to come before the rendering is
    // uninstalled and before the base class takes the stage away.
    void TearDown() override {
        RenderStage_Get()->draw_list.screen_size[0] = RenderStage_Get()->draw_list.screen_size[1] = 0;
        // The test's recording table is gone: its targets are forgotten, not given back.
        RenderStage_Get()->draw_list.ReleaseReflectionTargets();
        RenderStage_Get()->draw_list.Reset();  // the listed actors go with the stage
        RenderStage_Uninstall();
        EngineSettings::Reset();
        ActorWorld::TearDown();
    }
    // The floor is at z 0 and heights above it are negative, so z -40 is nearer the camera than
    // the default.
    Actor* Spawn(const char* file, float x, float y, float z = 0) {
        float at[3] = {x, y, z};
        return stage->CreateActor(ActorType::Get(file, 1), at, 1, 0.0f);
    }
    // Refreshes the visible set and runs the actor passes without the rest of the frame. It leaves
    // draw_counter alone: two calls in a row count as two scene draws of the same frame unless the
    // test advances the counter between them.
    void Pass() {
        stage->visible_set.Update(0.0f);
        RenderStage_Get()->DrawActorPasses(stage);
    }
};

// The count is followed through five steps: 0 after the reset, 1 after two passes at one counter
// value, 2 after the counter moves, and still 2 when it moves again with skinning off. The draws,
// in contrast, rise with each pass.
TEST_F(StageWorldRenderingTest, ActorsAreAnimatedOncePerDrawCounterValue) {
    RecordingGraphics graphics;
    Actor* actor = Spawn("actors/counted.xml", 480, 360);
    ASSERT_NE(actor, nullptr);
    s_counting->animations = 0;  // the actor's creation refreshed it once
    Pass();
    Pass();
    EXPECT_EQ(s_counting->animations, 1) << "the same counter value";
    EXPECT_EQ(s_counting->drawn, 2) << "drawn in every scene draw";
    ++stage->draw_counter;
    Pass();
    EXPECT_EQ(s_counting->animations, 2);
    // With skinning off the stamps still advance but nothing is animated.
    EngineSettings::SetBool("enabled_skinning", false);
    ++stage->draw_counter;
    Pass();
    EXPECT_EQ(s_counting->animations, 2);
    // The unchanged animation count alone would also fit an actor that was skipped altogether; the
    // stamp shows that the pass did reach it.
    EXPECT_EQ(actor->seenStamp, (uint32_t)stage->draw_counter);
}

// drawn is not cleared between the passes, so the final 1 comes from the last pass alone. Each
// obstacle is removed before the next one is tried, which shows that either is enough to keep the
// actor out.
TEST_F(StageWorldRenderingTest, EditorOnlyActorsAndSwitchedOffKindsAreNotDrawn) {
    RecordingGraphics graphics;
    Actor* actor = Spawn("actors/counted.xml", 480, 360);
    ASSERT_NE(actor, nullptr);
    actor->flags |= ACTOR_FLAG_ONLY_VISIBLE_IN_EDITOR;
    Pass();
    EXPECT_EQ(s_counting->drawn, 0);
    actor->flags &= ~(uint32_t)ACTOR_FLAG_ONLY_VISIBLE_IN_EDITOR;
    EngineSettings::SetBool("draw_dynamic_actors", false);
    Pass();
    EXPECT_EQ(s_counting->drawn, 0);
    EngineSettings::SetBool("draw_dynamic_actors", true);
    Pass();
    EXPECT_EQ(s_counting->drawn, 1);
}

// Two actors without a model are used: the marker has the bitmap shadow to look for, the flat one
// has a renderer that notes its passes. Both write into or measure the same recording, so their
// order can be compared.
TEST_F(StageWorldRenderingTest, ModellessActorsCastShadowsAndDrawInTheTransparentPassAfterTheFloor) {
    RecordingGraphics graphics;
    Actor* marker = Spawn("actors/marker.xml", 300, 240);
    Actor* flat = Spawn("actors/flat.xml", 200, 200);
    ASSERT_NE(marker, nullptr);
    ASSERT_NE(flat, nullptr);
    s_flat->calls = &graphics.calls;
    // The actor step casts their shadows but draws none of them.
    Pass();
    EXPECT_EQ(graphics.Count("DrawBitmapRS 300.0 240.0"), 1) << "the shadow";
    EXPECT_TRUE(s_flat->passes.empty());
    // The frame draws them once, in the transparent pass, after the shadows and the lit floor; the
    // base renderer's numbered marker belongs to the solid pass, which they never get.
    graphics.calls.clear();
    stage->Draw();
    EXPECT_EQ(s_flat->passes, (std::vector<int>{1}));
    // Finds the first call that draws the shadow; the loop ends as soon as the index is no longer
    // negative.
    int shadow = -1;
    for (int i = 0; i < (int)graphics.calls.size() && shadow < 0; ++i)
        if (graphics.calls[i].rfind("DrawBitmapRS 300.0 240.0", 0) == 0) shadow = i;
    ASSERT_GE(shadow, 0);
    // drawn_at is a length and shadow an index. A shadow recorded at index 4 makes the length 5,
    // so a later draw notes 5 or more, and an earlier one 4 or less.
    EXPECT_GT(s_flat->drawn_at, (size_t)shadow);
    EXPECT_EQ(graphics.Count("DrawText 300.0 240.0 #"), 0);
}

TEST_F(StageWorldRenderingTest, WhatModellessRenderersQueueIsKeptUntilItsBatchIsDrawn) {
    RecordingGraphics graphics;
    ASSERT_NE(Spawn("actors/flat.xml", 200, 200), nullptr);
    // One update serves the three frames, because the actor does not move.
    stage->visible_set.Update(0.0f);
    s_flat->queue = &graphics.bitmap;
    BitmapBatch& glows = stage->bitmap_batches[Stage::BITMAP_BATCH_GLOWS];
    BitmapBatch& high = stage->bitmap_batches[Stage::BITMAP_BATCH_PARTICLES_HIGH];
    for (int frame = 0; frame < 3; ++frame) {
        // Cleared for each frame so that quads[0] is this frame's first quad and not one left from
        // the frame before.
        graphics.quads.clear();
        stage->Draw();
        // The glow quad is drawn after the floor's actors and the batch emptied; the trail waits in
        // the last particle batch for the particle pass, and the next frame starts it empty.
        EXPECT_EQ(glows.GetQuadCount(), 0) << frame;
        // Staying at 1 over three frames is the point: without the emptying at the start of a
        // frame the count would run 1, 2, 3.
        EXPECT_EQ(high.GetQuadCount(), 1) << frame;
        ASSERT_FALSE(graphics.quads.empty()) << frame;
        EXPECT_EQ(graphics.quads[0].vertices[0].x, 200.0f) << frame;
    }
}

// The targets are 360 high and keep the screen's proportions: 1920 x 1080 gives 1920 x 360 / 1080
// = 640 wide, and 1024 x 768 gives 1024 x 360 / 768 = 480 wide. The counts are running totals
// until the calls are cleared.
TEST_F(StageWorldRenderingTest, ReflectionTargetsAreMadeOnceAndAgainOnAResize) {
    RecordingGraphics graphics;
    StageDrawList& list = RenderStage_Get()->draw_list;
    ASSERT_NE(Spawn("actors/counted.xml", 480, 360), nullptr);
    list.screen_size[0] = 1920, list.screen_size[1] = 1080;
    for (int frame = 0; frame < 36000; ++frame) list.DrawActors(stage);
    EXPECT_EQ(graphics.Count("CreateBitmap Refl_color 640x360"), 1);
    EXPECT_EQ(graphics.Count("CreateBitmap Refl_depth 640x360"), 1);
    // Count matches the shorter text in both kinds of call, so this is the colour and the depth
    // target together.
    EXPECT_EQ(graphics.Count("CreateBitmap"), 2) << "kept, not got again every frame";
    EXPECT_EQ(graphics.Count("ReleaseBitmap"), 0);
    EXPECT_EQ(graphics.Count("PushRenderTargetWithDepth 640x360"), 36000);
    // A resize gives the old pair back and makes a new one.
    list.screen_size[0] = 1024, list.screen_size[1] = 768;
    // Drawn twice at the new size: the first makes the new pair, the second has to reuse it, which
    // keeps the total at 2 + 2 = 4.
    list.DrawActors(stage);
    list.DrawActors(stage);
    EXPECT_EQ(graphics.Count("ReleaseBitmap 640x360"), 2);
    EXPECT_EQ(graphics.Count("CreateBitmap Refl_color 480x360"), 1);
    EXPECT_EQ(graphics.Count("CreateBitmap"), 4);
    list.ReleaseReflectionTargets();
    EXPECT_EQ(graphics.Count("ReleaseBitmap 480x360"), 2);
    // Targets that cannot be made leave the frame as it is: no clear into the screen's target.
    graphics.calls.clear();
    // The pair was released just above, so this draw has to ask for both targets again. The two
    // failed requests are still recorded.
    graphics.create_works = false;
    list.DrawActors(stage);
    EXPECT_EQ(graphics.Count("CreateBitmap"), 2);
    EXPECT_EQ(graphics.Count("ClearColorAndDepth"), 0);
    EXPECT_EQ(graphics.Count("PushRenderTargetWithDepth"), 0);
    graphics.create_works = true;
    // Without reflections nothing is rendered into them.
    graphics.calls.clear();
    // No pair exists at this point, so a draw that still wanted reflections would show up as new
    // CreateBitmap calls.
    EngineSettings::SetBool("draw_reflections", false);
    list.DrawActors(stage);
    EXPECT_EQ(graphics.Count("PushRenderTargetWithDepth"), 0);
    EXPECT_EQ(graphics.Count("CreateBitmap"), 0);
}

TEST_F(StageWorldRenderingTest, ReflectedActorsFollowDepthSizeAndTheTypesReflectionFlags) {
    // The rows sit on either side of each limit. Depth: z 10 is still drawn, z 11 is not. Size: a
    // wall of radius 500 is drawn and one of 501 is not; a background actor of 501 is refused too,
    // while an actor with neither flag is drawn at 501.
    struct Case {
        float z;
        uint32_t flags;
        float radius;
        // An actor that reflects is drawn while colour writes are on. One that only blocks the
        // reflection is drawn while they are off. The last three rows check the blocker in both
        // states and the reflecting actor in the wrong one.
        bool reflects, blocks, colourWrites;
        bool drawn;
    } cases[] = {
        {10, 0, 20, true, false, true, true},
        {11, 0, 20, true, false, true, false},
        {0, ACTOR_FLAG_WALL, 500, true, false, true, true},
        {0, ACTOR_FLAG_WALL, 501, true, false, true, false},
        {0, ACTOR_FLAG_BACKGROUND_ACTOR, 501, true, false, true, false},
        {0, 0, 501, true, false, true, true},
        {0, 0, 20, false, true, false, true},
        {0, 0, 20, false, true, true, false},
        {0, 0, 20, true, false, false, false},
    };
    RecordingGraphics graphics;
    StageDrawList& list = RenderStage_Get()->draw_list;
    for (const Case& c : cases) {
        Actor* actor = Spawn("actors/counted.xml", 480, 360, c.z);
        ASSERT_NE(actor, nullptr);
        actor->flags |= c.flags;
        actor->type->rendererData.has_reflection = c.reflects;
        actor->type->rendererData.blocks_reflection = c.blocks;
        s_counting->radius = c.radius;
        s_counting->passes.clear();
        graphics.render_bool[0] = c.colourWrites;
        // The actor is put straight into the opaque list, past AddActor and its view test, so the
        // outcome depends on DrawReflectedActors alone. The reset also drops the actor of the
        // previous case, which is still on the stage.
        list.Reset();
        list.opaque.Add(actor);
        list.DrawReflectedActors(list.opaque, 3);
        EXPECT_EQ(s_counting->passes.size(), c.drawn ? 1u : 0u)
            << "z " << c.z << " flags " << c.flags << " radius " << c.radius << " colour " << c.colourWrites;
        actor->type->rendererData.has_reflection = actor->type->rendererData.blocks_reflection = 0;
    }
}

// The first AddActor is expected to take the actor, and the two later ones to refuse it: with
// reflections switched off, and with a type that has no reflection. Both conditions are needed for
// the mirror image to count.
TEST_F(StageWorldRenderingTest, AnActorOutOfViewIsTakenWhenItsMirrorImageShows) {
    RecordingGraphics graphics;
    Actor* actor = Spawn("actors/counted.xml", 480, 360);
    ASSERT_NE(actor, nullptr);
    // A height above the floor out of view whose mirror image under the floor is in view.
    StageCamera& camera = stage->view_camera;
    // The view test reads the camera's matrices, and no frame has been drawn yet to bring them up
    // to date.
    camera.UpdateViewMatrix();
    float centre[3] = {0, 0, 0}, found = 0;
    s_counting->GetVisualCenter(actor, centre);
    float radius = s_counting->GetVisualRadius(actor);
    // Searches upwards in steps of a tenth, -10, -11, -12.1 and so on, until the sphere is out of
    // view while its mirror image is in view. If the range runs out, found stays 0 and the
    // assertion after the loop stops the test.
    for (float z = -10; z > -200000 && found == 0; z *= 1.1f) {
        // The floor lies at z 0, so mirroring a point in it just changes the sign of z.
        float up[3] = {centre[0], centre[1], z}, down[3] = {centre[0], centre[1], -z};
        if (!camera.IsSphereInView(up, radius) && camera.IsSphereInView(down, radius)) found = z;
    }
    ASSERT_NE(found, 0) << "the camera shows the floor's mirror";
    // found is the height for the visual centre, but the position is the actor's origin. With the
    // centre at -30 and found at -1000 the actor goes to -970, which brings its centre to -1000.
    float at[3] = {480, 360, found - centre[2]};
    stage->SetObjectPosition(actor, at);
    StageDrawList& list = RenderStage_Get()->draw_list;
    actor->type->rendererData.has_reflection = 1;
    list.Reset();
    list.AddActor(stage, actor);
    EXPECT_EQ(list.visible.Count(), 1);
    EXPECT_EQ(list.opaque.Count(), 1) << "drawn in every pass, not only the reflection";
    EngineSettings::SetBool("draw_reflections", false);
    list.Reset();
    list.AddActor(stage, actor);
    EXPECT_EQ(list.visible.Count(), 0);
    EngineSettings::SetBool("draw_reflections", true);
    actor->type->rendererData.has_reflection = 0;
    list.Reset();
    list.AddActor(stage, actor);
    EXPECT_EQ(list.visible.Count(), 0);
}

// With combined models on, the member counts as visible but enters neither drawing list. With them
// off, the same actor, pointer still set, is listed as opaque and drawn by itself.
TEST_F(StageWorldRenderingTest, ACombinedMemberIsListedButNotDrawnAlone) {
    RecordingGraphics graphics;
    Actor* actor = Spawn("actors/counted.xml", 480, 360);
    ASSERT_NE(actor, nullptr);
    CombinedModel* combined = reinterpret_cast<CombinedModel*>(&graphics);  // only its presence is read
    actor->modelInstance.combined_model = combined;
    StageDrawList& list = RenderStage_Get()->draw_list;
    list.Reset();
    list.AddActor(stage, actor);
    EXPECT_EQ(list.visible.Count(), 1);
    EXPECT_EQ(list.opaque.Count() + list.transparent.Count(), 0);
    EngineSettings::SetBool("use_combined_model_atlases", false);
    list.Reset();
    list.AddActor(stage, actor);
    EXPECT_EQ(list.opaque.Count(), 1);
    // The pointer refers to the local recording, which ends with this test while the actor lives
    // on until TearDown.
    actor->modelInstance.combined_model = nullptr;
}

// Front to back: an opaque model's solid pass is drawn before the lit ground (whose pixels under it
// then fail the depth test), once a frame; with the floor reflection, composited onto the ground
// before the models, after it.
TEST_F(StageWorldRenderingTest, OpaqueModelsAreDrawnBeforeTheGroundUnlessTheFloorReflects) {
    RecordingGraphics graphics;
    vq_bitmap_t tile_bitmap = {};
    tile_bitmap.width = tile_bitmap.height = 60;
    GroundTileType tile;
    tile.SetBitmap(&tile_bitmap);
    // The cells point at a local tile, so they are cleared again at the end of the test, before
    // the tile and its bitmap go.
    for (int i = 0; i < stage->width * stage->height; ++i) stage->cells[i].tile.tile = &tile;
    stage->lighting_grid.SetSamplePositions(stage->width, stage->height, 0, 0, 0);
    ASSERT_NE(Spawn("actors/counted.xml", 480, 360), nullptr);
    s_counting->calls = &graphics.calls;
    // Gives the reflection a screen to size its targets from.
    RenderStage_Get()->draw_list.screen_size[0] = 1280;
    RenderStage_Get()->draw_list.screen_size[1] = 720;
    for (bool reflections : {false, true}) {
        EngineSettings::SetBool("draw_reflections", reflections);
        graphics.calls.clear();
        s_counting->drawn = 0;
        stage->visible_set.Update(0.0f);
        stage->Draw();
        // The length of the recording stands for "not found": the loop stops at the first ground
        // call, and the assertion after it fails if there was none.
        size_t ground = graphics.calls.size();
        for (size_t i = 0; i < graphics.calls.size() && ground == graphics.calls.size(); ++i)
            if (graphics.calls[i].rfind("DrawVertexBuffer", 0) == 0) ground = i;
        ASSERT_LT(ground, graphics.calls.size()) << "no ground drawn";
        // One in both rounds: the solid pass changes its place in the frame and is not drawn a
        // second time.
        EXPECT_EQ(s_counting->drawn, 1) << "reflections " << reflections;
        // With the ground call at index 7, a model drawn before it notes a length of at most 7,
        // and one drawn after it at least 8. That is why equality belongs to the "before" side.
        if (reflections)
            EXPECT_GT(s_counting->solid_at, ground);
        else
            EXPECT_LE(s_counting->solid_at, ground);
    }
    for (int i = 0; i < stage->width * stage->height; ++i) stage->cells[i].tile.tile = nullptr;
    stage->lighting_grid.Free();
}

// The far actor is added between the two near ones, so the list has to change from near1, far,
// near2 to far, near1, near2. Sorting by depth and keeping the order of equals are thus tested by
// one call.
TEST_F(StageWorldRenderingTest, TransparentActorsAreSortedFarthestFirstAndEqualDepthsKeepTheirOrder) {
    RecordingGraphics graphics;
    StageDrawList& list = RenderStage_Get()->draw_list;
    list.Reset();
    Actor* near1 = Spawn("actors/counted.xml", 480, 360, -40);
    Actor* near2 = Spawn("actors/counted.xml", 480, 360, -40);
    Actor* far = Spawn("actors/counted.xml", 480, 360, 0);
    ASSERT_TRUE(near1 && near2 && far);
    stage->view_camera.UpdateViewMatrix();
    list.transparent.Add(near1);
    list.transparent.Add(far);
    list.transparent.Add(near2);
    list.SortTransparent(stage);
    ASSERT_EQ(list.depths.Count(), 3);
    EXPECT_GE(list.depths[0], list.depths[1]);
    EXPECT_GE(list.depths[1], list.depths[2]);
    // Three equal depths would also satisfy the two comparisons above; this makes sure that there
    // was something to sort.
    ASSERT_NE(list.depths[0], list.depths[2]) << "the heights give different depths";
    // The two at the same place keep their order.
    int first = -1, second = -1;
    for (int i = 0; i < 3; ++i) {
        if (list.transparent[i] == near1) first = i;
        if (list.transparent[i] == near2) second = i;
    }
    EXPECT_LT(first, second);
}

// Kept at file level because the hook is a plain function with no place for a test's own data.
// calls adds up, alpha and scale are those of the latest call.
struct BlurCall {
    int calls;
    float alpha, scale;
} s_blur;

void RecordBlur(vq_bitmap_t*, float alpha, float scale) { s_blur = BlurCall{s_blur.calls + 1, alpha, scale}; }

TEST_F(StageWorldRenderingTest, TheReflectionCoversTheRenderTargetAndIsBlurredThroughTheGameStage) {
    RecordingGraphics graphics;
    StageDrawList& list = RenderStage_Get()->draw_list;
    ASSERT_NE(Spawn("actors/counted.xml", 480, 360), nullptr);
    list.screen_size[0] = 1280, list.screen_size[1] = 720;
    // The composite is centred on the render target and enlarges the 360-high reflection to cover
    // it. At render scale 1 the centre is 640,360 and the factor 720 / 360 = 2; at 2 they double
    // to 1280,720 and 4. The last row asks for blur with no hook set and gets the sharp composite.
    struct Case {
        float renderScale;
        bool blurred;
        bool hook;
        const char* sharp;  // the sharp composite, or null when blurred
    } cases[] = {
        {1, false, true, "DrawBitmapRS 640.0 360.0 0.000 2.000"},
        {2, false, true, "DrawBitmapRS 1280.0 720.0 0.000 4.000"},
        {2, true, true, nullptr},
        {1, true, false, "DrawBitmapRS 640.0 360.0 0.000 2.000"},
    };
    LogCapture log;
    for (const Case& c : cases) {
        s_blur = BlurCall{0, 0, 0};
        stage->render_scale = c.renderScale;
        EngineSettings::SetBool("blurred_reflections", c.blurred);
        Stage_SetBlurredTargetDraw(c.hook ? RecordBlur : nullptr);
        graphics.calls.clear();
        list.DrawActors(stage);
        if (c.sharp) {
            EXPECT_EQ(graphics.Count(c.sharp), 1) << c.renderScale << " " << c.blurred;
            EXPECT_EQ(s_blur.calls, 0);
        } else {
            EXPECT_EQ(graphics.Count("DrawBitmapRS"), 0);
            EXPECT_EQ(s_blur.calls, 1);
            EXPECT_FLOAT_EQ(s_blur.alpha, 0.3f);
            EXPECT_FLOAT_EQ(s_blur.scale, 4.0f) << "render scale x screen height / 360";
        }
    }
    // The last case left blur on and the hook empty, so this draw meets the same condition again.
    // The count may be 0 as well as 1, because another test in the run may already have caused the
    // message.
    list.DrawActors(stage);
    EXPECT_LE(log.Count("no game stage to blur the reflection"), 1) << "said once in the whole run";
    // TearDown resets the engine settings but not this hook, so the test clears it itself.
    Stage_SetBlurredTargetDraw(nullptr);
    stage->render_scale = 1;
}

// The three actors stop at different points: hidden is turned away before the view test, above is
// tested and refused, seen is tested and accepted. That gives 2 for the broad counter and 1 for
// the narrow one.
TEST_F(StageWorldRenderingTest, TheStatisticsCountActorsReachingTheViewTestAndThoseAccepted) {
    RecordingGraphics graphics;
    Actor* seen = Spawn("actors/counted.xml", 480, 360);
    Actor* above = Spawn("actors/counted.xml", 480, 360);
    Actor* hidden = Spawn("actors/counted.xml", 480, 360);
    ASSERT_TRUE(seen && above && hidden);
    float over[3] = {480, 360, -5000};  // behind the camera
    stage->SetObjectPosition(above, over);
    hidden->flags |= ACTOR_FLAG_ONLY_VISIBLE_IN_EDITOR;
    // Without a reflection the actor above can be judged by its own place alone; a mirror image in
    // view could otherwise get it accepted.
    seen->type->rendererData.has_reflection = 0;
    stage->view_camera.UpdateViewMatrix();
    DebugStats* stats = DebugStats::Get();
    stats->Reset();
    StageDrawList& list = RenderStage_Get()->draw_list;
    list.Reset();
    for (Actor* actor : {seen, above, hidden}) list.AddActor(stage, actor);
    EXPECT_EQ(stats->culling_broad, 2) << "the editor-only actor never reaches the view test";
    EXPECT_EQ(stats->culling_narrow, 1);
    list.DrawActors(stage);
    list.DrawActors(stage);
    EXPECT_EQ((int)stats->actors_drawn, 2) << "one visible actor in each of two passes";
}

// The overlay's counters of a stage with actors, taken on their real paths: a stage initialisation,
// soldiers skinned on either path as they are made, and a frame's actor passes that draw them and
// the decal stuck to one; the processor-skinned soldier's vertices are uploaded on the way.
TEST_F(StageWorldRenderingTest, TheOverlaysCountersMoveOnTheirRealPaths) {
    RecordingGraphics graphics;
    DebugStats* stats = DebugStats::Get();
    // Remembered first because this counter survives Reset and already includes the stage that
    // SetUp initialised.
    const int inits = stats->stage_inits;
    ASSERT_TRUE(stage->Init(16, 12, 60));
    stage->active = true;
    stats->Reset();
    EXPECT_EQ((int)stats->stage_inits, inits + 1) << "counted, and kept by the frame's clear";
    // The two soldiers share this text and differ in one attribute, so the skinning path is the
    // only difference between their types.
    const std::string soldier =
        "renderer=\"Model\" model_idle=\"models/soldier/soldier.model\" ai=\"Null\" "
        "friend_group=\"ENVIRONMENT\" hit_points=\"10\"";
    Write("actors/soldier-gpu.xml", ActorFile(soldier));
    Write("actors/soldier-cpu.xml", ActorFile(soldier + " allow_gpu_skinning=\"0\""));
    Actor* gpu = Spawn("actors/soldier-gpu.xml", 420, 360);
    Actor* cpu = Spawn("actors/soldier-cpu.xml", 540, 360);
    ASSERT_TRUE(gpu && cpu);
    ASSERT_TRUE(gpu->modelInstance.gpu_skinned);
    ASSERT_FALSE(cpu->modelInstance.gpu_skinned);
    // No pass has run since the counters were cleared, so both skinning counts come from creating
    // the soldiers.
    EXPECT_EQ((int)stats->gpu_skinned, 1);
    EXPECT_EQ((int)stats->cpu_skinned, 1);
    StageGroundDecal* decal = static_cast<StageGroundDecal*>(StageObjectPools::Get(STAGE_OBJECT_GROUND_DECAL));
    ASSERT_NE(decal, nullptr);
    cpu->AttachDecal(decal);
    EXPECT_EQ((int)stats->actors_drawn + (int)stats->decals, 0) << "counted by the passes only";
    // A counter value the soldiers have not been stamped with makes the pass animate them again.
    ++stage->draw_counter;
    Pass();
    EXPECT_EQ((int)stats->actors_drawn, 2);
    EXPECT_EQ((int)stats->decals, 1);
    EXPECT_GE((int)stats->vertex_uploads, 1) << "the processor-skinned soldier's buffers";
    stats->Reset();
    EXPECT_EQ((int)stats->actors_drawn + (int)stats->decals + (int)stats->vertex_uploads, 0);
}

TEST_F(StageWorldRenderingTest, DeveloperBoxesOutlineTheDrawnActors) {
    RecordingGraphics graphics;
    Actor* moving = Spawn("actors/counted.xml", 480, 360);
    Actor* still = Spawn("actors/counted.xml", 300, 200);
    ASSERT_TRUE(moving && still);
    still->flags |= ACTOR_FLAG_STATIC;
    Pass();
    graphics.calls.clear();
    RenderStage_Get()->DrawDeveloperBoxes(stage);
    // 2 boxes x 12 edges x 2 directions = 48.
    EXPECT_EQ(graphics.Count("DrawLineVertices"), 48) << "twelve edges from both ends, two boxes";
    // The circle's segments grow with the radius: a radius of 20 gives 20 x 0.5 + 10 = 20, with
    // the fraction cut off for other values.
    int segments = (int)(moving->cylinderRadius * 0.5f + 10.0f);
    // Counting "DrawLine" also catches the "DrawLineVertices" calls, so those are subtracted to
    // leave the circle's own lines.
    EXPECT_EQ(graphics.Count("DrawLine") - graphics.Count("DrawLineVertices"), segments) << "one circle, not static";
    // The scene draws them with "draw_aabbs".
    graphics.calls.clear();
    stage->DrawScene(0, 0x0FFFFFFFu);
    EXPECT_EQ(graphics.Count("DrawLineVertices"), 0);
    EngineSettings::SetBool("draw_aabbs", true);
    stage->DrawScene(0, 0x0FFFFFFFu);
    EXPECT_EQ(graphics.Count("DrawLineVertices"), 48);
}

TEST(DrawBoxEdges, DrawsTwelveWhiteEdgesFromBothEnds) {
    RecordingGraphics graphics;
    // Two opposite corners, the low one first. The sides are 1, 2 and 3 long, so an edge along the
    // wrong axis would not match the expected text.
    float box[6] = {0, 0, 0, 1, 2, 3};
    DrawBoxEdges(box);
    EXPECT_EQ(graphics.Count("DrawLineVertices"), 24);
    EXPECT_EQ(graphics.Count("DrawLineVertices 0.0 0.0 0.0 1.0 0.0 0.0 ffffffff"), 1);
    EXPECT_EQ(graphics.Count("DrawLineVertices 1.0 0.0 0.0 0.0 0.0 0.0 ffffffff"), 1);
    // The text joins two opposite corners of the face at z 0, which differ in x and in y; a proper
    // edge changes one coordinate.
    EXPECT_EQ(graphics.Count("DrawLineVertices 0.0 0.0 0.0 1.0 2.0 0.0"), 0) << "no face diagonals";
}

}  // namespace
