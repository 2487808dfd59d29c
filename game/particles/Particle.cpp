// The particle kinds: spawn defaults, radius, render states, drawing and the marks they leave.
#include "particles/Particle.h"

#include <cmath>
#include <cstring>

#include "core/vq_api.h"
#include "graphics/Fonts.h"
#include "graphics/GraphicsTypes.h"
#include "graphics/Text.h"
#include "stage/GroundDecals.h"
#include "particles/ParticleDraw.h"
#include "renderer_vulkan/RendererRecords.h"
#include "stage/StageObject.h"
#include "stage/StageObjectPools.h"
#include "stage/WorldServices.h"
#include "actors/Actor.h"

namespace {

// Render states the kinds set: 1 an integer, 2 and 4 switches (values as the stage passes use).
enum { kStateInt1 = 1, kStateBool2 = 2, kStateBool4 = 4 };

vq_graphics_api_t* G() { return vq && vq->graphics ? vq->graphics : nullptr; }

// The render states of a kind's pass; a table without the setters (tools, tests) sets nothing.
void SetStates(int32_t integer1, int bool2, int bool4) {
    vq_graphics_api_t* g = G();
    if (!g || !g->SetRenderStateInt || !g->SetRenderStateBool) return;
    g->SetRenderStateInt(kStateInt1, integer1);
    g->SetRenderStateBool(kStateBool2, bool2);
    g->SetRenderStateBool(kStateBool4, bool4);
}

// The graphics table when it can draw bitmaps one by one, else null.
vq_graphics_api_t* DrawingG() {
    // One missing function makes the whole table count as unable to draw, so callers need a single
    // null test.
    vq_graphics_api_t* g = G();
    return g && g->SetBlend && g->SetDepth && g->SetColor && g->SetAlpha && g->DrawBitmapQuad && g->DrawBitmapRS
               ? g
               : nullptr;
}

// A zero vector stays zero instead of turning into NaN. ComputeQuad depends on this for a
// stretched particle that stands still: its quad collapses to a point.
void Normalise(float v[3]) {
    float len = sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (len > 0.0f) {
        v[0] /= len;
        v[1] /= len;
        v[2] /= len;
    }
}

// out must not overlap a or b, since the later components still read the inputs after the first is
// written.
void Cross(const float a[3], const float b[3], float out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// v rotated about the unit axis by the angle (Rodrigues).
void RotateAbout(const float v[3], const float axis[3], float angle, float out[3]) {
    // A quarter turn of (1, 0, 0) about z has c = 0, k = (0, 1, 0) and d = 0, which gives (0, 1,
    // 0).
    float c = cosf(angle), s = sinf(angle);
    float k[3];
    Cross(axis, v, k);
    float d = axis[0] * v[0] + axis[1] * v[1] + axis[2] * v[2];
    for (int i = 0; i < 3; ++i) out[i] = v[i] * c + k[i] * s + axis[i] * d * (1.0f - c);
}

void SetCorner(ParticleQuadCorner* c, const float p[3], uint32_t colour, float u, float v) {
    c->x = p[0];
    c->y = p[1];
    c->z = p[2];
    c->colour = colour;
    c->u = u;
    c->v = v;
}

// A colour channel as a byte, saturating (NaN reads 0).
uint32_t Channel(float value) {
    float v = value * 255.0f;
    // The negated test also catches NaN, which must not reach the integer cast.
    if (!(v > 0.0f)) return 0;
    // The cast drops the fraction: 0.5 scales to 127.5 and becomes 127.
    return v >= 255.0f ? 255u : (uint32_t)v;
}

}  // namespace

// The limits belong to the upper batch: -10 gives 0, -10.5 and -110 give 1, -110.5 gives 2.
int ParticleBatchIndexForHeight(float z) {
    if (z < -110.0f) return 2;
    if (z < -10.0f) return 1;
    return 0;
}

// Alpha sits in the top byte, then red, green and blue: (1, 0.5, 0, 1) packs to 0xFFFF7F00.
uint32_t PackParticleColour(float r, float g, float b, float a) {
    return (Channel(a) << 24) | (Channel(r) << 16) | (Channel(g) << 8) | Channel(b);
}

// Resets the state shared by the kinds. What belongs to one kind, such as bitmap, stretch_length,
// font or the model instance, is not touched here and has to be set by whoever spawns the
// particle. The trail position starts at the spawn point, not at the origin.
void Particle::Init(ParticleSystem* owner, const float p[3], const float v[3], float life) {
    system = owner;
    age = 0.0f;
    lifetime = life;
    for (int i = 0; i < 3; ++i) {
        position[i] = p[i];
        velocity[i] = v[i];
        rotation[i] = 0.0f;
        angular_velocity[i] = 0.0f;
        last_trail_position[i] = p[i];
    }
    colour[0] = colour[1] = colour[2] = colour[3] = 1.0f;
    bounce = 0.25f;
    dampening = 1.0f;
    gravity_factor = 1.0f;
    size = 1.0f;
    opacity = 1.0f;
    alpha_curve = GetDefaultCurve(DEFAULT_CURVE_FLASH);
    colour_curve = nullptr;
    size_curve = GetDefaultCurve(DEFAULT_CURVE_GROW);
    blend_mode = 1;
    death_effect = impact_effect = trail_effect = nullptr;
    trail_distance = trail_interval = 0.0f;
    last_trail_time = 0.0f;
    decal_bitmap = nullptr;
    flags = 0;
}

// The position on the curves, from 0 to 1: age 0.3 of a lifetime of 1.2 gives 0.25. A lifetime of
// 0 counts as already at the end, which also avoids the division; a negative or NaN result reads
// 0.
float Particle::ClampedT() const {
    float t = lifetime != 0.0f ? age / lifetime : 1.0f;
    if (!(t > 0.0f)) return 0.0f;
    return t > 1.0f ? 1.0f : t;
}

// A scale factor, not a width: the bitmap's pixel dimensions do not enter.
float Particle::CurrentSize() const { return EvaluateFloatCurve(size_curve, ClampedT()) * size; }

// The mark copies the particle as it is now: its tint, its turn about z and its size at this age.
// Without a decal bitmap or a stage nothing is left.
void Particle::LeaveGroundMark() {
    Stage* stage = Stage::Get();
    if (!decal_bitmap || !stage) return;
    float rgba[4] = {colour[0], colour[1], colour[2], colour[3] * opacity};
    GroundDecalNode* node =
        stage->AddGroundDecal(decal_bitmap, position[0], position[1], rgba, rotation[2], CurrentSize());
    if (node) node->blend_mode = blend_mode;
}

// Places the mark in the holder's own space, so that it can follow the holder as it moves. The
// test on alpha is negated so that NaN leaves no mark either.
void Particle::LeaveImpactDecal(const Stage::RayCastResult& hit) {
    if (!decal_bitmap || !EngineSettings::GetBool("leave_actor_decals") || !(colour[3] * opacity > 0.001f)) return;
    // Only actors carry decals; a hit on anything else leaves none.
    Actor* holder = hit.actor;
    if (!holder) return;
    StageObject* object = StageObjectPools::Get(STAGE_OBJECT_GROUND_DECAL);
    if (!object) return;
    StageGroundDecal* decal = static_cast<StageGroundDecal*>(object);
    if (!holder->IsKind(STAGE_OBJECT_ACTOR)) {
        // The decal was taken from the pool before this test, so it has to go back or the pool
        // would lose it.
        StageObjectPools::Release(object);
        return;
    }
    decal->blend_mode = blend_mode;
    float rgba[4] = {colour[0], colour[1], colour[2], colour[3] * opacity};
    float world[16];
    holder->transform.node.ComputeWorldMatrix(world);
    float k = holder->transform.node.GetWorldScale();
    // A zero, negative or NaN scale would spoil the divisions by k below.
    if (!(k > 0.0f)) k = 1.0f;
    float n[3] = {hit.normal[0], hit.normal[1], hit.normal[2]};
    Normalise(n);
    float tangent[3] = {-n[1], n[0], 0.0f};
    if (fabsf(n[2] + 1.0f) <= 0.01f) {
        tangent[0] = 0.0f;
        tangent[1] = n[2];
        tangent[2] = -n[1];
    }
    // World to local: the matrix is rotation x scale then translation (rows are axes), so the
    // inverse of a uniform-scale matrix is its transpose divided by k squared.
    float d[3] = {hit.point[0] - world[12], hit.point[1] - world[13], hit.point[2] - world[14]};
    float local[3], localNormal[3], localTangent[3];
    for (int i = 0; i < 3; ++i) {
        const float* axis = world + 4 * i;
        // Dividing by k once undoes the length of the axis, the second time converts world units
        // to local ones. With k = 2 and no rotation, a point 4 units along x gives 2 * 4 / 4 = 2,
        // which the holder's scale brings back to 4.
        local[i] = (axis[0] * d[0] + axis[1] * d[1] + axis[2] * d[2]) / (k * k);
        // Rotated into the object's space and multiplied by k, as the decal's setup expects.
        localNormal[i] = (axis[0] * n[0] + axis[1] * n[1] + axis[2] * n[2]) / k * k;
        localTangent[i] = (axis[0] * tangent[0] + axis[1] * tangent[1] + axis[2] * tangent[2]) / k * k;
    }
    // The holder's list of attached decals owns the mark (and frees it with the holder); as a child
    // it would be one more object in the holder's children that belongs to no stage, and deleting
    // the holder would report it.
    decal->holder = holder;
    // The size is divided by k because the holder's scale applies to it again: a mark of size 6 on
    // a holder of scale 2 is stored as 3.
    decal->SetupImpactDecal(decal_bitmap, local, localNormal, localTangent, rgba, (flags & PARTICLE_IS_LIT) != 0,
                            CurrentSize() / k);
    holder->AttachDecal(decal);
}

// Half the bitmap's longer side, scaled: 64 by 32 at size 0.5 and a curve value of 2 gives 32.
// Without a bitmap the radius is 0.
float BitmapParticle::GetRadius() const {
    float t = ClampedT();
    int w = bitmap ? bitmap->width : 0, h = bitmap ? bitmap->height : 0;
    return size * 0.5f * EvaluateFloatCurve(size_curve, t) * (float)(w > h ? w : h);
}

void BitmapParticle::BeginDraw(int pass) {
    (void)pass;
    SetStates(0, 1, 0);
}

// Fills corners in one of three ways: facing the camera, stretched along the velocity, or flat in
// the xy plane. Facing the camera wins when a stretch length is set as well. The corners are
// ordered as two pairs, 0 and 1 along one edge, 2 and 3 along the opposite one, and kUV follows
// that order.
void BitmapParticle::ComputeQuad() {
    const ParticleSystem* s = system;
    float t = ClampedT();
    // Half the scale, so that half * w and half * h are the distances from the centre to the
    // edges: 32 and 16 for a 64 by 32 bitmap at scale 1.
    float half = 0.5f * EvaluateFloatCurve(size_curve, t) * size;
    float rgb[3] = {colour[0], colour[1], colour[2]};
    if (flags & PARTICLE_IS_LIT) {
        Stage* stage = Stage::Get();
        if (stage) {
            float light[4];
            stage->GetLightColorAt(position, light);
            // The light multiplies the tint and leaves alpha alone, so a lit particle darkens
            // without fading.
            for (int i = 0; i < 3; ++i) rgb[i] *= light[i];
        }
    }
    uint32_t packed = PackParticleColour(rgb[0], rgb[1], rgb[2], colour[3] * opacity);
    float w = bitmap ? (float)bitmap->width : 0.0f, h = bitmap ? (float)bitmap->height : 0.0f;
    float p[4][3];
    static const float kUV[2][4][2] = {{{0, 0}, {1, 0}, {0, 1}, {1, 1}}, {{1, 1}, {1, 0}, {0, 1}, {0, 0}}};
    int uvSet = 0;
    if (flags & PARTICLE_ALIGN_TO_CAMERA) {
        float W0[3], H0[3], W[3], H[3];
        for (int i = 0; i < 3; ++i) {
            W0[i] = s->camera_right[i] * half * w;
            H0[i] = s->camera_down[i] * half * h;
        }
        // Both half axes turn by the same angle about the view direction, so the quad spins in the
        // screen plane and keeps its right angles.
        RotateAbout(W0, s->camera_forward, -rotation[2], W);
        RotateAbout(H0, s->camera_forward, -rotation[2], H);
        for (int i = 0; i < 3; ++i) {
            p[0][i] = position[i] - H[i] - W[i];
            p[1][i] = position[i] - H[i] + W[i];
            p[2][i] = position[i] + H[i] - W[i];
            p[3][i] = position[i] + H[i] + W[i];
        }
    } else if (stretch_length > 0.0f) {
        // The second set runs u along the streak, from 1 at the particle's position to 0 at the
        // tail.
        uvSet = 1;
        float d[3] = {velocity[0], velocity[1], velocity[2]};
        Normalise(d);
        float tail[3], toHead[3], toTail[3], sHead[3], sTail[3], A[3];
        for (int i = 0; i < 3; ++i) {
            // The tail lies behind the particle, against its velocity. Both ends are then drawn in
            // by half the bitmap's width (A), so a stretch of 40 with half * w = 4 spans 32 units.
            tail[i] = position[i] - d[i] * stretch_length;
            toHead[i] = s->camera_position[i] - position[i];
            toTail[i] = s->camera_position[i] - tail[i];
            A[i] = d[i] * half * w;
        }
        // A side vector at right angles to both the travel and the line of sight turns the
        // streak's face to the camera. Each end gets its own, because a long streak is seen from a
        // different direction at its head than at its tail.
        Cross(d, toHead, sHead);
        Cross(d, toTail, sTail);
        Normalise(sHead);
        Normalise(sTail);
        float wh = half * h;
        for (int i = 0; i < 3; ++i) {
            p[0][i] = position[i] - A[i] - wh * sHead[i];
            p[1][i] = position[i] - A[i] + wh * sHead[i];
            p[2][i] = tail[i] + A[i] - wh * sTail[i];
            p[3][i] = tail[i] + A[i] + wh * sTail[i];
        }
    } else {
        float c = cosf(rotation[2]), sn = sinf(rotation[2]);
        float hx = half * w, hy = half * h;
        static const float kSigns[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
        for (int k = 0; k < 4; ++k) {
            float lx = kSigns[k][0] * hx, ly = kSigns[k][1] * hy;
            // A plain turn about z: with hx = 32, hy = 16 and a quarter turn, corner 1 at (32,
            // -16) moves to (16, 32).
            p[k][0] = position[0] + lx * c - ly * sn;
            p[k][1] = position[1] + lx * sn + ly * c;
            p[k][2] = position[2];
        }
    }
    for (int k = 0; k < 4; ++k) {
        if (s->apply_transform) {
            const float* m = s->transform;
            float x = p[k][0], y = p[k][1], z = p[k][2];
            // Row vector times matrix, with the translation in elements 12 to 14. The copies in x,
            // y and z are needed because p[k] is overwritten while later components still depend
            // on the old values.
            p[k][0] = m[0] * x + m[4] * y + m[8] * z + m[12];
            p[k][1] = m[1] * x + m[5] * y + m[9] * z + m[13];
            p[k][2] = m[2] * x + m[6] * y + m[10] * z + m[14];
        }
        SetCorner(&corners[k], p[k], packed, kUV[uvSet][k][0], kUV[uvSet][k][1]);
    }
}

void BitmapParticle::Draw(int pass) {
    (void)pass;
    // Must come first: the batched path and the quad path below both read the corners filled here.
    ComputeQuad();
    const ParticleDrawContext& context = Particles_GetDrawContext();
    if (context.use_model_batchers) {
        Particles_AddBitmapQuad(ParticleBatchIndexForHeight(position[2]), bitmap, corners, blend_mode);
        return;
    }
    vq_graphics_api_t* g = DrawingG();
    if (!g) return;
    // The tint is worked out again as floats because the corners hold it only as packed bytes,
    // while SetColor takes separate channels.
    float rgb[3] = {colour[0], colour[1], colour[2]};
    if ((flags & PARTICLE_IS_LIT) && Stage::Get()) {
        float light[4];
        Stage::Get()->GetLightColorAt(position, light);
        for (int i = 0; i < 3; ++i) rgb[i] *= light[i];
    }
    float alpha = colour[3] * opacity;
    g->SetBlend(blend_mode);
    g->SetDepth(&position[2]);
    g->SetColor(&rgb[0], &rgb[1], &rgb[2]);
    g->SetAlpha(&alpha);
    // These two shapes exist only as corners. A flat particle can leave its turn and scale to
    // DrawBitmapRS instead.
    if ((flags & PARTICLE_ALIGN_TO_CAMERA) || stretch_length > 0.0f) {
        vq_vertex_t vertices[4];
        static_assert(sizeof(vq_vertex_t) == sizeof(ParticleQuadCorner), "a quad corner is a vertex");
        memcpy(vertices, corners, sizeof(vertices));
        g->DrawBitmapQuad(bitmap, vertices);
        return;
    }
    float scale = EvaluateFloatCurve(size_curve, ClampedT()) * size;
    g->DrawBitmapRS(bitmap, &position[0], &position[1], &rotation[2], &scale);
}

float ModelParticle::GetRadius() const {
    return size * EvaluateFloatCurve(size_curve, ClampedT()) * instance.sphere_radius;
}

void ModelParticle::BeginDraw(int pass) { SetStates(2, 1, pass == 0 ? 1 : 0); }

// The lit state is set before the model is attached. It reflects the flags at this moment; Draw
// catches a flag that is set later.
void ModelParticle::SetModel(Model* model) {
    Particles_SetInstanceLit(&instance, (flags & PARTICLE_IS_LIT) != 0);
    instance.SetModel(model, false, false);
}

// Turns about x first, then y, then z, with the axes in the rows, scaled alike, and the position
// in the last row. A quarter turn about z alone makes the first row (0, scale, 0).
void ModelParticle::ComputeTransform(float m[16]) const {
    float sx = sinf(rotation[0]), cx = cosf(rotation[0]);
    float sy = sinf(rotation[1]), cy = cosf(rotation[1]);
    float sz = sinf(rotation[2]), cz = cosf(rotation[2]);
    float scale = EvaluateFloatCurve(size_curve, ClampedT()) * size;
    const float r[3][3] = {{cz * cy, sz * cy, -sy},
                           {sy * sx * cz - sz * cx, sy * sx * sz + cz * cx, cy * sx},
                           {sy * cx * cz + sz * sx, sy * cx * sz - cz * sx, cy * cx}};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) m[row * 4 + col] = r[row][col] * scale;
        m[row * 4 + 3] = 0.0f;
    }
    m[12] = position[0];
    m[13] = position[1];
    m[14] = position[2];
    m[15] = 1.0f;
}

