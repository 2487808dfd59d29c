// Textures made from pixels and the upload worker: pixel data is written by the caller into
// host-visible staging memory, and a worker thread records the copies into the current frame's
// staging command buffer, which the frame submits ahead of its drawing.
#include "renderer_vulkan/RendererImplementationVulkan.h"

#include "core/Threading.h"
#include "renderer_vulkan/ImageLoaderImplementation.h"
#include "renderer_vulkan/RendererVulkanErrors.h"

#include <string.h>
#include <thread>

namespace {

// Staging memory kept for reuse.
const VkDeviceSize kStagingPoolBytes = 32u << 20;
// Images of destroyed pixel textures kept for reuse.
const VkDeviceSize kImagePoolBytes = 32u << 20;

}  // namespace

// Records one image barrier covering levels `level` to `level + count - 1` of array layer 0. The
// caller must pass the layout those levels are really in as `old_layout`, or
// `VK_IMAGE_LAYOUT_UNDEFINED` when their contents may be thrown away. Ignoring both queue families
// means no ownership transfer takes place.
void RendererImplementationVulkan::LevelBarrier(VkCommandBuffer cmd, VkImage image, VkImageAspectFlags aspect,
                                                uint32_t level, uint32_t count, VkAccessFlags src_access,
                                                VkAccessFlags dst_access, VkImageLayout old_layout,
                                                VkImageLayout new_layout, VkPipelineStageFlags src_stage,
                                                VkPipelineStageFlags dst_stage) {
    VkImageMemoryBarrier barrier = {VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
    barrier.srcAccessMask = src_access;
    barrier.dstAccessMask = dst_access;
    barrier.oldLayout = old_layout;
    barrier.newLayout = new_layout;
    barrier.srcQueueFamilyIndex = barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.image = image;
    barrier.subresourceRange = {aspect, level, count, 0, 1};
    vkd_.vkCmdPipelineBarrier(cmd, src_stage, dst_stage, 0, 0, nullptr, 0, nullptr, 1, &barrier);
}

// Makes an image with its memory and a view over all its levels, and returns a record the caller
// owns. Nothing is uploaded and the image is still in the UNDEFINED layout, so a first barrier
// must come before any use. The id is left for the caller to assign. On failure the steps already
// done are undone and null comes back.
vq_vk_texture_t* RendererImplementationVulkan::CreateImage(const char* name, VkFormat format, uint32_t width,
                                                           uint32_t height, uint32_t levels, VkImageUsageFlags usage,
                                                           VkImageAspectFlags aspect) {
    vq_vk_texture_t* t = new vq_vk_texture_t();
    t->format = format;
    t->width = width;
    t->height = height;
    t->levels = levels;
    // The name is copied and cut to the array's size, so the caller's string need not outlive the
    // call.
    snprintf(t->name, sizeof(t->name), "%s", name ? name : "");
    VkImageCreateInfo info = {VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
    info.imageType = VK_IMAGE_TYPE_2D;
    info.format = format;
    info.extent = {width, height, 1};
    info.mipLevels = levels;
    info.arrayLayers = 1;
    info.samples = VK_SAMPLE_COUNT_1_BIT;
    // Optimal tiling has an opaque memory layout, which is why pixels go through a staging buffer
    // and a copy instead of being written straight into the image.
    info.tiling = VK_IMAGE_TILING_OPTIMAL;
    info.usage = usage;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    VmaAllocationCreateInfo memory = {};
    memory.usage = VMA_MEMORY_USAGE_GPU_ONLY;
    VkResult result = vmaCreateImage(allocator_, &info, &memory, &t->image, &t->allocation, nullptr);
    if (result != VK_SUCCESS) {
        VQ_Vulkan_Report(VQ_VKERR_CREATE_IMAGE, result, t->name);
        delete t;
        return nullptr;
    }
    VkImageViewCreateInfo view = {VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    view.image = t->image;
    view.viewType = VK_IMAGE_VIEW_TYPE_2D;
    view.format = format;
    view.subresourceRange = {aspect, 0, levels, 0, 1};
    result = vkd_.vkCreateImageView(device_, &view, nullptr, &t->view);
    if (result != VK_SUCCESS) {
        VQ_Vulkan_Report(VQ_VKERR_CREATE_IMAGE_VIEW, result, t->name);
        vmaDestroyImage(allocator_, t->image, t->allocation);
        delete t;
        return nullptr;
    }
    return t;
}

// Gives the caller mapped staging memory for tightly packed rows of 4-byte pixels. The bitmap is
// not used. A null `pixels` in the result means failure. Each successful lock leaves an entry in
// `pending_pixels_` that stays mapped until CreateTextureFromPixels is given the same pointer,
// with `abandon` set if no texture is wanted, or until StopUploadWorker clears it.
vq_texture_lock_t RendererImplementationVulkan::LockTexturePixels(vq_bitmap_t*, int32_t width, int32_t height) {
    vq_texture_lock_t lock = {nullptr, 0};
    if (device_ == VK_NULL_HANDLE || width <= 0 || height <= 0 || static_cast<uint32_t>(width) > max_texture_size_ ||
        static_cast<uint32_t>(height) > max_texture_size_)
        return lock;
    VkBufferCreateInfo info = {VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    // Widened before multiplying: 32768 x 32768 pixels of 4 bytes are 4 GiB, which would wrap to 0
    // in 32 bits. A 300 x 200 lock takes 240000 bytes with a pitch of 1200.
    info.size = static_cast<VkDeviceSize>(width) * 4 * static_cast<VkDeviceSize>(height);
    info.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    VmaAllocationCreateInfo memory = {};
    memory.usage = VMA_MEMORY_USAGE_CPU_ONLY;
    PendingPixels pending = {};
    if (!TakePooledStaging(info.size, &pending)) {
        VkResult result = vmaCreateBuffer(allocator_, &info, &memory, &pending.buffer, &pending.allocation, nullptr);
        if (result != VK_SUCCESS) {
            VQ_Vulkan_Report(VQ_VKERR_CREATE_BUFFER, result, "Staging");
            return lock;
        }
        // Set for a new buffer alone. A pooled one keeps its true capacity here, which may exceed
        // the size asked for, so the pool's byte count and later fits stay right when it is
        // returned.
        pending.size = info.size;
    }
    void* pixels = nullptr;
    VkResult result = vmaMapMemory(allocator_, pending.allocation, &pixels);
    if (result != VK_SUCCESS) {
        VQ_Vulkan_Report(VQ_VKERR_MAP_MEMORY, result, "Staging");
        // A buffer from the pool has already left it, so it is destroyed here just like a new one.
        vmaDestroyBuffer(allocator_, pending.buffer, pending.allocation);
        return lock;
    }
    {
        std::lock_guard<std::mutex> guard(upload_queue_lock_);
        // The mapped address is the key: it is all the caller hands back, and two buffers mapped
        // at the same time cannot share it.
        pending_pixels_[pixels] = pending;
    }
    lock.pixels = pixels;
    lock.pitch = width * 4;
    return lock;
}

// Second half of LockTexturePixels: `pixels` must be the pointer it returned. The image is found
// or made first, then the staging entry is claimed and queued as an upload job. The call returns
// before any copy is recorded; the worker does that once a frame's command buffer is available.
// Null comes back for an abandoned lock, an unknown pointer or a failed image, and the claimed
// staging memory is then destroyed.
void* RendererImplementationVulkan::CreateTextureFromPixels(vq_bitmap_t* bitmap, int32_t width, int32_t height,
                                                            void* pixels, int32_t pitch, bool abandon) {
    if (device_ == VK_NULL_HANDLE) return nullptr;
    vq_vk_texture_t* t = nullptr;
    if (!abandon && pixels && width > 0 && height > 0) {
        uint32_t w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(height);
        // Levels as the bitmap asks, within the full chain; the worker makes them by blits.
        uint32_t levels = bitmap && bitmap->mip_levels > 1 ? static_cast<uint32_t>(bitmap->mip_levels) : 1;
        uint32_t chain = VQ_Vulkan_FullMipChain(w, h);
        if (levels > chain) levels = chain;
        // This second limit keeps the count within the fixed per-level arrays used when recording.
        if (levels > VQ_VK_MAX_MIP_LEVELS) levels = VQ_VK_MAX_MIP_LEVELS;
        // Transfer source: the blits read the levels above, and captures read any level.
        t = TakePooledImage(bitmap ? bitmap->name : nullptr, w, h, levels);
        if (!t)
            t = CreateImage(
                bitmap ? bitmap->name : nullptr, VK_FORMAT_R8G8B8A8_UNORM, w, h, levels,
                VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT,
                VK_IMAGE_ASPECT_COLOR_BIT);
    }

    // The staging memory comes back in every case: queued with the texture, or destroyed.
    bool queued = false;
    PendingPixels pending = {};
    bool found = false;
    {
        std::lock_guard<std::mutex> guard(upload_queue_lock_);
        auto entry = pending_pixels_.find(pixels);
        if (entry != pending_pixels_.end()) {
            found = true;
            pending = entry->second;
            pending_pixels_.erase(entry);
            // The caller's pointer is dead from here on. The unmap comes before the job is queued,
            // so the worker does not see a buffer that is still mapped.
            vmaUnmapMemory(allocator_, pending.allocation);
            if (t) {
                UploadJob job = {};
                job.staging = pending.buffer;
                job.allocation = pending.allocation;
                job.texture = t;
                job.extent = {t->width, t->height};
                // Vulkan counts the row length in texels: a pitch of 1200 gives 300. A pitch of
                // zero or less means tight rows. A result below the width is raised to it, since
                // Vulkan requires a non-zero row length to cover the copied width: width 300 with
                // pitch 1000 gives 250, then 300.
                job.row_length = pitch > 0 ? static_cast<uint32_t>(pitch) / 4 : t->width;
                if (job.row_length < t->width) job.row_length = t->width;
                job.levels = t->levels;
                job.supplied = false;
                job.staging_size = pending.size;
                // Stamped before the job becomes visible to the worker, which replaces the value
                // with the clock at recording. Stamping after the push and outside the lock could
                // overwrite that later value.
                t->stamp = upload_clock_.load();
                upload_queue_.push_back(job);
                report_uploads_++;
                upload_queued_++;
                queued = true;
            }
        }
    }
    // Reached when the lock was abandoned or no image could be made. This buffer is destroyed, not
    // offered to the pool.
    if (found && !queued) vmaDestroyBuffer(allocator_, pending.buffer, pending.allocation);
    if (!queued) {
        // No staging memory of ours behind the pointer, or nothing to upload into.
        if (t) {
            vkd_.vkDestroyImageView(device_, t->view, nullptr);
            vmaDestroyImage(allocator_, t->image, t->allocation);
            delete t;
        }
        return nullptr;
    }
    // Called after the queue lock is released. The worker takes the wait lock first and the queue
    // lock second, so taking them here in the opposite order could deadlock.
    WakeUploadWorker();
    // Ids are drawn on success alone. The worker may already be recording this texture, but
    // recording does not read the id.
    t->id = next_texture_id_++;
    return t;
}

// Makes a texture whose levels all come from the loader, so no blits are needed. The format and
// every size and offset are checked first, then the image is made, then a staging buffer is filled
// within this call, and last the job is queued. Any failure destroys what was made so far and
// returns null. The loader is not kept after the call.
void* RendererImplementationVulkan::CreateTextureFromImageLoader(vq_bitmap_t* bitmap,
                                                                 ImageLoaderImplementation* loader) {
    if (device_ == VK_NULL_HANDLE || !loader) return nullptr;
    int32_t code = loader->GetFormat();
    VkFormat format = VQ_Vulkan_LoaderFormat(code, bc_, etc2_);
    uint32_t width = 0, height = 0;
    loader->GetSize(&width, &height);
    uint32_t levels = loader->GetMipLevelCount();
    uint64_t data_size = loader->GetDataSize();
    const char* name = bitmap && bitmap->name ? bitmap->name : "";
    if (format == VK_FORMAT_UNDEFINED) {
        VQ_Vulkan_Log(2, "Vulkan renderer - the device does not sample the format (%d) of '%s'.", code, name);
        return nullptr;
    }
    // Every number of the loader is checked before anything is made from it.
    uint64_t offsets[VQ_VK_MAX_MIP_LEVELS] = {};
    uint32_t sizes[VQ_VK_MAX_MIP_LEVELS] = {};
    // The level limit also guards the loop below: with `ok` false it does not run, so `offsets`
    // and `sizes` are not indexed past their end. Data is limited to 256 MiB.
    bool ok = width > 0 && height > 0 && width <= max_texture_size_ && height <= max_texture_size_ && levels >= 1 &&
              levels <= VQ_VK_MAX_MIP_LEVELS && data_size > 0 && data_size <= (256ull << 20);
    for (uint32_t i = 0; ok && i < levels; i++) {
        uint32_t pitch = 0;
        loader->GetMipLevel(i, &offsets[i], &sizes[i], &pitch);
    }
    ok = ok && VQ_Vulkan_CheckLoaderLevels(width, height, levels, VQ_Vulkan_LoaderBlockBytes(code), data_size, offsets,
                                           sizes);
    if (!ok) {
        VQ_Vulkan_Log(2, "Vulkan renderer - the image data of '%s' does not fit its size and levels.", name);
        return nullptr;
    }

    VkImageUsageFlags usage = VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    if (levels > 1) usage |= VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
    vq_vk_texture_t* t = CreateImage(name, format, width, height, levels, usage, VK_IMAGE_ASPECT_COLOR_BIT);
    if (!t) return nullptr;

    VkBufferCreateInfo info = {VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    info.size = data_size;
    info.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    VmaAllocationCreateInfo memory = {};
    memory.usage = VMA_MEMORY_USAGE_CPU_ONLY;
    UploadJob job = {};
    VkResult result = vmaCreateBuffer(allocator_, &info, &memory, &job.staging, &job.allocation, nullptr);
    void* data = nullptr;
    if (result != VK_SUCCESS) {
        VQ_Vulkan_Report(VQ_VKERR_CREATE_BUFFER, result, "Staging");
        // A null handle tells the cleanup below that there is no buffer to destroy. After a failed
        // map the handle stays, so the buffer is destroyed there.
        job.staging = VK_NULL_HANDLE;
    } else if ((result = vmaMapMemory(allocator_, job.allocation, &data)) != VK_SUCCESS) {
        VQ_Vulkan_Report(VQ_VKERR_MAP_MEMORY, result, "Staging");
        data = nullptr;
    }
    // `data` is null if either the buffer or the map failed, and the loader is then not asked to
    // read.
    bool read = data && loader->ReadMipData(data, data_size);
    if (data) vmaUnmapMemory(allocator_, job.allocation);
    if (!read) {
        if (job.staging != VK_NULL_HANDLE) vmaDestroyBuffer(allocator_, job.staging, job.allocation);
        vkd_.vkDestroyImageView(device_, t->view, nullptr);
        vmaDestroyImage(allocator_, t->image, t->allocation);
        delete t;
        return nullptr;
    }
    job.texture = t;
    job.extent = {width, height};
    // Zero tells Vulkan that rows are tightly packed to the copied width, for every level.
    job.row_length = 0;
    job.levels = levels;
    job.supplied = true;
    // This is the buffer's exact size. Once the copy is done the buffer can enter the staging
    // pool, although it was not taken from there, and the pool relies on this number.
    job.staging_size = data_size;
    for (uint32_t i = 0; i < levels; i++) job.level_offsets[i] = offsets[i];
    {
        // The job must be complete before the push: the worker can record it as soon as the lock
        // is free.
        std::lock_guard<std::mutex> guard(upload_queue_lock_);
        t->stamp = upload_clock_.load();
        upload_queue_.push_back(job);
        report_uploads_++;
        upload_queued_++;
    }
    WakeUploadWorker();
    t->id = next_texture_id_++;
    return t;
}

// Records one job from staging buffer to sampled image. Supplied jobs copy every level; pixel jobs
// copy level 0 and derive the others by blits. Either way all levels end in the shader-read
// layout. UploadWorkerMain calls this holding both the wait lock, which guards the command buffer,
// and the queue lock, which guards the job.
void RendererImplementationVulkan::RecordUploadJob(VkCommandBuffer cmd, UploadJob& job) {
    // The frame that submits this upload cannot be left unsubmitted as still.
    uploads_recorded_++;
    vq_vk_texture_t* t = job.texture;
    const VkImageAspectFlags color = VK_IMAGE_ASPECT_COLOR_BIT;
    uint32_t copied = job.supplied ? job.levels : 1;
    // UNDEFINED lets the driver discard old contents, which suits new images and ones reused from
    // the pool, since whole levels are overwritten. Levels to be blitted are left out here and get
    // their own barrier in the loop.
    LevelBarrier(cmd, t->image, color, 0, copied, 0, VK_ACCESS_TRANSFER_WRITE_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
                 VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_PIPELINE_STAGE_HOST_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT);
    VkBufferImageCopy regions[VQ_VK_MAX_MIP_LEVELS];
    for (uint32_t i = 0; i < copied; i++) {
        regions[i] = {};
        regions[i].bufferOffset = job.level_offsets[i];
        // The row length describes level 0 of a pixel job. Supplied jobs carry 0, so all their
        // levels are read as tight rows.
        regions[i].bufferRowLength = i == 0 ? job.row_length : 0;
        regions[i].imageSubresource = {color, i, 0, 1};
        regions[i].imageExtent = {VQ_Vulkan_LevelExtent(job.extent.width, i),
                                  VQ_Vulkan_LevelExtent(job.extent.height, i), 1};
    }
    vkd_.vkCmdCopyBufferToImage(cmd, job.staging, t->image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, copied, regions);
    stats_.copies++;
    stats_.copy_regions += copied;

    if (job.levels > 1 && !job.supplied) {
        // Each level is the linear reduction of the one above it.
        LevelBarrier(cmd, t->image, color, 0, 1, VK_ACCESS_TRANSFER_WRITE_BIT, VK_ACCESS_TRANSFER_READ_BIT,
                     VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                     VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT);
        // On entry to each pass level i - 1 is a transfer source with its writes visible. An 8 x 4
        // image with three levels is copied at 8 x 4, then blitted to 4 x 2, and that level to 2 x
        // 1.
        for (uint32_t i = 1; i < job.levels; i++) {
            LevelBarrier(cmd, t->image, color, i, 1, 0, VK_ACCESS_TRANSFER_WRITE_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
                         VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_PIPELINE_STAGE_HOST_BIT,
                         VK_PIPELINE_STAGE_TRANSFER_BIT);
            VkImageBlit blit = {};
            blit.srcSubresource = {color, i - 1, 0, 1};
            // Offset 0 stays at the origin from the zero initialisation, so each pair of offsets
            // spans its whole level. The depth end must be 1 for a 2D image.
            blit.srcOffsets[1] = {static_cast<int32_t>(VQ_Vulkan_LevelExtent(job.extent.width, i - 1)),
                                  static_cast<int32_t>(VQ_Vulkan_LevelExtent(job.extent.height, i - 1)), 1};
            blit.dstSubresource = {color, i, 0, 1};
            blit.dstOffsets[1] = {static_cast<int32_t>(VQ_Vulkan_LevelExtent(job.extent.width, i)),
                                  static_cast<int32_t>(VQ_Vulkan_LevelExtent(job.extent.height, i)), 1};
            vkd_.vkCmdBlitImage(cmd, t->image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, t->image,
                                VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &blit, VK_FILTER_LINEAR);
            stats_.blits++;
            // The finished level becomes the source for the next one. The last level is moved too,
            // although nothing blits from it, so that all levels share one layout for the single
            // barrier after the loop.
            LevelBarrier(cmd, t->image, color, i, 1, VK_ACCESS_TRANSFER_WRITE_BIT, VK_ACCESS_TRANSFER_READ_BIT,
                         VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                         VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT);
        }
        LevelBarrier(cmd, t->image, color, 0, job.levels, VK_ACCESS_TRANSFER_READ_BIT, VK_ACCESS_SHADER_READ_BIT,
                     VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                     VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT);
    } else {
        LevelBarrier(cmd, t->image, color, 0, copied, VK_ACCESS_TRANSFER_WRITE_BIT, VK_ACCESS_SHADER_READ_BIT,
                     VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                     VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT);
    }
    // 6 goes with the shader-read layout the barriers above end in; PrepareSampledRenderTarget
    // sets the same value after the same transition.
    t->state = 6;
    // Counted from the frame that records the copy, not from when the job was queued: a job may
    // wait for a command buffer, and HandOverUploadCommandBuffer measures the staging buffer's
    // release from this stamp.
    job.stamp = upload_clock_.load();
    t->stamp = job.stamp;
}

// Lets a target that has not been drawn to be sampled without a layout error; its contents are
// undefined. The wait lock is needed because the worker records into the same command buffer, and
// Vulkan does not allow two threads to do so at once.
void RendererImplementationVulkan::PrepareSampledRenderTarget(vq_vk_texture_t* t) {
    // Nothing has written the image yet: its levels leave UNDEFINED in this frame's staging
    // commands, which run before the frame's drawing.
    std::lock_guard<std::mutex> wait(upload_wait_lock_);
    // Without a command buffer the state stays 0, so a later call can still do the transition. Any
    // other state means the image already has a layout, and leaving it from UNDEFINED could
    // discard its contents.
    if (upload_cmd_ == VK_NULL_HANDLE || t->state != 0) return;
    // A barrier must name aspects the format has, so depth targets cannot use the color aspect.
    VkImageAspectFlags aspect =
        t->depth ? VQ_Vulkan_DepthAspect(t->format) : static_cast<VkImageAspectFlags>(VK_IMAGE_ASPECT_COLOR_BIT);
    LevelBarrier(upload_cmd_, t->image, aspect, 0, t->levels, 0, VK_ACCESS_SHADER_READ_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
                 VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT,
                 VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT);
    t->state = 6;
}

// Makes the 1 x 1 opaque white texture on first use through the ordinary lock and upload path,
// then hands out the same one. If a step fails the member stays null and the next call tries
// again.
vq_vk_texture_t* RendererImplementationVulkan::GetWhiteTexture() {
    if (white_texture_) return white_texture_;
    vq_bitmap_t bitmap = {};
    char name[] = "<white>";
    // The local array is enough, because the texture record copies the name.
    bitmap.name = name;
    vq_texture_lock_t lock = LockTexturePixels(&bitmap, 1, 1);
    if (!lock.pixels) return nullptr;
    memset(lock.pixels, 0xFF, 4);
    white_texture_ = static_cast<vq_vk_texture_t*>(CreateTextureFromPixels(&bitmap, 1, 1, lock.pixels, 4, false));
    return white_texture_;
}

// Looks for a pooled image with exactly this size and level count. Format needs no comparison,
// since KeepPooledImage admits RGBA8 alone. A match leaves the pool and belongs to the returned
// record; the caller still has to assign an id. Null means the caller must create an image.
vq_vk_texture_t* RendererImplementationVulkan::TakePooledImage(const char* name, uint32_t width, uint32_t height,
                                                               uint32_t levels) {
    PooledImage found = {};
    {
        std::lock_guard<std::mutex> guard(image_pool_lock_);
        for (size_t i = 0; i < image_pool_.size(); i++) {
            const PooledImage& p = image_pool_[i];
            if (p.width != width || p.height != height || p.levels != levels) continue;
            found = p;
            image_pool_bytes_ -= p.bytes;
            // The last entry fills the gap, so removal moves a single element; the pool's order
            // carries no meaning.
            image_pool_[i] = image_pool_.back();
            image_pool_.pop_back();
            break;
        }
    }
    // A null image can stand for "no match" because KeepPooledImage refuses records without an
    // image.
    if (found.image == VK_NULL_HANDLE) return nullptr;
    // A new record (and id): only the image, its memory and its view are reused. Its contents
    // start over from UNDEFINED with the upload's first barrier.
    vq_vk_texture_t* t = new vq_vk_texture_t();
    t->format = VK_FORMAT_R8G8B8A8_UNORM;
    t->width = width;
    t->height = height;
    t->levels = levels;
    t->image = found.image;
    t->allocation = found.allocation;
    t->view = found.view;
    snprintf(t->name, sizeof(t->name), "%s", name ? name : "");
    return t;
}

// On true the image, its memory and its view belong to the pool, and the caller must not destroy
// them. On false nothing has changed and they remain the caller's. The record itself is not
// deleted in either case.
bool RendererImplementationVulkan::KeepPooledImage(vq_vk_texture_t* t) {
    // Pixel textures only: RGBA8, not a target, made with the usage CreateTextureFromPixels gives.
    if (t->render_target || t->depth || t->format != VK_FORMAT_R8G8B8A8_UNORM || t->image == VK_NULL_HANDLE ||
        t->view == VK_NULL_HANDLE || t->framebuffer != VK_NULL_HANDLE || t->attachment_view != VK_NULL_HANDLE)
        return false;
    VkDeviceSize bytes = static_cast<VkDeviceSize>(t->width) * t->height * 4;
    // A full mip chain adds about a third: 256 x 256 is 262144 bytes, plus 87381 gives 349525.
    // This is an estimate for the pool's limit, stored with the entry so that the same amount is
    // subtracted when it is taken.
    if (t->levels > 1) bytes += bytes / 3;
    std::lock_guard<std::mutex> guard(image_pool_lock_);
    // An image over the limit by itself is refused even by an empty pool. 4096 x 2048 with one
    // level is exactly 32 MiB and still fits; with mip levels it does not.
    if (image_pool_bytes_ + bytes > kImagePoolBytes) return false;
    image_pool_.push_back({t->image, t->allocation, t->view, t->width, t->height, t->levels, bytes});
    image_pool_bytes_ += bytes;
    return true;
}

// Destroys the pooled images, each view before its image. It must run while the device and
// allocator still exist and no submitted work uses the images. StopUploadWorker does not empty
// this pool, so it needs its own call.
void RendererImplementationVulkan::ReleaseImagePool() {
    std::lock_guard<std::mutex> guard(image_pool_lock_);
    for (PooledImage& p : image_pool_) {
        vkd_.vkDestroyImageView(device_, p.view, nullptr);
        vmaDestroyImage(allocator_, p.image, p.allocation);
    }
    image_pool_.clear();
    image_pool_bytes_ = 0;
}

// Moves a fitting buffer out of the pool into `staging`, or returns false and leaves `staging`
// untouched. It takes the queue lock itself, so the caller must not hold it.
bool RendererImplementationVulkan::TakePooledStaging(VkDeviceSize size, PendingPixels* staging) {
    std::lock_guard<std::mutex> guard(upload_queue_lock_);
    // The smallest buffer that fits, and no more than twice the size asked for.
    size_t best = staging_pool_.size();
    for (size_t i = 0; i < staging_pool_.size(); i++) {
        VkDeviceSize s = staging_pool_[i].size;
        // For 1000 bytes with buffers of 1500, 1200 and 4000, the first is chosen, then replaced
        // by the 1200 one; 4000 is refused because its half, 2000, exceeds 1000. The limit keeps
        // small uploads from tying up large buffers.
        if (s >= size && s / 2 <= size && (best == staging_pool_.size() || s < staging_pool_[best].size)) best = i;
    }
    if (best == staging_pool_.size()) return false;
    *staging = staging_pool_[best];
    staging_pool_bytes_ -= staging->size;
    staging_pool_[best] = staging_pool_.back();
    staging_pool_.pop_back();
    return true;
}

// Takes ownership of an unmapped buffer the device has finished reading, and pools or destroys it.
// The queue lock is not recursive, so callers must have released it. A buffer that does not fit
// the pool's limit is destroyed after the lock is dropped.
void RendererImplementationVulkan::ReturnStaging(VkBuffer buffer, VmaAllocation allocation, VkDeviceSize size) {
    {
        std::lock_guard<std::mutex> guard(upload_queue_lock_);
        if (staging_pool_bytes_ + size <= kStagingPoolBytes) {
            staging_pool_.push_back({buffer, allocation, size});
            staging_pool_bytes_ += size;
            return;
        }
    }
    vmaDestroyBuffer(allocator_, buffer, allocation);
}

// The flag is set before the thread exists, or the worker could see it false and return at once. A
// worker already running must be stopped first: assigning to a joinable `std::thread` ends the
// program.
void RendererImplementationVulkan::StartUploadWorker() {
    {
        std::lock_guard<std::mutex> guard(upload_wait_lock_);
        upload_running_ = true;
        upload_cmd_ = VK_NULL_HANDLE;
    }
    upload_thread_ = std::thread(&RendererImplementationVulkan::UploadWorkerMain, this);
}

void RendererImplementationVulkan::WakeUploadWorker() {
    // Passing through the wait lock orders this wake after the worker's look at the queue, or
    // before it: the worker cannot miss the job between looking and sleeping.
    { std::lock_guard<std::mutex> order(upload_wait_lock_); }
    upload_work_.notify_one();
}

// The wait lock is held except while sleeping or notifying, and the queue lock is taken inside it.
// Other code that needs both must use this order.
void RendererImplementationVulkan::UploadWorkerMain() {
    // Woken only by a queued job, a frame's command buffer with jobs waiting for it, a withdrawal
    // or the stop: with nothing to record the worker blocks, it never looks again on its own.
    VQI_SetSystemThreadName("VQ upload");
    std::unique_lock<std::mutex> wait(upload_wait_lock_);
    for (;;) {
        if (!upload_running_) return;
        bool recorded = false;
        // Without a command buffer the jobs stay queued until HandOverUploadCommandBuffer supplies
        // one.
        if (upload_cmd_ != VK_NULL_HANDLE) {
            std::lock_guard<std::mutex> guard(upload_queue_lock_);
            for (UploadJob& job : upload_queue_) {
                RecordUploadJob(upload_cmd_, job);
                // Copied after recording, because recording writes the stamp that decides when the
                // staging buffer can be released.
                upload_in_flight_.push_back(job);
                recorded = true;
            }
            upload_queue_.clear();
            upload_queued_ = 0;
        }
        if (recorded) {
            // Releasing the lock lets WithdrawUploadCommandBuffer proceed. The command buffer,
            // queue and running flag may all have changed by the time it is taken again, so the
            // loop starts over instead of going straight to sleep.
            wait.unlock();
            upload_done_.notify_all();
            wait.lock();
            continue;
        }
        // No predicate is needed: a spurious wake runs the checks again, finds nothing to record
        // and returns here.
        upload_work_.wait(wait);
    }
}

// Opens a frame for uploads: advances the clock, recycles old staging buffers, then gives the
// worker `context.staging`, which must already be accepting commands. WithdrawUploadCommandBuffer
// is its counterpart and must come before that buffer is ended.
void RendererImplementationVulkan::HandOverUploadCommandBuffer(FrameContext& context, uint64_t clock) {
    // Stored before the command buffer is published, so jobs recorded into it carry this frame's
    // clock and not the previous one.
    upload_clock_ = clock;
    std::vector<UploadJob> finished;
    {
        std::lock_guard<std::mutex> guard(upload_queue_lock_);
        size_t kept = 0;
        for (size_t i = 0; i < upload_in_flight_.size(); i++) {
            // A job recorded at clock 10 is kept at 12 and released at 13. Jobs not yet due are
            // packed to the front in place, and the resize below drops the rest.
            if (upload_in_flight_[i].stamp + 3 <= clock)
                finished.push_back(upload_in_flight_[i]);
            else
                upload_in_flight_[kept++] = upload_in_flight_[i];
        }
        upload_in_flight_.resize(kept);
    }
    // Done outside the block above because ReturnStaging takes the queue lock itself.
    for (UploadJob& job : finished) ReturnStaging(job.staging, job.allocation, job.staging_size);
    {
        std::lock_guard<std::mutex> guard(upload_wait_lock_);
        upload_cmd_ = context.staging;
    }
    // Only jobs that waited for a command buffer need the worker now: a frame without uploads
    // leaves it asleep. A job queued after this look wakes it itself, and finds the buffer set.
    if (upload_queued_.load() > 0) upload_work_.notify_one();
}

// Closes the frame for uploads. It waits until the queue is empty, so every job queued by then is
// recorded in this frame, and then takes the command buffer away. After it returns the worker
// cannot touch that buffer, and the caller may end and submit it.
void RendererImplementationVulkan::WithdrawUploadCommandBuffer() {
    std::unique_lock<std::mutex> wait(upload_wait_lock_);
    for (;;) {
        bool empty;
        {
            std::lock_guard<std::mutex> guard(upload_queue_lock_);
            empty = upload_queue_.empty();
        }
        if (empty || !upload_running_ || upload_cmd_ == VK_NULL_HANDLE) break;
        // Notified on every pass, since the worker may be asleep with jobs queued. The wait gives
        // up the wait lock, without which the worker could not record.
        upload_work_.notify_one();
        upload_done_.wait(wait);
    }
    upload_cmd_ = VK_NULL_HANDLE;
}

// Ends the worker, then frees all staging memory: recorded, queued, still locked by a caller, and
// pooled. It does not check stamps, so the device must have finished the submitted copies.
// Textures are not destroyed here, and pointers from LockTexturePixels become invalid.
void RendererImplementationVulkan::StopUploadWorker() {
    // Not joinable means the worker was not started or has already been stopped; the cleanup below
    // still runs.
    if (upload_thread_.joinable()) {
        {
            std::lock_guard<std::mutex> guard(upload_wait_lock_);
            upload_running_ = false;
            upload_cmd_ = VK_NULL_HANDLE;
        }
        upload_work_.notify_all();
        // The wait lock has to be free by now, because the worker needs it to wake and see the
        // flag.
        upload_thread_.join();
    }
    // Jobs never recorded still own their textures' first contents: drop them with their memory.
    std::lock_guard<std::mutex> guard(upload_queue_lock_);
    for (UploadJob& job : upload_in_flight_) vmaDestroyBuffer(allocator_, job.staging, job.allocation);
    for (UploadJob& job : upload_queue_) vmaDestroyBuffer(allocator_, job.staging, job.allocation);
    for (auto& entry : pending_pixels_) {
        // These buffers are still mapped, as no CreateTextureFromPixels call claimed them, so they
        // are unmapped before being destroyed.
        vmaUnmapMemory(allocator_, entry.second.allocation);
        vmaDestroyBuffer(allocator_, entry.second.buffer, entry.second.allocation);
    }
    for (PendingPixels& p : staging_pool_) vmaDestroyBuffer(allocator_, p.buffer, p.allocation);
    staging_pool_.clear();
    staging_pool_bytes_ = 0;
    upload_in_flight_.clear();
    upload_queue_.clear();
    pending_pixels_.clear();
}

// Reads the three counts under one lock, so they describe the same moment and a job moving from
// queued to in flight is not counted twice. All three pointers must be valid. Pooled buffers are
// not included.
void RendererImplementationVulkan::GetUploadCounts(uint32_t* queued, uint32_t* in_flight, uint32_t* pending_pixels) {
    std::lock_guard<std::mutex> guard(upload_queue_lock_);
    *queued = static_cast<uint32_t>(upload_queue_.size());
    *in_flight = static_cast<uint32_t>(upload_in_flight_.size());
    *pending_pixels = static_cast<uint32_t>(pending_pixels_.size());
}
