/*
 * Checks the progression a player keeps between missions: credits, features, purchases, slots,
 * loadouts, medals, times and marks. The state under test answers from two sources, the catalogues
 * in the data folder and the active profile, where values are stored as text under a category, a
 * node and an attribute. Tests therefore either copy the shipped catalogues or write small ones,
 * call the state, and often read the stored text back to check the format apart from the getters.
 * Some install the state in the progression module, to show that the program, new profiles and
 * scripts reach it by the same path. Missing, malformed and oversized profile data is part of what
 * is checked.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "../framework/FrameworkTestSupport.h"
#include "../script/LuaTestSupport.h"
#include "MissionsTestSupport.h"
#include "actors/CombatServices.h"
#include "actors/EnhancementCatalogue.h"
#include "actors/WeaponType.h"
#include "core/EngineFlags.h"
#include "data/DataManager.h"
#include "stage/GameInterfaces.h"
#include "framework/Profile.h"
#include "framework/ProfileManager.h"
#include "framework/GameRulesCalls.h"
#include "missions/MissionLogic.h"
#include "framework/GameStage.h"
#include "framework/Program.h"
#include "framework/ProgramCalls.h"
#include "missions/KvornMetaState.h"
#include "missions/MetaText.h"
#include "missions/ProgressionModule.h"
#include "script/LuaManager.h"
#include "script/VirtualCurrency.h"
#include "stage/WorldServices.h"

namespace {

using luatest::LogContains;
using luatest::LogCount;
using luatest::LogMark;

// The shipped catalogue's missions, counted from its text apart from the code under test: the main
// map's missions the hub shows (not tagged HIDDEN), and every mission of every map.
struct ShippedMissions {
    int shown_main = 0, all = 0;
};
// Reads the file from the source tree, not from the test's folder. It expects nodes that close
// themselves, and arrays with a closing tag and no attribute but an id in capitals; a catalogue
// written another way would be counted too low.
ShippedMissions CountShippedMissions() {
    const std::string text = fwtest::ReadHostFile(std::string(VQ_SOURCE_DIR) + "/data/base/kvorn/missions.xml");
    // The lazy match ends at the first closing tag, so each array is matched alone. The class of
    // space and non-space characters is there because a dot does not match line breaks in this
    // regex grammar.
    const std::regex array("<array id=\"([A-Z_]+)\">([\\s\\S]*?)</array>"), node("<node [^>]*/>"),
        hidden("tags=\"[^\"]*HIDDEN");
    ShippedMissions count;
    // Regex iterators point into the string they search, so both the whole text and each body are
    // kept in named variables while the loops run.
    for (std::sregex_iterator a(text.begin(), text.end(), array), end; a != end; ++a) {
        const std::string body = (*a)[2].str();
        for (std::sregex_iterator n(body.begin(), body.end(), node); n != end; ++n) {
            ++count.all;
            if ((*a)[1].str() == "MAIN" && !std::regex_search(n->str(), hidden)) ++count.shown_main;
        }
    }
    return count;
}

// Each test gets a fresh meta state, separate from the one the progression module keeps for the
// game. What is stored lives in the active profile, which the tests here reach through both.
class KvornMetaStateTest : public ::testing::Test {
protected:
    void SetUp() override { mtest::Start(); }
    // Some tests install a pointer to this fixture's state. The member is destroyed after
    // TearDown, so the listener and the module must let go of it here.
    void TearDown() override {
        ProfileManager::SetListener(nullptr);
        ProgressionModule::Install(nullptr);
        mtest::Finish();
    }

    // Asks for the active profile on each call, because tests create, reset and reload profiles
    // and a kept pointer could be out of date.
    Profile* P() { return ProfileManager::GetActiveProfile(); }
    // Gives the stored text itself. Null means that the attribute is missing, which the tests tell
    // apart from empty text.
    const char* V(const char* category, const char* node, const char* attribute) {
        return P()->GetValue(category, node, attribute);
    }
    // The shipped catalogues, and three enhancements in the catalogue.
    void Shipped() {
        for (const char* file : {"kvorn/weapons.xml", "kvorn/missions.xml", "kvorn/enhancement-groups.xml",
                                 "kvorn/medals.xml", "kvorn/difficulty.xml"})
            mtest::CopyShipped(file);
    }

    KvornMetaState meta;
};

// The catalogue holds four enhancements a player could buy, and a new profile owns the first
// three, so the last one added must stay unbought. The raw text is checked because these values
// are saved with the profile.
TEST_F(KvornMetaStateTest, ANewProfileStartsWithCreditsFeaturesSlotsAndTheFirstWeaponAndAbility) {
    Shipped();
    mtest::AddEnhancement("armor", "BODY");
    mtest::AddEnhancement("reflex", "BODY");
    mtest::AddEnhancement("scope", "GUN");
    mtest::AddEnhancement("fourth", "BODY");
    LogMark();
    meta.Init();
    EXPECT_TRUE(LogContains("Initialized KVORN meta state"));
    const ShippedMissions shipped = CountShippedMissions();
    // Guards the count itself: if the pattern no longer fitted the shipped file, the numbers
    // compared below would mean nothing.
    ASSERT_GE(shipped.shown_main, 6);
    EXPECT_EQ(meta.GetShownMainMissions(), shipped.shown_main);  // the tutorial and the sketches are HIDDEN
    meta.InitNewProfile();

    EXPECT_STREQ(V("VIRTUAL_CURRENCY", "CREDITS", "amount"), "500");
    EXPECT_STREQ(V("VIRTUAL_CURRENCY", "LIFETIME_CREDITS", "amount"), "500");
    for (const char* feature : {"System", "Missions", "Cyberware", "Weapons", "DIFFICULTY_0", "MeleeAttack"})
        EXPECT_STREQ(V("KVORN_FEATURES", feature, "enabled"), "1") << feature;
    EXPECT_STREQ(V("KVORN_ENHANCEMENT_GROUPS", "CYBERWARE", "SLOT_0_purchased"), "1");
    EXPECT_STREQ(V("KVORN_ENHANCEMENT_GROUPS", "WEAPON_MODS", "SLOT_0_purchased"), "1");
    EXPECT_TRUE(meta.IsEnhancementPurchased("armor"));
    EXPECT_TRUE(meta.IsEnhancementPurchased("reflex"));
    EXPECT_TRUE(meta.IsEnhancementPurchased("scope"));
    EXPECT_FALSE(meta.IsEnhancementPurchased("fourth"));
    EXPECT_STREQ(V("KVORN_WEAPONS", "weapons/pistol.xml", "purchased"), "1");
    EXPECT_STREQ(V("KVORN_WEAPONS", "weapons/pistol.xml", "upgrade_level"), "1");
    EXPECT_STREQ(V("KVORN_FEATURES", "weapons/pistol.xml", "new"), "0");
    EXPECT_STREQ(V("KVORN", "equipped_weapon", "value"), "weapons/pistol.xml");
    EXPECT_STREQ(V("KVORN_ABILITIES", "ROCKETS", "purchased"), "1");
    EXPECT_STREQ(V("KVORN_ABILITIES", "ROCKETS", "upgrade_level"), "1");
    EXPECT_EQ(meta.GetEquippedAbility(), "ROCKETS");
    EXPECT_EQ(meta.GetSelectedMap(), "MAIN");
    // A new player is not shown the tutorial as a new mission, while the first real one still
    // waits to be acknowledged.
    EXPECT_TRUE(meta.IsMissionAcknowledged("stages/mission-tutorial.xml"));
    EXPECT_FALSE(meta.IsMissionAcknowledged("stages/sample/m1-drill.xml"));
    ASSERT_NE(meta.GetEquippedWeapon(), nullptr);
    EXPECT_STREQ(meta.GetEquippedWeapon()->fileName.Get(), "weapons/pistol.xml");
    // Three medals at each of four difficulties make the twelve.
    EXPECT_EQ(meta.GetMaxMedals(), shipped.shown_main * 12);  // twelve medals each shown mission
}

