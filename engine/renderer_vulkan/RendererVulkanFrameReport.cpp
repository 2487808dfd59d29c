#include "renderer_vulkan/RendererVulkanFrameReport.h"

#include "core/CoreServices.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

double VQ_FrameReport_NowMs() { return static_cast<double>(VQ_GetPreciseTime()) / 1e6; }

double VQ_FrameReport_ChoosePeriod(double requested, bool* refused) {
    bool ok = isfinite(requested) && requested > 0.0 && requested <= VQ_VK_FRAME_REPORT_MAX_PERIOD;
    if (refused) *refused = !ok;
    return ok ? requested : VQ_VK_FRAME_REPORT_DEFAULT_PERIOD;
}

void VQ_FrameReport_Reset(vq_vk_frame_report_t* report, vq_vk_frame_report_caps_t caps) {
    *report = vq_vk_frame_report_t{};
    report->caps = caps;
}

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

void VQ_FrameReport_Add(vq_vk_frame_report_t* report, const vq_vk_frame_record_t* frame) {
    report->frames++;
    report->frame_ms += frame->frame_ms;
    report->acquire_ms += frame->acquire_ms;
    report->present_ms += frame->present_ms;
    report->wait_ms += frame->wait_ms;
    report->submit_ms += frame->submit_ms;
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

std::vector<vq_vk_report_row_t> VQ_FrameReport_Rows(const vq_vk_frame_report_t* report) {
    std::vector<vq_vk_report_row_t> rows;
    if (report->frames == 0) return rows;
    double n = static_cast<double>(report->frames);
    double passes_ms = 0;
    for (const vq_vk_report_row_t& sum : report->targets) {
        vq_vk_report_row_t row = sum;
        row.passes /= n;
        row.draws /= n;
        row.triangles /= n;
        row.covered /= n;
        row.ms /= n;
        double area = static_cast<double>(row.width) * row.height * row.passes;
        row.overdraw = area > 0 ? row.covered / area : 0;
        passes_ms += row.ms;
        rows.push_back(row);
    }
    if (!report->caps.timestamps) {
        // No device times: the device's share is what the CPU spent submitting and waiting.
        vq_vk_report_row_t device = {};
        device.name = "device (CPU time of submission and waits)";
        device.ms = (report->submit_ms + report->wait_ms) / n;
        passes_ms += device.ms;
        rows.push_back(device);
    }
    vq_vk_report_row_t present = {};
    present.name = "present";
    present.ms = (report->acquire_ms + report->present_ms) / n;
    vq_vk_report_row_t other = {};
    other.name = "other";
    double frame_ms = report->frame_ms / n;
    double known = passes_ms + present.ms;
    other.ms = frame_ms > known ? frame_ms - known : 0;
    rows.push_back(present);
    rows.push_back(other);
    double whole = known + other.ms;
    for (vq_vk_report_row_t& row : rows) row.share = whole > 0 ? 100.0 * row.ms / whole : 0;
    return rows;
}

std::vector<std::string> VQ_FrameReport_Format(const vq_vk_frame_report_t* report, const char* when) {
    std::vector<std::string> lines;
    char line[512];
    if (report->frames == 0) {
        if (report->still_frames > 0)
            snprintf(line, sizeof(line), "Frame report (%s): no frames drawn; %llu still frames not drawn.", when,
                     static_cast<unsigned long long>(report->still_frames));
        else
            snprintf(line, sizeof(line), "Frame report (%s): no frames.", when);
        lines.push_back(line);
        return lines;
    }
    double n = static_cast<double>(report->frames);
    snprintf(line, sizeof(line), "Frame report (%s): %llu frames, %.3f ms a frame; pass times %s; %s.", when,
             static_cast<unsigned long long>(report->frames), report->frame_ms / n,
             report->caps.timestamps ? "from the device's timestamps" : "not offered by the device",
             report->caps.covered ? "covered pixels from occlusion queries" : "covered pixels not offered");
    lines.push_back(line);
    for (const vq_vk_report_row_t& row : VQ_FrameReport_Rows(report)) {
        if (row.width != 0 || row.height != 0)
            snprintf(line, sizeof(line),
                     "Frame report:   pass into %s %ux%u: %.2f passes, %.1f draws, %.0f triangles, %.0f pixels "
                     "covered (overdraw %.2f), %.3f ms, %.1f %%",
                     row.name.c_str(), row.width, row.height, row.passes, row.draws, row.triangles, row.covered,
                     row.overdraw, row.ms, row.share);
        else
            snprintf(line, sizeof(line), "Frame report:   %s: %.3f ms, %.1f %%", row.name.c_str(), row.ms, row.share);
        lines.push_back(line);
    }
    snprintf(line, sizeof(line),
             "Frame report:   a frame: %.2f texture uploads; acquire %.3f ms, hand-over %.3f ms, submission %.3f "
             "ms, waiting for the device %.3f ms.",
             report->uploads / n, report->acquire_ms / n, report->present_ms / n, report->submit_ms / n,
             report->wait_ms / n);
    lines.push_back(line);
    // Frames whose picture matched the one on screen: neither drawn nor counted above.
    snprintf(line, sizeof(line), "Frame report:   %llu still frames not drawn.",
             static_cast<unsigned long long>(report->still_frames));
    lines.push_back(line);
    return lines;
}
