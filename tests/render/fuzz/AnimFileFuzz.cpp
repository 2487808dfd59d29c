// Animations from arbitrary bytes in both forms (the first byte picks: even the ".anim" container,
// odd the XML database): whatever loads is bound to a small skeleton and applied and blended at
// awkward times in every mode without harm.
#include <cmath>
#include <cstdint>

#include "RenderFuzzSupport.h"
#include "data/DataManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RenderFuzzRoot();
    if (size < 1) return 0;
    SkeletonAnimation* animation;
    if (data[0] % 2 == 0) {
        animation = SkeletonAnimation::LoadFromFile(RenderFuzzFile("fuzz.anim", data + 1, size - 1));
    } else {
        animation = new SkeletonAnimation();
        DMDatabase database;
        if (database.LoadFromMemory(data + 1, size - 1)) animation->LoadFromDatabase(&database);
    }
    Skeleton skeleton("fuzz");
    float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    skeleton.AddBone("root", "", identity);
    skeleton.AddBone("arm", "root", identity);
    skeleton.AddBone("hand", "arm", identity);
    skeleton.LinkBones();
    animation->BindToSkeleton(&skeleton);
    SkeletonPose pose(&skeleton);
    for (int mode = 0; mode < 3; ++mode) {
        for (float time : {0.0f, 0.37f, 5.0f, 1e30f, -1.0f, NAN}) {
            if (mode == 0 && !(time >= 0.0f)) continue;
            pose.ApplyAnimation(animation, mode, time);
            pose.BlendAnimation(animation, mode, time, 0.5f);
        }
    }
    pose.UpdateTransforms(identity);
    SkeletonAnimation::Destroy(animation);
    return 0;
}
