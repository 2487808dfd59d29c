// Profile saving, side by side:
// - the main thread's part of saving a dirty 200 KB profile (SaveAllProfiles) against building its
//   XML text alone (goal: at most 1.2x);
// - the saver's write of the scrambled form (scramble, write, fsync, rename, keep the .bak) against
//   the same bytes written plain (goal: the scrambled one at least 0.8x as fast);
// - 100 saves a second for 5 s: files written per second (goal: at most 3).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "../../tests/framework/FrameworkTestSupport.h"
#include "core/EngineFlags.h"
#include "core/TextBuffer.h"
#include "data/DataManager.h"
#include "framework/FeatureManager.h"
#include "framework/Profile.h"
#include "framework/ProfileManager.h"
#include "framework/ProfileSaver.h"
#include "script/LuaManager.h"

namespace {

Profile* BigProfile() {
    static bool started = false;
    if (!started) {
        started = true;
        char folder[] = "/tmp/vqprofilesbench-XXXXXX";
        if (!mkdtemp(folder)) abort();
        fwtest::StartIn(folder);
        atexit([] { fwtest::Finish(); });  // the folder goes with the run
        std::string fixture =
            fwtest::ReadHostFile(std::string(VQ_SOURCE_DIR) + "/tests/fixtures/profiles/profile-200k.xml");
        if (system(("mkdir -p '" + fwtest::UserPath("profiles") + "'").c_str()) != 0) abort();
        fwtest::WriteHostFile(fwtest::UserPath("profiles/0.xml"), fixture);
        fwtest::StartManagers("A");
        FeatureManager::SetScrambledSaves(true);
        VQI_SetVerbosity(3);
    }
    return ProfileManager::GetProfileAtIndex(0);
}

void BM_SaveAllProfiles(benchmark::State& state) {
    Profile* profile = BigProfile();
    for (auto _ : state) {
        profile->SetDirty(true);
        ProfileManager::SaveAllProfiles();
    }
    ProfileSaver::WaitUntilIdle();
}
BENCHMARK(BM_SaveAllProfiles)->Unit(benchmark::kMicrosecond);

void BM_BuildXML(benchmark::State& state) {
    Profile* profile = BigProfile();
    for (auto _ : state) {
        TextBuffer* text = profile->GetDatabase()->BuildXML();
        benchmark::DoNotOptimize(text);
        delete text;
    }
}
BENCHMARK(BM_BuildXML)->Unit(benchmark::kMicrosecond);

void SaverWrite(benchmark::State& state, bool scrambled) {
    Profile* profile = BigProfile();
    TextBuffer* text = profile->GetDatabase()->BuildXML();
    std::string path = std::string("user://profiles/bench-") + (scrambled ? "scrambled" : "plain") + ".xml";
    for (auto _ : state) {
        ProfileSaver::RunInline(ProfileSaver::kWrite, path.c_str(), text->data, (size_t)text->length, scrambled);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * text->length);
    delete text;
}
void BM_SaverWriteScrambled(benchmark::State& state) { SaverWrite(state, true); }
void BM_SaverWritePlain(benchmark::State& state) { SaverWrite(state, false); }
BENCHMARK(BM_SaverWriteScrambled)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaverWritePlain)->Unit(benchmark::kMicrosecond);

void BM_HundredSavesASecond(benchmark::State& state) {
    Profile* profile = BigProfile();
    ProfileSaver::WaitUntilIdle();
    for (auto _ : state) {
        uint64_t before = ProfileSaver::GetWriteCount();
        for (int i = 0; i < 500; ++i) {
            profile->SetValue("BENCH", "round", "n", std::to_string(i).c_str());
            ProfileManager::SaveAllProfiles();
            usleep(10000);
        }
        uint64_t during = ProfileSaver::GetWriteCount() - before;
        ProfileSaver::WaitUntilIdle();
        state.counters["writes_per_second"] = (double)during / 5.0;
        state.counters["writes_with_the_last"] = (double)(ProfileSaver::GetWriteCount() - before);
    }
}
BENCHMARK(BM_HundredSavesASecond)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
