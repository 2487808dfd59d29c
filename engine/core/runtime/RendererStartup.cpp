// Renderer start-up and shutdown: the renderer's device with its fallbacks, then the graphics
// front end's resources; shutdown in the reverse order.
#include "core/runtime/Startup.h"

#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/Events.h"
#include "core/runtime/EngineState.h"
#include "core/runtime/FrameGraphics.h"
#include "core/runtime/ServiceTable.h"
#include "graphics/GraphicsService.h"
#include "graphics/GraphicsStartup.h"
#include "graphics/Text.h"
#include "renderer_vulkan/RendererImplementation.h"

#include <stdio.h>
#include <string.h>

// Outlives a single InitRenderer call and goes back to 0 only after a start succeeds. A refused
// rollback does not raise it; the next pass through the loop does, if the configured values are
// refused again.
static int g_init_failures;                   // consecutive refusals of the configured parameters
static vq_display_parameters_t g_parameters;  // what the renderer was last asked for

// Windowed and fullscreen requests are judged differently. A windowed size only has to fit the
// desktop or back buffer, so the mode list is ignored as long as a display size is known. A
// fullscreen size must equal the current display size or appear in modes, a flat array of width,
// height pairs in which modeCount counts pairs, not integers.
bool VQI_IsResolutionSupported(uint32_t display, const int32_t* modes, int32_t modeCount, int32_t width, int32_t height,
                               bool windowed) {
    if (width == 0 || height == 0) return false;
    const vq_engine_state_t* state = VQI_GetEngineState();
    int32_t dw = 0, dh = 0;
    if (state->renderer) {
        vq_display_info_t info = state->renderer->GetDisplayInfo((int32_t)display);
        dw = info.width;
        dh = info.height;
    }
    if (dw <= 0 || dh <= 0) {
        // A renderer that has not opened its device yet knows no back buffer: the host's display is it.
        dw = state->display_width;
        dh = state->display_height;
    }
    // The size the display already has is accepted for fullscreen even when the mode list is empty
    // or lacks it.
    if (!windowed && width == dw && height == dh) return true;
    if (windowed && dw > 0 && dh > 0) {
        // A window may grow to the desktop it is on, beyond its present back buffer.
        const int32_t limit_w = state->desktop_width > dw ? state->desktop_width : dw;
        // The larger of desktop and back buffer counts on each axis. With a 1280x720 back buffer
        // on a 2560x1440 desktop the limit is 2560x1440, so a 1920x1080 window passes; with a
        // desktop size of 0 the limit stays 1280x720.
        const int32_t limit_h = state->desktop_height > dh ? state->desktop_height : dh;
        return width <= limit_w && height <= limit_h;
    }
    // Reached by fullscreen sizes other than the current one, and by windowed sizes when neither
    // the renderer nor the engine state gave a display size.
    for (int32_t i = 0; i < modeCount; i++) {
        if (modes[2 * i] == width && modes[2 * i + 1] == height) {
            VQ_Log(3, "Requested resolution %dx%d (windowed=%d) is supported.", width, height, windowed ? 1 : 0);
            return true;
        }
    }
    return false;
}

bool VQI_IsResolutionSupportedOnDisplay(uint32_t display, int32_t width, int32_t height, bool windowed) {
    // Two integers per mode; the 64 must match the limit passed to GetSupportedDisplayModes below.
    int32_t modes[2 * 64];
    int32_t count = GetSupportedDisplayModes(VQI_GetEngineState()->renderer, (int32_t)display, true, modes, 64);
    return VQI_IsResolutionSupported(display, modes, count, width, height, windowed);
}

// What the front end reads of the display: the back buffer, autoscaling and orientation.
static void ReadDisplay(vq_graphics_display_t* display) {
    const vq_engine_state_t* state = VQI_GetEngineState();
    const vq_program_t* program = VQI_GetCurrentProgram();
    display->back_buffer_width = state->display_width;
    display->back_buffer_height = state->display_height;
    display->back_buffer_scale = 1.0f;
    display->autoscale = state->autoscale.enabled;
    display->autoscale_x = state->autoscale.scale_x;
    display->autoscale_y = state->autoscale.scale_y;
    display->autoscale_offset_x = state->autoscale.offset_x;
    display->autoscale_offset_y = state->autoscale.offset_y;
    // Strictly narrower than high: a square program, or no program at all, counts as landscape.
    bool program_portrait = program && program->width < program->height;
    bool buffer_portrait = state->orientation.device_buffer == VQ_ORIENTATION_PORTRAIT;
    // A 720x1280 program on a landscape device buffer differs in orientation, so the axes swap,
    // but only while the output is rotated. A 1280x720 program on the same buffer never swaps.
    display->orientation_swaps = state->orientation.rotated_output && program_portrait != buffer_portrait;
}

static void FrameSetColor(float r, float g, float b) { VQG_SetColorValues(r, g, b); }

// Every render target in use after the renderer (re)started reaches the program directly as
// event 15, so that it can draw its contents again.
static void DeliverRenderTargetRestored(vq_bitmap_t* bitmap) {
    vq_program_t* program = VQI_GetCurrentProgram();
    if (!program || !program->OnEvent) return;
    vq_event_t event;
    // Clears the whole event so that the fields not set here reach the program as zero.
    memset(&event, 0, sizeof(event));
    event.type = VQ_EVENT_RENDER_TARGET_RESTORED;
    event.data.p[0] = bitmap;
    program->OnEvent(&event);
}

