/*
 * Creates, fills, maps and frees vertex, index and constant buffers through one shared buffer
 * manager. Each public buffer is a small heap record that owns one renderer buffer; creation makes
 * the renderer buffer first and then the record, and freeing undoes both. Data gets in either at
 * creation, by a set call that maps, copies and unmaps, or by a lock that leaves the memory in
 * `mapped` until the matching unlock. Without a manager, creation and locking fail, while the draw
 * check answers true.
 */
#include "graphics/GraphicsBuffers.h"

#include <stdlib.h>
#include <string.h>

#include <mutex>

#include "core/Log.h"
#include "graphics/GraphicsContext.h"
#include "renderer_vulkan/BufferManager.h"
#include "renderer_vulkan/RendererImplementation.h"

namespace {

// Made by renderer start-up, destroyed by its shutdown. The pointer itself is guarded by its own
// mutex so that loader threads never see a manager that is being destroyed.
std::recursive_mutex g_manager_mutex;
// Null before start-up and after shutdown, so it is tested before each use.
Graphics::BufferManager* g_manager = nullptr;

// Takes the pointer mutex before the manager's own lock and lets go in reverse. The mutex stays
// held for the whole scope, so no other thread can replace the manager between Lock and Unlock. It
// is recursive because a thread inside may call functions such as VQG_CreateBuffer that take it
// again.
struct ManagerLock {
    ManagerLock() {
        g_manager_mutex.lock();
        if (g_manager) g_manager->Lock();
    }
    ~ManagerLock() {
        if (g_manager) g_manager->Unlock();
        g_manager_mutex.unlock();
    }
};

// Vertex, index and constant buffer records share the lock rule: the renderer buffer's memory
// becomes the record's `mapped` pointer until the unlock.
template <typename Record>
int LockRecord(Record* record) {
    if (!record) return 0;
    ManagerLock lock;
    void* mapped = VQG_LockBuffer(record->buffer);
    if (!mapped) return 0;
    // The manager lock ends with this function, but the mapping lasts until UnlockRecord. On
    // failure `mapped` keeps its former value.
    record->mapped = mapped;
    return 1;
}

template <typename Record>
void UnlockRecord(Record* record) {
    if (!record) return;
    ManagerLock lock;
    // Cleared before the unmap, so the record does not offer memory that is already gone.
    record->mapped = nullptr;
    VQG_UnlockBuffer(record->buffer);
}

}  // namespace

// Bytes per vertex: 100 vertices of format 15 take 3600 bytes. A format without a case is sized at
// 24, so a new layout of another size needs its own case here.
uint32_t VQG_VertexStride(uint32_t format) {
    switch (format) {
        case 1:
            return 12;
        case 15:
            return 36;
        case 47:
            return 48;
        case 111:
            return 60;
        case 385:
            return 32;
        case 391:
            return 44;
        case 399:
            return 56;
        case 431:
            return 68;
        case 495:
            return 80;
        default:
            return 24;
    }
}

void VQG_CreateBufferManager(RendererImplementation* renderer) {
    std::lock_guard<std::recursive_mutex> lock(g_manager_mutex);
    // An earlier manager is deleted first; with a null renderer none takes its place.
    delete g_manager;
    g_manager = renderer ? Graphics::BufferManager::Create(renderer) : nullptr;
}

void VQG_DestroyBufferManager(void) {
    std::lock_guard<std::recursive_mutex> lock(g_manager_mutex);
    delete g_manager;
    g_manager = nullptr;
}

void VQG_BufferManagerFrame(void) {
    std::lock_guard<std::recursive_mutex> lock(g_manager_mutex);
    if (g_manager) g_manager->Update();
}

// Each call needs one VQG_UnlockBufferManager on the same thread, as a recursive mutex can be
// unlocked only by its owner. Other threads cannot create or destroy the manager in between.
void VQG_LockBufferManager(void) {
    g_manager_mutex.lock();
    if (g_manager) g_manager->Lock();
}

void VQG_UnlockBufferManager(void) {
    if (g_manager) g_manager->Unlock();
    g_manager_mutex.unlock();
}

