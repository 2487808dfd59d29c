// Textures of bitmaps: the image placed in the renderer's staging memory with its padding
// border, rounded to powers of two where mipmaps or the renderer need it; compressed images
// handed over whole; releases done on the main thread (other threads queue them).
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "core/CoreServices.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "filesystem/FileSystemService.h"
#include "graphics/BitmapLoader.h"
#include "graphics/Bitmaps.h"
#include "graphics/GraphicsContext.h"
#include "graphics/HighLevelRenderer.h"
#include "renderer_vulkan/RendererImplementation.h"

namespace {

// Upper limit on the queued textures one VQI_ProcessTextureReleases call takes; the rest wait for
// later calls.
enum { kReleasesPerFrame = 16 };

// Guarded by VQ_MUTEX_RESOURCE_QUEUE. A texture stands here at most once, because
// ReleaseBitmapTexture searches the queue before it pushes.
std::vector<void*> g_release_queue;

// value & (value - 1) clears the lowest set bit, so a power of two leaves 0; for 0 the mask is all
// ones and the result is 0 as well.
bool IsPowerOfTwoOrZero(uint32_t value) { return (value & (value - 1)) == 0; }

// Doubles from 1 until value is reached: 0 and 1 give 1, 100 gives 128 and 128 stays 128. The
// value must not exceed 2^31, or p shifts out to 0 and the loop cannot end.
uint32_t NextPowerOfTwo(uint32_t value) {
    uint32_t p = 1;
    while (p < value) p <<= 1;
    return p;
}

// Forgets the texture without releasing it. The caller must have taken the pointer beforehand, or
// know that another record releases it.
void ClearTexturePart(vq_bitmap_t* record) {
    record->has_texture = 0;
    record->u_min = record->v_min = record->u_max = record->v_max = 0.0f;
    record->texture_width = record->texture_height = 0;
    record->texture = nullptr;
}

// Makes one record borrow another's texture. No reference is counted, so the borrower must later
// be cleared and not released, as VQG_ReleaseBitmapTextures does for duplicates.
void CopyTexturePart(vq_bitmap_t* to, const vq_bitmap_t* from) {
    to->has_texture = from->has_texture;
    to->u_min = from->u_min;
    to->v_min = from->v_min;
    to->u_max = from->u_max;
    to->v_max = from->v_max;
    to->texture_width = from->texture_width;
    to->texture_height = from->texture_height;
    to->texture = from->texture;
}

// The high-level renderer is flushed and told to forget the texture before the renderer releases
// it, so it does not go on using a pointer that is gone. There is no thread check here; callers
// must be on the main thread.
void ReleaseNow(void* texture) {
    if (VQG_IsReady()) {
        HighLevelRenderer* h = VQG_GetHighLevelRenderer();
        h->FlushPending();
        h->ForgetTexture(texture);
    }
    if (RendererImplementation* renderer = VQG_GetRenderer()) renderer->ReleaseTexture(texture);
}

}  // namespace

