/*
 * Prepares a model's per-surface draw entries and draws the model through shader effects, with
 * plain textures, or as coloured debug lines. Init links the entries to the state's own matrix and
 * lighting, BindShaderEffects then picks an effect and a matching vertex buffer per entry, and
 * RefreshSurfaces re-reads the pointers when the model's surfaces have changed. Model::Draw hands
 * entry i to surface i, where the effect is bound, fed and run. DrawSimple and DrawGlow work
 * straight from the materials and need no entries. The debug drawings send their lines through one
 * helper, and graphics functions are tested for null before they are called.
 */
#include "render/ModelDrawState.h"

#include <cmath>
#include <cstring>

#include "core/MathUtil.h"
#include "core/vq_api.h"
#include "graphics/GraphicsTypes.h"
#include "render/RenderSettings.h"
#include "render/ShaderEffect.h"

namespace {

// Null while the engine interface is not set, so callers test the result before they use it.
vq_graphics_api_t* G() { return vq ? vq->graphics : nullptr; }

void SetColour(float out[4], float r, float g, float b, float a) {
    out[0] = r;
    out[1] = g;
    out[2] = b;
    out[3] = a;
}

// Both ends get the same packed colour. Without a graphics interface the line is silently left
// out, so the debug drawings need no test of their own.
void Line(const float a[3], const float b[3], uint32_t colour) {
    vq_graphics_api_t* g = G();
    if (!g || !g->DrawLineVertices) return;
    vq_vertex_t v[2] = {{a[0], a[1], a[2], colour, 0, 0}, {b[0], b[1], b[2], colour, 0, 0}};
    g->DrawLineVertices(v);
}

void CullNone() {
    if (G() && G()->SetRenderStateInt) G()->SetRenderStateInt(1, 0);
}

// Simple vertices of one surface from its positions (white, texture coordinates 0).
void RefillSimpleVertices(ModelSurface* s) {
    if (!s->simple_vertices) return;
    for (int i = 0; i < s->vertex_count; ++i) {
        ModelSimpleVertex v = {0.0f, 0.0f, 0.0f, 0xFFFFFFFFu, 0.0f, 0.0f};
        // A surface without positions still gets its full number of vertices, all at the origin.
        if (s->positions) v.x = s->positions[i * 3], v.y = s->positions[i * 3 + 1], v.z = s->positions[i * 3 + 2];
        s->simple_vertices[i] = v;
    }
}

}  // namespace

// The mask keeps the low eight bits and does not clamp, so channels belong in 0 to 1: 0.5 gives
// 127 (0x7F), but 2.0 gives 510, which is cut to 254. The colour (1, 0.5, 0, 1) packs to
// 0xFFFF7F00.
uint32_t PackDrawColor(float r, float g, float b, float a) {
    return (((uint32_t)(int)(a * 255.0f) & 0xFF) << 24) | (((uint32_t)(int)(r * 255.0f) & 0xFF) << 16) |
           (((uint32_t)(int)(g * 255.0f) & 0xFF) << 8) | ((uint32_t)(int)(b * 255.0f) & 0xFF);
}

// Also serves as the constructor's reset. With a null model the lighting, matrix and pose are
// still set, but there are no entries, so Model::Draw has nothing to do.
void ModelDrawState::Init(ModelDrawState* state, Model* model, SkeletonPose* pose) {
    state->model = nullptr;
    SetColour(state->lighting.ambient, 0, 0, 0, 1);
    SetColour(state->lighting.multiply_color, 1, 1, 1, 1);
    SetColour(state->lighting.glow_color, 1, 1, 1, 1);
    state->lighting.light_count = 0;
    IdentityMatrix4x4(state->world_matrix);
    state->entry_count = 0;
    state->model = model;
    state->pose = pose;
    if (!model) return;
    for (ModelSurface* surface : model->surfaces) {
        // Surfaces past the eighth get no entry. The count then differs from the model's surface
        // count, and Model::Draw refuses such a state: nine surfaces give eight entries and
        // nothing is drawn.
        if (state->entry_count >= MAX_ENTRIES) break;
        ModelDrawSurface& e = state->entries[state->entry_count++];
        // A pointer, not a copy: writing a new matrix into the state moves its entries at once.
        // The lighting is shared the same way.
        e.world_matrix = state->world_matrix;
        e.surface = surface;
        SetColour(e.material_color, 1, 1, 1, 1);
        SetColour(e.glow_color, 1, 1, 1, 1);
        e.material = surface->material;
        e.effect = surface->material ? surface->material->effect : nullptr;
        e.lighting = &state->lighting;
        e.pose = pose;
        e.vertex_buffer = surface->current_vertex_buffer;
        e.index_buffer = surface->index_buffer;
        e.owner = state;
    }
}

