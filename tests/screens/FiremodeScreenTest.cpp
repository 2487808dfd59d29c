// The fire-mode selection: tiles by medals and purchase, buying through the purchase confirmation,
// what clicks and the E key equip, upgrades (spent first, refused without credits, the achievement
// at four maxed weapons), the card's texts and the damage text running up after an upgrade.
#include <string>

#include "../missions/MissionsTestSupport.h"
#include "WeaponsTestSupport.h"
#include "actors/WeaponType.h"
#include "core/Events.h"
#include "framework/FrameworkScreens.h"
#include "missions/MetaText.h"
#include "screens/GameScreenServices.h"
#include "screens/KvornPurchaseConfirmation.h"
#include "ui/ScreenManager.h"

namespace {

using metatest::Count;
using shoptest::Credits;
using shoptest::SetCredits;
using shoptest::TextOf;

// The purchase dialog with its components made in code, used to run a whole purchase from the tile
// to the answer. The base class's loading is not called, so the answer key is set here. The
// fire-mode screen has to receive the answer under "Purchased".
class FiremodeConfirmation : public KvornPurchaseConfirmation {
public:
    bool OnLoad() override {
        for (const char* text : {"ItemText", "ItemDesc", "ItemIconString", "Credits"}) shoptest::AddText(this, text);
        shoptest::AddButton(this, "Purchase");
        shoptest::AddButton(this, "Cancel");
        answer_key = "Purchased";
        return true;
    }
};

class FiremodeSpeechServices : public GameScreenServices {
public:
    // Keeps name and chance as one string with six decimals. The rounding hides the float's error,
    // so 0.7f is compared as "0.700000".
    void AddSpeechWithProbability(const char* name, float probability) override {
        asked.push_back(std::string(name) + " " + std::to_string(probability));
    }
    std::vector<std::string> asked;
};

class FiremodeScreenTest : public WeaponsTest {
protected:
    void SetUp() override {
        WeaponsTest::SetUp();
        WriteShippedLike();
    }
    // OnEnter is called by hand after the push. Whatever the screen should show on opening, such
    // as medals, purchases or the equipped weapon, has to be set before this call.
    void Open(TestFiremode& screen) {
        Screen::Preload(&screen);
        Push(&screen);
        screen.OnEnter();
    }
    // Hands a key press straight to the screen. The event is zeroed first, so no field besides the
    // type and the key code carries a stray value.
    static void Key(Screen& screen, int code) {
        vq_event_t event = {};
        event.type = VQ_EVENT_KEY_DOWN;
        event.small.i = code;
        screen.OnInput(&event);
    }
    // Gives an empty string when nothing is equipped, so a comparison with a weapon's id fails
    // with readable text.
    const char* Equipped() { return Meta().GetEquippedWeapon() ? Meta().GetEquippedWeapon()->fileName.Get() : ""; }
};

TEST_F(FiremodeScreenTest, TilesLockByMedalsThenSellThenShowTheBoughtWeapon) {
    TestFiremode screen;
    // The "new" flags are set before opening, because the question is whether opening the screen
    // clears them. It must not for a locked weapon, which the player cannot buy yet.
    Meta().SetFeatureNew(IdC("weapons/smg.xml"), true);
    Meta().SetFeatureNew(IdC("weapons/shotgun.xml"), true);
    Open(screen);
    ASSERT_EQ(screen.entries.size(), 3u);
    EXPECT_EQ(screen.entries[1].medal_requirement, 3);
    EXPECT_EQ(screen.entries[1].purchase_cost, 900);
    EXPECT_TRUE(Meta().IsFeatureNew(IdC("weapons/smg.xml")));  // locked: 0 of 3 medals
    EXPECT_FALSE(screen.Tile(3)->visible);                     // past the list
    // A locked tile does nothing when clicked.
    Clear();
    screen.OnClick(screen.Tile(1), 0);
    EXPECT_TRUE(metatest::Lines().empty());
    // Reaching the requirement opens the price tile and clears the flag at the next refresh.
    EarnMedals();
    screen.RefreshTiles();
    EXPECT_FALSE(Meta().IsFeatureNew(IdC("weapons/smg.xml")));
    EXPECT_TRUE(Meta().IsFeatureNew(IdC("weapons/shotgun.xml")));
}

TEST_F(FiremodeScreenTest, MissingRequirementAndCostAreNinetyNineAndFortyWeaponsGiveThirtyTwoTiles) {
    std::vector<weaponstest::Weapon> weapons;
    // The first weapon has neither attribute and gets 99 for both. The others carry a negative
    // price and a requirement that is not a number, and all of them have a damage that is not a
    // number.
    for (int i = 0; i < 40; ++i)
        weapons.push_back({"weapons/w" + std::to_string(i) + ".xml",
                           i == 0 ? "" : "purchase_cost=\"-5\" medal_requirement=\"abc\"",
                           "name=\"W\" damage=\"nan\" clip_size=\"0\""});
    WriteWeapons(weapons);
    // One weapon is bought and equipped before opening, so the card has a weapon whose damage can
    // be read at the end.
    Meta().SetWeaponPurchased(IdC("weapons/w0.xml"), true);
    Meta().SetEquippedWeapon(IdC("weapons/w0.xml"));
    // The test screen gets 40 tiles, so the limit of 32 comes from the screen's own rule and not
    // from a lack of tiles.
    TestFiremode screen(40);
    Open(screen);
    ASSERT_EQ(screen.entries.size(), 40u);
    EXPECT_EQ(screen.entries[0].medal_requirement, 99);
    EXPECT_EQ(screen.entries[0].purchase_cost, 99);
    EXPECT_EQ(screen.entries[1].purchase_cost, MetaText::kNoPrice) << "a negative price is refused, never free";
    // Hides every tile first, so each one counted afterwards was made visible by the refresh.
    for (int n = 0; n < 40; ++n) screen.Tile(n)->visible = false;
    screen.RefreshTiles();
    int visible = 0;
    for (int n = 0; n < 40; ++n) visible += screen.Tile(n)->visible;
    EXPECT_EQ(visible, 32);
    EXPECT_EQ(TextOf(screen.GetComp("WeaponDamage")), "10.0");  // NaN damage reads as the default
}

TEST_F(FiremodeScreenTest, BuyingThroughTheConfirmationSpendsEquipsShowsAndStartsAtLevelOne) {
    // With the hook removed, the click's message reaches the dialog and the dialog's answer
    // reaches the screen. Sounds and analytics are still recorded and counted below.
    FrameworkScreens::SetCallHook(nullptr);  // the messages reach the screens
    TestFiremode screen;
    FiremodeConfirmation confirm;
    // The dialog has to be loaded before the click, as the message with seller, item and price
    // arrives before it is pushed.
    Screen::Preload(&confirm);
    EarnMedals();
    SetCredits(1000);
    Open(screen);
    screen.OnClick(screen.Tile(1), 0);
    EXPECT_EQ(confirm.seller, "KvornSelectFiremode");
    EXPECT_EQ(confirm.item_id, IdC("weapons/smg.xml"));
    EXPECT_EQ(confirm.cost, 900);
    EXPECT_EQ(TextOf(confirm.GetComp("ItemText")), "Firemode: SMG");
    Push(&confirm);
    // ASSERT, since everything below depends on the purchase. 1000 credits less 900 leave 100.
    ASSERT_TRUE(confirm.Purchase());
    EXPECT_EQ(Credits(), 100);
    EXPECT_TRUE(Meta().IsWeaponPurchased(IdC("weapons/smg.xml")));
    EXPECT_EQ(Meta().GetWeaponUpgradeLevel(IdC("weapons/smg.xml")), 1);
    EXPECT_STREQ(Equipped(), IdC("weapons/smg.xml"));
    EXPECT_STREQ(screen.shown->fileName.Get(), IdC("weapons/smg.xml"));
    EXPECT_EQ(Count("Analytics FIREMODE:purchased:" + Bare("weapons/smg.xml")), 1);
    EXPECT_EQ(Count("Sound sfx/gun_cock_heavy"), 1);
    // The open screen's own list was updated by the answer; it was not reopened.
    EXPECT_TRUE(screen.entries[1].purchased);
    EXPECT_EQ(screen.entries[1].upgrade_level, 1);
    // The card's texts are written during the update. A step of zero is enough and moves no
    // animation.
    screen.OnUpdate(0.0f);
    EXPECT_EQ(TextOf(screen.GetComp("WeaponName")), "SMG");
}

TEST_F(FiremodeScreenTest, ClicksEquipOnlyBoughtWeaponsAndCloseOnTheEquippedMaxedOne) {
    TestFiremode screen;
    EarnMedals();
    // The pistol starts at level 1, so two increments reach 3. The other weapon is only marked as
    // bought, which leaves it at level 0, so it needs three.
    for (int i = 0; i < 2; ++i) Meta().IncrementWeaponUpgradeLevel(IdC("weapons/pistol.xml"));  // 3 of 3
    Meta().SetWeaponPurchased(IdC("weapons/smg.xml"), true);
    for (int i = 0; i < 3; ++i) Meta().IncrementWeaponUpgradeLevel(IdC("weapons/smg.xml"));
    Open(screen);
    // Another bought weapon at its maximum: only equipped.
    screen.OnClick(screen.Tile(1), 0);
    EXPECT_STREQ(Equipped(), IdC("weapons/smg.xml"));
    EXPECT_FALSE(screen.leaving);
    // The equipped one at its maximum: the screen closes.
    screen.OnClick(screen.Tile(1), 0);
    EXPECT_TRUE(screen.leaving);
    // An unbought weapon flipped in: "Mods" and "Equip" equip nothing ("Mods" still opens the mods).
    screen.leaving = false;
    screen.shown = screen.entries[2].weapon;
    Clear();
    screen.OnClick(screen.GetComp("Mods"), 0);
    EXPECT_STREQ(Equipped(), IdC("weapons/smg.xml"));
    EXPECT_EQ(Count("Message KvornMetagame SelectWeaponMods="), 1);
    screen.OnScreenMessage(nullptr, "EquipWeapon", "");
    EXPECT_STREQ(Equipped(), IdC("weapons/smg.xml"));
    // E over a bought tile equips it; over an unbought one nothing.
    screen.shown_index = 0;
    Key(screen, 69);
    EXPECT_STREQ(Equipped(), IdC("weapons/pistol.xml"));
    screen.shown_index = 2;
    Key(screen, 69);
    EXPECT_STREQ(Equipped(), IdC("weapons/pistol.xml"));
    // Numbered names are read strictly.
    Clear();
    // Not a number, negative, past the three entries, and a number with a tail. A loose reading of
    // "Weapon_1x" would give 1, a tile that does react to clicks.
    for (const char* name : {"Weapon_x", "Weapon_-1", "Weapon_9", "Weapon_1x"}) {
        UIComp* c = MakeComp(name, nullptr, UICOMP_BUTTON);
        screen.OnClick(c, 0);
    }
    EXPECT_TRUE(metatest::Lines().empty());
}

TEST_F(FiremodeScreenTest, AnUpgradeSpendsFirstAndIsRefusedWithoutTheCredits) {
    FiremodeSpeechServices speech;
    GameScreens::SetServices(&speech);
    TestFiremode screen;
    Open(screen);
    // The price is read from the metagame, so the test keeps working when the costs in the data
    // change.
    const int32_t price = Meta().GetWeaponUpgradeCost(IdC("weapons/pistol.xml"));
    // One credit short: the fail sound plays, and level and credits stay as they were.
    SetCredits(price - 1);
    Clear();
    screen.OnClick(screen.GetComp("Upgrade"), 0);
    EXPECT_EQ(Count("Sound sfx/stat-buy-fail"), 1);
    EXPECT_EQ(Meta().GetWeaponUpgradeLevel(IdC("weapons/pistol.xml")), 1);
    EXPECT_EQ(Credits(), price - 1);
    // Exactly the price is enough and leaves 0. This time the upgrade comes as a message, which
    // has the same effect as the button.
    SetCredits(price);
    screen.OnScreenMessage(nullptr, "Upgrade", "");
    EXPECT_EQ(Meta().GetWeaponUpgradeLevel(IdC("weapons/pistol.xml")), 2);
    EXPECT_EQ(Credits(), 0);
    EXPECT_EQ(Count("Analytics FIREMODE:upgraded:" + Bare("weapons/pistol.xml")), 1);
    EXPECT_EQ(Count("Sound sfx/stat-buy"), 1);
    // Reset before the local object goes out of scope. The list has a single speech, so the
    // refused attempt asked for none.
    GameScreens::SetServices(nullptr);
    EXPECT_EQ(speech.asked, (std::vector<std::string>{"WeaponUpgraded 0.700000"}));
}

TEST_F(FiremodeScreenTest, FourWeaponsAtTheirMaximumUnlockTheAchievementThreeDoNot) {
    std::vector<weaponstest::Weapon> weapons;
    for (int i = 0; i < 4; ++i)
        weapons.push_back(
            {"weapons/m" + std::to_string(i) + ".xml", "upgrade_levels=\"1\"", "name=\"M\" damage=\"1\""});
    WriteWeapons(weapons);
    for (int i = 0; i < 4; ++i) {
        const std::string id = Id("weapons/m" + std::to_string(i) + ".xml");
        Meta().SetWeaponPurchased(id.c_str(), true);
        // Marking a weapon as bought leaves it at level 0, so one increment takes it to its single
        // level. The fourth is bought but not raised.
        if (i < 3) Meta().IncrementWeaponUpgradeLevel(id.c_str());
    }
    Meta().SetEquippedWeapon(IdC("weapons/m0.xml"));
    TestFiremode screen;
    Open(screen);
    EXPECT_EQ(Count("Achievement UPGRADE_FIREMODES"), 0);
    Meta().IncrementWeaponUpgradeLevel(IdC("weapons/m3.xml"));
    // The refresh counts the weapons at their maximum. Raising the level in the metagame does not
    // unlock anything by itself.
    screen.RefreshTiles();
    // At least once, because the test does not fix how often further refreshes report it.
    EXPECT_GE(Count("Achievement UPGRADE_FIREMODES"), 1);
}

TEST_F(FiremodeScreenTest, TheCardShowsTheWeaponsNumbersAndTheDamageRunsUpInTwoThirdsOfASecond) {
    WriteWeapons({{"weapons/gun.xml", "upgrade_cost=\"10\" upgrade_levels=\"2\"",
                   "name=\"Gun\" damage=\"10\" projectiles_per_shot=\"3\" shot_interval=\"0.3\" reload_time=\"1.5\" "
                   "clip_size=\"8\" projectile_range=\"200\""}});
    Meta().SetWeaponPurchased(IdC("weapons/gun.xml"), true);
    Meta().SetEquippedWeapon(IdC("weapons/gun.xml"));
    TestFiremode screen;
    Open(screen);
    EXPECT_EQ(TextOf(screen.GetComp("WeaponDamage")), "3 x 30");
    // The data is in seconds and shown in milliseconds: 0.3 becomes 300 and 1.5 becomes 1500. The
    // range is divided by 50, so 200 is shown as 4 m.
    EXPECT_EQ(TextOf(screen.GetComp("WeaponFireInterval")), "300 ms");
    EXPECT_EQ(TextOf(screen.GetComp("WeaponReloadTime")), "1500 ms");
    EXPECT_EQ(TextOf(screen.GetComp("WeaponClipSize")), "8");
    EXPECT_EQ(TextOf(screen.GetComp("WeaponRange")), "4m");
    EXPECT_EQ(TextOf(screen.GetComp("upgrade_desc")), "|#00ff00|Damage +30.0");
    // Level 0 to 1: 30 to 60 (S = 3, M = 2); halfway through the animation, halfway between.
    SetCredits(1000);
    screen.Upgrade();
    // A third of a second is half of the two thirds the animation takes: 30 + (60 - 30) / 2 = 45.
    screen.OnUpdate(1.0f / 3.0f);
    EXPECT_EQ(TextOf(screen.GetComp("WeaponDamage")), "3 x 45");
    // 0.333 + 0.34 = 0.673 s is just past the end at 0.667 s, so the text stops at exactly 60 and
    // the animation is over.
    screen.OnUpdate(0.34f);
    EXPECT_EQ(TextOf(screen.GetComp("WeaponDamage")), "3 x 60");
    EXPECT_FALSE(screen.upgrade_running);
}

TEST_F(FiremodeScreenTest, NoLevelsInTheDataCountAsMaxedWithoutDividing) {
    // With no levels, a weapon at level 0 is already at its maximum, and a share of levels would
    // divide by zero.
    WriteWeapons({{"weapons/gun.xml", "upgrade_levels=\"0\"", "name=\"Gun\" damage=\"10\""}});
    Meta().SetWeaponPurchased(IdC("weapons/gun.xml"), true);
    Meta().SetEquippedWeapon(IdC("weapons/gun.xml"));
    TestFiremode screen;
    Open(screen);
    // With no number of projectiles in the data, the damage stands alone with one decimal, not in
    // the "3 x 30" form.
    EXPECT_EQ(TextOf(screen.GetComp("WeaponDamage")), "10.0");
    EXPECT_EQ(TextOf(screen.GetComp("upgrade_desc")), "|#00ff00|Damage +0.0");
    EXPECT_FALSE(screen.GetComp("Upgrade")->visible);
    SetCredits(1000);
    // Calls the upgrade directly, past the hidden button: the refusal has to come from the method
    // itself, and no credits are spent.
    screen.Upgrade();
    EXPECT_EQ(Credits(), 1000);
}

}  // namespace
