// Worker pool: time from VQ_Threading_SubmitJob to the job starting on a worker.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>

#include "core/Threading.h"

namespace {
struct Probe {
    std::atomic<int64_t> startedAt{0};
};

int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void MarkStart(void* p) { static_cast<Probe*>(p)->startedAt.store(NowNs()); }
}  // namespace

static void BM_PoolSubmitToRun(benchmark::State& state) {
    Probe probe;
    for (auto _ : state) {
        probe.startedAt = 0;
        int64_t submitted = NowNs();
        VQ_Threading_SubmitJob(&probe, MarkStart);
        int64_t started;
        while ((started = probe.startedAt.load()) == 0) {}
        state.SetIterationTime((double)(started - submitted) * 1e-9);
    }
}
BENCHMARK(BM_PoolSubmitToRun)->UseManualTime();
