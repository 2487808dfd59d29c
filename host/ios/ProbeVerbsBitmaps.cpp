// Probe verbs of bitmaps: "bitmap NAME X Y" gets the bitmap and draws it at (X, Y) in every
// following frame, 1:1; after its first draw the window rectangle it covers is logged.
#include <stdio.h>
#include <string.h>

#include <string>

#include "core/Log.h"
#include "core/vq_api.h"
#include "renderer_vulkan/RendererRecords.h"
#include "ios/ProbeScript.h"

namespace {

vq_bitmap_t* g_bitmap = nullptr;
float g_x = 0, g_y = 0;
bool g_logged = false;

void DrawBitmap() {
    if (!g_bitmap || !vq || !vq->graphics) return;
    vq->graphics->DrawBitmap(g_bitmap, &g_x, &g_y);
    if (g_logged) return;
    g_logged = true;
    // Window position of the bitmap's corners through the frame's screen transform.
    const float* m = vq->graphics->GetWorldTransform();
    float left = m[0] * g_x + m[1] * g_y + m[3], top = m[4] * g_x + m[5] * g_y + m[7];
    float right = m[0] * (g_x + g_bitmap->width) + m[1] * (g_y + g_bitmap->height) + m[3];
    float bottom = m[4] * (g_x + g_bitmap->width) + m[5] * (g_y + g_bitmap->height) + m[7];
    VQ_Log(3, "Probe program: bitmap drawn at window (%d, %d)-(%d, %d).", (int)left, (int)top, (int)right, (int)bottom);
}

void ProbeBitmap(const char* args) {
    char name[256] = "";
    float x = 0, y = 0;
    if (sscanf(args, "%255s %f %f", name, &x, &y) != 3 || !vq || !vq->graphics) {
        VQ_Log(3, "Probe program: bitmap needs NAME X Y.");
        return;
    }
    if (!g_bitmap) VQI_AddProbeDrawHook(DrawBitmap);
    g_bitmap = vq->graphics->GetBitmap(name);
    g_x = x, g_y = y;
    g_logged = false;
    VQ_Log(3, "Probe program: bitmap '%s' %dx%d, state %d.", name, g_bitmap ? g_bitmap->pixel_width : 0,
           g_bitmap ? g_bitmap->pixel_height : 0, g_bitmap ? g_bitmap->state : 0);
}

const ProbeVerb kBitmap("bitmap", ProbeBitmap);

}  // namespace
