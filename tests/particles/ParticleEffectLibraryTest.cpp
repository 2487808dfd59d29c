// The effect cache: one pointer and one read per name, reloads in place, cycles and threads.
#include <filesystem>
#include <thread>
#include <vector>

#include "ParticleTestSupport.h"
#include "particles/Particle.h"
#include "particles/ParticleEffect.h"
#include "particles/ParticleEffectComponent.h"
#include "particles/ParticleEffectLibrary.h"
#include "particles/ParticlePool.h"
#include "stage/StageObject.h"

namespace {

// Checks how effects are cached by name and what happens to the particles, emitters and threads
// that use them. Effects are asked for by name, so the tests write a file first and then compare
// the pointers, the recorded bitmap loads and the size of the cache. Live particles refer to
// curves owned by their effect, which is why a reload or a removed level has to clear them.
// Further fixtures below cover emitters, which size their own pools from an effect, and the
// effects delivered with the game data.
class ParticleEffectLibraryTest : public ParticleFixture {};

TEST_F(ParticleEffectLibraryTest, OnePointerAndOneReadPerName) {
    Write("effects/gas-test.xml", EffectXml("<array id=\"DEFAULT\"><node bitmaps=\"gas.png\" /></array>\n"));
    ParticleEffect* a = ParticleEffectLibrary::GetEffect("effects/gas-test.xml");
    ParticleEffect* b = ParticleEffectLibrary::GetEffect("effects/gas-test.xml");
    EXPECT_EQ(a, b);
    // One load of the bitmap for two requests shows that the second request didn't read the file
    // again.
    EXPECT_EQ(std::count(g_recorded.loaded.begin(), g_recorded.loaded.end(), "gas.png"), 1);
    ParticleEffect* missing = ParticleEffectLibrary::GetEffect("effects/not-there.xml");
    // A name without a file still gives an effect, cached like the others but without a spawn
    // list, so callers get null only for a null name.
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing, ParticleEffectLibrary::GetEffect("effects/not-there.xml"));
    EXPECT_EQ(missing->GetSpawnList(), nullptr);
    EXPECT_EQ(ParticleEffectLibrary::GetEffect(nullptr), nullptr);
    const float at[3] = {0, 0, 0};
    // There is nothing to compare here: spawning a null effect passes by returning normally.
    ParticleEffectLibrary::SpawnEffect(nullptr, &stage->particles, at, at, nullptr, nullptr, true);
}

// The effect object stays where it is while its contents are replaced, so pointers held elsewhere
// remain valid. Particles already alive would point into the discarded curves, so they are removed
// even from a system the test made itself.
TEST_F(ParticleEffectLibraryTest, ReloadKeepsPointersAndClearsLiveParticles) {
    Write("effects/reload.xml", EffectXml("<array id=\"DEFAULT\"><node bitmaps=\"a.png\" number_of_particles=\"2\" "
                                          "alpha_curve=\"0,1;1,0.5\" age_to_die=\"5\" /></array>\n"));
    ParticleEffect* effect = ParticleEffectLibrary::GetEffect("effects/reload.xml");
    ParticleSystem system(8, 0, 0);
    const float at[3] = {0, 0, -50};
    ParticleEffectLibrary::SpawnEffect(effect, &system, at, at, nullptr, nullptr, false);
    ASSERT_EQ(system.GetParticleCount(), 2);
    Write("effects/reload.xml",
          EffectXml("<array id=\"DEFAULT\"><node bitmaps=\"a.png\" number_of_particles=\"3\" /></array>\n"));
    ParticleEffectLibrary::ReloadAll();
    EXPECT_EQ(ParticleEffectLibrary::GetEffect("effects/reload.xml"), effect);
    EXPECT_EQ(system.GetParticleCount(), 0) << "particles sharing the old curves are gone";
    system.Update(0.1f);  // no freed curve is read (ASan)
    ParticleEffectLibrary::SpawnEffect(effect, &system, at, at, nullptr, nullptr, false);
    EXPECT_EQ(system.GetParticleCount(), 3);
    // Removing a single level frees its curves too, so the three new particles must go in the same
    // way.
    effect->RemoveDetailLevel(PARTICLE_DETAIL_DEFAULT);
    EXPECT_EQ(system.GetParticleCount(), 0);
}

// The first effect names the second, which names the first again and also emits itself. Each file
// has one node with the bitmap, so two loads in all show that neither was read twice. The estimate
// follows the same references and must end, at 2048 at most.
TEST_F(ParticleEffectLibraryTest, SelfReferencesLoadOnceAndEstimatesEnd) {
    Write("effects/self-a.xml",
          EffectXml("<array id=\"DEFAULT\"><node bitmaps=\"self.png\" effect_on_death=\"effects/self-b.xml\" "
                    "/></array>\n"));
    Write("effects/self-b.xml",
          EffectXml("<array id=\"DEFAULT\"><node bitmaps=\"self.png\" effect_on_death=\"effects/self-a.xml\" "
                    "effect_emitted=\"effects/self-b.xml\" effect_emit_time_interval=\"0.1\" /></array>\n"));
    int before = Particles_GetEffectCount();
    ParticleEffect* a = ParticleEffectLibrary::GetEffect("effects/self-a.xml");
    EXPECT_EQ(Particles_GetEffectCount(), before + 2);
    EXPECT_EQ(std::count(g_recorded.loaded.begin(), g_recorded.loaded.end(), "self.png"), 2);
    int32_t counts[4];
    float interval = 0.5f;
    a->EstimateParticleCounts(&interval, counts);
    EXPECT_GT(counts[PARTICLE_CLASS_BITMAP], 0);
    EXPECT_LE(counts[PARTICLE_CLASS_BITMAP], 2048);
}

