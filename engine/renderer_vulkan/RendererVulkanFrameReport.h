// The frame report: where a frame's time goes, on the main thread (the game, the renderer's waits,
// the hand-over to the window) and on the device, pass by pass. The renderer fills one span a
// frame (main-thread wall time) and one record a drawn picture (per pass: target, draws,
// triangles, pixels covered, device time); the report sums them over a period and writes them as
// log lines with each part's share of the frame.
// Pure functions of the records, so that the sums can be checked on made-up frames.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

// Period of the report, in seconds, when none or a bad one is asked for.
#define VQ_VK_FRAME_REPORT_DEFAULT_PERIOD 5.0
// Longest period taken as asked; a longer one is taken as a mistake.
#define VQ_VK_FRAME_REPORT_MAX_PERIOD 3600.0

// One render pass of a frame (or the part of one between two submissions).
struct vq_vk_pass_record_t {
    char target[64];         // the first target's name, "back buffer" for the frame's image
    uint32_t width, height;  // the pass's extent
    uint32_t draws;
    uint64_t triangles;  // index count / 3 x instances, over the pass's draws
    uint64_t covered;    // samples that passed the depth test (occlusion query), when offered
    double device_ms;    // between the timestamps around the pass, when offered
};

// The device's work for one drawn picture: its passes and the uploads queued with it. Read after
// the device finished it, some frames after the frame that recorded it.
struct vq_vk_frame_record_t {
    std::vector<vq_vk_pass_record_t> passes;
    uint32_t uploads;  // texture uploads queued during the frame
};

// One frame on the main thread: wall time from its start (BeginFrame) to the next frame's start,
// and the renderer's parts of it, each measured inside that span. What they leave is the game's
// own CPU time (its update, drawing calls and the recording of commands).
struct vq_vk_frame_span_t {
    double frame_ms;    // from this frame's start to the next one's
    double acquire_ms;  // taking the image to draw into
    double present_ms;  // handing a finished picture to the window (the hand-over)
    double wait_ms;     // waiting for the device's fences
    double submit_ms;   // submitting command buffers
    bool still;         // not drawn: the picture had not changed
    // Part of the game's time: pipelines built while its drawing calls were recorded (a pipeline is
    // built the first time a program is drawn with a state), a frame's hitch when there are many.
    uint32_t pipelines;
    double pipeline_ms;
};

// What the device offers the report.
struct vq_vk_frame_report_caps_t {
    bool timestamps;
    bool covered;  // occlusion queries count exact samples
};

// One line of the report's table: a target (passes into it summed over the period, timed on the
// device's threads, which run beside the main thread) or a part of the main thread's frame.
struct vq_vk_report_row_t {
    std::string name;  // a target's name, or "game", "acquire", "submission", "waiting for the device", "hand-over"
    uint32_t width, height;  // 0 x 0 for the main thread's parts
    double passes;           // a frame, on average
    double draws, triangles, covered;
    double overdraw;  // covered / (width x height x passes)
    double ms;        // a frame, on average
    double share;     // percent of the frame's wall time
};

struct vq_vk_frame_report_t {
    vq_vk_frame_report_caps_t caps;
    uint64_t frames;                                              // drawn frames' spans
    double frame_ms, acquire_ms, present_ms, wait_ms, submit_ms;  // sums over the drawn frames' spans
    double slowest_ms;                                            // the longest drawn frame's span
    vq_vk_frame_span_t slowest;                                   // and its parts, where a hitch went
    uint64_t still_frames;                                        // spans of frames not drawn (not in `frames`)
    double still_ms;                                              // their wall time, summed
    uint64_t pictures;                                            // device records added (drawn frames)
    uint64_t uploads;
    uint64_t pipelines;                       // built during the drawn frames
    double pipeline_ms;                       // and the time that took (within the game's share)
    std::vector<vq_vk_report_row_t> targets;  // sums over the pictures, in the order first seen
};

// Milliseconds of the engine's steady clock.
double VQ_FrameReport_NowMs();

// The period to use for a requested one: the request when it is a finite number of seconds in
// (0, VQ_VK_FRAME_REPORT_MAX_PERIOD]; else the default, with `*refused` set.
double VQ_FrameReport_ChoosePeriod(double requested, bool* refused);

void VQ_FrameReport_Reset(vq_vk_frame_report_t* report, vq_vk_frame_report_caps_t caps);
// A drawn picture's device work.
void VQ_FrameReport_Add(vq_vk_frame_report_t* report, const vq_vk_frame_record_t* frame);
// A frame's span on the main thread; a still one counts apart.
void VQ_FrameReport_AddSpan(vq_vk_frame_report_t* report, const vq_vk_frame_span_t* span);

// The rows a drawn frame on average: the main thread's parts ("game", "acquire", "submission",
// "waiting for the device", "hand-over"), whose shares add up to 100 % of the frame's wall time
// (the game's share is what the others leave), then every target, whose device time is shown as a
// share of the same wall time but runs beside the main thread, so it is not part of that sum.
std::vector<vq_vk_report_row_t> VQ_FrameReport_Rows(const vq_vk_frame_report_t* report);

// The report as log lines (no line feeds); `when` says which report it is ("every 5 s", "at exit").
std::vector<std::string> VQ_FrameReport_Format(const vq_vk_frame_report_t* report, const char* when);
