// UI effects on the recording renderer: the particle pool, the effect library with its scripts
// under res://fxs, and the arc renderer. Quads are counted from the renderer's indexed draws.
#include <math.h>
#include <stdio.h>

#include <functional>
#include <thread>

#include <lua5.1/lua.hpp>

#include "UIFXTestSupport.h"
#include "core/EngineFlags.h"
#include "script/LuaManager.h"
#include "script/LuaScriptInterface.h"
#include "ui/fx/ArcRenderer.h"

namespace {

const float kPi = 3.14159265358979f;

// The three classes add nothing to the fixture; they give the pool, library and arc tests suite
// names of their own.
class UIParticlePoolTest : public UIFXTest {};
class UIFXLibraryTest : public UIFXTest {};
class ArcRendererTest : public UIFXTest {};

TEST_F(UIParticlePoolTest, FullPoolKeepsTheFirstThreeAndReportsEachRefusal) {
    VQI_SetDeveloperMode(true);
    UIParticlePool pool;
    pool.Allocate(3);
    vq_bitmap_t* bitmap = MakeBitmap(4, 4);
    // The pool has room for three, so the fourth and fifth requests are refused, and each refusal
    // logs both messages once.
    for (int i = 0; i < 5; ++i) pool.NewParticle(bitmap, (float)i, 0, 1);
    VQI_SetDeveloperMode(false);
    EXPECT_EQ(pool.live_count, 3);
    EXPECT_EQ(CountLog("Maximum is 3."), 2);
    EXPECT_EQ(CountLog("Out of free particles in pool "), 2);
    pool.Update(0.01f);
    // Forgets earlier draws, so that the quads counted are those of this one Draw: one for each
    // live particle.
    renderer_->ClearCalls();
    pool.Draw();
    EXPECT_EQ(QuadsDrawn(), 3);
}

TEST_F(UIParticlePoolTest, LifetimeReachedExactlyStaysOneMoreUpdate) {
    UIParticlePool pool;
    pool.NewParticle(nullptr, 0, 0, 1.0f);
    // Halves are exact in binary, so the two steps add up to exactly 1.0. The test therefore
    // depends on the comparison itself and not on rounding.
    pool.Update(0.5f);
    pool.Update(0.5f);
    EXPECT_EQ(pool.live_count, 1) << "age 1.0 is not beyond the lifetime";
    pool.Update(0.01f);
    EXPECT_EQ(pool.live_count, 0);
}

TEST_F(UIParticlePoolTest, GraphsInterpolateWithoutClamping) {
    UIParticlePool pool;  // writes the presets
    // Times outside a graph's points continue its last line: the fade-out, which is 1 - t, gives
    // -0.2 at 1.2. Code that uses such a value has to cope with results below 0.
    struct Row {
        const UIParticleGraph* graph;
        float t, expected;
    } rows[] = {{&UIGraphFadeOut, 1.2f, -0.2f}, {&UIGraphFadeOut, 0.5f, 0.5f}, {&UIGraphConstantOne, 7, 1},
                {&UIGraphFlash, 0.05f, 0.5f},   {&UIGraphFlash, 3, 0},         {&UIGraphGrow, 0.5f, 1.25f}};
    for (const Row& r : rows) EXPECT_NEAR(UIParticleGraph_Evaluate(r.graph, r.t), r.expected, 1e-5) << "t " << r.t;
    UIParticleGraph g = {};
    // Adds points 0 to 16, which is 17, to a graph that holds 16. The last one must be dropped
    // without a write past the end.
    for (int i = 0; i < 17; ++i) UIParticleGraph_Add(&g, (float)i, (float)i);
    EXPECT_EQ(g.count, 16) << "a seventeenth point is ignored";
}

TEST_F(UIParticlePoolTest, UnbornParticlesWaitAndSimulateOnlyWithTheFlag) {
    UIParticlePool pool;
    UIParticle* still = pool.NewParticle(MakeBitmap(2, 2), 0, 0, 2);
    UIParticle* moving = pool.NewParticle(MakeBitmap(2, 2), 0, 0, 2);
    // A negative age means not yet born. After 0.25 s both particles are at -0.25, so neither may
    // be drawn, whether it has moved or not.
    for (UIParticle* p : {still, moving}) p->age = -0.5f, p->velocity[0] = 10;
    moving->simulate_before_birth = true;
    pool.Update(0.25f);
    EXPECT_EQ(still->position[0], 0);
    // The flag lets this particle move before birth: speed 10 for 0.25 s gives 2.5, while the
    // other one stays at 0.
    EXPECT_NEAR(moving->position[0], 2.5f, 1e-5);
    renderer_->ClearCalls();
    pool.Draw();
    EXPECT_EQ(QuadsDrawn(), 0) << "neither is born";
}

TEST_F(UIParticlePoolTest, SpawnTextPlacesInParticleSpaceAndResetFreesTrails) {
    UIParticlePool pool;
    pool.zoom = 2;
    pool.camera[0] = 10;
    UIParticle* p = pool.SpawnText(nullptr, 100, 50, 1, "%d", 7);
    // Screen x becomes particle space by dividing by the zoom and adding the camera: 100 / 2 + 10
    // = 60. The camera's y is 0, so 50 / 2 = 25.
    EXPECT_FLOAT_EQ(p->position[0], 60);
    EXPECT_FLOAT_EQ(p->position[1], 25);
    EXPECT_STREQ(p->text, "7");
    UIParticle* t = pool.NewParticle(nullptr, 0, 0, 1);
    // The pool takes ownership of the trail through the particle, so the test never frees it.
    // Zeroed memory makes it start with no points.
    t->trail = (UIParticleTrail*)calloc(1, sizeof(UIParticleTrail));
    pool.Reset();  // the sanitizer run fails when the trail or text is not freed
    EXPECT_EQ(pool.live_count, 0);
}

TEST_F(UIParticlePoolTest, TrailDrawsNothingUntilThreePointsAndNeverItsOldestSegment) {
    UIParticlePool pool;
    UIParticle* p = pool.NewParticle(nullptr, 0, 0, 100);
    p->draw_kind = UI_PARTICLE_DRAW_TRAIL;
    p->trail = (UIParticleTrail*)calloc(1, sizeof(UIParticleTrail));
    p->trail->bitmap = MakeBitmap(4, 4);
    p->trail->alpha_graph = p->trail->thickness_graph = &UIGraphConstantOne;
    p->alpha_graph = &UIGraphConstantOne;
    p->thickness = 1;
    // With a dampening of 1 the speed is kept, so the particle covers 100 x 0.1 = 10 units in each
    // update.
    p->velocity[0] = 100;
    p->dampening = 1;
    int quads[6];
    for (int i = 0; i < 6; ++i) {
        pool.Update(0.1f);  // 10 units a step: a point each step once there are two
        renderer_->ClearCalls();
        pool.Draw();
        quads[i] = QuadsDrawn();
    }
    EXPECT_EQ(quads[0], 0);
    EXPECT_EQ(quads[1], 0);
    EXPECT_EQ(quads[2], 1) << "three points: only the segment from point 1 to 2";
    // A trail of n points has n - 1 segments, and the oldest isn't drawn, which leaves n - 2
    // quads. The count is read after the loop, so it belongs to the sixth frame.
    EXPECT_EQ(quads[5], p->trail->count - 2);
}

// ---- Library --------------------------------------------------------------------------------------

TEST_F(UIFXLibraryTest, OneEffectAskedTwiceRunsItsScriptOnce) {
    // A second run of the script would log the caching line again, so the count of 1 below shows
    // that the second request found the stored record.
    WriteText("fxs/menu-sparkle.lua", "calls = (calls or 0) + 1\nPartBurstParm('num_parts', 12)\n");
    ClearLog();
    UIParticleBurst* first = UIFXLibrary::CacheFX("fxs/menu-sparkle.lua");
    UIParticleBurst* second = UIFXLibrary::CacheFX("fxs/menu-sparkle.lua");
    EXPECT_EQ(first, second);
    EXPECT_EQ(CountLog("..caching particle burst 'fxs/menu-sparkle.lua'"), 1);
    EXPECT_EQ(first->particle_count, 12);
    EXPECT_EQ(UIFXLibrary::CacheFX(nullptr), nullptr);
    // A name that begins with "!" is reserved: the record is made without a script and without the
    // default graphs, so its alpha graph has no points.
    UIParticleBurst* reserved = UIFXLibrary::GetBurst("!plain", 4);
    EXPECT_EQ(reserved->particle_count, 0);
    EXPECT_EQ(reserved->alpha_graph.count, 0) << "a reserved name runs no script and finishes nothing";
}

TEST_F(UIFXLibraryTest, TwoAddFXMakeAChainOfThreeThatSpawnsEveryBurst) {
    // PartBurstParm sets the burst added last. AddFX and FXAddNew both append a new one, so the
    // counts 1, 2 and 3 belong to three linked bursts.
    WriteText("fxs/chain.lua",
              "PartBurstParm('num_parts', 1) PartBurstParm('age_to_die', 1, 1)\n"
              "AddFX() PartBurstParm('num_parts', 2) PartBurstParm('age_to_die', 1, 1)\n"
              "FXAddNew() PartBurstParm('num_parts', 3) PartBurstParm('age_to_die', 1, 1)\n");
    UIParticleBurst* b = UIFXLibrary::CacheFX("fxs/chain.lua");
    ASSERT_NE(b->next, nullptr);
    ASSERT_NE(b->next->next, nullptr);
    EXPECT_EQ(b->next->next->next, nullptr);
    EXPECT_STREQ(b->next->name, "&");
    UIParticlePool pool;
    const float at[2] = {0, 0};
    // A single Spawn follows the chain from the first burst on, which gives 1 + 2 + 3 = 6
    // particles.
    UIFXLibrary::Spawn(&pool, b, at, false, nullptr, 0, nullptr, 0, 0, 1, 1, 1);
    EXPECT_EQ(pool.live_count, 6);
}

TEST_F(UIFXLibraryTest, BurstScaleScalesCountsAboveOne) {
    WriteText("fxs/ten.lua", "PartBurstParm('num_parts', 10) PartBurstParm('age_to_die', 1, 1)");
    WriteText("fxs/one.lua", "PartBurstParm('num_parts', 1) PartBurstParm('age_to_die', 1, 1)");
    const float at[2] = {0, 0};
    // Ten particles at scale 0.5 become 5, but an effect of one particle stays at 1 even at scale
    // 3.
    struct Row {
        const char* effect;
        float scale;
        int expected;
    } rows[] = {{"fxs/ten.lua", 0.5f, 5}, {"fxs/one.lua", 3, 1}, {"fxs/ten.lua", 1, 10}};
    for (const Row& r : rows) {
        // A new pool for each row keeps particles of the previous effect out of the count.
        UIParticlePool pool;
        UIFXLibrary::Spawn(&pool, UIFXLibrary::CacheFX(r.effect), at, false, nullptr, 0, nullptr, 0, 0, 1, 1, r.scale);
        EXPECT_EQ(pool.live_count, r.expected) << r.effect << " at " << r.scale;
    }
}

TEST_F(UIFXLibraryTest, SpreadWithoutVariationFansEvenly) {
    WriteText("fxs/fan.lua",
              "PartBurstParm('num_parts', 3) PartBurstParm('move_angle_spread', 90)\n"
              "PartBurstParm('move_angle_variation', 0) PartBurstParm('speed', 10, 10)\n"
              "PartBurstParm('age_to_die', 1, 1)");
    UIParticlePool pool;
    const float at[2] = {0, 0};
    UIFXLibrary::Spawn(&pool, UIFXLibrary::CacheFX("fxs/fan.lua"), at, false, nullptr, 0, nullptr, 0, 0, 1, 1, 1);
    // The spread of 90 degrees runs from -45 to 45 and is cut into three parts of 30. Each
    // particle goes through the middle of its part, at -30, 0 and 30.
    const float expected[3] = {-30, 0, 30};
    int i = 0;
    // The live list is a ring closed by live_head, which is a marker and not a particle, so the
    // walk ends when it comes back to it.
    for (UIParticle* p = pool.live_head.next; p != &pool.live_head; p = p->next, ++i) {
        // Guards the index into expected[] if the pool holds more particles than planned; the
        // check after the loop catches too few.
        ASSERT_LT(i, 3);
        EXPECT_NEAR(atan2f(p->velocity[1], p->velocity[0]) * 180 / kPi, expected[i], 1e-3);
    }
    EXPECT_EQ(i, 3);
}

TEST_F(UIFXLibraryTest, ParametersReadAsTheScriptsMeanThem) {
    WriteText(
        "fxs/parms.lua",
        "PartBurstParm('emitter_type', 'distance') AddFX() PartBurstParm('emitter_type', 'TIME')\n"
        "AddFX() PartBurstParm('sound_on_part_birth', true) AddFX() PartBurstParm('sound_on_part_birth', '1')\n"
        "AddFX() PartBurstParm('blend_mode', 'MIX_ADD') AddFX() PartBurstParm('blend_mode', 'ADDITIVE')\n"
        "AddFX() PartBurstParm('trail_max_len', 9, 3) AddFX() PartBurstParm('what', 1)\n"
        "AddFX() PartBurstParm('pos_offset_func', 'Spiral') PartBurstParm('pos_offset_func_amplitude', '2.5x')\n");
    ClearLog();
    // The script builds a chain of nine bursts, most with one parameter to check, so b[i] is the
    // burst after the i-th AddFX.
    UIParticleBurst* b[9];
    b[0] = UIFXLibrary::CacheFX("fxs/parms.lua");
    for (int i = 1; i < 9; ++i) b[i] = b[i - 1]->next;
    ASSERT_NE(b[8], nullptr);
    EXPECT_EQ(b[0]->emission_on_time, 0) << "DISTANCE in any case keeps distance emission";
    EXPECT_EQ(b[1]->emission_on_time, 1);
    EXPECT_FALSE(b[2]->sound_on_particle_birth) << "a boolean true is not text";
    EXPECT_TRUE(b[3]->sound_on_particle_birth);
    // An unknown blend name is logged and leaves the mode at 1. The name in the message is "&",
    // which bursts added by a script get.
    EXPECT_EQ(b[4]->blend_mode, 1);
    EXPECT_EQ(CountLog("Unknown blend more 'MIX_ADD' for fx '&'."), 1);
    EXPECT_EQ(b[5]->blend_mode, 2);
    EXPECT_EQ(b[6]->trail_length[0], 3) << "a maximum below the minimum is swapped";
    EXPECT_EQ(b[6]->trail_length[1], 9);
    EXPECT_EQ(CountLog("WARNING: unknown fx parm 'what' for '&'"), 1);
    EXPECT_NE(b[8]->offset_function, nullptr);
    // The text is read as a number up to the first character that doesn't fit, so "2.5x" gives
    // 2.5.
    EXPECT_FLOAT_EQ(b[8]->offset_amplitude, 2.5f);
}

TEST_F(UIFXLibraryTest, FailingScriptKeepsWhatWasSetAndTheDefaultGraphs) {
    // The first line takes effect before the error and the third is never reached, so the particle
    // count must be 4 and not 9.
    WriteText("fxs/broken.lua", "PartBurstParm('num_parts', 4)\nerror('stop here')\nPartBurstParm('num_parts', 9)");
    ClearLog();
    UIParticleBurst* b = UIFXLibrary::CacheFX("fxs/broken.lua");
    EXPECT_EQ(b->particle_count, 4);
    // The two points are the default alpha graph. It is filled in after the script has ended, even
    // when the script failed.
    EXPECT_EQ(b->alpha_graph.count, 2);
    EXPECT_EQ(CountLog("error running 'fxs/broken.lua'"), 1);
    EXPECT_EQ(UIFXLibrary::CacheFX("fxs/broken.lua"), b) << "it stays cached";
}

TEST_F(UIFXLibraryTest, FullLibraryReportsAndGivesTheEmptyBurst) {
    std::string many;
    // The effect's own burst takes one record and the 512 AddFX calls ask for as many again, so
    // the last call finds the library full and is the one reported.
    for (int i = 0; i < UI_FX_LIBRARY_BURSTS; ++i) many += "AddFX()\n";
    WriteText("fxs/many.lua", many);
    ClearLog();
    UIFXLibrary::CacheFX("fxs/many.lua");
    EXPECT_EQ(UIFXLibrary::GetUsedCount(), UI_FX_LIBRARY_BURSTS);
    EXPECT_EQ(CountLog("UI effect library is full (512 bursts); 'fxs/many.lua' not loaded."), 1);
    // Once the library is full, a new name gets the shared empty burst instead of null, so callers
    // can use the result without a check.
    EXPECT_EQ(UIFXLibrary::CacheFX("fxs/another.lua"), UIFXLibrary::GetEmptyBurst());
    EXPECT_EQ(CountLog("UI effect library is full (512 bursts); 'fxs/another.lua' not loaded."), 1);
}

TEST_F(UIFXLibraryTest, ParticleCountsOfZeroDivisorsCountNPlusOne) {
    WriteText("fxs/child.lua", "PartBurstParm('num_parts', 2) PartBurstParm('age_to_die', 1, 1)");
    WriteText("fxs/parent.lua",
              "PartBurstParm('num_parts', 3) PartBurstParm('age_to_die', 1, 1) PartBurstParm('emitter_fx', "
              "'fxs/child.lua') PartBurstParm('emitter_interval', 0)");
    UIParticleBurst* b = UIFXLibrary::CacheFX("fxs/parent.lua");
    // The parent's script names the child, so caching the parent must have loaded the child as
    // well; the counts below rely on it.
    ASSERT_NE(b->child_burst, nullptr);
    // Distance emission with a zero interval: the child counts 2 + 1; the parent at 0.5 s
    // counts 4 + 4 x 2 = 12.
    EXPECT_EQ(UIFXLibrary::GetParticleCount(b, 0.5f), 12 + 3);
    // At time 0 the parent counts only its own 3 + 1 = 4 particles, and the child adds 2 + 1 = 3.
    EXPECT_EQ(UIFXLibrary::GetParticleCount(b, 0), 4 + 3);
}

TEST_F(UIFXLibraryTest, ReloadKeepsRecordsInPlaceAndLuaReachesTheLibrary) {
    WriteText("fxs/r.lua", "PartBurstParm('num_parts', 1)");
    UIParticleBurst* b = UIFXLibrary::CacheFX("fxs/r.lua");
    WriteText("fxs/r.lua", "PartBurstParm('num_parts', 5)");
    // Lua's ReloadFxs and CacheFX reach the library through the game group's hooks.
    vq_lua_game_hooks_t* hooks = VQS_GetLuaGameHooks();
    ASSERT_NE(hooks->reload_fxs, nullptr);
    hooks->reload_fxs();
    // No such script was written, yet the caching line appears, which shows that the hook passed
    // the name on to the library.
    hooks->cache_fx("fxs/s.lua");
    // The record keeps its address over a reload, so a burst pointer held elsewhere stays valid
    // and sees the new count of 5.
    EXPECT_EQ(UIFXLibrary::CacheFX("fxs/r.lua"), b);
    EXPECT_EQ(b->particle_count, 5);
    EXPECT_EQ(CountLog("..caching particle burst 'fxs/s.lua'"), 1);
}

TEST_F(UIFXLibraryTest, ChildBurstsEmitAlongThePath) {
    WriteText("fxs/spark.lua", "PartBurstParm('num_parts', 1) PartBurstParm('age_to_die', 5, 5)");
    WriteText("fxs/trail.lua",
              "PartBurstParm('num_parts', 1) PartBurstParm('age_to_die', 5, 5) PartBurstParm('speed', 100, 100)\n"
              "PartBurstParm('emitter_fx', 'fxs/spark.lua') PartBurstParm('emitter_interval', 10)\n");
    UIParticlePool pool;
    // Without gravity the path is a straight line, so its length is speed times time: 100 x 0.25 =
    // 25 units.
    pool.gravity[1] = 0;
    const float at[2] = {0, 0};
    UIFXLibrary::Spawn(&pool, UIFXLibrary::CacheFX("fxs/trail.lua"), at, false, nullptr, 0, nullptr, 0, 0, 1, 1, 1);
    pool.Update(0.25f);  // 25 units: emissions at 0, 10 and 20
    // Three emitted sparks and the particle that emits them. Lifetimes of 5 s keep all four alive.
    EXPECT_EQ(pool.live_count, 4);
}

TEST_F(UIFXLibraryTest, TwoThreadsAskingForOneEffectLoadItOnce) {
    // The script takes a while, so that the second thread asks while the first still loads.
    WriteText("fxs/slow.lua", "local n = 0 for i = 1, 300000 do n = n + i end PartBurstParm('num_parts', 3)");
    ClearLog();
    UIParticleBurst* got[2] = {nullptr, nullptr};
    std::thread first([&] { got[0] = UIFXLibrary::GetBurst("fxs/slow.lua", 4); });
    std::thread second([&] { got[1] = UIFXLibrary::GetBurst("fxs/slow.lua", 4); });
    // Both threads are joined before the results are read, so the comparison can't run while one
    // of them is still writing.
    first.join();
    second.join();
    EXPECT_EQ(got[0], got[1]);
    EXPECT_EQ(CountLog("..caching particle burst 'fxs/slow.lua'"), 1);
    // One used record shows that the second thread waited for the first one's burst instead of
    // adding its own.
    EXPECT_EQ(UIFXLibrary::GetUsedCount(), 1);
}

TEST_F(UIFXLibraryTest, AreaBitmapsGivePointsOnlyWithPixelData) {
    WriteTga("ui/area.tga", 4, 3);
    WriteText("fxs/area.lua",
              "PartBurstParm('area_bitmap', 'ui/area.tga') AddFX() PartBurstParm('area_bitmap', 'ui/none.tga')\n"
              "PartBurstParm('num_parts', 2) PartBurstParm('age_to_die', 1, 1)");
    UIParticleBurst* b = UIFXLibrary::CacheFX("fxs/area.lua");
    EXPECT_EQ(b->area_point_count, 12) << "every opaque pixel";
    ASSERT_NE(b->next, nullptr);
    EXPECT_EQ(b->next->area_point_count, 0) << "a bitmap without pixel data adds no points";
    UIParticlePool pool;
    const float at[2] = {0, 0};
    // The burst without area points must still spawn its two particles, so a missing bitmap
    // doesn't silence the effect.
    UIFXLibrary::Spawn(&pool, b->next, at, false, nullptr, 0, nullptr, 0, 0, 1, 1, 1);
    EXPECT_EQ(pool.live_count, 2);
}

TEST_F(UIFXLibraryTest, SelfEmittingEffectsStayWithinTheFrame) {
    // Every particle emits the effect itself every thousandth of a unit: without bounds one update
    // would spawn children of children without end.
    WriteText("fxs/self.lua",
              "PartBurstParm('num_parts', 3) PartBurstParm('age_to_die', 5, 5) PartBurstParm('speed', 100, 200)\n"
              "PartBurstParm('emitter_fx', 'fxs/self.lua') PartBurstParm('emitter_interval', 0.001)\n"
              "PartBurstParm('move_angle_spread', 360)");
    UIParticleBurst* b = UIFXLibrary::CacheFX("fxs/self.lua");
    ASSERT_EQ(b->child_burst, b);
    EXPECT_GT(UIFXLibrary::GetParticleCount(b, 0.1f), 0) << "counting a burst that is its own child ends";
    UIParticlePool pool;
    // The limit is small enough to be reached within the 30 updates. They cover half a second of a
    // 5 s lifetime, so no particle dies and the pool stays full.
    pool.Allocate(64);
    const float at[2] = {0, 0};
    UIFXLibrary::Spawn(&pool, b, at, false, nullptr, 0, nullptr, 0, 0, 1, 1, 1);
    for (int i = 0; i < 30; ++i) pool.Update(1.0f / 60);
    EXPECT_EQ(pool.live_count, 64);
    VQI_SetDeveloperMode(true);
    // Removes the refusals logged so far, so that the 64 counted below come from the huge spawn
    // alone.
    ClearLog();
    WriteText("fxs/huge.lua", "PartBurstParm('num_parts', 100000000) PartBurstParm('age_to_die', 1, 1)");
    UIFXLibrary::Spawn(&pool, UIFXLibrary::CacheFX("fxs/huge.lua"), at, false, nullptr, 0, nullptr, 0, 0, 1, 1, 1);
    VQI_SetDeveloperMode(false);
    EXPECT_EQ(CountLog("Out of free particles in pool "), 64) << "a full pool stops a spawn after 64 refusals";
}

// ---- Arc renderer ----------------------------------------------------------------------------------

TEST_F(ArcRendererTest, FineStepFollowsTheDiameter) {
    EXPECT_FLOAT_EQ(ArcRenderer::FineStep(100), 0.2f);
    EXPECT_FLOAT_EQ(ArcRenderer::FineStep(2000), 0.04f);
    // The step shrinks as the diameter grows: 0.0897598 is a full turn, 2 x pi, divided into 70
    // steps, and it lies between the values for 100 and 2000.
    EXPECT_NEAR(ArcRenderer::FineStep(500), 0.0897598, 1e-6);
}

TEST_F(ArcRendererTest, QuadsCoverTheSweep) {
    ArcRenderer arc;
    uint32_t white = 0xFFFFFFFF;
    vq_bitmap_t* bitmap = MakeBitmap(8, 8);
    struct Row {
        const char* what;
        // The draws run in the loop, in the order of the table. The first row needs an arc
        // renderer without a bitmap; the second sets one, and the rows after it depend on that.
        std::function<void()> draw;
        // The counts are the sweep divided by the step, rounded up: a quarter turn is 1.5708 / 0.2
        // = 7.85, so 8 quads, and a half turn is 3.1416 / 0.2 = 15.7, so 16.
        int quads;
    } rows[] = {
        {"no bitmap of its own", [&] { arc.DrawArcSegment(100, 10, white, bitmap, 0, 0, 0, 0, kPi / 2); }, 0},
        {"quarter at 0.2",
         [&] { arc.SetBitmap(bitmap), arc.DrawArcSegment(100, 10, white, nullptr, 0, 0, 0, 0, kPi / 2); }, 8},
        {"full circle in two halves", [&] { arc.DrawCircle(100, white, nullptr, 0, 0, 0, 1); }, 2 * 16},
        {"outline every other step", [&] { arc.DrawCircleOutline(100, 4, white, 0, 0, 0); }, 2 * 8},
        {"gap equal to the period",
         [&] { arc.DrawArcDashed(100, 4, white, 100, nullptr, 0, 0, 0, 0, 1, 2 * kPi / 100); }, 0},
        {"zero segments mean 16", [&] { arc.DrawArcDashed(100, 4, white, 0, nullptr, 0, 0, 0, 0, 6.28f, 0); }, 16 * 2},
        {"a step of 0 ends", [&] { arc.DrawArc(100, 4, 1, -1, white, nullptr, 0, 0, 0, 0, 0.01f, 0); }, 10},
        {"a negative diameter", [&] { arc.DrawArcSegment(-1, 4, white, nullptr, 0, 0, 0, 0, 1); }, 0},
    };
    for (Row& r : rows) {
        // Cleared for each row, since the renderer goes on adding draws and the count would
        // include the rows before.
        renderer_->ClearCalls();
        r.draw();
        EXPECT_EQ(QuadsDrawn(), r.quads) << r.what;
    }
}

}  // namespace
