/*
 * Builds minimap plans from a stage database or from a loaded stage and checks size, markers and
 * drawing through a recording graphics object that logs calls as text. Each test creates its
 * recorder first, then sets the requested box and calls CreateFromDatabase, or passes the box to
 * CreateFromStage, and counts the logged calls. The fixture owns the minimap and the current
 * database, and its teardown resets the loadout modifiers and the difficulty that Draw depends on.
 */
#include <cstring>

#include "../stage/StageDrawTestSupport.h"
#include "ActorsTestSupport.h"
#include "data/DataManager.h"
#include "stage/GameInterfaces.h"
#include "stage/StageMinimap.h"

namespace {

class StageMinimapTest : public ActorWorld {
protected:
    void SetUp() override {
        ActorWorld::SetUp();
        minimap.info_retry_ms = 0;
    }
    void TearDown() override {
        // The recorder is a local of the test body and is gone by now, while the minimap member
        // lives until after TearDown, so it must not keep the pointer.
        minimap.bitmap = nullptr;  // owned by the recorder
        // Modifiers and difficulty are global state. Left set, they would change which markers
        // later tests see.
        LoadoutModifiers::Clear();
        SetCurrentDifficulty(0);
        ActorWorld::TearDown();
    }
    // A stage database of 10 x 6 cells with the given actor and marker nodes.
    DMDatabase* Database(const std::string& actors, const std::string& markers, bool info = true) {
        // The result is also kept in the member, which the next call overwrites, so each call
        // needs its own TearDownDatabase before the next one. With info set to false the cell
        // counts are left out.
        std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n";
        if (info)
            xml +=
                "<array id=\"info\"><node id=\"cells_width\" value=\"10\"/><node id=\"cells_height\" "
                "value=\"6\"/></array>\n";
        xml += "<array id=\"actors\">" + actors + "</array>\n<array id=\"markers\">" + markers + "</array>\n</root>\n";
        database = new DMDatabase();
        database->SetPath("stages/test.xml");
        // EXPECT is used because ASSERT returns without a value and does not compile in a function
        // that returns a pointer.
        EXPECT_TRUE(database->LoadFromMemory(xml.data(), xml.size()));
        return database;
    }
    // The pointer is not cleared, so this must run exactly once for each Database call.
    void TearDownDatabase() { delete database; }
    StageMinimap minimap;
    DMDatabase* database = nullptr;
};

TEST_F(StageMinimapTest, FitsTheRequestedBoxAndReportsItsTime) {
    RecordingGraphics graphics;
    LogCapture log;
    minimap.SetRequestedSize(360, 240);
    ASSERT_NE(minimap.CreateFromDatabase(Database("", "")), nullptr);
    // The plan covers 18 x 14 cells, the stage's 10 x 6 plus 8 each way. At 60 units a cell that
    // is 1080 x 840 units. The height limits the scale: 240 / 840 = 0.2857, less than 360 / 1080 =
    // 0.3333, and 1080 * 0.2857 gives a width of 308 after truncation.
    EXPECT_EQ(graphics.Count("CreateBitmap STAGE_MINIMAP_stages/test.xml 308x240"), 1);
    EXPECT_NEAR(minimap.scale, 0.2857f, 1e-4f);
    EXPECT_EQ(minimap.cells_wide, 18);
    EXPECT_EQ(minimap.cells_high, 14);
    EXPECT_TRUE(log.Has("Minimap generation took "));
    EXPECT_EQ(graphics.Count("ClearScreen 0.00 0.00 0.00 1.00"), 1);
    // An unbalanced push would leave the render target or transform changed for whatever is drawn
    // next.
    EXPECT_EQ(graphics.Count("PushRenderTarget"), graphics.Count("PopRenderTargets"));
    EXPECT_EQ(graphics.Count("PushWorldTransform"), graphics.Count("PopWorldTransform"));
    TearDownDatabase();
}

TEST_F(StageMinimapTest, MarkersFromTheDatabase) {
    RecordingGraphics graphics;
    minimap.SetRequestedSize(360, 240);
    // The first actor is both a defuse target and rescuable and gets a single marker, RESCUE. The
    // node with elimination_target adds none, so the hack target, whose value is an upper-case
    // TRUE, comes second.
    std::string actors =
        "<node type=\"actors/dummy.xml\" x=\"100\" y=\"200\" key_BOOLEAN_is_mission_defuse_target=\"1\" "
        "key_BOOLEAN_can_be_rescued=\"true\" key_INTEGER_required_difficulty=\"2\"/>"
        "<node type=\"actors/dummy.xml\" x=\"1\" y=\"2\" key_BOOLEAN_elimination_target=\"yes\"/>"
        "<node type=\"actors/dummy.xml\" x=\"3\" y=\"4\" key_BOOLEAN_is_mission_hack_target=\"TRUE\"/>";
    std::string markers =
        "<node id=\"entry_point\" x=\"5\" y=\"6\"/><node id=\"civ_exit\" x=\"7\" y=\"8\"/>"
        "<node id=\"spawn_3\" x=\"9\" y=\"9\"/>";
    ASSERT_NE(minimap.CreateFromDatabase(Database(actors, markers)), nullptr);
    ASSERT_EQ(minimap.markers.size(), 4u);
    EXPECT_EQ(minimap.markers[0].kind, StageMinimap::RESCUE);
    EXPECT_EQ(minimap.markers[0].required_difficulty, 2);
    // A node that names no highest difficulty gets 999 as its upper limit.
    EXPECT_EQ(minimap.markers[0].highest_allowed_difficulty, 999);
    EXPECT_FLOAT_EQ(minimap.markers[0].x, 100.0f);
    EXPECT_EQ(minimap.markers[1].kind, StageMinimap::HACK);
    EXPECT_EQ(minimap.markers[2].kind, StageMinimap::PLAYER_START);
    EXPECT_EQ(minimap.markers[3].kind, StageMinimap::EXIT);
    TearDownDatabase();
}

TEST_F(StageMinimapTest, WallsAreOutlinedAndUnloadedTypesReported) {
    RecordingGraphics graphics;
    LogCapture log;
    minimap.SetRequestedSize(360, 240);
    // The type is requested with 0, not the 1 used elsewhere, and stays unloaded. It gets the Wall
    // AI by hand, so the report below comes from the missing load and not from a missing AI.
    ActorType* x = ActorType::Get("x", 0);
    x->parameters.ai = ActorAI::GetByName("Wall");
    std::string actors =
        "<node type=\"actors/wall-concrete.xml\" x=\"120\" y=\"120\" angle_z=\"90\"/>"
        "<node type=\"x\" x=\"0\" y=\"0\"/>";
    ASSERT_NE(minimap.CreateFromDatabase(Database(actors, "")), nullptr);
    EXPECT_TRUE(log.Has("Actor type 'x' not loaded, unable to generate preview."));
    EXPECT_EQ(graphics.Count("GetBitmap ui/gfx/tripatch-line.png"), 1);
    EXPECT_GE(graphics.quads.size(), 12u);  // four edges of three patches
    EXPECT_EQ(graphics.Count("SetColor 0.35 0.35 0.35"), 1);
    x->parameters.ai = nullptr;
    TearDownDatabase();
}

TEST_F(StageMinimapTest, BadDatabasesGiveNoPlan) {
    RecordingGraphics graphics;
    minimap.SetRequestedSize(360, 240);
    // Three inputs give null before any bitmap is created: a database without cell counts, no
    // database at all, and a requested box of zero width.
    EXPECT_EQ(minimap.CreateFromDatabase(Database("", "", false)), nullptr);
    TearDownDatabase();
    EXPECT_EQ(minimap.CreateFromDatabase(nullptr), nullptr);
    minimap.SetRequestedSize(0, 240);
    EXPECT_EQ(minimap.CreateFromDatabase(Database("", "")), nullptr);
    TearDownDatabase();
    EXPECT_EQ(graphics.Count("CreateBitmap"), 0);
    // Draw has to accept a minimap without a plan and draw nothing.
    minimap.Draw(1.0f, 0, 0, 1);
    EXPECT_TRUE(graphics.quads.empty());
}

TEST_F(StageMinimapTest, TheLoadedStagePrefersDefuseAndShowsMarkersOneByOne) {
    RecordingGraphics graphics;
    ASSERT_TRUE(stage->Init(10, 6, 60));
    float at[3] = {300, 300, 0};
    Actor* target = stage->CreateActor(ActorType::Get("actors/dummy.xml", 1), at, 1, 0.0f);
    ASSERT_NE(target, nullptr);
    // Both keys are set on one actor. From a loaded stage DEFUSE wins, whereas the same pair read
    // from a database gives RESCUE.
    target->key_values->SetBoolean("can_be_rescued", true);
    target->key_values->SetBoolean("is_mission_defuse_target", true);
    Actor* foe = stage->CreateActor(ActorType::Get("actors/dummy.xml", 1), at, 1, 0.0f);
    ASSERT_NE(foe, nullptr);
    stage->CreateMarker(10, 10, 0, 5)->id = "player_1";
    stage->CreateMarker(20, 20, 0, 5)->id = "civ_exit";
    stage->file_name = "stages/loaded.xml";
    ASSERT_NE(minimap.CreateFromStage(stage, 360, 240), nullptr);
    ASSERT_EQ(minimap.markers.size(), 4u);
    EXPECT_EQ(minimap.markers[0].kind, StageMinimap::DEFUSE);
    // An actor without mission keys is still recorded as FRIEND_OR_FOE, and Draw decides later
    // whether it is shown.
    EXPECT_EQ(minimap.markers[1].kind, StageMinimap::FRIEND_OR_FOE);
    EXPECT_EQ(graphics.Count("CreateBitmap STAGE_MINIMAP_stages/loaded.xml 308x240"), 1);

    // Friend-or-foe markers need the loadout modifier; the 4th marker appears after 0.875.
    LoadoutModifiers::Set("SHOW_NEAREST_FRIENDS_OR_FOES", true);
    // The counts fit four thresholds 0.125 apart, at 0.5, 0.625, 0.75 and 0.875, each of which
    // must be exceeded. At 0.5 nothing shows yet, 0.7 has passed two of them, 0.87 three and 0.88
    // all four.
    struct Case {
        float progress;
        int icons;
    } cases[] = {{0.5f, 0}, {0.7f, 2}, {0.87f, 3}, {0.88f, 4}};
    for (const Case& c : cases) {
        // The recorder adds up calls over the whole test, so each draw is measured as a
        // difference.
        int before = graphics.Count("DrawBitmapRS");
        minimap.Draw(c.progress, 200, 150, 1);
        EXPECT_EQ(graphics.Count("DrawBitmapRS") - before, c.icons) << c.progress;
    }
    LoadoutModifiers::Set("SHOW_NEAREST_FRIENDS_OR_FOES", false);
    int before = graphics.Count("DrawBitmapRS");
    minimap.Draw(1.0f, 200, 150, 1);
    // Without the modifier the friend-or-foe marker is skipped at draw time, which leaves three of
    // the four. The plan is not rebuilt for this.
    EXPECT_EQ(graphics.Count("DrawBitmapRS") - before, 3);
    // Difficulty outside a marker's range hides it.
    minimap.markers[0].required_difficulty = 5;
    before = graphics.Count("DrawBitmapRS");
    minimap.Draw(1.0f, 200, 150, 1);
    // The current difficulty is below 5, so the defuse marker drops out as well and two remain.
    EXPECT_EQ(graphics.Count("DrawBitmapRS") - before, 2);
    stage->Free();
}

}  // namespace
