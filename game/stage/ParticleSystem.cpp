/*
 * Connects the stage's particle calls to a replaceable subsystem, a table of functions that does
 * the real work. While none is set, updates still count time, spawns are counted and reported
 * once, and queries give plain answers. A ParticleSystem holds settings and pool pointers; the
 * functions that work on its pools are called just while pools_made is set. A separate random
 * generator under its own lock serves visual effects, so drawing from it does not move rand().
 */
#include "stage/ParticleSystem.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "core/Log.h"
#include "stage/Stage.h"
#include "stage/WorldServices.h"

namespace {
std::atomic<bool> s_reported{false};
std::atomic<int32_t> s_spawns{0};
std::atomic<int32_t> s_detailLevel{0};
std::atomic<const ParticleSubsystem*> s_subsystem{nullptr};

// glibc's TYPE_3 additive generator (what rand() runs), on its own state.
struct VisualRandomState {
    std::mutex lock;
    int32_t table[34];
    int32_t front;
    int32_t rear;
    bool seeded;
} s_visual;

void ReportOnce() {
    if (!s_reported.exchange(true)) VQ_Log(0, "Particles are not available yet: effects spawn no particles.");
}

const ParticleSubsystem* Subsystem() { return s_subsystem.load(std::memory_order_acquire); }

// The caller must hold s_visual.lock; the lock is not taken here because both callers already have
// it and std::mutex is not recursive.
void SeedVisualLocked(uint32_t seed) {
    int32_t* r = s_visual.table;
    // A seed of 0 would give a table of zeros, so it is replaced: seeds 0 and 1 yield the same
    // sequence.
    r[0] = (int32_t)(seed ? seed : 1);
    for (int i = 1; i < 31; ++i) {
        // 16807 * r[i - 1] % 2147483647 without overflow (Schrage), as glibc seeds.
        int32_t hi = r[i - 1] / 127773, lo = r[i - 1] % 127773;
        // Works because 2147483647 = 16807 * 127773 + 2836. A negative result is brought back into
        // range by adding the modulus once.
        int32_t word = 16807 * lo - 2836 * hi;
        r[i] = word < 0 ? word + 2147483647 : word;
    }
    // The two indices stay three slots apart on a ring of 31. The 310 discarded steps are ten full
    // rounds, so they end at 3 and 0 again.
    s_visual.front = 3;
    s_visual.rear = 0;
    s_visual.seeded = true;
    // glibc discards the first 310 outputs.
    for (int i = 0; i < 310; ++i) {
        // Added as unsigned, since the sums are meant to wrap and signed overflow is undefined.
        s_visual.table[s_visual.front] =
            (int32_t)((uint32_t)s_visual.table[s_visual.front] + (uint32_t)s_visual.table[s_visual.rear]);
        s_visual.front = (s_visual.front + 1) % 31;
        s_visual.rear = (s_visual.rear + 1) % 31;
    }
}
}  // namespace

// The release store pairs with the acquire load in Subsystem: what was written to the table before
// this call is visible to a thread that sees the pointer.
void World_SetParticleSubsystem(const ParticleSubsystem* subsystem) {
    s_subsystem.store(subsystem, std::memory_order_release);
}

const ParticleSubsystem* World_GetParticleSubsystem() { return Subsystem(); }

void World_SeedVisualRandom(uint32_t seed) {
    std::lock_guard<std::mutex> guard(s_visual.lock);
    SeedVisualLocked(seed);
}

int32_t World_VisualRandom() {
    std::lock_guard<std::mutex> guard(s_visual.lock);
    // Use without a seed acts like seed 1, as rand() does without srand.
    if (!s_visual.seeded) SeedVisualLocked(1);
    uint32_t sum = (uint32_t)s_visual.table[s_visual.front] + (uint32_t)s_visual.table[s_visual.rear];
    s_visual.table[s_visual.front] = (int32_t)sum;
    s_visual.front = (s_visual.front + 1) % 31;
    s_visual.rear = (s_visual.rear + 1) % 31;
    // Dropping the lowest bit leaves a result from 0 to 2147483647.
    return (int32_t)(sum >> 1);
}

ParticleSystem::ParticleSystem() {
    // Must come before the basis is set, because InitFields zeroes the camera vectors. The
    // constructor with sizes leaves them at zero.
    InitFields(1024, 256, 64);
    // The default camera basis until the first Draw.
    camera_right[0] = 1.0f;
    camera_down[1] = 1.0f;
    camera_forward[2] = 1.0f;
}

ParticleSystem::ParticleSystem(int32_t bitmaps, int32_t models, int32_t texts) { InitFields(bitmaps, models, texts); }

ParticleSystem::~ParticleSystem() {
    const ParticleSubsystem* ops = Subsystem();
    // Pools are freed through the subsystem, so it has to be still set when a system with pools is
    // destroyed or reset.
    if (pools_made && ops) ops->free_pools(this);
}

