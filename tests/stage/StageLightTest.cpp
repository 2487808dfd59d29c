// Light falloff, the light colour at a point and the lights in range.
#include <cmath>
#include <vector>

#include "StageTestSupport.h"

namespace {

const float kOriginPoint[3] = {0, 0, 0};

// The stage is 40 by 40 cells with the ambient set to black, so a colour read at a point holds
// nothing but what the lights of each test add. Most tests assign a light's radius after creating
// it, because CreateLight gives 450.
class StageLightTest : public StageFixture {
protected:
    void SetUp() override {
        StageFixture::SetUp();
        ASSERT_TRUE(stage->Init(40, 40, 60));
        // The array is written directly. SetAmbientLight would also relight the lighting grid,
        // which these tests do not need at this point.
        stage->ambient[0] = stage->ambient[1] = stage->ambient[2] = 0.0f;
    }
};

TEST_F(StageLightTest, ColourFallsOffLinearlyToTheRadius) {
    float colour[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    StageLight* light = stage->CreateLight(StageLight::kPoint, colour, 100, 100, 0);
    light->radius = 200;
    const struct {
        // The light stands at x = 100 with radius 200, so red is 1 - distance / 200: x = 200 gives
        // 0.5 and x = 300 gives 0. At x = 400 the same formula would give -1, so this case holds
        // the result at zero.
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
    // NaN fails every ordered comparison, so a guard that only asks whether the radius is below or
    // equal to zero would let it through. A NaN result would also fail these checks, as it equals
    // nothing.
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
    // The light lies on the -x side of the second point, so it is the normal (-1, 0, 0) that faces
    // it. That surface gets the plain falloff, 1 - 50 / 200 = 0.75. At the light's own position
    // the direction has no length, and no normal can face it.
    float towards[3] = {1, 0, 0}, away[3] = {-1, 0, 0};
    EXPECT_EQ(light->GetIntensityAtSurface(on, towards), 0.0f);
    EXPECT_EQ(light->GetIntensityAtSurface(beside, towards), 0.0f);
    EXPECT_NEAR(light->GetIntensityAtSurface(beside, away), 0.75f, 1e-5);
    // Both lights give their full intensity at distance zero, so the sum of 2 has to be cut to 1.
    stage->CreateLight(StageLight::kPoint, nullptr, 100, 100, 0);
    float out[4];
    stage->GetLightColorAt(on, out);
    EXPECT_FLOAT_EQ(out[0], 1.0f);
}

TEST_F(StageLightTest, AtMostTheFirst1024LightsInRangeAreReturned) {
    for (int i = 0; i < 1024; ++i) stage->CreateLight(StageLight::kPoint, nullptr, (float)(i % 3), 0, 0);
    // The pool holds 1024 lights; the last one lies exactly at radius + margin.
    stage->lights[1023]->transform.node.position[0] = 460.0f;
    // The position was written straight into the node, so the world matrix has to be brought up to
    // date by hand before the range query.
    stage->lights[1023]->transform.node.UpdateWorldMatrix();
    std::vector<StageLight*> out(Stage::kMaximumLightsInRange);
    float point[3] = {0, 0, 0};
    // The reach is radius plus margin, with the limit included: 450 + 10 = 460 still takes the
    // last light. With a margin of 9 the reach is 459 and that light drops out.
    EXPECT_EQ(stage->GetLightsInRange(out.data(), point, 10.0f), 1024);
    EXPECT_EQ(out[0], stage->lights[0]);
    EXPECT_EQ(stage->GetLightsInRange(out.data(), point, 9.0f), 1023);
}

TEST_F(StageLightTest, SpheresAreReachedByTypeAndDistance) {
    StageLight* light = stage->CreateLight(StageLight::kPoint, nullptr, 0, 0, 0);
    light->radius = 100;
    // Here the limit is excluded, unlike in GetLightsInRange: at 150 = 100 + 50 the sphere only
    // touches the light's range and does not count.
    float touching[3] = {150, 0, 0}, inside[3] = {149, 0, 0};
    EXPECT_FALSE(light->AffectsSphere(touching, 50));
    EXPECT_TRUE(light->AffectsSphere(inside, 50));
    light->light_type = StageLight::kDirectional;
    float far[3] = {99999, 0, 0};
    EXPECT_TRUE(light->AffectsSphere(far, 1));
    // Type 0 is none of the known types, so even a sphere well within the radius is not reached.
    light->light_type = 0;
    EXPECT_FALSE(light->AffectsSphere(inside, 50));
}

TEST(StageLightNames, TypesAndNamesMapBothWays) {
    EXPECT_STREQ(StageLight::GetTypeName(1), "POINT");
    EXPECT_STREQ(StageLight::GetTypeName(2), "DIRECTIONAL");
    EXPECT_STREQ(StageLight::GetTypeName(3), "SPOT");
    EXPECT_STREQ(StageLight::GetTypeName(0), "UNKNOWN");
    EXPECT_EQ(StageLight::TypeFromString("SPOT"), 3);
    // Matching is case-sensitive. Unknown text and null both give 0, the value that GetTypeName
    // turns into "UNKNOWN".
    EXPECT_EQ(StageLight::TypeFromString("spot"), 0);
    EXPECT_EQ(StageLight::TypeFromString(nullptr), 0);
}

TEST_F(StageLightTest, Of1500LightsInRangeTheFirst1024InListOrderAreReturned) {
    // The pool holds 1024 lights; the other 476 live here and join the list after them.
    for (int i = 0; i < 1024; ++i) ASSERT_NE(stage->CreateLight(StageLight::kPoint, nullptr, 0, 0, 0), nullptr);
    // The list stores pointers into this vector, so the vector must not grow while its lights are
    // listed, and they must leave the list before it is destroyed.
    std::vector<StageLight> extra(476);
    for (StageLight& light : extra) {
        light.transform.node.UpdateWorldMatrix();
        stage->lights.Add(&light);
    }
    ASSERT_EQ(stage->lights.Count(), 1500);
    std::vector<StageLight*> out(Stage::kMaximumLightsInRange);
    float point[3] = {10, 0, 0};
    ASSERT_EQ(stage->GetLightsInRange(out.data(), point, 0.0f), 1024);
    for (int i = 0; i < 1024; ++i) ASSERT_EQ(out[i], stage->lights[i]) << i;
    // Half the colour halfway, none at the radius.
    StageLight* first = stage->lights[0];
    first->radius = 200.0f;
    float half[3] = {100, 0, 0}, edge[3] = {200, 0, 0};
    EXPECT_FLOAT_EQ(first->GetIntensityAt(half), 0.5f);
    EXPECT_EQ(first->GetIntensityAt(edge), 0.0f);
    // Removing from the back leaves the indices still to be visited unchanged, and the pool's own
    // 1024 lights stay in the list.
    for (int i = (int)stage->lights.Count() - 1; i >= 1024; --i) stage->lights.RemoveAt(i);
}

TEST_F(StageLightTest, PoolLightsHave200AndCreatedOnes450AndDuplicatesKeepEveryParameter) {
    StageLight* pooled = static_cast<StageLight*>(stage->CreateStageObject(STAGE_OBJECT_LIGHT, kOriginPoint));
    EXPECT_EQ(pooled->radius, 200.0f);
    EXPECT_EQ(pooled->spot_falloff_length, 36.0f);
    float colour[4] = {0.2f, 0.4f, 0.6f, 1.0f};
    StageLight* light = stage->CreateLight(StageLight::kSpot, colour, 100, 100, -50);
    EXPECT_EQ(light->radius, 450.0f);
    // SetRadius carries the bounds along with the radius, which a plain assignment to the field
    // does not do.
    light->SetRadius(300.0f);
    EXPECT_EQ(light->bounds.extent, 300.0f);
    light->SetColor(1.0f, 0.0f, 0.5f);
    EXPECT_EQ(light->colour[3], 1.0f);
    light->cast_shadows = true;
    light->intensity = 0.25f;
    float p[3] = {100, 100, -50};
    // An angle of a quarter turn points the light along +y, since the direction is (cos, sin) of
    // the angle.
    stage->SetObjectTransform(light, p, 1.5707964f, 1.0f);
    EXPECT_NEAR(light->direction[0], 0.0f, 1e-6f);
    EXPECT_NEAR(light->direction[1], 1.0f, 1e-6f);
    float at[3] = {500, 500, 0};
    // Radius, colour, shadows and intensity were all changed after creation, so a copy holding
    // only the creation defaults would fail.
    StageLight* copy = static_cast<StageLight*>(stage->DuplicateStageObject(light, at));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->light_type, StageLight::kSpot);
    EXPECT_EQ(copy->radius, 300.0f);
    EXPECT_EQ(copy->colour[2], 0.5f);
    EXPECT_TRUE(copy->cast_shadows);
    EXPECT_EQ(copy->intensity, 0.25f);
    // Three lights were made in this test but the list counts two, so at least one way of making
    // them does not add to it.
    EXPECT_EQ(stage->lights.Count(), 2);
}

TEST_F(StageLightTest, AmbientChangesRelightTheWholeGridWithTheStaticLights) {
    StageLight* a = stage->CreateLight(StageLight::kPoint, nullptr, 0, 0, 0);
    StageLight* b = stage->CreateLight(StageLight::kPoint, nullptr, 0, 0, 0);
    // This must be set before the ambient changes, because the relight picks its lights at that
    // moment and has to leave this one out.
    b->affects_static_actors = false;
    int counter = stage->lighting_grid.update_counter;
    stage->SetAmbientLight(0.2f, 0.3f, 0.4f);
    EXPECT_EQ(stage->ambient[0], 0.2f);
    EXPECT_EQ(stage->lighting_grid.ambient[2], 0.4f);
    EXPECT_GT(stage->lighting_grid.update_counter, counter);
    ASSERT_EQ(stage->lighting_grid.applied_lights.Count(), 1);
    EXPECT_EQ(stage->lighting_grid.applied_lights[0], a);
}

TEST_F(StageLightTest, MovingAStaticLightOpensARegionAndTheNextDrawRecalculatesIt) {
    StageLight* light = stage->CreateLight(StageLight::kPoint, nullptr, 300, 300, 0);
    stage->RecalculateLighting();
    EXPECT_FALSE(stage->lighting_grid.IsRegionOpen());
    // The radius shrinks before the move, so the old and the new square are both 200 wide: x from
    // 200 to 400 and from 500 to 700. The region is the one rectangle around both.
    light->radius = 100.0f;
    float p[3] = {600, 300, 0};
    stage->SetObjectPosition(light, p);
    ASSERT_TRUE(stage->lighting_grid.IsRegionOpen());
    // The old and the new place: 200..700 by 200..400.
    EXPECT_EQ(stage->lighting_grid.region[0], 200.0f);
    EXPECT_EQ(stage->lighting_grid.region[2], 700.0f);
    EXPECT_EQ(stage->lighting_grid.region[3], 400.0f);
    stage->RecalculateLighting();
    EXPECT_FALSE(stage->lighting_grid.IsRegionOpen());
    EXPECT_TRUE(stage->lighting_grid.region_cells_dirty);
    // A light that does not affect static actors opens nothing.
    light->affects_static_actors = false;
    stage->SetObjectPosition(light, p);
    EXPECT_FALSE(stage->lighting_grid.IsRegionOpen());
}

TEST_F(StageLightTest, ObstaclesRelightOnlyBeforePlayAndOnlyUnderShadowCastingLights) {
    StageLight* soft = stage->CreateLight(StageLight::kPoint, nullptr, 450, 300, 0);
    soft->radius = 100.0f;
    // The point lies inside the first light's square, x from 350 to 550, but that light casts no
    // shadows. The second light's square starts at x = 500, beyond 380 + 10.
    float point[2] = {380, 300};
    stage->RelightAround(point, 10.0f);
    EXPECT_FALSE(stage->lighting_grid.IsRegionOpen()) << "no shadow-casting light";
    StageLight* hard = stage->CreateLight(StageLight::kPoint, nullptr, 600, 300, 0);
    hard->radius = 100.0f;
    hard->cast_shadows = true;
    stage->RecalculateLighting();
    stage->RelightAround(point, 10.0f);
    EXPECT_FALSE(stage->lighting_grid.IsRegionOpen()) << "outside the shadow-casting light's square";
    // x = 520 lies in both squares, 350 to 550 and 500 to 700, so the shadow-casting light opens
    // the region and the other one joins it.
    float near[2] = {520, 300};
    stage->RelightAround(near, 10.0f);
    ASSERT_TRUE(stage->lighting_grid.IsRegionOpen());
    // Every light whose square holds the point joins, shadow-casting or not.
    EXPECT_EQ(stage->lighting_grid.region_lights.Count(), 2);
    stage->RecalculateLighting();
    // The same call opened a region a moment ago, so the started flag alone makes the difference
    // here.
    stage->started = true;
    stage->RelightAround(near, 10.0f);
    EXPECT_FALSE(stage->lighting_grid.IsRegionOpen());
    stage->started = false;
}

}  // namespace
