// Input routing and the UI cursors: events through ScreenManager::HandleEvent to the top screen,
// its components and its Lua handlers; presses, clicks, holds and gamepad navigation.
#include <math.h>
#include <stdlib.h>
#include <stdio.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include <lua5.1/lua.hpp>

#include "ScreenTestSupport.h"
#include "UIScriptSupport.h"
#include "core/EngineFlags.h"
#include "core/Events.h"
#include "core/InputState.h"
#include "core/ProgramDescription.h"
#include "core/vq_api.h"
#include "graphics/GraphicsService.h"
#include "script/LuaManager.h"
#include "ui/UIGameHooks.h"
#include "ui/components/UIComp.h"
#include "ui/components/UICompButton.h"
#include "ui/components/UICompDropDownList.h"
#include "ui/components/UICompEditbox.h"
#include "ui/components/UICompListbox.h"
#include "ui/components/UICompTouchField.h"
#include "ui/components/UIWidget.h"

namespace {

// A component with a plain rectangle for its hit tests and centre.
class BoxComp : public UIComp {
public:
    // The rectangle lives in absolute pixels, the left and top in box and the size in the base
    // class's width and height, so a test can place a component without any layout.
    BoxComp(const char* comp_name, float x, float y, float w, float h) {
        name.Set(comp_name);
        box[0] = x, box[1] = y, width = w, height = h;
    }
    // The exact test is the expanded one with margin 0, and points on the edges count as hits.
    bool HitTest(float x, float y) override { return HitTestExpanded(x, y, 0); }
    // Grows the rectangle by d on each side. For a box spanning 100 to 200, x = 215 is a hit from
    // d = 15 on, while x = 240 needs d = 40.
    bool HitTestExpanded(float x, float y, float d) override {
        return x >= box[0] - d && x <= box[0] + width + d && y >= box[1] - d && y <= box[1] + height + d;
    }
    // Nothing is rotated here, so this is the plain middle: a box at 100, 100 of 100 by 40 gives
    // 150, 120.
    void GetRotatedCenter(float* x, float* y) override { *x = box[0] + width / 2, *y = box[1] + height / 2; }
    // Answers the centre too, not the top left corner.
    void GetAbsolutePosition(float* x, float* y) override { GetRotatedCenter(x, y); }
    // Counts the click and answers true, since the count is at least 1 after the increment.
    bool OnClick() override { return ++clicks > 0; }
    // The answer tells the manager whether the component used the direction itself. Steps are
    // counted only while consumes is set, so a plain box lets the cursor move on and its count
    // stays 0.
    bool OnNavigate(UICursor*, int, float) override {
        if (consumes) ++navigations;
        return consumes;
    }
    // Amounts of 0 are noted as well, so a test can tell a wheel event that arrived with no
    // movement from one that never arrived.
    bool OnMouseWheel(int amount) override {
        wheel.push_back(amount);
        return true;
    }
    float box[2];
    int clicks = 0, navigations = 0;
    // Set by a test to make the box behave like a slider, which keeps the cursor and takes the
    // direction for itself.
    bool consumes = false;
    std::vector<int> wheel;
};

// A screen that notes back actions, clicks, holds and the events reaching OnInput.
class InputScreen : public RecordingScreen {
public:
    // The order list is optional: a null pointer means that the test doesn't care in which order
    // screens hear of social results.
    explicit InputScreen(const char* ui_file, std::vector<std::string>* order)
        : RecordingScreen(ui_file), order_(order) {}
    // Keeps the number of the kind as it came. The tests expect 2 for Escape on the keyboard and 5
    // for button B of the second gamepad.
    void OnBackAction(int kind) override { back.push_back(kind); }
    bool OnClick(UIComp* c, int) override {
        clicked.push_back(c->name.Get());
        return true;
    }
    // Answering true takes the press, so the release that follows a hold must not click.
    bool OnCompHeld(UIComp*) override {
        ++held;
        return true;
    }
    // Answers true for each event. Social results are expected to go on to the other screens all
    // the same, which is what the order list shows.
    bool OnInput(const vq_event_t* e) override {
        if (order_ && e->type == VQ_EVENT_SOCIAL_POST) order_->push_back(GetName());
        return true;
    }
    std::vector<int> back;
    std::vector<std::string> clicked;
    int held = 0;
    // Borrowed from a test's local variable and possibly null. The screen outlives the test body,
    // so no social event may be sent to it after the body has ended.
    std::vector<std::string>* order_;
};

// What the simulated machine supports. These are globals because the hook that reads them is a
// plain function with no object of its own.
bool g_keyboard, g_gamepad;

// The mouse is there in each test, the keyboard and gamepad only when a test has switched them on,
// and an unknown name is answered with false.
bool Supports(const char* name) {
    if (strcmp(name, "KEYBOARD") == 0) return g_keyboard;
    if (strcmp(name, "GAMEPAD") == 0) return g_gamepad;
    return strcmp(name, "MOUSE") == 0;
}

// Builds a pointer event by its byte layout: x at 8, y at 12, the button as 16 bits at 32 and the
// pointer's index as one byte at 34. Index 0 is the pointer that drives cursor 0.
vq_event_t Pointer(int type, int x, int y, int button, int index) {
    vq_event_t e;
    // The fields not written below must read as zero, among them the previous position at 16 and
    // 20, which MoveFrom fills in.
    memset(&e, 0, sizeof e);
    e.type = type;
    e.small.i = 2;
    VQ_EventSetInt32(&e, 8, x);
    VQ_EventSetInt32(&e, 12, y);
    int16_t b = (int16_t)button;
    // Copied as bytes because the event has no 16-bit setter in use here, and a cast pointer would
    // break the aliasing rules.
    memcpy((uint8_t*)&e + 32, &b, sizeof b);
    ((uint8_t*)&e)[34] = (uint8_t)index;
    return e;
}

// A wheel event is a pointer event at 0, 0 with the vertical movement as a float at byte 28. The
// position doesn't matter to the tests, since the wheel goes to the component a cursor is over.
vq_event_t Wheel(float y) {
    vq_event_t e = Pointer(VQ_EVENT_WHEEL, 0, 0, 0, 0);
    memcpy((uint8_t*)&e + 28, &y, sizeof y);
    return e;
}

// Each handler appends one entry ending in a semicolon to the global log, so the text shows both
// which handlers ran and in what order. Tests compare it literally, so changing a format here
// changes their expectations.
const char* kEvents =
    "log = ''\n"
    "function OnMouseDown(x, y, b, i) log = log .. 'down ' .. x .. ',' .. y .. ',' .. b .. ',' .. i .. ';' end\n"
    "function OnMouseUp(x, y, b, i) log = log .. 'up ' .. b .. ',' .. i .. ';' end\n"
    "function OnKeyDown(k) log = log .. 'key ' .. k .. ';' end\n"
    "function OnKeyUp(k) log = log .. 'keyup ' .. k .. ';' end\n"
    "function OnBackAction(s) log = log .. 'back ' .. s .. ';' end\n"
    "function OnClick(n) log = log .. 'click ' .. n .. ';' end\n"
    "function OnCustomEvent(a, b, c) log = log .. 'custom ' .. a .. ';' end\n"
    "function OnSocialEvent(a, b, c, n) log = log .. 'social ' .. a .. n .. ';' end\n";

// Sends events straight to the screen manager, with a hook that decides which input devices exist.
// The manager isn't started here: Push starts it on first use, which leaves a test time to set the
// device flags or write data files before.
class InputRoutingTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // Both devices start off, so a test that needs the keyboard's cursor or its arrows has to
        // set g_keyboard itself, before it pushes a screen.
        g_keyboard = g_gamepad = false;
        vq_ui_game_hooks_t hooks = {};
        hooks.SupportsControlInterface = Supports;
        VQI_SetUIGameHooks(&hooks);
        VQI_ResetInputState();
    }
    // Developer mode, key states and hooks are global to the process, so they are put back before
    // the base class takes the rest down. Left as they were, they would change the tests that run
    // next.
    void TearDown() override {
        VQI_SetDeveloperMode(false);
        VQI_ResetInputState();
        VQI_SetUIGameHooks(nullptr);
        ScreenTest::TearDown();
    }
    // A screen with its own layout and the recording events script, pushed and fully entered.
    InputScreen* Push(const char* name, std::vector<std::string>* order = nullptr) {
        // The events script is found by its name beside the layout: "ui/P.lua" goes with
        // "ui/P-events.lua". Both files have to exist before the preload below reads them.
        std::string file = std::string("ui/") + name + ".lua";
        // The layout is empty, so the screen holds just the components a test adds.
        WriteData(file, "");
        WriteData(std::string("ui/") + name + "-events.lua", kEvents);
        InputScreen* s = new InputScreen(file.c_str(), order);
        s->SetName(name);
        // The fixture's list takes the new screen over, so tests use the returned pointer and
        // never delete it.
        screens_.emplace_back(s);
        // Started only when it isn't running, so that several pushes in one test build a stack.
        // After a Shutdown the next push starts it afresh.
        if (!ScreenManager::IsRunning()) InitManager();
        EXPECT_TRUE(Screen::Preload(s));
        ScreenManager::PushScreen(s, 0);
        // Steps until the entry transition is complete. The limit of 20 steps, 2 seconds of UI
        // time, keeps a transition that never ends from hanging the test.
        for (int i = 0; i < 20 && s->trans < 1; ++i) ScreenManager::Update(0.1f);
        return s;
    }
    // The screen's set takes the component over. Later additions lie above earlier ones, which
    // matters to tests with overlapping boxes.
    BoxComp* Add(Screen* s, const char* name, float x, float y, float w = 50, float h = 30) {
        BoxComp* c = new BoxComp(name, x, y, w, h);
        s->ui_set->Add(c);
        return c;
    }
    // Reads the log from the screen's own Lua state, so each screen shows only what its own
    // handlers heard. The value is popped again to leave the Lua stack as it was.
    std::string Log(Screen* s) {
        lua_State* L = s->ui_set->lua_state;
        lua_getglobal(L, "log");
        // A missing log reads as an empty string, because a std::string can't be built from a null
        // pointer.
        std::string text = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        return text;
    }
    // Passes on the manager's answer, which some tests check: 1 for a consumed event, and 0 or 2
    // for a request to quit.
    int Send(const vq_event_t& e) { return ScreenManager::HandleEvent(&e); }
    // The shipped UI files, fonts and sounds into the test's data folder.
    bool CopyShippedUI() {
        std::string copy = std::string("cp -r '") + VQ_TEST_DATA_BASE + "/ui' '" + VQ_TEST_DATA_BASE + "/fonts' '" +
                           VQ_TEST_DATA_BASE + "/sfx' '" + res_ + "/'";
        // Runs through the shell, so it needs a cp command. Anything but exit status 0 counts as
        // failure.
        return system(copy.c_str()) == 0;
    }
    // The pointer moved onto the screen and a frame passed, so cursor 0 may press.
    void PointerReady(int x, int y) {
        Send(Pointer(VQ_EVENT_POINTER_MOVED, x, y, 0, 0));
        ScreenManager::Update(0.01f);
    }
};

