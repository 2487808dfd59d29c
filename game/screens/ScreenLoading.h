#pragma once
// The loading screens. ScreenLoadingBase holds the start-up handshake that every loading screen
// shares: nothing happens before all screens are preloaded; then the optional partner service
// is asked ("Trevask_IsReady"), the player confirms where account management wants it (gamepad
// pairing, the "Start" prompt), the profiles are logged in and the screen's share of the loading
// counter is given back. ScreenLoading ("Loading", the first screen the player sees) adds the
// "Loader" work that builds the game and preloads every screen, the hand-over to the timeline's
// "StartMenu" event and the play start (StartPlay) that the main menu's "Play" runs too.
// Main thread, except the loader work.
#include "ui/Screen.h"

class ScreenLoadingBase : public Screen {
public:
    // Registers the screen under its name.
    explicit ScreenLoadingBase(const char* name);

    bool OnLoad() override;
    void OnUpdate(float dt) override;
    void OnEntered() override;
    bool OnClick(UIComp* component, int) override;
    bool OnInput(const vq_event_t* event) override;

    // The handshake's state, in this order.
    float elapsed = 0;  // seconds since entered; stays 0 while the partner service is not ready
    bool profiles_ready = false;
    bool start_confirmed = false;
    bool stop_at_loading_screen = false;  // "STOP_AT_LOADING_SCREEN" when the UI was loaded
    bool wait_for_start_press = false;    // once set, stays set
    bool gamepad_paired = false;
    bool holds_busy_count = false;  // this screen raised LoadingBusyCount and lowers it once
};

class ScreenLoading : public ScreenLoadingBase {
public:
    ScreenLoading();
    ~ScreenLoading() override;

    bool OnLoad() override;
    void OnDraw(float) override;
    void OnUpdate(float dt) override;
    void OnEnter() override;
    bool OnClick(UIComp* component, int) override;
    bool OnInput(const vq_event_t* event) override;
    bool OnScreenMessage(Screen* sender, const char* key, const char* value) override;

    // The play start: the tutorial mission the first time, the metagame afterwards. The sender
    // is the screen sending "MissionStart" (this screen, or the main menu).
    static void StartPlay(Screen* sender);
    // The single-player set-up both play starts share: the game's timeline, no mod level, the
    // game's listener, one player in game mode 0 with the default devices.
    static void PrepareSinglePlayerGame();

    // The "Loader" work as it runs on its thread: builds the game, then preloads one screen at a
    // time until all are preloaded or the program shuts down.
    void RunLoaderThread();
    // True from the loader thread's start until its last step (shutdown asks).
    static bool IsLoaderRunning();
    // The one "Loading" screen made by RegisterGameScreens, or null.
    static ScreenLoading* Get();

    bool loader_started = false;
    bool start_menu_reached = false;
    bool splash_hidden = false;
    bool autoplay = false;

private:
    void StartLoader();
    void HandOver();
    bool inline_loading_ = false;  // "NO_MULTITHREADED_LOADING": the preload runs a screen a frame
};
