// Side by side: Stage::Step with 60 humanoids (half of them near the 4 player dummies, fighting;
// half far away, idle) against the same actors on a plain AI written here (nearest enemy, straight
// move, fire bit). A third run times each humanoid's update and reports microseconds per humanoid
// by its top action.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <map>
#include <string>

#include "CombatScenario.h"
#include "actors/AIHelpers.h"
#include "actors/Actor.h"
#include "actors/ActorType.h"
#include "actors/CindervaleAIState.h"
#include "actors/CombatServices.h"
#include "actors/NavigationGrid.h"
#include "actors/Weapon.h"
#include "ai/ActorAIHumanoid.h"
#include "stage/GroundTile.h"
#include "stage/Stage.h"

namespace {

const int kHumanoids = 60;
const int kDummies = 4;
const float kStep = 1.0f / 60.0f;

// The baseline: the nearest enemy, a straight move towards it, the fire bit when close.
class PlainAI : public CindervaleActorAI {
public:
    PlainAI() : CindervaleActorAI("BenchPlain") {}
    // The base class goes first; a state is added only if it left none, so an existing one is
    // neither leaked nor replaced.
    void CreateState(Actor* actor) override {
        CindervaleActorAI::CreateState(actor);
        if (!actor->aiState) actor->aiState = new CindervaleAIState();
    }
    void Update(Actor* actor, ActorControls* controls, float dt) override {
        Actor* target = FindTarget(actor, true, true, true, actor->parameters.aggro_radius);
        // The controls are cleared before the target is tested, so an actor without one stands
        // still and holds its fire instead of repeating the last step's input.
        controls->move[0] = controls->move[1] = 0.0f;
        controls->actionBits = 0;
        if (!target) return;
        const float* p = actor->transform.node.world_position;
        const float* t = target->transform.node.world_position;
        // Distance in the ground plane; height is ignored. A target 90 across and 120 up the field
        // gives d = 150, a move of (0.6, 0.8) and, being under 300, the fire bit.
        float dx = t[0] - p[0], dy = t[1] - p[1], d = sqrtf(dx * dx + dy * dy);
        // When both stand on the same point there is no direction: the move stays zero and no
        // division by zero occurs, while the fire bit is still set below.
        if (d > 1e-6f) controls->move[0] = dx / d, controls->move[1] = dy / d;
        if (d < 300.0f) controls->actionBits |= ACTOR_ACTION_FIRE;
    }
};

// Shared by all plain actors and never deleted, so the AI pointers they hold stay valid through
// every stage.
PlainAI* Plain() {
    static PlainAI* plain = new PlainAI();
    return plain;
}

// Kept outside the stage because the pathfinder is handed a pointer to it. It may be deleted only
// once the stage using it is gone, hence the order at the start of MakeField.
Pathfinding::EdgeValidator* s_validator = nullptr;

// 32 x 32 cells; the dummies in the west half with 30 soldiers around them, 30 more far east.
Stage* MakeField(bool plain) {
    StartHeadlessCombatWorld(std::string(VQ_FIXTURE_DATA_DIR) + "/base");
    Stage::Destroy();
    delete s_validator;
    Stage::Construct();
    Stage* stage = Stage::Get();
    stage->Init(32, 32, 60);
    stage->active = true;
    static GroundTileType* tile = GroundTileType::Add("ground", nullptr, nullptr);
    for (int i = 0; i < 32 * 32; ++i) stage->cells[i].tile.tile = tile;
    s_validator = new CindervaleEdgeValidator(stage, 1);
    stage->pathfinder = new Pathfinding::Pathfinder();
    stage->pathfinder->SetEdgeValidator(s_validator);
    stage->pathfinder->Build(stage);
    CindervaleGameServices::Reset();
    CindervaleGameServices::SetLevelTimeOverride(5000);
    srand(5);
    for (int i = 0; i < kDummies; ++i) {
        float at[3] = {300.0f + 150.0f * i, 960.0f, 0.0f};
        Actor* dummy = stage->CreateActor(ActorType::Get("actors/arena-player.xml", 1), at, 1, 0.0f);
        // Enough hit points that the fight does not end during a long run, which would change what
        // is measured.
        if (dummy) dummy->hitPoints = 1e9f;
        MarkAsPlayer(dummy);
    }
    for (int i = 0; i < kHumanoids; ++i) {
        // The first 30 fall in x 150 to 749, y 700 to 1199, around the dummies at y = 960. The
        // other 30 fall in x 1500 to 1799, at least 750 units east of the last dummy, which stands
        // at x = 750.
        bool near = i < kHumanoids / 2;
        float at[3] = {near ? 150.0f + (float)(rand() % 600) : 1500.0f + (float)(rand() % 300),
                       near ? 700.0f + (float)(rand() % 500) : 150.0f + (float)(rand() % 1600), 0.0f};
        Actor* actor = stage->CreateActor(ActorType::Get("actors/test/grunt.xml", 1), at, 1, 3.14159f);
        if (!actor || !plain) continue;
        // The real AI frees its state before the pointer changes. Any aiState left is then deleted
        // and set to null, because the plain AI creates its own only when it finds none.
        actor->parameters.ai->DestroyState(actor);
        delete actor->aiState;
        actor->aiState = nullptr;
        actor->parameters.ai = Plain();
        Plain()->CreateState(actor);
    }
    stage->StartGame();
    return stage;
}

// Called before each step, so that actors far from the fight are updated too, although nothing is
// drawn.
void KeepAwake(Stage* stage) {
    for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
        Actor* actor = static_cast<Actor*>(stage->GetActorByIndex(i));
        actor->lastVisibleTime = (int32_t)stage->GetTime();
        actor->awake = true;
        // Refilled before every step so that firing never runs the weapon dry and the load stays
        // even over the run.
        if (actor->weapon) actor->weapon->ammo = 30.0f;
    }
}

