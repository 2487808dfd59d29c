// Side by side: one planning of the automatic hero (`ActorAIAutoPlayer::Plan`) on the largest
// shipped mission, stages/campaign/m10-casting-hall.xml (34 x 17 cells), from its entry point with
// the search limits of an automatic test run, against the path searches that same planning asked
// for, replayed in a loop. The planning's own share is the ratio of the two (goal <= 1.2x; the
// planning itself, goal <= 5 ms). The stage's own mission rules are not loaded: the hero plans
// against the stage's enemies, doors, keys and devices as the neutral mission view leaves them.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <string>

#include "CombatScenario.h"
#include "actors/AIHelpers.h"
#include "actors/Actor.h"
#include "actors/ActorType.h"
#include "actors/NavigationGrid.h"
#include "player/ActorAIAutoPlayer.h"
#include "stage/Stage.h"
#include "stage/StageObject.h"

namespace {

const char* const kStage = "stages/campaign/m10-casting-hall.xml";

struct World {
    Stage* stage = nullptr;
    Actor* hero = nullptr;
    nArray<Pathfinding::Pathfinder::SearchRequest> searches;
    const char* error = "not loaded";
};

// Loads the stage once, with its walking grid, and puts the automatic hero at the entry point;
// records the path searches of one planning. The world's error says what failed.
World* Load() {
    static World world;
    static bool tried = false;
    if (tried) return &world;
    tried = true;
    world.error = "the data folder could not be used";
    if (!StartHeadlessCombatWorld(std::string(VQ_SOURCE_DIR) + "/data/base")) return &world;
    RegisterScenarioPrototypes();
    ActorAIAutoPlayer::RegisterPrototype();
    Stage::Construct();
    Stage* stage = Stage::Get();
    world.error = "the stage did not load";
    if (!stage->Load(kStage)) return &world;
    stage->active = true;
    stage->pathfinder = new Pathfinding::Pathfinder();
    stage->pathfinder->SetEdgeValidator(new CindervaleEdgeValidator(stage, 1));
    stage->pathfinder->Build(stage);
    StageObject* entries[1];
    world.error = "the stage has no entry point";
    if (stage->GetMarkersById(entries, 1, "entry_point") != 1) return &world;
    float at[3] = {entries[0]->transform.node.world_position[0], entries[0]->transform.node.world_position[1], 0.0f};
    Actor* hero = stage->CreateActor(ActorType::Get("actors/player-automatic.xml", 1), at, 1, 0.0f);
    world.error = "the automatic hero could not be made";
    if (!hero) return &world;
    hero->lifeState = 1;
    stage->StartGame();
    AutoPlayerState* s = ActorAIAutoPlayer::StateOf(hero);
    world.error = "the hero has no automatic player's state";
    if (!s) return &world;
    // An automatic test run's limits (the game sets them when the run is one).
    s->searchPathLength = 150.0f;
    s->searchRadius = 50.0f;
    world.stage = stage;
    world.hero = hero;
    stage->pathfinder->search_log = &world.searches;
    srand(1);
    ActorAIAutoPlayer::Plan(hero);
    stage->pathfinder->search_log = nullptr;
    world.error = nullptr;
    return &world;
}

void BM_AutoPlayerPlan(benchmark::State& state) {
    World* world = Load();
    if (world->error) {
        state.SkipWithError(world->error);
        return;
    }
    for (auto _ : state) {
        srand(1);
        ActorAIAutoPlayer::Plan(world->hero);
    }
    state.counters["path_searches"] = (double)world->searches.Count();
}
BENCHMARK(BM_AutoPlayerPlan)->Unit(benchmark::kMicrosecond);

void BM_AutoPlayerPlanSearchesAlone(benchmark::State& state) {
    World* world = Load();
    if (world->error) {
        state.SkipWithError(world->error);
        return;
    }
    nArray<float> points;
    for (auto _ : state) {
        for (int i = 0; i < world->searches.Count(); ++i) {
            const Pathfinding::Pathfinder::SearchRequest& r = world->searches[i];
            world->stage->pathfinder->FindPath(r.from, r.to, r.size_class, r.max_cells, r.allow_diagonal, &points);
        }
        benchmark::DoNotOptimize(points.Count());
    }
    state.counters["path_searches"] = (double)world->searches.Count();
}
BENCHMARK(BM_AutoPlayerPlanSearchesAlone)->Unit(benchmark::kMicrosecond);

}  // namespace
