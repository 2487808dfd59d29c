// The graphics front end drawing through the Vulkan renderer on the software device, frames
// read back through the renderer's capture. Skipped (with the reason) while the renderer cannot
// make the front end's buffers or shader programs.
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "GraphicsTestSupport.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "filesystem/SearchPaths.h"
#include "graphics/Bitmaps.h"
#include "graphics/Fonts.h"
#include "graphics/Text.h"
#include "graphics/GraphicsService.h"
#include "graphics/GraphicsStartup.h"
#include "graphics/HighLevelRenderer.h"
#include "graphics/Shaders.h"
#include "renderer_vulkan/RendererImplementationVulkan.h"

namespace {

void Display640x480(vq_graphics_display_t* display) {
    display->back_buffer_width = 640;
    display->back_buffer_height = 480;
}

class VulkanDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The software driver and libcrypto (which a driver the loader probes pulls in, and which
        // keeps two small blocks) stay mapped after the loader closes them, so leak reports can
        // name them.
        dlopen("libvulkan_lvp.so", RTLD_NOW | RTLD_NODELETE);
        dlopen("libcrypto.so.3", RTLD_NOW | RTLD_NODELETE);
        renderer_ = new RendererImplementationVulkan(nullptr, "tests_graphics_vulkan");
        if (!renderer_->HasInstance()) GTEST_SKIP() << "no Vulkan instance";
        vq_renderer_platform_t platform = {nullptr, 1};
        vq_display_parameters_t display = {640, 480, 1};
        ASSERT_TRUE(renderer_->Init(nullptr, &platform, &display));
        initialized_ = true;
        VQG_SetDisplaySource(Display640x480);
        VQG_SetRenderer(renderer_);
        VQG_StartShaderTranslator(renderer_, false);
        renderer_->PostInit();
        VQG_CreateBufferManager(renderer_);
        if (!VQG_RestoreGraphics(renderer_))
            GTEST_SKIP() << "the Vulkan renderer does not yet make the front end's buffers or built-in shader "
                            "programs";
    }

    void TearDown() override {
        VQG_ReleaseGraphics();
        for (vq_bitmap_t* bitmap : bitmaps_) {
            renderer_->ReleaseTexture(bitmap->texture);
            delete bitmap;
        }
        if (initialized_) renderer_->Shutdown();
        VQG_StopShaderTranslator();
        VQG_ResetShaderTable();
        VQG_SetRenderer(nullptr);
        delete renderer_;
    }

    // One frame: the frame driver's set-up, the depth range, the caller's drawing, read back.
    template <typename Draw>
    std::vector<uint8_t> Frame(Draw draw) {
        std::vector<uint8_t> rgba;
        EXPECT_TRUE(renderer_->RequestCapture());
        renderer_->BeginFrame(0);
        VQG_BeginFrameDrawing();
        renderer_->OnFrameStarted();
        VQ_Graphics_ClearScreen(0, 0, 0);
        VQ_Graphics_SetDepthRange(10.1f, 144.0f, 384.0f);
        float z = 144.0f;
        VQ_Graphics_SetDepth(&z);
        draw();
        renderer_->OnFrameFinishing();
        VQG_CloseBatch();
        EXPECT_TRUE(renderer_->EndFrame());
        uint32_t width = 0, height = 0;
        EXPECT_TRUE(renderer_->ReadCapture(&rgba, &width, &height));
        EXPECT_EQ(width, 640u);
        EXPECT_EQ(height, 480u);
        SaveCapture(rgba);
        return rgba;
    }

    // With VQ_CAPTURE_DIR set, each frame is kept as raw RGBA, so that two builds' pictures can
    // be compared byte for byte.
    void SaveCapture(const std::vector<uint8_t>& rgba) {
        const char* folder = getenv("VQ_CAPTURE_DIR");
        if (!folder || !folder[0]) return;
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string path = std::string(folder) + "/" + info->test_suite_name() + "." + info->name() + "." +
                           std::to_string(captures_++) + ".rgba";
        if (FILE* file = fopen(path.c_str(), "wb")) {
            fwrite(rgba.data(), 1, rgba.size(), file);
            fclose(file);
        }
    }

