// The OBJ reader: axes, winding, shared corners, negative indices, materials, and its refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "../render/RenderTestSupport.h"
#include "ModelToolTestSupport.h"
#include "render/Model.h"

namespace {

using vqmodel::Mesh;

// A unit cube of six quads, counter-clockwise seen from outside, y up; `index` writes a corner.
std::string Cube(const std::function<std::string(int)>& index) {
    // The comment, mtllib, o, g and s lines must be accepted without effect: the cube still comes
    // out as one mesh.
    std::string text = "# cube\nmtllib cube.mtl\no cube\ng sides\ns off\n";
    const char* const vertices[] = {"-1 -1 -1", "1 -1 -1", "1 1 -1", "-1 1 -1", "-1 -1 1", "1 -1 1", "1 1 1", "-1 1 1"};
    for (const char* v : vertices) text += std::string("v ") + v + "\n";
    // Corners are numbered from 0 here, and `index` turns them into whatever the file should say,
    // so the same cube can be written with positive or negative indices.
    const int faces[6][4] = {{4, 5, 6, 7}, {1, 0, 3, 2}, {3, 7, 6, 2}, {0, 1, 5, 4}, {1, 2, 6, 5}, {0, 4, 7, 3}};
    for (const auto& f : faces) {
        text += "f";
        for (int c : f) text += " " + index(c);
        text += "\n";
    }
    return text;
}

// The name passed here, "cube.obj", is what the expected error messages begin with.
bool Read(const std::string& text, std::vector<Mesh>* meshes, vqmodel::Error* error) {
    return vqmodel::ReadObj(text.data(), text.size(), "cube.obj", meshes, error);
}

TEST(ObjReaderTest, ACubeOfQuadsGivesTwelveTrianglesFacingOutward) {
    std::vector<Mesh> meshes;
    vqmodel::Error error;
    // OBJ indices start at 1, so corner 0 is written as 1.
    ASSERT_TRUE(Read(Cube([](int c) { return std::to_string(c + 1); }), &meshes, &error)) << error.Text();
    ASSERT_EQ(meshes.size(), 1u);
    const Mesh& cube = meshes[0];
    // Six quads of two triangles with three indices each: 6 * 2 * 3 = 36.
    EXPECT_EQ(cube.indices.size(), 36u);
    EXPECT_EQ(cube.vertices.size(), 24u);  // each face its own corners: the normals differ
    // The file's top face (y = 1) is the engine's up: -z, normal (0, 0, -1).
    int top = 0;
    // The file gives no normals, so these come from the reader. The cube's normals lie along the
    // axes, so the threshold of -0.5 leaves just the corners of the face that points to -z.
    for (const vqmodel::Vertex& v : cube.vertices) {
        if (v.n[2] > -0.5f) continue;
        ++top;
        EXPECT_FLOAT_EQ(v.p[2], -1.0f);
        EXPECT_FLOAT_EQ(v.n[0], 0.0f);
        EXPECT_FLOAT_EQ(v.n[1], 0.0f);
        EXPECT_FLOAT_EQ(v.n[2], -1.0f);
    }
    EXPECT_EQ(top, 4);

    // The engine's normal rule over the written winding agrees with every normal.
    StartTestEngine();
    Model model;
    ModelSurface* surface = new ModelSurface(&model);
    model.surfaces.push_back(surface);
    ASSERT_TRUE(surface->Allocate((int)cube.vertices.size(), (int)cube.indices.size()));
    for (size_t i = 0; i < cube.vertices.size(); ++i)
        for (int k = 0; k < 3; ++k) surface->positions[i * 3 + k] = cube.vertices[i].p[k];
    for (size_t i = 0; i < cube.indices.size(); ++i) surface->indices[i] = (uint16_t)cube.indices[i];
    // The normals are worked out afresh from the positions and indices copied above. If the reader
    // had turned the winding the wrong way, they would point inward and the dot products would be
    // near -1.
    surface->CalculateNormals();
    for (size_t i = 0; i < cube.vertices.size(); ++i) {
        float dot = 0;
        for (int k = 0; k < 3; ++k) dot += surface->normals[i * 3 + k] * cube.vertices[i].n[k];
        // For unit normals 0.999 allows an angle of about 2.5 degrees.
        EXPECT_GE(dot, 0.999f) << "vertex " << i;
    }
}

TEST(ObjReaderTest, NegativeIndicesCountBackFromTheLastVertex) {
    std::vector<Mesh> positive, negative;
    vqmodel::Error error;
    ASSERT_TRUE(Read(Cube([](int c) { return std::to_string(c + 1); }), &positive, &error));
    // With eight vertices defined, -1 is the last and -8 the first, so c - 8 names the same corner
    // as c + 1: corner 0 is -8 and corner 7 is -1.
    ASSERT_TRUE(Read(Cube([](int c) { return std::to_string(c - 8); }), &negative, &error)) << error.Text();
    ASSERT_EQ(negative.size(), 1u);
    EXPECT_EQ(negative[0].indices, positive[0].indices);
    ASSERT_EQ(negative[0].vertices.size(), positive[0].vertices.size());
    // Vertices are compared as raw bytes, so they have to be identical and not merely close.
    for (size_t i = 0; i < positive[0].vertices.size(); ++i)
        EXPECT_EQ(0, memcmp(&negative[0].vertices[i], &positive[0].vertices[i], sizeof(vqmodel::Vertex)));
}

TEST(ObjReaderTest, MaterialsSplitSurfacesAndCornersWithTheSameIndicesAreShared) {
    // The quad lists its corners as 1, 4, 3, 2, so the mesh's vertex 1 is the file's corner 4. The
    // checks below rely on vertices being numbered by first use.
    const std::string text =
        "v 0 0 0\nv 1 0 0\nv 1 0 1\nv 0 0 1\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvn 0 1 0\n"
        "usemtl top\nf 1/1/1 4/4/1 3/3/1 2/2/1\n"
        "usemtl bottom\nf 1/1 2/2 3/3\n"
        "usemtl top\nf 1/1/1 2/2/1 3/3/1\n";
    std::vector<Mesh> meshes;
    vqmodel::Error error;
    ASSERT_TRUE(Read(text, &meshes, &error)) << error.Text();
    // Going back to "top" adds to the surface already begun: three usemtl lines, but two meshes,
    // in the order the names first appear.
    ASSERT_EQ(meshes.size(), 2u);
    EXPECT_EQ(meshes[0].material, "top");
    EXPECT_EQ(meshes[1].material, "bottom");
    EXPECT_EQ(meshes[0].vertices.size(), 4u);  // the third face reuses the quad's corners
    // The quad gives two triangles and the last face one: 6 + 3 = 9 indices.
    EXPECT_EQ(meshes[0].indices.size(), 9u);
    // Texture rows run down from the top: v becomes 1 - v.
    EXPECT_EQ(meshes[0].vertices[1].uv[1], 0.0f);
    // Vertex 0 has v = 0 in the file and becomes 1, while vertex 1 has v = 1 and becomes 0.
    EXPECT_EQ(meshes[0].vertices[0].uv[1], 1.0f);
    // The fan's first triangle (0, 1, 2) is written turned: (0, 2, 1).
    EXPECT_EQ(meshes[0].indices[0], 0u);
    // In the file's numbers, the fan's triangle 1, 4, 3 comes out as 1, 3, 4.
    EXPECT_EQ(meshes[0].indices[1], 2u);
    EXPECT_EQ(meshes[0].indices[2], 1u);
}

TEST(ObjReaderTest, BadInputIsRefusedWithItsLine) {
    // Some rows sit right at a limit. With three vertices -3 is the first, so -4 is refused. 1e99
    // would fit a double but not a float. 2147483648 is one past the largest index, and the
    // twenty-digit number does not fit 64 bits either, yet both get the same message. The row with
    // a blank line shows that blank lines count in the line number.
    const struct Row {
        const char* text;
        const char* message;
    } rows[] = {
        {"v 0 0 0\nvp 1 2\n", "cube.obj:2: unknown keyword 'vp'"},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 0 1 2\n", "cube.obj:4: vertex index 0 (indices start at 1)"},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 4\n", "cube.obj:4: vertex index 4 past the end (3 defined)"},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 -4\n", "cube.obj:4: vertex index -4 past the end (3 defined)"},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1/2 2/1 3/1\n",
         "cube.obj:4: texture coordinate index 2 past the end (0 defined)"},
        {"v 0 nan 0\n", "cube.obj:1: 'nan' is not a finite number"},
        {"v 0 1e99 0\n", "cube.obj:1: '1e99' is not a finite number"},
        {"v 0 x 0\n", "cube.obj:1: 'x' is not a number"},
        {"v 0 0\n", "cube.obj:1: a number is missing"},
        {"v 0 0 0\nv 1 0 0\n\nf 1 2\n", "cube.obj:4: a face needs at least 3 vertices, this one has 2"},
        {"v 0 0 0\nf 1 1 2147483648\n",
         "cube.obj:2: vertex index beyond 2147483647 (the reader takes at most that many)"},
        {"v 0 0 0\nf 1 1 99999999999999999999\n",
         "cube.obj:2: vertex index beyond 2147483647 (the reader takes at most that many)"},
        {"v 0 0 0\nusemtl\n", "cube.obj:2: usemtl without a name"},
    };
    for (const Row& row : rows) {
        std::vector<Mesh> meshes;
        vqmodel::Error error;
        EXPECT_FALSE(Read(row.text, &meshes, &error)) << row.text;
        // The whole message is compared, so a change of wording in the reader has to be made here
        // too.
        EXPECT_EQ(error.Text(), row.message) << row.text;
        // A refused file leaves the output empty, even when good lines came before the bad one.
        EXPECT_TRUE(meshes.empty());
    }
}

}  // namespace
