#include "ios/HostWindowAdapter.h"

static void (*g_on_present_interval)(int32_t);

static uint32_t GetInstanceExtensions(void* user, const char** names, uint32_t max) {
    hp_window_t* window = (hp_window_t*)user;
    unsigned count = 0;
    if (!HP_GetVulkanInstanceExtensions(window, &count, nullptr)) return 0;
    if (!names) return count;
    unsigned wanted = count < max ? count : max;
    const char* found[32];
    unsigned available = count < 32 ? count : 32;
    if (!HP_GetVulkanInstanceExtensions(window, &available, found)) return 0;
    for (unsigned i = 0; i < wanted && i < available; i++) names[i] = found[i];
    return count;
}

static bool CreateSurface(void* user, void* instance, uint64_t* surface) {
    return HP_CreateVulkanSurface((hp_window_t*)user, instance, surface) != 0;
}

static void GetDrawableSize(void* user, int32_t* width, int32_t* height) {
    int w = 0, h = 0;
    HP_GetDrawableSize((hp_window_t*)user, &w, &h);
    if (width) *width = w;
    if (height) *height = h;
}

static bool PresentPixels(void* user, const void* pixels, uint32_t width, uint32_t height, uint32_t pitch) {
    return HP_PresentPixels((hp_window_t*)user, pixels, (int)width, (int)height, (int)pitch) != 0;
}

static void FinishPresent(void* user) { HP_FinishPresent((hp_window_t*)user); }

static bool TakeRedrawRequest(void* user) { return HP_TakeRedrawRequest((hp_window_t*)user) != 0; }

static void SetPresentInterval(void*, int32_t interval) {
    if (g_on_present_interval) g_on_present_interval(interval);
}

void VQI_MakeHostWindow(vq_host_window_t* host, hp_window_t* window, void (*onPresentInterval)(int32_t interval)) {
    g_on_present_interval = onPresentInterval;
    host->user = window;
    host->GetInstanceExtensions = HP_WindowHasVulkan(window) ? GetInstanceExtensions : nullptr;
    host->CreateSurface = HP_WindowHasVulkan(window) ? CreateSurface : nullptr;
    host->GetDrawableSize = GetDrawableSize;
    host->SetPresentInterval = SetPresentInterval;
    // A window without a display server behind it (SDL's offscreen driver) shows nothing: it takes no
    // frames either, so a start without a display fails and says so.
    host->PresentPixels = HP_WindowHasVulkan(window) ? PresentPixels : nullptr;
    host->FinishPresent = FinishPresent;
    host->TakeRedrawRequest = TakeRedrawRequest;
}