vq_renderer_buffer_t* VQG_CreateBuffer(uint64_t size, uint32_t kind, uint32_t usage, const void* data,
                                       uint32_t format) {
    // The limit is tested on the 64-bit size, before the cast narrows it.
    if (size == 0 || size > VQ_GRAPHICS_MAX_BUFFER_BYTES) return nullptr;
    std::lock_guard<std::recursive_mutex> lock(g_manager_mutex);
    if (!g_manager) return nullptr;
    return g_manager->CreateBuffer((uint32_t)size, kind, usage, data, format);
}

// This and the next two functions take no lock themselves: the caller holds ManagerLock or
// VQG_LockBufferManager around them.
void VQG_ReleaseBuffer(vq_renderer_buffer_t* buffer) {
    if (buffer && g_manager) g_manager->ReleaseBuffer(buffer);
}

void* VQG_LockBuffer(vq_renderer_buffer_t* buffer) {
    if (!buffer || !g_manager) return nullptr;
    return g_manager->LockBuffer(buffer);
}

void VQG_UnlockBuffer(vq_renderer_buffer_t* buffer) {
    if (buffer && g_manager) g_manager->UnlockBuffer(buffer);
}

bool VQG_BuffersReadyForDrawing(vq_renderer_buffer_t* vertices, vq_renderer_buffer_t* indices) {
    std::lock_guard<std::recursive_mutex> lock(g_manager_mutex);
    // With no manager there is nothing to prepare, and the answer is true.
    return !g_manager || g_manager->PrepareForDraw(vertices, indices);
}

// ---- Vertex and index buffers -------------------------------------------------------------------

vq_vertex_buffer_t* VQ_Graphics_CreateVertexBuffer(uint32_t format, const void* data, uint32_t count, uint32_t usage) {
    // Multiplied in 64 bits: 100000000 vertices of 60 bytes are 6000000000, which would wrap to
    // 1705032704 in 32 bits and could pass the limit.
    uint64_t bytes = (uint64_t)count * VQG_VertexStride(format);
    if (count == 0 || bytes > VQ_GRAPHICS_MAX_BUFFER_BYTES) {
        VQG_ReportBadArgument("VQ_Graphics_CreateVertexBuffer", "%u vertices of format %u are refused.", count, format);
        return nullptr;
    }
    vq_renderer_buffer_t* buffer = VQG_CreateBuffer(bytes, VQ_BUFFER_VERTEX, usage, data, format);
    if (!buffer) return nullptr;
    vq_vertex_buffer_t* record = (vq_vertex_buffer_t*)calloc(1, sizeof(vq_vertex_buffer_t));
    if (!record) {
        // The renderer buffer has no owner yet, so it is released here or it would leak.
        ManagerLock lock;
        VQG_ReleaseBuffer(buffer);
        return nullptr;
    }
    record->count = count;
    record->format = format;
    record->buffer = buffer;
    return record;
}

vq_index_buffer_t* VQ_Graphics_CreateIndexBuffer(const void* data, uint32_t count, uint32_t usage) {
    // Indices are 16-bit, so 6 of them take 12 bytes.
    uint64_t bytes = (uint64_t)count * 2;
    if (count == 0 || bytes > VQ_GRAPHICS_MAX_BUFFER_BYTES) {
        VQG_ReportBadArgument("VQ_Graphics_CreateIndexBuffer", "%u indices are refused.", count);
        return nullptr;
    }
    vq_renderer_buffer_t* buffer = VQG_CreateBuffer(bytes, VQ_BUFFER_INDEX, usage, data, 1);
    if (!buffer) return nullptr;
    vq_index_buffer_t* record = (vq_index_buffer_t*)calloc(1, sizeof(vq_index_buffer_t));
    if (!record) {
        ManagerLock lock;
        VQG_ReleaseBuffer(buffer);
        return nullptr;
    }
    record->count = count;
    record->buffer = buffer;
    return record;
}

