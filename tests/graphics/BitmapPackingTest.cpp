// The shelf packer's size choice, placement and UVs, and the one-pixel colour bleed.
#include <string.h>

#include <vector>

#include "GraphicsTestSupport.h"
#include "core/CoreServices.h"
#include "graphics/BitmapPacking.h"

namespace {

// Inputs builds equally sized bitmap records over plain memory, and the tests hand its pointers to
// VQI_PackBitmaps. The packer fills in a new atlas record and writes the UVs back into the input
// records, so both are checked after a call. Image i is filled with the byte 10 + i, which tells
// its texels from the atlas's zero background. The pointers lead into the struct's own vectors, so
// those must not be resized, nor a copy outlive its source. FreeAtlas releases what a pack
// allocated.
struct Inputs {
    std::vector<vq_bitmap_t> records;
    std::vector<std::vector<uint8_t>> pixels;
    std::vector<vq_bitmap_t*> pointers;
    Inputs(int count, int w, int h, bool alpha) : records(count), pixels(count) {
        for (int i = 0; i < count; i++) {
            pixels[i].assign((size_t)w * h * 4, (uint8_t)(10 + i));
            memset(&records[i], 0, sizeof records[i]);
            records[i].width = records[i].pixel_width = w;
            records[i].height = records[i].pixel_height = h;
            records[i].pixels = pixels[i].data();
            records[i].flags = alpha ? VQ_BITMAP_FLAG_ALPHA : 0;
            pointers.push_back(&records[i]);
        }
    }
};

// The pixels come from the engine's allocator and the two strings from the C heap, so the calls
// must not be mixed. The atlas must have been written by the packer: after a call with count 0 its
// pointers are still garbage.
void FreeAtlas(vq_bitmap_t* atlas) {
    VQ_FreeMemory(atlas->pixels);
    free(atlas->name);
    free(atlas->source_path);
}

class BitmapPackingTest : public GraphicsTest {};

TEST_F(BitmapPackingTest, OneBitmapPacksInto64WithMarginUVs) {
    Inputs in(1, 30, 30, false);
    vq_bitmap_t atlas;
    ASSERT_EQ(VQI_PackBitmaps(&atlas, in.pointers.data(), 1, 0, 0), 1);
    EXPECT_EQ(atlas.width, 64);
    EXPECT_EQ(atlas.height, 64);
    // The image starts two texels in, so 30 pixels cover columns 2 to 31 and the UVs run from 2/64
    // to 32/64.
    EXPECT_FLOAT_EQ(in.records[0].u_min, 2.0f / 64);
    EXPECT_FLOAT_EQ(in.records[0].v_min, 2.0f / 64);
    EXPECT_FLOAT_EQ(in.records[0].u_max, 32.0f / 64);
    EXPECT_FLOAT_EQ(in.records[0].v_max, 32.0f / 64);
    EXPECT_EQ(atlas.pixels[(2 * 64 + 2) * 4], 10);
    EXPECT_EQ(atlas.pixels[(1 * 64 + 1) * 4], 0);
    EXPECT_EQ(CountLog("Successfully packed 1 bitmaps into 64x64 atlas."), 1);
    EXPECT_STREQ(atlas.name, "atlas");
    EXPECT_EQ(atlas.format, VQ_TEXTURE_FORMAT_RGBA8);
    FreeAtlas(&atlas);
}

// 512 x 128 has the same 65536 texels as 256 x 256, and the square one wins. Five images of 60
// would need 300 columns, so a shelf takes four and the ten fill three shelves.
TEST_F(BitmapPackingTest, TenBitmapsChooseTheSquarestOfEqualAreas) {
    Inputs in(10, 60, 60, false);
    vq_bitmap_t atlas;
    ASSERT_EQ(VQI_PackBitmaps(&atlas, in.pointers.data(), 10, 0, 0), 1);
    EXPECT_EQ(atlas.width, 256);
    EXPECT_EQ(atlas.height, 256);
    EXPECT_EQ(CountLog("Choosing 256x256, packing pixels... (ratio 0.62 vs single images)"), 1);
    // Fifth bitmap starts the second shelf: 4 per shelf, shelf height 62.
    EXPECT_FLOAT_EQ(in.records[4].u_min, 2.0f / 256);
    EXPECT_FLOAT_EQ(in.records[4].v_min, 64.0f / 256);
    FreeAtlas(&atlas);
}

TEST_F(BitmapPackingTest, TooLargeOrEmptyInputsPackNothing) {
    Inputs big(1, 5000, 10, false);
    vq_bitmap_t atlas;
    EXPECT_EQ(VQI_PackBitmaps(&atlas, big.pointers.data(), 1, 0, 0), 0);
    // A pack that finds no size still writes the atlas record, with null pixels, so it is freed
    // like any other.
    EXPECT_EQ(atlas.pixels, nullptr);
    EXPECT_EQ(CountLog("VQI_PackBitmaps unable to find large enough atlas size for 1 bitmaps"), 1);
    FreeAtlas(&atlas);
    // The pattern shows that a count of 0 returns before touching the record. FreeAtlas must not
    // follow, as the pointers are now the pattern too.
    memset(&atlas, 0x5A, sizeof atlas);
    EXPECT_EQ(VQI_PackBitmaps(&atlas, big.pointers.data(), 0, 0, 0), 0);
    EXPECT_EQ(atlas.width, 0x5A5A5A5A);  // nothing written
}

TEST_F(BitmapPackingTest, ReadsOnlyThePixelsTheBufferHolds) {
    // A manifest size larger than the decoded image: only pixel_width x pixel_height is read.
    std::vector<uint8_t> small(4 * 4 * 4, 77);
    // Zeroed flags also mean no alpha bleed, which would otherwise colour column 6, checked below.
    vq_bitmap_t input = {};
    input.width = 40;
    input.height = 40;
    input.pixel_width = input.pixel_height = 4;
    input.pixels = small.data();
    vq_bitmap_t* list[1] = {&input};
    vq_bitmap_t atlas;
    ASSERT_EQ(VQI_PackBitmaps(&atlas, list, 1, 0, 0), 1);
    // The four real pixels fill columns 2 to 5, and column 6 stays 0 though the declared width is
    // 40. Reading 40 x 40 would take 6400 bytes from a buffer of 64.
    EXPECT_EQ(atlas.pixels[(2 * atlas.width + 2) * 4], 77);
    EXPECT_EQ(atlas.pixels[(2 * atlas.width + 6) * 4], 0);
    FreeAtlas(&atlas);
}

TEST_F(BitmapPackingTest, AlphaAtlasIsBledOnePixel) {
    Inputs in(1, 30, 30, true);
    // The fill gave alpha the value 10 as well; this makes the image opaque, so an alpha of 0
    // beside it can only belong to the margin.
    for (size_t i = 0; i < in.pixels[0].size(); i += 4) in.pixels[0][i + 3] = 255;
    vq_bitmap_t atlas;
    ASSERT_EQ(VQI_PackBitmaps(&atlas, in.pointers.data(), 1, 0, 0), 1);
    const uint8_t* left = atlas.pixels + (5 * 64 + 1) * 4;  // one pixel left of the image
    // The bleed copies colour but leaves alpha at 0, so the margin stays invisible while filtering
    // at the edge blends with the image's own colour.
    EXPECT_EQ(left[0], 10);
    EXPECT_EQ(left[3], 0);
    const uint8_t* far = atlas.pixels + (5 * 64 + 0) * 4;  // two pixels left: untouched
    EXPECT_EQ(far[0], 0);
    FreeAtlas(&atlas);

    Inputs opaque(1, 30, 30, false);
    ASSERT_EQ(VQI_PackBitmaps(&atlas, opaque.pointers.data(), 1, 0, 0), 1);
    EXPECT_EQ(atlas.pixels[(5 * 64 + 1) * 4], 0);  // no alpha flag: no bleed
    FreeAtlas(&atlas);
}

}  // namespace
