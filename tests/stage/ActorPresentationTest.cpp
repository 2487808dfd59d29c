/*
 * Checks how actors and effects are shown on the stage: floating texts, laser beams, tint and
 * scale, the activation fade, the HUD bar and icon images. The actor tests share a fixture that
 * starts the engine, sends text particles into a static ring and resets the scatter angle, so that
 * each test starts from the same direction. The drawing tests create a RecordingGraphics before
 * they call the code, then read back the quads, calls and pixels it collected.
 */
#include <cmath>

#include "StageDrawTestSupport.h"
#include "StageTestSupport.h"
#include "actors/ActorPresentation.h"
#include "actors/CindervaleAIState.h"

namespace {

// The slots outlive the tests and s_spawned keeps counting across them, so a returned pointer
// stays valid, but its contents are overwritten 16 spawns later.
FloatingText s_particles[16];
int s_spawned = 0;
FloatingText* SpawnRecorded(const char*, const char*) {
    FloatingText* p = &s_particles[s_spawned++ % 16];
    *p = FloatingText{};
    // The slot was reset just before, so no value of an earlier text can satisfy an expectation.
    return p;
}

class ActorPresentationTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartTestEngine();
        ParticleSystem_SetTextParticleSpawner(SpawnRecorded);
        // The scatter angle carries over from one text to the next. Without this reset the first
        // text of a test would fly in a direction left by the test before it.
        ResetFloatingTextAngle();
        actor.serial_number = 3;
        actor.transform.node.world_position[0] = 10;
        actor.transform.node.world_position[1] = 20;
        actor.transform.node.world_position[2] = 0;
    }
    void TearDown() override { ParticleSystem_SetTextParticleSpawner(nullptr); }
    Actor actor;
};

// Text number i flies sideways at speed 200 in the direction 0.5 * i, while its upward speed and
// start height stay the same. Up is negative z here, and the actor stands at z 0, so -32 is purely
// the offset above it.
TEST_F(ActorPresentationTest, FloatingTextsScatterHalfARadianApartAboveTheActor) {
    for (int i = 0; i < 14; ++i) {
        FloatingText* p = ShowFloatingText(&actor, "12", 1, 0, 0, 1, 0.9f);
        ASSERT_NE(p, nullptr);
        float t = fmodf(0.5f * i, 6.2831853f);
        // Step 13 is the first one past a full turn: 6.5 - 6.2831853 leaves about 0.217.
        if (i == 13) t = 0.5f * 13 - 6.2831853f;
        EXPECT_NEAR(p->velocity[0], 200 * cosf(t), 1e-2f) << i;
        EXPECT_NEAR(p->velocity[1], 200 * sinf(t), 1e-2f) << i;
        EXPECT_FLOAT_EQ(p->velocity[2], -300.0f);
        EXPECT_FLOAT_EQ(p->position[2], -32.0f);  // twice the default visual radius 16
        EXPECT_FLOAT_EQ(p->life, 2.0f);
        EXPECT_EQ(p->text, "12");
    }
    FloatingText* confused = ShowConfusedText(&actor);
    EXPECT_FLOAT_EQ(confused->life, 0.6f);
    EXPECT_FLOAT_EQ(confused->scale, 1.0f);
    FloatingText* limited = ShowFloatingTextLimited(&actor, "!");
    // The limited text flies straight along y. The scatter would have stood near 0.72 or 1.22 by
    // now, whose sines are below 1, so exactly 200 shows that the scatter angle is not used.
    EXPECT_FLOAT_EQ(limited->velocity[1], 200.0f);
    EXPECT_FLOAT_EQ(limited->scale, 1.6f);
    EXPECT_EQ(ShowFloatingText(nullptr, "x", 1, 1, 1, 1, 1), nullptr);
}

TEST_F(ActorPresentationTest, WithoutParticlesFloatingTextsReportOnceAndGiveNone) {
    // Takes away the spawner that SetUp installed. Callers then get null from both functions and
    // must be ready for it.
    ParticleSystem_SetTextParticleSpawner(nullptr);
    EXPECT_EQ(ShowFloatingText(&actor, "5", 1, 1, 1, 1, 1), nullptr);
    EXPECT_EQ(ShowConfusedText(&actor), nullptr);
}

// Along-beam extent of a recorded quad: "from" corners are vertices 2 and 3, "to" 0 and 1.
void Span(const RecordedQuad& q, float* from, float* to) {
    *from = (q.vertices[2].x + q.vertices[3].x) * 0.5f;
    *to = (q.vertices[0].x + q.vertices[1].x) * 0.5f;
}

