/*
 * Measures the frame rate, draws it together with a block of statistics over the finished frame,
 * and reacts to the developer keys. EndFrame drives the drawing side: it steps the counter, draws,
 * then clears the statistics, so the next frame starts counting afresh. OnKey drives the input
 * side: it gathers the program's state into a context, lets DecideKey choose and toggle, and
 * pushes the settings screen itself. The two sides meet in g_shown, which a key press flips and
 * Draw reads.
 */
#include "editor/devtools/DebugStatsOverlay.h"

#include <stdarg.h>
#include <math.h>
#include <stdio.h>

#include "core/EngineFlags.h"
#include "core/Events.h"
#include "core/Log.h"
#include "core/vq_api.h"
#include "framework/MirefallowCore.h"
#include "graphics/Fonts.h"
#include "graphics/GraphicsService.h"
#include "graphics/Text.h"
#include "render/stage/CombinedModelManager.h"
#include "stage/Stage.h"
#include "stage/WorldServices.h"
#include "ui/Screen.h"
#include "ui/ScreenManager.h"

namespace {

// The engine's overlays step aside for this readout: the game's wiring installs the engine's call
// (the editor's tests run without the engine's frame and install none).
void (*s_program_draws_fps)(int on) = nullptr;

enum { KEY_I = 73, KEY_O = 79, KEY_F1 = 112 };

FpsCounter g_fps;
bool g_shown;
// Neither report flag is cleared again, so a condition that repeats with every frame or key press
// logs a single line per run.
bool g_bad_step_reported;
bool g_settings_absent_reported;

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Text beyond 255 characters is cut off: vsnprintf stops at the buffer size and still writes the
// terminator.
std::string Format(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// Graphics state carries over from whatever was drawn before, so everything that shapes the text
// is set together here. The setters take addresses, hence the locals.
void TextState(float scale) {
    float s = scale, rotation = 0, alpha = 1, white = 1;
    int32_t left = 0;
    VQ_Graphics_SetTextTransform(&s, &s, &rotation);
    VQ_Graphics_SetTextAlign(&left);
    VQ_Graphics_SetAlpha(&alpha);
    VQ_Graphics_SetColor(&white, &white, &white);
    VQ_Graphics_SetBlend(1);
}

vq_font_t* Font() {
    vq_font_t* font = ScreenManager::Data().default_font;
    return font ? font : VQ_Graphics_GetFont("core/console.mft");
}

}  // namespace

// Counts frames over a window and turns them into a rate when it closes. With steps of 0.125 s the
// third frame brings elapsed to 0.375, and 3 / 0.375 gives 8, which fps holds until the next
// window closes. The cast truncates, so a single 0.75 s frame shows 1.
void FpsCounter::Update(float dt) {
    // A NaN added to elapsed would stay there and make the window test false from then on,
    // freezing the rate; a negative step would stretch the window.
    if (!isfinite(dt) || dt < 0) {
        if (!g_bad_step_reported) {
            g_bad_step_reported = true;
            VQ_Log(1, "FpsCounter: a time step of %g counts as 0.", (double)dt);
        }
        dt = 0;
    }
    frames += 1;
    elapsed += dt;
    if (elapsed > 0.35f) {
        // elapsed is above 0.35 here, so the rate stays below frames / 0.35.
        fps = (int32_t)((float)frames / elapsed);
        frames = 0;
        elapsed = 0;
    }
}

FpsCounter& DebugStatsOverlay::Fps() { return g_fps; }
bool DebugStatsOverlay::IsShown() { return g_shown; }
void DebugStatsOverlay::SetShown(bool shown) { g_shown = shown; }

std::vector<std::string> DebugStatsOverlay::Lines(const DebugStats& s, Stage* stage) {
    int quads[3] = {0, 0, 0};
    int other_particles = 0;
    if (stage) {
        // The line covers batches 1 to 3; batch 0 is left out.
        for (int i = 0; i < 3; ++i) quads[i] = stage->bitmap_batches[i + 1].GetQuadCount();
        other_particles = stage->particles.GetParticleCount();
    }
    const int gpu = s.gpu_skinned, cpu = s.cpu_skinned;
    std::vector<std::string> lines;
    lines.push_back(Format("Particle bitmaps %d - %d - %d", quads[0], quads[1], quads[2]));
    lines.push_back(Format("Collision (Broad -> Narrow): %d -> %d (aabb %d)", (int)s.broad_phase_candidates,
                           (int)s.narrow_phase_tests, (int)s.bounding_box_rejections));
    lines.push_back(Format("Visiblity Culling (Stage -> Broad -> Narrow): %d -> %d -> %d", (int)s.stage_actors,
                           (int)s.culling_broad, (int)s.culling_narrow));
    lines.push_back(Format("Line of Sight tests: %d", (int)s.line_of_sight_tests));
    lines.push_back(Format("Actors: Moved=%d Skinned=(%d = %d GPU + %d CPU). Decals %d, vbs rec %d, parts %d",
                           (int)s.actor_moves, gpu + cpu, gpu, cpu, (int)s.decals, (int)s.vertex_uploads,
                           (int)s.particles_drawn + other_particles));
    lines.push_back(Format("Actors alive -> awake: %d -> %d", (int)s.actor_visits, (int)s.actor_updates));
    return lines;
}

void DebugStatsOverlay::Draw() {
    TextState(1);
    if (!MirefallowCore::IsInitialized()) return;
    TextState(1);
    vq_font_t* font = Font();
    if (!font) return;
    // y grows downwards. With a UI height of 1080 the six lines start at 840 and step by 20 to
    // 940; a visible frame rate moves them down by 20.
    float x = 20, y = (float)ScreenManager::Data().ui_height - 240;
    if (EngineSettings::GetBool("show_fps")) {
        TextState(0.85f);
        float fx = 4, fy = 2;
        VQ_Graphics_DrawText(font, &fx, &fy, "%d", g_fps.fps);
        y += 20;
    }
    if (!g_shown) return;
    Stage* stage = MirefallowCore::GetStage();
    // The cast yields null for a null pointer or another kind of manager, and the extra statistics
    // are then skipped.
    if (stage) {
        if (auto* combined = dynamic_cast<CombinedModelManager*>(stage->combined_models)) combined->DrawStatistics();
    }
    DebugStats* stats = DebugStats::Get();
    // The actor count is read at this moment instead of being tallied over the frame, so it must
    // be stored before Lines reads it.
    stats->stage_actors = stage ? stage->GetNumberOfActors() : 0;
    for (const std::string& line : Lines(*stats, stage)) {
        // The call takes non-const pointers, so it gets copies and the running position stays
        // under this loop's control.
        float lx = x, ly = y;
        VQ_Graphics_DrawText(font, &lx, &ly, "%s", line.c_str());
        y += 20;
    }
}

void DebugStatsOverlay::EndFrame(float seconds) {
    static bool readout_taken;
    // Runs on the first frame only. A switch installed after that is stored but not called, and a
    // later change to "show_fps" is not overridden.
    if (!readout_taken) {
        // This readout is the program's only one: the engine's box steps aside, and the program
        // feature SHOW_FPS switches this one on.
        readout_taken = true;
        if (s_program_draws_fps) s_program_draws_fps(1);
        if (VQ_HasFeature("SHOW_FPS")) EngineSettings::SetBool("show_fps", true);
    }
    // Updating first lets Draw show the fresh rate; the reset comes last because Draw still reads
    // the counters.
    g_fps.Update(seconds);
    Draw();
    DebugStats::Get()->Reset();
}

DebugStatsOverlay::KeyAction DebugStatsOverlay::DecideKey(int key, const DebugKeyContext& c) {
    if (c.ui_editing || !c.developer || c.console_open) return KEY_IGNORED;
    switch (key) {
        case KEY_I:
            EngineSettings::SetBool("slow_time", !EngineSettings::GetBool("slow_time"));
            return KEY_TOGGLED_SLOW_TIME;
        case KEY_O:
            // Refusing while either screen is stacked keeps repeated presses from piling up a
            // second settings screen.
            if (!c.screens_preloaded || c.engine_settings_stacked || c.stage_editor_stacked) return KEY_IGNORED;
            return KEY_PUSH_ENGINE_SETTINGS;
        case KEY_F1:
            g_shown = !g_shown;
            return KEY_TOGGLED_OVERLAY;
        default:
            return KEY_IGNORED;
    }
}

void DebugStatsOverlay::OnKey(int key) {
    DebugKeyContext c;
    c.developer = VQ_IsDeveloperModeEnabled();
    c.console_open = VQI_IsConsoleOpen() != 0;
    c.ui_editing = ScreenManager::Data().edit_mode;
    c.screens_preloaded = AllScreensPreloaded;
    c.engine_settings_stacked = ScreenManager::IsScreenInStack("EngineSettings");
    c.stage_editor_stacked = ScreenManager::IsScreenInStack("StageEditor");
    // Toggles have already taken effect inside DecideKey, so only the push is left to do here.
    if (DecideKey(key, c) != KEY_PUSH_ENGINE_SETTINGS) return;
    // The settings screen is one of the game's screens: a program built without them (a tool)
    // says so once.
    if (!Screen::FindScreen("EngineSettings")) {
        if (!g_settings_absent_reported) {
            g_settings_absent_reported = true;
            VQ_Log(1, "Developer key O: this program has no 'EngineSettings' screen.");
        }
        return;
    }
    ScreenManager::PushScreenByName("EngineSettings", 0);
}

void DebugStatsOverlay::SetEngineReadoutSwitch(void (*program_draws_fps)(int on)) {
    s_program_draws_fps = program_draws_fps;
}

void (*DebugStatsOverlay::EngineReadoutSwitch())(int) { return s_program_draws_fps; }
