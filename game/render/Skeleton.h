#pragma once
// Skeletons, poses and skeletal animation. A skeleton is the named bones of a model with their
// bind matrices; every drawn instance owns a pose (per bone a local translation, rotation and
// scale relative to the bind pose, and the bone and skinning matrices derived down the
// hierarchy); an animation is frames of bone keys at a fixed rate, applied or blended into a pose.
//
// Matrices are 16 floats row after row with the translation in elements 3, 7 and 11; points are
// column vectors. Quaternions are stored w, x, y, z.
#include <cstdint>
#include <vector>

#include "core/nString.h"

class DMDatabase;
class SkeletonPose;

struct SkeletonBone {
    nString name;
    nString parent_name;        // empty without parent
    int parent;                 // parent index, -1 without parent (set by LinkBones)
    std::vector<int> children;  // set by LinkBones
    float length;               // distance between the bind translations of the bone and its parent
    float rest[16];             // bind matrix B in model space (the fourth column is the position)
    float inverse_bind[16];
};

class Skeleton {
public:
    explicit Skeleton(const char* name = nullptr);
    // Appends a bone (unlinked, length 0) and computes the inverse of its bind matrix.
    void AddBone(const char* boneName, const char* parentName, const float bind[16]);
    // Parents, children and lengths from the parent names. A bone's parent is the first bone of
    // that name; a link that would close a loop is cut with a report naming the bone.
    void LinkBones();
    // Index of the first bone of that name, -1 when absent (also for a null name).
    int GetBoneIndex(const char* boneName) const;
    // The bone reached from bone 0 through parent links (-1 without bones).
    int GetRootBone() const;
    SkeletonPose* CreatePose() const;

    nString name;
    int32_t name_hash;
    std::vector<SkeletonBone> bones;
};

struct SkeletonBonePose {
    bool locked;
    float translation[3];
    float rotation[4];  // w, x, y, z
    float scale;
    int parent;   // parent bone index, refreshed by UpdateTransforms (-1 without)
    float W[16];  // the bone's animated transform, under the root matrix
    float S[16];  // W x inverse bind: bind-pose vertices to their animated place
};

class SkeletonAnimation;

class SkeletonPose {
public:
    // One bone pose per bone at identity; the transforms are computed once with the identity root.
    explicit SkeletonPose(const Skeleton* skeleton);
    int GetBoneIndex(const char* name) const { return skeleton ? skeleton->GetBoneIndex(name) : -1; }
    // The bone's animated matrix W.
    const float* BoneMatrix(int index) const { return bone_poses[(size_t)index].W; }
    // The bone's matrix without the root it was last computed under: the bone in model space,
    // whatever instance transform the pose was updated with.
    void GetBoneMatrixInModel(int index, float out[16]) const;

    void UpdateTransforms(const float root[16]);
    void UpdateBounds(bool allBones);
    void Reset();
    void UnlockAllBones();
    void SetBoneLocked(int index, bool locked);
    // Mode 0 loops, mode 1 plays once; time in seconds.
    void ApplyAnimation(const SkeletonAnimation* animation, int mode, float time);
    void BlendAnimation(const SkeletonAnimation* animation, int mode, float time, float weight);

    const Skeleton* skeleton;
    std::vector<SkeletonBonePose> bone_poses;
    float root_matrix[16];
    float sphere_centre[3];
    float sphere_radius;
    float box_min[3];
    float box_max[3];
    bool changed;

private:
    // Bones in depth-first order from the root bone (each parent before its children), fixed when
    // the pose is made, so an update walks no tree and allocates nothing.
    std::vector<int> order_;
    std::vector<int> order_parent_;  // the bone each was reached from, -1 for the root bone
};

struct AnimationBoneKey {
    int32_t bone;  // when read: the key's position; after binding: the skeleton bone or -1
    float translation[3];
    float rotation[4];  // w, x, y, z
    float scale;
};

typedef std::vector<AnimationBoneKey> AnimationFrame;

// Frames a and b and the fraction between them for a time (shared by apply and blend).
struct AnimationFrameSpan {
    int a, b;
    float fraction;
};

class SkeletonAnimation {
public:
    SkeletonAnimation();
    // A new animation read by name (never null; an unreadable file gives one without frames).
    static SkeletonAnimation* LoadFromFile(const char* name);
    static void Destroy(SkeletonAnimation* animation);
    bool LoadFromContainer(const char* path);
    bool LoadFromDatabase(const DMDatabase* database);
    void BindToSkeleton(const Skeleton* skeleton);
    bool IsBoundTo(const Skeleton* skeleton) const { return skeleton && skeleton == bound_skeleton; }
    // Frames for a time; false for an animation without frames.
    bool FindFrames(int mode, float time, AnimationFrameSpan* span) const;

    nString name;
    nString animation_name;
    float duration;
    float frames_per_second;
    nString skeleton_name;
    const Skeleton* bound_skeleton;
    std::vector<nString> bone_names;
    std::vector<AnimationFrame> frames;
};
