#include "core/CoreServices.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/Log.h"
#include "core/StringUtil.h"
#include "core/Threading.h"
#include "core/vq_api.h"

namespace {

double AbsoluteSeconds() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

int64_t SteadyNanoseconds() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (int64_t)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

std::atomic<double> s_startSeconds{-1.0};
std::atomic<double> s_lastReading{0.0};
std::atomic<uint32_t> s_msOffset{0};
std::atomic<int64_t> s_preciseStart{SteadyNanoseconds()};

vq_frame_statistics_t s_frame = {};
vq_frame_statistics_t s_previousFrame = {};
std::atomic<vq_frame_counter_fn> s_counterSource{nullptr};

vq_device_info_t s_device = {3, 0, 0, 0, 0, 0, "", "", "", "", ""};
std::mutex s_descriptionMutex;
char s_description[1024] = "";

std::atomic<bool> s_shutdown{false};
std::atomic<uint8_t*> s_programShutdownFlag{nullptr};

uint32_t RawMilliseconds() {
    double start = s_startSeconds.load();
    if (start < 0.0) {
        double now = AbsoluteSeconds();
        double expected = -1.0;
        s_startSeconds.compare_exchange_strong(expected, now);
        start = s_startSeconds.load();
    }
    double reading = AbsoluteSeconds();
    double last = s_lastReading.load();
    if (reading < last && last > 0.0) reading = last;
    s_lastReading.store(reading);
    return (uint32_t)(int64_t)((reading - start) * 1000.0);
}

vq_datetime_t FromTm(const struct tm& t, bool withDays) {
    vq_datetime_t d = {};
    d.year = (uint16_t)(t.tm_year + 1900);
    d.month = (uint8_t)(t.tm_mon + 1);
    d.day = (uint8_t)t.tm_mday;
    d.hour = (uint8_t)t.tm_hour;
    d.minute = (uint8_t)t.tm_min;
    d.second = (uint8_t)t.tm_sec;
    if (withDays) {
        d.day_of_week = t.tm_wday;
        d.day_of_year = t.tm_yday;
    }
    return d;
}

const char* CallExtension(const char* name, const char* parameter) {
    if (vq && vq->CallExtension) return vq->CallExtension(name, parameter);
    return nullptr;
}

}  // namespace

vq_string_list_t* VQI_CreateStringList(int count) {
    vq_string_list_t* list = (vq_string_list_t*)calloc(1, sizeof(vq_string_list_t));
    if (!list) return nullptr;
    if (count > 0) {
        list->items = (char**)calloc((size_t)count, sizeof(char*));
        if (!list->items) {
            free(list);
            return nullptr;
        }
        list->count = count;
    }
    return list;
}

void VQ_FreeStringList(vq_string_list_t* list) {
    if (!list) return;
    for (int i = 0; i < list->count; ++i) free(list->items[i]);
    free(list->items);
    free(list);
}

void VQ_SortStringList(vq_string_list_t* list, int order) {
    if (!list || list->count < 2 || !list->items) return;
    auto cmp = [](const char* a, const char* b) { return strcmp(a ? a : "", b ? b : ""); };
    if (order == 1)
        std::sort(list->items, list->items + list->count, [&](const char* a, const char* b) { return cmp(a, b) < 0; });
    else
        std::sort(list->items, list->items + list->count, [&](const char* a, const char* b) { return cmp(a, b) > 0; });
}

uint32_t VQ_GetTime() { return RawMilliseconds() - s_msOffset.load(); }

int64_t VQ_GetPreciseTime() { return SteadyNanoseconds() - s_preciseStart.load(); }

int64_t VQ_GetTimeSecondsElapsedSinceEpoch() { return (int64_t)time(nullptr); }

void VQI_ResetClocks() {
    s_msOffset = 0;
    s_msOffset = RawMilliseconds();
    s_preciseStart = SteadyNanoseconds();
}

vq_datetime_t VQ_GetLocalDateTime() {
    time_t now = time(nullptr);
    struct tm t;
    localtime_r(&now, &t);
    return FromTm(t, true);
}

vq_datetime_t VQI_GetLocalDateTime() { return VQ_GetLocalDateTime(); }

vq_datetime_t VQ_ConvertTimeToLocalDateTime(int64_t seconds) {
    time_t s = (time_t)seconds;
    struct tm t;
    if (!localtime_r(&s, &t)) return vq_datetime_t{};
    return FromTm(t, false);
}

const vq_frame_statistics_t* VQ_GetFrameStatistics() {
    vq_frame_counter_fn source = s_counterSource;
    if (source) source(&s_frame.counts[0], &s_frame.counts[1]);
    return &s_frame;
}

