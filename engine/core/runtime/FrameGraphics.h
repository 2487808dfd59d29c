// What the frame driver asks of the graphics front end each frame. The front end registers
// its operations here when it starts; until then (and in tests) every member may be null and
// the frame skips that duty.
#pragma once

#include <stdint.h>

enum {
    VQ_FRAME_STACK_WORLD = 0,
    VQ_FRAME_STACK_VIEW,
    VQ_FRAME_STACK_PROJECTION,
    VQ_FRAME_STACK_SHADER,
    VQ_FRAME_STACK_RENDER_TARGET,
    VQ_FRAME_STACK_COUNT
};

struct vq_frame_graphics_t {
    // Start of the frame's drawing: state hand-over, depth clear, empty batch mapped.
    void (*BeginFrameDrawing)(void);
    // Heights of the world, view, projection, shader and render-target stacks.
    void (*GetStackHeights)(int32_t heights[VQ_FRAME_STACK_COUNT]);
    // Defaults again after the program's Draw (and the 2D depth set again).
    void (*ResetState)(void);
    // This frame's counters into the previous-frame copy and the maxima.
    void (*FoldFrameCounters)(void);
    // The base screen transform (row-major 4 x 4, column vectors).
    void (*PushWorldTransform)(const float matrix[16]);
    void (*PopWorldTransform)(void);
    void (*ClearScreen)(float r, float g, float b);
    void (*SetColor)(float r, float g, float b);
    void (*DrawRect)(float x, float y, float width, float height);
    // Overlay zoom: make or resize the two zoom targets to the display size, push them, pop them
    // and draw the colour target at (0, 0).
    void (*PrepareZoomTargets)(int32_t width, int32_t height);
    void (*PopRenderTargets)(void);
    void (*DrawZoomTarget)(void);
    // Upload duties: at most 16 texture releases, the buffer manager's frame, queued shaders.
    void (*ProcessTextureReleases)(void);
    void (*BufferManagerFrame)(void);
    void (*ProcessQueuedShaders)(void);
    // Unmaps the batch buffer and draws what it holds.
    void (*CloseBatch)(void);
    void (*FlushRenderState)(void);
    // Developer overlays in display coordinates (lines and text).
    void (*DrawLine)(float x0, float y0, float x1, float y1);
    void (*DrawText)(float x, float y, const char* text);
};

void VQI_SetFrameGraphics(const vq_frame_graphics_t* graphics);  // null: none
const vq_frame_graphics_t* VQI_GetFrameGraphics(void);           // never null
