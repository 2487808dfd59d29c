#pragma once
// The particle system and the effect library as the world sees them. The stage and every emitter
// hold a ParticleSystem by value; its pools, particles and effects are game_particles', which
// installs its operations (ParticleSubsystem) when the library is initialised. Until then a system
// holds no particles and spawning makes none (reported once), while the callers' timing (emitter
// timers, the steps of AdvanceEffects) runs as it will with particles.
#include <cstdint>

class ParticleEffect;
class ParticleSystem;
class BitmapParticle;
class ModelParticle;
class TextParticle;
class Model;
class Stage;
struct ParticlePool;
struct vq_bitmap_t;
struct vq_font_t;

// The record one emission of an effect works from.
struct ParticleEffectSpawnParameters {
    ParticleSystem* particle_system;
    float position[3];
    float rotation[4];  // unit quaternion w, x, y, z; the identity is (1, 0, 0, 0)
    float scale;
    float alpha;
    void* owner;  // handed with the emission sound to the stage; may be null
    bool play_sound;
    float delay;  // seconds subtracted from the age of every particle of the emission
};

class ParticleSystem {
public:
    // Default pools: 1024 bitmap, 256 model and 64 text particles.
    ParticleSystem();
    ParticleSystem(int32_t bitmaps, int32_t models, int32_t texts);
    ~ParticleSystem();
    ParticleSystem(const ParticleSystem&) = delete;
    ParticleSystem& operator=(const ParticleSystem&) = delete;

    // A fresh system of those pool sizes: particles dropped, gravity, volume and transform back.
    void Reset(int32_t bitmaps, int32_t models, int32_t texts);

    // Frees the pools and makes new ones; a size of 0 or less leaves that pool absent. Live
    // particles are dropped without their death handling.
    void SetPoolSizes(int32_t bitmaps, int32_t models, int32_t texts);
    // Pools as large as the effect keeps alive when spawned every interval; (1, 1, 1) without one.
    void ResizePoolsForEffect(ParticleEffect* effect, float interval);

    // A particle from the free list, or null (no resource, no pool, a full pool, spawning off).
    BitmapParticle* SpawnBitmapParticle(float lifetime, vq_bitmap_t* bitmap, float x, float y, float z, float vx,
                                        float vy, float vz);
    ModelParticle* SpawnModelParticle(float lifetime, Model* model, float x, float y, float z, float vx, float vy,
                                      float vz);
    TextParticle* SpawnTextParticle(float lifetime, vq_font_t* font, const char* text, float x, float y, float z,
                                    float vx, float vy, float vz);

    // Advances every live particle by the seconds.
    void Update(float seconds);
    // Pass 0 the stage's opaque particle pass, 1 its transparent one.
    void Draw(int pass);
    // Every particle back to the free lists, without death handling.
    void Clear();
    int32_t GetParticleCount() const;
    // The radius of a sphere around the point holding every live particle: 1 for present but empty
    // pools, 0 without pools.
    float GetBoundingRadius(const float point[3]) const;

    float gravity[3];
    float camera_right[3];
    float camera_down[3];  // the negated up axis
    float camera_forward[3];
    float camera_position[3];
    float sound_volume;
    float transform[16];
    uint8_t apply_transform;
    ParticlePool* bitmap_pool;
    ParticlePool* model_pool;
    ParticlePool* text_pool;
    // Sizes asked for before the particle library was there; its first spawn makes the pools.
    int32_t requested_sizes[3];
    bool pools_made;

    // Updates so far and their total time (tests and the developer overlay).
    int32_t update_count = 0;
    double updated_time = 0.0;

private:
    void InitFields(int32_t bitmaps, int32_t models, int32_t texts);
};

// The operations game_particles installs (ParticleEffectLibrary::Init). Each slot may be called
// from the main thread only, except get_effect and effect_name (loading threads too).
struct ParticleSubsystem {
    void (*free_pools)(ParticleSystem* system);
    void (*update)(ParticleSystem* system, float seconds);
    void (*draw)(ParticleSystem* system, int pass);
    void (*clear)(ParticleSystem* system);
    int32_t (*count)(const ParticleSystem* system);
    float (*bounding_radius)(const ParticleSystem* system, const float point[3]);
    void (*resize_for_effect)(ParticleSystem* system, ParticleEffect* effect, float interval);
    void (*spawn)(ParticleEffect* effect, const ParticleEffectSpawnParameters* record);
    ParticleEffect* (*get_effect)(const char* name);
    const char* (*effect_name)(const ParticleEffect* effect);
    // The stage's particle passes: the main system, the emitters in view, the model particle
    // batches and the particle bitmap batches (StageWorldRenderer::DrawParticles).
    void (*draw_stage)(Stage* stage);
    // The stage is freed: batches that name its models' materials go.
    void (*stage_freed)(Stage* stage);
};
void World_SetParticleSubsystem(const ParticleSubsystem* subsystem);
const ParticleSubsystem* World_GetParticleSubsystem();

// The visual generator: glibc's rand() algorithm on a state of its own, so that what is drawn never
// moves the gameplay generator. The stage seeds it from the gameplay generator when play starts.
void World_SeedVisualRandom(uint32_t seed);
// 0 .. 2^31 - 1, as rand().
int32_t World_VisualRandom();

// 0 DEFAULT (full detail), 1 MEDIUM, 2 LOW.
enum ParticleDetailLevel { PARTICLE_DETAIL_DEFAULT = 0, PARTICLE_DETAIL_MEDIUM = 1, PARTICLE_DETAIL_LOW = 2 };

class ParticleEffectLibrary {
public:
    // The detail level back to DEFAULT, the particle operations installed and, in developer mode,
    // the parameter help file written (game_particles).
    static void Init();
    // Stored as given; spawning starts at this level and steps toward DEFAULT.
    static void SetDetailLevel(int32_t level);
    static int32_t GetDetailLevel();
    // The cached effect of that file, loaded on first use (a missing file gives an effect that
    // spawns nothing).
    static ParticleEffect* GetEffect(const char* name);
    // The cache's look-up behind GetEffect once the library is installed (game_particles).
    static ParticleEffect* GetEffectFromCache(const char* name);
    // A new effect of one default component, cached without looking for the name (game_particles).
    static ParticleEffect* CreateEffect(const char* name);
    // Spawns the effect into the record's system; a null effect spawns nothing.
    static void SpawnEffectWithParameters(ParticleEffect* effect, const ParticleEffectSpawnParameters& record);
    // Spawns the effect with the rotation of the angles (radians about x, y, z) (game_particles).
    static void SpawnEffect(ParticleEffect* effect, ParticleSystem* system, const float position[3],
                            const float angles[3], const float* delay, void* owner, bool playSound);
    // Into the stage's main system at the point, unrotated, after the delay, with its sound.
    static void SpawnEffect(ParticleEffect* effect, const float position[3], float delay);
    // Every cached effect read again from its file, pointers kept (game_particles).
    static void ReloadAll();
    // Spawn requests with an effect so far (tests).
    static int32_t GetSpawnCount();
};
