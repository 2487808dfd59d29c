// Render passes and render targets of the Vulkan renderer: pass creation by key, target
// changes with their layout barriers, render-target textures, deferred releases and the
// frame capture.
#include "renderer_vulkan/RendererImplementationVulkan.h"

#include "renderer_vulkan/RendererVulkanErrors.h"

#include <stdint.h>
#include <string.h>

// ---------------------------------------------------------------------------------------------
// Render passes and targets
// ---------------------------------------------------------------------------------------------

VkRenderPass RendererImplementationVulkan::GetRenderPass(const vq_vk_attachment_desc_t& desc) {
    // Passes are cached by the key computed from the description, so two descriptions with the
    // same key share one VkRenderPass. Whatever must tell two passes apart has to be part of that
    // key.
    uint32_t key = VQ_Vulkan_RenderPassKey(desc);
    auto found = render_passes_.find(key);
    if (found != render_passes_.end()) return found->second;

    // Room for four colours and one depth. Attachments are packed without holes: with two colours
    // and depth, the colours get indices 0 and 1 and depth gets 2. The framebuffer's view list has
    // to follow the same order, as SetRenderTargets builds it.
    VkAttachmentDescription attachments[5];
    VkAttachmentReference color_refs[4];
    VkAttachmentReference depth_ref = {};
    uint32_t count = 0, color_count = 0;
    // The first undefined format ends the colour list, so formats in slots 0 and 2 alone give one
    // colour attachment.
    for (int i = 0; i < 4 && desc.color[i] != VK_FORMAT_UNDEFINED; i++) {
        VkAttachmentDescription& a = attachments[count];
        a = {};
        a.format = desc.color[i];
        a.samples = VK_SAMPLE_COUNT_1_BIT;
        a.loadOp = desc.color_load[i];
        a.storeOp = desc.color_store[i];
        a.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
        a.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
        // Initial and final layouts are both the attachment layout, so the pass itself changes no
        // layout. The image must be in this layout before the pass begins, and
        // EndRenderPassBarriers moves it on afterwards.
        a.initialLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
        a.finalLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
        color_refs[color_count++] = {count, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
        count++;
    }
    bool has_depth = desc.depth != VK_FORMAT_UNDEFINED;
    if (has_depth) {
        VkAttachmentDescription& a = attachments[count];
        a = {};
        a.format = desc.depth;
        a.samples = VK_SAMPLE_COUNT_1_BIT;
        a.loadOp = desc.depth_load;
        a.storeOp = desc.depth_store;
        // Stencil is neither loaded nor kept, even when the depth format carries one, so stencil
        // values must not be expected to survive from one pass to the next.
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
        // A failure is reported but not cached, so the next call with the same description tries
        // again. Callers have to check for the null handle.
        VQ_Vulkan_Report(VQ_VKERR_CREATE_RENDER_PASS, result);
        return VK_NULL_HANDLE;
    }
    render_passes_[key] = pass;
    return pass;
}

// Works on the targets still noted in back_buffer_current_, color_targets_ and depth_target_, so
// it has to run after vkCmdEndRenderPass and before ClearRenderTargetState. Besides recording the
// barriers it updates each texture's state.
void RendererImplementationVulkan::EndRenderPassBarriers(VkCommandBuffer cmd) {
    const VkPipelineStageFlags tests =
        VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT;
    // Neither back buffer image changes layout here: a later pass of the frame may load them
    // again. The two barriers order this pass's writes before the attachment reads of that later
    // pass.
    if (back_buffer_current_) {
        Barrier(cmd, swapchain_.images[context_->image_index].image, VK_IMAGE_ASPECT_COLOR_BIT,
                VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT, VK_ACCESS_COLOR_ATTACHMENT_READ_BIT,
                VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT);
        Barrier(cmd, swapchain_.depth, VQ_Vulkan_DepthAspect(swapchain_.depth_format),
                VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT, VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT,
                VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL,
                tests, tests);
        return;
    }
    for (vq_vk_texture_t* t : color_targets_) {
        // SetRenderTargets fills the slots from 0 without gaps, so the first null ends the list.
        if (!t) break;
        Barrier(cmd, t->image, VK_IMAGE_ASPECT_COLOR_BIT, VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT,
                VK_ACCESS_SHADER_READ_BIT, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
                VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT);
        // The number is one that StateAccess decodes, here shader reading. It has to match the new
        // layout of the barrier just recorded, because the next barrier on this image takes its
        // old layout from it.
        t->state = 6;
    }
    if (vq_vk_texture_t* d = depth_target_) {
        // Only depth textures created as readable have the sampled usage that the shader-read
        // layout requires. Others stay in the attachment layout and just get their writes ordered
        // before later depth tests.
        if (d->sampled_depth) {
            Barrier(cmd, d->image, VQ_Vulkan_DepthAspect(d->format), VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT,
                    VK_ACCESS_SHADER_READ_BIT, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL,
                    VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, tests, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT);
            d->state = 6;
        } else {
            Barrier(cmd, d->image, VQ_Vulkan_DepthAspect(d->format), VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT,
                    VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL,
                    VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL, tests, tests);
            // State 3 keeps the depth attachment layout with read access, matching the barrier
            // above.
            d->state = 3;
        }
    }
}

namespace {

// Access and layout a barrier leaving a render-target state uses.
void StateAccess(int32_t state, VkAccessFlags* access, VkImageLayout* layout) {
    // The result serves as the source half of a barrier: what to wait for and which layout the
    // image is leaving. State 0 has no case of its own and takes the default, where the UNDEFINED
    // layout lets the driver discard the contents.
    switch (state) {
        case 1:
            *access = VK_ACCESS_COLOR_ATTACHMENT_READ_BIT;
            *layout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
            break;
        case 2:
            *access = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
            *layout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
            break;
        case 3:
            *access = VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT;
            *layout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
            break;
        case 4:
            *access = VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
            *layout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
            break;
        // After presentation there is no access to wait for, only a layout to leave.
        case 5:
            *access = 0;
            *layout = VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;
            break;
        case 6:
            *access = VK_ACCESS_SHADER_READ_BIT;
            *layout = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
            break;
        case 7:
            *access = VK_ACCESS_TRANSFER_WRITE_BIT;
            *layout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
            break;
        case 8:
            *access = VK_ACCESS_TRANSFER_READ_BIT;
            *layout = VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
            break;
        default:
            *access = 0;
            *layout = VK_IMAGE_LAYOUT_UNDEFINED;
            break;
    }
}

}  // namespace

// Ends the open pass, if there is one, and begins a pass on the given targets, or on the back
// buffer when the set is null or empty. It records into the frame's main command buffer, so it
// needs a context that is recording. On true, a pass is open and draws may follow.
bool RendererImplementationVulkan::SetRenderTargets(const vq_render_targets_t* set) {
    if (device_ == VK_NULL_HANDLE || !context_ || !context_->recording) return false;
    FrameContext& c = *context_;
    VkCommandBuffer cmd = c.main;
    // A non-zero extent is the mark of an open pass; it is set further down, once the new pass has
    // begun.
    if (pass_extent_.width != 0 || pass_extent_.height != 0) {
        vkd_.vkCmdEndRenderPass(cmd);
        ReportPassEnd(cmd);
        // The order matters: these layout changes have to be recorded outside a pass, and they
        // read the old targets, which the state reset below forgets.
        EndRenderPassBarriers(cmd);
        first_pass_of_frame_ = false;
    }
    StillResolvePassHistory();
    ClearRenderTargetState();

    uint64_t now = frame_counter_.load();
    vq_vk_attachment_desc_t desc = {};
    VkImageView views[5];
    uint32_t view_count = 0;
    VkExtent2D extent = {0, 0};
    // Only colour slot 0 and depth decide. A set with nothing but a colour in slot 1 counts as
    // empty and selects the back buffer, since the loop below stops at the first empty slot
    // anyway.
    bool targets = set && (set->color[0] || set->depth);
    if (targets) {
        // Colour targets in order, stopping at the first empty one; their barriers in one batch.
        VkImageMemoryBarrier barriers[4];
        uint32_t barrier_count = 0;
        for (int i = 0; i < 4 && set->color[i]; i++) {
            vq_vk_texture_t* t = static_cast<vq_vk_texture_t*>(set->color[i]->texture);
            if (!t || t->depth) return false;
            if (t->levels > 1 && t->state == 0) {
                // Only level 0 is drawn into; the others leave UNDEFINED once, for sampling.
                LevelBarrier(cmd, t->image, VK_IMAGE_ASPECT_COLOR_BIT, 1, t->levels - 1, 0, VK_ACCESS_SHADER_READ_BIT,
                             VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                             VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT);
            }
            VkImageMemoryBarrier& b = barriers[barrier_count++];
            b = {VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
            // The old layout comes from the tracked state. A target that was sampled since its
            // last pass is in state 6, so the barrier takes it from the shader-read layout back to
            // the attachment layout.
            StateAccess(t->state, &b.srcAccessMask, &b.oldLayout);
            b.dstAccessMask = VK_ACCESS_COLOR_ATTACHMENT_READ_BIT;
            b.newLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
            b.srcQueueFamilyIndex = b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
            b.image = t->image;
            // Level 0 and layer 0 alone: that is the part a framebuffer attachment covers here.
            b.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
            t->state = 1;
            // RunDeferredReleases counts from this stamp, which keeps the image alive while this
            // frame may still be in use by the GPU.
            t->stamp = now;
            color_targets_[i] = t;
            desc.color[i] = t->format;
            // A texture with several levels has a separate view of level 0, because a framebuffer
            // attachment view must have exactly one level. Single-level textures use their
            // ordinary view.
            views[view_count++] = t->attachment_view != VK_NULL_HANDLE ? t->attachment_view : t->view;
            // Colour 0 sets the size of the framebuffer and the render area, so the other
            // attachments must be at least as large.
            if (i == 0) extent = {t->width, t->height};
        }
        if (barrier_count)
            vkd_.vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT,
                                      VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT, 0, 0, nullptr, 0, nullptr,
                                      barrier_count, barriers);
        if (set->depth) {
            vq_vk_texture_t* d = static_cast<vq_vk_texture_t*>(set->depth->texture);
            if (!d || !d->depth) return false;
            const VkPipelineStageFlags tests =
                VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT;
            VkAccessFlags access;
            VkImageLayout layout;
            StateAccess(d->state, &access, &layout);
            // The source stage follows the last use: a readable depth texture was last read by
            // fragment shaders, any other was last touched by the depth tests of its previous
            // pass.
            Barrier(cmd, d->image, VQ_Vulkan_DepthAspect(d->format), access,
                    VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT, layout,
                    VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL,
                    d->sampled_depth ? static_cast<VkPipelineStageFlags>(VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT) : tests,
                    tests);
            d->state = 3;
            d->stamp = now;
            depth_target_ = d;
            desc.depth = d->format;
            views[view_count++] = d->attachment_view != VK_NULL_HANDLE ? d->attachment_view : d->view;
            // The depth size counts only in a pass without colour targets.
            if (!color_targets_[0]) extent = {d->width, d->height};
        }
        // Load and store everything (zero-initialised description).
        VkRenderPass pass = GetRenderPass(desc);
        if (pass == VK_NULL_HANDLE) return false;
        // The framebuffer belongs to colour target 0, or to the depth target when there is no
        // colour. It is made anew for each such pass, since the same first target may come with
        // different companions next time.
        vq_vk_texture_t* first = color_targets_[0] ? color_targets_[0] : depth_target_;
        if (first->framebuffer != VK_NULL_HANDLE) {
            std::lock_guard<std::mutex> guard(resource_lock_);
            // Earlier frames, or an earlier pass of this one, may still use the old framebuffer,
            // so it is queued rather than destroyed. The stamp was set to the current frame above,
            // so the wait counts from now. The live count drops when it is really destroyed.
            deferred_.push_back({first->stamp.load(), first->framebuffer, nullptr});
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
            // After a failure the old pass has already ended and no new one has begun, so the
            // target state is reset to say so.
            VQ_Vulkan_Report(VQ_VKERR_CREATE_FRAMEBUFFER, result, first->name);
            ClearRenderTargetState();
            return false;
        }
        stats_.framebuffers_alive++;
        framebuffer_ = first->framebuffer;
        render_pass_ = pass;
    } else {
        // No barrier is recorded for the back buffer here, so its colour and depth images must
        // already be in their attachment layouts, which the pass expects at its start.
        back_buffer_current_ = true;
        // Until a pass has ended in this frame there is nothing in the back buffer worth loading.
        // After that, coming back to it has to keep what was drawn, so it loads.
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
        // Back buffer framebuffers exist one per swapchain image and belong to the swapchain; the
        // context's image index picks the one acquired for this frame.
        const SwapchainImage& image = swapchain_.images[c.image_index];
        framebuffer_ = image.framebuffer;
        extent = image.size;
    }

    stats_.last_render_pass_key = VQ_Vulkan_RenderPassKey(desc);
    // The pass key occupies bits 16 to 45 of the state word. The mask clears just those 30 bits
    // and the shifted key fills them, so key 5 adds 0x50000. A key wider than 30 bits would spill
    // into the fields above.
    pipeline_state_word_ =
        (pipeline_state_word_ & ~(0x3FFFFFFFull << 16)) | (static_cast<uint64_t>(stats_.last_render_pass_key) << 16);
    // No description built here asks for a clear on load, so the driver ignores these values; they
    // are zeroed only to be well defined.
    VkClearValue clears[5] = {};
    VkRenderPassBeginInfo begin = {VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO};
    begin.renderPass = render_pass_;
    begin.framebuffer = framebuffer_;
    begin.renderArea = {{0, 0}, extent};
    // The back buffer pass has two attachments, colour and depth.
    begin.clearValueCount = targets ? view_count : 2;
    begin.pClearValues = clears;
    if (report_on_) {
        const vq_vk_texture_t* first = color_targets_[0] ? color_targets_[0] : depth_target_;
        ReportPassBegin(cmd, back_buffer_current_ ? "back buffer" : first->name, extent);
    }
    vkd_.vkCmdBeginRenderPass(cmd, &begin, VK_SUBPASS_CONTENTS_INLINE);
    // Set once the pass has begun, so the next call knows that there is a pass to end.
    pass_extent_ = extent;
    // Still frames: the pass and its targets. A target first drawn into this frame keeps what it
    // held before (passes load): that counts unless a clear comes before the pass's first draw.
    StillMix(0x7A5500000000ull | (back_buffer_current_ ? 1u : 0u));
    StillMix(static_cast<uint64_t>(extent.width) << 32 | extent.height);
    vq_vk_texture_t* attached[5] = {color_targets_[0], color_targets_[1], color_targets_[2], color_targets_[3],
                                    depth_target_};
    for (int i = 0; i < 5; i++) {
        vq_vk_texture_t* t = attached[i];
        // An empty slot contributes 0 instead of being skipped, so the same texture in another
        // slot gives another sequence of values.
        StillMix(t ? t->id : 0);
        // written_frame holds the frame number plus one, so that zero cannot be mistaken for frame
        // 0. In frame 41 the first pass on a target stores 42 and raises its generation; further
        // passes on it in frame 41 are skipped here.
        if (!t || t->written_frame == now + 1) continue;
        t->written_frame = now + 1;
        t->generation++;
        still_pending_[i] = t;
    }
    // The scissor persists in the command buffer from pass to pass. With scissoring off it has to
    // be widened or narrowed to the new target, or the previous target's rectangle would clip the
    // drawing.
    if (!c.scissor_enabled) {
        VkRect2D whole = {{0, 0}, extent};
        // The rectangle is four 32-bit fields without padding, so comparing bytes is exact. Going
        // from 1920x1080 to 512x512 records a new scissor; another 512x512 pass after it does not.
        if (!c.scissor_valid || memcmp(&whole, &c.scissor, sizeof(whole)) != 0) {
            vkd_.vkCmdSetScissor(cmd, 0, 1, &whole);
            c.scissor = whole;
            c.scissor_valid = true;
        }
    }
    return true;
}

// Gives 0x0 while there are no swapchain images; otherwise the first image's size stands for the
// back buffer.
VkExtent2D RendererImplementationVulkan::GetBackBufferFramebufferExtent() const {
    if (swapchain_.images.empty()) return {0, 0};
    return swapchain_.images[0].size;
}

// ---------------------------------------------------------------------------------------------
// End of the frame
// ---------------------------------------------------------------------------------------------

bool RendererImplementationVulkan::RequestCapture() {
    // This marks the request; RecordCapture later records the copy and ReadCapture fetches the
    // pixels. Texture captures come through here too, so they also need a swapchain that can be
    // copied from.
    if (device_ == VK_NULL_HANDLE || !swapchain_.transfer_source) return false;
    still_redraw_ = true;
    // There is room for one capture: asking again drops a result that has not been read.
    if (capture_.buffer != VK_NULL_HANDLE) {
        // An unread capture may still be written by its frame: let that frame finish first.
        if (capture_.recorded && !WaitForContextFence(contexts_[capture_.context])) return false;
        vmaDestroyBuffer(allocator_, capture_.buffer, capture_.allocation);
        capture_ = {};
    }
    capture_.requested = true;
    return true;
}

// The texture is checked before RequestCapture runs, so a refused texture leaves an earlier
// capture untouched.
bool RendererImplementationVulkan::RequestTextureCapture(void* texture, uint32_t level) {
    vq_vk_texture_t* t = static_cast<vq_vk_texture_t*>(texture);
    if (!t || t->depth || level >= t->levels) return false;
    // The buffer is sized at 4 bytes a pixel and ReadCapture can only reorder 8-bit channels, so
    // other formats cannot be captured.
    if (t->format != VK_FORMAT_R8G8B8A8_UNORM && t->format != VK_FORMAT_B8G8R8A8_UNORM) return false;
    if (!RequestCapture()) return false;
    // Filled in after RequestCapture, which may reset the whole capture record.
    capture_.texture = t;
    capture_.level = level;
    return true;
}

// Makes a host-visible buffer, copies the chosen texture level or the back buffer into it and
// notes in capture_ what is needed to read it. An image copy is not allowed inside a render pass,
// so the pass has to be ended before this is called.
void RendererImplementationVulkan::RecordCapture(FrameContext& c, VkCommandBuffer cmd) {
    vq_vk_texture_t* texture = capture_.texture;
    uint32_t level = texture ? capture_.level : 0;
    VkExtent2D extent = texture ? VkExtent2D{VQ_Vulkan_LevelExtent(texture->width, level),
                                             VQ_Vulkan_LevelExtent(texture->height, level)}
                                : swapchain_.images[c.image_index].size;
    VkBufferCreateInfo info = {VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    // Four bytes a pixel with no row padding: 1920x1080 takes 8294400 bytes. The width is widened
    // first so that the product is computed in 64 bits.
    info.size = static_cast<VkDeviceSize>(extent.width) * extent.height * 4;
    info.usage = VK_BUFFER_USAGE_TRANSFER_DST_BIT;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    VmaAllocationCreateInfo memory = {};
    // This memory is host-visible and coherent, so the readers can map it without invalidating
    // caches.
    memory.usage = VMA_MEMORY_USAGE_CPU_ONLY;
    VkResult result = vmaCreateBuffer(allocator_, &info, &memory, &capture_.buffer, &capture_.allocation, nullptr);
    // The request is used up even when the buffer cannot be made, so a failure is not repeated in
    // the next frame. In that case recorded stays false and ReadCapture returns false.
    capture_.requested = false;
    if (result != VK_SUCCESS) {
        VQ_Vulkan_Report(VQ_VKERR_CREATE_BUFFER, result, "Capture");
        capture_.buffer = VK_NULL_HANDLE;
        return;
    }
    VkImage image = texture ? texture->image : swapchain_.images[c.image_index].image;
    // The layout the texture's level is in now: shader reading after uploads and passes, a
    // colour attachment when the frame ended inside its pass.
    VkImageLayout texture_layout = VK_IMAGE_LAYOUT_UNDEFINED;
    if (texture && texture->state == 6) texture_layout = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
    if (texture && (texture->state == 1 || texture->state == 2) && level == 0)
        texture_layout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    if (texture) {
        // Uploads and earlier drawing of the texture come first (earlier in submission order).
        LevelBarrier(cmd, image, VK_IMAGE_ASPECT_COLOR_BIT, level, 1,
                     VK_ACCESS_TRANSFER_WRITE_BIT | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT, VK_ACCESS_TRANSFER_READ_BIT,
                     texture_layout, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                     VK_PIPELINE_STAGE_TRANSFER_BIT | VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
                     VK_PIPELINE_STAGE_TRANSFER_BIT);
    } else {
        // Unlike a texture, the back buffer is not taken back to its old layout here: whatever is
        // recorded next for it has to start from the transfer source layout.
        Barrier(cmd, image, VK_IMAGE_ASPECT_COLOR_BIT, VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT,
                VK_ACCESS_TRANSFER_READ_BIT, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
                VK_PIPELINE_STAGE_TRANSFER_BIT);
    }
    // Row length and image height in the buffer stay zero, which means tightly packed rows. The
    // readers count on that when they compute offsets from the width.
    VkBufferImageCopy copy = {};
    copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, level, 0, 1};
    copy.imageExtent = {extent.width, extent.height, 1};
    vkd_.vkCmdCopyImageToBuffer(cmd, image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, capture_.buffer, 1, &copy);
    if (texture) {
        // Back to the layout it came from; a level never written becomes readable by shaders.
        VkImageLayout back =
            texture_layout == VK_IMAGE_LAYOUT_UNDEFINED ? VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL : texture_layout;
        LevelBarrier(cmd, image, VK_IMAGE_ASPECT_COLOR_BIT, level, 1, VK_ACCESS_TRANSFER_READ_BIT,
                     VK_ACCESS_SHADER_READ_BIT, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, back,
                     VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT);
        if (texture->state == 0) texture->state = 6;
        // The copy is a use by the GPU like any other: without the new stamp, a texture released
        // right after this could be destroyed before the copy has run.
        texture->stamp = frame_counter_.load();
    }
    // Waiting for a fence does not by itself make transfer writes visible to the CPU; this barrier
    // to the host stage does.
    VkBufferMemoryBarrier host = {VK_STRUCTURE_TYPE_BUFFER_MEMORY_BARRIER};
    host.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
    host.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
    host.srcQueueFamilyIndex = host.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    host.buffer = capture_.buffer;
    host.size = VK_WHOLE_SIZE;
    vkd_.vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_HOST_BIT, 0, 0, nullptr, 1, &host,
                              0, nullptr);
    capture_.recorded = true;
    // The index tells ReadCapture and RequestCapture which context's fence covers the copy.
    capture_.context = frame_index_;
    capture_.width = extent.width;
    capture_.height = extent.height;
    capture_.format = texture ? texture->format : swapchain_.surface_format.format;
}

