// The humanoid renderer and its animation state: hit reactions, the walk animation chosen by the
// movement's angle to the aim, recoil speed, the bones a pose needs and the blood pool at death.
#include <cmath>
#include <string>

#include "../stage/StageDrawTestSupport.h"
#include "ActorsTestSupport.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/HumanoidRenderer.h"
#include "render/Model.h"
#include "render/Skeleton.h"
#include "stage/Stage.h"

namespace {

const float kPi = 3.14159265358979f;

class HumanoidRendererTest : public ActorWorld {
protected:
    void SetUp() override {
        ActorWorld::SetUp();
        ActorRenderer::RegisterBuiltIns();
        ActorRenderer::RegisterGameRenderers();
        ASSERT_TRUE(stage->Init(20, 20, 60));
        // A rig with the bones a humanoid pose needs.
        if (!ModelManager::Get()->FindModel("humanoid_rig")) {
            Model* model = ModelManager::MakeRiggedBox("humanoid_rig", 30.0f, 30.0f, 80.0f);
            float bind[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -40, 0, 0, 0, 1};
            model->skeleton->AddBone("spine.001", "root", bind);
            model->skeleton->LinkBones();
            ASSERT_TRUE(ModelManager::Get()->RegisterModel(model));
        }
    }
    void TearDown() override {
        for (auto& held : states) {
            held.first->aiState = nullptr;
            delete held.second;
        }
        states.clear();
        ActorWorld::TearDown();
    }
    ActorType* Type(const std::string& file, const std::string& model, const std::string& custom) {
        std::string animations =
            "walk_forward_animation=\"anims/forward.anim\" walk_backward_animation=\"anims/back.anim\" "
            "walk_left_animation=\"anims/left.anim\" walk_right_animation=\"anims/right.anim\" "
            "recoil_animation=\"anims/recoil.anim\" death_animation=\"anims/death.anim\" ";
        std::string text = ActorFile(
            "ai=\"Null\" friend_group=\"ENEMY\" hit_points=\"10\" renderer=\"Humanoid\" "
            "model_idle=\"" +
            model + "\" " + animations);
        // The custom data node sits in the ACTOR array.
        text.replace(text.find("  </array>"), 0, "    <node id=\"CUSTOM_DATA\" " + custom + " />\n");
        Write(file, text);
        return ActorType::Get(file.c_str(), 1);
    }
    // A spawned humanoid with a combat state holding its animation state.
    HumanoidAnimationState* Spawn(ActorType* type, float x, float y, Actor** out) {
        float at[3] = {x, y, 0};
        Actor* actor = stage->CreateActor(type, at, 1, 0.0f);
        if (!actor) return nullptr;
        CindervaleAIState* state = new CindervaleAIState();
        HumanoidAnimationState* humanoid = new HumanoidAnimationState();
        state->animationState = humanoid;
        actor->aiState = state;
        states.push_back({actor, state});
        humanoid->Init(actor, 1.0f);
        *out = actor;
        return humanoid;
    }
    std::vector<std::pair<Actor*, CindervaleAIState*>> states;
};

TEST_F(HumanoidRendererTest, HitReactionsSkipHeroesAndKeepTheRunningOne) {
    ActorType* type = Type("actors/humanoid-hits.xml", "box_rigged",
                           "hit_animation_1=\"anims/hit1.anim\" hit_animation_2=\"anims/hit2.anim\" "
                           "hit_animation_4=\"anims/skipped.anim\"");
    ASSERT_NE(type, nullptr);
    HumanoidRendererData* data = dynamic_cast<HumanoidRendererData*>(type->rendererData.custom_data);
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->hitAnimations.Count(), 2) << "read until the first missing number";
    data->hitAnimations[0]->duration = data->hitAnimations[1]->duration = 2.0f;
    Actor* actor = nullptr;
    HumanoidAnimationState* s = Spawn(type, 200, 200, &actor);
    ASSERT_NE(s, nullptr);
    s->PlayHitAnimation();
    EXPECT_TRUE(s->IsHitAnimationPlaying());
    int index = s->hitIndex;
    s->hitRemaining = 0.5f;
    s->PlayHitAnimation();
    EXPECT_EQ(s->hitIndex, index) << "the running reaction continues";
    EXPECT_EQ(s->hitRemaining, 2.0f) << "with its remaining time restarted";
    // A hero never reacts.
    Actor* hero = nullptr;
    HumanoidAnimationState* h = Spawn(type, 300, 200, &hero);
    hero->GetCindervaleState()->player = reinterpret_cast<CindervalePlayer*>(h);  // only its presence is read
    h->PlayHitAnimation();
    EXPECT_FALSE(h->IsHitAnimationPlaying());
    hero->GetCindervaleState()->player = nullptr;
}

