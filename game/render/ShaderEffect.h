#pragma once
// Shader effects: the game's handle on one shader program with the code that feeds it constants
// and textures. The one ShaderEffectManager owns every effect: the fourteen built-in effects of
// the full-screen passes, the instances' fog and glow passes, GPU skinning and the UI, and one
// material effect per "shaders/material-*.xml", kept in one list by priority (highest first).
// A model material is drawn through the first effect of that list that matches it.
#include <cstddef>
#include <cstdint>

#include "core/nArray.h"
#include "core/nString.h"

struct vq_shader_t;
struct vq_bitmap_t;
class Model;
class ModelSurfaceMaterial;
class SkeletonPose;
struct ModelDrawSurface;

// What an effect learns of its shader from outside the constant tables. The defaults ask the
// file service and the graphics service; tests may hand in shaders of their own.
struct ShaderEffectShaderSource {
    // The shader of a file, or null when the file does not exist.
    vq_shader_t* (*get_shader)(const char* file);
    // The vertex format the shader's vertex inputs declare (0 when unknown).
    uint32_t (*get_vertex_format)(vq_shader_t* shader);
};

class ShaderEffect {
public:
    ShaderEffect(const char* id, const char* file);
    virtual ~ShaderEffect();

    virtual void Bind();
    virtual void ReadParameters();
    virtual void LoadResources() {}
    virtual void ReservedHook() {}
    virtual bool MatchesMaterial(const ModelSurfaceMaterial* material, bool skinned, bool lit);
    virtual void SetInstanceConstants(const ModelDrawSurface* entry) { (void)entry; }
    virtual void BindMaterialTextures(const ModelSurfaceMaterial* material) { (void)material; }
    virtual void DrawSurface(const ModelDrawSurface* entry);
    // Upload with a bitmap (the blur's direction; others ignore both).
    virtual void SetBitmapConstants(vq_bitmap_t* bitmap, bool horizontal) {
        (void)bitmap;
        (void)horizontal;
    }
    // Blur passes of ApplyPasses (0: no passes).
    virtual int GetPassCount() const { return 0; }

    // The effect's passes over the source through two general-usage targets; the target holding
    // the result (the source itself without passes).
    static vq_bitmap_t* ApplyPasses(ShaderEffect* effect, vq_bitmap_t* source);
    static void DrawPassesQuad(ShaderEffect* effect, vq_bitmap_t* source, float x, float y, float w, float h,
                               float alpha);
    static void DrawPassesQuadInset(ShaderEffect* effect, vq_bitmap_t* source, float x, float y, float w, float h,
                                    float alpha, float margin);
    static void DrawThroughRenderTarget(ShaderEffect* effect, vq_bitmap_t* source, float x, float y, float alpha,
                                        float scale);
    static void DrawBitmap(ShaderEffect* effect, vq_bitmap_t* bitmap, float x, float y, float scale);
    // Centred draw at a scale, texels on whole pixels (shared by the bitmap helpers).
    static void DrawPlaced(vq_bitmap_t* bitmap, float x, float y, float scale);

    // Index of a constant in the vertex (stage 1) or pixel (stage 2) table; -1 without shader.
    int32_t VertexConstant(const char* name) const;
    int32_t PixelConstant(const char* name) const;
    // Declared element count of a vertex (1) or pixel (2) constant; 0 when absent.
    int32_t DeclaredCount(int stage, int32_t index) const;
    // Uploads copy the constant's whole declared size: a constant declaring more than the source's
    // bytes is skipped rather than read past the source.
    void SetVertex(int32_t index, const void* value, size_t bytes) const;
    void SetPixel(int32_t index, const void* value, size_t bytes) const;
    // Bones a vertex bone-transform constant holds: a FLOAT4X4 array one matrix a bone, a FLOAT4
    // array the three upper rows of each bone's matrix (an affine matrix's fourth row is always
    // (0, 0, 0, 1), and three rows are a quarter fewer reads a bone in the vertex shader).
    int32_t DeclaredBoneCount(int32_t index) const;
    // Uploads count row-major 4x4 bone matrices in the constant's layout; like SetVertex, a constant
    // declaring more bones than count is skipped rather than read past the matrices.
    void SetVertexBones(int32_t index, const float (*matrices)[16], int32_t count) const;
    uint32_t GetVertexFormat() const;

