// The UI metrics the components' geometry reads: the UI screen's size and position, the reference
// scales, the depth scale, the UI camera's eye point and the mapping of a pixel into UI space
// through the graphics projection. The screen manager fills them (tests set them); until it has,
// reading them logs once and answers a 1280 x 720 screen with scales 1.
#pragma once

#include <stdint.h>

struct UIMetrics {
    float screen_x = 0, screen_y = 0;                // UI screen position (UI units)
    float screen_width = 1280, screen_height = 720;  // UI screen size (whole numbers)
    float reference_scale = 1;                       // GetScreenReferenceScale
    float reference_scale_width = 1;                 // ...BasedOnWidth
    float reference_scale_height = 1;                // ...BasedOnHeight
    float depth_scale = 720;                         // the smaller side of the UI
    int32_t bitmap_cache_mode = 4;                   // the UI bitmap cache mode
    // Display size in pixels and the inverse of the projection the UI is drawn with (rows of
    // four); the eye point is the UI origin derived from it (VQI_SetUIProjection).
    float display_width = 1280, display_height = 720;
    // The whole window in UI units, from the UI's own origin: wider or taller than the UI screen
    // where the engine scales a reference of another shape into the window (the letterbox's
    // bars). What stretches to cover the screen covers this.
    float cover_x = 0, cover_y = 0, cover_width = 1280, cover_height = 720;
    float inverse_projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float eye[3] = {0, 0, -100};
};

// The metrics in force. Before the screen manager (or a test) set them, the first read logs
// "UI metrics are not available yet: ..." once.
const UIMetrics& VQI_GetUIMetrics();
void VQI_SetUIMetrics(const UIMetrics& metrics);
// Forgets the metrics set (tests): the next read reports again.
void VQI_ResetUIMetrics();
// Changes with every set or reset: lets callers keep values derived from the metrics.
uint32_t VQI_GetUIMetricsGeneration();

// Stores the inverse of projection (rows of four) and the eye point, the projection's centre (so
// that a pointer ray meets every depth where drawing put the pixel), for a display of width x
// height pixels.
void VQI_SetUIProjection(UIMetrics* metrics, const float projection[16], float display_width, float display_height);

// A pixel position unprojected into UI space (x, y, z) through the stored inverse projection.
void VQI_ScreenToUI(const UIMetrics& metrics, float x, float y, float out[3]);
