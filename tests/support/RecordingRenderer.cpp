/*
 * Acts as a renderer without a GPU: calls become lines of text in calls_, while textures and
 * buffers live in ordinary memory where tests can inspect them. caps_ decides what the renderer
 * reports and which creations succeed. Textures and buffers draw their ids from one counter, and
 * the log names them by id, so recordings do not depend on addresses. lock_ guards the log, the
 * resource maps and the counter; it is not recursive, so methods call Log, TextureId and BufferId
 * before taking it themselves.
 */
#include "RecordingRenderer.h"

#include "renderer_vulkan/ImageLoaderImplementation.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace vqtest {

RecordingRenderer::RecordingRenderer(const RecordingCaps& caps) : caps_(caps) {}

// Frees whatever the test left alive, including pixel blocks that were locked but never turned
// into a texture. Buffer handles come from calloc, hence free; the cast is needed because the
// map's keys are const pointers.
RecordingRenderer::~RecordingRenderer() {
    for (auto& entry : textures_) delete entry.second;
    for (auto& entry : pending_pixels_) delete entry.second;
    for (auto& entry : buffers_) {
        delete entry.second;
        free(const_cast<vq_renderer_buffer_t*>(entry.first));
    }
}

// Formats on the stack first and takes lock_ only to append, so the caller must not hold it. A
// line longer than 511 characters is cut.
void RecordingRenderer::Log(const char* fmt, ...) {
    char line[512];
    va_list args;
    va_start(args, fmt);
    vsnprintf(line, sizeof(line), fmt, args);
    va_end(args);
    std::lock_guard<std::mutex> guard(lock_);
    calls_.emplace_back(line);
}

// Returns a copy, so the caller can walk it while other threads go on logging.
std::vector<std::string> RecordingRenderer::Calls() {
    std::lock_guard<std::mutex> guard(lock_);
    return calls_;
}

// Counts lines that start with the prefix. "Clear" also matches ClearDepth and ClearColorAndDepth,
// so include the bracket, as in "Clear(", to count one call. An empty prefix counts all lines.
size_t RecordingRenderer::Count(const std::string& prefix) {
    std::lock_guard<std::mutex> guard(lock_);
    size_t n = 0;
    for (const std::string& line : calls_) n += line.compare(0, prefix.size(), prefix) == 0;
    return n;
}

void RecordingRenderer::ClearCalls() {
    std::lock_guard<std::mutex> guard(lock_);
    calls_.clear();
}

// The result is a copy. It is empty for an unknown or released buffer, but also for a live one of
// size zero.
std::vector<uint8_t> RecordingRenderer::BufferContents(const vq_renderer_buffer_t* buffer) {
    std::lock_guard<std::mutex> guard(lock_);
    auto entry = buffers_.find(buffer);
    return entry == buffers_.end() ? std::vector<uint8_t>() : entry->second->bytes;
}

// The map is keyed by handle, so finding a buffer by the id seen in the log takes a linear search.
std::vector<uint8_t> RecordingRenderer::BufferContents(uint32_t id) {
    std::lock_guard<std::mutex> guard(lock_);
    for (const auto& entry : buffers_) {
        if (entry.second->id == id) return entry.second->bytes;
    }
    return std::vector<uint8_t>();
}

size_t RecordingRenderer::LiveBuffers() {
    std::lock_guard<std::mutex> guard(lock_);
    return buffers_.size();
}

size_t RecordingRenderer::LiveTextures() {
    std::lock_guard<std::mutex> guard(lock_);
    return textures_.size();
}

// Null, released and foreign pointers are not in the map and give 0, which is how they appear in
// the log.
uint32_t RecordingRenderer::TextureId(void* texture) {
    std::lock_guard<std::mutex> guard(lock_);
    auto entry = textures_.find(texture);
    return entry == textures_.end() ? 0 : entry->second->id;
}

uint32_t RecordingRenderer::BufferId(const vq_renderer_buffer_t* buffer) {
    std::lock_guard<std::mutex> guard(lock_);
    auto entry = buffers_.find(buffer);
    return entry == buffers_.end() ? 0 : entry->second->id;
}

// --- Capabilities ---

