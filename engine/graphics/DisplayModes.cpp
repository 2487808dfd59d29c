/*
 * Collects a display's modes from the renderer, drops small ones, adds common sizes on request and
 * returns them sorted as width and height pairs. The text form takes the same list in ascending
 * order and joins it with commas in the caller's buffer. The service call uses the current
 * renderer and a buffer per thread, so callers on different threads do not overwrite each other's
 * text.
 */
#include "graphics/DisplayModes.h"

#include <stdio.h>

#include <algorithm>
#include <vector>

#include "graphics/GraphicsContext.h"
#include "renderer_vulkan/RendererImplementation.h"

int32_t GetSupportedDisplayModes(RendererImplementation* renderer, int32_t display, bool ascending, int32_t* modes,
                                 int32_t max) {
    if (!renderer || !modes) return 0;
    vq_display_mode_t found[64];
    int32_t count = renderer->GetDisplayModes(display, found, 64);
    // The returned count may exceed the array, so it is cut before the loop reads found.
    if (count > 64) count = 64;
    std::vector<vq_display_mode_t> list;
    for (int32_t i = 0; i < count; i++) {
        if (found[i].width >= 640 && found[i].height >= 480) list.push_back(found[i]);
    }
    if (renderer->UsesStandardResolutions()) {
        static const int32_t standard[29][2] = {{640, 480},   {800, 600},   {960, 600},   {1024, 576},  {1024, 600},
                                                {1024, 768},  {1152, 864},  {1280, 720},  {1280, 768},  {1280, 800},
                                                {1280, 960},  {1280, 1024}, {1360, 768},  {1366, 768},  {1400, 1050},
                                                {1440, 900},  {1600, 900},  {1600, 1024}, {1600, 1200}, {1680, 1050},
                                                {1768, 992},  {1856, 1392}, {1920, 1080}, {1920, 1200}, {1920, 1440},
                                                {2560, 1440}, {2560, 1600}, {3440, 1440}, {3840, 2160}};
        for (const auto& s : standard) {
            bool present = false;
            // Width and height must both match: 1280 x 720 does not stand in for 1280 x 800.
            for (const vq_display_mode_t& m : list) present |= m.width == s[0] && m.height == s[1];
            if (!present) list.push_back(vq_display_mode_t{s[0], s[1]});
        }
    }
    std::stable_sort(list.begin(), list.end(), [ascending](const vq_display_mode_t& a, const vq_display_mode_t& b) {
        if (a.width != b.width) return ascending ? a.width < b.width : a.width > b.width;
        return ascending ? a.height < b.height : a.height > b.height;
    });
    int32_t written = 0;
    for (const vq_display_mode_t& m : list) {
        // The limit applies after sorting, so an ascending list loses its largest modes and a
        // descending one its smallest.
        if (written >= max) break;
        modes[2 * written] = m.width;
        modes[2 * written + 1] = m.height;
        written++;
    }
    return written;
}

void FormatSupportedResolutions(RendererImplementation* renderer, int32_t display, char* buffer, uint32_t size) {
    if (!buffer || !size) return;
    buffer[0] = 0;
    // Two numbers per mode, 64 modes at most.
    int32_t modes[2 * 64];
    int32_t count = GetSupportedDisplayModes(renderer, display, true, modes, 64);
    size_t used = 0;
    for (int32_t i = 0; i < count; i++) {
        int n = snprintf(buffer + used, size - used, "%s%ux%u", i ? "," : "", (unsigned)modes[2 * i],
                         (unsigned)modes[2 * i + 1]);
        if (n < 0 || (size_t)n >= size - used) break;
        used += (size_t)n;
    }
}

const char* VQ_Graphics_GetSupportedResolutions(int32_t display) {
    static thread_local char text[2048];
    FormatSupportedResolutions(VQG_GetRenderer(), display, text, sizeof text);
    return text;
}
