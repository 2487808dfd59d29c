// The engine's frame: the host calls VQI_RunFrame on the main thread once per display refresh.
#pragma once

#include <stdint.h>

#include "core/ProgramDescription.h"

// One frame: time step, then under the engine lock the platform hooks, sound, platform services,
// the program's Init (first frame), events, Update, main-thread calls, Draw with its checks,
// overlays, uploads and presentation; then the lock is offered to waiting threads and the
// display-independent chores run. Does nothing before post-initialisation.
void VQI_RunFrame(void);

// Measures the time step from the precise clock (and sleeps out a frame-rate limit with vsync
// off). A step above 0.2 s becomes 0.030303031 s; a negative one becomes 0.001 s, reported in
// developer mode. With a fixed step (the engine state's fixed_step_ns) every frame after the first
// takes that step instead; the clock still paces and times the frames. Returns the step, also kept
// in the engine state.
float VQI_DetermineFrameTimeDelta(void);
// The rule of the step alone, for a measured step in seconds.
float VQI_ClampFrameTimeDelta(double seconds);

// The clock and sleep the frame uses (null: the engine's precise clock and VQ_Threading_SleepFor).
typedef int64_t (*vq_frame_clock_fn)(void);
typedef void (*vq_frame_sleep_fn)(int64_t nanoseconds);
void VQI_SetFrameClock(vq_frame_clock_fn now, vq_frame_sleep_fn sleep_for);

// Core operation 33: any thread. False when a request is already pending, or there is no
// program or renderer. An accepted request reaches the program as a type-11 event next frame.
bool VQ_ReinitializeWithParameters(vq_video_parameters_t* parameters);
void VQI_ApplyPendingReinit(void);

// Behind the extension call "SetOverlayZoom".
void VQI_SetOverlayZoom(float factor);
// Recomputes the zoom's centring offsets from the display size and orientations.
void VQI_UpdateZoomOffsets(void);

// The base screen transform of the program's coordinates into the display (row-major 4 x 4).
void VQI_ComputeScreenTransform(float matrix[16]);
void VQI_SetupScreenTransform(void);
void VQI_DrawLetterbox(void);
