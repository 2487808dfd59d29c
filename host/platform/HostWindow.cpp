// Window, Vulkan surface and display queries on SDL2.
#include "platform/HostPlatform.h"
#include "platform/HostXErrors.h"
#include "platform/HostError.h"
#include "platform/HostInputInternal.h"
#include "platform/HostPresenter.h"

#include <SDL.h>
#include <SDL_vulkan.h>

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

struct hp_window_t {
    SDL_Window* window;
    int has_vulkan;
    hpi_presenter_t* presenter;  // frames put into the window from a thread of their own
    int presenter_tried;         // 1 once the presenter was started or found unavailable
};

// The program draws into one window, on the main thread, which also runs the event loop: one flag.
static int g_redraw_requested;

void HPI_RequestRedraw(void) { g_redraw_requested = 1; }

int HP_TakeRedrawRequest(hp_window_t* window) {
    if (!window || !window->window || !g_redraw_requested) return 0;
    g_redraw_requested = 0;
    return 1;
}

static char g_last_error[512];
static int g_video_started;

void HPI_SetError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vsnprintf(g_last_error, sizeof(g_last_error), format, args);
    va_end(args);
}

const char* HP_GetLastError(void) { return g_last_error; }

int HP_InitVideo(void) {
    if (g_video_started) return 1;
    // Our own handlers turn SIGINT and SIGTERM into a shutdown request; SDL must not take them.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The game draws every frame itself; a screensaver-free, compositor-friendly window.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // Frames handed over as pixels go straight to the window system (a shared-memory put on X11),
    // not through one of SDL's renderers, which would copy them once more.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Before SDL: its own handler passes errors on to the one it found, and puts that one back when
    // it closes the display (where the errors of a destroyed window's last requests arrive).
    HPI_InstallXErrorHandler();
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        HPI_SetError("Cannot start the video system: %s", SDL_GetError());
        return 0;
    }
    g_video_started = 1;
    HPI_StartInput();
    return 1;
}

void HP_ShutdownVideo(void) {
    if (!g_video_started) return;
    HPI_StopInput();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    SDL_Quit();
    g_video_started = 0;
}

const char* HP_GetVideoDriverName(void) {
    const char* name = g_video_started ? SDL_GetCurrentVideoDriver() : nullptr;
    return name ? name : "";
}

hp_window_t* HP_CreateWindow(const hp_window_desc_t* desc) {
    if (!g_video_started && !HP_InitVideo()) return nullptr;
    int width = desc && desc->width > 0 ? desc->width : 1280;
    int height = desc && desc->height > 0 ? desc->height : 720;
    const char* title = desc && desc->title ? desc->title : "";
    Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI;
    if (desc && desc->hidden) flags |= SDL_WINDOW_HIDDEN;
    if (desc && desc->resizable) flags |= SDL_WINDOW_RESIZABLE;

    hp_window_t* window = new hp_window_t();
    window->window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                      flags | SDL_WINDOW_VULKAN);
    window->has_vulkan = window->window != nullptr;
    if (!window->window) {
        // No Vulkan loader on this machine: a plain window still serves a renderer without a device.
        window->window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    }
    if (!window->window) {
        HPI_SetError("Cannot create the window (%dx%d): %s", width, height, SDL_GetError());
        delete window;
        return nullptr;
    }
    HPI_WatchXWindow(window->window);
    return window;
}

void HP_DestroyWindow(hp_window_t* window) {
    if (!window) return;
    // The last put ends before the window goes.
    HPI_StopPresenter(window->presenter);
    if (window->window) SDL_DestroyWindow(window->window);
    delete window;
}

void HP_ShowWindow(hp_window_t* window) {
    if (window && window->window) SDL_ShowWindow(window->window);
}

void HP_SetWindowTitle(hp_window_t* window, const char* title) {
    if (window && window->window) SDL_SetWindowTitle(window->window, title ? title : "");
}

void HP_SetWindowSize(hp_window_t* window, int width, int height) {
    if (!window || !window->window) return;
    SDL_SetWindowSize(window->window, width > 0 ? width : 1, height > 0 ? height : 1);
}

int HP_SetWindowFullScreen(hp_window_t* window, int full_screen) {
    if (!window || !window->window) return 0;
    return SDL_SetWindowFullscreen(window->window, full_screen ? SDL_WINDOW_FULLSCREEN : 0) == 0;
}

int HP_WindowHasVulkan(const hp_window_t* window) { return window && window->has_vulkan; }

