// Collecting feature lists while prog.xml is read, and their developer-mode validation.
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "core/runtime/FeatureLists.h"

#include "ConfigTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace config_test;

// The recorded alerts and the installed handler outlive a single test. Each test therefore starts
// from an empty list, and the handler is taken off afterwards so that code run later does not
// report into it.
class FeatureListsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Alerts().clear();
        VQI_SetNativeAlertHandler(RecordAlert);
    }
    void TearDown() override { VQI_SetNativeAlertHandler(nullptr); }
};

// PROGRAM and PROGRAM_DEVELOPER end in the same text, in the order of the calls. In "A, B,,C" the
// empty part between the two commas is dropped, which leaves "A, B,C". A list number of 4 and a
// null text change none of the three lists.
TEST_F(FeatureListsTest, AppendJoinsPartsWithSingleCommasIntoTheChosenList) {
    FeatureLists lists;
    lists.Append("DEVELOPER_MODE", FeatureLists::PROGRAM);
    lists.Append("A, B,,C", FeatureLists::PROGRAM_DEVELOPER);  // blanks inside a part are kept
    lists.Append("X;Y", FeatureLists::COMMAND_LINE);
    lists.Append("V", FeatureLists::VARIANT);
    lists.Append("IGNORED", 4);
    lists.Append(nullptr, FeatureLists::PROGRAM);
    EXPECT_STREQ(lists.Program().Get(), "DEVELOPER_MODE,A, B,C");
    EXPECT_STREQ(lists.CommandLine().Get(), "X;Y");
    EXPECT_STREQ(lists.Variant().Get(), "V");
}

// The whole variant id is compared, size class included: "SWITCH" brings in its forced feature,
// while "SWITCH/SMALL" adds nothing. A null id is accepted and leaves the list empty.
TEST_F(FeatureListsTest, PlatformRulesApplyOnlyToExactPlatformIds) {
    struct Case {
        const char* variant;
        const char* forced;
    } cases[] = {
        {"SWITCH", "NO_EXTERNAL_LINKS"},
        {"WINDOWS_GAME_CORE", "ACCOUNT_MANAGEMENT,ACCOUNT_MANAGEMENT_NO_INTERACTION,NO_EXTERNAL_LINKS"},
        {"XBOX_SERIES_X", "ACCOUNT_MANAGEMENT,HIDE_ACHIEVEMENT_NOTIFICATIONS,NO_EXTERNAL_LINKS"},
        {"SWITCH/SMALL", ""},
        {"LINUX", ""},
        {"IOS", ""},
    };
    for (const Case& c : cases) {
        FeatureLists lists;
        lists.AddPlatformFeatures(c.variant);
        EXPECT_STREQ(lists.Variant().Get(), c.forced) << c.variant;
    }
    FeatureLists none;
    none.AddPlatformFeatures(nullptr);
    EXPECT_STREQ(none.Variant().Get(), "");
}

TEST_F(FeatureListsTest, ValidationReportsOnlyWhenChecking) {
    {
        // Without SetCheck(true) the forbidden token is stored silently, so this block must leave
        // the alerts empty.
        FeatureLists lists;
        lists.Append("ANALYST", FeatureLists::PROGRAM);
    }
    EXPECT_TRUE(Alerts().empty());

    {
        FeatureLists lists;
        lists.SetCheck(true);
        lists.Append("SHOW_FPS", FeatureLists::PROGRAM);
        // The token test also splits at semicolons, so the validation does too.
        lists.Append("X;ANALYST", FeatureLists::COMMAND_LINE);
        lists.AddPlatformFeatures("PS4");
        lists.Append("ANALYST,UNKNOWN_THING", FeatureLists::VARIANT);
    }
    // The alerts come in the order of the calls. ANALYST inside the command-line text counts as
    // application level, and the one in the variant list is refused because of PS4. SHOW_FPS and
    // UNKNOWN_THING raise nothing here.
    const std::vector<std::string> expected = {
        "2:Feature 'ANALYST' is forbidden at application level, specify it at variant level instead.",
        "2:Feature 'ANALYST' is forbidden on target platform.",
    };
    EXPECT_EQ(Alerts(), expected);
}

}  // namespace

namespace {

// The warnings the log holds after line number `after`.
std::vector<std::string> WarningsAfter(uint32_t after) {
    std::vector<std::string> out;
    VQConsole* console = VQI_GetConsole();
    // The history is walked under the console's lock, and each text is copied into a string so
    // that the result stays valid after Unlock.
    console->Lock();
    for (int i = 0; i < console->HistoryCount(); ++i) {
        const ConsoleLine* line = console->HistoryLine(i);
        if (line && line->line_number > after && line->level == 1 && line->text) out.emplace_back(line->text);
    }
    console->Unlock();
    return out;
}

uint32_t LastLine() {
    VQConsole* console = VQI_GetConsole();
    console->Lock();
    // An empty history gives 0, so a following WarningsAfter call accepts lines numbered from 1
    // upwards.
    uint32_t last = console->HistoryCount() > 0 ? console->HistoryLine(console->HistoryCount() - 1)->line_number : 0;
    console->Unlock();
    return last;
}

// A misspelt feature on the command line does nothing: it is named once in a warning; known names and
// the program's own lists give none.
TEST_F(FeatureListsTest, EachUnknownCommandLineFeatureIsNamedInOneWarning) {
    const int verbosity = VQI_GetVerbosity();
    VQI_SetVerbosity(0);  // warnings reach the history
    VQI_SetConsoleEnabled(true);
    VQI_GetConsole()->Start(nullptr);
    FeatureLists lists;
    lists.Append("NOT_A_FEATURE_AT_ALL", FeatureLists::PROGRAM);
    // Comma, semicolon and blank split this into six tokens. SHOW_FSP stands twice but counts
    // once, and trace_clock is unknown because case matters, which makes 2. The unknown name in
    // the PROGRAM list is not counted.
    lists.Append("SHOW_FPS,SHOW_FSP;TRACE_PLAYER SHOW_FSP,NO_SOUND,trace_clock", FeatureLists::COMMAND_LINE);
    // The line number is taken right before the call, so warnings logged earlier stay out of the
    // count.
    const uint32_t before = LastLine();
    EXPECT_EQ(lists.WarnUnknownCommandLine(), 2);
    std::vector<std::string> warnings = WarningsAfter(before);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0].find("Unknown feature 'SHOW_FSP' in --features"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[1].find("Unknown feature 'trace_clock' in --features"), std::string::npos) << warnings[1];

    FeatureLists known;
    known.Append("SHOW_FPS,TRACE_CLOCK,NO_SOUND,AUTO_TESTING_MODE", FeatureLists::COMMAND_LINE);
    const uint32_t again = LastLine();
    EXPECT_EQ(known.WarnUnknownCommandLine(), 0);
    EXPECT_TRUE(WarningsAfter(again).empty());
    VQI_SetVerbosity(verbosity);
}

}  // namespace
