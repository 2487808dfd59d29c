/*
 * Puts the C heap in the place of a GPU: textures are small malloc records, buffers are calloc
 * blocks, and constant memory is one block cut into eight slots. Init allocates that block and
 * takes over the display size, which the display queries then report; Shutdown frees the block,
 * after which Init may run again. Textures and buffers are not tracked here, so their holder has
 * to give each one back through the matching release call. A finished frame leaves no trace but a
 * higher frame count.
 */
#include "renderer_vulkan/RendererImplementationNull.h"

#include <stdlib.h>
#include <string.h>

namespace {

// Texture object of the null renderer: only its size, so releases can be checked by tools.
struct NullTexture {
    int32_t width, height;
};

}  // namespace

RendererImplementationNull::RendererImplementationNull() {}

RendererImplementationNull::~RendererImplementationNull() { Shutdown(); }

vq_display_info_t RendererImplementationNull::GetDisplayInfo(int32_t display) {
    vq_display_info_t info = {"", 0, 0};
    if (display == 0) {
        info.name = "Main";
        info.width = width_;
        info.height = height_;
    }
    return info;
}

bool RendererImplementationNull::Init(const void*, const vq_renderer_platform_t* platform,
                                      const vq_display_parameters_t* display) {
    // A null display keeps the size known so far, which is 0 x 0 on a first Init.
    if (display) {
        width_ = display->width;
        height_ = display->height;
    }
    if (platform) present_interval_ = platform->present_interval;
    // Eight slots of 65536 bytes, 524288 in all. A second Init without a Shutdown keeps the
    // existing block, so it does not leak and pointers handed out earlier stay valid.
    if (!constant_scratch_) constant_scratch_ = static_cast<uint8_t*>(calloc(8, kMaxConstantBufferSize));
    ready_ = constant_scratch_ != nullptr;
    return ready_;
}

bool RendererImplementationNull::Resize(int32_t width, int32_t height) {
    width_ = width;
    height_ = height;
    return true;
}

// free accepts null, so the destructor can run this again after an explicit Shutdown. The display
// size and present interval are kept.
void RendererImplementationNull::Shutdown() {
    free(constant_scratch_);
    constant_scratch_ = nullptr;
    ready_ = false;
    frames_ = 0;
}

bool RendererImplementationNull::IsFeatureSupported(const void* feature) {
    if (!feature) return false;
    int32_t id;
    // Copied bytewise because the untyped pointer need not be aligned for an int32.
    memcpy(&id, feature, sizeof(id));
    return id >= 1 && id <= 7;
}

