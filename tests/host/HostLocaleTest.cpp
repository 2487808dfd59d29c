/*
 * Checks how locale text becomes a language and a country, first by giving texts straight to the
 * parser, then by asking for the preferred locale. The second group runs on a fixture that clears
 * four locale variables before a test and puts them back afterwards, so LANG set by the test is
 * the one source among them. A refused text has to leave both output buffers empty, not merely
 * return 0.
 */
#include "platform/HostPlatform.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string>

namespace {

TEST(HostLocale, ParsesPosixLocaleTexts) {
    struct Case {
        const char* text;
        int ok;
        const char* language;
        const char* country;
    } cases[] = {
        {"fi_FI.UTF-8", 1, "fi", "FI"},
        {"pt_BR", 1, "pt", "BR"},
        {"de_DE@euro", 1, "de", "DE"},
        {"en", 1, "en", ""},
        {"zh_TW.Big5@stroke", 1, "zh", "TW"},
        {"C", 0, "", ""},
        {"C.UTF-8", 0, "", ""},
        {"POSIX", 0, "", ""},
        {"", 0, "", ""},
        {nullptr, 0, "", ""},
    };
    for (const Case& c : cases) {
        // The buffers start with junk so that a refusal which left them untouched would fail the
        // comparison with "".
        char language[16] = "junk", country[16] = "junk";
        EXPECT_EQ(HP_ParseLocaleText(c.text, language, sizeof(language), country, sizeof(country)), c.ok)
            << (c.text ? c.text : "(null)");
        EXPECT_STREQ(language, c.language);
        EXPECT_STREQ(country, c.country);
    }
}

TEST(HostLocale, CutsLongPartsToTheBuffer) {
    // Four bytes hold "abc" and the terminator, three hold "XY"; a cut part still counts as
    // success.
    char language[4], country[3];
    EXPECT_TRUE(HP_ParseLocaleText("abcdefgh_XYZW", language, sizeof(language), country, sizeof(country)));
    EXPECT_STREQ(language, "abc");
    EXPECT_STREQ(country, "XY");
}

// The user's choice comes from the locale variables when nothing else names one.
class HostLocaleEnvironment : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
            const char* value = getenv(name);
            // The value is copied because getenv's pointer may go stale after unsetenv. The flag
            // keeps "unset" apart from "set but empty", which TearDown restores differently.
            saved_.push_back({name, value ? value : "", value != nullptr});
            unsetenv(name);
        }
    }
    void TearDown() override {
        for (const Saved& s : saved_) {
            if (s.set)
                setenv(s.name, s.value.c_str(), 1);
            else
                unsetenv(s.name);
        }
    }
    struct Saved {
        const char* name;
        std::string value;
        bool set;
    };
    std::vector<Saved> saved_;
};

TEST_F(HostLocaleEnvironment, LangNamesLanguageAndRegion) {
    setenv("LANG", "fi_FI.UTF-8", 1);
    char language[32], country[32];
    ASSERT_TRUE(HP_GetPreferredLocale(language, sizeof(language), country, sizeof(country)));
    EXPECT_STREQ(language, "fi");
    EXPECT_STREQ(country, "FI");
}

TEST_F(HostLocaleEnvironment, CAndPosixMeanNoLanguage) {
    for (const char* value : {"C", "POSIX", "C.UTF-8"}) {
        setenv("LANG", value, 1);
        char language[32] = "x", country[32] = "x";
        EXPECT_FALSE(HP_GetPreferredLocale(language, sizeof(language), country, sizeof(country))) << value;
        EXPECT_STREQ(language, "");
        EXPECT_STREQ(country, "");
    }
}

}  // namespace
