/*
 * Brings the graphics front end up around a started renderer, takes it down again, and passes
 * per-frame calls on to the HighLevelRenderer. VQG_RestoreGraphics installs the hooks and tables
 * first, then refills bitmaps, fonts and shaders, and builds the drawing state and batch buffers
 * last; VQG_ReleaseGraphics clears the ready flag before it frees anything. Some of the forwarders
 * test that flag and do nothing while it is down, others call straight through.
 */
#include "graphics/GraphicsStartup.h"

#include "core/EngineFlags.h"
#include "core/Log.h"
#include "graphics/BitmapLoader.h"
#include "graphics/Bitmaps.h"
#include "graphics/Fonts.h"
#include "graphics/GraphicsService.h"
#include "graphics/HighLevelRenderer.h"
#include "renderer_vulkan/BuiltinShaderHook.h"
#include "renderer_vulkan/NativeImageLoaderHook.h"
#include "renderer_vulkan/RendererImplementation.h"
#include "shadertool/driver/ShaderXmlData.h"

namespace {

vq_render_target_restored_fn g_target_restored = nullptr;

// After the renderer (re)starts: render targets get their textures again, every other bitmap
// in use is read again.
void RestoreBitmaps() {
    const bool counting = !VQ_HasFeature("DISABLE_REFERENCE_COUNTING");
    for (int32_t i = 0; i < VQ_Graphics_GetNumBitmaps(); i++) {
        vq_bitmap_t* bitmap = VQG_BitmapTableEntry(i);
        // A name starting with '!' is passed over, as is a record without a name; the reference
        // count matters only while counting is on.
        if (!bitmap->name || bitmap->name[0] == '!' || (counting && bitmap->ref_count < 1)) continue;
        if (bitmap->flags & VQ_BITMAP_FLAG_RENDER_TARGET) {
            VQG_RecreateRenderTargetTexture(bitmap);
            if (g_target_restored) g_target_restored(bitmap);
            continue;
        }
        // Saved before -1 goes in, so the second call can hand the same mode back.
        int32_t mode = bitmap->cache_mode;
        VQ_Graphics_SetBitmapCacheMode(bitmap, -1);
        VQ_Graphics_SetBitmapCacheMode(bitmap, mode);
        VQ_Graphics_SetBitmapFrame(bitmap, 0);
    }
}

// Before the renderer stops: every bitmap's textures go, the records stay.
void ReleaseBitmapTextures() {
    // The releases may leave textures queued, so the queue is emptied after the loop; at 16 at
    // most per call, 40 queued ones take at least three calls.
    for (int32_t i = 0; i < VQ_Graphics_GetNumBitmaps(); i++) {
        vq_bitmap_t* bitmap = VQG_BitmapTableEntry(i);
        if (!bitmap->name) continue;
        VQG_ClaimBitmap(bitmap);
        VQG_ReleaseBitmapTextures(bitmap);
        VQG_ReleaseBitmapClaim(bitmap);
    }
    while (VQG_GetQueuedTextureReleaseCount() > 0) VQI_ProcessTextureReleases();
}

vq_bitmap_t* g_zoom_color = nullptr;
vq_bitmap_t* g_zoom_depth = nullptr;

}  // namespace

void VQG_PrepareZoomTargets(int32_t width, int32_t height) {
    // Both pointers must be set for a resize; if either is null, both bitmaps are created.
    if (g_zoom_color && g_zoom_depth) {
        VQ_Graphics_ResizeBitmap(g_zoom_color, width, height);
        VQ_Graphics_ResizeBitmap(g_zoom_depth, width, height);
    } else {
        vq_bitmap_desc_t desc = {};
        desc.type = VQ_TEXTURE_TYPE_2D;
        desc.mip_levels = 1;
        desc.width = width;
        desc.height = height;
        desc.depth = 1;
        desc.render_target = 1;
        desc.format = VQ_TEXTURE_FORMAT_RGBA8;
        g_zoom_color = VQ_Graphics_CreateBitmap("OVERLAY_ZOOM_COLOR", &desc);
        // Only the format differs, so the descriptor is used again for the depth bitmap.
        desc.format = VQ_TEXTURE_FORMAT_D32_FLOAT;
        g_zoom_depth = VQ_Graphics_CreateBitmap("OVERLAY_ZOOM_DEPTH", &desc);
    }
    vq_render_targets_t set = {};
    set.color[0] = g_zoom_color;
    set.depth = g_zoom_depth;
    // The same action pair as the back buffer set in HighLevelRenderer.cpp.
    for (auto& pair : set.actions) pair[0] = 2, pair[1] = 1;
    VQ_Graphics_PushRenderTargets(&set);
}

