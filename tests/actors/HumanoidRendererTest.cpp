// The humanoid renderer and its animation state: hit reactions, the walk animation chosen by the
// movement's angle to the aim, recoil speed, the bones a pose needs and the blood pool at death.
#include <cmath>
#include <cstring>
#include <string>

#include "../stage/StageDrawTestSupport.h"
#include "ActorsTestSupport.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/CombatServices.h"
#include "actors/HumanoidRenderer.h"
#include "render/Model.h"
#include "render/Skeleton.h"
#include "stage/GameInterfaces.h"
#include "stage/Stage.h"

namespace {

const float kPi = 3.14159265358979f;

// Adds a stage, the renderers and a rig to ActorWorld, and owns the combat states handed to
// spawned actors. Tests get a type from Type(), then an actor from Spawn(), and set the animation
// state's fields directly to reach a situation without playing up to it.
class HumanoidRendererTest : public ActorWorld {
protected:
    void SetUp() override {
        ActorWorld::SetUp();
        ActorRenderer::RegisterBuiltIns();
        ActorRenderer::RegisterGameRenderers();
        ASSERT_TRUE(stage->Init(20, 20, 60));
        // A rig with the bones a humanoid pose needs.
        if (!ModelManager::Get()->FindModel("humanoid_rig")) {
            // Built only when the lookup fails, because a registered model can still be there from
            // an earlier test. The bind matrix keeps its translation in the fourth column, so the
            // spine sits 40 units along -z, with no rotation.
            Model* model = ModelManager::MakeRiggedBox("humanoid_rig", 30.0f, 30.0f, 80.0f);
            float bind[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -40, 0, 0, 0, 1};
            model->skeleton->AddBone("spine.001", "root", bind);
            model->skeleton->LinkBones();
            ASSERT_TRUE(ModelManager::Get()->RegisterModel(model));
        }
    }
    void TearDown() override {
        // The actors outlive this loop, so each one's pointer is cleared before its state is
        // deleted; otherwise ActorWorld's teardown would work on actors that point at freed
        // memory.
        for (auto& held : states) {
            held.first->aiState = nullptr;
            delete held.second;
        }
        states.clear();
        ActorWorld::TearDown();
    }
    // Writes an actor file for a humanoid with the given idle model and returns its type. The
    // walk, recoil and death clips are named in each file, while clips special to a test go into
    // the custom attributes.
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
        // Returns null without touching *out when the stage creates no actor. The states are
        // linked to the actor before Init, and the pair is recorded so that TearDown can detach
        // and delete the state.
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
    // Number 3 is absent, so reading stops after two entries and the clip under number 4 is not
    // picked up.
    ActorType* type = Type("actors/humanoid-hits.xml", "box_rigged",
                           "hit_animation_1=\"anims/hit1.anim\" hit_animation_2=\"anims/hit2.anim\" "
                           "hit_animation_4=\"anims/skipped.anim\"");
    ASSERT_NE(type, nullptr);
    HumanoidRendererData* data = dynamic_cast<HumanoidRendererData*>(type->rendererData.custom_data);
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->hitAnimations.Count(), 2) << "read until the first missing number";
    // Both clips get the same length because the test does not know which one will be chosen; the
    // restarted time is 2 either way.
    data->hitAnimations[0]->duration = data->hitAnimations[1]->duration = 2.0f;
    Actor* actor = nullptr;
    HumanoidAnimationState* s = Spawn(type, 200, 200, &actor);
    ASSERT_NE(s, nullptr);
    s->PlayHitAnimation();
    EXPECT_TRUE(s->IsHitAnimationPlaying());
    int index = s->hitIndex;
    // Moving the remaining time off its starting value makes the restart visible: without one, 0.5
    // would still be there after the second call.
    s->hitRemaining = 0.5f;
    s->PlayHitAnimation();
    EXPECT_EQ(s->hitIndex, index) << "the running reaction continues";
    EXPECT_EQ(s->hitRemaining, 2.0f) << "with its remaining time restarted";
    // A hero never reacts.
    Actor* hero = nullptr;
    HumanoidAnimationState* h = Spawn(type, 300, 200, &hero);
    // The pointer really refers to the animation state, so it may be compared with null but not
    // followed. It is set back to null below, before teardown deletes the state.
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
        // At -140 degrees the forward walk is expected although -160 gives the backward one. The
        // angle falls into the band around a range's edge, where the walk already running is kept,
        // and 50 degrees stays forward for the same reason.
        SkeletonAnimation* expected;
    } cases[] = {
        {0, d.walk_forward_animation}, {50, d.walk_forward_animation},   {70, d.walk_right_animation},
        {-70, d.walk_left_animation},  {180, d.walk_backward_animation}, {-160, d.walk_backward_animation},
        {110, d.walk_right_animation}, {-140, d.walk_forward_animation},
    };
    for (const Case& c : cases) {
        // A new actor for each angle, because hysteresis makes the result depend on the walk
        // chosen before; reusing one would tie the cases to their order.
        Actor* actor = nullptr;
        HumanoidAnimationState* s = Spawn(type, 200, 200, &actor);
        ASSERT_NE(s, nullptr);
        actor->targetAngle = 0.0f;
        // Both facings get the same angle, so the update sees no turn since the last frame and
        // only the angle to the aim at 0 matters.
        s->facing = s->previousFacing = c.degrees * kPi / 180.0f;
        type->renderer->Update(actor, 0.016f);
        EXPECT_EQ(s->walkAnimation, c.expected) << c.degrees << " degrees";
    }
    // Without hysteresis 50 degrees is past the forward range.
    float offset = 0;
    // The third argument is the width of the band in radians: 0.25 is about 14 degrees. With no
    // band, 50 degrees selects the sideways offset of -90 degrees; with it, the function returns
    // false and the caller keeps its walk.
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
        // A 0.3 s recoil fired at 0.1 s intervals must run three times as fast, so a 0.05 s step
        // advances it by 0.15. At intervals of 0.3 s or 1 s it fits as it is and advances by 0.05;
        // it is not slowed to fill the longer gap.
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
    // Each step advances the clip by 0.15 s, so two steps reach its 0.3 s length and the third
    // keeps rounding from leaving it just short of the end.
    for (int i = 0; i < 3; ++i) type->renderer->Update(actor, 0.05f);
    EXPECT_FALSE(s->recoilPlaying) << "0.3 s of recoil over in 0.1 s";
}

