/*
 * Checks the resource listing, the memory estimates and the reload command against fake tables
 * whose sizes are known. The fixture starts an engine and installs one fake; each test fills it,
 * calls an extension by name, then reads the console lines, the key states or what the fake
 * recorded. One test swaps in tables of its own, another removes them, and the last one covers the
 * resolution override, which needs no table.
 */
#include "EngineHarness.h"
#include "ResourceTablesTestSupport.h"

#include "core/EngineFlags.h"
#include "core/InputState.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "core/runtime/ExtensionCalls.h"
#include "core/runtime/FrameDriver.h"
#include "core/runtime/ResourceUsage.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

class ResourceUsage : public ::testing::Test {
protected:
    void SetUp() override { fake.Install(); }
    // Runs before the members are destroyed, so the tables are unregistered while fake still
    // exists.
    void TearDown() override { FakeResourceTables::Uninstall(); }

    // Lines whose text starts with prefix.
    std::vector<std::string> Starting(const std::string& prefix) {
        std::vector<std::string> found;
        // Lines such as "Bitmap #000 ..." also contain "#", so the start of each line is compared
        // to keep only the ranked entries.
        for (const std::string& line : engine.Lines(prefix))
            if (line.compare(0, prefix.size(), prefix) == 0) found.push_back(line);
        return found;
    }

    EngineHarness engine;
    FakeResourceTables fake;
};

// Whether another thread could take the engine mutex now (false: someone holds it).
bool FreeForOthers(int mutex) {
    bool free = false;
    // The try has to come from a second thread: the caller may be the holder itself, and a
    // recursive mutex would let it in again.
    std::thread other([&] {
        VQMutex* m = VQI_GetEngineMutex(mutex);
        free = VQ_Threading_TryLockMutex(m);
        if (free) VQ_Threading_UnlockMutex(m);
    });
    // The join orders the write to free before the read below, so a plain bool is enough.
    other.join();
    return free;
}

TEST_F(ResourceUsage, HogListHoldsTheLargestEightyOrAllWhenFewer) {
    struct Case {
        int resources;
        int hogs;
    } cases[] = {{100, 80}, {3, 3}, {0, 0}};
    // 100 resources go past the limit of 80, 3 stay below it, and 0 must still print a heading,
    // "TOP0".
    for (const Case& c : cases) {
        FakeResourceTables tables;
        for (int i = 0; i < c.resources; i++) {
            // A mix of kinds; sizes grow with i so the order is known.
            if (i % 3 == 0) {
                vq_bitmap_view_t& b = tables.AddBitmap("bitmap" + std::to_string(i), 16 + i, 16);
                b.has_texture = 1;
                b.texture_width = 16 + i;
                b.texture_height = 16;
            } else if (i % 3 == 1) {
                // Even the smallest sound, 4096 * 17 = 69632 bytes, outweighs the largest texture
                // here, 115 * 16 * 4 = 7360 bytes, so the 33 sounds of the 100-resource case rank
                // first.
                tables.AddSound("sound" + std::to_string(i), 4096u * (uint32_t)(16 + i));
            } else {
                vq_font_view_t& f = tables.AddFont("font" + std::to_string(i), 16 + i, 16);
                f.has_texture = 1;
                f.texture_width = 16 + i;
                f.texture_height = 16;
            }
        }
        tables.Install();
        // The counts below are exact for one case, so the console is restarted to leave the lines
        // of the previous case out.
        VQI_GetConsole()->Stop();
        VQI_GetConsole()->Start(nullptr);
        EXPECT_EQ(VQ_CallExtension("ListResourceUsage", nullptr), nullptr);
        EXPECT_EQ(engine.CountLines("TOP" + std::to_string(c.hogs) + " Memory Hogs"), 1) << c.resources;
        EXPECT_EQ((int)Starting("#").size(), c.hogs) << c.resources;
        if (c.resources == 100) {
            // The largest i that gives a sound is 97: 4096 * 113 = 462848 bytes, printed as 0.4MB.
            EXPECT_EQ(Starting("#001 "), std::vector<std::string>{"#001 SND 0.4MB sound97"});
        }
    }
    // The last case left its own tables registered, and they died with the loop body; the
    // fixture's fake takes their place again.
    fake.Install();
}

