// The projectile renderers: trail length, width and fade, the dying time they give a projectile,
// the bolts' heads, the ion bolt's jitter drawn from the visual generator, the plasma ball's
// slices and the flares.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "RendererTestSupport.h"
#include "actors/ActorRendererProjectiles.h"
#include "actors/BeamStates.h"
#include "actors/CindervaleAIState.h"
#include "actors/CombatStates.h"
#include "data/DataManager.h"
#include "render/StageRenderLists.h"
#include "stage/Stage.h"

namespace {

// Builds one actor per renderer type from generated XML, attaches the state struct its renderer
// reads, then draws it and checks the result. Output is observed in three places: quads queued in
// the high particle batch, the fixture's list of drawn bitmaps, and the graphics object's recorded
// calls, alpha and blend. Many tests spawn at a fixed point and vary the launch position, life
// state or phase, so expected values follow by simple arithmetic. Draws accumulate, so the record
// is cleared before a draw whose output is counted. The generator tests also compare the rand()
// sequence before and after drawing.
class ProjectileRendererTest : public RendererWorld {
protected:
    // A projectile heading along +x at (100, 100) whose trail starts `behind` units back.
    Actor* Shot(const std::string& renderer, float behind, const std::string& extra = "") {
        // The counter gives each shot a type path of its own, so calls with different extra
        // attributes never write to the same file.
        ActorType* type =
            Type("actors/shot-" + renderer + std::to_string(n_++) + ".xml",
                 "renderer=\"" + renderer + "\" bitmap_trail=\"trail.png\" bitmap_move=\"head.png\" " + extra);
        Actor* actor = Spawn(type, 100, 100);
        if (!actor) return nullptr;
        // Only the launch point moves, while the actor stays at x = 100. A `behind` of 30 puts the
        // launch at x = 70.
        actor->launchTransform.position[0] = 100 - behind;
        actor->launchTransform.position[1] = 100;
        actor->launchTransform.position[2] = 0;
        bullet = Give<CVBulletState>(actor);
        return actor;
    }
    // State of the latest shot only. Each call to Shot replaces it, so a test must set the
    // bullet's fields after the call and before drawing.
    CVBulletState* bullet = nullptr;
    int n_ = 0;
};

// Mean of the four corners, so it gives a quad's middle whatever its rotation. Axis 0 is x and any
// other value is y.
float Centre(const BitmapBatchQuad& q, int axis) {
    float s = 0;
    for (const auto& v : q.v) s += axis == 0 ? v.x : v.y;
    return s / 4;
}

TEST_F(ProjectileRendererTest, TypeKeysGiveTheTrailItsDefaults) {
    ActorType* type = Type("actors/plain.xml", "renderer=\"Projectile\"");
    EXPECT_EQ(type->rendererData.trail_length, 64.0f);
    EXPECT_EQ(type->rendererData.trail_thickness, 1.0f);
    EXPECT_EQ(type->rendererData.trail_alpha, 1.0f);
    EXPECT_EQ(type->rendererData.trail_bitmap, nullptr);
    ActorType* tuned = Type("actors/tuned.xml",
                            "renderer=\"Projectile\" trail_length=\"12\" trail_thickness=\"nan\" "
                            "trail_alpha=\"0.5\" base=\"walker\"");
    EXPECT_EQ(tuned->rendererData.trail_length, 12.0f);
    EXPECT_EQ(tuned->rendererData.trail_thickness, 1.0f) << "NaN takes the default";
    EXPECT_EQ(tuned->rendererData.trail_alpha, 0.5f);
    EXPECT_EQ(tuned->rendererData.death_bitmap, nullptr) << "\"base\" is not read by projectiles";
    // Without PARAMETERS the block keeps its reset values.
    Write("actors/bare.xml", "<?xml version=\"1.0\"?>\n<root><array id=\"ACTOR\" /></root>\n");
    // The length of 64 and thickness of 1 seen above are defaults applied while reading a
    // PARAMETERS block. With no such block the reset values 0, 0 and 1 remain.
    ActorRendererData data;
    ActorRenderer::Find("Projectile")->LoadActorTypeData(&data, DataManager::GetDatabase("actors/bare.xml"));
    EXPECT_EQ(data.trail_length, 0.0f);
    EXPECT_EQ(data.trail_thickness, 0.0f);
    EXPECT_EQ(data.trail_alpha, 1.0f);
    // The plain projectile is a white square.
    Actor* actor = Spawn(type, 7, 9);
    ClearDrawn();
    type->renderer->Draw(actor, 1);
    EXPECT_EQ(graphics->Count("DrawRect 7.0 9.0 5.0 5.0"), 1);
    // The record is not cleared after pass 1, so a count that is still 1 means pass 0 added no
    // rectangle.
    type->renderer->Draw(actor, 0);
    EXPECT_EQ(graphics->Count("DrawRect"), 1);
}

TEST_F(ProjectileRendererTest, TheTrailIsAtMostItsLengthAndAsWideAsTheBitmapTimesTheThickness) {
    // The tail sits at 100 minus the smaller of `behind` and the default length 64: 200 gives 36,
    // 30 gives 70. Width is bitmap width times thickness, so 8 * 2 = 16 and 8 * 0.5 = 4. A shot
    // still at its launch point has no direction, and its width collapses to 0.
    const struct {
        float behind, thickness, bitmapWidth;
        float tailX, width;
    } cases[] = {
        {200, 1, 64, 36, 64}, {30, 1, 64, 70, 64}, {0, 1, 64, 100, 0}, {64, 2, 8, 36, 16}, {10, 0.5f, 8, 90, 4},
    };
    for (const auto& c : cases) {
        Actor* actor =
            Shot("ProjectilePlasmaBolt", c.behind, "trail_thickness=\"" + std::to_string(c.thickness) + "\"");
        ASSERT_NE(actor, nullptr);
        Bitmap("trail.png")->width = (int)c.bitmapWidth;
        // The colour 1, 0.5, 0 packs to FF7F00 because 0.5 * 255 = 127.5 is cut to 127. The top
        // byte is alpha, which is what separates tail from head below.
        bullet->trailColor[0] = 1, bullet->trailColor[1] = 0.5f, bullet->trailColor[2] = 0;
        BitmapBatchQuad q;
        ASSERT_TRUE(ActorRendererProjectile::BuildTrail(actor, &q));
        // Corners 0 and 1 are the two sides of the tail, and 2 and 3 belong to the head. The y
        // distance between 0 and 1 is the trail's width because the shot flies along x.
        EXPECT_FLOAT_EQ(q.v[0].x, c.tailX) << c.behind;
        EXPECT_FLOAT_EQ(q.v[2].x, 100.0f);
        EXPECT_FLOAT_EQ(std::fabs(q.v[1].y - q.v[0].y), c.width) << c.behind;
        EXPECT_EQ(q.v[0].colour, 0x00FF7F00u) << "the tail is transparent";
        EXPECT_EQ(q.v[3].colour, 0xFFFF7F00u) << "the head has the trail alpha";
        EXPECT_EQ(q.v[1].u, 1.0f);
        EXPECT_EQ(q.v[2].v, 1.0f);
    }
    // Each repeat adds the quad again.
    Actor* actor = Shot("ProjectilePlasmaBolt", 100);
    bullet->trailRepeat = 3;
    ClearDrawn();
    ActorRendererProjectile::DrawTrail(actor);
    EXPECT_EQ(QueuedQuads(Stage::BITMAP_BATCH_PARTICLES_HIGH), 3);
    // A huge repeat count must be capped, or one bullet would queue about a billion quads in a
    // single draw.
    bullet->trailRepeat = 1 << 30;
    ClearDrawn();
    ActorRendererProjectile::DrawTrail(actor);
    EXPECT_EQ(QueuedQuads(Stage::BITMAP_BATCH_PARTICLES_HIGH), (int)ActorRendererProjectile::kMaxTrailRepeat);
}

TEST_F(ProjectileRendererTest, ADyingProjectileGetsJustTimeEnoughForItsTailToCatchUp) {
    // The result is the larger of the given death duration and 1.5 * length / speed: 1.5 * 64 /
    // 800 = 0.12 and 1.5 * 64 / 80 = 1.2. When speed is 0 or NaN the quotient is unusable, and the
    // given duration stands alone.
    const struct {
        float speed, deathDuration, expected;
    } cases[] = {{800, 0, 0.12f}, {800, 0.5f, 0.5f}, {80, 0, 1.2f}, {0, 0.3f, 0.3f}, {0, 0, 0}, {NAN, 0.2f, 0.2f}};
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(ActorRendererProjectile::DyingDuration(64, c.speed, c.deathDuration), c.expected) << c.speed;
        Actor* actor = Shot("ProjectilePlasmaBolt", 500);
        // The configured duration is set on the type, while the extended one is read back from the
        // actor's own parameters after BuildTrail. Building again at the later phases must leave
        // it unchanged.
        actor->type->parameters.death_duration = c.deathDuration;
        actor->velocity[0] = c.speed;
        actor->lifeState = 2;
        BitmapBatchQuad q;
        for (float phase : {0.0f, 0.06f, 1.0f}) {
            actor->stateProgress = phase;
            ASSERT_TRUE(ActorRendererProjectile::BuildTrail(actor, &q));
            EXPECT_TRUE(std::isfinite(q.v[0].x)) << c.speed << " " << phase;
            EXPECT_FLOAT_EQ(actor->parameters.death_duration, c.expected) << c.speed;
            // The trail shrinks linearly over the dying time. At speed 800 and phase 0.06 of 0.12,
            // half is left and the tail is at 100 - 32 = 68; at phase 1 the clamp leaves nothing.
            // A zero duration counts as finished, which avoids dividing by it.
            float left = c.expected > 0 ? std::max(0.0f, std::min(1.0f, 1.0f - phase / c.expected)) : 0.0f;
            EXPECT_NEAR(q.v[0].x, 100.0f - 64.0f * left, 1e-3) << c.speed << " " << phase;
        }
    }
    // A stopped bullet draws part of the way to its origin as its fade rises; above 1 nothing.
    Actor* actor = Shot("ProjectilePlasmaBolt", 40);
    bullet->stopped = 1;
    // The 40 units back to the launch point are scaled by 1 - 0.5, which leaves 20 and puts the
    // tail at 80.
    bullet->stopFade = 0.5f;
    BitmapBatchQuad q;
    ASSERT_TRUE(ActorRendererProjectile::BuildTrail(actor, &q));
    EXPECT_FLOAT_EQ(q.v[0].x, 80.0f);
    bullet->stopFade = 1.5f;
    ClearDrawn();
    actor->type->renderer->Draw(actor, 1);
    // A drawn plasma bolt normally queues two quads, so zero means the head is dropped along with
    // the trail.
    EXPECT_EQ(QueuedQuads(Stage::BITMAP_BATCH_PARTICLES_HIGH), 0);
}

