// The level inventory: counting and spending keycards, the "keys" panel's icons and counts drawn
// right to left, and items outside the catalogue.
#include <math.h>

#include <map>

#include "HudTestSupport.h"
#include "data/DataManager.h"
#include "filesystem/FileSystemService.h"
#include "screens/LevelInventoryPanel.h"
#include "stage/WorldServices.h"
#include "ui/components/UIComp.h"

namespace {

// A hook is a plain function pointer and carries no fixture, so the running test's map is reached
// through this global. It is null outside a test.
std::map<std::string, vq_bitmap_t*>* g_bitmaps = nullptr;

// Reads g_bitmaps without a check, so it may be called only between SetUp and TearDown. A name
// that is not in the map gives null.
vq_bitmap_t* GetBitmap(const char* name) {
    auto it = g_bitmaps->find(name);
    return it == g_bitmaps->end() ? nullptr : it->second;
}

class LevelInventoryTest : public HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        bitmaps_by_name_["ui/gfx/lit_key.png"] = MakeBitmap(32, 32);
        bitmaps_by_name_["ui/gfx/lit_key_spider.png"] = MakeBitmap(32, 32);
        // Set before the hooks are installed, because GetBitmap looks straight into this map.
        g_bitmaps = &bitmaps_by_name_;
        WorldResourceHooks hooks{};
        hooks.get_bitmap = GetBitmap;
        World_SetResourceHooks(&hooks);
        LevelInventoryPanel::Reset();
        // No collectibles file: an earlier test of this program may have left the data folder mounted
        // and its collectibles in the data cache.
        VQFileSystem::Shutdown();
        DataManager::ReleaseDatabaseByPath("kvorn/collectibles.xml");
        // Runs after the hooks are in place, so that the catalogue's icons are the fixture's own
        // bitmaps and can be compared by pointer.
        LevelInventory::LoadIcons();
        component_.position[0] = 600;
        component_.position[1] = 40;
        // Read after the position is set: the expected icon places are all measured from this x.
        component_.GetAbsolutePosition(&x_, &y_);
    }
    void TearDown() override {
        // The hook goes before g_bitmaps is cleared, so that no lookup can meet a null map.
        World_SetResourceHooks(nullptr);
        LevelInventoryPanel::Reset();
        g_bitmaps = nullptr;
        HudTest::TearDown();
    }

    std::map<std::string, vq_bitmap_t*> bitmaps_by_name_;
    UIComp component_;
    float x_ = 0, y_ = 0;
};

TEST_F(LevelInventoryTest, TheCatalogueHoldsTheSevenKeycards) {
    ASSERT_EQ(LevelInventoryPanel::Catalogue().size(), 7u) << "no collectibles file: only the keycards";
    const ItemDefinition* red = LevelInventoryPanel::FindDefinition("KEYCARD_1");
    ASSERT_NE(red, nullptr);
    EXPECT_FLOAT_EQ(red->colour[1], 0.2f);
    EXPECT_EQ(red->icon, bitmaps_by_name_["ui/gfx/lit_key.png"]);
    const ItemDefinition* spider = LevelInventoryPanel::FindDefinition("KEYCARD_6");
    ASSERT_NE(spider, nullptr);
    EXPECT_EQ(spider->icon, bitmaps_by_name_["ui/gfx/lit_key_spider.png"]);
    EXPECT_FALSE(spider->shows_count);
}

// Plan gives the icons and their places without drawing, so counts and positions are checked there
// and Draw is judged only by its quads. The count is text: "2" for two cards, empty for one.
TEST_F(LevelInventoryTest, TwoRedKeycardsShowOneIconWithTheCountAndSpendingOneDropsIt) {
    LevelInventory inventory;
    inventory.AddKeycard(1);
    inventory.AddKeycard(1);
    std::vector<InventoryIcon> icons = LevelInventoryPanel::Plan(inventory, &component_);
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].count, "2");
    EXPECT_FLOAT_EQ(icons[0].x, x_ - 2);
    EXPECT_TRUE(inventory.UseKeycards(1, 1));
    icons = LevelInventoryPanel::Plan(inventory, &component_);
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].count, "") << "one keycard shows no count";

    renderer_->ClearCalls();
    inventory.AddKeycard(1);
    inventory.Draw(&component_, 1);
    EXPECT_GE(QuadsDrawn(), 2) << "the icon, then its additive glow";
}