void VQG_DrawZoomTarget(void) {
    float zero = 0.0f;
    if (g_zoom_color) VQ_Graphics_DrawBitmap(g_zoom_color, &zero, &zero);
}

// Drops the pointers without releasing the bitmaps; the next VQG_PrepareZoomTargets creates new
// ones.
void VQG_ForgetZoomTargets(void) { g_zoom_color = g_zoom_depth = nullptr; }

void VQG_SetRenderTargetRestoredHandler(vq_render_target_restored_fn handler) { g_target_restored = handler; }

bool VQG_RestoreGraphics(RendererImplementation* renderer) {
    // Stored even when null, before the check.
    VQG_SetRenderer(renderer);
    if (!renderer) return false;
    VQR_SetBuiltinShaderCreators(CreateInternalDefaultShader, CreateInternalDistanceFieldShader,
                                 CreateInternalFlatShader);
    VQR_SetNativeImageLoaderCreator(VQG_NewKtxLoader);
    VQG_SetRendererByteOrders(renderer->UsesRGBAByteOrder(), renderer->UsesSwappedVertexColors());
    ShaderTool::SetBitmapGetter(VQ_Graphics_GetBitmap);
    VQG_RegisterBitmapTables();
    VQG_RegisterFontTables();
    RestoreBitmaps();
    VQG_RecreateFontTextures();
    VQG_ReloadShadersAfterRendererStart();
    HighLevelRenderer* h = VQG_GetHighLevelRenderer();
    // Both calls run whatever the first returns, so one failure does not skip the other's work.
    bool state = h->InitState(renderer);
    bool buffers = h->CreateBatchBuffers();
    VQG_SetReady(true);
    return state && buffers;
}

void VQG_ReleaseGraphics(void) {
    VQG_SetReady(false);
    VQG_ReleaseFontTextures();
    ReleaseBitmapTextures();
    VQG_DestroyShaderPrograms();
    HighLevelRenderer* h = VQG_GetHighLevelRenderer();
    // Buffers go while the buffer manager still exists, since ReleaseBuffers takes its lock.
    h->ReleaseBuffers();
    h->ReleaseState();
    VQG_DestroyBufferManager();
}

void VQG_BeginFrameDrawing(void) {
    if (VQG_IsReady()) VQG_GetHighLevelRenderer()->BeginFrameDrawing();
}

void VQG_GetStackHeights(int32_t heights[5]) { VQG_GetHighLevelRenderer()->StackHeights(heights); }

void VQG_FrameResetState(void) {
    HighLevelRenderer* h = VQG_GetHighLevelRenderer();
    h->ResetState();
    // ResetState leaves the depth alone; it is set here, and only for a range with far above near.
    if (h->depth_far > h->depth_near) h->SetDepth(h->depth_default);
}

void VQG_FoldFrameCounters(void) { VQG_GetHighLevelRenderer()->FoldFrameCounters(); }

void VQG_CloseBatch(void) {
    if (VQG_IsReady()) VQG_GetHighLevelRenderer()->CloseBatch();
}

void VQG_FlushRenderState(void) {
    if (VQG_IsReady()) VQG_GetHighLevelRenderer()->FlushRenderState();
}

void VQG_SetColorValues(float r, float g, float b) {
    HighLevelRenderer* h = VQG_GetHighLevelRenderer();
    // Alpha is kept: color[3] is passed back in.
    h->SetColor(r, g, b, h->color[3], VQG_UsesRgbaVertexColors());
}

void VQG_DrawRectValues(float x, float y, float width, float height) { VQ_Graphics_DrawRect(&x, &y, &width, &height); }

void VQG_DrawLineValues(float x0, float y0, float x1, float y1) { VQ_Graphics_DrawLine(&x0, &y0, &x1, &y1); }
