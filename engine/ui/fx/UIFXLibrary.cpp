/*
 * Keeps a fixed table of particle bursts described by Lua scripts and turns them into live
 * particles in a pool. A first request for a name takes a table slot, runs the script of that
 * name, and lets its callbacks fill the current burst or chain further ones behind it. After the
 * script ends, child effects are resolved and empty graphs get presets; spawning then walks the
 * chain and draws each particle's values from the stored ranges. Table, Lua state, mutex and
 * random generator are shared by the whole process, while the burst being described is tracked per
 * thread. Init must run before effects are loaded or spawned.
 */
#include "ui/fx/UIFXLibrary.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <lua5.1/lua.hpp>

#include "audio/AudioManager.h"
#include "audio/AudioService.h"
#include "core/Log.h"
#include "core/MersenneTwister.h"
#include "core/Threading.h"
#include "graphics/Bitmaps.h"
#include "graphics/Fonts.h"
#include "renderer_vulkan/RendererRecords.h"
#include "script/LuaManager.h"
#include "script/LuaScriptInterface.h"
#include "ui/components/UIValue.h"

namespace {

const float kPi = 3.14159265358979f;
// Converts script angles in degrees to the radians that cosf and sinf take: 90 becomes about
// 1.5708.
const float kDegrees = kPi / 180.0f;
// Particles one burst may spawn in one call: "num_parts" comes from scripts and may be anything.
const int32_t kMaxParticlesPerSpawn = 65536;
// Children followed when counting a chain's particles (a burst may name itself as its child).
const int kMaxCountDepth = 16;
// Particles one Spawn call hands to a full pool's scratch record before it gives up: each is
// refused (and reported in developer mode), and a chain may ask for millions.
const int kMaxRefusedPerSpawn = 64;

// The name is stored as a bare pointer, so it must outlive the table; the string literals passed
// by Init do.
struct NamedOffset {
    const char* name;
    UIParticleOffsetFunction function;
};

// Holds the state shared by all functions here. The bursts sit in a fixed array rather than a
// growing one because next and child_burst links, and the graph pointers inside live particles,
// point straight into it.
struct Library {
    nArray<NamedOffset> offsets;
    lua_State* state = nullptr;
    UIParticleBurst bursts[UI_FX_LIBRARY_BURSTS];
    // Slots below this index are taken, chained bursts included; the next load takes the slot at
    // this index.
    int32_t used = 0;
    // Set by GetBurst just before a script runs, so that the bitmap parameters can load with the
    // mode the caller asked for.
    int32_t cache_mode = 0;
    VQMutex* mutex = nullptr;
    MersenneTwister generator;
    // Also guards the set-up of the empty burst, so a repeated Init neither restarts the random
    // sequence nor allocates that burst's name again.
    bool seeded = false;
    // Handed out when the table is full. Its particle count is zero, so spawning it yields nothing
    // and callers need no null check.
    UIParticleBurst empty;
};

// Built on first use and not deleted, so no destructor for it runs at exit while other code may
// still hold burst pointers.
Library& Lib() {
    static Library* library = new Library();
    return *library;
}

// The burst being described and the name being loaded, while a script runs on this thread.
thread_local UIParticleBurst* t_current = nullptr;
thread_local const char* t_loading_name = nullptr;
// Counts nested script runs on this thread; ReloadFXs refuses to work while it is above zero.
thread_local int t_script_depth = 0;

// The copy comes from malloc and must go back through free, as FreeBurst does; null stays null.
char* CopyText(const char* text) { return text ? strdup(text) : nullptr; }

// Releases what a record owns and leaves its pointers stale, so the caller must follow with
// SetDefaults or drop the memory. The lists are destroyed by hand because SetDefaults builds them
// with placement new. The next and child_burst links are not followed: they belong to other table
// slots.
void FreeBurst(UIParticleBurst* b) {
    free(b->name);
    free(b->text);
    free(b->child_burst_name);
    free(b->points);
    b->bitmaps.~nArray();
    b->sounds.~nArray();
}

// The defaults of a new record: everything zero except the ranges that default to 1.
void SetDefaults(UIParticleBurst* b, const char* name) {
    // Overwrites without freeing, so the record must own nothing at this point: either it is
    // fresh, FreeBurst has run, or its contents were moved elsewhere.
    memset((void*)b, 0, sizeof(*b));
    // The memset has wiped both lists as raw bytes, so they are constructed anew before anything
    // uses them.
    new (&b->bitmaps) nArray<vq_bitmap_t*>();
    new (&b->sounds) nArray<vq_sound_t*>();
    b->name = CopyText(name);
    b->alpha[0] = b->alpha[1] = 1;
    for (int i = 0; i < 3; ++i) b->color_min[i] = b->color_max[i] = 1;
    b->thickness[0] = b->thickness[1] = 1;
    b->scale[0] = b->scale[1] = 1;
    // Modes count from 1 in the order of the names in SetBlendMode, which makes this NORMAL.
    b->blend_mode = 1;
    b->dampening[0] = b->dampening[1] = 1;
    // A marker rather than an amount: at exactly -1, SpawnParticle picks random directions within
    // the spread instead of an even fan.
    b->move_angle_variation = -1;
    b->sound_volume[0] = b->sound_volume[1] = 1;
    b->sound_frequency[0] = b->sound_frequency[1] = 1;
    b->scale_with_burst = true;
}

void ReportFull(const char* name) {
    VQ_Log(1, "UI effect library is full (%d bursts); '%s' not loaded.", (int)UI_FX_LIBRARY_BURSTS, name ? name : "");
}

// ---- Random numbers ----------------------------------------------------------------------------------

double Q() { return (double)(Lib().generator.NextUInt32() >> 1); }
// Both ends can be reached and their order does not matter: {5, 2} yields values from 2 to 5.
// Equal ends give that value but still consume one random number.
float Rnd(const float range[2]) { return (float)(range[0] + (range[1] - range[0]) * Q() / 2147483647.0); }
float Rnd(float low, float high) { return (float)(low + (high - low) * Q() / 2147483647.0); }
// Spreads evenly over -x to x. Callers that hold a full width multiply the result by 0.5.
float Sym(float x) { return x * (2.0f * UIFXLibrary::Random01() - 1.0f); }
// Yields 0 to count - 1, but also 0 for an empty list, so callers must rule out emptiness before
// they index with it.
int32_t RandomIndex(int32_t count) {
    if (count <= 0) return 0;
    return (int32_t)(Lib().generator.NextUInt32() % (uint32_t)count);
}

// ---- Offset functions ------------------------------------------------------------------------------

void Normal(const UIParticle* p, float* nx, float* ny) {
    // The normal is the velocity turned by a quarter turn and brought to length 1: (3, 4) gives
    // (-0.8, 0.6). A particle at rest keeps a zero normal, so wave offsets built on it vanish.
    float length = sqrtf(p->velocity[0] * p->velocity[0] + p->velocity[1] * p->velocity[1]);
    *nx = -p->velocity[1];
    *ny = p->velocity[0];
    if (length > 0) *nx /= length, *ny /= length;
}

// Swings the particle across its direction of travel, with a swing that widens as it ages:
// amplitude 2 at age 3 gives 1 + 2 * 3 = 7 times the scale factor.
void Waves(UIParticle* p, float* dx, float* dy) {
    float nx, ny;
    Normal(p, &nx, &ny);
    float k =
        p->scale_factor * (1 + p->offset_amplitude * p->age) * cosf(p->start_angle + p->offset_frequency * p->age);
    *dx = nx * k, *dy = ny * k;
}

void WavesBackward(UIParticle* p, float* dx, float* dy) {
    float nx, ny;
    Normal(p, &nx, &ny);
    float k = p->scale_factor * (1 + p->offset_amplitude * p->lifetime - 50 * p->age) *
              cosf(p->start_angle + p->offset_frequency * p->age);
    *dx = nx * k, *dy = ny * k;
}

void WavesConstantAmplitude(UIParticle* p, float* dx, float* dy) {
    float nx, ny;
    Normal(p, &nx, &ny);
    float k = p->offset_amplitude * p->scale_factor * cosf(p->start_angle + p->offset_frequency * p->age);
    *dx = nx * k, *dy = ny * k;
}

float RandomPhaseFactor(UIParticle* p) {
    float c = cosf(p->start_angle + p->offset_frequency * p->age);
    if (p->random_phase > 0.5f) c = -c;
    // A zero lifetime would divide by zero; a share of 0 makes the whole factor 0 instead.
    float life = p->lifetime != 0 ? p->age / p->lifetime : 0;
    return c * (1 + p->random_phase) * p->scale_factor * p->offset_amplitude * sinf(kPi * life);
}

void WavesConstantAmplitudeRandomPhase(UIParticle* p, float* dx, float* dy) {
    float nx, ny;
    Normal(p, &nx, &ny);
    float k = RandomPhaseFactor(p);
    *dx = nx * k, *dy = ny * k;
}

// Unlike the other offset functions, this one also changes the particle: it rewrites both angles.
// The offset comes first because it uses the old start_angle as its phase.
void Wind(UIParticle* p, float* dx, float* dy) {
    WavesConstantAmplitudeRandomPhase(p, dx, dy);
    float theta = p->start_angle + p->offset_frequency * p->age;
    float q = p->random_phase > 0.5f ? sinf(theta) : -sinf(theta);
    // The first term tilts by at most 45 degrees either way, as q lies between -1 and 1. The
    // heading and a quarter turn are added: q = 1 on a particle moving along +x gives 45 + 0 + 90
    // = 135 degrees.
    float angle = atan2f(q, 1) + atan2f(p->velocity[1], p->velocity[0]) + kPi / 2;
    p->start_angle = p->end_angle = angle;
}

// Circles the particle's path at a radius that starts at 6 times the scale factor and grows with
// age when the amplitude is positive.
void Spiral(UIParticle* p, float* dx, float* dy) {
    float theta = p->start_angle + p->offset_frequency * p->age;
    float r = (6 + p->offset_amplitude * p->age) * p->scale_factor;
    *dx = cosf(theta) * r, *dy = sinf(theta) * r;
}

// Runs Spiral on the remaining life instead of the age, so the radius reaches 6 times the scale
// factor when age equals lifetime.
void SpiralBackward(UIParticle* p, float* dx, float* dy) {
    float a = p->lifetime - p->age;
    float theta = p->start_angle + p->offset_frequency * a;
    float r = (6 + p->offset_amplitude * a) * p->scale_factor;
    *dx = cosf(theta) * r, *dy = sinf(theta) * r;
}

void SpiralConstantAmplitude(UIParticle* p, float* dx, float* dy) {
    float theta = p->start_angle + p->offset_frequency * p->age;
    float r = p->offset_amplitude * p->scale_factor;
    *dx = cosf(theta) * r, *dy = sinf(theta) * r;
}

// Swings along one fixed line given by start_angle, independent of the velocity, and starts from
// zero offset at age 0.
void Simple1DOffset(UIParticle* p, float* dx, float* dy) {
    float k = p->offset_amplitude * p->scale_factor * sinf(p->age * p->offset_frequency);
    *dx = cosf(p->start_angle) * k, *dy = sinf(p->start_angle) * k;
}

// A known name gets its function replaced instead of a second entry, so running Init again does
// not grow the list.
void RegisterOffset(const char* name, UIParticleOffsetFunction function) {
    nArray<NamedOffset>& offsets = Lib().offsets;
    for (int i = 0; i < offsets.Count(); ++i) {
        if (strcmp(offsets[i].name, name) == 0) {
            offsets[i].function = function;
            return;
        }
    }
    offsets.Add(NamedOffset{name, function});
}

// ---- Script parameters -----------------------------------------------------------------------------

float Number(lua_State* state, int index) {
    // lua_tonumber gives 0 for a missing or non-numeric argument. The check is made after
    // narrowing to float, so 1e300, which is finite in Lua but infinite as a float, also becomes
    // 0, as does NaN.
    lua_Number n = lua_tonumber(state, index);
    return isfinite((float)n) ? (float)n : 0.0f;
}

int32_t Integer(lua_State* state, int index) { return VQS_LuaToInt(state, index); }

// Text of a string or number value, null otherwise.
const char* Text(lua_State* state, int index) {
    // The type is tested first because lua_tostring turns a number into a string in its stack
    // slot. The returned pointer belongs to Lua, so text that must last goes through CopyText.
    int type = lua_type(state, index);
    return type == LUA_TSTRING || type == LUA_TNUMBER ? lua_tostring(state, index) : nullptr;
}

// Argument 1 is the parameter name, so values start at 2. A missing upper end reads as 0: a script
// giving only 0.5 gets the range 0.5 to 0.
void Range(lua_State* state, float out[2]) {
    out[0] = Number(state, 2);
    out[1] = Number(state, 3);
}

// A value read as text: the leading decimal number; `absent` when the value is neither text nor
// a number.
float TextNumber(lua_State* state, int index, float absent) {
    const char* text = Text(state, index);
    return text ? (float)UIValueParseNumber(text) : absent;
}

// Collects the pixels from which particles may start, as x, y pairs. A burst has a single point
// list for filled areas and for edges, so each call replaces what an earlier one stored.
void LoadAreaPoints(UIParticleBurst* b, vq_bitmap_t* bitmap, bool edges, bool centred) {
    free(b->points);
    b->points = nullptr;
    b->area_point_count = 0;
    // A bitmap without readable pixels adds no points.
    if (!bitmap || !bitmap->pixels || bitmap->pixel_width < 1 || bitmap->pixel_height < 1) return;
    int32_t pw = bitmap->pixel_width, ph = bitmap->pixel_height;
    const uint8_t* px = bitmap->pixels;
    // Sized for the case that every pixel is taken, so the loop below needs no bounds check when
    // it appends.
    size_t capacity = (size_t)pw * (size_t)ph;
    int16_t* points = (int16_t*)malloc(capacity * 2 * sizeof(int16_t));
    if (!points) return;
    int32_t count = 0;
    // Pixels take four bytes each, with alpha in the fourth.
    auto alpha = [&](int32_t x, int32_t y) { return (int)px[((size_t)y * (size_t)pw + (size_t)x) * 4 + 3]; };
    for (int32_t y = 0; y < ph; ++y) {
        for (int32_t x = 0; x < pw; ++x) {
            bool take;
            if (!edges) {
                // A filled area takes each pixel that is not fully transparent, however faint.
                take = alpha(x, y) != 0;
            } else {
                // The first and last rows have no neighbour above or below, which the edge test
                // reads.
                if (y < 1 || y > ph - 2) continue;
                size_t at = (size_t)y * (size_t)pw + (size_t)x;
                int before = at > 0 ? (int)px[(at - 1) * 4 + 3] : 0;
                int after = at + 1 < capacity ? (int)px[(at + 1) * 4 + 3] : 0;
                // The product is negative when the two neighbours lie on opposite sides of 128.
                // Alphas 0 and 255 give -128 * 127, an edge; 200 and 255 give a positive product,
                // no edge.
                take = (before - 128) * (after - 128) < 0 || (alpha(x, y - 1) - 128) * (alpha(x, y + 1) - 128) < 0;
            }
            if (!take) continue;
            int32_t cx = x, cy = y;
            if (edges) {
                // Edge points move from pixel units to the bitmap's own width and height: x = 50
                // in 200 pixels with width 100 becomes 25. The product is taken in 64 bits so that
                // it cannot overflow.
                cx = (int32_t)((int64_t)x * bitmap->width / pw);
                cy = (int32_t)((int64_t)y * bitmap->height / ph);
                // Puts the origin in the middle of the bitmap, so the rotation by edge_angle in
                // SpawnParticle turns the outline about its centre.
                if (centred) cx -= bitmap->width / 2, cy -= bitmap->height / 2;
            }
            points[count * 2] = (int16_t)cx;
            points[count * 2 + 1] = (int16_t)cy;
            ++count;
        }
    }
    // The burst owns the buffer from here on. It is non-null even when no pixel was taken, which
    // is why users test area_point_count as well.
    b->points = points;
    b->area_point_count = count;
}

// Matches the exact upper-case name and stores its position plus one: ADDITIVE is at index 1 and
// becomes mode 2. An unknown name leaves the earlier mode in place and raises a popup.
bool SetBlendMode(UIParticleBurst* b, lua_State* state) {
    static const char* const names[] = {"NORMAL",   "ADDITIVE",    "REPLACE",     "SUBTRACTIVE",
                                        "MULTIPLY", "MULTIPLY_2X", "MULTIPLY_ADD"};
    const char* text = lua_type(state, 2) == LUA_TSTRING ? lua_tostring(state, 2) : nullptr;
    for (int i = 0; text && i < 7; ++i) {
        if (strcmp(text, names[i]) == 0) {
            b->blend_mode = i + 1;
            return true;
        }
    }
    VQ_Popup(1, "Unknown blend more '%s' for fx '%s'.", text ? text : "", b->name ? b->name : "???");
    return false;
}

// One parameter into the burst; false for a name it does not know.
bool SetParameter(UIParticleBurst* b, const char* n, lua_State* s) {
    Library& lib = Lib();
    auto is = [n](const char* name) { return strcmp(n, name) == 0; };
    if (is("alpha")) {
        Range(s, b->alpha);
    } else if (is("orientation_from_travel_direction")) {
        b->orient_along_velocity = lua_toboolean(s, 2);
    } else if (is("alpha_graph")) {
        // Each call appends one point, so a script builds a graph by repeating the parameter in
        // order.
        UIParticleGraph_Add(&b->alpha_graph, Number(s, 2), Number(s, 3));
    } else if (is("color_r") || is("color_g") || is("color_b")) {
        // Index 6 is the letter right after "color_".
        int c = n[6] == 'r' ? 0 : n[6] == 'g' ? 1 : 2;
        b->color_min[c] = Number(s, 2);
        b->color_max[c] = Number(s, 3);
    } else if (is("color_graph")) {
        UIParticleColorGraph* g = &b->color_graph;
        // Points beyond the fixed capacity are dropped without a message.
        if (g->count < UI_PARTICLE_GRAPH_POINTS) {
            for (int i = 0; i < 4; ++i) g->points[g->count][i] = Number(s, 2 + i);
            ++g->count;
        }
    } else if (is("scale")) {
        Range(s, b->scale);
    } else if (is("scale_graph")) {
        UIParticleGraph_Add(&b->scale_graph, Number(s, 2), Number(s, 3));
    } else if (is("no_scale_with_fx")) {
        b->scale_with_burst = false;
    } else if (is("trail_graph_alpha")) {
        UIParticleGraph_Add(&b->trail_alpha_graph, Number(s, 2), Number(s, 3));
    } else if (is("trail_graph_thickness")) {
        UIParticleGraph_Add(&b->trail_thickness_graph, Number(s, 2), Number(s, 3));
    } else if (is("trail_max_len")) {
        b->trail_length[0] = Integer(s, 2);
        b->trail_length[1] = Integer(s, 3);
        // A maximum below the minimum is taken as the range it names.
        if (b->trail_length[1] < b->trail_length[0]) {
            int32_t low = b->trail_length[1];
            b->trail_length[1] = b->trail_length[0];
            b->trail_length[0] = low;
        }
    } else if (is("area_box")) {
        Range(s, b->area_box);
    } else if (is("area_angle")) {
        b->area_angle = Number(s, 2) * kDegrees;
    } else if (is("area_angle_spread")) {
        b->area_angle_spread = Number(s, 2) * kDegrees;
    } else if (is("area_radius")) {
        Range(s, b->area_radius);
    } else if (is("dampening_factor")) {
        Range(s, b->dampening);
    } else if (is("num_parts")) {
        b->particle_count = Integer(s, 2);
    } else if (is("move_angle")) {
        b->move_angle = Number(s, 2) * kDegrees;
    } else if (is("move_angle_spread")) {
        b->move_angle_spread = Number(s, 2) * kDegrees;
    } else if (is("move_angle_variation")) {
        b->move_angle_variation = Number(s, 2);
    } else if (is("init_move") || is("initial_move")) {
        Range(s, b->initial_move);
    } else if (is("angle") || is("rotation_angle")) {
        b->rotation_angle = Number(s, 2) * kDegrees;
    } else if (is("angle_spread") || is("rot_angle_spread")) {
        b->rotation_spread = Number(s, 2) * kDegrees;
    } else if (is("angle_rps") || is("rot_angle_rps")) {
        b->rotation_over_life[0] = Number(s, 2) * kDegrees;
        b->rotation_over_life[1] = Number(s, 3) * kDegrees;
    } else if (is("pos_offset")) {
        Range(s, b->position_offset);
    } else if (is("age")) {
        Range(s, b->age);
    } else if (is("add_age_to_age_to_die")) {
        b->add_age_to_lifetime = lua_toboolean(s, 2);
    } else if (is("move_dir_from_offset")) {
        b->move_direction_from_offset = lua_toboolean(s, 2);
    } else if (is("simulate_before_birth")) {
        b->simulate_before_birth = lua_toboolean(s, 2);
    } else if (is("thickness")) {
        Range(s, b->thickness);
    } else if (is("mass")) {
        Range(s, b->mass);
    } else if (is("acceleration")) {
        // The order is low x, low y, high x, high y: SpawnParticle pairs entry 0 with 2 and entry
        // 1 with 3.
        for (int i = 0; i < 4; ++i) b->acceleration[i] = Number(s, 2 + i);
    } else if (is("bitmap")) {
        const char* name = Text(s, 2);
        if (name) b->bitmaps.Add(VQ_Graphics_LoadBitmap(name, lib.cache_mode));
    } else if (is("draw_mirrored")) {
        b->draw_mirrored = lua_toboolean(s, 2);
    } else if (is("bitmap_trail")) {
        const char* name = Text(s, 2);
        if (name) b->trail_bitmap = VQ_Graphics_LoadBitmap(name, lib.cache_mode);
    } else if (is("font")) {
        const char* name = Text(s, 2);
        if (name) b->font = VQ_Graphics_GetFont(name);
    } else if (is("emitter_type")) {
        const char* text = lua_type(s, 2) == LUA_TSTRING ? lua_tostring(s, 2) : nullptr;
        // Only DISTANCE, in any letter case, selects emission by distance; a missing or different
        // value means emission by time.
        b->emission_on_time = text && strcasecmp(text, "DISTANCE") == 0 ? 0 : 1;
    } else if (is("emitter_fx")) {
        free(b->child_burst_name);
        // Only the name is kept here. FinishChain looks it up once the script has ended, so the
        // child's own script does not run in the middle of this one.
        b->child_burst_name = CopyText(Text(s, 2));
    } else if (is("fx_emit_inherit_alpha")) {
        b->inherit_alpha = lua_toboolean(s, 2);
    } else if (is("fx_emit_inherit_scale")) {
        b->inherit_scale = lua_toboolean(s, 2);
    } else if (is("fx_emit_inherit_color")) {
        b->inherit_color = lua_toboolean(s, 2);
    } else if (is("emitter_interval")) {
        b->emission_interval = Number(s, 2);
    } else if (is("emitter_spawn_pos_in_stack")) {
        const char* text = Text(s, 2);
        // 1 stands for PREV, 2 for NEXT, and 0 for anything else, including no value.
        b->child_placement = text && strcmp(text, "PREV") == 0 ? 1 : text && strcmp(text, "NEXT") == 0 ? 2 : 0;
    } else if (is("text")) {
        free(b->text);
        b->text = CopyText(Text(s, 2));
    } else if (is("death_func")) {
        b->death_function = nullptr;  // no death function is registered in this system
    } else if (is("pos_offset_func")) {
        // An unknown or missing name gives null, which leaves the burst without an offset
        // function.
        b->offset_function = UIFX_FindOffsetFunction(Text(s, 2));
    } else if (is("pos_offset_func_amplitude")) {
        b->offset_amplitude = TextNumber(s, 2, 1);
    } else if (is("pos_offset_func_frequency")) {
        b->offset_frequency[0] = TextNumber(s, 2, 1);
        // With one value given, the upper end copies the lower, so every particle gets the same
        // frequency.
        b->offset_frequency[1] = TextNumber(s, 3, b->offset_frequency[0]);
    } else if (is("sound")) {
        const char* name = Text(s, 2);
        if (name) b->sounds.Add(VQ_Audio_LoadSound(name));
    } else if (is("sound_on_part_birth")) {
        const char* text = Text(s, 2);
        // A Lua number 1 passes too, because Text hands it over as "1".
        b->sound_on_particle_birth =
            text && (strcmp(text, "1") == 0 || strcmp(text, "true") == 0 || strcmp(text, "TRUE") == 0);
    } else if (is("sound_volume")) {
        Range(s, b->sound_volume);
    } else if (is("sound_freq")) {
        Range(s, b->sound_frequency);
    } else if (is("age_to_die")) {
        Range(s, b->lifetime);
    } else if (is("speed") || is("move_speed")) {
        Range(s, b->speed);
    } else if (is("blend_mode")) {
        SetBlendMode(b, s);
    } else if (is("area_bitmap")) {
        const char* name = Text(s, 2);
        // The pixels are read right below, so the load asks for full data instead of using the
        // mode of the current effect.
        b->area_bitmap = name ? VQ_Graphics_LoadBitmap(name, VQ_CACHE_FULL_DATA) : nullptr;
        LoadAreaPoints(b, b->area_bitmap, false, false);
    } else if (is("area_bitmap_edges") || is("area_bitmap_edges_angle")) {
        bool angled = is("area_bitmap_edges_angle");
        const char* name = Text(s, 2);
        b->edge_bitmap = name ? VQ_Graphics_LoadBitmap(name, VQ_CACHE_FULL_DATA) : nullptr;
        // The angle variant also centres the points, since they are going to be rotated.
        LoadAreaPoints(b, b->edge_bitmap, true, angled);
        if (angled) b->edge_angle = Number(s, 3);
    } else {
        return false;
    }
    return true;
}

// Script callback that applies one parameter to the burst this thread is describing. With no
// current burst, outside a load or after the table filled up, the call is ignored.
int L_Parameter(lua_State* s) {
    UIParticleBurst* b = t_current;
    if (!b) return 0;
    const char* name = lua_type(s, 1) == LUA_TSTRING ? lua_tostring(s, 1) : nullptr;
    if (!name || !SetParameter(b, name, s))
        VQ_Popup(1, "WARNING: unknown fx parm '%s' for '%s'", name ? name : "", b->name ? b->name : "");
    return 0;
}

// Starts a further burst in the same effect: the new record is linked behind the current one and
// receives the parameters that follow. A script calling this twice yields a chain of three, the
// first under the effect's name and the others named "&". It takes no lock because a current burst
// exists only while GetBurst holds the mutex.
int L_AddFX(lua_State*) {
    UIParticleBurst* b = t_current;
    if (!b) return 0;
    Library& lib = Lib();
    if (lib.used >= UI_FX_LIBRARY_BURSTS) {
        ReportFull(t_loading_name);
        t_current = nullptr;  // the rest of the script describes nothing
        return 0;
    }
    UIParticleBurst* chained = &lib.bursts[lib.used++];
    SetDefaults(chained, "&");
    b->next = chained;
    t_current = chained;
    return 0;
}

// Wrapped in a plain function because the hook drops the returned burst. Shutdown also compares
// the hook against this address.
void CacheFXHook(const char* name) { UIFXLibrary::CacheFX(name); }
void ReloadFXsHook() { UIFXLibrary::ReloadFXs(); }

// Resolves the chain's child names, loads the children's bitmaps once and gives empty graphs
// their presets.
void FinishChain(UIParticleBurst* first) {
    for (UIParticleBurst* b = first; b; b = b->next) {
        if (b->child_burst_name) {
            // An effect that names itself as child does not recurse: its slot was taken before its
            // script ran, so the search in GetBurst finds it.
            UIParticleBurst* child = UIFXLibrary::GetBurst(b->child_burst_name, VQ_CACHE_HW_DATA);
            if (child && !child->bitmaps_loaded) {
                // The flag goes up before the load, so later requests for this child skip it.
                child->bitmaps_loaded = true;
                UIFXLibrary::LoadBitmaps(child);
            }
            b->child_burst = child;
            free(b->child_burst_name);
            b->child_burst_name = nullptr;
        }
        // The presets are copied by value, so Init must have written them before a burst gets
        // here. A burst without an alpha graph fades out; the others stay constant.
        if (b->trail_alpha_graph.count == 0) b->trail_alpha_graph = UIGraphConstantOne;
        if (b->trail_thickness_graph.count == 0) b->trail_thickness_graph = UIGraphConstantOne;
        if (b->alpha_graph.count == 0) b->alpha_graph = UIGraphFadeOut;
        if (b->scale_graph.count == 0) b->scale_graph = UIGraphConstantOne;
    }
}

// Adds in 64 bits so that two large counts, such as 2000000000 each, stop at 2147483647 instead of
// wrapping to a negative number.
int32_t SaturatingAdd(int32_t a, int32_t b) {
    int64_t sum = (int64_t)a + b;
    return sum > 2147483647 ? 2147483647 : (int32_t)sum;
}

// Estimates how many particles an effect needs when it is started again every interval, by adding
// up the chain and, recursively, the children. With 9 particles, a longest life of 2 and an
// interval of 0.5, a burst counts 10 + 10 * 4 = 50.
int32_t CountChain(const UIParticleBurst* burst, float interval, int depth) {
    int32_t total = 0;
    for (const UIParticleBurst* b = burst; b; b = b->next) {
        int64_t n = b->particle_count;
        int64_t c = n + 1;
        // Without a usable interval the burst counts n + 1 (the formula would divide by zero).
        if (interval > 0 && isfinite(interval)) {
            // The longest possible stay: the greatest lifetime less the smallest starting age.
            double life = (double)fmaxf(b->lifetime[0], b->lifetime[1]) - (double)fminf(b->age[0], b->age[1]);
            double c0 = (double)(n + 1) + (double)(n + 1) * trunc(life * (1.0 / interval));
            // The comparison also fails for NaN, which keeps the plain n + 1. The estimate is
            // capped at 1536 for each burst.
            if (c0 > (double)n) c = c0 < 1536 ? (int64_t)c0 : 1536;
        }
        if (c > 2147483647) c = 2147483647;
        if (c < -2147483647) c = -2147483647;
        total = SaturatingAdd(total, (int32_t)c);
        if (b->child_burst && depth < kMaxCountDepth) {
            float child_interval;
            if (b->emission_on_time) {
                child_interval = b->emission_interval * interval;
            } else {
                float divisor = fmaxf(b->speed[0], b->speed[1]) * b->emission_interval;
                // A burst that does not move emits nothing by distance; an interval of 0 makes the
                // child count just n + 1.
                child_interval = divisor != 0 ? interval / divisor : 0;
            }
            total = SaturatingAdd(total, CountChain(b->child_burst, child_interval, depth + 1));
        }
    }
    return total;
}

// Scales the count by k and drops the fraction: 10 particles at 0.25 give 2. Counts of 1 or less
// are not scaled, so a single-particle burst keeps its particle at a small k. A NaN product gives
// 0.
int32_t SpawnCount(const UIParticleBurst* b, float k) {
    int32_t n = b->particle_count;
    if (n > 1) {
        double scaled = trunc((double)n * (double)k);
        n = scaled != scaled ? 0 : scaled > kMaxParticlesPerSpawn ? kMaxParticlesPerSpawn : (int32_t)scaled;
    }
    if (n > kMaxParticlesPerSpawn) n = kMaxParticlesPerSpawn;
    return n;
}

// The list must not be empty, since RandomIndex returns 0 even then; both callers check that
// first.
void PlayOneSound(const UIParticleBurst* b, float delay) {
    vq_sound_t* sound = b->sounds[RandomIndex(b->sounds.Count())];
    AudioManager::PlaySoundDelayed(sound, false, delay, Rnd(b->sound_volume), 0, Rnd(b->sound_frequency));
}

// Fills a particle the pool has already handed out. The angle turns the whole burst, k sizes its
// distances and speeds, and delay postpones the birth. Order matters throughout: positions build
// up step by step, the direction may be derived from the result, and the pool's scale comes last.
void SpawnParticle(UIParticlePool* pool, const UIParticleBurst* b, UIParticle* p, int32_t i, int32_t count,
                   const float position[2], bool play_sounds, UIParticle* parent, const float* color, float angle,
                   float delay, float alpha, float scale, float k) {
    // Kind.
    if (b->text && b->font) {
        // Text wins over a trail and a trail over a plain bitmap, but text counts only when a font
        // was found as well.
        p->draw_kind = UI_PARTICLE_DRAW_TEXT;
        // The particle gets its own copy, so it does not depend on the burst's text, which a
        // reload frees.
        p->text = strdup(b->text);
        p->bitmap = nullptr;
    } else if (b->trail_bitmap) {
        p->draw_kind = UI_PARTICLE_DRAW_TRAIL;
        UIParticleTrail* trail = (UIParticleTrail*)calloc(1, sizeof(UIParticleTrail));
        if (trail) {
            // If this allocation fails, the capacity stays 0, so the trail does not claim room it
            // lacks.
            trail->points = (UIParticleTrailPoint*)malloc(sizeof(UIParticleTrailPoint) * 32);
            trail->capacity = trail->points ? 32 : 0;
            trail->bitmap = b->trail_bitmap;
            // Points into the burst's record instead of copying the graph, which relies on table
            // slots keeping their address.
            trail->alpha_graph = &b->trail_alpha_graph;
            trail->thickness_graph = &b->trail_thickness_graph;
        }
        p->trail = trail;
        p->bitmap = b->bitmaps.IsEmpty() ? nullptr : b->bitmaps[RandomIndex(b->bitmaps.Count())];
        // Both limits can occur: 5 and 8 give 5 + RandomIndex(4), hence 5 to 8. The width is
        // computed as a double because high - low + 1 could overflow an int32_t.
        int32_t low = b->trail_length[0], high = b->trail_length[1];
        p->trail_length_limit =
            high > low ? low + RandomIndex((int32_t)fmin((double)high - low + 1, 2147483647.0)) : low;
    } else {
        p->draw_kind = b->draw_mirrored ? UI_PARTICLE_DRAW_MIRRORED : UI_PARTICLE_DRAW_BITMAP;
        p->bitmap = b->bitmaps.IsEmpty() ? nullptr : b->bitmaps[RandomIndex(b->bitmaps.Count())];
    }
    p->font = b->font;
    p->simulate_before_birth = b->simulate_before_birth;
    // Colour, alpha, scale, dampening.
    if (parent && parent->inherit_color && color) {
        for (int c = 0; c < 3; ++c) p->color[c] = color[c];
    } else {
        for (int c = 0; c < 3; ++c) p->color[c] = Rnd(b->color_min[c], b->color_max[c]);
    }
    float clamped = alpha < 0 ? 0 : alpha > 1 ? 1 : alpha;
    p->alpha_factor = Rnd(b->alpha) * clamped;
    p->scale_factor = Rnd(b->scale) * scale * (b->scale_with_burst ? k : 1);
    p->dampening = Rnd(b->dampening);
    p->death_function = b->death_function;
    p->offset_function = b->offset_function;
    p->offset_amplitude = b->offset_amplitude;
    p->offset_frequency = Rnd(b->offset_frequency);
    // Position.
    float o[2] = {position[0], position[1]};
    p->position[0] = o[0] + b->position_offset[0] * k;
    p->position[1] = o[1] + b->position_offset[1] * k;
    if (b->area_bitmap && b->area_point_count != 0 && b->points) {
        int32_t at = RandomIndex(b->area_point_count);
        p->position[0] += b->points[at * 2];
        p->position[1] += b->points[at * 2 + 1];
    }
    if (b->edge_bitmap && b->area_point_count >= 1 && b->points) {
        int32_t at = RandomIndex(b->area_point_count);
        // The outline point is rotated by edge_angle, then scaled by k, before it is added to the
        // position.
        float ex = b->points[at * 2], ey = b->points[at * 2 + 1];
        float ca = cosf(b->edge_angle), sa = sinf(b->edge_angle);
        p->position[0] += k * (ex * ca - ey * sa);
        p->position[1] += k * (ex * sa + ey * ca);
    }
    if (b->child_burst) {
        p->child_burst = b->child_burst;
        p->inherit_alpha = b->inherit_alpha;
        p->inherit_scale = b->inherit_scale;
        p->inherit_color = b->inherit_color;
        p->emission_interval = b->emission_interval;
        p->emission_counter = 0;
        p->emission_on_time = b->emission_on_time != 0;
        p->child_placement = b->child_placement;
    }
    // The box holds full widths, so a width of 20 at k = 1 moves the particle by at most 10 to
    // either side.
    p->position[0] += Sym(b->area_box[0]) * 0.5f * k;
    p->position[1] += Sym(b->area_box[1]) * 0.5f * k;
    // The ring position is measured from the movement direction, not from the x axis, so
    // area_angle is relative to move_angle.
    float beta = b->move_angle + angle + b->area_angle + Sym(b->area_angle_spread) * 0.5f;
    float radius = Rnd(b->area_radius) * k;
    p->position[0] += cosf(beta) * radius;
    p->position[1] += sinf(beta) * radius;
    // Angles and direction.
    p->start_angle = b->rotation_angle + angle + Sym(b->rotation_spread) * 0.5f;
    p->end_angle = p->start_angle + Rnd(b->rotation_over_life);
    float theta = b->move_angle + angle;
    float spread = b->move_angle_spread;
    if (b->move_angle_variation == -1) {
        theta += Sym(spread) * 0.5f;
    } else {
        // Several particles form an even fan, each in the middle of its own slice. With 4
        // particles and a spread of 80 degrees, i = 0 gives -40 + 0 + 10 = -30, followed by -10,
        // 10 and 30.
        int32_t n = b->particle_count;
        if (n == 1)
            theta += spread * 0.5f;
        else if (n != 0)
            theta += -spread / 2 + spread * (float)i / (float)n + (spread / 2) / (float)n;
        // Adds a random turn of up to half a circle either way times the variation: 0 keeps the
        // exact fan and 1 allows any direction.
        theta += b->move_angle_variation * (UIFXLibrary::Random01() * 2 * kPi - kPi);
    }
    (void)count;
    float initial = Rnd(b->initial_move) * k;
    p->position[0] += cosf(theta) * initial;
    p->position[1] += sinf(theta) * initial;
    float speed = Rnd(b->speed) * k;
    p->velocity[0] = cosf(theta) * speed;
    p->velocity[1] = sinf(theta) * speed;
    // Sends the particle straight away from the spawn point at the speed already drawn, so it must
    // follow every step that moves the position. A particle still on the spawn point has no
    // direction and ends up with zero velocity.
    if (b->move_direction_from_offset) {
        float dx = p->position[0] - o[0], dy = p->position[1] - o[1];
        float length = sqrtf(dx * dx + dy * dy);
        if (length > 0) dx /= length, dy /= length;
        float v = sqrtf(p->velocity[0] * p->velocity[0] + p->velocity[1] * p->velocity[1]);
        p->velocity[0] = dx * v;
        p->velocity[1] = dy * v;
    }
    p->orient_along_velocity = b->orient_along_velocity;
    p->random_phase = UIFXLibrary::Random01();
    p->age = Rnd(b->age);
    // With the flag set, a starting age of 2 and a drawn lifetime of 3 give 5, so the particle
    // still has 3 to live.
    p->lifetime = Rnd(b->lifetime) + (b->add_age_to_lifetime ? p->age : 0);
    // Runs before the delay is taken off the age, or the delay would count twice. A delay of 1
    // with a starting age of 0.25 plays the sound after 0.75.
    if (!b->sounds.IsEmpty() && b->sound_on_particle_birth && play_sounds) PlayOneSound(b, delay - p->age);
    // A delay longer than the starting age makes the age negative, which marks a particle not yet
    // born.
    p->age -= delay;
    p->mass = Rnd(b->mass) * k;
    // Drawn along the burst's own axes, then turned by the burst angle below, so the pull rotates
    // with the effect.
    float ax = Rnd(b->acceleration[0], b->acceleration[2]) * k, ay = Rnd(b->acceleration[1], b->acceleration[3]) * k;
    float ca = cosf(angle), sa = sinf(angle);
    p->acceleration[0] = ax * ca - ay * sa;
    p->acceleration[1] = ax * sa + ay * ca;
    p->thickness = Rnd(b->thickness) * k;
    p->blend_mode = b->blend_mode;
    // Null tells that no colour points were given. Like the other graphs, it points into the
    // burst's record.
    p->color_graph = b->color_graph.count > 0 ? &b->color_graph : nullptr;
    p->alpha_graph = &b->alpha_graph;
    p->scale_graph = &b->scale_graph;
    float s = pool->spawn_scale;
    // Distances shrink or grow about the spawn point, not the pool's origin, so the effect stays
    // where it was placed. An emission interval measured in distance scales along, while one
    // measured in time does not.
    if (s != 1) {
        p->position[0] = o[0] + (p->position[0] - o[0]) * s;
        p->position[1] = o[1] + (p->position[1] - o[1]) * s;
        p->velocity[0] *= s, p->velocity[1] *= s;
        p->scale_factor *= s;
        p->mass *= s;
        p->acceleration[0] *= s, p->acceleration[1] *= s;
        if (!p->emission_on_time) p->emission_interval *= s;
    }
}

}  // namespace

