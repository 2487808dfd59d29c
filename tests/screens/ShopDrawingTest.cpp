// The shop's drawing on the recording renderer: the tri-patch line (a zero-length line, caps inside
// or outside the segment), the flying icon's arc and the installed cell's tint, the slot dimmed
// under an icon flying to it; and the grid panel's wide-screen shift.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <vector>

#include "GameScreensTestSupport.h"
#include "actors/CombatServices.h"
#include "core/vq_api.h"
#include "actors/EnhancementCatalogue.h"
#include "framework/ProfileManager.h"
#include "graphics/Bitmaps.h"
#include "graphics/GraphicsService.h"
#include "missions/KvornGame.h"
#include "missions/KvornMetaState.h"
#include "missions/ProgressionModule.h"
#include "screens/KvornSelectEnhancementsGrid.h"
#include "stage/TripatchLine.h"
#include "ui/ScreenManager.h"
#include "ui/UISet.h"
#include "ui/components/UICompButton.h"

namespace {

class ShopDrawingTest : public GameScreensTest {
protected:
    // Icons reach the graphics through the engine's service table, as in the game.
    void SetUp() override {
        GameScreensTest::SetUp();
        VQ_Graphics_FillTable(&graphics_, false);
        api_.graphics = &graphics_;
        previous_ = vq;
        vq = &api_;
    }
    void TearDown() override {
        vq = previous_;
        for (UIComp* c : comps_) delete c;
        comps_.clear();
        GameScreensTest::TearDown();
    }
    // The vertices of the quads drawn since the last ClearCalls (one batch).
    std::vector<vq_vertex_t> DrawnVertices() {
        CloseBatch();
        std::vector<vq_vertex_t> vertices;
        for (const std::string& call : renderer_->Calls()) {
            unsigned buffer = 0, indices = 0, count = 0, instances = 0;
            if (sscanf(call.c_str(), "DrawIndexed(%u,%u,%u,%u)", &buffer, &indices, &count, &instances) != 4) continue;
            std::vector<uint8_t> bytes = renderer_->BufferContents(buffer);
            const size_t quads = count / 6;
            if (bytes.size() < quads * 4 * sizeof(vq_vertex_t)) continue;
            const size_t first = vertices.size();
            vertices.resize(first + quads * 4);
            memcpy(vertices.data() + first, bytes.data(), quads * 4 * sizeof(vq_vertex_t));
        }
        return vertices;
    }
    UIComp* Comp(const char* name, float x, float y) {
        UIComp* c = new UICompButton();
        c->kind = UICOMP_BUTTON;
        c->name.Set(name);
        c->position[0] = x;
        c->position[1] = y;
        c->SetSize(64.0f, 64.0f);
        comps_.push_back(c);
        return c;
    }
    static void Centre(const vq_vertex_t* quad, float* x, float* y) {
        *x = (quad[0].x + quad[1].x + quad[2].x + quad[3].x) * 0.25f;
        *y = (quad[0].y + quad[1].y + quad[2].y + quad[3].y) * 0.25f;
    }
    // The colour bytes of a vertex in memory order.
    static void Bytes(uint32_t packed, uint8_t out[4]) { memcpy(out, &packed, 4); }