// Overwrites the pool pointers without freeing them, so existing pools must be released first. The
// sizes are just noted; nothing is allocated here.
void ParticleSystem::InitFields(int32_t bitmaps, int32_t models, int32_t texts) {
    gravity[0] = 0.0f;
    gravity[1] = 0.0f;
    gravity[2] = 800.0f;
    memset(camera_right, 0, sizeof(camera_right));
    memset(camera_down, 0, sizeof(camera_down));
    memset(camera_forward, 0, sizeof(camera_forward));
    memset(camera_position, 0, sizeof(camera_position));
    sound_volume = 1.0f;
    memset(transform, 0, sizeof(transform));
    // The diagonal of a 4x4 matrix, which makes it the identity.
    transform[0] = transform[5] = transform[10] = transform[15] = 1.0f;
    apply_transform = 0;
    bitmap_pool = model_pool = text_pool = nullptr;
    requested_sizes[0] = bitmaps;
    requested_sizes[1] = models;
    requested_sizes[2] = texts;
    pools_made = false;
    update_count = 0;
    updated_time = 0.0;
}

void ParticleSystem::Reset(int32_t bitmaps, int32_t models, int32_t texts) {
    const ParticleSubsystem* ops = Subsystem();
    if (pools_made && ops) ops->free_pools(this);
    InitFields(bitmaps, models, texts);
    camera_right[0] = 1.0f;
    camera_down[1] = 1.0f;
    camera_forward[2] = 1.0f;
}

void ParticleSystem::Update(float seconds) {
    // Count and time advance even when there is no subsystem or no pools.
    ++update_count;
    updated_time += seconds;
    const ParticleSubsystem* ops = Subsystem();
    if (ops && pools_made) ops->update(this, seconds);
}

void ParticleSystem::Draw(int pass) {
    const ParticleSubsystem* ops = Subsystem();
    if (ops && pools_made) ops->draw(this, pass);
}

void ParticleSystem::Clear() {
    const ParticleSubsystem* ops = Subsystem();
    if (ops && pools_made) ops->clear(this);
}

int32_t ParticleSystem::GetParticleCount() const {
    const ParticleSubsystem* ops = Subsystem();
    return ops && pools_made ? ops->count(this) : 0;
}

float ParticleSystem::GetBoundingRadius(const float point[3]) const {
    const ParticleSubsystem* ops = Subsystem();
    if (ops && pools_made) return ops->bounding_radius(this, point);
    // Without pools made yet: what the requested pools would answer while empty.
    bool anyPool = requested_sizes[0] > 0 || requested_sizes[1] > 0 || requested_sizes[2] > 0;
    return anyPool ? 1.0f : 0.0f;
}

void ParticleSystem::ResizePoolsForEffect(ParticleEffect* effect, float interval) {
    const ParticleSubsystem* ops = Subsystem();
    if (ops) {
        ops->resize_for_effect(this, effect, interval);
        return;
    }
    // Without a subsystem a null effect still shrinks the request to one of each, while a real
    // effect leaves the sizes as they are.
    if (!effect) {
        requested_sizes[0] = requested_sizes[1] = requested_sizes[2] = 1;
    }
}

void ParticleEffectLibrary::SetDetailLevel(int32_t level) { s_detailLevel = level; }
int32_t ParticleEffectLibrary::GetDetailLevel() { return s_detailLevel; }
int32_t ParticleEffectLibrary::GetSpawnCount() { return s_spawns.load(); }

void ParticleEffectLibrary::SpawnEffectWithParameters(ParticleEffect* effect,
                                                      const ParticleEffectSpawnParameters& record) {
    if (!effect) return;
    // Counted before the subsystem is looked up, so the number covers requests that spawned
    // nothing. Null effects are not counted.
    ++s_spawns;
    const ParticleSubsystem* ops = Subsystem();
    if (ops) {
        // The address is the caller's record, in SpawnEffect a local one, so it must not be kept
        // after the call; a delayed spawn needs its own copy.
        ops->spawn(effect, &record);
        return;
    }
    ReportOnce();
}

ParticleEffect* ParticleEffectLibrary::GetEffect(const char* name) { return World_GetParticleEffect(name); }

void ParticleEffectLibrary::SpawnEffect(ParticleEffect* effect, const float position[3], float delay) {
    Stage* stage = Stage::Get();
    // Filled by position, so the order must follow the fields of the struct.
    ParticleEffectSpawnParameters record = {stage ? &stage->particles : nullptr,
                                            {position[0], position[1], position[2]},
                                            {1.0f, 0.0f, 0.0f, 0.0f},
                                            1.0f,
                                            1.0f,
                                            nullptr,
                                            true,
                                            delay};
    // Without a stage there is nowhere to spawn, and the request is dropped before it is counted.
    if (!record.particle_system) return;
    SpawnEffectWithParameters(effect, record);
}
