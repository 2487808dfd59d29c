// The choices the renderer makes from what the device and the surface report, as pure
// functions of those reports so that each rule can be checked against made-up tables.
#pragma once

#ifndef VK_NO_PROTOTYPES
#define VK_NO_PROTOTYPES
#endif
#include <vulkan/vulkan.h>

#include <stdint.h>

struct vq_vk_surface_format_choice_t {
    VkSurfaceFormatKHR format;  // what the swapchain is made with
    VkFormat key_format;        // the colour format used in render-pass keys
};

// One UNDEFINED entry: B8G8R8A8_UNORM with that entry's colour space; else the first
// R8G8B8A8_UNORM or B8G8R8A8_UNORM entry; else the first entry.
vq_vk_surface_format_choice_t VQ_Vulkan_ChooseSurfaceFormat(const VkSurfaceFormatKHR* formats, uint32_t count);

// The surface's current extent unless its width is 0xFFFFFFFF; then the requested size clamped
// between the minimum and maximum image extents.
VkExtent2D VQ_Vulkan_ChooseSwapchainExtent(const VkSurfaceCapabilitiesKHR& caps, uint32_t width, uint32_t height);

// Three images, or the minimum when it is higher; never above a non-zero maximum.
uint32_t VQ_Vulkan_ChooseSwapchainImageCount(const VkSurfaceCapabilitiesKHR& caps);

// The lowest supported composite-alpha bit (opaque when none is set).
VkCompositeAlphaFlagBitsKHR VQ_Vulkan_ChooseCompositeAlpha(VkCompositeAlphaFlagsKHR supported);

// FIFO, except IMMEDIATE for interval 0 when the surface offers it.
VkPresentModeKHR VQ_Vulkan_ChoosePresentMode(const VkPresentModeKHR* modes, uint32_t count, int32_t interval);

struct vq_vk_depth_formats_t {
    VkFormat depth24;    // X8_D24_UNORM_PACK32, D24_UNORM_S8_UINT or UNDEFINED
    VkFormat depth32;    // D32_SFLOAT or UNDEFINED
    VkFormat swapchain;  // depth32, else depth24, else D16_UNORM
};
// Each flag: the format's optimal tiling has the depth/stencil attachment feature.
vq_vk_depth_formats_t VQ_Vulkan_ChooseDepthFormats(bool d24_s8, bool x8_d24, bool d32);

// Render-target kinds the device can make: 1 and 4..7 always, 2 with a 24-bit depth format,
// 3 with the 32-bit float one; 0 and anything above 7 never.
bool VQ_Vulkan_IsFeatureSupported(int32_t id, const vq_vk_depth_formats_t& formats);

// Aspect of a depth image in barriers and attachment views (stencil too when the format has it).
VkImageAspectFlags VQ_Vulkan_DepthAspect(VkFormat format);

// The last family with the graphics bit and presentation support (`present` null: no surface,
// every graphics family qualifies); -1 when none.
int32_t VQ_Vulkan_ChooseQueueFamily(const VkQueueFamilyProperties* families, uint32_t count, const bool* present);

struct vq_vk_wanted_name_t {
    const char* name;
    bool optional;
};
// Adds every available wanted name to `enabled` (up to max, count in *enabled_count); returns
// false when a required name is missing.
bool VQ_Vulkan_CheckWantedNames(const char* const* available, uint32_t available_count,
                                const vq_vk_wanted_name_t* wanted, uint32_t wanted_count, const char** enabled,
                                uint32_t max, uint32_t* enabled_count);

// Render-pass key of an attachment description (format codes and load/store operations).
struct vq_vk_attachment_desc_t {
    VkFormat color[4];  // UNDEFINED = no attachment
    VkAttachmentLoadOp color_load[4];
    VkAttachmentStoreOp color_store[4];
    VkFormat depth;
    VkAttachmentLoadOp depth_load;
    VkAttachmentStoreOp depth_store;
};
uint32_t VQ_Vulkan_ColorFormatCode(VkFormat format);
uint32_t VQ_Vulkan_DepthFormatCode(VkFormat format);
uint32_t VQ_Vulkan_RenderPassKey(const vq_vk_attachment_desc_t& desc);

// The dependency every render pass starts with. The back buffer's depth image is shared by the
// frames in flight and a target may be drawn again by the next frame, so a pass's attachment
// reads and writes wait for earlier passes' attachment writes (colour and depth).
VkSubpassDependency VQ_Vulkan_RenderPassDependency();

