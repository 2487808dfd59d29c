// What the collectibles cost per frame with a catalogue of 1,000: HasNewFound (every entry's found
// and ack read from the profile) and ApplyEnabledEffects, against the same values read straight
// from the profile by a loop over the ids (the floor any catalogue walk pays). Goal: at most twice
// the plain reads.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "../../tests/missions/MissionsTestSupport.h"
#include "core/EngineFlags.h"
#include "framework/Profile.h"
#include "framework/ProfileManager.h"
#include "missions/CollectibleCatalogue.h"
#include "missions/KvornMetaState.h"
#include "missions/ProgressionModule.h"

namespace {

const int kCollectibles = 1000;

struct Fixture {
    Fixture() {
        mtest::Start();
        VQI_SetVerbosity(3);
        std::string nodes;
        for (int i = 0; i < kCollectibles; ++i) {
            ids.push_back("COLLECTIBLE_" + std::to_string(i));
            nodes += "<node id=\"" + ids.back() + "\" name=\"n\" />";
        }
        mtest::Write("kvorn/collectibles.xml", mtest::Xml("<array id=\"COLLECTIBLES\">" + nodes + "</array>"));
        catalogue.Load();
        // Every collectible found and acknowledged: HasNewFound walks the whole list.
        KvornMetaState& meta = ProgressionModule::GetMetaState();
        for (const std::string& id : ids) {
            meta.SetCollectibleFound(id.c_str(), true);
            meta.SetCollectibleAcknowledged(id.c_str(), true);
        }
        meta.SetCollectibleEnabled("FRIENDLY_FIRE", true);
    }
    ~Fixture() { mtest::Finish(); }
    std::vector<std::string> ids;
    CollectibleCatalogue catalogue;
};

Fixture& Shared() {
    static Fixture* fixture = new Fixture();
    return *fixture;
}

void BM_CatalogueFrame(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.catalogue.HasNewFound());
        f.catalogue.ApplyEnabledEffects();
    }
}
BENCHMARK(BM_CatalogueFrame);

void BM_PlainProfileReads(benchmark::State& state) {
    Fixture& f = Shared();
    Profile* profile = ProfileManager::GetActiveProfile();
    for (auto _ : state) {
        bool any = false;
        for (const std::string& id : f.ids) {
            const char* found = profile->GetValue("KVORN_COLLECTIBLES", id.c_str(), "found");
            const char* ack = profile->GetValue("KVORN_COLLECTIBLES", id.c_str(), "ack");
            any |= found && *found == '1' && !(ack && *ack == '1');
        }
        for (const char* id : {"TENTACLE_STATUE", "FRIENDLY_FIRE"})
            benchmark::DoNotOptimize(profile->GetValue("KVORN_COLLECTIBLES", id, "enabled"));
        benchmark::DoNotOptimize(any);
    }
}
BENCHMARK(BM_PlainProfileReads);

}  // namespace
