// Renderer start-up and shutdown as far as the engine core needs them: the renderer's device,
// the ready flag and the display modes. The graphics front end adds its resources when it exists.
#include "core/runtime/Startup.h"

#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/runtime/EngineState.h"
#include "core/runtime/ServiceTable.h"
#include "renderer_vulkan/RendererImplementation.h"

#include <algorithm>
#include <stdio.h>
#include <string.h>
#include <vector>

static int g_init_failures;  // consecutive refusals of the configured parameters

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
    if (!windowed && width == dw && height == dh) return true;
    if (windowed && dw > 0 && dh > 0) return width <= dw && height <= dh;
    for (int32_t i = 0; i < modeCount; i++) {
        if (modes[2 * i] == width && modes[2 * i + 1] == height) {
            VQ_Log(3, "Requested resolution %dx%d (windowed=%d) is supported.", width, height, windowed ? 1 : 0);
            return true;
        }
    }
    return false;
}

bool VQI_IsResolutionSupportedOnDisplay(uint32_t display, int32_t width, int32_t height, bool windowed) {
    int32_t modes[2 * 64];
    int32_t count = GetSupportedDisplayModes(VQI_GetEngineState()->renderer, (int32_t)display, true, modes, 64);
    return VQI_IsResolutionSupported(display, modes, count, width, height, windowed);
}

int InitRenderer(void) {
    vq_engine_state_t* state = VQI_GetEngineState();
    RendererImplementation* renderer = state->renderer;
    if (!renderer) {
        VQ_Print("Renderer doesn't exist, can't continue with init.");
        return 0;
    }
    if (state->renderer_ready) {
        VQ_Print("Renderer in ready state, shutting it down before new init.");
        ShutdownRenderer();
    }
    state->renderer_ready = false;
    const vq_program_t* program = VQI_GetCurrentProgram();
    vq_display_parameters_t kept = {state->selected_width, state->selected_height,
                                    (uint8_t)(program ? program->windowed : 1)};
    vq_display_parameters_t parameters = kept;
    vq_renderer_platform_t platform = {VQI_GetHostInterface()->window, state->vsync ? 1 : 0};

    for (;;) {
        VQ_Log(3, "Initializing renderer '%s': %d x %d %s...", renderer->GetName(), parameters.width, parameters.height,
               parameters.windowed ? "windowed" : "fullscreen");
        if (renderer->Init(vq, &platform, &parameters)) break;
        int before = g_init_failures++;
        vq_display_parameters_t rollback = kept;
        if (g_init_failures == 2) rollback.windowed = 1;
        if (before >= 2 || (rollback.width == parameters.width && rollback.height == parameters.height &&
                            rollback.windowed == parameters.windowed)) {
            VQ_Popup(2,
                     "Unable to initialize the renderer.\n\nPlease try updating your display adapter drivers and "
                     "rebooting.");
            return 0;
        }
        parameters = rollback;
        VQ_Log(3, "Rolling back parms..");
    }
    g_init_failures = 0;
    renderer->PostInit();
    VQ_Log(3, "Renderer Initialization done.");
    if (!state->host_owned_display) {
        state->display_width = parameters.width;
        state->display_height = parameters.height;
    }
    state->renderer_ready = true;
    VQ_Print("Renderer ready.");
    return 1;
}

void ShutdownRenderer(void) {
    vq_engine_state_t* state = VQI_GetEngineState();
    VQ_Log(3, "Velqo RendererImplementation Shutdown.");
    if (!state->renderer) return;
    if (state->renderer_ready) state->renderer->Shutdown();
    state->renderer_ready = false;
}

int32_t GetSupportedDisplayModes(RendererImplementation* renderer, int32_t display, bool ascending, int32_t* modes,
                                 int32_t max) {
    if (!renderer) return 0;
    vq_display_mode_t found[64];
    int32_t count = renderer->GetDisplayModes(display, found, 64);
    if (count > 64) count = 64;
    std::vector<vq_display_mode_t> list;
    for (int32_t i = 0; i < count; i++) {
        if (found[i].width >= 640 && found[i].height >= 480) list.push_back(found[i]);
    }
    if (renderer->UsesStandardResolutions()) {
        static const int32_t standard[29][2] = {{640, 480},   {800, 600},   {960, 600},   {1024, 576},  {1024, 600},
                                                {1024, 768},  {1152, 864},  {1280, 720},  {1280, 768},  {1280, 800},
                                                {1280, 960},  {1280, 1024}, {1360, 768},  {1366, 768},  {1400, 1050},
                                                {1440, 900},  {1600, 900},  {1600, 1024}, {1600, 1200}, {1680, 1050},
                                                {1768, 992},  {1856, 1392}, {1920, 1080}, {1920, 1200}, {1920, 1440},
                                                {2560, 1440}, {2560, 1600}, {3440, 1440}, {3840, 2160}};
        for (const auto& s : standard) {
            bool present = false;
            for (const vq_display_mode_t& m : list) present |= m.width == s[0] && m.height == s[1];
            if (!present) list.push_back(vq_display_mode_t{s[0], s[1]});
        }
    }
    std::stable_sort(list.begin(), list.end(), [ascending](const vq_display_mode_t& a, const vq_display_mode_t& b) {
        if (a.width != b.width) return ascending ? a.width < b.width : a.width > b.width;
        return ascending ? a.height < b.height : a.height > b.height;
    });
    int32_t written = 0;
    for (const vq_display_mode_t& m : list) {
        if (written >= max) break;
        modes[2 * written] = m.width;
        modes[2 * written + 1] = m.height;
        written++;
    }
    return written;
}

void FormatSupportedResolutions(RendererImplementation* renderer, int32_t display, char* buffer, uint32_t size) {
    if (!buffer || !size) return;
    buffer[0] = 0;
    int32_t modes[2 * 64];
    int32_t count = GetSupportedDisplayModes(renderer, display, true, modes, 64);
    size_t used = 0;
    for (int32_t i = 0; i < count; i++) {
        int n = snprintf(buffer + used, size - used, "%s%ux%u", i ? "," : "", (unsigned)modes[2 * i],
                         (unsigned)modes[2 * i + 1]);
        if (n < 0 || (size_t)n >= size - used) break;
        used += (size_t)n;
    }
}
