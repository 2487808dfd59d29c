// Mines on a combat stage: when the checks run, when proximity and pressure mines go off, what
// hurts them, hacking; the shooter mine's turret rising, spinning and sinking.
#include <math.h>

#include <string>

#include "HumanoidTestSupport.h"
#include "actors/SkinnedActorStates.h"
#include "actors/WeaponType.h"
#include "ai/ActorAIMine.h"

namespace {

// At 60 steps a second, the 0.2 s reaction_time used below is 12 steps and a one-second rise or
// spin is 60.
const float kDt = 1.0f / 60.0f;
const float kHalfPi = 1.57079633f;

// Fixture that steps each AI by hand through Tick and never runs the stage itself, so the tests
// can state the exact step at which something happens.
class Mines : public HumanoidWorld {
protected:
    void SetUp() override {
        HumanoidWorld::SetUp();
        const std::string collider =
            "type=\"CYLINDER\" cylinder_radius=\"10\" cylinder_min_z=\"-80\" cylinder_max_z=\"0\"";
        WriteType("actors/t-mine.xml",
                  "ai=\"Mine\" renderer=\"Default\" friend_group=\"ENEMIES\" hit_points=\"100\" aggro_radius=\"60\"",
                  collider, "reaction_time=\"0.2\"");
        // Differs from t-mine only in aggro_radius, 15 instead of 60. That alone makes the tests
        // expect pressureMine to be true here and false there.
        WriteType("actors/t-pressure.xml",
                  "ai=\"Mine\" renderer=\"Default\" friend_group=\"ENEMIES\" hit_points=\"100\" aggro_radius=\"15\"",
                  collider, "reaction_time=\"0.2\"");
        WriteType("actors/t-walker.xml",
                  "ai=\"TestTarget\" renderer=\"Default\" additional_flags=\"FRIEND_OR_FOE,SOLID\" "
                  "friend_group=\"PLAYERS\" hit_points=\"150\"",
                  collider);
        WriteType("actors/t-shooter-mine.xml",
                  "ai=\"ShooterMine\" renderer=\"Default\" friend_group=\"ENEMIES\" hit_points=\"100\" "
                  "aggro_radius=\"300\"",
                  collider, "reaction_time=\"0.2\" rise_time=\"1\" spin_time=\"1\"");
        // The base gets its turret from this path, which no test spawns by name. Overwriting the
        // file is how a later test gets a base without a turret.
        WriteType("actors/mine-shooter.xml",
                  "ai=\"ShooterMineShooter\" renderer=\"Default\" friend_group=\"ENEMIES\" hit_points=\"50\" "
                  "turn_speed=\"3\"",
                  collider);
    }
    // OnGameStart is called by hand because Spawn alone is not relied on for it. The null check is
    // an EXPECT, since gtest's ASSERT macros cannot be used in a function that returns a value.
    Actor* Place(const std::string& type, float x, float y, float angle = 0.0f) {
        Actor* a = Spawn(type, x, y, angle);
        EXPECT_NE(a, nullptr) << type;
        if (a && a->parameters.ai) a->parameters.ai->OnGameStart(a);
        return a;
    }
    // One update of the actor's AI; true when it set its die flag.
    static bool Tick(Actor* actor) {
        // Cleared first so that the result speaks for this update only. The other bits stay
        // readable after the call, which the turret test uses to look for ACTOR_ACTION_FIRE.
        actor->controls.actionBits = 0;
        actor->parameters.ai->Update(actor, &actor->controls, kDt);
        return (actor->controls.actionBits & ACTOR_ACTION_SELF_DESTRUCT) != 0;
    }
    // Steps (1/60 s) of the mine until it sets its die flag, 0 within the limit; the hook runs
    // before each step.
    template <class F>
    static int StepsUntilDie(Actor* mine, int limit, F before) {
        // Counting starts at 1, which leaves 0 free to mean that the mine never went off. The hook
        // at a given step sees the state left by the step before.
        for (int step = 1; step <= limit; ++step) {
            before(step);
            if (Tick(mine)) return step;
        }
        return 0;
    }
    static const char* TopName(Actor* actor) {
        // An actor with an empty stack still yields a string and not null, because callers build a
        // std::string from the result.
        AIAction* top = AIActionStack::Top(actor);
        return top ? top->GetName() : "";
    }
    // Up is negative: a sunk turret is at 0 and a fully risen one at -45.
    static float Height(Actor* actor) { return actor->transform.node.position[2]; }
};

TEST_F(Mines, AProximityMineChecksFirstAtStepThirtyThreeAndGoesOffFifteenStepsAfterNoticing) {
    Actor* mine = Place("actors/t-mine.xml", 300.0f, 300.0f);
    Actor* walker = Spawn("actors/t-walker.xml", 340.0f, 300.0f);
    MineState* s = MineState::Of(mine);
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->pressureMine);
    // ACTOR_FLAG_PERMAMENT is masked out, so it may be set or not; of the rest, ACTOR_FLAG_STATIC
    // must be set and nothing else.
    EXPECT_EQ(mine->flags & ~(uint32_t)ACTOR_FLAG_PERMAMENT, (uint32_t)ACTOR_FLAG_STATIC);
    int noticed = 0;
    int died = StepsUntilDie(mine, 200, [&](int step) {
        // The hook runs before the step, so a trigger first seen at step 34 was set during step
        // 33, hence the minus one. The condition below then holds in this same call, and the
        // walker is gone before step 34 runs.
        if (!noticed && s->triggered) noticed = step - 1;
        // The walker leaves right after being noticed: the mine goes off all the same.
        if (noticed && step == noticed + 1) {
            float away[3] = {800.0f, 800.0f, 0.0f};
            stage->SetObjectPosition(walker, away);
        }
    });
    EXPECT_EQ(noticed, 33);
    EXPECT_EQ(died, 48);
}

