// Light falloff, the light colour at a point and the lights in range.
#include <cmath>
#include <vector>

#include "StageTestSupport.h"

namespace {

class StageLightTest : public StageFixture {
protected:
    void SetUp() override {
        StageFixture::SetUp();
        ASSERT_TRUE(stage->Init(40, 40, 60));
        stage->ambient[0] = stage->ambient[1] = stage->ambient[2] = 0.0f;
    }
};

TEST_F(StageLightTest, ColourFallsOffLinearlyToTheRadius) {
    float colour[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    StageLight* light = stage->CreateLight(StageLight::kPoint, colour, 100, 100, 0);
    light->radius = 200;
    const struct {
        float x;
        float expectedRed;
    } cases[] = {{100, 1.0f}, {200, 0.5f}, {300, 0.0f}, {400, 0.0f}};
    for (const auto& c : cases) {
        float point[3] = {c.x, 100, 0}, out[4];
        stage->GetLightColorAt(point, out);
        EXPECT_NEAR(out[0], c.expectedRed, 1e-5) << c.x;
        EXPECT_NEAR(out[1], c.expectedRed * 0.5f, 1e-5) << c.x;
    }
}

TEST_F(StageLightTest, LightsWithoutAPositiveRadiusLightNothing) {
    StageLight* light = stage->CreateLight(StageLight::kPoint, nullptr, 100, 100, 0);
    float point[3] = {100, 100, 0}, normal[3] = {0, 0, -1}, out[4];
    for (float radius : {0.0f, -50.0f, NAN}) {
        light->radius = radius;
        EXPECT_EQ(light->GetIntensityAt(point), 0.0f) << radius;
        EXPECT_EQ(light->GetIntensityAtSurface(point, normal), 0.0f) << radius;
        stage->GetLightColorAt(point, out);
        EXPECT_EQ(out[0], 0.0f) << radius;
    }
}

TEST_F(StageLightTest, SurfacesFacingAwayOrOnTheLightGetNothingAndColoursSaturate) {
    StageLight* light = stage->CreateLight(StageLight::kPoint, nullptr, 100, 100, 0);
    light->radius = 200;
    float on[3] = {100, 100, 0}, beside[3] = {150, 100, 0};
    float towards[3] = {1, 0, 0}, away[3] = {-1, 0, 0};
    EXPECT_EQ(light->GetIntensityAtSurface(on, towards), 0.0f);
    EXPECT_EQ(light->GetIntensityAtSurface(beside, towards), 0.0f);
    EXPECT_NEAR(light->GetIntensityAtSurface(beside, away), 0.75f, 1e-5);
    stage->CreateLight(StageLight::kPoint, nullptr, 100, 100, 0);
    float out[4];
    stage->GetLightColorAt(on, out);
    EXPECT_FLOAT_EQ(out[0], 1.0f);
}

TEST_F(StageLightTest, AtMostTheFirst1024LightsInRangeAreReturned) {
    for (int i = 0; i < 1024; ++i) stage->CreateLight(StageLight::kPoint, nullptr, (float)(i % 3), 0, 0);
    // The pool holds 1024 lights; the last one lies exactly at radius + margin.
    stage->lights[1023]->transform.node.position[0] = 460.0f;
    stage->lights[1023]->transform.node.UpdateWorldMatrix();
    std::vector<StageLight*> out(Stage::kMaximumLightsInRange);
    float point[3] = {0, 0, 0};
    EXPECT_EQ(stage->GetLightsInRange(out.data(), point, 10.0f), 1024);
    EXPECT_EQ(out[0], stage->lights[0]);
    EXPECT_EQ(stage->GetLightsInRange(out.data(), point, 9.0f), 1023);
}

TEST_F(StageLightTest, SpheresAreReachedByTypeAndDistance) {
    StageLight* light = stage->CreateLight(StageLight::kPoint, nullptr, 0, 0, 0);
    light->radius = 100;
    float touching[3] = {150, 0, 0}, inside[3] = {149, 0, 0};
    EXPECT_FALSE(light->AffectsSphere(touching, 50));
    EXPECT_TRUE(light->AffectsSphere(inside, 50));
    light->light_type = StageLight::kDirectional;
    float far[3] = {99999, 0, 0};
    EXPECT_TRUE(light->AffectsSphere(far, 1));
    light->light_type = 0;
    EXPECT_FALSE(light->AffectsSphere(inside, 50));
}

TEST(StageLightNames, TypesAndNamesMapBothWays) {
    EXPECT_STREQ(StageLight::GetTypeName(1), "POINT");
    EXPECT_STREQ(StageLight::GetTypeName(2), "DIRECTIONAL");
    EXPECT_STREQ(StageLight::GetTypeName(3), "SPOT");
    EXPECT_STREQ(StageLight::GetTypeName(0), "UNKNOWN");
    EXPECT_EQ(StageLight::TypeFromString("SPOT"), 3);
    EXPECT_EQ(StageLight::TypeFromString("spot"), 0);
    EXPECT_EQ(StageLight::TypeFromString(nullptr), 0);
}

}  // namespace
