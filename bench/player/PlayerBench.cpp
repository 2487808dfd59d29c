// Side by side: one sub-step of the hero's controller with its per-frame auto-aim among 300
// enemies, and the stage step of those 300 enemies alone (the share the hero adds to a frame).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <string>

#include "CombatScenario.h"
#include "actors/Actor.h"
#include "actors/ActorType.h"
#include "player/ActorAIPlayerControlled.h"
#include "player/CindervalePlayer.h"
#include "stage/GameInterfaces.h"
#include "stage/GroundTile.h"
#include "stage/Stage.h"

namespace {

// Times the hero's frame work and the enemies' stage step separately, on stages that MakeStage
// fills from the same seed, so that the enemies start at the same places with or without the hero.
// The hero's benchmark calls the controller and its aiming steps directly and not Stage::Update,
// so the stage itself isn't stepped there. The stage is rebuilt on each benchmark call, while
// s_input and s_player are static, so the pointers handed out to them stay valid.
const int kEnemies = 300;
const float kStep = 1.0f / 60.0f;

// A person holding fire and walking east.
class BenchInput : public PlayerInput {
public:
    int GetDevice(int) override { return 0; }
    bool IsActionDown(int, int action) override { return action == 0; }
    void GetMoveVector(int, float* x, float* y) override {
        *x = 1.0f;
        *y = 0.0f;
    }
    bool GetAimVector(int, float* x, float* y) override {
        *x = 1.0f;
        *y = 0.0f;
        return true;
    }
    bool GetPointer(int, float*, float*) override { return false; }
    bool IsAutoAimingOn() override { return true; }
    bool IsTouchAttackDown(int) override { return false; }
};

BenchInput s_input;
CindervalePlayer s_player(0);

Stage* MakeStage(bool withHero, Actor** hero) {
    StartHeadlessCombatWorld(std::string(VQ_FIXTURE_DATA_DIR) + "/base");
    ActorAIPlayerControlled::RegisterPrototype();
    PlayerInput::Install(&s_input);
    MissionStartState* mission = MissionStartState::Get();
    mission->mission_clock = 5000;
    mission->entry_point_chosen = true;
    mission->intro_timer = 0.0f;
    Stage::Destroy();
    Stage::Construct();
    Stage* stage = Stage::Get();
    stage->Init(40, 40, 60);
    stage->active = true;
    static GroundTileType* tile = GroundTileType::Add("ground", nullptr, nullptr);
    for (int i = 0; i < 40 * 40; ++i) stage->cells[i].tile.tile = tile;
    srand(11);
    for (int i = 0; i < kEnemies; ++i) {
        // 2400 is 40 cells of 60 units, the side of the stage; the hero's place below is its
        // centre.
        float at[3] = {(float)(rand() % 2400), (float)(rand() % 2400), 0.0f};
        if (Actor* a = stage->CreateActor(ActorType::Get("actors/arena-enemy.xml", 1), at, 1, 0.0f)) a->lifeState = 1;
    }
    *hero = nullptr;
    // Without a hero, the caller's pointer stays null; it is also null if the actor could not be
    // created, so a caller that needs the hero must check it.
    if (withHero) {
        float at[3] = {1200.0f, 1200.0f, 0.0f};
        *hero = stage->CreateActor(ActorType::Get("actors/hero.xml", 1), at, 1, 0.0f);
        if (*hero) {
            (*hero)->lifeState = 1;
            s_player.actor.Set(*hero);
            if (PlayerState* s = ActorAIPlayerControlled::StateOf(*hero)) s->player = &s_player;
        }
    }
    stage->StartGame();
    return stage;
}

void BM_PlayerUpdate(benchmark::State& state) {
    Actor* hero = nullptr;
    MakeStage(true, &hero);
    if (!hero) {
        state.SkipWithError("no hero");
        return;
    }
    ActorAI* ai = hero->parameters.ai;
    float home[3] = {1200.0f, 1200.0f, 0.0f};
    for (auto _ : state) {
        ai->Update(hero, &hero->controls, kStep);
        ActorAIPlayerControlled::UpdateAimLine(hero);
        ActorAIPlayerControlled::UpdateAiming(hero, kStep);
        ActorAIPlayerControlled::UpdateFacing(hero, kStep);
        // The action bits of one iteration must not carry over to the next, and the hero goes back
        // to the start, or its walk would shift the distances to the enemies and with them the
        // work of the auto-aim.
        hero->controls.actionBits = 0;
        Stage::Get()->SetObjectPosition(hero, home);
    }
}
BENCHMARK(BM_PlayerUpdate);

void BM_EnemiesStepAlone(benchmark::State& state) {
    Actor* hero = nullptr;
    Stage* stage = MakeStage(false, &hero);
    // Nothing is put back between steps, so each one goes on from the state that the last one
    // left.
    for (auto _ : state) stage->Update(kStep);
}
BENCHMARK(BM_EnemiesStepAlone);

}  // namespace
