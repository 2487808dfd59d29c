// Descriptions: what the builder refuses (with the line), and the clean-up it does so that the
// engine finds nothing to change: welding, degenerate triangles, weights, keys relative to the bind.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "ModelToolTestSupport.h"

namespace {

// Tests join array strings like this one, wrap them with Description and build the result, then
// compare either the built model or the exact error text. The string spans three lines of XML, and
// the expected error lines count on that, so adding or removing a line break here shifts them.
const char kMaterial[] = " <array id=\"MATERIALS\">\n  <node id=\"m\" texture=\"flat\" size=\"4\" />\n </array>\n";
// The part needs material "m" from kMaterial. Used without it, the string serves as the case of an
// unknown material.
const char kBox[] = " <array id=\"PARTS\">\n  <node id=\"a\" shape=\"box\" material=\"m\" />\n </array>\n";

// The caller passes whole node lines, each ending in a line break, so that the closing tag gets
// its own line and the lines after it can be counted.
std::string Bones(const std::string& nodes) { return " <array id=\"SKELETON\" name=\"s\">\n" + nodes + " </array>\n"; }

// Repeats the pattern with each # replaced by the part's number, so "p#" gives p0, p1 and so on. A
// pattern without # would give all the parts the same id.
std::string ManyParts(int count, const std::string& each) {
    std::string parts = " <array id=\"PARTS\">\n";
    for (int i = 0; i < count; ++i) {
        std::string p = each;
        // The search starts again from the front after each replacement. It ends because the
        // digits put in contain no #.
        for (size_t at; (at = p.find("#")) != std::string::npos;) p.replace(at, 1, std::to_string(i));
        parts += p;
    }
    return parts + " </array>\n";
}

TEST(ModelSourceTest, BadDescriptionsAreRefusedWithTheirLine) {
    // Head at the origin and tail along +y is the identity bind the builder demands of a root
    // bone, so rows that use this string fail for their own reason and not for the root.
    const std::string root = "  <node id=\"root\" head=\"0,0,0\" tail=\"0,1,0\" />\n";
    std::string manyMaterials = " <array id=\"MATERIALS\">\n";
    for (int i = 0; i < 9; ++i) manyMaterials += "  <node id=\"m" + std::to_string(i) + "\" texture=\"flat\" />\n";
    manyMaterials += " </array>\n";
    std::string manyBones;
    for (int i = 1; i < 33; ++i)
        manyBones += "  <node id=\"b" + std::to_string(i) + "\" parent=\"root\" head=\"0,0,0\" tail=\"1,0,0\" />\n";
    const struct Row {
        std::string arrays;
        const char* message;
    } rows[] = {
        {std::string(kMaterial) +
             " <array id=\"PARTS\">\n  <node id=\"a\" shape=\"box\" colour=\"1\" material=\"m\" />\n"
             " </array>\n",
         "art/t.xml:10: unknown keyword 'colour'"},
        {std::string(kMaterial) + kBox + " <array id=\"LIGHTS\">\n </array>\n",
         "art/t.xml:12: unknown keyword 'LIGHTS' (an array the description does not have)"},
        {std::string(kMaterial) +
             " <array id=\"PARTS\">\n  <node id=\"a\" shape=\"box\" size=\"nan,1,1\" material=\"m\" />\n"
             " </array>\n",
         "art/t.xml:10: size 'nan,1,1' is not a finite number"},
        {std::string(kMaterial) + kBox +
             Bones(root + "  <node id=\"arm\" parent=\"body\" head=\"0,0,0\" tail=\"1,0,0\" />\n"),
         "art/t.xml:14: unknown parent 'body'"},
        {std::string(kMaterial) + kBox +
             Bones(root + "  <node id=\"a\" parent=\"b\" head=\"0,0,0\" tail=\"1,0,0\" />\n"
                          "  <node id=\"b\" parent=\"a\" head=\"0,0,0\" tail=\"1,0,0\" />\n"),
         "art/t.xml:14: bone cycle: a -> b -> a"},
        {std::string(kMaterial) + kBox +
             Bones(root + "  <node id=\"a\" parent=\"b\" head=\"0,0,0\" tail=\"1,0,0\" />\n"
                          "  <node id=\"b\" parent=\"root\" head=\"0,0,0\" tail=\"1,0,0\" />\n"),
         "art/t.xml:14: bone 'a' comes before its parent 'b'"},
        {std::string(kMaterial) + kBox + Bones(root) +
             " <array id=\"SKINNING\">\n  <node id=\"a\" bone=\"arm\" />\n </array>\n",
         "art/t.xml:16: weights on a missing bone 'arm'"},
        {std::string(kMaterial) + kBox + Bones(root) +
             " <array id=\"CLIPS\">\n  <node id=\"grow\" frames=\"2\" />\n </array>\n"
             " <array id=\"CLIP_grow\">\n  <node bone=\"root\" t=\"0\" scale=\"1,2,1\" />\n </array>\n",
         "art/t.xml:19: a non-uniform scale key (the engine scales bones uniformly)"},
        {std::string(kMaterial) + kBox + Bones(root + manyBones),
         "art/t.xml:45: more than 32 bones (the engine skins with 32)"},
        {std::string(kMaterial) + kBox + Bones("  <node id=\"root\" head=\"0,0,-5\" tail=\"0,1,-5\" />\n"),
         "art/t.xml:13: the root bone's bind is not identity (head at the origin, tail along +y)"},
        {std::string(kMaterial) + kBox + Bones("  <node id=\"root\" head=\"0,0,0\" tail=\"1,0,0\" />\n"),
         "art/t.xml:13: the root bone's bind is not identity (head at the origin, tail along +y)"},
        {manyMaterials + ManyParts(9, "  <node id=\"p#\" shape=\"box\" material=\"m#\" />\n"),
         "art/t.xml:26: more than 8 surfaces"},
        {std::string(kBox), "art/t.xml:7: part 'a' uses the unknown material 'm'"},
        {" <array id=\"PARTS\">\n  <node id=\"a\" shape=\"box\" />\n </array>\n",
         "art/t.xml:7: part 'a' has no material"},
        {" <array id=\"MATERIALS\">\n  <node id=\"m\" glow=\"glows\" />\n </array>\n" + std::string(kBox),
         "art/t.xml:7: material 'm' has no diffuse texture (texture or png)"},
        {std::string(kMaterial) +
             ManyParts(2, "  <node id=\"p#\" shape=\"capsule\" segments=\"256\" at=\"#,0,0\" material=\"m\" />\n"),
         "art/t.xml:10: surface 'm' has 66302 vertices, more than 65534"},
        {std::string(kMaterial) + kBox + Bones(root) +
             " <array id=\"CLIPS\">\n  <node id=\"c\" frames=\"2000000000\" />\n </array>\n",
         "art/t.xml:16: frames 2000000000 is outside 1..10000"},
        {std::string(kMaterial) +
             " <array id=\"PARTS\">\n  <node id=\"a\" shape=\"cylinder\" segments=\"200000\" material=\"m\" />\n"
             " </array>\n",
         "art/t.xml:10: segments 200000 is outside 1..256"},
        {std::string(kMaterial) +
             " <array id=\"PARTS\">\n  <node id=\"a\" shape=\"cone\" material=\"m\" />\n </array>\n",
         "art/t.xml:10: unknown shape 'cone'"},
    };
    // Every row gets a fresh model and error, so nothing from one refusal can show up in the next.
    // The checks are EXPECT, so one wrong row does not hide the rest.
    for (const Row& row : rows) {
        vqmodel::BuiltModel model;
        vqmodel::Error error;
        EXPECT_FALSE(Build(Description(row.arrays), &model, &error)) << row.message;
        // Text() holds the path and line as well as the message, so a right message at the wrong
        // line fails too.
        EXPECT_EQ(error.Text(), row.message);
    }
}

TEST(ModelSourceTest, CoincidentCornersAreWeldedAndFlatTrianglesDropped) {
    // Two boxes in one place: the second one's corners are the first one's.
    vqmodel::BuiltModel model;
    vqmodel::Error error;
    // No position is given for either part, so p0 and p1 lie exactly on each other, and their
    // shared material puts them in one surface.
    ASSERT_TRUE(
        Build(Description(std::string(kMaterial) + ManyParts(2, "  <node id=\"p#\" shape=\"box\" material=\"m\" />\n")),
              &model, &error))
        << error.Text();
    ASSERT_EQ(model.surfaces.size(), 1u);
    // A box has 6 faces of 4 corners, 24 in all, since corners of different faces are not merged.
    // The second box adds none.
    EXPECT_EQ(model.surfaces[0].mesh.vertices.size(), 24u);
    // Both boxes keep their triangles: 2 boxes of 12 triangles with 3 indices each make 72.
    // Welding shares vertices but does not remove a triangle that repeats another.
    EXPECT_EQ(model.surfaces[0].mesh.indices.size(), 72u);
    // A box thinned to a line has no triangle left.
    EXPECT_FALSE(
        Build(Description(std::string(kMaterial) +
                          " <array id=\"PARTS\">\n  <node id=\"a\" shape=\"box\" size=\"1e-9,1e-9,1\" material=\"m\" "
                          "/>\n </array>\n"),
              &model, &error));
    EXPECT_EQ(error.message, "surface 'm' has no triangle left");
}

TEST(ModelSourceTest, WeightsAreAtMostFourNoneSmallAndSumToOne) {
    // A plank across the joint of a two-bone chain: vertices near the joint share their weight.
    const std::string text = Description(
        std::string(kMaterial) +
        Bones("  <node id=\"root\" head=\"0,0,0\" tail=\"0,1,0\" />\n"
              "  <node id=\"upper\" parent=\"root\" head=\"0,0,-10\" tail=\"0,0,-20\" />\n"
              "  <node id=\"lower\" parent=\"upper\" head=\"0,0,-20\" tail=\"0,0,-30\" />\n") +
        " <array id=\"PARTS\">\n  <node id=\"a\" shape=\"plank\" size=\"2,2,20\" segments=\"20\" at=\"0,0,-20\" "
        "material=\"m\" />\n </array>\n"
        " <array id=\"SKINNING\">\n  <node id=\"a\" bone=\"lower\" blend=\"8\" />\n </array>\n");
    vqmodel::BuiltModel model;
    vqmodel::Error error;
    ASSERT_TRUE(Build(text, &model, &error)) << error.Text();
    // Counts the vertices with more than one bone. Without the check on it after the loop, a model
    // in which no weight is shared would pass the test.
    int shared = 0;
    for (const vqmodel::Vertex& v : model.surfaces[0].mesh.vertices) {
        // These two are ASSERT because weight_count bounds the reads from the weight array below.
        // Zero is wrong here as well, since that is how a vertex of a rigid model looks.
        ASSERT_GE(v.weight_count, 1);
        ASSERT_LE(v.weight_count, 4);
        double sum = 0;
        for (int k = 0; k < v.weight_count; ++k) {
            EXPECT_GE(v.weight[k], vqmodel::kMinWeight);
            sum += v.weight[k];
        }
        EXPECT_NEAR(sum, 1.0, 1e-6);
        shared += v.weight_count > 1;
        // Past the joint along the lower bone (toward -z) the lower bone leads; before it the upper one.
        if (v.weight_count == 2) {
            // Bone 0 is the root, 1 is upper and 2 is lower, and the first entry must be the
            // leading one. A vertex at z -23 expects bone 2 and one at -17 bone 1. At exactly -20
            // the comparison is false, so bone 1 is expected there.
            EXPECT_EQ(v.bone[0], v.p[2] < -20.0f ? 2 : 1) << v.p[2];
        }
    }
    EXPECT_GT(shared, 0);
}

// The description has bones but no SKINNING array, so no part is tied to anything but the root.
// The muzzle bone must stay in the model although no vertex uses it, while every vertex carries no
// weights at all.
TEST(ModelSourceTest, OnlyTheRootAtFullWeightMakesARigidModel) {
    vqmodel::BuiltModel model;
    vqmodel::Error error;
    ASSERT_TRUE(Build(Description(std::string(kMaterial) + kBox +
                                  Bones("  <node id=\"root\" head=\"0,0,0\" tail=\"0,1,0\" />\n"
                                        "  <node id=\"muzzle\" parent=\"root\" head=\"5,0,0\" tail=\"6,0,0\" />\n")),
                      &model, &error))
        << error.Text();
    EXPECT_EQ(model.bones.size(), 2u);
    for (const vqmodel::Vertex& v : model.surfaces[0].mesh.vertices) EXPECT_EQ(v.weight_count, 0);
}

TEST(ModelSourceTest, KeysAreTheBonesMotionRelativeToItsBind) {
    // A bone bent down the model: its keys are its own turn, whatever its bind frame is.
    const std::string text = Description(
        std::string(kMaterial) + kBox +
        Bones("  <node id=\"root\" head=\"0,0,0\" tail=\"0,1,0\" />\n"
              "  <node id=\"arm\" parent=\"root\" head=\"3,4,-5\" tail=\"3,4,-15\" />\n"
              "  <node id=\"hand\" parent=\"arm\" head=\"3,4,-15\" tail=\"8,4,-15\" />\n") +
        " <array id=\"CLIPS\">\n  <node id=\"c\" fps=\"2\" frames=\"3\" loop=\"1\" />\n </array>\n"
        " <array id=\"CLIP_c\">\n  <node bone=\"arm\" t=\"0\" />\n  <node bone=\"arm\" t=\"0.5\" rotate=\"0,60,0\" "
        "move=\"1,2,3\" />\n  <node bone=\"hand\" t=\"0\" scale=\"2\" />\n </array>\n");
    vqmodel::BuiltModel model;
    vqmodel::Error error;
    ASSERT_TRUE(Build(text, &model, &error)) << error.Text();
    const vqmodel::Clip& clip = model.clips[0];
    // At 2 frames a second, the three frames lie at 0, 0.5 and 1 second, so the key at t 0.5 is
    // frame 1.
    ASSERT_EQ(clip.keys.size(), 3u);  // a loop: frame 0 is not repeated at the end
    // Keys are indexed by frame, then by bone in skeleton order: root 0, arm 1, hand 2. The arm's
    // first key gives no motion, so it must be the identity even though the arm's bind is turned
    // and moved away from the origin.
    const vqmodel::Key& bind = clip.keys[0][1];
    EXPECT_EQ(bind.q[0], 1.0f);
    EXPECT_EQ(bind.t[0], 0.0f);
    EXPECT_EQ(bind.s, 1.0f);
    const vqmodel::Key& turned = clip.keys[1][1];
    // Quaternions are stored with w first and hold half the angle: 60 degrees about y gives w =
    // cos 30 = 0.866 and y = sin 30 = 0.5, which is q[2].
    EXPECT_NEAR(turned.q[0], std::cos(30 * M_PI / 180), 1e-6);
    EXPECT_NEAR(turned.q[2], std::sin(30 * M_PI / 180), 1e-6);
    // The move must come out as written, 1,2,3, and not be mixed with the arm's bind position of
    // 3,4,-5.
    EXPECT_NEAR(turned.t[0], 1.0f, 1e-5);
    EXPECT_NEAR(turned.t[1], 2.0f, 1e-5);
    EXPECT_NEAR(turned.t[2], 3.0f, 1e-5);
    EXPECT_NEAR(clip.keys[0][2].s, 2.0f, 1e-6);
    // Applied the engine's way, the hand's head sits at the arm's moved tail.
    const auto w = vqmodel::PoseAt(model, clip, 0, 0.5f);
    const auto still = vqmodel::PoseAt(model, clip, 0, 0.0f);
    // With the arm's first key the identity, its posed matrix has to equal the bind matrix in all
    // 16 values.
    for (int k = 0; k < 16; ++k) EXPECT_NEAR(still[1][(size_t)k], model.bones[1].bind[k], 1e-5);
    // Turning about its own y (along the bone) leaves the tail where the moved head puts it.
    const float* arm = w[1].data();
    const float* hand = w[2].data();
    // Matrices are stored by rows: elements 3, 7 and 11 are the position, and 1, 5 and 9 the y
    // axis, which runs along the bone. The arm reaches from z -5 to -15, so its tail is 10 units
    // along that axis. The hand's own scale of 2 does not move its head.
    EXPECT_NEAR(hand[3], arm[3] + arm[1] * 10, 1e-4);
    EXPECT_NEAR(hand[7], arm[7] + arm[5] * 10, 1e-4);
    EXPECT_NEAR(hand[11], arm[11] + arm[9] * 10, 1e-4);
}

}  // namespace

