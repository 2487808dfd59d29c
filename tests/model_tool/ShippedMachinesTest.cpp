// The machines, doors, lootables and props data/base ships (with the renderer gallery's fan, water
// pool and cryocask opening clip, test data under tests/fixtures/data/base), read through the
// engine: each model reads from its container without a report and stays within the budget a
// crowded mission draws at frame rate, holds the bones its renderer turns, and its clips move the
// parts they name. The actor types of these things name their own models, whose animations bind to
// the model's bones.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "../render/RenderTestSupport.h"
#include "ModelToolTestSupport.h"
#include "render/Model.h"
#include "render/Skeleton.h"

namespace {

// Both paths start from the source tree, so the tests do not depend on the directory they are run
// from.
const std::string kData = std::string(VQ_SOURCE_DIR) + "/data/base/";
const std::string kFixtures = std::string(VQ_SOURCE_DIR) + "/tests/fixtures/data/base/";

// A model, the bones its renderer looks up by name, and its clips with a bone each clip moves.
struct Machine {
    // A path without its ending: "models/spider/spider" becomes "models/spider/spider.model" for
    // the model and, with the suffix "walk", "models/spider/spider-walk.anim" for a clip.
    const char* base;
    // An empty list only means that no bone is looked up by name. The model may still have a
    // skeleton, as the lootables with a clip do.
    std::vector<const char*> bones;
    std::vector<std::pair<const char*, const char*>> clips;  // clip file suffix, bone it moves
};

// The table is built on the first call and shared from then on. An entry with neither bones nor
// clips stands for a static model: its budget is checked, but no skeleton is asked of it.
const std::vector<Machine>& Machines() {
    static const std::vector<Machine> machines = {
        {"models/spider/spider",
         {"root", "turret"},
         {{"walk", "leg.1.L"}, {"idle", "turret"}, {"melee", "leg.1.R"}, {"death", "leg.4.L"}}},
        {"models/spideroid/spideroid",
         {"root", "turret"},
         {{"walk", "leg.2.R"}, {"idle", "turret"}, {"melee", "leg.1.L"}, {"death", "leg.3.R"}}},
        {"models/spiderbot/spiderbot",
         {"root", "turret"},
         {{"walk", "leg.3.L"}, {"idle", "turret"}, {"melee", "leg.1.L"}, {"death", "leg.2.R"}}},
        {"models/kamikaze/kamikaze", {"root", "turret"}, {{"walk", "leg.1.L"}, {"idle", "turret"}}},
        {"models/drone/drone", {"thruster.L", "thruster.R"}, {}},
        {"models/drone/companion-drone", {"thruster.L", "thruster.R"}, {}},
        {"models/wall-turret/wall-turret", {"turret"}, {{"death", "turret"}}},
        {"models/props/laser-emitter", {"turret"}, {}},
        {"models/props/fan", {"rotor"}, {{"spin", "rotor"}}},
        {"models/shooter-mine/shooter-mine", {}, {{"raise", "hatch.L"}, {"lower", "hatch.R"}}},
        {"models/shooter-mine/mine-gun", {"turret"}, {}},
        {"models/spawn-hatch/spawn-hatch", {}, {{"open", "shutter.L"}, {"close", "shutter.R"}}},
        {"models/cryocask/cryocask", {}, {{"wake", "door"}}},
        {"models/bird/bird", {}, {{"flap", "wing.L"}, {"peck", "neck"}}},
        {"models/lootables/supply-box", {}, {{"open", "lid"}}},
        {"models/lootables/premium-box", {}, {{"open", "lid"}}},
        {"models/lootables/hacker-box", {}, {{"open", "lid"}}},
        {"models/lootables/cash-machine", {}, {{"open", "tray"}}},
        {"models/lootables/autodoc", {}, {{"open", "canopy"}}},
        {"models/lootables/upgrade-station", {}, {{"open", "cover"}}},
        {"models/doors/door-plain", {}, {}},
        {"models/doors/door-sealed", {}, {}},
        {"models/doors/door-blue", {}, {}},
        {"models/doors/door-red", {}, {}},
        {"models/doors/door-unlit", {}, {}},
        {"models/doors/doorframe", {}, {}},
        {"models/walls/broken-wall", {}, {}},
    };
    return machines;
}

// Names under models/props/. These models go through the reading and budget test alone, so a prop
// that has a bone to turn or a clip to play belongs in Machines() instead.
const char* const kProps[] = {
    "barrel",     "terminal",     "console",       "bomb",        "power-cell",   "table-round",   "biotank",
    "data-core",  "medikit",      "credit-chip",   "credit-box",  "credit-crate", "keycard-blue",  "keycard-red",
    "cargo-unit", "display-case", "hologram",      "mine",        "monitor",      "spinner-plane", "water-pool",
    "c4-charge",  "booster-blue", "booster-green", "booster-red", "story-device", "collectible",   "pistol-pickup"};

// Width and height of a PNG from its header; 0 when the bytes are not one.
void PngSize(const std::string& bytes, uint32_t* width, uint32_t* height) {
    *width = *height = 0;
    // The letters PNG follow one leading byte of the 8-byte signature. The first chunk's length
    // and type take bytes 8 to 15, so the width is at 16 and the height at 20, and 24 bytes are
    // enough for both.
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return;
    // PNG numbers are big-endian: 00 00 02 00 is 512. Each byte goes through uint8_t first,
    // because a plain char of 0x80 or more may be negative and would fill the upper bits with
    // ones.
    auto be = [&](size_t at) {
        return (uint32_t)(uint8_t)bytes[at] << 24 | (uint32_t)(uint8_t)bytes[at + 1] << 16 |
               (uint32_t)(uint8_t)bytes[at + 2] << 8 | (uint32_t)(uint8_t)bytes[at + 3];
    };
    *width = be(16);
    *height = be(20);
}

// Gives each test one directory, root, in which the shipped models and the fixture models lie
// together, so the engine finds both under the same "models/..." paths.
class ShippedMachinesTest : public RenderFiles {
protected:
    void SetUp() override {
        // The base class goes first, because the copies below go under its root.
        RenderFiles::SetUp();
        std::filesystem::copy(kData + "models", root + "/models", std::filesystem::copy_options::recursive);
        // This merges into the tree copied just before. Without an overwrite option
        // std::filesystem::copy throws when a target file already exists, so a fixture must not
        // have the same path as a shipped file.
        std::filesystem::copy(kFixtures + "models", root + "/models", std::filesystem::copy_options::recursive);
        // The first model read creates the manager's mutex and the material tags: nothing about the
        // files.
        ModelManager::ReleaseModel(ModelManager::Get(),
                                   ModelManager::GetModel(ModelManager::Get(), "models/props/crate.model"));
    }

