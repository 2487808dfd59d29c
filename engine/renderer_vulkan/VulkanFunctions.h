// The Vulkan entry points the renderer uses, fetched by name. Only vkGetInstanceProcAddr is
// taken from the loader library itself.
#pragma once

#ifndef VK_NO_PROTOTYPES
#define VK_NO_PROTOTYPES
#endif
#include <vulkan/vulkan.h>

// vkGetInstanceProcAddr of the system's Vulkan loader, or null when there is none.
PFN_vkGetInstanceProcAddr VQ_Vulkan_GetLoaderEntryPoint();

// Each list applies the macro passed as X to every name in it, so a function is named once and any
// expansion of the list picks it up. Vulkan hands out these three for a null instance, which lets
// them be fetched before vkCreateInstance has run.
#define VQ_VK_GLOBAL_FUNCTIONS(X)             \
    X(vkCreateInstance)                       \
    X(vkEnumerateInstanceExtensionProperties) \
    X(vkEnumerateInstanceLayerProperties)

// Looking these up needs an existing VkInstance. The two KHR names belong to VK_KHR_surface, so
// that extension has to be enabled when the instance is created. vkDestroySurfaceKHR takes the
// instance, not a device, and therefore belongs here.
#define VQ_VK_INSTANCE_FUNCTIONS(X)             \
    X(vkCreateDevice)                           \
    X(vkDestroyInstance)                        \
    X(vkEnumerateDeviceExtensionProperties)     \
    X(vkEnumeratePhysicalDevices)               \
    X(vkGetPhysicalDeviceFeatures)              \
    X(vkGetPhysicalDeviceFormatProperties)      \
    X(vkGetPhysicalDeviceMemoryProperties)      \
    X(vkGetPhysicalDeviceProperties)            \
    X(vkGetPhysicalDeviceQueueFamilyProperties) \
    X(vkDestroySurfaceKHR)                      \
    X(vkGetPhysicalDeviceSurfaceSupportKHR)

// Each of these takes a VkDevice, VkQueue or VkCommandBuffer as its first parameter, which is what
// lets vkGetDeviceProcAddr return it. A function that takes a VkInstance or VkPhysicalDevice must
// go in another list, as that lookup gives null for it. All are core 1.0 and need no extension.
#define VQ_VK_DEVICE_FUNCTIONS(X)     \
    X(vkAllocateCommandBuffers)       \
    X(vkAllocateDescriptorSets)       \
    X(vkAllocateMemory)               \
    X(vkBindBufferMemory)             \
    X(vkBindImageMemory)              \
    X(vkCreateBuffer)                 \
    X(vkCreateCommandPool)            \
    X(vkCreateDescriptorPool)         \
    X(vkCreateDescriptorSetLayout)    \
    X(vkCreateFence)                  \
    X(vkCreateFramebuffer)            \
    X(vkCreateGraphicsPipelines)      \
    X(vkCreateImage)                  \
    X(vkCreateImageView)              \
    X(vkCreatePipelineCache)          \
    X(vkCreatePipelineLayout)         \
    X(vkCreateRenderPass)             \
    X(vkCreateSampler)                \
    X(vkCreateSemaphore)              \
    X(vkCreateShaderModule)           \
    X(vkDestroyBuffer)                \
    X(vkDestroyCommandPool)           \
    X(vkDestroyDescriptorPool)        \
    X(vkDestroyDescriptorSetLayout)   \
    X(vkDestroyDevice)                \
    X(vkDestroyFence)                 \
    X(vkDestroyFramebuffer)           \
    X(vkDestroyImage)                 \
    X(vkDestroyImageView)             \
    X(vkDestroyPipeline)              \
    X(vkDestroyPipelineCache)         \
    X(vkDestroyPipelineLayout)        \
    X(vkDestroyRenderPass)            \
    X(vkDestroySampler)               \
    X(vkDestroySemaphore)             \
    X(vkDestroyShaderModule)          \
    X(vkDeviceWaitIdle)               \
    X(vkFlushMappedMemoryRanges)      \
    X(vkFreeCommandBuffers)           \
    X(vkFreeMemory)                   \
    X(vkGetBufferMemoryRequirements)  \
    X(vkGetDeviceQueue)               \
    X(vkGetFenceStatus)               \
    X(vkGetImageMemoryRequirements)   \
    X(vkGetPipelineCacheData)         \
    X(vkInvalidateMappedMemoryRanges) \
    X(vkMapMemory)                    \
    X(vkQueueWaitIdle)                \
    X(vkResetCommandPool)             \
    X(vkResetDescriptorPool)          \
    X(vkResetFences)                  \
    X(vkUnmapMemory)                  \
    X(vkUpdateDescriptorSets)         \
    X(vkWaitForFences)                \
    X(vkBeginCommandBuffer)           \
    X(vkCmdBeginRenderPass)           \
    X(vkCmdBindDescriptorSets)        \
    X(vkCmdBindIndexBuffer)           \
    X(vkCmdBindPipeline)              \
    X(vkCmdBindVertexBuffers)         \
    X(vkCmdBlitImage)                 \
    X(vkCmdClearAttachments)          \
    X(vkCmdCopyBuffer)                \
    X(vkCmdCopyBufferToImage)         \
    X(vkCmdDrawIndexed)               \
    X(vkCmdEndRenderPass)             \
    X(vkCmdPipelineBarrier)           \
    X(vkCmdPushConstants)             \
    X(vkCmdSetScissor)                \
    X(vkCmdSetViewport)               \
    X(vkEndCommandBuffer)             \
    X(vkQueueSubmit)

