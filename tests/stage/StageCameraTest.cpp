// The stage camera: projection, view, frustum tests and screen mapping.
#include <cmath>
#include <string>

#include "StageTestSupport.h"
#include "core/InputState.h"
#include "core/ProgramDescription.h"
#include "core/vq_api.h"
#include "ui/Screen.h"
#include "stage/GameCamera.h"
#include "stage/GameInterfaces.h"
#include "stage/Stage.h"
#include "stage/WorldServices.h"
#include "stage/StageCamera.h"

namespace {

TEST(StageCamera, ProjectionOfTheStagePerspective) {
    StageCamera camera;
    camera.SetPerspective(100, 175000, 0.5235988f, 16.0f / 9.0f);
    const float* p = camera.GetProjectionMatrix();
    EXPECT_NEAR(p[0], 2.0992787f, 1e-5);
    EXPECT_NEAR(p[5], -3.7320509f, 1e-5);
    EXPECT_NEAR(p[10], 1.0005717f, 1e-6);
    EXPECT_NEAR(p[11], -100.057175f, 1e-3);
    EXPECT_EQ(p[14], 1.0f);
    EXPECT_EQ(p[15], 0.0f);
}

TEST(StageCamera, NewCameraDefaults) {
    StageCamera camera;
    EXPECT_EQ(camera.eye[2], -1000.0f);
    EXPECT_EQ(camera.orientation[0], 1.0f);
    EXPECT_EQ(camera.near_distance, 1.0f);
    EXPECT_EQ(camera.far_distance, 150000.0f);
    EXPECT_NEAR(camera.field_of_view, 1.0471976f, 1e-7);
}

// A side plane of the frustum and a sphere placed off it along the plane's normal.
TEST(StageCamera, SphereTestsAgainstASidePlane) {
    StageCamera camera;
    camera.SetPerspective(100, 175000, 0.5235988f, 16.0f / 9.0f);
    float eye[3] = {480, 480, -1600};
    camera.SetPosition(eye);
    camera.UpdateViewMatrix();
    const float* plane = camera.planes[0];
    // A point on the left plane halfway into the depth range, on the line y = eye y.
    float depth = 1000.0f;
    float onPlane[3] = {0, 480, -1600 + depth};
    onPlane[0] = -(plane[1] * onPlane[1] + plane[2] * onPlane[2] + plane[3]) / plane[0];
    EXPECT_TRUE(camera.IsPointInView(onPlane));
    auto outside = [&](float distance) {
        return std::vector<float>{onPlane[0] - plane[0] * distance, onPlane[1] - plane[1] * distance,
                                  onPlane[2] - plane[2] * distance};
    };
    // 40 outside, to float precision: the plane distance of the centre is -40 within 1e-3.
    std::vector<float> at40 = outside(40.0f);
    auto distance = [&](const std::vector<float>& c) {
        return plane[0] * c[0] + plane[1] * c[1] + plane[2] * c[2] + plane[3];
    };
    for (int i = 0; i < 20 && distance(at40) < -40.0f; ++i) at40 = outside(40.0f - 0.0001f * (float)(i + 1));
    EXPECT_NEAR(distance(at40), -40.0f, 1e-3);
    EXPECT_TRUE(camera.IsSphereInView(at40.data(), 40.0f));
    EXPECT_FALSE(camera.IsSphereInView(outside(40.01f).data(), 40.0f));
    std::vector<float> inside = outside(-40.01f);
    EXPECT_TRUE(camera.IsSphereFullyInView(inside.data(), 40.0f));
    inside = outside(-39.9f);
    EXPECT_FALSE(camera.IsSphereFullyInView(inside.data(), 40.0f));
}

TEST(StageCamera, LookAtPointsTheForwardAxisAtTheTarget) {
    StageCamera camera;
    float eye[3] = {100, 200, -1000};
    float target[3] = {100, 200, 0};
    float up[3] = {0, -1, 0};
    camera.LookAt(eye, target, up);
    float forward[3], right[3];
    camera.GetForwardVector(forward);
    camera.GetRightVector(right);
    EXPECT_NEAR(forward[2], 1.0f, 1e-5);
    EXPECT_NEAR(right[0], 1.0f, 1e-5);
    float ahead[3] = {100, 200, 0};
    EXPECT_TRUE(camera.IsPointInView(ahead));
    float behind[3] = {100, 200, -2000};
    EXPECT_FALSE(camera.IsPointInView(behind));
    // Up along the view direction is bent, giving a usable orientation.
    float alongView[3] = {0, 0, 1};
    camera.LookAt(eye, target, alongView);
    float q = 0;
    for (float c : camera.orientation) q += c * c;
    EXPECT_NEAR(q, 1.0f, 1e-4);
    camera.GetForwardVector(forward);
    EXPECT_NEAR(forward[2], 1.0f, 1e-4);
}

TEST(StageCamera, RotationAndMoveForward) {
    StageCamera camera;
    camera.SetRotation(0, 0, 0);
    EXPECT_NEAR(camera.orientation[0], 1.0f, 1e-6);
    float eye[3] = {0, 0, -1000};
    camera.SetPosition(eye);
    camera.MoveForward(250);
    EXPECT_NEAR(camera.eye[2], -750.0f, 1e-3);
}

TEST(StageCamera, CopyTakesTheViewButNotUpAndTarget) {
    StageCamera a, b;
    a.SetPerspective(10, 1000, 1.0f, 2.0f);
    float eye[3] = {1, 2, 3};
    a.SetPosition(eye);
    a.up[0] = 5;
    b.CopyFrom(&a);
    EXPECT_EQ(b.eye[1], 2.0f);
    EXPECT_EQ(b.aspect, 2.0f);
    EXPECT_EQ(b.projection[0], a.projection[0]);
    EXPECT_EQ(b.up[0], 0.0f);
}

// Apply pushes projection then view; Restore pops view then projection.
TEST(StageCamera, ApplyPushesOnTheGraphicsService) {
    static std::vector<std::string> calls;
    static float pushedProjection0, pushedView3;
    calls.clear();
    vq_graphics_api_t graphics = {};
    graphics.PushProjectionTransform = [](const float* m) {
        calls.push_back("push projection");
        pushedProjection0 = m[0];
    };
    graphics.PushViewTransform = [](const float* m) {
        calls.push_back("push view");
        pushedView3 = m[3];
    };
    graphics.PopViewTransform = [] { calls.push_back("pop view"); };
    graphics.PopProjectionTransform = [] { calls.push_back("pop projection"); };
    vq_api_t api = {};
    api.graphics = &graphics;
    vq_api_t* previous = vq;
    vq = &api;
    StageCamera camera;
    camera.SetPerspective(100, 175000, 0.5235988f, 16.0f / 9.0f);
    float eye[3] = {10, 0, -1000};
    camera.SetPosition(eye);
    camera.Apply();
    camera.RestoreScreenProjection();
    vq = previous;
    std::vector<std::string> expected = {"push projection", "push view", "pop view", "pop projection"};
    EXPECT_EQ(calls, expected);
    EXPECT_NEAR(pushedProjection0, 2.0992787f, 1e-5);
    EXPECT_FLOAT_EQ(pushedView3, -10.0f);
}

// A 1280 x 720 output for the screen mapping, the current program while the test runs.
class ScreenFixture : public StageFixture {
protected:
    void SetUp() override {
        StageFixture::SetUp();
        saved_ = VQI_GetCurrentProgram();
        program_ = vq_program_t{};
        program_.width = 1280;
        program_.height = 720;
        VQI_SetCurrentProgram(&program_);
        VQI_ResetInputState();
        ASSERT_TRUE(stage->Init(16, 16, 60));
    }
    void TearDown() override {
        VQI_ResetInputState();
        ScreenManager::Shutdown();
        VQI_SetCurrentProgram(saved_);
        StageFixture::TearDown();
    }
    // The stage's camera straight above (480, 480) looking down, turned so that the screen's
    // right points along the ground at `roll` radians from +x.
    StageCamera* TopDown(float roll) {
        StageCamera* camera = &stage->view_camera;
        float eye[3] = {480, 480, -1600}, target[3] = {480, 480, 0};
        float up[3] = {sinf(roll), -cosf(roll), 0};
        camera->LookAt(eye, target, up);
        return camera;
    }
    vq_program_t program_;
    vq_program_t* saved_ = nullptr;
};

// A direction on the screen turns into the ground direction that the ground under the screen
// takes along it, whichever way the view is turned.
TEST_F(ScreenFixture, ScreenDirectionsPointTheWayTheGroundUnderThemGoes) {
    const float rolls[] = {0.0f, 0.5235988f, 1.5707963f, 3.1415927f, -2.0f};
    const float directions[][2] = {{1, 0}, {0, 1}, {0.6f, -0.8f}, {-1, 0}};
    for (float roll : rolls) {
        StageCamera* camera = TopDown(roll);
        for (const auto& d : directions) {
            SCOPED_TRACE("roll " + std::to_string(roll) + " direction " + std::to_string(d[0]) + "," +
                         std::to_string(d[1]));
            float middle[2] = {640, 360}, along[2] = {640 + 50 * d[0], 360 + 50 * d[1]};
            float a[3], b[3];
            ASSERT_TRUE(stage->ScreenToWorldAtHeight(middle, 0, a));
            ASSERT_TRUE(stage->ScreenToWorldAtHeight(along, 0, b));
            float length = hypotf(b[0] - a[0], b[1] - a[1]);
            float out[2];
            camera->ScreenDirectionToWorld(d[0], d[1], out);
            EXPECT_NEAR(out[0], (b[0] - a[0]) / length, 1e-3);
            EXPECT_NEAR(out[1], (b[1] - a[1]) / length, 1e-3);
        }
    }
    // An unturned view maps screen axes onto world axes, lengths kept.
    float out[2];
    TopDown(0)->ScreenDirectionToWorld(0.25f, -2.0f, out);
    EXPECT_NEAR(out[0], 0.25f, 1e-4);
    EXPECT_NEAR(out[1], -2.0f, 1e-4);
}

// Each movement key moves the eye by the speed times dt along the view's axes; shift slows it.
TEST_F(ScreenFixture, FreeCameraKeysMoveTheEyeAlongTheViewAndShiftSlowsThem) {
    struct Case {
        int key;
        float along_right, along_forward;
    };
    const Case cases[] = {{65, -1, 0}, {37, -1, 0}, {68, 1, 0},  {39, 1, 0},
                          {87, 0, 1},  {38, 0, 1},  {83, 0, -1}, {40, 0, -1}};
    for (bool shift : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE("key " + std::to_string(c.key) + (shift ? " with shift" : ""));
            StageCamera* camera = TopDown(0.5f);
            float right[3], forward[3];
            camera->GetRightVector(right);
            camera->GetForwardVector(forward);
            const float start[3] = {camera->eye[0], camera->eye[1], camera->eye[2]};
            const float orientation[4] = {camera->orientation[0], camera->orientation[1], camera->orientation[2],
                                          camera->orientation[3]};
            VQI_ResetInputState();
            VQ_SetKeyState(c.key, VQ_KEY_STATE_DOWN);
            if (shift) VQ_SetKeyState(16, VQ_KEY_STATE_DOWN);
            camera->UpdateFreeCamera(0.5f);
            const float distance = shift ? 100.0f : 500.0f;
            for (int i = 0; i < 3; ++i) {
                float expected = start[i] + distance * (c.along_right * right[i] + c.along_forward * forward[i]);
                EXPECT_NEAR(camera->eye[i], expected, 1e-2) << i;
            }
            // No screen is on top: the pointer does not turn the view.
            for (int i = 0; i < 4; ++i) EXPECT_EQ(camera->orientation[i], orientation[i]);
            EXPECT_FALSE(camera->view_valid);
        }
    }
}

