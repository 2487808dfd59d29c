// Text forms of the component base's enumerated properties, as layout scripts spell them.
// Parsing is case-sensitive; each parser's unknown-text fallback is given beside it.
#pragma once

#include <stdint.h>

// "ACTUAL_SIZE" 1 .. "RELATIVE_TO_SCREEN_SIZE" 8; 0 for any other text (the caller reports).
int32_t GetScaleTypeFromString(const char* text);
// 1..8 by name, anything else "SCALE_UNKNOWN".
const char* GetScaleTypeAsString(int32_t type);
// "RELATIVE" and "RELATIVE_TO_PARENT" 0, "RELATIVE_TO_SCREEN" 1; others reported, 0.
int32_t GetPositionTypeFromString(const char* text);
// 0 and 1 by name; others reported and written "RELATIVE_TO_PARENT".
const char* GetPositionTypeAsString(int32_t type);
// "PRELOAD" 0, "LOAD_ON_ENTER" 1, "LOAD_ON_ENTER_RELEASE_ON_LEAVE" and "DEFAULT" 2,
// "IGNORE_LOADING" 3; others reported, 2.
int32_t GetCacheModeFromString(const char* text);
// 1..3 by name, anything else "PRELOAD".
const char* GetCacheModeAsString(int32_t mode);
// "NORMAL" 0, "MIRRORED_VERTICAL" 1, "MIRRORED_HORIZONTAL" 2; others reported, 0.
int32_t GetDrawModeFromString(const char* text);
// "PLAYER_1".."PLAYER_4" 0..3, "NONE" 99; anything else (and no text) -1, silently.
int32_t GetControlMaskFromString(const char* text);
