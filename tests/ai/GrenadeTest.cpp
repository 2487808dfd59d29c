/*
 * Checks the grenade and explosive bolt AIs: their fuses, what sets them off early and what they
 * do to those around them. The fixture writes one actor type per AI, Throw places an actor of it,
 * and StepsUntilDie calls its update until it asks to be destroyed, so the expected results are
 * step numbers. The stage itself is not updated, so nothing flies or falls: velocities are set by
 * hand and contacts are reported through Touch. The fuse lives in the actor's bullet state in
 * milliseconds, while the "set_fuse" command takes seconds. The last test loads the shipped types
 * and weapons instead of the written ones.
 */
#include <cmath>
#include <cstring>
#include <string>

#include "HumanoidTestSupport.h"
#include "actors/ActorCollision.h"
#include "actors/CindervaleAIState.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/WeaponType.h"
#include "ai/ActorAIGrenade.h"
#include "ai/BehaviourAIs.h"
#include "stage/KeyValueStore.h"

namespace {

// Fuses come out as whole steps: 1400 ms is 42 steps and 1500 ms is 45.
const float kStep = 1.0f / 30.0f;

class Grenades : public HumanoidWorld {
protected:
    void SetUp() override {
        HumanoidWorld::SetUp();
        const std::string body =
            "renderer=\"Default\" additional_flags=\"AFFECTED_BY_GRAVITY\" friend_group=\"ENVIRONMENT\" "
            "hit_points=\"1\" mass=\"0.4\"";
        const std::string collider = "generation_method=\"MANUAL\" type=\"SPHERE\" sphere_radius=\"6\"";
        const std::string custom = "explosion_damage=\"100\" explosion_range=\"150\" stun_length=\"2\"";
        // One file per AI, named after it so that Throw can build the path. The five share body
        // and attributes, so a difference in behaviour comes from the AI class.
        for (const char* ai : {"StunGrenade", "FlameGrenade", "GasGrenade", "LauncherGrenade", "ExplosiveBolt"})
            WriteType(std::string("actors/g-") + ai + ".xml", std::string("ai=\"") + ai + "\" " + body, collider,
                      custom);
        // A humanoid on the players' side, used to show that a stun spares friends of the players.
        WriteType("actors/t-ally.xml",
                  "ai=\"Humanoid\" renderer=\"Default\" additional_flags=\"FRIEND_OR_FOE,SOLID\" "
                  "friend_group=\"PLAYER_FRIENDS\" hit_points=\"100\" mass=\"1\"",
                  "type=\"CYLINDER\" cylinder_radius=\"20\" cylinder_min_z=\"-80\" cylinder_max_z=\"0\"");
    }
    Actor* Throw(const char* ai, float x = 300.0f, float y = 300.0f) {
        Actor* grenade = Spawn(std::string("actors/g-") + ai + ".xml", x, y);
        EXPECT_NE(grenade, nullptr) << ai;
        return grenade;
    }
    static CVBulletState* State(Actor* actor) { return ActorAIState::AsBulletState(actor->aiState); }
    // Steps of 1/30 s on the grenade's own update until it sets its die flag; 0 when it did not
    // within the limit.
    static int StepsUntilDie(Actor* actor, int limit) {
        // Steps count from 1, which leaves 0 free to mean that the limit was reached. The bits are
        // cleared before each update so that an old request is not taken for a new one.
        for (int step = 1; step <= limit; ++step) {
            actor->controls.actionBits = 0;
            actor->parameters.ai->Update(actor, &actor->controls, kStep);
            if (actor->controls.actionBits & ACTOR_ACTION_SELF_DESTRUCT) return step;
        }
        return 0;
    }
    static void Touch(Actor* actor, Actor* other) {
        // Only the two actors are filled in and the rest is zero. The handler is called directly,
        // so the two need not be near each other for a contact.
        ActorCollision contact{};
        contact.mover = actor;
        contact.other = other;
        actor->parameters.ai->OnCollision(actor, &contact);
    }
};

// The name is checked besides the class, because dynamic_cast also accepts a class derived from
// the one asked for.
TEST_F(Grenades, TheTableMakesEachClassUnderItsName) {
    struct Row {
        const char* name;
        bool (*is)(ActorAI*);
    } rows[] = {
        {"Grenade", [](ActorAI* a) { return dynamic_cast<ActorAIGrenade*>(a) != nullptr; }},
        {"StunGrenade", [](ActorAI* a) { return dynamic_cast<ActorAIStunGrenade*>(a) != nullptr; }},
        {"FlameGrenade", [](ActorAI* a) { return dynamic_cast<ActorAIFlameGrenade*>(a) != nullptr; }},
        {"GasGrenade", [](ActorAI* a) { return dynamic_cast<ActorAIGasGrenade*>(a) != nullptr; }},
        {"LauncherGrenade", [](ActorAI* a) { return dynamic_cast<ActorAILauncherGrenade*>(a) != nullptr; }},
        {"ExplosiveBolt", [](ActorAI* a) { return dynamic_cast<ActorAIBolt*>(a) != nullptr; }},
    };
    for (const Row& row : rows) {
        ActorAI* ai = CreateBehaviourAI(row.name);
        ASSERT_NE(ai, nullptr) << row.name;
        EXPECT_STREQ(ai->name.Get(), row.name);
        EXPECT_TRUE(row.is(ai)) << row.name;
        delete ai;
    }
}

TEST_F(Grenades, GrenadesAreSolidHeavyFallersAndTheBoltOnlySolid) {
    Actor* gas = Throw("GasGrenade");
    Actor* bolt = Throw("ExplosiveBolt");
    EXPECT_EQ(gas->flags & ACTOR_FLAG_PROJECTILE, 0u);
    // The written type files name only AFFECTED_BY_GRAVITY, so SOLID has to be added while the
    // actor is made.
    EXPECT_TRUE(gas->flags & ACTOR_FLAG_SOLID);
    EXPECT_TRUE(gas->flags & ACTOR_FLAG_AFFECTED_BY_GRAVITY);
    // The default fuses, in milliseconds; the bolt's is 100 ms longer, three steps.
    EXPECT_EQ(State(gas)->fuseTime, 1400);
    EXPECT_EQ(State(bolt)->fuseTime, 1500);
    EXPECT_TRUE(bolt->flags & ACTOR_FLAG_SOLID);
}

// The shipped grenade type is no projectile: the collision pass must treat it as a body.
TEST_F(Grenades, TheShippedGrenadeTypeIsNoProjectile) {
    ActorType* type = ActorType::Get("actors/grenade.xml", 1);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->parameters.flags & ACTOR_FLAG_PROJECTILE, 0u);
}

