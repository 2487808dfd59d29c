// One laser-pulse use (a temporary weapon, 18 shots through the hero's firing path, the facing
// put back) side by side with a plain loop that creates the same 18 projectiles with the same
// velocities; and one C4 detonation over 50 placed charges.
#include <benchmark/benchmark.h>
#include <math.h>

#include <string>
#include <vector>

#include "CombatScenario.h"
#include "actors/Actor.h"
#include "actors/ActorType.h"
#include "actors/LogicDeviceStates.h"
#include "actors/WeaponType.h"
#include "player/AbilityController.h"
#include "player/ActorAIPlayerControlled.h"
#include "player/CindervalePlayer.h"
#include "player/PlacedAbilities.h"
#include "player/WeaponAbilities.h"
#include "stage/GroundTile.h"
#include "stage/Stage.h"

namespace {

// Times the use of two abilities by a hero on a bare 2048 x 2048 stage. MakeStage rebuilds that
// stage for each benchmark call and ties the new hero to the shared s_player. The two shooting
// benchmarks create their projectiles and delete them again inside the timed loop, so that shots
// don't pile up from one iteration to the next. The detonation benchmark places its charges once
// and adds their handles to the player's list again before each detonation, with the timer paused.
CindervalePlayer s_player(0);

// Charges carry a logic-explosive state; its behaviour comes with the logic components.
class ChargeStandIn : public ActorAI {
public:
    ChargeStandIn() : ActorAI("LogicExplosive") {}
    void CreateState(Actor* actor) override { actor->aiState = new LogicExplosiveState(); }
    // The state made by CreateState is freed here, and the pointer is cleared after the delete so
    // that nothing reaches the freed state through the actor.
    void DestroyState(Actor* actor) override {
        delete actor->aiState;
        actor->aiState = nullptr;
    }
};

Actor* MakeStage() {
    StartHeadlessCombatWorld(std::string(VQ_SOURCE_DIR) + "/data/base");
    ActorAIPlayerControlled::RegisterPrototype();
    // MakeStage runs more than once in a process, so the behaviour is registered just when the
    // name is not yet taken.
    if (!ActorAI::FindByName("LogicExplosive")) ActorAI::Register(new ChargeStandIn());
    Stage::Destroy();
    Stage::Construct();
    Stage* stage = Stage::Get();
    stage->Init(32, 32, 64);
    stage->active = true;
    static GroundTileType* tile = GroundTileType::Add("ground", nullptr, nullptr);
    for (int i = 0; i < 32 * 32; ++i) stage->cells[i].tile.tile = tile;
    float centre[3] = {1024.0f, 1024.0f, 0.0f};
    Actor* hero = stage->CreateActor(ActorType::Get("actors/hero.xml", 1), centre, 1, 0.0f);
    if (!hero) return nullptr;
    hero->lifeState = 1;
    s_player.actor.Set(hero);
    s_player.abilities.SetPlayer(&s_player);
    if (PlayerState* s = ActorAIPlayerControlled::StateOf(hero)) s->player = &s_player;
    stage->StartGame();
    return hero;
}

// Removes every actor of the type (both sides of the comparison pay the same removal).
void RemoveAll(Stage* stage, ActorType* type) {
    // Runs from the end down, so that a deletion that shortens the list leaves the entries still
    // to be visited at their indexes. Objects with serial number 0 are passed over.
    for (int i = stage->GetNumberOfActors(); i-- > 0;) {
        Actor* a = static_cast<Actor*>(stage->GetActorByIndex(i));
        if (a && a->serial_number != 0 && a->type == type) stage->DeleteStageObject(a);
    }
}

void BM_LaserPulseUse(benchmark::State& state) {
    Actor* hero = MakeStage();
    if (!hero) return state.SkipWithError("no hero");
    ActorType* shot = ActorType::Get("actors/laser-pulse-bullet.xml", 1);
    for (auto _ : state) {
        // Put back to 3 so that each iteration starts with the same number of uses.
        s_player.special_uses_left = 3;
        LaserPulseAbility pulse;
        pulse.Init(hero, &s_player.abilities);
        benchmark::DoNotOptimize(pulse.CanActivate());
        pulse.Activate();
        RemoveAll(hero->stage, shot);
    }
}
BENCHMARK(BM_LaserPulseUse);

void BM_PlainEighteenProjectiles(benchmark::State& state) {
    Actor* hero = MakeStage();
    if (!hero) return state.SkipWithError("no hero");
    WeaponType* weapon = WeaponType::Get("weapons/laser-pulse-ability.xml");
    ActorType* shot = weapon->projectileActorType;
    const float speed = weapon->parameters.projectile_speed;
    for (auto _ : state) {
        float muzzle[3];
        hero->GetMuzzlePosition(nullptr, muzzle);
        for (int k = 0; k < 18; ++k) {
            // Steps of 20 degrees over 18 shots close the circle without a double at 360. For k =
            // 9 the angle is pi, and the velocity is about (-speed, 0).
            float angle = (float)k * 20.0f * 3.14159265f / 180.0f;
            Actor* a = hero->stage->CreateActor(shot, muzzle, 0, angle);
            if (!a) continue;
            a->lifeState = 1;
            a->ownerHandle.Set(hero);
            a->velocity[0] = speed * cosf(angle);
            a->velocity[1] = speed * sinf(angle);
            a->velocity[2] = 0.0f;
        }
        RemoveAll(hero->stage, shot);
    }
}
BENCHMARK(BM_PlainEighteenProjectiles);

void BM_DetonateFiftyCharges(benchmark::State& state) {
    Actor* hero = MakeStage();
    if (!hero) return state.SkipWithError("no hero");
    ActorType* type = ActorType::Get(C4Ability::kChargeFile, 1);
    std::vector<Actor*> charges;
    float p[3];
    hero->GetWorldPosition(p);
    for (int i = 0; i < 50; ++i) {
        // Ten charges to a row, 20 units apart, starting at the hero: charge 23 is in column 3 of
        // row 2, so it lies 60 units away in x and 40 in y.
        float at[3] = {p[0] + (float)(i % 10) * 20.0f, p[1] + (float)(i / 10) * 20.0f, 0.0f};
        if (Actor* c = hero->stage->CreateActor(type, at, 1, 0.0f)) {
            c->ownerHandle.Set(hero);
            charges.push_back(c);
        }
    }
    C4Ability c4;
    c4.Init(hero, &s_player.abilities);
    for (auto _ : state) {
        state.PauseTiming();
        for (Actor* c : charges) s_player.abilities.placedCharges.Add(ActorHandle(c));
        state.ResumeTiming();
        c4.Detonate();
    }
    // Counts the charges that were really created, which is below 50 if CreateActor returned null.
    state.counters["charges"] = (double)charges.size();
}
BENCHMARK(BM_DetonateFiftyCharges);

}  // namespace
