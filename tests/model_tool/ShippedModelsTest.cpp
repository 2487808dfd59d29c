// The models data/base ships (and the renderer gallery's missile, test data under
// tests/fixtures/data/base), read back through the engine's readers: each reads from its container
// without a report, reads from its XML without anything to clean, and the engine's own container
// writer rewrites the tool's container byte for byte. Skeletons and animations move as the tool
// computed them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../render/RenderTestSupport.h"
#include "ModelToolTestSupport.h"
#include "ModelTool.h"
#include "core/EngineFlags.h"
#include "render/Model.h"
#include "render/Skeleton.h"

namespace {

// Paths below the data root without an extension, so that a test can append .model for the
// container or .xml for the text form of the same model. HostFile decides which of the two roots
// holds a given file.
const char* const kModels[] = {
    "models/soldier/soldier",  "models/weapons/rifle",       "models/props/crate",         "models/walls/wall-pillar",
    "models/walls/wall-end",   "models/walls/wall-straight", "models/walls/wall-corner",   "models/walls/wall-tee",
    "models/walls/wall-cross", "models/turret/turret",       "models/gibs/chunk-1",        "models/gibs/chunk-2",
    "models/gibs/chunk-3",     "models/projectiles/grenade", "models/projectiles/missile",
};

// The people beside the soldier, and the riot guard's shield.
const char* const kPeopleModels[] = {
    "models/hero/hero",
    "models/soldier/soldier-squad",
    "models/soldier/soldier-riot",
    "models/soldier/soldier-heavy",
    "models/civilian/civilian",
    "models/dummy/training-dummy",
    "models/riot-shield",
};

// Both roots end in a slash because HostFile appends a relative path to them directly.
const std::string kData = std::string(VQ_SOURCE_DIR) + "/data/base/";
const std::string kFixtures = std::string(VQ_SOURCE_DIR) + "/tests/fixtures/data/base/";

// The host file of a res:// path: the shipped one, or else the test data's.
std::string HostFile(const std::string& path) {
    // Only the shipped root is asked whether the file exists. A path found in neither root still
    // comes back as the fixture path, without a check.
    return std::filesystem::exists(kData + path) ? kData + path : kFixtures + path;
}

// Copies the shipped and the test models under the base fixture's root, so that the engine finds
// them through its own paths and a test can write beside them without touching the source tree.
class ShippedModelsTest : public RenderFiles {
protected:
    // The base fixture is set up first, since the copies below go into its root folder.
    void SetUp() override {
        RenderFiles::SetUp();
        // The shipped models under the searched test folder, as res:// holds them.
        std::filesystem::copy(kData + "models", root + "/models", std::filesystem::copy_options::recursive);
        // Merges into the directory that the copy above made. Without an overwrite option
        // std::filesystem::copy throws when a target file already exists, so a model file may
        // stand in the shipped data or in the fixtures, but not in both.
        std::filesystem::copy(kFixtures + "models", root + "/models", std::filesystem::copy_options::recursive);
        std::filesystem::create_directories(root + "/rebuilt");
        // The first model read creates the manager's mutex and the material tags, and says once
        // that shader effects are not there yet: none of it is about the files.
        ModelManager::ReleaseModel(ModelManager::Get(),
                                   ModelManager::GetModel(ModelManager::Get(), "models/props/crate.model"));
    }

    // The engine's model read from the tool's XML (developer mode) and from its container.
    void ReadBoth(const std::string& base, Model* fromXml, Model* fromContainer, std::string* xmlLog,
                  std::string* containerLog) {
        // Developer mode is on for the XML read alone and off again on return, so a caller that
        // goes on to build a container does so with it off.
        VQI_SetDeveloperMode(true);
        {
            // The inner block ends this capture before the second one starts, which keeps the log
            // of the XML apart from that of the container.
            LogCapture capture;
            // These models are not made by ModelManager, so they are given their name here before
            // they load.
            fromXml->name = (base + ".xml").c_str();
            EXPECT_TRUE(fromXml->LoadFromDatabase((base + ".xml").c_str())) << base;
            *xmlLog = capture.All();
        }
        VQI_SetDeveloperMode(false);
        LogCapture capture;
        fromContainer->name = (base + ".model").c_str();
        EXPECT_TRUE(fromContainer->LoadFromContainer((base + ".model").c_str())) << base;
        *containerLog = capture.All();
    }

