// The special selection on its shipped layout: which buttons show (the list's length, HIDDEN tags),
// the card's texts (damage, uses, price, maxed), upgrades (one level for one price, refused at the
// maximum, levels below 1 in the data read as 1), the achievement at four maxed specials, buying
// through the purchase confirmation, owned clicks, the panel's offset on wide screens and the
// strict reading of the buttons' numbers.
#include <math.h>

#include <functional>
#include <string>

#include "../missions/MissionsTestSupport.h"
#include "../script/LuaTestSupport.h"
#include "ShopTestSupport.h"
#include "core/EngineFlags.h"
#include "graphics/Bitmaps.h"
#include "framework/FrameworkScreens.h"
#include "missions/KvornGame.h"
#include "player/AbilityDefinition.h"
#include "screens/KvornPurchaseConfirmation.h"
#include "screens/KvornSelectSpecial.h"
#include "ui/ScreenManager.h"

namespace {

// A screen that leaves the stack when it goes (the manager's teardown touches only live screens).
template <class T>
class Popped : public T {
public:
    using T::T;
    // Runs before the base class's destructor, so the screen is still whole when it is popped.
    // Tests keep their screens as locals, which die before TearDown; without this the stack would
    // keep a pointer to a dead screen. The check skips the pop for a screen that a test has
    // already taken off.
    ~Popped() override {
        if (ScreenManager::IsScreenPtrInStack(this)) ScreenManager::PopScreen(this, false);
        ScreenManager::Data().stack.Remove(this);
    }
};

using metatest::Count;
using shoptest::Credits;
using shoptest::SetCredits;
using shoptest::TextOf;

// Makes its few components by hand instead of loading a layout, so a test can run the real
// purchase code without the confirmation's own layout file.
class TestConfirmation : public KvornPurchaseConfirmation {
public:
    bool OnLoad() override {
        for (const char* text : {"ItemText", "ItemDesc", "ItemIconString", "Credits"}) shoptest::AddText(this, text);
        shoptest::AddButton(this, "Purchase");
        shoptest::AddButton(this, "Cancel");
        // The key under which the selling screen gets its answer; the buying test later sends the
        // same key by hand to repeat the answer.
        answer_key = "Purchased";
        return true;
    }
};

// A test first writes the specials, then sets what is owned and equipped, and only then calls
// Open, so the screen finds its data complete. Screens, log and recorded calls are checked after
// that.
class SpecialScreenTest : public ShopTest {
protected:
    void SetUp() override {
        ShopTest::SetUp();
        for (const char* file : {"ui/KvornSelectSpecial.lua", "ui/KvornSelectSpecial-events.lua"})
            mtest::CopyShipped(file);
        // This folder is a global setting, so TearDown sets it again for the tests that follow.
        AbilityDefinition::SetDataFolder(folder_.c_str());
        ScreenManager::Init(1280, 720);
    }
    void TearDown() override {
        ScreenManager::PopAllScreens();
        ScreenManager::Data().stack.Clear();
        ScreenManager::FlushPendingDeletes();
        // The remembered screens were locals of the test and are gone by now; ShopTest::TearDown
        // would pop them through dead pointers if the list were not emptied first.
        pushed_.clear();
        AbilityDefinition::SetDataFolder("");
        ShopTest::TearDown();
        ScreenManager::Shutdown();
        // Developer mode is global and one test switches it on. Left on, it would show hidden
        // specials in later tests.
        VQI_SetDeveloperMode(false);
    }
    // Specials "S0" .. "S<n-1>": the weapons.xml node's attributes and the abilities.xml node's.
    void WriteSpecials(int n, const std::function<std::string(int)>& node,
                       const std::function<std::string(int)>& ability = nullptr) {
        // Everything but the callbacks' attributes follows from the index: special 1 is "S1" with
        // the title "Special 1", the description "Text 1" and the icon s1.png. Tests compare
        // against these texts.
        std::string nodes, abilities;
        for (int i = 0; i < n; ++i) {
            const std::string id = "S" + std::to_string(i);
            nodes += "<node id=\"" + id + "\" " + node(i) + " />";
            // The ability callback may be left out; an empty std::function tests false, and the
            // node then gets no further attributes.
            abilities += "<node id=\"" + id + "\" title=\"Special " + std::to_string(i) + "\" description=\"Text " +
                         std::to_string(i) + "\" icon=\"kvorn/ability-icons/s" + std::to_string(i) + ".png\" " +
                         (ability ? ability(i) : std::string()) + " />";
        }
        WriteFile("abilities/abilities.xml", mtest::Xml("<array id=\"ABILITIES\">" + abilities + "</array>"));
        WriteFile("kvorn/weapons.xml",
                  mtest::Xml("<array id=\"WEAPONS\"></array><array id=\"ABILITIES\">" + nodes + "</array>"));
    }
    // Marks the special as bought, then raises it one level at a time until it has at least the
    // given level. A special already above that level is not lowered.
    void Own(const char* id, int level) {
        Meta().SetAbilityPurchased(id, true);
        while (Meta().GetAbilityUpgradeLevel(id) < level) Meta().IncrementAbilityUpgradeLevel(id);
    }
    // Loads the copied layout, pushes the screen and enters it, in that order. The function
    // returns void because ASSERT_TRUE needs that.
    void Open(KvornSelectSpecial& screen) {
        screen.layout_file = folder_ + "/ui/KvornSelectSpecial.lua";
        ASSERT_TRUE(Screen::Preload(&screen));
        Push(&screen);
        screen.OnEnter();
    }
    static UIComp* Button(KvornSelectSpecial& screen, int n) {
        return screen.GetComp(("Ability_" + std::to_string(n)).c_str());
    }
    // Tries each button number below kMaxButtons and passes over those the layout lacks, so a
    // missing button counts the same as a hidden one.
    static int Visible(KvornSelectSpecial& screen) {
        int visible = 0;
        for (int n = 0; n < KvornSelectSpecial::kMaxButtons; ++n)
            if (UIComp* button = Button(screen, n)) visible += button->visible;
        return visible;
    }
    // Counts lines, not occurrences: a line that holds the text twice adds one. Tests call LogMark
    // first so that earlier lines stay out.
    static int LogCount(const std::string& text) {
        int n = 0;
        for (const std::string& line : luatest::LogSince()) n += line.find(text) != std::string::npos;
        return n;
    }
};

// The list and the buttons are counted apart: 40 specials give 40 items but only 32 visible
// buttons. HIDDEN counts only as a whole tag, so "a;HIDDEN" takes S1 out and leaves 2 of 3, while
// "HIDDENX" and "UNHIDDEN" leave all 3.
TEST_F(SpecialScreenTest, TheButtonsFollowTheListAndHiddenSpecialsOnlyInDeveloperMode) {
    struct Row {
        int specials;
        const char* tags;  // of S1
        bool developer;
        bool drop_last_button;  // the layout with 31 buttons
        size_t items;
        int visible;
    } rows[] = {
        {40, "", false, true, 40, 31},       {40, "", false, false, 40, 32},      {3, "", false, false, 3, 3},
        {3, "HIDDEN", false, false, 2, 2},   {3, "HIDDEN", true, false, 3, 3},    {3, "HIDDENX", false, false, 3, 3},
        {3, "a;HIDDEN", false, false, 2, 2}, {3, "UNHIDDEN", false, false, 3, 3}, {100, "", false, false, 100, 32},
        {0, "", false, false, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.specials) + " " + row.tags + (row.developer ? " dev" : ""));
        WriteSpecials(row.specials, [&](int i) {
            return "medal_requirement=\"0\"" + (i == 1 ? std::string(" tags=\"") + row.tags + "\"" : std::string());
        });
        VQI_SetDeveloperMode(row.developer);
        // Marked for each row, so that the report of an empty list is counted for this row's
        // screen alone.
        luatest::LogMark();
        Popped<KvornSelectSpecial> screen;
        Open(screen);
        if (row.drop_last_button) {
            // Once renamed, the button is no longer found as "Ability_31", which stands for a
            // layout with 31 buttons. The refresh must cope with the gap and still show the other
            // 31 of the 40 specials.
            Button(screen, 31)->name.Set("gone");
            screen.RefreshItems();
        }
        EXPECT_EQ(screen.items.size(), row.items);
        EXPECT_EQ(Visible(screen), row.visible);
        EXPECT_EQ(LogCount("lists no specials"), row.specials == 0 ? 1 : 0);
        // The screen dies at the end of this turn of the loop, so both the stack and the fixture's
        // list must let go of it here.
        Pop(&screen);
        pushed_.clear();
    }
}

