#pragma once
// What the stage calls in subsystems above it or not built yet: the game listener, the engine
// settings, the developer statistics, and the bitmap, sound, actor-type and
// particle-effect look-ups behind resource key values. Each answers as the game does while that
// subsystem is absent (listener calls skipped, look-ups give nothing after one report) and is
// filled in place when its subsystem arrives.
#include <cstdint>

#include "render/ModelStatistics.h"

class Stage;
class Actor;
class ActorType;
class ParticleEffect;
class StageObject;
class KeyValueStore;
class DMDatabase;
class Weapon;
class UIComp;
struct TextBuffer;
struct vq_event_t;
struct vq_bitmap_t;
struct vq_sound_t;

// The game listener; slots in the framework's order. Every call site skips the call while no
// listener is installed.
class MirefallowListener {
public:
    virtual ~MirefallowListener() {}
    virtual const char* GetName() { return ""; }
    virtual void RegisterScriptFunctions() {}
    virtual void RegisterActorAIs() {}
    virtual void RegisterActorActions() {}
    virtual void RegisterActorRenderers() {}
    virtual void InitGame() {}
    virtual void LoadAssets() {}
    virtual void ReadActorCustomData(ActorType* type, DMDatabase* database) {}
    virtual void ReservedHook() {}
    virtual void FreeActorCustomData(ActorType* type) {}
    virtual void WriteStageInfo(Stage* stage, TextBuffer* text) {}
    virtual void ReadStageInfo(Stage* stage, DMDatabase* database) {}
    virtual void OnStageInit(Stage* stage) {}
    virtual void WriteStageExtras(Stage* stage, TextBuffer* text) {}
    virtual void ReadStageKeyValues(Stage* stage, DMDatabase* database) {}
    virtual void OnStageFileLoaded(Stage* stage) {}
    virtual void OnStagePrepared(Stage* stage) {}
    virtual void OnGameStart(Stage* stage) {}
    virtual void OnEditorModeEntered(bool restartMode) {}
    virtual void OnEditorModeLeft(bool restartMode) {}
    virtual float ModifyDamage(Actor* target, StageObject* source, int damageType, float amount) { return amount; }
    virtual void OnActorSpawned(Actor* actor) {}
    virtual void OnActorKilled(Actor* actor) {}
    virtual void DrawWorldOverlay(Stage* stage) {}
    virtual void DrawActorExtras(Actor* actor) {}
    virtual void DrawActorOverlay(Actor* actor) {}
    virtual void DrawBeforeWorld(Stage* stage) {}
    virtual void DrawStageExtras(Stage* stage, int view) {}
    virtual void DrawHud() {}
    virtual void OnUIComponentDraw(UIComp* component) {}
    virtual void Update(Stage* stage, float seconds) {}
    virtual bool OnInputEvent(const vq_event_t* event) { return false; }
    virtual void OnStageSoundPlayed(Stage* stage, vq_sound_t* sound, const float position[3], Actor* source,
                                    float volume) {}
    virtual void OnWeaponReloadStarted(Weapon* weapon, Actor* owner) {}
    // The rounds the clip holds after a reload; the neutral answer is the weapon's reload size
    // rounded up.
    virtual int32_t OnWeaponReloaded(Weapon* weapon, Actor* owner);
    virtual bool ShouldCollide(Actor* a, Actor* b) { return true; }
    virtual void OnWeaponPropAttached(Actor* actor, Weapon* weapon, void* prop) {}
};

// The installed game listener, null while none is installed.
extern MirefallowListener* g_mirefallow_listener;

// The game's fog colour (r, g, b, a): the clear colour before the world and the fog of the fog
// model renderer. Set by a loaded stage's fog key/values and by the script function
// "Game_CV_SetFogColor"; nothing resets it between stages. Initially (0.05, 0.18, 0.20, 1).
extern float FogColor[4];

// The stage editor's entry (the framework's MirefallowCore::EnterStageEditor), which a stage's
// request (a test play's end) reaches; the framework installs it. Null: none.
void World_SetStageEditorEntry(void (*enter)(int32_t mode));
// False when no entry is installed.
bool World_EnterStageEditor(int32_t mode);

// Engine settings: one store of named values read by name, made with the game's defaults on
// first use. Values of another type than asked read as the default.
class EngineSettings {
public:
    static KeyValueStore* Get();
    static bool GetBool(const char* name);
    static int32_t GetInt(const char* name);
    static float GetFloat(const char* name);
    static void SetBool(const char* name, bool on);
    // Back to the defaults (tests).
    static void Reset();
};

// Points world rendering's settings (game/render RenderSettings) at their sources: the engine
// settings, the global stage's clock and ambient light, the screen manager's phase, clock, pointer,
// size, draw depth and default font, and the program's drawing resolution. Start-up calls it once.
void World_ConnectRenderSettings();

