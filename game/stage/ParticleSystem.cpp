#include "stage/ParticleSystem.h"

#include <atomic>

#include "core/Log.h"
#include "stage/Stage.h"
#include "stage/WorldServices.h"

namespace {
std::atomic<bool> s_reported{false};
std::atomic<int32_t> s_spawns{0};
std::atomic<int32_t> s_detailLevel{0};

void ReportOnce() {
    if (!s_reported.exchange(true)) VQ_Log(1, "Particles are not available yet: effects spawn no particles.");
}
}  // namespace

void ParticleSystem::Update(float dt) {
    ++update_count;
    updated_time += dt;
}

void ParticleSystem::Draw(int pass) { (void)pass; }

void ParticleSystem::Clear() {}

float ParticleSystem::GetBoundingRadius(const float point[3]) const {
    (void)point;
    return 1.0f;
}

void ParticleSystem::ResizePoolsForEffect(ParticleEffect* effect, float interval) {
    (void)effect;
    (void)interval;
}

void ParticleEffectLibrary::SpawnEffectWithParameters(ParticleEffect* effect, const ParticleSpawnRecord& record) {
    (void)record;
    if (!effect) return;
    ++s_spawns;
    ReportOnce();
}

void ParticleEffectLibrary::Init() { s_detailLevel = 0; }
void ParticleEffectLibrary::SetDetailLevel(int32_t level) { s_detailLevel = level; }
int32_t ParticleEffectLibrary::GetDetailLevel() { return s_detailLevel; }

int32_t ParticleEffectLibrary::GetSpawnCount() { return s_spawns.load(); }

ParticleEffect* ParticleEffectLibrary::GetEffect(const char* name) { return World_GetParticleEffect(name); }

void ParticleEffectLibrary::SpawnEffect(ParticleEffect* effect, const float position[3], float delay) {
    // Delays take effect once particles exist; until then the request is counted like any other.
    (void)delay;
    Stage* stage = Stage::Get();
    ParticleSpawnRecord record = {stage ? &stage->particles : nullptr,
                                  {position[0], position[1], position[2]},
                                  {1.0f, 0.0f, 0.0f, 0.0f},
                                  1.0f,
                                  1.0f,
                                  nullptr};
    SpawnEffectWithParameters(effect, record);
}
