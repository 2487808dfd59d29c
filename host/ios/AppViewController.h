// The root controller of the Linux host: starts the engine when its window is ready, drives one
// engine frame per tick of the host's 60 Hz timer while active, and hands orientation changes on.
#pragma once

#include <stdint.h>

#include "platform/HostPlatform.h"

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

    uint64_t frames_run = 0;

private:
    hp_window_t* window;
    hp_frame_timer_t* timer;
    bool is_active = false;
    bool display_link_running = false;
};

// Posts the screen cut-out event; desktop windows have no cut-outs, so nothing is posted.
void VQI_ApplyInterfaceOrientation(uint32_t orientation);
