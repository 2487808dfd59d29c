// The frame report on a recorded frame of known content: a 32 x 32 target filled by one quad,
// then the back buffer with two quads of known size, each pass counted and timed by the device.
#include "SdlTestWindow.h"
#include "VulkanDrawTestSupport.h"

#include <gtest/gtest.h>

#include <string.h>

namespace {

using vqtest::TestProgram;
using vqtest::TestVertex;

const uint32_t kBack = 64, kTarget = 32;

struct FrameReport : ::testing::Test {
    vqtest::ValidationLog validation;
    vqtest::RendererLines lines;
    RendererImplementationVulkan* renderer = nullptr;
    std::vector<vq_renderer_buffer_t*> buffers;

    void SetUp() override {
        renderer = new RendererImplementationVulkan(nullptr, "tests_renderer_vulkan");
        renderer->SetFrameReport(60);
        vq_renderer_platform_t platform = {nullptr, 1};
        vq_display_parameters_t display = {int32_t(kBack), int32_t(kBack), 1};
        ASSERT_TRUE(renderer->Init(nullptr, &platform, &display));
    }
    void TearDown() override {
        for (vq_renderer_buffer_t* b : buffers) renderer->ReleaseBuffer(b);
        delete renderer;
        EXPECT_EQ(validation.Contents(), "");
        EXPECT_EQ(lines.CountAtLevel(2), 0);
    }
    // Draws a quad over the pixel rectangle of a size x size target.
    void Quad(float x, float y, float w, float h, uint32_t size) {
        TestVertex quad[4];
        vqtest::QuadVertices(quad, x, y, w, h, 0xFF808080, size, size);
        std::vector<uint16_t> i = vqtest::QuadIndices(1);
        vq_renderer_buffer_t* vertices = renderer->CreateBuffer(sizeof(quad), VQ_BUFFER_VERTEX, 0, 0, quad);
        vq_renderer_buffer_t* indices = renderer->CreateBuffer(12, VQ_BUFFER_INDEX, 0, 0, i.data());
        buffers.push_back(vertices);
        buffers.push_back(indices);
        renderer->DrawIndexed(vertices, indices, 6, 1);
    }
};

TEST_F(FrameReport, RecordedFrameGivesEachPassItsCountsAndTheMainThreadSharesSumToTheFrame) {
    TestProgram program;
    ASSERT_TRUE(program.Create(renderer, VQ_TEST_PROGRAM(kQuadVertex7, kColorPixel), 0, 1, 16, 0));
    vq_bitmap_t target = {};
    target.name = const_cast<char*>("known target");
    target.format = VQ_TEXTURE_FORMAT_RGBA8;
    target.type = VQ_TEXTURE_TYPE_2D;
    target.pixel_width = target.width = kTarget;
    target.pixel_height = target.height = kTarget;
    target.mip_levels = 1;
    target.flags = VQ_BITMAP_FLAG_RENDER_TARGET;
    ASSERT_TRUE(renderer->CreateTexture(&target));
    const float black[4] = {0, 0, 0, 1};

    renderer->BeginFrame(0);
    // One texture upload during the frame.
    vq_bitmap_t picture = {};
    vq_texture_lock_t lock = renderer->LockTexturePixels(&picture, 4, 4);
    memset(lock.pixels, 0xFF, 4 * 4 * 4);
    void* texture = renderer->CreateTextureFromPixels(&picture, 4, 4, lock.pixels, lock.pitch, false);
    ASSERT_NE(texture, nullptr);
    vq_render_targets_t to_target = {};
    to_target.color[0] = &target;
    ASSERT_TRUE(renderer->SetRenderTargets(&to_target));
    renderer->SetViewport(0, 0, kTarget, kTarget);
    renderer->Clear(black);
    renderer->SetShaderProgram(&program.shader);
    renderer->SetDepthTestEnable(false);
    Quad(0, 0, kTarget, kTarget, kTarget);  // 1024 pixels
    vq_render_targets_t back_buffer = {};
    ASSERT_TRUE(renderer->SetRenderTargets(&back_buffer));
    renderer->SetViewport(0, 0, kBack, kBack);
    renderer->ClearColorAndDepth(black, 1.0f);
    Quad(0, 0, 32, kBack, kBack);  // 2048 pixels
    Quad(40, 8, 16, 16, kBack);    // 256 pixels, apart from the first
    EXPECT_TRUE(renderer->EndFrame());

    vq_vk_frame_report_t report;
    ASSERT_TRUE(renderer->FinishFrameReport(&report));
    EXPECT_EQ(report.frames, 1u);
    EXPECT_EQ(report.uploads, 1u);
    EXPECT_TRUE(report.caps.timestamps);
    ASSERT_TRUE(report.caps.covered);
    std::vector<vq_vk_report_row_t> rows = VQ_FrameReport_Rows(&report);
    ASSERT_EQ(rows.size(), 7u);
    // The main thread's parts first: they make up the frame's wall time, the game's share with them.
    const char* main_thread[] = {"game", "acquire", "submission", "waiting for the device", "hand-over"};
    double sum_ms = 0, sum_share = 0;
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(rows[i].name, main_thread[i]);
        EXPECT_GE(rows[i].ms, 0) << rows[i].name;
        sum_ms += rows[i].ms;
        sum_share += rows[i].share;
    }
    EXPECT_GT(report.frame_ms, 0);
    EXPECT_NEAR(sum_ms, report.frame_ms, 1e-6);
    EXPECT_NEAR(sum_share, 100.0, 1e-9);
    // Then the passes, on the device.
    struct Expected {
        const char* name;
        uint32_t size;
        double draws, triangles, covered;
    } expected[] = {{"known target", kTarget, 1, 2, 1024}, {"back buffer", kBack, 2, 4, 2304}};
    for (int i = 0; i < 2; i++) {
        const vq_vk_report_row_t& row = rows[5 + i];
        EXPECT_EQ(row.name, expected[i].name);
        EXPECT_EQ(row.width, expected[i].size);
        EXPECT_EQ(row.height, expected[i].size);
        EXPECT_DOUBLE_EQ(row.passes, 1);
        EXPECT_DOUBLE_EQ(row.draws, expected[i].draws) << row.name;
        EXPECT_DOUBLE_EQ(row.triangles, expected[i].triangles) << row.name;
        EXPECT_DOUBLE_EQ(row.covered, expected[i].covered) << row.name;
        EXPECT_DOUBLE_EQ(row.overdraw, expected[i].covered / (expected[i].size * expected[i].size)) << row.name;
        EXPECT_GT(row.ms, 0) << row.name;
    }