// Settles texture size, border, padding mode and mip count before UploadPixels locks staging
// memory. A padded 100 x 50 image becomes 102 x 52; with rounding that is 128 x 64, without
// rounding it stays 102 x 52. It also writes padding_mode and mip_levels back to the bitmap.
void BitmapLoader::ComputeTextureSize() {
    RendererImplementation* renderer = VQG_GetRenderer();
    texture_width = (uint32_t)bitmap_->pixel_width;
    texture_height = (uint32_t)bitmap_->pixel_height;
    border_x = border_y = 0;
    const bool pot = IsPowerOfTwoOrZero(texture_width) && IsPowerOfTwoOrZero(texture_height);
    const bool texture_name = bitmap_->name && strstr(bitmap_->name, "textures/");
    if (texture_name && !pot) VQ_Popup(1, "Texture '%s' has non power of two dimension.", bitmap_->name);
    // Sides stay unrounded only for a single mip level on a renderer that takes other sizes;
    // without a renderer they are rounded.
    const bool rounding = !(bitmap_->mip_levels == 1 && renderer && renderer->SupportsNonPowerOfTwoTextures());
    // A border would push a 256 side to 258 and, with rounding, to 512, so images that already fit
    // go without one.
    if (pot || texture_name) {
        bitmap_->padding_mode = VQ_NO_PADDING;
    } else {
        // Automatic padding zeroes the border's alpha. An image without alpha takes the plain edge
        // copy instead, so its border is not made transparent.
        if (bitmap_->padding_mode == VQ_PAD_AUTOMATIC && !(bitmap_->flags & VQ_BITMAP_FLAG_ALPHA))
            bitmap_->padding_mode = VQ_PAD_EXPAND;
        if (bitmap_->padding_mode != VQ_NO_PADDING) border_x = border_y = 1;
        // Gives up the border on a large side where it would cost a doubling. With rounding, 2047
        // + 2 exceeds 2048 and loses its border, while 2000 + 2 fits and keeps it. Sides below
        // 1024 keep the border even if they double, as 255 does: 257 rounds to 512.
        auto drop = [rounding](uint32_t side, uint32_t* border) {
            if (side < 1024) return;
            if (IsPowerOfTwoOrZero(side) || (rounding && side + 2 * *border > NextPowerOfTwo(side))) *border = 0;
        };
        drop(texture_width, &border_x);
        drop(texture_height, &border_y);
        // The axes are decided separately. If just one border is left the padding mode stays, and
        // FillBorders tests each axis by itself.
        if (!border_x && !border_y) bitmap_->padding_mode = VQ_NO_PADDING;
        texture_width += 2 * border_x;
        texture_height += 2 * border_y;
    }
    // Rounding must follow the border, so that the rounded side has room for both.
    if (rounding) {
        texture_width = NextPowerOfTwo(texture_width);
        texture_height = NextPowerOfTwo(texture_height);
    }
    int32_t levels = 1;
    if (bitmap_->mip_levels != 1 && texture_width >= 17 && texture_height >= 17) {
        // The OR of both sides has as many bits as the larger one: 1024 x 512 gives 11 bits, one
        // level for each size from 1024 down to 1. A positive mip_levels lowers that number; zero
        // or less asks for the full chain up to VQ_IMAGE_MAX_MIP_LEVELS.
        uint32_t bits = texture_width | texture_height;
        levels = 0;
        while (bits) levels++, bits >>= 1;
        if (levels > VQ_IMAGE_MAX_MIP_LEVELS) levels = VQ_IMAGE_MAX_MIP_LEVELS;
        if (bitmap_->mip_levels > 0 && levels > bitmap_->mip_levels) levels = bitmap_->mip_levels;
    }
    bitmap_->mip_levels = (int16_t)levels;
}

// The one-pixel border around the image at (border_x, border_y). PAD_EXPAND copies the edges
// outwards (automatic padding does the same with alpha 0); PAD_EXPAND_TILED takes the opposite
// edge, as a repeating texture would sample it.
void BitmapLoader::FillBorders(uint8_t* buffer, uint32_t pitch) {
    const int32_t mode = bitmap_->padding_mode;
    if (mode == VQ_NO_PADDING) return;
    const bool tiled = mode == VQ_PAD_EXPAND_TILED, clear_alpha = mode == VQ_PAD_AUTOMATIC;
    const uint32_t w = (uint32_t)bitmap_->pixel_width, h = (uint32_t)bitmap_->pixel_height;
    const uint32_t first_row = border_y, last_row = border_y + h - 1;
    const uint32_t first_col = border_x, last_col = border_x + w - 1;
    auto row = [&](uint32_t r) { return buffer + (size_t)r * pitch; };
    if (border_y) {
        // Each pair is the border row to write and the image row to copy from. Only the image's
        // own columns are copied; the corners come with the column pass below.
        uint32_t rows[2][2] = {{first_row - 1, tiled ? last_row : first_row},
                               {last_row + 1, tiled ? first_row : last_row}};
        for (auto& pair : rows) {
            if (pair[0] >= texture_height) continue;
            uint8_t* to = row(pair[0]) + border_x * 4;
            memcpy(to, row(pair[1]) + border_x * 4, (size_t)w * 4);
            // Alpha is cleared after the copy and in the border row only, so the image edge keeps
            // its own alpha.
            if (clear_alpha)
                for (uint32_t x = 0; x < w; x++) to[x * 4 + 3] = 0;
        }
    }
    // Must run after the rows. It also walks the border rows just written, which fills the
    // corners: when tiled, the top left corner gets the image's bottom right pixel.
    if (border_x) {
        uint32_t top = border_y ? first_row - 1 : first_row;
        uint32_t bottom = border_y && last_row + 1 < texture_height ? last_row + 1 : last_row;
        for (uint32_t r = top; r <= bottom; r++) {
            uint8_t* line = row(r);
            uint32_t cols[2][2] = {{first_col - 1, tiled ? last_col : first_col},
                                   {last_col + 1, tiled ? first_col : last_col}};
            for (auto& pair : cols) {
                if (pair[0] >= texture_width) continue;
                memcpy(line + pair[0] * 4, line + pair[1] * 4, 4);
                if (clear_alpha) line[pair[0] * 4 + 3] = 0;
            }
        }
    }
}

