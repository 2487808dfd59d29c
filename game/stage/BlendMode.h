#pragma once
// Blend modes of ground decals and particle effects; their names are core/BlendModes.h.
#include <cstdint>

#include "core/BlendModes.h"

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
