/*
 * Brings up its own Vulkan instance, device and images, then records and submits a clear on
 * demand. The constructor does the whole setup through Init, after which Frame can be called
 * repeatedly, and the destructor waits for the device before tearing everything down. Per-frame
 * objects (command buffer, fence, two semaphores) live in three slots picked by frame_, while
 * images, views and framebuffers are indexed by image. Vulkan functions are looked up by name
 * where they are used, so the cost of Frame includes those lookups.
 */
#include "BareClearLoop.h"

#include <string.h>

// A constructor has no return value, so the result of Init is kept for Ok(). Handles created
// before a failed step stay in the members, and the destructor releases them.
BareClearLoop::BareClearLoop(const vq_host_window_t* window, uint32_t width, uint32_t height, bool immediate) {
    ok_ = Init(window, width, height, immediate);
}

bool BareClearLoop::Init(const vq_host_window_t* window, uint32_t width, uint32_t height, bool immediate) {
    gipa_ = VQ_Vulkan_GetLoaderEntryPoint();
    if (!gipa_) return false;
    offscreen_ = window == nullptr;
    // 16 is the capacity handed over with the array. Without a window the count is 0, so the
    // uninitialised array is not read.
    const char* extensions[16];
    uint32_t extension_count = window ? window->GetInstanceExtensions(window->user, extensions, 16) : 0;
    VkApplicationInfo app = {VK_STRUCTURE_TYPE_APPLICATION_INFO};
    app.apiVersion = VK_MAKE_VERSION(1, 0, 0);
    VkInstanceCreateInfo info = {VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
    info.pApplicationInfo = &app;
    info.enabledExtensionCount = extension_count;
    info.ppEnabledExtensionNames = extensions;
    // vkCreateInstance is a global command, which the loader hands out for a null instance. The
    // I<> lookups below need instance_ to be set first.
    auto createInstance = reinterpret_cast<PFN_vkCreateInstance>(gipa_(VK_NULL_HANDLE, "vkCreateInstance"));
    if (createInstance(&info, nullptr, &instance_) != VK_SUCCESS) return false;
    // On input, count is the room available, so only the first device is written. With two GPUs
    // the call returns VK_INCOMPLETE although gpu_ is valid, which is why the handle is tested and
    // not the result; with no GPU it stays null.
    uint32_t count = 1;
    I<PFN_vkEnumeratePhysicalDevices>("vkEnumeratePhysicalDevices")(instance_, &count, &gpu_);
    if (!gpu_) return false;
    if (window) {
        uint64_t surface = 0;
        if (!window->CreateSurface(window->user, instance_, &surface)) return false;
        // VkSurfaceKHR is a pointer type on 64-bit builds and a uint64_t on 32-bit ones; copying
        // the bytes works for both without a cast.
        memcpy(&surface_, &surface, sizeof(surface_));
    }
    uint32_t families = 0;
    auto getFamilies = I<PFN_vkGetPhysicalDeviceQueueFamilyProperties>("vkGetPhysicalDeviceQueueFamilyProperties");
    getFamilies(gpu_, &families, nullptr);
    std::vector<VkQueueFamilyProperties> props(families);
    getFamilies(gpu_, &families, props.data());
    // Later matches overwrite earlier ones, so the last graphics family wins: with graphics on
    // families 0 and 2, family becomes 2. The command pool must use this same family as the queue.
    uint32_t family = 0;
    for (uint32_t i = 0; i < families; i++)
        if (props[i].queueFlags & VK_QUEUE_GRAPHICS_BIT) family = i;
    float priority = 1.0f;
    VkDeviceQueueCreateInfo queue = {VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
    queue.queueFamilyIndex = family;
    queue.queueCount = 1;
    queue.pQueuePriorities = &priority;
    const char* swapchain_ext = VK_KHR_SWAPCHAIN_EXTENSION_NAME;
    VkDeviceCreateInfo dinfo = {VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
    dinfo.queueCreateInfoCount = 1;
    dinfo.pQueueCreateInfos = &queue;
    dinfo.enabledExtensionCount = window ? 1 : 0;
    dinfo.ppEnabledExtensionNames = &swapchain_ext;
    if (I<PFN_vkCreateDevice>("vkCreateDevice")(gpu_, &dinfo, nullptr, &device_) != VK_SUCCESS) return false;
    // D<> resolves through gdpa_ and device_, so no device-level call can come before this line.
    gdpa_ = I<PFN_vkGetDeviceProcAddr>("vkGetDeviceProcAddr");
    D<PFN_vkGetDeviceQueue>("vkGetDeviceQueue")(device_, family, 0, &queue_);

    VkFormat format = VK_FORMAT_B8G8R8A8_UNORM;
    if (window) {
        VkSurfaceCapabilitiesKHR caps;
        I<PFN_vkGetPhysicalDeviceSurfaceCapabilitiesKHR>("vkGetPhysicalDeviceSurfaceCapabilitiesKHR")(gpu_, surface_,
                                                                                                      &caps);
        // A width of 0xFFFFFFFF means the surface takes its size from the swapchain, and only then
        // does the requested size apply. Otherwise the surface's own size wins, even if it differs
        // from width and height.
        extent_ = caps.currentExtent.width != 0xFFFFFFFFu ? caps.currentExtent : VkExtent2D{width, height};
        VkSwapchainCreateInfoKHR sc = {VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR};
        sc.surface = surface_;
        // At least three images, more if the surface demands it: a minimum of 2 gives 3, a minimum
        // of 4 gives 4.
        sc.minImageCount = caps.minImageCount > 3 ? caps.minImageCount : 3;
        sc.imageFormat = format;
        sc.imageColorSpace = VK_COLOR_SPACE_SRGB_NONLINEAR_KHR;
        sc.imageExtent = extent_;
        sc.imageArrayLayers = 1;
        sc.imageUsage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
        sc.preTransform = caps.currentTransform;
        sc.compositeAlpha = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
        // FIFO queues images for the vertical blank and so paces the loop; IMMEDIATE presents
        // without waiting for it.
        sc.presentMode = immediate ? VK_PRESENT_MODE_IMMEDIATE_KHR : VK_PRESENT_MODE_FIFO_KHR;
        sc.clipped = VK_TRUE;
        if (D<PFN_vkCreateSwapchainKHR>("vkCreateSwapchainKHR")(device_, &sc, nullptr, &swapchain_) != VK_SUCCESS)
            return false;
        // The driver may create more images than requested, so the real count is asked for before
        // the handles are fetched.
        uint32_t n = 0;
        auto getImages = D<PFN_vkGetSwapchainImagesKHR>("vkGetSwapchainImagesKHR");
        getImages(device_, swapchain_, &n, nullptr);
        images_.resize(n);
        getImages(device_, swapchain_, &n, images_.data());
    } else {
        extent_ = {width, height};
        VkPhysicalDeviceMemoryProperties mem;
        I<PFN_vkGetPhysicalDeviceMemoryProperties>("vkGetPhysicalDeviceMemoryProperties")(gpu_, &mem);
        // One image per frame slot: offscreen, Frame uses the slot number as the image index, so
        // this count has to match its modulus.
        for (int i = 0; i < 3; i++) {
            VkImageCreateInfo image = {VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
            image.imageType = VK_IMAGE_TYPE_2D;
            image.format = format;
            image.extent = {width, height, 1};
            image.mipLevels = image.arrayLayers = 1;
            image.samples = VK_SAMPLE_COUNT_1_BIT;
            image.usage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
            VkImage handle;
            D<PFN_vkCreateImage>("vkCreateImage")(device_, &image, nullptr, &handle);
            VkMemoryRequirements req;
            D<PFN_vkGetImageMemoryRequirements>("vkGetImageMemoryRequirements")(device_, handle, &req);
            VkMemoryAllocateInfo alloc = {VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
            alloc.allocationSize = req.size;
            // Bit t of memoryTypeBits says whether memory type t can back the image, and the
            // lowest allowed one is taken: bits 0b0110 select type 1.
            for (uint32_t t = 0; t < mem.memoryTypeCount; t++)
                if (req.memoryTypeBits & (1u << t)) {
                    alloc.memoryTypeIndex = t;
                    break;
                }
            VkDeviceMemory memory;
            D<PFN_vkAllocateMemory>("vkAllocateMemory")(device_, &alloc, nullptr, &memory);
            D<PFN_vkBindImageMemory>("vkBindImageMemory")(device_, handle, memory, 0);
            images_.push_back(handle);
            memory_.push_back(memory);
        }
    }

    VkAttachmentDescription color = {};
    color.format = format;
    color.samples = VK_SAMPLE_COUNT_1_BIT;
    // The load operation does the clearing, which is why Frame records no command between
    // beginning and ending the pass.
    color.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
    color.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    color.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
    color.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
    // UNDEFINED lets the old contents be dropped, so the same pass fits an image on its first use
    // and on every later one.
    color.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    color.finalLayout = window ? VK_IMAGE_LAYOUT_PRESENT_SRC_KHR : VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
    VkAttachmentReference ref = {0, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
    VkSubpassDescription subpass = {};
    subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
    subpass.colorAttachmentCount = 1;
    subpass.pColorAttachments = &ref;
    // Ties the layout transition to the colour output stage, the one where the submit waits for
    // the acquire semaphore. Without it the transition could start before the acquired image is
    // ready.
    VkSubpassDependency dep = {VK_SUBPASS_EXTERNAL,
                               0,
                               VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
                               VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
                               0,
                               VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT,
                               0};
    VkRenderPassCreateInfo rp = {VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO};
    rp.attachmentCount = 1;
    rp.pAttachments = &color;
    rp.subpassCount = 1;
    rp.pSubpasses = &subpass;
    rp.dependencyCount = 1;
    rp.pDependencies = &dep;
    D<PFN_vkCreateRenderPass>("vkCreateRenderPass")(device_, &rp, nullptr, &pass_);
    // Views and framebuffers are pushed in the order of images_, so an acquired image index also
    // selects the matching framebuffer.
    for (VkImage image : images_) {
        VkImageViewCreateInfo view = {VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
        view.image = image;
        view.viewType = VK_IMAGE_VIEW_TYPE_2D;
        view.format = format;
        view.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        VkImageView v;
        D<PFN_vkCreateImageView>("vkCreateImageView")(device_, &view, nullptr, &v);
        views_.push_back(v);
        VkFramebufferCreateInfo fb = {VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO};
        fb.renderPass = pass_;
        fb.attachmentCount = 1;
        fb.pAttachments = &v;
        fb.width = extent_.width;
        fb.height = extent_.height;
        fb.layers = 1;
        VkFramebuffer f;
        D<PFN_vkCreateFramebuffer>("vkCreateFramebuffer")(device_, &fb, nullptr, &f);
        framebuffers_.push_back(f);
    }
    VkCommandPoolCreateInfo pool = {VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
    // Frame resets its command buffers one at a time, which the pool permits only with this flag.
    pool.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
    pool.queueFamilyIndex = family;
    D<PFN_vkCreateCommandPool>("vkCreateCommandPool")(device_, &pool, nullptr, &pool_);
    VkCommandBufferAllocateInfo alloc = {VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    alloc.commandPool = pool_;
    alloc.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    alloc.commandBufferCount = 3;
    D<PFN_vkAllocateCommandBuffers>("vkAllocateCommandBuffers")(device_, &alloc, commands_);
    for (int i = 0; i < 3; i++) {
        VkFenceCreateInfo fence = {VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
        // Created signalled because the first wait on each slot comes before anything was
        // submitted with its fence; unsignalled, that wait would never return.
        fence.flags = VK_FENCE_CREATE_SIGNALED_BIT;
        D<PFN_vkCreateFence>("vkCreateFence")(device_, &fence, nullptr, &fences_[i]);
        VkSemaphoreCreateInfo sem = {VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
        D<PFN_vkCreateSemaphore>("vkCreateSemaphore")(device_, &sem, nullptr, &acquired_[i]);
        D<PFN_vkCreateSemaphore>("vkCreateSemaphore")(device_, &sem, nullptr, &rendered_[i]);
    }
    return true;
}

// Runs one frame in slot frame_ % 3 and returns without waiting for the GPU to finish it. With
// frame_ at 4 the slot is 1, so the wait below is for the submission of frame 1, and at most three
// frames are in flight.
bool BareClearLoop::Frame() {
    uint32_t f = frame_ % 3;
    D<PFN_vkWaitForFences>("vkWaitForFences")(device_, 1, &fences_[f], VK_TRUE, UINT64_MAX);
    // Offscreen the slot doubles as the image index, so the slot's fence also guards the image.
    // With a swapchain the acquire overwrites index, which need not equal f.
    uint32_t index = f;
    if (!offscreen_ && D<PFN_vkAcquireNextImageKHR>("vkAcquireNextImageKHR")(
                           device_, swapchain_, UINT64_MAX, acquired_[f], VK_NULL_HANDLE, &index) != VK_SUCCESS)
        return false;
    // Reset only once the acquire has succeeded. On the early return above the fence stays
    // signalled and frame_ unchanged, so another call waits on the same slot without hanging.
    D<PFN_vkResetFences>("vkResetFences")(device_, 1, &fences_[f]);
    VkCommandBuffer cmd = commands_[f];
    D<PFN_vkResetCommandBuffer>("vkResetCommandBuffer")(cmd, 0);
    VkCommandBufferBeginInfo begin = {VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    D<PFN_vkBeginCommandBuffer>("vkBeginCommandBuffer")(cmd, &begin);
    VkClearValue clear = {};
    clear.color.float32[0] = 1.0f;
    VkRenderPassBeginInfo rp = {VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO};
    rp.renderPass = pass_;
    rp.framebuffer = framebuffers_[index];
    rp.renderArea = {{0, 0}, extent_};
    rp.clearValueCount = 1;
    rp.pClearValues = &clear;
    D<PFN_vkCmdBeginRenderPass>("vkCmdBeginRenderPass")(cmd, &rp, VK_SUBPASS_CONTENTS_INLINE);
    D<PFN_vkCmdEndRenderPass>("vkCmdEndRenderPass")(cmd);
    D<PFN_vkEndCommandBuffer>("vkEndCommandBuffer")(cmd);
    VkPipelineStageFlags stage = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    VkSubmitInfo submit = {VK_STRUCTURE_TYPE_SUBMIT_INFO};
    // Offscreen there is no acquire to wait for and no present to signal, so both semaphore counts
    // are 0 and their pointers are ignored.
    submit.waitSemaphoreCount = offscreen_ ? 0 : 1;
    submit.pWaitSemaphores = &acquired_[f];
    submit.pWaitDstStageMask = &stage;
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &cmd;
    submit.signalSemaphoreCount = offscreen_ ? 0 : 1;
    submit.pSignalSemaphores = &rendered_[f];
    // The fence signals when this submission completes, which is what releases the slot's command
    // buffer for reuse three frames later.
    D<PFN_vkQueueSubmit>("vkQueueSubmit")(queue_, 1, &submit, fences_[f]);
    if (!offscreen_) {
        VkPresentInfoKHR present = {VK_STRUCTURE_TYPE_PRESENT_INFO_KHR};
        present.waitSemaphoreCount = 1;
        present.pWaitSemaphores = &rendered_[f];
        present.swapchainCount = 1;
        present.pSwapchains = &swapchain_;
        present.pImageIndices = &index;
        D<PFN_vkQueuePresentKHR>("vkQueuePresentKHR")(queue_, &present);
    }
    frame_++;
    return true;
}

// Also runs after a failed Init. Handles never created are still null, and Vulkan's destroy
// functions ignore null handles, so only device_ and instance_ decide which calls can be made.
BareClearLoop::~BareClearLoop() {
    if (device_) {
        // Frames may still be executing, and objects in use by the GPU must not be destroyed.
        D<PFN_vkDeviceWaitIdle>("vkDeviceWaitIdle")(device_);
        for (int i = 0; i < 3; i++) {
            D<PFN_vkDestroyFence>("vkDestroyFence")(device_, fences_[i], nullptr);
            D<PFN_vkDestroySemaphore>("vkDestroySemaphore")(device_, acquired_[i], nullptr);
            D<PFN_vkDestroySemaphore>("vkDestroySemaphore")(device_, rendered_[i], nullptr);
        }
        // Destroying the pool frees the three command buffers as well.
        D<PFN_vkDestroyCommandPool>("vkDestroyCommandPool")(device_, pool_, nullptr);
        for (VkFramebuffer f : framebuffers_) D<PFN_vkDestroyFramebuffer>("vkDestroyFramebuffer")(device_, f, nullptr);
        for (VkImageView v : views_) D<PFN_vkDestroyImageView>("vkDestroyImageView")(device_, v, nullptr);
        D<PFN_vkDestroyRenderPass>("vkDestroyRenderPass")(device_, pass_, nullptr);
        // Offscreen images and their memory belong to this class; swapchain images belong to the
        // swapchain and go with it.
        if (offscreen_) {
            for (VkImage image : images_) D<PFN_vkDestroyImage>("vkDestroyImage")(device_, image, nullptr);
            for (VkDeviceMemory m : memory_) D<PFN_vkFreeMemory>("vkFreeMemory")(device_, m, nullptr);
        } else {
            D<PFN_vkDestroySwapchainKHR>("vkDestroySwapchainKHR")(device_, swapchain_, nullptr);
        }
        D<PFN_vkDestroyDevice>("vkDestroyDevice")(device_, nullptr);
    }
    // The surface has to outlive the swapchain made from it, and the instance has to outlive both
    // the surface and the device, hence this order.
    if (instance_) {
        if (surface_) I<PFN_vkDestroySurfaceKHR>("vkDestroySurfaceKHR")(instance_, surface_, nullptr);
        I<PFN_vkDestroyInstance>("vkDestroyInstance")(instance_, nullptr);
    }
}
