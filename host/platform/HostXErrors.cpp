// X protocol errors. Xlib's default handler ends the process on any error; a window that another
// X client destroys (xdotool windowclose, a window manager's kill) then takes the game down
// without its shutdown. Errors on our own windows become a quit request instead; others are
// reported once and ignored.
#include "platform/HostXErrors.h"

#include "platform/HostPlatform.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <stdio.h>
#include <string.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace {

std::atomic<int> g_window_lost{0};
std::atomic<int> g_lost_error{0};
std::atomic<unsigned long> g_lost_resource{0};
std::atomic<int> g_other_reported{0};
std::mutex g_windows_mutex;
std::vector<unsigned long> g_windows;

bool IsOurWindow(unsigned long id) {
    std::lock_guard<std::mutex> lock(g_windows_mutex);
    for (unsigned long w : g_windows)
        if (w == id) return true;
    return false;
}

int OnXError(Display*, XErrorEvent* error) {
    if (IsOurWindow(error->resourceid)) {
        if (!g_window_lost.exchange(1)) {
            g_lost_error = error->error_code;
            g_lost_resource = error->resourceid;
        }
    } else if (!g_other_reported.exchange(1)) {
        fprintf(stderr, "kvorn: X error %d (request %d.%d) on resource 0x%lx ignored.\n", (int)error->error_code,
                (int)error->request_code, (int)error->minor_code, error->resourceid);
    }
    return 0;
}

}  // namespace

void HPI_InstallXErrorHandler(void) { XSetErrorHandler(OnXError); }

void HPI_WatchXWindow(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    std::lock_guard<std::mutex> lock(g_windows_mutex);
    g_windows.push_back((unsigned long)info.info.x11.window);
}

int HP_WindowLost(void) { return g_window_lost.load(); }

int HPI_TakeWindowLostReport(int* error_code, unsigned long* resource) {
    static std::atomic<int> told{0};
    if (!g_window_lost.load() || told.exchange(1)) return 0;
    *error_code = g_lost_error.load();
    *resource = g_lost_resource.load();
    return 1;
}
