/*
 * Holds the one set of callbacks through which the rendering code reads settings, clocks, sizes
 * and light from the rest of the program. SetSource stores a whole table of function pointers, and
 * each getter calls its own pointer if it is set and otherwise answers with a built-in default.
 * Getters that log share SayDefault, each with a flag of its own, so a value read once a frame
 * does not flood the log.
 */
#include "render/RenderSettings.h"

#include <atomic>
#include <cstring>

#include "core/Log.h"

namespace {

// Zero-initialised, so every pointer is null and every getter works before SetSource is called. No
// lock guards it: connect the sources before other threads use the getters.
RenderSettingsSource g_source = {};

// One line per value read before its source is connected.
void SayDefault(std::atomic<bool>& said, const char* what) {
    // The exchange returns the old value and sets the flag in one step, so of several threads
    // arriving together just one writes the line.
    if (!said.exchange(true))
        VQ_Log(0, "RenderSettings: the sources of %s are not available yet; using its default.", what);
}

// The keys listed here ignore the caller's fallback. The result is also handed to a connected
// engine_setting as its fallback, so both paths start from the same table.
bool DefaultSetting(const char* key, bool fallback) {
    if (!key) return fallback;
    if (strcmp(key, "gpu_skinning") == 0 || strcmp(key, "enabled_skinning") == 0 ||
        strcmp(key, "enabled_lighting") == 0 || strcmp(key, "use_bitmap_batchers") == 0 ||
        strcmp(key, "use_model_batchers") == 0 || strcmp(key, "draw_ground_grid") == 0)
        return true;
    if (strcmp(key, "twisted_bones") == 0 || strcmp(key, "use_model_instance_batchers") == 0) return false;
    return fallback;
}

}  // namespace

// Replaces the whole table and does not merge: a pointer left null here goes back to its default
// even if an earlier source had set it.
void RenderSettings::SetSource(const RenderSettingsSource& source) { g_source = source; }

void RenderSettings::ResetSource() { g_source = RenderSettingsSource{}; }

const RenderSettingsSource& RenderSettings::GetSource() { return g_source; }

bool RenderSettings::GetEngineSetting(const char* key) {
    if (g_source.engine_setting) return g_source.engine_setting(key, DefaultSetting(key, false));
    static std::atomic<bool> said(false);
    SayDefault(said, "the engine settings");
    return DefaultSetting(key, false);
}

int32_t RenderSettings::GetEngineSettingInt(const char* key) {
    // The null test must come before strcmp, which may not be given a null key.
    int32_t fallback = key && strcmp(key, "max_lights_per_dynamic_actor") == 0 ? 4 : 0;
    if (g_source.engine_setting_int) return g_source.engine_setting_int(key, fallback);
    static std::atomic<bool> said(false);
    SayDefault(said, "the integer engine settings");
    return fallback;
}

uint32_t RenderSettings::GetStageTime() {
    if (g_source.stage_time) return g_source.stage_time();
    static std::atomic<bool> said(false);
    SayDefault(said, "the stage clock");
    return 0;
}

float RenderSettings::GetUIPhase() {
    if (g_source.ui_phase) return g_source.ui_phase();
    static std::atomic<bool> said(false);
    SayDefault(said, "the UI phase");
    return 0.0f;
}

uint64_t RenderSettings::GetUIClock() {
    if (g_source.ui_clock) return g_source.ui_clock();
    static std::atomic<bool> said(false);
    SayDefault(said, "the UI clock");
    return 0;
}

void RenderSettings::GetCursor(float* x, float* y) {
    // Without a source the pointer sits at the origin, and unlike the clocks this getter logs
    // nothing.
    if (g_source.ui_cursor) {
        g_source.ui_cursor(x, y);
        return;
    }
    *x = *y = 0.0f;
}

void RenderSettings::GetUISize(int32_t* width, int32_t* height) {
    if (g_source.ui_size) {
        g_source.ui_size(width, height);
        return;
    }
    // The UI size falls back to the drawing resolution, which may itself be connected; with
    // neither source the answer is 1280 by 720.
    GetDrawingResolution(width, height);
}

void RenderSettings::ResetDrawDepth() {
    if (g_source.reset_draw_depth) g_source.reset_draw_depth();
}

// Null until a source is connected, so callers have to check the result.
vq_font_t* RenderSettings::GetDefaultFont() { return g_source.default_font ? g_source.default_font() : nullptr; }

void RenderSettings::GetDrawingResolution(int32_t* width, int32_t* height) {
    if (g_source.drawing_resolution) {
        g_source.drawing_resolution(width, height);
        return;
    }
    *width = 1280;
    *height = 720;
}

void RenderSettings::GetStageAmbient(float rgba[4]) {
    if (g_source.stage_ambient) {
        g_source.stage_ambient(rgba);
        return;
    }
    static std::atomic<bool> said(false);
    SayDefault(said, "the stage ambient");
    rgba[0] = rgba[1] = rgba[2] = rgba[3] = 1.0f;
}
