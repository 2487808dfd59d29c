// Research: which research is available (medals, prerequisites, bought), what its buttons say, what a
// click opens (the confirmation, or the popup naming the medals), what a purchase switches on, and
// research files that do not read (costs and requirements that are no counts, unknown ids).
#include <string>

#include "ShopTestSupport.h"
#include "framework/Profile.h"
#include "framework/ProfileManager.h"
#include "missions/KvornGame.h"
#include "missions/ResearchManager.h"
#include "screens/KvornMetagame.h"
#include "screens/MetagameServices.h"
#include "ui/UISet.h"

namespace {

using metatest::Count;
using metatest::With;

// Checks ResearchManager against small research files and the metagame state. Medals earned and
// features switched on decide whether a research is available, and that answer decides what its
// button says and whether a click leads to the confirmation or to a popup. Popups, messages,
// pushes and sounds are logged as text in the shared Lines(), and started tutorials in
// Tutorials(), so a test arranges state, clears the log, acts and compares. This table is written
// before each test; one test replaces it with unreadable values.
const char* const kResearch =
    "<node id=\"CyberwareLab\" name=\"Cyberware lab\" cost=\"600\" medal_requirement=\"3\" />"
    "<node id=\"WeaponMods\" name=\"Weapon mods\" cost=\"800\" prerequisite=\"CyberwareLab\" />"
    "<node id=\"Abilities\" name=\"Abilities\" cost=\"1000\" medal_requirement=\"6\" />"
    "<node id=\"DIFFICULTY_1\" name=\"Hard\" cost=\"500\" medal_requirement=\"3\" />"
    "<node id=\"HealthUpgrade1\" name=\"Health\" cost=\"700\" parm0=\"20\" />"
    "<node id=\"MeleeDamage1\" name=\"Melee\" cost=\"500\" parm0=\"0.5\" unlock_feature=\"MeleeBoost\" />";

// The tutorial hook is a lambda without captures and can't reach the fixture, so its record lives
// in a static. It outlasts a test, which is why SetUp empties it.
std::vector<std::string>& Tutorials() {
    static std::vector<std::string> steps;
    return steps;
}

class ResearchTest : public ShopTest {
protected:
    void SetUp() override {
        ShopTest::SetUp();
        WriteResearch(kResearch);
        Tutorials().clear();
        // Static because SetHooks is handed its address: a local one would be gone once SetUp
        // returns, while the tests still use it.
        static const ResearchManager::Hooks hooks = {
            [](const char* title, const char* text) {
                metatest::Lines().push_back(std::string("Popup ") + title + " | " + text);
            },
            [](const char* step) { Tutorials().push_back(step); }};
        ResearchManager::SetHooks(&hooks);
    }
    void TearDown() override {
        // The hooks go first, so nothing in the base tear-down is recorded through them.
        ResearchManager::SetHooks(nullptr);
        ShopTest::TearDown();
    }
    // Fills stage files with three medals apiece: a count of 4 gives A, B and C on bank0 and A on
    // bank1. The names start over at every call, so a second call sets the same medals again
    // instead of adding new ones.
    void EarnMedals(int count) {
        const char* keys[] = {"A", "B", "C"};
        for (int i = 0; i < count; ++i)
            Meta().SetMedalEarned(("stages/bank" + std::to_string(i / 3) + ".xml").c_str(), keys[i % 3], 0, true);
    }
    ResearchManager& Research() { return KvornGame::Get().research; }
};

TEST_F(ResearchTest, AvailabilityFollowsMedalsPrerequisitesAndWhatIsBought) {
    struct Row {
        int medals;
        const char* bought;  // a feature enabled first, or null
        const char* id;
        bool available;
    } rows[] = {
        {0, nullptr, "HealthUpgrade1", true},                                        // no requirement, no prerequisite
        {2, nullptr, "CyberwareLab", false},                                         // 3 medals needed
        {3, nullptr, "CyberwareLab", true},      {9, nullptr, "WeaponMods", false},  // before CyberwareLab
        {0, "CyberwareLab", "WeaponMods", true}, {9, "CyberwareLab", "CyberwareLab", false},  // bought
        {9, nullptr, "Unknown", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.id) + " with " + std::to_string(row.medals));
        // Rows share one metagame, so medals and the only feature a row buys are reset first.
        // Without this, CyberwareLab bought in the fifth row would still count in later ones.
        Meta().ClearAllMedals();
        Meta().SetFeatureEnabled("CyberwareLab", false);
        EarnMedals(row.medals);
        // Comes after the reset above, which would otherwise switch it off again.
        if (row.bought) Meta().SetFeatureEnabled(row.bought, true);
        EXPECT_EQ(Research().IsResearchAvailable(row.id), row.available);
    }
    // An unknown id costs the fallback of 999. The 1000 of "Abilities" shows that 999 is no upper
    // limit for costs that can be read.
    EXPECT_EQ(Research().GetResearchCost("Unknown"), 999);
    EXPECT_EQ(Research().GetResearchCost("Abilities"), 1000);
}

