// The humanoid's fighting: grenade tosses, melee strikes, laser sights, the grenadier's lobbing,
// the decision to flee and the flight itself.
#include <cmath>

#include "HumanoidTestSupport.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/HumanoidRenderer.h"
#include "actors/Weapon.h"
#include "actors/WeaponType.h"
#include "ai/HumanoidActionSupport.h"

namespace {

// Fixture that calls single pieces of the humanoid's fighting code by hand rather than running its
// whole update. A test spawns an actor and a target, writes the timers and sight flags it needs,
// and then steps through Shoot or Attack. The outcome is read from the action bits, the move
// vector or the returned result.
class HumanoidCombatActions : public HumanoidWorld {
protected:
    void SetUp() override {
        HumanoidWorld::SetUp();
        // The toss weapon is written as a file because the grenade test loads it by path through
        // WeaponType::Get. The write has to come before that lookup.
        Write("weapons/t-toss.xml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n  <array id=\"WEAPON\">\n"
              "    <node id=\"PARAMETERS\" name=\"Toss\" type=\"WEAPON_TYPE_PROJECTILE\" shot_interval=\"0.5\" "
              "clip_size=\"10\" reload_size=\"10\" damage=\"10\" />\n  </array>\n</root>\n");
        // Both fighter types share these attributes and the same collider, so they differ only in
        // weapon and timing.
        const std::string body =
            "renderer=\"Default\" additional_flags=\"FRIEND_OR_FOE,SOLID\" friend_group=\"ENEMIES\" "
            "hit_points=\"100\" aggro_radius=\"500\" mass=\"1\" turn_speed=\"4\" move_speed=\"100\" ";
        const std::string collider =
            "type=\"CYLINDER\" cylinder_radius=\"20\" cylinder_min_z=\"-80\" cylinder_max_z=\"0\"";
        // The two times add up to 0.2 + 0.15 = 0.35 s, which is the wait the melee test expects
        // before a strike starts.
        WriteType("actors/t-knifer.xml", "ai=\"Humanoid\" weapon=\"weapons/knife.xml\" " + body, collider,
                  "reaction_time=\"0.2\" aiming_time=\"0.15\" field_of_vision=\"120\"");
        // A cone time of 1 plus a delay of 0.5 gives the 1.5 s for which the laser test expects
        // the sight to stay on.
        WriteType("actors/t-sniper.xml", "ai=\"Humanoid\" weapon=\"weapons/rifle.xml\" " + body, collider,
                  "reaction_time=\"0.2\" aiming_time=\"0.15\" field_of_vision=\"120\" laser_cone_time=\"1\" "
                  "delay_after_laser_cone=\"0.5\"");
    }
    HumanoidState* State(Actor* a) { return HumanoidState::Of(a); }
    Actor* Target(float x, float y) {
        Actor* t = Spawn("actors/t-player.xml", x, y);
        return t;
    }
    // The actor aims straight at the target from its muzzle.
    void AimAt(Actor* a, Actor* t) {
        // Turning the aim can shift the muzzle, which makes an angle taken from its old position
        // slightly wrong. Each pass measures again from the new muzzle position, so the error
        // shrinks.
        for (int i = 0; i < 3; ++i) {
            float m[3];
            a->GetMuzzlePosition(a->weapon, m);
            const float* q = t->transform.node.world_position;
            HumanoidSetAimAngle(a, atan2f(q[1] - m[1], q[0] - m[0]));
        }
    }
    // The node's position is changed directly, so the world matrix is refreshed at once. AimAt
    // reads world_position and would otherwise aim at the old place.
    void Move(Actor* a, float x, float y) {
        a->transform.node.position[0] = x;
        a->transform.node.position[1] = y;
        a->transform.node.UpdateWorldMatrix();
    }
    bool Fires(Actor* a) const { return (a->controls.actionBits & ACTOR_ACTION_FIRE) != 0; }
    // The action bits are cleared first, so Fires afterwards tells about this step alone. A test
    // that wants to know whether a shot fell anywhere in a loop must collect the answer itself.
    void Shoot(Actor* a, float dt) {
        a->controls.actionBits = 0;
        Humanoid()->UpdateShooting(a, &a->controls, dt);
    }
    // Update is called on the attack action directly, so nobody acts on the result: a finished or
    // next action is only reported and the stack stays as it was. This lets a test go on stepping
    // the same actor after the action has said it is done.
    AIActionResult Attack(Actor* a, float dt) {
        AIActionResult result = {0, nullptr};
        a->controls.move[0] = a->controls.move[1] = 0.0f;
        a->controls.actionBits = 0;
        Humanoid()->attack_action.Update(a, &a->controls, &result, dt);
        return result;
    }
};

// The rows sit closely on both sides of each limit. Distances 199 and 201, then 249 and 251,
// bracket the band, and a speed of 80 passes where 90 does not. The timer needed grows with the
// random value: 7.5 is enough at 0.25 but not at 0.4, where 7.7 is. At 0.5 even 20 does not lead
// to a toss.
TEST_F(HumanoidCombatActions, GrenadesAreTossedOnlyInTheBandAtSlowTargets) {
    struct Case {
        float d, speed, r, timer;
        bool tossed;
    } cases[] = {
        {199, 80, 0.25f, 7.5f, false}, {201, 80, 0.25f, 7.5f, true},  {249, 80, 0.25f, 7.5f, true},
        {251, 80, 0.25f, 7.5f, false}, {199, 90, 0.25f, 7.5f, false}, {201, 90, 0.25f, 7.5f, false},
        {249, 90, 0.25f, 7.5f, false}, {251, 90, 0.25f, 7.5f, false}, {225, 80, 0.5f, 20.0f, false},
        {225, 80, 0.25f, 6.9f, false}, {225, 80, 0.4f, 7.5f, false},  {225, 80, 0.4f, 7.7f, true},
    };
    for (const Case& c : cases) {
        Actor* a = SpawnHumanoid(200, 400);
        Actor* t = Target(200 + c.d, 400);
        ASSERT_TRUE(a && t);
        HumanoidState* s = State(a);
        // A humanoid may already own a secondary weapon after spawning. It is destroyed before the
        // pointer is overwritten, since nothing here would refer to it afterwards.
        if (s->secondaryWeapon) Weapon::Destroy(s->secondaryWeapon);
        s->secondaryWeapon = Weapon::Create(WeaponType::Get("weapons/t-toss.xml"), a);
        ASSERT_NE(s->secondaryWeapon, nullptr);
        // The random value is overwritten because the toss depends on it, and a value drawn at
        // spawn would make the rows vary between runs.
        a->randomPhase = c.r;
        a->targetHandle.Set(t);
        t->velocity[0] = c.speed;
        s->seesTarget = 1;
        s->grenadeTimer = c.timer;
        s->aimingTimer = 0.0f;
        AimAt(a, t);
        // The step is only a millisecond long, so the timer barely moves and is judged at
        // practically the value in the row.
        Shoot(a, 0.001f);
        // A toss means that the secondary weapon is in hand and the fire bit is set after the same
        // step. Either one alone does not count.
        const bool tossed = a->weapon == s->secondaryWeapon && Fires(a);
        EXPECT_EQ(tossed, c.tossed) << "d " << c.d << " speed " << c.speed << " r " << c.r << " timer " << c.timer;
        if (tossed) {
            // The toss restarts the wait for the next grenade from zero.
            EXPECT_FLOAT_EQ(s->grenadeTimer, 0.0f);
            EXPECT_EQ(s->usingSecondaryWeapon, 1);
        } else {
            EXPECT_NE(a->weapon, s->secondaryWeapon);
        }
        stage->DeleteStageObject(t);
        stage->DeleteStageObject(a);
    }
}

TEST_F(HumanoidCombatActions, AMeleeStrikeLandsOnlyWhenTheTargetStaysClose) {
    // The two distances lie 5 units on either side of the 90 limit, so only the reach of the blow
    // can make the runs differ.
    for (float blowDistance : {85.0f, 95.0f}) {
        Actor* a = SpawnHumanoid(200, 400, 0.0f, "actors/t-knifer.xml");
        // The target starts 40 away, between the near range of 20 and the far range of 50, so the
        // strike can begin where the actor stands.
        Actor* t = Target(240, 400);
        ASSERT_TRUE(a && t);
        HumanoidState* s = State(a);
        ASSERT_EQ(s->meleeWeapon, 1);
        EXPECT_FLOAT_EQ(s->nearRange, 20.0f);
        EXPECT_FLOAT_EQ(s->farRange, 50.0f);
        a->targetHandle.Set(t);
        s->seesTarget = 1;
        s->grenadeTimer = 2.0f;
        s->aimingTimer = 0.0f;
        AimAt(a, t);
        // Aiming: reaction 0.2 + aiming 0.15 before the strike starts.
        float elapsed = 0.0f;
        // No step of the aiming phase may set the fire bit. The 2 s cap turns a strike that never
        // starts into a failed time check instead of an endless loop.
        while (!s->meleeStrikeInProgress && elapsed < 2.0f) {
            Shoot(a, 0.01f);
            elapsed += 0.01f;
            EXPECT_FALSE(Fires(a));
        }
        EXPECT_NEAR(elapsed, 0.35f, 0.02f);
        // The blow lands 0.4 s later, when the target is still within 90.
        Move(t, 200 + blowDistance, 400);
        bool landed = false;
        float blow = 0.0f;
        while (s->meleeStrikeInProgress && blow < 1.0f) {
            Shoot(a, 0.01f);
            blow += 0.01f;
            // Each Shoot clears the bits, so a hit in one step has to be remembered until the
            // strike is over.
            landed = landed || Fires(a);
        }
        // The strike takes its 0.4 s plus about one 0.01 step to be seen as finished. This holds
        // for both distances, so a miss lasts as long as a hit.
        EXPECT_NEAR(blow, 0.41f, 0.02f);
        EXPECT_EQ(landed, blowDistance <= 90.0f) << blowDistance;
        stage->DeleteStageObject(t);
        stage->DeleteStageObject(a);
    }
}

TEST_F(HumanoidCombatActions, AMeleeUserStandsWithinItsFarRange) {
    Actor* a = SpawnHumanoid(200, 400, 0.0f, "actors/t-knifer.xml");
    Actor* t = Target(240, 400);
    ASSERT_TRUE(a && t);
    a->targetHandle.Set(t);
    // Pushing the action begins it before the first Update is made by hand.
    AIActionStack::Push(a, &Humanoid()->attack_action);
    HumanoidState* s = State(a);
    for (int i = 0; i < 20; ++i) {
        // Sight and the walkable line are set again before each step, so all twenty steps see the
        // same situation whatever the previous one left behind.
        s->seesTarget = 1;
        s->lineToTargetWalkable = 1;
        Attack(a, 0.01f);
        EXPECT_FLOAT_EQ(a->controls.move[0], 0.0f);
        EXPECT_FALSE(s->Animation()->moving);
    }
    // Farther out it walks straight at the target.
    Move(t, 300, 400);
    s->seesTarget = 1;
    s->lineToTargetWalkable = 1;
    // The action timer is zeroed so that this step starts from a known value and not from one left
    // by the twenty steps before. The target is now 100 away, twice the far range.
    a->actionTimer = 0.0f;
    Attack(a, 0.01f);
    EXPECT_GT(a->controls.move[0], 0.5f);
}

TEST_F(HumanoidCombatActions, ALaserSightAimsThenHoldsStillThenFiresIfItStillSees) {
    for (bool seesAtEnd : {true, false}) {
        Actor* a = SpawnHumanoid(200, 400, 0.0f, "actors/t-sniper.xml");
        Actor* t = Target(500, 400);
        ASSERT_TRUE(a && t);
        HumanoidState* s = State(a);
        a->targetHandle.Set(t);
        s->seesTarget = 1;
        s->grenadeTimer = 2.0f;
        // The aiming timer counts up, and 1.0 is well past the 0.35 s this type needs, so the very
        // first step already switches the laser on.
        s->aimingTimer = 1.0f;
        AimAt(a, t);
        Shoot(a, 0.01f);
        ASSERT_EQ(s->laserConeActive, 1);
        EXPECT_FALSE(Fires(a));
        int shots = 0;
        float shown = 0.0f, still = 0.0f;
        // The loop may run for 3 s, twice the expected time, so a laser that never ends shows up
        // as a failed check.
        for (int i = 0; i < 300 && s->laserConeActive; ++i) {
            // Step 140 is 1.4 s in, after the aiming second but before the end at 1.5 s. Losing
            // sight this late shows that the shot depends on what the actor sees at the end.
            if (i == 140) s->seesTarget = seesAtEnd ? 1 : 0;
            Shoot(a, 0.01f);
            shown += 0.01f;
            // The cone timer runs down through zero, and a negative value marks the phase in which
            // the laser holds still. Counting those steps measures the 0.5 s delay on its own.
            if (s->laserConeActive && s->laserConeTimer < 0.0f) still += 0.01f;
            shots += Fires(a) ? 1 : 0;
        }
        EXPECT_NEAR(shown, 1.5f, 0.02f);
        EXPECT_NEAR(still, 0.5f, 0.02f);
        EXPECT_EQ(shots, seesAtEnd ? 1 : 0);
        // The timer is back at zero once the laser is off, so no negative value remains to be
        // taken for the still phase.
        EXPECT_FLOAT_EQ(s->laserConeTimer, 0.0f);
        stage->DeleteStageObject(t);
        stage->DeleteStageObject(a);
    }
}

TEST_F(HumanoidCombatActions, SteeringPausesWhileTheLaserHoldsStill) {
    Actor* a = SpawnHumanoid(200, 400, 0.0f, "actors/t-sniper.xml");
    Actor* t = Target(260, 400);
    ASSERT_TRUE(a && t);
    a->targetHandle.Set(t);
    AIActionStack::Push(a, &Humanoid()->attack_action);
    HumanoidState* s = State(a);
    // Inside the near range it backs away...
    s->seesTarget = 1;
    a->actionTimer = 0.0f;
    Attack(a, 0.01f);
    EXPECT_LT(a->controls.move[0], 0.0f);
    // ...except while the laser holds still.
    s->laserConeActive = 1;
    // The still phase is set up by hand: an active cone with a timer just below zero. That avoids
    // aiming for a whole second first.
    s->laserConeTimer = -0.1f;
    a->actionTimer = 0.0f;
    Attack(a, 0.01f);
    EXPECT_FLOAT_EQ(a->controls.move[0], 0.0f);
    // Ending the attack must also switch off the laser, or it would stay active after the fight.
    Humanoid()->attack_action.End(a);
    EXPECT_EQ(s->laserConeActive, 0);
}

// Explosion damage on the actor stops an unconverted grenadier from throwing, while a converted
// one throws in spite of it. The first row, without explosion damage, shows that the rest of the
// setup allows a throw.
TEST_F(HumanoidCombatActions, APrimedGrenadierThrowsNoMoreUnlessConverted) {
    struct Case {
        float explosionDamage;
        bool converted, throws;
    } cases[] = {{0.0f, false, true}, {100.0f, false, false}, {100.0f, true, true}};
    for (const Case& c : cases) {
        Actor* a = SpawnHumanoid(200, 400, 0.0f, "actors/t-grenadier.xml");
        Actor* t = Target(500, 400);
        ASSERT_TRUE(a && t);
        HumanoidState* s = State(a);
        ASSERT_EQ(s->grenadier, 1);
        a->targetHandle.Set(t);
        CindervaleActorAttributesData::Of(a)->explosion_damage = c.explosionDamage;
        s->converted = c.converted ? 1 : 0;
        s->seesTarget = 1;
        s->aimingTimer = 1.0f;
        s->grenadeTimer = 10.0f;
        AimAt(a, t);
        a->controls.actionBits = 0;
        // The throw is called without Shoot, so the action bits have to be cleared by hand just
        // before it.
        Humanoid()->UpdateGrenadeThrow(a, &a->controls, 0.01f);
        EXPECT_EQ(Fires(a), c.throws) << "explosion damage " << c.explosionDamage << " converted " << c.converted;
        if (c.throws) {
            // The timer may be set below zero after a throw, so only an upper bound is checked.
            EXPECT_LE(s->grenadeTimer, 0.0f);
        }
        stage->DeleteStageObject(t);
        stage->DeleteStageObject(a);
    }
}

// Both conditions are needed. At a random value of 0.8 the actor flees with 9 hit points but not
// with 11, and at 0.7 it fights on even with 0.5 left.
TEST_F(HumanoidCombatActions, OnlyHumanoidsWithAHighRandomValueFleeWhenBadlyHurt) {
    struct Case {
        float r, health;
        bool flees;
    } cases[] = {{0.8f, 9.0f, true}, {0.8f, 11.0f, false}, {0.7f, 0.5f, false}, {0.7f, 9.0f, false}};
    for (const Case& c : cases) {
        Actor* a = SpawnHumanoid(200, 400);
        Actor* t = Target(600, 400);
        ASSERT_TRUE(a && t);
        HumanoidState* s = State(a);
        a->targetHandle.Set(t);
        a->randomPhase = c.r;
        AIActionStack::Push(a, &Humanoid()->attack_action);
        s->mayFlee = 1;
        // Full awareness keeps the attack from ending as calm, so the flight is the only way out
        // being tested.
        s->awareness = 100.0f;
        a->hitPoints = c.health;
        AIActionResult result = Attack(a, 0.01f);
        EXPECT_EQ(result.next == &Humanoid()->flee_action, c.flees) << "r " << c.r << " health " << c.health;
        // The flag must agree with the chosen action, so an actor that fights on is not marked as
        // having fled. New actors for each row keep the flag from carrying over.
        EXPECT_EQ(s->fled != 0, c.flees);
        stage->DeleteStageObject(t);
        stage->DeleteStageObject(a);
    }
}

TEST_F(HumanoidCombatActions, AFleeWithoutAFittingPathEndsAtOnceAndNoPathIsWalkedForTenSeconds) {
    // No pathfinder: no flight path of 5 to 30 points.
    Actor* a = SpawnHumanoid(200, 400);
    Actor* t = Target(260, 400);
    ASSERT_TRUE(a && t);
    HumanoidState* s = State(a);
    a->targetHandle.Set(t);
    s->fled = 1;
    s->fleeTime = 0.0f;
    AIActionStack::Push(a, &Humanoid()->flee_action);
    EXPECT_TRUE(s->path.IsEmpty());
    AIActionResult result = {0, nullptr};
    // The path is already empty after the push, so the first update has nothing to walk. It
    // finishes and names the action that takes over.
    Humanoid()->flee_action.Update(a, &a->controls, &result, 0.01f);
    EXPECT_EQ(result.finished, 1);
    EXPECT_EQ(result.next, &Humanoid()->attack_action) << "the target is detected";
    // The Attack then stands instead of walking its path until 10 s after the flight began.
    AIActionStack::Pop(a);
    Move(t, 800, 400);
    AIActionStack::Push(a, &Humanoid()->attack_action);
    for (float fleeTime : {5.0f, 10.5f}) {
        s->fleeTime = fleeTime;
        s->path.Clear();
        s->path.Add(PathPoint{700.0f, 400.0f});
        // Paths are stored from the destination back to the actor, so the last point, at x 400, is
        // walked to first. From x 200 that gives a positive move.
        s->path.Add(PathPoint{400.0f, 400.0f});
        s->detectsTarget = 1;
        // With the target detected but not seen, the actor has to rely on the path, and that is
        // what the time since the flight holds back.
        s->seesTarget = 0;
        s->awareness = 100.0f;
        a->actionTimer = 0.0f;
        Attack(a, 0.01f);
        if (fleeTime <= 10.0f) {
            EXPECT_FLOAT_EQ(a->controls.move[0], 0.0f);
        } else {
            EXPECT_GT(a->controls.move[0], 0.0f);
        }
    }
}

TEST_F(HumanoidCombatActions, ATargetOnTopOfTheActorOrNoWeaponGivesFiniteMoves) {
    for (bool armed : {true, false}) {
        for (const char* type : {"actors/t-grunt.xml", "actors/t-grenadier.xml", "actors/t-knifer.xml"}) {
            Actor* a = SpawnHumanoid(300, 300, 0.0f, type);
            // Both stand on the same spot, so the direction to the target has zero length, and
            // dividing by that length would give NaN.
            Actor* t = Target(300, 300);
            ASSERT_TRUE(a && t);
            HumanoidState* s = State(a);
            if (!armed) {
                Weapon* w = a->weapon;
                a->AttachWeapon(nullptr);
                // The weapon is detached first, then the state's pointer to it is cleared, and
                // only then is it destroyed. In another order the actor or its state would be left
                // pointing at freed memory.
                if (w == s->primaryWeapon) s->primaryWeapon = nullptr;
                Weapon::Destroy(w);
            }
            a->targetHandle.Set(t);
            AIActionStack::Push(a, &Humanoid()->attack_action);
            // Sixty steps make two seconds, with awareness and sight renewed each time so that the
            // fight does not end early.
            for (int i = 0; i < 60; ++i) {
                s->awareness = 100.0f;
                s->seesTarget = 1;
                Attack(a, 1.0f / 30.0f);
                ASSERT_TRUE(std::isfinite(a->controls.move[0]) && std::isfinite(a->controls.move[1]))
                    << type << " step " << i;
            }
            stage->DeleteStageObject(t);
            stage->DeleteStageObject(a);
        }
    }
}

TEST_F(HumanoidCombatActions, AGuardLeavesTheFightAfterTwoAndAHalfSecondsAwayFromItsPost) {
    Actor* a = SpawnHumanoid(200, 400);
    Actor* t = Target(700, 400);
    ASSERT_TRUE(a && t);
    HumanoidState* s = State(a);
    a->targetHandle.Set(t);
    AIActionStack::Push(a, &Humanoid()->attack_action);
    s->guarding = 1;
    // The post lies at x -200 and the actor at 200, so it is 400 away from it.
    s->homePosition[0] = 200.0f - 400.0f;  // beyond the wander radius of 300
    float elapsed = 0.0f;
    AIActionResult result = {0, nullptr};
    while (!result.finished && elapsed < 5.0f) {
        s->awareness = 100.0f;
        s->detectsTarget = 1;
        s->seesTarget = 0;
        a->actionTimer = 0.0f;
        result = Attack(a, 0.1f);
        elapsed += 0.1f;
    }
    // The limit of 2.5 s is passed in the 26th step of 0.1 s. The tolerance is half a step, so one
    // step more or fewer fails.
    EXPECT_NEAR(elapsed, 2.6f, 0.05f);
    // Seeing the target keeps it fighting however far it strayed.
    s->awayFromPostTimer = 0.0f;
    // Forty steps make 4 s, well past the 2.5 s limit, and each of them must leave the attack
    // unfinished.
    for (int i = 0; i < 40; ++i) {
        s->awareness = 100.0f;
        s->seesTarget = 1;
        s->detectsTarget = 1;
        a->actionTimer = 0.0f;
        EXPECT_EQ(Attack(a, 0.1f).finished, 0);
    }
}

// One actor goes through all the endings in turn. Each cause is undone or overridden before the
// next is tried, so a finished result can be traced to a single reason.
TEST_F(HumanoidCombatActions, TheAttackEndsWithoutALiveTargetOrWhenCalm) {
    Actor* a = SpawnHumanoid(200, 400);
    Actor* t = Target(600, 400);
    ASSERT_TRUE(a && t);
    HumanoidState* s = State(a);
    AIActionStack::Push(a, &Humanoid()->attack_action);
    EXPECT_EQ(Attack(a, 0.01f).finished, 1) << "no target";
    a->targetHandle.Set(t);
    s->awareness = 100.0f;
    // Seen in the open: no path is needed to stay in the fight.
    s->detectsTarget = 1;
    EXPECT_EQ(Attack(a, 0.01f).finished, 0);
    // The calm level shifts with the actor's random value, so the test derives it: for 0.5 it is
    // 74. This works for whatever value the spawn drew.
    s->awareness = 10.0f * a->randomPhase + 69.0f;
    EXPECT_EQ(Attack(a, 0.01f).finished, 1) << "calm";
    s->awareness = 100.0f;
    s->burnTime = 1.0f;
    EXPECT_EQ(Attack(a, 0.01f).finished, 1) << "burning";
    // The burn time is still 1, so the cyborg flag alone turns the result from finished to
    // unfinished.
    s->cyborg = 1;
    s->detectsTarget = 1;
    EXPECT_EQ(Attack(a, 0.01f).finished, 0) << "a cyborg fights on";
    s->burnTime = 0.0f;
    t->hitPoints = 0.0f;
    EXPECT_EQ(Attack(a, 0.01f).finished, 1) << "dead target";
}

}  // namespace
