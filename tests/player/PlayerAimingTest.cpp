// Pad and touch aiming of the hero: the reach of a held special by its target type, the free
// cursor, the aim point held on the screen, a finger aiming a special, and the gamepad's nudge of
// a shot towards a foe in view.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "PlayerControllerTestSupport.h"
#include "actors/CombatServices.h"
#include "actors/Weapon.h"
#include "actors/WeaponType.h"
#include "core/ProgramDescription.h"
#include "player/SpecialAbility.h"
#include "ui/ControlSettings.h"

using playertest::HeroWorld;

namespace {

const float kFrame = 1.0f / 60.0f;

// A 1280 x 720 output while alive: the current program, and the stage camera's projection for it.
class ScreenOutput {
public:
    explicit ScreenOutput(Stage* stage) : saved_(VQI_GetCurrentProgram()) {
        program_.width = 1280;
        program_.height = 720;
        VQI_SetCurrentProgram(&program_);
        stage->view_camera.UpdateProjection(0.0f);
        stage->view_camera.UpdateViewMatrix();
    }
    ~ScreenOutput() { VQI_SetCurrentProgram(saved_); }
    ScreenOutput(const ScreenOutput&) = delete;
    ScreenOutput& operator=(const ScreenOutput&) = delete;

private:
    vq_program_t* saved_;
    vq_program_t program_ = {};
};

float Length(const float v[2]) { return std::hypot(v[0], v[1]); }

class PlayerAimingTest : public HeroWorld {
protected:
    void SetUp() override {
        HeroWorld::SetUp();
        input.auto_aim = false;
        input.device = CONTROL_DEVICE_GAMEPAD;
    }
    // The hero holds its special (the controller's slot and held mark) for holdTime seconds.
    void Hold(Actor* hero, int32_t targetType, float holdTime) {
        player.ability_target_type = targetType;
        State(hero)->abilitySlot = 1;
        State(hero)->abilityHeld = true;
        State(hero)->abilityHoldTime = holdTime;
    }
    // The stick pushed along a screen direction, as the world direction it means.
    void Stick(float x, float y, float world[2]) {
        input.stick = true;
        input.aim[0] = x;
        input.aim[1] = y;
        stage->view_camera.ScreenDirectionToWorld(x, y, world);
    }
    // An armed hero (its facing follows the aim) after one sub-step.
    Actor* ReadyHero(float x, float y) {
        Write("weapons/test-pistol.xml",
              "<?xml version=\"1.0\"?><root><array id=\"WEAPON\"><node id=\"PARAMETERS\" "
              "projectile_range=\"500\" /></array></root>");
        Actor* hero = SpawnHero(x, y, &player);
        if (!hero) return nullptr;
        hero->SetWeapon(WeaponType::Get("weapons/test-pistol.xml"));
        Step(hero);  // the device and the aim height of a ready weapon
        return hero;
    }
};

struct ReachCase {
    const char* name;
    int32_t targetType;
    bool held;
    float holdTime;
    float startDistance;
    int frames;
    float dt;
    float distance;  // of the aim point from the hero afterwards
    bool indicatorBefore;
    bool indicator;
};

TEST_F(PlayerAimingTest, TheReachOfAHeldSpecialFollowsItsTargetType) {
    const ReachCase cases[] = {
        {"nothing held: back to 300 at 2000 a second", ABILITY_TARGET_DIRECTION_DISTANCE, false, 1.0f, 500, 3, 0.05f,
         300, true, false},
        {"nothing held, one step short of 300", ABILITY_TARGET_NOTHING, true, 1.0f, 400, 1, 0.025f, 350, true, false},
        {"thrown, held under a quarter second", ABILITY_TARGET_DIRECTION_DISTANCE, true, 0.2f, 300, 5, 0.1f, 300, true,
         false},
        {"thrown, held past a quarter second: 400 a second", ABILITY_TARGET_DIRECTION_DISTANCE, true, 0.25f, 300, 2,
         0.1f, 380, false, true},
        {"thrown, held long: no further than 560", ABILITY_TARGET_DIRECTION_DISTANCE, true, 3.0f, 300, 60, 0.1f, 560,
         false, true},
        {"a direction: always 300, the indicator left off", ABILITY_TARGET_DIRECTION, true, 3.0f, 500, 1, 0.1f, 300,
         false, false},
        {"a direction: the indicator left on", ABILITY_TARGET_DIRECTION, true, 3.0f, 200, 1, 0.1f, 300, true, true},
    };
    for (const ReachCase& c : cases) {
        CindervalePlayer record(0);
        game.heroes.clear();
        Actor* hero = SpawnHero(300, 300, &record);
        ASSERT_NE(hero, nullptr);
        Step(hero);
        PlayerState* s = State(hero);
        record.ability_target_type = c.targetType;
        s->abilitySlot = c.held ? 1 : 0;
        s->abilityHeld = c.held;
        s->abilityHoldTime = c.holdTime;
        s->aimIndicator = c.indicatorBefore;
        s->aimDistance = c.startDistance;
        float east[2];
        Stick(1.0f, 0.0f, east);
        s->aimOffset[0] = east[0] * c.startDistance;
        s->aimOffset[1] = east[1] * c.startDistance;
        for (int i = 0; i < c.frames; ++i) ActorAIPlayerControlled::UpdateAiming(hero, c.dt);
        EXPECT_NEAR(Length(s->aimOffset), c.distance, 0.01f) << c.name;
        EXPECT_NEAR(s->aimDistance, c.distance, 0.01f) << c.name;
        EXPECT_NEAR(s->aimOffset[0] / Length(s->aimOffset), east[0], 1e-4f) << c.name << ": along the stick";
        EXPECT_EQ(s->aimIndicator, c.indicator) << c.name;
        EXPECT_TRUE(s->aimReady) << c.name;
        stage->DeleteStageObject(hero);
    }
}

TEST_F(PlayerAimingTest, ASpecialThatTargetsAnythingMovesAFreeCursorThatSpeedsUp) {
    Actor* hero = ReadyHero(300, 300);
    ASSERT_NE(hero, nullptr);
    PlayerState* s = State(hero);
    Hold(hero, ABILITY_TARGET_ANYTHING, 1.0f);
    s->aimOffset[0] = 100.0f;
    s->aimOffset[1] = 0.0f;
    float down[2];
    Stick(0.0f, 0.5f, down);  // half pushed
    // The step grows by 300 a second from 1 and stops at 8: 3, 6, 8, 8 at 0.01 s frames.
    const float steps[] = {3.0f, 6.0f, 8.0f, 8.0f};
    float expected[2] = {100.0f, 0.0f};
    for (float step : steps) {
        ActorAIPlayerControlled::UpdateAiming(hero, 0.01f);
        expected[0] += step * down[0];
        expected[1] += step * down[1];
        EXPECT_FLOAT_EQ(s->aimStep, step);
        EXPECT_NEAR(s->aimOffset[0], expected[0], 1e-3f);
        EXPECT_NEAR(s->aimOffset[1], expected[1], 1e-3f);
        EXPECT_NEAR(s->aimDistance, Length(expected), 1e-3f);
    }
    // Stick let go: the cursor stays where it is and starts slow again.
    input.stick = false;
    input.aim[0] = input.aim[1] = 0.0f;
    ActorAIPlayerControlled::UpdateAiming(hero, 0.01f);
    EXPECT_NEAR(s->aimOffset[0], expected[0], 1e-3f);
    EXPECT_NEAR(s->aimOffset[1], expected[1], 1e-3f);
    EXPECT_FLOAT_EQ(s->aimStep, 1.0f);
}

TEST_F(PlayerAimingTest, TheAimPointOfAPadNeverLeavesTheScreen) {
    ScreenOutput output(stage);
    struct Case {
        const char* name;
        float at[2];     // the hero
        float stick[2];  // screen direction
        float edge[2];   // the screen point it ends on; -1 where the other coordinate decides
    } cases[] = {
        {"right edge", {0, 0}, {1, 0}, {1280, -1}},
        {"top edge", {0, 0}, {0, -1}, {-1, 0}},
        {"corner: each coordinate held on its own", {0, 0}, {-1, 1}, {0, 720}},
    };
    // Places near each edge of the view: the screen point 80 pixels inside it, on the ground.
    const float inside[3][2] = {{1200, 360}, {640, 80}, {80, 640}};
    for (int i = 0; i < 3; ++i) {
        float world[3];
        ASSERT_TRUE(stage->ScreenToWorldAtHeight(inside[i], 0.0f, world));
        cases[i].at[0] = world[0];
        cases[i].at[1] = world[1];
    }
    for (const Case& c : cases) {
        CindervalePlayer record(0);
        game.heroes.clear();
        Actor* hero = SpawnHero(c.at[0], c.at[1], &record);
        ASSERT_NE(hero, nullptr) << c.name;
        Step(hero);
        PlayerState* s = State(hero);
        record.ability_target_type = ABILITY_TARGET_DIRECTION_DISTANCE;
        s->abilitySlot = 1;
        s->abilityHeld = true;
        s->abilityHoldTime = 2.0f;
        float world[2];
        Stick(c.stick[0], c.stick[1], world);
        for (int i = 0; i < 60; ++i) ActorAIPlayerControlled::UpdateAiming(hero, 0.1f);
        float p[3], screen[3];
        hero->GetWorldPosition(p);
        float point[3] = {p[0] + s->aimOffset[0], p[1] + s->aimOffset[1], s->aimHeight};
        stage->view_camera.WorldToScreen(point, screen);
        EXPECT_GE(screen[0], -0.5f) << c.name;
        EXPECT_LE(screen[0], 1280.5f) << c.name;
        EXPECT_GE(screen[1], -0.5f) << c.name;
        EXPECT_LE(screen[1], 720.5f) << c.name;
        for (int axis = 0; axis < 2; ++axis) {
            if (c.edge[axis] >= 0.0f) {
                EXPECT_NEAR(screen[axis], c.edge[axis], 0.5f) << c.name << " axis " << axis;
            }
        }
        EXPECT_LT(Length(s->aimOffset), 559.0f) << c.name << ": pulled in from the full throw";
        EXPECT_NEAR(s->aimDistance, 560.0f, 1e-3f) << c.name << ": the reach itself is kept";
        if (c.edge[0] < 0.0f || c.edge[1] < 0.0f) {
            // On one edge the point slides back along the stick.
            EXPECT_GT((s->aimOffset[0] * world[0] + s->aimOffset[1] * world[1]) / Length(s->aimOffset) / Length(world),
                      0.999f)
                << c.name;
        }
        stage->DeleteStageObject(hero);
    }
}

TEST_F(PlayerAimingTest, AReversedStickRestartsTheReachAt300) {
    Actor* hero = ReadyHero(300, 300);
    ASSERT_NE(hero, nullptr);
    PlayerState* s = State(hero);
    Hold(hero, ABILITY_TARGET_DIRECTION_DISTANCE, 2.0f);
    s->aimDistance = 300.0f;  // as the game starts
    float east[2], west[2];
    Stick(1.0f, 0.0f, east);
    for (int i = 0; i < 10; ++i) ActorAIPlayerControlled::UpdateAiming(hero, 0.1f);
    ASSERT_NEAR(s->aimDistance, 560.0f, 1e-3f);
    Stick(-1.0f, 0.0f, west);
    ActorAIPlayerControlled::UpdateAiming(hero, 0.1f);
    EXPECT_NEAR(s->aimDistance, 340.0f, 1e-3f) << "300, then the held throw's 0.1 s of growth";
    EXPECT_NEAR(s->aimOffset[0], west[0] * 340.0f, 1e-2f);
}

TEST_F(PlayerAimingTest, AFingerAimingASpecialLetsItGoOnlyOnceTheHeroFacesThePoint) {
    ScreenOutput output(stage);
    int activations = 0;
    static int* counter = nullptr;
    counter = &activations;
    ActorAIPlayerControlled::SetAbilityActivator([](Actor*, const char*) {
        ++*counter;
        return 1;
    });
    player.ability_id = "GRENADE";
    player.special_uses_left = 3;
    player.ability_target_type = ABILITY_TARGET_DIRECTION_DISTANCE;
    player.ability_stops_time = true;
    input.device = CONTROL_DEVICE_TOUCH;
    Actor* hero = ReadyHero(500, 500);
    ASSERT_NE(hero, nullptr);
    PlayerState* s = State(hero);
    hero->targetAngle = 0.0f;
    // The finger north of the hero, a quarter turn away from its heading.
    float target[3] = {500.0f, 300.0f, s->aimHeight}, screen[3];
    stage->view_camera.WorldToScreen(target, screen);
    input.pointer_on = true;
    input.pointer[0] = screen[0];
    input.pointer[1] = screen[1];
    input.down[1] = true;
    ActorAIPlayerControlled::UpdateAiming(hero, kFrame);
    EXPECT_TRUE(s->pointerAimActive);
    EXPECT_TRUE(s->aimIndicator);
    EXPECT_NEAR(s->aimOffset[0], 0.0f, 0.5f);
    EXPECT_NEAR(s->aimOffset[1], -200.0f, 0.5f);
    EXPECT_FALSE(s->aimReady) << "the hero still faces east";
    Step(hero);
    EXPECT_EQ(activations, 0) << "not before the hero faces the point";
    EXPECT_FLOAT_EQ(s->turnSpeedMultiplier, 1e9f) << "the hero turns at once";
    EXPECT_FLOAT_EQ(stage->GetTimeScale(), 0.05f) << "a special that stops time";
    ActorAIPlayerControlled::UpdateFacing(hero, kFrame);
    EXPECT_NEAR(ActorAIPlayerControlled::WrapAngle(hero->targetAngle + 1.5707963f), 0.0f, 0.01f);
    ActorAIPlayerControlled::UpdateAiming(hero, kFrame);
    EXPECT_TRUE(s->aimReady);
    Step(hero);
    EXPECT_EQ(activations, 1);
    // The finger lifted: the special's button is up, the hero turns at its own speed again.
    input.down[1] = false;
    input.pointer_on = false;
    Step(hero);
    EXPECT_FALSE(s->aimReady);
    EXPECT_FLOAT_EQ(s->turnSpeedMultiplier, 1.0f);
    ActorAIPlayerControlled::UpdateAiming(hero, kFrame);
    EXPECT_FALSE(s->aimIndicator);
    ActorAIPlayerControlled::SetAbilityActivator(nullptr);
}

TEST_F(PlayerAimingTest, AFingerWithoutATargetTypeOnlyReadiesTheSpecial) {
    input.device = CONTROL_DEVICE_TOUCH;
    Actor* hero = ReadyHero(500, 500);
    ASSERT_NE(hero, nullptr);
    PlayerState* s = State(hero);
    player.ability_target_type = ABILITY_TARGET_NOTHING;
    s->aimOffset[0] = 123.0f;
    s->aimOffset[1] = 0.0f;
    input.pointer_on = true;
    input.pointer[0] = 10.0f;
    input.pointer[1] = 10.0f;
    ActorAIPlayerControlled::UpdateAiming(hero, kFrame);
    EXPECT_TRUE(s->aimReady);
    EXPECT_FALSE(s->aimIndicator);
    EXPECT_FLOAT_EQ(s->aimOffset[0], 123.0f);
}

TEST_F(PlayerAimingTest, TheMouseNeverLeavesTheSpecialsReticleOn) {
    Actor* hero = ReadyHero(300, 300);
    ASSERT_NE(hero, nullptr);
    PlayerState* s = State(hero);
    Hold(hero, ABILITY_TARGET_DIRECTION_DISTANCE, 2.0f);
    float east[2];
    Stick(1.0f, 0.0f, east);
    ActorAIPlayerControlled::UpdateAiming(hero, kFrame);
    ASSERT_TRUE(s->aimIndicator);
    input.stick = false;
    input.device = CONTROL_DEVICE_KEYBOARD;
    Step(hero);
    ActorAIPlayerControlled::UpdateAiming(hero, kFrame);
    EXPECT_FALSE(s->aimIndicator);
}

// The gamepad's aim assist: a hero at (250, 512), near the left of the view (137..887 on both
// axes at 1280 x 720), facing east; foes placed by their angle off the aim line and their distance.
class AimAssistTest : public PlayerAimingTest {
protected:
    void SetUp() override {
        PlayerAimingTest::SetUp();
        WriteType("actors/test-foe.xml",
                  "name=\"Foe\" renderer=\"Default\" ai=\"TestProp\" hit_points=\"50\" friend_group=\"ENEMIES\" "
                  "additional_flags=\"FRIEND_OR_FOE,SOLID\"",
                  "");
        WriteType("actors/test-piercing-bullet.xml",
                  "name=\"Piercing\" renderer=\"Default\" ai=\"Bullet\" additional_flags=\"PROJECTILE\" "
                  "friend_group=\"ENVIRONMENT\"",
                  "pierce_walls=\"1\"");
        WriteType("actors/test-bullet.xml",
                  "name=\"Bullet\" renderer=\"Default\" ai=\"Bullet\" additional_flags=\"PROJECTILE\" "
                  "friend_group=\"ENVIRONMENT\"",
                  "");
        Gun("weapons/test-gun.xml", "actors/test-bullet.xml");
        Gun("weapons/test-piercing-gun.xml", "actors/test-piercing-bullet.xml");
        hero = SpawnHero(kX, kY, &player);
        hero->SetWeapon(WeaponType::Get("weapons/test-gun.xml"));
        hero->targetAngle = 0.0f;
    }
    void Gun(const char* name, const char* projectile) {
        Write(name, std::string("<?xml version=\"1.0\"?><root><array id=\"WEAPON\"><node id=\"PARAMETERS\" "
                                "projectile_range=\"1000\" projectile_speed=\"500\" recoil=\"0\" "
                                "projectile_angle_spread=\"0\" min_accuracy_spread=\"0\" "
                                "moving_accuracy_spread=\"0\" max_accuracy_spread=\"0\" projectile_actor=\"") +
                        projectile + "\" /></array></root>");
    }
    Actor* Foe(float angle, float distance) {
        return Spawn("actors/test-foe.xml", kX + distance * std::cos(angle), kY + distance * std::sin(angle));
    }
    bool InView(Actor* a) {
        float p[3];
        a->GetWorldPosition(p);
        return stage->view_camera.IsPointInView(p);
    }
    float Correction() {
        State(hero)->lastDevice = input.device;
        ActorAIPlayerControlled::UpdateAimLine(hero);
        return ActorAIPlayerControlled::AimAssistCorrection(hero, hero->weapon);
    }
    const float kX = 250.0f, kY = 512.0f;
    Actor* hero = nullptr;
};

TEST_F(AimAssistTest, TheSmallestOneSidedNudgeTowardsAFoeInView) {
    ScreenOutput output(stage);
    struct Case {
        const char* name;
        float angles[2];  // foes' angles off the aim line at 550 units (radius 20); 0 = none
        float correction;
    } cases[] = {
        {"nothing near", {0, 0}, 0.0f},
        {"a foe 0.06 to the left: 0.02 passes it, 0.04 finds it", {0.06f, 0}, 0.04f},
        {"a foe 0.06 to the right", {-0.06f, 0}, -0.04f},
        {"a foe 0.045 to the right", {-0.045f, 0}, -0.02f},
        {"foes on both sides at 0.045", {0.045f, -0.045f}, 0.0f},
        {"a foe on the aim line already", {0.001f, 0}, 0.0f},
    };
    for (const Case& c : cases) {
        std::vector<Actor*> foes;
        for (float a : c.angles)
            if (a != 0.0f) foes.push_back(Foe(a, 550));
        for (Actor* f : foes) ASSERT_TRUE(InView(f)) << c.name;
        EXPECT_NEAR(Correction(), c.correction, 1e-6f) << c.name;
        for (Actor* f : foes) stage->DeleteStageObject(f);
    }
}

TEST_F(AimAssistTest, FoesOutsideTheViewDoNotCountAndPiercingShotsOrOtherDevicesGetNoNudge) {
    ScreenOutput output(stage);
    Actor* side = Foe(0.06f, 550);
    ASSERT_TRUE(InView(side));
    EXPECT_NEAR(Correction(), 0.04f, 1e-6f);

    struct Case {
        const char* name;
        int device;
        const char* gun;
        float correction;
    } cases[] = {
        {"keys and mouse", CONTROL_DEVICE_KEYBOARD, "weapons/test-gun.xml", 0.0f},
        {"touch", CONTROL_DEVICE_TOUCH, "weapons/test-gun.xml", 0.0f},
        {"a projectile that pierces walls", CONTROL_DEVICE_GAMEPAD, "weapons/test-piercing-gun.xml", 0.0f},
        {"gamepad", CONTROL_DEVICE_GAMEPAD, "weapons/test-gun.xml", 0.04f},
    };
    for (const Case& c : cases) {
        input.device = c.device;
        hero->SetWeapon(WeaponType::Get(c.gun));
        EXPECT_NEAR(Correction(), c.correction, 1e-6f) << c.name;
    }

    // The camera turned away: the same foe is off the screen and draws no nudge.
    float eye[3] = {3000.0f, 3000.0f, -1400.0f}, centre[3] = {3000.0f, 3000.0f, 0.0f}, up[3] = {0.0f, -1.0f, 0.0f};
    stage->view_camera.LookAt(eye, centre, up);
    stage->view_camera.UpdateViewMatrix();
    ASSERT_FALSE(InView(side));
    EXPECT_EQ(Correction(), 0.0f) << "a foe out of view";
}

TEST_F(AimAssistTest, AnAimLineOnAFoeOutOfViewStillLooksForOneInView) {
    ScreenOutput output(stage);
    // The aim line hits a foe beyond the view's right edge; a visible one stands 0.06 to the right.
    float edge[2] = {1279.0f, 360.0f}, world[3];
    ASSERT_TRUE(stage->ScreenToWorldAtHeight(edge, 0.0f, world));
    Actor* far = Spawn("actors/test-foe.xml", world[0] + 200.0f, kY);
    ASSERT_NE(far, nullptr);
    ASSERT_FALSE(InView(far));
    ASSERT_LT(world[0] + 200.0f - kX, 1000.0f) << "within the aim line's reach";
    Actor* near = Foe(-0.07f, 450);
    ASSERT_TRUE(InView(near));
    State(hero)->lastDevice = CONTROL_DEVICE_GAMEPAD;
    ActorAIPlayerControlled::UpdateAimLine(hero);
    ASSERT_EQ(State(hero)->aimHitActor.Get(), far);
    // At 450 units 0.07 is 31.5 off the line: the 0.02 ray passes 22.5 from it, the 0.04 ray finds it.
    EXPECT_NEAR(ActorAIPlayerControlled::AimAssistCorrection(hero, hero->weapon), -0.04f, 1e-6f);
    // A living foe in view on the line: no nudge.
    stage->DeleteStageObject(far);
    Actor* ahead = Foe(0.0f, 500);
    ActorAIPlayerControlled::UpdateAimLine(hero);
    ASSERT_EQ(State(hero)->aimHitActor.Get(), ahead);
    EXPECT_EQ(ActorAIPlayerControlled::AimAssistCorrection(hero, hero->weapon), 0.0f);
}

TEST_F(AimAssistTest, AGamepadShotLeavesNudgedTowardsTheFoe) {
    ScreenOutput output(stage);
    Foe(0.06f, 550);
    State(hero)->lastDevice = CONTROL_DEVICE_GAMEPAD;
    Step(hero);  // the aim height of a ready weapon
    ActorAIPlayerControlled::UpdateAimLine(hero);
    ASSERT_TRUE(Controller()->FireWeapon(hero, hero->weapon));
    Actor* shot = State(hero)->fireController.lastProjectile.Get();
    ASSERT_NE(shot, nullptr);
    EXPECT_NEAR(std::atan2(shot->velocity[1], shot->velocity[0]), 0.04f, 1e-3f);
}

// Numbers from data the aiming reads: the weapon's range and the muzzle's height (a model's data).
TEST_F(AimAssistTest, BrokenRangesAndHeightsNeitherStallNorLeaveTheAimUndefined) {
    ScreenOutput output(stage);
    Foe(0.06f, 550);
    struct Case {
        float value;
        bool keptOnScreen;  // a height the screen can be measured at (else the aim only stays defined)
    } cases[] = {{0.0f, true}, {-600.0f, true}, {1e30f, false}, {-1e30f, false}, {NAN, true}, {INFINITY, true}};
    input.device = CONTROL_DEVICE_GAMEPAD;
    Hold(hero, ABILITY_TARGET_DIRECTION_DISTANCE, 2.0f);
    float west[2];
    Stick(-1.0f, 0.0f, west);  // the full throw would pass the view's left edge
    for (const Case& c : cases) {
        const float v = c.value;
        hero->weapon->parameters.projectile_range = v;
        PlayerState* s = State(hero);
        s->aimHeight = v;
        for (int i = 0; i < 10; ++i) {
            ActorAIPlayerControlled::UpdateAimLine(hero);
            ActorAIPlayerControlled::UpdateAiming(hero, 0.1f);
            ActorAIPlayerControlled::UpdateFacing(hero, 0.1f);
            float k = ActorAIPlayerControlled::AimAssistCorrection(hero, hero->weapon);
            EXPECT_TRUE(std::isfinite(k)) << v;
        }
        EXPECT_TRUE(std::isfinite(s->aimOffset[0]) && std::isfinite(s->aimOffset[1])) << v;
        EXPECT_LE(Length(s->aimOffset), 560.01f) << v;
        EXPECT_TRUE(std::isfinite(hero->targetAngle)) << v;
        if (c.keptOnScreen) {
            // A height that is not a number aims at the ground.
            float p[3], screen[3];
            hero->GetWorldPosition(p);
            float point[3] = {p[0] + s->aimOffset[0], p[1] + s->aimOffset[1], std::isfinite(v) ? v : 0.0f};
            stage->view_camera.WorldToScreen(point, screen);
            EXPECT_NEAR(screen[0], 0.0f, 0.5f) << v;
        }
    }
}

TEST_F(PlayerAimingTest, AnAimThatWentUndefinedStartsAgainAtTheUsualReach) {
    // A hero placed at an angle that is not a number starts with an undefined aim.
    Actor* hero = ReadyHero(300, 300);
    ASSERT_NE(hero, nullptr);
    PlayerState* s = State(hero);
    s->aimOffset[0] = s->aimOffset[1] = NAN;
    s->aimDistance = NAN;
    ActorAIPlayerControlled::UpdateAiming(hero, kFrame);
    EXPECT_TRUE(std::isfinite(s->aimOffset[0]) && std::isfinite(s->aimOffset[1]));
    float east[2];
    Stick(1.0f, 0.0f, east);
    ActorAIPlayerControlled::UpdateAiming(hero, kFrame);
    EXPECT_NEAR(Length(s->aimOffset), 300.0f, 1e-3f);
    EXPECT_FLOAT_EQ(s->aimDistance, 300.0f);
}

}  // namespace
