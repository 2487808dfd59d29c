#include "core/StatCounters.h"

#include <mutex>
#include <string.h>

#include "core/Log.h"

__thread vq_stat_block_t* vq_stat_thread_block;

namespace {

const int kNameLength = 48;

struct StatRegistry {
    std::mutex lock;
    char names[VQ_STAT_MAX_COUNTERS][kNameLength];
    int count = 1;  // slot 0 is the sink
    vq_stat_block_t* blocks = nullptr;
    // The counts of threads that have ended; changed under the lock only.
    vq_stat_block_t retired = {};
    bool full_reported = false;
};

// Made on first use and kept to the end: counters of objects with static lifetime count and read
// from constructors and destructors in any order.
StatRegistry& Registry() {
    static StatRegistry* registry = new StatRegistry();
    return *registry;
}

int64_t Pending(const vq_stat_block_t& block, int counter) {
    return block.value[counter].load(std::memory_order_relaxed) - block.base[counter];
}

// Folds an ending thread's counts into the registry and lets its block go.
struct ThreadLeaving {
    ~ThreadLeaving() {
        vq_stat_block_t* block = vq_stat_thread_block;
        if (!block) return;
        StatRegistry& r = Registry();
        std::lock_guard<std::mutex> hold(r.lock);
        for (int i = 0; i < VQ_STAT_MAX_COUNTERS; ++i)
            r.retired.value[i].store(r.retired.value[i].load(std::memory_order_relaxed) + Pending(*block, i),
                                     std::memory_order_relaxed);
        for (vq_stat_block_t** link = &r.blocks; *link; link = &(*link)->next) {
            if (*link != block) continue;
            *link = block->next;
            break;
        }
        vq_stat_thread_block = nullptr;
        delete block;
    }
};
thread_local ThreadLeaving t_leaving;

}  // namespace

vq_stat_block_t* VQI_Stat_JoinThread() {
    vq_stat_block_t* block = new vq_stat_block_t();
    StatRegistry& r = Registry();
    {
        std::lock_guard<std::mutex> hold(r.lock);
        block->next = r.blocks;
        r.blocks = block;
    }
    vq_stat_thread_block = block;
    (void)&t_leaving;  // constructs this thread's leaving hook
    return block;
}

int VQ_Stat_FindCounter(const char* name) {
    if (!name || !name[0]) {
        VQ_Log(1, "Statistics: a counter needs a name; its counts are dropped.");
        return VQ_STAT_SINK;
    }
    StatRegistry& r = Registry();
    std::lock_guard<std::mutex> hold(r.lock);
    for (int i = 1; i < r.count; ++i) {
        if (strncmp(r.names[i], name, kNameLength - 1) == 0) return i;
    }
    if (r.count >= VQ_STAT_MAX_COUNTERS) {
        if (!r.full_reported) {
            r.full_reported = true;
            VQ_Log(1, "Statistics: no room for the counter '%s' (at most %d); its counts are dropped.", name,
                   VQ_STAT_MAX_COUNTERS - 1);
        }
        return VQ_STAT_SINK;
    }
    strncpy(r.names[r.count], name, kNameLength - 1);
    r.names[r.count][kNameLength - 1] = 0;
    return r.count++;
}

int64_t VQ_Stat_Read(int counter) {
    if (counter <= VQ_STAT_SINK || counter >= VQ_STAT_MAX_COUNTERS) return 0;
    StatRegistry& r = Registry();
    std::lock_guard<std::mutex> hold(r.lock);
    int64_t sum = Pending(r.retired, counter);
    for (vq_stat_block_t* block = r.blocks; block; block = block->next) sum += Pending(*block, counter);
    return sum;
}

void VQ_Stat_Set(int counter, int64_t value) {
    if (counter <= VQ_STAT_SINK || counter >= VQ_STAT_MAX_COUNTERS) return;
    StatRegistry& r = Registry();
    std::lock_guard<std::mutex> hold(r.lock);
    for (vq_stat_block_t* block = r.blocks; block; block = block->next)
        block->base[counter] = block->value[counter].load(std::memory_order_relaxed);
    // The value lands in the retired counts, which only the registry writes.
    r.retired.base[counter] = r.retired.value[counter].load(std::memory_order_relaxed) - value;
}

void VQ_Stat_Clear(int counter) { VQ_Stat_Set(counter, 0); }