    // The tool's own build of a description under tools/model/art.
    static bool BuildTool(const std::string& name, vqmodel::BuiltModel* model) {
        // The name is a bare file stem: "soldier" becomes tools/model/art/soldier.xml. A failed
        // build is reported here with the tool's message and also returned as false, so that
        // callers can stop with ASSERT_TRUE before they use a half-made model.
        const std::string path = std::string(VQ_SOURCE_DIR) + "/tools/model/art/" + name + ".xml";
        const std::string text = ReadHostFile(path);
        vqmodel::Error error;
        const bool ok = vqmodel::BuildFromSource(text.data(), text.size(), path, model, &error);
        EXPECT_TRUE(ok) << error.Text();
        return ok;
    }
};

// Names, indices and bone links must match exactly, while floats may differ by 1e-5 because one
// side went through decimal text. The counts are asserted before the loops that rely on them,
// since one model's count bounds the reads from both. A failed ASSERT leaves this function only;
// the calling test goes on.
void ExpectSameModel(const Model& a, const Model& b, const std::string& what) {
    ASSERT_EQ(a.surfaces.size(), b.surfaces.size()) << what;
    ASSERT_EQ(a.materials.size(), b.materials.size()) << what;
    for (size_t m = 0; m < a.materials.size(); ++m) {
        EXPECT_STREQ(a.materials[m]->name.Get(), b.materials[m]->name.Get()) << what;
        EXPECT_EQ(a.materials[m]->self_illuminated, b.materials[m]->self_illuminated) << what;
        // Only the presence of a bitmap is compared, slot by slot, so a texture that loads for one
        // form and is missing from the other shows up with its slot number.
        for (int slot = 0; slot < ModelSurfaceMaterial::SLOT_COUNT; ++slot)
            EXPECT_EQ(a.materials[m]->textures[slot].bitmap != nullptr,
                      b.materials[m]->textures[slot].bitmap != nullptr)
                << what << " slot " << slot;
    }
    // Surfaces are paired by position, so both forms must also keep them in the same order.
    for (size_t i = 0; i < a.surfaces.size(); ++i) {
        const ModelSurface& s = *a.surfaces[i];
        const ModelSurface& t = *b.surfaces[i];
        EXPECT_STREQ(s.name.Get(), t.name.Get()) << what;
        ASSERT_EQ(s.vertex_count, t.vertex_count) << what;
        ASSERT_EQ(s.index_count, t.index_count) << what;
        ASSERT_EQ(s.weight_count, t.weight_count) << what;
        // Indices are whole numbers, so a byte comparison is exact and needs no tolerance.
        EXPECT_EQ(0, memcmp(s.indices, t.indices, sizeof(uint16_t) * (size_t)s.index_count)) << what << " indices";
        // Positions and normals hold three floats for a vertex and texture coordinates two: a
        // surface of 4 vertices compares 12, 12 and 8 values.
        for (int k = 0; k < s.vertex_count * 3; ++k) {
            ASSERT_NEAR(s.positions[k], t.positions[k], 1e-5) << what;
            ASSERT_NEAR(s.normals[k], t.normals[k], 1e-5) << what;
        }
        for (int k = 0; k < s.vertex_count * 2; ++k) ASSERT_NEAR(s.texcoords[k], t.texcoords[k], 1e-5) << what;
        // Weight records are paired by position as well, so the same weights in another order
        // would fail on bone or vertex.
        for (int w = 0; w < s.weight_count; ++w) {
            EXPECT_EQ(s.weights[w].bone, t.weights[w].bone) << what;
            EXPECT_EQ(s.weights[w].vertex, t.weights[w].vertex) << what;
            EXPECT_NEAR(s.weights[w].weight, t.weights[w].weight, 1e-5) << what;
        }
    }
    // Either both models have a skeleton or neither does; after this, testing one of them is
    // enough for the early return.
    ASSERT_EQ(a.skeleton != nullptr, b.skeleton != nullptr) << what;
    if (!a.skeleton) return;
    ASSERT_EQ(a.skeleton->bones.size(), b.skeleton->bones.size()) << what;
    // A parent is an index into this same array, so comparing it means something only because the
    // names are checked at equal positions too.
    for (size_t i = 0; i < a.skeleton->bones.size(); ++i) {
        const SkeletonBone& x = a.skeleton->bones[i];
        const SkeletonBone& y = b.skeleton->bones[i];
        EXPECT_STREQ(x.name.Get(), y.name.Get()) << what;
        EXPECT_EQ(x.parent, y.parent) << what;
        for (int k = 0; k < 16; ++k) EXPECT_NEAR(x.rest[k], y.rest[k], 1e-5) << what << " bone " << x.name.Get();
    }
}

TEST_F(ShippedModelsTest, EachReadsCleanlyFromBothFormsAndItsContainerIsTheEngines) {
    std::vector<const char*> bases(std::begin(kModels), std::end(kModels));
    bases.insert(bases.end(), std::begin(kPeopleModels), std::end(kPeopleModels));
    for (const char* base : bases) {
        SCOPED_TRACE(base);
        {
            // This capture covers the load through the manager and ends with its block, before
            // ReadBoth opens captures of its own.
            LogCapture capture;
            Model* managed = ModelManager::GetModel(ModelManager::Get(), (std::string(base) + ".model").c_str());
            // A model without vertices could pass the log checks by having nothing to report, so
            // the load must also yield geometry.
            EXPECT_GT(managed->GetVertexCount(), 0);
            EXPECT_EQ(ModelReports(capture.All()), std::vector<std::string>());
            ModelManager::ReleaseModel(ModelManager::Get(), managed);
        }
        Model fromXml, fromContainer;
        std::string xmlLog, containerLog;
        ReadBoth(base, &fromXml, &fromContainer, &xmlLog, &containerLog);
        EXPECT_EQ(ModelReports(xmlLog), std::vector<std::string>());
        EXPECT_EQ(ModelReports(containerLog), std::vector<std::string>());
        // This message is looked for in the whole XML log, apart from what ModelReports picks out:
        // the tool's XML must leave the engine nothing to tidy.
        EXPECT_EQ(xmlLog.find("can be optimized"), std::string::npos);
        ExpectSameModel(fromXml, fromContainer, base);
        // Only the last part of the path is kept: "models/walls/wall-tee" is rebuilt as
        // "rebuilt/wall-tee.model". The result is compared before the next model is written.
        const std::string rebuilt = std::string("rebuilt/") + std::filesystem::path(base).filename().string();
        ASSERT_TRUE(fromContainer.BuildContainer(("docs://" + rebuilt + ".model").c_str()));
        // Comparing inside EXPECT_TRUE rather than with EXPECT_EQ keeps the bytes of two binary
        // files out of the failure message.
        EXPECT_TRUE(Read(rebuilt + ".model") == ReadHostFile(HostFile(std::string(base) + ".model")))
            << "the engine writes the container differently";
    }
}

// The test asks only that these names exist, not in which order, and leaves room for further bones
// up to its limit of 32.
const char* const kSoldierBones[] = {
    "root",   "hips_root", "spine.001", "head",   "leg.L", "leg.L.001", "foot.L", "arm.L",  "arm.001.L",
    "hand.L", "leg.R",     "leg.R.001", "foot.R", "arm.R", "arm.001.R", "hand.R", "weapon", "shield",
};

// The order matters here: the list is compared as a whole with the clips in the order the tool
// built them. A name also makes a file name, so "idle" is read from soldier-idle.anim.
const char* const kSoldierClips[] = {"walk-forward", "walk-back", "walk-left", "walk-right", "idle",
                                     "hit-1",        "recoil",    "reload",    "death-1",    "death-2"};

TEST_F(ShippedModelsTest, TheSoldiersSkeletonAndWeightsAreWhatTheSkinningNeeds) {
    Model* soldier = ModelManager::GetModel(ModelManager::Get(), "models/soldier/soldier.model");
    ASSERT_TRUE(soldier->skeleton);
    EXPECT_EQ(soldier->surfaces.size(), 2u);
    EXPECT_GE(soldier->GetVertexCount(), 1500);
    EXPECT_LE(soldier->GetVertexCount(), 2500);
    // Height is measured along z, and must come to 90 units give or take one.
    EXPECT_NEAR(soldier->bbox_max[2] - soldier->bbox_min[2], 90.0f, 1.0f);
    EXPECT_TRUE(soldier->IsSkinned());
    const Skeleton& skeleton = *soldier->skeleton;
    EXPECT_LE(skeleton.bones.size(), 32u);
    for (const char* name : kSoldierBones) EXPECT_GE(skeleton.GetBoneIndex(name), 0) << name;
    // The first bone must rest at exactly the identity: of the 16 elements, 0, 5, 10 and 15 lie on
    // the diagonal, which are the ones with k % 5 == 0.
    for (int k = 0; k < 16; ++k) EXPECT_EQ(skeleton.bones[0].rest[k], k % 5 == 0 ? 1.0f : 0.0f) << k;
    for (const ModelSurface* s : soldier->surfaces) {
        // One sum for each vertex, starting at zero. A vertex that no weight record names keeps 0
        // and fails just as one with too much weight does; 0.6 + 0.4 passes.
        std::vector<float> sums((size_t)s->vertex_count, 0.0f);
        for (int w = 0; w < s->weight_count; ++w) sums[s->weights[w].vertex] += s->weights[w].weight;
        for (float sum : sums) ASSERT_NEAR(sum, 1.0f, 0.01f);
    }
    ModelManager::ReleaseModel(ModelManager::Get(), soldier);
}

// The people: at most 3,000 triangles and textures of at most 512 x 512 each, so that a mission of
// 40 of them still draws in time. Those that play the soldier's clips have his bones, bound alike.
TEST_F(ShippedModelsTest, ThePeopleKeepTheBudgetAndTheSoldiersBonesFitThem) {
    // The reference for the bone comparison. The soldier also runs as a case of his own, built a
    // second time, so his budget is checked and two builds of one description must agree.
    vqmodel::BuiltModel soldier;
    ASSERT_TRUE(BuildTool("soldier", &soldier));
    struct Case {
        const char* source;
        bool soldiersClips;
    } cases[] = {{"soldier", true},  {"soldier-squad", true}, {"soldier-riot", true},   {"soldier-heavy", true},
                 {"civilian", true}, {"hero", false},         {"training-dummy", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        vqmodel::BuiltModel person;
        ASSERT_TRUE(BuildTool(c.source, &person));
        size_t triangles = 0;
        // Three indices make a triangle, so the limit of 3,000 is 9,000 indices summed over the
        // surfaces of one person.
        for (const vqmodel::Surface& surface : person.surfaces) triangles += surface.mesh.indices.size() / 3;
        EXPECT_GT(triangles, 0u);
        EXPECT_LE(triangles, 3000u);
        for (const vqmodel::BuiltModel::Texture& texture : person.textures) {
            EXPECT_LE(texture.params.width, 512) << texture.file;
            EXPECT_LE(texture.params.height, 512) << texture.file;
        }
        // The hero and the training dummy leave here, after the budget checks, because they need
        // not share the soldier's bones.
        if (!c.soldiersClips) continue;
        ASSERT_EQ(person.bones.size(), soldier.bones.size());
        // Bones are matched by index, not looked up by name. The bind matrices come from the same
        // tool on both sides, so they are compared without a tolerance.
        for (size_t b = 0; b < person.bones.size(); ++b) {
            EXPECT_EQ(person.bones[b].name, soldier.bones[b].name);
            for (int k = 0; k < 16; ++k) EXPECT_EQ(person.bones[b].bind[k], soldier.bones[b].bind[k]) << b;
        }
    }
}

// Model-space position of a bone in a pose.
void BonePosition(const SkeletonPose& pose, int bone, float out[3]) {
    // The matrix is stored row by row with the translation in its last column, which puts x, y and
    // z at elements 3, 7 and 11.
    const float* w = pose.BoneMatrix(bone);
    out[0] = w[3];
    out[1] = w[7];
    out[2] = w[11];
}

TEST_F(ShippedModelsTest, TheEnginesPoseFollowsTheToolsForwardKinematics) {
    vqmodel::BuiltModel tool;
    ASSERT_TRUE(BuildTool("soldier", &tool));
    Model* soldier = ModelManager::GetModel(ModelManager::Get(), "models/soldier/soldier.model");
    ASSERT_TRUE(soldier->skeleton);
    float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::vector<std::string> names;
    for (const vqmodel::Clip& clip : tool.clips) names.push_back(clip.name);
    // Checks both the set and the order of the clips, before the loop turns their names into file
    // names.
    EXPECT_EQ(names, std::vector<std::string>(std::begin(kSoldierClips), std::end(kSoldierClips)));
    for (const vqmodel::Clip& clip : tool.clips) {
        SCOPED_TRACE(clip.name);
        SkeletonAnimation* animation =
            SkeletonAnimation::LoadFromFile(("models/soldier/soldier-" + clip.name + ".anim").c_str());
        ASSERT_EQ(animation->frames.size(), (size_t)clip.frames);
        // Binding has to come before the pose is animated: it ties the keys to this skeleton's
        // bones, and a key left with a negative index would have no bone to move.
        animation->BindToSkeleton(soldier->skeleton);
        for (const AnimationFrame& frame : animation->frames)
            for (const AnimationBoneKey& key : frame) ASSERT_GE(key.bone, 0);
        SkeletonPose* pose = soldier->skeleton->CreatePose();
        // Mode 0 repeats a clip and mode 1 is used for one that does not loop. The engine and the
        // tool get the same mode, so they must also agree on times past the end.
        const int mode = clip.loop ? 0 : 1;
        for (int i = 0; i < 20; ++i) {
            // Twenty even steps, shifted by 0.013 s to land between frames. With a duration of 1 s
            // at 30 frames a second the first sample is 0.013 s, or frame 0.39, so interpolation
            // is tested. For a clip shorter than 0.26 s the last sample lies beyond its end.
            const float time = animation->duration * (float)i / 20.0f + 0.013f;
            pose->ApplyAnimation(animation, mode, time);
            // BoneMatrix is read only after this call, which follows the change of pose. The
            // identity as the outer transform leaves the result in model space, where the tool's
            // PoseAt is compared with it.
            pose->UpdateTransforms(identity);
            const auto expected = vqmodel::PoseAt(tool, clip, mode, time);
            for (size_t b = 0; b < expected.size(); ++b)
                for (int k = 0; k < 16; ++k)
                    ASSERT_NEAR(pose->BoneMatrix((int)b)[k], expected[b][(size_t)k], 1e-4)
                        << "bone " << tool.bones[b].name << " at " << time;
        }
        // The pose belongs to the test and was made from the model's skeleton, so it goes before
        // the model is released.
        delete pose;
        SkeletonAnimation::Destroy(animation);
    }
    ModelManager::ReleaseModel(ModelManager::Get(), soldier);
}

TEST_F(ShippedModelsTest, TheWalkKeepsAFootOnTheFloorAndLoopsWithoutAJump) {
    Model* soldier = ModelManager::GetModel(ModelManager::Get(), "models/soldier/soldier.model");
    ASSERT_TRUE(soldier->skeleton);
    SkeletonAnimation* walk = SkeletonAnimation::LoadFromFile("models/soldier/soldier-walk-forward.anim");
    // 30 frames at 30 a second last exactly 1 s, which is what lets the loops below write times as
    // i / 120 and f / 30.
    ASSERT_EQ(walk->frames.size(), 30u);
    EXPECT_EQ(walk->frames_per_second, 30.0f);
    EXPECT_FLOAT_EQ(walk->duration, 1.0f);
    walk->BindToSkeleton(soldier->skeleton);
    SkeletonPose* pose = soldier->skeleton->CreatePose();
    float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const int left = soldier->skeleton->GetBoneIndex("foot.L"), right = soldier->skeleton->GetBoneIndex("foot.R");
    // Four samples to a frame, three of them between keys. The larger z must stay within half a
    // unit of the floor: a foot sunk through it gives too large a value, and both feet in the air
    // too small a one.
    for (int i = 0; i < 120; ++i) {
        pose->ApplyAnimation(walk, 0, i / 120.0f);
        pose->UpdateTransforms(identity);
        float l[3], r[3];
        BonePosition(*pose, left, l);
        BonePosition(*pose, right, r);
        // Down is +z: the lower foot has the larger z.
        EXPECT_NEAR(std::max(l[2], r[2]), 0.0f, 0.5f) << "at " << i / 120.0f;
    }
    // The largest move of any bone from one frame to the next; the wrap from the last frame to the
    // first is no larger than the others.
    std::vector<std::vector<float>> positions;
    // Samples fall on the frames themselves. An entry of positions holds x, y and z of the bones
    // one after another, so the bone b starts at element 3 * b.
    for (int f = 0; f < 30; ++f) {
        pose->ApplyAnimation(walk, 0, f / 30.0f);
        pose->UpdateTransforms(identity);
        std::vector<float> p;
        for (size_t b = 0; b < soldier->skeleton->bones.size(); ++b) {
            float x[3];
            BonePosition(*pose, (int)b, x);
            p.insert(p.end(), x, x + 3);
        }
        positions.push_back(p);
    }
    // Largest distance that a single bone travels between two sampled frames; it steps by 3 to
    // take one bone at a time.
    auto step = [&](int a, int b) {
        float largest = 0;
        for (size_t k = 0; k < positions[0].size(); k += 3) {
            const float d = std::hypot(positions[a][k] - positions[b][k], positions[a][k + 1] - positions[b][k + 1],
                                       positions[a][k + 2] - positions[b][k + 2]);
            largest = std::max(largest, d);
        }
        return largest;
    };
    float others = 0;
    // Covers the 29 neighbouring pairs from 0-1 to 28-29. The wrap from 29 to 0 is left out,
    // because it is what gets measured against them.
    for (int f = 0; f + 1 < 30; ++f) others = std::max(others, step(f, f + 1));
    // Without this a walk that never moves would pass the comparison of the wrap, with zero on
    // both sides.
    EXPECT_GT(others, 0.0f);
    EXPECT_LE(step(29, 0), others + 1e-4f);
    delete pose;
    SkeletonAnimation::Destroy(walk);
    ModelManager::ReleaseModel(ModelManager::Get(), soldier);
}

TEST_F(ShippedModelsTest, TurningTheTurretMovesTheMuzzleOnlyAcrossTheFloor) {
    Model* turret = ModelManager::GetModel(ModelManager::Get(), "models/turret/turret.model");
    ASSERT_TRUE(turret->skeleton);
    EXPECT_TRUE(turret->IsSkinned());
    EXPECT_TRUE(turret->HasGlowMap());
    const int bone = turret->skeleton->GetBoneIndex("turret");
    const int muzzle = turret->skeleton->GetBoneIndex("barrel_position");
    ASSERT_GE(bone, 0);
    ASSERT_GE(muzzle, 0);
    SkeletonPose* pose = turret->skeleton->CreatePose();
    float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Nothing has been applied to the new pose yet, so this gives the muzzle's place at rest,
    // which the turns are measured from.
    pose->UpdateTransforms(identity);
    float rest[3];
    BonePosition(*pose, muzzle, rest);
    for (float degrees : {30.0f, 90.0f, 180.0f, 270.0f}) {
        // A rotation quaternion takes half the angle, in radians, hence 360 rather than 180. For
        // 90 degrees half is 0.785, so the cosine in element 0 and the sine in element 2 are both
        // 0.707. The rotation is overwritten on each pass, so the turns do not add up.
        const float half = degrees * 3.14159265f / 360.0f;
        SkeletonBonePose& p = pose->bone_poses[(size_t)bone];
        // About the bone's own axis, which points up.
        p.rotation[0] = std::cos(half);
        p.rotation[1] = 0;
        p.rotation[2] = std::sin(half);
        p.rotation[3] = 0;
        pose->UpdateTransforms(identity);
        float moved[3];
        BonePosition(*pose, muzzle, moved);
        // A turn about the vertical keeps the height, while the horizontal shift of more than one
        // unit proves that the muzzle bone really follows the turret bone.
        EXPECT_NEAR(moved[2], rest[2], 1e-4) << degrees;
        EXPECT_GT(std::hypot(moved[0] - rest[0], moved[1] - rest[1]), 1.0f) << degrees;
    }
    delete pose;
    ModelManager::ReleaseModel(ModelManager::Get(), turret);
}

// A glow map is added over its surface: it lights spots and leaves the rest dark, and is opaque so
// that its material stays opaque (the last texture a material loads decides).
TEST_F(ShippedModelsTest, GlowMapsLightSpotsAndLeaveTheRestDark) {
    int maps = 0;
    for (const char* name : {"turret", "police-car", "unlock-box"}) {
        vqmodel::BuiltModel model;
        ASSERT_TRUE(BuildTool(name, &model)) << name;
        for (const vqmodel::BuiltModel::Texture& t : model.textures) {
            if (!t.params.glow) continue;
            ++maps;
            const std::vector<uint8_t> px = vqmodel::MakeTexture(t.params);
            // Brightness is judged against the strongest channel of the map's own colour, so a dim
            // colour and a strong one meet the same limits.
            const int peak = std::max({t.params.colour[0], t.params.colour[1], t.params.colour[2]});
            size_t dark = 0, bright = 0, clear = 0;
            // Pixels are four bytes, with alpha in the last. With a peak of 200 a pixel is dark
            // below 20 and bright above 100; multiplying instead of dividing avoids rounding.
            for (size_t i = 0; i < px.size(); i += 4) {
                const int top = std::max({px[i], px[i + 1], px[i + 2]});
                dark += top * 10 < peak;
                bright += top * 2 > peak;
                clear += px[i + 3] != 255;
            }
            const size_t count = px.size() / 4;
            EXPECT_EQ(clear, 0u) << t.file;
            EXPECT_GT(dark * 5, count) << t.file << ": over a fifth is dark";
            EXPECT_LT(bright * 4, count) << t.file << ": under a quarter is bright";
            // The shipped file is what the tool makes, and carries no alpha.
            EXPECT_FALSE(vqmodel::PngHasAlpha(ReadHostFile(kData + model.res_folder + "/" + t.file))) << t.file;
        }
    }
    // Guards the checks above, which are skipped for textures without the glow setting: if the
    // descriptions lost their glow maps, the loop alone would still pass.
    EXPECT_EQ(maps, 3);
}

TEST_F(ShippedModelsTest, WallsFillOneCellAndStandOnTheFloor) {
    for (const char* piece : {"pillar", "end", "straight", "corner", "tee", "cross"}) {
        Model* wall =
            ModelManager::GetModel(ModelManager::Get(), (std::string("models/walls/wall-") + piece + ".model").c_str());
        // An empty model has no bounds worth comparing, so the test stops before it looks at them.
        ASSERT_GT(wall->GetVertexCount(), 0) << piece;
        EXPECT_GE(wall->bbox_min[0], -30.0f) << piece;
        EXPECT_GE(wall->bbox_min[1], -30.0f) << piece;
        EXPECT_LE(wall->bbox_max[0], 30.0f) << piece;
        EXPECT_LE(wall->bbox_max[1], 30.0f) << piece;
        // Up is -z: a wall reaches from the floor at 0 to -100, and sideways it stays within 30
        // units of its centre, a cell of 60 by 60.
        EXPECT_FLOAT_EQ(wall->bbox_min[2], -100.0f) << piece;
        EXPECT_FLOAT_EQ(wall->bbox_max[2], 0.0f) << piece;
        ModelManager::ReleaseModel(ModelManager::Get(), wall);
    }
    Model* crate = ModelManager::GetModel(ModelManager::Get(), "models/props/crate.model");
    // 24 vertices are four corners for each of a box's six faces, not shared between faces.
    EXPECT_EQ(crate->GetVertexCount(), 24);
    EXPECT_FLOAT_EQ(crate->bbox_max[0] - crate->bbox_min[0], 40.0f);
    ModelManager::ReleaseModel(ModelManager::Get(), crate);
}

}  // namespace