TEST_F(SpecialScreenTest, TheCardShowsDamageUsesPriceOrMaxedOut) {
    // A row can leave a text unchecked: a null gain skips the upgrade's description and an empty
    // upgrade skips the button's text. An empty damage is checked, as it expects the title to be
    // hidden.
    struct Row {
        int levels, level, extra, cost;
        const char* damage;  // "" when the damage title is hidden
        const char* gain;
        std::string upgrade;
        bool upgrade_shown;
    } rows[] = {
        {3, 1, 0, 400, "167%", "|#00ff00ff|Damage 167% -> 233%", "", true},
        {3, 1, 2, 400, "", "|#00ff00ff|Increases number of uses +2", "", true},
        {3, 1, 0, 999, "167%", "|#00ff00ff|Damage 167% -> 233%", "Upgrade " + KvornGame::FormatCredits(15000), true},
        {3, 3, 0, 400, "300%", nullptr, "MAXED OUT", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.level) + "/" + std::to_string(row.levels) + " +" + std::to_string(row.extra));
        WriteSpecials(
            1,
            [&](int) {
                return "upgrade_levels=\"" + std::to_string(row.levels) + "\" upgrade_cost=\"" +
                       std::to_string(row.cost) + "\" medal_requirement=\"0\"";
            },
            [&](int) {
                return "number_of_uses=\"3\" additional_uses_per_upgrade_level=\"" + std::to_string(row.extra) + "\"";
            });
        Own("S0", row.level);
        Meta().SetEquippedAbility("S0");
        Popped<KvornSelectSpecial> screen;
        Open(screen);
        EXPECT_EQ(screen.GetComp("TitleDamage")->visible, *row.damage != '\0');
        if (*row.damage) {
            EXPECT_EQ(TextOf(screen.GetComp("DamageDesc")), row.damage);
        }
        if (row.gain) {
            EXPECT_EQ(TextOf(screen.GetComp("UpgradeDesc")), row.gain);
        }
        if (!row.upgrade.empty()) {
            EXPECT_EQ(TextOf(screen.GetComp("Upgrade")), row.upgrade);
        }
        EXPECT_EQ(screen.GetComp("Upgrade")->visible, row.upgrade_shown);
        // Three uses from the data plus the extra ones for each level held: level 1 with 2 extra
        // gives 5, and with no extra it stays 3.
        EXPECT_EQ(TextOf(screen.GetComp("NumberOfUses")), std::to_string(3 + row.level * row.extra));
        Pop(&screen);
        pushed_.clear();
        // The metagame outlives the row, so the special is given back before the next row sets its
        // own level.
        Meta().SetAbilityPurchased("S0", false);
    }
}

