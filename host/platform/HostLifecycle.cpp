// Window-system events and quit signals, turned into the application's lifecycle.
#include "platform/HostError.h"
#include "platform/HostInputInternal.h"
#include "platform/HostPlatform.h"

#include <SDL.h>
#include <SDL_vulkan.h>

#include "platform/HostXErrors.h"

#include <execinfo.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static volatile sig_atomic_t g_quit_signal;
static unsigned g_quit_grace_seconds = 20;
static pthread_t g_quit_main_thread;
static volatile sig_atomic_t g_quit_forwarded;

// Only async-signal-safe calls from here on: write, backtrace_symbols_fd (backtrace is loaded at
// install), pthread_kill, nanosleep, _exit.
static void say(const char* text) {
    ssize_t written = write(STDERR_FILENO, text, strlen(text));
    (void)written;
}

static void print_stack(const char* whose) {
    void* frames[64];
    say(whose);
    backtrace_symbols_fd(frames, backtrace(frames, 64), STDERR_FILENO);
}

// A shutdown that has not ended in time ends here, saying where the threads stood: a game that
// ignores SIGTERM would otherwise hang until something kills it, and nobody learns why.
static void end_now(const char* why) {
    say(why);
    if (!pthread_equal(pthread_self(), g_quit_main_thread)) {
        print_stack("kvorn: the thread that took the signal:\n");
        // The main thread prints its own stack and ends the process; this one ends it should the
        // main thread not answer.
        g_quit_forwarded = 1;
        pthread_kill(g_quit_main_thread, SIGALRM);
        struct timespec wait = {1, 0};
        nanosleep(&wait, nullptr);
    } else {
        print_stack("kvorn: the main thread:\n");
    }
    _exit(1);
}

static void on_quit_alarm(int) {
    // The alarm forwarded to the main thread by another thread's end_now: only its stack is left.
    if (!g_quit_forwarded) end_now("kvorn: the shutdown did not finish in time after the quit signal; ending now\n");
    print_stack("kvorn: the main thread:\n");
    _exit(1);
}

static void on_quit_signal(int signal_number) {
    if (g_quit_signal != 0) end_now("kvorn: a second quit signal; ending now\n");
    g_quit_signal = signal_number;
    if (g_quit_grace_seconds > 0) alarm(g_quit_grace_seconds);
}

void HP_SetQuitGraceSeconds(unsigned seconds) { g_quit_grace_seconds = seconds; }

void HP_InstallQuitSignalHandlers(void) {
    g_quit_main_thread = pthread_self();
    // The first backtrace loads its unwinder (which allocates): never first inside a handler.
    void* frame[1];
    (void)backtrace(frame, 1);
    struct sigaction action;
    memset(&action, 0, sizeof(action));
    action.sa_handler = on_quit_signal;
    sigemptyset(&action.sa_mask);
    // Restart interrupted system calls: the main loop notices the flag on its next pump.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    action.sa_handler = on_quit_alarm;
    sigaction(SIGALRM, &action, nullptr);
}

int HP_QuitSignalReceived(void) { return (int)g_quit_signal; }

void HP_ClearQuitSignal(void) {
    alarm(0);
    g_quit_signal = 0;
}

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
                // The window system may have dropped what the window showed: the next frame is
                // presented even if its picture is the same.
                if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SHOWN ||
                    event.window.event == SDL_WINDOWEVENT_RESTORED ||
                    event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                    HPI_RequestRedraw();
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
        case HP_SIMULATE_EXPOSED:
            event.window.event = SDL_WINDOWEVENT_EXPOSED;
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
