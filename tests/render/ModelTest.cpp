/*
 * Checks how models are handed out by name, counted, freed, read again and placed in the world.
 * Two tests use built-in meshes; the fixture tests write small XML or container files, request
 * them through the manager and compare counts, mesh sizes and log lines. Each request must be
 * paired with a release, because the count reaching 0 frees the mesh data. The entry outlives that
 * data, so the same pointer serves a later request for the name.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include "RenderTestSupport.h"
#include "core/EngineFlags.h"
#include "core/MathUtil.h"
#include "render/Model.h"
#include "render/ModelInstance.h"

namespace {

const std::vector<float> kTriangle = {0, 0, 0, 10, 0, 0, 0, 10, 0};

TEST(ModelTest, BuiltInMeshesAreSharedAndCounted) {
    StartTestEngine();
    ModelManager* manager = ModelManager::Get();
    Model* box = ModelManager::GetModel(manager, "box");
    ASSERT_NE(box, nullptr);
    // The box may already be referenced elsewhere, so later counts are compared with this value:
    // from 1, the second request gives 2 and two releases give 0.
    int count = box->reference_count;
    EXPECT_EQ(ModelManager::GetModel(manager, "box"), box);
    EXPECT_EQ(box->reference_count, count + 1);
    ModelManager::ReleaseModel(manager, box);
    ModelManager::ReleaseModel(manager, box);
    EXPECT_EQ(box->reference_count, count - 1);
    // A built mesh has no files to read again: its data stays at count 0.
    EXPECT_FLOAT_EQ(box->bbox_min[2], -100.0f);
    // The box reaches 30 units from its axis in x and y, so the radius is the distance to a
    // corner: 30 * 30 + 30 * 30 = 1800.
    EXPECT_FLOAT_EQ(box->horizontal_radius, std::sqrt(1800.0f));
    EXPECT_EQ(box->GetTriangleCount(), 12);
    Model* rigged = manager->FindModel("box_rigged");
    ASSERT_TRUE(rigged && rigged->HasBones());
    EXPECT_EQ(rigged->skeleton->GetBoneIndex("barrel_position"), 2);
    EXPECT_EQ(rigged->skeleton->GetBoneIndex("Weapon"), -1);
    EXPECT_EQ(rigged->skeleton->GetRootBone(), 0);
    // The rigged box's pose places its bones at their bind positions.
    SkeletonPose pose(rigged->skeleton);
    EXPECT_FLOAT_EQ(pose.BoneMatrix(2)[3], 35.0f);
}

TEST(ModelTest, InstancesRayTestAndBoundInTheWorld) {
    StartTestEngine();
    ModelInstance instance;
    instance.SetModel(ModelManager::Get()->FindModel("box"), true, false);
    float world[16];
    // Moving the box by 100 along x puts its sides at 100 - 30 = 70 and 100 + 30 = 130, the values
    // expected from the rays and bounds below.
    float position[3] = {100, 0, 0}, rotation[3] = {0, 0, 0};
    MakeTransformMatrix(position, rotation, 1.0f, world);
    instance.SetTransform(world);
    // At z -50 the ray passes through the inside of the box, whose z starts at -100, so it meets
    // only the two x sides.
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
    instance.FlashHit(1000);
    // Hits 100 and 150 after the accepted one are ignored, and one 200 after it is taken. The
    // interval runs from the last accepted hit: measured from the ignored call at 1150, the hit at
    // 1200 would come only 50 later.
    instance.FlashHit(1100);
    EXPECT_EQ(instance.last_hit_time, 1000u);
    instance.FlashHit(1150);
    EXPECT_EQ(instance.last_hit_time, 1000u);
    instance.FlashHit(1200);
    EXPECT_EQ(instance.last_hit_time, 1200u);
    // Full white counts as no colour; one channel below 1 is enough to set the flag.
    instance.SetColor(1, 1, 1, 1);
    EXPECT_FALSE(instance.has_colour);
    instance.SetColor(0.5f, 1, 1, 1);
    EXPECT_TRUE(instance.has_colour);
    instance.Release();
    EXPECT_EQ(instance.model, nullptr);
    // mx[0] still holds 130 from before, so the 0 proves that an instance without a model writes
    // the bounds too.
    instance.GetWorldBounds(mn, mx);
    EXPECT_EQ(mx[0], 0.0f);
}

// The fixture empties the manager after each test, so these tests can expect absolute counts and
// reuse names.
class ModelManagerTest : public RenderFiles {};

TEST_F(ModelManagerTest, ReferencesShareOneModelAndFreeItsDataAtZero) {
    Write("models/a.xml", ModelXml("0.9.2", "", kTriangle, {0, 1, 2}));
    ModelManager* manager = ModelManager::Get();
    Model* a = ModelManager::GetModel(manager, "models/a.xml");
    EXPECT_EQ(ModelManager::GetModel(manager, "models/a.xml"), a);
    EXPECT_EQ(a->reference_count, 2);
    ASSERT_EQ(a->GetVertexCount(), 3);
    ModelManager::ReleaseModel(manager, a);
    ModelManager::ReleaseModel(manager, a);
    EXPECT_EQ(a->reference_count, 0);
    EXPECT_TRUE(a->surfaces.empty());
    EXPECT_EQ(manager->FindModel("models/a.xml"), a);  // the entry stays
    // The file changes meanwhile: the third request reads it again.
    Write("models/a.xml", ModelXml("0.9.2", "", {0, 0, 0, 10, 0, 0, 0, 10, 0, 5, 5, 5}, {0, 1, 2, 1, 2, 3}));
    EXPECT_EQ(ModelManager::GetModel(manager, "models/a.xml"), a);
    EXPECT_EQ(a->reference_count, 1);
    EXPECT_EQ(a->GetVertexCount(), 4);

    LogCapture log;
    ModelManager::ReleaseModel(manager, a);
    // The release above took the count from 1 to 0. This one has nothing to give back, so it is
    // logged and the count must not fall to -1.
    ModelManager::ReleaseModel(manager, a);
    EXPECT_TRUE(log.Has("ModelManager::ReleaseModel 'models/a.xml' trying to release model with reference count 0."))
        << log.All();
    EXPECT_EQ(a->reference_count, 0);
    ModelManager::ReleaseModel(manager, nullptr);
}

TEST_F(ModelManagerTest, SuspiciouslyManyReferencesAreReportedAndStillCounted) {
    Write("models/a.xml", ModelXml("0.9.2", "", kTriangle, {0, 1, 2}));
    ModelManager* manager = ModelManager::Get();
    Model* a = ModelManager::GetModel(manager, "models/a.xml");
    // Set directly to avoid about two thousand requests. Raising 2047 to 2048 stays quiet and
    // raising 2048 to 2049 logs, yet both requests are counted.
    a->reference_count = 2047;
    LogCapture quiet;
    ModelManager::GetModel(manager, "models/a.xml");
    EXPECT_FALSE(quiet.Has("suspiciously high"));
    EXPECT_EQ(a->reference_count, 2048);
    LogCapture log;
    ModelManager::GetModel(manager, "models/a.xml");
    EXPECT_TRUE(log.Has("Reference count for model 'models/a.xml' is suspiciously high."));
    EXPECT_EQ(a->reference_count, 2049);
}

TEST_F(ModelManagerTest, NamesWithoutAKnownExtensionGiveEmptyModels) {
    // The second name has its only dot in the folder part, which must not be taken for a file
    // extension; the third has no dot.
    for (const char* name : {"models/a.txt", "models/dir.x/a", "no-such-model"}) {
        LogCapture log;
        Model* model = ModelManager::GetModel(ModelManager::Get(), name);
        ASSERT_NE(model, nullptr) << name;
        EXPECT_TRUE(log.Has(std::string("Unknown model file format '") + name + "'.")) << name;
        EXPECT_TRUE(model->surfaces.empty());
        EXPECT_EQ(model->GetVertexCount(), 0);
        EXPECT_FALSE(model->IsSkinned());
    }
    // A missing file of a known form gives an empty model without a message of the manager.
    LogCapture log;
    Model* missing = ModelManager::GetModel(ModelManager::Get(), "models/none.model");
    EXPECT_EQ(missing->GetVertexCount(), 0);
    EXPECT_FALSE(log.Has("Unknown model file format"));
}

TEST_F(ModelManagerTest, ReloadReadsTheFilesAgainAndKeepsTheCount) {
    Write("models/a.xml", ModelXml("0.9.2", "", kTriangle, {0, 1, 2}));
    ModelManager* manager = ModelManager::Get();
    Model* a = ModelManager::GetModel(manager, "models/a.xml");
    Write("models/a.xml", ModelXml("0.9.2", "", {0, 0, 0, 10, 0, 0, 0, 10, 0, 5, 5, 5}, {0, 1, 2, 1, 2, 3}));
    // The count is 1, so a plain request would return the mesh already loaded. Reloading reads the
    // changed file while the model is in use, and its users keep their pointer.
    ModelManager::ReloadModel(manager, a);
    EXPECT_EQ(a->reference_count, 1);
    EXPECT_EQ(a->GetVertexCount(), 4);
    // The walk (the mods' reload) finds it with its name beside a released one.
    Model* b = ModelManager::GetModel(manager, "models/none.model");
    ModelManager::ReleaseModel(manager, b);
    std::vector<Model*> models = manager->Models();
    EXPECT_EQ((int)models.size(), manager->Count());
    EXPECT_NE(std::find(models.begin(), models.end(), a), models.end());
    EXPECT_NE(std::find(models.begin(), models.end(), b), models.end());
    EXPECT_STREQ(a->name.Get(), "models/a.xml");
}

TEST_F(ModelManagerTest, DeveloperModeWritesTheContainerBesideTheXmlAndReadsItNextTime) {
    VQI_SetDeveloperMode(true);
    Write("models/a.xml", ModelXml("0.9.2", "", kTriangle, {0, 1, 2}));
    LogCapture log;
    Model* a = ModelManager::GetModel(ModelManager::Get(), "models/a.xml");
    EXPECT_EQ(a->GetVertexCount(), 3);
    ASSERT_TRUE(Exists("models/a.model")) << log.All();
    // The container was read as a model of its own, whose reference is kept.
    Model* container = ModelManager::Get()->FindModel("models/a.model");
    ASSERT_NE(container, nullptr);
    // FindModel adds no reference, so this 1 is the one left from loading the XML.
    EXPECT_EQ(container->reference_count, 1);
    EXPECT_EQ(container->GetVertexCount(), 3);

    // A ".model" name whose container is missing falls back to its XML file and writes the container.
    Write("models/b.xml", ModelXml("0.9.2", "", kTriangle, {0, 1, 2}));
    Model* b = ModelManager::GetModel(ModelManager::Get(), "models/b.model");
    EXPECT_EQ(b->GetVertexCount(), 3);
    EXPECT_TRUE(Exists("models/b.model"));

    // The feature text stops the writing although developer mode is still on.
    VQI_SetFeatureText(VQ_FEATURES_COMMAND_LINE, "DISABLE_MODEL_CONTAINERS");
    Write("models/c.xml", ModelXml("0.9.2", "", kTriangle, {0, 1, 2}));
    ModelManager::GetModel(ModelManager::Get(), "models/c.xml");
    EXPECT_FALSE(Exists("models/c.model"));
}

TEST_F(ModelManagerTest, AContainerFailingPartWayLeavesNothingBeforeTheXmlIsRead) {
    // Materials read, then a surface segment of the wrong size.
    WriteContainer("models/b.model",
                   {{"INFO", Text("VERSION") + U32(2)},
                    {"MATERIALS", U32(2) + Text("x") + Text("") + U32(0) + Text("y") + Text("") + U32(0)},
                    {"SURFACES", U32(1) + Text("s") + Text("x") + U32(3) + U32(3) + U32(0)},
                    {"SURFACE_0_INDICES", U32(0)}});
    // The index segment holds 4 bytes, one U32, and fails after two materials were read. This XML
    // lists no materials, so leftovers would show in b->materials, and a leftover surface would
    // make the surface count 2.
    Write("models/b.xml", ModelXml("0.9.2", "", kTriangle, {0, 1, 2}));
    LogCapture log;
    Model* b = ModelManager::GetModel(ModelManager::Get(), "models/b.model");
    EXPECT_TRUE(log.Has("Failed to read model from 'models/b.model'."));
    EXPECT_TRUE(b->materials.empty());
    ASSERT_EQ(b->surfaces.size(), 1u);
    EXPECT_EQ(b->GetVertexCount(), 3);
}

TEST_F(ModelManagerTest, ThreadsGettingAndReleasingSeeWholeModelsAndExactCounts) {
    std::vector<std::string> names;
    for (int i = 0; i < 16; ++i) {
        names.push_back("models/t" + std::to_string(i) + ".xml");
        std::vector<float> positions;
        // Model i gets i + 3 vertices and a fan of i + 1 triangles around vertex 0: 3 and 1 for
        // model 0, 18 and 16 for model 15. As the sizes all differ, a thread can recognise a wrong
        // or half-read model by its counts.
        for (int v = 0; v <= i + 2; ++v) positions.insert(positions.end(), {(float)v, (float)(v * v), 0});
        std::vector<int> indices;
        for (int t = 0; t < i + 1; ++t) indices.insert(indices.end(), {0, t + 1, t + 2});
        Write(names.back(), ModelXml("0.9.2", "", positions, indices));
    }
    std::atomic<int> halfRead(0);
    std::vector<std::thread> threads;
    // Each thread writes only to its own row and the rows keep their size, so no lock is needed;
    // joining makes them readable afterwards.
    std::vector<std::vector<int>> held(8, std::vector<int>(16, 0));
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int k = 0; k < 1000; ++k) {
                // 7 shares no factor with 16, so a thread visits all 16 models in 16 rounds, and t
                // * 3 gives each thread a different start. Rounds 990 to 999 thus keep ten
                // different models per thread.
                int which = (k * 7 + t * 3) % 16;
                Model* model = ModelManager::GetModel(ModelManager::Get(), names[(size_t)which].c_str());
                if (model->GetVertexCount() != which + 3 || model->GetTriangleCount() != which + 1) ++halfRead;
                // The last few are kept until the end; before that counts keep falling to 0, so that
                // models are freed and read again while other threads ask for them.
                if (k >= 990) {
                    ++held[(size_t)t][(size_t)which];
                } else {
                    ModelManager::ReleaseModel(ModelManager::Get(), model);
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(halfRead.load(), 0);
    for (int i = 0; i < 16; ++i) {
        int expected = 0;
        for (int t = 0; t < 8; ++t) expected += held[(size_t)t][(size_t)i];
        Model* model = ModelManager::Get()->FindModel(names[(size_t)i].c_str());
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->reference_count, expected) << names[(size_t)i];
    }
}

}  // namespace
