// The bitmap table on the recording renderer: names, counts, hibernation, render targets,
// validation, frames, resampling and the developer tools' enumerator.
#include <string.h>

#include <thread>

#include "BitmapTestSupport.h"
#include "core/CoreServices.h"
#include "core/ResourceTables.h"
#include "graphics/BitmapLoader.h"
#include "graphics/GraphicsService.h"
#include "graphics/GraphicsStartup.h"
#include "graphics/HighLevelRenderer.h"

namespace {

// Adds nothing to BitmapTest. It gives these tests a suite of their own, and each starts with an
// empty table because the base TearDown resets it.
class BitmapTableTest : public BitmapTest {};

// Fills the description by position, so the values must follow the field order of
// vq_bitmap_desc_t. The two sizes sit between constant ones, and the render target flag is stored
// as 0 or 1.
vq_bitmap_desc_t Desc(int32_t format, int32_t w, int32_t h, bool target, int32_t type = VQ_TEXTURE_TYPE_2D) {
    vq_bitmap_desc_t desc = {format, type, 1, w, h, 1, (uint8_t)(target ? 1 : 0), 0, 0};
    return desc;
}

TEST_F(BitmapTableTest, ReservedAndInvalidNamesGiveTheNoneEntry) {
    // The table starts empty, so this first request is also what creates the '!NONE' entry.
    vq_bitmap_t* none = VQ_Graphics_GetBitmap(nullptr);
    ASSERT_NE(none, nullptr);
    EXPECT_STREQ(none->name, "!NONE");
    EXPECT_EQ(VQ_Graphics_GetBitmap(""), none);
    EXPECT_EQ(VQ_Graphics_GetBitmap("!NONE"), none);
    // Checked before the bad names below: null, the empty name and '!NONE' itself are accepted
    // requests for the entry and must not log anything.
    EXPECT_EQ(CountLog("is not valid"), 0);
    EXPECT_EQ(VQ_Graphics_GetBitmap("/a.png"), none);
    EXPECT_EQ(CountLog("Bitmap name '/a.png' is not valid. Using '!NONE' instead."), 1);
    // An unknown name with a leading '!' also ends at the none entry, through Load as well as Get.
    EXPECT_EQ(VQ_Graphics_LoadBitmap("!OTHER", VQ_CACHE_HW_DATA), none);
    EXPECT_EQ(none->ref_count, 1);  // never counted after its creation
    // The rejected names took no slot of their own, so '!NONE' is still the only entry.
    EXPECT_EQ(VQ_Graphics_GetNumBitmaps(), 1);
}

// Follows one count through both kinds of request: the creating Get gives 1, the second Get gives
// 2 and sets the flag, the third Get adds nothing, and Load then gives 3.
TEST_F(BitmapTableTest, GetCountsOncePerEntryAndLoadEveryTime) {
    Put("gfx/a.tga", FlatTga(4, 4, 10, 20, 30));
    vq_bitmap_t* a = VQ_Graphics_GetBitmap("gfx/a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->state, 3);
    EXPECT_EQ(a->ref_count, 1);
    EXPECT_EQ(VQ_Graphics_GetBitmap("gfx/a"), a);
    EXPECT_EQ(a->ref_count, 2);
    // This flag is what stops the next Get from counting again. Load ignores it.
    EXPECT_TRUE(a->flags & VQ_BITMAP_FLAG_COUNTED_BY_GET);
    VQ_Graphics_GetBitmap("gfx/a");
    EXPECT_EQ(a->ref_count, 2);
    VQ_Graphics_LoadBitmap("gfx/a", VQ_CACHE_HW_DATA);
    EXPECT_EQ(a->ref_count, 3);
    // A HW entry asked for with SW data keeps both.
    VQ_Graphics_GetBitmapWithCacheMode("gfx/a", VQ_CACHE_SW_DATA);
    EXPECT_EQ(a->cache_mode, VQ_CACHE_FULL_DATA);
    EXPECT_NE(a->pixels, nullptr);
    EXPECT_TRUE(a->has_texture);
}

TEST_F(BitmapTableTest, LoadCountIsCappedAt4096) {
    Put("gfx/many.tga", FlatTga(2, 2, 1, 2, 3));
    vq_bitmap_t* b = nullptr;
    // One load more than the cap. The 4096th brings the count to 4096, and the 4097th would pass
    // it, so it is held there and reported once.
    for (int i = 0; i < 4097; i++) b = VQ_Graphics_LoadBitmap("gfx/many", VQ_CACHE_HW_DATA);
    EXPECT_EQ(b->ref_count, 4096);
    EXPECT_EQ(CountLog("Bitmap 'gfx/many' reference count suspiciously high: capping at 4096."), 1);
}

TEST_F(BitmapTableTest, LookupOnlyAndCacheNothing) {
    // A lookup of an unknown name neither loads nor adds an entry, which is why the count below is
    // still 0.
    EXPECT_EQ(VQ_Graphics_GetBitmapWithCacheMode("gfx/unknown", VQ_CACHE_LOOKUP_ONLY), nullptr);
    EXPECT_EQ(VQ_Graphics_GetNumBitmaps(), 0);
    // No such file was put in place. With VQ_CACHE_NOTHING the record is made all the same, in
    // state 1, with no pixels and a count of 0.
    vq_bitmap_t* b = VQ_Graphics_LoadBitmap("gfx/later", VQ_CACHE_NOTHING);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->ref_count, 0);
    EXPECT_EQ(b->state, 1);
    EXPECT_EQ(b->pixels, nullptr);
    EXPECT_EQ(VQ_Graphics_GetBitmapByIndex(&b->index), b);
    // The number of bitmaps is one past the last index, and -1 is one before the first. Both ends
    // must give null.
    int32_t mark = VQ_Graphics_GetNumBitmaps(), minus = -1;
    EXPECT_EQ(VQ_Graphics_GetBitmapByIndex(&mark), nullptr);
    EXPECT_EQ(VQ_Graphics_GetBitmapByIndex(&minus), nullptr);
}

// Hibernation drops the pixels and the texture but keeps the record and its name. Pointers held
// elsewhere stay good, and a later Get fills the same record again from the file.
TEST_F(BitmapTableTest, ReleaseToZeroHibernatesAndGetReloadsTheSameRecord) {
    Put("gfx/a.tga", FlatTga(4, 4, 10, 20, 30));
    vq_bitmap_t* a = VQ_Graphics_LoadBitmap("gfx/a", VQ_CACHE_FULL_DATA);
    ASSERT_TRUE(a->has_texture);
    // The single load gave a count of 1, so this release reaches 0 and starts the hibernation.
    VQ_Graphics_ReleaseBitmap(a);
    EXPECT_EQ(CountLog("Hibernating bitmap 'gfx/a'.."), 1);
    EXPECT_STREQ(a->name, "gfx/a");
    EXPECT_EQ(a->cache_mode, VQ_CACHE_NOTHING);
    EXPECT_EQ(a->state, 1);
    EXPECT_EQ(a->pixels, nullptr);
    EXPECT_FALSE(a->has_texture);
    EXPECT_EQ(renderer_->Count("ReleaseTexture"), 1u);
    EXPECT_EQ(VQ_Graphics_GetBitmap("gfx/a"), a);
    EXPECT_EQ(a->state, 3);
    EXPECT_TRUE(a->has_texture);
}

// Lets a release to zero race with a load of the same name. If the load comes first the count goes
// 1, 2, 1 and nothing hibernates. If the release comes first it goes 1, 0, 1 and the load must
// bring the data back. Fifty rounds give both orders a chance.
TEST_F(BitmapTableTest, HibernationLeavesABitmapAnotherThreadGotAgain) {
    Put("gfx/a.tga", FlatTga(4, 4, 10, 20, 30));
    for (int round = 0; round < 50; round++) {
        vq_bitmap_t* a = VQ_Graphics_LoadBitmap("gfx/a", VQ_CACHE_SW_DATA);
        ASSERT_EQ(a->ref_count, 1);
        std::thread other([] { VQ_Graphics_LoadBitmap("gfx/a", VQ_CACHE_SW_DATA); });
        VQ_Graphics_ReleaseBitmap(a);
        // The join has to come before the record is read, as the checks below look at its fields
        // without a lock.
        other.join();
        // Whatever the order, a bitmap with a count keeps its data.
        if (a->ref_count > 0) {
            EXPECT_EQ(a->state, 3) << round;
            EXPECT_NE(a->pixels, nullptr) << round;
        }
        // Takes the record out of the table, so the next round's load starts again at a count of
        // 1, as the assertion at the top of the loop expects.
        VQ_Graphics_RemoveBitmapHandle(a);
    }
}

// A created bitmap that is no render target has pixels, no texture and no reference counting, so
// one release frees it for good. That is allowed on the main thread only.
TEST_F(BitmapTableTest, CreatedPlainBitmapIsFreedOnlyOnTheMainThread) {
    vq_bitmap_desc_t desc = Desc(VQ_TEXTURE_FORMAT_RGBA8, 8, 8, false);
    vq_bitmap_t* b = VQ_Graphics_CreateBitmap("plain", &desc);
    ASSERT_NE(b->pixels, nullptr);
    EXPECT_FALSE(b->has_texture);
    // The release is refused and logged, and the record keeps its name.
    std::thread other([b] { VQ_Graphics_ReleaseBitmap(b); });
    other.join();
    EXPECT_EQ(CountLog("VQ_Graphics_ReleaseBitmap 'plain' without reference counting is not possible from non-main "
                       "thread."),
              1);
    EXPECT_STREQ(b->name, "plain");
    vq_bitmap_t* main = VQ_Graphics_CreateBitmap("plain on main", &desc);
    VQ_Graphics_ReleaseBitmap(main);
    // Unlike a hibernated entry, which keeps its name and state 1, a freed one is cleared to a
    // null name and state 0.
    EXPECT_EQ(main->name, nullptr);
    EXPECT_EQ(main->state, 0);
}

TEST_F(BitmapTableTest, RenderTargetsShareByNameAndCheckParameters) {
    vq_bitmap_desc_t desc = Desc(VQ_TEXTURE_FORMAT_RGBA8, 64, 32, true);
    vq_bitmap_t* t = VQ_Graphics_CreateBitmap("target", &desc);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->has_texture);
    // The same name with the same description gives the existing target and one more count, not a
    // second texture.
    EXPECT_EQ(VQ_Graphics_CreateBitmap("target", &desc), t);
    EXPECT_EQ(t->ref_count, 2);
    vq_bitmap_desc_t other = Desc(VQ_TEXTURE_FORMAT_R16_FLOAT, 64, 32, true);
    // A mismatch is reported but not refused: the caller still gets the existing target, whose
    // format is not the one asked for here.
    EXPECT_EQ(VQ_Graphics_CreateBitmap("target", &other), t);
    EXPECT_EQ(CountLog("render target 'target' already exists and has different parameters"), 1);
}

