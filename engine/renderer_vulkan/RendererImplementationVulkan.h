// The Vulkan back end of the renderer interface: instance, device and swapchain (or, without a
// window, three offscreen colour images and a depth image), three frame contexts used in turn,
// the per-frame constant ring and render targets.
#pragma once

#include "renderer_vulkan/BuiltinShaderHook.h"
#include "renderer_vulkan/NativeImageLoaderHook.h"
#include "renderer_vulkan/RendererImplementation.h"
#include "renderer_vulkan/RendererVulkanChoices.h"
#include "renderer_vulkan/RendererVulkanFrameReport.h"
#include "renderer_vulkan/VulkanFunctions.h"
#include "renderer_vulkan/VulkanMemoryAllocator.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

// Passes a frame whose device figures the frame report reads (later passes keep their counts).
#define VQ_VK_REPORT_MAX_PASSES 64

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
    VkImageView attachment_view;  // level 0 alone, for render targets with several levels
    bool render_target;
    uint32_t id;
    char name[64];
    // Still frames: the frame counter of the last frame that drew into this target, and how many
    // frames have drawn into it (what it holds from before the frame that samples or loads it).
    uint64_t written_frame;
    uint64_t generation;
};

// One version of a buffer's memory: the GPU may still read an older one while the CPU writes this.
struct vq_vk_buffer_version_t {
    VmaAllocation allocation;
    VkBuffer buffer;
    uint64_t stamp;  // frame counter of the last draw or binding that used it
    // Still frames: the write (lock) serial of the contents, and the serial and byte count of the
    // last hash of them (with, for indices, the largest index among those bytes).
    uint64_t written;
    uint64_t hashed;
    uint32_t hashed_bytes;
    uint32_t max_index;
    uint64_t content_hash;
};

// A buffer object of this back end; the handle the front end holds is `record`.
struct vq_vk_buffer_t {
    vq_renderer_buffer_t record;
    std::vector<vq_vk_buffer_version_t> versions;
    int32_t current;              // index into versions, -1 none
    std::atomic<uint64_t> stamp;  // frame counter of the last use
    bool reported_empty;          // a draw without contents was reported once
};