TEST_F(Mines, APressureMineWaitsUntilTheEnemyStepsOffOrDies) {
    for (bool dies : {false, true}) {
        Actor* mine = Place("actors/t-pressure.xml", 300.0f, 300.0f);
        Actor* walker = Spawn("actors/t-walker.xml", 305.0f, 300.0f);
        MineState* s = MineState::Of(mine);
        ASSERT_TRUE(s->pressureMine);
        // 120 steps are two seconds, far beyond the 48 after which the proximity mine above has
        // gone off.
        for (int step = 1; step <= 120; ++step) EXPECT_FALSE(Tick(mine)) << "never while stood on";
        EXPECT_TRUE(s->triggered);
        int left = 0;
        // The walker goes at step 2, so one more update passes with it still on the mine. With
        // left at 2, the mine has to go off by step 5.
        int died = StepsUntilDie(mine, 120, [&](int step) {
            if (step != 2) return;
            left = step;
            if (dies) {
                stage->KillActor(walker);
                walker->hitPoints = 0.0f;
            } else {
                float away[3] = {800.0f, 800.0f, 0.0f};
                stage->SetObjectPosition(walker, away);
            }
        });
        // Needed before the subtraction: a mine that never went off gives 0, and 0 - 2 = -2 would
        // pass the limit of 3.
        ASSERT_GT(died, 0);
        EXPECT_LE(died - left, 3) << "at the first check after";
        // Both passes use the same spot, so nothing of the first may remain for the second mine to
        // notice.
        stage->DeleteStageObject(mine);
        stage->DeleteStageObject(walker);
    }
}

TEST_F(Mines, BulletsCannotHurtAMineButExplosionsCanAndHackingSetsItOff) {
    Actor* mine = Place("actors/t-mine.xml", 300.0f, 300.0f);
    mine->parameters.ai->TakeDamage(mine, nullptr, DAMAGE_PROJECTILE, 50.0f);
    EXPECT_EQ(mine->hitPoints, 100.0f);
    mine->parameters.ai->TakeDamage(mine, nullptr, DAMAGE_EXPLOSION, 50.0f);
    EXPECT_LT(mine->hitPoints, 100.0f);

    Actor* hacked = Place("actors/t-mine.xml", 600.0f, 600.0f);
    // 40 steps reach past step 33, where the first check falls, so the mine is shown to stay quiet
    // with nobody near before the hack arrives.
    for (int i = 0; i < 40; ++i) EXPECT_FALSE(Tick(hacked));
    stage->SendActorCommand(hacked, "hack", 1.0f);
    int steps = StepsUntilDie(hacked, 10, [](int) {});
    EXPECT_GE(steps, 1);
    EXPECT_LE(steps, 3) << "at the next check";
}

