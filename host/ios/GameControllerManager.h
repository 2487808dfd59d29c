// Game pads and the mouse: up to four pads in fixed slots, read once a frame into the engine's
// key states and analogue values (slot n at codes 800 + 64n ..), and the mouse's buttons and
// wheel as pointer events of pointer 0.
#pragma once

#include <stdint.h>

#include "ios/FrameChangeQueue.h"

// One pad slot: the window system's pad id, or none.
class GameController {
public:
    bool has_controller() const { return pad_ >= 0; }
    bool ControllerEquals(int32_t pad) const { return pad_ >= 0 && pad_ == pad; }
    // Stores the pad (-1 empties the slot) and gives it the slot's player index.
    void SetController(int32_t pad, unsigned index);
    int32_t pad() const { return pad_; }

private:
    int32_t pad_ = -1;
};

class GameMouse {
public:
    // A window-system button (1 left, 2 middle, 3 right, 4 and 5 extra) at a window position.
    void OnButton(int button, bool pressed, float x, float y);
    // Remembers where the pointer is (window pixels) for releases that come without a position.
    void OnMoved(float x, float y);
    // Precise wheel movement as the window system reports it (one notch is 1); (0, 0) sends nothing.
    void OnWheel(float dx, float dy, float x, float y);
    // Once a frame, after the window system's events and before the engine's frame: the button
    // changes held back from an earlier frame go now (FrameChangeQueue: a button changes at most
    // once a frame, so a quick click reaches one frame as a press and the next as a release).
    void Update();
    // The mouse is gone (or the window lost it): every held button is released.
    void ReleaseAll();

    void SendButtonEventWithKey(unsigned code, bool pressed, float x, float y);
    void SendScrollWheelEventWithX(float dx, float dy, float x, float y);
    // Changes waiting for a later frame (tests).
    int QueuedButtonChanges() const { return held_.Count(); }

private:
    bool button_states_[8] = {};
    FrameChangeQueue<8, 64> held_;
    float x_ = 0.0f, y_ = 0.0f;
};

class GameControllerManager {
public:
    // A new manager, or null (with the warning "Game controllers are not supported.") when the
    // host runs without controllers.
    static GameControllerManager* Create();
    static bool AreControllersSupported();
    static void SetControllersSupported(bool supported);

    // Per frame, before the engine's frame: presence of every slot, the pads, the mouse.
    void Update();
    bool IsMouseAvailable() const { return true; }  // a desktop always has one
    GameMouse* mouse() { return &mouse_; }

    // A pad appeared: the first empty slot takes it (1); a fifth pad is ignored (0).
    int ControllerDidConnect(int32_t pad);
    // The pad's slot empties and what it held is released; other slots keep their pads.
    void ControllerDidDisconnect(int32_t pad);
    void ReadControllerInputWithIndex(int slot);
    // Rumbles the pad in slot 0; false when there is none or it cannot.
    bool Vibrate(int milliseconds);

    const GameController& slot(int index) const { return controllers_[index]; }

private:
    void ReleaseSlot(int slot);

    GameController controllers_[4];
    GameMouse mouse_;
};

// The application's manager (null without one); "IPHONE_Vibration" rumbles its first pad.
void VQI_SetGameControllerManager(GameControllerManager* manager);
GameControllerManager* VQI_GetGameControllerManager();
void VQI_Vibrate();
