// The stage record: lifecycle, cells, object lists, references, resizing and time scale.
#include <cmath>
#include <cstdlib>

#include "StageTestSupport.h"

namespace {

const float kOrigin[3] = {0, 0, 0};

// Init frees the stage before it builds it, so one Init and one Free log "Freeing stage." twice.
// The count is reset beforehand because the expected line names Init #1.
TEST_F(StageFixture, InitAndFreeLogTheirSteps) {
    Stage::ResetInitCount();
    LogCapture log;
    ASSERT_TRUE(stage->Init(16, 16, 60));
    stage->Free();
    std::vector<std::string> lines = log.Lines();
    std::vector<std::string> stageLines;
    for (const std::string& line : lines) {
        if (line.find("Stage::Init") != std::string::npos || line.find("Freeing stage.") != std::string::npos)
            stageLines.push_back(line);
    }
    ASSERT_EQ(stageLines.size(), 4u) << log.All();
    EXPECT_EQ(stageLines[0], "Freeing stage.");
    EXPECT_EQ(stageLines[1], "Stage::Init #1 (16, 16)");
    // Compared by its beginning, because the date that follows varies.
    EXPECT_EQ(stageLines[2].rfind("Stage::Init date ", 0), 0u) << stageLines[2];
    EXPECT_EQ(stageLines[3], "Freeing stage.");
}

TEST_F(StageFixture, InitSetsTheLevelDefaults) {
    ASSERT_TRUE(stage->Init(16, 8, 60));
    EXPECT_EQ(stage->world_width, 960);
    EXPECT_EQ(stage->world_height, 480);
    EXPECT_TRUE(stage->active);
    EXPECT_FALSE(stage->started);
    EXPECT_FLOAT_EQ(stage->time_scale, 1.0f);
    EXPECT_FLOAT_EQ(stage->floor_height, -120.0f);
    EXPECT_FLOAT_EQ(stage->gravity[2], 2000.0f);
    EXPECT_EQ(stage->serial_counter, 1);
    EXPECT_FLOAT_EQ(stage->view_camera.eye[0], 480.0f);
    EXPECT_FLOAT_EQ(stage->view_camera.eye[1], 240.0f);
    EXPECT_FLOAT_EQ(stage->view_camera.eye[2], -1600.0f);
    // Cell (3, 2) starts at x = 3 * 60 = 180. Its centre is half a cell further on each axis: y =
    // 2 * 60 + 30 = 150 and x = 210, which is also the tile's first value.
    StageCell* cell = stage->GetCell(3, 2);
    EXPECT_FLOAT_EQ(cell->origin[0], 180.0f);
    EXPECT_FLOAT_EQ(cell->centre[1], 150.0f);
    EXPECT_FLOAT_EQ(cell->tile.pair[0], 210.0f);
}

// Width and height may run from 1 to 1024, and the cell size must not be 0. The check has to come
// before anything is freed, or a refused Init would lose the 4 by 4 stage that must still be
// active afterwards.
TEST_F(StageFixture, SizesOutsideTheRangeAreRefusedAndChangeNothing) {
    ASSERT_TRUE(stage->Init(4, 4, 60));
    const struct {
        int w, h, cell;
    } refused[] = {{0, 10, 60}, {10, 0, 60}, {-1, 5, 60}, {1025, 4, 60}, {4, 1025, 60}, {4, 4, 0}};
    for (const auto& r : refused) {
        LogCapture log;
        EXPECT_FALSE(stage->Init(r.w, r.h, r.cell)) << r.w << " x " << r.h;
        EXPECT_TRUE(log.Has("Can't initialize stage to dimensions")) << r.w << " x " << r.h;
        EXPECT_EQ(stage->width, 4);
        EXPECT_TRUE(stage->active);
    }
    EXPECT_TRUE(stage->Init(1024, 1, 60));
}

// Coordinates are rounded to whole units before the division by 60: 59.4 becomes 59 and cell 0,
// while 59.5 becomes 60 and cell 1. Results are clamped to 0 to 15, so infinities land on the
// edges, and NAN gives cell 0.
TEST_F(StageFixture, CellAtPositionRoundsTruncatesAndClamps) {
    ASSERT_TRUE(stage->Init(16, 16, 60));
    const struct {
        float x, y;
        int cx, cy;
    } rows[] = {{-0.4f, 0, 0, 0},     {-31, 0, 0, 0},    {10000, 10000, 15, 15}, {59.4f, 0, 0, 0},
                {59.5f, 0, 1, 0},     {NAN, NAN, 0, 0},  {1e30f, -1e30f, 15, 0}, {INFINITY, 125, 15, 2},
                {-INFINITY, 0, 0, 0}, {959, 959, 15, 15}};
    for (const auto& r : rows) {
        StageCell* cell = stage->GetCellAtPosition(r.x, r.y);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->x, r.cx) << r.x << ", " << r.y;
        EXPECT_EQ(cell->y, r.cy) << r.x << ", " << r.y;
    }
    EXPECT_EQ(stage->GetCell(-5, 99)->y, 15);
    // Unlike GetCell, this test does not clamp, so it can tell a cell past the edge from the last
    // one.
    EXPECT_TRUE(stage->IsCellOutside(16, 0));
    EXPECT_FALSE(stage->IsCellOutside(15, 15));
}