uint32_t RecordingRenderer::GetThreadingCapabilities() { return caps_.threading; }
uint32_t RecordingRenderer::GetMaximumConstantBufferSize() { return caps_.max_constant_buffer_size; }
uint32_t RecordingRenderer::GetMaximumTextureSize() { return caps_.max_texture_size; }
const char* RecordingRenderer::GetName() { return "Recording"; }
nString RecordingRenderer::GetDeviceName() { return nString("Recording device"); }
int32_t RecordingRenderer::GetDisplayCount() { return 1; }
bool RecordingRenderer::UsesStandardResolutions() { return caps_.standard_resolutions; }
bool RecordingRenderer::UsesRGBAByteOrder() { return caps_.rgba_byte_order; }
bool RecordingRenderer::UsesSwappedVertexColors() { return caps_.swapped_vertex_colors; }
bool RecordingRenderer::SupportsNonPowerOfTwoTextures() { return caps_.non_power_of_two; }
bool RecordingRenderer::HasImplicitDepthClear() { return caps_.implicit_depth_clear; }
bool RecordingRenderer::NeedsFlushBeforeEndFrame() { return caps_.flush_before_end_frame; }
uint32_t RecordingRenderer::GetShaderLevel() { return caps_.shader_level; }
uint32_t RecordingRenderer::GetShaderTarget() { return caps_.shader_target; }
const char* RecordingRenderer::GetNativeImageExtension() { return caps_.native_extension; }

// Only display 0 exists; another index gets an empty name and zero size. The size is the current
// one, as Init and Resize update it.
vq_display_info_t RecordingRenderer::GetDisplayInfo(int32_t display) {
    vq_display_info_t info = {"", 0, 0};
    if (display == 0) info = {"Main", caps_.width, caps_.height};
    return info;
}

// The count is returned even when modes is null or max is 0, so a caller can ask for it before
// providing storage.
int32_t RecordingRenderer::GetDisplayModes(int32_t display, vq_display_mode_t* modes, int32_t max) {
    if (display != 0) return 0;
    if (modes && max > 0) modes[0] = {caps_.width, caps_.height};
    return 1;
}

bool RecordingRenderer::IsFeatureSupported(const void* feature) {
    if (!feature) return false;
    int32_t id;
    // The feature is read as a 32-bit integer from the start of the pointed-to data; memcpy makes
    // no demand on its alignment.
    memcpy(&id, feature, sizeof(id));
    Log("IsFeatureSupported(%d)", id);
    // Each id is a bit position: id 5 tests the bit worth 32. The range check comes first because
    // a negative or too large shift is undefined.
    return id >= 0 && id < 32 && (caps_.supported_features >> id & 1);
}

// --- Lifetime and frames ---

bool RecordingRenderer::Init(const void*, const vq_renderer_platform_t*, const vq_display_parameters_t* display) {
    if (display)
        Log("Init(%d,%d,%d)", display->width, display->height, display->windowed);
    else
        Log("Init()");
    // The requested size is adopted only when Init is set to succeed; after a failure the display
    // queries still report the old one.
    if (display && caps_.init) {
        caps_.width = display->width;
        caps_.height = display->height;
    }
    return caps_.init;
}

void RecordingRenderer::PostInit() { Log("PostInit()"); }

bool RecordingRenderer::Resize(int32_t width, int32_t height) {
    Log("Resize(%d,%d)", width, height);
    caps_.width = width;
    caps_.height = height;
    return true;
}

void RecordingRenderer::Shutdown() { Log("Shutdown()"); }
void RecordingRenderer::SetViewport(uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
    Log("SetViewport(%u,%u,%u,%u)", x, y, w, h);
}

bool RecordingRenderer::SetRenderTargets(const vq_render_targets_t* set) {
    // A null set and a set with empty slots are logged differently: the first as "null", the
    // second with "-" for each missing target.
    if (!set) {
        Log("SetRenderTargets(null)");
        return true;
    }
    Log("SetRenderTargets(%s,%s,%s,%s,%s)", set->color[0] ? set->color[0]->name : "-",
        set->color[1] ? set->color[1]->name : "-", set->color[2] ? set->color[2]->name : "-",
        set->color[3] ? set->color[3]->name : "-", set->depth ? set->depth->name : "-");
    return true;
}

// Reports failure because there is no rendered image to copy; the bitmap is left untouched.
bool RecordingRenderer::CopyRenderTargetToPixels(vq_bitmap_t* bitmap, void*) {
    Log("CopyRenderTargetToPixels(%s)", bitmap && bitmap->name ? bitmap->name : "");
    return false;
}

void RecordingRenderer::BeginFrame(int32_t) { Log("BeginFrame()"); }
void RecordingRenderer::OnFrameStarted() { Log("OnFrameStarted()"); }
void RecordingRenderer::OnFrameFinishing() { Log("OnFrameFinishing()"); }
bool RecordingRenderer::EndFrame() {
    Log("EndFrame()");
    frames_++;
    return true;
}