// Four threads ask for the same 50 names, each starting 13 further on, so that requests for one
// name overlap with loads of others. Whatever the order, the cache grows by exactly 50.
TEST_F(ParticleEffectLibraryTest, LoadingThreadsShareOneEntryPerName) {
    for (int i = 0; i < 50; ++i)
        Write("effects/thread-" + std::to_string(i) + ".xml",
              EffectXml("<array id=\"DEFAULT\"><node number_of_particles=\"" + std::to_string(i) + "\" /></array>\n"));
    int before = Particles_GetEffectCount();
    std::vector<std::thread> threads;
    // Each thread appends only to its own inner vector and the outer one is never resized, so no
    // lock is needed. The results are read after the join.
    std::vector<std::vector<ParticleEffect*>> seen(4);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &seen] {
            for (int i = 0; i < 50; ++i) {
                int k = (i + t * 13) % 50;
                std::string name = "effects/thread-" + std::to_string(k) + ".xml";
                seen[t].push_back(ParticleEffectLibrary::GetEffect(name.c_str()));
            }
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(Particles_GetEffectCount(), before + 50);
    for (int t = 1; t < 4; ++t)
        for (int i = 0; i < 50; ++i) {
            // Finds which name thread t asked for at step i: for t = 2 and i = 30 it is (30 + 26)
            // % 50 = 6. Thread 0 started at 0, so its entry k belongs to name k.
            int k = (i + t * 13) % 50;
            EXPECT_EQ(seen[t][i], seen[0][k]);
        }
}

TEST_F(ParticleEffectLibraryTest, RepeatedLevelReplacesTheEarlierList) {
    // The earlier list is freed (the leak check sees it otherwise).
    DMDatabase database;
    // Two arrays with the same id go in, the first with one node and the second with two. A final
    // count of 2 means replacement; merging would give 3 and keeping the first would give 1.
    for (int nodes : {1, 2}) {
        DMArray* array = new DMArray();
        array->SetId("DEFAULT");
        for (int i = 0; i < nodes; ++i) array->AddNode(nullptr);
        database.InsertArray(array);
    }
    // Built directly instead of through the library, so it is filled from the database above and
    // not from a file.
    ParticleEffect effect("effects/twice.xml");
    effect.LoadFromDatabase(&database);
    ASSERT_TRUE(effect.lists[0]);
    EXPECT_EQ(effect.lists[0]->Count(), 2);
}

}  // namespace

namespace {

class ParticleEmitterTest : public ParticleFixture {};

// The pool size comes from the largest number of particles and the longest life: 0.8 / 0.25 + 1 is
// 4.2, cut to 4 emissions before it is multiplied by 10. Cutting after the product would give 42.
// A class the effect doesn't use gets no pool.
TEST_F(ParticleEmitterTest, EmitterSizesItsPoolsAndEmitsIntoThem) {
    Write("effects/emitter-sparks.xml",
          EffectXml("<array id=\"DEFAULT\"><node bitmaps=\"a.png\" number_of_particles=\"5;10\" age_to_die=\"0.5;0.8\" "
                    "/></array>\n"));
    const float at[3] = {120, 120, -40};
    StageParticleEmitter* emitter = stage->CreateParticleEmitter(at);
    ASSERT_TRUE(emitter);
    // Set before the effect, because choosing the effect is what sizes the pools, and the interval
    // is part of that sum.
    emitter->SetEmitInterval(0.25f);
    emitter->SetEffect("effects/emitter-sparks.xml");
    ASSERT_TRUE(emitter->particles.bitmap_pool);
    EXPECT_EQ(emitter->particles.bitmap_pool->capacity, 40) << "10 x (0.8 / 0.25 + 1) truncated";
    EXPECT_EQ(emitter->particles.model_pool, nullptr);
    // 0.3 seconds is longer than the interval, so an emission is due, and the shortest life of 0.5
    // seconds keeps its particles alive for the count.
    emitter->Update(0.3f);
    EXPECT_GE(emitter->particles.GetParticleCount(), 5);
    EXPECT_GT(emitter->visual_radius, 1.0f);
}

}  // namespace

namespace {

class ShippedEffectsTest : public ParticleFixture {};

TEST_F(ShippedEffectsTest, EveryShippedEffectLoadsWithoutReportsAndSpawns) {
    namespace fs = std::filesystem;
    // Copied into the test's root so that the library finds the files under their usual "effects/"
    // names.
    fs::copy(std::string(VQ_SOURCE_DIR) + "/data/base/effects", root + "/effects", fs::copy_options::recursive);
    LogCapture log;
    int files = 0;
    for (const auto& entry : fs::directory_iterator(root + "/effects")) {
        if (entry.path().extension() != ".xml") continue;
        ++files;
        std::string name = "effects/" + entry.path().filename().string();
        ParticleEffect* effect = ParticleEffectLibrary::GetEffect(name.c_str());
        ASSERT_TRUE(effect->lists[0]) << name;
        // A new system for each file, counted right after the spawn without a step, so each effect
        // must produce particles at once and can't pass on another's.
        ParticleSystem system(64, 8, 8);
        const float at[3] = {30, 30, -50};
        ParticleEffectLibrary::SpawnEffect(effect, &system, at, at, nullptr, nullptr, false);
        EXPECT_GT(system.GetParticleCount(), 0) << name;
    }
    // Without a lower bound the loop would also pass on an empty or partly copied folder.
    EXPECT_GE(files, 41) << "the shipped effects were not all read";
    EXPECT_EQ(log.Count("WARNING"), 0) << log.All();
    EXPECT_EQ(log.Count("ERROR"), 0) << log.All();
}

}  // namespace
