/*
 * Turns what the Vulkan device and surface report into formats, sizes and modes, and packs render
 * state into compact keys and hashes. No function keeps state between calls: the constant cursor
 * and the running hashes belong to the caller, who passes them in each time. Some results fit
 * together: VQ_Vulkan_IsFeatureSupported reads the formats that VQ_Vulkan_ChooseDepthFormats
 * picked, and VQ_Vulkan_RenderPassKey packs the small codes of the two format-code functions. The
 * level check for compressed images builds on VQ_Vulkan_FullMipChain and VQ_Vulkan_LevelExtent,
 * and refuses the block size 0 that an unknown loader code gives.
 */
#include "renderer_vulkan/RendererVulkanChoices.h"

#include <string.h>

vq_vk_surface_format_choice_t VQ_Vulkan_ChooseSurfaceFormat(const VkSurfaceFormatKHR* formats, uint32_t count) {
    vq_vk_surface_format_choice_t choice;
    // These defaults stand when count is 0; the array is not read then.
    choice.format.format = VK_FORMAT_B8G8R8A8_UNORM;
    choice.format.colorSpace = VK_COLOR_SPACE_SRGB_NONLINEAR_KHR;
    // A lone UNDEFINED entry means the surface has no preferred format, so the default format
    // stays and only the colour space is taken over.
    if (count == 1 && formats[0].format == VK_FORMAT_UNDEFINED) {
        choice.format.colorSpace = formats[0].colorSpace;
    } else if (count > 0) {
        choice.format = formats[0];
        for (uint32_t i = 0; i < count; i++) {
            if (formats[i].format == VK_FORMAT_R8G8B8A8_UNORM || formats[i].format == VK_FORMAT_B8G8R8A8_UNORM) {
                choice.format = formats[i];
                break;
            }
        }
    }
    // VQ_Vulkan_ColorFormatCode has a code for both of these formats. If the swapchain had to fall
    // back to some other first entry, B8G8R8A8_UNORM stands in for it here, so keys built from
    // key_format still carry a non-zero colour code.
    choice.key_format =
        (choice.format.format == VK_FORMAT_R8G8B8A8_UNORM || choice.format.format == VK_FORMAT_B8G8R8A8_UNORM)
            ? choice.format.format
            : VK_FORMAT_B8G8R8A8_UNORM;
    return choice;
}

static uint32_t Clamp(uint32_t value, uint32_t low, uint32_t high) {
    if (value < low) return low;
    if (value > high) return high;
    return value;
}

VkExtent2D VQ_Vulkan_ChooseSwapchainExtent(const VkSurfaceCapabilitiesKHR& caps, uint32_t width, uint32_t height) {
    // A width of 0xFFFFFFFF is Vulkan's sign that the swapchain decides the surface size; any
    // other value has to be used as reported.
    if (caps.currentExtent.width != 0xFFFFFFFFu) return caps.currentExtent;
    VkExtent2D extent;
    extent.width = Clamp(width, caps.minImageExtent.width, caps.maxImageExtent.width);
    extent.height = Clamp(height, caps.minImageExtent.height, caps.maxImageExtent.height);
    return extent;
}

uint32_t VQ_Vulkan_ChooseSwapchainImageCount(const VkSurfaceCapabilitiesKHR& caps) {
    uint32_t count = caps.minImageCount > 3 ? caps.minImageCount : 3;
    // A maxImageCount of 0 means no upper limit, so it must not be taken as a cap. Minimum 2 and
    // maximum 0 give 3, minimum 4 and maximum 8 give 4, minimum 1 and maximum 2 give 2.
    if (caps.maxImageCount != 0 && caps.maxImageCount < count) count = caps.maxImageCount;
    return count;
}

VkCompositeAlphaFlagBitsKHR VQ_Vulkan_ChooseCompositeAlpha(VkCompositeAlphaFlagsKHR supported) {
    // The loop ends when the set bit is shifted out of the 32-bit value and leaves 0. Opaque is
    // bit 0, so it wins whenever it is supported; a mask of 0xA gives 0x2.
    for (uint32_t bit = 1; bit != 0; bit <<= 1)
        if (supported & bit) return static_cast<VkCompositeAlphaFlagBitsKHR>(bit);
    return VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
}

VkPresentModeKHR VQ_Vulkan_ChoosePresentMode(const VkPresentModeKHR* modes, uint32_t count, int32_t interval) {
    if (interval == 0)
        for (uint32_t i = 0; i < count; i++)
            if (modes[i] == VK_PRESENT_MODE_IMMEDIATE_KHR) return VK_PRESENT_MODE_IMMEDIATE_KHR;
    // Vulkan requires every presentable surface to support FIFO, so it needs no search in the
    // list.
    return VK_PRESENT_MODE_FIFO_KHR;
}