TEST_F(HumanoidRendererTest, TheWalkAnimationFollowsTheMovementsAngleToTheAimWithHysteresis) {
    ActorType* type = Type("actors/humanoid-soldier.xml", "box_rigged", "");
    ASSERT_NE(type, nullptr);
    const ActorRendererData& d = type->rendererData;
    struct Case {
        float degrees;
        SkeletonAnimation* expected;
    } cases[] = {
        {0, d.walk_forward_animation}, {50, d.walk_forward_animation},   {70, d.walk_right_animation},
        {-70, d.walk_left_animation},  {180, d.walk_backward_animation}, {-160, d.walk_backward_animation},
        {110, d.walk_right_animation}, {-140, d.walk_forward_animation},
    };
    for (const Case& c : cases) {
        Actor* actor = nullptr;
        HumanoidAnimationState* s = Spawn(type, 200, 200, &actor);
        ASSERT_NE(s, nullptr);
        actor->targetAngle = 0.0f;
        s->facing = s->previousFacing = c.degrees * kPi / 180.0f;
        type->renderer->Update(actor, 0.016f);
        EXPECT_EQ(s->walkAnimation, c.expected) << c.degrees << " degrees";
    }
    // Without hysteresis 50 degrees is past the forward range.
    float offset = 0;
    EXPECT_TRUE(ActorRendererModelSkinnedHumanoid::ChooseWalkOffset(50 * kPi / 180, 0.0f, &offset));
    EXPECT_FLOAT_EQ(offset, -kPi / 2);
    EXPECT_FALSE(ActorRendererModelSkinnedHumanoid::ChooseWalkOffset(50 * kPi / 180, 0.25f, &offset))
        << "inside the hysteresis band the current walk stays";
}

TEST_F(HumanoidRendererTest, RecoilSpeedsUpForWeaponsFiringFasterThanItLasts) {
    ActorType* type = Type("actors/humanoid-soldier.xml", "box_rigged", "");
    ASSERT_NE(type, nullptr);
    type->rendererData.recoil_animation->duration = 0.3f;
    struct Case {
        float interval, expected;
    } cases[] = {{0.1f, 0.15f}, {1.0f, 0.05f}, {0.3f, 0.05f}};
    for (const Case& c : cases) {
        Actor* actor = nullptr;
        HumanoidAnimationState* s = Spawn(type, 200, 200, &actor);
        s->PlayRecoilAnimation(c.interval);
        ASSERT_TRUE(s->recoilPlaying);
        type->renderer->Update(actor, 0.05f);
        EXPECT_NEAR(s->recoilTime, c.expected, 1e-5f) << "interval " << c.interval;
    }
    Actor* actor = nullptr;
    HumanoidAnimationState* s = Spawn(type, 200, 200, &actor);
    s->PlayRecoilAnimation(0.1f);
    for (int i = 0; i < 3; ++i) type->renderer->Update(actor, 0.05f);
    EXPECT_FALSE(s->recoilPlaying) << "0.3 s of recoil over in 0.1 s";
}

TEST_F(HumanoidRendererTest, APoseNeedsTheRootAndSpineBones) {
    for (const char* model : {"box_rigged", "humanoid_rig"}) {
        ActorType* type = Type(std::string("actors/humanoid-") + model + ".xml", model, "");
        ASSERT_NE(type, nullptr);
        Actor* actor = nullptr;
        HumanoidAnimationState* s = Spawn(type, 200, 200, &actor);
        ASSERT_NE(s, nullptr);
        SkeletonPose* pose = actor->modelInstance.pose;
        ASSERT_NE(pose, nullptr);
        int root = pose->GetBoneIndex("root");
        ASSERT_GE(root, 0);
        s->legsOffset = 1.0f;
        pose->bone_poses[(size_t)root].rotation[0] = 1.0f;
        pose->bone_poses[(size_t)root].rotation[2] = 0.0f;
        type->renderer->UpdateAnimation(actor);
        bool turned = pose->bone_poses[(size_t)root].rotation[2] != 0.0f;
        EXPECT_EQ(turned, std::string(model) == "humanoid_rig") << model;
    }
}

TEST_F(HumanoidRendererTest, ADyingHumanoidSpillsItsBloodPoolOnlyInView) {
    ActorType* type = Type("actors/humanoid-dying.xml", "humanoid_rig", "");
    ASSERT_NE(type, nullptr);
    struct Case {
        float x, y;
        bool killedAtStart;
        bool spilled;
    } cases[] = {{200, 200, false, true}, {-5000, -5000, false, false}, {200, 200, true, false}};
    for (const Case& c : cases) {
        Actor* actor = nullptr;
        HumanoidAnimationState* s = Spawn(type, c.x, c.y, &actor);
        ASSERT_NE(s, nullptr);
        CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(actor);
        ASSERT_NE(attributes, nullptr);
        attributes->death_animation = 1;
        s->killedAtStart = c.killedAtStart;
        stage->view_camera.UpdateViewMatrix();
        actor->lifeState = 2;
        actor->stateProgress = 0.9f;
        type->renderer->UpdateAnimation(actor);
        EXPECT_FALSE(s->bloodPoolSpilled);
        actor->stateProgress = 0.96f;
        type->renderer->UpdateAnimation(actor);
        EXPECT_EQ(s->bloodPoolSpilled, c.spilled) << c.x << " killed at start " << c.killedAtStart;
        EXPECT_FALSE(s->poseFrozen);
        actor->stateProgress = 1.0f;
        type->renderer->UpdateAnimation(actor);
        EXPECT_TRUE(s->poseFrozen);
        EXPECT_FALSE(type->renderer->IsRemovedAfterDeath(actor)) << "a death animation keeps the body";
        attributes->death_animation = 0;
        EXPECT_TRUE(type->renderer->IsRemovedAfterDeath(actor));
    }
}

}  // namespace