// A humanoid without a raise-gun clip lowers the gun as soon as it is asked to: nothing runs back,
// and a gun left lifted would keep its hero from firing for good.
TEST_F(HumanoidRendererTest, AGunLiftedWithoutALiftClipComesDownWhenLowered) {
    ActorType* type = Type("actors/humanoid-lift.xml", "humanoid_rig", "");
    ASSERT_NE(type, nullptr);
    Actor* actor = nullptr;
    HumanoidAnimationState* s = Spawn(type, 200, 200, &actor);
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->data, nullptr);
    ASSERT_EQ(s->data->raiseGunAnimation, nullptr);
    s->RaiseGun();
    type->renderer->Update(actor, 0.05f);
    EXPECT_TRUE(s->IsGunRaised());
    s->LowerGun();
    type->renderer->Update(actor, 0.05f);
    EXPECT_FALSE(s->IsGunRaised());
    s->RaiseGun();
    // The answer holds straight after the call, with no update in between.
    EXPECT_TRUE(s->IsGunRaised()) << "a second block lifts it again";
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
        // Asks for the legs to be turned by 1 radian, which has to show up as a rotation of the
        // root bone if the pose is adjusted at all.
        s->legsOffset = 1.0f;
        // Rotations are quaternions with w first. With w written as exactly 1, the exact
        // comparison below detects a turn, since turning the root lowers w.
        pose->bone_poses[(size_t)root].rotation[0] = 1.0f;
        pose->bone_poses[(size_t)root].rotation[2] = 0.0f;
        type->renderer->UpdateAnimation(actor);
        bool turned = pose->bone_poses[(size_t)root].rotation[0] != 1.0f;
        EXPECT_EQ(turned, std::string(model) == "humanoid_rig") << model;
    }
}

