#include "stage/WorldServices.h"

#include <atomic>
#include <cstring>

#include "actors/Weapon.h"
#include "audio/vq_sound.h"
#include "core/Log.h"
#include "core/vq_api.h"
#include "renderer_vulkan/RendererRecords.h"
#include "stage/KeyValue.h"
#include "stage/KeyValueStore.h"

MirefallowListener* g_mirefallow_listener = nullptr;

int32_t MirefallowListener::OnWeaponReloaded(Weapon* weapon, Actor*) {
    return weapon ? weapon->GetReloadSizeRounded() : 0;
}

namespace {

// Reports a missing service once per run.
void ReportAbsentOnce(std::atomic<bool>* reported, const char* what) {
    // A plain read first: the look-ups run for every new actor state, and an exchange is a locked write.
    if (reported->load(std::memory_order_relaxed) || reported->exchange(true)) return;
    VQ_Log(1, "%s are not available yet: key values of that type hold no resource.", what);
}

struct BoolDefault {
    const char* name;
    bool on;
};

// The game's defaults: stage updates, AI, collisions and every drawing switch on except the
// debug views.
const BoolDefault kBoolDefaults[] = {
    {"enabled_update", true},
    {"paused", false},
    {"enabled_ai", true},
    {"enabled_collisions", true},
    {"draw_particles", true},
    {"draw_actors", true},
    {"draw_colliders", false},
    {"draw_decals", true},
    {"draw_props", true},
    {"damage_blinks", true},
    {"play_sounds", true},
    {"draw_game_ui_damage_floaters", true},
    {"draw_ground_grid", true},
    {"draw_shadows", true},
    {"draw_specular_highlights", true},
    {"draw_aabbs", false},
    {"draw_stage_object_bounds", false},
    {"leave_actor_decals", true},
    {"update_pathfinding_connections", true},
    {"draw_pathfinding_connections", false},
    {"free_camera_mode", false},
    {"tilted_camera_angle", false},
    {"use_bitmap_batchers", true},
};

void FillDefaults(KeyValueStore* store) {
    for (const BoolDefault& d : kBoolDefaults) store->SetBoolean(d.name, d.on);
    store->SetInteger("floor_texture_size_divisor", 1);
    store->SetInteger("floor_texture_max_size", 0);
    store->SetFloat("camera_view_distance_multiplier", 1.0f);
}

WorldResourceHooks s_hooks = {};
std::atomic<bool> s_bitmapsReported{false};
std::atomic<bool> s_soundsReported{false};
std::atomic<bool> s_actorTypesReported{false};
std::atomic<bool> s_effectsReported{false};

DebugStats s_stats;

}  // namespace

// Made on first use (the language makes that thread-safe); every lookup of a setting passes here.
KeyValueStore* EngineSettings::Get() {
    static KeyValueStore* settings = [] {
        KeyValueStore* store = new KeyValueStore();
        FillDefaults(store);
        return store;
    }();
    return settings;
}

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

void EngineSettings::Reset() {
    KeyValueStore* store = Get();
    store->Clear();
    FillDefaults(store);
}

DebugStats* DebugStats::Get() { return &s_stats; }
void DebugStats::Reset() { memset(this, 0, sizeof *this); }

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
    if (s_hooks.get_bitmap) return s_hooks.get_bitmap(name);
    if (vq && vq->graphics && vq->graphics->GetBitmap) return vq->graphics->GetBitmap(name);
    ReportAbsentOnce(&s_bitmapsReported, "Bitmaps");
    return nullptr;
}

const char* World_GetBitmapName(const vq_bitmap_t* bitmap) {
    if (!bitmap) return nullptr;
    return s_hooks.bitmap_name ? s_hooks.bitmap_name(bitmap) : bitmap->name;
}

vq_sound_t* World_GetSound(const char* name) {
    if (s_hooks.get_sound) return s_hooks.get_sound(name);
    if (vq && vq->audio && vq->audio->GetSound) return vq->audio->GetSound(name);
    ReportAbsentOnce(&s_soundsReported, "Sounds");
    return nullptr;
}

const char* World_GetSoundName(const vq_sound_t* sound) {
    if (!sound) return nullptr;
    return s_hooks.sound_name ? s_hooks.sound_name(sound) : sound->name;
}

ActorType* World_GetActorType(const char* name) {
    if (s_hooks.get_actor_type) return s_hooks.get_actor_type(name, 1);
    ReportAbsentOnce(&s_actorTypesReported, "Actor types");
    return nullptr;
}

const char* World_GetActorTypeName(const ActorType* type) {
    return type && s_hooks.actor_type_name ? s_hooks.actor_type_name(type) : nullptr;
}

ParticleEffect* World_GetParticleEffect(const char* name) {
    if (s_hooks.get_particle_effect) return s_hooks.get_particle_effect(name);
    ReportAbsentOnce(&s_effectsReported, "Particle effects");
    return nullptr;
}

const char* World_GetParticleEffectName(const ParticleEffect* effect) {
    return effect && s_hooks.particle_effect_name ? s_hooks.particle_effect_name(effect) : nullptr;
}
