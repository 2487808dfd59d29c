// Bitmap loading: from a name to a path (extension probing, the renderer's native format,
// downloads into the cache), the single-file read, cache-mode changes and frame records.
#include "graphics/BitmapLoader.h"

#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include "core/CoreServices.h"
#include "core/Log.h"
#include "data/EngineDataManager.h"
#include "data/Manifests.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/HTTPSystem.h"
#include "filesystem/HttpClient.h"
#include "graphics/Bitmaps.h"
#include "graphics/GraphicsContext.h"
#include "renderer_vulkan/RendererImplementation.h"

namespace {

// Also the order of probing: with both a.jpg and a.png present, "a" loads a.jpg.
const char* const kImageExtensions[] = {"jpg", "png", "tga", "bms"};

// A negative expected size counts as complete, because there is no length to compare with.
// Otherwise at least that many bytes must have arrived.
int DefaultDownload(const char* url, vq_buffer_t* response, bool* complete) {
    vq_http_outcome_t outcome;
    int status = HttpRequestWithHeaders(2, url, "application/octet-stream", nullptr, 0, 0, response, nullptr, &outcome);
    *complete = outcome.expected_bytes < 0 || outcome.received_bytes >= outcome.expected_bytes;
    // The status says 0 for any failed transfer, also one that failed after a 200 header.
    if (status != 200 && outcome.error[0])
        VQ_Log(1, "BitmapLoader: transfer failed (status %ld: %s) - '%s'.", outcome.http_code, outcome.error, url);
    return status;
}

// Shared by all loaders and never null, since the setter puts the default back for null;
// DownloadToCache calls it unchecked.
vq_bitmap_download_fn g_download = DefaultDownload;

// Null without a renderer; callers then skip the search for native files.
const char* NativeExtension() {
    RendererImplementation* renderer = VQG_GetRenderer();
    return renderer ? renderer->GetNativeImageExtension() : nullptr;
}

bool EndsWith(const char* text, const char* tail) {
    size_t a = strlen(text), b = strlen(tail);
    // The length test comes first, so the compare never starts before the text.
    return a >= b && memcmp(text + a - b, tail, b) == 0;
}

// Made with malloc because names and source paths are released with free(). Null when memory runs
// out.
char* CopyText(const char* text) {
    size_t length = strlen(text);
    char* copy = (char*)malloc(length + 1);
    if (copy) memcpy(copy, text, length + 1);
    return copy;
}

}  // namespace

void VQG_SetBitmapDownloader(vq_bitmap_download_fn download) { g_download = download ? download : DefaultDownload; }

BitmapLoader::BitmapLoader(vq_bitmap_t* bitmap) : bitmap_(bitmap) {
    // Starting with the name gives Report something to show before a source path is resolved.
    path_ = bitmap && bitmap->name ? bitmap->name : "";
}

void BitmapLoader::Report(const char* text) { VQ_Popup(2, "BitmapLoader: %s - '%s'.", text, path_.Get()); }

// Moves a record from state 1 (not loaded) through 2 (in progress) to 3 (loaded), or back to 1
// when the load fails so that it can be tried again. A record without a name, with a name starting
// with '!', or in another state has nothing to load and counts as success.
bool BitmapLoader::Load(int32_t flags) {
    if (!bitmap_->name || bitmap_->name[0] == '!' || bitmap_->state != 1) return true;
    bitmap_->state = 2;
    const char* name = bitmap_->name;
    bool bms = strlen(name) >= 4 && EndsWith(name, ".bms");
    // A '*' in a ".bms" name is part of the file name, not a frame pattern.
    bool pattern = !bms && strchr(name, '*') != nullptr;
    if (!ResolveSourcePath()) {
        bitmap_->state = 1;
        return false;
    }
    // Done only after the source was resolved: a failed lookup leaves the old pixels in place, and
    // the reset copies path_ into the record.
    ResetBitmapData();
    if (bms || pattern) return LoadSequence(bms ? kBmsFile : kFramePattern, flags);
    if (strncmp(path_.Get(), "http://", 7) == 0) return LoadFromUrl(flags);
    return LoadFile(flags);
}

