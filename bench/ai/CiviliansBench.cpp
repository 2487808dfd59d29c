// Side by side: Stage::Step with 150 civilians (a third fleeing from repeated gunfire, a third
// patrolling, a third idle) and 20 player observers among 4 player dummies, against the same actors
// on a plain AI written here (two of three walk a turning line; the observers keep their own). Apart: the search a rescued
// civilian makes to its exit (search limit width x height, on 128 x 128 cells), reported as p50 and
// p99 in microseconds.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "CombatScenario.h"
#include "actors/AIHelpers.h"
#include "actors/Actor.h"
#include "actors/ActorType.h"
#include "actors/CindervaleAIState.h"
#include "actors/CombatServices.h"
#include "actors/NavigationGrid.h"
#include "ai/ActorAICivilian.h"
#include "ai/ActorAIHumanoid.h"
#include "stage/GameInterfaces.h"
#include "stage/GroundTile.h"
#include "stage/KeyValueStore.h"
#include "stage/Stage.h"

namespace {

const int kCivilians = 150;
const int kObservers = 20;
const int kPlayers = 4;
const float kStep = 1.0f / 60.0f;

// The baseline: two of three actors walk in a slowly turning direction (as many as the civilians who
// patrol or flee), the others stand.
class PlainAI : public CindervaleActorAI {
public:
    PlainAI() : CindervaleActorAI("BenchPlainCivilian") {}
    void CreateState(Actor* actor) override {
        CindervaleActorAI::CreateState(actor);
        if (!actor->aiState) actor->aiState = new CindervaleAIState();
    }
    void Update(Actor* actor, ActorControls* controls, float dt) override {
        controls->move[0] = controls->move[1] = 0.0f;
        controls->actionBits = 0;
        if (actor->randomPhase >= 0.67f) return;
        const float angle = 6.2831853f * actor->randomPhase + 0.5f * actor->clock;
        controls->move[0] = cosf(angle);
        controls->move[1] = sinf(angle);
    }
};

PlainAI* Plain() {
    static PlainAI* plain = new PlainAI();
    return plain;
}

class BenchGame : public CindervaleGameInterface {
public:
    int GetNumberOfPlayers() override { return (int)players.size(); }
    bool GetPlayer(int index, GamePlayerRecord* out) override {
        if (index < 0 || index >= (int)players.size()) return false;
        *out = GamePlayerRecord{players[index], 0.0f, {0.0f, 0.0f, 0.0f}};
        return true;
    }
    std::vector<Actor*> players;
};

BenchGame s_game;
Pathfinding::EdgeValidator* s_validator = nullptr;
std::vector<ActorHandle> s_fleeing;

Stage* MakeStage(int cells) {
    StartHeadlessCombatWorld(std::string(VQ_FIXTURE_DATA_DIR) + "/base");
    Stage::Destroy();
    delete s_validator;
    Stage::Construct();
    Stage* stage = Stage::Get();
    stage->Init(cells, cells, 60);
    stage->active = true;
    static GroundTileType* tile = GroundTileType::Add("ground", nullptr, nullptr);
    for (int i = 0; i < cells * cells; ++i) stage->cells[i].tile.tile = tile;
    s_validator = new CindervaleEdgeValidator(stage, 1);
    stage->pathfinder = new Pathfinding::Pathfinder();
    stage->pathfinder->SetEdgeValidator(s_validator);
    stage->pathfinder->Build(stage);
    return stage;
}

// 48 x 48 cells: the players in the middle, the civilians and observers scattered.
Stage* MakeField(bool plain) {
    Stage* stage = MakeStage(48);
    CindervaleGameServices::Reset();
    CindervaleGameServices::SetLevelTimeOverride(5000);
    srand(7);
    s_game.players.clear();
    g_cindervale_game = &s_game;
    s_fleeing.clear();
    for (int i = 0; i < kPlayers; ++i) {
        float at[3] = {1200.0f + 200.0f * i, 1440.0f, 0.0f};
        Actor* dummy = stage->CreateActor(ActorType::Get("actors/arena-player.xml", 1), at, 1, 0.0f);
        if (dummy) dummy->hitPoints = 1e9f;
        MarkAsPlayer(dummy);
        s_game.players.push_back(dummy);
    }
    for (int i = 0; i < kCivilians; ++i) {
        float at[3] = {120.0f + (float)(rand() % 2640), 120.0f + (float)(rand() % 2640), 0.0f};
        Actor* actor = stage->CreateActor(ActorType::Get("actors/test/civilian.xml", 1), at, 1, 0.0f);
        if (!actor) continue;
        if (i % 3 == 1) actor->key_values->SetBoolean("patrol", true);
        if (i % 3 == 0) s_fleeing.push_back(ActorHandle(actor));
        if (!plain) continue;
        actor->parameters.ai->DestroyState(actor);
        delete actor->aiState;
        actor->aiState = nullptr;
        actor->parameters.ai = Plain();
        Plain()->CreateState(actor);
    }
    for (int i = 0; i < kObservers; ++i) {
        float at[3] = {240.0f + 120.0f * i, 1300.0f + (float)(rand() % 300), 0.0f};
        stage->CreateActor(ActorType::Get("actors/test/observer.xml", 1), at, 1, 0.0f);
    }
    stage->StartGame();
    return stage;
}

void KeepAwake(Stage* stage) {
    for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
        Actor* actor = static_cast<Actor*>(stage->GetActorByIndex(i));
        actor->lastVisibleTime = (int32_t)stage->GetTime();
        actor->awake = true;
    }
}

