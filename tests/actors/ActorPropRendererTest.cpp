// The prop renderers: a prop placed at its bone through the root's inverse bind and the axis swap,
// its colours multiplied with the owner's, its glow fading with a dying owner.
#include <string>

#include "../stage/StageDrawTestSupport.h"
#include "ActorsTestSupport.h"
#include "WeaponsTestSupport.h"
#include "actors/ActorRendererModels.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/Weapon.h"
#include "actors/WeaponType.h"
#include "core/MathUtil.h"
#include "render/Model.h"
#include "render/Skeleton.h"
#include "stage/Stage.h"

namespace {

class ActorPropRendererTest : public ActorWorld {
protected:
    // The renderers are registered before the type is fetched, because loading a type looks its
    // renderer up by name and falls back to "Default" when the name is unknown. The stage is set
    // up before the actor is created on it.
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
        // The facing of 0.5 is not zero, so the owner's axes differ from the world's and a matrix
        // that left the owner's turn out would not match.
        actor = stage->CreateActor(type, at, 1, 0.5f);
        ASSERT_NE(actor, nullptr);
        ASSERT_EQ(actor->props.Count(), 1);
        prop = actor->props[0];
        // The tests call this renderer directly, so a missing one has to stop them here.
        ASSERT_NE(prop->renderer, nullptr);
    }
    ActorType* type = nullptr;
    Actor* actor = nullptr;
    ActorProp* prop = nullptr;
};

TEST_F(ActorPropRendererTest, AnIdentityMountSitsAtTheBoneThroughTheRootsInverseBindAndTheAxisSwap) {
    RecordingGraphics graphics;
    EXPECT_EQ(prop->renderer->name, "Model");
    // The owner is posed first, since the prop's transform is built from the bone matrix this call
    // leaves in the pose.
    type->renderer->UpdateAnimation(actor);
    prop->renderer->UpdateTransform(prop);
    const SkeletonPose* pose = actor->modelInstance.pose;
    const Skeleton* skeleton = actor->modelInstance.model->skeleton;
    float a[16], expected[16];
    // The product is built in the order bone matrix, inverse bind of the root bone, axis swap. The
    // inverse bind is the root's and not that of the bone the prop hangs on, and another order
    // gives another placement. The mount here has no scale or offset, so nothing else enters the
    // result.
    MultiplyMatrix4x4(pose->BoneMatrix(prop->boneIndex), skeleton->bones[(size_t)skeleton->GetRootBone()].inverse_bind,
                      a);
    MultiplyMatrix4x4(a, ActorPropRendererModel::kAxisSwap, expected);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(prop->modelInstance.world_matrix[i], expected[i], 1e-4f) << i;
    // The swap itself: x and z exchanged and negated, y negated.
    const float* r = ActorPropRendererModel::kAxisSwap;
    // With these three entries the point (1, 2, 3) becomes (-3, -2, -1). Applying the swap twice
    // gives the point back, and its determinant is +1, so it turns a model without mirroring it.
    EXPECT_EQ(r[2], -1.0f);
    EXPECT_EQ(r[5], -1.0f);
    EXPECT_EQ(r[8], -1.0f);
    EXPECT_TRUE(prop->drawState.model != nullptr) << "the draw state takes the prop's model";
}

// The people's "weapon" and "shield" bones hold a prop in the owner's own axes: a gun made with its
// barrel along +x points where its owner faces, a shield made facing +x stands upright before him.
TEST_F(ActorPropRendererTest, ThePeoplesPropBonesHoldAPropInTheOwnersAxes) {
    RecordingGraphics graphics;
    struct Case {
        const char* model;
        const char* bone;
    } cases[] = {{"models/soldier/soldier.xml", "weapon"},
                 {"models/soldier/soldier.xml", "shield"},
                 {"models/soldier/soldier-riot.xml", "shield"},
                 {"models/soldier/soldier-heavy.xml", "weapon"},
                 {"models/hero/hero.xml", "weapon"}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + c.bone);
        // The counter gives the cases separate type files, even where two of them share a model.
        const std::string file = "actors/person-" + std::to_string(n++) + ".xml";
        Write(file, ActorFile(std::string("ai=\"Null\" friend_group=\"ENVIRONMENT\" hit_points=\"10\" "
                                          "renderer=\"SkinnedModel\" model_idle=\"") +
                                  c.model + "\"",
                              "",
                              std::string("<array id=\"PROPS\"><node id=\"held\" bone_id=\"") + c.bone +
                                  "\" model=\"box\" /></array>"));
        float at[3] = {300, 300, 0};
        // A facing of 0.7 keeps the owner's axes off the world's, so a prop held in world axes
        // would fail.
        Actor* person = stage->CreateActor(ActorType::Get(file.c_str(), 1), at, 1, 0.7f);
        ASSERT_NE(person, nullptr);
        ASSERT_EQ(person->props.Count(), 1);
        ActorProp* held = person->props[0];
        person->type->renderer->UpdateAnimation(person);
        held->renderer->UpdateTransform(held);
        const float* owner = person->transform.node.world_matrix;
        const float* placed = held->modelInstance.world_matrix;
        // Only the three rotation columns are compared. The fourth column holds the position, and
        // a prop at a hand or shield bone does not sit at its owner's origin.
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col)
                EXPECT_NEAR(placed[row * 4 + col], owner[row * 4 + col], 1e-3f) << row << "," << col;
    }
}

