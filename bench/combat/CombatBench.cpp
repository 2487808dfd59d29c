// Side by side:
//  - FindTarget among 2,000 actors against a scan of every actor of the stage with the same tests;
//  - SpawnExplosion with 200 candidates against the 200 line-of-sight tests it makes.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cfloat>
#include <cmath>
#include <string>

#include "CombatScenario.h"
#include "actors/AIHelpers.h"
#include "actors/Actor.h"
#include "actors/ActorType.h"
#include "actors/CindervaleAIState.h"
#include "actors/CombatServices.h"
#include "actors/Explosions.h"
#include "stage/GroundTile.h"
#include "stage/Stage.h"

namespace {

const int kCrowd = 2000;
const int kCandidates = 200;

Stage* MakeStage(int cells) {
    StartHeadlessCombatWorld(std::string(VQ_FIXTURE_DATA_DIR) + "/base");
    Stage::Destroy();
    Stage::Construct();
    Stage* stage = Stage::Get();
    stage->Init(cells, cells, 60);
    stage->active = true;
    static GroundTileType* tile = GroundTileType::Add("ground", nullptr, nullptr);
    for (int i = 0; i < cells * cells; ++i) stage->cells[i].tile.tile = tile;
    return stage;
}

Actor* Place(Stage* stage, const char* type, float x, float y) {
    float at[3] = {x, y, 0.0f};
    Actor* actor = stage->CreateActor(ActorType::Get(type, 1), at, 1, 0.0f);
    if (actor) actor->lifeState = 1;
    return actor;
}

// The crowd: half enemies, half players' side, over a 64 x 64 cell stage; the searcher in the middle.
Actor* MakeCrowd() {
    Stage* stage = MakeStage(64);
    srand(7);
    for (int i = 0; i < kCrowd; ++i) {
        float x = (float)(rand() % 3840), y = (float)(rand() % 3840);
        Place(stage, i % 2 ? "actors/arena-enemy.xml" : "actors/arena-player.xml", x, y);
    }
    Actor* searcher = Place(stage, "actors/arena-enemy.xml", 1920, 1920);
    searcher->parameters.aggro_radius = 400.0f;
    return searcher;
}

// The same tests as FindTarget, over every actor of the stage.
Actor* ScanForTarget(Actor* actor, float radius) {
    Stage* stage = Stage::Get();
    const float* p = actor->transform.node.world_position;
    Actor* best = nullptr;
    float bestDistance = FLT_MAX;
    for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
        Actor* c = static_cast<Actor*>(stage->GetActorByIndex(i));
        if (actor->parameters.friend_group.IsFriendOfActor(c)) continue;
        if (!(c->flags & ACTOR_FLAG_FRIEND_OR_FOE) || !AIHelpers::IsInUseAndAlive(c) || c == actor) continue;
        CindervaleAIState* cs = c->GetCindervaleState();
        if (cs && !cs->targetable) continue;
        if (!(c->flags & ACTOR_FLAG_SOLID)) continue;
        if (actor->parameters.friend_group.IsFriendOf(c->parameters.friend_group)) continue;
        if (EnhancementManager::IsTargetIgnored(actor, c)) continue;
        const float* q = c->transform.node.world_position;
        float d = sqrtf((q[0] - p[0]) * (q[0] - p[0]) + (q[1] - p[1]) * (q[1] - p[1]));
        if (d > radius || !(d < bestDistance)) continue;
        best = c;
        bestDistance = d;
    }
    return best;
}

void BM_FindTarget(benchmark::State& state) {
    Actor* searcher = MakeCrowd();
    for (auto _ : state) benchmark::DoNotOptimize(CindervaleActorAI::FindTarget(searcher, false, true, true, -1.0f));
    Stage::Destroy();
}
BENCHMARK(BM_FindTarget);

void BM_FindTargetByScanningEveryActor(benchmark::State& state) {
    Actor* searcher = MakeCrowd();
    for (auto _ : state) benchmark::DoNotOptimize(ScanForTarget(searcher, searcher->parameters.aggro_radius));
    Stage::Destroy();
}
BENCHMARK(BM_FindTargetByScanningEveryActor);

// 200 sturdy blocks around a blast, among walls that stand outside its reach.
void MakeBlastField() {
    Stage* stage = MakeStage(32);
    srand(11);
    for (int i = 0; i < kCandidates; ++i) {
        float angle = (float)(rand() % 6283) * 0.001f, distance = 20.0f + (float)(rand() % 260);
        Actor* block =
            Place(stage, "actors/crate-wood.xml", 960 + distance * cosf(angle), 960 + distance * sinf(angle));
        if (block) {
            block->hitPoints = 1e30f;
            block->flags &= ~(uint32_t)ACTOR_FLAG_STATIC;
        }
    }
    for (int i = 0; i < 32; ++i) Place(stage, "actors/wall-concrete.xml", 30 + 60.0f * i, 30);
}

void BM_SpawnExplosion(benchmark::State& state) {
    MakeBlastField();
    float centre[3] = {960, 960, 0};
    for (auto _ : state) {
        SpawnExplosion(nullptr, false, false, 0, nullptr, nullptr, nullptr, nullptr, centre, 300.0f, 1.0f, 0.0f);
    }
    Stage::Destroy();
}
BENCHMARK(BM_SpawnExplosion);

void BM_SpawnExplosionLineOfSightTestsAlone(benchmark::State& state) {
    MakeBlastField();
    Stage* stage = Stage::Get();
    float centre[3] = {960, 960, 0};
    for (auto _ : state) {
        for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
            Actor* a = static_cast<Actor*>(stage->GetActorByIndex(i));
            if (a->flags & ACTOR_FLAG_WALL) continue;
            const float* p = a->transform.node.world_position;
            benchmark::DoNotOptimize(AIHelpers::IsLineOfSightBlockedAtHeight(centre, p, false, 0.0f));
        }
    }
    Stage::Destroy();
}
BENCHMARK(BM_SpawnExplosionLineOfSightTestsAlone);

}  // namespace
