#include "core/runtime/EngineState.h"

#include "core/Events.h"

#include <string.h>

static vq_engine_state_t g_state;
static bool g_state_set = false;

vq_engine_state_t* VQI_GetEngineState(void) {
    if (!g_state_set) VQI_ResetEngineState();
    return &g_state;
}

// Pointer events map their positions by the autoscale and zoom kept here.
static void fill_pointer_mapping(vq_pointer_mapping_t* mapping) {
    const vq_autoscale_state_t& a = g_state.autoscale;
    mapping->autoscale = a.enabled ? 1 : 0;
    mapping->offset_x = a.offset_x;
    mapping->offset_y = a.offset_y;
    mapping->factor_x = a.inverse_scale_x;
    mapping->factor_y = a.inverse_scale_y;
    mapping->zoom = a.zoom;
    mapping->zoom_offset_x = a.zoom_offset_x;
    mapping->zoom_offset_y = a.zoom_offset_y;
}

void VQI_ResetEngineState(void) {
    g_state_set = true;
    VQI_SetPointerMappingSource(fill_pointer_mapping);
    memset(&g_state, 0, sizeof(g_state));
    g_state.supported_resolutions_display = -1;
    g_state.vsync = true;
    g_state.reference_counting = true;
    g_state.autoscale.scale_x = g_state.autoscale.scale_y = 1.0f;
    g_state.autoscale.inverse_scale_x = g_state.autoscale.inverse_scale_y = 1.0f;
    g_state.autoscale.zoom = 1.0f;
    g_state.orientation.allowed = VQ_ORIENTATION_LANDSCAPE_LEFT | VQ_ORIENTATION_LANDSCAPE_RIGHT;
    g_state.orientation.current = g_state.orientation.target = VQ_ORIENTATION_LANDSCAPE_RIGHT;
    g_state.orientation.device_buffer = VQ_ORIENTATION_LANDSCAPE_LEFT;
}

const char* VQI_OrientationName(uint32_t orientation) {
    switch (orientation) {
        case 1:
        case 2:
            return "PORTRAIT";
        case 4:
        case 8:
            return "LANDSCAPE";
        default:
            return "UNKNOWN";
    }
}

float VQI_OrientationAngle(uint32_t orientation) {
    switch (orientation) {
        case 2:
            return 180.0f;
        case 4:
            return -90.0f;
        case 8:
            return 90.0f;
        default:
            return 0.0f;
    }
}
