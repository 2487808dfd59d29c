// Instance, device and swapchain of the Vulkan renderer: everything outside the frame.
#include "renderer_vulkan/RendererImplementationVulkan.h"

#include "renderer_vulkan/RendererVulkanErrors.h"

#include "core/EngineFlags.h"

#include <string.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Goes into the instance's application info when the constructor is given a null name.
const char* const kDefaultApplicationName = "Velqo";
// Blocks of this size and more get a mapping of their own (the C library's starting threshold).
const int kLargeBlockBytes = 128 * 1024;

// On a CPU device images are host memory the driver takes from malloc. The C library raises its
// mapping threshold whenever a mapped block is freed, so after the first swapchain re-creation the
// next images come from the heap, where small blocks made in between pin the space they leave:
// each re-creation kept most of its images' size resident. With the threshold fixed, every large
// block lives in its own mapping, and freeing it gives the memory back.
void KeepLargeBlocksInOwnMappings() {
#if defined(__GLIBC__)
    // Applies to the whole process, not to the driver's blocks alone. Setting the value by hand is
    // what stops glibc from adjusting it; with other C libraries this function does nothing.
    mallopt(M_MMAP_THRESHOLD, kLargeBlockBytes);
#endif
}

// Enumeration with the count-then-fill pattern, repeated while the list grows underneath.
template <typename T, typename Call>
VkResult Enumerate(std::vector<T>* out, Call call) {
    // `call` is run with a null array to learn the count, then with room for that many.
    // VK_INCOMPLETE from the second run means that the list grew in between, so both are repeated.
    // Callers have to test the result before they use `out`.
    VkResult result;
    do {
        uint32_t count = 0;
        result = call(&count, static_cast<T*>(nullptr));
        if (result != VK_SUCCESS) return result;
        out->resize(count);
        result = call(&count, out->data());
        // The second call writes back how many entries it filled. If 5 were announced and 4
        // delivered, this drops the empty fifth.
        out->resize(count);
    } while (result == VK_INCOMPLETE);
    return result;
}

}  // namespace

const char* RendererImplementationVulkan::GetErrorText(uint32_t code) { return VQ_Vulkan_GetErrorText(code); }

// A constructor has no result to return, so a failure here leaves `instance_` null and Init then
// refuses to start.
RendererImplementationVulkan::RendererImplementationVulkan(const vq_host_window_t* window, const char* application_name)
    : window_(window) {
    // -1 stands apart from frame 0, the value Shutdown gives the frame counter.
    for (FrameContext& context : contexts_) context.submitted_frame = -1;
    stats_.last_waited_frame = -1;
    if (!CreateInstance(application_name ? application_name : kDefaultApplicationName)) {
        if (instance_ != VK_NULL_HANDLE && vki_.vkDestroyInstance) vki_.vkDestroyInstance(instance_, nullptr);
        instance_ = VK_NULL_HANDLE;
    }
}

RendererImplementationVulkan::~RendererImplementationVulkan() {
    // The device and the surface were made from the instance and have to be gone before it is
    // destroyed.
    Shutdown();
    if (instance_ != VK_NULL_HANDLE) vki_.vkDestroyInstance(instance_, nullptr);
    instance_ = VK_NULL_HANDLE;
}

