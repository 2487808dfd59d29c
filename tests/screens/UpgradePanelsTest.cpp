// The two upgrade panels: the special panel's damage and uses texts, the fire-mode panel's gain, the
// panel's place from "PanelPosition" (bad values included), and the upgrade click asking the
// selection screen underneath (the last level closes the panel, an earlier one keeps it open).
#include <math.h>

#include <string>

#include "../missions/MissionsTestSupport.h"
#include "WeaponsTestSupport.h"
#include "framework/FrameworkScreens.h"
#include "screens/KvornUpgradePanels.h"
#include "ui/ScreenManager.h"

namespace {

using metatest::Count;
using shoptest::SetCredits;
using shoptest::TextOf;

// Stands in for the layout file: OnLoad makes by hand the components that the panel's code looks
// up by name, and sets the gain format that the expected texts are built on.
class TestSpecial : public KvornUpgradeSpecial {
public:
    bool OnLoad() override {
        for (const char* text : {"AbilityName", "AbilityDesc", "NumberOfUses", "UpgradeDesc", "DamageDesc", "Credits"})
            shoptest::AddText(this, text);
        for (const char* button : {"Upgrade", "TitleDamage", "Equip", "Mods", "Close", "panel"})
            shoptest::AddButton(this, button);
        // The %d takes the extra uses per level; the colour mark in front is part of the text the
        // tests compare.
        gain_format_ = "|#00ff00|Increases number of uses +%d";
        return true;
    }
};

class TestFiremodePanel : public KvornUpgradeFiremode {
public:
    bool OnLoad() override {
        shoptest::AddText(this, "upgrade_desc");
        for (const char* button : {"Upgrade", "Equip", "Close", "panel"}) shoptest::AddButton(this, button);
        // One decimal is kept, so a gain of 12 reads "+12.0" and no gain reads "+0.0".
        gain_format_ = "|#00ff00|Damage +%.1f";
        return true;
    }
};

class UpgradePanelsTest : public WeaponsTest {
protected:
    // Leaves the ability bought and at least at the given level. The list it writes replaces the
    // previous one and holds this single ability, with no weapons.
    void SetAbilityLevels(const std::string& id, int max_level, int level) {
        WriteFile("kvorn/weapons.xml", mtest::Xml("<array id=\"WEAPONS\"></array><array id=\"ABILITIES\"><node "
                                                  "id=\"" +
                                                  id + "\" upgrade_cost=\"400\" upgrade_levels=\"" +
                                                  std::to_string(max_level) + "\" /></array>"));
        Meta().SetAbilityPurchased(id.c_str(), true);
        while (Meta().GetAbilityUpgradeLevel(id.c_str()) < level) Meta().IncrementAbilityUpgradeLevel(id.c_str());
    }
};

TEST_F(UpgradePanelsTest, TheSpecialPanelShowsDamagePercentagesOrUses) {
    // With no extra uses the panel shows damage, 100% plus 50% per level: level 1 gives 150% and a
    // gain to 200%, level 4 gives 300%. With extra uses it shows the total instead: 1 + 3 * 2 = 7,
    // or -5 + 1000000000 = 999999995. At the top level, which includes 0 of 0, the upgrade button
    // and its text are hidden.
    struct Row {
        int max_level, level, uses, extra;
        const char* damage;  // "" when the damage lines are hidden
        const char* gain;
        const char* number_of_uses;
        bool upgrade_shown;
    } rows[] = {
        {4, 1, 1, 0, "150%", "|#00ff00|Damage 150% -> 200%", "1", true},
        {4, 4, 1, 0, "300%", nullptr, "1", false},
        {4, 3, 1, 2, "", "|#00ff00|Increases number of uses +2", "7", true},
        {0, 0, 1, 0, "100%", nullptr, "1", false},
        {3, 1, -5, 1000000000, "", "|#00ff00|Increases number of uses +1000000000", "999999995", true},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.max_level) + "/" + std::to_string(row.level));
        // SetAbilityLevels can only raise a level, so a fresh id per row keeps the row at level 3
        // from inheriting the 4 reached before it.
        const std::string id = "ABILITY_" + std::to_string(n++);
        SetAbilityLevels(id, row.max_level, row.level);
        TestSpecial panel;
        Screen::Preload(&panel);
        panel.ability.id = id;
        panel.ability.number_of_uses = row.uses;
        panel.ability.additional_uses_per_upgrade_level = row.extra;
        // The texts are made on entering, so the ability's fields have to be filled in first.
        panel.OnEnter();
        EXPECT_EQ(TextOf(panel.GetComp("NumberOfUses")), row.number_of_uses);
        EXPECT_EQ(panel.GetComp("Upgrade")->visible, row.upgrade_shown);
        EXPECT_EQ(panel.GetComp("UpgradeDesc")->visible, row.upgrade_shown);
        EXPECT_EQ(panel.GetComp("TitleDamage")->visible, *row.damage != '\0');
        // An empty expected text means the damage title is hidden, and then the text of DamageDesc
        // is not compared.
        if (*row.damage) {
            EXPECT_EQ(TextOf(panel.GetComp("DamageDesc")), row.damage);
        }
        if (row.gain) {
            EXPECT_EQ(TextOf(panel.GetComp("UpgradeDesc")), row.gain);
        }
    }
}