// Fills staging memory row by row, from the bitmap's resident pixels when from_pixels is set and
// otherwise by letting the image loader decode straight into it. A step that fails after the lock
// sets `failed` and runs on to the common end instead of returning.
bool BitmapLoader::UploadPixels(bool from_pixels, bool keep_pixels) {
    RendererImplementation* renderer = VQG_GetRenderer();
    if (bitmap_->has_texture) {
        VQ_Log(1, "BitmapLoader: %s - '%s'.", "bitmap is already loaded in renderer", path_.Get());
        // A texture-only bitmap asked to keep its pixels too still reads them.
        return keep_pixels && !from_pixels ? ReadPixelData() : true;
    }
    if (!renderer) return false;
    if (!VQG_ImageSizeValid((uint64_t)bitmap_->pixel_width, (uint64_t)bitmap_->pixel_height)) return false;
    ComputeTextureSize();
    vq_texture_lock_t lock = renderer->LockTexturePixels(bitmap_, (int32_t)texture_width, (int32_t)texture_height);
    uint8_t* buffer = (uint8_t*)lock.pixels;
    const uint32_t pitch = (uint32_t)lock.pitch;
    const size_t width = (size_t)bitmap_->pixel_width, height = (size_t)bitmap_->pixel_height;
    bool failed = !buffer || pitch < texture_width * 4;
    // One pointer per image row, so the loader can write its rows without knowing about the border
    // offset.
    uint8_t** rows = failed ? nullptr : (uint8_t**)malloc(height * sizeof(uint8_t*));
    if (!rows) failed = true;
    if (!failed) {
        // Clears the buffer only when image and borders do not fill it: 100 x 50 in 128 x 64
        // leaves unused space, whereas 102 x 52 with borders is written completely.
        if (width != texture_width - 2 * border_x || height != texture_height - 2 * border_y)
            memset(buffer, 0, (size_t)texture_height * pitch);
        for (size_t i = 0; i < height; i++) rows[i] = buffer + (border_y + i) * pitch + border_x * 4;
        if (from_pixels) {
            if (!bitmap_->pixels) failed = true;
            for (size_t i = 0; !failed && i < height; i++) memcpy(rows[i], bitmap_->pixels + i * width * 4, width * 4);
        } else {
            vq_image_read_target_t target = {rows, pitch};
            failed = !image_.loader || !image_.loader->ReadPixels(&target, VQG_UsesRgbaTextures() ? 1 : 0);
            image_.Reset();
        }
    }
    // The kept copy is read back from the staging rows, so the file is decoded once. It has to
    // happen before the rows array is freed.
    if (!failed && keep_pixels && !from_pixels) {
        VQ_FreeMemory(bitmap_->pixels);
        bitmap_->pixels = (uint8_t*)VQ_AllocateMemory((uint32_t)(width * height * 4));
        if (!bitmap_->pixels) failed = true;
        for (size_t i = 0; !failed && i < height; i++) {
            uint8_t* to = bitmap_->pixels + i * width * 4;
            memcpy(to, rows[i], width * 4);
            if (!VQG_UsesRgbaTextures())
                for (size_t x = 0; x < width * 4; x += 4) {
                    uint8_t b = to[x];
                    to[x] = to[x + 2];
                    to[x + 2] = b;
                }
        }
    }
    free(rows);
    if (!failed && (border_x || border_y)) FillBorders(buffer, pitch);
    // Also called after a failure, with the flag set, so each successful or failed
    // LockTexturePixels above is followed by this call.
    void* texture = renderer->CreateTextureFromPixels(bitmap_, (int32_t)texture_width, (int32_t)texture_height, buffer,
                                                      (int32_t)pitch, failed);
    if (!texture || failed) {
        // A texture handed back despite the failure is released here; the bitmap's texture fields
        // have not been touched yet.
        if (texture) renderer->ReleaseTexture(texture);
        VQ_Popup(2, "BitmapLoader: %s - '%s'.", "failed to load bitmap to renderer", path_.Get());
        return false;
    }
    bitmap_->texture_width = (int32_t)texture_width;
    bitmap_->texture_height = (int32_t)texture_height;
    // The u and v range covers the image without border and rounding space. For 100 x 50 at (1, 1)
    // in 128 x 64, u runs from 1/128 to 101/128 and v from 1/64 to 51/64.
    bitmap_->u_min = (float)border_x / (float)texture_width;
    bitmap_->v_min = (float)border_y / (float)texture_height;
    bitmap_->u_max = (float)(border_x + width) / (float)texture_width;
    bitmap_->v_max = (float)(border_y + height) / (float)texture_height;
    bitmap_->texture = texture;
    bitmap_->has_texture = 1;
    return true;
}

