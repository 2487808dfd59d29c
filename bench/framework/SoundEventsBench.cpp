// Side by side: one frame of 100 sound events heard by 500 enemies on a 64 x 64 cell stage with
// walls, delivered by the rules (a spatial query for the hearers, then one flood over the sound
// lattice per event, bounded by its radius and stopped once every hearer is reached) against a
// brute-force loop over every (event, actor) pair that finds each hearing distance by its own
// path search. Both apply the same hearing rule; the ratio of the two times is the figure. A third
// loop, for reference only, measures the pairs by straight lines (a different, cheaper rule that
// hears through walls).
#include <benchmark/benchmark.h>
#include <math.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "CombatScenario.h"
#include "actors/Actor.h"
#include "actors/ActorType.h"
#include "actors/CindervaleActorAI.h"
#include "actors/NavigationGrid.h"
#include "framework/CindervaleGame.h"
#include "stage/GroundTile.h"
#include "stage/Stage.h"

namespace {

const int kCells = 64;
const float kCell = 60.0f;
const int kHearers = 500;
const int kEventsPerFrame = 100;

CindervaleGame* s_game = nullptr;
std::vector<SoundEvent> s_events;

Actor* Place(Stage* stage, const char* type, float x, float y) {
    float at[3] = {x, y, 0.0f};
    Actor* actor = stage->CreateActor(ActorType::Get(type, 1), at, 1, 0.0f);
    if (actor) actor->lifeState = 1;
    return actor;
}

// The stage, its walls (every eighth column, with a door-wide gap every eighth row), 500 enemies,
// the path finder and the rules with their groups; the frame's events at random open points.
void MakeWorld() {
    static bool started = StartHeadlessCombatWorld(std::string(VQ_FIXTURE_DATA_DIR) + "/base");
    (void)started;
    Stage::Destroy();
    Stage::Construct();
    Stage* stage = Stage::Get();
    stage->Init(kCells, kCells, (int)kCell);
    stage->active = true;
    static GroundTileType* tile = GroundTileType::Add("ground", nullptr, nullptr);
    for (int i = 0; i < kCells * kCells; ++i) stage->cells[i].tile.tile = tile;
    for (int c = 8; c < kCells; c += 8) {
        for (int r = 0; r < kCells; ++r) {
            if (r % 8 == 4) continue;
            Place(stage, "actors/wall-concrete.xml", c * kCell + 30.0f, r * kCell + 30.0f);
        }
    }
    srand(5);
    auto openPoint = [](float* x, float* y) {
        do {
            *x = (float)(rand() % (kCells * (int)kCell));
            *y = (float)(rand() % (kCells * (int)kCell));
        } while (((int)(*x / kCell)) % 8 == 0);
    };
    for (int i = 0; i < kHearers; ++i) {
        float x, y;
        openPoint(&x, &y);
        Place(stage, "actors/arena-enemy.xml", x, y);
    }
    delete stage->pathfinder;
    stage->pathfinder = new Pathfinding::Pathfinder();
    stage->pathfinder->Build(stage);
    delete s_game;
    s_game = new CindervaleGame();
    s_game->players_group.Set(FriendGroup::Get("PLAYERS"));
    s_events.clear();
    for (int i = 0; i < kEventsPerFrame; ++i) {
        float x, y;
        openPoint(&x, &y);
        s_events.push_back(SoundEvent{0.3f, x, y, -40.0f, 0.5f, 25.0f * kCell, false, 2});
    }
}

void FreeWorld() {
    delete s_game;
    s_game = nullptr;
    Stage* stage = Stage::Get();
    delete stage->pathfinder;
    stage->pathfinder = nullptr;
    Stage::Destroy();
}

void BM_DeliverSoundEvents(benchmark::State& state) {
    MakeWorld();
    for (auto _ : state) {
        for (const SoundEvent& e : s_events) s_game->DispatchSoundEvent(e);
    }
    state.counters["events_per_frame"] = kEventsPerFrame;
    FreeWorld();
}
BENCHMARK(BM_DeliverSoundEvents)->Unit(benchmark::kMillisecond);

// The same rule, pair by pair: every actor of the stage against every event, the hearing distance
// from a path search bounded by the radius.
void BM_DeliverSoundEventsPairByPair(benchmark::State& state) {
    MakeWorld();
    Stage* stage = Stage::Get();
    FriendGroupRef players;
    players.Set(FriendGroup::Get("PLAYERS"));
    int heard = 0;
    for (auto _ : state) {
        for (const SoundEvent& e : s_events) {
            const float at[3] = {e.x, e.y, e.z};
            for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
                Actor* a = static_cast<Actor*>(stage->GetActorByIndex(i));
                if (!(a->flags & ACTOR_FLAG_FRIEND_OR_FOE) || !(a->hitPoints > 0.0f) || players.IsFriendOfActor(a))
                    continue;
                float p[3];
                a->GetWorldPosition(p);
                const float dx = p[0] - e.x, dy = p[1] - e.y;
                if (dx * dx + dy * dy > 16.0f * kCell * 16.0f * kCell) continue;
                float distance = 0.0f, direction[2];
                const float from[2] = {p[0], p[1]}, to[2] = {e.x, e.y};
                if (!stage->pathfinder->GetPathDistance(from, to, Pathfinding::kSoundClass, &distance, direction,
                                                        e.radius) ||
                    distance > e.radius)
                    continue;
                float loudness = e.volume * powf(1.0f - distance / e.radius, 2.0f);
                if (distance < 8.0f * kCell && CindervaleActorAI::HasLineOfSightTo(a, at, true, true, 32, -1.0f))
                    loudness = fminf(loudness * 5.0f, 1.0f);
                benchmark::DoNotOptimize(loudness);
                ++heard;
            }
        }
    }
    benchmark::DoNotOptimize(heard);
    FreeWorld();
}
BENCHMARK(BM_DeliverSoundEventsPairByPair)->Unit(benchmark::kMillisecond);

// For reference: the same pairs by straight-line distance, no paths, no sight test.
void BM_StraightLineDistancesOnly(benchmark::State& state) {
    MakeWorld();
    Stage* stage = Stage::Get();
    int heard = 0;
    for (auto _ : state) {
        for (const SoundEvent& e : s_events) {
            for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
                Actor* a = static_cast<Actor*>(stage->GetActorByIndex(i));
                if (!(a->flags & ACTOR_FLAG_FRIEND_OR_FOE)) continue;
                float p[3];
                a->GetWorldPosition(p);
                const float d = sqrtf((p[0] - e.x) * (p[0] - e.x) + (p[1] - e.y) * (p[1] - e.y));
                if (d > 16.0f * kCell) continue;
                benchmark::DoNotOptimize(e.volume * powf(1.0f - d / e.radius, 2.0f));
                ++heard;
            }
        }
    }
    benchmark::DoNotOptimize(heard);
    FreeWorld();
}
BENCHMARK(BM_StraightLineDistancesOnly)->Unit(benchmark::kMillisecond);

}  // namespace
