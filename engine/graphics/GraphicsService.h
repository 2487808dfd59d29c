// The graphics service's drawing operations: clears, 2D draw calls, vertex-buffer draws, the
// drawing state, display queries and the back-end hooks. Main thread, inside the frame.
#pragma once

#include <stdint.h>

#include "core/vq_api.h"
#include "graphics/GraphicsTypes.h"

// Same as the RGBA clear with an alpha of 1.
void VQ_Graphics_ClearScreen(float r, float g, float b);
void VQ_Graphics_ClearScreenRGBA(float r, float g, float b, float a);
void VQ_Graphics_ClearColorAndDepth(float r, float g, float b, float a, float depth);
// Skipped when the high-level renderer says the current colour target has no depth.
void VQ_Graphics_ClearDepth(float depth);

// Coordinates come by pointer in the 2D calls down to VQ_Graphics_DrawLine. A null pointer or a
// non-finite coordinate makes the call do nothing, without a report.
void VQ_Graphics_DrawBitmap(vq_bitmap_t* bitmap, const float* x, const float* y);
// The four bounds are in bitmap pixels. The part is drawn unscaled, right - left wide and bottom -
// top high.
void VQ_Graphics_DrawSubBitmap(vq_bitmap_t* bitmap, const float* x, const float* y, const float* left, const float* top,
                               const float* right, const float* bottom);
// x and y give the centre of the bitmap, not its corner; the angle is in radians.
void VQ_Graphics_DrawBitmapRS(vq_bitmap_t* bitmap, const float* x, const float* y, const float* angle,
                              const float* scale);
// Takes four vertices, the first two along one edge and the last two along the opposite one, with
// texture coordinates relative to the bitmap.
void VQ_Graphics_DrawBitmapQuad(vq_bitmap_t* bitmap, const vq_vertex_t* vertices);
// p0 and p1 hold two floats each, the colours four each (red, green, blue, alpha). Each end has
// its own colour and width.
void VQ_Graphics_DrawBitmapLine(vq_bitmap_t* bitmap, const float* p0, const float* p1, const float* color0,
                                const float* color1, float width0, float width1);
// Filled with the current colour; nothing is drawn when its alpha is zero or below.
void VQ_Graphics_DrawRect(const float* x, const float* y, const float* width, const float* height);
void VQ_Graphics_DrawLine(const float* x0, const float* y0, const float* x1, const float* y1);
void VQ_Graphics_DrawLineVertices(const vq_vertex_t* vertices);
void VQ_Graphics_DrawVertexBuffer(vq_vertex_buffer_t* vertices, vq_index_buffer_t* indices);
// Draws all the indices of the index buffer, once per instance.
void VQ_Graphics_DrawVertexBufferInstanced(vq_vertex_buffer_t* vertices, vq_index_buffer_t* indices,
                                           uint32_t instances);
// The count comes by pointer: null or zero draws nothing. `ignored` has no effect.
void VQ_Graphics_DrawVertexBufferCount(vq_vertex_buffer_t* vertices, vq_index_buffer_t* indices, intptr_t ignored,
                                       const uint32_t* index_count);
void VQ_Graphics_DrawVertexData(uint32_t format, const void* vertices, uint32_t vertex_count, const uint16_t* indices,
                                uint32_t index_count);

// Colour setters: blue first (the Vulkan renderer) and red first ("Swapped").
void VQ_Graphics_SetColor(const float* r, const float* g, const float* b);
// Sets alpha too, unlike the three-component setters; one non-finite component leaves the colour
// unchanged.
void VQ_Graphics_SetColorWithAlpha(const vq_color_t* color);
void VQ_Graphics_SetColorSwapped(const float* r, const float* g, const float* b);
void VQ_Graphics_SetColorWithAlphaSwapped(const vq_color_t* color);
vq_color_t VQ_Graphics_GetColor(void);
// Zero or below also makes DrawBitmap and DrawRect skip their work.
void VQ_Graphics_SetAlpha(const float* alpha);
float VQ_Graphics_GetAlpha(void);
void VQ_Graphics_SetDepth(const float* depth);
float VQ_Graphics_GetDepth(void);
void VQ_Graphics_SetBlend(int32_t mode);
int32_t VQ_Graphics_GetBlend(void);
void VQ_Graphics_SetTexture(int32_t stage, vq_bitmap_t* bitmap);
// All three filters must be in 1..3; if one is not, none of them changes.
void VQ_Graphics_SetTextureFilter(int32_t stage, int32_t f1, int32_t f2, int32_t f3);
void VQ_Graphics_SetPixelFilter(int32_t mode);
int32_t VQ_Graphics_GetPixelFilter(void);
void VQ_Graphics_SetTextureAddressMode(int32_t stage, int32_t u, int32_t v, int32_t w);
void VQ_Graphics_SetRenderStateBool(int32_t index, int value);
// Cull mode takes 0..3 and depth compare 0..7; a value outside is reported and the state stays as
// it was.
void VQ_Graphics_SetRenderStateInt(int32_t index, int32_t value);
void VQ_Graphics_SetRenderStateFloat(int32_t index, float value);
int VQ_Graphics_GetRenderStateBool(int32_t index);
int32_t VQ_Graphics_GetRenderStateInt(int32_t index);
float VQ_Graphics_GetRenderStateFloat(int32_t index);
int VQ_Graphics_SetScissorRectangle(int32_t x, int32_t y, int32_t width, int32_t height);
void VQ_Graphics_DisableScissorRectangle(void);
void VQ_Graphics_GetViewportSize(int32_t* width, int32_t* height);
// Clamped to 0..2, so -1 becomes 0 and 5 becomes 2. Ignored while the DISABLE_VSYNC feature is on.
void VQ_Graphics_SetPresentInterval(int32_t interval);
int VQ_Graphics_IsFeatureSupported(const void* query);
uint32_t VQ_Graphics_GetMaximumTextureSize(void);
int32_t VQ_Graphics_GetDisplayCount(void);
vq_display_info_t VQ_Graphics_GetDisplayInfo(int32_t display);
const char* VQ_Graphics_GetSupportedResolutions(int32_t display);