TEST_F(ProjectileRendererTest, BoltHeadsFadeWithTheirLifeState) {
    // Full strength is alpha 0.95 and size 0.4. State 0 scales both by the phase (0.95 * 0.5 =
    // 0.475), state 1 ignores the phase, and state 2 scales by 1 - phase (0.95 * 0.75 = 0.7125,
    // 0.4 * 0.75 = 0.3).
    const struct {
        int state;
        float phase, alpha, size;
    } cases[] = {{0, 0.5f, 0.475f, 0.2f}, {1, 0.3f, 0.95f, 0.4f}, {2, 0.25f, 0.7125f, 0.3f}};
    for (const auto& c : cases) {
        Actor* actor = Shot("ProjectilePlasmaBolt", 10);
        actor->lifeState = c.state;
        actor->stateProgress = c.phase;
        bullet->drawColor[0] = 0.25f;
        float fade, size;
        vq_bitmap_t* head = nullptr;
        ClearDrawn();
        ASSERT_TRUE(ActorRendererProjectile::PrepareBoltDraw(actor, &fade, &size, &head));
        EXPECT_FLOAT_EQ(graphics->alpha, c.alpha);
        EXPECT_FLOAT_EQ(size, c.size);
        EXPECT_EQ(head, Bitmap("head.png"));
        EXPECT_EQ(colour[0], 0.25f);
        EXPECT_EQ(graphics->blend, VQ_BLEND_ADDITIVE);
        // The head goes to the last particle batch after the trail.
        ClearDrawn();
        actor->type->renderer->Draw(actor, 1);
        EXPECT_EQ(QueuedQuads(Stage::BITMAP_BATCH_PARTICLES_HIGH), 2);
        EXPECT_TRUE(drawn.empty()) << "bolts draw through the batch";
    }
}

