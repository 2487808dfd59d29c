/*
 * Translates between the names, bits and array slots of shader targets, levels and stages, and
 * answers what a single target bit supports. Text goes in through an exact table search that
 * yields a bit mask, with 0 for no match. The way back turns one single bit into an index and
 * looks that up in a name table, so those tables must follow the bit order. The data is constant
 * and no call changes any state.
 */
#include "shadertool/driver/ShaderTargets.h"

#include <string.h>

namespace ShaderTool {

namespace {

struct NamedBits {
    const char* name;
    uint32_t bits;
};

// Group names cover several bits: ESSL is 1 + 2 = 3 and HLSL is 8 + 16 = 24. This table is only
// searched by name, so its order is free.
const NamedBits kTargetNames[] = {
    {"ESSL", 3},   {"ESSL20", 1},  {"ESSL30", 2}, {"GLSL", 4},   {"GLSL31", 4}, {"HLSL", 24},
    {"HLSL11", 8}, {"HLSL12", 16}, {"PSSL", 32},  {"SPIRV", 64}, {"ALL", 127},
};

// The first seven entries must stay in ascending bit order, because LevelName indexes this table
// by bit position; ALL has to stay behind them.
const NamedBits kLevelNames[] = {
    {"HLSL12_DEFAULT", 1}, {"HLSL12_XBOX_ONE", 2}, {"HLSL12_XBOX_SX", 4},   {"PSSL_GNM", 8},
    {"PSSL_AGC", 16},      {"SPIRV_DEFAULT", 32},  {"SPIRV_METAL_IOS", 64}, {"ALL", 127},
};

const char* const kSingleTargetNames[TARGET_COUNT] = {"ESSL20", "ESSL30", "GLSL31", "HLSL11",
                                                      "HLSL12", "PSSL",   "SPIRV"};

const char* const kStageNames[STAGE_COUNT] = {"vertex", "pixel", "rchit", "rgen", "rmiss"};

uint32_t LookUp(const NamedBits* table, size_t count, const char* text) {
    if (!text) return 0;
    for (size_t i = 0; i < count; ++i) {
        if (strcmp(table[i].name, text) == 0) return table[i].bits;
    }
    return 0;
}

// Index of the single set bit below 128, or -1.
int32_t SingleBitIndex(uint32_t bit) {
    for (int32_t i = 0; i < 7; ++i) {
        if (bit == (1u << i)) return i;
    }
    return -1;
}

}  // namespace

uint32_t TargetsFromString(const char* text) {
    return LookUp(kTargetNames, sizeof(kTargetNames) / sizeof(kTargetNames[0]), text);
}

uint32_t LevelsFromString(const char* text) {
    return LookUp(kLevelNames, sizeof(kLevelNames) / sizeof(kLevelNames[0]), text);
}

// A tilde works only in a text without commas: ~HLSL gives ~24 & 127 = 103, while ~ALL leaves no
// bits and so reads as invalid. In a list, one unknown, empty or overlong item voids the whole
// result, so a trailing comma does too.
uint32_t TargetListFromString(const char* text) {
    if (!text || !text[0]) return TARGET_ALL;
    if (!strchr(text, ',') && text[0] == '~') {
        uint32_t named = TargetsFromString(text + 1);
        if (named == 0) return 0;
        return ~named & TARGET_ALL;
    }
    uint32_t result = 0;
    const char* item = text;
    for (;;) {
        const char* end = strchr(item, ',');
        size_t length = end ? (size_t)(end - item) : strlen(item);
        // Fifteen characters plus the closing zero fill the name buffer exactly.
        if (length == 0 || length > 15) return 0;
        char name[16];
        memcpy(name, item, length);
        name[length] = 0;
        uint32_t bits = TargetsFromString(name);
        if (bits == 0) return 0;
        result |= bits;
        if (!end) break;
        item = end + 1;
    }
    return result;
}

const char* TargetName(uint32_t bit) {
    int32_t index = SingleBitIndex(bit);
    return index < 0 ? nullptr : kSingleTargetNames[index];
}

const char* LevelName(uint32_t bit) {
    int32_t index = SingleBitIndex(bit);
    return index < 0 ? "" : kLevelNames[index].name;
}

// HLSL12_XBOX_ONE gives _XBOX_ONE. LevelName returns "" rather than null for a bad bit, which
// strchr depends on here.
const char* LevelSuffix(uint32_t bit) {
    const char* name = LevelName(bit);
    const char* underscore = strchr(name, '_');
    return underscore ? underscore : "";
}

int32_t TargetIndex(uint32_t bit) { return SingleBitIndex(bit); }

int32_t CompilerIndex(uint32_t bit) {
    switch (bit) {
        case TARGET_ESSL20:
        case TARGET_ESSL30:
        case TARGET_GLSL31:
        case TARGET_SPIRV:
            return 0;
        case TARGET_HLSL11:
            return 1;
        case TARGET_HLSL12:
            return 2;
        case TARGET_PSSL:
            return 3;
        default:
            return -1;
    }
}

uint32_t TargetLevels(uint32_t bit) {
    switch (bit) {
        case TARGET_HLSL12:
            return LEVEL_HLSL12_DEFAULT | LEVEL_HLSL12_XBOX_ONE | LEVEL_HLSL12_XBOX_SX;
        case TARGET_PSSL:
            return LEVEL_PSSL_GNM | LEVEL_PSSL_AGC;
        case TARGET_SPIRV:
            return LEVEL_SPIRV_DEFAULT | LEVEL_SPIRV_METAL_IOS;
        default:
            return 0;
    }
}

const char* StageName(int32_t stage) { return (stage >= 0 && stage < STAGE_COUNT) ? kStageNames[stage] : nullptr; }

bool IsRayTracingStage(int32_t stage) { return stage == STAGE_RCHIT || stage == STAGE_RGEN || stage == STAGE_RMISS; }

bool IsBinaryTarget(uint32_t bit) {
    return bit == TARGET_HLSL11 || bit == TARGET_HLSL12 || bit == TARGET_PSSL || bit == TARGET_SPIRV;
}

// Rows are placed by TargetIndex, so a new target needs its row at its bit position.
nArray<TargetCapabilities> BuildTargetCapabilities() {
    static const TargetCapabilities kTable[TARGET_COUNT] = {
        {false, false, false, false, false},  // ESSL20
        {false, true, false, true, false},    // ESSL30
        {false, true, false, true, false},    // GLSL31
        {false, true, false, true, false},    // HLSL11
        {true, true, true, true, true},       // HLSL12
        {false, true, false, true, false},    // PSSL
        {true, true, true, true, true},       // SPIRV
    };
    nArray<TargetCapabilities> table;
    for (int i = 0; i < TARGET_COUNT; ++i) table.Add(kTable[i]);
    return table;
}

}  // namespace ShaderTool
