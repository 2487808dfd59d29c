#include "core/runtime/FrameTimes.h"

#include <stdio.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "core/Log.h"

namespace {

// Enough for over 19 hours at 60 frames a second; later frames count towards no figure.
const size_t kMaxSamples = 1u << 22;

std::mutex g_mutex;
std::vector<float> g_drawn_ms;
std::vector<float> g_still_ms;
int64_t g_still_frames;
bool g_current_still;  // the frame whose interval is recorded next was still

double Median(const std::vector<float>& sorted) {
    size_t n = sorted.size();
    if (n == 0) return 0.0;
    return n % 2 ? sorted[n / 2] : 0.5 * ((double)sorted[n / 2 - 1] + (double)sorted[n / 2]);
}

// Nearest rank: the smallest value with at least `percent` % of the values at or below it.
double Percentile(const std::vector<float>& sorted, size_t percent) {
    size_t n = sorted.size();
    if (n == 0) return 0.0;
    size_t rank = (n * percent + 99) / 100;  // ceil, at least 1
    return sorted[std::max<size_t>(rank, 1) - 1];
}

}  // namespace

void VQI_RecordFrameTime(int64_t nanoseconds) {
    std::lock_guard<std::mutex> lock(g_mutex);
    const bool still = g_current_still;
    g_current_still = false;
    if (nanoseconds < 0) return;
    std::vector<float>& samples = still ? g_still_ms : g_drawn_ms;
    if (samples.size() < kMaxSamples) samples.push_back((float)((double)nanoseconds * 1e-6));
}

void VQI_RecordStillFrame(void) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_current_still) g_still_frames++;
    g_current_still = true;
}

void VQI_ResetFrameTimes(void) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_drawn_ms.clear();
    g_still_ms.clear();
    g_still_frames = 0;
    g_current_still = false;
}

vq_frame_time_summary_t VQI_SummarizeFrameTimes(void) {
    std::vector<float> drawn, still;
    vq_frame_time_summary_t summary = {};
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        drawn = g_drawn_ms;
        still = g_still_ms;
        summary.still_frames = g_still_frames;
    }
    std::sort(still.begin(), still.end());
    summary.still_median_ms = Median(still);
    size_t n = drawn.size();
    if (n == 0) return summary;
    std::sort(drawn.begin(), drawn.end());
    double total = 0.0;
    for (float ms : drawn) total += ms;
    summary.frames = (int64_t)n;
    summary.mean_ms = total / (double)n;
    summary.median_ms = Median(drawn);
    summary.p95_ms = Percentile(drawn, 95);
    summary.p99_ms = Percentile(drawn, 99);
    summary.max_ms = drawn.back();
    return summary;
}

void VQI_LogFrameTimeSummary(void) {
    vq_frame_time_summary_t s = VQI_SummarizeFrameTimes();
    char still[128];
    if (s.still_frames > 0)
        snprintf(still, sizeof(still), "%lld still frames apart (not drawn), median %.3f ms.",
                 (long long)s.still_frames, s.still_median_ms);
    else
        snprintf(still, sizeof(still), "no still frames.");
    VQ_Log(3,
           "Frame times: %lld frames drawn, mean %.3f ms, median %.3f ms, 95th percentile %.3f ms, 99th percentile "
           "%.3f ms, max %.3f ms; %s",
           (long long)s.frames, s.mean_ms, s.median_ms, s.p95_ms, s.p99_ms, s.max_ms, still);
}
