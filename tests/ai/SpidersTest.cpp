// The mini spider and the spideroid: wander bursts and destinations, the chase's memory and
// retreat, the lunge's bite, damage reactions, staying awake and the spideroid's clones.
#include <cmath>
#include <cstdlib>

#include "SpiderTestSupport.h"
#include "actors/AIHelpers.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/FriendGroup.h"
#include "actors/NavigationGrid.h"
#include "actors/WeaponType.h"
#include "ai/BehaviourAIs.h"
#include "stage/Stage.h"

namespace {

const float kPi = 3.14159265358979f;

// Fixture for the spider tests on top of SpiderWorld. Its helpers leave ownership with the stage,
// so a test that loops over cases deletes its own actors before the next case, or they would still
// stand in the world and disturb it.
class Spiders : public SpiderWorld {
protected:
    void SetUp() override {
        SpiderWorld::SetUp();
        // Blocks the sight, not the paths.
        WriteType("actors/t-screen.xml",
                  "ai=\"Null\" renderer=\"Model\" model=\"box\" additional_flags=\"SOLID\" "
                  "friend_group=\"ENVIRONMENT\" hit_points=\"1000\"",
                  "generation_method=\"MANUAL\" type=\"BOX\" box_dimensions=\"60,60,100\"");
    }
    MiniSpiderState* State(Actor* a) { return MiniSpiderState::Of(a); }
    // Replaces the stage's pathfinder with one built from the stage as it is now, so call it
    // before spawning anything that should not count in the build. The old one is deleted first;
    // deleting null is harmless, which covers a stage that has none.
    void BuildPathfinder() {
        delete stage->pathfinder;
        stage->pathfinder = new Pathfinding::Pathfinder();
        stage->pathfinder->Build(stage);
    }
    // A spider chasing the target: the chase pushed over the wander with the target taken.
    Actor* Chaser(float x, float y, Actor* target) {
        // The target must be set before the push, so that the chase starts with something to
        // follow. The result is null when the spawn fails, and callers assert on that.
        Actor* a = SpawnSpider(x, y);
        if (!a) return nullptr;
        a->targetHandle.Set(target);
        AIActionStack::Push(a, &MiniSpider()->chase_action);
        return a;
    }
};

TEST_F(Spiders, TheFactoryMakesTheThreeKinds) {
    const char* names[] = {"MiniSpider", "Spideroid", "Spiderbot"};
    for (const char* name : names) {
        ActorAI* ai = ActorAI::FindByName(name);
        ASSERT_NE(ai, nullptr) << name;
        EXPECT_STREQ(ai->name.Get(), name);
    }
    EXPECT_NE(MiniSpider(), nullptr);
    EXPECT_NE(Spideroid(), nullptr);
    EXPECT_NE(Spiderbot(), nullptr);
    // These instances belong to the test and are deleted at the end, unlike the ones FindByName
    // returned above, which are only looked at. The casts check the concrete class, and the null
    // one shows that a plain mini spider is not a spideroid.
    ActorAI* made[] = {CreateBehaviourAI("MiniSpider"), CreateBehaviourAI("Spideroid"), CreateBehaviourAI("Spiderbot")};
    EXPECT_NE(dynamic_cast<ActorAIMiniSpider*>(made[0]), nullptr);
    EXPECT_EQ(dynamic_cast<ActorAISpideroid*>(made[0]), nullptr);
    EXPECT_NE(dynamic_cast<ActorAISpideroid*>(made[1]), nullptr);
    EXPECT_NE(dynamic_cast<ActorAISpiderbot*>(made[2]), nullptr);
    for (ActorAI* ai : made) delete ai;
}

TEST_F(Spiders, AStateIsMadeWithItsFlagsHomeAndWander) {
    Actor* a = SpawnSpider(300, 240);
    ASSERT_NE(a, nullptr);
    MiniSpiderState* s = State(a);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(a->flags & ACTOR_FLAG_FRIEND_OR_FOE);
    EXPECT_TRUE(a->flags & ACTOR_FLAG_SOLID);
    // Home is the spawn point, and the wander draws its destinations around it, so it has to be
    // right from the first moment.
    EXPECT_FLOAT_EQ(s->homePosition[0], 300.0f);
    EXPECT_FLOAT_EQ(s->homePosition[1], 240.0f);
    EXPECT_EQ(AIActionStack::Top(a), &MiniSpider()->wander_action);
    EXPECT_FLOAT_EQ(s->meleeSpeed, 1.5f);
}

// The distance from home lies between 30 and the wander radius, whichever is larger. The end at 30
// can be reached and the end at the radius cannot: radius 300 gives 30 up to but not including
// 300, while radius 20 turns the range round and gives just over 20 up to 30.
TEST_F(Spiders, WanderDestinationsLieInTheRingAroundHome) {
    struct Case {
        float radius, low, high;
        bool lowIncluded, highIncluded;
    } cases[] = {{300.0f, 30.0f, 300.0f, true, false}, {20.0f, 20.0f, 30.0f, false, true}};
    // A fixed seed makes the run repeatable as far as the draws come from rand, so the statistical
    // bounds below do not fail by chance.
    srand(7);
    for (const Case& c : cases) {
        Actor* a = SpawnSpider(480, 480);
        ASSERT_NE(a, nullptr);
        CindervaleActorAttributesData::Of(a)->wander_radius = c.radius;
        float nearest = 1e9f, farthest = 0.0f;
        for (int i = 0; i < 10000; ++i) {
            float to[2];
            ActorAIMiniSpider::DrawWanderDestination(a, to);
            float d = hypotf(to[0] - 480.0f, to[1] - 480.0f);
            nearest = fminf(nearest, d);
            farthest = fmaxf(farthest, d);
        }
        // The included end may be reached up to rounding; the other never.
        const float eps = 1e-3f;
        if (c.lowIncluded) {
            EXPECT_GE(nearest, c.low - eps) << "radius " << c.radius;
        } else {
            EXPECT_GT(nearest, c.low) << "radius " << c.radius;
        }
        if (c.highIncluded) {
            EXPECT_LE(farthest, c.high + eps) << "radius " << c.radius;
        } else {
            EXPECT_LT(farthest, c.high) << "radius " << c.radius;
        }
        // The whole ring is used.
        EXPECT_LT(nearest, c.low + 0.02f * (c.high - c.low) + 0.1f) << "radius " << c.radius;
        EXPECT_GT(farthest, c.high - 0.02f * (c.high - c.low) - 0.1f) << "radius " << c.radius;
        stage->DeleteStageObject(a);
    }
}

// A zero, negative, NaN, huge or infinite radius must still give usable coordinates. The wander is
// then driven for two seconds' worth of updates, because a bad destination would show up in the
// movement controls as well.
TEST_F(Spiders, BrokenWanderRadiiGiveFiniteDestinations) {
    const float radii[] = {0.0f, -1.0f, NAN, 1e9f, INFINITY};
    for (float radius : radii) {
        Actor* a = SpawnSpider(480, 480);
        ASSERT_NE(a, nullptr);
        CindervaleActorAttributesData::Of(a)->wander_radius = radius;
        for (int i = 0; i < 100; ++i) {
            float to[2];
            ActorAIMiniSpider::DrawWanderDestination(a, to);
            ASSERT_TRUE(std::isfinite(to[0]) && std::isfinite(to[1])) << "radius " << radius;
        }
        for (int i = 0; i < 120; ++i) Drive(&MiniSpider()->wander_action, a, 1.0f / 60.0f);
        EXPECT_TRUE(std::isfinite(a->controls.move[0]) && std::isfinite(a->controls.move[1]));
        stage->DeleteStageObject(a);
    }
}

// The factor depends on the size of the turn and not its side, so plus and minus a quarter turn
// agree. It does not fall in a straight line: a quarter turn gives 0.7929 where a linear fall from
// 1 to 0.5 would give 0.75.
TEST_F(Spiders, TheSpeedFactorHalvesWhenTheSpiderMustTurnAround) {
    struct Case {
        float delta, factor;
    } cases[] = {{0.0f, 1.0f}, {kPi / 2.0f, 0.7929f}, {kPi, 0.5f}, {-kPi / 2.0f, 0.7929f}};
    for (const Case& c : cases)
        EXPECT_NEAR(SpiderSupport::HeadingSpeedFactor(c.delta), c.factor, 1e-3f) << "delta " << c.delta;
}

// The expected times follow from the actor's random phase: the walk lasts 1.5 seconds plus the
// phase and the rest lasts 2 more. Phase 0.25 walks until 1.75 and starts again at 3.75. In the
// pushed case a second spider appears five units away once the rest has begun, and the next burst
// must start at once.
TEST_F(Spiders, AWalkBurstEndsItsStrideThenRestsUntilTheNextOrAPush) {
    struct Case {
        float r;
        bool pushed;
        float walksUntil, restsUntil;
    } cases[] = {{0.25f, false, 1.75f, 3.75f}, {0.5f, false, 2.0f, 4.0f}, {0.25f, true, 1.75f, 1.75f}};
    for (const Case& c : cases) {
        Actor* a = SpawnSpider(480, 480);
        ASSERT_NE(a, nullptr);
        a->randomPhase = c.r;
        Actor* pusher = nullptr;
        const float dt = 1.0f / 60.0f;
        float firstRest = -1.0f, restart = -1.0f;
        for (int step = 1; step <= 300 && restart < 0.0f; ++step) {
            if (c.pushed && firstRest >= 0.0f && !pusher) pusher = SpawnSpider(485, 480);
            Drive(&MiniSpider()->wander_action, a, dt);
            const float t = step * dt;
            if (!State(a)->walking && firstRest < 0.0f) firstRest = t;
            // A walk timer back at zero marks the new burst. It counts only after a rest has been
            // seen, since the timer may also be zero when the first burst begins.
            if (firstRest >= 0.0f && State(a)->walkTimer == 0.0f) restart = t;
        }
        EXPECT_NEAR(firstRest, c.walksUntil, 1.5f * dt) << "r " << c.r;
        if (c.pushed) {
            // The pusher is spawned one step after the rest is noticed, so the restart is allowed
            // a few steps rather than the usual one and a half.
            EXPECT_NEAR(restart, firstRest, 3.0f * dt) << "a push starts the next burst";
        } else {
            EXPECT_NEAR(restart, c.restsUntil, 1.5f * dt) << "r " << c.r;
        }
        stage->DeleteStageObject(a);
        if (pusher) stage->DeleteStageObject(pusher);
    }
}

TEST_F(Spiders, TheWanderChasesAHostileItSees) {
    Actor* a = SpawnSpider(300, 300);
    Actor* t = SpawnTarget(400, 300);
    ASSERT_TRUE(a && t);
    AIActionResult result = {0, nullptr};
    // The chase may be asked for some updates after the target comes into view, so the wander gets
    // half a second and the loop stops at the first result that names a next action. Driving on
    // would overwrite that result.
    for (int i = 0; i < 30 && !result.next; ++i) result = Drive(&MiniSpider()->wander_action, a, 1.0f / 60.0f);
    EXPECT_EQ(result.next, &MiniSpider()->chase_action);
    EXPECT_EQ(a->targetHandle.Get(), t);
}

// ---- Chase ----

TEST_F(Spiders, AHiddenTargetIsChasedWhileTheMemoryLasts) {
    // With a path to the hidden target the chase lasts exactly 180 updates, three seconds at 60 a
    // second. Without a pathfinder it gives up after about one second, and there only a range of
    // updates is fixed.
    struct Case {
        bool pathfinder;
        int endLow, endHigh;
    } cases[] = {{true, 180, 180}, {false, 55, 70}};
    for (const Case& c : cases) {
        if (c.pathfinder) BuildPathfinder();
        Actor* t = SpawnTarget(600, 300);
        Actor* block = Spawn("actors/t-screen.xml", 450, 300);
        Actor* a = Chaser(300, 300, t);
        ASSERT_TRUE(a && t && block);
        int end = -1;
        for (int step = 1; step <= 400 && end < 0; ++step) {
            // Putting the spider back each step keeps the screen between it and the target.
            // Otherwise it could walk round the block, see the target and renew its memory.
            Move(a, 300, 300);
            if (Drive(&MiniSpider()->chase_action, a, 1.0f / 60.0f).finished) end = step;
            // The sight flag is checked only from step 32 on, which leaves the first half second
            // for it to settle.
            ASSERT_FALSE(State(a)->seesTarget && step > 31) << "the block hides the target";
        }
        EXPECT_GE(end, c.endLow) << (c.pathfinder ? "with a path" : "without a path");
        EXPECT_LE(end, c.endHigh) << (c.pathfinder ? "with a path" : "without a path");
        stage->DeleteStageObject(a);
        stage->DeleteStageObject(block);
        stage->DeleteStageObject(t);
        // The next case must run without a pathfinder, and the pointer is set to null so that
        // neither the stage nor BuildPathfinder meets a deleted one.
        delete stage->pathfinder;
        stage->pathfinder = nullptr;
    }
}

TEST_F(Spiders, ASeenTargetRestoresTheMemory) {
    Actor* t = SpawnTarget(600, 300);
    Actor* a = Chaser(300, 300, t);
    ASSERT_TRUE(a && t);
    // Thirty-one updates are a little over half a second, the same span the hidden target test
    // allows before it relies on the sight flag. The awareness must then be practically full,
    // although time has passed.
    for (int step = 1; step <= 31; ++step) {
        Move(a, 300, 300);
        ASSERT_FALSE(Drive(&MiniSpider()->chase_action, a, 1.0f / 60.0f).finished);
    }
    EXPECT_TRUE(State(a)->seesTarget);
    EXPECT_GT(State(a)->awareness, 99.95f);
}

TEST_F(Spiders, AFriendlyTargetEndsTheChase) {
    Actor* t = SpawnTarget(600, 300);
    Actor* a = Chaser(300, 300, t);
    ASSERT_TRUE(a && t);
    // The group changes after the chase has begun, so this shows that the chase checks friendship
    // while it runs and not just when it picks the target.
    t->parameters.friend_group = a->parameters.friend_group;
    EXPECT_TRUE(Drive(&MiniSpider()->chase_action, a, 1.0f / 60.0f).finished);
}

// A seen target is lunged at from 66 units but not from 67, where the spider still walks at full
// speed towards it. An unseen target 30 units away makes it back off at half speed, hence the
// negative move. At distance zero there is no direction to normalise, so the controls must stay
// finite.
TEST_F(Spiders, TheChaseLungesRetreatsOrStandsByDistanceAndSight) {
    struct Case {
        float d;
        bool sees;
        bool lunges;
        float moveX;  // along +x towards the target
    } cases[] = {{66.0f, true, true, 0.0f},    {60.0f, true, true, 0.0f},  {67.0f, true, false, 1.0f},
                 {30.0f, false, false, -0.5f}, {0.0f, false, false, 0.0f}, {0.0f, true, true, 0.0f}};
    for (const Case& c : cases) {
        Actor* t = SpawnTarget(300 + c.d, 300);
        Actor* a = Chaser(300, 300, t);
        ASSERT_TRUE(a && t);
        State(a)->seesTarget = c.sees;
        AIActionResult r = Drive(&MiniSpider()->chase_action, a, 1.0f / 60.0f);
        EXPECT_EQ(r.next == &MiniSpider()->attack_action, c.lunges) << "d " << c.d;
        if (!c.lunges) {
            EXPECT_NEAR(a->controls.move[0], c.moveX, 0.15f) << "d " << c.d;
            EXPECT_TRUE(std::isfinite(a->controls.move[0]) && std::isfinite(a->controls.move[1])) << "d " << c.d;
        }
        stage->DeleteStageObject(a);
        stage->DeleteStageObject(t);
    }
}

// ---- Lunge ----

struct LungeOutcome {
    int biteUpdate = -1;
    int bites = 0;
    int endUpdate = -1;
    bool attackingMeanwhile = true;
};

class SpiderLunges : public Spiders {
protected:
    // Builds the stack as in play, with the attack above the chase, and drives only the attack
    // until it finishes or 40 updates pass. An update number of 0 for the hurt means no hit,
    // because the count starts at 1. Both actors are deleted, so calls do not affect each other.
    LungeOutcome Lunge(float d, int hurtAt, bool sees, float dt = 1.0f / 30.0f) {
        LungeOutcome o;
        Actor* t = SpawnTarget(300 + d, 300);
        Actor* a = SpawnSpider(300, 300);
        if (!a || !t) return o;
        a->targetHandle.Set(t);
        AIActionStack::Push(a, &MiniSpider()->chase_action);
        AIActionStack::Push(a, &MiniSpider()->attack_action);
        State(a)->seesTarget = sees;
        for (int update = 1; update <= 40 && o.endUpdate < 0; ++update) {
            // The hit lands before the update with the same number, so a lunge hurt at 5 is
            // expected to end at 5.
            if (update == hurtAt) stage->DealDamage(t, a, DAMAGE_PROJECTILE, 1.0f);
            if (!State(a)->attacking) o.attackingMeanwhile = false;
            AIActionResult r = Drive(&MiniSpider()->attack_action, a, dt);
            if (a->controls.actionBits & ACTOR_ACTION_FIRE) {
                ++o.bites;
                if (o.biteUpdate < 0) o.biteUpdate = update;
            }
            if (r.finished) {
                o.endUpdate = update;
                AIActionStack::Pop(a);
            }
        }
        // The pop must have cleared the attacking flag. A lunge that never finished is not popped
        // and fails here as well if the flag is still set.
        if (State(a)->attacking) o.attackingMeanwhile = false;
        stage->DeleteStageObject(a);
        stage->DeleteStageObject(t);
        return o;
    }
};

// At 30 updates a second the bite falls on update 9, at 0.3 seconds, and the lunge ends on update
// 20, at about 0.67. From 70 units it runs its full length without biting; a hit at update 5 stops
// it before the bite; a target 97 units away or out of sight ends it on the first update.
TEST_F(SpiderLunges, BiteOnceInTheLungeWhenCloseEnough) {
    struct Case {
        float d;
        int hurtAt;
        bool sees;
        int biteUpdate, endUpdate;
    } cases[] = {
        {60.0f, 0, true, 9, 20}, {66.0f, 0, true, 9, 20}, {70.0f, 0, true, -1, 20},
        {60.0f, 5, true, -1, 5}, {97.0f, 0, true, -1, 1}, {60.0f, 0, false, -1, 1},
    };
    for (const Case& c : cases) {
        LungeOutcome o = Lunge(c.d, c.hurtAt, c.sees);
        EXPECT_EQ(o.biteUpdate, c.biteUpdate) << "d " << c.d << " hurt at " << c.hurtAt;
        EXPECT_LE(o.bites, 1) << "d " << c.d;
        EXPECT_EQ(o.endUpdate, c.endUpdate) << "d " << c.d << " hurt at " << c.hurtAt;
        EXPECT_TRUE(o.attackingMeanwhile) << "the attacking flag is set only during the lunge";
    }
}

// The target disappears between two updates of a running lunge. The next update has to notice the
// empty handle and finish instead of reading the deleted actor.
TEST_F(SpiderLunges, ATargetDeletedMidLungeEndsIt) {
    Actor* t = SpawnTarget(350, 300);
    Actor* a = SpawnSpider(300, 300);
    ASSERT_TRUE(a && t);
    a->targetHandle.Set(t);
    AIActionStack::Push(a, &MiniSpider()->attack_action);
    State(a)->seesTarget = 1;
    Drive(&MiniSpider()->attack_action, a, 1.0f / 30.0f);
    stage->DeleteStageObject(t);
    EXPECT_TRUE(Drive(&MiniSpider()->attack_action, a, 1.0f / 30.0f).finished);
}

TEST_F(Spiders, AHitWithoutATargetTakesTheAttackersResponsibleActor) {
    Actor* a = SpawnSpider(300, 300);
    Actor* shooter = SpawnTarget(600, 600);
    Actor* bullet = Spawn("actors/t-bullet.xml", 310, 300);
    ASSERT_TRUE(a && shooter && bullet);
    // The bullet deals the damage but its owner is to blame, so the spider must turn on the
    // shooter and not on the bullet.
    bullet->ownerHandle.Set(shooter);
    stage->DealDamage(bullet, a, DAMAGE_PROJECTILE, 1.0f);
    EXPECT_EQ(a->targetHandle.Get(), shooter);
    EXPECT_TRUE(State(a)->hurt);
    // NaN and huge hits change nothing that is not a number.
    stage->DealDamage(shooter, a, DAMAGE_PROJECTILE, NAN);
    EXPECT_TRUE(std::isfinite(a->hitPoints));
}

TEST_F(Spiders, ANewSpiderStaysAwakeForFiveSeconds) {
    Actor* a = SpawnSpider(300, 300);
    ASSERT_NE(a, nullptr);
    struct Case {
        float clock;
        // The limit itself is excluded: at 4.9 seconds the spider is kept awake and at exactly 5.0
        // it is not. The clock is set by hand, so no updates need to run.
        bool awake;
    } cases[] = {{0.0f, true}, {4.9f, true}, {5.0f, false}, {60.0f, false}};
    for (const Case& c : cases) {
        a->clock = c.clock;
        EXPECT_EQ(MiniSpider()->ShouldStayAwake(a, 0.0f), c.awake) << "clock " << c.clock;
    }
}

TEST_F(Spiders, ManyStunsAFrameKeepOneStun) {
    Actor* a = SpawnSpider(300, 300);
    ASSERT_NE(a, nullptr);
    for (int i = 0; i < 1000; ++i) MiniSpider()->OnCommand(a, "stun", "1");
    EXPECT_LE(a->GetCindervaleState()->actionStack.Count(), AIActionStack::kMaxEntries);
    // Two entries are the wander and a single stun, so repeated commands must not push one stun on
    // another. The check above only asks that the stack keeps to its capacity.
    EXPECT_LE(a->GetCindervaleState()->actionStack.Count(), 2);
}

// ---- Clones ----

TEST_F(Spiders, ADyingSpideroidSplitsIntoSmallerClones) {
    // Only generation 0 splits, and the amount is cut to its whole part and held to eight: 2.7
    // gives two clones, 0.5 none and 1e9 eight. An amount of -1 leaves the enhancement untouched,
    // whose default also gives two.
    struct Case {
        float amount;  // NAN-free sentinel -1: the enhancement default
        int generation;
        int clones;
    } cases[] = {{2.7f, 0, 2}, {-1.0f, 0, 2}, {2.7f, 1, 0}, {1e9f, 0, 8}, {NAN, 0, 0}, {0.5f, 0, 0}, {1.0f, 0, 1}};
    // Clones start as actors made in a running game do.
    stage->started = true;
    for (const Case& c : cases) {
        Actor* a = SpawnSpider(480, 480, "actors/t-spideroid.xml");
        ASSERT_NE(a, nullptr);
        stage->SetObjectScale(a, 1.5f);
        MiniSpiderState* s = State(a);
        if (!(c.amount == -1.0f)) s->enhancements.spideroidCloneAmount = c.amount;
        s->generation = c.generation;
        const int before = CountActorsOfType("actors/t-spideroid.xml");
        stage->KillActor(a);
        // The dying spideroid leaves the count and its clones join it, so with one before and an
        // amount of 2.7 the result is 1 - 1 + 2 = 2.
        EXPECT_EQ(CountActorsOfType("actors/t-spideroid.xml"), before - 1 + c.clones) << "amount " << c.amount;
        int checked = 0;
        for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
            Actor* clone = static_cast<Actor*>(stage->GetActorByIndex(i));
            MiniSpiderState* cs = clone ? MiniSpiderState::Of(clone) : nullptr;
            if (!cs || clone == a || clone->lifeState == 2) continue;
            // Clones are recognised by a generation one above their parent's, which is also what
            // stops them from splitting again.
            if (cs->generation != c.generation + 1) continue;
            ++checked;
            // The clone's scale is relative to the parent's, so a parent at 1.5 gives 1.5 * 0.69 =
            // 1.035.
            EXPECT_NEAR(clone->transform.node.scale, 1.5f * 0.69f, 1e-4f);
            EXPECT_FLOAT_EQ(cs->attributeFactors.healthFactor, 0.33f);
            EXPECT_FLOAT_EQ(cs->attributeFactors.speedFactor2, 1.4f);
            EXPECT_TRUE(cs->stunned);
            EXPECT_FLOAT_EQ(cs->stunDuration, 1.1f);
        }
        EXPECT_EQ(checked, c.clones) << "amount " << c.amount;
        // Runs from the last index down, so that a deletion does not shift the actors still to be
        // visited.
        for (int i = stage->GetNumberOfActors() - 1; i >= 0; --i) stage->DeleteStageObject(stage->GetActorByIndex(i));
    }
}

// Covers the count by itself, without a stage. The limits must be applied before the conversion to
// an integer, because converting NaN, an infinity or a float too large for the type is undefined
// in C++.
TEST_F(Spiders, CloneCountsAreTheWholePartHeldToEight) {
    struct Case {
        float amount;
        int count;
    } cases[] = {{2.7f, 2}, {0.99f, 0}, {8.0f, 8}, {9.5f, 8}, {1e9f, 8}, {NAN, 0}, {-INFINITY, 0}, {INFINITY, 8}};
    for (const Case& c : cases) EXPECT_EQ(ActorAISpideroid::CloneCount(c.amount), c.count) << c.amount;
}

}  // namespace