    // Every model of the table and every static prop, by base name.
    static std::vector<std::string> AllBases() {
        // Machines come first, then the props with their directory put in front, so both kinds
        // have the same form and ".model" can be added to either.
        std::vector<std::string> out;
        for (const Machine& m : Machines()) out.push_back(m.base);
        for (const char* p : kProps) out.push_back(std::string("models/props/") + p);
        return out;
    }
};

// The budget: 3,000 triangles a model, textures of at most 512 x 512.
TEST_F(ShippedMachinesTest, EachReadsCleanlyAndStaysWithinTheBudget) {
    for (const std::string& base : AllBases()) {
        SCOPED_TRACE(base);
        // A new capture for each model, so a report counts against the model named in the trace.
        // What the very first read logs has already been caused in SetUp.
        LogCapture capture;
        Model* model = ModelManager::GetModel(ModelManager::Get(), (base + ".model").c_str());
        // The vertex count is tested first, since a model without geometry would pass every upper
        // limit below.
        ASSERT_GT(model->GetVertexCount(), 0);
        int triangles = 0;
        // Three indices make a triangle, and the budget is for all surfaces of a model together,
        // not for each one.
        for (const ModelSurface* s : model->surfaces) triangles += s->index_count / 3;
        EXPECT_LE(triangles, 3000);
        // Nothing under the floor (up is -z), and no larger than a few cells.
        EXPECT_LE(model->bbox_max[2], 0.5f);
        // The size is measured on each axis separately, so a long thin model is held to the same
        // 200 units as a wide one.
        for (int k = 0; k < 3; ++k) EXPECT_LE(model->bbox_max[k] - model->bbox_min[k], 200.0f) << k;
        // Timing lines are filtered out and any other line fails the test. Comparing with an empty
        // list makes gtest print the lines that were reported.
        EXPECT_EQ(ModelReports(capture.All()), std::vector<std::string>());
        ModelManager::ReleaseModel(ModelManager::Get(), model);
    }
    // The textures beside the models.
    int textures = 0;
    // The scan covers the copied tree, so it takes in the textures of the fixtures as well as the
    // shipped ones.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root + "/models")) {
        if (entry.path().extension() != ".png") continue;
        uint32_t w, h;
        PngSize(ReadHostFile(entry.path().string()), &w, &h);
        // PngSize gives 0 for bytes that are not a PNG, so this line also catches an unreadable or
        // wrongly named file.
        EXPECT_GT(w, 0u) << entry.path();
        EXPECT_LE(w, 512u) << entry.path();
        EXPECT_LE(h, 512u) << entry.path();
        ++textures;
    }
    // Without a lower limit the loop would pass when it found no textures at all.
    EXPECT_GT(textures, 50);
}

