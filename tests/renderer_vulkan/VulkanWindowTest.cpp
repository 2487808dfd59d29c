#include "renderer_vulkan/RendererImplementationVulkan.h"
#include "VulkanWindowTestSupport.h"

#include <gtest/gtest.h>
#include <string.h>

#include <vector>

namespace {

using vqtest::kClearColor;
using vqtest::WindowRenderer;

const char* const kReinitLine = "Vulkan renderer - reinitializing the swapchain due to surface or swapchain issues...";

TEST_F(WindowRenderer, SwapchainOnTheSoftwareDeviceTakesThePreferredChoices) {
    EXPECT_FALSE(renderer->IsOffscreen());
    EXPECT_EQ(renderer->GetSwapchainImageCount(), 3u);
    EXPECT_EQ(renderer->GetSwapchainFormat(), VK_FORMAT_B8G8R8A8_UNORM);
    EXPECT_EQ(renderer->GetPresentMode(), VK_PRESENT_MODE_FIFO_KHR);
    EXPECT_EQ(renderer->GetSwapchainDepthFormat(), VK_FORMAT_D32_SFLOAT);
    EXPECT_EQ(renderer->GetSwapchainExtent().width, 400u);
    EXPECT_EQ(renderer->GetSwapchainExtent().height, 300u);
    EXPECT_STRNE(renderer->GetDeviceName().Get(), "");
    EXPECT_EQ(renderer->GetMaximumConstantBufferSize(), 65536u);
}

TEST_F(WindowRenderer, ThousandFramesThenShutdownLeaveTheValidationLogEmpty) {
    for (int i = 0; i < 1000; i++) Frame();
    EXPECT_EQ(renderer->GetFrameCounter(), 1000u);
    delete renderer;
    renderer = nullptr;
    EXPECT_EQ(validation.Contents(), "");
    EXPECT_EQ(lines.CountAtLevel(2), 0);
}

TEST_F(WindowRenderer, ClearedFrameReadsBackAsRgba) {
    Frame();
    ASSERT_TRUE(renderer->RequestCapture());
    Frame();
    std::vector<uint8_t> rgba;
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(renderer->ReadCapture(&rgba, &width, &height));
    ASSERT_EQ(width, 400u);
    ASSERT_EQ(height, 300u);
    for (size_t index : {size_t(0), size_t(400 * 150 + 200), size_t(400 * 300 - 1)}) {
        EXPECT_NEAR(rgba[index * 4 + 0], 255, 1);
        EXPECT_NEAR(rgba[index * 4 + 1], 128, 1);
        EXPECT_NEAR(rgba[index * 4 + 2], 64, 1);
        EXPECT_NEAR(rgba[index * 4 + 3], 255, 1);
    }
    EXPECT_EQ(validation.Contents(), "");
}

TEST_F(WindowRenderer, WindowResizeRecreatesTheSwapchainAtTheNewSize) {
    for (int i = 0; i < 5; i++) Frame();
    window->Resize(520, 260);
    for (int i = 0; i < 10; i++) Frame();
    EXPECT_GE(lines.Count(1, kReinitLine), 1);
    EXPECT_EQ(renderer->GetSwapchainExtent().width, 520u);
    EXPECT_EQ(renderer->GetSwapchainExtent().height, 260u);
    // Depth image and framebuffers follow the swapchain's actual extent.
    EXPECT_EQ(renderer->GetDepthExtent().width, 520u);
    EXPECT_EQ(renderer->GetDepthExtent().height, 260u);
    EXPECT_EQ(renderer->GetBackBufferFramebufferExtent().width, 520u);
    EXPECT_EQ(renderer->GetBackBufferFramebufferExtent().height, 260u);
    EXPECT_EQ(lines.CountAtLevel(2), 0);
    EXPECT_EQ(validation.Contents(), "");
}

TEST_F(WindowRenderer, SuboptimalAcquireDrawsTheFrameThenRecreatesWithoutAnError) {
    Frame();
    uint32_t recreations = renderer->GetStatistics().swapchain_recreations;
    renderer->InjectSuboptimalAcquires(1);
    Frame();  // the acquired image is drawn and presented
    EXPECT_EQ(renderer->GetStatistics().swapchain_recreations, recreations + 1);
    EXPECT_EQ(lines.Count(1, kReinitLine), 1);
    EXPECT_EQ(lines.CountAtLevel(2), 0);
    for (int i = 0; i < 5; i++) Frame();
    EXPECT_EQ(renderer->GetFrameCounter(), 7u);
    EXPECT_EQ(validation.Contents(), "");
}

TEST_F(WindowRenderer, ResizeWithARequestTheSurfaceOverridesUsesTheActualExtent) {
    // The X11 surface reports its current size, so the request is not what the images get.
    ASSERT_TRUE(renderer->Resize(1000, 700));
    EXPECT_EQ(renderer->GetSwapchainExtent().width, 400u);
    EXPECT_EQ(renderer->GetDepthExtent().width, 400u);
    EXPECT_EQ(renderer->GetDepthExtent().height, 300u);
    EXPECT_EQ(renderer->GetBackBufferFramebufferExtent().width, 400u);
    for (int i = 0; i < 5; i++) Frame();
    ASSERT_TRUE(renderer->RequestCapture());
    Frame();
    std::vector<uint8_t> rgba;
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(renderer->ReadCapture(&rgba, &width, &height));
    EXPECT_EQ(width, 400u);
    EXPECT_EQ(validation.Contents(), "");
}

TEST_F(WindowRenderer, PresentIntervalReachesTheHostAfterTheNextFrame) {
    Frame();
    renderer->SetPresentInterval(0);
    EXPECT_EQ(window->PresentIntervalCalls(), 0);
    Frame();
    EXPECT_EQ(window->PresentIntervalCalls(), 1);
    EXPECT_EQ(window->LastPresentInterval(), 0);
    Frame();
    EXPECT_EQ(window->PresentIntervalCalls(), 1);
    // The present mode follows at the next re-creation.
    ASSERT_TRUE(renderer->Resize(400, 300));
    EXPECT_EQ(renderer->GetPresentMode(), VK_PRESENT_MODE_IMMEDIATE_KHR);
    EXPECT_EQ(validation.Contents(), "");
}

}  // namespace

