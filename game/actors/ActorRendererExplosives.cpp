/*
 * Draws blast rings, lightning strands and laser beams from the state that the actors' AI keeps.
 * Grenades and bolts share one ring colour and one fuse fraction, which go to DrawCountdownRing.
 * Lightning is turned into quads queued on the stage's glow batch, while a laser barrier turns its
 * turret bone in UpdateAnimation and draws its beams in Draw. Each effect belongs to one pass, 3
 * for grenades and 1 for the others, and is left out when the state it needs is missing.
 */
#include "actors/ActorRendererExplosives.h"

#include <cmath>

#include "actors/Actor.h"
#include "actors/ActorPresentation.h"
#include "actors/ActorRendererDraw.h"
#include "actors/ActorType.h"
#include "actors/BeamStates.h"
#include "actors/CindervaleAIState.h"
#include "actors/CindervaleActorAttributesData.h"
#include "core/MathUtil.h"
#include "render/Model.h"
#include "render/Skeleton.h"
#include "render/StageRenderLists.h"
#include "renderer_vulkan/RendererRecords.h"
#include "stage/GameInterfaces.h"
#include "stage/Stage.h"

using namespace ActorRendererDraw;

namespace {

const double kPi = 3.141592653589793;

Stage* StageOf(const Actor* actor) { return actor->stage ? actor->stage : Stage::Get(); }

// An actor without attributes has range 0, for which DrawCountdownRing draws nothing.
float ExplosionRange(const Actor* actor) {
    const CindervaleActorAttributesData* a = actor ? CindervaleActorAttributesData::Of(actor) : nullptr;
    return a ? a->explosion_range : 0.0f;
}

// Returns to opaque white and normal blending, so the ring's settings do not tint what is drawn
// next.
void EndRing(vq_graphics_api_t* g) {
    SetAlpha(g, 1.0f);
    g->SetBlend(VQ_BLEND_NORMAL);
    SetColour(g, 1, 1, 1);
}

}  // namespace

void ActorRendererDraw::DrawCountdownRing(float x, float y, float z, const float colour[4], float radius,
                                          float fraction) {
    // The negated test also turns away a NaN radius.
    if (!(radius > 0.0f)) return;
    GameHUD::DrawRingAt(colour, 0, x, y, z, radius);
    // Radius 200 with fraction 0.25 adds an inner ring of 50. Fractions above 1 are clamped here,
    // so callers may pass an overrun fuse.
    if (fraction > 0.02f) GameHUD::DrawRingAt(colour, 1, x, y, z, radius * ClampUnit(fraction));
}

// ---- grenades and explosive bolts ----

void ActorRendererGrenade::RingColour(const Actor* actor, float out[4]) {
    const CindervaleActorAttributesData* a = actor ? CindervaleActorAttributesData::Of(actor) : nullptr;
    out[0] = out[1] = out[2] = out[3] = 1.0f;
    // Flame is tested first: an actor with both flame range and explosion damage gets orange.
    // Damage alone gives red, neither leaves white.
    if (a && a->flame_explosion_range > 0.0f) {
        out[1] = 0.5f, out[2] = 0.0f;
    } else if (a && a->explosion_damage > 0.0f) {
        out[1] = out[2] = 0.0f;
    }
}

float ActorRendererGrenade::FuseFraction(const Actor* actor) {
    const CVBulletState* fuse = actor ? ActorAIState::AsBulletState(actor->aiState) : nullptr;
    if (!fuse) return 0.0f;
    // A fuse of no length has burnt through: the ring shows whole.
    if (fuse->fuseTime <= 0) return 1.0f;
    // 1.5 elapsed of a fuse of 3 gives 0.5. The result may exceed 1; the ring clamps it.
    float f = fuse->fuseElapsed / (float)fuse->fuseTime;
    return std::isfinite(f) ? f : 0.0f;
}

