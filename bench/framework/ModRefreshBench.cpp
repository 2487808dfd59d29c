// The mod list's refresh: ModManager::RefreshModList over 200 local mods (find the mod-info files,
// check each folder stays inside the mods folder, read each description) vs a plain loop of the
// same reads (the same find and the same data-manager loads, no checks, no list). Counter: the
// ratio of the two medians (goal <= 1.5).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "../../tests/framework/FrameworkTestSupport.h"
#include "core/CoreServices.h"
#include "core/EngineFlags.h"
#include "core/ProgramDescription.h"
#include "data/DataManager.h"
#include "filesystem/FileSystemService.h"
#include "framework/ModManager.h"

namespace {

using Clock = std::chrono::steady_clock;
// Both the number of mods written and the number the list must hold at the end.
const int kMods = 200;

// Fills a temporary user folder once with mod-0 to mod-199, one mod-info.xml in each.
// ModManager::Init comes last, when the program id and the files are in place.
void Start() {
    static bool started = false;
    if (started) return;
    started = true;
    char folder[] = "/tmp/vqmodbench-XXXXXX";
    if (!mkdtemp(folder)) abort();
    fwtest::StartIn(folder);
    atexit([] { fwtest::Finish(); });
    // Must match the required_program_id written into each description below.
    strcpy(VQI_GetCurrentProgram()->id, "kvorn");
    VQI_SetVerbosity(3);
    VQ_FileSystem_CreateDirectory("docs://Kvorn Mods");
    for (int i = 0; i < kMods; ++i) {
        std::string dir = "docs://Kvorn Mods/mod-" + std::to_string(i);
        VQ_FileSystem_CreateDirectory(dir.c_str());
        std::string text = "<?xml version=\"1.0\"?>\n<root><array id=\"INFO\"><node id=\"title\" value=\"Mod " +
                           std::to_string(i) +
                           "\"/><node id=\"required_program_id\" value=\"kvorn\"/><node id=\"mod_version\" "
                           "value=\"1.0.0\"/></array><array id=\"PLAY\"><node id=\"launch_stage\" "
                           "value=\"launch-stage.xml\"/></array></root>\n";
        vq_file_t* file = VQ_FileSystem_OpenFile((dir + "/mod-info.xml").c_str(), "w");
        VQ_FileSystem_WriteFile(text.data(), (uint32_t)text.size(), file);
        VQ_FileSystem_CloseFile(file);
    }
    ModManager::Init();
}

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// The yardstick: one find, then a fresh database per file, destroyed before the next is loaded.
// Reading the title confirms that the description was parsed.
void PlainReads() {
    vq_string_list_t* found = VQ_FileSystem_FindFiles("docs://Kvorn Mods", "mod-info.xml", 1);
    int titles = 0;
    for (int i = 0; i < found->count; ++i) {
        DMDatabase info;
        if (info.Load(found->items[i]) && info.GetValue("INFO", "title", "value")) ++titles;
    }
    // The list belongs to the caller and is freed inside the timed part.
    VQ_FreeStringList(found);
    benchmark::DoNotOptimize(titles);
}

// Both sides run in turn within each iteration, so a slow spell of the machine or a warming file
// cache touches both. The benchmark's own time is therefore their sum; read the counters for the
// comparison.
void BM_RefreshVsPlainReads(benchmark::State& state) {
    Start();
    std::vector<double> refresh, plain;
    for (auto _ : state) {
        Clock::time_point t0 = Clock::now();
        ModManager::RefreshModList();
        refresh.push_back(Seconds(t0));
        t0 = Clock::now();
        PlainReads();
        plain.push_back(Seconds(t0));
    }
    // A refresh that dropped mods would look fast, so its figures are rejected.
    if (ModManager::GetModCount() != kMods) state.SkipWithError("not every mod was listed");
    std::sort(refresh.begin(), refresh.end());
    std::sort(plain.begin(), plain.end());
    // With 20 sorted samples this takes index 10, the eleventh smallest; a median shrugs off a few
    // slow runs that would pull a mean.
    double r = refresh[refresh.size() / 2], p = plain[plain.size() / 2];
    state.counters["refresh_ms"] = r * 1000;
    state.counters["plain_ms"] = p * 1000;
    state.counters["ratio"] = p > 0 ? r / p : 0;
}
// Fixed at 20 so that each median rests on the same number of samples.
BENCHMARK(BM_RefreshVsPlainReads)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
