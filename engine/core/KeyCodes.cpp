#include "core/KeyCodes.h"

#include <stdlib.h>
#include <string.h>

namespace {

struct NamedCode {
    const char* name;
    int code;
};

// Compared in this order; single characters come after DIVIDE and before MENU.
const NamedCode kNamedKeys[] = {
    {"BACK", 8},      {"BACKSPACE", 8}, {"TAB", 9},        {"CLEAR", 12},    {"RETURN", 13},     {"SHIFT", 16},
    {"CONTROL", 17},  {"ALT", 18},      {"ESCAPE", 27},    {"SPACE", 32},    {"PAGEUP", 33},     {"PAGEDOWN", 34},
    {"END", 35},      {"HOME", 36},     {"LEFT", 37},      {"UP", 38},       {"RIGHT", 39},      {"DOWN", 40},
    {"SELECT", 41},   {"INSERT", 45},   {"DELETE", 46},    {"HELP", 47},     {"NUMPAD0", 96},    {"NUMPAD1", 97},
    {"NUMPAD2", 98},  {"NUMPAD3", 99},  {"NUMPAD4", 100},  {"NUMPAD5", 101}, {"NUMPAD6", 102},   {"NUMPAD7", 103},
    {"NUMPAD8", 104}, {"NUMPAD9", 105}, {"MULTIPLY", 106}, {"ADD", 107},     {"SEPARATOR", 108}, {"SUBTRACT", 109},
    {"DECIMAL", 110}, {"DIVIDE", 111},
};

const NamedCode kLaterKeys[] = {
    {"MENU", 300},
    {"LEFT_SHIFT", 160},
    {"RIGHT_SHIFT", 161},
    {"LEFT_CONTROL", 162},
    {"RIGHT_CONTROL", 163},
    {"LEFT_ALT", 164},
    {"RIGHT_ALT", 165},
    {"MOUSE_X", 503},
    {"MOUSE_Y", 504},
    {"MOUSE_Z", 505},
    {"MOUSE_WHEEL_X", 506},
    {"MOUSE_WHEEL_Y", 507},
    {"MOUSE_BUTTON_0", 510},
    {"MOUSE_BUTTON_LEFT", 510},
    {"MOUSE_BUTTON_1", 511},
    {"MOUSE_BUTTON_RIGHT", 511},
    {"MOUSE_BUTTON_2", 512},
    {"MOUSE_BUTTON_3", 513},
    {"MOUSE_BUTTON_4", 514},
    {"MOUSE_BUTTON_5", 515},
    {"MOUSE_BUTTON_6", 516},
    {"MOUSE_BUTTON_7", 517},
    {"ACCELEROMETER_X", 1610},
    {"ACCELEROMETER_Y", 1611},
    {"ACCELEROMETER_Z", 1612},
    {"VOLUME_UP", 1632},
    {"VOLUME_DOWN", 1633},
};

const NamedCode kGamepadControls[] = {
    {"LEFT_TRIGGER", 801},
    {"RIGHT_TRIGGER", 802},
    {"LEFT_THUMB_X", 804},
    {"LEFT_THUMB_Y", 805},
    {"RIGHT_THUMB_X", 806},
    {"RIGHT_THUMB_Y", 807},
    {"DPAD_UP", 810},
    {"DPAD_DOWN", 811},
    {"DPAD_LEFT", 812},
    {"DPAD_RIGHT", 813},
    {"BUTTON_START", 820},
    {"BUTTON_BACK", 821},
    {"BUTTON_LEFT_THUMB", 822},
    {"BUTTON_RIGHT_THUMB", 823},
    {"BUTTON_LEFT_SHOULDER", 824},
    {"BUTTON_RIGHT_SHOULDER", 825},
    {"BUTTON_A", 826},
    {"BUTTON_B", 827},
    {"BUTTON_X", 828},
    {"BUTTON_Y", 829},
    {"TOUCHPAD", 845},
    {"BUTTON_TOUCHPAD", 848},
};

const int kGamepadStride = 64;
const int kGamepadCount = 4;
const char kGamepadPrefix[] = "GAMEPAD_";

int FindIn(const NamedCode* table, size_t count, const char* name) {
    for (size_t i = 0; i < count; ++i) {
        if (strcmp(table[i].name, name) == 0) return table[i].code;
    }
    return 0;
}

// "GAMEPAD_<n>_<control>": the pad digit is the second underscore-separated field and the
// control name starts at the eleventh character.
int GamepadCode(const char* name) {
    if (strncmp(name, kGamepadPrefix, sizeof kGamepadPrefix - 1) != 0) return 0;
    const char* field = name + sizeof kGamepadPrefix - 1;
    char* end = nullptr;
    long pad = strtol(field, &end, 10);
    if (end != field + 1 || *end != '_' || pad < 0 || pad >= kGamepadCount) return 0;
    int base = FindIn(kGamepadControls, sizeof kGamepadControls / sizeof kGamepadControls[0], name + 10);
    if (!base) return 0;
    return base + kGamepadStride * (int)pad;
}

}  // namespace

int VQI_KeyCodeFromName(const char* name) {
    if (!name || !*name) return 0;
    if (int code = FindIn(kNamedKeys, sizeof kNamedKeys / sizeof kNamedKeys[0], name)) return code;
    if (name[1] == '\0') {
        char c = name[0];
        if (c >= '0' && c <= '9') return c;
        if (c >= 'A' && c <= 'Z') return c;
        if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
    }
    if (int code = FindIn(kLaterKeys, sizeof kLaterKeys / sizeof kLaterKeys[0], name)) return code;
    return GamepadCode(name);
}