void StepField(benchmark::State& state, bool plain) {
    Stage* stage = MakeField(plain);
    for (int i = 0; i < 120; ++i) {  // settle: targets taken, fights begun
        KeepAwake(stage);
        stage->Step(kStep);
    }
    for (auto _ : state) {
        KeepAwake(stage);
        stage->Step(kStep);
    }
    // The flags turn this into time divided by iterations and by 60: a step of 600 microseconds
    // shows as 10 per humanoid. It is a share of the whole step, with the dummies, physics and
    // KeepAwake in it, not the AI alone.
    state.counters["per_humanoid"] = benchmark::Counter(
        (double)kHumanoids, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    Stage::Destroy();
}

void BM_StepHumanoids(benchmark::State& state) { StepField(state, false); }
BENCHMARK(BM_StepHumanoids)->Unit(benchmark::kMicrosecond);

void BM_StepPlainAI(benchmark::State& state) { StepField(state, true); }
BENCHMARK(BM_StepPlainAI)->Unit(benchmark::kMicrosecond);

// Each humanoid's own update timed alone, summed by the name of its top action.
void BM_HumanoidUpdateByTopAction(benchmark::State& state) {
    Stage* stage = MakeField(false);
    // The same two simulated seconds of settling as in StepField, so that the near half has taken
    // up its actions before sampling begins.
    for (int i = 0; i < 120; ++i) {
        KeepAwake(stage);
        stage->Step(kStep);
    }
    std::map<std::string, std::pair<double, long>> byAction;
    // The benchmark's own time covers this whole loop, clock reads and map lookups included; the
    // figures for the update alone are the counters set after it.
    for (auto _ : state) {
        KeepAwake(stage);
        for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
            Actor* actor = static_cast<Actor*>(stage->GetActorByIndex(i));
            // The player dummies and any other actor without the humanoid AI are left out.
            if (!ActorAIHumanoid::Of(actor)) continue;
            AIAction* top = AIActionStack::Top(actor);
            // The name is taken before the update, which may push or pop actions, so the cost is
            // charged to the action on top when it began. An empty stack or an empty name goes
            // under "-".
            std::string name = top && *top->GetName() ? top->GetName() : "-";
            auto start = std::chrono::steady_clock::now();
            actor->parameters.ai->Update(actor, &actor->controls, kStep);
            auto end = std::chrono::steady_clock::now();
            auto& entry = byAction[name];
            entry.first += std::chrono::duration<double, std::micro>(end - start).count();
            entry.second += 1;
        }
        // The step carries the world forward between samples, outside the spans measured one by
        // one.
        stage->Step(kStep);
    }
    // Each entry holds the summed microseconds and the number of updates: 12 microseconds over 4
    // updates are reported as 3.
    for (auto& pair : byAction)
        state.counters[pair.first + "_us"] = pair.second.second ? pair.second.first / pair.second.second : 0.0;
    Stage::Destroy();
}
BENCHMARK(BM_HumanoidUpdateByTopAction)->Unit(benchmark::kMicrosecond);

}  // namespace
