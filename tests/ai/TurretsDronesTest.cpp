// The auto turret, the wall turret, the drones and the kamikaze on a small combat stage, each
// through the prototype the game registers under its name.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "HumanoidTestSupport.h"
#include "actors/AIHelpers.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/CombatAttributes.h"
#include "actors/HumanoidRenderer.h"
#include "actors/SkinnedActorStates.h"
#include "actors/Weapon.h"
#include "actors/WeaponType.h"
#include "ai/ActorAIAutoTurret.h"
#include "ai/ActorAIDrones.h"
#include "ai/ActorAIKamikaze.h"
#include "ai/ActorAIWallTurret.h"
#include "ai/TurretDroneStates.h"
#include "render/Skeleton.h"
#include "stage/KeyValueStore.h"
#include "ui/ControlSettings.h"

namespace {

const float kPi = 3.14159265358979f;
const float kDegree = kPi / 180.0f;
// Step lengths turn the loop counts below into time: 30 steps are one second, 60 are two. Tests
// that need round sums pass 0.01, 0.02, 0.025, 0.03 or 0.05 instead.
const float kStep = 1.0f / 30.0f;

// Every command the recording actor got, in order.
std::vector<std::pair<std::string, std::string>>& Commands() {
    // One list for the whole process, because the recording prototype is registered once and
    // outlives a single test. SetUp empties it, so the counts checked in a test cover that test's
    // commands alone.
    static std::vector<std::pair<std::string, std::string>> commands;
    return commands;
}

// A player stand-in: a combat state with a humanoid animation (for the hack animation) that
// records the commands it is sent.
class RecordingActorAI : public CindervaleActorAI {
public:
    RecordingActorAI() : CindervaleActorAI("TurretTestRecorder") {}
    // Keeps a state the base class made. Otherwise it builds one with a HumanoidAnimationState,
    // which the hack test later reaches with a static_cast; another animation type there would
    // make that cast invalid.
    void CreateState(Actor* actor) override {
        CindervaleActorAI::CreateState(actor);
        if (actor->aiState) return;
        CindervaleAIState* s = new CindervaleAIState();
        s->animationState = new HumanoidAnimationState();
        actor->aiState = s;
    }
    void OnCommand(Actor*, const char* name, const char* value) override {
        // A null name or value is stored as an empty string, since constructing a std::string from
        // a null pointer is undefined.
        Commands().emplace_back(name ? name : "", value ? value : "");
    }
};

class TurretTestGame : public HumanoidTestGame {
public:
    bool IsPlayerActionDown(int player, int action) override {
        // The bounds test comes before the index, so a player without an entry counts as having
        // released the button. A test that leaves useHeld empty therefore holds nothing.
        return action == CONTROL_USE && player >= 0 && player < (int)useHeld.size() && useHeld[player];
    }
    bool GetPlayerUpgradeBonuses(Actor*, float* healthBonus, float* damageFactor) override {
        // Without upgrades both outputs stay untouched, so a caller has to look at the return
        // value before it reads them.
        if (!upgrades) return false;
        *healthBonus = bonus;
        *damageFactor = factor;
        return true;
    }
    std::vector<bool> useHeld;
    bool upgrades = false;
    float bonus = 0.0f;
    float factor = 1.0f;
};

class TurretWorld : public HumanoidWorld {
protected:
    void SetUp() override {
        HumanoidWorld::SetUp();
        // Set after the base SetUp, so that turretGame is the game in place whatever the base
        // stored there.
        g_cindervale_game = &turretGame;
        // The registration lasts longer than the fixture, so the lookup keeps a second test from
        // registering the name again.
        if (!ActorAI::FindByName("TurretTestRecorder")) ActorAI::Register(new RecordingActorAI());
        Commands().clear();
        LoadoutModifiers::Clear();
        const std::string solid = "additional_flags=\"FRIEND_OR_FOE,SOLID\" renderer=\"Default\" mass=\"100\" ";
        const std::string cylinder =
            "type=\"CYLINDER\" cylinder_radius=\"20\" cylinder_min_z=\"-60\" cylinder_max_z=\"0\"";
        const std::string turret = solid +
                                   "ai=\"AutoTurret\" friend_group=\"ENEMIES\" hit_points=\"200\" "
                                   "aggro_radius=\"500\" turn_speed=\"3\" weapon=\"weapons/rifle.xml\"";
        // The 120 degrees are the whole arc, 60 to either side of the body. That is where the kPi
        // / 3 ends in the sweep test come from.
        WriteType("actors/t-auto-turret.xml", turret, cylinder, "field_of_vision=\"120\"");
        WriteType("actors/t-auto-turret-locked.xml", turret, cylinder, "field_of_vision=\"120\" hacker_required=\"1\"");
        WriteType("actors/t-auto-turret-rocket.xml",
                  solid +
                      "ai=\"AutoTurret\" friend_group=\"ENEMIES\" hit_points=\"200\" aggro_radius=\"500\" "
                      "turn_speed=\"3\" weapon=\"weapons/heavy-rocket-launcher.xml\"",
                  cylinder, "field_of_vision=\"120\"");
        WriteType("actors/t-wall-turret.xml",
                  solid +
                      "ai=\"WallTurret\" friend_group=\"ENEMIES\" hit_points=\"150\" aggro_radius=\"600\" "
                      "turn_speed=\"2\" weapon=\"weapons/test/rifle.xml\"",
                  cylinder, "field_of_vision=\"90\"");
        // The attack drone, the companion and the enemy drone share these attributes, collider and
        // data. They differ in AI and friend group, so a difference between them in a test comes
        // from those two.
        const std::string drone =
            "additional_flags=\"FRIEND_OR_FOE,SOLID\" renderer=\"Default\" mass=\"20\" "
            "hit_points=\"60\" aggro_radius=\"450\" turn_speed=\"4\" move_speed=\"160\" "
            "weapon=\"weapons/test/rifle.xml\" ";
        const std::string droneCollider =
            "type=\"CYLINDER\" cylinder_radius=\"16\" cylinder_min_z=\"-20\" cylinder_max_z=\"0\"";
        const std::string droneData = "field_of_vision=\"120\" wander_radius=\"300\" rise_time=\"1\"";
        WriteType("actors/t-attack-drone.xml", drone + "ai=\"AttackDrone\" friend_group=\"ENEMIES\"", droneCollider,
                  droneData);
        WriteType("actors/t-companion.xml", drone + "ai=\"CompanionDrone\" friend_group=\"PLAYER_FRIENDS\"",
                  droneCollider, droneData);
        WriteType("actors/t-enemy-drone.xml", drone + "ai=\"CompanionDrone\" friend_group=\"ENEMIES\"", droneCollider,
                  droneData);
        // The blast numbers return in later tests: 60 damage becomes 240 after two doublings and
        // takes a dummy from 100 to 40, and the range of 80 leaves an actor 200 away unhurt.
        WriteType("actors/t-kamikaze.xml",
                  "additional_flags=\"FRIEND_OR_FOE,SOLID\" renderer=\"Default\" mass=\"10\" hit_points=\"30\" "
                  "aggro_radius=\"500\" turn_speed=\"6\" move_speed=\"220\" move_acceleration=\"700\" "
                  "ai=\"Kamikaze\" friend_group=\"ENEMIES\"",
                  "type=\"CYLINDER\" cylinder_radius=\"14\" cylinder_min_z=\"-30\" cylinder_max_z=\"0\"",
                  "field_of_vision=\"90\" reaction_time=\"0.2\" rise_time=\"1\" explosion_damage=\"60\" "
                  "explosion_range=\"80\"");
        WriteType("actors/t-hacker.xml",
                  solid + "ai=\"TurretTestRecorder\" friend_group=\"PLAYERS\" hit_points=\"100\"", cylinder);
    }
    void TearDown() override {
        // turretGame is a member of this fixture, so the global pointer has to go before the
        // fixture is destroyed.
        g_cindervale_game = nullptr;
        LoadoutModifiers::Clear();
        HumanoidWorld::TearDown();
    }