UIParticleOffsetFunction UIFX_FindOffsetFunction(const char* name) {
    if (!name) return nullptr;
    nArray<NamedOffset>& offsets = Lib().offsets;
    for (int i = 0; i < offsets.Count(); ++i)
        if (strcmp(offsets[i].name, name) == 0) return offsets[i].function;
    return nullptr;
}

// May run again, also after Shutdown: whatever still exists is kept and only missing pieces are
// made.
void UIFXLibrary::Init() {
    Library& lib = Lib();
    if (!lib.seeded) {
        // Setting the lowest bit keeps the seed from being zero.
        lib.generator.Seed((uint32_t)rand() | 1u);
        lib.seeded = true;
        SetDefaults(&lib.empty, "");
    }
    if (!lib.mutex) lib.mutex = VQ_Threading_CreateMutex("PART_FX_LOAD");
    // Loaded bursts copy the presets: they must hold their points before any pool exists.
    UIParticleGraph_WritePresets();
    // The state is made here, once: at static construction no Lua manager exists.
    if (!lib.state) lib.state = LuaManager::NewState();
    // Without a Lua state, GetBurst still hands out records, but they keep their default values.
    if (lib.state) {
        const char* parameter[] = {"PartBurstParm", "PartFXParm", "FXParm"};
        const char* chaining[] = {"PartFXAddNew", "FXAddNew", "AddFX"};
        // The three names are aliases for one callback, so scripts can use any of them; the
        // chaining names work alike.
        for (const char* name : parameter) lua_register(lib.state, name, L_Parameter);
        for (const char* name : chaining) lua_register(lib.state, name, L_AddFX);
    }
    RegisterOffset("Waves", Waves);
    RegisterOffset("WavesBackward", WavesBackward);
    RegisterOffset("WavesConstantAmplitude", WavesConstantAmplitude);
    RegisterOffset("SpiralConstantAmplitude", SpiralConstantAmplitude);
    RegisterOffset("Spiral", Spiral);
    RegisterOffset("SpiralBackward", SpiralBackward);
    RegisterOffset("WavesConstantAmplitudeRandomPhase", WavesConstantAmplitudeRandomPhase);
    RegisterOffset("Wind", Wind);
    RegisterOffset("Simple1DOffset", Simple1DOffset);
    vq_lua_game_hooks_t* hooks = VQS_GetLuaGameHooks();
    hooks->cache_fx = CacheFXHook;
    hooks->reload_fxs = ReloadFXsHook;
}

