// The engine's own overlays drawn after the program: the frames-per-second counter and, in
// developer mode, the frame-time graph. The graphs are sized from the window and stay valid on
// a window of any size, however small.
#pragma once

#include <stdint.h>

// Samples shown by the frame-time graph on a screen this wide: min(width, 2068) - 20, at least 1.
int32_t VQI_FrameTimeGraphWidth(int32_t screenWidth);
// Records one step in the frame-time ring for a screen of this width; returns the write index used.
int32_t VQI_RecordFrameTime(float step, int32_t screenWidth);
float VQI_GetRecordedFrameTime(int32_t index);

// Memory graph: the graph area is the program's size less 100 pixels each way, at least 1 x 1;
// the horizontal distance between samples is min(width / count, sampleDistance), and samples
// are dropped while count x sampleDistance exceeds three quarters of the width.
int32_t VQI_MemoryGraphWidth(int32_t programWidth);
float VQI_MemoryGraphSampleSpacing(int32_t graphWidth, int32_t sampleCount, float sampleDistance);
bool VQI_MemoryGraphMustDropSample(int32_t graphWidth, int32_t sampleCount, float sampleDistance);

// Switches (developer keys and features set them).
void VQI_SetFrameTimeGraphVisible(bool visible);

// Frame step 30 and step 26.
void VQI_DrawDeveloperOverlays(float step);
void VQI_DrawSoundChannels(void);
// Shutdown: frees the memory overlay's history.
void VQI_FreeMemoryOverlayHistory(void);
