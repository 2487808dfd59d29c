#pragma once
// Models as the actors, colliders and weapons read them: triangle mesh parts, bounds and radii,
// and a skeleton of named bones with rest matrices. Models are shared by name through the
// ModelManager and reference counted. Until model files exist, meshes are registered by name
// (the built-in "box", "cylinder" and "box_rigged").
//
// Matrices are 16 floats row after row with the translation in elements 3, 7 and 11 (as the
// engine's math helpers).
#include <cstdint>
#include <mutex>
#include <vector>

#include "core/nString.h"

struct ModelMeshPart {
    std::vector<float> vertices;    // x, y, z per vertex (12 bytes)
    std::vector<uint16_t> indices;  // triangles are index triples
    int IndexCount() const { return (int)indices.size(); }
};

struct SkeletonBone {
    nString name;
    int parent;      // -1 for the root
    float rest[16];  // the fourth column is the bone's position
};

class Skeleton {
public:
    // Index of the bone, -1 when absent (also for a null name).
    int GetBoneIndex(const char* name) const;
    // The bone reached from bone 0 through parent links (-1 without bones).
    int GetRootBone() const;
    std::vector<SkeletonBone> bones;
};

class Model {
public:
    Model();
    ~Model();
    // Bounding box and both radii from the vertices of every part.
    void ComputeBounds();
    // Marks the vertex-weight bone mapping unresolved so that it is resolved again.
    void ResetVertexWeightBoneMaps() { bone_maps_resolved = false; }
    bool HasBones() const { return skeleton && !skeleton->bones.empty(); }

    nString name;
    int reference_count;
    Skeleton* skeleton;  // owned; null for rigid models without bones
    float bbox_min[3];
    float bbox_max[3];
    float bounding_radius;
    float horizontal_radius;
    std::vector<ModelMeshPart> parts;
    bool bone_maps_resolved;

private:
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;
};

// One bone matrix per bone of a skeleton, starting at the rest pose.
class SkeletonPose {
public:
    explicit SkeletonPose(const Skeleton* skeleton);
    int GetBoneIndex(const char* name) const { return skeleton ? skeleton->GetBoneIndex(name) : -1; }
    const Skeleton* skeleton;
    std::vector<float> matrices;  // 16 floats per bone
    const float* BoneMatrix(int index) const { return &matrices[(size_t)index * 16]; }
};

class ModelManager {
public:
    static ModelManager* Get();
    // The model of that name with its count raised; null with one report for an unknown name.
    static Model* GetModel(ModelManager* manager, const char* name);
    // Drops one reference; the model stays registered for the whole run.
    static void ReleaseModel(ModelManager* manager, Model* model);
    // Takes ownership of a model under its name (replacing nothing: a taken name is refused).
    bool RegisterModel(Model* model);
    Model* FindModel(const char* name);
    // Built meshes: an axis-aligned box standing on the ground (z from -depth to 0), a vertical
    // cylinder likewise, and a box rigged with the bones "weapon", "barrel_position" and
    // "shell_eject_position".
    static Model* MakeBox(const char* name, float width, float height, float depth);
    static Model* MakeCylinder(const char* name, float radius, float depth, int sides);
    static Model* MakeRiggedBox(const char* name, float width, float height, float depth);
    // Removes every model (end of run, tests); the built-in ones come back on next use.
    void Clear();
    int Count();

private:
    void RegisterBuiltIns();

public:
    ~ModelManager() { Clear(); }

private:
    std::recursive_mutex mutex_;
    std::vector<Model*> models_;
    bool built_ins_ = false;
};

// Ray against a model's triangles from o to e (the segment). Only the side whose outward normal
// is -N (N = (V1 - V0) x (V2 - V0)) is hit; the nearest hit wins. point and normal may be null.
bool CollisionMesh_RayIntersect(const Model* model, const float o[3], const float e[3], float point[3],
                                float normal[3]);