TEST_F(StageFixture, CellsFollowTheSeededGenerator) {
    srand(7);
    ASSERT_TRUE(stage->Init(16, 16, 60));
    std::vector<StageCellTile> first;
    // Tiles are copied by value because the second Init builds the cells anew.
    for (int i = 0; i < 256; ++i) first.push_back(stage->cells[i].tile);
    srand(7);
    ASSERT_TRUE(stage->Init(16, 16, 60));
    for (int i = 0; i < 256; ++i) {
        const StageCellTile& a = first[i];
        const StageCellTile& b = stage->cells[i].tile;
        ASSERT_EQ(a.colour[0], b.colour[0]) << i;
        ASSERT_EQ(a.angle, b.angle) << i;
        ASSERT_EQ(a.scale, b.scale) << i;
        EXPECT_GE(b.colour[0], 0.75f);
        EXPECT_LE(b.colour[0], 1.0f);
        EXPECT_EQ(b.colour[0], b.colour[2]);
        EXPECT_EQ(b.colour[3], 1.0f);
        EXPECT_GE(b.angle, 0.0f);
        EXPECT_LT(b.angle, 6.2832f);
        EXPECT_GE(b.scale, 1.0f);
        EXPECT_LE(b.scale, 1.1f);
    }
    // Three draws per cell: the next draw after Init is the 769th of the seed.
    srand(7);
    for (int i = 0; i < 768; ++i) rand();
    int expected = rand();
    srand(7);
    ASSERT_TRUE(stage->Init(16, 16, 60));
    EXPECT_EQ(rand(), expected);
}

// Deleting b frees 2, which d takes; 3 is still in use, so the next object gets 4. Init starts
// again at 1. Numbers that are negative, zero or not in use find nothing.
TEST_F(StageFixture, ReferencesTakeTheLowestFreeNumber) {
    ASSERT_TRUE(stage->Init(8, 8, 60));
    StageObject* a = stage->CreateStageObject(STAGE_OBJECT_MARKER, kOrigin);
    StageObject* b = stage->CreateStageObject(STAGE_OBJECT_LIGHT, kOrigin);
    StageObject* c = stage->CreateStageObject(STAGE_OBJECT_CAMERA, kOrigin);
    EXPECT_EQ(a->reference_number, 1);
    EXPECT_EQ(b->reference_number, 2);
    EXPECT_EQ(c->reference_number, 3);
    stage->DeleteStageObject(b);
    EXPECT_EQ(stage->GetStageObjectByReference(2), nullptr);
    StageObject* d = stage->CreateStageObject(STAGE_OBJECT_MARKER, kOrigin);
    EXPECT_EQ(d->reference_number, 2);
    EXPECT_EQ(stage->CreateStageObject(STAGE_OBJECT_MARKER, kOrigin)->reference_number, 4);
    ASSERT_TRUE(stage->Init(8, 8, 60));
    EXPECT_EQ(stage->GetStageObjectByReference(1), nullptr);
    EXPECT_EQ(stage->CreateStageObject(STAGE_OBJECT_MARKER, kOrigin)->reference_number, 1);
    EXPECT_EQ(stage->CreateStageObject(STAGE_OBJECT_MARKER, kOrigin)->reference_number, 2);
    EXPECT_EQ(stage->GetStageObjectByReference(-1), nullptr);
    EXPECT_EQ(stage->GetStageObjectByReference(0), nullptr);
    EXPECT_EQ(stage->GetStageObjectByReference(9999), nullptr);
}

