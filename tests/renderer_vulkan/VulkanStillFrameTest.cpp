// Still frames: a frame whose recorded work matches the last presented frame's is neither
// submitted nor presented, and anything that changes the picture, or needs a real frame, makes
// the next frame a drawn one.
#include "SdlTestWindow.h"
#include "VulkanDrawTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using vqtest::TestProgram;
using vqtest::TestVertex;

struct StillFrames : vqtest::DrawFixture {
    TestProgram program;
    vq_renderer_buffer_t* vertices = nullptr;
    vq_renderer_buffer_t* indices = nullptr;
    std::vector<void*> textures;
    void* texture = nullptr;
    // What a frame draws: the clear colour, the quad's colour and offset, the texture.
    float clear[4] = {0, 0, 0, 1};
    float offset[4] = {0, 0, 0, 0};
    int32_t blend = VQ_BLEND_NULL;

    void SetUp() override {
        DrawFixture::SetUp();
        // Offscreen without a window every frame is drawn unless asked otherwise.
        renderer->SetStillFrameSkipping(true);
        ASSERT_TRUE(program.Create(renderer, VQ_TEST_PROGRAM(kQuadVertex7, kTexturedPixel), 1, 1, 16, 0));
        TestVertex quad[4];
        vqtest::QuadVertices(quad, 8, 8, 32, 32, 0xFFFFFFFF, kSize, kSize);
        vertices = MakeBuffer(VQ_BUFFER_VERTEX, quad, sizeof(quad));
        std::vector<uint16_t> i = vqtest::QuadIndices(1);
        indices = MakeBuffer(VQ_BUFFER_INDEX, i.data(), i.size() * 2);
        texture = Texture(0xFF0000FF);
    }
    void TearDown() override {
        if (renderer) {
            renderer->ReleaseBuffer(vertices);
            renderer->ReleaseBuffer(indices);
            for (void* t : textures) renderer->ReleaseTexture(t);
            program.Destroy(renderer);
        }
        DrawFixture::TearDown();
    }
    // A 2 x 2 texture of one colour (bytes R, G, B, A from the low byte up); its upload is queued.
    void* Texture(uint32_t rgba) {
        vq_bitmap_t bitmap = {};
        vq_texture_lock_t lock = renderer->LockTexturePixels(&bitmap, 2, 2);
        for (int i = 0; i < 4; i++) memcpy(static_cast<uint8_t*>(lock.pixels) + 4 * i, &rgba, 4);
        void* made = renderer->CreateTextureFromPixels(&bitmap, 2, 2, lock.pixels, lock.pitch, false);
        textures.push_back(made);
        return made;
    }
    void SetQuadColor(uint32_t color) {
        TestVertex quad[4];
        vqtest::QuadVertices(quad, 8, 8, 32, 32, color, kSize, kSize);
        ASSERT_TRUE(vqtest::FillBuffer(renderer, vertices, quad, sizeof(quad)));
    }
    void Record() {
        Begin(clear);
        renderer->SetShaderProgram(&program.shader);
        program.SetVertexConstants(offset, sizeof(offset));
        renderer->SetBlendMode(blend);
        void* bound[8] = {texture};
        renderer->SetTextures(bound);
        renderer->SetSamplerFilter(0, 1, 1, 1, false);
        renderer->DrawIndexed(vertices, indices, 6, 1);
    }
    // Draws the scene; whether the renderer left the frame unsubmitted as still.
    bool Frame() {
        uint32_t before = renderer->GetStatistics().still_frames;
        Record();
        End();
        bool still = renderer->WasLastFrameStill();
        EXPECT_EQ(renderer->GetStatistics().still_frames, before + (still ? 1u : 0u));
        return still;
    }
    std::vector<uint8_t> Capture() {
        Record();
        return EndAndCapture();
    }
    static std::string Rgba(const std::vector<uint8_t>& rgba, uint32_t x, uint32_t y) {
        const uint8_t* p = vqtest::Pixel(rgba, kSize, x, y);
        char text[32];
        snprintf(text, sizeof(text), "%d,%d,%d,%d", p[0], p[1], p[2], p[3]);
        return text;
    }
};

TEST_F(StillFrames, FirstFrameIsDrawnAndTheSameFramesAfterItAreNotSubmitted) {
    EXPECT_FALSE(Frame()) << "the first frame";
    for (int i = 0; i < 4; i++) {
        uint32_t context = renderer->GetFrameContextIndex();
        EXPECT_TRUE(Frame()) << "frame " << i + 2;
        // Nothing was submitted: the frame's context has no work pending.
        EXPECT_FALSE(renderer->IsContextPending(context));
    }
    EXPECT_EQ(renderer->GetStatistics().still_frames, 4u);
    // A capture needs a real frame, and it shows the picture the still frames kept.
    std::vector<uint8_t> rgba = Capture();
    EXPECT_FALSE(renderer->WasLastFrameStill());
    EXPECT_EQ(Rgba(rgba, 20, 20), "255,0,0,255");
    EXPECT_EQ(Rgba(rgba, 50, 50), "0,0,0,255");
}

