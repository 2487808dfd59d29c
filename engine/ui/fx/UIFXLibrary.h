// The one store of UI particle effects. An effect is a burst or a chain of bursts described by a
// small Lua script whose path is the effect's name ("fxs/menu-sparkle.lua"); the first request
// runs the script in the library's own Lua state and caches the result for the run. Records live
// in a fixed array of 512 that never moves: particles, emitters and properties keep pointers into
// it, also across ReloadFXs. Loading holds the named mutex "PART_FX_LOAD"; spawning runs on the
// main thread. UI particles draw from the library's own generator (seeded once from rand() at
// Init), so menus never move the gameplay generator.
#pragma once

#include <stdint.h>

#include "core/nArray.h"
#include "ui/fx/UIParticlePool.h"

struct vq_bitmap_t;
struct vq_font_t;
struct vq_sound_t;
struct lua_State;

enum { UI_FX_LIBRARY_BURSTS = 512 };

struct UIParticleBurst {
    char* name;  // owned; "&" for a chained burst
    bool bitmaps_loaded;
    bool orient_along_velocity;
    int32_t area_point_count;
    vq_bitmap_t* area_bitmap;
    vq_bitmap_t* edge_bitmap;
    // (x, y) pairs: the area bitmap's opaque pixels or the edge bitmap's edge points (they share
    // one count, the later parameter's). Owned (malloc).
    int16_t* points;
    float edge_angle;
    vq_bitmap_t* trail_bitmap;
    UIParticleGraph trail_alpha_graph;
    UIParticleGraph trail_thickness_graph;
    int32_t trail_length[2];
    vq_font_t* font;
    char* text;  // owned
    UIParticleGraph alpha_graph;
    float alpha[2];
    UIParticleColorGraph color_graph;
    float color_min[3];
    float color_max[3];
    float thickness[2];
    int32_t emission_on_time;
    UIParticleBurst* child_burst;
    char* child_burst_name;  // owned; freed once resolved
    float emission_interval;
    bool inherit_alpha, inherit_scale, inherit_color;
    int32_t child_placement;
    UIParticleGraph scale_graph;
    float scale[2];
    bool add_age_to_lifetime;
    bool simulate_before_birth;
    bool move_direction_from_offset;
    int32_t blend_mode;
    float area_box[2];
    float area_angle, area_angle_spread;
    float area_radius[2];
    float dampening[2];
    float rotation_angle, rotation_spread;
    float rotation_over_life[2];
    float move_angle, move_angle_spread;
    float move_angle_variation;
    float speed[2];
    float initial_move[2];
    int32_t particle_count;
    float position_offset[2];
    float mass[2];
    float acceleration[4];  // x min, y min, x max, y max
    float age[2];
    float lifetime[2];
    bool draw_mirrored;
    UIParticleDeathFunction death_function;
    UIParticleOffsetFunction offset_function;
    float offset_amplitude;
    float offset_frequency[2];
    nArray<vq_bitmap_t*> bitmaps;
    nArray<vq_sound_t*> sounds;
    float sound_volume[2];
    float sound_frequency[2];
    bool sound_on_particle_birth;
    UIParticleBurst* next;
    bool scale_with_burst;
};

class UIFXLibrary {
public:
    // Makes the library's Lua state (once), registers the script functions in it and the offset
    // functions, connects the Lua CacheFX and ReloadFxs, and seeds the UI generator (once).
    static void Init();
    // The cached burst of the name, loading it first; with all 512 records used a report and the
    // empty burst.
    static UIParticleBurst* GetBurst(const char* name, int32_t cache_mode);
    // GetBurst with cache mode 4, and the chain's bitmaps loaded once. Null for a null name.
    static UIParticleBurst* CacheFX(const char* name);
    static void ReloadFXs();
    static void LoadBitmaps(UIParticleBurst* burst);
    static void ReleaseBitmaps(UIParticleBurst* burst);
    // Particles a continuous emitter of the effect needs at that interval (seconds).
    static int32_t GetParticleCount(const UIParticleBurst* burst, float interval);
    // Spawns every burst of the chain; the first particle taken, null without pool or burst.
    // `color` (three floats) is used only when the parent inherits colour.
    static UIParticle* Spawn(UIParticlePool* pool, const UIParticleBurst* burst, const float position[2],
                             bool play_sounds, UIParticle* parent, int32_t placement, const float* color, float angle,
                             float delay, float alpha, float scale, float burst_scale);

    // Records in use, and record i.
    static int32_t GetUsedCount();
    static UIParticleBurst* GetRecord(int32_t index);
    // The burst handed out when the library is full (no particles).
    static UIParticleBurst* GetEmptyBurst();
    // Uniform in [0, 1] from the UI generator.
    static float Random01();
    // Frees every record and closes the state (program exit, tests).
    static void Shutdown();
};

// The offset functions by name ("Waves", "Spiral" ...), null for an unknown name.
UIParticleOffsetFunction UIFX_FindOffsetFunction(const char* name);