TEST_F(InputRoutingTest, PointerIndicesAndButtons) {
    InputScreen* s = Push("P");
    // Index 1 is a second pointer, such as another finger: the script hears of it, but cursor 0
    // neither presses nor moves.
    Send(Pointer(VQ_EVENT_POINTER_DOWN, 30, 40, 510, 1));
    // One press reaches the script twice, first as a key with the button's name, then as a mouse
    // press with position, button and index.
    EXPECT_EQ(Log(s), "key MOUSE_BUTTON_0;down 30,40,MOUSE_BUTTON_0,1;");
    const UICursor& c = ScreenManager::Data().cursors[0];
    EXPECT_FALSE(c.accept_pressed);
    EXPECT_EQ(c.position[0], 0);
    Send(Pointer(VQ_EVENT_POINTER_DOWN, 30, 40, 511, 0));  // the right button presses no cursor
    EXPECT_FALSE(c.accept_pressed);
    Send(Pointer(VQ_EVENT_POINTER_DOWN, 30, 40, 510, 0));
    EXPECT_TRUE(c.accept_pressed);
    Send(Pointer(VQ_EVENT_POINTER_UP, 31, 40, 511, 0));  // any release of pointer 0 releases
    EXPECT_FALSE(c.accept_pressed);
    // The release carries a position of its own and moves the cursor there, with no move event in
    // between.
    EXPECT_EQ(c.position[0], 31);
}

TEST_F(InputRoutingTest, KeysBackActionsAndTheFirstNavigationPress) {
    g_keyboard = true;
    InputScreen* s = Push("K");
    // With the selector hidden, the first navigation key only brings it into view.
    ScreenManager::Data().selector_allowed = false;  // as with HIDE_UI_SELECTOR_UNTIL_INPUT
    // Code 40 is the Down arrow. The event is consumed with 1, the script hears nothing, and the
    // selector is allowed from now on, so the second press below goes through as a normal key.
    EXPECT_EQ(Send(KeyEvent(VQ_EVENT_KEY_DOWN, 40)), 1);
    EXPECT_EQ(Log(s), "");
    EXPECT_TRUE(ScreenManager::Data().selector_allowed);
    Send(KeyEvent(VQ_EVENT_KEY_DOWN, 40));
    EXPECT_EQ(Log(s), "key DOWN;");
    Send(KeyEvent(VQ_EVENT_KEY_DOWN, 27));
    Send(KeyEvent(VQ_EVENT_KEY_DOWN, 955));
    // Escape (27) and button B of the second gamepad (955) are both back actions. The log that
    // follows shows the order: the script gets the key first, then the back action with the name
    // of the device.
    EXPECT_EQ(s->back, (std::vector<int>{2, 5}));
    EXPECT_EQ(Log(s), "key DOWN;key ESCAPE;back KEYBOARD;key GAMEPAD_2_BUTTON_B;back GAMEPAD_2;");
}

TEST_F(InputRoutingTest, DeveloperKeysNeverReachTheScript) {
    InputScreen* s = Push("D");
    VQI_SetDeveloperMode(true);
    // With developer mode on, Control (17) and E (69) are kept from the script on press and on
    // release, while A (65) passes both times.
    for (int key : {17, 69, 65}) {
        Send(KeyEvent(VQ_EVENT_KEY_DOWN, key));
        Send(KeyEvent(VQ_EVENT_KEY_UP, key));
    }
    EXPECT_EQ(Log(s), "key A;keyup A;");
}

TEST_F(InputRoutingTest, QuitRequestsAskTheExitConfirmationOnce) {
    InputScreen* s = Push("Main");
    EXPECT_EQ(Send(KeyEvent(VQ_EVENT_QUIT_REQUESTED, 0)), 0);  // no confirmation screen: quit
    // From here on the confirmation screen exists, so the next answer of 0 can only come from the
    // loading screen.
    RecordingScreen* exit = Make("ExitConfirmation");
    RecordingScreen* loading = Make("Loading");
    ASSERT_TRUE(Screen::Preload(exit));
    ASSERT_TRUE(Screen::Preload(loading));
    ScreenManager::PushScreen(loading, 0);
    // While the loading screen is on the stack the question isn't asked, although the confirmation
    // screen is preloaded.
    EXPECT_EQ(Send(KeyEvent(VQ_EVENT_QUIT_REQUESTED, 0)), 0);
    ScreenManager::PopScreen(loading, false);
    // One step lets the pop take effect. The check after it makes sure that the loading screen is
    // really gone, since it would otherwise decide the next answer.
    ScreenManager::Update(0.1f);
    ASSERT_FALSE(ScreenManager::IsScreenInStack("Loading"));
    // The answer 2 stands for a request that was turned into the question: the confirmation screen
    // is now on the stack.
    EXPECT_EQ(Send(KeyEvent(VQ_EVENT_QUIT_REQUESTED, 0)), 2);
    EXPECT_TRUE(ScreenManager::IsScreenInStack("ExitConfirmation"));
    int depth = ScreenManager::Data().stack.Count();
    // Asking again while the question is open gives the same answer and must not push the screen a
    // second time, so the depth of the stack stays as it was.
    EXPECT_EQ(Send(KeyEvent(VQ_EVENT_QUIT_REQUESTED, 0)), 2);
    EXPECT_EQ(ScreenManager::Data().stack.Count(), depth);
    EXPECT_TRUE(ScreenManager::Data().zero_next_step);
    (void)s;
}

TEST_F(InputRoutingTest, WheelCharactersAndCustomEvents) {
    InputScreen* s = Push("W");
    BoxComp* box = Add(s, "box", 0, 0);
    // Set by hand, and no update runs before the wheel events, because a cursor step would look
    // for the component under the pointer again.
    ScreenManager::Data().cursors[0].over = box;
    // The amount is y × 120 truncated toward zero: −0.01 gives −1.2, so −1; −0.005 gives 0.
    EXPECT_EQ(Send(Wheel(0.5f)), 1);
    Send(Wheel(-0.01f));
    Send(Wheel(-0.005f));
    // A NaN, and 1e30 times 120 below, have no int value, and converting them would be undefined
    // in C++. Both are expected to arrive as 0.
    Send(Wheel(NAN));
    Send(Wheel(1e30f));
    EXPECT_EQ(box->wheel, (std::vector<int>{60, -1, 0, 0, 0}));
    vq_event_t character = KeyEvent(VQ_EVENT_CHARACTER, 0);
    character.small.b[0] = 'x';
    EXPECT_EQ(Send(character), 1);  // no edit box has the focus: consumed, nowhere to go
    // Blocking stops the key press sent below but not the application message, so the log holds
    // only the custom event.
    ScreenManager::Data().input_blocked = true;
    vq_event_t custom = KeyEvent(VQ_EVENT_APP_MESSAGE, 0);
    VQ_EventSetPointer(&custom, 8, "FILE_DRAGGED");
    Send(custom);
    Send(KeyEvent(VQ_EVENT_KEY_DOWN, 65));
    EXPECT_EQ(Log(s), "custom FILE_DRAGGED;");
    ScreenManager::Data().input_blocked = false;
}

TEST_F(InputRoutingTest, SocialResultsReachTheTopThenTheOthersFromTheBottom) {
    std::vector<std::string> order;
    Push("S1", &order);
    Push("S2", &order);
    Push("S3", &order);
    vq_event_t social = KeyEvent(VQ_EVENT_SOCIAL_POST, 0);
    VQ_EventSetPointer(&social, 8, "MAIL");
    VQ_EventSetInt32(&social, 32, 7);
    Send(social);
    // The top screen S3 hears first, then S1 and S2 from the bottom up. Each one answers true, so
    // that answer doesn't end the round.
    EXPECT_EQ(order, (std::vector<std::string>{"S3", "S1", "S2"}));
}

TEST_F(InputRoutingTest, ALowerScreenIsNotHitWhileTheTopBlocksInput) {
    InputScreen* low = Push("Low");
    Add(low, "below", 100, 100);
    InputScreen* top = Push("Top");
    Add(top, "elsewhere", 500, 500);
    UICursor probe;
    // The point 110, 110 lies inside "below", which spans 100 to 150 across and 100 to 130 down,
    // and outside "elsewhere". Only the top screen's blocking decides the result.
    probe.position[0] = probe.position[1] = 110;
    EXPECT_EQ(ScreenManager::FindCompUnderCursor(&probe), nullptr);
    top->blocks_input_below = false;
    ASSERT_NE(ScreenManager::FindCompUnderCursor(&probe), nullptr);
    EXPECT_STREQ(ScreenManager::FindCompUnderCursor(&probe)->name.Get(), "below");
}

