/*
 * Connects the stage with the engine services around it, in both directions. Outward, look-ups for
 * bitmaps, sounds, actor types and particle effects go to an installed hook or a service, and end
 * in one log line and null when neither exists. Inward, small adapter functions let render code
 * pull settings, lights, ambient colour and UI values, and World_ConnectRenderSettings hands them
 * over. The adapters ask for the stage and screen manager at call time, so they may be connected
 * before either exists. Settings live in one store filled from a default table. Hooks are read
 * without a lock, so install them before other threads start look-ups.
 */
#include "stage/WorldServices.h"

#include <atomic>
#include <cstring>

#include "actors/Actor.h"
#include "actors/ActorType.h"
#include "actors/Weapon.h"
#include "audio/vq_sound.h"
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/ProgramDescription.h"
#include "core/vq_api.h"
#include "render/ModelLighting.h"
#include "render/RenderSettings.h"
#include "renderer_vulkan/RendererRecords.h"
#include "stage/KeyValue.h"
#include "stage/KeyValueStore.h"
#include "stage/Stage.h"
#include "stage/StageObject.h"
#include "ui/ScreenManager.h"

MirefallowListener* g_mirefallow_listener = nullptr;
float FogColor[4] = {0.05f, 0.18f, 0.20f, 1.0f};

// A null weapon gives 0 rounds; the owner plays no part in this neutral answer.
int32_t MirefallowListener::OnWeaponReloaded(Weapon* weapon, Actor*) {
    return weapon ? weapon->GetReloadSizeRounded() : 0;
}