TEST_F(BitmapTableTest, DepthFormatFallsBackAlongItsList) {
    // The front end is stopped while the capabilities change and started again afterwards, so that
    // it starts up with the new values.
    StopFrontEnd();
    // Clearing bits 2 and 3 of 0xFE leaves 0xF2.
    caps_.supported_features = 0xFE & ~(1u << 2) & ~(1u << 3);  // no 24- and 32-bit depth
    StartFrontEnd();
    vq_bitmap_desc_t desc = Desc(VQ_TEXTURE_FORMAT_D32_FLOAT, 16, 16, true);
    vq_bitmap_t* depth = VQ_Graphics_CreateBitmap("depth", &desc);
    EXPECT_EQ(depth->format, VQ_TEXTURE_FORMAT_D16_FLOAT);
    EXPECT_TRUE(depth->has_texture);
    // The description is the same as before, but it asks for D32 while the existing target was
    // made as D16. The fallback therefore counts as a difference, and the second request is
    // reported.
    VQ_Graphics_CreateBitmap("depth", &desc);
    EXPECT_EQ(CountLog("render target 'depth' already exists and has different parameters"), 1);
}

// Both ends of the range are covered: 1000 comes down to 256 and 0 goes up to 1. The message names
// the sizes asked for, not the clamped ones.
TEST_F(BitmapTableTest, CreateClampsToTheMaximumTextureSize) {
    StopFrontEnd();
    caps_.max_texture_size = 256;
    StartFrontEnd();
    vq_bitmap_desc_t desc = Desc(VQ_TEXTURE_FORMAT_RGBA8, 1000, 0, true);
    vq_bitmap_t* t = VQ_Graphics_CreateBitmap("big", &desc);
    EXPECT_EQ(t->pixel_width, 256);
    EXPECT_EQ(t->pixel_height, 1);
    EXPECT_EQ(CountLog("VQ_Graphics_CreateBitmap: bitmap 'big' has too large dimension(s) (1000, 0), each dimension "
                       "is clamped to 256."),
              1);
}