// Returns the named effect, loading it on first use. The pointer leads into the fixed table, and
// only a null name gives null. The cache mode matters only on that first load, since a known name
// returns before it is stored.
UIParticleBurst* UIFXLibrary::GetBurst(const char* name, int32_t cache_mode) {
    if (!name) return nullptr;
    Library& lib = Lib();
    if (!lib.mutex) lib.mutex = VQ_Threading_CreateMutex("PART_FX_LOAD");
    // The search runs under the mutex too: two threads must not load one name twice.
    VQ_Threading_LockMutex(lib.mutex);
    for (int32_t i = 0; i < lib.used; ++i) {
        if (lib.bursts[i].name && strcmp(lib.bursts[i].name, name) == 0) {
            VQ_Threading_UnlockMutex(lib.mutex);
            return &lib.bursts[i];
        }
    }
    if (lib.used >= UI_FX_LIBRARY_BURSTS) {
        VQ_Threading_UnlockMutex(lib.mutex);
        ReportFull(name);
        return &lib.empty;
    }
    // The slot is taken and named before the script runs, so a request for the same name from
    // within the script finds this record instead of loading again.
    UIParticleBurst* b = &lib.bursts[lib.used++];
    lib.cache_mode = cache_mode;
    VQ_Log(0, "..caching particle burst '%s'", name);
    SetDefaults(b, name);
    // Such a name gets a blank record: no script runs and FinishChain is skipped, so its graphs
    // stay empty and the caller has to fill it.
    if (name[0] == '!') {
        VQ_Threading_UnlockMutex(lib.mutex);
        return b;
    }
    // A script may ask for another effect while it runs: the outer description resumes after.
    UIParticleBurst* outer = t_current;
    const char* outer_name = t_loading_name;
    t_current = b;
    t_loading_name = b->name;
    ++t_script_depth;
    // The mutex is held while the script runs, so a nested request on this thread locks it a
    // second time. Whatever the script managed to set stays in the record, as the outcome is not
    // checked.
    if (lib.state) LuaManager::ExecLuaFile(lib.state, name);
    --t_script_depth;
    t_current = outer;
    t_loading_name = outer_name;
    VQ_Threading_UnlockMutex(lib.mutex);
    // Runs after the unlock because resolving a child calls GetBurst, which takes the mutex
    // itself. The record is already visible to other threads by then.
    FinishChain(b);
    return b;
}

