// What the graphics front end knows of its surroundings: the renderer object start-up handed it,
// whether the renderer is ready, the renderer's byte orders and the display values the engine
// keeps (back-buffer size and scale, autoscale, orientation). Main thread only.
#pragma once

#include <stdint.h>

class RendererImplementation;

struct vq_graphics_display_t {
    int32_t back_buffer_width, back_buffer_height;
    float back_buffer_scale;  // 1 while back-buffer scaling is off
    bool autoscale;
    float autoscale_x, autoscale_y;                // scale
    float autoscale_offset_x, autoscale_offset_y;  // pixels
    bool orientation_swaps;                        // the display's orientation exchanges width and height
};

typedef void (*vq_graphics_display_source_t)(vq_graphics_display_t* display);

// The renderer object (null: none yet). The front end calls it only while it is ready.
void VQG_SetRenderer(RendererImplementation* renderer);
RendererImplementation* VQG_GetRenderer(void);
// True between the front end's start and stop.
extern bool g_graphics_ready;
inline bool VQG_IsReady(void) { return g_graphics_ready; }
void VQG_SetReady(bool ready);

// Where the display values come from (start-up sets it; null gives a 0 x 0 back buffer).
void VQG_SetDisplaySource(vq_graphics_display_source_t source);
vq_graphics_display_t VQG_GetDisplay(void);

// The renderer's byte orders, stored at renderer start-up.
void VQG_SetRendererByteOrders(bool rgba_textures, bool rgba_vertex_colors);
bool VQG_UsesRgbaTextures(void);
bool VQG_UsesRgbaVertexColors(void);

// Developer mode as the engine has it (the draw-call log and the shader dependency map).
void VQG_SetDeveloperMode(bool developer);
bool VQG_IsDeveloperMode(void);

// A level-1 report for a bad argument, naming the call; each distinct text is reported once.
void VQG_ReportBadArgument(const char* call, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// One log line the first time a not-yet-built operation is called.
void VQG_ReportPending(const char* call);