// Works in stages: the loader's entry point, the functions that need no instance, the checks of
// layers and extensions, the instance itself, and last the functions looked up through it. Each
// failing stage logs or reports its cause and leaves `instance_` null.
bool RendererImplementationVulkan::CreateInstance(const char* application_name) {
    get_instance_proc_ = VQ_Vulkan_GetLoaderEntryPoint();
    if (!get_instance_proc_) {
        VQ_Vulkan_Log(2, "Vulkan renderer - no Vulkan loader (libvulkan.so.1) found.");
        return false;
    }
// The list macro applies this one to each of its names, which serves as the table member, as part
// of the PFN_ type and as the string looked up. A null instance is what Vulkan demands for these
// global functions.
#define VQ_VK_LOAD_GLOBAL(name) vki_.name = reinterpret_cast<PFN_##name>(get_instance_proc_(VK_NULL_HANDLE, #name));
    VQ_VK_GLOBAL_FUNCTIONS(VQ_VK_LOAD_GLOBAL)
#undef VQ_VK_LOAD_GLOBAL
    if (!vki_.vkCreateInstance || !vki_.vkEnumerateInstanceExtensionProperties ||
        !vki_.vkEnumerateInstanceLayerProperties) {
        VQ_Vulkan_Report(VQ_VKERR_CREATE_INSTANCE, VK_ERROR_INITIALIZATION_FAILED);
        return false;
    }

    // Layers: the renderer asks for none, but the enumeration must work.
    std::vector<VkLayerProperties> layers;
    VkResult result = Enumerate(&layers, [&](uint32_t* count, VkLayerProperties* data) {
        return vki_.vkEnumerateInstanceLayerProperties(count, data);
    });
    if (result != VK_SUCCESS) {
        VQ_Vulkan_Report(VQ_VKERR_LAYERS, result);
        return false;
    }

    std::vector<VkExtensionProperties> extensions;
    result = Enumerate(&extensions, [&](uint32_t* count, VkExtensionProperties* data) {
        return vki_.vkEnumerateInstanceExtensionProperties(nullptr, count, data);
    });
    if (result != VK_SUCCESS) {
        VQ_Vulkan_Report(VQ_VKERR_INSTANCE_EXTENSIONS, result);
        return false;
    }
    // The window system names its surface extensions; without a window nothing is needed.
    std::vector<vq_vk_wanted_name_t> wanted;
    if (window_ && window_->GetInstanceExtensions) {
        const char* names[16];
        uint32_t count = window_->GetInstanceExtensions(window_->user, names, 16);
        // The callback returns how many names exist, not how many it wrote. More than 16 would
        // mean a list cut short, so that is refused just as 0 is.
        if (count == 0 || count > 16) {
            VQ_Vulkan_ReportDirect(VQ_VKERR_INSTANCE_EXTENSIONS);
            return false;
        }
        for (uint32_t i = 0; i < count; i++) wanted.push_back({names[i], false});
    }
    std::vector<const char*> available;
    // The loop variable has to be a reference: the stored pointers lead into the records of
    // `extensions`, and a copy would leave them dangling. For the same reason `extensions` must
    // not change or go away while `available` is in use.
    for (const VkExtensionProperties& e : extensions) available.push_back(e.extensionName);
    const char* enabled[16];
    uint32_t enabled_count = 0;
    if (!VQ_Vulkan_CheckWantedNames(available.data(), static_cast<uint32_t>(available.size()), wanted.data(),
                                    static_cast<uint32_t>(wanted.size()), enabled, 16, &enabled_count)) {
        VQ_Vulkan_ReportDirect(VQ_VKERR_INSTANCE_EXTENSIONS);
        return false;
    }
    surface_extensions_ = window_ != nullptr;

    VkApplicationInfo app = {VK_STRUCTURE_TYPE_APPLICATION_INFO};
    app.pApplicationName = application_name;
    app.applicationVersion = 0;
    app.pEngineName = "VELQO";
    app.engineVersion = 0x03C68011;
    // InitDevice gives the memory allocator this same version; raise both or neither, since the
    // allocator relies on what the instance was created for.
    app.apiVersion = VK_MAKE_VERSION(1, 0, 0);
    VkInstanceCreateInfo info = {VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
    info.pApplicationInfo = &app;
    info.enabledExtensionCount = enabled_count;
    info.ppEnabledExtensionNames = enabled;
    result = vki_.vkCreateInstance(&info, nullptr, &instance_);
    if (result != VK_SUCCESS) {
        // Vulkan does not promise a usable value in the handle after a failure, and both Init and
        // the destructor decide by comparing it with null.
        instance_ = VK_NULL_HANDLE;
        VQ_Vulkan_Report(VQ_VKERR_CREATE_INSTANCE, result);
        return false;
    }
#define VQ_VK_LOAD_INSTANCE(name) vki_.name = reinterpret_cast<PFN_##name>(get_instance_proc_(instance_, #name));
    VQ_VK_INSTANCE_FUNCTIONS(VQ_VK_LOAD_INSTANCE)
#undef VQ_VK_LOAD_INSTANCE
    return true;
}

// Settles first how frames reach the window, then builds the device, the back buffer, the frame
// contexts and the pipeline layout, each from the ones before. A failure in any of these steps
// goes through Shutdown, so a half-built device is not left behind and Init may be tried again.
bool RendererImplementationVulkan::Init(const void*, const vq_renderer_platform_t* platform,
                                        const vq_display_parameters_t* display) {
    if (instance_ == VK_NULL_HANDLE) return false;
    // A second Init drops the running device first. The instance is kept, as it belongs to the
    // whole life of the object.
    if (device_ != VK_NULL_HANDLE) Shutdown();
    const vq_host_window_t* window = platform ? platform->window : nullptr;
    if (window && window != window_) {
        // The instance was made for another window system (or none): no surface can be made.
        VQ_Vulkan_ReportDirect(VQ_VKERR_CREATE_SURFACE);
        return false;
    }
    offscreen_ = window == nullptr;
    // A software device's own present copies every frame through the X socket; the window's
    // shared-memory put of the same pixels costs a small part of that.
    host_present_ = window && window->PresentPixels && FirstDeviceIsCpu();
    // Host presentation counts as offscreen too: InitDevice then makes no surface, and the back
    // buffer consists of the renderer's own images. That choice has to be made before InitDevice
    // runs, which is why the device type is asked for separately by FirstDeviceIsCpu.
    if (host_present_) {
        offscreen_ = true;
        VQ_Vulkan_Log(3, "Vulkan renderer - the CPU device draws offscreen and hands its frames to the window.");
    }
    // DRAW_STILL_FRAMES: every frame is drawn and presented, still or not (what drawing a screen
    // costs, for a measurement of a screen that stands still).
    if (VQ_HasFeature("DRAW_STILL_FRAMES")) {
        still_mode_ = 2;
        VQ_Vulkan_Log(3, "Vulkan renderer - every frame is drawn, still frames too (DRAW_STILL_FRAMES).");
    }
    present_failure_logged_ = false;
    present_interval_ = platform ? platform->present_interval : 1;
    present_interval_changed_ = false;
    // Vulkan does not allow images with an edge of 0, so a missing or non-positive edge becomes 1:
    // a request for 0 x 600 is created as 1 x 600.
    uint32_t width = display && display->width > 0 ? static_cast<uint32_t>(display->width) : 1;
    uint32_t height = display && display->height > 0 ? static_cast<uint32_t>(display->height) : 1;

    // The order is fixed: the swapchain needs the device and the allocator that InitDevice makes,
    // and evaluation stops at the first step that fails.
    if (!InitDevice() || !CreateSwapchain(width, height, VK_NULL_HANDLE) || !CreateFrameContexts()) {
        Shutdown();
        return false;
    }
    VkPipelineLayoutCreateInfo layout = {VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
    // Set order: 0 dynamic uniform buffers, 1 samplers, 2 sampled images.
    layout.setLayoutCount = 3;
    // Filled by CreateDescriptorSetLayouts, whose loop index is the set number; the two orders
    // have to stay the same.
    layout.pSetLayouts = set_layouts_;
    VkResult result = vkd_.vkCreatePipelineLayout(device_, &layout, nullptr, &pipeline_layout_);
    if (result != VK_SUCCESS) {
        pipeline_layout_ = VK_NULL_HANDLE;
        VQ_Vulkan_Report(VQ_VKERR_CREATE_PIPELINE_LAYOUT, result);
        Shutdown();
        return false;
    }
    // The current and the default state start out equal. Shutdown writes the same value, so a
    // change here belongs there too.
    pipeline_state_word_ = default_state_word_ = 0x048C400000000000ull;
    // Every stage starts clamped and nearest until the front end says otherwise.
    for (uint32_t i = 0; i < 8; i++) {
        samplers_state_[i] = {{1, 1, 1}, 1, 1, 1, false, 0};
        UpdateSamplerKey(i);
    }
    // Started after the last step that can fail. Shutdown calls StopUploadWorker also when Init
    // gave up earlier, so stopping has to cope with a worker that was not started.
    StartUploadWorker();
    if (report_on_) {
        VQ_FrameReport_Reset(&report_, report_caps_);
        // The report's time starts here, so the time spent creating the device does not count in
        // it.
        report_started_ms_ = VQ_FrameReport_NowMs();
        span_open_ = false;
        if (!report_caps_.timestamps)
            VQ_Vulkan_Log(1, "Vulkan renderer - the device offers no timestamps: the frame report gives CPU times.");
    }
    return true;
}

// Looks at the first device of the list, the one InitDevice will take, so the two have to keep the
// same rule. A failed enumeration or an empty list gives false; InitDevice meets the same
// condition again and reports it.
bool RendererImplementationVulkan::FirstDeviceIsCpu() {
    if (!vki_.vkEnumeratePhysicalDevices || !vki_.vkGetPhysicalDeviceProperties) return false;
    std::vector<VkPhysicalDevice> devices;
    VkResult result = Enumerate(&devices, [&](uint32_t* count, VkPhysicalDevice* data) {
        return vki_.vkEnumeratePhysicalDevices(instance_, count, data);
    });
    if (result != VK_SUCCESS || devices.empty()) return false;
    VkPhysicalDeviceProperties properties;
    vki_.vkGetPhysicalDeviceProperties(devices[0], &properties);
    return properties.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU;
}

// Goes in order of dependence: surface, physical device, extensions and features, queue family,
// logical device, function table, allocator, set layouts. When it returns false, whatever was made
// so far stays in the members, and Init's call of Shutdown releases it.
bool RendererImplementationVulkan::InitDevice() {
    VkResult result;
    // Surface from the host window.
    if (!offscreen_) {
        uint64_t surface = 0;
        // A handle of 0 counts as a failure even if the callback returned true.
        if (!window_->CreateSurface || !window_->CreateSurface(window_->user, instance_, &surface) || surface == 0) {
            VQ_Vulkan_Report(VQ_VKERR_CREATE_SURFACE, VK_ERROR_INITIALIZATION_FAILED);
            return false;
        }
        // VkSurfaceKHR is a pointer type on 64-bit builds and a 64-bit integer on others, so
        // copying the bytes fits both where a single cast would not.
        memcpy(&surface_, &surface, sizeof(surface_));
    }

    // Physical device: the first one.
    std::vector<VkPhysicalDevice> devices;
    result = Enumerate(&devices, [&](uint32_t* count, VkPhysicalDevice* data) {
        return vki_.vkEnumeratePhysicalDevices(instance_, count, data);
    });
    if (result != VK_SUCCESS) {
        VQ_Vulkan_Report(VQ_VKERR_PHYSICAL_DEVICES, result);
        return false;
    }
    if (devices.empty()) {
        VQ_Vulkan_Report(VQ_VKERR_PHYSICAL_DEVICES, VK_ERROR_INITIALIZATION_FAILED);
        return false;
    }
    // FirstDeviceIsCpu looks at index 0 as well. Choosing another device here alone could turn
    // host presentation on or off for the wrong one.
    physical_device_ = devices[0];

    // Device extensions: the swapchain, unless drawing offscreen.
    std::vector<VkExtensionProperties> extensions;
    result = Enumerate(&extensions, [&](uint32_t* count, VkExtensionProperties* data) {
        return vki_.vkEnumerateDeviceExtensionProperties(physical_device_, nullptr, count, data);
    });
    if (result != VK_SUCCESS) {
        VQ_Vulkan_Report(VQ_VKERR_DEVICE_EXTENSIONS, result);
        return false;
    }
    std::vector<const char*> available;
    // As in CreateInstance, the pointers lead into `extensions`, so the loop takes its records by
    // reference.
    for (const VkExtensionProperties& e : extensions) available.push_back(e.extensionName);
    const vq_vk_wanted_name_t wanted[] = {{VK_KHR_SWAPCHAIN_EXTENSION_NAME, offscreen_}};
    const char* enabled[4];
    uint32_t enabled_count = 0;
    if (!VQ_Vulkan_CheckWantedNames(available.data(), static_cast<uint32_t>(available.size()), wanted, 1, enabled, 4,
                                    &enabled_count)) {
        VQ_Vulkan_ReportDirect(VQ_VKERR_DEVICE_EXTENSIONS);
        return false;
    }
    // Offscreen frames end in a transfer layout, so the swapchain extension is not enabled.
    if (offscreen_) enabled_count = 0;
    swapchain_extension_ = !offscreen_;

    // Features: anisotropy and the compressed formats, as the device offers them.
    VkPhysicalDeviceFeatures offered;
    vki_.vkGetPhysicalDeviceFeatures(physical_device_, &offered);
    // Starts with everything off and copies over just what the device offers: vkCreateDevice fails
    // when a feature is requested that the device lacks.
    VkPhysicalDeviceFeatures features = {};
    features.samplerAnisotropy = offered.samplerAnisotropy;
    features.textureCompressionETC2 = offered.textureCompressionETC2;
    features.textureCompressionBC = offered.textureCompressionBC;
    // The frame report counts covered pixels only where the count is exact.
    features.occlusionQueryPrecise = report_on_ ? offered.occlusionQueryPrecise : VK_FALSE;
    etc2_ = offered.textureCompressionETC2 == VK_TRUE;
    bc_ = offered.textureCompressionBC == VK_TRUE;

    VkPhysicalDeviceProperties properties;
    vki_.vkGetPhysicalDeviceProperties(physical_device_, &properties);
    max_anisotropy_ = VQ_Vulkan_ChooseMaxAnisotropy(offered.samplerAnisotropy == VK_TRUE,
                                                    properties.limits.maxSamplerAnisotropy, properties.deviceType);
    if (offered.samplerAnisotropy && max_anisotropy_ == 0.0f)
        VQ_Vulkan_Log(1, "Vulkan renderer - anisotropic filtering is left off on the CPU device '%s'.",
                      properties.deviceName);
    // The device's limit, but no more than 16384: a device that offers 32768 gives 16384, one that
    // offers 8192 keeps 8192.
    max_texture_size_ = properties.limits.maxImageDimension2D < 16384 ? properties.limits.maxImageDimension2D : 16384;
    // Capped in the same way at 65536 bytes, the size the null renderer reports.
    max_constant_buffer_size_ =
        properties.limits.maxUniformBufferRange < 65536 ? properties.limits.maxUniformBufferRange : 65536;
    min_uniform_alignment_ = static_cast<uint32_t>(properties.limits.minUniformBufferOffsetAlignment);
    // At least 1, so that the value can serve as a divisor or a rounding step.
    if (min_uniform_alignment_ == 0) min_uniform_alignment_ = 1;
    snprintf(device_name_, sizeof(device_name_), "%s", properties.deviceName);
    // Called before the allocator and the first images exist, so their blocks already fall under
    // the fixed threshold.
    if (properties.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU) KeepLargeBlocksInOwnMappings();

    // Depth formats usable as optimal-tiling attachments.
    auto depth_ok = [&](VkFormat format) {
        VkFormatProperties props;
        vki_.vkGetPhysicalDeviceFormatProperties(physical_device_, format, &props);
        // The optimal-tiling bits are the ones that matter, because CreateDepthImage creates its
        // image with that tiling.
        return (props.optimalTilingFeatures & VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT) != 0;
    };
    bool d24s8 = depth_ok(VK_FORMAT_D24_UNORM_S8_UINT);
    bool x8d24 = depth_ok(VK_FORMAT_X8_D24_UNORM_PACK32);
    bool d32 = depth_ok(VK_FORMAT_D32_SFLOAT);
    depth_formats_ = VQ_Vulkan_ChooseDepthFormats(d24s8, x8d24, d32);

    // Queue family: the last one with graphics and presentation.
    uint32_t family_count = 0;
    // Asked for in two plain calls rather than through Enumerate: this function returns nothing,
    // so there is no VK_INCOMPLETE on which to repeat.
    vki_.vkGetPhysicalDeviceQueueFamilyProperties(physical_device_, &family_count, nullptr);
    std::vector<VkQueueFamilyProperties> families(family_count);
    vki_.vkGetPhysicalDeviceQueueFamilyProperties(physical_device_, &family_count, families.data());
    std::vector<uint8_t> present(family_count, 0);
    if (!offscreen_) {
        for (uint32_t i = 0; i < family_count; i++) {
            // A family without graphics cannot be chosen, so its surface support is not asked for
            // and stays 0.
            if (!(families[i].queueFlags & VK_QUEUE_GRAPHICS_BIT)) continue;
            VkBool32 supported = VK_FALSE;
            result = vki_.vkGetPhysicalDeviceSurfaceSupportKHR(physical_device_, i, surface_, &supported);
            if (result != VK_SUCCESS) {
                VQ_Vulkan_Report(VQ_VKERR_QUEUE_SURFACE_SUPPORT, result);
                // A failed query rules out this family alone; another one may still serve.
                continue;
            }
            present[i] = supported == VK_TRUE;
        }
    }
    bool present_array[64] = {};
    // Copies the flags into plain bools and stops at 64 families, the same bound that is passed to
    // the chooser in the next statement.
    for (uint32_t i = 0; i < family_count && i < 64; i++) present_array[i] = present[i] != 0;
    queue_family_ = VQ_Vulkan_ChooseQueueFamily(families.data(), family_count < 64 ? family_count : 64,
                                                offscreen_ ? nullptr : present_array);
    // Has to be tested before the value is used as an index into `families` just below.
    if (queue_family_ < 0) {
        VQ_Vulkan_ReportDirect(VQ_VKERR_QUEUE_FAMILIES);
        return false;
    }
    uint32_t timestamp_bits = families[static_cast<uint32_t>(queue_family_)].timestampValidBits;
    // A queue family with 0 valid bits has no timestamps at all, whatever the general limit says,
    // so both have to hold.
    report_caps_.timestamps = properties.limits.timestampComputeAndGraphics == VK_TRUE && timestamp_bits > 0;
    report_caps_.covered = offered.occlusionQueryPrecise == VK_TRUE;
    timestamp_period_ns_ = properties.limits.timestampPeriod > 0 ? properties.limits.timestampPeriod : 1.0;
    // Keeps the bits that the queue's counter really has: 36 valid bits give 0xFFFFFFFFF. The case
    // of 64 is taken apart because shifting a 64-bit value by 64 is undefined in C++.
    timestamp_mask_ = timestamp_bits >= 64 ? ~0ull : (1ull << timestamp_bits) - 1;

    float priority = 1.0f;
    VkDeviceQueueCreateInfo queue = {VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
    queue.queueFamilyIndex = static_cast<uint32_t>(queue_family_);
    queue.queueCount = 1;
    queue.pQueuePriorities = &priority;
    VkDeviceCreateInfo info = {VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
    info.queueCreateInfoCount = 1;
    info.pQueueCreateInfos = &queue;
    info.enabledExtensionCount = enabled_count;
    info.ppEnabledExtensionNames = enabled;
    info.pEnabledFeatures = &features;
    result = vki_.vkCreateDevice(physical_device_, &info, nullptr, &device_);
    if (result != VK_SUCCESS) {
        // Null again by hand, because Shutdown takes a device handle other than null as a device
        // to wait for and destroy.
        device_ = VK_NULL_HANDLE;
        VQ_Vulkan_Report(VQ_VKERR_CREATE_DEVICE, result);
        return false;
    }

    // Device function table.
    vkd_.vkGetDeviceProcAddr =
        reinterpret_cast<PFN_vkGetDeviceProcAddr>(get_instance_proc_(instance_, "vkGetDeviceProcAddr"));
    // Turns false at the first lookup that fails and stays false. The device macro then writes
    // null for the remaining names, and one test after the blocks rejects an incomplete table.
    bool complete = vkd_.vkGetDeviceProcAddr != nullptr;
#define VQ_VK_LOAD_DEVICE(name)                                                                              \
    vkd_.name = complete ? reinterpret_cast<PFN_##name>(vkd_.vkGetDeviceProcAddr(device_, #name)) : nullptr; \
    complete = complete && vkd_.name != nullptr;
    VQ_VK_DEVICE_FUNCTIONS(VQ_VK_LOAD_DEVICE)
    VQ_VK_CAPTURE_FUNCTIONS(VQ_VK_LOAD_DEVICE)
    VQ_VK_QUERY_FUNCTIONS(VQ_VK_LOAD_DEVICE)
#undef VQ_VK_LOAD_DEVICE
    if (!offscreen_) {
// The surface queries act on the physical device, so they are looked up through the instance; the
// swapchain functions in the next block belong to the device. Neither group is needed offscreen,
// where a device without them is still good enough.
#define VQ_VK_LOAD_SURFACE(name)                                                    \
    vkd_.name = reinterpret_cast<PFN_##name>(get_instance_proc_(instance_, #name)); \
    complete = complete && vkd_.name != nullptr;
        VQ_VK_SURFACE_FUNCTIONS(VQ_VK_LOAD_SURFACE)
#undef VQ_VK_LOAD_SURFACE
#define VQ_VK_LOAD_SWAPCHAIN(name)                                                      \
    vkd_.name = reinterpret_cast<PFN_##name>(vkd_.vkGetDeviceProcAddr(device_, #name)); \
    complete = complete && vkd_.name != nullptr;
        VQ_VK_SWAPCHAIN_FUNCTIONS(VQ_VK_LOAD_SWAPCHAIN)
#undef VQ_VK_LOAD_SWAPCHAIN
    }
    if (!complete) {
        VQ_Vulkan_Report(VQ_VKERR_CREATE_DEVICE, VK_ERROR_INITIALIZATION_FAILED);
        return false;
    }
    // The Metal feature query does not exist here, so immutable comparison samplers stay off.
    immutable_comparison_samplers_ = false;

    // Memory allocator.
    VmaVulkanFunctions functions = {};
    // The allocator is given the functions loaded above, because Vulkan is reached through a
    // loader found at run time. Those about the physical device come from the instance table, the
    // rest from the device table.
    functions.vkGetPhysicalDeviceProperties = vki_.vkGetPhysicalDeviceProperties;
    functions.vkGetPhysicalDeviceMemoryProperties = vki_.vkGetPhysicalDeviceMemoryProperties;
    functions.vkAllocateMemory = vkd_.vkAllocateMemory;
    functions.vkFreeMemory = vkd_.vkFreeMemory;
    functions.vkMapMemory = vkd_.vkMapMemory;
    functions.vkUnmapMemory = vkd_.vkUnmapMemory;
    functions.vkFlushMappedMemoryRanges = vkd_.vkFlushMappedMemoryRanges;
    functions.vkInvalidateMappedMemoryRanges = vkd_.vkInvalidateMappedMemoryRanges;
    functions.vkBindBufferMemory = vkd_.vkBindBufferMemory;
    functions.vkBindImageMemory = vkd_.vkBindImageMemory;
    functions.vkGetBufferMemoryRequirements = vkd_.vkGetBufferMemoryRequirements;
    functions.vkGetImageMemoryRequirements = vkd_.vkGetImageMemoryRequirements;
    functions.vkCreateBuffer = vkd_.vkCreateBuffer;
    functions.vkDestroyBuffer = vkd_.vkDestroyBuffer;
    functions.vkCreateImage = vkd_.vkCreateImage;
    functions.vkDestroyImage = vkd_.vkDestroyImage;
    VmaAllocatorCreateInfo allocator = {};
    allocator.physicalDevice = physical_device_;
    allocator.device = device_;
    allocator.instance = instance_;
    allocator.pVulkanFunctions = &functions;
    allocator.vulkanApiVersion = VK_MAKE_VERSION(1, 0, 0);
    result = vmaCreateAllocator(&allocator, &allocator_);
    if (result != VK_SUCCESS) {
        // Keeps Shutdown from destroying an allocator that was not made.
        allocator_ = nullptr;
        VQ_Vulkan_Report(VQ_VKERR_CREATE_ALLOCATOR, result);
        return false;
    }

    if (!CreateDescriptorSetLayouts()) return false;
    vkd_.vkGetDeviceQueue(device_, static_cast<uint32_t>(queue_family_), 0, &queue_);
    // Set again on each Init because Shutdown clears the whole swapchain record. CreateDepthImage
    // and CreateSwapchainFramebuffers read it next.
    swapchain_.depth_format = depth_formats_.swapchain;
    return true;
}

// Makes three sets of eight bindings, one descriptor type to a set. Binding 3 of set 0 is thus a
// uniform buffer, of set 1 a sampler and of set 2 an image. Shaders have to be built with the same
// numbers.
bool RendererImplementationVulkan::CreateDescriptorSetLayouts() {
    const VkDescriptorType types[3] = {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC, VK_DESCRIPTOR_TYPE_SAMPLER,
                                       VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE};
    for (int set = 0; set < 3; set++) {
        VkDescriptorSetLayoutBinding bindings[8];
        for (uint32_t b = 0; b < 8; b++) {
            bindings[b] = {};
            bindings[b].binding = b;
            bindings[b].descriptorType = types[set];
            bindings[b].descriptorCount = 1;
            // Open to both stages, so one layout serves resources read by vertex code, fragment
            // code or both.
            bindings[b].stageFlags = VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT;
        }
        VkDescriptorSetLayoutCreateInfo info = {VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
        info.bindingCount = 8;
        info.pBindings = bindings;
        VkResult result = vkd_.vkCreateDescriptorSetLayout(device_, &info, nullptr, &set_layouts_[set]);
        if (result != VK_SUCCESS) {
            // Layouts from earlier rounds are kept and go in Shutdown, which skips the null ones.
            set_layouts_[set] = VK_NULL_HANDLE;
            VQ_Vulkan_Report(VQ_VKERR_CREATE_DESCRIPTOR_SET_LAYOUT, result);
            return false;
        }
    }
    return true;
}

// Copes with a partly built renderer: handles are tested before they are destroyed and set to null
// afterwards, so a second call finds nothing to do. Objects go before what they were made from,
// which fixes the order: views and images, then the allocator, the device and last the surface.
// The instance stays for the next Init.
void RendererImplementationVulkan::Shutdown() {
    if (device_ != VK_NULL_HANDLE) {
        // Vulkan forbids destroying objects that submitted work still uses. If the wait fails,
        // that is reported and the teardown goes on, since nothing else can release these objects.
        VkResult result = vkd_.vkDeviceWaitIdle(device_);
        if (result != VK_SUCCESS) VQ_Vulkan_Report(VQ_VKERR_WAIT_DEVICE_IDLE, result);
        // Taken while the frame contexts still exist; they are destroyed further down. A run
        // without any drawn or still frame logs nothing.
        if (report_on_ && context_) {
            vq_vk_frame_report_t last;
            if (FinishFrameReport(&last) && (last.frames > 0 || last.still_frames > 0)) LogFrameReport("at exit");
        }
        // The worker has to be at rest before the objects it may be using are destroyed.
        StopUploadWorker();
        RunPipelineSetReleases(true);
        current_shader_ = nullptr;
        if (empty_uniform_ != VK_NULL_HANDLE) vmaDestroyBuffer(allocator_, empty_uniform_, empty_uniform_allocation_);
        empty_uniform_ = VK_NULL_HANDLE;
        for (auto& entry : samplers_) vkd_.vkDestroySampler(device_, entry.second, nullptr);
        samplers_.clear();
        if (white_texture_) ReleaseTexture(white_texture_);
        white_texture_ = nullptr;
        // These pointers record what is bound and own nothing, so they are cleared without a
        // release.
        for (vq_vk_texture_t*& t : bound_textures_) t = nullptr;
        if (pipeline_layout_ != VK_NULL_HANDLE) vkd_.vkDestroyPipelineLayout(device_, pipeline_layout_, nullptr);
        pipeline_layout_ = VK_NULL_HANDLE;
        pipeline_state_word_ = default_state_word_ = 0x048C400000000000ull;
        // Runs after the wait above, so no context has work under way on the GPU.
        for (FrameContext& context : contexts_) DestroyFrameContext(context);
        if (copy_fence_ != VK_NULL_HANDLE) vkd_.vkDestroyFence(device_, copy_fence_, nullptr);
        if (copy_pool_ != VK_NULL_HANDLE) vkd_.vkDestroyCommandPool(device_, copy_pool_, nullptr);
        copy_fence_ = VK_NULL_HANDLE;
        copy_pool_ = VK_NULL_HANDLE;
        // Needs no call of its own: destroying a command pool frees the command buffers allocated
        // from it.
        copy_cmd_ = VK_NULL_HANDLE;
        if (capture_.buffer != VK_NULL_HANDLE) vmaDestroyBuffer(allocator_, capture_.buffer, capture_.allocation);
        capture_ = {};
        DestroySwapchain();
        // The passes go after the framebuffers that were made with them, which DestroySwapchain
        // has just removed.
        for (auto& entry : render_passes_) vkd_.vkDestroyRenderPass(device_, entry.second, nullptr);
        render_passes_.clear();
        // Releases can still be queued up to here, for example for the white texture above. They
        // have to run while the allocator and the device exist, and both go below.
        RunDeferredReleases(true);
        ReleaseImagePool();
        for (VkDescriptorSetLayout& layout : set_layouts_) {
            if (layout != VK_NULL_HANDLE) vkd_.vkDestroyDescriptorSetLayout(device_, layout, nullptr);
            layout = VK_NULL_HANDLE;
        }
        // Buffers and images made through the allocator have to be gone by now, as it owns the
        // memory behind them.
        if (allocator_) vmaDestroyAllocator(allocator_);
        allocator_ = nullptr;
        vkd_.vkDestroyDevice(device_, nullptr);
        device_ = VK_NULL_HANDLE;
        // The pointers in this table were looked up for the device just destroyed and must not be
        // called any more.
        vkd_ = {};
    }
    // Stands outside the device block because InitDevice can fail after making the surface and
    // before a device exists. The swapchain is already gone, as Vulkan requires before its surface
    // is destroyed.
    if (surface_ != VK_NULL_HANDLE && instance_ != VK_NULL_HANDLE)
        vki_.vkDestroySurfaceKHR(instance_, surface_, nullptr);
    surface_ = VK_NULL_HANDLE;
    swapchain_ = {};
    context_ = nullptr;
    frame_index_ = 0;
    ClearRenderTargetState();
    queue_family_ = -1;
    queue_ = VK_NULL_HANDLE;
    frame_counter_ = 0;
    safe_clock_ = 0;
    next_texture_id_ = 1;
    recreate_after_present_ = false;
    stats_ = {};
    stats_.last_waited_frame = -1;
    // Texture ids start again: nothing presented so far may be taken for the next frame.
    still_presented_valid_ = false;
    still_redraw_ = true;
    last_frame_still_ = false;
}

vq_display_info_t RendererImplementationVulkan::GetDisplayInfo(int32_t display) {
    vq_display_info_t info = {"", 0, 0};
    // Gives the extent actually created, which may differ from the size asked for; 0 x 0 after
    // Shutdown.
    if (display == 0) {
        info.name = "Main";
        info.width = static_cast<int32_t>(swapchain_.extent.width);
        info.height = static_cast<int32_t>(swapchain_.extent.height);
    }
    return info;
}

// Returns 1 for display 0 even with null `modes`, so the count can be asked for first.
int32_t RendererImplementationVulkan::GetDisplayModes(int32_t display, vq_display_mode_t* modes, int32_t max) {
    if (display != 0) return 0;
    if (modes && max > 0) {
        modes[0].width = static_cast<int32_t>(swapchain_.extent.width);
        modes[0].height = static_cast<int32_t>(swapchain_.extent.height);
    }
    return 1;
}

bool RendererImplementationVulkan::IsFeatureSupported(const void* feature) {
    if (!feature) return false;
    int32_t id;
    // The record is known here only as untyped memory, so its leading int32 is copied out instead
    // of being read through a cast pointer.
    memcpy(&id, feature, sizeof(id));
    return VQ_Vulkan_IsFeatureSupported(id, depth_formats_);
}

bool RendererImplementationVulkan::Resize(int32_t width, int32_t height) {
    if (device_ == VK_NULL_HANDLE) return false;
    // Re-creation destroys framebuffers, views and perhaps images at once, so no frame may still
    // be using them.
    VkResult result = vkd_.vkDeviceWaitIdle(device_);
    if (result != VK_SUCCESS) VQ_Vulkan_Report(VQ_VKERR_WAIT_DEVICE_IDLE, result);
    // A non-positive edge becomes 0, and a single 0 makes RecreateSwapchain take both edges from
    // the last request: Resize(-5, 600) does not use the 600.
    return RecreateSwapchain(width > 0 ? static_cast<uint32_t>(width) : 0,
                             height > 0 ? static_cast<uint32_t>(height) : 0);
}

// ---------------------------------------------------------------------------------------------
// Swapchain
// ---------------------------------------------------------------------------------------------

bool RendererImplementationVulkan::CreateSwapchain(uint32_t width, uint32_t height, VkSwapchainKHR old) {
    // Noted before anything can fail, so that a later RecreateSwapchain without a size still knows
    // what was wanted, for instance after a minimised window made creation stop.
    swapchain_.requested_width = width;
    swapchain_.requested_height = height;
    if (offscreen_) return CreateOffscreenImages(width, height);

    VkSurfaceCapabilitiesKHR caps;
    // Asked anew on each creation, because the extent and the limits of a surface change with its
    // window.
    VkResult result = vkd_.vkGetPhysicalDeviceSurfaceCapabilitiesKHR(physical_device_, surface_, &caps);
    if (result != VK_SUCCESS) {
        VQ_Vulkan_Report(VQ_VKERR_SURFACE_CAPABILITIES, result);
        return false;
    }
    std::vector<VkSurfaceFormatKHR> formats;
    result = Enumerate(&formats, [&](uint32_t* count, VkSurfaceFormatKHR* data) {
        return vkd_.vkGetPhysicalDeviceSurfaceFormatsKHR(physical_device_, surface_, count, data);
    });
    if (result != VK_SUCCESS || formats.empty()) {
        VQ_Vulkan_Report(VQ_VKERR_SURFACE_FORMATS, result);
        return false;
    }
    vq_vk_surface_format_choice_t format =
        VQ_Vulkan_ChooseSurfaceFormat(formats.data(), static_cast<uint32_t>(formats.size()));
    VkExtent2D extent = VQ_Vulkan_ChooseSwapchainExtent(caps, width, height);
    if (extent.width == 0 || extent.height == 0) {
        // A minimised window has no drawable area; not a Vulkan failure, so no report.
        return false;
    }
    std::vector<VkPresentModeKHR> modes;
    result = Enumerate(&modes, [&](uint32_t* count, VkPresentModeKHR* data) {
        return vkd_.vkGetPhysicalDeviceSurfacePresentModesKHR(physical_device_, surface_, count, data);
    });
    if (result != VK_SUCCESS) {
        VQ_Vulkan_Report(VQ_VKERR_SURFACE_PRESENT_MODES, result);
        // Unlike the other queries in this method, this one may fail without ending the creation:
        // the chooser simply gets an empty list.
        modes.clear();
    }

    VkSwapchainCreateInfoKHR info = {VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR};
    info.surface = surface_;
    info.minImageCount = VQ_Vulkan_ChooseSwapchainImageCount(caps);
    info.imageFormat = format.format.format;
    info.imageColorSpace = format.format.colorSpace;
    info.imageExtent = extent;
    info.imageArrayLayers = 1;
    // Vulkan guarantees colour attachment use for surfaces. Copying from the images is optional,
    // so it is added below just where the surface offers it; asking for an unsupported use is an
    // error.
    info.imageUsage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    // Copying from the images lets the frame capture read the back buffer.
    swapchain_.transfer_source = (caps.supportedUsageFlags & VK_IMAGE_USAGE_TRANSFER_SRC_BIT) != 0;
    if (swapchain_.transfer_source) info.imageUsage |= VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
    // One queue of one family draws and presents, so ownership of the images does not have to be
    // shared.
    info.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
    // Keeps the transform the surface already has, which spares the presentation engine a rotation
    // of its own.
    info.preTransform = caps.currentTransform;
    info.compositeAlpha = VQ_Vulkan_ChooseCompositeAlpha(caps.supportedCompositeAlpha);
    info.presentMode =
        VQ_Vulkan_ChoosePresentMode(modes.data(), static_cast<uint32_t>(modes.size()), present_interval_);
    info.clipped = VK_TRUE;
    // Naming the old swapchain lets Vulkan reuse its resources. It is not destroyed here;
    // RecreateSwapchain does that once a new handle has taken its place.
    info.oldSwapchain = old;
    // A local handle, so that a failed creation leaves `swapchain_.handle` as it was.
    // RecreateSwapchain compares the two to see whether the old one was replaced.
    VkSwapchainKHR handle = VK_NULL_HANDLE;
    result = vkd_.vkCreateSwapchainKHR(device_, &info, nullptr, &handle);
    if (result != VK_SUCCESS) {
        VQ_Vulkan_Report(VQ_VKERR_CREATE_SWAPCHAIN, result);
        return false;
    }
    swapchain_.handle = handle;
    swapchain_.surface_format = format.format;
    swapchain_.key_format = format.key_format;
    swapchain_.present_mode = info.presentMode;
    swapchain_.extent = extent;

    // The depth image follows the swapchain's actual extent, which may differ from the request.
    if (swapchain_.depth == VK_NULL_HANDLE || swapchain_.depth_extent.width != extent.width ||
        swapchain_.depth_extent.height != extent.height) {
        // On a first creation there is nothing to destroy and the call merely resets the fields. A
        // re-creation at the same extent skips this block and keeps the depth image.
        DestroyDepthImage();
        if (!CreateDepthImage(extent)) return false;
    }

    std::vector<VkImage> images;
    result = Enumerate(&images, [&](uint32_t* count, VkImage* data) {
        return vkd_.vkGetSwapchainImagesKHR(device_, handle, count, data);
    });
    if (result != VK_SUCCESS) {
        VQ_Vulkan_Report(VQ_VKERR_SWAPCHAIN_IMAGES, result);
        return false;
    }
    // Overwrites the entries without destroying anything, so their views and framebuffers have to
    // be gone already (DestroySwapchainViews). The images themselves belong to the swapchain and
    // go with it.
    swapchain_.images.assign(images.size(), SwapchainImage{});
    for (size_t i = 0; i < images.size(); i++) swapchain_.images[i].image = images[i];
    return CreateSwapchainFramebuffers();
}

bool RendererImplementationVulkan::CreateOffscreenImages(uint32_t width, uint32_t height) {
    // Without a window the back buffer is three images of the format a swapchain would take.
    VkExtent2D extent = {width, height};
    // Fills the fields that a real swapchain would set, so that framebuffer creation and the
    // display queries read the same places in both cases.
    swapchain_.surface_format.format = VK_FORMAT_B8G8R8A8_UNORM;
    swapchain_.surface_format.colorSpace = VK_COLOR_SPACE_SRGB_NONLINEAR_KHR;
    swapchain_.key_format = VK_FORMAT_B8G8R8A8_UNORM;
    swapchain_.present_mode = VK_PRESENT_MODE_FIFO_KHR;
    swapchain_.transfer_source = true;
    // Has to be worked out before the extent is overwritten just below. The test for an empty list
    // covers a first creation and one after DestroySwapchain, which clears the images but not the
    // extent.
    bool same_size =
        swapchain_.extent.width == width && swapchain_.extent.height == height && !swapchain_.images.empty();
    swapchain_.extent = extent;
    if (!same_size) {
        for (SwapchainImage& image : swapchain_.images)
            if (image.image != VK_NULL_HANDLE) vmaDestroyImage(allocator_, image.image, image.allocation);
        // The old images were freed just above; fresh entries start without views, which
        // CreateSwapchainFramebuffers adds.
        swapchain_.images.assign(3, SwapchainImage{});
        for (SwapchainImage& image : swapchain_.images) {
            VkImageCreateInfo info = {VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
            info.imageType = VK_IMAGE_TYPE_2D;
            info.format = VK_FORMAT_B8G8R8A8_UNORM;
            info.extent = {width, height, 1};
            info.mipLevels = 1;
            info.arrayLayers = 1;
            info.samples = VK_SAMPLE_COUNT_1_BIT;
            info.tiling = VK_IMAGE_TILING_OPTIMAL;
            // Transfer source because an offscreen frame leaves the image by a copy, such as the
            // one into the buffers for the window.
            info.usage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
            info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
            VmaAllocationCreateInfo memory = {};
            memory.usage = VMA_MEMORY_USAGE_GPU_ONLY;
            VkResult result = vmaCreateImage(allocator_, &info, &memory, &image.image, &image.allocation, nullptr);
            if (result != VK_SUCCESS) {
                // Lets the later cleanup tell this entry from the images that were made; it skips
                // null ones.
                image.image = VK_NULL_HANDLE;
                VQ_Vulkan_Report(VQ_VKERR_CREATE_IMAGE, result, "Swapchain color attachment");
                return false;
            }
        }
    }
    if (swapchain_.depth == VK_NULL_HANDLE || swapchain_.depth_extent.width != width ||
        swapchain_.depth_extent.height != height) {
        DestroyDepthImage();
        if (!CreateDepthImage(extent)) return false;
    }
    // The buffers follow the image size but are kept when it is unchanged, even if the images were
    // made anew.
    if (host_present_ && (present_extent_.width != width || present_extent_.height != height)) {
        DestroyPresentBuffer();
        if (!CreatePresentBuffer(extent)) return false;
    }
    return CreateSwapchainFramebuffers();
}

bool RendererImplementationVulkan::CreatePresentBuffer(VkExtent2D extent) {
    VkBufferCreateInfo info = {VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    // Four bytes a pixel without room for row padding: 1920 x 1080 takes 8294400 bytes. The cast
    // on the first factor makes the whole product 64 bits wide.
    info.size = static_cast<VkDeviceSize>(extent.width) * extent.height * 4;
    info.usage = VK_BUFFER_USAGE_TRANSFER_DST_BIT;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    VmaAllocationCreateInfo memory = {};
    // Host-visible and coherent memory, so the CPU can read a finished copy through the mapped
    // pointer without invalidating caches first.
    memory.usage = VMA_MEMORY_USAGE_CPU_ONLY;
    for (PresentBuffer& present : present_) {
        VkResult result = vmaCreateBuffer(allocator_, &info, &memory, &present.buffer, &present.allocation, nullptr);
        if (result != VK_SUCCESS) {
            present.buffer = VK_NULL_HANDLE;
            VQ_Vulkan_Report(VQ_VKERR_CREATE_BUFFER, result, "Present");
            // Also frees the buffers made in earlier rounds, so the set exists as a whole or not
            // at all.
            DestroyPresentBuffer();
            return false;
        }
        void* mapped = nullptr;
        result = vmaMapMemory(allocator_, present.allocation, &mapped);
        if (result != VK_SUCCESS) {
            VQ_Vulkan_Report(VQ_VKERR_MAP_MEMORY, result);
            DestroyPresentBuffer();
            return false;
        }
        // Stays mapped for the life of the buffer, which saves a map and unmap for each frame;
        // DestroyPresentBuffer undoes it.
        present.mapped = static_cast<uint8_t*>(mapped);
    }
    // Set last: after a failure the extent is still 0 x 0, so the next CreateOffscreenImages sees
    // a mismatch and tries again.
    present_extent_ = extent;
    return true;
}

void RendererImplementationVulkan::DestroyPresentBuffer() {
    // A frame not yet handed over goes with its buffer: the next one is drawn at the new size.
    pending_present_ = -1;
    // The window may still be reading the last frame handed to it.
    FinishHandOver();
    for (PresentBuffer& present : present_) {
        if (present.buffer != VK_NULL_HANDLE) {
            // The allocator counts mappings and wants each one undone before the buffer is
            // destroyed. The pointer is null if creation stopped between making the buffer and
            // mapping it.
            if (present.mapped) vmaUnmapMemory(allocator_, present.allocation);
            vmaDestroyBuffer(allocator_, present.buffer, present.allocation);
        }
        present = PresentBuffer{};
    }
    present_extent_ = {0, 0};
}

// Makes the image and its view at one mip level and one layer. If the view fails, the image stays
// in `swapchain_` for DestroyDepthImage to free.
bool RendererImplementationVulkan::CreateDepthImage(VkExtent2D extent) {
    VkImageCreateInfo info = {VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
    info.imageType = VK_IMAGE_TYPE_2D;
    info.format = swapchain_.depth_format;
    info.extent = {extent.width, extent.height, 1};
    info.mipLevels = 1;
    info.arrayLayers = 1;
    info.samples = VK_SAMPLE_COUNT_1_BIT;
    info.tiling = VK_IMAGE_TILING_OPTIMAL;
    // Attachment use alone: this depth image can be neither sampled in a shader nor copied.
    info.usage = VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT;
    info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    VmaAllocationCreateInfo memory = {};
    memory.usage = VMA_MEMORY_USAGE_GPU_ONLY;
    VkResult result =
        vmaCreateImage(allocator_, &info, &memory, &swapchain_.depth, &swapchain_.depth_allocation, nullptr);
    if (result != VK_SUCCESS) {
        swapchain_.depth = VK_NULL_HANDLE;
        VQ_Vulkan_Report(VQ_VKERR_CREATE_IMAGE, result, "Swapchain depth attachment");
        return false;
    }
    VkImageViewCreateInfo view = {VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    view.image = swapchain_.depth;
    view.viewType = VK_IMAGE_VIEW_TYPE_2D;
    view.format = swapchain_.depth_format;
    // Depends on the format: of the candidates tested in InitDevice, D24S8 has a stencil part and
    // the other two have depth alone.
    view.subresourceRange.aspectMask = VQ_Vulkan_DepthAspect(swapchain_.depth_format);
    view.subresourceRange.levelCount = 1;
    view.subresourceRange.layerCount = 1;
    result = vkd_.vkCreateImageView(device_, &view, nullptr, &swapchain_.depth_view);
    if (result != VK_SUCCESS) {
        swapchain_.depth_view = VK_NULL_HANDLE;
        VQ_Vulkan_Report(VQ_VKERR_CREATE_IMAGE_VIEW, result, "Swapchain depth attachment");
        return false;
    }
    // Written after both steps succeeded. Until then it holds the 0 x 0 left by DestroyDepthImage,
    // so the size test in the next creation fails and the image is built again.
    swapchain_.depth_extent = extent;
    // A new image starts in the undefined layout; the flag records that the change to an
    // attachment layout is still due.
    swapchain_.depth_needs_layout = true;
    return true;
}

void RendererImplementationVulkan::DestroyDepthImage() {
    // The view goes before the image it refers to.
    if (swapchain_.depth_view != VK_NULL_HANDLE) vkd_.vkDestroyImageView(device_, swapchain_.depth_view, nullptr);
    if (swapchain_.depth != VK_NULL_HANDLE) vmaDestroyImage(allocator_, swapchain_.depth, swapchain_.depth_allocation);
    swapchain_.depth_view = VK_NULL_HANDLE;
    swapchain_.depth = VK_NULL_HANDLE;
    swapchain_.depth_allocation = nullptr;
    swapchain_.depth_extent = {0, 0};
}

// Gives each back-buffer image a view and a framebuffer, all sharing the one depth view, so the
// depth image has to exist first. After a failure the entries made so far stay and
// DestroySwapchainViews removes them.
bool RendererImplementationVulkan::CreateSwapchainFramebuffers() {
    vq_vk_attachment_desc_t desc = {};
    desc.color[0] = swapchain_.key_format;
    desc.depth = swapchain_.depth_format;
    VkRenderPass pass = GetRenderPass(desc);
    if (pass == VK_NULL_HANDLE) return false;
    for (SwapchainImage& image : swapchain_.images) {
        VkImageViewCreateInfo view = {VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
        view.image = image.image;
        view.viewType = VK_IMAGE_VIEW_TYPE_2D;
        view.format = swapchain_.surface_format.format;
        view.subresourceRange.aspectMask = VK_IMAGE_ASPECT_COLOR_BIT;
        view.subresourceRange.levelCount = 1;
        view.subresourceRange.layerCount = 1;
        VkResult result = vkd_.vkCreateImageView(device_, &view, nullptr, &image.view);
        if (result != VK_SUCCESS) {
            image.view = VK_NULL_HANDLE;
            VQ_Vulkan_Report(VQ_VKERR_CREATE_IMAGE_VIEW, result, "Swapchain color attachment");
            return false;
        }
        // Colour first, then depth: the position in this array is the attachment number in the
        // render pass, and the count of 2 has to match the pass as well.
        VkImageView attachments[2] = {image.view, swapchain_.depth_view};
        VkFramebufferCreateInfo fb = {VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO};
        fb.renderPass = pass;
        fb.attachmentCount = 2;
        fb.pAttachments = attachments;
        // The actual extent: a surface may give another size than the one asked for.
        fb.width = swapchain_.extent.width;
        fb.height = swapchain_.extent.height;
        fb.layers = 1;
        result = vkd_.vkCreateFramebuffer(device_, &fb, nullptr, &image.framebuffer);
        if (result != VK_SUCCESS) {
            image.framebuffer = VK_NULL_HANDLE;
            VQ_Vulkan_Report(VQ_VKERR_CREATE_FRAMEBUFFER, result, "Swapchain");
            return false;
        }
        image.size = swapchain_.extent;
    }
    return true;
}

// Destroys each framebuffer before the view it refers to and leaves the images alone, so it serves
// a re-creation as well as the full teardown. The GPU must have finished with them, because
// nothing is deferred here.
void RendererImplementationVulkan::DestroySwapchainViews() {
    for (SwapchainImage& image : swapchain_.images) {
        if (image.framebuffer != VK_NULL_HANDLE) vkd_.vkDestroyFramebuffer(device_, image.framebuffer, nullptr);
        if (image.view != VK_NULL_HANDLE) vkd_.vkDestroyImageView(device_, image.view, nullptr);
        image.framebuffer = VK_NULL_HANDLE;
        image.view = VK_NULL_HANDLE;
    }
}

void RendererImplementationVulkan::DestroySwapchain() {
    if (device_ == VK_NULL_HANDLE) return;
    DestroySwapchainViews();
    DestroyDepthImage();
    // Offscreen images were allocated one by one and are freed one by one. Images of a real
    // swapchain belong to it and must not be destroyed singly; they go with the handle.
    if (offscreen_) {
        for (SwapchainImage& image : swapchain_.images)
            if (image.image != VK_NULL_HANDLE) vmaDestroyImage(allocator_, image.image, image.allocation);
        DestroyPresentBuffer();
    } else if (swapchain_.handle != VK_NULL_HANDLE) {
        vkd_.vkDestroySwapchainKHR(device_, swapchain_.handle, nullptr);
    }
    // The extent keeps its value, so it is this empty list that makes CreateOffscreenImages build
    // new images even at the same size.
    swapchain_.images.clear();
    swapchain_.handle = VK_NULL_HANDLE;
}

// Destroys the views at once, so the caller must have made sure that the GPU no longer uses them,
// as Resize does by waiting. With either edge 0 the last requested size is used for both.
bool RendererImplementationVulkan::RecreateSwapchain(uint32_t width, uint32_t height) {
    if (width == 0 || height == 0) {
        width = swapchain_.requested_width;
        height = swapchain_.requested_height;
    }
    DestroySwapchainViews();
    // Remembered before CreateSwapchain, which overwrites the handle when it succeeds in making a
    // new one.
    VkSwapchainKHR old = swapchain_.handle;
    bool created = CreateSwapchain(width, height, old);
    // Destroys the old swapchain just when a new handle replaced it. If creation stopped earlier,
    // as with a minimised window, the handle is unchanged and stays for Shutdown or the next
    // attempt.
    if (!offscreen_ && old != VK_NULL_HANDLE && swapchain_.handle != old)
        vkd_.vkDestroySwapchainKHR(device_, old, nullptr);
    stats_.swapchain_recreations++;
    // New images (and maybe a new size): the next frame is drawn whatever it holds.
    still_presented_valid_ = false;
    return created;
}
