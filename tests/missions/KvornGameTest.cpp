/*
 * Runs the game rules' mission set-up against a small set of written and shipped data files, and
 * checks what comes out: loadout, modifiers, difficulty, lookups, key handling, achievements and
 * rewards. The usual path is to change the metagame state, set a mission up, then read the result
 * from the one game state the rules keep. Because that state, the hooks and the catalogues are
 * shared by the whole process, the fixture builds them in a fixed order and takes them down after
 * each test. Hooks are plain functions that append to vectors in this namespace, so the tests can
 * compare exact sequences of calls.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "../script/LuaTestSupport.h"
#include "MissionsTestSupport.h"
#include "actors/Actor.h"
#include "actors/CombatServices.h"
#include "actors/WeaponType.h"
#include "core/Threading.h"
#include "data/DataManager.h"
#include "framework/AchievementManager.h"
#include "framework/Analyst.h"
#include "framework/CombatRulesAnswers.h"
#include "framework/FrameworkScreens.h"
#include "framework/KvornGameServices.h"
#include "framework/Profile.h"
#include "framework/ProfileManager.h"
#include "framework/ProgramCalls.h"
#include "missions/KvornGame.h"
#include "missions/MissionTables.h"
#include "missions/KvornMetaState.h"
#include "missions/AnalyticsEvents.h"
#include "missions/ProgressionModule.h"
#include "player/AbilityDefinition.h"
#include "player/PlayerRules.h"
#include "player/RoleList.h"
#include "script/VirtualCurrency.h"
#include "stage/GameInterfaces.h"
#include "stage/Stage.h"
#include "stage/StageObjectPools.h"

namespace {

using luatest::LogCount;
using luatest::LogMark;

// The call hook takes a plain function, so its lines go into this shared vector. SetUp empties it,
// and a test that checks several steps clears it again between them.
std::vector<std::string> g_lines;
void RecordLine(const char* line) { g_lines.push_back(line); }

// Gives each test a data folder of its own with the game rules installed over it. Tests read
// results through the static accessors below, which reach the live state instead of a copy.
class KvornGameTest : public ::testing::Test {
protected:
    // The order matters: the folder is set first, then the files are written, then the meta state,
    // roles and collectibles load from them. A file written after its loader has run would not be
    // seen by that load.
    void SetUp() override {
        folder = mtest::Start();
        RoleList::SetDataFolder(folder.c_str());
        AbilityDefinition::SetDataFolder(folder.c_str());
        for (const char* file : {"kvorn/weapons.xml", "kvorn/enhancement-groups.xml", "kvorn/difficulty.xml",
                                 "kvorn/medals.xml", "weapons/rifle.xml"})
            mtest::CopyShipped(file);
        // The full path, since the tests equip the weapon by it and later compare it with the
        // weapon type's file name.
        rifle = folder + "/weapons/rifle.xml";
        // Alpha names no role, Beta names one the roles file holds, and Gamma one it lacks. Gamma
        // is also HIDDEN, so MAIN shows two missions out of three, a count the achievement test
        // relies on. In TRAINING one mission lends a known ability and the other an unknown one.
        mtest::Write("kvorn/missions.xml",
                     mtest::Xml("<array id=\"MAIN\">"
                                "<node id=\"stages/a.xml\" name=\"Alpha\" medals_0=\"SWIFT=60\" />"
                                "<node id=\"stages/b.xml\" name=\"Beta\" role=\"MEDIC\" />"
                                "<node id=\"stages/c.xml\" name=\"Gamma\" tags=\"HIDDEN\" role=\"GHOST\" />"
                                "</array><array id=\"SECRETS\">"
                                "<node id=\"stages/s1.xml\" name=\"Vault\" /><node id=\"stages/s2.xml\" />"
                                "</array><array id=\"TRAINING\">"
                                "<node id=\"stages/t.xml\" name=\"Training\" lend_ability=\"DASH\" />"
                                "<node id=\"stages/u.xml\" name=\"Bad loan\" lend_ability=\"FLY\" />"
                                "</array>"));
        // KVORN is the role a mission without one ends up with. MEDIC forbids enhancements, and
        // GHOST is absent, which is the case the unknown-role test needs.
        mtest::Write("roles/roles.xml",
                     mtest::Xml("<array id=\"ROLES\"><node id=\"KVORN\" actor_1=\"actors/player.xml\" />"
                                "<node id=\"MEDIC\" can_have_enhancements=\"0\" /></array>"));
        // DASH has 2 uses plus 1 for each upgrade level, so at level 1 a loadout holds 3.
        mtest::Write("abilities/abilities.xml",
                     mtest::Xml("<array id=\"ABILITIES\"><node id=\"DASH\" number_of_uses=\"2\" "
                                "additional_uses_per_upgrade_level=\"1\" level_1_activation_cost=\"5\" /></array>"));
        // STATUE names two enhancements, so a reader that stopped at the first would be caught. No
        // test here finds SHELL, which makes LESS_LIGHT the one that must stay out of the loadout.
        mtest::Write("kvorn/collectibles.xml",
                     mtest::Xml("<array id=\"COLLECTIBLES\">"
                                "<node id=\"STATUE\" enhancements=\"HEROIC_DEATH,TACTICAL_VIEW\" />"
                                "<node id=\"SHELL\" enhancements=\"LESS_LIGHT\" /></array>"));
        // Ids must be in the catalogue to count: set-up reports one it does not find, as the test
        // with NOPE shows.
        for (const char* id : {"SLOWER_ENEMY_PROJECTILES", "TOUGH_CIVILIANS", "HEROIC_DEATH", "TACTICAL_VIEW",
                               "LESS_LIGHT", "HACKING_TOOL", "ARMOR"})
            mtest::AddEnhancement(id, "BODY");
        Meta().Init();
        RoleList::Game().Load();
        KvornGame::Install();
        // The game rules read the collectibles through their catalogue, which Init loads.
        KvornGame::Get().collectibles.Load();
        // A mobile device slows enemy projectiles by a further factor, so the flag is fixed here
        // and the factor does not depend on an earlier test.
        Game().mobile = false;
        g_lines.clear();
    }
    // Undoes what SetUp and the tests set for the whole process, so that the next test starts
    // without their hooks, sinks and modifiers. The hooks go first, so the steps after them no
    // longer reach the recorders.
    void TearDown() override {
        FrameworkScreens::SetCallHook(nullptr);
        ProgramCalls::SetRecording(nullptr, nullptr);
        KvornGame::SetAchievementSink(nullptr);
        KvornGame::SetSoundSink(nullptr);
        KvornGame::Uninstall();
        LoadoutModifiers::Clear();
        RoleList::Game().Clear();
        RoleList::SetDataFolder("");
        AbilityDefinition::SetDataFolder("");
        CindervaleGameServices::Reset();
        mtest::Finish();
    }
    // These return references into the live state, so a test can call them again after each set-up
    // and see the new values without fetching anything anew.
    static KvornMetaState& Meta() { return ProgressionModule::GetMetaState(); }
    static KvornGameState& Game() { return KvornGame::Get(); }
    static const PlayerLoadout& Loadout() { return KvornGame::Get().loadout; }
    // Covers missions of the MAIN map; tests of other maps call SetupMission directly. The order
    // of arguments differs: here the extra enhancements come before the difficulty, in
    // SetupMission after it.
    static void Setup(const char* mission, const char* extra = nullptr, const char* difficulty = "DIFFICULTY_0") {
        KvornGame::SetupMission("MAIN", mission, difficulty, extra);
    }
    // Compares whole ids and ignores their order, for tests where the position in the list is not
    // the point.
    static bool Has(const std::vector<std::string>& list, const char* id) {
        for (const std::string& entry : list)
            if (entry == id) return true;
        return false;
    }
    std::string folder;
    std::string rifle;  // a weapon file of the test's data
};

// The profile stays the same between the two set-ups, so the missing weapon and ability come from
// Beta's role alone. The weapon stays null here: the fallback to the ion rifle, which applies when
// nothing is equipped, does not fill in for a mission with its own role.
TEST_F(KvornGameTest, AMissionsRoleTakesAwayTheEquippedWeaponAndAbility) {
    Meta().SetEquippedWeapon(rifle.c_str());
    Meta().SetEquippedAbility("DASH");
    Meta().SetFeatureEnabled("Abilities", true);
    Setup("stages/a.xml");
    ASSERT_NE(Loadout().weapon_type, nullptr);
    EXPECT_EQ(Loadout().weapon_type->fileName.Get(), rifle);
    EXPECT_EQ(Loadout().ability_id, "DASH");
    EXPECT_EQ(Loadout().role_id, "KVORN");
    EXPECT_EQ(Loadout().role, RoleList::Game().FindRole("KVORN"));
    Setup("stages/b.xml");
    EXPECT_EQ(Loadout().weapon_type, nullptr);
    EXPECT_EQ(Loadout().ability_id, "");
    EXPECT_EQ(Loadout().role_id, "MEDIC");
    EXPECT_EQ(Loadout().role, RoleList::Game().FindRole("MEDIC"));
}

// The feature is a gate in front of the equipped ability. Turning it on later brings DASH back
// without equipping it again, because the profile kept the choice.
TEST_F(KvornGameTest, WithoutTheAbilitiesFeatureTheLoadoutHasNoAbility) {
    Meta().SetEquippedAbility("DASH");
    Meta().SetFeatureEnabled("Abilities", false);
    Setup("stages/a.xml");
    EXPECT_EQ(Loadout().ability_id, "");
    EXPECT_EQ(Loadout().ability_icon, nullptr);
    Meta().SetFeatureEnabled("Abilities", true);
    Meta().IncrementAbilityUpgradeLevel("DASH");
    Meta().IncrementAbilityUpgradeLevel("DASH");
    // The level is read back instead of being taken as 2, so the check holds whatever level the
    // two increments lead to. At level 2 it would expect 2 + 2 = 4 uses.
    int level = Meta().GetAbilityUpgradeLevel("DASH");
    Setup("stages/a.xml");
    EXPECT_EQ(Loadout().ability_id, "DASH");
    EXPECT_EQ(Loadout().special_uses, 2 + level);
}

// A lent ability wins over a switched-off feature and over another equipped ability. It comes with
// 2 uses, the plain number of an ability without upgrades. The last row sets up a mission without
// a loan, which shows that the lent DASH does not stay behind in the loadout.
TEST_F(KvornGameTest, AMissionLendsItsAbilityWhateverTheProfileHas) {
    struct Row {
        const char* mission;
        bool feature;
        const char* equipped;
        const char* ability;
        int uses;
        const char* map;
    } rows[] = {{"stages/t.xml", false, "", "DASH", 2, "TRAINING"},
                {"stages/t.xml", true, "OTHER", "DASH", 2, "TRAINING"},
                {"stages/a.xml", false, "", "", 0, "MAIN"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mission);
        Meta().SetFeatureEnabled("Abilities", row.feature);
        Meta().SetEquippedAbility(row.equipped);
        KvornGame::SetupMission(row.map, row.mission, "DIFFICULTY_0", nullptr);
        EXPECT_EQ(Loadout().ability_id, row.ability);
        EXPECT_EQ(Loadout().special_uses, row.uses);
    }
    // Counting starts here, so the loop's set-ups cannot add to the number of reports for FLY.
    LogMark();
    KvornGame::SetupMission("TRAINING", "stages/u.xml", "DIFFICULTY_0", nullptr);
    EXPECT_EQ(LogCount("The loadout's ability 'FLY' is not in abilities/abilities.xml."), 1);
}

// The answers object is fetched once and asked again after each set-up. Its values change with the
// mission's difficulty, so it must read the current state at each question and not keep what it
// saw first.
TEST_F(KvornGameTest, TheCombatAnswersAreTheMissionsDifficultyAndTheMetagamesValues) {
    const CombatRulesAnswers* answers = GetCombatRulesAnswers();
    ASSERT_NE(answers, nullptr);
    Meta().SetEquippedAbility("DASH");
    Meta().SetFeatureEnabled("Abilities", true);
    Meta().IncrementAbilityUpgradeLevel("DASH");
    Setup("stages/a.xml", nullptr, "DIFFICULTY_3");
    // Held by value, so these checks all look at the multipliers of one set-up.
    const DifficultyMultipliers hard = answers->GetDifficultyMultipliers();
    EXPECT_FLOAT_EQ(hard.enemy_max_health, 3.0f);
    EXPECT_FLOAT_EQ(hard.enemy_damage, 1.4f);
    EXPECT_FLOAT_EQ(hard.enemy_melee_damage, 1.4f);
    EXPECT_FLOAT_EQ(hard.enemy_speed, 1.0f);
    EXPECT_FLOAT_EQ(hard.credit_drop, 2.0f);
    // Normal: the shipped file eases enemy damage and fire rate for a new player.
    Setup("stages/a.xml", nullptr, "DIFFICULTY_0");
    EXPECT_FLOAT_EQ(answers->GetDifficultyMultipliers().enemy_damage, 0.3f);
    EXPECT_FLOAT_EQ(answers->GetDifficultyMultipliers().enemy_fire_rate, 0.8f);
    EXPECT_FLOAT_EQ(answers->GetDifficultyMultipliers().game_speed, 1.0f);
    // Back to the harder difficulty. The checks that follow compare the answers with the loadout
    // and the meta state, not with fixed numbers, so they hold for other data too.
    Setup("stages/a.xml", nullptr, "DIFFICULTY_3");
    EXPECT_FLOAT_EQ(answers->GetBaseSpecialUses(), (float)Loadout().special_uses);
    EXPECT_GT(answers->GetBaseSpecialUses(), 0.0f);
    EXPECT_FLOAT_EQ(answers->GetPlayersBaseHealth(), (float)Meta().GetBaseMaxHealth());
    EXPECT_FLOAT_EQ(answers->GetMeleeDamage(), Meta().GetMeleeDamage());
    EXPECT_EQ(answers->GetAbilityUpgradeLevel("DASH"), Meta().GetAbilityUpgradeLevel("DASH"));
    EXPECT_EQ(answers->GetAbilityMaxUpgradeLevel("DASH"), Meta().GetAbilityMaxUpgradeLevel("DASH"));
    Setup("stages/a.xml");
    EXPECT_FLOAT_EQ(answers->GetDifficultyMultipliers().enemy_max_health, 0.75f);
    // The mission tables install them, as the game's wiring does; the rules' own set-up does not.
    EXPECT_EQ(answers, MissionTables::CombatAnswers());
    // Shows that removing the rules leaves the combat answers in place. Install is called again
    // afterwards so that TearDown's own Uninstall meets installed rules.
    KvornGame::Uninstall();
    EXPECT_EQ(GetCombatRulesAnswers(), answers);
    KvornGame::Install();
}

// The role's ban covers all three sources of enhancements: the slots, the mission's extra list and
// the collectibles. The first set-up shows that each source works, so the empty list of the second
// is not due to missing input.
TEST_F(KvornGameTest, ARoleWithoutEnhancementsDropsEquippedExtraAndCollectibleOnes) {
    Meta().SetSlotEnhancement("CYBERWARE", 0, "ARMOR");
    Meta().SetCollectibleFound("STATUE", true);
    Meta().SetCollectibleEnabled("STATUE", true);
    Setup("stages/a.xml", "TOUGH_CIVILIANS");
    // The comparison fixes the order as well: first the equipped slot, then the extra list, then
    // STATUE's two in the order its node gives them.
    EXPECT_EQ(Loadout().enhancements,
              (std::vector<std::string>{"ARMOR", "TOUGH_CIVILIANS", "HEROIC_DEATH", "TACTICAL_VIEW"}));
    // The same profile and extras as before; only the mission's role differs. The modifiers
    // checked below must be off too, as they follow from the final list.
    Setup("stages/b.xml", "TOUGH_CIVILIANS");
    EXPECT_TRUE(Loadout().enhancements.empty());
    EXPECT_FALSE(Game().modifiers.tough_civilians);
    EXPECT_FALSE(Game().modifiers.heroic_death);
}

// A collectible needs both flags, and neither alone is enough. The case that expects true runs
// first, so the later ones also show that its modifiers are cleared by the next set-up. Each
// result is checked in the loadout, in the game's modifiers and in LoadoutModifiers, which have to
// agree.
TEST_F(KvornGameTest, AFoundAndEnabledCollectibleAddsEveryEnhancementItNames) {
    struct Case {
        bool found, enabled;
        bool expected;
    } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
    for (const Case& c : cases) {
        Meta().SetCollectibleFound("STATUE", c.found);
        Meta().SetCollectibleEnabled("STATUE", c.enabled);
        Setup("stages/a.xml");
        SCOPED_TRACE(std::to_string(c.found) + std::to_string(c.enabled));
        EXPECT_EQ(Has(Loadout().enhancements, "HEROIC_DEATH"), c.expected);
        EXPECT_EQ(Has(Loadout().enhancements, "TACTICAL_VIEW"), c.expected);
        EXPECT_EQ(Game().modifiers.heroic_death, c.expected);
        EXPECT_EQ(Game().modifiers.tactical_view, c.expected);
        EXPECT_EQ(LoadoutModifiers::IsOn("TACTICAL_VIEW"), c.expected);
        EXPECT_FALSE(Has(Loadout().enhancements, "LESS_LIGHT"));  // SHELL is not found
    }
}

TEST_F(KvornGameTest, SlowerProjectilesOnAMobileDeviceGiveTheProductOfBothFactors) {
    struct Case {
        bool mobile;
        const char* extra;
        float factor;
    } cases[] = {{true, "SLOWER_ENEMY_PROJECTILES", 0.595f},
                 {false, "SLOWER_ENEMY_PROJECTILES", 0.7f},
                 {true, nullptr, 0.85f},
                 {false, ",,", 1.0f}};
    for (const Case& c : cases) {
        Game().mobile = c.mobile;
        Setup("stages/a.xml", c.extra);
        // A tolerance is used because the product of two floats need not equal the literal 0.595
        // bit for bit.
        EXPECT_NEAR(Game().modifiers.enemy_projectile_speed_factor, c.factor, 1e-6f)
            << c.mobile << " " << (c.extra ? c.extra : "(none)");
    }
}

// The second set-up has no extras and must switch off everything the first switched on.
// TOUGH_CIVILIANS shows in two places, the game's modifiers and LoadoutModifiers, while
// HACKING_TOOL is a flag of the loadout itself.
TEST_F(KvornGameTest, AModifierHoldsOnlyForTheMissionWhoseLoadoutHoldsIt) {
    Setup("stages/a.xml", "TOUGH_CIVILIANS,HACKING_TOOL");
    EXPECT_TRUE(Game().modifiers.tough_civilians);
    EXPECT_TRUE(LoadoutModifiers::IsOn("TOUGH_CIVILIANS"));
    EXPECT_TRUE(Loadout().hacking_tool);
    Setup("stages/a.xml");
    EXPECT_FALSE(Game().modifiers.tough_civilians);
    EXPECT_FALSE(LoadoutModifiers::IsOn("TOUGH_CIVILIANS"));
    EXPECT_FALSE(Loadout().hacking_tool);
}

TEST_F(KvornGameTest, NothingEquippedFallsBackToTheIonRifle) {
    Setup("stages/a.xml");
    ASSERT_NE(Loadout().weapon_type, nullptr);
    EXPECT_STREQ(Loadout().weapon_type->fileName.Get(), "weapons/assault_rifle-ion.xml");
}

// A path the data does not hold is replaced by the default weapon and reported, so a profile that
// names a removed weapon still starts a mission armed.
TEST_F(KvornGameTest, AnEquippedWeaponTheDataLacksGivesTheIonRifle) {
    Meta().SetEquippedWeapon("weapons/removed-mod-gun.xml");
    LogMark();
    Setup("stages/a.xml");
    ASSERT_NE(Loadout().weapon_type, nullptr);
    EXPECT_STREQ(Loadout().weapon_type->fileName.Get(), "weapons/assault_rifle-ion.xml");
    EXPECT_EQ(
        LogCount("The equipped weapon 'weapons/removed-mod-gun.xml' is not a weapon of the data; the loadout takes "
                 "'weapons/assault_rifle-ion.xml'."),
        1);
    EXPECT_EQ(LogCount("removed-mod-gun.xml' doesn't have array WEAPON"), 0);  // no stray weapon type made
    Meta().SetEquippedWeapon("http://127.0.0.1:9/gun.xml");                    // never fetched
    Setup("stages/a.xml");
    EXPECT_STREQ(Loadout().weapon_type->fileName.Get(), "weapons/assault_rifle-ion.xml");
    // The log mark was not moved, but the path is part of the searched text, so each missing
    // weapon is counted on its own.
    EXPECT_EQ(LogCount("The equipped weapon 'http://127.0.0.1:9/gun.xml' is not a weapon of the data"), 1);
}

// Unknown names must not stop a set-up. The role's id is kept in the loadout although no role
// object was found, so code that uses the role has to test the pointer and not the id.
TEST_F(KvornGameTest, UnknownRolesAbilitiesAndEnhancementsAreReportedAndSkipped) {
    LogMark();
    Meta().SetEquippedAbility("NO_SUCH_ABILITY");
    Meta().SetFeatureEnabled("Abilities", true);
    // The list holds an unknown id, an empty entry and a known id. The last must still take
    // effect, and the empty entry is not expected to be reported.
    KvornGame::SetupMission("MAIN", "stages/c.xml", "DIFFICULTY_0", "NOPE,,TOUGH_CIVILIANS");
    EXPECT_EQ(Loadout().role, nullptr);
    EXPECT_EQ(Loadout().role_id, "GHOST");
    EXPECT_EQ(LogCount("Mission 'stages/c.xml' names the role 'GHOST', which roles/roles.xml does not hold."), 1);
    EXPECT_EQ(LogCount("The loadout's enhancement 'NOPE' is not in the enhancement catalogue."), 1);
    EXPECT_TRUE(Game().modifiers.tough_civilians);
    // This mission names no role, so the equipped ability is looked up. The mark covers both
    // set-ups, so a count of 1 means that just one of them reported the ability.
    Setup("stages/a.xml");
    EXPECT_EQ(LogCount("The loadout's ability 'NO_SUCH_ABILITY' is not in abilities/abilities.xml."), 1);
    EXPECT_EQ(Loadout().special_uses, 0);
}

// Known names give their number, and everything else, null included, falls back to 0. Valid names
// stand before and after the bad ones, so the index is seen to fall back and to rise again.
TEST_F(KvornGameTest, DifficultyNamesGiveTheirIndexAndAnythingElseZero) {
    struct Case {
        const char* name;
        int index;
    } cases[] = {{"DIFFICULTY_2", 2}, {"X", 0},           {"", 0}, {"DIFFICULTY_99", 0}, {nullptr, 0},
                 {"DIFFICULTY_3", 3}, {"DIFFICULTY_1", 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(KvornGame::DifficultyIndex(c.name), c.index) << (c.name ? c.name : "(null)");
        KvornGame::SetupMission("MAIN", "stages/a.xml", c.name, nullptr);
        EXPECT_EQ(Game().mission.difficulty.index, c.index) << (c.name ? c.name : "(null)");
        EXPECT_EQ(GetCurrentDifficulty(), c.index);
        // The name is stored as it was given even where the index fell back: DIFFICULTY_99 keeps
        // its text while its index is 0. Null is stored as empty text.
        EXPECT_EQ(Game().difficulty_name, c.name ? c.name : "");
    }
}

// The editor path takes its mission from the current stage's file name and searches the maps for
// it. A stage found in a map gets that map, any other gets EDITOR_TEST. Unlike SetupMission, which
// stores the raw text, this path stores DIFFICULTY_0 for the name D and for null.
TEST_F(KvornGameTest, AnEditorTestOfAStageInNoMapIsAnEditorTestMission) {
    StageObjectPools::Init();
    Stage::Construct();
    struct Case {
        const char* stage;
        const char* difficulty;
        const char* map;
        const char* stored;
    } cases[] = {{"stages/custom.xml", "D", "EDITOR_TEST", "DIFFICULTY_0"},
                 {"stages/custom.xml", nullptr, "EDITOR_TEST", "DIFFICULTY_0"},
                 {"stages/s2.xml", "DIFFICULTY_1", "SECRETS", "DIFFICULTY_1"},
                 {"stages/b.xml", "DIFFICULTY_3", "MAIN", "DIFFICULTY_3"}};
    for (const Case& c : cases) {
        // The stage's file name is the input here; no level is loaded for it.
        Stage::Get()->file_name.Set(c.stage);
        KvornGame::SetupEditorTestMission(c.difficulty);
        EXPECT_EQ(Game().map_id, c.map) << c.stage;
        EXPECT_EQ(Game().mission_id, c.stage);
        EXPECT_EQ(Game().difficulty_name, c.stored);
    }
    // Taken down in the reverse order of the set-up: the stage goes before the pools that were
    // there when it was built.
    Stage::Destroy();
    StageObjectPools::Free();
}

// A restart works from the stored map, mission, difficulty and extras, not from the current
// modifiers.
TEST_F(KvornGameTest, ARestartSetsTheStoredMissionUpAgain) {
    KvornGame::SetupMission("SECRETS", "stages/s1.xml", "DIFFICULTY_2", "TOUGH_CIVILIANS");
    // Spoils a result of the set-up by hand. If the restart kept the old modifiers, the check
    // below would find this one still off.
    Game().modifiers.tough_civilians = false;
    Game().mission_statistics.creditsCollected = 7;
    KvornGame::RestartMission();  // the stage's entry
    EXPECT_EQ(Game().map_id, "SECRETS");
    EXPECT_EQ(Game().mission.difficulty.index, 2);
    EXPECT_TRUE(Game().modifiers.tough_civilians);
    EXPECT_STREQ(KvornGame::GetMissionLevel(), "stages/s1.xml");
    EXPECT_STREQ(KvornGame::GetCurrentMissionId(), "stages/s1.xml");
    // The player rules hand out the address of the live loadout, so whoever holds the pointer sees
    // the next set-up's values in place.
    EXPECT_EQ(PlayerRulesAccess::Get()->GetPlayerLoadout(), &Game().loadout);
    EXPECT_FLOAT_EQ(PlayerRulesAccess::Get()->GetBaseMaxHealth(), (float)Meta().GetBaseMaxHealth());
    // Stores other parameters and leaves the set-up to the restart that follows. The extras are
    // replaced along with the rest, so the first mission's modifier is gone afterwards.
    KvornGame::SetMissionParameters("MAIN", "stages/a.xml", "DIFFICULTY_1", "");
    KvornGame::RestartMission();
    EXPECT_EQ(Game().mission.difficulty.index, 1);
    EXPECT_FALSE(Game().modifiers.tough_civilians);
}

// The colour markup surrounds just the difficulty's word and is set back before the word Medals.
// Indexes 0 to 3 have titles of their own. Outside that range, as with 4 and -1, the word is left
// out and the space before Medals remains.
TEST_F(KvornGameTest, TheHelpersFormatCountsAndTitles) {
    EXPECT_EQ(KvornGame::FormatMedalCount(3), "3|img src='kvorn/medal-gfx/medal.png' shader='shaders/ui-icon.xml'|");
    struct Case {
        int difficulty;
        const char* title;
    } cases[] = {{0, "Medals"},
                 {1, "Hardcore Medals"},
                 {2, "|#ff0000|Grim|#ffffff| Medals"},
                 {3, "|#ff0000||shader='shaders/ui-text.xml'|Nightmare|shader='NULL'||#ffffff| Medals"},
                 {4, " Medals"},
                 {-1, " Medals"}};
    for (const Case& c : cases)
        EXPECT_STREQ(KvornGame::GetDifficultyMedalsTitle(c.difficulty).Get(), c.title) << c.difficulty;
    KvornGame::SetupMission("MAIN", "stages/a.xml", "DIFFICULTY_2", nullptr);
    // The version without an argument uses the mission that is set up, here at difficulty 2.
    EXPECT_STREQ(KvornGame::GetCurrentDifficultyMedalsTitle().Get(), "|#ff0000|Grim|#ffffff| Medals");
    EXPECT_STREQ(KvornGame::GetCurrentMissionName(), "Alpha");
}

// An index counts from 0 within the map that holds the stage, so s1 is 0 although three MAIN
// missions stand before it in the file. Unknown, empty and null stages give no map and -1, which
// callers must test before using the index.
TEST_F(KvornGameTest, MissionLookupsCountWithinTheMapThatHoldsTheStage) {
    struct Case {
        const char* stage;
        const char* map;
        int index;
    } cases[] = {{"stages/b.xml", "MAIN", 1},
                 {"stages/s2.xml", "SECRETS", 1},
                 {"stages/s1.xml", "SECRETS", 0},
                 {"stages/none.xml", "", -1},
                 {"", "", -1},
                 {nullptr, "", -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(KvornGame::FindMapForStage(c.stage), c.map) << (c.stage ? c.stage : "(null)");
        EXPECT_EQ(KvornGame::FindMissionIndex(c.stage), c.index);
        EXPECT_EQ(KvornGame::GetMissionIndex(c.stage), c.index);  // the stage's entry
    }
    // No mission was set up in this test, and the names come from MAIN. Its last index is 2, so 3
    // is the first one past the end and gives empty text, as -1 does.
    EXPECT_EQ(KvornGame::GetMissionName(1), "stages/b.xml");
    EXPECT_EQ(KvornGame::GetMissionName(3), "");
    EXPECT_EQ(KvornGame::GetMissionName(-1), "");
}

// The steps build on one actor, from no name at all, to a name, to a name and a name id. A null
// actor gives empty text.
TEST_F(KvornGameTest, AnActorsDisplayNameIsItsMappedNameIdElseItsName) {
    Actor actor;
    EXPECT_STREQ(KvornGame::GetActorDisplayName(&actor).Get(), "");  // the stage's entry
    actor.key_values->SetString("name", "Bob");
    EXPECT_STREQ(KvornGame::GetActorDisplayName(&actor).Get(), "Bob");
    actor.key_values->SetString("name_id", "ENEMY_BOSS");  // no mapped text: the id wins, with nothing
    EXPECT_STREQ(KvornGame::GetActorDisplayName(&actor).Get(), "");
    EXPECT_STREQ(KvornGame::GetActorDisplayName(nullptr).Get(), "");
}

// The rules own a trail once it is stored, which is why this test deletes neither. After the
// second call, first points to freed memory and must not be read again.
TEST_F(KvornGameTest, StoringASecondGhostForAMissionFreesTheFirst) {
    GhostTrail* first = new GhostTrail();
    first->samples.push_back({0.0f, 1.0f, 2.0f});
    GhostTrail* second = new GhostTrail();
    KvornGame::SetMissionGhost("stages/a.xml", first);
    EXPECT_EQ(KvornGame::GetMissionGhost("stages/a.xml"), first);
    KvornGame::SetMissionGhost("stages/a.xml", second);  // the first is freed (the leak check sees it)
    EXPECT_EQ(KvornGame::GetMissionGhost("stages/a.xml"), second);
    EXPECT_EQ(KvornGame::GetMissionGhost("stages/b.xml"), nullptr);
    EXPECT_EQ(KvornGame::GetMissionGhost(nullptr), nullptr);
    // Storing the pointer that is already there must not free it, or the next lookup would return
    // a dead trail. The map still holds one entry, since the mission is the key.
    KvornGame::SetMissionGhost("stages/a.xml", second);  // the same trail again stays
    EXPECT_EQ(KvornGame::GetMissionGhost("stages/a.xml"), second);
    EXPECT_EQ(Game().ghosts.size(), 1u);
}

// SetUp does not empty this vector, so a test that records sounds has to clear it first.
std::vector<std::string> g_sounds;
void RecordSound(const char* name) { g_sounds.push_back(name); }

// The event starts out zeroed, so the fields other than the type and the code have a known value
// when the handler reads them.
vq_event_t Key(int type, int code) {
    vq_event_t event{};
    event.type = type;
    event.small.i = code;
    return event;
}

// Slots count from 0, so the key '2' selects slot 1. The five screens are told in a fixed order,
// and the sound is played once for the whole change.
TEST_F(KvornGameTest, KeyTwoSelectsTheSecondLoadoutAndNotifiesTheScreens) {
    FrameworkScreens::SetCallHook(RecordLine);
    KvornGame::SetSoundSink(RecordSound);
    g_sounds.clear();
    vq_event_t two = Key(VQ_EVENT_KEY_DOWN, '2');
    KvornGame::OnLoadoutKey(&two);
    EXPECT_EQ(Meta().GetActiveLoadoutSlot(), 1);
    EXPECT_EQ(
        g_lines,
        (std::vector<std::string>{
            "Message KvornMetagame LoadoutChanged=", "Message KvornSelectEnhancementsGridCyberware LoadoutChanged=",
            "Message KvornSelectEnhancementsGridWeaponMods LoadoutChanged=",
            "Message KvornSelectSpecial LoadoutChanged=", "Message KvornSelectFiremode LoadoutChanged="}));
    EXPECT_EQ(g_sounds, (std::vector<std::string>{"sfx/weapon_loot_level_upgrade"}));

    // Three inputs that must do nothing: a loadout key being released, a digit without a loadout,
    // and null. The slot staying at 1 shows that the released '3' did not select anything.
    g_lines.clear();
    vq_event_t up = Key(VQ_EVENT_KEY_UP, '3');
    vq_event_t four = Key(VQ_EVENT_KEY_DOWN, '4');
    KvornGame::OnLoadoutKey(&up);
    KvornGame::OnLoadoutKey(&four);
    KvornGame::OnLoadoutKey(nullptr);
    EXPECT_TRUE(g_lines.empty());
    EXPECT_EQ(Meta().GetActiveLoadoutSlot(), 1);
}

// With the loadouts screen already on the stack, a second press must not push it again.
TEST_F(KvornGameTest, SpaceOpensTheLoadoutsUnlessTheyAreStacked) {
    std::vector<std::string> calls;
    ProgramFakes fakes;
    ProgramCalls::SetRecording(&calls, &fakes);
    FrameworkScreens::SetCallHook(RecordLine);
    // Both codes have to behave alike, so the whole sequence runs for each.
    for (int code : {32, 892}) {
        g_lines.clear();
        // The faked stack is what the handler sees as the open screens: first without the
        // loadouts, below with them on top.
        fakes.stack = {"KvornMetagame"};
        vq_event_t key = Key(VQ_EVENT_KEY_DOWN, code);
        KvornGame::OnLoadoutKey(&key);
        EXPECT_EQ(g_lines, (std::vector<std::string>{"PushScreen KvornLoadouts 0"})) << code;
        g_lines.clear();
        fakes.stack = {"KvornMetagame", "KvornLoadouts"};
        KvornGame::OnLoadoutKey(&key);
        EXPECT_TRUE(g_lines.empty()) << code;
    }
}

// The order is part of the check: the popup gets its contents before it is pushed, so it does not
// appear with the texts of an earlier one. Null buttons become a single OK, and the final true is
// sent as 1.
TEST_F(KvornGameTest, ThePopupShortcutSendsItsFourMessagesThenPushes) {
    FrameworkScreens::SetCallHook(RecordLine);
    KvornGame::ShowPopup("Title", "Text", nullptr, true);
    EXPECT_EQ(g_lines, (std::vector<std::string>{"Message KvornPopup title=Title", "Message KvornPopup text=Text",
                                                 "Message KvornPopup buttons=OK",
                                                 "Message KvornPopup allow_back_action=1", "PushScreen KvornPopup 0"}));
}

// Not emptied by SetUp; the test clears it before each step it checks.
std::vector<std::string> g_achievements;
void RecordAchievement(const char* id) { g_achievements.push_back(id); }

// Two shown missions at three medals each make 6 the number needed. It is a total for the
// difficulty: five medals on one mission and one on the other are enough.
TEST_F(KvornGameTest, DifficultyAchievementsNeedThreeMedalsForEveryShownMission) {
    KvornGame::SetAchievementSink(RecordAchievement);
    ASSERT_EQ(Meta().GetShownMainMissions(), 2);
    const char* keys[] = {"K1", "K2", "K3", "K4", "K5", "K6"};
    // Five medals, one short of the six. The vector is cleared afterwards, so what follows comes
    // from the check alone.
    for (int i = 0; i < 5; ++i) Meta().SetMedalEarned("stages/a.xml", keys[i], 0, true);
    g_achievements.clear();
    KvornGame::CheckDifficultyAchievements();
    EXPECT_TRUE(g_achievements.empty());
    Meta().SetMedalEarned("stages/b.xml", keys[5], 0, true);
    ASSERT_EQ(Meta().GetMedalCount(0), 6);
    KvornGame::CheckDifficultyAchievements();
    EXPECT_EQ(g_achievements, (std::vector<std::string>{"DIFFICULTY_NORMAL"}));

    g_achievements.clear();
    // 49 is the last value below the limit of 50. The medals are taken away first, because with
    // them the check would report the difficulty again and hide which achievement the statistic
    // brings.
    ProfileManager::GetActiveProfile()->SetStatistic("civilians_rescued", 49);
    for (int i = 0; i < 6; ++i) Meta().SetMedalEarned("stages/a.xml", keys[i], 0, false);
    Meta().SetMedalEarned("stages/b.xml", keys[5], 0, false);
    KvornGame::CheckDifficultyAchievements();
    EXPECT_TRUE(g_achievements.empty());
    ProfileManager::GetActiveProfile()->SetStatistic("civilians_rescued", 50);
    KvornGame::CheckDifficultyAchievements();
    EXPECT_EQ(g_achievements, (std::vector<std::string>{"SAVIOR"}));
}

// Rewards are paid once for each run, and a set-up starts a new run. Several ways out of a mission
// can ask for them, so the guard belongs to the run and not to the caller.
TEST_F(KvornGameTest, ARunsRewardsAreAddedOnce) {
    Setup("stages/a.xml");
    // The balances are read first, so the checks compare differences and do not depend on what the
    // profile started with.
    int32_t before = VirtualCurrency::GetAmountOfVirtualCurrency("CREDITS");
    int32_t lifetime = VirtualCurrency::GetAmountOfVirtualCurrency("LIFETIME_CREDITS");
    CindervaleGameServices::GetLevelStatistics()->creditsCollected = 25;
    LogMark();
    KvornGame::CollectLevelRewards();  // the pause menu's exit
    KvornGame::CollectLevelRewards();  // and a jump_to_mission trigger in the same run
    EXPECT_EQ(VirtualCurrency::GetAmountOfVirtualCurrency("CREDITS"), before + 25);
    EXPECT_EQ(VirtualCurrency::GetAmountOfVirtualCurrency("LIFETIME_CREDITS"), lifetime + 25);
    EXPECT_EQ(Game().mission_statistics.creditsCollected, 25);
    EXPECT_EQ(LogCount("The rewards of mission 'stages/a.xml' were already collected in this run."), 1);

    Setup("stages/a.xml");              // a new run
    // Marking pays nothing itself but closes the run, so the call after it leaves the balance as
    // it was.
    KvornGame::MarkRewardsCollected();  // the mission-over screen awarded it on its own path
    KvornGame::CollectLevelRewards();
    EXPECT_EQ(VirtualCurrency::GetAmountOfVirtualCurrency("CREDITS"), before + 25);

    Setup("stages/a.xml");
    // A negative count must not take credits away, so the balance stays at before + 25.
    CindervaleGameServices::GetLevelStatistics()->creditsCollected = -5;  // never below what was there
    KvornGame::CollectLevelRewards();
    EXPECT_EQ(VirtualCurrency::GetAmountOfVirtualCurrency("CREDITS"), before + 25);
}

// Counts how often the feed is asked to load; the one test that uses it sets it back to 0 first.
int g_feedLoads = 0;
void CountFeedLoad() { ++g_feedLoads; }
// These fill the other places of the sink table, so a call made through it while Init runs finds a
// function and has no effect.
void IgnoreFeedAdd(int, const char*, bool, float) {}
void IgnoreFeedExtend(float) {}
void IgnoreFeedClear() {}
bool IgnoreFeedDraw(UIComp*) { return false; }

// Init relies on the progression the start-up has already initialised. It picks the first mission
// of MAIN at the lowest difficulty, so the rules have a valid mission before a player chooses one.
TEST_F(KvornGameTest, InitSetsTheFirstMissionUpWithoutInitialisingTheProgressionAgain) {
    ProgramCalls::StartProgression();  // the program's start-up did this
    Meta().Init();
    const MissionFeed::Sink feed = {CountFeedLoad, IgnoreFeedAdd, IgnoreFeedExtend, IgnoreFeedClear, IgnoreFeedDraw};
    MissionFeed::SetSink(&feed);
    g_feedLoads = 0;
    // Set after the meta state's own Init, whose message would otherwise be counted and look like
    // a second initialisation.
    LogMark();
    KvornGame::Init();
    // The sink is a local of this test, so it is detached as soon as Init returns and before a
    // failing check could leave the test early.
    MissionFeed::SetSink(nullptr);
    EXPECT_EQ(g_feedLoads, 1) << "the HUD's notification feed is loaded with the game";
    EXPECT_EQ(LogCount("the notification feed"), 0);
    EXPECT_EQ(LogCount("Initialized KVORN meta state"), 0);
    EXPECT_TRUE(Game().initialised);
    EXPECT_EQ(Game().map_id, "MAIN");
    EXPECT_EQ(Game().mission_id, "stages/a.xml");
    EXPECT_EQ(Game().difficulty_name, "DIFFICULTY_0");
    // One update and one draw run before the log is searched, so a report from any of the three
    // steps would be found.
    KvornGame::Update(0.1f);
    KvornGame::Draw();
    EXPECT_EQ(LogCount("the speech queue"), 0) << "the game rules load, update and draw their speech queue";
    // A count of 1 means that Init set up a single mission. The line also shows the defaults
    // meeting: the fallback weapon, no ability and the common role.
    EXPECT_EQ(LogCount("Mission 'stages/a.xml' of map 'MAIN' set up at difficulty 0: weapon "
                       "'weapons/assault_rifle-ion.xml', ability '', role 'KVORN'."),
              1);
}

// The loader runs Init while the main thread's frame holds the engine lock and edits the profile:
// Init's profile steps wait for the lock (a ThreadSanitizer build checks the hand-over).
TEST_F(KvornGameTest, InitOnTheLoaderSharesTheProfileThroughTheEngineLock) {
    ProgramCalls::StartProgression();
    Meta().Init();
    // Written by the loader and read by this thread without the engine lock, so it has to be
    // atomic. It is set last, after Init has returned.
    std::atomic<bool> done{false};
    std::thread loader([&done]() {
        KvornGame::Init();
        done = true;
    });
    int frames = 0;
    // Keeps editing the profile for as long as Init runs. The lock is released and the thread
    // yields on each pass, which gives the loader a chance to take the lock.
    while (!done) {
        VQI_LockEngineLock();
        // Fetched again under the lock on each pass, because the pointer is used only while the
        // lock is held.
        Profile* profile = ProfileManager::GetActiveProfile();
        profile->SetStatistic("frames", ++frames);
        Meta().SetEquippedAbility(frames % 2 ? "DASH" : "");
        VQI_UnlockEngineLock();
        std::this_thread::yield();
    }
    // The join comes before the checks, so the loader's writes to the game state are complete and
    // visible here.
    loader.join();
    EXPECT_TRUE(Game().initialised);
    EXPECT_EQ(Game().mission_id, "stages/a.xml");
}

// Without a recording sink the game's unlocks reach the achievement manager, and the progression's
// analytics events reach the analytics log through the bridge.
TEST_F(KvornGameTest, UnlocksAndAnalyticsReachTheirManagers) {
    // The achievements file as the data manager keeps it once read.
    DMDatabase* data = DataManager::CreateDatabase("achievements/achievements.xml");
    // The manager reads its achievements from this database, so SAVIOR has to be in it before
    // Initialize runs.
    data->AddArray("ACHIEVEMENTS")->AddNode("SAVIOR")->SetValue("name", "Shield");
    AchievementManager::ResetForTests();
    ASSERT_TRUE(AchievementManager::Initialize());
    Analyst::Enable();
    luatest::LogMark();
    KvornGame::SetAchievementSink(nullptr);
    KvornGame::UnlockAchievement("SAVIOR");
    EXPECT_TRUE(AchievementManager::IsAchievementUnlocked("SAVIOR"));
    // The first two parts of the text become the event's name, joined by an underscore, and the
    // third becomes its one value. The unlock above reports an event of its own, which the next
    // line counts.
    Analytics::ReportEvent("ENHANCEMENT:purchased:ARMOR", 0);
    EXPECT_EQ(luatest::LogCount("LogEvent ('ACHIEVEMENT') with 1 values."), 1);
    EXPECT_EQ(luatest::LogCount("LogEvent ('ENHANCEMENT_purchased') with 1 values."), 1);
    EXPECT_FALSE(luatest::LogContains("waits for its subsystem"));
    EXPECT_FALSE(luatest::LogContains("not available yet"));
    // The analytics, the achievements and the database outlive the test, and TearDown does not
    // name them, so they are put back here.
    Analyst::Disable();
    AchievementManager::ResetForTests();
    DataManager::ReleaseDatabaseByPath("achievements/achievements.xml");
}

}  // namespace