TEST_F(SpecialScreenTest, OneUpgradeTakesOnePriceAndTheMaximumRefusesFurtherUpgrades) {
    WriteSpecials(1, [](int) { return "upgrade_levels=\"3\" upgrade_cost=\"400\" medal_requirement=\"0\""; });
    Own("S0", 1);
    Meta().SetEquippedAbility("S0");
    Popped<KvornSelectSpecial> screen;
    Open(screen);
    const int32_t price = Meta().GetAbilityUpgradeCost("S0");
    // Enough for three upgrades, so a click that charged twice would succeed and show up as price
    // + 10 instead of 2 * price + 10. The odd 10 shows that the price is subtracted from the
    // balance.
    SetCredits(3 * price + 10);
    Clear();
    screen.OnClick(screen.GetComp("Upgrade"), 0);
    EXPECT_EQ(Meta().GetAbilityUpgradeLevel("S0"), 2);
    EXPECT_EQ(Credits(), 2 * price + 10);
    EXPECT_EQ(Count("Analytics ABILITY:upgraded:S0"), 1);
    EXPECT_EQ(Count("Sound sfx/stat-buy"), 1);
    // The upgrade panel's "Upgrade": the next level, then nothing at the maximum (no level past
    // it, no price taken).
    const int32_t next_price = Meta().GetAbilityUpgradeCost("S0");
    // Uses the price read again at level 2, as it may differ from the first one. Ten prices are
    // held and nine must remain.
    SetCredits(next_price * 10);
    screen.OnScreenMessage(nullptr, "Upgrade", "");
    EXPECT_EQ(Meta().GetAbilityUpgradeLevel("S0"), 3);
    EXPECT_EQ(Credits(), next_price * 9);
    EXPECT_EQ(TextOf(screen.GetComp("Upgrade")), "MAXED OUT");
    // Both ways to upgrade, the panel's message and the card's button, are tried twice at level 3
    // of 3. There is credit for nine more, so only the maximum can refuse them.
    for (int i = 0; i < 2; ++i) {
        screen.OnScreenMessage(nullptr, "Upgrade", "");
        screen.OnClick(screen.GetComp("Upgrade"), 0);
    }
    EXPECT_EQ(Meta().GetAbilityUpgradeLevel("S0"), 3);
    EXPECT_EQ(Credits(), next_price * 9);
    EXPECT_EQ(Count("Analytics ABILITY:upgraded:S0"), 2);
}

