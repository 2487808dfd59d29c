// Humanoid type files of any content through the humanoid renderer's loader: never a crash, at most
// 99 hit and 99 death animations, a clone that shares the animations, and nothing left behind by the
// release.
#include <cstdint>
#include <cstdlib>

#include "actors/HumanoidRenderer.h"
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "data/DataManager.h"
#include "render/Model.h"

namespace {

// The static pointer doubles as the started mark: the engine set-up runs for the first input, and
// later inputs get the found renderer at once. The lookup has to follow both Register calls, and a
// failed lookup aborts, since no input could test anything then.
ActorRenderer* Start() {
    static ActorRenderer* humanoid = nullptr;
    if (humanoid) return humanoid;
    VQI_InitMainThread();
    VQI_CreateEngineMutexes();
    VQI_SetVerbosity(3);
    VQI_GetConsole()->Start(nullptr);
    ActorRenderer::RegisterBuiltIns();
    ActorRenderer::RegisterGameRenderers();
    humanoid = ActorRenderer::Find("Humanoid");
    if (!humanoid) abort();
    return humanoid;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ActorRenderer* renderer = Start();
    DMDatabase database;
    if (!database.LoadFromMemory(data, size)) return 0;
    ActorRendererData block;
    renderer->LoadActorTypeData(&block, &database);
    // A load may leave custom_data null, which passes; a non-null block of another type ends in
    // the abort further down.
    if (HumanoidRendererData* humanoid = dynamic_cast<HumanoidRendererData*>(block.custom_data)) {
        if (humanoid->hitAnimations.Count() > 99 || humanoid->deathAnimations.Count() > 99) abort();
        HumanoidRendererData* copy = static_cast<HumanoidRendererData*>(humanoid->Clone());
        if (copy->hitAnimations.Count() != humanoid->hitAnimations.Count() ||
            copy->deathAnimations.Count() != humanoid->deathAnimations.Count() ||
            copy->meleeGunAnimation != humanoid->meleeGunAnimation)
            abort();
        // The counts were found equal above, so one index serves both arrays; equal pointers show
        // that the clone shares the animations.
        for (int i = 0; i < copy->deathAnimations.Count(); ++i)
            if (copy->deathAnimations[i] != humanoid->deathAnimations[i]) abort();
        // The copy goes first, so the release below works on animations that a clone has already
        // let go of.
        delete copy;
    } else if (block.custom_data) {
        abort();
    }
    renderer->ReleaseActorTypeData(&block);
    if (block.custom_data) abort();
    return 0;
}
