/*
 * Makes the blood and spark particles of hits and holds the gib system's setup and shutdown.
 * EmitHitParticles turns the last damage stored on the target into a direction, a count and a
 * maker, and EmitBurst spreads that many particles around the direction and hands each to the
 * maker. Init must run before blood is emitted, because it loads the bitmap and passes the
 * collision setting to both makers; it also installs the system for other code to find.
 */
#include "particles/GibParticles.h"

#include <atomic>
#include <cmath>

#include "actors/Actor.h"
#include "actors/CindervaleActorAttributesData.h"
#include "core/Log.h"
#include "particles/Particle.h"
#include "render/RenderSettings.h"
#include "stage/BlendMode.h"
#include "stage/ParticleSystem.h"
#include "stage/Stage.h"
#include "stage/WorldServices.h"

namespace {

const float kPi = 3.14159265358979f;

ParticleGibSystem s_gibs;

// A fresh value in [0, 1) from the visual generator.
float U() { return (float)((double)World_VisualRandom() / 2147483648.0); }

ParticleSystem* MainSystem() {
    Stage* stage = Stage::Get();
    return stage ? &stage->particles : nullptr;
}

}  // namespace

ParticleGibSystem* ParticleGibSystem_Get() { return &s_gibs; }

// ---- makers ----

void BloodParticleMaker::LoadAssets() { bitmap = World_GetBitmap("blood/blood-drop2-01.png"); }

// Flies at 0.6 of the given velocity and lives between 1.2 and 2.4. Returns null when there is no
// stage or the particle could not be made.
BitmapParticle* BloodParticleMaker::Emit(const float p[3], const float v[3], float size) {
    ParticleSystem* system = MainSystem();
    if (!system) return nullptr;
    float lifetime = 1.2f + 1.2f * U();
    BitmapParticle* particle =
        system->SpawnBitmapParticle(lifetime, bitmap, p[0], p[1], p[2], v[0] * 0.6f, v[1] * 0.6f, v[2] * 0.6f);
    if (!particle) return nullptr;
    particle->size = size;
    particle->decal_bitmap = bitmap;
    particle->gravity_factor = 0.4f;
    particle->flags = PARTICLE_IS_LIT | PARTICLE_COLLIDE_TO_GROUND_PLANE | PARTICLE_LEAVES_DECAL_ON_DEATH |
                      PARTICLE_DIE_ON_COLLISION | (collideWithActors ? PARTICLE_COLLIDE_TO_STATIC_ACTORS : 0u);
    return particle;
}

void SparkParticleMaker::LoadAssets() {}

BitmapParticle* SparkParticleMaker::Emit(const float p[3], const float v[3], float size) {
    ParticleSystem* system = MainSystem();
    if (!system) return nullptr;
    float lifetime = 0.13f + 0.09f * U();
    BitmapParticle* particle = system->SpawnBitmapParticle(lifetime, World_GetBitmap("fxs/sparkline.png"), p[0], p[1],
                                                           p[2], v[0] * 2.0f, v[1] * 2.0f, v[2] * 2.0f);
    if (!particle) return nullptr;
    particle->size = 2.5f * size;
    particle->rotation[0] = particle->rotation[1] = 0.0f;
    // Turns the streak to lie along its flight: a velocity along x gives a quarter turn, one along
    // y gives 0.
    particle->rotation[2] = kPi / 2 - atan2f(v[1], v[0]);
    particle->blend_mode = VQ_BLEND_ADDITIVE;
    particle->gravity_factor = 0.4f;
    particle->flags = PARTICLE_COLLIDE_TO_GROUND_PLANE | (collideWithActors ? PARTICLE_COLLIDE_TO_STATIC_ACTORS : 0u);
    return particle;
}

// One very short flare at the point of impact; EmitBurst asks for it once per burst.
BitmapParticle* SparkParticleMaker::EmitFlash(const float p[3]) {
    ParticleSystem* system = MainSystem();
    if (!system) return nullptr;
    float lifetime = 0.02f + 0.02f * U();
    BitmapParticle* particle =
        system->SpawnBitmapParticle(lifetime, World_GetBitmap("fxs/flare.png"), p[0], p[1], p[2], 0, 0, 0);
    if (particle) particle->blend_mode = VQ_BLEND_ADDITIVE;
    return particle;
}

// ---- the gib system ----

ParticleGibSystem::ParticleGibSystem() {
    shardSizeCurve.Add({0.0f, 1.0f});
    shardSizeCurve.Add({1.0f, 0.95f});
    shardAlphaCurve.Add({0.0f, 0.8f});
    shardAlphaCurve.Add({1.0f, 0.0f});
}

ParticleGibSystem::~ParticleGibSystem() {
    // Uninstalled first, so the system can no longer be found while its lists are being deleted.
    Shutdown();
    Clear();
}

void ParticleGibSystem::Init(bool collide, float multiplier) {
    collideWithActors = collide ? 1 : 0;
    // A settings file could ask for any multiple of the gibs: kept within 0..16.
    countMultiplier =
        std::isfinite(multiplier) ? (multiplier < 0.0f ? 0.0f : (multiplier > 16.0f ? 16.0f : multiplier)) : 1.0f;
    // The makers keep copies of the setting, so a later change to the system's own value does not
    // reach them.
    blood.collideWithActors = sparks.collideWithActors = collideWithActors;
    blood.LoadAssets();
    sparks.LoadAssets();
    GibSystem::Install(this);
}