// The '_CUBE' in the name makes the bitmap a cube map, with six square faces stacked in one image.
// For a width of 64 the height must be 6 * 64 = 384, so 380 fails. 48 x 288 has the right shape,
// but 48 is no power of two.
TEST_F(BitmapTableTest, CubeMapsAreChecked) {
    struct Case {
        const char* name;
        int w, h;
        const char* message;
    } cases[] = {
        {"a_CUBE.tga", 64, 384, nullptr},
        {"b_CUBE.tga", 64, 380, "The width and height of cube map 'b_CUBE.tga' do not match."},
        {"c_CUBE.tga", 48, 288, "Cube map 'c_CUBE.tga' must have power of two dimensions."},
    };
    for (const Case& c : cases) {
        // The counts below are for one case, so messages of the case before must go.
        ClearLog();
        Put(c.name, FlatTga(c.w, c.h, 1, 2, 3));
        vq_bitmap_t* b = VQ_Graphics_GetBitmapWithCacheMode(c.name, VQ_CACHE_SW_DATA);
        // A faulty cube map still gives a record of cube type. The fault shows only in the log.
        ASSERT_NE(b, nullptr) << c.name;
        EXPECT_EQ(b->type, VQ_TEXTURE_TYPE_CUBE) << c.name;
        // The first letter is left out because one message starts with 'Cube map' and the other
        // has 'cube map' inside the sentence. This also proves that no second cube map message was
        // logged.
        EXPECT_EQ(CountLog("ube map '"), c.message ? 1 : 0) << c.name;
        if (c.message) {
            EXPECT_EQ(CountLog(c.message), 1) << c.name;
        }
    }
}

