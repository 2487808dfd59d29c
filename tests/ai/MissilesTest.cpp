/*
 * Checks how rockets and target-seeking missiles steer, choose targets and end, on a small stage
 * whose actor types are written to disk before each test. The shared fixture launches a missile as
 * the shot of one owner; from there a test either sets the missile's age by hand, makes single
 * behaviour updates and reads the steering request, or runs the whole stage to see when the flight
 * ends. Velocity, owner and friend group have to be in place before the missile's start call. The
 * last part fires shipped weapon files through the shooter's fire controller and inspects the
 * projectile that appears.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "HumanoidTestSupport.h"
#include "actors/CindervaleActorAttributesData.h"
#include "ai/ActorAIMissile.h"
#include "ai/BehaviourAIs.h"
#include "actors/Weapon.h"
#include "actors/WeaponType.h"
#include "stage/KeyValueStore.h"
#include "stage/ParticleSystem.h"

namespace {

// Length of one hand-made update. At the types' acceleration of 600 it adds 20 to a rocket's
// speed.
const float kStep = 1.0f / 30.0f;

// Fixture for both missile kinds. It keeps one owner per test, whose side decides who counts as an
// enemy of the missiles launched.
class Missiles : public HumanoidWorld {
protected:
    void SetUp() override {
        HumanoidWorld::SetUp();
        const std::string body =
            "renderer=\"Default\" additional_flags=\"PROJECTILE\" friend_group=\"PLAYERS\" hit_points=\"1\" "
            "damage=\"10\" move_speed=\"300\" move_acceleration=\"600\" turn_speed=\"4\" "
            "friend_avoidance_radius=\"40\"";
        const std::string collider =
            "type=\"CYLINDER\" cylinder_radius=\"5\" cylinder_min_z=\"-5\" cylinder_max_z=\"0\"";
        // This type sets every attribute the seeker tests vary. The plain one below leaves out
        // reacquire_target, reaction_time and the lifetime, so it shows the defaults.
        WriteType("actors/t-seeker.xml", "ai=\"HeatSeekingMissile\" " + body, collider,
                  "reacquire_target=\"1\" reaction_time=\"0.3\" self_destruct_time_in_seconds=\"2\" "
                  "explosion_damage=\"30\"");
        WriteType("actors/t-seeker-plain.xml", "ai=\"HeatSeekingMissile\" " + body, collider,
                  "explosion_damage=\"30\"");
        WriteType("actors/t-rocket.xml", "ai=\"Missile\" " + body, collider);
        // With 500 hit points this would beat any soldier in the target search, so passing it over
        // has to come from what it is and not from its strength.
        WriteType("actors/enemy-mine.xml",
                  "ai=\"TestCombat\" renderer=\"Default\" additional_flags=\"FRIEND_OR_FOE,SOLID\" "
                  "friend_group=\"ENEMIES\" hit_points=\"500\"",
                  "type=\"CYLINDER\" cylinder_radius=\"10\" cylinder_min_z=\"-20\" cylinder_max_z=\"0\"");
        WriteType("actors/companion-drone.xml",
                  "ai=\"TestCombat\" renderer=\"Default\" additional_flags=\"FRIEND_OR_FOE,SOLID\" "
                  "friend_group=\"ENEMIES\" hit_points=\"100\"");
        // Called after the type files are written, so that whatever it loads from them can be
        // found.
        Seeker()->PreloadAssets();
        owner = Spawn("actors/t-player.xml", 60.0f, 60.0f);
        ASSERT_NE(owner, nullptr);
    }
    // Gives the instance registered under the name, not a new one; it belongs to the registry and
    // must not be deleted here. The cast yields null if another class holds the name.
    ActorAIHeatSeekingMissile* Seeker() const {
        return dynamic_cast<ActorAIHeatSeekingMissile*>(ActorAI::FindByName("HeatSeekingMissile"));
    }
    Actor* Launch(const std::string& type, float x, float y, float vx, float vy) {
        Actor* m = Spawn(type, x, y);
        if (!m) return nullptr;
        // Owner, side and velocity are all set before OnGameStart, so that the start code already
        // sees a missile in flight. The friend group is copied from the owner and replaces the
        // type's own.
        m->ownerHandle.Set(owner);
        m->parameters.friend_group = owner->parameters.friend_group;
        m->velocity[0] = vx;
        m->velocity[1] = vy;
        m->parameters.ai->OnGameStart(m);
        return m;
    }
    // An enemy soldier with that many hit points.
    Actor* Enemy(float x, float y, float hp, const std::string& type = "actors/t-soldier.xml") {
        Actor* e = Spawn(type, x, y);
        // Overrides the type's hit points after spawning, because the target search compares the
        // current value.
        if (e) e->hitPoints = hp;
        return e;
    }
    // One behaviour update at the given age.
    void UpdateAt(Actor* m, float age) {
        // The age is written straight into the clock, so a test can look at any moment of the
        // flight without simulating the time up to it. The move request is zeroed so that what is
        // read afterwards comes from this update alone.
        m->clock = age;
        m->controls.move[0] = m->controls.move[1] = m->controls.move[2] = 0.0f;
        m->parameters.ai->Update(m, &m->controls, kStep);
    }
    // A missile can be over in two ways: its handle no longer resolves, or the actor is still
    // there with lifeState 2. The handle is tested first, so a deleted actor is not touched.
    static bool Gone(const ActorHandle& h) { return !h.Get() || h.Get()->lifeState == 2; }
    Actor* owner = nullptr;
};

TEST_F(Missiles, CreatedByNameAsSeekingBulletsThatNeverSplit) {
    for (const char* name : {"Missile", "HeatSeekingMissile"}) {
        // This call hands out a fresh instance, unlike FindByName, so the test deletes it.
        ActorAI* ai = CreateBehaviourAI(name);
        ASSERT_NE(dynamic_cast<ActorAICVBullet*>(ai), nullptr) << name;
        EXPECT_STREQ(ai->name.Get(), name);
        delete ai;
    }
    for (const char* name : {"Missile", "HeatSeekingMissile"}) {
        Actor* m =
            Launch(std::string(name) == "Missile" ? "actors/t-rocket.xml" : "actors/t-seeker.xml", 100, 100, 1, 0);
        ASSERT_NE(m, nullptr) << name;
        CVBulletState* b = ActorAIState::AsBulletState(m->aiState);
        ASSERT_NE(b, nullptr) << name;
        EXPECT_TRUE(b->homing) << name;
        // 17 is 16 + 1. Comparing the masked value with 17 demands both bits, where a plain truth
        // test would accept either one.
        EXPECT_EQ(m->flags & 17u, 17u) << name;
    }
    Actor* s = Launch("actors/t-seeker.xml", 100, 100, 1, 0);
    EXPECT_NE(HeatSeekingMissileState::Of(s), nullptr);
    EXPECT_FLOAT_EQ(s->flightRange, 10000.0f);
}

// The sideways sway of a launcher's wobble: a target 500 away, wobble 1 (0: none).
TEST_F(Missiles, WobbleSwaysDuringTheFirstTwoSeconds) {
    // The ages cover the sway, its end at 2.0 s and the time after. The last two rows repeat the
    // first with one change each: no wobble, and a target only 2 away, where the sway has all but
    // vanished.
    struct Case {
        int wobble;
        float age;
        float targetDistance;
        float sway;
        float tolerance;
    } cases[] = {
        {1, 0.8f, 500.0f, 0.93f, 0.01f}, {1, 1.57f, 500.0f, -2.0f, 0.01f}, {1, 2.0f, 500.0f, 0.0f, 1e-6f},
        {1, 2.5f, 500.0f, 0.0f, 1e-6f},  {0, 0.8f, 500.0f, 0.0f, 1e-6f},   {1, 0.8f, 2.0f, 0.0f, 0.005f},
    };
    for (const Case& c : cases) {
        Actor* m = Launch("actors/t-seeker.xml", 100, 100, 300, 0);
        // The target lies straight ahead on +x, so the steering towards it is exactly (1, 0) and
        // whatever shows in move[1] is sway.
        Actor* target = Enemy(100 + c.targetDistance, 100, 100);
        ASSERT_TRUE(m && target);
        m->targetHandle.Set(target);
        ActorAIState::AsBulletState(m->aiState)->wobbleFactor = c.wobble;
        UpdateAt(m, c.age);
        EXPECT_NEAR(m->controls.move[0], 1.0f, 1e-4f) << c.age;
        EXPECT_NEAR(m->controls.move[1], c.sway, c.tolerance) << "wobble " << c.wobble << " at " << c.age;
        // Each case needs an empty stage, since a seeker left over from the last one could push
        // the next aside.
        stage->DeleteStageObject(m);
        stage->DeleteStageObject(target);
    }
}

TEST_F(Missiles, TwinSeekersPartAfterThreeQuartersOfASecondTheSmallerPhaseYieldingHalf) {
    // The two fly 10 apart, well inside the avoidance radius of 40, and the target's y of 105 lies
    // midway, so its pull on them is symmetrical.
    Actor* a = Launch("actors/t-seeker.xml", 100, 100, 300, 0);
    Actor* b = Launch("actors/t-seeker.xml", 100, 110, 300, 0);
    Actor* target = Enemy(900, 105, 100);
    ASSERT_TRUE(a && b && target);
    // Fixed phases settle which one yields: the smaller, 0.2, gets half the push of the other, and
    // in the opposite direction.
    a->randomPhase = 0.2f;
    b->randomPhase = 0.7f;
    float pa[2], pb[2];
    ActorAIHeatSeekingMissile::AvoidSiblings(a, pa);
    ActorAIHeatSeekingMissile::AvoidSiblings(b, pb);
    EXPECT_LT(pa[1], 0.0f);
    EXPECT_GT(pb[1], 0.0f);
    EXPECT_NEAR(pa[1], -0.5f * pb[1], 1e-5f);
    for (Actor* m : {a, b}) m->targetHandle.Set(target);
    // Before 0.75 s both steer at the target alike; after it they push apart.
    UpdateAt(a, 0.7f);
    UpdateAt(b, 0.7f);
    float early = b->controls.move[1] - a->controls.move[1];
    UpdateAt(a, 0.8f);
    UpdateAt(b, 0.8f);
    float late = b->controls.move[1] - a->controls.move[1];
    // Taking early from late cancels the pull of the target. What remains must be at least 0.27 of
    // the gap between the two pushes: a weight of 0.3, with a tenth of slack for the target's pull
    // changing between the ages.
    EXPECT_GT(late - early, 0.3f * (pb[1] - pa[1]) * 0.9f);
}

// FindTarget: the most hit points among the owner's visible enemies within 300.
TEST_F(Missiles, FindTargetTakesTheStrongestEligibleEnemy) {
    // Each value spoils the strong enemy in a single way. Only in the NONE case may its 500 hit
    // points win; otherwise the weak one with 50 has to be chosen.
    enum Spoil { NONE, MINE, DISABLED_AT_START, INDESTRUCTIBLE, TOO_FAR, NOT_FRIEND_OR_FOE };
    struct Case {
        Spoil spoil;
        bool strongWins;
    } cases[] = {{NONE, true},
                 {MINE, false},
                 {DISABLED_AT_START, false},
                 {INDESTRUCTIBLE, false},
                 {TOO_FAR, false},
                 {NOT_FRIEND_OR_FOE, false}};
    for (const Case& c : cases) {
        Actor* m = Launch("actors/t-seeker.xml", 100, 100, 300, 0);
        Actor* weak = Enemy(120, 100, 50);
        // The range counts from the missile at x 100: 380 is 280 away and inside 300, 460 is 360
        // away and outside. From the owner at (60, 60) even the nearer spot would be about 322
        // away.
        Actor* strong = Enemy(c.spoil == TOO_FAR ? 460.0f : 380.0f, 100, 500,
                              c.spoil == MINE ? "actors/enemy-mine.xml" : "actors/t-soldier.xml");
        ASSERT_TRUE(m && weak && strong);
        // The value is false, yet the enemy must be passed over: having the key at all is what
        // counts.
        if (c.spoil == DISABLED_AT_START) strong->key_values->SetBoolean("disabled_at_start", false);
        if (c.spoil == INDESTRUCTIBLE) strong->flags |= ACTOR_FLAG_INDESTRUCTIBLE;
        if (c.spoil == NOT_FRIEND_OR_FOE) strong->flags &= ~ACTOR_FLAG_FRIEND_OR_FOE;
        Seeker()->FindTarget(m);
        EXPECT_EQ(m->targetHandle.Get(), c.strongWins ? strong : weak) << "case " << c.spoil;
        for (Actor* x : {m, weak, strong}) stage->DeleteStageObject(x);
    }
}

TEST_F(Missiles, FindTargetKeepsTheTargetWhenNoneQualifiesOrTheOwnerIsGone) {
    Actor* m = Launch("actors/t-seeker.xml", 100, 100, 300, 0);
    // About 990 away, far out of range, so the search finds nobody and must leave the handle as it
    // was.
    Actor* old = Enemy(800, 800, 100);
    m->targetHandle.Set(old);
    Seeker()->FindTarget(m);
    EXPECT_EQ(m->targetHandle.Get(), old);
    // This enemy would qualify, being 20 away. The old target stays only because the missile has
    // no owner any more, whose enemies could be searched.
    Enemy(120, 100, 50);
    m->ownerHandle.Clear();
    Seeker()->FindTarget(m);
    EXPECT_EQ(m->targetHandle.Get(), old);
}

// A dead target: without "reacquire_target" the seeker flies straight on and never looks for
// another; with it, it takes the next one after its search interval.
TEST_F(Missiles, ADeadTargetIsReplacedOnlyWithReacquireTarget) {
    for (bool reacquire : {false, true}) {
        Actor* m = Launch(reacquire ? "actors/t-seeker.xml" : "actors/t-seeker-plain.xml", 100, 100, 200, 100);
        Actor* target = Enemy(400, 100, 100);
        Actor* other = Enemy(100, 300, 100);
        m->targetHandle.Set(target);
        // The target dies after it was assigned, so its handle still resolves and the missile has
        // to notice the missing hit points.
        target->hitPoints = 0.0f;
        // The ages span 0.3 s, the reaction_time of t-seeker, which lets its search come round.
        // The replacement is 200 away and so within range.
        UpdateAt(m, 0.5f);
        UpdateAt(m, 0.6f);
        UpdateAt(m, 0.7f);
        UpdateAt(m, 0.8f);
        if (reacquire) {
            EXPECT_EQ(m->targetHandle.Get(), other);
        } else {
            EXPECT_EQ(m->targetHandle.Get(), target);
            // Flying straight on means asking for the current velocity itself, (200, 100), not a
            // direction of length one.
            EXPECT_NEAR(m->controls.move[0], 200.0f, 1e-3f);
            EXPECT_NEAR(m->controls.move[1], 100.0f, 1e-3f);
        }
        for (Actor* x : {m, target, other}) stage->DeleteStageObject(x);
    }
}

// A seeker sitting on its target's position has no direction to it: it keeps the last one.
TEST_F(Missiles, ASeekerOnItsTargetKeepsItsLastDirection) {
    Actor* m = Launch("actors/t-seeker.xml", 200, 200, 300, 0);
    Actor* target = Enemy(200, 200, 100);
    m->targetHandle.Set(target);
    HeatSeekingMissileState* s = HeatSeekingMissileState::Of(m);
    // Set to +y while the velocity points along +x, so the result tells which of the two the
    // missile falls back on.
    s->lastDirection[0] = 0.0f;
    s->lastDirection[1] = 1.0f;
    UpdateAt(m, 1.0f);
    // Normalising the zero distance would divide 0 by 0 and put a NaN into the steering.
    EXPECT_TRUE(std::isfinite(m->controls.move[0]) && std::isfinite(m->controls.move[1]));
    EXPECT_NEAR(m->controls.move[0], 0.0f, 1e-5f);
    EXPECT_NEAR(m->controls.move[1], 1.0f, 1e-5f);
}

// The lifetime: the type's 2 s, else 5 s; a "disable"d missile still ends at it. Each case on a fresh
// stage of its own.
class MissileLifetime : public Missiles {
protected:
    // Brackets the end of the flight within 0.1 s on either side: for a lifetime of 2 the missile
    // must exist at 1.9 s and be gone at 2.1 s. A null disable sends no command.
    void ExpectLifetime(const char* type, const char* disable, float lifetime) {
        Actor* m = Launch(type, 480, 480, 0, 0);
        ASSERT_NE(m, nullptr);
        if (disable) m->parameters.ai->OnCommand(m, "disable", disable);
        // A handle and not the pointer, since the stage may delete the actor while it runs.
        ActorHandle h(m);
        Run(lifetime - 0.1f);
        EXPECT_FALSE(Gone(h)) << type;
        Run(0.2f);
        EXPECT_TRUE(Gone(h)) << type << " disable " << (disable ? disable : "-");
    }
};

// A free seeker speeds up past its move speed and leaves this 16-cell stage before its 2 s, which
// ends a flight too: it is gone by then either way.
TEST_F(MissileLifetime, AFreeSeekerIsGoneByItsLifetime) {
    Actor* m = Launch("actors/t-seeker.xml", 480, 480, 0, 0);
    ASSERT_NE(m, nullptr);
    ActorHandle h(m);
    Run(0.5f);
    EXPECT_FALSE(Gone(h));
    // Together with the first half second this makes 2.1 s, just past the type's lifetime.
    Run(1.6f);
    EXPECT_TRUE(Gone(h));
}

// The lifetime comes from the type's self_destruct_time_in_seconds, so being disabled must neither
// shorten nor stop the count.
TEST_F(MissileLifetime, ADisabledSeekerStillEndsAtItsLifetime) { ExpectLifetime("actors/t-seeker.xml", "1", 2.0f); }

// Disabled, it climbs and rests in place: a free flight of 5 s would leave the test's stage, which
// ends a flight too.
TEST_F(MissileLifetime, WithoutTheAttributeItLivesFiveSeconds) {
    ExpectLifetime("actors/t-seeker-plain.xml", "1", 5.0f);
}

// Broken lifetimes fall back to the default 5 s; so do broken reaction times and radii keep the
// steering finite.
TEST_F(Missiles, BrokenAttributesKeepTheDefaultLifetimeAndFiniteSteering) {
    // Zero counts as broken just like NaN, infinity and negative values. A huge finite value such
    // as 1e30 is taken as it is, so there is no upper limit.
    struct Case {
        float lifetime;
        float expected;
    } cases[] = {{NAN, 5.0f}, {-1.0f, 5.0f}, {INFINITY, 5.0f}, {0.0f, 5.0f}, {2.0f, 2.0f}, {1e30f, 1e30f}};
    for (const Case& c : cases) {
        Actor* m = Launch("actors/t-seeker.xml", 300, 300, 300, 0);
        Actor* target = Enemy(600, 300, 100);
        m->targetHandle.Set(target);
        CindervaleActorAttributesData::Of(m)->self_destruct_time_in_seconds = c.lifetime;
        // The reaction time and the avoidance radius are spoiled in every row, even those with a
        // good lifetime, so each update has to cope with both.
        ActorAIState::AsBulletState(m->aiState)->reactionTime = NAN;
        m->parameters.friend_avoidance_radius = NAN;
        EXPECT_FLOAT_EQ(ActorAIHeatSeekingMissile::GetLifetime(m, HeatSeekingMissileState::Of(m)), c.expected);
        UpdateAt(m, 1.0f);
        for (float v : m->controls.move) EXPECT_TRUE(std::isfinite(v)) << c.lifetime;
        stage->DeleteStageObject(m);
        stage->DeleteStageObject(target);
    }
}

// "disable" 0 keeps homing and lifts the missile to height -60.
TEST_F(Missiles, Disable0ClimbsToHeight60AndRestsThere) {
    // The request is the height still missing, at most 2.5 per update: from 0 there are 60 to go,
    // giving -2.5, and from -59 only 1, giving -1. At -61 the missile is already past, so the
    // climb ends with no request.
    struct Case {
        float height;
        float request;
        bool stillClimbing;
    } cases[] = {{0.0f, -2.5f, true}, {-59.0f, -1.0f, true}, {-61.0f, 0.0f, false}};
    for (const Case& c : cases) {
        Actor* m = Launch("actors/t-seeker.xml", 300, 300, 300, 0);
        m->parameters.ai->OnCommand(m, "disable", "0");
        HeatSeekingMissileState* s = HeatSeekingMissileState::Of(m);
        // The argument 0 starts the climb without setting disabled, which is why homing goes on.
        EXPECT_FALSE(s->disabled);
        float at[3] = {300.0f, 300.0f, c.height};
        stage->SetObjectPosition(m, at);
        UpdateAt(m, 0.5f);
        EXPECT_NEAR(m->controls.move[2], c.request, 1e-5f) << c.height;
        EXPECT_EQ((bool)s->climb, c.stillClimbing) << c.height;
        if (!c.stillClimbing) {
            float p[3];
            m->GetWorldPosition(p);
            // Overshooting is corrected by placing the missile at exactly -60, not by steering it
            // back down.
            EXPECT_NEAR(p[2], -60.0f, 1e-4f);
        }
        stage->DeleteStageObject(m);
    }
}

TEST_F(Missiles, SetDamageMultiplierScalesTheExplosionDamageAndIgnoresBrokenValues) {
    Actor* m = Launch("actors/t-seeker.xml", 300, 300, 300, 0);
    CindervaleActorAttributesData* a = CindervaleActorAttributesData::Of(m);
    ASSERT_NE(a, nullptr);
    ASSERT_FLOAT_EQ(a->explosion_damage, 30.0f);
    // 1e39 is a well-formed number but beyond the range of a float, about 3.4e38, so it has to be
    // refused like the others.
    for (const char* broken : {"nan", "inf", "abc", "1e39", ""})
        m->parameters.ai->OnCommand(m, "set_damage_multiplier", broken);
    EXPECT_FLOAT_EQ(a->explosion_damage, 30.0f);
    m->parameters.ai->OnCommand(m, "set_damage_multiplier", "2");
    m->parameters.ai->OnCommand(m, "set_damage_multiplier", "2");
    // The multiplier is applied to the current damage and not to the type's, so repeated commands
    // compound: 30 * 2 * 2 = 120.
    EXPECT_FLOAT_EQ(a->explosion_damage, 120.0f);
    m->parameters.ai->OnCommand(m, "something_else", "5");
    EXPECT_FLOAT_EQ(a->explosion_damage, 120.0f);
}

TEST_F(Missiles, TheSeekerStopsAtTheFirstActorItTouches) {
    Actor* m = Launch("actors/t-seeker.xml", 300, 300, 300, 0);
    Actor* e = Enemy(310, 300, 100);
    // False tells the caller not to fly on through the actor; the piercing plasma ball further
    // down is the contrast.
    EXPECT_FALSE(m->parameters.ai->OnHitActor(m, e));
    EXPECT_TRUE(m->parameters.ai->ShouldStayAwake(m, 0.0f));
}

// The straight rocket: thrust up to its speed, roll, smoke every 0.012 s.
TEST_F(Missiles, TheRocketAcceleratesToItsSpeedRollsAndSmokes) {
    // The speed is compared before the thrust is added and not capped afterwards: 299 is still
    // below 300, so it gains the full 20 and ends at 319. At 300 there is no more thrust, and 400
    // is not slowed down.
    struct Case {
        float speed;
        float after;
    } cases[] = {
        {100.0f, 100.0f + 600.0f * kStep}, {299.0f, 299.0f + 600.0f * kStep}, {300.0f, 300.0f}, {400.0f, 400.0f}};
    for (const Case& c : cases) {
        Actor* m = Launch("actors/t-rocket.xml", 300, 300, c.speed, 0);
        // The smoke resolves to a stand-in effect, so that its puffs are counted.
        static char smoke;
        // The address is only a marker. Behind it lies a single char and no ParticleEffect, so
        // nothing in this test may read through it.
        CindervaleActorAttributesData::Of(m)->missile_trail_effect = reinterpret_cast<ParticleEffect*>(&smoke);
        int before = ParticleEffectLibrary::GetSpawnCount();
        UpdateAt(m, 0.1f);
        EXPECT_NEAR(m->velocity[0], c.after, 1e-3f) << c.speed;
        // The roll advances by 15 a second, which is 0.5 for one update of 1/30 s.
        EXPECT_NEAR(m->actionTimer, 15.0f * kStep, 1e-5f);
        // A single puff per update, although 1/30 s is longer than two of the 0.012 s intervals.
        EXPECT_EQ(ParticleEffectLibrary::GetSpawnCount(), before + 1);
        stage->DeleteStageObject(m);
    }
}

TEST_F(Missiles, ASeekerWithoutVelocityOrTargetTakesItsPhaseDirection) {
    Actor* m = Launch("actors/t-seeker-plain.xml", 300, 300, 0, 0);
    // The phase is a fraction of a full turn: 0.25 is 90 degrees, whose cosine and sine give the
    // expected (0, 1).
    m->randomPhase = 0.25f;
    UpdateAt(m, 0.5f);
    EXPECT_NEAR(m->controls.move[0], 0.0f, 1e-5f);
    EXPECT_NEAR(m->controls.move[1], 1.0f, 1e-5f);
}

}  // namespace

namespace {

// The shipped test weapons fire the shipped test projectiles through the weapon's spawner.
class ShippedProjectiles : public HumanoidWorld {
protected:
    // The projectile the weapon's one shot from a soldier facing +x made.
    Actor* FireOnce(const char* weaponFile, Actor* target) {
        Actor* shooter = Spawn("actors/t-soldier.xml", 200, 200);
        if (!shooter) return nullptr;
        // The target is given to the shooter and not to the shot, so the tests also cover its way
        // from one to the other.
        if (target) shooter->targetHandle.Set(target);
        Weapon* weapon = Weapon::Create(WeaponType::Get(weaponFile), shooter);
        if (!weapon) return nullptr;
        // More than a full charge; the plasma ball's chargeFraction is expected to stop at 1.
        weapon->charge = 1.5f;
        // Counted after the shooter exists, so that any increase comes from the shot. The newest
        // actor has the last index, and an unchanged count means nothing was fired.
        int before = stage->GetNumberOfActors();
        shooter->GetCindervaleState()->fireController.Fire(shooter, weapon, nullptr, 0.0f, 0.0f);
        Actor* shot = before < stage->GetNumberOfActors()
                          ? static_cast<Actor*>(stage->GetActorByIndex(stage->GetNumberOfActors() - 1))
                          : nullptr;
        // The weapon belongs to this function, while the projectile lives on the stage and
        // outlasts it.
        delete weapon;
        return shot;
    }
};

TEST_F(ShippedProjectiles, TheTestWeaponsFireTheirProjectiles) {
    Actor* target = Spawn("actors/t-player.xml", 600, 200);
    struct Case {
        const char* weapon;
        const char* ai;
    } cases[] = {{"weapons/test/rocket-launcher.xml", "Missile"},
                 {"weapons/test/seeker-launcher.xml", "HeatSeekingMissile"},
                 {"weapons/test/plasma-gun.xml", "PlasmaBall"}};
    for (const Case& c : cases) {
        Actor* shot = FireOnce(c.weapon, target);
        ASSERT_NE(shot, nullptr) << c.weapon;
        EXPECT_STREQ(shot->parameters.ai->name.Get(), c.ai);
        CVBulletState* bullet = ActorAIState::AsBulletState(shot->aiState);
        ASSERT_NE(bullet, nullptr);
        // The plasma ball passes through actors and carries a charge, so it is not checked for
        // homing or a target as the two missiles are.
        if (strcmp(c.ai, "PlasmaBall") == 0) {
            EXPECT_TRUE(bullet->pierceActors);
            EXPECT_FLOAT_EQ(bullet->chargeFraction, 1.0f);
        } else {
            EXPECT_TRUE(bullet->homing);
            EXPECT_EQ(shot->targetHandle.Get(), target);
        }
    }
}

TEST_F(ShippedProjectiles, TheTestSeekerReacquiresReactsAfter03AndLivesTwoSeconds) {
    // Fired without a target, as only the values read from the shipped files matter here. They
    // agree with those of t-seeker above.
    Actor* shot = FireOnce("weapons/test/seeker-launcher.xml", nullptr);
    ASSERT_NE(shot, nullptr);
    CindervaleActorAttributesData* a = CindervaleActorAttributesData::Of(shot);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->reacquire_target);
    EXPECT_FLOAT_EQ(ActorAIState::AsBulletState(shot->aiState)->reactionTime, 0.3f);
    EXPECT_FLOAT_EQ(ActorAIHeatSeekingMissile::GetLifetime(shot, HeatSeekingMissileState::Of(shot)), 2.0f);
}

}  // namespace