    // A loaded bitmap from RGBA pixels.
    vq_bitmap_t* MakeBitmap(int32_t width, int32_t height, const uint8_t* pixels) {
        vq_bitmap_t* bitmap = new vq_bitmap_t();
        static char name[] = "test bitmap";
        bitmap->name = name;
        bitmap->width = bitmap->pixel_width = bitmap->texture_width = width;
        bitmap->height = bitmap->pixel_height = bitmap->texture_height = height;
        bitmap->format = VQ_TEXTURE_FORMAT_RGBA8;
        bitmap->type = VQ_TEXTURE_TYPE_2D;
        bitmap->mip_levels = 1;
        vq_texture_lock_t lock = renderer_->LockTexturePixels(bitmap, width, height);
        for (int32_t row = 0; lock.pixels && row < height; row++)
            memcpy((uint8_t*)lock.pixels + row * lock.pitch, pixels + row * width * 4, width * 4);
        bitmap->texture = renderer_->CreateTextureFromPixels(bitmap, width, height, lock.pixels, lock.pitch, false);
        bitmap->has_texture = 1;
        bitmap->state = 3;
        bitmap->u_max = bitmap->v_max = 1.0f;
        bitmaps_.push_back(bitmap);
        return bitmap;
    }

    RendererImplementationVulkan* renderer_ = nullptr;
    bool initialized_ = false;
    std::vector<vq_bitmap_t*> bitmaps_;
    int32_t captures_ = 0;
};

const uint8_t* Pixel(const std::vector<uint8_t>& rgba, int x, int y) { return &rgba[(size_t)(y * 640 + x) * 4]; }

// The bytes two captures of the same size differ in; `first` gets the first of them (the size when
// none).
size_t DifferingBytes(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, size_t* first) {
    size_t differing = 0;
    *first = a.size();
    for (size_t i = 0; i < a.size() && i < b.size(); i++) {
        if (a[i] == b[i]) continue;
        if (!differing++) *first = i;
    }
    return differing;
}

TEST_F(VulkanDrawTest, RedRectangleLightsItsPixelsOnly) {
    std::vector<uint8_t> rgba = Frame([] {
        float r = 1, g = 0, b = 0, x = 20, y = 30, w = 10, h = 10;
        VQG_SetColorValues(r, g, b);
        VQ_Graphics_DrawRect(&x, &y, &w, &h);
    });
    const uint8_t* inside = Pixel(rgba, 25, 35);
    EXPECT_NEAR(inside[0], 255, 1);
    EXPECT_NEAR(inside[1], 0, 1);
    EXPECT_NEAR(inside[2], 0, 1);
    const uint8_t* outside = Pixel(rgba, 19, 35);
    EXPECT_NEAR(outside[0], 0, 1);
}

