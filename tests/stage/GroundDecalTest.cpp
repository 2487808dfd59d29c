/*
 * Checks the life of ground decal nodes from the shared pool through a cell's list to the baked
 * ground texture. AddGroundDecal takes a node, links it into the cell under the position and marks
 * the texture as out of date; BakeGroundDecals then draws the node into the texture and gives it
 * back to the pool. On a tile whose sheet has flag bit 0 the node is drawn live and fades with its
 * age before it is freed. Drawing goes to a recorder, so the tests count calls and read the last
 * alpha.
 */
#include <cmath>
#include <string>

#include "StageDrawTestSupport.h"
#include "StageTestSupport.h"
#include "ui/Screen.h"
#include "stage/GameInterfaces.h"
#include "stage/GroundDecals.h"
#include "stage/GroundTile.h"
#include "stage/StageDraw.h"

namespace {

class GroundDecalTest : public StageFixture {
protected:
    void SetUp() override {
        StageFixture::SetUp();
        EngineSettings::Reset();
        Stage_SetWorldRenderer(nullptr);
        ASSERT_TRUE(stage->Init(10, 8, 60));
        fading_sheet.flags = 1;
        fading_sheet.width = fading_sheet.height = 120;
        mark.width = mark.height = 16;
    }
    void TearDown() override {
        if (stage->cells) stage->cells[0].ground_texture = nullptr;  // owned by the recorder
        StageFixture::TearDown();
        // The tile types go after the stage, whose cells may still point to them.
        GroundTileType::FreeAll();
    }
    // Gives the cell a tile whose sheet carries flag bit 0.
    void MakeFadingTile(int x, int y) {
        GroundTileType* tile = GroundTileType::Add("ground-tiles/wet.png", &fading_sheet, nullptr);
        stage->GetCellUnchecked(x, y)->tile.tile = tile;
    }
    // The alpha of the one DrawBitmapRS of a cell's nodes at a stage time.
    float AlphaAt(StageCell* cell, uint32_t ms) {
        // The stage time stays at ms after the call. The alpha is set to -1 first, so a value left
        // by an earlier draw cannot pass for this one, and the cell must hold exactly one node for
        // the count to match.
        stage->time = ms;
        int before = graphics.Count("DrawBitmapRS");
        graphics.alpha = -1.0f;
        Stage_DrawGroundDecalNodes(stage, cell, ~0u);
        EXPECT_EQ(graphics.Count("DrawBitmapRS"), before + 1);
        return graphics.alpha;
    }
    RecordingGraphics graphics;
    vq_bitmap_t fading_sheet = {};
    vq_bitmap_t mark = {};
    const float white[4] = {1, 1, 1, 1};
};

// The pool is shared by the whole stage, so one crowded cell can use it up. When it is empty,
// adding returns null and drops the new decal instead of replacing an old one.
TEST_F(GroundDecalTest, ThePoolHolds512NodesAndDropsThe513th) {
    for (int i = 0; i < GroundDecalNodePool::kSize; ++i)
        ASSERT_NE(stage->AddGroundDecal(&mark, 100, 100, white, 0, 1), nullptr) << i;
    EXPECT_EQ(GroundDecalNodePool::GetFreeCount(), 0);
    EXPECT_EQ(stage->AddGroundDecal(&mark, 100, 100, white, 0, 1), nullptr);
    EXPECT_EQ(Stage_CountGroundDecalNodes(stage->GetCellAtPosition(100, 100)), 512);
    // A new stage starts with a full pool.
    ASSERT_TRUE(stage->Init(4, 4, 60));
    EXPECT_EQ(GroundDecalNodePool::GetFreeCount(), 512);
}

// Cells are 60 units wide: 59.4 falls in column 0 and 60.0 already in row 1. Positions outside the
// 10 by 8 grid go to the nearest edge cell, so (5000, -300) lands in column 9, row 0.
TEST_F(GroundDecalTest, NodesLandInTheCellUnderThemClampedToTheGrid) {
    struct Case {
        float x, y;
        int cx, cy;
    } cases[] = {{-0.4f, 10, 0, 0}, {59.4f, 60.0f, 0, 1}, {599, 0, 9, 0}, {5000, -300, 9, 0}, {-80, 5000, 0, 7}};
    for (const Case& c : cases) {
        GroundDecalNode* node = stage->AddGroundDecal(&mark, c.x, c.y, white, 0.5f, 2.0f);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(Stage_CountGroundDecalNodes(stage->GetCellUnchecked(c.cx, c.cy)), 1) << c.x << "," << c.y;
        EXPECT_EQ(node->flags, (uint32_t)(GROUND_DECAL_NODE_ADDED | GROUND_DECAL_NODE_BAKE));
        EXPECT_EQ(node->position[2], 0.0f);
        // Empties the cell before the next case. The third and fourth cases share cell (9, 0), and
        // without this bake the second of them would count 2 nodes.
        stage->BakeGroundDecals();
        EXPECT_EQ(GroundDecalNodePool::GetFreeCount(), 512);
    }
}

// The order of the list is the order of drawing, so a later decal covers an earlier one. The
// cell's own decals member is the head of the list, and its previous pointer leads to the tail.
TEST_F(GroundDecalTest, AddingANodeInvalidatesTheGroundTextureAndTheNextBakeDrawsAndFreesIt) {
    stage->BakeGroundDecals();
    EXPECT_TRUE(stage->ground_texture_valid);
    GroundDecalNode* a = stage->AddGroundDecal(&mark, 30, 30, white, 0, 1);
    GroundDecalNode* b = stage->AddGroundDecal(&mark, 40, 20, white, 0, 1);
    EXPECT_FALSE(stage->ground_texture_valid);
    StageCell* cell = stage->GetCellUnchecked(0, 0);
    // Appended at the tail, in order.
    EXPECT_EQ(cell->decals.next, a);
    EXPECT_EQ(a->next, b);
    EXPECT_EQ(cell->decals.previous, b);
    int draws = graphics.Count("DrawBitmapRS");
    stage->BakeGroundDecals();
    EXPECT_EQ(graphics.Count("DrawBitmapRS"), draws + 2);
    EXPECT_TRUE(stage->ground_texture_valid);
    EXPECT_EQ(Stage_CountGroundDecalNodes(cell), 0);
    EXPECT_EQ(GroundDecalNodePool::GetFreeCount(), 512);
}

// The age counts from the stage time at which the node was added, here 1000. Time 4500 is an age
// of 3.5 s and gives 0.5; time 4900 gives 0.1.
TEST_F(GroundDecalTest, OnAFlagBit0TileANodeIsFullFor3SecondsFadesInTheFourthAndIsFreedAfter) {
    MakeFadingTile(2, 1);
    stage->time = 1000;
    GroundDecalNode* node = stage->AddGroundDecal(&mark, 150, 90, white, 0, 1);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->flags, (uint32_t)(GROUND_DECAL_NODE_ADDED | GROUND_DECAL_NODE_FADE));
    StageCell* cell = stage->GetCellUnchecked(2, 1);
    struct Sample {
        uint32_t ms;
        float alpha;
    } samples[] = {{1000, 1.0f}, {3000, 1.0f}, {4000, 1.0f}, {4500, 0.5f}, {4900, 0.1f}, {5000, 0.0f}, {6000, 0.0f}};
    for (const Sample& s : samples) EXPECT_NEAR(AlphaAt(cell, s.ms), s.alpha, 1e-4f) << s.ms;
    // Not baked and not freed while it is visible; the bake after 4 s returns it to the pool.
    stage->time = 4900;
    stage->BakeGroundDecals();
    EXPECT_EQ(Stage_CountGroundDecalNodes(cell), 1);
    // The bake at 4900 may have left the texture valid, so it is marked out of date by hand for
    // the next one. At 5001 the node is 4.001 s old and can be freed.
    stage->ground_texture_valid = false;
    stage->time = 5001;
    stage->BakeGroundDecals();
    EXPECT_EQ(Stage_CountGroundDecalNodes(cell), 0);
    EXPECT_EQ(GroundDecalNodePool::GetFreeCount(), 512);
}

