/*
 * Turns renderer error codes and Vulkan results into text and passes them to the engine log and to
 * one optional listener. VQ_Vulkan_Report hands its message to the engine's formatter, which asks
 * back for the code's text, while VQ_Vulkan_ReportDirect and VQ_Vulkan_Log write to the log
 * themselves. All three finish in Notify. The listener and its user pointer are the shared state,
 * guarded by one mutex.
 */
#include "renderer_vulkan/RendererVulkanErrors.h"

#include "core/Log.h"

#include <mutex>
#include <stdarg.h>
#include <stdio.h>

namespace {

// Indexed by code minus VQ_VKERR_ALLOCATE_COMMAND_BUFFERS, so the order must follow the error
// codes exactly, up to VQ_VKERR_FAILURE. An entry added or moved here without the same change to
// the codes shifts the text of those after it.
const char* const kErrorTexts[] = {
    "failed to allocate command buffers",
    "failed to allocate descriptor sets",
    "failed to reinitialize",
    "failed to begin command buffer",
    "failed to create memory allocator",
    "failed to create buffer",
    "failed to create command pool",
    "failed to create descriptor pool",
    "failed to create descriptor set layout",
    "failed to create device",
    "failed to create fence",
    "failed to create framebuffer",
    "failed to create graphics pipeline",
    "failed to create image",
    "failed to create image view",
    "failed to create instance",
    "failed to create pipeline cache",
    "failed to create pipeline layout",
    "failed to create render pass",
    "failed to create sampler",
    "failed to create semaphore",
    "failed to create shader module",
    "failed to create surface",
    "failed to create swapchain",
    "failed to end command buffer",
    "failed to enumerate device extensions, or not all required extensions are supported",
    "failed to enumerate instance extensions, or not all required extensions are supported",
    "failed to enumerate layers, or not all required layers are supported",
    "failed to enumerate physical devices",
    "failed to flush allocation",
    "failed to get fence status",
    "failed to get pipeline cache data",
    "failed to get surface capabilities",
    "failed to get surface formats",
    "failed to get surface present modes",
    "failed to get swapchain images",
    "failed to initialize platform",
    "failed to map memory",
    "failed to present a swapchain image to a queue",
    "failed to query queue families",
    "failed to query queue surface support",
    "failed to reset command pool",
    "failed to reset fences",
    "failed to submit work to a queue",
    "failed to acquire next swapchain image",
    "failed to wait for fences",
    "failed to wait for device idle",
    "failed to wait for queue idle",
    "failure",
};

// Result values are sparse and partly negative, so they are paired with names and searched instead
// of used as an index.
struct ResultName {
    int32_t value;
    const char* name;
};

// Values as the Vulkan headers define them.
const ResultName kResultNames[] = {
    {0, "Success"},
    {1, "NotReady"},
    {2, "Timeout"},
    {3, "EventSet"},
    {4, "EventReset"},
    {5, "Incomplete"},
    {-1, "ErrorOutOfHostMemory"},
    {-2, "ErrorOutOfDeviceMemory"},
    {-3, "ErrorInitializationFailed"},
    {-4, "ErrorDeviceLost"},
    {-5, "ErrorMemoryMapFailed"},
    {-6, "ErrorLayerNotPresent"},
    {-7, "ErrorExtensionNotPresent"},
    {-8, "ErrorFeatureNotPresent"},
    {-9, "ErrorIncompatibleDriver"},
    {-10, "ErrorTooManyObjects"},
    {-11, "ErrorFormatNotSupported"},
    {-12, "ErrorFragmentedPool"},
    {-13, "ErrorUnknown"},
    {-1000069000, "ErrorOutOfPoolMemory"},
    {-1000072003, "ErrorInvalidExternalHandle"},
    {-1000161000, "ErrorFragmentation"},
    {-1000257000, "ErrorInvalidOpaqueCaptureAddress"},
    {1000297000, "PipelineCompileRequired"},
    {-1000000000, "ErrorSurfaceLostKHR"},
    {-1000000001, "ErrorNativeWindowInUseKHR"},
    {1000001003, "SuboptimalKHR"},
    {-1000001004, "ErrorOutOfDateKHR"},
    {-1000003001, "ErrorIncompatibleDisplayKHR"},
    {-1000011001, "ErrorValidationFailedEXT"},
    {-1000012000, "ErrorInvalidShaderNV"},
    {-1000023000, "ErrorImageUsageNotSupportedKHR"},
    {-1000023001, "ErrorVideoPictureLayoutNotSupportedKHR"},
    {-1000023002, "ErrorVideoProfileOperationNotSupportedKHR"},
    {-1000023003, "ErrorVideoProfileFormatNotSupportedKHR"},
    {-1000023004, "ErrorVideoProfileCodecNotSupportedKHR"},
    {-1000023005, "ErrorVideoStdVersionNotSupportedKHR"},
    {-1000158000, "ErrorInvalidDrmFormatModifierPlaneLayoutEXT"},
    {-1000174001, "ErrorNotPermittedKHR"},
    {1000268000, "ThreadIdleKHR"},
    {1000268001, "ThreadDoneKHR"},
    {1000268002, "OperationDeferredKHR"},
    {1000268003, "OperationNotDeferredKHR"},
    {-1000338000, "ErrorCompressionExhaustedEXT"},
};

// Guards the two variables below together, so a listener is never called with another listener's
// user pointer.
std::mutex g_listener_lock;
vq_vulkan_log_listener_t g_listener = nullptr;
void* g_listener_user = nullptr;
// The lock is held during the callback. Calls to the listener therefore never overlap, and once
// VQ_Vulkan_SetLogListener returns the previous listener is no longer running. In turn, a listener
// must not log, report or set a listener through these functions, because the mutex is not
// recursive. The callers pass a buffer on their own stack, so a listener that keeps the text must
// copy it.
void Notify(int level, const char* text) {
    std::lock_guard<std::mutex> guard(g_listener_lock);
    if (g_listener) g_listener(level, text, g_listener_user);
}

// The engine's formatter writes the line (through the popup report in developer mode); it asks
// the renderer for the text of the code.
void RegisterErrorTexts() {
    // Only the first report registers the handler; threads that arrive meanwhile wait until it is
    // done.
    static std::once_flag once;
    std::call_once(once, [] { VQI_SetPlatformErrorTextHandler(&VQ_Vulkan_GetErrorText); });
}

}  // namespace

