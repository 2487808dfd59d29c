/*
 * Tests the base layer of actor AI by calling it directly: the action stack, state accessors,
 * action ids, damage, sight, turning, steering and the sharing of targets. The stack tests push
 * recording actions that append to one global list, so the order of calls across several actions
 * can be compared. Actors need a combat state to hold that stack, which a small prototype
 * registered by the fixture provides. Tests that replace a global hook put null back before they
 * end. The steering tests use a separate fixture with its own stage size.
 */
#include <cmath>
#include <string>
#include <vector>

#include "ActorsTestSupport.h"
#include "actors/CindervaleAIState.h"
#include "actors/EnhancementEffects.h"

namespace {

// Shared by all recording actions, because the tests check the order of calls between them. The
// fixture empties it before each test.
std::vector<std::string> g_calls;

// Records its calls; the result it returns is set per test.
class RecordingAction : public AIAction {
public:
    explicit RecordingAction(const char* n) : name(n) {}
    void Update(Actor*, ActorControls*, AIActionResult* result, float) override {
        g_calls.push_back(name + ".Update");
        // Both fields are written on every update, so the stack acts on exactly what the test
        // chose.
        result->finished = finish;
        result->next = next;
    }
    void Begin(Actor* actor) override {
        // The base version still runs, so a push keeps its normal effect on the actor besides the
        // log entry.
        AIAction::Begin(actor);
        g_calls.push_back(name + ".Begin");
    }
    void Resume(Actor* actor) override {
        AIAction::Resume(actor);
        g_calls.push_back(name + ".Resume");
    }
    void End(Actor*) override { g_calls.push_back(name + ".End"); }
    std::string name;
    uint8_t finish = 0;
    AIAction* next = nullptr;
};

// A prototype that gives its actors a combat state.
class StatefulAI : public ActorAI {
public:
    // This name has to match the ai attribute in the type file that the fixture writes.
    StatefulAI() : ActorAI("Stateful") {}
    // The prototype is shared by its actors, so the state lives on the actor. It is allocated here
    // and released in DestroyState, which also nulls the pointer.
    void CreateState(Actor* actor) override { actor->aiState = new CindervaleAIState(); }
    void DestroyState(Actor* actor) override {
        delete actor->aiState;
        actor->aiState = nullptr;
    }
};

class ActorAITest : public ActorWorld {
protected:
    void SetUp() override {
        ActorWorld::SetUp();
        // The prototype is registered before the type file that names it can be loaded.
        ActorAI::Register(new StatefulAI());
        Write("actors/stateful.xml", ActorFile("renderer=\"Default\" ai=\"Stateful\" friend_group=\"ENEMIES\" "
                                               "minimum_damage_threshold=\"5\" hit_points=\"50\""));
        g_calls.clear();
    }
    // Each actor starts with the 50 hit points and the damage threshold of 5 from the file above,
    // which the damage test relies on.
    Actor* Make(float x = 300, float y = 300, float angle = 0.0f) {
        float at[3] = {x, y, 0};
        return stage->CreateActor(ActorType::Get("actors/stateful.xml", 1), at, 1, angle);
    }
};

// One row of the stack test: what the top action reports, the calls that must follow in order, and
// the names left on the stack from bottom to top.
struct StackCase {
    const char* what;
    uint8_t finish;
    bool withNext;
    std::vector<std::string> calls;
    std::vector<std::string> stackAfter;
};

// Covers the four combinations of finished and next. A finished action with a successor is
// replaced directly, so the one below is not resumed; it resumes only when the top ends with
// nothing to follow. A running action with a successor stays underneath it and gets no End.
TEST_F(ActorAITest, TheStackFollowsEachActionsResult) {
    const StackCase cases[] = {
        {"finished with a next action", 1, true, {"top.Update", "top.End", "next.Begin"}, {"below", "next"}},
        {"running with a next action", 0, true, {"top.Update", "next.Begin"}, {"below", "top", "next"}},
        {"finished alone", 1, false, {"top.Update", "top.End", "below.Resume"}, {"below"}},
        {"running alone", 0, false, {"top.Update"}, {"below", "top"}},
    };
    for (const StackCase& c : cases) {
        Actor* actor = Make();
        ASSERT_NE(actor, nullptr);
        // These are locals and the stack keeps their addresses, so the loop at the end of the case
        // pops them all before they go out of scope.
        RecordingAction below("below"), top("top"), next("next");
        AIActionStack::Push(actor, &below);
        AIActionStack::Push(actor, &top);
        // Drops the Begin entries of the two pushes, leaving only what the update causes.
        g_calls.clear();
        top.finish = c.finish;
        top.next = c.withNext ? &next : nullptr;
        AIActionStack::Update(actor, &actor->controls, 0.1f);
        EXPECT_EQ(g_calls, c.calls) << c.what;
        std::vector<std::string> stack;
        for (int i = 0; i < actor->GetCindervaleState()->actionStack.Count(); ++i)
            stack.push_back(static_cast<RecordingAction*>(actor->GetCindervaleState()->actionStack[i])->name);
        EXPECT_EQ(stack, c.stackAfter) << c.what;
        while (AIActionStack::Top(actor)) AIActionStack::Pop(actor);
        stage->DeleteStageObject(actor);
    }
}

TEST_F(ActorAITest, PushBeginsAndClearsTheActionValuesAndPopEnds) {
    Actor* actor = Make();
    // Values other than zero, so that the checks after the push can tell clearing from never
    // having been set.
    actor->actionTimer = 3.0f;
    actor->actionFlag = 1;
    actor->actionData = 77;
    RecordingAction a("a");
    AIActionStack::Push(actor, &a);
    EXPECT_EQ(actor->actionTimer, 0.0f);
    EXPECT_EQ(actor->actionFlag, 0);
    EXPECT_EQ(actor->actionData, 0);
    AIActionStack::Pop(actor);
    AIActionStack::Pop(actor);  // empty: nothing
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.Begin", "a.End"}));
}

TEST_F(ActorAITest, StatesAreReadOnlyThroughCheckedAccessors) {
    float at[3] = {1, 1, 0};
    // This type gives its actors no AI state, which is the case the stack functions must tolerate.
    Actor* plain = stage->CreateActor(ActorType::Get("actors/minimal.xml", 1), at, 1, 0.0f);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->aiState, nullptr);
    RecordingAction a("a");
    AIActionStack::Push(plain, &a);  // no state: skipped
    AIActionStack::Update(plain, &plain->controls, 0.1f);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(AIActionStack::Top(plain), nullptr);