// Renews what an entry takes from its surface and leaves its colours, lighting, pose and matrix
// alone. The number of entries does not change: with three entries and five surfaces, three are
// renewed.
void ModelDrawState::RefreshSurfaces(ModelDrawState* state) {
    if (!state->model) return;
    int n = state->entry_count < (int)state->model->surfaces.size() ? state->entry_count
                                                                    : (int)state->model->surfaces.size();
    for (int i = 0; i < n; ++i) {
        ModelSurface* surface = state->model->surfaces[(size_t)i];
        // Comes before the buffer pointers are read below, so that the entry gets the buffers as
        // they stand after the build.
        surface->BuildVertexBuffers();
        ModelDrawSurface& e = state->entries[i];
        e.surface = surface;
        e.material = surface->material;
        e.effect = surface->material ? surface->material->effect : nullptr;
        e.vertex_buffer = surface->current_vertex_buffer;
        e.index_buffer = surface->index_buffer;
    }
}

// Replaces the effect that Init took from the material with one chosen for this use: skinned when
// the state has a pose, and lit as asked. It works from the surface and material stored in the
// entries, so those must be current before the call.
void ModelDrawState::BindShaderEffects(ModelDrawState* state, bool lit) {
    if (!state->model) return;
    int n = state->entry_count < (int)state->model->surfaces.size() ? state->entry_count
                                                                    : (int)state->model->surfaces.size();
    bool skinned = state->pose != nullptr;
    int poseBones = skinned ? (int)state->pose->bone_poses.size() : 0;
    for (int i = 0; i < n; ++i) {
        ModelDrawSurface& e = state->entries[i];
        ShaderEffect* effect = ShaderEffectManager::FindMaterialEffect(e.material, skinned, lit);
        // A skinned material effect serves only poses whose bones its matrix array covers.
        auto* material = dynamic_cast<ShaderEffectModelSurfaceMaterial*>(effect);
        // Effects of another class give a null cast and skip the bone test. A pose of 60 bones
        // against an effect with a bone_count of 50 leaves the entry without an effect, and
        // ModelSurface::Draw then skips it.
        if (skinned && material && material->skinned && poseBones > material->bone_count) effect = nullptr;
        e.effect = effect;
        ModelSurface* surface = e.surface;
        // A missing index buffer is the sign that the surface's buffers are not built yet. The
        // simple vertices are refilled first so that they agree with the positions when the build
        // runs.
        if (surface && !surface->index_buffer) {
            RefillSimpleVertices(surface);
            surface->BuildVertexBuffers();
        }
        vq_vertex_buffer_t* buffer = nullptr;
        // The vertex format comes from the effect, so an entry without an effect has no buffer to
        // choose and gets null.
        if (effect && surface) buffer = Model::GetVertexBufferForVertexFormat(surface, effect->GetVertexFormat());
        e.vertex_buffer = buffer;
        e.index_buffer = surface ? surface->index_buffer : nullptr;
    }
}

// ---- drawing ----

void Model::Draw(ModelDrawState* state) {
    // Entries and surfaces are paired by index, so the counts must match exactly. A state set up
    // before surfaces were added or removed draws nothing until Init runs again.
    if (!state || state->entry_count < 1 || state->entry_count != (int)surfaces.size()) return;
    for (int i = 0; i < state->entry_count; ++i) surfaces[(size_t)i]->Draw(&state->entries[i]);
}

