/*
 * Keeps one placed copy of a shared model: its transform, tint, pose, private vertex copies and
 * graphics buffers. Setters store a change and clear the prepared flag, and Update then rebuilds
 * what the draw calls need. On the CPU path that means moving or skinning vertices into world
 * space, lighting them into packed vertex colours and uploading them. On the GPU path Update only
 * gathers lights and bone matrices, and the skinning shader does the rest at draw time. Drawing
 * uses what the last Update left behind, so Update has to come first. SetModel acquires the model
 * reference, pose and vertex memory, and Release gives them back.
 */
#include "render/ModelInstance.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/Log.h"
#include "core/MathUtil.h"
#include "core/Threading.h"
#include "core/vq_api.h"
#include "graphics/GraphicsTypes.h"
#include "render/CombinedModel.h"
#include "render/ModelDrawState.h"
#include "render/RenderSettings.h"
#include "render/ShaderEffect.h"

ModelInstanceStatistics ModelInstance::statistics;

namespace {

vq_graphics_api_t* G() { return vq ? vq->graphics : nullptr; }

// Matrices are row-major with the translation in elements 3, 7 and 11. The result is built in a
// local array first, so out may be the same array as p.
void TransformPoint(const float m[16], const float p[3], float out[3]) {
    float r[3];
    for (int row = 0; row < 3; ++row)
        r[row] = m[row * 4] * p[0] + m[row * 4 + 1] * p[1] + m[row * 4 + 2] * p[2] + m[row * 4 + 3];
    memcpy(out, r, sizeof r);
}

// Leaves out the translation, since a direction has no position. The result is not normalised: a
// matrix that scales by 2 returns a normal of length 2.
void TransformNormal(const float m[16], const float n[3], float out[3]) {
    float r[3];
    for (int row = 0; row < 3; ++row) r[row] = m[row * 4] * n[0] + m[row * 4 + 1] * n[1] + m[row * 4 + 2] * n[2];
    memcpy(out, r, sizeof r);
}

// A difference equal to the tolerance already counts as a change. A NaN fails the comparison and
// so never counts as one.
bool Differs(const float* a, const float* b, int n, float tolerance) {
    for (int i = 0; i < n; ++i)
        if (fabsf(a[i] - b[i]) >= tolerance) return true;
    return false;
}

// Truncates rather than rounds: 0.5 gives 127. The input must lie in 0..1, because the mask wraps
// larger values: 1.5 becomes 382 and comes out as 126.
uint32_t PackByte(float v) { return (uint32_t)(int)(v * 255.0f) & 0xFF; }

// Both the size of the per-thread scratch array in CollectLights and the cap passed to the light
// query, so the query has room for every light it may return.
const int kMaximumLightsInRange = 1024;

}  // namespace

// lit is set here and not in Reset, so a SetLit choice survives Release and the next SetModel.
ModelInstance::ModelInstance() : model(nullptr), pose(nullptr), lit(true) { Reset(); }

ModelInstance::~ModelInstance() { Release(); }

// Overwrites the pointers without freeing anything, and leaves the surface array alone. Release
// must therefore free what they own before it calls this.
void ModelInstance::Reset() {
    model = nullptr;
    pose = nullptr;
    for (int k = 0; k < 4; ++k) {
        scale[k] = 1.0f;
        colour[k] = 1.0f;
        add_colour[k] = 0.0f;
        glow_colour[k] = 1.0f;
        fog_colour[k] = 0.0f;
        pass_flags[k] = true;
    }
    lighting.refresh = 0;
    IdentityMatrix4x4(world_matrix);
    has_colour = has_add_colour = false;
    is_static = false;
    allow_gpu_skinning = false;
    gpu_skinned = false;
    skinning_enabled = true;
    glow_flag = true;
    alpha_discard = false;
    ignores_occlusion = false;
    fog = false;
    fog_range[0] = fog_range[1] = 0.0f;
    prepared = false;
    pose_dirty = false;
    final_pose = false;
    opaque_drawn = false;
    last_hit_time = 0;
    sphere_centre[0] = sphere_centre[1] = sphere_centre[2] = 0.0f;
    sphere_radius = 0.0f;
    combined_model = nullptr;
    owner = nullptr;
}

