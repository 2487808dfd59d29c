/*
 * Checks where the game camera looks, how far away it stands and how it moves over time. FakeGame
 * stands in for the game and supplies the mode, the players and the aim, and each test steps
 * GameCamera::Update with a fixed time and reads the focus point, the zoom or the stage's view
 * camera. Zoom, glide, loadout modifiers and mission start state are shared outside the camera
 * object, so the fixture resets them before each test.
 */
#include <cmath>

#include "StageTestSupport.h"
#include "stage/CamFX.h"
#include "stage/GameCamera.h"
#include "stage/GameInterfaces.h"

namespace {

// A game of fixed players; the aim angle is given per test.
class FakeGame : public CindervaleGameInterface {
public:
    int32_t GetGameMode() override { return mode; }
    int GetNumberOfPlayers() override { return (int)players.size(); }
    bool GetPlayer(int index, GamePlayerRecord* out) override {
        if (index < 0 || index >= (int)players.size()) return false;
        *out = players[index];
        return true;
    }
    // The angle is written even when nobody is aiming; the return value tells whether it counts.
    bool GetAim(Actor* actor, float* angle) override {
        *angle = aim;
        return aiming;
    }
    int32_t mode = 0;
    std::vector<GamePlayerRecord> players;
    bool aiming = false;
    float aim = 0.0f;
};

class GameCameraTest : public StageFixture {
protected:
    // The base class must run first, because it provides the stage used below. The game pointer is
    // set before a test runs its first Update, since the camera learns of the players through it.
    void SetUp() override {
        StageFixture::SetUp();
        ASSERT_TRUE(stage->Init(8, 8, 60));
        EngineSettings::Reset();
        LoadoutModifiers::Clear();
        MissionStartState::Get()->Reset();
        GameCamera::SetZoomLevel(1.0f);
        GameCamera::ResetGlide();
        g_cindervale_game = &game;
        camera.Reset();
    }
    // The global game pointer refers to a member of this fixture, so it is cleared before the
    // fixture goes. The actors are deleted here because the test never puts them on the stage.
    void TearDown() override {
        g_cindervale_game = nullptr;
        LoadoutModifiers::Clear();
        camera.Shutdown();
        for (Actor* actor : actors) delete actor;
        StageFixture::TearDown();
    }
    // Registers the actor with the fake game only. The fixture keeps ownership, so a test may
    // clear game.players without leaking the actor.
    Actor* MakePlayer(float x, float y) {
        Actor* actor = new Actor();
        actor->serial_number = 7;
        actor->hitPoints = 100.0f;
        actor->transform.node.world_position[0] = x;
        actor->transform.node.world_position[1] = y;
        actor->transform.node.world_position[2] = 0.0f;
        actors.push_back(actor);
        game.players.push_back(GamePlayerRecord{actor, 0.0f, {0, 0, 0}});
        return actor;
    }
    float EyeDistance() const {
        const float* eye = stage->view_camera.GetPosition();
        const float* f = camera.GetFocusPoint();
        float d[3] = {eye[0] - f[0], eye[1] - f[1], eye[2] - f[2]};
        return sqrtf(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    }
    FakeGame game;
    GameCamera camera;
    std::vector<Actor*> actors;
};

// With no marker there is nothing to pan from, so the first update ends the pan and moves the
// clock from 10 straight to its end at 1234.
TEST_F(GameCameraTest, WithoutStartMarkerThePanIsFinishedAtTheFirstUpdate) {
    MissionStartState::Get()->pan_end_time = 1234;
    MissionStartState::Get()->mission_clock = 10;
    MakePlayer(100, 200);
    camera.Update(stage, false, 1.0f / 60);
    EXPECT_TRUE(MissionStartState::Get()->start_pan_finished);
    EXPECT_EQ(MissionStartState::Get()->mission_clock, 1234);
}

TEST_F(GameCameraTest, TheClockJumpsToThePanEndOnlyOnce) {
    MissionStartState::Get()->pan_end_time = 0;
    MakePlayer(100, 200);
    camera.Update(stage, false, 1.0f / 60);
    EXPECT_EQ(MissionStartState::Get()->mission_clock, 0);
    // The mission logic runs the clock on; the camera must not pull it back.
    MissionStartState::Get()->mission_clock = 450;
    camera.Update(stage, false, 1.0f / 60);
    EXPECT_EQ(MissionStartState::Get()->mission_clock, 450);
}

// The delay of 1 s and the pan of 2 s put the glide between clock 1000 and 3000. At 2000 it is
// halfway, so x is 500, and at 3000 it reaches the player and reports itself finished.
TEST_F(GameCameraTest, StartPanShowsTheMarkerThenGlidesToThePlayer) {
    StageMarker* marker = stage->CreateMarker(1000, 0, 0, 10);
    marker->id = "mission_start_camera";
    marker->key_values->SetFloat("pan_duration", 2.0f);
    marker->key_values->SetFloat("initial_delay", 1.0f);
    MakePlayer(0, 0);
    struct Case {
        int clock;
        float x;
        bool finished;
    } cases[] = {{0, 1000, false}, {900, 1000, false}, {2000, 500, false}, {3000, 0, true}, {4000, 0, true}};
    for (const Case& c : cases) {
        MissionStartState::Get()->mission_clock = c.clock;
        camera.Update(stage, false, 1.0f / 60);
        EXPECT_NEAR(camera.GetFocusPoint()[0], c.x, 0.01f) << c.clock;
        EXPECT_EQ(MissionStartState::Get()->start_pan_finished, c.finished) << c.clock;
    }
}

// The focus is the midpoint of the two players, 900. The 300 frames are 5 seconds, which gives the
// smoothed zoom time to settle.
TEST_F(GameCameraTest, CoopPlayersFarApartSettleTheZoomAt1_3) {
    game.mode = 1;
    MakePlayer(0, 0);
    MakePlayer(1800, 0);
    for (int i = 0; i < 300; ++i) camera.Update(stage, false, 1.0f / 60);
    EXPECT_NEAR(GameCamera::GetZoomLevel(), 1.3f, 1e-3f);
    EXPECT_NEAR(camera.GetFocusPoint()[0], 900.0f, 0.5f);
}

// Aiming along the facing moves the view 150 units ahead. Aiming the opposite way gives 0, not
// -150, so the camera does not look behind the player. At 100 units per second the full offset
// takes 1.5 s, well inside the 600 frames.
TEST_F(GameCameraTest, LookAheadFollowsTheAimAlongTheFacingOnly) {
    struct Case {
        float aim;
        float expected_x;
    } cases[] = {{0.0f, 150.0f}, {3.14159265f, 0.0f}};
    for (const Case& c : cases) {
        GameCamera fresh;
        game.players.clear();
        Actor* player = MakePlayer(0, 0);
        player->targetAngle = 0.0f;
        game.aiming = true;
        game.aim = c.aim;
        for (int i = 0; i < 600; ++i) fresh.Update(stage, false, 1.0f / 60);
        EXPECT_NEAR(fresh.look_ahead_offset[0], c.expected_x, 0.5f) << c.aim;
        EXPECT_NEAR(fresh.GetFocusPoint()[0], c.expected_x, 0.5f) << c.aim;
    }
}

TEST_F(GameCameraTest, LookAheadMovesAtMost100UnitsPerSecond) {
    Actor* player = MakePlayer(0, 0);
    player->targetAngle = 0.0f;
    game.aiming = true;
    camera.Update(stage, false, 0.5f);
    EXPECT_NEAR(camera.look_ahead_offset[0], 50.0f, 1e-3f);
}

TEST_F(GameCameraTest, TacticalViewLowersThePitchAndMovesFurtherAway) {
    MakePlayer(0, 0);
    camera.Update(stage, false, 1.0f / 60);
    float normal = EyeDistance();
    // The zoom level is shared and the first update may have moved it, so it goes back to 1 to
    // leave the modifier as the one difference between the two distances.
    GameCamera::SetZoomLevel(1.0f);
    LoadoutModifiers::Set("TACTICAL_VIEW", true);
    camera.Update(stage, false, 1.0f / 60);
    float tactical = EyeDistance();
    EXPECT_NEAR(tactical / normal, 1.3f, 1e-4f);
    const float* eye = stage->view_camera.GetPosition();
    // Up is negative z and the focus is on the ground, so the eye height is the distance times the
    // cosine of its tilt from the vertical, 0.05 radians.
    EXPECT_NEAR(-eye[2], tactical * cosf(0.05f), 0.05f);
}

TEST_F(GameCameraTest, ListenerIsTheFocusPoint) {
    MakePlayer(321, -45);
    camera.Update(stage, false, 1.0f / 60);
    for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(stage->sound_listener[k], camera.GetFocusPoint()[k]);
    EXPECT_FLOAT_EQ(stage->sound_listener[0], 321.0f);
}

// UpdateEffects advances the shakes and Update adds their displacements to the camera position.
// The updates of 0 seconds place the camera without moving its smoothing on, so the difference
// from still is the shakes alone. Shake b lasts 0.1 s, which is two steps of 0.05.
TEST_F(GameCameraTest, ShakesAddUpAndAnExpiringShakeIsGoneInTheSameUpdate) {
    MakePlayer(0, 0);
    // Let the yaw and zoom smoothing settle so that only the shakes move the camera.
    for (int i = 0; i < 600; ++i) camera.Update(stage, false, 1.0f / 60);
    float still[3];
    for (int k = 0; k < 3; ++k) still[k] = camera.final_position[k];

    CamShake* a = new CamShake(1.0f, 10.0f, 0.25f);
    CamShake* b = new CamShake(0.1f, 10.0f, 0.25f);
    camera.AddShake(a);
    camera.AddShake(b);
    camera.UpdateEffects(0.05f);
    ASSERT_EQ(camera.GetNumberOfEffects(), 2);
    float sum = a->displacement[0] + b->displacement[0];
    EXPECT_GT(fabsf(sum), 0.0f);
    camera.Update(stage, false, 0.0f);
    EXPECT_NEAR(camera.final_position[0] - still[0], sum, 1e-3f);

    camera.UpdateEffects(0.05f);  // b reaches its duration
    ASSERT_EQ(camera.GetNumberOfEffects(), 1);
    camera.Update(stage, false, 0.0f);
    EXPECT_NEAR(camera.final_position[0] - still[0], a->displacement[0], 1e-3f);
}

// The amplitude falls in a straight line: after 0.25 s of 2 s, 10 * (1 - 0.125) is 8.75. At one
// cycle per second that moment is a quarter turn, where the sine is 1. Durations of 0 and below
// must not lead to a division that leaves NaN in the displacement, which would spread into the
// camera position.
TEST(CamShakeTest, FadesOverItsDurationAndAShakeOfNoDurationEndsAtOnce) {
    CamShake shake(2.0f, 10.0f, 1.0f);
    shake.Update(0.25f);
    EXPECT_NEAR(shake.amplitude[0], 10.0f * (1.0f - 0.125f), 1e-4f);
    EXPECT_NEAR(shake.displacement[1], sin(0.25 * 6.283185307179586) * shake.amplitude[1], 1e-4);
    CamShake none(0.0f, 10.0f, 1.0f);
    none.Update(0.0f);
    EXPECT_TRUE(none.IsFinished());
    for (float d : none.displacement) EXPECT_EQ(d, 0.0f);
    CamShake negative(-1.0f, 10.0f, 1.0f);
    negative.Update(0.1f);
    EXPECT_TRUE(negative.IsFinished());
    for (float d : negative.displacement) EXPECT_FALSE(std::isnan(d));
}

// A second target is offered on each frame and must not replace the first. At 60 frames per second
// the zoom takes between 0.5 and 0.6 s, and the limit of 100 frames keeps the loop from hanging if
// progress never reaches 1.
TEST_F(GameCameraTest, ForcedZoomIsTakenOnlyWhileNoneIsInProgress) {
    MakePlayer(0, 0);
    camera.SetZoomTarget(500.0f);
    int frames = 0;
    while (camera.zoom_progress < 1.0f && frames < 100) {
        camera.Update(stage, false, 1.0f / 60);
        ++frames;
        camera.SetZoomTarget(900.0f);
        EXPECT_FLOAT_EQ(camera.extra_distance, 500.0f);
    }
    EXPECT_GE(frames, 30);
    EXPECT_LE(frames, 36);
}

}  // namespace
