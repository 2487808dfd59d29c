// The frame of the Vulkan renderer: three frame contexts used in turn, render passes and
// targets, clears, viewport and scissor, the per-frame constant ring and the frame capture.
#include "renderer_vulkan/RendererImplementationVulkan.h"

#include "renderer_vulkan/RendererVulkanErrors.h"

#include <string.h>

namespace {

const uint64_t kFenceTimeout = 2000000000ull;  // 2 s

bool HasStencil(VkFormat format) { return format == VK_FORMAT_D24_UNORM_S8_UINT; }

VkImageAspectFlags DepthAspect(VkFormat format)
{
    return VK_IMAGE_ASPECT_DEPTH_BIT | (HasStencil(format) ? VK_IMAGE_ASPECT_STENCIL_BIT : 0);
}

}  // namespace

void RendererImplementationVulkan::Barrier(VkCommandBuffer cmd, VkImage image, VkImageAspectFlags aspect,
                                           VkAccessFlags src_access, VkAccessFlags dst_access,
                                           VkImageLayout old_layout, VkImageLayout new_layout,
                                           VkPipelineStageFlags src_stage, VkPipelineStageFlags dst_stage)
{
    VkImageMemoryBarrier barrier = {VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
    barrier.srcAccessMask = src_access;
    barrier.dstAccessMask = dst_access;
    barrier.oldLayout = old_layout;
    barrier.newLayout = new_layout;
    barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.image = image;
    barrier.subresourceRange.aspectMask = aspect;
    barrier.subresourceRange.levelCount = 1;
    barrier.subresourceRange.layerCount = 1;
    vkd_.vkCmdPipelineBarrier(cmd, src_stage, dst_stage, 0, 0, nullptr, 0, nullptr, 1, &barrier);
}

// ---------------------------------------------------------------------------------------------
// Frame contexts
// ---------------------------------------------------------------------------------------------

bool RendererImplementationVulkan::CreateFrameContexts()
{
    for (FrameContext &context : contexts_)
        if (!CreateFrameContext(context))
            return false;
    frame_index_ = 0;
    context_ = &contexts_[0];
    return true;
}

bool RendererImplementationVulkan::CreateFrameContext(FrameContext &c)
{
    VkResult result;
    VkCommandPoolCreateInfo pool = {VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
    pool.flags = VK_COMMAND_POOL_CREATE_TRANSIENT_BIT;
    pool.queueFamilyIndex = static_cast<uint32_t>(queue_family_);
    if ((result = vkd_.vkCreateCommandPool(device_, &pool, nullptr, &c.pool)) != VK_SUCCESS) {
        c.pool = VK_NULL_HANDLE;
        VQ_Vulkan_Report(VQ_VKERR_CREATE_COMMAND_POOL, result, "Context");
        return false;
    }
    if ((result = vkd_.vkCreateCommandPool(device_, &pool, nullptr, &c.staging_pool)) != VK_SUCCESS) {
        c.staging_pool = VK_NULL_HANDLE;
        VQ_Vulkan_Report(VQ_VKERR_CREATE_COMMAND_POOL, result, "Staging");
        return false;
    }
    VkCommandBufferAllocateInfo allocate = {VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    allocate.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    allocate.commandBufferCount = 1;
    allocate.commandPool = c.pool;
    if ((result = vkd_.vkAllocateCommandBuffers(device_, &allocate, &c.main)) != VK_SUCCESS) {
        VQ_Vulkan_Report(VQ_VKERR_ALLOCATE_COMMAND_BUFFERS, result, "Context");
        return false;
    }
    if ((result = vkd_.vkAllocateCommandBuffers(device_, &allocate, &c.constant_copy)) != VK_SUCCESS) {
        VQ_Vulkan_Report(VQ_VKERR_ALLOCATE_COMMAND_BUFFERS, result, "UniformManager");
        return false;
    }
    allocate.commandPool = c.staging_pool;
    if ((result = vkd_.vkAllocateCommandBuffers(device_, &allocate, &c.staging)) != VK_SUCCESS) {
        VQ_Vulkan_Report(VQ_VKERR_ALLOCATE_COMMAND_BUFFERS, result, "Staging");
        return false;
    }
    VkFenceCreateInfo fence = {VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
    fence.flags = VK_FENCE_CREATE_SIGNALED_BIT;
    if ((result = vkd_.vkCreateFence(device_, &fence, nullptr, &c.fence)) != VK_SUCCESS) {
        c.fence = VK_NULL_HANDLE;
        VQ_Vulkan_Report(VQ_VKERR_CREATE_FENCE, result, "Context frame");
        return false;
    }
    VkSemaphoreCreateInfo semaphore = {VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
    struct {
        VkSemaphore *target;
        const char *name;
    } semaphores[3] = {{&c.submission_done, "Context submission"},
                       {&c.image_acquired, "Context swapchain image"},
                       {&c.staging_done, "Context staging"}};
    for (auto &s : semaphores) {
        if ((result = vkd_.vkCreateSemaphore(device_, &semaphore, nullptr, s.target)) != VK_SUCCESS) {
            *s.target = VK_NULL_HANDLE;
            VQ_Vulkan_Report(VQ_VKERR_CREATE_SEMAPHORE, result, s.name);
            return false;
        }
    }
    // Managers: sampled images (set 2), samplers (set 1), dynamic uniform buffers (set 0).
    const VkDescriptorType types[3] = {VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, VK_DESCRIPTOR_TYPE_SAMPLER,
                                       VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC};
    const VkDescriptorSetLayout layouts[3] = {set_layouts_[2], set_layouts_[1], set_layouts_[0]};
    for (int i = 0; i < 3; i++) {
        DescriptorPoolManager &m = c.descriptors[i];
        m.type = types[i];
        m.layout = layouts[i];
        m.pools.clear();
        m.taken = 0;
        m.position = 10;
        VkDescriptorPoolSize size = {m.type, 400};
        VkDescriptorPoolCreateInfo info = {VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
        info.maxSets = 50;
        info.poolSizeCount = 1;
        info.pPoolSizes = &size;
        VkDescriptorPool created = VK_NULL_HANDLE;
        if ((result = vkd_.vkCreateDescriptorPool(device_, &info, nullptr, &created)) != VK_SUCCESS) {
            VQ_Vulkan_Report(VQ_VKERR_CREATE_DESCRIPTOR_POOL, result);
            return false;
        }
        m.pools.push_back(created);
    }
    c.chunks.clear();
    c.cursor = {0, 0};
    c.ring_used = false;
    c.recording = false;
    c.submitted_frame = -1;
    return true;
}

void RendererImplementationVulkan::DestroyFrameContext(FrameContext &c)
{
    for (ConstantChunk &chunk : c.chunks)
        DestroyConstantChunk(chunk);
    c.chunks.clear();
    for (DescriptorPoolManager &m : c.descriptors) {
        for (VkDescriptorPool pool : m.pools)
            vkd_.vkDestroyDescriptorPool(device_, pool, nullptr);
        m.pools.clear();
    }
    VkSemaphore semaphores[3] = {c.image_acquired, c.staging_done, c.submission_done};
    for (VkSemaphore s : semaphores)
        if (s != VK_NULL_HANDLE)
            vkd_.vkDestroySemaphore(device_, s, nullptr);
    if (c.fence != VK_NULL_HANDLE)
        vkd_.vkDestroyFence(device_, c.fence, nullptr);
    // Destroying a pool frees its command buffers.
    if (c.pool != VK_NULL_HANDLE)
        vkd_.vkDestroyCommandPool(device_, c.pool, nullptr);
    if (c.staging_pool != VK_NULL_HANDLE)
        vkd_.vkDestroyCommandPool(device_, c.staging_pool, nullptr);
    c = FrameContext{};
    c.submitted_frame = -1;
}

bool RendererImplementationVulkan::WaitForContextFence(FrameContext &c)
{
    for (;;) {
        VkResult result = vkd_.vkWaitForFences(device_, 1, &c.fence, VK_TRUE, fence_timeout_);
        if (result == VK_SUCCESS)
            return true;
        if (result != VK_TIMEOUT) {
            VQ_Vulkan_Report(VQ_VKERR_WAIT_FENCES, result);
            return false;
        }
        // A slow frame is not a failed one: the fence is still pending and must not be reset.
        if (!fence_timeout_logged_) {
            VQ_Vulkan_Log(1, "Vulkan renderer - a frame has not finished in time; still waiting.");
            fence_timeout_logged_ = true;
        }
    }
}

bool RendererImplementationVulkan::IsContextPending(uint32_t index)
{
    if (device_ == VK_NULL_HANDLE || index > 2 || contexts_[index].fence == VK_NULL_HANDLE)
        return false;
    return vkd_.vkGetFenceStatus(device_, contexts_[index].fence) == VK_NOT_READY;
}

void RendererImplementationVulkan::ResetDescriptorManager(DescriptorPoolManager &m)
{
    for (VkDescriptorPool pool : m.pools)
        vkd_.vkResetDescriptorPool(device_, pool, 0);
    m.taken = 0;
    m.position = 10;
    VkDescriptorSetLayout layouts[10];
    for (VkDescriptorSetLayout &l : layouts)
        l = m.layout;
    VkDescriptorSetAllocateInfo info = {VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
    info.descriptorPool = m.pools[0];
    info.descriptorSetCount = 10;
    info.pSetLayouts = layouts;
    VkResult result = vkd_.vkAllocateDescriptorSets(device_, &info, m.batch);
    if (result != VK_SUCCESS) {
        VQ_Vulkan_Report(VQ_VKERR_ALLOCATE_DESCRIPTOR_SETS, result);
        return;
    }
    m.taken = 10;
    m.position = 0;
}

VkDescriptorSet RendererImplementationVulkan::TakeDescriptorSet(DescriptorPoolManager &m)
{
    if (m.position >= 10) {
        if (m.taken == 50 * m.pools.size()) {
            VkDescriptorPoolSize size = {m.type, 400};
            VkDescriptorPoolCreateInfo info = {VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
            info.maxSets = 50;
            info.poolSizeCount = 1;
            info.pPoolSizes = &size;
            VkDescriptorPool pool = VK_NULL_HANDLE;
            VkResult result = vkd_.vkCreateDescriptorPool(device_, &info, nullptr, &pool);
            if (result != VK_SUCCESS) {
                VQ_Vulkan_Report(VQ_VKERR_CREATE_DESCRIPTOR_POOL, result);
                return VK_NULL_HANDLE;
            }
            m.pools.push_back(pool);
        }
        VkDescriptorSetLayout layouts[10];
        for (VkDescriptorSetLayout &l : layouts)
            l = m.layout;
        VkDescriptorSetAllocateInfo info = {VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
        info.descriptorPool = m.pools[m.taken / 50];
        info.descriptorSetCount = 10;
        info.pSetLayouts = layouts;
        VkResult result = vkd_.vkAllocateDescriptorSets(device_, &info, m.batch);
        if (result != VK_SUCCESS) {
            VQ_Vulkan_Report(VQ_VKERR_ALLOCATE_DESCRIPTOR_SETS, result);
            return VK_NULL_HANDLE;
        }
        m.taken += 10;
        m.position = 0;
    }
    return m.batch[m.position++];
}

VkDescriptorSet RendererImplementationVulkan::TakeFrameDescriptorSet(uint32_t kind)
{
    if (!context_ || !context_->recording || kind > 2)
        return VK_NULL_HANDLE;
    return TakeDescriptorSet(context_->descriptors[kind]);
}

bool RendererImplementationVulkan::StartFrameContext(bool wait_fence, bool *suboptimal)
{
    FrameContext &c = *context_;
    *suboptimal = false;
    if (wait_fence) {
        if (!WaitForContextFence(c))
            return false;
        stats_.last_waited_frame = c.submitted_frame;
    }
    // The fence stays signalled until just before this context's next submission, so a frame
    // that is skipped from here on cannot leave it unsignalled.
    VkResult result = vkd_.vkResetCommandPool(device_, c.pool, 0);
    if (result == VK_SUCCESS)
        result = vkd_.vkResetCommandPool(device_, c.staging_pool, 0);
    if (result != VK_SUCCESS) {
        VQ_Vulkan_Report(VQ_VKERR_RESET_COMMAND_POOL, result);
        return false;
    }
    ResetDescriptorManager(c.descriptors[0]);
    ResetDescriptorManager(c.descriptors[1]);

    if (swapchain_.images.empty())
        return false;
    for (const SwapchainImage &image : swapchain_.images)
        if (image.framebuffer == VK_NULL_HANDLE)
            return false;
    if (injected_acquire_failures_) {
        injected_acquire_failures_--;
        return false;
    }
    if (offscreen_) {
        c.image_index = offscreen_next_image_;
        offscreen_next_image_ = (offscreen_next_image_ + 1) % static_cast<uint32_t>(swapchain_.images.size());
    } else {
        result = vkd_.vkAcquireNextImageKHR(device_, swapchain_.handle, kFenceTimeout, c.image_acquired,
                                            VK_NULL_HANDLE, &c.image_index);
        if (result == VK_SUBOPTIMAL_KHR) {
            // The image is acquired and its semaphore will be signalled: draw and present it,
            // then re-create the swapchain.
            *suboptimal = true;
            recreate_after_present_ = true;
        } else if (result != VK_SUCCESS) {
            if (result != VK_ERROR_OUT_OF_DATE_KHR)
                VQ_Vulkan_Report(VQ_VKERR_ACQUIRE, result);
            return false;
        }
    }

    VkCommandBufferBeginInfo begin = {VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    result = vkd_.vkBeginCommandBuffer(c.main, &begin);
    if (result == VK_SUCCESS)
        result = vkd_.vkBeginCommandBuffer(c.staging, &begin);
    if (result != VK_SUCCESS) {
        VQ_Vulkan_Report(VQ_VKERR_BEGIN_COMMAND_BUFFER, result);
        return false;
    }
    c.recording = true;

    Barrier(c.main, swapchain_.images[c.image_index].image, VK_IMAGE_ASPECT_COLOR_BIT, 0,
            VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
            VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT);
    if (swapchain_.depth_needs_layout) {
        const VkPipelineStageFlags tests =
            VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT;
        Barrier(c.main, swapchain_.depth, DepthAspect(swapchain_.depth_format), 0,
                VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
                VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL, tests, tests);
        swapchain_.depth_needs_layout = false;
    }

    c.viewport_valid = false;
    c.scissor_valid = false;
    c.scissor_enabled = false;
    ResetDescriptorManager(c.descriptors[2]);
    c.cursor = {0, 0};
    c.ring_used = false;
    for (ConstantSlot &slot : c.slots)
        slot = ConstantSlot{};
    return true;
}

void RendererImplementationVulkan::BeginFrame(int32_t)
{
    if (device_ == VK_NULL_HANDLE)
        return;
    pipeline_state_word_ = default_state_word_;
    context_ = &contexts_[frame_index_];
    context_->recording = false;

    bool suboptimal = false;
    if (!StartFrameContext(true, &suboptimal)) {
        VQ_Vulkan_Log(1, "Vulkan renderer - reinitializing the swapchain due to surface or swapchain issues...");
        VkResult result = vkd_.vkDeviceWaitIdle(device_);
        if (result != VK_SUCCESS)
            VQ_Vulkan_Report(VQ_VKERR_WAIT_DEVICE_IDLE, result);
        if (!RecreateSwapchain(0, 0)) {
            VQ_Vulkan_Log(2, "Vulkan renderer - failed to reinitialize the swapchain.");
        } else if (!StartFrameContext(false, &suboptimal)) {
            // The frame's GPU work is skipped: nothing records into unbegun command buffers.
            VQ_Vulkan_Log(2, "Vulkan renderer - failed to start a frame with reinitialized swapchain.");
        }
    }
    ClearRenderTargetState();
    first_pass_of_frame_ = true;
}

void RendererImplementationVulkan::ClearRenderTargetState()
{
    for (vq_vk_texture_t *&t : color_targets_)
        t = nullptr;
    depth_target_ = nullptr;
    back_buffer_current_ = false;
    framebuffer_ = VK_NULL_HANDLE;
    render_pass_ = VK_NULL_HANDLE;
    pass_extent_ = {0, 0};
}

// ---------------------------------------------------------------------------------------------
// Render passes and targets
// ---------------------------------------------------------------------------------------------

VkRenderPass RendererImplementationVulkan::GetRenderPass(const vq_vk_attachment_desc_t &desc)
{
    uint32_t key = VQ_Vulkan_RenderPassKey(desc);
    auto found = render_passes_.find(key);
    if (found != render_passes_.end())
        return found->second;

    VkAttachmentDescription attachments[5];
    VkAttachmentReference color_refs[4];
    VkAttachmentReference depth_ref = {};
    uint32_t count = 0, color_count = 0;
    for (int i = 0; i < 4 && desc.color[i] != VK_FORMAT_UNDEFINED; i++) {
        VkAttachmentDescription &a = attachments[count];
        a = {};
        a.format = desc.color[i];
        a.samples = VK_SAMPLE_COUNT_1_BIT;
        a.loadOp = desc.color_load[i];
        a.storeOp = desc.color_store[i];
        a.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
        a.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
        a.initialLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
        a.finalLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
        color_refs[color_count++] = {count, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
        count++;
    }
    bool has_depth = desc.depth != VK_FORMAT_UNDEFINED;
    if (has_depth) {
        VkAttachmentDescription &a = attachments[count];
        a = {};
        a.format = desc.depth;
        a.samples = VK_SAMPLE_COUNT_1_BIT;
        a.loadOp = desc.depth_load;
        a.storeOp = desc.depth_store;
        a.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
        a.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
        a.initialLayout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
        a.finalLayout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
        depth_ref = {count, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL};
        count++;
    }
    VkSubpassDescription subpass = {};
    subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
    subpass.colorAttachmentCount = color_count;
    subpass.pColorAttachments = color_count ? color_refs : nullptr;
    subpass.pDepthStencilAttachment = has_depth ? &depth_ref : nullptr;

    VkSubpassDependency dependency = VQ_Vulkan_RenderPassDependency();
    VkRenderPassCreateInfo info = {VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO};
    info.attachmentCount = count;
    info.pAttachments = attachments;
    info.subpassCount = 1;
    info.pSubpasses = &subpass;
    info.dependencyCount = 1;
    info.pDependencies = &dependency;
    VkRenderPass pass = VK_NULL_HANDLE;
    VkResult result = vkd_.vkCreateRenderPass(device_, &info, nullptr, &pass);
    if (result != VK_SUCCESS) {
        VQ_Vulkan_Report(VQ_VKERR_CREATE_RENDER_PASS, result);
        return VK_NULL_HANDLE;
    }
    render_passes_[key] = pass;
    return pass;
}

void RendererImplementationVulkan::EndRenderPassBarriers(VkCommandBuffer cmd)
{
    const VkPipelineStageFlags tests =
        VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT;
    if (back_buffer_current_) {
        Barrier(cmd, swapchain_.images[context_->image_index].image, VK_IMAGE_ASPECT_COLOR_BIT,
                VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT, VK_ACCESS_COLOR_ATTACHMENT_READ_BIT,
                VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT);
        Barrier(cmd, swapchain_.depth, DepthAspect(swapchain_.depth_format),
                VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT, VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT,
                VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL, tests,
                tests);
        return;
    }
    for (vq_vk_texture_t *t : color_targets_) {
        if (!t)
            break;
        Barrier(cmd, t->image, VK_IMAGE_ASPECT_COLOR_BIT, VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT,
                VK_ACCESS_SHADER_READ_BIT, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
                VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT);
        t->state = 6;
    }
    if (vq_vk_texture_t *d = depth_target_) {
        if (d->sampled_depth) {
            Barrier(cmd, d->image, DepthAspect(d->format), VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT,
                    VK_ACCESS_SHADER_READ_BIT, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL,
                    VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, tests, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT);
            d->state = 6;
        } else {
            Barrier(cmd, d->image, DepthAspect(d->format), VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT,
                    VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL,
                    VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL, tests, tests);
            d->state = 3;
        }
    }
}

namespace {

// Access and layout a barrier leaving a render-target state uses.
void StateAccess(int32_t state, VkAccessFlags *access, VkImageLayout *layout)
{
    switch (state) {
    case 1: *access = VK_ACCESS_COLOR_ATTACHMENT_READ_BIT; *layout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL; break;
    case 2: *access = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT; *layout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL; break;
    case 3:
        *access = VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT;
        *layout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
        break;
    case 4:
        *access = VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
        *layout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
        break;
    case 5: *access = 0; *layout = VK_IMAGE_LAYOUT_PRESENT_SRC_KHR; break;
    case 6: *access = VK_ACCESS_SHADER_READ_BIT; *layout = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL; break;
    case 7: *access = VK_ACCESS_TRANSFER_WRITE_BIT; *layout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL; break;
    case 8: *access = VK_ACCESS_TRANSFER_READ_BIT; *layout = VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL; break;
    default: *access = 0; *layout = VK_IMAGE_LAYOUT_UNDEFINED; break;
    }
}

}  // namespace

bool RendererImplementationVulkan::SetRenderTargets(const vq_render_targets_t *set)
{
    if (device_ == VK_NULL_HANDLE || !context_ || !context_->recording)
        return false;
    FrameContext &c = *context_;
    VkCommandBuffer cmd = c.main;
    if (pass_extent_.width != 0 || pass_extent_.height != 0) {
        vkd_.vkCmdEndRenderPass(cmd);
        EndRenderPassBarriers(cmd);
        first_pass_of_frame_ = false;
    }
    ClearRenderTargetState();

    uint64_t now = frame_counter_.load();
    vq_vk_attachment_desc_t desc = {};
    VkImageView views[5];
    uint32_t view_count = 0;
    VkExtent2D extent = {0, 0};
    bool targets = set && (set->color[0] || set->depth);
    if (targets) {
        // Colour targets in order, stopping at the first empty one; their barriers in one batch.
        VkImageMemoryBarrier barriers[4];
        uint32_t barrier_count = 0;
        for (int i = 0; i < 4 && set->color[i]; i++) {
            vq_vk_texture_t *t = static_cast<vq_vk_texture_t *>(set->color[i]->texture);
            if (!t || t->depth)
                return false;
            VkImageMemoryBarrier &b = barriers[barrier_count++];
            b = {VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
            StateAccess(t->state, &b.srcAccessMask, &b.oldLayout);
            b.dstAccessMask = VK_ACCESS_COLOR_ATTACHMENT_READ_BIT;
            b.newLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
            b.srcQueueFamilyIndex = b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
            b.image = t->image;
            b.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
            t->state = 1;
            t->stamp = now;
            color_targets_[i] = t;
            desc.color[i] = t->format;
            views[view_count++] = t->view;
            if (i == 0)
                extent = {t->width, t->height};
        }
        if (barrier_count)
            vkd_.vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT,
                                      VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT, 0, 0, nullptr, 0, nullptr,
                                      barrier_count, barriers);
        if (set->depth) {
            vq_vk_texture_t *d = static_cast<vq_vk_texture_t *>(set->depth->texture);
            if (!d || !d->depth)
                return false;
            const VkPipelineStageFlags tests =
                VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT;
            VkAccessFlags access;
            VkImageLayout layout;
            StateAccess(d->state, &access, &layout);
            Barrier(cmd, d->image, DepthAspect(d->format), access, VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT, layout,
                    VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL,
                    d->sampled_depth ? static_cast<VkPipelineStageFlags>(VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT) : tests, tests);
            d->state = 3;
            d->stamp = now;
            depth_target_ = d;
            desc.depth = d->format;
            views[view_count++] = d->view;
            if (!color_targets_[0])
                extent = {d->width, d->height};
        }
        // Load and store everything (zero-initialised description).
        VkRenderPass pass = GetRenderPass(desc);
        if (pass == VK_NULL_HANDLE)
            return false;
        vq_vk_texture_t *first = color_targets_[0] ? color_targets_[0] : depth_target_;
        if (first->framebuffer != VK_NULL_HANDLE) {
            std::lock_guard<std::mutex> guard(resource_lock_);
            deferred_.push_back({first->stamp, first->framebuffer, nullptr});
            first->framebuffer = VK_NULL_HANDLE;
        }
        VkFramebufferCreateInfo fb = {VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO};
        fb.renderPass = pass;
        fb.attachmentCount = view_count;
        fb.pAttachments = views;
        fb.width = extent.width;
        fb.height = extent.height;
        fb.layers = 1;
        VkResult result = vkd_.vkCreateFramebuffer(device_, &fb, nullptr, &first->framebuffer);
        if (result != VK_SUCCESS) {
            first->framebuffer = VK_NULL_HANDLE;
            VQ_Vulkan_Report(VQ_VKERR_CREATE_FRAMEBUFFER, result, first->name);
            ClearRenderTargetState();
            return false;
        }
        stats_.framebuffers_alive++;
        framebuffer_ = first->framebuffer;
        render_pass_ = pass;
    } else {
        back_buffer_current_ = true;
        VkAttachmentLoadOp load = first_pass_of_frame_ ? VK_ATTACHMENT_LOAD_OP_DONT_CARE : VK_ATTACHMENT_LOAD_OP_LOAD;
        desc.color[0] = swapchain_.key_format;
        desc.color_load[0] = load;
        desc.color_store[0] = VK_ATTACHMENT_STORE_OP_STORE;
        desc.depth = swapchain_.depth_format;
        desc.depth_load = load;
        desc.depth_store = VK_ATTACHMENT_STORE_OP_STORE;
        render_pass_ = GetRenderPass(desc);
        if (render_pass_ == VK_NULL_HANDLE) {
            ClearRenderTargetState();
            return false;
        }
        const SwapchainImage &image = swapchain_.images[c.image_index];
        framebuffer_ = image.framebuffer;
        extent = image.size;
    }

    stats_.last_render_pass_key = VQ_Vulkan_RenderPassKey(desc);
    pipeline_state_word_ = (pipeline_state_word_ & ~(0x3FFFFFFFull << 16)) |
                           (static_cast<uint64_t>(stats_.last_render_pass_key) << 16);
    VkClearValue clears[5] = {};
    VkRenderPassBeginInfo begin = {VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO};
    begin.renderPass = render_pass_;
    begin.framebuffer = framebuffer_;
    begin.renderArea = {{0, 0}, extent};
    begin.clearValueCount = targets ? view_count : 2;
    begin.pClearValues = clears;
    vkd_.vkCmdBeginRenderPass(cmd, &begin, VK_SUBPASS_CONTENTS_INLINE);
    pass_extent_ = extent;
    if (!c.scissor_enabled) {
        VkRect2D whole = {{0, 0}, extent};
        if (!c.scissor_valid || memcmp(&whole, &c.scissor, sizeof(whole)) != 0) {
            vkd_.vkCmdSetScissor(cmd, 0, 1, &whole);
            c.scissor = whole;
            c.scissor_valid = true;
        }
    }
    return true;
}

VkExtent2D RendererImplementationVulkan::GetBackBufferFramebufferExtent() const
{
    if (swapchain_.images.empty())
        return {0, 0};
    return swapchain_.images[0].size;
}

// ---------------------------------------------------------------------------------------------
// Clears, viewport and scissor
// ---------------------------------------------------------------------------------------------

void RendererImplementationVulkan::Clear(const float *color)
{
    if (!context_ || !context_->recording || (pass_extent_.width == 0 && pass_extent_.height == 0) || !color)
        return;
    VkClearAttachment attachments[4];
    VkClearRect rects[4];
    uint32_t count = back_buffer_current_ ? 1 : 0;
    if (!back_buffer_current_)
        while (count < 4 && color_targets_[count])
            count++;
    for (uint32_t i = 0; i < count; i++) {
        attachments[i] = {};
        attachments[i].aspectMask = VK_IMAGE_ASPECT_COLOR_BIT;
        attachments[i].colorAttachment = i;
        memcpy(attachments[i].clearValue.color.float32, color, 4 * sizeof(float));
        rects[i] = {{{0, 0}, pass_extent_}, 0, 1};
    }
    if (count) {
        vkd_.vkCmdClearAttachments(context_->main, count, attachments, count, rects);
        stats_.clear_commands++;
    }
}

void RendererImplementationVulkan::ClearColorAndDepth(const float *color, float depth)
{
    if (!context_ || !context_->recording || (pass_extent_.width == 0 && pass_extent_.height == 0) || !color)
        return;
    VkClearAttachment attachments[5];
    VkClearRect rects[5];
    uint32_t count = back_buffer_current_ ? 1 : 0;
    if (!back_buffer_current_)
        while (count < 4 && color_targets_[count])
            count++;
    for (uint32_t i = 0; i < count; i++) {
        attachments[i] = {};
        attachments[i].aspectMask = VK_IMAGE_ASPECT_COLOR_BIT;
        attachments[i].colorAttachment = i;
        memcpy(attachments[i].clearValue.color.float32, color, 4 * sizeof(float));
        rects[i] = {{{0, 0}, pass_extent_}, 0, 1};
    }
    if (back_buffer_current_ || depth_target_) {
        attachments[count] = {};
        attachments[count].aspectMask = VK_IMAGE_ASPECT_DEPTH_BIT;
        attachments[count].clearValue.depthStencil = {depth, 0};
        rects[count] = {{{0, 0}, pass_extent_}, 0, 1};
        count++;
    }
    if (count) {
        vkd_.vkCmdClearAttachments(context_->main, count, attachments, count, rects);
        stats_.clear_commands++;
    }
}

void RendererImplementationVulkan::ClearDepth(float depth)
{
    if (!context_ || !context_->recording || (pass_extent_.width == 0 && pass_extent_.height == 0))
        return;
    if (!back_buffer_current_ && !depth_target_)
        return;
    VkClearAttachment attachment = {};
    attachment.aspectMask = VK_IMAGE_ASPECT_DEPTH_BIT;
    attachment.clearValue.depthStencil = {depth, 0};
    VkClearRect rect = {{{0, 0}, pass_extent_}, 0, 1};
    vkd_.vkCmdClearAttachments(context_->main, 1, &attachment, 1, &rect);
    stats_.clear_commands++;
}

void RendererImplementationVulkan::SetViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    if (!context_ || !context_->recording)
        return;
    VkViewport viewport = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(width),
                           static_cast<float>(height), 0.0f, 1.0f};
    FrameContext &c = *context_;
    if (c.viewport_valid && memcmp(&viewport, &c.viewport, sizeof(viewport)) == 0)
        return;
    vkd_.vkCmdSetViewport(c.main, 0, 1, &viewport);
    c.viewport = viewport;
    c.viewport_valid = true;
    stats_.viewport_commands++;
}

bool RendererImplementationVulkan::SetScissorRectangle(int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (!context_ || !context_->recording)
        return true;
    FrameContext &c = *context_;
    c.scissor_enabled = true;
    // Vulkan refuses negative offsets; the front end clips, this keeps a stray value harmless.
    VkRect2D rect = {{x > 0 ? x : 0, y > 0 ? y : 0},
                     {static_cast<uint32_t>(width > 0 ? width : 0), static_cast<uint32_t>(height > 0 ? height : 0)}};
    if (!c.scissor_valid || memcmp(&rect, &c.scissor, sizeof(rect)) != 0) {
        vkd_.vkCmdSetScissor(c.main, 0, 1, &rect);
        c.scissor = rect;
        c.scissor_valid = true;
    }
    return true;
}

void RendererImplementationVulkan::DisableScissorRectangle()
{
    if (!context_ || !context_->recording)
        return;
    FrameContext &c = *context_;
    c.scissor_enabled = false;
    VkRect2D whole = {{0, 0}, pass_extent_};
    if (!c.scissor_valid || memcmp(&whole, &c.scissor, sizeof(whole)) != 0) {
        vkd_.vkCmdSetScissor(c.main, 0, 1, &whole);
        c.scissor = whole;
        c.scissor_valid = true;
    }
}

// ---------------------------------------------------------------------------------------------
// Constant ring
// ---------------------------------------------------------------------------------------------

bool RendererImplementationVulkan::CreateConstantChunk(ConstantChunk *chunk)
{
    *chunk = ConstantChunk{};
    VkBufferCreateInfo info = {VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    info.size = VQ_VK_CONSTANT_CHUNK_SIZE;
    info.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    VmaAllocationCreateInfo memory = {};
    memory.usage = VMA_MEMORY_USAGE_CPU_ONLY;
    VkResult result = vmaCreateBuffer(allocator_, &info, &memory, &chunk->staging, &chunk->staging_allocation, nullptr);
    if (result != VK_SUCCESS) {
        VQ_Vulkan_Report(VQ_VKERR_CREATE_BUFFER, result);
        return false;
    }
    void *mapped = nullptr;
    result = vmaMapMemory(allocator_, chunk->staging_allocation, &mapped);
    if (result != VK_SUCCESS) {
        VQ_Vulkan_Report(VQ_VKERR_MAP_MEMORY, result);
        vmaDestroyBuffer(allocator_, chunk->staging, chunk->staging_allocation);
        *chunk = ConstantChunk{};
        return false;
    }
    chunk->mapped = static_cast<uint8_t *>(mapped);
    // Room past the last MiB so that an allocation near the end still has a full descriptor range.
    info.size = VQ_VK_CONSTANT_CHUNK_SIZE + max_constant_buffer_size_;
    info.usage = VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT;
    memory.usage = VMA_MEMORY_USAGE_GPU_ONLY;
    result = vmaCreateBuffer(allocator_, &info, &memory, &chunk->device, &chunk->device_allocation, nullptr);
    if (result != VK_SUCCESS) {
        VQ_Vulkan_Report(VQ_VKERR_CREATE_BUFFER, result);
        vmaUnmapMemory(allocator_, chunk->staging_allocation);
        vmaDestroyBuffer(allocator_, chunk->staging, chunk->staging_allocation);
        *chunk = ConstantChunk{};
        return false;
    }
    return true;
}

void RendererImplementationVulkan::DestroyConstantChunk(ConstantChunk &chunk)
{
    if (chunk.staging != VK_NULL_HANDLE) {
        vmaUnmapMemory(allocator_, chunk.staging_allocation);
        vmaDestroyBuffer(allocator_, chunk.staging, chunk.staging_allocation);
    }
    if (chunk.device != VK_NULL_HANDLE)
        vmaDestroyBuffer(allocator_, chunk.device, chunk.device_allocation);
    chunk = ConstantChunk{};
}

void *RendererImplementationVulkan::AllocateTemporaryConstantBuffer(uint32_t size, int32_t slot)
{
    if (!context_ || !context_->recording || slot < 0 || slot > 7 || size == 0 || size > max_constant_buffer_size_)
        return nullptr;
    FrameContext &c = *context_;
    if (c.chunks.empty()) {
        ConstantChunk chunk;
        if (!CreateConstantChunk(&chunk))
            return nullptr;
        c.chunks.push_back(chunk);
    }
    vq_vk_constant_cursor_t cursor = c.cursor;
    uint32_t offset = VQ_Vulkan_PlaceConstants(&cursor, size, min_uniform_alignment_);
    if (cursor.chunk >= c.chunks.size()) {
        ConstantChunk chunk;
        if (!CreateConstantChunk(&chunk))
            return nullptr;
        c.chunks.push_back(chunk);
    }
    c.cursor = cursor;
    c.ring_used = true;
    c.slots[slot].persistent = nullptr;
    c.slots[slot].ring_buffer = c.chunks[cursor.chunk].device;
    c.slots[slot].offset = offset;
    stats_.constant_chunks[frame_index_] = static_cast<uint32_t>(c.chunks.size());
    return c.chunks[cursor.chunk].mapped + offset;
}

void RendererImplementationVulkan::SetConstantBuffer(vq_renderer_buffer_t *buffer, int32_t slot)
{
    if (!context_ || slot < 0 || slot > 7)
        return;
    context_->slots[slot].persistent = buffer;
    context_->slots[slot].ring_buffer = VK_NULL_HANDLE;
    context_->slots[slot].offset = 0;
}

// ---------------------------------------------------------------------------------------------
// End of the frame
// ---------------------------------------------------------------------------------------------

bool RendererImplementationVulkan::RequestCapture()
{
    if (device_ == VK_NULL_HANDLE || !swapchain_.transfer_source)
        return false;
    if (capture_.buffer != VK_NULL_HANDLE) {
        // An unread capture may still be written by its frame: let that frame finish first.
        if (capture_.recorded && !WaitForContextFence(contexts_[capture_.context]))
            return false;
        vmaDestroyBuffer(allocator_, capture_.buffer, capture_.allocation);
        capture_ = {};
    }
    capture_.requested = true;
    return true;
}

void RendererImplementationVulkan::RecordCapture(FrameContext &c)
{
    VkExtent2D extent = swapchain_.images[c.image_index].size;
    VkBufferCreateInfo info = {VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    info.size = static_cast<VkDeviceSize>(extent.width) * extent.height * 4;
    info.usage = VK_BUFFER_USAGE_TRANSFER_DST_BIT;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    VmaAllocationCreateInfo memory = {};
    memory.usage = VMA_MEMORY_USAGE_CPU_ONLY;
    VkResult result = vmaCreateBuffer(allocator_, &info, &memory, &capture_.buffer, &capture_.allocation, nullptr);
    capture_.requested = false;
    if (result != VK_SUCCESS) {
        VQ_Vulkan_Report(VQ_VKERR_CREATE_BUFFER, result, "Capture");
        capture_.buffer = VK_NULL_HANDLE;
        return;
    }
    VkImage image = swapchain_.images[c.image_index].image;
    Barrier(c.main, image, VK_IMAGE_ASPECT_COLOR_BIT, VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT, VK_ACCESS_TRANSFER_READ_BIT,
            VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
            VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT);
    VkBufferImageCopy copy = {};
    copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    copy.imageExtent = {extent.width, extent.height, 1};
    vkd_.vkCmdCopyImageToBuffer(c.main, image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, capture_.buffer, 1, &copy);
    VkBufferMemoryBarrier host = {VK_STRUCTURE_TYPE_BUFFER_MEMORY_BARRIER};
    host.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
    host.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
    host.srcQueueFamilyIndex = host.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    host.buffer = capture_.buffer;
    host.size = VK_WHOLE_SIZE;
    vkd_.vkCmdPipelineBarrier(c.main, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_HOST_BIT, 0, 0, nullptr, 1,
                              &host, 0, nullptr);
    capture_.recorded = true;
    capture_.context = frame_index_;
    capture_.width = extent.width;
    capture_.height = extent.height;
    capture_.format = swapchain_.surface_format.format;
}

bool RendererImplementationVulkan::ReadCapture(std::vector<uint8_t> *rgba, uint32_t *width, uint32_t *height)
{
    if (!capture_.recorded || capture_.buffer == VK_NULL_HANDLE)
        return false;
    FrameContext &c = contexts_[capture_.context];
    if (!WaitForContextFence(c))
        return false;
    void *data = nullptr;
    if (vmaMapMemory(allocator_, capture_.allocation, &data) != VK_SUCCESS)
        return false;
    size_t pixels = static_cast<size_t>(capture_.width) * capture_.height;
    rgba->resize(pixels * 4);
    const uint8_t *src = static_cast<const uint8_t *>(data);
    bool bgra = capture_.format == VK_FORMAT_B8G8R8A8_UNORM || capture_.format == VK_FORMAT_B8G8R8A8_SRGB;
    for (size_t i = 0; i < pixels; i++) {
        (*rgba)[i * 4 + 0] = src[i * 4 + (bgra ? 2 : 0)];
        (*rgba)[i * 4 + 1] = src[i * 4 + 1];
        (*rgba)[i * 4 + 2] = src[i * 4 + (bgra ? 0 : 2)];
        (*rgba)[i * 4 + 3] = src[i * 4 + 3];
    }
    vmaUnmapMemory(allocator_, capture_.allocation);
    *width = capture_.width;
    *height = capture_.height;
    vmaDestroyBuffer(allocator_, capture_.buffer, capture_.allocation);
    capture_ = {};
    return true;
}

bool RendererImplementationVulkan::EndFrame()
{
    if (device_ == VK_NULL_HANDLE || !context_)
        return true;
    FrameContext &c = *context_;
    if (!c.recording) {
        // A skipped frame: nothing was recorded and nothing is submitted; the fence stays
        // signalled, so the next use of this context does not wait forever.
        frame_index_ = (frame_index_ + 1) % 3;
        context_ = &contexts_[frame_index_];
        frame_counter_++;
        ClearRenderTargetState();
        return true;
    }
    if (pass_extent_.width != 0 || pass_extent_.height != 0)
        vkd_.vkCmdEndRenderPass(c.main);

    VkImageLayout layout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    VkAccessFlags access = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
    VkPipelineStageFlags stage = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    if (capture_.requested) {
        RecordCapture(c);
        if (capture_.recorded && capture_.context == frame_index_) {
            layout = VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
            access = VK_ACCESS_TRANSFER_READ_BIT;
            stage = VK_PIPELINE_STAGE_TRANSFER_BIT;
        }
    }

    // Constant ring: one copy per used chunk, before the frame's drawing.
    VkResult result;
    VkCommandBufferBeginInfo begin = {VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    result = vkd_.vkBeginCommandBuffer(c.constant_copy, &begin);
    if (result != VK_SUCCESS)
        VQ_Vulkan_Report(VQ_VKERR_BEGIN_COMMAND_BUFFER, result, "UniformManager");
    stats_.last_copy_count = 0;
    if (c.ring_used) {
        for (uint32_t i = 0; i <= c.cursor.chunk && i < c.chunks.size(); i++) {
            VkBufferCopy copy = {0, 0, i < c.cursor.chunk ? VQ_VK_CONSTANT_CHUNK_SIZE : c.cursor.offset};
            if (copy.size > VQ_VK_CONSTANT_CHUNK_SIZE)
                copy.size = VQ_VK_CONSTANT_CHUNK_SIZE;
            if (copy.size == 0)
                continue;
            vkd_.vkCmdCopyBuffer(c.constant_copy, c.chunks[i].staging, c.chunks[i].device, 1, &copy);
            if (stats_.last_copy_count < 8)
                stats_.last_copy_sizes[stats_.last_copy_count] = static_cast<uint32_t>(copy.size);
            stats_.last_copy_count++;
        }
    }
    result = vkd_.vkEndCommandBuffer(c.constant_copy);
    if (result != VK_SUCCESS)
        VQ_Vulkan_Report(VQ_VKERR_END_COMMAND_BUFFER, result);

    // Hand the image over to presentation (or, offscreen, leave it ready to be copied).
    VkImageLayout final_layout = offscreen_ ? VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL : VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;
    if (layout != final_layout)
        Barrier(c.main, swapchain_.images[c.image_index].image, VK_IMAGE_ASPECT_COLOR_BIT, access, 0, layout,
                final_layout, stage, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT);

    VkResult staging_end = vkd_.vkEndCommandBuffer(c.staging);
    VkResult main_end = vkd_.vkEndCommandBuffer(c.main);
    c.recording = false;
    if (staging_end != VK_SUCCESS || main_end != VK_SUCCESS)
        VQ_Vulkan_Report(VQ_VKERR_END_COMMAND_BUFFER, staging_end != VK_SUCCESS ? staging_end : main_end);

    // The fence is reset only now, right before the submission that signals it again.
    result = vkd_.vkResetFences(device_, 1, &c.fence);
    if (result != VK_SUCCESS)
        VQ_Vulkan_Report(VQ_VKERR_RESET_FENCES, result);

    VkCommandBuffer first[2] = {c.staging, c.constant_copy};
    VkSubmitInfo batches[2] = {{VK_STRUCTURE_TYPE_SUBMIT_INFO}, {VK_STRUCTURE_TYPE_SUBMIT_INFO}};
    batches[0].commandBufferCount = 2;
    batches[0].pCommandBuffers = first;
    batches[0].signalSemaphoreCount = 1;
    batches[0].pSignalSemaphores = &c.staging_done;
    VkSemaphore waits[2] = {c.staging_done, c.image_acquired};
    VkPipelineStageFlags wait_stages[2] = {VK_PIPELINE_STAGE_VERTEX_SHADER_BIT,
                                           VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT};
    batches[1].waitSemaphoreCount = offscreen_ ? 1 : 2;
    batches[1].pWaitSemaphores = waits;
    batches[1].pWaitDstStageMask = wait_stages;
    batches[1].commandBufferCount = 1;
    batches[1].pCommandBuffers = &c.main;
    // Offscreen frames are not presented, so nothing would wait for a "submission" signal.
    batches[1].signalSemaphoreCount = offscreen_ ? 0 : 1;
    batches[1].pSignalSemaphores = &c.submission_done;
    result = vkd_.vkQueueSubmit(queue_, 2, batches, c.fence);
    bool present_failed = false;
    if (result != VK_SUCCESS) {
        VQ_Vulkan_Report(VQ_VKERR_SUBMIT, result);
        // Nothing will signal the reset fence: replace it with a signalled one.
        vkd_.vkDestroyFence(device_, c.fence, nullptr);
        VkFenceCreateInfo fence = {VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
        fence.flags = VK_FENCE_CREATE_SIGNALED_BIT;
        if (vkd_.vkCreateFence(device_, &fence, nullptr, &c.fence) != VK_SUCCESS)
            c.fence = VK_NULL_HANDLE;
        present_failed = true;
    } else {
        c.submitted_frame = static_cast<int64_t>(frame_counter_.load());
        if (!offscreen_) {
            VkPresentInfoKHR present = {VK_STRUCTURE_TYPE_PRESENT_INFO_KHR};
            present.waitSemaphoreCount = 1;
            present.pWaitSemaphores = &c.submission_done;
            present.swapchainCount = 1;
            present.pSwapchains = &swapchain_.handle;
            present.pImageIndices = &c.image_index;
            result = vkd_.vkQueuePresentKHR(queue_, &present);
            if (result != VK_SUCCESS) {
                present_failed = true;
                if (result != VK_SUBOPTIMAL_KHR && result != VK_ERROR_OUT_OF_DATE_KHR)
                    VQ_Vulkan_Report(VQ_VKERR_PRESENT, result);
            }
        }
    }

    frame_index_ = (frame_index_ + 1) % 3;
    context_ = &contexts_[frame_index_];
    RunDeferredReleases(false);
    frame_counter_++;
    ClearRenderTargetState();

    if (present_failed || recreate_after_present_) {
        recreate_after_present_ = false;
        VQ_Vulkan_Log(1, "Vulkan renderer - reinitializing the swapchain due to surface or swapchain issues...");
        result = vkd_.vkDeviceWaitIdle(device_);
        if (result != VK_SUCCESS)
            VQ_Vulkan_Report(VQ_VKERR_WAIT_DEVICE_IDLE, result);
        if (!RecreateSwapchain(0, 0))
            VQ_Vulkan_Log(2, "Vulkan renderer - failed to reinitialize the swapchain.");
    } else if (present_interval_changed_) {
        result = vkd_.vkDeviceWaitIdle(device_);
        if (result != VK_SUCCESS)
            VQ_Vulkan_Report(VQ_VKERR_WAIT_DEVICE_IDLE, result);
        if (window_ && window_->SetPresentInterval)
            window_->SetPresentInterval(window_->user, present_interval_);
        present_interval_changed_ = false;
    }
    return true;
}

void RendererImplementationVulkan::SetPresentInterval(int32_t interval)
{
    present_interval_ = interval;
    present_interval_changed_ = true;
}

// ---------------------------------------------------------------------------------------------
// Render-target textures and deferred releases
// ---------------------------------------------------------------------------------------------

bool RendererImplementationVulkan::CreateTexture(vq_bitmap_t *bitmap)
{
    if (device_ == VK_NULL_HANDLE || !bitmap || bitmap->pixel_width <= 0 || bitmap->pixel_height <= 0)
        return false;
    VkFormat format;
    bool depth = true;
    switch (bitmap->format) {
    case VQ_TEXTURE_FORMAT_D16_FLOAT: format = VK_FORMAT_D16_UNORM; break;
    case VQ_TEXTURE_FORMAT_D24_FLOAT: format = depth_formats_.depth24; break;
    case VQ_TEXTURE_FORMAT_D32_FLOAT: format = depth_formats_.depth32; break;
    case VQ_TEXTURE_FORMAT_R16_FLOAT: format = VK_FORMAT_R16_SFLOAT; depth = false; break;
    case VQ_TEXTURE_FORMAT_RGBA16_FLOAT: format = VK_FORMAT_R16G16B16A16_SFLOAT; depth = false; break;
    case VQ_TEXTURE_FORMAT_R32_FLOAT: format = VK_FORMAT_R32_SFLOAT; depth = false; break;
    case VQ_TEXTURE_FORMAT_RGBA8: format = VK_FORMAT_R8G8B8A8_UNORM; depth = false; break;
    default: format = VK_FORMAT_UNDEFINED; break;
    }
    if (format == VK_FORMAT_UNDEFINED)
        return false;
    uint32_t width = static_cast<uint32_t>(bitmap->pixel_width), height = static_cast<uint32_t>(bitmap->pixel_height);
    if (width > max_texture_size_ || height > max_texture_size_)
        return false;
    bool sampled_depth = depth && (bitmap->flags & VQ_BITMAP_FLAG_READABLE_DEPTH);

    vq_vk_texture_t *t = new vq_vk_texture_t();
    t->format = format;
    t->width = width;
    t->height = height;
    t->depth = depth;
    t->sampled_depth = sampled_depth;
    t->id = next_texture_id_++;
    snprintf(t->name, sizeof(t->name), "%s", bitmap->name ? bitmap->name : "");
    VkImageCreateInfo info = {VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
    info.imageType = VK_IMAGE_TYPE_2D;
    info.format = format;
    info.extent = {width, height, 1};
    info.mipLevels = 1;
    info.arrayLayers = 1;
    info.samples = VK_SAMPLE_COUNT_1_BIT;
    info.tiling = VK_IMAGE_TILING_OPTIMAL;
    info.usage = depth ? VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT | (sampled_depth ? VK_IMAGE_USAGE_SAMPLED_BIT : 0)
                       : VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
    info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    VmaAllocationCreateInfo memory = {};
    memory.usage = VMA_MEMORY_USAGE_GPU_ONLY;
    VkResult result = vmaCreateImage(allocator_, &info, &memory, &t->image, &t->allocation, nullptr);
    if (result != VK_SUCCESS) {
        VQ_Vulkan_Report(VQ_VKERR_CREATE_IMAGE, result, t->name);
        delete t;
        return false;
    }
    VkImageViewCreateInfo view = {VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    view.image = t->image;
    view.viewType = VK_IMAGE_VIEW_TYPE_2D;
    view.format = format;
    view.subresourceRange = {depth ? DepthAspect(format) : static_cast<VkImageAspectFlags>(VK_IMAGE_ASPECT_COLOR_BIT),
                             0, 1, 0, 1};
    result = vkd_.vkCreateImageView(device_, &view, nullptr, &t->view);
    if (result != VK_SUCCESS) {
        VQ_Vulkan_Report(VQ_VKERR_CREATE_IMAGE_VIEW, result, t->name);
        vmaDestroyImage(allocator_, t->image, t->allocation);
        delete t;
        return false;
    }
    t->stamp = frame_counter_.load();
    bitmap->texture = t;
    bitmap->has_texture = 1;
    bitmap->texture_width = bitmap->pixel_width;
    bitmap->texture_height = bitmap->pixel_height;
    bitmap->u_min = bitmap->v_min = 0.0f;
    bitmap->u_max = bitmap->v_max = 1.0f;
    return true;
}

vq_texture_lock_t RendererImplementationVulkan::LockTexturePixels(vq_bitmap_t *, int32_t, int32_t)
{
    // Textures from pixels come with the upload worker; until then none are made.
    vq_texture_lock_t lock = {nullptr, 0};
    return lock;
}

void *RendererImplementationVulkan::CreateTextureFromPixels(vq_bitmap_t *, int32_t, int32_t, void *, int32_t, bool)
{
    return nullptr;
}

void RendererImplementationVulkan::ReleaseTexture(void *texture)
{
    if (!texture)
        return;
    vq_vk_texture_t *t = static_cast<vq_vk_texture_t *>(texture);
    std::lock_guard<std::mutex> guard(resource_lock_);
    deferred_.push_back({t->stamp, VK_NULL_HANDLE, t});
}

void RendererImplementationVulkan::DestroyTexture(vq_vk_texture_t *t)
{
    if (t->framebuffer != VK_NULL_HANDLE) {
        vkd_.vkDestroyFramebuffer(device_, t->framebuffer, nullptr);
        stats_.framebuffers_alive--;
    }
    if (t->view != VK_NULL_HANDLE)
        vkd_.vkDestroyImageView(device_, t->view, nullptr);
    if (t->image != VK_NULL_HANDLE)
        vmaDestroyImage(allocator_, t->image, t->allocation);
    delete t;
}

void RendererImplementationVulkan::RunDeferredReleases(bool everything)
{
    uint64_t now = frame_counter_.load();
    std::vector<DeferredRelease> due;
    {
        std::lock_guard<std::mutex> guard(resource_lock_);
        size_t kept = 0;
        for (size_t i = 0; i < deferred_.size(); i++) {
            if (everything || now >= deferred_[i].stamp + 3)
                due.push_back(deferred_[i]);
            else
                deferred_[kept++] = deferred_[i];
        }
        deferred_.resize(kept);
        stats_.deferred_pending = static_cast<uint32_t>(kept);
    }
    for (DeferredRelease &item : due) {
        if (item.framebuffer != VK_NULL_HANDLE) {
            vkd_.vkDestroyFramebuffer(device_, item.framebuffer, nullptr);
            stats_.framebuffers_alive--;
        }
        if (item.texture)
            DestroyTexture(item.texture);
    }
}

void RendererImplementationVulkan::SetTextureRegion(vq_bitmap_t *bitmap, int32_t x, int32_t y, int32_t width,
                                                    int32_t height)
{
    if (!bitmap || bitmap->texture_width <= 0 || bitmap->texture_height <= 0)
        return;
    bitmap->u_min = static_cast<float>(x) / bitmap->texture_width;
    bitmap->v_min = static_cast<float>(y) / bitmap->texture_height;
    bitmap->u_max = static_cast<float>(x + width) / bitmap->texture_width;
    bitmap->v_max = static_cast<float>(y + height) / bitmap->texture_height;
}
