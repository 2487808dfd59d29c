// The purchase confirmation: what it spends and whom it answers (the named seller, past popups
// pushed between), what it refuses (no item, no or a malformed cost, a second click, a seller that
// left), the fields a leave clears, and the credit display's flash.
#include <math.h>

#include <string>

#include "ShopTestSupport.h"
#include <string.h>

#include "screens/KvornPurchaseConfirmation.h"
#include "ui/ScreenManager.h"
#include "ui/UISet.h"

namespace {

using metatest::Count;
using shoptest::Credits;
using shoptest::SetCredits;

// Builds in code the texts and buttons that the tests reach by name, so no screen file is needed.
// The answer key set on load is also the one expected back after a sale that used its own key.
class TestConfirmation : public KvornPurchaseConfirmation {
public:
    bool OnLoad() override {
        for (const char* text : {"ItemText", "ItemDesc", "ItemIconString", "Credits"}) shoptest::AddText(this, text);
        shoptest::AddButton(this, "Purchase");
        shoptest::AddButton(this, "Cancel");
        answer_key = "Purchased";
        return true;
    }
};

class PurchaseConfirmationTest : public ShopTest {
protected:
    // The game preloads every screen at start, before any seller writes to it.
    void SetUp() override {
        ShopTest::SetUp();
        Screen::Preload(&confirm);
    }
    // Sends what a shop sends before it opens the confirmation. With named false the seller's name
    // is left out, and the confirmation has to fall back on the screen beneath it when it enters.
    void Sell(const char* id, const char* cost, const char* message = nullptr, bool named = true) {
        Message("Seller", named ? "ShopSeller" : nullptr);
        Message("FeatureType", "EnhancementId");
        Message("ItemId", id);
        Message("ItemText", "Title");
        Message("ItemDesc", "Text");
        Message("ItemCost", cost);
        if (message) Message("Message", message);
    }
    void Message(const char* key, const char* value) {
        // A null value means the message isn't sent at all, which is how Sell leaves out the
        // seller. The cost is the exception and goes through even when null.
        if (key && (value || strcmp(key, "ItemCost") == 0))
            ScreenManager::SendScreenMessage(nullptr, &confirm, key, value);
    }
    void Click(const char* name) { confirm.OnClick(confirm.GetComp(name), 0); }
    // Takes the confirmation off the stack the way the screen manager does after it marked itself.
    void Leave() {
        // The confirmation must be the last entry in pushed_, since the fixture's own list is
        // shortened by its last element to match the stack.
        Pop(&confirm);
        pushed_.pop_back();
    }

    RecordingScreen seller{"ShopSeller"};
    RecordingScreen popup{"ShopPopup"};
    TestConfirmation confirm;
};

TEST_F(PurchaseConfirmationTest, SpendsTheCostAndAnswersTheSellerOnceWithOneSave) {
    struct Row {
        int32_t credits;
        const char* cost;
        // The edges are a free item, which still gets its answer, and a price equal to the
        // credits: 700 - 700 leaves 0 and is allowed.
        int32_t left;
    } rows[] = {{500, "0", 500}, {700, "700", 0}, {1000, "250", 750}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.cost);
        SetCredits(row.credits);
        seller.got.clear();
        Push(&seller);
        Sell("ARMOR_1", row.cost);
        Push(&confirm);
        Click("Purchase");
        Click("Purchase");  // a second click while the screen leaves
        // Calls Purchase without the button, so the guard against a second sale can't sit in the
        // click handling alone. A repeat at 250 would leave 500 instead of 750.
        confirm.Purchase();
        EXPECT_EQ(Credits(), row.left);
        ASSERT_EQ(seller.got.size(), 1u);
        EXPECT_EQ(seller.got[0], "Purchased=ARMOR_1");
        EXPECT_TRUE(confirm.leaving);
        Leave();
        Pop(&seller);
        pushed_.clear();
    }
}

TEST_F(PurchaseConfirmationTest, RefusesMalformedMissingAndUnaffordableCostsWithoutSpending) {
    struct Row {
        const char* cost;  // null: no "ItemCost" message at all
        // Tells whether the credits flash. A malformed or absent cost is refused without it, while
        // an empty cost becomes 99999 and, like 1001, exceeds the 1000 credits.
        bool flash;
    } rows[] = {{"-5", false}, {"12abc", false}, {"99999999999", false}, {"", true}, {nullptr, false}, {"1001", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.cost ? row.cost : "(none)");
        SetCredits(1000);
        seller.got.clear();
        // Empties the recorded calls so that the sound count below starts at zero for each row. It
        // has to come out as exactly 1, so entering short must flash without a sound.
        Clear();
        Push(&seller);
        Message("Seller", "ShopSeller");
        Message("ItemId", "ARMOR_1");
        if (row.cost) Message("ItemCost", row.cost);
        Push(&confirm);
        Click("Purchase");
        EXPECT_EQ(Credits(), 1000);
        EXPECT_TRUE(seller.got.empty());
        EXPECT_EQ(Count("Sound sfx/not_enough_credits"), 1);
        EXPECT_EQ(confirm.credits_flash > 0.0f, row.flash);
        if (row.cost && !*row.cost) {
            EXPECT_EQ(confirm.cost, 99999);
        }
        EXPECT_FALSE(confirm.leaving);
        // A refusal leaves the screen open, so the row has to cancel. Leaving also clears the
        // cost; otherwise the row without a cost would still see the 99999 of the row before it.
        Click("Cancel");
        Leave();
        Pop(&seller);
        pushed_.clear();
    }
}

