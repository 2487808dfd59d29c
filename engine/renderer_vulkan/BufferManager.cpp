/*
 * Routes GPU buffer work either straight to the renderer on the calling thread, or through CPU
 * copies that wait for a thread allowed to touch the GPU. In the second scheme a worker's lock
 * returns heap memory, its unlock queues the record, and Update or PrepareForDraw later moves the
 * bytes across. Two fields on the record steer this: created says that GPU storage exists, and
 * upload_pending says that data is a heap copy the manager must free rather than a pointer from
 * the renderer. The two queues are guarded by the recursive lock_, and the byte counter follows
 * created.
 */
#include "renderer_vulkan/BufferManager.h"

#include "core/Threading.h"

#include <algorithm>
#include <stdlib.h>
#include <string.h>

namespace Graphics {

namespace {

// The CPU-copy flag is read by the main thread while loaders set it.
bool IsPending(const vq_renderer_buffer_t* buffer) {
    return __atomic_load_n(&buffer->upload_pending, __ATOMIC_ACQUIRE);
}
// The release store pairs with the acquire load in IsPending: a thread that sees the flag set also
// sees the data pointer written before it. Set data first, then the flag.
void SetPending(vq_renderer_buffer_t* buffer, bool pending) {
    __atomic_store_n(&buffer->upload_pending, pending ? 1 : 0, __ATOMIC_RELEASE);
}

// Must run before Commit, which adds buffer->size to the byte counter; the later copies and the
// subtraction on release rely on the same size.
void StoreValues(vq_renderer_buffer_t* buffer, uint32_t size, uint32_t kind, uint32_t user0, uint32_t user1) {
    buffer->size = size;
    buffer->kind = kind;
    buffer->user0 = user0;
    buffer->user1 = user1;
}

}  // namespace

BufferManager* BufferManager::Create(RendererImplementation* renderer) {
    uint32_t caps = renderer->GetThreadingCapabilities();
    // Creating alone is not enough for the pass-through manager. With the create bit but no lock
    // bit, the simulated manager runs in direct mode; with the lock bit alone, it is simulated and
    // not direct.
    bool create_anywhere = (caps & VQ_RENDERER_THREADING_CREATE_BUFFERS) != 0;
    if (create_anywhere && (caps & VQ_RENDERER_THREADING_LOCK_BUFFERS)) return new BufferManagerMultithreaded(renderer);
    return new BufferManagerSimulatedMultithreaded(renderer, create_anywhere);
}

// ---------------------------------------------------------------------------------------------
// Multithreaded: straight to the renderer
// ---------------------------------------------------------------------------------------------

vq_renderer_buffer_t* BufferManagerMultithreaded::CreateBuffer(uint32_t size, uint32_t kind, uint32_t user0,
                                                               const void* initial, uint32_t user1) {
    vq_renderer_buffer_t* buffer = renderer_->CreateBuffer(size, kind, user0, user1, initial);
    if (!buffer) return nullptr;
    StoreValues(buffer, size, kind, user0, user1);
    buffer->created = 1;
    gpu_bytes_ += size;
    return buffer;
}

void BufferManagerMultithreaded::ReleaseBuffer(vq_renderer_buffer_t* buffer) {
    if (!buffer) return;
    // The size is read before the renderer gets the record back, since the record must not be
    // touched after that.
    gpu_bytes_ -= buffer->size;
    renderer_->ReleaseBuffer(buffer);
}

void* BufferManagerMultithreaded::LockBuffer(vq_renderer_buffer_t* buffer) {
    if (!buffer) return nullptr;
    void* pointer = renderer_->LockBuffer(buffer);
    if (pointer) buffer->locked = 1;
    return pointer;
}

void BufferManagerMultithreaded::UnlockBuffer(vq_renderer_buffer_t* buffer) {
    if (!buffer) return;
    renderer_->UnlockBuffer(buffer);
    buffer->locked = 0;
}

// ---------------------------------------------------------------------------------------------
// Simulated: CPU copies off the main thread, GPU work on it
// ---------------------------------------------------------------------------------------------

BufferManagerSimulatedMultithreaded::~BufferManagerSimulatedMultithreaded() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // ReleaseNow edits only the upload queue, so walking pending_release_ here stays valid. The
    // renderer must still be alive at this point.
    for (vq_renderer_buffer_t* buffer : pending_release_) ReleaseNow(buffer);
    pending_release_.clear();
    pending_upload_.clear();
}

// LockBuffer does not use this test: even in direct mode, a worker that locks gets a CPU copy.
bool BufferManagerSimulatedMultithreaded::OnGpuThread() const { return direct_ || VQ_Threading_IsMainThread(); }