// A new profile buys the first three entries a player could buy: the developer's and hidden tools
// (SPECIAL) and entries no group offers are passed over, wherever they stand in the catalogue.
TEST_F(KvornMetaStateTest, ANewProfileBuysNoDeveloperOrHiddenEnhancements) {
    Shipped();
    struct Entry {
        const char* id;
        const char* category;
        bool special;
        bool bought;
    };
    // GOD_MODE and HACKING_TOOL are special without a category, and ROF_SPIDER is special in a
    // category that does sell. BURNER has no category, and BOOSTER one that belongs to no group.
    // That leaves armor, scope and reflex as the first three, while fourth would qualify but comes
    // after the limit.
    const Entry entries[] = {
        {"GOD_MODE", "", true, false}, {"ROF_SPIDER", "BODY", true, false},  {"HACKING_TOOL", "", true, false},
        {"BURNER", "", false, false},  {"armor", "BODY", false, true},       {"BOOSTER", "BOOSTERS", false, false},
        {"scope", "GUN", false, true}, {"reflex", "CYBERWARE", false, true}, {"fourth", "BODY", false, false},
    };
    for (const Entry& e : entries) {
        mtest::AddEnhancement(e.id, e.category);
        EnhancementManager::FindEnhancement(e.id)->isSpecial = e.special;
    }
    meta.Init();
    meta.InitNewProfile();
    for (const Entry& e : entries) EXPECT_EQ(meta.IsEnhancementPurchased(e.id), e.bought) << e.id;
}

// What the game's level end divides the medals by: every medal the shown main missions offer.
TEST_F(KvornMetaStateTest, TheGameAsksTheMetagameForTheMedalsAvailable) {
    Shipped();
    // The module's own state is initialised here and not the fixture's, since that is the one the
    // game's question is answered from.
    ProgressionModule::GetMetaState().Init();
    // Twelve medals each shown mission.
    EXPECT_EQ(MetaStateCalls::GetMedalsAvailable(), CountShippedMissions().shown_main * 12);
}

// The state has to be installed before the profile is created, as the listener hands the new
// profile to whatever state is installed at that moment.
TEST_F(KvornMetaStateTest, TheProfileListenerGivesACreatedProfileTheDefaults) {
    Shipped();
    meta.Init();
    ProgressionModule::Install(&meta);
    ProfileManager::SetListener(GetProgramProfileListener());
    Profile* created = ProfileManager::CreateProfileAtIndex(2);
    ProfileManager::SetListener(nullptr);
    ProgressionModule::Install(nullptr);
    // The new profile must also be the active one, or the currency check below would read another
    // profile's credits.
    ASSERT_EQ(created, P());
    EXPECT_STREQ(created->GetValue("KVORN", "selected_map", "value"), "MAIN");
    EXPECT_EQ(VirtualCurrency::GetAmountOfVirtualCurrency("CREDITS"), 500);
}

// The program's listener and its questions reach the state the missions library installs; without
// it they are the framework's stand-ins again.
TEST_F(KvornMetaStateTest, TheProgramsProgressionCallsAnswerFromTheInstalledState) {
    Shipped();
    meta.Init();
    meta.SetMedalEarned("stages/sample/m1-drill.xml", "SWIFT=60", 0, true);
    meta.SetMedalEarned("stages/sample/m2-raid.xml", "LOOTER", 2, true);
    meta.SetEventShown("KvornOutro", true);
    ProgressionModule::Install(&meta);
    EXPECT_EQ(ProgramCalls::GetTotalMedals(), 2);
    EXPECT_TRUE(ProgramCalls::WasMetaEventShown("KvornOutro"));
    EXPECT_FALSE(ProgramCalls::WasMetaEventShown("KvornOutroGood"));
    // The attribute is missing up to here, so the map found after the next call must have been
    // written by it.
    EXPECT_EQ(P()->GetValue("KVORN", "selected_map", "value"), nullptr);
    ProgramCalls::InitNewMetaProfile();
    EXPECT_STREQ(P()->GetValue("KVORN", "selected_map", "value"), "MAIN");
    // With nothing installed the questions still get an answer, zero or false, although the
    // profile keeps its medals and events.
    ProgressionModule::Install(nullptr);
    EXPECT_EQ(ProgramCalls::GetTotalMedals(), 0);
    EXPECT_FALSE(ProgramCalls::WasMetaEventShown("KvornOutro"));
}

