// A million increments through DebugStats (relaxed atomics) against a million plain int32_t ones,
// side by side; and the six lines of the overlay.
#include <benchmark/benchmark.h>

#include <stdint.h>

#include "editor/devtools/DebugStatsOverlay.h"
#include "stage/WorldServices.h"

namespace {

const int kIncrements = 1000000;

void BM_PlainIncrements(benchmark::State& state) {
    for (auto _ : state) {
        int32_t count = 0;
        for (int i = 0; i < kIncrements; ++i) {
            ++count;
            benchmark::ClobberMemory();
        }
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_PlainIncrements)->Unit(benchmark::kMillisecond);

void BM_DebugStatsIncrements(benchmark::State& state) {
    DebugStats* stats = DebugStats::Get();
    for (auto _ : state) {
        stats->Reset();
        for (int i = 0; i < kIncrements; ++i) {
            ++stats->narrow_phase_tests;
            benchmark::ClobberMemory();
        }
        benchmark::DoNotOptimize((int32_t)stats->narrow_phase_tests);
    }
}
BENCHMARK(BM_DebugStatsIncrements)->Unit(benchmark::kMillisecond);

// The lines' formatting, which is the overlay's own work on top of the text drawing.
void BM_OverlayLines(benchmark::State& state) {
    DebugStats* stats = DebugStats::Get();
    for (auto _ : state) {
        ++stats->actor_moves;
        benchmark::DoNotOptimize(DebugStatsOverlay::Lines(*stats, nullptr));
    }
}
BENCHMARK(BM_OverlayLines)->Unit(benchmark::kMicrosecond);

}  // namespace
