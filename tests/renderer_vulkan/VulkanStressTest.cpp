#include "SdlTestWindow.h"
#include "VulkanDrawTestSupport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <memory>

namespace {

// 10,000 textured quads a frame for 300 frames into a window, every vertex buffer refilled
// each frame: nothing may be reported.
TEST(VulkanStress, TenThousandQuadsForThreeHundredFrames) {
    vqtest::Watchdog watchdog(240, "10,000 quads x 300 frames");
    const uint32_t kWidth = 320, kHeight = 240, kBuffers = 10, kQuadsPerBuffer = 1000, kFrames = 300;
    vqtest::RendererLines lines;
    // Keep the software driver mapped after the loader closes it, so that leak reports name it.
    dlopen("libvulkan_lvp.so", RTLD_NOW | RTLD_NODELETE);
    std::unique_ptr<vqtest::SdlTestWindow> window(new vqtest::SdlTestWindow(kWidth, kHeight));
    if (!window->HasDisplay()) GTEST_SKIP() << "no display";
    ASSERT_TRUE(window->Ok());
    std::unique_ptr<RendererImplementationVulkan> renderer(
        new RendererImplementationVulkan(window->Host(), "tests_renderer_vulkan"));
    vq_renderer_platform_t platform = {window->Host(), 0};
    vq_display_parameters_t display = {int32_t(kWidth), int32_t(kHeight), 1};
    ASSERT_TRUE(renderer->Init(nullptr, &platform, &display));

    vqtest::TestProgram program;
    ASSERT_TRUE(program.Create(renderer.get(), VQ_TEST_PROGRAM(kQuadVertex7, kTexturedPixel), 1, 1, 16, 0));
    vq_bitmap_t bitmap = {};
    vq_texture_lock_t lock = renderer->LockTexturePixels(&bitmap, 4, 4);
    memset(lock.pixels, 0xC0, 64);
    void* texture = renderer->CreateTextureFromPixels(&bitmap, 4, 4, lock.pixels, lock.pitch, false);
    ASSERT_NE(texture, nullptr);
    std::vector<uint16_t> quad_indices = vqtest::QuadIndices(kQuadsPerBuffer);
    vq_renderer_buffer_t* indices = renderer->CreateBuffer(static_cast<uint32_t>(quad_indices.size() * 2),
                                                           VQ_BUFFER_INDEX, 0, 0, quad_indices.data());
    std::vector<vq_renderer_buffer_t*> vertices;
    const uint32_t bytes = kQuadsPerBuffer * 4 * sizeof(vqtest::TestVertex);
    for (uint32_t b = 0; b < kBuffers; b++)
        vertices.push_back(renderer->CreateBuffer(bytes, VQ_BUFFER_VERTEX, 0, 0, nullptr));

    vq_render_targets_t back_buffer = {};
    const float clear[4] = {0.1f, 0.1f, 0.2f, 1};
    for (uint32_t frame = 0; frame < kFrames; frame++) {
        window->Pump();
        renderer->BeginFrame(0);
        ASSERT_TRUE(renderer->SetRenderTargets(&back_buffer));
        renderer->SetViewport(0, 0, kWidth, kHeight);
        renderer->ClearColorAndDepth(clear, 1.0f);
        renderer->SetShaderProgram(&program.shader);
        void* textures[8] = {texture};
        renderer->SetTextures(textures);
        for (uint32_t b = 0; b < kBuffers; b++) {
            vqtest::TestVertex* v = static_cast<vqtest::TestVertex*>(renderer->LockBuffer(vertices[b]));
            ASSERT_NE(v, nullptr);
            for (uint32_t q = 0; q < kQuadsPerBuffer; q++) {
                uint32_t n = b * kQuadsPerBuffer + q;
                float x = static_cast<float>((n * 7 + frame) % (kWidth - 4));
                float y = static_cast<float>((n * 3) % (kHeight - 4));
                vqtest::QuadVertices(v + q * 4, x, y, 4, 4, 0x80FFFFFF - n, kWidth, kHeight);
            }
            renderer->UnlockBuffer(vertices[b]);
            renderer->DrawIndexed(vertices[b], indices, kQuadsPerBuffer * 6, 1);
        }
        EXPECT_TRUE(renderer->EndFrame());
    }
    vq_vk_statistics_t stats = renderer->GetStatistics();
    EXPECT_EQ(stats.draws, kBuffers * kFrames);
    EXPECT_EQ(stats.draws_skipped, 0u);
    for (vq_renderer_buffer_t* b : vertices) renderer->ReleaseBuffer(b);
    renderer->ReleaseBuffer(indices);
    renderer->ReleaseTexture(texture);
    program.Destroy(renderer.get());
    renderer.reset();
    int errors = 0;
    for (auto& line : lines.Lines()) errors += line.second.find("Vulkan Renderer error") != std::string::npos;
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(lines.CountAtLevel(2), 0);
}

}  // namespace