// One per-frame count: a counter of the engine's statistics service, since load-time scripts on
// loader threads count too while the main thread reads and clears. An increment is a plain one
// into the counting thread's own block; reads sum every thread's.
template <typename T>
using DebugCounter = vq_stat_counter_t<T>;

// Frame statistics the stage, the actors and the renderers count into; the developer overlay
// (game/editor/devtools) prints them and Reset clears them at the end of every frame. The model
// instances (game/render) count skinning and buffer uploads into the same counters by name.
struct DebugStats {
    DebugCounter<int32_t> line_of_sight_tests{"line_of_sight_tests"};
    DebugCounter<int32_t> broad_phase_candidates{"broad_phase_candidates"};
    DebugCounter<int32_t> narrow_phase_tests{"narrow_phase_tests"};
    DebugCounter<int32_t> bounding_box_rejections{"bounding_box_rejections"};  // the overlay's "aabb" box tests
    DebugCounter<int32_t> bounces{"bounces"};
    DebugCounter<int32_t> actor_visits{"actor_visits"};    // actors alive at each stage step
    DebugCounter<int32_t> actor_updates{"actor_updates"};  // actors awake (updated)
    DebugCounter<int32_t> actor_moves{"actor_moves"};
    DebugCounter<int64_t> step_ticks{"step_ticks"};
    DebugCounter<int64_t> visible_set_ticks{"visible_set_ticks"};
    DebugCounter<int64_t> draw_ticks{"draw_ticks"};
    DebugCounter<int32_t> particles_drawn{"particles_drawn"};  // the stage particles of the overlay's "parts"
    // "Visiblity Culling (Stage -> Broad -> Narrow)": actors reaching the draw list's view test and
    // those it accepted.
    DebugCounter<int32_t> culling_broad{"culling_broad"};
    DebugCounter<int32_t> culling_narrow{"culling_narrow"};
    // The visible actors of every actor pass (reflection and scene lists) summed.
    DebugCounter<int32_t> actors_drawn{"actors_drawn"};
    DebugCounter<int32_t> stage_actors{"stage_actors"};  // set by the overlay's draw
    DebugCounter<int32_t> cpu_skinned{kDebugCounterCpuSkinned};
    DebugCounter<int32_t> gpu_skinned{kDebugCounterGpuSkinned};
    DebugCounter<int32_t> decals{"decals"};  // attached decals drawn
    DebugCounter<int32_t> vertex_uploads{kDebugCounterVertexUploads};
    // Program update and draw around the screens (the other timings are above).
    DebugCounter<int64_t> update_ticks{"update_ticks"};
    DebugCounter<int64_t> program_draw_ticks{"program_draw_ticks"};
    // Not per frame: every stage initialisation counts one for its log line.
    DebugCounter<int32_t> stage_inits{"stage_inits"};

    static DebugStats* Get();
    // The per-frame counters and timings back to 0 (the end of every frame); stage_inits stays.
    void Reset();
};

// Resource look-ups of the key values. Bitmaps and sounds come from the service table's graphics
// and audio services; the actor-type cache and the particle library install their look-ups here.
// An installed hook answers first; a missing service reports once per kind and gives nothing.
struct WorldResourceHooks {
    vq_bitmap_t* (*get_bitmap)(const char* name);
    const char* (*bitmap_name)(const vq_bitmap_t* bitmap);
    vq_sound_t* (*get_sound)(const char* name);
    const char* (*sound_name)(const vq_sound_t* sound);
    ActorType* (*get_actor_type)(const char* name, int load);
    const char* (*actor_type_name)(const ActorType* type);
    ParticleEffect* (*get_particle_effect)(const char* name);
    const char* (*particle_effect_name)(const ParticleEffect* effect);
};
void World_SetResourceHooks(const WorldResourceHooks* hooks);
// The actor-type cache installs its two look-ups; the other hooks stay as they are.
void World_SetActorTypeHooks(ActorType* (*get)(const char* name, int load), const char* (*name)(const ActorType* type));
vq_bitmap_t* World_GetBitmap(const char* name);
const char* World_GetBitmapName(const vq_bitmap_t* bitmap);
vq_sound_t* World_GetSound(const char* name);
// A sound held by its user (a prototype's preloaded sounds): every load counts one reference, which
// World_ReleaseSound gives back. Sounds an installed hook answers belong to the hook and are not
// released.
vq_sound_t* World_LoadSound(const char* name);
void World_ReleaseSound(vq_sound_t* sound);
const char* World_GetSoundName(const vq_sound_t* sound);
ActorType* World_GetActorType(const char* name);
const char* World_GetActorTypeName(const ActorType* type);
ParticleEffect* World_GetParticleEffect(const char* name);
const char* World_GetParticleEffectName(const ParticleEffect* effect);