// The index runs over lights, then markers, then cameras, and within a kind in order of creation.
// The camera is therefore last although it was made first, and a search by id finds marker1 before
// marker2.
TEST_F(StageFixture, ObjectListsKeepKindOrderAndCreationOrder) {
    ASSERT_TRUE(stage->Init(8, 8, 60));
    StageObject* camera = stage->CreateStageObject(STAGE_OBJECT_CAMERA, kOrigin);
    StageObject* marker1 = stage->CreateMarker(1, 2, 3, 10);
    StageObject* light = stage->CreateLight(1, nullptr, 0, 0, 0);
    StageObject* marker2 = stage->CreateMarker(4, 5, 6, 10);
    marker1->id = "entry_point";
    marker2->id = "entry_point";
    ASSERT_EQ(stage->GetNumberOfStageObjects(), 4);
    EXPECT_EQ(stage->GetStageObjectByIndex(0), light);
    EXPECT_EQ(stage->GetStageObjectByIndex(1), marker1);
    EXPECT_EQ(stage->GetStageObjectByIndex(2), marker2);
    EXPECT_EQ(stage->GetStageObjectByIndex(3), camera);
    EXPECT_EQ(stage->GetStageObjectByIndex(4), nullptr);
    EXPECT_EQ(stage->GetStageObjectByIndex(-1), nullptr);
    EXPECT_EQ(stage->GetObjectOfKind(STAGE_OBJECT_MARKER, 2), nullptr);
    EXPECT_EQ(stage->GetObjectOfKind(STAGE_OBJECT_MARKER, -1), nullptr);
    EXPECT_EQ(stage->GetObjectOfKind(9, 0), nullptr);
    EXPECT_EQ(stage->GetMarkerById("entry_point"), marker1);
    StageObject* found[4];
    EXPECT_EQ(stage->GetMarkersById(found, 4, "entry_point"), 2);
    EXPECT_EQ(found[1], marker2);
    // The result is capped by the room in the array, so it is not the full number of matches.
    EXPECT_EQ(stage->GetMarkersById(found, 1, "entry_point"), 1);
    EXPECT_EQ(stage->GetFirstStageObjectWithId("entry_point"), marker1);
    EXPECT_EQ(stage->GetFirstStageObjectWithId(nullptr), nullptr);
    nString unique = stage->GenerateUniqueObjectId();
    EXPECT_EQ(unique.Get()[0], 'G');
    EXPECT_EQ(stage->GetFirstStageObjectWithId(unique.Get()), nullptr);
}

TEST_F(StageFixture, TimeScaleStaysWithinZeroToFour) {
    // NAN ends at the upper limit like infinity does, so the scale stays a usable number after
    // such input.
    const struct { float in, out; } rows[] = {{7, 4}, {-1, 0}, {0.5f, 0.5f}, {NAN, 4}, {INFINITY, 4}};
    for (const auto& r : rows) {
        stage->SetTimeScale(r.in);
        EXPECT_EQ(stage->GetTimeScale(), r.out) << r.in;
    }
}

