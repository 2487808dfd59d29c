// The controls screen: the dead zone's slider, taking a binding (pads folded to the first, stick
// axes waited out, the other device refused, Escape cancelling and leaving), the cooldown after
// an assignment, the options, the melee switch, the back buttons of the other pads, and names
// that are too long.
#include <string.h>

#include <memory>
#include <string>

#include "OptionScreensTestSupport.h"
#include "core/Events.h"
#include "core/KeyCodes.h"
#include "core/Log.h"
#include "screens/ScreenControls.h"
#include "ui/ControlSettings.h"
#include "ui/Localization.h"
#include "ui/ScreenManager.h"
#include "ui/UIGameHooks.h"

namespace {

// Drives the controls screen through its own entry points (clicks, input events, frame updates,
// back actions) and checks the outcome in the control settings, the faked services and the console
// log. A rebind takes three steps: a click on a key button starts the assignment, the next update
// arms it, and the input event after that supplies the code. Tests that skip the update show that
// the clicking press is ignored. The settings are a singleton shared by the tests, so SetUp
// initialises them and TearDown resets them.
class ControlsTest : public OptionScreensTest {
protected:
    void SetUp() override {
        OptionScreensTest::SetUp();
        CopyShipped({"ui/controls.lua", "ui/controls-events.lua", "ui/gfx/checkbox-idle.png",
                     "ui/gfx/checkbox-over.png", "ui/gfx/checkbox-marker.png", "ui/gfx/slider-panel.png",
                     "ui/gfx/slider-full.png", "ui/gfx/slider-marker.png"});
        ASSERT_TRUE(LocalizationManager::Init("auto"));
        // The manager has to be up before the screen is preloaded and pushed, and the pushed
        // screen must finish entering before a test clicks on it.
        ScreenManager::Init(1280, 720);
        ControlSettings::Get().Init(1);
        screen_.reset(new ScreenControls());
        ASSERT_TRUE(Screen::Preload(screen_.get()));
        ScreenManager::PushScreen(screen_.get(), 0);
        RunUntilEntered(screen_.get());
    }
    void TearDown() override {
        // The fixture owns the screen and the manager was handed a bare pointer, so the manager
        // shuts down first and the screen is destroyed after it.
        ScreenManager::Shutdown();
        screen_.reset();
        ControlSettings::Get().Reset();
        OptionScreensTest::TearDown();
    }
    void Click(const char* name) { screen_->OnClick(screen_->GetComp(name), 0); }
    // A click, then the frame's update (the click's own press is not taken as the binding).
    void ClickAndUpdate(const char* name) {
        Click(name);
        screen_->OnUpdate(0);
    }
    // Builds a zeroed event and hands it straight to the screen, bypassing the manager. Keys and
    // pads carry their code in small.i; a pointer press carries a 16-bit button at byte 32 of the
    // event, so the two kinds are filled in differently.
    void Key(int code, int type = VQ_EVENT_KEY_DOWN) {
        vq_event_t event;
        memset(&event, 0, sizeof event);
        event.type = type;
        if (type == VQ_EVENT_POINTER_DOWN) {
            const int16_t button = (int16_t)code;
            memcpy((uint8_t*)&event + 32, &button, sizeof button);
        } else {
            event.small.i = code;
        }
        screen_->OnInput(&event);
    }
    // Joins the bound codes with commas, in list order, for one list or, with list at -1, for
    // lists 0 to 3. An action with nothing bound gives an empty string, which is how the tests
    // recognise an unbound one.
    std::string Codes(int device, int action, int list = -1) {
        std::string text;
        for (int l = 0; l < 4; ++l) {
            if (list >= 0 && l != list) continue;
            const nArray<int>& codes = ControlSettings::Get().GetCodes(action, device, l);
            for (int i = 0; i < codes.Count(); ++i) text += (text.empty() ? "" : ",") + std::to_string(codes[i]);
        }
        return text;
    }
    bool Checked(const char* name) { return ScreenManager::GetCheckboxValue(screen_->GetComp(name)); }
    std::unique_ptr<ScreenControls> screen_;
};

TEST_F(ControlsTest, TheSliderCoversDeadZonesFromZeroToThreeQuarters) {
    UIComp* slider = screen_->GetComp("Deadzone");
    ASSERT_NE(slider, nullptr);
    // The slider's full travel stands for a dead zone of 0.75, so 0.33 sits at 0.33 / 0.75 = 0.44.
    EXPECT_NEAR(ScreenManager::GetSliderValue(slider), 0.44f, 1e-5) << "the fresh profile's 0.33";
    ScreenManager::SetSliderValue(slider, 1.0f);
    screen_->OnUpdate(0.01f);
    EXPECT_FLOAT_EQ(ControlSettings::Get().GetDeadzone(), 0.75f);
    // Leaving is what writes the value to the profile, as text with five decimals, and asks for
    // the profiles to be saved.
    screen_->OnLeave();
    EXPECT_STREQ(VQI_UIGetProfileValue("KEYS", "deadzone", "value"), "0.75000");
    EXPECT_TRUE(options_.Has("SaveAllProfiles"));
}

// The pads' codes lie 64 apart: 954 is 826 + 2 * 64, so it is stored as 826 and repeated for the
// others as 890, 954 and 1018. Code 806 is a stick axis: it neither binds nor ends the wait, and
// the 823 after it is taken.
TEST_F(ControlsTest, AssignmentsTakeTheRightDeviceAndWaitOutStickAxes) {
    const int f = 'F';
    struct Row {
        const char* component;
        std::vector<std::pair<int, int>> presses;  // code, event type
        // True where the presses leave the screen still waiting, as a lone stick axis or a key
        // release does.
        bool still_assigning;
        int device, action;
        // A nullptr means the bindings must stay as they were. Pad code 826 offered to a keyboard
        // button ends the assignment that way, without binding.
        const char* codes;  // all four lists
    } rows[] = {
        {"PAD_Key_FIRE", {{954, VQ_EVENT_KEY_DOWN}}, false, 1, CONTROL_FIRE, "826,890,954,1018"},
        {"PAD_Key_MELEE", {{806, VQ_EVENT_KEY_DOWN}}, true, 1, CONTROL_MELEE, "823,824,887,888,951,952,1015,1016"},
        {"PAD_Key_MELEE",
         {{806, VQ_EVENT_KEY_DOWN}, {823, VQ_EVENT_KEY_DOWN}},
         false,
         1,
         CONTROL_MELEE,
         "823,887,951,1015"},
        {"Key_FIRE", {{826, VQ_EVENT_KEY_DOWN}}, false, 0, CONTROL_FIRE, nullptr},
        {"Key_USE", {{0, VQ_EVENT_KEY_DOWN}, {f, VQ_EVENT_KEY_DOWN}}, false, 0, CONTROL_USE, "70,70,70,70"},
        {"Key_FIRE", {{511, VQ_EVENT_POINTER_DOWN}}, false, 0, CONTROL_FIRE, "511,511,511,511"},
        {"Key_RIGHT", {{f, VQ_EVENT_KEY_UP}}, true, 0, CONTROL_RIGHT, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.component);
        ControlSettings::Get().SetAllDefaultBindings();
        const std::string before = Codes(row.device, row.action);
        // An earlier row may leave a cooldown running, which would swallow the click, or an
        // assignment open, as the lone 806 does. Both are cleared so that each row starts alike.
        screen_->cooldown = 0;
        screen_->assigning = false;
        Click(row.component);
        ASSERT_TRUE(screen_->assigning);
        // Sent before the update on purpose: until a frame has passed, a press counts as part of
        // the click.
        Key(510, VQ_EVENT_POINTER_DOWN);  // the press that clicked the button
        ASSERT_TRUE(screen_->assigning) << "the clicking press is no binding";
        screen_->OnUpdate(0);
        // While the screen waits for a key, the button's label is a single space.
        EXPECT_EQ(ScreenManager::GetCompText(screen_->GetComp(row.component)), nString(" "));
        for (const auto& press : row.presses) Key(press.first, press.second);
        EXPECT_EQ(screen_->assigning, row.still_assigning);
        EXPECT_EQ(Codes(row.device, row.action), row.codes ? row.codes : before.c_str());
    }
    // The key taken for USE left the other actions.
    EXPECT_EQ(Codes(0, CONTROL_FIRE, 0).find("70"), std::string::npos);
}

TEST_F(ControlsTest, EscapeCancelsTheAssignmentAndThenLeaves) {
    const std::string before = Codes(0, CONTROL_FIRE);
    ClickAndUpdate("Key_FIRE");
    ASSERT_TRUE(screen_->assigning);
    vq_event_t escape;
    memset(&escape, 0, sizeof escape);
    escape.type = VQ_EVENT_KEY_DOWN;
    escape.small.i = 27;
    // Sent through the manager, unlike Key(), because one press has to reach both the assignment,
    // which it cancels, and the back action, which leaves the screen.
    ScreenManager::HandleEvent(&escape);
    EXPECT_FALSE(screen_->assigning);
    EXPECT_EQ(Codes(0, CONTROL_FIRE), before);
    EXPECT_TRUE(screen_->leaving) << "the same press is the back action";
}

TEST_F(ControlsTest, AClickRightAfterAnAssignmentStartsNone) {
    ClickAndUpdate("Key_FIRE");
    Key('G');
    ASSERT_FALSE(screen_->assigning);
    Click("Key_USE");
    EXPECT_FALSE(screen_->assigning) << "held at 0.2 s while assigning";
    // Of the 0.2 s, 0.05 s is still left here, so the click does nothing. The next 0.06 s brings
    // the total to 0.21 s and the click after it is accepted.
    screen_->OnUpdate(0.15f);
    Click("Key_USE");
    EXPECT_FALSE(screen_->assigning);
    screen_->OnUpdate(0.06f);
    Click("Key_USE");
    EXPECT_TRUE(screen_->assigning);
    Click("Key_FIRE");
    EXPECT_EQ(screen_->pending_action, nString("USE")) << "a second key click is ignored while assigning";
}

TEST_F(ControlsTest, OptionsOfAFreshProfileAndTheirSwitches) {
    EXPECT_FALSE(Checked("ClipCursorToWindow"));
    for (const char* name : {"ShowVirtualControls", "AutoAiming", "ShowAbilityButton", "ShowReloadButton"})
        EXPECT_TRUE(Checked(name)) << name;
    EXPECT_FALSE(Checked("DisableRightStickMelee"));
    Click("ClipCursorToWindow");
    EXPECT_TRUE(Checked("ClipCursorToWindow"));
    Click("ClipCursorToWindow");
    EXPECT_FALSE(Checked("ClipCursorToWindow"));
    // The two clicks must reach the system as one call each, on and then off, with no extra call
    // from the screen's entering.
    EXPECT_EQ(services_.With("Extension ClipCursor"),
              (std::vector<std::string>{"Extension ClipCursor 1", "Extension ClipCursor 0"}));
    for (const char* name : {"ShowVirtualControls", "AutoAiming", "ShowAbilityButton", "ShowReloadButton"}) {
        Click(name);
        EXPECT_FALSE(Checked(name)) << name;
    }
    Click("DisableRightStickMelee");
    // Disabling the stick's melee takes 823 out of the list and keeps 824; enabling it puts 823
    // back in front. The checkbox is thus tied to the binding itself.
    EXPECT_EQ(Codes(1, CONTROL_MELEE, 0), "824");
    EXPECT_TRUE(Checked("DisableRightStickMelee"));
    Click("DisableRightStickMelee");
    EXPECT_EQ(Codes(1, CONTROL_MELEE, 0), "823,824");
    EXPECT_FALSE(Checked("DisableRightStickMelee"));
}

TEST_F(ControlsTest, OtherPadsBackButtonsLeaveOnlyInANormalGame) {
    options_.game_mode = 1;
    // The same four kinds of back action are sent in a row and the flag is read once after them;
    // none may have set it.
    for (int kind : {4, 5, 6, 1}) screen_->OnBackAction(kind);
    EXPECT_FALSE(screen_->leaving);
    options_.game_mode = 0;
    screen_->OnBackAction(4);
    EXPECT_TRUE(screen_->leaving);
}

// Keys and buttons read as a player names them, not as the code names them; each such name has its
// German in the shipped language file.
TEST_F(ControlsTest, BindingsAreNamedAsAPlayerReadsThem) {
    const struct {
        const char* code_name;
        const char* shown;
    } rows[] = {
        {"MOUSE_LEFT", "Left mouse button"},
        {"MOUSE_RIGHT", "Right mouse button"},
        {"BUTTON_A", "A button"},
        {"RIGHT_TRIGGER", "Right trigger"},
        {"LEFT_SHOULDER", "Left bumper"},
        {"DPAD_UP", "D-pad up"},
        {"SPACE", "Space"},
        {"LEFT_SHIFT", "Left Shift"},
        {"W", "W"},
        {"F5", "F5"},
        {"NUMPAD5", "Numpad5"},
        {"|#ff0000|UNKNOWN", "|#ff0000|Not bound"},
    };
    std::string german;
    {
        // Read in binary and searched as raw text, not parsed, so the check below depends on the
        // exact spelling of the node, with id first and to next.
        FILE* f = fopen(VQ_TEST_DATA_BASE "/../data-de/language.xml", "rb");
        ASSERT_NE(f, nullptr);
        char chunk[4096];
        size_t n;
        while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) german.append(chunk, n);
        fclose(f);
    }
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code_name);
        const nString shown = ScreenControls::PlayerKeyName(row.code_name);
        EXPECT_STREQ(shown.Get(), row.shown);
        // The colour prefix "|#ff0000|" is 9 characters long; skipping it leaves "Not bound", the
        // words the language file is keyed by.
        const std::string words = strncmp(row.shown, "|#", 2) == 0 ? row.shown + 9 : row.shown;
        // Names shown unchanged, such as "W" and "F5", and names with a digit, such as "Numpad5",
        // need no translation and are not looked up.
        const bool named =
            strcmp(row.code_name, row.shown) != 0 && words.find_first_of("0123456789") == std::string::npos;
        if (named) {
            EXPECT_NE(german.find("<node id=\"" + words + "\" to="), std::string::npos) << words;
        }
    }
    // The screen's own labels: fire on the left mouse button by default.
    ControlSettings::Get().SetAllDefaultBindings();
    screen_->OnUpdate(0);
    UIComp* fire = screen_->GetComp("Key_FIRE");
    ASSERT_NE(fire, nullptr);
    EXPECT_EQ(ScreenManager::GetCompText(fire), nString("Left mouse button"));
}

