// Stage objects: kinds, pools, handles, parenting, deletion and transforms.
#include "StageTestSupport.h"

namespace {

// Runs stage objects through their whole life: created from fixed per-kind pools, linked into
// parent trees, moved, copied, deleted and freed with the stage. The tests call Init first, since
// creation goes through the stage, and then compare pool counts, log lines and spatial index
// entries before and after. Pools are reached through static calls and their counters outlast a
// single Init, so a test that takes objects relies on Free or deletion to give them back.
const float kOrigin[3] = {0, 0, 0};

TEST(StageObjectKinds, NamesAreExactAndCaseSensitive) {
    const struct {
        int kind;
        const char* name;
    } rows[] = {{1, "LIGHT"},
                {2, "MARKER"},
                {3, "ACTOR"},
                {4, "SOUND_SOURCE"},
                {5, "GROUND_DECAL"},
                {6, "PARTICLE_EMITTER"},
                {7, "SCRIPTABLE_SURFACE"},
                {8, "CAMERA"}};
    // Checked in both directions. Kinds start at 1, which leaves 0 free to mean "no such kind"
    // when a name is not found.
    for (const auto& r : rows) {
        EXPECT_STREQ(StageObject::KindToString(r.kind), r.name);
        EXPECT_EQ(StageObject::KindFromString(r.name), r.kind);
    }
    // 9 is one past the last kind and 0 is one before the first; both fall back to the same text.
    EXPECT_STREQ(StageObject::KindToString(9), "UNKNOWN");
    EXPECT_STREQ(StageObject::KindToString(0), "UNKNOWN");
    EXPECT_EQ(StageObject::KindFromString("camera"), 0);
    EXPECT_EQ(StageObject::KindFromString(nullptr), 0);
    EXPECT_EQ(StageObject::GetNumberOfKinds(), 8);
    // Indices count from 0 while kinds count from 1, so index 0 answers kind 1.
    EXPECT_EQ(StageObject::KindFromIndex(0), 1);
}

TEST_F(StageFixture, TheThirtyThirdCameraIsRefused) {
    ASSERT_TRUE(stage->Init(4, 4, 60));
    // The loop below needs a full pool; a camera still held from elsewhere would show up here
    // rather than as a confusing null later.
    ASSERT_EQ(StageObjectPools::GetFreeCount(STAGE_OBJECT_CAMERA), 32);
    for (int i = 0; i < 32; ++i) ASSERT_NE(stage->CreateCamera(kOrigin), nullptr) << i;
    // Capturing starts after the 32 good creations, so the count covers the refusal alone.
    LogCapture log;
    EXPECT_EQ(stage->CreateCamera(kOrigin), nullptr);
    EXPECT_EQ(log.Count("Out of free Stage Objects of type CAMERA. Maximum is 32."), 1) << log.All();
    // 0 and 9 are not kinds. Get answers null for them without the "Out of free" report, so the
    // count stays at 1.
    EXPECT_EQ(StageObjectPools::Get(0), nullptr);
    EXPECT_EQ(StageObjectPools::Get(9), nullptr);
    EXPECT_EQ(log.Count("Out of free"), 1);
}

TEST_F(StageFixture, AnOverflowIsReportedOnceAndCountedUntilTheStageIsFreed) {
    ASSERT_TRUE(stage->Init(4, 4, 60));
    for (int i = 0; i < 32; ++i) ASSERT_NE(stage->CreateCamera(kOrigin), nullptr) << i;
    LogCapture log;
    // The first refusal writes the report; the other 999 merely raise the refused count, which
    // keeps the log readable when a script or level asks in a loop.
    for (int i = 0; i < 1000; ++i) EXPECT_EQ(stage->CreateCamera(kOrigin), nullptr);
    EXPECT_EQ(log.Count("Out of free Stage Objects of type CAMERA. Maximum is 32."), 1) << log.All();
    EXPECT_EQ(StageObjectPools::GetRefusedCount(STAGE_OBJECT_CAMERA), 1000);
    EXPECT_EQ(StageObjectPools::GetRefusedCount(STAGE_OBJECT_ACTOR), 0);
    // Free writes the total and then clears the count, which re-arms the first-refusal report for
    // the next stage.
    stage->Free();
    EXPECT_EQ(log.Count("Out of free Stage Objects of type CAMERA: 1000 requests were refused in all (maximum 32)."), 1)
        << log.All();
    EXPECT_EQ(StageObjectPools::GetRefusedCount(STAGE_OBJECT_CAMERA), 0);
    // A later overflow is news again.
    ASSERT_TRUE(stage->Init(4, 4, 60));
    // 33 requests against 32 places give exactly one refusal, and so one new report.
    for (int i = 0; i < 33; ++i) stage->CreateCamera(kOrigin);
    EXPECT_EQ(log.Count("Out of free Stage Objects of type CAMERA. Maximum is 32."), 2) << log.All();
    // Two first-refusal reports plus the one total written by Free. The second overflow has no
    // total yet because the stage has not been freed again.
    EXPECT_EQ(log.Count("Out of free"), 3) << log.All();
}

TEST_F(StageFixture, PoolsHandOutTheLastObjectFirstAndIgnoreForeignObjects) {
    ASSERT_TRUE(stage->Init(4, 4, 60));
    StageObject* first = stage->CreateStageObject(STAGE_OBJECT_SOUND_SOURCE, kOrigin);
    stage->DeleteStageObject(first);
    // The pool works as a stack: the record released last is the next one handed out, at the same
    // address.
    EXPECT_EQ(stage->CreateStageObject(STAGE_OBJECT_SOUND_SOURCE, kOrigin), first);
    int free = StageObjectPools::GetFreeCount(STAGE_OBJECT_CAMERA);
    // The view camera is a member of the stage, not a pool record. Accepting it would let the pool
    // hand out the stage's own camera later, so the free count must not move.
    StageObjectPools::Release(&stage->view_camera);
    StageObjectPools::Release(nullptr);
    EXPECT_EQ(StageObjectPools::GetFreeCount(STAGE_OBJECT_CAMERA), free);
    EXPECT_FALSE(StageObjectPools::Owns(&stage->view_camera));
}

TEST_F(StageFixture, HandlesGoNullWhenTheObjectDiesAndStayNullAfterReuse) {
    ASSERT_TRUE(stage->Init(4, 4, 60));
    StageObject* object = stage->CreateStageObject(STAGE_OBJECT_MARKER, kOrigin);
    StageObjectHandle handle;
    handle.Set(object);
    EXPECT_EQ(handle.Get(), object);
    stage->DeleteStageObject(object);
    EXPECT_EQ(handle.Get(), nullptr);
    StageObject* reused = stage->CreateStageObject(STAGE_OBJECT_MARKER, kOrigin);
    // Without this the last check would prove nothing: the same address has to be in use again to
    // show that a handle tells the new object from the dead one.
    ASSERT_EQ(reused, object);
    EXPECT_EQ(handle.Get(), nullptr);
    StageObjectHandle empty;
    empty.Set(nullptr);
    EXPECT_EQ(empty.Get(), nullptr);
}

TEST_F(StageFixture, ParentingRefusesCyclesWithThreeReports) {
    ASSERT_TRUE(stage->Init(4, 4, 60));
    // Creation order matters: the messages below name objects 2 and 3, the second and third
    // created after Init.
    StageObject* grand = stage->CreateStageObject(STAGE_OBJECT_MARKER, kOrigin);
    StageObject* parent = stage->CreateStageObject(STAGE_OBJECT_MARKER, kOrigin);
    StageObject* child = stage->CreateStageObject(STAGE_OBJECT_MARKER, kOrigin);
    parent->SetParent(grand);
    child->SetParent(parent);
    LogCapture log;
    parent->SetParent(parent);
    EXPECT_TRUE(log.Has("StageObject::SetParent Trying to parent object 2 to itself. Not doing that.")) << log.All();
    // The grandparent is already above the child, through its parent, and moving up to it directly
    // is refused too.
    child->SetParent(grand);
    EXPECT_TRUE(log.Has("StageObject::SetParent Trying to parent stage object 3 to its ancestor. Not doing that."));
    // This one would close a loop, parent to child and back to parent, and any walk up the tree
    // would then not end.
    parent->SetParent(child);
    EXPECT_TRUE(
        log.Has("StageObject::SetParent New parent is ancestor of this stage object (ref #2). Not setting "
                "reference as it would result in circular reference loop."));
    int reports = log.Count("SetParent");
    // Setting the parent an object already has is accepted silently, so the number of reports
    // stays at 3.
    child->SetParent(parent);
    EXPECT_EQ(log.Count("SetParent"), reports);
    EXPECT_EQ(reports, 3);
    EXPECT_EQ(child->GetParent(), parent);
    EXPECT_EQ(parent->GetParent(), grand);
    ASSERT_EQ(grand->GetNumberOfChildren(), 1);
}

TEST_F(StageFixture, ChildrenFollowTheirParentAndGoWithIt) {
    ASSERT_TRUE(stage->Init(8, 8, 60));
    float p[3] = {100, 100, 0};
    StageObject* parent = stage->CreateStageObject(STAGE_OBJECT_MARKER, p);
    float c[3] = {10, 0, 0};
    StageObject* child = stage->CreateStageObject(STAGE_OBJECT_MARKER, c);
    StageObject* grandchild = stage->CreateStageObject(STAGE_OBJECT_LIGHT, c);
    // Once parented, a position counts as an offset from the parent: 100 + 10 + 10 = 120 for the
    // grandchild, and 220 after the parent moves to 200.
    child->SetParent(parent);
    grandchild->SetParent(child);
    EXPECT_FLOAT_EQ(grandchild->transform.node.world_position[0], 120.0f);
    float moved[3] = {200, 100, 0};
    stage->SetObjectPosition(parent, moved);
    EXPECT_FLOAT_EQ(grandchild->transform.node.world_position[0], 220.0f);
    stage->SetObjectScale(parent, 0.0f);
    // A scale of 0 is raised to 0.00001, so the stored scale does not reach zero.
    EXPECT_FLOAT_EQ(parent->transform.node.scale, 0.00001f);
    // The numbers are read before the deletion, because the records go back to their pools with
    // it.
    int references[3] = {parent->reference_number, child->reference_number, grandchild->reference_number};
    stage->DeleteStageObject(parent);
    for (int r : references) EXPECT_EQ(stage->GetStageObjectByReference(r), nullptr) << r;
    EXPECT_EQ(stage->GetNumberOfStageObjects(), 0);
    EXPECT_EQ(stage->lights.Count(), 0);
}

TEST_F(StageFixture, DeletingAnyKindLeavesTheSpatialDatabase) {
    ASSERT_TRUE(stage->Init(8, 8, 60));
    stage->started = true;
    nArray<StageObject*> created;
    for (int kind = 1; kind <= 8; ++kind) {
        float p[3] = {(float)kind * 40, 100, 0};
        StageObject* object = stage->CreateStageObject(kind, p);
        // The start rule indexes objects of every kind once play has started.
        stage->SetObjectPosition(object, p);
        ASSERT_TRUE(object->IsInSpatialDatabase()) << kind;
        created.Add(object);
    }
    EXPECT_EQ(stage->spatial_database->CountEntries(), 8);
    for (int i = 0; i < created.Count(); ++i) {
        stage->DeleteStageObject(created[i]);
        // A deleted object's record stays in its pool, so its index state can still be read here.
        EXPECT_FALSE(created[i]->IsInSpatialDatabase());
    }
    EXPECT_EQ(stage->spatial_database->CountEntries(), 0);
}

TEST_F(StageFixture, DuplicateCopiesKeyValuesToTheGivenPlace) {
    ASSERT_TRUE(stage->Init(8, 8, 60));
    StageMarker* marker = stage->CreateMarker(10, 20, 0, 33);
    marker->id = "m";
    marker->key_values->SetInteger("count", 3);
    float p[3] = {300, 200, 0};
    // The copy takes the radius and key values from the marker but its position from p: 300, not
    // the marker's 10.
    StageMarker* copy = static_cast<StageMarker*>(stage->DuplicateStageObject(marker, p));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, marker);
    EXPECT_FLOAT_EQ(copy->radius, 33.0f);
    EXPECT_FLOAT_EQ(copy->transform.node.position[0], 300.0f);
    ASSERT_NE(copy->key_values->FindInteger("count"), nullptr);
    EXPECT_EQ(copy->key_values->FindInteger("count")->value, 3);
    EXPECT_EQ(copy->key_values->GetCount(), 1);
}