    std::vector<UIComp*> comps_;
    vq_api_t api_ = {};
    vq_graphics_api_t graphics_ = {};
    vq_api_t* previous_ = nullptr;
};

TEST_F(ShopDrawingTest, TheTripatchLineKeepsItsCapsInsideOrOutsideAndSurvivesAZeroLength) {
    // The line reaches the graphics through the engine's service table, as game code does.
    vq_api_t api = {};
    vq_graphics_api_t graphics = {};
    VQ_Graphics_FillTable(&graphics, false);
    api.graphics = &graphics;
    vq_api_t* previous = vq;
    vq = &api;
    vq_bitmap_t* bitmap = MakeBitmap(32, 8);
    struct Row {
        float from[2], to[2];
        bool extend;
        float start_x, start_cap_end, end_cap_start, end_x;  // along x
    } rows[] = {
        {{0, 0}, {10, 0}, false, 0, 8, 2, 10},      // shorter than both caps: they overlap inside
        {{0, 0}, {100, 0}, true, -8, 0, 100, 108},  // extended: the caps lie outside
        {{5, 5}, {5, 5}, true, 5, 5, 5, 5},         // from = to: everything at the point
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.end_x);
        renderer_->ClearCalls();
        DrawTripatchLine(bitmap, row.from, row.to, 1.0f, row.extend, 0.25f, 0.25f);
        std::vector<vq_vertex_t> v = DrawnVertices();
        ASSERT_EQ(v.size(), 12u);
        for (const vq_vertex_t& p : v) {
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
        }
        EXPECT_FLOAT_EQ(v[0].x, row.start_x);
        EXPECT_FLOAT_EQ(v[1].x, row.start_cap_end);
        EXPECT_FLOAT_EQ(v[4].x, row.start_cap_end);
        EXPECT_FLOAT_EQ(v[5].x, row.end_cap_start);
        EXPECT_FLOAT_EQ(v[8].x, row.end_cap_start);
        EXPECT_FLOAT_EQ(v[9].x, row.end_x);
        // Half the bitmap's height across, on the + side at v = 0.
        const bool point = row.from[0] == row.to[0];
        EXPECT_FLOAT_EQ(v[0].y - row.from[1], point ? 0.0f : -4.0f);
        EXPECT_FLOAT_EQ(v[2].y - row.from[1], point ? 0.0f : 4.0f);
        EXPECT_FLOAT_EQ(v[1].u, 0.25f);
        EXPECT_FLOAT_EQ(v[9].u, 1.0f);
    }
    vq = previous;
}

class DrawnGrid : public KvornSelectEnhancementsGrid {
public:
    DrawnGrid() : KvornSelectEnhancementsGrid("DrawnGrid", nullptr) {}
};

TEST_F(ShopDrawingTest, TheFlyingIconArcsHalfwayTwoHundredUpAndTheInstalledCellIsOrange) {
    vq_bitmap_t* icon = MakeBitmap(16, 16);
    UIComp* cell = Comp("Enhancement_0", 0.1f, 0.5f);
    UIComp* slot = Comp("SelectedEnhancement_2", 0.9f, 0.5f);
    DrawnGrid grid;
    FlyingIcon flying;
    flying.bitmap = icon;
    flying.cell = cell;
    flying.slot_comp = slot;
    flying.slot = 2;
    flying.time = 0.3f;
    grid.flying_icons.push_back(flying);
    renderer_->ClearCalls();
    grid.DrawFlyingIcons();
    std::vector<vq_vertex_t> v = DrawnVertices();
    ASSERT_EQ(v.size(), 4u);
    float cx = 0, cy = 0, sx = 0, sy = 0, x = 0, y = 0;
    cell->GetAbsolutePosition(&cx, &cy);
    slot->GetAbsolutePosition(&sx, &sy);
    ASSERT_NE(cx, sx);
    Centre(v.data(), &x, &y);
    EXPECT_NEAR(x, 0.5f * (cx + sx), 0.05f);
    EXPECT_NEAR(y, 0.5f * (cy + sy) - 200.0f, 0.05f);

    // The installed cell: the icon tinted (1, 0.6, 0.1), a bare bitmap and an enhancement's icon
    // alike (the enhancement's icon drawing sets its own colour; the tint lies over it).
    Enhancement enhancement;
    enhancement.icon = icon;
    for (Enhancement* drawn : {(Enhancement*)nullptr, &enhancement}) {
        SCOPED_TRACE(drawn ? "an enhancement's icon" : "a bare bitmap");
        GridEntry entry;
        entry.enhancement = drawn;
        entry.icon = icon;
        entry.installed = true;
        entry.purchased = true;
        entry.acknowledged = true;
        entry.medal_requirement = 0;
        grid.entries.assign(1, entry);
        grid.flying_icons.clear();
        renderer_->ClearCalls();
        grid.DrawEnhancementCell(cell, 0);
        v = DrawnVertices();
        ASSERT_GE(v.size(), 4u);
        // Packed blue first, as the recording renderer takes them.
        uint8_t c[4];
        Bytes(v[0].color, c);
        EXPECT_EQ(c[2], 255);
        EXPECT_EQ(c[1], 153);
        EXPECT_NEAR(c[0], 25, 1);
    }
    // The enhancement keeps its own colour for every other drawing.
    EXPECT_EQ(enhancement.color[1], 1.0f);
}

