/*
 * Checks the decision functions of the Vulkan renderer: swapchain settings, device features,
 * render pass keys, placement of shader constants and hashing. The tests make no Vulkan calls;
 * they pass in plain values, structs and arrays and compare the answers, so no device is needed.
 * Many are tables with inputs first and expected results last. The constant placement tests also
 * check a cursor that the function moves on with each call.
 */
#include "renderer_vulkan/RendererVulkanChoices.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Builds a surface with a fixed size of 640 by 480 and wide extent limits; only the image counts
// vary. In Vulkan a maximum image count of 0 means there is no upper limit.
VkSurfaceCapabilitiesKHR Caps(uint32_t min_images, uint32_t max_images) {
    VkSurfaceCapabilitiesKHR caps = {};
    caps.minImageCount = min_images;
    caps.maxImageCount = max_images;
    caps.currentExtent = {640, 480};
    caps.minImageExtent = {1, 1};
    caps.maxImageExtent = {4096, 4096};
    return caps;
}

TEST(SwapchainChoice, SurfaceFormatRules) {
    // Each row lists what the surface offers, then the expected format, colour space and key
    // format. The second and third rows put the wanted format last, so a choice that merely took
    // the first entry would fail. The third also shows that an sRGB format does not pass for its
    // UNORM counterpart.
    struct Case {
        std::vector<VkSurfaceFormatKHR> offered;
        VkFormat format;
        VkColorSpaceKHR space;
        VkFormat key;
    } cases[] = {
        // One UNDEFINED entry: any format goes, the colour space is the entry's.
        {{{VK_FORMAT_UNDEFINED, VK_COLOR_SPACE_DISPLAY_P3_NONLINEAR_EXT}},
         VK_FORMAT_B8G8R8A8_UNORM,
         VK_COLOR_SPACE_DISPLAY_P3_NONLINEAR_EXT,
         VK_FORMAT_B8G8R8A8_UNORM},
        {{{VK_FORMAT_R5G6B5_UNORM_PACK16, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR},
          {VK_FORMAT_R8G8B8A8_UNORM, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR}},
         VK_FORMAT_R8G8B8A8_UNORM,
         VK_COLOR_SPACE_SRGB_NONLINEAR_KHR,
         VK_FORMAT_R8G8B8A8_UNORM},
        {{{VK_FORMAT_B8G8R8A8_SRGB, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR},
          {VK_FORMAT_B8G8R8A8_UNORM, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR}},
         VK_FORMAT_B8G8R8A8_UNORM,
         VK_COLOR_SPACE_SRGB_NONLINEAR_KHR,
         VK_FORMAT_B8G8R8A8_UNORM},
        // Neither wanted format: the first entry, and the key falls back to B8G8R8A8.
        {{{VK_FORMAT_A2B10G10R10_UNORM_PACK32, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR},
          {VK_FORMAT_B8G8R8A8_SRGB, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR}},
         VK_FORMAT_A2B10G10R10_UNORM_PACK32,
         VK_COLOR_SPACE_SRGB_NONLINEAR_KHR,
         VK_FORMAT_B8G8R8A8_UNORM},
    };
    for (const Case& c : cases) {
        vq_vk_surface_format_choice_t choice =
            VQ_Vulkan_ChooseSurfaceFormat(c.offered.data(), static_cast<uint32_t>(c.offered.size()));
        EXPECT_EQ(choice.format.format, c.format);
        EXPECT_EQ(choice.format.colorSpace, c.space);
        EXPECT_EQ(choice.key_format, c.key);
    }
}

TEST(SwapchainChoice, ImageCountIsThreeWithinTheSurfaceLimits) {
    struct Case {
        // The answer is 3 moved into the surface's range. With {2, 2} it drops to 2, with {4, 8}
        // it rises to 4, and with {2, 0} it stays 3 because a maximum of 0 sets no limit.
        uint32_t min, max, expected;
    } cases[] = {{2, 0, 3}, {2, 2, 2}, {1, 3, 3}, {4, 8, 4}, {2, 8, 3}, {3, 0, 3}};
    for (const Case& c : cases)
        EXPECT_EQ(VQ_Vulkan_ChooseSwapchainImageCount(Caps(c.min, c.max)), c.expected) << c.min << ".." << c.max;
}