// Map, copy at most the buffer's size, unmap. 1 when mapped.
static int SetBufferData(vq_renderer_buffer_t* buffer, const void* data, uint32_t bytes) {
    if (!buffer || (!data && bytes)) return 0;
    // Held across map, copy and unmap, unlike the record locks, which return with the buffer still
    // mapped.
    ManagerLock lock;
    void* mapped = VQG_LockBuffer(buffer);
    if (!mapped) return 0;
    // Surplus input is dropped without a failure: 100 bytes for a 64-byte buffer copy the first 64
    // and still return 1.
    memcpy(mapped, data, bytes < buffer->size ? bytes : buffer->size);
    VQG_UnlockBuffer(buffer);
    return 1;
}

int VQ_Graphics_LockVertexBuffer(vq_vertex_buffer_t* buffer) { return LockRecord(buffer); }

int VQ_Graphics_LockIndexBuffer(vq_index_buffer_t* buffer) { return LockRecord(buffer); }

void VQ_Graphics_UnlockVertexBuffer(vq_vertex_buffer_t* buffer) { UnlockRecord(buffer); }

void VQ_Graphics_UnlockIndexBuffer(vq_index_buffer_t* buffer) { UnlockRecord(buffer); }

int VQ_Graphics_SetVertexBufferData(vq_vertex_buffer_t* buffer, const void* data, uint32_t bytes) {
    return buffer ? SetBufferData(buffer->buffer, data, bytes) : 0;
}

int VQ_Graphics_SetIndexBufferData(vq_index_buffer_t* buffer, const void* data, uint32_t bytes) {
    return buffer ? SetBufferData(buffer->buffer, data, bytes) : 0;
}

void VQ_Graphics_FreeVertexBuffer(vq_vertex_buffer_t* buffer) {
    if (!buffer) return;
    // Needed because VQG_ReleaseBuffer does not lock. The record is freed too, so the caller's
    // pointer is dead afterwards.
    ManagerLock lock;
    VQG_ReleaseBuffer(buffer->buffer);
    free(buffer);
}

void VQ_Graphics_FreeIndexBuffer(vq_index_buffer_t* buffer) {
    if (!buffer) return;
    ManagerLock lock;
    VQG_ReleaseBuffer(buffer->buffer);
    free(buffer);
}

// ---- Constant buffers ---------------------------------------------------------------------------

vq_constant_buffer_t* VQ_Graphics_CreateConstantBuffer(uint32_t size, uint32_t usage, const void* data) {
    RendererImplementation* renderer = VQG_GetRenderer();
    // Without a renderer the maximum is 0, so every size above 0 is refused with the popup. Size 0
    // passes this test and is turned down by VQG_CreateBuffer.
    uint32_t maximum = renderer ? renderer->GetMaximumConstantBufferSize() : 0;
    if (size > maximum) {
        VQ_Popup(2, "Can't create a constant buffer with size greater than the maximum size (%u bytes).", maximum);
        return nullptr;
    }
    vq_renderer_buffer_t* buffer = VQG_CreateBuffer(size, VQ_BUFFER_CONSTANT, usage, data, 1);
    if (!buffer) return nullptr;
    vq_constant_buffer_t* record = (vq_constant_buffer_t*)calloc(1, sizeof(vq_constant_buffer_t));
    if (!record) {
        ManagerLock lock;
        VQG_ReleaseBuffer(buffer);
        return nullptr;
    }
    record->buffer = buffer;
    return record;
}

int VQ_Graphics_LockConstantBuffer(vq_constant_buffer_t* buffer) { return LockRecord(buffer); }

void VQ_Graphics_UnlockConstantBuffer(vq_constant_buffer_t* buffer) { UnlockRecord(buffer); }

int VQ_Graphics_SetConstantBufferData(vq_constant_buffer_t* buffer, const void* data, uint32_t bytes) {
    return buffer ? SetBufferData(buffer->buffer, data, bytes) : 0;
}

void VQ_Graphics_FreeConstantBuffer(vq_constant_buffer_t* buffer) {
    if (!buffer) return;
    ManagerLock lock;
    VQG_ReleaseBuffer(buffer->buffer);
    free(buffer);
}