// Lines of the console holding the text.
int CountLog(const char* text) {
    int n = 0;
    VQConsole* console = VQI_GetConsole();
    if (!console) return 0;
    // The history is read under the console's lock. The early return for a missing console comes
    // before it, so there is no path that leaves the lock held.
    console->Lock();
    for (int i = 0; i < console->HistoryCount(); ++i) {
        const ConsoleLine* line = console->HistoryLine(i);
        if (line && line->text && strstr(line->text, text)) ++n;
    }
    console->Unlock();
    return n;
}

TEST_F(ControlsTest, LeavingWithAnActionUnboundAsksFirstAndOnlyOKLeavesUnsaved) {
    // Use's key taken for Reload leaves Use unbound: the set is not saved, so leaving asks first
    // (naming the action) instead of dropping the visit's changes unseen.
    const char* kAsked = "Controls: 'use' is unbound on the wasdmouse; asking before leaving unsaved.";
    const nArray<int>& use = ControlSettings::Get().GetCodes(CONTROL_USE, 0, 0);
    ASSERT_GT(use.Count(), 0);
    // Copied out before the rebind, since taking this key for Reload empties Use's list.
    const int code = use[0];
    ClickAndUpdate("Key_RELOAD");
    Key(code);
    ASSERT_EQ(Codes(0, CONTROL_USE, 0), "");
    int action = -1, device = -1;
    ASSERT_TRUE(ControlSettings::Get().FindUnboundRequiredAction(&action, &device));
    EXPECT_EQ(action, CONTROL_USE);
    EXPECT_EQ(device, 0);
    // The console may already hold such lines from earlier, so the tests compare the count before
    // and after instead of expecting a fixed number.
    const int before = CountLog(kAsked);
    screen_->OnBackAction(2);
    EXPECT_FALSE(screen_->leaving) << "the player is asked first";
    EXPECT_EQ(CountLog(kAsked), before + 1);
    // Back from the popup (no OK): still on the screen, and the next back asks again.
    screen_->OnScreenMessage(nullptr, "KvornPopupResponse", "Back");
    EXPECT_FALSE(screen_->leaving);
    screen_->OnBackAction(2);
    EXPECT_EQ(CountLog(kAsked), before + 2);
    // Only the text "OK" in the popup's response lets the screen go; "Back" above left it open.
    screen_->OnScreenMessage(nullptr, "KvornPopupResponse", "OK");
    EXPECT_TRUE(screen_->leaving) << "OK leaves without saving";
}