namespace {

// A window with a PresentPixels slot: the CPU device draws offscreen and every frame reaches the
// window's surface through the slot, with the frame's pixels (each frame a new picture: a frame
// the same as the one on screen is not presented again). A frame is handed over while the next
// one is drawn, or when asked (FlushPresent).
TEST(WindowHostPresent, CpuDeviceHandsEveryFrameToTheWindow) {
    vqtest::ValidationLog validation;
    vqtest::SdlTestWindow window(200, 100, true);
    if (!window.HasDisplay()) GTEST_SKIP() << "no display";
    ASSERT_TRUE(window.Ok()) << SDL_GetError();
    {
        RendererImplementationVulkan renderer(window.Host(), "tests_renderer_vulkan");
        vq_renderer_platform_t platform = {window.Host(), 1};
        vq_display_parameters_t display = {200, 100, 1};
        ASSERT_TRUE(renderer.Init(nullptr, &platform, &display));
        EXPECT_TRUE(renderer.PresentsThroughHost());
        EXPECT_TRUE(renderer.IsOffscreen());
        for (int i = 0; i < 3; i++) {
            window.Pump();
            renderer.BeginFrame(0);
            vq_render_targets_t back_buffer = {};
            ASSERT_TRUE(renderer.SetRenderTargets(&back_buffer));
            renderer.ClearDepth(1.0f);
            const float other[4] = {0.0f, 0.1f * static_cast<float>(i), 0.0f, 1.0f};
            renderer.Clear(i == 2 ? vqtest::kClearColor : other);
            EXPECT_TRUE(renderer.EndFrame());
            // Each frame's end hands over the one before: the device drew this one meanwhile.
            EXPECT_EQ(window.PresentPixelsCalls(), i);
            EXPECT_TRUE(renderer.HasPendingPresent());
        }
        renderer.FlushPresent();
        EXPECT_FALSE(renderer.HasPendingPresent());
        EXPECT_EQ(window.PresentPixelsCalls(), 3);
        SDL_Surface* surface = window.Surface();
        ASSERT_NE(surface, nullptr);
        uint8_t rgb[3];
        const uint32_t pixel = *reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) +
                                                                  50 * surface->pitch + 100 * 4);
        SDL_GetRGB(pixel, surface->format, &rgb[0], &rgb[1], &rgb[2]);
        EXPECT_EQ(rgb[0], 255);
        EXPECT_NEAR(rgb[1], 128, 1);
        EXPECT_NEAR(rgb[2], 64, 1);

