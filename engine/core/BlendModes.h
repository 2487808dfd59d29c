#pragma once
// Blend-mode names ("NULL", "NORMAL" .. "MIX_ADD", numbered 0..8 as the graphics service's
// blend modes) for data files, layout scripts and particle effects.
#include <cstdint>

// "NORMAL" .. "MIX_ADD"; anything else (null and "NULL" included) is reported and gives NORMAL (1).
int32_t VQ_BlendModeFromString(const char* text);
// The name of a mode 0..8; another number is reported and gives "NORMAL".
const char* VQ_BlendModeToString(int32_t mode);
