/*
 * Runs actors on a live stage and checks what they own and how they clean up. The fixture brings
 * up the engine, pools and stage before each test, and Make then places an actor at one fixed
 * spot, so positions can be compared with plain numbers. The tests attach decals, props and
 * weapons, move the actor or the stage clock, and read the actor's fields directly. Several also
 * count free pool slots or log lines, which is why the baseline is taken just before the step
 * under test.
 */
#include <cmath>

#include "ActorsTestSupport.h"
#include "actors/AIHelpers.h"
#include "actors/Weapon.h"
#include "render/Model.h"
#include "stage/StageObjectPools.h"

namespace {

class ActorTest : public ActorWorld {
protected:
    // Loads the type with the 1 passed to Get and places the actor at (300, 300, 0). The muzzle
    // and bone tests below rely on these numbers. Creation can return null, so most callers assert
    // on the result first.
    Actor* Make(const char* type, int kind = 1) {
        float at[3] = {300, 300, 0};
        return stage->CreateActor(ActorType::Get(type, 1), at, kind, 0.0f);
    }
};

// All three actors share one type, and the one made with kind 0 lacks the permanence flag, so the
// flag comes from the creation kind and not from the type file. Kind 1 is the one that starts
// asleep; kinds 0 and 2 start awake.
TEST_F(ActorTest, CreationKindSetsPermanenceAndWakefulness) {
    Actor* alive = Make("actors/minimal.xml", 1);
    Actor* born = Make("actors/minimal.xml", 0);
    Actor* dying = Make("actors/minimal.xml", 2);
    ASSERT_TRUE(alive && born && dying);
    EXPECT_TRUE(alive->flags & ACTOR_FLAG_PERMAMENT);
    EXPECT_FALSE(born->flags & ACTOR_FLAG_PERMAMENT);
    EXPECT_TRUE(dying->flags & ACTOR_FLAG_PERMAMENT);
    EXPECT_FALSE(alive->awake);
    EXPECT_TRUE(born->awake);
    EXPECT_TRUE(dying->awake);
    EXPECT_EQ(alive->lifeState, 1);
    EXPECT_EQ(alive->hitPoints, 1.0f);
    EXPECT_EQ(alive->type, ActorType::Get("actors/minimal.xml", 0));
}

// An actor holds at most 16 decals, and attaching one more gives the oldest back to its pool.
TEST_F(ActorTest, TheSeventeenthDecalReleasesTheOldest) {
    Actor* actor = Make("actors/minimal.xml");
    ASSERT_NE(actor, nullptr);
    int freeBefore = StageObjectPools::GetFreeCount(STAGE_OBJECT_GROUND_DECAL);
    std::vector<StageGroundDecal*> decals;
    for (int i = 0; i < 17; ++i) {
        // The decal is taken before AttachDecal runs, so on the last round all 17 are out at once
        // and the new one cannot be the slot of the oldest.
        StageGroundDecal* decal = static_cast<StageGroundDecal*>(StageObjectPools::Get(STAGE_OBJECT_GROUND_DECAL));
        decal->serial_number = 100 + i;
        decals.push_back(decal);
        actor->AttachDecal(decal);
    }
    ASSERT_EQ(actor->attachedDecals.Count(), 16);
    // The oldest entry is dropped from the front and the rest keep their order: slot 0 holds the
    // second decal, slot 15 the seventeenth.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(actor->attachedDecals[i], decals[i + 1]);
    EXPECT_EQ(StageObjectPools::GetFreeCount(STAGE_OBJECT_GROUND_DECAL), freeBefore - 16);
    actor->ReleaseAttachedDecals();
    EXPECT_EQ(StageObjectPools::GetFreeCount(STAGE_OBJECT_GROUND_DECAL), freeBefore);
}

// Each refused call returns null and leaves the prop list as it was. A duplicate id and an unknown
// bone are logged, while an actor without a pose is refused without a report.
TEST_F(ActorTest, PropsNeedAPoseAKnownBoneAndAFreeId) {
    LogCapture log;
    Actor* dummy = Make("actors/rigged-box.xml");
    ASSERT_NE(dummy, nullptr);
    ASSERT_NE(dummy->modelInstance.pose, nullptr);
    Model* gun = ModelManager::GetModel(ModelManager::Get(), "cylinder");
    ActorProp* prop = dummy->AddPropWithId("weapon", "weapon", gun);
    ASSERT_NE(prop, nullptr);
    EXPECT_EQ(prop->boneIndex, 1);
    EXPECT_EQ(dummy->AddPropWithId("weapon", "weapon", gun), nullptr);
    EXPECT_TRUE(log.Has("AddPropWithId('weapon', 'cylinder'): prop with id already found - remove it first."))
        << log.All();
    EXPECT_EQ(dummy->AddPropWithId("hat", "head", gun), nullptr);
    EXPECT_TRUE(log.Has("AddPropWithId('hat', 'head', 'cylinder'): bone index not found."));
    EXPECT_EQ(dummy->props.Count(), 1);
    dummy->RemoveProp("nothing");
    EXPECT_EQ(dummy->props.Count(), 1);
    dummy->RemoveProp("weapon");
    EXPECT_EQ(dummy->props.Count(), 0);

    Actor* wall = Make("actors/wall-concrete.xml");
    ASSERT_NE(wall, nullptr);
    // Counted after the wall is created, so that lines logged by its creation do not hide one from
    // AddPropWithId.
    int lines = (int)log.Lines().size();
    EXPECT_EQ(wall->AddPropWithId("weapon", "weapon", gun), nullptr);  // no pose: silently nothing
    EXPECT_EQ((int)log.Lines().size(), lines);
    // Gives back the model taken with GetModel above. No prop uses it by now: the dummy's was
    // removed and the wall never got one.
    ModelManager::ReleaseModel(ModelManager::Get(), gun);
}

// Up is negative z here, so the fallback muzzle lies 50 above the actor's origin: 0 - 50 = -50,
// with x and y unchanged.
TEST_F(ActorTest, MuzzleFallsBackBelowThePositionWithoutAWeapon) {
    Actor* dummy = Make("actors/rigged-box.xml");
    float muzzle[3];
    dummy->GetMuzzlePosition(nullptr, muzzle);
    EXPECT_FLOAT_EQ(muzzle[0], 300.0f);
    EXPECT_FLOAT_EQ(muzzle[1], 300.0f);
    EXPECT_FLOAT_EQ(muzzle[2], -50.0f);

    WeaponType rifle;
    rifle.model = ModelManager::Get()->FindModel("cylinder");
    // SetWeapon takes a type and gives the actor a weapon of it, along with a prop under the id
    // "weapon". Passing null removes both again.
    dummy->SetWeapon(&rifle);
    ASSERT_NE(dummy->weapon, nullptr);
    EXPECT_NE(dummy->GetProp("weapon"), nullptr);
    dummy->GetMuzzlePosition(nullptr, muzzle);
    EXPECT_NE(muzzle[2], -50.0f);  // from the "weapon" bone
    for (float v : muzzle) EXPECT_TRUE(std::isfinite(v));

    dummy->SetWeapon(nullptr);
    EXPECT_EQ(dummy->weapon, nullptr);
    EXPECT_EQ(dummy->GetProp("weapon"), nullptr);

    // AttachWeapon takes a finished weapon instead of a type. Attaching null only detaches it, so
    // the test still has to destroy it, and does so once the actor no longer points to it.
    Weapon* held = Weapon::Create(&rifle, dummy);
    dummy->AttachWeapon(held);
    EXPECT_NE(dummy->GetProp("weapon"), nullptr);
    dummy->AttachWeapon(nullptr);
    EXPECT_EQ(dummy->weapon, nullptr);
    EXPECT_EQ(dummy->GetProp("weapon"), nullptr);
    Weapon::Destroy(held);

    Actor* wall = Make("actors/wall-concrete.xml");
    wall->SetWeapon(&rifle);
    wall->GetMuzzlePosition(nullptr, muzzle);  // a model without bones
    EXPECT_FLOAT_EQ(muzzle[2], -50.0f);
}

// A bone's world place (gibs and effects start there): the rigged box's "weapon" bone sits 15 to
// the side and 48 up of its root; an unknown bone or a model without bones gives the actor's own
// place, without a report.
TEST_F(ActorTest, ABoneTransformIsTheBonesWorldPlaceAndTheActorsWithoutIt) {
    LogCapture log;
    Actor* dummy = Make("actors/rigged-box.xml");
    ASSERT_NE(dummy, nullptr);
    ASSERT_NE(dummy->modelInstance.pose, nullptr);
    float bone[3];
    AIHelpers::GetBoneTransform(dummy, "weapon", bone);
    // Only the distance in the plane is checked, so the result does not depend on which way the
    // bone points from the root.
    EXPECT_NEAR(hypotf(bone[0] - 300.0f, bone[1] - 300.0f), 15.0f, 0.01f);
    EXPECT_NEAR(bone[2], -48.0f, 0.01f);
    float moved[3] = {400.0f, 250.0f, 0.0f};
    // Moves the root by (100, -50) and keeps its angle and scale, so the bone has to shift by
    // exactly that much.
    dummy->transform.node.Set(moved, dummy->transform.node.GetAngle(), dummy->transform.node.scale);
    dummy->transform.node.UpdateWorldMatrix();
    float after[3];
    AIHelpers::GetBoneTransform(dummy, "weapon", after);
    EXPECT_NEAR(after[0] - bone[0], 100.0f, 0.01f);
    EXPECT_NEAR(after[1] - bone[1], -50.0f, 0.01f);

    struct Case {
        const char* type;
        const char* bone;
    } cases[] = {{"actors/rigged-box.xml", "no-such-bone"},
                 {"actors/rigged-box.xml", nullptr},
                 {"actors/wall-concrete.xml", "weapon"}};
    // Each case makes a new actor at the usual spot, because the first one has been moved away
    // from it.
    for (const Case& c : cases) {
        Actor* actor = Make(c.type);
        ASSERT_NE(actor, nullptr) << c.type;
        AIHelpers::GetBoneTransform(actor, c.bone, bone);
        EXPECT_FLOAT_EQ(bone[0], 300.0f) << c.type << " " << (c.bone ? c.bone : "(none)");
        EXPECT_FLOAT_EQ(bone[1], 300.0f);
        EXPECT_FLOAT_EQ(bone[2], 0.0f);
    }
    EXPECT_FALSE(log.Has("waits for its subsystem")) << log.All();
}

// The weapon rises by 3 per second and sinks by 1 per second, clamped to 0 and 1: 0.1 s gives 0.3,
// and 0.25 s of sinking gives 1 - 0.25 = 0.75. Stage time is in milliseconds. At 999 ms after the
// shot the weapon is still held up, at 1001 ms it sinks.
TEST_F(ActorTest, WeaponRaiseFollowsTheLastShot) {
    Actor* actor = Make("actors/dummy.xml");
    WeaponType rifle;
    actor->SetWeapon(&rifle);
    stage->time = 5000;
    actor->lastShotTime = 5000;
    actor->UpdateVisible(0.1f);
    EXPECT_NEAR(actor->weaponRaise, 0.3f, 1e-5);
    actor->UpdateVisible(0.5f);
    EXPECT_EQ(actor->weaponRaise, 1.0f);
    stage->time = 5999;
    actor->UpdateVisible(0.1f);
    EXPECT_EQ(actor->weaponRaise, 1.0f);
    stage->time = 6001;
    actor->UpdateVisible(0.25f);
    EXPECT_NEAR(actor->weaponRaise, 0.75f, 1e-5);
    actor->UpdateVisible(5.0f);
    EXPECT_EQ(actor->weaponRaise, 0.0f);
    EXPECT_EQ(actor->lastVisibleTime, 6001);
}

TEST_F(ActorTest, ResetKeepsRoomForSixteenQueuedActionsAndForgetsTheLastLifesType) {
    Actor* actor = Make("actors/minimal.xml");
    ASSERT_NE(actor->parameters.ai, nullptr);
    // Differs from the constructor's value, so a speed left over from this life would show in the
    // last check.
    actor->parameters.move_speed = 5.0f;
    ActorActionEvent event = {};
    event.actionId = GetActorActionId("fire");
    for (int i = 0; i < 40; ++i) ActorControls::QueueAction(&actor->controls, event);
    EXPECT_EQ(actor->controls.actionQueue.Count(), 40);
    stage->DeleteStageObject(actor);
    // The pointer stays usable after the deletion because the slot belongs to the pool. Reset must
    // bring the queue, grown to 40 entries, back to a capacity of 16.
    actor->Reset();
    EXPECT_EQ(actor->controls.actionQueue.Count(), 0);
    EXPECT_EQ(actor->controls.actionQueue.Capacity(), 16);
    EXPECT_EQ(actor->type, nullptr);
    // Far enough in the past that a reused actor does not raise its weapon at stage time 0.
    EXPECT_EQ(actor->lastShotTime, -10000);
    EXPECT_EQ(actor->flightRange, 100.0f);
    // The type's values, the AI among them, go with the type.
    EXPECT_EQ(actor->parameters.ai, nullptr);
    EXPECT_EQ(actor->parameters.move_speed, ActorParameters().move_speed);
}

// The second actor gets the same address as the first, so a handle that compared pointers alone
// would wrongly find it. Once its actor is deleted, a handle stays null.
TEST_F(ActorTest, HandlesDoNotFollowAReusedSlot) {
    Actor* first = Make("actors/minimal.xml");
    ActorHandle handle(first);
    EXPECT_EQ(handle.Get(), first);
    stage->DeleteStageObject(first);
    EXPECT_EQ(handle.Get(), nullptr);
    Actor* second = Make("actors/minimal.xml");
    EXPECT_EQ(second, first);  // the pool hands the slot out again
    EXPECT_EQ(handle.Get(), nullptr);
    ActorHandle none;
    EXPECT_EQ(none.Get(), nullptr);
}

TEST_F(ActorTest, BoundsFollowTheColliderAndTheVisualSphere) {
    Actor* dummy = Make("actors/dummy.xml");
    EXPECT_FLOAT_EQ(dummy->cylinderRadius, 20.0f);
    EXPECT_FLOAT_EQ(dummy->cylinderHalfHeight, 40.0f);
    // A centre at -40 with a half height of 40 makes the cylinder reach from z = -80 up to the
    // actor's origin at 0.
    EXPECT_FLOAT_EQ(dummy->cylinderCenter[2], -40.0f);
    EXPECT_FLOAT_EQ(dummy->boundsHalfExtents[0], 20.0f);
    EXPECT_GE(dummy->bounds.extent, 16.0f);
    float centre[3] = {0, 0, 0}, radius = 1.0f;
    float other[3] = {10, 0, 0};
    // The two spheres cover x from -1 to 11, so the joined one has radius 12 / 2 = 6 and centre 5.
    Actor::ExpandSphere(centre, &radius, other, 1.0f);
    EXPECT_FLOAT_EQ(radius, 6.0f);
    EXPECT_FLOAT_EQ(centre[0], 5.0f);
    float inner[3] = {0.5f, 0, 0};
    // This sphere covers x from -0.5 to 1.5, already inside, so nothing may grow.
    Actor::ExpandSphere(centre, &radius, inner, 1.0f);
    EXPECT_FLOAT_EQ(radius, 6.0f);
}

}  // namespace