TEST_F(BitmapTableTest, FramesSelectByIndex) {
    vq_bitmap_desc_t desc = Desc(VQ_TEXTURE_FORMAT_RGBA8, 4, 4, false);
    vq_bitmap_t* b = VQ_Graphics_CreateBitmap("frames", &desc);
    // The frames built by hand take the place of the bitmap's own pixels. The pointer is cleared
    // so that nothing uses the freed buffer.
    VQ_FreeMemory(b->pixels);
    b->pixels = nullptr;
    b->frames = new vq_bitmap_t[3]();
    b->frame_count = 3;
    // Widths 10, 11 and 12 tell the frames apart once the selected one shows through the parent
    // bitmap.
    for (int i = 0; i < 3; i++) b->frames[i].width = 10 + i;
    EXPECT_EQ(VQ_Graphics_SetBitmapFrame(b, -3), b);
    EXPECT_EQ(b->frame_index, 0);
    EXPECT_EQ(b->width, 10);
    // An index past the end wraps round: 4 % 3 = 1, so the parent takes the width of frame 1,
    // which is 11.
    VQ_Graphics_SetBitmapFrame(b, 4);
    EXPECT_EQ(b->frame_index, 1);
    EXPECT_EQ(b->width, 11);
}

// The left half of the 4 x 4 image is fully transparent black and the right half is one opaque
// colour. A plain average would darken the colour to 100, 50, 25, but the result must keep 200,
// 100, 50.
TEST_F(BitmapTableTest, ResamplingKeepsOpaqueColourUnderTransparency) {
    vq_bitmap_t source = {}, target = {};
    uint8_t pixels[4 * 4 * 4];
    for (int i = 0; i < 16; i++) {
        bool right = (i % 4) >= 2;
        uint8_t* p = pixels + i * 4;
        p[0] = right ? 200 : 0, p[1] = right ? 100 : 0, p[2] = right ? 50 : 0, p[3] = right ? 255 : 0;
    }
    source.pixels = pixels;
    source.width = source.pixel_width = 4;
    source.height = source.pixel_height = 4;
    source.flags = VQ_BITMAP_FLAG_ALPHA;
    ASSERT_EQ(VQ_Bitmaps_Resize(&target, &source, 1, 1), 1);
    EXPECT_EQ(target.pixels[0], 200);
    EXPECT_EQ(target.pixels[1], 100);
    EXPECT_EQ(target.pixels[2], 50);
    // Half the pixels are opaque, yet the alpha is not the plain average of about 128. The value
    // pins down the resampler's own weighting, so a change of filter shows here.
    EXPECT_EQ(target.pixels[3], 81);
    // A target width of 65535 is refused with 0, as is a missing source. Only the missing source
    // gives the message counted below.
    EXPECT_EQ(VQ_Bitmaps_Resize(&target, &source, 65535, 1), 0);
    EXPECT_EQ(VQ_Bitmaps_Resize(&target, nullptr, 2, 2), 0);
    EXPECT_EQ(CountLog("VQ_Bitmaps_Resize - source is null."), 1);
    // A drawn size smaller than the buffer (a manifest's w and h): the buffer's size is read.
    source.width = source.height = 2;
    ASSERT_EQ(VQ_Bitmaps_Resize(&target, &source, 4, 4), 1);
    // With source and target both 4 x 4 the pixels must come through unchanged. The comparison
    // uses the source buffer as it is now, since resizing may have written to its transparent
    // pixels.
    EXPECT_EQ(memcmp(target.pixels, pixels, sizeof pixels), 0);
    // The caller owns the target's pixels and frees them with VQ_FreeMemory. The source's pixels
    // are a stack array and must not be freed.
    VQ_FreeMemory(target.pixels);
}