// A level's start takes the profile's collectible effects through the program's own wiring: the
// module entry's table answers GameStage (found and switched on: on; found and switched off: off).
TEST_F(KvornMetaStateTest, ALevelStartTakesTheProfilesCollectibleEffects) {
    Shipped();
    // The module's state, because the registration below installs that one and the level start
    // asks it.
    KvornMetaState& game = ProgressionModule::GetMetaState();
    RegisterProgramProgression();
    const struct {
        const char* id;
        const char* setting;
    } effects[] = {
        {"PIXELATED", "draw_pixelated"}, {"GRIM_REAPER", "extra_blood_and_gore"}, {"SEASHELL", "enable_ghost"}};
    for (const auto& e : effects) game.SetCollectibleFound(e.id, true);
    // On comes before off, so the second pass shows that a level start also clears a setting the
    // previous level had switched on.
    for (bool on : {true, false}) {
        for (const auto& e : effects) game.SetCollectibleEnabled(e.id, on);
        GameStage stage;
        stage.InitLevel(nullptr);  // no stage: the effects are set before the load is refused
        for (const auto& e : effects) EXPECT_EQ(EngineSettings::GetBool(e.setting), on) << e.setting;
    }
    ProgressionModule::Install(nullptr);
}

// The module entry the program's start-up runs serves the calls from the game's one state.
TEST_F(KvornMetaStateTest, TheModuleEntryInstallsTheGamesState) {
    Shipped();
    ProgressionModule::GetMetaState().SetMedalEarned("stages/sample/m1-drill.xml", "UNTOUCHED", 1, true);
    RegisterProgramProgression();
    EXPECT_EQ(ProgressionModule::GetMetaState().GetShownMainMissions(), CountShippedMissions().shown_main)
        << "its data files are read";
    EXPECT_EQ(ProgramCalls::GetTotalMedals(), 1);
}

// The price follows from the cost and the stored level, where a missing level counts as 0. A
// weapon at level 0 costs four times the cost, cut down to a hundred, plus 100: 400 gives 1600 +
// 100 = 1700. A missing cost is 999, so 3996 is cut to 3900 and gives 4000, and an id not in the
// catalogue is priced the same way. Abilities follow a steeper curve, 2100 for the same 400.
TEST_F(KvornMetaStateTest, UpgradePricesFollowTheCurveOfTheStoredLevel) {
    mtest::Write("kvorn/weapons.xml", mtest::Xml("<array id=\"WEAPONS\">\n<node id=\"w\" upgrade_cost=\"400\"/>\n"
                                                 "<node id=\"bare\"/>\n</array>\n<array id=\"ABILITIES\">\n"
                                                 "<node id=\"a\" upgrade_cost=\"400\"/>\n</array>\n"));
    struct Row {
        bool ability;
        const char* id;
        const char* level;  // null: missing
        int32_t price;
    } rows[] = {
        {false, "w", nullptr, 1700},       {false, "w", "1", 4500},
        {true, "a", nullptr, 2100},        {false, "bare", nullptr, 4000},  // no upgrade_cost: 999
        {false, "unknown", nullptr, 4000},
    };
    for (const Row& row : rows) {
        const char* category = row.ability ? "KVORN_ABILITIES" : "KVORN_WEAPONS";
        // A row without a level removes the attribute, since a level left from another row would
        // change the price.
        if (row.level)
            P()->SetValue(category, row.id, "upgrade_level", row.level);
        else
            P()->RemoveAttribute(category, row.id, "upgrade_level");
        int32_t price = row.ability ? meta.GetAbilityUpgradeCost(row.id) : meta.GetWeaponUpgradeCost(row.id);
        EXPECT_EQ(price, row.price) << row.id << " level " << (row.level ? row.level : "missing");
    }
    EXPECT_EQ(meta.GetWeaponMaxUpgradeLevel("w"), 3);
}

TEST_F(KvornMetaStateTest, PricesThatAreNotWholeNumbersOfCreditsAreRefusedAndCannotBePaid) {
    // A price is plain digits up to 2147483647; anything else makes the item unpurchasable (never
    // cheap: "1e12" once read as 1 credit, "abc" as 0), with one report for each item.
    struct Row {
        // The refused texts cover an exponent, letters, nothing, a sign, a hexadecimal prefix, a
        // number far too long, the first value past the 32-bit limit and a leading space. Zero is
        // a valid cost, and the curve turns it into 0 + 100.
        const char* cost;
        int32_t price;  // the upgrade price at level 0 (cost x 4 rounded to 100 + 100), or refused
    } rows[] = {{"1e12", MetaText::kNoPrice},
                {"abc", MetaText::kNoPrice},
                {"", MetaText::kNoPrice},
                {"-5", MetaText::kNoPrice},
                {"0x10", MetaText::kNoPrice},
                {"12345678901234567890", MetaText::kNoPrice},
                {"2147483648", MetaText::kNoPrice},
                {" 5", MetaText::kNoPrice},
                {"400", 1700},
                {"0", 100}};
    // Each text gets a node of its own, w0, w1 and so on, as the reports are counted by item.
    std::string weapons = "<array id=\"WEAPONS\">\n";
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i)
        weapons += "<node id=\"w" + std::to_string(i) + "\" upgrade_cost=\"" + rows[i].cost + "\"/>\n";
    mtest::Write("kvorn/weapons.xml", mtest::Xml(weapons + "</array>\n"));
    LogMark();
    // With a million credits in hand, a refusal below cannot come from a lack of money.
    VirtualCurrency::AddVirtualCurrency("CREDITS", 1000000);
    int refused = 0;
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        const std::string id = "w" + std::to_string(i);
        P()->RemoveAttribute("KVORN_WEAPONS", id.c_str(), "upgrade_level");
        const int32_t price = meta.GetWeaponUpgradeCost(id.c_str());
        EXPECT_EQ(price, rows[i].price) << rows[i].cost;
        // A refused price is a negative number, and the currency must not let it be spent;
        // otherwise an item without a valid price would be free or would even add credits.
        EXPECT_EQ(VirtualCurrency::CanSpendVirtualCurrency("CREDITS", price), rows[i].price >= 0) << rows[i].cost;
        // Asking again must give the same answer without a second report, which the count after
        // the loop confirms: eight refused prices, eight reports.
        EXPECT_EQ(meta.GetWeaponUpgradeCost(id.c_str()), rows[i].price) << "asked again: " << rows[i].cost;
        refused += rows[i].price < 0;
    }
    EXPECT_EQ(LogCount("it cannot be bought."), refused) << "one report for each refused price";
}

