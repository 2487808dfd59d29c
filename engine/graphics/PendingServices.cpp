// Graphics operations of the bitmap, font and text services, which are not built yet. Each one
// logs once that it was called and gives its failure or empty answer.
#include <stdarg.h>

#include "core/vq_api.h"
#include "graphics/GraphicsContext.h"
#include "graphics/PendingServices.h"

#define VQ_PENDING(name) VQG_ReportPending(name)

vq_bitmap_t* VQ_Graphics_CreateBitmap(const char*, const vq_bitmap_desc_t*) {
    VQ_PENDING("VQ_Graphics_CreateBitmap");
    return nullptr;
}
int VQ_Graphics_CopyBitmapRenderTargetDataToPixels(vq_bitmap_t*) {
    VQ_PENDING("VQ_Graphics_CopyBitmapRenderTargetDataToPixels");
    return 0;
}
vq_bitmap_t* VQ_Graphics_GetBitmap(const char*) {
    VQ_PENDING("VQ_Graphics_GetBitmap");
    return nullptr;
}
vq_bitmap_t* VQ_Graphics_GetBitmapByIndex(const int32_t*) {
    VQ_PENDING("VQ_Graphics_GetBitmapByIndex");
    return nullptr;
}
vq_bitmap_t* VQ_Graphics_GetBitmapWithCacheMode(const char*, int32_t) {
    VQ_PENDING("VQ_Graphics_GetBitmapWithCacheMode");
    return nullptr;
}
int32_t VQ_Graphics_GetNumBitmaps(void) {
    VQ_PENDING("VQ_Graphics_GetNumBitmaps");
    return 0;
}
void VQ_Graphics_IncreaseBitmapReferenceCount(vq_bitmap_t*, const int32_t*) {
    VQ_PENDING("VQ_Graphics_IncreaseBitmapReferenceCount");
}
vq_bitmap_t* VQ_Graphics_LoadBitmap(const char*, int32_t) {
    VQ_PENDING("VQ_Graphics_LoadBitmap");
    return nullptr;
}
void VQ_Graphics_RefreshBitmap(vq_bitmap_t*) { VQ_PENDING("VQ_Graphics_RefreshBitmap"); }
void VQ_Graphics_ReleaseBitmap(vq_bitmap_t*) { VQ_PENDING("VQ_Graphics_ReleaseBitmap"); }
void VQ_Graphics_RemoveBitmapHandle(vq_bitmap_t*) { VQ_PENDING("VQ_Graphics_RemoveBitmapHandle"); }
void VQ_Graphics_ResizeBitmap(vq_bitmap_t*, int32_t, int32_t) { VQ_PENDING("VQ_Graphics_ResizeBitmap"); }
int VQ_Graphics_SaveBitmap(vq_bitmap_t*, const char*, int32_t) {
    VQ_PENDING("VQ_Graphics_SaveBitmap");
    return 0;
}
vq_bitmap_t* VQ_Graphics_SetBitmapCacheMode(vq_bitmap_t* bitmap, int32_t) {
    VQ_PENDING("VQ_Graphics_SetBitmapCacheMode");
    return bitmap;
}
vq_bitmap_t* VQ_Graphics_SetBitmapFrame(vq_bitmap_t* bitmap, int32_t) {
    VQ_PENDING("VQ_Graphics_SetBitmapFrame");
    return bitmap;
}
void VQ_Graphics_SetBitmapName(vq_bitmap_t*, const char*) { VQ_PENDING("VQ_Graphics_SetBitmapName"); }
void VQ_Graphics_SetBitmapRegion(vq_bitmap_t*, int32_t, int32_t, int32_t, int32_t) {
    VQ_PENDING("VQ_Graphics_SetBitmapRegion");
}