// What a shader record's `program` points at.
struct vq_vk_program_t {
    uint32_t set_index;  // pipeline set
    uint32_t texture_count;
    VkBuffer pixel_ring_buffer;
    uint32_t pixel_offset;
    VkBuffer vertex_ring_buffer;
    uint32_t vertex_offset;
    int64_t uploaded_frame;  // frame of the last upload of the constant blocks (-1 never)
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
    uint32_t pipelines_created;      // base and derived pipelines, since Init
    uint32_t samplers_created;       // since Init
    uint32_t descriptor_writes;      // descriptors written, since Init
    uint32_t uniform_sets_written;   // set-0 descriptor sets written, since Init
    uint32_t sampler_sets_written;   // since Init
    uint32_t texture_sets_written;   // since Init
    uint32_t buffer_versions_created;
    uint32_t buffers_alive;             // buffer records not yet destroyed
    uint32_t constant_blocks_uploaded;  // shader constant blocks copied into the ring, since Init
    uint32_t draws;                     // recorded
    uint32_t draws_skipped;             // refused for missing buffers, pipeline or set
    uint32_t blits;                     // mip-level blits recorded by the upload worker
    uint32_t copy_regions;              // buffer-to-image regions recorded by the upload worker
    uint32_t copies;                    // buffer-to-image copy commands recorded by the upload worker
    uint32_t still_frames;              // frames not submitted: their work matched the last presented frame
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
    // 2D RGBA8 render targets only. Inside a frame, the work recorded so far is submitted and
    // waited for first, so the copy holds what was drawn; the frame then goes on recording.
    bool CopyRenderTargetToPixels(vq_bitmap_t* bitmap, void* pixels) override;
    bool IsFeatureSupported(const void* feature) override;
    vq_texture_lock_t LockTexturePixels(vq_bitmap_t* bitmap, int32_t width, int32_t height) override;
    void* CreateTextureFromPixels(vq_bitmap_t* bitmap, int32_t width, int32_t height, void* pixels, int32_t pitch,
                                  bool abandon) override;
    // The front end's KTX loader, through the factory it installs.
    ImageLoaderImplementation* CreateNativeImageLoader() override { return VQR_CreateNativeImageLoader(); }
    void* CreateTextureFromImageLoader(vq_bitmap_t* bitmap, ImageLoaderImplementation* loader) override;
    // "ktx" when the device samples a compressed format the native loader reads (BC or ETC2).
    const char* GetNativeImageExtension() override { return bc_ || etc2_ ? "ktx" : nullptr; }
    bool CreateTexture(vq_bitmap_t* bitmap) override;
    void ReleaseTexture(void* texture) override;
    uint32_t GetShaderLevel() override { return VQ_SHADER_LEVEL_SPIRV_DEFAULT; }
    uint32_t GetShaderTarget() override { return VQ_SHADER_TARGET_SPIRV; }
    vq_shader_t* CreateDefaultShader() override {
        return VQR_CreateBuiltinDefaultShader(GetShaderTarget(), GetShaderLevel());
    }
    vq_shader_t* CreateDistanceFieldShader() override {
        return VQR_CreateBuiltinDistanceFieldShader(GetShaderTarget(), GetShaderLevel());
    }
    vq_shader_t* CreateFlatShader() override {
        return VQR_CreateBuiltinFlatShader(GetShaderTarget(), GetShaderLevel());
    }
    bool CreateShaderProgram(vq_shader_t* shader, const ShaderTool::ShaderDescription* description,
                             const ShaderTool::ShaderCodeSet* code) override;
    void DestroyShaderProgram(vq_shader_t* shader) override;
    void SetShaderProgram(vq_shader_t* shader) override;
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
    void SetBlendMode(int32_t mode) override;
    void SetSamplerFilter(int32_t stage, int32_t min, int32_t mag, int32_t mip, bool compare) override;
    void SetSamplerAddressMode(int32_t stage, int32_t u, int32_t v, int32_t w) override;
    void SetDepthTestEnable(bool enable) override;
    void SetDepthCompareFunction(int32_t function) override;
    void SetDepthWriteEnable(bool enable) override;
    void SetColorWriteEnable(bool enable) override;
    void SetCullMode(int32_t mode) override;
    void SetTextures(void* const* textures) override;
    void Draw(vq_renderer_buffer_t* vertices, vq_renderer_buffer_t* indices, uint32_t index_count) override;
    void DrawIndexed(vq_renderer_buffer_t* vertices, vq_renderer_buffer_t* indices, uint32_t index_count,
                     uint32_t instance_count) override;
    void* AllocateTemporaryConstantBuffer(uint32_t size, int32_t slot) override;
    void SetConstantBuffer(vq_renderer_buffer_t* buffer, int32_t slot) override;
    intptr_t BackendHook16(void*, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) override { return 0; }
    vq_renderer_buffer_t* CreateBuffer(uint32_t size, uint32_t kind, uint32_t user0, uint32_t user1,
                                       const void* initial) override;
    // Fills the buffer from `data` (when given) on the calling thread; false when no version can be made.
    bool CommitBuffer(vq_renderer_buffer_t* buffer, const void* data) override;
    void ReleaseBuffer(vq_renderer_buffer_t* buffer) override;
    void* LockBuffer(vq_renderer_buffer_t* buffer) override;
    void UnlockBuffer(vq_renderer_buffer_t* buffer) override;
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
    // The frame report (RendererVulkanFrameReport.h): from the next Init on, every frame records
    // its passes with queries, and the report is logged every `period_seconds` (a bad period takes
    // the default, said once) and at shutdown. Call before Init.
    void SetFrameReport(double period_seconds);
    bool IsFrameReportOn() const { return report_on_; }
    // Waits for the device, adds every finished frame to the report and copies it (the sums since
    // the last logged report). False when the report is off.
    bool FinishFrameReport(vq_vk_frame_report_t* report);
    // Whether finished frames go to the window through its PresentPixels slot (a CPU device with
    // such a window) rather than through a swapchain.
    bool PresentsThroughHost() const { return host_present_; }
    // Presenting through the host, a frame's pixels reach the window while the next frame is drawn
    // (at that frame's start when the device has finished, else at its end): the device and the
    // game's own work overlap. This hands a frame still waiting to the window now.
    void FlushPresent();
    bool HasPendingPresent() const { return pending_present_ >= 0; }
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
    vq_vk_statistics_t GetStatistics() const {
        vq_vk_statistics_t copy = stats_;
        copy.buffer_versions_created = buffer_versions_created_.load();
        copy.buffers_alive = buffers_alive_.load();
        return copy;
    }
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

