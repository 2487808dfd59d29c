/*
 * Builds bone hierarchies and turns animated bone keys into the matrices that place and skin a
 * model. Bones are added first and then joined by LinkBones, which has to run before a pose is
 * made, because the pose fixes its walk order at construction. Applying or blending an animation
 * changes just the local keys of unlocked bones; the matrices follow at the next UpdateTransforms,
 * which works from parents to children. A pose holds a plain pointer to its skeleton, so the
 * skeleton must outlive it and keep its bones.
 */
#include "render/Skeleton.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "core/Log.h"
#include "core/MathUtil.h"
#include "render/SkeletonMath.h"

Skeleton::Skeleton(const char* skeletonName) : name(skeletonName), name_hash(0) {
    uint32_t h = 0;
    // Each byte is added to 37 times the hash so far: "ab" gives 97, then 98 + 37 * 97 = 3687.
    // Unsigned arithmetic makes long names wrap in a defined way, and unsigned bytes keep
    // characters above 127 positive.
    for (const unsigned char* p = (const unsigned char*)name.Get(); *p; ++p) h = (uint32_t)*p + 37u * h;
    name_hash = (int32_t)h;
}

// The parent is kept by name because it may be added later than its child. The indices become
// valid once LinkBones has run after the last bone.
void Skeleton::AddBone(const char* boneName, const char* parentName, const float bind[16]) {
    SkeletonBone bone;
    bone.name = boneName;
    bone.parent_name = parentName;
    bone.parent = -1;
    bone.length = 0.0f;
    memcpy(bone.rest, bind, sizeof bone.rest);
    memcpy(bone.inverse_bind, bind, sizeof bone.inverse_bind);
    InvertMatrix4x4(bone.inverse_bind);
    bones.push_back(bone);
}

void Skeleton::LinkBones() {
    const int n = (int)bones.size();
    // Clearing all links first makes the call repeatable, and it means the loop test below sees
    // just the links made in this pass.
    for (SkeletonBone& bone : bones) {
        bone.children.clear();
        bone.parent = -1;
        bone.length = 0.0f;
    }
    for (int i = 0; i < n; ++i) {
        SkeletonBone& bone = bones[(size_t)i];
        if (bone.parent_name.IsEmpty()) continue;
        // One parent per bone: the first of that name, so that no bone is a child twice.
        int j = GetBoneIndex(bone.parent_name.Get());
        if (j < 0) continue;
        if (j == i) {
            VQ_Popup(1, "Skeleton '%s' bone '%s' is its own parent. The link is cut.", name.Get(), bone.name.Get());
            continue;
        }
        // A parent chain that leads back to this bone would close a loop: walk it at most n steps.
        bool loop = false;
        // If A names B and B names A, A is linked to B first. For B the walk starts at A, follows
        // the new link back to B and finds the loop, so B stays without a parent.
        for (int k = j, steps = 0; k >= 0 && steps <= n; k = bones[(size_t)k].parent, ++steps) {
            if (k == i) {
                loop = true;
                break;
            }
        }
        if (loop) {
            VQ_Popup(1, "Skeleton '%s' bone '%s' closes a loop of parents. The link is cut.", name.Get(),
                     bone.name.Get());
            continue;
        }
        bone.parent = j;
        const float* a = bone.rest;
        const float* b = bones[(size_t)j].rest;
        // Both bind matrices are in model space, so the positions can be subtracted directly: a
        // parent at (0, 1, 0) and a bone at (3, 5, 0) give a length of 5.
        float dx = a[3] - b[3], dy = a[7] - b[7], dz = a[11] - b[11];
        bone.length = sqrtf(dx * dx + dy * dy + dz * dz);
        bones[(size_t)j].children.push_back(i);
    }
}

int Skeleton::GetBoneIndex(const char* boneName) const {
    if (!boneName) return -1;
    for (size_t i = 0; i < bones.size(); ++i) {
        if (bones[i].name == boneName) return (int)i;
    }
    return -1;
}

