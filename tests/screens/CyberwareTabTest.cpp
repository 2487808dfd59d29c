// The Cyberware tab and its slot row: health upgrades (prices, the cap, the base health they add),
// the summary texts, the heart's beat and the research alert on the UI clock, and slots sold
// through the purchase confirmation with the hub as seller.
#include <math.h>

#include <string>

#include "../missions/MissionsTestSupport.h"
#include "ShopTestSupport.h"
#include "framework/Profile.h"
#include "framework/ProfileManager.h"
#include "missions/KvornGame.h"
#include "screens/MetagameTabCyberware.h"
#include "ui/Localization.h"
#include "ui/ScreenManager.h"
#include "ui/UISet.h"

namespace {

using metatest::Count;
using metatest::With;
using shoptest::Credits;
using shoptest::SetCredits;
using shoptest::TextOf;

// The fixture puts a real tab over a recording screen whose components are bare texts and buttons.
// The names matter, because the tests and the tab meet on them: a click is sent by component name,
// and results are read back from the component's text or from the recorded calls.
class CyberwareTabTest : public ShopTest {
protected:
    void SetUp() override {
        ShopTest::SetUp();
        panel = shoptest::AddText(&hub, "Tab_Cyberware");
        for (const char* name : {"UpgradeHealth", "MeleeDamage", "TotalHealth", "CitizensSaved", "CitizensDied",
                                 "HeartIcon", "MeleeIcon", "KvornSidearmFireMode"})
            shoptest::AddText(&hub, name, panel);
        // The number at the end of the button name is the slot index, counted from 0, so
        // EnhancementSlot_4 is the fifth slot.
        for (int i = 0; i < 5; ++i) shoptest::AddButton(&hub, ("EnhancementSlot_" + std::to_string(i)).c_str(), panel);
        // The tab is built last, when its panel, texts and slot buttons are already on the hub.
        tab = new MetagameTabCyberware("Cyberware", &hub, panel, nullptr);
    }
    // The UI clock is global to the ScreenManager, so it goes back to 0 here; otherwise the times
    // set by the heart test would carry over into the next test. The tab goes before the base
    // fixture is torn down.
    void TearDown() override {
        delete tab;
        ScreenManager::Data().ui_clock_ms = 0;
        ShopTest::TearDown();
    }
    void Click(const char* name) { tab->OnClick(hub.GetComp(name)); }