// Waits for the frame that recorded the copy, converts the pixels to RGBA order and frees the
// capture, so each capture can be read once. If the wait or the mapping fails the capture is kept
// and can be read later.
bool RendererImplementationVulkan::ReadCapture(std::vector<uint8_t>* rgba, uint32_t* width, uint32_t* height) {
    if (!capture_.recorded || capture_.buffer == VK_NULL_HANDLE) return false;
    FrameContext& c = contexts_[capture_.context];
    if (!WaitForContextFence(c)) return false;
    void* data = nullptr;
    if (vmaMapMemory(allocator_, capture_.allocation, &data) != VK_SUCCESS) return false;
    size_t pixels = static_cast<size_t>(capture_.width) * capture_.height;
    rgba->resize(pixels * 4);
    const uint8_t* src = static_cast<const uint8_t*>(data);
    // Blue-first formats need the first and third bytes exchanged: the source bytes 10 20 30 255
    // come out as 30 20 10 255. Green and alpha stay in place.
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
    // The fence wait above has shown that the GPU is done with the buffer, so it can go at once
    // instead of through the deferred list.
    vmaDestroyBuffer(allocator_, capture_.buffer, capture_.allocation);
    capture_ = {};
    return true;
}

// Reads a render target back synchronously: the pixels are in the caller's memory when this
// returns true. The caller must provide pixel_width x pixel_height x 4 bytes.
bool RendererImplementationVulkan::CopyRenderTargetToPixels(vq_bitmap_t* bitmap, void* pixels) {
    if (device_ == VK_NULL_HANDLE || !context_ || !bitmap || !pixels || bitmap->type != VQ_TEXTURE_TYPE_2D)
        return false;
    vq_vk_texture_t* t = static_cast<vq_vk_texture_t*>(bitmap->texture);
    // Rows are copied as they are, without reordering channels, hence the single accepted format.
    if (!t || !t->render_target || t->depth || t->format != VK_FORMAT_R8G8B8A8_UNORM) return false;
    // A frame read back is a real one (inside a frame, part of it is submitted right here).
    still_redraw_ = true;
    // Drawing into the target recorded in this frame must reach the GPU first: the frame's work
    // so far is submitted with the copy at its end. Otherwise a copy of its own is submitted,
    // after every frame submitted before it.
    bool inside_frame = context_->recording && t->stamp.load() == frame_counter_.load();
    // Returning here is simple because capture_ has not been exchanged yet and needs no restoring.
    if (!inside_frame && !BeginCopyCommands()) return false;
    // The capture machinery records the copy; a frame capture asked for meanwhile is kept aside.
    Capture frame_capture = capture_;
    // Starting from an empty record also sets the level to 0, the one that passes draw into.
    capture_ = {};
    capture_.requested = true;
    capture_.texture = t;
    bool done;
    if (inside_frame) {
        done = SubmitRecordedWork(true);
    } else {
        // The context matters only for finding the back buffer image; with a texture set,
        // RecordCapture does not use it.
        RecordCapture(*context_, copy_cmd_);
        done = SubmitCopyCommands();
    }
    // The copy's record is taken out and the waiting frame capture put back before success is
    // looked at, so a failure cannot lose that request.
    Capture copy = capture_;
    capture_ = frame_capture;
    void* data = nullptr;
    // The submission can succeed without a buffer when RecordCapture could not allocate one, so
    // the handle is tested as well. Mapping comes last and happens only if everything before it
    // went well.
    done = done && copy.buffer != VK_NULL_HANDLE && vmaMapMemory(allocator_, copy.allocation, &data) == VK_SUCCESS;
    if (done) {
        // The bitmap's pixels are pixel_width x pixel_height: copy the rows both have.
        uint32_t width = bitmap->pixel_width > 0 ? static_cast<uint32_t>(bitmap->pixel_width) : 0;
        uint32_t height = bitmap->pixel_height > 0 ? static_cast<uint32_t>(bitmap->pixel_height) : 0;
        // Source and destination have their own strides. A bitmap 100 pixels wide read from a
        // target 128 wide copies 400 bytes a row, stepping 400 bytes in the bitmap and 512 in the
        // buffer. A bitmap larger than the target keeps its old pixels outside the shared area.
        size_t row = static_cast<size_t>(width < copy.width ? width : copy.width) * 4;
        for (uint32_t y = 0; y < height && y < copy.height; y++)
            memcpy(static_cast<uint8_t*>(pixels) + static_cast<size_t>(y) * width * 4,
                   static_cast<const uint8_t*>(data) + static_cast<size_t>(y) * copy.width * 4, row);
        vmaUnmapMemory(allocator_, copy.allocation);
    }
    // The buffer is released whether or not the pixels were read, since no record refers to it any
    // more.
    if (copy.buffer != VK_NULL_HANDLE) vmaDestroyBuffer(allocator_, copy.buffer, copy.allocation);
    return done;
}