TEST_F(UpgradePanelsTest, TheFiremodePanelsGainIsTheSameAtEveryLevel) {
    // The first weapon has 5 levels, 10 damage and 3 projectiles and must gain 12.0 per level; the
    // second has no levels, and its gain must come out as a plain 0.0.
    WriteWeapons({{"weapons/gun.xml", "upgrade_cost=\"10\" upgrade_levels=\"5\"",
                   "name=\"Gun\" damage=\"10\" projectiles_per_shot=\"3\""},
                  {"weapons/flat.xml", "upgrade_levels=\"0\"", "name=\"Flat\" damage=\"10\""}});
    TestFiremodePanel panel;
    Screen::Preload(&panel);
    panel.OnScreenMessage(nullptr, "WeaponType", IdC("weapons/gun.xml"));
    for (int level = 0; level < 5; ++level) {
        panel.OnEnter();
        EXPECT_EQ(TextOf(panel.GetComp("upgrade_desc")), "|#00ff00|Damage +12.0") << level;
        // Raised after the check, so the loop sees levels 0 to 4, the ones from which an upgrade
        // is still possible.
        Meta().IncrementWeaponUpgradeLevel(IdC("weapons/gun.xml"));
    }
    panel.OnScreenMessage(nullptr, "WeaponType", IdC("weapons/flat.xml"));
    panel.OnEnter();
    EXPECT_EQ(TextOf(panel.GetComp("upgrade_desc")), "|#00ff00|Damage +0.0");
    // A file that is no weapon shows nothing.
    panel.OnScreenMessage(nullptr, "WeaponType", IdC("weapons/missing.xml"));
    EXPECT_EQ(panel.weapon, nullptr);
}

TEST_F(UpgradePanelsTest, PanelPositionIsPlacedInScreenFractionsAndBadValuesStayFinite) {
    // A fixed screen size makes the expected fractions exact: 300 / 1200 and 200 / 800 are both
    // 0.25.
    ScreenManager::Data().ui_width = 1200;
    ScreenManager::Data().ui_height = 800;
    // 600 digits are far beyond the range of a double, so this tests a number that overflows
    // although it is made of digits only.
    const std::string long_piece(600, '7');
    // A piece that is absent, not finite or too large counts as 0.5 pixel, hence 0.5 / 1200 and
    // 0.5 / 800. A piece that is there but holds no number, as in "," or "x,y", counts as 0.
    struct Row {
        std::string value;
        float x, y;
    } rows[] = {{"300,200", 0.25f, 0.25f},
                {"300", 0.25f, 0.5f / 800.0f},
                {"", 0.5f / 1200.0f, 0.5f / 800.0f},
                {",", 0.0f, 0.0f},
                {"x,y", 0.0f, 0.0f},
                {"1e99,NaN", 0.5f / 1200.0f, 0.5f / 800.0f},
                {long_piece, 0.5f / 1200.0f, 0.5f / 800.0f}};
    TestFiremodePanel panel;
    Screen::Preload(&panel);
    // The same panel takes all rows, so a bad value must not keep the place set before it: after
    // "300,200", the value "300" has to move y from 0.25 to 0.5 / 800.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value.substr(0, 16));
        EXPECT_TRUE(panel.OnScreenMessage(nullptr, "PanelPosition", row.value.c_str()));
        UIComp* p = panel.GetComp("panel");
        EXPECT_TRUE(isfinite(p->position[0]) && isfinite(p->position[1]));
        EXPECT_NEAR(p->position[0], row.x, 1e-6);
        EXPECT_NEAR(p->position[1], row.y, 1e-6);
    }
}

TEST_F(UpgradePanelsTest, TheLastUpgradeClosesThePanelAnEarlierOneKeepsTheNextPrice) {
    FrameworkScreens::SetCallHook(nullptr);  // "Upgrade" reaches the selection screen
    WriteShippedLike();
    TestFiremode selection;
    Screen::Preload(&selection);
    // The selection is pushed first so that it lies directly under the panel, where the panel's
    // upgrade request has to arrive.
    Push(&selection);
    selection.OnEnter();
    TestFiremodePanel panel;
    Screen::Preload(&panel);
    // WriteShippedLike left the pistol bought, equipped and at level 1 of 3, so exactly two
    // upgrades remain.
    panel.OnScreenMessage(nullptr, "WeaponType", IdC("weapons/pistol.xml"));
    Push(&panel);
    panel.OnEnter();
    // Ample credits keep the price from deciding the outcome; only the level does.
    SetCredits(100000);
    panel.OnClick(panel.GetComp("Upgrade"), 0);  // level 1 -> 2 of 3
    EXPECT_EQ(Meta().GetWeaponUpgradeLevel(IdC("weapons/pistol.xml")), 2);
    EXPECT_FALSE(panel.leaving);
    // Built after the first upgrade, so it holds the price from level 2 and would differ from a
    // button text left over from level 1 if the price rises.
    const std::string next =
        "Upgrade " + KvornGame::FormatCredits(Meta().GetWeaponUpgradeCost(IdC("weapons/pistol.xml")));
    EXPECT_EQ(TextOf(panel.GetComp("Upgrade")), next);
    panel.OnClick(panel.GetComp("Upgrade"), 0);  // 2 -> 3: the last
    EXPECT_EQ(Meta().GetWeaponUpgradeLevel(IdC("weapons/pistol.xml")), 3);
    EXPECT_TRUE(panel.leaving);
    // Without the credits: the refusal sound, nothing asked.
    panel.leaving = false;
    SetCredits(0);
    // The smg starts at level 0; one step up gives it a level that the refused click must leave at
    // 1.
    Meta().IncrementWeaponUpgradeLevel(IdC("weapons/smg.xml"));
    panel.OnScreenMessage(nullptr, "WeaponType", IdC("weapons/smg.xml"));
    Clear();
    panel.OnClick(panel.GetComp("Upgrade"), 0);
    EXPECT_EQ(Meta().GetWeaponUpgradeLevel(IdC("weapons/smg.xml")), 1);
    EXPECT_FALSE(panel.leaving);
}

}  // namespace