// Values from the profile are brought into range when they are read. The stored text itself is not
// repaired by a read, so the same bad value turns up again and has to stay quiet after its first
// report.
TEST_F(KvornMetaStateTest, HandEditedCountsAndPricesAreClampedWithOneReport) {
    mtest::Write("kvorn/weapons.xml", mtest::Xml("<array id=\"WEAPONS\">\n<node id=\"w\" upgrade_cost=\"-400\"/>\n"
                                                 "<node id=\"big\" upgrade_cost=\"99999999999\"/>\n</array>\n"));
    LogMark();
    P()->SetValue("KVORN_WEAPONS", "w", "upgrade_level", "-7");
    EXPECT_EQ(meta.GetWeaponUpgradeLevel("w"), 0);
    EXPECT_EQ(meta.GetWeaponUpgradeCost("w"), MetaText::kNoPrice);  // a negative cost is refused
    P()->SetValue("KVORN_WEAPONS", "big", "upgrade_level", "99999999999");
    EXPECT_EQ(meta.GetWeaponUpgradeCost("big"), MetaText::kNoPrice);
    // The stored level is far beyond 32 bits and reads as the largest value. Adding one must stay
    // at that limit, as a wrap would turn it negative.
    meta.IncrementWeaponUpgradeLevel("big");
    EXPECT_STREQ(V("KVORN_WEAPONS", "big", "upgrade_level"), "2147483647");
    EXPECT_EQ(meta.GetWeaponUpgradeLevel("w"), 0);
    // The bad level of w has been read several times by now, and one report is expected for all of
    // them.
    EXPECT_EQ(LogCount("KVORN_WEAPONS upgrade_level: -7 is negative; it reads as 0."), 1);
    // Text that is not a number reads as level 0, like a missing level.
    P()->SetValue("KVORN_WEAPONS", "w", "upgrade_level", "lots");
    EXPECT_EQ(meta.GetWeaponUpgradeLevel("w"), 0);

    // Credits a hand-edited profile made negative read as none, so a new profile's 500 stay 500.
    P()->SetValue("VIRTUAL_CURRENCY", "CREDITS", "amount", "-1000");
    EXPECT_EQ(VirtualCurrency::GetAmountOfVirtualCurrency("CREDITS"), 0);
    VirtualCurrency::AddVirtualCurrency("CREDITS", 500);
    EXPECT_EQ(VirtualCurrency::GetAmountOfVirtualCurrency("CREDITS"), 500);
}

// Medals are kept as one comma-separated text for each mission and difficulty, and the key
// includes its parameter, as in SWIFT=60.
TEST_F(KvornMetaStateTest, MedalListsMatchWholeWordsAndKeepEachKeyOnce) {
    const char* m = "stages/m1.xml";
    // The wanted key is the beginning of the stored one, so a plain search for the text would
    // wrongly find it. Once both are in the list, the shorter one must be found behind the longer.
    P()->SetValue("KVORN_MEDALS_0", m, "medals", "KILL_X_ENEMIES=12");
    EXPECT_FALSE(meta.HasMedal(m, "KILL_X_ENEMIES=1", 0));
    P()->SetValue("KVORN_MEDALS_0", m, "medals", "KILL_X_ENEMIES=12,KILL_X_ENEMIES=1");
    EXPECT_TRUE(meta.HasMedal(m, "KILL_X_ENEMIES=1", 0));
    // Neither empty text nor null names a medal, so both answer false even though the list has
    // entries.
    EXPECT_FALSE(meta.HasMedal(m, "", 0));
    EXPECT_FALSE(meta.HasMedal(m, nullptr, 0));

    P()->RemoveCategory("KVORN_MEDALS_0");
    meta.SetMedalEarned(m, "SWIFT=60", 0, true);
    // Earning a medal twice leaves one entry, so counts do not grow when a mission is played
    // again.
    meta.SetMedalEarned(m, "SWIFT=60", 0, true);
    meta.SetMedalEarned(m, "UNTOUCHED", 0, true);
    EXPECT_STREQ(V("KVORN_MEDALS_0", m, "medals"), "SWIFT=60,UNTOUCHED");
    meta.SetMedalEarned(m, "SWIFT=60", 0, false);
    EXPECT_STREQ(V("KVORN_MEDALS_0", m, "medals"), "UNTOUCHED");
    // Removing the last key removes the attribute too, instead of leaving empty text behind.
    meta.SetMedalEarned(m, "UNTOUCHED", 0, false);
    EXPECT_EQ(V("KVORN_MEDALS_0", m, "medals"), nullptr);

    // Acknowledging is stored for each difficulty apart, so difficulty 0 stays unacknowledged.
    meta.SetMedalAcknowledged(m, "UNTOUCHED", 1, true);
    EXPECT_TRUE(meta.IsMedalAcknowledged(m, "UNTOUCHED", 1));
    EXPECT_FALSE(meta.IsMedalAcknowledged(m, "UNTOUCHED", 0));
}

// Empty text counts as no medals and not as one empty entry, and a node that holds just a time
// adds none. Difficulty 0 has 2 and difficulty 2 has 1, which makes the total of 3.
TEST_F(KvornMetaStateTest, MedalCountsAddListEntriesOverMissionsAndDifficulties) {
    P()->SetValue("KVORN_MEDALS_0", "a", "medals", "A,B");
    P()->SetValue("KVORN_MEDALS_0", "b", "medals", "");
    P()->SetValue("KVORN_MEDALS_0", "c", "best_time", "5000");
    P()->SetValue("KVORN_MEDALS_2", "a", "medals", "C");
    EXPECT_EQ(meta.GetMedalCount(0), 2);
    EXPECT_EQ(meta.GetMissionMedalCount("b", 0), 0);
    EXPECT_EQ(meta.GetMissionMedalCount("a", 0), 2);
    EXPECT_EQ(meta.GetTotalMedals(), 3);
    meta.ClearAllMedals();
    EXPECT_EQ(meta.GetTotalMedals(), 0);
}