    // An actor of the type, started as the stage starts it; the key values are set first.
    Actor* Start(const std::string& type, float x, float y, float angle = 0.0f,
                 const std::vector<std::pair<std::string, std::string>>& keys = {}) {
        Actor* actor = Spawn(type, x, y, angle);
        if (!actor) return nullptr;
        // The keys must be in place before OnGameStart, which acts on them: "indestructible" adds
        // a flag there and "disabled_at_start" leaves the action stack empty. The exact texts
        // "true" and "false" become booleans and other text goes through atof, so a word that is
        // not a number would arrive as 0.
        for (const auto& key : keys) {
            if (key.second == "true" || key.second == "false")
                actor->key_values->SetBoolean(key.first.c_str(), key.second == "true");
            else
                actor->key_values->SetFloat(key.first.c_str(), (float)atof(key.second.c_str()));
        }
        if (actor->parameters.ai) actor->parameters.ai->OnGameStart(actor);
        return actor;
    }
    // One AI step with fresh controls; the controls are returned.
    ActorControls Step(Actor* actor, float dt = kStep, uint8_t presetBits = 0) {
        // Calls the AI's Update and nothing else, so the bits returned show what the AI asks for
        // in this one step. presetBits puts action bits in before the update, which lets a test
        // present a turret as already firing.
        ActorControls controls;
        controls.actionBits = presetBits;
        actor->parameters.ai->Update(actor, &controls, dt);
        return controls;
    }
    static const char* TopName(Actor* actor) {
        AIAction* top = AIActionStack::Top(actor);
        // An empty stack gives an empty string instead of null, so the string comparisons and the
        // strcmp loops can use the result directly.
        return top ? top->GetName() : "";
    }
    static int StackSize(Actor* actor) { return actor->GetCindervaleState()->actionStack.Count(); }
    static AutoTurretState* Turret(Actor* actor) { return ActorAIState::AsAutoTurretState(actor->aiState); }

