// Log writer throughput: whole lines per second into the log file, from 1 and 8 threads.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/Threading.h"

namespace {
std::string StartLog() {
    static std::string path;
    if (path.empty()) {
        VQI_InitMainThread();
        VQI_CreateEngineMutexes();
        VQI_SetVerbosity(0);
        path = std::string(VQ_BINARY_DIR) + "/bench_core_log.log";
        VQI_GetConsole()->Start(path.c_str());
    }
    return path;
}
}  // namespace

static void BM_LogLine(benchmark::State& state) {
    if (state.thread_index() == 0) StartLog();
    VQI_GetThreadContext()->name.Format("Bench%d", (int)state.thread_index());
    int i = 0;
    for (auto _ : state) {
        VQ_Print("benchmark line %d from a writer thread with a typical amount of text", i++);
    }
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0) {
        // Keep the file small between runs.
        VQI_GetConsole()->Start(StartLog().c_str());
    }
}
BENCHMARK(BM_LogLine)->Threads(1)->Threads(8)->UseRealTime();

BENCHMARK_MAIN();
