// Side by side: Stage::Step on 64 x 64 cells with 200 doors, 20 laser barriers, 10 enemy generators
// and 100 walkers (grunts) against the same actors on a do-nothing AI written here. Counted per
// step: the door scans (each door scans every 0.15 s, out of step with the others) and the
// pathfinder refreshes (none while the doors rest).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cmath>
#include <string>
#include <vector>

#include "CombatScenario.h"
#include "actors/AIHelpers.h"
#include "actors/Actor.h"
#include "actors/ActorType.h"
#include "actors/CombatServices.h"
#include "actors/NavigationGrid.h"
#include "stage/GroundTile.h"
#include "stage/Stage.h"

namespace {

const int kSide = 64;
const int kDoors = 200, kBarriers = 20, kGenerators = 10, kWalkers = 100;
const float kStep = 1.0f / 60.0f;

// It overrides no handler, so replaced actors get whatever ActorAI does by default. One shared
// instance serves them all and outlives each stage.
class DoNothingAI : public ActorAI {
public:
    DoNothingAI() : ActorAI("BenchDoNothing") {}
};

DoNothingAI* Nothing() {
    static DoNothingAI* ai = new DoNothingAI();
    return ai;
}

// Owned here, not by the stage: it is deleted when the next field is built, after the old stage
// that used it has been destroyed.
Pathfinding::EdgeValidator* s_validator = nullptr;
// Handles rather than pointers, because the doors are looked up again around each step and a door
// that is gone must read as null.
std::vector<ActorHandle> s_doors;

// The old AI releases its state first, then any aiState still left is deleted and cleared so that
// no stale pointer remains. No new state is created: the actor runs on with a null aiState.
void Replace(Actor* actor) {
    actor->parameters.ai->DestroyState(actor);
    delete actor->aiState;
    actor->aiState = nullptr;
    actor->parameters.ai = Nothing();
}

Stage* MakeField(bool plain) {
    StartHeadlessCombatWorld(std::string(VQ_FIXTURE_DATA_DIR) + "/base");
    Stage::Destroy();
    delete s_validator;
    Stage::Construct();
    Stage* stage = Stage::Get();
    stage->Init(kSide, kSide, 60);
    stage->active = true;
    static GroundTileType* tile = GroundTileType::Add("ground", nullptr, nullptr);
    for (int i = 0; i < kSide * kSide; ++i) stage->cells[i].tile.tile = tile;
    s_validator = new CindervaleEdgeValidator(stage, 1);
    stage->pathfinder = new Pathfinding::Pathfinder();
    stage->pathfinder->SetEdgeValidator(s_validator);
    // The build comes after the tiles are laid and the validator is set, but before any door or
    // walker is placed.
    stage->pathfinder->Build(stage);
    CindervaleGameServices::Reset();
    CindervaleGameServices::SetLevelTimeOverride(5000);
    srand(79);
    s_doors.clear();
    ActorType* door = ActorType::Get("actors/test/door.xml", 1);
    // Twenty doors to a row, six cells between rows: door 25 goes to column 17, row 8, and the
    // last, door 199, to column 59, row 56, still inside the 64 cells.
    for (int i = 0; i < kDoors; ++i) {
        // Rows of doors every fourth line, 3 cells apart.
        Actor* d = stage->AddWallTileActor(2 + (i % 20) * 3, 2 + (i / 20) * 6, door, 1.0f, 4.712389f);
        if (!d) continue;
        s_doors.push_back(ActorHandle(d));
        if (plain) Replace(d);
    }
    const char* const others[] = {"actors/test/barrier.xml", "actors/test/generator.xml", "actors/test/grunt.xml"};
    const int counts[] = {kBarriers, kGenerators, kWalkers};
    for (int kind = 0; kind < 3; ++kind) {
        for (int i = 0; i < counts[kind]; ++i) {
            // The field is 64 * 60 = 3840 units wide, so rand() % 3660 plus 90 gives 90 to 3749
            // and keeps a margin of about 90 units on each side.
            float at[3] = {90.0f + (float)(rand() % (kSide * 60 - 180)), 90.0f + (float)(rand() % (kSide * 60 - 180)),
                           0.0f};
            Actor* actor = stage->CreateActor(ActorType::Get(others[kind], 1), at, 1, 0.1f * (float)i);
            if (actor && plain) Replace(actor);
        }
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

void StepField(benchmark::State& state, bool plain) {
    Stage* stage = MakeField(plain);
    // One simulated second passes before anything is counted, so that what happens just after the
    // start stays out of the figures.
    for (int i = 0; i < 60; ++i) {
        KeepAwake(stage);
        stage->Step(kStep);
    }
    // The pathfinder's counter runs on from its creation, so its value here is subtracted at the
    // end to leave the requests made during the measured steps.
    const int32_t refreshes = stage->pathfinder->update_requests;
    int64_t steps = 0, scans = 0;
    std::vector<float> timers(s_doors.size());
    for (auto _ : state) {
        KeepAwake(stage);
        // The timers are noted just before the step and compared just after it. Both loops lie
        // inside the timing, in both runs.
        for (size_t i = 0; i < s_doors.size(); ++i) {
            Actor* d = s_doors[i].Get();
            timers[i] = d ? d->actionTimer : 0.0f;
        }
        stage->Step(kStep);
        for (size_t i = 0; i < s_doors.size(); ++i) {
            Actor* d = s_doors[i].Get();
            // A scan is recognised by the door's timer being lower after the step than before it.
            // With a scan every 0.15 s, or nine steps of 1/60 s, 200 doors should give about 22
            // per step. A door that vanished counts as none.
            scans += d && d->actionTimer < timers[i] ? 1 : 0;
        }
        ++steps;
    }
    state.counters["door_scans_per_step"] = steps ? (double)scans / (double)steps : 0.0;
    // The counter is read through the stage's pathfinder, so this must come before Stage::Destroy.
    state.counters["pathfinder_refreshes_per_step"] =
        steps ? (double)(stage->pathfinder->update_requests - refreshes) / (double)steps : 0.0;
    Stage::Destroy();
}

void BM_StepDoorsBarriers(benchmark::State& state) { StepField(state, false); }
BENCHMARK(BM_StepDoorsBarriers)->Unit(benchmark::kMicrosecond);

void BM_StepDoNothing(benchmark::State& state) { StepField(state, true); }
BENCHMARK(BM_StepDoNothing)->Unit(benchmark::kMicrosecond);

}  // namespace
