#include "core/KeyCodes.h"

#include <gtest/gtest.h>

namespace {

struct KeyCase {
    const char* name;
    int code;
};

TEST(KeyCodes, NamesMapToCodes) {
    const KeyCase cases[] = {
        {"A", 65},
        {"a", 65},
        {"z", 90},
        {"7", 55},
        {"TAB", 9},
        {"BACK", 8},
        {"BACKSPACE", 8},
        {"RETURN", 13},
        {"ESCAPE", 27},
        {"PAGEDOWN", 34},
        {"NUMPAD9", 105},
        {"DIVIDE", 111},
        {"MENU", 300},
        {"LEFT_SHIFT", 160},
        {"RIGHT_ALT", 165},
        {"MOUSE_WHEEL_Y", 507},
        {"MOUSE_BUTTON_LEFT", 510},
        {"MOUSE_BUTTON_1", 511},
        {"MOUSE_BUTTON_7", 517},
        {"ACCELEROMETER_Z", 1612},
        {"VOLUME_DOWN", 1633},
        {"GAMEPAD_0_BUTTON_A", 826},
        {"GAMEPAD_1_BUTTON_A", 890},
        {"GAMEPAD_3_LEFT_TRIGGER", 801 + 192},
        {"GAMEPAD_2_BUTTON_TOUCHPAD", 848 + 128},
    };
    for (const KeyCase& c : cases) EXPECT_EQ(VQI_KeyCodeFromName(c.name), c.code) << c.name;
}

TEST(KeyCodes, UnknownOrMalformedNamesGiveZero) {
    const char* names[] = {"",
                           "tab",
                           "Tab",
                           "?",
                           "AB",
                           "GAMEPAD_4_BUTTON_A",
                           "GAMEPAD_1_",
                           "GAMEPAD_1",
                           "GAMEPAD_1_BUTTON_Q",
                           "GAMEPAD_X_BUTTON_A",
                           "GAMEPAD_12_BUTTON_A",
                           "MOUSE_BUTTON_8"};
    for (const char* name : names) EXPECT_EQ(VQI_KeyCodeFromName(name), 0) << name;
    EXPECT_EQ(VQI_KeyCodeFromName(nullptr), 0);
}

}  // namespace