// Plain quads (no texture: WHITE_TEXTURE) go to the flat-colour shader in the default one's place;
// the picture is the one the default shader gives, byte for byte: solid and translucent colours in
// every blend mode over a textured backdrop, per-vertex colour gradients, lines, a scissor, and a
// textured quad between them (which takes the default shader again).
TEST_F(VulkanDrawTest, PlainQuadsDrawnFlatGiveTheTexturedPicture) {
    uint8_t texels[16 * 16 * 4];
    for (int i = 0; i < 16 * 16; i++) {
        texels[4 * i + 0] = (uint8_t)(i * 7);
        texels[4 * i + 1] = (uint8_t)(255 - i);
        texels[4 * i + 2] = (uint8_t)(i * 13);
        texels[4 * i + 3] = (uint8_t)(128 + i / 2);
    }
    vq_bitmap_t* backdrop = MakeBitmap(16, 16, texels);
    HighLevelRenderer* h = VQG_GetHighLevelRenderer();
    ASSERT_NE(h->flat_shader, nullptr) << "the Vulkan renderer made no flat-colour shader";
    auto scene = [backdrop] {
        float x = 0, y = 0, angle = 0, scale = 20;  // the backdrop: 320 x 320 about the origin
        VQ_Graphics_SetPixelFilter(2);
        VQ_Graphics_DrawBitmapRS(backdrop, &x, &y, &angle, &scale);
        const int32_t blends[] = {VQ_BLEND_NORMAL,   VQ_BLEND_ADDITIVE,    VQ_BLEND_REPLACE,      VQ_BLEND_SUBTRACTIVE,
                                  VQ_BLEND_MULTIPLY, VQ_BLEND_MULTIPLY_2X, VQ_BLEND_MULTIPLY_ADD, VQ_BLEND_MIX_ADD};
        for (int i = 0; i < 8; i++) {
            float r = 0.1f + 0.11f * (float)i, g = 0.9f - 0.1f * (float)i, b = 0.37f, a = 0.2f + 0.1f * (float)i;
            float rx = 10.0f + 37.5f * (float)i, ry = 20.0f + 3.3f * (float)i, w = 33.3f, ht = 250.0f;
            VQ_Graphics_SetBlend(blends[i]);
            VQ_Graphics_SetColor(&r, &g, &b);
            VQ_Graphics_SetAlpha(&a);
            VQ_Graphics_DrawRect(&rx, &ry, &w, &ht);
        }
        VQ_Graphics_SetBlend(VQ_BLEND_NORMAL);
        // A textured quad between plain ones, then a gradient from the vertices' colours.
        float bx = 400, by = 300, bangle = 0.3f, bscale = 5;
        float one = 1;
        VQ_Graphics_SetColor(&one, &one, &one);
        VQ_Graphics_SetAlpha(&one);
        VQ_Graphics_DrawBitmapRS(backdrop, &bx, &by, &bangle, &bscale);
        const bool rgba = VQG_UsesRgbaVertexColors();
        const vq_vertex_t gradient[4] = {
            {330, 10, 0.5f, VQG_PackColor(1, 0, 0, 1, rgba), 0, 0},
            {630, 10, 0.5f, VQG_PackColor(0, 1, 0, 0.5f, rgba), 1, 0},
            {330, 200, 0.5f, VQG_PackColor(0, 0, 1, 0.75f, rgba), 0, 1},
            {630, 200, 0.5f, VQG_PackColor(1, 1, 1, 0.1f, rgba), 1, 1},
        };
        const uint16_t indices[6] = {0, 1, 2, 1, 3, 2};
        VQ_Graphics_SetTexture(0, nullptr);
        VQ_Graphics_DrawVertexData(VQ_VERTEX_FORMAT_2D, gradient, 4, indices, 6);
        float green = 0.6f, half = 0.5f, lx0 = 5, ly0 = 470, lx1 = 635, ly1 = 300;
        VQ_Graphics_SetColor(&half, &green, &half);
        VQ_Graphics_DrawLine(&lx0, &ly0, &lx1, &ly1);
        VQ_Graphics_PushScissorRectangle(100, 350, 120, 60);
        float sx = 50, sy = 320, sw = 300, sh = 150, quarter = 0.25f;
        VQ_Graphics_SetAlpha(&quarter);
        VQ_Graphics_DrawRect(&sx, &sy, &sw, &sh);
        VQ_Graphics_PopScissorRectangle();
    };
    std::vector<uint8_t> flat = Frame(scene);
    const uint32_t flat_draws = h->statistics.flat_draws;
    h->SetFlatShaderEnabled(false);
    std::vector<uint8_t> textured = Frame(scene);
    const uint32_t textured_flat_draws = h->statistics.flat_draws;
    h->SetFlatShaderEnabled(true);
    // Rectangles (one batch per blend change), the gradient, the line and the scissored rectangle.
    EXPECT_GE(flat_draws, 11u);
    EXPECT_EQ(textured_flat_draws, 0u);
    ASSERT_EQ(flat.size(), textured.size());
    size_t first = 0;
    EXPECT_EQ(DifferingBytes(flat, textured, &first), 0u)
        << "first at pixel " << first / 4 % 640 << "," << first / 4 / 640;
    // The scene is no blank: the backdrop, the rectangles and the gradient are on it.
    EXPECT_NE(Pixel(flat, 25, 100)[0], Pixel(flat, 500, 100)[0]);
}