    // Still frames: a frame whose recorded work — commands, render state, vertex, index and
    // constant data, the textures it samples and the targets it loads — matches the last
    // presented frame's is neither submitted nor presented; the window keeps showing that frame.
    // Uploads, captures, read-backs, a new back-buffer size and RequestRedraw make the next frame
    // a real one. On by default when frames go to the window through PresentPixels; offscreen
    // without a window (tests, benchmarks, tools: every frame is meant to be drawn) only when
    // turned on here. A swapchain's acquired image must be presented: never there.
    void SetStillFrameSkipping(bool on) { still_mode_ = on ? 1 : 0; }
    bool WasLastFrameStill() override { return last_frame_still_; }
    void RequestRedraw() override { still_redraw_ = true; }

    // Frame capture: the back buffer of the next EndFrame is copied to host memory. After that
    // EndFrame, ReadCapture waits for the frame and writes width x height RGBA pixels.
    bool RequestCapture();
    bool ReadCapture(std::vector<uint8_t>* rgba, uint32_t* width, uint32_t* height);
    // Uploads waiting for the worker, and recorded ones whose staging memory is not yet freed.
    void GetUploadCounts(uint32_t* queued, uint32_t* in_flight, uint32_t* pending_pixels);
    // Like RequestCapture, for one level of a colour texture (RGBA8 or BGRA8).
    bool RequestTextureCapture(void* texture, uint32_t level = 0);