// Attaching the model already held only restores the default look and updates is_static: pose,
// buffers and the GPU skinning choice stay as they were. A null model releases the current one and
// leaves the instance empty.
void ModelInstance::SetModel(Model* m, bool isStatic, bool allowGpuSkinning) {
    skinning_enabled = true;
    is_static = isStatic;
    for (int k = 0; k < 4; ++k) glow_colour[k] = 1.0f;
    SetAddColor(0, 0, 0, 0);
    SetColor(1, 1, 1, 1);
    fog = false;
    glow_flag = true;
    if (m == model) return;
    if (model) Release();
    // Release ends in Reset, which clears this flag, so it is stored a second time.
    is_static = isStatic;
    model = m;
    if (!model) return;
    // The instance holds one reference to its model (given back by Release).
    ++model->reference_count;
    allow_gpu_skinning = allowGpuSkinning;
    // GPU skinning needs the caller's consent, a skeleton, at least one vertex weight and the
    // engine setting. If one is missing, the instance takes the CPU path in Update and in every
    // draw call.
    gpu_skinned = allowGpuSkinning && model->skeleton && model->GetVertexWeightCount() >= 1 &&
                  RenderSettings::GetEngineSetting("gpu_skinning");
    glow_flag = model->HasGlowMap();
    pass_flags[0] = true;
    pass_flags[1] = model->HasTransparentSurface();
    pass_flags[2] = false;
    pass_flags[3] = model->HasGlowMap();
    float identity[16];
    IdentityMatrix4x4(identity);
    // Force the store: the identity may equal the reset transform.
    world_matrix[0] = 2.0f;
    // This also computes the bounding sphere, which is why the model pointer has to be set before
    // this point.
    SetTransform(identity);
    prepared = false;
    surfaces.reserve(model->surfaces.size());
    for (ModelSurface* s : model->surfaces) {
        ModelInstanceSurface is = {};
        is.surface = s;
        int n = s->vertex_count > 0 ? s->vertex_count : 0;
        // The extra element keeps the request above zero bytes, so a null result means that the
        // allocation failed and not that the surface is empty. vertex_count then drops to 0.
        is.vertices = (ModelSimpleVertex*)calloc((size_t)n + 1, sizeof(ModelSimpleVertex));
        is.vertex_count = is.vertices ? n : 0;
        is.normals = (float*)calloc((size_t)n * 3 + 1, sizeof(float));
        ModelSurfaceMaterial* material = s->material;
        bool hasGlow = material && material->textures[ModelSurfaceMaterial::SLOT_GLOW_MAP].bitmap;
        bool hasDiffuse = material && material->textures[ModelSurfaceMaterial::SLOT_DIFFUSE_MAP].bitmap;
        // 1 means no glow map, 2 a glow map alone, 3 a glow map together with a diffuse map.
        is.kind = !hasGlow ? 1 : (hasDiffuse ? 3 : 2);
        // Transforming and lighting write only position and colour, so whatever else a vertex
        // carries comes from this copy.
        if (s->simple_vertices && is.vertices) memcpy(is.vertices, s->simple_vertices, sizeof(ModelSimpleVertex) * n);
        surfaces.push_back(is);
    }
    if (model->skeleton) {
        // The instance owns this pose and deletes it in Release. Marking it dirty makes the first
        // Update compute the bones.
        pose = model->skeleton->CreatePose();
        pose_dirty = true;
    }
}

// The combined model is told first, while the surfaces and the model are still intact. The model
// reference goes back last, after the pose that points at the model's skeleton is gone, and Reset
// then clears the stale pointers.
void ModelInstance::Release() {
    // A released instance leaves the combined model that drew it.
    if (combined_model) combined_model->RemoveInstance(this);
    vq_graphics_api_t* g = G();
    for (ModelInstanceSurface& s : surfaces) {
        free(s.vertices);
        free(s.normals);
        if (s.vertex_buffer && g && g->FreeVertexBuffer) g->FreeVertexBuffer(s.vertex_buffer);
        if (s.index_buffer && g && g->FreeIndexBuffer) g->FreeIndexBuffer(s.index_buffer);
    }
    // The surface array goes too: a pooled actor's released instance holds no memory until its
    // next model is attached.
    std::vector<ModelInstanceSurface>().swap(surfaces);
    delete pose;
    pose = nullptr;
    if (model) ModelManager::ReleaseModel(ModelManager::Get(), model);
    Reset();
}

// The radius is scaled by the length of the matrix's first column, so scaling is taken to be
// uniform. A first column of (2, 0, 0) doubles the radius, whatever the other two axes do.
void ModelInstance::SphereFromModel() {
    if (!model) return;
    TransformPoint(world_matrix, model->sphere_centre, sphere_centre);
    const float* m = world_matrix;
    sphere_radius = model->sphere_radius * sqrtf(m[0] * m[0] + m[4] * m[4] + m[8] * m[8]);
}

// Changes of up to 0.001 per element are ignored. The comparison is with the last stored matrix,
// not the last one passed in, so slow drift is not lost: with steps of 0.0004 the third call sees
// 0.0012 and stores it.
void ModelInstance::SetTransform(const float world[16]) {
    bool changed = false;
    for (int i = 0; i < 16 && !changed; ++i) changed = fabsf(world[i] - world_matrix[i]) > 0.001f;
    if (!changed) return;
    pose_dirty = true;
    memcpy(world_matrix, world, sizeof world_matrix);
    prepared = false;
    SphereFromModel();
}

// Makes the next Update redo the bones and vertices although the matrix is the same, which
// SetTransform alone would skip.
void ModelInstance::InvalidateTransform() {
    prepared = false;
    pose_dirty = true;
}

// Starts again from the model's own sphere on each call, so the result cannot grow from one call
// to the next. With includePose it is widened to enclose the posed bones too.
void ModelInstance::UpdateBoundingSphere(bool includePose) {
    if (!model) return;
    SphereFromModel();
    if (!includePose || !pose) return;
    // pose_dirty stays set on purpose of the later Update: only the bone matrices are refreshed
    // here, and the vertices still have to be skinned from them.
    if (pose_dirty) pose->UpdateTransforms(world_matrix);
    pose->UpdateBounds(true);
    const float* b = pose->sphere_centre;
    // The pose sphere is enlarged by a tenth before the merge.
    float rb = pose->sphere_radius * 1.1f, ra = sphere_radius;
    float d3[3] = {b[0] - sphere_centre[0], b[1] - sphere_centre[1], b[2] - sphere_centre[2]};
    float d = sqrtf(d3[0] * d3[0] + d3[1] * d3[1] + d3[2] * d3[2]);
    // True when neither sphere contains the other. The new sphere spans the two far ends of the
    // line through both centres. Radius 1 at x = 0 and radius 2 at x = 3 give ends -1 and 5, so
    // centre 2 and radius (3 + 1 + 2) / 2 = 3.
    if (d > fabsf(rb - ra)) {
        // Centres this close give no usable direction, and the division by d below would blow up.
        if (d <= 0.000001f) return;
        float from[3], to[3];
        for (int k = 0; k < 3; ++k) {
            float u = d3[k] / d;
            from[k] = sphere_centre[k] - u * ra;
            to[k] = b[k] + u * rb;
        }
        for (int k = 0; k < 3; ++k) sphere_centre[k] = (from[k] + to[k]) * 0.5f;
        // Here one sphere lies inside the other. If the pose sphere is the larger it replaces the
        // model's, otherwise the model's sphere already covers both.
        sphere_radius = (d + ra + rb) * 0.5f;
    } else if (rb > ra) {
        memcpy(sphere_centre, b, sizeof sphere_centre);
        sphere_radius = rb;
    }
}