        // The images follow the window, as a swapchain does.
        window.Resize(320, 240);
        renderer.BeginFrame(0);
        vq_render_targets_t back_buffer = {};
        ASSERT_TRUE(renderer.SetRenderTargets(&back_buffer));
        EXPECT_TRUE(renderer.EndFrame());
        renderer.FlushPresent();
        EXPECT_EQ(renderer.GetSwapchainExtent().width, 320u);
        EXPECT_EQ(renderer.GetSwapchainExtent().height, 240u);
        EXPECT_EQ(window.PresentPixelsCalls(), 4);
    }
    EXPECT_EQ(validation.Contents(), "");
}

}  // namespace

namespace {

int32_t g_late_width = 0, g_late_height = 0;  // the late-reading window's drawable size

// A window that reads a frame after PresentPixels returned, as the game's window does from a thread of
// its own: the pixels it was handed must hold that frame until the next hand-over or FinishPresent.
struct LateReader {
    const uint8_t* pixels = nullptr;
    size_t bytes = 0;
    std::vector<uint8_t> copy;  // the frame as handed over
    int changed = 0;            // hand-overs whose pixels changed before the window was done with them
    int finishes = 0;

    void Check() {
        if (pixels && memcmp(pixels, copy.data(), bytes) != 0) changed++;
    }
    static bool Present(void* user, const void* pixels, uint32_t width, uint32_t height, uint32_t pitch) {
        LateReader* r = static_cast<LateReader*>(user);
        r->Check();
        r->pixels = static_cast<const uint8_t*>(pixels);
        r->bytes = static_cast<size_t>(pitch) * height;
        r->copy.assign(r->pixels, r->pixels + r->bytes);
        (void)width;
        return true;
    }
    static void Finish(void* user) {
        LateReader* r = static_cast<LateReader*>(user);
        r->Check();
        r->pixels = nullptr;
        r->finishes++;
    }
};

// Every frame a new picture, the window resized in between, then the renderer shut down: the window is
// told it must be done with a frame's pixels before their buffer goes, and no frame changes under it.
TEST(WindowHostPresent, HandedPixelsStayUntilTheWindowIsDoneWithThem) {
    vqtest::ValidationLog validation;
    vqtest::SdlTestWindow window(96, 64, true);
    if (!window.HasDisplay()) GTEST_SKIP() << "no display";
    ASSERT_TRUE(window.Ok()) << SDL_GetError();
    LateReader reader;
    vq_host_window_t host = *window.Host();
    host.user = &reader;
    host.GetDrawableSize = [](void*, int32_t* width, int32_t* height) {
        *width = g_late_width;
        *height = g_late_height;
    };
    host.PresentPixels = &LateReader::Present;
    host.FinishPresent = &LateReader::Finish;
    g_late_width = 96;
    g_late_height = 64;
    {
        RendererImplementationVulkan renderer(&host, "tests_renderer_vulkan");
        vq_renderer_platform_t platform = {&host, 1};
        vq_display_parameters_t display = {96, 64, 1};
        ASSERT_TRUE(renderer.Init(nullptr, &platform, &display));
        ASSERT_TRUE(renderer.PresentsThroughHost());
        for (int i = 0; i < 12; i++) {
            if (i == 6) {
                g_late_width = 80;
                g_late_height = 48;
            }
            renderer.BeginFrame(0);
            vq_render_targets_t back_buffer = {};
            ASSERT_TRUE(renderer.SetRenderTargets(&back_buffer));
            const float color[4] = {0.05f * static_cast<float>(i), 0.5f, 1.0f - 0.05f * static_cast<float>(i), 1.0f};
            renderer.Clear(color);
            EXPECT_TRUE(renderer.EndFrame());
        }
        EXPECT_EQ(renderer.GetSwapchainExtent().width, 80u);
        // The resize freed the buffers the window had been handed: it was told first.
        EXPECT_GE(reader.finishes, 1);
    }
    EXPECT_EQ(reader.pixels, nullptr) << "the renderer went while the window could still read its pixels";
    EXPECT_EQ(reader.changed, 0);
    EXPECT_EQ(validation.Contents(), "");
}

}  // namespace