TEST_F(KvornMetaStateTest, BestTimesMissionLogsAndStageIds) {
    const char* m = "stages/m1.xml";
    // The last argument chooses between two cases. With true a time replaces one that is already
    // there, and does nothing if there is none. With false a time is written if none is stored,
    // and otherwise ignored, even when it is shorter. So 1000 is dropped, 1500 is stored, 1400 is
    // ignored with false and taken with true.
    meta.SubmitBestTime(m, 0, 1000, true);
    EXPECT_EQ(meta.GetBestTime(m, 0), 0);
    meta.SubmitBestTime(m, 0, 1500, false);
    EXPECT_EQ(meta.GetBestTime(m, 0), 1500);
    meta.SubmitBestTime(m, 0, 1400, false);
    EXPECT_EQ(meta.GetBestTime(m, 0), 1500);
    meta.SubmitBestTime(m, 0, 1400, true);
    EXPECT_EQ(meta.GetBestTime(m, 0), 1400);

    // The total is kept as text with one decimal, so 12.25 and 1.0 end as 13.2 and the rest of the
    // fraction is lost.
    meta.AddTotalTime(m, 2, 12.25f);
    meta.AddTotalTime(m, 2, 1.0f);
    EXPECT_STREQ(V("KVORN_LOGS", m, "total_time_DIFFICULTY_2"), "13.2");
    meta.IncrementTimesWonOrLost(m, 7, true);
    meta.IncrementTimesWonOrLost(m, 0, true);
    meta.IncrementTimesWonOrLost(m, 0, false);
    EXPECT_EQ(meta.GetTimesWon(m, 0), 2);  // index 7 is named DIFFICULTY_0
    EXPECT_EQ(meta.GetTimesLost(m, 0), 1);

    // The attribute joins the difficulty's name and the id, so a guard killed at difficulty 2 is
    // still alive at difficulty 1. Loot and doors are kept apart by difficulty as well.
    meta.MarkSpawnIdKilled(m, 2, "guard_1");
    EXPECT_STREQ(V("KVORN_SPAWN_IDS", m, "DIFFICULTY_2_guard_1"), "1");
    EXPECT_TRUE(meta.IsSpawnIdKilled(m, 2, "guard_1"));
    EXPECT_FALSE(meta.IsSpawnIdKilled(m, 1, "guard_1"));
    meta.MarkLootIdLooted(m, 0, "box");
    meta.MarkDoorIdOpened(m, 3, "door");
    EXPECT_TRUE(meta.IsLootIdLooted(m, 0, "box"));
    EXPECT_TRUE(meta.IsDoorIdOpened(m, 3, "door"));
    EXPECT_FALSE(meta.IsDoorIdOpened(m, 2, "door"));
    // Long ids are cut instead of refused. Two ids that differ only beyond the cut therefore share
    // one mark, as the second check shows.
    meta.MarkSpawnIdKilled(m, 1, std::string(2000, 'x').c_str());
    EXPECT_TRUE(meta.IsSpawnIdKilled(m, 1, std::string(2000, 'x').c_str()));
    EXPECT_TRUE(meta.IsSpawnIdKilled(m, 1, std::string(1000, 'x').c_str()));  // both cut to 511

    meta.SetMissionAcknowledged(m, true);
    EXPECT_TRUE(meta.IsMissionAcknowledged(m));
    // Withdrawing the mark removes the attribute instead of storing 0.
    meta.SetMissionAcknowledged(m, false);
    EXPECT_EQ(V("KVORN_MISSIONS", m, "ack"), nullptr);
}

// Difficulty 0 is open without any condition. Each higher one needs both its feature and the first
// medal in the list of the difficulty below, so the steps try the medal alone, then both, then the
// feature with the wrong medal.
TEST_F(KvornMetaStateTest, HigherDifficultiesNeedTheFeatureAndTheFirstMedalOfTheOneBelow) {
    mtest::Write("kvorn/missions.xml", mtest::Xml("<array id=\"MAIN\">\n<node id=\"m\" medals_0=\"SWIFT=60,UNTOUCHED\" "
                                                  "medals_1=\"ALL_ENEMIES\"/>\n</array>\n<array id=\"SECRETS\">\n"
                                                  "<node id=\"s\" medals_0=\"LOOTER\"/>\n</array>\n"));
    EXPECT_TRUE(meta.IsDifficultyEnabled("m", 0));
    EXPECT_FALSE(meta.IsDifficultyEnabled("m", 1));
    meta.SetMedalEarned("m", "SWIFT=60", 0, true);
    EXPECT_FALSE(meta.IsDifficultyEnabled("m", 1));  // the feature is off
    meta.SetFeatureEnabled("DIFFICULTY_1", true);
    EXPECT_TRUE(meta.IsDifficultyEnabled("m", 1));
    meta.SetMedalEarned("m", "SWIFT=60", 0, false);
    meta.SetMedalEarned("m", "UNTOUCHED", 0, true);
    EXPECT_FALSE(meta.IsDifficultyEnabled("m", 1));  // only the first medal counts
    // A mission of another map than the first counts too.
    meta.SetMedalEarned("s", "LOOTER", 0, true);
    // The feature for difficulty 1 is still on from above, so the medal in the SECRETS map is all
    // that was lacking here.
    EXPECT_TRUE(meta.HasMissionMedalByIndex("s", 0, 0));
    EXPECT_TRUE(meta.IsDifficultyEnabled("s", 1));
    // The list holds one medal, so index 1 lies past its end. That, a mission no map holds and a
    // difficulty above 3 all answer false.
    EXPECT_FALSE(meta.HasMissionMedalByIndex("s", 1, 0));
    EXPECT_FALSE(meta.HasMissionMedalByIndex("nowhere", 0, 0));
    EXPECT_FALSE(meta.IsDifficultyEnabled("m", 4));
}

TEST_F(KvornMetaStateTest, FeaturesEventsCollectiblesAndPurchases) {
    // A feature nobody has mentioned counts as new; what is stored is that it has been seen.
    EXPECT_TRUE(meta.IsFeatureNew("NeverMentioned"));
    meta.SetFeatureNew("NeverMentioned", false);
    EXPECT_FALSE(meta.IsFeatureNew("NeverMentioned"));
    // Empty and null names have to be accepted by the setters without harm; nothing is read back
    // for them.
    meta.SetFeatureNew("", false);
    meta.SetFeatureEnabled(nullptr, true);
    // A flag holds for the text 1, which the setters write. Other text in an edited profile reads
    // as off.
    P()->SetValue("KVORN_FEATURES", "odd", "enabled", "yes");
    EXPECT_FALSE(meta.IsFeatureEnabled("odd"));
    meta.SetEventShown("intro", true);
    EXPECT_TRUE(meta.WasEventShown("intro"));
    meta.SetResearchAcknowledged("r", true);
    EXPECT_STREQ(V("KVORN_RESEARCH", "r", "ack"), "1");
    meta.SetResearchAcknowledged("r", false);
    EXPECT_EQ(V("KVORN_RESEARCH", "r", "ack"), nullptr);
    meta.SetCollectibleFound("c", true);
    meta.SetCollectibleAcknowledged("c", true);
    EXPECT_TRUE(meta.IsCollectibleFound("c"));
    // Found, enabled and acknowledged are separate marks: finding a collectible does not switch it
    // on.
    EXPECT_FALSE(meta.IsCollectibleEnabled("c"));
    EXPECT_TRUE(meta.IsCollectibleAcknowledged("c"));
    meta.IncrementNumHealthUpgradesPurchased();
    meta.IncrementNumHealthUpgradesPurchased();
    EXPECT_EQ(meta.GetNumHealthUpgradesPurchased(), 2);
}