// The pool, its command buffer and the fence are made on first use and kept for later copies. One
// set is enough because SubmitCopyCommands waits for each copy. On true, copy_cmd_ is recording
// and must go to SubmitCopyCommands.
bool RendererImplementationVulkan::BeginCopyCommands() {
    VkResult result = VK_SUCCESS;
    if (copy_pool_ == VK_NULL_HANDLE) {
        VkCommandPoolCreateInfo pool = {VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
        pool.flags = VK_COMMAND_POOL_CREATE_TRANSIENT_BIT;
        pool.queueFamilyIndex = static_cast<uint32_t>(queue_family_);
        if ((result = vkd_.vkCreateCommandPool(device_, &pool, nullptr, &copy_pool_)) != VK_SUCCESS) {
            copy_pool_ = VK_NULL_HANDLE;
            VQ_Vulkan_Report(VQ_VKERR_CREATE_COMMAND_POOL, result, "Copy");
            return false;
        }
        VkCommandBufferAllocateInfo allocate = {VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
        allocate.commandPool = copy_pool_;
        allocate.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
        allocate.commandBufferCount = 1;
        if ((result = vkd_.vkAllocateCommandBuffers(device_, &allocate, &copy_cmd_)) != VK_SUCCESS) {
            // Pool and command buffer stand or fall together, so a non-null pool means that
            // copy_cmd_ exists; the test at the top relies on it.
            vkd_.vkDestroyCommandPool(device_, copy_pool_, nullptr);
            copy_pool_ = VK_NULL_HANDLE;
            VQ_Vulkan_Report(VQ_VKERR_ALLOCATE_COMMAND_BUFFERS, result, "Copy");
            return false;
        }
    }
    // Tested apart from the pool, because a failed submission destroys the fence alone and it then
    // has to be made again here.
    if (copy_fence_ == VK_NULL_HANDLE) {
        VkFenceCreateInfo fence = {VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
        if ((result = vkd_.vkCreateFence(device_, &fence, nullptr, &copy_fence_)) != VK_SUCCESS) {
            copy_fence_ = VK_NULL_HANDLE;
            VQ_Vulkan_Report(VQ_VKERR_CREATE_FENCE, result, "Copy");
            return false;
        }
    }
    // The pool was made without the flag for resetting single command buffers, so the whole pool
    // is reset to make copy_cmd_ recordable again. The previous copy must have finished, which is
    // what the wait in SubmitCopyCommands is for.
    result = vkd_.vkResetCommandPool(device_, copy_pool_, 0);
    VkCommandBufferBeginInfo begin = {VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    if (result == VK_SUCCESS) result = vkd_.vkBeginCommandBuffer(copy_cmd_, &begin);
    if (result != VK_SUCCESS) {
        VQ_Vulkan_Report(VQ_VKERR_BEGIN_COMMAND_BUFFER, result, "Copy");
        return false;
    }
    return true;
}

// Ends and submits what was recorded since BeginCopyCommands and blocks until the GPU has finished
// it, so on true the copied bytes can be read straight away.
bool RendererImplementationVulkan::SubmitCopyCommands() {
    VkResult result = vkd_.vkEndCommandBuffer(copy_cmd_);
    if (result != VK_SUCCESS) {
        VQ_Vulkan_Report(VQ_VKERR_END_COMMAND_BUFFER, result, "Copy");
        return false;
    }
    VkSubmitInfo submit = {VK_STRUCTURE_TYPE_SUBMIT_INFO};
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &copy_cmd_;
    // The fence is still signalled from the previous copy, and a submission needs an unsignalled
    // one.
    result = vkd_.vkResetFences(device_, 1, &copy_fence_);
    if (result == VK_SUCCESS) result = vkd_.vkQueueSubmit(queue_, 1, &submit, copy_fence_);
    if (result != VK_SUCCESS) {
        VQ_Vulkan_Report(VQ_VKERR_SUBMIT, result, "Copy");
        // The fence may never be signalled now: make a new one next time.
        vkd_.vkDestroyFence(device_, copy_fence_, nullptr);
        copy_fence_ = VK_NULL_HANDLE;
        return false;
    }
    // There is no time limit: this returns when the copy is done or when the wait itself fails,
    // for instance on a lost device.
    result = vkd_.vkWaitForFences(device_, 1, &copy_fence_, VK_TRUE, UINT64_MAX);
    if (result != VK_SUCCESS) {
        VQ_Vulkan_Report(VQ_VKERR_WAIT_FENCES, result, "Copy");
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Render-target textures and deferred releases
// ---------------------------------------------------------------------------------------------

bool RendererImplementationVulkan::CreateTexture(vq_bitmap_t* bitmap) {
    // Makes the render target behind a bitmap. The bitmap is written to at the very end, so a
    // failure leaves it unchanged. A texture it already holds is not released here; its pointer is
    // simply replaced, so the caller has to release it first.
    if (device_ == VK_NULL_HANDLE || !bitmap || bitmap->pixel_width <= 0 || bitmap->pixel_height <= 0) return false;
    VkFormat format;
    // Starts as true and the colour formats clear it. For an unknown format the value does not
    // matter, as the function returns before using it.
    bool depth = true;
    switch (bitmap->format) {
        case VQ_TEXTURE_FORMAT_D16_FLOAT:
            format = VK_FORMAT_D16_UNORM;
            break;
        case VQ_TEXTURE_FORMAT_D24_FLOAT:
            format = depth_formats_.depth24;
            break;
        case VQ_TEXTURE_FORMAT_D32_FLOAT:
            format = depth_formats_.depth32;
            break;
        case VQ_TEXTURE_FORMAT_R16_FLOAT:
            format = VK_FORMAT_R16_SFLOAT;
            depth = false;
            break;
        case VQ_TEXTURE_FORMAT_RGBA16_FLOAT:
            format = VK_FORMAT_R16G16B16A16_SFLOAT;
            depth = false;
            break;
        case VQ_TEXTURE_FORMAT_R32_FLOAT:
            format = VK_FORMAT_R32_SFLOAT;
            depth = false;
            break;
        case VQ_TEXTURE_FORMAT_RGBA8:
            format = VK_FORMAT_R8G8B8A8_UNORM;
            depth = false;
            break;
        default:
            format = VK_FORMAT_UNDEFINED;
            break;
    }
    // Also catches a 24-bit or 32-bit depth entry in depth_formats_ that holds no format.
    if (format == VK_FORMAT_UNDEFINED) return false;
    uint32_t width = static_cast<uint32_t>(bitmap->pixel_width), height = static_cast<uint32_t>(bitmap->pixel_height);
    if (width > max_texture_size_ || height > max_texture_size_) return false;
    // EndRenderPassBarriers relies on this: only a depth image with sampled usage may be moved to
    // the shader-read layout.
    bool sampled_depth = depth && (bitmap->flags & VQ_BITMAP_FLAG_READABLE_DEPTH);
    // Zero and negative counts mean one level. Larger counts are cut first to the full chain and
    // then to the renderer's limit: 12 levels asked for a 256x256 target become at most 9.
    uint32_t levels = bitmap->mip_levels > 1 ? static_cast<uint32_t>(bitmap->mip_levels) : 1;
    uint32_t chain = VQ_Vulkan_FullMipChain(width, height);
    if (levels > chain) levels = chain;
    if (levels > VQ_VK_MAX_MIP_LEVELS) levels = VQ_VK_MAX_MIP_LEVELS;

    // Colour targets can be copied from, which captures and CopyRenderTargetToPixels need. Depth
    // targets cannot, and both of those refuse them.
    VkImageUsageFlags usage =
        depth ? VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT | (sampled_depth ? VK_IMAGE_USAGE_SAMPLED_BIT : 0)
              : VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
    VkImageAspectFlags aspect =
        depth ? VQ_Vulkan_DepthAspect(format) : static_cast<VkImageAspectFlags>(VK_IMAGE_ASPECT_COLOR_BIT);
    vq_vk_texture_t* t = CreateImage(bitmap->name, format, width, height, levels, usage, aspect);
    if (!t) return false;
    t->depth = depth;
    t->sampled_depth = sampled_depth;
    t->render_target = true;
    if (levels > 1) {
        // A framebuffer attachment is one level: level 0 gets a view of its own.
        VkImageViewCreateInfo view = {VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
        view.image = t->image;
        view.viewType = VK_IMAGE_VIEW_TYPE_2D;
        view.format = format;
        view.subresourceRange = {aspect, 0, 1, 0, 1};
        VkResult result = vkd_.vkCreateImageView(device_, &view, nullptr, &t->attachment_view);
        if (result != VK_SUCCESS) {
            VQ_Vulkan_Report(VQ_VKERR_CREATE_IMAGE_VIEW, result, t->name);
            t->attachment_view = VK_NULL_HANDLE;
            // No GPU work refers to the new image yet, so it is destroyed directly instead of
            // being queued. This also frees t.
            DestroyTexture(t);
            return false;
        }
    }
    t->id = next_texture_id_++;
    t->stamp = frame_counter_.load();
    bitmap->texture = t;
    bitmap->has_texture = 1;
    bitmap->texture_width = bitmap->pixel_width;
    bitmap->texture_height = bitmap->pixel_height;
    // The coordinates start out covering the whole texture; SetTextureRegion narrows them.
    bitmap->u_min = bitmap->v_min = 0.0f;
    bitmap->u_max = bitmap->v_max = 1.0f;
    return true;
}

// Hands the texture over to the deferred list; RunDeferredReleases destroys it once its last use
// is old enough. Null is ignored.
void RendererImplementationVulkan::ReleaseTexture(void* texture) {
    if (!texture) return;
    vq_vk_texture_t* t = static_cast<vq_vk_texture_t*>(texture);
    // A texture may be bound in the frame that releases it; a render target keeps the stamp of
    // its last pass.
    if (!t->render_target) {
        uint64_t now = frame_counter_.load();
        // The stamp is only ever raised here, so a later use already noted is kept.
        if (t->stamp.load() < now) t->stamp = now;
    }
    std::lock_guard<std::mutex> guard(resource_lock_);
    // For a texture this copy of the stamp is not what decides: RunDeferredReleases reads the
    // texture's own stamp again.
    deferred_.push_back({t->stamp.load(), VK_NULL_HANDLE, t});
}

// Destroys at once, without looking at the stamp, so the GPU must be done with the texture. The
// framebuffer goes first because it refers to the views freed below.
void RendererImplementationVulkan::DestroyTexture(vq_vk_texture_t* t) {
    if (t->framebuffer != VK_NULL_HANDLE) {
        vkd_.vkDestroyFramebuffer(device_, t->framebuffer, nullptr);
        stats_.framebuffers_alive--;
    }
    // When the image is kept for reuse, its handles must not be destroyed here; only the record
    // that held them goes.
    if (KeepPooledImage(t)) {
        delete t;
        return;
    }
    // Views go before the image they were made from.
    if (t->attachment_view != VK_NULL_HANDLE) vkd_.vkDestroyImageView(device_, t->attachment_view, nullptr);
    if (t->view != VK_NULL_HANDLE) vkd_.vkDestroyImageView(device_, t->view, nullptr);
    if (t->image != VK_NULL_HANDLE) vmaDestroyImage(allocator_, t->image, t->allocation);
    delete t;
}

// Destroys what the GPU can no longer be using, or the whole list when everything is set. That
// flag skips the age test, so the caller must have made sure that the GPU is idle.
void RendererImplementationVulkan::RunDeferredReleases(bool everything) {
    uint64_t now = frame_counter_.load();
    std::vector<DeferredRelease> due;
    {
        // The lock covers choosing the due entries only. They are destroyed from a local list
        // afterwards, so other users of deferred_ do not wait for the driver.
        std::lock_guard<std::mutex> guard(resource_lock_);
        size_t kept = 0;
        for (size_t i = 0; i < deferred_.size(); i++) {
            // A texture or buffer counts from its latest use: an upload or a draw may have stamped
            // it after release.
            uint64_t stamp = deferred_[i].texture  ? deferred_[i].texture->stamp.load()
                             : deferred_[i].buffer ? deferred_[i].buffer->stamp.load()
                                                   : deferred_[i].stamp;
            // An entry last used in frame 10 stays through frame 12 and is due in frame 13.
            // Entries that stay are moved down over the gaps, which keeps their order.
            if (everything || now >= stamp + 3)
                due.push_back(deferred_[i]);
            else
                deferred_[kept++] = deferred_[i];
        }
        deferred_.resize(kept);
        stats_.deferred_pending = static_cast<uint32_t>(kept);
    }
    for (DeferredRelease& item : due) {
        // An entry may carry a framebuffer, a texture or a buffer, so each is tested by itself.
        if (item.framebuffer != VK_NULL_HANDLE) {
            vkd_.vkDestroyFramebuffer(device_, item.framebuffer, nullptr);
            stats_.framebuffers_alive--;
        }
        if (item.texture) DestroyTexture(item.texture);
        if (item.buffer) DestroyBuffer(item.buffer);
    }
}

void RendererImplementationVulkan::SetTextureRegion(vq_bitmap_t* bitmap, int32_t x, int32_t y, int32_t width,
                                                    int32_t height) {
    // A size of zero or less means that there is no texture to divide by, and the coordinates stay
    // as they were.
    if (!bitmap || bitmap->texture_width <= 0 || bitmap->texture_height <= 0) return;
    // Turns a pixel rectangle into texture coordinates. On a texture 128 wide, x 32 and width 64
    // give u from 0.25 to 0.75. Nothing is clamped, so a rectangle reaching past the edge gives
    // coordinates outside 0 to 1.
    bitmap->u_min = static_cast<float>(x) / bitmap->texture_width;
    bitmap->v_min = static_cast<float>(y) / bitmap->texture_height;
    bitmap->u_max = static_cast<float>(x + width) / bitmap->texture_width;
    bitmap->v_max = static_cast<float>(y + height) / bitmap->texture_height;
}