vq_vk_depth_formats_t VQ_Vulkan_ChooseDepthFormats(bool d24_s8, bool x8_d24, bool d32) {
    vq_vk_depth_formats_t formats;
    // The format without stencil wins when both 24-bit formats are available.
    formats.depth24 =
        x8_d24 ? VK_FORMAT_X8_D24_UNORM_PACK32 : (d24_s8 ? VK_FORMAT_D24_UNORM_S8_UINT : VK_FORMAT_UNDEFINED);
    formats.depth32 = d32 ? VK_FORMAT_D32_SFLOAT : VK_FORMAT_UNDEFINED;
    if (formats.depth32 != VK_FORMAT_UNDEFINED)
        formats.swapchain = formats.depth32;
    else if (formats.depth24 != VK_FORMAT_UNDEFINED)
        formats.swapchain = formats.depth24;
    else
        formats.swapchain = VK_FORMAT_D16_UNORM;
    return formats;
}

bool VQ_Vulkan_IsFeatureSupported(int32_t id, const vq_vk_depth_formats_t& formats) {
    switch (id) {
        case 1:
        case 4:
        case 5:
        case 6:
        case 7:
            return true;
        case 2:
            return formats.depth24 != VK_FORMAT_UNDEFINED;
        case 3:
            return formats.depth32 != VK_FORMAT_UNDEFINED;
        default:
            return false;
    }
}

VkImageAspectFlags VQ_Vulkan_DepthAspect(VkFormat format) {
    VkImageAspectFlags aspect = VK_IMAGE_ASPECT_DEPTH_BIT;
    // Of the formats VQ_Vulkan_ChooseDepthFormats can return, only this one has stencil bits;
    // X8_D24 merely pads its depth to 32 bits.
    if (format == VK_FORMAT_D24_UNORM_S8_UINT) aspect |= VK_IMAGE_ASPECT_STENCIL_BIT;
    return aspect;
}

int32_t VQ_Vulkan_ChooseQueueFamily(const VkQueueFamilyProperties* families, uint32_t count, const bool* present) {
    int32_t chosen = -1;
    for (uint32_t i = 0; i < count; i++) {
        if (!(families[i].queueFlags & VK_QUEUE_GRAPHICS_BIT) || families[i].queueCount == 0) continue;
        if (present && !present[i]) continue;
        // There is no break, so a later match replaces an earlier one: if families 0 and 2 both
        // qualify, the result is 2.
        chosen = static_cast<int32_t>(i);
    }
    return chosen;
}

// The pointers stored in `enabled` come from `wanted`, not from `available`, so the wanted strings
// must live as long as the list is used. A missing required name does not stop the loop, and the
// later names are still looked up and added.
bool VQ_Vulkan_CheckWantedNames(const char* const* available, uint32_t available_count,
                                const vq_vk_wanted_name_t* wanted, uint32_t wanted_count, const char** enabled,
                                uint32_t max, uint32_t* enabled_count) {
    bool complete = true;
    *enabled_count = 0;
    for (uint32_t w = 0; w < wanted_count; w++) {
        bool found = false;
        for (uint32_t a = 0; a < available_count && !found; a++) found = strcmp(available[a], wanted[w].name) == 0;
        if (found) {
            if (*enabled_count < max) enabled[(*enabled_count)++] = wanted[w].name;
        } else if (!wanted[w].optional) {
            complete = false;
        }
    }
    return complete;
}

// Codes must stay within 0..7, since VQ_Vulkan_RenderPassKey gives each one three bits. UNDEFINED
// and unlisted formats share code 0.
uint32_t VQ_Vulkan_ColorFormatCode(VkFormat format) {
    switch (format) {
        case VK_FORMAT_R16_SFLOAT:
            return 1;
        case VK_FORMAT_R16G16B16A16_SFLOAT:
            return 2;
        case VK_FORMAT_R32_SFLOAT:
            return 3;
        case VK_FORMAT_R8G8B8A8_UNORM:
            return 4;
        case VK_FORMAT_B8G8R8A8_UNORM:
            return 5;
        default:
            return 0;
    }
}

uint32_t VQ_Vulkan_DepthFormatCode(VkFormat format) {
    switch (format) {
        case VK_FORMAT_D16_UNORM:
            return 1;
        case VK_FORMAT_X8_D24_UNORM_PACK32:
            return 2;
        case VK_FORMAT_D32_SFLOAT:
            return 3;
        case VK_FORMAT_D24_UNORM_S8_UINT:
            // Shares code 2 with X8_D24. VQ_Vulkan_ChooseDepthFormats returns at most one of the
            // two as depth24, so the formats of one such choice still have distinct codes.
            return 2;
        default:
            return 0;
    }
}