// Stacks and transforms.
void VQ_Graphics_PushRenderTarget(vq_bitmap_t* color);
void VQ_Graphics_PushRenderTargetWithDepth(vq_bitmap_t* color, vq_bitmap_t* depth);
// The two actions apply to the colour target; no depth target is set.
void VQ_Graphics_PushRenderTargetWithActions(vq_bitmap_t* color, int32_t action0, int32_t action1);
void VQ_Graphics_PushRenderTargets(const vq_render_targets_t* targets);
void VQ_Graphics_PopRenderTargets(void);
const vq_render_targets_t* VQ_Graphics_GetRenderTargets(void);
void VQ_Graphics_PushProjectionTransform(const float* matrix);
void VQ_Graphics_PopProjectionTransform(void);
const float* VQ_Graphics_GetProjectionTransform(void);
void VQ_Graphics_PushViewTransform(const float* matrix);
void VQ_Graphics_PopViewTransform(void);
const float* VQ_Graphics_GetViewTransform(void);
const float* VQ_Graphics_GetViewPosition(void);
void VQ_Graphics_PushWorldTransform(const float* matrix);
void VQ_Graphics_PopWorldTransform(void);
const float* VQ_Graphics_GetWorldTransform(void);
void VQ_Graphics_PushScissorRectangle(int32_t x, int32_t y, int32_t width, int32_t height);
void VQ_Graphics_PopScissorRectangle(void);
// A shader whose program is not loaded is replaced by the default one but still takes a place on
// the stack, so pop once for each push.
void VQ_Graphics_PushShader(vq_shader_t* shader);
void VQ_Graphics_PopShader(void);
void VQ_Graphics_SetShader(vq_shader_t* shader);
vq_shader_t* VQ_Graphics_GetCurrentShader(void);
void VQ_Graphics_SetDepthRange(float near_depth, float depth, float far_depth);

// Back-end hooks: forwarded to the renderer (empty on Vulkan).
intptr_t VQ_Graphics_BackendHook1(void* object, intptr_t a, intptr_t b, intptr_t c);
intptr_t VQ_Graphics_BackendHook2(void);
intptr_t VQ_Graphics_BackendHook3(void* object);
intptr_t VQ_Graphics_BackendHook4(void* object, vq_vertex_buffer_t* vertices, vq_index_buffer_t* indices);
intptr_t VQ_Graphics_BackendHook5(void* object);
intptr_t VQ_Graphics_BackendHook6(vq_vertex_buffer_t* vertices, vq_index_buffer_t* indices, intptr_t value);
intptr_t VQ_Graphics_BackendHook7(void);
intptr_t VQ_Graphics_BackendHook8(void);
intptr_t VQ_Graphics_BackendHook9(void* object);
intptr_t VQ_Graphics_BackendHook10(void);
intptr_t VQ_Graphics_BackendHook11(void);
intptr_t VQ_Graphics_BackendHook12(void* object, intptr_t a, intptr_t b, intptr_t c, intptr_t d);
void VQ_Graphics_BackendHook13(float value);
intptr_t VQ_Graphics_BackendHook14(void* object);
intptr_t VQ_Graphics_BackendHook15(void* object);
// A nonzero result also flushes pending work and commits it in the renderer; 0 is returned as well
// when the renderer is not ready.
intptr_t VQ_Graphics_BackendHook16(void* object, intptr_t a, intptr_t b, intptr_t c, intptr_t d, intptr_t e,
                                   intptr_t f);

// The whole sub-table; `rgba_vertex_colors` picks the red-first colour setters.
void VQ_Graphics_FillTable(vq_graphics_api_t* table, bool rgba_vertex_colors);
