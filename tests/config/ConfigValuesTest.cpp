// Conversions of single prog.xml values and package conditions.
#include "core/ProgramConfig.h"
#include "core/runtime/ProgramConfigLoader.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>

namespace {

// The period is a billion nanoseconds divided by the limit and cut to a whole number: 60 gives
// 16666666. Limits are held between 2 and 1000, so 1 gives the period of 2 and 5000 that of 1000;
// text that is no number ends at the lower bound.
TEST(ConfigValues, FpsLimitBecomesAClampedFramePeriod) {
    struct Case {
        const char* value;
        int64_t period;
    } cases[] = {
        {"30", 33333333},  {"60", 16666666},  {"0", 500000000},    {"1", 500000000},  {"2", 500000000},
        {"1000", 1000000}, {"5000", 1000000}, {"fast", 500000000}, {"-7", 500000000},
    };
    for (const Case& c : cases) EXPECT_EQ(VQI_FramePeriodFromFpsLimit(c.value), c.period) << c.value;
}

// The lowest level named wins, wherever it stands in the text: "WARNING INFO" gives 0 and
// "SYSTEM,ERROR" gives 2. Matching is by upper-case name, and no match gives 0.
TEST(ConfigValues, VerbosityIsTheFirstLevelNameFound) {
    struct Case {
        const char* value;
        int level;
    } cases[] = {
        {"INFO", 0},         {"WARNING", 1},      {"ERROR", 2},   {"SYSTEM", 3},
        {"WARNING INFO", 0}, {"SYSTEM,ERROR", 2}, {"verbose", 0}, {"", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(VQI_VerbosityFromText(c.value), c.level) << c.value;
}

TEST(ConfigValues, ResolutionTextsSplitAtTheFirstX) {
    struct Case {
        const char* value;
        int w, h;
    } cases[] = {{"1280x720", 1280, 720}, {"1280", 1280, 0}, {"x720", 0, 720}, {"big", 0, 0}};
    for (const Case& c : cases) {
        // Starting at -1 shows that a missing or unreadable part is written as 0 and not left
        // alone.
        int32_t w = -1, h = -1;
        VQI_ParseResolution(c.value, &w, &h);
        EXPECT_EQ(w, c.w) << c.value;
        EXPECT_EQ(h, c.h) << c.value;
    }
}

// A null value counts as "*". On iOS a reference taller than wide turns the sizes round, 2732x2048
// into 2048x2732; where no list exists the star itself comes back.
TEST(ConfigValues, StarResolutionsExpandPerPlatform) {
    struct Case {
        const char* value;
        int platform, sizeClass, refW, refH;
        const char* prefix;
    } cases[] = {
        {nullptr, VQ_PLATFORM_LINUX, VQ_SIZE_CLASS_SMALL, 1280, 720, "7680x4320,6400x3600,"},
        {"*", VQ_PLATFORM_WINDOWS, VQ_SIZE_CLASS_LARGE, 1280, 720, "7680x4320,"},
        {"*", VQ_PLATFORM_IOS, VQ_SIZE_CLASS_LARGE, 720, 1280, "2048x2732,"},
        {"*", VQ_PLATFORM_IOS, VQ_SIZE_CLASS_LARGE, 1280, 720, "2732x2048,"},
        {"*", VQ_PLATFORM_IOS, VQ_SIZE_CLASS_SMALL, 1280, 720, "2688x1242,"},
        {"*", VQ_PLATFORM_IOS, VQ_SIZE_CLASS_MEDIUM, 1280, 720, "*"},
        {"*", VQ_PLATFORM_SWITCH, VQ_SIZE_CLASS_SMALL, 1280, 720, "*"},
        {"1920x1080,1280x720", VQ_PLATFORM_LINUX, VQ_SIZE_CLASS_SMALL, 1280, 720, "1920x1080,1280x720"},
    };
    for (const Case& c : cases) {
        // The result is a heap block that the caller frees, even when the text is passed through
        // unchanged.
        char* text = VQI_ResolveSupportedResolutions(c.value, c.platform, c.sizeClass, c.refW, c.refH);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(strncmp(text, c.prefix, strlen(c.prefix)), 0) << text;
        free(text);
    }
    char* desktop = VQI_ResolveSupportedResolutions("*", VQ_PLATFORM_LINUX, 0, 0, 0);
    std::string list(desktop);
    free(desktop);
    EXPECT_NE(list.find(",1920x1080,"), std::string::npos);
    EXPECT_EQ(list.substr(list.size() - 8), ",640x480");
}

TEST(ConfigValues, ProgramFieldsAreCutToTheirSize) {
    char field[16];
    // Filled with a non-zero byte, so the terminator must come from the copy.
    memset(field, 'Z', sizeof field);
    VQI_CopyProgramField(field, sizeof field, "1.0.0", "version");
    EXPECT_STREQ(field, "1.0.0");

    VQI_CopyProgramField(field, sizeof field, "1.0.0-beta-build-20261214", "version");
    // Sixteen bytes hold fifteen characters and the terminator.
    EXPECT_STREQ(field, "1.0.0-beta-buil");

    // A cut never leaves half of a multi-byte character: 14 ASCII bytes, then a two-byte one.
    VQI_CopyProgramField(field, sizeof field, "abcdefghijklmn\xC3\xA9xyz", "version");
    EXPECT_STREQ(field, "abcdefghijklmn");
}

}  // namespace
