// Particle emitters: a timer that emits the effect every interval, the pre-run at play start and
// the stage's advance of its own particle system.
#include <cmath>
#include <cstdlib>

#include "core/CoreServices.h"
#include "core/Log.h"
#include "stage/Stage.h"

// Resolves the effect name on first use and keeps the handle, so Emit and the stage's loops can
// call this freely. The lookup runs again only when the name differs from resolved_effect_. That
// name is recorded before the lookup, so a null result is remembered too and is not looked up
// again until SetEffect clears it. An emitter with no name returns null whatever handle it held
// before.
ParticleEffect* StageParticleEmitter::GetEffect() {
    if (effect.IsEmpty()) return nullptr;
    if (!(resolved_effect_ == effect.Get())) {
        resolved_effect_.Set(effect.Get());
        effect_handle_ = World_GetParticleEffect(effect.Get());
        // The pools depend on both the effect and the interval, so SetEmitInterval repeats this
        // call when the interval changes.
        particles.ResizePoolsForEffect(effect_handle_, emit_interval);
    }
    return effect_handle_;
}

void StageParticleEmitter::SetEffect(const char* file) {
    effect.Set(file && *file ? file : nullptr);
    // Forgetting the resolved name forces a new lookup even when the same name is set again.
    resolved_effect_.Clear();
    effect_handle_ = nullptr;
    GetEffect();
}

void StageParticleEmitter::SetEmitInterval(float seconds) {
    // A non-positive interval would emit on every update forever.
    if (!(seconds > 0.0f) || seconds == emit_interval) return;
    emit_interval = seconds;
    particles.ResizePoolsForEffect(GetEffect(), emit_interval);
}

void StageParticleEmitter::Emit() {
    ParticleEffect* handle = GetEffect();
    // A negative limit means no limit and 0 means no emission. With a limit of 3, calls at counts
    // 0, 1 and 2 emit and the next one returns. An unresolved effect leaves the count unchanged.
    if (!handle || (number_of_times_to_emit >= 0 && emit_count >= number_of_times_to_emit)) return;
    ++emit_count;
    const TransformNode& node = transform.node;
    // Half angles for a quaternion. X and Y are negated and Z is not, so the three signs must stay
    // as they are.
    float sx = sinf(-node.rotation[0] * 0.5f), cx = cosf(-node.rotation[0] * 0.5f);
    float sy = sinf(-node.rotation[1] * 0.5f), cy = cosf(-node.rotation[1] * 0.5f);
    float sz = sinf(node.rotation[2] * 0.5f), cz = cosf(node.rotation[2] * 0.5f);
    ParticleEffectSpawnParameters record;
    // The effect spawns into the emitter's own system, the one that Update advances and Clear
    // empties.
    record.particle_system = &particles;
    GetWorldPosition(record.position);
    // Product of the X, Y and Z rotations in that order, scalar part first: a node without
    // rotation gives 1, 0, 0, 0.
    record.rotation[0] = cx * cy * cz - sx * sy * sz;
    record.rotation[1] = sx * cy * cz + cx * sy * sz;
    record.rotation[2] = cx * sy * cz - sx * cy * sz;
    record.rotation[3] = sx * sy * cz + cx * cy * sz;
    record.scale = node.GetWorldScale();
    record.alpha = particle_spawn_alpha;
    record.owner = nullptr;
    record.play_sound = true;
    record.delay = 0.0f;
    ParticleEffectLibrary::SpawnEffectWithParameters(handle, record);
}

void StageParticleEmitter::RefreshVisualRadius() {
    float p[3];
    GetWorldPosition(p);
    visual_radius = particles.GetBoundingRadius(p);
}

void StageParticleEmitter::Update(float dt) {
    emit_timer += dt;
    if (emit_timer >= emit_interval) {
        // One call emits at most once and carries the remainder over. With an interval of 1.0, a
        // timer at 0.9 and a dt of 0.3, it emits and leaves 0.2. Emitting before the particle
        // update lets the new effect advance by dt in the same call.
        emit_timer -= emit_interval;
        Emit();
    }
    particles.Update(dt);
    RefreshVisualRadius();
}

