// Key bindings: defaults, loading and saving the profile's "KEYS" section, rebinding with the
// required actions kept exclusive, display names and the movement vector.
#include <math.h>
#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Events.h"
#include "core/InputState.h"
#include "ui/ControlSettings.h"
#include "ui/UIGameHooks.h"
#include "ui/VirtualControls.h"

namespace {

// Runs with no game hooks set, so profile values live in memory and each test starts from an empty
// "KEYS" section. The settings object, the input state and the hook reports are shared by the
// whole process, hence the same resets before and after each test.
class ControlSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        VQI_SetUIGameHooks(nullptr);
        VQI_ResetUIGameHookReports();  // also empties the profile values kept in memory
        VQI_ResetInputState();
        settings().Reset();
    }
    void TearDown() override {
        settings().Reset();
        VQI_ResetUIGameHookReports();
        VQI_ResetInputState();
        // Touches fed to the on-screen controls outlive a test, so they are dropped here along
        // with the rest.
        VirtualControls::Shutdown();
    }
    static ControlSettings& settings() { return ControlSettings::Get(); }
    // Copies the list into a vector so that a whole binding list can be compared and printed by
    // one EXPECT_EQ. The list argument picks the pad, 0 to 3.
    static std::vector<int> Codes(int action, int device, int list = 0) {
        const nArray<int>& codes = settings().GetCodes(action, device, list);
        return std::vector<int>(codes.Data(), codes.Data() + codes.Count());
    }
    static std::string Stored(const char* node, const char* attribute) {
        const char* text = VQI_UIGetProfileValue("KEYS", node, attribute);
        // A missing entry is a null pointer, which std::string must not be built from; the marker
        // text also keeps it apart from an entry stored as empty text.
        return text ? text : "(none)";
    }
};

TEST_F(ControlSettingsTest, WithoutKeysTheDefaultsLoadAndSaveWholly) {
    settings().Init(4);
    EXPECT_EQ(Codes(CONTROL_FIRE, CONTROL_DEVICE_KEYBOARD), (std::vector<int>{510}));
    // Each pad's codes lie 64 above those of the pad before it, so pad 2 adds 128: 802 becomes 930
    // and 825 becomes 953.
    EXPECT_EQ(Codes(CONTROL_FIRE, CONTROL_DEVICE_GAMEPAD, 2), (std::vector<int>{802 + 128, 825 + 128}));
    EXPECT_EQ(Codes(CONTROL_RELOAD, CONTROL_DEVICE_GAMEPAD), (std::vector<int>{827, 828}));
    EXPECT_TRUE(Codes(CONTROL_UP, CONTROL_DEVICE_GAMEPAD).empty());
    settings().Save();
    for (int a = 0; a < CONTROL_ACTION_COUNT; ++a)
        EXPECT_NE(Stored(ControlSettings::GetActionName(a), "wasdmouse"), "(none)") << a;
    // Pad codes are stored once for all pads, as the pad 0 code less 800: 802 and 825 give "2,25".
    // Keyboard codes are stored unchanged, as "82" below shows.
    EXPECT_EQ(Stored("fire", "gamepad"), "2,25");
    EXPECT_EQ(Stored("reload", "wasdmouse"), "82");
    // An action with no pad button gets no gamepad entry at all, rather than an empty one.
    EXPECT_EQ(Stored("up", "gamepad"), "(none)");
    EXPECT_EQ(Stored("deadzone", "value"), "0.33000");
    // What was saved loads back as it was.
    settings().Reset();
    settings().Init(4);
    EXPECT_EQ(Codes(CONTROL_MELEE, CONTROL_DEVICE_GAMEPAD, 1), (std::vector<int>{823 + 64, 824 + 64}));
}

