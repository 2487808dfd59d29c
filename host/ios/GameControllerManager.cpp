/*
 * Turns pad and mouse input into the engine's key states and pointer events. Connect and
 * disconnect calls assign pads to four slots, and Update polls the occupied ones each frame,
 * writing their values at the slot's own codes. Mouse changes arrive between frames and are sent
 * at once or held in a queue that Update drains. Update therefore has to run after the window
 * system's events and before the engine's frame.
 */
#include "ios/GameControllerManager.h"

#include "core/Events.h"
#include "core/InputState.h"
#include "core/Log.h"
#include "platform/HostPlatform.h"

#include <math.h>
#include <string.h>

namespace {

// A slot's codes are the slot 0 codes plus 64 per slot: button a is 826 in slot 0 and 826 + 2 * 64
// = 954 in slot 2. The base code itself holds the slot's presence.
constexpr int kPadBase = 800;
constexpr int kPadStride = 64;
constexpr int kMouseButton0 = 510;

bool g_supported = true;
GameControllerManager* g_manager;

// Pads report numbers; a broken one could report anything.
float Clean(float value, float low) {
    // Only NaN differs from itself. It would pass both range comparisons below, so it is turned
    // into rest here.
    if (!(value == value)) return 0.0f;
    return value < low ? low : value > 1.0f ? 1.0f : value;
}

void ReadTrigger(int code, float value) {
    VQ_SetKeyStateFloat(code, value);
    // The analogue value goes through unchanged; only the button state has a threshold.
    VQI_SetButtonState(code, value >= 0.2f);
}

// The dead zone, rescaled so its edge is 0; y is inverted, so up is negative.
void ReadStick(int x_code, int y_code, float x, float y) {
    const float m2 = x * x + y * y;
    // Compares squares, 0.04 being 0.2 * 0.2. The early return also keeps m above zero for the
    // division below.
    if (m2 < 0.04f) {
        VQ_SetKeyStateFloat(x_code, 0.0f);
        VQ_SetKeyStateFloat(y_code, 0.0f);
        VQI_SetButtonState(x_code, 0);
        VQI_SetButtonState(y_code, 0);
        return;
    }
    const float m = sqrtf(m2);
    // Scales both axes by one factor, so the stick's direction is kept. For x = 0.6, y = 0: m =
    // 0.6, s = 0.4 / 0.48 and ax = 0.5, which counts as pressed below. The 0.4 threshold applies
    // after rescaling, so a straight push has to reach 0.52.
    const float s = (m - 0.2f) / (0.8f * m);
    const float ax = s * x, ay = s * -y;
    VQ_SetKeyStateFloat(x_code, ax);
    VQ_SetKeyStateFloat(y_code, ay);
    VQI_SetButtonState(x_code, fabsf(ax) >= 0.4f);
    VQI_SetButtonState(y_code, fabsf(ay) >= 0.4f);
}

void SendMouseEvent(int type, int button, float wheel_x, float wheel_y, float x, float y) {
    vq_event_t event;
    VQ_InitEvent(&event, type);
    event.small.i = 2;  // mouse
    const int16_t code = (int16_t)button;
    // The button code and wheel amounts are copied to fixed byte offsets in the event, so these
    // writes depend on the layout of vq_event_t and must change with it.
    memcpy((uint8_t*)&event + 32, &code, sizeof code);
    memcpy((uint8_t*)&event + 24, &wheel_x, sizeof wheel_x);
    memcpy((uint8_t*)&event + 28, &wheel_y, sizeof wheel_y);
    VQI_SendPointerEvent(&event, x, y);
}

}  // namespace

void GameController::SetController(int32_t pad, unsigned index) {
    // Every negative id becomes -1, the empty mark; only a real pad is told its player index.
    pad_ = pad < 0 ? -1 : pad;
    if (pad_ >= 0) HP_SetPadPlayerIndex(pad_, (int)index);
}

void GameMouse::SendButtonEventWithKey(unsigned code, bool pressed, float x, float y) {
    if (code < kMouseButton0 || code > kMouseButton0 + 7) return;
    bool& state = button_states_[code - kMouseButton0];
    // Repeated presses, and releases of a button that was never sent as down, stop here, so downs
    // and ups strictly alternate for each button.
    if (state == pressed) return;
    // The window position goes as it is: VQI_SendPointerEvent maps it into program pixels once.
    SendMouseEvent(pressed ? VQ_EVENT_POINTER_DOWN : VQ_EVENT_POINTER_UP, (int)code, 0.0f, 0.0f, x, y);
    state = pressed;
}

void GameMouse::OnButton(int button, bool pressed, float x, float y) {
    // The engine's order differs from the window system's: middle (2) maps to 512 and right (3) to
    // 511.
    static const unsigned codes[] = {510, 512, 511, 513, 514};  // SDL's 1 left, 2 middle, 3 right, 4, 5
    x_ = x, y_ = y;
    if (button < 1 || button > 5) return;
    // For a quick click the press goes out now and the release is held. The Update before this
    // frame skips it, as it arrived in the same frame, and the following Update sends it.
    if (held_.Hold((int)(codes[button - 1] - kMouseButton0), pressed, x, y)) return;
    SendButtonEventWithKey(codes[button - 1], pressed, x, y);
}

void GameMouse::Update() {
    held_.NextFrame([this](int slot, bool down, float x, float y) {
        SendButtonEventWithKey(kMouseButton0 + (unsigned)slot, down, x, y);
    });
}

void GameMouse::OnMoved(float x, float y) { x_ = x, y_ = y; }

void GameMouse::OnWheel(float dx, float dy, float x, float y) {
    x_ = x, y_ = y;
    // One notch is one unit on Linux, as the lists and fields expect (one line, 100 units).
    SendScrollWheelEventWithX(dx, dy, x, y);
}