// Three weapons and one ability: a loop that took its length from the other list would write
// ability nodes that do not exist. The node count of 1 catches that, where a check of a1 alone
// would pass.
TEST_F(KvornMetaStateTest, UnlockingEverythingBuysEveryAbilityOnceWithMoreWeaponsThanAbilities) {
    mtest::Write("kvorn/weapons.xml",
                 mtest::Xml("<array id=\"WEAPONS\">\n<node id=\"w1\"/>\n<node id=\"w2\"/>\n<node id=\"w3\"/>\n"
                            "</array>\n<array id=\"ABILITIES\">\n<node id=\"a1\"/>\n</array>\n"));
    mtest::AddEnhancement("e1", "BODY");
    meta.UnlockAllItems();
    EXPECT_TRUE(meta.IsWeaponPurchased("w3"));
    EXPECT_FALSE(meta.IsFeatureNew("w2"));
    EXPECT_TRUE(meta.IsAbilityPurchased("a1"));
    EXPECT_EQ(P()->GetNodeCount("KVORN_ABILITIES"), 1);
    EXPECT_TRUE(meta.IsEnhancementPurchased("e1"));
}

TEST_F(KvornMetaStateTest, EarningAllMedalsFillsEveryDifficultyOfEveryMap) {
    mtest::CopyShipped("kvorn/missions.xml");
    meta.Init();
    // Called twice, because the second call must find the medals in place and add no entry again.
    meta.EarnAllMedals();
    meta.EarnAllMedals();
    // Every mission (the hidden ones too) of three medals at each of four difficulties.
    const int missions = CountShippedMissions().all;
    // Guards the counted number, so a pattern that finds nothing in the file cannot make the
    // checks pass at zero.
    ASSERT_GE(missions, 11);
    EXPECT_EQ(meta.GetMedalCount(0), missions * 3);
    EXPECT_EQ(meta.GetTotalMedals(), missions * 3 * 4);
    // The list keeps the order of the catalogue, in which the first medal is the one that opens
    // the next difficulty.
    EXPECT_STREQ(V("KVORN_MEDALS_3", "stages/sample/s1-vault.xml", "medals"), "COLLECT_TARGETS,UNSEEN,SWIFT=90");
}

TEST_F(KvornMetaStateTest, SlotsPricesAndVisibility) {
    Shipped();
    std::string folder = MetaText::DataPath("");
    // DataPath ends with a separator, which is dropped because the path built further down adds
    // its own slash.
    folder.pop_back();
    meta.Init();
    EXPECT_EQ(meta.GetNumSlotsInGroup("CYBERWARE"), 4);
    // A list of names stands for its first entry, when reading as here and when buying a slot
    // below.
    EXPECT_EQ(meta.GetNumSlotsInGroup("CYBERWARE,SOMETHING"), 4);
    EXPECT_EQ(meta.GetNumSlotsInGroup("MISSING"), 0);
    // Three kinds of answer: a price from the catalogue, 999999 for a slot or group that does not
    // exist, and 999, checked at the end, for a slot that exists without a price.
    EXPECT_EQ(meta.GetSlotPurchaseCost("CYBERWARE", 2), 900);
    EXPECT_EQ(meta.GetSlotPurchaseCost("CYBERWARE", 4), 999999);
    EXPECT_EQ(meta.GetSlotPurchaseCost("MISSING", 0), 999999);
    // The screens show four slots, 0 to 3, for a group of any name.
    EXPECT_FALSE(KvornMetaState::IsSlotVisible("G", 4));
    EXPECT_TRUE(KvornMetaState::IsSlotVisible("G", 3));
    EXPECT_EQ(KvornMetaState::GetDefaultEnhancementCost(0), 600);
    EXPECT_EQ(KvornMetaState::GetDefaultEnhancementCost(3), 750);
    // A negative slot writes nothing, so no category node is left behind.
    meta.PurchaseEnhancementSlot("CYBERWARE", -1);
    EXPECT_EQ(P()->GetNodeCount("KVORN_ENHANCEMENT_GROUPS"), 0);
    meta.PurchaseEnhancementSlot("CYBERWARE,X", 1);
    EXPECT_TRUE(meta.IsSlotPurchased("CYBERWARE", 1));
    EXPECT_EQ(meta.FindEnhancementGroupForCategory("GUN"), "WEAPON_MODS");
    // Categories match as whole words: GU is only a part of GUN, and empty text belongs to no
    // group.
    EXPECT_EQ(meta.FindEnhancementGroupForCategory("GU"), "");
    EXPECT_EQ(meta.FindEnhancementGroupForCategory(""), "");
    // A slot without a price (the first state's databases are given back first).
    mtest::Write("kvorn/enhancement-groups.xml",
                 mtest::Xml("<array id=\"G\" categories=\"X\">\n<node id=\"s\"/>\n</array>\n"));
    DataManager::ReleaseDatabaseByPath((folder + "/kvorn/enhancement-groups.xml").c_str());
    // A second state is used because the first was initialised from the shipped groups and not
    // from the file just written.
    KvornMetaState fresh;
    fresh.Init();
    EXPECT_EQ(fresh.GetSlotPurchaseCost("G", 0), 999);
}