// Quad batches that come out opaque (vertex alpha 255, a bitmap loaded from an image without
// alpha or none) are drawn unblended; the picture is the blended one byte for byte, in the window
// and in an RGBA8 target (alpha too). Translucent vertices, bitmaps with alpha and bitmaps a
// program made (whose texels may hold any alpha) stay blended, and so does a batch whose blend
// mode changes before it is drawn.
TEST_F(VulkanDrawTest, OpaqueBatchesDrawnUnblendedGiveTheBlendedPicture) {
    uint8_t texels[16 * 16 * 4], translucent[16 * 16 * 4];
    for (int i = 0; i < 16 * 16; i++) {
        texels[4 * i + 0] = translucent[4 * i + 0] = (uint8_t)(i * 7);
        texels[4 * i + 1] = translucent[4 * i + 1] = (uint8_t)(255 - i);
        texels[4 * i + 2] = translucent[4 * i + 2] = (uint8_t)(i * 13);
        texels[4 * i + 3] = 255;
        translucent[4 * i + 3] = (uint8_t)(60 + i / 2);
    }
    vq_bitmap_t* loaded = MakeBitmap(16, 16, texels);
    loaded->flags = VQ_BITMAP_FLAG_RELOADABLE;  // as an image without alpha loads
    vq_bitmap_t* with_alpha = MakeBitmap(16, 16, translucent);
    with_alpha->flags = VQ_BITMAP_FLAG_RELOADABLE | VQ_BITMAP_FLAG_ALPHA;
    vq_bitmap_t* made = MakeBitmap(16, 16, translucent);  // a program's own: no flags, any alpha
    vq_bitmap_desc_t desc = {VQ_TEXTURE_FORMAT_RGBA8, VQ_TEXTURE_TYPE_2D, 1, 128, 128, 1, 1, 0, 0};
    vq_bitmap_t* target = VQ_Graphics_CreateBitmap("opaque batches", &desc);
    ASSERT_TRUE(target && target->has_texture);
    auto scene = [&] {
        const float one = 1, half = 0.5f, angle = 0.4f, scale = 9;
        auto draw = [&](vq_bitmap_t* bitmap, float x, float y, float alpha) {
            VQ_Graphics_SetAlpha(&alpha);
            VQ_Graphics_DrawBitmapRS(bitmap, &x, &y, &angle, &scale);
        };
        VQ_Graphics_SetPixelFilter(2);
        VQ_Graphics_SetBlend(VQ_BLEND_NORMAL);
        draw(with_alpha, 320, 240, 1);  // a translucent backdrop under the rest
        draw(loaded, 100, 100, 1);
        draw(with_alpha, 400, 100, 1);
        draw(loaded, 250, 100, 1);  // one batch with a translucent quad
        draw(loaded, 250, 190, 0.5f);
        draw(made, 550, 100, 1);
        float r = 0.3f, g = 0.8f, b = 0.55f, x = 60, y = 300, w = 120, h = 40;
        VQ_Graphics_SetColor(&r, &g, &b);
        VQ_Graphics_SetAlpha(&one);
        VQ_Graphics_DrawRect(&x, &y, &w, &h);
        // Recorded NORMAL, drawn once the mode is already ADDITIVE.
        VQ_Graphics_SetColor(&one, &one, &one);
        draw(loaded, 300, 330, 1);
        VQ_Graphics_SetBlend(VQ_BLEND_ADDITIVE);
        draw(loaded, 330, 360, 1);
        VQ_Graphics_SetBlend(VQ_BLEND_NORMAL);
        // Into a target cleared transparent, then onto the frame with its alpha.
        VQ_Graphics_PushRenderTarget(target);
        VQ_Graphics_ClearScreenRGBA(0, 0, 0, 0);
        draw(with_alpha, 64, 64, half);
        draw(loaded, 40, 40, 1);
        VQ_Graphics_PopRenderTargets();
        float tx = 480, ty = 320;
        VQ_Graphics_SetAlpha(&one);
        VQ_Graphics_DrawBitmap(target, &tx, &ty);
    };
    HighLevelRenderer* h = VQG_GetHighLevelRenderer();
    std::vector<uint8_t> unblended = Frame(scene);
    const uint32_t unblended_draws = h->statistics.unblended_draws;
    const bool target_read = VQ_Graphics_CopyBitmapRenderTargetDataToPixels(target) && target->pixels;
    std::vector<uint8_t> target_unblended;
    if (target_read) target_unblended.assign(target->pixels, target->pixels + 128 * 128 * 4);
    h->SetOpaqueBatchesUnblended(false);
    std::vector<uint8_t> blended = Frame(scene);
    const uint32_t blended_unblended_draws = h->statistics.unblended_draws;
    h->SetOpaqueBatchesUnblended(true);
    ASSERT_TRUE(target_read && VQ_Graphics_CopyBitmapRenderTargetDataToPixels(target) && target->pixels);
    // The opaque bitmap (window and target), the rectangle and the quad drawn before the mode changed.
    EXPECT_EQ(unblended_draws, 4u);
    EXPECT_EQ(blended_unblended_draws, 0u);
    ASSERT_EQ(unblended.size(), blended.size());
    size_t first = 0;
    EXPECT_EQ(DifferingBytes(unblended, blended, &first), 0u)
        << "first at pixel " << first / 4 % 640 << "," << first / 4 / 640;
    EXPECT_EQ(memcmp(target_unblended.data(), target->pixels, target_unblended.size()), 0);
    VQ_Graphics_ReleaseBitmap(target);
    // The released target leaves the table with the others: later cases look through it.
    VQG_ResetBitmapTable();
}