    TurretTestGame turretGame;
};

// ---- Auto turret ----

struct ShellCase {
    const char* name;
    int damageType;
    float fromBehindDegrees;  // the attacker's direction off the turret's back
    bool open;
    bool hurts;
};

class AutoTurretShell : public TurretWorld, public ::testing::WithParamInterface<ShellCase> {};

// The turret stands at angle 0 and faces +x, so its back points to -x. The attacker is placed 100
// away at an angle from that back: 0 degrees puts it at (380, 480), straight behind, and 180
// degrees at (580, 480), straight in front.
TEST_P(AutoTurretShell, AClosedTurretTakesProjectilesOnlyFromBehind) {
    const ShellCase& c = GetParam();
    Actor* turret = Start("actors/t-auto-turret.xml", 480.0f, 480.0f);
    ASSERT_NE(turret, nullptr);
    // Sets the shell directly, so the case depends neither on a target nor on an opening
    // animation.
    Turret(turret)->open = c.open ? 1 : 0;
    float a = c.fromBehindDegrees * kDegree;
    Actor* attacker = Spawn("actors/t-block.xml", 480.0f - 100.0f * cosf(a), 480.0f - 100.0f * sinf(a));
    ASSERT_NE(attacker, nullptr);
    float taken = turret->parameters.ai->TakeDamage(turret, attacker, c.damageType, 10.0f);
    if (c.hurts)
        EXPECT_GT(taken, 0.0f) << c.name;
    else
        EXPECT_EQ(taken, 0.0f) << c.name;
}

// The 36 and 37 degree cases close in on the edge of the unprotected back from both sides; their
// cosines are 0.809 and 0.799. Explosions and melee pass the closed shell from the front, while
// fire does nothing even from straight behind.
INSTANTIATE_TEST_SUITE_P(
    Hits, AutoTurretShell,
    ::testing::Values(ShellCase{"projectile from the front", DAMAGE_PROJECTILE, 180.0f, false, false},
                      ShellCase{"projectile 36 degrees off the back", DAMAGE_PROJECTILE, 36.0f, false, true},
                      ShellCase{"projectile 37 degrees off the back", DAMAGE_PROJECTILE, 37.0f, false, false},
                      ShellCase{"explosion from the front", DAMAGE_EXPLOSION, 180.0f, false, true},
                      ShellCase{"melee from the front", DAMAGE_MELEE, 180.0f, false, true},
                      ShellCase{"fire from behind", DAMAGE_FIRE, 0.0f, false, false},
                      ShellCase{"open, projectile from the front", DAMAGE_PROJECTILE, 180.0f, true, true}));

TEST_F(TurretWorld, AutoTurretFlagsAndTheParametersItDeclares) {
    // Spawned but not started, so the flags and the declared key seen here come from creating the
    // actor and not from OnGameStart.
    Actor* plain = Spawn("actors/t-auto-turret.xml", 300.0f, 300.0f);
    ASSERT_NE(plain, nullptr);
    // The placement's own flag aside.
    EXPECT_EQ(plain->flags & ~(uint32_t)ACTOR_FLAG_PERMAMENT, 0x94u);
    KeyValueBoolean* declared = plain->key_values->FindBoolean("indestructible");
    ASSERT_NE(declared, nullptr);
    EXPECT_FALSE(declared->value);
    EXPECT_TRUE(declared->HasFlag(KeyValue::kFlagSaved));

    // Starting with the key set adds bit 0x200 to the flags, 0x94 becoming 0x294, and the turret
    // still goes into its normal Wait.
    Actor* armoured = Start("actors/t-auto-turret.xml", 480.0f, 300.0f, 0.0f, {{"indestructible", "true"}});
    EXPECT_EQ(armoured->flags & ~(uint32_t)ACTOR_FLAG_PERMAMENT, 0x294u);
    EXPECT_STREQ(TopName(armoured), "Wait");

    // A turret disabled at the start is in the hacked state with no action on its stack and cannot
    // be targeted. The console_hacked command brings such a turret to life in a later test.
    Actor* off = Start("actors/t-auto-turret.xml", 600.0f, 300.0f, 0.0f, {{"disabled_at_start", "true"}});
    EXPECT_EQ(StackSize(off), 0);
    EXPECT_TRUE(Turret(off)->hacked);
    EXPECT_FALSE(Turret(off)->targetable);
    EXPECT_EQ(CindervaleActorAttributesData::Of(off)->interaction_type, 5);
}

struct SweepCase {
    float offDegrees;  // the facing off the body
    float factor;      // of the turn rate
};

class AutoTurretSweep : public TurretWorld, public ::testing::WithParamInterface<SweepCase> {};

// With a turn speed of 1 and a step of 0.1 s, an unslowed sight turns 0.1 rad, so the angle
// covered divided by 0.1 is the factor. At 30 degrees that is about 0.083 rad and at 60 degrees
// about 0.038.
TEST_P(AutoTurretSweep, TheSightSlowsTowardsTheEndsOfItsArc) {
    Actor* turret = Start("actors/t-auto-turret.xml", 480.0f, 480.0f);
    turret->parameters.turn_speed = 1.0f;
    const float start = GetParam().offDegrees * kDegree;
    turret->transform.node.SetAngle(start);
    // A rest angle of -2 rad lies outside the arc, which ends at -1.047. The facing is therefore
    // far from it in each case, and the turn runs towards negative angles for the whole step
    // without a flip.
    Turret(turret)->restAngle = -2.0f;
    ActorAIAutoTurret::Sweep(turret, true, 0.1f);
    EXPECT_NEAR(start - turret->transform.node.GetAngle(), GetParam().factor * 0.1f, 0.002f);
}

// The factors agree with the cosine of 1.125 times the offset: cos 33.75 degrees is 0.8315 and cos
// 67.5 degrees is 0.3827. At the very end of the arc the rate is still above zero, so the sight
// does not stall before it gets there.
INSTANTIATE_TEST_SUITE_P(Offsets, AutoTurretSweep,
                         ::testing::Values(SweepCase{0.0f, 1.0f}, SweepCase{30.0f, 0.8315f},
                                           SweepCase{60.0f, 0.3827f}));

TEST_F(TurretWorld, TheSweepFlipsItsRestAngleNearEachEnd) {
    Actor* turret = Start("actors/t-auto-turret.xml", 480.0f, 480.0f);
    AutoTurretState* s = Turret(turret);
    turret->transform.node.SetAngle(kPi / 3.0f - 0.05f);
    s->restAngle = kPi / 3.0f;
    ActorAIAutoTurret::Sweep(turret, true, 0.01f);
    EXPECT_FLOAT_EQ(s->restAngle, -kPi / 3.0f);
    turret->transform.node.SetAngle(-kPi / 3.0f + 0.09f);
    ActorAIAutoTurret::Sweep(turret, true, 0.01f);
    EXPECT_FLOAT_EQ(s->restAngle, kPi / 3.0f);
    // Farther than 0.1 rad the end stays.
    turret->transform.node.SetAngle(0.0f);
    ActorAIAutoTurret::Sweep(turret, true, 0.01f);
    EXPECT_FLOAT_EQ(s->restAngle, kPi / 3.0f);
}

// The turret with a hostile target 200 in front; the opening animation lasts `opening` seconds.
class AutoTurretOpening : public TurretWorld {
protected:
    void SetUp() override {
        TurretWorld::SetUp();
        turret = Start("actors/t-auto-turret.xml", 300.0f, 480.0f);
        target = Spawn("actors/t-player.xml", 500.0f, 480.0f);
        ASSERT_NE(turret, nullptr);
        ASSERT_NE(target, nullptr);
    }
    void TearDown() override {
        // The type holds a raw pointer to the fixture's own animation, so it is cleared before the
        // fixture goes away. The checks cover a SetUp that stopped before the turret existed.
        if (turret && turret->type) turret->type->rendererData.walk_forward_animation = nullptr;
        TurretWorld::TearDown();
    }
    // The animation hangs on the actor type, not on this one turret, so each turret of the type
    // would open with it. Its duration is the one field filled in.
    void SetOpening(float seconds) {
        opening.duration = seconds;
        turret->type->rendererData.walk_forward_animation = &opening;
    }
    SkeletonAnimation opening;
    Actor* turret = nullptr;
    Actor* target = nullptr;
};

// The first step finds the target and puts Open on the stack. The second finds no animation to
// wait for and goes straight on to Attack.
TEST_F(AutoTurretOpening, WithoutAnOpeningAnimationTheTurretOpensInOneStep) {
    Step(turret);
    EXPECT_STREQ(TopName(turret), "Open");
    EXPECT_EQ(turret->targetHandle.Get(), target);
    Step(turret);
    EXPECT_STREQ(TopName(turret), "Attack");
}

TEST_F(AutoTurretOpening, TheOpeningAnimationTakesItsLength) {
    SetOpening(0.5f);
    Step(turret);
    ASSERT_STREQ(TopName(turret), "Open");
    float opened = 0.0f;
    int steps = 0;
    // The cap of 100 steps, one second, ends the loop if the turret stays in Open; the name check
    // after it then fails. The tolerance of 0.011 allows one step of 0.01 s plus rounding.
    while (strcmp(TopName(turret), "Open") == 0 && steps < 100) {
        Step(turret, 0.01f);
        opened += 0.01f;
        ++steps;
    }
    EXPECT_STREQ(TopName(turret), "Attack");
    EXPECT_NEAR(opened, 0.5f, 0.011f);
    EXPECT_FLOAT_EQ(Turret(turret)->openTime, 0.5f);
}

TEST_F(AutoTurretOpening, ATargetDyingWhileTheTurretOpensClosesItWithoutAShot) {
    SetOpening(0.5f);
    Step(turret);
    ASSERT_STREQ(TopName(turret), "Open");
    Step(turret);
    // Hit points alone are set to zero here, with lifeState left as it was, so the turret has to
    // notice the death from the hit points. It must do so in its next step, well before the 0.5 s
    // opening has ended.
    target->hitPoints = 0.0f;
    ActorControls controls = Step(turret);
    EXPECT_STREQ(TopName(turret), "Close");
    EXPECT_FALSE(controls.actionBits & ACTOR_ACTION_FIRE);
    bool fired = false;
    // Two seconds are enough for the shell to close and the turret to return to Wait. After a shot
    // the short circuit would stop the stepping, but then the check on fired fails anyway.
    for (int i = 0; i < 60; ++i) fired = fired || (Step(turret).actionBits & ACTOR_ACTION_FIRE);
    EXPECT_FALSE(fired);
    EXPECT_STREQ(TopName(turret), "Wait");
}

struct AimCase {
    const char* type;
    float offDegrees;
    bool fires;
};

class AutoTurretAim : public TurretWorld, public ::testing::WithParamInterface<AimCase> {};

TEST_P(AutoTurretAim, TheGunFiresOnlyWhenAimedCloseEnough) {
    const AimCase& c = GetParam();
    Actor* turret = Start(c.type, 300.0f, 480.0f);
    Actor* target = Spawn("actors/t-player.xml", 500.0f, 480.0f);
    ASSERT_NE(turret->weapon, nullptr);
    // With no turn speed the turret cannot correct its aim during the step. The target lies
    // straight along +x, so the angle set on the next line is exactly the aiming error.
    turret->parameters.turn_speed = 0.0f;
    turret->transform.node.SetAngle(c.offDegrees * kDegree);
    turret->targetHandle.Set(target);
    // Pushing the attack directly skips the search and the opening, so one step decides whether
    // the gun fires.
    AIActionStack::Push(turret, &ActorAIAutoTurret::Of(turret)->attack_action);
    ActorControls controls = Step(turret, 0.01f);
    EXPECT_EQ((controls.actionBits & ACTOR_ACTION_FIRE) != 0, c.fires) << c.type << " " << c.offDegrees;
}

// The pairs close in on each weapon's limit: between 1.9 and 2.1 degrees for the rocket launcher,
// between 22 and 23 for the rifle.
INSTANTIATE_TEST_SUITE_P(Cones, AutoTurretAim,
                         ::testing::Values(AimCase{"actors/t-auto-turret-rocket.xml", 1.9f, true},
                                           AimCase{"actors/t-auto-turret-rocket.xml", 2.1f, false},
                                           AimCase{"actors/t-auto-turret.xml", 22.0f, true},
                                           AimCase{"actors/t-auto-turret.xml", 23.0f, false}));

// The turret carries three links under freely chosen keys: an actor, a sound and the turret
// itself. Presetting the fire bit makes it look as if it fires in all 100 steps, yet the linked
// actor gets a single "hack" command, with the turret's serial number as its value.
TEST_F(TurretWorld, TheFirstShotTriggersTheLinksOnce) {
    Actor* grunt = Spawn("actors/t-hacker.xml", 600.0f, 600.0f);
    float at[3] = {650.0f, 650.0f, 0.0f};
    StageSoundSource* sound = stage->CreateSoundSource(at[0], at[1], at[2], 100.0f);
    ASSERT_NE(sound, nullptr);
    Actor* turret = Spawn("actors/t-auto-turret.xml", 300.0f, 300.0f);
    turret->key_values->SetStageObjectReference("alert", grunt);
    turret->key_values->SetStageObjectReference("siren", sound);
    turret->key_values->SetStageObjectReference("itself", turret);
    // Spawn and OnGameStart are called apart because Start takes booleans and numbers only, and
    // the references have to be set before the game start.
    turret->parameters.ai->OnGameStart(turret);
    for (int i = 0; i < 100; ++i) Step(turret, kStep, ACTOR_ACTION_FIRE);
    ASSERT_EQ(Commands().size(), 1u);
    EXPECT_EQ(Commands()[0].first, "hack");
    EXPECT_EQ(Commands()[0].second, std::to_string(turret->serial_number));
    EXPECT_TRUE(sound->triggered);
    // The link to itself was dropped: the turret did not switch itself off.
    EXPECT_FALSE(Turret(turret)->hacked);
}

// ---- Hacking ----

struct HackCase {
    const char* name;
    const char* type;
    bool tool;
    float holdSeconds;
    bool finished;
};

class AutoTurretHack : public TurretWorld, public ::testing::WithParamInterface<HackCase> {};

// The turret faces -x and the hacker stands 60 away on its +x side, so he is behind it.
// OnUsedByActor begins the hack and the steps carry it on while use is held; the change of friend
// group shows that it finished.
TEST_P(AutoTurretHack, HoldingUseFinishesTheHackInItsTime) {
    const HackCase& c = GetParam();
    LoadoutModifiers::Set("HACKING_TOOL", c.tool);
    Actor* turret = Start(c.type, 300.0f, 480.0f, kPi);
    Actor* hacker = Spawn("actors/t-hacker.xml", 360.0f, 480.0f);
    turretGame.players = {hacker};
    turretGame.useHeld = {true};
    turret->parameters.ai->OnUsedByActor(turret, hacker);
    // Rounded rather than truncated, since the float quotient may fall just under a whole number
    // and lose a step. 1.9 s gives 57 steps and 2.1 s gives 63, either side of the 60 steps that
    // make two seconds.
    int steps = (int)lroundf(c.holdSeconds / kStep);
    for (int i = 0; i < steps; ++i) Step(turret);
    bool converted = turret->parameters.friend_group.group == FriendGroup::Get("CONVERTED_ENEMIES");
    EXPECT_EQ(converted, c.finished) << c.name;
}

// The plain turret takes two seconds, the locked one with the tool takes one. Without the tool the
// locked turret is not converted even after five seconds.
INSTANTIATE_TEST_SUITE_P(
    Holds, AutoTurretHack,
    ::testing::Values(HackCase{"plain, 1.9 s", "actors/t-auto-turret.xml", false, 1.9f, false},
                      HackCase{"plain, 2.1 s", "actors/t-auto-turret.xml", false, 2.1f, true},
                      HackCase{"locked with the tool, 0.9 s", "actors/t-auto-turret-locked.xml", true, 0.9f, false},
                      HackCase{"locked with the tool, 1.1 s", "actors/t-auto-turret-locked.xml", true, 1.1f, true},
                      HackCase{"locked without the tool", "actors/t-auto-turret-locked.xml", false, 5.0f, false}));

// Follows one hack from start to finish through the parts it touches: the hacker's animation, the
// turret's friend group, interaction type and glow, and the single command sent back to the
// hacker.
TEST_F(TurretWorld, AFinishedHackConvertsTheTurretOnceAndTellsTheHacker) {
    Actor* turret = Start("actors/t-auto-turret.xml", 300.0f, 480.0f, kPi);
    Actor* hacker = Spawn("actors/t-hacker.xml", 360.0f, 480.0f);
    Actor* idle = Spawn("actors/t-hacker.xml", 800.0f, 800.0f);
    // The second player holds nothing: only the hacker's own player counts.
    turretGame.players = {hacker, idle};
    turretGame.useHeld = {true, false};
    HumanoidAnimationState* animation =
        static_cast<HumanoidAnimationState*>(hacker->GetCindervaleState()->animationState);
    SkeletonAnimation hack;
    hack.duration = 1.0f;
    // Stored in the hacker's type before Init, so that Init runs with the animation already there.
    // The object is a local of this test, which is why the pointer is cleared at the end.
    hacker->type->rendererData.hack_animation = &hack;
    animation->Init(hacker, 1.0f);
    turret->parameters.ai->OnUsedByActor(turret, hacker);
    EXPECT_TRUE(animation->IsHackAnimationPlaying());
    EXPECT_TRUE(Turret(turret)->hacking);
    // 63 steps are 2.1 s, just past the two-second hack.
    for (int i = 0; i < 63; ++i) Step(turret);
    AutoTurretState* s = Turret(turret);
    EXPECT_EQ(turret->parameters.friend_group.group, FriendGroup::Get("CONVERTED_ENEMIES"));
    CindervaleActorAttributesData* a = CindervaleActorAttributesData::Of(turret);
    EXPECT_EQ(a->interaction_type, 19);
    EXPECT_FLOAT_EQ(a->glow_color[0], 0.0f);
    EXPECT_FLOAT_EQ(a->glow_color[1], 64.0f);
    EXPECT_FLOAT_EQ(a->glow_color[2], 0.0f);
    EXPECT_FLOAT_EQ(a->glow_color[3], 1.0f);
    EXPECT_FALSE(animation->IsHackAnimationPlaying());
    ASSERT_EQ(Commands().size(), 1u);
    EXPECT_EQ(Commands()[0].first, "hacking_finished");
    EXPECT_EQ(atoi(Commands()[0].second.c_str()), turret->serial_number);
    // Holding on and using it again starts nothing: the hack does not run again.
    turret->parameters.ai->OnUsedByActor(turret, hacker);
    // Three more seconds with use still held are longer than a whole hack. Progress or a second
    // command here would mean that a converted turret can be hacked again.
    for (int i = 0; i < 90; ++i) Step(turret);
    EXPECT_FALSE(s->hacking);
    EXPECT_EQ(s->hackProgress, 0.0f);
    EXPECT_EQ(turret->actionTimer, 0.0f);
    EXPECT_EQ(Commands().size(), 1u);
    hacker->type->rendererData.hack_animation = nullptr;
}

// Both actors are of the same type, and the hacker alone is in the players list, so that list
// decides who may start a hack. The hacker's own "fire" action changes nothing; his "use" action
// starts it just as OnUsedByActor does.
TEST_F(TurretWorld, OnlyPlayersStartAHackByUseOrByTheUseAction) {
    Actor* turret = Start("actors/t-auto-turret.xml", 300.0f, 480.0f, kPi);
    Actor* hacker = Spawn("actors/t-hacker.xml", 360.0f, 480.0f);
    Actor* stranger = Spawn("actors/t-hacker.xml", 360.0f, 540.0f);
    turretGame.players = {hacker};
    turret->parameters.ai->OnUsedByActor(turret, stranger);
    EXPECT_FALSE(Turret(turret)->hacking);
    ActorActionEvent event = {};
    event.actionId = GetActorActionId("fire");
    event.actionObject.Set(hacker);
    turret->parameters.ai->OnAction(turret, &event, kStep);
    EXPECT_FALSE(Turret(turret)->hacking);
    event.actionId = GetActorActionId("use");
    turret->parameters.ai->OnAction(turret, &event, kStep);
    EXPECT_TRUE(Turret(turret)->hacking);
    EXPECT_EQ(Turret(turret)->hacker.Get(), hacker);
}

TEST_F(TurretWorld, LettingGoOfUseResetsTheProgress) {
    Actor* turret = Start("actors/t-auto-turret.xml", 300.0f, 480.0f, kPi);
    Actor* hacker = Spawn("actors/t-hacker.xml", 360.0f, 480.0f);
    turretGame.players = {hacker};
    turretGame.useHeld = {true};
    turret->parameters.ai->OnUsedByActor(turret, hacker);
    for (int i = 0; i < 30; ++i) Step(turret);
    // 30 steps are one second out of two, hence half. The actor's actionTimer carries the same
    // fraction as the progress.
    EXPECT_NEAR(Turret(turret)->hackProgress, 0.5f, 0.02f);
    EXPECT_NEAR(turret->actionTimer, 0.5f, 0.02f);
    // A single step with the button released drops the whole progress and forgets the hacker, so a
    // hack cannot be finished in several short holds.
    turretGame.useHeld = {false};
    Step(turret);
    EXPECT_EQ(Turret(turret)->hackProgress, 0.0f);
    EXPECT_EQ(Turret(turret)->hacker.Get(), nullptr);
    EXPECT_FALSE(Turret(turret)->hacking);
}

// "hack" is a toggle although both commands carry "1": the first switches the turret off, the
// second brings back the laser, targetable and hacked values noted beforehand. "console_hacked"
// instead converts a disabled turret and wakes it at once, with no hacker involved.
TEST_F(TurretWorld, HackToggleAndConsoleHack) {
    Actor* turret = Start("actors/t-auto-turret.xml", 300.0f, 480.0f);
    AutoTurretState* s = Turret(turret);
    const uint8_t laser = s->laserOn, targetable = s->targetable, hacked = s->hacked;
    turret->parameters.ai->OnCommand(turret, "hack", "1");
    EXPECT_TRUE(s->hacked);
    EXPECT_FALSE(s->targetable);
    EXPECT_FALSE(s->laserOn);
    turret->parameters.ai->OnCommand(turret, "hack", "1");
    EXPECT_EQ(s->laserOn, laser);
    EXPECT_EQ(s->targetable, targetable);
    EXPECT_EQ(s->hacked, hacked);

    Actor* off = Start("actors/t-auto-turret.xml", 600.0f, 480.0f, 0.0f, {{"disabled_at_start", "true"}});
    off->parameters.ai->OnCommand(off, "console_hacked", "");
    EXPECT_EQ(off->parameters.friend_group.group, FriendGroup::Get("CONVERTED_ENEMIES"));
    EXPECT_STREQ(TopName(off), "Wait");
    EXPECT_FALSE(Turret(off)->hacked);
    EXPECT_TRUE(Turret(off)->targetable);
}

struct HackTimeCase {
    const char* value;
    float seconds;
};

class AutoTurretHackTime : public TurretWorld, public ::testing::WithParamInterface<HackTimeCase> {};

// Zero and negative times become 0.01 s, which keeps the hack time above zero, and a time that is
// not a number becomes two seconds. Large finite values such as 1e30 are kept as they are.
TEST_P(AutoTurretHackTime, UnusableHackTimesAreReplaced) {
    Actor* turret = Spawn("actors/t-auto-turret.xml", 300.0f, 480.0f);
    turret->key_values->SetFloat("hack_time", (float)atof(GetParam().value));
    turret->parameters.ai->OnGameStart(turret);
    EXPECT_FLOAT_EQ(Turret(turret)->hackTime, GetParam().seconds);
}

INSTANTIATE_TEST_SUITE_P(Values, AutoTurretHackTime,
                         ::testing::Values(HackTimeCase{"-1", 0.01f}, HackTimeCase{"nan", 2.0f},
                                           HackTimeCase{"0", 0.01f}, HackTimeCase{"1e30", 1e30f},
                                           HackTimeCase{"0.5", 0.5f}));

// ---- Wall turret ----

TEST_F(TurretWorld, AWallTurretFollowsOnlyTo72DegreesAndDoesNotFireBeyond) {
    Actor* wall = Start("actors/t-wall-turret.xml", 300.0f, 300.0f);
    EXPECT_EQ(wall->flags & ~(uint32_t)ACTOR_FLAG_PERMAMENT, 0x96u);
    // Half of pi is 90 degrees to either side, so the target at 80 degrees can be seen; the type's
    // own 90 degree view would end at 45. The fast turn lets the turret reach its stop well within
    // the two seconds.
    CindervaleActorAttributesData::Of(wall)->field_of_vision = kPi;
    wall->parameters.turn_speed = 10.0f;
    float a = 80.0f * kDegree;
    Actor* target = Spawn("actors/t-player.xml", 300.0f + 200.0f * cosf(a), 300.0f + 200.0f * sinf(a));
    bool fired = false;
    for (int i = 0; i < 60; ++i) fired = fired || (Step(wall).actionBits & ACTOR_ACTION_FIRE);
    EXPECT_EQ(wall->targetHandle.Get(), target);
    // 1.2566371 rad is 72 degrees. The turret keeps the target but stops 8 degrees short of it,
    // too far off to fire.
    EXPECT_NEAR(wall->transform.node.GetAngle(), 1.2566371f, 1e-3f);
    EXPECT_FALSE(fired);
}

TEST_F(TurretWorld, AWallTurretFiresWhenItPointsAtTheTarget) {
    Actor* wall = Start("actors/t-wall-turret.xml", 300.0f, 300.0f);
    float a = 30.0f * kDegree;
    Spawn("actors/t-player.xml", 300.0f + 200.0f * cosf(a), 300.0f + 200.0f * sinf(a));
    // -1 stands for no shot yet. It cannot be mistaken for a result, because the turret starts at
    // 0 and turns towards a target at +30 degrees. The loop ends at the first shot, so the angle
    // kept is the one it fired at.
    float firedAt = -1.0f;
    for (int i = 0; i < 60 && firedAt < 0.0f; ++i)
        if (Step(wall).actionBits & ACTOR_ACTION_FIRE) firedAt = wall->transform.node.GetAngle();
    ASSERT_GE(firedAt, 0.0f);
    EXPECT_LT(fabsf(firedAt - a), 0.05f);
}

TEST_F(TurretWorld, AWallTurretLooksFirstAfterTheReactionTimeThenEveryQuarterSecond) {
    Actor* wall = Start("actors/t-wall-turret.xml", 300.0f, 300.0f);
    Actor* target = Spawn("actors/t-player.xml", 500.0f, 300.0f);
    std::vector<int> looks;
    for (int i = 1; i <= 30; ++i) {
        Step(wall, 0.03f);
        // Clearing the target after each find makes the next look visible as a new find; otherwise
        // the handle would simply stay set. The 30 steps cover 0.9 s, enough for looks at steps 7,
        // 16 and 25.
        if (wall->targetHandle.Get() == target) {
            looks.push_back(i);
            wall->targetHandle.Clear();
        }
    }
    // 0.21 s, then 0.27 s later each time (-0.05 to above 0.2 in steps of 0.03).
    ASSERT_GE(looks.size(), 3u);
    EXPECT_EQ(looks[0], 7);
    EXPECT_EQ(looks[1], 16);
    EXPECT_EQ(looks[2], 25);
}

TEST_F(TurretWorld, AStoppedWallTurretIsFrozen) {
    Actor* wall = Start("actors/t-wall-turret.xml", 300.0f, 300.0f, 0.0f, {{"start_automatically", "false"}});
    // The target is about 39 degrees off the facing and 128 away, inside the 45 degree half view
    // and the aggro radius of 600. A running turret would turn to it, so the unchanged angle shows
    // the freeze.
    Spawn("actors/t-player.xml", 400.0f, 380.0f);
    EXPECT_TRUE(WallTurretState::Of(wall)->hacked);
    for (int i = 0; i < 30; ++i) Step(wall);
    EXPECT_EQ(wall->transform.node.GetAngle(), 0.0f);
    EXPECT_EQ(wall->targetHandle.Get(), nullptr);
    EXPECT_EQ(wall->parameters.ai->TakeDamage(wall, nullptr, DAMAGE_EXPLOSION, 50.0f), 0.0f);
    // A stopped turret ignores the stun: its one action stays alone on the stack. The "hack"
    // toggle below then sets it going, and it turns to the target on the positive side.
    wall->parameters.ai->OnCommand(wall, "stun", "3");
    EXPECT_STREQ(TopName(wall), "WallTurret");
    EXPECT_EQ(StackSize(wall), 1);
    wall->parameters.ai->OnCommand(wall, "hack", "1");
    EXPECT_FALSE(WallTurretState::Of(wall)->hacked);
    for (int i = 0; i < 30; ++i) Step(wall);
    EXPECT_NE(wall->targetHandle.Get(), nullptr);
    EXPECT_GT(wall->transform.node.GetAngle(), 0.0f);
}

// ---- Drones ----

TEST_F(TurretWorld, AnAttackDronePlansOnlyWhenBlockedOrAwayFromHome) {
    Actor* free = Start("actors/t-attack-drone.xml", 300.0f, 300.0f);
    AttackDroneState* s = AttackDroneState::Of(free);
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s->Animation()->baseHeight, -60.0f);
    // Half a second with nothing in the way. A plan timer above 0.4 s shows that it was not set
    // back, so no path was planned.
    for (int i = 0; i < 15; ++i) Step(free);
    EXPECT_TRUE(s->clearAhead);
    // Nothing planned: the plan clock kept running.
    EXPECT_GT(s->planTimer, 0.4f);

