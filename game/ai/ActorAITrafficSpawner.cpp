/*
 * Feeds a lane with actors or bitmap particles. Game start turns the stage's keys into a checked
 * state: one thing to spawn, a speed, and an interval derived from the lane length, or the refused
 * flag, which stops all spawning. Spawn places the first batch along the lane, and Update then
 * calls it for one at a time whenever a randomly varied delay has run out. Positions across the
 * lane come from the generator shared by the spawners, which is seeded before the first spawn;
 * speeds, delays and the batch's distances come from the gameplay generator.
 */
#include "ai/ActorAITrafficSpawner.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "actors/Actor.h"
#include "actors/ActorType.h"
#include "ai/DeviceParameters.h"
#include "core/Log.h"
#include "stage/KeyValueStore.h"
#include "stage/ParticleSystem.h"
#include "stage/Stage.h"
#include "stage/WorldServices.h"

namespace {

// An actor without a stage of its own, or a null actor, falls back to the current stage.
Stage* StageOf(Actor* actor) { return actor && actor->stage ? actor->stage : Stage::Get(); }

// The gameplay generator as a fraction of its range.
float GameRandom() { return (float)((double)rand() / 2147483647.0); }

// A path from stage data is used only when it stays inside the packages; one report for the rest.
const char* CheckedPath(const char* path, const char* key) {
    // One flag serves both keys, so after the first refusal later ones are silent. The exchange
    // tests and sets in one step, so two threads cannot both report.
    static std::atomic<bool> reported{false};
    if (DeviceParameters::IsAcceptableDataPath(path, nullptr)) return path;
    if (!reported.exchange(true)) {
        char shown[128];
        snprintf(shown, sizeof shown, "%s", path ? path : "");
        VQ_Log(1, "TrafficSpawner: %s '%s' refused.", key, shown);
    }
    return nullptr;
}

// Null until a spawn function is installed; Spawn then skips bitmap traffic and logs that once.
ActorAITrafficSpawner::BitmapSpawn s_bitmapSpawn = nullptr;
std::atomic<bool> s_bitmapSpawnMissing{false};

}  // namespace

void ActorAITrafficSpawner::SetBitmapSpawn(BitmapSpawn spawn) { s_bitmapSpawn = spawn; }

TrafficSpawnerState* TrafficSpawnerState::Of(Actor* actor) {
    return actor ? dynamic_cast<TrafficSpawnerState*>(actor->aiState) : nullptr;
}

void ActorAITrafficSpawner::CreateState(Actor* actor) {
    if (!actor) return;
    CindervaleActorAI::CreateState(actor);
    // Assigned, not combined, so whatever flags were set before this point are dropped.
    actor->flags = ACTOR_FLAG_STATIC;
    actor->awake = true;
    actor->actionTimer = 0.0f;
    actor->actionFlag = 0;
    actor->actionData = 0;
    // Any state already on the actor, including one from the base call, is freed before the lane's
    // own takes its place.
    delete actor->aiState;
    actor->aiState = new TrafficSpawnerState();
    KeyValueStore* kv = actor->key_values;
    DeviceParameters::DeclareInteger(kv, "max_living_spawns", 5);
    DeviceParameters::DeclareInteger(kv, "num_prespawns", 0);
    DeviceParameters::DeclareFloat(kv, "distance_to_cover", 300.0f);
    DeviceParameters::DeclareFloat(kv, "pre_travel", 0.0f);
    DeviceParameters::DeclareFloat(kv, "actor_speed", 100.0f);
    DeviceParameters::DeclareFloat(kv, "scale_multiplier", 1.0f);
    DeviceParameters::DeclareFloat(kv, "spawn_area_width", 3.0f);
    DeviceParameters::DeclareFloat(kv, "spawn_area_height", 3.0f);
    DeviceParameters::DeclareString(kv, "actor_to_spawn", kDefaultActor);
    DeviceParameters::DeclareString(kv, "bitmap_to_spawn", "UNSET");
}

void ActorAITrafficSpawner::DestroyState(Actor* actor) {
    if (!actor) return;
    CindervaleActorAI::DestroyState(actor);
    delete TrafficSpawnerState::Of(actor);
    actor->aiState = nullptr;
}