TEST_F(InputRoutingTest, AReleaseNearThePressedButtonClicksIt) {
    struct Case {
        // Where the pointer is let go after a press at 150. The cases are inside the button, 15
        // pixels past its right edge, which still clicks, and 40 pixels past, which doesn't.
        int release_x;
        int clicks;
    } cases[] = {{150, 1}, {215, 1}, {240, 0}};  // the button spans 100..200
    for (const Case& row : cases) {
        // Each case starts with a new manager, so no lock, position or stacked screen of the case
        // before can affect it. Push starts the manager again.
        ScreenManager::Shutdown();
        InputScreen* s = Push(("C" + std::to_string(row.release_x)).c_str());
        BoxComp* button = Add(s, "button", 100, 100, 100, 40);
        PointerReady(150, 120);
        Send(Pointer(VQ_EVENT_POINTER_DOWN, 150, 120, 510, 0));
        // The press ties the cursor to the button. The release is then judged against this
        // component and not against what lies under the pointer.
        EXPECT_EQ(ScreenManager::Data().cursors[0].locked, button) << row.release_x;
        Send(Pointer(VQ_EVENT_POINTER_MOVED, row.release_x, 120, 0, 0));
        Send(Pointer(VQ_EVENT_POINTER_UP, row.release_x, 120, 510, 0));
        // A click has to show up in three places together: at the component, at the screen and in
        // the script.
        EXPECT_EQ(button->clicks, row.clicks) << row.release_x;
        EXPECT_EQ((int)s->clicked.size(), row.clicks) << row.release_x;
        EXPECT_EQ(Log(s).find("click button;") != std::string::npos, row.clicks == 1) << row.release_x;
    }
}

TEST_F(InputRoutingTest, AHoldCallsTheHoldActionOnce) {
    InputScreen* s = Push("H");
    BoxComp* button = Add(s, "button", 100, 100, 100, 40);
    PointerReady(150, 120);
    Send(Pointer(VQ_EVENT_POINTER_DOWN, 150, 120, 510, 0));
    // Steps of 1/16 second are exact in binary, so the sum has no rounding error near the time at
    // which a hold begins.
    for (int i = 0; i < 11; ++i) ScreenManager::Update(0.0625f);  // 0.6875 s
    EXPECT_EQ(s->held, 0);
    // Another 1.25 seconds, 1.9375 in total: the hold has fired by then, and staying down doesn't
    // repeat it.
    for (int i = 0; i < 20; ++i) ScreenManager::Update(0.0625f);
    EXPECT_EQ(s->held, 1);
    Send(Pointer(VQ_EVENT_POINTER_UP, 150, 120, 510, 0));
    EXPECT_EQ(button->clicks, 0);  // the hold took the press
}

TEST_F(InputRoutingTest, HoverAndPressAnimateTheComponentUnderThePointer) {
    InputScreen* s = Push("Anim");
    BoxComp* button = Add(s, "button", 100, 100, 100, 40);
    BoxComp* other = Add(s, "other", 400, 100, 100, 40);
    PointerReady(150, 120);
    ScreenManager::Update(0.1f);  // the cursor step finds the button after the components' update
    ScreenManager::Update(0.1f);
    EXPECT_GT(button->time_cursor_over, 0.2f);
    EXPECT_EQ(other->time_cursor_over, 0);
    EXPECT_EQ(button->time_cursor_locked, 0);
    Send(Pointer(VQ_EVENT_POINTER_DOWN, 150, 120, 510, 0));
    ScreenManager::Update(0.05f);
    // One step of 0.05 seconds already gives more than 0.4, so this value runs faster than real
    // seconds.
    EXPECT_GT(button->time_cursor_locked, 0.4f);
    // Held but dragged away past the click margin: the press animation falls back.
    float locked = button->time_cursor_locked;
    // 260 is 60 pixels past the right edge at 200. The cursor stays locked to the button, and only
    // the press animation runs back.
    Send(Pointer(VQ_EVENT_POINTER_MOVED, 260, 120, 0, 0));
    ScreenManager::Update(0.05f);
    EXPECT_EQ(ScreenManager::Data().cursors[0].locked, button);
    EXPECT_LT(button->time_cursor_locked, locked);
}

// Steps with RIGHT held and notes at which steps the gamepad cursor moved.
std::vector<int> MovesWithRightHeld(int steps, float dt) {
    // Holds the numbers of the steps in which the cursor changed component, so the difference of
    // two entries is the time between moves in steps. An empty result means it never moved.
    std::vector<int> moved;
    // Cursor 1 is the one that the keyboard and gamepads move; cursor 0 follows the pointer.
    UIComp* before = ScreenManager::Data().cursors[1].over;
    for (int i = 0; i < steps; ++i) {
        ScreenManager::Update(dt);
        UIComp* now = ScreenManager::Data().cursors[1].over;
        if (now != before) moved.push_back(i);
        before = now;
    }
    return moved;
}

TEST_F(InputRoutingTest, HeldRightMovesOneComponentPerQuarterSecond) {
    g_keyboard = true;
    InputScreen* s = Push("N");
    // Eight boxes of 50 pixels in one row, 100 apart. One second of moves can't run off the end,
    // so the cursor always has a next box.
    for (int i = 0; i < 8; ++i) Add(s, ("b" + std::to_string(i)).c_str(), 100.0f * (float)i, 100);
    ScreenManager::Update(0.0625f);
    ASSERT_EQ(ScreenManager::Data().cursors[1].over, s->GetComp("b0"));
    // No key event is sent: navigation reads the state of the Right arrow (39) in each update, so
    // holding it is enough.
    VQ_SetKeyState(39, 1);
    // 16 steps of 1/16 second are one second, enough for at least three moves a quarter second
    // apart.
    std::vector<int> moved = MovesWithRightHeld(16, 0.0625f);
    ASSERT_GE(moved.size(), 3u);
    for (size_t i = 1; i < moved.size(); ++i) EXPECT_EQ(moved[i] - moved[i - 1], 4);  // 4 × 1/16 s
    EXPECT_EQ(ScreenManager::Data().cursors[1].last_direction[0], 1);
    // With CONTROL held the arrows are no direction.
    VQ_SetKeyState(17, 1);
    EXPECT_TRUE(MovesWithRightHeld(16, 0.0625f).empty());
    VQ_SetKeyState(17, 0);
    // A component that takes RIGHT itself (a slider) is stepped every 0.1 s and keeps the cursor.
    BoxComp* slider = (BoxComp*)ScreenManager::Data().cursors[1].over;
    slider->consumes = true;
    EXPECT_TRUE(MovesWithRightHeld(64, 1.0f / 64).empty());
    // The 0.1 seconds don't fall on a frame: six steps of 1/64 second are 0.094 and seven are
    // 0.109. A second therefore holds about 9 or 10 calls, and a range is checked instead of an
    // exact count.
    EXPECT_GE(slider->navigations, 8);
    EXPECT_LE(slider->navigations, 10);
}

TEST_F(InputRoutingTest, TheNearestCandidateInADirectionWins) {
    g_keyboard = true;
    InputScreen* s = Push("F");
    BoxComp* from = Add(s, "from", 0, 100);
    Add(s, "right_far", 400, 100);
    Add(s, "right_near_lower", 150, 130);
    Add(s, "above", 0, 0);
    UICursor cursor;
    cursor.input_source = 2;
    // From the centre 25, 115, the far box is 400 pixels straight to the right, the lower one 150
    // across and 30 down. The nearer one wins although it isn't on the same line.
    UIComp* right = ScreenManager::FindCompInDirection(&cursor, s->ui_set, from, -1, 1, 0);
    ASSERT_NE(right, nullptr);
    EXPECT_STREQ(right->name.Get(), "right_near_lower");
    // Y grows downwards on the screen, so up is -1.
    UIComp* up = ScreenManager::FindCompInDirection(&cursor, s->ui_set, from, -1, 0, -1);
    ASSERT_NE(up, nullptr);
    EXPECT_STREQ(up->name.Get(), "above");
    // Nothing lies to the left, so the answer is null. With no direction at all, as in the next
    // check, the starting component itself comes back.
    EXPECT_EQ(ScreenManager::FindCompInDirection(&cursor, s->ui_set, from, -1, -1, 0), nullptr);
    EXPECT_EQ(ScreenManager::FindCompInDirection(&cursor, s->ui_set, from, -1, 0, 0), from);
}