struct FuseCase {
    const char* value;  // null: no "set_fuse"
    int dieStep;        // at dt 1/30
};

class GrenadeFuse : public Grenades, public ::testing::WithParamInterface<FuseCase> {};

// The grenade is alone on the stage, so the launcher grenade has nobody near to set it off early
// and its fuse decides as for the others. The bolt is left out because its fuse does not burn in
// flight. The step is the fuse divided by 1/30 s: 0.5 s gives 15 and 2 s gives 60.
TEST_P(GrenadeFuse, GoesOffAtTheStepTheFuseIsSpent) {
    const FuseCase& c = GetParam();
    for (const char* ai : {"GasGrenade", "FlameGrenade", "StunGrenade", "LauncherGrenade"}) {
        Actor* grenade = Throw(ai, 300.0f, 900.0f);
        if (c.value) grenade->parameters.ai->OnCommand(grenade, "set_fuse", c.value);
        EXPECT_EQ(StepsUntilDie(grenade, 400), c.dieStep) << ai << " " << (c.value ? c.value : "(none)");
        // Removed before the next kind is thrown to the same place.
        stage->KillActor(grenade);
    }
}

// Broken values keep the fuse (1400 ms: step 42); a negative one goes off at the first step.
INSTANTIATE_TEST_SUITE_P(Values, GrenadeFuse,
                         ::testing::Values(FuseCase{nullptr, 42}, FuseCase{"0.5", 15}, FuseCase{"2", 60},
                                           FuseCase{"nan", 42}, FuseCase{"1e10", 42}, FuseCase{"inf", 42},
                                           FuseCase{"3601", 42}, FuseCase{"abc", 42}, FuseCase{"0.5x", 42},
                                           FuseCase{"", 42}, FuseCase{"-5", 1}, FuseCase{"0", 1}),
                         [](const ::testing::TestParamInfo<FuseCase>& info) {
                             // Test names may hold only letters, digits and underscores, so values
                             // such as "0.5" or "-5" cannot be used and the index stands in for
                             // them.
                             return "Case" + std::to_string(info.index);
                         });

