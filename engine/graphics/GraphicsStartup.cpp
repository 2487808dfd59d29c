#include "graphics/GraphicsStartup.h"

#include "core/Log.h"
#include "graphics/GraphicsService.h"
#include "graphics/HighLevelRenderer.h"
#include "renderer_vulkan/BuiltinShaderHook.h"
#include "renderer_vulkan/RendererImplementation.h"

bool VQG_RestoreGraphics(RendererImplementation* renderer) {
    VQG_SetRenderer(renderer);
    if (!renderer) return false;
    VQR_SetBuiltinShaderCreators(CreateInternalDefaultShader, CreateInternalDistanceFieldShader);
    VQG_SetRendererByteOrders(renderer->UsesRGBAByteOrder(), renderer->UsesSwappedVertexColors());
    VQG_ReloadShadersAfterRendererStart();
    HighLevelRenderer* h = VQG_GetHighLevelRenderer();
    bool state = h->InitState(renderer);
    bool buffers = h->CreateBatchBuffers();
    VQG_SetReady(true);
    return state && buffers;
}

void VQG_ReleaseGraphics(void) {
    VQG_SetReady(false);
    VQG_DestroyShaderPrograms();
    HighLevelRenderer* h = VQG_GetHighLevelRenderer();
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
    h->SetColor(r, g, b, h->color[3], VQG_UsesRgbaVertexColors());
}

void VQG_DrawRectValues(float x, float y, float width, float height) { VQ_Graphics_DrawRect(&x, &y, &width, &height); }

void VQG_DrawLineValues(float x0, float y0, float x1, float y1) { VQ_Graphics_DrawLine(&x0, &y0, &x1, &y1); }