// The shipped gallery (menu and options) driven by pointer and keyboard events.
class GalleryInputTest : public InputRoutingTest {
protected:
    // The order matters: the shipped files must be in the data folder before the manager starts
    // and the screens are preloaded, and the metrics must be set before the first layout.
    void SetUp() override {
        InputRoutingTest::SetUp();
        g_keyboard = true;
        ASSERT_TRUE(CopyShippedUI());
        InitManager();
        ScreenManager::CreateDeveloperScreens();
        // The pixel projection of a 1280 x 720 UI, which the first drawn frame gives the game. It
        // stands: the manager must not republish the test front end's projection over it.
        VQI_SetUIMetrics(MakeTestMetrics());
        ScreenManager::Data().metrics_published = false;
        Screen::PreloadScreens(false);
        ScreenManager::Data().ui_ready = true;
        ScreenManager::PushScreenByName("GalleryMenu", 0);
        Settle();
    }
    // Two seconds of UI time, which lets transitions and animations end. It draws after each
    // update, as the game's loop does.
    void Settle() {
        for (int i = 0; i < 20; ++i) {
            ScreenManager::Update(0.1f);
            ScreenManager::Draw(0.1f);
        }
    }
    // Null when either the screen or the component doesn't exist, so callers check the result
    // before they use it.
    UIComp* Comp(const char* screen, const char* name) {
        Screen* s = Screen::FindScreen(screen);
        return s ? s->GetComp(name) : nullptr;
    }
    // A slow click: a frame runs after each event. The frame after the move lets the cursor find
    // its component, without which the press would have nothing to lock to.
    void Click(float x, float y) {
        Send(Pointer(VQ_EVENT_POINTER_MOVED, (int)x, (int)y, 0, 0));
        ScreenManager::Update(0.02f);
        Send(Pointer(VQ_EVENT_POINTER_DOWN, (int)x, (int)y, 510, 0));
        ScreenManager::Update(0.02f);
        Send(Pointer(VQ_EVENT_POINTER_UP, (int)x, (int)y, 510, 0));
        ScreenManager::Update(0.02f);
    }
    // Clicks at a fraction of the width from the left edge, at half the height. With the centre at
    // 300 and a width of 200, 0.9 gives 300 - 100 + 180 = 380.
    void ClickComp(UIComp* c, float fraction_x = 0.5f) {
        // A failed check leaves only this helper. The test that called it runs on, so its later
        // checks may fail as well.
        ASSERT_NE(c, nullptr);
        float x, y;
        c->GetRotatedCenter(&x, &y);
        float w, h;
        c->GetRotatedExtent(&w, &h);
        Click(x - w / 2 + fraction_x * w, y);
    }
};

TEST_F(GalleryInputTest, ButtonsCheckboxesAndSlidersAnswerThePointer) {
    ClickComp(Comp("GalleryMenu", "Options"));
    EXPECT_EQ(CountLog("Gallery: clicked Options"), 1);
    ASSERT_TRUE(ScreenManager::IsScreenInStack("GalleryOptions"));
    Settle();
    UIComp* windowed = Comp("GalleryOptions", "Windowed");
    bool before = ScreenManager::GetCheckboxValue(windowed);
    // A tenth of the way in from the left, and not in the middle, which is the default.
    ClickComp(windowed, 0.1f);
    EXPECT_NE(ScreenManager::GetCheckboxValue(windowed), before);
    UIComp* slider = Comp("GalleryOptions", "MusicVolume");
    ClickComp(slider, 0.9f);
    // A press at 0.9 of the width sets the value by position. The bound is loose because the ends
    // of the slider needn't be the ends of the component.
    EXPECT_GT(ScreenManager::GetSliderValue(slider), 0.6f);
    EXPECT_GE(CountLog("Gallery: music"), 1);
    Send(KeyEvent(VQ_EVENT_KEY_DOWN, 27));
    Settle();
    EXPECT_FALSE(ScreenManager::IsScreenInStack("GalleryOptions"));
}

TEST_F(GalleryInputTest, TheKeyboardMovesTheSelectorAndClicks) {
    // Puts the keyboard's cursor on a known button, so that one step down has a fixed result.
    ScreenManager::SetGamepadCursorsOverComponent(Comp("GalleryMenu", "Options"));
    Settle();
    ASSERT_EQ(ScreenManager::Data().cursors[1].over, Comp("GalleryMenu", "Options"));
    // A real key press is both a state and an event. The cursor's navigation reads the state,
    // while the script's handler gets the event, so both are given.
    VQ_SetKeyState(40, 1);
    Send(KeyEvent(VQ_EVENT_KEY_DOWN, 40));
    ScreenManager::Update(0.02f);
    VQ_SetKeyState(40, 0);
    Send(KeyEvent(VQ_EVENT_KEY_UP, 40));
    ScreenManager::Update(0.02f);
    EXPECT_EQ(ScreenManager::Data().cursors[1].over, Comp("GalleryMenu", "Lists"));
    // Return is given as a state only, with no event: the state seen by one update and its release
    // seen by the next are enough to click.
    VQ_SetKeyState(13, 1);
    ScreenManager::Update(0.02f);
    VQ_SetKeyState(13, 0);
    ScreenManager::Update(0.02f);
    EXPECT_EQ(CountLog("Gallery: clicked Lists"), 1);
}

// The exit question (the shipped layout, "Yes" selected on entry) with a recording events script,
// under a screen manager started as the game starts it: before the renderer has a target, when the
// projection it finds cannot be inverted. The renderer's own projection arrives with the frames.
class KeyboardCursorTest : public InputRoutingTest {
protected:
    void SetUp() override {
        InputRoutingTest::SetUp();
        g_keyboard = true;
        ASSERT_TRUE(CopyShippedUI());
        // Written after the copy, because it replaces the shipped events script of this screen
        // with the recording one.
        WriteData("ui/fw/exit-confirmation-events.lua", kEvents);
        // The first two rows are zero, so the determinant is 0 and the matrix has no inverse.
        const float no_target[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0};
        // In force only while the manager starts and taken off right after, so just the start sees
        // the unusable projection.
        VQ_Graphics_PushProjectionTransform(no_target);
        InitManager();
        VQ_Graphics_PopProjectionTransform();
        // As with HIDE_UI_SELECTOR_UNTIL_INPUT: the keyboard cursor shows with the first arrow.
        ScreenManager::Data().selector_allowed = false;
        question_ = new InputScreen("ui/fw/exit-confirmation.lua", nullptr);
        question_->SetName("ExitConfirmation");
        screens_.emplace_back(question_);
        ASSERT_TRUE(Screen::Preload(question_));
        ScreenManager::PushScreen(question_, 0);
        Frames(20, 0.1f);
    }
    // Draws after each update. Drawing is what brings the renderer's usable projection to the
    // manager, so updates alone would not do here.
    void Frames(int count, float seconds) {
        for (int i = 0; i < count; ++i) {
            ScreenManager::Update(seconds);
            ScreenManager::Draw(seconds);
        }
    }
    // A key tapped as a tool like xdotool taps it: down and up before the next frame, so the
    // frames see only the key's pressed bit (kept until read).
    void Tap(int key) {
        VQ_SetKeyState(key, VQ_KEY_STATE_DOWN | VQ_KEY_STATE_PRESSED);
        Send(KeyEvent(VQ_EVENT_KEY_DOWN, key));
        // After the release the down bit is gone and the pressed bit is left, which is what the
        // next frame reads to notice the tap.
        VQ_SetKeyState(key, VQ_KEY_STATE_PRESSED);
        Send(KeyEvent(VQ_EVENT_KEY_UP, key));
        Frames(3, 0.02f);
    }
    // Not owned: the fixture's list of screens holds it.
    InputScreen* question_ = nullptr;
};

TEST_F(KeyboardCursorTest, ReturnClicksTheSelectedButtonOnceTheArrowShowedTheCursor) {
    Tap(13);
    EXPECT_TRUE(question_->clicked.empty()) << "the hidden keyboard cursor clicked";
    // The Left arrow (37) only shows the cursor. It stays on "Yes", the button selected on entry,
    // and doesn't move.
    Tap(37);
    ASSERT_EQ(ScreenManager::Data().cursors[1].over, question_->GetComp("Yes"));
    Tap(13);
    // Exactly one click: the pressed bit lasts until it is read, and the three frames of the tap
    // must not click again.
    EXPECT_EQ(question_->clicked, std::vector<std::string>{"Yes"});
    EXPECT_NE(Log(question_).find("click Yes;"), std::string::npos) << Log(question_);
}

TEST_F(KeyboardCursorTest, ThePointerHitsTheButtonItIsOver) {
    UIComp* no = question_->GetComp("No");
    ASSERT_NE(no, nullptr);
    float x, y;
    no->GetRotatedCenter(&x, &y);
    // The pointer comes to the button and gets a frame before the press. A wrong inverse
    // projection would place it elsewhere, and "No" would not be the button clicked.
    Send(Pointer(VQ_EVENT_POINTER_MOVED, (int)x, (int)y, 0, 0));
    Frames(1, 0.02f);
    Send(Pointer(VQ_EVENT_POINTER_DOWN, (int)x, (int)y, 510, 0));
    Frames(1, 0.02f);
    Send(Pointer(VQ_EVENT_POINTER_UP, (int)x, (int)y, 510, 0));
    Frames(1, 0.02f);
    EXPECT_EQ(question_->clicked, std::vector<std::string>{"No"});
}

// Answers only the question for the program's information, with flags separated by a semicolon.
// Other questions get null.
const char* FreeResolution(const char* name, const char*) {
    return strcmp(name, "ProgramInfo") == 0 ? "TOUCH_GAMEPAD;FREE_RESOLUTION" : nullptr;
}

TEST_F(InputRoutingTest, TheStartUpQueryTakesOnlySaneDisplaySizes) {
    InitManager();
    vq_api_t table;
    // Everything but CallExtension stays zero, so nothing in this test may use another entry of
    // the table.
    memset(&table, 0, sizeof table);
    table.CallExtension = FreeResolution;
    vq_api_t* saved = vq;
    // Points at a local variable, so it has to be put back before the test returns. The loop uses
    // only checks that don't leave the function early.
    vq = &table;
    struct Case {
        const char *width, *height;
        // A stored size counts only as a complete pair within limits. With a part missing, zero,
        // too small (200) or too large (20000), both values keep the 640 by 480 that the event
        // came with.
        int expected_width;
    } cases[] = {{nullptr, nullptr, 640}, {"1024", "768", 1024}, {"1024", nullptr, 640},
                 {"0", "0", 640},         {"200", "768", 640},   {"20000", "768", 640}};
    for (const Case& row : cases) {
        // Clears the settings of the case before. The third case gives a width alone and expects
        // 640, which would fail if the height of 768 from the second were still stored.
        VQI_ResetUIGameHookReports();
        if (row.width) VQI_UISetProfileValue("!SETTINGS", "DISPLAY_WIDTH", "value", row.width);
        if (row.height) VQI_UISetProfileValue("!SETTINGS", "DISPLAY_HEIGHT", "value", row.height);
        vq_video_parameters_t params;
        memset(&params, 0, sizeof params);
        params.width = 640;
        params.height = 480;
        vq_event_t e = KeyEvent(VQ_EVENT_VIDEO_PARAMETERS, 0);
        // The event carries a pointer to the parameters, and the handler writes its answer into
        // them.
        VQ_EventSetPointer(&e, 16, &params);
        Send(e);
        EXPECT_EQ(params.width, row.expected_width) << (row.width ? row.width : "none");
        EXPECT_EQ(params.height, row.expected_width == 1024 ? 768 : 480);
        // Windowed mode is expected in each case, also where the size is left as it was.
        EXPECT_EQ(params.windowed, 1);
    }
    vq = saved;
}

