/*
 * Checks how the renderer words its errors and how it behaves when its setup fails. The first
 * three tests compare the texts of codes, the names of results and the whole report line built
 * from both. The last two drive a renderer through window callbacks that fail on purpose, first
 * while the instance is made and then at the surface, and count the reports a log capture
 * collects. A capture has to exist before the call it watches, since the constructor can already
 * report.
 */
#include "renderer_vulkan/RendererImplementationVulkan.h"
#include "renderer_vulkan/RendererVulkanErrors.h"
#include "VulkanTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The table takes codes from inside the block and from either side of it: 0x00040030 still has a
// text of its own, while 0x00040031 and 0x0003FFFF get the unknown one.
TEST(VulkanErrors, TextsOfCodes) {
    struct Case {
        uint32_t code;
        const char* text;
    } cases[] = {
        {0, "no error"},
        {0x00040000, "failed to allocate command buffers"},
        {0x0004000F, "failed to create instance"},
        {0x00040019, "failed to enumerate device extensions, or not all required extensions are supported"},
        {0x0004002C, "failed to acquire next swapchain image"},
        {0x0004002F, "failed to wait for queue idle"},
        {0x00040030, "failure"},
        {0x00040031, "unknown error"},
        {0x00050000, "unknown error"},
        {0x0003FFFF, "unknown error"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(RendererImplementationVulkan::GetErrorText(c.code), c.text) << std::hex << c.code;
}

// Positive results such as SuboptimalKHR are named as well as the negative errors. 7 and -14 have
// no name but must still give a string, because the report puts it straight into its line.
TEST(VulkanErrors, ResultNames) {
    struct Case {
        int32_t result;
        const char* name;
    } cases[] = {
        {0, "Success"},
        {1000001003, "SuboptimalKHR"},
        {-1000001004, "ErrorOutOfDateKHR"},
        {-4, "ErrorDeviceLost"},
        {-1000069000, "ErrorOutOfPoolMemory"},
        {-1000338000, "ErrorCompressionExhaustedEXT"},
        {7, "Unknown"},
        {-14, "Unknown"},
    };
    for (const Case& c : cases) EXPECT_STREQ(VQ_Vulkan_GetResultName(c.result), c.name) << c.result;
}

// The flag before the result decides whether the second paragraph is there: with false, the result
// 0 is not mentioned. A null context drops the parentheses.
TEST(VulkanErrors, ReportLines) {
    char line[512];
    VQ_Vulkan_FormatError(line, sizeof(line), 0x0004000B, true, -1, "Swapchain");
    EXPECT_STREQ(line,
                 "Vulkan Renderer error: failed to create framebuffer (0x0004000B, platform error 0)"
                 "\n\nvk::Result::ErrorOutOfHostMemory (Swapchain).");
    VQ_Vulkan_FormatError(line, sizeof(line), 0x0004002C, true, 7, nullptr);
    EXPECT_STREQ(line,
                 "Vulkan Renderer error: failed to acquire next swapchain image (0x0004002C, platform error 0)"
                 "\n\nvk::Result::Unknown.");
    VQ_Vulkan_FormatError(line, sizeof(line), 0x0004001A, false, 0, nullptr);
    EXPECT_STREQ(line,
                 "Vulkan Renderer error: failed to enumerate instance extensions, or not all required extensions "
                 "are supported (0x0004001A, platform error 0).");

    vqtest::RendererLines lines;
    // The report has the same wording as the formatter with the result paragraph on, and arrives
    // at level 2, which the later tests count.
    VQ_Vulkan_Report(0x00040014, -2, "Context staging");
    ASSERT_EQ(lines.Lines().size(), 1u);
    EXPECT_EQ(lines.Lines()[0].first, 2);
    EXPECT_EQ(lines.Lines()[0].second,
              "Vulkan Renderer error: failed to create semaphore (0x00040014, platform error 0)"
              "\n\nvk::Result::ErrorOutOfDeviceMemory (Context staging).");
}

// A window system whose surface extension the loader does not have.
uint32_t BogusExtensions(void*, const char** names, uint32_t max) {
    // Names are written only if both fit, yet 2 is returned either way, so a caller with too
    // little room learns how much it needs.
    if (max >= 2) {
        names[0] = "VK_KHR_surface";
        names[1] = "VK_KHR_no_such_surface";
    }
    return 2;
}

// The constructor makes the only report. Init then returns false without adding one, so a single
// cause appears once in the log.
TEST(VulkanErrors, MissingInstanceExtensionFailsConstructionAndInitQuietly) {
    vqtest::RendererLines lines;
    vq_host_window_t window = {};
    window.GetInstanceExtensions = &BogusExtensions;
    RendererImplementationVulkan renderer(&window, "tests");
    EXPECT_FALSE(renderer.HasInstance());
    ASSERT_EQ(lines.CountAtLevel(2), 1);
    EXPECT_EQ(lines.Lines()[0].second,
              "Vulkan Renderer error: failed to enumerate instance extensions, or not all required extensions are "
              "supported (0x0004001A, platform error 0).");

    vq_renderer_platform_t platform = {&window, 1};
    vq_display_parameters_t display = {64, 64, 1};
    EXPECT_FALSE(renderer.Init(nullptr, &platform, &display));
    EXPECT_EQ(lines.Lines().size(), 1u);  // no further report
    EXPECT_FALSE(renderer.IsReady());
}

uint32_t SurfaceExtensionOnly(void*, const char** names, uint32_t max) {
    if (max >= 1) names[0] = "VK_KHR_surface";
    return 1;
}
bool FailingSurface(void*, void*, uint64_t*) { return false; }

// Here the instance is made, so the failure comes from Init, and each call of it reports once. The
// validation log is declared first and so outlives both renderers.
TEST(VulkanErrors, SurfaceFailureFailsInitWithItsReportAndLeavesNothingBehind) {
    vqtest::ValidationLog validation;
    vq_host_window_t window = {};
    window.GetInstanceExtensions = &SurfaceExtensionOnly;
    window.CreateSurface = &FailingSurface;
    vqtest::RendererLines lines;
    RendererImplementationVulkan renderer(&window, "tests");
    ASSERT_TRUE(renderer.HasInstance());
    vq_renderer_platform_t platform = {&window, 1};
    vq_display_parameters_t display = {64, 64, 1};
    EXPECT_FALSE(renderer.Init(nullptr, &platform, &display));
    ASSERT_EQ(lines.CountAtLevel(2), 1);
    // With position 0, rfind can match only at the start, so this tests the prefix and leaves the
    // rest of the line open.
    EXPECT_EQ(lines.Lines()[0].second.rfind("Vulkan Renderer error: failed to create surface (0x00040016", 0), 0u);
    EXPECT_FALSE(renderer.IsReady());
    // Init again after the failure: the same report, and still nothing half-made.
    EXPECT_FALSE(renderer.Init(nullptr, &platform, &display));
    EXPECT_EQ(lines.CountAtLevel(2), 2);

    // A window the instance was not made for cannot be drawn into either.
    RendererImplementationVulkan offscreen(nullptr, "tests");
    EXPECT_FALSE(offscreen.Init(nullptr, &platform, &display));
    // The same object must accept an Init after a refused one, now that neither side has a window.
    platform.window = nullptr;
    EXPECT_TRUE(offscreen.Init(nullptr, &platform, &display));
    offscreen.Shutdown();
    EXPECT_EQ(validation.Contents(), "");
}

}  // namespace
