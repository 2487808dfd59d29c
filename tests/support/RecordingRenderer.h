// A renderer for front-end tests: it draws nothing, logs every call as one line of text and
// answers the capabilities it is given. Textures and buffers are host memory, so tests can
// read what reached "the GPU" (a buffer's committed bytes, a texture's pixels or level data).
#pragma once

#include "renderer_vulkan/RendererImplementation.h"

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace vqtest {

// Test code fills a RecordingCaps, builds the renderer from it and drives front-end code through
// the RendererImplementation interface; the answers come from the renderer's own copy, which
// Caps() lets a test change between calls. Each live object has a record in a private map, keyed
// by the pointer the front end passes back. The log names objects by small ids instead of
// addresses, and BufferContents takes such an id, so a logged draw can be followed to the bytes it
// would read. Loader threads and the test share the maps and the log, which is why one mutex goes
// with them.
struct RecordingCaps {
    uint32_t threading = 7;
    uint32_t max_constant_buffer_size = 65536;
    uint32_t max_texture_size = 16384;
    bool rgba_byte_order = true;
    bool swapped_vertex_colors = false;
    bool non_power_of_two = true;
    bool standard_resolutions = false;
    bool implicit_depth_clear = false;
    bool flush_before_end_frame = false;
    // Only the pointer is copied with the caps, so the string must outlive the renderer; a literal
    // does.
    const char* native_extension = nullptr;  // e.g. "ktx"
    uint32_t shader_level = VQ_SHADER_LEVEL_SPIRV_DEFAULT;
    uint32_t shader_target = VQ_SHADER_TARGET_SPIRV;
    // 0xFE is binary 11111110: with one bit per feature, feature 0 is refused, 1 to 7 are granted
    // and everything from 8 up is refused.
    uint32_t supported_features = 0xFE;  // bit i: IsFeatureSupported(i)
    int32_t width = 1280, height = 720;
    // Answers of operations that may fail.
    bool init = true;
    // These default to success, so a test switches off just the operation whose failure path it
    // wants to see.
    bool create_shader_program = true;
    bool shader_program_ready = true;
    bool commit_buffer = true;
    bool lock_buffer = true;
    bool create_buffer = true;
    bool create_texture = true;
    // What CreateDefaultShader / CreateDistanceFieldShader / CreateFlatShader /
    // CreateNativeImageLoader return.
    std::function<vq_shader_t*()> default_shader;
    // Like the other three hooks this starts empty, and calling an empty std::function throws, so
    // it has to be tested before it is called.
    std::function<vq_shader_t*()> distance_field_shader;
    std::function<vq_shader_t*()> flat_shader;
    std::function<ImageLoaderImplementation*()> native_loader;
};

// What a recording texture holds.
struct RecordedTexture {
    uint32_t id;
    int32_t width, height;
    int32_t levels;
    int32_t format;                 // loader format code, or 0 for RGBA pixels
    // Look at format before reading these bytes, since the same vector holds either plain pixel
    // rows or data laid out by a loader.
    std::vector<uint8_t> data;      // pixels (RGBA rows), or the loader's level data
    // Belongs to loader data: check format and the size before indexing, as an empty vector has no
    // element 0.
    std::vector<uint64_t> offsets;  // per level, for loader textures
    bool render_target;
};

class RecordingRenderer : public RendererImplementation {
public:
    // The caps are held by value in caps_, so later edits to the caller's structure have no
    // effect; go through Caps() for those. With no argument the renderer starts with the defaults
    // above, where every operation that may fail succeeds.
    explicit RecordingRenderer(const RecordingCaps& caps = RecordingCaps());
    ~RecordingRenderer() override;

    // --- The log ---
    std::vector<std::string> Calls();
    // Lines that start with `prefix`.
    size_t Count(const std::string& prefix);
    // Lets a test drop the lines of its setup, so that the counts and lists that follow cover only
    // the step it is about.
    void ClearCalls();
    // The contents the renderer holds for a buffer (what a draw would read).
    std::vector<uint8_t> BufferContents(const vq_renderer_buffer_t* buffer);
    // The same by the id the log names a buffer with ("DrawIndexed(<vertices>,<indices>,...)").
    std::vector<uint8_t> BufferContents(uint32_t id);
    // Comparing this before and after an operation shows a buffer that was created and not
    // released, which the log alone shows only by matching lines.
    size_t LiveBuffers();
    size_t LiveTextures();
    // Hands out a reference without taking lock_, so change answers while no loader thread is at
    // work.
    RecordingCaps& Caps() { return caps_; }
    uint64_t FrameCount() const { return frames_; }

    uint32_t GetThreadingCapabilities() override;
    uint32_t GetMaximumConstantBufferSize() override;
    uint32_t GetMaximumTextureSize() override;
    const char* GetName() override;
    nString GetDeviceName() override;
    int32_t GetDisplayCount() override;
    vq_display_info_t GetDisplayInfo(int32_t display) override;
    bool UsesStandardResolutions() override;
    bool UsesRGBAByteOrder() override;
    bool UsesSwappedVertexColors() override;
    bool SupportsNonPowerOfTwoTextures() override;
    bool Init(const void* service_table, const vq_renderer_platform_t* platform,
              const vq_display_parameters_t* display) override;
    void PostInit() override;
    bool Resize(int32_t width, int32_t height) override;
    void Shutdown() override;
    void SetViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height) override;
    bool HasImplicitDepthClear() override;
    bool SetRenderTargets(const vq_render_targets_t* set) override;
    bool CopyRenderTargetToPixels(vq_bitmap_t* bitmap, void* pixels) override;
    // The feature is a small number carried in a pointer parameter, the i of supported_features,
    // so it must not be dereferenced.
    bool IsFeatureSupported(const void* feature) override;
    vq_texture_lock_t LockTexturePixels(vq_bitmap_t* bitmap, int32_t width, int32_t height) override;
    void* CreateTextureFromPixels(vq_bitmap_t* bitmap, int32_t width, int32_t height, void* pixels, int32_t pitch,
                                  bool abandon) override;
    ImageLoaderImplementation* CreateNativeImageLoader() override;
    void* CreateTextureFromImageLoader(vq_bitmap_t* bitmap, ImageLoaderImplementation* loader) override;
    const char* GetNativeImageExtension() override;
    bool CreateTexture(vq_bitmap_t* bitmap) override;
    void ReleaseTexture(void* texture) override;
    uint32_t GetShaderLevel() override;
    uint32_t GetShaderTarget() override;
    vq_shader_t* CreateDefaultShader() override;
    vq_shader_t* CreateDistanceFieldShader() override;
    vq_shader_t* CreateFlatShader() override;
    bool CreateShaderProgram(vq_shader_t* shader, const ShaderTool::ShaderDescription* description,
                             const ShaderTool::ShaderCodeSet* code) override;
    void DestroyShaderProgram(vq_shader_t* shader) override;
    void SetShaderProgram(vq_shader_t* shader) override;
    bool IsShaderProgramReady(vq_shader_t* shader) override;
    void BeginFrame(int32_t ignored) override;
    void OnFrameStarted() override;
    void OnFrameFinishing() override;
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
    intptr_t BackendHook16(void* object, intptr_t a, intptr_t b, intptr_t c, intptr_t d, intptr_t e,
                           intptr_t f) override;
    vq_renderer_buffer_t* CreateBuffer(uint32_t size, uint32_t kind, uint32_t user0, uint32_t user1,
                                       const void* initial) override;
    bool CommitBuffer(vq_renderer_buffer_t* buffer, const void* data) override;
    void ReleaseBuffer(vq_renderer_buffer_t* buffer) override;
    void* LockBuffer(vq_renderer_buffer_t* buffer) override;
    void UnlockBuffer(vq_renderer_buffer_t* buffer) override;
    intptr_t BackendHook11() override;
    void BackendHook13(float value) override;
    void SetPresentInterval(int32_t interval) override;
    void SetTextureRegion(vq_bitmap_t* bitmap, int32_t x, int32_t y, int32_t width, int32_t height) override;
    bool NeedsFlushBeforeEndFrame() override;
    int32_t GetDisplayModes(int32_t display, vq_display_mode_t* modes, int32_t max) override;

private:
    struct Buffer {
        uint32_t id;
        // BufferContents returns its vector by value, so what a test has read stays as it was when
        // the front end commits again or releases the buffer.
        std::vector<uint8_t> bytes;
    };
    // The format check counts the hidden this as argument 1, so fmt is 2 and the first variable
    // argument is 3; both numbers shift if a parameter is added before fmt.
    void Log(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    uint32_t TextureId(void* texture);
    uint32_t BufferId(const vq_renderer_buffer_t* buffer);

    RecordingCaps caps_;
    // std::mutex is not recursive: a method that holds it must not call another that takes it, or
    // the thread blocks on itself.
    std::mutex lock_;  // loaders call the texture and buffer operations from their threads
    std::vector<std::string> calls_;
    // The values in this and the next two maps are raw pointers, so erasing an entry or destroying
    // the map frees nothing; each record needs its own delete.
    std::map<void*, RecordedTexture*> textures_;
    std::map<void*, std::vector<uint8_t>*> pending_pixels_;
    // The key is a const pointer so that BufferContents and BufferId, which take const buffers,
    // can look one up without a cast.
    std::map<const vq_renderer_buffer_t*, Buffer*> buffers_;
    // Starts at 1, which leaves 0 free to mean no object.
    uint32_t next_id_ = 1;
    uint64_t frames_ = 0;
    // Eight vectors, so a valid index is 0 to 7. Growing one may move its storage, and pointers
    // into it taken earlier are then dead.
    std::vector<uint8_t> constant_scratch_[8];
};

}  // namespace vqtest
