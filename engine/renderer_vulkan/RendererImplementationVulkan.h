// The Vulkan back end of the renderer interface: instance, device and swapchain (or, without a
// window, three offscreen colour images and a depth image), three frame contexts used in turn,
// the per-frame constant ring and render targets.
#pragma once

#include "renderer_vulkan/RendererImplementation.h"
#include "renderer_vulkan/RendererVulkanChoices.h"
#include "renderer_vulkan/VulkanFunctions.h"
#include "renderer_vulkan/VulkanMemoryAllocator.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

// A texture object of this back end (the bitmap's `texture`).
struct vq_vk_texture_t {
    VkImage image;
    VmaAllocation allocation;
    VkImageView view;
    VkFormat format;
    uint32_t width, height;
    bool depth;
    bool sampled_depth;
    int32_t state;                // render-target layout state (0 never used, 1 colour, 3 depth, 6 shader read)
    std::atomic<uint64_t> stamp;  // frame counter of the last use (the upload worker writes it too)
    uint32_t levels;              // mip levels
    VkFramebuffer framebuffer;    // last framebuffer made with this texture first
    uint32_t id;
    char name[64];
};

// Counters the tests and tools read.
struct vq_vk_statistics_t {
    uint32_t framebuffers_alive;     // render-target framebuffers not yet destroyed
    uint32_t deferred_pending;       // items waiting in the release lists
    uint32_t constant_chunks[3];     // chunks each frame context owns
    uint32_t last_copy_count;        // chunk copies recorded by the last EndFrame
    uint32_t last_copy_sizes[8];     // their sizes in bytes
    uint32_t viewport_commands;      // vkCmdSetViewport recorded since Init
    uint32_t clear_commands;         // vkCmdClearAttachments recorded since Init
    uint32_t swapchain_recreations;  // since Init
    int64_t last_waited_frame;       // frame whose fence the last BeginFrame waited on (-1 none)
    uint32_t last_render_pass_key;   // key of the last render pass begun
};

class RendererImplementationVulkan : public RendererImplementation {
public:
    // Creates the instance. `window` is the host window the renderer will draw into (its
    // surface extensions are enabled); null draws offscreen. `application_name` is the program id.
    explicit RendererImplementationVulkan(const vq_host_window_t* window = nullptr,
                                          const char* application_name = nullptr);
    ~RendererImplementationVulkan() override;

    static const char* GetErrorText(uint32_t code);

