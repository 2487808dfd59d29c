#include "render/Model.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/Log.h"
#include "core/MathUtil.h"

int Skeleton::GetBoneIndex(const char* name) const {
    if (!name) return -1;
    for (size_t i = 0; i < bones.size(); ++i) {
        if (bones[i].name == name) return (int)i;
    }
    return -1;
}

int Skeleton::GetRootBone() const {
    if (bones.empty()) return -1;
    int bone = 0;
    // A broken parent chain cannot loop forever: at most one step per bone.
    for (size_t steps = 0; steps < bones.size(); ++steps) {
        int parent = bones[bone].parent;
        if (parent < 0 || parent >= (int)bones.size()) break;
        bone = parent;
    }
    return bone;
}

Model::Model()
    : reference_count(0),
      skeleton(nullptr),
      bbox_min{0, 0, 0},
      bbox_max{0, 0, 0},
      bounding_radius(0.0f),
      horizontal_radius(0.0f),
      bone_maps_resolved(false) {}

Model::~Model() { delete skeleton; }

void Model::ComputeBounds() {
    bool any = false;
    float radius2 = 0.0f, horizontal2 = 0.0f;
    for (const ModelMeshPart& part : parts) {
        for (size_t i = 0; i + 2 < part.vertices.size(); i += 3) {
            const float* v = &part.vertices[i];
            for (int k = 0; k < 3; ++k) {
                if (!any || v[k] < bbox_min[k]) bbox_min[k] = v[k];
                if (!any || v[k] > bbox_max[k]) bbox_max[k] = v[k];
            }
            any = true;
            radius2 = std::max(radius2, v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
            horizontal2 = std::max(horizontal2, v[0] * v[0] + v[1] * v[1]);
        }
    }
    if (!any) {
        for (int k = 0; k < 3; ++k) bbox_min[k] = bbox_max[k] = 0.0f;
    }
    bounding_radius = sqrtf(radius2);
    horizontal_radius = sqrtf(horizontal2);
}

SkeletonPose::SkeletonPose(const Skeleton* s) : skeleton(s) {
    size_t n = s ? s->bones.size() : 0;
    matrices.resize(n * 16);
    for (size_t i = 0; i < n; ++i) memcpy(&matrices[i * 16], s->bones[i].rest, sizeof(float) * 16);
}

ModelManager* ModelManager::Get() {
    static ModelManager manager;
    return &manager;
}

Model* ModelManager::FindModel(const char* name) {
    if (!name) return nullptr;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!built_ins_) RegisterBuiltIns();
    for (Model* model : models_) {
        if (model->name == name) return model;
    }
    return nullptr;
}

Model* ModelManager::GetModel(ModelManager* manager, const char* name) {
    if (!manager || !name || !*name) return nullptr;
    std::lock_guard<std::recursive_mutex> lock(manager->mutex_);
    Model* model = manager->FindModel(name);
    if (!model) {
        VQ_Popup(1, "Model '%s' not found.", name);
        return nullptr;
    }
    ++model->reference_count;
    return model;
}

void ModelManager::ReleaseModel(ModelManager* manager, Model* model) {
    if (!manager || !model) return;
    std::lock_guard<std::recursive_mutex> lock(manager->mutex_);
    if (model->reference_count > 0) --model->reference_count;
}

bool ModelManager::RegisterModel(Model* model) {
    if (!model || model->name.IsEmpty()) return false;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!built_ins_) RegisterBuiltIns();
    for (Model* existing : models_) {
        if (existing->name == model->name.Get()) {
            VQ_Log(1, "Model '%s' is registered already.", model->name.Get());
            return false;
        }
    }
    models_.push_back(model);
    return true;
}

void ModelManager::Clear() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    for (Model* model : models_) delete model;
    models_.clear();
    built_ins_ = false;
}

int ModelManager::Count() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return (int)models_.size();
}

