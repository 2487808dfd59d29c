// Nine-patch drawing on the recording renderer: the quads that reach the vertex buffer.
#include <string.h>

#include <vector>

#include "UITestSupport.h"
#include "graphics/GraphicsContext.h"
#include "graphics/GraphicsService.h"
#include "ui/components/NinePatch.h"

namespace {

// The checks read back what the recording renderer received, so a test calls ClearCalls just
// before its draw and DrawnVertices just after it.
class NinePatchTest : public UITest {
protected:
    // The vertices of the quads drawn since the last ClearCalls (one batch).
    std::vector<vq_vertex_t> DrawnVertices() {
        // The loop sees recorded DrawIndexed calls, so the batch must be closed before the call
        // list is read.
        CloseBatch();
        std::vector<vq_vertex_t> vertices;
        for (const std::string& call : renderer_->Calls()) {
            unsigned buffer = 0, indices = 0, count = 0, instances = 0;
            // sscanf returns 4 when the whole DrawIndexed pattern matched; other recorded calls
            // are skipped.
            if (sscanf(call.c_str(), "DrawIndexed(%u,%u,%u,%u)", &buffer, &indices, &count, &instances) != 4) continue;
            std::vector<uint8_t> bytes = renderer_->BufferContents(buffer);
            // A quad is two triangles, so six indices but four vertices: 54 indices are 9 quads
            // and 36 vertices.
            size_t quads = count / 6;
            EXPECT_GE(bytes.size(), quads * 4 * sizeof(vq_vertex_t));
            // The vector is overwritten, not appended to: with several draws the last batch would
            // remain. The copy also starts at byte 0 of the buffer.
            vertices.resize(quads * 4);
            memcpy(vertices.data(), bytes.data(), quads * 4 * sizeof(vq_vertex_t));
        }
        return vertices;
    }
};

struct Rect {
    float left, top, right, bottom;
};

Rect QuadRect(const std::vector<vq_vertex_t>& v, int quad) {
    // Vertices 0 and 3 are opposite corners, top-left and bottom-right, which is enough for an
    // upright rectangle.
    const vq_vertex_t* q = &v[quad * 4];
    return {q[0].x, q[0].y, q[3].x, q[3].y};
}

TEST_F(NinePatchTest, CornersKeepTheirSizeAndTheMiddleStretches) {
    vq_bitmap_t* bitmap = MakeBitmap(64, 64);
    renderer_->ClearCalls();
    DrawNinePatchBitmap(bitmap, 10, 20, 200, 100, 16, 16, 16, 16);
    std::vector<vq_vertex_t> v = DrawnVertices();
    ASSERT_EQ(v.size(), 36u);
    // The target spans x 10 to 210 and y 20 to 120. Margins of 16 put the inner cuts at 10 + 16 =
    // 26 and 210 - 16 = 194 across, and at 36 and 104 down.
    const Rect expected[9] = {
        {10, 20, 26, 36},   {26, 20, 194, 36},   {194, 20, 210, 36},    // top row
        {10, 36, 26, 104},  {26, 36, 194, 104},  {194, 36, 210, 104},   // middle row
        {10, 104, 26, 120}, {26, 104, 194, 120}, {194, 104, 210, 120},  // bottom row
    };
    for (int i = 0; i < 9; ++i) {
        Rect r = QuadRect(v, i);
        EXPECT_FLOAT_EQ(r.left, expected[i].left) << i;
        EXPECT_FLOAT_EQ(r.top, expected[i].top) << i;
        EXPECT_FLOAT_EQ(r.right, expected[i].right) << i;
        EXPECT_FLOAT_EQ(r.bottom, expected[i].bottom) << i;
    }
    // Top edge 168 x 16, centre 168 x 68 with u from 16/64 to 48/64.
    Rect top = QuadRect(v, 1), centre = QuadRect(v, 4);
    EXPECT_FLOAT_EQ(top.right - top.left, 168);
    EXPECT_FLOAT_EQ(top.bottom - top.top, 16);
    EXPECT_FLOAT_EQ(centre.bottom - centre.top, 68);
    // Quad 4 is the centre, so its vertices are v[16] to v[19].
    EXPECT_FLOAT_EQ(v[16].u, 16.0f / 64);
    EXPECT_FLOAT_EQ(v[19].u, 48.0f / 64);
    EXPECT_FLOAT_EQ(v[16].v, 16.0f / 64);
    EXPECT_FLOAT_EQ(v[19].v, 48.0f / 64);
    // Vertex order top-left, top-right, bottom-left, bottom-right.
    EXPECT_FLOAT_EQ(v[17].x, 194);
    EXPECT_FLOAT_EQ(v[17].y, 36);
    EXPECT_FLOAT_EQ(v[18].x, 26);
    EXPECT_FLOAT_EQ(v[18].y, 104);
}

TEST_F(NinePatchTest, ATargetSmallerThanTheCornersIsEnlarged) {
    vq_bitmap_t* bitmap = MakeBitmap(64, 64);
    renderer_->ClearCalls();
    DrawNinePatchBitmap(bitmap, 0, 0, 20, 20, 16, 16, 16, 16);
    std::vector<vq_vertex_t> v = DrawnVertices();
    ASSERT_EQ(v.size(), 36u);
    // The two margins need 16 + 16 = 32, more than the 20 asked for, so the last vertex of the
    // ninth quad lies at 32, 32.
    EXPECT_FLOAT_EQ(v[35].x, 32);
    EXPECT_FLOAT_EQ(v[35].y, 32);
    Rect centre = QuadRect(v, 4);
    // Nothing is left between the margins, yet the centre quad is still among the 36 vertices with
    // zero size.
    EXPECT_FLOAT_EQ(centre.right - centre.left, 0);
    EXPECT_FLOAT_EQ(centre.bottom - centre.top, 0);
}

TEST_F(NinePatchTest, ZeroMarginsStretchTheWholeBitmapAsTheCentre) {
    vq_bitmap_t* bitmap = MakeBitmap(64, 32);
    renderer_->ClearCalls();
    DrawNinePatchBitmap(bitmap, 5, 5, 100, 50, 0, 0, 0, 0);
    std::vector<vq_vertex_t> v = DrawnVertices();
    // The empty patches are dropped by the service; the centre carries the whole bitmap.
    bool found = false;
    // The number of quads is left open here, so the centre is searched for by its corners: 5 + 100
    // = 105 and 5 + 50 = 55. Writing the bound as q + 3 keeps an empty vector from wrapping the
    // unsigned size.
    for (size_t q = 0; q + 3 < v.size(); q += 4) {
        if (v[q].x == 5 && v[q].y == 5 && v[q + 3].x == 105 && v[q + 3].y == 55) {
            found = true;
            EXPECT_FLOAT_EQ(v[q].u, 0);
            EXPECT_FLOAT_EQ(v[q + 3].u, 1);
            EXPECT_FLOAT_EQ(v[q + 3].v, 1);
        }
    }
    EXPECT_TRUE(found);
}

TEST_F(NinePatchTest, VerticesCarryTheCurrentColourAndDepth) {
    vq_bitmap_t* bitmap = MakeBitmap(64, 64);
    vq_color_t orange = {1, 0.5f, 0, 0.5f};
    VQ_Graphics_SetColorWithAlpha(&orange);
    float depth = 0.25f;
    VQ_Graphics_SetDepth(&depth);
    renderer_->ClearCalls();
    DrawNinePatchBitmap(bitmap, 0, 0, 100, 100, 8, 8, 8, 8);
    std::vector<vq_vertex_t> v = DrawnVertices();
    ASSERT_EQ(v.size(), 36u);
    // Packed ARGB 0x7FFF7F00; a renderer that takes red first gets it with red and blue swapped.
    uint32_t expected = VQG_UsesRgbaVertexColors() ? 0x7F007FFFu : 0x7FFF7F00u;
    for (const vq_vertex_t& vertex : v) {
        EXPECT_EQ(vertex.color, expected);
        EXPECT_FLOAT_EQ(vertex.z, 0.25f);
    }
}

TEST_F(NinePatchTest, NoBitmapDrawsNothing) {
    renderer_->ClearCalls();
    // With no DrawIndexed recorded, DrawnVertices returns its vector still empty.
    DrawNinePatchBitmap(nullptr, 0, 0, 100, 100, 8, 8, 8, 8);
    EXPECT_TRUE(DrawnVertices().empty());
}

}  // namespace
