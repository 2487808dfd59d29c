// Frame times of the run: the time from one frame's start to the next, summarised at shutdown
// so that a run with --uncapped measures how fast frames go.
#pragma once

#include <stdint.h>

struct vq_frame_time_summary_t {
    int64_t frames;  // measured frame intervals
    double mean_ms;  // 0 without frames
    double median_ms;
    double p99_ms;  // nearest rank
};

void VQI_RecordFrameTime(int64_t nanoseconds);
void VQI_ResetFrameTimes(void);
vq_frame_time_summary_t VQI_SummarizeFrameTimes(void);
// "Frame times: %lld frames, mean %.3f ms, median %.3f ms, 99th percentile %.3f ms."
void VQI_LogFrameTimeSummary(void);