void ParticleGibSystem::Shutdown() {
    // Leaves a different system that was installed in the meantime untouched.
    if (GibSystem::Get() == this) GibSystem::Install(nullptr);
}

void ParticleGibSystem::EmitBurst(const float position[3], int count, ParticleMaker* maker, float d, float s) {
    if (!maker || EngineSettings::GetBool("no_blood")) return;
    bool gore = EngineSettings::GetBool("extra_blood_and_gore");
    // Integer division: up to 99 particles keep a base size of 1, 100 give 2 and 150 give 3.
    float base = (float)(count / 50 > 1 ? count / 50 : 1);
    if (gore) base *= 1.2f;
    // Comes before the count check, so a burst of zero particles still asks for its flash.
    maker->EmitFlash(position);
    if (count < 1) return;
    float speed = gore ? 432.00003f : 360.0f;
    float beta = d + kPi / 2;
    for (int i = 0; i < count; ++i) {
        float r = U();
        float a = -s + 2.0f * s * U();
        float b = 2.0f * kPi * U();
        // The main part lies along the burst direction and a pushes sideways by an amount that b
        // turns around it. A larger spread therefore makes a wider cone.
        float v[3] = {sinf(beta) * fabsf(cosf(a)) + a * cosf(b) * cosf(beta),
                      cosf(beta) * fabsf(cosf(a)) - a * cosf(b) * sinf(beta), a * sinf(b)};
        float length = sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        if (length != 0.0f)
            for (float& c : v) c /= length;
        float size = base * (0.1f + 0.3f * r);
        // Speed carries over from one particle to the next, so later ones fly slower: 360 with a
        // size of 0.2 drops to 320. It does not go below 50.
        speed = speed - 200.0f * size > 50.0f ? speed - 200.0f * size : 50.0f;
        float total = speed + 200.0f * U();
        float velocity[3] = {-v[0] * total, -v[1] * total, -v[2] * total};
        maker->EmitBurstParticle(position, velocity, size);
    }
}

int ParticleGibSystem::HitBurstCount(float amount, bool second, bool gore, int detail) {
    if (!std::isfinite(amount)) return 0;
    float limit = second ? 30.0f : 15.0f;
    float raw = amount + (second ? 15.0f : 5.0f);
    // Compared before the cast, so a huge amount never reaches the conversion to int. An amount of
    // 8 gives 13 for the first burst and 23 for the second; 12 gives 15, the first one's limit.
    int count = raw < limit ? (int)raw : (int)limit;
    if (gore) count += 10;
    if (detail == PARTICLE_DETAIL_MEDIUM || detail == PARTICLE_DETAIL_LOW) {
        count = (int)((float)count * (detail == PARTICLE_DETAIL_MEDIUM ? 0.6f : 0.2f));
        if (count < 1) count = 1;
    }
    return count;
}

void ParticleGibSystem::EmitHitParticles(Actor* attacker, Actor* target) {
    if (!attacker || !target || EngineSettings::GetBool("no_blood")) return;
    CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(target);
    if (!attributes) return;
    float amount = attributes->last_attacker.damage;
    // A hit of no amount (or none that is a number) makes no particles.
    if (amount == 0.0f || !std::isfinite(amount)) return;
    float a[3], t[3];
    attacker->GetWorldPosition(a);
    target->GetWorldPosition(t);
    float centre[3] = {(a[0] + t[0]) * 0.5f, (a[1] + t[1]) * 0.5f, (a[2] + t[2]) * 0.5f};
    const float* dir = attributes->last_attacker.direction;
    // The y sign is flipped to match EmitBurst, which undoes it. The first burst then flies back
    // against the damage direction, and the second, half a turn on, flies along it.
    float d = atan2f(-dir[1], dir[0]);
    float health = target->hitPoints, maximum = target->parameters.hit_points;
    // Health of zero or less gives a ratio of 0, but the fraction is then under 0.08 and the
    // second burst still follows.
    float ratio = health > 0.0f ? amount / health : 0.0f;
    float fraction = maximum > 0.0f ? health / maximum : 0.0f;
    ParticleMaker* maker = nullptr;
    if (attributes->actor_class == ACTOR_CLASS_ORGANIC)
        maker = &blood;
    else if (attributes->actor_class == ACTOR_CLASS_ROBOTIC)
        maker = &sparks;
    if (!maker) return;
    bool gore = EngineSettings::GetBool("extra_blood_and_gore");
    int detail = ParticleEffectLibrary::GetDetailLevel();
    float spread = 0.2f + 0.2f * U();
    if (gore) spread *= 1.2f;
    EmitBurst(centre, HitBurstCount(amount, false, gore, detail), maker, d, spread);
    // With a maximum of 100, the second burst comes at a health of 7, or at 50 when the damage was
    // 46, a ratio of 0.92.
    if (ratio > 0.9f || fraction < 0.08f)
        EmitBurst(centre, HitBurstCount(amount, true, gore, detail), maker, d + kPi, 1.0f);
}
