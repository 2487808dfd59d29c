/*
 * Checks when a police car's doors open, when they shut and which sounds go with that. The fixture
 * spawns one started car at (480, 480); each test then sets the vehicle view's clock, timers or
 * goals, runs the car's own update and reads its state and the list of played sounds. Wanting the
 * doors open and the measured opening are separate: the wish can flip within one update, while the
 * opening needs several to follow. View fields have to be set before the step that reads them.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "CivilianTestSupport.h"
#include "actors/SkinnedActorStates.h"
#include "ai/ActorAIPoliceCar.h"
#include "stage/KeyValueStore.h"
#include "stage/Stage.h"

namespace {

// One update lasts 0.03125 s, a power of two, so summing it in Step adds no rounding error.
const float kDt = 1.0f / 32.0f;

class PoliceCars : public CivilianWorld {
protected:
    void SetUp() override {
        CivilianWorld::SetUp();
        WriteType("actors/t-police-car.xml",
                  "ai=\"PoliceCar\" renderer=\"Default\" additional_flags=\"SOLID\" friend_group=\"ENEMIES\" "
                  "hit_points=\"1000\"");
        WriteType("actors/t-hero.xml",
                  "ai=\"TestRecorder\" renderer=\"Default\" additional_flags=\"FRIEND_OR_FOE,SOLID\" "
                  "friend_group=\"PLAYERS\" hit_points=\"100\"");
        car = Spawn("actors/t-police-car.xml", 480, 480);
        ASSERT_NE(car, nullptr);
        Start(car);
        // The listener sits on the car so that its sounds are heard.
        stage->sound_listener[0] = stage->sound_listener[1] = 480.0f;
        stage->sound_listener[2] = 0.0f;
    }
    PoliceCarState* State() { return ActorAIState::AsPoliceCarState(car->aiState); }
    // Steps the car's own update for that long at the view's level time (which then advances).
    void Step(float seconds, bool advanceTime = true) {
        // Lengths between whole steps are rounded up: 0.5 s gives 16 updates, while 0.3 s gives
        // 10, which is 0.3125 s.
        for (float t = 0.0f; t < seconds - 1e-4f; t += kDt) {
            car->parameters.ai->Update(car, &car->controls, kDt);
            if (advanceTime) TestVehicleView().level_time += 31;
        }
    }
    Actor* Hero(float x, float y, float z = 0.0f) {
        // Spawn takes only x and y, so the height is written afterwards and the world matrix
        // rebuilt to match. The car finds heroes through game.players; one on the stage but not in
        // that list does not open the doors.
        Actor* hero = Spawn("actors/t-hero.xml", x, y);
        hero->transform.node.position[2] = z;
        hero->transform.node.UpdateWorldMatrix();
        game.players.push_back(hero);
        return hero;
    }
    int Count(const char* name) { return (int)std::count(Played().begin(), Played().end(), std::string(name)); }
    Actor* car = nullptr;
};

TEST_F(PoliceCars, FlagsAndStart) {
    EXPECT_EQ(car->flags & ~(uint32_t)ACTOR_FLAG_PERMAMENT, 0x8012u);
    ASSERT_NE(State(), nullptr);
    EXPECT_EQ(State()->doorOpening, 0.0f);
    EXPECT_TRUE(State()->waitingForFirstApproach);
    EXPECT_EQ(State()->pathfindingSizeClass, 1);
    EXPECT_NE(State()->animationState, nullptr);
}

TEST_F(PoliceCars, IntroOpensForTheFirstSecondThenShuts) {
    TestVehicleView().level_time = 0;
    // Sixteen updates advance the clock by 16 * 31 = 496, still inside the first second, and are
    // enough to open the doors fully.
    Step(0.5f);
    EXPECT_FLOAT_EQ(State()->doorOpening, 1.0f);
    EXPECT_EQ(Count("sfx/car-door-open"), 1);
    // 1000 still counts as the first second and 1001 no longer does; the clock is frozen so that
    // the edge stays exact.
    TestVehicleView().level_time = 1000;
    Step(kDt, false);
    EXPECT_TRUE(State()->doorsWantedOpen);
    TestVehicleView().level_time = 1001;
    Step(0.6f, false);
    EXPECT_FALSE(State()->doorsWantedOpen);
    EXPECT_FLOAT_EQ(State()->doorOpening, 0.0f);
    EXPECT_EQ(Count("sfx/car-door-open"), 1);
    EXPECT_EQ(Count("sfx/car-door-close"), 1);
}

TEST_F(PoliceCars, StartSequenceStillRunningKeepsThemShut) {
    TestVehicleView().intro_time_left = 0.5f;
    Step(0.5f);
    EXPECT_EQ(State()->doorOpening, 0.0f);
    TestVehicleView().intro_time_left = 0.0f;
    // Swaps one hold for the other: intro_time_left is zero again, so the leave timer alone must
    // keep the doors shut.
    TestVehicleView().leave_timer = 0.5f;
    TestVehicleView().level_time = 0;
    Step(0.5f);
    EXPECT_EQ(State()->doorOpening, 0.0f);
    EXPECT_TRUE(Played().empty());
}

TEST_F(PoliceCars, PlayersWithinReachOpenThem) {
    struct Row {
        float distance;
        int32_t time;
        bool opens;
    } rows[] = {{219.0f, 600, true}, {221.0f, 600, false}, {100.0f, 400, false}, {100.0f, 501, true}};
    for (const Row& row : rows) {
        // A running intro rules out the opening of the first second, so just the player's distance
        // and the time decide.
        TestVehicleView().intro_time_left = 1.0f;
        TestVehicleView().level_time = row.time;
        game.players.clear();
        Hero(480.0f + row.distance, 480.0f);
        Step(kDt, false);
        EXPECT_EQ(State()->doorsWantedOpen != 0, row.opens) << row.distance << " at " << row.time;
    }
    // Three-dimensional reach; dead and indestructible players do not count.
    game.players.clear();
    TestVehicleView().level_time = 600;
    // 200 across and 100 in height make about 223.6, beyond a reach that lies between 219 and 221.
    Hero(480.0f + 200.0f, 480.0f, -100.0f);
    Step(kDt, false);
    EXPECT_FALSE(State()->doorsWantedOpen);
    game.players.clear();
    Hero(500, 480)->hitPoints = 0.0f;
    Hero(520, 480)->flags |= ACTOR_FLAG_INDESTRUCTIBLE;
    Step(kDt, false);
    EXPECT_FALSE(State()->doorsWantedOpen);
}

TEST_F(PoliceCars, MissionWithOpenGoalsShutsOutPlayersButNotHostages) {
    TestVehicleView().intro_time_left = 1.0f;
    TestVehicleView().level_time = 600;
    TestVehicleView().goal_count = 1;
    Step(kDt, false);  // the first moment without anyone near
    EXPECT_FALSE(State()->waitingForFirstApproach);
    Actor* hero = Hero(580, 480);
    Step(kDt, false);
    EXPECT_FALSE(State()->doorsWantedOpen);
    // A rescuable civilian within 200 horizontally opens them; a dead or indestructible one does not.
    Marker("mission_exit", 900, 900);
    Actor* hostage = SpawnCivilian(480 + 199, 480, {"can_be_rescued"});
    Step(kDt, false);
    EXPECT_TRUE(State()->doorsWantedOpen);
    hostage->hitPoints = 0.0f;
    Step(kDt, false);
    EXPECT_FALSE(State()->doorsWantedOpen);
    hostage->hitPoints = 50.0f;
    hostage->flags |= ACTOR_FLAG_INDESTRUCTIBLE;
    Step(kDt, false);
    EXPECT_FALSE(State()->doorsWantedOpen);
    // Without can_be_rescued a civilian is ignored even at 100. The hostage stays indestructible
    // from here on, so in the last step the hero alone can open the doors.
    Actor* bystander = SpawnCivilian(480 + 100, 480);
    Step(kDt, false);
    EXPECT_FALSE(State()->doorsWantedOpen);
    stage->DeleteStageObject(bystander);
    // With the objective done the hero opens them again.
    TestVehicleView().main_objective_completed = true;
    Step(kDt, false);
    EXPECT_TRUE(State()->doorsWantedOpen);
    (void)hero;
}

TEST_F(PoliceCars, CloseSoundOnlyAfterFullyOpen) {
    TestVehicleView().intro_time_left = 1.0f;
    TestVehicleView().level_time = 600;
    Actor* hero = Hero(500, 480);
    // Ten updates leave the doors partly open; the sixteen that follow are enough to shut them
    // again.
    Step(0.3f, false);
    EXPECT_EQ(Count("sfx/car-door-open"), 1);
    EXPECT_LT(State()->doorOpening, 1.0f);
    hero->hitPoints = 0.0f;
    Step(0.5f, false);
    EXPECT_EQ(State()->doorOpening, 0.0f);
    EXPECT_EQ(Count("sfx/car-door-close"), 0);
    // Opening again from shut plays the open sound again.
    hero->hitPoints = 100.0f;
    Step(kDt, false);
    EXPECT_EQ(Count("sfx/car-door-open"), 2);
}

}  // namespace