TEST_F(SpecialScreenTest, WithoutTheCreditsTheLevelStays) {
    WriteSpecials(1, [](int) { return "upgrade_levels=\"3\" upgrade_cost=\"400\" medal_requirement=\"0\""; });
    Own("S0", 1);
    Meta().SetEquippedAbility("S0");
    Popped<KvornSelectSpecial> screen;
    Open(screen);
    // One credit below the price, the nearest amount that must be refused.
    SetCredits(Meta().GetAbilityUpgradeCost("S0") - 1);
    Clear();
    screen.OnClick(screen.GetComp("Upgrade"), 0);
    // Checked before the message is sent, so the one failure sound belongs to the click.
    EXPECT_EQ(Count("Sound sfx/stat-buy-fail"), 1);
    screen.OnScreenMessage(nullptr, "Upgrade", "");
    EXPECT_EQ(Meta().GetAbilityUpgradeLevel("S0"), 1);
    EXPECT_EQ(Count("Analytics ABILITY:upgraded:S0"), 0);
}

// "NaN" and "abc" hold no number and are handled like 0 and -1: the maximum becomes 1, with a
// report. "1e9" gives 1 without a report, while the same number written out in digits is kept
// whole.
TEST_F(SpecialScreenTest, UpgradeLevelsBelowOneReadOneWithOneReport) {
    struct Row {
        const char* levels;
        int32_t max_level;
        int reports;
    } rows[] = {{"0", 1, 1}, {"-1", 1, 1}, {"NaN", 1, 1}, {"abc", 1, 1}, {"1e9", 1, 0}, {"1000000000", 1000000000, 0},
                {"2", 2, 0}};
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.levels);
        // A fresh id per row: the report is once per special.
        const std::string id = "L" + std::to_string(n++);
        WriteFile("abilities/abilities.xml",
                  mtest::Xml("<array id=\"ABILITIES\"><node id=\"" + id + "\" title=\"T\" /></array>"));
        WriteFile("kvorn/weapons.xml", mtest::Xml("<array id=\"WEAPONS\"></array><array id=\"ABILITIES\"><node id=\"" +
                                                  id + "\" upgrade_levels=\"" + row.levels +
                                                  "\" upgrade_cost=\"1\" medal_requirement=\"0\" /></array>"));
        Own(id.c_str(), 1);
        Meta().SetEquippedAbility(id.c_str());
        // Plenty of credits, so a level that stays at 1 is due to the maximum and not to the
        // price.
        SetCredits(100000);
        luatest::LogMark();
        Popped<KvornSelectSpecial> screen;
        Open(screen);
        // Several updates and an upgrade attempt give the report chances to repeat; it must still
        // appear once.
        for (int i = 0; i < 3; ++i) screen.OnUpdate(0.1f);
        screen.OnScreenMessage(nullptr, "Upgrade", "");
        ASSERT_EQ(screen.items.size(), 1u);
        EXPECT_EQ(screen.items[0].max_level, row.max_level);
        EXPECT_EQ(Meta().GetAbilityUpgradeLevel(id.c_str()), row.max_level > 1 ? 2 : 1);
        EXPECT_EQ(LogCount("upgrade levels below 1"), row.reports);
        // A maximum of 0 or NaN that got into the damage calculation would show as one of these
        // two texts.
        EXPECT_EQ(TextOf(screen.GetComp("DamageDesc")).find("nan"), std::string::npos);
        EXPECT_EQ(TextOf(screen.GetComp("DamageDesc")).find("inf"), std::string::npos);
        Pop(&screen);
        pushed_.clear();
    }
}

