// Counts in translated texts: a translation is used only when its conversions are the source's
// one "%d"; otherwise the source, with one warning per text id. Text from data is never a format.
#include <gtest/gtest.h>

#include "GraphicsTestSupport.h"
#include "screens/LocalizedFormat.h"

namespace {

// The console's history holds the warnings.
class LocalizedFormatTest : public GraphicsTest {};

TEST_F(LocalizedFormatTest, ATranslationIsUsedOnlyWithTheSourcesConversions) {
    struct Row {
        const char* translated;
        const char* source;
        int count;
        const char* shown;
        bool warned;
    } rows[] = {
        {"%d mods enabled", "%d mods enabled", 2, "2 mods enabled", false},
        {"%d Mods aktiv", "%d mods enabled", 12, "12 Mods aktiv", false},
        {"100%% sure: %d", "%d mods enabled", -3, "100% sure: -3", false},
        {"%s mods", "%d mods enabled", 2, "2 mods enabled", true},
        {"%d of %d mods", "%d mods enabled", 2, "2 mods enabled", true},
        {"mods", "%d mods enabled", 2, "2 mods enabled", true},
        {"%n%d", "%d mods enabled", 2, "2 mods enabled", true},
        {"%5d mods", "%d mods enabled", 2, "2 mods enabled", true},
        {"%d mods %", "%d mods enabled", 2, "2 mods enabled", true},
        {nullptr, "%d mods enabled", 2, "2 mods enabled", true},
        {"%i mods", "%i mods", 7, "7 mods", false},
        // A source that is no single count is shown as it stands.
        {"%d", "%s mods", 2, "%s mods", true},
        {"%d", "", 2, "", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.translated ? row.translated : "(null)") + " / " + row.source);
        LocalizedFormat::ResetWarningsForTests();
        ClearLog();
        EXPECT_EQ(LocalizedFormat::FormatCount("MOD_STATUS", row.translated, row.source, row.count), row.shown);
        EXPECT_EQ(CountLog("does not take the source's count"), row.warned ? 1 : 0);
    }
}

TEST_F(LocalizedFormatTest, TheWarningComesOncePerId) {
    LocalizedFormat::ResetWarningsForTests();
    ClearLog();
    for (int i = 0; i < 3; ++i) LocalizedFormat::FormatCount("MOD_STATUS", "%s mods", "%d mods enabled", i);
    LocalizedFormat::FormatCount("OTHER", "%s", "%d", 1);
    EXPECT_EQ(CountLog("does not take the source's count"), 2);
}

TEST_F(LocalizedFormatTest, ConversionsAreReadInOrderWithoutPercentSigns) {
    std::string found;
    EXPECT_TRUE(LocalizedFormat::ReadConversions("a %d b %% c %-5.2f %s", &found));
    EXPECT_EQ(found, "d;-5.2f;s;");
    EXPECT_FALSE(LocalizedFormat::ReadConversions("50 %", &found));
    EXPECT_FALSE(LocalizedFormat::ReadConversions("%5", &found));
}

}  // namespace