TEST_F(KvornMetaStateTest, EnhancementCountsAndEquippedValues) {
    Shipped();
    meta.Init();
    // After the category come the medals needed, the share of extra health and the share of extra
    // melee damage. The last value, used by stopper, brings the health down to 1.
    mtest::AddEnhancement("plating", "BODY", 0, 0.1f, 0.5f);
    mtest::AddEnhancement("mesh", "BODY", 2, 0.15f);
    mtest::AddEnhancement("stopper", "BODY", 9, 0.0f, 0.0f, 1.0f);
    mtest::AddEnhancement("scope", "GUN");
    mtest::AddEnhancement("blank", "");
    // The group is found through the category: the three BODY entries count, while scope belongs
    // to the other group and blank to none.
    EXPECT_EQ(meta.CountEnhancementsInGroup("CYBERWARE"), 3);
    meta.SetEnhancementPurchased("mesh", true);
    EXPECT_EQ(meta.CountPurchasedEnhancementsInGroup("CYBERWARE"), 1);
    EXPECT_EQ(meta.CountNewEnhancementsInGroup("CYBERWARE"), 1);  // only plating is within 0 medals
    meta.SetEnhancementAcknowledged("plating", true);
    EXPECT_EQ(meta.CountNewEnhancementsInGroup("CYBERWARE"), 0);

    EXPECT_EQ(meta.GetBaseMaxHealth(), 80);
    EXPECT_FLOAT_EQ(meta.GetMeleeDamage(), 20.0f);
    meta.SetSlotEnhancement("CYBERWARE", 0, "plating");
    meta.SetSlotEnhancement("CYBERWARE", 1, "mesh");
    meta.SetSlotEnhancement("WEAPON_MODS", 0, "scope");
    // A slot takes any id. The unknown one is listed among the four equipped but adds nothing to
    // health or damage.
    meta.SetSlotEnhancement("CYBERWARE", 2, "unknown-id");
    std::vector<std::string> equipped = meta.GetEquippedEnhancements();
    ASSERT_EQ(equipped.size(), 4u);
    // The slots of CYBERWARE come first, so the weapon mod is last although it was equipped before
    // the unknown id.
    EXPECT_EQ(equipped[3], "scope");
    // The shares are added before they are applied: 80 x (1 + 0.1 + 0.15) = 100. For melee,
    // plating alone gives 20 x 1.5 = 30.
    EXPECT_EQ(meta.GetPlayerMaxHealth(), 100);
    EXPECT_FLOAT_EQ(meta.GetPlayerMeleeDamage(), 30.0f);
    // This one wins over the bonuses of the other slots: the result is 1, not a smaller share of
    // 100.
    meta.SetSlotEnhancement("CYBERWARE", 3, "stopper");
    EXPECT_EQ(meta.GetPlayerMaxHealth(), 1);
}

// Melee research is a share of the base, 20 x (1 + 0.5) = 30, while health research adds points.
// The second health upgrade has no value of its own and counts as 1, so 80 + 20 + 1 = 101.
TEST_F(KvornMetaStateTest, ResearchRaisesMeleeDamageAndHealth) {
    mtest::Write("kvorn/research.xml",
                 mtest::Xml("<array id=\"RESEARCH\">\n<node id=\"MeleeDamage1\" parm0=\"0.5\"/>\n"
                            "<node id=\"HealthUpgrade1\" parm0=\"20\"/>\n<node id=\"HealthUpgrade2\"/>\n</array>\n"));
    meta.SetFeatureEnabled("MeleeDamage1", true);
    meta.SetFeatureEnabled("HealthUpgrade1", true);
    meta.SetFeatureEnabled("HealthUpgrade2", true);
    EXPECT_FLOAT_EQ(meta.GetMeleeDamage(), 30.0f);
    EXPECT_EQ(meta.GetBaseMaxHealth(), 101);
}

// The automatic player's regression run fights with a hundred times a player's health; its measuring
// run (AUTO_TESTING_HUMAN_PARITY) with a player's.
TEST_F(KvornMetaStateTest, TheMeasuringRunsHeroHasAPlayersHealth) {
    // The hundredfold health needs the automatic player without the feature. The last row shows
    // that the feature text changes nothing for a normal player.
    const struct {
        bool automatic;
        const char* features;
        int health;
    } rows[] = {{false, nullptr, 80},
                {true, nullptr, 8000},
                {true, "AUTO_TESTING_HUMAN_PARITY", 80},
                {false, "AUTO_TESTING_HUMAN_PARITY", 80}};
    for (const auto& row : rows) {
        AIPlayerManager::SetEnabled(row.automatic);
        VQI_SetFeatureText(VQ_FEATURES_COMMAND_LINE, row.features);
        EXPECT_EQ(meta.GetBaseMaxHealth(), row.health) << row.automatic << " " << (row.features ? row.features : "");
    }
    // Both settings belong to the process and TearDown does not touch them, so they are put back
    // here.
    AIPlayerManager::SetEnabled(false);
    VQI_SetFeatureText(VQ_FEATURES_COMMAND_LINE, nullptr);
}

// A loadout stores the slots of both groups along with the equipped weapon and ability. Selecting
// another one first saves the current slots and equipment to the loadout being left, which is how
// the changes made in loadout 1 are found in it later.
TEST_F(KvornMetaStateTest, LoadoutsSaveAndRestoreSlotsAndEquipment) {
    Shipped();
    meta.Init();
    meta.SetSlotEnhancement("CYBERWARE", 0, "plating");
    meta.SetSlotEnhancement("CYBERWARE", 1, "mesh");
    meta.SetSlotEnhancement("WEAPON_MODS", 1, "scope");
    meta.SetEquippedWeapon("weapons/pistol.xml");
    meta.SetEquippedAbility("ROCKETS");
    // Puts an old value where the current slot is empty. Saving has to remove it, or it would come
    // back when the loadout is restored.
    P()->SetValue("KVORN_LOADOUT_0", "CYBERWARE", "slot_2", "stale");
    meta.SaveLoadout();
    EXPECT_STREQ(V("KVORN_LOADOUT_0", "CYBERWARE", "slot_1"), "mesh");
    EXPECT_EQ(V("KVORN_LOADOUT_0", "CYBERWARE", "slot_2"), nullptr);  // the empty slot 2 is removed
    EXPECT_STREQ(V("KVORN_LOADOUT_0", "equipped", "equipped_weapon"), "weapons/pistol.xml");

    meta.SelectLoadout(1);  // an empty loadout empties every slot and keeps the equipment
    EXPECT_EQ(meta.GetActiveLoadoutSlot(), 1);
    EXPECT_EQ(meta.GetSlotEnhancement("CYBERWARE", 0), nullptr);
    EXPECT_EQ(meta.GetEquippedAbility(), "ROCKETS");
    // These changes are not saved by hand. The next selection stores them in loadout 1 before it
    // restores loadout 0.
    meta.SetSlotEnhancement("CYBERWARE", 2, "other");
    meta.SetEquippedAbility("DECOY");
    meta.SelectLoadout(0);
    EXPECT_STREQ(meta.GetSlotEnhancement("CYBERWARE", 1), "mesh");
    EXPECT_EQ(meta.GetSlotEnhancement("CYBERWARE", 2), nullptr);
    EXPECT_EQ(meta.GetEquippedAbility(), "ROCKETS");

    // Until now the slots held ids the catalogue did not know, which saving and restoring allow.
    // GetLoadout looks the ids up, so mesh has to be there for its entry to be found.
    mtest::AddEnhancement("mesh", "BODY");
    KvornLoadout loadout = meta.GetLoadout(1);
    // Empty slots are left out, so the id of slot 2 is the first entry here. An id without an
    // enhancement keeps its place as null, and callers must test each pointer.
    ASSERT_EQ(loadout.cyberware.size(), 1u);
    EXPECT_EQ(loadout.cyberware[0], nullptr);  // "other" names no enhancement
    EXPECT_EQ(loadout.ability, "DECOY");
    KvornLoadout zero = meta.GetLoadout(0);
    ASSERT_EQ(zero.cyberware.size(), 2u);
    ASSERT_NE(zero.cyberware[1], nullptr);
    EXPECT_STREQ(zero.cyberware[1]->GetId(), "mesh");
    ASSERT_EQ(zero.weapon_mods.size(), 1u);
}

