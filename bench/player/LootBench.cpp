// The loot manager: 100 queued drops spawned by one Update, side by side with a plain loop that
// creates the same actors at the same places with the same throw (what the queue costs on top);
// a roll of a container's table, and an Update with nothing queued.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "CombatScenario.h"
#include "actors/Actor.h"
#include "actors/ActorType.h"
#include "player/LootManager.h"
#include "stage/GroundTile.h"
#include "stage/Stage.h"

namespace {

// Measures LootManager through its shared instance, with a closed box in the middle of a bare 1200
// x 1200 stage as the source of the loot. MakeStage builds a new stage and then resets and
// initialises the manager, so that benchmarks don't inherit each other's queue. The two spawning
// benchmarks delete the new actors with the timer paused after each iteration, which keeps the
// stage from filling up.
const int kDrops = 100;

Actor* MakeStage() {
    StartHeadlessCombatWorld(std::string(VQ_SOURCE_DIR) + "/data/base");
    Stage::Destroy();
    Stage::Construct();
    Stage* stage = Stage::Get();
    stage->Init(20, 20, 60);
    stage->active = true;
    static GroundTileType* tile = GroundTileType::Add("ground", nullptr, nullptr);
    for (int i = 0; i < 20 * 20; ++i) stage->cells[i].tile.tile = tile;
    float at[3] = {600.0f, 600.0f, 0.0f};
    Actor* box = stage->CreateActor(ActorType::Get("actors/box-closed.xml", 1), at, 1, 0.0f);
    stage->StartGame();
    LootManager::Get().Reset();
    LootManager::Get().Init();
    return box;
}

void Clear(Stage* stage, const std::vector<Actor*>& made) {
    for (Actor* a : made) stage->DeleteStageObject(a);
}

void BM_QueuedDrops(benchmark::State& state) {
    Actor* box = MakeStage();
    if (!box) return state.SkipWithError("no source");
    Stage* stage = Stage::Get();
    ActorType* chip = ActorType::Get("actors/credit-chip.xml", 1);
    LootManager& loot = LootManager::Get();
    std::vector<Actor*> made;
    for (auto _ : state) {
        state.PauseTiming();
        // New actors are taken to be appended to the stage's list, so those made by Update sit
        // from this index on: with one actor before, the drops are 1 to 100.
        const int before = stage->GetNumberOfActors();
        for (int i = 0; i < kDrops; ++i) {
            LootManager::PendingDrop drop = {0.0f,  chip, ActorHandle(), ActorHandle(box), {600.0f, 600.0f, 0.0f},
                                             20.0f, i};
            loot.pending.push_back(drop);
        }
        state.ResumeTiming();
        loot.Update(0.016f);
        state.PauseTiming();
        // The new actors are gathered first and deleted afterwards, as deleting changes the list
        // being walked.
        made.clear();
        for (int i = before; i < stage->GetNumberOfActors(); ++i)
            made.push_back(static_cast<Actor*>(stage->GetActorByIndex(i)));
        Clear(stage, made);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kDrops);
}
BENCHMARK(BM_QueuedDrops);

void BM_PlainCreate(benchmark::State& state) {
    Actor* box = MakeStage();
    if (!box) return state.SkipWithError("no source");
    Stage* stage = Stage::Get();
    ActorType* chip = ActorType::Get("actors/credit-chip.xml", 1);
    std::vector<Actor*> made;
    for (auto _ : state) {
        made.clear();
        for (int i = 0; i < kDrops; ++i) {
            float at[3] = {600.0f, 600.0f, 0.0f};
            Actor* a = stage->CreateActor(chip, at, 0, 0.0f);
            if (!a) continue;
            // Negative z is up. rand() over 2147483647 runs from 0 to 1, so this adds an upward
            // speed between 600 and 800, and the next two lines add sideways speeds between 35 and
            // 105.
            a->velocity[2] += -600.0f * (1.0f + (float)rand() / 2147483647.0f / 3.0f);
            a->velocity[0] += 70.0f * ((float)rand() / 2147483647.0f + 0.5f);
            a->velocity[1] += 70.0f * ((float)rand() / 2147483647.0f + 0.5f);
            made.push_back(a);
        }
        state.PauseTiming();
        Clear(stage, made);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kDrops);
}
BENCHMARK(BM_PlainCreate);

void BM_RollLoot(benchmark::State& state) {
    Actor* box = MakeStage();
    if (!box) return state.SkipWithError("no source");
    LootManager& loot = LootManager::Get();
    for (auto _ : state) {
        loot.RollLoot(box, nullptr, nullptr);
        // Each roll starts with an empty queue and reset counters; without this, drops queued by
        // earlier rolls would pile up. Both resets are part of the measured time.
        loot.pending.clear();
        loot.ResetLevelCounters();
    }
}
BENCHMARK(BM_RollLoot);

void BM_IdleUpdate(benchmark::State& state) {
    MakeStage();
    LootManager& loot = LootManager::Get();
    loot.ResetLevel();
    for (auto _ : state) loot.Update(0.016f);
}
BENCHMARK(BM_IdleUpdate);

}  // namespace