// Unbatched, a normal model draws its opaque part in pass 0 and its transparent surfaces in pass
// 1, while an additive one (blend mode 2) waits for pass 1 as a whole. With batchers the geometry
// is only handed over here and drawn later.
void ModelParticle::Draw(int pass) {
    Model* model = instance.model;
    if (!model) return;
    // Spawning copies IS_LIT before the maker sets the flags (an effect's "is_lit" comes after):
    // the flag switches the stage lights on here.
    if (flags & PARTICLE_IS_LIT) Particles_SetInstanceLit(&instance, true);
    const ParticleDrawContext& context = Particles_GetDrawContext();
    bool additive = blend_mode == 2;
    // Pass 1 has nothing to do for a model without transparent surfaces, unless additive blending
    // moved the whole model there.
    if (pass == 1 && !model->HasTransparentSurface() && !additive) return;
    if (pass == 0 && additive && !context.use_model_batchers) return;
    vq_graphics_api_t* g = G();
    if (g && g->SetBlend) g->SetBlend(blend_mode);
    // Unlike the bitmap and text kinds, a model fades by its alpha curve and ignores colour: the
    // instance is given white with this alpha.
    float alpha = EvaluateFloatCurve(alpha_curve, ClampedT()) * opacity;
    float m[16];
    ComputeTransform(m);
    if (context.use_model_batchers) {
        // The order matters: the batcher's AddModel copies the instance's vertices as they stand,
        // so they have to be transformed and lit before it is called.
        instance.SetTransform(m);
        instance.SetColor(1.0f, 1.0f, 1.0f, alpha);
        instance.TransformVertices();
        instance.ComputeVertexLighting();
        Particles_AddModelToBatcher(&instance, blend_mode);
        return;
    }
    if ((additive && pass == 1) || (!additive && pass == 0)) {
        instance.SetTransform(m);
        instance.SetColor(1.0f, 1.0f, 1.0f, alpha);
        instance.Update(true);
        instance.DrawOpaque();
    } else if (pass == 1) {
        // Sets no transform, colour or update of its own: it relies on those made in pass 0, so
        // pass 0 has to run first.
        instance.DrawTransparent();
    }
}

