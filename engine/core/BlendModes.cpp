#include "core/BlendModes.h"

#include <cstring>

#include "core/Log.h"

namespace {
const char* const kNames[] = {"NULL",     "NORMAL",      "ADDITIVE",     "REPLACE", "SUBTRACTIVE",
                              "MULTIPLY", "MULTIPLY_2X", "MULTIPLY_ADD", "MIX_ADD"};
}

int32_t VQ_BlendModeFromString(const char* text) {
    if (text) {
        for (int32_t mode = 1; mode <= 8; ++mode) {
            if (strcmp(text, kNames[mode]) == 0) return mode;
        }
    }
    VQ_Log(1,
           "VQ_BlendModeFromString: unknown blend mode '%s'. Blend modes: "
           "NULL,NORMAL,ADDITIVE,REPLACE,SUBTRACTIVE,MULTIPLY,MULTIPLY_2X,MULTIPLY_ADD,MIX_ADD",
           text ? text : "");
    return 1;
}

const char* VQ_BlendModeToString(int32_t mode) {
    if (mode >= 0 && mode <= 8) return kNames[mode];
    VQ_Log(1, "VQ_BlendModeToString: unknown blend mode %d", mode);
    return "NORMAL";
}
