// UI particles: a fixed array of records moving between an intrusive free list and a live list
// (the live list's order is the drawing order), so that spawning and dying never allocate particle
// memory. Particles fly, fade, scale and rotate along graphs of their life fraction; bursts of the
// UI effect library (UIFXLibrary) fill them. Main thread only: the owner calls Update and Draw once
// per frame.
#pragma once

#include <stdarg.h>
#include <stdint.h>

struct vq_bitmap_t;
struct vq_font_t;
struct UIParticle;
struct UIParticleBurst;
class UIParticlePool;

// A pool holds 1..65536 records: sizes come from effect scripts and layout scripts.
enum { UI_PARTICLE_GRAPH_POINTS = 16, UI_PARTICLE_POOL_DEFAULT_CAPACITY = 1536, UI_PARTICLE_POOL_MAX_CAPACITY = 65536 };

struct UIParticleGraph {
    float points[UI_PARTICLE_GRAPH_POINTS][2];
    int32_t count;
};

struct UIParticleColorGraph {
    float points[UI_PARTICLE_GRAPH_POINTS][4];  // t, red, green, blue
    int32_t count;
};

// Value at life fraction t: one point (or none) its y; two points a line without clamping; more
// points linear between the neighbours of t, the last y beyond the last x.
float UIParticleGraph_Evaluate(const UIParticleGraph* graph, float t);
void UIParticleColorGraph_Evaluate(const UIParticleColorGraph* graph, float t, float rgb[3]);
// Appends a point; a point past the sixteenth is ignored.
void UIParticleGraph_Add(UIParticleGraph* graph, float x, float y);

// The preset graphs, rewritten whenever a pool is allocated (empty before the first).
extern UIParticleGraph UIGraphFadeOut;      // (0, 1), (1, 0)
extern UIParticleGraph UIGraphConstantOne;  // (0, 1)
extern UIParticleGraph UIGraphFlash;        // (0, 0), (0.1, 1), (1, 0)
extern UIParticleGraph UIGraphGrow;         // (0, 1), (1, 1.5)
void UIParticleGraph_WritePresets();

struct UIParticleTrailPoint {
    float x, y, normal_x, normal_y, distance;
};

struct UIParticleTrail {
    UIParticleTrailPoint* points;  // owned (malloc)
    int32_t count;
    int32_t capacity;
    vq_bitmap_t* bitmap;
    const UIParticleGraph* alpha_graph;
    const UIParticleGraph* thickness_graph;
};

enum UIParticleDrawKind : int32_t {
    UI_PARTICLE_DRAW_BITMAP = 0,
    UI_PARTICLE_DRAW_MIRRORED = 1,
    UI_PARTICLE_DRAW_TEXT = 2,
    UI_PARTICLE_DRAW_TRAIL = 3,
};

typedef void (*UIParticleDeathFunction)(UIParticle* particle);
typedef void (*UIParticleOffsetFunction)(UIParticle* particle, float* dx, float* dy);

struct UIParticle {
    UIParticle* next;
    UIParticle* previous;
    float position[2];
    float velocity[2];
    float age;  // negative while not yet born
    float lifetime;
    bool simulate_before_birth;
    const UIParticleGraph* scale_graph;
    const UIParticleGraph* alpha_graph;
    const UIParticleColorGraph* color_graph;  // null: none
    UIParticleTrail* trail;                   // owned
    int32_t trail_length_limit;               // 0 or less: no limit
    UIParticleDeathFunction death_function;
    int32_t draw_kind;
    UIParticleOffsetFunction offset_function;
    float color[3];
    float alpha_factor;
    float scale_factor;
    float dampening;
    float thickness;
    float start_angle, end_angle;
    float mass;
    float acceleration[2];
    float offset_amplitude;
    float offset_frequency;
    vq_bitmap_t* bitmap;
    vq_font_t* font;
    bool emission_on_time;
    const UIParticleBurst* child_burst;
    float emission_interval;
    float emission_counter;
    bool inherit_alpha, inherit_scale, inherit_color;
    int32_t child_placement;  // 0 end of the live list, 1 before this particle, 2 after it
    int32_t blend_mode;
    char* text;  // owned (malloc)
    bool orient_along_velocity;
    float random_phase;
};

// Where a taken record enters the live list.
enum { UI_PARTICLE_PLACE_END = 0, UI_PARTICLE_PLACE_BEFORE = 1, UI_PARTICLE_PLACE_AFTER = 2 };

class UIParticlePool {
public:
    UIParticlePool();
    ~UIParticlePool();
    UIParticlePool(const UIParticlePool&) = delete;
    UIParticlePool& operator=(const UIParticlePool&) = delete;

    // Drops every particle and makes `count` zero-filled records (clamped to 1..65536); writes the
    // presets.
    void Allocate(int32_t count);
    void Resize(int32_t count);
    void Reset();
    void Update(float seconds);
    void Draw();

    // A record with the defaults (bitmap kind, fade-out alpha, constant scale, white), placed as
    // TakeRecord places it.
    UIParticle* NewParticle(vq_bitmap_t* bitmap, float x, float y, float lifetime, UIParticle* anchor = nullptr,
                            int32_t placement = UI_PARTICLE_PLACE_END);
    UIParticle* NewTextParticle(vq_font_t* font, float x, float y, float lifetime, const char* format, ...)
        __attribute__((format(printf, 6, 7)));
    UIParticle* NewTextParticleV(vq_font_t* font, float x, float y, float lifetime, const char* format,
                                 va_list arguments);
    // The screen position turned into particle space (÷ zoom + camera), then a text particle.
    UIParticle* SpawnText(vq_font_t* font, float x, float y, float lifetime, const char* format, ...)
        __attribute__((format(printf, 6, 7)));

    // A record from the free list linked in at the placement (relative to `anchor` for 1 and 2);
    // child burst and inherit flags cleared. With no free record: the report in developer mode and
    // the scratch record, which is never updated or drawn.
    UIParticle* TakeRecord(UIParticle* anchor, int32_t placement);
    // Whether the particle is the scratch record handed out when the pool is full.
    bool IsScratch(const UIParticle* particle) const { return particle == &scratch_; }

    int32_t live_count = 0;
    int32_t capacity = 0;
    float gravity[2] = {0, 9.81f};
    float camera[2] = {0, 0};
    float zoom = 1;
    float alpha = 1;
    float spawn_scale = 1;
    float rotation = 0;
    UIParticle* particles = nullptr;  // owned
    UIParticle live_head;
    UIParticle free_head;

private:
    void FreeRecordData();
    void Kill(UIParticle* particle);
    void EmitChildren(UIParticle* particle, const float old_position[2], float seconds);
    void GrowTrail(UIParticle* particle, float x, float y, float distance);
    UIParticle scratch_;
    int32_t emission_budget_ = 0;  // child emissions left in the running update
};

// The offset of a particle's offset function, (0, 0) without one.
void UIParticle_Offset(UIParticle* particle, float* dx, float* dy);