TEST_F(ResearchTest, CostsAndRequirementsThatAreNoCountsFallBackWithOneReport) {
    // Four costs that can't be used: negative, text, an exponent form and a number too large. Each
    // gives the fallback 999 rather than 0 or a negative price, so a broken entry does not become
    // free.
    WriteResearch(
        "<node id=\"A\" cost=\"-5\" /><node id=\"B\" cost=\"abc\" /><node id=\"C\" cost=\"1e12\" />"
        "<node id=\"D\" cost=\"1000000000000\" medal_requirement=\"NaN\" />"
        "<node id=\"E\" prerequisite=\"NoSuchFeature\" />");
    for (const char* id : {"A", "B", "C", "D"}) EXPECT_EQ(Research().GetResearchCost(id), 999) << id;
    // Thirty medals are plenty, so a locked row below is not locked for want of medals.
    EarnMedals(30);
    EXPECT_FALSE(Research().IsResearchAvailable("D"));  // an unreadable requirement locks it
    // The prerequisite names nothing that is switched on, so this research stays locked however
    // many medals there are.
    EXPECT_FALSE(Research().IsResearchAvailable("E"));
    // A cost that can't be read does not lock a research by itself; it is sold at the fallback
    // price.
    EXPECT_TRUE(Research().IsResearchAvailable("A"));
}

TEST_F(ResearchTest, ALockedClickNamesTheMedalsAndNeverOpensTheConfirmation) {
    RecordingScreen hub("ResearchHub");
    // The part of the button's name after "Research_" is the research id, which is how a click
    // finds its entry.
    UIComp* button = shoptest::AddButton(&hub, "Research_CyberwareLab");
    EarnMedals(1);
    Clear();
    // True although nothing is bought: a click on a locked research is still handled here.
    EXPECT_TRUE(Research().OnComponentClicked(button));
    EXPECT_EQ(With("Message KvornPurchaseConfirmation").size(), 0u);
    EXPECT_EQ(With("PushScreen").size(), 0u);
    // The popup names the full requirement, 3, not the 2 medals still missing.
    EXPECT_EQ(Count("Popup Research | Meet the medal requirement. " + KvornGame::FormatMedalCount(3) + " required."),
              1);
}

TEST_F(ResearchTest, AnAvailableClickFillsTheConfirmationInOrderAndPushesIt) {
    RecordingScreen hub("ResearchHub");
    UIComp* button = shoptest::AddButton(&hub, "Research_HealthUpgrade1");
    Clear();
    EXPECT_TRUE(Research().OnComponentClicked(button));
    // The confirmation gets its fields one message at a time and must have them all before it is
    // pushed. ItemDesc is sent even though it is empty, as the node has no description. Comparing
    // the whole log also catches an extra message or a push that comes too early.
    const std::vector<std::string> expected = {
        "Message KvornPurchaseConfirmation Seller=KvornMetagame",
        "Message KvornPurchaseConfirmation FeatureType=ResearchId",
        "Message KvornPurchaseConfirmation ItemId=HealthUpgrade1",
        "Message KvornPurchaseConfirmation ItemText=Health",
        "Message KvornPurchaseConfirmation ItemDesc=",
        "Message KvornPurchaseConfirmation ItemCost=700",
        "Message KvornPurchaseConfirmation Message=PurchasedResearch",
        "Message KvornPurchaseConfirmation ItemIconString=|img src='kvorn/research-icons/icon-research.png'|",
        "PushScreen KvornPurchaseConfirmation 0"};
    EXPECT_EQ(metatest::Lines(), expected);
}

