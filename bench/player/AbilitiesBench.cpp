// A stun pulse among 2,000 enemies, side by side with a brute-force loop that measures the
// distance to every actor of the stage (as the spatial query measures it) and applies the same tests and stun to those in range
// (what the pulse would cost without the spatial query).
#include <benchmark/benchmark.h>
#include <math.h>
#include <stdlib.h>

#include <string>

#include "CombatScenario.h"
#include "actors/AIHelpers.h"
#include "actors/Actor.h"
#include "actors/ActorType.h"
#include "actors/FriendGroup.h"
#include "player/AbilityController.h"
#include "player/ActorAIPlayerControlled.h"
#include "player/CindervalePlayer.h"
#include "player/PulseAbilities.h"
#include "stage/GroundTile.h"
#include "stage/ParticleSystem.h"
#include "stage/Stage.h"

namespace {

// Times a stun pulse and its bare target selection, each against a loop over the stage's actors.
// MakeStage replaces the old stage with a new one on each benchmark call, scatters the enemies
// from a fixed seed and ties the new hero to the shared s_player; it returns null if the hero
// can't be created, and the caller then skips. The enemies are not reset between iterations, so
// later pulses meet enemies stunned by earlier ones. The counters hold the result of the last
// iteration, by which the two sides can be compared.
const int kEnemies = 2000;
const int kCells = 60;
const float kCellSize = 60.0f;

// Outlives the stages, so MakeStage has to point its handle at the new hero each time a stage is
// built.
CindervalePlayer s_player(0);

Actor* MakeStage() {
    StartHeadlessCombatWorld(std::string(VQ_FIXTURE_DATA_DIR) + "/base");
    ActorAIPlayerControlled::RegisterPrototype();
    Stage::Destroy();
    Stage::Construct();
    Stage* stage = Stage::Get();
    stage->Init(kCells, kCells, (int)kCellSize);
    stage->active = true;
    // Static, so the tile type is added once however often the stage is rebuilt.
    static GroundTileType* tile = GroundTileType::Add("ground", nullptr, nullptr);
    for (int i = 0; i < kCells * kCells; ++i) stage->cells[i].tile.tile = tile;
    srand(7);
    // 60 cells of 60 units give a side of 3600, so positions run from 0 to 3599 and the hero
    // stands at 1800, 1800.
    const int side = (int)(kCells * kCellSize);
    for (int i = 0; i < kEnemies; ++i) {
        float at[3] = {(float)(rand() % side), (float)(rand() % side), 0.0f};
        if (Actor* a = stage->CreateActor(ActorType::Get("actors/arena-enemy.xml", 1), at, 1, 0.0f)) a->lifeState = 1;
    }
    float centre[3] = {side * 0.5f, side * 0.5f, 0.0f};
    Actor* hero = stage->CreateActor(ActorType::Get("actors/hero.xml", 1), centre, 1, 0.0f);
    if (!hero) return nullptr;
    hero->lifeState = 1;
    s_player.actor.Set(hero);
    s_player.abilities.SetPlayer(&s_player);
    if (PlayerState* s = ActorAIPlayerControlled::StateOf(hero)) s->player = &s_player;
    stage->StartGame();
    return hero;
}

void BM_StunPulse(benchmark::State& state) {
    Actor* hero = MakeStage();
    if (!hero) return state.SkipWithError("no hero");
    StunFullPulseAbility pulse;
    pulse.Init(hero, &s_player.abilities);
    int32_t stunned = 0;
    for (auto _ : state) benchmark::DoNotOptimize(stunned = pulse.Pulse());
    state.counters["stunned"] = stunned;
}
BENCHMARK(BM_StunPulse);

void BM_BruteForcePulse(benchmark::State& state) {
    Actor* hero = MakeStage();
    if (!hero) return state.SkipWithError("no hero");
    StunFullPulseAbility pulse;
    pulse.Init(hero, &s_player.abilities);
    Stage* stage = hero->stage;
    const float radius = pulse.maxRadius * 0.5f;
    ParticleEffect* effect = ParticleEffectLibrary::GetEffect("effects/stunned_actor.xml");
    int32_t stunned = 0;
    for (auto _ : state) {
        stunned = 0;
        float p[3];
        hero->GetWorldPosition(p);
        for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
            Actor* other = static_cast<Actor*>(stage->GetActorByIndex(i));
            // The query's own test: the actor's bounding sphere meets the pulse's sphere.
            const float* c = other->bounds.centre;
            // The pulse's centre lies at z 0, so dz is the target's own height and the hero's
            // plays no part. Comparing squares saves the root: with an extent of 20 and a radius
            // of 350, reach is 370, and an actor at dx 300, dy 200, dz 0 is in range, as 130000 is
            // below 136900.
            float dx = c[0] - p[0], dy = c[1] - p[1], dz = c[2], reach = other->bounds.extent + radius;
            if (!(dx * dx + dy * dy + dz * dz < reach * reach) || !pulse.Reaches(hero, other)) continue;
            float q[3];
            other->GetWorldPosition(q);
            other->parameters.ai->OnCommand(other, "stun", "3.1");
            AIHelpers::SpawnTurnedEffect(effect, other, q, 0.0f);
            ++stunned;
        }
        benchmark::DoNotOptimize(stunned);
    }
    state.counters["stunned"] = stunned;
}
BENCHMARK(BM_BruteForcePulse);

// The selection alone: the pulse's spatial query against the distance loop, without the tests and
// the stun that both do for the actors in range.
void BM_PulseQueryOnly(benchmark::State& state) {
    Actor* hero = MakeStage();
    if (!hero) return state.SkipWithError("no hero");
    Stage* stage = hero->stage;
    FriendGroupRef players;
    players.SetFromActor(hero);
    // Static to keep an array of kQueryCapacity pointers off the stack; the benchmark uses just
    // the count and does not read the entries.
    static Actor* found[Stage::kQueryCapacity];
    float p[3];
    hero->GetWorldPosition(p);
    int count = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(count =
                                     stage->QueryActorsInRadiusNotInFriendGroup(found, &players, p[0], p[1], 350.0f));
    state.counters["found"] = count;
}
BENCHMARK(BM_PulseQueryOnly);

void BM_DistanceLoopOnly(benchmark::State& state) {
    Actor* hero = MakeStage();
    if (!hero) return state.SkipWithError("no hero");
    Stage* stage = hero->stage;
    FriendGroupRef players;
    players.SetFromActor(hero);
    float p[3];
    hero->GetWorldPosition(p);
    int count = 0;
    for (auto _ : state) {
        count = 0;
        for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
            Actor* other = static_cast<Actor*>(stage->GetActorByIndex(i));
            const float* c = other->bounds.centre;
            float dx = c[0] - p[0], dy = c[1] - p[1], dz = c[2], reach = other->bounds.extent + 350.0f;
            // The friend test comes second, so it is paid just for actors in range.
            if (dx * dx + dy * dy + dz * dz < reach * reach && !players.IsFriendOfActor(other)) ++count;
        }
        benchmark::DoNotOptimize(count);
    }
    state.counters["found"] = count;
}
BENCHMARK(BM_DistanceLoopOnly);

}  // namespace