TEST(SwapchainChoice, ExtentIsTheSurfaceSizeUnlessTheSurfaceLeavesItOpen) {
    VkSurfaceCapabilitiesKHR caps = Caps(2, 0);
    // The requested 1000 by 100 is ignored, because a surface that states its current size
    // dictates the swapchain's.
    VkExtent2D extent = VQ_Vulkan_ChooseSwapchainExtent(caps, 1000, 100);
    EXPECT_EQ(extent.width, 640u);
    EXPECT_EQ(extent.height, 480u);

    // Vulkan uses 0xFFFFFFFF in both fields to say that the swapchain decides the size, so from
    // here on the request counts.
    caps.currentExtent = {0xFFFFFFFFu, 0xFFFFFFFFu};
    caps.minImageExtent = {16, 16};
    caps.maxImageExtent = {1024, 768};
    // Width and height are clamped separately. A request of 2000 by 100 becomes 1024 by 100, and 4
    // by 9000 becomes 16 by 768.
    struct Case {
        uint32_t w, h, ew, eh;
    } cases[] = {{800, 600, 800, 600}, {2000, 100, 1024, 100}, {4, 9000, 16, 768}};
    for (const Case& c : cases) {
        extent = VQ_Vulkan_ChooseSwapchainExtent(caps, c.w, c.h);
        EXPECT_EQ(extent.width, c.ew);
        EXPECT_EQ(extent.height, c.eh);
    }
}

TEST(SwapchainChoice, PresentModeIsFifoUnlessIntervalZeroFindsImmediate) {
    const VkPresentModeKHR with_immediate[] = {VK_PRESENT_MODE_FIFO_KHR, VK_PRESENT_MODE_IMMEDIATE_KHR};
    const VkPresentModeKHR mailbox_only[] = {VK_PRESENT_MODE_MAILBOX_KHR, VK_PRESENT_MODE_FIFO_KHR};
    EXPECT_EQ(VQ_Vulkan_ChoosePresentMode(with_immediate, 2, 0), VK_PRESENT_MODE_IMMEDIATE_KHR);
    EXPECT_EQ(VQ_Vulkan_ChoosePresentMode(with_immediate, 2, 1), VK_PRESENT_MODE_FIFO_KHR);
    EXPECT_EQ(VQ_Vulkan_ChoosePresentMode(with_immediate, 2, 2), VK_PRESENT_MODE_FIFO_KHR);
    // Mailbox is not taken as a substitute for immediate, even when interval 0 is asked for.
    EXPECT_EQ(VQ_Vulkan_ChoosePresentMode(mailbox_only, 2, 0), VK_PRESENT_MODE_FIFO_KHR);
    // An empty list still gives FIFO, the one mode that Vulkan requires where presentation is
    // supported.
    EXPECT_EQ(VQ_Vulkan_ChoosePresentMode(nullptr, 0, 0), VK_PRESENT_MODE_FIFO_KHR);
}

TEST(SwapchainChoice, CompositeAlphaIsTheLowestSupportedBit) {
    // With no bit set there is nothing to pick from, and the answer falls back to opaque.
    EXPECT_EQ(VQ_Vulkan_ChooseCompositeAlpha(0), VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR);
    // Post-multiplied is bit value 4 and inherit is 8, so the lower one wins when both are
    // offered.
    EXPECT_EQ(
        VQ_Vulkan_ChooseCompositeAlpha(VK_COMPOSITE_ALPHA_POST_MULTIPLIED_BIT_KHR | VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR),
        VK_COMPOSITE_ALPHA_POST_MULTIPLIED_BIT_KHR);
    EXPECT_EQ(VQ_Vulkan_ChooseCompositeAlpha(VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR), VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR);
}