    uint32_t GetThreadingCapabilities() override { return 7; }
    uint32_t GetMaximumConstantBufferSize() override { return max_constant_buffer_size_; }
    uint32_t GetMaximumTextureSize() override { return max_texture_size_; }
    const char* GetName() override { return "Vulkan"; }
    nString GetDeviceName() override { return nString(device_name_); }
    int32_t GetDisplayCount() override { return 1; }
    vq_display_info_t GetDisplayInfo(int32_t display) override;
    bool UsesRGBAByteOrder() override { return true; }
    bool UsesSwappedVertexColors() override { return false; }
    bool SupportsNonPowerOfTwoTextures() override { return true; }
    bool Init(const void* service_table, const vq_renderer_platform_t* platform,
              const vq_display_parameters_t* display) override;
    void PostInit() override {}
    bool Resize(int32_t width, int32_t height) override;
    void Shutdown() override;
    void SetViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height) override;
    bool SetRenderTargets(const vq_render_targets_t* set) override;
    bool CopyRenderTargetToPixels(vq_bitmap_t*, void*) override { return false; }
    bool IsFeatureSupported(const void* feature) override;
    vq_texture_lock_t LockTexturePixels(vq_bitmap_t* bitmap, int32_t width, int32_t height) override;
    void* CreateTextureFromPixels(vq_bitmap_t* bitmap, int32_t width, int32_t height, void* pixels, int32_t pitch,
                                  bool abandon) override;
    const char* GetNativeImageExtension() override { return etc2_ ? "ktx" : nullptr; }
    bool CreateTexture(vq_bitmap_t* bitmap) override;
    void ReleaseTexture(void* texture) override;
    uint32_t GetShaderLevel() override { return VQ_SHADER_LEVEL_SPIRV_DEFAULT; }
    uint32_t GetShaderTarget() override { return VQ_SHADER_TARGET_SPIRV; }
    vq_shader_t* CreateDefaultShader() override { return nullptr; }
    vq_shader_t* CreateDistanceFieldShader() override { return nullptr; }
    bool CreateShaderProgram(vq_shader_t*, const ShaderTool::ShaderDescription*, const ShaderCodeSet*) override {
        return false;
    }
    void DestroyShaderProgram(vq_shader_t*) override {}
    void SetShaderProgram(vq_shader_t*) override {}
    bool IsShaderProgramReady(vq_shader_t*) override { return true; }
    void BeginFrame(int32_t ignored) override;
    void OnFrameStarted() override {}
    void OnFrameFinishing() override {}
    bool EndFrame() override;
    void Clear(const float* color) override;
    void ClearColorAndDepth(const float* color, float depth) override;
    void ClearDepth(float depth) override;
    bool SetScissorRectangle(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void DisableScissorRectangle() override;
    void SetBlendMode(int32_t) override {}
    void SetSamplerFilter(int32_t, int32_t, int32_t, int32_t, bool) override {}
    void SetSamplerAddressMode(int32_t, int32_t, int32_t, int32_t) override {}
    void SetDepthTestEnable(bool) override {}
    void SetDepthCompareFunction(int32_t) override {}
    void SetDepthWriteEnable(bool) override {}
    void SetColorWriteEnable(bool) override {}
    void SetCullMode(int32_t) override {}
    void SetTextures(void* const*) override {}
    void Draw(vq_renderer_buffer_t*, vq_renderer_buffer_t*, uint32_t) override {}
    void DrawIndexed(vq_renderer_buffer_t*, vq_renderer_buffer_t*, uint32_t, uint32_t) override {}
    void* AllocateTemporaryConstantBuffer(uint32_t size, int32_t slot) override;
    void SetConstantBuffer(vq_renderer_buffer_t* buffer, int32_t slot) override;
    intptr_t BackendHook16(void*, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) override { return 0; }
    vq_renderer_buffer_t* CreateBuffer(uint32_t, uint32_t, uint32_t, uint32_t, const void*) override { return nullptr; }
    void ReleaseBuffer(vq_renderer_buffer_t*) override {}
    void* LockBuffer(vq_renderer_buffer_t*) override { return nullptr; }
    void UnlockBuffer(vq_renderer_buffer_t*) override {}
    intptr_t BackendHook11() override { return 0; }
    void BackendHook13(float) override {}
    void SetPresentInterval(int32_t interval) override;
    void SetTextureRegion(vq_bitmap_t* bitmap, int32_t x, int32_t y, int32_t width, int32_t height) override;
    bool NeedsFlushBeforeEndFrame() override { return false; }
    int32_t GetDisplayModes(int32_t display, vq_display_mode_t* modes, int32_t max) override;

    // --- Inspection (tools and tests) ---
    bool HasInstance() const { return instance_ != VK_NULL_HANDLE; }
    bool IsReady() const { return device_ != VK_NULL_HANDLE; }
    bool IsOffscreen() const { return offscreen_; }
    uint64_t GetFrameCounter() const { return frame_counter_.load(); }
    uint32_t GetFrameContextIndex() const { return frame_index_; }
    VkFormat GetSwapchainFormat() const { return swapchain_.surface_format.format; }
    VkFormat GetSwapchainDepthFormat() const { return swapchain_.depth_format; }
    VkPresentModeKHR GetPresentMode() const { return swapchain_.present_mode; }
    uint32_t GetSwapchainImageCount() const { return static_cast<uint32_t>(swapchain_.images.size()); }
    VkExtent2D GetSwapchainExtent() const { return swapchain_.extent; }
    VkExtent2D GetDepthExtent() const { return swapchain_.depth_extent; }
    VkExtent2D GetBackBufferFramebufferExtent() const;
    uint32_t GetMinUniformBufferOffsetAlignment() const { return min_uniform_alignment_; }
    const vq_vk_statistics_t& GetStatistics() const { return stats_; }
    VmaAllocator GetAllocator() const { return allocator_; }

    // Makes the next `count` image acquisitions fail as if the surface were out of date
    // (recovery tests).
    void InjectAcquireFailures(uint32_t count) { injected_acquire_failures_ = count; }
    // Makes the next `count` acquisitions succeed but report the swapchain as suboptimal.
    void InjectSuboptimalAcquires(uint32_t count) { injected_suboptimal_ = count; }
    // Descriptor sets of the current frame context, valid until the context's next frame:
    // `kind` 0 sampled images, 1 samplers, 2 dynamic uniform buffers. Null outside a frame.
    VkDescriptorSet TakeFrameDescriptorSet(uint32_t kind);
    uint32_t GetDescriptorPoolCount(uint32_t context, uint32_t kind) const {
        return context < 3 && kind < 3 ? static_cast<uint32_t>(contexts_[context].descriptors[kind].pools.size()) : 0;
    }

    // Shortens the 2 s frame-fence timeout (tests of the slow-frame path).
    void SetFenceTimeout(uint64_t nanoseconds) { fence_timeout_ = nanoseconds; }
    // Makes the next `count` fence waits time out once before waiting again, as a slow frame does
    // (the software device finishes frames too quickly to time out on its own).
    void InjectFenceTimeouts(uint32_t count) { injected_fence_timeouts_ = count; }
    uint32_t GetInjectedFenceTimeoutsLeft() const { return injected_fence_timeouts_; }
    VkImage GetDepthImage() const { return swapchain_.depth; }
    // Whether the frame context `index` has work pending on the GPU (its fence unsignalled).
    bool IsContextPending(uint32_t index);

    // Frame capture: the back buffer of the next EndFrame is copied to host memory. After that
    // EndFrame, ReadCapture waits for the frame and writes width x height RGBA pixels.
    bool RequestCapture();
    bool ReadCapture(std::vector<uint8_t>* rgba, uint32_t* width, uint32_t* height);
    // Uploads waiting for the worker, and recorded ones whose staging memory is not yet freed.
    void GetUploadCounts(uint32_t* queued, uint32_t* in_flight, uint32_t* pending_pixels);
    // Like RequestCapture, for level 0 of a texture made from pixels.
    bool RequestTextureCapture(void* texture);

private:
    struct DescriptorPoolManager {
        VkDescriptorType type;
        VkDescriptorSetLayout layout;
        std::vector<VkDescriptorPool> pools;
        VkDescriptorSet batch[10];
        uint32_t taken;
        uint32_t position;
    };
    struct ConstantChunk {
        VkBuffer staging;
        VmaAllocation staging_allocation;
        uint8_t* mapped;
        VkBuffer device;
        VmaAllocation device_allocation;
    };
    struct ConstantSlot {
        vq_renderer_buffer_t* persistent;
        VkBuffer ring_buffer;
        uint32_t offset;
    };
    struct FrameContext {
        VkCommandPool pool;
        VkCommandPool staging_pool;
        VkCommandBuffer main;
        VkCommandBuffer staging;
        VkCommandBuffer constant_copy;
        VkFence fence;
        VkSemaphore image_acquired;
        VkSemaphore staging_done;
        VkSemaphore submission_done;
        DescriptorPoolManager descriptors[3];  // sampled images, samplers, dynamic uniform buffers
        std::vector<ConstantChunk> chunks;
        vq_vk_constant_cursor_t cursor;
        bool ring_used;
        ConstantSlot slots[8];
        uint32_t image_index;
        VkViewport viewport;
        bool viewport_valid;
        VkRect2D scissor;
        bool scissor_valid;
        bool scissor_enabled;
        bool recording;           // command buffers begun this frame
        int64_t submitted_frame;  // frame counter of the last submission (-1 none)
    };
    struct SwapchainImage {
        VkImage image;
        VmaAllocation allocation;  // offscreen images only
        VkImageView view;
        VkFramebuffer framebuffer;
        VkExtent2D size;
    };
    struct Swapchain {
        VkSwapchainKHR handle;
        VkSurfaceFormatKHR surface_format;
        VkFormat key_format;
        VkFormat depth_format;
        VkPresentModeKHR present_mode;
        uint32_t requested_width, requested_height;
        VkExtent2D extent;
        std::vector<SwapchainImage> images;
        VkImage depth;
        VmaAllocation depth_allocation;
        VkImageView depth_view;
        VkExtent2D depth_extent;
        bool depth_needs_layout;
        bool transfer_source;  // images can be copied from (capture)
    };
    struct DeferredRelease {
        uint64_t stamp;
        VkFramebuffer framebuffer;
        vq_vk_texture_t* texture;
    };
    struct Capture {
        vq_vk_texture_t* texture;  // null: the back buffer
        bool requested;
        bool recorded;
        uint32_t context;
        VkBuffer buffer;
        VmaAllocation allocation;
        uint32_t width, height;
        VkFormat format;
    };

    // Construction and Init steps.
    bool CreateInstance(const char* application_name);
    bool InitDevice();
    bool CreateDescriptorSetLayouts();
    void ReleaseDevice();

    // Swapchain (Part of Init, Resize and recovery).
    bool CreateSwapchain(uint32_t width, uint32_t height, VkSwapchainKHR old);
    bool CreateOffscreenImages(uint32_t width, uint32_t height);
    bool CreateDepthImage(VkExtent2D extent);
    void DestroyDepthImage();
    bool CreateSwapchainFramebuffers();
    void DestroySwapchainViews();
    void DestroySwapchain();
    bool RecreateSwapchain(uint32_t width, uint32_t height);

    // Frame contexts.
    bool CreateFrameContexts();
    bool CreateFrameContext(FrameContext& context);
    void DestroyFrameContext(FrameContext& context);
    bool StartFrameContext(bool wait_fence);
    bool WaitForContextFence(FrameContext& context);
    void ResetDescriptorManager(DescriptorPoolManager& manager);
    VkDescriptorSet TakeDescriptorSet(DescriptorPoolManager& manager);
    bool CreateConstantChunk(ConstantChunk* chunk);
    void DestroyConstantChunk(ConstantChunk& chunk);

    // Render passes and targets.
    VkRenderPass GetRenderPass(const vq_vk_attachment_desc_t& desc);
    void EndRenderPassBarriers(VkCommandBuffer cmd);
    void ClearRenderTargetState();
    void RecordCapture(FrameContext& context);

    // Upload worker: records texture uploads into the current frame's staging command buffer.
    struct UploadJob {
        VkBuffer staging;
        VmaAllocation allocation;
        vq_vk_texture_t* texture;
        VkExtent2D extent;
        uint32_t row_length;  // in pixels
        uint64_t stamp;
    };
    struct PendingPixels {
        VkBuffer buffer;
        VmaAllocation allocation;
    };
    void StartUploadWorker();
    void StopUploadWorker();
    void UploadWorkerMain();
    void RecordUploadJob(VkCommandBuffer cmd, UploadJob& job);
    void HandOverUploadCommandBuffer(FrameContext& context, uint64_t clock);
    void WithdrawUploadCommandBuffer();
    void RunDeferredReleases(bool everything);
    void DestroyTexture(vq_vk_texture_t* texture);

    void Barrier(VkCommandBuffer cmd, VkImage image, VkImageAspectFlags aspect, VkAccessFlags src_access,
                 VkAccessFlags dst_access, VkImageLayout old_layout, VkImageLayout new_layout,
                 VkPipelineStageFlags src_stage, VkPipelineStageFlags dst_stage);

    // --- Instance ---
    const vq_host_window_t* window_;
    PFN_vkGetInstanceProcAddr get_instance_proc_ = nullptr;
    vq_vk_instance_functions_t vki_ = {};
    VkInstance instance_ = VK_NULL_HANDLE;
    bool surface_extensions_ = false;

    // --- Device record ---
    vq_vk_device_functions_t vkd_ = {};
    VkSurfaceKHR surface_ = VK_NULL_HANDLE;
    VkPhysicalDevice physical_device_ = VK_NULL_HANDLE;
    VkDevice device_ = VK_NULL_HANDLE;
    VmaAllocator allocator_ = nullptr;
    VkDescriptorSetLayout set_layouts_[3] = {};  // dynamic uniform buffers, samplers, sampled images
    VkPipelineLayout pipeline_layout_ = VK_NULL_HANDLE;
    VkQueue queue_ = VK_NULL_HANDLE;
    int32_t queue_family_ = -1;
    bool immutable_comparison_samplers_ = false;
    float max_anisotropy_ = 0.0f;
    uint32_t max_texture_size_ = 0;
    uint32_t max_constant_buffer_size_ = 0;
    uint32_t min_uniform_alignment_ = 1;
    char device_name_[VK_MAX_PHYSICAL_DEVICE_NAME_SIZE] = "";
    vq_vk_depth_formats_t depth_formats_ = {};
    bool etc2_ = false;
    bool swapchain_extension_ = false;
    bool offscreen_ = true;
    uint64_t pipeline_state_word_ = 0x048C400000000000ull;
    uint64_t default_state_word_ = 0x048C400000000000ull;

    // --- Frame state ---
    std::atomic<uint64_t> frame_counter_{0};
    std::atomic<uint32_t> next_texture_id_{1};
    int32_t present_interval_ = 1;
    bool present_interval_changed_ = false;
    FrameContext contexts_[3] = {};
    uint32_t frame_index_ = 0;
    FrameContext* context_ = nullptr;
    bool recreate_after_present_ = false;
    bool fence_timeout_logged_ = false;
    uint64_t fence_timeout_ = 2000000000ull;  // 2 s
    uint32_t offscreen_next_image_ = 0;
    uint32_t injected_acquire_failures_ = 0;
    uint32_t injected_fence_timeouts_ = 0;
    uint32_t injected_suboptimal_ = 0;

    // Render-target state: an extent of 0 x 0 means no render pass is open.
    vq_vk_texture_t* color_targets_[4] = {};
    vq_vk_texture_t* depth_target_ = nullptr;
    bool back_buffer_current_ = false;
    bool first_pass_of_frame_ = true;
    VkFramebuffer framebuffer_ = VK_NULL_HANDLE;
    VkRenderPass render_pass_ = VK_NULL_HANDLE;
    VkExtent2D pass_extent_ = {0, 0};
    std::map<uint32_t, VkRenderPass> render_passes_;

    Swapchain swapchain_ = {};

    // Guards the deferred-release lists: textures may be released from loading threads.
    std::mutex resource_lock_;
    std::vector<DeferredRelease> deferred_;

    Capture capture_ = {};

    std::thread upload_thread_;
    bool upload_running_ = false;  // guarded by the wait lock
    std::mutex upload_wait_lock_;  // taken before the queue lock
    std::condition_variable upload_work_;
    std::condition_variable upload_done_;
    VkCommandBuffer upload_cmd_ = VK_NULL_HANDLE;  // guarded by the wait lock
    std::mutex upload_queue_lock_;
    std::vector<UploadJob> upload_queue_;
    std::vector<UploadJob> upload_in_flight_;
    std::map<void*, PendingPixels> pending_pixels_;
    std::atomic<uint64_t> upload_clock_{0};
    vq_vk_statistics_t stats_ = {};
};