// The bones the renderers turn by name are there, and every clip moves the part it is for.
TEST_F(ShippedMachinesTest, TheRenderersBonesAreThereAndEachClipMovesItsPart) {
    // With the identity as the outer transform, the bone matrices hold nothing but the pose
    // itself.
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (const Machine& m : Machines()) {
        SCOPED_TRACE(m.base);
        Model* model = ModelManager::GetModel(ModelManager::Get(), (std::string(m.base) + ".model").c_str());
        // Static models end here, before the checks that need a skeleton. The model is released on
        // this path too.
        if (m.bones.empty() && m.clips.empty()) {
            ModelManager::ReleaseModel(ModelManager::Get(), model);
            continue;
        }
        ASSERT_TRUE(model->skeleton);
        EXPECT_TRUE(model->IsSkinned());
        // GetBoneIndex gives a negative number for a name the skeleton does not have.
        for (const char* bone : m.bones) EXPECT_GE(model->skeleton->GetBoneIndex(bone), 0) << bone;
        for (const auto& clip : m.clips) {
            SCOPED_TRACE(clip.first);
            const std::string file = std::string(m.base) + "-" + clip.first + ".anim";
            SkeletonAnimation* animation = SkeletonAnimation::LoadFromFile(file.c_str());
            ASSERT_TRUE(animation);
            ASSERT_GT(animation->duration, 0.0f);
            // Binding fills in the bone index of each key by matching names, so it has to come
            // before the check below and before the pose is used. A key still below zero names a
            // bone that this model lacks.
            animation->BindToSkeleton(model->skeleton);
            for (const AnimationFrame& frame : animation->frames)
                for (const AnimationBoneKey& key : frame) ASSERT_GE(key.bone, 0);
            const int bone = model->skeleton->GetBoneIndex(clip.second);
            ASSERT_GE(bone, 0) << clip.second;
            SkeletonPose* pose = model->skeleton->CreatePose();
            // The bone's matrix at the start and at quarters of the clip.
            std::vector<std::vector<float>> matrices;
            // Several moments are sampled because a swinging part may pass through its starting
            // position halfway through the clip, and one sample there would show no movement. The
            // first sample, at 0, is the one the others are compared with.
            for (float at : {0.0f, 0.25f, 0.5f, 0.75f}) {
                pose->ApplyAnimation(animation, 1, animation->duration * at);
                // The animation changes the pose, and this call turns it into the matrices that
                // BoneMatrix reads, so the order of the three calls matters.
                pose->UpdateTransforms(identity);
                const float* w = pose->BoneMatrix(bone);
                // The 16 floats are copied out, because the next round animates the same pose
                // object again.
                matrices.emplace_back(w, w + 16);
            }
            float largest = 0.0f;
            for (size_t i = 1; i < matrices.size(); ++i)
                for (int k = 0; k < 16; ++k) {
                    // Rotations count as far as they move a point 10 units along the axis.
                    const float scale = k % 4 == 3 ? 1.0f : 10.0f;
                    // In row order the fourth column, where k % 4 is 3, holds the position and
                    // counts as it is, in units. The other entries are parts of directions and are
                    // multiplied by 10.
                    largest = std::max(largest, scale * std::fabs(matrices[i][(size_t)k] - matrices[0][(size_t)k]));
                }
            // For a bone whose axes start along the model's, a turn of 20 degrees changes an entry
            // by sin 20 = 0.34, which counts as 3.4 and passes. A turn of 10 degrees gives 1.7 and
            // does not. A pure shift has to be more than 2 units.
            EXPECT_GT(largest, 2.0f) << clip.second << " does not move";
            // The pose and the animation belong to this loop, and both go before the model whose
            // skeleton they were made for or bound to is released.
            delete pose;
            SkeletonAnimation::Destroy(animation);
        }
        ModelManager::ReleaseModel(ModelManager::Get(), model);
    }
}