// The text is in seconds and the result in milliseconds; one hour is still accepted, while 3601 s
// is refused in the cases above. Spaces around the number are allowed. On failure the output is
// left alone, which is how a broken command keeps the old fuse: ms still holds 250 after the two
// refusals.
TEST_F(Grenades, TheFuseParserReportsOnceAndAcceptsAnHour) {
    int ms = -1;
    EXPECT_TRUE(ActorAIGrenade::ParseFuse("3600", &ms));
    EXPECT_EQ(ms, 3600000);
    EXPECT_TRUE(ActorAIGrenade::ParseFuse(" 0.25 ", &ms));
    EXPECT_EQ(ms, 250);
    EXPECT_FALSE(ActorAIGrenade::ParseFuse(nullptr, &ms));
    EXPECT_FALSE(ActorAIGrenade::ParseFuse("-nan", &ms));
    EXPECT_EQ(ms, 250);
}

// The weapons send "set_fuse" through the stage as a number.
TEST_F(Grenades, TheStageCommandSetsTheFuse) {
    Actor* grenade = Throw("GasGrenade");
    // A number sent this way must end as the same fuse as the text "0.5". The two bad values after
    // it must leave those 500 ms in place.
    stage->SendActorCommand(grenade, "set_fuse", 0.5f);
    EXPECT_EQ(State(grenade)->fuseTime, 500);
    stage->SendActorCommand(grenade, "set_fuse", NAN);
    stage->SendActorCommand(grenade, "set_fuse", 1e10f);
    EXPECT_EQ(State(grenade)->fuseTime, 500);
}

// A grenade turns heavy once its horizontal speed is below 100; exactly 100 is not yet slow. Its
// mass then becomes 10000 in place of the 0.4 from the file.
TEST_F(Grenades, ASlowGrenadeTurnsHeavyAndDamageNeverEndsOne) {
    struct Case {
        float speed;
        bool heavy;
    } cases[] = {{150.0f, false}, {100.0f, false}, {99.0f, true}, {0.0f, true}};
    for (const Case& c : cases) {
        Actor* grenade = Throw("GasGrenade");
        // The shares 0.6 and 0.8 give a horizontal speed equal to the case's: 60 and 80 make 100.
        grenade->velocity[0] = c.speed * 0.6f;
        grenade->velocity[1] = c.speed * 0.8f;
        grenade->velocity[2] = 500.0f;  // falling fast counts for nothing
        const float mass = grenade->parameters.mass;
        grenade->parameters.ai->Update(grenade, &grenade->controls, kStep);
        EXPECT_EQ(grenade->parameters.mass, c.heavy ? 10000.0f : mass) << c.speed;
        stage->KillActor(grenade);
    }
    Actor* grenade = Throw("StunGrenade");
    const float hp = grenade->hitPoints;
    // Damage is tried both directly on the AI and through the stage. It must neither cost hit
    // points nor shorten the fuse, which still ends at step 42.
    EXPECT_EQ(grenade->parameters.ai->TakeDamage(grenade, nullptr, DAMAGE_EXPLOSION, 1000.0f), 0.0f);
    stage->DealDamage(nullptr, grenade, DAMAGE_PROJECTILE, 1000.0f);
    EXPECT_EQ(grenade->hitPoints, hp);
    EXPECT_EQ(StepsUntilDie(grenade, 100), 42);
}

// The actors differ in one reason each. The near one is 100 away and is stunned; the far one is
// out of range; the hidden one is 120 away, within range, but has the wall between; the ally is as
// near as the first and is spared for its side.
TEST_F(Grenades, AStunReachesEnemiesInRangeAndSightButNoPlayersFriend) {
    Actor* near = SpawnHumanoid(400.0f, 300.0f);
    Actor* far = SpawnHumanoid(500.0f, 300.0f);  // its body 180 away: beyond the range of 150
    Actor* hidden = SpawnHumanoid(300.0f, 420.0f);
    Actor* wall = Spawn("actors/t-wall.xml", 300.0f, 360.0f);
    Actor* ally = SpawnHumanoid(200.0f, 300.0f, 0.0f, "actors/t-ally.xml");
    ASSERT_TRUE(near && far && hidden && wall && ally);
    // Cleared beforehand, so that a value found later can only come from this blast.
    for (Actor* a : {near, far, hidden, ally}) a->GetCindervaleState()->stunDuration = 0.0f;
    Actor* grenade = Throw("StunGrenade", 300.0f, 300.0f);
    // 0.1 s is three steps.
    grenade->parameters.ai->OnCommand(grenade, "set_fuse", "0.1");
    EXPECT_EQ(StepsUntilDie(grenade, 10), 3);
    EXPECT_FLOAT_EQ(near->GetCindervaleState()->stunDuration, 2.0f);
    EXPECT_EQ(far->GetCindervaleState()->stunDuration, 0.0f);
    EXPECT_EQ(hidden->GetCindervaleState()->stunDuration, 0.0f);
    EXPECT_EQ(ally->GetCindervaleState()->stunDuration, 0.0f);
}