    nString id;
    vq_shader_t* shader;
    nString shader_file;
    int32_t priority;
};

// One per material Shader XML.
class ShaderEffectModelSurfaceMaterial : public ShaderEffect {
public:
    enum { MAX_BONES = 256, MAX_LIGHTS = 16, TEXTURE_SLOTS = 6 };

    ShaderEffectModelSurfaceMaterial(const char* id, const char* file);
    void ReadParameters() override;
    bool MatchesMaterial(const ModelSurfaceMaterial* material, bool skinned, bool lit) override;
    void SetInstanceConstants(const ModelDrawSurface* entry) override;
    void BindMaterialTextures(const ModelSurfaceMaterial* material) override;
    virtual void SetConstants();
    virtual bool HasRequiredTextures(const ModelSurfaceMaterial* material) const;

    int32_t material_tag;
    bool skinned;
    bool lit;
    int32_t texture_slot_count;  // texture slots of the shader (up to 8)
    int32_t texture_slot_map[8];
    int32_t c_time_key, c_bone_transforms, c_material_color;
    int32_t c_ambient_light, c_light_color, c_light_position_radius, c_num_lights, c_eye_position, c_glow_color;
    int32_t bone_count;
    int32_t light_count;
    float bone_matrices[MAX_BONES][16];
    float ambient[4];
    float eye_position[4];
    float light_colors[MAX_LIGHTS][4];
    float light_positions[MAX_LIGHTS][4];
    float glow_color[4];
    float material_color[4];
    int32_t lights_written;
};

class ShaderEffectGaussianBlur : public ShaderEffect {
public:
    ShaderEffectGaussianBlur(const char* id, const char* file);
    void SetConstants(vq_bitmap_t* bitmap, bool horizontal);
    void SetBitmapConstants(vq_bitmap_t* bitmap, bool horizontal) override { SetConstants(bitmap, horizontal); }
    int GetPassCount() const override { return passes; }

    float spacing;
    int32_t passes;
    float strength;
    float offsets[16][4];  // last upload
    float weights[16][4];
    int32_t c_sample_offsets, c_sample_weights;
};

class ShaderEffectHighPass : public ShaderEffect {
public:
    ShaderEffectHighPass(const char* id, const char* file);
    void SetConstants();
    void SetBitmapConstants(vq_bitmap_t*, bool) override { SetConstants(); }
    float exponent;
    int32_t c_exponent;
};

class ShaderEffectColorOverride : public ShaderEffect {
public:
    ShaderEffectColorOverride(const char* id, const char* file);
    void SetConstants();
    float color[4];
    int32_t c_color_override;
};

class ShaderEffectModelDiffuseGlow : public ShaderEffect {
public:
    ShaderEffectModelDiffuseGlow(const char* id, const char* file);
    void SetConstants();
    float color[4];
    int32_t c_glow_color;
};

class ShaderEffectFogLayer : public ShaderEffect {
public:
    ShaderEffectFogLayer(const char* id, const char* file);
    void SetConstants();
    float range[4];  // near, far, phase, 0
    float color[4];
    int32_t c_fog_color, c_fog_range;
};

class ShaderEffectSkinningAndLighting : public ShaderEffect {
public:
    enum { MAX_BONES = 32, MAX_LIGHTS = 4 };
    ShaderEffectSkinningAndLighting(const char* id, const char* file);
    void LoadResources() override;
    void AddLight(const float position[3], const float* radius, const float colour[4]);
    // At most 32 matrices; a pose of more bones is not GPU-skinned (its instance takes the CPU path).
    void SetBoneTransforms(const SkeletonPose* pose);
    void SetConstants();
    void DrawModel(Model* model);

    vq_bitmap_t* black_texture;
    float bone_matrices[MAX_BONES][16];
    int32_t bone_count;
    float ambient[4];
    float glow_color[4];
    float material_color[4];
    int32_t light_count;
    float light_colors[MAX_LIGHTS][4];
    float light_positions[MAX_LIGHTS][4];
    int32_t c_bone_transforms, c_glow_color, c_ambient_light, c_light_position_radius, c_light_color, c_material_color;
};