TEST_F(SpecialScreenTest, TheFourthMaxedSpecialUnlocksTheAchievement) {
    for (int maxed : {3, 4}) {
        SCOPED_TRACE(maxed);
        // With a single upgrade level, owning a special at level 1 already makes it maxed. Five
        // are written, so that four maxed ones are not the whole list.
        WriteSpecials(5, [](int) { return "upgrade_levels=\"1\" medal_requirement=\"0\""; });
        // The second pass runs on the same metagame as the first, so all five are given back
        // before the wanted number is owned.
        for (int i = 0; i < 5; ++i) Meta().SetAbilityPurchased(("S" + std::to_string(i)).c_str(), false);
        for (int i = 0; i < maxed; ++i) Own(("S" + std::to_string(i)).c_str(), 1);
        Clear();
        Popped<KvornSelectSpecial> screen;
        Open(screen);
        // Compares only whether the achievement was raised at all, so more than one call during
        // the opening also passes.
        EXPECT_EQ(Count("Achievement UPGRADE_SPECIALS") > 0, maxed == 4);
        Pop(&screen);
        pushed_.clear();
    }
}

TEST_F(SpecialScreenTest, BuyingGoesThroughTheConfirmationOrGivesThePopup) {
    // S2 asks for 99 medals and so stays locked, while S0 and S1 ask for none.
    WriteSpecials(3, [](int i) {
        return std::string("purchase_cost=\"500\" medal_requirement=\"") + (i == 2 ? "99" : "0") + "\"";
    });
    Own("S0", 1);
    Meta().SetEquippedAbility("S0");
    Popped<KvornSelectSpecial> screen;
    Open(screen);
    // One short: the popup, nothing sent.
    SetCredits(499);
    Clear();
    screen.OnClick(Button(screen, 1), 0);
    EXPECT_EQ(metatest::Lines(), (std::vector<std::string>{"Popup Civic Treasury of Cindervale | Out of funds."}));
    // Locked: nothing.
    SetCredits(100000);
    Clear();
    screen.OnClick(Button(screen, 2), 0);
    EXPECT_TRUE(metatest::Lines().empty());
    // Exactly the price: the seller first, the six messages, the push.
    SetCredits(500);
    Clear();
    screen.OnClick(Button(screen, 1), 0);
    EXPECT_EQ(metatest::Lines(),
              (std::vector<std::string>{
                  "Message KvornPurchaseConfirmation Seller=KvornSelectSpecial",
                  "Message KvornPurchaseConfirmation FeatureType=AbilityId",
                  "Message KvornPurchaseConfirmation ItemId=S1", "Message KvornPurchaseConfirmation ItemText=Special 1",
                  "Message KvornPurchaseConfirmation ItemDesc=Text 1", "Message KvornPurchaseConfirmation ItemCost=500",
                  "Message KvornPurchaseConfirmation ItemIconString=|img "
                  "src='kvorn/ability-icons/s1.png'|",
                  "PushScreen KvornPurchaseConfirmation 0"}));
    // The confirmation's "Purchase" answers "Purchased": level 1, equipped, the price taken once.
    FrameworkScreens::SetCallHook(nullptr);
    Popped<TestConfirmation> confirm;
    // Loaded before the click, because the click's messages need a screen to receive them; the
    // seller read below comes from the first of them.
    Screen::Preload(&confirm);
    screen.OnClick(Button(screen, 1), 0);
    EXPECT_EQ(confirm.seller, "KvornSelectSpecial");
    Push(&confirm);
    // The purchase answers the seller on the stack, so the checks below see the work of both
    // screens: 500 credits less 500 leaves 0, and S1 is owned at level 1.
    ASSERT_TRUE(confirm.Purchase());
    EXPECT_EQ(Credits(), 0);
    EXPECT_TRUE(Meta().IsAbilityPurchased("S1"));
    EXPECT_EQ(Meta().GetAbilityUpgradeLevel("S1"), 1);
    EXPECT_EQ(Meta().GetEquippedAbility(), "S1");
    EXPECT_TRUE(screen.items[1].purchased);
    // A repeated answer raises nothing.
    screen.OnScreenMessage(nullptr, "Purchased", "S1");
    EXPECT_EQ(Meta().GetAbilityUpgradeLevel("S1"), 1);
}