// The renderer takes the data directly from the image loader, so there is no border or rounding
// and u and v span 0 to 1. A request to keep pixels is only logged.
bool BitmapLoader::UploadCompressed(int32_t flags) {
    if (flags & VQ_LOADER_KEEP_PIXELS)
        VQ_Log(1, "BitmapLoader: %s - '%s'.", "not caching pixel data when loading a compressed image", path_.Get());
    if (bitmap_->has_texture) {
        VQ_Log(1, "BitmapLoader: %s - '%s'.", "bitmap is already loaded in renderer", path_.Get());
        return true;
    }
    RendererImplementation* renderer = VQG_GetRenderer();
    void* texture =
        renderer && image_.loader ? renderer->CreateTextureFromImageLoader(bitmap_, image_.loader) : nullptr;
    if (!texture) {
        VQ_Popup(2, "BitmapLoader: %s - '%s'.", "failed to load compressed bitmap to renderer", path_.Get());
        return false;
    }
    bitmap_->texture_width = bitmap_->pixel_width;
    bitmap_->texture_height = bitmap_->pixel_height;
    bitmap_->u_min = bitmap_->v_min = 0.0f;
    bitmap_->u_max = bitmap_->v_max = 1.0f;
    bitmap_->texture = texture;
    bitmap_->has_texture = 1;
    return true;
}

// Uses resident pixels or frames first. Otherwise it reopens the source file, provided its
// extension is the renderer's native image format. The bitmap's state is 2 during the work, then 3
// on success or 1 on failure.
bool BitmapLoader::CreateTextureFromResident() {
    bitmap_->state = 2;
    bool made = false;
    const char* native = nullptr;
    if (RendererImplementation* renderer = VQG_GetRenderer()) native = renderer->GetNativeImageExtension();
    if (bitmap_->pixels || (bitmap_->frames && bitmap_->frame_count > 0)) {
        made = UploadFromPixels();
    } else if (native && bitmap_->source_path && strcmp(VQG_PathExtension(bitmap_->source_path), native) == 0) {
        path_ = bitmap_->source_path;
        native_ = true;
        image_.Reset();
        image_.file = VQ_FileSystem_OpenFile(path_.Get(), "rb");
        if (!image_.file) {
            VQ_Popup(2, "ImageLoader: failed to open file '%s'.", path_.Get());
        } else if (CreateImageLoader(&image_, image_.file->path, VQG_PathExtension(image_.file->path), nullptr, 0,
                                     bitmap_)) {
            ApplyManifestAttributes(bitmap_);
            made = UploadCompressed(VQ_LOADER_MAKE_TEXTURE);
        }
        image_.Reset();
    }
    bitmap_->state = made ? 3 : 1;
    return made;
}

