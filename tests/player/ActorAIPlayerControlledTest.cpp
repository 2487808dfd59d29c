/*
 * Runs a player-controlled hero through single steps on a test stage and checks what comes out:
 * action bits, movement, aim, facing, choice of target, health, time scale and level statistics.
 * Many tests bind a hero to a player record, write the shared `input`, call Step and read the
 * hero's controls, its PlayerState or the record. Others call the static functions of
 * ActorAIPlayerControlled with chosen numbers. Tests that spawn actors per table row delete them
 * at the end of the pass, so that one row's actors do not reach the next. The ability activator,
 * game interface and scaling tuning are program-wide, and the tests that change them set them
 * back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "../support/MissionRulesDouble.h"
#include "../support/EngineTestSupport.h"
#include "../actors/FakeEnhancementService.h"
#include "PlayerControllerTestSupport.h"
#include "actors/CombatServices.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/HumanoidRenderer.h"
#include "actors/LevelScaling.h"
#include "actors/Weapon.h"
#include "actors/WeaponType.h"
#include "core/ProgramDescription.h"

using playertest::HeroWorld;

namespace {

// Holds one entry per call of the hook, in call order. It outlives a single test, so a test that
// reads it has to clear it first.
std::vector<Actor*> g_special_uses;

}  // namespace

// The mission's special-use hook: here it records who used a special.
namespace {
void RecordSpecialUsed(Actor* hero) { g_special_uses.push_back(hero); }
// The assignment runs inside the initialiser of a namespace-scope constant, so the hook is in the
// table before a test body starts. The comma operator drops the assignment's result and gives the
// constant its value.
const bool s_recordsSpecials = (MissionRulesDouble::Table().OnSpecialUsed = RecordSpecialUsed, true);
}  // namespace

namespace {

const float kPi = 3.14159265358979f;

class PlayerControllerTest : public HeroWorld {};

// A 1280 x 720 output for the screen mapping while alive: the current program, and the stage
// camera's projection made for it.
class ScreenOutput {
public:
    // The old program is stored before the new one replaces it. The program has to be current,
    // with its size filled in, before the camera builds its projection. Only the program is put
    // back at the end; the camera keeps the matrices made here.
    explicit ScreenOutput(Stage* stage) : saved_(VQI_GetCurrentProgram()) {
        program_.width = 1280;
        program_.height = 720;
        VQI_SetCurrentProgram(&program_);
        stage->view_camera.UpdateProjection(0.0f);
        stage->view_camera.UpdateViewMatrix();
    }
    ~ScreenOutput() { VQI_SetCurrentProgram(saved_); }
    // The engine holds a pointer to the program_ inside this object, so the object must stay where
    // it is. A copy would also put the saved program back a second time when it is destroyed.
    ScreenOutput(const ScreenOutput&) = delete;
    ScreenOutput& operator=(const ScreenOutput&) = delete;

private:
    vq_program_t* saved_;
    vq_program_t program_ = {};
};

TEST_F(PlayerControllerTest, TheHeroTypeUsesThePlayerControllerWithItsOwnFlags) {
    Actor* hero = SpawnHero(300, 300, &player);
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->parameters.ai, ActorAI::FindByName("Player"));
    // The permanent bit is masked out and the rest compared as a whole word, so one flag too many
    // fails the test just as a missing one does.
    EXPECT_EQ(hero->flags & ~(uint32_t)ACTOR_FLAG_PERMAMENT, 0x8094u);  // the stage marks placed actors permanent
    ASSERT_NE(State(hero), nullptr);
    EXPECT_TRUE(State(hero)->disorientable);
    EXPECT_TRUE(State(hero)->useArmed);
    EXPECT_EQ(State(hero)->humanoid, 1);  // gib profits count heroes as humanoids
    EXPECT_EQ(State(hero)->lastDevice, 4);
    EXPECT_NE(State(hero)->Animation(), nullptr);
    EXPECT_EQ(HumanoidHeroControl::Get()->IsChargingMelee(hero), false);
    // The shipped hero type names the controller too.
    Actor* shipped = Spawn("actors/hero.xml", 100, 100);
    ASSERT_NE(shipped, nullptr);
    EXPECT_NE(ActorAIPlayerControlled::StateOf(shipped), nullptr);
}

TEST_F(PlayerControllerTest, TheHeroFadesWhileTheEnhancementsConcealItAndBackWhenNot) {
    FakeEnhancementService enhancements;
    Actor* hero = SpawnHero(300, 300, &player);
    ASSERT_NE(hero, nullptr);
    EXPECT_FALSE(player.IsHidden());
    enhancements.concealed = true;
    EXPECT_TRUE(player.IsHidden());
    EXPECT_TRUE(player.IsHiddenOrBlinking());
    // The IsHidden calls above may have asked the service already. Clearing the list makes the
    // entry checked below come from the step itself.
    enhancements.concealedAsked.clear();
    Step(hero, 0.1f);
    ASSERT_FALSE(enhancements.concealedAsked.empty());
    EXPECT_EQ(enhancements.concealedAsked[0], hero);
    EXPECT_TRUE(State(hero)->lastHidden);
    EXPECT_NEAR(player.GetScale(), 0.5f, 1e-4f);  // at most 5 x dt a step towards 0.3
    // Only 0.2 is left to go, less than the 0.5 that 5 x 0.1 allows, so the scale lands on 0.3 and
    // does not run past it. The third step shows that it stays there.
    Step(hero, 0.1f);
    EXPECT_NEAR(player.GetScale(), 0.3f, 1e-4f);
    Step(hero, 0.1f);
    EXPECT_NEAR(player.GetScale(), 0.3f, 1e-4f);
    enhancements.concealed = false;
    Step(hero, 0.1f);
    EXPECT_FALSE(State(hero)->lastHidden);
    // The way back has the same limit: 0.3 + 0.5 = 0.8, so one step of 0.1 s does not yet bring
    // the hero back to full scale.
    EXPECT_NEAR(player.GetScale(), 0.8f, 1e-4f);
    EXPECT_FALSE(player.IsHidden());
}

struct ControlCase {
    const char* name;
    int32_t clock;
    float intro;
    bool moves;
};

// Movement needs a mission clock above 200 ms and an intro timer that has run out. The first two
// rows sit on either side of the clock's limit; the third has ample time on the clock, so only the
// intro can hold the hero.
TEST_F(PlayerControllerTest, TheMissionClockAndIntroGateMovement) {
    const ControlCase cases[] = {
        {"200 ms of mission time", 200, 0.0f, false},
        {"201 ms of mission time", 201, 0.0f, true},
        {"intro not over", 5000, 1.0f, false},
    };
    Actor* hero = SpawnHero(300, 300, &player);
    input.move[0] = 1.0f;
    for (const ControlCase& c : cases) {
        MissionStartState::Get()->mission_clock = c.clock;
        MissionStartState::Get()->intro_timer = c.intro;
        // Clears what the previous row left in the controls; otherwise an old move could be read
        // as this row's result.
        hero->controls.move[0] = hero->controls.move[1] = 0.0f;
        Step(hero);
        bool moved = std::fabs(hero->controls.move[0]) + std::fabs(hero->controls.move[1]) > 0.0f;
        EXPECT_EQ(moved, c.moves) << c.name;
        EXPECT_EQ(player.IsControlEnabled(), c.moves) << c.name;
    }
}

// The expected direction comes from the camera's own conversion, so the comparison does not depend
// on how the camera is set up. The last check pins the sign, which a conversion mirrored on both
// sides would slip past.
TEST_F(PlayerControllerTest, KeyRightMovesAlongTheCamerasWorldDirectionOnTheGround) {
    Actor* hero = SpawnHero(300, 300, &player);
    input.move[0] = 1.0f;  // key D
    Step(hero);
    float expected[2];
    stage->view_camera.ScreenDirectionToWorld(1.0f, 0.0f, expected);
    EXPECT_NEAR(hero->controls.move[0], expected[0], 1e-5f);
    EXPECT_NEAR(hero->controls.move[1], expected[1], 1e-5f);
    EXPECT_EQ(hero->controls.move[2], 0.0f);
    EXPECT_GT(hero->controls.move[0], 0.5f);  // east on a stage seen from straight above
}

// Works as a round trip: a known place at aim height is projected to the screen, its pixel is fed
// in as the pointer, and UpdateAiming has to find the same place again. The three places lie on
// different sides of the hero, so a swapped axis or sign fails.
TEST_F(PlayerControllerTest, TheMouseAimsWhereItsRayMeetsTheAimHeight) {
    ScreenOutput output(stage);
    Actor* hero = SpawnHero(300, 300, &player);
    // With auto-aim off, the pointer alone decides the aim.
    input.auto_aim = false;
    Step(hero);
    // A camera above the stage's middle, the hero and the pointed-at place both off its axis.
    const float height = State(hero)->aimHeight;
    const float places[][2] = {{520, 380}, {150, 420}, {310, 120}};
    for (const auto& place : places) {
        float world[3] = {place[0], place[1], height}, screen[3];
        stage->view_camera.WorldToScreen(world, screen);
        input.pointer_on = true;
        input.pointer[0] = screen[0];
        input.pointer[1] = screen[1];
        ActorAIPlayerControlled::UpdateAiming(hero, 1.0f / 60.0f);
        float p[3];
        hero->GetWorldPosition(p);
        // aimOffset is measured from the hero and not from the stage's origin, so the hero's
        // position is taken off the place before comparing. Half a unit is left for rounding on
        // the way through the screen.
        EXPECT_NEAR(State(hero)->aimOffset[0], place[0] - p[0], 0.5f) << place[0] << "," << place[1];
        EXPECT_NEAR(State(hero)->aimOffset[1], place[1] - p[1], 0.5f) << place[0] << "," << place[1];
    }
}

TEST_F(PlayerControllerTest, HeroesMayNotMoveApartBeyondTheScreensLimits) {
    // 1280 x 720: limitY = 0.7 x 720 = 504 and limitX = 1280 - 0.3 x 720 = 1064 pixels.
    ScreenOutput output(stage);
    Actor* hero = SpawnHero(512, 512, &player);
    float x = 0.3f, y = -0.4f;
    // The move is edited in place through the two pointers, so the same variables hold what is
    // left of it afterwards.
    ActorAIPlayerControlled::KeepPlayersOnScreen(hero, &x, &y);
    EXPECT_EQ(x, 0.3f) << "alone: the move passes unchanged";
    EXPECT_EQ(y, -0.4f);

    CindervalePlayer second(1);
    Actor* other = SpawnHero(512, 512, &second);
    struct Case {
        const char* name;
        float at[2];      // the other hero's place
        float move[2];    // the move asked for
        float kept[2];    // what is left of it
        bool otherAlive;  // a dead hero holds nobody back
        int beyond;       // the screen axis (0 x, 1 y) on which the two are already past the limit; -1 none
    } cases[] = {
        {"close together: anything goes", {560, 540}, {1, -1}, {1, -1}, true, -1},
        {"far below: moving further up stops", {512, 1400}, {0.5f, -1}, {0.5f, 0}, true, 1},
        {"far below: moving towards it goes", {512, 1400}, {0, 1}, {0, 1}, true, 1},
        {"far above: moving further down stops", {512, -400}, {0, 1}, {0, 0}, true, 1},
        {"far to the left: moving further right stops", {-1800, 512}, {1, 0.5f}, {0, 0.5f}, true, 0},
        {"far to the left: moving towards it goes", {-1800, 512}, {-1, 0}, {-1, 0}, true, 0},
        {"far below but dead", {512, 1400}, {0, -1}, {0, -1}, false, 1},
    };
    // A row puts the other hero somewhere, asks for a move and compares what is left. With the
    // hero at y 512 and the other at 1400, the move (0.5, -1) would widen the gap, so y becomes 0
    // while x stays 0.5. The move (0, 1) closes the gap and passes.
    for (const Case& c : cases) {
        float at[3] = {c.at[0], c.at[1], 0.0f};
        stage->SetObjectTransform(other, at, 0.0f, other->transform.node.scale);
        other->hitPoints = c.otherAlive ? 100.0f : 0.0f;
        float p[3], q[3], own[3], far[3];
        hero->GetWorldPosition(p);
        other->GetWorldPosition(q);
        stage->view_camera.WorldToScreen(p, own);
        stage->view_camera.WorldToScreen(q, far);
        const float limits[2] = {1064.0f, 504.0f};
        // Checks the row before the function: exactly the named axis must be past its limit, and
        // none for -1. Without this a change to the camera could bring the heroes within the
        // limits, and the rows would no longer test what their names say.
        for (int axis = 0; axis < 2; ++axis)
            EXPECT_EQ(std::fabs(own[axis] - far[axis]) > limits[axis], axis == c.beyond) << c.name << " axis " << axis;
        float mx = c.move[0], my = c.move[1];
        ActorAIPlayerControlled::KeepPlayersOnScreen(hero, &mx, &my);
        // Compared exactly, because a component either passes untouched or becomes zero; it is not
        // scaled down.
        EXPECT_EQ(mx, c.kept[0]) << c.name;
        EXPECT_EQ(my, c.kept[1]) << c.name;
    }
}

// The factor depends on the size of the turning error and not on its sign. The rows agree with 1 -
// (error / pi) squared: half of pi gives 1 - 0.25 = 0.75, and facing the opposite way gives 0, so
// the hero turns before it walks.
TEST_F(PlayerControllerTest, AnIdleHeroStillTurningMovesSlower) {
    const struct {
        float error;
        float factor;
    } cases[] = {{0.0f, 1.0f}, {kPi / 2, 0.75f}, {kPi, 0.0f}, {-kPi / 2, 0.75f}};
    for (const auto& c : cases)
        EXPECT_NEAR(ActorAIPlayerControlled::IdleMoveFactor(c.error, 0.0f), c.factor, 1e-3f) << c.error;
}

// Whole turns are taken off, so 3 pi becomes pi and 2 pi + 0.25 becomes 0.25, while a small
// negative angle keeps its sign. NaN gives 0 in both functions. PlayerToInt stops at the largest
// 32-bit value, since a plain cast of 1e30 is undefined, and it cuts towards zero: -2.7 gives -2,
// not -3.
TEST_F(PlayerControllerTest, AnglesWrapTheEnginesWayAndIntegersNeverComeFromNaN) {
    EXPECT_NEAR(ActorAIPlayerControlled::WrapAngle(3.0f * kPi), kPi, 1e-3f);
    EXPECT_NEAR(ActorAIPlayerControlled::WrapAngle(-0.5f), -0.5f, 1e-3f);
    EXPECT_NEAR(ActorAIPlayerControlled::WrapAngle(2.0f * kPi + 0.25f), 0.25f, 1e-3f);
    EXPECT_EQ(ActorAIPlayerControlled::WrapAngle(NAN), 0.0f);
    EXPECT_EQ(PlayerToInt(NAN), 0);
    EXPECT_EQ(PlayerToInt(1e30), 2147483647);
    EXPECT_EQ(PlayerToInt(-2.7), -2);
}

struct FireCase {
    const char* name;
    bool reloading;
    bool gunRaised;
    bool meleeSwing;
    bool stunned;
    uint8_t bits;
};

TEST_F(PlayerControllerTest, TheFireBitFollowsTheButtonOnlyWhileTheWeaponIsReady) {
    Write("weapons/test-gun.xml",
          "<?xml version=\"1.0\"?><root><array id=\"WEAPON\"><node id=\"PARAMETERS\" "
          "projectile_range=\"500\" /></array></root>");
    const FireCase cases[] = {
        {"ready", false, false, false, false, 0x01},     {"reloading", true, false, false, false, 0x00},
        {"gun raised", false, true, false, false, 0x00}, {"melee swing", false, false, true, false, 0x00},
        {"stunned", false, false, false, true, 0x00},
    };
    for (const FireCase& c : cases) {
        // The record lives for one pass only, so the hero bound to it is deleted before the pass
        // ends, and the list of heroes is emptied before a new one is spawned.
        CindervalePlayer record(0);
        game.heroes.clear();
        Actor* hero = SpawnHero(300, 300, &record);
        hero->SetWeapon(WeaponType::Get("weapons/test-gun.xml"));
        ASSERT_NE(hero->weapon, nullptr);
        hero->weapon->reloading = c.reloading;
        PlayerState* s = State(hero);
        if (c.gunRaised) s->Animation()->RaiseGun();
        s->meleeActive = c.meleeSwing;
        s->stunned = c.stunned;
        input.down[0] = true;
        // A move is asked for as well, so that the stunned row can show that a stun stops walking
        // and not only firing.
        input.move[0] = 1.0f;
        Step(hero);
        EXPECT_EQ(hero->controls.actionBits & 0x01, c.bits) << c.name;
        if (c.stunned) {
            EXPECT_EQ(hero->controls.move[0], 0.0f) << c.name;
        }
        stage->DeleteStageObject(hero);
    }
}

// The reload bit answers the change from up to down. The second step, with the button still held,
// must leave it clear, and a step with the button up is needed before a new press counts.
TEST_F(PlayerControllerTest, ReloadSetsItsBitOncePerPressAndClearsTheBoostedShot) {
    Write("weapons/test-gun.xml",
          "<?xml version=\"1.0\"?><root><array id=\"WEAPON\"><node id=\"PARAMETERS\" "
          "projectile_range=\"500\" /></array></root>");
    Actor* hero = SpawnHero(300, 300, &player);
    hero->SetWeapon(WeaponType::Get("weapons/test-gun.xml"));
    State(hero)->empoweredShot = 1;
    input.down[2] = true;
    Step(hero);
    EXPECT_EQ(hero->controls.actionBits & 0x02, 0x02);
    EXPECT_EQ(State(hero)->empoweredShot, 0);
    Step(hero);
    EXPECT_EQ(hero->controls.actionBits & 0x02, 0x00) << "held, not pressed again";
    input.down[2] = false;
    Step(hero);
    input.down[2] = true;
    Step(hero);
    EXPECT_EQ(hero->controls.actionBits & 0x02, 0x02);
}

TEST_F(PlayerControllerTest, AHeroWithoutARoleReadsOnlyUseAndTakesNoDamage) {
    // The last argument spawns the hero without a role. Fire and reload are both held down, so an
    // empty set of action bits shows that neither was read.
    Actor* hero = SpawnHero(300, 300, &player, false);
    input.down[0] = input.down[2] = true;
    Step(hero);
    EXPECT_EQ(hero->controls.actionBits, 0);
    // Both the returned damage and the hit points are checked, so a hit that reports 0 but still
    // lowers the health would fail.
    EXPECT_EQ(Controller()->TakeDamage(hero, nullptr, 1, 50.0f), 0.0f);
    EXPECT_EQ(hero->hitPoints, 100.0f);
}

// Auto-aim: enemies around a hero at (300, 300) looking east.
class AutoAimTest : public HeroWorld {
protected:
    // The critter differs from the enemy by its friend group and the statue by its INDESTRUCTIBLE
    // flag. All three carry FRIEND_OR_FOE and SOLID, so that difference is what has to keep them
    // from being chosen.
    void SetUp() override {
        HeroWorld::SetUp();
        WriteType("actors/test-enemy.xml",
                  "name=\"Enemy\" renderer=\"Default\" ai=\"TestProp\" hit_points=\"50\" friend_group=\"ENEMIES\" "
                  "additional_flags=\"FRIEND_OR_FOE,SOLID\"",
                  "actor_class=\"organic\"");
        WriteType("actors/test-critter.xml",
                  "name=\"Critter\" renderer=\"Default\" ai=\"TestProp\" hit_points=\"5\" friend_group=\"CRITTERS\" "
                  "additional_flags=\"FRIEND_OR_FOE,SOLID\"",
                  "");
        WriteType("actors/test-statue.xml",
                  "name=\"Statue\" renderer=\"Default\" ai=\"TestProp\" hit_points=\"50\" friend_group=\"ENEMIES\" "
                  "additional_flags=\"FRIEND_OR_FOE,SOLID,INDESTRUCTIBLE\"",
                  "");
        hero = SpawnHero(300, 300, &player);
    }
    Actor* Enemy(const char* type, float x, float y) {
        Actor* a = Spawn(type, x, y);
        // Sets the mark that makes an actor eligible for auto-aim by hand, and leaves alone an
        // actor that did not spawn or has no such state.
        if (a && a->GetCindervaleState()) a->GetCindervaleState()->targetable = 1;
        return a;
    }
    Actor* hero = nullptr;
};

// The angle passed in is the full width of the cone, so half of it counts to either side. With
// 0.2618 the limit is 0.131: a foe at 0.12 is found from directions 0 and 0.2 (0.08 off) but not
// from 0.3 (0.18 off). With 1.396 the limit is 0.698, so 0.7 finds it (0.58 off) and 0.9 does not
// (0.78 off).
TEST_F(AutoAimTest, TheConesAreFifteenDegreesAndEightyOnTouch) {
    Actor* near = Enemy("actors/test-enemy.xml", 500, 300 + 200 * std::tan(0.12f));  // 0.12 rad off
    EXPECT_EQ(ActorAIPlayerControlled::FindAutoAimTarget(hero, false, 1000, 0.2617994f, 0.0f), near);
    EXPECT_EQ(ActorAIPlayerControlled::FindAutoAimTarget(hero, false, 1000, 0.2617994f, 0.2f), near);
    EXPECT_EQ(ActorAIPlayerControlled::FindAutoAimTarget(hero, false, 1000, 0.2617994f, 0.3f), nullptr);
    EXPECT_EQ(ActorAIPlayerControlled::FindAutoAimTarget(hero, false, 1000, 1.3962634f, 0.7f), near);
    EXPECT_EQ(ActorAIPlayerControlled::FindAutoAimTarget(hero, false, 1000, 1.3962634f, 0.9f), nullptr);
}

TEST_F(AutoAimTest, CrittersAndIndestructiblesAreNeverChosenAndTiesKeepTheEarlier) {
    Enemy("actors/test-critter.xml", 400, 300);
    Enemy("actors/test-statue.xml", 420, 300);
    EXPECT_EQ(ActorAIPlayerControlled::FindAutoAimTarget(hero, false, 1000, 1.0f, 0.0f), nullptr);
    // The two enemies mirror each other about the line of aim and are equally far away, about
    // 200.2 units, so neither distance nor angle can decide. The critter at 100 and the statue at
    // 120 units are still there, nearer than both, and must not win either.
    Actor* first = Enemy("actors/test-enemy.xml", 500, 310);
    Actor* second = Enemy("actors/test-enemy.xml", 500, 290);
    (void)second;
    EXPECT_EQ(ActorAIPlayerControlled::FindAutoAimTarget(hero, false, 1000, 1.0f, 0.0f), first);
}

// The nearest of two foes in the cone wins, whichever of them the stage query lists first: the
// pair lies east and west of the hero (the query walks its cells in one order) and is made in
// both orders, so an answer that took the first listed fails a row.
TEST_F(AutoAimTest, TheNearestTargetWinsWhicheverComesFirst) {
    struct Row {
        float direction, nearX, farX;
        bool nearFirst;
    } rows[] = {
        {0.0f, 420, 700, true}, {0.0f, 420, 700, false}, {3.1415927f, 200, 40, true}, {3.1415927f, 200, 40, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.nearX) + (row.nearFirst ? ", the near foe made first" : ", the far first"));
        Actor* a = Enemy("actors/test-enemy.xml", row.nearFirst ? row.nearX : row.farX, 300);
        Actor* b = Enemy("actors/test-enemy.xml", row.nearFirst ? row.farX : row.nearX, 300);
        ASSERT_TRUE(a && b);
        Actor* nearer = row.nearFirst ? a : b;
        EXPECT_EQ(ActorAIPlayerControlled::FindAutoAimTarget(hero, false, 1000, 1.0f, row.direction), nearer);
        // Both foes go before the next row, which would otherwise find them still standing among
        // its own.
        stage->DeleteStageObject(a);
        stage->DeleteStageObject(b);
    }
}

// The reach is 1.1 times the projectile range, here 220 units. The foe is dropped at 230 and taken
// at 210, so the pair of places encloses the limit.
TEST_F(AutoAimTest, ATargetBeyondTheWeaponsReachIsDroppedAndTheBlendFadesInAQuarterSecond) {
    Write("weapons/test-gun.xml",
          "<?xml version=\"1.0\"?><root><array id=\"WEAPON\"><node id=\"PARAMETERS\" "
          "projectile_range=\"200\" /></array></root>");
    hero->SetWeapon(WeaponType::Get("weapons/test-gun.xml"));
    ASSERT_NE(hero->weapon, nullptr);
    hero->weapon->parameters.projectile_range = 200.0f;
    Actor* far = Enemy("actors/test-enemy.xml", 300 + 230, 300);  // beyond 1.1 x 200
    ActorAIPlayerControlled::UpdateAiming(hero, 0.1f);
    EXPECT_EQ(State(hero)->autoAimTarget.Get(), nullptr);
    // The temporary vector lives until the end of the whole statement, so the pointer from data()
    // stays valid during the call.
    stage->SetObjectPosition(far, std::vector<float>{300 + 210, 300, 0}.data());
    // One second of updates, well beyond the quarter second of the blend, so it must have reached
    // 1 and stopped there.
    for (int i = 0; i < 10; ++i) ActorAIPlayerControlled::UpdateAiming(hero, 0.1f);
    EXPECT_EQ(State(hero)->autoAimTarget.Get(), far);
    EXPECT_FLOAT_EQ(State(hero)->autoAimBlend, 1.0f);
    stage->KillActor(far);
    far->hitPoints = 0.0f;
    // A quarter second for the whole blend is a rate of 4 a second. The first 0.125 s takes off
    // 0.5 and leaves the blend above zero; the second takes off the rest.
    ActorAIPlayerControlled::UpdateAiming(hero, 0.125f);
    EXPECT_GT(State(hero)->autoAimBlend, 0.0f);
    ActorAIPlayerControlled::UpdateAiming(hero, 0.125f);
    EXPECT_FLOAT_EQ(State(hero)->autoAimBlend, 0.0f);
}

TEST_F(PlayerControllerTest, ABlendThatCancelsKeepsTheAim) {
    // Mend: opposite directions at half weight used to give a zero direction and a division by it.
    float aim[2] = {1.0f, 0.0f};
    const float back[2] = {-1.0f, 0.0f};
    ActorAIPlayerControlled::BlendAim(aim, back, 0.5f);
    EXPECT_FLOAT_EQ(aim[0], 1.0f);
    EXPECT_FLOAT_EQ(aim[1], 0.0f);
    const float up[2] = {0.0f, 1.0f};
    // This depends on the aim still being (1, 0) after the blend above. Half of each direction
    // gives (0.5, 0.5), which has to be brought back to length 1, or about 0.707 on both axes.
    ActorAIPlayerControlled::BlendAim(aim, up, 0.5f);
    EXPECT_NEAR(std::hypot(aim[0], aim[1]), 1.0f, 1e-5f);
    EXPECT_NEAR(aim[0], aim[1], 1e-5f);
}

TEST_F(PlayerControllerTest, TheBarrelCorrectionKeepsTheHeadingWhenTheAimPointLiesOnTheHero) {
    // Mend: e = f = 0 gave asin(0 / 0) = NaN for the heading.
    const float hero[2] = {100, 100}, muzzle[2] = {100, 100};
    // 7 is a mark that no heading here would give. Finding it afterwards proves that a refused
    // correction leaves the output alone, so a caller can keep its old heading.
    float out = 7.0f;
    EXPECT_FALSE(ActorAIPlayerControlled::BarrelCorrectedFacing(hero, hero, muzzle, 0.3f, &out));
    EXPECT_EQ(out, 7.0f);
    const float aim[2] = {200, 100}, side[2] = {130, 110};  // barrel 10 units to the right of the body axis
    ASSERT_TRUE(ActorAIPlayerControlled::BarrelCorrectedFacing(hero, aim, side, 0.0f, &out));
    // The aim point is 100 units away and the barrel 10 units off the axis, so the body turns by
    // asin(-0.1), about -0.1 rad, to bring the barrel and not the chest onto the aim.
    EXPECT_NEAR(out, std::asin(-10.0f / 100.0f), 1e-4f);
    Write("weapons/test-gun.xml",
          "<?xml version=\"1.0\"?><root><array id=\"WEAPON\"><node id=\"PARAMETERS\" "
          "projectile_range=\"500\" /></array></root>");
    Actor* actor = SpawnHero(300, 300, &player);
    actor->SetWeapon(WeaponType::Get("weapons/test-gun.xml"));
    actor->targetAngle = 0.3f;
    // A zero offset puts the aim point on the hero, which gives no direction to turn to.
    // UpdateFacing must then leave the target angle at 0.3.
    State(actor)->aimOffset[0] = State(actor)->aimOffset[1] = 0.0f;
    ActorAIPlayerControlled::UpdateFacing(actor, 0.1f);
    EXPECT_FLOAT_EQ(actor->targetAngle, 0.3f);
}

TEST_F(PlayerControllerTest, TheArmedHeroTurnsTowardsTheAimAtFourTimesItsTurnSpeed) {
    Write("weapons/test-gun.xml",
          "<?xml version=\"1.0\"?><root><array id=\"WEAPON\"><node id=\"PARAMETERS\" "
          "projectile_range=\"500\" /></array></root>");
    Actor* actor = SpawnHero(300, 300, &player);
    actor->SetWeapon(WeaponType::Get("weapons/test-gun.xml"));
    actor->targetAngle = 0.0f;
    // The aim one radian round; a type without a model has its muzzle at the body's centre.
    State(actor)->aimOffset[0] = 200.0f * std::cos(1.0f);
    State(actor)->aimOffset[1] = 200.0f * std::sin(1.0f);
    ActorAIPlayerControlled::UpdateFacing(actor, 0.01f);  // turn speed 8: 0.32 a step
    EXPECT_NEAR(actor->targetAngle, 0.32f, 1e-3f);
    ActorAIPlayerControlled::UpdateFacing(actor, 0.01f);
    EXPECT_NEAR(actor->targetAngle, 0.64f, 1e-3f);
    // One step is 4 x 8 x 0.01 = 0.32. From 0.64 the next step gives 0.96 and the one after would
    // give 1.28, so the remaining calls check that the turn is cut short at 1.0 and then holds.
    for (int i = 0; i < 5; ++i) ActorAIPlayerControlled::UpdateFacing(actor, 0.01f);
    EXPECT_NEAR(actor->targetAngle, 1.0f, 1e-3f);  // never past the aim
}

struct LiftCase {
    const char* name;
    bool pillar;    // the remembered barrel place still inside the pillar
    float move;     // how far the hero moves
    float aimTurn;  // how far the aim turns (radians)
    bool raised;    // the gun afterwards
};

// Two conditions have to be met before the gun comes down: the barrel's place is free, and the
// hero has moved or its aim has turned since the gun went up. A move of 0.001 is enough, but a
// turn of 0.05 rad is not while 0.2 is. This keeps the gun from going up and down while the hero
// stands still at a wall.
TEST_F(PlayerControllerTest, ABarrelInsideAPillarKeepsTheGunRaisedUntilTheHeroMovesOrTurns) {
    WriteType("actors/test-pillar.xml",
              "name=\"Pillar\" renderer=\"Model\" model=\"box\" ai=\"Null\" hit_points=\"0\" "
              "additional_flags=\"STATIC,SOLID,INDESTRUCTIBLE\"",
              "");
    Write("weapons/test-gun.xml",
          "<?xml version=\"1.0\"?><root><array id=\"WEAPON\"><node id=\"PARAMETERS\" "
          "projectile_range=\"500\" /></array></root>");
    const LiftCase cases[] = {
        {"blocked", true, 0.0f, 0.0f, true},
        {"clear, standing still", false, 0.0f, 0.0f, true},
        {"clear, moved 1e-3", false, 1e-3f, 0.0f, false},
        {"clear, aim turned 0.05", false, 0.0f, 0.05f, true},
        {"clear, aim turned 0.2", false, 0.0f, 0.2f, false},
    };
    for (const LiftCase& c : cases) {
        CindervalePlayer record(0);
        game.heroes.clear();
        Actor* hero = SpawnHero(300, 300, &record);
        hero->SetWeapon(WeaponType::Get("weapons/test-gun.xml"));
        // The pillar's centre lies 45 units ahead of the hero, so the remembered barrel end at 40
        // units falls inside the box.
        Actor* pillar = Spawn("actors/test-pillar.xml", 345, 300);
        ASSERT_NE(pillar, nullptr);
        PlayerState* s = State(hero);
        // The gun was raised with the barrel 40 units ahead, aiming east.
        s->muzzleDistance = 40.0f;
        s->muzzleAngleOffset = 0.0f;
        s->muzzleHeight = -50.0f;
        s->aimOffset[0] = 300.0f * std::cos(c.aimTurn);
        s->aimOffset[1] = 300.0f * std::sin(c.aimTurn);
        // The angle and position at which the gun went up. Later movement and turning are measured
        // against these, so they must match the hero's starting place.
        s->gunLiftAngle = 0.0f;
        s->gunLiftPosition[0] = 300.0f;
        s->gunLiftPosition[1] = 300.0f;
        s->Animation()->RaiseGun();
        hero->targetAngle = 0.0f;
        // Checked while the pillar is still solid, so the rows that clear the way also start from
        // a blocked barrel.
        EXPECT_TRUE(ActorAIPlayerControlled::IsMuzzleBlocked(hero)) << c.name;
        input.down[0] = true;
        Step(hero);
        EXPECT_EQ(hero->controls.actionBits & 0x01, 0) << c.name << ": no shots with the gun raised";
        // Headless: the test drives the per-frame facing itself; the scope restores the pillar.
        struct Restore {
            Actor* a;
            ~Restore() { a->flags |= ACTOR_FLAG_SOLID; }
        } restore{pillar};
        if (!c.pillar) pillar->flags &= ~ACTOR_FLAG_SOLID;
        float to[3] = {300.0f + c.move, 300.0f, 0.0f};
        stage->SetObjectPosition(hero, to);
        // The hero moved along x, so the same amount is taken off the offset. The aim point stays
        // where it was on the stage, and the movement does not count as a turn too.
        s->aimOffset[0] = 300.0f * std::cos(c.aimTurn) - c.move;
        // With no time passing the hero cannot turn during the call, so the decision rests on the
        // values set above.
        ActorAIPlayerControlled::UpdateFacing(hero, 0.0f);
        EXPECT_EQ(s->Animation()->gunLiftRequested, c.raised) << c.name;
        stage->DeleteStageObject(pillar);
        stage->DeleteStageObject(hero);
    }
}

TEST_F(PlayerControllerTest, StopTimeWhenInactiveStopsTheStageAfterHalfASecondAndInputRestoresIt) {
    // The lambda captures nothing and so converts to a plain function pointer. It answers 1 for
    // this perk and 0 for other names, which keeps other perks out of the result.
    EnhancementManager::SetPerkLookup(
        [](Actor*, const char* name) { return std::strcmp(name, "stop_time_when_inactive") == 0 ? 1.0f : 0.0f; });
    Actor* hero = SpawnHero(300, 300, &player);
    // The clock is set by hand, so 500 and 501 fall exactly on either side of the limit and no
    // real time has to pass.
    MissionStartState::Get()->mission_clock = 500;
    Step(hero);
    EXPECT_FLOAT_EQ(stage->GetTimeScale(), 1.0f) << "before 501 ms";
    MissionStartState::Get()->mission_clock = 501;
    Step(hero);
    EXPECT_FLOAT_EQ(stage->GetTimeScale(), 0.0f);
    input.down[3] = true;
    Step(hero);
    // Read after a single step: the press has to restore the time scale during that step, before
    // the stage runs on.
    EXPECT_FLOAT_EQ(stage->GetTimeScale(), 1.0f) << "in the same sub-step";
}

TEST_F(PlayerControllerTest, FloodsOfInputAndAHeroAtNaNDoNoHarm) {
    Actor* hero = SpawnHero(300, 300, &player);
    for (int i = 0; i < 1000; ++i) {
        // The buttons change together on each step, the x direction changes every second step and
        // y is NaN every third. The mix brings presses, releases and bad values together in many
        // combinations.
        for (bool& d : input.down) d = (i & 1) != 0;
        input.move[0] = (i & 2) ? 1.0f : -1.0f;
        input.move[1] = (i % 3 == 0) ? NAN : 0.0f;
        Step(hero, 0.0f);
    }
    // Only the y input was NaN, but the conversion to a world direction can mix both axes, so x is
    // where a NaN that slipped through could show.
    EXPECT_TRUE(std::isfinite(hero->controls.move[0]));
    float nan[3] = {NAN, NAN, 0.0f};
    stage->SetObjectPosition(hero, nan);
    Step(hero);
    ActorAIPlayerControlled::UpdateAiming(hero, 0.1f);
    ActorAIPlayerControlled::UpdateFacing(hero, 0.1f);
    // With no usable position the hero must stand still, and the aiming and facing calls above
    // have to return without crashing.
    EXPECT_EQ(hero->controls.move[0], 0.0f);
}

}  // namespace

namespace {

// A minimal ability: it spends one charge and returns 1, or returns 0 and changes nothing when the
// actor has no player or no charge left. The return value is what tells the controller whether a
// use took place.
int ConsumeOne(Actor* actor, const char*) {
    PlayerState* s = ActorAIPlayerControlled::StateOf(actor);
    if (!s || !s->player || s->player->GetSpecialUsesLeft() <= 0) return 0;
    s->player->ConsumeSpecialUse();
    return 1;
}

TEST_F(PlayerControllerTest, ASpecialPaidWithHealthCostsAQuarterOnlyWhenThereIsEnough) {
    EnhancementManager::SetPerkLookup(
        [](Actor*, const char* name) { return std::strcmp(name, "ability_use_from_health") == 0 ? 1.0f : 0.0f; });
    ActorAIPlayerControlled::SetAbilityActivator(ConsumeOne);
    // The price is the same 24.5 in the rows that pay and does not follow the current health: 30
    // leaves 5.5 and 100 leaves 75.5. A hero with exactly 24.5 pays nothing, so a special bought
    // with health cannot kill him.
    const struct {
        float health;
        float after;
    } cases[] = {{30.0f, 5.5f}, {24.5f, 24.5f}, {100.0f, 75.5f}};
    for (const auto& c : cases) {
        CindervalePlayer record(0);
        record.ability_id = "C4";
        game.heroes.clear();
        Actor* hero = SpawnHero(300, 300, &record);
        hero->hitPoints = c.health;
        input.down[1] = true;
        Step(hero);
        EXPECT_NEAR(hero->hitPoints, c.after, 1e-4f) << c.health;
        EXPECT_EQ(record.GetSpecialUsesLeft(), 0) << c.health;
        // The input is shared between rows, so the button is let go here; the next row then starts
        // with a fresh press.
        input.down[1] = false;
        Step(hero);
        stage->DeleteStageObject(hero);
    }
    ActorAIPlayerControlled::SetAbilityActivator(nullptr);
}

// The level statistics count every shot the hero fires, every charge of his special he really
// spends (the mission's special-use hook runs for each) and every swing he starts.
TEST_F(PlayerControllerTest, ShotsSpecialUsesAndSwingsAreCountedInTheLevelStatistics) {
    Write("weapons/test-gun.xml",
          "<?xml version=\"1.0\"?><root><array id=\"WEAPON\"><node id=\"PARAMETERS\" "
          "projectile_range=\"500\" /></array></root>");
    ActorAIPlayerControlled::SetAbilityActivator(ConsumeOne);
    g_special_uses.clear();
    CindervalePlayer record(0);
    record.ability_id = "C4";
    record.special_uses_left = 3;
    Actor* hero = SpawnHero(300, 300, &record);
    hero->SetWeapon(WeaponType::Get("weapons/test-gun.xml"));
    ASSERT_NE(hero->weapon, nullptr);
    LevelStatistics* statistics = CindervaleGameServices::GetLevelStatistics();
    ASSERT_NE(statistics, nullptr);
    statistics->Reset();
    // Calls the controller directly, without the trigger or time between shots, so the count
    // depends on shots fired and not on the weapon's interval.
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(Controller()->FireWeapon(hero, hero->weapon));
    EXPECT_EQ(statistics->shotsFired, 20);
    // Five presses of the ability button with three charges: three uses.
    for (int i = 0; i < 5; ++i) {
        // The step with the button up makes the next one a new press. On the fourth and fifth
        // press ConsumeOne returns 0, and neither the statistics nor the hook may count them.
        input.down[1] = true;
        Step(hero);
        input.down[1] = false;
        Step(hero);
    }
    EXPECT_EQ(record.GetSpecialUsesLeft(), 0);
    EXPECT_EQ(statistics->specialsUsed, 3);
    EXPECT_EQ(g_special_uses, std::vector<Actor*>(3, hero));
    // Four presses of melee; holding it starts nothing more.
    for (int i = 0; i < 4; ++i) {
        input.down[4] = true;
        Step(hero);
        // A second step with the button still down: if holding it started another swing, the total
        // would be above 4.
        Step(hero);
        input.down[4] = false;
        Step(hero);
    }
    EXPECT_EQ(statistics->meleeAttacks, 4);
    // Asked again at the end to show that specials and swings do not add to the shots.
    EXPECT_EQ(statistics->shotsFired, 20);
    ActorAIPlayerControlled::SetAbilityActivator(nullptr);
    statistics->Reset();
}

// A missile's or grenade's blast grows by the hero's explosives bonus (his damage level, times his
// role's damage factor); bullets and other heroes' shots keep theirs.
TEST_F(PlayerControllerTest, AMissileOrGrenadeShotCarriesTheHerosExplosivesBonus) {
    WriteType("actors/test-rocket.xml", "name=\"Rocket\" renderer=\"Default\" ai=\"TestProp\" hit_points=\"1\"",
              "explosion_damage=\"100\" explosion_range=\"80\"");
    struct Row {
        const char* kind;
        int damageLevel;
        float roleDamage;
        bool raised;
    } rows[] = {{"WEAPON_TYPE_MISSILE", 10, 1.0f, true},
                {"WEAPON_TYPE_GRENADE", 20, 1.5f, true},
                {"WEAPON_TYPE_PROJECTILE", 20, 1.5f, false},
                {"WEAPON_TYPE_MISSILE", 0, 1.0f, false}};
    // Two points of explosives damage a hundred levels (the shipped tuning adds none).
    LevelScaling::SetTuning(LevelScaling::EXPLOSIVES_PER_100, 2.0f);
    int files = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.kind) + " at level " + std::to_string(row.damageLevel));
        // A new file name for each row, so that asking for the weapon type cannot return one
        // loaded for an earlier row.
        std::string name = "weapons/test-launcher-" + std::to_string(files++) + ".xml";
        Write(name, std::string("<?xml version=\"1.0\"?><root><array id=\"WEAPON\"><node id=\"PARAMETERS\" type=\"") +
                        row.kind +
                        "\" projectile_actor=\"actors/test-rocket.xml\" projectile_range=\"500\" /></array></root>");
        CindervalePlayer record(0);
        record.stat_levels.damage_level = row.damageLevel;
        record.role_factors.damage = row.roleDamage;
        game.heroes.clear();
        Actor* hero = SpawnHero(300, 300, &record);
        hero->SetWeapon(WeaponType::Get(name.c_str()));
        ASSERT_NE(hero->weapon, nullptr);
        ASSERT_TRUE(Controller()->FireWeapon(hero, hero->weapon));
        Actor* rocket = State(hero)->fireController.lastProjectile.Get();
        ASSERT_NE(rocket, nullptr);
        CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(rocket);
        ASSERT_NE(attributes, nullptr);
        const float bonus = (LevelScaling::GetExplosivesDamageScaling(row.damageLevel) - 1.0f) * row.roleDamage;
        if (row.raised) {
            // Guards the comparison below: with a bonus of 0 the raised rows would expect 100 x 1
            // = 100 and pass even if no bonus were applied.
            ASSERT_GT(bonus, 0.0f);
        }
        EXPECT_NEAR(attributes->explosion_damage, row.raised ? 100.0f * (1.0f + bonus) : 100.0f, 1e-3f);
        stage->DeleteStageObject(rocket);
        stage->DeleteStageObject(hero);
    }
    // The tuning is shared by the whole program, so a value left here would change the blasts in
    // later tests.
    LevelScaling::ResetForTests();
}

// The swing goes all around with the perk "melee_360" or the game setting "USE_360_MELEE".
TEST_F(PlayerControllerTest, TheGameSettingMakesEverySwingASpin) {
    // Only this one setting is answered from the field; other names get the caller's fallback, so
    // the rest of the game behaves as if nothing were set.
    struct SettingGame : playertest::FakeGame {
        bool spin = false;
        bool GetGameSettingFlag(const char* name, bool fallback) override {
            return std::strcmp(name, "USE_360_MELEE") == 0 ? spin : fallback;
        }
    } settings;
    CindervaleGameInterface* saved = g_cindervale_game;
    g_cindervale_game = &settings;
    CindervalePlayer record(0);
    Actor* hero = SpawnHero(300, 300, &record);
    EXPECT_FALSE(ActorAIPlayerControlled::MeleeSpins(hero));
    settings.spin = true;
    EXPECT_TRUE(ActorAIPlayerControlled::MeleeSpins(hero));
    // `settings` is a local object, so the global pointer must be put back before the test
    // returns. The checks in between are EXPECTs, which carry on after a failure, so this line is
    // still reached.
    g_cindervale_game = saved;
}

}  // namespace
