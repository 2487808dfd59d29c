/*
 * Sums frame timings over a period and turns the sums into averaged table rows and log lines. A
 * report starts with a reset, then takes main-thread spans and device records independently, so
 * the two kinds keep separate counts and each sum is divided by its own. Device passes are merged
 * into one row per target name and size. The row builder leaves the sums untouched and returns
 * averaged copies, and the formatter prints those copies between a headline, the slowest frame and
 * the closing totals.
 */
#include "renderer_vulkan/RendererVulkanFrameReport.h"

#include "core/CoreServices.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

// The clock's count is divided by 1e6, so it is taken as nanoseconds: 2,500,000 gives 2.5 ms.
double VQ_FrameReport_NowMs() { return static_cast<double>(VQ_GetPreciseTime()) / 1e6; }

// The upper limit is inclusive: 3600 is kept, while 3600.5, 0, a negative number, infinity and NaN
// all give 5. `refused` may be null; otherwise it is written either way, so a good request clears
// it.
double VQ_FrameReport_ChoosePeriod(double requested, bool* refused) {
    bool ok = isfinite(requested) && requested > 0.0 && requested <= VQ_VK_FRAME_REPORT_MAX_PERIOD;
    if (refused) *refused = !ok;
    return ok ? requested : VQ_VK_FRAME_REPORT_DEFAULT_PERIOD;
}

// Assigning a fresh value clears all the sums and drops the target rows together, so the caps have
// to be stored after it.
void VQ_FrameReport_Reset(vq_vk_frame_report_t* report, vq_vk_frame_report_caps_t caps) {
    *report = vq_vk_frame_report_t{};
    report->caps = caps;
}

// Size is part of the match, so a target that is resized during the period gets a second row. The
// pointer returned is good only until the next new target, since push_back may move the rows.
static vq_vk_report_row_t* FindTarget(vq_vk_frame_report_t* report, const vq_vk_pass_record_t& pass) {
    for (vq_vk_report_row_t& row : report->targets)
        if (row.width == pass.width && row.height == pass.height && row.name == pass.target) return &row;
    vq_vk_report_row_t row = {};
    row.name = pass.target;
    row.width = pass.width;
    row.height = pass.height;
    report->targets.push_back(row);
    return &report->targets.back();
}

// Adds plain sums; overdraw and share stay 0 in the stored rows and are worked out in
// VQ_FrameReport_Rows.
void VQ_FrameReport_Add(vq_vk_frame_report_t* report, const vq_vk_frame_record_t* frame) {
    report->pictures++;
    report->uploads += frame->uploads;
    for (const vq_vk_pass_record_t& pass : frame->passes) {
        vq_vk_report_row_t* row = FindTarget(report, pass);
        row->passes += 1;
        row->draws += pass.draws;
        row->triangles += static_cast<double>(pass.triangles);
        row->covered += static_cast<double>(pass.covered);
        row->ms += pass.device_ms;
    }
}

void VQ_FrameReport_AddSpan(vq_vk_frame_report_t* report, const vq_vk_frame_span_t* span) {
    // A span from a clock that went wrong (negative or not a number) would spoil every average.
    if (!(span->frame_ms >= 0) || !isfinite(span->frame_ms)) return;
    // Still frames leave before the drawn sums, so cheap undrawn frames do not pull the drawn
    // average down.
    if (span->still) {
        report->still_frames++;
        report->still_ms += span->frame_ms;
        return;
    }
    report->frames++;
    // The whole span is copied, so the parts printed for the slowest frame belong to one real
    // frame. On a tie the earlier frame stays.
    if (span->frame_ms > report->slowest_ms) {
        report->slowest_ms = span->frame_ms;
        report->slowest = *span;
    }
    report->frame_ms += span->frame_ms;
    report->acquire_ms += span->acquire_ms;
    report->present_ms += span->present_ms;
    report->wait_ms += span->wait_ms;
    report->submit_ms += span->submit_ms;
    report->pipelines += span->pipelines;
    report->pipeline_ms += span->pipeline_ms;
}

// A part of 4 ms in a 16 ms frame has a share of 25 %; a zero-length frame gives 0 instead of a
// division by zero.
static vq_vk_report_row_t MainThreadRow(const char* name, double ms, double frame_ms) {
    vq_vk_report_row_t row = {};
    row.name = name;
    row.ms = ms;
    row.share = frame_ms > 0 ? 100.0 * ms / frame_ms : 0;
    return row;
}

