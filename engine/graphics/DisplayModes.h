// Display modes a display offers: at least 640 x 480, completed with the 29 standard
// resolutions when the renderer asks for them, sorted by width, then height.
#pragma once

#include <stdint.h>

class RendererImplementation;

// Writes up to `max` (width, height) pairs into `modes`; returns how many.
int32_t GetSupportedDisplayModes(RendererImplementation* renderer, int32_t display, bool ascending, int32_t* modes,
                                 int32_t max);
// "1024x768,1280x720": the modes in ascending order; "" without modes.
void FormatSupportedResolutions(RendererImplementation* renderer, int32_t display, char* buffer, uint32_t size);
// The same for the service (the text stays valid on this thread until its next call).
const char* VQ_Graphics_GetSupportedResolutions(int32_t display);