// Measured by the font's height alone; the length of the text does not count. Without a font the
// radius is 0.
float TextParticle::GetRadius() const {
    return size * EvaluateFloatCurve(size_curve, ClampedT()) * (float)(font ? font->height : 0);
}

void TextParticle::BeginDraw(int pass) {
    (void)pass;
    SetStates(0, 1, 0);
    vq_graphics_api_t* g = G();
    int32_t align = VQ_ALIGN_CENTER;
    // Alignment is set once for the whole kind, so Draw depends on BeginDraw having run before it.
    if (g && g->SetTextAlign) g->SetTextAlign(&align);
}

// Text goes straight to the graphics table even when model batchers are in use. Colour, alpha,
// depth and transform are table state, so they must be set before DrawText.
void TextParticle::Draw(int pass) {
    (void)pass;
    vq_graphics_api_t* g = DrawingG();
    if (!g || !font || !g->SetTextTransform || !g->DrawText) return;
    float alpha = colour[3] * opacity;
    float rgb[3] = {colour[0], colour[1], colour[2]};
    if ((flags & PARTICLE_IS_LIT) && Stage::Get()) {
        float light[4];
        Stage::Get()->GetLightColorAt(position, light);
        for (int i = 0; i < 3; ++i) rgb[i] *= light[i];
    }
    float scale = EvaluateFloatCurve(size_curve, ClampedT()) * size;
    // The turn is negated for the text transform, whereas DrawBitmapRS takes rotation[2]
    // unchanged.
    float angle = -rotation[2];
    float x = position[0], y = position[1];
    g->SetBlend(blend_mode);
    g->SetDepth(&position[2]);
    g->SetAlpha(&alpha);
    g->SetColor(&rgb[0], &rgb[1], &rgb[2]);
    g->SetTextTransform(&scale, &scale, &angle);
    // The text is passed as an argument and not as the format, so a percent sign in it is printed
    // as it stands.
    g->DrawText(font, &x, &y, "%s", text.Get());
}