// Loads the effect and, the first time only, requests its bitmaps for the hardware.
UIParticleBurst* UIFXLibrary::CacheFX(const char* name) {
    if (!name) return nullptr;
    UIParticleBurst* b = GetBurst(name, VQ_CACHE_HW_DATA);
    if (b && !b->bitmaps_loaded) {
        b->bitmaps_loaded = true;
        LoadBitmaps(b);
    }
    return b;
}

// Empties the table and runs the scripts again under the old names. Slots are handed out anew in
// load order, so an effect keeps its slot only while the ones before it chain as many bursts as
// they did. It refuses to run inside a script because t_current would point to a wiped record.
void UIFXLibrary::ReloadFXs() {
    if (t_script_depth > 0) {
        VQ_Log(1, "ReloadFxs is ignored while a UI effect script runs.");
        return;
    }
    Library& lib = Lib();
    if (!lib.mutex) lib.mutex = VQ_Threading_CreateMutex("PART_FX_LOAD");
    VQ_Threading_LockMutex(lib.mutex);
    int32_t old_used = lib.used;
    // Asks for room for at least one record, since malloc may return null for size 0, which would
    // look like a lack of memory.
    UIParticleBurst* old = (UIParticleBurst*)malloc(sizeof(UIParticleBurst) * (size_t)(old_used > 0 ? old_used : 1));
    if (!old) {
        VQ_Threading_UnlockMutex(lib.mutex);
        VQ_Log(2, "ReloadFxs: out of memory.");
        return;
    }
    // A byte copy moves the ownership of every string and list to the copy; the originals must be
    // reset without being freed.
    memcpy((void*)old, (const void*)lib.bursts, sizeof(UIParticleBurst) * (size_t)old_used);
    for (int32_t i = 0; i < old_used; ++i) {
        // The copies own the old lists now: the records start empty.
        SetDefaults(&lib.bursts[i], nullptr);
        free(lib.bursts[i].name);
        lib.bursts[i].name = nullptr;
    }
    lib.used = 0;
    VQ_Threading_UnlockMutex(lib.mutex);
    // The mutex has been released because CacheFX locks it through GetBurst. Children already
    // loaded along with their parents are simply found by name.
    for (int32_t i = 0; i < old_used; ++i) {
        // Chained records are loaded with the effect they follow.
        if (old[i].name && strcmp(old[i].name, "&") != 0) CacheFX(old[i].name);
    }
    // Comes last because the loop above still reads the names from these copies.
    for (int32_t i = 0; i < old_used; ++i) FreeBurst(&old[i]);
    free(old);
}

