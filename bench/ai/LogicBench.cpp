// Side by side: Stage::Step with 100 logic devices (25 looping timers each signalling a relay, 25
// relays each signalling a remover, 25 watchdogs each watching 10 of 250 dummies, 25 removers) against
// the same actors on the bare logic component (which only counts its delayed signals down). Apart: an
// area killer's update in which 30 strikes explode among 100 dummies, reported in milliseconds.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "CombatScenario.h"
#include "actors/Actor.h"
#include "actors/ActorType.h"
#include "actors/CombatServices.h"
#include "ai/ActorAILogicDevices.h"
#include "stage/GameInterfaces.h"
#include "stage/GroundTile.h"
#include "stage/KeyValueStore.h"
#include "stage/Stage.h"

namespace {

const int kEach = 25;
const int kWatched = 10;
const float kStep = 1.0f / 60.0f;

// Adds nothing to the logic component but a name, so whatever the full run costs beyond it comes
// from the devices' own behaviour.
class BareLogic : public ActorAILogicComponent {
public:
    BareLogic() : ActorAILogicComponent("BenchBareLogic") {}
};

BareLogic* Bare() {
    static BareLogic* bare = new BareLogic();
    return bare;
}

class BenchGame : public CindervaleGameInterface {
public:
    // The player pointer alone decides the answer: while it is null there are no players and
    // GetPlayer fails without writing to out.
    int GetNumberOfPlayers() override { return player ? 1 : 0; }
    bool GetPlayer(int index, GamePlayerRecord* out) override {
        if (index != 0 || !player) return false;
        *out = GamePlayerRecord{player, 0.0f, {0.0f, 0.0f, 0.0f}};
        return true;
    }
    Actor* player = nullptr;
};
BenchGame s_game;

Stage* MakeStage(int cells) {
    StartHeadlessCombatWorld(std::string(VQ_FIXTURE_DATA_DIR) + "/base");
    Stage::Destroy();
    Stage::Construct();
    Stage* stage = Stage::Get();
    stage->Init(cells, cells, 60);
    stage->active = true;
    static GroundTileType* tile = GroundTileType::Add("ground", nullptr, nullptr);
    for (int i = 0; i < cells * cells; ++i) stage->cells[i].tile.tile = tile;
    CindervaleGameServices::Reset();
    return stage;
}

Actor* Make(Stage* stage, const char* type, float x, float y) {
    const float at[3] = {x, y, 0.0f};
    return stage->CreateActor(ActorType::Get(type, 1), at, 1, 0.0f);
}

Actor* Dummy(Stage* stage, float x, float y) {
    Actor* dummy = Make(stage, "actors/dummy.xml", x, y);
    // The dummies must outlive every blast, so that the number of targets stays the same from the
    // first iteration to the last.
    if (dummy) dummy->hitPoints = 1e9f;
    return dummy;
}

Stage* MakeField(bool bare) {
    Stage* stage = MakeStage(48);
    srand(7);
    std::vector<Actor*> devices;
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // Each column is wired from the end backwards, since a device can refer only to an actor that
    // already exists: remover, then the relay that signals it, then the timer that signals the
    // relay.
    for (int i = 0; i < kEach; ++i) {
        const float x = 120.0f + 100.0f * i;
        Actor* remover = Make(stage, "actors/test/logic/remover.xml", x, 600.0f);
        // Each remover is given a light of its own, so that no two of them work on the same
        // object.
        remover->key_values->SetStageObjectReference("light", stage->CreateLight(0, white, x, 650.0f, -200.0f));
        Actor* relay = Make(stage, "actors/test/logic/relay.xml", x, 400.0f);
        relay->key_values->SetStageObjectReference("remover", remover);
        Actor* timer = Make(stage, "actors/test/logic/timer.xml", x, 200.0f);
        // A countdown of 0.25 s is 15 steps of 1/60 s. All 25 timers have the same countdown, so
        // their signals tend to come in bursts in the same step, not spread evenly.
        timer->key_values->SetFloat("countdown_timer", 0.25f);
        timer->key_values->SetBoolean("looping", true);
        timer->key_values->SetBoolean("start_automatically", true);
        timer->key_values->SetStageObjectReference("relay", relay);
        Actor* dog = Make(stage, "actors/test/logic/watchdog.xml", x, 1000.0f);
        for (int k = 0; k < kWatched; ++k) {
            Actor* dummy = Dummy(stage, x + 8.0f * k, 1200.0f + 40.0f * k);
            // The keys run from watched_0 to watched_9. The dummies are made afresh in each
            // column, so no two watchdogs share one.
            dog->key_values->SetStageObjectReference(("watched_" + std::to_string(k)).c_str(), dummy);
        }
        devices.insert(devices.end(), {remover, relay, timer, dog});
    }
    // The swap waits until everything is wired, so both runs hold the same actors, lights and
    // keys, and it comes before StartGame, so the real AIs are gone when the game starts.
    for (Actor* device : devices) {
        if (!bare) continue;
        device->parameters.ai->DestroyState(device);
        device->parameters.ai = Bare();
        Bare()->CreateState(device);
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

void StepField(benchmark::State& state, bool bare) {
    Stage* stage = MakeField(bare);
    // Sixty steps make one second, long enough for about four rounds of the 0.25 s timers. The
    // removers' first signals therefore fall before the timing starts.
    for (int i = 0; i < 60; ++i) {
        KeepAwake(stage);
        stage->Step(kStep);
    }
    for (auto _ : state) {
        KeepAwake(stage);
        stage->Step(kStep);
    }
    Stage::Destroy();
}

void BM_StepLogicDevices(benchmark::State& state) { StepField(state, false); }
BENCHMARK(BM_StepLogicDevices)->Unit(benchmark::kMicrosecond);

void BM_StepBareLogic(benchmark::State& state) { StepField(state, true); }
BENCHMARK(BM_StepBareLogic)->Unit(benchmark::kMicrosecond);

// 30 strikes going off in one update of the area killer, among 100 dummies that outlive them.
void BM_ThirtyStrikesExplode(benchmark::State& state) {
    Stage* stage = MakeStage(32);
    srand(11);
    for (int i = 0; i < 100; ++i) Dummy(stage, 300.0f + (float)(rand() % 1200), 300.0f + (float)(rand() % 1200));
    // The player is an extra dummy near the middle of the square, x and y 300 to 1499, in which
    // the others and the strikes are scattered.
    s_game.player = Dummy(stage, 960.0f, 960.0f);
    g_cindervale_game = &s_game;
    Actor* killer = Make(stage, "actors/test/logic/area-killer.xml", 100.0f, 100.0f);
    // Switched off so that the strikes in the list are those written by hand below.
    killer->key_values->SetBoolean("active", false);
    stage->StartGame();
    // Fetched once and used in every iteration, so the killer's state must not be recreated while
    // the loop runs.
    AreaKillerState* s = ActorAIAreaKiller::StateOf(killer);
    for (auto _ : state) {
        state.PauseTiming();
        // Whatever the last update left is dropped, so each iteration starts with exactly 30
        // strikes. The clock is paused while they are written.
        s->strikes.Clear();
        for (int i = 0; i < 30; ++i) {
            AreaKillerStrike strike;
            strike.delay = 1.3f;
            // Less than one step of about 0.0167 s, so all 30 run out in the same update. The beep
            // is marked as already given, which keeps it out of the measured work.
            strike.timeLeft = 0.001f;
            strike.beeped = 1;
            strike.centre[0] = 300.0f + (float)(rand() % 1200);
            strike.centre[1] = 300.0f + (float)(rand() % 1200);
            s->strikes.Add(strike);
        }
        state.ResumeTiming();
        // The AI is called directly instead of through Stage::Step, so the time holds the killer's
        // update and the damage it deals, but no movement or other actors' updates.
        killer->parameters.ai->Update(killer, &killer->controls, kStep);
    }
    // Both pointers are cleared before the stage goes, so the global interface never hands out the
    // destroyed player to a later benchmark.
    g_cindervale_game = nullptr;
    s_game.player = nullptr;
    Stage::Destroy();
}
BENCHMARK(BM_ThirtyStrikesExplode)->Unit(benchmark::kMillisecond);

}  // namespace
