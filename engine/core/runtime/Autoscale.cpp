#include "core/runtime/Autoscale.h"

#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/ProgramDescription.h"

void VQI_ComputeAutoscale(int32_t displayWidth, int32_t displayHeight, int32_t referenceWidth, int32_t referenceHeight,
                          bool retainAspectRatio, vq_autoscale_state_t* out) {
    float sx = referenceWidth > 0 ? (float)displayWidth / (float)referenceWidth : 1.0f;
    float sy = referenceHeight > 0 ? (float)displayHeight / (float)referenceHeight : 1.0f;
    if (retainAspectRatio) sx = sy = sx < sy ? sx : sy;
    out->scale_x = sx;
    out->scale_y = sy;
    out->offset_x = (float)(int32_t)(((float)displayWidth - sx * (float)referenceWidth) * 0.5f);
    out->offset_y = (float)(int32_t)(((float)displayHeight - sy * (float)referenceHeight) * 0.5f);
    out->inverse_scale_x = sx != 0.0f ? 1.0f / sx : 1.0f;
    out->inverse_scale_y = sy != 0.0f ? 1.0f / sy : 1.0f;
}

void VQI_ComputeZoomOffsets(int32_t width, int32_t height, float zoom, bool exchange, int32_t* x, int32_t* y) {
    if (exchange) {
        int32_t t = width;
        width = height;
        height = t;
    }
    *x = (int32_t)(((float)width - (float)width * zoom) * 0.5f);
    *y = (int32_t)(((float)height - (float)height * zoom) * 0.5f);
}

static bool program_orientation_differs(const vq_engine_state_t* state, const vq_program_t* program) {
    uint32_t kind = program->reference_height < program->reference_width ? 4u : 1u;
    return state->orientation.device_buffer != kind;
}

static void compute_from_display(vq_engine_state_t* state, const vq_program_t* program) {
    int32_t w = state->display_width, h = state->display_height;
    if (program_orientation_differs(state, program)) {
        int32_t t = w;
        w = h;
        h = t;
    }
    VQI_ComputeAutoscale(w, h, program->reference_width, program->reference_height,
                         VQ_HasFeature("AUTOSCALE_RETAIN_ASPECT_RATIO"), &state->autoscale);
    VQI_ComputeZoomOffsets(state->display_width, state->display_height, state->autoscale.zoom,
                           program_orientation_differs(state, program), &state->autoscale.zoom_offset_x,
                           &state->autoscale.zoom_offset_y);
}

static void reset_scale(vq_autoscale_state_t* a) {
    a->scale_x = a->scale_y = 1.0f;
    a->offset_x = a->offset_y = 0.0f;
    a->inverse_scale_x = a->inverse_scale_y = 1.0f;
}

void VQI_SetupAutoscale(void) {
    vq_engine_state_t* state = VQI_GetEngineState();
    vq_program_t* program = VQI_GetCurrentProgram();
    if (!state->autoscale.enabled || !program) {
        reset_scale(&state->autoscale);
        return;
    }
    VQ_Log(0, "Setting up autoscaling from %dx%d -> %dx%d.", program->reference_width, program->reference_height,
           program->width, program->height);
    if (program->reference_width == program->width && program->reference_height == program->height) {
        VQ_Log(0, "Target resolution matches source, no need for scaling.");
        state->autoscale.enabled = false;
        reset_scale(&state->autoscale);
        return;
    }
    program->width = program->reference_width;
    program->height = program->reference_height;
    compute_from_display(state, program);
    VQ_Log(0, "Offset x=%.2f y=%.2f", state->autoscale.offset_x, state->autoscale.offset_y);
    VQ_Log(0, "Scale x=%.2f y=%.2f", state->autoscale.scale_x, state->autoscale.scale_y);
}

void VQI_RecomputeAutoscale(void) {
    vq_engine_state_t* state = VQI_GetEngineState();
    vq_program_t* program = VQI_GetCurrentProgram();
    if (state->autoscale.enabled && program) compute_from_display(state, program);
}

void VQI_ChangeReferenceResolution(int32_t width, int32_t height) {
    vq_engine_state_t* state = VQI_GetEngineState();
    vq_program_t* program = VQI_GetCurrentProgram();
    if (!program || width <= 0 || height <= 0) return;
    program->reference_width = width;
    program->reference_height = height;
    // Set up again from the display, as at start-up: scaling may have been found needless before.
    program->width = state->display_width;
    program->height = state->display_height;
    state->autoscale.enabled = VQ_HasFeature("AUTOSCALE");
    VQI_SetupAutoscale();
}