void UIFXLibrary::LoadBitmaps(UIParticleBurst* burst) {
    int guard = 0;
    // The guard ends the walk after as many steps as the table has slots, even if a chain were to
    // loop back on itself.
    for (UIParticleBurst* b = burst; b && guard < UI_FX_LIBRARY_BURSTS; b = b->next, ++guard) {
        for (int i = 0; i < b->bitmaps.Count(); ++i)
            if (b->bitmaps[i] && b->bitmaps[i]->name) VQ_Graphics_LoadBitmap(b->bitmaps[i]->name, VQ_CACHE_HW_DATA);
        if (b->trail_bitmap && b->trail_bitmap->name) VQ_Graphics_LoadBitmap(b->trail_bitmap->name, VQ_CACHE_HW_DATA);
    }
}

void UIFXLibrary::ReleaseBitmaps(UIParticleBurst* burst) {
    int guard = 0;
    for (UIParticleBurst* b = burst; b && guard < UI_FX_LIBRARY_BURSTS; b = b->next, ++guard) {
        for (int i = 0; i < b->bitmaps.Count(); ++i)
            if (b->bitmaps[i]) VQ_Graphics_ReleaseBitmap(b->bitmaps[i]);
        if (b->trail_bitmap) VQ_Graphics_ReleaseBitmap(b->trail_bitmap);
    }
}