// Each colour slot takes six bits: format code in bits 0-2, load operation in 3-4, store operation
// in 5. The four slots fill bits 0-23, then come the depth code in 24-26, its load operation in
// 27-28 and its store operation in 29. B8G8R8A8_UNORM (5) with CLEAR (1) and STORE (0) makes 5 | 8
// = 13, which in slot 1 becomes 13 << 6 = 832. The operations of an unused slot are packed too, so
// fill them in the same way every time.
uint32_t VQ_Vulkan_RenderPassKey(const vq_vk_attachment_desc_t& desc) {
    uint32_t key = 0;
    for (uint32_t i = 0; i < 4; i++) {
        uint32_t field = VQ_Vulkan_ColorFormatCode(desc.color[i]) |
                         (static_cast<uint32_t>(desc.color_load[i]) & 3) << 3 |
                         (static_cast<uint32_t>(desc.color_store[i]) & 1) << 5;
        key |= field << (6 * i);
    }
    key |= VQ_Vulkan_DepthFormatCode(desc.depth) << 24;
    key |= (static_cast<uint32_t>(desc.depth_load) & 3) << 27;
    key |= (static_cast<uint32_t>(desc.depth_store) & 1) << 29;
    return key;
}

uint32_t VQ_Vulkan_PlaceConstants(vq_vk_constant_cursor_t* cursor, uint32_t size, uint32_t alignment) {
    // The first test keeps the unsigned subtraction from wrapping should rounding have pushed the
    // offset past the chunk's end. With the offset at 0xFFF00, 0x100 bytes are left, so a request
    // for 0x200 goes to offset 0 of the next chunk. Callers must therefore read cursor->chunk
    // after the call, not before.
    if (cursor->offset > VQ_VK_CONSTANT_CHUNK_SIZE || VQ_VK_CONSTANT_CHUNK_SIZE - cursor->offset < size) {
        cursor->offset = 0;
        cursor->chunk++;
    }
    uint32_t placed = cursor->offset;
    uint32_t end = placed + size;
    // The end is rounded rather than the start, so the next placement begins aligned; this relies
    // on the cursor starting aligned and on the same alignment each time. Offset 256, size 100 and
    // alignment 256 return 256 and move the cursor from 356 up to 512.
    if (alignment > 1) end = (end + alignment - 1) / alignment * alignment;
    cursor->offset = end;
    return placed;
}

uint32_t VQ_Vulkan_RingConstantRange(uint32_t size, uint32_t maximum) {
    if (size == 0 || size > maximum) return maximum;
    const uint32_t rounded = (size + 255u) / 256u * 256u;
    // A size of 300 becomes 512. The cap matters when `maximum` is not a multiple of 256 and
    // rounding up would pass it.
    return rounded < maximum ? rounded : maximum;
}

VkSubpassDependency VQ_Vulkan_RenderPassDependency() {
    VkSubpassDependency dependency = {};
    dependency.srcSubpass = VK_SUBPASS_EXTERNAL;
    dependency.dstSubpass = 0;
    // Depth is touched in both the early and the late fragment tests, so both stages are named
    // beside colour output.
    dependency.srcStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT |
                              VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT;
    dependency.dstStageMask = dependency.srcStageMask;
    // Only writes are listed on the source side, because earlier reads leave no data to make
    // available.
    dependency.srcAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
    dependency.dstAccessMask = VK_ACCESS_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT |
                               VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT |
                               VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
    return dependency;
}

// Counts the bits of the longer side, one level per halving: 640 x 480 gives 10, since 640 needs
// ten bits.
uint32_t VQ_Vulkan_FullMipChain(uint32_t width, uint32_t height) {
    uint32_t side = width > height ? width : height;
    uint32_t levels = 0;
    while (side) {
        levels++;
        side >>= 1;
    }
    return levels;
}

uint32_t VQ_Vulkan_LevelExtent(uint32_t side, uint32_t level) {
    // Shifting a 32-bit value by 32 or more is undefined in C++, hence the guard. Side 5 gives 2
    // at level 1 and 1 from level 2 on.
    uint32_t extent = level < 32 ? side >> level : 0;
    return extent ? extent : 1;
}