TEST(DeviceChoice, DepthFormats) {
    // The 24-bit kind prefers X8_D24 to D24S8 when both exist, and stays UNDEFINED when neither
    // does. The swapchain's depth takes D32 first, then the 24-bit choice. The last row ends at
    // D16, which needs no input flag because Vulkan requires it as a depth attachment format.
    struct Case {
        bool d24s8, x8d24, d32;
        VkFormat depth24, depth32, swapchain;
    } cases[] = {
        {true, false, false, VK_FORMAT_D24_UNORM_S8_UINT, VK_FORMAT_UNDEFINED, VK_FORMAT_D24_UNORM_S8_UINT},
        {true, true, false, VK_FORMAT_X8_D24_UNORM_PACK32, VK_FORMAT_UNDEFINED, VK_FORMAT_X8_D24_UNORM_PACK32},
        {true, true, true, VK_FORMAT_X8_D24_UNORM_PACK32, VK_FORMAT_D32_SFLOAT, VK_FORMAT_D32_SFLOAT},
        {false, false, true, VK_FORMAT_UNDEFINED, VK_FORMAT_D32_SFLOAT, VK_FORMAT_D32_SFLOAT},
        {false, false, false, VK_FORMAT_UNDEFINED, VK_FORMAT_UNDEFINED, VK_FORMAT_D16_UNORM},
    };
    for (const Case& c : cases) {
        vq_vk_depth_formats_t formats = VQ_Vulkan_ChooseDepthFormats(c.d24s8, c.x8d24, c.d32);
        EXPECT_EQ(formats.depth24, c.depth24);
        EXPECT_EQ(formats.depth32, c.depth32);
        EXPECT_EQ(formats.swapchain, c.swapchain);
    }
}

TEST(DeviceChoice, DeviceWithOnlyD24S8SupportsTheTwentyFourBitKindOnly) {
    vq_vk_depth_formats_t formats = VQ_Vulkan_ChooseDepthFormats(true, false, false);
    // Indexed by feature id. Ids 0 and 8 lie outside the range, and 3 is off because it depends on
    // the 32-bit depth format, which this device lacks.
    const bool expected[] = {false, true, true, false, true, true, true, true, false};
    for (int32_t id = 0; id <= 8; id++) EXPECT_EQ(VQ_Vulkan_IsFeatureSupported(id, formats), expected[id]) << id;
    EXPECT_EQ(formats.swapchain, VK_FORMAT_D24_UNORM_S8_UINT);
    vq_vk_depth_formats_t none = VQ_Vulkan_ChooseDepthFormats(false, false, false);
    // Id 2 depends on the 24-bit depth format in the same way, so it goes off once that is
    // UNDEFINED too.
    EXPECT_FALSE(VQ_Vulkan_IsFeatureSupported(2, none));
    EXPECT_FALSE(VQ_Vulkan_IsFeatureSupported(3, none));
    EXPECT_FALSE(VQ_Vulkan_IsFeatureSupported(-1, none));
}

TEST(DeviceChoice, QueueFamilyIsTheLastWithGraphicsAndPresentation) {
    VkQueueFamilyProperties graphics = {VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_TRANSFER_BIT, 1, 0, {1, 1, 1}};
    VkQueueFamilyProperties compute = {VK_QUEUE_COMPUTE_BIT, 1, 0, {1, 1, 1}};
    // Families 0, 2 and 3 can do graphics, and the highest index that qualifies wins. That is 3
    // when all can present, and 2 once family 3 cannot.
    const VkQueueFamilyProperties families[] = {graphics, compute, graphics, graphics};
    const bool present_all[] = {true, true, true, true};
    const bool present_some[] = {true, true, true, false};
    const bool present_none[] = {false, false, false, false};
    EXPECT_EQ(VQ_Vulkan_ChooseQueueFamily(families, 4, present_all), 3);
    EXPECT_EQ(VQ_Vulkan_ChooseQueueFamily(families, 4, present_some), 2);
    // Graphics alone is not enough when presentation is asked about; -1 means that no family fits.
    EXPECT_EQ(VQ_Vulkan_ChooseQueueFamily(families, 4, present_none), -1);
    EXPECT_EQ(VQ_Vulkan_ChooseQueueFamily(families, 4, nullptr), 3);  // no surface
    // A null presentation array skips only that check, so a compute family is still turned down.
    EXPECT_EQ(VQ_Vulkan_ChooseQueueFamily(&compute, 1, nullptr), -1);
    EXPECT_EQ(VQ_Vulkan_ChooseQueueFamily(nullptr, 0, nullptr), -1);
}