// Sets path_ and, when a file in the renderer's format is chosen, native_. A name with an
// extension is accepted without checking that the file exists, so a missing one shows up later
// when it is opened.
bool BitmapLoader::ResolveSourcePath() {
    const char* name = bitmap_->name;
    size_t length = strlen(name);
    bool has_extension = false;
    // Scans back to the last '/' and stops before index 0, so neither the dot in "a.b/c" nor the
    // one in ".name" counts as an extension.
    for (size_t i = length; i-- > 1;) {
        if (name[i] == '/') break;
        if (name[i] == '.') {
            has_extension = true;
            break;
        }
    }
    bool pattern = strchr(name, '*') != nullptr && !EndsWith(name, ".bms");
    if (has_extension) {
        path_ = name;
        if (pattern) return true;
        if (const char* native = NativeExtension()) {
            nString candidate;
            // The native extension is added behind the existing one: "a.png" is looked up as
            // "a.png.<native>" and, if found, replaces the plain file.
            candidate.Format("%.512s.%s", name, native);
            if (VQ_FileSystem_FileExists(candidate.Get())) {
                path_ = candidate;
                native_ = true;
            }
        }
        return true;
    }
    // The type of an address without extension stays open here; LoadFromUrl looks for a cached
    // copy under each known extension.
    if (strncmp(name, "http://", 7) == 0) {
        path_ = name;
        return true;
    }
    if (strncmp(name, "https://", 8) == 0) {
        Report("HTTPS paths are not supported");
        return false;
    }
    // Frame patterns must carry their extension: "walk*" is refused without probing.
    if (pattern || !FindWithImageExtensions()) {
        Report("source file does not exist");
        return false;
    }
    return true;
}

bool BitmapLoader::FindWithImageExtensions() {
    char buffer[513];
    // Every name probed, for the report when none exists.
    nString tried;
    // Tests the name now in buffer, notes it for the report and, on a hit, makes it the source
    // path.
    auto probe = [&]() {
        tried.AppendFormat("%s'%s'", tried.Length() ? ", " : "", buffer);
        if (!VQ_FileSystem_FileExists(buffer)) return false;
        path_ = buffer;
        return true;
    };
    // All native variants come before any plain file, so a native a.tga.<native> wins over a plain
    // a.jpg.
    if (const char* native = NativeExtension()) {
        for (const char* extension : kImageExtensions) {
            snprintf(buffer, sizeof buffer, "%s.%s.%s", bitmap_->name, extension, native);
            if (probe()) {
                native_ = true;
                return true;
            }
        }
    }
    for (const char* extension : kImageExtensions) {
        snprintf(buffer, sizeof buffer, "%s.%s", bitmap_->name, extension);
        if (probe()) return true;
    }
    VQ_Log(2, "BitmapLoader: no file for any image loader; tried %s - '%s'.", tried.Get(), bitmap_->name);
    return false;
}

// A missing key leaves the record's value alone, while an unknown pack_mode selects automatic
// padding. LoadFile calls this once the image loader exists and before the upload, so the
// manifest's values replace earlier ones and are in place for the texture.
void BitmapLoader::ApplyManifestAttributes(vq_bitmap_t* record) {
    const EngineDMNode* node = record->name ? VQI_FindImageFile(record->name) : nullptr;
    if (!node) return;
    if (const char* w = node->GetValue("w")) record->width = atoi(w);
    if (const char* h = node->GetValue("h")) record->height = atoi(h);
    if (const char* mode = node->GetValue("pack_mode")) {
        if (strcmp(mode, "NO_PADDING") == 0)
            record->padding_mode = VQ_NO_PADDING;
        else if (strcmp(mode, "PAD_EXPAND") == 0)
            record->padding_mode = VQ_PAD_EXPAND;
        else if (strcmp(mode, "PAD_EXPAND_TILED") == 0)
            record->padding_mode = VQ_PAD_EXPAND_TILED;
        else
            record->padding_mode = VQ_PAD_AUTOMATIC;
    }
}