    ActorAIState base;
    EXPECT_EQ(ActorAIState::AsCindervaleState(&base), nullptr);
    EXPECT_EQ(ActorAIState::AsBulletState(&base), nullptr);
    CindervaleAIState combat;
    EXPECT_EQ(ActorAIState::AsCindervaleState(&combat), &combat);
    EXPECT_EQ(ActorAIState::AsBulletState(&combat), nullptr);
    // A bullet state is also a combat state and passes both checks, while a plain combat state is
    // refused as a bullet.
    CVBulletState bullet;
    EXPECT_EQ(ActorAIState::AsCindervaleState(&bullet), &bullet);
    EXPECT_EQ(ActorAIState::AsBulletState(&bullet), &bullet);
    EXPECT_EQ(ActorAIState::AsCindervaleState(nullptr), nullptr);
    EXPECT_EQ(combat.requiresValidTarget, 1);
    EXPECT_EQ(combat.pathfindingSizeClass, 1);
    EXPECT_EQ(combat.enhancements.shieldRegenerationDelay, 2.0f);
}

TEST_F(ActorAITest, ActionIdsAreStableAndBounded) {
    EXPECT_EQ(GetActorActionId("fire"), 1);
    EXPECT_EQ(GetActorActionId("fire"), 1);
    EXPECT_EQ(GetActorActionId("self_destruct"), 4);
    // New names take the next free number, so "wave" is 5 only if no other name was added before
    // it. Asking again must return the same id.
    EXPECT_EQ(GetActorActionId("wave"), 5);
    EXPECT_EQ(GetActorActionId("wave"), 5);
    EXPECT_EQ(GetActorActionId("null"), 6);  // index 0 is never an answer
    LogCapture log;
    // Fills the table up to 65536 entries, the most that 16-bit ids from 0 to 65535 can number.
    // The next name then gets 0, which means no id.
    for (int i = GetNumberOfActorActions(); i < 65536; ++i) GetActorActionId(("extra-" + std::to_string(i)).c_str());
    EXPECT_EQ(GetNumberOfActorActions(), 65536);
    EXPECT_EQ(GetActorActionId("one-too-many"), 0);
    EXPECT_TRUE(log.Has("Too many actor actions: 'one-too-many' gets no id.")) << log.All();
    EXPECT_EQ(GetNumberOfActorActions(), 65536);
}