// The buffers are built even when the entry is null or has no effect, since the build comes before
// that test. The rest runs in a fixed order: bind the effect, give it textures and constants, then
// draw.
void ModelSurface::Draw(ModelDrawSurface* entry) {
    if (!index_buffer) BuildVertexBuffers();
    if (!entry || !entry->effect) return;
    ShaderEffect* effect = entry->effect;
    if (!current_vertex_buffer)
        current_vertex_buffer = Model::GetVertexBufferForVertexFormat(this, effect->GetVertexFormat());
    effect->Bind();
    effect->BindMaterialTextures(entry->material);
    effect->SetInstanceConstants(entry);
    effect->DrawSurface(entry);
    // Takes the shader off again, so that later drawing without an effect, such as DrawSimple,
    // does not run through it.
    if (G() && G()->SetShader) G()->SetShader(nullptr);
}

// Draws surfaces that have a diffuse bitmap and skips the others. No pose, lighting or world
// matrix from a ModelDrawState takes part.
void Model::DrawSimple() {
    vq_graphics_api_t* g = G();
    if (!g) return;
    for (ModelSurface* s : surfaces) {
        ModelSurfaceMaterial* m = s->material;
        vq_bitmap_t* bitmap = m ? m->textures[ModelSurfaceMaterial::SLOT_DIFFUSE_MAP].bitmap : nullptr;
        if (!bitmap) continue;
        if (!s->index_buffer) s->BuildVertexBuffers();
        if (g->SetBlend) g->SetBlend(m->blend_mode);
        if (g->SetTexture) g->SetTexture(0, bitmap);
        if (g->DrawVertexBuffer) g->DrawVertexBuffer(s->vertex_buffers[0], s->index_buffer);
    }
}

// A second pass over the same geometry for surfaces with a glow bitmap. It differs from DrawSimple
// in the texture slot and in using one fixed blend mode instead of the material's own.
void Model::DrawGlow() {
    vq_graphics_api_t* g = G();
    if (!g) return;
    for (ModelSurface* s : surfaces) {
        ModelSurfaceMaterial* m = s->material;
        vq_bitmap_t* bitmap = m ? m->textures[ModelSurfaceMaterial::SLOT_GLOW_MAP].bitmap : nullptr;
        if (!bitmap) continue;
        if (!s->index_buffer) s->BuildVertexBuffers();
        if (g->SetBlend) g->SetBlend(2);
        if (g->SetTexture) g->SetTexture(0, bitmap);
        if (g->DrawVertexBuffer) g->DrawVertexBuffer(s->vertex_buffers[0], s->index_buffer);
    }
}

void Model::DrawBoundingBox() const {
    CullNone();
    float corners[8][3];
    for (int i = 0; i < 8; ++i) {
        // The three bits of i choose the larger or smaller bound per axis: corner 5 (binary 101)
        // is max x, min y, max z.
        corners[i][0] = (i & 1) ? bbox_max[0] : bbox_min[0];
        corners[i][1] = (i & 2) ? bbox_max[1] : bbox_min[1];
        corners[i][2] = (i & 4) ? bbox_max[2] : bbox_min[2];
    }
    for (int i = 0; i < 8; ++i) {
        for (int j = 0; j < 8; ++j) {
            if (i == j) continue;
            int agree = 0;
            // Two corners share an edge when exactly two coordinates agree: corners 0 and 1 differ
            // in x alone. The loops meet a pair in both orders, so the twelve edges of a box are
            // drawn twice.
            for (int k = 0; k < 3; ++k) agree += fabsf(corners[i][k] - corners[j][k]) < 1e-6f;
            if (agree == 2) Line(corners[i], corners[j], 0xFFFFFFFFu);
        }
    }
}

void Model::DrawNormals(float r, float g, float b, float a) const {
    CullNone();
    uint32_t colour = PackDrawColor(r, g, b, a);
    for (const ModelSurface* s : surfaces) {
        if (!s->positions || !s->normals) continue;
        for (int v = 0; v < s->vertex_count; ++v) {
            const float* p = s->positions + v * 3;
            const float* n = s->normals + v * 3;
            float e[3] = {p[0] + 16.0f * n[0], p[1] + 16.0f * n[1], p[2] + 16.0f * n[2]};
            Line(p, e, colour);
        }
    }
}

