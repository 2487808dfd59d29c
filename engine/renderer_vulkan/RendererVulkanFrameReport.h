// The frame report: where a frame's time goes, pass by pass and at the present. The renderer
// fills one record a frame (per pass: target, draws, triangles, pixels covered, device time);
// the report sums records over a period and writes them as log lines with each part's share.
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

// One frame as the renderer saw it. CPU times are wall-clock milliseconds on the calling thread.
struct vq_vk_frame_record_t {
    std::vector<vq_vk_pass_record_t> passes;
    double frame_ms;    // from this frame's start to the next one's
    double acquire_ms;  // taking the image to draw into
    double present_ms;  // handing the finished image to the window
    double wait_ms;     // waiting for the device's fences
    double submit_ms;   // submitting the frame's command buffers
    uint32_t uploads;   // texture uploads queued during the frame
};

// What the device offers the report; without timestamps, the device's share is the CPU time
// around submission and waiting.
struct vq_vk_frame_report_caps_t {
    bool timestamps;
    bool covered;  // occlusion queries count exact samples
};

// One line of the report's table: a target (passes into it summed over the period) or a part
// of the frame outside the passes.
struct vq_vk_report_row_t {
    std::string name;  // "back buffer 1280x720", "present", "other"
    uint32_t width, height;
    double passes;  // a frame, on average
    double draws, triangles, covered;
    double overdraw;  // covered / (width x height x passes)
    double ms;        // a frame, on average
    double share;     // percent of the frame
};

struct vq_vk_frame_report_t {
    vq_vk_frame_report_caps_t caps;
    uint64_t frames;
    double frame_ms, acquire_ms, present_ms, wait_ms, submit_ms;  // sums over the frames
    uint64_t uploads;
    uint64_t still_frames;                    // not drawn: the picture had not changed (not in `frames`)
    std::vector<vq_vk_report_row_t> targets;  // sums, in the order first seen
};

// Milliseconds of the engine's steady clock.
double VQ_FrameReport_NowMs();

// The period to use for a requested one: the request when it is a finite number of seconds in
// (0, VQ_VK_FRAME_REPORT_MAX_PERIOD]; else the default, with `*refused` set.
double VQ_FrameReport_ChoosePeriod(double requested, bool* refused);

void VQ_FrameReport_Reset(vq_vk_frame_report_t* report, vq_vk_frame_report_caps_t caps);
void VQ_FrameReport_Add(vq_vk_frame_report_t* report, const vq_vk_frame_record_t* frame);

// The rows a frame on average: every target, then "present" (acquire and hand-over) and
// "other" (the rest of the frame: the game, recording, waits not spent by the device's passes).
// Shares of all rows sum to 100 (when the passes and the present take more than the measured
// frame, the shares are of their sum instead and "other" is 0).
std::vector<vq_vk_report_row_t> VQ_FrameReport_Rows(const vq_vk_frame_report_t* report);

// The report as log lines (no line feeds); `when` says which report it is ("every 5 s", "at exit").
std::vector<std::string> VQ_FrameReport_Format(const vq_vk_frame_report_t* report, const char* when);
