// Shader targets, compiled-code levels and stages: names, bits, slot indices and what each
// target supports. Plain constant data and small pure functions.
#pragma once

#include <stdint.h>

#include "core/nArray.h"

namespace ShaderTool {

// One bit per target language; the Driver visits them in ascending bit order.
enum Target : uint32_t {
    TARGET_ESSL20 = 1,
    TARGET_ESSL30 = 2,
    TARGET_GLSL31 = 4,
    TARGET_HLSL11 = 8,
    TARGET_HLSL12 = 16,
    TARGET_PSSL = 32,
    TARGET_SPIRV = 64,
    TARGET_ALL = 127,
};

// Variants of compiled code; each belongs to one target family.
enum Level : uint32_t {
    LEVEL_NONE = 0,
    LEVEL_HLSL12_DEFAULT = 1,
    LEVEL_HLSL12_XBOX_ONE = 2,
    LEVEL_HLSL12_XBOX_SX = 4,
    LEVEL_PSSL_GNM = 8,
    LEVEL_PSSL_AGC = 16,
    LEVEL_SPIRV_DEFAULT = 32,
    LEVEL_SPIRV_METAL_IOS = 64,
    LEVEL_ALL = 127,
};

// Stage numbers shared by the reader, the Driver, the code buffers and the translators.
enum Stage : int32_t {
    STAGE_VERTEX = 0,
    STAGE_PIXEL = 1,
    STAGE_RCHIT = 2,
    STAGE_RGEN = 3,
    STAGE_RMISS = 4,
    STAGE_NONE = 6,
};

enum { TARGET_COUNT = 7, STAGE_COUNT = 5 };

struct TargetCapabilities {
    bool supportsBuffers;
    bool supportsMultiplePixelOutputs;
    bool supportsRayTracing;
    bool supports3DTextures;
    bool supportsTextureArrays;
};

// Exact, case-sensitive target names and group names; 0 for null or unknown text.
uint32_t TargetsFromString(const char* text);
// Level names and "ALL"; 0 for null or unknown text.
uint32_t LevelsFromString(const char* text);
// The "target" attribute syntax of Shader XML: empty = all, "~NAME" = all but, or a comma
// list. 0 means invalid.
uint32_t TargetListFromString(const char* text);

// Name of exactly one target bit, or null.
const char* TargetName(uint32_t bit);
// Name of exactly one level bit; "" for 0 and anything else.
const char* LevelName(uint32_t bit);
// File-name suffix of a level (its name from the first underscore on); "" for level 0.
const char* LevelSuffix(uint32_t bit);
// 0..6 for exactly one target bit, -1 otherwise.
int32_t TargetIndex(uint32_t bit);
// Compiler slot of a target bit: text targets and SPIRV share slot 0; -1 otherwise.
int32_t CompilerIndex(uint32_t bit);
// The level bits belonging to a target (its family); 0 for targets without levels.
uint32_t TargetLevels(uint32_t bit);
// Stage name for 0..4, null otherwise.
const char* StageName(int32_t stage);
bool IsRayTracingStage(int32_t stage);
// A binary target's text must be compiled and its precompiled files live under "bin/".
bool IsBinaryTarget(uint32_t bit);

// The seven capability records in target-index order.
nArray<TargetCapabilities> BuildTargetCapabilities();

}  // namespace ShaderTool
