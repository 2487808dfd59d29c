// Window-system events and quit signals, turned into the application's lifecycle.
#include "platform/HostInputInternal.h"
#include "platform/HostPlatform.h"

#include <SDL.h>
#include <SDL_vulkan.h>

#include "platform/HostXErrors.h"

#include <signal.h>
#include <stdio.h>
#include <string.h>

static volatile sig_atomic_t g_quit_signal;

static void on_quit_signal(int signal_number) { g_quit_signal = signal_number; }

void HP_InstallQuitSignalHandlers(void) {
    struct sigaction action;
    memset(&action, 0, sizeof(action));
    action.sa_handler = on_quit_signal;
    sigemptyset(&action.sa_mask);
    // Restart interrupted system calls: the main loop notices the flag on its next pump.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int HP_QuitSignalReceived(void) { return (int)g_quit_signal; }

void HP_ClearQuitSignal(void) { g_quit_signal = 0; }

#define HP_CALL(member, ...)                                             \
    do {                                                                 \
        if (delegate && delegate->member) delegate->member(__VA_ARGS__); \
    } while (0)

int HP_PumpEvents(const hp_app_delegate_t* delegate) {
    void* user = delegate ? delegate->user : nullptr;
    int handled = 0;
    int quit = 0, close = 0;
    SDL_Event event;
    // Nothing called from the loop stops SDL, so one look at its state serves the whole drain.
    const bool events_started = SDL_WasInit(SDL_INIT_EVENTS) != 0;
    while (events_started && SDL_PollEvent(&event)) {
        handled++;
        switch (event.type) {
            case SDL_QUIT:
                close = 1;
                break;
            case SDL_APP_LOWMEMORY:
                HP_CALL(low_memory, user);
                break;
            case SDL_APP_DIDENTERBACKGROUND:
                HP_CALL(entered_background, user);
                break;
            case SDL_APP_WILLENTERFOREGROUND:
                HP_CALL(entered_foreground, user);
                break;
            case SDL_WINDOWEVENT:
                switch (event.window.event) {
                    case SDL_WINDOWEVENT_CLOSE:
                        close = 1;
                        break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        HP_CALL(focus_lost, user);
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        HP_CALL(focus_gained, user);
                        break;
                    case SDL_WINDOWEVENT_MINIMIZED:
                    case SDL_WINDOWEVENT_HIDDEN:
                        HP_CALL(entered_background, user);
                        break;
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_SHOWN:
                        HP_CALL(entered_foreground, user);
                        break;
                    case SDL_WINDOWEVENT_SIZE_CHANGED: {
                        int width = event.window.data1, height = event.window.data2;
                        SDL_Window* window = SDL_GetWindowFromID(event.window.windowID);
                        if (window && (SDL_GetWindowFlags(window) & SDL_WINDOW_VULKAN)) {
                            SDL_Vulkan_GetDrawableSize(window, &width, &height);
                        }
                        HP_CALL(drawable_resized, user, width, height);
                        break;
                    }
                    default:
                        break;
                }
                break;
            default:
                HPI_HandleInputEvent(&event);
                break;
        }
    }
    if (g_quit_signal) quit = 1;
    int error_code = 0;
    unsigned long resource = 0;
    if (HPI_TakeWindowLostReport(&error_code, &resource))
        fprintf(stderr, "kvorn: the window is gone (X error %d on 0x%lx); shutting down.\n", error_code, resource);
    if (HP_WindowLost()) quit = 1;
    if (close && !quit) quit = !(delegate && delegate->close_requested && delegate->close_requested(user));
    if (quit) HP_CALL(quit_requested, user);
    return handled;
}

int HP_PeekQuitRequest(void) {
    if (g_quit_signal || HP_WindowLost()) return 1;
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return 0;
    SDL_PumpEvents();
    if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0) return 1;
    SDL_Event events[64];
    int count = SDL_PeepEvents(events, 64, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
    for (int i = 0; i < count; ++i)
        if (events[i].window.event == SDL_WINDOWEVENT_CLOSE) return 1;
    return 0;
}

int HP_SimulateWindowEvent(int kind, int data1, int data2) {
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return 0;
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_WINDOWEVENT;
    event.window.data1 = data1;
    event.window.data2 = data2;
    switch (kind) {
        case HP_SIMULATE_FOCUS_LOST:
            event.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
            break;
        case HP_SIMULATE_FOCUS_GAINED:
            event.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
            break;
        case HP_SIMULATE_MINIMIZED:
            event.window.event = SDL_WINDOWEVENT_MINIMIZED;
            break;
        case HP_SIMULATE_RESTORED:
            event.window.event = SDL_WINDOWEVENT_RESTORED;
            break;
        case HP_SIMULATE_CLOSE:
            event.window.event = SDL_WINDOWEVENT_CLOSE;
            break;
        case HP_SIMULATE_RESIZED:
            event.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
            break;
        case HP_SIMULATE_LOW_MEMORY:
            event.type = SDL_APP_LOWMEMORY;
            break;
        case HP_SIMULATE_QUIT:
            event.type = SDL_QUIT;
            break;
        default:
            return 0;
    }
    return SDL_PushEvent(&event) == 1;
}