TEST_F(ResearchTest, APurchaseFundsSwitchesOnAcknowledgesAndStartsItsTutorial) {
    Clear();
    // This is the answer to the "Message=PurchasedResearch" field of the confirmation: the key
    // comes back together with the item's id.
    Research().OnMetagameMessage("PurchasedResearch", "HealthUpgrade1");
    EXPECT_EQ(Count("Sound sfx/research-funded"), 1);
    // The node has no unlock_feature, so the id itself is the feature that is switched on.
    EXPECT_TRUE(Meta().IsFeatureEnabled("HealthUpgrade1"));
    EXPECT_FALSE(Research().IsResearchAvailable("HealthUpgrade1"));
    EXPECT_EQ(Tutorials(), std::vector<std::string>{"HealthUpgrade1"});
    Profile* profile = ProfileManager::GetActiveProfile();
    ASSERT_NE(profile, nullptr);
    // The acknowledgement is kept in the active profile, apart from the feature state checked
    // above. EXPECT_STREQ fails cleanly if the value is null.
    const char* ack = profile->GetValue("KVORN_RESEARCH", "HealthUpgrade1", "ack");
    EXPECT_STREQ(ack, "1");
    // Another unlock_feature: its own id stays off, so it is still shown and sold.
    Research().OnMetagameMessage("PurchasedResearch", "MeleeDamage1");
    EXPECT_TRUE(Meta().IsFeatureEnabled("MeleeBoost"));
    EXPECT_FALSE(Research().IsResearchPurchased("MeleeDamage1"));
    EXPECT_TRUE(Research().IsResearchAvailable("MeleeDamage1"));
    // Unknown ids and other keys do nothing.
    Clear();
    // The first call has the right key with an unknown id, the second a known id under another
    // key. Both must match before anything is bought, so no sound is logged.
    Research().OnMetagameMessage("PurchasedResearch", "Nothing");
    Research().OnMetagameMessage("Other", "HealthUpgrade1");
    EXPECT_EQ(Count("Sound sfx/research-funded"), 0);
}

TEST_F(ResearchTest, TheButtonsSayPriceLockOrNameAndHideOnceBought) {
    RecordingScreen hub("ResearchHub");
    // One button for each kind of label: available, short of medals, unknown id, and waiting for
    // another research.
    UIComp* cost = shoptest::AddButton(&hub, "Research_HealthUpgrade1");
    UIComp* locked = shoptest::AddButton(&hub, "Research_Abilities");
    UIComp* unknown = shoptest::AddButton(&hub, "Research_Nothing");
    UIComp* waiting = shoptest::AddButton(&hub, "Research_WeaponMods");
    Research().RefreshScreen(&hub);
    // Locked by the research before it (no medals asked): the lock names that research, not "0 medals".
    EXPECT_EQ(shoptest::TextOf(waiting), "Weapon mods |img src='ui/gfx/lock.png' scale=0.6| Cyberware lab");
    EXPECT_EQ(shoptest::TextOf(cost), "Health |img src='ui/gfx/credits.png' scale=0.8|700");
    // No medals have been earned here, so the requirement of 6 locks it and stands where a price
    // would be.
    EXPECT_EQ(shoptest::TextOf(locked),
              "Abilities |img src='ui/gfx/lock.png' scale=0.6| " + KvornGame::FormatMedalCount(6));
    EXPECT_EQ(shoptest::TextOf(unknown), "Unknown!");
    EXPECT_FLOAT_EQ(cost->color[3], 0.85f);
    EXPECT_TRUE(cost->visible);
    Meta().SetFeatureEnabled("HealthUpgrade1", true);
    // The second refresh reads the changed state: the bought research loses its price, keeps its
    // bare name and is hidden.
    Research().RefreshScreen(&hub);
    EXPECT_FALSE(cost->visible);
    EXPECT_EQ(shoptest::TextOf(cost), "Health");
}

}  // namespace