void Model::DrawWireframe(float r, float g, float b, float a) const {
    CullNone();
    uint32_t colour = PackDrawColor(r, g, b, a);
    for (const ModelSurface* s : surfaces) {
        if (!s->simple_vertices || !s->indices) continue;
        // The bound leaves out an incomplete last triangle: with seven indices, k takes 0 and 3,
        // and the seventh index is not used.
        for (int k = 0; k + 2 < s->index_count; k += 3) {
            int i0 = s->indices[k], i1 = s->indices[k + 1], i2 = s->indices[k + 2];
            // Skips triangles that point past the vertices, which would read outside
            // simple_vertices. The upper bound is enough because the stored indices are unsigned
            // 16-bit values.
            if (i0 >= s->vertex_count || i1 >= s->vertex_count || i2 >= s->vertex_count) continue;
            const ModelSimpleVertex* v = s->simple_vertices;
            float p0[3] = {v[i0].x, v[i0].y, v[i0].z}, p1[3] = {v[i1].x, v[i1].y, v[i1].z},
                  p2[3] = {v[i2].x, v[i2].y, v[i2].z};
            Line(p0, p1, colour);
            Line(p1, p2, colour);
            Line(p0, p2, colour);
        }
    }
}

void Model::DrawSkeleton(SkeletonPose* pose, const float matrix[16]) {
    if (!pose || !skeleton || pose->bone_poses.empty()) return;
    CullNone();
    skeleton->LinkBones();
    // Must run before the W matrices are read: the drawing below takes bone positions and axes
    // from them. The bones are linked first.
    pose->UpdateTransforms(matrix);
    size_t n = pose->bone_poses.size();
    for (size_t i = 0; i < n; ++i) {
        const float* W = pose->bone_poses[i].W;
        float t[3] = {W[3], W[7], W[11]};
        // W is row-major, so elements 3, 7 and 11 are the bone's position and a column is one of
        // its axes. The red line runs 8 units against the x axis, while green and blue run along y
        // and z.
        float x[3] = {t[0] - 8.0f * W[0], t[1] - 8.0f * W[4], t[2] - 8.0f * W[8]};
        float y[3] = {t[0] + 8.0f * W[1], t[1] + 8.0f * W[5], t[2] + 8.0f * W[9]};
        float z[3] = {t[0] + 8.0f * W[2], t[1] + 8.0f * W[6], t[2] + 8.0f * W[10]};
        Line(t, x, 0xFFFF0000u);
        Line(t, y, 0xFF00FF00u);
        Line(t, z, 0xFF0000FFu);
    }
    for (size_t i = 0; i < n; ++i) {
        int parent = pose->bone_poses[i].parent;
        // Root bones have no parent, and a parent number outside the pose would read past its end.
        // Neither gets a connecting line.
        if (parent < 0 || (size_t)parent >= n) continue;
        const float* W = pose->bone_poses[i].W;
        const float* P = pose->bone_poses[(size_t)parent].W;
        float a[3] = {W[3], W[7], W[11]}, b[3] = {P[3], P[7], P[11]};
        Line(a, b, 0xFFFFFFFFu);
    }
    vq_font_t* font = RenderSettings::GetDefaultFont();
    vq_graphics_api_t* g = G();
    if (!font || !g || !g->DrawText) return;
    // Names come from the skeleton and positions from the pose, matched by index. The two may
    // differ in length, so the loop stops at the shorter one.
    for (size_t i = 0; i < n && i < skeleton->bones.size(); ++i) {
        const float* W = pose->bone_poses[i].W;
        float x = W[3], y = W[7], z = W[11], scale = 0.1f, angle = 0.0f;
        if (g->SetTextTransform) g->SetTextTransform(&scale, &scale, &angle);
        if (g->SetDepth) g->SetDepth(&z);
        g->DrawText(font, &x, &y, "%s", skeleton->bones[i].name.Get());
    }
}
