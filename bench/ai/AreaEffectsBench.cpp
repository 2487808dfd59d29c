// Side by side with plain loops over every actor of the stage doing the same tests:
//  - an aura's tick among 50 enemies (HealthDrainer);
//  - a damage pulse firing at radius 600 among 200 actors;
// and alone: a shock arc relink among 50 candidates (its list full, and adding one), and one
// animation step of a bolt's 75 points (five lines of 15).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cmath>
#include <string>

#include "CombatScenario.h"
#include "actors/AIHelpers.h"
#include "actors/Actor.h"
#include "actors/ActorType.h"
#include "actors/AreaEffects.h"
#include "actors/BeamStates.h"
#include "actors/CombatServices.h"
#include "actors/FriendGroup.h"
#include "actors/ShockArcController.h"
#include "ai/ActorAILightningBolt.h"
#include "ai/BehaviourAIs.h"
#include "stage/GroundTile.h"
#include "stage/Stage.h"

namespace {

// Times an aura tick and a damage pulse against brute force loops over the stage's actors, and the
// shock arc relink and bolt animation on their own. MakeStage replaces the global stage with a
// fresh one whose cells share a single ground tile, which ends the life of actors from an earlier
// benchmark. MakeCrowd then places an owner and a seeded crowd, so an effect and its brute force
// twin meet the same layout. Drain and damage are set close to zero so that the targets last
// through the timed loop.
Stage* MakeStage(int cells) {
    StartHeadlessCombatWorld(std::string(VQ_FIXTURE_DATA_DIR) + "/base");
    static bool registered = false;
    if (!registered) RegisterBehaviourAIs();
    registered = true;
    Stage::Destroy();
    Stage::Construct();
    Stage* stage = Stage::Get();
    stage->Init(cells, cells, 60);
    stage->active = true;
    static GroundTileType* tile = GroundTileType::Add("ground", nullptr, nullptr);
    for (int i = 0; i < cells * cells; ++i) stage->cells[i].tile.tile = tile;
    return stage;
}

// Sets the life state directly, since the stage is not stepped here and the target filters pass
// over actors that are not alive. Returns null if the stage creates no actor.
Actor* Place(Stage* stage, const char* type, float x, float y) {
    float at[3] = {x, y, 0.0f};
    Actor* actor = stage->CreateActor(ActorType::Get(type, 1), at, 1, 0.0f);
    if (actor) actor->lifeState = 1;
    return actor;
}

// The owner in the middle of a 32 x 32 cell stage, `near` enemies within `radius` of it and as many
// actors of both sides again spread over the rest of the stage.
Actor* MakeCrowd(int near, float radius) {
    Stage* stage = MakeStage(32);
    srand(11);
    // 960 is the middle of 32 cells of 60 units, 1,920 in all.
    Actor* owner = Place(stage, "actors/arena-enemy.xml", 960.0f, 960.0f);
    for (int i = 0; i < near; ++i) {
        // Picks an angle over a full turn and a distance below 0.9 of the radius, so for 150 the
        // crowd stays within 135 and clear of the edge. The distance itself is uniform, which
        // packs the actors more densely near the owner.
        float a = (float)(rand() % 6283) / 1000.0f, r = radius * 0.9f * (float)(rand() % 1000) / 1000.0f;
        Place(stage, "actors/arena-player.xml", 960.0f + r * cosf(a), 960.0f + r * sinf(a));
    }
    for (int i = 0; i < near; ++i) {
        float x = (float)(rand() % 1920), y = (float)(rand() % 1920);
        // A position too near is skipped and not drawn again, so fewer than `near` actors may be
        // added. At radius 600 the excluded circle of 640 covers about a third of the stage.
        if (hypotf(x - 960.0f, y - 960.0f) < radius + 40.0f) continue;
        Place(stage, i % 2 ? "actors/arena-enemy.xml" : "actors/arena-player.xml", x, y);
    }
    return owner;
}

// The aura's own filter for enemies, tried on every actor of the stage.
void BruteForceTick(Actor* owner, AOESystem* aura, float radius) {
    Stage* stage = Stage::Get();
    float p[3];
    owner->GetWorldPosition(p);
    // The list is rebuilt on each tick; without this it would grow by the whole crowd every time.
    aura->targets.Clear();
    for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
        Actor* a = static_cast<Actor*>(stage->GetActorByIndex(i));
        float q[3];
        a->GetWorldPosition(q);
        // Measures from centre to centre in the plane, ignoring height and the size of the actors.
        if (hypotf(q[0] - p[0], q[1] - p[1]) > radius) continue;
        if (!(a->flags & ACTOR_FLAG_FRIEND_OR_FOE) || (a->flags & ACTOR_FLAG_INDESTRUCTIBLE)) continue;
        if (!AIHelpers::IsInUseAndAlive(a) || owner->parameters.friend_group.IsFriendOfActor(a)) continue;
        aura->targets.Add(ActorHandle(a));
        aura->OnOwnerTick(a, owner, 0.25f);
        aura->ApplyToTarget(a, owner, 0.25f);
    }
}