// The order of the values matters, and a single value is returned unmixed.
uint32_t VQ_Vulkan_HashValues(const uint32_t* values, uint32_t count) {
    if (count == 0) return 0;
    uint32_t h = values[0];
    for (uint32_t i = 1; i < count; i++) {
        uint32_t k = values[i] * 0xCC9E2D51u;
        k = (k << 15 | k >> 17) * 0x1B873593u;
        h ^= k;
        h = (h << 13 | h >> 19) * 5 + 0xE6546B64u;
    }
    return h;
}

// Both multipliers are odd and the rotation loses no bits, so from the same starting hash two
// different values always give different results.
uint64_t VQ_Vulkan_HashWord(uint64_t hash, uint64_t value) {
    // One round of xxHash64's accumulator step.
    hash += value * 0xC2B2AE3D27D4EB4Full;
    hash = (hash << 31 | hash >> 33) * 0x9E3779B185EBCA87ull;
    return hash;
}

uint64_t VQ_Vulkan_HashBytes(uint64_t hash, const void* data, size_t size) {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    size_t words = size / 8;
    for (size_t i = 0; i < words; i++) {
        uint64_t value;
        // memcpy reads the word without requiring `data` to be 8-byte aligned.
        memcpy(&value, bytes + 8 * i, 8);
        hash = VQ_Vulkan_HashWord(hash, value);
    }
    uint64_t tail = 0;
    memcpy(&tail, bytes + 8 * words, size - 8 * words);
    // The 0 to 7 left-over bytes are padded with zeros, and the low byte of the size goes into the
    // top byte, so that data ending in zeros differs from the same data without them. For 20
    // bytes, two whole words are mixed, then four tail bytes with 20 in the top byte. This last
    // round runs even when no bytes are left over.
    return VQ_Vulkan_HashWord(hash, tail ^ static_cast<uint64_t>(size) << 56);
}

float VQ_Vulkan_ChooseMaxAnisotropy(bool offered, float limit, VkPhysicalDeviceType type) {
    // Written as a negated comparison so that a NaN limit also ends up as 0.
    if (!offered || type == VK_PHYSICAL_DEVICE_TYPE_CPU || !(limit > 0.0f)) return 0.0f;
    return limit < 8.0f ? limit : 8.0f;
}

uint32_t VQ_Vulkan_SamplerKey(int32_t u, int32_t v, int32_t w, int32_t mag, int32_t min, int32_t mip, bool compare) {
    // Maps 1..4 to 0..3; the mask keeps any other value from spilling into the neighbouring
    // fields.
    auto two = [](int32_t value) { return static_cast<uint32_t>(value - 1) & 3u; };
    uint32_t key = two(u) | two(v) << 2 | two(w) << 4;
    // One anisotropic filter makes the other two irrelevant to the key, so all such mixtures share
    // it. Without one, u 1, v 2, w 1, mag 2, min 2, mip 1 give 4 | 64 | 128 = 196.
    if (mag == 3 || min == 3 || mip == 3)
        key |= 1u << 9;
    else
        key |= (static_cast<uint32_t>(mag - 1) & 1u) << 6 | (static_cast<uint32_t>(min - 1) & 1u) << 7 |
               (static_cast<uint32_t>(mip - 1) & 1u) << 8;
    if (compare) key |= 1u << 10;
    return key;
}

VkPipelineColorBlendAttachmentState VQ_Vulkan_BlendAttachment(int32_t mode, bool write) {
    VkPipelineColorBlendAttachmentState state = {};
    state.colorWriteMask = write ? VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT | VK_COLOR_COMPONENT_B_BIT |
                                       VK_COLOR_COMPONENT_A_BIT
                                 : 0;
    struct Row {
        VkBlendFactor src, dst;
        VkBlendOp op;
    };
    // Indexed directly by mode. Rows 0 and 3 are never read, because those modes return early, but
    // they keep the later rows at their index.
    static const Row rows[9] = {
        {VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_ZERO, VK_BLEND_OP_ADD},  // NULL: off
        {VK_BLEND_FACTOR_SRC_ALPHA, VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA, VK_BLEND_OP_ADD},
        {VK_BLEND_FACTOR_SRC_ALPHA, VK_BLEND_FACTOR_ONE, VK_BLEND_OP_ADD},
        {VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_ZERO, VK_BLEND_OP_ADD},  // REPLACE: off
        {VK_BLEND_FACTOR_SRC_ALPHA, VK_BLEND_FACTOR_ONE, VK_BLEND_OP_REVERSE_SUBTRACT},
        {VK_BLEND_FACTOR_DST_COLOR, VK_BLEND_FACTOR_ZERO, VK_BLEND_OP_ADD},
        {VK_BLEND_FACTOR_DST_COLOR, VK_BLEND_FACTOR_SRC_COLOR, VK_BLEND_OP_ADD},
        {VK_BLEND_FACTOR_DST_COLOR, VK_BLEND_FACTOR_ONE, VK_BLEND_OP_ADD},
        {VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA, VK_BLEND_OP_ADD},
    };
    // The zeroed state already has blending disabled, while the write mask set above still
    // applies.
    if (mode <= 0 || mode == 3 || mode > 8) return state;
    state.blendEnable = VK_TRUE;
    state.srcColorBlendFactor = rows[mode].src;
    state.dstColorBlendFactor = rows[mode].dst;
    state.colorBlendOp = rows[mode].op;
    // Alpha blends the same way in every enabled mode, whatever the colour row says: source 0.5
    // over 0.25 gives 0.5 * 0.5 + 0.25 = 0.5.
    state.srcAlphaBlendFactor = VK_BLEND_FACTOR_SRC_ALPHA;
    state.dstAlphaBlendFactor = VK_BLEND_FACTOR_ONE;
    state.alphaBlendOp = VK_BLEND_OP_ADD;
    return state;
}