// Climbs from bone 0 only. In a skeleton with several separate trees this is the root of the tree
// that holds bone 0, and poses animate that tree alone.
int Skeleton::GetRootBone() const {
    if (bones.empty()) return -1;
    int bone = 0;
    // A broken parent chain cannot loop forever: at most one step per bone.
    for (size_t steps = 0; steps < bones.size(); ++steps) {
        int parent = bones[(size_t)bone].parent;
        if (parent < 0 || parent >= (int)bones.size()) break;
        bone = parent;
    }
    return bone;
}

// The caller owns the new pose.
SkeletonPose* Skeleton::CreatePose() const { return new SkeletonPose(this); }

SkeletonPose::SkeletonPose(const Skeleton* s) : skeleton(s), sphere_radius(1.0f), changed(true) {
    size_t n = s ? s->bones.size() : 0;
    bone_poses.resize(n);
    for (size_t i = 0; i < n; ++i) {
        SkeletonBonePose& bone = bone_poses[i];
        bone.locked = false;
        SkeletonMath_IdentityKey(bone.translation, bone.rotation, &bone.scale);
        bone.parent = s->bones[i].parent;
        IdentityMatrix4x4(bone.W);
        IdentityMatrix4x4(bone.S);
    }
    // Depth first from the root bone, each child list in order; visited marks bound the walk even
    // for a skeleton whose links were not made by LinkBones.
    int root = s ? s->GetRootBone() : -1;
    if (root >= 0) {
        std::vector<char> visited(n, 0);
        std::vector<int> reached_from(n, -1);
        std::vector<int> stack;
        stack.push_back(root);
        while (!stack.empty()) {
            int bone = stack.back();
            stack.pop_back();
            if (bone < 0 || bone >= (int)n || visited[(size_t)bone]) continue;
            visited[(size_t)bone] = 1;
            order_.push_back(bone);
            // The parent recorded is the bone the walk came from, not the skeleton's parent index,
            // so it is certain to stand earlier in order_ and to have its matrices ready.
            order_parent_.push_back(order_.size() == 1 ? -1 : reached_from[(size_t)bone]);
            const std::vector<int>& children = s->bones[(size_t)bone].children;
            // Children are pushed last to first because the stack reverses them: with children 1
            // and 2, bone 1 and everything below it come before bone 2.
            for (size_t c = children.size(); c-- > 0;) {
                int child = children[c];
                if (child < 0 || child >= (int)n || visited[(size_t)child]) continue;
                reached_from[(size_t)child] = bone;
                stack.push_back(child);
            }
        }
    }
    // UpdateBounds returns early for a pose without bones and leaves the box alone, so it gets its
    // values here.
    for (int k = 0; k < 3; ++k) sphere_centre[k] = box_min[k] = box_max[k] = 0.0f;
    float identity[16];
    IdentityMatrix4x4(identity);
    UpdateTransforms(identity);
}

// The root is kept for GetBoneMatrixInModel. Bone poses and skeleton bones are paired by index, so
// the skeleton may not lose bones after the pose was made.
void SkeletonPose::UpdateTransforms(const float root[16]) {
    memcpy(root_matrix, root, sizeof root_matrix);
    const size_t n = bone_poses.size();
    float identity[16];
    IdentityMatrix4x4(identity);
    for (size_t i = 0; i < n; ++i) {
        bone_poses[i].parent = skeleton->bones[i].parent;
        // Bones outside the root bone's tree are not in order_, so this identity is their final S
        // and the root matrix does not reach them.
        memcpy(bone_poses[i].S, identity, sizeof identity);
    }
    for (size_t k = 0; k < order_.size(); ++k) {
        const int index = order_[k], from = order_parent_[k];
        SkeletonBonePose& bone = bone_poses[(size_t)index];
        const SkeletonBone& bind = skeleton->bones[(size_t)index];
        // The parent's S is used, not its W, because bind matrices are already in model space. Say
        // a parent bound at x = 2 has moved by 1 and its child is bound at x = 5: S gives 1 + 5 =
        // 6, while W would count the parent's position again and give 8.
        const float* parent = from < 0 ? root_matrix : bone_poses[(size_t)from].S;
        float local[16], pb[16];
        SkeletonMath_LocalMatrix(bone.translation, bone.rotation, bone.scale, local);
        // W = P x B x L and S = W x B^-1 (= P x B x L x B^-1): three products per bone.
        MultiplyMatrix4x4(parent, bind.rest, pb);
        MultiplyMatrix4x4(pb, local, bone.W);
        MultiplyMatrix4x4(bone.W, bind.inverse_bind, bone.S);
    }
    UpdateBounds(false);
}