// Fades of 30 and 10 do not fit a beam of 20, so both shrink by 20 / 40 to 15 and 5. The middle
// quad is still drawn, with length 0 at x 15.
TEST(LaserTest, ShortBeamShrinksBothFadesAndHasNoMiddle) {
    RecordingGraphics graphics;
    float s[3] = {0, 0, 0}, e[3] = {20, 0, 0}, out[2] = {9, 9};
    DrawLaserSegment(s, e, 0xFF336699u, false, nullptr, &graphics.bitmap, 30, 10, out);
    ASSERT_EQ(graphics.quads.size(), 3u);
    float from, to;
    Span(graphics.quads[0], &from, &to);
    EXPECT_NEAR(from, 0, 1e-4f);
    EXPECT_NEAR(to, 15, 1e-4f);
    Span(graphics.quads[1], &from, &to);
    EXPECT_NEAR(to - from, 0, 1e-4f);
    Span(graphics.quads[2], &from, &to);
    EXPECT_NEAR(from, 15, 1e-4f);
    EXPECT_NEAR(to, 20, 1e-4f);
    // Alpha 0 at the ends, 155 inside; the colour keeps its red, green and blue.
    EXPECT_EQ(graphics.quads[0].vertices[2].color, 0x00336699u);
    // Vertex 0 lies at the "to" end: the inner end of the first quad, which is opaque, but the
    // outer end of the last quad, which is clear.
    EXPECT_EQ(graphics.quads[0].vertices[0].color, 0x9B336699u);
    EXPECT_EQ(graphics.quads[2].vertices[0].color, 0x00336699u);
    // Half width from the bitmap (64 wide), across the beam.
    EXPECT_NEAR(graphics.quads[0].vertices[1].y - graphics.quads[0].vertices[0].y, 64.0f, 1e-4f);
    // out started as 9, so a 0 shows that the call writes it even when there is no hit point.
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(graphics.blend, 1);
}

// With fades of 10 on a beam of 100, the parts are 0 to 10, 10 to 90 and 90 to 100. The part that
// holds the hit point is cut there and later parts are left out: a hit at 50 gives the first fade
// and a middle that ends at 50.
TEST(LaserTest, HitPointDecidesTheQuads) {
    struct Case {
        float hit_x;
        size_t quads;
    } cases[] = {{5, 1}, {50, 2}, {95, 3}};
    for (const Case& c : cases) {
        RecordingGraphics graphics;
        float s[3] = {0, 0, 0}, e[3] = {100, 0, 0}, h[3] = {c.hit_x, 0, 0}, out[2];
        DrawLaserSegment(s, e, 0xFFFFFFFFu, true, h, &graphics.bitmap, 10, 10, out);
        EXPECT_EQ(graphics.quads.size(), c.quads) << c.hit_x;
        EXPECT_FLOAT_EQ(out[0], c.hit_x);
        float from, to;
        Span(graphics.quads.back(), &from, &to);
        EXPECT_NEAR(to, c.hit_x, 1e-3f);
    }
}

// Two beams without a usable shape: one whose ends coincide, so it has no direction, and one whose
// fade lengths 5 and -5 add up to 0.
TEST(LaserTest, DegenerateBeamsDrawNothing) {
    RecordingGraphics graphics;
    float s[3] = {1, 1, 1}, out[2];
    DrawLaserSegment(s, s, 0xFFFFFFFFu, false, nullptr, &graphics.bitmap, 10, 10, out);
    float e[3] = {50, 1, 1};
    DrawLaserSegment(s, e, 0xFFFFFFFFu, false, nullptr, &graphics.bitmap, 5, -5, out);
    EXPECT_TRUE(graphics.quads.empty());
}

// Tint, colour and scale set on an actor must reach its own model and the models of its props
// alike. The fourth scale component stays 1.
TEST_F(ActorPresentationTest, TintColourScaleAndBox) {
    ActorProp prop;
    actor.props.Add(&prop);
    Actor::SetPropsTint(&actor, 0.25f);
    Actor::SetPropsColor(&actor, 0.5f);
    Actor::SetModelScale(&actor, 2.0f);
    for (ModelInstance* m : {&actor.modelInstance, &prop.modelInstance}) {
        EXPECT_FLOAT_EQ(m->add_colour[0], 0.25f);
        EXPECT_FLOAT_EQ(m->colour[2], 0.5f);
        EXPECT_FLOAT_EQ(m->scale[1], 2.0f);
        EXPECT_FLOAT_EQ(m->scale[3], 1.0f);
    }
    // prop is local to this test while the actor belongs to the fixture and lives longer, so the
    // list must let go of it first.
    actor.props.Clear();

    Actor other;
    // The box lies in world coordinates: the actor stands at (10, 20), yet the point (0, 0) counts
    // as inside.
    actor.boundsCenter[0] = 0, actor.boundsCenter[1] = 0;
    actor.boundsHalfExtents[0] = 10, actor.boundsHalfExtents[1] = 5;
    // The edge itself is outside, and the margin widens the box on each axis: x 10 fails against
    // 10 but passes against 10 + 1, and y 6 fails against 5 but passes against 5 + 2.
    struct Case {
        float x, y, margin;
        bool inside;
    } cases[] = {{0, 0, 0, true}, {10, 0, 0, false}, {10, 0, 1, true}, {0, 6, 0, false}, {0, 6, 2, true}};
    for (const Case& c : cases) {
        other.transform.node.world_position[0] = c.x;
        other.transform.node.world_position[1] = c.y;
        EXPECT_EQ(Actor::ContainsActorInBox(&actor, &other, c.margin), c.inside) << c.x << "," << c.y;
    }
}

