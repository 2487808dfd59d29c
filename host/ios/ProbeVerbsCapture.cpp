// Probe verb of frame capture: "capture PATH" asks the renderer for a copy of this frame's back
// buffer and, once the frame is finished, writes it to the host file PATH as an RGBA PNG and logs
// "Probe program: captured W x H to PATH.".
#include <png.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "core/Log.h"
#include "graphics/GraphicsContext.h"
#include "ios/ProbeScript.h"
#include "renderer_vulkan/RendererImplementationVulkan.h"

namespace {

std::string g_path;
int g_stage = 0;  // 1: requested in this frame's update; 2: this frame drawn, read at the next
bool g_hooked = false;

bool WritePng(const std::string& path, const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height) {
    FILE* file = fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png && info;
    if (ok && setjmp(png_jmpbuf(png))) ok = false;
    if (ok) {
        png_init_io(png, file);
        png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (uint32_t y = 0; y < height; ++y) png_write_row(png, (png_const_bytep)&rgba[(size_t)y * width * 4]);
        png_write_end(png, nullptr);
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    fclose(file);
    return ok;
}

void ReadBack() {
    if (g_stage == 1) {
        g_stage = 2;
        return;
    }
    if (g_stage != 2) return;
    g_stage = 0;
    RendererImplementationVulkan* renderer = dynamic_cast<RendererImplementationVulkan*>(VQG_GetRenderer());
    std::vector<uint8_t> rgba;
    uint32_t width = 0, height = 0;
    if (!renderer || !renderer->ReadCapture(&rgba, &width, &height) || !WritePng(g_path, rgba, width, height)) {
        VQ_Log(3, "Probe program: capture to %s failed.", g_path.c_str());
        return;
    }
    VQ_Log(3, "Probe program: captured %u x %u to %s.", width, height, g_path.c_str());
}

void ProbeCapture(const char* args) {
    char path[1024] = "";
    if (sscanf(args, "%1023s", path) != 1) {
        VQ_Log(3, "Probe program: capture needs PATH.");
        return;
    }
    RendererImplementationVulkan* renderer = dynamic_cast<RendererImplementationVulkan*>(VQG_GetRenderer());
    if (!renderer || !renderer->RequestCapture()) {
        VQ_Log(3, "Probe program: the renderer cannot capture frames.");
        return;
    }
    g_path = path;
    g_stage = 1;
    if (!g_hooked) VQI_AddProbeDrawHook(ReadBack);
    g_hooked = true;
}

const ProbeVerb kCapture("capture", ProbeCapture);

}  // namespace
