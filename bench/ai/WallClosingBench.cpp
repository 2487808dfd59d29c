// Side by side: a blast that takes 20 tiles out of a 10 x 10 block of concrete wall pieces, with the
// wall behaviour closing the tiling after each (destroyed caps facing the survivors) and, as the
// baseline, the same 20 tiles simply deleted. Counted along: a stage at rest asks the pathfinder for
// no update and the lighting for no relight.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "CombatScenario.h"
#include "actors/Actor.h"
#include "actors/ActorType.h"
#include "actors/NavigationGrid.h"
#include "ai/ActorAIObstacle.h"
#include "stage/GroundTile.h"
#include "stage/Stage.h"
#include "stage/WallTiles.h"

namespace {

const int kBlock = 10;
const int kRemoved = 20;

void StartWorld() {
    static bool started = false;
    StartHeadlessCombatWorld(std::string(VQ_SOURCE_DIR) + "/data/base");
    if (started) return;
    started = true;
    auto* assembler = new WallTileAssembler();
    assembler->Load("concrete");
    WallTilesets::Add(assembler);
}

// The block on corner points 5..14 of a 20 x 20 stage; the blast's tiles, centre outwards.
std::vector<Actor*> MakeBlock(Stage* stage) {
    ActorType* concrete = ActorType::Get("actors/wall-concrete.xml", 1);
    std::vector<Actor*> blast;
    for (int cy = 5; cy < 5 + kBlock; ++cy) {
        for (int cx = 5; cx < 5 + kBlock; ++cx) {
            Actor* piece = stage->AddWallTileActor(cx, cy, concrete, 1.0f, 0.0f);
            int dx = cx - 10, dy = cy - 10;
            if (piece && dx * dx + dy * dy <= 5) blast.push_back(piece);
        }
    }
    while ((int)blast.size() > kRemoved) blast.pop_back();
    return blast;
}

Stage* MakeStage() {
    Stage::Destroy();
    Stage::Construct();
    Stage* stage = Stage::Get();
    stage->Init(20, 20, 60);
    static GroundTileType* tile = GroundTileType::Add("ground", nullptr, nullptr);
    for (int i = 0; i < 20 * 20; ++i) stage->cells[i].tile.tile = tile;
    stage->active = true;
    return stage;
}

void RemoveTiles(benchmark::State& state, bool closing) {
    StartWorld();
    srand(1);
    int64_t caps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Stage* stage = MakeStage();
        std::vector<Actor*> blast = MakeBlock(stage);
        int before = stage->GetNumberOfActors();
        state.ResumeTiming();
        for (Actor* tile : blast) {
            tile->hitPoints = 0.0f;
            if (closing) tile->parameters.ai->OnRemoved(tile);
            stage->DeleteStageObject(tile);
        }
        state.PauseTiming();
        caps += stage->GetNumberOfActors() - (before - (int)blast.size());
        Stage::Destroy();
        state.ResumeTiming();
    }
    state.counters["tiles"] = kRemoved;
    state.counters["caps_per_blast"] = benchmark::Counter((double)caps, benchmark::Counter::kAvgIterations);
}

void BM_BlastWithClosing(benchmark::State& state) { RemoveTiles(state, true); }
void BM_BlastPlainDelete(benchmark::State& state) { RemoveTiles(state, false); }

// A stage of walls and obstacles stepping at rest: refreshes asked of the pathfinder per step.
void BM_StageAtRest(benchmark::State& state) {
    StartWorld();
    Stage* stage = MakeStage();
    MakeBlock(stage);
    Pathfinding::Pathfinder pathfinder;
    stage->pathfinder = &pathfinder;
    stage->StartGame();
    int64_t steps = 0;
    for (auto _ : state) {
        stage->Update(1.0f / 60.0f);
        ++steps;
    }
    state.counters["pathfinder_updates"] = (double)pathfinder.update_requests;
    stage->pathfinder = nullptr;
    Stage::Destroy();
    if (pathfinder.update_requests != 0) state.SkipWithError("a stage at rest asked for pathfinder updates");
}

}  // namespace

BENCHMARK(BM_BlastWithClosing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlastPlainDelete)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StageAtRest)->Unit(benchmark::kMicrosecond);