// Gunfire next to every fleeing civilian that has stopped running.
void Shoot(Stage* stage) {
    for (ActorHandle& handle : s_fleeing) {
        Actor* actor = handle.Get();
        ActorAICivilian* ai = ActorAICivilian::Of(actor);
        if (!ai || AIActionStack::Top(actor) == &ai->flee_action) continue;
        float p[3];
        actor->GetWorldPosition(p);
        const float noise[3] = {p[0] + 100.0f, p[1] + 50.0f, 0.0f};
        ai->OnSoundHeard(actor, 2, noise, nullptr, false, 1.0f);
    }
}

void StepField(benchmark::State& state, bool plain) {
    Stage* stage = MakeField(plain);
    for (int i = 0; i < 60; ++i) {
        KeepAwake(stage);
        if (!plain) Shoot(stage);
        stage->Step(kStep);
    }
    for (auto _ : state) {
        KeepAwake(stage);
        if (!plain) Shoot(stage);
        stage->Step(kStep);
    }
    state.counters["per_actor"] = benchmark::Counter(
        (double)(kCivilians + kObservers), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    Stage::Destroy();
    g_cindervale_game = nullptr;
}

void BM_StepCivilians(benchmark::State& state) { StepField(state, false); }
BENCHMARK(BM_StepCivilians)->Unit(benchmark::kMicrosecond);

void BM_StepPlainCivilians(benchmark::State& state) { StepField(state, true); }
BENCHMARK(BM_StepPlainCivilians)->Unit(benchmark::kMicrosecond);

// The run to the exit: a path across a 128 x 128 stage with the limit width x height.
void BM_RunToExitSearch(benchmark::State& state) {
    Stage* stage = MakeStage(128);
    float at[3] = {60.0f, 60.0f, 0.0f};
    Actor* civilian = stage->CreateActor(ActorType::Get("actors/test/civilian.xml", 1), at, 1, 0.0f);
    srand(11);
    std::vector<double> times;
    nArray<PathPoint> path;
    const int limit = stage->width * stage->height;
    for (auto _ : state) {
        const float from[2] = {60.0f + (float)(rand() % 7560), 60.0f + (float)(rand() % 7560)};
        const float to[2] = {60.0f + (float)(rand() % 7560), 60.0f + (float)(rand() % 7560)};
        auto start = std::chrono::steady_clock::now();
        ActorAIHumanoid::PlanPath(civilian, from, to, limit, &path);
        auto end = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        benchmark::DoNotOptimize(path.Count());
    }
    std::sort(times.begin(), times.end());
    if (!times.empty()) {
        state.counters["p50_us"] = times[times.size() / 2];
        state.counters["p99_us"] = times[std::min(times.size() - 1, times.size() * 99 / 100)];
    }
    Stage::Destroy();
}
BENCHMARK(BM_RunToExitSearch)->Unit(benchmark::kMicrosecond);

}  // namespace
