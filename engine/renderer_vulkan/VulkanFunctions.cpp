#include "renderer_vulkan/VulkanFunctions.h"

#include <dlfcn.h>
#include <mutex>

PFN_vkGetInstanceProcAddr VQ_Vulkan_GetLoaderEntryPoint() {
    // The loader stays loaded for the life of the process: drivers keep threads and handlers
    // that must not lose their code.
    static std::once_flag once;
    static PFN_vkGetInstanceProcAddr entry = nullptr;
    std::call_once(once, [] {
        void* library = dlopen("libvulkan.so.1", RTLD_NOW | RTLD_LOCAL);
        if (!library) library = dlopen("libvulkan.so", RTLD_NOW | RTLD_LOCAL);
        if (library) entry = reinterpret_cast<PFN_vkGetInstanceProcAddr>(dlsym(library, "vkGetInstanceProcAddr"));
    });
    return entry;
}
