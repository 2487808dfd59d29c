#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/CoreServices.h"
#include "core/FilePrintf.h"
#include "core/Log.h"

namespace {
vq_string_list_t* MakeList(std::initializer_list<const char*> texts) {
    vq_string_list_t* list = VQI_CreateStringList((int)texts.size());
    int i = 0;
    for (const char* t : texts) list->items[i++] = strdup(t);
    return list;
}
}  // namespace

TEST(CoreServices, SortStringList) {
    vq_string_list_t* list = MakeList({"b", "a", "c"});
    VQ_SortStringList(list, 2);
    EXPECT_STREQ(list->items[0], "c");
    EXPECT_STREQ(list->items[1], "b");
    EXPECT_STREQ(list->items[2], "a");
    VQ_SortStringList(list, 1);
    EXPECT_STREQ(list->items[0], "a");
    EXPECT_STREQ(list->items[2], "c");
    VQ_FreeStringList(list);
    VQ_SortStringList(nullptr, 1);
    VQ_FreeStringList(nullptr);
}

TEST(CoreServices, PlatformNamesAndDescription) {
    struct Case {
        int kind;
        const char* name;
    } cases[] = {{1, "ANDROID"}, {2, "IOS"}, {3, "LINUX"}, {14, "XBOX_SERIES_X"}, {15, "UNKNOWN"}, {0, "UNKNOWN"}};
    for (const Case& c : cases) EXPECT_STREQ(VQI_GetPlatformName(c.kind), c.name) << c.kind;
    vq_device_info_t* d = VQI_GetDeviceInfo();
    const vq_device_info_t found = *d;
    d->memory_size = 0;
    strcpy(d->os, "Linux 6");
    VQI_BuildPlatformDescription();
    EXPECT_STREQ(VQ_GetPlatformDescription(),
                 "CPU: Unknown\nGPU: Unknown\nMemory: Unknown\nOS: Linux 6\nDisplays: Unknown");
    d->memory_size = (8ull << 30) + 1;
    strcpy(d->cpu, "x86");
    VQI_BuildPlatformDescription();
    EXPECT_NE(std::string(VQ_GetPlatformDescription()).find("CPU: x86\nGPU: Unknown\nMemory: 9 GB\n"),
              std::string::npos);
    EXPECT_STREQ(VQ_GetPlatformInfo().platform, "LINUX");
    // The device as found, for the cases after this one.
    *d = found;
    VQI_BuildPlatformDescription();
}

TEST(CoreServices, ClocksAndDates) {
    VQI_ResetClocks();
    uint32_t a = VQ_GetTime();
    EXPECT_LT(a, 1000u);
    int64_t p = VQ_GetPreciseTime();
    EXPECT_GE(VQ_GetPreciseTime(), p);
    EXPECT_GE(VQ_GetTime(), a);
    vq_datetime_t d = VQ_ConvertTimeToLocalDateTime(VQ_GetTimeSecondsElapsedSinceEpoch());
    vq_datetime_t now = VQ_GetLocalDateTime();
    EXPECT_EQ(d.year, now.year);
    EXPECT_GE(d.month, 1);
    EXPECT_LE(d.month, 12);
    EXPECT_EQ(d.day_of_week, 0);  // not computed by the conversion
}

TEST(CoreServices, MemoryAndExtensionServicesWithoutHandlers) {
    void* p = VQ_AllocateMemory(64);
    ASSERT_NE(p, nullptr);
    VQ_FreeMemory(p);
    VQ_FreeMemory(nullptr);
    EXPECT_EQ(VQ_GetClipboardText(), nullptr);
    EXPECT_EQ(VQ_Vibrate(), nullptr);
    EXPECT_NE(std::string(VQ_GetLibraryCredits()).find(",zlib"), std::string::npos);
}

namespace {
std::string g_written;
uint32_t CollectWrite(const void* source, uint32_t count, vq_file_t*) {
    g_written.append(static_cast<const char*>(source), count);
    return count;
}
}  // namespace

TEST(CoreServices, FilePrintfWritesWithoutTerminatorThroughTheFileSystem) {
    g_written.clear();
    EXPECT_EQ(FilePrintf(nullptr, "no writer yet"), 0u);
    VQI_SetFileWriter(CollectWrite);
    EXPECT_EQ(FilePrintf(nullptr, "%s=%d\n", "key", 5), 6u);
    std::string big(5000, 'b');
    EXPECT_EQ(FilePrintf(nullptr, "%s", big.c_str()), 5000u);
    EXPECT_EQ(g_written, "key=5\n" + big);
    VQI_SetFileWriter(nullptr);
}

TEST(CoreServices, PopupNamesOfTheExtensionCall) {
    struct Case {
        const char* name;
        int buttons;
    } cases[] = {{"OK", 1},  {"OK_CANCEL", 2}, {"YES_NO_CANCEL", 3}, {"CANCEL_TRY_CONTINUE", 4},
                 {"ok", -1}, {nullptr, -1}};
    for (const Case& c : cases) EXPECT_EQ(VQI_PopupButtonsFromName(c.name), c.buttons);
    EXPECT_STREQ(VQI_PopupResultName(3), "TRY_AGAIN");
    EXPECT_STREQ(VQI_PopupResultName(4), "CONTINUE");
    EXPECT_EQ(VQI_PopupResultName(0), nullptr);
}
