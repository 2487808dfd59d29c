// The drawing tests' fixture: an offscreen renderer with the validation layer, the back buffer
// read through the capture.
#pragma once

#include "VulkanProgramTestSupport.h"
#include "VulkanTestSupport.h"

#include <gtest/gtest.h>

namespace vqtest {

// An offscreen renderer of kSize x kSize with the validation layer on; TearDown expects an empty
// validation log.
struct DrawFixture : ::testing::Test {
    static constexpr uint32_t kSize = 64;
    ValidationLog validation;
    RendererLines lines;
    RendererImplementationVulkan* renderer = nullptr;
    vq_render_targets_t back_buffer = {};
    int expected_errors = 0;  // level-2 lines the test provokes on purpose

    void SetUp() override {
        renderer = new RendererImplementationVulkan(nullptr, "tests_renderer_vulkan");
        vq_renderer_platform_t platform = {nullptr, 1};
        vq_display_parameters_t display = {int32_t(kSize), int32_t(kSize), 1};
        ASSERT_TRUE(renderer->Init(nullptr, &platform, &display));
    }
    void TearDown() override {
        delete renderer;
        EXPECT_EQ(validation.Contents(), "");
        EXPECT_EQ(lines.CountAtLevel(2), expected_errors) << "renderer errors were reported";
    }
    // Starts a frame on the back buffer, cleared to `clear`.
    void Begin(const float* clear = nullptr) {
        static const float black[4] = {0, 0, 0, 1};
        renderer->BeginFrame(0);
        ASSERT_TRUE(renderer->SetRenderTargets(&back_buffer));
        renderer->SetViewport(0, 0, kSize, kSize);
        renderer->ClearColorAndDepth(clear ? clear : black, 1.0f);
    }
    void End() { EXPECT_TRUE(renderer->EndFrame()); }
    // Ends the frame and returns its back buffer (RGBA).
    std::vector<uint8_t> EndAndCapture() {
        std::vector<uint8_t> rgba;
        EXPECT_TRUE(renderer->RequestCapture());
        End();
        uint32_t w = 0, h = 0;
        EXPECT_TRUE(renderer->ReadCapture(&rgba, &w, &h));
        EXPECT_EQ(w, kSize);
        EXPECT_EQ(h, kSize);
        return rgba;
    }
    void EmptyFrame() {
        Begin();
        End();
    }
    // A buffer of the given kind filled with `bytes` bytes.
    vq_renderer_buffer_t* MakeBuffer(uint32_t kind, const void* data, size_t bytes) {
        return renderer->CreateBuffer(static_cast<uint32_t>(bytes), kind, 0, 0, data);
    }
};

}  // namespace vqtest
