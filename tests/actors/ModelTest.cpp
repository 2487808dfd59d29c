/*
 * Checks the shared model store and the per-object instances built on it. Lookups by name hand out
 * the same model and count references, while an instance places a model in the world and answers
 * ray and bounds queries there. Both tests start the stage test engine before using the store.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "../stage/StageTestSupport.h"
#include "core/MathUtil.h"
#include "render/Model.h"
#include "render/ModelInstance.h"

namespace {

TEST(ModelTest, BuiltInMeshesAreSharedAndCounted) {
    StartStageTestEngine();
    ModelManager* manager = ModelManager::Get();
    Model* box = ModelManager::GetModel(manager, "box");
    ASSERT_NE(box, nullptr);
    int count = box->reference_count;
    EXPECT_EQ(ModelManager::GetModel(manager, "box"), box);
    EXPECT_EQ(box->reference_count, count + 1);
    // The count was noted after the first lookup and rose by one with the second. Two releases
    // give both references back, leaving one less than noted.
    ModelManager::ReleaseModel(manager, box);
    ModelManager::ReleaseModel(manager, box);
    EXPECT_EQ(box->reference_count, count - 1);
    EXPECT_FLOAT_EQ(box->bbox_min[2], -100.0f);
    // The radius reaches the corner of the box: sqrt(30 * 30 + 30 * 30) = sqrt(1800).
    EXPECT_FLOAT_EQ(box->horizontal_radius, std::sqrt(1800.0f));
    LogCapture log;
    EXPECT_EQ(ModelManager::GetModel(manager, "no-such-model"), nullptr);
    EXPECT_TRUE(log.Has("Model 'no-such-model' not found."));
    Model* rigged = manager->FindModel("box_rigged");
    ASSERT_TRUE(rigged && rigged->HasBones());
    EXPECT_EQ(rigged->skeleton->GetBoneIndex("barrel_position"), 2);
    EXPECT_EQ(rigged->skeleton->GetBoneIndex("Weapon"), -1);
    EXPECT_EQ(rigged->skeleton->GetRootBone(), 0);
}

TEST(ModelTest, InstancesRayTestAndBoundInTheWorld) {
    StartStageTestEngine();
    ModelInstance instance;
    instance.SetModel(ModelManager::Get()->FindModel("box"), true, false);
    float world[16];
    float position[3] = {100, 0, 0}, rotation[3] = {0, 0, 0};
    MakeTransformMatrix(position, rotation, 1.0f, world);
    instance.SetTransform(world);
    // The box is 30 wide to each side and moved to x = 100, so the ray enters at 70 from the left
    // and at 130 from the right.
    float from[3] = {0, 0, -50}, to[3] = {200, 0, -50}, point[3], normal[3];
    ASSERT_TRUE(instance.RayIntersect(from, to, point, normal));
    EXPECT_NEAR(point[0], 70.0f, 1e-3);
    EXPECT_NEAR(normal[0], -1.0f, 1e-5);
    float back[3] = {200, 0, -50}, backTo[3] = {0, 0, -50};
    ASSERT_TRUE(instance.RayIntersect(back, backTo, point, normal));
    EXPECT_NEAR(point[0], 130.0f, 1e-3);
    float mn[3], mx[3];
    instance.GetWorldBounds(mn, mx);
    EXPECT_FLOAT_EQ(mn[0], 70.0f);
    EXPECT_FLOAT_EQ(mx[0], 130.0f);
    // A hit 100 after the last one is ignored and keeps the old time; one 150 after it counts.
    instance.FlashHit(1000);
    instance.FlashHit(1100);
    EXPECT_EQ(instance.last_hit_time, 1000u);
    instance.FlashHit(1150);
    EXPECT_EQ(instance.last_hit_time, 1150u);
    // Plain white is treated as having no colour of its own.
    instance.SetColor(1, 1, 1, 1);
    EXPECT_FALSE(instance.has_colour);
    instance.SetColor(0.5f, 1, 1, 1);
    EXPECT_TRUE(instance.has_colour);
    instance.Release();
    EXPECT_EQ(instance.model, nullptr);
    // With no model left, the bounds come back as zero and do not keep the earlier 130.
    instance.GetWorldBounds(mn, mx);
    EXPECT_EQ(mx[0], 0.0f);
}

}  // namespace