// Code 82 starts out on both reload and show-info. Binding it to back takes it off reload, which
// is a required action, while show-info is not and keeps it.
TEST_F(ControlSettingsTest, RebindingTakesAKeyOffRequiredActionsOnly) {
    settings().Init(4);
    settings().Bind(CONTROL_DEVICE_KEYBOARD, CONTROL_BACK, 82);
    EXPECT_EQ(Codes(CONTROL_BACK, CONTROL_DEVICE_KEYBOARD), (std::vector<int>{82}));
    EXPECT_TRUE(Codes(CONTROL_RELOAD, CONTROL_DEVICE_KEYBOARD).empty());
    EXPECT_EQ(Codes(CONTROL_SHOW_INFO, CONTROL_DEVICE_KEYBOARD), (std::vector<int>{82}));
    settings().Save();
    // Back itself has a key, but reload was left with none, and that one gap holds back the whole
    // save, the dead zone included.
    EXPECT_EQ(Stored("back", "wasdmouse"), "(none)");  // a required action is unbound: nothing written
    EXPECT_EQ(Stored("deadzone", "value"), "(none)");
    settings().Bind(CONTROL_DEVICE_KEYBOARD, CONTROL_OPTIONS, 81);
    EXPECT_EQ(Codes(CONTROL_BACK, CONTROL_DEVICE_KEYBOARD), (std::vector<int>{82}));  // no check outside
}

// 954 is 826 + 128, so the bind arrives from pad 2, yet it is folded to 826 and spread over the
// four lists as 826, 890, 954 and 1018. Use loses the button on every pad; accept may share it.
TEST_F(ControlSettingsTest, APadButtonBindsOnEveryPad) {
    settings().Init(4);
    settings().Bind(CONTROL_DEVICE_GAMEPAD, CONTROL_FIRE, 954);  // pad 2's A
    for (int list = 0; list < 4; ++list) {
        EXPECT_EQ(Codes(CONTROL_FIRE, CONTROL_DEVICE_GAMEPAD, list), (std::vector<int>{826 + 64 * list})) << list;
        EXPECT_TRUE(Codes(CONTROL_USE, CONTROL_DEVICE_GAMEPAD, list).empty()) << list;
        EXPECT_EQ(Codes(CONTROL_ACCEPT, CONTROL_DEVICE_GAMEPAD, list), (std::vector<int>{826 + 64 * list})) << list;
    }
    // 890 is 826 + 64, pad 1's copy of the button, which was never passed to Bind itself.
    EXPECT_TRUE(settings().IsCodeBound(890, CONTROL_FIRE));
    EXPECT_FALSE(settings().IsCodeBound(890, 99));
}

TEST_F(ControlSettingsTest, KeysTextsLoadOnlyTheirNumbers) {
    settings().Init(4);
    // Gives every action a stored key first. An empty keyboard list makes Load fall back to the
    // defaults, so without this the altered melee text could not be tested alone.
    settings().Save();
    struct Case {
        std::string text;
        // The codes expected after loading, in the order of the text; refused tokens leave no gap.
        // "82,,0,abc,69" gives 82 and 69, since the empty token, the zero and the word are
        // skipped.
        std::vector<int> codes;
    } cases[] = {
        {"82,,0,abc,69", {82, 69}},
        {"5000,82,-3", {82}},                   // outside 1..2047
        {std::string(600, '7') + ",69", {69}},  // a token of 512+ characters
        {"  33", {33}},
    };
    for (const Case& row : cases) {
        const std::string& text = row.text;
        VQI_UISetProfileValue("KEYS", "melee", "wasdmouse", text.c_str());
        settings().Load();
        EXPECT_EQ(Codes(CONTROL_MELEE, CONTROL_DEVICE_KEYBOARD), row.codes) << text.substr(0, 20);
    }
    // An empty keyboard list resets every binding to the defaults.
    VQI_UISetProfileValue("KEYS", "melee", "wasdmouse", "abc");
    // Moves the bindings away from the defaults, so that the load has something to reset. Melee
    // then shows its default 32 and not the 33 left by the last row above.
    settings().Bind(CONTROL_DEVICE_KEYBOARD, CONTROL_FIRE, 70);
    settings().Load();
    EXPECT_EQ(Codes(CONTROL_MELEE, CONTROL_DEVICE_KEYBOARD), (std::vector<int>{32}));
}

// Every binding of every list, as text.
std::string AllBindings() {
    std::string all;
    for (int a = 0; a < CONTROL_ACTION_COUNT; ++a)
        for (int d = 0; d < CONTROL_DEVICE_KINDS; ++d)
            for (int list = 0; list < 4; ++list) {
                const nArray<int>& codes = ControlSettings::Get().GetCodes(a, d, list);
                for (int i = 0; i < codes.Count(); ++i) all += std::to_string(codes[i]) + ",";
                // Closing every list, even an empty one, makes a code's place part of the text: 82
                // in the first of two lists reads "82,;;", in the second ";82,;".
                all += ";";
            }
    return all;
}

