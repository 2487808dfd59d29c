#include "renderer_vulkan/RendererImplementationVulkan.h"
#include "VulkanTestSupport.h"
#include "../support/ThreadActivity.h"

#include <gtest/gtest.h>

#include <string.h>

namespace {

const float kColor[4] = {0.0f, 1.0f, 0.0f, 1.0f};

// An offscreen renderer with the validation layer on; every test ends with an empty log.
struct Frames : ::testing::Test {
    vqtest::ValidationLog validation;
    vqtest::RendererLines lines;
    RendererImplementationVulkan* renderer = nullptr;
    vq_render_targets_t back_buffer = {};

    void SetUp() override {
        renderer = new RendererImplementationVulkan(nullptr, "tests_renderer_vulkan");
        vq_renderer_platform_t platform = {nullptr, 1};
        vq_display_parameters_t display = {128, 96, 1};
        ASSERT_TRUE(renderer->Init(nullptr, &platform, &display));
    }
    void TearDown() override {
        delete renderer;
        EXPECT_EQ(validation.Contents(), "");
    }
    void EmptyFrame() {
        renderer->BeginFrame(0);
        ASSERT_TRUE(renderer->SetRenderTargets(&back_buffer));
        renderer->ClearDepth(1.0f);
        EXPECT_TRUE(renderer->EndFrame());
    }
    // A render target bitmap of the given format.
    vq_bitmap_t Target(const char* name, int32_t format, uint32_t flags = 0) {
        vq_bitmap_t bitmap = {};
        bitmap.name = const_cast<char*>(name);
        bitmap.format = format;
        bitmap.type = VQ_TEXTURE_TYPE_2D;
        bitmap.pixel_width = bitmap.width = 64;
        bitmap.pixel_height = bitmap.height = 32;
        bitmap.mip_levels = 1;
        bitmap.flags = static_cast<uint8_t>(VQ_BITMAP_FLAG_RENDER_TARGET | flags);
        return bitmap;
    }
};

TEST_F(Frames, ThreeContextsInTurnAndFrameNWaitsForFrameNMinusThree) {
    for (int64_t n = 0; n < 10; n++) {
        renderer->BeginFrame(0);
        EXPECT_EQ(renderer->GetFrameContextIndex(), static_cast<uint32_t>(n % 3));
        EXPECT_EQ(renderer->GetStatistics().last_waited_frame, n >= 3 ? n - 3 : -1) << "frame " << n;
        ASSERT_TRUE(renderer->SetRenderTargets(&back_buffer));
        EXPECT_TRUE(renderer->EndFrame());
        EXPECT_EQ(renderer->GetFrameCounter(), static_cast<uint64_t>(n + 1));
    }
}

TEST_F(Frames, ConstantRingChunksAndCopies) {
    ASSERT_EQ(renderer->GetMaximumConstantBufferSize(), 65536u);
    renderer->BeginFrame(0);
    ASSERT_TRUE(renderer->SetRenderTargets(&back_buffer));
    uint8_t* first = static_cast<uint8_t*>(renderer->AllocateTemporaryConstantBuffer(65536, 0));
    ASSERT_NE(first, nullptr);
    for (uint32_t i = 1; i < 16; i++) {
        uint8_t* p = static_cast<uint8_t*>(renderer->AllocateTemporaryConstantBuffer(65536, i % 8));
        ASSERT_EQ(p, first + i * 65536) << i;
        memset(p, static_cast<int>(i), 65536);  // the whole range is writable
    }
    EXPECT_EQ(renderer->GetStatistics().constant_chunks[0], 1u);
    uint8_t* seventeenth = static_cast<uint8_t*>(renderer->AllocateTemporaryConstantBuffer(65536, 3));
    ASSERT_NE(seventeenth, nullptr);
    EXPECT_EQ(renderer->GetStatistics().constant_chunks[0], 2u);
    EXPECT_TRUE(renderer->EndFrame());
    ASSERT_EQ(renderer->GetStatistics().last_copy_count, 2u);
    EXPECT_EQ(renderer->GetStatistics().last_copy_sizes[0], 1048576u);
    EXPECT_EQ(renderer->GetStatistics().last_copy_sizes[1], 65536u);

    // Refused requests: too large for a constant buffer, or a slot that does not exist.
    renderer->BeginFrame(0);
    ASSERT_TRUE(renderer->SetRenderTargets(&back_buffer));
    EXPECT_EQ(renderer->AllocateTemporaryConstantBuffer(65537, 0), nullptr);
    EXPECT_EQ(renderer->AllocateTemporaryConstantBuffer(16, 8), nullptr);
    EXPECT_EQ(renderer->AllocateTemporaryConstantBuffer(16, -1), nullptr);
    // Allocations keep the device's alignment.
    uint32_t alignment = renderer->GetMinUniformBufferOffsetAlignment();
    uint8_t* a = static_cast<uint8_t*>(renderer->AllocateTemporaryConstantBuffer(100, 0));
    uint8_t* b = static_cast<uint8_t*>(renderer->AllocateTemporaryConstantBuffer(100, 1));
    EXPECT_EQ(static_cast<uint32_t>(b - a), (100 + alignment - 1) / alignment * alignment);
    EXPECT_TRUE(renderer->EndFrame());
    EXPECT_EQ(renderer->GetStatistics().last_copy_count, 1u);

    // Context 0 again, three frames later: its chunks are kept and the ring starts over.
    EmptyFrame();
    renderer->BeginFrame(0);
    ASSERT_EQ(renderer->GetFrameContextIndex(), 0u);
    ASSERT_TRUE(renderer->SetRenderTargets(&back_buffer));
    EXPECT_EQ(renderer->AllocateTemporaryConstantBuffer(64, 0), first);
    EXPECT_EQ(renderer->GetStatistics().constant_chunks[0], 2u);
    EXPECT_TRUE(renderer->EndFrame());
    EXPECT_EQ(renderer->GetStatistics().last_copy_count, 1u);
    EXPECT_EQ(renderer->GetStatistics().last_copy_sizes[0], 64u);
}

TEST_F(Frames, DescriptorPoolsGrowByFiftySetsAndAreReusedByTheContextsNextFrame) {
    renderer->BeginFrame(0);
    for (uint32_t kind = 0; kind < 3; kind++) EXPECT_EQ(renderer->GetDescriptorPoolCount(0, kind), 1u);
    std::vector<VkDescriptorSet> sets;
    for (int i = 0; i < 120; i++) {
        VkDescriptorSet set = renderer->TakeFrameDescriptorSet(2);
        ASSERT_NE(set, VK_NULL_HANDLE) << i;
        sets.push_back(set);
    }
    // 120 sets: pools of 50 sets each, the third one partly used.
    EXPECT_EQ(renderer->GetDescriptorPoolCount(0, 2), 3u);
    EXPECT_EQ(renderer->GetDescriptorPoolCount(0, 0), 1u);
    EXPECT_EQ(renderer->TakeFrameDescriptorSet(3), VK_NULL_HANDLE);
    ASSERT_TRUE(renderer->SetRenderTargets(&back_buffer));
    EXPECT_TRUE(renderer->EndFrame());
    EmptyFrame();
    EmptyFrame();
    // Context 0 again: its pools were reset, so the same number of sets needs no new pool.
    renderer->BeginFrame(0);
    ASSERT_EQ(renderer->GetFrameContextIndex(), 0u);
    for (int i = 0; i < 120; i++) ASSERT_NE(renderer->TakeFrameDescriptorSet(2), VK_NULL_HANDLE);
    EXPECT_EQ(renderer->GetDescriptorPoolCount(0, 2), 3u);
    ASSERT_TRUE(renderer->SetRenderTargets(&back_buffer));
    EXPECT_TRUE(renderer->EndFrame());
    EXPECT_EQ(renderer->TakeFrameDescriptorSet(0), VK_NULL_HANDLE);  // between frames
}

TEST_F(Frames, ViewportIsRecordedOnlyOnChangeAndAgainAfterTheFrameStarts) {
    renderer->BeginFrame(0);
    ASSERT_TRUE(renderer->SetRenderTargets(&back_buffer));
    uint32_t before = renderer->GetStatistics().viewport_commands;
    renderer->SetViewport(0, 0, 128, 96);
    renderer->SetViewport(0, 0, 128, 96);
    EXPECT_EQ(renderer->GetStatistics().viewport_commands, before + 1);
    renderer->SetViewport(0, 0, 64, 96);
    EXPECT_EQ(renderer->GetStatistics().viewport_commands, before + 2);
    EXPECT_TRUE(renderer->EndFrame());
    renderer->BeginFrame(0);
    ASSERT_TRUE(renderer->SetRenderTargets(&back_buffer));
    renderer->SetViewport(0, 0, 64, 96);
    EXPECT_EQ(renderer->GetStatistics().viewport_commands, before + 3);
    EXPECT_TRUE(renderer->EndFrame());
}

TEST_F(Frames, BackBufferPassesDiscardFirstAndLoadAfterAnOffscreenPass) {
    vq_bitmap_t color = Target("color", VQ_TEXTURE_FORMAT_RGBA8);
    vq_bitmap_t depth = Target("depth", VQ_TEXTURE_FORMAT_D16_FLOAT);
    ASSERT_TRUE(renderer->CreateTexture(&color));
    ASSERT_TRUE(renderer->CreateTexture(&depth));
    EXPECT_EQ(color.texture_width, 64);
    EXPECT_FLOAT_EQ(color.u_max, 1.0f);

    const uint32_t back_first = 5u | 2u << 3 | 3u << 24 | 2u << 27;  // don't care
    const uint32_t back_later = 5u | 3u << 24;                       // load
    renderer->BeginFrame(0);
    ASSERT_TRUE(renderer->SetRenderTargets(&back_buffer));
    EXPECT_EQ(renderer->GetStatistics().last_render_pass_key, back_first);
    vq_render_targets_t offscreen = {};
    offscreen.color[0] = &color;
    offscreen.depth = &depth;
    ASSERT_TRUE(renderer->SetRenderTargets(&offscreen));
    EXPECT_EQ(renderer->GetStatistics().last_render_pass_key, 4u | 1u << 24);
    renderer->ClearColorAndDepth(kColor, 1.0f);
    ASSERT_TRUE(renderer->SetRenderTargets(&back_buffer));
    EXPECT_EQ(renderer->GetStatistics().last_render_pass_key, back_later);
    EXPECT_TRUE(renderer->EndFrame());

    renderer->ReleaseTexture(color.texture);
    renderer->ReleaseTexture(depth.texture);
    for (int i = 0; i < 4; i++) EmptyFrame();
    EXPECT_EQ(renderer->GetStatistics().deferred_pending, 0u);
}

TEST_F(Frames, ClearDepthWithoutADepthTargetRecordsNothing) {
    vq_bitmap_t color = Target("color only", VQ_TEXTURE_FORMAT_RGBA16_FLOAT);
    ASSERT_TRUE(renderer->CreateTexture(&color));
    renderer->BeginFrame(0);
    vq_render_targets_t set = {};
    set.color[0] = &color;
    ASSERT_TRUE(renderer->SetRenderTargets(&set));
    uint32_t clears = renderer->GetStatistics().clear_commands;
    renderer->ClearDepth(1.0f);
    EXPECT_EQ(renderer->GetStatistics().clear_commands, clears);
    renderer->Clear(kColor);
    EXPECT_EQ(renderer->GetStatistics().clear_commands, clears + 1);
    ASSERT_TRUE(renderer->SetRenderTargets(&back_buffer));
    renderer->ClearDepth(1.0f);  // the back buffer has depth
    EXPECT_EQ(renderer->GetStatistics().clear_commands, clears + 2);
    EXPECT_TRUE(renderer->EndFrame());
    renderer->ReleaseTexture(color.texture);
}

TEST_F(Frames, ReplacedFramebuffersAreDestroyedThreeFramesAfterTheirTargetsLastUse) {
    vq_bitmap_t color = Target("scene", VQ_TEXTURE_FORMAT_RGBA8);
    ASSERT_TRUE(renderer->CreateTexture(&color));
    vq_render_targets_t set = {};
    set.color[0] = &color;

    renderer->BeginFrame(0);  // frame 0
    for (int i = 0; i < 4; i++) {
        ASSERT_TRUE(renderer->SetRenderTargets(&set));
        renderer->Clear(kColor);
    }
    ASSERT_TRUE(renderer->SetRenderTargets(&back_buffer));
    EXPECT_TRUE(renderer->EndFrame());
    EXPECT_EQ(renderer->GetStatistics().framebuffers_alive, 4u);
    EXPECT_EQ(renderer->GetStatistics().deferred_pending, 3u);

    EmptyFrame();  // frame 1
    EmptyFrame();  // frame 2
    EXPECT_EQ(renderer->GetStatistics().framebuffers_alive, 4u);
    EmptyFrame();  // frame 3: frame 0's context has been waited on again
    EXPECT_EQ(renderer->GetStatistics().framebuffers_alive, 1u);
    EXPECT_EQ(renderer->GetStatistics().deferred_pending, 0u);

    // The texture, last used in frame 0, goes at the end of the frame it is released in.
    renderer->ReleaseTexture(color.texture);
    EXPECT_EQ(renderer->GetStatistics().framebuffers_alive, 1u);
    EmptyFrame();  // frame 4
    EXPECT_EQ(renderer->GetStatistics().framebuffers_alive, 0u);
}

TEST_F(Frames, FeatureIdsFollowTheDepthFormats) {
    for (int32_t id = 0; id <= 8; id++) {
        vq_bitmap_desc_t desc = {};
        desc.format = id;
        bool expected = id >= 1 && id <= 7;
        if (id == 2) expected = renderer->IsFeatureSupported(&desc);  // depends on the device's 24-bit formats
        EXPECT_EQ(renderer->IsFeatureSupported(&desc), expected) << id;
    }
    vq_bitmap_desc_t d32 = {VQ_TEXTURE_FORMAT_D32_FLOAT};
    EXPECT_TRUE(renderer->IsFeatureSupported(&d32));  // the software device has D32_SFLOAT
    EXPECT_EQ(renderer->GetDisplayInfo(1).name, std::string());
    EXPECT_EQ(renderer->GetDisplayInfo(1).width, 0);
    EXPECT_STREQ(renderer->GetDisplayInfo(0).name, "Main");
    EXPECT_EQ(renderer->GetDisplayInfo(0).width, 128);
    vq_display_mode_t modes[2];
    EXPECT_EQ(renderer->GetDisplayModes(1, modes, 2), 0);
    ASSERT_EQ(renderer->GetDisplayModes(0, modes, 2), 1);
    EXPECT_EQ(modes[0].height, 96);
    EXPECT_FALSE(renderer->CopyRenderTargetToPixels(nullptr, nullptr));
}

TEST_F(Frames, FrameThatCannotStartIsSkippedAndLeavesItsContextReady) {
    EmptyFrame();
    EmptyFrame();
    EmptyFrame();
    // Both the first start and the start after re-creation fail.
    renderer->InjectAcquireFailures(2);
    renderer->BeginFrame(0);
    EXPECT_EQ(lines.Count(1, "Vulkan renderer - reinitializing the swapchain due to surface or swapchain issues..."),
              1);
    EXPECT_EQ(lines.Count(2, "Vulkan renderer - failed to start a frame with reinitialized swapchain."), 1);
    EXPECT_FALSE(renderer->SetRenderTargets(&back_buffer));
    renderer->Clear(kColor);  // nothing to record into: ignored
    EXPECT_EQ(renderer->AllocateTemporaryConstantBuffer(16, 0), nullptr);
    uint32_t skipped = renderer->GetFrameContextIndex();
    EXPECT_TRUE(renderer->EndFrame());
    EXPECT_FALSE(renderer->IsContextPending(skipped));
    // The following frames, including the skipped context's next turn, run without waiting out
    // a fence that nothing would signal.
    for (int i = 0; i < 6; i++) EmptyFrame();
    EXPECT_EQ(renderer->GetFrameCounter(), 10u);
    EXPECT_EQ(lines.Count(1, "Vulkan renderer - a frame has not finished in time; still waiting."), 0);

    // One failure: re-created and drawn in the same frame.
    renderer->InjectAcquireFailures(1);
    renderer->BeginFrame(0);
    EXPECT_TRUE(renderer->SetRenderTargets(&back_buffer));
    EXPECT_TRUE(renderer->EndFrame());
    EXPECT_EQ(lines.Count(1, "Vulkan renderer - reinitializing the swapchain due to surface or swapchain issues..."),
              2);
    EXPECT_EQ(lines.CountAtLevel(2), 1);
}

TEST_F(Frames, SlowFrameIsWaitedOutAndReportedOnce) {
    // Every wait on a frame's work times out a few times before it finishes, as on a slow device.
    for (int i = 0; i < 4; i++) {
        ASSERT_TRUE(renderer->RequestCapture());
        EmptyFrame();
        renderer->InjectFenceTimeouts(3);
        std::vector<uint8_t> rgba;
        uint32_t width = 0, height = 0;
        ASSERT_TRUE(renderer->ReadCapture(&rgba, &width, &height));  // waits for the frame
        EXPECT_EQ(width, 128u);
        EXPECT_EQ(renderer->GetInjectedFenceTimeoutsLeft(), 0u) << "the wait went on past its time-outs";
    }
    renderer->InjectFenceTimeouts(5);
    for (int i = 0; i < 20; i++) EmptyFrame();
    EXPECT_EQ(renderer->GetInjectedFenceTimeoutsLeft(), 0u);
    // The waits went on past the timeout (no fence was reset while pending: the validation log
    // would say so) and the slow frame was logged once, not once per wait.
    EXPECT_EQ(lines.Count(1, "Vulkan renderer - a frame has not finished in time; still waiting."), 1);
    EXPECT_EQ(lines.CountAtLevel(2), 0);
}

TEST_F(Frames, ShutdownAndInitAgain) {
    EmptyFrame();
    VkImage depth = renderer->GetDepthImage();
    ASSERT_TRUE(renderer->Resize(128, 96));  // same size: the depth image stays
    EXPECT_EQ(renderer->GetDepthImage(), depth);
    EmptyFrame();
    renderer->Shutdown();
    EXPECT_FALSE(renderer->IsReady());
    EXPECT_EQ(renderer->GetFrameCounter(), 0u);
    vq_renderer_platform_t platform = {nullptr, 1};
    vq_display_parameters_t display = {200, 100, 1};
    ASSERT_TRUE(renderer->Init(nullptr, &platform, &display));
    EmptyFrame();
    ASSERT_TRUE(renderer->Resize(300, 150));
    EXPECT_EQ(renderer->GetSwapchainExtent().width, 300u);
    EXPECT_EQ(renderer->GetDepthExtent().height, 150u);
    EmptyFrame();
}

}  // namespace