TEST_F(VulkanDrawTest, ScaledTextureWithNearestFilterShowsItsTexels) {
    const uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    vq_bitmap_t* bitmap = MakeBitmap(2, 2, texels);
    std::vector<uint8_t> rgba = Frame([bitmap] {
        VQ_Graphics_SetPixelFilter(1);
        float x = 100, y = 100, angle = 0, scale = 20;  // 40 x 40 from (80, 80)
        VQ_Graphics_DrawBitmapRS(bitmap, &x, &y, &angle, &scale);
    });
    const struct {
        int x, y;
        uint8_t r, g, b;
    } probes[] = {{85, 85, 255, 0, 0}, {115, 85, 0, 255, 0}, {85, 115, 0, 0, 255}, {115, 115, 255, 255, 255}};
    for (const auto& p : probes) {
        const uint8_t* px = Pixel(rgba, p.x, p.y);
        EXPECT_EQ(px[0], p.r) << p.x << "," << p.y;
        EXPECT_EQ(px[1], p.g) << p.x << "," << p.y;
        EXPECT_EQ(px[2], p.b) << p.x << "," << p.y;
    }
}

TEST_F(VulkanDrawTest, DistanceFieldShaderSmoothsTheAlphaRamp) {
    std::vector<uint8_t> ramp(256 * 4);
    for (int x = 0; x < 256; x++) {
        ramp[x * 4 + 0] = ramp[x * 4 + 1] = ramp[x * 4 + 2] = 255;
        ramp[x * 4 + 3] = (uint8_t)x;
    }
    vq_bitmap_t* bitmap = MakeBitmap(256, 1, ramp.data());
    vq_shader_t* field = VQG_GetHighLevelRenderer()->distance_field_shader;
    ASSERT_NE(field, nullptr);
    std::vector<uint8_t> rgba = Frame([bitmap, field] {
        VQ_Graphics_PushShader(field);
        const float smoothing[4] = {0.25f, 0, 0, 0};
        VQ_Graphics_SetShaderPixelConstant(field, VQ_Graphics_GetShaderPixelConstantIndex(field, "smoothing"), 0,
                                           smoothing);
        VQ_Graphics_SetPixelFilter(1);
        float x = 0, y = 0, left = 0, top = 0, right = 256, bottom = 1;
        VQ_Graphics_DrawSubBitmap(bitmap, &x, &y, &left, &top, &right, &bottom);
        VQ_Graphics_PopShader();
    });
    for (int x = 0; x < 256; x += 15) {
        float a = x / 255.0f;
        float t = fminf(fmaxf((a - 0.25f) / 0.5f, 0.0f), 1.0f);
        float expected = 255.0f * t * t * (3 - 2 * t);
        EXPECT_NEAR(Pixel(rgba, x, 0)[0], expected, 2) << "x " << x;
    }
}

