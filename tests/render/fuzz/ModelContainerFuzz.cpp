// Model containers from arbitrary bytes: a container that loads keeps its indices and weights
// inside its arrays, its bones' parents inside the skeleton, and writes back.
#include <cstdint>

#include "RenderFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Model model;
    if (!model.LoadFromContainer(RenderFuzzFile("fuzz.model", data, size))) return 0;
    RenderFuzzCheckModel(model);
    model.CalculateTangents();
    if (model.skeleton) {
        SkeletonPose pose(model.skeleton);
        float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        pose.UpdateTransforms(identity);
    }
    model.BuildContainer("again.model");
    return 0;
}
