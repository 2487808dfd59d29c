/*
 * Holds the graphics front end's shared settings in globals behind setters and getters, and
 * reports caller mistakes once per text. Readiness hangs on the renderer pointer: the flag can
 * only be raised while a renderer is set, and clearing the renderer drops it. The mutex covers
 * just the set of reported texts.
 */
#include "graphics/GraphicsContext.h"

#include <stdarg.h>
#include <stdio.h>

#include <mutex>
#include <set>
#include <string>

#include "core/Log.h"

namespace {

RendererImplementation* g_renderer = nullptr;
vq_graphics_display_source_t g_display_source = nullptr;
bool g_rgba_textures = true;
bool g_rgba_vertex_colors = true;
bool g_developer = false;

std::mutex g_report_mutex;
std::set<std::string>* g_reported = nullptr;

// True the first time a text is seen.
bool FirstTime(const std::string& text) {
    std::lock_guard<std::mutex> lock(g_report_mutex);
    if (!g_reported) g_reported = new std::set<std::string>();  // kept to the end of the process
    // The test comes before the insert, so the set ends at 4097 texts; from then on new texts
    // count as seen and go unreported.
    if (g_reported->size() > 4096) return false;                // a flood of distinct texts: stop
    return g_reported->insert(text).second;
}

}  // namespace

void VQG_SetRenderer(RendererImplementation* renderer) {
    g_renderer = renderer;
    if (!renderer) g_graphics_ready = false;
}
RendererImplementation* VQG_GetRenderer(void) { return g_renderer; }
bool g_graphics_ready = false;
// Set the renderer first: asking for ready without one leaves the flag false.
void VQG_SetReady(bool ready) { g_graphics_ready = ready && g_renderer; }

void VQG_SetDisplaySource(vq_graphics_display_source_t source) { g_display_source = source; }

vq_graphics_display_t VQG_GetDisplay(void) {
    vq_graphics_display_t display = {};
    display.back_buffer_scale = 1.0f;
    display.autoscale_x = display.autoscale_y = 1.0f;
    if (g_display_source) g_display_source(&display);
    return display;
}

void VQG_SetRendererByteOrders(bool rgba_textures, bool rgba_vertex_colors) {
    g_rgba_textures = rgba_textures;
    g_rgba_vertex_colors = rgba_vertex_colors;
}
bool VQG_UsesRgbaTextures(void) { return g_rgba_textures; }
bool VQG_UsesRgbaVertexColors(void) { return g_rgba_vertex_colors; }

void VQG_SetDeveloperMode(bool developer) { g_developer = developer; }
bool VQG_IsDeveloperMode(void) { return g_developer; }

void VQG_ReportBadArgument(const char* call, const char* fmt, ...) {
    char detail[256];
    va_list args;
    va_start(args, fmt);
    // Cut to 255 characters, so two details that differ only beyond that count as one text and are
    // reported once.
    vsnprintf(detail, sizeof detail, fmt, args);
    va_end(args);
    std::string text = std::string(call) + "(): " + detail;
    if (FirstTime(text)) VQ_Popup(1, "%s", text.c_str());
}

void VQG_ReportPending(const char* call) {
    std::string text = std::string(call) + "(): not available yet, the call does nothing.";
    if (FirstTime(text)) VQ_Log(1, "%s", text.c_str());
}