// Whatever "KEYS" text was loaded, the bindings saved from it load back as they were: a pad's
// numbers past its own buttons are not read (they would fall off the last pads' lists), and a long
// list is saved whole.
TEST_F(ControlSettingsTest, SavedBindingsLoadBackAsTheyWere) {
    // One small number and then 100 to 499, so 401 keyboard codes in all, of which a pad can take
    // only the 1.
    std::string many = "1,";
    for (int i = 0; i < 400; ++i) many += std::to_string(100 + i) + ",";
    // On a pad, 70 would become 870, which already belongs to pad 1, and on pad 3 it would be 870
    // + 192 = 1062, past the last pad code 1056. Hence "70,2" must leave a pad with its 2 alone.
    for (const std::string& text : {std::string("1112,,0,1,,0,"), std::string("70,2"), std::string("63,1"), many}) {
        settings().Reset();
        VQI_ResetUIGameHookReports();
        for (int a = 0; a < CONTROL_ACTION_COUNT; ++a)
            for (int d = 0; d < CONTROL_DEVICE_KINDS; ++d)
                VQI_UISetProfileValue("KEYS", ControlSettings::GetActionName(a), ControlSettings::GetDeviceName(d),
                                      text.c_str());
        settings().Init(4);
        settings().Save();
        // Save writes nothing while a required action is unbound, so the stored dead zone proves
        // that this text was really saved. Otherwise the comparison below would say nothing about
        // saving.
        ASSERT_NE(Stored("deadzone", "value"), "(none)") << text.substr(0, 20);
        const std::string saved = AllBindings();
        settings().Load();
        EXPECT_TRUE(AllBindings() == saved) << text.substr(0, 20);
    }
    // The settings still hold the last text of the loop: 1 plus the 400 numbers after it.
    EXPECT_EQ(Codes(CONTROL_FIRE, CONTROL_DEVICE_KEYBOARD).size(), 401u);
    EXPECT_EQ(Codes(CONTROL_FIRE, CONTROL_DEVICE_GAMEPAD, 3), (std::vector<int>{801 + 192}));
}

// Text that is no number, not finite, negative or above one is refused in favour of 0.33, and not
// clamped: "7" does not become 1.
TEST_F(ControlSettingsTest, DeadZonesThatAreNotAFractionReadTheDefault) {
    settings().Init(4);
    for (const char* text : {"nan", "inf", "-0.5", "7", "x"}) {
        VQI_UISetProfileValue("KEYS", "deadzone", "value", text);
        settings().Load();
        EXPECT_FLOAT_EQ(settings().GetDeadzone(), 0.33f) << text;
    }
    // A proper fraction is taken as it stands, which shows that the entry is read and that the
    // 0.33 above came from refusing the text.
    VQI_UISetProfileValue("KEYS", "deadzone", "value", "0.5");
    settings().Load();
    EXPECT_FLOAT_EQ(settings().GetDeadzone(), 0.5f);
}

// Pad codes are named after their pad 0 counterpart: 889 - 64 = 825, the right shoulder. Mouse
// buttons without a name of their own are numbered from 510, so 517 is MOUSE_7. Code 0, meaning
// unbound, has a coloured text.
TEST_F(ControlSettingsTest, DisplayNames) {
    struct Case {
        int code;
        const char* name;
    } cases[] = {{0, "|#ff0000|UNKNOWN"}, {510, "MOUSE_LEFT"},    {517, "MOUSE_7"}, {889, "RIGHT_SHOULDER"},
                 {826, "BUTTON_A"},       {802, "RIGHT_TRIGGER"}, {82, "R"}};
    char buffer[64];
    for (const Case& row : cases)
        EXPECT_STREQ(ControlSettings::GetBindingDisplayName(row.code, buffer, sizeof buffer), row.name) << row.code;
    EXPECT_EQ(ControlSettings::ToPadZeroCode(1018), 826);
    // 1056 is the highest code that counts as a pad's, yet folding leaves it unchanged. Do not
    // assume that every pad code folds into pad 0's range.
    EXPECT_EQ(ControlSettings::ToPadZeroCode(1056), 1056);
    EXPECT_TRUE(IsGamepadKeyCode(1056));
    EXPECT_FALSE(IsGamepadKeyCode(1057));
}

