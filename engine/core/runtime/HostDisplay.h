// What the host tells the engine about its window and display, and asks back: the engine state's
// display fields are set only through these calls (main thread, like start-up).
#pragma once

#include <stdint.h>

#include "core/ProgramDescription.h"

// The host's window, handed to the renderer at post-initialisation.
void VQI_SetHostWindow(void* window);

// Display facts the host measured (device-information step of start-up): the back buffer and the
// desktop size (zero or less: the same as the back buffer), the device's unique id (null leaves it)
// and whether the engine turns the picture itself.
void VQI_SetDisplayFacts(int32_t display_width, int32_t display_height, int32_t desktop_width, int32_t desktop_height,
                         const char* unique_id, bool rotated_output);
// The window's back buffer changed size; a size of zero or less is ignored. The size class follows
// (VQI_FollowWindowSizeClass).
void VQI_SetDisplaySize(int32_t width, int32_t height);

// The screen size class of a window whose drawable is width x height: LARGE from 1920 x 1080 in
// either orientation, else SMALL. The window's own size counts, not its desktop's: a small window
// on a large desktop draws the small variant's layout.
int32_t VQI_SizeClassForDrawable(int32_t width, int32_t height);
// Once the program runs: when the display size now falls in another size class, the device takes
// that class, the program takes the reference resolution prog.xml gives its variant, and the
// screens hear of the change (a video re-initialisation event with the size-changed flag). Only the
// reference follows: the variant's other values stay those read at start-up.
void VQI_FollowWindowSizeClass(void);

// Orientation codes are the VQ_ORIENTATION_* bits. The starting orientation is current and target at once.
void VQI_SetStartOrientation(uint32_t orientation);
uint32_t VQI_GetCurrentOrientation(void);
// Starts turning to an orientation over duration seconds. False (and nothing changes) when it is
// already the target or the program does not allow it.
bool VQI_BeginOrientationChange(uint32_t orientation, float duration);

// The engine's working copy of the video parameters (what the program asked for, as adjusted).
vq_video_parameters_t* VQI_GetVideoParameters(void);

// The host's change of its window's mode: the drawable made width x height pixels, in a window or
// full screen. False when the host could not (nothing changed).
typedef bool (*vq_display_mode_hook_t)(int32_t width, int32_t height, bool windowed);
// Null takes the hook away (mode requests are then dropped with one report).
void VQI_SetDisplayModeHook(vq_display_mode_hook_t hook);
// A mode request carried out through the host's hook. On success the engine's display size, the
// applied parameters and the program description's width, height and windowed follow it. False
// without a hook (reported once) or when the host refused.
bool VQI_ApplyDisplayMode(const vq_video_parameters_t* parameters);

// The HIDE_CURSOR feature: the host hides the pointer over its window.
bool VQI_IsCursorHidden(void);