TEST_F(SpecialScreenTest, AnOwnedClickEquipsAndOpensThePanelOnlyWhileTheCardsSpecialCanRise) {
    WriteSpecials(2, [](int) { return "upgrade_levels=\"2\" medal_requirement=\"0\""; });
    Own("S0", 2);  // maxed
    Own("S1", 1);
    Meta().SetEquippedAbility("S0");
    Popped<KvornSelectSpecial> screen;
    Open(screen);
    // The card starts on the equipped special, which the next click depends on.
    ASSERT_EQ(screen.selection.id, "S0");
    Clear();
    screen.OnClick(Button(screen, 1), 0);
    EXPECT_EQ(Meta().GetEquippedAbility(), "S1");
    // S1 could rise, but the card still shows S0, which is at its maximum. So this click equips S1
    // and opens no panel.
    EXPECT_EQ(Count("PushScreen KvornUpgradeSpecial 0"), 0);
    EXPECT_EQ(Count("Sound sfx/gun_cock_heavy"), 1);
    // The card on S1 (level 1 of 2): the panel opens for the clicked special, placed by the button.
    screen.OnScreenMessage(nullptr, "AbilityId", "S1");
    Clear();
    // The reverse case: the clicked S0 is at its maximum, yet the panel opens because the card
    // shows S1.
    screen.OnClick(Button(screen, 0), 0);
    EXPECT_EQ(Meta().GetEquippedAbility(), "S0");
    EXPECT_EQ(Count("Message KvornUpgradeSpecial AbilityId=S0"), 1);
    EXPECT_EQ(Count("PushScreen KvornUpgradeSpecial 0"), 1);
    // Only the number of position messages is checked, not the position itself.
    EXPECT_EQ(metatest::With("Message KvornUpgradeSpecial PanelPosition=").size(), 1u);
}

TEST_F(SpecialScreenTest, ThePanelMovesRightOnlyOnScreensWiderThanSixteenByNine) {
    WriteSpecials(1, [](int) { return "medal_requirement=\"0\""; });
    Popped<KvornSelectSpecial> screen;
    Open(screen);
    // 1440x720 is 2.0, above 16/9 (about 1.78), and moves the panel by 1/30. 1280x720 is exactly
    // 16/9 and 960x720 is narrower, so both give 0. 5000x100 exceeds 16/9 by over 200 times as
    // much as the first row but gets only nine times its offset, 0.3.
    struct Row {
        int width, height;
        float offset;
    } rows[] = {{1440, 720, 0.0333333f}, {1280, 720, 0.0f}, {960, 720, 0.0f}, {5000, 100, 0.3f}};
    for (const Row& row : rows) {
        ScreenManager::Data().ui_width = row.width;
        ScreenManager::Data().ui_height = row.height;
        // Updated twice because an offset that added up from frame to frame would come out
        // doubled. The same screen serves all rows, so the offset must also return to 0 after the
        // first one.
        screen.OnUpdate(0.016f);
        screen.OnUpdate(0.016f);
        EXPECT_NEAR(screen.GetComp("panel")->position_offset[0], row.offset, 1e-4) << row.width;
    }
}

