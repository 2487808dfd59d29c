// The graphics front end's part of renderer start-up and shutdown, and what the frame driver
// asks of it each frame. Engine start-up calls these in this order around the renderer's own:
//   Init -> VQG_StartShaderTranslator -> PostInit -> VQG_CreateBufferManager -> VQG_RestoreGraphics
//   VQG_ReleaseGraphics -> Shutdown -> VQG_StopShaderTranslator
#pragma once

#include <stdint.h>

#include "graphics/GraphicsBuffers.h"
#include "graphics/GraphicsContext.h"
#include "graphics/Shaders.h"

class RendererImplementation;

// Byte orders stored, claimed shaders reloaded, built-in shaders, WHITE_TEXTURE, stacks and the
// batch buffers made; the front end is ready afterwards. False when the built-in shaders or the
// batch buffers could not be made (drawing then does nothing).
bool VQG_RestoreGraphics(RendererImplementation* renderer);
// Called for every render target in use after the renderer (re)started (the program's event
// 15 carries it); null: none.
typedef void (*vq_render_target_restored_fn)(vq_bitmap_t* bitmap);
void VQG_SetRenderTargetRestoredHandler(vq_render_target_restored_fn handler);
// Programs destroyed (records kept), batch buffers and state released, buffer manager destroyed.
void VQG_ReleaseGraphics(void);

// Frame duties (the frame driver's hooks).
void VQG_BeginFrameDrawing(void);
void VQG_GetStackHeights(int32_t heights[5]);
// Defaults again after the program's Draw; the 2D depth becomes the default depth.
void VQG_FrameResetState(void);
void VQG_FoldFrameCounters(void);
void VQG_CloseBatch(void);
void VQG_FlushRenderState(void);
// Drawing with plain values (the overlays and the letterbox).
void VQG_SetColorValues(float r, float g, float b);
void VQG_DrawRectValues(float x, float y, float width, float height);
void VQG_DrawLineValues(float x0, float y0, float x1, float y1);
// Overlay zoom: the two zoom targets made (first use) or resized to the display size and pushed;
// after the frame, the colour target drawn at (0, 0).
void VQG_PrepareZoomTargets(int32_t width, int32_t height);
void VQG_DrawZoomTarget(void);
// Forgets the zoom targets (tests that empty the bitmap table).
void VQG_ForgetZoomTargets(void);
// Main thread, once a frame: at most 16 queued texture releases.
void VQI_ProcessTextureReleases(void);
