// The shop through the game's own wiring: the hub built from its shipped layout makes the Cyberware
// tab, fills the research buttons, sells a slot through the confirmation and records it on the
// answer, and passes a research purchase to the research.
#include <string>

#include "../missions/MissionsTestSupport.h"
#include "ShopTestSupport.h"
#include "missions/KvornGame.h"
#include "screens/KvornMetagame.h"
#include "screens/MetagameTabCyberware.h"
#include "script/VirtualCurrency.h"
#include "ui/ScreenManager.h"

namespace {

using metatest::Count;

class ShopWiringTest : public ShopTest {
protected:
    void SetUp() override {
        ShopTest::SetUp();
        for (const char* file : {"ui/KvornMetagame.lua", "ui/KvornMetagame-events.lua", "kvorn/research.xml"})
            mtest::CopyShipped(file);
        KvornGame::Get().research.Load();
        ScreenManager::Init(1280, 720);
    }
    void TearDown() override {
        ScreenManager::PopAllScreens();
        ScreenManager::Data().stack.Clear();
        ScreenManager::FlushPendingDeletes();
        pushed_.clear();
        ShopTest::TearDown();
        ScreenManager::Shutdown();
    }
};

TEST_F(ShopWiringTest, TheHubsLayoutMakesTheCyberwareTabThatSellsSlotsAndResearch) {
    KvornMetagame hub;
    hub.layout_file = folder_ + "/ui/KvornMetagame.lua";
    ASSERT_TRUE(Screen::Preload(&hub));
    MetagameTab* tab = hub.FindTab("Cyberware");
    ASSERT_NE(dynamic_cast<MetagameTabCyberware*>(tab), nullptr);
    EXPECT_EQ(Meta().cyberware_tab, tab);
    // Research buttons are filled whenever a tab is selected.
    hub.SelectTab("Cyberware");
    EXPECT_NE(shoptest::TextOf(hub.GetComp("Research_CyberwareLab")).find("ui/gfx/lock.png"), std::string::npos);
    // Slot 1 is sold through the confirmation; the hub's answer records it.
    Meta().PurchaseEnhancementSlot("CYBERWARE", 0);
    shoptest::SetCredits(1000);
    Clear();
    hub.OnClick(hub.GetComp("EnhancementSlot_1"), 0);
    EXPECT_EQ(Count("Message KvornPurchaseConfirmation ItemCost=400"), 1);
    EXPECT_EQ(Count("PushScreen KvornPurchaseConfirmation 0"), 1);
    hub.OnScreenMessage(nullptr, "PurchasedSlot", "1");
    EXPECT_TRUE(Meta().IsSlotPurchased("CYBERWARE", 1));
    // A research answer reaches the research whichever tab shows.
    hub.SelectTab("System");
    hub.OnScreenMessage(nullptr, "PurchasedResearch", "HealthUpgrade1");
    EXPECT_TRUE(Meta().IsFeatureEnabled("HealthUpgrade1"));
    EXPECT_EQ(Count("Sound sfx/research-funded"), 1);
}

}  // namespace