// Expects four floats. %g drops trailing zeros, so 1.0f is logged as 1 and 0.5f as 0.5.
void RecordingRenderer::Clear(const float* c) { Log("Clear(%g,%g,%g,%g)", c[0], c[1], c[2], c[3]); }
void RecordingRenderer::ClearColorAndDepth(const float* c, float depth) {
    Log("ClearColorAndDepth(%g,%g,%g,%g,%g)", c[0], c[1], c[2], c[3], depth);
}
void RecordingRenderer::ClearDepth(float depth) { Log("ClearDepth(%g)", depth); }
bool RecordingRenderer::SetScissorRectangle(int32_t x, int32_t y, int32_t w, int32_t h) {
    Log("SetScissorRectangle(%d,%d,%d,%d)", x, y, w, h);
    return true;
}
void RecordingRenderer::DisableScissorRectangle() { Log("DisableScissorRectangle()"); }
void RecordingRenderer::SetPresentInterval(int32_t interval) { Log("SetPresentInterval(%d)", interval); }
intptr_t RecordingRenderer::BackendHook16(void*, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) {
    Log("BackendHook16()");
    return 0;
}
intptr_t RecordingRenderer::BackendHook11() {
    Log("BackendHook11()");
    return 0;
}
void RecordingRenderer::BackendHook13(float value) { Log("BackendHook13(%g)", value); }

// --- Textures ---

vq_texture_lock_t RecordingRenderer::LockTexturePixels(vq_bitmap_t*, int32_t width, int32_t height) {
    Log("LockTexturePixels(%d,%d)", width, height);
    vq_texture_lock_t lock = {nullptr, 0};
    // The sign is tested before the casts, since a negative size would turn into a huge unsigned
    // one. A size equal to the maximum is accepted. On refusal the caller gets null pixels and
    // pitch 0.
    if (width <= 0 || height <= 0 || static_cast<uint32_t>(width) > caps_.max_texture_size ||
        static_cast<uint32_t>(height) > caps_.max_texture_size)
        return lock;
    // Four zeroed bytes per pixel: 64 by 32 gives 8192 bytes with a pitch of 256. Widening the
    // width first keeps the product out of 32-bit arithmetic where size_t is larger.
    std::vector<uint8_t>* pixels = new std::vector<uint8_t>(static_cast<size_t>(width) * height * 4);
    std::lock_guard<std::mutex> guard(lock_);
    // Keyed by the address the caller receives, which is all CreateTextureFromPixels has to find
    // the block again.
    pending_pixels_[pixels->data()] = pixels;
    lock.pixels = pixels->data();
    lock.pitch = width * 4;
    return lock;
}

// Second half of the path begun by LockTexturePixels: only a pointer from there that has not been
// used yet is accepted. The pitch is logged but not used.
void* RecordingRenderer::CreateTextureFromPixels(vq_bitmap_t* bitmap, int32_t width, int32_t height, void* pixels,
                                                 int32_t pitch, bool abandon) {
    Log("CreateTextureFromPixels(%s,%d,%d,%d,%d)", bitmap && bitmap->name ? bitmap->name : "", width, height, pitch,
        abandon ? 1 : 0);
    std::lock_guard<std::mutex> guard(lock_);
    auto entry = pending_pixels_.find(pixels);
    if (entry == pending_pixels_.end()) return nullptr;
    std::vector<uint8_t>* data = entry->second;
    // The entry leaves the map before the outcome is decided, so abandoning or failing also ends
    // the lock, and the same pointer cannot be handed in twice.
    pending_pixels_.erase(entry);
    if (abandon || !caps_.create_texture) {
        delete data;
        return nullptr;
    }
    RecordedTexture* t = new RecordedTexture();
    t->id = next_id_++;
    t->width = width;
    t->height = height;
    t->levels = bitmap && bitmap->mip_levels > 0 ? bitmap->mip_levels : 1;
    t->format = 0;
    // Swapping moves the bytes into the texture without copying, so the vector deleted below is
    // empty by then.
    t->data.swap(*data);
    t->render_target = false;
    delete data;
    textures_[t] = t;
    return t;
}

ImageLoaderImplementation* RecordingRenderer::CreateNativeImageLoader() {
    Log("CreateNativeImageLoader()");
    return caps_.native_loader ? caps_.native_loader() : nullptr;
}

