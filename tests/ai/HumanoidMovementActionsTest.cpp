// The humanoid's actions outside a fight: the heading factor, idle, wandering towards noises,
// patrol routes, guarding, chasing, falling into a pit and the names shown in traces.
#include <cmath>
#include <set>
#include <string>

#include "HumanoidTestSupport.h"
#include "actors/AIHelpers.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/HumanoidRenderer.h"
#include "actors/NavigationGrid.h"
#include "ai/HumanoidActionSupport.h"
#include "stage/KeyValue.h"
#include "stage/KeyValueStore.h"

namespace {

const float kPi = 3.14159265f;

// Fixture that drives the humanoid through its complete update, so actions really begin, finish
// and replace one another, and tests read the outcome from the top of the stack. There is no
// pathfinder until BuildPathfinder is called, and several tests depend on that, because every
// search for a path then fails.
class HumanoidMovementActions : public HumanoidWorld {
protected:
    // An existing pathfinder is deleted first, and deleting null does nothing, so this works
    // whether or not one is there. The new one is built from the stage as it stands at the time of
    // the call.
    void BuildPathfinder() {
        delete stage->pathfinder;
        stage->pathfinder = new Pathfinding::Pathfinder();
        stage->pathfinder->Build(stage);
    }
    HumanoidState* State(Actor* a) { return HumanoidState::Of(a); }
    AIAction* Top(Actor* a) { return AIActionStack::Top(a); }
    int Depth(Actor* a) { return State(a)->actionStack.Count(); }
    // One step of the humanoid's own update.
    void Step(Actor* a, float dt) {
        // Controls are cleared before the update, so what a test reads afterwards was set by this
        // step alone.
        a->controls.move[0] = a->controls.move[1] = a->controls.move[2] = 0.0f;
        a->controls.actionBits = 0;
        a->parameters.ai->Update(a, &a->controls, dt);
    }
    // A "patrol_route" on the actor; the point at index `animated` carries an "animation" of 0.5 s.
    KeyValuePath* Route(Actor* a, const std::vector<std::pair<float, float>>& points, int animated = -1) {
        // The route has to be on the actor before the patrol action is pushed, because the push
        // fills the patrol list from it.
        KeyValuePath* route = static_cast<KeyValuePath*>(a->key_values->Add("patrol_route", KEY_VALUE_PATH, ""));
        for (int i = 0; i < (int)points.size(); ++i) {
            KeyValuePathPoint p;
            p.x = points[i].first;
            p.y = points[i].second;
            // The default index of -1 matches no point, so a plain route carries no animation at
            // all.
            if (i == animated) {
                p.keyValues = new KeyValueStore();
                p.keyValues->SetString("animation", "salute");
                p.keyValues->SetFloat("animation_duration", 0.5f);
            }
            route->points.Add(p);
        }
        return route;
    }
    // Each point's x equals its index, so a test can tell from the coordinates which points are
    // left.
    static nArray<PathPoint> Line(int n) {
        nArray<PathPoint> path;
        for (int i = 0; i < n; ++i) path.Add(PathPoint{(float)i, 0.0f});
        return path;
    }
};

TEST_F(HumanoidMovementActions, HeadingFactorFollowsTheAngleFromTheAim) {
    Actor* a = SpawnHumanoid(300, 300);
    ASSERT_NE(a, nullptr);
    // With the aim at angle 0, the angle of the steering vector is also its distance from the aim.
    HumanoidSetAimAngle(a, 0.0f);
    struct Case {
        float delta, a, expected;
    } cases[] = {{0.0f, 0.8f, 1.0f},      {0.0f, 0.9f, 1.0f}, {kPi / 2, 0.8f, 0.4f},
                 {kPi / 2, 0.9f, 0.325f}, {kPi, 0.8f, 0.2f},  {kPi, 0.9f, 0.1f}};
    for (const Case& c : cases) {
        EXPECT_NEAR(HumanoidHeadingFactor(a, cosf(c.delta), sinf(c.delta), c.a), c.expected, 2e-3f)
            << "delta " << c.delta << " a " << c.a;
        // The mirrored angle must give the same factor, since only the size of the turn counts and
        // not its side.
        EXPECT_NEAR(HumanoidHeadingFactor(a, cosf(-c.delta), sinf(-c.delta), c.a), c.expected, 2e-3f);
    }
    // A zero-length or broken steering vector scales nothing into NaN.
    EXPECT_FLOAT_EQ(HumanoidHeadingFactor(a, 0.0f, 0.0f, 0.9f), 1.0f);
    float nan = std::nanf("");
    // For a NaN component no particular value is required, only that the result is finite and
    // cannot spread into the movement.
    EXPECT_TRUE(std::isfinite(HumanoidHeadingFactor(a, nan, 1.0f, 0.9f)));
}

// Paths are shortened only at the levels in between: 10 and below or 55 and above walk all ten
// points. At 30 three points remain, and at 54 nine do.
TEST_F(HumanoidMovementActions, NoisePathsAreCutByTheAlertLevel) {
    struct Case {
        float alert;
        int walked;
    } cases[] = {{30.0f, 3}, {10.0f, 10}, {55.0f, 10}, {100.0f, 10}, {54.0f, 9}, {0.0f, 10}};
    for (const Case& c : cases) {
        nArray<PathPoint> path = Line(10);
        HumanoidTrimInvestigatePath(&path, c.alert);
        // The count is asserted because the checks below read the first and last points, which
        // must exist.
        ASSERT_EQ(path.Count(), c.walked) << "alert " << c.alert;
        // The points nearest the actor (the end of the list) are the ones kept.
        EXPECT_FLOAT_EQ(path.Last().x, 9.0f);
        // Cutting happens at the front of the list, the far end of the path. With three points
        // kept out of ten, points 7, 8 and 9 remain, so the first x is 10 - 3 = 7.
        EXPECT_FLOAT_EQ(path[0].x, (float)(10 - c.walked));
    }
    nArray<PathPoint> empty;
    HumanoidTrimInvestigatePath(&empty, 30.0f);
    EXPECT_EQ(empty.Count(), 0);
}

// At 60 the actor leaves within a single step of 0.05 s. At 40 one step is not enough but 4.5 s
// are, and at 20 it is still idle after the same time.
TEST_F(HumanoidMovementActions, IdleWandersOffWhenAlertOrAfterAWhile) {
    struct Case {
        float alert, seconds;
        bool wanders;
    } cases[] = {{60.0f, 0.05f, true}, {40.0f, 0.05f, false}, {40.0f, 4.5f, true}, {20.0f, 4.5f, false}};
    for (const Case& c : cases) {
        Actor* a = SpawnHumanoid(300, 300);
        ASSERT_NE(a, nullptr);
        ASSERT_EQ(Top(a), &Humanoid()->idle_action);
        bool wandered = false;
        for (float t = 0.0f; t < c.seconds && !wandered; t += 0.05f) {
            // Awareness is written again before each step, one above the row's value, so it cannot
            // drift below that level during the 4.5 s.
            State(a)->awareness = c.alert + 1.0f;
            Step(a, 0.05f);
            // The top is read right after each step and the loop stops at the first wander,
            // because a wander that fails without a pathfinder may soon give way to idle again.
            wandered = Top(a) == &Humanoid()->wander_action;
        }
        EXPECT_EQ(wandered, c.wanders) << "alert " << c.alert << " for " << c.seconds << " s";
        stage->DeleteStageObject(a);
    }
}

// The walls stand 90 and 300 units ahead, and only the near one causes a turn. The random value
// picks the side: 0.7 turns the body in the positive direction and 0.2 in the negative.
TEST_F(HumanoidMovementActions, AnIdleHumanoidFacingAWallTurnsItsBodyAway) {
    struct Case {
        float r, wallX;
        float turn;  // sign of the body's turn; 0: none
    } cases[] = {{0.7f, 390.0f, 1.0f}, {0.2f, 390.0f, -1.0f}, {0.7f, 600.0f, 0.0f}};
    for (const Case& c : cases) {
        Actor* wall = Spawn("actors/t-wall.xml", c.wallX, 300);
        Actor* a = SpawnHumanoid(300, 300);
        ASSERT_TRUE(wall && a);
        a->randomPhase = c.r;
        HumanoidAnimationState* animation = State(a)->Animation();
        ASSERT_NE(animation, nullptr);
        animation->facing = 0.0f;
        for (int i = 0; i < 10; ++i) {
            // Zero awareness keeps the actor from wandering off, so any change of facing comes
            // from the idle action.
            State(a)->awareness = 0.0f;
            Step(a, 0.05f);
        }
        if (c.turn == 0.0f) {
            EXPECT_FLOAT_EQ(animation->facing, 0.0f) << "wall at " << c.wallX;
        } else {
            // Multiplying by the expected sign lets one comparison cover both sides. A turn the
            // wrong way gives a negative product and fails.
            EXPECT_GT(animation->facing * c.turn, 0.05f) << "r " << c.r;
        }
        stage->DeleteStageObject(a);
        stage->DeleteStageObject(wall);
    }
}

TEST_F(HumanoidMovementActions, ManyFailedWandersCapTheAlertBackInIdle) {
    // No pathfinder: every wander start fails; at alert 90 each failure plans again until 20.
    Actor* a = SpawnHumanoid(300, 300);
    ASSERT_NE(a, nullptr);
    HumanoidState* s = State(a);
    s->awareness = 95.0f;
    AIActionStack::Push(a, &Humanoid()->wander_action);
    int steps = 0;
    // The limit of 100 steps ends the loop even if the actor never gives up, and the check on the
    // top action then fails.
    while (Top(a) == &Humanoid()->wander_action && steps < 100) {
        Step(a, 0.01f);
        ++steps;
    }
    EXPECT_EQ(Top(a), &Humanoid()->idle_action);
    // Awareness started at 95, so the cap has lowered it to a level at which idle does not begin
    // the same round of failures at once. The failure count starts again from zero.
    EXPECT_LE(s->awareness, 70.0f);
    EXPECT_EQ(s->wanderFailures, 0);
    // Only idle is left, so the repeated attempts have not piled up entries on the stack.
    EXPECT_EQ(Depth(a), 1);
    // Ten failures are not enough.
    s->awareness = 90.0f;
    s->wanderFailures = 10;
    // Resume is where the failures are judged. Calling it directly with a count of 10 checks the
    // case below the limit without producing real failures.
    Humanoid()->idle_action.Resume(a);
    EXPECT_FLOAT_EQ(s->awareness, 90.0f);
}

// The spawn point (420, 420) is closest to (400, 400), so the patrol starts in the middle of the
// route. From there it goes on in route order and wraps from the last point to the first.
TEST_F(HumanoidMovementActions, PatrolRunsForwardFromTheNearestRoutePoint) {
    Actor* a = SpawnHumanoid(420, 420);
    ASSERT_NE(a, nullptr);
    Route(a, {{100, 100}, {700, 100}, {400, 400}, {100, 700}});
    AIActionStack::Push(a, &Humanoid()->patrol_action);
    HumanoidState* s = State(a);
    ASSERT_EQ(s->patrolList.Count(), 4);
    // Without a pathfinder each destination counts as reached at once: one per step.
    const float expected[][2] = {{400, 400}, {100, 700}, {100, 100}, {700, 100}, {400, 400}};
    for (const auto& e : expected) {
        Step(a, 0.02f);
        ASSERT_EQ(Top(a), &Humanoid()->patrol_action);
        // The current destination is kept at the front of the patrol list, so reading entry 0
        // after each step follows the order of the patrol.
        EXPECT_FLOAT_EQ(s->patrolList[0].x, e[0]);
        EXPECT_FLOAT_EQ(s->patrolList[0].y, e[1]);
    }
}

TEST_F(HumanoidMovementActions, RoutesOfNoneOneAndManyPointsPatrolWithoutFault) {
    // An empty route, a route whose next point is always the same one, and a very long route are
    // the extremes for code that picks and rotates destinations.
    for (int n : {0, 1, 10000}) {
        Actor* a = SpawnHumanoid(300, 300);
        ASSERT_NE(a, nullptr);
        std::vector<std::pair<float, float>> points;
        // Points are laid out in rows of 900 with rows 3 units apart, so all 10000 differ and y
        // reaches no more than 33.
        for (int i = 0; i < n; ++i) points.push_back({(float)(i % 900), (float)(i / 900 * 3)});
        Route(a, points);
        AIActionStack::Push(a, &Humanoid()->patrol_action);
        EXPECT_EQ(State(a)->patrolList.Count(), n);
        for (int i = 0; i < 30; ++i) Step(a, 0.05f);
        // Even with no points the patrol stays on top and does not drop back to idle.
        EXPECT_EQ(Top(a), &Humanoid()->patrol_action) << n << " points";
        EXPECT_LE(Depth(a), AIActionStack::kMaxEntries);
        float p[3];
        a->GetWorldPosition(p);
        EXPECT_TRUE(std::isfinite(p[0]) && std::isfinite(p[1]));
        stage->DeleteStageObject(a);
    }
}

TEST_F(HumanoidMovementActions, AnAnimatedRoutePointPlaysItsLoopThenThePatrolGoesOn) {
    BuildPathfinder();
    Actor* a = SpawnHumanoid(150, 150);
    ASSERT_NE(a, nullptr);
    // The last argument gives the animation to point 0, the spot where the actor spawns, so it
    // need not walk before the loop is due.
    Route(a, {{150, 150}, {600, 150}, {600, 600}}, 0);
    AIActionStack::Push(a, &Humanoid()->patrol_action);
    HumanoidState* s = State(a);
    // The first destination is point 0, where the actor stands: once there, the next destination
    // is planned and point 0's loop plays.
    bool looped = false;
    for (int i = 0; i < 10 && !looped; ++i) {
        Step(a, 0.02f);
        looped = Top(a) == &Humanoid()->animation_loop_action;
    }
    ASSERT_TRUE(looped);
    EXPECT_TRUE(s->Animation()->loopActive);
    // The duration comes from the route point's own key values, which shows that they were passed
    // on to the loop action.
    EXPECT_FLOAT_EQ(s->Animation()->interactionDuration, 0.5f);
    // The action object belongs to the AI and not to one actor, so the key values handed over must
    // be cleared once they are used, or a later loop could pick them up.
    EXPECT_EQ(Humanoid()->animation_loop_action.keyValues, nullptr) << "taken by Begin";
    // Thirty steps of 0.02 s make 0.6 s, just longer than the loop's 0.5 s.
    for (int i = 0; i < 30; ++i) Step(a, 0.02f);
    EXPECT_EQ(Top(a), &Humanoid()->patrol_action) << "the loop ends after its duration";
    EXPECT_FALSE(s->Animation()->loopActive);
    // The next destination was planned before the loop began, so the patrol goes on to point 1 and
    // does not play point 0 again.
    EXPECT_FLOAT_EQ(s->patrolList[0].x, 600.0f);
    EXPECT_FLOAT_EQ(s->patrolList[0].y, 150.0f);
}

TEST_F(HumanoidMovementActions, AGuardWhosePostCannotBeReachedGivesUpOnResume) {
    Actor* a = SpawnHumanoid(300, 300);
    ASSERT_NE(a, nullptr);
    HumanoidState* s = State(a);
    s->guarding = 1;
    AIActionStack::Push(a, &Humanoid()->guard_action);
    Step(a, 0.02f);
    EXPECT_EQ(Top(a), &Humanoid()->guard_action);
    // Resume is called by hand, as if another action above the guard had just ended. That is when
    // the way home is looked for, and without a pathfinder there is none.
    Humanoid()->guard_action.Resume(a);
    EXPECT_EQ(s->guarding, 0) << "no path home";
    // Giving up only clears the flag. The guard action leaves the stack in the next update.
    Step(a, 0.02f);
    EXPECT_EQ(Top(a), &Humanoid()->idle_action);
    // With a way home it keeps guarding.
    BuildPathfinder();
    s->guarding = 1;
    // The post is moved 200 units along x, so walking home shows as a positive move.
    s->homePosition[0] = 500.0f;
    AIActionStack::Push(a, &Humanoid()->guard_action);
    Humanoid()->guard_action.Resume(a);
    EXPECT_EQ(s->guarding, 1);
    Step(a, 0.02f);
    EXPECT_EQ(Top(a), &Humanoid()->guard_action);
    EXPECT_GT(a->controls.move[0], 0.0f) << "walks back to its post";
}

TEST_F(HumanoidMovementActions, AChaseWithoutPlayersWandersAndScriptsCannotGrowTheStack) {
    Actor* a = SpawnHumanoid(300, 300);
    ASSERT_NE(a, nullptr);
    a->parameters.ai->OnCommand(a, "start_chase", "1");
    Step(a, 0.02f);
    EXPECT_EQ(Top(a), &Humanoid()->wander_action) << "no player to chase";
    for (int i = 0; i < 1000; ++i) {
        // The two commands alternate, and an update runs only after every tenth pair of loop turns
        // would otherwise have let them pile up, so the limit must hold when commands arrive
        // faster than updates.
        a->parameters.ai->OnCommand(a, i % 2 ? "start_chase" : "start_patrolling", "1");
        if (i % 10 == 0) Step(a, 0.02f);
    }
    EXPECT_LE(Depth(a), AIActionStack::kMaxEntries);
    // Ten more seconds without commands let the stacked actions run and end, and the limit and the
    // position must hold through that as well.
    for (int i = 0; i < 300; ++i) Step(a, 1.0f / 30.0f);
    EXPECT_LE(Depth(a), AIActionStack::kMaxEntries);
    float p[3];
    a->GetWorldPosition(p);
    EXPECT_TRUE(std::isfinite(p[0]) && std::isfinite(p[1]));
}

TEST_F(HumanoidMovementActions, AChaserRunsAtThePlayerFasterByTheSetting) {
    BuildPathfinder();
    // The setting is in place before the command, because the multiplier is already expected right
    // after it, before any update.
    game.settings["CHASER_SPEED_MULTIPLIER"] = 1.5f;
    Actor* player = Spawn("actors/t-player.xml", 900, 300);
    // The chase finds its prey through the game's list of players, so spawning the actor on the
    // stage is not enough.
    game.players.push_back(player);
    Actor* a = SpawnHumanoid(100, 300);
    ASSERT_TRUE(a && player);
    a->parameters.ai->OnCommand(a, "start_chase", "1");
    // The command pushes the chase at once. Speed, awareness and path are therefore checked before
    // the first step.
    ASSERT_EQ(Top(a), &Humanoid()->chase_action);
    EXPECT_FLOAT_EQ(State(a)->moveSpeedMultiplier, 1.5f);
    EXPECT_FLOAT_EQ(State(a)->awareness, 100.0f);
    ASSERT_FALSE(State(a)->path.IsEmpty());
    // It stops short of the player (a full-size player: the last 10 points are left out).
    EXPECT_LT(State(a)->path[0].x, 700.0f);
    Step(a, 0.02f);
    EXPECT_EQ(Top(a), &Humanoid()->chase_action);
    EXPECT_GT(a->controls.move[0], 0.5f);
}

TEST_F(HumanoidMovementActions, AConvertedHumanoidFollowsItsOwner) {
    BuildPathfinder();
    Actor* owner = Spawn("actors/t-player.xml", 800, 300);
    Actor* a = SpawnHumanoid(100, 300);
    ASSERT_TRUE(a && owner);
    AIActionStack::Push(a, &Humanoid()->converted_action);
    // No owner: it stands.
    for (int i = 0; i < 5; ++i) Step(a, 0.05f);
    EXPECT_FLOAT_EQ(a->controls.move[0], 0.0f);
    // Until now the actor had no owner to walk to. Setting the handle while the action is already
    // running must be enough for it to start following.
    a->ownerHandle.Set(owner);
    float moved = 0.0f;
    for (int i = 0; i < 10; ++i) {
        Step(a, 0.05f);
        // The moves of ten steps are added up, so a single step without steering does not fail the
        // test. The sum must exceed 1, an average of 0.1 per step.
        moved += a->controls.move[0];
    }
    EXPECT_FLOAT_EQ(State(a)->awareness, 100.0f);
    EXPECT_GT(moved, 1.0f) << "towards its far owner";
    EXPECT_FALSE(State(a)->path.IsEmpty());
}

TEST_F(HumanoidMovementActions, AFallerIsRemovedFiveSecondsAfterItsFall) {
    Actor* a = SpawnHumanoid(300, 300);
    ASSERT_NE(a, nullptr);
    a->lastHitDirection[0] = 1.0f;
    a->lastHitDirection[1] = 0.0f;
    // Pushing the action already does the lasting changes: hit points go to zero, both flags are
    // cleared and the actor is flung along the last hit direction at 400.
    AIActionStack::Push(a, &Humanoid()->falling_action);
    EXPECT_FLOAT_EQ(a->hitPoints, 0.0f);
    EXPECT_FALSE(a->flags & ACTOR_FLAG_SOLID);
    EXPECT_FALSE(a->flags & ACTOR_FLAG_STAYS_ON_GROUND);
    EXPECT_FLOAT_EQ(a->velocity[0], 400.0f);
    ActorHandle handle(a);
    // Forty-nine steps reach 4.9 s, and none of them may ask for removal.
    for (int i = 0; i < 49; ++i) {
        Step(a, 0.1f);
        EXPECT_FALSE(a->controls.actionBits & ACTOR_ACTION_SELF_DESTRUCT) << "at " << (i + 1) * 0.1f << " s";
    }
    // Two steps are taken because added tenths may land just below or just above 5 s. After 5.1 s
    // the request must be there either way.
    Step(a, 0.1f);
    Step(a, 0.1f);
    EXPECT_TRUE(a->controls.actionBits & ACTOR_ACTION_SELF_DESTRUCT);
    EXPECT_EQ(CindervaleActorAttributesData::Of(a)->gib_settings_index, -1);
    EXPECT_EQ(State(a)->dropsItemOnDeath, 0);
    // A fall with no hit direction flies nowhere rather than NaN.
    Actor* b = SpawnHumanoid(600, 600);
    // A hit direction of zero length cannot be normalised without dividing by zero, so the fall
    // has to treat it as no push at all.
    b->lastHitDirection[0] = b->lastHitDirection[1] = 0.0f;
    AIActionStack::Push(b, &Humanoid()->falling_action);
    Step(b, 0.1f);
    EXPECT_FLOAT_EQ(b->velocity[0], 0.0f);
    EXPECT_TRUE(std::isfinite(b->controls.move[0]) && std::isfinite(b->controls.move[1]));
}

// Weak and tough share one type and stand equally close, so their hit points of 30 and 100 decide.
// The far one is as weak as the first but 100 units away, which shows that reach matters too.
TEST_F(HumanoidMovementActions, AFallerCrushesWeakOrSeeThroughActorsBelowIt) {
    WriteType("actors/t-tough.xml",
              "ai=\"TestTarget\" renderer=\"Default\" additional_flags=\"FRIEND_OR_FOE,SOLID\" "
              "friend_group=\"PLAYERS\" hit_points=\"100\"",
              "type=\"CYLINDER\" cylinder_radius=\"10\" cylinder_min_z=\"-80\" cylinder_max_z=\"0\"");
    Actor* faller = SpawnHumanoid(300, 300);
    Actor* weak = Spawn("actors/t-tough.xml", 310, 300);
    Actor* tough = Spawn("actors/t-tough.xml", 290, 300);
    Actor* far = Spawn("actors/t-tough.xml", 400, 300);
    ASSERT_TRUE(faller && weak && tough && far);
    weak->hitPoints = 30.0f;
    far->hitPoints = 30.0f;
    HumanoidCrushBelow(faller, stage);
    EXPECT_LE(weak->hitPoints, 0.0f) << "twice its hit points";
    EXPECT_FLOAT_EQ(tough->hitPoints, 100.0f);
    EXPECT_FLOAT_EQ(far->hitPoints, 30.0f);
}

// A victim whose damage removes the other victim under the faller: the held query must not
// touch the removed actor (nor a new actor in its slot).
class RemoverAI : public ActorAI {
public:
    RemoverAI() : ActorAI("TestRemover") {}
    // The first hit deletes the other victim in the middle of the crush and creates a new actor on
    // the same spot right away, so that it can take over the freed slot. On a later hit the handle
    // no longer finds the old actor, and only the damage is applied.
    float TakeDamage(Actor* actor, Actor*, int, float amount) override {
        if (Actor* other = victim.Get()) {
            other->stage->DeleteStageObject(other);
            float at[3] = {300.0f, 300.0f, 0.0f};
            replacement = other->stage->CreateActor(ActorType::Get("actors/t-soft.xml", 1), at, 1, 0.0f);
            if (replacement) replacement->lifeState = 1;
        }
        actor->hitPoints -= amount;
        return amount;
    }
    // The victim is held by a handle because it may be gone by the time of a hit. The replacement
    // is a plain pointer, valid only as long as the stage keeps that actor.
    ActorHandle victim;
    Actor* replacement = nullptr;
};

TEST_F(HumanoidMovementActions, TheCrushSkipsVictimsRemovedByAnEarlierVictimsDamage) {
    RemoverAI* remover = new RemoverAI();
    // The AI is registered before the actor type that names it is written and spawned, so that the
    // name can be found.
    ActorAI::Register(remover);
    const std::string collider = "type=\"CYLINDER\" cylinder_radius=\"10\" cylinder_min_z=\"-80\" cylinder_max_z=\"0\"";
    // Both victims are see-through and have 100 hit points. At that health a solid actor is
    // spared, so it is the see-through flag that gets them crushed.
    WriteType("actors/t-remover.xml",
              "ai=\"TestRemover\" renderer=\"Default\" additional_flags=\"FRIEND_OR_FOE,SOLID,SEETHROUGH\" "
              "friend_group=\"PLAYERS\" hit_points=\"100\"",
              collider);
    WriteType("actors/t-soft.xml",
              "ai=\"TestTarget\" renderer=\"Default\" additional_flags=\"FRIEND_OR_FOE,SOLID,SEETHROUGH\" "
              "friend_group=\"PLAYERS\" hit_points=\"100\"",
              collider);
    Actor* faller = SpawnHumanoid(300, 300);
    // Both victims stand 5 units from the faller, on opposite sides, so the same query finds them
    // both.
    Actor* first = Spawn("actors/t-remover.xml", 305, 300);
    Actor* second = Spawn("actors/t-soft.xml", 295, 300);
    ASSERT_TRUE(faller && first && second);
    // Whichever comes first in the query removes the other.
    remover->victim.Set(second);
    HumanoidCrushBelow(faller, stage);
    // A replacement exists only if the removal really took place. Without this check the test
    // could pass with nothing having been deleted.
    ASSERT_NE(remover->replacement, nullptr);
    EXPECT_FLOAT_EQ(remover->replacement->hitPoints, 100.0f) << "the new actor in the slot is not crushed";
}

TEST_F(HumanoidMovementActions, BrokenAttributesAndNoisesLeavePositionsFinite) {
    BuildPathfinder();
    Actor* a = SpawnHumanoid(300, 300);
    ASSERT_NE(a, nullptr);
    CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(a);
    ASSERT_NE(attributes, nullptr);
    // NaN and a huge radius are written straight into the attributes, so they reach the actions
    // without passing through the reading of a type file.
    attributes->reaction_time = std::nanf("");
    attributes->wander_radius = 1e9f;
    attributes->regeneration_speed = std::nanf("");
    const float noise[3] = {std::nanf(""), 5.0f, 0.0f};
    const float direction[2] = {0.0f, 0.0f};
    ActorAIHumanoid* ai = Humanoid();
    for (int i = 0; i < 300; ++i) {
        // A noise at a NaN position with an enormous last argument comes every 30 steps, mixed
        // with ordinary noises every 45, so the bad input meets an actor that is also busy with
        // real ones.
        if (i % 30 == 0) ai->OnSoundHeard(a, 2, noise, direction, false, 1e30f);
        if (i % 45 == 0) {
            const float real[3] = {500.0f, 500.0f, 0.0f};
            ai->OnSoundHeard(a, 1 + i % 7, real, direction, false, 0.5f + (float)i / 1000.0f);
        }
        // Awareness runs from 0 to 99 and starts over, which takes the actor across the idle and
        // wander levels several times within the 300 steps.
        State(a)->awareness = (float)(i % 100);
        Step(a, 1.0f / 30.0f);
        float p[3];
        a->GetWorldPosition(p);
        // Asserting in every step stops at the first bad position and names the step, before a NaN
        // can spread and hide where it began.
        ASSERT_TRUE(std::isfinite(p[0]) && std::isfinite(p[1])) << "step " << i;
        ASSERT_TRUE(std::isfinite(a->controls.move[0]) && std::isfinite(a->controls.move[1]));
        ASSERT_LE(Depth(a), AIActionStack::kMaxEntries);
    }
}

TEST_F(HumanoidMovementActions, EveryActionHasItsOwnNameForTraces) {
    ActorAIHumanoid* ai = Humanoid();
    // A new action has to be added to this list and to the count below, or its name goes
    // unchecked.
    const AIAction* actions[] = {
        &ai->animation_loop_action, &ai->idle_action,  &ai->wander_action,  &ai->attack_action, &ai->flee_action,
        &ai->patrol_action,         &ai->guard_action, &ai->falling_action, &ai->chase_action,  &ai->converted_action};
    std::set<std::string> names;
    for (const AIAction* action : actions) {
        std::string name = action->GetName();
        EXPECT_FALSE(name.empty());
        names.insert(name);
    }
    // A set keeps equal names only once, so ten entries for ten actions prove that no two share a
    // name.
    EXPECT_EQ(names.size(), 10u);
    EXPECT_TRUE(names.count("Patrol") && names.count("Attack") && names.count("Converted") && names.count("Idle"));
}

}  // namespace