TEST_F(ActorPropRendererTest, ColoursMultiplyWithTheOwnersAndTheGlowFadesWithItsDeath) {
    RecordingGraphics graphics;
    actor->modelInstance.SetColor(0.5f, 0.5f, 0.5f, 1.0f);
    prop->renderer->UpdateTransform(prop);
    const float* c = prop->modelInstance.colour;
    // The prop's own colour is (1, 0, 0, 1) from the fixture's file, so an owner at half grey
    // gives (0.5, 0, 0, 1), multiplied channel by channel.
    EXPECT_FLOAT_EQ(c[0], 0.5f);
    EXPECT_FLOAT_EQ(c[1], 0.0f);
    EXPECT_FLOAT_EQ(c[2], 0.0f);
    EXPECT_FLOAT_EQ(c[3], 1.0f);
    EXPECT_FLOAT_EQ(prop->modelInstance.glow_colour[3], 1.0f);
    struct Case {
        // The glow's alpha is 1 minus the progress of the dying state. Going back to progress 0
        // after 1 shows that it is worked out anew at each update: fading the stored value instead
        // would leave it at 0.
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
    // The text says "Actor Renderer" although a prop renderer was asked for; the lookup of actor
    // renderers logs the same words.
    EXPECT_EQ(log.Count("Unknown Actor Renderer 'NoSuchProp'."), 1);
    EXPECT_NE(ActorPropRenderer::Find("PropWeapon"), nullptr);
}

// An animation of the weapon model's "root" bone holding one rotation (w, x, y, z).
void MakeRootTurn(SkeletonAnimation* animation, const Skeleton* skeleton, float w, float z) {
    // Zeroing the key leaves the rotation's x and y and the other fields at 0, so only w and z
    // describe the turn. Callers must pass a unit rotation, such as 0.6 and 0.8, whose squares add
    // up to 1.
    AnimationBoneKey key = {};
    key.bone = skeleton->GetBoneIndex("root");
    key.rotation[0] = w;
    key.rotation[3] = z;
    // The zeroed key would otherwise have scale 0 and shrink the bone to a point.
    key.scale = 1.0f;
    // Two equal frames make the sampled rotation the same at any time, so the tests need not
    // control the animation clock.
    animation->frames.assign(2, AnimationFrame{key});
    animation->duration = 1.0f;
    animation->bound_skeleton = skeleton;
}

class WeaponPropTest : public ActorPropRendererTest {
protected:
    void SetUp() override {
        ActorPropRendererTest::SetUp();
        Write("weapons/spinner.xml", WeaponFile("model=\"box_rigged\" clip_size=\"10\""));
        Write("actors/gunner.xml", ActorFile("ai=\"Null\" friend_group=\"ENVIRONMENT\" hit_points=\"10\" "
                                             "renderer=\"SkinnedModel\" model_idle=\"box_rigged\" "
                                             "weapon=\"weapons/spinner.xml\""));
        std::string glowing = ActorFile("ai=\"Null\" friend_group=\"ENVIRONMENT\" hit_points=\"10\"");
        // A replaced length of 0 makes this an insertion: the node goes in just before the line
        // that closes the first array.
        glowing.replace(
            glowing.find("  </array>"), 0,
            "    <node id=\"CUSTOM_DATA\" glow_r=\"0.25\" glow_g=\"0.5\" glow_b=\"0.75\" glow_a=\"1\" />\n");
        Write("actors/glowing-gun.xml", glowing);
    }
    void TearDown() override {
        // The weapon types go only after the base teardown, because a gunner's weapon points at
        // its type through weaponType.
        ActorPropRendererTest::TearDown();
        WeaponType::DeleteAll();
    }
    Actor* Gunner() {
        float at[3] = {300, 200, 0};
        return stage->CreateActor(ActorType::Get("actors/gunner.xml", 1), at, 1, 0.0f);
    }
};

// Firing wins over spinning: with both set, the root ends at the fire animation's (0.6, 0.8), and
// with neither it keeps the rest rotation (1, 0).
TEST_F(WeaponPropTest, TheWeaponPropPlaysTheSpinAndFireAnimations) {
    RecordingGraphics graphics;
    Actor* gunner = Gunner();
    ASSERT_NE(gunner, nullptr);
    ASSERT_NE(gunner->weapon, nullptr);
    ActorProp* gun = gunner->GetProp("weapon");
    ASSERT_NE(gun, nullptr);
    EXPECT_EQ(gun->renderer->name, "PropWeapon");
    SkeletonPose* pose = gun->modelInstance.pose;
    ASSERT_NE(pose, nullptr) << "a rigged weapon model has a pose of its own";
    WeaponType* type = gunner->weapon->weaponType;
    const Skeleton* skeleton = gun->modelInstance.model->skeleton;
    SkeletonAnimation spin, fire;
    MakeRootTurn(&spin, skeleton, 0.0f, 1.0f);
    MakeRootTurn(&fire, skeleton, 0.6f, 0.8f);
    // The type only borrows these two local animations. They must be taken off it again before the
    // function ends, and the checks in between are EXPECTs, since a failing ASSERT would return
    // early and leave the type pointing at dead objects.
    type->spinAnimation = &spin;
    type->fireAnimation = &fire;
    int root = skeleton->GetBoneIndex("root");
    struct Case {
        bool spinning, firing;
        float w, z;  // the root's rotation afterwards
    } cases[] = {
        {false, false, 1.0f, 0.0f}, {true, false, 0.0f, 1.0f}, {false, true, 0.6f, 0.8f}, {true, true, 0.6f, 0.8f}};
    for (const Case& c : cases) {
        // Resetting the pose keeps the rotation of one case from showing up in the next, where a
        // bone that nothing animates would still hold it.
        pose->Reset();
        gunner->weapon->spinState = c.spinning ? SPIN_LOOP : SPIN_IDLE;
        gunner->weapon->firing = c.firing;
        gun->renderer->UpdateTransform(gun);
        // The rotation is stored as w, x, y, z, so index 0 is w and index 3 is z.
        const float* q = pose->bone_poses[(size_t)root].rotation;
        EXPECT_NEAR(q[0], c.w, 1e-4f) << "spinning " << c.spinning << " firing " << c.firing;
        EXPECT_NEAR(q[3], c.z, 1e-4f) << "spinning " << c.spinning << " firing " << c.firing;
    }
    type->spinAnimation = type->fireAnimation = nullptr;
}

TEST_F(WeaponPropTest, TheWeaponPropGlowsInTheColourOfTheWeaponsActorType) {
    WeaponType* type = WeaponType::Get("weapons/spinner.xml");
    ASSERT_NE(type, nullptr);
    Actor* plain = Gunner();
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetProp("weapon")->glowColour[0], 1.0f) << "no weapon actor type: white";
    // The glow colour is checked on a gunner spawned after this assignment, so a fresh actor is
    // made rather than the first one reused.
    type->weaponActorType = ActorType::Get("actors/glowing-gun.xml", 1);
    ASSERT_NE(CindervaleActorAttributesData::OfType(type->weaponActorType), nullptr);
    Actor* glowing = Gunner();
    ASSERT_NE(glowing, nullptr);
    const float* glow = glowing->GetProp("weapon")->glowColour;
    // 0.25, 0.5 and 0.75 have exact binary forms, so plain equality is enough here.
    EXPECT_EQ(glow[0], 0.25f);
    EXPECT_EQ(glow[1], 0.5f);
    EXPECT_EQ(glow[2], 0.75f);
    EXPECT_EQ(glow[3], 1.0f);
    type->weaponActorType = nullptr;
}

}  // namespace
