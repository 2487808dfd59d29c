// One frame of a mission on a stage of 500 actors: the stage step alone, against the step followed
// by the mission's per-update pass and its goal tracking (six goals, the statistics copy refreshed).
// The goal work should stay within 5% of the step.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "../../tests/missions/MissionStageTestSupport.h"
#include "actors/CombatServices.h"
#include "core/EngineFlags.h"
#include "missions/KvornGame.h"
#include "missions/MissionMedals.h"

namespace {

const int kActors = 500;
const float kFrame = 1.0f / 30.0f;

struct Fixture {
    Fixture() {
        VQI_SetVerbosity(3);
        mstage::Start("stages/sample/m2-raid.xml");
        CindervaleGameServices::Reset();
        Stage* stage = mstage::GetStage();
        stage->active = true;
        const char* const types[] = {"soldier", "prop", "crate", "civilian"};
        Actor* hero = nullptr;
        for (int i = 0; i < kActors; ++i) {
            // The types alternate, 125 of each, on a grid of 20 columns and 25 rows: x runs from
            // 30 to 562 and y from 30 to 558.
            Actor* actor = mstage::Spawn(types[i % 4], 30.0f + (i % 20) * 28.0f, 30.0f + (i / 20) * 22.0f);
            // The hero is the first actor that spawned, a soldier if the first spawn succeeds.
            // Failed spawns are left out of the list.
            if (!hero) hero = actor;
            if (actor) actors.push_back(actor);
        }
        mstage::SetHeroes({hero});
        const int goals[] = {MEDAL_KILL_X_ENEMIES, MEDAL_SWIFT,       MEDAL_UNTOUCHED,
                             MEDAL_NO_KILLS,       MEDAL_ALL_ENEMIES, MEDAL_EFFICIENT};
        MissionInfo& mission = KvornGame::Get().mission;
        for (int type : goals) {
            // Held by pointer because the goals keep the medal's address: a growing vector moves
            // the pointers, not the medals.
            medals.emplace_back(new MissionMedal());
            medals.back()->type = type;
            medals.back()->has_first = true;
            medals.back()->first_value = 1000;
            MissionGoal goal;
            goal.medal = medals.back().get();
            goal.template_text = "Kill {PARM0}";
            mission.goals.push_back(goal);
        }
        LevelStatistics* statistics = CindervaleGameServices::GetLevelStatistics();
        for (const char* name : {"actors/soldier.xml", "actors/drone.xml", "actors/turret.xml"}) {
            statistics->enemiesAtStart.Get(name) = 40;
            statistics->enemiesKilled.Get(name) = 3;
        }
        // Runs once the goals are in place. The two flags are set after it, so they are what the
        // first update sees.
        mission.ResetForStage();
        mission.run.intro_done = true;
        mission.run.entry_chosen = true;
    }
    // Every actor takes part in each step, as the actors around the heroes do in play.
    void Wake() {
        for (Actor* actor : actors) actor->awake = true;
    }
    std::vector<std::unique_ptr<MissionMedal>> medals;
    std::vector<Actor*> actors;
};

Fixture& Get() {
    // Built once and shared by the three benchmarks, so the stage and the mission carry their
    // state from one to the next.
    static Fixture* fixture = new Fixture();
    return *fixture;
}

void BM_StageStep(benchmark::State& state) {
    // Must come before GetStage, since the fixture is what starts the stage. It also keeps the
    // setup out of the timed loop.
    Get();
    Stage* stage = mstage::GetStage();
    for (auto _ : state) {
        // Waking is timed here and in the combined benchmark alike, so it drops out when the two
        // are compared.
        Get().Wake();
        stage->Step(kFrame);
    }
}

void BM_StageStepWithMissionUpdate(benchmark::State& state) {
    Get();
    Stage* stage = mstage::GetStage();
    MissionInfo& mission = KvornGame::Get().mission;
    for (auto _ : state) {
        Get().Wake();
        stage->Step(kFrame);
        // The mission is updated after the step, with the same frame time, so it works on the
        // state that step left.
        mission.Update(kFrame);
        mission.UpdateGoals(kFrame);
    }
}

// Times the goal work directly, which is steadier than taking the small difference of two long
// stage times.
void BM_MissionUpdateOnly(benchmark::State& state) {
    Get();
    MissionInfo& mission = KvornGame::Get().mission;
    for (auto _ : state) {
        mission.Update(kFrame);
        mission.UpdateGoals(kFrame);
    }
}

}  // namespace

BENCHMARK(BM_StageStep);
BENCHMARK(BM_StageStepWithMissionUpdate);
BENCHMARK(BM_MissionUpdateOnly);
