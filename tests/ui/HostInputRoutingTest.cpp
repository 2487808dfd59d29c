// The gallery driven through the host's own input path, as a person drives the game: events put
// into the window system's queue, pumped into the root controller, the mouse's frame update, the
// engine's queues delivered to the screen manager, then one UI frame at 13 frames a second (a slow
// machine, where a click falls inside one frame).
#include <stdlib.h>

#include <string>
#include <vector>

#include "ScreenTestSupport.h"
#include "UIScriptSupport.h"
#include "core/Events.h"
#include "core/InputState.h"
#include "core/ProgramDescription.h"
#include "core/vq_api.h"
#include "ios/Alerts.h"
#include "ios/AppViewController.h"
#include "ios/GameControllerManager.h"
#include "ios/KeyboardTextEntry.h"
#include "platform/HostPlatform.h"
#include "ui/UIGameHooks.h"
#include "ui/components/UICompEditbox.h"
#include "ui/components/UICompListbox.h"

namespace {

const float kFrame = 1.0f / 13;

bool SupportsKeyboardAndMouse(const char* name) { return strcmp(name, "KEYBOARD") == 0 || strcmp(name, "MOUSE") == 0; }

// The key presses that reached the screens as keys (engine codes).
std::vector<int> g_keys_down;

int ToScreenManager(const vq_event_t* event) {
    if (event->type == VQ_EVENT_KEY_DOWN) g_keys_down.push_back(event->small.i);
    return ScreenManager::HandleEvent(event);
}

bool KeyReached(int code) {
    for (int key : g_keys_down) {
        if (key == code) return true;
    }
    return false;
}

class HostGalleryTest : public ScreenTest {
protected:
    void SetUp() override {
        if (!getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "needs a display (xvfb-run)";
        ScreenTest::SetUp();
        vq_ui_game_hooks_t hooks = {};
        hooks.SupportsControlInterface = SupportsKeyboardAndMouse;
        VQI_SetUIGameHooks(&hooks);
        VQI_ResetInputState();
        std::string copy = std::string("cp -r '") + VQ_TEST_DATA_BASE + "/ui' '" + VQ_TEST_DATA_BASE + "/fonts' '" +
                           VQ_TEST_DATA_BASE + "/sfx' '" + res_ + "/'";
        ASSERT_EQ(system(copy.c_str()), 0);
        InitManager();
        // The gallery's screens are developer screens: made on request, as the probe does.
        ScreenManager::CreateDeveloperScreens();
        VQI_SetUIMetrics(MakeTestMetrics());
        ScreenManager::Data().metrics_published = false;
        Screen::PreloadScreens(false);
        ScreenManager::Data().ui_ready = true;

        ASSERT_TRUE(HP_InitVideo()) << HP_GetLastError();
        hp_window_desc_t desc = {"host gallery", 1280, 720, 1, 0};
        window_ = HP_CreateWindow(&desc);
        ASSERT_NE(window_, nullptr) << HP_GetLastError();
        HP_FrameTimer_Init(&timer_, nullptr, nullptr, nullptr);
        controller_ = new AppViewController(window_, &timer_);
        GameControllerManager::SetControllersSupported(true);
        controller_->game_controller_manager = GameControllerManager::Create();
        input_ = controller_->MakeInputDelegate();
        HP_SetInputDelegate(&input_);
        HP_PumpEvents(nullptr);  // whatever the server sent at start
        VQI_ClearEventQueues();
        saved_program_ = VQI_GetCurrentProgram();
        program_ = vq_program_t();
        program_.OnEvent = ToScreenManager;
        VQI_SetCurrentProgram(&program_);
        was_running_ = VQI_IsEngineRunning();
        VQI_SetEngineRunning(true);  // events are delivered only to a running engine
        // Text entry opens and closes through the host's own extension calls.
        saved_table_ = vq;
        table_ = vq ? *vq : vq_api_t();
        table_.CallExtension = VQI_ExtensionHost;
        vq = &table_;
    }
    void TearDown() override {
        if (!controller_) {
            if (window_) HP_DestroyWindow(window_);
            ScreenTest::TearDown();
            return;
        }
        VQI_DismissKeyboard();
        vq = saved_table_;
        VQI_SetCurrentProgram(saved_program_);
        VQI_SetEngineRunning(was_running_);
        HP_PumpEvents(nullptr);
        HP_SetInputDelegate(nullptr);
        delete controller_;
        HP_DestroyWindow(window_);
        HP_ShutdownVideo();
        VQI_ClearEventQueues();
        VQI_ResetInputState();
        VQI_SetUIGameHooks(nullptr);
        ScreenTest::TearDown();
    }
    // One frame of the game's loop: the window system's events, the pads and mouse, the engine's
    // events, the UI.
    void Frame() {
        HP_PumpEvents(nullptr);
        controller_->UpdateInput();
        VQI_DispatchEvents();
        ScreenManager::Update(kFrame);
        ScreenManager::Draw(kFrame);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    void Open(const char* screen) {
        ScreenManager::PushScreenByName(screen, 0);
        Frames(30);
    }
    UIComp* Comp(const char* screen, const char* name) {
        Screen* s = Screen::FindScreen(screen);
        return s ? s->GetComp(name) : nullptr;
    }
    static void Centre(UIComp* c, float* x, float* y) { c->GetRotatedCenter(x, y); }
    // Press and release inside one frame, with no move before.
    void QuickClick(float x, float y) {
        HP_SimulateMouseButton(1, 1, x, y);
        HP_SimulateMouseButton(1, 0, x, y);
    }
    static void Key(int usage) {
        HP_SimulateKey(usage, 1, 0);
        HP_SimulateKey(usage, 0, 0);
    }
    // A click on the lists screen's name box, then "abc" typed into it.
    UICompEditbox* TypeIntoTheNameBox() {
        auto* name = dynamic_cast<UICompEditbox*>(Comp("GalleryLists", "Name"));
        if (!name) return nullptr;
        float x, y;
        Centre(name, &x, &y);
        QuickClick(x, y);
        Frames(3);
        EXPECT_TRUE(VQI_IsKeyboardShown()) << "the click on the name box opens text entry";
        name->SetText(nullptr);
        HP_SimulateText("abc");
        Frame();
        EXPECT_STREQ(name->GetText(), "abc");
        return name;
    }

    hp_window_t* window_ = nullptr;
    hp_frame_timer_t timer_;
    AppViewController* controller_ = nullptr;
    hp_input_delegate_t input_;
    vq_program_t program_;
    vq_program_t* saved_program_ = nullptr;
    bool was_running_ = false;
    vq_api_t table_;
    vq_api_t* saved_table_ = nullptr;
};

// The first input after start, with the pointer never moved: a click inside one frame, and a tap
// of a finger, each press a button.
TEST_F(HostGalleryTest, AQuickClickAsTheFirstInputClicksItsButton) {
    Open("GalleryMenu");
    UIComp* options = Comp("GalleryMenu", "Options");
    ASSERT_NE(options, nullptr);
    float x, y;
    Centre(options, &x, &y);
    QuickClick(x, y);
    Frames(3);
    EXPECT_EQ(CountLog("Gallery: clicked Options"), 1);
    EXPECT_EQ(VQI_PeekKeyState(510) & VQ_KEY_STATE_DOWN, 0u) << "released in the end";
}

TEST_F(HostGalleryTest, AQuickTapAsTheFirstInputClicksItsButton) {
    Open("GalleryMenu");
    UIComp* options = Comp("GalleryMenu", "Options");
    ASSERT_NE(options, nullptr);
    float x, y;
    Centre(options, &x, &y);
    HP_SimulateFinger(HP_FINGER_DOWN, 1, 1, x / 1280, y / 720);
    HP_SimulateFinger(HP_FINGER_UP, 1, 1, x / 1280, y / 720);
    Frames(3);
    EXPECT_EQ(CountLog("Gallery: clicked Options"), 1);
}

// What reads the button's state once a frame (the hero's fire) sees a quick click held for one
// frame, then released.
TEST_F(HostGalleryTest, AQuickClickIsHeldForOneFrame) {
    Open("GalleryMenu");
    QuickClick(5, 5);
    Frame();
    EXPECT_NE(VQI_PeekKeyState(510) & VQ_KEY_STATE_DOWN, 0u);
    Frame();
    EXPECT_EQ(VQI_PeekKeyState(510) & VQ_KEY_STATE_DOWN, 0u);
    EXPECT_EQ(controller_->game_controller_manager->mouse()->QueuedButtonChanges(), 0);
}

TEST_F(HostGalleryTest, OneWheelNotchOverTheLevelsMovesTheListOneLine) {
    Open("GalleryLists");
    auto* levels = dynamic_cast<UICompListbox*>(Comp("GalleryLists", "Levels"));
    ASSERT_NE(levels, nullptr);
    float x, y;
    Centre(levels, &x, &y);
    HP_SimulateMouseMotion(x, y);
    Frames(2);
    float before = levels->scroll_line + levels->scroll_offset;
    HP_SimulateMouseWheel(0, -1, x, y);  // one notch towards the user
    Frame();
    EXPECT_NEAR(levels->scroll_line + levels->scroll_offset, before + 1, 1e-4);
}

// Typing "abc", Shift+Home selects it all, "x" replaces it and Return reports the name.
TEST_F(HostGalleryTest, ShiftHomeSelectsTheTypedTextForTheNextCharacter) {
    Open("GalleryLists");
    auto* name = dynamic_cast<UICompEditbox*>(Comp("GalleryLists", "Name"));
    ASSERT_NE(name, nullptr);
    float x, y;
    Centre(name, &x, &y);
    QuickClick(x, y);
    Frames(3);
    ASSERT_TRUE(VQI_IsKeyboardShown()) << "the click on the name box opens text entry";
    HP_SimulateText("abc");
    Frame();
    EXPECT_STREQ(name->GetText(), "abc");
    HP_SimulateKey(225, 1, 0);  // left Shift
    Key(74);                    // Home
    HP_SimulateKey(225, 0, 0);
    Frame();
    HP_SimulateText("x");
    Key(40);  // Return
    Frames(2);
    EXPECT_STREQ(name->GetText(), "x");
    EXPECT_EQ(CountLog("Gallery: Name x"), 1);
    EXPECT_FALSE(VQI_IsKeyboardShown());
}

// The name box typed into loses the keyboard focus by a push over its screen, by its screen's pop
// or by a reset of the cursors: the window's text entry ends with it, and the next E reaches the
// screens as a key (left on, the host turned it into text for no box: Alt+E opened no editor).
TEST_F(HostGalleryTest, TextEntryEndsWithTheFocusAndTheNextKeyIsAKey) {
    const struct {
        const char* way;
        void (*lose)();
    } cases[] = {
        {"a push", [] { ScreenManager::PushScreenByName("GalleryCover", 0); }},
        {"a pop", [] { ScreenManager::PopScreen(Screen::FindScreen("GalleryLists"), true); }},
        {"a reset of the cursors", [] { ScreenManager::ResetCursors(); }},
    };
    for (const auto& c : cases) {
        Open("GalleryMenu");
        Open("GalleryLists");
        UICompEditbox* name = TypeIntoTheNameBox();
        ASSERT_NE(name, nullptr);
        c.lose();
        Frames(30);
        EXPECT_FALSE(VQI_IsKeyboardShown()) << c.way;
        EXPECT_FALSE(HP_IsTextInputActive()) << c.way;
        g_keys_down.clear();
        HP_SimulateKey(8, 1, 0);  // E
        HP_SimulateText("e");     // what the window system would make of it were text entry on
        Frame();
        EXPECT_TRUE(KeyReached(69)) << c.way;
        HP_SimulateKey(8, 0, 0);
        Frame();
        EXPECT_STREQ(name->GetText(), "abc") << c.way;
        ScreenManager::PopAllScreens();
        Frames(2);
    }
}

// While a box is typed into, left Alt with a letter is a command: the letter reaches the screens
// as a key, and the text the window system still makes of it types nothing. Right Alt (AltGr)
// types its character as before, and its letter stays text.
TEST_F(HostGalleryTest, LeftAltWithALetterIsAKeyWhileTypingAndAltGrTypes) {
    Open("GalleryLists");
    UICompEditbox* name = TypeIntoTheNameBox();
    ASSERT_NE(name, nullptr);
    const struct {
        int alt, usage, code;
        const char* text;
        bool key;
        const char* typed;
    } cases[] = {
        {226, 8, 69, "e", true, "abc"},     // left Alt + E
        {230, 20, 81, "@", false, "abc@"},  // AltGr + Q on a layout where it types @
        {0, 8, 69, "e", false, "abc@e"},    // E alone types
    };
    for (const auto& c : cases) {
        g_keys_down.clear();
        if (c.alt) HP_SimulateKey(c.alt, 1, 0);
        HP_SimulateKey(c.usage, 1, 0);
        HP_SimulateText(c.text);
        Frame();
        HP_SimulateKey(c.usage, 0, 0);
        if (c.alt) HP_SimulateKey(c.alt, 0, 0);
        Frames(2);
        EXPECT_EQ(KeyReached(c.code), c.key) << c.alt << " " << c.text;
        EXPECT_STREQ(name->GetText(), c.typed) << c.alt << " " << c.text;
        EXPECT_TRUE(VQI_IsKeyboardShown()) << "the box keeps the focus";
    }
}

}  // namespace