namespace {

// The centres of a mesh's triangles, in triangle order.
std::vector<float> Centroids(const vqmodel::Mesh& mesh) {
    // The sums are not divided by three, so each entry is three times the centre. That is enough
    // here, as the lists are only compared with each other. Positions are used instead of indices
    // because welding may renumber the vertices.
    std::vector<float> out;
    // The t + 2 bound leaves out an incomplete last triangle and also makes an empty mesh give an
    // empty list.
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3)
        for (int k = 0; k < 3; ++k)
            out.push_back(mesh.vertices[mesh.indices[t]].p[k] + mesh.vertices[mesh.indices[t + 1]].p[k] +
                          mesh.vertices[mesh.indices[t + 2]].p[k]);
    return out;
}

TEST(ModelSourceTest, APngMaterialIsCopiedBesideTheModelAndItsAlphaKeepsTheTriangleOrder) {
    const std::string folder = testing::TempDir() + "vqmodel-png/";
    std::filesystem::create_directories(folder);
    // Only the header matters to the builder: colour type 6 (RGBA) at byte 25.
    std::string png = std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0", 29);
    // The eight zero bytes stand where the header's checksum and the next chunk's length belong.
    // The explicit length of 29 in the line above is needed because the bytes contain zeros, at
    // which a plain literal would be cut off: 8 of signature, 4 of length, 4 of type and 13 of
    // header data.
    png += std::string(8, '\0') + "IDAT";
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the builder reads it.
    std::ofstream(folder + "skin.png", std::ios::binary) << png;
    const std::string text = Description(
        " <array id=\"MATERIALS\">\n  <node id=\"m\" png=\"skin.png\" />\n </array>\n"
        " <array id=\"PARTS\">\n  <node id=\"a\" shape=\"capsule\" segments=\"8\" material=\"m\" />\n </array>\n");
    vqmodel::BuiltModel model;
    vqmodel::Error error;
    // The description comes from memory and t.xml is never written. Its path is still needed: the
    // folder is where skin.png is looked up, and the name gives the "models/t/" in the result.
    ASSERT_TRUE(vqmodel::BuildFromSource(text.data(), text.size(), folder + "t.xml", &model, &error)) << error.Text();
    EXPECT_EQ(model.materials[0].diffuse, "models/t/skin.png");
    EXPECT_TRUE(model.materials[0].transparent);
    EXPECT_EQ(model.copied_files, std::vector<std::string>{"skin.png"});
    // Transparent surfaces keep the order they were built in: the first triangle is the cap's.
    vqmodel::ShapeParams capsule;
    capsule.kind = vqmodel::ShapeKind::kCapsule;
    capsule.segments = 8;
    // Kind and segments must match the part in the description, and the rest stays at its defaults
    // there as well, so this is the order the shape had before the builder worked on it.
    const std::vector<float> built = Centroids(vqmodel::MakeShape(capsule));
    EXPECT_EQ(Centroids(model.surfaces[0].mesh), built);
    // Without alpha the same surface is ordered nearest the point below the model first.
    png[25] = 2;
    std::ofstream(folder + "skin.png", std::ios::binary) << png;
    ASSERT_TRUE(vqmodel::BuildFromSource(text.data(), text.size(), folder + "t.xml", &model, &error)) << error.Text();
    EXPECT_FALSE(model.materials[0].transparent);
    EXPECT_NE(Centroids(model.surfaces[0].mesh), built);
    // Puts "../" before the file name; 8 is the length of "skin.png". No such picture is written
    // to the parent folder, and the expected message shows that the path is refused before the
    // file is looked for.
    const std::string outside =
        text.substr(0, text.find("skin.png")) + "../skin.png" + text.substr(text.find("skin.png") + 8);
    EXPECT_FALSE(vqmodel::BuildFromSource(outside.data(), outside.size(), folder + "t.xml", &model, &error));
    EXPECT_EQ(error.message, "file '../skin.png' is not inside the description's folder");
}

