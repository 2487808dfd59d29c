// HP_KeepFreedMemory: memory freed at a heap's top stays with the process, on the main thread and on
// another one (the software device frees its draws' state on its own thread).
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

// Blocks under the allocator's 128 KiB mapping threshold, 4 MiB in all: they come from the heap's top.
const size_t kBlock = 64 << 10;
const int kBlocks = 64;

// Free heap bytes gained by freeing what was allocated (0 when the heap gave them back).
size_t FreeGainedByFreeing() {
    static char* volatile blocks[kBlocks];  // volatile: the compiler may drop blocks nothing reads
    for (int i = 0; i < kBlocks; ++i) {
        blocks[i] = static_cast<char*>(malloc(kBlock));
        memset(blocks[i], 1, kBlock);
    }
    const struct mallinfo2 held = mallinfo2();
    for (int i = kBlocks - 1; i >= 0; --i) free(blocks[i]);
    const struct mallinfo2 after = mallinfo2();
    return after.fordblks > held.fordblks ? after.fordblks - held.fordblks : 0;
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
        size_t gained = 0;
        if (c.own_thread) {
            std::thread other([&gained] { gained = FreeGainedByFreeing(); });
            other.join();
        } else {
            gained = FreeGainedByFreeing();
        }
        EXPECT_GE(gained, kBlock * kBlocks) << c.thread << ": the freed blocks went back to the system";
    }
}

}  // namespace