// The frame driver's graphics duties.
static const vq_frame_graphics_t kFrameGraphics = {
    VQG_BeginFrameDrawing,
    VQG_GetStackHeights,
    VQG_FrameResetState,
    VQG_FoldFrameCounters,
    VQ_Graphics_PushWorldTransform,
    VQ_Graphics_PopWorldTransform,
    VQ_Graphics_ClearScreen,
    FrameSetColor,
    VQG_DrawRectValues,
    VQG_PrepareZoomTargets,
    VQ_Graphics_PopRenderTargets,
    VQG_DrawZoomTarget,
    VQI_ProcessTextureReleases,
    VQG_BufferManagerFrame,
    VQI_ProcessQueuedShaders,
    VQG_CloseBatch,
    VQG_FlushRenderState,
    VQG_DrawLineValues,
    VQG_FrameDrawText,
};

// Returns 1 once the renderer and the front end are ready, 0 when it gives up. Each pass tries the
// configured values, then the previous parameters. Say 1280x720 windowed ran before and 1920x1080
// fullscreen is now refused: the count becomes 1 and 1280x720 is tried. If that fails too, a
// second refusal makes the count 2 and forces the rollback to windowed; a third refusal finds
// before at 2 and ends with the popup.
int InitRenderer(void) {
    vq_engine_state_t* state = VQI_GetEngineState();
    RendererImplementation* renderer = state->renderer;
    if (!renderer) {
        VQ_Print("Renderer doesn't exist, can't continue with init.");
        return 0;
    }
    for (;;) {
        if (state->renderer_ready) {
            VQ_Print("Renderer in ready state, shutting it down before new init.");
            ShutdownRenderer();
        }
        state->renderer_ready = false;
        // The record as the last attempt left it is the fallback; the configuration's values are tried.
        const vq_program_t* program = VQI_GetCurrentProgram();
        // Must be copied before the next line overwrites g_parameters, or there would be nothing
        // to roll back to.
        vq_display_parameters_t kept = g_parameters;
        g_parameters = {state->selected_width, state->selected_height, (uint8_t)(program ? program->windowed : 1)};
        vq_renderer_platform_t platform = {VQI_GetHostInterface()->window, state->vsync ? 1 : 0};

        VQ_Log(3, "Initializing renderer '%s': %d x %d %s...", renderer->GetName(), g_parameters.width,
               g_parameters.height, g_parameters.windowed ? "windowed" : "fullscreen");
        if (!renderer->Init(vq, &platform, &g_parameters)) {
            int before = g_init_failures++;
            vq_display_parameters_t rollback = kept;
            if (g_init_failures == 2) rollback.windowed = 1;
            // A rollback equal to the values just refused would only fail again, so it ends the
            // attempts at once.
            if (before >= 2 || (rollback.width == g_parameters.width && rollback.height == g_parameters.height &&
                                rollback.windowed == g_parameters.windowed)) {
                VQ_Popup(2,
                         "Unable to initialize the renderer.\n\nPlease try updating your display adapter drivers and "
                         "rebooting.");
                return 0;
            }
            g_parameters = rollback;
            VQ_Log(3, "Rolling back parms..");
            // A second refusal starts over; the failure count ends the attempts.
            if (!renderer->Init(vq, &platform, &g_parameters)) continue;
        }
        g_init_failures = 0;

        VQG_SetRenderer(renderer);
        VQG_SetDisplaySource(ReadDisplay);
        VQG_SetDeveloperMode(VQ_IsDeveloperModeEnabled());
        VQG_StartShaderTranslator(renderer, VQ_IsDeveloperModeEnabled());
        renderer->PostInit();
        VQG_CreateBufferManager(renderer);
        VQ_Log(3, "Renderer Initialization done.");
        // Taken from g_parameters, not from the selected size, so that after a rollback the state
        // holds the size really in use. A host that owns the display keeps its own values.
        if (!state->host_owned_display) {
            state->display_width = g_parameters.width;
            state->display_height = g_parameters.height;
        }
        // Installed before the restore below, so that the targets it brings back can be reported
        // to the program.
        VQG_SetRenderTargetRestoredHandler(DeliverRenderTargetRestored);
        VQG_RestoreGraphics(renderer);
        VQI_SetFrameGraphics(&kFrameGraphics);
        // Set last: the flag tells the next InitRenderer and ShutdownRenderer that there is a
        // running device to shut down.
        state->renderer_ready = true;
        VQ_Print("Renderer ready.");
        return 1;
    }
}

void ShutdownRenderer(void) {
    vq_engine_state_t* state = VQI_GetEngineState();
    VQ_Log(3, "Velqo RendererImplementation Shutdown.");
    if (!state->renderer) return;
    // The frame driver loses its drawing functions before the resources behind them go, and the
    // resources are released while the device still exists.
    VQI_SetFrameGraphics(nullptr);
    VQG_ReleaseGraphics();
    // The device is shut down only after a completed start; the front end is released either way.
    if (state->renderer_ready) state->renderer->Shutdown();
    state->renderer_ready = false;
    VQG_StopShaderTranslator();
}
