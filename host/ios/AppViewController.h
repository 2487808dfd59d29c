// The root controller of the Linux host: starts the engine when its window is ready, drives one
// engine frame per tick of the host's 60 Hz timer while active, and hands orientation changes on.
#pragma once

#include <stdint.h>

#include "ios/FrameChangeQueue.h"
#include "platform/HostPlatform.h"

class GameControllerManager;

// A touch as the window system reports it: identity, position in device pixels, and its kind
// (0 a finger on the screen, 3 an indirect pointer).
struct HostTouch {
    int64_t touch_id;
    int64_t finger_id;
    float x, y;
    int type;
};

class AppViewController {
public:
    AppViewController(hp_window_t* window, hp_frame_timer_t* timer);

    // Start-up: the engine, then the frame timer. False leaves the controller without a timer,
    // so no frame ever runs.
    bool viewDidLoad();
    bool InitializeVelqo();
    void InitializeDisplayLink();
    // One timer tick: a frame when active, nothing at all otherwise.
    void RunFrame();
    void SetActive(bool active);
    bool IsActive() const { return is_active; }
    bool HasDisplayLink() const { return display_link_running; }
    // Frame rate 60 / n (0: the display's rate).
    void SetPresentInterval(int32_t interval);
    void Shutdown();

    // Orientation (codes 1, 2, 4, 8; the platform's interface orientations 1..4).
    void willRotateToInterfaceOrientation(int interfaceOrientation, double duration);
    uint32_t supportedInterfaceOrientations() const;
    int preferredInterfaceOrientationForPresentation() const;
    static uint32_t OrientationCodeFromInterface(int interfaceOrientation);

    // ---- Touches and pointer (AppViewControllerInput.cpp) ----
    void touchesBegan(const HostTouch* touches, int count);
    void touchesMoved(const HostTouch* touches, int count);
    void touchesEnded(const HostTouch* touches, int count);
    void touchesCancelled(const HostTouch* touches, int count);
    bool ShouldSendTouchBeginAndEndEvents(const HostTouch& touch) const;
    void SendTouchEventWithType(int32_t type, int slot);
    // A pointer hovering over the window (device pixels): a move of pointer 0.
    void PointerHovered(float x, float y);
    // The slot a touch holds, -1 when none (tests).
    int TouchSlot(int64_t touch_id, int64_t finger_id) const;

    // ---- Hardware keys ----
    // Once a frame, before the engine's frame: the pads, the mouse, and the key changes held back
    // from an earlier frame. A key changes at most once a frame (a press and its release between
    // two frames reach two frames, in the order they came), so the frame that sees a press sees
    // the modifiers held with it, and code that reads key states sees a tap held for one frame.
    void UpdateInput();
    // A key by its HID usage; down false is a release or a cancel. While text entry runs,
    // Backspace and Return reach it as text entry's own events, editing keys (arrows, Home, End,
    // Delete, Escape, modifiers, Control with a letter) as key events without their character,
    // and keys that type text not at all: their text arrives as text.
    void HandleKey(int usage, bool down);
    bool ReachesTextEntryAsKey(int usage) const;
    // Key changes waiting for a later frame (tests).
    int QueuedKeyChanges() const { return held_keys_.Count(); }
    void pressesBegan(int usage);
    void pressesEnded(int usage);
    static int32_t GetKeyCode(int64_t usage);
    static int32_t GetAlternativeKeyCode(int32_t code);
    static void SendKeyEventWithType(int32_t type, int32_t code);

    // ---- Game controllers and the mouse ----
    GameControllerManager* game_controller_manager = nullptr;
    // The window system's input, routed to the methods above.
    hp_input_delegate_t MakeInputDelegate();
    // The window lost the mouse: held buttons are released.
    void ReleaseMouseButtons();
    ~AppViewController();

    uint64_t frames_run = 0;

private:
    struct TouchSlotState {
        bool used;
        HostTouch touch;
    };
    TouchSlotState touches[10] = {};
    uint8_t key_down_[512] = {};      // keys whose press was posted as a key
    uint8_t key_for_text_[512] = {};  // keys text entry took; their releases go nowhere
    void HandleKeyNow(int usage, bool down);
    FrameChangeQueue<512, 128> held_keys_;

    hp_window_t* window;
    hp_frame_timer_t* timer;
    bool is_active = false;
    bool display_link_running = false;
};

// Posts the screen cut-out event; desktop windows have no cut-outs, so nothing is posted.
void VQI_ApplyInterfaceOrientation(uint32_t orientation);