    s->clearAhead = 0;
    s->planTimer = 0.0f;
    s->path.Clear();
    float largest = 0.0f;
    for (int i = 0; i < 5; ++i) {
        Step(free, 0.02f);
        // Set back to blocked after each step so that the next update starts blocked again. The
        // timer should reach 0.06 at most, the first multiple of 0.02 above 0.05; without a new
        // plan it would run up to 0.10 over the five steps.
        s->clearAhead = 0;
        largest = fmaxf(largest, s->planTimer);
    }
    // Blocked, it plans again every 0.05 s (no path is found on this stage, so every time).
    EXPECT_LE(largest, 0.061f);
}

TEST_F(TurretWorld, ACompanionDroneRisesOverItsRiseTime) {
    Actor* owner = Spawn("actors/t-hacker.xml", 480.0f, 480.0f);
    Actor* drone = Spawn("actors/t-companion.xml", 600.0f, 480.0f);
    // The owner has to be known when the drone starts, so Spawn and OnGameStart are called apart
    // here and in the other owner tests.
    drone->ownerHandle.Set(owner);
    drone->parameters.ai->OnGameStart(drone);
    CompanionDroneState* s = CompanionDroneState::Of(drone);
    EXPECT_STREQ(TopName(drone), "Rise");
    // The drone's usual start height ends the climb at once, so it is put on the ground to make
    // the whole rise measurable. Up is negative z.
    s->Animation()->baseHeight = 0.0f;
    for (int i = 0; i < 10; ++i) Step(drone, 0.05f);
    // Half the rise time gives a quarter of the height, 0.5 × 0.5 × 60 = 15, where a steady climb
    // would be at 30. The drone starts slowly and gathers speed.
    EXPECT_NEAR(s->Animation()->baseHeight, -15.0f, 0.01f);
    float p[3];
    drone->GetWorldPosition(p);
    EXPECT_NEAR(p[2], -15.0f, 0.01f);
    for (int i = 0; i < 10; ++i) Step(drone, 0.05f);
    EXPECT_NEAR(s->Animation()->baseHeight, -60.0f, 0.01f);
    EXPECT_STREQ(TopName(drone), "Wander");
    EXPECT_TRUE(s->Animation()->hover);

    // From -65 the climb is over at once.
    Actor* high = Start("actors/t-companion.xml", 300.0f, 480.0f);
    high->ownerHandle.Set(owner);
    Step(high);
    EXPECT_STREQ(TopName(high), "Wander");
}