TEST_F(ActorAITest, BaseDamageRespectsTheThreshold) {
    Actor* actor = Make();
    ActorAI* ai = actor->parameters.ai;
    EXPECT_EQ(ai->TakeDamage(actor, nullptr, 1, 4.0f), 0.0f);
    EXPECT_EQ(actor->hitPoints, 50.0f);
    // The threshold decides but is not subtracted: 4 is under 5 and does nothing, while 6 lands in
    // full and leaves 50 - 6 = 44.
    EXPECT_EQ(ai->TakeDamage(actor, nullptr, 1, 6.0f), 6.0f);
    EXPECT_EQ(actor->hitPoints, 44.0f);
}

TEST_F(ActorAITest, TargetsAreSeenWithinAQuarterTurnOfTheAim) {
    Actor* looker = Make(500, 500, 0.0f);
    // 44 and 46 degrees lie just inside and just outside the limit on both sides, which keeps
    // rounding at exactly 45 out of the test.
    for (int degrees : {0, 44, -44, 46, -46, 180}) {
        float a = degrees * 3.14159265f / 180.0f;
        Actor* target = Make(500 + 100 * cosf(a), 500 + 100 * sinf(a));
        EXPECT_EQ(looker->parameters.ai->CanSeeTarget(looker, target), abs(degrees) <= 45) << degrees;
    }
    // The target below is straight ahead, so only this replaced line of sight test can make the
    // answer false.
    ActorAI::SetLineOfSightTest([](Actor*, Actor*) { return false; });
    Actor* ahead = Make(600, 500);
    EXPECT_FALSE(looker->parameters.ai->CanSeeTarget(looker, ahead));
    ActorAI::SetLineOfSightTest(nullptr);
}

struct AngleCase {
    float in, out;
};

TEST(AngleTest, AnglesWrapThroughSixteenBitsIntoMinusPiToPi) {
    const float pi = 3.14159265f;
    const AngleCase cases[] = {
        {0.0f, 0.0f}, {3 * pi / 2, -pi / 2}, {-3 * pi / 2, pi / 2}, {pi / 2, pi / 2}, {5 * pi, pi},
        {NAN, 0.0f},  {INFINITY, 0.0f},      {-INFINITY, 0.0f},     {1e30f, 0.0f},    {-1e30f, 0.0f},
    };
    // The tolerance covers the 16-bit steps, about 0.0001 each. 3 * pi / 2 comes back as -pi / 2,
    // and values that are infinite, not a number or as large as 1e30 give 0.
    for (const AngleCase& c : cases) EXPECT_NEAR(AINormalizeAngle(c.in), c.out, 2e-3) << c.in;
}

TEST_F(ActorAITest, MovementTurnsOnlyForARealRequest) {
    Actor* actor = Make();
    actor->parameters.turn_speed = 10.0f;
    actor->controls.move[0] = 0.0f;
    // A request this small counts as none, so the actor must not turn towards it.
    actor->controls.move[1] = 0.005f;
    actor->parameters.ai->UpdateMovement(actor, &actor->controls, 0.1f);
    EXPECT_EQ(actor->transform.node.GetAngle(), 0.0f);
    actor->controls.move[1] = 1.0f;
    actor->parameters.ai->UpdateMovement(actor, &actor->controls, 0.1f);
    EXPECT_GT(actor->transform.node.GetAngle(), 0.0f);
    EXPECT_LE(actor->transform.node.GetAngle(), 1.5708f);
    EXPECT_EQ(actor->targetAngle, 0.0f);
    float accel[3];
    actor->parameters.dampening_factor = 0.5f;
    actor->velocity[0] = 10.0f;
    actor->parameters.ai->GetAcceleration(actor, &actor->controls, accel);
    // Damping works against the velocity: 10 * 0.5 gives -5 on x, where no movement is requested.
    // The full request on y gives 200.
    EXPECT_FLOAT_EQ(accel[0], -5.0f);
    EXPECT_FLOAT_EQ(accel[1], 200.0f);
}

TEST(ActorHandleListTest, RemoveAtKeepsOrderAndRefusesOutsideIndices) {
    // There is no fixture here to start the engine, so the test does it itself.
    StartTestEngine();
    ActorHandleList list;
    EXPECT_FALSE(list.RemoveAt(0));
    for (int i = 0; i < 3; ++i) list.Add(ActorHandle());
    LogCapture log;
    // 3 is one past the last index. Only this call and the next are counted in the log, since the
    // refusal on the empty list came before the capture.
    EXPECT_FALSE(list.RemoveAt(3));
    EXPECT_FALSE(list.RemoveAt(-1));
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(log.Count("refused"), 2);
    EXPECT_TRUE(list.RemoveAt(1));
    EXPECT_EQ(list.Count(), 2);
}