int32_t UIFXLibrary::GetParticleCount(const UIParticleBurst* burst, float interval) {
    return burst ? CountChain(burst, interval, 0) : 0;
}

// Spawns every burst of the chain and returns the first particle, or null if none was made. When
// the pool is full, that can be its scratch record, which is filled like any other.
UIParticle* UIFXLibrary::Spawn(UIParticlePool* pool, const UIParticleBurst* burst, const float position[2],
                               bool play_sounds, UIParticle* parent, int32_t placement, const float* color, float angle,
                               float delay, float alpha, float scale, float k) {
    if (!pool || !burst) return nullptr;
    UIParticle* first = nullptr;
    // Both counters cover the whole chain, so the limit on refused particles is not granted again
    // for each burst.
    int guard = 0, refused = 0;
    for (const UIParticleBurst* b = burst; b && guard < UI_FX_LIBRARY_BURSTS; b = b->next, ++guard) {
        // A sound tied to the burst plays once here, even when no particle follows; one tied to
        // particle birth is played in SpawnParticle.
        if (!b->sounds.IsEmpty() && !b->sound_on_particle_birth && play_sounds) PlayOneSound(b, delay);
        int32_t count = SpawnCount(b, k);
        for (int32_t i = 0; i < count && refused < kMaxRefusedPerSpawn; ++i) {
            UIParticle* p = pool->NewParticle(nullptr, 0, 0, 0, parent, parent ? placement : 0);
            if (pool->IsScratch(p)) ++refused;
            if (!first) first = p;
            SpawnParticle(pool, b, p, i, count, position, play_sounds, parent, color, angle, delay, alpha, scale, k);
        }
    }
    return first;
}