TEST(DeviceChoice, WantedNamesFailOnlyForMissingRequiredOnes) {
    const char* available[] = {"VK_KHR_surface", "VK_KHR_xlib_surface"};
    // The flag marks a name as optional. The metal entry is missing from the available list, but
    // it is skipped without failing the call.
    const vq_vk_wanted_name_t wanted[] = {
        {"VK_KHR_surface", false}, {"VK_EXT_metal_surface", true}, {"VK_KHR_xlib_surface", false}};
    const char* enabled[4];
    uint32_t count = 0;
    EXPECT_TRUE(VQ_Vulkan_CheckWantedNames(available, 2, wanted, 3, enabled, 4, &count));
    // The enabled names are packed without a gap and keep the order of the wanted list, so the
    // xlib name moves up to index 1.
    ASSERT_EQ(count, 2u);
    EXPECT_STREQ(enabled[0], "VK_KHR_surface");
    EXPECT_STREQ(enabled[1], "VK_KHR_xlib_surface");

    const vq_vk_wanted_name_t required_missing[] = {{"VK_KHR_swapchain", false}};
    EXPECT_FALSE(VQ_Vulkan_CheckWantedNames(available, 2, required_missing, 1, enabled, 4, &count));
    // The count held 2 from the call above, so 0 shows that a failed check writes it too.
    EXPECT_EQ(count, 0u);
}

