// Frame times of the run: the time from one frame's start to the next, summarised at shutdown
// so that a run with --uncapped measures how fast frames go. Frames the renderer drew and frames
// it left undrawn (still: the picture had not changed, a fraction of a drawn frame's cost) are
// kept apart, so that a still screen does not pass for fast drawing.
#pragma once

#include <stdint.h>

struct vq_frame_time_summary_t {
    int64_t frames;  // measured intervals of drawn frames
    double mean_ms;  // of the drawn frames; 0 without any
    double median_ms;
    double p95_ms;  // nearest rank
    double p99_ms;  // nearest rank
    double max_ms;
    // Frames the renderer did not draw (every one, the last frame's too, which has no interval).
    int64_t still_frames;
    double still_median_ms;  // of the still frames' intervals; 0 without any
};

// The interval from the last frame's start to this one's: it belongs to the last frame, drawn or
// still as VQI_RecordStillFrame said during it.
void VQI_RecordFrameTime(int64_t nanoseconds);
// The current frame's picture matched the one on screen, so the renderer neither drew nor
// presented it.
void VQI_RecordStillFrame(void);
void VQI_ResetFrameTimes(void);
vq_frame_time_summary_t VQI_SummarizeFrameTimes(void);
// "Frame times: %lld frames drawn, mean %.3f ms, median %.3f ms, 95th percentile %.3f ms, 99th
// percentile %.3f ms, max %.3f ms; " then "no still frames." or "%lld still frames apart (not
// drawn), median %.3f ms."
void VQI_LogFrameTimeSummary(void);
