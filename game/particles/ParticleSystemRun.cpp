// The particle system's work: pools, spawning, the per-particle update with its trails, bounces
// and marks, drawing by pass, and the operations the world calls through ParticleSubsystem.
#include <cmath>

#include "particles/Particle.h"
#include "particles/ParticleDraw.h"
#include "particles/ParticleEffect.h"
#include "particles/ParticleEffectLibrary.h"
#include "particles/ParticleFloatingTexts.h"
#include "particles/ParticleStageDraw.h"
#include "particles/ParticlePool.h"

namespace {

// The fixed seconds of one update and what it needs of the stage, read once per update.
struct UpdateContext {
    // May be null: the ground test then uses fixed limits and the object test is skipped.
    Stage* stage;
    float seconds;
};

// Gives the slot itself, so that callers can replace the pool. The order bitmap, model, text
// matches requested_sizes.
ParticlePool** Pools(ParticleSystem* s, int i) {
    return i == 0 ? &s->bitmap_pool : i == 1 ? &s->model_pool : &s->text_pool;
}

const ParticlePool* Pool(const ParticleSystem* s, int i) {
    return i == 0 ? s->bitmap_pool : i == 1 ? s->model_pool : s->text_pool;
}

void FreePools(ParticleSystem* s) {
    for (int i = 0; i < 3; ++i) {
        ParticlePool_Destroy(*Pools(s, i));
        *Pools(s, i) = nullptr;
    }
    if (s->pools_made) Particles_UnregisterSystem(s);
    s->pools_made = false;
}

// A requested size of 0 or less leaves that pool null, so pools_made, not the pointers, tells
// whether this has run.
void MakePools(ParticleSystem* s) {
    static const int32_t kClasses[3] = {PARTICLE_CLASS_BITMAP, PARTICLE_CLASS_MODEL, PARTICLE_CLASS_TEXT};
    Particles_InstallSubsystem();
    for (int i = 0; i < 3; ++i) *Pools(s, i) = ParticlePool_Create(kClasses[i], s->requested_sizes[i]);
    s->pools_made = true;
    Particles_RegisterSystem(s);
}

void EnsurePools(ParticleSystem* s) {
    if (!s->pools_made) MakePools(s);
}

void SpawnFollowUp(ParticleEffect* effect, Particle* p, const float at[3]) {
    static const float kNoDelay = 0.0f;
    ParticleEffectLibrary::SpawnEffect(effect, p->system, at, p->rotation, &kNoDelay, nullptr, true);
}

// Mirrors the vertical speed and scales everything by the bounce factor: with 0.5, a velocity of
// (10, 0, 40) becomes (5, 0, -20).
void Bounce(Particle* p) {
    float b = p->bounce;
    p->velocity[0] *= b;
    p->velocity[1] *= b;
    p->velocity[2] *= -b;
    for (int i = 0; i < 3; ++i) p->angular_velocity[i] *= b;
}

// A missing or empty curve counts as ending at 0.
float LastKeyValue(const FloatCurve* curve) {
    return curve && curve->Count() > 0 ? (*curve)[curve->Count() - 1].value : 0.0f;
}

// The time and distance triggers are independent, and both may fire in one update. speed2 is the
// squared speed.
void UpdateTrail(Particle* p, float speed2) {
    // At most one effect per update comes from the interval. The time restarts at the current age,
    // so any overshoot is dropped, not carried over.
    if (p->trail_interval > 0.0f && p->age - p->last_trail_time >= p->trail_interval) {
        p->last_trail_time = p->age;
        SpawnFollowUp(p->trail_effect, p, p->position);
    }
    if (!(p->trail_distance > 0.0f) || !(speed2 > 0.1f)) return;
    float d[3] = {p->position[0] - p->last_trail_position[0], p->position[1] - p->last_trail_position[1],
                  p->position[2] - p->last_trail_position[2]};
    float distance = sqrtf(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // The last trail position moves only when effects are spawned, so short steps add up over
    // several updates until the distance is reached.
    if (!(distance >= p->trail_distance)) return;
    // With 10 units travelled and a trail distance of 3, steps is 3.33 and n is 3, so the effects
    // sit 3.33 apart. The limit is applied before the cast, as a huge quotient would not fit an
    // int.
    double steps = (double)distance / (double)p->trail_distance;
    // A particle's trail effects per update are bounded like its pool: no more than this many.
    int n = steps > 2048.0 ? 2048 : (int)steps;
    for (int i = 1; i <= n; ++i) {
        // Evenly spaced along the way, the last at the current position.
        float f = (float)i / (float)n;
        float at[3] = {p->last_trail_position[0] + d[0] * f, p->last_trail_position[1] + d[1] * f,
                       p->last_trail_position[2] + d[2] * f};
        // Copied rather than computed, so rounding cannot shift the last effect off the particle.
        if (i == n) {
            at[0] = p->position[0];
            at[1] = p->position[1];
            at[2] = p->position[2];
        }
        SpawnFollowUp(p->trail_effect, p, at);
    }
    for (int i = 0; i < 3; ++i) p->last_trail_position[i] = p->position[i];
}

// False when the particle died of the collision.
bool CollideWithGround(Particle* p, Stage* stage) {
    // Z grows downward here: a value above floor is below the ground, and the particle is put back
    // 0.01 above it.
    float floor = stage ? stage->GetFallDepthAt(p->position) : 0.0f;
    if (p->position[2] > floor) {
        p->position[2] = floor - 0.01f;
        // Must come before Bounce, which changes the speed being tested. Slow contacts leave no
        // mark.
        if (fabsf(p->velocity[2]) > 50.0f && (p->flags & PARTICLE_LEAVES_DECAL_ON_COLLISION)) p->LeaveGroundMark();
        Bounce(p);
        if (p->impact_effect) SpawnFollowUp(p->impact_effect, p, p->position);
        if (p->flags & PARTICLE_DIE_ON_COLLISION) {
            if (p->flags & PARTICLE_LEAVES_DECAL_ON_DEATH) p->LeaveGroundMark();
            return false;
        }
    }
    // The upper limit only turns the particle back: no mark, no impact effect and no death.
    float top = stage ? stage->GetGroundHeightAt(p->position) : -45000.0f;
    if (p->position[2] < top) {
        p->position[2] = top + 0.01f;
        Bounce(p);
    }
    return true;
}

bool CollideWithObjects(Particle* p, Stage* stage, const float before[3], float speed2) {
    if (!stage) return true;
    uint32_t mask = (p->flags & PARTICLE_COLLIDE_TO_DYNAMIC_ACTORS) ? 16u : 18u;
    // Casts along the whole step of this update, so a fast particle cannot jump over a thin
    // object. The end point already includes any correction by the ground test.
    Stage::RayCastResult hit = stage->RayCast(before, p->position, mask);
    if (!hit.hit) return true;
    if (p->impact_effect) SpawnFollowUp(p->impact_effect, p, p->position);
    if ((p->flags & PARTICLE_LEAVES_DECAL_ON_COLLISION) && speed2 > 1.0f) p->LeaveImpactDecal(hit);
    if (p->flags & PARTICLE_DIE_ON_COLLISION) {
        if (p->flags & PARTICLE_LEAVES_DECAL_ON_DEATH) p->LeaveImpactDecal(hit);
        return false;
    }
    // Reflects the velocity about the unit normal, then scales it. With normal (0, 0, -1),
    // velocity (10, 0, 40) and bounce 0.5, dot is -40 and the result is (5, 0, -20).
    const float* n = hit.normal;
    float dot = p->velocity[0] * n[0] + p->velocity[1] * n[1] + p->velocity[2] * n[2];
    for (int i = 0; i < 3; ++i) {
        // Lifted 0.1 off the surface so that the next cast does not start on it.
        p->position[i] = hit.point[i] + 0.1f * n[i];
        p->velocity[i] = (p->velocity[i] - 2.0f * dot * n[i]) * p->bounce;
        p->angular_velocity[i] *= p->bounce;
    }
    return true;
}

// One particle's update; false when it died.
bool UpdateParticle(Particle* p, const UpdateContext& context) {
    float seconds = context.seconds;
    p->age += seconds;
    // A negative age is a start delay: the particle holds its slot but neither moves nor gets
    // drawn until the age reaches 0.
    if (p->age < 0.0f) return true;
    if (p->age > p->lifetime) {
        // An immortal particle outlives its lifetime only if both its alpha and size curves end
        // above zero; otherwise it would hold a slot while invisible.
        bool lives = (p->flags & PARTICLE_IMMORTAL) && LastKeyValue(p->alpha_curve) > 0.000001f &&
                     LastKeyValue(p->size_curve) > 0.000001f;
        if (!lives) return false;
    }
    const float* gravity = p->system->gravity;
    // Dampening is the share of velocity kept per second, so the power makes it independent of the
    // update length: 0.25 over half a second keeps 0.5.
    float f = p->dampening == 1.0f ? 1.0f : powf(p->dampening, seconds);
    float g = p->gravity_factor * seconds;
    for (int i = 0; i < 3; ++i) p->velocity[i] = f * (p->velocity[i] + g * gravity[i]);
    float speed2 = p->velocity[0] * p->velocity[0] + p->velocity[1] * p->velocity[1] + p->velocity[2] * p->velocity[2];
    // Very slow particles are stopped outright. speed2 keeps its value, so the distance trail and
    // the collision tests below are skipped for them too.
    if (!(speed2 > 0.1f)) p->velocity[0] = p->velocity[1] = p->velocity[2] = 0.0f;
    float before[3] = {p->position[0], p->position[1], p->position[2]};
    for (int i = 0; i < 3; ++i) {
        p->position[i] += p->velocity[i] * seconds;
        p->rotation[i] += p->angular_velocity[i] * seconds;
    }
    // Goes past 1 for an immortal particle beyond its lifetime.
    float t = p->age / p->lifetime;
    if (p->colour_curve) EvaluateVector3Curve(p->colour_curve, t, p->colour);
    p->colour[3] = EvaluateFloatCurve(p->alpha_curve, t);
    if (p->trail_effect) UpdateTrail(p, speed2);
    if (speed2 > 0.1f) {
        if ((p->flags & PARTICLE_COLLIDE_TO_GROUND_PLANE) && !CollideWithGround(p, context.stage)) return false;
        if ((p->flags & (PARTICLE_COLLIDE_TO_STATIC_ACTORS | PARTICLE_COLLIDE_TO_DYNAMIC_ACTORS)) &&
            !CollideWithObjects(p, context.stage, before, speed2))
            return false;
    }
    p->UpdateHook(seconds);
    return true;
}

void UpdatePool(ParticlePool* pool, const UpdateContext& context) {
    if (!pool) return;
    Particle* p = pool->live_head;
    while (p) {
        // Read first, because returning p to the pool relinks its next pointer into the free list.
        // Particles spawned into this pool during the walk go in front of the head, so they wait
        // for the next update.
        Particle* next = p->next;
        if (!UpdateParticle(p, context)) {
            uint32_t f = p->flags;
            // Particles that die on collision had their mark left by the collision itself, so they
            // are left out here; if one dies of age instead, it leaves none.
            if ((f & PARTICLE_COLLIDE_TO_GROUND_PLANE) && (f & PARTICLE_LEAVES_DECAL_ON_DEATH) &&
                !(f & PARTICLE_DIE_ON_COLLISION))
                p->LeaveGroundMark();
            // Spawned before the release, while the particle's position, rotation and system still
            // hold. Its slot is still taken at this point, so in a full pool the death effect
            // cannot reuse it.
            if (p->death_effect) SpawnFollowUp(p->death_effect, p, p->position);
            p->Release();
            ParticlePool_Return(pool, p);
        }
        p = next;
    }
}

void DrawPool(ParticlePool* pool, int pass) {
    if (!pool || !pool->live_head) return;
    // A pool holds a single class, so its first live particle answers for all of them, and
    // BeginDraw runs once per pool and pass.
    if (!pool->live_head->IsDrawnInPass(pass)) return;
    pool->live_head->BeginDraw(pass);
    for (Particle* p = pool->live_head; p; p = p->next)
        if (!(p->age < 0.0f)) p->Draw(pass);
}

void OpUpdate(ParticleSystem* s, float seconds) {
    Particles_RefreshDrawContext();
    UpdateContext context = {Stage::Get(), seconds};
    // Only the stage's main system turns pending texts into particles. Doing it before the pools
    // are updated gives new texts their first step in this same update.
    if (context.stage && s == &context.stage->particles) Particles_SpawnFloatingTexts(s);
    UpdatePool(s->bitmap_pool, context);
    UpdatePool(s->model_pool, context);
    UpdatePool(s->text_pool, context);
}

void OpDraw(ParticleSystem* s, int pass) {
    Particles_RefreshDrawContext();
    Stage* stage = Stage::Get();
    // The camera is copied into the system for its particles to draw by. Without a stage the
    // previous values stay.
    if (stage) {
        float up[3];
        stage->view_camera.GetRightVector(s->camera_right);
        stage->view_camera.GetUpVector(up);
        for (int i = 0; i < 3; ++i) s->camera_down[i] = -up[i];
        stage->view_camera.GetForwardVector(s->camera_forward);
        const float* eye = stage->view_camera.GetPosition();
        for (int i = 0; i < 3; ++i) s->camera_position[i] = eye[i];
    }
    // Without batchers, models and then bitmaps are offered every pass, and the particles decide
    // through IsDrawnInPass. With them, models go only in pass 0 and bitmaps only in pass 1.
    if (!Particles_GetDrawContext().use_model_batchers) {
        DrawPool(s->model_pool, pass);
        DrawPool(s->bitmap_pool, pass);
    } else if (pass == 0) {
        DrawPool(s->model_pool, pass);
    } else if (pass == 1) {
        DrawPool(s->bitmap_pool, pass);
    }
    DrawPool(s->text_pool, pass);
}

void OpClear(ParticleSystem* s) {
    for (int i = 0; i < 3; ++i)
        if (*Pools(s, i)) ParticlePool_Reset(*Pools(s, i));
}

int32_t OpCount(const ParticleSystem* s) {
    int32_t n = 0;
    for (int i = 0; i < 3; ++i)
        if (Pool(s, i)) n += Pool(s, i)->live_count;
    return n;
}

// Finds the farthest reach of a live particle from the point: one 5 units away with radius 2 gives
// 7. Delayed particles count too. An existing pool gives at least 1, even when empty; 0 means
// there are no pools.
float OpBoundingRadius(const ParticleSystem* s, const float point[3]) {
    float best = 0.0f;
    for (int i = 0; i < 3; ++i) {
        const ParticlePool* pool = Pool(s, i);
        if (!pool) continue;
        float r = 1.0f;
        for (const Particle* p = pool->live_head; p; p = p->next) {
            float d[3] = {p->position[0] - point[0], p->position[1] - point[1], p->position[2] - point[2]};
            float reach = sqrtf(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) + p->GetRadius();
            if (reach > r) r = reach;
        }
        if (r > best) best = r;
    }
    return best;
}

void OpResizeForEffect(ParticleSystem* s, ParticleEffect* effect, float interval) {
    if (!effect) {
        s->SetPoolSizes(1, 1, 1);
        return;
    }
    // Indexed by class code, 1 to 3, so entry 0 goes unread.
    int32_t counts[4];
    effect->EstimateParticleCounts(&interval, counts);
    s->SetPoolSizes(counts[PARTICLE_CLASS_BITMAP], counts[PARTICLE_CLASS_MODEL], counts[PARTICLE_CLASS_TEXT]);
}

// The member pointer and T must name the same class, as the cast is unchecked. Callers refresh the
// draw context first, since the spawn switch is read from it, and fill in the fields of their
// class afterwards.
template <class T>
T* Take(ParticleSystem* s, ParticlePool* ParticleSystem::*which, const float p[3], const float v[3], float life) {
    ParticlePool* pool = s->*which;
    if (!pool || !Particles_GetDrawContext().spawn_particles) return nullptr;
    Particle* particle = ParticlePool_Take(pool);
    if (!particle) return nullptr;
    particle->Init(s, p, v, life);
    return static_cast<T*>(particle);
}

}  // namespace

// Destroys the old pools with their live particles, without death effects, so no particle pointer
// may be kept across this call. The sizes are stored because EnsurePools builds from them after
// the pools have been freed.
void ParticleSystem::SetPoolSizes(int32_t bitmaps, int32_t models, int32_t texts) {
    FreePools(this);
    requested_sizes[0] = bitmaps;
    requested_sizes[1] = models;
    requested_sizes[2] = texts;
    MakePools(this);
}

BitmapParticle* ParticleSystem::SpawnBitmapParticle(float lifetime, vq_bitmap_t* bitmap, float x, float y, float z,
                                                    float vx, float vy, float vz) {
    // Tested before EnsurePools, so a spawn without a bitmap does not cause the pools to be
    // allocated.
    if (!bitmap) return nullptr;
    EnsurePools(this);
    Particles_RefreshDrawContext();
    const float p[3] = {x, y, z}, v[3] = {vx, vy, vz};
    BitmapParticle* particle = Take<BitmapParticle>(this, &ParticleSystem::bitmap_pool, p, v, lifetime);
    if (!particle) return nullptr;
    particle->bitmap = bitmap;
    // Set on every spawn because the slot may have served an earlier particle.
    particle->stretch_length = 0.0f;
    particle->blend_mode = 1;
    return particle;
}

ModelParticle* ParticleSystem::SpawnModelParticle(float lifetime, Model* model, float x, float y, float z, float vx,
                                                  float vy, float vz) {
    if (!model) return nullptr;
    EnsurePools(this);
    Particles_RefreshDrawContext();
    const float p[3] = {x, y, z}, v[3] = {vx, vy, vz};
    ModelParticle* particle = Take<ModelParticle>(this, &ParticleSystem::model_pool, p, v, lifetime);
    if (!particle) return nullptr;
    particle->SetModel(model);
    return particle;
}

TextParticle* ParticleSystem::SpawnTextParticle(float lifetime, vq_font_t* font, const char* text, float x, float y,
                                                float z, float vx, float vy, float vz) {
    if (!font || !text) return nullptr;
    EnsurePools(this);
    Particles_RefreshDrawContext();
    const float p[3] = {x, y, z}, v[3] = {vx, vy, vz};
    TextParticle* particle = Take<TextParticle>(this, &ParticleSystem::text_pool, p, v, lifetime);
    if (!particle) return nullptr;
    particle->font = font;
    particle->text.Set(text);
    return particle;
}

// Fills one shared table and returns the same address each time, so a later call replaces the
// three functions passed in for everyone holding it.
const ParticleSubsystem* Particles_GetSubsystemOperations(ParticleEffect* (*getEffect)(const char*),
                                                          const char* (*effectName)(const ParticleEffect*),
                                                          void (*spawn)(ParticleEffect*,
                                                                        const ParticleEffectSpawnParameters*)) {
    static ParticleSubsystem s_ops;
    s_ops.free_pools = FreePools;
    s_ops.update = OpUpdate;
    s_ops.draw = OpDraw;
    s_ops.clear = OpClear;
    s_ops.count = OpCount;
    s_ops.bounding_radius = OpBoundingRadius;
    s_ops.resize_for_effect = OpResizeForEffect;
    s_ops.spawn = spawn;
    s_ops.get_effect = getEffect;
    s_ops.effect_name = effectName;
    s_ops.draw_stage = Particles_DrawStage;
    s_ops.stage_freed = Particles_OnStageFreed;
    return &s_ops;
}
