// The bitmap loader: fills a bitmap record from its source (a file found by name, a download,
// an image in memory), applies cache-mode changes, makes and releases textures. The bitmap
// table (Bitmaps.h) holds the busy flag around every call that changes resident data.
#pragma once

#include <stdint.h>

#include <vector>

#include "core/nString.h"
#include "core/vq_types.h"
#include "graphics/ImageLoaders.h"
#include "renderer_vulkan/RendererRecords.h"

enum {
    VQ_LOADER_KEEP_PIXELS = 1,
    VQ_LOADER_MAKE_TEXTURE = 2,
};

enum {
    VQ_PAD_EXPAND = 0,
    VQ_PAD_EXPAND_TILED = 1,
    VQ_PAD_AUTOMATIC = 2,
    VQ_NO_PADDING = 3,
};

// One load: made on the stack by each entry point; closes its file and destroys its image
// loader on every way out.
class BitmapLoader {
public:
    explicit BitmapLoader(vq_bitmap_t* bitmap);

    // Reads the bitmap's source (flags VQ_LOADER_*). 1 without doing anything for '!' names
    // or a state other than 1.
    bool Load(int32_t flags);
    // Texture from pixels (or from frames); state 3 on success, 1 on failure.
    bool CreateTextureFromResident();
    bool UploadPixels(bool from_pixels, bool keep_pixels);
    bool UploadCompressed(int32_t flags);
    bool UploadFromPixels();
    void ComputeTextureSize();

    // Manifest attributes w, h and pack_mode of the record's name.
    static void ApplyManifestAttributes(vq_bitmap_t* record);

    // Image sequences (BitmapSequences.cpp): a frame pattern ('*' stands for four digits) or a
    // .bms file, generated from numbered frames when it is missing or unreadable.
    enum SequenceKind { kFramePattern = 0, kBmsFile = 1 };
    bool LoadSequence(SequenceKind kind, int32_t flags);
    // Frame numbers of the pattern from `first` on (probed with FileExists).
    static std::vector<uint32_t> FindFrameNumbers(const char* pattern, uint32_t first);
    bool LoadNumberedFrames(int32_t flags, uint32_t first);
    bool LoadBmsFile(int32_t flags, bool generate_on_failure);
    void ScaleFramesToManifest();
    bool GenerateBms();

    uint32_t texture_width = 0, texture_height = 0;
    uint32_t border_x = 0, border_y = 0;

private:
    bool ResolveSourcePath();
    // The name with each image extension (the native format's first); when none exists, logs
    // every name tried.
    bool FindWithImageExtensions();
    bool LoadFile(int32_t flags);
    bool LoadFromUrl(int32_t flags);
    bool DownloadToCache(const nString& cache_name);
    bool ReadPixelData();
    void ResetBitmapData();
    void FillBorders(uint8_t* buffer, uint32_t pitch);
    void Report(const char* text);
    bool FindSourceFrames(nString* pattern, uint32_t* first);
    bool PackFrames();

    vq_bitmap_t* bitmap_;
    ImageHolder image_;
    nString path_;
    bool native_ = false;
};

bool ApplyBitmapCacheMode(vq_bitmap_t* bitmap, int32_t mode);
bool LoadBitmapPixels(vq_bitmap_t* bitmap);
bool LoadBitmapFromMemory(vq_bitmap_t* bitmap, const char* extension, const void* data, uint64_t size);
void FreeBitmapFrames(vq_bitmap_t* record, bool free_names);
// Frees the pixel buffers of the atlas, the frames and the record (nothing twice).
void VQG_FreeBitmapPixels(vq_bitmap_t* record);

// Frame name of a pattern: every '*' replaced by the four-digit number (nothing else in the
// pattern is interpreted).
nString VQG_FrameName(const char* pattern, uint32_t number);
// Marks each frame repeated by the first later frame of the same size and pixels (each
// channel within 3) with duplicate_of.
void MarkRepeatedFrames(vq_bitmap_t* frames, int32_t count);

// Releases the record's texture (main thread: at once after flushing the batch; other threads:
// queued) and clears the texture part.
void ReleaseBitmapTexture(vq_bitmap_t* record);
// Releases textures of the record, its frames and atlas as freeing an entry does.
void VQG_ReleaseBitmapTextures(vq_bitmap_t* record);
// Main thread, once a frame: at most 16 queued texture releases.
void VQI_ProcessTextureReleases(void);
int32_t VQG_GetQueuedTextureReleaseCount(void);

// The HTTP GET used for downloaded bitmaps: the status (200 on success), the body into
// `response`, and whether the whole body arrived. Tests replace it; null restores the default.
typedef int (*vq_bitmap_download_fn)(const char* url, vq_buffer_t* response, bool* complete);
void VQG_SetBitmapDownloader(vq_bitmap_download_fn download);
