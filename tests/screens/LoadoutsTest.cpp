// The loadouts screen: the current equipment saved on entering, a slot click switching the loadout
// and telling the screens (the active one again too), strict slot numbers, "Equipped" under the
// active slot, space closing, and the summary's icon places (a loadout without a weapon leaves the
// weapon's row out and keeps the other rows where they are).
#include <string>
#include <vector>

#include "../missions/MissionsTestSupport.h"
#include "../render/UIIconEffectSpy.h"
#include "WeaponsTestSupport.h"
#include "actors/EnhancementCatalogue.h"
#include "actors/WeaponType.h"
#include "core/Events.h"
#include "screens/KvornLoadouts.h"
#include "ui/ScreenManager.h"

namespace {

using metatest::Count;

class TestLoadouts : public KvornLoadouts {
public:
    bool OnLoad() override {
        for (const char* button : {"Slot_0", "Slot_1", "Slot_2", "Close", "fader", "Equipped"})
            shoptest::AddButton(this, button);
        return true;
    }
};

class LoadoutsTest : public WeaponsTest {
protected:
    void SetUp() override {
        WeaponsTest::SetUp();
        WriteShippedLike();
        WriteCatalogue();
        Meta().PurchaseEnhancementSlot("CYBERWARE", 0);
        Meta().SetSlotEnhancement("CYBERWARE", 0, "TOUGH_CIVILIANS");
        Screen::Preload(&screen);
        Push(&screen);
        screen.OnEnter();
    }
    void ExpectNotified(int special) {
        for (const char* name : {"KvornMetagame", "KvornSelectEnhancementsGridCyberware",
                                 "KvornSelectEnhancementsGridWeaponMods", "KvornSelectFiremode"})
            EXPECT_EQ(Count(std::string("Message ") + name + " LoadoutChanged="), 1) << name;
        EXPECT_EQ(Count("Message KvornSelectSpecial LoadoutChanged="), special);
    }
    TestLoadouts screen;
};

TEST_F(LoadoutsTest, EnteringSavesTheEquipmentIntoTheActiveLoadout) {
    ASSERT_EQ(screen.loadouts.size(), 3u);
    EXPECT_EQ(screen.loadouts[0].weapon, IdC("weapons/pistol.xml"));
    ASSERT_EQ(screen.loadouts[0].cyberware.size(), 1u);
    EXPECT_NE(screen.loadouts[0].cyberware[0], nullptr);
    EXPECT_TRUE(screen.loadouts[1].weapon.empty());
    EXPECT_EQ(screen.GetComp("Equipped")->parent, screen.GetComp("Slot_0"));
    EXPECT_TRUE(screen.GetComp("Equipped")->visible);
}

TEST_F(LoadoutsTest, ASlotClickSelectsThatLoadoutNotifiesAndCloses) {
    Clear();
    screen.OnClick(screen.GetComp("Slot_1"), 0);
    EXPECT_EQ(Meta().GetActiveLoadoutSlot(), 1);
    ExpectNotified(2);
    EXPECT_TRUE(screen.leaving);
    // The loadout left keeps what was carried; the new one starts empty.
    EXPECT_EQ(Meta().GetLoadout(0).weapon, IdC("weapons/pistol.xml"));
    EXPECT_EQ(Meta().GetSlotEnhancement("CYBERWARE", 0), nullptr);
    // The active one again: saved, reloaded, still notified.
    screen.leaving = false;
    screen.OnEnter();
    Clear();
    screen.OnClick(screen.GetComp("Slot_1"), 0);
    EXPECT_EQ(Meta().GetActiveLoadoutSlot(), 1);
    ExpectNotified(2);
}

TEST_F(LoadoutsTest, SlotNumbersOutsideTheListOrNotNumbersDoNothing) {
    Clear();
    for (const char* name : {"Slot_3", "Slot_x", "Slot_-1", "Slot_", "Slot_1x"}) {
        UIComp* c = MakeComp(name, nullptr, UICOMP_BUTTON);
        screen.OnClick(c, 0);
        EXPECT_FALSE(screen.leaving) << name;
    }
    EXPECT_EQ(Meta().GetActiveLoadoutSlot(), 0);
    EXPECT_TRUE(metatest::Lines().empty());
}

TEST_F(LoadoutsTest, SpaceClosesTheScreen) {
    vq_event_t event = {};
    event.type = VQ_EVENT_KEY_DOWN;
    event.small.i = 33;
    screen.OnInput(&event);
    EXPECT_FALSE(screen.leaving);
    event.small.i = 32;
    screen.OnInput(&event);
    EXPECT_TRUE(screen.leaving);
}

TEST_F(LoadoutsTest, FiveIconsOfARowSitFortyTwoApartAroundTheCentre) {
    const float expected[5] = {-84.0f, -42.0f, 0.0f, 42.0f, 84.0f};
    for (int k = 0; k < 5; ++k) EXPECT_FLOAT_EQ(KvornLoadouts::IconOffset(k, 5), expected[k]);
    EXPECT_FLOAT_EQ(KvornLoadouts::IconOffset(0, 1), 0.0f);
}

TEST_F(LoadoutsTest, ALoadoutWithoutAWeaponLeavesItsRowOutAndTheOtherRowsInPlace) {
    UIIconEffectSpy spy(false);
    Enhancement chip, mod;
    chip.icon = spy.Bitmap("chip");
    mod.icon = spy.Bitmap("mod");
    WeaponType* pistol = WeaponType::Get(IdC("weapons/pistol.xml"));
    ASSERT_NE(pistol, nullptr);
    pistol->icon = spy.Bitmap("gun");
    UIComp* slot = screen.GetComp("Slot_1");
    ASSERT_NE(slot, nullptr);
    // Laid out at the large variant's scale (1.5): the row is drawn in the slot's own frame, whose
    // size is the layout's 200 x 300, not the 300 x 450 it covers on the screen.
    slot->unscaled_width = 200.0f;
    slot->unscaled_height = 300.0f;
    slot->width = 300.0f;
    slot->height = 450.0f;
    KvornLoadout armed;
    armed.weapon = IdC("weapons/pistol.xml");
    armed.cyberware = {&chip};
    armed.weapon_mods = {&mod, &mod};
    KvornLoadout unarmed = armed;
    unarmed.weapon.clear();
    const std::vector<std::string> rows = {"draw chip 100 225 0 0.35", "draw mod 79 275 0 0.35",
                                           "draw mod 121 275 0 0.35"};
    struct Row {
        const KvornLoadout* loadout;
        std::vector<std::string> draws;
    } cases[] = {{&armed, {"draw gun 100 45 0 0.7", rows[0], rows[1], rows[2]}}, {&unarmed, rows}};
    for (const Row& row : cases) {
        screen.loadouts[1] = *row.loadout;
        screen.DrawSummary(slot, 1);
        std::vector<std::string> draws;
        for (const std::string& call : spy.Take())
            if (call.rfind("draw ", 0) == 0) draws.push_back(call);
        EXPECT_EQ(draws, row.draws) << "weapon '" << row.loadout->weapon << "'";
    }
    pistol->icon = nullptr;
}

}  // namespace
