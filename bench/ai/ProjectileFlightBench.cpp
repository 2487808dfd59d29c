// Side by side: 500 bullets (plain, trail, lead) kept in flight through a walled field with 200
// targets, on the bullet AIs and on a range-only AI written here; then microseconds per heat-seeking
// missile update among 20 seekers, and per plasma-ball burn pass among targets.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "CombatScenario.h"
#include "actors/Actor.h"
#include "actors/ActorType.h"
#include "actors/CindervaleAIState.h"
#include "actors/CombatServices.h"
#include "actors/Weapon.h"
#include "ai/ActorAIPlasmaBall.h"
#include "stage/GroundTile.h"
#include "stage/Stage.h"

namespace {

// Times projectile flight in one shared kind of field. MakeField builds a fresh global stage with
// a shooter, walls, targets and the weapons to fire, and every benchmark ends by handing its Field
// to ClearField. The bullet runs differ only in the AI their shots carry: TopUp refills the air,
// KeepAlive restores the actors, and only the stage step is timed. The seeker and plasma runs fire
// first, then call the projectile's own routine directly and report averages through counters.
const float kStep = 1.0f / 60.0f;
const int kBullets = 500;
const int kTargets = 200;

// The baseline: flies straight and dies past its range; nothing else.
class RangeOnlyAI : public ActorAI {
public:
    RangeOnlyAI() : ActorAI("BenchRangeOnly") {}
    void CreateState(Actor* actor) override { actor->aiState = new CVBulletState(); }
    // The pointer is cleared after the delete, so a second call deletes null, which does nothing.
    void DestroyState(Actor* actor) override {
        delete actor->aiState;
        actor->aiState = nullptr;
    }
    void Update(Actor* actor, ActorControls* controls, float dt) override {
        const float* p = actor->transform.node.position;
        const float* l = actor->launchTransform.position;
        float dx = p[0] - l[0], dy = p[1] - l[1];
        // Squared lengths avoid a square root, and height is ignored. With a range of 600, a
        // bullet 360 along x and 480 along y gives 129600 + 230400 = 360000, so it dies exactly at
        // its range.
        if (dx * dx + dy * dy >= actor->flightRange * actor->flightRange && actor->stage)
            actor->stage->KillActor(actor);
    }
};

// One instance serves every bullet because all per-bullet data lives on the actor. It is not
// deleted, since actors hold a plain pointer to it.
RangeOnlyAI* RangeOnly() {
    static RangeOnlyAI* ai = new RangeOnlyAI();
    return ai;
}

// The weapons are owned here, while the stage is only borrowed from the global one. Copying a
// Field copies the raw weapon pointers, so only one copy may be passed to ClearField.
struct Field {
    Stage* stage = nullptr;
    ActorHandle shooter;
    std::vector<Weapon*> weapons;
};

void ClearField(Field& field) {
    for (Weapon* w : field.weapons) delete w;
    field.weapons.clear();
    Stage::Destroy();
}

// 48 x 24 cells: the shooter at the west edge, four broken walls across the field and a grid of
// 200 targets of 500 hit points (kept alive: a million left) behind them.
Field MakeField(const std::vector<const char*>& weaponFiles) {
    StartHeadlessCombatWorld(std::string(VQ_FIXTURE_DATA_DIR) + "/base");
    Stage::Destroy();
    Stage::Construct();
    Field field;
    Stage* stage = field.stage = Stage::Get();
    stage->Init(48, 24, 60);
    stage->active = true;
    // The benchmark library may call a benchmark function several times, so the static keeps the
    // tile type from being added again for each field.
    static GroundTileType* tile = GroundTileType::Add("ground", nullptr, nullptr);
    for (int i = 0; i < 48 * 24; ++i) stage->cells[i].tile.tile = tile;
    CindervaleGameServices::Reset();
    // A fixed seed restarts the rand sequence for each field, which keeps runs comparable.
    srand(7);
    float at[3] = {60.0f, 720.0f, 0.0f};
    Actor* shooter = stage->CreateActor(ActorType::Get("actors/arena-player.xml", 1), at, 1, 0.0f);
    field.shooter.Set(shooter);
    for (int wall = 0; wall < 4; ++wall)
        for (int k = 0; k < 24; k += 2) {
            // Pieces stand 120 apart, leaving gaps, and odd walls are shifted by 30 so the gaps do
            // not line up. Wall 1 with k = 2 lands at x = 1000, y = 30 + 120 + 30 = 180.
            float w[3] = {500.0f + 500.0f * wall, 30.0f + 60.0f * k + 30.0f * (wall % 2), 0.0f};
            stage->CreateActor(ActorType::Get("actors/wall-concrete.xml", 1), w, 1, 1.5707964f);
        }
    for (int i = 0; i < kTargets; ++i) {
        // Twenty columns by ten rows: i = 45 is column 5, row 2, so x = 1200 and y = 350.
        float t[3] = {700.0f + 100.0f * (i % 20), 100.0f + 125.0f * (i / 20), 0.0f};
        Actor* target = stage->CreateActor(ActorType::Get("actors/test/target-500.xml", 1), t, 1, 0.0f);
        if (target) target->hitPoints = 1e6f;
    }
    for (const char* file : weaponFiles) field.weapons.push_back(Weapon::Create(WeaponType::Get(file), shooter));
    stage->StartGame();
    return field;
}

void KeepAlive(Stage* stage) {
    static ActorType* target = ActorType::Get("actors/test/target-500.xml", 1);
    for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
        Actor* actor = static_cast<Actor*>(stage->GetActorByIndex(i));
        actor->lastVisibleTime = (int32_t)stage->GetTime();
        actor->awake = true;
        // Only targets still in life state 1 are refilled; one that has left it is not brought
        // back.
        if (actor->type == target && actor->lifeState == 1) actor->hitPoints = 1e6f;
    }
}

