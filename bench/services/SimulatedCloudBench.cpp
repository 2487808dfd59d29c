// The simulated cloud's SetData of a 200 KB value among four keys, beside one replacing open,
// write and checked close of the same file image: the store's own work on top of the file
// write should stay within 1.3 times the write alone.
#include <stdlib.h>

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "services/SimulatedCloudImplementation.h"

namespace {

// Times one stored value of the cloud against a plain file write, with the data for both kept in a
// BenchData that Data() builds on its first call. The constructor starts threads, mutexes and the
// file system before the cloud, fills four keys and takes the cloud's image. One loop then sets an
// existing key again, and the other writes that image to its own file.
constexpr int kValueSize = 200 * 1024;

struct BenchData {
    std::vector<unsigned char> value;
    std::vector<unsigned char> image;
    SimulatedCloudImplementation* cloud = nullptr;

    BenchData() : value(kValueSize) {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char templ[] = "/tmp/kvorn-cloud-bench-XXXXXX";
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
        // Keeps the low byte of a steadily growing number: 7, 38, 69 and so on, with 286 at i = 9
        // wrapping to 30.
        for (int i = 0; i < kValueSize; i++) value[i] = (unsigned char)(i * 31 + 7);
        cloud = new SimulatedCloudImplementation();
        cloud->Initialize();
        cloud->SetData("profile-1", "small", 5);
        cloud->SetData("profile-2", value.data(), kValueSize);
        cloud->SetData("settings", "on", 2);
        cloud->SetData("time", "12345678", 8);
        image = cloud->BuildImage();
    }
};

BenchData& Data() {
    static BenchData data;
    return data;
}

void BM_SetData(benchmark::State& state) {
    BenchData& data = Data();
    for (auto _ : state) {
        data.cloud->SetData("profile-2", data.value.data(), kValueSize);
    }
    // Counts the image's size, not kValueSize, as the plain write does, so the two byte rates
    // compare directly.
    state.SetBytesProcessed(state.iterations() * (int64_t)data.image.size());
}
BENCHMARK(BM_SetData)->Unit(benchmark::kMicrosecond);

void BM_ReplacingWriteAlone(benchmark::State& state) {
    BenchData& data = Data();
    for (auto _ : state) {
        vq_file_t* file = VQ_FileSystem_OpenFile("user://plain.cloud", "w");
        VQ_FileSystem_WriteFile(data.image.data(), (uint32_t)data.image.size(), file);
        benchmark::DoNotOptimize(VQFileSystem::CloseFileChecked(file));
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)data.image.size());
}
BENCHMARK(BM_ReplacingWriteAlone)->Unit(benchmark::kMicrosecond);

}  // namespace