namespace {

// Reports a missing service once per run.
void ReportAbsentOnce(std::atomic<bool>* reported, const char* what) {
    // A plain read first: the look-ups run for every new actor state, and an exchange is a locked write.
    if (reported->load(std::memory_order_relaxed) || reported->exchange(true)) return;
    // Two threads may both read false above, but exchange returns the old value, so the second
    // gets true and leaves. The flag is not cleared again, so a service that comes and goes is not
    // reported twice.
    VQ_Log(1, "%s are not available yet: key values of that type hold no resource.", what);
}

// The type picks the setter in FillDefaults, and with it which typed look-up finds the setting
// later.
enum SettingType { SETTING_BOOL, SETTING_DEVELOPER_BOOL, SETTING_INTEGER, SETTING_FLOAT };

// One float field carries the default of whichever type the row has. Integers stay exact up to
// 16,777,216, beyond which a float skips values.
struct SettingDefault {
    const char* name;
    SettingType type;
    float value;  // 0 or 1 for booleans
};

// The 83 engine settings in registration order with the game's defaults (before the framework
// adjusts them to the device); "show_fps" follows developer mode.
const SettingDefault kSettingDefaults[] = {
    {"show_fps", SETTING_DEVELOPER_BOOL, 0.0f},
    {"show_low_performance_warning", SETTING_BOOL, 0.0f},
    {"floor_texture_size_divisor", SETTING_INTEGER, 1.0f},
    {"floor_texture_max_size", SETTING_INTEGER, 0.0f},
    {"draw_enhancements_in_game_screen", SETTING_BOOL, 1.0f},
    {"tilted_camera_angle", SETTING_BOOL, 1.0f},
    {"enable_ghost", SETTING_BOOL, 0.0f},
    {"draw_pixelated", SETTING_BOOL, 0.0f},
    {"draw_notifications", SETTING_BOOL, 1.0f},
    {"friendly_fire", SETTING_BOOL, 0.0f},
    {"extra_blood_and_gore", SETTING_BOOL, 0.0f},
    {"no_blood", SETTING_BOOL, 0.0f},
    {"slow_time", SETTING_BOOL, 0.0f},
    {"dynamic_brightness", SETTING_BOOL, 0.0f},
    {"damage_blinks", SETTING_BOOL, 1.0f},
    {"paused", SETTING_BOOL, 0.0f},
    {"rendering_enabled", SETTING_BOOL, 1.0f},
    {"free_camera_mode", SETTING_BOOL, 0.0f},
    {"draw_ui", SETTING_BOOL, 1.0f},
    {"draw_bloom_filter", SETTING_BOOL, 1.0f},
    {"high_quality_bloom", SETTING_BOOL, 1.0f},
    {"mobile_30fps_mode", SETTING_BOOL, 0.0f},
    {"antialias_fxaa", SETTING_BOOL, 1.0f},
    {"antialias_supersampling_2x", SETTING_BOOL, 0.0f},
    {"draw_film_grain", SETTING_BOOL, 1.0f},
    {"hard_film_grain", SETTING_BOOL, 0.0f},
    {"twisted_bones", SETTING_BOOL, 0.0f},
    {"draw_reflections", SETTING_BOOL, 1.0f},
    {"high_quality_reflections", SETTING_BOOL, 1.0f},
    {"blurred_reflections", SETTING_BOOL, 1.0f},
    {"draw_glow_pass", SETTING_BOOL, 1.0f},
    {"draw_shadows", SETTING_BOOL, 1.0f},
    {"draw_specular_highlights", SETTING_BOOL, 1.0f},
    {"draw_editor_lines_etc", SETTING_BOOL, 1.0f},
    {"update_pathfinding_connections", SETTING_BOOL, 1.0f},
    {"sort_transparent_actors", SETTING_BOOL, 1.0f},
    {"draw_ground_grid", SETTING_BOOL, 1.0f},
    {"draw_actors", SETTING_BOOL, 1.0f},
    {"draw_static_actors", SETTING_BOOL, 1.0f},
    {"draw_dynamic_actors", SETTING_BOOL, 1.0f},
    {"draw_particles", SETTING_BOOL, 1.0f},
    {"spawn_particles", SETTING_BOOL, 1.0f},
    {"draw_decals", SETTING_BOOL, 1.0f},
    {"draw_background_actors", SETTING_BOOL, 1.0f},
    {"draw_skeletons", SETTING_BOOL, 0.0f},
    {"draw_transparent_actors", SETTING_BOOL, 1.0f},
    {"draw_colliders", SETTING_BOOL, 0.0f},
    {"draw_pathfinding_connections", SETTING_BOOL, 0.0f},
    {"draw_aabbs", SETTING_BOOL, 0.0f},
    {"draw_stage_object_bounds", SETTING_BOOL, 0.0f},
    {"render_in_full_resolution", SETTING_BOOL, 1.0f},
    {"use_bitmap_batchers", SETTING_BOOL, 1.0f},
    {"low_mission_medal_limits", SETTING_BOOL, 0.0f},
    {"draw_game_ui_credits", SETTING_BOOL, 1.0f},
    {"draw_game_ui_clock", SETTING_BOOL, 1.0f},
    {"draw_game_ui_inventory", SETTING_BOOL, 1.0f},
    {"draw_game_ui_energy_indicator", SETTING_BOOL, 1.0f},
    {"draw_game_ui_enemy_health_bars", SETTING_BOOL, 1.0f},
    {"draw_game_ui_damage_floaters", SETTING_BOOL, 0.0f},
    {"draw_game_ui_player_base_plate", SETTING_BOOL, 1.0f},
    {"game_ui_instant_death_screen", SETTING_BOOL, 0.0f},
    {"draw_subtitles_on_ui_emitter", SETTING_BOOL, 0.0f},
    {"use_model_batchers", SETTING_BOOL, 1.0f},
    {"use_model_instance_batchers", SETTING_BOOL, 0.0f},
    {"use_combined_model_atlases", SETTING_BOOL, 1.0f},
    {"draw_combined_model_atlases", SETTING_BOOL, 1.0f},
    {"only_include_indestructibles_in_model_atlas", SETTING_BOOL, 0.0f},
    {"leave_actor_decals", SETTING_BOOL, 1.0f},
    {"play_sounds", SETTING_BOOL, 1.0f},
    {"draw_props", SETTING_BOOL, 1.0f},
    {"enabled_update", SETTING_BOOL, 1.0f},
    {"enabled_collisions", SETTING_BOOL, 1.0f},
    {"enabled_ai", SETTING_BOOL, 1.0f},
    {"enabled_skinning", SETTING_BOOL, 1.0f},
    {"gpu_skinning", SETTING_BOOL, 1.0f},
    {"enabled_lighting", SETTING_BOOL, 1.0f},
    {"max_lights_per_dynamic_actor", SETTING_INTEGER, 4.0f},
    {"camera_view_distance_multiplier", SETTING_FLOAT, 1.0f},
    {"particles_collide_against_actors", SETTING_BOOL, 1.0f},
    {"draw_actor_huds", SETTING_BOOL, 1.0f},
    {"draw_scriptable_surfaces", SETTING_BOOL, 1.0f},
    {"ui_blurs_for_low_perf", SETTING_BOOL, 0.0f},
    {"reduce_amount_of_clutter_actors", SETTING_BOOL, 0.0f},
};

void FillDefaults(KeyValueStore* store) {
    for (const SettingDefault& d : kSettingDefaults) {
        switch (d.type) {
            case SETTING_BOOL:
                store->SetBoolean(d.name, d.value != 0.0f);
                break;
            case SETTING_DEVELOPER_BOOL:
                // Developer mode is sampled when the store is filled and the row's 0 is ignored.
                // Switching the mode later leaves "show_fps" as it was until the next Reset.
                store->SetBoolean(d.name, VQ_IsDeveloperModeEnabled());
                break;
            case SETTING_INTEGER:
                // The cast drops a fraction: 4.0 is stored as 4, and a default of 2.5 would be
                // stored as 2.
                store->SetInteger(d.name, (int32_t)d.value);
                break;
            case SETTING_FLOAT:
                store->SetFloat(d.name, d.value);
                break;
        }
    }
}

// The slots start null and are tested one by one, so a partly filled table is valid. The functions
// behind the pointers must stay callable for as long as they are installed.
WorldResourceHooks s_hooks = {};
std::atomic<bool> s_bitmapsReported{false};
// Shared by World_GetSound and World_LoadSound, so whichever fails first uses up the one report
// for sounds.
std::atomic<bool> s_soundsReported{false};
std::atomic<bool> s_actorTypesReported{false};
std::atomic<bool> s_effectsReported{false};

DebugStats s_stats;

}  // namespace