// With the "Stage" screen on top the pointer sets the view's turn: the middle of the screen looks
// straight ahead, the corners turn it by one radian about two axes.
TEST_F(ScreenFixture, FreeCameraPointerTurnsTheViewOnlyUnderTheStageScreen) {
    struct Case {
        float x, y;
        float g, h;
    };
    const Case cases[] = {{640, 360, 0, 0}, {0, 720, 1, 1}, {1280, 0, -1, -1}, {320, 360, 0, 0.5f}};
    Screen stage_screen, menu;
    stage_screen.SetName("Stage");
    menu.SetName("Menu");
    ScreenManager::PushScreen(&stage_screen, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        StageCamera* camera = TopDown(0.3f);
        VQ_SetKeyStateFloat(VQ_KEY_POINTER_X, c.x);
        VQ_SetKeyStateFloat(VQ_KEY_POINTER_Y, c.y);
        camera->UpdateFreeCamera(1.0f / 60.0f);
        EXPECT_NEAR(camera->orientation[0], cosf(c.g) * cosf(c.h), 1e-5);
        EXPECT_NEAR(camera->orientation[1], sinf(c.g) * cosf(c.h), 1e-5);
        EXPECT_NEAR(camera->orientation[2], cosf(c.g) * sinf(c.h), 1e-5);
        EXPECT_NEAR(camera->orientation[3], -sinf(c.g) * sinf(c.h), 1e-5);
        EXPECT_TRUE(camera->view_valid);  // rebuilt with the new turn, nothing moved
    }
    ScreenManager::PushScreen(&menu, 0);
    StageCamera* camera = TopDown(0.3f);
    const float before = camera->orientation[0];
    VQ_SetKeyStateFloat(VQ_KEY_POINTER_X, 0);
    camera->UpdateFreeCamera(1.0f / 60.0f);
    EXPECT_EQ(camera->orientation[0], before);
    ScreenManager::Shutdown();
}

// The game camera hands a frame to the free camera while "free_camera_mode" is on.
TEST_F(ScreenFixture, TheFreeCameraSettingHandsTheGameCameraOver) {
    StageCamera* camera = TopDown(0);
    const float z = camera->eye[2];
    EngineSettings::SetBool("free_camera_mode", true);
    VQ_SetKeyState(87, VQ_KEY_STATE_DOWN);
    GameCamera::Get()->Update(stage, false, 0.25f);
    EngineSettings::SetBool("free_camera_mode", false);
    EXPECT_NEAR(camera->eye[2], z + 250.0f, 1e-2);  // forward is straight down, +z
}

}  // namespace