// A locked cell's lock picture is loaded once, not on every draw: its count stays as the first draw
// left it however often the cell is drawn.
TEST_F(ShopDrawingTest, TheGridsPicturesAreLoadedOnceNotEveryDraw) {
    UIComp* cell = Comp("Enhancement_0", 0.1f, 0.5f);
    DrawnGrid grid;
    GridEntry entry;
    entry.medal_requirement = 1000;
    grid.medals = 0;
    grid.entries.assign(1, entry);
    grid.DrawEnhancementCell(cell, 0);
    vq_bitmap_t* lock = VQ_Graphics_LoadBitmap("ui/gfx/lock.png", VQ_CACHE_LOOKUP_ONLY);
    ASSERT_NE(lock, nullptr);
    const int32_t after_first = lock->ref_count;
    for (int i = 0; i < 50; ++i) grid.DrawEnhancementCell(cell, 0);
    EXPECT_EQ(lock->ref_count, after_first);
}

TEST_F(ShopDrawingTest, ASlotIsDimmedToAFifthWhileAnIconFliesToIt) {
    // A profile of the test's own with slots 1 and 2 of the Cyberware group bought and full.
    ProfileManager::ResetForTests();
    const std::string folder = ProfileManager::GetFolder();
    ProfileManager::SetFolder("mem://shop-drawing-profiles");
    ASSERT_NE(ProfileManager::CreateProfileAtIndex(0), nullptr);
    KvornMetaState& meta = ProgressionModule::GetMetaState();
    vq_bitmap_t* icon = MakeBitmap(16, 16);
    for (const char* id : {"OLD_ONE", "OTHER_ONE"}) {
        Enhancement* e = new Enhancement();
        e->id.Set(id);
        e->category.Set("BODY");
        e->icon = icon;
        EnhancementManager::AddEnhancement(e);
    }
    DrawnGrid grid;
    grid.slot_group_key = "CYBERWARE";
    for (int s : {1, 2}) meta.PurchaseEnhancementSlot("CYBERWARE", s);
    meta.SetSlotEnhancement("CYBERWARE", 1, "OTHER_ONE");
    meta.SetSlotEnhancement("CYBERWARE", 2, "OLD_ONE");
    UIComp* cell = Comp("Enhancement_0", 0.1f, 0.5f);
    UIComp* slot1 = Comp("SelectedEnhancement_1", 0.7f, 0.5f);
    UIComp* slot2 = Comp("SelectedEnhancement_2", 0.9f, 0.5f);
    FlyingIcon flying;
    flying.bitmap = icon;
    flying.cell = cell;
    flying.slot_comp = slot2;
    flying.slot = 2;
    // The alpha byte of the first quad each slot draws.
    auto slot_alpha = [&](UIComp* slot, int s) {
        renderer_->ClearCalls();
        grid.DrawSlotCell(slot, s);
        std::vector<vq_vertex_t> v = DrawnVertices();
        uint8_t c[4] = {0, 0, 0, 0};
        if (!v.empty()) Bytes(v[0].color, c);
        return v.empty() ? -1 : (int)c[3];
    };
    struct Row {
        const char* when;
        std::vector<float> times;  // icons flying to slot 2, by their time
        bool installing;
        int slot2, slot1;
    } rows[] = {
        {"nothing flies", {}, true, 255, 255},
        {"an icon flies in", {0.3f}, true, 51, 255},
        {"an icon settles after landing", {0.9f}, true, 51, 255},
        {"an icon flies back out", {0.7f}, false, 51, 255},
        {"two icons: still a fifth, not a twenty-fifth", {0.2f, 0.8f}, true, 51, 255},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.when);
        grid.flying_icons.clear();
        for (float t : row.times) {
            flying.time = t;
            flying.installing = row.installing;
            grid.flying_icons.push_back(flying);
        }
        EXPECT_NEAR(slot_alpha(slot2, 2), row.slot2, 1);
        EXPECT_NEAR(slot_alpha(slot1, 1), row.slot1, 1);
    }
    // Once the icon has landed and settled (time 1) it is gone, and the slot is whole again.
    grid.flying_icons.clear();
    flying.time = 0.95f;
    flying.installing = true;
    grid.flying_icons.push_back(flying);
    grid.UpdateFlyingIcons(0.1f);
    EXPECT_TRUE(grid.flying_icons.empty());
    EXPECT_NEAR(slot_alpha(slot2, 2), 255, 1);

    EnhancementManager::ClearCatalogue();
    ProfileManager::ResetForTests();
    ProfileManager::SetFolder(folder.c_str());
}