float ActorRendererGrenade::GetVisualRadius(Actor* actor) {
    // The blast range is added so that the ring, and not just the small model, counts towards the
    // visual size.
    return ActorRendererModel::GetVisualRadius(actor) + ExplosionRange(actor);
}

void ActorRendererGrenade::Draw(Actor* actor, int pass) {
    ActorRendererModel::Draw(actor, pass);
    vq_graphics_api_t* g = Graphics();
    if (pass != 3 || !actor || !g) return;
    float p[3];
    actor->GetWorldPosition(p);
    // No ring while z is above 0 or NaN. The ring itself lies at a fixed height of -1, not at the
    // grenade's.
    if (!(p[2] <= 0.0f)) return;
    float colour[4];
    RingColour(actor, colour);
    DrawCountdownRing(p[0], p[1], -1.0f, colour, ExplosionRange(actor), FuseFraction(actor));
    EndRing(g);
}

float ActorRendererBolt::GetVisualRadius(Actor* actor) {
    return ActorRendererModel::GetVisualRadius(actor) + ExplosionRange(actor);
}

void ActorRendererBolt::Draw(Actor* actor, int pass) {
    ActorRendererModel::Draw(actor, pass);
    vq_graphics_api_t* g = Graphics();
    if (pass != 1 || !actor || !g) return;
    float range = ExplosionRange(actor);
    // Unlike a grenade's ring, this one is drawn in pass 1, at height 0 and whatever the bolt's
    // own height.
    if (range > 0.0f) {
        float p[3], colour[4];
        actor->GetWorldPosition(p);
        ActorRendererGrenade::RingColour(actor, colour);
        DrawCountdownRing(p[0], p[1], 0.0f, colour, range, ActorRendererGrenade::FuseFraction(actor));
    }
    // Runs in pass 1 even when no ring was drawn, so the graphics state afterwards is the same in
    // both cases.
    EndRing(g);
}

// ---- lightning ----

void ActorRendererLightningBolt::PreloadAssets() {
    vq_graphics_api_t* g = Graphics();
    // The result is not kept; Draw asks for the bitmap again by the same name.
    if (g && g->GetBitmap) g->GetBitmap("ui/gfx/electric_bolt.png");
}

