#include "render/ModelInstance.h"

#include <cmath>
#include <cstring>

#include "core/MathUtil.h"

namespace {
void TransformPoint(const float m[16], const float p[3], float out[3]) {
    float r[3];
    for (int row = 0; row < 3; ++row)
        r[row] = m[row * 4] * p[0] + m[row * 4 + 1] * p[1] + m[row * 4 + 2] * p[2] + m[row * 4 + 3];
    memcpy(out, r, sizeof r);
}
}  // namespace

ModelInstance::ModelInstance()
    : model(nullptr),
      pose(nullptr),
      scale{1, 1, 1, 1},
      lighting{0},
      colour{1, 1, 1, 1},
      add_colour{0, 0, 0, 0},
      has_colour(false),
      has_add_colour(false),
      is_static(false),
      allow_gpu_skinning(false),
      transform_valid(false),
      final_pose(false),
      skinned(false),
      hidden(false),
      last_hit_time(0),
      hit_recorded(false),
      sphere_centre{0, 0, 0},
      sphere_radius(0.0f) {
    IdentityMatrix4x4(world_matrix);
}

ModelInstance::~ModelInstance() { Release(); }

void ModelInstance::SetModel(Model* m, bool isStatic, bool allowGpuSkinning) {
    // The instance holds one reference to its model.
    if (model != m) {
        if (model) ModelManager::ReleaseModel(ModelManager::Get(), model);
        if (m) ++m->reference_count;
    }
    delete pose;
    pose = nullptr;
    model = m;
    is_static = isStatic;
    allow_gpu_skinning = allowGpuSkinning;
    transform_valid = false;
    if (model && model->HasBones()) pose = new SkeletonPose(model->skeleton);
}

void ModelInstance::SetTransform(const float world[16]) {
    memcpy(world_matrix, world, sizeof world_matrix);
    transform_valid = false;
}

void ModelInstance::UpdateBoundingSphere(bool isHidden) {
    hidden = isHidden;
    if (!model) {
        sphere_radius = 0.0f;
        return;
    }
    float mn[3], mx[3];
    GetWorldBounds(mn, mx);
    float half[3];
    for (int k = 0; k < 3; ++k) {
        sphere_centre[k] = (mn[k] + mx[k]) * 0.5f;
        half[k] = (mx[k] - mn[k]) * 0.5f;
    }
    sphere_radius = sqrtf(half[0] * half[0] + half[1] * half[1] + half[2] * half[2]);
}

void ModelInstance::GetWorldBounds(float outMin[3], float outMax[3]) const {
    if (!model) {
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
        float e = fabsf(world_matrix[row * 4]) * half[0] + fabsf(world_matrix[row * 4 + 1]) * half[1] +
                  fabsf(world_matrix[row * 4 + 2]) * half[2];
        outMin[row] = c[row] - e;
        outMax[row] = c[row] + e;
    }
}

void ModelInstance::Release() {
    delete pose;
    pose = nullptr;
    if (model) ModelManager::ReleaseModel(ModelManager::Get(), model);
    model = nullptr;
    transform_valid = false;
}

void ModelInstance::Update(bool forced) {
    if (forced || !transform_valid) transform_valid = true;
}

void ModelInstance::FlashHit(uint32_t now) {
    if (hit_recorded && now - last_hit_time < 150u) return;
    last_hit_time = now;
    hit_recorded = true;
}

void ModelInstance::SetColor(float r, float g, float b, float a) {
    if (fabsf(r - colour[0]) < 1e-6f && fabsf(g - colour[1]) < 1e-6f && fabsf(b - colour[2]) < 1e-6f &&
        fabsf(a - colour[3]) < 1e-6f)
        return;
    colour[0] = r;
    colour[1] = g;
    colour[2] = b;
    colour[3] = a;
    has_colour = !(r == 1.0f && g == 1.0f && b == 1.0f && a == 1.0f);
}

void ModelInstance::SetAddColor(float r, float g, float b, float a) {
    if (fabsf(r - add_colour[0]) < 1e-6f && fabsf(g - add_colour[1]) < 1e-6f && fabsf(b - add_colour[2]) < 1e-6f &&
        fabsf(a - add_colour[3]) < 1e-6f)
        return;
    add_colour[0] = r;
    add_colour[1] = g;
    add_colour[2] = b;
    add_colour[3] = a;
    has_add_colour = !(r == 0.0f && g == 0.0f && b == 0.0f && a == 0.0f);
}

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
        for (int row = 0; row < 3; ++row)
            r[row] = world_matrix[row * 4] * n[0] + world_matrix[row * 4 + 1] * n[1] + world_matrix[row * 4 + 2] * n[2];
        float len = sqrtf(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
        for (int k = 0; k < 3; ++k) normal[k] = len > 0.0f ? r[k] / len : 0.0f;
    }
    return true;
}
