// Pools, spawning, the particle update, curves, radius and drawing of the particle kinds.
#include <cmath>

#include "ParticleTestSupport.h"
#include "particles/Particle.h"
#include "particles/ParticleCurves.h"
#include "particles/ParticleDraw.h"
#include "particles/ParticlePool.h"
#include "particles/ParticleStageDraw.h"
#include "render/Model.h"
#include "render/StageRenderLists.h"
#include "actors/Actor.h"
#include "stage/StageDraw.h"
#include "stage/StageObjectPools.h"
#include "stage/WorldServices.h"

namespace {

// Adds nothing to the fixture; the name of its own only groups these tests. Engine settings
// changed in one test do not reach the next, because the fixture resets them at both ends.
class ParticleSystemTest : public ParticleFixture {};

// Spawns at (30, 30) with a life of 1 second and no velocity. The height is negative above the
// ground, so -50 is 50 up. The spawn's result is passed on as it is, so a refusal arrives here as
// null.
BitmapParticle* SpawnStill(ParticleSystem& system, vq_bitmap_t* bitmap, float z = -50.0f) {
    return system.SpawnBitmapParticle(1.0f, bitmap, 30.0f, 30.0f, z, 0.0f, 0.0f, 0.0f);
}

TEST_F(ParticleSystemTest, AbsentPoolsSpawnNothingAndCountNothing) {
    EngineSettings::SetBool("use_model_batchers", false);  // drawn one by one
    ParticleSystem system(0, 4, 4);
    system.SetPoolSizes(0, 4, 4);
    EXPECT_EQ(system.bitmap_pool, nullptr);
    EXPECT_EQ(SpawnStill(system, Bitmap("a.png")), nullptr);
    EXPECT_EQ(system.GetParticleCount(), 0);
    // Drawing must also cope with the missing bitmap pool. With batching off, a quad would go
    // straight to the recording graphics, so the empty list shows that nothing was drawn.
    system.Draw(1);
    EXPECT_TRUE(g_recorded.quads.empty());
}

TEST_F(ParticleSystemTest, FullPoolRefusesAndLeavesLiveParticlesUntouched) {
    ParticleSystem system(2, 0, 0);
    vq_bitmap_t* bitmap = Bitmap("a.png");
    BitmapParticle* a = SpawnStill(system, bitmap);
    BitmapParticle* b = SpawnStill(system, bitmap);
    ASSERT_TRUE(a && b);
    // Marks the oldest particle. If the refused third spawn reused its element, the size would be
    // set anew and the check below would fail.
    a->size = 3.0f;
    EXPECT_EQ(SpawnStill(system, bitmap), nullptr);
    EXPECT_EQ(system.GetParticleCount(), 2);
    EXPECT_EQ(a->size, 3.0f);
    EXPECT_EQ(system.bitmap_pool->live_head, b) << "the newest particle heads the live list";
    EXPECT_EQ(b->next, a);
}

TEST_F(ParticleSystemTest, AfterClearTheNextSpawnIsTheFirstElement) {
    ParticleSystem system(4, 0, 0);
    vq_bitmap_t* bitmap = Bitmap("a.png");
    // Three spawns move the free list on from its start, so getting particles[0] afterwards shows
    // that Clear puts the first element back at the head.
    for (int i = 0; i < 3; ++i) SpawnStill(system, bitmap);
    system.Clear();
    EXPECT_EQ(system.GetParticleCount(), 0);
    EXPECT_EQ(SpawnStill(system, bitmap), system.bitmap_pool->particles[0]);
}

TEST_F(ParticleSystemTest, NullResourcesSpawnNothing) {
    ParticleSystem system(4, 4, 4);
    // The pools have room and the life is positive, which leaves the null bitmap, model or font as
    // the reason for the refusal.
    EXPECT_EQ(system.SpawnBitmapParticle(1, nullptr, 0, 0, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(system.SpawnModelParticle(1, nullptr, 0, 0, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(system.SpawnTextParticle(1, nullptr, "x", 0, 0, 0, 0, 0, 0), nullptr);
}

TEST_F(ParticleSystemTest, NegativeAgeIsNeitherMovedNorDrawn) {
    EngineSettings::SetBool("use_model_batchers", false);  // drawn one by one
    ParticleSystem system(4, 0, 0);
    BitmapParticle* p = system.SpawnBitmapParticle(1.0f, Bitmap("a.png"), 30, 30, -50, 100, 0, 0);
    ASSERT_TRUE(p);
    // A negative age works as a delay before the start. The first update takes it from -1 to -0.5
    // and leaves the position alone, despite the velocity of 100; the second takes it to 0.25, and
    // the particle moves and is drawn. The quad list is not emptied between the draws, so its size
    // of 1 also confirms that the first draw added nothing.
    p->age = -1.0f;
    system.Update(0.5f);
    EXPECT_EQ(p->position[0], 30.0f);
    EXPECT_FLOAT_EQ(p->age, -0.5f);
    system.Draw(1);
    EXPECT_TRUE(g_recorded.quads.empty());
    system.Update(0.75f);
    EXPECT_GT(p->position[0], 30.0f) << "moves once its age reaches 0";
    system.Draw(1);
    EXPECT_EQ(g_recorded.quads.size(), 1u);
}

TEST_F(ParticleSystemTest, SlowParticleStopsButKeepsRotating) {
    ParticleSystem system(4, 0, 0);
    BitmapParticle* p = system.SpawnBitmapParticle(10.0f, Bitmap("a.png"), 30, 30, -50, 0.3f, 0, 0);
    ASSERT_TRUE(p);
    // Without this, gravity would add to the speed and could lift it over the limit under which a
    // particle is stopped.
    p->gravity_factor = 0.0f;
    p->angular_velocity[2] = 2.0f;
    // The velocity is zeroed before it is applied, which is why the position stays at exactly 30
    // instead of moving by 0.15. Rotation does not depend on that limit: 2.0 x 0.5 s gives 1.0.
    system.Update(0.5f);
    EXPECT_EQ(p->velocity[0], 0.0f) << "speed squared 0.09 is not above 0.1";
    EXPECT_EQ(p->position[0], 30.0f);
    EXPECT_FLOAT_EQ(p->rotation[2], 1.0f);
}

TEST_F(ParticleSystemTest, SpawningOffRefusesButLiveParticlesGoOn) {
    EngineSettings::SetBool("use_model_batchers", false);  // drawn one by one
    ParticleSystem system(4, 0, 0);
    BitmapParticle* p = system.SpawnBitmapParticle(10.0f, Bitmap("a.png"), 30, 30, -50, 100, 0, 0);
    ASSERT_TRUE(p);
    p->gravity_factor = 0.0f;
    // The setting is changed only after the first spawn, because it is consulted when spawning and
    // not when updating or drawing. The live particle still goes 100 x 0.1 = 10 further, from 30
    // to 40.
    EngineSettings::SetBool("spawn_particles", false);
    EXPECT_EQ(SpawnStill(system, Bitmap("b.png")), nullptr);
    system.Update(0.1f);
    EXPECT_NEAR(p->position[0], 40.0f, 1e-4);
    system.Draw(1);
    EXPECT_EQ(g_recorded.quads.size(), 1u);
}

TEST_F(ParticleSystemTest, DeadParticlesReturnToTheFreeList) {
    ParticleSystem system(2, 0, 0);
    vq_bitmap_t* bitmap = Bitmap("a.png");
    BitmapParticle* p = system.SpawnBitmapParticle(0.2f, bitmap, 30, 30, -50, 0, 0, 0);
    ASSERT_TRUE(p);
    // One step takes the age to 0.3, past the life of 0.2, and the same update unlinks the
    // particle. It goes to the head of the free list, so a pointer kept from the spawn now refers
    // to a free element.
    system.Update(0.3f);
    EXPECT_EQ(system.GetParticleCount(), 0);
    EXPECT_EQ(system.bitmap_pool->free_head, p);
}

TEST_F(ParticleSystemTest, ImmortalLivesWhileItsCurvesEndAboveZero) {
    ParticleSystem system(2, 0, 0);
    static const FloatCurve* one = GetDefaultCurve(DEFAULT_CURVE_ONE);
    BitmapParticle* p = system.SpawnBitmapParticle(0.2f, Bitmap("a.png"), 30, 30, -50, 0, 0, 0);
    ASSERT_TRUE(p);
    // An immortal particle outlives its life of 0.2 as long as its curves do not end at 0. The
    // curve that stays at 1 is set for both alpha and size, since the default alpha curve would
    // end the particle.
    p->flags |= PARTICLE_IMMORTAL;
    p->alpha_curve = one;
    p->size_curve = one;
    system.Update(1.0f);
    EXPECT_EQ(system.GetParticleCount(), 1);
    // The size curve still ends at 1, so this shows that alpha ending at 0 is enough to remove the
    // particle.
    p->alpha_curve = GetDefaultCurve(DEFAULT_CURVE_FLASH);  // ends at 0
    system.Update(0.1f);
    EXPECT_EQ(system.GetParticleCount(), 0);
}

TEST_F(ParticleSystemTest, CurvesEvaluateByKeys) {
    FloatCurve single;
    single.Add({0.5f, 7.0f});
    FloatCurve late;
    late.Add({0.2f, 3.0f});
    late.Add({1.0f, 5.0f});
    // A time of exactly 0 gives the first key's value even when that key comes later: the second
    // curve yields 3 at 0 but 0 at 0.1. Between keys the value is linear: 0.6 lies half way from
    // 0.2 to 1.0, so 3 + 0.5 x (5 - 3) = 4. A null curve counts as 0.
    struct {
        const FloatCurve* curve;
        float t, expected;
    } cases[] = {{&single, 0.0f, 7}, {&single, 0.3f, 0}, {&single, 0.7f, 7}, {&single, 1.0f, 7},
                 {&late, 0.1f, 0},   {&late, 0.0f, 3},   {&late, 0.6f, 4},   {nullptr, 0.5f, 0}};
    // One key past t: 0 before its time (the search finds no key), its value from it on.
    for (const auto& c : cases) EXPECT_FLOAT_EQ(EvaluateFloatCurve(c.curve, c.t), c.expected) << "t " << c.t;
    const FloatCurve* flash = GetDefaultCurve(DEFAULT_CURVE_FLASH);
    const FloatCurve* grow = GetDefaultCurve(DEFAULT_CURVE_GROW);
    // This curve climbs from 0 to 1 at 0.1 and falls back to 0 at 1. So 0.05 is half way up, and
    // 0.55 is half way down, (0.55 - 0.1) / 0.9 = 0.5.
    EXPECT_FLOAT_EQ(EvaluateFloatCurve(flash, 0.05f), 0.5f);
    EXPECT_FLOAT_EQ(EvaluateFloatCurve(flash, 0.1f), 1.0f);
    EXPECT_FLOAT_EQ(EvaluateFloatCurve(flash, 0.55f), 0.5f);
    EXPECT_FLOAT_EQ(EvaluateFloatCurve(grow, 0.0f), 1.0f);
    EXPECT_FLOAT_EQ(EvaluateFloatCurve(grow, 1.0f), 1.5f);
    Vector3Curve colour;
    colour.Add({0.0f, 1, 0, 0});
    colour.Add({1.0f, 0, 0, 1});
    float out[3];
    // The components are interpolated separately with the same fraction: a quarter of the way, the
    // first has gone from 1 to 0.75 and the third from 0 to 0.25.
    EvaluateVector3Curve(&colour, 0.25f, out);
    EXPECT_FLOAT_EQ(out[0], 0.75f);
    EXPECT_FLOAT_EQ(out[2], 0.25f);
}

TEST_F(ParticleSystemTest, DefaultCurvesFadeInAndGrow) {
    ParticleSystem system(2, 0, 0);
    BitmapParticle* p = system.SpawnBitmapParticle(1.0f, Bitmap("a.png"), 30, 30, -50, 0, 0, 0);
    ASSERT_TRUE(p);
    // With a life of 1 second the age equals the curve time. At 0.05 the alpha is half way up its
    // rise; at 0.1 it is full, and the size is 1 + 0.1 x 0.5 = 1.05. The tolerance allows for the
    // age being a sum of float steps.
    system.Update(0.05f);
    EXPECT_NEAR(p->colour[3], 0.5f, 1e-5);
    system.Update(0.05f);
    EXPECT_NEAR(p->colour[3], 1.0f, 1e-5);
    EXPECT_NEAR(p->CurrentSize(), 1.05f, 1e-5);
}

TEST_F(ParticleSystemTest, BounceOnTheGround) {
    ParticleSystem system(2, 0, 0);
    BitmapParticle* p = system.SpawnBitmapParticle(10.0f, Bitmap("a.png"), 10, 10, -0.5f, 0, 0, 100);
    ASSERT_TRUE(p);
    p->gravity_factor = 0.0f;
    p->flags |= PARTICLE_COLLIDE_TO_GROUND_PLANE;
    // Unhindered, the particle would fall 100 / 60 = 1.67, from -0.5 to about 1.17 and so below
    // the ground at 0. It is put back just above the ground instead, and its velocity is reversed
    // and cut to a quarter: -100 x 0.25 = -25.
    system.Update(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(p->position[2], -0.01f);
    EXPECT_FLOAT_EQ(p->velocity[2], -25.0f);
}

TEST_F(ParticleSystemTest, BoundingRadius) {
    const float origin[3] = {0, 0, 0};
    ParticleSystem none(0, 0, 0);
    none.SetPoolSizes(0, 0, 0);
    // Having no pools and having empty pools are different cases: the first gives 0, the second a
    // radius of 1.
    EXPECT_EQ(none.GetBoundingRadius(origin), 0.0f);
    ParticleSystem empty(4, 4, 4);
    empty.SetPoolSizes(4, 4, 4);
    EXPECT_EQ(empty.GetBoundingRadius(origin), 1.0f);
    // The offsets 30 and 40 make a distance of exactly 50. The particle's own radius of 8 is added
    // to it, taken from the bitmap's width of 16, the larger of its sides.
    BitmapParticle* p = empty.SpawnBitmapParticle(1.0f, Bitmap("a.png"), 30, 40, 0, 0, 0, 0);
    ASSERT_TRUE(p);
    // 50 away, radius 1 x 0.5 x grow(0) x 16.
    EXPECT_FLOAT_EQ(empty.GetBoundingRadius(origin), 58.0f);
}

TEST_F(ParticleSystemTest, BatchByHeightAndPackedColour) {
    // Heights below -110 go to batch 2, those from -110 to below -10 to batch 1, and the rest to
    // batch 0. Both limits belong to the lower batch, so -110 is still 1 and -10 is already 0.
    EXPECT_EQ(ParticleBatchIndexForHeight(-111.0f), 2);
    EXPECT_EQ(ParticleBatchIndexForHeight(-110.0f), 1);
    EXPECT_EQ(ParticleBatchIndexForHeight(-10.0f), 0);
    EXPECT_EQ(ParticleBatchIndexForHeight(-10.5f), 1);
    // Alpha is in the top byte and red in the next. Fractions are cut off, not rounded: 0.5 x 255
    // = 127.5 becomes 127, which is 0x7F.
    EXPECT_EQ(PackParticleColour(1, 0, 0, 0.5f), 0x7FFF0000u);
}

TEST_F(ParticleSystemTest, QuadsGoToTheirHeightBatch) {
    // The sink below captures nothing, so the list it fills has to be static. A static list
    // outlives the test body, hence the clear before use.
    static std::vector<int> s_batches;
    s_batches.clear();
    Particles_SetQuadSink([](int batch, vq_bitmap_t*, const ParticleQuadCorner*, int) { s_batches.push_back(batch); });
    EngineSettings::SetBool("use_model_batchers", true);
    ParticleSystem system(4, 0, 0);
    vq_bitmap_t* bitmap = Bitmap("a.png");
    for (float z : {-111.0f, -110.0f, -10.0f}) system.SpawnBitmapParticle(1.0f, bitmap, 30, 30, z, 0, 0, 0);
    system.Draw(1);
    // The sink is shared by the whole program, so the test's own function must not stay in place
    // for the tests that follow.
    Particles_InstallStageBatches();
    // The spawn order gives batches 2, 1, 0; drawing walks the live list from its newest particle
    // and so reports them reversed.
    EXPECT_EQ(s_batches, (std::vector<int>{0, 1, 2})) << "newest first";
}

TEST_F(ParticleSystemTest, StageParticlePassesFillAndFlushTheHeightBatches) {
    EngineSettings::SetBool("use_model_batchers", true);
    vq_bitmap_t* bitmap = Bitmap("a.png");
    // One height for each batch: -111 falls in the high one, -50 in the middle one and 0 in the
    // low one. The particles go into the stage's own system, since that is the one the renderer
    // draws.
    for (float z : {-111.0f, -50.0f, 0.0f}) stage->particles.SpawnBitmapParticle(1.0f, bitmap, 30, 30, z, 0, 0, 0);
    StageWorldRenderer renderer;
    renderer.DrawParticles(stage);
    // The three particle batches must stay next to each other in the enum, in height order, for
    // this sum to work. Their counts can still be read after the flush, because flushing does not
    // reset them.
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(stage->bitmap_batches[Stage::BITMAP_BATCH_PARTICLES_LOW + k].GetQuadCount(), 1) << k;
    EXPECT_EQ(g_recorded.quads.size(), 3u) << "flushed";
    EXPECT_EQ(g_recorded.quads[0].blend, 1) << "the particles' blend mode is the quads' layer";
}

TEST_F(ParticleSystemTest, QuadsQueuedBeforeTheParticlePassAreDrawnWithIt) {
    // Projectile heads and trails go into the last particle batch while the actors are drawn.
    EngineSettings::SetBool("use_model_batchers", true);
    vq_bitmap_t* bitmap = Bitmap("a.png");
    stage->particles.SpawnBitmapParticle(1.0f, bitmap, 30, 30, -111.0f, 0, 0, 0);
    BitmapBatch& high = stage->bitmap_batches[Stage::BITMAP_BATCH_PARTICLES_HIGH];
    BitmapBatchQuad trail = {};
    // Queued before the renderer runs. If the particle pass emptied its batches on entry, this
    // quad would be lost and both counts below would be one short.
    high.AddQuad(bitmap, trail, 2);  // additive
    StageWorldRenderer renderer;
    renderer.DrawParticles(stage);
    EXPECT_EQ(high.GetQuadCount(), 2) << "the trail and the particle";
    EXPECT_EQ(g_recorded.quads.size(), 2u) << "both flushed";
}

TEST_F(ParticleSystemTest, FlatQuadCornersAndStretchedZeroVelocity) {
    ParticleSystem system(4, 0, 0);
    BitmapParticle* p = SpawnStill(system, Bitmap("a.png"));
    ASSERT_TRUE(p);
    // Corner 0 has the lower x and y and corner 3 the higher ones. The unequal sides of the bitmap
    // would reveal swapped width and height.
    p->ComputeQuad();
    // half = 0.5 x grow(0) = 0.5 of 16 by 8: 8 and 4 either side of (30, 30).
    EXPECT_FLOAT_EQ(p->corners[0].x, 22.0f);
    EXPECT_FLOAT_EQ(p->corners[0].y, 26.0f);
    EXPECT_FLOAT_EQ(p->corners[3].x, 38.0f);
    EXPECT_FLOAT_EQ(p->corners[3].y, 34.0f);
    // A stretched quad takes its direction from the velocity, which is zero here. With a size of 0
    // as well, the corners must all collapse onto the particle's x; a division by the zero length
    // would give NaN, which fails the comparison.
    p->stretch_length = 5.0f;
    p->size = 0.0f;
    p->ComputeQuad();
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(p->corners[i].x, 30.0f);
}

TEST_F(ParticleSystemTest, ImpactDecalsStickToTheActorHit) {
    // Taken straight from the pool and not created by the stage, so the test has to hand the actor
    // back itself at the end.
    Actor* actor = static_cast<Actor*>(StageObjectPools::Get(STAGE_OBJECT_ACTOR));
    ASSERT_TRUE(actor);
    BitmapParticle particle;
    const float at[3] = {10, 10, -20}, still[3] = {0, 0, 0};
    particle.Init(nullptr, at, still, 1.0f);
    particle.decal_bitmap = Bitmap("decal.png");
    // A hit 20 above the ground with its normal pointing up, that is towards negative z.
    Stage::RayCastResult hit = {true, {10, 10, -20}, {0, 0, -1}, actor};
    // The cases share one actor and its decals add up, so the two that must leave none come first:
    // one with the setting off, one with an opacity too low to leave a mark.
    struct {
        bool setting;
        float opacity;
        int decals;
    } cases[] = {{false, 1.0f, 0}, {true, 0.001f, 0}, {true, 1.0f, 1}};
    for (const auto& c : cases) {
        EngineSettings::SetBool("leave_actor_decals", c.setting);
        particle.opacity = c.opacity;
        particle.LeaveImpactDecal(hit);
        EXPECT_EQ(actor->attachedDecals.Count(), c.decals) << c.setting << " " << c.opacity;
    }
    ASSERT_EQ(actor->attachedDecals.Count(), 1);
    EXPECT_EQ(actor->attachedDecals[0]->holder, actor);
    EXPECT_EQ(actor->attachedDecals[0]->parent, nullptr) << "held in the actor's list, not among its children";
    hit.actor = nullptr;
    particle.LeaveImpactDecal(hit);
    EXPECT_EQ(actor->attachedDecals.Count(), 1) << "no holder, no decal";
    // The decals are given up before the actor goes back to the pool, so the next user of that
    // element does not start with old marks.
    actor->ReleaseAttachedDecals();
    StageObjectPools::Release(actor);
}

// An actor of the stage that carries impact marks (blood on a hero shot dead) is deleted with them,
// as the stage's end deletes it: the marks go back to their pool and nothing is reported as left
// behind without a stage.
TEST_F(ParticleSystemTest, AnActorDeletedWithItsImpactMarksLeavesNoneBehind) {
    const float origin[3] = {10, 10, 0}, still[3] = {0, 0, 0};
    // Taken before any mark exists, as the level that both ways of deletion have to restore.
    const int free = StageObjectPools::GetFreeCount(STAGE_OBJECT_GROUND_DECAL);
    for (bool wholeStage : {false, true}) {
        SCOPED_TRACE(wholeStage ? "the stage freed" : "the actor deleted");
        Actor* actor = static_cast<Actor*>(stage->CreateStageObject(STAGE_OBJECT_ACTOR, origin));
        ASSERT_NE(actor, nullptr);
        BitmapParticle particle;
        const float at[3] = {10, 10, -20};
        particle.Init(nullptr, at, still, 1.0f);
        particle.decal_bitmap = Bitmap("decal.png");
        EngineSettings::SetBool("leave_actor_decals", true);
        Stage::RayCastResult hit = {true, {10, 10, -20}, {0, 0, -1}, actor};
        // Repeated hits on the same spot are not merged: three calls give three decals and take
        // three elements from the pool.
        for (int i = 0; i < 3; ++i) particle.LeaveImpactDecal(hit);
        ASSERT_EQ(actor->attachedDecals.Count(), 3);
        EXPECT_EQ(StageObjectPools::GetFreeCount(STAGE_OBJECT_GROUND_DECAL), free - 3);
        // Capturing starts just before the deletion, so the text checked below comes from the
        // deletion and not from the set-up.
        LogCapture log;
        if (wholeStage) {
            stage->Free();  // the last case: the fixture's end takes the freed stage
        } else {
            stage->DeleteStageObject(actor);
        }
        EXPECT_FALSE(log.Has("belongs to no stage")) << log.All();
        EXPECT_EQ(StageObjectPools::GetFreeCount(STAGE_OBJECT_GROUND_DECAL), free);
    }
}

// A model particle's instance takes the stage's lights when the particle is IS_LIT, also when the
// maker sets the flag after spawning (as an effect's "is_lit" does); without it, the ambient alone.
TEST_F(ParticleSystemTest, ModelParticlesTakeTheStageLightsWhenLit) {
    Model model;
    ModelSurfaceMaterial material;
    ModelSurface* surface = new ModelSurface(&model);
    surface->material = &material;
    model.surfaces.push_back(surface);
    ParticleSystem system(0, 4, 0);
    for (bool lit : {false, true}) {
        ModelParticle* particle = system.SpawnModelParticle(1.0f, &model, 0, 0, 0, 0, 0, 0);
        ASSERT_NE(particle, nullptr);
        EXPECT_FALSE(particle->instance.lit) << "the flags are empty at spawning";
        if (lit) particle->flags |= PARTICLE_IS_LIT;
        // The flag is carried over to the instance by Draw and not by the spawn, so a flag set at
        // any time before drawing takes effect.
        particle->Draw(0);
        EXPECT_EQ(particle->instance.lit, lit);
    }
    // Gives up the particles while the local model they point to still exists.
    system.Clear();
}

TEST_F(ParticleSystemTest, OpaqueNormalModelParticleDrawsNothingInPassOne) {
    Model model;
    ModelSurfaceMaterial material;
    ModelSurface* surface = new ModelSurface(&model);
    surface->material = &material;
    model.surfaces.push_back(surface);
    ModelParticle particle;
    const float at[3] = {0, 0, 0};
    particle.Init(nullptr, at, at, 1.0f);
    particle.instance.model = &model;
    // The surface has no geometry to look for, so the blend mode serves as the sign of drawing: -1
    // stays only if SetBlend is not called.
    g_recorded.blend = -1;
    particle.Draw(1);
    EXPECT_EQ(g_recorded.blend, -1) << "nothing set, nothing drawn";
    particle.blend_mode = 1;
    material.transparent = true;
    particle.Draw(1);
    EXPECT_EQ(g_recorded.blend, 1) << "a transparent surface is drawn in pass 1";
    // Detaches the local model, so the particle is destroyed without a reference to it.
    particle.instance.model = nullptr;
}

}  // namespace

namespace {

TEST(VisualRandomTest, RunsTheGameplayAlgorithmOnItsOwnState) {
    // The same sequence as glibc's rand() from the same seed, while rand() itself is not moved.
    srand(42);
    std::vector<int> expected;
    // Forty values go beyond the 31 words of state glibc's generator keeps, so later ones are
    // built from earlier results and not just from the seed.
    for (int i = 0; i < 40; ++i) expected.push_back(rand());
    srand(9);
    // The first value after seed 9 is noted and the seed set again. If seeding or drawing visual
    // random numbers touched rand()'s state, the last check would see a different value.
    int next = rand();
    srand(9);
    World_SeedVisualRandom(42);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(World_VisualRandom(), expected[i]) << i;
    EXPECT_EQ(rand(), next);
}

}  // namespace
