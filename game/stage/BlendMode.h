#pragma once
// Blend-mode names shared by ground decals and particle effects.
#include <cstdint>

enum VqBlendMode {
    VQ_BLEND_NULL = 0,
    VQ_BLEND_NORMAL = 1,
    VQ_BLEND_ADDITIVE = 2,
    VQ_BLEND_REPLACE = 3,
    VQ_BLEND_SUBTRACTIVE = 4,
    VQ_BLEND_MULTIPLY = 5,
    VQ_BLEND_MULTIPLY_2X = 6,
    VQ_BLEND_MULTIPLY_ADD = 7,
    VQ_BLEND_MIX_ADD = 8,
};

// "NORMAL" .. "MIX_ADD"; anything else (null and "NULL" included) is reported and gives NORMAL.
int32_t VQ_BlendModeFromString(const char* text);
// The name of a mode 0..8; another number is reported and gives "NORMAL".
const char* VQ_BlendModeToString(int32_t mode);
