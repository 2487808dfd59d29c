// The frame of the Vulkan renderer: three frame contexts used in turn, the start and the end of
// a frame with submission, presentation and swapchain recovery, clears, viewport and scissor,
// and the per-frame constant ring.
#include "renderer_vulkan/RendererImplementationVulkan.h"

#include "renderer_vulkan/RendererVulkanErrors.h"

#include <stdio.h>
#include <string.h>

namespace {

// Vulkan takes this in nanoseconds. When it runs out, the acquire returns VK_TIMEOUT;
// StartFrameContext reports that and returns false, which makes BeginFrame rebuild the swapchain
// rather than block on the image.
const uint64_t kAcquireTimeout = 2000000000ull;  // 2 s

}  // namespace

// Records one image barrier into `cmd`. The base mip and base layer stay zero from the
// initializer, so just the first mip of the first layer changes layout, and the ignored queue
// families mean that no ownership moves between queues.
void RendererImplementationVulkan::Barrier(VkCommandBuffer cmd, VkImage image, VkImageAspectFlags aspect,
                                           VkAccessFlags src_access, VkAccessFlags dst_access, VkImageLayout old_layout,
                                           VkImageLayout new_layout, VkPipelineStageFlags src_stage,
                                           VkPipelineStageFlags dst_stage) {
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

bool RendererImplementationVulkan::CreateFrameContexts() {
    // Stops at the first context that fails and leaves the earlier ones built, so the caller has
    // to clean up after a false return.
    for (FrameContext& context : contexts_)
        if (!CreateFrameContext(context)) return false;
    frame_index_ = 0;
    context_ = &contexts_[0];
    return true;
}

// Builds all that one frame in flight owns. The staging command buffer gets a pool of its own
// because the upload worker records into it, and Vulkan does not allow two threads to use one
// command pool at the same time. A false return leaves the context half built; handles whose
// creation failed here are put back to null so that DestroyFrameContext can skip them.
bool RendererImplementationVulkan::CreateFrameContext(FrameContext& c) {
    VkResult result;
    VkCommandPoolCreateInfo pool = {VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
    // The flag for resetting single command buffers is not set, so a buffer can be recorded again
    // only after its whole pool is reset. StartFrameContext and SubmitRecordedWork both do that
    // before they begin new buffers.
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
    // Created signalled because the first WaitForContextFence on this context comes before any
    // submission; an unsignalled fence would keep that first frame waiting forever.
    fence.flags = VK_FENCE_CREATE_SIGNALED_BIT;
    if ((result = vkd_.vkCreateFence(device_, &fence, nullptr, &c.fence)) != VK_SUCCESS) {
        c.fence = VK_NULL_HANDLE;
        VQ_Vulkan_Report(VQ_VKERR_CREATE_FENCE, result, "Context frame");
        return false;
    }
    VkSemaphoreCreateInfo semaphore = {VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
    // Each semaphore joins two steps of a frame: staging_done links the upload batch to the
    // drawing batch, image_acquired links the acquire to the drawing, and submission_done links
    // the drawing to the present.
    struct {
        VkSemaphore* target;
        const char* name;
    } semaphores[3] = {{&c.submission_done, "Context submission"},
                       {&c.image_acquired, "Context swapchain image"},
                       {&c.staging_done, "Context staging"}};
    for (auto& s : semaphores) {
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
        DescriptorPoolManager& m = c.descriptors[i];
        m.type = types[i];
        m.layout = layouts[i];
        m.pools.clear();
        m.taken = 0;
        // Position 10 marks the batch of ten sets as used up, so the first TakeDescriptorSet
        // allocates instead of handing out an unset entry.
        m.position = 10;
        // 400 descriptors shared by the 50 sets of a pool leave 8 for each set. TakeDescriptorSet
        // creates its extra pools with the same two numbers, and its arithmetic depends on the 50.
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
    // -1 says that this context has not submitted a frame yet; EndFrame stores the frame counter
    // here after a successful submission.
    c.submitted_frame = -1;
    return !report_on_ || CreateReportQueries(c);
}

// The device must have finished with the context before this runs, since nothing here waits.
// Handles are tested for null, so a context whose creation stopped halfway can be passed too, and
// the final assignment clears the handles so that they are not destroyed twice.
void RendererImplementationVulkan::DestroyFrameContext(FrameContext& c) {
    for (ConstantChunk& chunk : c.chunks) DestroyConstantChunk(chunk);
    c.chunks.clear();
    for (VkDescriptorPool pool : c.own_layout_pools) vkd_.vkDestroyDescriptorPool(device_, pool, nullptr);
    c.own_layout_pools.clear();
    for (DescriptorPoolManager& m : c.descriptors) {
        for (VkDescriptorPool pool : m.pools) vkd_.vkDestroyDescriptorPool(device_, pool, nullptr);
        m.pools.clear();
    }
    VkSemaphore semaphores[3] = {c.image_acquired, c.staging_done, c.submission_done};
    for (VkSemaphore s : semaphores)
        if (s != VK_NULL_HANDLE) vkd_.vkDestroySemaphore(device_, s, nullptr);
    if (c.fence != VK_NULL_HANDLE) vkd_.vkDestroyFence(device_, c.fence, nullptr);
    if (c.timestamps != VK_NULL_HANDLE) vkd_.vkDestroyQueryPool(device_, c.timestamps, nullptr);
    if (c.occlusion != VK_NULL_HANDLE) vkd_.vkDestroyQueryPool(device_, c.occlusion, nullptr);
    // Destroying a pool frees its command buffers.
    if (c.pool != VK_NULL_HANDLE) vkd_.vkDestroyCommandPool(device_, c.pool, nullptr);
    if (c.staging_pool != VK_NULL_HANDLE) vkd_.vkDestroyCommandPool(device_, c.staging_pool, nullptr);
    c = FrameContext{};
    c.submitted_frame = -1;
}

// Blocks until the context's last submission has finished. A timeout only leads to another round,
// so false means a real error from the wait, such as a lost device, and never a slow frame.
bool RendererImplementationVulkan::WaitForContextFence(FrameContext& c) {
    for (;;) {
        VkResult result = VK_TIMEOUT;
        // Each injected timeout takes the place of one real wait and leaves the result at
        // VK_TIMEOUT, so it runs through the same branch as a genuine one.
        if (injected_fence_timeouts_ > 0)
            injected_fence_timeouts_--;
        else
            result = vkd_.vkWaitForFences(device_, 1, &c.fence, VK_TRUE, fence_timeout_);
        if (result == VK_SUCCESS) return true;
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

// Closes a frame and moves to the next context, in the order 0, 1, 2, 0. The two release passes
// run before frame_counter_ goes up, so they still see the number of the frame being closed. An
// open render pass must have been ended before this, because the target state is wiped at the end.
void RendererImplementationVulkan::AdvanceFrameContext() {
    frame_index_ = (frame_index_ + 1) % 3;
    context_ = &contexts_[frame_index_];
    RunDeferredReleases(false);
    RunPipelineSetReleases(false);
    frame_counter_++;
    ClearRenderTargetState();
}

// True only while the fence is unsignalled. Fences are created signalled and are reset just before
// a submission, so an idle context reads as not pending; an index above 2, a missing fence or an
// error status gives false as well.
bool RendererImplementationVulkan::IsContextPending(uint32_t index) {
    if (device_ == VK_NULL_HANDLE || index > 2 || contexts_[index].fence == VK_NULL_HANDLE) return false;
    return vkd_.vkGetFenceStatus(device_, contexts_[index].fence) == VK_NOT_READY;
}

// Takes back every set the manager has handed out and allocates the first ten again. The device
// must be done with the old sets, so the context's fence is waited for first. The manager must
// already own at least one pool, because pools[0] is used without a check.
void RendererImplementationVulkan::ResetDescriptorManager(DescriptorPoolManager& m) {
    for (VkDescriptorPool pool : m.pools) vkd_.vkResetDescriptorPool(device_, pool, 0);
    m.taken = 0;
    m.position = 10;
    VkDescriptorSetLayout layouts[10];
    for (VkDescriptorSetLayout& l : layouts) l = m.layout;
    VkDescriptorSetAllocateInfo info = {VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
    info.descriptorPool = m.pools[0];
    info.descriptorSetCount = 10;
    info.pSetLayouts = layouts;
    VkResult result = vkd_.vkAllocateDescriptorSets(device_, &info, m.batch);
    if (result != VK_SUCCESS) {
        VQ_Vulkan_Report(VQ_VKERR_ALLOCATE_DESCRIPTOR_SETS, result);
        return;
    }
    // Reached only after a successful allocation. After a failure taken stays 0 and position stays
    // 10, so the next TakeDescriptorSet tries the allocation again.
    m.taken = 10;
    m.position = 0;
}

// Hands out sets one by one from a batch of ten, which saves an allocation call for each set. Null
// means that a pool or a batch could not be made; position is then still 10, so a later call
// starts over with a new attempt.
VkDescriptorSet RendererImplementationVulkan::TakeDescriptorSet(DescriptorPoolManager& m) {
    if (m.position >= 10) {
        // A new pool is needed only when all existing ones are used up. With one pool, taken
        // reaches 50 after five batches, 50 == 50 * 1 holds and a second pool is added. In later
        // frames the second pool is still there, 50 == 50 * 2 fails and it is simply used.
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
        for (VkDescriptorSetLayout& l : layouts) l = m.layout;
        VkDescriptorSetAllocateInfo info = {VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
        // Batches of ten divide a pool of 50 evenly, so a batch never spans two pools: taken 40
        // gives pool 0 for its last ten sets, taken 50 gives pool 1.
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

// `kind` is the manager's index from CreateFrameContext and not the set number: 0 gives sampled
// images, 1 samplers, 2 dynamic uniform buffers. Outside a recording frame the result is null,
// since the next start would reset the pools under the set.
VkDescriptorSet RendererImplementationVulkan::TakeFrameDescriptorSet(uint32_t kind) {
    if (!context_ || !context_->recording || kind > 2) return VK_NULL_HANDLE;
    return TakeDescriptorSet(context_->descriptors[kind]);
}

// Brings the current context from idle to recording: wait, reset pools, get an image, begin the
// command buffers, then clear the per-frame state. Each false return comes before recording is
// set, so the other methods treat the frame as skipped. Pass false for `wait_fence` only when the
// device is already idle, as BeginFrame does on its second attempt.
bool RendererImplementationVulkan::StartFrameContext(bool wait_fence) {
    FrameContext& c = *context_;
    double wait_started = report_on_ ? VQ_FrameReport_NowMs() : 0;
    if (wait_fence) {
        if (!WaitForContextFence(c)) return false;
        stats_.last_waited_frame = c.submitted_frame;
    }
    if (report_on_) {
        // Reading the last frame's queries waits for the device as well: the software device reads
        // them only once all it was given has run.
        StartReportRecord(c);
        span_.wait_ms += VQ_FrameReport_NowMs() - wait_started;
    }
    // The fence stays signalled until just before this context's next submission, so a frame
    // that is skipped from here on cannot leave it unsignalled.
    VkResult result = vkd_.vkResetCommandPool(device_, c.pool, 0);
    // Resetting c.pool returned both the main and the constant copy buffer to their initial state;
    // this does the same for the staging buffer. All of them may only be reset once the device has
    // finished with them, hence the wait above.
    if (result == VK_SUCCESS) result = vkd_.vkResetCommandPool(device_, c.staging_pool, 0);
    if (result != VK_SUCCESS) {
        VQ_Vulkan_Report(VQ_VKERR_RESET_COMMAND_POOL, result);
        return false;
    }
    // The image and sampler managers are reset here, while the uniform manager follows only after
    // the frame has really begun. BeginFrame has already emptied the caches that point at the
    // first two.
    ResetDescriptorManager(c.descriptors[0]);
    ResetDescriptorManager(c.descriptors[1]);
    for (VkDescriptorPool pool : c.own_layout_pools) vkd_.vkResetDescriptorPool(device_, pool, 0);
    c.own_layout_pool = 0;

    // Without images or with a framebuffer missing there is nothing to draw into; returning false
    // sends BeginFrame to RecreateSwapchain, which can build them again.
    if (swapchain_.images.empty()) return false;
    for (const SwapchainImage& image : swapchain_.images)
        if (image.framebuffer == VK_NULL_HANDLE) return false;
    if (injected_acquire_failures_) {
        injected_acquire_failures_--;
        return false;
    }
    // Offscreen images have no presentation engine that hands them out, so they are taken in turn.
    // With three images the order is 0, 1, 2, 0, and no semaphore is involved.
    if (offscreen_) {
        c.image_index = offscreen_next_image_;
        offscreen_next_image_ = (offscreen_next_image_ + 1) % static_cast<uint32_t>(swapchain_.images.size());
        if (injected_suboptimal_) {
            injected_suboptimal_--;
            recreate_after_present_ = true;
        }
    } else {
        double acquire_started = report_on_ ? VQ_FrameReport_NowMs() : 0;
        result = vkd_.vkAcquireNextImageKHR(device_, swapchain_.handle, kAcquireTimeout, c.image_acquired,
                                            VK_NULL_HANDLE, &c.image_index);
        if (report_on_) span_.acquire_ms += VQ_FrameReport_NowMs() - acquire_started;
        if (result == VK_SUCCESS && injected_suboptimal_) {
            injected_suboptimal_--;
            result = VK_SUBOPTIMAL_KHR;
        }
        if (result == VK_SUBOPTIMAL_KHR) {
            // The image is acquired and its semaphore will be signalled: draw and present it,
            // then re-create the swapchain.
            recreate_after_present_ = true;
        } else if (result != VK_SUCCESS) {
            // An out-of-date swapchain is normal after a window change, so it is not reported as
            // an error; the false return still gets it rebuilt. Other failures, a timeout
            // included, are reported first.
            if (result != VK_ERROR_OUT_OF_DATE_KHR) VQ_Vulkan_Report(VQ_VKERR_ACQUIRE, result);
            return false;
        }
    }
    // Set when an acquired image has a semaphore signal that some submission must consume.
    // SubmitRecordedWork or EndFrame, whichever submits first, waits for it and clears the flag.
    c.image_wait_pending = !offscreen_;

    VkCommandBufferBeginInfo begin = {VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    result = vkd_.vkBeginCommandBuffer(c.main, &begin);
    if (result == VK_SUCCESS) result = vkd_.vkBeginCommandBuffer(c.staging, &begin);
    if (result != VK_SUCCESS) {
        VQ_Vulkan_Report(VQ_VKERR_BEGIN_COMMAND_BUFFER, result);
        return false;
    }
    // From here on the other methods accept commands: clears, viewport, scissor, constant
    // allocations and descriptor sets all check this flag before they touch the command buffers.
    c.recording = true;
    // Queries must be reset before they are written again, and that is not allowed inside a render
    // pass, so it is done at the very start. Each pass uses two timestamps, its start and its end,
    // but a single occlusion query.
    if (report_on_ && c.timestamps != VK_NULL_HANDLE)
        vkd_.vkCmdResetQueryPool(c.main, c.timestamps, 0, 2 * VQ_VK_REPORT_MAX_PASSES);
    if (report_on_ && c.occlusion != VK_NULL_HANDLE)
        vkd_.vkCmdResetQueryPool(c.main, c.occlusion, 0, VQ_VK_REPORT_MAX_PASSES);

    // The old layout UNDEFINED lets the driver drop the image's previous contents, so a frame has
    // to draw everything it wants to show. The source stage is the one at which the submission
    // waits for image_acquired; this keeps the layout change from running before the image is
    // really available.
    Barrier(c.main, swapchain_.images[c.image_index].image, VK_IMAGE_ASPECT_COLOR_BIT, 0,
            VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
            VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT);
    // One depth image serves the whole swapchain, so its layout is set only while this flag asks
    // for it and stays as it is for later frames.
    if (swapchain_.depth_needs_layout) {
        const VkPipelineStageFlags tests =
            VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT;
        Barrier(c.main, swapchain_.depth, VQ_Vulkan_DepthAspect(swapchain_.depth_format), 0,
                VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
                VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL, tests, tests);
        swapchain_.depth_needs_layout = false;
    }

    // A freshly begun command buffer has no viewport or scissor. Without dropping the remembered
    // values, SetViewport could find an equal one from the last frame and leave out a command that
    // is needed.
    c.viewport_valid = false;
    c.scissor_valid = false;
    c.scissor_enabled = false;
    ResetDescriptorManager(c.descriptors[2]);
    // The ring starts over at its first chunk. The chunks themselves are kept, so a context
    // allocates new ones only when a frame needs more room than any earlier frame did.
    c.cursor = {0, 0};
    c.ring_used = false;
    // Ring offsets of the last frame mean nothing once the cursor is back at zero, so every slot
    // is emptied. Constants set before the frame starts are therefore lost and have to be set
    // again.
    for (ConstantSlot& slot : c.slots) slot = ConstantSlot{};
    for (VkBuffer& buffer : c.uniform_buffers) buffer = VK_NULL_HANDLE;
    for (VkDeviceSize& range : c.uniform_ranges) range = 0;
    c.uniform_set = VK_NULL_HANDLE;
    return true;
}

// Closes the last report span, follows the window size, then starts the context of this frame. If
// the start fails, the swapchain is rebuilt and the start tried once more; after a second failure
// the context stays not recording and EndFrame treats the frame as skipped. The argument is not
// used.
void RendererImplementationVulkan::BeginFrame(int32_t) {
    if (device_ == VK_NULL_HANDLE) return;
    pipeline_state_word_ = default_state_word_;
    // A frame's span runs from here to the next frame's start: the previous frame's hand-over and
    // the game's work between frames fall inside a span.
    if (report_on_) CloseReportSpan(VQ_FrameReport_NowMs(), true);
    // The flag is cleared before any attempt to start, so that a failed start cannot leave an old
    // true behind and let commands into a closed command buffer.
    context_ = &contexts_[frame_index_];
    context_->recording = false;
    if (host_present_) {
        // The last frame goes to the window as soon as the device has finished it; otherwise at
        // this frame's end.
        PresentPending(false);
        FollowWindowSize();
    }

    // The pools behind the per-frame descriptor caches are reset with the context.
    sampler_set_cache_.clear();
    texture_set_cache_.clear();
    ForgetBoundState();

    // The second attempt below skips the fence wait because vkDeviceWaitIdle has already waited
    // for all submitted work, this context's included.
    if (!StartFrameContext(true)) {
        VQ_Vulkan_Log(1, "Vulkan renderer - reinitializing the swapchain due to surface or swapchain issues...");
        VkResult result = vkd_.vkDeviceWaitIdle(device_);
        if (result != VK_SUCCESS) VQ_Vulkan_Report(VQ_VKERR_WAIT_DEVICE_IDLE, result);
        if (!RecreateSwapchain(0, 0)) {
            VQ_Vulkan_Log(2, "Vulkan renderer - failed to reinitialize the swapchain.");
        } else if (!StartFrameContext(false)) {
            // The frame's GPU work is skipped: nothing records into unbegun command buffers.
            VQ_Vulkan_Log(2, "Vulkan renderer - failed to start a frame with reinitialized swapchain.");
        }
    }
    // Versions last used by frames up to this one minus three are free from now on: their
    // fences have been waited for.
    safe_clock_ = frame_counter_.load();
    // The upload worker records into this frame's staging command buffer from now on.
    if (context_->recording) HandOverUploadCommandBuffer(*context_, frame_counter_.load());
    ClearRenderTargetState();
    first_pass_of_frame_ = true;
    // Each frame starts its hash from the same seed, so two frames with the same clears, draws and
    // contents arrive at the same value. StillRecordDraw refills the two lists, and
    // StillFrameDecide adds their contents at the end.
    still_hash_ = 0x5717F4A3E0000000ull;
    still_buffers_.clear();
    still_constants_.clear();
    for (vq_vk_texture_t*& t : still_pending_) t = nullptr;
}

// These fields mirror what is bound in the current command buffer. A new command buffer has
// nothing bound, so this must go with each fresh recording, as in BeginFrame and
// SubmitRecordedWork; stale values would make a needed bind look redundant.
void RendererImplementationVulkan::ForgetBoundState() {
    bound_sampler_set_ = bound_texture_set_ = VK_NULL_HANDLE;
    bound_layout_ = VK_NULL_HANDLE;
    bound_pipeline_ = VK_NULL_HANDLE;
    bound_vertex_buffer_ = bound_index_buffer_ = VK_NULL_HANDLE;
    bound_uniform_set_ = VK_NULL_HANDLE;
}

// A pass extent of 0 by 0 is how this class says that no render pass is open: the clears,
// SubmitRecordedWork and EndFrame all test it. Call this only after an open pass has been ended,
// or the pass would stay open in the command buffer with nobody left to end it.
void RendererImplementationVulkan::ClearRenderTargetState() {
    for (vq_vk_texture_t*& t : color_targets_) t = nullptr;
    depth_target_ = nullptr;
    back_buffer_current_ = false;
    framebuffer_ = VK_NULL_HANDLE;
    render_pass_ = VK_NULL_HANDLE;
    pass_extent_ = {0, 0};
}

// ---------------------------------------------------------------------------------------------
// Clears, viewport and scissor
// ---------------------------------------------------------------------------------------------

void RendererImplementationVulkan::Clear(const float* color) {
    // vkCmdClearAttachments is valid only inside a render pass, so without one the call does
    // nothing. Nothing is added to the still-frame hash either, since nothing is drawn.
    if (!context_ || !context_->recording || (pass_extent_.width == 0 && pass_extent_.height == 0) || !color) return;
    StillMix(0xC1EA0001ull);
    still_hash_ = VQ_Vulkan_HashBytes(still_hash_, color, 4 * sizeof(float));
    // Entries 0 to 3 are the colour targets and entry 4 is the depth target. The clear covers the
    // whole pass, so what an earlier frame left in the colour targets can no longer show and need
    // not count in the hash; the depth entry stays.
    for (int i = 0; i < 4; i++) still_pending_[i] = nullptr;
    VkClearAttachment attachments[4];
    VkClearRect rects[4];
    // The back buffer is one attachment. Otherwise the targets count up to the first empty entry:
    // with targets 0, 1 and 3 set and 2 empty, two are cleared. With a depth target alone the
    // count is zero and no command is recorded.
    uint32_t count = back_buffer_current_ ? 1 : 0;
    if (!back_buffer_current_)
        while (count < 4 && color_targets_[count]) count++;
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

void RendererImplementationVulkan::ClearColorAndDepth(const float* color, float depth) {
    if (!context_ || !context_->recording || (pass_extent_.width == 0 && pass_extent_.height == 0) || !color) return;
    StillMix(0xC1EA0002ull);
    still_hash_ = VQ_Vulkan_HashBytes(still_hash_, color, 4 * sizeof(float));
    still_hash_ = VQ_Vulkan_HashBytes(still_hash_, &depth, sizeof(depth));
    for (vq_vk_texture_t*& t : still_pending_) t = nullptr;
    VkClearAttachment attachments[5];
    // Room for four colour attachments and one depth attachment; the depth entry goes straight
    // behind the last colour one.
    VkClearRect rects[5];
    uint32_t count = back_buffer_current_ ? 1 : 0;
    if (!back_buffer_current_)
        while (count < 4 && color_targets_[count]) count++;
    for (uint32_t i = 0; i < count; i++) {
        attachments[i] = {};
        attachments[i].aspectMask = VK_IMAGE_ASPECT_COLOR_BIT;
        attachments[i].colorAttachment = i;
        memcpy(attachments[i].clearValue.color.float32, color, 4 * sizeof(float));
        rects[i] = {{{0, 0}, pass_extent_}, 0, 1};
    }
    // The back buffer comes with a depth attachment, so its depth is cleared without a
    // depth_target_. Only the depth aspect is named, so the 0 given for stencil has no effect.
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

void RendererImplementationVulkan::ClearDepth(float depth) {
    if (!context_ || !context_->recording || (pass_extent_.width == 0 && pass_extent_.height == 0)) return;
    // Tested before the hash is touched, so a depth clear without a depth attachment changes
    // neither the picture nor the hash.
    if (!back_buffer_current_ && !depth_target_) return;
    StillMix(0xC1EA0003ull);
    still_hash_ = VQ_Vulkan_HashBytes(still_hash_, &depth, sizeof(depth));
    still_pending_[4] = nullptr;
    VkClearAttachment attachment = {};
    attachment.aspectMask = VK_IMAGE_ASPECT_DEPTH_BIT;
    attachment.clearValue.depthStencil = {depth, 0};
    VkClearRect rect = {{{0, 0}, pass_extent_}, 0, 1};
    vkd_.vkCmdClearAttachments(context_->main, 1, &attachment, 1, &rect);
    stats_.clear_commands++;
}

void RendererImplementationVulkan::SetViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
    if (!context_ || !context_->recording) return;
    VkViewport viewport = {static_cast<float>(x),
                           static_cast<float>(y),
                           static_cast<float>(width),
                           static_cast<float>(height),
                           0.0f,
                           1.0f};
    FrameContext& c = *context_;
    // Equal bytes mean that the command buffer already holds this viewport, so no command is
    // recorded. The comparison counts only while viewport_valid is set, that is, after a viewport
    // was recorded in this frame.
    if (c.viewport_valid && memcmp(&viewport, &c.viewport, sizeof(viewport)) == 0) return;
    vkd_.vkCmdSetViewport(c.main, 0, 1, &viewport);
    c.viewport = viewport;
    c.viewport_valid = true;
    stats_.viewport_commands++;
}

// Remembers the rectangle and records a command only if it differs from the last one. Offsets and
// sizes are clamped separately: x = -5 with width 20 becomes 0 with width 20 and not 15, so
// callers should clip beforehand. The result is true in every case, even when no frame is
// recording.
bool RendererImplementationVulkan::SetScissorRectangle(int32_t x, int32_t y, int32_t width, int32_t height) {
    if (!context_ || !context_->recording) return true;
    FrameContext& c = *context_;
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

// The scissor is dynamic state and cannot be switched off, so the whole pass area is set instead.
// Call it with a pass open: pass_extent_ is 0 by 0 otherwise, and an empty scissor lets nothing
// through.
void RendererImplementationVulkan::DisableScissorRectangle() {
    if (!context_ || !context_->recording) return;
    FrameContext& c = *context_;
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

bool RendererImplementationVulkan::CreateConstantChunk(ConstantChunk* chunk) {
    *chunk = ConstantChunk{};
    // A chunk is a pair of buffers with the same layout: the CPU writes the staging one,
    // RecordConstantCopies copies it to the device one, and shaders read that. On any failure
    // whatever was made so far is undone and the chunk is left empty.
    VkBufferCreateInfo info = {VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    info.size = VQ_VK_CONSTANT_CHUNK_SIZE;
    info.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    VmaAllocationCreateInfo memory = {};
    // VMA gives CPU_ONLY memory that is host visible and coherent, so writes through the mapped
    // pointer need no flush before the submission.
    memory.usage = VMA_MEMORY_USAGE_CPU_ONLY;
    VkResult result = vmaCreateBuffer(allocator_, &info, &memory, &chunk->staging, &chunk->staging_allocation, nullptr);
    if (result != VK_SUCCESS) {
        VQ_Vulkan_Report(VQ_VKERR_CREATE_BUFFER, result);
        return false;
    }
    void* mapped = nullptr;
    result = vmaMapMemory(allocator_, chunk->staging_allocation, &mapped);
    if (result != VK_SUCCESS) {
        VQ_Vulkan_Report(VQ_VKERR_MAP_MEMORY, result);
        vmaDestroyBuffer(allocator_, chunk->staging, chunk->staging_allocation);
        *chunk = ConstantChunk{};
        return false;
    }
    chunk->mapped = static_cast<uint8_t*>(mapped);
    // Room past the last MiB so that an allocation near the end still has a full descriptor range.
    info.size = VQ_VK_CONSTANT_CHUNK_SIZE + max_constant_buffer_size_;
    info.usage = VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT;
    memory.usage = VMA_MEMORY_USAGE_GPU_ONLY;
    result = vmaCreateBuffer(allocator_, &info, &memory, &chunk->device, &chunk->device_allocation, nullptr);
    if (result != VK_SUCCESS) {
        VQ_Vulkan_Report(VQ_VKERR_CREATE_BUFFER, result);
        // VMA wants a mapped allocation unmapped before it is destroyed; DestroyConstantChunk
        // keeps the same order.
        vmaUnmapMemory(allocator_, chunk->staging_allocation);
        vmaDestroyBuffer(allocator_, chunk->staging, chunk->staging_allocation);
        *chunk = ConstantChunk{};
        return false;
    }
    return true;
}

void RendererImplementationVulkan::DestroyConstantChunk(ConstantChunk& chunk) {
    if (chunk.staging != VK_NULL_HANDLE) {
        vmaUnmapMemory(allocator_, chunk.staging_allocation);
        vmaDestroyBuffer(allocator_, chunk.staging, chunk.staging_allocation);
    }
    if (chunk.device != VK_NULL_HANDLE) vmaDestroyBuffer(allocator_, chunk.device, chunk.device_allocation);
    chunk = ConstantChunk{};
}

// Reserves room for constants in this frame's ring, ties it to the slot and returns where the
// caller writes them. The returned memory is the staging copy, so it has to be filled before the
// frame's work is submitted. Null comes back for a slot outside 0 to 7, a size of zero or above
// the limit, a frame that is not recording, or a chunk that could not be created.
void* RendererImplementationVulkan::AllocateTemporaryConstantBuffer(uint32_t size, int32_t slot) {
    if (!context_ || !context_->recording || slot < 0 || slot > 7 || size == 0 || size > max_constant_buffer_size_)
        return nullptr;
    FrameContext& c = *context_;
    if (c.chunks.empty()) {
        ConstantChunk chunk;
        if (!CreateConstantChunk(&chunk)) return nullptr;
        c.chunks.push_back(chunk);
    }
    // Placement works on a copy of the cursor. If the placement needs a further chunk and that
    // cannot be created, c.cursor is unchanged and the ring stays as it was.
    vq_vk_constant_cursor_t cursor = c.cursor;
    uint32_t offset = VQ_Vulkan_PlaceConstants(&cursor, size, min_uniform_alignment_);
    if (cursor.chunk >= c.chunks.size()) {
        ConstantChunk chunk;
        if (!CreateConstantChunk(&chunk)) return nullptr;
        c.chunks.push_back(chunk);
    }
    c.cursor = cursor;
    c.ring_used = true;
    // A slot holds either a persistent buffer or a ring range. Setting one clears the other, here
    // and in SetConstantBuffer, and StillRecordDraw looks at the persistent one first.
    c.slots[slot].persistent = nullptr;
    // Shaders read the device buffer while the caller writes the staging one. The same offset fits
    // both because the copy starts at zero on both sides.
    c.slots[slot].ring_buffer = c.chunks[cursor.chunk].device;
    c.slots[slot].offset = offset;
    c.slots[slot].size = size;
    stats_.constant_chunks[frame_index_] = static_cast<uint32_t>(c.chunks.size());
    return c.chunks[cursor.chunk].mapped + offset;
}

// Binds a persistent buffer to a slot, which lasts until the slot is set again or the next frame
// starts. A null buffer leaves the slot empty.
void RendererImplementationVulkan::SetConstantBuffer(vq_renderer_buffer_t* buffer, int32_t slot) {
    if (!context_ || slot < 0 || slot > 7) return;
    context_->slots[slot].persistent = buffer;
    context_->slots[slot].ring_buffer = VK_NULL_HANDLE;
    context_->slots[slot].offset = 0;
    context_->slots[slot].size = 0;
}

// The buffer is begun and ended even when the ring was not used, because it is part of each
// submission's first batch and must be executable. After a mid-frame submission the cursor is not
// rewound, so the next call copies the ring from its beginning again.
void RendererImplementationVulkan::RecordConstantCopies(FrameContext& c) {
    // Constant ring: one copy per used chunk, before the frame's drawing.
    VkCommandBufferBeginInfo begin = {VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    VkResult result = vkd_.vkBeginCommandBuffer(c.constant_copy, &begin);
    if (result != VK_SUCCESS) VQ_Vulkan_Report(VQ_VKERR_BEGIN_COMMAND_BUFFER, result, "UniformManager");
    stats_.last_copy_count = 0;
    if (c.ring_used) {
        // Chunks before the cursor are copied whole and the cursor's own chunk only up to its
        // offset. With the cursor at chunk 2, offset 4096, chunks 0 and 1 are copied in full and
        // chunk 2 gives 4096 bytes.
        for (uint32_t i = 0; i <= c.cursor.chunk && i < c.chunks.size(); i++) {
            VkBufferCopy copy = {0, 0, i < c.cursor.chunk ? VQ_VK_CONSTANT_CHUNK_SIZE : c.cursor.offset};
            if (copy.size > VQ_VK_CONSTANT_CHUNK_SIZE) copy.size = VQ_VK_CONSTANT_CHUNK_SIZE;
            // Vulkan does not allow a copy region of size zero.
            if (copy.size == 0) continue;
            vkd_.vkCmdCopyBuffer(c.constant_copy, c.chunks[i].staging, c.chunks[i].device, 1, &copy);
            // Sizes are kept for the first eight copies only, while the count goes on past eight.
            if (stats_.last_copy_count < 8)
                stats_.last_copy_sizes[stats_.last_copy_count] = static_cast<uint32_t>(copy.size);
            stats_.last_copy_count++;
        }
    }
    result = vkd_.vkEndCommandBuffer(c.constant_copy);
    if (result != VK_SUCCESS) VQ_Vulkan_Report(VQ_VKERR_END_COMMAND_BUFFER, result);
}

// Submits what the frame has recorded so far, waits until the device has run it, and carries on
// with the same frame in fresh command buffers. The context must be recording. False can mean two
// things: if ending or beginning the buffers failed, recording is off and the frame ends as a
// skipped one; if the submission or the wait failed, recording goes on.
bool RendererImplementationVulkan::SubmitRecordedWork(bool record_capture) {
    FrameContext& c = *context_;
    // Part of the frame reaches the device now: the rest is submitted and presented as well.
    still_redraw_ = true;
    // What is bound now, to bind again afterwards.
    vq_vk_texture_t* colors[4];
    // ClearRenderTargetState wipes these fields further down, so they are copied first; the end of
    // this method opens the same targets again from the copies.
    memcpy(colors, color_targets_, sizeof(colors));
    vq_vk_texture_t* depth = depth_target_;
    bool back_buffer = back_buffer_current_;
    bool pass_open = pass_extent_.width != 0 || pass_extent_.height != 0;
    if (pass_open) {
        vkd_.vkCmdEndRenderPass(c.main);
        ReportPassEnd(c.main);
        EndRenderPassBarriers(c.main);
        first_pass_of_frame_ = false;
    }
    ClearRenderTargetState();
    // The upload worker must have let go of the staging buffer before it is ended, since Vulkan
    // allows no recording into a command buffer from a second thread. It gets the buffer back once
    // recording starts again.
    WithdrawUploadCommandBuffer();
    if (record_capture) RecordCapture(c, c.main);
    RecordConstantCopies(c);
    VkResult staging_end = vkd_.vkEndCommandBuffer(c.staging);
    VkResult main_end = vkd_.vkEndCommandBuffer(c.main);
    c.recording = false;
    if (staging_end != VK_SUCCESS || main_end != VK_SUCCESS) {
        VQ_Vulkan_Report(VQ_VKERR_END_COMMAND_BUFFER, staging_end != VK_SUCCESS ? staging_end : main_end);
        return false;
    }
    // A fence has to be unsignalled when it is handed to vkQueueSubmit. It is reset this late so
    // that the early return above leaves it signalled.
    VkResult result = vkd_.vkResetFences(device_, 1, &c.fence);
    if (result != VK_SUCCESS) VQ_Vulkan_Report(VQ_VKERR_RESET_FENCES, result);
    VkCommandBuffer first[2] = {c.staging, c.constant_copy};
    VkSubmitInfo batches[2] = {{VK_STRUCTURE_TYPE_SUBMIT_INFO}, {VK_STRUCTURE_TYPE_SUBMIT_INFO}};
    batches[0].commandBufferCount = 2;
    batches[0].pCommandBuffers = first;
    batches[0].signalSemaphoreCount = 1;
    batches[0].pSignalSemaphores = &c.staging_done;
    // The swapchain image's semaphore is waited for once, by whichever submission comes first.
    VkSemaphore waits[2] = {c.staging_done, c.image_acquired};
    VkPipelineStageFlags wait_stages[2] = {VK_PIPELINE_STAGE_VERTEX_SHADER_BIT,
                                           VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT};
    // The first wait holds back vertex shading and the stages after it until uploads and constants
    // have been copied. The second, present only while the image's signal is still unconsumed,
    // holds back colour writes until the image is available.
    batches[1].waitSemaphoreCount = c.image_wait_pending ? 2 : 1;
    batches[1].pWaitSemaphores = waits;
    batches[1].pWaitDstStageMask = wait_stages;
    batches[1].commandBufferCount = 1;
    batches[1].pCommandBuffers = &c.main;
    // Both batches go in one call, and the fence signals once both have finished. No semaphore is
    // signalled for a present, because the frame is not complete yet.
    result = vkd_.vkQueueSubmit(queue_, 2, batches, c.fence);
    bool submitted = result == VK_SUCCESS;
    if (submitted) {
        // The acquire signal is used up now. If EndFrame waited for it a second time, its batch
        // would wait for a signal that does not come.
        c.image_wait_pending = false;
        submitted = WaitForContextFence(c);
    } else {
        VQ_Vulkan_Report(VQ_VKERR_SUBMIT, result);
        // The fence was reset above and no work will signal it, so it is replaced by a signalled
        // one; the next wait on this context returns at once.
        vkd_.vkDestroyFence(device_, c.fence, nullptr);
        VkFenceCreateInfo fence = {VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
        fence.flags = VK_FENCE_CREATE_SIGNALED_BIT;
        if (vkd_.vkCreateFence(device_, &fence, nullptr, &c.fence) != VK_SUCCESS) c.fence = VK_NULL_HANDLE;
    }

    // The frame goes on in fresh command buffers; the descriptor sets and the ring stay.
    result = vkd_.vkResetCommandPool(device_, c.pool, 0);
    if (result == VK_SUCCESS) result = vkd_.vkResetCommandPool(device_, c.staging_pool, 0);
    VkCommandBufferBeginInfo begin = {VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    if (result == VK_SUCCESS) result = vkd_.vkBeginCommandBuffer(c.main, &begin);
    if (result == VK_SUCCESS) result = vkd_.vkBeginCommandBuffer(c.staging, &begin);
    if (result != VK_SUCCESS) {
        VQ_Vulkan_Report(VQ_VKERR_BEGIN_COMMAND_BUFFER, result);
        return false;
    }
    c.recording = true;
    HandOverUploadCommandBuffer(c, frame_counter_.load());
    ForgetBoundState();
    // Viewport and scissor are lost with the old command buffer. The remembered values are
    // recorded again directly, because SetViewport would find them unchanged and do nothing.
    if (c.viewport_valid) vkd_.vkCmdSetViewport(c.main, 0, 1, &c.viewport);
    if (c.scissor_valid) vkd_.vkCmdSetScissor(c.main, 0, 1, &c.scissor);
    if (pass_open) {
        // SetRenderTargets reads only the bitmaps' textures; a target pass loads what is there.
        vq_bitmap_t bitmaps[5] = {};
        vq_render_targets_t set = {};
        // For the back buffer the set stays empty, which is how SetRenderTargets is asked for it
        // here. For other targets the loop stops at the first empty colour entry, as the clears
        // do.
        if (!back_buffer) {
            for (int i = 0; i < 4 && colors[i]; i++) {
                bitmaps[i].texture = colors[i];
                set.color[i] = &bitmaps[i];
            }
            if (depth) {
                bitmaps[4].texture = depth;
                set.depth = &bitmaps[4];
            }
        }
        SetRenderTargets(&set);
    }
    return submitted;
}

// Finishes the frame in one of three ways: a skipped frame submits nothing, a still frame drops
// what it recorded, and any other frame is submitted and presented. All of them move on to the
// next context and raise the frame counter. The result is true in each case; failures show up in
// the log and lead to a swapchain rebuild.
bool RendererImplementationVulkan::EndFrame() {
    last_frame_still_ = false;
    if (device_ == VK_NULL_HANDLE || !context_) return true;
    FrameContext& c = *context_;
    if (!c.recording) {
        // A skipped frame: nothing was recorded and nothing is submitted; the fence stays
        // signalled, so the next use of this context does not wait forever. The window gets the
        // last frame that was drawn.
        FlushPresent();
        frame_index_ = (frame_index_ + 1) % 3;
        context_ = &contexts_[frame_index_];
        frame_counter_++;
        ClearRenderTargetState();
        return true;
    }
    // Copies and layout barriers follow, and they are not allowed inside a render pass. The target
    // state itself is cleared later by AdvanceFrameContext.
    if (pass_extent_.width != 0 || pass_extent_.height != 0) {
        vkd_.vkCmdEndRenderPass(c.main);
        ReportPassEnd(c.main);
    }
    // Every queued upload goes into this frame's staging command buffer before it ends.
    WithdrawUploadCommandBuffer();

    // Decided after the uploads have been withdrawn, so that their count is final, and before the
    // capture and the constant copies are recorded, which a still frame does not need.
    last_frame_still_ = StillFrameDecide(c);
    if (last_frame_still_) {
        // The window (or the offscreen image) still holds this very picture, or gets it now: the
        // recorded work is dropped, the context's fence stays signalled.
        FlushPresent();
        // The buffers are ended but not submitted. That is enough, because the next use of this
        // context resets their pools.
        vkd_.vkEndCommandBuffer(c.staging);
        vkd_.vkEndCommandBuffer(c.main);
        c.recording = false;
        stats_.still_frames++;
        stats_.last_copy_count = 0;
        if (report_on_) {
            // The queries of this frame do not run on the device, so its record is dropped instead
            // of being read at the context's next start.
            c.record_pending = false;
            span_.still = true;
        }
        AdvanceFrameContext();
        return true;
    }

    // These three describe how the image was last used. A capture below may change them, and the
    // barrier before the present takes them as its source side.
    VkImageLayout layout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    VkAccessFlags access = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
    VkPipelineStageFlags stage = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    if (capture_.requested) {
        bool back_buffer = capture_.texture == nullptr;
        RecordCapture(c, c.main);
        // A back buffer capture recorded in this context leaves the image in the transfer source
        // layout. Offscreen that is already the final layout, so no further barrier is recorded.
        if (back_buffer && capture_.recorded && capture_.context == frame_index_) {
            layout = VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
            access = VK_ACCESS_TRANSFER_READ_BIT;
            stage = VK_PIPELINE_STAGE_TRANSFER_BIT;
        }
    }

    RecordConstantCopies(c);
    VkResult result;

    // Hand the image over to presentation (or, offscreen, leave it ready to be copied).
    VkImageLayout final_layout = offscreen_ ? VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL : VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;
    // Presenting through the host, the image is copied out next: the barrier waits for the frame's
    // writes before that copy (after a capture's copy, read follows read and needs none).
    if (layout != final_layout)
        Barrier(c.main, swapchain_.images[c.image_index].image, VK_IMAGE_ASPECT_COLOR_BIT, access,
                host_present_ ? VK_ACCESS_TRANSFER_READ_BIT : 0, layout, final_layout, stage,
                host_present_ ? VK_PIPELINE_STAGE_TRANSFER_BIT : VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT);
    if (host_present_) RecordPresentCopy(c);

    VkResult staging_end = vkd_.vkEndCommandBuffer(c.staging);
    VkResult main_end = vkd_.vkEndCommandBuffer(c.main);
    c.recording = false;
    if (staging_end != VK_SUCCESS || main_end != VK_SUCCESS)
        VQ_Vulkan_Report(VQ_VKERR_END_COMMAND_BUFFER, staging_end != VK_SUCCESS ? staging_end : main_end);

    // The fence is reset only now, right before the submission that signals it again.
    result = vkd_.vkResetFences(device_, 1, &c.fence);
    if (result != VK_SUCCESS) VQ_Vulkan_Report(VQ_VKERR_RESET_FENCES, result);

    VkCommandBuffer first[2] = {c.staging, c.constant_copy};
    VkSubmitInfo batches[2] = {{VK_STRUCTURE_TYPE_SUBMIT_INFO}, {VK_STRUCTURE_TYPE_SUBMIT_INFO}};
    batches[0].commandBufferCount = 2;
    batches[0].pCommandBuffers = first;
    batches[0].signalSemaphoreCount = 1;
    batches[0].pSignalSemaphores = &c.staging_done;
    VkSemaphore waits[2] = {c.staging_done, c.image_acquired};
    VkPipelineStageFlags wait_stages[2] = {VK_PIPELINE_STAGE_VERTEX_SHADER_BIT,
                                           VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT};
    batches[1].waitSemaphoreCount = c.image_wait_pending ? 2 : 1;
    c.image_wait_pending = false;
    batches[1].pWaitSemaphores = waits;
    batches[1].pWaitDstStageMask = wait_stages;
    batches[1].commandBufferCount = 1;
    batches[1].pCommandBuffers = &c.main;
    // Offscreen frames are not presented, so nothing would wait for a "submission" signal.
    batches[1].signalSemaphoreCount = offscreen_ ? 0 : 1;
    batches[1].pSignalSemaphores = &c.submission_done;
    double submit_started = report_on_ ? VQ_FrameReport_NowMs() : 0;
    result = vkd_.vkQueueSubmit(queue_, 2, batches, c.fence);
    if (report_on_) {
        span_.submit_ms += VQ_FrameReport_NowMs() - submit_started;
        // Takes the count and sets it to zero in one atomic step, so an upload counted at the same
        // moment lands either in this frame or in the next one and is not lost.
        c.record.uploads += report_uploads_.exchange(0);
    }
    bool present_failed = false;
    if (result != VK_SUCCESS) {
        VQ_Vulkan_Report(VQ_VKERR_SUBMIT, result);
        // Nothing will signal the reset fence: replace it with a signalled one.
        vkd_.vkDestroyFence(device_, c.fence, nullptr);
        VkFenceCreateInfo fence = {VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
        fence.flags = VK_FENCE_CREATE_SIGNALED_BIT;
        if (vkd_.vkCreateFence(device_, &fence, nullptr, &c.fence) != VK_SUCCESS) c.fence = VK_NULL_HANDLE;
        present_failed = true;
        FlushPresent();
    } else {
        // Stored before AdvanceFrameContext raises the counter, so it is the number of the frame
        // just submitted. When the context comes round again, StartFrameContext puts it into the
        // statistics as the last waited frame.
        c.submitted_frame = static_cast<int64_t>(frame_counter_.load());
        if (host_present_) {
            // The frame before this one goes to the window now, while the device draws this one.
            PresentPending(true);
            // The position of this context in contexts_, which also selects its buffer in
            // present_. The previous pending picture has to be handed over first, because this one
            // field can remember only one.
            pending_present_ = static_cast<int32_t>(&c - contexts_);
        } else if (!offscreen_) {
            VkPresentInfoKHR present = {VK_STRUCTURE_TYPE_PRESENT_INFO_KHR};
            present.waitSemaphoreCount = 1;
            present.pWaitSemaphores = &c.submission_done;
            present.swapchainCount = 1;
            present.pSwapchains = &swapchain_.handle;
            present.pImageIndices = &c.image_index;
            double present_started = report_on_ ? VQ_FrameReport_NowMs() : 0;
            result = vkd_.vkQueuePresentKHR(queue_, &present);
            if (report_on_) span_.present_ms += VQ_FrameReport_NowMs() - present_started;
            // A suboptimal result still showed the picture, but it asks for a rebuild as well, so
            // it takes the same path as a failure. Along with out of date it is expected now and
            // then and is not reported.
            if (result != VK_SUCCESS) {
                present_failed = true;
                if (result != VK_SUBOPTIMAL_KHR && result != VK_ERROR_OUT_OF_DATE_KHR)
                    VQ_Vulkan_Report(VQ_VKERR_PRESENT, result);
            }
        }
    }

    AdvanceFrameContext();

    // The window may not have received this picture. Without this, an equal next frame would pass
    // for still and the window would keep older contents.
    if (present_failed) still_presented_valid_ = false;
    if (present_failed || recreate_after_present_) {
        recreate_after_present_ = false;
        VQ_Vulkan_Log(1, "Vulkan renderer - reinitializing the swapchain due to surface or swapchain issues...");
        result = vkd_.vkDeviceWaitIdle(device_);
        if (result != VK_SUCCESS) VQ_Vulkan_Report(VQ_VKERR_WAIT_DEVICE_IDLE, result);
        if (!RecreateSwapchain(0, 0)) VQ_Vulkan_Log(2, "Vulkan renderer - failed to reinitialize the swapchain.");
    } else if (present_interval_changed_) {
        // The interval is changed with the device idle and only when the swapchain was not rebuilt
        // just above; in that case the flag stays set for a later submitted frame.
        result = vkd_.vkDeviceWaitIdle(device_);
        if (result != VK_SUCCESS) VQ_Vulkan_Report(VQ_VKERR_WAIT_DEVICE_IDLE, result);
        if (window_ && window_->SetPresentInterval) window_->SetPresentInterval(window_->user, present_interval_);
        present_interval_changed_ = false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Still frames
// ---------------------------------------------------------------------------------------------

void RendererImplementationVulkan::StillMixHistory(const vq_vk_texture_t* t) {
    // For contents an earlier frame left in a texture: the id and the generation go into the hash
    // in place of the texels themselves.
    StillMix(static_cast<uint64_t>(t->id) << 32 | 0x4157u);
    StillMix(t->generation);
}

// Targets still listed here were not cleared in full before something was drawn, so their older
// contents may show through. Each is mixed in once and then removed; drawing and the end of the
// frame both trigger this.
void RendererImplementationVulkan::StillResolvePassHistory() {
    for (vq_vk_texture_t*& t : still_pending_) {
        if (t) StillMixHistory(t);
        t = nullptr;
    }
}

// Adds one draw to the frame's hash: targets, pipeline state, shader, counts, viewport, scissor,
// textures and samplers. Buffers and constants are only listed here. It relies on the slots and
// the viewport being those of this draw, so it has to be called while they are set.
void RendererImplementationVulkan::StillRecordDraw(vq_vk_buffer_t* vb, vq_vk_buffer_t* ib, uint32_t index_count,
                                                   uint32_t instance_count, uint32_t texture_count, uint32_t stride) {
    if (!StillFramesHashed()) return;
    StillResolvePassHistory();
    const FrameContext& c = *context_;
    // Frames are numbered from 1 here, which keeps 0 free in written_frame for a texture that was
    // not drawn into.
    const uint64_t now = frame_counter_.load() + 1;
    StillMix(0xD4A30000ull | (texture_count & 0xFFu));
    StillMix(pipeline_state_word_);
    StillMix(reinterpret_cast<uintptr_t>(current_shader_ ? current_shader_->program : nullptr));
    StillMix(static_cast<uint64_t>(index_count) << 32 | instance_count);
    still_hash_ = c.viewport_valid ? VQ_Vulkan_HashBytes(still_hash_, &c.viewport, sizeof(c.viewport))
                                   : VQ_Vulkan_HashWord(still_hash_, 0);
    still_hash_ = c.scissor_valid ? VQ_Vulkan_HashBytes(still_hash_, &c.scissor, sizeof(c.scissor))
                                  : VQ_Vulkan_HashWord(still_hash_, 0);
    for (uint32_t i = 0; i < texture_count && i < 8; i++) {
        const vq_vk_texture_t* t = bound_textures_[i];
        // Sampler key in the upper half, texture id in the lower. An empty binding counts as id 0,
        // so removing a texture changes the hash too.
        StillMix(static_cast<uint64_t>(samplers_state_[i].key) << 32 | (t ? t->id : 0));
        // A target sampled before this frame draws into it shows what an earlier frame left there.
        if (t && t->written_frame != 0 && t->written_frame != now) StillMixHistory(t);
    }
    // Contents are hashed at the end of the frame, when every write to them is done.
    // Batches fill their buffers only in part: the rest holds whatever an earlier frame left.
    // Several instances read the whole vertex buffer.
    uint64_t index_bytes = 2ull * index_count;
    // Indices are 16 bits wide: 300 of them need 600 bytes, capped at the buffer's size. The index
    // buffer must be listed before its vertex buffer, because StillFrameDecide works out the
    // vertex range from the index entry it has just read.
    still_buffers_.push_back(
        {ib, ib->current, index_bytes < ib->record.size ? static_cast<uint32_t>(index_bytes) : ib->record.size, 0});
    // With a single instance the byte count is left at 0 and the stride is stored instead;
    // StillFrameDecide then derives the range from the largest index.
    if (instance_count > 1 || stride == 0)
        still_buffers_.push_back({vb, vb->current, vb->record.size, 0});
    else
        still_buffers_.push_back({vb, vb->current, 0, stride});
    // Bits 0 to 7 mark persistent slots and bits 8 to 15 ring slots. Slot 0 persistent and slot 3
    // from the ring give 0x001 | 0x800 = 0x801, so moving a buffer to another slot changes the
    // hash even if its bytes stay the same.
    uint32_t mask = 0;
    for (uint32_t i = 0; i < 8; i++) {
        const ConstantSlot& slot = c.slots[i];
        if (slot.persistent) {
            vq_vk_buffer_t* b = static_cast<vq_vk_buffer_t*>(slot.persistent->backend);
            if (!b || b->current < 0) continue;
            mask |= 1u << i;
            still_buffers_.push_back({b, b->current, b->record.size, 0});
        } else if (slot.ring_buffer != VK_NULL_HANDLE) {
            mask |= 0x100u << i;
            still_constants_.push_back({slot.ring_buffer, slot.offset, slot.size});
        }
    }
    StillMix(mask);
}

// Completes the frame's hash with the buffer and constant contents and compares it with that of
// the last frame that was drawn. True means that the picture would be the same and the frame can
// be dropped. If it is not, this frame's hash becomes the new reference. Whatever cannot be
// compared counts as changed.
bool RendererImplementationVulkan::StillFrameDecide(FrameContext& c) {
    // Read every frame, so that a request is not left for a later frame.
    bool redraw = window_ && window_->TakeRedrawRequest && window_->TakeRedrawRequest(window_->user);
    redraw = redraw || still_redraw_ || capture_.requested || recreate_after_present_;
    still_redraw_ = false;
    // A frame that was not hashed leaves no usable reference, so the next hashed frame has to be
    // drawn.
    if (!StillFramesHashed()) {
        still_presented_valid_ = false;
        return false;
    }
    StillResolvePassHistory();
    uint64_t hash = still_hash_;
    uint32_t max_index = 0;  // of the last index entry
    for (const StillBuffer& used : still_buffers_) {
        vq_vk_buffer_version_t& v = used.buffer->versions[used.version];
        uint32_t bytes = used.bytes;
        if (used.stride) {
            // A largest index of 99 with a stride of 32 reaches (99 + 1) * 32 = 3200 bytes. The
            // product is taken in 64 bits so that it cannot wrap before it is capped at the
            // buffer's size.
            uint64_t reach = (static_cast<uint64_t>(max_index) + 1) * used.stride;
            bytes = reach < used.buffer->record.size ? static_cast<uint32_t>(reach) : used.buffer->record.size;
        }
        // The stored hash is reused while the version has not been written since and the same
        // number of bytes is asked for, so unchanged buffers are not read again.
        if (v.hashed != v.written || v.hashed_bytes != bytes) {
            void* mapped = nullptr;
            if (vmaMapMemory(allocator_, v.allocation, &mapped) != VK_SUCCESS) {
                redraw = true;
                continue;
            }
            v.content_hash = VQ_Vulkan_HashBytes(0, mapped, bytes);
            if (used.buffer->record.kind == VQ_BUFFER_INDEX) {
                const uint16_t* indices = static_cast<const uint16_t*>(mapped);
                uint32_t largest = 0;
                for (uint32_t i = 0; i < bytes / 2; i++) largest = indices[i] > largest ? indices[i] : largest;
                v.max_index = largest;
            }
            vmaUnmapMemory(allocator_, v.allocation);
            v.hashed = v.written;
            v.hashed_bytes = bytes;
        }
        // Set from the stored value when the hash was reused as well, so the vertex buffer entry
        // that follows gets the right range either way.
        if (used.buffer->record.kind == VQ_BUFFER_INDEX) max_index = v.max_index;
        hash = VQ_Vulkan_HashWord(hash, v.content_hash);
    }
    for (const StillConstants& constants : still_constants_) {
        // The draw noted the device buffer, which the CPU cannot read. The chunk that owns it is
        // looked up so that the same bytes can be read from its mapped staging side.
        const ConstantChunk* chunk = nullptr;
        for (const ConstantChunk& candidate : c.chunks)
            if (candidate.device == constants.ring) chunk = &candidate;
        if (!chunk) {
            redraw = true;
            continue;
        }
        hash = VQ_Vulkan_HashBytes(hash, chunk->mapped + constants.offset, constants.size);
    }
    // Uploads may change a texture without changing its id, so any upload recorded since the
    // reference frame makes this one count as changed.
    uint64_t uploads = uploads_recorded_.load();
    bool still = StillFramesOn() && !redraw && still_presented_valid_ && hash == still_presented_hash_ &&
                 uploads == still_presented_uploads_;
    if (!still) {
        still_presented_hash_ = hash;
        still_presented_uploads_ = uploads;
        still_presented_valid_ = true;
    }
    return still;
}

// Only notes the new value; EndFrame passes it to the window after a submitted frame. A still
// frame returns before that point, which is why a redraw is asked for.
void RendererImplementationVulkan::SetPresentInterval(int32_t interval) {
    present_interval_ = interval;
    present_interval_changed_ = true;
    still_redraw_ = true;  // the change is made after a submitted frame
}

// ---------------------------------------------------------------------------------------------
// Presentation through the host window
// ---------------------------------------------------------------------------------------------

void RendererImplementationVulkan::FollowWindowSize() {
    // A swapchain follows the window by going out of date; the offscreen images do it here.
    if (!window_->GetDrawableSize) return;
    int32_t width = 0, height = 0;
    window_->GetDrawableSize(window_->user, &width, &height);
    if (width <= 0 || height <= 0) return;  // minimised: keep drawing at the last size
    if (static_cast<uint32_t>(width) == swapchain_.extent.width &&
        static_cast<uint32_t>(height) == swapchain_.extent.height)
        return;
    VkResult result = vkd_.vkDeviceWaitIdle(device_);
    if (result != VK_SUCCESS) VQ_Vulkan_Report(VQ_VKERR_WAIT_DEVICE_IDLE, result);
    if (!RecreateSwapchain(static_cast<uint32_t>(width), static_cast<uint32_t>(height)))
        VQ_Vulkan_Log(2, "Vulkan renderer - failed to follow the window to %dx%d.", width, height);
}

// handed_present_ is the index of the buffer the window may still be reading, or -1 for none. It
// is cleared first, so a second call does not finish the same picture twice.
void RendererImplementationVulkan::FinishHandOver() {
    if (handed_present_ < 0) return;
    handed_present_ = -1;
    if (window_ && window_->FinishPresent) window_->FinishPresent(window_->user);
}

// Copies the finished image into this context's host-readable buffer. The image must already be in
// the transfer source layout, and no render pass may be open.
void RendererImplementationVulkan::RecordPresentCopy(FrameContext& c) {
    const int32_t index = static_cast<int32_t>(&c - contexts_);
    const PresentBuffer& present = present_[index];
    if (present.buffer == VK_NULL_HANDLE) return;
    // The device writes this buffer again once the frame is submitted: the window must be done with
    // it (it normally was, a frame ago).
    if (handed_present_ == index) FinishHandOver();
    VkImage image = swapchain_.images[c.image_index].image;
    // Row length and image height stay 0, which Vulkan reads as tightly packed rows.
    // PresentPending relies on that when it passes width * 4 as the distance between rows.
    VkBufferImageCopy region = {};
    region.imageSubresource.aspectMask = VK_IMAGE_ASPECT_COLOR_BIT;
    region.imageSubresource.layerCount = 1;
    region.imageExtent = {present_extent_.width, present_extent_.height, 1};
    vkd_.vkCmdCopyImageToBuffer(c.main, image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, present.buffer, 1, &region);
}

// Hands the waiting picture to the window. With `wait` false it gives up at once if the device is
// not finished and keeps the picture pending; with true it blocks until it is. The result is true
// only when the window took the picture.
bool RendererImplementationVulkan::PresentPending(bool wait) {
    if (pending_present_ < 0 || device_ == VK_NULL_HANDLE) return false;
    FrameContext& c = contexts_[pending_present_];
    const PresentBuffer& present = present_[pending_present_];
    if (!wait && vkd_.vkGetFenceStatus(device_, c.fence) != VK_SUCCESS) return false;
    // Cleared before anything can go wrong, so a picture is offered at most once; if the wait
    // fails or the window refuses it, it is not tried again.
    pending_present_ = -1;
    if (!present.mapped || !window_ || !window_->PresentPixels) return false;
    // The window needs the finished pixels: the device's own present waits for them as well.
    double wait_started = report_on_ ? VQ_FrameReport_NowMs() : 0;
    if (!WaitForContextFence(c)) return false;
    double present_started = report_on_ ? VQ_FrameReport_NowMs() : 0;
    // The device wrote this memory, and it need not be coherent; without the invalidation the CPU
    // could read old bytes from its cache.
    vmaInvalidateAllocation(allocator_, present.allocation, 0, VK_WHOLE_SIZE);
    bool taken = window_->PresentPixels(window_->user, present.mapped, present_extent_.width, present_extent_.height,
                                        present_extent_.width * 4);
    // The window may read the buffer after the call (a present thread of its own).
    handed_present_ = static_cast<int32_t>(&c - contexts_);
    if (!taken && !present_failure_logged_) {
        VQ_Vulkan_Log(1, "Vulkan renderer - the window did not take a frame.");
        present_failure_logged_ = true;
    }
    // The wait and the hand-over are the current frame's main-thread time, whichever picture they carry.
    if (report_on_) {
        span_.wait_ms += present_started - wait_started;
        span_.present_ms += VQ_FrameReport_NowMs() - present_started;
    }
    return taken;
}

// Used where a frame ends without a new submission to push the older picture out: skipped frames,
// still frames and failed submissions. It does nothing unless pictures go through the host window.
void RendererImplementationVulkan::FlushPresent() {
    if (host_present_) PresentPending(true);
}

// ---------------------------------------------------------------------------------------------
// Frame report
// ---------------------------------------------------------------------------------------------

void RendererImplementationVulkan::SetFrameReport(double period_seconds) {
    // The chosen period may differ from the one asked for; in that case `refused` is set and the
    // log names both.
    bool refused = false;
    report_period_ = VQ_FrameReport_ChoosePeriod(period_seconds, &refused);
    if (refused)
        VQ_Vulkan_Log(1, "Vulkan renderer - frame report period %g s refused; one report every %g s instead.",
                      period_seconds, report_period_);
    // CreateFrameContext makes the query pools only if this is already set, so a context built
    // before the call gets none there and its passes have counts but no device times.
    report_on_ = true;
}

// Creates just the query pools the device supports; a pool that is missing leaves its figures out
// of the report. A false return also makes CreateFrameContext fail.
bool RendererImplementationVulkan::CreateReportQueries(FrameContext& c) {
    VkQueryPoolCreateInfo info = {VK_STRUCTURE_TYPE_QUERY_POOL_CREATE_INFO};
    VkResult result = VK_SUCCESS;
    if (report_caps_.timestamps) {
        info.queryType = VK_QUERY_TYPE_TIMESTAMP;
        info.queryCount = 2 * VQ_VK_REPORT_MAX_PASSES;
        result = vkd_.vkCreateQueryPool(device_, &info, nullptr, &c.timestamps);
    }
    if (result == VK_SUCCESS && report_caps_.covered) {
        info.queryType = VK_QUERY_TYPE_OCCLUSION;
        info.queryCount = VQ_VK_REPORT_MAX_PASSES;
        result = vkd_.vkCreateQueryPool(device_, &info, nullptr, &c.occlusion);
    }
    if (result != VK_SUCCESS) {
        VQ_Vulkan_Report(VQ_VKERR_FAILURE, result, "Frame report queries");
        return false;
    }
    c.record = vq_vk_frame_record_t{};
    c.pass_queries.clear();
    c.record_pending = false;
    return true;
}

// Reads the results of the context's previous frame before its record is cleared for the new one.
// StartFrameContext calls it after the fence wait, when those results are ready.
void RendererImplementationVulkan::StartReportRecord(FrameContext& c) {
    FinishReportRecord(c);
    c.record = vq_vk_frame_record_t{};
    c.pass_queries.clear();
    c.record_pending = true;
}

// Ends the running span and, if asked, opens the next at the same moment, so no time falls between
// them: opened at 100 ms and closed at 116 ms, it counts 16 ms. The span is added before the check
// whether a report is due, so that report includes it. On the first call there is no span to
// close.
void RendererImplementationVulkan::CloseReportSpan(double now_ms, bool open_next) {
    if (span_open_) {
        span_.frame_ms = now_ms - span_started_ms_;
        VQ_FrameReport_AddSpan(&report_, &span_);
        // At the last frame the caller logs the report itself.
        if (open_next) LogFrameReportIfDue(now_ms);
    }
    span_ = vq_vk_frame_span_t{};
    span_started_ms_ = now_ms;
    span_open_ = open_next;
}

// Fills in the device figures of a finished frame and adds its record to the report. The pending
// flag is cleared first, so a record is added once even if both the context's next start and
// FinishFrameReport come here.
void RendererImplementationVulkan::FinishReportRecord(FrameContext& c) {
    if (!c.record_pending) return;
    c.record_pending = false;
    for (size_t i = 0; i < c.record.passes.size() && i < c.pass_queries.size(); i++) {
        int32_t query = c.pass_queries[i];
        if (query < 0) continue;
        vq_vk_pass_record_t& pass = c.record.passes[i];
        uint64_t values[2] = {0, 0};
        if (c.timestamps != VK_NULL_HANDLE &&
            vkd_.vkGetQueryPoolResults(device_, c.timestamps, static_cast<uint32_t>(2 * query), 2, sizeof(values),
                                       values, sizeof(uint64_t), VK_QUERY_RESULT_64_BIT) == VK_SUCCESS) {
            // The masks keep only the timer's valid bits, and masking the difference again handles
            // a timer that wrapped. With 8 valid bits, a start of 250 and an end of 5 give (5 -
            // 250) & 255 = 11 ticks.
            uint64_t ticks = ((values[1] & timestamp_mask_) - (values[0] & timestamp_mask_)) & timestamp_mask_;
            pass.device_ms = static_cast<double>(ticks) * timestamp_period_ns_ / 1e6;
        }
        uint64_t samples = 0;
        if (c.occlusion != VK_NULL_HANDLE &&
            vkd_.vkGetQueryPoolResults(device_, c.occlusion, static_cast<uint32_t>(query), 1, sizeof(samples), &samples,
                                       sizeof(uint64_t), VK_QUERY_RESULT_64_BIT) == VK_SUCCESS)
            pass.covered = samples;
    }
    VQ_FrameReport_Add(&report_, &c.record);
}

// Opens a pass record and starts its queries. Call it before vkCmdBeginRenderPass: ReportPassEnd
// runs after the render pass has ended, and Vulkan wants an occlusion query begun and ended on the
// same side of a render pass.
void RendererImplementationVulkan::ReportPassBegin(VkCommandBuffer cmd, const char* target, VkExtent2D extent) {
    if (!report_on_ || !context_) return;
    FrameContext& c = *context_;
    vq_vk_pass_record_t pass = {};
    snprintf(pass.target, sizeof(pass.target), "%s", target && target[0] ? target : "unnamed target");
    pass.width = extent.width;
    pass.height = extent.height;
    int32_t query = -1;
    // Passes past the pools' size keep their counts but have no device figures.
    if (c.pass_queries.size() < VQ_VK_REPORT_MAX_PASSES && (c.timestamps || c.occlusion)) {
        query = static_cast<int32_t>(c.pass_queries.size());
        if (c.timestamps)
            vkd_.vkCmdWriteTimestamp(cmd, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, c.timestamps,
                                     static_cast<uint32_t>(2 * query));
        if (c.occlusion)
            vkd_.vkCmdBeginQuery(cmd, c.occlusion, static_cast<uint32_t>(query), VK_QUERY_CONTROL_PRECISE_BIT);
    }
    c.record.passes.push_back(pass);
    // Pushed for every pass, with -1 when it has no query, so that entry i here belongs to entry i
    // of the record's passes.
    c.pass_queries.push_back(query);
    report_pass_open_ = true;
}

void RendererImplementationVulkan::ReportPassEnd(VkCommandBuffer cmd) {
    if (!report_pass_open_ || !context_) return;
    report_pass_open_ = false;
    FrameContext& c = *context_;
    // A pass without a query had none begun, so there is nothing to end or to stamp.
    if (c.pass_queries.empty() || c.pass_queries.back() < 0) return;
    uint32_t query = static_cast<uint32_t>(c.pass_queries.back());
    if (c.occlusion) vkd_.vkCmdEndQuery(cmd, c.occlusion, query);
    if (c.timestamps) vkd_.vkCmdWriteTimestamp(cmd, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, c.timestamps, 2 * query + 1);
}

// Counts the draw towards the open pass, taking the indices as a triangle list: 36 indices drawn
// for 10 instances make 12 * 10 = 120 triangles.
void RendererImplementationVulkan::ReportDraw(uint32_t index_count, uint32_t instance_count) {
    if (!report_pass_open_ || !context_ || context_->record.passes.empty()) return;
    vq_vk_pass_record_t& pass = context_->record.passes.back();
    pass.draws++;
    pass.triangles += static_cast<uint64_t>(index_count / 3) * instance_count;
}

// Collects what is still outstanding and copies the totals to the caller without resetting them.
// Waiting for the device first makes the query results of all submitted frames readable.
bool RendererImplementationVulkan::FinishFrameReport(vq_vk_frame_report_t* report) {
    if (!report_on_ || device_ == VK_NULL_HANDLE) return false;
    // The last frame's span ends here, unless a frame is still being recorded.
    if (!context_ || !context_->recording) CloseReportSpan(VQ_FrameReport_NowMs(), false);
    VkResult result = vkd_.vkDeviceWaitIdle(device_);
    if (result != VK_SUCCESS) VQ_Vulkan_Report(VQ_VKERR_WAIT_DEVICE_IDLE, result);
    // Oldest first: the context after the current one was used longest ago. A frame still
    // recording is left for later.
    for (uint32_t i = 1; i <= 3; i++) {
        // With the current index at 1 the contexts are visited in the order 2, 0, 1.
        FrameContext& c = contexts_[(frame_index_ + i) % 3];
        if (c.recording) continue;
        FinishReportRecord(c);
    }
    *report = report_;
    return true;
}

void RendererImplementationVulkan::LogFrameReportIfDue(double now_ms) {
    // The period is in seconds and the clock in milliseconds: a period of 10 comes due once 10000
    // ms have passed since the last report.
    if (now_ms - report_started_ms_ < report_period_ * 1000.0) return;
    char when[64];
    snprintf(when, sizeof(when), "every %g s", report_period_);
    LogFrameReport(when);
}

void RendererImplementationVulkan::LogFrameReport(const char* when) {
    // Each line is passed as an argument and not as the format, so a percent sign in a target's
    // name is printed as it is.
    for (const std::string& line : VQ_FrameReport_Format(&report_, when)) VQ_Vulkan_Log(3, "%s", line.c_str());
    VQ_FrameReport_Reset(&report_, report_caps_);
    // The clock is read again after the lines are written, so the next period does not include the
    // time spent on logging.
    report_started_ms_ = VQ_FrameReport_NowMs();
}