// Offscreen without a window (tests, benchmarks) the same frame is drawn every time by default.
struct OffscreenFrames : vqtest::DrawFixture {};

TEST_F(OffscreenFrames, WithoutAWindowEveryFrameIsDrawnByDefault) {
    for (int i = 0; i < 4; i++) {
        EmptyFrame();
        EXPECT_FALSE(renderer->WasLastFrameStill()) << "frame " << i;
    }
    EXPECT_EQ(renderer->GetStatistics().still_frames, 0u);
}

// Each change of what the frame holds or needs is drawn once; the same frame after it is still
// again; and going back to the earlier picture is a change as well.
TEST_F(StillFrames, EveryChangeIsDrawnOnceAndChangingBackIsDrawnToo) {
    struct Row {
        const char* change;
        std::function<void(StillFrames*)> apply;
        std::function<void(StillFrames*)> undo;  // back to the first picture (null: nothing to undo)
    } rows[] = {
        {"vertex data", [](StillFrames* f) { f->SetQuadColor(0xFF00FF00); },
         [](StillFrames* f) { f->SetQuadColor(0xFFFFFFFF); }},
        {"constant data", [](StillFrames* f) { f->offset[0] = 0.25f; }, [](StillFrames* f) { f->offset[0] = 0; }},
        {"clear colour", [](StillFrames* f) { f->clear[2] = 1; }, [](StillFrames* f) { f->clear[2] = 0; }},
        {"render state", [](StillFrames* f) { f->blend = VQ_BLEND_ADDITIVE; },
         [](StillFrames* f) { f->blend = VQ_BLEND_NULL; }},
        {"another texture", [](StillFrames* f) { f->texture = f->Texture(0xFFFF0000); },
         [](StillFrames* f) { f->texture = f->textures[0]; }},
        {"an upload of a texture the frame does not show", [](StillFrames* f) { f->Texture(0xFF00FFFF); }, nullptr},
        {"a redraw request (the window lost its contents)", [](StillFrames* f) { f->renderer->RequestRedraw(); },
         nullptr},
        {"a new back-buffer size", [](StillFrames* f) { ASSERT_TRUE(f->renderer->Resize(kSize, kSize)); }, nullptr},
    };
    EXPECT_FALSE(Frame());
    EXPECT_TRUE(Frame());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.change);
        row.apply(this);
        EXPECT_FALSE(Frame()) << "the changed frame was not drawn";
        EXPECT_TRUE(Frame()) << "the same frame again was drawn";
        if (!row.undo) continue;
        row.undo(this);
        EXPECT_FALSE(Frame()) << "the frame back to the first picture was not drawn";
        EXPECT_TRUE(Frame());
    }
    // After all of it the picture is the first one.
    std::vector<uint8_t> rgba = Capture();
    EXPECT_EQ(Rgba(rgba, 20, 20), "255,0,0,255");
}

TEST_F(StillFrames, ReadBackOfATargetAndOffSwitchGiveRealFrames) {
    vq_bitmap_t target = {};
    target.name = const_cast<char*>("still target");
    target.format = VQ_TEXTURE_FORMAT_RGBA8;
    target.type = VQ_TEXTURE_TYPE_2D;
    target.pixel_width = target.width = 16;
    target.pixel_height = target.height = 16;
    target.mip_levels = 1;
    target.flags = VQ_BITMAP_FLAG_RENDER_TARGET;
    ASSERT_TRUE(renderer->CreateTexture(&target));
    // A frame that clears the target, so that it holds something to read.
    renderer->BeginFrame(0);
    vq_render_targets_t to_target = {};
    to_target.color[0] = &target;
    ASSERT_TRUE(renderer->SetRenderTargets(&to_target));
    renderer->Clear(clear);
    End();
    EXPECT_FALSE(Frame());
    EXPECT_TRUE(Frame());
    std::vector<uint8_t> pixels(16 * 16 * 4);
    ASSERT_TRUE(renderer->CopyRenderTargetToPixels(&target, pixels.data()));
    EXPECT_FALSE(Frame()) << "after a read-back";
    EXPECT_TRUE(Frame());
    renderer->SetStillFrameSkipping(false);
    EXPECT_FALSE(Frame());
    EXPECT_FALSE(Frame());
    renderer->SetStillFrameSkipping(true);
    EXPECT_TRUE(Frame());
    renderer->ReleaseTexture(target.texture);
}

