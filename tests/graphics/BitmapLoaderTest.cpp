// Bitmap loading on the recording renderer: finding the file, manifest attributes, texture
// sizes, borders and UVs, downloads through the cache, and the texture release queue.
#include <string.h>

#include <thread>

#include "BitmapTestSupport.h"
#include "core/CoreServices.h"
#include "data/Manifests.h"
#include "filesystem/FileSystemService.h"
#include "graphics/BitmapLoader.h"
#include "graphics/GraphicsStartup.h"

namespace {

// These tests put small images and manifests in place, ask for bitmaps by name, and check the
// record that comes back, the logged reports and the texture the recording renderer kept. A state
// of 3 goes with a loaded texture and 1 with a failed load. Tests that need their own mip count
// first load with VQ_CACHE_NOTHING, set the field, then switch to VQ_CACHE_HW_DATA, since the
// count must be there before the upload. CoordinateTga writes each pixel's position into its
// colour, so a texel read through TexturePixel tells which image pixel it was copied from.
class BitmapLoaderTest : public BitmapTest {};

// A TGA whose pixel (x, y) is (x, y, 7, 255) (edges are recognisable), rows top first.
// 24 bits (no alpha) unless alpha_half: then 32 bits with alpha 128.
Bytes CoordinateTga(int w, int h, bool alpha_half = false) {
    // TGA stores blue, green, red, so pushing 7, y, x gives red = x and green = y once decoded to
    // RGBA. The coordinates are cut to a byte: sides above 256 would repeat values.
    Bytes pixels;
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            pixels.insert(pixels.end(), {7, (uint8_t)y, (uint8_t)x});
            if (alpha_half) pixels.push_back(128);
        }
    }
    // 0x20 in the descriptor marks the top row as first; without it the rows would be taken bottom
    // first and the green checks would be mirrored.
    return MakeTga(2, w, h, alpha_half ? 32 : 24, 0x20, pixels);
}

// Points at the four RGBA bytes of texel (x, y), counted in texture coordinates with any border
// included. There is no range check, so callers stay inside t->width and t->height.
const uint8_t* TexturePixel(const vqtest::RecordedTexture* t, int x, int y) {
    return t->data.data() + ((size_t)y * t->width + x) * 4;
}

TEST_F(BitmapLoaderTest, NameWithoutExtensionFindsTheFile) {
    Put("gfx/logo.tga", FlatTga(4, 4, 1, 2, 3));
    vq_bitmap_t* b = VQ_Graphics_GetBitmap("gfx/logo");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->state, 3);
    EXPECT_STREQ(b->source_path, "gfx/logo.tga");
    EXPECT_TRUE(b->has_texture);

    vq_bitmap_t* missing = VQ_Graphics_GetBitmap("gfx/missing");
    EXPECT_EQ(missing->state, 1);
    // A name without an extension is tried with the four known ones in turn, and the failure
    // leaves two reports: the plain one and the list of names tried.
    EXPECT_EQ(CountLog("BitmapLoader: source file does not exist - 'gfx/missing'."), 1);
    EXPECT_EQ(CountLog("BitmapLoader: no file for any image loader; tried 'gfx/missing.jpg', 'gfx/missing.png', "
                       "'gfx/missing.tga', 'gfx/missing.bms' - 'gfx/missing'."),
              1);
    VQ_Graphics_GetBitmap("https://example.invalid/a");
    EXPECT_EQ(CountLog("BitmapLoader: HTTPS paths are not supported - 'https://example.invalid/a'."), 1);
}

TEST_F(BitmapLoaderTest, UnsupportedExtensionIsReported) {
    // The bytes come from a .jpg fixture, so the refusal shows that the loader is picked by the
    // name's extension, not by the content.
    Put("x.jpeg", Fixture("baseline.jpg"));
    vq_bitmap_t* b = VQ_Graphics_GetBitmap("x.jpeg");
    EXPECT_EQ(b->state, 1);
    EXPECT_EQ(CountLog("ImageLoader: unsupported file format 'jpeg' - 'x.jpeg'."), 1);
}