TEST_F(ProjectileRendererTest, IonHeadsShakeWithinThreeUnitsWithoutMovingTheGameplayGenerator) {
    Actor* actor = Shot("ProjectileIonBolt", 10);
    World_SeedVisualRandom(5);
    // The first eight values are recorded and the generator is then reseeded alike. If drawing
    // called rand() even once, the comparison at the end would start further along the sequence.
    srand(42);
    int expected[8];
    for (int& v : expected) v = rand();
    srand(42);
    float minX = 1e9f, maxX = -1e9f;
    for (int frame = 0; frame < 300; ++frame) {
        ClearDrawn();
        actor->type->renderer->Draw(actor, 1);
        std::vector<BitmapBatchQuad> quads = Quads(Stage::BITMAP_BATCH_PARTICLES_HIGH);
        ASSERT_EQ(quads.size(), 3u) << "the trail and two heads";
        // Quad 0 is the trail, which does not shake, so only the heads are measured.
        for (size_t i = 1; i < quads.size(); ++i) {
            float x = Centre(quads[i], 0), y = Centre(quads[i], 1);
            EXPECT_LE(std::fabs(x - 100.0f), 3.0f);
            EXPECT_LE(std::fabs(y - 100.0f), 3.0f);
            minX = std::min(minX, x), maxX = std::max(maxX, x);
        }
    }
    // Each head stays within 3 units of x = 100, so the spread can be at most 6. More than 3 over
    // 600 samples rules out a fixed offset.
    EXPECT_GT(maxX - minX, 3.0f) << "the heads do shake";
    for (int v : expected) EXPECT_EQ(rand(), v) << "drawing left the gameplay sequence alone";
}

