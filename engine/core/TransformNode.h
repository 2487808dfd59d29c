#pragma once
#include <cstdint>

// The transform that places stage objects, particle emitters and decals. World data is cached
// only by UpdateWorldMatrix; owners call it after changing the node or a parent.

class TransformNode {
public:
    TransformNode();
    // As construction, but the parent is kept.
    void Reset();
    void Set(const float position[3], float angle, float scale);
    void SetAngle(float angle) { rotation[2] = angle; }
    // Takes position from the matrix's first three rows applied to the current position and
    // turns the angle by the matrix's z rotation.
    void ApplyMatrix(const float m[16]);
    void GetLocalMatrix(float out[16]) const;
    // Parent chain computed afresh (not from the parents' caches) times the local matrix.
    void ComputeWorldMatrix(float out[16]) const;
    void UpdateWorldMatrix();

    void GetPosition(float out[3]) const;
    void GetPosition2D(float out[2]) const;
    float GetAngle() const { return rotation[2]; }
    void GetWorldPosition(float out[3]) const;
    void GetWorldPosition2D(float out[2]) const;
    void GetWorldXAxis(float out[3]) const;
    float GetWorldAngle() const;
    float GetWorldScale() const;

    TransformNode* parent;
    float position[3];
    float rotation[3];  // radians; z is the heading in the ground plane
    float scale;
    float world_position[3];
    float world_matrix[16];
    // cos and sin of the heading (rotation z) as last worked out: most nodes keep their heading.
    struct HeadingTrig {
        bool valid;
        uint32_t angle_bits;  // bits, not value: -0 and 0 have sines of different signs
        float cos_z, sin_z;
    };
    mutable HeadingTrig heading_trig;
    // The rotation and scale (as bits) that the world matrix's 3x3 part was last made from, when
    // it was made without a parent: a node that only moves then gets a new translation alone.
    struct MatrixKey {
        bool valid;
        uint32_t bits[4];
    };
    MatrixKey matrix_key;
    // Reads as the inverse of world_matrix. It is worked out on the first read after
    // UpdateWorldMatrix: most nodes move every step and only a few are ever asked for it.
    // The flag comes first: a step that moves the node touches it and not the matrix.
    class InverseWorldMatrix {
    public:
        operator const float*() const;

    private:
        friend class TransformNode;
        mutable bool stale_;
        mutable float matrix_[16];
    } inverse_world_matrix;

private:
    // A row's translation; the row is stored whole.
    void SetTranslation(int row, float value);
};

// A stage object's node with its cached screen position right after it.
struct StageObjectTransform {
    TransformNode node;
    float screen_position[3];
};

// Projects a world point through the stage's current camera; the stage installs it.
typedef void (*vq_world_to_screen_fn)(float x, float y, float z, float out[3]);
void VQI_SetWorldToScreen(vq_world_to_screen_fn project);
// Projects point through the camera into the object's cached screen position (zeros without a camera).
void CacheScreenPosition(StageObjectTransform* object, const float point[3]);