// Gives an axis-aligned box around the model's own box after scale and world_matrix. The pose is
// not considered, so an animated limb may reach outside it. Without a model or surfaces the box
// collapses to the origin.
void ModelInstance::GetWorldBounds(float outMin[3], float outMax[3]) const {
    if (!model || surfaces.empty()) {
        for (int k = 0; k < 3; ++k) outMin[k] = outMax[k] = 0.0f;
        return;
    }
    float centre[3], half[3];
    for (int k = 0; k < 3; ++k) {
        centre[k] = (model->bbox_min[k] + model->bbox_max[k]) * 0.5f * scale[k];
        half[k] = (model->bbox_max[k] - model->bbox_min[k]) * 0.5f * fabsf(scale[k]);
    }
    float c[3];
    TransformPoint(world_matrix, centre, c);
    for (int row = 0; row < 3; ++row) {
        // Absolute matrix entries give the reach of the turned box along each world axis. For half
        // sizes (2, 1, 0) turned 90 degrees about z, the x reach becomes 1 and the y reach 2.
        float e = fabsf(world_matrix[row * 4]) * half[0] + fabsf(world_matrix[row * 4 + 1]) * half[1] +
                  fabsf(world_matrix[row * 4 + 2]) * half[2];
        outMin[row] = c[row] - e;
        outMax[row] = c[row] + e;
    }
}

// ---- colours and the hit flash ----

void ModelInstance::SetColor(float r, float g, float b, float a) {
    float c[4] = {r, g, b, a}, white[4] = {1, 1, 1, 1};
    if (!Differs(c, colour, 4, 0.000001f)) return;
    memcpy(colour, c, sizeof colour);
    prepared = false;
    has_colour = Differs(colour, white, 4, 0.000001f);
}

// This colour is added to the stage ambient before the lights, whereas the SetColor tint
// multiplies the finished result.
void ModelInstance::SetAddColor(float r, float g, float b, float a) {
    float c[4] = {r, g, b, a}, none[4] = {0, 0, 0, 0};
    if (!Differs(c, add_colour, 4, 0.000001f)) return;
    memcpy(add_colour, c, sizeof add_colour);
    prepared = false;
    has_add_colour = Differs(add_colour, none, 4, 0.000001f);
}

void ModelInstance::FlashHit() { FlashHit(RenderSettings::GetStageTime()); }

// A new flash starts only when more than 150 ms have passed since the last. Of hits at 1000, 1100
// and 1200, the second is ignored and the third restarts the flash. The signed difference also
// ignores a time earlier than the stored one.
void ModelInstance::FlashHit(uint32_t now) {
    if ((int32_t)(now - last_hit_time) > 150) last_hit_time = now;
}

float ModelInstance::GetHitFlashIntensity() const { return GetHitFlashIntensity(RenderSettings::GetStageTime()); }

// Fades in a straight line over 200 ms: 25 after 100 ms, about 0.25 after 199 ms, then 0. A
// last_hit_time of 0 means that no hit has been recorded.
float ModelInstance::GetHitFlashIntensity(uint32_t now) const {
    if (last_hit_time == 0 || last_hit_time >= now) return 0.0f;
    uint32_t d = now - last_hit_time;
    if ((float)d * 0.001f >= 0.2f) return 0.0f;
    return 50.0f - 0.25000003f * (float)d;
}

// ---- preparation ----

void ModelInstance::Update(bool upload) {
    if (!model) return;
    if (pose_dirty) prepared = false;
    if (prepared) return;
    prepared = true;
    if (gpu_skinned) {
        CollectLights();
        UpdateSkinning();
        return;
    }
    TransformVertices();
    ComputeVertexLighting();
    if (upload) {
        if (VQ_Threading_IsMainThread())
            UploadVertexData();
        else
            prepared = false;
    }
}

// Reads the model's shared positions each time, not the previous output, so repeated transforms do
// not pile up rounding errors.
void ModelInstance::RigidTransform() {
    for (ModelInstanceSurface& is : surfaces) {
        ModelSurface* s = is.surface;
        if (!s->positions || !is.vertices) continue;
        for (int v = 0; v < s->vertex_count; ++v) {
            float p[3];
            TransformPoint(world_matrix, s->positions + v * 3, p);
            is.vertices[v].x = p[0];
            is.vertices[v].y = p[1];
            is.vertices[v].z = p[2];
            if (s->normals) TransformNormal(world_matrix, s->normals + v * 3, is.normals + v * 3);
        }
    }
}

