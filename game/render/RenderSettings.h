#pragma once
// What the world rendering reads of the game framework and the screen framework: the named
// engine switches, the stage clock and the UI's clock, phase, pointer and size. Each value has a
// getter with the framework's default; start-up points the getters at the real sources. A
// getter still on its default logs once that the source is not connected yet.
#include <cstdint>

struct vq_font_t;

struct RenderSettingsSource {
    // A named engine switch ("gpu_skinning", "enabled_skinning", "twisted_bones", ...).
    bool (*engine_setting)(const char* key, bool fallback);
    uint32_t (*stage_time)();  // milliseconds of stage time
    float (*ui_phase)();       // 0..1, one cycle a second
    uint64_t (*ui_clock)();    // milliseconds
    void (*ui_cursor)(float* x, float* y);
    void (*ui_size)(int32_t* width, int32_t* height);
    void (*reset_draw_depth)();
    vq_font_t* (*default_font)();
    void (*drawing_resolution)(int32_t* width, int32_t* height);
    void (*stage_ambient)(float rgba[4]);
    int32_t (*engine_setting_int)(const char* key, int32_t fallback);  // a named integer setting
};

class RenderSettings {
public:
    // Replaces the sources (null members keep the defaults).
    static void SetSource(const RenderSettingsSource& source);
    static void ResetSource();
    // The sources in force (a check that start-up connected every one).
    static const RenderSettingsSource& GetSource();

    // The switch or its registered default: gpu_skinning, enabled_skinning, enabled_lighting,
    // use_bitmap_batchers, use_model_batchers and draw_ground_grid on, twisted_bones and
    // use_model_instance_batchers off, any other key its fallback.
    static bool GetEngineSetting(const char* key);
    // An integer switch or its registered default (max_lights_per_dynamic_actor 4).
    static int32_t GetEngineSettingInt(const char* key);
    static uint32_t GetStageTime();
    static float GetUIPhase();
    static uint64_t GetUIClock();
    static void GetCursor(float* x, float* y);
    static void GetUISize(int32_t* width, int32_t* height);
    static void ResetDrawDepth();
    static vq_font_t* GetDefaultFont();
    // The program's drawing resolution (1280 x 720 until start-up sets it).
    static void GetDrawingResolution(int32_t* width, int32_t* height);
    // The stage's ambient light ((1, 1, 1, 1) until the stage hands it over).
    static void GetStageAmbient(float rgba[4]);
};