TEST_F(ControlSettingsTest, MovementFromKeysAndSticks) {
    settings().Init(4);
    // Player 0 gets two devices, pad 0 and the keyboard. Which one is active follows from the
    // input seen while the state is queried, as the checks below trace.
    settings().AssignDevices(0, CONTROL_DEVICE_GAMEPAD, 0, CONTROL_DEVICE_KEYBOARD, 0);
    float x, y;
    VQ_SetKeyState(87, 1);  // W
    VQ_SetKeyState(68, 1);  // D
    settings().GetMoveVector(0, &x, &y);
    // Up is negative y. Two keys at once would give (1, -1), of length 1.414, so the vector is
    // scaled to length 1 and a diagonal is no faster than a straight move.
    EXPECT_NEAR(x, 0.7071, 1e-4);
    EXPECT_NEAR(y, -0.7071, 1e-4);
    EXPECT_EQ(settings().GetActiveDevice(0), CONTROL_DEVICE_KEYBOARD);
    VQ_SetKeyState(87, 0);
    VQ_SetKeyState(68, 0);
    VQ_SetKeyStateFloat(804, 0.3f);  // inside the dead zone
    settings().GetMoveVector(0, &x, &y);
    EXPECT_EQ(x, 0);
    // A stick at 0.3 stays below the 0.33 dead zone, so a slightly drifting pad does not take over
    // from the keyboard.
    EXPECT_EQ(settings().GetActiveDevice(0), CONTROL_DEVICE_KEYBOARD);
    VQ_SetKeyStateFloat(804, 0.6f);
    settings().GetMoveVector(0, &x, &y);
    // Past the dead zone the raw value is passed on. It is not stretched over the remaining range,
    // which would give (0.6 - 0.33) / 0.67, about 0.4.
    EXPECT_FLOAT_EQ(x, 0.6f);
    EXPECT_EQ(settings().GetActiveDevice(0), CONTROL_DEVICE_GAMEPAD);
    VQ_SetKeyState(826, 1);
    EXPECT_TRUE(settings().IsActionDown(0, CONTROL_USE));
    EXPECT_FALSE(settings().IsActionDown(1, CONTROL_USE));  // player 1 has no devices
    EXPECT_EQ(settings().GetActiveDevice(9), CONTROL_DEVICE_NONE);
}

// Handling the touch does not switch devices; the next action query does. That first query makes
// touch the active device and answers false, and only the second reports the ability as held, so
// an extra query between these checks would change their results.
TEST_F(ControlSettingsTest, AFreeTouchFirstSwitchesToTouchThenHoldsAbility) {
    settings().Init(4);
    settings().AssignDevices(0, CONTROL_DEVICE_TOUCH, 0, CONTROL_DEVICE_KEYBOARD, 0);
    vq_event_t touch;
    memset(&touch, 0, sizeof touch);
    touch.type = VQ_EVENT_POINTER_DOWN;
    // The event keeps the pointer's x at byte 8 and its y at byte 12, both as 32-bit integers.
    VQ_EventSetInt32(&touch, 8, 300);
    VQ_EventSetInt32(&touch, 12, 200);
    VirtualControls::HandleTouch(&touch);  // no control there: a free touch
    EXPECT_NE(settings().GetActiveDevice(0), CONTROL_DEVICE_TOUCH);
    EXPECT_FALSE(settings().IsActionDown(0, CONTROL_ABILITY));
    EXPECT_EQ(settings().GetActiveDevice(0), CONTROL_DEVICE_TOUCH);
    EXPECT_TRUE(settings().IsActionDown(0, CONTROL_ABILITY));
    bool aimed = false;
    float x, y;
    settings().GetAimState(0, nullptr, &aimed, &x, &y);
    EXPECT_TRUE(aimed);
    EXPECT_EQ(x, 300);
    EXPECT_EQ(y, 180);  // 20 units above the finger
}

// These options need neither Init nor Save: the getters answer with defaults at once, and the
// setter writes "0" or the like straight to the profile, outside the "KEYS" section.
TEST_F(ControlSettingsTest, OptionsLiveInTheInfoSection) {
    EXPECT_FALSE(settings().GetLockCursorToWindow());
    EXPECT_TRUE(settings().GetAutoAiming());
    settings().SetAutoAiming(false);
    EXPECT_FALSE(settings().GetAutoAiming());
    EXPECT_STREQ(VQI_UIGetProfileValue("!INFO", "auto_aiming", "value"), "0");
}

}  // namespace