void BM_AuraTickAmong50(benchmark::State& state) {
    Actor* owner = MakeCrowd(50, 150.0f);
    HealthDrainer aura;
    // A noticeable drain would kill targets during the run, and later ticks would have less to do
    // than the first.
    aura.drainRate = 1e-6f;
    aura.radius = 150.0f;
    for (auto _ : state) {
        aura.Update(owner, AOE_QUERY_ENEMIES, 0.25f, 150.0f);
        benchmark::DoNotOptimize(aura.targets.Count());
    }
    state.counters["targets"] = aura.targets.Count();
}
BENCHMARK(BM_AuraTickAmong50);

void BM_AuraTickAmong50BruteForce(benchmark::State& state) {
    Actor* owner = MakeCrowd(50, 150.0f);
    HealthDrainer aura;
    // The radius goes to BruteForceTick as an argument, so the aura's own field keeps its default
    // here.
    aura.drainRate = 1e-6f;
    for (auto _ : state) {
        BruteForceTick(owner, &aura, 150.0f);
        benchmark::DoNotOptimize(aura.targets.Count());
    }
    // Compare with the same counter of BM_AuraTickAmong50: the timings can be set side by side
    // only if both find the same targets.
    state.counters["targets"] = aura.targets.Count();
}
BENCHMARK(BM_AuraTickAmong50BruteForce);

void BM_PulseFireAt600Among200(benchmark::State& state) {
    Actor* owner = MakeCrowd(200, 600.0f);
    DamagePulseAttack pulse;
    pulse.queryKind = AOE_QUERY_ENEMIES;
    pulse.damageToPlayers = pulse.damageToOthers = 1e-6f;
    pulse.Configure(600.0f, 400.0f);
    for (auto _ : state) {
        // Each shot starts from the full radius, whatever the previous one left in the field.
        pulse.radius = 600.0f;
        pulse.Fire(owner);
    }
}
BENCHMARK(BM_PulseFireAt600Among200);

void BM_PulseFireAt600Among200BruteForce(benchmark::State& state) {
    Actor* owner = MakeCrowd(200, 600.0f);
    DamagePulseAttack pulse;
    pulse.damageToPlayers = pulse.damageToOthers = 1e-6f;
    pulse.Configure(600.0f, 400.0f);
    Stage* stage = Stage::Get();
    for (auto _ : state) {
        float p[3];
        owner->GetWorldPosition(p);
        // The sound call here and OnFired after the loop are timed too, so the figure covers more
        // than the search for targets.
        stage->PlaySoundAtPosition(nullptr, p, 5, owner, 1.0f, 1.0f);
        for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
            Actor* a = static_cast<Actor*>(stage->GetActorByIndex(i));
            float q[3];
            a->GetWorldPosition(q);
            if (hypotf(q[0] - p[0], q[1] - p[1]) > 600.0f) continue;
            if (!(a->flags & ACTOR_FLAG_FRIEND_OR_FOE) || (a->flags & ACTOR_FLAG_INDESTRUCTIBLE)) continue;
            if (!AIHelpers::IsInUseAndAlive(a) || owner->parameters.friend_group.IsFriendOfActor(a)) continue;
            pulse.ApplyToTarget(a, owner);
        }
        pulse.OnFired(owner);
    }
}
BENCHMARK(BM_PulseFireAt600Among200BruteForce);