void HP_GetDrawableSize(const hp_window_t* window, int* width, int* height) {
    int w = 0, h = 0;
    if (window && window->window) {
        if (window->has_vulkan)
            SDL_Vulkan_GetDrawableSize(window->window, &w, &h);
        else
            SDL_GetWindowSize(window->window, &w, &h);
    }
    if (width) *width = w;
    if (height) *height = h;
}

int HP_GetDesktopSize(int* width, int* height) { return HP_GetWindowDesktopSize(nullptr, width, height); }

int HP_GetWindowDesktopSize(const hp_window_t* window, int* width, int* height) {
    SDL_DisplayMode mode;
    if (!g_video_started) return 0;
    int display = window && window->window ? SDL_GetWindowDisplayIndex(window->window) : 0;
    if (display < 0) display = 0;
    if (SDL_GetDesktopDisplayMode(display, &mode) != 0) return 0;
    if (width) *width = mode.w;
    if (height) *height = mode.h;
    return 1;
}

void HP_SetScreenSaverEnabled(int enabled) {
    if (!g_video_started) return;
    if (enabled)
        SDL_EnableScreenSaver();
    else
        SDL_DisableScreenSaver();
}

void HP_SetCursorVisible(int visible) {
    if (g_video_started) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

int HP_GetDisplayRefreshRate(void) {
    SDL_DisplayMode mode;
    if (!g_video_started || SDL_GetCurrentDisplayMode(0, &mode) != 0) return 0;
    return mode.refresh_rate > 0 ? mode.refresh_rate : 0;
}

int HP_GetVulkanInstanceExtensions(const hp_window_t* window, unsigned* count, const char** names) {
    if (!window || !window->has_vulkan || !count) return 0;
    if (!names) return SDL_Vulkan_GetInstanceExtensions(window->window, count, nullptr) == SDL_TRUE;
    return SDL_Vulkan_GetInstanceExtensions(window->window, count, names) == SDL_TRUE;
}

int HP_CreateVulkanSurface(const hp_window_t* window, void* vk_instance, uint64_t* surface) {
    if (!window || !window->has_vulkan || !vk_instance || !surface) {
        HPI_SetError("No Vulkan window to create a surface on");
        return 0;
    }
    VkSurfaceKHR made = 0;
    if (SDL_Vulkan_CreateSurface(window->window, (VkInstance)vk_instance, &made) != SDL_TRUE) {
        HPI_SetError("Cannot create the Vulkan surface: %s", SDL_GetError());
        return 0;
    }
    *surface = (uint64_t)made;
    return 1;
}

void HP_FinishPresent(hp_window_t* window) {
    if (window) HPI_FinishPresenter(window->presenter);
}

int HP_PresentPixels(hp_window_t* window, const void* pixels, int width, int height, int pitch) {
    if (!window || !window->window || !pixels || width <= 0 || height <= 0 || pitch < width * 4) return 0;
    if (!window->presenter_tried) {
        window->presenter = HPI_StartPresenter(window->window);
        window->presenter_tried = 1;
    }
    if (window->presenter) {
        if (HPI_PresenterPut(window->presenter, pixels, width, height, pitch)) return 1;
        // No shared image for this size: SDL's window surface from now on.
        HPI_StopPresenter(window->presenter);
        window->presenter = nullptr;
    }
    // SDL keeps the surface and makes a new one after a resize.
    SDL_Surface* surface = SDL_GetWindowSurface(window->window);
    if (!surface) {
        HPI_SetError("The window has no surface to present on: %s", SDL_GetError());
        return 0;
    }
    int w = width < surface->w ? width : surface->w;
    int h = height < surface->h ? height : surface->h;
    Uint32 format = surface->format->format;
    if (format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888) {
        // The same bytes in memory (B, G, R, then alpha or padding): rows are copied as they are.
        const uint8_t* from = (const uint8_t*)pixels;
        uint8_t* to = (uint8_t*)surface->pixels;
        for (int y = 0; y < h; y++) memcpy(to + (size_t)y * surface->pitch, from + (size_t)y * pitch, (size_t)w * 4);
    } else if (SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_ARGB8888, pixels, pitch, format, surface->pixels,
                                 surface->pitch) != 0) {
        HPI_SetError("Cannot convert the frame for the window: %s", SDL_GetError());
        return 0;
    }
    if (SDL_UpdateWindowSurface(window->window) != 0) {
        HPI_SetError("Cannot show the frame: %s", SDL_GetError());
        return 0;
    }
    return 1;
}
