// The renderer back end as the graphics front end and the engine's frame function see it.
// One object for the whole run, kept in one global pointer by the engine. Every operation runs
// on the main thread except the texture and buffer operations marked "any thread".
// Failures are reported by the result (false/null) and through the log; nothing throws.
#pragma once

#include "core/nString.h"
#include "renderer_vulkan/HostWindow.h"
#include "renderer_vulkan/RendererRecords.h"

// Bits of GetThreadingCapabilities.
enum {
    VQ_RENDERER_THREADING_1 = 1,                // set by the Vulkan back end; not read
    VQ_RENDERER_THREADING_CREATE_BUFFERS = 2,   // buffers may be created from any thread
    VQ_RENDERER_THREADING_LOCK_BUFFERS = 4,     // with 2: also locked and released anywhere
    VQ_RENDERER_THREADING_SHADER_PROGRAMS = 8,  // programs may be created on loading threads
};

// Shader code the back end asks for.
enum {
    VQ_SHADER_LEVEL_SPIRV_DEFAULT = 32,
    VQ_SHADER_TARGET_SPIRV = 64,
};

class RendererImplementation {
public:
    virtual ~RendererImplementation() {}

    // Capability word (bits above); 0 = nothing off the main thread.
    virtual uint32_t GetThreadingCapabilities() { return 0; }
    // Largest constant buffer (and temporary constant buffer) in bytes.
    virtual uint32_t GetMaximumConstantBufferSize() { return 0; }
    // Largest texture edge in pixels; 0 = no limit.
    virtual uint32_t GetMaximumTextureSize() = 0;
    virtual intptr_t BackendHook10() { return 0; }
    // Back-end name for the log ("Vulkan").
    virtual const char* GetName() = 0;
    // Name of the graphics device.
    virtual nString GetDeviceName() = 0;
    virtual int32_t GetDisplayCount() = 0;
    // Display 0: "Main" and the back-buffer size; other indices: "" and 0 x 0.
    virtual vq_display_info_t GetDisplayInfo(int32_t display) = 0;
    virtual bool UsesStandardResolutions() { return false; }
    // Pixels arrive R, G, B, A when true; the front end swaps red and blue when false.
    virtual bool UsesRGBAByteOrder() = 0;
    virtual bool UsesSwappedVertexColors() = 0;
    virtual bool SupportsNonPowerOfTwoTextures() = 0;
    // Creates device, swapchain and frame resources. False after reporting the cause; the
    // renderer is then as after Shutdown. `service_table` is the engine's vq_api_t.
    virtual bool Init(const void* service_table, const vq_renderer_platform_t* platform,
                      const vq_display_parameters_t* display) = 0;
    virtual void PostInit() = 0;
    // Re-creates the back buffer at the new size.
    virtual bool Resize(int32_t width, int32_t height) = 0;
    // Releases everything Init made; Init may be called again.
    virtual void Shutdown() = 0;
    virtual void SetViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height) = 0;
    virtual void Unused19() {}
    // False: the front end clears depth to 1 at the start of every frame itself.
    virtual bool HasImplicitDepthClear() { return false; }
    // Makes the set current (all null = back buffer); opens a render pass.
    virtual bool SetRenderTargets(const vq_render_targets_t* set) = 0;
    // Copies a render target's contents into `pixels` (pixel_width x pixel_height x 4).
    virtual bool CopyRenderTargetToPixels(vq_bitmap_t* bitmap, void* pixels) = 0;
    // `feature` points at a record whose first int32 is a texture format (vq_bitmap_desc_t).
    virtual bool IsFeatureSupported(const void* feature) = 0;
    // Any thread: staging memory for a texture of width x height RGBA pixels.
    virtual vq_texture_lock_t LockTexturePixels(vq_bitmap_t* bitmap, int32_t width, int32_t height) = 0;
    // Any thread: a texture from the staging memory of LockTexturePixels (which it takes back
    // in every case); null when `abandon` is set or the texture cannot be made.
    virtual void* CreateTextureFromPixels(vq_bitmap_t* bitmap, int32_t width, int32_t height, void* pixels,
                                          int32_t pitch, bool abandon) = 0;
    virtual ImageLoaderImplementation* CreateNativeImageLoader() { return nullptr; }
    // Any thread.
    virtual void* CreateTextureFromImageLoader(vq_bitmap_t* bitmap, ImageLoaderImplementation* loader) {
        return nullptr;
    }
    // Extension of the native compressed format ("ktx"), or null.
    virtual const char* GetNativeImageExtension() { return nullptr; }
    // Any thread: the GPU texture of a render target; fills the bitmap's texture part.
    virtual bool CreateTexture(vq_bitmap_t* bitmap) = 0;
    // Any thread: destroyed once the GPU can no longer use it.
    virtual void ReleaseTexture(void* texture) = 0;
    virtual uint32_t GetShaderLevel() = 0;
    virtual uint32_t GetShaderTarget() = 0;
    virtual vq_shader_t* CreateDefaultShader() = 0;
    virtual vq_shader_t* CreateDistanceFieldShader() = 0;
    // The vertex colour without a texture, drawn in the default shader's place for quads over
    // WHITE_TEXTURE (the same picture without a sample per pixel); null draws them with the default.
    virtual vq_shader_t* CreateFlatShader() { return nullptr; }
    virtual bool CreateShaderProgram(vq_shader_t* shader, const ShaderTool::ShaderDescription* description,
                                     const ShaderTool::ShaderCodeSet* code) = 0;
    virtual void DestroyShaderProgram(vq_shader_t* shader) = 0;
    virtual void SetShaderProgram(vq_shader_t* shader) = 0;
    virtual bool IsShaderProgramReady(vq_shader_t* shader) = 0;
    // Starts a frame (the argument is ignored); resets the pipeline state to its defaults.
    virtual void BeginFrame(int32_t ignored) = 0;
    virtual void OnFrameStarted() = 0;
    virtual void OnFrameFinishing() = 0;
    // Submits and presents the frame; false asks the engine for a full reinitialisation.
    virtual bool EndFrame() = 0;
    // Colour as four floats r, g, b, a.
    virtual void Clear(const float* color) = 0;
    virtual void ClearColorAndDepth(const float* color, float depth) = 0;
    virtual void ClearDepth(float depth) = 0;
    virtual bool SetScissorRectangle(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    virtual void DisableScissorRectangle() = 0;
    virtual void SetBlendMode(int32_t mode) = 0;  // vq_blend_mode_t
    virtual void SetSamplerFilter(int32_t stage, int32_t min, int32_t mag, int32_t mip, bool compare) = 0;
    virtual void SetSamplerAddressMode(int32_t stage, int32_t u, int32_t v, int32_t w) = 0;
    virtual void Unused51() {}
    virtual void Unused52() {}
    // Render states (numbering in RendererRecords.h, vq_render_state_t).
    virtual void SetDepthTestEnable(bool enable) = 0;
    virtual void SetDepthCompareFunction(int32_t function) = 0;
    virtual void SetDepthWriteEnable(bool enable) = 0;
    virtual void SetColorWriteEnable(bool enable) = 0;
    virtual void SetCullMode(int32_t mode) = 0;
    // Eight texture handles, stage 0 first; null = none.
    virtual void SetTextures(void* const* textures) = 0;
    // Indexed line list, one instance.
    virtual void Draw(vq_renderer_buffer_t* vertices, vq_renderer_buffer_t* indices, uint32_t index_count) = 0;
    // Indexed triangle list with 16-bit indices.
    virtual void DrawIndexed(vq_renderer_buffer_t* vertices, vq_renderer_buffer_t* indices, uint32_t index_count,
                             uint32_t instance_count) = 0;
    // Per-frame constant memory bound to `slot` (0..7) for the following draws; size is at most
    // GetMaximumConstantBufferSize. Null on failure.
    virtual void* AllocateTemporaryConstantBuffer(uint32_t size, int32_t slot) = 0;
    virtual void SetConstantBuffer(vq_renderer_buffer_t* buffer, int32_t slot) = 0;
    virtual void BackendHook16Commit() {}
    virtual intptr_t BackendHook16(void* object, intptr_t a, intptr_t b, intptr_t c, intptr_t d, intptr_t e,
                                   intptr_t f) = 0;
    // Any thread: a buffer of `size` bytes of a kind (vq_buffer_kind_t), optionally filled.
    virtual vq_renderer_buffer_t* CreateBuffer(uint32_t size, uint32_t kind, uint32_t user0, uint32_t user1,
                                               const void* initial) = 0;
    virtual bool CommitBuffer(vq_renderer_buffer_t* buffer, const void* data) { return true; }
    // Any thread: destroyed once the GPU can no longer use it.
    virtual void ReleaseBuffer(vq_renderer_buffer_t* buffer) = 0;
    // Any thread: writable pointer to the buffer's bytes, or null.
    virtual void* LockBuffer(vq_renderer_buffer_t* buffer) = 0;
    virtual void UnlockBuffer(vq_renderer_buffer_t* buffer) = 0;
    virtual intptr_t BackendHook11() = 0;
    virtual void BackendHook13(float value) = 0;
    // 0, 1 or 2 display refreshes per frame.
    virtual void SetPresentInterval(int32_t interval) = 0;
    virtual void SetTextureRegion(vq_bitmap_t* bitmap, int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    virtual bool NeedsFlushBeforeEndFrame() = 0;
    virtual intptr_t BackendHook1() { return 0; }
    virtual intptr_t BackendHook2() { return 0; }
    virtual intptr_t BackendHook3() { return 0; }
    virtual intptr_t BackendHook4() { return 0; }
    virtual intptr_t BackendHook5() { return 0; }
    virtual intptr_t BackendHook6() { return 0; }
    virtual intptr_t BackendHook7() { return 0; }
    virtual intptr_t BackendHook8() { return 0; }
    virtual intptr_t BackendHook9() { return 0; }
    virtual intptr_t BackendHook12() { return 0; }
    virtual intptr_t BackendHook14() { return 0; }
    virtual intptr_t BackendHook15() { return 0; }
    // Display 0: one mode, the back-buffer size; other indices: none. Writes at most `max`
    // modes and returns how many there are.
    virtual int32_t GetDisplayModes(int32_t display, vq_display_mode_t* modes, int32_t max) = 0;
    // Whether the last EndFrame left its frame unsubmitted because it matched the frame on screen.
    virtual bool WasLastFrameStill() { return false; }
    // The next frame is drawn and presented even if it matches the frame on screen (the window
    // lost its contents, a read-back needs a real frame).
    virtual void RequestRedraw() {}
};
