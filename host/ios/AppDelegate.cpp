#include "ios/AppDelegate.h"

#include "core/CoreServices.h"
#include "core/Events.h"
#include "core/runtime/Startup.h"
#include "core/vq_api.h"
#include "ios/AppViewController.h"

#include <stdio.h>
#include <string.h>

AppDelegate::AppDelegate(AppViewController* controller) : view_controller(controller) {}

bool AppDelegate::didFinishLaunching() { return true; }

static bool engine_listens() { return vq != nullptr && !VQ_IsShutdownRequested(); }

void AppDelegate::PostFocus(bool lost) {
    posted_focus = lost ? 1 : 0;
    vq_event_t event;
    memset(&event, 0, sizeof(event));
    event.type = VQ_EVENT_FOCUS;
    event.small.b[0] = lost ? 1 : 0;
    VQI_PushEventToQueue(&event);
}

void AppDelegate::applicationWillResignActive() {
    view_controller->SetActive(false);
    if (engine_listens()) PostFocus(true);
}

void AppDelegate::applicationDidEnterBackground() {
    vq_event_t event;
    memset(&event, 0, sizeof(event));
    event.type = VQ_EVENT_APP_MESSAGE;
    event.data.p[0] = (void*)"SUSPENDED";
    if (vq) VQI_PushEventToQueue(&event);
    view_controller->SetActive(false);
}

void AppDelegate::applicationWillEnterForeground() { view_controller->SetActive(true); }

void AppDelegate::applicationDidBecomeActive() {
    view_controller->SetActive(true);
    if (engine_listens()) PostFocus(false);
}

void AppDelegate::applicationDidReceiveMemoryWarning() {
    vq_event_t event;
    memset(&event, 0, sizeof(event));
    event.type = VQ_EVENT_LOW_MEMORY;
    if (vq) VQI_PushEventToQueue(&event);
}

void AppDelegate::applicationWillTerminate() {
    view_controller->Shutdown();
    VQI_Shutdown();
}

// The window system also reports focus on its own; only a change from what the program last
// heard becomes an event, so showing the window does not announce the same focus twice.
void AppDelegate::windowDidLoseFocus() {
    // Releases made outside the window never reach it: what the mouse held is let go now.
    view_controller->ReleaseMouseButtons();
    if (engine_listens() && posted_focus != 1) PostFocus(true);
}

void AppDelegate::windowDidGainFocus() {
    if (engine_listens() && posted_focus != 0) PostFocus(false);
}

void AppDelegate::StartMotionManager(int rate) {
    (void)rate;
    if (motion_started) return;
    motion_started = true;
    fprintf(stderr, "No accelerometer available.\nNo motion service available.\n");
}
