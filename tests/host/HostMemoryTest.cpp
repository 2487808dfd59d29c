// HP_KeepFreedMemory: a large block comes from the process's heap and stays there once freed,
// on the main thread and on another one (the software device frees its buffers on its own thread).
#include "platform/HostPlatform.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <stdlib.h>
#include <string.h>

#include <thread>

namespace {

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VQ_OWN_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VQ_OWN_ALLOCATOR 1
#endif

const size_t kBlock = 4 << 20;

struct Observed {
    size_t mapped_blocks_added = 0;  // blocks of their own (mmap) while the block is held
    size_t free_gained = 0;          // free heap bytes after the free, over those while held
};

Observed AllocateAndFree() {
    Observed seen;
    const struct mallinfo2 before = mallinfo2();
    // Volatile: the compiler may otherwise drop a block nothing reads.
    char* volatile block = static_cast<char*>(malloc(kBlock));
    memset(block, 1, kBlock);
    const struct mallinfo2 held = mallinfo2();
    free(block);
    const struct mallinfo2 after = mallinfo2();
    seen.mapped_blocks_added = held.hblks - before.hblks;
    seen.free_gained = after.fordblks > held.fordblks ? after.fordblks - held.fordblks : 0;
    return seen;
}

TEST(HostMemory, FreedBlocksStayWithTheProcess) {
#ifdef VQ_OWN_ALLOCATOR
    GTEST_SKIP() << "the sanitizer's allocator takes no thresholds";
#endif
    if (getenv("GLIBC_TUNABLES") || getenv("MALLOC_TRIM_THRESHOLD_") || getenv("MALLOC_MMAP_THRESHOLD_"))
        GTEST_SKIP() << "the environment sets the allocator's thresholds";
    ASSERT_EQ(HP_KeepFreedMemory(), 1);
    const struct {
        const char* thread;
        bool own_thread;
    } cases[] = {{"main", false}, {"another", true}};
    for (const auto& c : cases) {
        Observed seen;
        if (c.own_thread) {
            std::thread other([&seen] { seen = AllocateAndFree(); });
            other.join();
        } else {
            seen = AllocateAndFree();
        }
        EXPECT_EQ(seen.mapped_blocks_added, 0u) << c.thread << ": a 4 MiB block was mapped on its own";
        EXPECT_GE(seen.free_gained, kBlock) << c.thread << ": the freed block went back to the system";
    }
}

}  // namespace