TEST(DeviceChoice, AnisotropyIsCappedAtEightAndOffOnCpuDevices) {
    // The result is the smaller of the device limit and 8, and 0 means that filtering is off. It
    // is off when the feature is not offered, when the limit is zero or negative, and on a CPU
    // device whatever its limit.
    struct Case {
        bool offered;
        float limit;
        VkPhysicalDeviceType type;
        float chosen;
    } cases[] = {
        {true, 16.0f, VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU, 8.0f},
        {true, 4.0f, VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU, 4.0f},
        {true, 8.0f, VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU, 8.0f},
        {false, 16.0f, VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU, 0.0f},
        // The software device's filter cost grows with the footprint: a frame took seconds.
        {true, 16.0f, VK_PHYSICAL_DEVICE_TYPE_CPU, 0.0f},
        {true, 0.0f, VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU, 0.0f},
        {true, -1.0f, VK_PHYSICAL_DEVICE_TYPE_OTHER, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VQ_Vulkan_ChooseMaxAnisotropy(c.offered, c.limit, c.type), c.chosen)
            << c.offered << " " << c.limit << " " << c.type;
}

TEST(RenderPassKey, FieldsOfTheBackBufferAndTargetPasses) {
    vq_vk_attachment_desc_t back = {};
    back.color[0] = VK_FORMAT_B8G8R8A8_UNORM;
    back.color_load[0] = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
    back.depth = VK_FORMAT_D32_SFLOAT;
    back.depth_load = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
    // Each attachment takes six bits: a 3-bit format code, a 2-bit load op and a 1-bit store op.
    // Colour slot i starts at bit 6 * i and depth at bit 24. Here colour is code 5 with DONT_CARE
    // (2) at bit 3, and depth is code 3 with DONT_CARE at bit 27.
    EXPECT_EQ(VQ_Vulkan_RenderPassKey(back), 5u | 2u << 3 | 3u << 24 | 2u << 27);
    back.color_load[0] = back.depth_load = VK_ATTACHMENT_LOAD_OP_LOAD;
    // LOAD has the value 0, so both load fields vanish and only the format codes remain. The STORE
    // op left by the zeroed struct is 0 as well.
    EXPECT_EQ(VQ_Vulkan_RenderPassKey(back), 5u | 3u << 24);

    vq_vk_attachment_desc_t targets = {};
    targets.color[0] = VK_FORMAT_R8G8B8A8_UNORM;
    targets.color[1] = VK_FORMAT_R16_SFLOAT;
    // Slot 2 stays unused and adds nothing, yet slot 3 keeps its own place: its format code starts
    // at bit 18 and its store op is bit 23.
    targets.color[3] = VK_FORMAT_R32_SFLOAT;
    targets.color_store[3] = VK_ATTACHMENT_STORE_OP_DONT_CARE;
    targets.depth = VK_FORMAT_D24_UNORM_S8_UINT;
    targets.depth_store = VK_ATTACHMENT_STORE_OP_DONT_CARE;
    EXPECT_EQ(VQ_Vulkan_RenderPassKey(targets), 4u | 1u << 6 | 3u << 18 | 1u << 23 | 2u << 24 | 1u << 29);
    EXPECT_EQ(VQ_Vulkan_ColorFormatCode(VK_FORMAT_R16G16B16A16_SFLOAT), 2u);
    // An sRGB format has no code of its own and gives 0.
    EXPECT_EQ(VQ_Vulkan_ColorFormatCode(VK_FORMAT_B8G8R8A8_SRGB), 0u);
    EXPECT_EQ(VQ_Vulkan_DepthFormatCode(VK_FORMAT_X8_D24_UNORM_PACK32), 2u);
    EXPECT_EQ(VQ_Vulkan_DepthFormatCode(VK_FORMAT_D16_UNORM), 1u);
}

TEST(RenderPassKey, PassesWaitForEarlierDepthAndColourWrites) {
    // The depth image is shared by the frames in flight: a pass must not write it while an
    // earlier frame's pass still does.
    VkSubpassDependency d = VQ_Vulkan_RenderPassDependency();
    // External to subpass 0 means that the dependency reaches back to work submitted before the
    // pass began, including an earlier frame's.
    EXPECT_EQ(d.srcSubpass, VK_SUBPASS_EXTERNAL);
    EXPECT_EQ(d.dstSubpass, 0u);
    // Depth writes can happen as late as the late fragment tests, and the next pass may touch
    // depth from its early tests on. Naming only one of these stages would leave part of the depth
    // work unordered.
    EXPECT_TRUE(d.srcStageMask & VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT);
    EXPECT_TRUE(d.dstStageMask & VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT);
    // Stage order alone does not make written data visible in Vulkan, so both sides must name the
    // write accesses too, for depth and for colour.
    EXPECT_TRUE(d.srcAccessMask & VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT);
    EXPECT_TRUE(d.dstAccessMask & VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT);
    EXPECT_TRUE(d.srcAccessMask & VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT);
    EXPECT_TRUE(d.dstAccessMask & VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT);
}

TEST(ConstantRing, SixteenFullSizeAllocationsFillAChunkExactly) {
    vq_vk_constant_cursor_t cursor = {0, 0};
    for (uint32_t i = 0; i < 16; i++) {
        EXPECT_EQ(VQ_Vulkan_PlaceConstants(&cursor, 65536, 256), i * 65536);
        EXPECT_EQ(cursor.chunk, 0u);
    }
    // 16 * 65536 = 1048576 fills the chunk to its last byte. The cursor stays at the end of chunk
    // 0, and only the next request moves it to chunk 1 at offset 0.
    EXPECT_EQ(cursor.offset, 1048576u);
    EXPECT_EQ(VQ_Vulkan_PlaceConstants(&cursor, 65536, 256), 0u);
    EXPECT_EQ(cursor.chunk, 1u);
    EXPECT_EQ(cursor.offset, 65536u);
}

TEST(ConstantRing, OffsetsFollowTheDeviceAlignment) {
    // The cursor ends at the start plus the size, rounded up to the alignment, so the next block
    // begins aligned. 256 + 1 with alignment 64 gives 320. 1048000 + 500 rounds up to 1048512 and
    // still fits in 1048576, but 600 bytes would pass the end, so that block starts at 0 and
    // leaves the cursor at 608.
    struct Case {
        uint32_t start, size, alignment, placed, next;
    } cases[] = {
        {0, 100, 256, 0, 256},      {256, 256, 256, 256, 512},
        {256, 1, 64, 256, 320},     {1048000, 500, 16, 1048000, 1048512},
        {1048000, 600, 16, 0, 608},  // does not fit: next chunk
    };
    for (const Case& c : cases) {
        vq_vk_constant_cursor_t cursor = {0, c.start};
        EXPECT_EQ(VQ_Vulkan_PlaceConstants(&cursor, c.size, c.alignment), c.placed);
        EXPECT_EQ(cursor.offset, c.next);
    }
}

TEST(ConstantRing, RangesCoverTheBlockNotTheWholeLimit) {
    // The size is rounded up to a multiple of 256 and capped at the maximum: 257 gives 512, 1040
    // gives 1280, and 70000 is cut to 65536.
    struct Case {
        uint32_t size, maximum, range;
    } cases[] = {
        {1, 65536, 256},       {256, 65536, 256},     {257, 65536, 512},     {1040, 65536, 1280},
        {65536, 65536, 65536}, {65500, 65536, 65536}, {0, 65536, 65536},  // unknown: the whole limit
        {70000, 65536, 65536}, {300, 16384, 512},     {16300, 16384, 16384},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VQ_Vulkan_RingConstantRange(c.size, c.maximum), c.range) << c.size << " of " << c.maximum;
}

// The still-frame hash: every byte counts, the tail past the last whole word too, and so does
// the length (zeros added to a buffer change it).
TEST(VulkanChoices, FrameHashTellsAnyChangedByteAndTheLength) {
    // 23 is a multiple of neither 4 nor 8, so some bytes are left over after the last whole word
    // and the loop below reaches them as well.
    uint8_t bytes[23];
    for (int i = 0; i < 23; i++) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
    const uint64_t base = VQ_Vulkan_HashBytes(1, bytes, sizeof(bytes));
    EXPECT_EQ(VQ_Vulkan_HashBytes(1, bytes, sizeof(bytes)), base);
    for (int i = 0; i < 23; i++) {
        // Flips one bit, and the same XOR after the check restores it, so each round differs from
        // the base in exactly one byte.
        bytes[i] ^= 0x10;
        EXPECT_NE(VQ_Vulkan_HashBytes(1, bytes, sizeof(bytes)), base) << "byte " << i;
        bytes[i] ^= 0x10;
    }
    uint8_t zeros[16] = {};
    // All the bytes are zero in both calls, so nothing but the length can separate the hashes. The
    // next line does the same for an empty input against a single zero byte.
    EXPECT_NE(VQ_Vulkan_HashBytes(1, zeros, 8), VQ_Vulkan_HashBytes(1, zeros, 16));
    EXPECT_NE(VQ_Vulkan_HashBytes(1, zeros, 0), VQ_Vulkan_HashBytes(1, zeros, 1));
    // The first argument is the starting value: the same bytes hashed from 1 and from 2 must
    // differ, so it has to enter the result.
    EXPECT_NE(VQ_Vulkan_HashBytes(1, bytes, 8), VQ_Vulkan_HashBytes(2, bytes, 8));
    // Chaining is order-sensitive: adding word 1 then 2 must not equal adding 2 then 1, as it
    // would with a plain sum or XOR.
    EXPECT_NE(VQ_Vulkan_HashWord(VQ_Vulkan_HashWord(0, 1), 2), VQ_Vulkan_HashWord(VQ_Vulkan_HashWord(0, 2), 1));
}

}  // namespace