    RecordingScreen hub{"CyberwareHub"};
    UIComp* panel = nullptr;
    MetagameTabCyberware* tab = nullptr;
};

// Counting purchases already made as n, the price is 50 * n * n + 50: 50 for n = 0, 500 for n = 3
// and 14500 for n = 17. Base health starts at 80 and gains 10 a purchase, so eighteen of them end
// at 80 + 180 = 260.
TEST_F(CyberwareTabTest, EighteenHealthUpgradesCostTheirStepsAddTenEachAndThenStop) {
    EXPECT_EQ(Meta().GetBaseMaxHealth(), 80);  // none bought: unchanged
    const int32_t prices[18] = {50,   100,  250,  500,  850,  1300, 1850,  2500,  3250,
                                4100, 5050, 6100, 7250, 8500, 9850, 11300, 12850, 14500};
    // The texts are filled once: each purchase shows the next price and the new health at once.
    tab->UpdateTexts();
    for (int n = 0; n < 18; ++n) {
        SCOPED_TRACE(n);
        // The label is compared before the purchase. From the second round on, this proves that
        // the previous click refreshed the text itself, as UpdateTexts is not called again.
        EXPECT_EQ(TextOf(hub.GetComp("UpgradeHealth")), std::string("+10|img src='ui/gfx/health-icon.png'|  ") +
                                                            LocalizationManager::LocalizeNumber(prices[n]) +
                                                            "|img src='ui/gfx/credits.png'|");
        // Credits are set to exactly the price, so a balance equal to the cost must be enough and
        // must end at 0.
        SetCredits(prices[n]);
        Click("UpgradeHealth");
        EXPECT_EQ(Credits(), 0);
        EXPECT_EQ(Meta().GetNumHealthUpgradesPurchased(), n + 1);
        if (n == 0) {
            EXPECT_EQ(Meta().GetBaseMaxHealth(), 90);
            // A find from the end limited to position 0 is a prefix test: the text must begin with
            // 90, and whatever follows is left open.
            EXPECT_EQ(TextOf(hub.GetComp("TotalHealth")).rfind("90", 0), 0u) << TextOf(hub.GetComp("TotalHealth"));
        }
    }
    EXPECT_EQ(Meta().GetBaseMaxHealth(), 260);
    EXPECT_EQ(Count("Sound sfx/pickup_health"), 18);
    EXPECT_EQ(TextOf(hub.GetComp("UpgradeHealth")), "|img src='ui/gfx/health-icon.png'| MAXED OUT");
    // With far more credits than the last price, a refusal here can come from the cap alone;
    // neither credits nor count may move.
    SetCredits(100000);
    Click("UpgradeHealth");
    EXPECT_EQ(Credits(), 100000);
    EXPECT_EQ(Meta().GetNumHealthUpgradesPurchased(), 18);
    // The argument is the number of upgrades already bought, so 17 asks for the eighteenth price.
    EXPECT_EQ(MetagameTabCyberware::HealthUpgradeCost(17), 14500);
}

TEST_F(CyberwareTabTest, AnUnaffordableUpgradeOnlySoundsItsRefusal) {
    // One credit short of the first price of 50, the nearest failing balance.
    SetCredits(49);
    Clear();
    Click("UpgradeHealth");
    EXPECT_EQ(Count("Sound sfx/stat-buy-fail"), 1);
    EXPECT_EQ(Credits(), 49);
    EXPECT_EQ(Meta().GetNumHealthUpgradesPurchased(), 0);
}

// The bonus is shown as a coloured difference behind the base value. With a base of 20, a melee
// factor of 0.25 gives 20 * 0.25 = 5, shown as a green plus 5, and -0.25 gives a red minus 5.
// Equal values show the plain number.
TEST_F(CyberwareTabTest, SummaryTextsShowBonusesAndCitizens) {
    mtest::AddEnhancement("STRONG", "BODY", 0, 0.0f, 0.25f);
    mtest::AddEnhancement("WEAK", "BODY", 0, 0.0f, -0.25f);
    EXPECT_EQ(MetagameTabCyberware::ValueWithBonus(20, 20), "20");
    struct Row {
        const char* equipped;
        const char* melee;
    } rows[] = {{nullptr, "20"}, {"STRONG", "20+|#00ff00|5"}, {"WEAK", "20-|#ff0000|5"}};
    Meta().PurchaseEnhancementSlot("CYBERWARE", 0);
    Meta().SetFeatureEnabled("MeleeAttack", true);
    for (const Row& row : rows) {
        // The null in the first row leaves the slot empty, which gives the plain 20 to compare the
        // other rows with.
        Meta().SetSlotEnhancement("CYBERWARE", 0, row.equipped);
        tab->UpdateTexts();
        EXPECT_EQ(TextOf(hub.GetComp("MeleeDamage")), row.melee);
    }
    Profile* profile = ProfileManager::GetActiveProfile();
    ASSERT_NE(profile, nullptr);
    // These two values sit on both sides of the threshold: 9 deaths show the bare number, 10 add
    // the sad face.
    for (int died : {9, 10}) {
        profile->SetStatistic("civilians_died", died);
        tab->UpdateTexts();
        EXPECT_EQ(TextOf(hub.GetComp("CitizensDied")), died == 9 ? "9" : "10 :(");
    }
}

TEST_F(CyberwareTabTest, TheHeartBeatsOnTheUIClockAndTheAlertFiresOnceAsItCrossesOneAndAHalfSeconds) {
    ScreenManager::Data().ui_clock_ms = 167;
    // No elapsed time is passed, so the scale must come from the UI clock and not from adding up
    // frame times.
    tab->OnUpdate(0.0f);
    EXPECT_NEAR(hub.GetComp("HeartIcon")->scale_multiplier, 1.55f, 0.001f);
    WriteResearch("<node id=\"CyberwareLab\" cost=\"600\" />");
    shoptest::AddText(&hub, "CyberwareEmitter", panel);
    shoptest::AddButton(&hub, "Research_CyberwareLab", panel);
    Push(&hub);
    // The alert belongs to passing a multiple of 1500 ms. Of these times, 1400 and 1499 lie before
    // the first mark, and 1500, 1600 and 2900 lie between the first and the second, so one alert
    // is due however many updates fall in between. The later 3001 passes the second mark.
    for (int64_t t : {1400, 1499, 1500, 1600, 2900}) {
        ScreenManager::Data().ui_clock_ms = t;
        tab->OnUpdate(0.016f);
    }
    EXPECT_EQ(tab->alerts, 1);
    ScreenManager::Data().ui_clock_ms = 3001;
    tab->OnUpdate(0.016f);
    EXPECT_EQ(tab->alerts, 2);
    // Bought: no alert.
    Meta().SetFeatureEnabled("CyberwareLab", true);
    // Going from 3001 to 4600 passes the 4500 mark, so the count would rise to 3 if the bought
    // feature did not silence the alert.
    ScreenManager::Data().ui_clock_ms = 4600;
    tab->OnUpdate(0.016f);
    EXPECT_EQ(tab->alerts, 2);
}

TEST_F(CyberwareTabTest, SlotsSellThroughTheConfirmationInOrderAndTheFifthStaysHidden) {
    // The fifth slot is priced at 10, well within the credits, so its price cannot be what keeps
    // it hidden.
    WriteFile("kvorn/enhancement-groups.xml",
              mtest::Xml("<array id=\"CYBERWARE\" categories=\"BODY\"><node id=\"s0\" purchase_cost=\"0\" />"
                         "<node id=\"s1\" purchase_cost=\"400\" /><node id=\"s2\" purchase_cost=\"900\" />"
                         "<node id=\"s3\" purchase_cost=\"1600\" /><node id=\"s4\" purchase_cost=\"10\" /></array>"));
    Meta().PurchaseEnhancementSlot("CYBERWARE", 0);
    SetCredits(5000);
    Clear();
    // Slot 2 costs 900 and 5000 credits are at hand, yet the click is refused because slot 1 is
    // not bought: slots sell in order. The refusal uses the same sound as a lack of credits and
    // opens no confirmation.
    Click("EnhancementSlot_2");
    EXPECT_EQ(Count("Sound sfx/not_enough_credits"), 1);
    EXPECT_EQ(With("PushScreen").size(), 0u);
    EXPECT_EQ(Credits(), 5000);
    // The click on slot 1 buys nothing. It passes the item, its cost and the name of the answer
    // message to the confirmation; the purchase waits until PurchasedSlot comes back with the slot
    // index.
    Click("EnhancementSlot_1");
    EXPECT_EQ(Count("Message KvornPurchaseConfirmation Seller=KvornMetagame"), 1);
    EXPECT_EQ(Count("Message KvornPurchaseConfirmation FeatureType=EnhancementSlot"), 1);
    EXPECT_EQ(Count("Message KvornPurchaseConfirmation ItemId=1"), 1);
    EXPECT_EQ(Count("Message KvornPurchaseConfirmation ItemCost=400"), 1);
    EXPECT_EQ(Count("Message KvornPurchaseConfirmation Message=PurchasedSlot"), 1);
    EXPECT_EQ(Count("PushScreen KvornPurchaseConfirmation 0"), 1);
    EXPECT_FALSE(Meta().IsSlotPurchased("CYBERWARE", 1));  // not before the answer
    // Answers that name no buyable slot are refused.
    for (const char* bad : {"-1", "x", "", "3", "99999999999"}) tab->OnScreenMessage("PurchasedSlot", bad);
    EXPECT_FALSE(Meta().IsSlotPurchased("CYBERWARE", 3));
    tab->OnScreenMessage("PurchasedSlot", "1");
    EXPECT_TRUE(Meta().IsSlotPurchased("CYBERWARE", 1));
    EXPECT_STREQ(
        ProfileManager::GetActiveProfile()->GetValue("KVORN_ENHANCEMENT_GROUPS", "CYBERWARE", "SLOT_1_purchased"), "1");
    // A count of one also shows that none of the refused answers above played the purchase sound.
    EXPECT_EQ(Count("Sound sfx/purchase_enhancement"), 1);
    // A bought fifth slot stays hidden.
    for (int s = 2; s < 5; ++s) Meta().PurchaseEnhancementSlot("CYBERWARE", s);
    tab->RefreshSlots();
    EXPECT_TRUE(hub.GetComp("EnhancementSlot_3")->visible);
    EXPECT_FALSE(hub.GetComp("EnhancementSlot_4")->visible);
}

TEST_F(CyberwareTabTest, ABoughtSlotOpensTheGridOnItAndTheGroupButtonOpensTheGrid) {
    Meta().PurchaseEnhancementSlot("CYBERWARE", 0);
    Meta().SetSlotEnhancement("CYBERWARE", 0, "ARMOR_1");
    shoptest::AddButton(&hub, "CYBERWARE", panel);
    Clear();
    Click("EnhancementSlot_0");
    // The order is part of the contract: the grid learns its group before it is pushed, and the
    // slot and its current enhancement are sent after the push.
    const std::vector<std::string> expected = {"Message KvornSelectEnhancementsGridCyberware group=CYBERWARE",
                                               "PushScreen KvornSelectEnhancementsGridCyberware 0",
                                               "Message KvornSelectEnhancementsGridCyberware ToggleSlot=0",
                                               "Message KvornSelectEnhancementsGridCyberware ShowEnhancement=ARMOR_1"};
    EXPECT_EQ(metatest::Lines(), expected);
    Clear();
    Click("CYBERWARE");
    // The group button names no slot, so two calls are recorded in place of the four above.
    EXPECT_EQ(metatest::Lines().size(), 2u);
}

}  // namespace
