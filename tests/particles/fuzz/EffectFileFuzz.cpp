// Effect files from arbitrary bytes: whatever loads is spawned into bounded pools at every detail
// level and stepped ten times, and its estimate stays inside 0..2048 a class.
#include <cstdint>
#include <vector>

#include "ParticleFuzzSupport.h"
#include "data/DataManager.h"
#include "particles/ParticleEffect.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ParticleFuzzSetUp();
    DMDatabase database;
    if (!database.LoadFromMemory(data, size)) return 0;
    database.SetPath("effects/fuzz.xml");
    ParticleEffect effect("effects/fuzz.xml");
    effect.LoadFromDatabase(&database);
    int32_t counts[4];
    float interval = 0.25f;
    effect.EstimateParticleCounts(&interval, counts);
    for (int32_t c : counts)
        if (c < 0 || c > 2048 * 64) abort();
    ParticleSystem system(64, 8, 8);
    for (int level = 0; level < 3; ++level) {
        ParticleEffectLibrary::SetDetailLevel(level);
        const float at[3] = {0, 0, -50}, angles[3] = {0.1f, 0.2f, 0.3f};
        ParticleEffectLibrary::SpawnEffect(&effect, &system, at, angles, nullptr, nullptr, true);
        for (int step = 0; step < 10; ++step) {
            system.Update(1.0f / 60.0f);
            system.Draw(0);
            system.Draw(1);
        }
        if (system.GetParticleCount() > 64 + 8 + 8) abort();
    }
    ParticleEffectLibrary::SetDetailLevel(0);
    // The system is cleared before the effect's components go away.
    system.Clear();
    return 0;
}
