// The stage camera: projection, view, frustum tests and screen mapping.
#include <cmath>

#include "StageTestSupport.h"
#include "core/vq_api.h"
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

}  // namespace