// Covers the time before a profile is loaded. Each read gives the answer for a missing value,
// which for a feature means new, and writes must not crash.
TEST_F(KvornMetaStateTest, WithoutAProfileReadsAreMissingAndWritesDoNothing) {
    ProfileManager::ResetForTests();
    ASSERT_EQ(ProfileManager::GetActiveProfile(), nullptr);
    meta.InitNewProfile();
    meta.SetMedalEarned("m", "A", 0, true);
    EXPECT_FALSE(meta.HasMedal("m", "A", 0));
    EXPECT_EQ(meta.GetTotalMedals(), 0);
    EXPECT_TRUE(meta.IsFeatureNew("x"));
    EXPECT_EQ(meta.GetSelectedMap(), "");
}

// What a game script does: creates a profile (the listener gives it the defaults), earns two medals of
// the drill and reads back credits and medal counts; after the profiles are saved and the program
// starts again, the same values load from disk.
TEST_F(KvornMetaStateTest, AScriptMadeProfileKeepsCreditsAndMedalsAcrossARestart) {
    Shipped();
    meta.Init();
    ProgressionModule::Install(&meta);
    ProfileManager::SetListener(GetProgramProfileListener());
    // Has to run before the script below asks for the amount, as the script finds the currency
    // functions by name.
    VirtualCurrency::RegisterLuaFunctions();
    lua_State* L = LuaManager::GetMainState();
    ASSERT_NE(L, nullptr);
    // The profile is made by the script, and its 500 credits come from the listener, so this also
    // checks that the script's path tells the listener.
    luatest::Eval(L, "CreateProfileAtIndex(1)");
    EXPECT_EQ(luatest::Eval(L, "GetActiveProfileIndex()"), "1");
    meta.SetMedalEarned("stages/sample/m1-drill.xml", "SURVIVE_X_SECONDS=5", 0, true);
    meta.SetMedalEarned("stages/sample/m1-drill.xml", "SWIFT=60", 0, true);
    EXPECT_EQ(luatest::Eval(L, "VC_GetAmountOfVirtualCurrency('CREDITS')"), "500");
    EXPECT_EQ(luatest::Eval(L, "GetProfileValue('KVORN_MEDALS_0', 'stages/sample/m1-drill.xml', 'medals')"),
              "SURVIVE_X_SECONDS=5,SWIFT=60");
    EXPECT_EQ(meta.GetTotalMedals(), 2);
    luatest::Eval(L, "SaveProfiles()");
    // Detached before the reload, so that no listener can give the defaults again. The 500 credits
    // found afterwards must then come from the saved file.
    ProfileManager::SetListener(nullptr);
    ProgressionModule::Install(nullptr);

    // Drops the profiles held in memory, which stands in for ending the program; the load after it
    // has just the files to work from. The active index must survive too.
    ProfileManager::ResetForTests();
    ProfileManager::LoadAllProfiles();
    ASSERT_EQ(ProfileManager::GetActiveProfile(), ProfileManager::GetProfileAtIndex(1));
    EXPECT_EQ(VirtualCurrency::GetAmountOfVirtualCurrency("CREDITS"), 500);
    EXPECT_EQ(VirtualCurrency::GetAmountOfVirtualCurrency("LIFETIME_CREDITS"), 500);
    EXPECT_EQ(meta.GetTotalMedals(), 2);
    EXPECT_EQ(meta.GetMissionMedalCount("stages/sample/m1-drill.xml", 0), 2);
    EXPECT_TRUE(meta.HasMedal("stages/sample/m1-drill.xml", "SWIFT=60", 0));
}

// The maps are there but hold no missions, which must give zeros and not an error. A new profile
// still selects MAIN, and earning all medals finds nothing to write.
TEST_F(KvornMetaStateTest, ACatalogueWithAMapWithoutNodesGivesNoMissions) {
    mtest::Write("kvorn/missions.xml", mtest::Xml("<array id=\"MAIN\"/>\n<array id=\"SECRETS\"/>\n"));
    meta.Init();
    EXPECT_EQ(meta.GetShownMainMissions(), 0);
    EXPECT_EQ(meta.GetMaxMedals(), 0);
    meta.InitNewProfile();
    EXPECT_EQ(P()->GetNodeCount("KVORN_MISSIONS"), 0);
    EXPECT_EQ(meta.GetSelectedMap(), "MAIN");
    meta.EarnAllMedals();
    EXPECT_EQ(meta.GetTotalMedals(), 0);
    EXPECT_FALSE(meta.HasMissionMedalByIndex("m", 0, 0));
}

// Profiles are untrusted: very long lists and many nodes are answered without a crash.
TEST_F(KvornMetaStateTest, LargeProfilesAreAnswered) {
    std::string list;
    // The keys M0 to M99999 include many that begin alike, so the list tests both its length and
    // the matching of whole words.
    for (int i = 0; i < 100000; ++i) list += (i ? ",M" : "M") + std::to_string(i);
    P()->SetValue("KVORN_MEDALS_0", "m", "medals", list.c_str());
    EXPECT_EQ(meta.GetMedalCount(0), 100000);
    EXPECT_TRUE(meta.HasMedal("m", "M99999", 0));
    EXPECT_TRUE(meta.HasMedal("m", "M9999", 0));
    // Thousands of other keys begin with M5, and the count may fall by one only.
    meta.SetMedalEarned("m", "M5", 0, false);
    EXPECT_EQ(meta.GetMedalCount(0), 99999);
    // A megabyte without a comma is a single entry: it counts as one medal and does not match the
    // key A, although it is made of that letter.
    std::string megabyte(1 << 20, 'A');
    P()->SetValue("KVORN_MEDALS_1", "m", "medals", megabyte.c_str());
    EXPECT_FALSE(meta.HasMedal("m", "A", 1));
    EXPECT_EQ(meta.GetMissionMedalCount("m", 1), 1);
}

}  // namespace
