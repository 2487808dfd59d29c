#pragma once
// Blood and spark particles: the two makers and the cone burst an attack's hit throws at the actor
// it reaches. Everything goes into the stage's main particle system; nothing runs with "no_blood".
#include <cstdint>

#include "actors/CombatServices.h"

class Actor;
class BitmapParticle;
struct vq_bitmap_t;

class ParticleMaker {
public:
    virtual ~ParticleMaker() {}
    virtual void LoadAssets() {}
    virtual BitmapParticle* Emit(const float position[3], const float velocity[3], float size) = 0;
    virtual BitmapParticle* EmitBurstParticle(const float position[3], const float velocity[3], float size) {
        return Emit(position, velocity, size);
    }
    virtual BitmapParticle* EmitFlash(const float position[3]) { return nullptr; }
};

// Drops that fall, die at their first collision and leave a splat.
class BloodParticleMaker : public ParticleMaker {
public:
    void LoadAssets() override;
    BitmapParticle* Emit(const float position[3], const float velocity[3], float size) override;
    uint32_t collideWithActors = 1;
    vq_bitmap_t* bitmap = nullptr;
};

// Short additive lines that bounce, and a flare at the burst's centre.
class SparkParticleMaker : public ParticleMaker {
public:
    void LoadAssets() override;
    BitmapParticle* Emit(const float position[3], const float velocity[3], float size) override;
    BitmapParticle* EmitFlash(const float position[3]) override;
    uint32_t collideWithActors = 1;
};

// The game's gib system as far as hits go; gibs and death effects are not available yet.
class ParticleGibSystem : public GibSystem {
public:
    // Reads the settings the game passes (PARTICLES_COLLIDE_TO_ACTORS, PARTICLES_NUM_MULTIPLIER),
    // loads the makers' bitmaps and installs this system for the combat code.
    void Init(bool collideWithActors, float countMultiplier);
    void Shutdown();
    void EmitHitParticles(Actor* attacker, Actor* victim) override;
    void SpawnDeathEffects(Actor* actor) override;
    // count particles in a cone of half-angle spread about the direction angle.
    void EmitBurst(const float position[3], int count, ParticleMaker* maker, float direction, float spread);
    // The particles of a hit of the amount: the first burst (second = false) or the second.
    static int HitBurstCount(float amount, bool second, bool extraGore, int detailLevel);

    BloodParticleMaker blood;
    SparkParticleMaker sparks;
    uint32_t collideWithActors = 1;
    float countMultiplier = 1.0f;
};

// The one game-wide instance.
ParticleGibSystem* ParticleGibSystem_Get();
