/*
 * Checks the three ways a texture gets its mip levels: blits from level zero for plain pixels, one
 * copy with a region per level for loader images, and drawing for render targets. Creating a
 * texture only queues its upload and the next frame records it, so the tests read the statistics,
 * run an empty frame and compare the difference. FakeLoader supplies a well-formed compressed
 * chain that a test can then spoil. The last test calls the level and format helpers directly,
 * without a renderer.
 */
#include "VulkanDrawTestSupport.h"
#include "renderer_vulkan/ImageLoaderImplementation.h"

#include <gtest/gtest.h>

namespace {

using vqtest::TestProgram;

// An image loader of made-up compressed data: its numbers are whatever the test sets.
class FakeLoader : public ImageLoaderImplementation {
public:
    int32_t format = VQ_IMAGE_FORMAT_BC1_RGB;
    uint32_t width = 64, height = 64;
    // Offsets and sizes are parallel, one entry per level. The length of offsets alone decides the
    // level count that the loader reports.
    std::vector<uint64_t> offsets;
    std::vector<uint32_t> sizes;
    std::vector<uint8_t> data;
    bool fail_read = false;
    int reads = 0;

    // Levels of a BC1 chain packed back to back.
    void Chain(uint32_t levels) {
        // Uses the width and height of this moment. A test that changes them afterwards gets a
        // chain that no longer fits the image, which is how some bad rows are made.
        offsets.clear();
        sizes.clear();
        uint64_t at = 0;
        for (uint32_t i = 0; i < levels; i++) {
            // Rounds each side up to whole 4 x 4 blocks, after keeping a side that was shifted to
            // zero at 1. For 64 x 64 the levels have 256, 64, 16, 4 and 1 blocks, so 2048, 512,
            // 128, 32 and 8 bytes.
            uint32_t bw = ((width >> i ? width >> i : 1) + 3) / 4, bh = ((height >> i ? height >> i : 1) + 3) / 4;
            offsets.push_back(at);
            sizes.push_back(bw * bh * 8);
            at += bw * bh * 8;
        }
        // The last four bytes of each block stay zero, and those are the indices that select
        // colour 0 for all its texels.
        data.assign(at, 0);
        // Every block: colour 0 white, colour 1 white, all texels colour 0.
        for (size_t b = 0; b + 8 <= data.size(); b += 8) data[b] = data[b + 1] = data[b + 2] = data[b + 3] = 0xFF;
    }
    bool Open(vq_file_t*, vq_bitmap_t*) override { return true; }
    bool OpenMemory(const void*, uint64_t, vq_bitmap_t*) override { return true; }
    bool ReadMipData(void* buffer, uint64_t size) override {
        // Counted before the checks, so refused reads are included.
        reads++;
        // A buffer larger than the data is accepted; one that is too small is left untouched.
        if (fail_read || size < data.size()) return false;
        memcpy(buffer, data.data(), data.size());
        return true;
    }
    void GetSize(uint32_t* w, uint32_t* h) override {
        *w = width;
        *h = height;
    }
    int32_t GetFormat() override { return format; }
    uint64_t GetDataSize() override { return data.size(); }
    uint32_t GetMipLevelCount() override { return static_cast<uint32_t>(offsets.size()); }
    // A level outside either list reports zero for that value instead of reading past the end. The
    // lists are tested separately because a test may clear just one of them.
    void GetMipLevel(uint32_t level, uint64_t* offset, uint32_t* size, uint32_t* pitch) override {
        *offset = level < offsets.size() ? offsets[level] : 0;
        *size = level < sizes.size() ? sizes[level] : 0;
        *pitch = 0;
    }
    bool HasAlpha() override { return false; }
};

struct Mips : vqtest::DrawFixture {
    // Captures one level of a texture after a frame.
    std::vector<uint8_t> Level(void* texture, uint32_t level, uint32_t* w, uint32_t* h) {
        // The order matters: the request comes first, the frame then records the capture, and only
        // after that can it be read. Failed steps are reported but do not stop the caller, which
        // may then get an empty vector.
        std::vector<uint8_t> rgba;
        EXPECT_TRUE(renderer->RequestTextureCapture(texture, level));
        EmptyFrame();
        EXPECT_TRUE(renderer->ReadCapture(&rgba, w, h));
        return rgba;
    }
};

TEST_F(Mips, PixelsWithNineLevelsGetOneCopyAndEightBlits) {
    vqtest::Watchdog watchdog(120, "mip chain of 256 x 64");
    vq_bitmap_t bitmap = {};
    // Nine is the full chain for 256 x 64: the longer side halves eight times before it reaches 1.
    bitmap.mip_levels = 9;
    const int32_t w = 256, h = 64;
    vq_texture_lock_t lock = renderer->LockTexturePixels(&bitmap, w, h);
    ASSERT_NE(lock.pixels, nullptr);
    // A two-colour checker of 1-pixel squares: (200, 40, 0) and (20, 100, 240), alpha 255.
    uint8_t* p = static_cast<uint8_t*>(lock.pixels);
    for (int32_t y = 0; y < h; y++)
        for (int32_t x = 0; x < w; x++) {
            // Rows advance by the pitch that the lock returned, which need not equal w * 4.
            uint8_t* px = p + y * lock.pitch + x * 4;
            bool odd = (x + y) & 1;
            px[0] = odd ? 20 : 200;
            px[1] = odd ? 100 : 40;
            px[2] = odd ? 240 : 0;
            px[3] = 255;
        }
    void* texture = renderer->CreateTextureFromPixels(&bitmap, w, h, lock.pixels, lock.pitch, false);
    ASSERT_NE(texture, nullptr);
    // Taken after creation, so the copy and the blits counted below are the ones the empty frame
    // recorded.
    vq_vk_statistics_t before = renderer->GetStatistics();
    EmptyFrame();
    vq_vk_statistics_t after = renderer->GetStatistics();
    EXPECT_EQ(after.copies - before.copies, 1u);
    EXPECT_EQ(after.copy_regions - before.copy_regions, 1u);
    EXPECT_EQ(after.blits - before.blits, 8u);
    // A side that reaches 1 stays there while the other goes on halving, so level 6 is 4 x 1 and
    // two more levels follow.
    const uint32_t extents[9][2] = {{256, 64}, {128, 32}, {64, 16}, {32, 8}, {16, 4}, {8, 2}, {4, 1}, {2, 1}, {1, 1}};
    for (uint32_t level = 1; level < 9; level++) {
        uint32_t lw = 0, lh = 0;
        std::vector<uint8_t> rgba = Level(texture, level, &lw, &lh);
        EXPECT_EQ(lw, extents[level][0]) << "level " << level;
        EXPECT_EQ(lh, extents[level][1]) << "level " << level;
        // The single last texel is the mean of the two checker colours: (200 + 20) / 2 = 110, (40
        // + 100) / 2 = 70 and (0 + 240) / 2 = 120. The tolerance of 2 allows for rounding over
        // eight blits.
        if (level == 8) {
            ASSERT_EQ(rgba.size(), 4u);
            EXPECT_NEAR(rgba[0], 110, 2);
            EXPECT_NEAR(rgba[1], 70, 2);
            EXPECT_NEAR(rgba[2], 120, 2);
            EXPECT_EQ(rgba[3], 255);
        }
    }
    // Levels count from zero, so 8 is the last one and 9 must be refused.
    EXPECT_FALSE(renderer->RequestTextureCapture(texture, 9));
    renderer->ReleaseTexture(texture);
}

TEST_F(Mips, LevelsBeyondTheChainAreCut) {
    vq_bitmap_t bitmap = {};
    // An 8 x 2 image has only four levels, so twelve are cut to four and three blits remain.
    bitmap.mip_levels = 12;
    vq_texture_lock_t lock = renderer->LockTexturePixels(&bitmap, 8, 2);
    memset(lock.pixels, 0x80, 8 * 2 * 4);
    void* texture = renderer->CreateTextureFromPixels(&bitmap, 8, 2, lock.pixels, lock.pitch, false);
    ASSERT_NE(texture, nullptr);
    vq_vk_statistics_t before = renderer->GetStatistics();
    EmptyFrame();
    EXPECT_EQ(renderer->GetStatistics().blits - before.blits, 3u);  // 4 x 1, 2 x 1, 1 x 1
    renderer->ReleaseTexture(texture);
}

TEST_F(Mips, LoaderWithFiveLevelsGetsOneCopyOfFiveRegions) {
    if (!renderer->SamplesBC()) GTEST_SKIP() << "the device does not sample BC1";
    EXPECT_STREQ(renderer->GetNativeImageExtension(), "ktx");
    FakeLoader loader;
    loader.Chain(5);
    vq_bitmap_t bitmap = {};
    void* texture = renderer->CreateTextureFromImageLoader(&bitmap, &loader);
    ASSERT_NE(texture, nullptr);
    // One read fetches the data of all the levels together.
    EXPECT_EQ(loader.reads, 1);
    vq_vk_statistics_t before = renderer->GetStatistics();
    EmptyFrame();
    vq_vk_statistics_t after = renderer->GetStatistics();
    EXPECT_EQ(after.copies - before.copies, 1u);
    EXPECT_EQ(after.copy_regions - before.copy_regions, 5u);
    // The loader brings every level itself, so nothing is left to be generated by blits.
    EXPECT_EQ(after.blits - before.blits, 0u);
    renderer->ReleaseTexture(texture);
}

TEST_F(Mips, BadLoaderNumbersGiveNullAndLeaveNothing) {
    // Each row spoils a valid five-level 64 x 64 chain of 2728 bytes. Level 3 moved to offset 2728
    // starts where the data ends, level 2 moved from 2560 to 2564 is off the 8-byte block grid,
    // and an 8 x 8 image allows only four levels.
    struct Row {
        const char* name;
        void (*spoil)(FakeLoader*);
    } rows[] = {
        {"offset past the data", [](FakeLoader* l) { l->offsets[3] = l->data.size(); }},
        {"size past the data", [](FakeLoader* l) { l->sizes[4] = 4096; }},
        {"offset not on a block", [](FakeLoader* l) { l->offsets[2] += 4; }},
        {"more levels than the chain", [](FakeLoader* l) { l->width = l->height = 8; }},
        {"sixteen levels",
         [](FakeLoader* l) {
             // 16384 is 2 to the 14th, so sixteen levels are one more than even this large image
             // can have.
             l->width = l->height = 16384;  // a chain of 15
             l->offsets.assign(16, 0);
             l->sizes.assign(16, 8);
         }},
        {"no levels", [](FakeLoader* l) { l->offsets.clear(); }},
        {"ETC2 without the feature", [](FakeLoader* l) { l->format = VQ_IMAGE_FORMAT_ETC2_RGB8; }},
        {"unknown format", [](FakeLoader* l) { l->format = 9; }},
        {"read fails", [](FakeLoader* l) { l->fail_read = true; }},
        {"empty image", [](FakeLoader* l) { l->width = 0; }},
    };
    // Uploads queued earlier are recorded here, so that the zero checked in each row speaks for
    // that row alone.
    EmptyFrame();
    VmaAllocator allocator = renderer->GetAllocator();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Without BC1 support the valid chain itself would be refused, and the rows would prove
        // nothing about their own fault.
        if (!renderer->SamplesBC()) break;
        // On a device that samples ETC2 this format is no longer a fault, so its row is left out.
        if (renderer->SamplesETC2() && strstr(row.name, "ETC2")) continue;
        FakeLoader loader;
        loader.Chain(5);
        row.spoil(&loader);
        uint32_t allocations = vmaGetLiveAllocationCount(allocator);
        uint32_t queued = 0, in_flight = 0, pending = 0;
        vq_bitmap_t bitmap = {};
        EXPECT_EQ(renderer->CreateTextureFromImageLoader(&bitmap, &loader), nullptr);
        EXPECT_EQ(vmaGetLiveAllocationCount(allocator), allocations);
        renderer->GetUploadCounts(&queued, &in_flight, &pending);
        EXPECT_EQ(queued, 0u);
        vq_vk_statistics_t before = renderer->GetStatistics();
        // Besides the allocation count and the queue, a whole frame is run to show that the
        // refused texture causes no copy later.
        EmptyFrame();
        EXPECT_EQ(renderer->GetStatistics().copies, before.copies);
        // A failed read is the loader's to report.
        if (!loader.fail_read) expected_errors++;
    }
}

