#include "core/KeyCodes.h"

#include <string.h>

namespace {

struct NamedCode {
    const char* name;
    int code;
    bool alias;  // read only: the code's own name is another entry
};

// The gamepad block of pad n: 64 codes from 800 + 64 n. The texts are constants, one per pad.
// clang-format off
#define VQ_PAD_KEY(n, suffix, offset) {"GAMEPAD_" #n "_" suffix, 800 + 64 * (n) + (offset), false}
#define VQ_PAD_KEYS(n)                                                                                          \
    VQ_PAD_KEY(n, "LEFT_TRIGGER", 1), VQ_PAD_KEY(n, "RIGHT_TRIGGER", 2), VQ_PAD_KEY(n, "LEFT_THUMB_X", 4),      \
    VQ_PAD_KEY(n, "LEFT_THUMB_Y", 5), VQ_PAD_KEY(n, "RIGHT_THUMB_X", 6), VQ_PAD_KEY(n, "RIGHT_THUMB_Y", 7),     \
    VQ_PAD_KEY(n, "DPAD_UP", 10), VQ_PAD_KEY(n, "DPAD_DOWN", 11), VQ_PAD_KEY(n, "DPAD_LEFT", 12),               \
    VQ_PAD_KEY(n, "DPAD_RIGHT", 13), VQ_PAD_KEY(n, "BUTTON_START", 20), VQ_PAD_KEY(n, "BUTTON_BACK", 21),       \
    VQ_PAD_KEY(n, "BUTTON_LEFT_THUMB", 22), VQ_PAD_KEY(n, "BUTTON_RIGHT_THUMB", 23),                            \
    VQ_PAD_KEY(n, "BUTTON_LEFT_SHOULDER", 24), VQ_PAD_KEY(n, "BUTTON_RIGHT_SHOULDER", 25),                      \
    VQ_PAD_KEY(n, "BUTTON_A", 26), VQ_PAD_KEY(n, "BUTTON_B", 27), VQ_PAD_KEY(n, "BUTTON_X", 28),                \
    VQ_PAD_KEY(n, "BUTTON_Y", 29), VQ_PAD_KEY(n, "TOUCHPAD", 45), VQ_PAD_KEY(n, "BUTTON_TOUCHPAD", 48)
// clang-format on

// Every named key; the digits and letters are their own characters (KeyCodeToName below).
const NamedCode kKeys[] = {
    {"BACK", 8, true},
    {"BACKSPACE", 8, false},
    {"TAB", 9, false},
    {"CLEAR", 12, false},
    {"RETURN", 13, false},
    {"SHIFT", 16, false},
    {"CONTROL", 17, false},
    {"ALT", 18, false},
    {"PAUSE", 19, false},
    {"CAPITAL", 20, false},
    {"ESCAPE", 27, false},
    {"SPACE", 32, false},
    {"PAGEUP", 33, false},
    {"PAGEDOWN", 34, false},
    {"END", 35, false},
    {"HOME", 36, false},
    {"LEFT", 37, false},
    {"UP", 38, false},
    {"RIGHT", 39, false},
    {"DOWN", 40, false},
    {"SELECT", 41, false},
    {"PRINT", 42, false},
    {"EXECUTE", 43, false},
    {"INSERT", 45, false},
    {"DELETE", 46, false},
    {"HELP", 47, false},
    {"NUMPAD0", 96, false},
    {"NUMPAD1", 97, false},
    {"NUMPAD2", 98, false},
    {"NUMPAD3", 99, false},
    {"NUMPAD4", 100, false},
    {"NUMPAD5", 101, false},
    {"NUMPAD6", 102, false},
    {"NUMPAD7", 103, false},
    {"NUMPAD8", 104, false},
    {"NUMPAD9", 105, false},
    {"MULTIPLY", 106, false},
    {"ADD", 107, false},
    {"SEPARATOR", 108, false},
    {"SUBTRACT", 109, false},
    {"DECIMAL", 110, false},
    {"DIVIDE", 111, false},
    {"F1", 112, false},
    {"F2", 113, false},
    {"F3", 114, false},
    {"F4", 115, false},
    {"F5", 116, false},
    {"F6", 117, false},
    {"F7", 118, false},
    {"F8", 119, false},
    {"F9", 120, false},
    {"F10", 121, false},
    {"F11", 122, false},
    {"F12", 123, false},
    {"F13", 124, false},
    {"F14", 125, false},
    {"F15", 126, false},
    {"F16", 127, false},
    {"F17", 128, false},
    {"F18", 129, false},
    {"F19", 130, false},
    {"F20", 131, false},
    {"F21", 132, false},
    {"F22", 133, false},
    {"F23", 134, false},
    {"F24", 135, false},
    {"NUMLOCK", 144, false},
    {"SCROLL", 145, false},
    {"LEFT_SHIFT", 160, false},
    {"RIGHT_SHIFT", 161, false},
    {"LEFT_CONTROL", 162, false},
    {"RIGHT_CONTROL", 163, false},
    {"LEFT_ALT", 164, false},
    {"RIGHT_ALT", 165, false},
    {"MENU", 300, false},
    {"MOUSE_X", 503, false},
    {"MOUSE_Y", 504, false},
    {"MOUSE_Z", 505, false},
    {"MOUSE_WHEEL_X", 506, false},
    {"MOUSE_WHEEL_Y", 507, false},
    {"MOUSE_BUTTON_0", 510, false},
    {"MOUSE_BUTTON_LEFT", 510, true},
    {"MOUSE_BUTTON_1", 511, false},
    {"MOUSE_BUTTON_RIGHT", 511, true},
    {"MOUSE_BUTTON_2", 512, false},
    {"MOUSE_BUTTON_3", 513, false},
    {"MOUSE_BUTTON_4", 514, false},
    {"MOUSE_BUTTON_5", 515, false},
    {"MOUSE_BUTTON_6", 516, false},
    {"MOUSE_BUTTON_7", 517, false},
    {"ACCELEROMETER_X", 1610, true},
    {"ACCELEROMETER_Y", 1611, true},
    {"ACCELEROMETER_Z", 1612, true},
    {"VOLUME_UP", 1632, false},
    {"VOLUME_DOWN", 1633, false},
    VQ_PAD_KEYS(0),
    VQ_PAD_KEYS(1),
    VQ_PAD_KEYS(2),
    VQ_PAD_KEYS(3),
};

#undef VQ_PAD_KEYS
#undef VQ_PAD_KEY

const int kHighestCode = 1633;
const char kUnknown[] = "UNKNOWN";
// "0".."9" and "A".."Z" as constant texts.
const char kCharacters[] =
    "0\0001\0002\0003\0004\0005\0006\0007\0008\0009\0A\0B\0C\0D\0E\0F\0G\0H\0I\0J\0K\0L\0M\0N\0O\0P\0Q\0R\0S\0T\0U\0V\0"
    "W\0X\0Y\0Z";

struct CodeNames {
    const char* names[kHighestCode + 1];
    CodeNames() {
        for (const char*& name : names) name = nullptr;
        for (const NamedCode& key : kKeys) {
            if (!key.alias) names[key.code] = key.name;
        }
        for (int c = '0'; c <= '9'; ++c) names[c] = kCharacters + 2 * (c - '0');
        for (int c = 'A'; c <= 'Z'; ++c) names[c] = kCharacters + 2 * (10 + c - 'A');
    }
};

const CodeNames& Names() {
    static const CodeNames names;  // made once, on first use (thread-safe initialisation)
    return names;
}

}  // namespace

int VQI_KeyCodeFromName(const char* name) {
    if (!name || !*name) return 0;
    if (name[1] == '\0') {
        char c = name[0];
        if (c >= '0' && c <= '9') return c;
        if (c >= 'A' && c <= 'Z') return c;
        if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
        return 0;
    }
    for (const NamedCode& key : kKeys) {
        if (strcmp(key.name, name) == 0) return key.code;
    }
    return 0;
}

const char* KeyCodeToName(int code) {
    if (code < 0 || code > kHighestCode) return kUnknown;
    const char* name = Names().names[code];
    return name ? name : kUnknown;
}
