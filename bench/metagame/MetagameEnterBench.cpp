// Entering the metagame's Missions tab on a map of 200 missions (the list's locks and medal rows
// built from the profile, the list laid out) against reading the same profile values in a plain
// loop (each mission's acknowledgement and medal lists at every difficulty, the medals split at
// commas); and the whole hub's tab selection, which also saves the profile, as one enter's frame.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "../../tests/missions/MissionsTestSupport.h"
#include "core/EngineFlags.h"
#include "framework/FrameworkScreens.h"
#include "framework/Profile.h"
#include "framework/ProfileManager.h"
#include "missions/KvornMetaState.h"
#include "missions/ProgressionModule.h"
#include "screens/KvornMetagame.h"
#include "screens/MetagameTab.h"
#include "ui/components/UIComp.h"

namespace {

const int kMissions = 200;

void Ignore(const char*) {}

struct Fixture {
    Fixture() {
        mtest::Start();
        VQI_SetVerbosity(3);
        FrameworkScreens::SetCallHook(Ignore);
        mtest::CopyShipped("kvorn/medals.xml");
        std::string nodes;
        for (int m = 0; m < kMissions; ++m) {
            std::string id = "stages/mission-" + std::to_string(m) + ".xml";
            missions.push_back(id);
            nodes += "<node id=\"" + id + "\" name=\"M" + std::to_string(m) + "\" medal_requirement=\"" +
                     std::to_string(m) +
                     "\" medals_0=\"SWIFT=60,UNTOUCHED,LOOTER\" medals_1=\"SWIFT=60,UNTOUCHED,LOOTER\" />";
        }
        mtest::Write("kvorn/missions.xml", mtest::Xml("<array id=\"MAIN\">" + nodes + "</array>"));
        KvornMetaState& meta = ProgressionModule::GetMetaState();
        meta.Init();
        meta.SetSelectedMap("MAIN");
        for (int m = 0; m < kMissions; m += 2) {
            meta.SetMissionAcknowledged(missions[m].c_str(), true);
            meta.SetMedalEarned(missions[m].c_str(), "SWIFT=60", 0, true);
            meta.SetMedalEarned(missions[m].c_str(), "UNTOUCHED", 0, true);
            meta.SetMedalAcknowledged(missions[m].c_str(), "SWIFT=60", 0, true);
        }
        meta.SetFeatureEnabled("DIFFICULTY_0", true);
        panel.name.Set("Tab_Missions");
        tab = new MetagameTabMissions("Missions", nullptr, &panel, nullptr);
        hub.tabs.push_back(tab);
    }

    std::vector<std::string> missions;
    UIComp panel;
    MetagameTabMissions* tab = nullptr;
    KvornMetagame hub;
};

Fixture& Shared() {
    static Fixture* fixture = new Fixture();
    return *fixture;
}

void BM_EnterMissionsTab(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        f.tab->OnSelect(true);
        benchmark::DoNotOptimize(f.tab->entries.data());
    }
    state.counters["entries"] = (double)f.tab->entries.size();
}
BENCHMARK(BM_EnterMissionsTab)->Unit(benchmark::kMicrosecond);

void BM_PlainProfileReads(benchmark::State& state) {
    Fixture& f = Shared();
    Profile* profile = ProfileManager::GetActiveProfile();
    const char* const categories[] = {"KVORN_MEDALS_0", "KVORN_MEDALS_1", "KVORN_MEDALS_2", "KVORN_MEDALS_3"};
    for (auto _ : state) {
        int found = 0;
        for (const std::string& mission : f.missions) {
            if (profile->GetValue("KVORN_MISSIONS", mission.c_str(), "ack")) ++found;
            for (const char* category : categories) {
                const char* medals = profile->GetValue(category, mission.c_str(), "medals");
                const char* acknowledged = profile->GetValue(category, mission.c_str(), "medals_ack");
                for (const char* c = medals; c && *c; ++c) found += *c == ',';
                for (const char* c = acknowledged; c && *c; ++c) found += *c == ',';
            }
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_PlainProfileReads)->Unit(benchmark::kMicrosecond);

// One enter's frame: the hub selects the tab (which saves the profile) and builds the list.
void BM_HubSelectsMissions(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        f.hub.SelectTab("Missions");
        benchmark::DoNotOptimize(f.tab->entries.data());
    }
}
BENCHMARK(BM_HubSelectsMissions)->Unit(benchmark::kMicrosecond);

}  // namespace
