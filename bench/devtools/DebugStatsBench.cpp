// A million increments through DebugStats (per-thread counters of the statistics service) against
// a million plain int32_t ones, side by side: a local one the compiler keeps in a register, and the
// field of a global record that a statistics record would be; the relaxed fetch_add the counters
// used before, for the record; and the six lines of the overlay.
#include <benchmark/benchmark.h>

#include <stdint.h>

#include <atomic>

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

struct PlainRecord {
    int32_t narrow_phase_tests;
};
PlainRecord g_plain;

void BM_PlainRecordIncrements(benchmark::State& state) {
    for (auto _ : state) {
        g_plain.narrow_phase_tests = 0;
        for (int i = 0; i < kIncrements; ++i) {
            ++g_plain.narrow_phase_tests;
            benchmark::ClobberMemory();
        }
        benchmark::DoNotOptimize(g_plain.narrow_phase_tests);
    }
}
BENCHMARK(BM_PlainRecordIncrements)->Unit(benchmark::kMillisecond);

std::atomic<int32_t> g_atomic;

void BM_RelaxedAtomicIncrements(benchmark::State& state) {
    for (auto _ : state) {
        g_atomic.store(0, std::memory_order_relaxed);
        for (int i = 0; i < kIncrements; ++i) {
            g_atomic.fetch_add(1, std::memory_order_relaxed);
            benchmark::ClobberMemory();
        }
        benchmark::DoNotOptimize(g_atomic.load(std::memory_order_relaxed));
    }
}
BENCHMARK(BM_RelaxedAtomicIncrements)->Unit(benchmark::kMillisecond);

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
