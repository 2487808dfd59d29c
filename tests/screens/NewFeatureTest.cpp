// The new-feature pop-up on its shipped layout: the icon's flight and landing (one burst, one
// "Hit"), waiting for the fade-in, fading in again after being covered, the texts of each kind and
// the cleared "new" mark, "Show" by kind, and the random enhancement of a visit without a message.
#include <stdlib.h>

#include <string>

#include "../missions/MissionsTestSupport.h"
#include "WeaponsTestSupport.h"
#include "actors/EnhancementCatalogue.h"
#include "player/AbilityDefinition.h"
#include "screens/KvornNewFeature.h"
#include "ui/ScreenManager.h"

namespace {

// A screen that leaves the stack when it goes (the manager's teardown touches only live screens).
template <class T>
class Popped : public T {
public:
    using T::T;
    // The tests keep their screens as locals, so a screen dies before TearDown reaches the stack.
    // This destructor runs ahead of the screen's own: it pops the screen if it is still stacked,
    // then removes an entry the pop may have left, so the stack keeps no pointer to a dead object.
    ~Popped() override {
        if (ScreenManager::IsScreenPtrInStack(this)) ScreenManager::PopScreen(this, false);
        ScreenManager::Data().stack.Remove(this);
    }
};

using metatest::Count;
using shoptest::TextOf;

// Counts "Hit" on its way in and hands each message on, so the real handling still runs.
class RecordingNewFeature : public KvornNewFeature {
public:
    bool OnScreenMessage(Screen* sender, const char* key, const char* value) override {
        if (key && strcmp(key, "Hit") == 0) ++hits;
        return KvornNewFeature::OnScreenMessage(sender, key, value);
    }
    int hits = 0;
};

class NewFeatureTest : public WeaponsTest {
protected:
    void SetUp() override {
        WeaponsTest::SetUp();
        for (const char* file : {"ui/KvornNewFeature.lua", "ui/KvornNewFeature-events.lua"}) mtest::CopyShipped(file);
        WriteFile("abilities/abilities.xml",
                  mtest::Xml("<array id=\"ABILITIES\"><node id=\"ROCKETS\" title=\"Rockets\" description=\"Boom.\" "
                             "/></array>"));
        AbilityDefinition::SetDataFolder(folder_.c_str());
        ScreenManager::Init(1280, 720);
    }
    // The stack is emptied and pending deletes are flushed before the base fixture takes down its
    // part; the manager itself goes last.
    void TearDown() override {
        ScreenManager::PopAllScreens();
        ScreenManager::Data().stack.Clear();
        ScreenManager::FlushPendingDeletes();
        pushed_.clear();
        AbilityDefinition::SetDataFolder("");
        WeaponsTest::TearDown();
        ScreenManager::Shutdown();
    }
    // layout_file has to be set before Preload, which loads the layout. OnEnter is called by hand
    // once the screen is pushed. A failed ASSERT leaves only this helper, not the test that called
    // it.
    void Open(KvornNewFeature& screen) {
        screen.layout_file = folder_ + "/ui/KvornNewFeature.lua";
        ASSERT_TRUE(Screen::Preload(&screen));
        Push(&screen);
        screen.OnEnter();
    }
};

TEST_F(NewFeatureTest, TheIconLandsInTheFourthUpdateWithOneBurstAndOneHit) {
    Popped<RecordingNewFeature> screen;
    screen.OnScreenMessage(nullptr, "AbilityId", "ROCKETS");
    Open(screen);
    ASSERT_NE(screen.GetComp("emitter"), nullptr);
    // Before the fade-in reaches 0.95 nothing moves.
    screen.trans = 0.9f;
    screen.leaving = false;
    // 0.75 s of updates pass with the fade at 0.9, and reveal_time has to stay at zero: the flight
    // must not use up its time behind the fade.
    for (int i = 0; i < 6; ++i) screen.OnUpdate(0.125f);
    EXPECT_EQ(screen.reveal_time, 0.0f);
    EXPECT_FLOAT_EQ(screen.GetComp("Icon")->position_offset[2], -2.0f);
    EXPECT_EQ(screen.landings, 0);
    screen.trans = 1.0f;
    // 0.125 is exact in binary, so the steps add up without rounding. After three (0.375 s)
    // nothing has landed; the fourth reaches 0.5 s and lands the icon, and the four after it must
    // not repeat the burst or the message.
    for (int i = 1; i <= 8; ++i) {
        screen.OnUpdate(0.125f);
        EXPECT_EQ(screen.landings, i >= 4 ? 1 : 0) << i;
        EXPECT_EQ(screen.hits, i >= 4 ? 1 : 0) << i;
    }
    EXPECT_FLOAT_EQ(screen.GetComp("Icon")->position_offset[2], 0.0f);
    EXPECT_FLOAT_EQ(screen.GetComp("TextGroup")->alpha, 2.0f);
    // Covered by another screen: the fade-in starts again.
    Popped<RecordingScreen> cover("Cover");
    // The cover is declared after the screen and so is destroyed first, which takes the stack
    // apart from the top.
    Screen::Preload(&cover);
    Push(&cover);
    screen.OnUpdate(0.125f);
    EXPECT_EQ(screen.trans, 0.0f);
}

TEST_F(NewFeatureTest, EachKindShowsItsTextsAndClearsTheNewMark) {
    WriteShippedLike();
    mtest::AddEnhancement("ARMOR", "BODY");
    mtest::AddEnhancement("SCOPE", "GUN");
    mtest::AddEnhancement("ODD", "TRINKET");
    struct Row {
        const char* key;
        std::string id;
        const char* name;
        const char* headline_word;
    } rows[] = {{"AbilityId", "ROCKETS", "Rockets", "SPECIAL Weapon"},
                {"WeaponId", IdC("weapons/smg.xml"), "SMG", "Firemode"},
                {"EnhancementId", "ARMOR", nullptr, "Cyberware"},
                {"EnhancementId", "SCOPE", nullptr, "Weapon Mod"},
                {"EnhancementId", "ODD", nullptr, "|Enhancement|"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        // The mark is set first, so the check below cannot pass on an id that was never marked.
        Meta().SetFeatureNew(row.id.c_str(), true);
        Popped<KvornNewFeature> screen;
        Open(screen);
        // The message comes after OnEnter, which may already have announced a random enhancement;
        // the new item has to replace it.
        screen.OnScreenMessage(nullptr, row.key, row.id.c_str());
        EXPECT_FALSE(Meta().IsFeatureNew(row.id.c_str()));
        EXPECT_EQ(screen.item_kind, row.key);
        if (row.name) {
            EXPECT_EQ(TextOf(screen.GetComp("Name")), row.name);
        }
        EXPECT_NE(TextOf(screen.GetComp("New")).find(row.headline_word), std::string::npos);
        Pop(&screen);
        pushed_.clear();
    }
    // An id missing from the data changes nothing.
    Popped<KvornNewFeature> screen;
    Open(screen);
    screen.OnScreenMessage(nullptr, "EnhancementId", "ARMOR");
    screen.OnScreenMessage(nullptr, "EnhancementId", "NOPE");
    screen.OnScreenMessage(nullptr, "WeaponId", "weapons/none.xml");
    EXPECT_NE(TextOf(screen.GetComp("New")).find("Cyberware"), std::string::npos);
}

TEST_F(NewFeatureTest, ShowOpensTheItemsScreenByKind) {
    WriteShippedLike();
    mtest::AddEnhancement("ARMOR", "BODY");
    mtest::AddEnhancement("ODD", "TRINKET");
    const std::string smg = IdC("weapons/smg.xml");
    struct Row {
        const char* key;
        std::string id;
        bool closes;
        // The recorded calls in order: the tab is chosen first, the item's screen gets its id or
        // group before it is pushed, and for cyberware the enhancement is named only after the
        // push. ODD expects no call and the pop-up stays open, although the click still counts as
        // handled.
        std::vector<std::string> lines;
    } rows[] = {
        {"WeaponId",
         smg,
         true,
         {"Message KvornMetagame SelectTab=Weapons", "Message KvornSelectFiremode WeaponType=" + smg,
          "PushScreen KvornSelectFiremode 0"}},
        {"AbilityId",
         "ROCKETS",
         true,
         {"Message KvornMetagame SelectTab=Weapons", "Message KvornSelectSpecial AbilityId=ROCKETS",
          "PushScreen KvornSelectSpecial 0"}},
        {"EnhancementId",
         "ARMOR",
         true,
         {"Message KvornMetagame SelectTab=Cyberware", "Message KvornSelectEnhancementsGridCyberware group=CYBERWARE",
          "PushScreen KvornSelectEnhancementsGridCyberware 0",
          "Message KvornSelectEnhancementsGridCyberware ShowEnhancement=ARMOR"}},
        {"EnhancementId", "ODD", false, {}},
        {"EnhancementId", "NOPE", false, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        Popped<KvornNewFeature> screen;
        screen.OnScreenMessage(nullptr, row.key, row.id.c_str());
        Open(screen);
        screen.leaving = false;
        // Drops what opening the screen recorded, so that only the click is compared.
        Clear();
        EXPECT_TRUE(screen.OnClick(screen.GetComp("Show"), 0));
        EXPECT_EQ(metatest::Lines(), row.lines);
        EXPECT_EQ(screen.leaving, row.closes);
        Pop(&screen);
        pushed_.clear();
    }
    // Without an item "Show" is not handled; "OK" closes.
    Popped<KvornNewFeature> empty;
    EXPECT_FALSE(empty.OnClick(nullptr, 0));
    mtest::AddEnhancement("X", "BODY");
    Open(empty);
    // OnEnter picks an enhancement by itself, so the kind is cleared by hand to reach the state
    // without an item.
    empty.item_kind.clear();
    EXPECT_FALSE(empty.OnClick(empty.GetComp("Show"), 0));
    empty.leaving = false;
    EXPECT_TRUE(empty.OnClick(empty.GetComp("OK"), 0));
    EXPECT_TRUE(empty.leaving);
}

TEST_F(NewFeatureTest, AVisitWithoutAMessageAnnouncesARandomEnhancement) {
    struct Row {
        int count, r, index;
    } rows[] = {{0, 5, -1}, {1, 5, 0}, {3, 0, 1}, {3, 1, 2}, {3, 7, 2}, {100, 39, 40}, {100, 40, 1}, {41, 80, 1}};
    // The rows with two or more entries fit 1 + r % min(count - 1, 40): count 3 and r 7 give 1 + 7
    // % 2 = 2, count 100 and r 40 give 1 + 40 % 40 = 1. Index 0 comes up only for a single entry,
    // and an empty catalogue gives -1.
    for (const Row& row : rows)
        EXPECT_EQ(KvornNewFeature::RandomEnhancementIndex(row.count, row.r), row.index) << row.count << " " << row.r;
    mtest::AddEnhancement("E0", "BODY");
    mtest::AddEnhancement("E1", "BODY");
    mtest::AddEnhancement("E2", "GUN");
    for (unsigned seed = 1; seed <= 8; ++seed) {
        // Seeding makes each round's pick repeatable. With three entries the index is 1 or 2, so
        // E0 must not come up.
        srand(seed);
        Popped<KvornNewFeature> screen;
        Open(screen);
        EXPECT_EQ(screen.item_kind, "EnhancementId");
        EXPECT_TRUE(screen.item_id == "E1" || screen.item_id == "E2") << screen.item_id;
        Pop(&screen);
        pushed_.clear();
    }
    // The announced item stays for the next visit.
    Popped<KvornNewFeature> screen;
    screen.OnScreenMessage(nullptr, "AbilityId", "ROCKETS");
    Open(screen);
    // Open has already entered once; this second call stands for the next visit and must not draw
    // a random item over the ability.
    screen.OnEnter();
    EXPECT_EQ(screen.item_id, "ROCKETS");
}

}  // namespace