// A PNG of four flat quadrants, read by the bitmap loader from the fixtures, drawn 1:1.
TEST_F(VulkanDrawTest, LoadedPngOfFlatQuadrantsShowsThemExactly) {
    ASSERT_EQ(VQFileSystem::Initialize(VQ_SOURCE_DIR "/tests/fixtures/images"), 1);
    VQ_FileSystem_AddSearchPath("res://", 0);
    vq_bitmap_t* card = VQ_Graphics_GetBitmap("quadrants");
    ASSERT_NE(card, nullptr);
    ASSERT_EQ(card->state, 3);
    ASSERT_TRUE(card->has_texture);
    std::vector<uint8_t> rgba = Frame([card] {
        float x = 100, y = 50;
        VQ_Graphics_DrawBitmap(card, &x, &y);
    });
    const struct {
        int x, y;
        uint8_t r, g, b;
    } probes[] = {{100, 50, 255, 0, 0}, {131, 73, 255, 0, 0}, {132, 50, 0, 255, 0},     {163, 73, 0, 255, 0},
                  {100, 74, 0, 0, 255}, {131, 97, 0, 0, 255}, {132, 74, 255, 255, 255}, {163, 97, 255, 255, 255},
                  {99, 60, 0, 0, 0},    {164, 60, 0, 0, 0},   {120, 98, 0, 0, 0}};
    for (const auto& p : probes) {
        const uint8_t* px = Pixel(rgba, p.x, p.y);
        EXPECT_EQ(px[0], p.r) << p.x << "," << p.y;
        EXPECT_EQ(px[1], p.g) << p.x << "," << p.y;
        EXPECT_EQ(px[2], p.b) << p.x << "," << p.y;
    }
    VQG_ResetBitmapTable();
    VQFileSystem::ClearSearchPaths();
    VQFileSystem::Shutdown();
}

// Overlay zoom: the two targets are made on first use and only resized afterwards.
TEST_F(VulkanDrawTest, ZoomTargetsAreMadeOnce) {
    for (int frame = 0; frame < 3; frame++) {
        Frame([] {
            VQG_PrepareZoomTargets(640, 480);
            float r = 0, g = 1, b = 0, x = 10, y = 10, w = 20, h = 20;
            VQG_SetColorValues(r, g, b);
            VQ_Graphics_DrawRect(&x, &y, &w, &h);
            VQ_Graphics_PopRenderTargets();
            VQG_DrawZoomTarget();
        });
    }
    int colors = 0, depths = 0;
    for (int32_t i = 0; i < VQ_Graphics_GetNumBitmaps(); i++) {
        vq_bitmap_t* b = VQ_Graphics_GetBitmapByIndex(&i);
        if (!b) continue;
        colors += strcmp(b->name, "OVERLAY_ZOOM_COLOR") == 0;
        depths += strcmp(b->name, "OVERLAY_ZOOM_DEPTH") == 0;
        EXPECT_TRUE(b->has_texture) << b->name;
    }
    EXPECT_EQ(colors, 1);
    EXPECT_EQ(depths, 1);
    VQG_ResetBitmapTable();
    VQG_ForgetZoomTargets();
}