// Does nothing unless the pose is dirty. On the GPU path it stops after the bone matrices, since
// the shader moves the vertices. On the CPU path each vertex becomes the weighted sum of its
// positions under the bones that pull on it.
void ModelInstance::UpdateSkinning() {
    if (!pose || pose->bone_poses.empty() || !pose_dirty) return;
    prepared = false;
    pose->skeleton = model ? model->skeleton : pose->skeleton;
    // The world matrix goes into the bone matrices here, so the skinned sums below are used as
    // world positions with no further transform.
    pose->UpdateTransforms(world_matrix);
    pose_dirty = false;
    if (gpu_skinned) {
        ++statistics.gpu_skinned_updates;
        return;
    }
    ++statistics.cpu_skinned_updates;
    const int bones = (int)pose->bone_poses.size();
    for (ModelInstanceSurface& is : surfaces) {
        ModelSurface* s = is.surface;
        if (!s->positions || !is.vertices) continue;
        // A surface without weights follows the world matrix as a rigid part, even though the
        // model has a skeleton.
        if (s->weight_count <= 0 || !s->weights) {
            for (int v = 0; v < s->vertex_count; ++v) {
                float p[3];
                TransformPoint(world_matrix, s->positions + v * 3, p);
                is.vertices[v].x = p[0];
                is.vertices[v].y = p[1];
                is.vertices[v].z = p[2];
                if (s->normals) TransformNormal(world_matrix, s->normals + v * 3, is.normals + v * 3);
            }
            continue;
        }
        // The weight loop only adds, so last frame's positions and normals must be cleared first.
        for (int v = 0; v < s->vertex_count; ++v) is.vertices[v].x = is.vertices[v].y = is.vertices[v].z = 0.0f;
        memset(is.normals, 0, sizeof(float) * 3 * (size_t)s->vertex_count);
        // A vertex pulled to x = 10 with weight 0.75 and to x = 14 with weight 0.25 ends at 7.5 +
        // 3.5 = 11. The sums are not divided by the total weight, so a vertex whose weights fall
        // short of 1 is drawn towards the world origin.
        for (int k = 0; k < s->weight_count; ++k) {
            const ModelVertexWeight& w = s->weights[k];
            // A weight naming a vertex or bone that does not exist adds nothing.
            if (w.vertex >= s->vertex_count || w.bone >= bones) continue;
            const float* S = pose->bone_poses[w.bone].S;
            const float* p = s->positions + w.vertex * 3;
            ModelSimpleVertex& out = is.vertices[w.vertex];
            out.x += w.weight * (S[0] * p[0] + S[1] * p[1] + S[2] * p[2] + S[3]);
            out.y += w.weight * (S[4] * p[0] + S[5] * p[1] + S[6] * p[2] + S[7]);
            out.z += w.weight * (S[8] * p[0] + S[9] * p[1] + S[10] * p[2] + S[11]);
            if (s->normals) {
                const float* n = s->normals + w.vertex * 3;
                float* o = is.normals + w.vertex * 3;
                o[0] += w.weight * (S[0] * n[0] + S[1] * n[1] + S[2] * n[2]);
                o[1] += w.weight * (S[4] * n[0] + S[5] * n[1] + S[6] * n[2]);
                o[2] += w.weight * (S[8] * n[0] + S[9] * n[1] + S[10] * n[2]);
            }
        }
    }
}

// With a pose but skinning switched off, the vertices keep the values they had last.
void ModelInstance::TransformVertices() {
    if (!pose) {
        RigidTransform();
        return;
    }
    if (skinning_enabled && RenderSettings::GetEngineSetting("enabled_skinning")) UpdateSkinning();
}

// An unlit instance collects no lights, which leaves it with ambient, added colour and tint only.
void ModelInstance::SetLit(bool on) {
    if (lit == on) return;
    lit = on;
    prepared = false;
}

// Rebuilds the list of lights that both paths use, taking sphere_centre and sphere_radius as the
// place to search. An unlit instance, or a dynamic one with fog, ends with an empty list.
void ModelInstance::CollectLights() {
    lights.clear();
    if (!lit || (!is_static && fog)) return;
    // Scratch memory kept per thread, so instances updated on different threads do not share it
    // and the array is not allocated anew on each call.
    static thread_local std::vector<ModelLight> found;
    if (found.size() < (size_t)kMaximumLightsInRange) found.resize(kMaximumLightsInRange);
    int n = ModelLighting::LightsInRange(found.data(), kMaximumLightsInRange, sphere_centre, sphere_radius);
    // Keep the lights that affect this kind of instance; removal swaps the last entry in.
    for (int i = 0; i < n;) {
        bool keep = is_static ? found[i].affects_static : found[i].affects_dynamic;
        if (keep) {
            ++i;
            continue;
        }
        // i does not advance here, because the entry just moved in has not been tested yet.
        found[i] = found[--n];
    }
    if (!is_static) {
        // Only dynamic instances have a light limit. When there are too many, those with the
        // smallest ranking key are kept.
        int limit = RenderSettings::GetEngineSettingInt("max_lights_per_dynamic_actor");
        if (limit < 0) limit = 0;
        if (n > limit) {
            // Rank the first 16 by squared distance over squared radius (a stable insertion sort).
            int m = n < 16 ? n : 16;
            float key[16];
            for (int i = 0; i < m; ++i) {
                const float* p = found[i].position;
                float d2 = 0.0f;
                for (int k = 0; k < 3; ++k) d2 += (p[k] - sphere_centre[k]) * (p[k] - sphere_centre[k]);
                float r2 = found[i].radius * found[i].radius;
                // Distance counts relative to the light's reach. A light 100 away with radius 200
                // scores 0.25 and beats one 50 away with radius 50, which scores 1. A zero radius
                // sorts last and avoids a division by zero.
                key[i] = r2 > 0.0f ? d2 / r2 : INFINITY;
            }
            for (int i = 1; i < m; ++i) {
                ModelLight light = found[i];
                float k = key[i];
                int j = i - 1;
                for (; j >= 0 && key[j] > k; --j) {
                    found[j + 1] = found[j];
                    key[j + 1] = key[j];
                }
                found[j + 1] = light;
                key[j + 1] = k;
            }
            n = limit;
        }
    }
    // Directional lights have no position and always pass. Point and spot lights must overlap the
    // bounding sphere: with sphere radius 10 and light radius 90, a centre distance of 100 or more
    // drops the light.
    for (int i = 0; i < n; ++i) {
        const ModelLight& light = found[i];
        if (light.type == ModelLight::DIRECTIONAL) {
            lights.push_back(light);
        } else if (light.type == ModelLight::POINT || light.type == ModelLight::SPOT) {
            float d2 = 0.0f;
            for (int k = 0; k < 3; ++k)
                d2 += (light.position[k] - sphere_centre[k]) * (light.position[k] - sphere_centre[k]);
            float reach = sphere_radius + light.radius;
            if (d2 < reach * reach) lights.push_back(light);
        }
    }
}

