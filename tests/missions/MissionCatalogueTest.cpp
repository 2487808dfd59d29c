// The mission catalogue and the acts as the game checks them at start: each fault of a broken
// catalogue is reported once, naming its entry; a sound one, and the shipped one, report nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "../script/LuaTestSupport.h"
#include "MissionsTestSupport.h"
#include "data/DataManager.h"
#include "missions/KvornMetaState.h"
#include "missions/MetaText.h"
#include "missions/MissionCatalogue.h"
#include "missions/ProgressionModule.h"

namespace {

using luatest::LogCount;
using luatest::LogMark;
using luatest::LogSince;

// Reads in binary mode, so the text reaches the test with its line endings unchanged. A fixture
// that cannot be opened gives an empty string, not an error at this point.
std::string Fixture(const std::string& name) {
    std::ifstream in(std::string(VQ_SOURCE_DIR) + "/tests/fixtures/catalogue/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class MissionCatalogueTest : public ::testing::Test {
protected:
    // The medals are the shipped ones, while the two stages are empty stubs that merely have to
    // exist. Nothing writes stages/gone.xml, which is what the missing-stage cases depend on.
    void SetUp() override {
        mtest::Start();
        mtest::CopyShipped("kvorn/medals.xml");
        mtest::Write("stages/there.xml", "<root />");
        mtest::Write("stages/also-there.xml", "<root />");
    }
    void TearDown() override { mtest::Finish(); }
    // Replaces a catalogue file (the data manager keeps what it read by path).
    static void Use(const std::string& file, const std::string& text) {
        // Without this release, the second round of a loop over fixtures would still check the
        // text of the first.
        DataManager::ReleaseDatabaseByPath(MetaText::DataPath(file.c_str()).c_str());
        mtest::Write(file, text);
    }
    // Gathers the warnings and errors logged since the last LogMark, both to explain a failed
    // expectation and to show that a sound catalogue logs none.
    static std::string Warnings() {
        std::string all;
        for (const std::string& line : LogSince())
            if (line.find("[WARNING]") != std::string::npos || line.find("[ERROR]") != std::string::npos)
                all += line + "\n";
        return all;
    }
};

// Stands in for the lookup of timeline events. It accepts a single name, so an act naming anything
// else passes only if that name is a screen.
bool OnlyKnownEvent(const char* name) { return std::string(name) == "KnownEvent"; }

TEST_F(MissionCatalogueTest, EachFaultOfABrokenCatalogueIsReportedOnceByName) {
    struct Case {
        const char* fixture;
        const char* file;  // the catalogue file it stands in for
        const char* report;
    } cases[] = {
        {"missions-missing-stage.xml", "kvorn/missions.xml",
         "Mission 'stages/gone.xml' of map 'MAIN' names a stage that is not there."},
        {"missions-duplicate-id.xml", "kvorn/missions.xml",
         "Mission 'stages/there.xml' is listed twice (maps 'MAIN' and 'SECRETS'); the first entry counts."},
        {"missions-unknown-medal.xml", "kvorn/missions.xml",
         "Mission 'stages/there.xml' names the unknown medal 'FLY_TO_THE_MOON=3'"},
        {"missions-huge-medal.xml", "kvorn/missions.xml",
         "Mission 'stages/there.xml': the medal 'SWIFT=99999999999999999999999' needs a whole number from 0 to 86400."},
        {"acts-missing-screen.xml", "kvorn/acts.xml",
         "Act 'ACT_1' of kvorn/acts.xml names the screen 'NoSuchScreen', which is neither a screen nor a timeline "
         "event"},
    };
    for (const Case& c : cases) {
        // Both files are put back to a sound state before one of them is replaced, so the single
        // report can only come from the fixture under test and not from the round before.
        Use("kvorn/missions.xml", Fixture("missions-clean.xml"));
        Use("kvorn/acts.xml", "<root />");
        Use(c.file, Fixture(c.fixture));
        LogMark();
        // The returned total and the log are checked separately: one report over both checks, and
        // exactly one log line with the expected text.
        const int reports = MissionCatalogue::Check() + MissionCatalogue::CheckActs(OnlyKnownEvent);
        EXPECT_EQ(reports, 1) << c.fixture << "\n" << Warnings();
        EXPECT_EQ(LogCount(c.report), 1) << c.fixture << "\n" << Warnings();
    }
}

TEST_F(MissionCatalogueTest, ASoundCatalogueReportsNothing) {
    Use("kvorn/missions.xml", Fixture("missions-clean.xml"));
    // The same acts fixture that fails in the broken cases is sound here, because the lookup
    // passed below accepts every name as a timeline event.
    Use("kvorn/acts.xml", Fixture("acts-missing-screen.xml"));
    LogMark();
    EXPECT_EQ(MissionCatalogue::Check(), 0) << Warnings();
    EXPECT_EQ(MissionCatalogue::CheckActs([](const char*) { return true; }), 0) << Warnings();
    EXPECT_EQ(Warnings(), "");
}

// The game's start runs the check: the progression state's start-up reports a broken catalogue.
TEST_F(MissionCatalogueTest, TheMetaStatesStartUpChecksTheCatalogue) {
    Use("kvorn/missions.xml", Fixture("missions-missing-stage.xml"));
    LogMark();
    ProgressionModule::GetMetaState().Init();
    EXPECT_EQ(LogCount("Mission 'stages/gone.xml' of map 'MAIN' names a stage that is not there."), 1);
}

// The shipped catalogue, with the shipped stages it names, reports nothing.
TEST_F(MissionCatalogueTest, TheShippedCatalogueReportsNothing) {
    namespace fs = std::filesystem;
    const fs::path base = fs::path(VQ_SOURCE_DIR) / "data/base";
    // Releases what may have been read under this path, so that GetDatabase below reads the
    // shipped copy.
    DataManager::ReleaseDatabaseByPath(MetaText::DataPath("kvorn/missions.xml").c_str());
    mtest::CopyShipped("kvorn/missions.xml");
    DMDatabase* missions = DataManager::GetDatabase(MetaText::DataPath("kvorn/missions.xml").c_str());
    ASSERT_NE(missions, nullptr);
    int count = 0;
    for (int m = 0; m < missions->GetNumberOfArrays(); ++m) {
        DMArray* map = missions->GetArrayByIndex(m);
        for (int i = 0; map && i < map->GetNumberOfNodes(); ++i, ++count) {
            const char* id = map->GetNodeByIndex(i)->id;
            // A listed stage with no shipped file is passed over here, so it stays absent from the
            // test data and Check itself gets to report it.
            if (id && fs::is_regular_file(base / id)) mtest::CopyShipped(id);
        }
    }
    // A catalogue that was read as empty would also give no reports, so at least one entry is
    // required before the result means anything.
    EXPECT_GE(count, 1);
    LogMark();
    EXPECT_EQ(MissionCatalogue::Check(), 0) << Warnings();
}

}  // namespace
