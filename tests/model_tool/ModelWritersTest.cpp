// The bytes vqmodel writes, read field by field against the layouts of the model container, the
// animation container and the model XML.
#include <gtest/gtest.h>

#include <cmath>

#include "ModelToolTestSupport.h"

namespace {

using vqmodel::BuiltModel;
using vqmodel::Segment;

// Two bones, a box skinned across the joint, and a clip turning the arm.
const std::string kArm = Description(
    " <array id=\"MATERIALS\">\n  <node id=\"skin\" texture=\"cloth\" size=\"8\" glow=\"glows\" "
    "tags=\"SELF_ILLUMINATED\" />\n"
    " </array>\n"
    " <array id=\"SKELETON\" name=\"arm\">\n"
    "  <node id=\"root\" head=\"0,0,0\" tail=\"0,1,0\" />\n"
    "  <node id=\"fore\" parent=\"root\" head=\"10,0,-5\" tail=\"20,0,-5\" />\n"
    " </array>\n"
    " <array id=\"PARTS\">\n  <node id=\"box\" shape=\"plank\" size=\"20,4,4\" segments=\"4\" at=\"10,0,-5\" "
    "material=\"skin\" />\n"
    " </array>\n"
    " <array id=\"SKINNING\">\n  <node id=\"box\" bone=\"fore\" blend=\"6\" />\n </array>\n"
    " <array id=\"CLIPS\">\n  <node id=\"wave\" fps=\"10\" frames=\"4\" />\n </array>\n"
    " <array id=\"CLIP_wave\">\n  <node bone=\"fore\" t=\"0\" rotate=\"0,0,0\" />\n"
    "  <node bone=\"fore\" t=\"0.3\" rotate=\"0,0,90\" />\n </array>\n");

// Each test gets its own freshly built kArm model, so one test may change the model, as the XML
// test does with a vertex, without touching what the others see.
class ModelWritersTest : public ::testing::Test {
protected:
    void SetUp() override {
        vqmodel::Error error;
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can index
        // surfaces[0] and clips[0] without first asking whether the build worked.
        ASSERT_TRUE(Build(kArm, &model, &error)) << error.Text();
    }
    BuiltModel model;
};

TEST_F(ModelWritersTest, TheModelContainerHoldsTheSegmentsInTheirOrderAndLayout) {
    // ReadContainer checks the envelope while it splits the bytes, so from here on only the
    // contents of the segments are in question.
    const std::vector<Segment> segments = ReadContainer(vqmodel::WriteModelContainer(model));
    std::vector<std::string> names;
    for (const Segment& s : segments) names.push_back(s.name);
    // The order matters beyond this check: everything below picks segments by position, so a
    // segment added or moved in the writer shifts the numbers 0 to 8 used in this test.
    EXPECT_EQ(names, (std::vector<std::string>{"INFO", "MATERIALS", "SURFACES", "SKELETON", "SURFACE_0_INDICES",
                                               "SURFACE_0_POSITIONS", "SURFACE_0_NORMALS",
                                               "SURFACE_0_TEXTURE_COORDINATES_0", "SURFACE_0_VERTEX_WEIGHTS"}));
    // INFO: "VERSION" and version 2, 12 bytes.
    EXPECT_EQ(segments[0].data, (std::vector<uint8_t>{'V', 'E', 'R', 'S', 'I', 'O', 'N', 0, 2, 0, 0, 0}));

    // After the count, a material is its name, its tags, the number of filled slots, then a slot
    // name and a texture path for each. Empty slots leave no trace, so the count of 2 is what
    // tells a reader where the record ends.
    ByteCursor materials(segments[1].data);
    EXPECT_EQ(materials.U32(), 1u);
    EXPECT_EQ(materials.Text(), "skin");
    EXPECT_EQ(materials.Text(), "SELF_ILLUMINATED");
    EXPECT_EQ(materials.U32(), 2u);  // slots holding a texture, in slot order
    EXPECT_EQ(materials.Text(), "diffuse_map");
    // The path is made of the INFO folder, the model name and the material id: "models/t", "t" and
    // "skin" give models/t/t-skin.png. The source texture name "cloth" does not appear in it.
    EXPECT_EQ(materials.Text(), "models/t/t-skin.png");
    EXPECT_EQ(materials.Text(), "glow_map");
    EXPECT_EQ(materials.Text(), "models/t/t-skin-glow.png");
    EXPECT_TRUE(materials.AtEnd());

    ByteCursor surfaces(segments[2].data);
    EXPECT_EQ(surfaces.U32(), 1u);
    // The part is called "box", but both strings read "skin": the surface goes by its material and
    // not by the part it came from.
    EXPECT_EQ(surfaces.Text(), "skin");
    EXPECT_EQ(surfaces.Text(), "skin");
    // Each initializer in a declaration is complete before the next begins, so the three reads run
    // left to right in file order. As arguments of one function call their order would not be
    // fixed.
    const uint32_t vertices = surfaces.U32(), indices = surfaces.U32(), weights = surfaces.U32();
    EXPECT_TRUE(surfaces.AtEnd());
    const vqmodel::Mesh& mesh = model.surfaces[0].mesh;
    EXPECT_EQ(vertices, mesh.vertices.size());
    EXPECT_EQ(indices, mesh.indices.size());
    // Sizes per element: an index is 2 bytes, a position or normal three floats (12), a texture
    // coordinate two floats (8), and a weight record two 16-bit numbers and a float (2 + 2 + 4 =
    // 8).
    EXPECT_EQ(segments[4].data.size(), indices * 2);
    EXPECT_EQ(segments[5].data.size(), vertices * 12);
    EXPECT_EQ(segments[6].data.size(), vertices * 12);
    EXPECT_EQ(segments[7].data.size(), vertices * 8);
    EXPECT_EQ(segments[8].data.size(), weights * 8);

    // After the skeleton's name and bone count, a bone is its name, its parent's name and 16
    // floats. The root has an empty parent name, which still takes its terminating zero byte.
    ByteCursor skeleton(segments[3].data);
    EXPECT_EQ(skeleton.Text(), "arm");
    EXPECT_EQ(skeleton.U32(), 2u);
    EXPECT_EQ(skeleton.Text(), "root");
    EXPECT_EQ(skeleton.Text(), "");
    // The diagonal of a 4 x 4 matrix is at 0, 5, 10 and 15, the multiples of 5. The root starts at
    // the origin and points along +y, so its bind matrix is the identity.
    for (int k = 0; k < 16; ++k) EXPECT_EQ(skeleton.F32(), k % 5 == 0 ? 1.0f : 0.0f);
    EXPECT_EQ(skeleton.Text(), "fore");
    EXPECT_EQ(skeleton.Text(), "root");
    float bind[16];
    for (float& f : bind) f = skeleton.F32();
    EXPECT_TRUE(skeleton.AtEnd());
    // Row order, the head in the fourth column, +y along the bone (here +x of the model).
    EXPECT_EQ(bind[3], 10.0f);
    EXPECT_EQ(bind[7], 0.0f);
    EXPECT_EQ(bind[11], -5.0f);
    // In row order, 1, 5 and 9 are the second entries of the first three rows, which together make
    // column y. The bone runs from (10,0,-5) to (20,0,-5), so its direction is (1,0,0).
    EXPECT_NEAR(bind[1], 1.0f, 1e-6);  // column y = (1, 0, 0)
    EXPECT_NEAR(bind[5], 0.0f, 1e-6);
    EXPECT_NEAR(bind[9], 0.0f, 1e-6);
    EXPECT_EQ(bind[15], 1.0f);

    // Positions, indices and weights as the mesh holds them, little-endian.
    ByteCursor p(segments[5].data), ix(segments[4].data), w(segments[8].data);
    for (const vqmodel::Vertex& v : mesh.vertices)
        for (float f : v.p) EXPECT_EQ(p.F32(), f);
    // The mesh holds 32-bit indices but the file holds 16-bit ones, so an index above 65535 would
    // be cut short and fail this comparison.
    for (uint32_t i : mesh.indices) EXPECT_EQ(ix.U16(), i);
    // Weight records are grouped by vertex in rising order, and each holds bone, vertex and
    // weight. A vertex adds only its first weight_count entries, so the total must equal the
    // weight count in SURFACES for the cursor to finish at the end.
    for (size_t v = 0; v < mesh.vertices.size(); ++v)
        for (int k = 0; k < mesh.vertices[v].weight_count; ++k) {
            EXPECT_EQ(w.U16(), mesh.vertices[v].bone[k]);
            EXPECT_EQ(w.U16(), v);
            EXPECT_EQ(w.F32(), mesh.vertices[v].weight[k]);
        }
    EXPECT_TRUE(w.AtEnd());
}

// The keys of every frame read back from an animation container.
std::vector<std::vector<float>> ReadAnimFrames(const std::vector<uint8_t>& bytes, const char* method, size_t bones,
                                               std::vector<uint8_t>* flags) {
    // One reader serves both forms, and `flags` chooses between them: null means eight plain
    // floats a key, while a vector means that a flag byte precedes each key and is collected
    // there. Either way the result holds one row per frame with 8 floats per bone, so the two
    // forms can be compared directly.
    const std::vector<Segment> segments = ReadContainer(bytes);
    EXPECT_EQ(segments.size(), 3u);
    const Segment* frames = FindSegment(segments, "FRAMES");
    // An empty result makes the caller's frame count check fail, instead of a null segment being
    // read here.
    if (!frames) return {};
    ByteCursor c(frames->data);
    EXPECT_EQ(c.Text(), "compression_method");
    EXPECT_EQ(c.Text(), method);
    const uint32_t count = c.U32();
    std::vector<std::vector<float>> out;
    for (uint32_t f = 0; f < count; ++f) {
        // Each frame opens with its own number, which also shows at once when an earlier key was
        // read with the wrong length.
        EXPECT_EQ(c.U32(), f);
        std::vector<float> keys;
        // Declared inside the frame loop but outside the bone loop: a delta is taken against the
        // bone before it in the same frame, and the first bone's against the identity key. Nothing
        // carries over between frames, so a frame can be decoded alone.
        float previous[8] = {0, 0, 0, 1, 0, 0, 0, 1};
        for (size_t b = 0; b < bones; ++b) {
            // Without flag bytes all eight bits stay set, so every float is read. With them, bit i
            // says that float i follows. In the arm's last frame bits 3 and 6 must be set, because
            // w and z differ from the root's identity.
            uint8_t bits = 0xFF;
            if (flags) flags->push_back(bits = c.Byte());
            for (int i = 0; i < 8; ++i)
                if (bits & (1u << i)) previous[i] = c.F32();
            // The whole key is stored, including floats that were only inherited.
            keys.insert(keys.end(), previous, previous + 8);
        }
        out.push_back(keys);
    }
    // A wrong bone count or flag reading leaves bytes over or runs past the end.
    EXPECT_TRUE(c.AtEnd());
    return out;
}

TEST_F(ModelWritersTest, AnimationsCarryTheirHeaderAndEveryKeyInBothForms) {
    const vqmodel::Clip& clip = model.clips[0];
    const std::vector<uint8_t> plain = vqmodel::WriteAnimContainer(model, clip, false);
    const std::vector<Segment> segments = ReadContainer(plain);
    ASSERT_EQ(segments.size(), 3u);
    EXPECT_EQ(segments[0].name, "INFO");
    ByteCursor info(segments[0].data);
    EXPECT_EQ(info.Text(), "version");
    EXPECT_EQ(info.U32(), 1u);
    EXPECT_EQ(info.Text(), "animation_name");
    EXPECT_EQ(info.Text(), "wave");
    EXPECT_EQ(info.Text(), "frames_per_second");
    // The rate is stored as a whole number, not as a float.
    EXPECT_EQ(info.U32(), 10u);
    EXPECT_EQ(info.Text(), "skeleton");
    EXPECT_EQ(info.Text(), "arm");
    EXPECT_TRUE(info.AtEnd());
    EXPECT_EQ(segments[1].name, "BONES");
    ByteCursor bones(segments[1].data);
    // Frames carry no bone names, so this list is what gives the keys of a frame their meaning:
    // first root, then fore.
    EXPECT_EQ(bones.U32(), 2u);
    EXPECT_EQ(bones.Text(), "root");
    EXPECT_EQ(bones.Text(), "fore");
    EXPECT_TRUE(bones.AtEnd());

    const auto uncompressed = ReadAnimFrames(plain, "UNCOMPRESSED", 2, nullptr);
    // Four frames at 10 a second fall at 0, 0.1, 0.2 and 0.3 s, so the last one lands on the
    // clip's second key.
    ASSERT_EQ(uncompressed.size(), 4u);
    std::vector<uint8_t> flags;
    // The comparison is exact: the delta form may drop repeated floats but must not round any.
    const auto delta = ReadAnimFrames(vqmodel::WriteAnimContainer(model, clip, true), "COMPRESSED_DELTA", 2, &flags);
    EXPECT_EQ(delta, uncompressed);
    // The root never moves: its key is the identity and costs its flag byte alone.
    for (size_t f = 0; f < 4; ++f) {
        // Flags were collected frame by frame with two bones each, so the root's are at 0, 2, 4
        // and 6.
        EXPECT_EQ(flags[f * 2], 0) << f;
        EXPECT_EQ(std::vector<float>(uncompressed[f].begin(), uncompressed[f].begin() + 8),
                  (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1}));
    }
    // Frame 0 of the arm is the bind pose; frame 3 (0.3 s) a quarter turn about its own z.
    EXPECT_EQ(std::vector<float>(uncompressed[0].begin() + 8, uncompressed[0].end()),
              (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1}));
    // A quaternion holds the half angle: for 90 degrees, w = cos 45 and z = sin 45, both about
    // 0.7071. The arm's key starts at 8, so w is its float 3 and z its float 6.
    EXPECT_NEAR(uncompressed[3][11], std::sqrt(0.5f), 1e-6);  // w
    EXPECT_NEAR(uncompressed[3][14], std::sqrt(0.5f), 1e-6);  // z
    EXPECT_NEAR(uncompressed[3][15], 1.0f, 1e-6);
}

