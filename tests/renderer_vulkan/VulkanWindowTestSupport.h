// The fixture of the tests that draw into an SDL window (they run under Xvfb).
#pragma once

#include "renderer_vulkan/RendererImplementationVulkan.h"
#include "SdlTestWindow.h"
#include "VulkanTestSupport.h"

#include <gtest/gtest.h>

namespace vqtest {

// In 8 bits 0.5 becomes 127.5 and 0.25 becomes 63.75, so readers expect 128 and 64 with a
// tolerance of 1.
const float kClearColor[4] = {1.0f, 0.5f, 0.25f, 1.0f};

// A renderer drawing into a 400x300 window.
struct WindowRenderer : ::testing::Test {
    ValidationLog validation;
    // Listening starts before SetUp creates the renderer, so lines from its start are collected
    // too.
    RendererLines lines;
    SdlTestWindow* window = nullptr;
    RendererImplementationVulkan* renderer = nullptr;

    void SetUp() override {
        window = new SdlTestWindow(400, 300);
        // A skip leaves SetUp with renderer still null; TearDown runs all the same, and deleting
        // null does nothing.
        if (!window->HasDisplay()) GTEST_SKIP() << "no display";
        ASSERT_TRUE(window->Ok()) << SDL_GetError();
        renderer = new RendererImplementationVulkan(window->Host(), "tests_renderer_vulkan");
        ASSERT_TRUE(renderer->HasInstance());
        vq_renderer_platform_t platform = {window->Host(), 1};
        vq_display_parameters_t display = {400, 300, 1};
        ASSERT_TRUE(renderer->Init(nullptr, &platform, &display));
    }
    void TearDown() override {
        // The renderer was given the window's host, so it goes before the window.
        delete renderer;
        delete window;
    }
    void Frame() {
        window->Pump();
        renderer->BeginFrame(0);
        vq_render_targets_t back_buffer = {};
        ASSERT_TRUE(renderer->SetRenderTargets(&back_buffer));
        renderer->ClearDepth(1.0f);
        renderer->Clear(kClearColor);
        EXPECT_TRUE(renderer->EndFrame());
    }
};

}  // namespace vqtest