TEST_F(ProjectileRendererTest, PlasmaSlicesAreCrossSectionsOfTheBall) {
    ActorType* type = Type("actors/plasma.xml", "renderer=\"Plasma\" bitmap_move=\"ball.png\"");
    Bitmap("ball.png")->width = 64;
    Actor* actor = Spawn(type, 50, 60, -10);
    CVBulletState* ball = Give<CVBulletState>(actor);
    // `f` is the expected shrink factor: 1 while in state 1, and 1 - phase in state 2, so the ball
    // has no size left at phase 1.
    const struct {
        int state;
        float phase, f;
    } cases[] = {{1, 0.0f, 1.0f}, {2, 0.5f, 0.5f}, {2, 1.0f, 0.0f}};
    for (const auto& c : cases) {
        actor->lifeState = c.state;
        actor->stateProgress = c.phase;
        actor->actionTimer = 0.5f;
        ClearDrawn();
        type->renderer->Draw(actor, 1);
        EXPECT_EQ(actor->parameters.death_duration, 0.5f);
        ASSERT_GE(drawn.size(), 8u);
        // Slice 4 passes through the centre, at the actor's own z of -10, and has the full
        // diameter: 15 / 64 of the bitmap's width. Slice 0 lies one radius away, at -10 + 7.5 =
        // -2.5, where the cross-section is a point.
        EXPECT_FLOAT_EQ(drawn[4].scale, 15.0f / 64.0f * c.f) << c.phase;
        EXPECT_FLOAT_EQ(drawn[0].scale, 0.0f);
        EXPECT_FLOAT_EQ(drawn[0].depth, -10.0f + 7.5f);
        EXPECT_FLOAT_EQ(drawn[4].depth, -10.0f);
        EXPECT_FLOAT_EQ(drawn[4].angle, 1.5f);
        EXPECT_FLOAT_EQ(drawn[4].alpha, 0.12f * (1 - c.phase));
    }
    // A bitmap without width, or a broken diameter, gives no slices and no NaN scales.
    for (float diameter : {NAN, INFINITY, -5.0f}) {
        ball->plasmaDiameter = diameter;
        ClearDrawn();
        type->renderer->Draw(actor, 1);
        for (const auto& d : drawn) EXPECT_FALSE(std::isinf(d.depth)) << diameter;
    }
    // The width is the divisor of the slice scale, so zero must suppress the slices. Other bitmaps
    // may still be drawn, hence the check by bitmap instead of for an empty list.
    Bitmap("ball.png")->width = 0;
    ball->plasmaDiameter = 15;
    ClearDrawn();
    type->renderer->Draw(actor, 1);
    for (const auto& d : drawn) EXPECT_NE(d.bitmap, Bitmap("ball.png"));
}

