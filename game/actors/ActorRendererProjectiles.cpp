/*
 * Draws bullets, bolts, plasma balls and missile exhausts with additive bitmaps. Both bolts take
 * the same path: StartBoltHead calls PrepareBoltDraw, which queues the trail and hands back the
 * head's fade, size and bitmap, and the bolt's own Draw then puts the head into the stage's high
 * particle batch. Plasma slices and flares are drawn directly through the graphics interface
 * instead, so the depth, colour, alpha and blend set just before a call decide how it looks.
 * Drawing is not free of side effects: a dying projectile's trail and the plasma ball both write
 * the actor's death duration.
 */
#include "actors/ActorRendererProjectiles.h"

#include <cmath>

#include "actors/Actor.h"
#include "actors/ActorRendererDraw.h"
#include "actors/ActorType.h"
#include "actors/CindervaleAIState.h"
#include "actors/CindervaleActorAttributesData.h"
#include "core/MathUtil.h"
#include "data/DataManager.h"
#include "render/StageRenderLists.h"
#include "renderer_vulkan/RendererRecords.h"
#include "stage/ParticleSystem.h"
#include "stage/Stage.h"
#include "ui/ScreenManager.h"

using namespace ActorRendererDraw;

namespace {

const double kPi = 3.141592653589793;

// An actor without a stage of its own uses the current one. That can be null too, so both callers
// test the result.
Stage* StageOf(const Actor* actor) { return actor->stage ? actor->stage : Stage::Get(); }

BitmapBatch* ParticleBatch(const Actor* actor) {
    Stage* stage = StageOf(actor);
    return stage ? &stage->bitmap_batches[Stage::BITMAP_BATCH_PARTICLES_HIGH] : nullptr;
}

float BulletScale(const Actor* actor) {
    const CindervaleActorAttributesData* a = CindervaleActorAttributesData::Of(actor);
    return a ? a->bullet_scale : 1.0f;
}

// The screen's centre (offset plus half the size, each half truncated) and the UI scale.
void ScreenCentre(float* x, float* y, float* uiScale) {
    const ScreenManagerData& m = ScreenManager::Data();
    *x = m.ui_offset[0] + (float)(m.ui_width / 2);
    *y = m.ui_offset[1] + (float)(m.ui_height / 2);
    *uiScale = m.min_scale;
}

// The UI scale is written before the stage is tested, so callers have a valid scale even when the
// factor comes back as 0.
float FlareDistance(const Actor* actor, const float point[3], float* uiScale) {
    float cx, cy;
    ScreenCentre(&cx, &cy, uiScale);
    Stage* stage = StageOf(actor);
    if (!stage) return 0.0f;
    float screen[3];
    stage->WorldToScreen(point, screen);
    return FlareDistanceFactor(screen, cx, cy);
}

// What both bolts queue their heads with: fade, size, head bitmap, the particle batch and the
// head's colour at 0.95 x the fade.
struct BoltHead {
    float fade, size;
    vq_bitmap_t* bitmap;
    BitmapBatch* batch;
    float colour[4];
};

// The pass is tested before PrepareBoltDraw is called, because that call already queues the trail;
// testing later would queue trails in the other passes as well. False can therefore mean that a
// trail was queued but no head follows.
bool StartBoltHead(Actor* actor, int pass, BoltHead* head) {
    if (pass != 1 || !ActorRendererProjectile::PrepareBoltDraw(actor, &head->fade, &head->size, &head->bitmap))
        return false;
    head->batch = ParticleBatch(actor);
    // PrepareBoltDraw succeeds only with a bullet state, so the pointer is used untested. The
    // colour is copied, which lets the caller change it without touching the state.
    const float* c = ActorAIState::AsBulletState(actor->aiState)->drawColor;
    head->colour[0] = c[0], head->colour[1] = c[1], head->colour[2] = c[2], head->colour[3] = 0.95f * head->fade;
    return head->batch != nullptr;
}

// A factor applied in double precision and rounded to single.
float Scaled(double factor, float value) { return (float)(factor * (double)value); }

}  // namespace