    renderer->ReleaseTexture(texture);
    renderer->ReleaseTexture(target.texture);
    program.Destroy(renderer);
}

// Frames that keep the device busy while the program does nothing between them: their time is the
// device's, and the report says so (waiting for it, or in the submission that waits for the frame
// before), never the game's. Reading a frame's queries waits for the device too.
TEST(FrameReportDevice, ADeviceBoundFrameIsNotTheGamesTime) {
    vqtest::ValidationLog validation;
    const uint32_t size = 512;
    RendererImplementationVulkan renderer(nullptr, "tests_renderer_vulkan");
    renderer.SetFrameReport(60);
    vq_renderer_platform_t platform = {nullptr, 1};
    vq_display_parameters_t display = {int32_t(size), int32_t(size), 1};
    ASSERT_TRUE(renderer.Init(nullptr, &platform, &display));
    TestProgram program;
    ASSERT_TRUE(program.Create(&renderer, VQ_TEST_PROGRAM(kQuadVertex7, kColorPixel), 0, 1, 16, 0));
    TestVertex quad[4];
    vqtest::QuadVertices(quad, 0, 0, size, size, 0xFF808080, size, size);
    std::vector<uint16_t> i = vqtest::QuadIndices(1);
    vq_renderer_buffer_t* vertices = renderer.CreateBuffer(sizeof(quad), VQ_BUFFER_VERTEX, 0, 0, quad);
    vq_renderer_buffer_t* indices = renderer.CreateBuffer(12, VQ_BUFFER_INDEX, 0, 0, i.data());
    const float black[4] = {0, 0, 0, 1};
    for (int frame = 0; frame < 4; frame++) {
        renderer.BeginFrame(0);
        vq_render_targets_t back_buffer = {};
        ASSERT_TRUE(renderer.SetRenderTargets(&back_buffer));
        renderer.SetViewport(0, 0, size, size);
        renderer.ClearColorAndDepth(black, 1.0f);
        renderer.SetShaderProgram(&program.shader);
        renderer.SetDepthTestEnable(false);
        for (int n = 0; n < 200; n++) renderer.DrawIndexed(vertices, indices, 6, 1);
        EXPECT_TRUE(renderer.EndFrame());
    }
    vq_vk_frame_report_t report;
    ASSERT_TRUE(renderer.FinishFrameReport(&report));
    double game = -1, device = 0;
    for (const vq_vk_report_row_t& row : VQ_FrameReport_Rows(&report)) {
        if (row.name == "game") game = row.share;
        if (row.name == "waiting for the device" || row.name == "submission") device += row.share;
    }
    // The game's share is the recording of 200 draws: a few percent, however loaded the machine (with the query reads counted as the
    // game's, about a third).
    EXPECT_GE(game, 0);
    EXPECT_LT(game, 15) << "the device's time was counted as the game's";
    EXPECT_GT(device, 85);
    renderer.ReleaseBuffer(vertices);
    renderer.ReleaseBuffer(indices);
    program.Destroy(&renderer);
    renderer.Shutdown();
    EXPECT_EQ(validation.Contents(), "");
}

