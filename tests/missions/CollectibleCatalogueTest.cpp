// The collectible catalogue on a catalogue file written for each test: reading it (missing, broken,
// COLLECTIBLES not first, many entries), the new finds presented one per call in file order, the
// engine settings of the two toggles, and the renderer's look-up through the game rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../script/LuaTestSupport.h"
#include "MissionsTestSupport.h"
#include "actors/ActorRendererBitmaps.h"
#include "data/DataManager.h"
#include "framework/FrameworkScreens.h"
#include "framework/ProgramCalls.h"
#include "missions/CollectibleCatalogue.h"
#include "missions/KvornGame.h"
#include "missions/KvornMetaState.h"
#include "missions/MetaText.h"
#include "missions/ProgressionModule.h"
#include "stage/WorldServices.h"

namespace {

// Framework calls arrive here as one line of text each, so a test can compare both the calls and
// their order.
std::vector<std::string> g_calls;
void Record(const char* line) { g_calls.push_back(line); }

// Each entry carries a different set of attributes, and the last one has only its id, so the tests
// can tell a present attribute from an absent one. The order matters: DATA_CHIP must stay at index
// 1 and ahead of SIN_ERASER.
const char kFour[] =
    "<array id=\"COLLECTIBLES\">"
    "<node id=\"FRIENDLY_FIRE\" name=\"Catch\" bm=\"a.png\" checkbox=\"Friendly fire\" />"
    "<node id=\"DATA_CHIP\" name=\"Chip\" bm=\"b.png\" enhancements=\"HACKING_TOOL\" />"
    "<node id=\"SIN_ERASER\" name=\"Eraser\" button=\"Erase\" />"
    "<node id=\"TENTACLE_STATUE\" />"
    "</array>";

// Sets up a recorded environment around one catalogue. Screen calls go to the global list, and
// program calls go to the fixture's own members.
class CollectibleCatalogueTest : public ::testing::Test {
protected:
    void SetUp() override {
        mtest::Start();
        g_calls.clear();
        FrameworkScreens::SetCallHook(Record);
        ProgramCalls::SetRecording(&program_calls_, &fakes_);
        EngineSettings::Reset();
    }
    void TearDown() override {
        FrameworkScreens::SetCallHook(nullptr);
        // The recording points into this fixture, so it has to be detached before the object is
        // destroyed.
        ProgramCalls::SetRecording(nullptr, nullptr);
        EngineSettings::Reset();
        catalogue.Clear();
        mtest::Finish();
    }
    // Any database already held for the path is released first, so the catalogue reads the text
    // just written and not one parsed by an earlier load.
    bool Load(const std::string& text) {
        DataManager::ReleaseDatabaseByPath(MetaText::DataPath("kvorn/collectibles.xml").c_str());
        mtest::Write("kvorn/collectibles.xml", text);
        return catalogue.Load();
    }
    // Found, enabled and acknowledged flags live in the progression module's state, not in the
    // catalogue; tests change them here and the catalogue reacts.
    static KvornMetaState& Meta() { return ProgressionModule::GetMetaState(); }

