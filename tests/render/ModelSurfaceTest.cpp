/*
 * Checks model surfaces: vertex buffers built per format, tangents, the optimiser, the removal of
 * bad references, materials, bounds and counts. The fixture's AddSurface builds small meshes from
 * literal positions and indices, and its model holds them until TearDown frees the data. Messages
 * are checked through a LogCapture, created before the call that writes them. The optimiser is
 * also compared with a plain one-at-a-time version kept here, which must give the same vertices,
 * indices and weights.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "RenderTestSupport.h"
#include "core/CoreServices.h"
#include "graphics/GraphicsTypes.h"
#include "render/Model.h"

namespace {

class ModelSurfaceTest : public RenderFiles {
protected:
    // The surfaces' buffers go back to the fake graphics before it is removed.
    void TearDown() override {
        model.FreeData();
        RenderFiles::TearDown();
    }
    // A surface of the model over the positions (x, y, z each) and indices, white, texture
    // coordinates 0, normals up.
    ModelSurface* AddSurface(const std::vector<float>& positions, const std::vector<uint16_t>& indices) {
        ModelSurface* s = new ModelSurface(&model);
        model.surfaces.push_back(s);
        // Positions must come in threes: the vertex count is the size divided by 3 with the rest
        // dropped, while the copy below takes the whole vector and would run past the array.
        EXPECT_TRUE(s->Allocate((int)positions.size() / 3, (int)indices.size()));
        memcpy(s->positions, positions.data(), sizeof(float) * positions.size());
        memcpy(s->indices, indices.data(), sizeof(uint16_t) * indices.size());
        for (int v = 0; v < s->vertex_count; ++v) {
            s->colours[v] = 0xFFFFFFFFu;
            s->texcoords[v * 2] = s->texcoords[v * 2 + 1] = 0.0f;
            s->normals[v * 3] = s->normals[v * 3 + 1] = 0.0f;
            s->normals[v * 3 + 2] = -1.0f;
        }
        return s;
    }
    Model model;
};

// 7 is bits 0 to 2, and 399 adds bits 3, 7 and 8. A bit without a name adds no text, but a name is
// followed by a comma whenever a higher bit is set; this is why bit 12 leaves "POSITION," with a
// trailing comma.
TEST(VertexFormatTest, NamesListTheSetBitsInOrder) {
    EXPECT_STREQ(GetVertexFormatName(7).Get(), "POSITION,COLOR,TEXTURE_COORDINATE_0");
    EXPECT_STREQ(GetVertexFormatName(399).Get(),
                 "POSITION,COLOR,TEXTURE_COORDINATE_0,NORMAL,4_BONE_INDICES,4_BONE_WEIGHTS");
    EXPECT_STREQ(GetVertexFormatName(1u << 10).Get(), "");
    EXPECT_STREQ(GetVertexFormatName(0).Get(), "");
    EXPECT_STREQ(GetVertexFormatName(1u | (1u << 12)).Get(), "POSITION,");
}

TEST_F(ModelSurfaceTest, BuffersComeInTheFormatsAskedFor) {
    ModelSurface* s = AddSurface({0, 0, 0, 10, 0, 0, 0, 10, 0}, {0, 1, 2});
    LogCapture log;
    // 495 is 399 plus bits 5 and 6, tangent and bitangent together. No buffer is offered in that
    // format, so the call returns null and logs the names.
    EXPECT_EQ(Model::GetVertexBufferForVertexFormat(s, 495), nullptr);
    EXPECT_TRUE(
        log.Has("Model::GetVertexBufferForVertexFormat failed to return vertex buffer for format "
                "'POSITION,COLOR,TEXTURE_COORDINATE_0,NORMAL,TANGENT,BITANGENT,4_BONE_INDICES,4_BONE_WEIGHTS'."))
        << log.All();
    EXPECT_EQ(Model::GetVertexBufferForVertexFormat(s, 7), nullptr);  // not built by asking
    // Asking for 15 builds the buffers, the one for format 7 in slot 0 and the index buffer
    // included. The request for 7 above has to come first, since after this one slot 0 is filled.
    vq_vertex_buffer_t* b15 = Model::GetVertexBufferForVertexFormat(s, 15);
    ASSERT_NE(b15, nullptr);
    EXPECT_EQ(b15->format, 15u);
    EXPECT_NE(s->vertex_buffers[0], nullptr);
    EXPECT_NE(s->index_buffer, nullptr);
    EXPECT_EQ(s->current_vertex_buffer, s->vertex_buffers[0]);  // no effect: format 7
    // Tangents are made for format 47 from the texture coordinates.
    EXPECT_NE(Model::GetVertexBufferForVertexFormat(s, 47), nullptr);
    EXPECT_NE(s->tangents, nullptr);
    // Without weights there is no skinning buffer.
    EXPECT_EQ(Model::GetVertexBufferForVertexFormat(s, 399), nullptr);
    // Releasing clears the pointers as well, so nothing is left pointing at a buffer that has been
    // given back.
    s->ReleaseBuffers();
    EXPECT_EQ(s->index_buffer, nullptr);
    EXPECT_EQ(s->vertex_buffers[1], nullptr);
}

TEST_F(ModelSurfaceTest, SkinningKeepsTheFourLargestWeightsAndScalesFullVertices) {
    ModelSurface* s = AddSurface({0, 0, 0, 10, 0, 0, 0, 10, 0}, {0, 1, 2});
    // Each entry is bone, vertex, weight. Vertex 0 has five influences, vertex 1 has three, and
    // vertex 2 has one with a bone number too large for a byte.
    const ModelVertexWeight weights[] = {{1, 0, 0.3f}, {2, 0, 0.3f}, {3, 0, 0.2f}, {4, 0, 0.1f},  {5, 0, 0.05f},
                                         {1, 1, 0.2f}, {2, 1, 0.2f}, {3, 1, 0.1f}, {300, 2, 1.0f}};
    s->weight_count = 9;
    // The surface takes the array over; the test does not free it.
    s->weights = (ModelVertexWeight*)malloc(sizeof weights);
    memcpy(s->weights, weights, sizeof weights);
    vq_vertex_buffer_t* buffer = Model::GetVertexBufferForVertexFormat(s, 399);
    ASSERT_NE(buffer, nullptr);
    const uint8_t* bytes = (const uint8_t*)buffer->buffer;
    // A vertex of format 399 takes 56 bytes: position 12, colour 4, texture coordinates 8 and
    // normal 12 make 36, then come four bone bytes and four float weights.
    auto slots = [&](int v) { return (const float*)(bytes + v * 56 + 36 + 4); };
    auto bones = [&](int v) { return bytes + v * 56 + 36; };
    const float* v0 = slots(0);
    // The divisor is the sum of the four weights in the slots: 0.3 + 0.3 + 0.2 + 0.05 = 0.85, so a
    // vertex with all slots in use adds up to 1.
    EXPECT_FLOAT_EQ(v0[0], 0.3f / 0.85f);
    EXPECT_FLOAT_EQ(v0[1], 0.3f / 0.85f);
    EXPECT_FLOAT_EQ(v0[2], 0.2f / 0.85f);
    EXPECT_FLOAT_EQ(v0[3], 0.05f / 0.85f);
    EXPECT_EQ(bones(0)[3], 5);
    // Three weights summing to 0.5 stay as they are.
    EXPECT_FLOAT_EQ(slots(1)[0], 0.2f);
    EXPECT_FLOAT_EQ(slots(1)[2], 0.1f);
    EXPECT_FLOAT_EQ(slots(1)[3], 0.0f);
    // Bone indices keep their low eight bits.
    EXPECT_EQ(bones(2)[0], 300 & 0xFF);
}

// With all texture coordinates equal there is no direction to derive, and fixed vectors are used:
// the tangent has y = -1 and the bitangent z = 1. A second call replaces them once the coordinates
// span the triangle.
TEST_F(ModelSurfaceTest, EqualTextureCoordinatesGiveTheFixedTangents) {
    ModelSurface* s = AddSurface({0, 0, 0, 10, 0, 0, 0, 10, 0}, {0, 1, 2});
    s->CalculateTangents();
    for (int v = 0; v < 3; ++v) {
        EXPECT_FLOAT_EQ(s->tangents[v * 3 + 1], -1.0f);
        EXPECT_FLOAT_EQ(s->bitangents[v * 3 + 2], 1.0f);
    }
    // Texture coordinates along x and y give tangent x and bitangent y.
    float uv[6] = {0, 0, 1, 0, 0, 1};
    memcpy(s->texcoords, uv, sizeof uv);
    s->CalculateTangents();
    EXPECT_FLOAT_EQ(s->tangents[0], 1.0f);
    EXPECT_FLOAT_EQ(s->bitangents[1], 1.0f);
}

// Vertex 1 merges into 0 and vertex 2 moves down to 1, so the triangle reads 0 0 1 and is removed.
// Its vertices then have no user left and go as well, which leaves the surface empty. A second run
// finds nothing to do and returns false.
TEST_F(ModelSurfaceTest, TheOptimiserEmptiesATriangleOverTwoIdenticalVertices) {
    model.name = "models/two.xml";
    AddSurface({1, 2, 3, 1, 2, 3, 5, 5, 5}, {0, 1, 2});
    LogCapture log;
    EXPECT_TRUE(model.OptimizeSurfaces());
    EXPECT_EQ(model.surfaces[0]->vertex_count, 0);
    EXPECT_EQ(model.surfaces[0]->index_count, 0);
    EXPECT_TRUE(log.Has("ModelSurface::Optimize removing identical vertex #1."));
    EXPECT_TRUE(log.Has("ModelSurface::Optimize Surface triangle #0 degenerated (indices 0 0 1)"));
    EXPECT_TRUE(log.Has("Model 'models/two.xml' can be optimized (3 -> 0 verts, 1 -> 0 tris in")) << log.All();
    EXPECT_FALSE(model.OptimizeSurfaces());
}

// The optimiser's merging, step by step as it was first written: every later vertex compared with
// every earlier one and removed one at a time. The optimiser must leave a surface exactly so.
void OptimiseOneByOne(ModelSurface* s) {
    // After a removal j still moves on, so the vertex that slid into its place is not compared
    // with this i. It can still be merged when a later i comes round.
    for (int i = 0; i < s->vertex_count; ++i) {
        for (int j = i + 1; j < s->vertex_count; ++j) {
            if (!s->IsSameVertex(i, j)) continue;
            // Indices are redirected before the removal, because RemoveVertex renumbers the
            // vertices behind j and the number j then means another vertex.
            for (int k = 0; k < s->index_count; ++k)
                if (s->indices[k] == j) s->indices[k] = (uint16_t)i;
            s->RemoveVertex(j);
        }
    }
    // Removes triangles that use a vertex twice or have two corners at the same place. The count
    // is divided by 3, so loose indices at the end are never read as a triangle.
    int t = 0;
    while (s->index_count >= 3 && t < s->index_count / 3) {
        uint16_t* tri = s->indices + t * 3;
        bool degenerate = tri[0] == tri[1] || tri[0] == tri[2] || tri[1] == tri[2];
        // The corners' positions are read only when all three indices lie inside the vertices. A
        // triangle that points past them is kept as it is, unless two of its indices are equal.
        if (!degenerate && tri[0] < s->vertex_count && tri[1] < s->vertex_count && tri[2] < s->vertex_count) {
            for (int a = 0; a < 3; ++a)
                for (int b = a + 1; b < 3; ++b) {
                    const float* p = s->positions + tri[a] * 3;
                    const float* q = s->positions + tri[b] * 3;
                    if (fabsf(p[0] - q[0]) < 0.000001f && fabsf(p[1] - q[1]) < 0.000001f &&
                        fabsf(p[2] - q[2]) < 0.000001f)
                        degenerate = true;
                }
        }
        if (!degenerate) {
            ++t;
            continue;
        }
        // The later indices slide down over the removed triangle, so t stays where it is to look
        // at the next one. With 10 indices and t = 1, 10 - 3 - 3 = 4 are moved, the loose tenth
        // among them.
        memmove(tri, tri + 3, sizeof(uint16_t) * (size_t)(s->index_count - t * 3 - 3));
        s->index_count -= 3;
    }
    // Counts the uses of each vertex and then removes the unused ones. Indices past the vertices
    // are not counted, as they have no entry.
    std::vector<int> references((size_t)s->vertex_count, 0);
    for (int k = 0; k < s->index_count; ++k)
        if (s->indices[k] < s->vertex_count) ++references[s->indices[k]];
    for (int v = 0; v < s->vertex_count;) {
        if (references[(size_t)v] > 0) {
            ++v;
            continue;
        }
        s->RemoveVertex(v);
        // Keeps the counts in step with the vertices, which have just moved down by one; v
        // therefore stays too.
        references.erase(references.begin() + v);
    }
}

// Cases where the order matters: a chain of near vertices (a near b, b near c, a not near c), runs
// of twins (the vertex moving into a removed one's place waits for the next round), a vertex that
// is not a number, indices and weights past the vertices, and a triangle over two twins.
TEST_F(ModelSurfaceTest, TheOptimiserLeavesASurfaceAsRemovingOneAtATimeDid) {
    // In the chain, b lies e from a and merges into it, while c lies 2e away and stays. Triangle 0
    // 1 3 then becomes 0 0 2 and is dropped, and the other two survive as 0 1 2 and 1 0 2.
    const float e = 0.00006f, t = 0.00002f;
    struct Row {
        const char* what;
        std::vector<float> positions;
        std::vector<uint16_t> indices;
    } rows[] = {
        {"chain", {0, 0, 0, e, 0, 0, 2 * e, 0, 0, 5, 5, 5}, {0, 1, 3, 1, 2, 3, 2, 0, 3}},
        {"run of twins",
         {1, 1, 1, 1 + t, 1, 1, 1 + 2 * t, 1, 1, 1 + 3 * t, 1, 1, 7, 7, 7, 1 + 4 * t, 1, 1},
         {0, 4, 1, 2, 4, 3, 5, 4, 0}},
        {"not a number", {NAN, 0, 0, NAN, 0, 0, 3, 3, 3, 3, 3, 3, 9, 0, 0}, {0, 1, 2, 3, 4, 0, 1, 3, 4}},
        {"past the vertices", {0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 4, 0, 4, 4, 0}, {0, 2, 3, 1, 4, 9, 2, 3, 4, 7}},
        {"twins in a triangle", {2, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 2}, {0, 1, 2, 0, 2, 3}},
    };
    for (const Row& row : rows) {
        ModelSurface* fast = AddSurface(row.positions, row.indices);
        ModelSurface* slow = AddSurface(row.positions, row.indices);
        for (ModelSurface* s : {fast, slow}) {
            // One weight more than there are vertices: weight w names vertex w, so the last one
            // points just past the end. Each surface gets its own array, since both runs change
            // it.
            s->weight_count = s->vertex_count + 1;
            s->weights = (ModelVertexWeight*)malloc(sizeof(ModelVertexWeight) * (size_t)s->weight_count);
            for (int w = 0; w < s->weight_count; ++w) s->weights[w] = {(uint16_t)(w % 2), (uint16_t)w, 1.0f};
        }
        fast->Optimize();
        OptimiseOneByOne(slow);
        // The counts must agree before the arrays are compared, as the sizes of the comparisons
        // come from the first surface only.
        ASSERT_EQ(fast->vertex_count, slow->vertex_count) << row.what;
        ASSERT_EQ(fast->index_count, slow->index_count) << row.what;
        EXPECT_EQ(0, memcmp(fast->indices, slow->indices, sizeof(uint16_t) * (size_t)fast->index_count)) << row.what;
        // Compared as bytes, so that a coordinate that is not a number equals its own copy, which
        // == would deny.
        EXPECT_EQ(0, memcmp(fast->positions, slow->positions, sizeof(float) * 3 * (size_t)fast->vertex_count))
            << row.what;
        ASSERT_EQ(fast->weight_count, slow->weight_count) << row.what;
        for (int w = 0; w < fast->weight_count; ++w)
            EXPECT_EQ(fast->weights[w].vertex, slow->weights[w].vertex) << row.what << " weight " << w;
    }
}

// 60,000 vertices, each the twin of another: merged in a moment, not in the square of their number.
TEST_F(ModelSurfaceTest, TheOptimiserMergesManyVerticesQuickly) {
    std::vector<float> positions;
    std::vector<uint16_t> indices;
    for (int copy = 0; copy < 2; ++copy)
        for (int v = 0; v < 30000; ++v) {
            // On one vertical line: comparing a pair reads all three coordinates.
            positions.insert(positions.end(), {0.0f, 0.0f, (float)v});
            // Every third vertex closes a triangle over itself and the two before it. The highest
            // index is 59999, which still fits in 16 bits.
            if (v % 3 == 2)
                for (int k = 2; k >= 0; --k) indices.push_back((uint16_t)(copy * 30000 + v - k));
        }
    ModelSurface* s = AddSurface(positions, indices);
    const uint32_t start = VQ_GetTime();
    EXPECT_TRUE(s->Optimize());
    const uint32_t took = VQ_GetTime() - start;
    // The second copy's vertices merge into the first's, one unit apart from their neighbours so
    // that nothing else merges. All 20,000 triangles stay, because a triangle equal to another is
    // not removed, nor is one whose corners lie on a line.
    EXPECT_EQ(s->vertex_count, 30000);
    EXPECT_EQ(s->index_count, 60000);
    // Comparing every pair took 6 s here (optimised build); the grid takes a quarter of a second.
    EXPECT_LT(took, 3000u);
}

TEST_F(ModelSurfaceTest, TheOptimiserDropsLightWeightsAndMergesDuplicates) {
    ModelSurface* s = AddSurface({0, 0, 0, 10, 0, 0, 0, 10, 0}, {0, 1, 2});
    // On vertex 0 the 0.01 is dropped before scaling, so the rest is divided by 0.5 + 0.3 = 0.8.
    // Both remaining entries name bone 1 and add up to a single weight of 1. The logged count of 2
    // is the dropped weight plus the one merged away.
    const ModelVertexWeight weights[] = {{1, 0, 0.5f}, {2, 0, 0.01f}, {1, 0, 0.3f}, {1, 1, 1.0f}};
    s->weight_count = 4;
    s->weights = (ModelVertexWeight*)malloc(sizeof weights);
    memcpy(s->weights, weights, sizeof weights);
    LogCapture log;
    EXPECT_TRUE(s->Optimize());
    ASSERT_EQ(s->weight_count, 2);
    EXPECT_FLOAT_EQ(s->weights[0].weight, 0.5f / 0.8f + 0.3f / 0.8f);
    EXPECT_TRUE(log.Has("ModelSurface::Optimize 2 vertex weights with near zero (less than 0.05) weight removed."))
        << log.All();
}

TEST_F(ModelSurfaceTest, ReferencesPastTheVerticesOrBonesAreDropped) {
    ModelSurface* s = AddSurface({0, 0, 0, 10, 0, 0, 0, 10, 0}, {0, 1, 2, 0, 1, 3, 1, 2});
    const ModelVertexWeight weights[] = {{0, 0, 1.0f}, {2, 1, 1.0f}, {0, 3, 1.0f}, {1, 2, 1.0f}};
    s->weight_count = 4;
    s->weights = (ModelVertexWeight*)malloc(sizeof weights);
    memcpy(s->weights, weights, sizeof weights);
    // With two bones and three vertices, the weight on bone 2 and the weight on vertex 3 go, and
    // so does the triangle 0 1 3, which makes 3. The two loose indices at the end are cut off
    // without being counted.
    EXPECT_EQ(s->DropInvalidReferences(2), 3);
    EXPECT_EQ(s->index_count, 3);
    ASSERT_EQ(s->weight_count, 2);
    EXPECT_EQ(s->weights[1].vertex, 2);
    // Bones at or above 256 cannot be packed: they go whatever the skeleton holds.
    s->weights[1].bone = 256;
    EXPECT_EQ(s->DropInvalidReferences(1000), 1);
}

TEST_F(ModelSurfaceTest, MaterialsChooseTheirLayerAndBlendMode) {
    // With both tags FOLIAGE decides the layer: WATER alone gives 3, the pair gives 1. An opaque
    // material without tags is the only row with blend 3.
    struct Row {
        const char* tags;
        bool transparent;
        int layer, blend;
    } rows[] = {{"WATER,FOLIAGE", false, 1, 1}, {"", true, 3, 1}, {"", false, 1, 3}, {"WATER", false, 3, 1}};
    for (const Row& row : rows) {
        ModelSurfaceMaterial* material = new ModelSurfaceMaterial();
        TagSet::SetFromList(material->tags, row.tags);
        material->transparent = row.transparent;
        model.materials.push_back(material);
    }
    LogCapture log;
    model.ResolveMaterialEffects();
    // Resolving again must leave the same result and not repeat the message counted below.
    model.ResolveMaterialEffects();
    for (size_t i = 0; i < model.materials.size(); ++i) {
        EXPECT_EQ(model.materials[i]->render_layer, rows[i].layer) << rows[i].tags;
        EXPECT_EQ(model.materials[i]->blend_mode, rows[i].blend) << rows[i].tags;
        EXPECT_EQ(model.materials[i]->effect, nullptr);
    }
    // The missing shader effects say so once per run at most.
    EXPECT_LE(log.Count("shader effects are not available yet"), 1);
}

// Two surfaces of two vertices each, centred at x = 0 and x = 10. The merged centre lies midway at
// 5, and the sphere must reach at least 5 plus the row's radius to hold both: 6.5 for 1.5, and 6
// for 1.
TEST_F(ModelSurfaceTest, MergedSpheresHoldBothSurfaces) {
    struct Row {
        float radius;
        float merged;
    } rows[] = {{1.5f, 7.0f}, {1.0f, 6.0f}};
    for (const Row& row : rows) {
        Model m;
        for (float x : {0.0f, 10.0f}) {
            ModelSurface* s = new ModelSurface(&m);
            m.surfaces.push_back(s);
            ASSERT_TRUE(s->Allocate(2, 0));
            float p[6] = {x - row.radius, 0, 0, x + row.radius, 0, 0};
            memcpy(s->positions, p, sizeof p);
        }
        m.CalculateBounds();
        EXPECT_FLOAT_EQ(m.sphere_centre[0], 5.0f);
        EXPECT_FLOAT_EQ(m.sphere_radius, row.merged) << row.radius;
        EXPECT_GE(m.sphere_radius, 5.0f + row.radius);
    }
    // Without surfaces the box keeps its starting values, with the minimum above the maximum, so
    // code that reads the bounds of an empty model gets an inverted box and radii of 0.
    Model empty;
    empty.CalculateBounds();
    EXPECT_EQ(empty.bbox_min[0], 1000000.0f);
    EXPECT_EQ(empty.bbox_max[2], -1000000.0f);
    EXPECT_EQ(empty.sphere_radius, 0.0f);
    EXPECT_EQ(empty.horizontal_radius, 0.0f);
}

TEST_F(ModelSurfaceTest, QueriesSumOverTheSurfaces) {
    AddSurface({0, 0, 0, 10, 0, 0, 0, 10, 0}, {0, 1, 2});
    // Seven indices make two triangles, and the loose last one is ignored; with the first
    // surface's triangle that is 3. The first surface has no material, which the queries below
    // must cope with.
    ModelSurface* s = AddSurface({0, 0, 0, 3, 4, 0, 0, 10, 0, 1, 1, 1}, {0, 1, 2, 1, 2, 3, 0});
    s->material = new ModelSurfaceMaterial();
    model.materials.push_back(s->material);
    EXPECT_EQ(model.GetVertexCount(), 7);
    EXPECT_EQ(model.GetTriangleCount(), 3);
    EXPECT_FALSE(model.IsSkinned());
    EXPECT_FALSE(model.HasTransparentSurface());
    // The material's own flag is never touched here; loading this texture into the glow slot is
    // what turns the model transparent.
    s->material->LoadTexture(ModelSurfaceMaterial::SLOT_GLOW_MAP, "glow-alpha.png");
    EXPECT_TRUE(model.HasGlowMap());
    EXPECT_TRUE(model.HasTransparentSurface());
    model.CalculateBounds();
    // Measured in x and y from the model's origin, where (10, 0) and (0, 10) are the farthest
    // vertices. From the middle of the box at (5, 5) it would be about 7.07.
    EXPECT_FLOAT_EQ(model.horizontal_radius, 10.0f);
}

}  // namespace
