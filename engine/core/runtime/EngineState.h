// The engine's start-up, frame and orientation state: one record, main thread only (the
// re-initialisation request may be made from any thread and only copies values and flags).
#pragma once

#include <stdint.h>

#include "core/ProgramDescription.h"

class RendererImplementation;

// Orientation bits; a set of them is a mask.
enum {
    VQ_ORIENTATION_PORTRAIT = 1,
    VQ_ORIENTATION_PORTRAIT_UPSIDE_DOWN = 2,
    VQ_ORIENTATION_LANDSCAPE_LEFT = 4,
    VQ_ORIENTATION_LANDSCAPE_RIGHT = 8,
};

struct vq_autoscale_state_t {
    bool enabled;              // feature AUTOSCALE, cleared when no scaling is needed
    bool retain_aspect_ratio;  // feature AUTOSCALE_RETAIN_ASPECT_RATIO
    float scale_x, scale_y;
    float offset_x, offset_y;  // whole numbers
    float inverse_scale_x, inverse_scale_y;
    float zoom;  // overlay zoom factor, 1 = off
    int32_t zoom_offset_x, zoom_offset_y;
    bool zoom_locked;  // forces the factor to 1
    bool zoom_suspended;
};

struct vq_orientation_state_t {
    uint32_t allowed;  // mask
    uint32_t current, target;
    float rotation_elapsed, rotation_duration;  // seconds
    uint32_t device_buffer;                     // 1 portrait, 4 landscape
    bool rotated_output;                        // the engine turns the picture itself
    float angle;                                // degrees, this frame
};

struct vq_engine_state_t {
    bool program_initialized;  // the program's Init has been called
    bool host_owned_display;
    void* host_window;
    bool preinitialized;  // pre-initialisation has begun (vq exists)

    vq_video_parameters_t video_parameters;  // working copy
    vq_video_parameters_t last_applied;      // last parameters applied to the renderer
    int32_t selected_width, selected_height;
    int32_t default_width, default_height;
    int32_t display_width, display_height;  // back buffer
    int32_t desktop_width, desktop_height;
    int32_t supported_resolutions_display;  // display whose modes replaced "*", -1 none

    char unique_id[256];  // "UNKNOWN" until the host tells
    vq_autoscale_state_t autoscale;
    vq_orientation_state_t orientation;

    bool vsync;
    int64_t frame_period_ns;  // 0: no limit
    // Every frame but the first advances the game by this, however long it took (0: by the
    // measured time): a seeded run with scripted input repeats on a loaded machine.
    int64_t fixed_step_ns;
    // With the feature "TRACE_CLOCK" the game time the frames have advanced is logged four times
    // a second of it ("Clock N ms"), so a check from outside can wait in the game's time.
    bool trace_clock;
    int64_t game_time_ns;
    float time_step;
    int64_t previous_time_ns;
    bool has_previous_time;

    bool reinit_accepted, reinit_pending, reinit_full;
    int32_t reinit_refusals;
    bool allow_all_resolutions;

    bool black_screen;  // DEBUG_DRAW_BLACK_SCREEN_INSTEAD_OF_PROGRAM
    bool no_sound;
    bool show_fps, show_build_info;
    bool reference_counting;
    bool print_reference_count_changes;
    bool hide_cursor;
    bool allow_multiple_instances;

    RendererImplementation* renderer;
    bool renderer_ready;
    uint64_t frame_number;        // frames that ran the drawing steps
    uint64_t engine_lock_yields;  // frames that paused for a thread waiting for the engine lock
};

vq_engine_state_t* VQI_GetEngineState(void);
// Back to the state before start-up (tests, and the service-table defaults).
void VQI_ResetEngineState(void);

// Orientation name for the log: 1, 2 "PORTRAIT"; 4, 8 "LANDSCAPE"; else "UNKNOWN".
const char* VQI_OrientationName(uint32_t orientation);
// Rotation angle in degrees of an orientation bit: 1 -> 0, 2 -> 180, 4 -> -90, 8 -> 90, else 0.
float VQI_OrientationAngle(uint32_t orientation);
