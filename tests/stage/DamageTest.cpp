/*
 * Checks how the stage deals damage, heals, kills and passes commands to actors. Each test places
 * actors with Make, calls the stage, and then reads the actors' hit points or the lists in ai,
 * which record the damage, deaths and commands that got through. The redirect tests link actors by
 * damageRedirect and look at which one is hit in the end.
 */
#include <algorithm>

#include "StageStepTestSupport.h"

namespace {

using DamageTest = StageWorld;

TEST_F(DamageTest, RedirectChainIsFollowedToItsEnd) {
    Actor* a = Make(100, 100);
    Actor* b = Make(200, 100);
    Actor* c = Make(300, 100);
    a->damageRedirect.Set(b);
    b->damageRedirect.Set(c);
    stage->DealDamage(nullptr, a, 0, 10.0f);
    EXPECT_FLOAT_EQ(a->hitPoints, 100.0f);
    EXPECT_FLOAT_EQ(b->hitPoints, 100.0f);
    EXPECT_FLOAT_EQ(c->hitPoints, 90.0f);
}

// A loop has no end to find, so the search is given up with one report, but the damage still lands
// exactly once.
TEST_F(DamageTest, RedirectLoopEndsWithOneReport) {
    Actor* a = Make(100, 100);
    Actor* b = Make(200, 100);
    a->damageRedirect.Set(b);
    b->damageRedirect.Set(a);
    LogCapture log;
    stage->DealDamage(nullptr, a, 0, 10.0f);
    EXPECT_EQ(log.Count("Damage redirect"), 1);
    EXPECT_EQ(ai->taken.size(), 1u);
}

// Sixteen hops from actor 0 end at actor 16. It takes the damage although its own redirect points
// on to 17.
TEST_F(DamageTest, LongRedirectChainsAreCutAfterSixteenHops) {
    std::vector<Actor*> chain;
    for (int i = 0; i < 20; ++i) chain.push_back(Make(50.0f + 40.0f * i, 100));
    for (int i = 0; i + 1 < 20; ++i) chain[i]->damageRedirect.Set(chain[i + 1]);
    LogCapture log;
    stage->DealDamage(nullptr, chain[0], 0, 10.0f);
    EXPECT_EQ(log.Count("Damage redirect"), 1);
    ASSERT_EQ(ai->taken.size(), 1u);
    EXPECT_EQ(ai->taken[0], chain[16]);
}

// Hit points are not clamped at 0: 10 - 15 leaves -5. The killer is recorded by the hit that
// kills.
TEST_F(DamageTest, LethalHitRecordsTheKillerAndKills) {
    Actor* attacker = Make(100, 100);
    Actor* target = Make(200, 100);
    target->hitPoints = 10.0f;
    stage->DealDamage(attacker, target, 0, 15.0f);
    EXPECT_FLOAT_EQ(target->hitPoints, -5.0f);
    EXPECT_EQ(target->killer.Get(), attacker);
    EXPECT_EQ(target->lifeState, 2);
    // A second hit on the dying actor records no killer and does not kill again.
    target->killer.Clear();
    stage->DealDamage(attacker, target, 0, 5.0f);
    EXPECT_EQ(target->killer.Get(), nullptr);
    EXPECT_EQ(std::count(ai->deaths.begin(), ai->deaths.end(), target), 1);
}

TEST_F(DamageTest, IndestructibleActorsTakeNothing) {
    Actor* target = Make(200, 100, "additional_flags=\"INDESTRUCTIBLE\"");
    ASSERT_NE(target, nullptr);
    stage->DealDamage(nullptr, target, 0, 50.0f);
    EXPECT_TRUE(ai->taken.empty());
}

// Children die in the order they were attached, and the parent comes last.
TEST_F(DamageTest, ChildrenDieBeforeTheirParent) {
    Actor* parent = Make(100, 100);
    Actor* first = Make(120, 100);
    Actor* second = Make(140, 100);
    first->SetParent(parent);
    second->SetParent(parent);
    stage->KillActor(parent);
    ASSERT_EQ(ai->deaths.size(), 3u);
    EXPECT_EQ(ai->deaths[0], first);
    EXPECT_EQ(ai->deaths[1], second);
    EXPECT_EQ(ai->deaths[2], parent);
    EXPECT_FLOAT_EQ(parent->hitPoints, 0.0f);
}

// 80 + 50 stops at 100. An actor at 0 hit points is not revived by healing, and a negative amount
// is ignored, so healing cannot be used to do damage.
TEST_F(DamageTest, HealingIsCappedAndSkipsTheDead) {
    Actor* actor = Make(100, 100);
    actor->hitPoints = 80.0f;
    stage->HealActor(actor, 50.0f);
    EXPECT_FLOAT_EQ(actor->hitPoints, 100.0f);
    actor->hitPoints = 0.0f;
    stage->HealActor(actor, 50.0f);
    EXPECT_FLOAT_EQ(actor->hitPoints, 0.0f);
    actor->hitPoints = 10.0f;
    stage->HealActor(actor, -5.0f);
    EXPECT_FLOAT_EQ(actor->hitPoints, 10.0f);
}

TEST_F(DamageTest, CommandsReachTheAI) {
    Actor* actor = Make(100, 100);
    stage->SendActorCommand(actor, "stun", 2.0f, nullptr);
    ASSERT_EQ(ai->commands.size(), 1u);
    EXPECT_EQ(ai->commands[0], "stun");
}

}  // namespace
