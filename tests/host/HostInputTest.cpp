// Input from the window system to the engine's events: pointer events and their state, touches
// in slots, the key tables, text entry, the mouse and game pads (SDL's virtual pads).
#include "core/CoreServices.h"
#include "core/EngineFlags.h"
#include "core/Events.h"
#include "core/InputState.h"
#include "core/Log.h"
#include "core/ProgramDescription.h"
#include "core/Threading.h"
#include "core/runtime/EngineState.h"
#include "core/runtime/ServiceTable.h"
#include "ios/Alerts.h"
#include "ios/AppViewController.h"
#include "ios/GameControllerManager.h"
#include "ios/HostOptions.h"
#include "ios/KeyboardTextEntry.h"
#include "platform/HostPlatform.h"

#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

namespace {

// Copies of the events from the latest dispatch. Delivered() clears the list before it dispatches,
// so after a Pump() of several frames it holds the last frame's events and not the whole sequence
// Pump() returned.
std::vector<vq_event_t> g_events;

int Collect(const vq_event_t* event) {
    g_events.push_back(*event);
    return 0;
}

// The button code is a signed 16-bit value at byte 32 of the event. memcpy reads it without
// breaking the aliasing rules.
int16_t Button(const vq_event_t& e) {
    int16_t b;
    memcpy(&b, (const uint8_t*)&e + 32, sizeof b);
    return b;
}

// The pointer's index is the single byte right behind the two bytes of the button code.
int Index(const vq_event_t& e) { return ((const uint8_t*)&e)[34]; }

// Axis 0 is the float at byte 24, axis 1 the one at byte 28.
float Wheel(const vq_event_t& e, int axis) {
    float w;
    memcpy(&w, (const uint8_t*)&e + 24 + 4 * axis, sizeof w);
    return w;
}

// "8(65)" for keys, "1(97)" for characters, "6 k3 200,100 b510 i0" for pointer events.
std::string Describe(const vq_event_t& e) {
    // The leading number is the event type: 1 character, 2 pointer moved, 4 wheel, 5 pointer up, 6
    // pointer down, 8 key down, 9 key up. After k comes the kind of pointer, 2 for the mouse and 3
    // for a touch; b is the button code and i the pointer's index.
    switch (e.type) {
        case VQ_EVENT_CHARACTER:
            return "1(" + std::to_string(e.small.b[0]) + ")";
        case VQ_EVENT_KEY_DOWN:
        case VQ_EVENT_KEY_UP:
            return std::to_string(e.type) + "(" + std::to_string(e.small.i) + ")";
        case VQ_EVENT_POINTER_MOVED:
        case VQ_EVENT_WHEEL:
        case VQ_EVENT_POINTER_UP:
        case VQ_EVENT_POINTER_DOWN:
            return std::to_string(e.type) + " k" + std::to_string(e.small.i) + " " +
                   std::to_string(VQ_EventGetInt32(&e, 8)) + "," + std::to_string(VQ_EventGetInt32(&e, 12)) + " b" +
                   std::to_string(Button(e)) + " i" + std::to_string(Index(e));
        // Any other type still prints its number, so an event nobody expected breaks the
        // comparison instead of going unnoticed.
        default:
            return std::to_string(e.type);
    }
}

using Seq = std::vector<std::string>;

// Leaves the position out, because VQI_SendPointerEvent takes it as separate floats and does the
// rounding and mapping itself.
vq_event_t PointerEvent(int type, int kind, int button, int index) {
    vq_event_t e;
    VQ_InitEvent(&e, type);
    e.small.i = kind;
    int16_t b = (int16_t)button;
    memcpy((uint8_t*)&e + 32, &b, sizeof b);
    ((uint8_t*)&e)[34] = (uint8_t)index;
    return e;
}

// The engine's event side alone: no window needed.
class PointerEvents : public ::testing::Test {
protected:
    // The engine's state is global to the process, so input state, queues and the console are
    // reset here before every test and not just cleaned up after it.
    void SetUp() override {
        VQI_InitMainThread();
        VQI_InitServiceTable(nullptr);
        VQI_ResetEngineState();
        VQI_CreateEngineMutexes();
        VQI_SetVerbosity(0);
        VQI_SetLoggingEnabled(false);
        VQI_ResetInputState();
        VQI_ClearEventQueues();
        VQI_SetConsoleOpen(0);
        // Value-initialised first, so no callback is left with a stray value when the engine looks
        // at the program.
        program_ = vq_program_t();
        program_.OnEvent = Collect;
        VQI_SetCurrentProgram(&program_);
        VQI_SetEngineRunning(true);
        g_events.clear();
    }
    void TearDown() override {
        VQI_SetConsoleOpen(0);
        VQI_SetConsoleEventHooks(nullptr);
        VQI_ClearEventQueues();
        VQI_SetEngineRunning(false);
        // The program is a member of the fixture, so the engine has to let go of it before the
        // fixture is destroyed.
        VQI_SetCurrentProgram(nullptr);
        VQI_ResetInputState();
    }
    // Runs one dispatch and describes what it delivered. Events from an earlier call are gone
    // afterwards, so each expectation covers just what was sent since the last one.
    Seq Delivered() {
        g_events.clear();
        VQI_DispatchEvents();
        Seq seq;
        for (const vq_event_t& e : g_events) seq.push_back(Describe(e));
        return seq;
    }
    vq_program_t program_;
};

TEST_F(PointerEvents, PositionsRoundHalvesAwayFromZeroAndKeepThePreviousPosition) {
    vq_event_t e = PointerEvent(VQ_EVENT_POINTER_DOWN, 3, 510, 0);
    // The float state keeps the exact position while the integer state and the event carry the
    // rounded one: 10.5 becomes 11 and -0.5 becomes -1. Plain truncation would give 10 and 0.
    VQI_SendPointerEvent(&e, 10.5f, -0.5f);
    EXPECT_FLOAT_EQ(VQ_GetKeyStateFloat(503), 10.5f);
    EXPECT_FLOAT_EQ(VQ_GetKeyStateFloat(504), -0.5f);
    // Key states are unsigned, so a coordinate is cast back to signed before it is compared; -1
    // would otherwise read as 4294967295.
    EXPECT_EQ((int32_t)VQI_PeekKeyState(503), 11);
    EXPECT_EQ((int32_t)VQI_PeekKeyState(504), -1);
    EXPECT_EQ(VQI_PeekKeyState(510), 3u);
    e = PointerEvent(VQ_EVENT_POINTER_UP, 3, 510, 0);
    VQI_SendPointerEvent(&e, 20.0f, 30.0f);
    // A pointer's release clears the whole state at once. A keyboard key differs: a press nobody
    // has read outlasts its release.
    EXPECT_EQ(VQI_PeekKeyState(510), 0u);
    ASSERT_EQ(Delivered(), (Seq{"6 k3 11,-1 b510 i0", "5 k3 20,30 b510 i0"}));
    // Bytes 16 and 20 carry where the pointer was before, here the rounded position of the press.
    EXPECT_EQ(VQ_EventGetInt32(&g_events[1], 16), 11) << "previous x";
    EXPECT_EQ(VQ_EventGetInt32(&g_events[1], 20), -1) << "previous y";
}

TEST_F(PointerEvents, ZoomBelowOneMillionthIsNoneAndAutoscaleMapsOnce) {
    vq_engine_state_t* state = VQI_GetEngineState();
    // Dividing 10.5 by this zoom would land just below 10.5 and round to 10. The expected 11 shows
    // that so small a difference from 1 is left out altogether.
    state->autoscale.zoom = 1.0000005f;
    vq_event_t e = PointerEvent(VQ_EVENT_POINTER_MOVED, 2, 0, 0);
    VQI_SendPointerEvent(&e, 10.5f, 4.0f);
    state->autoscale.zoom = 2.0f;
    state->autoscale.zoom_offset_x = 10;
    state->autoscale.zoom_offset_y = -4;
    // The offset is taken off before the division: (30 - 10) / 2 = 10 and (4 + 4) / 2 = 4.
    VQI_SendPointerEvent(&e, 30.0f, 4.0f);
    // Zoom goes back to 1 so that autoscale acts alone: (110 - 10) * 2 = 200 and (50 - 0) * 2 =
    // 100. Mapping the result a second time would give 380 for x.
    state->autoscale.zoom = 1.0f;
    state->autoscale.enabled = true;
    state->autoscale.offset_x = 10.0f;
    state->autoscale.offset_y = 0.0f;
    state->autoscale.inverse_scale_x = state->autoscale.inverse_scale_y = 2.0f;
    VQI_SendPointerEvent(&e, 110.0f, 50.0f);
    EXPECT_EQ(Delivered(), (Seq{"2 k2 11,4 b0 i0", "2 k2 10,4 b0 i0", "2 k2 200,100 b0 i0"}));
}

TEST_F(PointerEvents, PointerTenIsDroppedAndOtherPointersKeepTheirOwnCodes) {
    vq_event_t e = PointerEvent(VQ_EVENT_POINTER_DOWN, 3, 510, 10);
    VQI_SendPointerEvent(&e, 5.0f, 5.0f);
    // Scans the whole range above the first pointer code, so a write into some other pointer's or
    // pad's codes would show up too.
    for (int code = 503; code < 2048; code++) ASSERT_EQ(VQI_PeekKeyState(code), 0u) << code;
    e = PointerEvent(VQ_EVENT_POINTER_DOWN, 3, 510, 9);
    VQI_SendPointerEvent(&e, 7.0f, 8.0f);
    // Each pointer has a block of 20 codes, so pointer 9 lies 180 above pointer 0, with x at 683
    // and its button at 690. Index 9 is the last one accepted.
    EXPECT_EQ((int32_t)VQI_PeekKeyState(503 + 180), 7);
    EXPECT_EQ(VQI_PeekKeyState(510 + 180), 3u);
    EXPECT_EQ(Delivered(), (Seq{"6 k3 7,8 b510 i9"}));
}

TEST_F(PointerEvents, WheelAddsFloatsAndTruncatedStatesAndMovesReportTheHeldButton) {
    vq_event_t wheel = PointerEvent(VQ_EVENT_WHEEL, 2, 0, 0);
    float deltas[2] = {1.5f, -2.7f};
    memcpy((uint8_t*)&wheel + 24, deltas, sizeof deltas);
    // Sent twice to show the two sums drifting apart. The floats add up to 3.0 and -5.4, while the
    // integer state adds deltas already cut to whole numbers: 1 + 1 = 2 and -2 - 2 = -4.
    VQI_SendPointerEvent(&wheel, 0.0f, 0.0f);
    VQI_SendPointerEvent(&wheel, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(VQ_GetKeyStateFloat(506), 3.0f);
    EXPECT_FLOAT_EQ(VQ_GetKeyStateFloat(507), -5.4f);
    EXPECT_EQ((int32_t)VQI_PeekKeyState(506), 2);
    EXPECT_EQ((int32_t)VQI_PeekKeyState(507), -4);

    vq_event_t right = PointerEvent(VQ_EVENT_POINTER_DOWN, 2, 511, 0);
    VQI_SendPointerEvent(&right, 1.0f, 1.0f);
    // Button 0 means the move names no button, so the held one is filled in from the state. The
    // touch move below names 510 and must keep it even though 511 is down.
    vq_event_t hover = PointerEvent(VQ_EVENT_POINTER_MOVED, 2, 0, 0);
    VQI_SendPointerEvent(&hover, 2.0f, 2.0f);
    vq_event_t touchMove = PointerEvent(VQ_EVENT_POINTER_MOVED, 3, 510, 0);
    VQI_SendPointerEvent(&touchMove, 3.0f, 3.0f);
    Seq seq = Delivered();
    // Fatal on a mismatch, because the lines below index into both lists.
    ASSERT_EQ(seq.size(), 5u);
    EXPECT_FLOAT_EQ(Wheel(g_events[0], 0), 1.5f);
    EXPECT_FLOAT_EQ(Wheel(g_events[0], 1), -2.7f);
    EXPECT_EQ(seq[0], "4 k2 0,0 b0 i0");
    EXPECT_EQ(seq[3], "2 k2 2,2 b511 i0") << "a hover move with 511 held carries 511";
    EXPECT_EQ(seq[4], "2 k3 3,3 b510 i0") << "a move with its own button keeps it";
}

TEST_F(PointerEvents, AnEventTheConsoleTakesChangesNothing) {
    // The hook returns 1, which claims the event for the console. A claimed event must leave
    // position and button state alone as well as stay out of the queue.
    vq_console_event_hooks_t hooks = {[](const vq_event_t*) { return 1; }, nullptr};
    VQI_SetConsoleEventHooks(&hooks);
    VQI_SetConsoleOpen(1);
    vq_event_t e = PointerEvent(VQ_EVENT_POINTER_DOWN, 3, 510, 0);
    VQI_SendPointerEvent(&e, 40.0f, 50.0f);
    EXPECT_EQ(VQ_GetKeyStateFloat(503), 0.0f);
    EXPECT_EQ(VQI_PeekKeyState(503), 0u);
    EXPECT_EQ(VQI_PeekKeyState(510), 0u);
    // Closed before the dispatch, so an empty result means that nothing was queued and not that
    // the open console took it at delivery.
    VQI_SetConsoleOpen(0);
    EXPECT_TRUE(Delivered().empty());
}

TEST(HostKeys, KeyTableMatchesEveryUsageFrom0To255) {
    // Starts at -1 throughout, so a usage that gains a key code fails here until it is listed
    // below.
    std::vector<int> expected(256, -1);
    // Usages are USB HID keyboard usages and the codes match Windows virtual-key codes: usage 4 is
    // A with code 65, usage 29 is Z with code 90.
    for (int u = 4; u <= 29; u++) expected[u] = 65 + u - 4;
    for (int u = 30; u <= 38; u++) expected[u] = 49 + u - 30;
    // F1 to F12 here. F13 to F20 have usages far away, from 104, but their codes carry straight on
    // from 124.
    for (int u = 58; u <= 69; u++) expected[u] = 112 + u - 58;
    for (int u = 89; u <= 97; u++) expected[u] = 97 + u - 89;
    for (int u = 104; u <= 111; u++) expected[u] = 124 + u - 104;
    // Zero needs an entry of its own because its usage follows nine while its code precedes one.
    // Return and keypad Enter, usages 40 and 88, share code 13.
    const int singles[][2] = {{39, 48},   {40, 13},   {41, 27},  {42, 8},   {43, 9},    {44, 32},   {57, 20},
                              {74, 36},   {75, 33},   {76, 46},  {77, 35},  {78, 34},   {79, 39},   {80, 37},
                              {81, 40},   {82, 38},   {83, 144}, {84, 111}, {85, 106},  {86, 109},  {87, 107},
                              {88, 13},   {98, 96},   {99, 110}, {117, 47}, {224, 162}, {225, 160}, {226, 164},
                              {228, 163}, {229, 161}, {230, 165}};
    for (const auto& s : singles) expected[s[0]] = s[1];
    for (int u = 0; u < 256; u++) EXPECT_EQ(AppViewController::GetKeyCode(u), expected[u]) << "usage " << u;
    EXPECT_EQ(AppViewController::GetKeyCode(73), -1) << "Insert";
    EXPECT_EQ(AppViewController::GetKeyCode(45), -1) << "minus";
    EXPECT_EQ(AppViewController::GetKeyCode(231), -1) << "right Command";
    // Negative and very large usages have to be refused before they can index a table.
    EXPECT_EQ(AppViewController::GetKeyCode(-1), -1);
    EXPECT_EQ(AppViewController::GetKeyCode(1LL << 40), -1);
    for (int code = -1; code < 2048; code++) {
        // The left and right codes of Shift, Control and Alt fold into 16, 17 and 18. Every other
        // code, the generic ones included, has no alternative.
        int generic = code == 160 || code == 161   ? 16
                      : code == 162 || code == 163 ? 17
                      : code == 164 || code == 165 ? 18
                                                   : -1;
        ASSERT_EQ(AppViewController::GetAlternativeKeyCode(code), generic) << code;
    }
}

TEST(HostOptionsInput, TouchFromMouseAndNoControllers) {
    const char* argv[] = {"kvorn", "--touch-from-mouse", "--no-controllers", "--features", "X"};
    HostOptions options;
    // The count of 5 includes the program name. Both switches are the host's own, so only the
    // engine's option remains in arguments.
    ASSERT_TRUE(ParseHostOptions(5, argv, &options));
    EXPECT_TRUE(options.touch_from_mouse);
    EXPECT_TRUE(options.no_controllers);
    EXPECT_EQ(options.arguments, "--features X");
    HostOptions defaults;
    EXPECT_FALSE(defaults.touch_from_mouse);
    EXPECT_FALSE(defaults.no_controllers);
}

// The window system's side: events pushed into SDL's queue, pumped into the controller.
class HostInput : public PointerEvents {
protected:
    void SetUp() override {
        // Skipping returns from SetUp before controller_ is set, yet googletest still calls
        // TearDown, which is why that method tests the pointer first.
        if (!getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "needs a display (xvfb-run)";
        PointerEvents::SetUp();
        VQI_SetConsoleEnabled(true);
        VQI_GetConsole()->Start(nullptr);
        ASSERT_TRUE(HP_InitVideo()) << HP_GetLastError();
        HP_FrameTimer_Init(&timer_, nullptr, nullptr, nullptr);
        // There is no window behind this controller. Finger positions, which are fractions of a
        // window, therefore come out as 0,0 in most tests below, while mouse positions arrive as
        // given.
        controller_ = new AppViewController(nullptr, &timer_);
        // Has to come before Create(), which returns null while controllers are switched off.
        GameControllerManager::SetControllersSupported(true);
        controller_->game_controller_manager = GameControllerManager::Create();
        // The engine's extension calls must find the same manager that the controller updates.
        VQI_SetGameControllerManager(controller_->game_controller_manager);
        input_ = controller_->MakeInputDelegate();
        HP_SetInputDelegate(&input_);
        HP_PumpEvents(nullptr);  // whatever the server sent at start
        g_events.clear();
        VQI_ClearEventQueues();
    }
    void TearDown() override {
        if (!controller_) return;
        // Ends text entry that a failed test may have left open, so the count of live entry
        // controllers does not carry over into the next test.
        VQI_DismissKeyboard();
        // Pads go first and the queue is pumped once more while the delegate is still in place, so
        // their removal is handled by a live controller. The delegate is cleared before the
        // controller is deleted, since a later event would otherwise call into freed memory.
        for (int32_t pad : pads_) HP_DetachVirtualPad(pad);
        HP_PumpEvents(nullptr);
        HP_SetInputDelegate(nullptr);
        delete controller_;
        HP_ShutdownVideo();
        VQI_GetConsole()->Stop();
        PointerEvents::TearDown();
    }
    // One frame: pumps the window system's queue, runs the controller's input update (pads, and
    // the key and button changes held back from an earlier frame), delivers.
    Seq Frame() {
        // The order matters: the pump fills the controller's queues, UpdateInput() turns them into
        // engine events, and the dispatch delivers those. Swapping the first two would move the
        // input one frame later.
        HP_PumpEvents(nullptr);
        controller_->UpdateInput();
        return Delivered();
    }
    // Frames until nothing waits any more: everything the window system sent, in order.
    Seq Pump() {
        Seq all = Frame();
        // Both the key queue and the mouse button queue must run empty. The bound of 64 frames
        // turns a queue that stops draining into a failed expectation instead of an endless loop.
        for (int i = 0; i < 64 && (controller_->QueuedKeyChanges() > 0 ||
                                   controller_->game_controller_manager->mouse()->QueuedButtonChanges() > 0);
             ++i) {
            Seq more = Frame();
            all.insert(all.end(), more.begin(), more.end());
        }
        return all;
    }
    // Remembers the pad so that TearDown can detach it even when the test stops early.
    int32_t AttachPad() {
        int32_t pad = HP_AttachVirtualPad();
        EXPECT_GE(pad, 0);
        if (pad >= 0) pads_.push_back(pad);
        return pad;
    }
    // Takes the pad off the list as well, so TearDown does not detach it a second time.
    void DetachPad(int32_t pad) {
        HP_DetachVirtualPad(pad);
        for (size_t i = 0; i < pads_.size(); i++) {
            if (pads_[i] == pad) pads_.erase(pads_.begin() + (long)i);
        }
    }
    // Counts the lines of the console's history that contain the text. A missing line or a line
    // without text adds nothing.
    int Count(const std::string& text) {
        int found = 0;
        VQConsole* console = VQI_GetConsole();
        for (int i = 0; i < console->HistoryCount(); i++) {
            const ConsoleLine* line = console->HistoryLine(i);
            found += line && line->text && std::string(line->text).find(text) != std::string::npos;
        }
        return found;
    }
    hp_frame_timer_t timer_;
    // Null until SetUp has got past the display check and the video start, so it also tells
    // TearDown whether there is anything to undo.
    AppViewController* controller_ = nullptr;
    hp_input_delegate_t input_;
    std::vector<int32_t> pads_;
};

// The second argument is 1 for a press and 0 for a release; the third marks an automatic repeat.
// Both changes enter the queue together, so the release waits for the next frame.
void Key(int usage) {
    HP_SimulateKey(usage, 1, 0);
    HP_SimulateKey(usage, 0, 0);
}

TEST_F(HostInput, KeysPostTheirCodesGenericModifiersAndCharacters) {
    Key(4);  // a
    EXPECT_EQ(Pump(), (Seq{"8(65)", "1(97)", "9(65)"}));
    HP_SimulateKey(225, 1, 0);  // left Shift
    Key(4);
    HP_SimulateKey(225, 0, 0);
    // The side's own code comes before the generic one on press and on release. Shift leaves key
    // code 65 unchanged and turns character 97 into 65.
    EXPECT_EQ(Pump(), (Seq{"8(160)", "8(16)", "8(65)", "1(65)", "9(65)", "9(160)", "9(16)"}));
    // Shifted punctuation and digits type their US-layout characters: PushScreen("X") reaches the
    // console as typed.
    HP_SimulateKey(229, 1, 0);  // right Shift
    Key(38);                    // 9
    // This key has no code in the table, so all it posts is its shifted character 34, the double
    // quote.
    Key(52);                    // apostrophe
    Key(39);                    // 0
    HP_SimulateKey(229, 0, 0);
    EXPECT_EQ(Pump(), (Seq{"8(161)", "8(16)", "8(57)", "1(40)", "9(57)", "1(34)", "8(48)", "1(41)", "9(48)", "9(161)",
                           "9(16)"}));
    Key(73);  // Insert
    EXPECT_EQ(Pump(), Seq{});
    Key(45);  // minus: no key code, its character still goes
    EXPECT_EQ(Pump(), (Seq{"1(45)"}));
    Key(230);  // right Alt
    EXPECT_EQ(Pump(), (Seq{"8(165)", "8(18)", "9(165)", "9(18)"}));
    Key(88);  // keypad Enter
    // Key code 97 is keypad 1 and has nothing to do with character 97, the letter a; the character
    // sent here is 49, the digit.
    Key(89);  // keypad 1
    EXPECT_EQ(Pump(), (Seq{"8(13)", "1(13)", "9(13)", "8(97)", "1(49)", "9(97)"}));
    Key(76);  // Delete: character 127 is not sent
    EXPECT_EQ(Pump(), (Seq{"8(46)", "9(46)"}));
}

// A key tapped between two frames is down in one frame and up in the next; a chord (Shift+Home)
// reaches the frame that sees Home with Shift still held.
TEST_F(HostInput, KeyChangesBetweenTwoFramesReachOneFrameEach) {
    HP_SimulateKey(225, 1, 0);  // left Shift
    Key(74);                    // Home
    HP_SimulateKey(225, 0, 0);
    // Home's release would be a second change to Home in one frame, so it waits, and Shift's
    // release behind it waits too. Letting either through would hide Home or drop the chord.
    EXPECT_EQ(Frame(), (Seq{"8(160)", "8(16)", "8(36)"}));
    EXPECT_NE(VQI_PeekKeyState(16) & VQ_KEY_STATE_DOWN, 0u) << "Shift is held while Home is seen";
    EXPECT_EQ(Frame(), (Seq{"9(36)", "9(160)", "9(16)"}));
    EXPECT_EQ(VQI_PeekKeyState(16) & VQ_KEY_STATE_DOWN, 0u);
    EXPECT_EQ(controller_->QueuedKeyChanges(), 0);
    // Two taps are four changes to one key, so they take four frames and the fifth is empty.
    Key(4);
    Key(4);
    EXPECT_EQ(Frame(), (Seq{"8(65)", "1(97)"}));
    EXPECT_EQ(Frame(), (Seq{"9(65)"}));
    EXPECT_EQ(Frame(), (Seq{"8(65)", "1(97)"}));
    EXPECT_EQ(Frame(), (Seq{"9(65)"}));
    EXPECT_EQ(Frame(), Seq{});
}

TEST_F(HostInput, RepeatsUnknownScancodesAndCancelsAreHandled) {
    HP_SimulateKey(5, 1, 0);
    HP_SimulateKey(5, 1, 1);
    HP_SimulateKey(5, 1, 1);
    HP_SimulateKey(5, 0, 0);
    EXPECT_EQ(Pump(), (Seq{"8(66)", "1(98)", "9(66)"})) << "repeats are dropped";
    // SDL's scancode table has 512 entries, so 511 is its last index and 512 the first one beyond
    // it. None of these usages may post an event or read outside a table.
    for (int usage : {0, 1, 300, 511, 512, 100000, -3}) Key(usage);
    EXPECT_EQ(Pump(), Seq{});
    // Released: no longer held; the press not read since still counts once, then nothing.
    EXPECT_EQ(VQI_PeekKeyState(66) & VQ_KEY_STATE_DOWN, 0u);
    // This read uses up the remembered press, whereas VQI_PeekKeyState looks without changing
    // anything.
    VQ_GetKeyState(66);
    EXPECT_EQ(VQI_PeekKeyState(66), 0u);
}

TEST_F(HostInput, TextEntryPostsTextBackspaceAndReturnOnly) {
    EXPECT_STREQ(VQI_ExtensionHost("EndKeyboardInput", nullptr), "OK") << "End first does nothing";
    EXPECT_EQ(KeyboardTextEntryViewController::live_count, 0);
    EXPECT_FALSE(HP_IsTextInputActive()) << "the host stops SDL's text input at start";
    // The plain name and the IPHONE_ name run the same action, and the second call must not create
    // another entry controller.
    EXPECT_STREQ(VQI_ExtensionHost("BeginKeyboardInput", nullptr), "OK");
    EXPECT_STREQ(VQI_ExtensionHost("IPHONE_BeginKeyboardInput", nullptr), "OK");
    EXPECT_EQ(KeyboardTextEntryViewController::live_count, 1) << "Begin twice shows once";
    EXPECT_TRUE(HP_IsTextInputActive());

    // SDL reports a typed letter twice, as a key and as text. During entry the text is the one
    // that counts; posting both would double the letter.
    HP_SimulateKey(4, 1, 0);  // the key of a typed letter posts nothing itself
    HP_SimulateText("a");
    HP_SimulateKey(4, 0, 0);
    EXPECT_EQ(Pump(), (Seq{"1(97)"}));
    // The tab is dropped from the middle of the text and so is the two-byte é, while character 127
    // passes. Outside entry the Delete key sends no such character.
    HP_SimulateText("ab\tc");
    HP_SimulateText("\xC3\xA9");  // é
    HP_SimulateText("\x7F");
    EXPECT_EQ(Pump(), (Seq{"1(97)", "1(98)", "1(99)", "1(127)"}));
    Key(42);  // Backspace
    // Here the character comes before the key, the reverse of the order outside text entry.
    EXPECT_EQ(Pump(), (Seq{"1(8)", "8(8)", "9(8)"}));
    EXPECT_STREQ(VQI_GetKeyboardController()->text(), "HACK");
    // Return sends character 10 during entry, where keypad Enter sends 13 outside it, and it also
    // closes the keyboard.
    Key(40);  // Return
    EXPECT_EQ(Pump(), (Seq{"1(10)", "8(13)", "9(13)"})) << "Return's release goes nowhere";
    EXPECT_FALSE(VQI_IsKeyboardShown());
    EXPECT_FALSE(HP_IsTextInputActive());
    EXPECT_EQ(KeyboardTextEntryViewController::live_count, 0) << "released after the outermost dismissal";
    // Shows that a letter key is back to posting its code and its character once entry has ended.
    Key(4);
    EXPECT_EQ(Pump(), (Seq{"8(65)", "1(97)", "9(65)"}));
    EXPECT_STREQ(VQI_ExtensionHost("IPHONE_EndKeyboardInput", nullptr), "OK");
}

// While text entry runs, the edit box's editing keys reach it as keys (and never as characters:
// text input brings what is typed); keys that type text post nothing of their own.
TEST_F(HostInput, TextEntryPassesEditingKeysWithoutTheirCharacters) {
    VQI_ShowKeyboard();
    // Held modifiers decide what counts as typing. Ctrl+A posts key 65 and no character, since it
    // edits. Shift+a is typing, so Shift's own codes go out and the letter's key does not.
    struct Case {
        const char* what;
        std::vector<int> held;  // pressed first, released last
        int usage;
        Seq posted;
    } cases[] = {
        {"Left", {}, 80, {"8(37)", "9(37)"}},
        {"Right", {}, 79, {"8(39)", "9(39)"}},
        {"Up", {}, 82, {"8(38)", "9(38)"}},
        {"Home", {}, 74, {"8(36)", "9(36)"}},
        {"End", {}, 77, {"8(35)", "9(35)"}},
        {"Delete", {}, 76, {"8(46)", "9(46)"}},
        {"Shift+Home", {225}, 74, {"8(160)", "8(16)", "8(36)", "9(36)", "9(160)", "9(16)"}},
        {"Ctrl+A", {224}, 4, {"8(162)", "8(17)", "8(65)", "9(65)", "9(162)", "9(17)"}},
        {"Ctrl+C", {228}, 6, {"8(163)", "8(17)", "8(67)", "9(67)", "9(163)", "9(17)"}},
        {"Ctrl+V", {224}, 25, {"8(162)", "8(17)", "8(86)", "9(86)", "9(162)", "9(17)"}},
        {"a typed", {}, 4, {}},
        {"Shift+a typed", {229}, 4, {"8(161)", "8(16)", "9(161)", "9(16)"}},
        {"space typed", {}, 44, {}},
    };
    for (const Case& c : cases) {
        for (int usage : c.held) HP_SimulateKey(usage, 1, 0);
        Key(c.usage);
        for (int usage : c.held) HP_SimulateKey(usage, 0, 0);
        EXPECT_EQ(Pump(), c.posted) << c.what;
        // None of these keys may close the keyboard, as Escape and Return do; the later rows rely
        // on entry still being open.
        EXPECT_TRUE(VQI_IsKeyboardShown()) << c.what;
    }
    // A key posted as a key during entry is released as one after it.
    HP_SimulateKey(80, 1, 0);
    VQI_DismissKeyboard();
    HP_SimulateKey(80, 0, 0);
    EXPECT_EQ(Pump(), (Seq{"8(37)", "9(37)"}));
    // Escape reaches the screen as a key, without its character, and ends text entry.
    VQI_ShowKeyboard();
    // Character 27 is held back, and both the press and the release still arrive although the
    // press ends the entry.
    Key(41);
    EXPECT_EQ(Pump(), (Seq{"8(27)", "9(27)"}));
    EXPECT_FALSE(VQI_IsKeyboardShown());
}

TEST_F(HostInput, KeyHeldBeforeEntryIsReleasedDuringEntry) {
    HP_SimulateKey(225, 1, 0);
    EXPECT_EQ(Pump(), (Seq{"8(160)", "8(16)"}));
    VQI_ShowKeyboard();
    // The engine saw Shift go down before entry began, so it must see it come up now, or Shift
    // would stay held. The press of usage 6 types a letter and posts nothing.
    HP_SimulateKey(225, 0, 0);
    HP_SimulateKey(6, 1, 0);
    EXPECT_EQ(Pump(), (Seq{"9(160)", "9(16)"}));
    VQI_DismissKeyboard();
    // Entry swallowed the press, so the engine must not get a release for a key it never saw go
    // down, even though entry is over.
    HP_SimulateKey(6, 0, 0);
    EXPECT_EQ(Pump(), Seq{}) << "the release of a key text entry took";
    EXPECT_EQ(KeyboardTextEntryViewController::live_count, 0);
}

TEST_F(HostInput, FingersKeepTheirSlotsAndTheEleventhIsIgnored) {
    // After the phase come the touch device, the finger's id and a position as a fraction of the
    // window.
    HP_SimulateFinger(HP_FINGER_DOWN, 7, 1, 0.5f, 0.5f);
    HP_SimulateFinger(HP_FINGER_DOWN, 7, 2, 0.5f, 0.5f);
    EXPECT_EQ(Pump(), (Seq{"6 k3 0,0 b510 i0", "6 k3 0,0 b510 i1"}));
    EXPECT_EQ(controller_->TouchSlot(7, 1), 0);
    EXPECT_EQ(controller_->TouchSlot(7, 2), 1);
    HP_SimulateFinger(HP_FINGER_UP, 7, 1, 0.5f, 0.5f);
    HP_SimulateFinger(HP_FINGER_DOWN, 7, 3, 0.5f, 0.5f);
    HP_SimulateFinger(HP_FINGER_MOVED, 7, 2, 0.5f, 0.5f);
    // Finger 1 frees slot 0 and finger 3 takes it over, while finger 2 stays in slot 1. Slots are
    // not shifted down when one empties.
    EXPECT_EQ(Pump(), (Seq{"5 k3 0,0 b510 i0", "6 k3 0,0 b510 i0", "2 k3 0,0 b510 i1"}));
    EXPECT_EQ(controller_->TouchSlot(7, 3), 0);
    // Fingers 2 and 3 are still down, so these eight fill slots 2 to 9 and bring the total to ten.
    for (int finger = 10; finger < 18; finger++) HP_SimulateFinger(HP_FINGER_DOWN, 7, finger, 0.1f, 0.1f);
    HP_SimulateFinger(HP_FINGER_DOWN, 7, 99, 0.1f, 0.1f);  // the eleventh
    HP_SimulateFinger(HP_FINGER_MOVED, 7, 99, 0.2f, 0.2f);
    HP_SimulateFinger(HP_FINGER_UP, 7, 99, 0.2f, 0.2f);
    Seq seq = Pump();
    // Finger 99's press, move and release must all be missing, which leaves the eight presses.
    // They arrive in a single frame, so g_events below holds all of them.
    ASSERT_EQ(seq.size(), 8u);
    for (int i = 0; i < 8; i++) EXPECT_EQ(Index(g_events[i]), i + 2);
    EXPECT_EQ(controller_->TouchSlot(7, 99), -1);
}

TEST_F(HostInput, FingerPositionsAreWindowPixels) {
    hp_window_desc_t desc = {"touch", 640, 360, 1, 0};
    hp_window_t* window = HP_CreateWindow(&desc);
    ASSERT_NE(window, nullptr);
    // A second controller with a real window, so that fractions become pixels: 0.5 * 640 = 320 and
    // 0.25 * 360 = 90.
    AppViewController withWindow(window, &timer_);
    hp_input_delegate_t input = withWindow.MakeInputDelegate();
    HP_SetInputDelegate(&input);
    HP_SimulateFinger(HP_FINGER_DOWN, 1, 1, 0.5f, 0.25f);
    EXPECT_EQ(Pump(), (Seq{"6 k3 320,90 b510 i0"}));
    // The fixture's delegate goes back in before the window is destroyed and the local controller
    // leaves scope, so TearDown's pump does not call into either.
    HP_SetInputDelegate(&input_);
    HP_DestroyWindow(window);
}

// Event 63's texts as delivered (the payload is freed after delivery).
std::vector<std::string> g_messages;
// Copies the three texts into a string while the event is being delivered. A null pointer is
// written as "-", so a missing text differs from an empty one.
int CollectMessage(const vq_event_t* event) {
    if (event->type != VQ_EVENT_APP_MESSAGE) return 0;
    std::string line;
    for (int offset : {8, 16, 24}) {
        const char* text = (const char*)VQ_EventGetPointer(event, offset);
        line += std::string(text ? text : "-") + ";";
    }
    g_messages.push_back(line);
    return 0;
}

TEST_F(HostInput, ADroppedFileIsDeliveredWithItsPathAndPointAndFreed) {
    // Replaces the collector on the running program. Delivered() therefore returns nothing useful
    // in this test and g_messages is read instead.
    program_.OnEvent = CollectMessage;
    g_messages.clear();
    ASSERT_TRUE(HP_SimulateFileDrop("/home/dev/data/base/ui/gfx/logo.png"));
    Pump();
    ASSERT_EQ(g_messages.size(), 1u);
    const std::string& line = g_messages[0];
    EXPECT_EQ(line.rfind("FILE_DRAGGED;/home/dev/data/base/ui/gfx/logo.png;", 0), 0u) << line;
    int x = -1, y = -1;
    // Skips the five characters of ".png;" to reach the point. Just its form of two numbers is
    // checked, since the test does not choose where the drop lands.
    EXPECT_EQ(sscanf(line.c_str() + line.rfind(".png;") + 5, "%d,%d;", &x, &y), 2) << line;
    // Other messages carry static texts the dispatcher must leave alone.
    vq_event_t suspended;
    VQ_InitEvent(&suspended, VQ_EVENT_APP_MESSAGE);
    // These are string literals, and freeing them the way a dropped file's texts are freed would
    // corrupt the heap.
    VQ_EventSetPointer(&suspended, 8, "SUSPENDED");
    VQ_EventSetPointer(&suspended, 16, "static");
    VQI_PushEventToQueue(&suspended);
    Pump();
    ASSERT_EQ(g_messages.size(), 2u);
    EXPECT_EQ(g_messages[1], "SUSPENDED;static;-;");
}

TEST_F(HostInput, MouseButtonsWheelAndHover) {
    // SDL numbers the middle button 2 and the right one 3, while the engine's codes go left,
    // right, middle, so the two change places.
    struct Case {
        int sdl_button;
        int code;
    } cases[] = {{1, 510}, {3, 511}, {2, 512}, {4, 513}, {5, 514}};
    for (const Case& c : cases) {
        HP_SimulateMouseButton(c.sdl_button, 1, 30, 40);
        HP_SimulateMouseButton(c.sdl_button, 0, 30, 40);
        std::string b = " b" + std::to_string(c.code);
        // A click inside one frame: pressed in it, released in the next, so a frame sees it held.
        EXPECT_EQ(Frame(), (Seq{"6 k2 30,40" + b + " i0"})) << "a click inside one frame";
        EXPECT_NE(VQI_PeekKeyState(c.code) & VQ_KEY_STATE_DOWN, 0u);
        EXPECT_EQ(Frame(), (Seq{"5 k2 30,40" + b + " i0"})) << "its release, a frame later";
        EXPECT_EQ(VQI_PeekKeyState(c.code) & VQ_KEY_STATE_DOWN, 0u);
    }
    // A sixth button has no code, and a wheel event without movement says nothing, so neither
    // appears in the sequence below.
    HP_SimulateMouseButton(6, 1, 30, 40);
    HP_SimulateMouseWheel(0.0f, 0.0f, 1, 2);
    HP_SimulateMouseWheel(0.15f, -0.27f, 1, 2);
    HP_SimulateMouseButton(3, 1, 5, 6);
    HP_SimulateMouseMotion(8, 9);
    Seq seq = Pump();
    // The wheel came before the right button went down and carries button 0; the motion after it
    // carries 511.
    EXPECT_EQ(seq, (Seq{"4 k2 1,2 b0 i0", "6 k2 5,6 b511 i0", "2 k2 8,9 b511 i0"}));
    ASSERT_FALSE(seq.empty());
    // One notch is one unit: a list moves one line, a touch field 100 units.
    EXPECT_FLOAT_EQ(Wheel(g_events[0], 0), 0.15f);
    EXPECT_FLOAT_EQ(Wheel(g_events[0], 1), -0.27f);
    // The window loses the mouse: what it held is released.
    controller_->ReleaseMouseButtons();
    // The release is made up by the controller, so it takes the last known position, 8,9.
    EXPECT_EQ(Pump(), (Seq{"5 k2 8,9 b511 i0"}));
    EXPECT_EQ(VQI_PeekKeyState(511), 0u);
}

// The stage editor's free look reads the mouse's motion since its last call into 508 and 509.
TEST_F(HostInput, ReadMouseDeltaSumsTheMotionSinceTheLastCall) {
    // Empties whatever motion has built up before the test, so the sums below start at zero.
    EXPECT_STREQ(VQI_ExtensionHost("ReadMouseDelta", nullptr), "OK");
    // The last two arguments are the relative motion and are what gets summed: 20 + 3 = 23 and -7
    // - 2 = -9. The difference between the two positions plays no part.
    HP_SimulateMouseMotionBy(50, 60, 20, -7);
    HP_SimulateMouseMotionBy(53, 58, 3, -2);
    Frame();
    EXPECT_STREQ(VQI_ExtensionHost("ReadMouseDelta", nullptr), "OK");
    EXPECT_EQ((int32_t)VQ_GetKeyState(508), 23);
    EXPECT_EQ((int32_t)VQ_GetKeyState(509), -9);
    Frame();
    EXPECT_STREQ(VQI_ExtensionHost("ReadMouseDelta", nullptr), "OK");
    EXPECT_EQ(VQ_GetKeyState(508), 0u) << "read once";
    EXPECT_EQ(VQ_GetKeyState(509), 0u);
}

TEST_F(HostInput, MousePositionsAreMappedOnce) {
    vq_engine_state_t* state = VQI_GetEngineState();
    state->autoscale.enabled = true;
    // Doubles every coordinate once, from 320,180 to 640,360. If the mouse code and the event code
    // both applied it, the result would be 1280,720.
    state->autoscale.inverse_scale_x = state->autoscale.inverse_scale_y = 2.0f;
    HP_SimulateMouseMotion(320, 180);
    HP_SimulateMouseButton(1, 1, 320, 180);
    HP_SimulateMouseWheel(0, 1, 320, 180);
    HP_SimulateMouseButton(1, 0, 320, 180);
    // The release is missing here because the same button was pressed in this frame; the wheel
    // between them already carries the held 510.
    EXPECT_EQ(Frame(), (Seq{"2 k2 640,360 b0 i0", "6 k2 640,360 b510 i0", "4 k2 640,360 b510 i0"}));
    EXPECT_EQ(Frame(), (Seq{"5 k2 640,360 b510 i0"}));
}

// Each press and release reaches a frame of its own, in the order they came, however many come
// between two frames; other buttons' changes keep their place behind them.
TEST_F(HostInput, ButtonChangesBetweenTwoFramesReachOneFrameEach) {
    HP_SimulateMouseButton(1, 1, 10, 10);
    HP_SimulateMouseButton(1, 0, 11, 10);
    HP_SimulateMouseButton(3, 1, 12, 10);
    HP_SimulateMouseButton(1, 1, 13, 10);
    HP_SimulateMouseButton(1, 0, 14, 10);
    HP_SimulateMouseButton(3, 0, 15, 10);
    EXPECT_EQ(Frame(), (Seq{"6 k2 10,10 b510 i0"}));
    // The queue stops at the first change to a button that has already changed in this frame. The
    // left release and the right press go out together, and the next left press has to wait
    // because left was just released.
    EXPECT_EQ(Frame(), (Seq{"5 k2 11,10 b510 i0", "6 k2 12,10 b511 i0"}));
    EXPECT_EQ(Frame(), (Seq{"6 k2 13,10 b510 i0"}));
    EXPECT_EQ(Frame(), (Seq{"5 k2 14,10 b510 i0", "5 k2 15,10 b511 i0"}));
    EXPECT_EQ(Frame(), Seq{});
    EXPECT_EQ(controller_->game_controller_manager->mouse()->QueuedButtonChanges(), 0);
    // A press in one frame and its release in the next go at once.
    HP_SimulateMouseButton(1, 1, 20, 10);
    EXPECT_EQ(Frame(), (Seq{"6 k2 20,10 b510 i0"}));
    HP_SimulateMouseButton(1, 0, 21, 10);
    EXPECT_EQ(Frame(), (Seq{"5 k2 21,10 b510 i0"}));
    // The window loses the mouse: what waited is dropped with what was held.
    HP_SimulateMouseButton(1, 1, 30, 10);
    HP_SimulateMouseButton(1, 0, 31, 10);
    HP_SimulateMouseButton(1, 1, 32, 10);
    EXPECT_EQ(Frame(), (Seq{"6 k2 30,10 b510 i0"}));
    controller_->ReleaseMouseButtons();
    // The release and the second press that were waiting are dropped and one release stands in for
    // them. Its position is 32,10, the last place the mouse was seen, although the press made
    // there was thrown away.
    EXPECT_EQ(Frame(), (Seq{"5 k2 32,10 b510 i0"}));
    EXPECT_EQ(Frame(), Seq{});
}

TEST_F(HostInput, PadButtonsSticksAndTriggers) {
    int32_t pad = AttachPad();
    EXPECT_EQ(Pump(), Seq{});
    // Code 800 tells whether the pad in slot 0 is connected. Every slot has 64 codes, so slot 1
    // has its flag at 864.
    EXPECT_EQ(VQI_PeekKeyState(800), 1u);
    EXPECT_EQ(VQI_PeekKeyState(864), 0u);

    HP_SetVirtualPadButton(pad, HP_PAD_A, 1);
    EXPECT_EQ(Pump(), (Seq{"8(826)"}));
    EXPECT_EQ(Pump(), Seq{}) << "held: no more events";
    HP_SetVirtualPadButton(pad, HP_PAD_A, 0);
    HP_SetVirtualPadButton(pad, HP_PAD_START, 1);
    HP_SetVirtualPadButton(pad, HP_PAD_BACK, 1);
    // Changes made within a frame come out in a fixed order and not in the order they happened: A
    // was released first, yet its event is last.
    EXPECT_EQ(Pump(), (Seq{"8(820)", "8(821)", "9(826)"}));

    HP_SetVirtualPadAxis(pad, HP_PAD_LEFT_Y, 1.0f);  // full up
    EXPECT_EQ(Pump(), (Seq{"8(805)"}));
    // The vertical axis is turned round, so full up reads as -1.
    EXPECT_NEAR(VQ_GetKeyStateFloat(805), -1.0f, 1e-4);
    EXPECT_EQ(VQI_PeekKeyState(805), 3u);

    HP_SetVirtualPadAxis(pad, HP_PAD_LEFT_Y, 0.0f);
    // A length of exactly 0.2 still counts as rest. The value is written as 0 and not left at 0.2,
    // so a resting stick causes no drift.
    HP_SetVirtualPadAxis(pad, HP_PAD_LEFT_X, 0.2f);  // x² + y² at the dead zone's edge
    EXPECT_EQ(Pump(), (Seq{"9(805)"}));
    EXPECT_EQ(VQ_GetKeyStateFloat(804), 0.0f);
    EXPECT_EQ(VQ_GetKeyStateFloat(805), 0.0f);
    EXPECT_EQ(VQI_PeekKeyState(804), 0u);

    HP_SetVirtualPadAxis(pad, HP_PAD_RIGHT_X, 1.0f);
    HP_SetVirtualPadAxis(pad, HP_PAD_RIGHT_Y, 1.0f);
    // 6554 / 32767 is 0.20002, just over the threshold, so this trigger counts as pressed, while
    // 0.19 on the other does not.
    HP_SetVirtualPadAxis(pad, HP_PAD_LEFT_TRIGGER, 6554.0f / 32767.0f);
    HP_SetVirtualPadAxis(pad, HP_PAD_RIGHT_TRIGGER, 0.19f);
    EXPECT_EQ(Pump(), (Seq{"8(801)", "8(806)", "8(807)"}));
    // Both axes at full give a length of 1.4142. With the dead zone of 0.2 taken off and the rest
    // stretched, that is (1.4142 - 0.2) / 0.8 = 1.5178, and each axis gets 0.7071 of it, or
    // 1.0732. Values above 1 are therefore normal on a diagonal.
    EXPECT_NEAR(VQ_GetKeyStateFloat(806), 1.0732f, 1e-4);
    EXPECT_NEAR(VQ_GetKeyStateFloat(807), -1.0732f, 1e-4);
    EXPECT_NEAR(VQ_GetKeyStateFloat(801), 0.2f, 1e-4);
    EXPECT_NEAR(VQ_GetKeyStateFloat(802), 0.19f, 1e-4) << "written below the threshold too";
    EXPECT_EQ(VQI_PeekKeyState(802), 0u);
}

TEST_F(HostInput, PadSlotsSurviveDetachesAndAFifthIsIgnored) {
    int32_t first = AttachPad();
    int32_t second = AttachPad();
    Pump();
    EXPECT_TRUE(controller_->game_controller_manager->slot(0).ControllerEquals(first));
    EXPECT_TRUE(controller_->game_controller_manager->slot(1).ControllerEquals(second));
    HP_SetVirtualPadButton(first, HP_PAD_A, 1);
    HP_SetVirtualPadAxis(first, HP_PAD_LEFT_X, 1.0f);
    EXPECT_EQ(Pump(), (Seq{"8(826)", "8(804)"}));

    DetachPad(first);
    // Releases are posted for the button and the stick, since the pad can no longer send its own
    // and both would stay held.
    EXPECT_EQ(Pump(), (Seq{"9(826)", "9(804)"})) << "a pad that goes away lets go";
    EXPECT_EQ(VQ_GetKeyStateFloat(804), 0.0f);
    EXPECT_EQ(VQI_PeekKeyState(800), 0u);
    // The second pad keeps slot 1 and does not move down into the free slot 0.
    EXPECT_EQ(VQI_PeekKeyState(864), 1u);
    EXPECT_TRUE(controller_->game_controller_manager->slot(1).ControllerEquals(second));

    int32_t third = AttachPad();
    int32_t fourth = AttachPad();
    // The fifth pad attached in this test but the fourth one connected at this moment, so it still
    // finds a place, in slot 3.
    int32_t fifth_slot = AttachPad();
    Pump();
    // The free slot with the lowest number is filled first, so the third pad takes over where the
    // first one was.
    EXPECT_TRUE(controller_->game_controller_manager->slot(0).ControllerEquals(third));
    EXPECT_TRUE(controller_->game_controller_manager->slot(2).ControllerEquals(fourth));
    EXPECT_TRUE(controller_->game_controller_manager->slot(3).ControllerEquals(fifth_slot));
    int32_t fifth = AttachPad();
    Pump();
    HP_SetVirtualPadButton(fifth, HP_PAD_A, 1);
    EXPECT_EQ(Pump(), Seq{}) << "a fifth pad is ignored";
    for (int slot = 0; slot < 4; slot++) {
        EXPECT_FALSE(controller_->game_controller_manager->slot(slot).ControllerEquals(fifth));
        // The four connected pads must keep their slots when an extra one turns up.
        EXPECT_EQ(VQI_PeekKeyState(800 + 64 * slot), 1u);
    }
    EXPECT_STREQ(VQI_ExtensionHost("IPHONE_Vibration", nullptr), "OK");
}

TEST_F(HostInput, NoControllersMeansNoManager) {
    GameControllerManager::SetControllersSupported(false);
    EXPECT_EQ(GameControllerManager::Create(), nullptr);
    // SetUp created its manager with controllers switched on, so the one message comes from the
    // call above.
    EXPECT_EQ(Count("Game controllers are not supported."), 1);
    // The switch is static and would otherwise stay off after this test.
    GameControllerManager::SetControllersSupported(true);
    // Takes the manager away from the engine, so the vibration call has to cope with none. The
    // controller still holds the one made in SetUp.
    VQI_SetGameControllerManager(nullptr);
    EXPECT_STREQ(VQI_ExtensionHost("IPHONE_Vibration", nullptr), "OK") << "nothing to rumble";
}

}  // namespace
