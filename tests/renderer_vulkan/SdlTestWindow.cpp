/*
 * Opens an SDL window on X11 and offers it to the renderer as a table of callbacks. The
 * constructor fills the table only once a window exists. Each callback gets the object back
 * through the table's user pointer, so the object must stay at its address while a renderer uses
 * the table. Size, surface and pixel requests go to SDL, whereas the present interval is only
 * recorded for tests to read.
 */
#include "SdlTestWindow.h"

#include <SDL_vulkan.h>
#include <stdlib.h>
#include <string.h>

namespace vqtest {

SdlTestWindow::SdlTestWindow(int width, int height, bool present_pixels) {
    // An empty DISPLAY counts as none. Returning early leaves the table zeroed and the window
    // null.
    const char* display = getenv("DISPLAY");
    has_display_ = display && display[0];
    if (!has_display_) return;
    // The X11 driver only: SDL would otherwise fall back to a driver without Vulkan.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    // A busy X server may refuse a connection for a moment.
    for (int attempt = 0; attempt < 10 && !window_; attempt++) {
        // There is no wait before the first try, so ten failed tries wait 900 ms in all.
        if (attempt) SDL_Delay(100);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) continue;
        window_ = SDL_CreateWindow("tests_renderer_vulkan", 0, 0, width, height,
                                   SDL_WINDOW_VULKAN | SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
        // Balances the successful init above, so each retry starts afresh and a total failure
        // leaves nothing for the destructor to undo.
        if (!window_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    if (!window_) return;
    Pump();
    host_.user = this;
    host_.GetInstanceExtensions = &SdlTestWindow::GetInstanceExtensions;
    host_.CreateSurface = &SdlTestWindow::CreateSurface;
    host_.GetDrawableSize = &SdlTestWindow::GetDrawableSize;
    host_.SetPresentInterval = &SdlTestWindow::SetPresentInterval;
    if (present_pixels) {
        // The window system's own copy, as the game's window sets it up.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        host_.PresentPixels = &SdlTestWindow::PresentPixels;
    }
}

SdlTestWindow::~SdlTestWindow() {
    if (window_) {
        SDL_DestroyWindow(window_);
        // SDL_Quit also closes SDL's D-Bus connection, which the video subsystem opened.
        SDL_Quit();
    }
}

// Polls up to 50 times, 10 ms apart, then returns with whatever size the window has by then.
void SdlTestWindow::Resize(int width, int height) {
    SDL_SetWindowSize(window_, width, height);
    // Let the X server apply the new size before the next frame asks the surface.
    for (int i = 0; i < 50; i++) {
        Pump();
        int w = 0, h = 0;
        SDL_Vulkan_GetDrawableSize(window_, &w, &h);
        if (w == width && h == height) break;
        SDL_Delay(10);
    }
}

void SdlTestWindow::Pump() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {}
}

uint32_t SdlTestWindow::GetInstanceExtensions(void* user, const char** names, uint32_t max) {
    SdlTestWindow* self = static_cast<SdlTestWindow*>(user);
    unsigned int count = 0;
    // The first SDL call only counts. With 2 extensions and max 1 this returns 2 and writes no
    // names.
    if (!SDL_Vulkan_GetInstanceExtensions(self->window_, &count, nullptr) || count > max)
        return count > max ? count : 0;
    if (!SDL_Vulkan_GetInstanceExtensions(self->window_, &count, names)) return 0;
    return count;
}

bool SdlTestWindow::CreateSurface(void* user, void* instance, uint64_t* surface) {
    SdlTestWindow* self = static_cast<SdlTestWindow*>(user);
    VkSurfaceKHR created = 0;
    if (!SDL_Vulkan_CreateSurface(self->window_, static_cast<VkInstance>(instance), &created)) return false;
    // The handle is a pointer on 64-bit builds and a 64-bit integer on others; copying its bytes
    // works for both.
    memcpy(surface, &created, sizeof(created));
    return true;
}

void SdlTestWindow::GetDrawableSize(void* user, int32_t* width, int32_t* height) {
    SdlTestWindow* self = static_cast<SdlTestWindow*>(user);
    int w = 0, h = 0;
    SDL_Vulkan_GetDrawableSize(self->window_, &w, &h);
    *width = w;
    *height = h;
}

void SdlTestWindow::SetPresentInterval(void* user, int32_t interval) {
    SdlTestWindow* self = static_cast<SdlTestWindow*>(user);
    self->interval_calls_++;
    self->last_interval_ = interval;
}

bool SdlTestWindow::PresentPixels(void* user, const void* pixels, uint32_t width, uint32_t height, uint32_t pitch) {
    SdlTestWindow* self = static_cast<SdlTestWindow*>(user);
    // Fetched on each call because a resize invalidates the earlier surface.
    SDL_Surface* surface = SDL_GetWindowSurface(self->window_);
    if (!surface) return false;
    // Clipped to the smaller of frame and surface, so neither is read or written past its edge.
    int w = static_cast<int>(width) < surface->w ? static_cast<int>(width) : surface->w;
    int h = static_cast<int>(height) < surface->h ? static_cast<int>(height) : surface->h;
    if (SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_ARGB8888, pixels, static_cast<int>(pitch), surface->format->format,
                          surface->pixels, surface->pitch) != 0)
        return false;
    // Counts frames whose pixels were converted, even if the update after it fails.
    self->present_calls_++;
    return SDL_UpdateWindowSurface(self->window_) == 0;
}

}  // namespace vqtest
