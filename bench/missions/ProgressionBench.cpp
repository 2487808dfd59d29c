// 10,000 medal and record queries on a profile with 200 missions, through KvornMetaState, against
// the same lookups done as a plain string search over the profile's values (every category, node,
// attribute and value held as texts, scanned in order, the medal found with a whole-word search).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "../../tests/missions/MissionsTestSupport.h"
#include "core/EngineFlags.h"
#include "data/DataManager.h"
#include "framework/Profile.h"
#include "framework/ProfileManager.h"
#include "missions/KvornMetaState.h"

namespace {

const int kMissions = 200;
const int kQueries = 10000;
// LOOTER is not in any list the fixture stores, so its queries always miss.
const char* const kKeys[] = {"SWIFT=60", "UNTOUCHED", "KILL_X_ENEMIES=12", "LOOTER"};

// Holds copies, so the plain search does not touch the profile.
struct Value {
    std::string category, node, attribute, text;
};

struct Fixture {
    Fixture() {
        mtest::Start();
        VQI_SetVerbosity(3);
        Profile* profile = ProfileManager::GetActiveProfile();
        for (int m = 0; m < kMissions; ++m) {
            std::string mission = "stages/mission-" + std::to_string(m) + ".xml";
            missions.push_back(mission);
            for (int d = 0; d < 4; ++d) {
                std::string category = "KVORN_MEDALS_" + std::to_string(d);
                // Every third sum of mission and difficulty gets the short list: mission 0 at
                // difficulty 0 has only UNTOUCHED, mission 1 at difficulty 0 has all three.
                std::string medals = (m + d) % 3 ? "SWIFT=60,UNTOUCHED,KILL_X_ENEMIES=12" : "UNTOUCHED";
                profile->SetValue(category.c_str(), mission.c_str(), "medals", medals.c_str());
                profile->SetValue(category.c_str(), mission.c_str(), "best_time", std::to_string(2000 + m).c_str());
                // Unlike the medals, these share one category, and the difficulty is part of the
                // attribute's name, as in DIFFICULTY_2_guard.
                profile->SetValue("KVORN_SPAWN_IDS", mission.c_str(),
                                  ("DIFFICULTY_" + std::to_string(d) + "_guard").c_str(), "1");
            }
        }
        // The same values as plain texts, in the profile's own order.
        DMDatabase* db = profile->GetDatabase();
        // Walks the database after all values are set, as the copy is taken only once. Null ids
        // and values become empty texts, because a std::string can't be made from null.
        for (int a = 0; a < db->GetNumberOfArrays(); ++a) {
            DMArray* array = db->GetArrayByIndex(a);
            for (int n = 0; n < array->GetNumberOfNodes(); ++n) {
                DMNode* node = array->GetNodeByIndex(n);
                for (int v = 0; v < node->GetNumberOfValues(); ++v)
                    values.push_back({array->id ? array->id : "", node->id ? node->id : "", node->pairs[v].key,
                                      node->pairs[v].value ? node->pairs[v].value : ""});
            }
        }
    }
    ~Fixture() { mtest::Finish(); }

    // Scans from the start and returns the first match, or null when there is none. The pointer
    // leads into values, which must not change while it is in use.
    const std::string* Find(const std::string& category, const std::string& node, const char* attribute) const {
        for (const Value& v : values)
            if (v.category == category && v.node == node && v.attribute == attribute) return &v.text;
        return nullptr;
    }

    std::vector<std::string> missions;
    std::vector<Value> values;
};

Fixture& Shared() {
    static Fixture* fixture = new Fixture();
    return *fixture;
}

// An occurrence counts only when each side is an end of the list or a space, comma or semicolon.
// SWIFT=6 is not found in SWIFT=60, because a 0 follows it. After a failed check the search goes
// on one character further.
bool PlainHasWord(const std::string& list, const char* word) {
    size_t length = strlen(word);
    for (size_t at = list.find(word); at != std::string::npos; at = list.find(word, at + 1)) {
        // The test for position 0 comes first, so the character before the list is not read.
        bool start = at == 0 || strchr(" ,;", list[at - 1]);
        bool end = at + length == list.size() || strchr(" ,;", list[at + length]);
        if (start && end) return true;
    }
    return false;
}

void BM_MetaStateQueries(benchmark::State& state) {
    // Fills the profile on the first call, before the queries read from it.
    Fixture& f = Shared();
    KvornMetaState meta;
    for (auto _ : state) {
        int64_t sum = 0;
        for (int q = 0; q < kQueries; ++q) {
            // 37 shares no factor with 200, so the queries jump about (missions 0, 37, 74) and
            // reach all 200 before one repeats. Since 200 is a multiple of 4, mission m is always
            // asked at difficulty m % 4: the 10,000 rounds are 200 different ones, 50 times over.
            const char* mission = f.missions[(q * 37) % kMissions].c_str();
            int d = q & 3;
            sum += meta.HasMedal(mission, kKeys[q % 4], d);
            sum += meta.GetBestTime(mission, d) > 0;
            sum += meta.IsSpawnIdKilled(mission, d, "guard");
        }
        benchmark::DoNotOptimize(sum);
    }
    // Each round makes three lookups, so a pass counts 30,000.
    state.counters["queries"] = kQueries * 3;
}

void BM_PlainStringSearch(benchmark::State& state) {
    Fixture& f = Shared();
    const char* names[4] = {"KVORN_MEDALS_0", "KVORN_MEDALS_1", "KVORN_MEDALS_2", "KVORN_MEDALS_3"};
    // Written out in advance, so the loop does not spend time putting the attribute names
    // together.
    const char* spawn[4] = {"DIFFICULTY_0_guard", "DIFFICULTY_1_guard", "DIFFICULTY_2_guard", "DIFFICULTY_3_guard"};
    for (auto _ : state) {
        int64_t sum = 0;
        for (int q = 0; q < kQueries; ++q) {
            // Picks mission, difficulty and key by the same formulas as BM_MetaStateQueries; the
            // two must stay alike for the times to compare.
            const std::string& mission = f.missions[(q * 37) % kMissions];
            int d = q & 3;
            const std::string* medals = f.Find(names[d], mission, "medals");
            // A missing value is null and adds 0, as in the two lookups below.
            sum += medals && PlainHasWord(*medals, kKeys[q % 4]);
            const std::string* best = f.Find(names[d], mission, "best_time");
            sum += best && atoi(best->c_str()) > 0;
            const std::string* killed = f.Find("KVORN_SPAWN_IDS", mission, spawn[d]);
            sum += killed && *killed == "1";
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["queries"] = kQueries * 3;
}

BENCHMARK(BM_MetaStateQueries)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainStringSearch)->Unit(benchmark::kMillisecond);

}  // namespace
