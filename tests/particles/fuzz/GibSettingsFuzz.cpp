// Gib lists and per-type gib settings from arbitrary XML: the input is both "gib-list.xml" and the
// actor type's file (GIBS_* arrays, CUSTOM_DATA death animation keys). Never a crash; every group
// count stays within 1..256 and every list's bitmap fields stay parallel.
#include <cstdint>
#include <cstdlib>

#include "ParticleFuzzSupport.h"
#include "actors/ActorType.h"
#include "data/DataManager.h"
#include "filesystem/FileSystemService.h"
#include "particles/GibParticles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ParticleFuzzSetUp();
    static ParticleGibSystem* gibs = new ParticleGibSystem();
    DMDatabase database;
    if (!database.LoadFromMemory(data, size)) return 0;
    vq_file_t* file = VQ_FileSystem_OpenFile("res://gib-list.xml", "wb");
    if (!file) return 0;
    VQ_FileSystem_WriteFile(data, (uint32_t)size, file);
    VQ_FileSystem_CloseFile(file);
    DataManager::ReleaseDatabaseByPath("gib-list.xml");
    ActorType type("fuzz/actor.xml");
    int index = gibs->LoadActorTypeSettings(&type, &database);
    if (GibSettings* settings = gibs->GetSettings(index)) {
        // Angles pair with animations from the first on, never beyond them.
        if (settings->deathAnimationAngles.Count() > settings->deathAnimations.Count()) abort();
        for (const auto& list : settings->variants) {
            for (int v = 0; v < list.Count(); ++v) {
                const GibVariant* variant = list[v];
                if (variant->groupCounts.Count() != variant->groupLists.Count() ||
                    variant->groupDecals.Count() != variant->groupLists.Count())
                    abort();
                for (int g = 0; g < variant->groupCounts.Count(); ++g) {
                    if (variant->groupCounts[g] < 1 || variant->groupCounts[g] > 256) abort();
                    if (!gibs->GetList(variant->groupLists[g])) abort();
                }
                for (int d = 0; d < variant->deathAnimations.Count(); ++d)
                    if (variant->deathAnimations[d] < 0 ||
                        variant->deathAnimations[d] >= settings->deathAnimations.Count())
                        abort();
            }
        }
    }
    for (int i = 0;; ++i) {
        GibList* list = gibs->GetList(i);
        if (!list) break;
        int n = list->bitmaps.Count();
        if (list->sizes.Count() != n || list->opacities.Count() != n || list->blends.Count() != n) abort();
    }
    gibs->Clear();
    return 0;
}