TEST_F(TurretWorld, AnEnemyDroneGrowsAndIsHurtByBlastsThePlayersIsNot) {
    Actor* owner = Spawn("actors/t-soldier.xml", 480.0f, 480.0f);
    Actor* enemy = Spawn("actors/t-enemy-drone.xml", 600.0f, 480.0f);
    enemy->ownerHandle.Set(owner);
    enemy->parameters.ai->OnGameStart(enemy);
    // The enemy drone has its full size of 1.25 after 0.125 s. The player's drone goes through the
    // same five steps below and stays at 1.
    for (int i = 0; i < 5; ++i) Step(enemy, 0.025f);
    EXPECT_NEAR(enemy->transform.node.scale, 1.25f, 1e-4f);
    EXPECT_GT(enemy->parameters.ai->TakeDamage(enemy, nullptr, DAMAGE_EXPLOSION, 10.0f), 0.0f);

    Actor* player = Spawn("actors/t-hacker.xml", 200.0f, 200.0f);
    Actor* ours = Spawn("actors/t-companion.xml", 300.0f, 200.0f);
    ours->ownerHandle.Set(player);
    ours->parameters.ai->OnGameStart(ours);
    EXPECT_TRUE(CompanionDroneState::Of(ours)->playersDrone);
    EXPECT_TRUE(CompanionDroneState::Of(ours)->laserBarrierImmune);
    for (int i = 0; i < 5; ++i) Step(ours, 0.025f);
    EXPECT_FLOAT_EQ(ours->transform.node.scale, 1.0f);
    const float before = ours->hitPoints;
    // The same blast that hurts the enemy drone must return zero here and also leave the hit
    // points as they were, so both the reported and the actual damage are checked.
    EXPECT_EQ(ours->parameters.ai->TakeDamage(ours, nullptr, DAMAGE_EXPLOSION, 10.0f), 0.0f);
    EXPECT_EQ(ours->hitPoints, before);
}

