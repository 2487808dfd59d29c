// Side by side: 200 birds in one flock taking off in one chain through the bird behaviour (its scare
// walks the flock on a heap stack) and, as the reference, the plain recursion written here (one
// query array per level on the call stack) doing the same draws and writes; and 5 traffic lanes
// making 1,000 spawns (bitmap lanes whose bitmap does not load: the lane's own work without creating
// anything) against a plain loop drawing the same numbers.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "CombatScenario.h"
#include "actors/Actor.h"
#include "actors/ActorType.h"
#include "actors/SkinnedActorStates.h"
#include "ai/ActorAIBird.h"
#include "ai/ActorAITrafficSpawner.h"
#include "core/MersenneTwister.h"
#include "stage/GroundTile.h"
#include "stage/KeyValueStore.h"
#include "stage/Stage.h"

namespace {

const int kBirds = 200;
const int kLanes = 5;
const int kSpawns = 1000;

Stage* MakeStage() {
    StartHeadlessCombatWorld(std::string(VQ_FIXTURE_DATA_DIR) + "/base");
    Stage::Destroy();
    Stage::Construct();
    Stage* stage = Stage::Get();
    stage->Init(20, 20, 60);
    static GroundTileType* tile = GroundTileType::Add("ground", nullptr, nullptr);
    for (int i = 0; i < 20 * 20; ++i) stage->cells[i].tile.tile = tile;
    stage->active = true;
    return stage;
}

// A 20 x 10 grid 20 apart: every bird hears a dozen others, the chain runs deep.
std::vector<Actor*> MakeFlock(Stage* stage) {
    std::vector<Actor*> flock;
    ActorType* type = ActorType::Get("actors/test/bird.xml", 1);
    for (int i = 0; i < kBirds; ++i) {
        const float at[3] = {300.0f + 20.0f * (float)(i % 20), 300.0f + 20.0f * (float)(i / 20), 0.0f};
        if (Actor* bird = stage->CreateActor(type, at, 1, 0.0f)) flock.push_back(bird);
    }
    stage->StartGame();
    return flock;
}

void Ground(const std::vector<Actor*>& flock) {
    for (Actor* bird : flock) {
        BirdState* s = ActorAIState::AsBirdState(bird->aiState);
        s->flyAway = 0;
        s->flyTime = 0.0f;
    }
}

float Random01() { return (float)((double)rand() / 2147483648.0); }

// The recursion as first written: a query array per level on the call stack.
void ReferenceTakeFlight(Stage* stage, Actor* bird, float delay) {
    BirdState* s = ActorAIState::AsBirdState(bird->aiState);
    if (!s || s->flyAway) return;
    const float volume = 0.95f + 0.05f * Random01();
    const float pitch = 0.85f + 0.3f * Random01();
    benchmark::DoNotOptimize(volume + pitch);
    s->flyAway = 1;
    s->flyTime -= delay;
    Actor* found[Stage::kQueryCapacity];
    const float* p = bird->transform.node.world_position;
    const int count = stage->QueryActorsInRadius(found, p[0], p[1], 3.0f * (float)stage->cell_size);
    for (int i = 0; i < count; ++i)
        if (found[i] != bird && found[i]->type == bird->type) ReferenceTakeFlight(stage, found[i], delay + 0.1f);
}

void TakeOff(benchmark::State& state, bool reference) {
    Stage* stage = MakeStage();
    std::vector<Actor*> flock = MakeFlock(stage);
    ActorAIBird* ai = dynamic_cast<ActorAIBird*>(flock[0]->parameters.ai);
    srand(1);
    for (auto _ : state) {
        state.PauseTiming();
        Ground(flock);
        state.ResumeTiming();
        if (reference)
            ReferenceTakeFlight(stage, flock[0], 0.0f);
        else
            ai->TakeFlight(flock[0], 0.0f);
    }
    state.counters["birds"] = (double)flock.size();
    Stage::Destroy();
}

void BM_FlockTakeOff(benchmark::State& state) { TakeOff(state, false); }
void BM_FlockTakeOffRecursiveReference(benchmark::State& state) { TakeOff(state, true); }

void BM_TrafficLanes(benchmark::State& state) {
    Stage* stage = MakeStage();
    ActorType* type = ActorType::Get("actors/test/traffic-bitmap.xml", 1);
    std::vector<Actor*> lanes;
    for (int i = 0; i < kLanes; ++i) {
        const float at[3] = {60.0f, 100.0f + 150.0f * (float)i, -100.0f};
        Actor* lane = stage->CreateActor(type, at, 1, 0.0f);
        lane->key_values->SetString("bitmap_to_spawn", "bitmaps/none-such.png");
        lanes.push_back(lane);
    }
    stage->StartGame();
    srand(1);
    for (auto _ : state) {
        // A step of 1 s is longer than any delay: each update spawns once.
        for (int n = 0; n < kSpawns / kLanes; ++n)
            for (Actor* lane : lanes) lane->parameters.ai->Update(lane, &lane->controls, 1.0f);
    }
    state.counters["spawns"] = kSpawns;
    Stage::Destroy();
}

// The same numbers drawn in a plain loop: game, lane, lane, game per spawn and game for the delay.
void BM_TrafficPlainDraws(benchmark::State& state) {
    MersenneTwister generator;
    generator.Seed(1);
    srand(1);
    for (auto _ : state) {
        float sum = 0.0f;
        for (int n = 0; n < kSpawns; ++n) {
            sum += (float)((double)rand() / 2147483647.0);
            sum += generator.RandomFloatInRange(0.0f, 1.0f);
            sum += generator.RandomFloatInRange(0.0f, 1.0f);
            sum += (float)((double)rand() / 2147483647.0);
            sum += (float)((double)rand() / 2147483647.0);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["spawns"] = kSpawns;
}

}  // namespace

BENCHMARK(BM_FlockTakeOff)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FlockTakeOffRecursiveReference)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TrafficLanes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TrafficPlainDraws)->Unit(benchmark::kMicrosecond);