void ModelManager::RegisterBuiltIns() {
    built_ins_ = true;
    models_.push_back(MakeBox("box", 60.0f, 60.0f, 100.0f));
    models_.push_back(MakeCylinder("cylinder", 20.0f, 80.0f, 16));
    models_.push_back(MakeRiggedBox("box_rigged", 30.0f, 30.0f, 80.0f));
}

namespace {

// Appends a quad (a, b, c, d in order round the face) as two triangles wound so that
// (V1 - V0) x (V2 - V0) points into the solid, the side the ray test and the slicer expect.
void AddQuad(ModelMeshPart* part, const float a[3], const float b[3], const float c[3], const float d[3],
             const float inward[3]) {
    uint16_t base = (uint16_t)(part->vertices.size() / 3);
    for (const float* v : {a, b, c, d}) part->vertices.insert(part->vertices.end(), v, v + 3);
    float e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    float e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    bool flip = n[0] * inward[0] + n[1] * inward[1] + n[2] * inward[2] < 0.0f;
    uint16_t t[6] = {0, 1, 2, 0, 2, 3};
    if (flip) {
        uint16_t f[6] = {0, 2, 1, 0, 3, 2};
        memcpy(t, f, sizeof t);
    }
    for (uint16_t i : t) part->indices.push_back((uint16_t)(base + i));
}

void AddBoxPart(Model* model, float w, float h, float d) {
    ModelMeshPart part;
    float x0 = -w * 0.5f, x1 = w * 0.5f, y0 = -h * 0.5f, y1 = h * 0.5f, z0 = -d, z1 = 0.0f;
    float p[8][3] = {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0},
                     {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}};
    const float in[6][3] = {{0, 0, 1}, {0, 0, -1}, {0, 1, 0}, {0, -1, 0}, {-1, 0, 0}, {1, 0, 0}};
    AddQuad(&part, p[0], p[1], p[2], p[3], in[0]);  // top (z0)
    AddQuad(&part, p[4], p[5], p[6], p[7], in[1]);  // bottom (z1)
    AddQuad(&part, p[0], p[1], p[5], p[4], in[2]);  // -y
    AddQuad(&part, p[3], p[2], p[6], p[7], in[3]);  // +y
    AddQuad(&part, p[1], p[2], p[6], p[5], in[4]);  // +x
    AddQuad(&part, p[0], p[3], p[7], p[4], in[5]);  // -x
    model->parts.push_back(part);
}

void SetBone(SkeletonBone* bone, const char* name, int parent, float x, float y, float z) {
    bone->name = name;
    bone->parent = parent;
    IdentityMatrix4x4(bone->rest);
    bone->rest[3] = x;
    bone->rest[7] = y;
    bone->rest[11] = z;
}

}  // namespace

Model* ModelManager::MakeBox(const char* name, float w, float h, float d) {
    Model* model = new Model();
    model->name = name;
    AddBoxPart(model, w, h, d);
    model->ComputeBounds();
    return model;
}

Model* ModelManager::MakeCylinder(const char* name, float radius, float depth, int sides) {
    Model* model = new Model();
    model->name = name;
    ModelMeshPart part;
    if (sides < 3) sides = 3;
    if (sides > 256) sides = 256;
    for (int i = 0; i < sides; ++i) {
        float a0 = 6.2831853f * i / sides, a1 = 6.2831853f * (i + 1) / sides;
        float p0[3] = {radius * cosf(a0), radius * sinf(a0), -depth};
        float p1[3] = {radius * cosf(a1), radius * sinf(a1), -depth};
        float p2[3] = {p1[0], p1[1], 0.0f};
        float p3[3] = {p0[0], p0[1], 0.0f};
        float am = (a0 + a1) * 0.5f;
        float inward[3] = {-cosf(am), -sinf(am), 0.0f};
        AddQuad(&part, p0, p1, p2, p3, inward);
    }
    model->parts.push_back(part);
    model->ComputeBounds();
    return model;
}