// A target drawn without a clear keeps what earlier frames left in it: the same commands give
// another picture each frame, so such frames are always drawn. Cleared first, it is still.
TEST_F(StillFrames, TargetThatKeepsEarlierFramesIsAlwaysDrawnAClearedOneIsNot) {
    vq_bitmap_t target = {};
    target.name = const_cast<char*>("accumulating target");
    target.format = VQ_TEXTURE_FORMAT_RGBA8;
    target.type = VQ_TEXTURE_TYPE_2D;
    target.pixel_width = target.width = kSize;
    target.pixel_height = target.height = kSize;
    target.mip_levels = 1;
    target.flags = VQ_BITMAP_FLAG_RENDER_TARGET;
    ASSERT_TRUE(renderer->CreateTexture(&target));
    vq_render_targets_t to_target = {};
    to_target.color[0] = &target;
    const float black[4] = {0, 0, 0, 1};
    // Each frame adds a little red to the target, then shows the target on the back buffer.
    auto frame = [&](bool clear_target) {
        uint32_t before = renderer->GetStatistics().still_frames;
        renderer->BeginFrame(0);
        ASSERT_TRUE(renderer->SetRenderTargets(&to_target));
        renderer->SetViewport(0, 0, kSize, kSize);
        if (clear_target) renderer->Clear(black);
        renderer->SetShaderProgram(&program.shader);
        program.SetVertexConstants(offset, sizeof(offset));
        renderer->SetBlendMode(VQ_BLEND_ADDITIVE);
        void* bound[8] = {textures[0]};
        renderer->SetTextures(bound);
        renderer->DrawIndexed(vertices, indices, 6, 1);
        ASSERT_TRUE(renderer->SetRenderTargets(&back_buffer));
        renderer->ClearColorAndDepth(black, 1.0f);
        renderer->SetBlendMode(VQ_BLEND_NULL);
        bound[0] = target.texture;
        renderer->SetTextures(bound);
        renderer->DrawIndexed(vertices, indices, 6, 1);
        End();
        EXPECT_EQ(renderer->GetStatistics().still_frames - before, renderer->WasLastFrameStill() ? 1u : 0u);
    };
    for (int i = 0; i < 4; i++) {
        frame(false);
        EXPECT_FALSE(renderer->WasLastFrameStill()) << "accumulating frame " << i;
    }
    frame(true);
    EXPECT_FALSE(renderer->WasLastFrameStill());
    frame(true);
    EXPECT_TRUE(renderer->WasLastFrameStill());
    // A frame that only samples the target (drawn by a frame before) is still when repeated.
    for (int i = 0; i < 3; i++) {
        uint32_t before = renderer->GetStatistics().still_frames;
        Begin();
        renderer->SetShaderProgram(&program.shader);
        program.SetVertexConstants(offset, sizeof(offset));
        void* bound[8] = {target.texture};
        renderer->SetTextures(bound);
        renderer->DrawIndexed(vertices, indices, 6, 1);
        End();
        EXPECT_EQ(renderer->WasLastFrameStill(), i > 0) << "sampling frame " << i;
        EXPECT_EQ(renderer->GetStatistics().still_frames - before, i > 0 ? 1u : 0u);
    }
    renderer->ReleaseTexture(target.texture);
}

// Through the window's PresentPixels slot: a still frame is not handed to the window, and the
// window's redraw request (an expose) makes the next one a presented frame.
bool g_redraw_requested = false;
bool TakeRedraw(void*) {
    bool requested = g_redraw_requested;
    g_redraw_requested = false;
    return requested;
}

TEST(StillFramesWindow, StillFramesAreNotPresentedAndAnExposePresentsAgain) {
    vqtest::ValidationLog validation;
    vqtest::SdlTestWindow window(64, 64, true);
    if (!window.HasDisplay()) GTEST_SKIP() << "no display";
    ASSERT_TRUE(window.Ok()) << SDL_GetError();
    vq_host_window_t host = *window.Host();
    host.TakeRedrawRequest = &TakeRedraw;
    {
        RendererImplementationVulkan renderer(&host, "tests_renderer_vulkan");
        vq_renderer_platform_t platform = {&host, 1};
        vq_display_parameters_t display = {64, 64, 1};
        ASSERT_TRUE(renderer.Init(nullptr, &platform, &display));
        ASSERT_TRUE(renderer.PresentsThroughHost());
        auto frame = [&]() {
            window.Pump();
            renderer.BeginFrame(0);
            vq_render_targets_t back_buffer = {};
            ASSERT_TRUE(renderer.SetRenderTargets(&back_buffer));
            renderer.ClearDepth(1.0f);
            const float color[4] = {1.0f, 0.5f, 0.25f, 1.0f};
            renderer.Clear(color);
            EXPECT_TRUE(renderer.EndFrame());
        };
        // The window's own events (shown, exposed) may ask for a redraw at first.
        for (int i = 0; i < 3; i++) frame();
        // A drawn frame reaches the window at the latest with the next frame, still or not.
        frame();
        EXPECT_FALSE(renderer.HasPendingPresent());
        int presented = window.PresentPixelsCalls();
        for (int i = 0; i < 3; i++) frame();
        EXPECT_EQ(window.PresentPixelsCalls(), presented) << "still frames reached the window";
        g_redraw_requested = true;
        frame();
        frame();
        EXPECT_EQ(window.PresentPixelsCalls(), presented + 1) << "the expose did not present";
        frame();
        EXPECT_EQ(window.PresentPixelsCalls(), presented + 1);
    }
    EXPECT_EQ(validation.Contents(), "");
}

}  // namespace
