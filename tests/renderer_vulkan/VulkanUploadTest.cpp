/*
 * Checks that pixels written into memory lent by the renderer end up in a texture, and that this
 * staging memory is given back. The fixture starts a renderer without a window; a test locks
 * pixels, fills them by a formula, creates a texture and draws empty frames that carry the upload
 * out. A capture then brings the texture back, to be compared with the same formula. The upload
 * counts depend on how many frames have run, so each helper that draws one moves them on.
 */
#include "renderer_vulkan/RendererImplementationVulkan.h"
#include "VulkanTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string.h>
#include <thread>

namespace {

// Offscreen renderer with the validation layer; textures made from pixels.
struct Uploads : ::testing::Test {
    // Constructed before SetUp runs, because the layer is switched on through environment
    // variables that must be in place when the renderer creates its instance.
    vqtest::ValidationLog validation;
    RendererImplementationVulkan* renderer = nullptr;
    vq_render_targets_t back_buffer = {};

    void SetUp() override {
        renderer = new RendererImplementationVulkan(nullptr, "tests_renderer_vulkan");
        vq_renderer_platform_t platform = {nullptr, 1};
        vq_display_parameters_t display = {64, 64, 1};
        ASSERT_TRUE(renderer->Init(nullptr, &platform, &display));
    }
    void TearDown() override {
        // The renderer goes first, so that messages from its shutdown, such as objects never
        // destroyed, are in the log when it is read.
        delete renderer;
        EXPECT_EQ(validation.Contents(), "");
    }
    // A failed ASSERT leaves only this helper, not the test that called it.
    void EmptyFrame() {
        renderer->BeginFrame(0);
        ASSERT_TRUE(renderer->SetRenderTargets(&back_buffer));
        EXPECT_TRUE(renderer->EndFrame());
    }
    // The sum wraps at 256: x 3, y 2, c 3, seed 1 gives 21 + 26 + 183 + 29 = 259, stored as 3.
    // Neighbouring pixels, channels and seeds differ, so shifted rows or another texture's pixels
    // are noticed.
    static uint8_t Channel(uint32_t x, uint32_t y, uint32_t c, uint32_t seed) {
        return static_cast<uint8_t>(x * 7 + y * 13 + c * 61 + seed * 29);
    }
    // A texture of width x height whose pixels follow Channel().
    void* MakeTexture(int32_t width, int32_t height, uint32_t seed, int16_t mip_levels = 1) {
        vq_bitmap_t bitmap = {};
        bitmap.mip_levels = mip_levels;
        vq_texture_lock_t lock = renderer->LockTexturePixels(&bitmap, width, height);
        if (!lock.pixels) return nullptr;
        uint8_t* rows = static_cast<uint8_t*>(lock.pixels);
        // Rows are stepped by the lock's pitch, which need not equal width * 4; the capture in
        // ExpectContents is read as tightly packed.
        for (int32_t y = 0; y < height; y++)
            for (int32_t x = 0; x < width; x++)
                for (uint32_t c = 0; c < 4; c++) rows[y * lock.pitch + x * 4 + c] = Channel(x, y, c, seed);
        return renderer->CreateTextureFromPixels(&bitmap, width, height, lock.pixels, lock.pitch, false);
    }
    // The request must come before the frame that carries it out, and the result is read after it.
    // Each call therefore costs one frame, which tests that count frames must include.
    void ExpectContents(void* texture, uint32_t width, uint32_t height, uint32_t seed) {
        ASSERT_TRUE(renderer->RequestTextureCapture(texture));
        EmptyFrame();
        std::vector<uint8_t> rgba;
        uint32_t w = 0, h = 0;
        ASSERT_TRUE(renderer->ReadCapture(&rgba, &w, &h));
        ASSERT_EQ(w, width);
        ASSERT_EQ(h, height);
        // Wrong bytes are summed so that a bad texture gives one failure instead of thousands.
        int wrong = 0;
        for (uint32_t y = 0; y < height; y++)
            for (uint32_t x = 0; x < width; x++)
                for (uint32_t c = 0; c < 4; c++) wrong += rgba[(y * width + x) * 4 + c] != Channel(x, y, c, seed);
        EXPECT_EQ(wrong, 0) << "seed " << seed;
    }
    void Counts(uint32_t* queued, uint32_t* in_flight, uint32_t* pending) {
        renderer->GetUploadCounts(queued, in_flight, pending);
    }
};

TEST_F(Uploads, PixelsReachTheTextureAndStagingIsFreedThreeFramesLater) {
    // This is frame 0, so the texture below belongs to frame 1.
    EmptyFrame();
    renderer->BeginFrame(0);  // frame 1: made during a frame
    void* texture = MakeTexture(37, 21, 1);
    ASSERT_NE(texture, nullptr);
    ASSERT_TRUE(renderer->SetRenderTargets(&back_buffer));
    EXPECT_TRUE(renderer->EndFrame());
    uint32_t queued, in_flight, pending;
    Counts(&queued, &in_flight, &pending);
    EXPECT_EQ(queued, 0u);  // the frame waited for the worker
    EXPECT_EQ(in_flight, 1u);
    EXPECT_EQ(pending, 0u);
    ExpectContents(texture, 37, 21, 1);  // frame 2
    EmptyFrame();                        // frame 3
    Counts(&queued, &in_flight, &pending);
    // After frame 3 the upload is only two frames old, so its staging must still be held.
    EXPECT_EQ(in_flight, 1u);
    EmptyFrame();  // frame 4: the upload's frame (1) is three frames old
    Counts(&queued, &in_flight, &pending);
    EXPECT_EQ(in_flight, 0u);
    renderer->ReleaseTexture(texture);
    // The release is deferred, so frames have to pass before the pending count can reach 0.
    for (int i = 0; i < 4; i++) EmptyFrame();
    EXPECT_EQ(renderer->GetStatistics().deferred_pending, 0u);
}

TEST_F(Uploads, TextureMadeBetweenFramesIsUploadedByTheNextFrame) {
    EmptyFrame();
    void* texture = MakeTexture(64, 16, 2);  // between frames: waits for a command buffer
    ASSERT_NE(texture, nullptr);
    uint32_t queued, in_flight, pending;
    Counts(&queued, &in_flight, &pending);
    // No frame is open to record the copy, so it stays queued until the frame drawn by
    // ExpectContents.
    EXPECT_EQ(queued, 1u);
    ExpectContents(texture, 64, 16, 2);
    Counts(&queued, &in_flight, &pending);
    EXPECT_EQ(queued, 0u);
    renderer->ReleaseTexture(texture);
}

TEST_F(Uploads, AbandonedOrUnknownPixelsMakeNoTextureAndLeakNothing) {
    VmaAllocator allocator = renderer->GetAllocator();
    uint32_t before = vmaGetLiveAllocationCount(allocator);
    vq_bitmap_t bitmap = {};
    vq_texture_lock_t lock = renderer->LockTexturePixels(&bitmap, 8, 8);
    ASSERT_NE(lock.pixels, nullptr);
    // Eight pixels of four bytes each make 32 bytes a row.
    EXPECT_EQ(lock.pitch, 32);
    EXPECT_EQ(renderer->CreateTextureFromPixels(&bitmap, 8, 8, lock.pixels, lock.pitch, true), nullptr);
    uint8_t foreign[256];
    // The array has the right size, 8 rows of 32 bytes; it is refused only because
    // LockTexturePixels did not hand it out.
    EXPECT_EQ(renderer->CreateTextureFromPixels(&bitmap, 8, 8, foreign, 32, false), nullptr);
    EXPECT_EQ(renderer->CreateTextureFromPixels(&bitmap, 8, 8, nullptr, 0, false), nullptr);
    EXPECT_EQ(renderer->LockTexturePixels(&bitmap, 0, 8).pixels, nullptr);
    EXPECT_EQ(renderer->LockTexturePixels(&bitmap, 8, 100000).pixels, nullptr);
    // No frame has run since the first count, so the abandoned staging must have been freed at
    // once.
    EXPECT_EQ(vmaGetLiveAllocationCount(allocator), before);
    // Staging handed out but never given back is freed at shutdown.
    EXPECT_NE(renderer->LockTexturePixels(&bitmap, 16, 16).pixels, nullptr);
}

TEST_F(Uploads, LoadingThreadsCreateTexturesWhileFramesRun) {
    std::atomic<bool> done{false};
    std::atomic<int> failures{0};
    std::vector<void*> textures[4];
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++) {
        // The loop variable t is captured by value because it changes while the threads run. Each
        // thread appends only to its own textures[t], so the vectors need no lock.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 25; i++) {
                void* texture = MakeTexture(16 + i, 8 + t, static_cast<uint32_t>(t * 100 + i));
                if (!texture)
                    failures++;
                else
                    textures[t].push_back(texture);
            }
        });
    }
    std::thread frames([&] {
        while (!done) EmptyFrame();
    });
    // The loaders are joined before done is set, so frames keep running for as long as textures
    // are being made.
    for (std::thread& thread : threads) thread.join();
    done = true;
    frames.join();
    EXPECT_EQ(failures.load(), 0);
    EmptyFrame();  // anything queued after the last frame
    // Every sixth texture is read back, indices 0, 6, 12, 18 and 24 of each thread. Index i
    // matches seed t * 100 + i only if no creation failed.
    for (int t = 0; t < 4; t++)
        for (size_t i = 0; i < textures[t].size(); i += 6)
            ExpectContents(textures[t][i], static_cast<uint32_t>(16 + i), static_cast<uint32_t>(8 + t),
                           static_cast<uint32_t>(t * 100 + i));
    for (int t = 0; t < 4; t++)
        for (void* texture : textures[t]) renderer->ReleaseTexture(texture);
}

}  // namespace