void StageParticleEmitter::Restart() {
    // The fixed seed restarts the visual random sequence at the same point for each restart. The
    // five updates below then run 2.5 seconds.
    World_SeedVisualRandom(5);
    emit_count = 0;
    particles.Clear();
    for (int i = 0; i < 5; ++i) Update(0.5f);
}

void StageParticleEmitter::OnTransformChanged() {
    StageObject::OnTransformChanged();
    // Only an open editor replays the effect at the new place; otherwise existing particles are
    // kept when the emitter moves.
    if (stage && stage->editor_open) Restart();
}

void StageParticleEmitter::UpdateBoundingBox() {
    transform.node.GetWorldPosition(bounds.centre);
    float extent = particles.GetBoundingRadius(bounds.centre);
    bounds.extent = extent;
    for (int i = 0; i < 3; ++i) {
        bounds.min[i] = bounds.centre[i] - extent;
        bounds.max[i] = bounds.centre[i] + extent;
    }
}

void StageParticleEmitter::Release() {
    StageObject::Release();
    particles.Clear();
}

void StageParticleEmitter::CopyFrom(const StageObject* other) {
    StageObject::CopyFrom(other);
    // The kind is checked before the cast, so another kind of object hands over only its base
    // fields.
    if (!other || other->kind != STAGE_OBJECT_PARTICLE_EMITTER) return;
    const StageParticleEmitter* source = static_cast<const StageParticleEmitter*>(other);
    emit_interval = source->emit_interval;
    number_of_times_to_emit = source->number_of_times_to_emit;
    particle_spawn_alpha = source->particle_spawn_alpha;
    // Must follow the interval copy, because resolving the effect sizes the pools with
    // emit_interval.
    SetEffect(source->effect.Get());
}

void Stage::PrepareParticleEmitters() {
    uint32_t start = VQ_GetTime();
    const nArray<StageObject*>& emitters = kind_lists[STAGE_OBJECT_PARTICLE_EMITTER];
    for (int i = 0; i < emitters.Count(); ++i) {
        StageParticleEmitter* emitter = static_cast<StageParticleEmitter*>(emitters[i]);
        if (!emitter->GetEffect()) continue;
        // A random phase, so that emitters of one effect do not pulse together.
        emitter->emit_timer = emitter->emit_interval * (float)rand() / 2147483647.0f + 0.1f;
        if (emitter->emit_timer >= emitter->emit_interval) {
            emitter->emit_timer -= emitter->emit_interval;
            emitter->Emit();
        }
        // Together with the emission above and the update below, this matches ten calls of
        // Update(0.1f), so play starts with one second of particles already simulated.
        for (int round = 0; round < 9; ++round) {
            emitter->particles.Update(0.1f);
            emitter->RefreshVisualRadius();
            emitter->emit_timer += 0.1f;
            if (emitter->emit_timer >= emitter->emit_interval) {
                emitter->emit_timer -= emitter->emit_interval;
                emitter->Emit();
            }
        }
        emitter->particles.Update(0.1f);
        emitter->RefreshVisualRadius();
    }
    VQ_Print("Preparing particle emitters took %d msecs", (int)(VQ_GetTime() - start));
}

void Stage::UpdateParticleEmittersInView(float dt) {
    if (!EngineSettings::GetBool("draw_particles")) return;
    const nArray<StageObject*>& emitters = kind_lists[STAGE_OBJECT_PARTICLE_EMITTER];
    for (int i = 0; i < emitters.Count(); ++i) {
        StageParticleEmitter* emitter = static_cast<StageParticleEmitter*>(emitters[i]);
        if (!emitter->GetEffect()) continue;
        float p[3];
        emitter->GetWorldPosition(p);
        // An emitter out of view stands still: neither its timer nor its particles advance, and
        // its visual radius keeps the last value. The factor 1.3 widens the sphere, so a radius of
        // 10 is tested as 13.
        if (view_camera.IsSphereInView(p, emitter->visual_radius * 1.3f)) emitter->Update(dt);
    }
}

int Stage::AdvanceEffects(float seconds) {
    if (!(seconds > 0.0f)) return 0;
    // Steps last about half a second: 3.3 seconds give 6 steps of 0.55. Below 0.5 seconds n is 0,
    // so the loop and its division are skipped and 0 is returned.
    int n = (int)(seconds * 2.0f);
    for (int i = 0; i < n; ++i) particles.Update(seconds / (float)n);
    return n;
}
