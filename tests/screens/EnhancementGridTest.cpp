// The enhancement grid: which entries it lists and at what price, locks and labels, installing,
// taking out, replacing and swapping, the close once every bought slot is filled, the group key of
// a "group" message, the acknowledgement after a short focus, and the flying icon's landing.
#include <string>
#include <vector>

#include "../missions/MissionsTestSupport.h"
#include "ShopTestSupport.h"
#include "missions/KvornGame.h"
#include "screens/GameScreenServices.h"
#include "screens/KvornSelectEnhancementsGrid.h"
#include "ui/ScreenManager.h"
#include "ui/UISet.h"

namespace {

using metatest::Count;
using metatest::With;
using shoptest::TextOf;

// The grid under test, with its buttons and text fields made in code. The component names have to
// match the ones the tests look up, such as "Enhancement_3" for the fourth cell or
// "SelectedEnhancement_1" for the second slot.
class TestGrid : public KvornSelectEnhancementsGrid {
public:
    TestGrid() : KvornSelectEnhancementsGrid("ShopGrid", nullptr) {}
    bool OnLoad() override {
        KvornSelectEnhancementsGrid::OnLoad();
        // Twelve cells leave room to spare: the longest list in these tests has nine entries, so
        // an entry's index always has a button to click.
        for (int i = 0; i < 12; ++i) shoptest::AddButton(this, ("Enhancement_" + std::to_string(i)).c_str());
        for (int i = 0; i < 4; ++i) shoptest::AddButton(this, ("SelectedEnhancement_" + std::to_string(i)).c_str());
        for (const char* name : {"EnhancementIcon", "EnhancementName", "EnhancementDesc", "EnhancementLocked"})
            shoptest::AddText(this, name);
        shoptest::AddButton(this, "Close");
        return true;
    }
};

// Records the speeches the grid asks for.
class SpeechServices : public GameScreenServices {
public:
    // Name and chance are kept as one string. std::to_string prints six decimals, so a chance of
    // 0.5 is compared as "0.500000".
    void AddSpeechWithProbability(const char* name, float probability) override {
        asked.push_back(std::string(name) + " " + std::to_string(probability));
    }
    std::vector<std::string> asked;
};

class EnhancementGridTest : public ShopTest {
protected:
    void SetUp() override {
        ShopTest::SetUp();
        WriteCatalogue();
    }
    // Spreads the medals over stages, three keys to a stage: a count of 4 gives A, B and C of
    // bank0 and then A of bank1, so no medal is set twice.
    void EarnMedals(int count) {
        const char* keys[] = {"A", "B", "C"};
        for (int i = 0; i < count; ++i)
            Meta().SetMedalEarned(("stages/bank" + std::to_string(i / 3) + ".xml").c_str(), keys[i % 3], 0, true);
    }
    // The messages go out before the push, so the filter is already in place when the grid is
    // entered. A null argument skips its message, which lets a test open by group or by categories
    // alone.
    void Open(const char* group, const char* categories = nullptr) {
        if (group) grid.OnScreenMessage(nullptr, "group", group);
        if (categories) grid.OnScreenMessage(nullptr, "categories", categories);
        Push(&grid);
    }
    std::vector<std::string> Ids() {
        std::vector<std::string> ids;
        for (const GridEntry& e : grid.entries) ids.push_back(e.id);
        return ids;
    }
    // An unknown id fails the test but still returns an empty entry, so the caller never
    // dereferences null. EXPECT is needed here because ASSERT only works in functions that return
    // void.
    const GridEntry& Entry(const char* id) {
        static const GridEntry none;
        const GridEntry* e = grid.EntryById(id);
        EXPECT_NE(e, nullptr) << id;
        return e ? *e : none;
    }
    bool Click(const std::string& name) { return grid.OnClick(grid.GetComp(name.c_str()), 0); }
    // Goes through the entry's own index, so a test names an enhancement and need not know where
    // the current filter placed it.
    std::string Cell(const char* id) { return "Enhancement_" + std::to_string(Entry(id).index); }
    // An empty slot reads as null, so tests compare it with nullptr and use EXPECT_STREQ only for
    // a slot that should be filled.
    const char* Slot(int s) { return Meta().GetSlotEnhancement("CYBERWARE", s); }
    // Runs the grid until no icon is in flight. The limit of 80 steps of 0.05, four seconds in
    // all, keeps an icon that never lands from hanging the test.
    void Land() {
        for (int i = 0; i < 80 && !grid.flying_icons.empty(); ++i) grid.OnUpdate(0.05f);
    }

