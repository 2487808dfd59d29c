// Frame times of the run: the time from one frame's start to the next, summarised at shutdown
// so that a run with --uncapped measures how fast frames go.
#pragma once

#include <stdint.h>

struct vq_frame_time_summary_t {
    int64_t frames;  // measured frame intervals
    double mean_ms;  // 0 without frames
    double median_ms;
    double p99_ms;         // nearest rank
    int64_t still_frames;  // frames the renderer did not draw: the picture had not changed
};

void VQI_RecordFrameTime(int64_t nanoseconds);
// A frame whose picture matched the one on screen, so the renderer neither drew nor presented it.
void VQI_RecordStillFrame(void);
void VQI_ResetFrameTimes(void);
vq_frame_time_summary_t VQI_SummarizeFrameTimes(void);
// "Frame times: %lld frames, mean %.3f ms, median %.3f ms, 99th percentile %.3f ms.", with
// "; %lld of them still, not drawn" before the full stop when any frame was still.
void VQI_LogFrameTimeSummary(void);
