/*
 * Checks how the CPU name and the memory size are read from text in the format of Linux's /proc
 * files. The readers take a path, so fixture files written to the temporary directory stand in for
 * the real ones, and a missing file must give an empty name or zero. A last test reads the running
 * machine and checks only what holds on any Linux host.
 */
#include "platform/HostPlatform.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <string>
#include <unistd.h>

namespace {

// The process id in the name keeps test runs at the same time apart. The caller unlinks the file.
std::string WriteFixture(const char* name, const char* text) {
    std::string path = testing::TempDir() + "/" + name + "-" + std::to_string(getpid());
    FILE* file = fopen(path.c_str(), "w");
    fputs(text, file);
    fclose(file);
    return path;
}

TEST(HostDeviceInfo, CpuNameFromEachKindOfCpuinfo) {
    // The first "model name" wins and is trimmed, "Hardware" beats "Processor", and a lowercase
    // "processor" is just an index.
    struct Case {
        const char* text;
        const char* name;
    } cases[] = {
        {"processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t:  Intel(R) Xeon(R) CPU @ 2.20GHz  \n"
         "processor\t: 1\nmodel name\t: second\n",
         "Intel(R) Xeon(R) CPU @ 2.20GHz"},
        {"Processor\t: ARMv7 rev 4 (v7l)\nHardware\t: BCM2835\n", "BCM2835"},
        {"processor : 0\nProcessor : AArch64 Processor rev 4\n", "AArch64 Processor rev 4"},
        {"processor : 0\nflags : fpu\n", ""},
        {"", ""},
    };
    int i = 0;
    for (const Case& c : cases) {
        std::string path = WriteFixture(("cpuinfo" + std::to_string(i++)).c_str(), c.text);
        // Filled beforehand, so an empty result has to be written by the reader.
        char name[128] = "junk";
        EXPECT_EQ(HP_ReadCpuName(path.c_str(), name, sizeof(name)), strlen(c.name));
        EXPECT_STREQ(name, c.name);
        unlink(path.c_str());
    }
    char name[8] = "junk";
    EXPECT_EQ(HP_ReadCpuName("/nonexistent/cpuinfo", name, sizeof(name)), 0u);
    EXPECT_STREQ(name, "");
}

TEST(HostDeviceInfo, MemoryFromMeminfo) {
    std::string path = WriteFixture("meminfo", "MemFree: 100 kB\nMemTotal:       2929688 kB\n");
    // A kB here is 1024 bytes, giving 3000000512.
    EXPECT_EQ(HP_ReadMemoryBytes(path.c_str()), 2929688ull * 1024);
    unlink(path.c_str());
    path = WriteFixture("meminfo-bad", "nothing here\n");
    EXPECT_EQ(HP_ReadMemoryBytes(path.c_str()), 0u);
    unlink(path.c_str());
    EXPECT_EQ(HP_ReadMemoryBytes("/nonexistent/meminfo"), 0u);
}

TEST(HostDeviceInfo, RealSourcesDescribeThisMachine) {
    hp_device_info_t info;
    HP_GetDeviceInfo(&info, nullptr, nullptr);
    EXPECT_EQ(std::string(info.os).rfind("Linux ", 0), 0u) << info.os;
    EXPECT_GT(info.memory_bytes, 0u);
    EXPECT_GE(info.cpu_count, 1);
    EXPECT_STRNE(info.machine, "");
}

}  // namespace