// With false, the box shrinks to bone 0 and the sphere gets a fixed radius of 10, which costs
// almost nothing. With true, the box grows from what it holds, so call it right after
// UpdateTransforms, which has just reset the box to bone 0. The bounds enclose bone positions, not
// vertices.
void SkeletonPose::UpdateBounds(bool allBones) {
    for (int k = 0; k < 3; ++k) sphere_centre[k] = 0.0f;
    sphere_radius = 1.0f;
    if (bone_poses.empty()) return;
    if (!allBones) {
        const float* w = bone_poses[0].W;
        const float p[3] = {w[3], w[7], w[11]};
        for (int k = 0; k < 3; ++k) box_min[k] = box_max[k] = sphere_centre[k] = p[k];
        sphere_radius = 10.0f;
        return;
    }
    for (size_t i = 1; i < bone_poses.size(); ++i) {
        const float* w = bone_poses[i].W;
        const float p[3] = {w[3], w[7], w[11]};
        for (int k = 0; k < 3; ++k) {
            box_min[k] = fminf(box_min[k], p[k]);
            box_max[k] = fmaxf(box_max[k], p[k]);
        }
    }
    float d2 = 0.0f;
    for (int k = 0; k < 3; ++k) {
        sphere_centre[k] = (box_min[k] + box_max[k]) * 0.5f;
        float e = box_max[k] - box_min[k];
        d2 += e * e;
    }
    // Half the box diagonal: a box from (0, 0, 0) to (6, 8, 0) gives a centre of (3, 4, 0) and a
    // radius of 5.
    sphere_radius = sqrtf(d2) * 0.5f;
}

// Locked bones keep both their keys and their matrices. The others get identity matrices without
// the root or the bind pose, so UpdateTransforms must follow before they are used for placing
// anything.
void SkeletonPose::Reset() {
    for (SkeletonBonePose& bone : bone_poses) {
        if (bone.locked) continue;
        SkeletonMath_IdentityKey(bone.translation, bone.rotation, &bone.scale);
        IdentityMatrix4x4(bone.W);
        IdentityMatrix4x4(bone.S);
    }
    changed = true;
}

void SkeletonPose::UnlockAllBones() {
    for (SkeletonBonePose& bone : bone_poses) bone.locked = false;
}

// A lock protects the local key from Reset, ApplyAnimation and BlendAnimation. The bone still
// moves with its parents in UpdateTransforms. An index out of range is ignored.
void SkeletonPose::SetBoneLocked(int index, bool locked) {
    if (index < 0 || index >= (int)bone_poses.size()) return;
    bone_poses[(size_t)index].locked = locked;
}

