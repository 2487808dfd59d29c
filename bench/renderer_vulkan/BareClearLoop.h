// The smallest frame loop on the same device, for comparison: one render pass that clears the
// image, submit, present, three frames in flight. No engine code.
#pragma once

#include "renderer_vulkan/HostWindow.h"
#include "renderer_vulkan/VulkanFunctions.h"

#include <vector>

class BareClearLoop {
public:
    // window null: three offscreen images of width x height instead of a swapchain.
    BareClearLoop(const vq_host_window_t* window, uint32_t width, uint32_t height, bool immediate);
    ~BareClearLoop();
    bool Ok() const { return ok_; }
    bool Frame();

private:
    bool Init(const vq_host_window_t* window, uint32_t width, uint32_t height, bool immediate);

    bool ok_ = false;
    bool offscreen_ = true;
    VkInstance instance_ = VK_NULL_HANDLE;
    VkPhysicalDevice gpu_ = VK_NULL_HANDLE;
    VkDevice device_ = VK_NULL_HANDLE;
    VkQueue queue_ = VK_NULL_HANDLE;
    VkSurfaceKHR surface_ = VK_NULL_HANDLE;
    VkSwapchainKHR swapchain_ = VK_NULL_HANDLE;
    VkRenderPass pass_ = VK_NULL_HANDLE;
    VkCommandPool pool_ = VK_NULL_HANDLE;
    VkExtent2D extent_ = {0, 0};
    std::vector<VkImage> images_;
    std::vector<VkDeviceMemory> memory_;
    std::vector<VkImageView> views_;
    std::vector<VkFramebuffer> framebuffers_;
    VkCommandBuffer commands_[3] = {};
    VkFence fences_[3] = {};
    VkSemaphore acquired_[3] = {};
    VkSemaphore rendered_[3] = {};
    uint32_t frame_ = 0;

    PFN_vkGetInstanceProcAddr gipa_ = nullptr;
    PFN_vkGetDeviceProcAddr gdpa_ = nullptr;
    template <typename T>
    T I(const char* name) {
        return reinterpret_cast<T>(gipa_(instance_, name));
    }
    template <typename T>
    T D(const char* name) {
        return reinterpret_cast<T>(gdpa_(device_, name));
    }
};