// An RGBA8 target copied inside a frame holds what the frame drew into it so far; the frame goes
// on (its capture still comes back) and a copy after the frame holds the later drawing. Other
// formats are refused. The validation log stays empty (TearDown).
TEST_F(Frames, RenderTargetCopiedInsideAndAfterTheFrame) {
    vq_bitmap_t target = Target("copied", VQ_TEXTURE_FORMAT_RGBA8);
    vq_bitmap_t r16 = Target("r16", VQ_TEXTURE_FORMAT_R16_FLOAT);
    ASSERT_TRUE(renderer->CreateTexture(&target));
    ASSERT_TRUE(renderer->CreateTexture(&r16));
    std::vector<uint8_t> pixels(64 * 32 * 4, 7);
    const float red[4] = {1, 0, 0, 1}, blue[4] = {0, 0, 1, 1};
    vq_render_targets_t to_target = {};
    to_target.color[0] = &target;

    ASSERT_TRUE(renderer->RequestCapture());
    renderer->BeginFrame(0);
    ASSERT_TRUE(renderer->SetRenderTargets(&back_buffer));
    renderer->Clear(kColor);
    ASSERT_TRUE(renderer->SetRenderTargets(&to_target));
    renderer->Clear(red);
    // Still inside the target's pass: the copy ends it and opens it again afterwards.
    ASSERT_TRUE(renderer->CopyRenderTargetToPixels(&target, pixels.data()));
    EXPECT_EQ(pixels[0], 255);
    EXPECT_EQ(pixels[2], 0);
    EXPECT_EQ(pixels[(64 * 32 - 1) * 4], 255);
    renderer->Clear(blue);
    ASSERT_TRUE(renderer->SetRenderTargets(&back_buffer));
    EXPECT_FALSE(renderer->CopyRenderTargetToPixels(&r16, pixels.data()));
    EXPECT_TRUE(renderer->EndFrame());
    std::vector<uint8_t> rgba;
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(renderer->ReadCapture(&rgba, &width, &height));
    ASSERT_EQ(rgba.size(), static_cast<size_t>(128 * 96 * 4));
    EXPECT_EQ(rgba[1], 255);  // the green clear before the copy survived the split

    ASSERT_TRUE(renderer->CopyRenderTargetToPixels(&target, pixels.data()));
    EXPECT_EQ(pixels[0], 0);
    EXPECT_EQ(pixels[2], 255);
    EmptyFrame();  // frames go on after the copies
    renderer->ReleaseTexture(target.texture);
    renderer->ReleaseTexture(r16.texture);
}