// Pictures a material names: missing, empty or far too big are refused at the material's line.
TEST(ModelSourceTest, BadPicturesAreRefusedWithTheMaterialsLine) {
    const std::string folder = testing::TempDir() + "vqmodel-bad-png/";
    std::filesystem::create_directories(folder);
    // Makes the start of a PNG of the given size, with no pixel data. Width and height are written
    // highest byte first, as PNG stores them: 20000 becomes 00 00 4E 20.
    auto header = [](uint32_t w, uint32_t h) {
        std::string png = std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
        for (uint32_t v : {w, h})
            for (int k = 3; k >= 0; --k) png += (char)(v >> (8 * k) & 0xFF);
        // The five bytes are a depth of 8, colour type 2 and three zeros for compression, filter
        // and interlace. Zeros for the checksum and the next length follow.
        return png + std::string("\x08\x02\0\0\0", 5) + std::string(8, '\0') + "IDAT";
    };
    // This size is below the smallest allowed side of 1, and the next one, 20000, is above the
    // largest of 4096.
    std::ofstream(folder + "empty.png", std::ios::binary) << header(0, 0);
    std::ofstream(folder + "huge.png", std::ios::binary) << header(20000, 20000);
    std::ofstream(folder + "text.png", std::ios::binary) << "not a picture at all, but long enough to look";
    // message is a std::string here because the row for the missing file has the temporary folder
    // inside its text. That folder is known only when the test runs.
    const struct Row {
        const char* png;
        std::string message;
    } rows[] = {
        {"missing.png", "t.xml:7: cannot read '" + folder + "missing.png'"},
        {"empty.png", "t.xml:7: png 'empty.png' is 0x0; a texture is 1..4096 pixels on a side"},
        {"huge.png", "t.xml:7: png 'huge.png' is 20000x20000; a texture is 1..4096 pixels on a side"},
        {"text.png", "t.xml:7: png 'text.png' is not a PNG picture"},
    };
    for (const Row& row : rows) {
        const std::string text = Description(" <array id=\"MATERIALS\">\n  <node id=\"m\" png=\"" +
                                             std::string(row.png) + "\" />\n </array>\n" + kBox);
        vqmodel::BuiltModel model;
        vqmodel::Error error;
        EXPECT_FALSE(vqmodel::BuildFromSource(text.data(), text.size(), folder + "t.xml", &model, &error)) << row.png;
        // The error starts with the description's full path, so the folder goes in front of every
        // message. The row for the missing file thus contains it twice.
        EXPECT_EQ(error.Text(), folder + row.message);
    }
}

