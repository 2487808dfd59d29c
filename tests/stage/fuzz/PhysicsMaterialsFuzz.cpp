// Physics materials from arbitrary XML: never a crash; every reaction names a loaded material and
// holds at most eight decals and sounds.
#include <cstdint>
#include <cstdlib>

#include "actors/PhysicsMaterial.h"
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "data/DataManager.h"
#include "stage/WorldServices.h"

namespace {

char g_resource;
vq_bitmap_t* FakeBitmap(const char*) { return reinterpret_cast<vq_bitmap_t*>(&g_resource); }
vq_sound_t* FakeSound(const char*) { return reinterpret_cast<vq_sound_t*>(&g_resource); }

void Start() {
    static bool started = false;
    if (started) return;
    started = true;
    VQI_InitMainThread();
    VQI_CreateEngineMutexes();
    VQI_SetVerbosity(3);
    VQI_GetConsole()->Start(nullptr);
    WorldResourceHooks hooks{};
    hooks.get_bitmap = FakeBitmap;
    hooks.get_sound = FakeSound;
    World_SetResourceHooks(&hooks);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Start();
    DMDatabase database;
    if (!database.LoadFromMemory(data, size)) return 0;
    PhysicsMaterial::LoadFromDatabase(&database);
    for (int i = 0; i < PhysicsMaterial::GetCount(); ++i) {
        PhysicsMaterial* m = PhysicsMaterial::GetByIndex(i);
        if (!m || m->id.IsEmpty()) abort();
        for (int r = 0; r < m->reactions.Count(); ++r) {
            const PhysicsMaterialReaction* reaction = m->reactions[r];
            if (!reaction->other || PhysicsMaterial::Get(reaction->other->id.Get()) == nullptr) abort();
            if (reaction->decals.Count() > 8 || reaction->sounds.Count() > 8) abort();
        }
    }
    PhysicsMaterial::DeleteAll();
    return 0;
}