// Spending is all or nothing: asking for 2 with 1 held returns false and leaves the 1. A negative
// count is refused too, since subtracting -1 would add a card.
TEST_F(LevelInventoryTest, SpendingMoreThanHeldIsRefusedAndChangesNothing) {
    LevelInventory inventory;
    inventory.AddKeycard(1);
    EXPECT_FALSE(inventory.UseKeycards(1, 2));
    EXPECT_EQ(inventory.CountKeycards(1), 1);
    EXPECT_FALSE(inventory.HasKeycards(3, 1)) << "a colour never added";
    EXPECT_FALSE(inventory.UseKeycards(3, 1));
    EXPECT_FALSE(inventory.UseKeycards(1, -1));
    EXPECT_EQ(inventory.CountKeycards(1), 1);
    inventory.AddKeycard(1);
    EXPECT_TRUE(inventory.UseKeycards(1, 2));
    EXPECT_EQ(inventory.CountKeycards(1), 0);
}

// The cards are added as 1, 6, 6, 2 and the 1 is spent. Its empty entry is skipped, so KEYCARD_6
// stands first at x - 2 and KEYCARD_2 follows 42.8 further left, at x - 44.8.
TEST_F(LevelInventoryTest, EmptyEntriesTakeNoPlaceAndSpiderKeysShowNoCount) {
    LevelInventory inventory;
    inventory.AddKeycard(1);
    inventory.AddKeycard(6);
    inventory.AddKeycard(6);
    inventory.AddKeycard(2);
    ASSERT_TRUE(inventory.UseKeycards(1, 1));
    std::vector<InventoryIcon> icons = LevelInventoryPanel::Plan(inventory, &component_);
    ASSERT_EQ(icons.size(), 2u);
    EXPECT_STREQ(icons[0].definition->name.Get(), "KEYCARD_6");
    EXPECT_EQ(icons[0].count, "") << "spider keys never show a count";
    EXPECT_FLOAT_EQ(icons[0].x, x_ - 2);
    EXPECT_FLOAT_EQ(icons[1].x, x_ - 44.8f);
}

TEST_F(LevelInventoryTest, AnUnknownItemIsReportedOnceAndNotDrawn) {
    LevelInventory inventory;
    inventory.AddItem("BOGUS", 1);
    inventory.AddKeycard(2);
    // Cleared after AddItem, so the one report counted below comes from the two draws and not from
    // adding the item.
    ClearLog();
    renderer_->ClearCalls();
    inventory.Draw(&component_, 1);
    inventory.Draw(&component_, 1);
    EXPECT_EQ(CountLog("LevelInventory: unknown item 'BOGUS'."), 1);
    std::vector<InventoryIcon> icons = LevelInventoryPanel::Plan(inventory, &component_);
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_STREQ(icons[0].definition->name.Get(), "KEYCARD_2");
    EXPECT_FLOAT_EQ(icons[0].x, x_ - 2) << "the unknown item takes no place";
}

TEST_F(LevelInventoryTest, NoComponentOrAPlaceOfNaNDrawsNothing) {
    LevelInventory inventory;
    inventory.AddKeycard(1);
    renderer_->ClearCalls();
    inventory.Draw(nullptr, 1);
    // NaN compares false with every number, so a simple bounds test can let it through. The quads
    // are counted once, after both draws, and cover the null component as well.
    component_.dynamic_scale = NAN;
    inventory.Draw(&component_, 1);
    EXPECT_EQ(QuadsDrawn(), 0);
}

}  // namespace