// The walk has a gait, a stride and a cycle and no CLIP_ array of its own, while idle has an empty
// one. Both must still get an animation key. Hyphens in a clip's name become underscores in the
// key but stay in the file name.
TEST(ModelSourceTest, TheActorKeysNameTheClipsAndTheWalksPlaybackSpeed) {
    const std::string text = Description(
        std::string(kMaterial) +
        Bones("  <node id=\"root\" head=\"0,0,0\" tail=\"0,1,0\" />\n"
              "  <node id=\"hips_root\" parent=\"root\" head=\"0,0,-20\" tail=\"0,0,-30\" />\n"
              "  <node id=\"leg.L\" parent=\"hips_root\" head=\"0,-3,-20\" tail=\"0,-3,-10\" />\n"
              "  <node id=\"leg.L.001\" parent=\"leg.L\" head=\"0,-3,-10\" tail=\"0,-3,0\" />\n"
              "  <node id=\"foot.L\" parent=\"leg.L.001\" head=\"0,-3,0\" tail=\"4,-3,0\" />\n"
              "  <node id=\"leg.R\" parent=\"hips_root\" head=\"0,3,-20\" tail=\"0,3,-10\" />\n"
              "  <node id=\"leg.R.001\" parent=\"leg.R\" head=\"0,3,-10\" tail=\"0,3,0\" />\n"
              "  <node id=\"foot.R\" parent=\"leg.R.001\" head=\"0,3,0\" tail=\"4,3,0\" />\n") +
        kBox +
        " <array id=\"CLIPS\">\n  <node id=\"walk-forward\" frames=\"15\" loop=\"1\" gait=\"forward\" stride=\"25\" "
        "cycle=\"0.5\" />\n  <node id=\"idle\" frames=\"2\" />\n </array>\n <array id=\"CLIP_idle\">\n </array>\n");
    vqmodel::BuiltModel model;
    vqmodel::Error error;
    ASSERT_TRUE(Build(text, &model, &error)) << error.Text();
    const std::string keys = vqmodel::WriteActorKeys(model);
    EXPECT_NE(keys.find("model_idle=\"models/t/t.xml\""), std::string::npos) << keys;
    EXPECT_NE(keys.find("walk_forward_animation=\"models/t/t-walk-forward.anim\""), std::string::npos) << keys;
    EXPECT_NE(keys.find("idle_animation=\"models/t/t-idle.anim\""), std::string::npos) << keys;
    // Cycle seconds over the distance a cycle covers.
    EXPECT_NE(keys.find("move_animation_playback_speed=\"0.0199999996\""), std::string::npos) << keys;
}

}  // namespace