TEST_F(Mips, RenderTargetWithLevelsIsDrawnThroughLevelZero) {
    vq_bitmap_t target = {};
    // A writable array, because a string literal does not convert to a plain char pointer in C++.
    char name[] = "target";
    target.name = name;
    target.format = VQ_TEXTURE_FORMAT_RGBA8;
    target.pixel_width = target.pixel_height = 32;
    target.mip_levels = 4;
    ASSERT_TRUE(renderer->CreateTexture(&target));
    renderer->BeginFrame(0);
    vq_render_targets_t set = {};
    set.color[0] = &target;
    ASSERT_TRUE(renderer->SetRenderTargets(&set));
    renderer->SetViewport(0, 0, 32, 32);
    const float green[4] = {0, 1, 0, 1};
    renderer->Clear(green);
    // Drawing leaves the target before the frame ends, and the captures below run in frames of
    // their own.
    ASSERT_TRUE(renderer->SetRenderTargets(&back_buffer));
    End();
    uint32_t w = 0, h = 0;
    std::vector<uint8_t> rgba = Level(target.texture, 0, &w, &h);
    EXPECT_EQ(w, 32u);
    EXPECT_EQ(rgba[1], 255);
    EXPECT_EQ(rgba[0], 0);
    // Level 2 is 32 >> 2 = 8 pixels wide. Only its extent is checked, not its contents.
    rgba = Level(target.texture, 2, &w, &h);
    EXPECT_EQ(w, 8u);
    renderer->ReleaseTexture(target.texture);
}

