// Resident memory over swapchain re-creations. The sanitizers' allocator holds freed blocks back
// on purpose, so this runs in the plain build only.
#include "VulkanWindowTestSupport.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

namespace {

using vqtest::WindowRenderer;

// Resident memory of the process, as the system counts it.
size_t ResidentBytes() {
    FILE* file = fopen("/proc/self/statm", "r");
    if (!file) return 0;
    unsigned long pages = 0, resident = 0;
    int read = fscanf(file, "%lu %lu", &pages, &resident);
    fclose(file);
    return read == 2 ? resident * static_cast<size_t>(sysconf(_SC_PAGESIZE)) : 0;
}

TEST_F(WindowRenderer, ThirtyResizesKeepNoMemory) {
    for (int i = 0; i < 5; i++) Frame();
    // A new size each time, as a person dragging the window's corner makes them.
    int resizes = 0;
    auto resize = [&]() {
        resizes++;
        window->Resize(400 + 24 * (resizes % 12), 300 - 10 * (resizes % 12));
        Frame();
        Frame();
    };
    // The first re-creations fill the driver's caches.
    for (int i = 0; i < 3; i++) resize();
    uint32_t recreations = renderer->GetStatistics().swapchain_recreations;
    size_t before = ResidentBytes();
    for (int i = 0; i < 30; i++) resize();
    size_t after = ResidentBytes();
    ASSERT_NE(before, 0u);
    RecordProperty("resident_growth_kib",
                   static_cast<int>((static_cast<long>(after) - static_cast<long>(before)) / 1024));
    EXPECT_EQ(renderer->GetStatistics().swapchain_recreations, recreations + 30);
    EXPECT_LT(after, before + (2u << 20)) << "grew by " << (after - before) / 1024 << " KiB";
    EXPECT_EQ(lines.CountAtLevel(2), 0);
}

}  // namespace