// The fading tile is at (2, 1) but the node lies in (0, 0). It gets no fade flag, so even after 60
// seconds it is drawn at full strength.
TEST_F(GroundDecalTest, ElsewhereANodeIsBakedAtFullAlphaWhateverItsAge) {
    MakeFadingTile(2, 1);
    GroundDecalNode* node = stage->AddGroundDecal(&mark, 30, 30, white, 0, 1);
    EXPECT_FALSE(node->flags & GROUND_DECAL_NODE_FADE);
    EXPECT_NEAR(AlphaAt(stage->GetCellUnchecked(0, 0), 60000), 1.0f, 1e-6f);
}

// The light is multiplied into the colour when the node is added: green becomes 0.8 * 0.25 = 0.2.
// Alpha is not lit and stays 0.9.
TEST_F(GroundDecalTest, AFadingNodeTakesTheLightColourAtItsPosition) {
    MakeFadingTile(2, 1);
    stage->ambient[0] = 0.5f;
    stage->ambient[1] = 0.25f;
    stage->ambient[2] = 1.0f;
    const float colour[4] = {1.0f, 0.8f, 0.5f, 0.9f};
    GroundDecalNode* node = stage->AddGroundDecal(&mark, 150, 90, colour, 0, 1);
    EXPECT_FLOAT_EQ(node->colour[0], 0.5f);
    EXPECT_FLOAT_EQ(node->colour[1], 0.2f);
    EXPECT_FLOAT_EQ(node->colour[2], 0.5f);
    EXPECT_FLOAT_EQ(node->colour[3], 0.9f);
}