// Made on first use (the language makes that thread-safe); every lookup of a setting passes here.
KeyValueStore* EngineSettings::Get() {
    // The lambda fills the store before the pointer is set, so no thread can see half the
    // defaults. Nothing here deletes the store, which keeps settings readable while other static
    // objects are destroyed at exit.
    static KeyValueStore* settings = [] {
        KeyValueStore* store = new KeyValueStore();
        FillDefaults(store);
        return store;
    }();
    return settings;
}

// An unknown name reads as false, even where the intended default is on. A misspelt "draw_shadows"
// would therefore read as shadows off, while RenderEngineSetting returns its caller's fallback in
// the same case.
bool EngineSettings::GetBool(const char* name) {
    KeyValueBoolean* value = Get()->FindBoolean(name);
    return value && value->value;
}

int32_t EngineSettings::GetInt(const char* name) {
    KeyValueInteger* value = Get()->FindInteger(name);
    return value ? value->value : 0;
}

float EngineSettings::GetFloat(const char* name) { return Get()->GetFloat(name, 0.0f); }

void EngineSettings::SetBool(const char* name, bool on) { Get()->SetBoolean(name, on); }

// Clearing first also removes names that were added later and have no row in the table. The store
// object stays the same, so a pointer obtained from Get() remains good.
void EngineSettings::Reset() {
    KeyValueStore* store = Get();
    store->Clear();
    FillDefaults(store);
}

DebugStats* DebugStats::Get() { return &s_stats; }
void DebugStats::Reset() {
    // A counter added to DebugStats runs on across frames until it is listed here or among the
    // timings below.
    DebugCounter<int32_t>* counts[] = {&line_of_sight_tests,
                                       &broad_phase_candidates,
                                       &narrow_phase_tests,
                                       &bounding_box_rejections,
                                       &bounces,
                                       &actor_visits,
                                       &actor_updates,
                                       &actor_moves,
                                       &particles_drawn,
                                       &culling_broad,
                                       &culling_narrow,
                                       &actors_drawn,
                                       &stage_actors,
                                       &cpu_skinned,
                                       &gpu_skinned,
                                       &decals,
                                       &vertex_uploads};
    for (DebugCounter<int32_t>* count : counts) *count = 0;
    // The timings need their own array because counters of int32_t and int64_t are unrelated
    // types.
    DebugCounter<int64_t>* timings[] = {&step_ticks, &visible_set_ticks, &draw_ticks, &update_ticks,
                                        &program_draw_ticks};
    for (DebugCounter<int64_t>* timing : timings) *timing = 0;
}

