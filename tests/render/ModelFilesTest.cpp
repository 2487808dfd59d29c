/*
 * Feeds small models, written as XML text or as hand-built binary containers, through the model
 * reader and checks the geometry, materials, weights, return value and log that come out. The XML
 * tests mostly go through ReadXml, which writes a file, loads it into a fresh model and keeps the
 * log for Logged and Surface to query. The container tests write segments or save a loaded model,
 * then load the file into a second model and compare. Developer mode and the list of loaded
 * textures are shared state, so they are set or cleared just before the load they concern.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <filesystem>

#include "RenderTestSupport.h"
#include "core/CoreServices.h"
#include "core/EngineFlags.h"
#include "filesystem/FileSystemService.h"
#include "render/Model.h"

namespace {

// Flat x, y, z triples for three vertices. The first vertex, (1, 2, 3), has three different values
// so that a swapped axis or a changed sign shows in the result.
const std::vector<float> kTriangle = {1, 2, 3, 10, 0, 0, 0, 10, 0};

// Two bones in index order: root is 0 and arm is 1, ten units along x from its parent. The bi
// values in the weight arrays refer to these positions, so a bone index of 2 or more is out of
// range with this skeleton.
const char kSkeleton[] =
    " <array id=\"SKELETON\" name=\"body\">\n"
    "  <node id=\"root\" m11=\"1\" m22=\"1\" m33=\"1\" m44=\"1\"/>\n"
    "  <node id=\"arm\" parent=\"root\" m11=\"1\" m22=\"1\" m33=\"1\" m44=\"1\" m14=\"10\"/>\n"
    " </array>\n";

// Holds the model and log of the latest ReadXml call. Each call destroys the previous model, so
// pointers taken from Surface or from the materials must be fetched again after it.
class ModelFilesTest : public RenderFiles {
protected:
    // Reads the XML text into a fresh model (named by path) and keeps the log of the read.
    bool ReadXml(const std::string& path, const std::string& text) {
        // The same path may be written repeatedly within a test; the file is replaced before the
        // new model reads it.
        Write(path, text);
        model.reset(new Model());
        model->name = path.c_str();
        // Capture begins after the file is written and ends with this call, so log holds the
        // messages of this one load and nothing from earlier reads.
        LogCapture capture;
        bool ok = model->LoadFromDatabase(path.c_str());
        log = capture.All();
        return ok;
    }
    // A plain substring search: other messages around the expected one do not matter, but its
    // wording and punctuation do.
    bool Logged(const std::string& text) const { return log.find(text) != std::string::npos; }
    // Gives null when the surface does not exist, so a test can assert on it before reading
    // fields. It needs a model, so ReadXml has to come first.
    ModelSurface* Surface(size_t i = 0) const { return model->surfaces.size() > i ? model->surfaces[i] : nullptr; }

    std::unique_ptr<Model> model;
    std::string log;
};

// The version attribute decides how coordinates are converted on reading, and a file without one
// counts as the oldest form. Positions and bone matrices go through separate checks because their
// conversions differ.
TEST_F(ModelFilesTest, OlderVersionsAreTurnedAndScaledWhileRead) {
    // Expected place of the first vertex, (1, 2, 3). Without a version it becomes (-60z, -60x,
    // 60y) = (-180, -60, 120); for 0.9.1-grim it becomes (-40z, -40x, -40y) = (-120, -40, -80);
    // 0.9.2 is the current form and is left alone. A null version makes the legacy row.
    struct Row {
        const char* version;
        float expected[3];
    } rows[] = {{nullptr, {-180, -60, 120}}, {"0.9.1-grim", {-120, -40, -80}}, {"0.9.2", {1, 2, 3}}};
    for (const Row& row : rows) {
        ASSERT_TRUE(ReadXml("models/v.xml", ModelXml(row.version, "", kTriangle, {0, 1, 2})));
        const ModelSurface* s = Surface();
        ASSERT_TRUE(s && s->vertex_count == 3);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(s->positions[k], row.expected[k], 1e-3) << (row.version ? row.version : "legacy");
    }
    // A legacy bone: translation scaled by (60, -60, -60), then turned.
    std::string bone =
        " <array id=\"SKELETON\" name=\"b\"><node id=\"root\" m11=\"1\" m22=\"1\" m33=\"1\" m44=\"1\" m14=\"1\" "
        "m24=\"2\" m34=\"3\"/></array>\n";
    ASSERT_TRUE(ReadXml("models/v.xml", ModelXml(nullptr, bone, kTriangle, {0, 1, 2})));
    ASSERT_TRUE(model->skeleton);
    // The rest matrix keeps its translation in elements 3, 7 and 11. Here (1, 2, 3) scales to (60,
    // -120, -180), and the turn takes (x, y, z) to (y, -x, z), which gives (-120, -60, -180).
    const float* m = model->skeleton->bones[0].rest;
    EXPECT_NEAR(m[3], -120.0f, 1e-3);
    EXPECT_NEAR(m[7], -60.0f, 1e-3);
    EXPECT_NEAR(m[11], -180.0f, 1e-3);
    // A legacy skinned model without weights gets one per vertex, from the nearest bone.
    ASSERT_EQ(Surface()->weight_count, 3);
    // The skeleton has a single bone, so it is the nearest one for all three vertices and carries
    // each of them in full.
    EXPECT_EQ(Surface()->weights[0].weight, 1.0f);
}

// Tags may be split by commas, semicolons or spaces and must match as whole words: neither
// SELF_ILLUMINATED2 nor NOT_SELF_ILLUMINATED sets the flag. The first material has its -alpha file
// under "texture", the second under "diffuse_map".
TEST_F(ModelFilesTest, MaterialsReadTagsColoursAndTextures) {
    std::string materials =
        " <array id=\"MATERIALS\">\n"
        "  <node id=\"m\" tags=\"FOO,SELF_ILLUMINATED;BAR\" texture=\"t-alpha.png\" normal_map=\"./n.png\"/>\n"
        "  <node id=\"n\" tags=\"SELF_ILLUMINATED2 NOT_SELF_ILLUMINATED\" normal_map=\"./n.png\" "
        "diffuse_map=\"./d-alpha.png\" odd_map=\"x.png\"/>\n"
        " </array>\n"
        " <array id=\"SURFACE_s_COLORS\"><node r=\"255\" g=\"128\" b=\"0\" a=\"255\"/><node q=\"0\"/><node "
        "r=\"1\"/></array>\n";
    ASSERT_TRUE(ReadXml("models/hero/h.xml", ModelXml("0.9.2", materials, kTriangle, {0, 1, 2})));
    ASSERT_EQ(model->materials.size(), 2u);
    const ModelSurfaceMaterial* m = model->materials[0];
    EXPECT_TRUE(m->self_illuminated);
    EXPECT_FALSE(m->transparent);  // the "_map" keys come after "texture"
    const ModelSurfaceMaterial* n = model->materials[1];
    EXPECT_FALSE(n->self_illuminated);
    // The diffuse map is read after the normal map here, and its file name ends in -alpha, so the
    // material comes out transparent.
    EXPECT_TRUE(n->transparent);
    // Paths starting with "./" are resolved against the folder of the model, while t-alpha.png
    // from "texture" is passed on as written. The unknown odd_map key loads nothing, and n.png
    // appears twice because each material asks for it.
    EXPECT_EQ(FakeGraphics::loaded, (std::vector<std::string>{"t-alpha.png", "models/hero/n.png", "models/hero/n.png",
                                                              "models/hero/d-alpha.png"}));
    // Compares pointers: the surface has to refer to the very material object held in the model's
    // list, not to one that merely looks the same.
    EXPECT_EQ(Surface()->material, m);
    // Colours are stored as blue, green, red, alpha, so r=255 g=128 b=0 a=255 gives the bytes 0,
    // 128, 255, 255. The second node names no colour channel, and each missing one reads as 1.
    // Eight bytes cover the first two vertices.
    const uint8_t* bytes = (const uint8_t*)Surface()->colours;
    EXPECT_EQ(std::vector<int>(bytes, bytes + 8), (std::vector<int>{0, 128, 255, 255, 1, 1, 1, 1}));
}

// A unit square of two triangles that share vertices 0 and 2. Both lie in one plane, so the
// smoothed normal at a shared corner must equal that of the other corners and still have length 1.
TEST_F(ModelFilesTest, MissingNormalsAreSmoothedFromTheTriangles) {
    ASSERT_TRUE(
        ReadXml("models/q.xml", ModelXml("0.9.2", "", {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, {0, 1, 2, 0, 2, 3})));
    const ModelSurface* s = Surface();
    ASSERT_EQ(s->vertex_count, 4);
    for (int v = 0; v < 4; ++v) {
        EXPECT_FLOAT_EQ(s->normals[v * 3], 0.0f);
        EXPECT_FLOAT_EQ(s->normals[v * 3 + 1], 0.0f);
        // The corners run anticlockwise seen from +z, where the usual cross product (b - a) x (c -
        // a) would point to +z. The reader's winding rule is the opposite one, hence -1.
        EXPECT_FLOAT_EQ(s->normals[v * 3 + 2], -1.0f);
    }
}

// When the whole surface hangs on bone 0 with weights of 1 within a small tolerance, skinning
// would change nothing, so the reader discards the weights. One real fraction is enough to keep
// all three entries, including the two that are nearly 1.
TEST_F(ModelFilesTest, RigidWeightsAreDroppedAndRealOnesKept) {
    // std::to_string prints six decimals, so 0.9999995f reaches the file as 1.000000 and 0.99f as
    // 0.990000. The first two nodes are literal text and keep their seven digits, which puts the
    // tolerance itself to the test.
    auto weights = [](float w) {
        return std::string(" <array id=\"SURFACE_s_VERTEX_WEIGHTS\">") + "<node bi=\"0\" vi=\"0\" w=\"0.9999995\"/>" +
               "<node bi=\"0\" vi=\"1\" w=\"0.9999995\"/><node bi=\"0\" vi=\"2\" w=\"" + std::to_string(w) +
               "\"/></array>\n";
    };
    ASSERT_TRUE(ReadXml("models/w.xml", ModelXml("0.9.2", kSkeleton + weights(0.9999995f), kTriangle, {0, 1, 2})));
    EXPECT_EQ(Surface()->weight_count, 0);
    EXPECT_FALSE(model->IsSkinned());
    ASSERT_TRUE(ReadXml("models/w.xml", ModelXml("0.9.2", kSkeleton + weights(0.99f), kTriangle, {0, 1, 2})));
    EXPECT_EQ(Surface()->weight_count, 3);
    EXPECT_TRUE(model->IsSkinned());
}

TEST_F(ModelFilesTest, EveryReadFailureIsReported) {
    const std::string tri = "models/f.xml";
    // One row for each problem. The ok field is the expected return value and separates the two
    // kinds of failure: true means the reader reports the fault and goes on, false means it gives
    // up on the model. Index 7 with three vertices is the first kind, while 65537 and -1 are the
    // second.
    struct Row {
        const char* what;
        std::string text;
        bool ok;
        // The messages quote the model's path, so the rows depend on all being read under the same
        // file name.
        std::string message;
    } rows[] = {
        {"duplicate material",
         ModelXml("0.9.2", " <array id=\"MATERIALS\"><node id=\"m\"/><node id=\"m\"/></array>\n", kTriangle, {0, 1, 2}),
         true, "Model models/f.xml material #1 has not got unique id ('m')."},
        {"no surfaces", "<?xml version=\"1.0\"?>\n<root><array id=\"MATERIALS\"><node id=\"m\"/></array></root>", false,
         "Model 'models/f.xml' is missing SURFACES array."},
        {"unnamed skeleton",
         ModelXml("0.9.2", " <array id=\"SKELETON\"><node id=\"root\"/></array>\n", kTriangle, {0, 1, 2}), false,
         "Model 'models/f.xml' skeleton has no name. Each skeleton needs to be named for compatibility checks. Not "
         "loading model at all."},
        {"duplicate bone",
         ModelXml("0.9.2", " <array id=\"SKELETON\" name=\"k\"><node id=\"a\"/><node id=\"a\"/></array>\n", kTriangle,
                  {0, 1, 2}),
         true, "Model 'models/f.xml' skeleton has multiple bones with same id. Ignoring bone.."},
        {"primitive", ModelXml("0.9.2", "", kTriangle, {0, 1, 2}, "primitive_format=\"STRIPS\""), false,
         "Model 'models/f.xml' surface #0 is primitive_format is not TRIANGLES. 'STRIPS' is not supported."},
        {"coordinates _1",
         ModelXml("0.9.2", " <array id=\"SURFACE_s_TEXTURE_COORDINATES_2\"><node/></array>\n", kTriangle, {0, 1, 2}),
         true,
         "Model 'models/f.xml' hasn't got SURFACE_s_TEXTURE_COORDINATES_0 defined byt has "
         "SURFACE_s_TEXTURE_COORDINATES_2. Fix xml."},
        {"no positions",
         "<?xml version=\"1.0\"?>\n<root><array id=\"SURFACES\"><node id=\"s\"/></array><array "
         "id=\"SURFACE_s_INDICES\"><node i=\"0\"/></array></root>",
         false, "Model 'models/f.xml' is missing SURFACE_s_POSITIONS array."},
        {"no indices",
         "<?xml version=\"1.0\"?>\n<root><array id=\"SURFACES\"><node id=\"s\"/></array><array "
         "id=\"SURFACE_s_POSITIONS\"><node x=\"0\"/></array></root>",
         false, "Model 'models/f.xml' is missing SURFACE_s_INDICES array."},
        {"index range", ModelXml("0.9.2", "", kTriangle, {0, 1, 7}), true,
         "Model models/f.xml Index #2 = 7 out of range (3 vertices)."},
        // Past 16 bits an index would wrap round to a vertex in range: the model is refused.
        {"index past 16 bits", ModelXml("0.9.2", "", kTriangle, {0, 1, 65537}), false,
         "Model models/f.xml Index #2 = 65537 out of range (3 vertices)."},
        {"index past 16 bits, container's message", ModelXml("0.9.2", "", kTriangle, {0, 1, 65537}), false,
         "Failed to read model from 'models/f.xml'."},
        {"negative index", ModelXml("0.9.2", "", kTriangle, {0, -1, 2}), false,
         "Model models/f.xml Index #1 = -1 out of range (3 vertices)."},
        {"colour size", ModelXml("0.9.2", " <array id=\"SURFACE_s_COLORS\"><node/></array>\n", kTriangle, {0, 1, 2}),
         true, "Model 'models/f.xml' is SURFACE_s_COLORS array size doesn't match vertex count (1)."},
        {"normal size", ModelXml("0.9.2", " <array id=\"SURFACE_s_NORMALS\"><node/></array>\n", kTriangle, {0, 1, 2}),
         true, "Model 'models/f.xml' is SURFACE_s_NORMALS array size doesn't match vertex count (1)."},
        {"coordinate size",
         ModelXml("0.9.2", " <array id=\"SURFACE_s_TEXTURE_COORDINATES_0\"><node/></array>\n", kTriangle, {0, 1, 2}),
         true, "Model 'models/f.xml' is SURFACE_s_TEXTURE_COORDINATES_0 array size doesn't match vertex count (1)."},
        {"tangent size", ModelXml("0.9.2", " <array id=\"SURFACE_s_TANGENTS\"><node/></array>\n", kTriangle, {0, 1, 2}),
         true, "Model 'models/f.xml' is SURFACE_s_TANGENTS array size doesn't match vertex count (1)."},
        {"bitangent size",
         ModelXml("0.9.2", " <array id=\"SURFACE_s_BITANGENTS\"><node/></array>\n", kTriangle, {0, 1, 2}), true,
         "Model 'models/f.xml' is SURFACE_s_BITANGENTS array size doesn't match vertex count (1)."},
        {"short normal",
         ModelXml("0.9.2",
                  " <array id=\"SURFACE_s_NORMALS\"><node nx=\"0.5\"/><node nz=\"1\"/><node nz=\"1\"/></array>\n",
                  kTriangle, {0, 1, 2}),
         true, "Normal #0 too short in model 'models/f.xml' surface 0"},
        {"short tangent",
         ModelXml("0.9.2", " <array id=\"SURFACE_s_TANGENTS\"><node x=\"0\"/><node x=\"1\"/><node x=\"1\"/></array>\n",
                  kTriangle, {0, 1, 2}),
         true, "Tangent #0 too short in model 'models/f.xml' surface 0"},
        {"short bitangent",
         ModelXml("0.9.2",
                  " <array id=\"SURFACE_s_BITANGENTS\"><node x=\"1\"/><node x=\"0\"/><node x=\"1\"/></array>\n",
                  kTriangle, {0, 1, 2}),
         true, "Binormal #1 too short in model 'models/f.xml' surface 0"},
        {"weights without skeleton",
         ModelXml("0.9.2", " <array id=\"SURFACE_s_VERTEX_WEIGHTS\"><node w=\"1\"/></array>\n", kTriangle, {0, 1, 2}),
         true, "Model 'models/f.xml' has no skeleton but has vertex weights defined. Ignoring vertex weights."},
    };
    for (const Row& row : rows) {
        // The row's label and the captured log are printed on a mismatch, since the line number
        // alone would not tell which row failed.
        EXPECT_EQ(ReadXml(tri, row.text), row.ok) << row.what << "\n" << log;
        EXPECT_TRUE(Logged(row.message)) << row.what << "\n" << log;
    }
}

// A big model read from XML: past 65,535 vertices (over its surfaces) it is refused at once with
// its report; below that its vertices are cleaned and merged without a cost that grows with their
// square (35,000 distinct ones in a surface, and as many again each the twin of one of them).
TEST_F(ModelFilesTest, BigModelsReadQuicklyOrAreRefused) {
    // Appends count vertices laid out in rows of 200. Since x is v % 200 and y is v / 200 in whole
    // numbers, no two positions are equal and none may merge by accident. Each third vertex closes
    // a triangle with the two before it: 30,000 vertices give 10,000 triangles and 30,000 indices.
    auto grid = [](int count, std::vector<float>* positions, std::vector<int>* indices) {
        for (int v = 0; v < count; ++v) {
            positions->insert(positions->end(), {(float)(v % 200), (float)(v / 200), (float)(v % 7)});
            if (v % 3 == 2) indices->insert(indices->end(), {v - 2, v - 1, v});
        }
    };
    std::vector<float> positions;
    std::vector<int> indices;
    grid(70000, &positions, &indices);
    // The clock starts before the XML text is built, so the limit covers making and writing the
    // file as well as reading it.
    uint32_t start = VQ_GetTime();
    EXPECT_FALSE(ReadXml("models/big.xml", ModelXml("0.9.2", "", positions, indices)));
    EXPECT_TRUE(Logged("Model 'models/big.xml' has 70000 vertices; a model read from XML holds at most 65535.")) << log;
    EXPECT_TRUE(Logged("Failed to read model from 'models/big.xml'.")) << log;
    EXPECT_LT(VQ_GetTime() - start, 20000u);

    // The helper appends to both vectors, so they have to be emptied before they are used again.
    positions.clear();
    indices.clear();
    grid(30000, &positions, &indices);
    // The second half repeats the first: every one of its vertices merges into its twin.
    std::vector<float> twice = positions;
    // Twice 30,000 is 60,000 vertices, which stays below the limit of 65,535 and therefore reaches
    // the merging step instead of being refused.
    twice.insert(twice.end(), positions.begin(), positions.end());
    std::vector<int> both = indices;
    // The copied triangles point at the second half, so indices run up to 59,999 before merging.
    // Without this shift the second half would never be used by a triangle.
    for (int i : indices) both.push_back(i + 30000);
    start = VQ_GetTime();
    ASSERT_TRUE(ReadXml("models/twins.xml", ModelXml("0.9.2", "", twice, both)));
    // An unsigned 32-bit difference stays correct even if the clock wraps round between the two
    // readings.
    const uint32_t took = VQ_GetTime() - start;
    // Merging halves the vertices but removes no triangles: all 60,000 indices remain, and those
    // of the second half are redirected to values below 30,000. The assert in the loop stops at
    // the first bad index rather than reporting thousands.
    EXPECT_EQ(Surface()->vertex_count, 30000);
    EXPECT_EQ(Surface()->index_count, 60000);
    for (int i = 0; i < Surface()->index_count; ++i) ASSERT_LT(Surface()->indices[i], 30000) << i;
    // Quadratic merging took minutes here; the linear read takes a few seconds at most, sanitized.
    EXPECT_LT(took, 20000u);
}

// Developer mode: an XML model in read-only res:// keeps its container in the user cache, and the
// next load reads that instead of the XML. The XML is read once, not once more for the container.
TEST_F(ModelFilesTest, ContainersOfReadOnlyModelsAreKeptInTheUserCache) {
    const std::string res = root + "/../../res/models/", cache = root + "/../../cache";
    std::filesystem::create_directories(res);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before anything tries to load it.
    std::ofstream(res + "r.xml", std::ios::binary) << ModelXml("0.9.2", "", kTriangle, {0, 1, 2});
    ASSERT_TRUE(VQ_FileSystem_AddSearchPath("res://", 0));
    VQI_SetDeveloperMode(true);
    // Round 0 has to read the XML exactly once and write the container; round 1 has to load that
    // container and must not touch the XML. The vertex count is checked in both, so the cached
    // copy has to hold the same geometry.
    for (int round = 0; round < 2; ++round) {
        LogCapture capture;
        Model* m = ModelManager::GetModel(ModelManager::Get(), "models/r.xml");
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->GetVertexCount(), 3) << round;
        EXPECT_EQ(capture.Count("Loaded model 'models/r.xml'"), round == 0 ? 1 : 0) << capture.All();
        EXPECT_EQ(capture.Has("Model Container 'cache://model-"), round == 1) << capture.All();
        EXPECT_FALSE(capture.Has("could not be written")) << capture.All();
        // The model is given back before the next round. Round 1 expects a container message in
        // its own log, so its request has to lead to a load from disk.
        ModelManager::ReleaseModel(ModelManager::Get(), m);
    }
    // Counts the .model files in the cache. Exactly one shows that the first round stored its
    // container there and that the second did not add another.
    int cached = 0;
    for (const auto& entry : std::filesystem::directory_iterator(cache)) cached += entry.path().extension() == ".model";
    EXPECT_EQ(cached, 1);
}

// A model refused while read is reported and holds nothing to draw; the models beside it load.
// Its index 65,538 would have wrapped round to vertex 2 and made a triangle of wrong corners.
TEST_F(ModelFilesTest, ARefusedModelDrawsNothingAndTheOthersLoad) {
    Write("models/wrapped.xml", ModelXml("0.9.2", "", kTriangle, {0, 1, 65538}));
    Write("models/good.xml", ModelXml("0.9.2", "", kTriangle, {0, 1, 2}));
    // One capture spans both loads, so the refusal has to be reported although a good model is
    // loaded straight after it.
    LogCapture capture;
    Model* wrapped = ModelManager::GetModel(ModelManager::Get(), "models/wrapped.xml");
    Model* good = ModelManager::GetModel(ModelManager::Get(), "models/good.xml");
    // The manager returns a model object even for the refused file, so a null check does not
    // reveal the failure. What marks it is the triangle count of zero, and it still has to be
    // released like the other.
    ASSERT_TRUE(wrapped && good);
    EXPECT_EQ(wrapped->GetTriangleCount(), 0);
    EXPECT_TRUE(capture.Has("Failed to read model from 'models/wrapped.xml'.")) << capture.All();
    EXPECT_EQ(good->GetTriangleCount(), 1);
    ModelManager::ReleaseModel(ModelManager::Get(), wrapped);
    ModelManager::ReleaseModel(ModelManager::Get(), good);
}

// Bad entries are removed one by one while the rest of the surface stays. Of the triangles (0, 1,
// 2), (1, 2, 9) and (0, 2, 3), the middle one goes because there are four vertices, which leaves 6
// of 9 indices. Of the four weights, #1 names bone 9 and #2 names vertex 70, so two remain.
TEST_F(ModelFilesTest, BadIndicesAndWeightsAreDroppedInEveryMode) {
    std::string weights =
        " <array id=\"SURFACE_s_VERTEX_WEIGHTS\"><node bi=\"0\" vi=\"0\" w=\"1\"/><node bi=\"9\" vi=\"1\" w=\"1\"/>"
        "<node bi=\"1\" vi=\"70\" w=\"1\"/><node bi=\"1\" vi=\"2\" w=\"0.5\"/></array>\n";
    // The result has to be the same with developer mode off and on, since later code indexes bones
    // and vertices with these values. The detailed weight messages are checked in developer mode
    // alone.
    for (bool developer : {false, true}) {
        VQI_SetDeveloperMode(developer);
        ASSERT_TRUE(
            ReadXml("models/d.xml", ModelXml("0.9.2", kSkeleton + weights, {0, 0, 0, 10, 0, 0, 0, 10, 0, 5, 5, 0},
                                             {0, 1, 2, 1, 2, 9, 0, 2, 3})));
        EXPECT_TRUE(Logged("Model models/d.xml Index #5 = 9 out of range (4 vertices).")) << log;
        EXPECT_EQ(Surface()->index_count, 6);
        ASSERT_EQ(Surface()->weight_count, 2);
        // These bounds are the rule that matters to users of the weights: bones below 2 and
        // vertices below the vertex count, whichever entries were kept.
        for (int w = 0; w < 2; ++w) {
            EXPECT_LT(Surface()->weights[w].bone, 2);
            EXPECT_LT(Surface()->weights[w].vertex, Surface()->vertex_count);
        }
        if (developer) {
            EXPECT_TRUE(Logged("Vertex weight #1 bone index out of bounds (9 not between 0 and 1)")) << log;
            EXPECT_TRUE(Logged("Vertex weight #2 vertex index out of bounds (70 not between 0 and 3)"));
            // The weight of 0.5 on vertex 2 is reported but kept, because its indices are valid;
            // an incomplete sum does not remove an entry.
            EXPECT_TRUE(Logged("Combined weights (0.5) for vertex 2 don't equal 1.0"));
        }
    }
}

// The same XML is read under two paths to show that the file name picks the treatment of twin
// bones. Under gib-arm.xml the whole skeleton goes and the weights go with it, since they would
// have no bones to refer to.
TEST_F(ModelFilesTest, AGibWithTwinBonesLosesItsSkeletonAndIsWrittenBack) {
    VQI_SetDeveloperMode(true);
    std::string twins =
        " <array id=\"SKELETON\" name=\"k\"><node id=\"a\"/><node id=\"a\"/></array>\n"
        " <array id=\"SURFACE_s_VERTEX_WEIGHTS\"><node bi=\"0\" vi=\"0\" w=\"0.5\"/></array>\n";
    ASSERT_TRUE(ReadXml("models/gib-arm.xml", ModelXml("0.9.2", twins, kTriangle, {0, 1, 2})));
    EXPECT_TRUE(Logged("skeleton has multiple bones with same id. Ignoring skeleton.")) << log;
    EXPECT_EQ(model->skeleton, nullptr);
    EXPECT_EQ(Surface()->weight_count, 0);
    // In developer mode the repaired model replaces its source file. The text on disk must no
    // longer contain a skeleton and must carry the current version, so that the next read does not
    // convert the coordinates again.
    std::string written = Read("models/gib-arm.xml");
    EXPECT_EQ(written.find("SKELETON"), std::string::npos);
    EXPECT_NE(written.find("version=\"0.9.2\""), std::string::npos);
    // Elsewhere a twin bone is only skipped.
    ASSERT_TRUE(ReadXml("models/arm.xml", ModelXml("0.9.2", twins, kTriangle, {0, 1, 2})));
    EXPECT_TRUE(Logged("skeleton has multiple bones with same id. Ignoring bone.")) << log;
    ASSERT_NE(model->skeleton, nullptr);
    // One of the two nodes survives, so the skeleton stays usable although a bone was skipped.
    EXPECT_EQ(model->skeleton->bones.size(), 1u);
}

// Loads a model from XML, writes it as a container and reads that into a second model, then
// compares the two field by field. Weights of 1 survive here, unlike rigid ones on bone 0, because
// they are spread over two bones.
TEST_F(ModelFilesTest, ContainersReadBackWhatWasWritten) {
    std::string arrays =
        kSkeleton +
        std::string(
            " <array id=\"MATERIALS\"><node id=\"m\" tags=\"SELF_ILLUMINATED\" "
            "diffuse_map=\"./skin.png\" glow_map=\"./glow.png\"/></array>\n") +
        " <array id=\"SURFACE_s_COLORS\"><node r=\"9\"/><node r=\"1\"/><node r=\"1\"/></array>\n"
        " <array id=\"SURFACE_s_TEXTURE_COORDINATES_0\"><node u=\"1\"/><node v=\"1\"/><node u=\"0\"/></array>\n"
        " <array id=\"SURFACE_s_VERTEX_WEIGHTS\"><node bi=\"0\" vi=\"0\" w=\"1\"/>"
        "<node bi=\"1\" vi=\"1\" w=\"1\"/><node bi=\"1\" vi=\"2\" w=\"1\"/></array>\n";
    ASSERT_TRUE(ReadXml("models/hero/hero.xml", ModelXml("0.9.2", arrays, kTriangle, {0, 1, 2})));
    ASSERT_TRUE(model->BuildContainer("docs://models/hero/hero.model"));
    // The XML read has already recorded its textures. Clearing the list here leaves the ones
    // requested by the container load, in slot order.
    FakeGraphics::loaded.clear();
    Model back;
    LogCapture capture;
    ASSERT_TRUE(back.LoadFromContainer("models/hero/hero.model")) << capture.All();
    EXPECT_TRUE(capture.Has("Model Container 'models/hero/hero.model' loaded in"));
    EXPECT_EQ(FakeGraphics::loaded, (std::vector<std::string>{"models/hero/skin.png", "models/hero/glow.png"}));
    ASSERT_EQ(back.surfaces.size(), 1u);
    ASSERT_EQ(back.materials.size(), 1u);
    EXPECT_TRUE(back.materials[0]->self_illuminated);
    const ModelSurface* a = Surface();
    const ModelSurface* b = back.surfaces[0];
    // The link must lead to the second model's own material, not to the one it was copied from.
    EXPECT_EQ(b->material, back.materials[0]);
    // The counts are asserted before the memcmp calls, which read a fixed three vertices from both
    // models and would run past the arrays if a count were smaller.
    ASSERT_EQ(b->vertex_count, a->vertex_count);
    ASSERT_EQ(b->index_count, a->index_count);
    ASSERT_EQ(b->weight_count, a->weight_count);
    EXPECT_EQ(memcmp(a->positions, b->positions, sizeof(float) * 9), 0);
    EXPECT_EQ(memcmp(a->normals, b->normals, sizeof(float) * 9), 0);
    EXPECT_EQ(memcmp(a->texcoords, b->texcoords, sizeof(float) * 6), 0);
    EXPECT_EQ(memcmp(a->indices, b->indices, sizeof(uint16_t) * 3), 0);
    EXPECT_EQ(memcmp(a->weights, b->weights, sizeof(ModelVertexWeight) * 3), 0);
    // The XML gave these vertices other colours, so white shows that the container load fills in a
    // default.
    for (int v = 0; v < 3; ++v) EXPECT_EQ(b->colours[v], 0xFFFFFFFFu);  // colours are not written
    ASSERT_TRUE(back.skeleton);
    EXPECT_STREQ(back.skeleton->name.Get(), "body");
    EXPECT_EQ(back.skeleton->bones[1].parent, 0);
    // Writing the loaded model again has to give the same bytes. This catches anything stored that
    // the reader drops or changes, even where no check above looks at it.
    ASSERT_TRUE(back.BuildContainer("docs://models/hero/again.model"));
    EXPECT_EQ(Read("models/hero/hero.model"), Read("models/hero/again.model"));

    // A texture path climbing out of the model's folder.
    ASSERT_TRUE(WriteContainer(
        "models/hero/hero.model",
        {{"INFO", Text("VERSION") + U32(2)},
         {"MATERIALS", U32(1) + Text("m") + Text("") + U32(1) + Text("diffuse_map") + Text("./../common/skin.png")},
         {"SURFACES", U32(0)}}));
    FakeGraphics::loaded.clear();
    Model climbing;
    ASSERT_TRUE(climbing.LoadFromContainer("models/hero/hero.model"));
    // The path "./../common/skin.png" is joined to models/hero and then shortened: the ".."
    // removes hero, which gives models/common/skin.png.
    EXPECT_EQ(FakeGraphics::loaded, (std::vector<std::string>{"models/common/skin.png"}));
    EXPECT_STREQ(ResolveModelTexturePath("./skin.png", "models/hero").Get(), "models/hero/skin.png");
    // Without a leading "./" the folder x is not put in front, yet the ".." is still worked out: a
    // and ".." cancel and b.png is left. A null path gives empty text.
    EXPECT_STREQ(ResolveModelTexturePath("a/../b.png", "x").Get(), "b.png");
    EXPECT_STREQ(ResolveModelTexturePath(nullptr, "x").Get(), "");
}

// A container that lacks its SURFACES segment is refused, so a model with nothing in it must still
// be written in a form the reader accepts.
TEST_F(ModelFilesTest, AModelWithoutMaterialsOrSurfacesReadsBackFromItsContainer) {
    Model empty;
    empty.name = "models/e.xml";
    ASSERT_TRUE(empty.BuildContainer("docs://e.model"));
    Model back;
    EXPECT_TRUE(back.LoadFromContainer("e.model"));
    EXPECT_TRUE(back.surfaces.empty());
}

// Containers are put together by hand so that each row can break a single thing. A failed load has
// to return false and log the general message naming the file; the last row is a complete
// container, which shows that the layout itself is accepted.
TEST_F(ModelFilesTest, BrokenContainersFailWithTheirMessage) {
    const std::string info = Text("VERSION") + U32(2);
    const std::string material = U32(0);
    // Makes a SURFACES segment for one surface called s with the three counts given. The counts
    // are only claims about the segments that follow, so a row can make them disagree with the
    // real data.
    auto surfaces = [](uint32_t vertices, uint32_t indices, uint32_t weights) {
        return U32(1) + Text("s") + Text("") + U32(vertices) + U32(indices) + U32(weights);
    };
    // Gives n floats as zero bytes. Indices take two bytes each, so floats(2) stands for four of
    // them and matches a count of 4; that row can then fail only because 4 is not a multiple of
    // three.
    auto floats = [](size_t n) { return std::string(n * 4, '\0'); };
    // Several values sit right at a limit. 65,536 vertices is one more than a surface may have,
    // and 0xFFFFFFFD is -3 as a signed number, a multiple of three that must be refused for its
    // sign. Three vertices need 9 floats, so 8 is one too few.
    struct Row {
        const char* what;
        std::vector<TestSegment> segments;
        bool ok;
    } rows[] = {
        {"version 1", {{"INFO", Text("VERSION") + U32(1)}, {"MATERIALS", material}, {"SURFACES", U32(0)}}, false},
        {"no surfaces segment", {{"INFO", info}, {"MATERIALS", material}}, false},
        {"short info", {{"INFO", Text("VERSION")}, {"MATERIALS", material}, {"SURFACES", U32(0)}}, false},
        {"2^31 materials", {{"INFO", info}, {"MATERIALS", U32(0x80000000u)}, {"SURFACES", U32(0)}}, false},
        {"unknown slot",
         {{"INFO", info},
          {"MATERIALS", U32(1) + Text("m") + Text("") + U32(1) + Text("unknown") + Text("a.png")},
          {"SURFACES", U32(0)}},
         false},
        {"text to the end", {{"INFO", info}, {"MATERIALS", U32(1) + "name-without-end"}, {"SURFACES", U32(0)}}, false},
        {"2^31 surfaces", {{"INFO", info}, {"MATERIALS", material}, {"SURFACES", U32(0x80000000u)}}, false},
        {"65,536 vertices", {{"INFO", info}, {"MATERIALS", material}, {"SURFACES", surfaces(65536, 0, 0)}}, false},
        {"negative indices",
         {{"INFO", info}, {"MATERIALS", material}, {"SURFACES", surfaces(3, 0xFFFFFFFDu, 0)}},
         false},
        {"indices not in threes",
         {{"INFO", info}, {"MATERIALS", material}, {"SURFACES", surfaces(3, 4, 0)}, {"SURFACE_0_INDICES", floats(2)}},
         false},
        {"positions without indices",
         {{"INFO", info}, {"MATERIALS", material}, {"SURFACES", surfaces(3, 3, 0)}, {"SURFACE_0_POSITIONS", floats(9)}},
         false},
        {"short positions",
         {{"INFO", info},
          {"MATERIALS", material},
          {"SURFACES", surfaces(3, 3, 0)},
          {"SURFACE_0_INDICES", std::string(6, '\0')},
          {"SURFACE_0_POSITIONS", floats(8)}},
         false},
        {"long weights",
         {{"INFO", info},
          {"MATERIALS", material},
          {"SURFACES", surfaces(3, 3, 1)},
          {"SURFACE_0_INDICES", std::string(6, '\0')},
          {"SURFACE_0_VERTEX_WEIGHTS", floats(4)}},
         false},
        {"2^31 bones",
         {{"INFO", info}, {"MATERIALS", material}, {"SURFACES", U32(0)}, {"SKELETON", Text("k") + U32(0x80000000u)}},
         false},
        {"whole",
         {{"INFO", info},
          {"MATERIALS", material},
          {"SURFACES", surfaces(3, 3, 0)},
          {"SURFACE_0_INDICES", std::string(6, '\0')},
          {"SURFACE_0_POSITIONS", floats(9)}},
         true},
    };
    for (const Row& row : rows) {
        // The same file is rewritten for each row, and a new model reads it, so nothing is carried
        // over from the row before.
        ASSERT_TRUE(WriteContainer("models/c.model", row.segments));
        Model m;
        LogCapture log;
        EXPECT_EQ(m.LoadFromContainer("models/c.model"), row.ok) << row.what;
        EXPECT_EQ(log.Has("Failed to read model from 'models/c.model'."), !row.ok) << row.what << "\n" << log.All();
        // Compares text, since what is a plain C string. The version row must also name the
        // version found and the one expected, ahead of the general failure message.
        if (std::string(row.what) == "version 1") {
            EXPECT_TRUE(
                log.Has("Unexpected model container version number (1 instead of expected 2) in 'models/c.model'."));
        }
    }
    // Out-of-range indices and weights of a container are dropped with a report.
    std::string identity;
    // Positions 0, 5, 10 and 15 are the diagonal of a 4 x 4 matrix, so the bone gets an identity
    // matrix.
    for (int k = 0; k < 16; ++k) identity += F32(k % 5 == 0 ? 1.0f : 0.0f);
    // The length is passed explicitly because the bytes contain zeros, at which a C string would
    // end. As 16-bit little-endian numbers they are 0, 1 and 5, and 5 is past the three vertices.
    std::string indices = std::string("\x00\x00\x01\x00\x05\x00", 6);
    // The 7 in the second entry is past the three vertices and past the single bone, so that entry
    // must go and the first must stay.
    ModelVertexWeight weights[2] = {{0, 0, 1.0f}, {7, 1, 1.0f}};
    ASSERT_TRUE(WriteContainer("models/c.model",
                               {{"INFO", info},
                                {"MATERIALS", material},
                                {"SURFACES", surfaces(3, 3, 2)},
                                {"SKELETON", Text("k") + U32(1) + Text("root") + Text("") + identity},
                                {"SURFACE_0_INDICES", indices},
                                {"SURFACE_0_VERTEX_WEIGHTS", std::string((const char*)weights, sizeof weights)}}));
    Model m;
    LogCapture log;
    ASSERT_TRUE(m.LoadFromContainer("models/c.model"));
    // The bad index takes its whole triangle with it, and that was the only one, so no indices are
    // left. The load still succeeds, unlike the rows above where the sizes themselves were wrong.
    EXPECT_EQ(m.surfaces[0]->index_count, 0);
    EXPECT_EQ(m.surfaces[0]->weight_count, 1);
    EXPECT_TRUE(log.Has("triangles or vertex weights point past the vertices or bones")) << log.All();
    EXPECT_FALSE(m.LoadFromContainer("models/none.model"));
}

// Names containing quotes, ampersands and angle brackets must come back unchanged from saved XML,
// where these characters have to be escaped. The extension of the target path then decides between
// the XML and the container form.
TEST_F(ModelFilesTest, SavedNamesSurviveAndPathsChooseTheForm) {
    ASSERT_TRUE(ReadXml("models/n.xml", ModelXml("0.9.2", " <array id=\"MATERIALS\"><node id=\"m\"/></array>\n",
                                                 kTriangle, {0, 1, 2})));
    ASSERT_EQ(model->materials.size(), 1u);
    const std::string name = "a\"b&c<d";
    // The names are set on the loaded model rather than in the XML text, so the test depends on
    // the writer to escape them.
    model->materials[0]->name = name.c_str();
    model->materials[0]->LoadTexture(ModelSurfaceMaterial::SLOT_DIFFUSE_MAP, "models/x&y.png");
    Surface()->name = "s\"&<";
    model->skeleton = new Skeleton("k<\"&");
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    model->skeleton->AddBone("b\"&<", "", m);
    // The parent is given by name, with the same special characters as the first bone. The parent
    // index of 0 checked after reloading shows that both spellings still match.
    model->skeleton->AddBone("c", "b\"&<", m);
    model->skeleton->LinkBones();
    ASSERT_TRUE(model->Save("docs://models/saved.xml"));
    Model back;
    back.name = "models/saved.xml";
    LogCapture capture;
    ASSERT_TRUE(back.LoadFromDatabase("models/saved.xml")) << capture.All();
    ASSERT_EQ(back.materials.size(), 1u);
    EXPECT_EQ(std::string(back.materials[0]->name.Get()), name);
    ASSERT_EQ(back.surfaces.size(), 1u);
    EXPECT_STREQ(back.surfaces[0]->name.Get(), "s\"&<");
    // The surface finds its material again after the reload, so the reference between them
    // survives escaping as well as the name itself.
    EXPECT_EQ(back.surfaces[0]->material, back.materials[0]);
    EXPECT_EQ(back.surfaces[0]->vertex_count, 3);
    ASSERT_TRUE(back.skeleton);
    EXPECT_STREQ(back.skeleton->name.Get(), "k<\"&");
    EXPECT_EQ(back.skeleton->bones[1].parent, 0);
    EXPECT_EQ(FakeGraphics::loaded.back(), "models/x&y.png");

    // A path ending in .model gives the binary form, recognised by the 16 characters at its start.
    // The .xm path below shows that an extension other than .model can still give XML.
    ASSERT_TRUE(model->Save("docs://models/saved.model"));
    EXPECT_EQ(Read("models/saved.model").compare(0, 16, "OSTREL_CONTAINER"), 0);
    ASSERT_TRUE(model->Save("docs://x.xm"));
    EXPECT_EQ(Read("x.xm").compare(0, 5, "<?xml"), 0);
}

}  // namespace
