#pragma once
// The per-user record of an effect-based model drawing: the model, a world matrix, an optional
// pose, the lighting, and one draw entry per surface (at most 8) that a shader effect draws from
// alone. Entries link back into their own state and render lists file them by address, so a
// state must not be copied or moved while in use.
#include <cstdint>

#include "render/Model.h"

class ShaderEffect;
struct vq_vertex_buffer_t;
struct vq_index_buffer_t;
struct ModelDrawState;

struct ModelDrawLight {
    float position_radius[4];  // x, y, z, radius
    float color[4];
};

struct ModelDrawLighting {
    float ambient[4];
    float multiply_color[4];
    float glow_color[4];
    ModelDrawLight lights[8];
    int32_t light_count;
};

struct ModelDrawSurface {
    const float* world_matrix;  // 4x4 row-major, or null
    ModelSurface* surface;
    float material_color[4];
    float glow_color[4];
    ShaderEffect* effect;
    ModelSurfaceMaterial* material;
    const ModelDrawLighting* lighting;
    const SkeletonPose* pose;
    vq_vertex_buffer_t* vertex_buffer;
    vq_index_buffer_t* index_buffer;
    ModelDrawState* owner;
};

struct ModelDrawState {
    enum { MAX_ENTRIES = 8 };

    ModelDrawState() { Init(this, nullptr, nullptr); }
    ModelDrawState(const ModelDrawState&) = delete;
    ModelDrawState& operator=(const ModelDrawState&) = delete;

    static void Init(ModelDrawState* state, Model* model, SkeletonPose* pose);
    static void RefreshSurfaces(ModelDrawState* state);
    static void BindShaderEffects(ModelDrawState* state, bool lit);

    Model* model;
    ModelDrawLighting lighting;
    float world_matrix[16];
    SkeletonPose* pose;
    ModelDrawSurface entries[MAX_ENTRIES];
    int32_t entry_count;
};

// ((a * 255) << 24) | ((r * 255) << 16) | ((g * 255) << 8) | (b * 255), each truncated.
uint32_t PackDrawColor(float r, float g, float b, float a);