    CollectibleCatalogue catalogue;
    std::vector<std::string> program_calls_;
    ProgramFakes fakes_;
};

TEST_F(CollectibleCatalogueTest, ReadsTheCatalogueAndAnswersItsAttributes) {
    ASSERT_TRUE(Load(mtest::Xml(kFour)));
    EXPECT_EQ(catalogue.GetCount(), 4);
    EXPECT_STREQ(catalogue.GetIdByIndex(1), "DATA_CHIP");
    EXPECT_STREQ(catalogue.GetEnhancementsByIndex(1), "HACKING_TOOL");
    // Valid indexes run from 0 to 3; the count itself and negative values answer null.
    EXPECT_EQ(catalogue.GetIdByIndex(4), nullptr);
    EXPECT_EQ(catalogue.GetIdByIndex(-1), nullptr);
    EXPECT_STREQ(catalogue.GetCollectibleValue("SIN_ERASER", "button"), "Erase");
    // An attribute missing from an existing entry is null, not an empty string.
    EXPECT_EQ(catalogue.GetCollectibleValue("SIN_ERASER", "checkbox"), nullptr);
    EXPECT_EQ(catalogue.FindCollectible("NONE"), nullptr);
    // An overlong id and one that looks like a path are treated as unknown ids, like any other
    // miss.
    EXPECT_EQ(catalogue.FindCollectible(std::string(600, 'A').c_str()), nullptr);
    EXPECT_EQ(catalogue.FindCollectible("../x"), nullptr);
}

TEST_F(CollectibleCatalogueTest, ABrokenOrMisorderedFileIsAnEmptyCatalogueWithOneReport) {
    // The first row writes nothing, which tests an absent file. The last one holds a complete
    // COLLECTIBLES array behind another array and is still refused, because the array must come
    // first.
    struct Row {
        const char* name;
        std::string text;
        bool write;
    } rows[] = {
        {"no file", "", false},
        {"broken XML", "<?xml version=\"1.0\"?><root><array id=\"COLLECTIBLES\"><node id=\"A\"", true},
        {"no COLLECTIBLES", mtest::Xml("<array id=\"OTHER\"><node id=\"A\" /></array>"), true},
        {"COLLECTIBLES second", mtest::Xml("<array id=\"OTHER\"><node id=\"A\" /></array>" + std::string(kFour)), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Also needed for the row without a file; otherwise a database still held could stand in
        // for it.
        DataManager::ReleaseDatabaseByPath(MetaText::DataPath("kvorn/collectibles.xml").c_str());
        if (row.write) mtest::Write("kvorn/collectibles.xml", row.text);
        // Moves the starting point of the count, so that reports from earlier rows are not
        // included.
        luatest::LogMark();
        EXPECT_FALSE(catalogue.Load());
        EXPECT_EQ(luatest::LogCount("CollectibleCatalogue:"), 1);
        EXPECT_EQ(catalogue.GetCount(), 0);
        EXPECT_FALSE(catalogue.HasNewFound());
        EXPECT_FALSE(catalogue.ShowNextNewCollectible());
        // The list is not emptied between rows, so this covers all rows so far.
        EXPECT_TRUE(g_calls.empty());
    }
}

TEST_F(CollectibleCatalogueTest, NewFindsArePresentedInFileOrderOnePerCall) {
    ASSERT_TRUE(Load(mtest::Xml(kFour)));
    EXPECT_FALSE(catalogue.HasNewFound());
    EXPECT_FALSE(catalogue.ShowNextNewCollectible());
    EXPECT_TRUE(g_calls.empty());

    // Found in the opposite order to the file, so that presenting DATA_CHIP first proves that file
    // order decides.
    Meta().SetCollectibleFound("SIN_ERASER", true);
    Meta().SetCollectibleFound("DATA_CHIP", true);
    EXPECT_EQ(catalogue.CountFound(), 2);
    EXPECT_TRUE(catalogue.HasNewFound());
    // The message naming the item goes out before the screen is pushed.
    EXPECT_TRUE(catalogue.ShowNextNewCollectible());
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Message KvornCollectibleInfo ItemId=DATA_CHIP",
                                                 "PushScreen KvornCollectibleInfo 0"}));
    // While the information screen is stacked, nothing more is pushed.
    g_calls.clear();
    fakes_.stack = {"KvornMissionOver", "KvornCollectibleInfo"};
    // True although nothing was pushed: the answer says that a find is still being presented, not
    // that a new screen was opened.
    EXPECT_TRUE(catalogue.ShowNextNewCollectible());
    EXPECT_TRUE(g_calls.empty());
    // Its leave acknowledged the chip: the eraser comes next.
    fakes_.stack = {"KvornMissionOver"};
    // Acknowledging is what moves the presentation on. Showing the chip did not remove it from the
    // new finds.
    Meta().SetCollectibleAcknowledged("DATA_CHIP", true);
    EXPECT_TRUE(catalogue.ShowNextNewCollectible());
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Message KvornCollectibleInfo ItemId=SIN_ERASER",
                                                 "PushScreen KvornCollectibleInfo 0"}));
    Meta().SetCollectibleAcknowledged("SIN_ERASER", true);
    g_calls.clear();
    // Both entries are still found; they are no longer new because each has been acknowledged.
    EXPECT_FALSE(catalogue.HasNewFound());
    EXPECT_FALSE(catalogue.ShowNextNewCollectible());
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(CollectibleCatalogueTest, TheTogglesFollowTheEnabledStateAtEachApplication) {
    ASSERT_TRUE(Load(mtest::Xml(kFour)));
    // The last row follows one with both toggles on, so the settings must be written when a toggle
    // is off as well, not only when it is on.
    struct Row {
        bool friendly, tentacle;
    } rows[] = {{true, false}, {false, true}, {true, true}, {false, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.friendly) + std::to_string(row.tentacle));
        Meta().SetCollectibleEnabled("FRIENDLY_FIRE", row.friendly);
        Meta().SetCollectibleEnabled("TENTACLE_STATUE", row.tentacle);
        catalogue.ApplyEnabledEffects();
        EXPECT_EQ(EngineSettings::GetBool("friendly_fire"), row.friendly);
        // TENTACLE_STATUE drives two settings together, while FRIENDLY_FIRE drives one.
        EXPECT_EQ(EngineSettings::GetBool("hard_film_grain"), row.tentacle);
        EXPECT_EQ(EngineSettings::GetBool("twisted_bones"), row.tentacle);
    }
}