TEST_F(TurretWorld, ThePlayersDroneTakesItsOwnersUpgrades) {
    turretGame.upgrades = true;
    turretGame.bonus = 50.0f;
    turretGame.factor = 1.2f;
    Actor* player = Spawn("actors/t-hacker.xml", 200.0f, 200.0f);
    Actor* ours = Spawn("actors/t-companion.xml", 300.0f, 200.0f);
    Actor* theirs = Start("actors/t-enemy-drone.xml", 600.0f, 600.0f);
    ours->ownerHandle.Set(player);
    ours->parameters.ai->OnGameStart(ours);
    Step(ours);
    Step(theirs);
    // The bonus counts as a percentage: 50 gives 1 + 50 / 100 = 1.5, not 50 points added to the
    // drone's 60.
    EXPECT_FLOAT_EQ(CompanionDroneState::Of(ours)->hitPointMultiplier, 1.5f);
    ASSERT_NE(ours->weapon, nullptr);
    ASSERT_NE(theirs->weapon, nullptr);
    // 10 × 1.2 = 12 on this drone's own weapon. The enemy's weapon and the shared weapon type must
    // stay at 10; a factor written into the type would reach other weapons made from it.
    EXPECT_FLOAT_EQ(ours->weapon->parameters.damage, 12.0f);
    EXPECT_FLOAT_EQ(theirs->weapon->parameters.damage, 10.0f);
    EXPECT_FLOAT_EQ(ours->weapon->weaponType->parameters.damage, 10.0f);
}