// Two targets of one blast where the stun of either removes the other: the second is skipped.
class RemovingStunAI : public ActorAI {
public:
    RemovingStunAI() : ActorAI("RemovingStun") {}
    void OnCommand(Actor* actor, const char* name, const char*) override {
        if (strcmp(name, "stun") != 0) return;
        ++stuns;
        // One AI object serves both actors, so it can tell which of them was stunned and remove
        // the other, whichever the blast reaches first. Both pointers are cleared before the
        // deletion, so a further stun would find nothing to delete.
        Actor* other = actor == first ? second : first;
        first = second = nullptr;
        if (other) actor->stage->DeleteStageObject(other);
    }
    Actor* first = nullptr;
    Actor* second = nullptr;
    int stuns = 0;
};

// The targets stand 50 to either side, well within the range of 150, so both belong to the blast
// when it starts. The first stun deletes the other actor; the blast must notice this and not send
// a command to a deleted actor, so one stun is counted.
TEST_F(Grenades, AStunThatRemovesAnotherTargetSkipsIt) {
    RemovingStunAI* ai = new RemovingStunAI();
    ActorAI::Register(ai);
    WriteType("actors/t-remover.xml",
              "ai=\"RemovingStun\" renderer=\"Default\" additional_flags=\"FRIEND_OR_FOE,SOLID\" "
              "friend_group=\"ENEMIES\" hit_points=\"100\"");
    ai->first = Spawn("actors/t-remover.xml", 350.0f, 300.0f);
    ai->second = Spawn("actors/t-remover.xml", 250.0f, 300.0f);
    ASSERT_TRUE(ai->first && ai->second);
    Actor* grenade = Throw("StunGrenade", 300.0f, 300.0f);
    grenade->parameters.ai->OnCommand(grenade, "set_fuse", "0");
    EXPECT_EQ(StepsUntilDie(grenade, 2), 1);
    EXPECT_EQ(ai->stuns, 1);
}

// A fuse of 0.2 s is spent at the sixth step. The mark must be missing through the first five and
// appear in the same update as the request to be destroyed, so that it is there when the explosion
// is made.
TEST_F(Grenades, AFlameGrenadeMarksItsExplosionOnlyWhenItGoesOff) {
    Actor* grenade = Throw("FlameGrenade");
    grenade->parameters.ai->OnCommand(grenade, "set_fuse", "0.2");
    for (int i = 0; i < 5; ++i) {
        grenade->parameters.ai->Update(grenade, &grenade->controls, kStep);
        EXPECT_FALSE(grenade->key_values->GetBoolean("flame_explosion", false)) << i;
    }
    grenade->parameters.ai->Update(grenade, &grenade->controls, kStep);
    EXPECT_TRUE(grenade->controls.actionBits & ACTOR_ACTION_SELF_DESTRUCT);
    EXPECT_TRUE(grenade->key_values->GetBoolean("flame_explosion", false));
}

// The contact arms somewhere between 0.04 s and 0.06 s of flight, so two steps of 0.02 s are too
// few and three are enough. A STATIC actor does not set the grenade off even after that.
TEST_F(Grenades, ALauncherGrenadeGoesOffByContactOnlyAfterArming) {
    struct Case {
        int steps;    // of 1/50 s before the contact: flight time 0.04 or 0.06
        bool statik;  // the touched actor is STATIC
        bool killed;
    } cases[] = {{2, false, false}, {3, false, true}, {3, true, false}};
    for (const Case& c : cases) {
        // About 566 from the grenade, so that only the reported contact can be the cause.
        Actor* enemy = SpawnHumanoid(700.0f, 700.0f);
        if (c.statik) enemy->flags |= ACTOR_FLAG_STATIC;
        Actor* grenade = Throw("LauncherGrenade", 300.0f, 300.0f);
        // A contact kills the grenade at once instead of raising the die flag, so the result is
        // read from the life state or from a handle that has gone empty.
        ActorHandle handle(grenade);
        for (int i = 0; i < c.steps; ++i) grenade->parameters.ai->Update(grenade, &grenade->controls, 0.02f);
        Touch(grenade, enemy);
        EXPECT_EQ(grenade->lifeState == 2 || !handle.Get(), c.killed) << c.steps << " " << c.statik;
        stage->KillActor(enemy);
    }
}