void ActorAITrafficSpawner::OnGameStart(Actor* actor) {
    TrafficSpawnerState* s = TrafficSpawnerState::Of(actor);
    if (!s) return;
    // The base call may remove the actor or swap its state, so both are tested before the state is
    // written.
    ActorHandle self(actor);
    CindervaleActorAI::OnGameStart(actor);
    if (!self.Get() || TrafficSpawnerState::Of(actor) != s) return;
    Stage* stage = StageOf(actor);
    // Seeding happens once per stage or preload, not once per spawner: a second seeding would
    // restart the sequence for spawners that have already drawn from it.
    if (reseed_ || stage != seededStage_) {
        // Never 0: the generator would take the clock instead.
        uint32_t seed = (uint32_t)rand();
        generator_.Seed(seed ? seed : 1u);
        reseed_ = false;
        seededStage_ = stage;
    }
    const KeyValueStore* kv = actor->key_values;
    const char* bitmap = kv ? kv->GetString("bitmap_to_spawn", "UNSET") : "UNSET";
    // Both are cleared first and at most one is set below. If both stay null, Spawn still runs but
    // makes nothing.
    s->spawn_bitmap = nullptr;
    s->spawn_type = nullptr;
    if (strcmp(bitmap, "UNSET") != 0) {
        // An unloadable bitmap spawns nothing: the actor type is not used then.
        if (const char* path = CheckedPath(bitmap, "bitmap_to_spawn")) s->spawn_bitmap = World_GetBitmap(path);
    } else {
        const char* type = kv ? kv->GetString("actor_to_spawn", kDefaultActor) : kDefaultActor;
        if (const char* path = CheckedPath(type, "actor_to_spawn")) s->spawn_type = ActorType::Get(path, 1);
        // A spawner that spawned spawners would multiply without end.
        if (DeviceParameters::IsSpawnerType(s->spawn_type)) {
            DeviceParameters::ReportDevice(actor, "TrafficSpawner",
                                           "actor_to_spawn '%.100s' is itself a spawner; refused.", type);
            s->spawn_type = nullptr;
        }
    }
    s->pre_travel = kv ? kv->GetFloat("pre_travel", 0.0f) : 0.0f;
    s->distance_to_cover = kv ? kv->GetFloat("distance_to_cover", 300.0f) : 300.0f;
    s->max_living_spawns = DeviceParameters::ReadInteger(kv, "max_living_spawns", 5);
    s->actor_speed = kv ? kv->GetFloat("actor_speed", 100.0f) : 100.0f;
    s->spawn_area_height = kv ? kv->GetFloat("spawn_area_height", 3.0f) : 3.0f;
    s->spawn_area_width = kv ? kv->GetFloat("spawn_area_width", 3.0f) : 3.0f;
    s->scale_multiplier = kv ? kv->GetFloat("scale_multiplier", 1.0f) : 1.0f;
    s->spawn_timer = 0.0f;
    // A lane without a positive speed or count would have an endless interval and lives of NaN; a
    // number that is not finite would spread NaN positions.
    const bool finite = std::isfinite(s->pre_travel) && std::isfinite(s->distance_to_cover) &&
                        std::isfinite(s->spawn_area_height) && std::isfinite(s->spawn_area_width) &&
                        std::isfinite(s->scale_multiplier);
    // The speed test is written as a negation so that NaN is refused too, as it fails every
    // comparison. Infinity needs the separate test.
    s->refused = !(s->actor_speed > 0.0f) || !std::isfinite(s->actor_speed) || s->max_living_spawns < 1 || !finite;
    if (s->refused) {
        VQ_Log(1, "TrafficSpawner: speed %g or count %d refused.", (double)s->actor_speed, s->max_living_spawns);
        s->spawn_interval = 1.0f;
    } else {
        // The interval is the crossing time divided by the wanted count. With the defaults, 300 /
        // (100 * 5) = 0.6 seconds: a crossing takes 3 seconds, so about 5 are under way at once.
        s->spawn_interval =
            (float)((double)s->distance_to_cover / ((double)s->actor_speed * (double)s->max_living_spawns));
    }
    if (actor->key_values) actor->key_values->SetBoolean("immune_to_conversion", true);
    int prespawns = DeviceParameters::ReadInteger(kv, "num_prespawns", 0);
    if (prespawns > kMaxPrespawns) {
        VQ_Log(1, "TrafficSpawner: %d prespawns; %d are made.", prespawns, kMaxPrespawns);
        prespawns = kMaxPrespawns;
    }
    // A count of 1 or less makes no prespawns, because Spawn takes n = 1 to mean steady traffic.
    if (prespawns >= 2 && !s->refused) Spawn(actor, prespawns);
}

void ActorAITrafficSpawner::Update(Actor* actor, ActorControls* controls, float dt) {
    TrafficSpawnerState* s = TrafficSpawnerState::Of(actor);
    if (!s) return;
    ActorHandle self(actor);
    CindervaleActorAI::Update(actor, controls, dt);
    if (!self.Get() || TrafficSpawnerState::Of(actor) != s || s->refused) return;
    if (!std::isfinite(dt)) return;
    s->spawn_timer += dt;
    // next_delay starts at 0, so the first update with a positive step spawns at once. One update
    // makes at most one spawn, however long its step.
    if (s->spawn_timer > s->next_delay) {
        Spawn(actor, 1);
        const double v = s->interval_variation;
        // With an interval of 0.6 and a variation of 0.3 the delay falls between 0.42 and 0.78
        // seconds. The floor of 0.01 keeps a very short lane from spawning at every update.
        s->next_delay = (float)fmax((double)s->spawn_interval * (1.0 - v + 2.0 * v * (double)GameRandom()), 0.01);
        s->spawn_timer = 0.0f;
    }
}