// The equipped enhancements in a row (HUD and pause menu): the last first from the right edge, 46
// apart, at half height and half alpha; centred when the flags ask for it; an id the catalogue
// does not know is left out without leaving a gap.
TEST_F(ShopDrawingTest, TheEquippedEnhancementsLineUpFromTheRightOrAboutTheCentre) {
    ProfileManager::ResetForTests();
    const std::string folder = ProfileManager::GetFolder();
    ProfileManager::SetFolder("mem://shop-drawing-profiles");
    WriteData("kvorn/enhancement-groups.xml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><array id=\"CYBERWARE\" categories=\"BODY\"><node "
              "id=\"slot_0\" /><node id=\"slot_1\" />"
              "<node id=\"slot_2\" /></array></root>");
    ASSERT_NE(ProfileManager::CreateProfileAtIndex(0), nullptr);
    KvornMetaState& meta = ProgressionModule::GetMetaState();
    meta.Init();
    vq_bitmap_t* icon = MakeBitmap(16, 16);
    for (const char* id : {"FIRST_ONE", "LAST_ONE"}) {
        Enhancement* e = new Enhancement();
        e->id.Set(id);
        e->category.Set("BODY");
        e->icon = icon;
        EnhancementManager::AddEnhancement(e);
    }
    for (int s : {0, 1, 2}) meta.PurchaseEnhancementSlot("CYBERWARE", s);
    meta.SetSlotEnhancement("CYBERWARE", 0, "FIRST_ONE");
    meta.SetSlotEnhancement("CYBERWARE", 1, "NO_SUCH_ONE");
    meta.SetSlotEnhancement("CYBERWARE", 2, "LAST_ONE");
    ASSERT_EQ(meta.GetEquippedEnhancements().size(), 3u);
    struct Row {
        int flags;
        bool shimmer;
        float first_x, second_x;
    } rows[] = {
        {0, false, 777.0f, 731.0f},   // from the right edge
        {12, true, 446.0f, 400.0f},   // about the centre: 400 + 2 x 23 for three ids
        {13, false, 777.0f, 731.0f},  // bit 0 keeps the right edge
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.flags);
        renderer_->ClearCalls();
        KvornGame::DrawEquippedEnhancements(row.flags, row.shimmer, 0.8f, 800.0f, 100.0f);
        std::vector<vq_vertex_t> v = DrawnVertices();
        ASSERT_EQ(v.size(), 8u) << "two known icons";
        float x = 0, y = 0;
        Centre(v.data(), &x, &y);
        EXPECT_NEAR(x, row.first_x, 0.05f);
        EXPECT_NEAR(y, 50.0f, 0.05f);
        Centre(v.data() + 4, &x, &y);
        EXPECT_NEAR(x, row.second_x, 0.05f);
        uint8_t c[4];
        Bytes(v[0].color, c);
        EXPECT_NEAR(c[3], 102, 1) << "alpha 0.8 x 0.5";
    }
    EnhancementManager::ClearCatalogue();
    ProfileManager::ResetForTests();
    ProfileManager::SetFolder(folder.c_str());
}

TEST_F(ShopDrawingTest, TheGridPanelMovesOverOnlyOnScreensWiderThanSixteenByNine) {
    DrawnGrid grid;
    grid.ui_set = new UISet();
    UIComp* panel = new UICompButton();
    panel->name.Set("panel");
    grid.ui_set->Add(panel);
    ScreenManagerData& ui = ScreenManager::Data();
    const int width = ui.ui_width, height = ui.ui_height;
    struct Row {
        int w, h;
        float offset;
    } rows[] = {{2333, 1000, 0.0555f}, {1280, 720, 0.0f}, {1024, 768, 0.0f}};
    for (const Row& row : rows) {
        ui.ui_width = row.w;
        ui.ui_height = row.h;
        grid.OnUpdate(0.016f);
        EXPECT_NEAR(panel->position_offset[0], row.offset, 0.0002f) << row.w;
    }
    ui.ui_width = width;
    ui.ui_height = height;
}

}  // namespace
