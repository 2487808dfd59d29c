#pragma once
// A model placed in the world: the shared model, its skeleton pose, the world matrix, scale,
// colours and the hit flash. Drawing comes with the world rendering.
#include <cstdint>

#include "render/Model.h"

struct ModelInstanceLighting {
    uint8_t refresh;  // set: the instance collects its lights again
};

class ModelInstance {
public:
    ModelInstance();
    ~ModelInstance();

    // Attaches the model (releasing the previous one) and makes its skeleton pose.
    void SetModel(Model* model, bool isStatic, bool allowGpuSkinning);
    void SetTransform(const float world[16]);
    void UpdateBoundingSphere(bool hidden);
    // World box of the model's bounds through the world matrix (a zero box without a model).
    void GetWorldBounds(float outMin[3], float outMax[3]) const;
    // Frees the pose and per-surface data and drops the model.
    void Release();
    void InvalidateTransform() { transform_valid = false; }
    void Update(bool forced);
    void UpdateSkinning() { skinned = true; }
    // Records the time of a hit (ms) for the hit flash, at most once every 150 ms.
    void FlashHit(uint32_t now);
    // Multiplying colour; unchanged within 1e-6 does nothing; all 1 means none.
    void SetColor(float r, float g, float b, float a);
    // Additive colour; all 0 means none.
    void SetAddColor(float r, float g, float b, float a);
    // Ray in world space against the model's triangles.
    bool RayIntersect(const float from[3], const float to[3], float point[3], float normal[3]) const;

    Model* model;
    SkeletonPose* pose;
    float scale[4];
    ModelInstanceLighting lighting;
    float world_matrix[16];
    float colour[4];
    float add_colour[4];
    bool has_colour;
    bool has_add_colour;
    bool is_static;
    bool allow_gpu_skinning;
    bool transform_valid;
    bool final_pose;
    bool skinned;
    bool hidden;
    uint32_t last_hit_time;
    bool hit_recorded;
    float sphere_centre[3];
    float sphere_radius;

private:
    ModelInstance(const ModelInstance&) = delete;
    ModelInstance& operator=(const ModelInstance&) = delete;
};