// The actor types of machines, doors, lootables and props name a model of their own (no stand-in
// crate, turret or built-in box), and their animations are that model's.
TEST_F(ShippedMachinesTest, TheActorTypesNameTheirOwnModelsAndAnimations) {
    // These are file names under data/base/actors without ".xml", and they need not match the
    // model names: the actor is "booster_blue", while the prop is "booster-blue".
    const char* const actors[] = {"spider",
                                  "spideroid",
                                  "spiderbot",
                                  "companion-spider",
                                  "kamikaze",
                                  "attack-drone",
                                  "companion-drone",
                                  "enemy-wall-turret",
                                  "door-sliding",
                                  "door-sliding-destructible",
                                  "door-sealed",
                                  "door-blue",
                                  "door-red",
                                  "door-unlit",
                                  "doorframe-concrete",
                                  "box-closed",
                                  "premium-box",
                                  "hacker-box",
                                  "cash-machine",
                                  "autodoc",
                                  "upgrade-station",
                                  "barrel-explosive",
                                  "terminal",
                                  "console",
                                  "bomb",
                                  "power-cell",
                                  "table-round",
                                  "biotank",
                                  "data-core",
                                  "medikit",
                                  "credit-chip",
                                  "credit-box",
                                  "credit-crate",
                                  "key-blue",
                                  "key-red",
                                  "uld-closed",
                                  "cryocask",
                                  "display-case",
                                  "hologram",
                                  "enemy-mine",
                                  "ability-mine",
                                  "ability-c4",
                                  "monitor",
                                  "spinner-plane",
                                  "hack-terminal",
                                  "wall-broken-inner",
                                  "pickup-rifle",
                                  "bird",
                                  "shooter-mine",
                                  "mine-shooter",
                                  "booster_blue",
                                  "booster_green",
                                  "booster_red",
                                  "story-device",
                                  "collectible-item",
                                  "pickup-pistol",
                                  "wall-hatch",
                                  "laser-barrier"};
    // Finds the attributes that name a model or animations: the first group is the attribute's
    // name, the second its value. The space in front makes the name match from its beginning, so
    // an attribute that merely ends in "model" is passed over, while any prefix of small letters
    // and underscores is allowed before "animation" or "animations".
    const std::regex attribute("\\s(model_idle|model|[a-z_]*animations?)=\"([^\"]*)\"");
    for (const char* name : actors) {
        SCOPED_TRACE(name);
        const std::string text = ReadHostFile(kData + "actors/" + name + ".xml");
        // ReadHostFile gives an empty string for a file it cannot read, so an actor whose file is
        // missing stops here.
        ASSERT_FALSE(text.empty());
        std::string model;
        std::vector<std::string> animations;
        for (std::sregex_iterator it(text.begin(), text.end(), attribute), end; it != end; ++it) {
            const std::string key = (*it)[1], value = (*it)[2];
            if (key == "model_idle" || key == "model") {
                // When a file has several such attributes, the last one in the text is the one
                // checked.
                model = value;
            } else {
                // An animation attribute may hold a list: "a.anim,b.anim" gives two entries. Empty
                // pieces, as between two commas, are dropped, but spaces around a name are kept as
                // part of it.
                std::stringstream list(value);
                std::string item;
                while (std::getline(list, item, ','))
                    if (!item.empty()) animations.push_back(item);
            }
        }
        ASSERT_FALSE(model.empty());
        // The slash and the dot matter: "models/props/credit-crate.model" has a hyphen before
        // "crate" and is allowed.
        EXPECT_EQ(model.find("/crate."), std::string::npos) << model;
        // "models/wall-turret/wall-turret.model" does not match either, since "wall-" stands
        // between the slash and the second "turret".
        EXPECT_EQ(model.find("turret/turret"), std::string::npos) << model;
        EXPECT_NE(model.find("models/"), std::string::npos) << model;
        Model* m = ModelManager::GetModel(ModelManager::Get(), model.c_str());
        ASSERT_GT(m->GetVertexCount(), 0) << model;
        for (const std::string& a : animations) {
            // This looks in the shipped data itself. The engine reads from the merged tree, where
            // a clip that exists only as a fixture would load as well.
            EXPECT_TRUE(std::filesystem::exists(kData + a)) << a;
            SkeletonAnimation* animation = SkeletonAnimation::LoadFromFile(a.c_str());
            // An actor that lists animations must have a model with a skeleton, or there would be
            // nothing to bind them to.
            ASSERT_TRUE(animation && m->skeleton) << a;
            animation->BindToSkeleton(m->skeleton);
            // After binding, each key of each frame must have found its bone, which shows that the
            // clip was made for this model's skeleton and not for another with different bone
            // names.
            for (const AnimationFrame& frame : animation->frames)
                for (const AnimationBoneKey& key : frame) ASSERT_GE(key.bone, 0) << a;
            SkeletonAnimation::Destroy(animation);
        }
        // Released only after the last animation has been bound to its skeleton and destroyed.
        ModelManager::ReleaseModel(ModelManager::Get(), m);
    }
}

}  // namespace
