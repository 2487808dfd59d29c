// The C library's allocator, set for a program that draws on a CPU Vulkan device.
#include "platform/HostPlatform.h"

#include <stdlib.h>
#include <string.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Freed memory kept at the top of a heap before it goes back to the system.
const int kTrimThreshold = 128 << 20;

// Whether the environment already chose the allocator's thresholds: that choice stands.
bool ChosenByEnvironment() {
    if (getenv("MALLOC_TRIM_THRESHOLD_") || getenv("MALLOC_MMAP_THRESHOLD_")) return true;
    const char* tunables = getenv("GLIBC_TUNABLES");
    return tunables && (strstr(tunables, "malloc.trim_threshold") || strstr(tunables, "malloc.mmap_threshold"));
}

}  // namespace

int HP_KeepFreedMemory(void) {
#if defined(__GLIBC__)
    if (ChosenByEnvironment()) return 0;
    // The software device's queue thread allocates and frees its draws' state every frame. With
    // glibc's default threshold (128 KiB) each free trimmed the thread's heap and the next frame
    // faulted every page in again: on lavapipe that churn took more than half of a frame. Blocks
    // of their own (mmap) are left alone: the Vulkan renderer keeps large ones there on a CPU
    // device, so that a re-created swapchain's images go back to the system.
    return mallopt(M_TRIM_THRESHOLD, kTrimThreshold) == 1;
#else
    return 0;
#endif
}
