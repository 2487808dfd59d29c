// The feature token test as configuration and packages rely on it.
#include "core/EngineFlags.h"

#include <gtest/gtest.h>

namespace {

// The feature texts are shared by the whole process, so slots 0 to 2 are emptied before and after
// each test.
class FeaturesTest : public ::testing::Test {
protected:
    void SetUp() override { Clear(); }
    void TearDown() override { Clear(); }
    static void Clear() {
        for (int i = 0; i < 3; ++i) VQI_SetFeatureText(i, nullptr);
    }
};

TEST_F(FeaturesTest, TokensMatchOnlyWhole) {
    VQI_SetFeatureText(VQ_FEATURES_PROGRAM, "SHOW_FPS,AUTOSCALE");
    EXPECT_EQ(VQI_HasFeature("SHOW_FPS"), 1);
    EXPECT_EQ(VQI_HasFeature("AUTOSCALE"), 1);
    // AUTO begins AUTOSCALE and FPS ends SHOW_FPS, yet neither matches, because a token must have
    // a separator or the end of the text on both sides. Case has to agree too.
    EXPECT_EQ(VQI_HasFeature("AUTO"), 0);
    EXPECT_EQ(VQI_HasFeature("FPS"), 0);
    EXPECT_EQ(VQI_HasFeature("show_fps"), 0);

    VQI_SetFeatureText(VQ_FEATURES_PROGRAM, "SHOW_FPS_X");
    EXPECT_EQ(VQI_HasFeature("SHOW_FPS"), 0);
}

TEST_F(FeaturesTest, SeparatorsAreCommaBlankAndSemicolon) {
    struct Case {
        const char* text;
        const char* token;
        int expected;
    } cases[] = {
        {"A;B", "A", 1},
        {"A;B", "B", 1},
        {"X, NO_SOUND", "NO_SOUND", 1},
        {"X NO_SOUND Y", "NO_SOUND", 1},
        {"NO_SOUNDS,NO_SOUND", "NO_SOUND", 1},
        {"XNO_SOUND", "NO_SOUND", 0},
        {"NO_SOUND-2", "NO_SOUND", 0},
        {"", "A", 0},
    };
    // In "NO_SOUNDS,NO_SOUND" the first hit fails on its trailing S, and the search must go on to
    // find the second. A hyphen does not separate, so "NO_SOUND-2" is one other token.
    for (const Case& c : cases) {
        VQI_SetFeatureText(VQ_FEATURES_VARIANT, c.text);
        EXPECT_EQ(VQI_HasFeature(c.token), c.expected) << c.text << " / " << c.token;
    }
}

// Unset texts, an empty token and a null token all answer 0. Later the variant and command-line
// texts are both searched while the program text is still unset.
TEST_F(FeaturesTest, EveryStoredTextIsSearchedAndNothingSetAnswersZero) {
    EXPECT_EQ(VQI_HasFeature("DEVELOPER_MODE"), 0);
    EXPECT_EQ(VQI_HasFeature(""), 0);
    EXPECT_EQ(VQI_HasFeature(nullptr), 0);

    VQI_SetFeatureText(VQ_FEATURES_VARIANT, "TROPHIES");
    VQI_SetFeatureText(VQ_FEATURES_COMMAND_LINE, "A;B");
    EXPECT_EQ(VQI_HasFeature("TROPHIES"), 1);
    EXPECT_EQ(VQI_HasFeature("A"), 1);
    EXPECT_EQ(VQI_HasFeature("B"), 1);
    EXPECT_TRUE(VQ_HasFeature("B"));
    EXPECT_EQ(VQI_HasFeature("C"), 0);
}

}  // namespace