void GameMouse::SendScrollWheelEventWithX(float dx, float dy, float x, float y) {
    // NaN in either direction drops the whole movement.
    if (!(dx == dx) || !(dy == dy)) return;
    if (dx == 0.0f && dy == 0.0f) return;
    SendMouseEvent(VQ_EVENT_WHEEL, 0, dx, dy, x, y);
}

void GameMouse::ReleaseAll() {
    // Must come before the releases: a waiting press would otherwise go out in a later Update and
    // leave the button down. Dropping a waiting release loses nothing, because its button is still
    // marked down and the loop releases it.
    held_.Clear();  // what waited is over too
    for (unsigned i = 0; i < 8; i++) {
        if (button_states_[i]) SendButtonEventWithKey(kMouseButton0 + i, false, x_, y_);
    }
}

bool GameControllerManager::AreControllersSupported() { return g_supported; }

void GameControllerManager::SetControllersSupported(bool supported) { g_supported = supported; }

// The caller owns the result and has to register it with VQI_SetGameControllerManager before
// VQI_Vibrate can reach it.
GameControllerManager* GameControllerManager::Create() {
    if (!AreControllersSupported()) {
        VQ_Log(1, "Game controllers are not supported.");
        return nullptr;
    }
    VQ_Log(0, "Game controllers are supported.");
    // Pads connected before start arrive as the window system's first connect events.
    return new GameControllerManager();
}

int GameControllerManager::ControllerDidConnect(int32_t pad) {
    if (pad < 0) return 0;
    // Known pads are looked for in all slots first, so a repeated connect does not take a second
    // slot even when a lower one is empty.
    for (unsigned i = 0; i < 4; i++) {
        if (controllers_[i].ControllerEquals(pad)) return 1;
    }
    for (unsigned i = 0; i < 4; i++) {
        if (!controllers_[i].has_controller()) {
            controllers_[i].SetController(pad, i);
            return 1;
        }
    }
    return 0;
}

void GameControllerManager::ControllerDidDisconnect(int32_t pad) {
    for (int i = 0; i < 4; i++) {
        if (controllers_[i].ControllerEquals(pad)) {
            ReleaseSlot(i);
            controllers_[i].SetController(-1, 0);
            return;
        }
    }
}

void GameControllerManager::ReleaseSlot(int slot) {
    const int b = kPadStride * slot;
    // A pad that goes away lets go of everything it held, with key-ups for what was down.
    static const int digital[] = {810, 813, 811, 812, 820, 821, 822, 823, 824, 825, 826, 827, 828, 829};
    // These two lists have to cover every code ReadControllerInputWithIndex writes; a code missing
    // here would stay pressed after the pad is gone, since empty slots are not polled.
    for (int code : digital) VQI_SetButtonState(code + b, 0);
    static const int analogue[] = {801, 802, 804, 805, 806, 807};
    for (int code : analogue) {
        VQ_SetKeyStateFloat(code + b, 0.0f);
        VQI_SetButtonState(code + b, 0);
    }
    VQ_SetKeyState(kPadBase + b, 0);
}

void GameControllerManager::Update() {
    for (int i = 0; i < 4; i++) {
        // Written every frame for all four slots, so an empty slot reads as absent.
        VQ_SetKeyState(kPadBase + kPadStride * i, controllers_[i].has_controller() ? 1u : 0u);
        if (controllers_[i].has_controller()) ReadControllerInputWithIndex(i);
    }
    mouse_.Update();
}

void GameControllerManager::ReadControllerInputWithIndex(int slot) {
    if (slot < 0 || slot > 3 || !controllers_[slot].has_controller()) return;
    hp_pad_state_t pad;
    // When the read fails, the slot's codes keep the values of the last good frame.
    if (!HP_ReadPad(controllers_[slot].pad(), &pad)) return;
    const int b = kPadStride * slot;
    const struct {
        int code;
        uint8_t pressed;
    } buttons[] = {{810, pad.dpad_up},
                   {813, pad.dpad_right},
                   {811, pad.dpad_down},
                   {812, pad.dpad_left},
                   {820, pad.start},
                   {821, pad.back},
                   {822, pad.left_stick},
                   {823, pad.right_stick},
                   {824, pad.left_shoulder},
                   {825, pad.right_shoulder},
                   {826, pad.a},
                   {827, pad.b},
                   {828, pad.x},
                   {829, pad.y}};
    for (const auto& button : buttons) VQI_SetButtonState(button.code + b, button.pressed != 0);
    // Triggers are limited to 0..1 and sticks to -1..1 before any arithmetic, so ReadStick never
    // sees NaN.
    ReadTrigger(801 + b, Clean(pad.left_trigger, 0.0f));
    ReadTrigger(802 + b, Clean(pad.right_trigger, 0.0f));
    ReadStick(804 + b, 805 + b, Clean(pad.left_x, -1.0f), Clean(pad.left_y, -1.0f));
    ReadStick(806 + b, 807 + b, Clean(pad.right_x, -1.0f), Clean(pad.right_y, -1.0f));
}

bool GameControllerManager::Vibrate(int milliseconds) {
    return controllers_[0].has_controller() && HP_RumblePad(controllers_[0].pad(), milliseconds);
}

// Stores the pointer without taking ownership; set null before deleting the manager, or
// VQI_Vibrate would use a dead object.
void VQI_SetGameControllerManager(GameControllerManager* manager) { g_manager = manager; }

GameControllerManager* VQI_GetGameControllerManager() { return g_manager; }

void VQI_Vibrate() {
    if (g_manager) g_manager->Vibrate(200);
}