// Opens path_, creates a loader by its extension and then uploads a texture or decodes into
// memory, depending on the flags. It sets the final state itself, so callers only pass the result
// on.
bool BitmapLoader::LoadFile(int32_t flags) {
    image_.Reset();
    image_.file = VQ_FileSystem_OpenFile(path_.Get(), "rb");
    if (!image_.file) {
        VQ_Popup(2, "ImageLoader: failed to open file '%s'.", path_.Get());
        bitmap_->state = 1;
        return false;
    }
    bool loaded =
        CreateImageLoader(&image_, image_.file->path, VQG_PathExtension(image_.file->path), nullptr, 0, bitmap_);
    if (loaded) {
        ApplyManifestAttributes(bitmap_);
        if (flags & VQ_LOADER_MAKE_TEXTURE)
            loaded = native_ ? UploadCompressed(flags) : UploadPixels(false, (flags & VQ_LOADER_KEEP_PIXELS) != 0);
        else
            loaded = native_ || ReadPixelData();
    }
    image_.Reset();
    bitmap_->state = loaded ? 3 : 1;
    return loaded;
}

// Decodes into one block of 4 bytes per pixel owned by the record. On failure the record ends with
// null pixels, never a partly read image.
bool BitmapLoader::ReadPixelData() {
    const size_t width = (size_t)bitmap_->pixel_width, height = (size_t)bitmap_->pixel_height;
    // Must come before the product below is cast to 32 bits and used as the allocation size.
    if (!VQG_ImageSizeValid(width, height)) return false;
    VQ_FreeMemory(bitmap_->pixels);
    bitmap_->pixels = (uint8_t*)VQ_AllocateMemory((uint32_t)(width * height * 4));
    if (!bitmap_->pixels) return false;
    uint8_t** rows = (uint8_t**)malloc(height * sizeof(uint8_t*));
    bool read = false;
    if (rows) {
        // The loader writes through row pointers into the single block: at width 100 a row takes
        // 400 bytes, so row 2 starts at byte 800.
        for (size_t i = 0; i < height; i++) rows[i] = bitmap_->pixels + i * width * 4;
        vq_image_read_target_t target = {rows, (uint32_t)(width * 4)};
        read = image_.loader && image_.loader->ReadPixels(&target, 1);
        free(rows);
    }
    image_.Reset();
    if (!read) {
        VQ_FreeMemory(bitmap_->pixels);
        bitmap_->pixels = nullptr;
    }
    return read;
}

// Loads from the cached copy of the address and downloads only when there is none. In both cases
// LoadFile reads the cache file, so downloaded and cached images take the same path.
bool BitmapLoader::LoadFromUrl(int32_t flags) {
    nString cache = CacheNameFromUrl(path_.Get());
    bool cached = false;
    const char* text = cache.Get();
    const char* dot = strrchr(text, '.');
    if (dot) {
        nString lowered = cache;
        char* data = (char*)lowered.Data();
        // Only the part after the last dot is lowered, so "A.PNG" becomes "A.png" and can match
        // the lower-case list.
        for (char* p = data + (dot - text) + 1; data && *p; p++) *p = (char)tolower((unsigned char)*p);
        cache = lowered;
        const char* extension = VQG_PathExtension(cache.Get());
        // An extension outside the list leaves cached false, so the download runs.
        for (const char* known : kImageExtensions)
            if (strcmp(extension, known) == 0) cached = VQ_FileSystem_FileExists(cache.Get()) != 0;
    } else {
        for (const char* known : kImageExtensions) {
            nString candidate;
            candidate.Format("%s.%s", cache.Get(), known);
            if (VQ_FileSystem_FileExists(candidate.Get())) {
                // The found name replaces the bare one, giving LoadFile an extension to choose the
                // loader by.
                cache = candidate;
                cached = true;
                break;
            }
        }
    }
    if (!cached && !DownloadToCache(cache)) {
        // Load has already set state 2; without this step the record would be passed over by later
        // loads.
        bitmap_->state = 1;
        return false;
    }
    path_ = cache;
    // Repeated so that source_path names the cache file instead of the address.
    ResetBitmapData();
    return LoadFile(flags);
}

