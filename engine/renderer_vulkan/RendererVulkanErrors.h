// Error codes of the Vulkan renderer, their texts, and the one place renderer lines reach the log.
#pragma once

#include <stddef.h>
#include <stdint.h>

// Category 4 in the upper 16 bits, the error number below.
enum vq_vulkan_error_t : uint32_t {
    VQ_VKERR_ALLOCATE_COMMAND_BUFFERS = 0x00040000,
    VQ_VKERR_ALLOCATE_DESCRIPTOR_SETS = 0x00040001,
    VQ_VKERR_REINITIALIZE = 0x00040002,
    VQ_VKERR_BEGIN_COMMAND_BUFFER = 0x00040003,
    VQ_VKERR_CREATE_ALLOCATOR = 0x00040004,
    VQ_VKERR_CREATE_BUFFER = 0x00040005,
    VQ_VKERR_CREATE_COMMAND_POOL = 0x00040006,
    VQ_VKERR_CREATE_DESCRIPTOR_POOL = 0x00040007,
    VQ_VKERR_CREATE_DESCRIPTOR_SET_LAYOUT = 0x00040008,
    VQ_VKERR_CREATE_DEVICE = 0x00040009,
    VQ_VKERR_CREATE_FENCE = 0x0004000A,
    VQ_VKERR_CREATE_FRAMEBUFFER = 0x0004000B,
    VQ_VKERR_CREATE_GRAPHICS_PIPELINE = 0x0004000C,
    VQ_VKERR_CREATE_IMAGE = 0x0004000D,
    VQ_VKERR_CREATE_IMAGE_VIEW = 0x0004000E,
    VQ_VKERR_CREATE_INSTANCE = 0x0004000F,
    VQ_VKERR_CREATE_PIPELINE_CACHE = 0x00040010,
    VQ_VKERR_CREATE_PIPELINE_LAYOUT = 0x00040011,
    VQ_VKERR_CREATE_RENDER_PASS = 0x00040012,
    VQ_VKERR_CREATE_SAMPLER = 0x00040013,
    VQ_VKERR_CREATE_SEMAPHORE = 0x00040014,
    VQ_VKERR_CREATE_SHADER_MODULE = 0x00040015,
    VQ_VKERR_CREATE_SURFACE = 0x00040016,
    VQ_VKERR_CREATE_SWAPCHAIN = 0x00040017,
    VQ_VKERR_END_COMMAND_BUFFER = 0x00040018,
    VQ_VKERR_DEVICE_EXTENSIONS = 0x00040019,
    VQ_VKERR_INSTANCE_EXTENSIONS = 0x0004001A,
    VQ_VKERR_LAYERS = 0x0004001B,
    VQ_VKERR_PHYSICAL_DEVICES = 0x0004001C,
    VQ_VKERR_FLUSH_ALLOCATION = 0x0004001D,
    VQ_VKERR_FENCE_STATUS = 0x0004001E,
    VQ_VKERR_PIPELINE_CACHE_DATA = 0x0004001F,
    VQ_VKERR_SURFACE_CAPABILITIES = 0x00040020,
    VQ_VKERR_SURFACE_FORMATS = 0x00040021,
    VQ_VKERR_SURFACE_PRESENT_MODES = 0x00040022,
    VQ_VKERR_SWAPCHAIN_IMAGES = 0x00040023,
    VQ_VKERR_INITIALIZE_PLATFORM = 0x00040024,
    VQ_VKERR_MAP_MEMORY = 0x00040025,
    VQ_VKERR_PRESENT = 0x00040026,
    VQ_VKERR_QUEUE_FAMILIES = 0x00040027,
    VQ_VKERR_QUEUE_SURFACE_SUPPORT = 0x00040028,
    VQ_VKERR_RESET_COMMAND_POOL = 0x00040029,
    VQ_VKERR_RESET_FENCES = 0x0004002A,
    VQ_VKERR_SUBMIT = 0x0004002B,
    VQ_VKERR_ACQUIRE = 0x0004002C,
    VQ_VKERR_WAIT_FENCES = 0x0004002D,
    VQ_VKERR_WAIT_DEVICE_IDLE = 0x0004002E,
    VQ_VKERR_WAIT_QUEUE_IDLE = 0x0004002F,
    VQ_VKERR_FAILURE = 0x00040030,
};

// "no error" for 0, "unknown error" for a code not in the table.
const char* VQ_Vulkan_GetErrorText(uint32_t code);

// The Vulkan result as its enumerant name without VK_, in mixed case ("SuboptimalKHR");
// "Unknown" for any other value.
const char* VQ_Vulkan_GetResultName(int32_t result);

// Formats the renderer's error line into `out`:
// "Vulkan Renderer error: <text> (0x%08X, platform error 0)" then, when `with_result` is set,
// two line breaks and "vk::Result::<name>" or "vk::Result::<name> (<object>)"; then ".".
void VQ_Vulkan_FormatError(char* out, size_t size, uint32_t code, bool with_result, int32_t result, const char* object);

// Reports a failed Vulkan call at level 2 (see VQ_Vulkan_FormatError).
void VQ_Vulkan_Report(uint32_t code, int32_t result, const char* object = nullptr);
// The error line without a Vulkan result (failed requirement checks).
void VQ_Vulkan_ReportDirect(uint32_t code);

// Every renderer line goes through here: to the engine log (VQ_Log, or the engine's platform-error
// formatter for reports), and to the listener when one is set (tests read the lines through it).
void VQ_Vulkan_Log(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
typedef void (*vq_vulkan_log_listener_t)(int level, const char* text, void* user);
void VQ_Vulkan_SetLogListener(vq_vulkan_log_listener_t listener, void* user);
