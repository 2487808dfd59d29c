// Side by side: summing an actor's 30 installed enhancements and 5 boosters into its effect state,
// and a plain loop that only adds the same 35 value records; then the per-step update of 1,000 actors
// without enhancements. The allocations counter counts heap allocations inside the timed loop.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "actors/Actor.h"
#include "actors/CindervaleAIState.h"
#include "player/EnhancementSystem.h"

namespace {
// Raised by the replaced operator new below; memory taken straight from malloc does not show up
// here.
std::atomic<long> s_allocations{0};
}  // namespace

// Every allocation of the program is counted; the replaced operators pair with each other.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(size_t size) {
    // Relaxed order is enough: only the total matters, and no other data is handed between threads
    // through it.
    s_allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would be taken for a failure and throw, so an empty request
    // asks for one byte.
    if (void* p = malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { free(p); }
void operator delete(void* p, size_t) noexcept { free(p); }
// Forwards to the single-object operator, so an array allocation is counted there, once.
void* operator new[](size_t size) { return operator new(size); }
void operator delete[](void* p) noexcept { free(p); }
void operator delete[](void* p, size_t) noexcept { free(p); }

namespace {

const int kInstalled = 30;
const int kBoosters = 5;

// Built on the first call and shared by both summing benchmarks, so they add up the same 35
// records.
std::vector<Enhancement*>& Entries() {
    static std::vector<Enhancement*> entries = [] {
        std::vector<Enhancement*> list;
        for (int i = 0; i < kInstalled + kBoosters; ++i) {
            Enhancement* e = new Enhancement();
            e->id = ("E" + std::to_string(i)).c_str();
            // Adds to whatever the constructor set, with a different amount per entry and value:
            // entry 2 gets 0.005 more in value 3.
            for (int v = 0; v < EV_COUNT; ++v) e->values[v] += 0.001f * (float)(i + v);
            e->perks.values[EP_melee_speed_increase] = 0.01f;
            // Entries 30 to 34 become the boosters.
            if (i >= kInstalled) {
                e->isBooster = true;
                e->duration = 1.0e6f;
            }
            list.push_back(e);
        }
        return list;
    }();
    return entries;
}

void BM_UpdateActorEffects(benchmark::State& state) {
    EnhancementSystem system;
    Actor actor;
    CindervaleAIState* s = new CindervaleAIState();
    actor.aiState = s;
    for (Enhancement* e : Entries()) system.InstallEnhancement(&actor, e);
    // One untimed update first, so that allocations made only by the first call stay out of the
    // counter, which is read right after it.
    system.UpdateActorEffects(&actor);
    long before = s_allocations.load();
    for (auto _ : state) {
        system.UpdateActorEffects(&actor);
        benchmark::DoNotOptimize(s->enhancements.healthMultiplier);
    }
    // The total over all timed iterations, not a figure per update.
    state.counters["allocations"] = (double)(s_allocations.load() - before);
    actor.aiState = nullptr;
    delete s;
}
BENCHMARK(BM_UpdateActorEffects);

void BM_PlainSumming(benchmark::State& state) {
    const std::vector<Enhancement*>& entries = Entries();
    float sum[EV_COUNT];
    for (auto _ : state) {
        // Cleared in every iteration, as part of the timed work; otherwise the sums would keep
        // growing from one iteration to the next.
        for (float& v : sum) v = 0.0f;
        for (const Enhancement* e : entries)
            for (int v = 0; v < EV_COUNT; ++v) sum[v] += e->values[v];
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_PlainSumming);

void BM_UpdateActorPlain(benchmark::State& state) {
    EnhancementSystem system;
    const int count = 1000;
    std::vector<Actor> actors(count);
    for (Actor& a : actors) a.aiState = new CindervaleAIState();
    for (auto _ : state) {
        for (Actor& a : actors) system.UpdateActor(&a, 1.0f / 60.0f);
    }
    // Counts actors, not steps, so the reported rate is actor updates per second.
    state.SetItemsProcessed(state.iterations() * count);
    // The states were allocated here and are freed here; the pointers are cleared before the
    // vector destroys its actors.
    for (Actor& a : actors) {
        delete a.aiState;
        a.aiState = nullptr;
    }
}
BENCHMARK(BM_UpdateActorPlain);

}  // namespace

BENCHMARK_MAIN();