// Reads the whole image from the loader into memory. The loader is not deleted here, so it stays
// with the caller.
void* RecordingRenderer::CreateTextureFromImageLoader(vq_bitmap_t* bitmap, ImageLoaderImplementation* loader) {
    Log("CreateTextureFromImageLoader(%s)", bitmap && bitmap->name ? bitmap->name : "");
    if (!loader || !caps_.create_texture) return nullptr;
    uint32_t width = 0, height = 0;
    loader->GetSize(&width, &height);
    uint32_t levels = loader->GetMipLevelCount();
    uint64_t size = loader->GetDataSize();
    // Sizes start at zero, so a loader that fills nothing in is refused. The limit of 256u << 20
    // is 268435456 bytes, and exactly that much still passes; the check must precede the resize
    // below.
    if (width == 0 || height == 0 || levels == 0 || levels > VQ_IMAGE_MAX_MIP_LEVELS || size > (256u << 20))
        return nullptr;
    RecordedTexture* t = new RecordedTexture();
    t->width = static_cast<int32_t>(width);
    t->height = static_cast<int32_t>(height);
    t->levels = static_cast<int32_t>(levels);
    t->format = loader->GetFormat();
    t->data.resize(size);
    t->render_target = false;
    // The texture is not in the map yet, so deleting it is enough. No id has been taken either, so
    // a failed load does not shift the ids of later resources.
    if (!loader->ReadMipData(t->data.data(), size)) {
        delete t;
        return nullptr;
    }
    // Only the offset of each level is kept; its size and pitch are dropped.
    for (uint32_t i = 0; i < levels; i++) {
        uint64_t offset = 0;
        uint32_t level_size = 0, pitch = 0;
        loader->GetMipLevel(i, &offset, &level_size, &pitch);
        t->offsets.push_back(offset);
    }
    std::lock_guard<std::mutex> guard(lock_);
    t->id = next_id_++;
    textures_[t] = t;
    return t;
}

// Creates a texture without pixel data, marked as a render target, and ties it to the bitmap. A
// null bitmap returns before anything is logged.
bool RecordingRenderer::CreateTexture(vq_bitmap_t* bitmap) {
    if (!bitmap) return false;
    Log("CreateTexture(%s,%d,%d,%d,%d)", bitmap->name ? bitmap->name : "", bitmap->format, bitmap->pixel_width,
        bitmap->pixel_height, bitmap->mip_levels);
    if (!caps_.create_texture || bitmap->pixel_width <= 0 || bitmap->pixel_height <= 0) return false;
    RecordedTexture* t = new RecordedTexture();
    t->width = bitmap->pixel_width;
    t->height = bitmap->pixel_height;
    t->levels = bitmap->mip_levels > 0 ? bitmap->mip_levels : 1;
    t->format = bitmap->format;
    t->render_target = true;
    {
        std::lock_guard<std::mutex> guard(lock_);
        t->id = next_id_++;
        textures_[t] = t;
    }
    // The bitmap is written only on success. Its coordinates span the whole texture, and the
    // stored size is what SetTextureRegion later divides by.
    bitmap->texture = t;
    bitmap->has_texture = 1;
    bitmap->texture_width = t->width;
    bitmap->texture_height = t->height;
    bitmap->u_min = bitmap->v_min = 0.0f;
    bitmap->u_max = bitmap->v_max = 1.0f;
    return true;
}

void RecordingRenderer::ReleaseTexture(void* texture) {
    // TextureId locks and unlocks on its own, so it has to run before the guard below; under it,
    // the thread would wait for itself. The id must also be read before the texture is erased.
    Log("ReleaseTexture(%u)", TextureId(texture));
    std::lock_guard<std::mutex> guard(lock_);
    auto entry = textures_.find(texture);
    if (entry == textures_.end()) return;
    delete entry->second;
    textures_.erase(entry);
}

void RecordingRenderer::SetTextureRegion(vq_bitmap_t* bitmap, int32_t x, int32_t y, int32_t width, int32_t height) {
    Log("SetTextureRegion(%d,%d,%d,%d)", x, y, width, height);
    // Without a texture size the old coordinates stay, which avoids dividing by zero.
    if (!bitmap || bitmap->texture_width <= 0 || bitmap->texture_height <= 0) return;
    // Pixels become fractions of the texture: x 64 and width 64 in a texture 256 wide give u_min
    // 0.25 and u_max 0.5.
    bitmap->u_min = static_cast<float>(x) / bitmap->texture_width;
    bitmap->v_min = static_cast<float>(y) / bitmap->texture_height;
    bitmap->u_max = static_cast<float>(x + width) / bitmap->texture_width;
    bitmap->v_max = static_cast<float>(y + height) / bitmap->texture_height;
}