TEST_F(ResourceUsage, ListingLinesTotalsAndOrder) {
    vq_bitmap_view_t& kept = fake.AddBitmap("gfx/kept", 64, 32);
    // Kept pixels count on top of the texture: 64 * 32 * 4 = 8192 bytes each, so 8.0KB appears as
    // both sysmem and gpumem.
    kept.keeps_pixels = 1;
    kept.has_texture = 1;
    kept.texture_width = 64;
    kept.texture_height = 32;
    vq_bitmap_view_t& gpu = fake.AddBitmap("gfx/gpu", 128, 128);
    gpu.has_texture = 1;
    gpu.texture_width = 128;
    gpu.texture_height = 128;
    fake.AddBitmap("gfx/hibernated", 8, 8);  // no texture: listed, no entry
    fake.AddSound("snd/shot", 2048);
    vq_font_view_t& font = fake.AddFont("fonts/main", 256, 256);
    font.has_texture = 1;
    font.texture_width = 256;
    font.texture_height = 256;
    EXPECT_EQ(VQ_CallExtension("ListResourceUsage", nullptr), nullptr);

    EXPECT_EQ(engine.CountLines("Bitmap #000 64x32 'gfx/kept' refc=1 sysmem=8.0KB gpumem=8.0KB texture=64x32"), 1);
    EXPECT_EQ(engine.CountLines("Bitmap #001 128x128 'gfx/gpu' refc=1 gpumem=64.0KB  texture=128x128"), 1);
    EXPECT_EQ(engine.CountLines("Bitmap #002 8x8 'gfx/hibernated' refc=1 gpumem=0.0KB  texture=0x0"), 1);
    EXPECT_EQ(engine.CountLines("Sound #000 'snd/shot' refc=1 sysmem=2.0KB"), 1);
    EXPECT_EQ(engine.CountLines("Font #000 'fonts/main' refc=1 gpumem=256.0KB "), 1);
    // Bitmaps take 8 + 8 + 64 = 80KB, which rounds to 0.1MB. With the 2KB sound and the 256KB
    // font, the total of all resources is 338KB.
    EXPECT_EQ(engine.CountLines("Total 0.1MB allocated for bitmaps in (system+gpu) memory."), 1);
    EXPECT_EQ(engine.CountLines("Total 338.0KB allocated for all resources."), 1);
    // Five resources are listed but only four rank, because the bitmap without a texture takes no
    // memory.
    EXPECT_EQ(engine.CountLines("TOP4 Memory Hogs"), 1);
    std::vector<std::string> hogs = Starting("#");
    // The font is exactly 0.25MB and prints as 0.2, since formatting rounds an exact tie to the
    // even digit.
    std::vector<std::string> expected = {"#001 FNT 0.2MB fonts/main", "#002 GFX 0.1MB 128x128 gfx/gpu",
                                         "#003 GFX 0.0MB 64x32 gfx/kept", "#004 SND 0.0MB snd/shot"};
    EXPECT_EQ(hogs, expected);
}

