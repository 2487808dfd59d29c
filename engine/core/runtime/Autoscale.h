// Autoscaling: the program draws in its reference resolution and the engine scales that picture
// to the display, centred, with black bars where the aspect ratios differ.
#pragma once

#include <stdint.h>

#include "core/runtime/EngineState.h"

// Scale, offset and inverse scale for a display of width x height (already exchanged for the
// orientation) and a reference resolution. With retainAspectRatio both scales are the smaller.
// A reference size of 0 scales by 1.
void VQI_ComputeAutoscale(int32_t displayWidth, int32_t displayHeight, int32_t referenceWidth, int32_t referenceHeight,
                          bool retainAspectRatio, vq_autoscale_state_t* out);
// Zoom centring offsets: truncate((size - size * zoom) * 0.5) per axis, axes exchanged when asked.
void VQI_ComputeZoomOffsets(int32_t width, int32_t height, float zoom, bool exchange, int32_t* x, int32_t* y);

// Post-initialisation: reads the program's reference and screen resolutions, logs, and sets the
// program's width and height to the reference when scaling.
void VQI_SetupAutoscale(void);
// Every frame with autoscaling on: the same computation from the current display size.
void VQI_RecomputeAutoscale(void);
// A new reference resolution for the running program (the window changed size class): the program
// draws in it from the next frame on, scaled to the display as at start-up.
void VQI_ChangeReferenceResolution(int32_t width, int32_t height);