// Calls CreateTextureFromResident on the atlas and on single frames, which can lead back here. A
// failed atlas fails the whole bitmap; a failed single frame is only marked by its own state, and
// the result is still true.
bool BitmapLoader::UploadFromPixels() {
    if (!bitmap_->frames || bitmap_->frame_count <= 0) return UploadPixels(true, false);
    vq_bitmap_t* atlas = bitmap_->packed;
    // The atlas needs its texture first, because the frames below copy its pointer and size.
    if (atlas) {
        BitmapLoader loader(atlas);
        if (!loader.CreateTextureFromResident()) return false;
    }
    for (int32_t i = 0; i < bitmap_->frame_count; i++) {
        vq_bitmap_t* frame = &bitmap_->frames[i];
        // The original must come earlier in the array, or already hold its texture, for the copy
        // to carry one.
        if (frame->duplicate_of) {
            CopyTexturePart(frame, frame->duplicate_of);
        } else if (atlas) {
            // Only texture, size and flag are borrowed; the frame's u and v range is left as it
            // stands.
            frame->texture = atlas->texture;
            frame->texture_width = atlas->texture_width;
            frame->texture_height = atlas->texture_height;
            frame->has_texture = atlas->has_texture;
        } else {
            BitmapLoader loader(frame);
            loader.CreateTextureFromResident();
        }
    }
    return true;
}

// The record is cleared at once, even when the texture has to wait in the queue, so the queue
// depends on the pointer alone and not on the record.
void ReleaseBitmapTexture(vq_bitmap_t* record) {
    void* texture = record->texture;
    ClearTexturePart(record);
    if (!texture) return;
    if (VQ_Threading_IsMainThread()) {
        ReleaseNow(texture);
        return;
    }
    EngineMutexScope lock(VQ_MUTEX_RESOURCE_QUEUE);
    // A texture queued twice would be released twice.
    for (void* queued : g_release_queue)
        if (queued == texture) return;
    g_release_queue.push_back(texture);
}

void VQG_ReleaseBitmapTextures(vq_bitmap_t* record) {
    if (record->packed) ReleaseBitmapTexture(record->packed);
    for (int32_t i = 0; record->frames && i < record->frame_count; i++) {
        // Frames of an atlas and duplicates hold borrowed pointers, so they are only cleared;
        // releasing them would free one texture several times.
        vq_bitmap_t* frame = &record->frames[i];
        if (record->packed || frame->duplicate_of || !frame->texture)
            ClearTexturePart(frame);
        else
            ReleaseBitmapTexture(frame);
    }
    // With frames, the textures were already released above through the atlas or the frames, so
    // the record itself just forgets its pointer.
    if (record->frames && record->frame_count > 0)
        ClearTexturePart(record);
    else
        ReleaseBitmapTexture(record);
}

// Takes the oldest entries under the lock and releases them after it is dropped, so other threads
// can queue while the renderer works. Forty waiting textures need three calls: 16, 16 and 8. Call
// it on the main thread, as ReleaseNow does not check.
void VQI_ProcessTextureReleases(void) {
    std::vector<void*> batch;
    {
        EngineMutexScope lock(VQ_MUTEX_RESOURCE_QUEUE);
        size_t count =
            g_release_queue.size() < (size_t)kReleasesPerFrame ? g_release_queue.size() : (size_t)kReleasesPerFrame;
        batch.assign(g_release_queue.begin(), g_release_queue.begin() + (long)count);
        g_release_queue.erase(g_release_queue.begin(), g_release_queue.begin() + (long)count);
    }
    for (void* texture : batch) ReleaseNow(texture);
}

int32_t VQG_GetQueuedTextureReleaseCount(void) {
    EngineMutexScope lock(VQ_MUTEX_RESOURCE_QUEUE);
    return (int32_t)g_release_queue.size();
}
