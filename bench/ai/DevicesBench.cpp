// Side by side: a stage of 200 barrels, 50 hacking devices (5 of them being hacked) and 20 cryocasks
// with their sleepers stepping, against the same number of actors on a plain static AI written here.
// And 20 barrels going off at once: the kills, their blasts and the step after.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "CombatScenario.h"
#include "actors/Actor.h"
#include "actors/ActorAI.h"
#include "actors/ActorType.h"
#include "stage/GroundTile.h"
#include "stage/KeyValueStore.h"
#include "stage/Stage.h"

namespace {

// The baseline: a static solid that does nothing each step.
class PlainAI : public ActorAI {
public:
    PlainAI() : ActorAI("BenchPlain") {}
    // The flags are the whole state: no aiState is allocated here, so a swapped actor carries
    // nothing more to free.
    void CreateState(Actor* actor) override { actor->flags = 0x8012; }
    // Advancing the timer is all the work per step, so the plain run measures mostly what the
    // stage itself spends on each actor.
    void Update(Actor* actor, ActorControls* controls, float dt) override { actor->actionTimer += dt; }
};

void StartWorld() {
    StartHeadlessCombatWorld(std::string(VQ_FIXTURE_DATA_DIR) + "/base");
    // Several benchmarks in one process call this. The lookup by name keeps a second instance from
    // being registered, and StepDevices later fetches the baseline by the same name.
    if (!ActorAI::FindByName("BenchPlain")) ActorAI::Register(new PlainAI());
}

Stage* MakeStage() {
    // There is one global stage, so whatever an earlier benchmark left is destroyed before the
    // next is constructed. The tile type below is static and shared by all stages made here.
    Stage::Destroy();
    Stage::Construct();
    Stage* stage = Stage::Get();
    stage->Init(40, 40, 60);
    static GroundTileType* tile = GroundTileType::Add("ground", nullptr, nullptr);
    for (int i = 0; i < 40 * 40; ++i) stage->cells[i].tile.tile = tile;
    stage->active = true;
    return stage;
}

Actor* Place(Stage* stage, const char* type, int index, ActorAI* plain) {
    // The index fills a grid of 40 columns, 57 units apart: index 39 stands at (2283, 60), index
    // 40 starts the next row at (60, 117).
    const float at[3] = {60.0f + 57.0f * (float)(index % 40), 60.0f + 57.0f * (float)(index / 40), 0.0f};
    Actor* actor = stage->CreateActor(ActorType::Get(type, 1), at, 1, 0.0f);
    if (actor && plain) {
        // The old AI must tear down its own state while the actor still points to it; only then is
        // the pointer changed and the new state created.
        actor->parameters.ai->DestroyState(actor);
        actor->parameters.ai = plain;
        plain->CreateState(actor);
    }
    return actor;
}

void StepDevices(benchmark::State& state, bool plain) {
    StartWorld();
    srand(1);
    Stage* stage = MakeStage();
    ActorAI* baseline = plain ? ActorAI::FindByName("BenchPlain") : nullptr;
    // One index runs through all three kinds, so none share a place: barrels take 0 to 199,
    // terminals 200 to 249, casks 250 to 269.
    int index = 0;
    const float playerAt[3] = {30.0f, 30.0f, 0.0f};
    Actor* player = stage->CreateActor(ActorType::Get("actors/test/player-dummy.xml", 1), playerAt, 1, 0.0f);
    MarkAsPlayer(player);
    std::vector<Actor*> barrels, terminals;
    for (int i = 0; i < 200; ++i) barrels.push_back(Place(stage, "actors/test/barrel.xml", index++, baseline));
    for (int i = 0; i < 50; ++i) {
        Actor* t = Place(stage, "actors/test/terminal.xml", index++, baseline);
        if (t && t->key_values) {
            // Terminal i targets barrel i, so the first 50 of the 200 barrels are targets.
            t->key_values->SetStageObjectReference("target", barrels[(size_t)i]);
            t->key_values->SetFloat("hack_time", 1.0e6f);  // the five hacks last the whole run
        }
        terminals.push_back(t);
    }
    for (int i = 0; i < 20; ++i) {
        Actor* cask = Place(stage, "actors/test/cryocask.xml", index++, baseline);
        if (cask && cask->key_values) cask->key_values->SetString("sleeper_type", "actors/test/grunt-sleeper.xml");
    }
    stage->StartGame();
    // The hacks are begun by hand after StartGame, by calling the handler on the first five
    // terminals. The plain run skips this, as its terminals no longer have the hacking AI.
    if (!plain)
        for (int i = 0; i < 5; ++i) terminals[(size_t)i]->parameters.ai->OnUsedByActor(terminals[(size_t)i], player);
    for (auto _ : state) {
        // Nothing is drawn here, so each actor is marked as just seen and awake before every step.
        // This loop is inside the timing of both runs and adds the same kind of cost to each.
        for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
            Actor* a = static_cast<Actor*>(stage->GetActorByIndex(i));
            a->lastVisibleTime = (int32_t)stage->GetTime();
            a->awake = true;
        }
        stage->Step(1.0f / 60.0f);
    }
    // Read after the last step, so it counts the actors present at the end, the player included,
    // and can differ from the 271 placed.
    state.counters["actors"] = stage->GetNumberOfActors();
    Stage::Destroy();
}

void BM_DevicesStep(benchmark::State& state) { StepDevices(state, false); }
void BM_PlainStep(benchmark::State& state) { StepDevices(state, true); }

void BM_TwentyBarrelsGoOff(benchmark::State& state) {
    StartWorld();
    srand(1);
    // A barrel can go off once, so each iteration builds a new stage with the clock paused. The
    // kills and one step are timed; building and destroying are not.
    for (auto _ : state) {
        state.PauseTiming();
        Stage* stage = MakeStage();
        std::vector<Actor*> barrels;
        // Every third grid place is used, 171 units apart: barrel 13 gets index 39 at (2283, 60),
        // barrel 14 gets index 42 at (174, 117).
        for (int i = 0; i < 20; ++i) barrels.push_back(Place(stage, "actors/test/barrel.xml", i * 3, nullptr));
        stage->StartGame();
        state.ResumeTiming();
        // All twenty are killed before the step, so that single step deals with everything they
        // leave behind.
        for (Actor* barrel : barrels) stage->KillActor(barrel);
        stage->Step(1.0f / 60.0f);
        state.PauseTiming();
        Stage::Destroy();
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(BM_DevicesStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TwentyBarrelsGoOff)->Unit(benchmark::kMillisecond);