TEST_F(InputRoutingTest, AFailingHandlerIsReportedAndRoutingGoesOn) {
    WriteData("ui/Bad.lua", "");
    WriteData("ui/Bad-events.lua",
              "log = ''\nfunction OnKeyDown(k) error('broken') end\n"
              "function OnBackAction(s) log = log .. s end\n");
    // Set up by hand, because Push would write the recording script over the failing one.
    InitManager();
    InputScreen* s = new InputScreen("ui/Bad.lua", nullptr);
    s->SetName("Bad");
    screens_.emplace_back(s);
    ASSERT_TRUE(Screen::Preload(s));
    ScreenManager::PushScreen(s, 0);
    for (int i = 0; i < 20 && s->trans < 1; ++i) ScreenManager::Update(0.1f);
    // Drops what loading the screen has logged, so the count below concerns this one key.
    ClearLog();
    // Escape is both a key and a back action. The error in OnKeyDown must stop neither the
    // screen's back action nor the script's OnBackAction, and the event still counts as consumed.
    EXPECT_EQ(Send(KeyEvent(VQ_EVENT_KEY_DOWN, 27)), 1);
    EXPECT_EQ(s->back, (std::vector<int>{2}));
    EXPECT_EQ(Log(s), "KEYBOARD");
    EXPECT_EQ(CountLog("Unable to call 'OnKeyDown'"), 1);
}

TEST_F(InputRoutingTest, TheSelectionFrameFollowsTheGamepadCursor) {
    g_keyboard = true;
    FILE* corner = fopen(VQ_TEST_DATA_BASE "/ui/gfx/selector-corner.png", "rb");
    ASSERT_NE(corner, nullptr);
    std::string png(4096, '\0');
    // The whole picture is expected to fit into 4096 bytes. The string is cut to the number of
    // bytes read, so no zeros follow the file's data.
    png.resize(fread(&png[0], 1, png.size(), corner));
    fclose(corner);
    // Written before Push starts the manager.
    WriteData("ui/gfx/selector-corner.png", png);
    InputScreen* s = Push("Sel");
    BoxComp* a = Add(s, "a", 100, 100);
    BoxComp* b = Add(s, "b", 300, 100);
    for (int i = 0; i < 10; ++i) ScreenManager::Update(0.1f);  // the selector fades in
    ASSERT_EQ(ScreenManager::Data().cursors[1].over, a);
    EXPECT_GT(ScreenManager::Data().selector_alpha, 0.9f);
    renderer_->ClearCalls();
    s->DrawComps();
    CloseBatch();
    // Drawing with the selector leaves a note in the component: which cursor frames it, and at
    // what time of the UI clock it was last seen.
    EXPECT_EQ(a->selector_cursor, &ScreenManager::Data().cursors[1]);
    EXPECT_EQ(a->selector_seen_time, (int32_t)ScreenManager::Data().ui_clock_ms);
    EXPECT_EQ(b->selector_cursor, nullptr);
    // The number of drawing calls with the frame shown. Only fewer calls are asked for later, so
    // the exact way the frame is drawn may change.
    size_t with_frame = renderer_->Calls().size();
    // The frame fades out in 0.3 s once the cursor has left.
    ScreenManager::SetCursorOverComp(&ScreenManager::Data().cursors[1], b);
    s->gamepad_navigation_off = true;  // and navigation stops here: no cursor takes part
    // 0.4 seconds, past the 0.3 that the frame needs to fade.
    for (int i = 0; i < 4; ++i) ScreenManager::Update(0.1f);
    renderer_->ClearCalls();
    s->DrawComps();
    CloseBatch();
    EXPECT_FALSE(ScreenManager::Data().cursors[1].active);
    EXPECT_LT(renderer_->Calls().size(), with_frame);
}

TEST_F(InputRoutingTest, WithoutTheCornerPictureAButtonGlowsWithItsOwnBitmap) {
    g_keyboard = true;
    InputScreen* s = Push("Glow");
    // A real button and not a BoxComp, because its own bitmap is what gets drawn for the glow.
    UICompButton* button = static_cast<UICompButton*>(UIWidget_Create(UICOMP_BUTTON));
    button->name.Set("button");
    button->bm_idle = MakeBitmap(32, 16);
    s->ui_set->Add(button);
    for (int i = 0; i < 10; ++i) ScreenManager::Update(0.1f);
    ASSERT_EQ(ScreenManager::Data().cursors[1].over, button);
    renderer_->ClearCalls();
    s->DrawComps();
    CloseBatch();
    // Counts the switches to additive blending. At least one is expected, because the glow adds
    // light over the button.
    size_t additive = Calls("SetBlendMode(2)").size();
    EXPECT_GE(additive, 1u);
    button->bm_idle = nullptr;  // the test's bitmap goes with the test
}

}  // namespace

