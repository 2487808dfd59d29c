// The developer statistics overlay: the frames-per-second counter, the "show_fps" readout in the
// top-left corner, the six statistic lines of DebugStats (F1) and the developer keys I and O. The
// program's Draw ends every frame with EndFrame; its event callback hands key presses to OnKey.
// Main thread only (the counters themselves may be bumped from loader threads).
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

class Stage;
struct DebugStats;

// Frames per second, refreshed whenever more than 0.35 s have gone by since the last refresh.
struct FpsCounter {
    int32_t frames = 0;
    float elapsed = 0;
    int32_t fps = 0;
    // dt may be 0 (game time held): the frame counts without time. NaN, negative or infinite steps
    // are reported once and count as 0.
    void Update(float dt);
};

// What the developer keys depend on, asked of the program when a key arrives.
struct DebugKeyContext {
    bool developer = false;
    bool console_open = false;
    bool ui_editing = false;
    bool screens_preloaded = false;
    bool engine_settings_stacked = false;
    bool stage_editor_stacked = false;
};

class DebugStatsOverlay {
public:
    enum KeyAction { KEY_IGNORED = 0, KEY_TOGGLED_SLOW_TIME, KEY_PUSH_ENGINE_SETTINGS, KEY_TOGGLED_OVERLAY };

    static FpsCounter& Fps();
    static bool IsShown();
    static void SetShown(bool shown);
    // The six statistic lines in drawing order, from the counters and the stage (null: none).
    static std::vector<std::string> Lines(const DebugStats& stats, Stage* stage);
    // The readout and, while shown, the lines (the program's Draw, after the screens and the game).
    static void Draw();
    // The end of the program's Draw: the counter steps, the overlay draws, the counters clear.
    static void EndFrame(float seconds);
    // A key press decided against the context; the slow-time and overlay toggles happen here, the
    // caller pushes the settings screen.
    static KeyAction DecideKey(int key, const DebugKeyContext& context);
    // A key press from the program's event callback, with the context read from the running program.
    static void OnKey(int key);
    // The engine's call that makes its own frame-rate readout step aside for this one (null: none).
    static void SetEngineReadoutSwitch(void (*program_draws_fps)(int on));
    static void (*EngineReadoutSwitch())(int);
};
