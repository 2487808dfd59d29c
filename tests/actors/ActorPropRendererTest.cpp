// The prop renderers: a prop placed at its bone through the root's inverse bind and the axis swap,
// its colours multiplied with the owner's, its glow fading with a dying owner.
#include <string>

#include "../stage/StageDrawTestSupport.h"
#include "ActorsTestSupport.h"
#include "actors/ActorRendererModels.h"
#include "core/MathUtil.h"
#include "render/Model.h"
#include "render/Skeleton.h"
#include "stage/Stage.h"

namespace {

class ActorPropRendererTest : public ActorWorld {
protected:
    void SetUp() override {
        ActorWorld::SetUp();
        ActorRenderer::RegisterBuiltIns();
        ActorRenderer::RegisterGameRenderers();
        ASSERT_TRUE(stage->Init(20, 20, 60));
        std::string props =
            "<array id=\"PROPS\"><node id=\"gun\" bone_id=\"weapon\" model=\"box\" "
            "color=\"1,0,0,1\" /></array>";
        Write("actors/holder.xml", ActorFile("ai=\"Null\" friend_group=\"ENVIRONMENT\" hit_points=\"10\" "
                                             "renderer=\"SkinnedModel\" model_idle=\"box_rigged\"",
                                             "", props));
        type = ActorType::Get("actors/holder.xml", 1);
        ASSERT_NE(type, nullptr);
        float at[3] = {200, 200, 0};
        actor = stage->CreateActor(type, at, 1, 0.5f);
        ASSERT_NE(actor, nullptr);
        ASSERT_EQ(actor->props.Count(), 1);
        prop = actor->props[0];
        ASSERT_NE(prop->renderer, nullptr);
    }
    ActorType* type = nullptr;
    Actor* actor = nullptr;
    ActorProp* prop = nullptr;
};

TEST_F(ActorPropRendererTest, AnIdentityMountSitsAtTheBoneThroughTheRootsInverseBindAndTheAxisSwap) {
    RecordingGraphics graphics;
    EXPECT_EQ(prop->renderer->name, "Model");
    type->renderer->UpdateAnimation(actor);
    prop->renderer->UpdateTransform(prop);
    const SkeletonPose* pose = actor->modelInstance.pose;
    const Skeleton* skeleton = actor->modelInstance.model->skeleton;
    float a[16], expected[16];
    MultiplyMatrix4x4(pose->BoneMatrix(prop->boneIndex), skeleton->bones[(size_t)skeleton->GetRootBone()].inverse_bind,
                      a);
    MultiplyMatrix4x4(a, ActorPropRendererModel::kAxisSwap, expected);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(prop->modelInstance.world_matrix[i], expected[i], 1e-4f) << i;
    // The swap itself: x and z exchanged and negated, y negated.
    const float* r = ActorPropRendererModel::kAxisSwap;
    EXPECT_EQ(r[2], -1.0f);
    EXPECT_EQ(r[5], -1.0f);
    EXPECT_EQ(r[8], -1.0f);
    EXPECT_TRUE(prop->drawState.model != nullptr) << "the draw state takes the prop's model";
}

TEST_F(ActorPropRendererTest, ColoursMultiplyWithTheOwnersAndTheGlowFadesWithItsDeath) {
    RecordingGraphics graphics;
    actor->modelInstance.SetColor(0.5f, 0.5f, 0.5f, 1.0f);
    prop->renderer->UpdateTransform(prop);
    const float* c = prop->modelInstance.colour;
    EXPECT_FLOAT_EQ(c[0], 0.5f);
    EXPECT_FLOAT_EQ(c[1], 0.0f);
    EXPECT_FLOAT_EQ(c[2], 0.0f);
    EXPECT_FLOAT_EQ(c[3], 1.0f);
    EXPECT_FLOAT_EQ(prop->modelInstance.glow_colour[3], 1.0f);
    struct Case {
        float progress, alpha;
    } cases[] = {{0.5f, 0.5f}, {1.0f, 0.0f}, {0.0f, 1.0f}};
    for (const Case& k : cases) {
        actor->lifeState = 2;
        actor->stateProgress = k.progress;
        prop->renderer->UpdateTransform(prop);
        EXPECT_FLOAT_EQ(prop->modelInstance.glow_colour[3], k.alpha) << "dying at " << k.progress;
    }
    actor->lifeState = 0;
}

TEST_F(ActorPropRendererTest, AnUnknownPropRendererIsReported) {
    LogCapture log;
    EXPECT_EQ(ActorPropRenderer::Find("NoSuchProp"), nullptr);
    EXPECT_EQ(log.Count("Unknown Actor Renderer 'NoSuchProp'."), 1);
    EXPECT_NE(ActorPropRenderer::Find("PropWeapon"), nullptr);
}

}  // namespace