TEST_F(FrameReport, ShutdownLogsTheLastFramesAndAnOffRendererHasNoReport) {
    for (int i = 0; i < 5; i++) {
        renderer->BeginFrame(0);
        vq_render_targets_t back_buffer = {};
        ASSERT_TRUE(renderer->SetRenderTargets(&back_buffer));
        EXPECT_TRUE(renderer->EndFrame());
    }
    renderer->Shutdown();
    std::string logged;
    for (auto& line : lines.Lines()) logged += line.second + "\n";
    EXPECT_NE(logged.find("Frame report (at exit): 5 frames drawn"), std::string::npos) << logged;
    EXPECT_NE(logged.find("pass into back buffer 64x64: 1.00 passes, 0.0 draws"), std::string::npos) << logged;

    RendererImplementationVulkan plain(nullptr, "tests_renderer_vulkan");
    vq_renderer_platform_t platform = {nullptr, 1};
    vq_display_parameters_t display = {16, 16, 1};
    ASSERT_TRUE(plain.Init(nullptr, &platform, &display));
    vq_vk_frame_report_t report;
    EXPECT_FALSE(plain.IsFrameReportOn());
    EXPECT_FALSE(plain.FinishFrameReport(&report));
}

// A window resized every frame, down to 1 x 1 and back, presented the way the game presents on a
// CPU device: every frame is drawn and handed over, and the report stays whole (its spans, one a
// frame, and shares that add up to the frame).
TEST(FrameReportWindow, WindowResizedEveryFrameKeepsTheReportWhole) {
    vqtest::ValidationLog validation;
    vqtest::RendererLines lines;
    vqtest::SdlTestWindow window(400, 300, true);
    if (!window.HasDisplay()) GTEST_SKIP() << "no display";
    ASSERT_TRUE(window.Ok());
    RendererImplementationVulkan renderer(window.Host(), "tests_renderer_vulkan");
    renderer.SetFrameReport(60);
    vq_renderer_platform_t platform = {window.Host(), 0};
    vq_display_parameters_t display = {400, 300, 1};
    ASSERT_TRUE(renderer.Init(nullptr, &platform, &display));
    const int sizes[][2] = {{1, 1}, {400, 300}, {2, 1}, {1, 2}, {333, 17}, {1, 1}, {640, 480}, {5, 400}};
    const float color[4] = {0.2f, 0.4f, 0.6f, 1.0f};
    const int frames = 3 * static_cast<int>(sizeof(sizes) / sizeof(sizes[0]));
    for (int i = 0; i < frames; i++) {
        window.Resize(sizes[i % 8][0], sizes[i % 8][1]);
        window.Pump();
        renderer.RequestRedraw();
        renderer.BeginFrame(0);
        vq_render_targets_t back_buffer = {};
        if (renderer.SetRenderTargets(&back_buffer)) {
            renderer.ClearDepth(1.0f);
            renderer.Clear(color);
        }
        renderer.EndFrame();
    }
    vq_vk_frame_report_t report;
    ASSERT_TRUE(renderer.FinishFrameReport(&report));
    EXPECT_EQ(report.frames + report.still_frames, static_cast<uint64_t>(frames));
    EXPECT_GT(report.frames, 0u);
    EXPECT_GT(window.PresentPixelsCalls(), 0);
    double share = 0;
    for (const vq_vk_report_row_t& row : VQ_FrameReport_Rows(&report))
        if (row.width == 0 && row.height == 0) share += row.share;
    EXPECT_NEAR(share, 100.0, 1e-9);
    renderer.Shutdown();
    EXPECT_EQ(lines.CountAtLevel(2), 0);
    EXPECT_EQ(validation.Contents(), "");
}

}  // namespace