vq_texture_lock_t RendererImplementationNull::LockTexturePixels(vq_bitmap_t*, int32_t width, int32_t height) {
    vq_texture_lock_t lock = {nullptr, 0};
    // The limit matches GetMaximumTextureSize and keeps the pitch small: 16384 * 4 = 65536. A
    // refused size returns null pixels with pitch 0.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return lock;
    lock.pixels = malloc(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    if (lock.pixels) lock.pitch = width * 4;
    return lock;
}

void* RendererImplementationNull::CreateTextureFromPixels(vq_bitmap_t*, int32_t width, int32_t height, void* pixels,
                                                          int32_t, bool abandon) {
    // Comes before the tests because the staging block is taken back on every path. The pixels are
    // not looked at; the texture remembers its size alone.
    free(pixels);
    if (abandon || !pixels) return nullptr;
    NullTexture* texture = static_cast<NullTexture*>(malloc(sizeof(NullTexture)));
    if (texture) {
        texture->width = width;
        texture->height = height;
    }
    return texture;
}

bool RendererImplementationNull::CreateTexture(vq_bitmap_t* bitmap) {
    if (!bitmap || bitmap->pixel_width <= 0 || bitmap->pixel_height <= 0) return false;
    NullTexture* texture = static_cast<NullTexture*>(malloc(sizeof(NullTexture)));
    if (!texture) return false;
    texture->width = bitmap->pixel_width;
    texture->height = bitmap->pixel_height;
    bitmap->texture = texture;
    bitmap->has_texture = 1;
    bitmap->texture_width = bitmap->pixel_width;
    bitmap->texture_height = bitmap->pixel_height;
    // The texture is exactly as large as the bitmap, so its used region is the whole range 0 to 1
    // on both axes.
    bitmap->u_min = bitmap->v_min = 0.0f;
    bitmap->u_max = bitmap->v_max = 1.0f;
    return true;
}

void RendererImplementationNull::ReleaseTexture(void* texture) { free(texture); }

bool RendererImplementationNull::EndFrame() {
    frames_++;
    return true;
}

// Slot 2 starts at byte 131072. Two requests for one slot get the same memory, so the later
// contents replace the earlier ones. Null before Init and after Shutdown.
void* RendererImplementationNull::AllocateTemporaryConstantBuffer(uint32_t size, int32_t slot) {
    if (!constant_scratch_ || slot < 0 || slot > 7 || size > kMaxConstantBufferSize) return nullptr;
    return constant_scratch_ + static_cast<size_t>(slot) * kMaxConstantBufferSize;
}

vq_renderer_buffer_t* RendererImplementationNull::CreateBuffer(uint32_t size, uint32_t kind, uint32_t user0,
                                                               uint32_t user1, const void* initial) {
    vq_renderer_buffer_t* buffer = static_cast<vq_renderer_buffer_t*>(calloc(1, sizeof(vq_renderer_buffer_t)));
    if (!buffer) return nullptr;
    // The bytes live behind `backend`; `data` is the managers' field and is set only while locked.
    buffer->backend = calloc(1, size ? size : 1);
    // Null means out of memory here, not an empty buffer: a size of 0 still asks for one byte.
    if (!buffer->backend) {
        free(buffer);
        return nullptr;
    }
    if (initial) memcpy(buffer->backend, initial, size);
    buffer->size = size;
    buffer->kind = kind;
    buffer->user0 = user0;
    buffer->user1 = user1;
    buffer->created = 1;
    return buffer;
}

void RendererImplementationNull::ReleaseBuffer(vq_renderer_buffer_t* buffer) {
    if (!buffer) return;
    free(buffer->backend);
    free(buffer);
}

// Hands out the stored bytes themselves, not a copy, so UnlockBuffer has nothing to write back.
void* RendererImplementationNull::LockBuffer(vq_renderer_buffer_t* buffer) {
    if (!buffer) return nullptr;
    buffer->locked = 1;
    buffer->data = buffer->backend;
    return buffer->data;
}

void RendererImplementationNull::UnlockBuffer(vq_renderer_buffer_t* buffer) {
    if (buffer) buffer->locked = 0;
}

// Turns a pixel rectangle into texture coordinates: x 64 and width 128 in a texture 256 wide give
// u from 0.25 to 0.75. Nothing is clamped, so a rectangle beyond the texture gives values outside
// 0 to 1.
void RendererImplementationNull::SetTextureRegion(vq_bitmap_t* bitmap, int32_t x, int32_t y, int32_t width,
                                                  int32_t height) {
    if (!bitmap || bitmap->texture_width <= 0 || bitmap->texture_height <= 0) return;
    bitmap->u_min = static_cast<float>(x) / bitmap->texture_width;
    bitmap->v_min = static_cast<float>(y) / bitmap->texture_height;
    bitmap->u_max = static_cast<float>(x + width) / bitmap->texture_width;
    bitmap->v_max = static_cast<float>(y + height) / bitmap->texture_height;
}

// Returns 1 for display 0 even with null `modes` or a `max` of 0, so a caller can ask for the
// count first.
int32_t RendererImplementationNull::GetDisplayModes(int32_t display, vq_display_mode_t* modes, int32_t max) {
    if (display != 0) return 0;
    if (modes && max > 0) {
        modes[0].width = width_;
        modes[0].height = height_;
    }
    return 1;
}