TEST_F(BitmapTableTest, ResamplingBleedsColourIntoTransparentPixels) {
    // One opaque pixel beside a fully transparent one: both the source and the enlarged target give
    // their transparent pixels the opaque colour, so filtering never pulls in black.
    vq_bitmap_t source = {}, target = {};
    uint8_t pixels[2 * 4] = {10, 20, 30, 255, 0, 0, 0, 0};
    source.pixels = pixels;
    source.width = source.pixel_width = 2;
    source.height = source.pixel_height = 1;
    source.flags = VQ_BITMAP_FLAG_ALPHA;
    ASSERT_EQ(VQ_Bitmaps_Resize(&target, &source, 8, 1), 1);
    // Resizing writes into the source buffer itself, so a source with alpha must be writable.
    EXPECT_EQ(pixels[4], 10);
    EXPECT_EQ(pixels[5], 20);
    EXPECT_EQ(pixels[6], 30);
    int transparent = 0;
    for (int x = 0; x < 8; x++) {
        const uint8_t* p = target.pixels + x * 4;
        EXPECT_EQ(p[0], 10) << x;
        EXPECT_EQ(p[1], 20) << x;
        EXPECT_EQ(p[2], 30) << x;
        if (p[3] == 0) transparent++;
    }
    // Without at least one transparent pixel in the result, the colour checks in the loop would
    // prove nothing about bleeding.
    EXPECT_GT(transparent, 0);
    VQ_FreeMemory(target.pixels);
}

TEST_F(BitmapTableTest, ResizeOfABoundTargetResetsTheTargets) {
    vq_bitmap_desc_t desc = Desc(VQ_TEXTURE_FORMAT_RGBA8, 32, 32, true);
    vq_bitmap_t* t = VQ_Graphics_CreateBitmap("bound", &desc);
    VQ_Graphics_PushRenderTarget(t);
    // While the target is pushed the resize is reported and the size stays 32. After the pop the
    // same kind of call succeeds and the texture exists at the new size.
    VQ_Graphics_ResizeBitmap(t, 64, 64);
    EXPECT_EQ(CountLog("VQ_Graphics_ResizeBitmap: Bitmap 'bound' is set as a render target"), 1);
    EXPECT_EQ(t->pixel_width, 32);
    VQ_Graphics_PopRenderTargets();
    VQ_Graphics_ResizeBitmap(t, 64, 48);
    EXPECT_EQ(t->pixel_width, 64);
    EXPECT_EQ(t->pixel_height, 48);
    EXPECT_TRUE(t->has_texture);
}

TEST_F(BitmapTableTest, RemoveReportsAnEntryStillCounted) {
    vq_bitmap_desc_t desc = Desc(VQ_TEXTURE_FORMAT_RGBA8, 8, 8, true);
    vq_bitmap_t* t = VQ_Graphics_CreateBitmap("counted", &desc);
    // The second create raises the count to 2, so the removal below meets an entry still in use.
    // It reports that and clears the record all the same.
    VQ_Graphics_CreateBitmap("counted", &desc);
    VQ_Graphics_RemoveBitmapHandle(t);
    EXPECT_EQ(CountLog("VQ_Graphics_RemoveBitmapHandle: bitmap 'counted' is not fully release before this call."), 1);
    EXPECT_EQ(t->name, nullptr);
}

TEST_F(BitmapTableTest, CopyRenderTargetChecksTypeAndFormat) {
    vq_bitmap_desc_t desc = Desc(VQ_TEXTURE_FORMAT_R16_FLOAT, 8, 8, true);
    vq_bitmap_t* t = VQ_Graphics_CreateBitmap("r16", &desc);
    // The format is checked first: R16 returns 0 with a message. The RGBA8 target below reaches
    // the renderer and ends up with a pixel buffer.
    EXPECT_EQ(VQ_Graphics_CopyBitmapRenderTargetDataToPixels(t), 0);
    EXPECT_EQ(CountLog("CopyBitmapRenderTargetDataToPixels(): unsupported texture format."), 1);
    desc = Desc(VQ_TEXTURE_FORMAT_RGBA8, 8, 8, true);
    vq_bitmap_t* rgba = VQ_Graphics_CreateBitmap("rgba", &desc);
    VQ_Graphics_CopyBitmapRenderTargetDataToPixels(rgba);
    EXPECT_EQ(renderer_->Count("CopyRenderTargetToPixels(rgba)"), 1u);
    EXPECT_NE(rgba->pixels, nullptr);
}

