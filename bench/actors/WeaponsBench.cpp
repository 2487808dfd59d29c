// A stage step of 300 actors firing automatic weapons through their fire controllers (about 500
// projectiles alive) against the same actors holding their fire. Target: firing costs at most 3x.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "actors/Actor.h"
#include "actors/ActorAI.h"
#include "actors/ActorType.h"
#include "actors/CindervaleAIState.h"
#include "actors/FriendGroup.h"
#include "actors/Weapon.h"
#include "actors/WeaponType.h"
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "stage/Stage.h"
#include "stage/StageObjectPools.h"

namespace {

// Measures a stage step of 1/60 s with 300 armed actors, once with the fire action set and once
// without. StartEngine writes minimal actor, weapon and friend group files and registers two small
// AIs: ShooterAI passes updates and shots to the actor's fire controller, and BulletAI removes a
// projectile once its range is spent. Setup rebuilds the stage and its shooters, Step writes their
// controls and advances the stage, and Run warms up before it starts timing.
const int kShooters = 300;
const float kStep = 1.0f / 60.0f;

void Write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// One object serves all shooters, so anything that belongs to a single actor, such as the fire
// controller, has to live in its aiState.
class ShooterAI : public ActorAI {
public:
    ShooterAI() : ActorAI("BenchShooter") {}
    void CreateState(Actor* actor) override { actor->aiState = new CindervaleAIState(); }
    void DestroyState(Actor* actor) override {
        delete actor->aiState;
        actor->aiState = nullptr;
    }
    void Update(Actor* actor, ActorControls* controls, float dt) override {
        // An actor has no weapon between CreateActor and SetWeapon, hence the test.
        if (actor->weapon) actor->GetCindervaleState()->fireController.Update(actor, actor->weapon, dt);
    }
    // Fires along the actor's targetAngle, which Setup gives a different value for each shooter.
    bool FireWeapon(Actor* actor, Weapon* weapon) override {
        actor->GetCindervaleState()->fireController.Fire(actor, weapon, nullptr, actor->targetAngle, 0.0f);
        return true;
    }
};

// Flies until its range is used up, then leaves the stage.
class BulletAI : public ActorAI {
public:
    BulletAI() : ActorAI("BenchBullet") {}
    void CreateState(Actor* actor) override { actor->aiState = new CVBulletState(); }
    void DestroyState(Actor* actor) override {
        delete actor->aiState;
        actor->aiState = nullptr;
    }
    void Update(Actor* actor, ActorControls* controls, float dt) override {
        // At a speed of 800 a step of 1/60 s uses up about 13.3 units, so a range of 400 lasts
        // some 30 steps, or half a second.
        actor->flightRange -= actor->parameters.move_speed * dt;
        // Must stay the last use of actor here, because the call gives the actor up for deletion
        // in the middle of its own update.
        if (actor->flightRange <= 0.0f) actor->stage->DeleteStageObject(actor);
    }
    // Nobody looks at the bench's stage; projectiles fly on regardless.
    bool ShouldStayAwake(Actor* actor, float shake) override { return true; }
};

void StartEngine() {
    static bool started = false;
    if (started) return;
    started = true;
    VQI_InitMainThread();
    VQI_CreateEngineMutexes();
    VQI_SetVerbosity(3);
    VQI_GetConsole()->Start(nullptr);
    char pattern[] = "/tmp/vq-weapons-bench-XXXXXX";
    std::string root = mkdtemp(pattern);
    std::filesystem::create_directories(root + "/actors");
    std::filesystem::create_directories(root + "/weapons");
    Write(root + "/friend-groups.xml",
          "<?xml version=\"1.0\"?>\n<root><array id=\"FRIEND_GROUPS\">\n"
          "<node id=\"ENVIRONMENT\" group_id=\"1000\" tolerance=\"0\" />\n"
          "<node id=\"ENEMIES\" group_id=\"20\" tolerance=\"0\" />\n</array></root>\n");
    Write(root + "/actors/shooter.xml",
          "<?xml version=\"1.0\"?>\n<root><array id=\"ACTOR\">\n<node id=\"PARAMETERS\" renderer=\"Default\" "
          "ai=\"BenchShooter\" friend_group=\"ENEMIES\" additional_flags=\"FRIEND_OR_FOE\" move_speed=\"100\" />\n"
          "</array></root>\n");
    Write(root + "/actors/bullet.xml",
          "<?xml version=\"1.0\"?>\n<root><array id=\"ACTOR\">\n<node id=\"PARAMETERS\" renderer=\"Default\" "
          "ai=\"BenchBullet\" friend_group=\"ENVIRONMENT\" additional_flags=\"PROJECTILE\" />\n"
          "<node id=\"CUSTOM_DATA\" bullet_glow_size=\"1\" />\n</array></root>\n");
    // These values set the load: 300 shooters with one shot per 0.3 s make about 1,000 shots a
    // second, and each flies 400 / 800 = 0.5 s, so about 500 are in the air at once. The huge clip
    // keeps the weapons from running empty.
    Write(root + "/weapons/automatic.xml",
          "<?xml version=\"1.0\"?>\n<root><array id=\"WEAPON\">\n<node id=\"PARAMETERS\" "
          "projectile_actor=\"actors/bullet.xml\" shot_interval=\"0.3\" projectile_range=\"400\" "
          "projectile_range_random=\"0\" projectile_speed=\"800\" clip_size=\"1000000\" />\n</array></root>\n");
    VQFileSystem::Initialize(root.c_str());
    VQ_FileSystem_AddSearchPath("res://", 0);
    ActorAI::RegisterBuiltIns();
    // The XML files name these AIs by the strings given to their constructors, so both are
    // registered before Setup loads the first type.
    ActorAI::Register(new ShooterAI());
    ActorAI::Register(new BulletAI());
    FriendGroup::LoadAll();
    StageObjectPools::Init();
    Stage::Construct();
}

std::vector<ActorHandle> Setup() {
    StartEngine();
    srand(5);
    Stage* stage = Stage::Get();
    stage->Init(60, 60, 60);
    stage->active = true;
    ActorType* type = ActorType::Get("actors/shooter.xml", 1);
    WeaponType* weapon = WeaponType::Get("weapons/automatic.xml");
    std::vector<ActorHandle> shooters;
    for (int i = 0; i < kShooters; ++i) {
        // 20 columns 120 apart and 15 rows 150 apart: x from 600 to 2880 and y from 600 to 2700.
        // Shooter 47 stands at 1440, 900.
        float at[3] = {600.0f + (i % 20) * 120.0f, 600.0f + (i / 20) * 150.0f, 0.0f};
        Actor* actor = stage->CreateActor(type, at, 1, 0.0f);
        // Has to precede the cooldown below, which writes through actor->weapon. The cooldowns lie
        // 0.001 s apart; shooter 150 starts at 0.15 s.
        actor->SetWeapon(weapon);
        // Staggered so shots spread over the interval.
        actor->weapon->cooldown = 0.3f * (float)i / kShooters;
        // 299 x 0.021 is about 6.28, so the aims fan out over one full turn.
        actor->targetAngle = 0.021f * i;
        shooters.push_back(ActorHandle(actor));
    }
    stage->StartGame();
    return shooters;
}

// Slots may be null, and the kind is tested before the cast because not all stage objects are
// actors.
int CountProjectiles(Stage* stage) {
    int count = 0;
    for (int i = 0; i < stage->GetNumberOfStageObjects(); ++i) {
        StageObject* object = stage->GetStageObjectByIndex(i);
        if (object && object->kind == STAGE_OBJECT_ACTOR &&
            (static_cast<Actor*>(object)->flags & ACTOR_FLAG_PROJECTILE))
            ++count;
    }
    return count;
}

// Firing and holding go through the same writes and differ in the action bit alone. With no viewer
// on this stage, awake and lastVisibleTime are refreshed by hand each step to keep the shooters
// running.
void Step(Stage* stage, std::vector<ActorHandle>& shooters, bool fire) {
    for (ActorHandle& handle : shooters) {
        Actor* actor = handle.Get();
        // The handle is resolved anew each step, and a shooter that no longer exists is passed
        // over.
        if (!actor) continue;
        actor->controls.actionBits = fire ? ACTOR_ACTION_FIRE : 0;
        actor->awake = true;
        actor->lastVisibleTime = (int32_t)stage->GetTime();
    }
    stage->Step(kStep);
}

void Run(benchmark::State& state, bool fire) {
    std::vector<ActorHandle> shooters = Setup();
    Stage* stage = Stage::Get();
    // 90 steps are 1.5 s, five shot intervals and three projectile lifetimes, so as many
    // projectiles leave as are fired by then.
    for (int i = 0; i < 90; ++i) Step(stage, shooters, fire);  // reach the steady number of projectiles
    for (auto _ : state) Step(stage, shooters, fire);
    state.counters["projectiles"] = CountProjectiles(stage);
    stage->Free();
}

void BM_StepFiring(benchmark::State& state) { Run(state, true); }
void BM_StepHolding(benchmark::State& state) { Run(state, false); }

BENCHMARK(BM_StepFiring)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepHolding)->Unit(benchmark::kMicrosecond);

}  // namespace
