// Textures made from pixels and the upload worker: pixel data is written by the caller into
// host-visible staging memory, and a worker thread records the copies into the current frame's
// staging command buffer, which the frame submits ahead of its drawing.
#include "renderer_vulkan/RendererImplementationVulkan.h"

#include "renderer_vulkan/RendererVulkanErrors.h"

namespace {

void LevelBarrier(const vq_vk_device_functions_t& vkd, VkCommandBuffer cmd, VkImage image, uint32_t level,
                  uint32_t count, VkAccessFlags src_access, VkAccessFlags dst_access, VkImageLayout old_layout,
                  VkImageLayout new_layout, VkPipelineStageFlags src_stage, VkPipelineStageFlags dst_stage) {
    VkImageMemoryBarrier barrier = {VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
    barrier.srcAccessMask = src_access;
    barrier.dstAccessMask = dst_access;
    barrier.oldLayout = old_layout;
    barrier.newLayout = new_layout;
    barrier.srcQueueFamilyIndex = barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.image = image;
    barrier.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, level, count, 0, 1};
    vkd.vkCmdPipelineBarrier(cmd, src_stage, dst_stage, 0, 0, nullptr, 0, nullptr, 1, &barrier);
}

}  // namespace

vq_texture_lock_t RendererImplementationVulkan::LockTexturePixels(vq_bitmap_t*, int32_t width, int32_t height) {
    vq_texture_lock_t lock = {nullptr, 0};
    if (device_ == VK_NULL_HANDLE || width <= 0 || height <= 0 || static_cast<uint32_t>(width) > max_texture_size_ ||
        static_cast<uint32_t>(height) > max_texture_size_)
        return lock;
    VkBufferCreateInfo info = {VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    info.size = static_cast<VkDeviceSize>(width) * 4 * static_cast<VkDeviceSize>(height);
    info.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    VmaAllocationCreateInfo memory = {};
    memory.usage = VMA_MEMORY_USAGE_CPU_ONLY;
    PendingPixels pending = {};
    VkResult result = vmaCreateBuffer(allocator_, &info, &memory, &pending.buffer, &pending.allocation, nullptr);
    if (result != VK_SUCCESS) {
        VQ_Vulkan_Report(VQ_VKERR_CREATE_BUFFER, result, "Staging");
        return lock;
    }
    void* pixels = nullptr;
    result = vmaMapMemory(allocator_, pending.allocation, &pixels);
    if (result != VK_SUCCESS) {
        VQ_Vulkan_Report(VQ_VKERR_MAP_MEMORY, result, "Staging");
        vmaDestroyBuffer(allocator_, pending.buffer, pending.allocation);
        return lock;
    }
    {
        std::lock_guard<std::mutex> guard(upload_queue_lock_);
        pending_pixels_[pixels] = pending;
    }
    lock.pixels = pixels;
    lock.pitch = width * 4;
    return lock;
}

void* RendererImplementationVulkan::CreateTextureFromPixels(vq_bitmap_t* bitmap, int32_t width, int32_t height,
                                                            void* pixels, int32_t pitch, bool abandon) {
    if (device_ == VK_NULL_HANDLE) return nullptr;
    vq_vk_texture_t* t = nullptr;
    if (!abandon && pixels && width > 0 && height > 0) {
        uint32_t w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(height);
        // One level: the mip chain (blits on the worker) is not made yet.
        uint32_t levels = 1;
        t = new vq_vk_texture_t();
        t->format = VK_FORMAT_R8G8B8A8_UNORM;
        t->width = w;
        t->height = h;
        t->levels = levels;
        snprintf(t->name, sizeof(t->name), "%s", bitmap && bitmap->name ? bitmap->name : "");
        VkImageCreateInfo info = {VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
        info.imageType = VK_IMAGE_TYPE_2D;
        info.format = t->format;
        info.extent = {w, h, 1};
        info.mipLevels = levels;
        info.arrayLayers = 1;
        info.samples = VK_SAMPLE_COUNT_1_BIT;
        info.tiling = VK_IMAGE_TILING_OPTIMAL;
        // Transfer source: captures read it.
        info.usage = VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
        info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
        VmaAllocationCreateInfo memory = {};
        memory.usage = VMA_MEMORY_USAGE_GPU_ONLY;
        VkResult result = vmaCreateImage(allocator_, &info, &memory, &t->image, &t->allocation, nullptr);
        if (result != VK_SUCCESS) {
            VQ_Vulkan_Report(VQ_VKERR_CREATE_IMAGE, result, t->name);
            delete t;
            t = nullptr;
        } else {
            VkImageViewCreateInfo view = {VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
            view.image = t->image;
            view.viewType = VK_IMAGE_VIEW_TYPE_2D;
            view.format = t->format;
            view.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, levels, 0, 1};
            result = vkd_.vkCreateImageView(device_, &view, nullptr, &t->view);
            if (result != VK_SUCCESS) {
                VQ_Vulkan_Report(VQ_VKERR_CREATE_IMAGE_VIEW, result, t->name);
                vmaDestroyImage(allocator_, t->image, t->allocation);
                delete t;
                t = nullptr;
            }
        }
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
            vmaUnmapMemory(allocator_, pending.allocation);
            if (t) {
                UploadJob job = {};
                job.staging = pending.buffer;
                job.allocation = pending.allocation;
                job.texture = t;
                job.extent = {t->width, t->height};
                job.row_length = pitch > 0 ? static_cast<uint32_t>(pitch) / 4 : t->width;
                if (job.row_length < t->width) job.row_length = t->width;
                t->stamp = upload_clock_.load();
                upload_queue_.push_back(job);
                queued = true;
            }
        }
    }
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
    upload_work_.notify_one();
    t->id = next_texture_id_++;
    return t;
}

void RendererImplementationVulkan::RecordUploadJob(VkCommandBuffer cmd, UploadJob& job) {
    vq_vk_texture_t* t = job.texture;
    LevelBarrier(vkd_, cmd, t->image, 0, t->levels, 0, VK_ACCESS_TRANSFER_WRITE_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
                 VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT,
                 VK_PIPELINE_STAGE_TRANSFER_BIT);
    VkBufferImageCopy copy = {};
    copy.bufferRowLength = job.row_length;
    copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    copy.imageExtent = {job.extent.width, job.extent.height, 1};
    vkd_.vkCmdCopyBufferToImage(cmd, job.staging, t->image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &copy);
    LevelBarrier(vkd_, cmd, t->image, t->levels - 1, 1, VK_ACCESS_TRANSFER_WRITE_BIT, VK_ACCESS_SHADER_READ_BIT,
                 VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                 VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT);
    t->state = 6;
    job.stamp = upload_clock_.load();
    t->stamp = job.stamp;
}

void RendererImplementationVulkan::StartUploadWorker() {
    {
        std::lock_guard<std::mutex> guard(upload_wait_lock_);
        upload_running_ = true;
        upload_cmd_ = VK_NULL_HANDLE;
    }
    upload_thread_ = std::thread(&RendererImplementationVulkan::UploadWorkerMain, this);
}

void RendererImplementationVulkan::UploadWorkerMain() {
    std::unique_lock<std::mutex> wait(upload_wait_lock_);
    for (;;) {
        if (!upload_running_) return;
        bool recorded = false;
        if (upload_cmd_ != VK_NULL_HANDLE) {
            std::lock_guard<std::mutex> guard(upload_queue_lock_);
            for (UploadJob& job : upload_queue_) {
                RecordUploadJob(upload_cmd_, job);
                upload_in_flight_.push_back(job);
                recorded = true;
            }
            upload_queue_.clear();
        }
        if (recorded) {
            wait.unlock();
            upload_done_.notify_all();
            wait.lock();
            continue;
        }
        upload_work_.wait(wait);
    }
}

void RendererImplementationVulkan::HandOverUploadCommandBuffer(FrameContext& context, uint64_t clock) {
    upload_clock_ = clock;
    std::vector<UploadJob> finished;
    {
        std::lock_guard<std::mutex> guard(upload_queue_lock_);
        size_t kept = 0;
        for (size_t i = 0; i < upload_in_flight_.size(); i++) {
            if (upload_in_flight_[i].stamp + 3 <= clock)
                finished.push_back(upload_in_flight_[i]);
            else
                upload_in_flight_[kept++] = upload_in_flight_[i];
        }
        upload_in_flight_.resize(kept);
    }
    for (UploadJob& job : finished) vmaDestroyBuffer(allocator_, job.staging, job.allocation);
    {
        std::lock_guard<std::mutex> guard(upload_wait_lock_);
        upload_cmd_ = context.staging;
    }
    upload_work_.notify_one();
}

void RendererImplementationVulkan::WithdrawUploadCommandBuffer() {
    std::unique_lock<std::mutex> wait(upload_wait_lock_);
    for (;;) {
        bool empty;
        {
            std::lock_guard<std::mutex> guard(upload_queue_lock_);
            empty = upload_queue_.empty();
        }
        if (empty || !upload_running_ || upload_cmd_ == VK_NULL_HANDLE) break;
        upload_work_.notify_one();
        upload_done_.wait(wait);
    }
    upload_cmd_ = VK_NULL_HANDLE;
}

void RendererImplementationVulkan::StopUploadWorker() {
    if (upload_thread_.joinable()) {
        {
            std::lock_guard<std::mutex> guard(upload_wait_lock_);
            upload_running_ = false;
            upload_cmd_ = VK_NULL_HANDLE;
        }
        upload_work_.notify_all();
        upload_thread_.join();
    }
    // Jobs never recorded still own their textures' first contents: drop them with their memory.
    std::lock_guard<std::mutex> guard(upload_queue_lock_);
    for (UploadJob& job : upload_in_flight_) vmaDestroyBuffer(allocator_, job.staging, job.allocation);
    for (UploadJob& job : upload_queue_) vmaDestroyBuffer(allocator_, job.staging, job.allocation);
    for (auto& entry : pending_pixels_) {
        vmaUnmapMemory(allocator_, entry.second.allocation);
        vmaDestroyBuffer(allocator_, entry.second.buffer, entry.second.allocation);
    }
    upload_in_flight_.clear();
    upload_queue_.clear();
    pending_pixels_.clear();
}

void RendererImplementationVulkan::GetUploadCounts(uint32_t* queued, uint32_t* in_flight, uint32_t* pending_pixels) {
    std::lock_guard<std::mutex> guard(upload_queue_lock_);
    *queued = static_cast<uint32_t>(upload_queue_.size());
    *in_flight = static_cast<uint32_t>(upload_in_flight_.size());
    *pending_pixels = static_cast<uint32_t>(pending_pixels_.size());
}