TEST_F(BitmapLoaderTest, BadImageLeavesTheBitmapRegistered) {
    // 32 bytes are exactly 4 x 4 pixels at 16 bits, so the depth is what gets refused and not a
    // short file.
    Put("x.tga", MakeTga(2, 4, 4, 16, 0x28, Bytes(32, 0)));
    vq_bitmap_t* b = VQ_Graphics_GetBitmap("x.tga");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->state, 1);
    EXPECT_EQ(CountLog("ImageLoaderTga: unsupported pixel depth (16) - 'x.tga'."), 1);
    // The failed record stays in the table: a lookup that loads nothing returns the same pointer.
    EXPECT_EQ(VQ_Graphics_GetBitmapWithCacheMode("x.tga", VQ_CACHE_LOOKUP_ONLY), b);
}

TEST_F(BitmapLoaderTest, ManifestAttributesSetDrawnSizeAndPadding) {
    std::string xml =
        "<?xml version=\"1.0\"?><root><array id=\"FILES\"><node id=\"gfx/card.tga\" w=\"64\" h=\"32\" "
        "pack_mode=\"NO_PADDING\"/></array></root>";
    Put("manifest.xml", Bytes(xml.begin(), xml.end()));
    // The manifest has to be loaded before the bitmap is asked for, as its attributes are applied
    // during the load. Its id carries the extension while the request does not, so the match is
    // made on the file found.
    ASSERT_EQ(VQI_LoadManifest("res://manifest.xml"), 1);
    Put("gfx/card.tga", CoordinateTga(100, 60));
    vq_bitmap_t* b = VQ_Graphics_GetBitmapWithCacheMode("gfx/card", VQ_CACHE_FULL_DATA);
    // The manifest's w and h become the drawn size; pixel_width and pixel_height keep the size of
    // the decoded file.
    EXPECT_EQ(b->width, 64);
    EXPECT_EQ(b->height, 32);
    EXPECT_EQ(b->pixel_width, 100);
    EXPECT_EQ(b->pixel_height, 60);
    EXPECT_EQ(b->padding_mode, VQ_NO_PADDING);
    EXPECT_EQ(Texture(b)->width, 100);  // no border
}