// The per-frame constant ring: chunks of 1 MiB, allocations aligned to the device's minimum
// uniform-buffer offset alignment.
static const uint32_t VQ_VK_CONSTANT_CHUNK_SIZE = 0x100000;
struct vq_vk_constant_cursor_t {
    uint32_t chunk;   // current chunk
    uint32_t offset;  // next free byte in it
};
// Places `size` bytes: returns the offset inside chunk `cursor->chunk` (moving to the next
// chunk when the rest of the current one is too small) and advances the cursor.
uint32_t VQ_Vulkan_PlaceConstants(vq_vk_constant_cursor_t* cursor, uint32_t size, uint32_t alignment);
// The descriptor range of `size` constant bytes in the ring: the size rounded up to 256 bytes, at
// most `maximum`; the whole `maximum` for an unknown (0) size. A CPU device copies a bound range
// whole into each draw's state whenever its contents or offset change: 64 KiB ranges for blocks of
// a few hundred bytes made that copy, and the memory behind it, most of a frame on lavapipe.
uint32_t VQ_Vulkan_RingConstantRange(uint32_t size, uint32_t maximum);

// Mip levels: at most 15, and never more than the full chain of the extent.
static const uint32_t VQ_VK_MAX_MIP_LEVELS = 15;
// Levels of the full chain down to 1 x 1: floor(log2(max(width, height))) + 1 (0 for an empty extent).
uint32_t VQ_Vulkan_FullMipChain(uint32_t width, uint32_t height);
// Extent of `level` of a side: max(side >> level, 1).
uint32_t VQ_Vulkan_LevelExtent(uint32_t side, uint32_t level);

// Hash of descriptor-set contents (sampler keys or texture ids): the first value, then the
// MurmurHash3 32-bit block step for each following one, no finalisation.
uint32_t VQ_Vulkan_HashValues(const uint32_t* values, uint32_t count);

// 64-bit running hash of a frame's recorded work: `value` mixed into `hash`, and `size` bytes
// mixed into `hash`. Fast rather than strong: a change of any byte changes the result.
uint64_t VQ_Vulkan_HashWord(uint64_t hash, uint64_t value);
uint64_t VQ_Vulkan_HashBytes(uint64_t hash, const void* data, size_t size);

// Largest anisotropy of the samplers (0 leaves anisotropic filtering off): min(limit, 8) when the
// device offers the samplerAnisotropy feature, 0 without it and on a CPU device. A CPU device's
// anisotropic filter walks the pixel's whole footprint at the texture's base level when it has no
// smaller levels: a wall seen almost edge-on cost seconds a frame.
float VQ_Vulkan_ChooseMaxAnisotropy(bool offered, float limit, VkPhysicalDeviceType type);

// Packed sampler key (11 bits): bits 0-1 U - 1, 2-3 V - 1, 4-5 W - 1; bit 9 alone when any filter
// is 3 (anisotropic), else bit 6 mag - 1, bit 7 min - 1, bit 8 mip - 1; bit 10 comparison.
uint32_t VQ_Vulkan_SamplerKey(int32_t u, int32_t v, int32_t w, int32_t mag, int32_t min, int32_t mip, bool compare);

// Colour-blend state of a blend mode (vq_blend_mode_t); NULL, REPLACE and unknown modes blend off.
// `write` enables all four channels.
VkPipelineColorBlendAttachmentState VQ_Vulkan_BlendAttachment(int32_t mode, bool write);

// Vertex attribute format and size of a vertex-input semantic (ShaderTool::VertexSemantic);
// UNDEFINED and 0 for anything else.
VkFormat VQ_Vulkan_VertexFormat(int32_t semantic, uint32_t* bytes);

// Image format of an image loader's compressed format code (1 BC1, 2 BC3, 3 ETC2 RGB, 4 ETC2
// RGBA) when the device's matching feature is on; UNDEFINED otherwise.
VkFormat VQ_Vulkan_LoaderFormat(int32_t code, bool bc, bool etc2);

// Bytes of one 4 x 4 block of a loader format code (8 or 16; 0 for an unknown code).
uint32_t VQ_Vulkan_LoaderBlockBytes(int32_t code);
// Level table of an image loader, checked before anything is created: 1..15 levels, no more than
// the full chain; every level's offset + size, and offset + the bytes its copy reads, inside the
// data; offsets on block boundaries. `offsets`/`sizes` hold `levels` entries.
bool VQ_Vulkan_CheckLoaderLevels(uint32_t width, uint32_t height, uint32_t levels, uint32_t block_bytes,
                                 uint64_t data_size, const uint64_t* offsets, const uint32_t* sizes);
