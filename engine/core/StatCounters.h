#pragma once
// Hot statistics counters: counts taken on every collision test, skinned model and stage step,
// whether or not anyone looks. Each thread counts into a block of its own with a plain load, add
// and store (no lock, no locked instruction); a read sums the blocks of every thread, and a clear
// moves the reader's baseline instead of writing into blocks that other threads own, so no count
// is lost between threads. Counters are found by name, so two libraries that count the same event
// share one counter without including each other.
//
// Threads: VQ_Stat_Add from any thread; reads and clears from any thread (they take the registry's
// lock). A thread's counts outlive it: its block is folded into the registry when it ends.
#include <atomic>
#include <stdint.h>

enum {
    // Slot 0 takes the counts of counters that found no slot (too many names, or a counter used
    // before its constructor ran); it is never read.
    VQ_STAT_SINK = 0,
    VQ_STAT_MAX_COUNTERS = 64,
};

// One thread's counts. Values are written by the owning thread only; bases by the registry.
struct vq_stat_block_t {
    std::atomic<int64_t> value[VQ_STAT_MAX_COUNTERS];
    int64_t base[VQ_STAT_MAX_COUNTERS];  // each value at the last clear
    vq_stat_block_t* next;
};

// The calling thread's block; null until its first count. `__thread` (not thread_local) so that
// reaching it from another file is one load, with no initialisation check.
extern __thread vq_stat_block_t* vq_stat_thread_block;
// Makes the calling thread's block and enters it in the registry.
vq_stat_block_t* VQI_Stat_JoinThread();

// The counter of that name, made on first use; VQ_STAT_SINK (with one logged error) for a null or
// empty name or when all slots are taken.
int VQ_Stat_FindCounter(const char* name);
// Adds to a counter. An out-of-range counter counts into the sink.
inline void VQ_Stat_Add(int counter, int64_t amount) {
    vq_stat_block_t* block = vq_stat_thread_block;
    if (!block) block = VQI_Stat_JoinThread();
    std::atomic<int64_t>& value = block->value[(unsigned)counter < VQ_STAT_MAX_COUNTERS ? counter : VQ_STAT_SINK];
    // Only this thread writes its value, so a load and a store lose nothing.
    value.store(value.load(std::memory_order_relaxed) + amount, std::memory_order_relaxed);
}
// The sum over every thread since the counter's last clear.
int64_t VQ_Stat_Read(int counter);
// Back to 0 (or to a given value) for every thread's counts at once.
void VQ_Stat_Clear(int counter);
void VQ_Stat_Set(int counter, int64_t value);

// One named counter read as T, with the operators of a plain integer; costs an int.
template <typename T>
struct vq_stat_counter_t {
    int slot;
    explicit vq_stat_counter_t(const char* name) : slot(VQ_Stat_FindCounter(name)) {}
    vq_stat_counter_t(const vq_stat_counter_t&) = delete;
    vq_stat_counter_t& operator=(const vq_stat_counter_t&) = delete;
    vq_stat_counter_t& operator++() {
        VQ_Stat_Add(slot, 1);
        return *this;
    }
    vq_stat_counter_t& operator+=(T amount) {
        VQ_Stat_Add(slot, (int64_t)amount);
        return *this;
    }
    vq_stat_counter_t& operator=(T amount) {
        VQ_Stat_Set(slot, (int64_t)amount);
        return *this;
    }
    operator T() const { return (T)VQ_Stat_Read(slot); }
};