// Returns true only when the whole body was received, written and closed without error. The
// response buffer is freed on every path.
bool BitmapLoader::DownloadToCache(const nString& cache_name) {
    vq_buffer_t* response = VQ_CreateByteBuffer(0);
    bool complete = false;
    int status = g_download(path_.Get(), response, &complete);
    bool saved = false;
    char text[64];
    // A dot past "cache://" starts the file's extension.
    const char* dot = strrchr(cache_name.Get(), '.');
    // Status 200 alone is not enough: a cut body saved here would be found as a cached file next
    // time.
    if (status != 200 || !complete) {
        snprintf(text, sizeof text, "failed to download (%i)", status);
        Report(text);
    } else if (!dot || dot - cache_name.Get() < 8) {
        // The response headers do not reach us, so there is nothing to name the type with.
        VQ_Log(1, "BitmapLoader: %s - '%s'.", "failed to determine image type from HTTP header\n\n\n\n", path_.Get());
    } else {
        vq_file_t* file = VQ_FileSystem_OpenFile(cache_name.Get(), "wb");
        uint32_t length = response ? response->length : 0;
        // Once opened, the file is either closed with a check or discarded. A short write takes
        // the second way, so its partial content is not kept as an image.
        if (file && VQ_FileSystem_WriteFile(response ? response->data : nullptr, length, file) == length) {
            saved = VQFileSystem::CloseFileChecked(file) != 0;
        } else if (file) {
            VQFileSystem::DiscardFile(file);
        }
        if (!saved) VQ_Log(1, "BitmapLoader: %s - '%s'.", "failed to write downloaded content to cache", path_.Get());
    }
    VQ_FreeByteBuffer(response);
    return saved;
}

// Frees the pixels of the packed atlas, the frames and the record itself, but keeps the frame
// records. It must run before FreeBitmapFrames, which drops the frames without freeing their
// pixels.
void VQG_FreeBitmapPixels(vq_bitmap_t* record) {
    if (record->packed) {
        VQ_FreeMemory(record->packed->pixels);
        record->packed->pixels = nullptr;
    }
    for (int32_t i = 0; record->frames && i < record->frame_count; i++) {
        vq_bitmap_t* frame = &record->frames[i];
        // The record may share its block with a frame. Clearing its pointer first prevents a
        // second free after the loop.
        if (record->pixels == frame->pixels) record->pixels = nullptr;
        // A duplicate frame borrows its pixels from another frame, so only its pointer is cleared.
        if (!frame->duplicate_of) VQ_FreeMemory(frame->pixels);
        frame->pixels = nullptr;
    }
    VQ_FreeMemory(record->pixels);
    record->pixels = nullptr;
}

// Prepares a record for a fresh load. The atlas record is emptied and set up again in place, so
// the pointer in packed stays valid.
void BitmapLoader::ResetBitmapData() {
    VQG_FreeBitmapPixels(bitmap_);
    if (bitmap_->packed) {
        vq_bitmap_t* atlas = bitmap_->packed;
        // Frames go before the memset, which would lose their pointers. The atlas's own name and
        // path are kept by this call and freed just below.
        FreeBitmapFrames(atlas, false);
        free(atlas->name);
        free(atlas->source_path);
        memset(atlas, 0, sizeof *atlas);
        atlas->name = CopyText("atlas");
        atlas->name_hash = VQG_HashBitmapName("atlas");
        atlas->reserved0 = 1;
        atlas->ref_count = 1;
        atlas->state = 1;
    }
    free(bitmap_->source_path);
    bitmap_->source_path = CopyText(path_.Get());
}

