// A host window for the renderer tests, on SDL2 (the program's own one lives in host/platform).
#pragma once

#include "renderer_vulkan/HostWindow.h"

#include <SDL.h>

namespace vqtest {

class SdlTestWindow {
public:
    // Opens a resizable Vulkan window; Ok() is false when there is no display. `present_pixels`
    // fills the window's PresentPixels slot (SDL's window surface), as the game's window does.
    SdlTestWindow(int width, int height, bool present_pixels = false);
    ~SdlTestWindow();
    bool Ok() const { return window_ != nullptr; }
    bool HasDisplay() const { return has_display_; }
    const vq_host_window_t* Host() const { return &host_; }
    void Resize(int width, int height);
    void Pump();
    int PresentIntervalCalls() const { return interval_calls_; }
    int PresentPixelsCalls() const { return present_calls_; }
    SDL_Surface* Surface() const { return window_ ? SDL_GetWindowSurface(window_) : nullptr; }
    int LastPresentInterval() const { return last_interval_; }

private:
    static uint32_t GetInstanceExtensions(void* user, const char** names, uint32_t max);
    static bool CreateSurface(void* user, void* instance, uint64_t* surface);
    static void GetDrawableSize(void* user, int32_t* width, int32_t* height);
    static void SetPresentInterval(void* user, int32_t interval);
    static bool PresentPixels(void* user, const void* pixels, uint32_t width, uint32_t height, uint32_t pitch);

    SDL_Window* window_ = nullptr;
    bool has_display_ = false;
    vq_host_window_t host_ = {};
    int interval_calls_ = 0;
    int last_interval_ = -1;
    int present_calls_ = 0;
};

}  // namespace vqtest
