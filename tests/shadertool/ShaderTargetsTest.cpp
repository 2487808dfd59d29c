/*
 * Pins the bit values, names and tables that describe compile targets, feature levels and stages.
 * Targets are the bits 1 to 64 in the order ESSL20, ESSL30, GLSL31, HLSL11, HLSL12, PSSL, SPIRV,
 * so a set of targets is a sum and 127 is the whole set; the levels use seven bits of their own in
 * the same way. The lookups answer unknown input with 0, -1, null, false or an empty string. The
 * expected numbers are mostly literals, so reordering the bits fails here.
 */
#include <gtest/gtest.h>

#include "shadertool/driver/ShaderTargets.h"

using namespace ShaderTool;

// Group names join bits: ESSL is 1 + 2 and HLSL is 8 + 16. The match is exact, so lower case or a
// trailing space gives 0.
TEST(ShaderTargets, TargetsFromStringNamesAndGroups) {
    struct Case {
        const char* text;
        uint32_t bits;
    } cases[] = {
        {"ESSL", 3},  {"ESSL20", 1}, {"ESSL30", 2},  {"GLSL", 4},   {"GLSL31", 4},
        {"HLSL", 24}, {"HLSL11", 8}, {"HLSL12", 16}, {"PSSL", 32},  {"SPIRV", 64},
        {"ALL", 127}, {"glsl31", 0}, {"", 0},        {"SPIRV ", 0}, {"NOPE", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.bits, TargetsFromString(c.text)) << c.text;
    EXPECT_EQ(0u, TargetsFromString(nullptr));
}

// A target name such as SPIRV is not a level name and gives 0, although the two sets of bits
// overlap in value.
TEST(ShaderTargets, LevelsFromStringNamesAndUnknown) {
    struct Case {
        const char* text;
        uint32_t bits;
    } cases[] = {
        {"HLSL12_DEFAULT", 1},
        {"HLSL12_XBOX_ONE", 2},
        {"HLSL12_XBOX_SX", 4},
        {"PSSL_GNM", 8},
        {"PSSL_AGC", 16},
        {"SPIRV_DEFAULT", 32},
        {"SPIRV_METAL_IOS", 64},
        {"ALL", 127},
        {"spirv_default", 0},
        {"SPIRV", 0},
        {"", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.bits, LevelsFromString(c.text)) << c.text;
    EXPECT_EQ(0u, LevelsFromString(nullptr));
}

// A leading ~ takes the list away from 127, so ~ESSL is 127 - 3 = 124. One bad item, even an empty
// one beside a comma, makes the whole list 0. Null or empty text means all targets here, while
// TargetsFromString gives 0 for both.
TEST(ShaderTargets, TargetListSyntax) {
    struct Case {
        const char* text;
        uint32_t bits;
    } cases[] = {
        {"", 127},           {"HLSL,SPIRV", 88},   {"~ESSL", 124},
        {"~SPIRV", 63},      {"~NOPE", 0},         {"ESSL20,", 0},
        {",ESSL20", 0},      {"~ESSL20,SPIRV", 0}, {"ESSL20,ESSL30,GLSL", 7},
        {"SPIRV,SPIRV", 64}, {"ESSL20,NOPE", 0},   {"SPIRVSPIRVSPIRVS,ESSL20", 0},  // an item longer than 15 characters
        {"ALL", 127},
    };
    for (const Case& c : cases) EXPECT_EQ(c.bits, TargetListFromString(c.text)) << c.text;
    EXPECT_EQ(127u, TargetListFromString(nullptr));
}

// The compiler slot does not tell whether a target is binary: SPIRV shares slot 0 with the three
// text targets and is binary all the same.
TEST(ShaderTargets, NamesIndicesAndCompilerSlotsOfEveryTarget) {
    struct Case {
        uint32_t bit;
        const char* name;
        int32_t index;
        int32_t compiler;
        bool binary;
    } cases[] = {
        {1, "ESSL20", 0, 0, false}, {2, "ESSL30", 1, 0, false}, {4, "GLSL31", 2, 0, false}, {8, "HLSL11", 3, 1, true},
        {16, "HLSL12", 4, 2, true}, {32, "PSSL", 5, 3, true},   {64, "SPIRV", 6, 0, true},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(c.name, TargetName(c.bit));
        EXPECT_EQ(c.index, TargetIndex(c.bit));
        EXPECT_EQ(c.compiler, CompilerIndex(c.bit));
        EXPECT_EQ(c.binary, IsBinaryTarget(c.bit));
    }
    // No bit, joined bits and the first bit past the range: these lookups want exactly one known
    // target.
    for (uint32_t notOne : {0u, 3u, 127u, 128u}) {
        EXPECT_EQ(nullptr, TargetName(notOne)) << notOne;
        EXPECT_EQ(-1, TargetIndex(notOne)) << notOne;
        EXPECT_EQ(-1, CompilerIndex(notOne)) << notOne;
        EXPECT_FALSE(IsBinaryTarget(notOne));
    }
}

// The suffix is the level name without its target. HLSL12 and SPIRV both have _DEFAULT, so a
// suffix names a level only together with the target. Joined levels (32 + 64 = 96) give empty
// strings, not null.
TEST(ShaderTargets, LevelNamesSuffixesAndFamilies) {
    struct Case {
        uint32_t bit;
        const char* name;
        const char* suffix;
    } cases[] = {
        {0, "", ""},
        {1, "HLSL12_DEFAULT", "_DEFAULT"},
        {2, "HLSL12_XBOX_ONE", "_XBOX_ONE"},
        {4, "HLSL12_XBOX_SX", "_XBOX_SX"},
        {8, "PSSL_GNM", "_GNM"},
        {16, "PSSL_AGC", "_AGC"},
        {32, "SPIRV_DEFAULT", "_DEFAULT"},
        {64, "SPIRV_METAL_IOS", "_METAL_IOS"},
        {96, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(c.name, LevelName(c.bit)) << c.bit;
        EXPECT_STREQ(c.suffix, LevelSuffix(c.bit)) << c.bit;
    }
    EXPECT_EQ(7u, TargetLevels(TARGET_HLSL12));
    EXPECT_EQ(24u, TargetLevels(TARGET_PSSL));
    EXPECT_EQ(96u, TargetLevels(TARGET_SPIRV));
    EXPECT_EQ(0u, TargetLevels(TARGET_HLSL11));
}

TEST(ShaderTargets, StageNamesAndRayTracing) {
    const char* names[] = {"vertex", "pixel", "rchit", "rgen", "rmiss"};
    for (int32_t stage = 0; stage < 5; ++stage) EXPECT_STREQ(names[stage], StageName(stage));
    EXPECT_EQ(nullptr, StageName(5));
    EXPECT_EQ(nullptr, StageName(6));
    EXPECT_EQ(nullptr, StageName(-1));
    EXPECT_FALSE(IsRayTracingStage(STAGE_VERTEX));
    EXPECT_FALSE(IsRayTracingStage(STAGE_PIXEL));
    EXPECT_TRUE(IsRayTracingStage(STAGE_RCHIT));
    EXPECT_TRUE(IsRayTracingStage(STAGE_RGEN));
    EXPECT_TRUE(IsRayTracingStage(STAGE_RMISS));
    EXPECT_FALSE(IsRayTracingStage(STAGE_NONE));
}

TEST(ShaderTargets, CapabilityTableInTargetOrder) {
    nArray<TargetCapabilities> table = BuildTargetCapabilities();
    ASSERT_EQ(7, table.Count());
    // ESSL20 supports nothing; HLSL12 and SPIRV everything; the rest pixel outputs and 3D.
    for (int32_t i = 0; i < 7; ++i) {
        const TargetCapabilities& c = table[i];
        // Index 4 is HLSL12 (bit 16) and index 6 is SPIRV (bit 64).
        bool full = i == 4 || i == 6;
        EXPECT_EQ(full, c.supportsBuffers) << i;
        EXPECT_EQ(full, c.supportsRayTracing) << i;
        EXPECT_EQ(full, c.supportsTextureArrays) << i;
        EXPECT_EQ(i != 0, c.supportsMultiplePixelOutputs) << i;
        EXPECT_EQ(i != 0, c.supports3DTextures) << i;
    }
}
