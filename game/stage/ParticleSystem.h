#pragma once
// The particle system and effect library as the stage calls them. Particles come with their own
// subsystem; until then a system holds no particles and spawning makes none (reported once), while
// the callers' timing (emitter timers, steps of AdvanceEffects) runs as it will with particles.
#include <cstdint>

class ParticleEffect;
class ParticleSystem;
class StageObject;

// What an effect is spawned with.
struct ParticleSpawnRecord {
    ParticleSystem* system;
    float position[3];
    float rotation[4];  // quaternion w, x, y, z; the identity is (1, 0, 0, 0)
    float scale;
    float alpha;
    StageObject* owner;
};

class ParticleSystem {
public:
    // Advances every live particle by dt.
    void Update(float dt);
    void Draw(int pass);
    void Clear();
    int GetParticleCount() const { return 0; }
    // The largest distance from the point to a live particle plus its radius; 1 while empty.
    float GetBoundingRadius(const float point[3]) const;
    void ResizePoolsForEffect(ParticleEffect* effect, float interval);

    // Updates so far and their total time (tests and the developer overlay).
    int32_t update_count = 0;
    double updated_time = 0.0;
};

class ParticleEffectLibrary {
public:
    // Made ready at game start (the effects load on demand); the detail level goes back to high.
    static void Init();
    // 0 high, 1 medium, 2 low: how many particles the effects spawn.
    static void SetDetailLevel(int32_t level);
    static int32_t GetDetailLevel();
    // Spawns the effect into the record's system; a null effect spawns nothing.
    static void SpawnEffectWithParameters(ParticleEffect* effect, const ParticleSpawnRecord& record);
    // Spawn requests with an effect so far (tests).
    static int32_t GetSpawnCount();
    // The effect of that file through the stage's resource look-up (null when it cannot be had).
    static ParticleEffect* GetEffect(const char* name);
    // Spawns the effect into the stage's particle system at the point, unrotated, after the delay.
    static void SpawnEffect(ParticleEffect* effect, const float position[3], float delay);
};
