// Side by side: Stage::Step with 40 mini spiders around 4 player dummies and 2 Spiderbots (one held
// in a frenzy) against the same actors on a plain AI written here (nearest enemy, straight move, bite
// bit). A third run times each actor's own update and reports microseconds per spider by its top
// action and per Spiderbot.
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
#include "ai/ActorAISpider.h"
#include "ai/ActorAISpiderbot.h"
#include "stage/GroundTile.h"
#include "stage/Stage.h"

namespace {

const int kSpiders = 40;
const int kBots = 2;
const int kDummies = 4;
const float kStep = 1.0f / 60.0f;

// The baseline: the nearest enemy, a straight move towards it, the bite bit when close.
class PlainAI : public CindervaleActorAI {
public:
    PlainAI() : CindervaleActorAI("BenchPlainSpider") {}
    void CreateState(Actor* actor) override {
        CindervaleActorAI::CreateState(actor);
        if (!actor->aiState) actor->aiState = new CindervaleAIState();
    }
    void Update(Actor* actor, ActorControls* controls, float dt) override {
        Actor* target = FindTarget(actor, true, true, true, actor->parameters.aggro_radius);
        controls->move[0] = controls->move[1] = 0.0f;
        controls->actionBits = 0;
        if (!target) return;
        const float* p = actor->transform.node.world_position;
        const float* t = target->transform.node.world_position;
        float dx = t[0] - p[0], dy = t[1] - p[1], d = sqrtf(dx * dx + dy * dy);
        if (d > 1e-6f) controls->move[0] = dx / d, controls->move[1] = dy / d;
        if (d < 66.0f) controls->actionBits |= ACTOR_ACTION_FIRE;
    }
};

PlainAI* Plain() {
    static PlainAI* plain = new PlainAI();
    return plain;
}

Pathfinding::EdgeValidator* s_validator = nullptr;

void MakePlain(Actor* actor) {
    actor->parameters.ai->DestroyState(actor);
    delete actor->aiState;
    actor->aiState = nullptr;
    actor->parameters.ai = Plain();
    Plain()->CreateState(actor);
}

// 32 x 32 cells; the dummies in the west with the spiders around them, the Spiderbots east of them.
Stage* MakeField(bool plain) {
    StartHeadlessCombatWorld(std::string(VQ_FIXTURE_DATA_DIR) + "/base");
    Stage::Destroy();
    delete s_validator;
    Stage::Construct();
    Stage* stage = Stage::Get();
    stage->Init(32, 32, 60);
    stage->active = true;
    stage->silenced = true;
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
        Actor* dummy = stage->CreateActor(ActorType::Get("actors/test/player-dummy.xml", 1), at, 1, 0.0f);
        if (dummy) dummy->hitPoints = 1e9f;
        MarkAsPlayer(dummy);
    }
    for (int i = 0; i < kSpiders; ++i) {
        // Half near the dummies (chasing and biting), half beyond their sight (wandering).
        bool near = i < kSpiders / 2;
        float at[3] = {near ? 150.0f + (float)(rand() % 600) : 1500.0f + (float)(rand() % 300),
                       near ? 700.0f + (float)(rand() % 500) : 150.0f + (float)(rand() % 1600), 0.0f};
        Actor* actor = stage->CreateActor(ActorType::Get("actors/test/mini-spider.xml", 1), at, 1, 3.14159f);
        if (actor && plain) MakePlain(actor);
    }
    for (int i = 0; i < kBots; ++i) {
        float at[3] = {1100.0f, 700.0f + 500.0f * i, 0.0f};
        Actor* bot = stage->CreateActor(ActorType::Get("actors/test/spiderbot.xml", 1), at, 1, 3.14159f);
        if (!bot) continue;
        bot->hitPoints = 1e9f;
        bot->parameters.hit_points = 1e9f;
        if (plain)
            MakePlain(bot);
        else
            bot->parameters.ai->OnStageLoaded(bot);
    }
    stage->StartGame();
    // The first Spiderbot stays in a frenzy for the whole run.
    for (int i = 0; i < stage->GetNumberOfActors() && !plain; ++i) {
        Actor* actor = static_cast<Actor*>(stage->GetActorByIndex(i));
        SpiderbotState* s = SpiderbotState::Of(actor);
        ActorAISpiderbot* ai = s ? dynamic_cast<ActorAISpiderbot*>(actor->parameters.ai) : nullptr;
        if (!ai) continue;
        s->phase = 2;
        s->phaseTimer = 1e9f;
        AIActionStack::Push(actor, &ai->aoe_action);
        break;
    }
    return stage;
}

void KeepAwake(Stage* stage) {
    for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
        Actor* actor = static_cast<Actor*>(stage->GetActorByIndex(i));
        actor->lastVisibleTime = (int32_t)stage->GetTime();
        actor->awake = true;
        if (actor->weapon) actor->weapon->ammo = 30.0f;
        // Pulses and bites hurt: the field keeps its actors so that every step times the same crowd.
        if (actor->hitPoints > 0.0f && actor->hitPoints < actor->parameters.hit_points)
            actor->hitPoints = actor->parameters.hit_points;
    }
}

void StepField(benchmark::State& state, bool plain) {
    Stage* stage = MakeField(plain);
    for (int i = 0; i < 120; ++i) {  // settle: targets taken, chases begun
        KeepAwake(stage);
        stage->Step(kStep);
    }
    for (auto _ : state) {
        KeepAwake(stage);
        stage->Step(kStep);
    }
    state.counters["per_actor"] = benchmark::Counter(
        (double)(kSpiders + kBots), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    Stage::Destroy();
}

void BM_StepSpiders(benchmark::State& state) { StepField(state, false); }
BENCHMARK(BM_StepSpiders)->Unit(benchmark::kMicrosecond);

void BM_StepPlainAI(benchmark::State& state) { StepField(state, true); }
BENCHMARK(BM_StepPlainAI)->Unit(benchmark::kMicrosecond);

// Each actor's own update timed alone: spiders summed by the name of their top action, Spiderbots
// apart (the one in a frenzy and the other).
void BM_SpiderUpdateByTopAction(benchmark::State& state) {
    Stage* stage = MakeField(false);
    for (int i = 0; i < 120; ++i) {
        KeepAwake(stage);
        stage->Step(kStep);
    }
    std::map<std::string, std::pair<double, long>> byAction;
    for (auto _ : state) {
        KeepAwake(stage);
        for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
            Actor* actor = static_cast<Actor*>(stage->GetActorByIndex(i));
            std::string name;
            if (MiniSpiderState::Of(actor)) {
                AIAction* top = AIActionStack::Top(actor);
                name = top && *top->GetName() ? top->GetName() : "-";
            } else if (SpiderbotState::Of(actor)) {
                name = "Spiderbot";
            } else {
                continue;
            }
            auto start = std::chrono::steady_clock::now();
            actor->parameters.ai->Update(actor, &actor->controls, kStep);
            auto end = std::chrono::steady_clock::now();
            auto& entry = byAction[name];
            entry.first += std::chrono::duration<double, std::micro>(end - start).count();
            entry.second += 1;
        }
        stage->Step(kStep);
    }
    for (auto& pair : byAction)
        state.counters[pair.first + "_us"] = pair.second.second ? pair.second.first / pair.second.second : 0.0;
    Stage::Destroy();
}
BENCHMARK(BM_SpiderUpdateByTopAction)->Unit(benchmark::kMicrosecond);

}  // namespace