TEST_F(PurchaseConfirmationTest, LeavingClearsEveryFieldSoTheNextSaleWithoutACostIsRefused) {
    SetCredits(2000);
    Push(&seller);
    Sell("ARMOR_1", "500", "PurchasedResearch");
    Push(&confirm);
    Click("Purchase");
    EXPECT_EQ(seller.got, std::vector<std::string>{"PurchasedResearch=ARMOR_1"});
    Leave();
    EXPECT_EQ(confirm.item_id, "");
    // -1 stands for no cost received, which keeps it apart from 0, a valid price.
    EXPECT_EQ(confirm.cost, -1);
    EXPECT_EQ(confirm.answer_key, "Purchased");
    EXPECT_EQ(confirm.seller, "");
    EXPECT_EQ(shoptest::TextOf(confirm.GetComp("ItemText")), "");
    // The next seller forgets the cost: refused, not sold at the last price.
    seller.got.clear();
    Message("ItemId", "RIOT");
    Push(&confirm);
    Click("Purchase");
    // 2000 - 500 from the first sale; the second purchase must take nothing more.
    EXPECT_EQ(Credits(), 1500);
    EXPECT_TRUE(seller.got.empty());
}

TEST_F(PurchaseConfirmationTest, TheNamedOrRememberedSellerIsAnsweredPastAPopupPushedBetween) {
    // The unnamed pass relies on the seller being remembered when the confirmation enters. Looking
    // beneath it at the click would find the popup instead.
    for (bool named : {true, false}) {
        SCOPED_TRACE(named ? "named" : "beneath at enter");
        SetCredits(1000);
        seller.got.clear();
        popup.got.clear();
        Push(&seller);
        Sell("ARMOR_1", "100", nullptr, named);
        Push(&confirm);
        // Index 1 counts from the top, so the stack from the top down is confirmation, popup,
        // seller.
        Push(&popup, 1);  // between the seller and the confirmation
        ASSERT_EQ(ScreenManager::PeekScreen(1), &popup);
        Click("Purchase");
        EXPECT_EQ(seller.got, std::vector<std::string>{"Purchased=ARMOR_1"});
        EXPECT_TRUE(popup.got.empty());
        EXPECT_EQ(Credits(), 900);
        // Takes the screens off in the reverse order of pushing, so the next pass starts from an
        // empty stack.
        for (auto it = pushed_.rbegin(); it != pushed_.rend(); ++it) Pop(*it);
        pushed_.clear();
    }
}

TEST_F(PurchaseConfirmationTest, ASellerThatLeftTheStackGetsNothingAndNothingIsSpent) {
    SetCredits(1000);
    Push(&seller);
    Sell("ARMOR_1", "100");
    Push(&confirm);
    Pop(&seller);
    // The seller is gone by now, so the purchase must find that out before it spends. The screen
    // still leaves, unlike after a refusal over the cost.
    Click("Purchase");
    EXPECT_EQ(Credits(), 1000);
    EXPECT_TRUE(seller.got.empty());
    EXPECT_TRUE(confirm.leaving);
}

TEST_F(PurchaseConfirmationTest, EnteringShortFlashesTheCreditsAndEveryRefusalRestartsIt) {
    SetCredits(100);
    Push(&seller);
    Sell("ARMOR_1", "500");
    Push(&confirm);
    // 100 credits against a cost of 500: the flash starts on entering, before any click.
    EXPECT_FLOAT_EQ(confirm.credits_flash, 1.1f);
    confirm.OnUpdate(1.09f);
    EXPECT_NEAR(confirm.credits_flash, 0.01f, 1e-5f);
    EXPECT_NEAR(confirm.GetComp("Credits")->color[3], 0.254f, 0.002f);
    // The step of 0.5 is far longer than the 0.01 left, so the timer must stop at exactly 0 and
    // the text must return to full opacity.
    confirm.OnUpdate(0.5f);
    EXPECT_EQ(confirm.credits_flash, 0.0f);
    EXPECT_EQ(confirm.GetComp("Credits")->color[3], 1.0f);
    Click("Purchase");
    EXPECT_FLOAT_EQ(confirm.credits_flash, 1.1f);
    confirm.OnUpdate(0.6f);
    Click("Purchase");
    // The timer stood at 1.1 - 0.6 = 0.5. The refusal sets it back to 1.1 and doesn't add to it,
    // which would give 1.6.
    EXPECT_FLOAT_EQ(confirm.credits_flash, 1.1f);
    EXPECT_EQ(Credits(), 100);
}

}  // namespace