float ActorRendererLightningBolt::GetVisualRadius(Actor* actor) {
    LightningBoltState* state = actor ? ActorAIState::AsLightningBoltState(actor->aiState) : nullptr;
    if (!state) return ActorRenderer::GetVisualRadius(actor);
    float a[3];
    actor->GetWorldPosition(a);
    // The radius reaches from the actor to the target, so a long bolt counts with its full length;
    // the strands' sideways bends are not included.
    float d[3] = {state->target[0] - a[0], state->target[1] - a[1], state->target[2] - a[2]};
    float r = sqrtf(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    return std::isfinite(r) ? r : 0.0f;
}

int ActorRendererLightningBolt::QueueStrand(BitmapBatch* batch, vq_bitmap_t* bitmap, const float A[3], const float T[3],
                                            const LightningBoltStrand& strand, bool main) {
    float d[3] = {T[0] - A[0], T[1] - A[1], T[2] - A[2]};
    float D = sqrtf(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // A target on the actor gives no direction to draw along.
    if (!(D > 0.0f) || !std::isfinite(D)) return 0;
    float u[3] = {d[0] / D, d[1] / D, d[2] / D};
    // The direction turned a quarter in the horizontal plane. It is not normalised, so a strand
    // narrows as it steepens: u = (0.6, 0, 0.8) gives q = (0, 0.6), and a half-width of 16 becomes
    // 9.6.
    float q[2] = {-u[1], u[0]};
    float w = main ? 16.0f : 8.0f;
    uint32_t rgb = main ? 0xBEC8FAu : 0x6496C8u;
    BitmapBatchVertex vertices[2 * kMaxPoints];
    // The vertex array holds two vertices for each of kMaxPoints points, so further points are
    // dropped.
    int m = strand.points.Count() < kMaxPoints ? strand.points.Count() : kMaxPoints, n = 0;
    for (int k = 0; k < m; ++k) {
        const LightningBoltPoint& point = strand.points[k];
        uint32_t alpha = ColourByte(point.alpha * strand.alpha);
        // The first point too faint for a colour byte of 1 ends the strand, even if later points
        // would be visible.
        if (alpha < 1) break;
        // A point is stored relative to the line: along is a fraction of the distance, side an
        // offset across it. With D = 300, along 0.5 lies 150 units from the actor.
        float along = point.along * D;
        float P[3] = {A[0] + along * u[0] + point.side * q[0], A[1] + along * u[1] + point.side * q[1],
                      A[2] + along * u[2]};
        uint32_t colour = alpha << 24 | rgb;
        vertices[2 * n] = {P[0] - w * q[0], P[1] - w * q[1], P[2], colour, 0.0f, 0.0f};
        vertices[2 * n + 1] = {P[0] + w * q[0], P[1] + w * q[1], P[2], colour, 1.0f, 1.0f};
        ++n;
    }
    // The segment from the caster's point to the first bend is left out.
    int quads = 0;
    // Neighbouring quads share two vertices, which keeps the strand unbroken. Five points give
    // three quads; fewer than three points give none.
    for (int k = 1; k + 1 < n; ++k, ++quads) {
        BitmapBatchQuad quad;
        quad.v[0] = vertices[2 * k];
        quad.v[1] = vertices[2 * k + 1];
        quad.v[2] = vertices[2 * k + 2];
        quad.v[3] = vertices[2 * k + 3];
        batch->AddQuad(bitmap, quad, VQ_BLEND_ADDITIVE);
    }
    return quads;
}

void ActorRendererLightningBolt::Draw(Actor* actor, int pass) {
    vq_graphics_api_t* g = Graphics();
    Stage* stage = actor ? StageOf(actor) : nullptr;
    if (!g || !stage) return;
    // In the editor the base renderer draws the actor in every pass, and no strand is shown.
    if (stage->editor_open) {
        ActorRenderer::Draw(actor, pass);
        return;
    }
    LightningBoltState* state = ActorAIState::AsLightningBoltState(actor->aiState);
    if (!state || !state->active) return;
    vq_bitmap_t* bitmap = g->GetBitmap ? g->GetBitmap("ui/gfx/electric_bolt.png") : nullptr;
    if (pass != 1 || actor->serial_number == 0 || !(actor->hitPoints > 0.0f)) return;
    g->SetBlend(VQ_BLEND_ADDITIVE);
    float A[3];
    actor->GetWorldPosition(A);
    // The quads are only queued here, each with its own blend mode, and all strands share the
    // stage's batch.
    BitmapBatch* batch = &stage->bitmap_batches[Stage::BITMAP_BATCH_GLOWS];
    for (int i = 0; i < state->strands.Count(); ++i)
        QueueStrand(batch, bitmap, A, state->target, state->strands[i], i == 0);
    g->SetBlend(VQ_BLEND_NORMAL);
}

// ---- laser barriers ----

float ActorRendererLaserBarrier::GetVisualRadius(Actor* actor) {
    float r = CindervaleActorRendererModelSkinned::GetVisualRadius(actor);
    LaserBarrierState* state = actor ? ActorAIState::AsLaserBarrierState(actor->aiState) : nullptr;
    // The beams' reach is added to the model's radius; one that is not finite is ignored.
    return state && std::isfinite(state->reach) ? r + state->reach : r;
}

float ActorRendererLaserBarrier::TurretAngle(float span, float phi, float theta0) {
    // For a full circle the phase is the angle itself and theta0 plays no part. Otherwise the
    // turret swings by half the span to either side: a span of 90 peaks at 90 x pi / 360 = 0.785
    // radians, or 45 degrees, before theta0 is taken off.
    if (span >= 360.0f) return phi;
    return (float)(sin((double)phi) * span * kPi / 360.0 - theta0);
}

void ActorRendererLaserBarrier::UpdateAnimation(Actor* actor) {
    ModelInstance* instance = actor ? &actor->modelInstance : nullptr;
    SkeletonPose* pose = instance ? instance->pose : nullptr;
    LaserBarrierState* state = actor ? ActorAIState::AsLaserBarrierState(actor->aiState) : nullptr;
    if (!pose || !pose->skeleton || !state) return;
    int b = pose->skeleton->GetBoneIndex("turret");
    // The index is checked against the pose as well, since it comes from the skeleton and the
    // pose's list may be shorter.
    if (b < 0 || b >= (int)pose->bone_poses.size()) return;
    float a = TurretAngle(state->rotationSpan, state->rotation, actor->launchTransform.GetAngle());
    // A broken span or phase keeps the turret where it was rather than filling the pose with NaN.
    if (state->rotating && std::isfinite(a)) {
        float* r = pose->bone_poses[(size_t)b].rotation;
        // A quaternion with its scalar part first, turning by -a about z: a = pi / 2 gives about
        // (0.707, 0, 0, -0.707).
        r[0] = cosf(-a / 2.0f);
        r[1] = r[2] = 0.0f;
        r[3] = sinf(-a / 2.0f);
        pose->changed = true;
    }
    // Comes after the bone is written so that the update works on the new rotation; it also runs
    // when the turret stands still.
    instance->Update(true);
}

void ActorRendererLaserBarrier::BeamPoints(const float A[3], int i, float R, const float v[3], float S[3], float E[3],
                                           float H[3]) {
    // Beams are stacked 20 units apart at fixed heights, ignoring the actor's own: index 0 starts
    // at -70, 1 at -50, 2 at -30.
    S[0] = A[0], S[1] = A[1], S[2] = -70.0f + 20.0f * (float)i;
    float length = sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int k = 0; k < 3; ++k) {
        // E lies R along v, while H is where v itself ends: v = (0, 50, 0) with R = 100 puts E 100
        // and H 50 units from S. A v of length 0 is not divided by and leaves E on S.
        E[k] = S[k] + (length > 0.0f ? R * v[k] / length : v[k]);
        H[k] = S[k] + v[k];
    }
}

void ActorRendererLaserBarrier::Draw(Actor* actor, int pass) {
    CindervaleActorRendererModelSkinned::Draw(actor, pass);
    LaserBarrierState* state = actor ? ActorAIState::AsLaserBarrierState(actor->aiState) : nullptr;
    // Leaves before the editor's preview too, so an actor with serial number 0 or no hit points
    // shows neither beams nor preview.
    if (!state || actor->serial_number == 0 || pass != 1 || !(actor->hitPoints > 0.0f)) return;
    float A[3], out[2];
    actor->GetWorldPosition(A);
    const uint32_t colour = 0xFF4600;
    for (int i = 0; i < state->beams.Count(); ++i) {
        float S[3], E[3], H[3];
        BeamPoints(A, i, state->beamLength, state->beams[i].hit, S, E, H);
        DrawBurningLaser(S, E, colour, true, H, 0.0f, 50.0f, out);
    }
    Stage* stage = StageOf(actor);
    if (state->beams.Count() == 0 && stage && stage->editor_open) {
        // The editor's preview: 222 units along the barrier's facing, ending at its hit point.
        double facing = (double)actor->transform.node.GetAngle() - kPi / 2.0;
        float S[3] = {A[0], A[1], -30.0f};
        float H[3] = {(float)(A[0] + 222.0 * cos(facing)), (float)(A[1] + 222.0 * sin(facing)), -30.0f};
        DrawBurningLaser(S, H, colour, true, H, 0.0f, 50.0f, out);
    }
}
