/*
 * Drives the plasma ball's AI by hand, 1/30 s at a time, against actors spawned on top of it. Fire
 * sets a ball's initial speed and charge; the first Step launches it, turning these into final
 * speed and damage, and later Steps grow it and burn what it overlaps. Tests that need a
 * particular damage pool write it after that first Step, because the launch sets the damage. The
 * ball's end is read from the self-destruct bit in its controls.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "HumanoidTestSupport.h"
#include "ai/ActorAIPlasmaBall.h"
#include "actors/FriendGroup.h"
#include "ai/BehaviourAIs.h"

namespace {

const float kStep = 1.0f / 30.0f;

// Deletes another actor when damaged: what a kill's consequences may do to a burn in progress.
class DeletingTargetAI : public ActorAI {
public:
    DeletingTargetAI() : ActorAI("TestDeletingTarget") {}
    // The victim goes before the base class applies the damage, so the deletion falls in the
    // middle of the ball's burn. Afterwards the handle gives null and further hits do ordinary
    // damage.
    float TakeDamage(Actor* actor, Actor* attacker, int kind, float amount) override {
        if (Actor* v = victim.Get()) {
            // Read before the deletion, because v must not be touched afterwards.
            Stage* stage = v->stage;
            stage->DeleteStageObject(v);
            // A new actor far away, likely in the freed record.
            float far[3] = {900.0f, 900.0f, 0.0f};
            newcomer.Set(stage->CreateActor(ActorType::Get("actors/t-soldier.xml", 1), far, 1, 0.0f));
            if (Actor* n = newcomer.Get()) n->lifeState = 1;
        }
        return ActorAI::TakeDamage(actor, attacker, kind, amount);
    }
    ActorHandle victim;
    ActorHandle newcomer;
};

// The ball type's damage of 20 is the base of the launch figures below: 220 is 11 times it, 2200
// is 110 times.
class PlasmaBall : public HumanoidWorld {
protected:
    void SetUp() override {
        HumanoidWorld::SetUp();
        // The guard keeps a later test from registering the name again; tests then share one
        // instance and its handles.
        if (!ActorAI::FindByName("TestDeletingTarget")) ActorAI::Register(new DeletingTargetAI());
        WriteType("actors/t-plasma.xml",
                  "ai=\"PlasmaBall\" renderer=\"Default\" additional_flags=\"PROJECTILE\" friend_group=\"ENEMIES\" "
                  "hit_points=\"1\" damage=\"20\"",
                  "", "pierce_actors=\"1\"");
        WriteType("actors/t-crate.xml",
                  "ai=\"Null\" renderer=\"Default\" additional_flags=\"STATIC,SOLID\" friend_group=\"ENVIRONMENT\" "
                  "hit_points=\"100\"");
        WriteType("actors/t-deleter.xml",
                  "ai=\"TestDeletingTarget\" renderer=\"Default\" additional_flags=\"SOLID\" "
                  "friend_group=\"ENVIRONMENT\" hit_points=\"100\"");
    }
    // A ball as the spawner leaves it: speed 800 along x, charge c.
    Actor* Fire(float x, float y, float charge) {
        Actor* ball = Spawn("actors/t-plasma.xml", x, y);
        if (!ball) return nullptr;
        ball->velocity[0] = 800.0f;
        ActorAIState::AsBulletState(ball->aiState)->chargeFraction = charge;
        return ball;
    }
    void Step(Actor* ball) { ball->parameters.ai->Update(ball, &ball->controls, kStep); }
    static CVBulletState* State(Actor* ball) { return ActorAIState::AsBulletState(ball->aiState); }
    static bool Dying(Actor* ball) { return (ball->controls.actionBits & ACTOR_ACTION_SELF_DESTRUCT) != 0; }
};

TEST_F(PlasmaBall, LaunchSetsSpeedAndDamageByCharge) {
    ActorAI* ai = CreateBehaviourAI("PlasmaBall");
    ASSERT_NE(dynamic_cast<ActorAIPlasmaBall*>(ai), nullptr);
    delete ai;
    // Speed falls from 70 % to 20 % of the initial 800 as the charge goes from 0 to 1. Charges
    // outside that range act as the nearest end, -1 as 0 and 1e30 as 1; NAN acts as 0.
    struct Case {
        float charge;
        float speed;
        float damage;
        float size;
    } cases[] = {{0.0f, 560.0f, 220.0f, 15.0f},
                 {1.0f, 160.0f, 2200.0f, 15.0f + 160.0f * kStep},
                 {NAN, 560.0f, 220.0f, 15.0f},
                 {-1.0f, 560.0f, 220.0f, 15.0f},
                 {1e30f, 160.0f, 2200.0f, 15.0f + 160.0f * kStep}};
    for (const Case& c : cases) {
        Actor* ball = Fire(300, 300, c.charge);
        ASSERT_NE(ball, nullptr);
        EXPECT_FLOAT_EQ(State(ball)->plasmaDiameter, 15.0f);
        // Launch and first growth fall in the same step: a full charge adds 160 / 30 = 5.33 to the
        // diameter of 15, an empty one adds nothing.
        Step(ball);
        EXPECT_NEAR(ball->velocity[0], c.speed, 1e-3f) << c.charge;
        EXPECT_NEAR(ball->parameters.damage, c.damage, 1e-2f) << c.charge;
        EXPECT_NEAR(State(ball)->plasmaDiameter, c.size, 1e-4f) << c.charge;
        EXPECT_TRUE(State(ball)->launched);
        // The launch is made once.
        Step(ball);
        EXPECT_NEAR(ball->velocity[0], c.speed, 1e-3f);
        EXPECT_FALSE(Dying(ball));
        stage->DeleteStageObject(ball);
    }
}

TEST_F(PlasmaBall, AFullyChargedBallGrowsTo200InAbout116Seconds) {
    Actor* ball = Fire(300, 300, 1.0f);
    float t = 0.0f;
    while (State(ball)->plasmaDiameter < 200.0f && t < 5.0f) {
        Step(ball);
        t += kStep;
    }
    // Growing from 15 to 200 at 160 per second takes 185 / 160 = 1.156 s; whole steps make that
    // 35, or 1.167 s, inside the tolerance.
    EXPECT_NEAR(t, 1.16f, 0.04f);
    Step(ball);
    // One step past the threshold the diameter still reads 200, so growth is capped there.
    EXPECT_FLOAT_EQ(State(ball)->plasmaDiameter, 200.0f);
    EXPECT_FLOAT_EQ(ball->actionTimer, t + kStep);
}

// Each burn costs 8 % of the charge: the 56th leaves less than 0.01 and ends the ball, damage left.
TEST_F(PlasmaBall, AFullyChargedBallDiesAfterItsFiftySixthBurn) {
    // Charge left: 0.92^55 = 0.0102 is still above 0.01, 0.92^56 = 0.0094 is below it.
    for (int burns : {55, 56}) {
        Actor* ball = Fire(300, 300, 1.0f);
        Step(ball);
        // 56 burns of 100 take just 5600 from this pool, so the charge and not the damage decides
        // when the ball ends.
        ball->parameters.damage = 1e6f;
        std::vector<ActorHandle> targets;
        for (int i = 0; i < burns; ++i) targets.emplace_back(Spawn("actors/t-soldier.xml", 300, 300));
        Step(ball);
        int burnt = 0;
        for (ActorHandle& h : targets) burnt += !h.Get() || h.Get()->hitPoints < 100.0f ? 1 : 0;
        EXPECT_EQ(burnt, burns);
        EXPECT_EQ(Dying(ball), burns == 56) << burns;
        EXPECT_GT(ball->parameters.damage, 0.1f);
        stage->DeleteStageObject(ball);
        for (ActorHandle& h : targets)
            if (Actor* a = h.Get()) stage->DeleteStageObject(a);
    }
}

// A burn deals min(maximum hit points, damage); a static actor costs the ball a quarter of it.
TEST_F(PlasmaBall, BurnsCostTheirDamageAndAStaticCrateAQuarter) {
    struct Case {
        const char* type;
        float ballDamage;
        float left;
        bool survives;
    } cases[] = {{"actors/t-crate.xml", 1000.0f, 975.0f, false},
                 {"actors/t-soldier.xml", 1000.0f, 900.0f, false},
                 {"actors/t-soldier.xml", 40.0f, 0.0f, true}};
    for (const Case& c : cases) {
        Actor* ball = Fire(300, 300, 1.0f);
        Step(ball);
        ball->parameters.damage = c.ballDamage;
        // Clears the action bits of the launch step, so that Dying reports what the burn alone
        // did.
        ball->controls.actionBits = 0;
        Actor* target = Spawn(c.type, 300, 300);
        ActorHandle h(target);
        Step(ball);
        // With a pool of 40 the soldier takes min(100, 40) = 40, which empties the pool and leaves
        // the soldier 60 hit points. The other rows leave far more than 0.1, so the ball goes on.
        EXPECT_NEAR(ball->parameters.damage, c.left, 1e-3f) << c.type;
        EXPECT_EQ(Dying(ball), c.left < 0.1f) << c.type;
        // A pool smaller than the actor's hit points burns it without killing it.
        if (c.survives) {
            ASSERT_NE(h.Get(), nullptr);
            EXPECT_LT(h.Get()->hitPoints, 100.0f);
        }
        stage->DeleteStageObject(ball);
        if (Actor* a = h.Get()) stage->DeleteStageObject(a);
    }
}

// Each target has its own reason to be passed over. They all overlap the ball in a single step, so
// one burn too many would lower its damage.
TEST_F(PlasmaBall, NeverBurnsThePlayersFriendsNorUnburnableActors) {
    Actor* ball = Fire(300, 300, 1.0f);
    Step(ball);
    float damage = ball->parameters.damage;
    Actor* player = Spawn("actors/t-player.xml", 300, 300);
    Actor* companion = Spawn("actors/t-soldier.xml", 300, 300);
    companion->parameters.friend_group.Set(FriendGroup::Get("PLAYER_FRIENDS"));
    Actor* converted = Spawn("actors/t-soldier.xml", 300, 300);
    converted->parameters.friend_group.Set(FriendGroup::Get("CONVERTED_ENEMIES"));
    Actor* ghost = Spawn("actors/t-soldier.xml", 300, 300);
    ghost->flags &= ~ACTOR_FLAG_SOLID;
    Actor* stone = Spawn("actors/t-soldier.xml", 300, 300);
    stone->flags |= ACTOR_FLAG_INDESTRUCTIBLE;
    Actor* coin = Spawn("actors/t-soldier.xml", 300, 300);
    coin->flags |= ACTOR_FLAG_COLLECTIBLE;
    Step(ball);
    EXPECT_FLOAT_EQ(ball->parameters.damage, damage);
    for (Actor* a : {player, companion, converted, ghost, stone, coin}) EXPECT_FLOAT_EQ(a->hitPoints, 100.0f);
}

// A damage pool that is no number ends the ball at its first burn instead of burning on.
TEST_F(PlasmaBall, ABrokenDamagePoolEndsTheBall) {
    Actor* ball = Fire(300, 300, 1.0f);
    Step(ball);
    // NAN compares false with any number, so a plain check for a pool below 0.1 would not catch
    // it.
    ball->parameters.damage = NAN;
    Spawn("actors/t-soldier.xml", 300, 300);
    Step(ball);
    EXPECT_TRUE(Dying(ball));
}

// A burn whose damage deletes another overlapped actor skips it instead of burning a freed record.
TEST_F(PlasmaBall, ActorsGoneDuringTheBurnAreSkipped) {
    Actor* ball = Fire(300, 300, 1.0f);
    Step(ball);
    ball->parameters.damage = 1000.0f;
    Actor* deleter = Spawn("actors/t-deleter.xml", 300, 300);
    Actor* victim = Spawn("actors/t-soldier.xml", 301, 300);
    ASSERT_TRUE(deleter && victim);
    DeletingTargetAI* ai = static_cast<DeletingTargetAI*>(ActorAI::FindByName("TestDeletingTarget"));
    ai->victim.Set(victim);
    Step(ball);
    // Only the deleter was burnt: neither the deleted actor nor one made in its place far away.
    EXPECT_NEAR(ball->parameters.damage, 900.0f, 1e-3f);
    ASSERT_NE(ai->newcomer.Get(), nullptr);
    EXPECT_FLOAT_EQ(ai->newcomer.Get()->hitPoints, 100.0f);
}

}  // namespace