TEST_F(StageFixture, AfterFreeEveryPoolIsFullAndTheDatabaseHeldNothing) {
    ASSERT_TRUE(stage->Init(16, 16, 60));
    stage->started = true;
    // A fixed seed repeats the same mix of kinds and places on a given C library.
    srand(3);
    for (int i = 0; i < 300; ++i) {
        int kind = 1 + rand() % 8;
        float p[3] = {(float)(rand() % 960), (float)(rand() % 960), 0};
        StageObject* object = stage->CreateStageObject(kind, p);
        // 300 requests over 8 kinds are about 37 for each, more than the 32 cameras, so a pool may
        // run dry and answer null.
        if (!object) continue;
        stage->SetObjectPosition(object, p);
        // Some objects become children of the first, so Free meets trees as well as loose objects.
        // Object 0 is left out because it would be its own parent.
        if (i % 7 == 0 && i > 0) object->SetParent(stage->GetStageObjectByIndex(0));
    }
    stage->Free();
    EXPECT_EQ(stage->GetLastFreeLeftoverEntries(), 0);
    for (int kind = 1; kind <= 8; ++kind)
        EXPECT_EQ(StageObjectPools::GetFreeCount(kind), StageObjectPools::PoolSize(kind)) << kind;
}

// A listed object whose record no longer belongs to the stage (gone back to its pool) holds up
// neither the stage's freeing nor its parent's deletion: each list lets it go, with a report,
// where the loops used to try it again for ever.
TEST_F(StageFixture, FreeingLetsGoOfListedObjectsTheStageNoLongerOwns) {
    ASSERT_TRUE(stage->Init(4, 4, 60));
    StageObject* parent = stage->CreateStageObject(STAGE_OBJECT_MARKER, kOrigin);
    StageObject* child = stage->CreateCamera(kOrigin);
    StageObject* loose = stage->CreateCamera(kOrigin);
    ASSERT_TRUE(parent && child && loose);
    child->SetParent(parent);
    // Clearing the stage pointer puts the record in the state of one that has gone back to its
    // pool while the lists still name it.
    child->stage = nullptr;
    loose->stage = nullptr;
    LogCapture log;
    stage->Free();
    EXPECT_EQ(stage->GetNumberOfStageObjects(), 0);
    // Both cameras sit in the stage's lists, which gives two reports; the child is in its parent's
    // list as well, which gives the third, worded differently.
    EXPECT_EQ(log.Count("CAMERA object still in the stage's lists belongs to no stage any more"), 2) << log.All();
    EXPECT_EQ(log.Count("CAMERA object still in its parent's children belongs to no stage any more"), 1) << log.All();
}

}  // namespace