// Fires until kBullets are in flight, each new one on the range-only AI when asked.
void TopUp(Field& field, bool rangeOnly, int& next) {
    Actor* shooter = field.shooter.Get();
    CindervaleAIState* state = shooter ? shooter->GetCindervaleState() : nullptr;
    if (!state) return;
    Stage* stage = field.stage;
    int flying = 0;
    for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
        const Actor* a = static_cast<const Actor*>(stage->GetActorByIndex(i));
        if ((a->flags & ACTOR_FLAG_PROJECTILE) && a->lifeState == 1) ++flying;
    }
    for (; flying < kBullets; ++flying) {
        // The caller keeps next between calls, so the rotation through the weapons carries on
        // where the last top-up stopped.
        Weapon* weapon = field.weapons[next++ % field.weapons.size()];
        weapon->ammo = 100.0f;
        int before = stage->GetNumberOfActors();
        // Uses next after its increment: 1 gives 37 - 50 = -13, so -0.078, and 2 gives 24, so
        // 0.144. As 37 and 100 share no factor, 100 shots in a row take 100 different angles
        // between -0.3 and 0.294.
        float angle = ((next * 37) % 100 - 50) * 0.006f;
        state->fireController.Fire(shooter, weapon, nullptr, angle, 0.0f);
        // Relies on new actors being added at the end of the stage's list, so everything from the
        // old count onwards came from this shot.
        for (int i = before; rangeOnly && i < stage->GetNumberOfActors(); ++i) {
            Actor* shot = static_cast<Actor*>(stage->GetActorByIndex(i));
            if (!shot->parameters.ai) continue;
            // The old AI must release its own state before the swap; afterwards the range-only AI
            // would be asked to delete a state it did not create.
            shot->parameters.ai->DestroyState(shot);
            shot->parameters.ai = RangeOnly();
            RangeOnly()->CreateState(shot);
        }
        // A shot that adds no actor ends this top-up; the next call counts again and goes on with
        // the following weapon.
        if (stage->GetNumberOfActors() == before) break;
    }
}

void StepBullets(benchmark::State& state, bool rangeOnly) {
    Field field = MakeField({"weapons/test/rifle.xml", "weapons/test/rifle-trail.xml", "weapons/test/rifle-lead.xml"});
    int next = 0;
    // One simulated second, untimed, spreads the bullets along the field before measuring starts.
    for (int i = 0; i < 60; ++i) {
        TopUp(field, rangeOnly, next);
        KeepAlive(field.stage);
        field.stage->Step(kStep);
    }
    for (auto _ : state) {
        state.PauseTiming();
        TopUp(field, rangeOnly, next);
        KeepAlive(field.stage);
        state.ResumeTiming();
        field.stage->Step(kStep);
    }
    // Counted after the last step and before any refill, so the figure can be below kBullets.
    int flying = 0;
    for (int i = 0; i < field.stage->GetNumberOfActors(); ++i) {
        const Actor* a = static_cast<const Actor*>(field.stage->GetActorByIndex(i));
        if ((a->flags & ACTOR_FLAG_PROJECTILE) && a->lifeState == 1) ++flying;
    }
    state.counters["in_flight"] = flying;
    ClearField(field);
}

