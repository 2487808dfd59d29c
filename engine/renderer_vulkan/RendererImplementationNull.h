// A renderer that draws nothing: every operation succeeds, textures and buffers are plain
// host memory. Used by tests of the front end and by runs that need no pictures.
#pragma once

#include "renderer_vulkan/BuiltinShaderHook.h"
#include "renderer_vulkan/RendererImplementation.h"

#include <atomic>

// Operations with nothing to remember are answered inline with a fixed result; those that own
// memory or change the display size are in the .cpp. Whoever overrides or adds an operation should
// keep the results plausible, since callers follow the same paths as with a drawing back end.
class RendererImplementationNull : public RendererImplementation {
public:
    RendererImplementationNull();
    ~RendererImplementationNull() override;

    // 7 = 1 + 2 + 4: buffers may be created, locked and released off the main thread, which works
    // because those methods touch the buffer alone and no member of the renderer. Bit 8, programs
    // on loading threads, stays clear.
    uint32_t GetThreadingCapabilities() override { return 7; }
    uint32_t GetMaximumConstantBufferSize() override { return kMaxConstantBufferSize; }
    // LockTexturePixels refuses edges above this same number; change both together.
    uint32_t GetMaximumTextureSize() override { return 16384; }
    const char* GetName() override { return "Null"; }
    nString GetDeviceName() override { return nString("Null device"); }
    int32_t GetDisplayCount() override { return 1; }
    vq_display_info_t GetDisplayInfo(int32_t display) override;
    // True spares the front end the swap of red and blue.
    bool UsesRGBAByteOrder() override { return true; }
    bool UsesSwappedVertexColors() override { return false; }
    bool SupportsNonPowerOfTwoTextures() override { return true; }
    bool Init(const void* service_table, const vq_renderer_platform_t* platform,
              const vq_display_parameters_t* display) override;
    void PostInit() override {}
    bool Resize(int32_t width, int32_t height) override;
    void Shutdown() override;
    void SetViewport(uint32_t, uint32_t, uint32_t, uint32_t) override {}
    bool SetRenderTargets(const vq_render_targets_t*) override { return true; }
    // False because no picture exists to copy; `pixels` is left untouched.
    bool CopyRenderTargetToPixels(vq_bitmap_t*, void*) override { return false; }
    bool IsFeatureSupported(const void* feature) override;
    vq_texture_lock_t LockTexturePixels(vq_bitmap_t* bitmap, int32_t width, int32_t height) override;
    void* CreateTextureFromPixels(vq_bitmap_t* bitmap, int32_t width, int32_t height, void* pixels, int32_t pitch,
                                  bool abandon) override;
    bool CreateTexture(vq_bitmap_t* bitmap) override;
    void ReleaseTexture(void* texture) override;
    uint32_t GetShaderLevel() override { return VQ_SHADER_LEVEL_SPIRV_DEFAULT; }
    uint32_t GetShaderTarget() override { return VQ_SHADER_TARGET_SPIRV; }
    // Passes on the same target and level that the two getters report, so the shader matches what
    // a caller would ask for itself. Null until the front end has installed a creator.
    vq_shader_t* CreateDefaultShader() override {
        return VQR_CreateBuiltinDefaultShader(GetShaderTarget(), GetShaderLevel());
    }
    // CreateFlatShader is not overridden: the base class returns null, and flat quads are then
    // drawn with the default shader.
    vq_shader_t* CreateDistanceFieldShader() override {
        return VQR_CreateBuiltinDistanceFieldShader(GetShaderTarget(), GetShaderLevel());
    }
    // Nothing is compiled or stored in the shader. Together with IsShaderProgramReady, which is
    // true at once, this means that callers need not wait for a program.
    bool CreateShaderProgram(vq_shader_t*, const ShaderTool::ShaderDescription*,
                             const ShaderTool::ShaderCodeSet*) override {
        return true;
    }
    void DestroyShaderProgram(vq_shader_t*) override {}
    void SetShaderProgram(vq_shader_t*) override {}
    bool IsShaderProgramReady(vq_shader_t*) override { return true; }
    void BeginFrame(int32_t) override {}
    void OnFrameStarted() override {}
    void OnFrameFinishing() override {}
    bool EndFrame() override;
    void Clear(const float*) override {}
    void ClearColorAndDepth(const float*, float) override {}
    void ClearDepth(float) override {}
    bool SetScissorRectangle(int32_t, int32_t, int32_t, int32_t) override { return true; }
    void DisableScissorRectangle() override {}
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
    // The memory stays the renderer's and is freed by Shutdown; the caller must not free it.
    void* AllocateTemporaryConstantBuffer(uint32_t size, int32_t slot) override;
    void SetConstantBuffer(vq_renderer_buffer_t*, int32_t) override {}
    intptr_t BackendHook16(void*, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) override { return 0; }
    vq_renderer_buffer_t* CreateBuffer(uint32_t size, uint32_t kind, uint32_t user0, uint32_t user1,
                                       const void* initial) override;
    void ReleaseBuffer(vq_renderer_buffer_t* buffer) override;
    void* LockBuffer(vq_renderer_buffer_t* buffer) override;
    void UnlockBuffer(vq_renderer_buffer_t* buffer) override;
    intptr_t BackendHook11() override { return 0; }
    void BackendHook13(float) override {}
    // Remembered for GetPresentInterval alone; no frame is delayed by it.
    void SetPresentInterval(int32_t interval) override { present_interval_ = interval; }
    void SetTextureRegion(vq_bitmap_t* bitmap, int32_t x, int32_t y, int32_t width, int32_t height) override;
    bool NeedsFlushBeforeEndFrame() override { return false; }
    int32_t GetDisplayModes(int32_t display, vq_display_mode_t* modes, int32_t max) override;

    // True from a successful Init until Shutdown.
    bool IsReady() const { return ready_; }
    // Frames ended since construction or the last Shutdown, which sets the count back to 0.
    uint64_t GetFrameCount() const { return frames_.load(); }
    int32_t GetPresentInterval() const { return present_interval_; }

private:
    // Both the reported maximum and the distance between two slots of the scratch block, so a
    // request within the maximum cannot reach into the next slot.
    static const uint32_t kMaxConstantBufferSize = 65536;

    bool ready_ = false;
    // Set by Init and Resize, kept over Shutdown, and reported as the size of display 0.
    int32_t width_ = 0, height_ = 0;
    int32_t present_interval_ = 1;
    // Atomic, so another thread can read the count while EndFrame raises it.
    std::atomic<uint64_t> frames_{0};
    // One slot's worth of scratch per constant-buffer slot: nothing reads it back.
    uint8_t* constant_scratch_ = nullptr;
};