TEST_F(ProjectileRendererTest, FlaresStretchTowardTheScreenEdges) {
    // The factor is 0 at the screen centre and 1 at the corner (800, 600) of a screen centred on
    // (400, 300). A zero centre would mean dividing by zero, and a NaN position has no distance;
    // both give 0.
    const struct {
        float sx, sy, cx, cy, d;
    } cases[] = {{400, 300, 400, 300, 0}, {800, 600, 400, 300, 1}, {0, 0, 0, 0, 0}, {NAN, 0, 400, 300, 0}};
    for (const auto& c : cases) {
        float screen[3] = {c.sx, c.sy, 0};
        EXPECT_FLOAT_EQ(FlareDistanceFactor(screen, c.cx, c.cy), c.d) << c.sx;
    }
    // A missile outside the glow pass draws only its model.
    ActorType* type = Type("actors/missile.xml", "renderer=\"Missile\" model_idle=\"box\"");
    Actor* missile = Spawn(type, 0, 0);
    for (int pass : {0, 1}) {
        ClearDrawn();
        type->renderer->Draw(missile, pass);
        EXPECT_TRUE(drawn.empty()) << pass;
    }
    ClearDrawn();
    type->renderer->Draw(missile, 3);
    EXPECT_EQ(drawn.size(), 5u) << "the glow and four streaks";
    missile->actionTimer = 2.0f;
    type->renderer->UpdateAnimation(missile);
    EXPECT_EQ(missile->transform.node.rotation[0], 2.0f);
}

}  // namespace

namespace {

// Every renderer of these families, every pass: the gameplay generator's sequence stays as seeded.
TEST_F(ProjectileRendererTest, NoRendererMovesTheGameplayGenerator) {
    const char* names[] = {"Bitmap",
                           "SingleBitmap",
                           "SingleBitmapCollectible",
                           "FireAndGas",
                           "Invisible",
                           "Weapon",
                           "Projectile",
                           "ProjectilePlasmaBolt",
                           "ProjectileIonBolt",
                           "Plasma",
                           "Missile",
                           "Grenade",
                           "Bolt",
                           "LightningBolt",
                           "LaserBarrier"};
    // All actors are spawned before the generator is seeded, so any rand() calls during setup
    // cannot disturb the recorded sequence.
    std::vector<Actor*> actors;
    int n = 0;
    for (const char* name : names) {
        ActorType* type = Type("actors/any-" + std::to_string(n++) + ".xml",
                               std::string("renderer=\"") + name +
                                   "\" model_idle=\"box\" bitmap_move=\"m.png\" bitmap_trail=\"t.png\" "
                                   "bitmap_move_upper=\"u.png\" bitmap_death=\"d.png\"",
                               "explosion_range=\"50\" bitmap_lightning=\"l.png\"");
        Actor* actor = Spawn(type, 100, 100);
        ASSERT_NE(actor, nullptr) << name;
        // Launching 80 units back gives the trail renderers a real length to draw.
        actor->launchTransform.position[0] = 20;
        std::string renderer = name;
        // Three renderers get a state struct of their own, and all others share the bullet state.
        // A new name in the list that needs a different struct needs a branch here.
        if (renderer == "FireAndGas") {
            FireState* fire = Give<FireState>(actor);
            fire->lifetime = 10;
        } else if (renderer == "LightningBolt") {
            LightningBoltState* bolt = Give<LightningBoltState>(actor);
            bolt->active = 1;
            bolt->target[0] = 300;
            LightningBoltStrand strand;
            // Five points run from 0 to 1 in steps of 0.25. The cast matters, since integer
            // division would give 0 for the first four.
            for (int k = 0; k < 5; ++k) strand.points.Add({(float)k / 4.0f, 3.0f, 1.0f});
            bolt->strands.Add(strand);
        } else if (renderer == "LaserBarrier") {
            LaserBarrierState* barrier = Give<LaserBarrierState>(actor);
            barrier->rotating = 1;
            barrier->rotationSpan = 90;
            barrier->beamLength = 100;
            barrier->beams.Add({{0, 40, 0}});
        } else {
            Give<CVBulletState>(actor);
        }
        actors.push_back(actor);
    }
    srand(9);
    int expected[16];
    for (int& v : expected) v = rand();
    srand(9);
    for (int frame = 0; frame < 3; ++frame) {
        for (Actor* actor : actors) {
            ActorRenderer* r = actor->type->renderer;
            // The clock is advanced by hand with the same step that Update receives, reaching 1.5
            // after three frames.
            actor->clock += 0.5f;
            r->Update(actor, 0.5f);
            r->UpdateAnimation(actor);
            r->DrawShadow(actor);
            for (int pass = 0; pass < 4; ++pass) r->Draw(actor, pass);
            r->DrawPaletteIcon(actor->type, 64);
        }
    }
    // The check runs once after every renderer has drawn, so a failure says that some renderer
    // used rand() but not which. Shortening the name list narrows it down.
    for (int v : expected) EXPECT_EQ(rand(), v);
}

}  // namespace