void BM_BulletsThroughWalls(benchmark::State& state) { StepBullets(state, false); }
BENCHMARK(BM_BulletsThroughWalls)->Unit(benchmark::kMicrosecond);

void BM_BulletsRangeOnlyAI(benchmark::State& state) { StepBullets(state, true); }
BENCHMARK(BM_BulletsRangeOnlyAI)->Unit(benchmark::kMicrosecond);

// Each of 20 seekers' own update timed alone (targets among the 200).
void BM_SeekerUpdateAmong20(benchmark::State& state) {
    Field field = MakeField({"weapons/test/seeker-launcher.xml"});
    Actor* shooter = field.shooter.Get();
    std::vector<ActorHandle> seekers;
    for (int i = 0; i < 20; ++i) {
        Weapon* weapon = field.weapons[0];
        weapon->ammo = 100.0f;
        // Clearing the cooldown lets one weapon fire the whole volley without a step in between.
        weapon->cooldown = 0.0f;
        int before = field.stage->GetNumberOfActors();
        shooter->GetCindervaleState()->fireController.Fire(shooter, weapon, nullptr, (i - 10) * 0.05f, 0.0f);
        for (int k = before; k < field.stage->GetNumberOfActors(); ++k)
            seekers.emplace_back(static_cast<Actor*>(field.stage->GetActorByIndex(k)));
    }
    double micros = 0.0;
    long updates = 0;
    for (auto _ : state) {
        KeepAlive(field.stage);
        for (ActorHandle& h : seekers) {
            Actor* m = h.Get();
            // Seekers that have hit something or expired drop out of the average.
            if (!m || m->lifeState != 1) continue;
            auto start = std::chrono::steady_clock::now();
            m->parameters.ai->Update(m, &m->controls, kStep);
            micros += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
            ++updates;
        }
        // The seekers live 2 s: a new volley when they are gone.
        state.PauseTiming();
        field.stage->Step(kStep);
        state.ResumeTiming();
    }
    state.counters["us_per_seeker"] = updates ? micros / updates : 0.0;
    state.counters["seeker_updates"] = (double)updates;
    ClearField(field);
}
// The count is fixed: 110 steps of 1/60 s last about 1.83 s, less than the seekers' 2 s life.
BENCHMARK(BM_SeekerUpdateAmong20)->Unit(benchmark::kMicrosecond)->Iterations(110);

// One burn pass of a grown plasma ball over the targets it overlaps.
void BM_PlasmaBurn(benchmark::State& state) {
    Field field = MakeField({"weapons/test/plasma-gun.xml"});
    Actor* shooter = field.shooter.Get();
    Weapon* weapon = field.weapons[0];
    weapon->ammo = 100.0f;
    weapon->charge = 1.0f;
    int before = field.stage->GetNumberOfActors();
    shooter->GetCindervaleState()->fireController.Fire(shooter, weapon, nullptr, 0.0f, 0.0f);
    Actor* ball = before < field.stage->GetNumberOfActors()
                      ? static_cast<Actor*>(field.stage->GetActorByIndex(field.stage->GetNumberOfActors() - 1))
                      : nullptr;
    if (!ball) {
        state.SkipWithError("the plasma gun fired nothing");
        ClearField(field);
        return;
    }
    ActorHandle handle(ball);
    // Among the targets' grid.
    ball->transform.node.position[0] = 900.0f;
    // Together with x = 900 this is exactly the place of target 42 (column 2, row 2).
    ball->transform.node.position[1] = 350.0f;
    ball->velocity[0] = ball->velocity[1] = 0.0f;
    ball->OnTransformChanged();
    // A pool that outlasts the run: each pass burns the overlapped targets, kept alive in between.
    const float pool = 1e6f;
    ball->parameters.damage = pool;
    long burns = 0;
    double dealt = 0.0;
    for (auto _ : state) {
        Actor* b = handle.Get();
        if (!b) break;
        ActorAIPlasmaBall::Burn(b, &b->controls);
        ++burns;
        state.PauseTiming();
        // Burning draws on the ball's damage, so what is missing from the pool was dealt: 999400
        // left means 600. It must be read before the refill below.
        dealt += pool - b->parameters.damage;
        b->parameters.damage = pool;
        KeepAlive(field.stage);
        state.ResumeTiming();
    }
    state.counters["burns"] = (double)burns;
    state.counters["damage_per_burn"] = burns ? dealt / burns : 0.0;
    ClearField(field);
}
BENCHMARK(BM_PlasmaBurn)->Unit(benchmark::kMicrosecond);

}  // namespace