TEST_F(Mines, TheShooterMinesTurretRisesSpinsAndSinksBackOntoItsQuarterGrid) {
    // Fixes the rand() sequence, so that every run takes the same course.
    srand(5);
    // The odd angle of 0.3 makes the last check meaningful: the quarter turns must be counted from
    // the base's angle and not from zero.
    Actor* base = Place("actors/t-shooter-mine.xml", 300.0f, 300.0f, 0.3f);
    ShooterMineState* bs = ActorAIState::AsShooterMineState(base->aiState);
    ASSERT_NE(bs, nullptr);
    Actor* turret = bs->turret.Get();
    ASSERT_NE(turret, nullptr);
    EXPECT_STREQ(TopName(turret), "ShooterMineWait");
    Spawn("actors/t-walker.xml", 450.0f, 300.0f);
    // The base finds its target at its first check; the wait pushes the rise at its next.
    int riseStart = 0;
    for (int step = 1; step <= 60 && !riseStart; ++step) {
        // The base goes first, so a target it finds in this step is already there when the turret
        // updates.
        Tick(base);
        Tick(turret);
        if (std::string(TopName(turret)) == "ShooterMineRise") riseStart = step;
    }
    ASSERT_GT(riseStart, 0);
    EXPECT_EQ(Height(turret), 0.0f);
    int attackAt = 0, descendAt = 0;
    // Steps are counted anew from the push of the rise, and only the turret is updated from here
    // on.
    for (int step = 1; step <= 200 && !descendAt; ++step) {
        Tick(turret);
        if (step == 15) {
            // Half of the 30 steps give a quarter of the height, which fits a square curve: 45 *
            // (15/30)^2 = 11.25. A linear rise over those steps would be at 22.5.
            EXPECT_NEAR(Height(turret), -11.25f, 1e-3);
        }
        // Full height is reached in half the rise_time, at step 30 of 60, and must then hold until
        // the attack begins at step 61.
        if (step >= 30 && !attackAt) {
            EXPECT_FLOAT_EQ(Height(turret), -45.0f) << step;
        }
        std::string top = TopName(turret);
        if (!attackAt && top == "ShooterMineAttack") attackAt = step;
        if (attackAt && !descendAt && top == "ShooterMineDescend") descendAt = step;
        // descendAt is set just above, so the step that switches to the descent is left out, as is
        // the one in which the attack first shows.
        if (attackAt && step > attackAt && !descendAt) {
            EXPECT_TRUE(turret->controls.actionBits & ACTOR_ACTION_FIRE) << step;
        }
    }
    EXPECT_EQ(attackAt, 61);
    EXPECT_NEAR(descendAt - attackAt, 60, 1) << "a second of spinning";
    for (int step = 0; step < 200 && std::string(TopName(turret)) != "ShooterMineWait"; ++step) Tick(turret);
    EXPECT_EQ(Height(turret), 0.0f);
    // An angle slightly short of a quarter turn leaves a remainder close to kHalfPi and not to 0,
    // so both ends count as on the grid.
    float grid = fmodf(turret->transform.node.GetAngle() - 0.3f, kHalfPi);
    EXPECT_TRUE(fabsf(grid) < 1e-3f || fabsf(grid - kHalfPi) < 1e-3f) << turret->transform.node.GetAngle();
}

