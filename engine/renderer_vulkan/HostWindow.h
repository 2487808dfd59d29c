// The window the renderer draws into, as the host layer offers it.
// host/platform implements this on SDL2; the renderer never sees the window system itself.
// Vulkan handles cross as opaque values so that neither side needs the other's headers.
#pragma once

#include <stdint.h>

struct vq_host_window_t {
    void* user;  // handed back to every call

    // Instance extensions the window system needs (for example VK_KHR_surface and
    // VK_KHR_xlib_surface). Writes at most `max` names (static strings) and returns how many
    // exist; 0 on failure.
    uint32_t (*GetInstanceExtensions)(void* user, const char** names, uint32_t max);

    // Creates a surface for `instance` (a VkInstance). On success stores the VkSurfaceKHR in
    // *surface and returns true. The renderer destroys the surface itself.
    bool (*CreateSurface)(void* user, void* instance, uint64_t* surface);

    // Current drawable size in pixels (may differ from the window size on scaled displays).
    void (*GetDrawableSize)(void* user, int32_t* width, int32_t* height);

    // Paces the host's frame timer: 60 / interval frames per second, 0 = as fast as possible.
    // May be null.
    void (*SetPresentInterval)(void* user, int32_t interval);

    // Hands a finished frame to the window: `pixels` are width x height B8G8R8A8 pixels, top row
    // first, `pitch` bytes a row. The window may read them after the call returns (from a thread of
    // its own) when FinishPresent is set: the caller then keeps them unchanged until the next call
    // or FinishPresent returns; without FinishPresent they are read during the call only. False
    // when the window cannot take them. May be null; when set, a CPU device draws offscreen and
    // presents through this instead of a swapchain (the window system's shared-memory copy is far
    // cheaper than the device's own present on a software device).
    bool (*PresentPixels)(void* user, const void* pixels, uint32_t width, uint32_t height, uint32_t pitch);

    // Waits until the window no longer reads the pixels of the last PresentPixels call. May be null.
    void (*FinishPresent)(void* user);

    // True once after the window lost what it showed (exposed, shown again): the renderer must
    // present a frame even if nothing in it changed. May be null.
    bool (*TakeRedrawRequest)(void* user);
};