Model* ModelManager::MakeRiggedBox(const char* name, float w, float h, float d) {
    Model* model = MakeBox(name, w, h, d);
    model->skeleton = new Skeleton();
    model->skeleton->bones.resize(4);
    SetBone(&model->skeleton->bones[0], "root", -1, 0.0f, 0.0f, 0.0f);
    SetBone(&model->skeleton->bones[1], "weapon", 0, w * 0.5f, 0.0f, -d * 0.6f);
    SetBone(&model->skeleton->bones[2], "barrel_position", 1, w * 0.5f + 20.0f, 0.0f, -d * 0.6f);
    SetBone(&model->skeleton->bones[3], "shell_eject_position", 1, w * 0.5f + 5.0f, 4.0f, -d * 0.6f);
    return model;
}

bool CollisionMesh_RayIntersect(const Model* model, const float o[3], const float e[3], float point[3],
                                float normal[3]) {
    if (!model) return false;
    float d[3] = {e[0] - o[0], e[1] - o[1], e[2] - o[2]};
    bool hit = false;
    float bestDistance2 = 0.0f, bestT = 0.0f, bestN[3] = {0, 0, 0};
    for (const ModelMeshPart& part : model->parts) {
        if (part.IndexCount() < 3) continue;
        size_t vertexCount = part.vertices.size() / 3;
        for (size_t i = 0; i + 2 < part.indices.size(); i += 3) {
            if (part.indices[i] >= vertexCount || part.indices[i + 1] >= vertexCount ||
                part.indices[i + 2] >= vertexCount)
                continue;
            const float* v0 = &part.vertices[(size_t)part.indices[i] * 3];
            const float* v1 = &part.vertices[(size_t)part.indices[i + 1] * 3];
            const float* v2 = &part.vertices[(size_t)part.indices[i + 2] * 3];
            float e1[3] = {v1[0] - v0[0], v1[1] - v0[1], v1[2] - v0[2]};
            float e2[3] = {v2[0] - v0[0], v2[1] - v0[1], v2[2] - v0[2]};
            float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
            float det = n[0] * d[0] + n[1] * d[1] + n[2] * d[2];
            if (!(det >= 0.1f)) continue;
            float s[3] = {o[0] - v0[0], o[1] - v0[1], o[2] - v0[2]};
            // Scaled barycentrics: u' = D . (s x e2) and v' = D . (e1 x s), both over det.
            float sxe2[3] = {s[1] * e2[2] - s[2] * e2[1], s[2] * e2[0] - s[0] * e2[2], s[0] * e2[1] - s[1] * e2[0]};
            float e1xs[3] = {e1[1] * s[2] - e1[2] * s[1], e1[2] * s[0] - e1[0] * s[2], e1[0] * s[1] - e1[1] * s[0]};
            float u = d[0] * sxe2[0] + d[1] * sxe2[1] + d[2] * sxe2[2];
            float v = d[0] * e1xs[0] + d[1] * e1xs[1] + d[2] * e1xs[2];
            if (u < -0.1f || v < -0.1f || u + v > det) continue;
            float t = -(n[0] * s[0] + n[1] * s[1] + n[2] * s[2]) / det;
            if (!(t >= 0.0f && t <= 1.0f)) continue;
            float dist2 = t * t * (d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            if (!hit || dist2 < bestDistance2) {
                hit = true;
                bestDistance2 = dist2;
                bestT = t;
                float len = sqrtf(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                for (int k = 0; k < 3; ++k) bestN[k] = len > 0.0f ? -n[k] / len : 0.0f;
            }
        }
    }
    if (!hit) return false;
    if (point) {
        for (int k = 0; k < 3; ++k) point[k] = o[k] + bestT * d[k];
    }
    if (normal) memcpy(normal, bestN, sizeof bestN);
    return true;
}