// A 2D RGBA8 render target's drawn pixels come back through CopyBitmapRenderTargetDataToPixels,
// after the frame and inside it; other formats are refused.
TEST_F(VulkanDrawTest, RenderTargetPixelsComeBack) {
    vq_bitmap_desc_t desc = {VQ_TEXTURE_FORMAT_R16_FLOAT, VQ_TEXTURE_TYPE_2D, 1, 16, 16, 1, 1, 0, 0};
    vq_bitmap_t* r16 = VQ_Graphics_CreateBitmap("r16 target", &desc);
    EXPECT_EQ(VQ_Graphics_CopyBitmapRenderTargetDataToPixels(r16), 0);
    desc.format = VQ_TEXTURE_FORMAT_RGBA8;
    vq_bitmap_t* target = VQ_Graphics_CreateBitmap("rgba target", &desc);
    ASSERT_TRUE(target->has_texture);
    Frame([target] {
        VQ_Graphics_PushRenderTarget(target);
        VQ_Graphics_ClearScreen(0, 0, 1);
        float r = 1, g = 0, b = 0, x = 0, y = 0, w = 8, h = 16;
        VQG_SetColorValues(r, g, b);
        VQ_Graphics_DrawRect(&x, &y, &w, &h);
        VQ_Graphics_PopRenderTargets();
    });
    ASSERT_EQ(VQ_Graphics_CopyBitmapRenderTargetDataToPixels(target), 1);
    ASSERT_NE(target->pixels, nullptr);
    const uint8_t* left = target->pixels + (8 * 16 + 2) * 4;
    const uint8_t* right = target->pixels + (8 * 16 + 12) * 4;
    EXPECT_EQ(left[0], 255);
    EXPECT_EQ(left[2], 0);
    EXPECT_EQ(right[0], 0);
    EXPECT_EQ(right[2], 255);

    // Inside a frame: the rectangle just drawn (its batch flushed by the copy) comes back, and
    // the frame's own drawing after the copy still reaches the screen.
    int copied_inside = 0;
    std::vector<uint8_t> rgba = Frame([target, &copied_inside] {
        VQ_Graphics_PushRenderTarget(target);
        VQ_Graphics_ClearScreen(0, 1, 0);
        float r = 0, g = 0, b = 1, x = 8, y = 0, w = 8, h = 16;
        VQG_SetColorValues(r, g, b);
        VQ_Graphics_DrawRect(&x, &y, &w, &h);
        VQ_Graphics_PopRenderTargets();
        copied_inside = VQ_Graphics_CopyBitmapRenderTargetDataToPixels(target);
        float r2 = 1, g2 = 0, b2 = 0, x2 = 20, y2 = 30, w2 = 10, h2 = 10;
        VQG_SetColorValues(r2, g2, b2);
        VQ_Graphics_DrawRect(&x2, &y2, &w2, &h2);
    });
    EXPECT_EQ(copied_inside, 1);
    EXPECT_EQ(left[1], 255);
    EXPECT_EQ(left[2], 0);
    EXPECT_EQ(right[1], 0);
    EXPECT_EQ(right[2], 255);
    EXPECT_NEAR(Pixel(rgba, 25, 35)[0], 255, 1);
    EXPECT_NEAR(Pixel(rgba, 19, 35)[0], 0, 1);
    VQG_ResetBitmapTable();
}

}  // namespace

namespace {

class VulkanTextTest : public VulkanDrawTest {
protected:
    void SetUp() override {
        VulkanDrawTest::SetUp();
        if (IsSkipped()) return;
        VQFileSystem::Initialize(VQ_TEST_DATA_BASE);
    }
    void TearDown() override {
        VQG_ResetFontTable();
        VQFileSystem::Shutdown();
        VulkanDrawTest::TearDown();
    }
};

TEST_F(VulkanTextTest, HelloLightsOnlyPixelsInsideItsMeasuredBox) {
    vq_font_t* font = VQ_Graphics_LoadFont("res://core/console.mft");
    ASSERT_NE(font, nullptr);
    ASSERT_NE(font->atlas.texture, nullptr);
    float width = VQ_Graphics_GetTextWidth(font, "Hello");
    ASSERT_GT(width, 0);
    auto draw = [font] {
        float x = 10, y = 10;
        VQ_Graphics_DrawText(font, &x, &y, "Hello");
    };
    Frame(draw);  // the atlas upload runs with the first frame
    std::vector<uint8_t> rgba = Frame(draw);
    int lit_inside = 0, lit_outside = 0;
    for (int y = 0; y < 480; y++) {
        for (int x = 0; x < 640; x++) {
            const uint8_t* p = Pixel(rgba, x, y);
            if (p[0] < 40 && p[1] < 40 && p[2] < 40) continue;
            bool inside = x >= 10 && x < 10 + width && y >= 10 && y < 10 + font->line_height;
            (inside ? lit_inside : lit_outside)++;
        }
    }
    EXPECT_GT(lit_inside, 20);
    EXPECT_EQ(lit_outside, 0);
}

}  // namespace