namespace {

// The key at position i of frames a and b interpolated at the fraction (k_a alone when a = b).
void SampleKey(const AnimationFrame& fa, const AnimationFrame& fb, size_t i, bool same, float f,
               AnimationBoneKey* out) {
    const AnimationBoneKey& ka = fa[i];
    // Keys are paired by position, so frames are expected to list their bones in the same order.
    // When the second frame is shorter, the first frame's key is used as it is.
    if (same || i >= fb.size()) {
        *out = ka;
        return;
    }
    const AnimationBoneKey& kb = fb[i];
    out->bone = ka.bone;
    for (int k = 0; k < 3; ++k) out->translation[k] = ka.translation[k] * (1.0f - f) + kb.translation[k] * f;
    out->scale = ka.scale * (1.0f - f) + kb.scale * f;
    SkeletonMath_Slerp(ka.rotation, kb.rotation, f, out->rotation);
}

// Hands every unlocked bone of the pose its key of the frame span. Keys bound to another skeleton
// may name bones this pose does not have: those are passed over.
template <class Use>
void ForEachUnlockedKey(std::vector<SkeletonBonePose>& poses, const SkeletonAnimation* animation,
                        const AnimationFrameSpan& span, Use use) {
    // Frames are indexed unchecked, so the span must come from a FindFrames call that returned
    // true.
    const AnimationFrame& fa = animation->frames[(size_t)span.a];
    const AnimationFrame& fb = animation->frames[(size_t)span.b];
    const bool same = span.a == span.b;
    const int boneCount = (int)poses.size();
    for (size_t i = 0; i < fa.size(); ++i) {
        int index = fa[i].bone;
        if (index < 0 || index >= boneCount) continue;
        SkeletonBonePose& bone = poses[(size_t)index];
        if (bone.locked) continue;
        AnimationBoneKey key;
        SampleKey(fa, fb, i, same, span.fraction, &key);
        use(bone, key);
    }
}

}  // namespace

// Replaces the keys outright; bones the animation has no key for keep theirs. The pose is marked
// changed even when there is nothing to apply.
void SkeletonPose::ApplyAnimation(const SkeletonAnimation* animation, int mode, float time) {
    changed = true;
    AnimationFrameSpan span;
    if (!animation || !animation->FindFrames(mode, time, &span)) return;
    ForEachUnlockedKey(bone_poses, animation, span, [](SkeletonBonePose& bone, const AnimationBoneKey& key) {
        memcpy(bone.translation, key.translation, sizeof bone.translation);
        memcpy(bone.rotation, key.rotation, sizeof bone.rotation);
        bone.scale = key.scale;
    });
}

void SkeletonPose::BlendAnimation(const SkeletonAnimation* animation, int mode, float time, float weight) {
    if (!animation || animation->frames.empty()) return;
    if (weight >= 1.0f) {
        ApplyAnimation(animation, mode, time);
        return;
    }
    // Written as a negated test so that NaN is turned away along with zero and negative weights,
    // leaving the pose untouched.
    if (!(weight > 0.0f)) return;
    AnimationFrameSpan span;
    if (!animation->FindFrames(mode, time, &span)) return;
    changed = true;
    ForEachUnlockedKey(bone_poses, animation, span, [weight](SkeletonBonePose& bone, const AnimationBoneKey& sample) {
        // The blend starts from the pose as it stands, so successive calls layer and their order
        // matters: from 0, half towards 8 gives 4, then half towards 0 gives 2.
        for (int k = 0; k < 3; ++k)
            bone.translation[k] = bone.translation[k] * (1.0f - weight) + sample.translation[k] * weight;
        bone.scale = bone.scale * (1.0f - weight) + sample.scale * weight;
        float current[4];
        // The result goes into bone.rotation, so the start rotation is copied first to keep input
        // and output apart.
        memcpy(current, bone.rotation, sizeof current);
        SkeletonMath_Slerp(current, sample.rotation, weight, bone.rotation);
    });
}

// Undoes the root by multiplying its inverse onto W, which needs an invertible root matrix. The
// index is not checked.
void SkeletonPose::GetBoneMatrixInModel(int index, float out[16]) const {
    float inverse[16];
    memcpy(inverse, root_matrix, sizeof inverse);
    InvertMatrix4x4(inverse);
    MultiplyMatrix4x4(inverse, bone_poses[(size_t)index].W, out);
}