void RecordingRenderer::SetTextures(void* const* textures) {
    uint32_t ids[8] = {};
    // Reads eight entries, so a non-null array must have that many; a null array logs eight zeros.
    // The ids are gathered first because TextureId and Log each take lock_.
    for (int i = 0; i < 8; i++) ids[i] = textures ? TextureId(textures[i]) : 0;
    Log("SetTextures(%u,%u,%u,%u,%u,%u,%u,%u)", ids[0], ids[1], ids[2], ids[3], ids[4], ids[5], ids[6], ids[7]);
}

// --- Shaders and state ---

vq_shader_t* RecordingRenderer::CreateDefaultShader() {
    Log("CreateDefaultShader()");
    return caps_.default_shader ? caps_.default_shader() : nullptr;
}

vq_shader_t* RecordingRenderer::CreateDistanceFieldShader() {
    Log("CreateDistanceFieldShader()");
    return caps_.distance_field_shader ? caps_.distance_field_shader() : nullptr;
}

// Logged only when the test gave one: the recorded start-up of every other test stays as it was.
vq_shader_t* RecordingRenderer::CreateFlatShader() {
    if (!caps_.flat_shader) return nullptr;
    Log("CreateFlatShader()");
    return caps_.flat_shader();
}

bool RecordingRenderer::CreateShaderProgram(vq_shader_t* shader, const ShaderTool::ShaderDescription*,
                                            const ShaderTool::ShaderCodeSet* code) {
    // The log shows the shader's name and the stages value of the code set, or 0 when there is no
    // code.
    Log("CreateShaderProgram(%s,%u)", shader && shader->name ? shader->name : "", code ? code->stages : 0u);
    if (!caps_.create_shader_program || !shader) return false;
    // The zeroed block is only a non-null marker that a program exists. One already present is
    // kept, so creating twice does not leak the first.
    if (!shader->program) shader->program = calloc(1, 16);
    return true;
}

void RecordingRenderer::DestroyShaderProgram(vq_shader_t* shader) {
    Log("DestroyShaderProgram(%s)", shader && shader->name ? shader->name : "");
    if (!shader) return;
    // free accepts null, and clearing the pointer makes a second destroy harmless and lets
    // CreateShaderProgram allocate again.
    free(shader->program);
    shader->program = nullptr;
}

void RecordingRenderer::SetShaderProgram(vq_shader_t* shader) {
    Log("SetShaderProgram(%s)", shader && shader->name ? shader->name : "");
}

// Not logged, so polling for readiness leaves no trace in the recording.
bool RecordingRenderer::IsShaderProgramReady(vq_shader_t*) { return caps_.shader_program_ready; }

void RecordingRenderer::SetBlendMode(int32_t mode) { Log("SetBlendMode(%d)", mode); }
void RecordingRenderer::SetSamplerFilter(int32_t stage, int32_t min, int32_t mag, int32_t mip, bool compare) {
    Log("SetSamplerFilter(%d,%d,%d,%d,%d)", stage, min, mag, mip, compare ? 1 : 0);
}
void RecordingRenderer::SetSamplerAddressMode(int32_t stage, int32_t u, int32_t v, int32_t w) {
    Log("SetSamplerAddressMode(%d,%d,%d,%d)", stage, u, v, w);
}
void RecordingRenderer::SetDepthTestEnable(bool enable) { Log("SetDepthTestEnable(%d)", enable ? 1 : 0); }
void RecordingRenderer::SetDepthCompareFunction(int32_t function) { Log("SetDepthCompareFunction(%d)", function); }
void RecordingRenderer::SetDepthWriteEnable(bool enable) { Log("SetDepthWriteEnable(%d)", enable ? 1 : 0); }
void RecordingRenderer::SetColorWriteEnable(bool enable) { Log("SetColorWriteEnable(%d)", enable ? 1 : 0); }
void RecordingRenderer::SetCullMode(int32_t mode) { Log("SetCullMode(%d)", mode); }

// --- Buffers and draws ---

void RecordingRenderer::Draw(vq_renderer_buffer_t* vertices, vq_renderer_buffer_t* indices, uint32_t index_count) {
    // Buffers appear by id, with 0 for a null or released one, so a draw can be matched to its
    // contents through BufferContents.
    Log("Draw(%u,%u,%u)", BufferId(vertices), BufferId(indices), index_count);
}

