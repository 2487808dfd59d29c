// The local leaderboards' SubmitScore to a full category (100 stored scores: store, cap, save of
// the whole file) beside the data file's own save of the same database: the store's own work on
// top of the save should stay within 1.3 times the save alone.
#include <stdlib.h>
#include <string.h>

#include <string>

#include <benchmark/benchmark.h>

#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "data/EngineDataManager.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "services/LocalLeaderboardsImplementation.h"

namespace {

struct BenchData {
    LocalLeaderboardsImplementation* local = nullptr;

    BenchData() {
        char templ[] = "/tmp/kvorn-leaderboards-bench-XXXXXX";
        std::string root = mkdtemp(templ);
        VQI_InitMainThread();
        VQI_CreateEngineMutexes();
        VQI_SetConsoleEnabled(false);
        VQFileSystem::Initialize(root.c_str());
        vq_folder_roots_t roots;
        roots.res.Set(root.c_str());
        roots.user.Set((root + "/user").c_str());
        roots.cache.Set((root + "/cache").c_str());
        roots.logs.Set((root + "/logs").c_str());
        VQFileSystem::InitializeUserPaths(&roots);
        VQFileSystem::SetEarlyStartupDone(true);
        local = new LocalLeaderboardsImplementation();
        for (int i = 0; i < 100; i++) Submit(1000 + i);
    }
    void Submit(int points) {
        LeaderboardScore score;
        memset(&score, 0, sizeof score);
        score.score = points;
        score.data_size = 8;
        for (int i = 0; i < 8; i++) score.data[i] = (uint8_t)(points + i);
        local->SubmitScore(0, &score, "kills");
    }
};

BenchData& Data() {
    static BenchData data;
    return data;
}

void BM_SubmitScoreToAFullCategory(benchmark::State& state) {
    BenchData& data = Data();
    int points = 0;
    for (auto _ : state) data.Submit(2000 + (points++ % 50));  // each submit stores, caps and saves
}
BENCHMARK(BM_SubmitScoreToAFullCategory)->Unit(benchmark::kMicrosecond);

void BM_SaveOfTheSameDatabase(benchmark::State& state) {
    BenchData& data = Data();
    EngineDMDatabase* database = data.local->GetStorage()->GetDatabase();
    for (auto _ : state) benchmark::DoNotOptimize(database->Save("user://leaderboards-db.xml", 1));
}
BENCHMARK(BM_SaveOfTheSameDatabase)->Unit(benchmark::kMicrosecond);

}  // namespace