TEST_F(SpecialScreenTest, ButtonNumbersAreDigitsInsideTheList) {
    WriteSpecials(2, [](int) { return "medal_requirement=\"0\""; });
    Own("S0", 1);
    Own("S1", 1);
    // S1 is equipped on purpose: a loose number reader such as atoi turns "x", "+0", " 0", "0x"
    // and an empty ending into 0, and the click would then equip S0.
    Meta().SetEquippedAbility("S1");
    Popped<KvornSelectSpecial> screen;
    Open(screen);
    Clear();
    // Besides the malformed numbers there is "Ability_2", one past a list of two, and a number too
    // large for 32 bits.
    for (const char* name : {"Ability_x", "Ability_-1", "Ability_+0", "Ability_ 0", "Ability_0x", "Ability_2",
                             "Ability_99999999999", "Ability_"}) {
        UIComp* c = MakeComp(name, nullptr, UICOMP_BUTTON);
        screen.OnClick(c, 0);
        screen.OnCompCursorEnter(nullptr, c);
        EXPECT_EQ(screen.hovered, -1) << name;
    }
    EXPECT_TRUE(metatest::Lines().empty());
    EXPECT_EQ(Meta().GetEquippedAbility(), "S1");
    // A good name hovers and flips the card.
    screen.OnCompCursorEnter(nullptr, Button(screen, 0));
    EXPECT_EQ(screen.hovered, 0);
    EXPECT_TRUE(screen.changing);
    // The hover only starts the flip; the card's selection changes during the updates, and 0.3
    // seconds must be enough for it.
    for (int i = 0; i < 3; ++i) screen.OnUpdate(0.1f);
    EXPECT_EQ(screen.selection.id, "S0");
    EXPECT_EQ(TextOf(screen.GetComp("AbilityName")), "Special 0");
}

// The equipped special's big picture is loaded once while it stays equipped: drawing it every frame
// neither raises nor lowers its count, and no count goes below zero.
TEST_F(SpecialScreenTest, ThePreviewPictureIsHeldNotLoadedAndReleasedEveryDraw) {
    WriteSpecials(
        1, [](int) { return std::string("cost=\"10\""); },
        [](int) { return std::string("big_icon=\"ui/gfx/lock.png\""); });
    Own("S0", 1);
    Meta().SetEquippedAbility("S0");
    KvornSelectSpecial screen;
    Open(screen);
    UIComp* preview = screen.GetComp("PreviewAbility");
    ASSERT_NE(preview, nullptr);
    luatest::LogSince();
    // One draw comes first, so that the picture is already loaded when the lookup below asks for
    // it.
    screen.OnDrawComp(preview);
    vq_bitmap_t* bitmap = VQ_Graphics_LoadBitmap("ui/gfx/lock.png", VQ_CACHE_LOOKUP_ONLY);
    ASSERT_NE(bitmap, nullptr);
    // Read after the lookup, so whatever the lookup did to the count is part of the baseline. A
    // load on each draw without a release would raise it by 50.
    const int32_t held = bitmap->ref_count;
    for (int i = 0; i < 50; ++i) screen.OnDrawComp(preview);
    EXPECT_EQ(bitmap->ref_count, held);
    EXPECT_EQ(LogCount("reference count less than zero"), 0);
}

TEST_F(SpecialScreenTest, APushByNameFindsTheScreen) {
    FrameworkScreens::SetCallHook(nullptr);
    WriteSpecials(1, [](int) { return "medal_requirement=\"0\""; });
    Popped<KvornSelectSpecial> screen;
    screen.layout_file = folder_ + "/ui/KvornSelectSpecial.lua";
    // The screen is loaded but not pushed, so the push by name has to find this very object; the
    // address on top of the stack proves it.
    ASSERT_TRUE(Screen::Preload(&screen));
    FrameworkScreens::PushScreenByName("KvornSelectSpecial", 0);
    EXPECT_EQ(ScreenManager::PeekScreen(0), &screen);
}

}  // namespace
