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

class FeatureListsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Alerts().clear();
        VQI_SetNativeAlertHandler(RecordAlert);
    }
    void TearDown() override { VQI_SetNativeAlertHandler(nullptr); }
};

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
    const std::vector<std::string> expected = {
        "2:Feature 'ANALYST' is forbidden at application level, specify it at variant level instead.",
        "2:Feature 'ANALYST' is forbidden on target platform.",
    };
    EXPECT_EQ(Alerts(), expected);
}

}  // namespace