// Replaces the whole table, including the two slots filled by World_SetActorTypeHooks. A caller
// that runs after the actor-type cache must carry those two over, or actor types stop resolving.
// Null empties the table.
void World_SetResourceHooks(const WorldResourceHooks* hooks) {
    if (hooks)
        s_hooks = *hooks;
    else
        s_hooks = WorldResourceHooks{};
}

// Bitmaps and sounds come from the engine's graphics and audio services; an installed hook
// (tests, tools) answers first.
void World_SetActorTypeHooks(ActorType* (*get)(const char*, int), const char* (*name)(const ActorType*)) {
    s_hooks.get_actor_type = get;
    s_hooks.actor_type_name = name;
}

vq_bitmap_t* World_GetBitmap(const char* name) {
    // The hook's answer is final: a null from it is returned as it is, without trying the graphics
    // service.
    if (s_hooks.get_bitmap) return s_hooks.get_bitmap(name);
    // The service table, the graphics service and its function are tested in turn, so a look-up
    // made before they are set up ends in the report below instead of a crash.
    if (vq && vq->graphics && vq->graphics->GetBitmap) return vq->graphics->GetBitmap(name);
    ReportAbsentOnce(&s_bitmapsReported, "Bitmaps");
    return nullptr;
}

const char* World_GetBitmapName(const vq_bitmap_t* bitmap) {
    if (!bitmap) return nullptr;
    // This slot is independent of get_bitmap. A hook that hands out its own bitmaps without
    // setting bitmap_name must give them a valid name field, since that is read directly.
    return s_hooks.bitmap_name ? s_hooks.bitmap_name(bitmap) : bitmap->name;
}

vq_sound_t* World_GetSound(const char* name) {
    if (s_hooks.get_sound) return s_hooks.get_sound(name);
    if (vq && vq->audio && vq->audio->GetSound) return vq->audio->GetSound(name);
    ReportAbsentOnce(&s_soundsReported, "Sounds");
    return nullptr;
}

vq_sound_t* World_LoadSound(const char* name) {
    // The hook table has no separate load slot, so get_sound answers loads as well.
    if (s_hooks.get_sound) return s_hooks.get_sound(name);
    if (vq && vq->audio && vq->audio->LoadSound) return vq->audio->LoadSound(name);
    ReportAbsentOnce(&s_soundsReported, "Sounds");
    return nullptr;
}

void World_ReleaseSound(vq_sound_t* sound) {
    // The test looks at the hook installed now, not at the one present when the sound was loaded.
    // Keep the hook unchanged between a load and its release, or the reference counts no longer
    // balance.
    if (!sound || s_hooks.get_sound) return;
    if (vq && vq->audio && vq->audio->ReleaseSound) vq->audio->ReleaseSound(sound);
}

const char* World_GetSoundName(const vq_sound_t* sound) {
    if (!sound) return nullptr;
    return s_hooks.sound_name ? s_hooks.sound_name(sound) : sound->name;
}

ActorType* World_GetActorType(const char* name) {
    // Actor types have no engine service to fall back on, so without this hook the answer is null.
    if (s_hooks.get_actor_type) return s_hooks.get_actor_type(name, 1);
    ReportAbsentOnce(&s_actorTypesReported, "Actor types");
    return nullptr;
}

const char* World_GetActorTypeName(const ActorType* type) {
    // The condition groups as (type && hook) ? call : null, so a null type and a missing hook both
    // give null, without a report.
    return type && s_hooks.actor_type_name ? s_hooks.actor_type_name(type) : nullptr;
}

