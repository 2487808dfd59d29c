/*
 * Checks how a CVBullet ends or continues its flight: range, bounce, split, piercing, blast, trail
 * and broken numbers. The tests share a fixture that writes small actor types, spawns a shooter
 * and launches bullets owned by it. Some call Update, OnHitActor or Explode directly to try one
 * rule at an exact position; others step the whole stage so that movement and collision take part.
 * A direct Update that ends a flight leaves a queued self_destruct action, so those tests look in
 * the queue, while stepped tests look for a dead handle. Rules with several variants are tables of
 * cases.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "HumanoidTestSupport.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/CombatServices.h"
#include "actors/Explosions.h"
#include "actors/WeaponType.h"
#include "ai/ActorAIBullet.h"
#include "ai/BehaviourAIs.h"
#include "stage/ParticleSystem.h"

namespace {

// The distances in these tests follow from this step: a bullet at 600 covers 20 units a step, at
// 900 it covers 30 and at 1500 it covers 50.
const float kStep = 1.0f / 30.0f;
const std::string kSphere = "generation_method=\"MANUAL\" type=\"SPHERE\" sphere_radius=\"4\"";
const std::string kCylinder = "type=\"CYLINDER\" cylinder_radius=\"20\" cylinder_min_z=\"-80\" cylinder_max_z=\"0\"";
const std::string kBox = "generation_method=\"MANUAL\" type=\"BOX\" box_dimensions=\"40,40,100\"";

class BulletWorld : public HumanoidWorld {
protected:
    // The base set-up runs first, the types are written next, and the shooter is spawned last.
    void SetUp() override {
        HumanoidWorld::SetUp();
        WriteType("actors/t-cvbullet.xml",
                  "ai=\"CVBullet\" renderer=\"Default\" additional_flags=\"PROJECTILE,SOLID\" friend_group=\"PLAYERS\" "
                  "hit_points=\"1\" damage=\"10\" mass=\"0.01\"",
                  kSphere);
        // The two targets differ in hit points alone. Against a bullet damage of 10, one hit
        // leaves either alive, so a target that falls to one hit was destroyed by a rule and not
        // by plain damage.
        for (const char* hp : {"50", "500"})
            WriteType(std::string("actors/t-target") + hp + ".xml",
                      std::string("ai=\"Null\" renderer=\"Default\" additional_flags=\"FRIEND_OR_FOE,SOLID\" "
                                  "friend_group=\"ENEMIES\" hit_points=\"") +
                          hp + "\"",
                      kCylinder);
        // No body is given here, which leaves the small bounds that the blast position test needs.
        WriteType("actors/t-point.xml",
                  "ai=\"Null\" renderer=\"Default\" additional_flags=\"FRIEND_OR_FOE,SOLID\" friend_group=\"ENEMIES\" "
                  "hit_points=\"500\"");
        WriteType("actors/t-armoured.xml",
                  "ai=\"Null\" renderer=\"Default\" additional_flags=\"FRIEND_OR_FOE,SOLID\" friend_group=\"ENEMIES\" "
                  "hit_points=\"500\"",
                  kCylinder, "explosion_required_to_damage=\"1\"");
        WriteType("actors/t-crate.xml",
                  "ai=\"Null\" renderer=\"Model\" model=\"box\" additional_flags=\"STATIC,SOLID\" "
                  "friend_group=\"ENVIRONMENT\" hit_points=\"100\"",
                  kBox);
        // Both types share one body and one set of flags. The piercing cases spawn them by these
        // exact paths and expect them to stop a bullet that has both pierce flags, while the
        // ordinary wall is destroyed by it.
        for (const char* name : {"actors/wall-hatch.xml", "actors/enemy-wall-turret.xml"})
            WriteType(name,
                      "ai=\"Null\" renderer=\"Default\" additional_flags=\"STATIC,SOLID,WALL\" "
                      "friend_group=\"ENVIRONMENT\" hit_points=\"100\"",
                      kBox);
        Bullet()->PreloadAssets();
        // Explode throws pieces of this type, and the shrapnel tests count them by comparing with
        // the type in the same holder.
        LoadShrapnelActorType(CindervaleGameServices::GetShrapnelTypeHolder());
        // Placed in a corner, away from the lines at y 300 and 480 along which the bullets fly.
        shooter = Spawn("actors/t-soldier.xml", 60.0f, 60.0f);
    }

    // The registered behaviour is one object shared by all bullets; what differs per bullet lives
    // in its CVBulletState. The result is null if another class holds the name.
    ActorAICVBullet* Bullet() const { return dynamic_cast<ActorAICVBullet*>(ActorAI::FindByName("CVBullet")); }

    // A bullet at (x, y) flying along +x at the speed, owned by the shooter.
    Actor* Fire(float x, float y, float speed, float range = 2000.0f) {
        // Sets speed, range and owner after the spawn and leaves the bullet state as spawned, so a
        // test changes State(b) before the first Update. The owner matters: without a living
        // shooter a bullet neither splits nor explodes.
        Actor* b = Spawn("actors/t-cvbullet.xml", x, y);
        if (!b) return nullptr;
        b->velocity[0] = speed;
        b->flightRange = range;
        b->ownerHandle.Set(shooter);
        return b;
    }

    static CVBulletState* State(Actor* actor) { return ActorAIState::AsBulletState(actor->aiState); }

    // Moves the actor without a stage step. The launch point stays where it was, so the move
    // counts as distance flown; the world matrix is rebuilt by hand because the position is
    // written directly.
    static void MoveTo(Actor* actor, float x, float y) {
        actor->transform.node.position[0] = x;
        actor->transform.node.position[1] = y;
        actor->transform.node.UpdateWorldMatrix();
    }

    // Looks for the action by id in the actor's own queue. It shows what a direct Update asked
    // for, before the action has been carried out.
    static bool SelfDestructQueued(Actor* actor) {
        uint16_t id = GetActorActionId("self_destruct");
        for (int i = 0; i < actor->controls.actionQueue.Count(); ++i)
            if (actor->controls.actionQueue[i].actionId == id) return true;
        return false;
    }

    // Every living actor of the type except the one given.
    std::vector<Actor*> OfType(const ActorType* type, const Actor* except = nullptr) const {
        std::vector<Actor*> found;
        for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
            Actor* a = static_cast<Actor*>(stage->GetActorByIndex(i));
            // A bullet that has only queued its self-destruct still counts as living, so tests
            // that count split children pass the parent as the exception.
            if (a->type == type && a != except && a->lifeState != 2) found.push_back(a);
        }
        return found;
    }

    // Takes a handle because the stage may have removed the actor, after which a raw pointer could
    // not be read. An actor still on the stage in life state 2 counts as dead too.
    static bool Dead(const ActorHandle& handle) {
        Actor* a = handle.Get();
        return !a || a->lifeState == 2;
    }

    // Marks each actor as just seen and awake before the update, so that none is left out for
    // being off screen.
    void Step() {
        for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
            Actor* actor = static_cast<Actor*>(stage->GetActorByIndex(i));
            actor->lastVisibleTime = (int32_t)stage->GetTime();
            actor->awake = true;
        }
        stage->Update(kStep);
    }

    Actor* shooter = nullptr;
};

TEST_F(BulletWorld, RegisteredAsTheGameBulletWithProjectileFlags) {
    // The factory makes a new instance that the test has to delete, unlike the registered one that
    // Bullet() returns.
    ActorAI* ai = CreateBehaviourAI("CVBullet");
    ASSERT_NE(dynamic_cast<ActorAICVBullet*>(ai), nullptr);
    delete ai;
    Actor* b = Fire(300.0f, 300.0f, 600.0f);
    ASSERT_NE(b, nullptr);
    // 17 is 16 + 1, so masking and comparing with the same number demands both bits; a plain test
    // for non-zero would pass with one.
    EXPECT_EQ(b->flags & 17u, 17u);
    ASSERT_NE(State(b), nullptr);
    EXPECT_TRUE(b->awake);
    EXPECT_TRUE(Bullet()->ShouldStayAwake(b, 0.0f));
}

// ---- Range ----

class BulletRange : public BulletWorld, public ::testing::WithParamInterface<float> {};

// At 600 the bullet is seen at x 100, 120 and so on; at 300 it has flown its 200 units and that
// step must kill it. At 1500 it gets there after four steps of 50.
TEST_P(BulletRange, KilledInTheStepThatFirstFindsItPastItsRange) {
    const float speed = GetParam();
    Actor* b = Fire(100.0f, 480.0f, speed, 200.0f);
    ASSERT_NE(b, nullptr);
    ActorHandle handle(b);
    bool killed = false;
    for (int i = 0; i < 60 && !killed; ++i) {
        float seen = handle.Get()->transform.node.position[0];
        Step();
        killed = Dead(handle);
        // Comparing on every step catches a kill that comes too early as well as one that comes
        // too late. The position is read before the step, because the range is judged from where
        // the step finds the bullet.
        EXPECT_EQ(killed, seen - 100.0f >= 200.0f) << "step " << i << " at x " << seen;
    }
    EXPECT_TRUE(killed);
}

INSTANTIATE_TEST_SUITE_P(Speeds, BulletRange, ::testing::Values(600.0f, 1000.0f, 1500.0f),
                         [](const ::testing::TestParamInfo<float>& info) {
                             return "Speed" + std::to_string((int)info.param);
                         });

TEST_F(BulletWorld, PlainBulletDiesAtItsRangeThroughSelfDestruct) {
    // A separate instance of the plain behaviour is run by hand on the spawned bullet, so the
    // stage takes no part and both positions are exact.
    ActorAIBullet plain;
    Actor* b = Fire(100.0f, 480.0f, 600.0f, 200.0f);
    ASSERT_NE(b, nullptr);
    // 199 units from the launch is still within the range of 200; at x 300 the distance equals the
    // range, and that already ends the flight.
    MoveTo(b, 299.0f, 480.0f);
    plain.Update(b, &b->controls, kStep);
    EXPECT_FALSE(SelfDestructQueued(b));
    MoveTo(b, 300.0f, 480.0f);
    plain.Update(b, &b->controls, kStep);
    ASSERT_TRUE(SelfDestructQueued(b));
    // An action with another id must leave the bullet alive. The queued self_destruct then kills
    // it within the call, without waiting for a stage step.
    ActorActionEvent other = {};
    other.actionId = GetActorActionId("fire");
    plain.OnAction(b, &other, kStep);
    EXPECT_NE(b->lifeState, 2);
    plain.OnAction(b, &b->controls.actionQueue[0], kStep);
    EXPECT_EQ(b->lifeState, 2);
}

TEST_F(BulletWorld, NonFiniteRangeStillEndsTheFlight) {
    // Comparisons with NaN are false, so a bare "distance >= range" would never end this flight.
    // The very first update has to queue the end.
    Actor* b = Fire(100.0f, 480.0f, 600.0f, std::numeric_limits<float>::quiet_NaN());
    ASSERT_NE(b, nullptr);
    Bullet()->Update(b, &b->controls, kStep);
    EXPECT_TRUE(SelfDestructQueued(b));
}

TEST_F(BulletWorld, BouncesOnceOffAStaticCrateAndCountsItsRangeFromThere) {
    Spawn("actors/t-crate.xml", 420.0f, 480.0f);
    Actor* b = Fire(200.0f, 480.0f, 600.0f, 300.0f);
    ASSERT_NE(b, nullptr);
    State(b)->bouncesLeft = 1;
    ActorHandle handle(b);
    float lastX = 0.0f;
    bool bounced = false;
    for (int i = 0; i < 90 && !Dead(handle); ++i) {
        // Read before each step, so after the loop it holds the last position at which the bullet
        // was known to be alive.
        lastX = handle.Get()->transform.node.position[0];
        Step();
        if (!Dead(handle) && handle.Get()->velocity[0] < 0.0f) bounced = true;
    }
    ASSERT_TRUE(bounced);
    EXPECT_TRUE(Dead(handle));
    // Counted from the original launch the bullet would fly to x -100; from the bounce (x ~ 396) it
    // ends within a step past x 96.
    EXPECT_LE(lastX, 100.0f);
    // The crate's face is at 400 and the bullet's radius is 4, hence the bounce at 396 and the
    // range end at 396 - 300 = 96. A step covers 20 units, so the last position seen lies between
    // 75 and 100.
    EXPECT_GE(lastX, 96.0f - 600.0f * kStep - 1.0f);
}

TEST_F(BulletWorld, TheNextStaticActorStopsItOnceTheBounceIsUsed) {
    // The bullet starts between two crates, bounces off the one at 420 and flies back to the one
    // at 100. The range of 2000 is far longer than this path, so running out of range cannot be
    // what ends it.
    Actor* near = Spawn("actors/t-crate.xml", 420.0f, 480.0f);
    Spawn("actors/t-crate.xml", 100.0f, 480.0f);
    Actor* b = Fire(250.0f, 480.0f, 600.0f, 2000.0f);
    ASSERT_NE(b, nullptr);
    State(b)->bouncesLeft = 1;
    ActorHandle handle(b);
    float lastX = 0.0f;
    for (int i = 0; i < 90 && !Dead(handle); ++i) {
        lastX = handle.Get()->transform.node.position[0];
        Step();
    }
    EXPECT_TRUE(Dead(handle));
    EXPECT_LT(lastX, 200.0f);  // stopped at the far crate after the bounce
    EXPECT_FALSE(Bullet()->ShouldBounceOff(b, near, nullptr));
}

// ---- Split ----

struct SplitCase {
    // Offsets are measured across the flight path and listed in rising order; share is the part of
    // the parent's damage that each child gets.
    int count;
    std::vector<float> offsets;
    float share;
};

class BulletSplit : public BulletWorld, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(BulletSplit, ChildrenAcrossThePathWithTheirShareOfDamage) {
    const SplitCase& c = GetParam();
    Actor* b = Fire(100.0f, 300.0f, 600.0f);
    ASSERT_NE(b, nullptr);
    State(b)->bulletSplitCount = c.count;
    State(b)->damageMultiplier = 1.5f;
    State(b)->pierceActors = 1;
    // Launched at x 100, the bullet has flown 129 units here and must stay whole; at 231 it has
    // flown 131 and must split.
    MoveTo(b, 229.0f, 300.0f);
    Bullet()->Update(b, &b->controls, kStep);
    EXPECT_TRUE(OfType(b->type, b).empty()) << "no split before 130 units";
    EXPECT_FALSE(SelfDestructQueued(b));
    MoveTo(b, 231.0f, 300.0f);
    Bullet()->Update(b, &b->controls, kStep);
    EXPECT_TRUE(SelfDestructQueued(b));
    // The parent is still on the stage with its self-destruct queued, so it is left out of the
    // count.
    std::vector<Actor*> children = OfType(b->type, b);
    ASSERT_EQ(children.size(), c.offsets.size());
    std::vector<float> offsets;
    for (Actor* child : children) {
        offsets.push_back(child->transform.node.position[1] - 300.0f);
        EXPECT_NEAR(child->transform.node.position[0], 231.0f, 1e-3f);
        // The children together carry 1.3 times the parent's damage: two get 6.5 each from 10,
        // three get about 4.33 each, and a single one gets 13.
        EXPECT_NEAR(child->parameters.damage, 10.0f * c.share, 1e-3f);
        float speed = std::hypot(child->velocity[0], child->velocity[1]);
        EXPECT_NEAR(speed, 600.0f, 1e-2f);
        // Children may turn by up to 0.3 radians from the path, but they keep the parent's full
        // speed.
        EXPECT_LE(std::fabs(std::atan2(child->velocity[1], child->velocity[0])), 0.3f + 1e-5f);
        EXPECT_EQ(child->ownerHandle.Get(), shooter);
        EXPECT_FLOAT_EQ(State(child)->damageMultiplier, 1.5f);
        EXPECT_EQ(State(child)->pierceActors, 1);
        // The split count is the one setting that is not handed down, so a child cannot split in
        // its turn.
        EXPECT_EQ(State(child)->bulletSplitCount, 0);
        EXPECT_FLOAT_EQ(child->flightRange, b->flightRange);
    }
    // The order in which the stage lists the children is not part of the rule, so both sides are
    // compared sorted.
    std::sort(offsets.begin(), offsets.end());
    for (size_t i = 0; i < offsets.size(); ++i) EXPECT_NEAR(offsets[i], c.offsets[i], 1e-3f);
}

// Offsets start at -2 and go up in steps of 4, so three children sit at -2, 2 and 6 and are not
// centred on the path.
INSTANTIATE_TEST_SUITE_P(Counts, BulletSplit,
                         ::testing::Values(SplitCase{2, {-2.0f, 2.0f}, 0.65f},
                                           SplitCase{3, {-2.0f, 2.0f, 6.0f}, 1.3f / 3.0f}, SplitCase{1, {-2.0f}, 1.3f}),
                         [](const ::testing::TestParamInfo<SplitCase>& info) {
                             return "Split" + std::to_string(info.param.count);
                         });

struct NoSplitCase {
    const char* name;
    bool seeking;
    bool ownerGone;
};

class BulletNoSplit : public BulletWorld, public ::testing::WithParamInterface<NoSplitCase> {};

TEST_P(BulletNoSplit, SeekersAndOrphansMakeNoChildren) {
    const NoSplitCase& c = GetParam();
    Actor* b = Fire(100.0f, 300.0f, 600.0f);
    ASSERT_NE(b, nullptr);
    // With this count and 140 units flown, an ordinary bullet would split. Seeking, or having a
    // dead owner, is the only thing that differs in each case.
    State(b)->bulletSplitCount = 2;
    State(b)->homing = c.seeking ? 1 : 0;
    if (c.ownerGone) stage->KillActor(shooter);
    MoveTo(b, 240.0f, 300.0f);
    Bullet()->Update(b, &b->controls, kStep);
    EXPECT_TRUE(OfType(b->type, b).empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, BulletNoSplit,
                         ::testing::Values(NoSplitCase{"seeking", true, false}, NoSplitCase{"orphan", false, true}),
                         [](const ::testing::TestParamInfo<NoSplitCase>& info) { return info.param.name; });

TEST_F(BulletWorld, ChildrenNeverSplitAgainAndHugeCountsAreClamped) {
    Actor* b = Fire(100.0f, 300.0f, 600.0f);
    ASSERT_NE(b, nullptr);
    // Without an upper limit this state would ask for 100000 actors in one update.
    State(b)->bulletSplitCount = 100000;
    MoveTo(b, 240.0f, 300.0f);
    Bullet()->Update(b, &b->controls, kStep);
    std::vector<Actor*> children = OfType(b->type, b);
    EXPECT_EQ((int)children.size(), CVBulletState::kMaxSplitCount);
    // Ten steps at 600 are 200 units, well past the 130 at which a split is due, so children able
    // to split would have raised the count by now.
    for (int i = 0; i < 10; ++i) Step();
    EXPECT_LE((int)OfType(b->type).size(), CVBulletState::kMaxSplitCount);
}

// ---- Piercing ----

enum Target {
    // The values index the table of type paths in the test, so both must keep the same order.
    // TARGET_DEAD reuses the 50 hit point type and TARGET_INDESTRUCTIBLE the 500 one; the test
    // changes them after the spawn.
    TARGET_WALL,
    TARGET_50,
    TARGET_DEAD,
    TARGET_500,
    TARGET_INDESTRUCTIBLE,
    TARGET_ARMOURED,
    TARGET_HATCH,
    TARGET_TURRET
};

// Holds the bullet's settings, the target and the expected result. pierceCount is what the bullet
// has already pierced before this hit, and the factors apply to the launch values of 10 damage and
// 600 speed.
struct PierceCase {
    const char* name;
    int damageType;
    bool pierceWalls;
    bool pierceActors;
    int pierceCount;
    Target target;
    bool fliesOn;
    float damageFactor;  // of 10
    float speedFactor;
    bool targetDestroyed;
};

class BulletPierce : public BulletWorld, public ::testing::WithParamInterface<PierceCase> {};

TEST_P(BulletPierce, FollowsTheRulesInOrder) {
    const PierceCase& c = GetParam();
    const char* types[] = {"actors/t-wall.xml",      "actors/t-target50.xml",       "actors/t-target50.xml",
                           "actors/t-target500.xml", "actors/t-target500.xml",      "actors/t-armoured.xml",
                           "actors/wall-hatch.xml",  "actors/enemy-wall-turret.xml"};
    Actor* target = Spawn(types[c.target], 400.0f, 300.0f);
    ASSERT_NE(target, nullptr);
    if (c.target == TARGET_DEAD) target->hitPoints = 0.0f;
    if (c.target == TARGET_INDESTRUCTIBLE) target->flags |= ACTOR_FLAG_INDESTRUCTIBLE;
    Actor* b = Fire(300.0f, 300.0f, 600.0f);
    ASSERT_NE(b, nullptr);
    CVBulletState* s = State(b);
    s->damageType = c.damageType;
    s->pierceWalls = c.pierceWalls;
    s->pierceActors = c.pierceActors;
    s->pierceCount = c.pierceCount;
    ActorHandle targetHandle(target);
    // The hit is reported by hand, so the two need not touch. True means that the bullet flies on;
    // false means that it stops.
    EXPECT_EQ(Bullet()->OnHitActor(b, target), c.fliesOn);
    EXPECT_NEAR(b->parameters.damage, 10.0f * c.damageFactor, 1e-4f);
    EXPECT_NEAR(b->velocity[0], 600.0f * c.speedFactor, 1e-3f);
    if (c.fliesOn) {
        EXPECT_EQ(s->lastPiercedActor.Get(), targetHandle.Get());
    }
    // The hit may have removed the target, so it is looked up again through the handle. A target
    // that was dead from the start counts as destroyed whatever the bullet did.
    Actor* t = targetHandle.Get();
    EXPECT_EQ(!t || !(t->hitPoints > 0.0f), c.targetDestroyed || c.target == TARGET_DEAD);
}

const int kLead = DAMAGE_PROJECTILE_LEAD, kLaser = DAMAGE_PROJECTILE_LASER, kPlain = DAMAGE_PROJECTILE;

// A stopped bullet keeps its damage and speed. Lead crosses one wall and leaves with 6 damage at
// speed 210. Laser passes through dead targets at counts 0 to 2 and stops at 3, each pass leaving
// 0.6 of the damage. Other piercing leaves 0.8. The indestructible, armoured, hatch and turret
// cases set both pierce flags, which shows that these stops come before the flags.
INSTANTIATE_TEST_SUITE_P(
    Rules, BulletPierce,
    ::testing::Values(
        PierceCase{"LeadCrossesTheFirstWall", kLead, true, false, 0, TARGET_WALL, true, 0.6f, 0.35f, false},
        PierceCase{"LeadStopsAtTheSecondWall", kLead, true, false, 1, TARGET_WALL, false, 1.0f, 1.0f, false},
        PierceCase{"LeadWithoutPierceWallsStops", kLead, false, false, 0, TARGET_WALL, false, 1.0f, 1.0f, false},
        PierceCase{"LaserThroughAKill", kLaser, false, false, 0, TARGET_DEAD, true, 0.6f, 1.0f, false},
        PierceCase{"LaserThroughTheThirdKill", kLaser, false, false, 2, TARGET_DEAD, true, 0.6f, 1.0f, false},
        PierceCase{"LaserStopsAtTheFourthKill", kLaser, false, false, 3, TARGET_DEAD, false, 1.0f, 1.0f, false},
        PierceCase{"LaserStopsAtASurvivor", kLaser, false, false, 0, TARGET_500, false, 1.0f, 1.0f, false},
        PierceCase{"NoPiercingStops", kPlain, false, false, 0, TARGET_500, false, 1.0f, 1.0f, false},
        PierceCase{"PierceActorsFliesOn", kPlain, false, true, 0, TARGET_500, true, 0.8f, 1.0f, false},
        PierceCase{"IndestructibleStops", kPlain, true, true, 0, TARGET_INDESTRUCTIBLE, false, 1.0f, 1.0f, false},
        PierceCase{"ExplosionRequiredStops", kPlain, true, true, 0, TARGET_ARMOURED, false, 1.0f, 1.0f, false},
        PierceCase{"WallHatchStops", kPlain, true, true, 0, TARGET_HATCH, false, 1.0f, 1.0f, false},
        PierceCase{"WallTurretStops", kPlain, true, true, 0, TARGET_TURRET, false, 1.0f, 1.0f, false},
        PierceCase{"WallWithoutPierceWallsStops", kPlain, false, true, 0, TARGET_WALL, false, 1.0f, 1.0f, false},
        PierceCase{"BothFlagsDestroyTheWall", kPlain, true, true, 0, TARGET_WALL, true, 0.8f, 1.0f, true}),
    [](const ::testing::TestParamInfo<PierceCase>& info) { return info.param.name; });

TEST_F(BulletWorld, PiercingNeverTakesTheDamageBelowOne) {
    Actor* b = Fire(300.0f, 300.0f, 600.0f);
    ASSERT_NE(b, nullptr);
    State(b)->pierceActors = 1;
    Actor* target = Spawn("actors/t-target500.xml", 400.0f, 300.0f);
    // Each pierce leaves 0.8 of the damage: ten hits take 10 down to about 1.07, and the eleventh
    // would give 0.86, so from there on the floor of 1 holds. Hitting the same target again is
    // accepted every time.
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(Bullet()->OnHitActor(b, target));
    EXPECT_FLOAT_EQ(b->parameters.damage, 1.0f);
}

TEST_F(BulletWorld, AWallRedirectingItsDamageHasThatActorDestroyed) {
    Actor* wall = Spawn("actors/t-wall.xml", 400.0f, 300.0f);
    Actor* redirect = Spawn("actors/t-target500.xml", 600.0f, 600.0f);
    // Damage meant for the wall goes to the other actor. That one has 500 hit points against a
    // bullet damage of 10, so its fall shows that it is destroyed outright, while the wall itself
    // must stay intact.
    wall->damageRedirect.Set(redirect);
    Actor* b = Fire(300.0f, 300.0f, 600.0f);
    State(b)->pierceActors = 1;
    State(b)->pierceWalls = 1;
    ActorHandle redirectHandle(redirect);
    EXPECT_TRUE(Bullet()->OnHitActor(b, wall));
    EXPECT_GT(wall->hitPoints, 0.0f);
    Actor* r = redirectHandle.Get();
    EXPECT_TRUE(!r || !(r->hitPoints > 0.0f));
}

TEST_F(BulletWorld, AnIndestructibleRedirectStopsTheBullet) {
    Actor* wall = Spawn("actors/t-wall.xml", 400.0f, 300.0f);
    Actor* redirect = Spawn("actors/t-target500.xml", 600.0f, 600.0f);
    // The flag is on the actor that takes the damage and not on the wall, so the bullet must
    // follow the redirect before deciding whether it can pierce.
    redirect->flags |= ACTOR_FLAG_INDESTRUCTIBLE;
    wall->damageRedirect.Set(redirect);
    Actor* b = Fire(300.0f, 300.0f, 600.0f);
    State(b)->pierceActors = 1;
    State(b)->pierceWalls = 1;
    EXPECT_FALSE(Bullet()->OnHitActor(b, wall));
    EXPECT_GT(redirect->hitPoints, 0.0f);
}

// ---- Explosive ----

struct ShrapnelCase {
    float setting;
    int pieces;
};

class BulletShrapnel : public BulletWorld, public ::testing::WithParamInterface<ShrapnelCase> {};

TEST_P(BulletShrapnel, BlastWithClampedShrapnelWhereItStops) {
    game.settings["EXPLOSIVE_BULLET_SHRAPNEL_AMOUNT"] = GetParam().setting;
    Actor* target = Spawn("actors/t-target500.xml", 400.0f, 300.0f);
    Actor* b = Fire(395.0f, 300.0f, 600.0f);
    State(b)->explosive = 1;
    float before = target->hitPoints;
    ActorAICVBullet::Explode(b);
    EXPECT_LT(target->hitPoints, before);
    // Counts living actors of the exact shrapnel type, so neither the bullet nor the target is
    // included.
    EXPECT_EQ((int)OfType(*CindervaleGameServices::GetShrapnelTypeHolder()).size(), GetParam().pieces);
}

// A finite setting is clamped to the range 0 to 64, so 1000 gives 64 and -1 gives 0. Infinity and
// NaN are not clamped but give 15 pieces, so infinity does not end up at the upper limit.
INSTANTIATE_TEST_SUITE_P(Settings, BulletShrapnel,
                         ::testing::Values(ShrapnelCase{15.0f, 15},
                                           ShrapnelCase{std::numeric_limits<float>::infinity(), 15},
                                           ShrapnelCase{1000.0f, 64}, ShrapnelCase{-1.0f, 0},
                                           ShrapnelCase{std::numeric_limits<float>::quiet_NaN(), 15}),
                         [](const ::testing::TestParamInfo<ShrapnelCase>& info) {
                             // Several settings give 15 pieces, so the index is needed to keep the
                             // test names unique.
                             return "Case" + std::to_string(info.index) + "Gives" + std::to_string(info.param.pieces);
                         });

TEST_F(BulletWorld, ExplosiveBulletOfAGoneShooterStopsWithoutBlast) {
    Actor* target = Spawn("actors/t-target500.xml", 400.0f, 300.0f);
    Actor* b = Fire(395.0f, 300.0f, 600.0f);
    State(b)->explosive = 1;
    stage->DeleteStageObject(shooter);
    // Counted after the shooter has been deleted, so the comparison covers only effects started by
    // the hit.
    int effects = ParticleEffectLibrary::GetSpawnCount();
    EXPECT_FALSE(Bullet()->OnHitActor(b, target));
    EXPECT_FLOAT_EQ(target->hitPoints, 500.0f);
    EXPECT_TRUE(OfType(*CindervaleGameServices::GetShrapnelTypeHolder()).empty());
    EXPECT_EQ(ParticleEffectLibrary::GetSpawnCount(), effects);
}

TEST_F(BulletWorld, TheBlastIsTenUnitsBackAlongTheFlight) {
    // Without shrapnel the blast alone can hurt the targets, and its radius of 5 is small enough
    // to tell the two possible centres apart.
    game.settings["EXPLOSIVE_BULLET_SHRAPNEL_AMOUNT"] = 0.0f;
    game.settings["EXPLOSIVE_BULLET_RADIUS"] = 5.0f;
    // Small targets (bounds of 16) 2 behind the blast point and 20 ahead of the bullet: a blast at
    // the bullet itself would reach the second.
    Actor* behind = Spawn("actors/t-point.xml", 423.0f, 300.0f);
    // The blast belongs at 435 - 10 = 425. This target is then 30 units away and, even with bounds
    // of 16, stays 14 outside the centre; from the bullet's own position the gap would be 4,
    // within the radius.
    Actor* ahead = Spawn("actors/t-point.xml", 455.0f, 300.0f);
    Actor* b = Fire(435.0f, 300.0f, 600.0f);
    State(b)->explosive = 1;
    ActorAICVBullet::Explode(b);
    EXPECT_LT(behind->hitPoints, 500.0f);
    EXPECT_FLOAT_EQ(ahead->hitPoints, 500.0f);
}

TEST_F(BulletWorld, NonExplosiveBulletDoesNotExplode) {
    Actor* target = Spawn("actors/t-target500.xml", 400.0f, 300.0f);
    Actor* b = Fire(395.0f, 300.0f, 600.0f);
    // The explosive mark is left unset, so a direct call must return without touching the target.
    ActorAICVBullet::Explode(b);
    EXPECT_FLOAT_EQ(target->hitPoints, 500.0f);
}

// ---- Trail ----

TEST_F(BulletWorld, TrailEveryFiftyUnitsIsEverySecondStepAt800) {
    static char fakeEffect;
    Actor* b = Fire(100.0f, 300.0f, 800.0f);
    CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(b);
    ASSERT_NE(attributes, nullptr);
    attributes->bullet_trail_effect = reinterpret_cast<ParticleEffect*>(&fakeEffect);
    attributes->bullet_trail_interval = 50.0f;
    std::vector<int> spawnedAt;
    // A step covers 26.7 units, so one is too short for the interval of 50 and two, 53.3, are
    // enough. The bullet is moved after its update, so the first puff comes at the launch point,
    // on step 0.
    for (int i = 0; i < 12; ++i) {
        int before = ParticleEffectLibrary::GetSpawnCount();
        Bullet()->Update(b, &b->controls, kStep);
        if (ParticleEffectLibrary::GetSpawnCount() > before) spawnedAt.push_back(i);
        MoveTo(b, b->transform.node.position[0] + 800.0f * kStep, 300.0f);
    }
    EXPECT_EQ(spawnedAt, (std::vector<int>{0, 2, 4, 6, 8, 10}));
    // The pointer is cleared before the fixture is torn down, because nothing may use that address
    // as a real effect.
    attributes->bullet_trail_effect = nullptr;
}

// ---- Bad input ----

struct BadCase {
    const char* name;
    float value;
};

class BulletBadInput : public BulletWorld, public ::testing::WithParamInterface<BadCase> {};

// Broken numbers in the velocity, range, damage or trail interval never keep a bullet flying for
// ever nor give a non-finite damage after a pierce.
TEST_P(BulletBadInput, EveryFlightEndsAndDamageStaysFinite) {
    static char fakeEffect;
    const float v = GetParam().value;
    // One field is broken per pass: velocity, range, damage, then trail interval. The others keep
    // good values, so a failure points to a single cause, and the field number is printed with it.
    for (int field = 0; field < 4; ++field) {
        Actor* b = Fire(300.0f, 300.0f, 600.0f, 200.0f);
        ASSERT_NE(b, nullptr);
        CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(b);
        attributes->bullet_trail_effect = reinterpret_cast<ParticleEffect*>(&fakeEffect);
        State(b)->pierceActors = 1;
        if (field == 0) b->velocity[0] = v;
        if (field == 1) b->flightRange = v;
        if (field == 2) b->parameters.damage = v;
        if (field == 3) attributes->bullet_trail_interval = v;
        // Stands far from the flight path. The hit below is made by hand, so that the damage goes
        // through the piercing rule before the flight begins.
        Actor* target = Spawn("actors/t-target500.xml", 700.0f, 700.0f);
        Bullet()->OnHitActor(b, target);
        EXPECT_TRUE(std::isfinite(b->parameters.damage) || field == 2) << field;
        // NaN fails this comparison as well, so a NaN damage must have become a real number of at
        // least 1. An infinite damage may stay infinite, which is why field 2 is excused from the
        // check above.
        EXPECT_GE(b->parameters.damage, 1.0f) << field;
        ActorHandle handle(b);
        // 120 steps are four seconds, while a sound bullet with this range ends after about eleven
        // steps. At a speed of -1 it covers only 4 units in that time, hence the exception below.
        for (int i = 0; i < 120 && !Dead(handle); ++i) Step();
        Actor* alive = handle.Get();
        // A speed of -1 is a slow flight back, not a broken one.
        EXPECT_TRUE(Dead(handle) || (field == 0 && v == -1.0f))
            << "field " << field << " x " << (alive ? alive->transform.node.position[0] : 0.0f) << " v "
            << (alive ? alive->velocity[0] : 0.0f);
        // The attributes are reached through the bullet, so they are touched only while the handle
        // still finds it.
        if (alive) attributes->bullet_trail_effect = nullptr;
        if (Actor* a = handle.Get()) stage->DeleteStageObject(a);
        stage->DeleteStageObject(target);
    }
}

INSTANTIATE_TEST_SUITE_P(Values, BulletBadInput,
                         ::testing::Values(BadCase{"NaN", std::numeric_limits<float>::quiet_NaN()},
                                           BadCase{"MinusOne", -1.0f},
                                           BadCase{"Huge", std::numeric_limits<float>::max()},
                                           BadCase{"Infinite", std::numeric_limits<float>::infinity()}),
                         [](const ::testing::TestParamInfo<BadCase>& info) { return info.param.name; });

TEST_F(BulletWorld, TeslaBulletsKeepFlyingWithTheirArcsAndReportAMissingArcTypeAtMostOnce) {
    LogCapture log;
    for (int i = 0; i < 3; ++i) {
        Actor* b = Fire(300.0f, 300.0f + 40.0f * i, 600.0f, 200.0f);
        ASSERT_NE(b, nullptr);
        CindervaleActorAttributesData::Of(b)->max_tesla_attack_targets = 3;
        // The three calls follow the order of a bullet's life: flying, dying, removed. They are
        // made by hand, so the bullet is still there to be asked whether its flight was ended.
        Bullet()->Update(b, &b->controls, kStep);
        Bullet()->UpdateDying(b, kStep);
        Bullet()->OnRemoved(b);
        EXPECT_FALSE(SelfDestructQueued(b));
    }
    // The capture spans all three bullets, so a report repeated for each would count 3. None at
    // all is also accepted.
    EXPECT_LE(log.Count("shock arcs"), 1);
}

// ---- The shipped test types ----

TEST_F(BulletWorld, ShippedTestBulletHitsTheFiftyHitPointTarget) {
    Actor* target = Spawn("actors/test/target-50.xml", 400.0f, 300.0f);
    Actor* b = Spawn("actors/test/bullet.xml", 200.0f, 300.0f);
    ASSERT_NE(target, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(dynamic_cast<ActorAICVBullet*>(b->parameters.ai), nullptr);
    // This bullet comes from its own type file and not from Fire, so speed, range, damage and
    // owner are set here.
    b->velocity[0] = 900.0f;
    b->flightRange = 1000.0f;
    b->parameters.damage = 20.0f;
    b->ownerHandle.Set(shooter);
    ActorHandle handle(b);
    // At 30 units a step the target, 200 units away, is reached in about seven steps. Twenty steps
    // are at most 600 units, less than the range of 1000, so the bullet's death means a hit.
    for (int i = 0; i < 20 && !Dead(handle); ++i) Step();
    EXPECT_TRUE(Dead(handle));
    EXPECT_LT(target->hitPoints, 50.0f);
}

TEST_F(BulletWorld, ShippedTrailBulletNamesItsEffectAndInterval) {
    Actor* b = Spawn("actors/test/bullet-trail.xml", 200.0f, 300.0f);
    ASSERT_NE(b, nullptr);
    CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(b);
    ASSERT_NE(attributes, nullptr);
    EXPECT_FLOAT_EQ(attributes->bullet_trail_interval, 50.0f);
    Actor* lead = Spawn("actors/test/lead.xml", 200.0f, 300.0f);
    ASSERT_NE(lead, nullptr);
    EXPECT_TRUE(CindervaleActorAttributesData::Of(lead)->pierce_walls);
}

// ---- Commands ----

TEST_F(BulletWorld, DamageMultiplierCommandIgnoresWhatIsNoFiniteNumber) {
    Actor* b = Fire(100.0f, 300.0f, 800.0f);
    CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(b);
    ASSERT_NE(attributes, nullptr);
    attributes->explosion_damage = 10.0f;
    // These are words for non-finite values, text that is no number, an empty text, and 1e39,
    // which is a valid number but larger than a float can hold. Each must be refused and leave the
    // damage at 10.
    for (const char* bad : {"nan", "inf", "-inf", "abc", "", "1e39"})
        EXPECT_FALSE(ActorAICVBullet::ApplyDamageMultiplierCommand(b, bad)) << bad;
    EXPECT_FLOAT_EQ(attributes->explosion_damage, 10.0f);
    EXPECT_TRUE(ActorAICVBullet::ApplyDamageMultiplierCommand(b, "2"));
    // The command multiplies the present value and not the one first loaded, so two calls with 2
    // turn 10 into 40.
    EXPECT_TRUE(ActorAICVBullet::ApplyDamageMultiplierCommand(b, "2"));
    EXPECT_FLOAT_EQ(attributes->explosion_damage, 40.0f);
}

}  // namespace
