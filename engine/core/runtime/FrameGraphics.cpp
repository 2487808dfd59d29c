#include "core/runtime/FrameGraphics.h"

static const vq_frame_graphics_t g_none = {};
static const vq_frame_graphics_t* g_graphics = &g_none;

void VQI_SetFrameGraphics(const vq_frame_graphics_t* graphics) { g_graphics = graphics ? graphics : &g_none; }

const vq_frame_graphics_t* VQI_GetFrameGraphics(void) { return g_graphics; }
