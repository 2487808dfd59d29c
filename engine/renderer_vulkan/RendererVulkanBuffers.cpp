// Buffers and draws of the Vulkan renderer: buffers live in host-visible memory and keep several
// versions, so that the CPU can refill one while the GPU still reads an older one; the two draw
// operations turn the current state into pipeline, descriptor-set and draw commands.
#include "renderer_vulkan/RendererImplementationVulkan.h"

#include "renderer_vulkan/RendererVulkanErrors.h"

#include <string.h>

namespace {

// Stamp of a version no draw has used yet: free for any lock.
const uint64_t kNeverUsed = ~0ull;
const VkDeviceSize kEmptyUniformSize = 256;

// Gives null both for a null handle and for one whose backend is null, so callers need a single
// test.
vq_vk_buffer_t* Backend(const vq_renderer_buffer_t* buffer) {
    return buffer ? static_cast<vq_vk_buffer_t*>(buffer->backend) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Buffers
// ---------------------------------------------------------------------------------------------

bool RendererImplementationVulkan::MakeBufferVersion(vq_vk_buffer_t* b) {
    // Vulkan forbids zero-sized buffers. A handle of size 0 therefore gets no version: LockBuffer
    // returns null for it, and draws using it are skipped.
    if (b->record.size == 0) return false;
    VkBufferCreateInfo info = {VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    info.size = b->record.size;
    switch (b->record.kind) {
        case VQ_BUFFER_CONSTANT:
            info.usage = VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT;
            break;
        case VQ_BUFFER_INDEX:
            info.usage = VK_BUFFER_USAGE_INDEX_BUFFER_BIT;
            break;
        case VQ_BUFFER_VERTEX:
            info.usage = VK_BUFFER_USAGE_VERTEX_BUFFER_BIT;
            break;
        default:
            // Vulkan needs some usage; a copy source lets nothing draw from it.
            info.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
            break;
    }
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    VmaAllocationCreateInfo memory = {};
    // VMA gives this usage host-visible, host-coherent memory, which is why LockBuffer can map it
    // and UnlockBuffer needs no flush.
    memory.usage = VMA_MEMORY_USAGE_CPU_ONLY;
    vq_vk_buffer_version_t version = {};
    version.stamp = kNeverUsed;
    VkResult result = vmaCreateBuffer(allocator_, &info, &memory, &version.buffer, &version.allocation, nullptr);
    if (result != VK_SUCCESS) {
        VQ_Vulkan_Report(VQ_VKERR_CREATE_BUFFER, result);
        return false;
    }
    // Growing the vector can move its elements, so the current version is kept as an index; don't
    // hold a reference into versions across this call.
    b->versions.push_back(version);
    buffer_versions_created_++;
    return true;
}

// The returned handle is the record embedded in the backend object, so the renderer owns it and
// callers must give it back through ReleaseBuffer rather than free it. No GPU memory is made until
// the first lock; without initial data, current stays -1 and draws treat the buffer as never
// filled.
vq_renderer_buffer_t* RendererImplementationVulkan::CreateBuffer(uint32_t size, uint32_t kind, uint32_t user0,
                                                                 uint32_t user1, const void* initial) {
    if (device_ == VK_NULL_HANDLE) return nullptr;
    vq_vk_buffer_t* b = new vq_vk_buffer_t();
    b->record.size = size;
    b->record.kind = kind;
    b->record.user0 = user0;
    b->record.user1 = user1;
    b->record.backend = b;
    b->current = -1;
    b->stamp = 0;
    b->reported_empty = false;
    buffers_alive_++;
    if (initial) CommitBuffer(&b->record, initial);
    return &b->record;
}

// Replaces the whole contents by way of a lock, so data must hold at least buffer->size bytes.
// Null data counts as success and leaves the current version alone.
bool RendererImplementationVulkan::CommitBuffer(vq_renderer_buffer_t* buffer, const void* data) {
    if (!Backend(buffer)) return false;
    if (!data) return true;
    void* pointer = LockBuffer(buffer);
    if (!pointer) return false;
    memcpy(pointer, data, buffer->size);
    UnlockBuffer(buffer);
    return true;
}

// Picks the version to refill and makes it current. Earlier contents are not carried over, so the
// caller has to write everything that later draws will read. Versions are reused where possible; a
// new one is added when every existing one may still be read by the GPU, for example when the
// buffer is filled and drawn several times in one frame.
void* RendererImplementationVulkan::LockBuffer(vq_renderer_buffer_t* buffer) {
    vq_vk_buffer_t* b = Backend(buffer);
    if (!b || device_ == VK_NULL_HANDLE) return nullptr;
    // Free are the versions never drawn and those last used by a frame whose fence BeginFrame
    // has already waited for; the counter raised at EndFrame would hand out a version that the
    // frame just submitted still reads.
    uint64_t safe = GetSafeClock();
    int32_t taken = -1;
    for (size_t i = 0; i < b->versions.size() && taken < 0; i++) {
        const vq_vk_buffer_version_t& v = b->versions[i];
        // A version drawn in frame 10 becomes free once the safe clock reaches 13; at 12 it is
        // passed over. The kNeverUsed test must come first, because adding 3 to that stamp wraps
        // round to 2.
        if (v.stamp == kNeverUsed || v.stamp + 3 <= safe) taken = static_cast<int32_t>(i);
    }
    if (taken < 0) {
        // On failure current is untouched, so later draws go on using the contents filled before.
        if (!MakeBufferVersion(b)) return nullptr;
        taken = static_cast<int32_t>(b->versions.size() - 1);
    }
    b->current = taken;
    b->versions[taken].written = ++buffer_write_serial_;
    void* pointer = nullptr;
    VkResult result = vmaMapMemory(allocator_, b->versions[taken].allocation, &pointer);
    if (result != VK_SUCCESS) {
        VQ_Vulkan_Report(VQ_VKERR_MAP_MEMORY, result);
        return nullptr;
    }
    return pointer;
}

// Unmaps whichever version is current. Pair each lock with its unlock before locking the same
// buffer again, since another lock may move current to a different version.
void RendererImplementationVulkan::UnlockBuffer(vq_renderer_buffer_t* buffer) {
    vq_vk_buffer_t* b = Backend(buffer);
    if (!b || b->current < 0) return;
    vmaUnmapMemory(allocator_, b->versions[b->current].allocation);
}

// Only queues the buffer, together with the frame that last drew it, because submitted commands
// may still read its versions. A buffer no draw has used carries stamp 0. The mutex guards the
// deferred_ list.
void RendererImplementationVulkan::ReleaseBuffer(vq_renderer_buffer_t* buffer) {
    vq_vk_buffer_t* b = Backend(buffer);
    if (!b) return;
    std::lock_guard<std::mutex> guard(resource_lock_);
    deferred_.push_back({b->stamp.load(), VK_NULL_HANDLE, nullptr, b});
}

// Destroys the versions at once, so the GPU must be done with all of them. Deleting b also frees
// the record that callers hold as their handle.
void RendererImplementationVulkan::DestroyBuffer(vq_vk_buffer_t* b) {
    for (vq_vk_buffer_version_t& v : b->versions) vmaDestroyBuffer(allocator_, v.buffer, v.allocation);
    delete b;
    buffers_alive_--;
}

uint32_t RendererImplementationVulkan::GetBufferVersionCount(const vq_renderer_buffer_t* buffer) const {
    vq_vk_buffer_t* b = Backend(buffer);
    return b ? static_cast<uint32_t>(b->versions.size()) : 0;
}

// The result can change with each lock, so don't keep it across one. It is null until the buffer
// has first been locked.
VkBuffer RendererImplementationVulkan::GetBufferCurrentVersion(const vq_renderer_buffer_t* buffer) const {
    vq_vk_buffer_t* b = Backend(buffer);
    return b && b->current >= 0 ? b->versions[b->current].buffer : VK_NULL_HANDLE;
}

// ---------------------------------------------------------------------------------------------
// Draws
// ---------------------------------------------------------------------------------------------

void RendererImplementationVulkan::Draw(vq_renderer_buffer_t* vertices, vq_renderer_buffer_t* indices,
                                        uint32_t index_count) {
    // The state word is the key for FindPipeline and persists between calls, so both entry points
    // must set bit 58 their own way before DrawCommon. Both end in an indexed draw; this one has a
    // single instance.
    pipeline_state_word_ &= ~(1ull << 58);
    DrawCommon(vertices, indices, index_count, 1);
}

void RendererImplementationVulkan::DrawIndexed(vq_renderer_buffer_t* vertices, vq_renderer_buffer_t* indices,
                                               uint32_t index_count, uint32_t instance_count) {
    pipeline_state_word_ |= 1ull << 58;
    DrawCommon(vertices, indices, index_count, instance_count);
}

// Fills the shader's own constant slots, gathers what all eight slots hold, then writes and binds
// a descriptor set where needed; n is the current frame number. False tells DrawCommon to skip the
// draw.
bool RendererImplementationVulkan::BindConstants(PipelineSet&, VkPipelineLayout layout, uint64_t n) {
    FrameContext& c = *context_;
    vq_shader_t* shader = current_shader_;
    vq_vk_program_t* program = static_cast<vq_vk_program_t*>(shader->program);

    // The shader's own constant blocks: copied into the ring once a frame unless they change.
    const ShaderTool::ConstantBlock& pixel = shader->pixel_constants;
    const ShaderTool::ConstantBlock& vertex = shader->vertex_constants;
    bool has_pixel = pixel.values && pixel.totalSize > 0;
    bool has_vertex = vertex.values && vertex.totalSize > 0;
    if (has_pixel || has_vertex) {
        // The pixel block takes slot 7 and pushes the vertex block to 6; a shader with vertex
        // constants alone has them in 7. These slots replace anything bound there before.
        int32_t vertex_slot = has_pixel ? 6 : 7;
        bool clean = (shader->flags & VQ_SHADER_FLAG_CONSTANTS_CLEAN) != 0;
        // Both tests are needed: unchanged constants are still copied again in a new frame, since
        // the remembered chunk belongs to the frame that allocated it. Within one frame, drawing
        // shaders A, B, A lets B overwrite the slots, and the third draw restores A's from the
        // program without another copy.
        if (program->uploaded_frame == static_cast<int64_t>(n) && clean) {
            if (has_pixel)
                c.slots[7] = {nullptr, program->pixel_ring_buffer, program->pixel_offset,
                              static_cast<uint32_t>(pixel.totalSize)};
            if (has_vertex)
                c.slots[vertex_slot] = {nullptr, program->vertex_ring_buffer, program->vertex_offset,
                                        static_cast<uint32_t>(vertex.totalSize)};
        } else {
            if (has_pixel) {
                // The allocation also fills c.slots[7], from which the ring buffer and offset are
                // read just below. If it fails, uploaded_frame and the clean flag are not updated,
                // so the next draw tries the upload again.
                void* p = AllocateTemporaryConstantBuffer(static_cast<uint32_t>(pixel.totalSize), 7);
                if (!p) return false;
                memcpy(p, pixel.values, static_cast<size_t>(pixel.totalSize));
                program->pixel_ring_buffer = c.slots[7].ring_buffer;
                program->pixel_offset = c.slots[7].offset;
                stats_.constant_blocks_uploaded++;
            }
            if (has_vertex) {
                void* p = AllocateTemporaryConstantBuffer(static_cast<uint32_t>(vertex.totalSize), vertex_slot);
                if (!p) return false;
                memcpy(p, vertex.values, static_cast<size_t>(vertex.totalSize));
                program->vertex_ring_buffer = c.slots[vertex_slot].ring_buffer;
                program->vertex_offset = c.slots[vertex_slot].offset;
                stats_.constant_blocks_uploaded++;
            }
            program->uploaded_frame = static_cast<int64_t>(n);
            shader->flags |= VQ_SHADER_FLAG_CONSTANTS_CLEAN;
        }
    }

    // What each slot holds now: a persistent buffer's current version or a ring chunk.
    VkBuffer buffers[8] = {};
    VkDeviceSize ranges[8] = {};
    uint32_t offsets[8] = {};
    bool any = false;
    // Made on first need and kept. The handle is set back to null on failure so that a later draw
    // tries again.
    if (empty_uniform_ == VK_NULL_HANDLE) {
        VkBufferCreateInfo info = {VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
        info.size = kEmptyUniformSize;
        info.usage = VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT;
        info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
        VmaAllocationCreateInfo memory = {};
        memory.usage = VMA_MEMORY_USAGE_GPU_ONLY;
        VkResult result =
            vmaCreateBuffer(allocator_, &info, &memory, &empty_uniform_, &empty_uniform_allocation_, nullptr);
        if (result != VK_SUCCESS) {
            empty_uniform_ = VK_NULL_HANDLE;
            VQ_Vulkan_Report(VQ_VKERR_CREATE_BUFFER, result, "UniformManager");
            return false;
        }
    }
    for (uint32_t i = 0; i < 8; i++) {
        const ConstantSlot& slot = c.slots[i];
        if (slot.persistent) {
            vq_vk_buffer_t* b = Backend(slot.persistent);
            // A persistent buffer that was never filled leaves its slot null, and the slot then
            // gets the empty uniform buffer instead of stopping the draw.
            if (!b || b->current < 0) continue;
            vq_vk_buffer_version_t& v = b->versions[b->current];
            // The version stamp keeps LockBuffer from refilling memory this frame reads; the
            // buffer stamp is what ReleaseBuffer queues.
            v.stamp = n;
            b->stamp = n;
            buffers[i] = v.buffer;
            ranges[i] = b->record.size;
        } else if (slot.ring_buffer != VK_NULL_HANDLE) {
            buffers[i] = slot.ring_buffer;
            ranges[i] = VQ_Vulkan_RingConstantRange(slot.size, max_constant_buffer_size_);
            // Offsets stay out of the comparison that decides on a new set. Two draws whose chunks
            // lie at 0 and 256 of the same ring buffer, with equal ranges, share one set and
            // differ only in the offsets passed at bind time.
            offsets[i] = slot.offset;
        }
        any = any || buffers[i] != VK_NULL_HANDLE;
    }
    // The set is rewritten when any slot's buffer or range changed, including a persistent buffer
    // that was locked again and now reads another version.
    if (any && (c.uniform_set == VK_NULL_HANDLE || memcmp(buffers, c.uniform_buffers, sizeof(buffers)) != 0 ||
                memcmp(ranges, c.uniform_ranges, sizeof(ranges)) != 0)) {
        // A fresh set is taken instead of updating the present one, because draws already recorded
        // in this command buffer may refer to it.
        VkDescriptorSet set = TakeDescriptorSet(c.descriptors[2]);
        if (set == VK_NULL_HANDLE) return false;
        VkDescriptorBufferInfo infos[8];
        VkWriteDescriptorSet writes[8];
        uint32_t count = 0;
        for (uint32_t i = 0; i < 8; i++) {
            if (buffers[i] == VK_NULL_HANDLE)
                infos[count] = {empty_uniform_, 0, kEmptyUniformSize};
            else
                infos[count] = {buffers[i], 0, ranges[i]};
            // All eight bindings are written each time, since a new set starts with undefined
            // descriptors. The descriptor offset stays 0, as the dynamic offset is added to it.
            writes[count] = {VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
            writes[count].dstSet = set;
            writes[count].dstBinding = i;
            writes[count].descriptorCount = 1;
            writes[count].descriptorType = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC;
            writes[count].pBufferInfo = &infos[count];
            count++;
        }
        vkd_.vkUpdateDescriptorSets(device_, count, writes, 0, nullptr);
        stats_.descriptor_writes += count;
        stats_.uniform_sets_written++;
        memcpy(c.uniform_buffers, buffers, sizeof(buffers));
        memcpy(c.uniform_ranges, ranges, sizeof(ranges));
        c.uniform_set = set;
    }
    // Bound again only when the set or an offset changed: the binding outlives draws and passes.
    if (c.uniform_set != VK_NULL_HANDLE &&
        (c.uniform_set != bound_uniform_set_ || memcmp(offsets, bound_uniform_offsets_, sizeof(offsets)) != 0)) {
        // Vulkan takes one dynamic offset per dynamic descriptor, in binding order, so the count
        // of 8 and the order of offsets must match the layout.
        vkd_.vkCmdBindDescriptorSets(c.main, VK_PIPELINE_BIND_POINT_GRAPHICS, layout, 0, 1, &c.uniform_set, 8, offsets);
        bound_uniform_set_ = c.uniform_set;
        memcpy(bound_uniform_offsets_, offsets, sizeof(offsets));
    }
    return true;
}

// Checks come first, then stamping, then the pipeline, constants and textures, and last the draw
// itself. Any failure on the way drops this one draw and leaves the frame recording.
void RendererImplementationVulkan::DrawCommon(vq_renderer_buffer_t* vertices, vq_renderer_buffer_t* indices,
                                              uint32_t index_count, uint32_t instance_count) {
    // These early exits are not counted in draws_skipped, unlike the ones below.
    if (!context_ || !context_->recording || (pass_extent_.width == 0 && pass_extent_.height == 0)) return;
    FrameContext& c = *context_;
    uint64_t n = frame_counter_.load();
    vq_vk_buffer_t* vb = Backend(vertices);
    vq_vk_buffer_t* ib = Backend(indices);
    // A buffer that was never filled has nothing to draw from.
    for (vq_vk_buffer_t* b : {vb, ib}) {
        if (b && b->current >= 0) continue;
        // Logged once per buffer, and once per renderer for a missing buffer, so a draw repeated
        // every frame doesn't flood the log; the skip is counted each time.
        if (b && !b->reported_empty) {
            b->reported_empty = true;
            VQ_Vulkan_Log(2, "Vulkan renderer - a draw used a buffer that was never filled; the draw is skipped.");
        } else if (!b && !null_buffer_reported_) {
            null_buffer_reported_ = true;
            VQ_Vulkan_Log(2, "Vulkan renderer - a draw had no vertex or index buffer; the draw is skipped.");
        }
        stats_.draws_skipped++;
        return;
    }
    vq_vk_program_t* program = current_shader_ ? static_cast<vq_vk_program_t*>(current_shader_->program) : nullptr;
    if (!program || program->set_index >= pipeline_sets_.size() ||
        pipeline_sets_[program->set_index].base == VK_NULL_HANDLE) {
        stats_.draws_skipped++;
        return;
    }
    PipelineSet& set = pipeline_sets_[program->set_index];
    set.stamp = n;

    vq_vk_buffer_version_t& vv = vb->versions[vb->current];
    vq_vk_buffer_version_t& iv = ib->versions[ib->current];
    // Stamped before the steps that can fail, so a draw skipped further down still marks its
    // buffers as used; that merely delays their reuse.
    vv.stamp = iv.stamp = n;
    vb->stamp = ib->stamp = n;

    VkPipeline pipeline = FindPipeline(set, pipeline_state_word_);
    if (pipeline == VK_NULL_HANDLE || !BindConstants(set, set.layout, n) ||
        (program->texture_count > 0 && !BindTextureSets(set, program->texture_count, n))) {
        stats_.draws_skipped++;
        return;
    }
    // Binds are issued only on change. Refilling a buffer that was just drawn switches it to
    // another VkBuffer, so this comparison notices new contents too. A command buffer begins with
    // nothing bound, so the bound_ fields hold only for the one being recorded.
    if (vv.buffer != bound_vertex_buffer_) {
        VkDeviceSize offset = 0;
        vkd_.vkCmdBindVertexBuffers(c.main, 0, 1, &vv.buffer, &offset);
        bound_vertex_buffer_ = vv.buffer;
    }
    if (iv.buffer != bound_index_buffer_) {
        // Indices are 16 bits wide, so index data must be packed two bytes apiece.
        vkd_.vkCmdBindIndexBuffer(c.main, iv.buffer, 0, VK_INDEX_TYPE_UINT16);
        bound_index_buffer_ = iv.buffer;
    }
    if (pipeline != bound_pipeline_) {
        vkd_.vkCmdBindPipeline(c.main, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
        bound_pipeline_ = pipeline;
    }
    last_draw_pipeline_ = pipeline;
    StillRecordDraw(vb, ib, index_count, instance_count, program->texture_count, set.stride);
    // First index, vertex offset and first instance are all 0, so each draw reads from the start
    // of its buffers.
    vkd_.vkCmdDrawIndexed(c.main, index_count, instance_count, 0, 0, 0);
    stats_.draws++;
    if (report_on_) ReportDraw(index_count, instance_count);
}
