// The explosive and beam renderers: countdown rings of grenades and bolts, lightning strands as
// quads in the glow batch, and the laser barrier's turret and beams.
#include <cmath>
#include <string>

#include "RendererTestSupport.h"
#include "actors/ActorRendererExplosives.h"
#include "actors/BeamStates.h"
#include "actors/CindervaleAIState.h"
#include "render/Model.h"
#include "render/Skeleton.h"
#include "render/StageRenderLists.h"
#include "stage/Stage.h"

namespace {

const float kPi = 3.14159265358979f;

// Tests here create a type with the renderer under test, spawn an actor, give it the state the
// renderer reads, and call Draw for one pass. The result is read from the recorded rings, queued
// glow quads or graphics calls, which ClearDrawn empties before a draw that is to be counted.
class ExplosiveRendererTest : public RendererWorld {
protected:
    // A lightning actor at the origin aiming at (400, 0, 0) with one strand of evenly spaced points.
    LightningBoltState* Bolt(Actor** out) {
        ActorType* type = Type("actors/lightning.xml", "renderer=\"LightningBolt\"");
        Actor* actor = Spawn(type, 0, 0);
        // Callers add the strands to the returned state themselves. The active flag and a target
        // away from the actor are both needed before anything is drawn.
        LightningBoltState* state = Give<LightningBoltState>(actor);
        state->active = 1;
        state->target[0] = 400;
        *out = actor;
        return state;
    }
    // Points run from 0 to 1 along the bolt and zigzag by 4 to either side; five points lie at 0,
    // 0.25, 0.5, 0.75 and 1. The default of -1 matches no index, so every point is visible.
    static LightningBoltStrand Strand(int points, int invisibleAt = -1) {
        LightningBoltStrand s;
        for (int k = 0; k < points; ++k) {
            LightningBoltPoint p;
            // A single point divides by 1 instead of 0 and lands at the start.
            p.along = (float)k / (float)(points > 1 ? points - 1 : 1);
            p.side = k % 2 ? 4.0f : -4.0f;
            p.alpha = k == invisibleAt ? 0.0f : 1.0f;
            s.points.Add(p);
        }
        return s;
    }
};

TEST_F(ExplosiveRendererTest, RingsShowByPassHeightAndColour) {
    // A grenade shows its ring in pass 3 and not when its z is 5, while a bolt shows it in pass 1
    // at both heights tried.
    const struct {
        const char* renderer;
        float z;
        int pass;
        size_t rings;
    } cases[] = {
        {"Grenade", 0, 3, 1}, {"Grenade", -20, 3, 1}, {"Grenade", 5, 3, 0}, {"Grenade", 0, 1, 0},
        {"Bolt", -50, 1, 1},  {"Bolt", 5, 1, 1},      {"Bolt", 0, 3, 0},    {"Bolt", 0, 0, 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        // The running number gives each case a type file of its own, so no case meets the
        // attributes of another.
        ActorType* type = Type("actors/ring-" + std::to_string(n++) + ".xml",
                               std::string("renderer=\"") + c.renderer + "\" model_idle=\"box\"",
                               "explosion_range=\"80\" explosion_damage=\"10\"");
        Actor* actor = Spawn(type, 30, 40, c.z);
        ClearDrawn();
        type->renderer->Draw(actor, c.pass);
        ASSERT_EQ(rings.size(), c.rings) << c.renderer << " z " << c.z << " pass " << c.pass;
        if (!c.rings) continue;
        EXPECT_EQ(rings[0].radius, 80.0f);
        // The ring lies at a fixed height, -1 for a grenade and 0 for a bolt, whatever the z of
        // the actor.
        EXPECT_EQ(rings[0].z, std::string(c.renderer) == "Grenade" ? -1.0f : 0.0f);
        // The blend mode must be back to normal, or whatever is drawn next would inherit the
        // ring's.
        EXPECT_EQ(graphics->blend, VQ_BLEND_NORMAL);
        EXPECT_GT(type->renderer->GetVisualRadius(actor), 80.0f);
    }
    // The rows are in order of precedence: a flame range wins over damage and gives orange, damage
    // alone gives red, and neither gives white.
    const struct {
        const char* custom;
        float colour[4];
    } colours[] = {
        {"explosion_range=\"80\" flame_explosion_range=\"50\" explosion_damage=\"100\"", {1, 0.5f, 0, 1}},
        {"explosion_range=\"80\" explosion_damage=\"100\"", {1, 0, 0, 1}},
        {"explosion_range=\"80\"", {1, 1, 1, 1}},
    };
    for (const auto& c : colours) {
        ActorType* type = Type("actors/ring-" + std::to_string(n++) + ".xml", "renderer=\"Grenade\"", c.custom);
        Actor* actor = Spawn(type, 0, 0);
        ClearDrawn();
        type->renderer->Draw(actor, 3);
        ASSERT_EQ(rings.size(), 1u) << c.custom;
        for (int k = 0; k < 4; ++k) EXPECT_EQ(rings[0].colour[k], c.colour[k]) << c.custom << " " << k;
    }
}

TEST_F(ExplosiveRendererTest, TheRingGrowsAsTheFuseBurns) {
    ActorType* type = Type("actors/fused.xml", "renderer=\"Grenade\"", "explosion_range=\"100\"");
    Actor* actor = Spawn(type, 0, 0);
    CVBulletState* fuse = Give<CVBulletState>(actor);
    // The inner radius is range * elapsed / fuse time, so 700 of 1400 with range 100 gives 50. It
    // stops at the full range for a huge elapsed time, and a fuse time of zero or less counts as
    // burnt down. At 14 of 1400 the radius would be 1 and no inner ring is drawn yet; an elapsed
    // time that is not a number gives none either.
    const struct {
        int32_t fuseTime;
        float elapsed;
        size_t rings;
        float inner;
    } cases[] = {{1400, 0, 1, 0},  {1400, 700, 2, 50}, {1400, 1400, 2, 100},  {0, 0, 2, 100},
                 {-5, 10, 2, 100}, {1400, NAN, 1, 0},  {1400, 1e30f, 2, 100}, {1400, 14, 1, 0}};
    for (const auto& c : cases) {
        fuse->fuseTime = c.fuseTime;
        fuse->fuseElapsed = c.elapsed;
        ClearDrawn();
        type->renderer->Draw(actor, 3);
        ASSERT_EQ(rings.size(), c.rings) << c.fuseTime << " " << c.elapsed;
        // The outer ring comes first, so the growing one is at index 1 and exists only when there
        // are two.
        if (c.rings == 2) {
            EXPECT_FLOAT_EQ(rings[1].radius, c.inner) << c.fuseTime << " " << c.elapsed;
        }
    }
}

TEST_F(ExplosiveRendererTest, StrandsDrawTheirQuadsBetweenVisiblePoints) {
    Actor* actor;
    LightningBoltState* state = Bolt(&actor);
    // Quads start at the second point, so 10 points give 8 quads and 2 give none. The first
    // invisible point ends the strand: with point 3 hidden only the quad from 1 to 2 is left, and
    // nothing resumes after it. Only the first 100 points count, so 150 give 98.
    const struct {
        int points, invisibleAt, quads;
    } cases[] = {{10, -1, 8}, {2, -1, 0}, {1, -1, 0}, {0, -1, 0}, {10, 3, 1}, {150, -1, 98}, {10, 0, 0}};
    for (const auto& c : cases) {
        state->strands.Clear();
        state->strands.Add(Strand(c.points, c.invisibleAt));
        ClearDrawn();
        actor->type->renderer->Draw(actor, 1);
        EXPECT_EQ(QueuedQuads(Stage::BITMAP_BATCH_GLOWS), c.quads) << c.points << " " << c.invisibleAt;
        EXPECT_EQ(graphics->blend, VQ_BLEND_NORMAL);
    }
    // The main strand is 32 wide in its pale blue; a side strand 16 wide in its darker blue.
    state->strands.Clear();
    state->strands.Add(Strand(3));
    state->strands.Add(Strand(3));
    ClearDrawn();
    actor->type->renderer->Draw(actor, 1);
    std::vector<BitmapBatchQuad> quads = Quads(Stage::BITMAP_BATCH_GLOWS);
    // Three points make one quad per strand, so the first quad belongs to the main strand and the
    // second to the side strand.
    ASSERT_EQ(quads.size(), 2u);
    // The bolt runs along x, so the y distance between the first two corners is the width of the
    // strand.
    EXPECT_FLOAT_EQ(std::fabs(quads[0].v[1].y - quads[0].v[0].y), 32.0f);
    EXPECT_EQ(quads[0].v[0].colour, 0xFFBEC8FAu);
    EXPECT_FLOAT_EQ(std::fabs(quads[1].v[1].y - quads[1].v[0].y), 16.0f);
    EXPECT_EQ(quads[1].v[0].colour, 0xFF6496C8u);
    // The second of three points is at 0.5 of the way to x = 400.
    EXPECT_FLOAT_EQ(quads[0].v[0].x, 200.0f) << "the quads start at the second point";
    EXPECT_FLOAT_EQ(actor->type->renderer->GetVisualRadius(actor), 400.0f);
    // Other passes, a dead or inactive bolt and a target on the actor draw nothing.
    const struct {
        int pass;
        float hitPoints;
        uint8_t active;
        float targetX;
    } silent[] = {{0, 10, 1, 400}, {3, 10, 1, 400}, {1, 0, 1, 400}, {1, 10, 0, 400}, {1, 10, 1, 0}, {1, 10, 1, NAN}};
    for (const auto& s : silent) {
        actor->hitPoints = s.hitPoints;
        state->active = s.active;
        state->target[0] = s.targetX;
        ClearDrawn();
        actor->type->renderer->Draw(actor, s.pass);
        EXPECT_EQ(QueuedQuads(Stage::BITMAP_BATCH_GLOWS), 0) << s.pass << " " << s.hitPoints << " " << s.targetX;
    }
    // In the editor the bolt is only the base renderer's marker.
    actor->hitPoints = 10;
    state->active = 1;
    // The last silent row left a target that is not a number, so a drawable one is put back.
    // Otherwise the missing quads would say nothing about the editor.
    state->target[0] = 400;
    stage->editor_open = true;
    ClearDrawn();
    actor->type->renderer->Draw(actor, 0);
    EXPECT_EQ(graphics->Count("DrawText 0.0 0.0 #"), 1);
    actor->type->renderer->Draw(actor, 1);
    EXPECT_EQ(QueuedQuads(Stage::BITMAP_BATCH_GLOWS), 0);
    stage->editor_open = false;
    // Broken points (NaN, huge, negative alpha) are skipped or drawn without crashing.
    LightningBoltStrand broken = Strand(6);
    broken.points[2].alpha = NAN;
    broken.points[4].side = 1e30f;
    // Six sound points would give four quads. The negative alpha of the strand as a whole must
    // suppress them all.
    broken.alpha = -1.0f;
    state->strands.Clear();
    state->strands.Add(broken);
    ClearDrawn();
    actor->type->renderer->Draw(actor, 1);
    EXPECT_EQ(QueuedQuads(Stage::BITMAP_BATCH_GLOWS), 0) << "a negative strand alpha hides the strand";
}

TEST_F(ExplosiveRendererTest, BarrierBeamsStartStackedAndTheTurretSwingsHalfTheSpan) {
    const float A[3] = {10, 20, 0}, hit[3] = {0, 30, 0};
    // Each beam starts 20 above or below its neighbour in z: -70 + 20 * index.
    const struct {
        int index;
        float startZ;
    } starts[] = {{0, -70}, {1, -50}, {2, -30}};
    for (const auto& s : starts) {
        float S[3], E[3], H[3];
        ActorRendererLaserBarrier::BeamPoints(A, s.index, 300, hit, S, E, H);
        EXPECT_EQ(S[2], s.startZ);
        // The hit vector only gives the direction of the end point, which lies the full length of
        // 300 away. The hit point uses the vector as it is, 30 from the start.
        EXPECT_FLOAT_EQ(E[1], 20 + 300.0f);
        EXPECT_FLOAT_EQ(H[1], 20 + 30.0f);
    }
    float S[3], E[3], H[3];
    const float none[3] = {0, 0, 0};
    ActorRendererLaserBarrier::BeamPoints(A, 0, 300, none, S, E, H);
    EXPECT_EQ(E[0], S[0]) << "a zero hit vector ends where it starts";
    // Below a full turn the angle is half the span in radians * sin(phi) - theta0: a span of 90 at
    // phi = pi/2 gives pi/4 - 0.3. From 360 degrees on, phi is returned as it is and theta0 plays
    // no part.
    const struct {
        float span, phi, theta0, angle;
    } turns[] = {
        {90, kPi / 2, 0.3f, kPi / 4 - 0.3f}, {90, 0, 0.3f, -0.3f}, {360, 1.2f, 0.3f, 1.2f}, {720, -2, 0.3f, -2}};
    for (const auto& t : turns)
        EXPECT_NEAR(ActorRendererLaserBarrier::TurretAngle(t.span, t.phi, t.theta0), t.angle, 1e-6) << t.span;

    // The bone turns by -a about z.
    if (!ModelManager::Get()->FindModel("barrier_rig")) {
        Model* model = ModelManager::MakeRiggedBox("barrier_rig", 30.0f, 30.0f, 40.0f);
        float bind[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -20, 0, 0, 0, 1};
        model->skeleton->AddBone("turret", "root", bind);
        model->skeleton->LinkBones();
        ASSERT_TRUE(ModelManager::Get()->RegisterModel(model));
    }
    ActorType* type = Type("actors/barrier.xml", "renderer=\"LaserBarrier\" model_idle=\"barrier_rig\"");
    Actor* actor = Spawn(type, 10, 20);
    ASSERT_NE(actor->modelInstance.pose, nullptr);
    LaserBarrierState* state = Give<LaserBarrierState>(actor);
    state->rotating = 1;
    state->rotationSpan = 90;
    state->rotation = kPi / 2;
    // This is the theta0 of the angle above, so the turret should turn by pi/4 - 0.3, about 0.485.
    actor->launchTransform.rotation[2] = 0.3f;
    type->renderer->UpdateAnimation(actor);
    int bone = actor->modelInstance.pose->GetBoneIndex("turret");
    ASSERT_GE(bone, 0);
    // Points into the pose itself, so the checks after the later UpdateAnimation calls read the
    // current rotation.
    const float* q = actor->modelInstance.pose->bone_poses[(size_t)bone].rotation;
    float a = kPi / 4 - 0.3f;
    // The quaternion has its scalar part first and z last. Half of -0.485 gives about 0.971 here
    // and -0.240 for z.
    EXPECT_NEAR(q[0], cosf(-a / 2), 1e-5);
    EXPECT_NEAR(q[3], sinf(-a / 2), 1e-5);

    // Three beams draw in the transparent pass only; no beams in the editor give the preview.
    state->beamLength = 200;
    state->reach = 200;
    for (int i = 0; i < 3; ++i) state->beams.Add({{0, 50, 0}});
    // Indexed by pass number, so it needs four entries although pass 2 is not drawn.
    int quadsPerPass[4] = {0, 0, 0, 0};
    for (int pass : {0, 1, 3}) {
        ClearDrawn();
        type->renderer->Draw(actor, pass);
        quadsPerPass[pass] = graphics->Count("DrawBitmapQuad");
        EXPECT_EQ(quadsPerPass[pass] > 0, pass == 1) << pass;
    }
    // The record now holds only pass 3, which was drawn last, so this is zero. The number for the
    // three beams is kept in quadsPerPass[1].
    int threeBeams = graphics->Count("DrawBitmapQuad");
    state->beams.Clear();
    state->beams.Add({{0, 50, 0}});
    ClearDrawn();
    type->renderer->Draw(actor, 1);
    EXPECT_EQ(threeBeams, 0) << "counted in the glow pass";
    EXPECT_EQ(3 * graphics->Count("DrawBitmapQuad"), quadsPerPass[1]) << "each beam draws alike";
    EXPECT_GT(type->renderer->GetVisualRadius(actor), 200.0f);
    state->beams.Clear();
    ClearDrawn();
    type->renderer->Draw(actor, 1);
    EXPECT_EQ(graphics->Count("DrawBitmapQuad"), 0);
    stage->editor_open = true;
    // The draw just before recorded no quads, so those counted next come from the preview alone.
    type->renderer->Draw(actor, 1);
    EXPECT_GT(graphics->Count("DrawBitmapQuad"), 0) << "the editor's preview beam";
    stage->editor_open = false;

    // Broken spans and phases leave the turret as it was.
    const struct { float span, phi; } broken[] = {{NAN, 1}, {90, INFINITY}, {90, NAN}, {-1e38f, 1e38f}};
    // The good rotation from before is still in the pose, and no broken value may reach it.
    for (const auto& b : broken) {
        state->rotationSpan = b.span;
        state->rotation = b.phi;
        type->renderer->UpdateAnimation(actor);
        for (int k = 0; k < 4; ++k) EXPECT_FALSE(std::isnan(q[k])) << b.span << " " << b.phi;
    }
}

TEST_F(ExplosiveRendererTest, MissingBonesAndHugeStrandsDrawWhatIsThere) {
    // A barrier model without a "turret" bone stays unrotated.
    ActorType* type = Type("actors/plain-barrier.xml", "renderer=\"LaserBarrier\" model_idle=\"box_rigged\"");
    Actor* barrier = Spawn(type, 0, 0);
    ASSERT_NE(barrier->modelInstance.pose, nullptr);
    LaserBarrierState* state = Give<LaserBarrierState>(barrier);
    state->rotating = 1;
    state->rotationSpan = 90;
    state->rotation = 1;
    // Every bone's rotation is copied before and after, so a turn applied to the wrong bone would
    // show as well.
    std::vector<float> rotations;
    for (const auto& bone : barrier->modelInstance.pose->bone_poses)
        rotations.insert(rotations.end(), bone.rotation, bone.rotation + 4);
    type->renderer->UpdateAnimation(barrier);
    std::vector<float> after;
    for (const auto& bone : barrier->modelInstance.pose->bone_poses)
        after.insert(after.end(), bone.rotation, bone.rotation + 4);
    EXPECT_EQ(after, rotations);
    // A barrier without a model or a state draws nothing of its own.
    ActorType* bare = Type("actors/bare-barrier.xml", "renderer=\"LaserBarrier\"");
    // Given neither a model nor a state, so the renderer must cope with both missing in Draw and
    // in UpdateAnimation.
    Actor* empty = Spawn(bare, 0, 0);
    ClearDrawn();
    for (int pass : {0, 1, 3}) bare->renderer->Draw(empty, pass);
    bare->renderer->UpdateAnimation(empty);
    EXPECT_TRUE(graphics->calls.empty());
    // A million points draw their first hundred.
    Actor* actor;
    LightningBoltState* bolt = Bolt(&actor);
    bolt->strands.Add(Strand(1000000));
    ClearDrawn();
    actor->type->renderer->Draw(actor, 1);
    // The same limit of 100 points, less the two that make no quad, keeps the work bounded for any
    // length of strand.
    EXPECT_EQ(QueuedQuads(Stage::BITMAP_BATCH_GLOWS), 98);
}

}  // namespace
