// Actor-type files of any content through every registered renderer's LoadActorTypeData and
// ReleaseActorTypeData: never a crash, nothing left behind.
#include <cstdint>
#include <cstdlib>

#include "actors/ActorRenderer.h"
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "data/DataManager.h"

namespace {

void Start() {
    static bool started = false;
    if (started) return;
    started = true;
    VQI_InitMainThread();
    VQI_CreateEngineMutexes();
    VQI_SetVerbosity(3);
    VQI_GetConsole()->Start(nullptr);
    ActorRenderer::RegisterBuiltIns();
    ActorRenderer::RegisterGameRenderers();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Start();
    DMDatabase database;
    if (!database.LoadFromMemory(data, size)) return 0;
    for (int i = 0; i < ActorRenderer::GetCount(); ++i) {
        ActorRenderer* renderer = ActorRenderer::GetAt(i);
        ActorRendererData block;
        renderer->LoadActorTypeData(&block, &database);
        if (block.prop_definitions.Count() > 100000) abort();
        renderer->ReleaseActorTypeData(&block);
        // Loading twice into one block (a type read again) keeps nothing of the first read.
        renderer->LoadActorTypeData(&block, &database);
        renderer->ReleaseActorTypeData(&block);
    }
    return 0;
}
