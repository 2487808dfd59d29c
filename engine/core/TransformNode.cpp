/*
 * Holds a node's position, rotation and scale relative to its parent and derives its world matrix
 * from them. Matrices are row-major with the translation in elements 3, 7 and 11. Changing the
 * local values leaves the world matrix and world position as they were until UpdateWorldMatrix
 * runs, which also marks the inverse for recomputing on its next read. World angle and scale
 * instead walk the parent chain at each call. The last functions project a point to the screen
 * through a replaceable callback.
 */
#include "core/TransformNode.h"

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "core/MathUtil.h"

namespace {
std::atomic<vq_world_to_screen_fn> s_project{nullptr};

typedef float Row __attribute__((vector_size(16)));

// Keys compare bits, not values: an unchanged NaN still matches, while 0.0 and -0.0 differ and
// merely cost a rebuild.
inline uint32_t FloatBits(float f) {
    uint32_t bits;
    memcpy(&bits, &f, sizeof bits);
    return bits;
}
}  // namespace

TransformNode::TransformNode() : parent(nullptr) { Reset(); }

// The parent link is kept. The inverse of an identity is an identity, so it can be marked current
// at once.
void TransformNode::Reset() {
    memset(position, 0, sizeof position);
    memset(rotation, 0, sizeof rotation);
    scale = 1.0f;
    memset(world_position, 0, sizeof world_position);
    IdentityMatrix4x4(world_matrix);
    heading_trig.valid = false;
    matrix_key.valid = false;
    IdentityMatrix4x4(inverse_world_matrix.matrix_);
    inverse_world_matrix.stale_ = false;
}

void TransformNode::Set(const float p[3], float angle, float s) {
    memcpy(position, p, sizeof position);
    rotation[0] = rotation[1] = 0.0f;
    rotation[2] = angle;
    scale = s;
}

// Moves the point by the matrix and adds its turn about Z; scale is untouched. For a quarter turn
// m[0] = 0 and m[1] = -1, so atan2f gives -pi/2 and subtracting it adds pi/2.
void TransformNode::ApplyMatrix(const float m[16]) {
    float x = position[0], y = position[1], z = position[2];
    position[0] = m[0] * x + m[1] * y + m[2] * z + m[3];
    position[1] = m[4] * x + m[5] * y + m[6] * z + m[7];
    position[2] = m[8] * x + m[9] * y + m[10] * z + m[11];
    rotation[2] -= atan2f(m[1], m[0]);
}

// Sine and cosine are recomputed only when the heading's bits change. The cache is written even
// though the method is const.
void TransformNode::GetLocalMatrix(float out[16]) const {
    uint32_t bits;
    memcpy(&bits, &rotation[2], sizeof bits);
    if (!heading_trig.valid || heading_trig.angle_bits != bits) {
        heading_trig.cos_z = cosf(rotation[2]);
        heading_trig.sin_z = sinf(rotation[2]);
        heading_trig.angle_bits = bits;
        heading_trig.valid = true;
    }
    MakeTransformMatrixWithZ(position, rotation, heading_trig.cos_z, heading_trig.sin_z, scale, out);
}

// Recurses through the ancestors' local values, not their stored world matrices, so nodes can be
// updated in any order. The chain must not contain a cycle.
void TransformNode::ComputeWorldMatrix(float out[16]) const {
    if (!parent) {
        GetLocalMatrix(out);
        return;
    }
    float local[16];
    GetLocalMatrix(local);
    float parentWorld[16];
    parent->ComputeWorldMatrix(parentWorld);
    MultiplyMatrix4x4(parentWorld, local, out);
}

inline void TransformNode::SetTranslation(int row, float value) {
    Row r;
    memcpy(&r, world_matrix + row * 4, sizeof r);
    r[3] = value;
    memcpy(world_matrix + row * 4, &r, sizeof r);
}

void TransformNode::UpdateWorldMatrix() {
    inverse_world_matrix.stale_ = true;
    if (!parent) {
        const uint32_t key[4] = {FloatBits(rotation[0]), FloatBits(rotation[1]), FloatBits(rotation[2]),
                                 FloatBits(scale)};
        // Position is left out of the key, so a node that only moves skips the full rebuild.
        if (!matrix_key.valid || key[0] != matrix_key.bits[0] || key[1] != matrix_key.bits[1] ||
            key[2] != matrix_key.bits[2] || key[3] != matrix_key.bits[3]) {
            GetLocalMatrix(world_matrix);
            for (int k = 0; k < 4; ++k) matrix_key.bits[k] = key[k];
            matrix_key.valid = true;
        }
        // Without a parent the translation is the position itself, as the full matrix has it.
        // The position is read a float at a time (it is often just written so), and the rows are
        // rewritten whole: readers copy the matrix in wide loads right after, and a load over
        // narrower stores that have not retired yet waits for them.
        const volatile float* p = position;
        const float x = p[0], y = p[1], z = p[2];
        SetTranslation(0, x);
        SetTranslation(1, y);
        SetTranslation(2, z);
        StoreFloat3(world_position, x, y, z);
        return;
    }
    // The matrix will now include the parent; a key left valid could match after the parent is
    // removed and keep that old product.
    matrix_key.valid = false;
    ComputeWorldMatrix(world_matrix);
    world_position[0] = world_matrix[3];
    world_position[1] = world_matrix[7];
    world_position[2] = world_matrix[11];
}

// The inverse lives inside its node; the node is found from the member's place in it.
static_assert(std::is_standard_layout<TransformNode>::value, "the inverse finds its node by offset");

TransformNode::InverseWorldMatrix::operator const float*() const {
    if (stale_) {
        // Works only for the member inside a node; a separate copy would compute a wrong address.
        const TransformNode* node = reinterpret_cast<const TransformNode*>(
            reinterpret_cast<const char*>(this) - offsetof(TransformNode, inverse_world_matrix));
        memcpy(matrix_, node->world_matrix, sizeof matrix_);
        InvertMatrix4x4(matrix_);
        stale_ = false;
    }
    return matrix_;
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

// The sum is not wrapped to one turn, and only Z rotations count.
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
    // Loaded once, so the pointer tested for null is the one called even if another thread
    // replaces it.
    vq_world_to_screen_fn project = s_project;
    if (!project || !point) {
        memset(object->screen_position, 0, sizeof object->screen_position);
        return;
    }
    project(point[0], point[1], point[2], object->screen_position);
}
