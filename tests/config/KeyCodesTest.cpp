/*
 * Checks the translation between key names and numeric codes in both directions.
 * VQI_KeyCodeFromName answers 0 for a name it does not know, and KeyCodeToName answers "UNKNOWN"
 * for a code without a name. Several names may share a code, as BACK and BACKSPACE share 8, so the
 * way back yields just one of them. For that reason the last test starts its round trip from the
 * codes and not from the names.
 */
#include "core/KeyCodes.h"

#include <gtest/gtest.h>
#include <string.h>

namespace {

struct KeyCase {
    const char* name;
    int code;
};

TEST(KeyCodes, NamesMapToCodes) {
    // Gamepad codes repeat every 64: BUTTON_A is 826 on pad 0 and 826 + 64 = 890 on pad 1, and pad
    // 3 adds 192. A single letter is accepted in either case, so "a" and "A" both give 65.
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
        {"F5", 116},
        {"F24", 135},
        {"PAUSE", 19},
        {"CAPITAL", 20},
        {"PRINT", 42},
        {"EXECUTE", 43},
        {"NUMLOCK", 144},
        {"SCROLL", 145},
    };
    for (const KeyCase& c : cases) EXPECT_EQ(VQI_KeyCodeFromName(c.name), c.code) << c.name;
}

TEST(KeyCodes, UnknownOrMalformedNamesGiveZero) {
    // Longer names are case-sensitive, so "tab" fails where "TAB" works. A pad number is one digit
    // from 0 to 3, and numbers just past the end, such as F25 and MOUSE_BUTTON_8, are refused.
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
                           "MOUSE_BUTTON_8",
                           "F25",
                           "F0",
                           "UNKNOWN"};
    for (const char* name : names) EXPECT_EQ(VQI_KeyCodeFromName(name), 0) << name;
    EXPECT_EQ(VQI_KeyCodeFromName(nullptr), 0);
}

TEST(KeyCodes, CodesHaveTheirNames) {
    // Where names share a code, this fixes which one is given back: 510 is MOUSE_BUTTON_0, not
    // MOUSE_BUTTON_LEFT. Gaps such as 166 and codes below zero give "UNKNOWN", not null.
    const KeyCase cases[] = {
        {"GAMEPAD_0_BUTTON_A", 826},
        {"GAMEPAD_1_BUTTON_B", 891},
        {"GAMEPAD_3_BUTTON_TOUCHPAD", 1040},
        {"GAMEPAD_0_LEFT_TRIGGER", 801},
        {"GAMEPAD_0_BUTTON_RIGHT_THUMB", 823},
        {"GAMEPAD_0_LEFT_THUMB_X", 804},
        {"F1", 112},
        {"F24", 135},
        {"ESCAPE", 27},
        {"BACKSPACE", 8},
        {"PAGEUP", 33},
        {"A", 65},
        {"0", 48},
        {"MOUSE_BUTTON_0", 510},
        {"MOUSE_BUTTON_1", 511},
        {"MENU", 300},
        {"VOLUME_DOWN", 1633},
        {"SHIFT", 16},
        {"LEFT_SHIFT", 160},
        {"UNKNOWN", 44},
        {"UNKNOWN", 800},
        {"UNKNOWN", 803},
        {"UNKNOWN", 1634},
        {"UNKNOWN", -1},
        {"UNKNOWN", 1610},
        {"UNKNOWN", 1056},
        {"UNKNOWN", 166},
        {"UNKNOWN", 509},
    };
    for (const KeyCase& c : cases) EXPECT_STREQ(KeyCodeToName(c.code), c.name) << c.code;
}

// Every code with a name reads back to itself, and the names are the fixed list: 88 gamepad names,
// 10 digits, 26 letters and 89 other keys.
TEST(KeyCodes, EveryNamedCodeReadsBack) {
    int named = 0, gamepad = 0;
    for (int code = -4; code < 2048; ++code) {
        const char* name = KeyCodeToName(code);
        ASSERT_NE(name, nullptr) << code;
        // Codes without a name share this one text, which itself reads back as 0, so they cannot
        // take part in the round trip.
        if (strcmp(name, "UNKNOWN") == 0) continue;
        ++named;
        gamepad += strncmp(name, "GAMEPAD_", 8) == 0;
        EXPECT_EQ(VQI_KeyCodeFromName(name), code) << name;
        // This compares the two pointers, not their characters, so a text built anew on each call
        // would fail.
        EXPECT_EQ(KeyCodeToName(code), name) << "the same constant text every time";
    }
    EXPECT_EQ(gamepad, 88);
    EXPECT_EQ(named, 88 + 10 + 26 + 89);
}

}  // namespace