// The order matters: SetVertexColors overwrites the old colours, each light adds to them, and the
// tint comes last so that it scales the lit result. With lighting disabled the vertex colours stay
// untouched.
void ModelInstance::ComputeVertexLighting() {
    if (!RenderSettings::GetEngineSetting("enabled_lighting")) return;
    CollectLights();
    float ambient[4];
    RenderSettings::GetStageAmbient(ambient);
    float base[4];
    for (int k = 0; k < 4; ++k) base[k] = ClampUnit(ambient[k] + add_colour[k]);
    SetVertexColors(base);
    for (const ModelLight& light : lights) ApplyLight(light);
    if (has_colour) ApplyMultiplyColor(colour);
}

// Packs alpha in the top byte, then red, green and blue: (1, 0.5, 0, 1) becomes 0xFFFF7F00.
// Self-illuminated surfaces start at full white instead and are skipped by the lights.
void ModelInstance::SetVertexColors(const float c[4]) {
    uint32_t packed = (PackByte(c[3]) << 24) | (PackByte(c[0]) << 16) | (PackByte(c[1]) << 8) | PackByte(c[2]);
    for (ModelInstanceSurface& is : surfaces) {
        bool selfLit = is.surface->material && is.surface->material->self_illuminated;
        for (int v = 0; v < is.surface->vertex_count && is.vertices; ++v)
            is.vertices[v].colour = selfLit ? 0xFFFFFFFFu : packed;
    }
}

namespace {

void AddLightColour(uint32_t* colour, float I, const float light[4]) {
    *colour = ModelLighting_AddColour(*colour, I, light);
}

bool SelfLit(const ModelInstanceSurface& is) { return is.surface->material && is.surface->material->self_illuminated; }

}  // namespace

// Decides for the whole instance whether a light applies, before the per-vertex work. Only point
// lights get the shadow test, so an instance is either fully lit or fully shadowed by one.
void ModelInstance::ApplyLight(const ModelLight& light) {
    if (light.type == ModelLight::DIRECTIONAL) {
        ApplyDirectionalLight(light);
        return;
    }
    if (light.type != ModelLight::POINT && light.type != ModelLight::SPOT) return;
    float d2 = 0.0f;
    for (int k = 0; k < 3; ++k) d2 += (light.position[k] - sphere_centre[k]) * (light.position[k] - sphere_centre[k]);
    float reach = light.radius + sphere_radius;
    if (d2 > reach * reach) return;
    if (light.type == ModelLight::SPOT) {
        ApplySpotLight(light);
        return;
    }
    if (light.cast_shadows && !ignores_occlusion) {
        // The test line runs from 30 units off the instance towards the light to just short of it.
        float dx = light.position[0] - world_matrix[3], dy = light.position[1] - world_matrix[7];
        float length = sqrtf(dx * dx + dy * dy);
        // A light straight above or below has no direction in the plane. dx and dy then stay 0 and
        // both ends are the instance or light position.
        if (length > 0.0f) {
            dx /= length;
            dy /= length;
        }
        float from[2] = {world_matrix[3] + 30.0f * dx, world_matrix[7] + 30.0f * dy};
        float to[2] = {light.position[0] - dx, light.position[1] - dy};
        if (ModelLighting::LineBlocked(owner, from, to)) return;
    }
    ApplyPointLight(light);
}

// Vertices are already in world space, as is the light position, so the two can be compared
// directly. The falloff is scaled by 255 to match the byte channels of the packed colour.
void ModelInstance::ApplyPointLight(const ModelLight& light) {
    for (ModelInstanceSurface& is : surfaces) {
        if (SelfLit(is) || !is.vertices) continue;
        for (int v = 0; v < is.surface->vertex_count; ++v) {
            const float p[3] = {is.vertices[v].x, is.vertices[v].y, is.vertices[v].z};
            float I = ModelLighting::PointFalloff(light, p, is.normals + v * 3) * 255.0f;
            if (I > 0.0f) AddLightColour(&is.vertices[v].colour, I, light.colour);
        }
    }
}

// Brightness depends on the normal alone, so no vertex position is read.
void ModelInstance::ApplyDirectionalLight(const ModelLight& light) {
    for (ModelInstanceSurface& is : surfaces) {
        if (SelfLit(is) || !is.vertices) continue;
        for (int v = 0; v < is.surface->vertex_count; ++v) {
            float I = ModelLighting::DirectionalFalloff(light, is.normals + v * 3) * 255.0f;
            if (I > 0.0f) AddLightColour(&is.vertices[v].colour, I, light.colour);
        }
    }
}

void ModelInstance::ApplySpotLight(const ModelLight& light) {
    for (ModelInstanceSurface& is : surfaces) {
        if (SelfLit(is) || !is.vertices) continue;
        for (int v = 0; v < is.surface->vertex_count; ++v) {
            const float p[3] = {is.vertices[v].x, is.vertices[v].y, is.vertices[v].z};
            float I = ModelLighting::SpotFalloff(light, p, is.normals + v * 3) * 255.0f;
            if (I > 0.0f) AddLightColour(&is.vertices[v].colour, I, light.colour);
        }
    }
}

