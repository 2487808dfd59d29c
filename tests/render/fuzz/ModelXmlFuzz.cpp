// Model XML files from arbitrary bytes: every conversion, check and clean-up of the reader runs
// (developer mode on), and whatever loads keeps its indices and weights inside its arrays, makes
// tangents and a skeleton pose, and survives a container round trip.
#include <cstdint>

#include "RenderFuzzSupport.h"
#include "data/DataManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RenderFuzzRoot();
    VQI_SetDeveloperMode(true);
    DMDatabase database;
    if (!database.LoadFromMemory(data, size)) return 0;
    Model model;
    model.name = "models/fuzz.xml";
    if (!model.LoadFromDatabase("models/fuzz.xml", &database)) return 0;
    RenderFuzzCheckModel(model);
    model.CalculateTangents();
    if (model.skeleton) {
        SkeletonPose pose(model.skeleton);
        pose.UpdateBounds(true);
    }
    if (model.BuildContainer("fuzz.model")) {
        Model back;
        if (back.LoadFromContainer("fuzz.model")) RenderFuzzCheckModel(back);
    }
    return 0;
}
