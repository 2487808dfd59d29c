#include "core/runtime/HostDisplay.h"

#include <stdio.h>

#include "core/CoreServices.h"
#include "core/Events.h"
#include "core/Log.h"
#include "core/ProgramConfig.h"
#include "core/runtime/Autoscale.h"
#include "core/runtime/ProgramConfigLoader.h"
#include "core/runtime/EngineState.h"

static vq_display_mode_hook_t g_display_mode_hook = nullptr;
static bool g_no_hook_reported = false;

void VQI_SetHostWindow(void* window) { VQI_GetEngineState()->host_window = window; }

void VQI_SetDisplayFacts(int32_t display_width, int32_t display_height, int32_t desktop_width, int32_t desktop_height,
                         const char* unique_id, bool rotated_output) {
    vq_engine_state_t* state = VQI_GetEngineState();
    state->display_width = display_width;
    state->display_height = display_height;
    state->desktop_width = desktop_width > 0 ? desktop_width : display_width;
    state->desktop_height = desktop_height > 0 ? desktop_height : display_height;
    if (unique_id) snprintf(state->unique_id, sizeof(state->unique_id), "%s", unique_id);
    state->orientation.rotated_output = rotated_output;
}

void VQI_SetDisplaySize(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return;
    vq_engine_state_t* state = VQI_GetEngineState();
    state->display_width = width;
    state->display_height = height;
    VQI_FollowWindowSizeClass();
}

int32_t VQI_SizeClassForDrawable(int32_t width, int32_t height) {
    int32_t longer = width > height ? width : height, shorter = width > height ? height : width;
    return longer >= 1920 && shorter >= 1080 ? VQ_SIZE_CLASS_LARGE : VQ_SIZE_CLASS_SMALL;
}

void VQI_FollowWindowSizeClass(void) {
    vq_engine_state_t* state = VQI_GetEngineState();
    vq_device_info_t* device = VQI_GetDeviceInfo();
    const int32_t size_class = VQI_SizeClassForDrawable(state->display_width, state->display_height);
    if (!VQI_GetCurrentProgram() || size_class == device->screen_size_class) return;
    int32_t width = 0, height = 0;
    if (!VQI_ReferenceForSizeClass(size_class, &width, &height)) return;
    device->screen_size_class = size_class;
    VQ_Log(0, "The window is %dx%d: the %s variant's reference %dx%d.", state->display_width, state->display_height,
           VQI_SizeClassName(size_class), width, height);
    VQI_ChangeReferenceResolution(width, height);
    vq_event_t event;
    VQ_InitEvent(&event, VQ_EVENT_VIDEO_REINIT);
    event.small.b[0] = 1;
    VQ_PostEvent(&event);
}

void VQI_SetStartOrientation(uint32_t orientation) {
    vq_engine_state_t* state = VQI_GetEngineState();
    state->orientation.current = state->orientation.target = orientation;
}

uint32_t VQI_GetCurrentOrientation(void) { return VQI_GetEngineState()->orientation.current; }

bool VQI_BeginOrientationChange(uint32_t orientation, float duration) {
    vq_engine_state_t* state = VQI_GetEngineState();
    if (orientation == state->orientation.target || (orientation & state->orientation.allowed) == 0) return false;
    state->orientation.target = orientation;
    state->orientation.rotation_elapsed = 0.0f;
    state->orientation.rotation_duration = duration;
    return true;
}

vq_video_parameters_t* VQI_GetVideoParameters(void) { return &VQI_GetEngineState()->video_parameters; }

bool VQI_IsCursorHidden(void) { return VQI_GetEngineState()->hide_cursor; }

void VQI_SetDisplayModeHook(vq_display_mode_hook_t hook) { g_display_mode_hook = hook; }

bool VQI_ApplyDisplayMode(const vq_video_parameters_t* parameters) {
    if (!parameters) return false;
    if (!g_display_mode_hook) {
        if (!g_no_hook_reported) {
            g_no_hook_reported = true;
            VQ_Log(1, "The host changes no display modes: the request for %dx%d (windowed=%d) is dropped.",
                   parameters->width, parameters->height, parameters->windowed);
        }
        return false;
    }
    if (parameters->width <= 0 || parameters->height <= 0) return false;
    const bool windowed = parameters->windowed != 0;
    if (!g_display_mode_hook(parameters->width, parameters->height, windowed)) {
        VQ_Log(1, "The host refused the display mode %dx%d (windowed=%d).", parameters->width, parameters->height,
               parameters->windowed);
        return false;
    }
    vq_engine_state_t* state = VQI_GetEngineState();
    state->display_width = parameters->width;
    state->display_height = parameters->height;
    state->last_applied.width = parameters->width;
    state->last_applied.height = parameters->height;
    state->last_applied.windowed = parameters->windowed;
    if (vq_program_t* program = VQI_GetCurrentProgram()) {
        vq_video_parameters_t* own = VQI_GetVideoParameters(program);
        own->width = parameters->width;
        own->height = parameters->height;
        own->windowed = parameters->windowed;
    }
    VQ_Log(0, "Display mode %dx%d (windowed=%d) applied.", parameters->width, parameters->height, parameters->windowed);
    VQI_FollowWindowSizeClass();
    return true;
}