// With the centre at (400, 300) the centre's distance from the origin is 500, so a point at (700,
// 300) gives 300 / 500 = 0.6 and the corner at the origin gives 1. Points off the screen can give
// more than 1.
float FlareDistanceFactor(const float screen[3], float centreX, float centreY) {
    float k = sqrtf(centreX * centreX + centreY * centreY);
    float dx = screen[0] - centreX, dy = screen[1] - centreY;
    // A centre at the origin divides by zero here; the next line turns the infinite or undefined
    // result into 0.
    float d = sqrtf(dx * dx + dy * dy) / k;
    return k > 0.0f && std::isfinite(d) ? d : 0.0f;
}

// ---- ActorRendererProjectile ----

void ActorRendererProjectile::LoadActorTypeData(ActorRendererData* data, DMDatabase* database) {
    ActorRenderer::LoadActorTypeData(data, database);
    DMNode* node = data && database ? database->GetNode("ACTOR", "PARAMETERS") : nullptr;
    // Without the parameters node the bitmaps and trail values stay as the base loader left them.
    if (!node) return;
    vq_graphics_api_t* g = Graphics();
    const char* trail = node->GetValue("bitmap_trail");
    const char* head = node->GetValue("bitmap_move");
    // A missing or empty name gives a null bitmap. PrepareBoltDraw then skips the trail, or for
    // the head bitmap below reports that there is no head to draw.
    data->trail_bitmap = trail && *trail && g && g->LoadBitmap ? g->LoadBitmap(trail, 4) : nullptr;
    data->move_bitmap = head && *head && g && g->LoadBitmap ? g->LoadBitmap(head, 4) : nullptr;
    const char* path = database->GetPath();
    data->trail_length = ReadFloat(node, "trail_length", 64.0f, path);
    data->trail_thickness = ReadFloat(node, "trail_thickness", 1.0f, path);
    data->trail_alpha = ReadFloat(node, "trail_alpha", 1.0f, path);
}

void ActorRendererProjectile::Draw(Actor* actor, int pass) {
    vq_graphics_api_t* g = Graphics();
    if (pass != 1 || !actor || !g) return;
    const TransformNode& node = actor->transform.node;
    SetDepth(g, node.position[2]);
    g->SetBlend(VQ_BLEND_NORMAL);
    SetColour(g, 1, 1, 1);
    SetAlpha(g, 1.0f);
    float x = node.position[0], y = node.position[1], side = 5.0f;
    g->DrawRect(&x, &y, &side, &side);
}

// The time is 1.5 times what the projectile needs to cover its trail's length. A length of 64 at
// speed 960 gives 64 x 1.5 / 960 = 0.1 seconds; a type duration of 0.25 would win over that, one
// of 0.05 would not.
float ActorRendererProjectile::DyingDuration(float trailLength, float speed, float typeDeathDuration) {
    float t = trailLength * 1.5f / speed;
    // Written as a negated comparison so that a speed that is not a number also falls back to the
    // type's duration.
    if (!(speed > 0.0f) || !std::isfinite(t)) return typeDeathDuration;
    return t > typeDeathDuration ? t : typeDeathDuration;
}