TEST_F(TurretWorld, ACompanionLeavesTargetsTooCloseAndDiesWithoutItsOwner) {
    Actor* player = Spawn("actors/t-hacker.xml", 480.0f, 480.0f);
    Actor* drone = Spawn("actors/t-companion.xml", 600.0f, 480.0f);
    drone->ownerHandle.Set(player);
    drone->parameters.ai->OnGameStart(drone);
    Step(drone);
    ASSERT_STREQ(TopName(drone), "Wander");
    // The enemy is 50 from the drone. The target first puts Attack on the stack, and the attack's
    // own step then finds it too close and gives way to Wander.
    Actor* enemy = Spawn("actors/t-soldier.xml", 650.0f, 480.0f);
    drone->targetHandle.Set(enemy);
    Step(drone);
    EXPECT_STREQ(TopName(drone), "Attack");
    Step(drone);
    EXPECT_STREQ(TopName(drone), "Wander");

    // With the owner deleted, the next update asks for self-destruction through the action bits.
    // Step only returns that request; the Run below lets the stage act on it.
    stage->DeleteStageObject(player);
    ActorControls controls = Step(drone);
    EXPECT_TRUE(controls.actionBits & ACTOR_ACTION_SELF_DESTRUCT);
    ActorHandle handle(drone);
    Run(kStep);
    // The handle is asked first, because the actor may already be gone and must not be read then.
    // A dead life state or used-up hit points count as death too, as the actor may remain for a
    // while.
    EXPECT_TRUE(!handle.Get() || drone->lifeState == 2 || !(drone->hitPoints > 0.0f));
}

TEST_F(TurretWorld, DisableKeepsOneWaitAndAFoundTargetRaisesTheDroneAgain) {
    Actor* player = Spawn("actors/t-hacker.xml", 480.0f, 480.0f);
    Actor* drone = Spawn("actors/t-companion.xml", 600.0f, 480.0f);
    drone->ownerHandle.Set(player);
    drone->parameters.ai->OnGameStart(drone);
    Step(drone);
    // Repeated disabling must not pile up Wait actions, so the stack stays at three or fewer after
    // 100 commands.
    for (int i = 0; i < 100; ++i) drone->parameters.ai->OnCommand(drone, "disable", "1");
    EXPECT_LE(StackSize(drone), 3);
    EXPECT_STREQ(TopName(drone), "Wait");
    Actor* enemy = Spawn("actors/t-soldier.xml", 800.0f, 480.0f);
    drone->targetHandle.Set(enemy);
    // While disabled the drone stays in Wait even with a target set. After "disable" with "0", the
    // same target sends it into Rise.
    Step(drone);
    EXPECT_STREQ(TopName(drone), "Wait");
    drone->parameters.ai->OnCommand(drone, "disable", "0");
    Step(drone);
    EXPECT_STREQ(TopName(drone), "Rise");
    // Values that are not finite or not numbers at all; 1e39 is beyond the float range of about
    // 3.4e38. One second of steps must not carry them into the drone's position.
    for (const char* bad : {"nan", "abc", "1e39"}) drone->parameters.ai->OnCommand(drone, "disable", bad);
    for (int i = 0; i < 30; ++i) Step(drone);
    float p[3];
    drone->GetWorldPosition(p);
    EXPECT_TRUE(std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]));
}

// ---- Kamikaze ----

TEST_F(TurretWorld, AKamikazeClimbsOverItsRiseTimeThenAttacks) {
    Actor* kamikaze = Start("actors/t-kamikaze.xml", 300.0f, 300.0f);
    KamikazeState* s = KamikazeState::Of(kamikaze);
    EXPECT_EQ(kamikaze->flags & ~(uint32_t)ACTOR_FLAG_PERMAMENT, 0x94u);
    EXPECT_TRUE(s->immuneToPulses);
    EXPECT_STREQ(TopName(kamikaze), "Wait");
    Actor* dummy = Spawn("actors/t-player.xml", 700.0f, 300.0f);
    // Starting from height 0 gives the climb its full length. The first step below only puts Rise
    // on the stack, so the climb is timed from the steps after it.
    kamikaze->parameters.ai->OnCommand(kamikaze, "set_flying_height", "0");
    kamikaze->targetHandle.Set(dummy);
    Step(kamikaze, 0.05f);
    ASSERT_STREQ(TopName(kamikaze), "Rise");
    for (int i = 0; i < 10; ++i) Step(kamikaze, 0.05f);
    EXPECT_NEAR(s->Animation()->height, -15.0f, 0.01f);
    // 10 + 9 steps of 0.05 s are 0.95 s, still inside the rise time of 1 s. The twentieth step
    // completes the second and brings on the attack.
    for (int i = 0; i < 9; ++i) Step(kamikaze, 0.05f);
    EXPECT_STREQ(TopName(kamikaze), "Rise");
    Step(kamikaze, 0.05f);
    EXPECT_STREQ(TopName(kamikaze), "Attack");

    // With the default height the climb ends in its first update.
    Actor* other = Start("actors/t-kamikaze.xml", 300.0f, 600.0f);
    other->targetHandle.Set(dummy);
    Step(other);
    ASSERT_STREQ(TopName(other), "Rise");
    Step(other);
    EXPECT_STREQ(TopName(other), "Attack");
}