// Chained bursts count too, so this can exceed the number of effect names loaded.
int32_t UIFXLibrary::GetUsedCount() { return Lib().used; }

UIParticleBurst* UIFXLibrary::GetRecord(int32_t index) {
    Library& lib = Lib();
    return index >= 0 && index < lib.used ? &lib.bursts[index] : nullptr;
}

// Comparing a result of GetBurst with this pointer shows whether the table was full.
UIParticleBurst* UIFXLibrary::GetEmptyBurst() { return &Lib().empty; }

// The value 1 can occur, so it must not be multiplied by a count to form an index; RandomIndex
// does that job.
float UIFXLibrary::Random01() { return (float)(Q() / 2147483647.0); }

void UIFXLibrary::Shutdown() {
    Library& lib = Lib();
    for (int32_t i = 0; i < lib.used; ++i) {
        FreeBurst(&lib.bursts[i]);
        // FreeBurst leaves destroyed lists and stale pointers behind; the reset makes the slot
        // valid for a later load.
        SetDefaults(&lib.bursts[i], nullptr);
    }
    lib.used = 0;
    if (lib.state) LuaManager::CloseState(lib.state);
    // Clearing the pointer lets a later Init create a new state and register the callbacks in it.
    lib.state = nullptr;
    lib.offsets.Clear();
    vq_lua_game_hooks_t* hooks = VQS_GetLuaGameHooks();
    // A hook is cleared only if it still points here, so one installed by other code in the
    // meantime survives.
    if (hooks->cache_fx == CacheFXHook) hooks->cache_fx = nullptr;
    if (hooks->reload_fxs == ReloadFXsHook) hooks->reload_fxs = nullptr;
}