class ShaderEffectPostProcessing : public ShaderEffect {
public:
    ShaderEffectPostProcessing(const char* id, const char* file);
    static void DrawBitmap(ShaderEffectPostProcessing* effect, vq_bitmap_t* bitmap, float x, float y, float scale);
    static void DrawBitmapTinted(ShaderEffectPostProcessing* effect, vq_bitmap_t* bitmap, float x, float y, float w,
                                 float h);
    void SetScreenDimensions(vq_bitmap_t* bitmap);
    int32_t c_screen_dimensions;
};

class ShaderEffectDiffuseAlphaDiscard : public ShaderEffect {
public:
    ShaderEffectDiffuseAlphaDiscard(const char* id, const char* file) : ShaderEffect(id, file) {}
};

class ShaderEffectUI : public ShaderEffect {
public:
    ShaderEffectUI(const char* id, const char* file);
    void ReadParameters() override;
    static void SetDrawConstants(ShaderEffectUI* effect, const void* ignored, const float* a, const float* b);
    static void SetImageDrawConstants(ShaderEffectUI* effect, const float* a, const float* b);
    // The animated highlight of menu icons: binds the icon effect and gives it (with the icon), then
    // the text effect, the draw constants `phase` and 1. False without an icon effect: nothing is
    // bound, the caller draws plain and has no shader to reset.
    static bool BeginIconHighlight(vq_bitmap_t* icon, float phase);
    // Back to the default shader after a highlighted draw.
    static void EndIconHighlight();
    // The highlight's phase of a millisecond clock: 0 to just under 1 once every two seconds.
    static float IconHighlightPhase(int64_t clock_ms);
    int32_t c_time_keys, c_cursor_pos;
};

class ShaderEffectManager {
public:
    static ShaderEffectManager* Get();

    // Built-in effects, material effects, the four general-usage targets.
    static void Init();
    static void LoadMaterialEffects();
    static ShaderEffect* FindMaterialEffect(const ModelSurfaceMaterial* material, bool skinned, bool lit);
    static ShaderEffect* GetMaterialEffect(const ModelSurfaceMaterial* material, bool skinned, bool lit) {
        return FindMaterialEffect(material, skinned, lit);
    }
    static void ReloadShaders();
    static vq_bitmap_t* GetGeneralUsageRenderTarget(int32_t width, int32_t height);
    // The vertex format an effect's shader declares; 7 without an effect or shader.
    static uint32_t GetVertexFormat(const ShaderEffect* effect);
    // Deletes every effect and target record (tests, program exit).
    static void Shutdown();

    static void SetShaderSource(const ShaderEffectShaderSource& source);
    static const ShaderEffectShaderSource& GetShaderSource();

    // Inserts before the first effect of lower or equal priority.
    void Insert(ShaderEffect* effect);

    ShaderEffectGaussianBlur* gaussianBlur = nullptr;
    ShaderEffectHighPass* highPass = nullptr;
    ShaderEffectColorOverride* colorOverride = nullptr;
    ShaderEffectModelDiffuseGlow* modelDiffuseGlow = nullptr;
    ShaderEffectFogLayer* fogLayer = nullptr;
    ShaderEffectFogLayer* fogLayerGlow = nullptr;
    ShaderEffectPostProcessing* postProcessing = nullptr;
    ShaderEffectPostProcessing* bloomBlend = nullptr;
    ShaderEffectSkinningAndLighting* skinningAndLighting = nullptr;
    ShaderEffectDiffuseAlphaDiscard* diffuseAlphaDiscard = nullptr;
    ShaderEffectUI* uiIcon = nullptr;
    ShaderEffectUI* uiText = nullptr;
    ShaderEffectUI* uiGlitch = nullptr;
    ShaderEffectUI* uiMap = nullptr;
    nArray<vq_bitmap_t*> generalUsageTargets;
    int32_t nextGeneralUsageTarget = 0;
    nArray<ShaderEffect*> effects;
    // Every effect in the order it was made: a duplicate id is told against the first one made
    // (the list by priority puts the last made of equal priority first).
    nArray<ShaderEffect*> created;
};