TEST(EnhancementEffectsTest, MultipliersStartAtOneAndInverseOnesStayBounded) {
    EnhancementEffects e;
    EXPECT_EQ(e.fireIntervalMultiplier, 1.0f);
    EXPECT_EQ(e.damageTakenMultiplier, 1.0f);
    EXPECT_EQ(e.shieldRegenerationDelay, 2.0f);
    EXPECT_EQ(e.auraRange, 0.0f);
    e.SetRateOfFireIncrease(1.0f);
    // An increase of 1 gives 1 / (1 + 1) = 0.5. The same formula would divide by zero at -1 and
    // turn negative at -7, so both end at the bound of 20, as does a value that is not a number.
    EXPECT_FLOAT_EQ(e.fireIntervalMultiplier, 0.5f);
    e.SetReloadSpeedIncrease(-1.0f);
    EXPECT_FLOAT_EQ(e.reloadTimeMultiplier, 20.0f);
    e.SetManualReloadSpeedIncrease(-7.0f);
    EXPECT_FLOAT_EQ(e.manualReloadTimeMultiplier, 20.0f);
    EXPECT_FLOAT_EQ(EnhancementEffects::InverseMultiplier(NAN), 20.0f);
}

}  // namespace

namespace {

class SteeringTest : public ActorWorld {
protected:
    void SetUp() override {
        ActorWorld::SetUp();
        // 16 cells of 60 make a stage 960 wide, which holds all the positions used below.
        ASSERT_TRUE(stage->Init(16, 16, 60));
    }
    Actor* Make(const char* type, float x, float y) {
        float at[3] = {x, y, 0};
        return stage->CreateActor(ActorType::Get(type, 1), at, 1, 0.0f);
    }
};

TEST_F(SteeringTest, FriendsPushApartAndSolidStaticActorsPushAway) {
    Actor* a = Make("actors/dummy.xml", 300, 300);
    Actor* b = Make("actors/dummy.xml", 330, 300);
    ASSERT_TRUE(a && b);
    float steer[2];
    ActorAI::SteerSeparation(a, steer);
    // This comes to -1.75: the friend stands on the +x side, so the push goes towards -x.
    EXPECT_FLOAT_EQ(steer[0], -30.0f * (1.0f - 10.0f / 24.0f) / 10.0f);
    EXPECT_FLOAT_EQ(steer[1], 0.0f);
    // Only the flag changes, not the distance, so the push disappears because projectiles are left
    // out.
    b->flags |= ACTOR_FLAG_PROJECTILE;
    ActorAI::SteerSeparation(a, steer);
    EXPECT_EQ(steer[0], 0.0f);

    Actor* wall = Make("actors/wall-concrete.xml", 300, 600);
    Actor* near = Make("actors/dummy.xml", 300, 615);
    ASSERT_TRUE(wall && near);
    ActorAI::SteerAroundObstacles(near, steer);
    // About 0.286 towards +y, away from the wall that lies 15 below the actor's y.
    EXPECT_FLOAT_EQ(steer[1], 15.0f * (1.0f - 15.0f / 21.0f) / 15.0f);
    wall->flags &= ~(uint32_t)ACTOR_FLAG_SOLID;
    ActorAI::SteerAroundObstacles(near, steer);
    EXPECT_EQ(steer[1], 0.0f);
}

TEST_F(SteeringTest, TargetsAreKeptDroppedWhenDyingAndBorrowedFromFriends) {
    Actor* a = Make("actors/dummy.xml", 500, 500);
    Actor* b = Make("actors/dummy.xml", 510, 500);
    Actor* enemy = Make("actors/minimal.xml", 700, 500);
    ASSERT_TRUE(a && b && enemy);
    EXPECT_EQ(ActorAI::AcquireTarget(a), nullptr);
    b->targetHandle.Set(enemy);
    // The first actor has no target of its own and takes over the one its friend 10 away is
    // holding.
    EXPECT_EQ(ActorAI::AcquireTarget(a), enemy);
    float direction[2];
    ActorAI::GetDirectionToTarget(a, direction);
    EXPECT_FLOAT_EQ(direction[0], 1.0f);
    // The friend's target is cleared as well, so the dying enemy cannot be borrowed again and the
    // actor's own target has to be dropped.
    enemy->lifeState = 2;
    b->targetHandle.Clear();
    EXPECT_EQ(ActorAI::AcquireTarget(a), nullptr);
    // Even with a finder installed, null remains a valid answer when it finds nobody.
    ActorAI::SetNearestEnemyFinder([](Actor*, float, bool) { return (Actor*)nullptr; });
    EXPECT_EQ(ActorAI::AcquireTarget(a), nullptr);
    ActorAI::SetNearestEnemyFinder(nullptr);
}

}  // namespace
