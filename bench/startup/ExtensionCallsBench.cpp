// Extension calls: an unknown name walks every handler (Game Center, notifications and modules,
// the Linux host's table, the engine's names), against one std::unordered_map lookup; and the
// memory estimates over full tables (5120 bitmaps, 32 fonts, 2048 sounds) through the registered
// enumerators, against a plain loop summing the same fields of the same records.
#include "ResourceTablesTestSupport.h"

#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "core/runtime/EngineState.h"
#include "core/runtime/ExtensionCalls.h"
#include "core/runtime/ExtensionModule.h"
#include "core/runtime/ResourceUsage.h"
#include "core/runtime/ServiceTable.h"
#include "core/runtime/Startup.h"
#include "ios/Alerts.h"
#include "platform/HostPlatform.h"

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>

namespace {

// Two pairs of benchmarks time an engine route beside a minimal equivalent. StartEngine prepares
// the engine once, quietly and unattended, and installs a host table whose CallExtension leads to
// the extension host; the two engine-side benchmarks call it first. The memory pair shares the
// records built by FullTables: one side reaches them through the enumerators put in place by
// Install, the other loops over them directly. The plain-side benchmarks need no engine setup.
void StartEngine() {
    static bool started = false;
    if (started) return;
    started = true;
    VQI_InitMainThread();
    VQI_InitServiceTable(nullptr);
    VQI_ResetEngineState();
    VQI_CreateEngineMutexes();
    VQI_SetVerbosity(3);
    VQI_SetConsoleEnabled(false);
    VQI_SetLoggingEnabled(false);
    HP_SetUnattended(1);
    VQI_InitializeExtensions();
    vq_host_interface_t host = {};
    host.CallExtension = VQI_ExtensionHost;
    VQI_SetHostInterface(&host);
}

void BM_UnknownNameWalksEveryHandler(benchmark::State& state) {
    StartEngine();
    // No handler claims this name, so the call has no early match to stop at.
    for (auto _ : state) benchmark::DoNotOptimize(VQ_CallExtension("NoSuchExtensionName", nullptr));
}
BENCHMARK(BM_UnknownNameWalksEveryHandler);

void BM_UnorderedMapLookup(benchmark::State& state) {
    // The names the handlers know, as a map would hold them.
    static const char* const names[] = {"GameCenter",
                                        "SetLocalNotification",
                                        "RemoveAllLocalNotifications",
                                        "GameCustomDialogSend",
                                        "Facebook_IsAvailable",
                                        "Twitter_IsAvailable",
                                        "_SinaWeibo_IsAvailable",
                                        "Console_AddCommand",
                                        "Renderer",
                                        "ProgramInfo",
                                        "GetProductValue",
                                        "PlatformInfo",
                                        "GetDate",
                                        "GetTimeStamp",
                                        "Hacks",
                                        "UI",
                                        "RefreshMemUsageEstimates",
                                        "ListResourceUsage",
                                        "SwitchProgramBasePath",
                                        "SwitchUserDataPath",
                                        "GetOverlayZoom",
                                        "SetOverlayZoom",
                                        "ShowPopup",
                                        "GetEnterButton",
                                        "Facebook_Post",
                                        "Twitter_Post",
                                        "SinaWeibo_Post",
                                        "RequestRateApp",
                                        "OpenStoreWithAppId",
                                        "FACEBOOK_GetStatus",
                                        "EVERYPLAY_IsAvailable",
                                        "LogImportantEvent",
                                        "LogEvent",
                                        "GetDeviceModel",
                                        "GetDeviceUID",
                                        "IPHONE_GetDeviceUID",
                                        "GetLocale",
                                        "IPHONE_GetLocale",
                                        "GetLanguage",
                                        "GetRegion",
                                        "IPHONE_GetRegion",
                                        "OpenURL",
                                        "IPHONE_OpenURL",
                                        "ComposeMail",
                                        "IPHONE_ComposeMail",
                                        "IPHONE_ComposeMailSupported",
                                        "IOS_StartAccelerometer",
                                        "IPHONE_StartAccelerometer",
                                        "DisableIdleTimer",
                                        "IPHONE_DisableIdleTimer",
                                        "EnableIdleTimer",
                                        "IPHONE_EnableIdleTimer",
                                        "SetRenderFrameInterval",
                                        "Clipboard_GetText",
                                        "Clipboard_SetText"};
    // Filled before the timed loop, so only the lookup is measured.
    std::unordered_map<std::string, int> map;
    // The values are only numbers to fill the map; nothing reads them.
    for (const char* name : names) map[name] = (int)map.size();
    const char* unknown = "NoSuchExtensionName";
    for (auto _ : state) {
        // Each find first builds a std::string from the pointer. At 19 characters the name is too
        // long for the 15 that libstdc++ holds inline, so there the lookup also includes an
        // allocation.
        auto found = map.find(unknown);  // the key arrives as a C text, as extension names do
        benchmark::DoNotOptimize(found == map.end());
    }
}
BENCHMARK(BM_UnorderedMapLookup);

// Builds the records on the first call and returns the same ones afterwards, so both memory
// benchmarks sum identical data. The object is never deleted.
FakeResourceTables& FullTables() {
    static FakeResourceTables* tables = nullptr;
    if (tables) return *tables;
    tables = new FakeResourceTables();
    for (int i = 0; i < 5120; i++) {
        // Widths run from 32 to 287 and heights from 32 to 159, repeating with different periods
        // so that the sizes vary.
        vq_bitmap_view_t& b = tables->AddBitmap("gfx/" + std::to_string(i), 32 + i % 256, 32 + i % 128);
        // The different divisors mix the flags, so the branches of the summing loop are each taken
        // by some bitmaps. One in three keeps its pixels and one in five has no texture.
        b.keeps_pixels = i % 3 == 0;
        b.has_texture = i % 5 != 0;
        b.frame_sequence = i % 7 == 0;
        // Multiples of 14 are also multiples of 7, so a packed bitmap is always a frame sequence
        // too: 14 is packed, while 7 is a sequence without packing.
        b.has_packed = i % 14 == 0;
        b.frame_count = 4;
        b.texture_width = 64;
        b.texture_height = 64;
        b.packed_texture_width = b.packed_texture_height = 256;
        b.packed_width = b.packed_height = 200;
    }
    for (int i = 0; i < 32; i++) {
        vq_font_view_t& f = tables->AddFont("font" + std::to_string(i), 512, 512);
        // The odd-numbered fonts keep their pixels, 16 of the 32.
        f.keeps_pixels = i % 2;
        f.has_texture = 1;
        f.texture_width = f.texture_height = 512;
    }
    // Sizes run from 1000 to 3047 bytes, which makes 4144128 bytes in total.
    for (int i = 0; i < 2048; i++) tables->AddSound("sound" + std::to_string(i), 1000u + (uint32_t)i);
    tables->buffer_memory = 12345;
    return *tables;
}

void BM_RefreshMemUsageEstimates(benchmark::State& state) {
    StartEngine();
    // The fake tables are in place only for this benchmark's loop and are taken out again
    // afterwards, so later engine calls do not see them.
    FullTables().Install();
    for (auto _ : state) VQI_RefreshMemUsageEstimates();
    FakeResourceTables::Uninstall();
}
BENCHMARK(BM_RefreshMemUsageEstimates);

// Bytes at four per pixel: 64 x 64 gives 16384. Zero or negative sizes count as 0, and widening
// before the multiplication keeps large sizes from overflowing 32 bits.
uint64_t Area(int32_t w, int32_t h) { return w > 0 && h > 0 ? (uint64_t)w * (uint64_t)h * 4u : 0; }

void BM_PlainLoopOverTheSameFields(benchmark::State& state) {
    FakeResourceTables& t = FullTables();
    for (auto _ : state) {
        uint64_t system = 0, texture = 0, content = 0, sound = 0;
        for (const vq_bitmap_view_t& b : t.bitmaps) {
            // Kept pixels count whether or not there is a texture, so this has to come before the
            // continue below.
            if (b.keeps_pixels) system += Area(b.width, b.height);
            if (!b.has_texture) continue;
            // Tested before the plain sequence case, because a packed bitmap meets both
            // conditions. Its sheet counts once, whatever the frame count: 256 x 256 gives 262144
            // texture bytes and 200 x 200 gives 160000 content bytes.
            if (b.frame_sequence && b.has_packed) {
                texture += Area(b.packed_texture_width, b.packed_texture_height);
                content += Area(b.packed_width, b.packed_height);
            } else if (b.frame_sequence) {
                // Without packing each frame has its own texture. Bitmap 7 is 39 x 39 with 4
                // frames: 4 * 16384 = 65536 texture bytes and 4 * 6084 = 24336 content bytes.
                texture += (uint64_t)b.frame_count * Area(b.texture_width, b.texture_height);
                content += (uint64_t)b.frame_count * Area(b.width, b.height);
            } else {
                // A single image counts once: bitmap 1 is 33 x 33, so 16384 texture bytes hold
                // 4356 bytes of content.
                texture += Area(b.texture_width, b.texture_height);
                content += Area(b.width, b.height);
            }
        }
        for (const vq_font_view_t& f : t.fonts) {
            // Kept pixels and texture are counted independently, so an odd-numbered font adds
            // 1048576 bytes to each of the three totals.
            if (f.keeps_pixels) system += Area(f.width, f.height);
            if (f.has_texture) {
                texture += Area(f.texture_width, f.texture_height);
                content += Area(f.width, f.height);
            }
        }
        for (const vq_sound_view_t& s : t.sounds) sound += s.data_bytes;
        // Adding the totals into one used value keeps the compiler from dropping any of the sums.
        benchmark::DoNotOptimize(system + texture + content + sound + t.buffer_memory);
    }
}
BENCHMARK(BM_PlainLoopOverTheSameFields);

}  // namespace