void RecordingRenderer::DrawIndexed(vq_renderer_buffer_t* vertices, vq_renderer_buffer_t* indices, uint32_t index_count,
                                    uint32_t instance_count) {
    Log("DrawIndexed(%u,%u,%u,%u)", BufferId(vertices), BufferId(indices), index_count, instance_count);
}

void* RecordingRenderer::AllocateTemporaryConstantBuffer(uint32_t size, int32_t slot) {
    Log("AllocateTemporaryConstantBuffer(%u,%d)", size, slot);
    // Slots run from 0 to 7, and the check protects the index below.
    if (slot < 0 || slot > 7 || size > caps_.max_constant_buffer_size) return nullptr;
    std::vector<uint8_t>& scratch = constant_scratch_[slot];
    // Each slot's memory is reused and only grows: after 256 bytes, a request for 64 returns the
    // same block with its old contents, while 512 may move it and invalidate earlier pointers for
    // that slot.
    if (scratch.size() < size) scratch.resize(size);
    return scratch.data();
}

void RecordingRenderer::SetConstantBuffer(vq_renderer_buffer_t* buffer, int32_t slot) {
    Log("SetConstantBuffer(%u,%d)", BufferId(buffer), slot);
}

// Makes two objects: the zeroed handle the caller holds and the record with the bytes, reachable
// through backend and through the map. kind, user0 and user1 are only logged.
vq_renderer_buffer_t* RecordingRenderer::CreateBuffer(uint32_t size, uint32_t kind, uint32_t user0, uint32_t user1,
                                                      const void* initial) {
    Log("CreateBuffer(%u,%u,%u,%u,%s)", size, kind, user0, user1, initial ? "data" : "null");
    if (!caps_.create_buffer) return nullptr;
    vq_renderer_buffer_t* buffer = static_cast<vq_renderer_buffer_t*>(calloc(1, sizeof(vq_renderer_buffer_t)));
    Buffer* b = new Buffer();
    b->bytes.assign(size, 0);
    // initial must hold at least size bytes; without it the contents stay zero.
    if (initial) memcpy(b->bytes.data(), initial, size);
    buffer->backend = b;
    std::lock_guard<std::mutex> guard(lock_);
    b->id = next_id_++;
    buffers_[buffer] = b;
    return buffer;
}

bool RecordingRenderer::CommitBuffer(vq_renderer_buffer_t* buffer, const void* data) {
    Log("CommitBuffer(%u,%s)", BufferId(buffer), data ? "data" : "null");
    if (!caps_.commit_buffer) return false;
    std::lock_guard<std::mutex> guard(lock_);
    auto entry = buffers_.find(buffer);
    if (entry == buffers_.end()) return false;
    // Overwrites the whole buffer, so data must be as long as the size given at creation. Null
    // data changes nothing and still counts as success.
    if (data) memcpy(entry->second->bytes.data(), data, entry->second->bytes.size());
    return true;
}

void RecordingRenderer::ReleaseBuffer(vq_renderer_buffer_t* buffer) {
    Log("ReleaseBuffer(%u)", BufferId(buffer));
    std::lock_guard<std::mutex> guard(lock_);
    auto entry = buffers_.find(buffer);
    // A handle that is null or already released is not in the map, so the call ends here, having
    // only logged id 0.
    if (entry == buffers_.end()) return;
    delete entry->second;
    buffers_.erase(entry);
    free(buffer);
}

void* RecordingRenderer::LockBuffer(vq_renderer_buffer_t* buffer) {
    Log("LockBuffer(%u)", BufferId(buffer));
    if (!caps_.lock_buffer) return nullptr;
    std::lock_guard<std::mutex> guard(lock_);
    auto entry = buffers_.find(buffer);
    if (entry == buffers_.end()) return nullptr;
    std::vector<uint8_t>& bytes = entry->second->bytes;
    // Gives direct access to the recorded bytes, so writes show in BufferContents even before
    // UnlockBuffer. An empty vector may return null, which would look like a failed lock, so a
    // zero-sized buffer yields its record's address instead; nothing may be written there.
    return bytes.empty() ? static_cast<void*>(entry->second) : bytes.data();
}

// Has nothing to copy back, because LockBuffer handed out the stored bytes themselves.
void RecordingRenderer::UnlockBuffer(vq_renderer_buffer_t* buffer) { Log("UnlockBuffer(%u)", BufferId(buffer)); }

}  // namespace vqtest
