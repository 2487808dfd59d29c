#include "core/runtime/FrameTimes.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "core/Log.h"

namespace {

// Enough for over 19 hours at 60 frames a second; later frames count towards no figure.
const size_t kMaxSamples = 1u << 22;

std::mutex g_mutex;
std::vector<float> g_samples_ms;
int64_t g_still_frames;

}  // namespace

void VQI_RecordFrameTime(int64_t nanoseconds) {
    if (nanoseconds < 0) return;
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_samples_ms.size() < kMaxSamples) g_samples_ms.push_back((float)((double)nanoseconds * 1e-6));
}

void VQI_RecordStillFrame(void) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_still_frames++;
}

void VQI_ResetFrameTimes(void) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_samples_ms.clear();
    g_still_frames = 0;
}

vq_frame_time_summary_t VQI_SummarizeFrameTimes(void) {
    std::vector<float> sorted;
    vq_frame_time_summary_t summary = {0, 0.0, 0.0, 0.0, 0};
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        sorted = g_samples_ms;
        summary.still_frames = g_still_frames;
    }
    size_t n = sorted.size();
    if (n == 0) return summary;
    std::sort(sorted.begin(), sorted.end());
    double total = 0.0;
    for (float ms : sorted) total += ms;
    summary.frames = (int64_t)n;
    summary.mean_ms = total / (double)n;
    summary.median_ms = n % 2 ? sorted[n / 2] : 0.5 * ((double)sorted[n / 2 - 1] + (double)sorted[n / 2]);
    size_t rank = (n * 99 + 99) / 100;  // ceil(0.99 n), at least 1
    summary.p99_ms = sorted[rank - 1];
    return summary;
}

void VQI_LogFrameTimeSummary(void) {
    vq_frame_time_summary_t s = VQI_SummarizeFrameTimes();
    if (s.still_frames > 0)
        VQ_Log(3,
               "Frame times: %lld frames, mean %.3f ms, median %.3f ms, 99th percentile %.3f ms; %lld of them still, "
               "not drawn.",
               (long long)s.frames, s.mean_ms, s.median_ms, s.p99_ms, (long long)s.still_frames);
    else
        VQ_Log(3, "Frame times: %lld frames, mean %.3f ms, median %.3f ms, 99th percentile %.3f ms.",
               (long long)s.frames, s.mean_ms, s.median_ms, s.p99_ms);
}