TEST_F(Mips, RenderTargetSampledBeforeItWasDrawnInto) {
    TestProgram program;
    ASSERT_TRUE(program.Create(renderer, VQ_TEST_PROGRAM(kQuadVertex7, kTexturedPixel), 1, 1, 16, 0));
    vq_bitmap_t target = {};
    char name[] = "unused target";
    target.name = name;
    target.format = VQ_TEXTURE_FORMAT_RGBA8;
    target.pixel_width = target.pixel_height = 16;
    target.mip_levels = 3;
    ASSERT_TRUE(renderer->CreateTexture(&target));
    vqtest::TestVertex quad[4];
    vqtest::QuadVertices(quad, 0, 0, 16, 16, 0xFFFFFFFF, kSize, kSize);
    vq_renderer_buffer_t* vertices = MakeBuffer(VQ_BUFFER_VERTEX, quad, sizeof(quad));
    std::vector<uint16_t> i = vqtest::QuadIndices(1);
    vq_renderer_buffer_t* indices = MakeBuffer(VQ_BUFFER_INDEX, i.data(), i.size() * 2);
    // The first frame samples a target that nothing has drawn into, and the second repeats it with
    // the state the first one left behind.
    for (int frame = 0; frame < 2; frame++) {
        Begin();
        renderer->SetShaderProgram(&program.shader);
        void* textures[8] = {target.texture};
        renderer->SetTextures(textures);
        renderer->DrawIndexed(vertices, indices, 6, 1);
        End();
    }
    // Drawn into afterwards, from the shader-read layout it was given.
    renderer->BeginFrame(0);
    vq_render_targets_t set = {};
    set.color[0] = &target;
    ASSERT_TRUE(renderer->SetRenderTargets(&set));
    ASSERT_TRUE(renderer->SetRenderTargets(&back_buffer));
    End();
    // One draw per frame, so neither was dropped for sampling an undrawn target.
    EXPECT_EQ(renderer->GetStatistics().draws, 2u);
    renderer->ReleaseBuffer(vertices);
    renderer->ReleaseBuffer(indices);
    renderer->ReleaseTexture(target.texture);
    program.Destroy(renderer);
}