namespace {

// A destroyed pixel texture's image is reused by the next one of the same size and levels, which
// still gets its own id and holds its own pixels; another size gets a new image.
TEST_F(Uploads, DestroyedTextureImageIsReusedWithNewContents) {
    void* first = MakeTexture(24, 8, 3);
    ASSERT_NE(first, nullptr);
    // Image and id are copied now, because the texture must not be read after its release.
    VkImage image = static_cast<vq_vk_texture_t*>(first)->image;
    uint32_t first_id = static_cast<vq_vk_texture_t*>(first)->id;
    ExpectContents(first, 24, 8, 3);
    renderer->ReleaseTexture(first);
    for (int i = 0; i < 4; i++) EmptyFrame();
    ASSERT_EQ(renderer->GetStatistics().deferred_pending, 0u);
    // 8x24 has as many pixels as 24x8, so a reuse that compared only the byte size would be caught
    // here.
    void* other = MakeTexture(8, 24, 4);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(static_cast<vq_vk_texture_t*>(other)->image, image);
    void* second = MakeTexture(24, 8, 5);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(static_cast<vq_vk_texture_t*>(second)->image, image);
    EXPECT_NE(static_cast<vq_vk_texture_t*>(second)->id, first_id);
    // Seeds 3 and 5 shift every byte by 58, so pixels left over from the first texture would all
    // count as wrong.
    ExpectContents(second, 24, 8, 5);
    ExpectContents(other, 8, 24, 4);
    renderer->ReleaseTexture(second);
    renderer->ReleaseTexture(other);
}

}  // namespace
