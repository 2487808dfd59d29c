/*
 * Keeps one process-wide copy of the UI metrics and does the matrix work that turns a display
 * pixel into a point in UI space. Setting or resetting the copy raises a generation number, which
 * callers can compare to learn that values they derived are stale. The inverse projection is first
 * stored in a caller's own struct and reaches readers once that struct is handed to the setter.
 */
#include "ui/UIMetrics.h"

#include <atomic>
#include <math.h>
#include <string.h>

#include "core/Log.h"
#include "core/MathUtil.h"

namespace {

UIMetrics g_metrics;
std::atomic<bool> g_set{false};
std::atomic<bool> g_reported{false};
// Starts at 1, so a cache that remembers generation 0 counts as stale at its first check.
std::atomic<uint32_t> g_generation{1};

}  // namespace

const UIMetrics& VQI_GetUIMetrics() {
    if (!g_set.load(std::memory_order_acquire) && !g_reported.exchange(true)) {
        VQ_Log(1, "UI metrics are not available yet: no screen manager has set them; using a %gx%g UI screen.",
               g_metrics.screen_width, g_metrics.screen_height);
    }
    return g_metrics;
}

void VQI_SetUIMetrics(const UIMetrics& metrics) {
    g_metrics = metrics;
    // Stored after the copy: a reader that sees the flag through its acquire load also sees the
    // finished metrics.
    g_set.store(true, std::memory_order_release);
    g_generation.fetch_add(1);
}

void VQI_ResetUIMetrics() {
    g_metrics = UIMetrics();
    g_set.store(false);
    g_reported.store(false);
    g_generation.fetch_add(1);
}

uint32_t VQI_GetUIMetricsGeneration() { return g_generation.load(std::memory_order_relaxed); }

void VQI_SetUIProjection(UIMetrics* metrics, const float projection[16], float display_width, float display_height) {
    float m[16];
    memcpy(m, projection, sizeof m);
    InvertMatrix4x4(m);
    memcpy(metrics->inverse_projection, m, sizeof m);
    metrics->display_width = display_width;
    metrics->display_height = display_height;
    // The centre of projection is the point the projection sends to clip (0, 0, k, 0): the inverse
    // applied to (0, 0, 1, 0). A projection without one (orthographic) gets an eye far behind the
    // screen's centre, so that rays through nearby pixels are all but parallel.
    if (fabsf(m[14]) > 1e-12f) {
        metrics->eye[0] = m[2] / m[14];
        metrics->eye[1] = m[6] / m[14];
        metrics->eye[2] = m[10] / m[14];
    } else {
        float centre[3];
        // Relies on the inverse projection and display size stored above, since the conversion
        // reads both from metrics.
        VQI_ScreenToUI(*metrics, display_width * 0.5f, display_height * 0.5f, centre);
        metrics->eye[0] = centre[0];
        metrics->eye[1] = centre[1];
        metrics->eye[2] = centre[2] - 1e6f;
    }
}

void VQI_ScreenToUI(const UIMetrics& metrics, float x, float y, float out[3]) {
    float w = metrics.display_width > 0 ? metrics.display_width : 1.0f;
    float h = metrics.display_height > 0 ? metrics.display_height : 1.0f;
    // Pixel y runs downwards and clip y upwards, hence the flipped sign: on a 1280 x 720 display
    // pixel (640, 180) becomes (0, 0.5).
    float v[4] = {2.0f * x / w - 1.0f, 1.0f - 2.0f * y / h, 1.0f, 1.0f};
    const float* m = metrics.inverse_projection;
    float r[4];
    for (int row = 0; row < 4; ++row)
        r[row] = m[row * 4] * v[0] + m[row * 4 + 1] * v[1] + m[row * 4 + 2] * v[2] + m[row * 4 + 3] * v[3];
    float wdiv = r[3] != 0.0f ? r[3] : 1.0f;
    out[0] = r[0] / wdiv;
    out[1] = r[1] / wdiv;
    out[2] = r[2] / wdiv;
}