TEST_F(ControlsTest, LeavingWithEveryActionBoundAsksNothing) {
    const int before = CountLog("asking before leaving unsaved.");
    // Both out-parameters may be null when only the yes or no answer is wanted.
    EXPECT_FALSE(ControlSettings::Get().FindUnboundRequiredAction(nullptr, nullptr));
    screen_->OnBackAction(2);
    EXPECT_TRUE(screen_->leaving);
    EXPECT_EQ(CountLog("asking before leaving unsaved."), before);
}

TEST_F(ControlsTest, LongAndEmptyActionWordsBindNothing) {
    // The number is how many underscore-ended parts to skip: after "PAD_" and "Key_" the word runs
    // to the next underscore, so "_2" is dropped. An empty or overlong word comes back empty.
    EXPECT_EQ(ScreenControls::ActionWordOf("PAD_Key_FIRE_2", 2), nString("FIRE"));
    EXPECT_EQ(ScreenControls::ActionWordOf("Key_", 1), nString(""));
    const std::string long_name = "PAD_Key_" + std::string(600, 'F');
    EXPECT_EQ(ScreenControls::ActionWordOf(long_name.c_str(), 2), nString(""));
    // The bar keeps the two devices' codes apart in the compared text.
    const std::string before = Codes(0, CONTROL_FIRE) + "|" + Codes(1, CONTROL_FIRE);
    // Four refusals in turn: an empty action, an unknown action, a keyboard key for the pad, and a
    // pad code for the keyboard. None may change either device's bindings.
    ScreenControls::AssignBinding("", 0, 'K');
    ScreenControls::AssignBinding("FIRE2", 0, 'K');
    ScreenControls::AssignBinding("FIRE", 1, 'K');
    ScreenControls::AssignBinding("FIRE", 0, 830);
    EXPECT_EQ(Codes(0, CONTROL_FIRE) + "|" + Codes(1, CONTROL_FIRE), before);
}

}  // namespace