// Semantics are single bits and one is expected per call; a combination such as 1 | 2 falls to the
// default. `bytes` is written on every path and must not be null.
VkFormat VQ_Vulkan_VertexFormat(int32_t semantic, uint32_t* bytes) {
    switch (semantic) {
        case 1:   // POSITION
        case 8:   // NORMAL
        case 32:  // TANGENT
        case 64:  // BITANGENT
            *bytes = 12;
            return VK_FORMAT_R32G32B32_SFLOAT;
        case 4:   // TEXTURE_COORDINATE_0
        case 16:  // TEXTURE_COORDINATE_1
            *bytes = 8;
            return VK_FORMAT_R32G32_SFLOAT;
        case 2:  // COLOR
            *bytes = 4;
            return VK_FORMAT_B8G8R8A8_UNORM;
        case 128:  // 4_BONE_INDICES
            *bytes = 4;
            return VK_FORMAT_R8G8B8A8_UINT;
        case 256:  // 4_BONE_WEIGHTS
            *bytes = 16;
            return VK_FORMAT_R32G32B32A32_SFLOAT;
        default:
            *bytes = 0;
            return VK_FORMAT_UNDEFINED;
    }
}

VkFormat VQ_Vulkan_LoaderFormat(int32_t code, bool bc, bool etc2) {
    switch (code) {
        case 1:
            return bc ? VK_FORMAT_BC1_RGB_UNORM_BLOCK : VK_FORMAT_UNDEFINED;
        case 2:
            return bc ? VK_FORMAT_BC3_UNORM_BLOCK : VK_FORMAT_UNDEFINED;
        case 3:
            return etc2 ? VK_FORMAT_ETC2_R8G8B8_UNORM_BLOCK : VK_FORMAT_UNDEFINED;
        case 4:
            return etc2 ? VK_FORMAT_ETC2_R8G8B8A8_UNORM_BLOCK : VK_FORMAT_UNDEFINED;
        default:
            return VK_FORMAT_UNDEFINED;
    }
}

// Depends on the code alone, not on whether the device supports the format.
uint32_t VQ_Vulkan_LoaderBlockBytes(int32_t code) {
    switch (code) {
        case 1:
        case 3:
            return 8;
        case 2:
        case 4:
            return 16;
        default:
            return 0;
    }
}

bool VQ_Vulkan_CheckLoaderLevels(uint32_t width, uint32_t height, uint32_t levels, uint32_t block_bytes,
                                 uint64_t data_size, const uint64_t* offsets, const uint32_t* sizes) {
    if (levels == 0 || levels > VQ_VK_MAX_MIP_LEVELS || levels > VQ_Vulkan_FullMipChain(width, height)) return false;
    // Must come before the loop, which takes offsets modulo block_bytes.
    if (block_bytes == 0) return false;
    for (uint32_t i = 0; i < levels; i++) {
        // Partial blocks count as whole ones: a 10 x 10 level has 3 x 3 blocks, or 72 bytes at 8
        // bytes each.
        uint64_t blocks_x = (VQ_Vulkan_LevelExtent(width, i) + 3) / 4;
        uint64_t blocks_y = (VQ_Vulkan_LevelExtent(height, i) + 3) / 4;
        uint64_t read = blocks_x * blocks_y * block_bytes;
        // Ruling out offsets beyond data_size first keeps the subtractions below from wrapping.
        // Comparing with the remaining bytes also avoids an offset + size sum that could overflow.
        if (offsets[i] % block_bytes != 0 || offsets[i] > data_size) return false;
        if (sizes[i] > data_size - offsets[i] || read > data_size - offsets[i]) return false;
    }
    return true;
}