    TestGrid grid;
};

TEST_F(EnhancementGridTest, TheStarListsEveryCategorisedEntryAndAFilterMatchesWholeWords) {
    Open(nullptr, "*");
    EXPECT_EQ(Ids(), (std::vector<std::string>{"ARMOR_PLATING", "SERVO_FISTS", "EXTENDED_MAG", "TOUGH_CIVILIANS",
                                               "SLOWER_ENEMY_PROJECTILES", "LESS_LIGHT", "ARMOR_1", "RIOT"}));
    // The categories "AB" and "A" are picked for the filter below: "A" is contained in "AB", so a
    // plain substring search would list both entries.
    mtest::AddEnhancement("AB_ONE", "AB");
    mtest::AddEnhancement("A_ONE", "A");
    // The nodes keep the order of the shop's catalogue, with S and L in the sixth and seventh
    // places, and the two added entries come last, as they were added last.
    WriteFile(
        "enhancements/enhancements.xml",
        mtest::Xml("<array id=\"ENHANCEMENTS\"><node id=\"GOD_MODE\" /><node id=\"ARMOR_PLATING\" category=\"BODY\" />"
                   "<node id=\"SERVO_FISTS\" category=\"BODY\" /><node id=\"EXTENDED_MAG\" category=\"GUN\" />"
                   "<node id=\"TOUGH_CIVILIANS\" category=\"BODY\" /><node id=\"S\" category=\"GUN\" />"
                   "<node id=\"L\" category=\"BODY\" /><node id=\"ARMOR_1\" category=\"CYBERWARE\" />"
                   "<node id=\"RIOT\" category=\"WEAPON_MODS\" /><node id=\"AB_ONE\" category=\"AB\" />"
                   "<node id=\"A_ONE\" category=\"A\" /></array>"));
    // The same grid object is opened twice, so it is popped and the fixture's record of pushed
    // screens is emptied before the second push.
    Pop(&grid);
    pushed_.clear();
    // The filter is a comma-separated list. "B" matches no category and "AB" is not the word "A",
    // which leaves A_ONE alone.
    Open(nullptr, "A,B");
    EXPECT_EQ(Ids(), std::vector<std::string>{"A_ONE"});
}

TEST_F(EnhancementGridTest, AnEntryCostsTheSameInItsGroupGridAndInTheStarGrid) {
    for (bool star : {false, true}) {
        SCOPED_TRACE(star ? "*" : "CYBERWARE");
        // The grid is reused for the second round, so the group's filter is cleared before the
        // star is sent.
        grid.category_filter.clear();
        Open(star ? nullptr : "CYBERWARE", star ? "*" : nullptr);
        // The price starts at 600 and rises by 50 with the position inside the group, not inside
        // the list. EXTENDED_MAG stands between SERVO_FISTS and TOUGH_CIVILIANS in the star list,
        // yet they still cost 650 and 700. ARMOR_1 is fifth in its group: 600 + 4 * 50 = 800.
        EXPECT_EQ(Entry("ARMOR_PLATING").cost, 600);
        EXPECT_EQ(Entry("SERVO_FISTS").cost, 650);
        EXPECT_EQ(Entry("TOUGH_CIVILIANS").cost, 700);
        EXPECT_EQ(Entry("ARMOR_1").cost, 800);  // after LESS_LIGHT
        if (star) {
            // Third in the star list but first in its own group, so it costs 600 and not 700.
            EXPECT_EQ(Entry("EXTENDED_MAG").cost, 600);  // first of WEAPON_MODS
        }
        Pop(&grid);
        pushed_.clear();
    }
}

// An entry that names no medal requirement (999, what no player reaches) is locked for good: its cell
// and the info panel say "Locked", not a goal of 999 medals.
TEST_F(EnhancementGridTest, AnEntryNoMedalsUnlockSaysLockedNotANumber) {
    // The catalogue lists the entries in the manager's order: the shop's, then the one without a requirement.
    std::string nodes = "<node id=\"GOD_MODE\" tags=\"SPECIAL\" />";
    for (const char* id : {"ARMOR_PLATING", "SERVO_FISTS", "EXTENDED_MAG", "TOUGH_CIVILIANS",
                           "SLOWER_ENEMY_PROJECTILES", "LESS_LIGHT", "ARMOR_1", "RIOT"})
        nodes += std::string("<node id=\"") + id + "\" category=\"BODY\" />";
    mtest::AddEnhancement("BOOSTER_RED", "BODY", 999);
    nodes += "<node id=\"BOOSTER_RED\" category=\"BODY\" />";
    WriteFile("enhancements/enhancements.xml", mtest::Xml("<array id=\"ENHANCEMENTS\">" + nodes + "</array>"));
    // One medal leaves both entries checked below locked, so their labels can differ only by the
    // requirement: 999 gives the word, 2 gives the medal count.
    EarnMedals(1);
    Open(nullptr, "*");
    EXPECT_EQ(Entry("BOOSTER_RED").label, "Locked");
    EXPECT_EQ(Entry("TOUGH_CIVILIANS").label, KvornGame::FormatMedalCount(2));
    grid.ShowEnhancementInfo(Entry("BOOSTER_RED").index);
    EXPECT_EQ(TextOf(grid.GetComp("EnhancementLocked")), "Locked");
    // Drops the calls recorded so far, so the count after the click holds only what the click
    // itself caused.
    Clear();
    Click(Cell("BOOSTER_RED"));
    EXPECT_EQ(With("PushScreen").size(), 0u);
}

TEST_F(EnhancementGridTest, LocksLabelsAndTheInfoPanelFollowMedalsAndPurchases) {
    EarnMedals(1);
    // A purchase outranks the medals: the entry's requirement drops to 0 and its label is empty,
    // however few medals are earned.
    Meta().SetEnhancementPurchased("LESS_LIGHT", true);
    Open("CYBERWARE");
    EXPECT_EQ(Entry("LESS_LIGHT").medal_requirement, 0);
    EXPECT_EQ(Entry("LESS_LIGHT").label, "");
    EXPECT_EQ(Entry("TOUGH_CIVILIANS").label, KvornGame::FormatMedalCount(2));
    EXPECT_EQ(Entry("ARMOR_PLATING").label, KvornGame::FormatCredits(600));
    EXPECT_TRUE(Entry("TOUGH_CIVILIANS").acknowledged);  // locked entries count as seen
    grid.ShowEnhancementInfo(Entry("TOUGH_CIVILIANS").index);
    // The panel counts what is still missing, not the whole requirement: 2 needed less 1 earned is
    // 1 more. The name field stays empty for a locked entry.
    EXPECT_EQ(TextOf(grid.GetComp("EnhancementLocked")),
              "Earn " + KvornGame::FormatMedalCount(1) + " more to unlock for purchase.");
    EXPECT_EQ(TextOf(grid.GetComp("EnhancementName")), "");
    // A locked click only selects; an affordable one opens the confirmation with the grid as seller.
    Clear();
    Click(Cell("TOUGH_CIVILIANS"));
    EXPECT_EQ(With("PushScreen").size(), 0u);
    Click(Cell("SERVO_FISTS"));
    // The seller is the name given to the grid's constructor, and the cost is that of the second
    // entry in the group, 600 + 50.
    EXPECT_EQ(Count("Message KvornPurchaseConfirmation Seller=ShopGrid"), 1);
    EXPECT_EQ(Count("Message KvornPurchaseConfirmation ItemCost=650"), 1);
    EXPECT_EQ(Count("PushScreen KvornPurchaseConfirmation 0"), 1);
}

TEST_F(EnhancementGridTest, WithTwoFullSlotsAClickReplacesThePickedSlotAndWithOneFullItSwaps) {
    // All three are bought beforehand, so a click on a cell goes on to installing instead of
    // opening the purchase confirmation.
    for (const char* id : {"ARMOR_PLATING", "SERVO_FISTS", "ARMOR_1"}) Meta().SetEnhancementPurchased(id, true);
    Meta().PurchaseEnhancementSlot("CYBERWARE", 0);
    Meta().PurchaseEnhancementSlot("CYBERWARE", 1);
    Meta().SetSlotEnhancement("CYBERWARE", 0, "ARMOR_PLATING");
    Meta().SetSlotEnhancement("CYBERWARE", 1, "SERVO_FISTS");
    Open("CYBERWARE");
    // With two slots full the grid cannot tell which one to give up, so the click only enters
    // replace mode. The slot clicked next receives the entry, and the one it held is no longer
    // installed.
    Click(Cell("ARMOR_1"));
    EXPECT_TRUE(grid.replace_mode);
    Click("SelectedEnhancement_1");
    EXPECT_FALSE(grid.replace_mode);
    EXPECT_STREQ(Slot(0), "ARMOR_PLATING");
    EXPECT_STREQ(Slot(1), "ARMOR_1");
    EXPECT_TRUE(Entry("ARMOR_1").installed);
    EXPECT_FALSE(Entry("SERVO_FISTS").installed);
    Land();
    Pop(&grid);
    pushed_.clear();
    // One bought slot, full: the new one goes in at once.
    WriteFile("kvorn/enhancement-groups.xml",
              mtest::Xml("<array id=\"CYBERWARE\" categories=\"CYBERWARE,BODY\"><node id=\"s0\" purchase_cost=\"0\" />"
                         "</array>"));
    Meta().SetSlotEnhancement("CYBERWARE", 0, "ARMOR_PLATING");
    Open("CYBERWARE");
    Click(Cell("SERVO_FISTS"));
    EXPECT_FALSE(grid.replace_mode);
    EXPECT_STREQ(Slot(0), "SERVO_FISTS");
}

TEST_F(EnhancementGridTest, ToggleSlotClosesAsTheLastIconLandsWithOneRefresh) {
    for (const char* id : {"ARMOR_PLATING", "SERVO_FISTS"}) Meta().SetEnhancementPurchased(id, true);
    Meta().PurchaseEnhancementSlot("CYBERWARE", 0);
    Meta().PurchaseEnhancementSlot("CYBERWARE", 1);
    Meta().SetSlotEnhancement("CYBERWARE", 0, "ARMOR_PLATING");
    Meta().SetSlotEnhancement("CYBERWARE", 1, "SERVO_FISTS");
    Open("CYBERWARE");
    // The slot number travels as text. The slot is emptied at once, while the icon is still on its
    // way back to its cell.
    grid.OnScreenMessage(nullptr, "ToggleSlot", "1");
    EXPECT_EQ(Slot(1), nullptr);
    EXPECT_FALSE(grid.close_when_filled && grid.leaving);
    Land();  // the taken-out icon flies home; nothing closes
    EXPECT_FALSE(grid.leaving);
    // From here on the counts cover only the new installation, not the removal before it.
    Clear();
    // Slot 1 is the only free one, so this click fills the last bought slot. The slot is written
    // immediately; only the closing waits for the icon.
    Click(Cell("SERVO_FISTS"));
    EXPECT_STREQ(Slot(1), "SERVO_FISTS");
    grid.OnUpdate(0.5f);
    EXPECT_FALSE(grid.leaving);
    int sounds = 0;
    // Steps on for up to one more second and stops at the step that starts the closing. The sounds
    // are counted after each step, so a count of 1 shows that the landing sound came no later than
    // that step.
    for (int i = 0; i < 10 && !grid.leaving; ++i) {
        grid.OnUpdate(0.1f);
        sounds = Count("Sound sfx/weapon_loot_level_upgrade");
    }
    EXPECT_TRUE(grid.leaving);
    EXPECT_EQ(sounds, 1);
    // Two icons have flown in this test, one home and one into the slot, but a single landing is
    // counted.
    EXPECT_EQ(grid.landings, 1);
    EXPECT_EQ(Count("Message KvornMetagame Refresh="), 1);
    // Bad slot numbers do nothing.
    for (const char* bad : {"-1", "x", "99999999999"}) grid.OnScreenMessage(nullptr, "ToggleSlot", bad);
    EXPECT_STREQ(Slot(0), "ARMOR_PLATING");
}

TEST_F(EnhancementGridTest, AGroupWithMoreTextReadsItsArrayButKeepsTheWholeKey) {
    grid.OnScreenMessage(nullptr, "group", "WEAPON_MODS,X");
    EXPECT_EQ(grid.group_name, "WEAPON_MODS");
    EXPECT_EQ(grid.slot_group_key, "WEAPON_MODS,X");
    // The part before the comma picks the array, and the filter is that array's category list, not
    // the text of the message.
    EXPECT_EQ(grid.category_filter, "WEAPON_MODS,GUN");
    // A name of 600 characters is not cut to fit: group name and filter both end up empty, and
    // nothing remains of the group set before.
    grid.OnScreenMessage(nullptr, "group", (std::string(600, 'G') + ",X").c_str());
    EXPECT_EQ(grid.group_name, "");
    EXPECT_EQ(grid.category_filter, "");
}

TEST_F(EnhancementGridTest, AFocusedCellIsAcknowledgedAfterAThirdOfASecond) {
    Open("CYBERWARE");
    const int n = Entry("ARMOR_PLATING").index;
    EXPECT_FALSE(Meta().IsEnhancementAcknowledged("ARMOR_PLATING"));
    grid.ShowEnhancementInfo(n);
    // 0.3 s is just short of a third of a second. The next step brings the total to 0.4 s, which
    // is past it.
    grid.OnUpdate(0.3f);
    EXPECT_FALSE(Meta().IsEnhancementAcknowledged("ARMOR_PLATING"));
    grid.OnUpdate(0.1f);
    EXPECT_TRUE(Meta().IsEnhancementAcknowledged("ARMOR_PLATING"));
}

TEST_F(EnhancementGridTest, APurchaseAnswerMarksTheEntryAndInstallsItIntoTheFreeSlot) {
    Meta().PurchaseEnhancementSlot("CYBERWARE", 0);
    Open("CYBERWARE");
    Clear();
    // No medals are earned in this test although the entry needs two: the answer is accepted as it
    // comes. It marks the entry as bought, clears its label and fills the free slot.
    grid.OnScreenMessage(nullptr, "Purchased", "TOUGH_CIVILIANS");
    EXPECT_TRUE(Meta().IsEnhancementPurchased("TOUGH_CIVILIANS"));
    EXPECT_EQ(Entry("TOUGH_CIVILIANS").label, "");
    EXPECT_STREQ(Slot(0), "TOUGH_CIVILIANS");
    EXPECT_EQ(Count("Sound sfx/purchase_enhancement"), 1);
    // An id that no entry has is ignored, so the purchase sound is still counted once.
    grid.OnScreenMessage(nullptr, "Purchased", "NO_SUCH");
    EXPECT_EQ(Count("Sound sfx/purchase_enhancement"), 1);
    // A thousand clicks in one frame on a full grid change nothing but the toggles.
    for (int i = 0; i < 1000; ++i) Click(Cell("TOUGH_CIVILIANS"));
    EXPECT_STREQ(Slot(0), "TOUGH_CIVILIANS");
}

TEST_F(EnhancementGridTest, ClosingAsksForTheInstallSpeechOnceAtHalfAChance) {
    SpeechServices speech;
    GameScreens::SetServices(&speech);
    Open("CYBERWARE");
    Click("Close");
    // The services pointer is global and the object is local, so it is reset before the test ends.
    // No ASSERT stands between the two calls that could return early and skip this.
    GameScreens::SetServices(nullptr);
    EXPECT_EQ(Count("Message KvornMetagame Refresh="), 1);
    // ASSERT, because the next line reads the first element.
    ASSERT_EQ(speech.asked.size(), 1u);
    EXPECT_EQ(speech.asked[0], "InstallCyberware 0.500000");
}

}  // namespace

namespace {

// Close fades in with the screen and then stays: it followed the animation clock, which wraps every
// second, and blinked from clear to whole once a second for as long as the grid was open.
TEST_F(EnhancementGridTest, CloseFadesInWithTheScreenAndStays) {
    Open("CYBERWARE");
    UIComp* close = grid.GetComp("Close");
    ASSERT_NE(close, nullptr);
    // The test sets the transition by hand. The update carries it over to the button's alpha,
    // which is color[3].
    grid.trans = 0.25f;  // coming in
    grid.OnUpdate(0.01f);
    EXPECT_FLOAT_EQ(close->color[3], 0.25f);
    grid.trans = 1.0f;  // in, at any point of the animation clock's second
    for (float clock : {0.0f, 0.3f, 0.9f}) {
        // Moves the animation clock through its second while the transition stays at 1. Alpha has
        // to stay at 1 for all three values, or the button still depends on the clock.
        grid.anim_key = clock;
        grid.OnUpdate(0.01f);
        EXPECT_FLOAT_EQ(close->color[3], 1.0f) << clock;
    }
}

}  // namespace
