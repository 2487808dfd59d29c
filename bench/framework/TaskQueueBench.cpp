// The loading task queue's overhead, side by side: 1,000 tasks that each read a 1 MiB file in
// Process, pumped in a tight loop (one worker thread per task, Finalize on the next pump), against
// a plain loop reading the same files. Goal: the queue at least 0.5x the plain loop's throughput.
// The files (eight, read in turn) come from the page cache after the first pass. The empty-task
// run gives the queue's own cost per task (thread start, hand-over, the next pump); the rest of
// the difference is the read itself, slower on a new thread (cold caches, fresh buffer pages).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "../../tests/framework/FrameworkTestSupport.h"
#include "core/EngineFlags.h"
#include "filesystem/FileSystemService.h"
#include "framework/FeatureManager.h"
#include "framework/MirefallowTaskQueue.h"

namespace {

const int kTasks = 1000;
const int kFiles = 8;
const size_t kFileSize = 1 << 20;

std::vector<std::string>& Files() {
    static std::vector<std::string> files;
    if (files.empty()) {
        char folder[] = "/tmp/vqtaskbench-XXXXXX";
        if (!mkdtemp(folder)) abort();
        fwtest::StartIn(folder);
        atexit([] { fwtest::Finish(); });  // the folder goes with the run
        fwtest::SetFeatures("");
        FeatureManager::Init();
        VQI_SetVerbosity(3);
        std::string bytes(kFileSize, 'k');
        for (int i = 0; i < kFiles; ++i) {
            std::string name = "chunk-" + std::to_string(i) + ".bin";
            fwtest::WriteHostFile(fwtest::UserPath(name), bytes);
            files.push_back("user://" + name);
        }
    }
    return files;
}

// One loader's read: a new buffer for the whole file, as a stage or actor-type load makes.
size_t ReadWhole(const std::string& path) {
    vq_file_t* file = VQ_FileSystem_OpenFile(path.c_str(), "rb");
    if (!file) return 0;
    std::vector<char> buffer(kFileSize);
    size_t got = VQ_FileSystem_ReadFile(buffer.data(), (uint32_t)buffer.size(), file);
    VQ_FileSystem_CloseFile(file);
    benchmark::DoNotOptimize(buffer.data());
    return got;
}

class ReadTask : public MirefallowTask {
public:
    ReadTask(const std::string* path, size_t* total) : path_(path), total_(total) {}
    void Process() override { read_ = ReadWhole(*path_); }
    void Finalize() override { *total_ += read_; }

private:
    const std::string* path_;
    size_t* total_;
    size_t read_ = 0;
};

void BM_TaskQueueReads(benchmark::State& state) {
    std::vector<std::string>& files = Files();
    size_t total = 0;
    for (auto _ : state) {
        MirefallowTaskQueue queue;
        queue.Init();
        for (int i = 0; i < kTasks; ++i) queue.AddTask(new ReadTask(&files[i % kFiles], &total));
        while (queue.GetNumTasks() > 0 || queue.IsTaskInFlight()) queue.Update(0.0f);
        queue.Update(0.0f);  // the last Finalize
        queue.Shutdown();
    }
    state.SetBytesProcessed((int64_t)total);
}
BENCHMARK(BM_TaskQueueReads)->Unit(benchmark::kMillisecond)->UseRealTime();

// The queue's own cost per task: a thread start, the hand-over and the next pump.
class EmptyTask : public MirefallowTask {
public:
    void Process() override {}
};

void BM_TaskQueueEmptyTasks(benchmark::State& state) {
    Files();
    for (auto _ : state) {
        MirefallowTaskQueue queue;
        queue.Init();
        for (int i = 0; i < kTasks; ++i) queue.AddTask(new EmptyTask());
        while (queue.GetNumTasks() > 0 || queue.IsTaskInFlight()) queue.Update(0.0f);
        queue.Update(0.0f);
        queue.Shutdown();
    }
    state.SetItemsProcessed(state.iterations() * kTasks);
}
BENCHMARK(BM_TaskQueueEmptyTasks)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainLoopReads(benchmark::State& state) {
    std::vector<std::string>& files = Files();
    size_t total = 0;
    for (auto _ : state) {
        for (int i = 0; i < kTasks; ++i) total += ReadWhole(files[i % kFiles]);
    }
    state.SetBytesProcessed((int64_t)total);
}
BENCHMARK(BM_PlainLoopReads)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
