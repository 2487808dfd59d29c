/*
 * Translates blend modes to names and back through one table; unknown input is logged and becomes
 * NORMAL.
 */
#include "stage/BlendMode.h"

#include <cstring>

#include "core/Log.h"

namespace {
// Indexed by mode number, so the order must match VqBlendMode; a new mode needs its name at the
// same place.
const char* const kNames[] = {"NULL",     "NORMAL",      "ADDITIVE",     "REPLACE", "SUBTRACTIVE",
                              "MULTIPLY", "MULTIPLY_2X", "MULTIPLY_ADD", "MIX_ADD"};
}

int32_t VQ_BlendModeFromString(const char* text) {
    if (text) {
        for (int32_t mode = VQ_BLEND_NORMAL; mode <= VQ_BLEND_MIX_ADD; ++mode) {
            if (strcmp(text, kNames[mode]) == 0) return mode;
        }
    }
    VQ_Log(1,
           "VQ_BlendModeFromString: unknown blend mode '%s'. Blend modes: "
           "NULL,NORMAL,ADDITIVE,REPLACE,SUBTRACTIVE,MULTIPLY,MULTIPLY_2X,MULTIPLY_ADD,MIX_ADD",
           text ? text : "");
    return VQ_BLEND_NORMAL;
}

const char* VQ_BlendModeToString(int32_t mode) {
    // The range check guards the table index.
    if (mode >= VQ_BLEND_NULL && mode <= VQ_BLEND_MIX_ADD) return kNames[mode];
    VQ_Log(1, "VQ_BlendModeToString: unknown blend mode %d", mode);
    return "NORMAL";
}