TEST(LoaderLevels, Bounds) {
    // Two levels of a 16 x 16 image with 8-byte blocks: 4 x 4 blocks take 128 bytes and 2 x 2
    // blocks take 32, which is exactly 160. With 159 bytes the second level loses its last byte
    // and the check must fail.
    const uint64_t offsets[2] = {0, 128};
    const uint32_t sizes[2] = {128, 32};
    EXPECT_TRUE(VQ_Vulkan_CheckLoaderLevels(16, 16, 2, 8, 160, offsets, sizes));
    EXPECT_FALSE(VQ_Vulkan_CheckLoaderLevels(16, 16, 2, 8, 159, offsets, sizes));
    EXPECT_FALSE(VQ_Vulkan_CheckLoaderLevels(16, 16, 0, 8, 160, offsets, sizes));
    EXPECT_FALSE(VQ_Vulkan_CheckLoaderLevels(1, 1, 2, 8, 160, offsets, sizes));
    EXPECT_FALSE(VQ_Vulkan_CheckLoaderLevels(16, 16, 2, 0, 160, offsets, sizes));
    // Adding the size 32 to this offset wraps round to 23, which is below 160, so a plain sum of
    // offset and size would seem to fit. The offset is also not a multiple of the block size.
    const uint64_t huge[2] = {0, ~0ull - 8};
    EXPECT_FALSE(VQ_Vulkan_CheckLoaderLevels(16, 16, 2, 8, 160, huge, sizes));
    EXPECT_EQ(VQ_Vulkan_FullMipChain(256, 64), 9u);
    EXPECT_EQ(VQ_Vulkan_FullMipChain(1, 1), 1u);
    // Only the longer side counts: 16384 halves fourteen times, which makes fifteen levels.
    EXPECT_EQ(VQ_Vulkan_FullMipChain(16384, 3), 15u);
    // The two flags tell whether BC and ETC2 can be sampled. A format whose family is missing
    // comes back as undefined, and so does the number 5 even with both present.
    EXPECT_EQ(VQ_Vulkan_LoaderFormat(1, true, false), VK_FORMAT_BC1_RGB_UNORM_BLOCK);
    EXPECT_EQ(VQ_Vulkan_LoaderFormat(1, false, true), VK_FORMAT_UNDEFINED);
    EXPECT_EQ(VQ_Vulkan_LoaderFormat(4, false, true), VK_FORMAT_ETC2_R8G8B8A8_UNORM_BLOCK);
    EXPECT_EQ(VQ_Vulkan_LoaderFormat(5, true, true), VK_FORMAT_UNDEFINED);
}

}  // namespace
