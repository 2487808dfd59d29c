#include "core/TransformNode.h"

#include <atomic>
#include <cmath>
#include <cstring>

#include "core/MathUtil.h"

namespace {
std::atomic<vq_world_to_screen_fn> s_project{nullptr};
}

TransformNode::TransformNode() : parent(nullptr) { Reset(); }

void TransformNode::Reset() {
    memset(position, 0, sizeof position);
    memset(rotation, 0, sizeof rotation);
    scale = 1.0f;
    memset(world_position, 0, sizeof world_position);
    IdentityMatrix4x4(world_matrix);
    IdentityMatrix4x4(inverse_world_matrix);
}

void TransformNode::Set(const float p[3], float angle, float s) {
    memcpy(position, p, sizeof position);
    rotation[0] = rotation[1] = 0.0f;
    rotation[2] = angle;
    scale = s;
}

void TransformNode::ApplyMatrix(const float m[16]) {
    float x = position[0], y = position[1], z = position[2];
    position[0] = m[0] * x + m[1] * y + m[2] * z + m[3];
    position[1] = m[4] * x + m[5] * y + m[6] * z + m[7];
    position[2] = m[8] * x + m[9] * y + m[10] * z + m[11];
    rotation[2] -= atan2f(m[1], m[0]);
}

void TransformNode::GetLocalMatrix(float out[16]) const { MakeTransformMatrix(position, rotation, scale, out); }

void TransformNode::ComputeWorldMatrix(float out[16]) const {
    float local[16];
    GetLocalMatrix(local);
    if (!parent) {
        memcpy(out, local, sizeof local);
        return;
    }
    float parentWorld[16];
    parent->ComputeWorldMatrix(parentWorld);
    MultiplyMatrix4x4(parentWorld, local, out);
}

void TransformNode::UpdateWorldMatrix() {
    float m[16];
    ComputeWorldMatrix(m);
    // The inverse is a function of the world matrix alone (and the identity's is the identity):
    // an unchanged matrix, as placing an object asks several times, keeps the inverse it has.
    if (memcmp(m, world_matrix, sizeof m) != 0) {
        memcpy(world_matrix, m, sizeof m);
        memcpy(inverse_world_matrix, m, sizeof m);
        InvertMatrix4x4(inverse_world_matrix);
    }
    world_position[0] = world_matrix[3];
    world_position[1] = world_matrix[7];
    world_position[2] = world_matrix[11];
}

void TransformNode::GetPosition(float out[3]) const { memcpy(out, position, sizeof position); }
void TransformNode::GetPosition2D(float out[2]) const {
    out[0] = position[0];
    out[1] = position[1];
}
void TransformNode::GetWorldPosition(float out[3]) const { memcpy(out, world_position, sizeof world_position); }
void TransformNode::GetWorldPosition2D(float out[2]) const {
    out[0] = world_position[0];
    out[1] = world_position[1];
}
void TransformNode::GetWorldXAxis(float out[3]) const {
    out[0] = world_matrix[0];
    out[1] = world_matrix[4];
    out[2] = world_matrix[8];
}

float TransformNode::GetWorldAngle() const {
    float a = 0.0f;
    for (const TransformNode* n = this; n; n = n->parent) a += n->rotation[2];
    return a;
}

float TransformNode::GetWorldScale() const {
    float s = 1.0f;
    for (const TransformNode* n = this; n; n = n->parent) s *= n->scale;
    return s;
}

void VQI_SetWorldToScreen(vq_world_to_screen_fn project) { s_project = project; }

void CacheScreenPosition(StageObjectTransform* object, const float point[3]) {
    if (!object) return;
    vq_world_to_screen_fn project = s_project;
    if (!project || !point) {
        memset(object->screen_position, 0, sizeof object->screen_position);
        return;
    }
    project(point[0], point[1], point[2], object->screen_position);
}
