/*
 * Runs whole frames on a renderer that was given a null platform handle and draws offscreen, then
 * judges them by captured pixels, the validation log and the renderer's own log lines. Each test
 * gets a fresh renderer, and the Frame helper wraps the caller's drawing in the fixed sequence of
 * begin, targets, viewport, depth clear and end. A capture has to be requested before the frame it
 * should show and read after it.
 */
#include "renderer_vulkan/RendererImplementationVulkan.h"
#include "VulkanTestSupport.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

namespace {

const float kClearColor[4] = {1.0f, 0.5f, 0.25f, 1.0f};

// The tolerance of one covers rounding of the float clear colour: 0.5 * 255 is 127.5, so 127 and
// 128 both have to pass.
void ExpectPixel(const std::vector<uint8_t>& rgba, size_t index, int r, int g, int b, int a) {
    EXPECT_NEAR(rgba[index * 4 + 0], r, 1) << "pixel " << index;
    EXPECT_NEAR(rgba[index * 4 + 1], g, 1) << "pixel " << index;
    EXPECT_NEAR(rgba[index * 4 + 2], b, 1) << "pixel " << index;
    EXPECT_NEAR(rgba[index * 4 + 3], a, 1) << "pixel " << index;
}

struct OffscreenRenderer : ::testing::Test {
    vqtest::ValidationLog validation;
    vqtest::RendererLines lines;
    RendererImplementationVulkan* renderer = nullptr;

    void SetUp() override {
        renderer = new RendererImplementationVulkan(nullptr, "tests_renderer_vulkan");
        ASSERT_TRUE(renderer->HasInstance());
        vq_renderer_platform_t platform = {nullptr, 1};
        vq_display_parameters_t display = {320, 180, 1};
        ASSERT_TRUE(renderer->Init(nullptr, &platform, &display));
    }
    void TearDown() override { delete renderer; }

    // One frame as the engine runs it: back buffer, depth clear, then the caller's drawing.
    template <typename Draw>
    void Frame(Draw draw) {
        renderer->BeginFrame(0);
        vq_render_targets_t back_buffer = {};
        // A failed assertion here leaves only this helper, so the frame is not ended but the
        // calling test carries on.
        ASSERT_TRUE(renderer->SetRenderTargets(&back_buffer));
        renderer->SetViewport(0, 0, renderer->GetSwapchainExtent().width, renderer->GetSwapchainExtent().height);
        renderer->ClearDepth(1.0f);
        draw();
        EXPECT_TRUE(renderer->EndFrame());
    }
};

TEST_F(OffscreenRenderer, ThousandFramesThenShutdownLeaveTheValidationLogEmpty) {
    EXPECT_TRUE(renderer->IsOffscreen());
    for (int i = 0; i < 1000; i++) Frame([&] { renderer->Clear(kClearColor); });
    EXPECT_EQ(renderer->GetFrameCounter(), 1000u);
    // Deleted inside the test so that the checks below also cover shutdown. The pointer is then
    // cleared because TearDown deletes it again, which does nothing on null.
    delete renderer;
    renderer = nullptr;
    EXPECT_EQ(validation.Contents(), "");
    EXPECT_EQ(lines.CountAtLevel(2), 0);
}

TEST_F(OffscreenRenderer, TheSoftwareDeviceSamplesWithoutAnisotropy) {
    // Compares just the first eight characters, the length of the name, because more text may
    // follow it.
    std::string name = renderer->GetDeviceName().c_str();
    if (name.compare(0, 8, "llvmpipe") != 0) GTEST_SKIP() << "not the software device: " << name;
    EXPECT_EQ(lines.Count(1, "Vulkan renderer - anisotropic filtering is left off on the CPU device '" + name + "'."),
              1);
}

TEST_F(OffscreenRenderer, ClearedFrameReadsBackAsRgba) {
    for (int i = 0; i < 5; i++) {
        if (i == 4) {
            ASSERT_TRUE(renderer->RequestCapture());
        }
        Frame([&] { renderer->Clear(kClearColor); });
    }
    std::vector<uint8_t> rgba;
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(renderer->ReadCapture(&rgba, &width, &height));
    ASSERT_EQ(width, 320u);
    ASSERT_EQ(height, 180u);
    // The first pixel, the end of the first row, column 160 of row 90 and the last pixel, so a
    // wrong row pitch or a shifted image would be noticed.
    for (size_t index : {size_t(0), size_t(319), size_t(320 * 90 + 160), size_t(320 * 180 - 1)})
        ExpectPixel(rgba, index, 255, 128, 64, 255);

    // A capture asked for again before the last one was read replaces it safely.
    const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    // Two captures are requested without a read in between, and the blue pixel proves that the
    // later frame is the one returned.
    ASSERT_TRUE(renderer->RequestCapture());
    Frame([&] { renderer->Clear(kClearColor); });
    ASSERT_TRUE(renderer->RequestCapture());
    Frame([&] { renderer->Clear(blue); });
    ASSERT_TRUE(renderer->ReadCapture(&rgba, &width, &height));
    ExpectPixel(rgba, 320 * 90 + 160, 0, 0, 255, 255);
    EXPECT_FALSE(renderer->ReadCapture(&rgba, &width, &height));  // nothing left to read
    EXPECT_EQ(validation.Contents(), "");
}

}  // namespace