// A bordered side grows by two: 100 x 50 becomes 102 x 52. With mip level 0 asked for,
// "textures/mipped" is rounded up to 128 x 64 and gets 8 levels, while the 16 x 16 image keeps its
// size and a single level.
TEST_F(BitmapLoaderTest, TextureSizesBordersAndUVs) {
    struct Case {
        const char* name;
        int w, h;
        bool alpha;
        int mip_levels;  // asked for
        int tw, th, levels;
    } cases[] = {
        {"opaque", 100, 50, false, 1, 102, 52, 1},
        {"textures/mipped", 100, 50, false, 0, 128, 64, 8},  // "textures/": no border, full chain
        {"alpha", 100, 50, true, 1, 102, 52, 1},
        {"small", 16, 16, false, 0, 16, 16, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Put(std::string(c.name) + ".tga", CoordinateTga(c.w, c.h, c.alpha));
        // Loading with VQ_CACHE_NOTHING gives a record whose mip count can still be changed; the
        // switch to VQ_CACHE_HW_DATA makes the texture and writes the real level count back.
        vq_bitmap_t* b = VQ_Graphics_LoadBitmap(c.name, VQ_CACHE_NOTHING);
        b->mip_levels = (int16_t)c.mip_levels;
        VQ_Graphics_SetBitmapCacheMode(b, VQ_CACHE_HW_DATA);
        ASSERT_TRUE(b->has_texture);
        const vqtest::RecordedTexture* t = Texture(b);
        EXPECT_EQ(t->width, c.tw);
        EXPECT_EQ(t->height, c.th);
        EXPECT_EQ(b->mip_levels, c.levels);
        // Only bordered textures go on: 128 is not 100 + 2, nor is 16 equal to 16 + 2. In the
        // others the image starts at texel 1, so the UVs run from 1/102 to 101/102 across and 1/52
        // to 51/52 down.
        if (c.tw != c.w + 2) continue;
        EXPECT_FLOAT_EQ(b->u_min, 1.0f / 102);
        EXPECT_FLOAT_EQ(b->v_min, 1.0f / 52);
        EXPECT_FLOAT_EQ(b->u_max, 101.0f / 102);
        EXPECT_FLOAT_EQ(b->v_max, 51.0f / 52);
        // Edges copied outwards; with alpha the border is transparent.
        const uint8_t alpha = c.alpha ? 0 : 255;
        const uint8_t* corner = TexturePixel(t, 0, 0);
        EXPECT_EQ(corner[0], 0);
        EXPECT_EQ(corner[1], 0);
        EXPECT_EQ(corner[3], alpha);
        // Texel (101, 20) is in the right border. Taking off the one-pixel offset gives image row
        // 19, and the copied column is the last, 99.
        const uint8_t* right = TexturePixel(t, 101, 20);
        EXPECT_EQ(right[0], 99);
        EXPECT_EQ(right[1], 19);
        EXPECT_EQ(right[3], alpha);
        const uint8_t* bottom = TexturePixel(t, 30, 51);
        EXPECT_EQ(bottom[0], 29);
        EXPECT_EQ(bottom[1], 49);
        EXPECT_EQ(bottom[3], alpha);
        const uint8_t* inside = TexturePixel(t, 1, 1);
        EXPECT_EQ(inside[3], c.alpha ? 128 : 255);
    }
}

// 100 x 50 plus borders is 102 x 52, rounded up to 128 x 64. The border has to sit right beside
// the image and not at the texture's far edge, or filtering at u_max would blend in cleared
// texels.
TEST_F(BitmapLoaderTest, RoundedTexturesCopyTheImagesLastRowAndColumn) {
    Put("round.tga", CoordinateTga(100, 50));
    vq_bitmap_t* b = VQ_Graphics_LoadBitmap("round", VQ_CACHE_NOTHING);
    b->mip_levels = 0;
    VQ_Graphics_SetBitmapCacheMode(b, VQ_CACHE_HW_DATA);
    const vqtest::RecordedTexture* t = Texture(b);
    ASSERT_EQ(t->width, 128);
    EXPECT_EQ(t->height, 64);
    EXPECT_EQ(b->mip_levels, 8);  // floor(log2(128 | 64)) + 1
    // Image at (1, 1)..(100, 50): the right border is column 101, the bottom border row 51.
    EXPECT_EQ(TexturePixel(t, 101, 10)[0], 99);
    EXPECT_EQ(TexturePixel(t, 10, 51)[1], 49);
    EXPECT_EQ(TexturePixel(t, 101, 51)[3], 255);
    EXPECT_EQ(TexturePixel(t, 102, 10)[3], 0);  // beyond the border: cleared
}

TEST_F(BitmapLoaderTest, TiledPaddingTakesTheOppositeEdge) {
    std::string xml =
        "<?xml version=\"1.0\"?><root><array id=\"FILES\"><node id=\"tiled.tga\" pack_mode=\"PAD_EXPAND_TILED\"/>"
        "</array></root>";
    Put("manifest.xml", Bytes(xml.begin(), xml.end()));
    ASSERT_EQ(VQI_LoadManifest("res://manifest.xml"), 1);
    // 10 x 6 becomes 12 x 8, so the borders are columns 0 and 11 and rows 0 and 7. Wrapping puts
    // column 9 before column 0, which a repeated texture needs to join without a seam.
    Put("tiled.tga", CoordinateTga(10, 6));
    vq_bitmap_t* b = VQ_Graphics_GetBitmap("tiled");
    const vqtest::RecordedTexture* t = Texture(b);
    ASSERT_EQ(t->width, 12);
    EXPECT_EQ(TexturePixel(t, 0, 3)[0], 9);   // left border: the last column
    EXPECT_EQ(TexturePixel(t, 11, 3)[0], 0);  // right border: the first column
    EXPECT_EQ(TexturePixel(t, 4, 0)[1], 5);   // top border: the last row
    EXPECT_EQ(TexturePixel(t, 4, 7)[1], 0);   // bottom border: the first row
}

// The choice is made for each side. 2048 is a power of two already and a border would push it to
// 4096, so u starts at 0; 1000 + 2 rounds up to 1024 and keeps its border, so v starts at 1/1024.
TEST_F(BitmapLoaderTest, LargeImagesDropTheBorderOnPowerOfTwoSides) {
    Put("wide.tga", FlatTga(2048, 1000, 1, 2, 3));
    vq_bitmap_t* b = VQ_Graphics_LoadBitmap("wide", VQ_CACHE_NOTHING);
    b->mip_levels = 0;
    VQ_Graphics_SetBitmapCacheMode(b, VQ_CACHE_HW_DATA);
    const vqtest::RecordedTexture* t = Texture(b);
    EXPECT_EQ(t->width, 2048);
    EXPECT_EQ(t->height, 1024);
    EXPECT_FLOAT_EQ(b->u_min, 0.0f);
    EXPECT_FLOAT_EQ(b->v_min, 1.0f / 1024);
}

TEST_F(BitmapLoaderTest, QueuedReleasesDrainSixteenAFrame) {
    std::vector<vq_bitmap_t*> bitmaps;
    for (int i = 0; i < 40; i++) {
        std::string name = "q" + std::to_string(i);
        Put(name + ".tga", FlatTga(2, 2, 1, 2, 3));
        bitmaps.push_back(VQ_Graphics_GetBitmap(name.c_str()));
    }
    std::thread loader([&] {
        for (vq_bitmap_t* b : bitmaps) {
            ReleaseBitmapTexture(b);
            ReleaseBitmapTexture(b);  // cleared already: nothing more queued
        }
    });
    // Joining first makes the count final. The textures are still alive here, as only
    // VQI_ProcessTextureReleases destroys them.
    loader.join();
    EXPECT_EQ(VQG_GetQueuedTextureReleaseCount(), 40);
    size_t live = renderer_->LiveTextures();
    int drained[3];
    for (int& d : drained) {
        VQI_ProcessTextureReleases();
        // Counts are taken as differences, so other live textures do not matter: 40 queued
        // releases go as 16, 16 and 8.
        d = (int)(live - renderer_->LiveTextures());
        live = renderer_->LiveTextures();
    }
    EXPECT_EQ(drained[0], 16);
    EXPECT_EQ(drained[1], 16);
    EXPECT_EQ(drained[2], 8);
}

TEST_F(BitmapLoaderTest, CreatedBitmapUploadsItsPixelsOnRefresh) {
    vq_bitmap_desc_t desc = {VQ_TEXTURE_FORMAT_RGBA8, VQ_TEXTURE_TYPE_2D, 1, 4, 4, 1, 0, 0, 0};
    vq_bitmap_t* b = VQ_Graphics_CreateBitmap("canvas", &desc);
    // The pixels are written straight into the record's own buffer, 4 x 4 texels of 4 bytes;
    // nothing reaches the texture until the refresh.
    memset(b->pixels, 0x5A, 4 * 4 * 4);
    VQ_Graphics_RefreshBitmap(b);
    ASSERT_TRUE(b->has_texture);
    EXPECT_EQ(Texture(b)->width, 4);
    EXPECT_EQ(TexturePixel(Texture(b), 3, 3)[0], 0x5A);
    EXPECT_EQ(b->state, 3);
}

// Counts calls to ServeTga. It is a global because the downloader is a plain function, and it
// outlives a test, so the test sets it back to 0.
int g_downloads = 0;
int ServeTga(const char* url, vq_buffer_t* response, bool* complete) {
    g_downloads++;
    Bytes tga = FlatTga(3, 3, 9, 8, 7);
    // The body is copied out because tga dies on return. It is filled in for a 404 too, so the
    // loader has to go by the returned status.
    response->data = (uint8_t*)VQ_AllocateMemory((uint32_t)tga.size());
    memcpy(response->data, tga.data(), tga.size());
    response->length = response->capacity = (uint32_t)tga.size();
    *complete = true;
    return strstr(url, "missing") ? 404 : 200;
}

TEST_F(BitmapLoaderTest, DownloadsGoThroughTheCacheOnce) {
    VQG_SetBitmapDownloader(ServeTga);
    g_downloads = 0;
    vq_bitmap_t* b = VQ_Graphics_GetBitmap("http://example.invalid/pics/a.TGA");
    ASSERT_EQ(b->state, 3);
    EXPECT_EQ(g_downloads, 1);
    EXPECT_EQ(strncmp(b->source_path, "cache://", 8), 0);
    // The URL ends in ".TGA", but the cached copy's extension is lower case.
    EXPECT_STREQ(VQG_PathExtension(b->source_path), "tga");
    // Dropping the data and asking for it again forces a real reload, which must come from the
    // cached file.
    VQ_Graphics_SetBitmapCacheMode(b, VQ_CACHE_NOTHING);
    VQ_Graphics_SetBitmapCacheMode(b, VQ_CACHE_HW_DATA);
    EXPECT_EQ(b->state, 3);
    EXPECT_EQ(g_downloads, 1);  // read from the cache
    VQ_Graphics_RefreshBitmap(b);
    EXPECT_EQ(g_downloads, 2);  // the cached copy was deleted

    vq_bitmap_t* missing = VQ_Graphics_GetBitmap("http://example.invalid/missing.png");
    EXPECT_EQ(missing->state, 1);
    EXPECT_EQ(CountLog("BitmapLoader: failed to download (404) - 'http://example.invalid/missing.png'."), 1);
}

}  // namespace