const vq_frame_statistics_t* VQ_GetPreviousFrameStatistics() { return &s_previousFrame; }
void VQI_BeginFrameStatistics() { s_frame = vq_frame_statistics_t{}; }
void VQI_EndFrameStatistics() { s_previousFrame = *VQ_GetFrameStatistics(); }
void VQI_SetFrameCounterSource(vq_frame_counter_fn source) { s_counterSource = source; }

vq_device_info_t* VQI_GetDeviceInfo() { return &s_device; }

const char* VQI_GetPlatformName(int kind) {
    static const char* const kNames[15] = {"UNKNOWN",
                                           "ANDROID",
                                           "IOS",
                                           "LINUX",
                                           "MAC",
                                           "PS4",
                                           "PS5",
                                           "QNX",
                                           "SWITCH",
                                           "TIZEN",
                                           "APPLE_TV",
                                           "WINDOWS",
                                           "WINDOWS_GAME_CORE",
                                           "XBOX_ONE_GAME_CORE",
                                           "XBOX_SERIES_X"};
    return (kind >= 1 && kind <= 14) ? kNames[kind] : "UNKNOWN";
}

vq_platform_info_t VQ_GetPlatformInfo() {
    vq_platform_info_t info;
    info.cpu = s_device.cpu;
    info.gpu = s_device.gpu;
    info.platform = VQI_GetPlatformName(s_device.platform_kind);
    info.os = s_device.os;
    info.renderer = s_device.renderer;
    info.device_value0 = s_device.device_value0;
    info.device_value1 = s_device.device_value1;
    info.performance = s_device.performance;
    return info;
}

void VQI_BuildPlatformDescription() {
    char memory[64];
    if (s_device.memory_size == 0)
        snprintf(memory, sizeof memory, "Unknown");
    else
        snprintf(memory, sizeof memory, "%llu GB",
                 (unsigned long long)((s_device.memory_size + (1ull << 30) - 1) / (1ull << 30)));
    std::lock_guard<std::mutex> lock(s_descriptionMutex);
    snprintf(s_description, sizeof s_description, "CPU: %s\nGPU: %s\nMemory: %s\nOS: %s\nDisplays: Unknown",
             s_device.cpu[0] ? s_device.cpu : "Unknown", s_device.gpu[0] ? s_device.gpu : "Unknown", memory,
             s_device.os);
}

const char* VQ_GetPlatformDescription() { return s_description; }

const char* VQ_GetLibraryCredits() {
    return "Android Game Developement Kit,Bison,curl,D3D12 Memory Allocator,DbgHelp,dlmalloc,Epic Online "
           "Services,FreeType,GOG Galaxy,glslang,libjpeg,libogg,libpng,libvorbis,MoltenVK,Oboe,SDL,Steam,Vulkan "
           "Headers,Vulkan Memory Allocator,zlib";
}

const char* VQ_GetClipboardText() { return CallExtension("Clipboard_GetText", nullptr); }
const char* VQ_SetClipboardText(const char* text) { return CallExtension("Clipboard_SetText", text); }
const char* VQ_Vibrate() { return CallExtension("IPHONE_Vibration", ""); }

void VQ_SignalShutdown() {
    bool expected = false;
    if (s_shutdown.compare_exchange_strong(expected, true)) {
        if (vq) {
            vq_datetime_t t = VQ_GetLocalDateTime();
            VQ_Log(3, "Signalling shutdown at %d-%d-%d %.2d:%.2d.%2d", t.year, t.month, t.day, t.hour, t.minute,
                   t.second);
        }
    }
    uint8_t* flag = s_programShutdownFlag;
    if (flag) *flag = 1;
    // A script running on any thread (a loader's mod script, say) is interrupted at its next poll:
    // the shutdown waits for those threads.
    VQI_RequestShutdown();
    // Threads that wait for work or for time to pass look at the request now, not at their next look.
    VQI_WakeForShutdown();
}

bool VQ_IsShutdownRequested() { return s_shutdown; }

static int s_exit_status = 0;
void VQ_SetExitStatus(int status) { s_exit_status = status; }
int VQ_GetExitStatus() { return s_exit_status; }
void VQI_SetProgramShutdownFlag(uint8_t* flag) { s_programShutdownFlag = flag; }
void VQI_ResetShutdownSignal() {
    s_shutdown = false;
    VQI_ClearShutdownRequest();
}

uint64_t VQ_GetRandomSeed() {
    uint64_t seed = 0;
    int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ssize_t n = read(fd, &seed, sizeof seed);
        close(fd);
        if (n == (ssize_t)sizeof seed) return seed;
    }
    // No random device: the clocks are the best we have.
    return (uint64_t)SteadyNanoseconds() ^ ((uint64_t)time(nullptr) << 32);
}