// Scales the packed bytes and truncates: alpha 255 with factor 0.5 gives 127. Factors are clamped
// to 0..1, so a tint can darken but not brighten. Self-illuminated surfaces are tinted as well.
void ModelInstance::ApplyMultiplyColor(const float m[4]) {
    bool onlyAlpha = m[0] > 0.999f && m[1] > 0.999f && m[2] > 0.999f;
    if (onlyAlpha && m[3] > 0.999f) return;
    for (ModelInstanceSurface& is : surfaces) {
        for (int v = 0; v < is.surface->vertex_count && is.vertices; ++v) {
            uint32_t c = is.vertices[v].colour;
            uint32_t a = (uint32_t)(int)((float)(c >> 24) * ClampUnit(m[3])) & 0xFF;
            // With a white tint the colour bytes are kept bit for bit and only alpha is replaced,
            // which is the usual case for a plain fade.
            if (onlyAlpha) {
                is.vertices[v].colour = (a << 24) | (c & 0xFFFFFF);
                continue;
            }
            uint32_t r = (uint32_t)(int)((float)((c >> 16) & 0xFF) * ClampUnit(m[0])) & 0xFF;
            uint32_t g = (uint32_t)(int)((float)((c >> 8) & 0xFF) * ClampUnit(m[1])) & 0xFF;
            uint32_t b = (uint32_t)(int)((float)(c & 0xFF) * ClampUnit(m[2])) & 0xFF;
            is.vertices[v].colour = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
}

// Copies the instance's colours and collected lights into a draw state. Ambient is not clamped
// here, and its alpha is fixed at 1. Entries keep their own material colours unless the instance
// has a tint.
void ModelInstance::FillDrawLighting(ModelDrawState* state) const {
    if (!state) return;
    float ambient[4];
    RenderSettings::GetStageAmbient(ambient);
    ModelDrawLighting& l = state->lighting;
    l.ambient[0] = ambient[0] + add_colour[0];
    l.ambient[1] = ambient[1] + add_colour[1];
    l.ambient[2] = ambient[2] + add_colour[2];
    l.ambient[3] = 1.0f;
    if (has_colour) {
        for (int e = 0; e < state->entry_count && e < ModelDrawState::MAX_ENTRIES; ++e) {
            memcpy(state->entries[e].material_color, colour, sizeof colour);
            memcpy(state->entries[e].glow_color, glow_colour, sizeof glow_colour);
        }
    }
    memcpy(l.multiply_color, colour, sizeof colour);
    memcpy(l.glow_color, glow_colour, sizeof glow_colour);
    l.light_count = 0;
    for (const ModelLight& light : lights) {
        // The loop stops at 8 lights, and later ones in the list are left out.
        if (l.light_count >= 8) break;
        ModelDrawLight& out = l.lights[l.light_count++];
        memcpy(out.position_radius, light.position, sizeof light.position);
        out.position_radius[3] = light.radius;
        // Intensity is folded into the colour, as the draw light has no field of its own for it.
        // Alpha is passed on unscaled.
        for (int k = 0; k < 3; ++k) out.color[k] = light.colour[k] * light.intensity;
        out.color[3] = light.colour[3];
    }
}

// Refills the existing buffers when every surface has both of them at the right size. A single
// mismatch rebuilds them for all surfaces.
void ModelInstance::UploadVertexData() {
    vq_graphics_api_t* g = G();
    if (!g || !model) return;
    bool reuse = !surfaces.empty();
    for (const ModelInstanceSurface& is : surfaces) {
        if (!is.vertex_buffer || !is.index_buffer || (int)is.vertex_buffer->count != is.surface->vertex_count ||
            (int)is.index_buffer->count != is.surface->index_count)
            reuse = false;
    }
    if (reuse) {
        for (ModelInstanceSurface& is : surfaces) {
            if (!g->LockVertexBuffer || !g->LockVertexBuffer(is.vertex_buffer) || !is.vertex_buffer->mapped) continue;
            // Only vertices are copied again. The indices come from the shared model and do not
            // change from frame to frame.
            memcpy(is.vertex_buffer->mapped, is.vertices, sizeof(ModelSimpleVertex) * (size_t)is.surface->vertex_count);
            if (g->UnlockVertexBuffer) g->UnlockVertexBuffer(is.vertex_buffer);
        }
        return;
    }
    for (ModelInstanceSurface& is : surfaces) {
        if (is.index_buffer && g->FreeIndexBuffer) g->FreeIndexBuffer(is.index_buffer);
        if (is.vertex_buffer && g->FreeVertexBuffer) g->FreeVertexBuffer(is.vertex_buffer);
        // Cleared before the create calls, so a surface whose buffer is not created holds null and
        // DrawSurfaces passes over it.
        is.index_buffer = nullptr;
        is.vertex_buffer = nullptr;
    }
    // The usage is chosen only when buffers are created, so a later change of is_static has no
    // effect while the old buffers are being refilled.
    uint32_t usage = is_static && !model->skeleton ? 4 : 1;
    for (ModelInstanceSurface& is : surfaces) {
        ++statistics.buffer_creations;
        ModelSurface* s = is.surface;
        if (g->CreateIndexBuffer && s->indices && s->index_count > 0)
            is.index_buffer = g->CreateIndexBuffer(s->indices, (uint32_t)s->index_count, 4);
        if (g->CreateVertexBuffer && s->vertex_count > 0)
            is.vertex_buffer = g->CreateVertexBuffer(7, is.vertices, (uint32_t)s->vertex_count, usage);
    }
}

// ---- drawing ----

// which: 0 opaque surfaces, 1 transparent ones, 2 all; slot: the texture bound to stage 0.
void ModelInstance::DrawSurfaces(int slot, int which) {
    vq_graphics_api_t* g = G();
    if (!g) return;
    for (ModelInstanceSurface& is : surfaces) {
        ModelSurfaceMaterial* material = is.surface->material;
        vq_bitmap_t* bitmap = material ? material->textures[slot].bitmap : nullptr;
        // A surface without a texture (the built-in meshes) is opaque and drawn plain: with nothing
        // bound the stage samples white, so its vertex colours and lighting show.
        const bool transparent = material && bitmap && material->transparent;
        // The glow pass adds only the surfaces that have a glow map: a plain one would sample white
        // and light up in the glow colour from end to end.
        if (slot == ModelSurfaceMaterial::SLOT_GLOW_MAP && !bitmap) continue;
        if (which == 0 && transparent) continue;
        if (which == 1 && !transparent) continue;
        if (g->SetTexture) g->SetTexture(0, bitmap);
        if (is.vertex_buffer && is.index_buffer && g->DrawVertexBuffer)
            g->DrawVertexBuffer(is.vertex_buffer, is.index_buffer);
    }
}

// opaque_drawn tells the DrawTransparent that follows that the GPU path has already drawn the
// model.
void ModelInstance::DrawOpaque() {
    if (gpu_skinned) {
        DrawGpuSkinned(0);
        opaque_drawn = true;
        return;
    }
    if (G() && G()->SetBlend) G()->SetBlend(1);
    DrawSurfaces(ModelSurfaceMaterial::SLOT_DIFFUSE_MAP, 0);
}

void ModelInstance::DrawTransparent() {
    if (gpu_skinned) {
        // The GPU path draws every surface in both passes. Right after its solid draw, a model without
        // transparent surfaces that is not fading under the floor would put the same opaque colours
        // on the same depths again: that second draw, half the vertex work of a crowd, is left out.
        bool unchanged = opaque_drawn && !model->HasTransparentSurface() && GetSinkAlpha() >= 1.0f;
        opaque_drawn = false;
        if (unchanged) return;
        DrawGpuSkinned(1);
        return;
    }
    // No blend mode is set here, so the one in force at the call applies.
    DrawSurfaces(ModelSurfaceMaterial::SLOT_DIFFUSE_MAP, 1);
}

// Draws opaque and transparent surfaces in one go. The shader stays bound afterwards.
void ModelInstance::DrawAlphaDiscard() {
    if (gpu_skinned) {
        DrawGpuSkinned(1);
        return;
    }
    ShaderEffectManager* m = ShaderEffectManager::Get();
    if (m->diffuseAlphaDiscard) m->diffuseAlphaDiscard->Bind();
    DrawSurfaces(ModelSurfaceMaterial::SLOT_DIFFUSE_MAP, 2);
}

// GPU-skinned instances skip this pass because DrawGpuSkinned already hands the glow colour to its
// shader. Otherwise a fog layer or a plain colour override is chosen, and with neither the method
// returns before it changes any graphics state.
void ModelInstance::DrawGlow() {
    if (gpu_skinned) return;
    ShaderEffectManager* m = ShaderEffectManager::Get();
    ShaderEffect* effect = nullptr;
    if (fog && m->fogLayerGlow) {
        ShaderEffectFogLayer* f = m->fogLayerGlow;
        f->range[0] = fog_range[0];
        f->range[1] = fog_range[1];
        // Runs from 0 to just under 1 every five seconds and then starts over: a stage time of
        // 7500 gives 2500 * 0.0002 = 0.5.
        f->range[2] = (float)(RenderSettings::GetStageTime() % 5000u) * 0.0002f;
        f->color[0] = fog_colour[0];
        f->color[1] = fog_colour[1];
        f->color[2] = fog_colour[2];
        f->color[3] = 0.1f;
        f->SetConstants();
        effect = f;
    } else if (!fog && m->colorOverride && glow_colour[3] >= 0.001f &&
               (glow_colour[0] >= 0.001f || glow_colour[1] >= 0.001f || glow_colour[2] >= 0.001f)) {
        memcpy(m->colorOverride->color, glow_colour, sizeof glow_colour);
        m->colorOverride->SetConstants();
        effect = m->colorOverride;
    }
    if (!effect) return;
    effect->Bind();
    if (G() && G()->SetBlend) G()->SetBlend(2);
    DrawSurfaces(ModelSurfaceMaterial::SLOT_GLOW_MAP, 2);
    // Unbinds the effect so that later draws do not inherit it.
    if (G() && G()->SetShader) G()->SetShader(nullptr);
}

// Alpha discard takes precedence over fog. For passes 0 and 1 without fog the shader is cleared,
// so one left by an earlier instance does not carry over; other passes leave it as it is.
void ModelInstance::BindFogEffect(int pass) {
    ShaderEffectManager* m = ShaderEffectManager::Get();
    if (alpha_discard) {
        if (m->diffuseAlphaDiscard) m->diffuseAlphaDiscard->Bind();
        return;
    }
    if (pass != 0 && pass != 1) return;
    if (fog && m->fogLayer) {
        ShaderEffectFogLayer* f = m->fogLayer;
        f->range[2] = (float)(RenderSettings::GetStageTime() % 5000u) * 0.0002f;
        f->range[0] = fog_range[0];
        f->range[1] = fog_range[1];
        memcpy(f->color, fog_colour, sizeof fog_colour);
        f->SetConstants();
        f->Bind();
    } else if (G() && G()->SetShader) {
        G()->SetShader(nullptr);
    }
}

// Pass 0 draws opaque surfaces, 1 transparent ones and 3 the glow; other values draw nothing.
void ModelInstance::DrawFogged(int pass) {
    if (!model) return;
    if (gpu_skinned) {
        if (pass == 0 || pass == 1) DrawGpuSkinned(pass);
        return;
    }
    BindFogEffect(pass);
    if (alpha_discard) {
        // Pass 0 already draws every surface here, so the other passes must not draw them again.
        if (pass == 0) DrawSurfaces(ModelSurfaceMaterial::SLOT_DIFFUSE_MAP, 2);
        return;
    }
    if (pass == 3) {
        if (model->HasGlowMap()) DrawGlow();
    } else if (pass == 1) {
        DrawSurfaces(ModelSurfaceMaterial::SLOT_DIFFUSE_MAP, 1);
    } else if (pass == 0) {
        if (G() && G()->SetBlend) G()->SetBlend(1);
        DrawSurfaces(ModelSurfaceMaterial::SLOT_DIFFUSE_MAP, 0);
    }
}

// Element 11 is the z translation, which grows as the instance sinks. At z = 0 or less the result
// is 1, at 1500 it is 0.5 and from 3000 on it is 0.
float ModelInstance::GetSinkAlpha() const { return ClampUnit(1.0f - world_matrix[11] * 0.00033333333f); }

namespace {

// The GPU path's lights: shadow-casting ones scaled by the lighting grid under the instance, the
// others by their intensity (with a multiply colour, that colour instead).
void AddLightsTo(const ModelInstance* instance, ShaderEffectSkinningAndLighting* s) {
    float grid[4] = {1, 1, 1, 1};
    bool sampled = false;
    const float at[3] = {instance->world_matrix[3], instance->world_matrix[7], instance->world_matrix[11]};
    for (const ModelLight& light : instance->lights) {
        float c[4];
        for (int k = 0; k < 4; ++k)
            c[k] = instance->has_colour ? instance->colour[k] * light.colour[k] : light.colour[k];
        if (light.cast_shadows) {
            // The grid depends only on the instance's position, so it is sampled once, at the
            // first shadow-casting light, and reused for the others.
            if (!sampled) ModelLighting::SampleGrid(at, grid);
            sampled = true;
            for (int k = 0; k < 4; ++k) c[k] *= grid[k];
        } else if (!instance->has_colour) {
            for (int k = 0; k < 3; ++k) c[k] *= light.intensity;
        }
        s->AddLight(light.position, &light.radius, c);
    }
}

}  // namespace

// Sends the whole lighting state to the one shared skinning effect. Each draw has to set all of
// it, since the previous instance's values are still there. The lights and bones are those of the
// last Update.
void ModelInstance::DrawGpuSkinned(int) {
    if (!gpu_skinned || !model) return;
    ShaderEffectSkinningAndLighting* s = ShaderEffectManager::Get()->skinningAndLighting;
    if (!s) return;
    s->light_count = 0;
    float ambient[4];
    RenderSettings::GetStageAmbient(ambient);
    for (int k = 0; k < 4; ++k) {
        s->ambient[k] = ClampUnit(ambient[k] + add_colour[k]);
        if (has_colour) s->ambient[k] *= colour[k];
    }
    float flash = GetHitFlashIntensity();
    if (flash > 0.0f) {
        // Added after the clamp and the tint, so the flash can push ambient far above 1 and
        // neither of them dims it.
        for (int k = 0; k < 3; ++k) s->ambient[k] += flash;
    }
    AddLightsTo(this, s);
    memcpy(s->glow_color, glow_colour, sizeof glow_colour);
    s->material_color[0] = s->material_color[1] = s->material_color[2] = 1.0f;
    s->material_color[3] = GetSinkAlpha();
    if (G() && G()->SetBlend) G()->SetBlend(1);
    s->SetBoneTransforms(pose);
    s->Bind();
    s->SetConstants();
    s->DrawModel(model);
    if (G() && G()->SetShader) G()->SetShader(nullptr);
}

// A rigid or GPU-skinned instance draws the shared model under its world matrix, which shows no
// pose on the GPU path. A CPU-skinned one draws its own vertices, already in world space, so no
// transform is pushed.
void ModelInstance::DrawWireframe(const float c[4]) {
    vq_graphics_api_t* g = G();
    if (!model || !g) return;
    if (!pose || gpu_skinned) {
        if (g->PushWorldTransform) g->PushWorldTransform(world_matrix);
        model->DrawWireframe(c[0], c[1], c[2], c[3]);
        if (g->PopWorldTransform) g->PopWorldTransform();
        return;
    }
    if (g->SetRenderStateInt) g->SetRenderStateInt(1, 0);
    uint32_t packed = PackDrawColor(c[0], c[1], c[2], c[3]);
    for (ModelInstanceSurface& is : surfaces) {
        ModelSurface* s = is.surface;
        // Leftover indices that do not fill a triangle are ignored: 7 indices give two triangles.
        for (int k = 0; k + 2 < s->index_count && is.vertices; k += 3) {
            int i[3] = {s->indices[k], s->indices[k + 1], s->indices[k + 2]};
            if (i[0] >= s->vertex_count || i[1] >= s->vertex_count || i[2] >= s->vertex_count) continue;
            for (int e = 0; e < 3; ++e) {
                const ModelSimpleVertex& a = is.vertices[i[e]];
                // The modulo closes the triangle: edges 0-1, 1-2 and 2-0.
                const ModelSimpleVertex& b = is.vertices[i[(e + 1) % 3]];
                vq_vertex_t v[2] = {{a.x, a.y, a.z, packed, 0, 0}, {b.x, b.y, b.z, packed, 0, 0}};
                if (g->DrawLineVertices) g->DrawLineVertices(v);
            }
        }
    }
}

// Moves the line's end points into model space, so the shared mesh can be tested without
// transforming it. The pose plays no part. On a miss the outputs are left untouched, and either
// may be null.
bool ModelInstance::RayIntersect(const float from[3], const float to[3], float point[3], float normal[3]) const {
    if (!model) return false;
    float inverse[16];
    memcpy(inverse, world_matrix, sizeof inverse);
    InvertMatrix4x4(inverse);
    float f[3], t[3];
    TransformPoint(inverse, from, f);
    TransformPoint(inverse, to, t);
    float p[3], n[3];
    if (!CollisionMesh_RayIntersect(model, f, t, p, n)) return false;
    if (point) TransformPoint(world_matrix, p, point);
    if (normal) {
        float r[3];
        TransformNormal(world_matrix, n, r);
        float len = sqrtf(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
        // The world matrix may scale the normal, so it is brought back to unit length. A zero
        // normal stays zero instead of dividing by zero.
        for (int k = 0; k < 3; ++k) normal[k] = len > 0.0f ? r[k] / len : 0.0f;
    }
    return true;
}