ParticleEffect* World_GetParticleEffect(const char* name) {
    // The order differs from bitmaps and sounds: a present particle subsystem answers first, and
    // the hook is asked when there is none. The subsystem's get_effect is called without a test,
    // so it must be filled in.
    const ParticleSubsystem* particles = World_GetParticleSubsystem();
    if (particles) return particles->get_effect(name);
    if (s_hooks.get_particle_effect) return s_hooks.get_particle_effect(name);
    ReportAbsentOnce(&s_effectsReported, "Particle effects");
    return nullptr;
}

const char* World_GetParticleEffectName(const ParticleEffect* effect) {
    const ParticleSubsystem* particles = World_GetParticleSubsystem();
    // Names follow the same order as the look-up, so an effect is named by the source that would
    // supply it now. Effects obtained from the hook should not be kept once a subsystem appears.
    if (effect && particles) return particles->effect_name(effect);
    return effect && s_hooks.particle_effect_name ? s_hooks.particle_effect_name(effect) : nullptr;
}

namespace {

// The fallback covers a key with no boolean value; a stored false is returned as false.
bool RenderEngineSetting(const char* key, bool fallback) {
    KeyValueBoolean* value = EngineSettings::Get()->FindBoolean(key);
    return value ? value->value : fallback;
}

uint32_t RenderStageTime() {
    Stage* stage = Stage::Get();
    return stage ? stage->GetTime() : 0;
}

int32_t RenderEngineSettingInt(const char* key, int32_t fallback) {
    KeyValueInteger* value = EngineSettings::Get()->FindInteger(key);
    return value ? value->value : fallback;
}

// Copies the stage's lights near a point into the renderer's own records and returns how many were
// written, at most capacity. The copies hold plain values, so the caller keeps no pointer to a
// StageLight.
int LightsInRange(ModelLight* out, int capacity, const float point[3], float margin) {
    Stage* stage = Stage::Get();
    if (!stage || capacity <= 0) return 0;
    // GetLightsInRange is not told a size, so the buffer must have the stage's maximum. Being per
    // thread, it lets several threads gather lights at once; its contents last until the same
    // thread's next call.
    static thread_local StageLight* found[Stage::kMaximumLightsInRange];
    int n = stage->GetLightsInRange(found, point, margin);
    // With 10 lights found and room for 4, the first 4 in the stage's order are copied and the
    // other 6 are dropped.
    if (n > capacity) n = capacity;
    for (int i = 0; i < n; ++i) {
        const StageLight* light = found[i];
        ModelLight& m = out[i];
        m.type = light->light_type;
        light->GetWorldPosition(m.position);
        m.radius = light->radius;
        for (int c = 0; c < 4; ++c) m.colour[c] = light->colour[c];
        m.intensity = light->intensity;
        for (int c = 0; c < 3; ++c) m.direction[c] = light->direction[c];
        m.spot_size = light->spot_falloff_length;
        m.cast_shadows = light->cast_shadows;
        m.affects_static = light->affects_static_actors;
        m.affects_dynamic = light->affects_dynamic_actors;
    }
    return n;
}

// Without a stage the sample is 1 in all four channels, so models are not drawn black.
void SampleGrid(const float point[3], float out[4]) {
    Stage* stage = Stage::Get();
    if (!stage) {
        out[0] = out[1] = out[2] = out[3] = 1.0f;
        return;
    }
    stage->lighting_grid.SampleAt(point, out);
}

// Static solid actors between the points block; the owner's SOLID flag is lifted meanwhile so it
// does not block its own light.
bool LineBlocked(void* owner, const float from[2], const float to[2]) {
    Stage* stage = Stage::Get();
    // With no stage or no spatial database there is nothing to test against, and the light counts
    // as unblocked.
    if (!stage || !stage->spatial_database) return false;
    // The cast from void* checks nothing: owner must be an Actor or null.
    Actor* actor = static_cast<Actor*>(owner);
    // The whole flags word is saved and put back, so a flag changed on the owner during the line
    // test would be lost. There must be no return between the change and the restore.
    uint32_t saved = actor ? actor->flags : 0;
    if (actor) actor->flags &= ~(uint32_t)ACTOR_FLAG_SOLID;
    bool walkable = stage->IsLineWalkable(from, to, nullptr, nullptr, 0, 30.0f, -60.0f);
    if (actor) actor->flags = saved;
    return !walkable;
}

// The UI's values, while the screen manager runs (a headless stage run has none).
float RenderUIPhase() { return ScreenManager::IsRunning() ? ScreenManager::Data().time_fraction : 0.0f; }

uint64_t RenderUIClock() {
    int64_t ms = ScreenManager::IsRunning() ? ScreenManager::Data().ui_clock_ms : 0;
    // A negative clock converted directly would become huge, -1 turning into 18446744073709551615,
    // so values below zero read as 0.
    return ms > 0 ? (uint64_t)ms : 0;
}

void RenderUICursor(float* x, float* y) {
    *x = *y = 0.0f;
    // The outputs are zeroed before this return, so a caller without a UI gets (0, 0) and not
    // stale values. With a UI, the first cursor alone is reported.
    if (!ScreenManager::IsRunning()) return;
    const UICursor& pointer = ScreenManager::Data().cursors[0];
    *x = pointer.position[0];
    *y = pointer.position[1];
}

// Declared ahead because RenderUISize falls back on it before its definition.
void RenderDrawingResolution(int32_t* width, int32_t* height);

void RenderUISize(int32_t* width, int32_t* height) {
    // Without a UI the drawing resolution stands in, which keeps the size positive for callers
    // that divide by it.
    if (!ScreenManager::IsRunning()) {
        RenderDrawingResolution(width, height);
        return;
    }
    *width = ScreenManager::Data().ui_width;
    *height = ScreenManager::Data().ui_height;
}

void RenderResetDrawDepth() {
    if (ScreenManager::IsRunning()) ScreenManager::ResetDrawDepth();
}

vq_font_t* RenderDefaultFont() { return ScreenManager::IsRunning() ? ScreenManager::Data().default_font : nullptr; }

// The program's drawing size (the pair autoscaling maps to); 1280 x 720 before it is known.
void RenderDrawingResolution(int32_t* width, int32_t* height) {
    const vq_program_t* program = VQI_GetCurrentProgram();
    // Both sides must be positive or neither is used: a program of 1920 x 0 gives 1280 x 720, not
    // 1920 x 720.
    bool known = program && program->width > 0 && program->height > 0;
    *width = known ? program->width : 1280;
    *height = known ? program->height : 720;
}

// Ambient is full white without a stage, matching the neutral answer of SampleGrid.
void RenderStageAmbient(float rgba[4]) {
    Stage* stage = Stage::Get();
    for (int i = 0; i < 4; ++i) rgba[i] = stage ? stage->ambient[i] : 1.0f;
}

}  // namespace

