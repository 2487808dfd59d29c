// The row of upgrade dots on the recording renderer: places, sizes and which dots are filled; no
// dots for a count below 1, at most a row's worth for a hand-edited count.
#include <string.h>

#include <vector>

#include "GameScreensTestSupport.h"
#include "core/vq_api.h"
#include "graphics/GraphicsService.h"
#include "screens/UpgradeDots.h"

namespace {

// Reads back what was really drawn: the helper turns recorded draw calls into vertices, and the
// test measures position and width from those rather than from any value the drawing code reports.
class UpgradeDotsTest : public GameScreensTest {
protected:
    std::vector<vq_vertex_t> DrawnVertices() {
        // Quads still waiting in the open batch have no draw call yet, so the batch is closed
        // before the call list is read.
        CloseBatch();
        std::vector<vq_vertex_t> vertices;
        for (const std::string& call : renderer_->Calls()) {
            unsigned buffer = 0, indices = 0, count = 0, instances = 0;
            // Other recorded calls fail to match all four numbers and are skipped.
            if (sscanf(call.c_str(), "DrawIndexed(%u,%u,%u,%u)", &buffer, &indices, &count, &instances) != 4) continue;
            std::vector<uint8_t> bytes = renderer_->BufferContents(buffer);
            // A quad is two triangles, so six indices stand for four vertices: a count of 18 gives
            // 3 quads and 12 vertices.
            const size_t quads = count / 6;
            if (bytes.size() < quads * 4 * sizeof(vq_vertex_t)) continue;
            const size_t first = vertices.size();
            vertices.resize(first + quads * 4);
            memcpy(vertices.data() + first, bytes.data(), quads * 4 * sizeof(vq_vertex_t));
        }
        return vertices;
    }
};

TEST_F(UpgradeDotsTest, TheDotsAreSpacedByTheEmptyDotAndFilledFromTheLeft) {
    vq_api_t api = {};
    vq_graphics_api_t graphics = {};
    VQ_Graphics_FillTable(&graphics, false);
    api.graphics = &graphics;
    vq_api_t* previous = vq;
    vq = &api;
    vq_bitmap_t* empty = MakeBitmap(16, 16);
    vq_bitmap_t* filled = MakeBitmap(8, 8);
    struct Row {
        int filled, count;
        float scale;
        size_t dots;
        int filled_dots;
        float first_x, spacing;
    } rows[] = {
        {1, 3, 2.0f, 3, 1, 100.0f + 12.24f * (0.25f - 1.5f), 12.24f},
        {5, 3, 1.0f, 3, 3, 100.0f + 6.12f * (0.25f - 1.5f), 6.12f},
        {0, 4, 1.0f, 4, 0, 100.0f + 6.12f * (0.25f - 2.0f), 6.12f},
        {1, 0, 1.0f, 0, 0, 0.0f, 0.0f},
        {1, -3, 1.0f, 0, 0, 0.0f, 0.0f},
        {2, 1000000000, 1.0f, 64, 2, 100.0f + 6.12f * (0.25f - 32.0f), 6.12f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.filled) + " of " + std::to_string(row.count));
        renderer_->ClearCalls();
        DrawUpgradeDots(empty, filled, row.filled, row.count, 100.0f, 50.0f, row.scale, 1.0f);
        std::vector<vq_vertex_t> v = DrawnVertices();
        // Besides checking the dot count, this guards the indexing below; for counts 0 and -3 the
        // vector must be empty and the loop does not run.
        ASSERT_EQ(v.size(), row.dots * 4);
        int filled_dots = 0;
        for (size_t i = 0; i < row.dots; ++i) {
            const vq_vertex_t* quad = &v[i * 4];
            // Averaging all four corners gives the centre whatever their order. For 3 dots at
            // scale 2 the centres are 84.7, 96.94 and 109.18.
            const float cx = (quad[0].x + quad[1].x + quad[2].x + quad[3].x) * 0.25f;
            const float cy = (quad[0].y + quad[1].y + quad[2].y + quad[3].y) * 0.25f;
            EXPECT_NEAR(cx, row.first_x + row.spacing * (float)i, 1e-3) << i;
            EXPECT_NEAR(cy, 50.0f, 1e-3);
            const float width = quad[1].x - quad[0].x;
            // The limit lies midway between the two bitmap widths, 8 and 16: at scale 2 a filled
            // dot is 13.6 wide, an empty one 27.2, and the limit is 20.4.
            const bool is_filled = width < 0.85f * row.scale * 12.0f;
            // With 5 filled of 3, every index is below 5, so all three dots must be filled and no
            // extra one drawn.
            EXPECT_EQ(is_filled, (int)i < row.filled) << i;
            EXPECT_NEAR(width, 0.85f * row.scale * (is_filled ? 8.0f : 16.0f), 1e-3) << i;
            filled_dots += is_filled;
        }
        EXPECT_EQ(filled_dots, row.filled_dots);
    }
    vq = previous;
}

}  // namespace