// Callers hold lock_. A buffer that is not queued is simply left alone.
void BufferManagerSimulatedMultithreaded::RemovePendingUpload(vq_renderer_buffer_t* buffer) {
    pending_upload_.erase(std::remove(pending_upload_.begin(), pending_upload_.end(), buffer), pending_upload_.end());
}

// Gives the record its GPU storage, with null data meaning no initial contents. On failure created
// stays 0 and nothing is counted, so a later ReleaseNow subtracts nothing.
bool BufferManagerSimulatedMultithreaded::Commit(vq_renderer_buffer_t* buffer, const void* data) {
    bool ok = renderer_->CommitBuffer(buffer, data);
    if (ok) {
        gpu_bytes_ += buffer->size;
        buffer->created = 1;
    }
    return ok;
}

vq_renderer_buffer_t* BufferManagerSimulatedMultithreaded::CreateBuffer(uint32_t size, uint32_t kind, uint32_t user0,
                                                                        const void* initial, uint32_t user1) {
    // The record only: the contents reach the GPU through CommitBuffer, on a thread that may.
    vq_renderer_buffer_t* buffer = renderer_->CreateBuffer(size, kind, user0, user1, nullptr);
    if (!buffer) return nullptr;
    StoreValues(buffer, size, kind, user0, user1);
    buffer->data = nullptr;
    buffer->locked = 0;
    buffer->created = 0;
    SetPending(buffer, false);
    // A worker that passes no initial data skips both branches: the record comes back with created
    // at 0, and a later lock or unlock leads to its Commit.
    if (OnGpuThread()) {
        if (!Commit(buffer, initial)) {
            renderer_->ReleaseBuffer(buffer);
            return nullptr;
        }
    } else if (initial) {
        // malloc(0) may return null, which would look like a failed allocation, so an empty buffer
        // still gets one byte.
        buffer->data = malloc(size ? size : 1);
        if (!buffer->data) {
            renderer_->ReleaseBuffer(buffer);
            return nullptr;
        }
        memcpy(buffer->data, initial, size);
        SetPending(buffer, true);
        // Waits for the main thread's next Update (or the first draw) to reach the GPU.
        std::lock_guard<std::recursive_mutex> guard(lock_);
        pending_upload_.push_back(buffer);
    }
    return buffer;
}

void* BufferManagerSimulatedMultithreaded::LockBuffer(vq_renderer_buffer_t* buffer) {
    if (!buffer) return nullptr;
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (!VQ_Threading_IsMainThread()) {
        // Taken off the queue so that Update does not upload the copy while the caller is still
        // writing; UnlockBuffer queues it again. A copy already pending is reused, so its earlier
        // bytes are kept.
        RemovePendingUpload(buffer);
        // A buffer already on the GPU has no CPU copy yet: the caller gets a fresh one, which
        // replaces the whole contents when it reaches the GPU.
        if (!IsPending(buffer) || !buffer->data) {
            buffer->data = calloc(1, buffer->size ? buffer->size : 1);
            if (!buffer->data) return nullptr;
            SetPending(buffer, true);
        }
        buffer->locked = 1;
        return buffer->data;
    }
    // An older CPU copy goes first, so that it is neither lost nor copied over newer contents.
    if (IsPending(buffer)) {
        RemovePendingUpload(buffer);
        UploadPending(buffer);
    }
    void* pointer = nullptr;
    // A record without GPU storage is committed empty first, because the renderer can only lock
    // what exists.
    if (buffer->created || Commit(buffer, nullptr)) pointer = renderer_->LockBuffer(buffer);
    if (pointer) {
        buffer->data = pointer;
    } else {
        // Fallback when the renderer gives no pointer: the caller writes to a zeroed heap copy,
        // and the flag tells the unlock to transfer and free it.
        buffer->data = calloc(1, buffer->size ? buffer->size : 1);
        if (!buffer->data) return nullptr;
        SetPending(buffer, true);
    }
    buffer->locked = 1;
    return buffer->data;
}

void BufferManagerSimulatedMultithreaded::UnlockOnMainThread(vq_renderer_buffer_t* buffer) {
    if (IsPending(buffer)) {
        void* pointer = renderer_->LockBuffer(buffer);
        if (pointer) memcpy(pointer, buffer->data, buffer->size);
        free(buffer->data);
        SetPending(buffer, false);
        if (pointer) renderer_->UnlockBuffer(buffer);
    } else {
        // With the flag clear, data is the renderer's own pointer, so it is unlocked and never
        // freed.
        renderer_->UnlockBuffer(buffer);
    }
    buffer->data = nullptr;
    buffer->locked = 0;
}