TEST_F(HumanoidRendererTest, ADyingHumanoidSpillsItsBloodPoolOnlyInView) {
    ActorType* type = Type("actors/humanoid-dying.xml", "humanoid_rig", "");
    ASSERT_NE(type, nullptr);
    // The first row spills; each of the others changes one condition, the place outside the view
    // or the death at the start, and must not.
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
        // Animation 1 is chosen although the custom data lists none, so the type's own
        // death_animation stands in. A value of 0 would mean no death animation and lead to the
        // body being removed, as checked at the end of the loop.
        attributes->death_animation = 1;
        s->killedAtStart = c.killedAtStart;
        // The outcome depends on what the camera sees, so its matrix is brought up to date before
        // the animation updates.
        stage->view_camera.UpdateViewMatrix();
        actor->lifeState = 2;
        // The spill starts late in the death: nothing at 0.9, the pool at 0.96. The pose freezes
        // later still, as it is not yet frozen at 0.96 but is at 1.0.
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

namespace {

// Adds the hooks that the tests below install globally: the perk lookup, the hero control and the
// HUD.
class HumanoidStateTest : public HumanoidRendererTest {
protected:
    void TearDown() override {
        // TearDown runs after the test body has returned, so an installed hero control or HUD that
        // was a local there no longer exists. The hooks are cleared first, before the base
        // teardown can reach them.
        EnhancementManager::SetPerkLookup(nullptr);
        HumanoidHeroControl::Install(nullptr);
        g_game_hud = nullptr;
        HumanoidRendererTest::TearDown();
    }
    ActorType* Custom(const char* file, const std::string& custom) { return Type(file, "humanoid_rig", custom); }
};

// Scripted animations from the actor's key/values: the folder prefix, the type's cache, the wrap
// modes, the start at the end, reading from the end, the speed and the delay between loops.
TEST_F(HumanoidStateTest, InteractionAnimationsFollowTheirKeyValues) {
    ActorType* type = Custom("actors/humanoid-scripted.xml", "");
    ASSERT_NE(type, nullptr);
    // Times are seconds in a clip of length 1. Playing once from 1.0 by 0.5 stays at 1.0, and
    // reversed it reads 1 - 1 = 0. Starting at 0, a 2 s step also stops at 1.0, and speed 2 turns
    // 0.25 s into 0.5. A fixed frame of 0.3 ignores the 0.6 s step.
    struct Case {
        const char* keys;  // name=value pairs, ';' separated (a float when the value is a number)
        float start, dt, poseTime;
    } cases[] = {
        {"animation_wrap_mode=PLAY_ONCE;animation_start_at_end=1", 1.0f, 0.5f, 1.0f},
        {"animation_wrap_mode=PLAY_ONCE;animation_start_at_end=1;reverse_animation_key=1", 1.0f, 0.5f, 0.0f},
        {"animation_wrap_mode=PLAY_ONCE", 0.0f, 2.0f, 1.0f},
        {"animation_playback_speed=2", 0.0f, 0.25f, 0.5f},
        {"animation_delay_between_loops=0.5", 0.0f, 1.25f, 0.0f},  // 1.25 - 1 - 0.5 < 0: waits
        {"animation_fixed_time_frame=0.3", 0.0f, 0.6f, 0.3f},
    };
    for (const Case& c : cases) {
        Actor* actor = nullptr;
        HumanoidAnimationState* s = Spawn(type, 200, 200, &actor);
        ASSERT_NE(s, nullptr);
        actor->key_values->SetString("animation", "wave.anim");
        std::string keys = c.keys;
        // Walks through the pairs by position. In the first row the separator is at 29, so the
        // second pair starts at 30; the last pair finds no separator and moves the position to the
        // end, which stops the loop.
        for (size_t at = 0; at < keys.size();) {
            size_t end = keys.find(';', at);
            std::string pair = keys.substr(at, end == std::string::npos ? std::string::npos : end - at);
            size_t eq = pair.find('=');
            std::string name = pair.substr(0, eq), value = pair.substr(eq + 1);
            // Picks the setter by type: text for the wrap mode, booleans for the two named
            // switches, numbers for the rest. std::stof throws on text that is no number, so a new
            // text or boolean key needs its own branch here.
            if (value == "PLAY_ONCE")
                actor->key_values->SetString(name.c_str(), value.c_str());
            else if (name == "animation_start_at_end" || name == "reverse_animation_key")
                actor->key_values->SetBoolean(name.c_str(), value == "1");
            else
                actor->key_values->SetFloat(name.c_str(), std::stof(value));
            at = end == std::string::npos ? keys.size() : end + 1;
        }
        ASSERT_TRUE(s->LoadInteractionAnimationFromKeyValues(actor)) << c.keys;
        ASSERT_NE(s->interactionAnimation, nullptr);
        EXPECT_EQ(s->interactionAnimation->name, "models/animations/wave.anim") << "the folder is put before the name";
        EXPECT_EQ(s->interactionAnimation, ActorType::GetInteractionAnimation(type, "models/animations/wave.anim"))
            << "kept with the type";
        // The length, time and weight are set after loading, so that the step below starts from
        // known numbers and not from what the load put there.
        s->interactionAnimation->duration = 1.0f;
        s->interactionTime = c.start;
        s->interactionWeight = 1.0f;
        type->renderer->Update(actor, c.dt);
        EXPECT_NEAR(ActorRendererModelSkinnedHumanoid::InteractionPoseTime(s), c.poseTime, 1e-5f) << c.keys;
    }
    // A readable animation is bound to the type's skeleton.
    SkeletonAnimation* idle = ActorType::GetInteractionAnimation(type, "models/soldier/soldier-idle.anim");
    ASSERT_NE(idle, nullptr);
    EXPECT_TRUE(idle->IsBoundTo(type->rendererData.model->skeleton));
    // Without "animation" nothing is found.
    Actor* plain = nullptr;
    HumanoidAnimationState* s = Spawn(type, 200, 200, &plain);
    EXPECT_FALSE(s->LoadInteractionAnimationFromKeyValues(plain));
    EXPECT_EQ(s->interactionAnimation, nullptr);
}

TEST_F(HumanoidStateTest, AnInteractionSetUpBeforePlayShowsAtOnceAndLaterFadesIn) {
    ActorType* type = Custom("actors/humanoid-scripted.xml", "");
    for (uint32_t time : {0u, 500u}) {
        Actor* actor = nullptr;
        HumanoidAnimationState* s = Spawn(type, 200, 200, &actor);
        // Set before the load, since the starting weight depends on the stage time at that moment.
        stage->time = time;
        actor->key_values->SetString("animation", "models/animations/sit.anim");
        ASSERT_TRUE(s->LoadInteractionAnimationFromKeyValues(actor));
        EXPECT_EQ(s->interactionAnimation->name, "models/animations/sit.anim") << "the prefix is there already";
        EXPECT_EQ(s->interactionWeight, time < 10 ? 1.0f : 0.0f) << time;
        type->renderer->Update(actor, 0.1f);
        // At time 0 the weight is 1 already and is capped there. At 500 it rises from 0 by 0.1 * 2
        // to 0.2.
        EXPECT_NEAR(s->interactionWeight, time < 10 ? 1.0f : 0.2f, 1e-6f) << "rises by 2 a second";
        s->interactionPlaying = false;
        type->renderer->Update(actor, 0.1f);
        // Stopping takes 0.1 * 4 = 0.4 off: 1.0 becomes 0.6, while 0.2 would go below zero and is
        // held at 0.
        EXPECT_NEAR(s->interactionWeight, time < 10 ? 0.6f : 0.0f, 1e-6f) << "falls by 4 a second";
    }
}

TEST_F(HumanoidStateTest, TheEditorPreviewRunsOnTheEngineClock) {
    HumanoidAnimationState s;
    SkeletonAnimation animation;
    animation.duration = 2.0f;
    s.interactionAnimation = &animation;
    // The clock counts milliseconds and the clip lasts 2 s. Looping, 4500 gives 4.5 - 4 = 0.5.
    // With a 1 s delay a round takes 3 s, so 2500 falls in the pause and reads 0, and 3500 is 0.5
    // into the next round. Speed 2 turns 1.5 s into 3, which wraps to 1. Reversed times are
    // subtracted from 2. A fixed frame of -1 means none.
    struct Case {
        float fixed, delay, speed;
        int wrap;
        bool reverse;
        uint32_t clock;
        float expected;
    } cases[] = {
        {0.7f, 0, 1, 0, false, 12345, 0.7f}, {-1, 0, 1, 1, false, 12345, 2.0f}, {-1, 0, 1, 0, false, 4500, 0.5f},
        {-1, 1, 1, 0, false, 2500, 0.0f},    {-1, 1, 1, 0, false, 3500, 0.5f},  {-1, 0, 2, 0, false, 1500, 1.0f},
        {-1, 0, 1, 0, true, 4500, 1.5f},     {-1, 0, 1, 1, true, 12345, 0.0f},
    };
    for (const Case& c : cases) {
        s.interactionFixedFrame = c.fixed;
        s.interactionDelay = c.delay;
        s.interactionSpeed = c.speed;
        s.interactionWrapMode = c.wrap;
        s.interactionReverse = c.reverse;
        EXPECT_NEAR(ActorRendererModelSkinnedHumanoid::EditorPreviewTime(&s, c.clock), c.expected, 1e-4f)
            << "clock " << c.clock << " delay " << c.delay << " wrap " << c.wrap;
    }
    // The animation is declared after the state and is therefore destroyed first, so the pointer
    // is cleared while both still exist.
    s.interactionAnimation = nullptr;
}

// The idle look-around turns the head unless the actor is fully alert; a rig without a head is
// left alone.
TEST_F(HumanoidStateTest, TheHeadSwaysUntilTheActorIsAlert) {
    if (!ModelManager::Get()->FindModel("humanoid_head_rig")) {
        Model* model = ModelManager::MakeRiggedBox("humanoid_head_rig", 30.0f, 30.0f, 80.0f);
        // Bound as the shipped soldier's spine and head: their own y is the model's up (-z).
        float bind[16] = {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, -40, 0, 0, 0, 1};
        model->skeleton->AddBone("spine.001", "root", bind);
        model->skeleton->AddBone("head", "spine.001", bind);
        model->skeleton->LinkBones();
        ASSERT_TRUE(ModelManager::Get()->RegisterModel(model));
    }
    ActorType* type = Type("actors/humanoid-head.xml", "humanoid_head_rig", "");
    ASSERT_NE(type, nullptr);
    stage->time = 1234;
    for (float alertness : {0.0f, 0.5f, 1.0f}) {
        Actor* actor = nullptr;
        HumanoidAnimationState* s = Spawn(type, 200, 200, &actor);
        actor->GetCindervaleState()->combatAlertness = alertness;
        SkeletonPose* pose = actor->modelInstance.pose;
        int head = pose->GetBoneIndex("head");
        ASSERT_GE(head, 0);
        float* q = pose->bone_poses[(size_t)head].rotation;
        // The head starts from the identity rotation, and the walk and idle weights are zeroed, so
        // that what is read afterwards is the sway alone.
        q[0] = 1.0f;
        q[1] = q[2] = q[3] = 0.0f;
        s->walkWeight = s->idleWeight = 0.0f;
        type->renderer->UpdateAnimation(actor);
        float p = actor->randomPhase;
        // Two waves with periods of 9 and 3 seconds are multiplied, each shifted by the actor's
        // own random phase, so the expected value has to be worked out per actor.
        float angle = -cosf(2 * kPi * 1234.0f / 9000.0f + 7 * p) * cosf(2 * kPi * 1234.0f / 3000.0f + 5 * p + 13);
        // A quaternion stores the sine of half the angle, hence the 0.5. Alertness scales the
        // angle: at 0.5 half of it is left, and at 1 the result is 0 and the head stays put.
        float expected = sinf(0.5f * angle * (1.0f - alertness));
        EXPECT_NEAR(q[2], expected, 1e-3f) << "alertness " << alertness;
    }
}

TEST_F(HumanoidStateTest, NonHeroSwingsRunFasterWithTheMeleePerk) {
    ActorType* type = Custom("actors/humanoid-melee.xml", "melee_gun_animation=\"anims/melee.anim\"");
    ASSERT_NE(type, nullptr);
    for (float perk : {0.0f, 1.0f}) {
        // The lookup lambda captures nothing, so the perk value reaches it through a static that
        // is set before each round.
        static float s_perk;
        s_perk = perk;
        EnhancementManager::SetPerkLookup(
            [](Actor*, const char* name) { return strcmp(name, "melee_speed_increase") == 0 ? s_perk : 0.0f; });
        Actor* actor = nullptr;
        HumanoidAnimationState* s = Spawn(type, 200, 200, &actor);
        s->PlayMeleeAnimation();
        ASSERT_TRUE(s->IsMeleeAnimationPlaying());
        type->renderer->Update(actor, 0.1f);
        // Without the perk the swing runs at 0.7 of normal speed, so 0.1 s gives 0.07; a perk of 1
        // doubles that to 0.14.
        EXPECT_NEAR(s->meleeTime, 0.07f * (1.0f + perk), 1e-6f) << "perk " << perk;
    }
}

// A hero charging its melee holds its fire; so does everybody during the strike (0.4..0.5 of the
// swing), and nobody in a cask or on a chair.
TEST_F(HumanoidStateTest, TheMeleeChargeAndTheStrikeHoldTheTrigger) {
    ActorType* type = Custom("actors/humanoid-melee.xml", "melee_gun_animation=\"anims/melee.anim\"");
    // Reports a charge for whichever actor is asked about. The first row can still fire, which
    // shows that the charge counts for heroes only.
    struct Charging : HumanoidHeroControl {
        bool IsChargingMelee(Actor*) override { return true; }
    } charging;
    HumanoidHeroControl::Install(&charging);
    struct Case {
        bool hero;
        float time;
        bool canFire;
    } cases[] = {{false, 0.1f, true}, {true, 0.1f, false}, {false, 0.45f, false}, {false, 0.5f, true}};
    for (const Case& c : cases) {
        Actor* actor = nullptr;
        HumanoidAnimationState* s = Spawn(type, 200, 200, &actor);
        if (c.hero) actor->GetCindervaleState()->player = reinterpret_cast<CindervalePlayer*>(s);
        s->PlayMeleeAnimation();
        // With a length of 1 s, the time in seconds equals the fraction of the swing. The strike's
        // end is exclusive: 0.45 blocks firing and 0.5 allows it again.
        s->meleeAnimationCurrent->duration = 1.0f;
        s->meleeTime = c.time;
        EXPECT_EQ(s->CanFireWeapon(), c.canFire) << "hero " << c.hero << " at " << c.time;
        // Both weights start at full, so any drop after the short update comes from the legs being
        // held.
        s->walkWeight = s->idleWeight = 1.0f;
        type->renderer->Update(actor, 0.01f);
        EXPECT_EQ(s->walkWeight < 1.0f, !c.canFire) << "the legs hold still for the strike";
        actor->GetCindervaleState()->player = nullptr;
    }
    Actor* actor = nullptr;
    HumanoidAnimationState* s = Spawn(type, 200, 200, &actor);
    s->seated = true;
    EXPECT_FALSE(s->CanFireWeapon());
}

TEST_F(HumanoidStateTest, OnlyAHeroUnderTheStageScreenAimsOutsideAutomaticTesting) {
    // The first two rows aim, in modes 0 and 1. Each later row breaks one condition: mode 2, no
    // hero, another screen on top, or no screen at all, which arrives as a null name.
    struct Case {
        bool hero;
        int mode;
        const char* top;
        bool aims;
    } cases[] = {{true, 0, "Stage", true},   {true, 1, "Stage", true},      {true, 2, "Stage", false},
                 {false, 0, "Stage", false}, {true, 0, "PauseMenu", false}, {true, 0, nullptr, false}};
    for (const Case& c : cases)
        EXPECT_EQ(ActorRendererModelSkinnedHumanoid::HeroAims(c.hero, c.mode, c.top), c.aims)
            << c.hero << " " << c.mode << " " << (c.top ? c.top : "none");
}

TEST_F(HumanoidStateTest, ASelfDestructCountdownDrawsARedRingOfTheExplosionRangeWithoutDepthWrites) {
    ActorType* type = Custom("actors/humanoid-bomber.xml", "");
    struct Hud : GameHUD {
        void DrawRing(const float colour[4], int kind, float x, float y, float z, float radius) override {
            // Stores the depth-write switch as it stands at the moment of the call, behind the
            // colour and radius. Reading it after Draw would only show the restored value.
            rings.push_back({colour[0], colour[1], colour[2], colour[3], radius, (float)graphics->render_bool[4]});
        }
        std::vector<std::vector<float>> rings;
        RecordingGraphics* graphics = nullptr;
    } hud;
    RecordingGraphics graphics;
    hud.graphics = &graphics;
    g_game_hud = &hud;
    // Only the first row draws. The others differ from it in one thing each: the second pass, a
    // countdown at zero, a type with no self-destruct time, and an actor that is already dying.
    struct Case {
        int pass;
        float timeLeft, selfDestructTime;
        int lifeState;
        bool ring;
    } cases[] = {{0, 1.0f, 2.0f, 1, true},
                 {1, 1.0f, 2.0f, 1, false},
                 {0, 0.0f, 2.0f, 1, false},
                 {0, 1.0f, 0.0f, 1, false},
                 {0, 1.0f, 2.0f, 2, false}};
    for (const Case& c : cases) {
        Actor* actor = nullptr;
        Spawn(type, 200, 200, &actor);
        CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(actor);
        ASSERT_NE(attributes, nullptr);
        attributes->self_destruct_time_in_seconds = c.selfDestructTime;
        attributes->explosion_range = 80.0f;
        actor->GetCindervaleState()->selfDestructTimeLeft = c.timeLeft;
        actor->lifeState = c.lifeState;
        hud.rings.clear();
        // Switched on before drawing, so the check after Draw shows that the renderer restores it,
        // also in the rows that draw no ring.
        graphics.render_bool[4] = 1;
        type->renderer->Draw(actor, c.pass);
        ASSERT_EQ(hud.rings.size(), c.ring ? 1u : 0u) << "pass " << c.pass << " left " << c.timeLeft;
        EXPECT_EQ(graphics.render_bool[4], 1) << "depth writes are on again";
        if (!c.ring) continue;
        std::vector<float> expected = {1, 0, 0, 1, 80.0f, 0.0f};
        EXPECT_EQ(hud.rings[0], expected) << "red, the explosion range, drawn with depth writes off";
    }
}

TEST_F(HumanoidStateTest, TheChosenDeathAnimationIsTheTypesOfThatIndex) {
    ActorType* type = Custom("actors/humanoid-deaths.xml",
                             "death_animation_1=\"anims/death-a.anim\" death_animation_2=\"anims/death-b.anim\"");
    HumanoidRendererData* data = dynamic_cast<HumanoidRendererData*>(type->rendererData.custom_data);
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->deathAnimations.Count(), 2);
    Actor* actor = nullptr;
    Spawn(type, 200, 200, &actor);
    CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(actor);
    // The choice counts from 1 while the list counts from 0, so 1 picks entry 0. Zero means no
    // animation, and 3, past the two listed, falls back to the type's general death animation.
    struct Case {
        int32_t chosen;
        SkeletonAnimation* expected;
    } cases[] = {{0, nullptr},
                 {1, data->deathAnimations[0]},
                 {2, data->deathAnimations[1]},
                 {3, type->rendererData.death_animation}};
    for (const Case& c : cases) {
        attributes->death_animation = c.chosen;
        EXPECT_EQ(ActorRendererModelSkinnedHumanoid::ChosenDeathAnimation(actor), c.expected) << c.chosen;
    }
}

// Standing up plays the sit animation backwards over its whole length, and the humanoid counts as
// sitting until 30 % of it is left.
TEST_F(HumanoidStateTest, StandingUpRunsTheSitAnimationBackwards) {
    ActorType* type = Custom("actors/humanoid-chair.xml", "sit_chair_animation=\"anims/sit.anim\"");
    Actor* actor = nullptr;
    HumanoidAnimationState* s = Spawn(type, 200, 200, &actor);
    s->data->sitChairAnimation->duration = 2.0f;
    s->SitOnChair();
    EXPECT_TRUE(s->IsSitting());
    EXPECT_FLOAT_EQ(s->sitTime, 2.0f) << "seated at once";
    EXPECT_FALSE(s->CanFireWeapon());
    s->StandUpFromChair();
    // From 2.0 the time runs down to 1.5, 0.65, 0.55 and then 0, where it stops instead of going
    // negative. 30 % of 2 s is 0.6, so 0.65 still counts as sitting and 0.55 does not.
    struct Step {
        float dt, sitTime;
        bool sitting;
    } steps[] = {{0.5f, 1.5f, true}, {0.85f, 0.65f, true}, {0.1f, 0.55f, false}, {1.0f, 0.0f, false}};
    for (const Step& step : steps) {
        type->renderer->Update(actor, step.dt);
        EXPECT_NEAR(s->sitTime, step.sitTime, 1e-5f);
        EXPECT_EQ(s->IsSitting(), step.sitting) << "at " << s->sitTime;
    }
    EXPECT_TRUE(s->IsIdle());
}

TEST_F(HumanoidStateTest, ASwingStartedDuringAnotherResetsTheWalkAndIdleWeights) {
    ActorType* type = Custom("actors/humanoid-melee.xml", "melee_gun_animation=\"anims/melee.anim\"");
    Actor* actor = nullptr;
    HumanoidAnimationState* s = Spawn(type, 200, 200, &actor);
    s->walkWeight = s->idleWeight = 0.8f;
    s->PlayMeleeAnimation();
    EXPECT_FLOAT_EQ(s->walkWeight, 0.8f) << "the first swing leaves them";
    // Puts the first swing under way, so the next call interrupts it: the time returns to 0 and
    // both weights drop from 0.8 to 0.
    s->meleeTime = 0.2f;
    s->PlayMeleeAnimation();
    EXPECT_EQ(s->walkWeight, 0.0f);
    EXPECT_EQ(s->idleWeight, 0.0f);
    EXPECT_EQ(s->meleeTime, 0.0f);
}

TEST_F(HumanoidStateTest, ADyingHumanoidsPropsDarkenAndItsTimersStop) {
    std::string props =
        "<array id=\"PROPS\"><node id=\"gun\" bone_id=\"root\" model=\"box\" color=\"1,1,1,1\" /></array>";
    // Written out here because Type() has no place for a PROPS array. The prop hangs on the root
    // bone, which humanoid_rig has.
    Write("actors/humanoid-armed.xml",
          ActorFile("ai=\"Null\" friend_group=\"ENEMY\" hit_points=\"10\" renderer=\"Humanoid\" "
                    "model_idle=\"humanoid_rig\" recoil_animation=\"anims/recoil.anim\"",
                    "", props));
    ActorType* type = ActorType::Get("actors/humanoid-armed.xml", 1);
    ASSERT_NE(type, nullptr);
    Actor* actor = nullptr;
    HumanoidAnimationState* s = Spawn(type, 200, 200, &actor);
    ASSERT_EQ(actor->props.Count(), 1);
    // A recoil is running when the actor starts dying, so a recoil time still at 0 after the
    // update shows that the timer stopped, not that there was nothing to advance.
    s->PlayRecoilAnimation(1.0f);
    actor->lifeState = 2;
    type->renderer->Update(actor, 0.1f);
    EXPECT_NEAR(actor->props[0]->modelInstance.colour[0], 0.8f, 1e-5f) << "2 a second";
    EXPECT_EQ(s->recoilTime, 0.0f) << "a dying body's timers stand";
    // Going from 0.8 to black takes 0.4 s at that rate. Ten more steps cover a full second, far
    // enough to go negative if the colour were not held at 0.
    for (int i = 0; i < 10; ++i) type->renderer->Update(actor, 0.1f);
    float c = actor->props[0]->modelInstance.colour[0];
    EXPECT_GE(c, 0.0f) << "never below black";
    EXPECT_NEAR(c, 0.0f, 1e-6f);
}

}  // namespace