namespace {

// The lists and text widgets ask the manager through their hooks: the top screen, a cursor's lock
// and focus, and a click without moving the focus.
TEST_F(InputRoutingTest, WidgetsAskTheManagerAboutScreensCursorsAndClicks) {
    InputScreen* lower = Push("Lower");
    InputScreen* top = Push("Upper");
    EXPECT_TRUE(UIWidget_IsTopScreen(top));
    EXPECT_FALSE(UIWidget_IsTopScreen(lower));
    BoxComp* box = Add(top, "Box", 100, 100);
    EXPECT_FALSE(UIWidget_CursorLockedTo(box));
    EXPECT_FALSE(UIWidget_IsFocused(box));
    UICursor* cursor = &ScreenManager::Data().cursors[0];
    // Focus and lock are separate: giving the focus doesn't lock the cursor, and each is asked for
    // through its own hook.
    ScreenManager::SetUIFocusForCursor(cursor, box);
    EXPECT_TRUE(UIWidget_IsFocused(box));
    ScreenManager::LockCursor(cursor, box);
    EXPECT_TRUE(UIWidget_CursorLockedTo(box));
    // A click through the hook takes the same path as one with the pointer: the component counts
    // it and its screen is told.
    UIWidget_Click(box);
    EXPECT_EQ(box->clicks, 1);
    EXPECT_EQ(top->clicked, std::vector<std::string>{"Box"});
}

// Global because the function that fills it is stored as a plain function pointer and can't
// capture anything.
std::vector<std::string> g_keyboard_calls;

// Compares whole names, so the calls that begin and those that end text entry are counted apart.
int CountCalls(const char* name) {
    int n = 0;
    for (const std::string& call : g_keyboard_calls) n += call == name;
    return n;
}

// The window's text entry follows the keyboard focus: however an edit box that is typed into
// loses it (a push, a pop, a reset of the cursors, its screen leaving, the box hidden, removed or
// the focus moved or cleared), the entry the UI began ends, unless another edit box takes what is
// typed; a key then reaches the top screen, and no box takes characters.
TEST_F(InputRoutingTest, TextEntryEndsWhenTheFocusLeavesTheEditBoxesWhateverTheWay) {
    InitManager();
    // A copy of the table in use with one entry replaced, so other calls through it work as
    // before. Without a table, an empty one is used.
    vq_api_t table = vq ? *vq : vq_api_t();
    table.CallExtension = [](const char* name, const char*) -> const char* {
        // Keeps only the calls about keyboard input; other extension calls would upset the check
        // of the last entry.
        if (strstr(name, "KeyboardInput")) g_keyboard_calls.push_back(name);
        return nullptr;
    };
    vq_api_t* saved = vq;
    vq = &table;
    // What a case may act on. It is passed in because the actions are plain functions that capture
    // nothing.
    struct Screens {
        InputScreen *below, *typing;
        UIComp *box, *other_box, *button;
    };
    const struct Case {
        const char* way;
        void (*lose)(Screens& s);
        // False when an edit box still has some cursor's focus after the action, so text entry has
        // to stay open.
        bool ends;
        const char* top;  // the screen the key reaches: "below", "typing" or "over"
    } cases[] = {
        {"a push", [](Screens&) {}, true, "over"},
        {"a pop", [](Screens& s) { ScreenManager::PopScreen(s.typing, true); }, true, "below"},
        {"a pop at once", [](Screens& s) { ScreenManager::PopScreen(s.typing, false); }, true, "below"},
        {"a reset of the cursors", [](Screens&) { ScreenManager::ResetCursors(); }, true, "typing"},
        {"leaving by name", [](Screens& s) { ScreenManager::SetScreenLeaving(s.typing->GetName()); }, true, "below"},
        {"the box hidden", [](Screens& s) { s.box->visible = false; }, true, "typing"},
        {"the box removed", [](Screens& s) { s.typing->ui_set->RemoveComp(s.box); }, true, "typing"},
        {"the focus cleared",
         [](Screens&) { ScreenManager::SetUIFocusForCursor(&ScreenManager::Data().cursors[0], nullptr); }, true,
         "typing"},
        {"the pointer's focus cleared", [](Screens&) { ScreenManager::SetUIFocus(nullptr); }, true, "typing"},
        {"the focus on a button",
         [](Screens& s) { ScreenManager::SetUIFocusForCursor(&ScreenManager::Data().cursors[0], s.button); }, true,
         "typing"},
        {"another box focused",
         [](Screens& s) { ScreenManager::SetUIFocusForCursor(&ScreenManager::Data().cursors[0], s.other_box); }, false,
         "typing"},
        {"a button focused while another cursor keeps a box",
         [](Screens& s) {
             // The order matters: cursor 1 takes the other box first. When cursor 0 then goes to
             // the button, a box still has a focus, and the entry never ends in between.
             ScreenManager::SetUIFocusForCursor(&ScreenManager::Data().cursors[1], s.other_box);
             ScreenManager::SetUIFocusForCursor(&ScreenManager::Data().cursors[0], s.button);
         },
         false, "typing"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A number in the names keeps the screens of the cases apart, such as "Below0" and
        // "Below1".
        const std::string at = std::to_string(n++);
        Screens s;
        s.below = Push(("Below" + at).c_str());
        s.typing = Push(("Typing" + at).c_str());
        s.box = UIWidget_Create(UICOMP_EDITBOX);
        s.other_box = UIWidget_Create(UICOMP_EDITBOX);
        s.button = Add(s.typing, "Button", 300, 300);
        s.typing->ui_set->Add(s.box);
        s.typing->ui_set->Add(s.other_box);
        // Emptied before the focus is given, so the one call that begins text entry is counted
        // from here.
        g_keyboard_calls.clear();
        ScreenManager::SetUIFocusForCursor(&ScreenManager::Data().cursors[0], s.box);
        ASSERT_EQ(ScreenManager::GetTypingEditbox(), s.box) << c.way;
        ASSERT_EQ(CountCalls("BeginKeyboardInput"), 1) << c.way;
        // The case of a push has an empty action, because its screen is pushed here, after the box
        // got the focus.
        InputScreen* over = strcmp(c.top, "over") == 0 ? Push(("Over" + at).c_str()) : nullptr;
        c.lose(s);
        // Two seconds, enough for a leaving screen to go and for the manager to notice a box that
        // was hidden or removed.
        for (int i = 0; i < 20; ++i) ScreenManager::Update(0.1f);
        EXPECT_EQ(CountCalls("EndKeyboardInput"), c.ends ? 1 : 0) << c.way;
        if (c.ends) {
            EXPECT_EQ(ScreenManager::GetTypingEditbox(), nullptr) << c.way;
            // Ending has to be the last call. A later one would mean that text entry had opened
            // again.
            EXPECT_EQ(g_keyboard_calls.back(), "EndKeyboardInput") << c.way;
        } else {
            // Typing passes to the other box without the entry being ended and begun anew.
            EXPECT_EQ(ScreenManager::GetTypingEditbox(), s.other_box) << c.way;
        }
        InputScreen* top = over ? over : strcmp(c.top, "below") == 0 ? s.below : s.typing;
        ASSERT_EQ(ScreenManager::PeekScreen(0), top) << c.way;
        Send(KeyEvent(VQ_EVENT_KEY_DOWN, 69));
        EXPECT_NE(Log(top).find("key E;"), std::string::npos) << c.way;
        // The last case left this cursor on a box of a screen that is about to go.
        ScreenManager::Data().cursors[1].focus = nullptr;
        ScreenManager::PopAllScreens();
        // One step after the pops, and the check below makes sure that the next case starts with
        // an empty stack.
        ScreenManager::Update(0.1f);
        ASSERT_EQ(ScreenManager::PeekScreen(0), nullptr);
    }
    vq = saved;
}

// The shipped lists screen of the gallery driven through the input routing.
class GalleryListsTest : public GalleryInputTest {
protected:
    void SetUp() override {
        GalleryInputTest::SetUp();
        ScreenManager::PushScreenByName("GalleryLists", 0);
        Settle();
    }
    template <class T>
    T* Widget(const char* name) {
        // Null when the component is missing or is of another class, so tests check the result
        // first.
        return dynamic_cast<T*>(Comp("GalleryLists", name));
    }
    // Sends one character event per byte, without key events, so it suits plain ASCII text.
    void Type(const char* text) {
        for (const char* c = text; *c; ++c) {
            vq_event_t e = KeyEvent(VQ_EVENT_CHARACTER, 0);
            e.small.b[0] = *c;
            Send(e);
        }
    }
    // A pointer move that carries the previous position of the pointer, as the host posts it.
    void MoveFrom(int from_x, int from_y, int x, int y) {
        vq_event_t e = Pointer(VQ_EVENT_POINTER_MOVED, x, y, 0, 0);
        VQ_EventSetInt32(&e, 16, from_x);
        VQ_EventSetInt32(&e, 20, from_y);
        Send(e);
    }
    void Press(float x, float y) {
        Send(Pointer(VQ_EVENT_POINTER_MOVED, (int)x, (int)y, 0, 0));
        ScreenManager::Update(0.02f);
        // The button is given as a state besides the event, for code that reads the key state in
        // an update. It stays down until Release.
        VQ_SetKeyState(510, 1);
        Send(Pointer(VQ_EVENT_POINTER_DOWN, (int)x, (int)y, 510, 0));
    }
    void Release(float x, float y) {
        VQ_SetKeyState(510, 0);
        Send(Pointer(VQ_EVENT_POINTER_UP, (int)x, (int)y, 510, 0));
    }
    // Needs the lists screen to exist, which SetUp takes care of; the result of the search isn't
    // checked.
    lua_State* Lua() { return Screen::FindScreen("GalleryLists")->ui_set->lua_state; }
    // A global that is missing or not a number reads as 0, so a test should expect some other
    // value.
    double LuaNumber(const char* global) {
        lua_getglobal(Lua(), global);
        double v = lua_tonumber(Lua(), -1);
        lua_pop(Lua(), 1);
        return v;
    }
};

TEST_F(GalleryListsTest, TypedCharactersFillTheNameUpToItsLimitAndEnterReportsIt) {
    UICompEditbox* name = Widget<UICompEditbox>("Name");
    ASSERT_NE(name, nullptr);
    ClickComp(name);
    EXPECT_TRUE(ScreenManager::IsCursorFocusOver(name));
    Type("Player123");
    // "Player123" has nine characters: the ninth is dropped, and the first eight stay.
    EXPECT_STREQ(name->GetText(), "Player12");  // max chars 8
    Send(KeyEvent(VQ_EVENT_KEY_DOWN, 13));
    EXPECT_EQ(CountLog("Gallery: Name Player12"), 1);
    EXPECT_EQ(ScreenManager::GetCompText(name), nString("Player12"));
    // Formats its arguments in the manner of printf, so the number 42 becomes the text "42".
    EXPECT_TRUE(ScreenManager::SetCompText(name, "%d", 42));
    EXPECT_STREQ(name->GetText(), "42");
}

// Two boxes focused by two cursors (the keyboard cursor kept the first while the pointer clicked
// the second): Backspace and End edit the box the characters go to, never the other one.
TEST_F(GalleryListsTest, EditKeysReachOnlyTheBoxThatTakesTheCharacters) {
    UICompEditbox* name = Widget<UICompEditbox>("Name");
    ASSERT_NE(name, nullptr);
    // The copy belongs to the test and isn't part of the screen. Only cursor 1's focus leads to
    // it.
    std::unique_ptr<UIComp> earlier(name->Clone("Earlier"));
    auto* other = static_cast<UICompEditbox*>(earlier.get());
    other->SetText("12");
    ScreenManagerData& m = ScreenManager::Data();
    ScreenManager::SetUIFocusForCursor(&m.cursors[1], other);
    ClickComp(name);
    ASSERT_EQ(m.cursors[0].focus, name);
    name->SetText("16");
    Send(KeyEvent(VQ_EVENT_KEY_DOWN, 35));  // End
    // With the caret behind "16", two Backspaces empty the box and the typed 8 is what remains.
    // Had the keys gone to the other box, its "12" would be gone.
    Send(KeyEvent(VQ_EVENT_KEY_DOWN, 8));
    Send(KeyEvent(VQ_EVENT_KEY_DOWN, 8));
    Type("8");
    EXPECT_STREQ(name->GetText(), "8");
    EXPECT_STREQ(other->GetText(), "12") << "a Backspace reached the other cursor's box";
    // The copy is destroyed when the test returns, so the cursor must not go on pointing at it.
    m.cursors[1].focus = nullptr;
}

TEST_F(GalleryListsTest, ANumberDraggedThroughTheRoutingChangesOnce) {
    UICompEditbox* name = Widget<UICompEditbox>("Name");
    ASSERT_NE(name, nullptr);
    name->adjust_by_dragging = true;
    name->SetText("5");
    float x, y;
    name->GetRotatedCenter(&x, &y);
    Press(x, y);
    ASSERT_TRUE(ScreenManager::IsCursorLockedTo(name));
    // The box is now the cursor's focus and one of the screen's components: it hears the move once.
    MoveFrom((int)x, (int)y, (int)x + 10, (int)y);
    // Ten pixels to the right add 0.5. Had the box heard the move both as the focus and as a
    // component, the text would be 6.
    EXPECT_STREQ(name->GetText(), "5.5");
    Release(x + 10, y);
}

TEST_F(GalleryListsTest, AClickOnTheFourthVisibleLineSelectsIt) {
    UICompListbox* levels = Widget<UICompListbox>("Levels");
    ASSERT_NE(levels, nullptr);
    ASSERT_EQ(levels->LineCount(), 40);
    EXPECT_STREQ(levels->GetLine(9)->text_right, "boss");
    float l, t, k = levels->dynamic_scale;
    levels->GetTopLeft(&l, &t);
    // Past the top padding, 3.5 line heights down is the middle of the fourth line, which has
    // index 3. The factor k turns layout units into pixels.
    Click(l + 100 * k, t + (levels->padding_top + 3.5f * levels->line_height) * k);
    Settle();
    EXPECT_EQ(levels->GetSelectedIndex(), 3);
    EXPECT_EQ(CountLog("Gallery: Levels 3"), 1);
}

TEST_F(GalleryListsTest, TheListIsDraggedPastThreePixelsFlickedAndWheeled) {
    UICompListbox* levels = Widget<UICompListbox>("Levels");
    ASSERT_NE(levels, nullptr);
    float l, t, k = levels->dynamic_scale, per_line = k * (float)levels->line_height;
    levels->GetTopLeft(&l, &t);
    float x = l + 100 * k, y = t + 300 * k;
    Press(x, y);
    Send(Pointer(VQ_EVENT_POINTER_MOVED, (int)x, (int)y - 3, 0, 0));
    // Three pixels are still a click that isn't steady; the fourth starts the drag.
    EXPECT_FALSE(levels->dragging);
    Send(Pointer(VQ_EVENT_POINTER_MOVED, (int)x, (int)y - 4, 0, 0));
    EXPECT_TRUE(levels->dragging);
    Send(Pointer(VQ_EVENT_POINTER_MOVED, (int)x, (int)y - 64, 0, 0));
    // Counted from where the drag began: the pointer is 64 pixels up and the drag started at 4,
    // which leaves 60. Divided by the height of a line in pixels, that is the offset in lines.
    EXPECT_NEAR(levels->scroll_offset, 60 / per_line, 1e-4);
    Release(x, y - 64);
    // Letting go adds 180 pixels to the 60 that were dragged. If the release were handled twice,
    // the offset would be larger.
    EXPECT_NEAR(levels->scroll_offset, 240 / per_line, 1e-4);  // the flick, once
    Settle();
    float position = levels->scroll_line;
    PointerReady((int)x, (int)y);
    ScreenManager::SetGamepadCursorsOverComponent(levels);  // under two cursors, it still scrolls once
    ASSERT_EQ(ScreenManager::Data().cursors[0].over, levels);
    Send(Wheel(-1));  // one notch towards the user: one line further down
    EXPECT_NEAR(levels->scroll_line + levels->scroll_offset, position + 1, 1e-4);
}

TEST_F(GalleryListsTest, AnOpenDropDownListTakesThePointerBeforeTheMapBelowIt) {
    UICompDropDownList* quality = Widget<UICompDropDownList>("Quality");
    UIComp* tile = Comp("GalleryLists", "Tile_0");
    ASSERT_TRUE(quality && tile);
    ClickComp(quality);
    Settle();
    ASSERT_TRUE(quality->open);
    float l, t, k = quality->dynamic_scale, line = quality->line_height;
    quality->GetTopLeft(&l, &t);
    float x = l + (quality->padding_left + 20) * k;
    // Below the closed box, one line with padding above and below it, the open list begins. 3.5
    // lines further is the middle of its fourth entry, "Ultra".
    float y = t + (line + 2 * quality->padding_top + 3.5f * line) * k;
    // Without this overlap the test would prove nothing, since the tile could not have taken the
    // click.
    ASSERT_TRUE(tile->HitTest(x, y));  // the fourth line lies over the map's first tile
    Click(x, y);
    Settle();
    EXPECT_FALSE(quality->open);
    EXPECT_EQ(ScreenManager::GetCompText(quality), nString("Ultra"));
    EXPECT_EQ(CountLog("Gallery: clicked Tile_0"), 0);
}

TEST_F(GalleryListsTest, TheMapScrollsPastTheThresholdAndTakesTheCursorsAway) {
    UICompTouchField* map = Widget<UICompTouchField>("Map");
    ASSERT_NE(map, nullptr);
    float l, t;
    map->GetTopLeft(&l, &t);
    float x = l + 120, y = t + 250;  // over the first tile
    ASSERT_EQ(ScreenManager::GetCompAtPosition(map->screen, x, y), Comp("GalleryLists", "Tile_0"));
    Press(x, y);
    ScreenManager::Update(0.02f);
    Send(Pointer(VQ_EVENT_POINTER_MOVED, (int)x, (int)y - 9, 0, 0));
    ScreenManager::Update(0.02f);
    // Nine pixels are below the threshold: the map stands still and the tile under the pointer
    // keeps the press.
    EXPECT_EQ(map->GetScrollY(), 0);
    EXPECT_EQ(ScreenManager::Data().cursors[0].locked, Comp("GalleryLists", "Tile_0"));
    // Scrolling resets the cursors (the press is forgotten) and locks them to the placeholder, which
    // the idle pointer then drops: the tile never holds the press again.
    for (int step = 1; step <= 10; ++step) {
        // Ten steps of 30 pixels, which end 309 pixels above the press. The release below uses the
        // same position.
        Send(Pointer(VQ_EVENT_POINTER_MOVED, (int)x, (int)y - 9 - 30 * step, 0, 0));
        ScreenManager::Update(0.02f);
        const UICursor& pointer = ScreenManager::Data().cursors[0];
        EXPECT_TRUE(pointer.locked == nullptr || pointer.locked == ScreenManager::Data().placeholder);
        EXPECT_FALSE(pointer.accept_pressed);
    }
    EXPECT_GT(map->GetScrollY(), 250);
    Release(x, y - 309);
    Settle();
    EXPECT_GT(map->GetScrollY(), 0);
    // Coasting after the release must stop within the map's range.
    EXPECT_LE(map->GetScrollY(), map->axis_y.max);
    EXPECT_EQ(CountLog("Gallery: clicked Tile_0"), 0);
    EXPECT_GE(CountLog("Gallery: Map "), 2);
}

TEST_F(GalleryListsTest, TheMapsChildrenAreHitAndDrawnOnlyInsideItsView) {
    UICompTouchField* map = Widget<UICompTouchField>("Map");
    UIComp* tile = Comp("GalleryLists", "Tile_1");  // crosses the view's right edge
    ASSERT_TRUE(map && tile);
    // Inside the test renderer's 640 x 480 viewport, at half size: the view is 240 x 180 pixels.
    map->position[0] = map->position[1] = 0.02f;
    // The view measures 480 by 360 at full size, so half of it is the 240 by 180 in the scissor
    // call below.
    map->scale_multiplier = 0.5f;
    Settle();
    ASSERT_FLOAT_EQ(map->dynamic_scale, 0.5f);
    float l, t;
    map->GetTopLeft(&l, &t);
    UICursor* cursor = &ScreenManager::Data().cursors[0];
    // 235 is just inside the view's width of 240, and 245 in the second half of the test just
    // outside. The tile covers both points.
    cursor->position[0] = l + 235, cursor->position[1] = t + 50;
    EXPECT_EQ(ScreenManager::FindCompUnderCursor(cursor), tile);
    cursor->position[0] = l + 245;
    // The tile's own hit test knows nothing of the view. It is the manager's search that leaves
    // out what the map cuts off.
    EXPECT_TRUE(tile->HitTest(cursor->position[0], cursor->position[1]));
    EXPECT_NE(ScreenManager::FindCompUnderCursor(cursor), tile);
    renderer_->ClearCalls();
    ScreenManager::Draw(0.02f);
    CloseBatch();
    char scissor[64];
    // The corner is cut to whole pixels, as the scissor rectangle is given in whole numbers.
    snprintf(scissor, sizeof scissor, "SetScissorRectangle(%d,%d,240,180)", (int)l, (int)t);
    EXPECT_FALSE(Calls(scissor).empty());
}

TEST_F(GalleryListsTest, TheGamepadCursorScrollsTheMapToItsComponent) {
    UICompTouchField* map = Widget<UICompTouchField>("Map");
    UIComp* tile = Comp("GalleryLists", "Tile_8");  // row 1, column 2: content (680, 410)
    ASSERT_TRUE(map && tile);
    ScreenManager::SetGamepadCursorsOverComponent(tile);
    EXPECT_TRUE(map->centring);
    for (int i = 0; i < 30; ++i) ScreenManager::Update(0.02f);
    // The tile is brought to the middle: its position less half the view, so 680 - 240 = 440
    // across and 410 - 180 = 230 down, within a pixel.
    EXPECT_NEAR(map->GetScrollX(), 680 - 240, 1);
    EXPECT_NEAR(map->GetScrollY(), 410 - 180, 1);
}

TEST_F(GalleryListsTest, TheListTouchFieldAndPathFunctionsOfTheScripts) {
    UICompListbox* levels = Widget<UICompListbox>("Levels");
    UICompTouchField* map = Widget<UICompTouchField>("Map");
    ASSERT_TRUE(levels && map);
    float px, py;
    Comp("GalleryLists", "Route")->GetAbsolutePosition(&px, &py);
    char text[512];
    // The script takes the positions from the layout at run time. One point lies close to the
    // route and gives 1. A point away from it, and a component that isn't a path, both give -1.
    snprintf(text, sizeof text,
             "ScrollListboxDown ('Levels')\n"
             "SetListboxLineTextRight ('Levels', 'last')\n"
             "SetListboxLineBitmap ('Levels', 'ui/gfx/caret.png')\n"
             "near = GetPathPointAt ('Route', %g, %g)\n"
             "far = GetPathPointAt ('Route', %g, %g)\n"
             "wrong = GetPathPointAt ('Levels', 0, 0)\n"
             "ClearListbox ('Map')\n",
             px + 118, py + 3, px + 60, py + 60);
    ASSERT_TRUE(LuaManager::ExecLuaString(Lua(), text));
    // Scrolling down moves by half of the lines that are visible.
    EXPECT_NEAR(levels->scroll_offset, levels->VisibleLineCount() / 2, 1e-4);
    // The functions that take no index work on the last line, number 39 of the 40.
    EXPECT_STREQ(levels->GetLine(39)->text_right, "last");
    ASSERT_NE(levels->GetLine(39)->bitmap, nullptr);
    EXPECT_STREQ(levels->GetLine(39)->bitmap->name, "ui/gfx/caret.png");
    EXPECT_EQ(LuaNumber("near"), 1);
    EXPECT_EQ(LuaNumber("far"), -1);
    EXPECT_EQ(LuaNumber("wrong"), -1);
    // The percent sign must survive: the text is taken as it is and not as a format.
    ASSERT_TRUE(LuaManager::ExecLuaString(Lua(), "ClearListbox ('Levels') AddListboxLine ('Levels', '100% sure')"));
    ASSERT_EQ(levels->LineCount(), 1);
    EXPECT_STREQ(levels->GetLine(0)->text, "100% sure");
    // The reference screen is 1280 x 720: position 900 on Y puts 540 at the top of the view.
    ASSERT_TRUE(LuaManager::ExecLuaString(Lua(),
                                          "AutoMoveTouchfieldTo ('Map', 'Y', 900, 0)\n"
                                          "AutoMoveTouchfieldTo ('Map', 'x', 5000, 0)\n"
                                          "SetProperty ('Map:touchfield.max_zoom_factor', 2)\n"
                                          "ZoomTouchfieldTo ('Map', 5)\n"
                                          "SetTouchfieldZoomPos ('Map', 10, 20)\n"
                                          "SetTouchfieldZoomPos ('Map', 0/0, 1)\n"));
    // 900 less half the reference height of 720 is 540. The time of 0 jumps there at once, so no
    // animation is running.
    EXPECT_EQ(map->GetScrollY(), 540);
    // 5000 is beyond the end, so it stops at the content's width of 2000 less the view's 480. The
    // axis may be given in either case.
    EXPECT_EQ(map->GetScrollX(), 2000 - 480);
    EXPECT_FALSE(map->axis_y.animating);
    // The wish for 5 is held to the maximum of 2 that was set just before.
    EXPECT_EQ(map->target_zoom, 2);
    // 0/0 is a NaN in Lua. That second call is ignored as a whole, so 10 and 20 remain.
    EXPECT_EQ(map->zoom_position[0], 10);
    EXPECT_EQ(map->zoom_position[1], 20);
    // The false turns off only the easing in; easing out isn't given and stays on. The target is
    // 700 - 360 = 340.
    ASSERT_TRUE(LuaManager::ExecLuaString(Lua(), "AutoMoveTouchfieldTo ('Map', 'y', 700, 0.5, false)"));
    EXPECT_TRUE(map->axis_y.animating);
    EXPECT_FALSE(map->axis_y.ease_in);
    EXPECT_TRUE(map->axis_y.ease_out);
    EXPECT_EQ(map->axis_y.target, 340);
}

// A drop-down list lies over everything: drawn after the components that follow it.
class DrawnDropDownList : public UICompDropDownList {
public:
    explicit DrawnDropDownList(std::vector<std::string>* order) : order_(order) { name.Set("List"); }
    // Notes its turn instead of drawing, so the test sees the order without a renderer.
    void Draw() override { order_->push_back("List"); }
    std::vector<std::string>* order_;
};

class DrawnBox : public BoxComp {
public:
    explicit DrawnBox(std::vector<std::string>* order) : BoxComp("Box", 0, 0, 50, 30), order_(order) {}
    void Draw() override { order_->push_back("Box"); }
    std::vector<std::string>* order_;
};

TEST_F(InputRoutingTest, DropDownListsAreDrawnLast) {
    InputScreen* s = Push("Drawn");
    std::vector<std::string> order;
    DrawnDropDownList* list = new DrawnDropDownList(&order);
    // Made with new and not through UIWidget_Create, so its kind is set here.
    list->kind = UICOMP_DROPDOWNLIST;
    // Added first, so plain order of addition would draw it under the box.
    s->ui_set->Add(list);
    s->ui_set->Add(new DrawnBox(&order));
    s->DrawComps();
    EXPECT_EQ(order, (std::vector<std::string>{"Box", "List"}));
}

TEST_F(InputRoutingTest, ScrollingContainersLockTheCursorsToThePlaceholder) {
    InputScreen* s = Push("Locks");
    BoxComp* container = Add(s, "Container", 0, 0, 400, 400);
    BoxComp* child = Add(s, "Child", 10, 10);
    // The lock is on the child, not on the container itself, so the manager has to follow the
    // parent link to see that the container is affected.
    child->parent = container;
    BoxComp* other = Add(s, "Other", 500, 10);
    ScreenManagerData& m = ScreenManager::Data();
    UICursor& pointer = m.cursors[0];
    pointer.active = true;
    pointer.locked = other;
    ScreenManager::LockCursorsAway(container);  // nothing of the container is held: nothing happens
    EXPECT_EQ(pointer.locked, other);
    pointer.locked = child;
    pointer.focus = child;
    ScreenManager::LockCursorsAway(container);
    ASSERT_NE(m.placeholder, nullptr);
    EXPECT_EQ(pointer.locked, m.placeholder);
    // The focus is taken away together with the lock.
    EXPECT_EQ(pointer.focus, nullptr);
    EXPECT_EQ(m.placeholder->kind, UICOMP_UNKNOWN);
    // The placeholder is never reported as a component under the cursor, so callers don't have to
    // know of it.
    EXPECT_EQ(ScreenManager::GetCompUnderCursor(), nullptr);
    pointer.locked = nullptr;
    ScreenManager::LockCursorsAway(nullptr);  // a touch field's drag: every active cursor
    EXPECT_EQ(pointer.locked, m.placeholder);
    // Released on the placeholder: no click reaches a real component.
    pointer.accept_pressed = false;
    pointer.press_ready = true;
    pointer.idle_time = 0;
    ScreenManager::UpdateCursors(0);
    EXPECT_EQ(pointer.locked, nullptr);
    EXPECT_TRUE(s->clicked.empty());
}

TEST_F(InputRoutingTest, TheTopmostComponentAtAPositionIgnoresVisibilityAndTheDebugToggleIsCtrlR) {
    InputScreen* s = Push("At");
    BoxComp* below = Add(s, "Below", 0, 0, 100, 100);
    // Overlaps the first box from 50 to 100 both ways. Added later, it lies on top, and being
    // hidden doesn't take it out of this search.
    BoxComp* above = Add(s, "Above", 50, 50, 100, 100);
    above->visible = false;
    EXPECT_EQ(ScreenManager::GetCompAtPosition(s, 60, 60), above);
    EXPECT_EQ(ScreenManager::GetCompAtPosition(s, 10, 10), below);
    EXPECT_EQ(ScreenManager::GetCompAtPosition(s, 300, 300), nullptr);
    EXPECT_EQ(UIWidget_CompAtPosition(s, 60, 60), above);
    // The developer toggle of CONTROL+R, which makes touch fields refresh their layout every frame.
    EXPECT_FALSE(UIWidget_DebugToggle());
    ScreenManager::Data().window_resize_enabled = true;
    EXPECT_TRUE(UIWidget_DebugToggle());
    ScreenManager::Data().window_resize_enabled = false;
}

// Written by the hooks below, which are plain functions and can only reach globals.
std::vector<std::string> g_extension_calls;
int g_profile_events;
bool g_pad_connected;
float g_ready_seconds;

// The game's share of the screen manager's frame and events: the profile's ready check counts each
// frame's step, a social-service result (type 36) reaches the profile, and the idle timer follows
// the game's answer whether a gamepad is there.
TEST_F(InputRoutingTest, SocialResultsReachTheProfileAndTheIdleTimerFollowsTheGamepads) {
    g_gamepad = true;
    // Starts from the hooks already installed, so the question for supported devices keeps its
    // answer and only three entries change.
    vq_ui_game_hooks_t hooks = *VQI_GetUIGameHooks();
    hooks.ProfilePlatformEvent = [](const vq_event_t* e) { return e && ++g_profile_events > 0; };
    hooks.AnyGamepadConnected = [] { return g_pad_connected; };
    hooks.ProfileReadyCheck = [](float seconds) { g_ready_seconds += seconds; };
    VQI_SetUIGameHooks(&hooks);
    vq_api_t table;
    memset(&table, 0, sizeof table);
    table.CallExtension = [](const char* name, const char*) -> const char* {
        g_extension_calls.push_back(name);
        return nullptr;
    };
    g_extension_calls.clear();
    g_profile_events = 0;
    g_pad_connected = false;
    g_ready_seconds = 0;
    InitManager();
    vq_api_t* saved = vq;
    vq = &table;
    const struct {
        bool connected;
        // The second step repeats the answer of the first and expects no call: the timer is
        // switched only on a change.
        const char* call;  // null: no change, nothing called
    } steps[] = {{true, "DisableIdleTimer"}, {true, nullptr}, {false, "EnableIdleTimer"}};
    for (const auto& step : steps) {
        g_pad_connected = step.connected;
        g_extension_calls.clear();
        ScreenManager::Update(0.1f);
        auto called = [](const char* name) {
            int n = 0;
            for (const std::string& call : g_extension_calls) n += call == name;
            return n;
        };
        // Counts both calls together, so the opposite call can't slip in beside the expected one.
        EXPECT_EQ(called("DisableIdleTimer") + called("EnableIdleTimer"), step.call ? 1 : 0) << step.connected;
        if (step.call) {
            EXPECT_EQ(called(step.call), 1) << step.call;
        }
    }
    // Three updates of 0.1 seconds, each passed to the profile's check once.
    EXPECT_NEAR(g_ready_seconds, 0.3f, 1e-5f);
    vq_event_t social = KeyEvent(VQ_EVENT_SOCIAL_POST, 0);
    Send(social);
    EXPECT_EQ(g_profile_events, 1);
    Send(KeyEvent(VQ_EVENT_KEY_DOWN, 65));
    EXPECT_EQ(g_profile_events, 1) << "only the social results";
    vq = saved;
}

}  // namespace