// The upload worker blocks through frames that upload nothing (it used to be woken by every frame
// and to look for jobs a while before sleeping again), and a texture made between frames or inside
// one is still recorded into that frame's copies.
TEST_F(Frames, TheUploadWorkerSleepsThroughFramesWithoutUploads) {
    pid_t worker = thread_activity::WaitForThread("VQ upload");
    ASSERT_NE(worker, 0);
    for (int i = 0; i < 3; i++) EmptyFrame();
    thread_activity::Sample idle = thread_activity::During(worker, [this] {
        for (int i = 0; i < 30; i++) EmptyFrame();
    });
    ASSERT_TRUE(idle.ok);
    EXPECT_LE(idle.sleeps, 3) << "the worker woke " << idle.sleeps << " times in 30 frames without uploads";

    const uint32_t texels[4] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFFFFFFFF};
    auto make_texture = [this, &texels]() {
        vq_bitmap_t bitmap = {};
        vq_texture_lock_t lock = renderer->LockTexturePixels(&bitmap, 2, 2);
        memcpy(lock.pixels, texels, sizeof texels);
        return static_cast<vq_vk_texture_t*>(
            renderer->CreateTextureFromPixels(&bitmap, 2, 2, lock.pixels, lock.pitch, false));
    };
    vq_vk_texture_t* between = make_texture();
    ASSERT_NE(between, nullptr);
    renderer->BeginFrame(0);
    vq_vk_texture_t* inside = make_texture();
    ASSERT_NE(inside, nullptr);
    ASSERT_TRUE(renderer->SetRenderTargets(&back_buffer));
    EXPECT_TRUE(renderer->EndFrame());
    EXPECT_EQ(between->state, 6) << "queued before the frame: recorded when the frame handed its copies over";
    EXPECT_EQ(inside->state, 6) << "queued inside the frame: recorded before the frame ended";
    renderer->ReleaseTexture(between);
    renderer->ReleaseTexture(inside);
    EmptyFrame();
}