// Surface queries come through the instance, after the device table.
#define VQ_VK_SURFACE_FUNCTIONS(X)               \
    X(vkGetPhysicalDeviceSurfaceCapabilitiesKHR) \
    X(vkGetPhysicalDeviceSurfaceFormatsKHR)      \
    X(vkGetPhysicalDeviceSurfacePresentModesKHR)

// These come from the device extension VK_KHR_swapchain, which must be enabled in vkCreateDevice
// before they can be looked up and used.
#define VQ_VK_SWAPCHAIN_FUNCTIONS(X) \
    X(vkQueuePresentKHR)             \
    X(vkAcquireNextImageKHR)         \
    X(vkCreateSwapchainKHR)          \
    X(vkDestroySwapchainKHR)         \
    X(vkGetSwapchainImagesKHR)

// Only used by the frame capture.
#define VQ_VK_CAPTURE_FUNCTIONS(X) X(vkCmdCopyImageToBuffer)

// The frame report's queries (core 1.0).
#define VQ_VK_QUERY_FUNCTIONS(X) \
    X(vkCreateQueryPool)         \
    X(vkDestroyQueryPool)        \
    X(vkGetQueryPoolResults)     \
    X(vkCmdResetQueryPool)       \
    X(vkCmdBeginQuery)           \
    X(vkCmdEndQuery)             \
    X(vkCmdWriteTimestamp)

// Makes a member with the same name as the function: X(vkCreateBuffer) becomes PFN_vkCreateBuffer
// vkCreateBuffer; with the semicolon supplied here, because the lists put nothing between their
// entries. A misspelt name has no PFN_ type and fails to compile.
#define VQ_VK_DECLARE(name) PFN_##name name;

// The members have no initialisers, so a local object declared without {} starts with
// indeterminate pointers. A pointer must be filled in before it is called or tested for null.
struct vq_vk_instance_functions_t {
    VQ_VK_GLOBAL_FUNCTIONS(VQ_VK_DECLARE)
    VQ_VK_INSTANCE_FUNCTIONS(VQ_VK_DECLARE)
};

// Pointers obtained from vkGetDeviceProcAddr work only with the device they were queried for and
// its queues and command buffers, so a second device needs its own table. The surface queries take
// a VkPhysicalDevice, so they must come from vkGetInstanceProcAddr.
struct vq_vk_device_functions_t {
    // Declared by hand because it is on none of the lists. It must be set before other members can
    // be looked up through it.
    PFN_vkGetDeviceProcAddr vkGetDeviceProcAddr;
    VQ_VK_DEVICE_FUNCTIONS(VQ_VK_DECLARE)
    VQ_VK_SURFACE_FUNCTIONS(VQ_VK_DECLARE)
    VQ_VK_SWAPCHAIN_FUNCTIONS(VQ_VK_DECLARE)
    VQ_VK_CAPTURE_FUNCTIONS(VQ_VK_DECLARE)
    VQ_VK_QUERY_FUNCTIONS(VQ_VK_DECLARE)
};
