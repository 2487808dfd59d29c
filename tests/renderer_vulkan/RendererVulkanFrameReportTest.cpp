// The frame report's sums and shares on made-up frames, and the period it takes.
#include "renderer_vulkan/RendererVulkanFrameReport.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

namespace {

vq_vk_pass_record_t Pass(const char* target, uint32_t w, uint32_t h, uint32_t draws, uint64_t triangles,
                         uint64_t covered, double ms) {
    vq_vk_pass_record_t pass = {};
    snprintf(pass.target, sizeof(pass.target), "%s", target);
    pass.width = w;
    pass.height = h;
    pass.draws = draws;
    pass.triangles = triangles;
    pass.covered = covered;
    pass.device_ms = ms;
    return pass;
}

const vq_vk_report_row_t* Row(const std::vector<vq_vk_report_row_t>& rows, const char* name) {
    for (const vq_vk_report_row_t& row : rows)
        if (row.name == name) return &row;
    return nullptr;
}

double ShareSum(const std::vector<vq_vk_report_row_t>& rows) {
    double sum = 0;
    for (const vq_vk_report_row_t& row : rows) sum += row.share;
    return sum;
}

TEST(FrameReportPeriod, BadPeriodsTakeTheDefault) {
    struct Case {
        double requested;
        double taken;
        bool refused;
    } cases[] = {
        {2.5, 2.5, false},
        {VQ_VK_FRAME_REPORT_MAX_PERIOD, VQ_VK_FRAME_REPORT_MAX_PERIOD, false},
        {0, VQ_VK_FRAME_REPORT_DEFAULT_PERIOD, true},
        {-3, VQ_VK_FRAME_REPORT_DEFAULT_PERIOD, true},
        {1e12, VQ_VK_FRAME_REPORT_DEFAULT_PERIOD, true},
        {NAN, VQ_VK_FRAME_REPORT_DEFAULT_PERIOD, true},
        {INFINITY, VQ_VK_FRAME_REPORT_DEFAULT_PERIOD, true},
    };
    for (const Case& c : cases) {
        bool refused = !c.refused;
        EXPECT_EQ(VQ_FrameReport_ChoosePeriod(c.requested, &refused), c.taken) << c.requested;
        EXPECT_EQ(refused, c.refused) << c.requested;
    }
}

// Two frames of 20 and 30 ms: a scene target and the back buffer twice in the second.
TEST(FrameReportSums, TargetsAreAveragedAndSharesSumToTheFrame) {
    vq_vk_frame_report_t report;
    VQ_FrameReport_Reset(&report, {true, true});
    vq_vk_frame_record_t first = {};
    first.frame_ms = 20;
    first.present_ms = 2;
    first.acquire_ms = 0;
    first.uploads = 3;
    first.passes = {Pass("scene", 100, 50, 4, 40, 5000, 6), Pass("back buffer", 200, 100, 2, 4, 20000, 4)};
    vq_vk_frame_record_t second = first;
    second.frame_ms = 30;
    second.present_ms = 4;
    second.uploads = 1;
    second.passes.push_back(Pass("back buffer", 200, 100, 1, 2, 10000, 2));
    VQ_FrameReport_Add(&report, &first);
    VQ_FrameReport_Add(&report, &second);

    std::vector<vq_vk_report_row_t> rows = VQ_FrameReport_Rows(&report);
    ASSERT_EQ(rows.size(), 4u);
    const vq_vk_report_row_t* scene = Row(rows, "scene");
    const vq_vk_report_row_t* back = Row(rows, "back buffer");
    const vq_vk_report_row_t* present = Row(rows, "present");
    const vq_vk_report_row_t* other = Row(rows, "other");
    ASSERT_TRUE(scene && back && present && other);
    EXPECT_DOUBLE_EQ(scene->draws, 4);
    EXPECT_DOUBLE_EQ(scene->overdraw, 1.0);
    EXPECT_DOUBLE_EQ(scene->ms, 6);
    EXPECT_DOUBLE_EQ(back->passes, 1.5);
    EXPECT_DOUBLE_EQ(back->draws, 2.5);
    EXPECT_DOUBLE_EQ(back->triangles, 5);
    EXPECT_DOUBLE_EQ(back->covered, 25000);
    EXPECT_DOUBLE_EQ(back->overdraw, 25000.0 / (200 * 100 * 1.5));
    EXPECT_DOUBLE_EQ(back->ms, 5);
    EXPECT_DOUBLE_EQ(present->ms, 3);
    EXPECT_DOUBLE_EQ(other->ms, 25 - 6 - 5 - 3);
    EXPECT_NEAR(ShareSum(rows), 100.0, 1e-9);
    EXPECT_NEAR(back->share, 20.0, 1e-9);

    std::vector<std::string> lines = VQ_FrameReport_Format(&report, "at exit");
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    EXPECT_NE(text.find("Frame report (at exit): 2 frames, 25.000 ms a frame"), std::string::npos) << text;
    EXPECT_NE(text.find("pass into back buffer 200x100: 1.50 passes, 2.5 draws, 5 triangles, 25000 pixels covered "
                        "(overdraw 0.83), 5.000 ms, 20.0 %"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("present: 3.000 ms, 12.0 %"), std::string::npos) << text;
    EXPECT_NE(text.find("2.00 texture uploads"), std::string::npos) << text;
}

// Without timestamps the device's share is the CPU time of submission and waits; when the known
// parts take more than the frame, "other" is 0 and the shares are of their sum.
TEST(FrameReportSums, WithoutTimestampsAndWhenPartsExceedTheFrame) {
    vq_vk_frame_report_t report;
    VQ_FrameReport_Reset(&report, {false, false});
    vq_vk_frame_record_t frame = {};
    frame.frame_ms = 10;
    frame.submit_ms = 3;
    frame.wait_ms = 9;
    frame.present_ms = 3;
    frame.passes = {Pass("back buffer", 10, 10, 1, 2, 0, 0)};
    VQ_FrameReport_Add(&report, &frame);
    std::vector<vq_vk_report_row_t> rows = VQ_FrameReport_Rows(&report);
    const vq_vk_report_row_t* device = Row(rows, "device (CPU time of submission and waits)");
    ASSERT_TRUE(device);
    EXPECT_DOUBLE_EQ(device->ms, 12);
    EXPECT_DOUBLE_EQ(Row(rows, "other")->ms, 0);
    EXPECT_NEAR(device->share, 80.0, 1e-9);
    EXPECT_NEAR(ShareSum(rows), 100.0, 1e-9);
    EXPECT_NE(VQ_FrameReport_Format(&report, "x")[0].find("not offered"), std::string::npos);
}

TEST(FrameReportSums, NoFramesSaysSo) {
    vq_vk_frame_report_t report;
    VQ_FrameReport_Reset(&report, {true, true});
    EXPECT_TRUE(VQ_FrameReport_Rows(&report).empty());
    EXPECT_EQ(VQ_FrameReport_Format(&report, "at exit")[0], "Frame report (at exit): no frames.");
}

// Still frames are not drawn frames: they are counted apart and take no part in the averages.
TEST(FrameReportSums, StillFramesAreCountedApart) {
    vq_vk_frame_report_t report;
    VQ_FrameReport_Reset(&report, {true, true});
    report.still_frames = 3;
    EXPECT_EQ(VQ_FrameReport_Format(&report, "every 5 s")[0],
              "Frame report (every 5 s): no frames drawn; 3 still frames not drawn.");
    vq_vk_frame_record_t frame = {};
    frame.frame_ms = 10;
    VQ_FrameReport_Add(&report, &frame);
    EXPECT_EQ(report.frames, 1u);
    EXPECT_EQ(report.still_frames, 3u);
    std::vector<std::string> lines = VQ_FrameReport_Format(&report, "at exit");
    EXPECT_EQ(lines[0].rfind("Frame report (at exit): 1 frames, 10.000 ms a frame;", 0), 0u) << lines[0];
    EXPECT_EQ(lines.back(), "Frame report:   3 still frames not drawn.");
    VQ_FrameReport_Reset(&report, {true, true});
    EXPECT_EQ(report.still_frames, 0u);
}

}  // namespace
