// Buffer managers: the graphics front end creates, fills and releases GPU buffers only through
// one of these, which decides on which thread the renderer's buffer work happens. Renderers that
// can create, lock and release buffers on any thread get BufferManagerMultithreaded (a thin
// pass-through); others get BufferManagerSimulatedMultithreaded, which hands other threads CPU
// copies and moves the GPU work to the main thread (or does it at once in its direct variant).
#pragma once

#include "renderer_vulkan/RendererImplementation.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace Graphics {

class BufferManager {
public:
    explicit BufferManager(RendererImplementation* renderer) : renderer_(renderer) {}
    BufferManager(const BufferManager&) = delete;
    BufferManager& operator=(const BufferManager&) = delete;
    virtual ~BufferManager() {}

    // Makes the manager the renderer's capabilities ask for (bits 2 and 4: multithreaded;
    // otherwise simulated, direct with bit 2). Never null.
    static BufferManager* Create(RendererImplementation* renderer);

    // Before each draw: false when either buffer's contents could not reach the GPU.
    virtual bool PrepareForDraw(vq_renderer_buffer_t* vertices, vq_renderer_buffer_t* indices) { return true; }
    // A buffer of `size` bytes and a kind (vq_buffer_kind_t), filled from `initial` when given;
    // `user0` and `user1` are the front end's values. Null when the renderer cannot make it.
    virtual vq_renderer_buffer_t* CreateBuffer(uint32_t size, uint32_t kind, uint32_t user0, const void* initial,
                                               uint32_t user1) = 0;
    // Once per frame on the main thread.
    virtual void Update() {}
    virtual void ReleaseBuffer(vq_renderer_buffer_t* buffer) = 0;
    // Writable pointer to the buffer's `size` bytes (until UnlockBuffer).
    virtual void* LockBuffer(vq_renderer_buffer_t* buffer) = 0;
    virtual void UnlockBuffer(vq_renderer_buffer_t* buffer) = 0;

    // The manager lock: the front end holds it around its own lock and release calls on shared
    // buffers. Recursive, so the manager may take it again inside.
    void Lock() { lock_.lock(); }
    void Unlock() { lock_.unlock(); }
    // Sum of the sizes of all buffers that exist on the GPU.
    uint64_t GetGpuByteCount() const { return gpu_bytes_.load(); }
    RendererImplementation* GetRenderer() const { return renderer_; }

protected:
    RendererImplementation* renderer_;
    std::recursive_mutex lock_;
    std::atomic<uint64_t> gpu_bytes_{0};
};

// Every call goes straight to the renderer on the calling thread.
class BufferManagerMultithreaded : public BufferManager {
public:
    explicit BufferManagerMultithreaded(RendererImplementation* renderer) : BufferManager(renderer) {}

    vq_renderer_buffer_t* CreateBuffer(uint32_t size, uint32_t kind, uint32_t user0, const void* initial,
                                       uint32_t user1) override;
    void ReleaseBuffer(vq_renderer_buffer_t* buffer) override;
    void* LockBuffer(vq_renderer_buffer_t* buffer) override;
    void UnlockBuffer(vq_renderer_buffer_t* buffer) override;
};

// GPU work only on the main thread (or on any thread with `direct`): other threads get CPU
// copies, which reach the GPU at the next Update or when the buffer is first drawn.
class BufferManagerSimulatedMultithreaded : public BufferManager {
public:
    BufferManagerSimulatedMultithreaded(RendererImplementation* renderer, bool direct)
        : BufferManager(renderer), direct_(direct) {}
    // Releases what other threads asked to release.
    ~BufferManagerSimulatedMultithreaded() override;

    bool PrepareForDraw(vq_renderer_buffer_t* vertices, vq_renderer_buffer_t* indices) override;
    vq_renderer_buffer_t* CreateBuffer(uint32_t size, uint32_t kind, uint32_t user0, const void* initial,
                                       uint32_t user1) override;
    void Update() override;
    void ReleaseBuffer(vq_renderer_buffer_t* buffer) override;
    void* LockBuffer(vq_renderer_buffer_t* buffer) override;
    void UnlockBuffer(vq_renderer_buffer_t* buffer) override;

    bool IsDirect() const { return direct_; }
    // Inspection: records waiting for the main thread.
    size_t GetPendingUploadCount();
    size_t GetPendingReleaseCount();

private:
    bool OnGpuThread() const;
    void RemovePendingUpload(vq_renderer_buffer_t* buffer);
    // Main-thread unlock: the CPU copy (if any) goes to the GPU.
    void UnlockOnMainThread(vq_renderer_buffer_t* buffer);
    // Moves a pending CPU copy to the GPU now; false when it could not.
    bool UploadPending(vq_renderer_buffer_t* buffer);
    bool Commit(vq_renderer_buffer_t* buffer, const void* data);
    void ReleaseNow(vq_renderer_buffer_t* buffer);

    bool direct_;
    std::vector<vq_renderer_buffer_t*> pending_release_;
    std::vector<vq_renderer_buffer_t*> pending_upload_;
};

}  // namespace Graphics