// Each prepare call leaves render targets pushed, hence the pop after each. The second call has
// the same size, and the third must resize the existing pair to 400 x 300 and not make another.
TEST_F(BitmapTableTest, ZoomTargetsAreMadeOnceAndResized) {
    VQG_PrepareZoomTargets(320, 200);
    VQ_Graphics_PopRenderTargets();
    VQG_PrepareZoomTargets(320, 200);
    VQ_Graphics_PopRenderTargets();
    VQG_PrepareZoomTargets(400, 300);
    VQ_Graphics_PopRenderTargets();
    int colors = 0, depths = 0;
    for (int32_t i = 0; i < VQ_Graphics_GetNumBitmaps(); i++) {
        vq_bitmap_t* b = VQ_Graphics_GetBitmapByIndex(&i);
        if (!b) continue;
        colors += strcmp(b->name, "OVERLAY_ZOOM_COLOR") == 0;
        depths += strcmp(b->name, "OVERLAY_ZOOM_DEPTH") == 0;
        // Applies to every entry in the table, so this test must not create any bitmap besides the
        // two zoom targets.
        EXPECT_EQ(b->pixel_width, 400);
    }
    EXPECT_EQ(colors, 1);
    EXPECT_EQ(depths, 1);
    EXPECT_EQ(CountLog("..creating bitmap 'OVERLAY_ZOOM_COLOR'"), 1);
}

TEST_F(BitmapTableTest, DeveloperToolsSeeTheTable) {
    Put("gfx/a.tga", FlatTga(4, 2, 10, 20, 30));
    VQ_Graphics_GetBitmap("gfx/a");
    const vq_graphics_tables_t* tables = VQI_GetGraphicsTables();
    ASSERT_NE(tables->ForEachBitmap, nullptr);
    std::vector<std::string> names;
    // The callback has no captures, so it can be passed as a plain function pointer, and the name
    // list travels through the user pointer.
    tables->ForEachBitmap(
        [](const vq_bitmap_view_t* views, int32_t count, void* user) {
            for (int32_t i = 0; i < count; i++) {
                ((std::vector<std::string>*)user)->push_back(views[i].name);
                EXPECT_EQ(views[i].width, 4);
                EXPECT_TRUE(views[i].has_texture);
            }
        },
        &names);
    // An exact match, so the enumerator must report this one entry and nothing else. The name is
    // the one requested, without the file's extension.
    EXPECT_EQ(names, std::vector<std::string>{"gfx/a"});
}

// The restored handler gets only the bitmap and no user pointer, so its lambda has to count in a
// global.
int g_restored = 0;

TEST_F(BitmapTableTest, RendererRestartRemakesTexturesAndReportsTargets) {
    Put("gfx/a.tga", FlatTga(4, 4, 10, 20, 30));
    vq_bitmap_t* a = VQ_Graphics_GetBitmap("gfx/a");
    vq_bitmap_desc_t desc = Desc(VQ_TEXTURE_FORMAT_RGBA8, 16, 16, true);
    vq_bitmap_t* t = VQ_Graphics_CreateBitmap("target", &desc);
    StopFrontEnd();  // the renderer's shutdown takes every texture
    EXPECT_FALSE(a->has_texture);
    EXPECT_FALSE(t->has_texture);
    g_restored = 0;
    // Set before the restart, because the restored targets are reported while the front end
    // starts. It is removed right after, so that it can't be called from later tests.
    VQG_SetRenderTargetRestoredHandler([](vq_bitmap_t* bitmap) { g_restored += strcmp(bitmap->name, "target") == 0; });
    StartFrontEnd();
    VQG_SetRenderTargetRestoredHandler(nullptr);
    // The loaded bitmap gets its texture back without a new request. The handler is called for the
    // render target.
    EXPECT_TRUE(a->has_texture);
    EXPECT_EQ(a->state, 3);
    EXPECT_TRUE(t->has_texture);
    EXPECT_EQ(g_restored, 1);
}

}  // namespace
