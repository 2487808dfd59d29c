/*
 * Tests the behaviours of stage props: traffic lanes and the airships they send out, birds,
 * dummies, tables and holograms, plus the flags and declared key values of display cases. The
 * usual path is that SetUp writes the type files, Make spawns an actor, the test sets key values,
 * Start runs the game start and Step calls the update directly. Key values that a lane or table
 * reads at its game start have to be set before Start. Step updates one actor only, so planes made
 * by a lane stay where they appeared. Tests share static state, such as the rand sequence, the
 * lanes' generator and the engine settings, so several of them seed or reset it first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "CivilianTestSupport.h"
#include "EngineTestSupport.h"
#include "actors/SkinnedActorStates.h"
#include "ai/ActorAIBird.h"
#include "ai/ActorAIProps.h"
#include "ai/ActorAITrafficSpawner.h"
#include "ai/BehaviourAIs.h"
#include "stage/KeyValue.h"
#include "stage/KeyValueStore.h"
#include "stage/Stage.h"
#include "stage/WorldServices.h"

namespace {

// Exactly representable in binary, so step counts convert to times without drift: 32 updates are 1
// s and 128 are 4 s.
const float kDt = 1.0f / 32.0f;
const float kPi = 3.14159265358979f;
// Masked out when flags are compared, so that the rows list just the remaining bits.
const uint32_t kStageFlags = ACTOR_FLAG_PERMAMENT;

class Props : public CivilianWorld {
protected:
    void SetUp() override {
        CivilianWorld::SetUp();
        for (const char* behaviour : {"TrafficSpawner", "Bird", "Dummy", "DisplayCase", "Table", "AirShip", "Hologram"})
            WriteType(std::string("actors/t-") + behaviour + ".xml",
                      std::string("ai=\"") + behaviour +
                          "\" renderer=\"Default\" friend_group=\"ENEMIES\" hit_points=\"1000\"");
        // The actor that lanes send out. It runs the AirShip behaviour, so a plane made by a lane
        // can also be used to test the end of a flight.
        WriteType("actors/t-plane.xml", "ai=\"AirShip\" renderer=\"Default\" hit_points=\"10\"");
        for (const char* bottle : {"blue", "brown", "green", "purple", "red"})
            WriteType(std::string("actors/bottle-") + bottle + ".xml",
                      "ai=\"Obstacle\" renderer=\"Default\" hit_points=\"10\"");
        WriteType("actors/can-explodz.xml", "ai=\"Obstacle\" renderer=\"Default\" hit_points=\"10\"");
        stage->sound_listener[0] = stage->sound_listener[1] = 300.0f;
        stage->sound_listener[2] = 0.0f;
        // Settings are static and outlive a test. Resetting here and in TearDown keeps show_fps,
        // which the dummy tests switch, from leaking in either direction.
        EngineSettings::Reset();
    }
    void TearDown() override {
        EngineSettings::Reset();
        CivilianWorld::TearDown();
    }
    // Spawns without running the game start, which leaves the caller room to set key values first.
    // ASSERT macros need a void function, so a failed spawn is only recorded here and the null
    // pointer is still returned.
    Actor* Make(const char* behaviour, float x, float y, float angle = 0.0f) {
        Actor* actor = Spawn(std::string("actors/t-") + behaviour + ".xml", x, y, angle);
        EXPECT_NE(actor, nullptr) << behaviour;
        return actor;
    }
    // A spawner of planes with the key values set before its game start.
    Actor* Spawner(const std::map<std::string, float>& floats = {}, const std::map<std::string, int>& ints = {},
                   float angle = 0.0f) {
        Actor* s = Make("TrafficSpawner", 300, 300, angle);
        s->key_values->SetString("actor_to_spawn", "actors/t-plane.xml");
        for (auto& f : floats) s->key_values->SetFloat(f.first.c_str(), f.second);
        for (auto& i : ints) s->key_values->SetInteger(i.first.c_str(), i.second);
        Start(s);
        return s;
    }
    // The living actors owned by the spawner.
    std::vector<Actor*> Traffic(Actor* spawner) {
        // The buffer has the stage's full query capacity, and the circle of 2000 around (480, 480)
        // takes in the lanes these tests build. Filtering by owner keeps out the spawner itself
        // and the planes of other lanes.
        std::vector<Actor*> found((size_t)Stage::kQueryCapacity), out;
        int n = stage->QueryActorsInRadius(found.data(), 480, 480, 2000);
        for (int i = 0; i < n; ++i)
            if (found[(size_t)i]->ownerHandle.Get() == spawner) out.push_back(found[(size_t)i]);
        return out;
    }
    // Emptying the lane after each look means that the next call of Traffic shows new planes only,
    // and that living planes do not pile up against the lane's limit.
    void Clear(const std::vector<Actor*>& actors) {
        for (Actor* a : actors) stage->DeleteStageObject(a);
    }
    static void Step(Actor* actor, int steps = 1) {
        for (int i = 0; i < steps; ++i) actor->parameters.ai->Update(actor, &actor->controls, kDt);
    }
};

TEST_F(Props, EachBehaviourWritesItsFlagsAndDeclaresItsParameters) {
    struct Row {
        const char* behaviour;
        uint32_t flags;
        std::vector<const char*> declared;
    } rows[] = {
        {"TrafficSpawner",
         0x2,
         {"max_living_spawns", "num_prespawns", "distance_to_cover", "pre_travel", "actor_speed", "scale_multiplier",
          "spawn_area_width", "spawn_area_height", "actor_to_spawn", "bitmap_to_spawn"}},
        {"Bird", 0x14, {}},
        {"Dummy", 0x8094, {}},
        {"DisplayCase", 0x12, {"sheet_position", "weapon"}},
        {"Table", 0x8012, {"indestructible", "has_bottles", "max_bottles"}},
        {"AirShip", 0x0, {}},
        {"Hologram", 0x0, {"is_spinning"}},
    };
    for (const Row& row : rows) {
        ASSERT_NE(ActorAI::FindByName(row.behaviour), nullptr) << row.behaviour;
        Actor* actor = Make(row.behaviour, 300, 300);
        ASSERT_NE(actor, nullptr);
        EXPECT_EQ(actor->flags & ~kStageFlags, row.flags) << row.behaviour;
        for (const char* key : row.declared) {
            // Looked up straight after the spawn with no Start, so the behaviour has to declare
            // its keys when the actor is created, early enough for a stage to fill them in.
            KeyValue* value = actor->key_values->Find(key);
            ASSERT_NE(value, nullptr) << row.behaviour << " " << key;
            EXPECT_TRUE(value->GetFlags() & KeyValue::kFlagSaved) << key;
        }
    }
    Actor* bird = Make("Bird", 100, 100);
    ASSERT_NE(ActorAIState::AsBirdState(bird->aiState), nullptr);
    EXPECT_NE(dynamic_cast<BirdAnimationState*>(bird->GetCindervaleState()->animationState), nullptr);
}

// ---- traffic ----

TEST_F(Props, DefaultTrafficKeepsItsRateSpeedsAndScatter) {
    // Follows one lane with default values through 1000 spawns and checks the spread of delay,
    // speed and position. A plane appears 25 along a lane of 300, which is why it stands at x =
    // 325 with 275 left to fly.
    Actor* s = Spawner();
    TrafficSpawnerState* st = TrafficSpawnerState::Of(s);
    ASSERT_NE(st, nullptr);
    EXPECT_FLOAT_EQ(st->spawn_interval, 0.6f);
    Step(s);
    std::vector<Actor*> first = Traffic(s);
    ASSERT_EQ(first.size(), 1u) << "the first update spawns";
    EXPECT_NEAR(first[0]->transform.node.position[0], 325.0f, 1e-3f);
    EXPECT_FLOAT_EQ(first[0]->flightRange, 275.0f);
    EXPECT_EQ(first[0]->ownerHandle.Get(), s);
    Clear(first);
    double sum = 0.0;
    int spawns = 0;
    float lo = 1e9f, hi = -1e9f;
    while (spawns < 1000) {
        // Read before the step, because the update that spawns also draws the delay for the spawn
        // after it.
        const float delay = st->next_delay;
        Step(s);
        // The timer goes back to zero in the update that spawns, so any other value means that
        // nothing was made in this step.
        if (st->spawn_timer != 0.0f) continue;
        ++spawns;
        sum += delay;
        lo = fminf(lo, delay);
        hi = fmaxf(hi, delay);
        std::vector<Actor*> made = Traffic(s);
        ASSERT_EQ(made.size(), 1u);
        Actor* a = made[0];
        const float speed = a->velocity[0];
        EXPECT_GE(speed, 90.0f);
        // The speed is 100 * (0.9 + 0.2 * r) with r from 0 to 1, which gives 90 to 110.
        EXPECT_LE(speed, 110.0f);
        EXPECT_NEAR(a->velocity[1], 0.0f, 1e-4f);
        EXPECT_LE(fabsf(a->transform.node.position[1] - 300.0f), 3.0f + 1e-4f);
        EXPECT_LE(fabsf(a->transform.node.position[2]), 3.0f + 1e-4f);
        Clear(made);
    }
    // The first delay measured is the one after the first spawn.
    EXPECT_NEAR(sum / 1000.0, 0.6, 0.01);
    // Delays are 0.6 * (0.7 + 0.6 * r), so they run from 0.42 to 0.78 with a mean of 0.6. Over
    // 1000 draws the mean strays by about 0.003, which leaves the 0.01 allowed above roughly three
    // times as wide.
    EXPECT_GE(lo, 0.42f);
    EXPECT_LE(hi, 0.78f);
}

TEST_F(Props, ARotatedSpawnerSendsItsTrafficAlongY) {
    // A quarter turn swaps the axes: the 25 of the start offset and the whole speed now show up in
    // y. The limit of 89 sits just under the slowest possible speed of 90.
    Actor* s = Spawner({}, {}, 0.5f * kPi);
    Step(s);
    std::vector<Actor*> made = Traffic(s);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_NEAR(made[0]->velocity[0], 0.0f, 1e-3f);
    EXPECT_GT(made[0]->velocity[1], 89.0f);
    EXPECT_NEAR(made[0]->transform.node.position[1], 325.0f, 1e-3f);
}

TEST_F(Props, PrespawnsSpreadAlongTheLaneOrSitAtThePreTravel) {
    // A single prespawn yields no plane and 1000 are cut to 64. With pre_travel at 0 the planes
    // are spread out, while 0.5 puts all eight at 0.5 * 300 = 150.
    struct Row {
        int prespawns;
        float preTravel;
        size_t count;
        float lo, hi;
    } rows[] = {
        {1, 0.0f, 0, 0, 0}, {8, 0.0f, 8, 30.0f, 330.0f}, {8, 0.5f, 8, 150.0f, 150.0f}, {1000, 0.0f, 64, 30.0f, 330.0f}};
    for (const Row& row : rows) {
        Actor* s = Spawner({{"pre_travel", row.preTravel}}, {{"num_prespawns", row.prespawns}});
        // No Step comes before this, so the planes counted here were made by the game start alone.
        std::vector<Actor*> made = Traffic(s);
        EXPECT_EQ(made.size(), row.count) << row.prespawns;
        for (Actor* a : made) {
            const float travelled = a->transform.node.position[0] - 300.0f;
            EXPECT_GE(travelled, row.lo - 1e-3f);
            EXPECT_LE(travelled, row.hi + 1e-3f);
            // What is left to fly shrinks by what is already covered: a plane placed at 150 has
            // 150 left, and at speed 100 its clock reads 1.5 s.
            EXPECT_NEAR(a->flightRange, 300.0f - travelled, 1e-3f);
            // Prespawns fly as if they had come from the spawner.
            EXPECT_NEAR(a->clock, travelled / a->velocity[0], 1e-4f);
        }
        Clear(made);
        stage->DeleteStageObject(s);
    }
}

// Fixes the order of the random draws for one spawn: speed from rand, y and z scatter from the
// lane's generator, then the next delay from rand. Another order would change the traffic that a
// given seed produces.
TEST_F(Props, DrawsPerSpawnAreGameMersenneMersenneGame) {
    Actor* s = Spawner();
    // A copy taken after the game start and before the first update, so it can foretell the
    // scatter without advancing the lane's own generator.
    MersenneTwister copy = dynamic_cast<ActorAITrafficSpawner*>(s->parameters.ai)->Generator();
    srand(77);
    // 2147483647 is RAND_MAX in glibc, so both values lie between 0 and 1. The seed is set again
    // below to let the spawner draw the same two numbers.
    const float r1 = (float)((double)rand() / 2147483647.0), r2 = (float)((double)rand() / 2147483647.0);
    const float m1 = copy.RandomFloatInRange(0.0f, 1.0f), m2 = copy.RandomFloatInRange(0.0f, 1.0f);
    srand(77);
    Step(s);
    std::vector<Actor*> made = Traffic(s);
    ASSERT_EQ(made.size(), 1u);
    // The scatter maps 0..1 to -3..3: a draw of 0.75 gives 3 * 0.5 = 1.5 and so y = 301.5.
    EXPECT_FLOAT_EQ(made[0]->transform.node.position[1], 300.0f + 3.0f * (2.0f * m1 - 1.0f));
    EXPECT_FLOAT_EQ(made[0]->transform.node.position[2], 3.0f * (2.0f * m2 - 1.0f));
    EXPECT_FLOAT_EQ(made[0]->velocity[0], (float)(100.0 * (0.9 + 0.2 * (double)r1)));
    // Without anything to create, a step draws exactly the speed and the next delay.
    Actor* idle = Make("TrafficSpawner", 300, 300);
    idle->key_values->SetString("bitmap_to_spawn", "bitmaps/none-such.png");
    Start(idle);
    // The generator is copied again because the first spawner's step has moved it on. The copy
    // then skips two draws, since the scatter is drawn even when nothing can be created.
    copy = dynamic_cast<ActorAITrafficSpawner*>(idle->parameters.ai)->Generator();
    copy.RandomFloatInRange(0.0f, 1.0f);
    copy.RandomFloatInRange(0.0f, 1.0f);
    srand(77);
    rand();
    rand();
    const int third = rand();
    srand(77);
    Step(idle);
    EXPECT_FLOAT_EQ(TrafficSpawnerState::Of(idle)->next_delay, (float)(0.6 * (0.7 + 0.6 * (double)r2)));
    // If the step took exactly two numbers from rand, the next one is the third of the sequence.
    // One draw more or less would shift it.
    EXPECT_EQ(rand(), third);
    EXPECT_EQ(dynamic_cast<ActorAITrafficSpawner*>(idle->parameters.ai)->Generator().NextUInt32(), copy.NextUInt32());
}

TEST_F(Props, EachStageReseedsTheLanesFromTheGameGenerator) {
    // A stage's traffic repeats with the gameplay seed: the first lane's game start of a stage
    // reseeds the shared generator, the other lanes of that stage go on drawing from it.
    auto firstScatter = [&](unsigned seed, bool newStage) {
        srand(seed);
        // Stands for the start of a new stage: after it, the next lane to start reseeds the
        // generator. It has to follow srand, as the new seed comes from the game's sequence.
        if (newStage) ActorAI::FindByName("TrafficSpawner")->PreloadAssets();
        Actor* s = Spawner();
        Step(s);
        std::vector<Actor*> made = Traffic(s);
        // NAN is unequal even to itself, so a run that spawned nothing fails the equality check
        // below instead of passing by accident.
        const float y = made.empty() ? NAN : made[0]->transform.node.position[1];
        Clear(made);
        stage->DeleteStageObject(s);
        return y;
    };
    const float a = firstScatter(5, true);
    EXPECT_FLOAT_EQ(firstScatter(5, true), a);
    EXPECT_NE(firstScatter(5, false), a) << "a second lane of the same stage draws on";
    EXPECT_NE(firstScatter(6, true), a);
}

TEST_F(Props, RefusedLanesSpawnNothingWithOneWarning) {
    struct Row {
        const char* key;
        float value;
    } rows[] = {{"actor_speed", 0.0f}, {"actor_speed", NAN}, {"actor_speed", -1.0f}, {"distance_to_cover", NAN}};
    // 64 updates are 2 s, well past the longest delay of 0.78 s, and prespawns are asked for too.
    // A refused lane must therefore skip both ways of spawning, yet warn just once in all that
    // time.
    for (const Row& row : rows) {
        LogCapture log;
        Actor* s = Spawner({{row.key, row.value}}, {{"num_prespawns", 8}});
        Step(s, 64);
        EXPECT_TRUE(Traffic(s).empty()) << row.key << " " << row.value;
        EXPECT_EQ(log.Count("TrafficSpawner: speed"), 1);
        stage->DeleteStageObject(s);
    }
    LogCapture log;
    Actor* s = Spawner({}, {{"max_living_spawns", 0}});
    Step(s, 8);
    EXPECT_TRUE(Traffic(s).empty());
    EXPECT_EQ(log.Count("TrafficSpawner: speed 100 or count 0 refused."), 1);
}

TEST_F(Props, PathsOutsideThePackagesAndUnloadableBitmapsSpawnNothing) {
    struct Row {
        const char* key;
        const char* value;
    } rows[] = {{"actor_to_spawn", "http://example.invalid/a.xml"},
                {"actor_to_spawn", "../../etc/passwd"},
                {"actor_to_spawn", "/abs/plane.xml"},
                {"bitmap_to_spawn", "bitmaps/none-such.png"},
                {"bitmap_to_spawn", "c:\\x.png"}};
    for (const Row& row : rows) {
        Actor* s = Make("TrafficSpawner", 300, 300);
        // A valid actor type is set first. In the actor rows it is overwritten; in the bitmap rows
        // it stays, which shows that a bitmap that fails to load does not fall back to the actor.
        s->key_values->SetString("actor_to_spawn", "actors/t-plane.xml");
        s->key_values->SetString(row.key, row.value);
        s->key_values->SetInteger("num_prespawns", 4);
        Start(s);
        Step(s, 40);
        EXPECT_TRUE(Traffic(s).empty()) << row.value;
        EXPECT_EQ(TrafficSpawnerState::Of(s)->spawn_type, nullptr) << row.value;
        stage->DeleteStageObject(s);
    }
}

struct LaneBitmap {
    float position[3], velocity[3], life, rotation, fade, scale;
};
// The recorder is a plain function and cannot capture anything, so its records go to this global.
// It keeps its contents between tests and has to be cleared before use.
std::vector<LaneBitmap> s_laneBitmaps;
bool RecordLaneBitmap(ParticleSystem*, vq_bitmap_t*, const float position[3], const float velocity[3], float life,
                      float rotation, float fade, float scale) {
    s_laneBitmaps.push_back(LaneBitmap{
        {position[0], position[1], position[2]}, {velocity[0], velocity[1], velocity[2]}, life, rotation, fade, scale});
    return true;
}
vq_bitmap_t* OneBitmap(const char* name) {
    static char bitmap;
    // The address of a static char serves as a non-null handle, which the recorder ignores and
    // never reads through. Any other name, or a null one, gives null.
    return name && strcmp(name, "bitmaps/t-car.png") == 0 ? reinterpret_cast<vq_bitmap_t*>(&bitmap) : nullptr;
}

TEST_F(Props, BitmapTrafficLivesForTheRestOfTheLane) {
    WorldResourceHooks hooks{};
    hooks.get_bitmap = OneBitmap;
    World_SetResourceHooks(&hooks);
    // The recorder takes the place of the particle system, so the test sees exactly the arguments
    // the lane passes on.
    ActorAITrafficSpawner::SetBitmapSpawn(RecordLaneBitmap);
    s_laneBitmaps.clear();
    Actor* s = Make("TrafficSpawner", 300, 300, 0.5f);
    s->key_values->SetString("bitmap_to_spawn", "bitmaps/t-car.png");
    s->key_values->SetFloat("scale_multiplier", 2.0f);
    s->key_values->SetFloat("spawn_area_height", 0.0f);
    Start(s);
    Step(s);
    ASSERT_EQ(s_laneBitmaps.size(), 1u);
    const LaneBitmap& b = s_laneBitmaps[0];
    const float speed = sqrtf(b.velocity[0] * b.velocity[0] + b.velocity[1] * b.velocity[1]);
    // A bitmap has no flight range to stop it, so its life is the remaining lane divided by its
    // speed: 275 at speed 100 gives 2.75 s.
    EXPECT_NEAR(b.life, 275.0f / speed, 1e-4f);
    // The lane's angle arrives with its sign flipped.
    EXPECT_FLOAT_EQ(b.rotation, -0.5f);
    EXPECT_FLOAT_EQ(b.scale, 2.0f);
    EXPECT_FLOAT_EQ(b.fade, 1.0f);
    EXPECT_TRUE(Traffic(s).empty());
    // The callback is static, so it is taken out again to keep later lanes from writing into these
    // records.
    ActorAITrafficSpawner::SetBitmapSpawn(nullptr);
}

// The aim point lies on the line from the actor through the model's centre, 10 further out: a
// centre 20 away gives 30, and one 40 away gives 50. A centre only 0.5 away gives no useful
// direction, so the actor's own position is used.
TEST_F(Props, AimPointLiesBeyondTheModelCentre) {
    const float p[3] = {100, 100, 0};
    struct Row {
        float centre[3];
        float aim[3];
    } rows[] = {{{120, 100, 0}, {130, 100, 0}}, {{100.5f, 100, 0}, {100, 100, 0}}, {{100, 100, -40}, {100, 100, -50}}};
    for (const Row& row : rows) {
        float out[3];
        ActorAITrafficSpawner::AimPointFrom(row.centre, p, out);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(out[k], row.aim[k], 1e-4f) << row.centre[0];
    }
    Actor* s = Spawner();
    float out[3];
    dynamic_cast<CindervaleActorAI*>(s->parameters.ai)->GetAimPoint(s, out);
    EXPECT_FLOAT_EQ(out[0], 300.0f);
}

TEST_F(Props, AirshipsDieAtTheEndOfTheirRange) {
    Actor* s = Spawner();
    Step(s);
    std::vector<Actor*> made = Traffic(s);
    ASSERT_EQ(made.size(), 1u);
    Actor* ship = made[0];
    ActorAI* ai = ship->parameters.ai;
    const float start = ship->launchTransform.position[0];
    const uint16_t selfDestruct = GetActorActionId("self_destruct");
    struct Row {
        float covered;
        bool queued;
    } rows[] = {{100.0f, false}, {274.9f, false}, {275.0f, true}};
    for (const Row& row : rows) {
        // An action queued for one row would still be there in the next, so the count is only
        // meaningful after clearing.
        ship->controls.actionQueue.Clear();
        // The distance is measured from where the plane was launched, so the test moves it there
        // directly instead of flying it. 274.9 is still short of its range of 275, and 275 itself
        // ends the flight.
        const float at[3] = {start + row.covered, ship->transform.node.position[1], 0.0f};
        stage->SetObjectPosition(ship, at);
        ai->Update(ship, &ship->controls, kDt);
        EXPECT_EQ(ship->controls.actionQueue.Count() == 1, row.queued) << row.covered;
    }
    // Reaching the end only queues the action. The ship's life state is checked after OnAction has
    // handled that event.
    ActorActionEvent event = ship->controls.actionQueue[0];
    EXPECT_EQ(event.actionId, selfDestruct);
    ai->OnAction(ship, &event, kDt);
    EXPECT_EQ(ship->lifeState, 2);
    // A placed airship has range 0 (or a broken one): it goes at its first update.
    for (float range : {0.0f, NAN}) {
        Actor* placed = Make("AirShip", 200, 200);
        placed->flightRange = range;
        placed->parameters.ai->Update(placed, &placed->controls, kDt);
        EXPECT_EQ(placed->controls.actionQueue.Count(), 1) << range;
    }
}

// ---- birds ----

class Birds : public Props {
protected:
    // Starts the bird at once, since birds declare no key values that would have to be set first.
    Actor* Bird(float x, float y) {
        Actor* b = Make("Bird", x, y);
        Start(b);
        return b;
    }
    static BirdState* St(Actor* b) { return ActorAIState::AsBirdState(b->aiState); }
    static ActorAIBird* AI(Actor* b) { return dynamic_cast<ActorAIBird*>(b->parameters.ai); }
};

// The loudness has to reach 0.1, while the distance has to stay below 400: 399 scares and 400 does
// not. A NAN loudness or position counts as not heard.
TEST_F(Birds, LoudEnoughNoisesWithinReachScareThem) {
    struct Row {
        float loudness, distance;
        bool flies;
    } rows[] = {
        {0.1f, 399.0f, true}, {0.1f, 400.0f, false}, {0.09f, 10.0f, false}, {NAN, 10.0f, false}, {1e30f, 10.0f, true}};
    for (const Row& row : rows) {
        // A fresh bird for each row, because flyAway stays set once a bird has been scared.
        Actor* b = Bird(100, 100);
        const float at[3] = {100.0f + row.distance, 100.0f, 0.0f};
        AI(b)->OnSoundHeard(b, 2, at, nullptr, false, row.loudness);
        EXPECT_EQ(St(b)->flyAway != 0, row.flies) << row.loudness << " at " << row.distance;
        stage->DeleteStageObject(b);
    }
    Actor* b = Bird(100, 100);
    const float nowhere[3] = {NAN, NAN, 0.0f};
    AI(b)->OnSoundHeard(b, 1, nowhere, nullptr, false, 1.0f);
    EXPECT_FALSE(St(b)->flyAway);
}

TEST_F(Birds, AScareRunsAlongTheRowOneSoundEach) {
    std::vector<Actor*> row;
    std::vector<float> before;
    for (int i = 0; i < 6; ++i) {
        row.push_back(Bird(120.0f + 120.0f * (float)i, 300.0f));
        before.push_back(St(row.back())->flyTime);
    }
    const float at[3] = {100, 300, 0};
    // Only the first bird is told of the noise; the other five must be reached through the chain.
    AI(row[0])->OnSoundHeard(row[0], 1, at, nullptr, false, 0.5f);
    ASSERT_EQ(Played().size(), 6u);
    for (const std::string& name : Played()) EXPECT_EQ(name, ActorAIBird::kTakeOffSound);
    for (size_t i = 0; i < row.size(); ++i) {
        EXPECT_TRUE(St(row[i])->flyAway);
        // The delay is taken off flyTime, so a later bird starts further back. The first loses
        // 0.05 and the sixth 0.05 + 0.5 = 0.55.
        EXPECT_NEAR(before[i] - St(row[i])->flyTime, 0.05f + 0.1f * (float)i, 1e-5f) << i;
    }
    for (const PlayedLevel& level : PlayedLevels()) {
        EXPECT_GE(level.frequency, 0.85f - 1e-5f);
        EXPECT_LE(level.frequency, 1.15f + 1e-5f);
        EXPECT_LE(level.volume, 1.0f + 1e-5f);
    }
    // The bird beside the listener is heard at the volume it asked for.
    EXPECT_GE(PlayedLevels()[0].volume, 0.95f - 1e-5f);
    // Heard again: flying birds ignore it.
    AI(row[0])->OnSoundHeard(row[0], 1, at, nullptr, false, 0.5f);
    EXPECT_EQ(Played().size(), 6u);
}

TEST_F(Birds, ABumpSendsOneBirdOffSilentlyAndOffersItsTarget) {
    Actor* b = Bird(300, 300);
    // Stands 60 away, half the spacing across which a scare spreads in the test before, so it
    // would fly off if a bump were passed on.
    Actor* neighbour = Bird(360, 300);
    WriteType("actors/t-hero.xml",
              "ai=\"TestRecorder\" renderer=\"Default\" additional_flags=\"FRIEND_OR_FOE,SOLID\" "
              "friend_group=\"PLAYERS\" hit_points=\"100\"");
    Actor* hero = Spawn("actors/t-hero.xml", 200, 300);
    ASSERT_NE(hero, nullptr);
    // What bumps is the hero's: the hero, at the end of the owner chain, is offered.
    Actor* bumper = Spawn("actors/t-plane.xml", 280, 300);
    bumper->ownerHandle.Set(hero);
    // The target must be the owner and not the bumping actor itself, hence a plane that belongs to
    // the hero.
    AI(b)->OnBumpedBy(b, bumper, nullptr);
    EXPECT_TRUE(St(b)->flyAway);
    EXPECT_FALSE(St(neighbour)->flyAway);
    EXPECT_TRUE(Played().empty());
    EXPECT_EQ(b->targetHandle.Get(), hero);
    // A bump by an actor already deleted changes nothing else.
    Actor* gone = Spawn("actors/t-hero.xml", 200, 200);
    stage->DeleteStageObject(gone);
    AI(neighbour)->OnBumpedBy(neighbour, gone, nullptr);
    EXPECT_TRUE(St(neighbour)->flyAway);
    EXPECT_EQ(neighbour->targetHandle.Get(), nullptr);
}

TEST_F(Birds, AFlyingBirdGoesOnceItsFlightExceedsFourSeconds) {
    Actor* b = Bird(300, 300);
    // The bird deletes itself during its update, so the loop asks the handle and not the raw
    // pointer. For the same reason it steps once per pass: a longer Step would go on using the
    // deleted actor.
    ActorHandle handle(b);
    // Birds need not start with a flyTime of zero, so it is set here to make the step count exact.
    St(b)->flyTime = 0.0f;
    AI(b)->TakeFlight(b, 0.0f);
    int steps = 0;
    while (handle.Get() && steps < 1000) {
        Step(b);
        ++steps;
    }
    // 4 s is 128 steps: the one after it goes above.
    EXPECT_EQ(steps, 129);
}

TEST_F(Birds, HopsTurnWithinAQuarterTurnEitherWay) {
    Actor* b = Bird(300, 300);
    int turns = 0;
    for (int i = 0; i < 2000; ++i) {
        const float before = b->targetAngle;
        Step(b);
        // Normalising keeps a turn across the wrap small: from 3.0 to -3.0 is a turn of about
        // 0.28, not -6.
        const float turn = AINormalizeAngle(b->targetAngle - before);
        if (turn != 0.0f) ++turns;
        EXPECT_LE(fabsf(turn), 0.5f * kPi + 1e-3f);
        // The timer may run below zero by one update at most before a new hop resets it. 2000
        // updates are 62.5 s, so with waits of up to 3.5 s there is time for well over ten turns.
        EXPECT_GE(St(b)->hopTimer, -kDt);
        EXPECT_LE(St(b)->hopTimer, 3.5f);
    }
    EXPECT_GT(turns, 10);
}

// The scare as the plain recursion does it: the delay each bird takes off with.
void ReferenceScare(Stage* stage, Actor* bird, float delay, std::set<Actor*>& flown, std::map<Actor*, float>& delays) {
    if (flown.count(bird)) return;
    flown.insert(bird);
    delays[bird] = delay;
    // On the heap rather than in the stack frame, since the recursion can go as deep as there are
    // birds in the flock.
    std::vector<Actor*> found((size_t)Stage::kQueryCapacity);
    const float* p = bird->transform.node.world_position;
    const int n = stage->QueryActorsInRadius(found.data(), p[0], p[1], 3.0f * (float)stage->cell_size);
    found.resize((size_t)n);
    for (Actor* other : found)
        if (other != bird && other->type == bird->type) ReferenceScare(stage, other, delay + 0.1f, flown, delays);
}

TEST_F(Birds, TwoThousandBirdsTakeOffInOneChainAsTheRecursionWould) {
    std::vector<Actor*> flock;
    std::map<Actor*, float> start;
    for (int i = 0; i < 2000; ++i) {
        // Rows of 45 birds, 20 apart, so the last bird, number 1999, stands at (400, 900).
        flock.push_back(Bird(20.0f + 20.0f * (float)(i % 45), 20.0f + 20.0f * (float)(i / 45)));
        start[flock.back()] = St(flock.back())->flyTime;
    }
    std::set<Actor*> flown;
    std::map<Actor*, float> expected;
    ReferenceScare(stage, flock[0], 0.0f, flown, expected);
    // Makes sure that the reference reached the whole flock; otherwise the comparison below would
    // test against missing delays.
    ASSERT_EQ(expected.size(), flock.size());
    AI(flock[0])->TakeFlight(flock[0], 0.0f);
    EXPECT_EQ(Played().size(), flock.size());
    for (Actor* b : flock) {
        ASSERT_TRUE(St(b)->flyAway);
        // Delays add up in steps of 0.1 along a path that may pass through very many birds, hence
        // a wider tolerance than in the short row.
        ASSERT_NEAR(start[b] - St(b)->flyTime, expected[b], 1e-3f);
    }
}

// ---- dummy ----

TEST_F(Props, TheDummyReportsItsSeriesWhileShowFpsIsOn) {
    for (bool on : {true, false}) {
        EngineSettings::SetBool("show_fps", on);
        RecordedTexts().clear();
        Actor* d = Make("Dummy", 300, 300);
        Start(d);
        ActorAI* ai = d->parameters.ai;
        Step(d);  // running: hits now count
        float t = 0.0f;
        int step = 0;
        for (; step < 200; ++step, t += kDt) {
            // Three hits of 10 at 0, 0.5 and 1 s. That makes 30 damage over the one second from
            // first to last hit, and 3 hits in a second are 180 a minute.
            if (step == 0 || step == 16 || step == 32) ai->TakeDamage(d, nullptr, 0, 10.0f);
            Step(d);
            if (!RecordedTexts().empty()) break;
        }
        if (on) {
            ASSERT_EQ(RecordedTexts().size(), 1u);
            EXPECT_EQ(RecordedTexts()[0], "DPS: 30.00 HPM: 180.00 Total: 30.00");
            // The report comes about 4.5 s after the last hit, so the 200 updates, or 6.25 s,
            // leave enough room to see it.
            EXPECT_NEAR((float)(step + 1) * kDt, 5.5f, 1.5f * kDt);
        } else {
            EXPECT_TRUE(RecordedTexts().empty());
            // With the setting off the hits are not even counted, so nothing is left over to
            // report later.
            EXPECT_EQ(DummyState::Of(d)->hits, 0);
        }
        stage->DeleteStageObject(d);
    }
}

TEST_F(Props, OddHitsOnTheDummyGiveFiniteTexts) {
    EngineSettings::SetBool("show_fps", true);
    struct Row {
        std::vector<float> hits;
        // A single hit spans no time, and a rate divided by that span would print inf. Two hits of
        // 1e30 still add up to a finite float and are shown, while NAN and INFINITY are dropped.
        bool shown;
    } rows[] = {{{10.0f}, true}, {{NAN}, false}, {{1e30f, 1e30f}, true}, {{INFINITY}, false}};
    for (const Row& row : rows) {
        RecordedTexts().clear();
        Actor* d = Make("Dummy", 300, 300);
        Start(d);
        Step(d);
        for (float hit : row.hits) d->parameters.ai->TakeDamage(d, nullptr, 0, hit);
        Step(d, 200);
        EXPECT_EQ(RecordedTexts().size(), row.shown ? 1u : 0u) << row.hits[0];
        for (const std::string& text : RecordedTexts()) {
            EXPECT_EQ(text.find("inf"), std::string::npos) << text;
            EXPECT_EQ(text.find("nan"), std::string::npos) << text;
        }
        stage->DeleteStageObject(d);
    }
    // A hit before the first update is not counted.
    RecordedTexts().clear();
    Actor* d = Make("Dummy", 300, 300);
    Start(d);
    d->parameters.ai->TakeDamage(d, nullptr, 0, 10.0f);
    Step(d, 200);
    EXPECT_TRUE(RecordedTexts().empty());
}

// ---- tables, hologram ----

TEST_F(Props, TablesPlaceSpacedBottlesOnTheirTop) {
    Actor* table = Make("Table", 300, 300);
    table->key_values->SetBoolean("has_bottles", true);
    Start(table);  // no model: no bounds, no bottles
    EXPECT_EQ(table->GetNumberOfChildren(), 0);
    EXPECT_TRUE(TableState::Of(table)->bottlesPlaced);
    struct Row {
        float lo[3], hi[3];
        int attempts;
        int most;
    } rows[] = {{{250, 250, -40}, {350, 350, 0}, 5, 5}, {{250, 250, -40}, {350, 350, 0}, 64, 64},
                {{299, 299, -40}, {306, 306, 0}, 5, 0}, {{300, 250, -40}, {310, 350, 0}, 5, 5},
                {{NAN, 250, -40}, {350, 350, 0}, 5, 0}, {{-1e30f, 250, -40}, {1e30f, 350, 0}, 5, 0}};
    for (const Row& row : rows) {
        Actor* t = Make("Table", 300, 300);
        const int placed = ActorAITable::PlaceBottlesWithin(t, row.lo, row.hi, row.attempts);
        // An attempt that lands too close to an earlier bottle places nothing, so the number of
        // attempts is only an upper limit. The first one has no neighbour to clash with, which is
        // why usable tops get at least one.
        EXPECT_LE(placed, row.most);
        EXPECT_EQ(t->GetNumberOfChildren(), placed);
        if (row.most > 0) {
            EXPECT_GT(placed, 0);
        }
        for (int i = 0; i < placed; ++i) {
            float p[3];
            t->GetChild(i)->GetWorldPosition(p);
            EXPECT_GE(p[0], row.lo[0] + 5.0f - 1.0f);
            EXPECT_LE(p[0], row.hi[0] - 5.0f);
            EXPECT_NEAR(p[2], row.lo[2], 1e-3f);
            for (int j = 0; j < i; ++j) {
                float q[3];
                t->GetChild(j)->GetWorldPosition(q);
                // Spacing is the sum of the x and y gaps: 10 and 5 are just enough, 7 and 7 are
                // too close.
                EXPECT_GE(fabsf(p[0] - q[0]) + fabsf(p[1] - q[1]), 15.0f);
            }
        }
    }
    // The round table keeps 15 from its edges.
    WriteType("actors/table-round.xml", "ai=\"Table\" renderer=\"Default\" hit_points=\"100\"");
    Actor* round = Spawn("actors/table-round.xml", 300, 300);
    const float lo[3] = {280, 280, 0}, hi[3] = {320, 320, 0};
    const int placed = ActorAITable::PlaceBottlesWithin(round, lo, hi, 10);
    for (int i = 0; i < placed; ++i) {
        float p[3];
        round->GetChild(i)->GetWorldPosition(p);
        EXPECT_GE(p[0], 295.0f);
        EXPECT_LE(p[0], 305.0f);
    }
    // 25 wide, less than the two margins of 15 together, so no spot is left.
    const float narrow[3] = {305, 305, 0};
    EXPECT_EQ(ActorAITable::PlaceBottlesWithin(round, lo, narrow, 10), 0);
}

TEST_F(Props, TableCountsAreHeldWithinLimitsAndIndestructibleIsKept) {
    struct Row {
        int maxBottles;
        int kept;
        bool indestructible;
    } rows[] = {{-5, 0, false}, {1000000000, 64, true}, {5, 5, true}};
    for (const Row& row : rows) {
        Actor* t = Make("Table", 300, 300);
        t->key_values->SetInteger("max_bottles", row.maxBottles);
        t->key_values->SetBoolean("indestructible", row.indestructible);
        Start(t);
        EXPECT_EQ(TableState::Of(t)->maxBottles, row.kept);
        EXPECT_EQ((t->flags & ACTOR_FLAG_INDESTRUCTIBLE) != 0, row.indestructible);
    }
}

TEST_F(Props, HologramsTurnWhileSpinning) {
    for (bool spinning : {true, false}) {
        Actor* h = Make("Hologram", 300, 300);
        h->key_values->SetBoolean("is_spinning", spinning);
        // 32 updates make one second, so the expected angle of 0.3 is also the turning rate in
        // radians per second. Start is not called, so the spin must not depend on a game start.
        Step(h, 32);
        EXPECT_NEAR(h->transform.node.GetAngle(), spinning ? 0.3f : 0.0f, 0.003f) << spinning;
    }
}

}  // namespace
