// The bitmap table: 5120 fixed records found by name, shared by reference count, with cache
// modes that say what is resident (pixels, texture), render targets, resizing, resampling,
// frames, saving. A thread may claim a bitmap's busy flag while it holds GET_BITMAP, never
// the other way round.
#pragma once

#include <stdint.h>

#include "core/vq_api.h"
#include "renderer_vulkan/RendererRecords.h"

enum {
    VQ_BITMAP_TABLE_SIZE = 5120,
    VQ_BITMAP_MAX_REFERENCES = 4096,
};

enum {
    VQ_CACHE_NOTHING = 0,
    VQ_CACHE_SW_DATA = 2,
    VQ_CACHE_HW_DATA = 4,
    VQ_CACHE_FULL_DATA = 6,
    VQ_CACHE_LOOKUP_ONLY = 16,
};

vq_bitmap_t* VQ_Graphics_CreateBitmap(const char* name, const vq_bitmap_desc_t* desc);
int VQ_Graphics_CopyBitmapRenderTargetDataToPixels(vq_bitmap_t* bitmap);
vq_bitmap_t* VQ_Graphics_GetBitmap(const char* name);
vq_bitmap_t* VQ_Graphics_GetBitmapByIndex(const int32_t* index);
vq_bitmap_t* VQ_Graphics_GetBitmapWithCacheMode(const char* name, int32_t cache_mode);
int32_t VQ_Graphics_GetNumBitmaps(void);
void VQ_Graphics_IncreaseBitmapReferenceCount(vq_bitmap_t* bitmap, const int32_t* amount);
vq_bitmap_t* VQ_Graphics_LoadBitmap(const char* name, int32_t cache_mode);
void VQ_Graphics_RefreshBitmap(vq_bitmap_t* bitmap);
void VQ_Graphics_ReleaseBitmap(vq_bitmap_t* bitmap);
void VQ_Graphics_RemoveBitmapHandle(vq_bitmap_t* bitmap);
void VQ_Graphics_ResizeBitmap(vq_bitmap_t* bitmap, int32_t width, int32_t height);
int VQ_Graphics_SaveBitmap(vq_bitmap_t* bitmap, const char* path, int32_t quality);
vq_bitmap_t* VQ_Graphics_SetBitmapCacheMode(vq_bitmap_t* bitmap, int32_t cache_mode);
vq_bitmap_t* VQ_Graphics_SetBitmapFrame(vq_bitmap_t* bitmap, int32_t frame);
void VQ_Graphics_SetBitmapName(vq_bitmap_t* bitmap, const char* name);
void VQ_Graphics_SetBitmapRegion(vq_bitmap_t* bitmap, int32_t x, int32_t y, int32_t width, int32_t height);

// Resamples source into target at w x h (bilinear, or box filtering when shrinking by more
// than 1.5). 1 on success.
int VQ_Bitmaps_Resize(vq_bitmap_t* target, vq_bitmap_t* source, int32_t width, int32_t height);

// Frees an entry: textures, pixels, frames, source path and name; the entry is free again.
// The caller holds the busy flag.
void FreeBitmapEntry(vq_bitmap_t* bitmap);

// The bitmap busy flag (one wait lock and condition for all entries).
void VQG_ClaimBitmap(vq_bitmap_t* bitmap);
void VQG_ReleaseBitmapClaim(vq_bitmap_t* bitmap);

// h = c + 37 h over the name's bytes.
uint32_t VQG_HashBitmapName(const char* name);

// The table's own record for slot i (tests and shutdown).
vq_bitmap_t* VQG_BitmapTableEntry(int32_t index);
// Frees every entry and resets the high-water mark (tests).
void VQG_ResetBitmapTable(void);
// A render target's texture again (format fallback) when it has none, under its claim.
void VQG_RecreateRenderTargetTexture(vq_bitmap_t* bitmap);
// Registers the table's enumerator and reload call for the developer tools.
void VQG_RegisterBitmapTables(void);
