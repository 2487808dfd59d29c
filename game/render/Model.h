#pragma once
// Models: named sets of surfaces with their materials and, optionally, a skeleton. Models are
// shared by name through the one ModelManager, reference counted, loaded from their files on first
// use (the XML form or the binary container form) and freed when the last reference goes. A few
// built meshes are registered by name as well ("box", "cylinder", "box_rigged"); they are not
// backed by files and keep their data for the whole run.
//
// Matrices are 16 floats row after row with the translation in elements 3, 7 and 11 (as the
// engine's math helpers).
#include <cstdint>
#include <vector>

#include "core/TagSet.h"
#include "core/nString.h"
#include "render/Skeleton.h"

struct vq_bitmap_t;
struct vq_vertex_buffer_t;
struct vq_index_buffer_t;
class DMDatabase;
class Model;
class ShaderEffect;
struct ModelDrawState;
struct ModelDrawSurface;

// The names of a format's set bits, bit 0 first, comma-separated ("" for bits above 8 alone).
nString GetVertexFormatName(uint32_t format);

// 8 bytes, stored as is in the container form.
struct ModelVertexWeight {
    uint16_t bone;
    uint16_t vertex;
    float weight;
};
static_assert(sizeof(ModelVertexWeight) == 8, "a vertex weight is 8 bytes");

// Vertex format 7: position, colour, texture coordinates (24 bytes).
struct ModelSimpleVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(ModelSimpleVertex) == 24, "a simple vertex is 24 bytes");

class ModelSurfaceMaterial {
public:
    enum TextureSlot {
        SLOT_UNNAMED = 0,
        SLOT_DIFFUSE_MAP = 1,
        SLOT_NORMAL_MAP = 2,
        SLOT_SPECULAR_MAP = 3,
        SLOT_GLOW_MAP = 4,
        SLOT_SPHERE_MAP = 5,
        SLOT_COUNT = 6
    };
    struct TextureSlotRecord {
        vq_bitmap_t* bitmap;
        float factors[4];
        uint8_t flag0;
        uint32_t words[2];
        uint8_t flag1;
    };

    ModelSurfaceMaterial();
    // "diffuse_map" ... "sphere_map" for slots 1 to 5, "unknown" for slot 0.
    static const char* GetSlotName(int slot);
    // Slot of a name among the five named slots, -1 for any other text.
    static int FindSlot(const char* name);
    // Loads the bitmap (cache mode 4) into the slot; transparent follows its alpha.
    void LoadTexture(int slot, const char* path);

    nString name;
    TextureSlotRecord textures[SLOT_COUNT];
    TagSet tags;
    ShaderEffect* effect;
    int render_layer;
    bool self_illuminated;
    bool transparent;
    int blend_mode;
};

class ModelSurface {
public:
    explicit ModelSurface(Model* owner);
    ~ModelSurface();

    // Sets both counts, clears every array and buffer, allocates the simple vertices, positions,
    // normals, colours, texture coordinates and indices; false when memory runs out.
    bool Allocate(int vertexCount, int indexCount);
    void BuildVertexBuffers();
    void BuildSkinningVertexBuffers();
    void ReleaseBuffers();
    void FreeData();
    void CalculateBounds();
    void CalculateTangents();
    void CalculateNormals();
    // One pass of the optimiser; true when anything was removed.
    bool Optimize();
    bool IsSameVertex(int i, int j) const;
    void RemoveVertex(int v);
    void SortTriangles(const float point[3]);
    // One surface through one draw entry (its effect binds, sets constants and draws).
    void Draw(ModelDrawSurface* entry);
    // Positions by the 3x4 matrix (with translation), normals by its 3x3 part, renormalised.
    void Transform(const float m[12]);
    // Drops every triangle with an index at or above the vertex count and every weight whose bone
    // is at or above the bone count (or 256) or whose vertex is out of range (and a tail of fewer
    // than three indices). Returns the number of triangles and weights dropped.
    int DropInvalidReferences(int boneCount);

    nString name;
    ModelSurfaceMaterial* material;
    int vertex_count;
    float* positions;
    float* normals;
    uint32_t* colours;  // bytes in memory blue, green, red, alpha
    float* texcoords;
    float* tangents;
    float* bitangents;
    ModelVertexWeight* weights;
    int weight_count;
    uint16_t* indices;
    int index_count;
    ModelSimpleVertex* simple_vertices;
    vq_vertex_buffer_t* current_vertex_buffer;
    // Formats 7, 15, 47, 111, 399, 495 in that order.
    vq_vertex_buffer_t* vertex_buffers[6];
    vq_index_buffer_t* index_buffer;
    float box_min[3], box_max[3];
    float sphere_centre[3];
    float sphere_radius;
    Model* owner;

private:
    ModelSurface(const ModelSurface&) = delete;
    ModelSurface& operator=(const ModelSurface&) = delete;
};

class Model {
public:
    Model();
    ~Model();