TEST_F(Mines, ASunkTurretCannotBeShotAndItsDeathOpensTheBaseAndEndsIt) {
    Actor* base = Place("actors/t-shooter-mine.xml", 300.0f, 300.0f);
    ShooterMineState* bs = ActorAIState::AsShooterMineState(base->aiState);
    Actor* turret = bs->turret.Get();
    ASSERT_NE(turret, nullptr);
    turret->parameters.ai->TakeDamage(turret, nullptr, DAMAGE_PROJECTILE, 20.0f);
    EXPECT_EQ(turret->hitPoints, 50.0f) << "sunk";
    // Puts the turret at full height directly, without running the rise; height is the only thing
    // changed between the two shots.
    float up[3] = {300.0f, 300.0f, -45.0f};
    stage->SetObjectPosition(turret, up);
    turret->parameters.ai->TakeDamage(turret, nullptr, DAMAGE_PROJECTILE, 20.0f);
    EXPECT_LT(turret->hitPoints, 50.0f) << "risen";

    turret->parameters.ai->OnDeath(turret);
    EXPECT_EQ(bs->animationTime, 10000.0f);
    EXPECT_TRUE(bs->raised);
    stage->DeleteStageObject(turret);
    int steps = 0;
    while (steps < 60 && !Tick(base)) ++steps;
    // The loop counts only the updates that did not end the base, so the fatal one is steps + 1. A
    // base that never died would give 61 and fail.
    EXPECT_LE(steps + 1, 12) << "dies at its next check";
}

TEST_F(Mines, AHackedShooterMineSinksAndStaysDown) {
    Actor* base = Place("actors/t-shooter-mine.xml", 300.0f, 300.0f);
    Actor* turret = ActorAIState::AsShooterMineState(base->aiState)->turret.Get();
    Spawn("actors/t-walker.xml", 450.0f, 300.0f);
    for (int step = 0; step < 100; ++step) {
        Tick(base);
        Tick(turret);
    }
    EXPECT_LT(Height(turret), 0.0f) << "risen";
    stage->SendActorCommand(base, "hack", 1.0f);
    // Ten seconds with the walker still 150 away, inside the aggro_radius of 300: a turret that
    // could rise again would have had ample time for it.
    for (int step = 0; step < 600; ++step) {
        Tick(base);
        Tick(turret);
    }
    EXPECT_EQ(Height(turret), 0.0f);
    EXPECT_STREQ(TopName(turret), "ShooterMineWait");
}

TEST_F(Mines, ABaseWithoutATurretTypeDiesAtItsFirstCheck) {
    // Replaces the turret's file before the base is placed, so the base starts with an empty
    // turret handle.
    Write("actors/mine-shooter.xml", "no actor type here");
    Actor* lone = Place("actors/t-shooter-mine.xml", 300.0f, 300.0f);
    ASSERT_NE(lone, nullptr);
    EXPECT_EQ(ActorAIState::AsShooterMineState(lone->aiState)->turret.Get(), nullptr);
    int steps = 0;
    while (steps < 60 && !Tick(lone)) ++steps;
    // Exact here: 11 quiet updates and then the fatal twelfth, which is 0.2 s at 60 steps a
    // second.
    EXPECT_EQ(steps + 1, 12);
}

TEST_F(Mines, ARiseTimeOfNothingOrLessRisesInOneSecond) {
    for (const char* rise : {"0", "-1", "nan"}) {
        WriteType("actors/t-bad-rise.xml",
                  "ai=\"ShooterMine\" renderer=\"Default\" friend_group=\"ENEMIES\" hit_points=\"100\" "
                  "aggro_radius=\"300\"",
                  "", std::string("reaction_time=\"0.2\" spin_time=\"1\" rise_time=\"") + rise + "\"");
        Actor* base = Place("actors/t-bad-rise.xml", 300.0f, 300.0f);
        Actor* turret = ActorAIState::AsShooterMineState(base->aiState)->turret.Get();
        ASSERT_NE(turret, nullptr);
        Actor* walker = Spawn("actors/t-walker.xml", 450.0f, 300.0f);
        for (int step = 0; step < 40; ++step) {
            Tick(base);
            Tick(turret);
            // Checked after every step, since a height that is once not a number would spoil the
            // position from then on.
            EXPECT_TRUE(std::isfinite(Height(turret))) << rise;
        }
        EXPECT_LT(Height(turret), 0.0f) << rise;
        for (Actor* a : {turret, base, walker}) stage->DeleteStageObject(a);
        // The next pass rewrites the same path, so the loaded types must go for the new rise_time
        // to be read. The actors made from them are deleted first.
        ActorType::DeleteAll();
    }
}

}  // namespace