// With a 16 ms average frame and parts of 1, 1, 2 and 2 ms, the game row gets the remaining 10 ms,
// or 62.5 %. Without drawn frames there is nothing to divide by and the result is empty, even if
// targets were recorded.
std::vector<vq_vk_report_row_t> VQ_FrameReport_Rows(const vq_vk_frame_report_t* report) {
    std::vector<vq_vk_report_row_t> rows;
    if (report->frames == 0) return rows;
    const double n = static_cast<double>(report->frames);
    const double frame_ms = report->frame_ms / n;
    const double parts[4] = {report->acquire_ms / n, report->submit_ms / n, report->wait_ms / n,
                             report->present_ms / n};
    // Every part was measured inside the frame's span on the same clock, so they cannot exceed it
    // but by rounding; the game's own time is what they leave.
    double renderer_ms = parts[0] + parts[1] + parts[2] + parts[3];
    rows.push_back(MainThreadRow("game", frame_ms > renderer_ms ? frame_ms - renderer_ms : 0, frame_ms));
    rows.push_back(MainThreadRow("acquire", parts[0], frame_ms));
    rows.push_back(MainThreadRow("submission", parts[1], frame_ms));
    rows.push_back(MainThreadRow("waiting for the device", parts[2], frame_ms));
    rows.push_back(MainThreadRow("hand-over", parts[3], frame_ms));
    // With parts of 10.01 ms in a 10 ms frame the game row is 0, and dividing by 10.01 instead
    // keeps the shares adding up to 100 %.
    if (renderer_ms > frame_ms)  // rounding: the parts are then the whole
        for (size_t i = 0; i < rows.size(); i++) rows[i].share = 100.0 * rows[i].ms / renderer_ms;
    // Device sums are divided by pictures, not frames, because records are added apart from spans
    // and the two counts can differ.
    const double pictures = static_cast<double>(report->pictures);
    for (const vq_vk_report_row_t& sum : report->targets) {
        vq_vk_report_row_t row = sum;
        if (pictures > 0) {
            row.passes /= pictures;
            row.draws /= pictures;
            row.triangles /= pictures;
            row.covered /= pictures;
            row.ms /= pictures;
        }
        // Covered and passes were divided by the same count, so the ratio equals that of the sums.
        // Two passes into 100 x 100 covering 30,000 pixels give an overdraw of 1.5.
        double area = static_cast<double>(row.width) * row.height * row.passes;
        row.overdraw = area > 0 ? row.covered / area : 0;
        row.share = frame_ms > 0 ? 100.0 * row.ms / frame_ms : 0;
        rows.push_back(row);
    }
    return rows;
}

std::vector<std::string> VQ_FrameReport_Format(const vq_vk_frame_report_t* report, const char* when) {
    std::vector<std::string> lines;
    // snprintf cuts a longer line at 511 characters instead of overrunning the buffer.
    char line[512];
    const unsigned long long still = static_cast<unsigned long long>(report->still_frames);
    const double still_ms = report->still_frames ? report->still_ms / static_cast<double>(report->still_frames) : 0;
    // Returning here also keeps the divisions by `n` below away from zero.
    if (report->frames == 0) {
        if (report->still_frames > 0)
            snprintf(line, sizeof(line),
                     "Frame report (%s): no frames drawn; %llu still frames not drawn, %.3f ms a frame.", when, still,
                     still_ms);
        else
            snprintf(line, sizeof(line), "Frame report (%s): no frames.", when);
        lines.push_back(line);
        return lines;
    }
    const double n = static_cast<double>(report->frames);
    snprintf(line, sizeof(line),
             "Frame report (%s): %llu frames drawn, %.3f ms a frame (wall time from one frame's start to the next); "
             "pass times %s; %s.",
             when, static_cast<unsigned long long>(report->frames), report->frame_ms / n,
             report->caps.timestamps ? "from the device's timestamps" : "not offered by the device",
             report->caps.covered ? "covered pixels from occlusion queries" : "covered pixels not offered");
    lines.push_back(line);
    const vq_vk_frame_span_t& slow = report->slowest;
    snprintf(line, sizeof(line),
             "Frame report:   slowest frame %.3f ms: game %.3f ms, acquire %.3f ms, submission %.3f ms, waiting for "
             "the device %.3f ms, hand-over %.3f ms. Of the game's: %u pipelines built, %.3f ms.",
             slow.frame_ms, slow.frame_ms - slow.acquire_ms - slow.submit_ms - slow.wait_ms - slow.present_ms,
             slow.acquire_ms, slow.submit_ms, slow.wait_ms, slow.present_ms, slow.pipelines, slow.pipeline_ms);
    lines.push_back(line);
    bool device_heading = false;
    for (const vq_vk_report_row_t& row : VQ_FrameReport_Rows(report)) {
        // A size of 0 x 0 marks a main-thread row. Those come first from VQ_FrameReport_Rows, so
        // the heading is written once, just before the first target.
        if (row.width != 0 || row.height != 0) {
            if (!device_heading) {
                lines.push_back(
                    "Frame report:   on the device's threads, beside the main thread (not in the sum "
                    "above), a drawn frame:");
                device_heading = true;
            }
            snprintf(line, sizeof(line),
                     "Frame report:   pass into %s %ux%u: %.2f passes, %.1f draws, %.0f triangles, %.0f pixels "
                     "covered (overdraw %.2f), %.3f ms, %.1f %%",
                     row.name.c_str(), row.width, row.height, row.passes, row.draws, row.triangles, row.covered,
                     row.overdraw, row.ms, row.share);
        } else {
            snprintf(line, sizeof(line), "Frame report:   main thread, %s: %.3f ms, %.1f %%", row.name.c_str(), row.ms,
                     row.share);
        }
        lines.push_back(line);
    }
    // Uploads are averaged over pictures, since they come with the device records; pipelines come
    // with the spans and are averaged over drawn frames.
    snprintf(line, sizeof(line),
             "Frame report:   a frame: %.2f texture uploads; %.2f pipelines built, %.3f ms (of the game's share).",
             report->pictures ? static_cast<double>(report->uploads) / static_cast<double>(report->pictures) : 0.0,
             static_cast<double>(report->pipelines) / n, report->pipeline_ms / n);
    lines.push_back(line);
    // Frames whose picture matched the one on screen: neither drawn nor counted above.
    snprintf(line, sizeof(line), "Frame report:   %llu still frames not drawn, %.3f ms a frame (apart from the above).",
             still, still_ms);
    lines.push_back(line);
    return lines;
}