// Adding two columns on the left moves content by 2 * 60 = 120: the marker goes from 100 to 220,
// and the stored position and path points move with it. The child keeps its local 5, since its
// parent already carries it to 225; shifting both would move it twice.
TEST_F(StageFixture, ResizeRefusesEmptySizesAndShiftsContent) {
    ASSERT_TRUE(stage->Init(6, 5, 60));
    {
        LogCapture log;
        EXPECT_FALSE(stage->Resize(0, 0, 0, 10));
        EXPECT_TRUE(log.Has("Can't resize stage to dimensions 0 x 10.")) << log.All();
        EXPECT_EQ(stage->width, 6);
        EXPECT_FALSE(stage->Resize(0, 0, 2000, 10));
    }
    StageMarker* top = stage->CreateMarker(100, 50, 0, 10);
    float childPosition[3] = {5, 5, 0};
    StageObject* child = stage->CreateStageObject(STAGE_OBJECT_MARKER, childPosition);
    child->SetParent(top);
    top->key_values->Add("goal", KEY_VALUE_POSITION, "10,20,30");
    top->key_values->Add("route", KEY_VALUE_PATH, "0,0,0;60,0,0");
    // Taken by value before the resize replaces the cells. The tile of column 1 is expected in
    // column 3.
    StageCellTile before = stage->GetCell(1, 3)->tile;
    int w = stage->width, h = stage->height;

    ASSERT_TRUE(stage->Resize(2, 0, w + 2, h));
    EXPECT_EQ(stage->width, 8);
    EXPECT_EQ(stage->world_width, 480);
    EXPECT_FLOAT_EQ(top->transform.node.position[0], 220.0f);
    EXPECT_FLOAT_EQ(top->transform.node.position[1], 50.0f);
    EXPECT_FLOAT_EQ(child->transform.node.position[0], 5.0f);
    EXPECT_FLOAT_EQ(child->transform.node.world_position[0], 225.0f);
    EXPECT_FLOAT_EQ(top->key_values->FindPosition("goal")->x, 130.0f);
    EXPECT_FLOAT_EQ(top->key_values->FindPath("route")->points[1].x, 180.0f);
    const StageCellTile& after = stage->GetCell(3, 3)->tile;
    EXPECT_EQ(after.angle, before.angle);
    EXPECT_EQ(after.scale, before.scale);
    EXPECT_EQ(after.colour[0], before.colour[0]);
    EXPECT_TRUE(top->IsInSpatialDatabase());
    EXPECT_EQ(stage->spatial_database->GetColumns(), 6);
}

TEST_F(StageFixture, FreeEmptiesEverythingAndIgnoresRelightsOfDeletedLights) {
    ASSERT_TRUE(stage->Init(8, 8, 60));
    StageObject* light = stage->CreateLight(1, nullptr, 10, 10, 0);
    int before = stage->GetRelightRequests();
    stage->SetObjectPosition(light, kOrigin);
    EXPECT_GT(stage->GetRelightRequests(), before);
    before = stage->GetRelightRequests();
    stage->Free();
    // Moving a light asks for a relight, but the deletion of lights inside Free must not, as the
    // unchanged count shows.
    EXPECT_EQ(stage->GetRelightRequests(), before);
    EXPECT_EQ(stage->cells, nullptr);
    EXPECT_EQ(stage->width, 0);
    EXPECT_EQ(stage->height, 0);
    // With no cells there is nothing to clamp to, so the result is null here, while on a live
    // stage a position outside still yields a cell.
    EXPECT_EQ(stage->GetCell(0, 0), nullptr);
    EXPECT_EQ(stage->GetNumberOfStageObjects(), 0);
    EXPECT_EQ(stage->lights.Count(), 0);
    EXPECT_FALSE(stage->active);
}

}  // namespace

namespace {

TEST_F(StageFixture, InitInstallsTheCameraProjectionForScreenPositions) {
    ASSERT_TRUE(stage->Init(16, 16, 60));
    StageObject* marker = stage->CreateMarker(480, 480, 0, 10);
    float point[3] = {480, 480, 0};
    CacheScreenPosition(&marker->transform, point);
    float expected[3];
    stage->view_camera.WorldToScreen(point, expected);
    // Checked first, so that the comparison below cannot pass on two zeros.
    EXPECT_NE(marker->transform.screen_position[2], 0.0f);
    EXPECT_EQ(marker->transform.screen_position[2], expected[2]);
    Stage::Destroy();
    StageObjectTransform loose;
    // A value other than 0 shows that the call without a stage writes 0 instead of leaving the old
    // result in place.
    loose.screen_position[2] = 5.0f;
    CacheScreenPosition(&loose, point);
    EXPECT_EQ(loose.screen_position[2], 0.0f);
    // The stage is built again and the fixture's pointer renewed, because the old one died with
    // Destroy and the tear-down still follows. The marker must not be used from here on either.
    Stage::Construct();
    stage = Stage::Get();
}

}  // namespace
