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

vq_vk_frame_span_t Span(double frame, double acquire, double submit, double wait, double present, bool still = false) {
    vq_vk_frame_span_t span = {};
    span.frame_ms = frame;
    span.acquire_ms = acquire;
    span.submit_ms = submit;
    span.wait_ms = wait;
    span.present_ms = present;
    span.still = still;
    return span;
}

// Two drawn frames of 20 and 30 ms on the main thread, with a scene target and the back buffer
// (twice in the second) on the device: the main thread's parts, the game's share among them, make
// up the frame's wall time; the passes are shares of the same wall time, apart from that sum.
TEST(FrameReportSums, MainThreadPartsAddUpToTheFrameAndPassesStandApart) {
    vq_vk_frame_report_t report;
    VQ_FrameReport_Reset(&report, {true, true});
    vq_vk_frame_record_t first = {};
    first.uploads = 3;
    first.passes = {Pass("scene", 100, 50, 4, 40, 5000, 6), Pass("back buffer", 200, 100, 2, 4, 20000, 4)};
    vq_vk_frame_record_t second = first;
    second.uploads = 1;
    second.passes.push_back(Pass("back buffer", 200, 100, 1, 2, 10000, 2));
    VQ_FrameReport_Add(&report, &first);
    VQ_FrameReport_Add(&report, &second);
    vq_vk_frame_span_t spans[] = {Span(20, 1, 1, 6, 2), Span(30, 1, 3, 10, 4)};
    // The slowest frame built three pipelines: its hitch is theirs.
    spans[1].pipelines = 3;
    spans[1].pipeline_ms = 9;
    for (const vq_vk_frame_span_t& span : spans) VQ_FrameReport_AddSpan(&report, &span);

    std::vector<vq_vk_report_row_t> rows = VQ_FrameReport_Rows(&report);
    ASSERT_EQ(rows.size(), 7u);
    const char* main_thread[] = {"game", "acquire", "submission", "waiting for the device", "hand-over"};
    const double main_ms[] = {25 - 1 - 2 - 8 - 3, 1, 2, 8, 3};
    double main_sum_ms = 0, main_share = 0;
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(rows[i].name, main_thread[i]);
        EXPECT_EQ(rows[i].width, 0u);
        EXPECT_DOUBLE_EQ(rows[i].ms, main_ms[i]) << main_thread[i];
        EXPECT_NEAR(rows[i].share, 100.0 * main_ms[i] / 25, 1e-9) << main_thread[i];
        main_sum_ms += rows[i].ms;
        main_share += rows[i].share;
    }
    // The shares add up to the frame's wall time, the game's own CPU time with them.
    EXPECT_NEAR(main_sum_ms, 25.0, 1e-9);
    EXPECT_NEAR(main_share, 100.0, 1e-9);
    EXPECT_GT(Row(rows, "game")->share, 0);

    const vq_vk_report_row_t* scene = Row(rows, "scene");
    const vq_vk_report_row_t* back = Row(rows, "back buffer");
    ASSERT_TRUE(scene && back);
    EXPECT_DOUBLE_EQ(scene->draws, 4);
    EXPECT_DOUBLE_EQ(scene->overdraw, 1.0);
    EXPECT_DOUBLE_EQ(scene->ms, 6);
    EXPECT_NEAR(scene->share, 24.0, 1e-9);
    EXPECT_DOUBLE_EQ(back->passes, 1.5);
    EXPECT_DOUBLE_EQ(back->draws, 2.5);
    EXPECT_DOUBLE_EQ(back->triangles, 5);
    EXPECT_DOUBLE_EQ(back->covered, 25000);
    EXPECT_DOUBLE_EQ(back->overdraw, 25000.0 / (200 * 100 * 1.5));
    EXPECT_DOUBLE_EQ(back->ms, 5);
    EXPECT_NEAR(back->share, 20.0, 1e-9);

    std::vector<std::string> lines = VQ_FrameReport_Format(&report, "at exit");
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    EXPECT_NE(text.find("Frame report (at exit): 2 frames drawn, 25.000 ms a frame (wall time from one frame's "
                        "start to the next)"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("main thread, game: 11.000 ms, 44.0 %"), std::string::npos) << text;
    // The slowest frame with its parts: where a hitch went.
    EXPECT_DOUBLE_EQ(report.slowest_ms, 30);
    EXPECT_NE(text.find("slowest frame 30.000 ms: game 12.000 ms, acquire 1.000 ms, submission 3.000 ms, waiting for "
                        "the device 10.000 ms, hand-over 4.000 ms. Of the game's: 3 pipelines built, 9.000 ms."),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("main thread, hand-over: 3.000 ms, 12.0 %"), std::string::npos) << text;
    EXPECT_NE(text.find("pass into back buffer 200x100: 1.50 passes, 2.5 draws, 5 triangles, 25000 pixels covered "
                        "(overdraw 0.83), 5.000 ms, 20.0 %"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("2.00 texture uploads; 1.50 pipelines built, 4.500 ms (of the game's share)"),
              std::string::npos)
        << text;
}

// The previous frame's hand-over happens at the next frame's start: it is in that frame's span
// and share, never more than the span (a part measured over the span would leave the game at 0 and
// the shares of something else than the frame).
TEST(FrameReportSums, TheHandOverIsAShareOfTheSpanItHappensIn) {
    vq_vk_frame_report_t report;
    VQ_FrameReport_Reset(&report, {false, false});
    vq_vk_frame_span_t span = Span(31, 0.5, 0.5, 4, 7);
    VQ_FrameReport_AddSpan(&report, &span);
    std::vector<vq_vk_report_row_t> rows = VQ_FrameReport_Rows(&report);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_DOUBLE_EQ(Row(rows, "game")->ms, 19);
    EXPECT_NEAR(Row(rows, "hand-over")->share, 100.0 * 7 / 31, 1e-9);
    EXPECT_NEAR(ShareSum(rows), 100.0, 1e-9);
    EXPECT_NE(VQ_FrameReport_Format(&report, "x")[0].find("not offered"), std::string::npos);
    // Parts over the span (a clock's rounding) leave the game at 0 and are the whole.
    VQ_FrameReport_Reset(&report, {false, false});
    span = Span(10, 0, 3, 5, 3);
    VQ_FrameReport_AddSpan(&report, &span);
    rows = VQ_FrameReport_Rows(&report);
    EXPECT_DOUBLE_EQ(Row(rows, "game")->ms, 0);
    EXPECT_NEAR(ShareSum(rows), 100.0, 1e-9);
    // A span from a broken clock counts for nothing.
    span = Span(-5, 0, 0, 0, 0);
    VQ_FrameReport_AddSpan(&report, &span);
    span = Span(NAN, 0, 0, 0, 0);
    VQ_FrameReport_AddSpan(&report, &span);
    EXPECT_EQ(report.frames, 1u);
    EXPECT_DOUBLE_EQ(report.frame_ms, 10);
}

TEST(FrameReportSums, NoFramesSaysSo) {
    vq_vk_frame_report_t report;
    VQ_FrameReport_Reset(&report, {true, true});
    EXPECT_TRUE(VQ_FrameReport_Rows(&report).empty());
    EXPECT_EQ(VQ_FrameReport_Format(&report, "at exit")[0], "Frame report (at exit): no frames.");
}

// Still frames are not drawn frames: they are counted apart, with their own time, and take no
// part in the drawn frames' averages.
TEST(FrameReportSums, StillFramesAreCountedApart) {
    vq_vk_frame_report_t report;
    VQ_FrameReport_Reset(&report, {true, true});
    vq_vk_frame_span_t still[] = {Span(1, 0, 0, 0, 0, true), Span(2, 0, 0, 0, 0, true), Span(0.5, 0, 0, 0, 0, true)};
    for (const vq_vk_frame_span_t& span : still) VQ_FrameReport_AddSpan(&report, &span);
    EXPECT_EQ(VQ_FrameReport_Format(&report, "every 5 s")[0],
              "Frame report (every 5 s): no frames drawn; 3 still frames not drawn, 1.167 ms a frame.");
    vq_vk_frame_span_t drawn = Span(10, 0, 1, 1, 1);
    VQ_FrameReport_AddSpan(&report, &drawn);
    EXPECT_EQ(report.frames, 1u);
    EXPECT_EQ(report.still_frames, 3u);
    EXPECT_DOUBLE_EQ(report.frame_ms, 10);
    std::vector<std::string> lines = VQ_FrameReport_Format(&report, "at exit");
    EXPECT_EQ(lines[0].rfind("Frame report (at exit): 1 frames drawn, 10.000 ms a frame", 0), 0u) << lines[0];
    EXPECT_EQ(lines.back(), "Frame report:   3 still frames not drawn, 1.167 ms a frame (apart from the above).");
    EXPECT_NEAR(Row(VQ_FrameReport_Rows(&report), "game")->ms, 7, 1e-9);
    VQ_FrameReport_Reset(&report, {true, true});
    EXPECT_EQ(report.still_frames, 0u);
}

}  // namespace
