// The Weapons tab through the game's own wiring: the hub built from its shipped layout makes the tab,
// a bought fire mode is recorded, equipped and its upgrade panel opened, the statistics, the gun's
// tilt by the right stick, the panels by feature, the buttons, and the research alert that waits
// for the credits.
#include <math.h>

#include <string>

#include "../missions/MissionsTestSupport.h"
#include "WeaponsTestSupport.h"
#include "actors/WeaponType.h"
#include "core/InputState.h"
#include "framework/Profile.h"
#include "framework/ProfileManager.h"
#include "screens/KvornMetagame.h"
#include "screens/MetagameTabWeapons.h"
#include "ui/ScreenManager.h"
#include "ui/UIGameHooks.h"
#include "ui/components/UICompMarker.h"

namespace {

using metatest::Count;
using shoptest::SetCredits;
using shoptest::TextOf;

// Builds the real hub from its shipped layout on top of the small weapon set, then picks out the
// Weapons tab. The hub is a member of the fixture and not owned by the screen stack, so the stack
// must be emptied before the fixture goes away.
class WeaponsTabTest : public WeaponsTest {
protected:
    void SetUp() override {
        WeaponsTest::SetUp();
        // The weapon files, the copied layout and the research list must be in place before the
        // hub is loaded from them.
        WriteShippedLike();
        for (const char* file : {"ui/KvornMetagame.lua", "ui/KvornMetagame-events.lua", "kvorn/research.xml"})
            mtest::CopyShipped(file);
        KvornGame::Get().research.Load();
        ScreenManager::Init(1280, 720);
        hub.layout_file = folder_ + "/ui/KvornMetagame.lua";
        ASSERT_TRUE(Screen::Preload(&hub));
        // The cast gives null both for a tab that is not there and for one made with another
        // class, so the assertion below covers both.
        tab = dynamic_cast<MetagameTabWeapons*>(hub.FindTab("Weapons"));
        ASSERT_NE(tab, nullptr);
        // The feature is switched on before the tab is selected, so the selection meets an
        // unlocked tab.
        Meta().SetFeatureEnabled("Weapons", true);
        hub.SelectTab("Weapons");
    }
    void TearDown() override {
        // The stick values live in the engine's shared input state, not in the fixture; left set,
        // they would tilt the gun in a later test.
        VQ_SetKeyStateFloat(806, 0.0f);
        VQ_SetKeyStateFloat(807, 0.0f);
        ScreenManager::PopAllScreens();
        ScreenManager::Data().stack.Clear();
        ScreenManager::FlushPendingDeletes();
        // The screens were already taken off the stack above, so the base class is left with none
        // to pop.
        pushed_.clear();
        WeaponsTest::TearDown();
        ScreenManager::Shutdown();
    }
    KvornMetagame hub;
    MetagameTabWeapons* tab = nullptr;
};

TEST_F(WeaponsTabTest, TheLayoutMakesTheTabAndABoughtFiremodeIsEquippedAndOpensItsUpgrade) {
    EXPECT_EQ(Meta().weapons_tab, tab);
    for (const char* name : {"WeaponFiremode", "WeaponAbility", "Sidearm", "panel_weapon_mods", "WEAPON_MODS",
                             "panel_special_weapon", "StatNumShotsFired", "StatNumEnemiesKilled", "StatTimesReloaded",
                             "WeaponsEmitter", "Research_Abilities", "Research_WeaponMods", "WeaponMod_0"})
        EXPECT_NE(hub.GetComp(name), nullptr) << name;
    // The rows build on each other: the first purchase brings the smg from level 0 to 1, and
    // buying it again while owned brings it from 1 to 2.
    struct Row {
        bool bought_before;
        int level;
    } rows[] = {{false, 1}, {true, 2}};
    for (const Row& row : rows) {
        Meta().SetWeaponPurchased("weapons/smg.xml", row.bought_before);
        // Equipping the pistol again makes the later check meaningful; otherwise the smg would
        // still be equipped from the first row.
        if (row.bought_before) Meta().SetEquippedWeapon("weapons/pistol.xml");
        // The record is emptied per row, so a count of 1 means once for this purchase.
        Clear();
        hub.OnScreenMessage(nullptr, "Purchased", "weapons/smg.xml");
        EXPECT_EQ(Count("Analytics FIREMODE:purchased:smg"), 1);
        EXPECT_TRUE(Meta().IsWeaponPurchased("weapons/smg.xml"));
        EXPECT_EQ(Meta().GetWeaponUpgradeLevel("weapons/smg.xml"), row.level);
        EXPECT_STREQ(Meta().GetEquippedWeapon()->fileName.Get(), "weapons/smg.xml");
        EXPECT_EQ(Count("Sound sfx/gun_cock_heavy"), 1);
        EXPECT_EQ(Count("Message KvornUpgradeFiremode WeaponType=weapons/smg.xml"), 1);
        EXPECT_EQ(Count("PushScreen KvornUpgradeFiremode 0"), 1);
    }
}

TEST_F(WeaponsTabTest, TheButtonsOpenTheSelectionsAndThePanelsFollowTheFeatures) {
    Clear();
    hub.OnClick(hub.GetComp("WeaponFiremode"), 0);
    EXPECT_EQ(Count("PushScreen KvornSelectFiremode 0"), 1);
    Meta().SetEquippedAbility("ROCKETS");
    hub.OnClick(hub.GetComp("WeaponAbility"), 0);
    EXPECT_EQ(Count("Message KvornSelectSpecial AbilityId=ROCKETS"), 1);
    EXPECT_EQ(Count("PushScreen KvornSelectSpecial 0"), 1);
    // The two features are switched in opposite directions, so a panel that followed the wrong one
    // would fail in both rounds.
    for (bool on : {false, true}) {
        Meta().SetFeatureEnabled("WeaponMods", on);
        Meta().SetFeatureEnabled("Abilities", !on);
        // Selecting the tab again makes it read the changed features.
        tab->OnSelect(true);
        EXPECT_EQ(hub.GetComp("panel_weapon_mods")->visible, on);
        EXPECT_EQ(hub.GetComp("WEAPON_MODS")->visible, on);
        EXPECT_EQ(hub.GetComp("panel_special_weapon")->visible, !on);
    }
}

TEST_F(WeaponsTabTest, TheStatisticsAreLocalisedNumbers) {
    ProfileManager::GetActiveProfile()->SetStatistic("shots_fired", 1234);
    ProfileManager::GetActiveProfile()->SetStatistic("enemies_killed", 7);
    // The texts are refreshed on selection, so the statistics are set first. 1234 must gain its
    // thousands separator, and the reload count, not set here, must read 0.
    tab->OnSelect(true);
    EXPECT_EQ(TextOf(hub.GetComp("StatNumShotsFired")), "Shots Fired: 1,234");
    EXPECT_EQ(TextOf(hub.GetComp("StatNumEnemiesKilled")), "Targets Downed: 7");
    EXPECT_EQ(TextOf(hub.GetComp("StatTimesReloaded")), "Times Reloaded: 0");
}

// The gun shows its shape: turned off the top-down view (seen from above it is a line) and lit by a
// light of its set (without one the model is drawn black).
TEST_F(WeaponsTabTest, TheGunIsTurnedAndLit) {
    UIComp* gun = hub.GetComp("Sidearm");
    ASSERT_NE(gun, nullptr);
    // Must hold before the cast to UICompModel below, which does no check of its own.
    ASSERT_EQ(gun->kind, UICOMP_MODEL);
    // The sign is left open: a tilt either way takes the gun off the straight top-down view.
    EXPECT_GT(fabsf(gun->angle[0]), 0.5f);
    vq_ui_light_t lights[8];
    EXPECT_GE(static_cast<UICompModel*>(gun)->CollectLights(lights), 1);
}

TEST_F(WeaponsTabTest, TheRightStickTiltsTheGunOnlyWhileTheHubIsOnTop) {
    Push(&hub);
    UIComp* gun = hub.GetComp("Sidearm");
    // The offset is -0.25 times the stick's value and is reached in a single update; letting go
    // brings it straight back to 0 while the hub is on top.
    struct Row {
        float y, angle;
    } rows[] = {{1.0f, -0.25f}, {-1.0f, 0.25f}, {0.0f, 0.0f}};
    for (const Row& row : rows) {
        VQ_SetKeyStateFloat(807, row.y);
        tab->OnUpdate(0.016f);
        EXPECT_NEAR(gun->angle_offset[0], row.angle, 1e-6) << row.y;
        EXPECT_NEAR(gun->angle_offset[2], 0.0f, 1e-6);
    }
    // Both axes at once: 807 drives angle_offset[0] and 806 drives angle_offset[2], with the same
    // factor.
    VQ_SetKeyStateFloat(807, 1.0f);
    VQ_SetKeyStateFloat(806, -1.0f);
    tab->OnUpdate(0.016f);
    EXPECT_NEAR(gun->angle_offset[2], 0.25f, 1e-6);
    // The stick stays pushed while the hub is covered, so a falling offset shows that the input is
    // ignored. It shrinks to 0.9 of itself per update: -0.25, -0.225, -0.2025.
    RecordingScreen top("SomethingOnTop");
    Push(&top);
    tab->OnUpdate(0.016f);
    EXPECT_NEAR(gun->angle_offset[0], -0.25f * 0.9f, 1e-6);
    tab->OnUpdate(0.016f);
    EXPECT_NEAR(gun->angle_offset[0], -0.25f * 0.81f, 1e-6);
    // The covering screen ends with the test.
    Pop(&top);
    // The covering screen is a local that is gone before TearDown runs, so its entry must not
    // outlast the test body.
    pushed_.pop_back();
}

TEST_F(WeaponsTabTest, TheResearchAlertWaitsUntilTheCreditsCoverTheResearch) {
    Push(&hub);
    Meta().SetFeatureEnabled("CyberwareLab", true);  // the workshop's prerequisite
    // With the other research marker hidden, any alert counted below comes from
    // Research_WeaponMods.
    ScreenManager::SetCompVisible(hub.GetComp("Research_Abilities"), false);
    // The tab's panel shown at once (the hub's fade would take its updates).
    for (UIComp* c = hub.GetComp("Research_WeaponMods"); c; c = c->parent) ScreenManager::SetCompFading(c, false, true);
    // A hidden ancestor would be enough to hide the marker, which is why the loop above walks the
    // whole parent chain.
    ASSERT_TRUE(hub.GetComp("Research_WeaponMods")->IsVisibleInChain());
    // The two amounts lie on either side of the limit: 799 is one credit short, and exactly 800 is
    // enough.
    struct Row {
        int32_t credits;
        int alerts;
    } rows[] = {{799, 0}, {800, 1}};
    for (const Row& row : rows) {
        SetCredits(row.credits);
        tab->alerts = 0;
        // Both updates pass a step of 0 and only the interface clock moves, from 1400 to 1600, so
        // the alert depends on that clock. Setting it back gives the second row the same interval.
        ScreenManager::Data().ui_clock_ms = 1400;
        tab->OnUpdate(0.0f);
        ScreenManager::Data().ui_clock_ms = 1600;
        tab->OnUpdate(0.0f);
        EXPECT_EQ(tab->alerts, row.alerts) << row.credits;
    }
}

}  // namespace