void BufferManagerSimulatedMultithreaded::UnlockBuffer(vq_renderer_buffer_t* buffer) {
    if (!buffer) return;
    std::lock_guard<std::recursive_mutex> guard(lock_);
    bool main = VQ_Threading_IsMainThread() != 0;
    // Example: a worker locks and unlocks a created 64-byte buffer. Neither of the first two
    // branches applies, even in direct mode, so the record is queued and the next Update copies
    // the 64 bytes. If it was not yet created, direct mode commits it here at once.
    if (buffer->created && main) {
        UnlockOnMainThread(buffer);
    } else if (!buffer->created && (main || direct_)) {
        Commit(buffer, buffer->data);
        if (IsPending(buffer)) free(buffer->data);
        buffer->data = nullptr;
        SetPending(buffer, false);
        buffer->locked = 0;
    } else if (std::find(pending_upload_.begin(), pending_upload_.end(), buffer) == pending_upload_.end()) {
        pending_upload_.push_back(buffer);
    }
}

// Returns true when there is nothing to move, so a queue entry whose copy has already gone is
// harmless. The copy is freed whatever the result.
bool BufferManagerSimulatedMultithreaded::UploadPending(vq_renderer_buffer_t* buffer) {
    if (!IsPending(buffer)) return true;
    bool ok;
    if (buffer->created) {
        void* pointer = renderer_->LockBuffer(buffer);
        if (pointer) {
            memcpy(pointer, buffer->data, buffer->size);
            renderer_->UnlockBuffer(buffer);
        }
        ok = pointer != nullptr;
    } else {
        ok = Commit(buffer, buffer->data);
    }
    free(buffer->data);
    buffer->data = nullptr;
    SetPending(buffer, false);
    buffer->locked = 0;
    return ok;
}

void BufferManagerSimulatedMultithreaded::ReleaseNow(vq_renderer_buffer_t* buffer) {
    // The record must leave the upload queue before it is released, or Update would later use a
    // dead pointer.
    RemovePendingUpload(buffer);
    if (IsPending(buffer)) free(buffer->data);
    buffer->data = nullptr;
    SetPending(buffer, false);
    if (buffer->created) gpu_bytes_ -= buffer->size;
    renderer_->ReleaseBuffer(buffer);
}

void BufferManagerSimulatedMultithreaded::ReleaseBuffer(vq_renderer_buffer_t* buffer) {
    if (!buffer) return;
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (OnGpuThread())
        ReleaseNow(buffer);
    else
        pending_release_.push_back(buffer);
}

void BufferManagerSimulatedMultithreaded::Update() {
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        // Releases run before uploads: ReleaseNow also drops the buffer from pending_upload_, so
        // no copy is spent on a buffer about to disappear.
        for (vq_renderer_buffer_t* buffer : pending_release_) ReleaseNow(buffer);
        pending_release_.clear();
    }
    std::lock_guard<std::recursive_mutex> guard(lock_);
    std::vector<vq_renderer_buffer_t*> uploads;
    uploads.swap(pending_upload_);
    for (vq_renderer_buffer_t* buffer : uploads) UploadPending(buffer);
}

bool BufferManagerSimulatedMultithreaded::PrepareForDraw(vq_renderer_buffer_t* vertices,
                                                         vq_renderer_buffer_t* indices) {
    // These checks take no lock, so the usual draw with nothing pending stays cheap. The flag is
    // tested again under the lock, because another thread may have changed it in between.
    bool vertices_pending = vertices && IsPending(vertices);
    bool indices_pending = indices && IsPending(indices);
    if (!vertices_pending && !indices_pending) return true;
    std::lock_guard<std::recursive_mutex> guard(lock_);
    bool ready = true;
    for (vq_renderer_buffer_t* buffer : {vertices, indices}) {
        if (!buffer || !IsPending(buffer)) continue;
        RemovePendingUpload(buffer);
        // UploadPending stands first so that && cannot skip it: if the vertices fail, the indices
        // are still uploaded and the result is false.
        ready = UploadPending(buffer) && ready;
    }
    return ready;
}

// Buffers a worker currently holds locked are not counted, since locking takes them off the queue.
size_t BufferManagerSimulatedMultithreaded::GetPendingUploadCount() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return pending_upload_.size();
}

size_t BufferManagerSimulatedMultithreaded::GetPendingReleaseCount() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return pending_release_.size();
}

}  // namespace Graphics
