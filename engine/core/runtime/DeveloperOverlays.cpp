#include "core/runtime/DeveloperOverlays.h"

#include "audio/SoundSystem.h"
#include "core/EngineFlags.h"
#include "core/ProgramDescription.h"
#include "core/runtime/EngineState.h"
#include "core/runtime/FrameGraphics.h"

#include <stdio.h>

static const int32_t kFrameRingSize = 2048;  // 2068 - 20, the widest graph
static float g_frame_ring[kFrameRingSize];
static int32_t g_frame_write;
static bool g_frame_graph_visible;

int32_t VQI_FrameTimeGraphWidth(int32_t screenWidth) {
    int32_t n = (screenWidth < 2068 ? screenWidth : 2068) - 20;
    // A window narrower than the margins still has a one-sample graph, never a zero modulus.
    return n > 0 ? n : 1;
}

int32_t VQI_RecordFrameTime(float step, int32_t screenWidth) {
    int32_t n = VQI_FrameTimeGraphWidth(screenWidth);
    if (g_frame_write >= n || g_frame_write < 0) g_frame_write = 0;
    int32_t used = g_frame_write;
    g_frame_ring[used] = step;
    g_frame_write = (used + 1) % n;
    return used;
}

float VQI_GetRecordedFrameTime(int32_t index) {
    return index >= 0 && index < kFrameRingSize ? g_frame_ring[index] : 0.0f;
}

int32_t VQI_MemoryGraphWidth(int32_t programWidth) {
    int32_t width = programWidth - 100;
    return width > 0 ? width : 1;
}

float VQI_MemoryGraphSampleSpacing(int32_t graphWidth, int32_t sampleCount, float sampleDistance) {
    if (graphWidth < 1) graphWidth = 1;
    if (sampleCount < 1) return sampleDistance;
    float fit = (float)graphWidth / (float)sampleCount;
    return fit < sampleDistance ? fit : sampleDistance;
}

bool VQI_MemoryGraphMustDropSample(int32_t graphWidth, int32_t sampleCount, float sampleDistance) {
    if (graphWidth < 1) graphWidth = 1;
    // Keep at least two samples so the series can still be drawn as a line.
    return sampleCount > 2 && (float)sampleCount * sampleDistance > 0.75f * (float)graphWidth;
}

void VQI_SetFrameTimeGraphVisible(bool visible) { g_frame_graph_visible = visible; }

static void draw_frame_time_graph(const vq_frame_graphics_t* graphics, float step, int32_t screenWidth) {
    VQI_RecordFrameTime(step, screenWidth);
    if (!graphics->DrawLine || !graphics->DrawRect) return;
    int32_t n = VQI_FrameTimeGraphWidth(screenWidth);
    graphics->SetColor(0, 0, 0);
    graphics->DrawRect(10, 10, (float)n, 100);
    graphics->SetColor(1, 1, 1);
    if (graphics->DrawText) graphics->DrawText(10, 10, "High: 100ms");
    float y33 = 10 + 100 * 0.6666666f;
    graphics->DrawLine(10, y33, 10 + (float)n, y33);
    for (int32_t i = 1; i < n; i++) {
        int32_t a = (g_frame_write + i - 1) % n, b = (g_frame_write + i) % n;
        graphics->DrawLine(10 + (float)(i - 1), 110 - 1000 * g_frame_ring[a], 10 + (float)i,
                           110 - 1000 * g_frame_ring[b]);
    }
}

void VQI_DrawDeveloperOverlays(float step) {
    const vq_frame_graphics_t* graphics = VQI_GetFrameGraphics();
    const vq_engine_state_t* state = VQI_GetEngineState();
    if (state->show_fps && graphics->DrawText && step > 0.0f) {
        char text[32];
        snprintf(text, sizeof(text), "%.0f FPS", 1.0f / step);
        graphics->DrawText(10, 10, text);
    }
    if (VQ_IsDeveloperModeEnabled() && g_frame_graph_visible && graphics->SetColor) {
        draw_frame_time_graph(graphics, step, state->display_width);
    }
}

void VQI_DrawSoundChannels(void) {
    const vq_frame_graphics_t* graphics = VQI_GetFrameGraphics();
    if (!graphics->DrawText) return;
    int busy = 0, total = 0;
    VQI_GetSoundSystem()->CountChannels(&busy, &total);
    char text[64];
    snprintf(text, sizeof(text), "Sound channels: %d / %d", busy, total);
    graphics->DrawText(10, 120, text);
}

void VQI_FreeMemoryOverlayHistory(void) {
    // The memory history is made only when the memory graph is first drawn; nothing kept yet.
}