    // --- Render state inspection and test seams ---
    uint64_t GetPipelineStateWord() const { return pipeline_state_word_; }
    uint32_t GetSamplerKey(uint32_t stage) const { return stage < 8 ? samplers_state_[stage].key : 0; }
    // Whether the last recorded draw used its shader's base pipeline, and that pipeline.
    bool LastDrawUsedBasePipeline() const { return last_draw_base_; }
    VkPipeline GetLastDrawPipeline() const { return last_draw_pipeline_; }
    VkDescriptorSet GetLastSamplerSet() const { return bound_sampler_set_; }
    VkDescriptorSet GetLastTextureSet() const { return bound_texture_set_; }
    // Render-pass key of a program's base pipeline (its attachment description).
    uint32_t GetProgramBaseRenderPassKey(const vq_shader_t* shader) const;
    uint32_t GetBufferVersionCount(const vq_renderer_buffer_t* buffer) const;
    // Which version the buffer's next draw reads (its buffer handle), null without one.
    VkBuffer GetBufferCurrentVersion(const vq_renderer_buffer_t* buffer) const;
    uint32_t GetPipelineSetCount() const { return static_cast<uint32_t>(pipeline_sets_.size()); }
    // Every descriptor-cache hash becomes 0, so that lookups must tell sets apart by their keys.
    void ForceDescriptorHashCollisions(bool on) { force_hash_collisions_ = on; }
    // Comparison samplers become immutable samplers of the shader's own set-1 layout (the iOS
    // path); programs created afterwards follow it.
    void ForceImmutableComparisonSamplers(bool on) { immutable_comparison_samplers_ = on; }
    // The frame's main command buffer (null outside a frame) and the device functions, for
    // benchmarks that record raw commands beside the renderer's.
    VkCommandBuffer GetFrameCommandBuffer() const {
        return context_ && context_->recording ? context_->main : VK_NULL_HANDLE;
    }
    const vq_vk_device_functions_t& GetDeviceFunctions() const { return vkd_; }
    // Whether the device samples BC1/BC3 or ETC2 (features enabled at Init).
    bool SamplesBC() const { return bc_; }
    bool SamplesETC2() const { return etc2_; }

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
        uint32_t size;  // a ring chunk's bytes in use from offset
    };
    // The shader modules, layout and pipelines of one shader program.
    struct PipelineSet {
        VkShaderModule vertex;
        VkShaderModule pixel;
        VkPipelineLayout layout;               // pipeline_layout_, or the set's own
        VkDescriptorSetLayout sampler_layout;  // own set-1 layout (immutable samplers), else null
        uint32_t immutable_mask;               // bindings of sampler_layout holding immutable samplers
        VkPipeline base;                       // null: a free slot
        uint32_t base_pass_key;
        uint32_t color_count;  // colour attachments of the base pass
        VkVertexInputAttributeDescription attributes[ShaderTool::MAX_VERTEX_INPUTS];
        uint32_t attribute_count;
        uint32_t stride;
        std::unordered_map<uint64_t, VkPipeline> derived;
        uint64_t stamp;
    };
    // Per-texture-stage sampler settings (filters 1 nearest, 2 linear, 3 anisotropic; address
    // 1 clamp, 2 repeat, 3 mirror) and their packed key.
    struct SamplerState {
        int32_t address[3];
        int32_t mag, min, mip;
        bool compare;
        uint32_t key;
    };
    // A descriptor set of this frame and what it holds, for the per-frame caches.
    struct CachedSet {
        uint32_t values[8];
        uint32_t count;
        VkDescriptorSetLayout layout;
        VkDescriptorSet set;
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
        VkBuffer uniform_buffers[8];     // what the last set 0 written in this context holds
        VkDeviceSize uniform_ranges[8];  // and the range of each
        VkDescriptorSet uniform_set;     // that set, null before the first one this frame
        // Sampler sets of programs with their own set-1 layout (immutable samplers).
        std::vector<VkDescriptorPool> own_layout_pools;
        uint32_t own_layout_pool;  // the pool sets are taken from now
        uint32_t image_index;
        VkViewport viewport;
        bool viewport_valid;
        VkRect2D scissor;
        bool scissor_valid;
        bool scissor_enabled;
        bool recording;           // command buffers begun this frame
        bool image_wait_pending;  // the next submission waits for image_acquired
        int64_t submitted_frame;  // frame counter of the last submission (-1 none)
        // Frame report: queries of the context's last frame and its record, read after its fence.
        VkQueryPool timestamps;
        VkQueryPool occlusion;
        vq_vk_frame_record_t record;
        std::vector<int32_t> pass_queries;  // query index of each pass of the record (-1 none)
        bool record_pending;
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
        vq_vk_buffer_t* buffer;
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
        uint32_t level;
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
    // Host presentation: whether the first device draws on the CPU, the buffer the finished image
    // is copied into, and the hand-over to the window after the frame's fence.
    bool FirstDeviceIsCpu();
    bool CreatePresentBuffer(VkExtent2D extent);
    void DestroyPresentBuffer();
    // Waits until the window no longer reads the present buffer it was last handed.
    void FinishHandOver();
    void FollowWindowSize();
    void RecordPresentCopy(FrameContext& context);
    // Hands the pending frame to the window, waiting for the device when `wait` (otherwise only a
    // finished frame goes); its wait and hand-over count in the current frame's span. False when
    // none was handed.
    bool PresentPending(bool wait);

    // Frame report.
    bool CreateReportQueries(FrameContext& context);
    void ReportPassBegin(VkCommandBuffer cmd, const char* target, VkExtent2D extent);
    void ReportPassEnd(VkCommandBuffer cmd);
    void ReportDraw(uint32_t index_count, uint32_t instance_count);
    // Adds the context's last frame to the report once its fence has been waited for.
    void FinishReportRecord(FrameContext& context);
    void StartReportRecord(FrameContext& context);
    // Ends the open frame span at `now_ms` (adding it to the report) and, when `open_next`, opens
    // the next one and logs the report if it is due.
    void CloseReportSpan(double now_ms, bool open_next);
    void LogFrameReport(const char* when);
    // Logs the report when its period has run out by `now_ms`.
    void LogFrameReportIfDue(double now_ms);

    // Frame contexts.
    bool CreateFrameContexts();
    bool CreateFrameContext(FrameContext& context);
    void DestroyFrameContext(FrameContext& context);
    bool StartFrameContext(bool wait_fence);
    bool WaitForContextFence(FrameContext& context);
    // After a frame's end, drawn or still: the next context, and what waited for this frame's end.
    void AdvanceFrameContext();
    void ResetDescriptorManager(DescriptorPoolManager& manager);
    VkDescriptorSet TakeDescriptorSet(DescriptorPoolManager& manager);
    bool CreateConstantChunk(ConstantChunk* chunk);
    void DestroyConstantChunk(ConstantChunk& chunk);

    // Render passes and targets.
    VkRenderPass GetRenderPass(const vq_vk_attachment_desc_t& desc);
    void EndRenderPassBarriers(VkCommandBuffer cmd);
    void ClearRenderTargetState();
    void RecordCapture(FrameContext& context, VkCommandBuffer cmd);
    // Submits what the current frame recorded so far (ending with the requested capture when
    // `record_capture`), waits for it and begins its command buffers again, with the same
    // targets bound (loaded, not cleared).
    bool SubmitRecordedWork(bool record_capture);
    // The one-time command buffer of copies outside a frame: begun, then submitted and waited for.
    bool BeginCopyCommands();
    bool SubmitCopyCommands();
    // Records the constant ring's copies into the context's copy command buffer.
    void RecordConstantCopies(FrameContext& context);
    // Bindings the next draw must record again (a new command buffer, a new frame).
    void ForgetBoundState();

    // Upload worker: records texture uploads into the current frame's staging command buffer.
    struct UploadJob {
        VkBuffer staging;  // null: a layout change only (render targets sampled before drawn)
        VmaAllocation allocation;
        vq_vk_texture_t* texture;
        VkExtent2D extent;
        uint32_t row_length;  // in pixels (level 0 of pixel uploads; 0 = tightly packed)
        uint64_t level_offsets[VQ_VK_MAX_MIP_LEVELS];
        uint32_t levels;
        bool supplied;  // every level is in the staging buffer; else level 0 alone and blits
        uint64_t stamp;
        VkDeviceSize staging_size;
    };
    struct PendingPixels {
        VkBuffer buffer;
        VmaAllocation allocation;
        VkDeviceSize size;
    };
    // Staging buffers whose copies have run, kept for the next uploads: their memory is already
    // paged in, which is most of the cost of writing pixels into fresh memory.
    bool TakePooledStaging(VkDeviceSize size, PendingPixels* staging);
    // Images of destroyed pixel textures, kept for the next texture of the same size: creating an
    // image, its memory and its view is most of the fixed cost of a small texture.
    struct PooledImage {
        VkImage image;
        VmaAllocation allocation;
        VkImageView view;
        uint32_t width, height, levels;
        VkDeviceSize bytes;
    };
    vq_vk_texture_t* TakePooledImage(const char* name, uint32_t width, uint32_t height, uint32_t levels);
    bool KeepPooledImage(vq_vk_texture_t* texture);
    void ReleaseImagePool();
    void ReturnStaging(VkBuffer buffer, VmaAllocation allocation, VkDeviceSize size);
    void StartUploadWorker();
    void StopUploadWorker();
    void UploadWorkerMain();
    void WakeUploadWorker();
    void RecordUploadJob(VkCommandBuffer cmd, UploadJob& job);
    void HandOverUploadCommandBuffer(FrameContext& context, uint64_t clock);
    void WithdrawUploadCommandBuffer();
    void RunDeferredReleases(bool everything);
    void DestroyTexture(vq_vk_texture_t* texture);
    vq_vk_texture_t* CreateImage(const char* name, VkFormat format, uint32_t width, uint32_t height, uint32_t levels,
                                 VkImageUsageFlags usage, VkImageAspectFlags aspect);
    void LevelBarrier(VkCommandBuffer cmd, VkImage image, VkImageAspectFlags aspect, uint32_t level, uint32_t count,
                      VkAccessFlags src_access, VkAccessFlags dst_access, VkImageLayout old_layout,
                      VkImageLayout new_layout, VkPipelineStageFlags src_stage, VkPipelineStageFlags dst_stage);
    // Render targets sampled before they were drawn into: their levels leave UNDEFINED first.
    void PrepareSampledRenderTarget(vq_vk_texture_t* texture);
    vq_vk_texture_t* GetWhiteTexture();

    // Programs, pipelines and descriptor sets.
    bool CreateShaderModule(const ShaderTool::ShaderCodeSet* code, int32_t stage, VkShaderModule* module);
    bool CreateProgramLayout(PipelineSet& set, const ShaderTool::ShaderDescription* description);
    bool CreateBasePipeline(PipelineSet& set, const vq_vk_attachment_desc_t& desc);
    VkPipeline FindPipeline(PipelineSet& set, uint64_t word);
    VkSampler GetSampler(uint32_t key);
    void UpdateSamplerKey(uint32_t stage);
    bool BindTextureSets(PipelineSet& set, uint32_t texture_count, uint64_t clock);
    VkDescriptorSet FindCachedSet(std::unordered_map<uint32_t, std::vector<CachedSet>>& cache, uint32_t hash,
                                  const uint32_t* values, uint32_t count, VkDescriptorSetLayout layout);
    VkDescriptorSet TakeDescriptorSetWithLayout(DescriptorPoolManager& manager, VkDescriptorSetLayout layout);
    void DestroyPipelineSet(PipelineSet& set);
    void RunPipelineSetReleases(bool everything);

    // Still frames.
    void StillMix(uint64_t value) { still_hash_ = VQ_Vulkan_HashWord(still_hash_, value); }
    // A target's contents from before this frame are read (sampled, or loaded by a pass).
    void StillMixHistory(const vq_vk_texture_t* texture);
    // Attachments whose earlier contents the open pass loads, until a clear of them or a draw.
    void StillResolvePassHistory();
    void StillRecordDraw(vq_vk_buffer_t* vertices, vq_vk_buffer_t* indices, uint32_t index_count,
                         uint32_t instance_count, uint32_t texture_count, uint32_t stride);
    // Whether the frame just recorded may stay unsubmitted; remembers it as presented when not.
    bool StillFrameDecide(FrameContext& context);
    bool StillFramesOn() const { return offscreen_ && (still_mode_ < 0 ? host_present_ : still_mode_ == 1); }
    // Frames are hashed only where one may be left undrawn: skipping on, or switched off here (the
    // next switch on compares with the frame drawn last). A swapchain, a run without a window and
    // DRAW_STILL_FRAMES draw every frame and pay nothing for it.
    bool StillFramesHashed() const { return StillFramesOn() || still_mode_ == 0; }

    // Buffers and draws.
    bool MakeBufferVersion(vq_vk_buffer_t* buffer);
    void DestroyBuffer(vq_vk_buffer_t* buffer);
    void DrawCommon(vq_renderer_buffer_t* vertices, vq_renderer_buffer_t* indices, uint32_t index_count,
                    uint32_t instance_count);
    bool BindConstants(PipelineSet& set, VkPipelineLayout layout, uint64_t clock);
    // Frame counter value whose fence BeginFrame has waited for: stamps at most this - 3 are free.
    uint64_t GetSafeClock() const { return safe_clock_.load(); }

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
    bool bc_ = false;
    float max_anisotropy_ = 0.0f;
    uint32_t max_texture_size_ = 0;
    uint32_t max_constant_buffer_size_ = 0;
    uint32_t min_uniform_alignment_ = 1;
    char device_name_[VK_MAX_PHYSICAL_DEVICE_NAME_SIZE] = "";
    vq_vk_depth_formats_t depth_formats_ = {};
    bool etc2_ = false;
    bool swapchain_extension_ = false;
    bool offscreen_ = true;
    bool host_present_ = false;  // offscreen images handed to the window's PresentPixels
    // One buffer a frame context: a frame's copy never overwrites pixels not yet handed over.
    struct PresentBuffer {
        VkBuffer buffer = VK_NULL_HANDLE;
        VmaAllocation allocation = nullptr;
        uint8_t* mapped = nullptr;
    };
    PresentBuffer present_[3];
    VkExtent2D present_extent_ = {0, 0};
    int32_t pending_present_ = -1;  // context of a submitted frame not yet handed to the window
    int32_t handed_present_ = -1;   // context whose present buffer the window may still be reading
    bool present_failure_logged_ = false;

    // --- Frame report ---
    bool report_on_ = false;
    double report_period_ = VQ_VK_FRAME_REPORT_DEFAULT_PERIOD;
    vq_vk_frame_report_caps_t report_caps_ = {};
    vq_vk_frame_report_t report_ = {};
    double report_started_ms_ = 0;
    double timestamp_period_ns_ = 1.0;
    uint64_t timestamp_mask_ = ~0ull;
    bool report_pass_open_ = false;
    vq_vk_frame_span_t span_ = {};  // the current frame on the main thread
    double span_started_ms_ = 0;
    bool span_open_ = false;
    std::atomic<uint32_t> report_uploads_{0};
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
    // One-time command buffer of CopyRenderTargetToPixels and the fence it waits on.
    VkCommandPool copy_pool_ = VK_NULL_HANDLE;
    VkCommandBuffer copy_cmd_ = VK_NULL_HANDLE;
    VkFence copy_fence_ = VK_NULL_HANDLE;

    // --- Programs and render state ---
    std::vector<PipelineSet> pipeline_sets_;
    std::vector<uint32_t> released_sets_;
    vq_shader_t* current_shader_ = nullptr;
    SamplerState samplers_state_[8] = {};
    std::map<uint32_t, VkSampler> samplers_;
    vq_vk_texture_t* bound_textures_[8] = {};
    vq_vk_texture_t* white_texture_ = nullptr;
    std::unordered_map<uint32_t, std::vector<CachedSet>> sampler_set_cache_;
    std::unordered_map<uint32_t, std::vector<CachedSet>> texture_set_cache_;
    VkDescriptorSet bound_sampler_set_ = VK_NULL_HANDLE;
    VkDescriptorSet bound_texture_set_ = VK_NULL_HANDLE;
    VkPipelineLayout bound_layout_ = VK_NULL_HANDLE;
    // What the bound sampler and texture sets hold: a draw with the same needs no lookup.
    uint32_t bound_keys_[8] = {};
    uint32_t bound_ids_[8] = {};
    uint32_t bound_count_ = 0;
    VkPipeline bound_pipeline_ = VK_NULL_HANDLE;
    // What the frame's command buffer has bound, so that unchanged bindings are not recorded again.
    VkBuffer bound_vertex_buffer_ = VK_NULL_HANDLE;
    VkBuffer bound_index_buffer_ = VK_NULL_HANDLE;
    VkDescriptorSet bound_uniform_set_ = VK_NULL_HANDLE;
    uint32_t bound_uniform_offsets_[8] = {};
    bool force_hash_collisions_ = false;
    bool last_draw_base_ = false;
    VkPipeline last_draw_pipeline_ = VK_NULL_HANDLE;
    std::atomic<uint64_t> safe_clock_{0};
    std::atomic<uint32_t> buffer_versions_created_{0};  // buffers are made and locked on any thread
    std::atomic<uint32_t> buffers_alive_{0};
    bool null_buffer_reported_ = false;
    // Set 0 holds a descriptor in every binding: slots without a buffer read this one (the
    // software driver applies dynamic offsets to every binding of the set).
    VkBuffer empty_uniform_ = VK_NULL_HANDLE;
    VmaAllocation empty_uniform_allocation_ = nullptr;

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
    std::vector<PendingPixels> staging_pool_;  // guarded by the queue lock
    VkDeviceSize staging_pool_bytes_ = 0;
    std::atomic<uint64_t> upload_clock_{0};
    std::atomic<uint32_t> upload_queued_{0};  // jobs waiting to be recorded: a handover wakes the worker for them
    std::mutex image_pool_lock_;
    std::vector<PooledImage> image_pool_;  // guarded by image_pool_lock_
    VkDeviceSize image_pool_bytes_ = 0;
    vq_vk_statistics_t stats_ = {};

    // --- Still frames ---
    // What a draw read of a buffer: `bytes` from the start, or, with a `stride`, the vertices up
    // to the largest index of the entry before it (the draw's indices).
    struct StillBuffer {
        vq_vk_buffer_t* buffer;
        int32_t version;
        uint32_t bytes;
        uint32_t stride;
    };
    struct StillConstants {
        VkBuffer ring;
        uint32_t offset, size;
    };
    // -1 the default (on with host presentation), 0 off, 1 on, 2 off for the run (DRAW_STILL_FRAMES)
    int32_t still_mode_ = -1;
    bool still_redraw_ = true;  // the next frame is submitted whatever it holds
    bool last_frame_still_ = false;
    bool still_presented_valid_ = false;
    uint64_t still_hash_ = 0;
    uint64_t still_presented_hash_ = 0;
    uint64_t still_presented_uploads_ = 0;
    std::vector<StillBuffer> still_buffers_;
    std::vector<StillConstants> still_constants_;
    vq_vk_texture_t* still_pending_[5] = {};  // the open pass's attachments still owed to the hash
    std::atomic<uint64_t> buffer_write_serial_{0};
    std::atomic<uint64_t> uploads_recorded_{0};
};
