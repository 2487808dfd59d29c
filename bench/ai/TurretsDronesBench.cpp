// Side by side: Stage::Step with 30 auto turrets, 30 drones and 30 kamikazes among 4 player dummies
// against the same actors on a plain AI written here (nearest enemy, turn, fire bit); turrets and
// drones are kept alive, kamikazes that hit something are gone (the counters say how many are
// left). A third run times the auto turrets' own updates while they wait (nothing in reach) and
// reports microseconds per turret.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <string>

#include "CombatScenario.h"
#include "actors/AIHelpers.h"
#include "actors/Actor.h"
#include "actors/ActorType.h"
#include "actors/CindervaleAIState.h"
#include "actors/CombatServices.h"
#include "actors/NavigationGrid.h"
#include "actors/Weapon.h"
#include "stage/GroundTile.h"
#include "stage/Stage.h"

namespace {

const int kEach = 30;
const int kDummies = 4;
const float kStep = 1.0f / 60.0f;
const char* const kTypes[] = {"actors/test/auto-turret.xml", "actors/test/attack-drone.xml",
                              "actors/test/kamikaze.xml"};

// The baseline: the nearest enemy, a turn towards it, the fire bit when close.
class PlainAI : public CindervaleActorAI {
public:
    PlainAI() : CindervaleActorAI("BenchPlainDevice") {}
    void CreateState(Actor* actor) override {
        CindervaleActorAI::CreateState(actor);
        if (!actor->aiState) actor->aiState = new CindervaleAIState();
    }
    void Update(Actor* actor, ActorControls* controls, float dt) override {
        Actor* target = FindTarget(actor, true, true, true, actor->parameters.aggro_radius);
        controls->move[0] = controls->move[1] = 0.0f;
        controls->actionBits = 0;
        if (!target) return;
        actor->targetHandle.Set(target);
        TurnTowardsTarget(actor, dt);
        const float* p = actor->transform.node.world_position;
        const float* t = target->transform.node.world_position;
        float dx = t[0] - p[0], dy = t[1] - p[1];
        if (dx * dx + dy * dy < 300.0f * 300.0f) controls->actionBits |= ACTOR_ACTION_FIRE;
    }
};

PlainAI* Plain() {
    static PlainAI* plain = new PlainAI();
    return plain;
}

Pathfinding::EdgeValidator* s_validator = nullptr;

// 40 x 32 cells: the dummies in the middle, the 90 devices around them (the turrets in a ring
// out of reach when `waiting`, so that every turret sweeps).
Stage* MakeField(bool plain, bool waiting) {
    StartHeadlessCombatWorld(std::string(VQ_FIXTURE_DATA_DIR) + "/base");
    Stage::Destroy();
    delete s_validator;
    Stage::Construct();
    Stage* stage = Stage::Get();
    stage->Init(40, 32, 60);
    stage->active = true;
    static GroundTileType* tile = GroundTileType::Add("ground", nullptr, nullptr);
    for (int i = 0; i < 40 * 32; ++i) stage->cells[i].tile.tile = tile;
    s_validator = new CindervaleEdgeValidator(stage, 1);
    stage->pathfinder = new Pathfinding::Pathfinder();
    stage->pathfinder->SetEdgeValidator(s_validator);
    stage->pathfinder->Build(stage);
    CindervaleGameServices::Reset();
    CindervaleGameServices::SetLevelTimeOverride(5000);
    srand(75);
    for (int i = 0; i < kDummies; ++i) {
        float at[3] = {1050.0f + 100.0f * i, 960.0f, 0.0f};
        Actor* dummy = stage->CreateActor(ActorType::Get("actors/test/player-dummy.xml", 1), at, 1, 0.0f);
        if (dummy) dummy->hitPoints = 1e9f;
        MarkAsPlayer(dummy);
    }
    for (int kind = 0; kind < 3; ++kind) {
        for (int i = 0; i < kEach; ++i) {
            float angle = 6.2831853f * ((float)i + 0.33f * (float)kind) / (float)kEach;
            float reach = kind == 0 && waiting ? 900.0f : 250.0f + (float)(rand() % 250);
            float at[3] = {1200.0f + reach * cosf(angle), 960.0f + 0.8f * reach * sinf(angle), 0.0f};
            Actor* actor = stage->CreateActor(ActorType::Get(kTypes[kind], 1), at, 1, angle + 3.14159f);
            if (!actor || !plain) continue;
            actor->parameters.ai->DestroyState(actor);
            delete actor->aiState;
            actor->aiState = nullptr;
            actor->parameters.ai = Plain();
            Plain()->CreateState(actor);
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
        if (actor->weapon) actor->weapon->ammo = 30.0f;
        // The blasts of the kamikazes must not thin out the field.
        if (actor->type && actor->type->name != kTypes[2] && actor->lifeState != 2) actor->hitPoints = 1e9f;
    }
}

void StepField(benchmark::State& state, bool plain) {
    Stage* stage = MakeField(plain, false);
    for (int i = 0; i < 120; ++i) {  // settle: targets taken, fights begun
        KeepAwake(stage);
        stage->Step(kStep);
    }
    for (auto _ : state) {
        KeepAwake(stage);
        stage->Step(kStep);
    }
    // The devices on the field at the end: kamikazes blow themselves up at their first contact.
    int devices[3] = {0, 0, 0};
    for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
        Actor* actor = static_cast<Actor*>(stage->GetActorByIndex(i));
        for (int k = 0; k < 3; ++k) devices[k] += actor->type && actor->type->name == kTypes[k] ? 1 : 0;
    }
    state.counters["turrets"] = (double)devices[0];
    state.counters["drones"] = (double)devices[1];
    state.counters["kamikazes"] = (double)devices[2];
    Stage::Destroy();
}

void BM_StepTurretsDrones(benchmark::State& state) { StepField(state, false); }
BENCHMARK(BM_StepTurretsDrones)->Unit(benchmark::kMicrosecond);

void BM_StepPlainDevices(benchmark::State& state) { StepField(state, true); }
BENCHMARK(BM_StepPlainDevices)->Unit(benchmark::kMicrosecond);

// The auto turrets' own updates while nothing is in reach (their top action is Wait).
void BM_AutoTurretWaitUpdate(benchmark::State& state) {
    Stage* stage = MakeField(false, true);
    for (int i = 0; i < 60; ++i) {
        KeepAwake(stage);
        stage->Step(kStep);
    }
    double micros = 0.0;
    long updates = 0;
    for (auto _ : state) {
        KeepAwake(stage);
        for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
            Actor* actor = static_cast<Actor*>(stage->GetActorByIndex(i));
            AIAction* top = AIActionStack::Top(actor);
            if (!actor->type || actor->type->name != kTypes[0] || !top || strcmp(top->GetName(), "Wait") != 0) continue;
            auto start = std::chrono::steady_clock::now();
            actor->parameters.ai->Update(actor, &actor->controls, kStep);
            auto end = std::chrono::steady_clock::now();
            micros += std::chrono::duration<double, std::micro>(end - start).count();
            ++updates;
        }
        stage->Step(kStep);
    }
    state.counters["wait_us_per_turret"] = updates ? micros / (double)updates : 0.0;
    state.counters["waiting_turrets"] = (double)updates / (double)(state.iterations() ? state.iterations() : 1);
    Stage::Destroy();
}
BENCHMARK(BM_AutoTurretWaitUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace
