// The application's lifecycle on the Linux host: window-system changes become the controller's
// active flag and engine events; quitting shuts the engine down.
#pragma once

class AppViewController;

class AppDelegate {
public:
    explicit AppDelegate(AppViewController* controller);

    bool didFinishLaunching();
    // Links handed to the application by the system are declined.
    bool openURL(const char* url) { return false; }
    void applicationWillResignActive();
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();
    void applicationDidBecomeActive();
    void applicationDidReceiveMemoryWarning();
    void applicationWillTerminate();
    // A desktop window that loses or regains focus stays on screen: the engine hears of it but
    // frames go on.
    void windowDidLoseFocus();
    void windowDidGainFocus();
    // The game asks for motion sensors; this machine has none (logged once).
    void StartMotionManager(int rate);

    AppViewController* GetViewController() { return view_controller; }

private:
    void PostFocus(bool lost);

    AppViewController* view_controller;
    bool motion_started = false;
    int posted_focus = -1;  // last focus event posted: 1 lost, 0 gained, -1 none yet
};