// Each of the fake's entries names a field the estimates read; the key states must follow.
TEST_F(ResourceUsage, EstimatesSumTheirFieldsAndAreWrittenInOrder) {
    vq_bitmap_view_t& kept = fake.AddBitmap("kept", 10, 10);  // system 400, texture 16x16 -> 1024, content 400
    kept.keeps_pixels = 1;
    kept.has_texture = 1;
    kept.texture_width = 16;
    kept.texture_height = 16;
    vq_bitmap_view_t& frames = fake.AddBitmap("frames", 4, 4);  // 3 frames of 8x8: texture 768, content 192
    frames.has_texture = 1;
    frames.frame_sequence = 1;
    frames.frame_count = 3;
    frames.texture_width = 8;
    frames.texture_height = 8;
    vq_bitmap_view_t& packed = fake.AddBitmap("packed", 4, 4);  // packed 32x32 -> 4096, content 20x10 -> 800
    packed.has_texture = 1;
    // The frame fields are set here too, so the expected 4096 bytes show that the packed size
    // replaces the per-frame sum.
    packed.frame_sequence = 1;
    packed.has_packed = 1;
    packed.frame_count = 3;
    packed.packed_texture_width = 32;
    packed.packed_texture_height = 32;
    packed.packed_width = 20;
    packed.packed_height = 10;
    vq_font_view_t& font = fake.AddFont("font", 5, 5);  // system 100, texture 8x8 -> 256, content 100
    font.keeps_pixels = 1;
    font.has_texture = 1;
    font.texture_width = 8;
    font.texture_height = 8;
    fake.AddSound("a", 1000);
    fake.AddSound("b", 24);
    fake.buffer_memory = 5000;

    // Static because the callback below captures nothing and could not reach a local; cleared
    // because it outlives a repeated run of the test.
    static std::vector<std::pair<int, uint32_t>> writes;
    writes.clear();
    vq_memory_estimates_t e = VQI_ComputeMemUsageEstimates();
    VQI_StoreMemUsageEstimates(&e, [](int code, uint32_t value) { writes.push_back({code, value}); });
    // The order of the writes is part of the check, with the total last. The total is 500 + 6144 +
    // 1024 + 5000 = 12668; the content figure under 2003 is left out of it.
    std::vector<std::pair<int, uint32_t>> expected = {
        {2002, 1024 + 768 + 4096 + 256}, {2003, 400 + 192 + 800 + 100}, {2004, 1024}, {2001, 400 + 100}, {2005, 5000},
        {2000, 500 + 6144 + 1024 + 5000}};
    EXPECT_EQ(writes, expected);

    EXPECT_EQ(VQ_CallExtension("RefreshMemUsageEstimates", nullptr), nullptr);
    // The same figures again, this time through the extension and read back from the key states.
    EXPECT_EQ(VQ_GetKeyState(2000),
              VQ_GetKeyState(2001) + VQ_GetKeyState(2002) + VQ_GetKeyState(2004) + VQ_GetKeyState(2005));
    EXPECT_EQ(VQ_GetKeyState(2000), 500u + 6144u + 1024u + 5000u);
}

TEST_F(ResourceUsage, EstimatesSaturateInsteadOfWrapping) {
    // The low 32 bits of this value are all zero, so a plain cut to 32 bits would store 0 and
    // could not be mistaken for the expected maximum.
    fake.buffer_memory = 5ull << 32;
    EXPECT_EQ(VQ_CallExtension("RefreshMemUsageEstimates", nullptr), nullptr);
    EXPECT_EQ(VQ_GetKeyState(2005), 0xFFFFFFFFu);
    EXPECT_EQ(VQ_GetKeyState(2000), 0xFFFFFFFFu);
}

TEST_F(ResourceUsage, TablesAreReadUnderTheirLocksAndReloadedOutsideThem) {
    vq_bitmap_view_t& b = fake.AddBitmap("gfx/a", 4, 4);
    // Without this flag the bitmap would be passed over and the first "reload" entry would be
    // absent.
    b.reloadable = 1;
    b.cache_mode = 2;
    fake.AddFont("fonts/a", 4, 4);
    std::vector<std::string> seen;
    // Called from inside the fake's functions, so it sees the locks as they stand at that moment.
    // A mutex is named only when another thread could not take it.
    fake.on_visit = [&](const char* what) {
        std::string w = what;
        bool bitmapFree = FreeForOthers(VQ_MUTEX_GET_BITMAP);
        bool fontFree = FreeForOthers(VQ_MUTEX_GET_FONT);
        seen.push_back(w + (bitmapFree ? "" : " GET_BITMAP") + (fontFree ? "" : " GET_FONT"));
    };
    VQ_CallExtension("ListResourceUsage", nullptr);
    VQ_CallExtension("RefreshMemUsageEstimates", nullptr);
    VQ_CallExtension("Cache", "ReloadResources");
    // Bitmaps and fonts are each read under their own mutex alone, and sounds under neither. Both
    // reloads come after the mutex is released. The sound reload leaves no entry, as the fake only
    // counts it.
    std::vector<std::string> expected = {"bitmap GET_BITMAP", "sound",         "font GET_FONT",  // listing
                                         "bitmap GET_BITMAP", "font GET_FONT", "sound",          // estimates
                                         "bitmap GET_BITMAP", "reload",        "font GET_FONT", "reload"};
    EXPECT_EQ(seen, expected);
}

