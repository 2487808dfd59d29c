/*
 * Drives the null renderer through frames, display queries, buffers, textures and texture regions,
 * and expects answers a caller can work with: real sizes, writable memory and a running frame
 * count. Each fixture test starts from a renderer initialised at 640 by 360, which is where the
 * display sizes come from. The last test needs no renderer and pins the byte layout of the shared
 * records.
 */
#include "renderer_vulkan/RendererImplementationNull.h"

#include <gtest/gtest.h>

#include <string.h>

namespace {

struct NullRendererFixture : ::testing::Test {
    RendererImplementationNull renderer;
    void SetUp() override {
        vq_renderer_platform_t platform = {nullptr, 1};
        vq_display_parameters_t display = {640, 360, 1};
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a
        // renderer that failed to start.
        ASSERT_TRUE(renderer.Init(nullptr, &platform, &display));
    }
};

TEST_F(NullRendererFixture, ReportsReadyAndRunsFrames) {
    EXPECT_TRUE(renderer.IsReady());
    for (int i = 0; i < 3; i++) {
        renderer.BeginFrame(0);
        vq_render_targets_t back_buffer = {};
        EXPECT_TRUE(renderer.SetRenderTargets(&back_buffer));
        const float color[4] = {1, 0.5f, 0.25f, 1};
        renderer.Clear(color);
        EXPECT_TRUE(renderer.EndFrame());
    }
    // The count is of completed BeginFrame and EndFrame pairs, three here.
    EXPECT_EQ(renderer.GetFrameCount(), 3u);
    renderer.Shutdown();
    EXPECT_FALSE(renderer.IsReady());
}

TEST_F(NullRendererFixture, DisplayZeroIsTheBackBufferOthersAreEmpty) {
    vq_display_info_t main = renderer.GetDisplayInfo(0);
    EXPECT_STREQ(main.name, "Main");
    EXPECT_EQ(main.width, 640);
    EXPECT_EQ(main.height, 360);
    vq_display_info_t other = renderer.GetDisplayInfo(1);
    // EXPECT_STREQ tells a null pointer from an empty string, so the name of an absent display
    // must be a real, empty string.
    EXPECT_STREQ(other.name, "");
    EXPECT_EQ(other.width, 0);
    EXPECT_EQ(other.height, 0);

    vq_display_mode_t modes[4];
    // The return value is the number of modes written, which may be less than the room for four.
    ASSERT_EQ(renderer.GetDisplayModes(0, modes, 4), 1);
    EXPECT_EQ(modes[0].width, 640);
    EXPECT_EQ(renderer.GetDisplayModes(1, modes, 4), 0);
    ASSERT_TRUE(renderer.Resize(800, 600));
    // Display 0 follows the back buffer, so a resize shows up in the next query.
    EXPECT_EQ(renderer.GetDisplayInfo(0).width, 800);
}

TEST_F(NullRendererFixture, FeatureIdsOneToSevenOnly) {
    // The loop runs past both ends of the accepted range, from -1 to 9, to catch an error at
    // either limit.
    for (int32_t id = -1; id <= 9; id++) {
        vq_bitmap_desc_t desc = {};
        desc.format = id;
        EXPECT_EQ(renderer.IsFeatureSupported(&desc), id >= 1 && id <= 7) << id;
    }
    EXPECT_FALSE(renderer.IsFeatureSupported(nullptr));
}

TEST_F(NullRendererFixture, BuffersAndTexturesAreUsableMemory) {
    const uint16_t indices[3] = {0, 1, 2};
    vq_renderer_buffer_t* buffer = renderer.CreateBuffer(sizeof(indices), VQ_BUFFER_INDEX, 0, 0, indices);
    ASSERT_NE(buffer, nullptr);
    uint16_t* mapped = static_cast<uint16_t*>(renderer.LockBuffer(buffer));
    ASSERT_NE(mapped, nullptr);
    EXPECT_EQ(mapped[2], 2);
    EXPECT_EQ(buffer->locked, 1);
    renderer.UnlockBuffer(buffer);
    EXPECT_EQ(buffer->locked, 0);
    renderer.ReleaseBuffer(buffer);

    vq_bitmap_t bitmap = {};
    vq_texture_lock_t lock = renderer.LockTexturePixels(&bitmap, 4, 2);
    ASSERT_NE(lock.pixels, nullptr);
    // Four pixels of 4 bytes make a 16-byte row, and two rows make the 32 bytes filled below.
    EXPECT_EQ(lock.pitch, 16);
    memset(lock.pixels, 0xff, 32);
    void* texture = renderer.CreateTextureFromPixels(&bitmap, 4, 2, lock.pixels, lock.pitch, false);
    ASSERT_NE(texture, nullptr);
    renderer.ReleaseTexture(texture);
    lock = renderer.LockTexturePixels(&bitmap, 4, 2);
    // Only the last argument differs from the successful call above, and true makes the result
    // null.
    EXPECT_EQ(renderer.CreateTextureFromPixels(&bitmap, 4, 2, lock.pixels, lock.pitch, true), nullptr);

    // The limits are inclusive: 65536 bytes and slot 7 are accepted, while one more of either
    // gives null.
    EXPECT_NE(renderer.AllocateTemporaryConstantBuffer(65536, 7), nullptr);
    EXPECT_EQ(renderer.AllocateTemporaryConstantBuffer(65537, 0), nullptr);
    EXPECT_EQ(renderer.AllocateTemporaryConstantBuffer(16, 8), nullptr);
}

TEST_F(NullRendererFixture, TextureRegionMapsPixelsToCoordinates) {
    vq_bitmap_t target = {};
    target.pixel_width = 200;
    target.pixel_height = 100;
    ASSERT_TRUE(renderer.CreateTexture(&target));
    // The arguments are x, y, width and height in pixels, divided by the target's size: 50 / 200 =
    // 0.25 and (50 + 100) / 200 = 0.75 across, 25 / 100 = 0.25 and (25 + 50) / 100 = 0.75 down.
    renderer.SetTextureRegion(&target, 50, 25, 100, 50);
    EXPECT_FLOAT_EQ(target.u_min, 0.25f);
    EXPECT_FLOAT_EQ(target.v_min, 0.25f);
    EXPECT_FLOAT_EQ(target.u_max, 0.75f);
    EXPECT_FLOAT_EQ(target.v_max, 0.75f);
    renderer.ReleaseTexture(target.texture);
}

TEST(RendererRecords, BitmapRecordKeepsItsLayout) {
    // The texture pointer at offset 168 fills the last 8 bytes of the 176, so these numbers hold
    // for 64-bit builds. Adding or moving a field in the record breaks them.
    EXPECT_EQ(sizeof(vq_bitmap_t), 176u);
    EXPECT_EQ(offsetof(vq_bitmap_t, texture), 168u);
    EXPECT_EQ(offsetof(vq_bitmap_t, u_min), 140u);
    EXPECT_EQ(sizeof(vq_bitmap_desc_t), 28u);
}

}  // namespace