const char* VQ_Vulkan_GetErrorText(uint32_t code) {
    if (code == 0) return "no error";
    // Both ends are checked before the subtraction, so the index stays inside the table.
    if (code >= VQ_VKERR_ALLOCATE_COMMAND_BUFFERS && code <= VQ_VKERR_FAILURE)
        return kErrorTexts[code - VQ_VKERR_ALLOCATE_COMMAND_BUFFERS];
    return "unknown error";
}

// A linear search is enough for a path taken on errors. -4 gives "ErrorDeviceLost", and a value
// not in the table gives "Unknown". The strings are static, so callers need not free them.
const char* VQ_Vulkan_GetResultName(int32_t result) {
    for (const ResultName& entry : kResultNames)
        if (entry.value == result) return entry.name;
    return "Unknown";
}

// The detail goes before the final full stop: a result of -4 with object "x" ends the text in
// "vk::Result::ErrorDeviceLost (x).", two lines below the message. A null or empty object drops
// the brackets. Text too long for `out` is cut off but still terminated, provided `size` is not 0.
void VQ_Vulkan_FormatError(char* out, size_t size, uint32_t code, bool with_result, int32_t result,
                           const char* object) {
    // Stays empty without a result, so the last %s below adds nothing.
    char detail[4094] = "";
    if (with_result) {
        if (object && object[0])
            snprintf(detail, sizeof(detail), "\n\nvk::Result::%s (%s)", VQ_Vulkan_GetResultName(result), object);
        else
            snprintf(detail, sizeof(detail), "\n\nvk::Result::%s", VQ_Vulkan_GetResultName(result));
    }
    snprintf(out, size, "%s error: %s (0x%08X, platform error %i)%s.", "Vulkan Renderer", VQ_Vulkan_GetErrorText(code),
             code, 0, detail);
}

void VQ_Vulkan_Report(uint32_t code, int32_t result, const char* object) {
    // Has to come before the formatter runs, since the formatter gets the code's text through this
    // handler.
    RegisterErrorTexts();
    if (object && object[0])
        VQI_FormatPlatformError(code, "vk::Result::%s (%s)", VQ_Vulkan_GetResultName(result), object);
    else
        VQI_FormatPlatformError(code, "vk::Result::%s", VQ_Vulkan_GetResultName(result));
    // Built separately for the listener, because the formatter does its own logging; calling
    // VQ_Log here as well would log the error twice. The size leaves room for the full detail
    // buffer plus the message around it.
    char line[4400];
    VQ_Vulkan_FormatError(line, sizeof(line), code, true, result, object);
    Notify(2, line);
}

void VQ_Vulkan_ReportDirect(uint32_t code) {
    // A failed requirement check writes its line itself, without a Vulkan result.
    char line[512];
    VQ_Vulkan_FormatError(line, sizeof(line), code, false, 0, nullptr);
    // The finished line goes through "%s" so that a percent sign in it is not read as a
    // conversion.
    VQ_Log(2, "%s", line);
    Notify(2, line);
}

void VQ_Vulkan_Log(int level, const char* format, ...) {
    char line[4096];
    va_list args;
    va_start(args, format);
    // Cuts messages at 4095 characters. The arguments are expanded once, and the log and the
    // listener both get this same text.
    vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    VQ_Log(level, "%s", line);
    Notify(level, line);
}

// Replaces the former listener, as there is only one slot; null turns notification off. Waits for
// a callback in progress, after which the old user data is no longer used here.
void VQ_Vulkan_SetLogListener(vq_vulkan_log_listener_t listener, void* user) {
    std::lock_guard<std::mutex> guard(g_listener_lock);
    g_listener = listener;
    g_listener_user = user;
}