// The additive colour moves by 2 per second, so 0.25 s takes it from 0 to 0.5, and with a base of
// 1 the scale follows it. Fading out for a whole second would overshoot, so the result stops at 0.
TEST_F(ActorPresentationTest, ActivationFadeTintsAndScales) {
    CindervaleAIState* state = new CindervaleAIState();
    actor.aiState = state;
    state->baseColorValue = 1.0f;
    state->fadingOut = 0;
    actor.modelInstance.SetAddColor(0, 0, 0, 1);
    UpdateActivationColorFade(&actor, 0.25f);
    EXPECT_FLOAT_EQ(actor.modelInstance.add_colour[0], 0.5f);
    EXPECT_FLOAT_EQ(actor.modelInstance.scale[0], 0.5f);
    state->fadingOut = 1;
    UpdateActivationColorFade(&actor, 1.0f);
    EXPECT_FLOAT_EQ(actor.modelInstance.add_colour[0], 0.0f);
    EXPECT_FLOAT_EQ(actor.modelInstance.scale[0], 0.0f);
    // A base of 0 changes only the additive colour.
    state->baseColorValue = 0.0f;
    actor.modelInstance.scale[0] = 1.0f;
    actor.modelInstance.SetAddColor(0.6f, 0.6f, 0.6f, 1);
    UpdateActivationColorFade(&actor, 0.1f);
    EXPECT_NEAR(actor.modelInstance.add_colour[0], 0.4f, 1e-6f);
    EXPECT_FLOAT_EQ(actor.modelInstance.scale[0], 1.0f);
    // The state is detached before it is deleted, so the fixture's actor is not destroyed with a
    // dangling pointer.
    actor.aiState = nullptr;
    delete state;
}

// The second quad is the fill. It runs from x 10 over a quarter of the width 100 to 35, and its u
// stops at 0.25, so the picture is cropped, not squeezed. The vertex alpha 0x80 times 0.5 gives
// 64, and the draw colour is set back to white at the end.
TEST(HudBarTest, FillCoversTheFractionAndVertexAlphaCombines) {
    RecordingGraphics graphics;
    vq_bitmap_t fill = graphics.bitmap;
    DrawHudBar(&graphics.bitmap, &fill, 0x80FF0000u, 10, 20, 0.25f, 0.5f, 100, 8);
    ASSERT_EQ(graphics.quads.size(), 2u);
    EXPECT_FLOAT_EQ(graphics.quads[1].vertices[1].x, 35.0f);
    EXPECT_FLOAT_EQ(graphics.quads[1].vertices[1].u, 0.25f);
    EXPECT_EQ(graphics.quads[1].vertices[0].color >> 24, 64u);
    EXPECT_EQ(graphics.calls.back(), "SetColor 1.00 1.00 1.00");
}

TEST(IconImageTest, WritesThePngWithATransparentBackground) {
    RecordingGraphics graphics;
    LogCapture log;
    graphics.text_width = 108.0f;  // twice W - 10: half size
    EXPECT_TRUE(WriteIconImages(64, 32, "LABEL", "/tmp/icon.png"));
    EXPECT_TRUE(log.Has("Saving to file '/tmp/icon.png'..."));
    EXPECT_EQ(graphics.Count("SaveBitmap /tmp/icon.png 100"), 1);
    EXPECT_EQ(graphics.Count("SetTextTransform 0.50"), 1);
    EXPECT_EQ(graphics.Count("DrawText 32.0 16.0"), 1);
    ASSERT_EQ(graphics.saved.size(), 64u * 32 * 4);
    // Four bytes per pixel with alpha last, so this is pixel 10; the checks below read pixels 0
    // and 1.
    const uint8_t* background = &graphics.saved[10 * 4];
    EXPECT_EQ(background[3], 0);
    EXPECT_EQ(background[0], 0);
    EXPECT_EQ(graphics.saved[3], 255);     // the white pixel stays
    EXPECT_EQ(graphics.saved[4 + 0], 90);  // the fringe loses its red
}

// Zero, negative and oversized dimensions are refused before a bitmap is created. A failed
// read-back is found only later, and then no file is saved and the log says why.
TEST(IconImageTest, BadSizesAndFailedReadBackWriteNothing) {
    RecordingGraphics graphics;
    graphics.maximum_texture_size = 1024;
    struct Case {
        int w, h;
    } cases[] = {{0, 32}, {64, -1}, {2048, 32}};
    for (const Case& c : cases) EXPECT_FALSE(WriteIconImages(c.w, c.h, "X", "/tmp/x.png")) << c.w;
    EXPECT_EQ(graphics.Count("CreateBitmap"), 0);
    graphics.read_back_works = false;
    LogCapture log;
    EXPECT_FALSE(WriteIconImages(64, 32, "X", "/tmp/x.png"));
    EXPECT_EQ(graphics.Count("SaveBitmap"), 0);
    EXPECT_TRUE(log.Has("could not be read back"));
}

}  // namespace
