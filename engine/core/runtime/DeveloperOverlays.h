// The engine's own overlays drawn after the program through the graphics service: the
// frames-per-second counter and, in developer mode, the function-key overlays (F1 rate, F2 memory
// graph, F3 frame-time graph, F4 resource list, F5 resource reload, F6 information panel), the
// console and the build line; the sound-channel list in frame step 26. The graphs are sized from
// the window and stay valid on a window of any size, however small.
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

// What the overlays last measured or sampled (tests, the information panel).
float VQI_GetFramesPerSecond(void);
int32_t VQI_GetMemoryGraphRange(void);          // bytes; 32 MiB until a total rises above it
int32_t VQI_GetMemoryHistorySampleCount(void);  // samples of the total series

// A program that draws its own frame-rate readout (kvorn's statistics overlay) takes it over: the
// engine then draws neither its "fps" box nor the held-F1 rate, so only one readout shows.
void VQ_SetProgramDrawsFps(int on);

// Frame step 30 and step 26.
void VQI_DrawDeveloperOverlays(float step);
void VQI_DrawSoundChannels(void);
// Shutdown: frees the memory overlay's history.
void VQI_FreeMemoryOverlayHistory(void);
