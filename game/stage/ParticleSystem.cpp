#include "stage/ParticleSystem.h"

#include <atomic>

#include "core/Log.h"

namespace {
std::atomic<bool> s_reported{false};
std::atomic<int32_t> s_spawns{0};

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

int32_t ParticleEffectLibrary::GetSpawnCount() { return s_spawns.load(); }