namespace {

// One BC1 block of a single RGB565 colour (both end points equal, every index 0).
void PutSolidBc1Block(std::vector<uint8_t>* out, uint16_t color) {
    out->insert(out->end(), {(uint8_t)color, (uint8_t)(color >> 8), (uint8_t)color, (uint8_t)(color >> 8), 0, 0, 0, 0});
}

// A 16 x 16 BC1 KTX of four 8 x 8 quadrants (top: blue, white; bottom: red, green) with its
// full chain of 5 levels (the smaller levels one colour).
std::vector<uint8_t> QuadrantKtx() {
    static const uint8_t identifier[12] = {0xAB, 0x4B, 0x54, 0x58, 0x20, 0x31, 0x31, 0xBB, 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<uint8_t> out(identifier, identifier + 12);
    auto put = [&](uint32_t v) {
        for (int i = 0; i < 4; i++) out.push_back((uint8_t)(v >> (8 * i)));
    };
    for (uint32_t v : {0x04030201u, 0u, 1u, 0u, 0x83F0u, 0x1907u, 16u, 16u, 0u, 0u, 1u, 5u, 0u}) put(v);
    const uint16_t blue = 0x001F, white = 0xFFFF, red = 0xF800, green = 0x07E0;
    put(16 * 8);
    for (int by = 0; by < 4; by++)
        for (int bx = 0; bx < 4; bx++)
            PutSolidBc1Block(&out, by < 2 ? (bx < 2 ? blue : white) : (bx < 2 ? red : green));
    for (uint32_t blocks : {4u, 1u, 1u, 1u}) {
        put(blocks * 8);
        for (uint32_t i = 0; i < blocks; i++) PutSolidBc1Block(&out, white);
    }
    return out;
}

}  // namespace

// gfx/logo.png with gfx/logo.png.ktx beside it: the KTX is loaded and its blocks drawn exactly.
TEST_F(VulkanDrawTest, Bc1KtxBesideAPngDrawsItsBlockColours) {
    if (!renderer_->GetNativeImageExtension()) GTEST_SKIP() << "the device samples no compressed format";
    char folder[] = "/tmp/vq-ktx-draw-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::string gfx = std::string(folder) + "/gfx";
    ASSERT_EQ(mkdir(gfx.c_str(), 0755), 0);
    std::vector<uint8_t> ktx = QuadrantKtx();
    FILE* f = fopen((gfx + "/logo.png.ktx").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(ktx.data(), 1, ktx.size(), f);
    fclose(f);
    std::string copy =
        std::string("cp '") + VQ_SOURCE_DIR "/tests/fixtures/images/quadrants.png' '" + gfx + "/logo.png'";
    ASSERT_EQ(system(copy.c_str()), 0);
    ASSERT_EQ(VQFileSystem::Initialize(folder), 1);
    VQ_FileSystem_AddSearchPath("res://", 0);
    vq_bitmap_t* logo = VQ_Graphics_GetBitmap("gfx/logo.png");
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->state, 3);
    EXPECT_STREQ(logo->source_path, "gfx/logo.png.ktx");
    EXPECT_EQ(logo->mip_levels, 5);
    ASSERT_TRUE(logo->has_texture);
    std::vector<uint8_t> rgba = Frame([logo] {
        float x = 40, y = 30;
        VQ_Graphics_DrawBitmap(logo, &x, &y);
    });
    const struct {
        int x, y;
        uint8_t r, g, b;
    } probes[] = {{40, 30, 0, 0, 255}, {47, 37, 0, 0, 255}, {48, 30, 255, 255, 255}, {55, 37, 255, 255, 255},
                  {40, 38, 255, 0, 0}, {47, 45, 255, 0, 0}, {48, 38, 0, 255, 0},     {55, 45, 0, 255, 0},
                  {39, 30, 0, 0, 0},   {56, 45, 0, 0, 0}};
    for (const auto& p : probes) {
        const uint8_t* px = Pixel(rgba, p.x, p.y);
        EXPECT_EQ(px[0], p.r) << p.x << "," << p.y;
        EXPECT_EQ(px[1], p.g) << p.x << "," << p.y;
        EXPECT_EQ(px[2], p.b) << p.x << "," << p.y;
    }
    VQG_ResetBitmapTable();
    VQFileSystem::ClearSearchPaths();
    VQFileSystem::Shutdown();
    std::string remove = std::string("rm -rf '") + folder + "'";
    ASSERT_EQ(system(remove.c_str()), 0);
}
