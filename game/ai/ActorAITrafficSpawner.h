#pragma once
// Lane traffic ("TrafficSpawner"): actors (flying planes by default) or bitmap particles sent along
// the spawner's heading for a set distance at a steady rate, scattered across the lane's width and
// height, with the lane already populated at game start. The spawned actors' own behaviour moves
// them and removes them at the end of their range.
#include <cstdint>

#include "actors/CindervaleAIState.h"
#include "actors/CindervaleActorAI.h"
#include "core/MersenneTwister.h"

class ActorType;
class ParticleSystem;
class Stage;
struct vq_bitmap_t;

class TrafficSpawnerState : public CindervaleAIState {
public:
    float distance_to_cover = 1.0f;
    int32_t max_living_spawns = 5;
    float actor_speed = 100.0f;
    float speed_variation = 0.1f;
    float spawn_area_width = 3.0f;
    float spawn_area_height = 3.0f;
    float spawn_timer = 0.0f;
    float spawn_interval = 1.0f;
    float next_delay = 0.0f;
    float interval_variation = 0.3f;
    float scale_multiplier = 1.0f;
    float pre_travel = 0.0f;
    ActorType* spawn_type = nullptr;
    vq_bitmap_t* spawn_bitmap = nullptr;
    // Set when the lane's numbers were refused at game start: nothing is spawned.
    uint8_t refused = 0;

    static TrafficSpawnerState* Of(Actor* actor);
};

class ActorAITrafficSpawner : public CindervaleActorAI {
public:
    ActorAITrafficSpawner() : CindervaleActorAI("TrafficSpawner") {}

    void PreloadAssets() override { reseed_ = true; }
    void CreateState(Actor* actor) override;
    void DestroyState(Actor* actor) override;
    void OnGameStart(Actor* actor) override;
    void Update(Actor* actor, ActorControls* controls, float dt) override;
    bool ShouldStayAwake(Actor*, float) override { return true; }
    void GetAimPoint(Actor* actor, float out[3]) override;
    // The aim point from the model's centre and the position: 10 beyond the centre, seen from the
    // position, or the position itself when the centre lies within 1 of it.
    static void AimPointFrom(const float centre[3], const float position[3], float out[3]);

    // n spawns at once (n = 1: the steady traffic; more: the prespawns).
    void Spawn(Actor* actor, int n);
    MersenneTwister& Generator() { return generator_; }

    // The particles live below the behaviours: whoever links both installs the bitmap spawn (the
    // game's listener, vqstage). Arguments: system, bitmap, position, velocity, life, rotation,
    // fade (1 near the ground, less higher up) and scale; false when no particle was left.
    typedef bool (*BitmapSpawn)(ParticleSystem* system, vq_bitmap_t* bitmap, const float position[3],
                                const float velocity[3], float life, float rotation, float fade, float scale);
    static void SetBitmapSpawn(BitmapSpawn spawn);

    static const int kMaxPrespawns = 64;
    static constexpr const char* kDefaultActor = "actors/spinner-plane.xml";

private:
    MersenneTwister generator_;
    // The shared generator is reseeded from the gameplay generator at the first spawner's game
    // start of each stage, so that a stage's traffic repeats with its seed.
    bool reseed_ = true;
    const Stage* seededStage_ = nullptr;
};