TEST_F(Grenades, ALauncherGrenadeGoesOffNearALivingActorInClearLineFromAFifthOfASecond) {
    Actor* enemy = SpawnHumanoid(340.0f, 300.0f);  // within a cell (60)
    Actor* grenade = Throw("LauncherGrenade", 300.0f, 300.0f);
    // With 10 s on the fuse, an end within these 20 steps (0.67 s) can only come from the actor
    // nearby.
    grenade->parameters.ai->OnCommand(grenade, "set_fuse", "10");
    // 6 steps make 0.2 s, which does not exceed it; the 7th does.
    EXPECT_EQ(StepsUntilDie(grenade, 20), 7);
    // Dead or walled off actors do not set it off.
    stage->KillActor(grenade);
    // The enemy stays where it was with no hit points left, so being dead is the sole difference
    // from the first throw.
    enemy->hitPoints = 0.0f;
    Actor* second = Throw("LauncherGrenade", 300.0f, 300.0f);
    second->parameters.ai->OnCommand(second, "set_fuse", "10");
    EXPECT_EQ(StepsUntilDie(second, 20), 0);
    // 75 between the centres puts its body about 55 away, still within the cell of 60, so the wall
    // alone keeps the grenade from going off.
    Actor* behind = SpawnHumanoid(300.0f, 530.0f);
    Spawn("actors/t-wall.xml", 300.0f, 480.0f);
    Actor* third = Throw("LauncherGrenade", 300.0f, 455.0f);
    third->parameters.ai->OnCommand(third, "set_fuse", "10");
    EXPECT_EQ(StepsUntilDie(third, 20), 0);
    (void)behind;
}

// The contact attaches the bolt and starts its fuse: 1500 ms, 45 steps. The loop is written out
// instead of using StepsUntilDie because the enemy has to move between the updates.
TEST_F(Grenades, ABoltInARunningEnemyFollowsItAndGoesOffAfterItsFuse) {
    Actor* enemy = SpawnHumanoid(400.0f, 300.0f);
    Actor* bolt = Throw("ExplosiveBolt", 380.0f, 300.0f);
    bolt->velocity[0] = 200.0f;
    // Flying unattached, the fuse does not burn.
    for (int i = 0; i < 10; ++i) bolt->parameters.ai->Update(bolt, &bolt->controls, kStep);
    EXPECT_EQ(State(bolt)->fuseElapsed, 0.0f);
    Touch(bolt, enemy);
    EXPECT_TRUE(State(bolt)->attached);
    // An attached bolt is no longer solid, so it does not push against the actor that carries it.
    EXPECT_EQ(bolt->flags & ACTOR_FLAG_SOLID, 0u);
    int step = 0;
    for (step = 1; step <= 100; ++step) {
        enemy->transform.node.position[0] += 5.0f;
        enemy->OnTransformChanged();
        bolt->controls.actionBits = 0;
        bolt->parameters.ai->Update(bolt, &bolt->controls, kStep);
        // The bolt takes the enemy's own position rather than keeping the 20 it was short of it at
        // the contact. Its velocity stays zero, so it moves only with its host.
        EXPECT_FLOAT_EQ(bolt->transform.node.position[0], enemy->transform.node.position[0]);
        EXPECT_EQ(bolt->velocity[0], 0.0f);
        if (bolt->controls.actionBits & ACTOR_ACTION_SELF_DESTRUCT) break;
    }
    EXPECT_EQ(step, 45);
}