// D is the distance from the launch point to the head and M the longest trail allowed now; the
// trail covers the shorter of the two. M is the type's trail length unless exactly one of
// "stopped" and "dying" holds, and in those two cases it shrinks towards 0 so that the tail closes
// up on the head.
bool ActorRendererProjectile::BuildTrail(Actor* actor, BitmapBatchQuad* quad) {
    CVBulletState* bullet = actor && actor->type ? ActorAIState::AsBulletState(actor->aiState) : nullptr;
    if (!bullet) return false;
    const ActorRendererData& data = actor->type->rendererData;
    const float* h = actor->transform.node.position;
    const float* origin = actor->launchTransform.position;
    float d[3] = {h[0] - origin[0], h[1] - origin[1], h[2] - origin[2]};
    float D = sqrtf(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    float M = data.trail_length;
    bool dying = actor->lifeState == 2;
    if (bullet->stopped && !dying) {
        // The stopped trail shrinks from its full distance to the launch point: with D = 100 and a
        // fade of 0.25, M is 75.
        M = ClampUnit(1.0f - bullet->stopFade) * D;
    } else if (!bullet->stopped && dying) {
        const float* v = actor->velocity;
        float speed = sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        float duration = DyingDuration(data.trail_length, speed, actor->type->parameters.death_duration);
        // The minimum is read from the type and the result stored in the actor, so the type's
        // shared value stays untouched and repeated frames do not build on each other's result.
        actor->parameters.death_duration = duration;
        M = duration > 0.0f ? data.trail_length * ClampUnit(1.0f - actor->stateProgress / duration) : 0.0f;
    }
    // A young shot that has flown less than M has its tail at the launch point. Later the tail
    // slides along the line: with D = 100 and M = 64 it lies 64 units behind the head.
    float t[3] = {origin[0], origin[1], origin[2]};
    if (D > M) {
        for (int k = 0; k < 3; ++k) t[k] = h[k] - (M / D) * d[k];
    }
    // The width is laid out in the x-y plane, at right angles to the flight seen from above. A
    // shot straight along z has no such direction; n stays 0 and the quad collapses to a line
    // instead of dividing by zero.
    float n[2] = {d[0], d[1]};
    float flat = sqrtf(d[0] * d[0] + d[1] * d[1]);
    if (flat > 0.0f) n[0] /= flat, n[1] /= flat;
    // The trail is as wide as its bitmap times the thickness: 16 pixels at thickness 1 give 8
    // units to either side. Without a bitmap the width is 0.
    float width = data.trail_bitmap ? (float)data.trail_bitmap->width : 0.0f;
    float half = data.trail_thickness * 0.5f * width;
    float o[2] = {-n[1] * half, n[0] * half};
    const float* c = bullet->trailColor;
    uint32_t tail = PackColour(c[0], c[1], c[2], 0.0f), head = PackColour(c[0], c[1], c[2], data.trail_alpha);
    // Two tail corners, then two head corners. After the position come a flag that selects the
    // head's colour, u across the trail and v along it from tail to head.
    const float corners[4][7] = {{t[0] - o[0], t[1] - o[1], t[2], 0, 0, 0, 0},
                                 {t[0] + o[0], t[1] + o[1], t[2], 0, 1, 0, 0},
                                 {h[0] - o[0], h[1] - o[1], h[2], 1, 0, 1, 0},
                                 {h[0] + o[0], h[1] + o[1], h[2], 1, 1, 1, 0}};
    for (int i = 0; i < 4; ++i) {
        BitmapBatchVertex& vertex = quad->v[i];
        vertex.x = corners[i][0];
        vertex.y = corners[i][1];
        vertex.z = corners[i][2];
        vertex.colour = corners[i][3] > 0.0f ? head : tail;
        vertex.u = corners[i][4];
        vertex.v = corners[i][5];
    }
    return true;
}

void ActorRendererProjectile::DrawTrail(Actor* actor) {
    vq_graphics_api_t* g = Graphics();
    BitmapBatch* batch = actor ? ParticleBatch(actor) : nullptr;
    if (!g || !batch) return;
    SetColour(g, 1, 1, 1);
    g->SetBlend(VQ_BLEND_ADDITIVE);
    BitmapBatchQuad quad;
    // Success means the actor has a type and a bullet state, so both are used untested below.
    if (!BuildTrail(actor, &quad)) return;
    // Additive copies on top of each other brighten the trail. The cap bounds the quads a large
    // count could queue, and a count of 0 or less queues none.
    int32_t repeat = ActorAIState::AsBulletState(actor->aiState)->trailRepeat;
    if (repeat > kMaxTrailRepeat) repeat = kMaxTrailRepeat;
    for (int32_t i = 0; i < repeat; ++i)
        batch->AddQuad(actor->type->rendererData.trail_bitmap, quad, VQ_BLEND_ADDITIVE);
}

bool ActorRendererProjectile::PrepareBoltDraw(Actor* actor, float* fade, float* size, vq_bitmap_t** head) {
    vq_graphics_api_t* g = Graphics();
    CVBulletState* bullet = actor && actor->type ? ActorAIState::AsBulletState(actor->aiState) : nullptr;
    if (!g || !bullet) return false;
    // Once the stop fade has passed 1 neither trail nor head is drawn.
    if (bullet->stopped && bullet->stopFade > 1.0f) return false;
    const TransformNode& node = actor->transform.node;
    SetDepth(g, node.position[2]);
    const ActorRendererData& data = actor->type->rendererData;
    // The trail comes before the tests on life state and head bitmap, so a bolt without a head
    // bitmap still shows its trail although the result is false.
    if (data.trail_bitmap) DrawTrail(actor);
    g->SetBlend(VQ_BLEND_NORMAL);
    // The fade follows the life state: it rises with the progress in state 0, stays 1 in state 1
    // and falls in state 2. The three outputs are written only when the result is true. At a fade
    // of 0.5, a bullet scale of 2 and a node scale of 1 the size is 0.5 x 0.4 x 2 = 0.4.
    float p = actor->stateProgress, f;
    if (actor->lifeState == 0) {
        f = p;
    } else if (actor->lifeState == 1) {
        f = 1.0f;
    } else if (actor->lifeState == 2) {
        f = 1.0f - p;
    } else {
        return false;
    }
    if (!data.move_bitmap) return false;
    *fade = f;
    *size = f * 0.4f * BulletScale(actor) * node.scale;
    *head = data.move_bitmap;
    SetAlpha(g, 0.95f * f);
    SetColour(g, bullet->drawColor[0], bullet->drawColor[1], bullet->drawColor[2]);
    g->SetBlend(VQ_BLEND_ADDITIVE);
    return true;
}

void ActorRendererProjectilePlasmaBolt::Draw(Actor* actor, int pass) {
    BoltHead h;
    if (!StartBoltHead(actor, pass, &h)) return;
    vq_graphics_api_t* g = Graphics();
    const TransformNode& node = actor->transform.node;
    float x = node.position[0], y = node.position[1], angle = node.GetAngle(), f = h.fade, s = h.size;
    // The size already contains the fade, so the head grows with its square: a fade of 0.5 and a
    // size of 0.4 give a scale of 0.7 x 0.5 x 0.4 = 0.14.
    h.batch->AddBitmapRS(h.bitmap, x, y, node.position[2], angle, 0.7f * f * s, VQ_BLEND_ADDITIVE, h.colour);
    SetDepth(g, 0.0f);
    const CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(actor);
    // The light pool lies at depth 0, not at the bolt's height. It is queued twice, first
    // additively and then with multiply-add blending, and both copies dim with the bolt's fade.
    if (attributes && attributes->bitmap_lightning && attributes->bitmap_lightning_alpha > 0.0f) {
        float a = attributes->bitmap_lightning_alpha * f;
        float* colour = h.colour;
        g->SetBlend(VQ_BLEND_ADDITIVE);
        SetAlpha(g, 0.15f * a);
        colour[3] = 0.15f * a;
        h.batch->AddBitmapRS(attributes->bitmap_lightning, x, y, 0.0f, angle, 5.0f * s, VQ_BLEND_ADDITIVE, colour);
        g->SetBlend(VQ_BLEND_MULTIPLY_ADD);
        // The second copy carries its strength in the colour itself, while the alpha keeps the
        // value of the first copy. This changes the local copy in h and not the bullet state.
        for (int k = 0; k < 3; ++k) colour[k] *= a;
        SetColour(g, colour[0], colour[1], colour[2]);
        h.batch->AddBitmapRS(attributes->bitmap_lightning, x, y, 0.0f, angle, 5.0f * s, VQ_BLEND_MULTIPLY_ADD, colour);
    }
    SetColour(g, 1, 1, 1);
}

void ActorRendererProjectileIonBolt::Draw(Actor* actor, int pass) {
    BoltHead h;
    if (!StartBoltHead(actor, pass, &h)) return;
    const TransformNode& node = actor->transform.node;
    // Scales a draw below 2^31 to an offset between -3 and 3 and an angle within one turn. A draw
    // of 2^30 gives 6 / 2 - 3 = 0 for an offset and half a turn for the angle. The products are
    // formed in double precision, so they cannot overflow an integer.
    const double range = 2147483648.0;
    for (int copy = 0; copy < 2; ++copy) {
        double jx = World_VisualRandom() * 6.0 / range - 3.0;
        double jy = World_VisualRandom() * 6.0 / range - 3.0;
        double turn = World_VisualRandom() * 2.0 * kPi / range;
        h.batch->AddBitmapRS(h.bitmap, (float)(node.position[0] + jx), (float)(node.position[1] + jy), node.position[2],
                             (float)(node.GetAngle() + turn), 0.7f * h.fade * h.size, VQ_BLEND_ADDITIVE, h.colour);
    }
    vq_graphics_api_t* g = Graphics();
    SetDepth(g, 0.0f);
    SetColour(g, 1, 1, 1);
}

// ---- ActorRendererPlasma ----

void ActorRendererPlasma::Draw(Actor* actor, int pass) {
    vq_graphics_api_t* g = Graphics();
    if (pass != 1 || !actor || !actor->type || !g) return;
    // Set before the bitmap test, so a ball without a bitmap gets this duration as well.
    actor->parameters.death_duration = 0.5f;
    g->SetBlend(VQ_BLEND_ADDITIVE);
    vq_bitmap_t* ball = actor->type->rendererData.move_bitmap;
    if (!ball) return;
    const CVBulletState* bullet = ActorAIState::AsBulletState(actor->aiState);
    float p = actor->stateProgress;
    if (bullet) SetColour(g, bullet->drawColor[0], bullet->drawColor[1], bullet->drawColor[2]);
    SelectFrame(g, ball, p);
    // Without a bullet state the ball is 15 units across and the current colour is left alone.
    float L = bullet ? bullet->plasmaDiameter : 15.0f;
    float w = (float)ball->width;
    float f = actor->lifeState == 2 ? ClampUnit(1.0f - p) : 1.0f;
    const TransformNode& node = actor->transform.node;
    // The slices step through the sphere by an eighth of its diameter, each as wide as the sphere
    // at that height. For a diameter of 16 at z = 0 the depths run 8, 6, 4 down to -6; slice 0 has
    // no size and slice 4, at depth 0, has the full 16 units.
    double z0 = (double)node.position[2] + (double)L / 2.0;
    // One slice is faint; the additive overlap of several makes the middle of the ball brighter
    // than its rim.
    SetAlpha(g, 0.12f * (1.0f - p));
    // A bitmap without width gives no slices (nothing to scale by), nor does a broken diameter.
    if (w > 0.0f && std::isfinite(L)) {
        for (int k = 0; k < 8; ++k) {
            SetDepth(g, (float)(z0 - k * (double)L / 8.0));
            float scale = (float)(f * L * sin(k * kPi / 8.0) / w);
            DrawRS(g, ball, node.position[0], node.position[1], 3.0f * actor->actionTimer, scale);
        }
    }
    DrawFlare(actor, 0.5f * f);
}

// Draws a glow and four streaks. The distance factor scales the level and the two diagonal
// streaks, so they vanish for a ball at the screen's centre and grow towards the edges; the
// upright one keeps its length.
void ActorRendererPlasma::DrawFlare(Actor* actor, float a) {
    vq_graphics_api_t* g = Graphics();
    if (!actor || !g || !g->GetBitmap) return;
    const float* P = actor->transform.node.position;
    float S;
    float d = FlareDistance(actor, P, &S);
    SetDepth(g, P[2]);
    SetAlpha(g, a);
    g->SetBlend(VQ_BLEND_ADDITIVE);
    SetColour(g, 1, 1, 1);
    vq_bitmap_t* glow = g->GetBitmap("fxs/firefly_glow.png");
    vq_bitmap_t* streak = g->GetBitmap("fxs/firefly_streak.png");
    const float q = (float)(kPi / 4.0), h = (float)(kPi / 2.0);
    if (glow) {
        // Drawn twice to double the additive brightness.
        DrawRS(g, glow, P[0], P[1], 0.0f, Scaled(0.8, a * S));
        DrawRS(g, glow, P[0], P[1], 0.0f, Scaled(0.8, a * S));
    }
    if (streak) {
        DrawRS(g, streak, P[0], P[1], 0.0f, d * Scaled(2.0 / 3.0, S * a));
        DrawRS(g, streak, P[0], P[1], h, a * S);
        DrawRS(g, streak, P[0], P[1], q, d * Scaled(10.0 / 11.0, S * a));
        DrawRS(g, streak, P[0], P[1], -q, d * Scaled(10.0 / 11.0, S * a));
    }
    SetAlpha(g, 1.0f);
    g->SetBlend(VQ_BLEND_NORMAL);
}

// ---- ActorRendererMissile ----

void ActorRendererMissile::UpdateAnimation(Actor* actor) {
    ActorRendererModel::UpdateAnimation(actor);
    if (!actor) return;
    // Comes after the model's own update, so whatever scale and roll that leaves on the node are
    // replaced.
    actor->transform.node.scale = 1.0f;
    actor->transform.node.rotation[0] = actor->actionTimer;
}

void ActorRendererMissile::DrawExhaustFlare(Actor* actor, float glowSize) {
    vq_graphics_api_t* g = Graphics();
    if (!actor || !g || !g->GetBitmap) return;
    const TransformNode& node = actor->transform.node;
    float theta = node.GetAngle();
    // The flare sits 20 units behind the missile along its heading: at (100, 50) with angle 0 it
    // is at (80, 50).
    float P[3] = {node.position[0] - 20.0f * cosf(theta), node.position[1] - 20.0f * sinf(theta), node.position[2]};
    float S;
    float d = FlareDistance(actor, P, &S);
    SetDepth(g, P[2]);
    SetAlpha(g, 2.0f * glowSize);
    g->SetBlend(VQ_BLEND_ADDITIVE);
    SetColour(g, 1, 1, 1);
    vq_bitmap_t* glow = g->GetBitmap("fxs/firefly_glow.png");
    vq_bitmap_t* streak = g->GetBitmap("fxs/firefly_streak.png");
    if (glow) DrawRS(g, glow, P[0], P[1], 0.0f, Scaled(1.1, glowSize));
    if (streak) {
        DrawRS(g, streak, P[0], P[1], 0.0f, d * Scaled(2.0 / 3.0, glowSize));
        // The streak across the missile's heading has a fixed scale, unlike the others, which
        // follow the glow size.
        DrawRS(g, streak, P[0], P[1], (float)(theta + kPi / 2.0), 0.5f);
        DrawRS(g, streak, P[0], P[1], (float)(kPi / 2.0), glowSize);
        DrawRS(g, streak, P[0], P[1], (float)(kPi / 4.0), d * Scaled(10.0 / 11.0, glowSize));
    }
    SetAlpha(g, 1.0f);
    g->SetBlend(VQ_BLEND_NORMAL);
}

void ActorRendererMissile::Draw(Actor* actor, int pass) {
    ActorRendererModel::Draw(actor, pass);
    vq_graphics_api_t* g = Graphics();
    if (pass != 3 || !actor || !g) return;
    const CindervaleActorAttributesData* a = CindervaleActorAttributesData::Of(actor);
    // An actor without attributes still gets the flare at size 1, but no light pool.
    float glowSize = a ? a->bullet_glow_size : 1.0f;
    DrawExhaustFlare(actor, glowSize);
    if (!a || !a->bitmap_lightning) return;
    const TransformNode& node = actor->transform.node;
    float theta = node.GetAngle();
    float x = node.position[0] - 20.0f * cosf(theta), y = node.position[1] - 20.0f * sinf(theta);
    // The flare ends with normal blending and full alpha, so both are set again for the pool.
    g->SetBlend(VQ_BLEND_ADDITIVE);
    SetAlpha(g, 0.15f);
    DrawRS(g, a->bitmap_lightning, x, y, theta, 3.0f * glowSize);
    g->SetBlend(VQ_BLEND_MULTIPLY_ADD);
    SetAlpha(g, 0.25f);
    DrawRS(g, a->bitmap_lightning, x, y, theta, 3.0f * glowSize);
}