// Each pass picks a distance along the heading, scatters the point sideways and in height, varies
// the speed and then makes a particle or an actor. What is left of the lane sets the particle's
// life or the actor's flight range.
void ActorAITrafficSpawner::Spawn(Actor* actor, int n) {
    TrafficSpawnerState* s = TrafficSpawnerState::Of(actor);
    Stage* stage = StageOf(actor);
    if (!s || !stage || s->refused) return;
    if (n > kMaxPrespawns) n = kMaxPrespawns;
    const float a = actor->transform.node.GetWorldAngle();
    const float d[2] = {cosf(a), sinf(a)};
    const float* origin = actor->transform.node.world_position;
    for (int i = 0; i < n; ++i) {
        // Steady traffic starts 25 units ahead of the spawner; a batch gets a random distance for
        // each member instead.
        float travelled = 25.0f;
        if (n > 1) travelled = 0.1f * s->distance_to_cover + s->distance_to_cover * GameRandom();
        // A positive pre_travel is a fraction of the lane and overrides both distances above: 0.5
        // on a lane of 300 starts every spawn at 150.
        if (s->pre_travel > 0.0f) travelled = s->distance_to_cover * s->pre_travel;
        float p[3] = {origin[0] + d[0] * travelled, origin[1] + d[1] * travelled, origin[2]};
        // The lateral unit is (-sin a, cos a): already of length 1.
        const float lateral = s->spawn_area_width * (2.0f * generator_.RandomFloatInRange(0.0f, 1.0f) - 1.0f);
        p[0] += -d[1] * lateral;
        p[1] += d[0] * lateral;
        p[2] += s->spawn_area_height * (2.0f * generator_.RandomFloatInRange(0.0f, 1.0f) - 1.0f);
        const double variation = s->speed_variation;
        // A speed of 100 with a variation of 0.1 gives 90 to 110.
        const float speed =
            (float)((double)s->actor_speed * (1.0 - variation + 2.0 * variation * (double)GameRandom()));
        const float velocity[3] = {d[0] * speed, d[1] * speed, 0.0f};
        // A bitmap takes precedence over an actor type.
        if (s->spawn_bitmap) {
            // Fades with z: fully shown at z 0 or less, gone from z 10,000.
            const float fade = 1.0f - fminf(fmaxf(p[2] * 0.0001f, 0.0f), 1.0f);
            if (!s_bitmapSpawn) {
                if (!s_bitmapSpawnMissing.exchange(true))
                    VQ_Log(1, "TrafficSpawner: no bitmap particles installed; bitmap traffic is not shown.");
                continue;
            }
            // The life is the time needed for the rest of the lane: from 25 on a lane of 300 at
            // speed 100 it is 275 / 100 = 2.75 seconds.
            s_bitmapSpawn(&stage->particles, s->spawn_bitmap, p, velocity, (s->distance_to_cover - travelled) / speed,
                          -a, fade, s->scale_multiplier);
        } else if (s->spawn_type) {
            Actor* spawned = stage->CreateActor(s->spawn_type, p, 0, a);
            if (!spawned) continue;
            spawned->ownerHandle.Set(actor);
            spawned->flightRange = s->distance_to_cover - travelled;
            spawned->velocity[0] = velocity[0];
            spawned->velocity[1] = velocity[1];
            spawned->velocity[2] = 0.0f;
            const float along = sqrtf(velocity[0] * velocity[0] + velocity[1] * velocity[1]);
            // The clock is set as if the actor had flown here from the spawner: 25 units at speed
            // 100 give 0.25 seconds. The speed test prevents a division by zero.
            if (travelled > 20.0f && along > 0.0f) spawned->clock = travelled / along;
            // Multiplies the scale the new actor already has, so a multiplier of 1 leaves its size
            // alone.
            stage->SetObjectScale(spawned, spawned->transform.node.scale * s->scale_multiplier);
        }
    }
}

void ActorAITrafficSpawner::GetAimPoint(Actor* actor, float out[3]) {
    if (!actor || !out) return;
    const float* p = actor->transform.node.world_position;
    // Without a model the bounds are all 0: the spawner aims at itself.
    if (!actor->modelInstance.model) {
        for (int k = 0; k < 3; ++k) out[k] = p[k];
        return;
    }
    float lo[3], hi[3];
    actor->modelInstance.GetWorldBounds(lo, hi);
    const float c[3] = {0.5f * (lo[0] + hi[0]), 0.5f * (lo[1] + hi[1]), 0.5f * (lo[2] + hi[2])};
    AimPointFrom(c, p, out);
}

void ActorAITrafficSpawner::AimPointFrom(const float c[3], const float p[3], float out[3]) {
    const float e[3] = {c[0] - p[0], c[1] - p[1], c[2] - p[2]};
    const float length = sqrtf(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
    // A short or non-finite offset gives no usable direction to divide by. Otherwise, with the
    // position at the origin and the centre at (0, 0, 5), the result is (0, 0, 15).
    if (length > 1.0f && std::isfinite(length)) {
        for (int k = 0; k < 3; ++k) out[k] = c[k] + 10.0f * e[k] / length;
    } else {
        for (int k = 0; k < 3; ++k) out[k] = p[k];
    }
}