// Bit 2 of the mode keeps pixels in memory and bit 4 asks for a texture. What is not asked for is
// released, and what is missing is loaded again or, for a bitmap that cannot be reloaded, made
// from its resident pixels.
bool ApplyBitmapCacheMode(vq_bitmap_t* bitmap, int32_t mode) {
    const bool reloadable = (bitmap->flags & VQ_BITMAP_FLAG_RELOADABLE) != 0;
    // Pixels that cannot be reloaded are kept whatever the mode says, as they could not be brought
    // back.
    if (!(mode & 2) && reloadable) VQG_FreeBitmapPixels(bitmap);
    if (mode & 4) {
        if (!reloadable) {
            if (bitmap->has_texture) return true;
            BitmapLoader loader(bitmap);
            return loader.CreateTextureFromResident();
        }
    } else {
        if (bitmap->has_texture) VQG_ReleaseBitmapTextures(bitmap);
        // Without the texture bit only mode 2 on a reloadable bitmap still needs a load, to bring
        // its pixels into memory.
        if (!(reloadable && mode == 2)) return true;
    }
    BitmapLoader loader(bitmap);
    // The shift turns mode bits into loader flags: 2 gives 1, 4 gives 2 and 6 gives 3.
    return loader.Load((mode >> 1) & 3);
}

// Without the texture flag the load ends in memory. A record that is not in state 1 is left as it
// is and reported as success.
bool LoadBitmapPixels(vq_bitmap_t* bitmap) {
    BitmapLoader loader(bitmap);
    return loader.Load(VQ_LOADER_KEEP_PIXELS);
}

// Decodes an image held in memory; the extension selects the loader, as there is no real path. The
// old pixels survive if no loader can be created, but are gone after any later failure. The
// record's state is not changed here.
bool LoadBitmapFromMemory(vq_bitmap_t* bitmap, const char* extension, const void* data, uint64_t size) {
    ImageHolder holder;
    if (!CreateImageLoader(&holder, "MEMORY", extension, data, size, bitmap)) return false;
    VQ_FreeMemory(bitmap->pixels);
    bitmap->pixels = nullptr;
    const size_t width = (size_t)bitmap->pixel_width, height = (size_t)bitmap->pixel_height;
    if (!VQG_ImageSizeValid(width, height)) return false;
    bitmap->pixels = (uint8_t*)VQ_AllocateMemory((uint32_t)(width * height * 4));
    uint8_t** rows = (uint8_t**)malloc(height * sizeof(uint8_t*));
    bool read = false;
    if (bitmap->pixels && rows) {
        for (size_t i = 0; i < height; i++) rows[i] = bitmap->pixels + i * width * 4;
        vq_image_read_target_t target = {rows, (uint32_t)(width * 4)};
        read = holder.loader->ReadPixels(&target, 1);
    }
    // Runs also when one of the two allocations failed, since free() accepts null.
    free(rows);
    if (!read) {
        VQ_FreeMemory(bitmap->pixels);
        bitmap->pixels = nullptr;
    }
    return read;
}

// Releases the atlas and the frame records below a record, depth first. With free_names false the
// record keeps its own name and path and can be used again; nested records lose theirs because
// they are deleted right after. Records with no name or one starting with '!' are skipped
// entirely.
void FreeBitmapFrames(vq_bitmap_t* record, bool free_names) {
    if (!record->name || record->name[0] == '!') return;
    if (record->packed) {
        FreeBitmapFrames(record->packed, true);
        delete record->packed;
        record->packed = nullptr;
    }
    for (int32_t i = 0; record->frames && i < record->frame_count; i++) FreeBitmapFrames(&record->frames[i], true);
    record->frame_count = 0;
    // The frames come from new[] and their texts from malloc, so each needs its own way of
    // release. The texts must go first, while the array still exists.
    delete[] record->frames;
    record->frames = nullptr;
    if (free_names) {
        free(record->source_path);
        record->source_path = nullptr;
        free(record->name);
        record->name = nullptr;
    }
}