TEST_F(ModelWritersTest, TheXmlFormIsVersionZeroNineTwoWithExactFloats) {
    const std::string xml = vqmodel::WriteModelXml(model);
    // The expected text stops after the first matrix row of the root, which has no parent
    // attribute at all, unlike the empty string in the container.
    const std::string head =
        "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n\n <array id=\"INFO\">\n"
        "  <node id=\"format\" version=\"0.9.2\" />\n"
        "  <node id=\"coordinate_system\" left=\"-x\" up=\"-y\" forward=\"+z\" />\n </array>\n\n"
        " <array id=\"MATERIALS\">\n  <node id=\"skin\" \n   diffuse_map=\"models/t/t-skin.png\" \n"
        "   glow_map=\"models/t/t-skin-glow.png\" \n   tags=\"SELF_ILLUMINATED\" \n  />\n </array>\n\n"
        " <array id=\"SKELETON\" name=\"arm\">\n  <node id=\"root\" \n"
        "   m11=\"1\" m12=\"0\" m13=\"0\" m14=\"0\" \n";
    EXPECT_EQ(xml.substr(0, head.size()), head);
    EXPECT_NE(xml.find("  <node id=\"fore\" parent=\"root\" \n"), std::string::npos);
    EXPECT_NE(xml.find(" <array id=\"SURFACES\">\n  <node id=\"skin\" primitive_format=\"TRIANGLES\" "
                       "material=\"skin\" />\n </array>\n\n"),
              std::string::npos);
    // Here the arrays are named after the surface ("SURFACE_skin_"), where the container numbers
    // them ("SURFACE_0_").
    for (const char* array : {"POSITIONS", "NORMALS", "TEXTURE_COORDINATES_0", "INDICES", "VERTEX_WEIGHTS"})
        EXPECT_NE(xml.find(std::string(" <array id=\"SURFACE_skin_") + array + "\">\n"), std::string::npos) << array;
    EXPECT_EQ(xml.substr(xml.size() - 8), "</root>\n");
    // A float that "%g" would round survives.
    model.surfaces[0].mesh.vertices[0].p[0] = 0.1f + 1e-7f;
    // The new x is about 0.1000001, which six significant digits would turn into 0.1, so the
    // writer has to print enough digits to bring back the same float.
    const std::string exact = vqmodel::WriteModelXml(model);
    // 9 is the length of the searched text, so `at` points at the first digit of the first
    // vertex's x, and strtof stops at the closing quote.
    const size_t at = exact.find("<node x=\"") + 9;
    EXPECT_EQ(strtof(exact.c_str() + at, nullptr), 0.1f + 1e-7f);
}

TEST(ModelContainerEnvelope, AnEmptyListIsTheHeaderAndTheEnd) {
    const std::vector<uint8_t> bytes = vqmodel::WriteContainer({});
    // The length is given because the text contains zero bytes, at which a plain conversion would
    // stop. It adds up as 17 + 8 + 4 + 10 + 4 + 14 = 57, each word counted with its terminating
    // zero.
    const std::string expected =
        std::string("OSTREL_CONTAINER\0VERSION\0\1\0\0\0FILE_SIZE\0\0\0\0\0CONTAINER_END\0", 57);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
}

}  // namespace