void BM_RelinkAmong50Full(benchmark::State& state) {
    Actor* owner = MakeCrowd(50, 140.0f);
    ShockArcController arcs;
    arcs.Start(owner, 3, false, 140.0f, 4.0f);
    // One relink for each of the three arcs asked for in Start fills the list before timing
    // begins; the arcs counter shows how many there really are.
    for (int i = 0; i < 3; ++i) arcs.Relink();
    for (auto _ : state) arcs.Relink();
    state.counters["arcs"] = arcs.arcs.Count();
}
BENCHMARK(BM_RelinkAmong50Full);

void BM_RelinkAmong50Adding(benchmark::State& state) {
    Actor* owner = MakeCrowd(50, 140.0f);
    Stage* stage = Stage::Get();
    ShockArcController arcs;
    arcs.Start(owner, 1, false, 140.0f, 4.0f);
    int added = 0;
    for (auto _ : state) {
        arcs.Relink();
        // Undoing the relink is left out of the time, but pausing and resuming read the clock
        // themselves, which weighs on iterations as short as this.
        state.PauseTiming();
        added += arcs.arcs.Count();
        // The arc has to be deleted before the list is cleared, because the list holds the handle
        // that leads to it. Otherwise arcs would pile up on the stage.
        if (arcs.arcs.Count() > 0) stage->DeleteStageObject(arcs.arcs[0].Get());
        arcs.arcs.Clear();
        // Reset together with the list, so that the next relink finds a controller without arcs
        // and adds one again.
        arcs.liveArcs = 0;
        state.ResumeTiming();
    }
    // Divided by the number of iterations: 1 means that each timed relink added an arc.
    state.counters["added"] = benchmark::Counter(added, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RelinkAmong50Adding);

void BM_BoltAnimation75Points(benchmark::State& state) {
    Stage* stage = MakeStage(16);
    Actor* bolt = Place(stage, "actors/ion-shock-arc.xml", 100.0f, 100.0f);
    // A bolt that could not be created and one without the right state both end up as null, so a
    // single test covers them.
    LightningBoltState* s = bolt ? ActorAIState::AsLightningBoltState(bolt->aiState) : nullptr;
    if (!s) {
        state.SkipWithError("no bolt");
        return;
    }
    s->target[0] = 400.0f;
    s->target[1] = 100.0f;
    ActorAILightningBolt::MakeBolt(bolt, s, true);
    for (int i = 0; i < 4; ++i) {
        // Short-lived lines of 15 points that outlive the benchmark.
        ActorAILightningBolt::MakeBolt(bolt, s, true);
        s->strands[i + 1].permanent = 0;
        // Floats near 1e9 are 64 apart, so taking off 1/60 s leaves the value unchanged and the
        // lines do not run out, however many iterations are made.
        s->strands[i + 1].remaining = 1e9f;
    }
    s->connected = 1;
    s->active = 1;
    for (auto _ : state) ActorAILightningBolt::AnimateBolts(bolt, s, 1.0f / 60.0f);
    // Counted from the lines themselves after the run: five lines of 15 should give 75, and a
    // lower number means that some were lost on the way.
    int points = 0;
    for (int i = 0; i < s->strands.Count(); ++i) points += s->strands[i].points.Count();
    state.counters["points"] = points;
}
BENCHMARK(BM_BoltAnimation75Points);

}  // namespace

BENCHMARK_MAIN();