TEST_F(TurretWorld, KamikazeCommands) {
    Actor* kamikaze = Start("actors/t-kamikaze.xml", 300.0f, 300.0f);
    KamikazeState* s = KamikazeState::Of(kamikaze);
    ActorAI* ai = kamikaze->parameters.ai;
    ai->OnCommand(kamikaze, "disable", "0");
    // "disable" with "0" opens the view to the full circle, so the kamikaze finds targets behind
    // it as well. The contact test below uses this to set it off.
    EXPECT_FLOAT_EQ(CombatAttributes::FieldOfVision(kamikaze), 2.0f * kPi);
    ai->OnCommand(kamikaze, "set_damage_multiplier", "2");
    ai->OnCommand(kamikaze, "set_damage_multiplier", "2");
    // The multiplier acts on the current damage rather than the type's, so sending it twice
    // compounds: 60 × 2 × 2 = 240.
    EXPECT_FLOAT_EQ(CombatAttributes::ExplosionDamage(kamikaze), 240.0f);
    for (const char* bad : {"nan", "abc", "1e39", "-1e39"}) {
        ai->OnCommand(kamikaze, "set_flying_height", bad);
        ai->OnCommand(kamikaze, "set_damage_multiplier", bad);
    }
    EXPECT_TRUE(std::isfinite(s->Animation()->height));
    EXPECT_TRUE(std::isfinite(CombatAttributes::ExplosionDamage(kamikaze)));
    // The kamikaze is immune, so the stun neither sets its flag nor replaces the Wait on top of
    // the stack.
    ai->OnCommand(kamikaze, "stun", "3");
    EXPECT_STREQ(TopName(kamikaze), "Wait");
    EXPECT_FALSE(s->stunned);
}

TEST_F(TurretWorld, AKamikazeKeepsItsHeadingOnceSightIsLost) {
    Actor* kamikaze = Start("actors/t-kamikaze.xml", 300.0f, 300.0f);
    Actor* dummy = Spawn("actors/t-player.xml", 500.0f, 300.0f);
    KamikazeState* s = KamikazeState::Of(kamikaze);
    kamikaze->targetHandle.Set(dummy);
    // Pushed directly to skip the waiting and the climb. Sight is then switched by hand, so that
    // the heading depends on that flag and the target's position.
    AIActionStack::Push(kamikaze, &static_cast<ActorAIKamikaze*>(kamikaze->parameters.ai)->attack_action);
    s->seesTarget = 1;
    ActorControls controls = Step(kamikaze, 0.01f);
    EXPECT_NEAR(controls.move[0], 1.0f, 1e-4f);
    EXPECT_NEAR(controls.move[1], 0.0f, 1e-4f);
    // Out of sight, the target moves round behind it: the kamikaze flies on.
    s->seesTarget = 0;
    float behind[3] = {100.0f, 300.0f, 0.0f};
    // Now the target is on the -x side. A heading still recomputed from its position would turn to
    // (-1, 0), so an unchanged (1, 0) shows that the old one is kept.
    stage->SetObjectPosition(dummy, behind);
    controls = Step(kamikaze, 0.01f);
    EXPECT_NEAR(controls.move[0], 1.0f, 1e-4f);
    EXPECT_NEAR(controls.move[1], 0.0f, 1e-4f);
    // On top of its target there is no direction: it keeps the last one.
    s->seesTarget = 1;
    float onTop[3] = {300.0f, 300.0f, 0.0f};
    // Both are at the same spot, so the direction has length zero, and normalising it would divide
    // by zero and give NaN.
    stage->SetObjectPosition(dummy, onTop);
    controls = Step(kamikaze, 0.01f);
    EXPECT_TRUE(std::isfinite(controls.move[0]) && std::isfinite(controls.move[1]));
}

TEST_F(TurretWorld, AHitDuringTheDeathCountdownSetsTheKamikazeOff) {
    Actor* kamikaze = Start("actors/t-kamikaze.xml", 300.0f, 300.0f);
    // With the death countdown running, a hit of 1 is enough to set off a kamikaze with 30 hit
    // points. It reaches life state 2 within the call, with no step in between.
    KamikazeState::Of(kamikaze)->deathDelay = 1.0f;
    kamikaze->parameters.ai->TakeDamage(kamikaze, nullptr, DAMAGE_PROJECTILE, 1.0f);
    EXPECT_EQ(kamikaze->lifeState, 2);
}

TEST_F(TurretWorld, AKamikazeDiesAtItsFirstContactAndItsBlastHurtsTheDummy) {
    Actor* kamikaze = Start("actors/t-kamikaze.xml", 300.0f, 300.0f);
    Actor* dummy = Spawn("actors/t-player.xml", 500.0f, 300.0f);
    Actor* far = Spawn("actors/t-player.xml", 500.0f, 500.0f);
    kamikaze->parameters.ai->OnCommand(kamikaze, "disable", "0");
    ActorHandle handle(kamikaze);
    bool died = false;
    for (int i = 0; i < 150 && !died; ++i) {
        // Run and not Step: the kamikaze has to really fly, touch the dummy and explode, which
        // takes the stage. At a speed of 220 the 200 to the dummy fit easily into the five seconds
        // allowed.
        Run(kStep);
        // The handle comes first here as well, since the stage may have removed the kamikaze after
        // its explosion.
        died = !handle.Get() || kamikaze->lifeState == 2;
    }
    EXPECT_TRUE(died);
    // The type's blast (60 within 80) hurts the dummy it touched, not the one 200 away.
    EXPECT_NEAR(dummy->hitPoints, 40.0f, 0.5f);
    EXPECT_EQ(far->hitPoints, 100.0f);
}

}  // namespace

namespace {

// Takes the turret type from the test assets instead of one written by SetUp, so its length and
// its opening come from that type's own animation.
TEST_F(TurretWorld, TheTestTurretOpensInHalfASecond) {
    Actor* turret = Start("actors/test/auto-turret.xml", 300.0f, 480.0f);
    Spawn("actors/t-player.xml", 500.0f, 480.0f);
    const SkeletonAnimation* opening = turret->type->rendererData.walk_forward_animation;
    ASSERT_NE(opening, nullptr);
    EXPECT_NEAR(opening->duration, 0.5f, 1e-4f);
    // The sweep or the scan finds the target within the reaction delay; then the shell opens.
    int steps = 0;
    while (strcmp(TopName(turret), "Open") != 0 && steps < 60) Step(turret, 0.01f), ++steps;
    ASSERT_STREQ(TopName(turret), "Open");
    // Counted afresh from the moment Open is on the stack, so the time spent finding the target is
    // not part of the measured half second.
    steps = 0;
    while (strcmp(TopName(turret), "Open") == 0 && steps < 100) Step(turret, 0.01f), ++steps;
    EXPECT_STREQ(TopName(turret), "Attack");
    EXPECT_NEAR(steps * 0.01f, 0.5f, 0.011f);
}

}  // namespace