TEST_F(ResourceUsage, ReloadTakesReferencedReloadableBitmapsAndChangedFonts) {
    struct BitmapCase {
        const char* name;
        int refs;
        bool reloadable;
        bool reloaded;
    } bitmaps[] = {
        {"gfx/a", 1, true, true},  {"gfx/unused", 0, true, false}, {"gfx/memory", 2, false, false},
        {"!NONE", 1, true, false}, {"gfx/b", 3, true, true},
    };
    for (const BitmapCase& c : bitmaps) {
        vq_bitmap_view_t& b = fake.AddBitmap(c.name, 4, 4);
        b.reference_count = c.refs;
        b.reloadable = c.reloadable;
        b.cache_mode = 7;
    }
    fake.AddFont("fonts/a", 4, 4);
    fake.AddFont("!reserved", 4, 4);
    fake.AddFont("fonts/unused", 4, 4).reference_count = 0;
    fake.AddSound("snd", 10);
    EXPECT_EQ(VQ_CallExtension("Cache", "ReloadResources"), nullptr);
    // Slots are positions in the order of adding, so 0 and 4 are gfx/a and gfx/b. The two 7s below
    // show that each bitmap's own cache mode is handed on.
    EXPECT_EQ(fake.reloaded_bitmaps, (std::vector<int32_t>{0, 4}));
    EXPECT_EQ(fake.reload_cache_modes, (std::vector<int32_t>{7, 7}));
    EXPECT_EQ(fake.refreshed_fonts, (std::vector<int32_t>{0}));
    EXPECT_EQ(fake.sound_reloads, 1);
    EXPECT_EQ(engine.CountLines("Reloading bitmap 'gfx/a'..."), 1);
    EXPECT_EQ(engine.CountLines("Reloaded 2 changed bitmaps in "), 1);
    EXPECT_EQ(engine.CountLines("Reloading font 'fonts/a'..."), 1);
    EXPECT_EQ(engine.CountLines("Reloading 1 changed fonts in "), 1);
    // An unknown argument also returns null, so the unchanged sound count is what shows that
    // nothing was reloaded.
    EXPECT_EQ(VQ_CallExtension("Cache", "Other"), nullptr);
    EXPECT_EQ(fake.sound_reloads, 1) << "only ReloadResources reloads";
}

TEST_F(ResourceUsage, EmptyWithoutRegisteredTables) {
    FakeResourceTables::Uninstall();
    EXPECT_EQ(VQ_CallExtension("ListResourceUsage", nullptr), nullptr);
    EXPECT_EQ(engine.CountLines("TOP0 Memory Hogs"), 1);
    VQ_CallExtension("RefreshMemUsageEstimates", nullptr);
    EXPECT_EQ(VQ_GetKeyState(2000), 0u);
    VQ_CallExtension("Cache", "ReloadResources");
    // With no tables, not even the summary lines with a count of zero are printed.
    EXPECT_EQ(engine.CountLines("Reload"), 0);
    // Said once per process (an earlier test may have heard it already), never again.
    int graphics = engine.CountLines("no bitmap or font table is registered yet");
    // Either message may already have gone to an earlier test, so the count here can be 0 or 1. It
    // is taken now and compared after a second listing, which holds in both cases.
    int sound = engine.CountLines("no sound table is registered yet");
    EXPECT_LE(graphics, 1);
    VQ_CallExtension("ListResourceUsage", nullptr);
    EXPECT_EQ(engine.CountLines("no bitmap or font table is registered yet"), graphics);
    EXPECT_EQ(engine.CountLines("no sound table is registered yet"), sound);
}

TEST_F(ResourceUsage, AllowAllResolutionsLetsAWindowedRequestThroughToOneReinitEvent) {
    EXPECT_EQ(VQ_CallExtension("Hacks", "AllowAllResolutions"), nullptr);
    EXPECT_TRUE(engine.state->allow_all_resolutions);
    // A copy of the current parameters, so the request differs only in its size and windowed flag.
    vq_video_parameters_t parameters = *VQI_GetVideoParameters(&engine.program);
    parameters.width = 1001;
    parameters.height = 333;
    parameters.windowed = 1;
    ASSERT_TRUE(VQ_ReinitializeWithParameters(&parameters));
    EXPECT_EQ(engine.CountLines("Allowing all resolutions."), 1);
    // The events are counted after one more frame, about a 60th of a second on.
    engine.RunFrameAt(EngineHarness::now_ns + 16666666);
    int reinits = 0;
    // Adds up every matching event the harness recorded, so a second one would fail the test as
    // surely as none.
    for (int type : Calls().event_types) reinits += type == 11;
    EXPECT_EQ(reinits, 1);
}

}  // namespace