    // Reads the model's data by name: the container form or the XML form, by extension.
    bool Load(const char* name);
    bool LoadFromContainer(const char* path);
    // Reads the XML form at path (through the search paths).
    bool LoadFromDatabase(const char* path);
    // The XML form from a database already read (path names the model in messages).
    bool LoadFromDatabase(const char* path, const DMDatabase* database);
    bool BuildContainer(const char* path) const;
    // ".model" paths get the container form, others the XML form.
    bool Save(const char* path) const;
    void FreeData();
    void CalculateBounds();
    void RefreshSimpleVertices();
    void ResolveMaterialEffects();
    bool OptimizeSurfaces();
    void RebuildVertexBuffers();
    void CalculateTangents();

    int GetVertexCount() const;
    int GetTriangleCount() const;
    int GetVertexWeightCount() const;
    bool IsSkinned() const;
    bool HasTransparentSurface() const;
    bool HasGlowMap() const;
    static vq_vertex_buffer_t* GetVertexBufferForVertexFormat(ModelSurface* surface, uint32_t format);

    // Every surface through its entry; nothing unless the state has one entry per surface.
    void Draw(ModelDrawState* state);
    // Surfaces with a diffuse (glow) texture under the current shader.
    void DrawSimple();
    void DrawGlow();
    // Developer line drawings in model space (the skeleton is placed by its matrix).
    void DrawBoundingBox() const;
    void DrawNormals(float r, float g, float b, float a) const;
    void DrawWireframe(float r, float g, float b, float a) const;
    void DrawSkeleton(SkeletonPose* pose, const float matrix[16]);
    // The first material of that name, or null.
    ModelSurfaceMaterial* FindMaterial(const char* materialName) const;

    // Marks the vertex-weight bone mapping unresolved so that it is resolved again.
    void ResetVertexWeightBoneMaps() { bone_maps_resolved = false; }
    bool HasBones() const { return skeleton && !skeleton->bones.empty(); }

    nString name;
    int reference_count;
    Skeleton* skeleton;  // owned; null for rigid models
    std::vector<ModelSurfaceMaterial*> materials;
    std::vector<ModelSurface*> surfaces;
    float bbox_min[3];
    float bbox_max[3];
    float sphere_centre[3];
    float sphere_radius;
    float horizontal_radius;
    // Distance of the farthest vertex from the model's origin (the colliders' sphere).
    float bounding_radius;
    bool bone_maps_resolved;

    // Kept by the manager under "MODELMAN".
    bool built_in;           // a built mesh: not backed by files, its data stays at count 0
    bool loading;            // a thread is reading the data
    uint32_t loader_thread;  // that thread

private:
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;
};

class ModelManager {
public:
    static ModelManager* Get();
    // The shared model of that name with one more reference, created and loaded when needed;
    // never null (a model whose files could not be read is empty). Waits for a load of the same
    // entry running on another thread.
    static Model* GetModel(ModelManager* manager, const char* name);
    // Gives one reference back; at 0 the data is freed and the entry stays. Null is ignored.
    static void ReleaseModel(ModelManager* manager, Model* model);
    // Frees the model's data and reads it again; the count is unchanged.
    static void ReloadModel(ModelManager* manager, Model* model);
    // Frees and deletes every model (program shutdown, tests).
    void Shutdown();
    void Clear() { Shutdown(); }
    // Takes ownership of a built model under its name (a taken name is refused).
    bool RegisterModel(Model* model);
    // The listed model of that name without taking a reference, or null.
    Model* FindModel(const char* name);
    int Count();
    // The listed models (loaded or not), a copy taken under the lock: a walk may reload them.
    std::vector<Model*> Models();
    // Built meshes: an axis-aligned box standing on the ground (z from -depth to 0), a vertical
    // cylinder likewise, and a box rigged with the bones "weapon", "barrel_position" and
    // "shell_eject_position".
    static Model* MakeBox(const char* name, float width, float height, float depth);
    static Model* MakeCylinder(const char* name, float radius, float depth, int sides);
    static Model* MakeRiggedBox(const char* name, float width, float height, float depth);

    ~ModelManager() { Shutdown(); }

private:
    void Lock();
    void Unlock();
    void RegisterBuiltIns();
    Model* FindLocked(const char* name);
    // Waits (the mutex held on entry and on return) while another thread loads the entry.
    void WaitWhileLoading(Model* model);
    void LoadEntry(Model* model, const char* name);

    std::vector<Model*> models_;
    bool built_ins_ = false;
};

// Ray against a model's triangles from o to e (the segment). Only the side whose outward normal
// is -N (N = (V1 - V0) x (V2 - V0)) is hit; the nearest hit wins. point and normal may be null.
bool CollisionMesh_RayIntersect(const Model* model, const float o[3], const float e[3], float point[3],
                                float normal[3]);

// A texture path of a model file: "./" names are relative to the model's directory; "/../" steps
// are folded. Empty for a missing name or directory.
nString ResolveModelTexturePath(const char* name, const char* directory);

// The path of fileName in the folder holding the model's XML file (the search path it is found
// under), so that a file written from it lands beside it and the next load finds it; under
// "res://" when the XML file is found nowhere.
nString ModelFileBeside(const char* xmlName, const char* fileName);
