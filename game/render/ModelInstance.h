#pragma once
// A model placed in the world: the shared model, its world transform, a pose when the model has
// a skeleton, per-surface copies of the vertices that it transforms, skins and lights on the CPU,
// its own vertex and index buffers, a bounding sphere, colours, the hit flash, fog and glow
// settings. Models with vertex weights are skinned on the GPU through the skinning-and-lighting
// effect when the engine setting "gpu_skinning" is on at attach; everything else is prepared on
// the CPU and drawn from the instance's buffers with the current shader.
#include <cstdint>
#include <vector>

#include "render/Model.h"
#include "render/ModelLighting.h"
#include "render/ModelStatistics.h"

struct vq_vertex_buffer_t;
struct vq_index_buffer_t;
class CombinedModel;
struct ModelDrawState;

struct ModelInstanceLighting {
    uint8_t refresh;  // set: the instance collects its lights again
};

struct ModelInstanceSurface {
    int kind;  // 1 no glow texture, 2 glow without diffuse, 3 both
    ModelSurface* surface;
    ModelSimpleVertex* vertices;  // world positions and lit colours (format 7)
    int vertex_count;             // of `vertices`, the surface's count when the model was attached
    float* normals;               // world normals, 3 a vertex
    vq_vertex_buffer_t* vertex_buffer;
    vq_index_buffer_t* index_buffer;
};

class ModelInstance {
public:
    ModelInstance();
    ~ModelInstance();

    static ModelInstanceStatistics statistics;

    // Attaches the model (releasing the previous one) with its per-surface data and pose. The
    // instance holds one reference of the model, given back by Release.
    void SetModel(Model* model, bool isStatic, bool allowGpuSkinning);
    // Changes of at most 0.001 in every element keep the instance prepared.
    void SetTransform(const float world[16]);
    // The sphere from the model's under the transform; with includePose, merged with the pose's.
    void UpdateBoundingSphere(bool includePose);
    // World box of the model's bounds through the world matrix (a zero box without a model).
    void GetWorldBounds(float outMin[3], float outMax[3]) const;
    // Frees the pose, per-surface data and buffers and drops the model.
    void Release();
    void InvalidateTransform();
    void Update(bool upload);
    void UpdateSkinning();
    void TransformVertices();
    // Vertex colours: the ambient plus the additive colour, every collected light, then the
    // multiplying colour. Nothing while "enabled_lighting" is off.
    void ComputeVertexLighting();
    // Refills `lights`: the stage's lights reaching the sphere that affect this kind of instance, a
    // dynamic one keeping the "max_lights_per_dynamic_actor" nearest (relative to their radius);
    // none for an unlit instance.
    void CollectLights();
    // Switches the stage lights on or off (a change prepares the instance again).
    void SetLit(bool on);
    // Ambient, colours and at most 8 lights (colours times intensity) into a draw state.
    void FillDrawLighting(ModelDrawState* drawState) const;
    void SetVertexColors(const float colour[4]);
    void ApplyLight(const ModelLight& light);
    void ApplyPointLight(const ModelLight& light);
    void ApplyDirectionalLight(const ModelLight& light);
    void ApplySpotLight(const ModelLight& light);
    void ApplyMultiplyColor(const float multiply[4]);
    void UploadVertexData();
    // Records a hit at the stage time (or at `now`, ms): hits within 150 ms keep the first.
    void FlashHit();
    void FlashHit(uint32_t now);
    float GetHitFlashIntensity() const;
    float GetHitFlashIntensity(uint32_t now) const;
    // Multiplying colour; unchanged within 1e-6 does nothing; all 1 means none.
    void SetColor(float r, float g, float b, float a);
    void SetColor(const float colour[4]) { SetColor(colour[0], colour[1], colour[2], colour[3]); }
    // Additive colour; all 0 means none.
    void SetAddColor(float r, float g, float b, float a);
    void SetAddColor(const float colour[4]) { SetAddColor(colour[0], colour[1], colour[2], colour[3]); }
    // Ray in world space against the model's triangles.
    bool RayIntersect(const float from[3], const float to[3], float point[3], float normal[3]) const;

    // Draw passes: 0 solid, 1 transparent, 3 glow.
    void DrawOpaque();
    void DrawTransparent();
    void DrawAlphaDiscard();
    void DrawGlow();
    void BindFogEffect(int pass);
    void DrawFogged(int pass);
    void DrawGpuSkinned(int pass);
    void DrawWireframe(const float colour[4]);
    // Alpha of the GPU path's material colour: fades out under the floor.
    float GetSinkAlpha() const;

    Model* model;
    std::vector<ModelInstanceSurface> surfaces;
    SkeletonPose* pose;
    float scale[4];
    ModelInstanceLighting lighting;
    float world_matrix[16];
    float colour[4];
    float add_colour[4];
    float glow_colour[4];
    bool has_colour;
    bool has_add_colour;
    bool is_static;
    bool allow_gpu_skinning;
    bool gpu_skinned;
    bool skinning_enabled;
    bool glow_flag;
    bool alpha_discard;
    bool ignores_occlusion;
    bool fog;
    // Stage lights reach the instance (on for actors and props; model particles follow their IS_LIT
    // flag). Off, it takes the ambient alone. The owner's switch: attaching or releasing a model
    // keeps it.
    bool lit;
    float fog_range[2];
    float fog_colour[4];
    bool pass_flags[4];
    bool prepared;
    // The GPU path's solid draw has run since its last transparent-pass draw.
    bool opaque_drawn;
    bool pose_dirty;
    bool final_pose;
    uint32_t last_hit_time;
    float sphere_centre[3];
    float sphere_radius;
    CombinedModel* combined_model;
    void* owner;
    std::vector<ModelLight> lights;  // kept across collections so a steady frame allocates nothing

private:
    ModelInstance(const ModelInstance&) = delete;
    ModelInstance& operator=(const ModelInstance&) = delete;
    void Reset();
    void SphereFromModel();
    void RigidTransform();
    void DrawSurfaces(int slot, int which);
};