void World_ConnectRenderSettings() {
    // Starting from empty braces means a field added to the struct but not assigned here arrives
    // as null, unless the struct gives it a default.
    RenderSettingsSource source = {};
    source.engine_setting = RenderEngineSetting;
    source.stage_time = RenderStageTime;
    source.stage_ambient = RenderStageAmbient;
    source.engine_setting_int = RenderEngineSettingInt;
    source.ui_phase = RenderUIPhase;
    source.ui_clock = RenderUIClock;
    source.ui_cursor = RenderUICursor;
    source.ui_size = RenderUISize;
    source.reset_draw_depth = RenderResetDrawDepth;
    source.default_font = RenderDefaultFont;
    source.drawing_resolution = RenderDrawingResolution;
    RenderSettings::SetSource(source);
    ModelLightingSource lighting = {};
    lighting.lights_in_range = LightsInRange;
    lighting.sample_grid = SampleGrid;
    lighting.line_blocked = LineBlocked;
    ModelLighting::SetSource(lighting);
}

namespace {
// Kept apart from s_hooks, so replacing or emptying the resource hooks leaves the editor entry
// installed.
void (*s_editorEntry)(int32_t mode) = nullptr;
}  // namespace

void World_SetStageEditorEntry(void (*enter)(int32_t mode)) { s_editorEntry = enter; }

// True means that the entry was called. The entry returns nothing, so whether the editor really
// opened is not known here.
bool World_EnterStageEditor(int32_t mode) {
    if (!s_editorEntry) return false;
    s_editorEntry(mode);
    return true;
}
