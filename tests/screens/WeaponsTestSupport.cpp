/*
 * Supplies the weapon data and a layout-free selection screen for the weapon tests. A test
 * describes weapons as attribute strings; these become one file per weapon plus the list that
 * names them by full path, and the progression state then works from that list. Cached weapon
 * types and databases are shared between tests, so they are dropped whenever the files change.
 */
#include "WeaponsTestSupport.h"

#include <stdio.h>

#include "../missions/MissionsTestSupport.h"
#include "actors/WeaponType.h"
#include "data/DataManager.h"
#include "missions/MetaText.h"
#include "ui/UISet.h"

bool TestFiremode::OnLoad() {
    char name[32];
    for (int n = 0; n < tiles_; ++n) {
        snprintf(name, sizeof name, "Weapon_%d", n);
        shoptest::AddButton(this, name);
    }
    for (const char* text : {"WeaponName", "WeaponDesc", "WeaponFireInterval", "WeaponReloadTime", "WeaponDamage",
                             "WeaponClipSize", "WeaponRange", "upgrade_desc", "Credits", "TotalMedals"})
        shoptest::AddText(this, text);
    for (const char* button : {"Upgrade", "Equip", "Mods", "Close", "fader", "WeaponSelector", "marker_info",
                               "marker_weapon_info", "marker_not_enough_medals"})
        shoptest::AddButton(this, button);
    // The base class's OnLoad is not called, so its entries are built here, once the tiles and the
    // card's components exist.
    BuildEntries();
    // Tiles count from 0, so -1 means that none is shown or selected yet.
    shown_index = selected_index = -1;
    return true;
}

UIComp* TestFiremode::Tile(int n) {
    char name[32];
    // Must match the name format in OnLoad; only 0 to tiles_ - 1 were made there.
    snprintf(name, sizeof name, "Weapon_%d", n);
    return GetComp(name);
}

void WeaponsTest::SetUp() {
    ShopTest::SetUp();
    WeaponType::DeleteAll();
}

void WeaponsTest::TearDown() { ShopTest::TearDown(); }

std::string WeaponsTest::Bare(const std::string& relative) const { return Firemode::BareId(Id(relative).c_str()); }

void WeaponsTest::WriteWeapons(const std::vector<weaponstest::Weapon>& weapons) {
    std::string nodes;
    for (const weaponstest::Weapon& w : weapons) {
        // Drops an already loaded copy, so the next read gets the new contents when a test writes
        // the same path again.
        DataManager::ReleaseDatabaseByPath(Id(w.id).c_str());
        mtest::Write(w.id, mtest::Xml("<array id=\"WEAPON\"><node id=\"PARAMETERS\" " + w.parameters + " /></array>"));
        nodes += "<node id=\"" + Id(w.id) + "\" " + w.node_extra + " />";
    }
    // Types built from the former files would keep their old damage and levels.
    WeaponType::DeleteAll();
    WriteFile("kvorn/weapons.xml", mtest::Xml("<array id=\"WEAPONS\">" + nodes +
                                              "</array><array id=\"ABILITIES\"><node id=\"ROCKETS\" "
                                              "upgrade_cost=\"400\" upgrade_levels=\"3\" /></array>"));
}

void WeaponsTest::WriteShippedLike() {
    WriteWeapons(
        {{"weapons/pistol.xml", "upgrade_cost=\"400\" upgrade_levels=\"3\" purchase_cost=\"0\" medal_requirement=\"0\"",
          "name=\"Pistol\" rarity=\"1\" damage=\"12\" clip_size=\"12\" shot_interval=\"0.15\""},
         {"weapons/smg.xml", "upgrade_cost=\"500\" upgrade_levels=\"3\" purchase_cost=\"900\" medal_requirement=\"3\"",
          "name=\"SMG\" rarity=\"2\" damage=\"8\" clip_size=\"30\" shot_interval=\"0.08\""},
         {"weapons/shotgun.xml",
          "upgrade_cost=\"600\" upgrade_levels=\"3\" purchase_cost=\"1500\" medal_requirement=\"6\"",
          "name=\"Shotgun\" rarity=\"3\" damage=\"9\" projectiles_per_shot=\"3\" shot_interval=\"0.6\""}});
    Meta().SetWeaponPurchased(IdC("weapons/pistol.xml"), true);
    // One step brings the pistol to level 1 of 3; the smg and the shotgun stay unbought at level
    // 0.
    Meta().IncrementWeaponUpgradeLevel(IdC("weapons/pistol.xml"));
    Meta().SetEquippedWeapon(IdC("weapons/pistol.xml"));
}