TEST_F(Grenades, ABoltInAWallOrInNothingEndsToo) {
    Actor* wall = Spawn("actors/t-wall.xml", 500.0f, 300.0f);
    Actor* bolt = Throw("ExplosiveBolt", 470.0f, 300.0f);
    Touch(bolt, wall);
    EXPECT_EQ(StepsUntilDie(bolt, 400), 45);
    // In a wall the bolt stays at the point of contact, 30 short of the wall's position, instead
    // of moving to it as with an enemy.
    EXPECT_FLOAT_EQ(bolt->transform.node.position[0], 470.0f);
    // A miss ends once the flight exceeds 5 s.
    Actor* miss = Throw("ExplosiveBolt", 100.0f, 100.0f);
    const int end = StepsUntilDie(miss, 400);
    // 5 s are 150 steps, but 1/30 is not exact in a float, so the summed time may pass the limit
    // one step later.
    EXPECT_GE(end, 150);
    EXPECT_LE(end, 151);
    // A host that is gone leaves the bolt where it was; it still goes off.
    Actor* enemy = SpawnHumanoid(700.0f, 700.0f);
    Actor* third = Throw("ExplosiveBolt", 690.0f, 700.0f);
    Touch(third, enemy);
    // The host is deleted after the contact, so the bolt must not follow a stale pointer; the fuse
    // goes on and still ends at step 45.
    stage->DeleteStageObject(enemy);
    EXPECT_EQ(StepsUntilDie(third, 400), 45);
}

}  // namespace

namespace {

// The shipped test types and weapons of the grenades, the bolt and the dart.
TEST_F(Grenades, TheShippedTestTypesAndWeaponsLoad) {
    struct Row {
        const char* type;
        const char* ai;
        float stunLength;
    } rows[] = {{"actors/test/stun-grenade.xml", "StunGrenade", 2.0f},
                {"actors/test/flame-grenade.xml", "FlameGrenade", 0.0f},
                {"actors/test/gas-grenade.xml", "GasGrenade", 0.0f},
                {"actors/test/launcher-grenade.xml", "LauncherGrenade", 0.0f},
                {"actors/test/bolt.xml", "ExplosiveBolt", 0.0f}};
    // The range is 150 for all five, but only the stun grenade has a stun length; the others must
    // read 0.
    for (const Row& row : rows) {
        Actor* actor = Spawn(row.type, 300.0f, 300.0f);
        ASSERT_NE(actor, nullptr) << row.type;
        ASSERT_NE(actor->parameters.ai, nullptr) << row.type;
        EXPECT_STREQ(actor->parameters.ai->name.Get(), row.ai);
        EXPECT_EQ(actor->flags & ACTOR_FLAG_PROJECTILE, 0u) << row.type;
        CindervaleActorAttributesData* a = CindervaleActorAttributesData::Of(actor);
        ASSERT_NE(a, nullptr) << row.type;
        EXPECT_FLOAT_EQ(a->explosion_range, 150.0f) << row.type;
        EXPECT_FLOAT_EQ(a->stun_length, row.stunLength) << row.type;
        // Killed before the next type is placed at the same spot.
        stage->KillActor(actor);
    }
    // Ties a weapon file to the actor type it fires and to its speed. A projectile name that does
    // not resolve shows as a null type, which is checked before its name is read.
    struct Gun {
        const char* file;
        const char* projectile;
        float speed;
    } guns[] = {{"weapons/test/bolt-gun.xml", "actors/test/bolt.xml", 200.0f},
                {"weapons/test/dart-gun.xml", "actors/test/convert-dart.xml", 300.0f},
                {"weapons/test/grenade-gun.xml", "actors/test/launcher-grenade.xml", 450.0f},
                {"weapons/test/stun-grenade-gun.xml", "actors/test/stun-grenade.xml", 300.0f},
                {"weapons/test/flame-grenade-gun.xml", "actors/test/flame-grenade.xml", 300.0f},
                {"weapons/test/gas-grenade-gun.xml", "actors/test/gas-grenade.xml", 300.0f}};
    for (const Gun& gun : guns) {
        WeaponType* type = WeaponType::Get(gun.file);
        ASSERT_NE(type, nullptr) << gun.file;
        EXPECT_FLOAT_EQ(type->parameters.projectile_speed, gun.speed) << gun.file;
        ASSERT_NE(type->projectileActorType, nullptr) << gun.file;
        EXPECT_STREQ(type->projectileActorType->name.Get(), gun.projectile) << gun.file;
    }
    // The dart converts; it never wounds.
    EXPECT_EQ(WeaponType::Get("weapons/test/dart-gun.xml")->parameters.damage, 0.0f);
}

}  // namespace
