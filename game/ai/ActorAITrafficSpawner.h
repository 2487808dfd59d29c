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

    // n spawns at once (n = 1: the steady traffic; more: the prespawns).
    void Spawn(Actor* actor, int n);
    MersenneTwister& Generator() { return generator_; }

    static const int kMaxPrespawns = 64;
    static constexpr const char* kDefaultActor = "actors/spinner-plane.xml";

private:
    MersenneTwister generator_;
    // The shared generator is reseeded from the gameplay generator at the first spawner's game
    // start of each stage, so that a stage's traffic repeats with its seed.
    bool reseed_ = true;
    const Stage* seededStage_ = nullptr;
};