// The new cells start empty, so old nodes that were not returned would be lost to the pool for
// good. 20 of 512 are in use before the resize, and the full 512 are free after it.
TEST_F(GroundDecalTest, ResizingReturnsTheOldCellsNodesToThePool) {
    for (int i = 0; i < 20; ++i) stage->AddGroundDecal(&mark, 30.0f * i, 100, white, 0, 1);
    EXPECT_EQ(GroundDecalNodePool::GetFreeCount(), 492);
    ASSERT_TRUE(stage->Resize(1, 1, 6, 6));
    EXPECT_EQ(GroundDecalNodePool::GetFreeCount(), 512);
    for (int i = 0; i < 36; ++i) EXPECT_EQ(Stage_CountGroundDecalNodes(&stage->cells[i]), 0);
    EXPECT_NE(stage->AddGroundDecal(&mark, 30, 30, white, 0, 1), nullptr);
}

TEST_F(GroundDecalTest, WhileTheEditorIsOpenNodesAreDroppedUnlessTheParticleEditorIsShown) {
    stage->editor_open = true;
    Screen editor, other;
    editor.SetName("ParticleEffectEditor");
    other.SetName("StageEditor");
    ScreenManager::PushScreen(&other, 0);
    EXPECT_EQ(stage->AddGroundDecal(&mark, 30, 30, white, 0, 1), nullptr);
    EXPECT_EQ(Stage_CountGroundDecalNodes(stage->GetCellUnchecked(0, 0)), 0);
    EXPECT_EQ(GroundDecalNodePool::GetFreeCount(), 512);
    ScreenManager::PushScreen(&editor, 0);
    stage->AddGroundDecal(&mark, 30, 30, white, 0, 1);
    EXPECT_EQ(Stage_CountGroundDecalNodes(stage->GetCellUnchecked(0, 0)), 1);
    // The screens live on this test's stack, so the manager must drop them before the test
    // returns.
    ScreenManager::Shutdown();
    stage->editor_open = false;
}

// The factor is 1 up to an age of 3 s, then 4 minus the age, so 3.25 gives 0.75. From 4 s on it is
// held at 0 and does not go negative.
TEST(GroundDecalFade, FactorTable) {
    EXPECT_EQ(GroundDecal_FadeFactor(0.0f), 1.0f);
    EXPECT_EQ(GroundDecal_FadeFactor(3.0f), 1.0f);
    EXPECT_NEAR(GroundDecal_FadeFactor(3.25f), 0.75f, 1e-6f);
    EXPECT_EQ(GroundDecal_FadeFactor(4.0f), 0.0f);
    EXPECT_EQ(GroundDecal_FadeFactor(100.0f), 0.0f);
}

}  // namespace