TEST_F(CollectibleCatalogueTest, AThousandEntriesAreCountedAndSearched) {
    std::string nodes;
    // The doubled comma puts an empty item in the middle of the enhancement list, which must not
    // spoil the load.
    for (int i = 0; i < 1000; ++i) nodes += "<node id=\"C" + std::to_string(i) + "\" enhancements=\"A,,B\" />";
    ASSERT_TRUE(Load(mtest::Xml("<array id=\"COLLECTIBLES\">" + nodes + "</array>")));
    EXPECT_EQ(catalogue.GetCount(), 1000);
    // The last of the thousand entries, so the search has to pass 999 others that are not found.
    Meta().SetCollectibleFound("C999", true);
    EXPECT_TRUE(catalogue.HasNewFound());
    EXPECT_TRUE(catalogue.ShowNextNewCollectible());
    EXPECT_EQ(g_calls.front(), "Message KvornCollectibleInfo ItemId=C999");
}

TEST_F(CollectibleCatalogueTest, TheRendererFindsTheGameRulesCatalogue) {
    // The renderer's look-up goes to the catalogue owned by the installed game rules, so this test
    // loads that one and leaves the fixture's own unused.
    KvornGame::Install();
    mtest::Write("kvorn/collectibles.xml", mtest::Xml(kFour));
    ASSERT_TRUE(KvornGame::Get().collectibles.Load());
    nString bitmap, name;
    EXPECT_TRUE(CollectibleCatalog::FindCollectible("DATA_CHIP", &bitmap, &name));
    EXPECT_STREQ(bitmap.Get(), "b.png");
    EXPECT_STREQ(name.Get(), "Chip");
    EXPECT_FALSE(CollectibleCatalog::FindCollectible("NONE", &bitmap, &name));
    KvornGame::Uninstall();
    // The same id that was found above now fails, because no rules are installed to supply a
    // catalogue.
    EXPECT_FALSE(CollectibleCatalog::FindCollectible("DATA_CHIP", &bitmap, &name));
}

}  // namespace
