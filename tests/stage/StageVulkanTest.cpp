// The stage's own drawing and the minimap through the graphics front end on the Vulkan renderer
// (software device), frames read back through the renderer's capture. Skipped, with the reason,
// while the renderer cannot make the front end's buffers or shader programs.
#include <dlfcn.h>
#include <png.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "StageTestSupport.h"
#include "actors/ActorAI.h"
#include "actors/ActorPresentation.h"
#include "data/DataManager.h"
#include "filesystem/FileSystemSetup.h"
#include "graphics/GraphicsService.h"
#include "graphics/GraphicsStartup.h"
#include "renderer_vulkan/RendererImplementationVulkan.h"
#include "stage/GroundDecals.h"
#include "stage/GroundTile.h"
#include "stage/StageMinimap.h"

namespace {

void Display640x480(vq_graphics_display_t* display) {
    display->back_buffer_width = 640;
    display->back_buffer_height = 480;
}

vq_bitmap_t* s_lineBitmap = nullptr;

class StageVulkanTest : public StageFixture {
protected:
    void SetUp() override {
        StageFixture::SetUp();
        dlopen("libvulkan_lvp.so", RTLD_NOW | RTLD_NODELETE);
        dlopen("libcrypto.so.3", RTLD_NOW | RTLD_NODELETE);
        renderer_ = new RendererImplementationVulkan(nullptr, "tests_stage_vulkan");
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
            GTEST_SKIP() << "the Vulkan renderer does not yet make the front end's buffers or shader programs";
        restored_ = true;
        VQ_Graphics_FillTable(&table_, renderer_->UsesSwappedVertexColors());
        previous_ = vq;
        api_.graphics = &table_;
        vq = &api_;
    }

    void TearDown() override {
        // The stage gives its ground texture back while the front end still runs.
        if (restored_) stage->Free();
        vq = previous_;
        if (restored_) VQG_ReleaseGraphics();
        for (vq_bitmap_t* bitmap : bitmaps_) {
            renderer_->ReleaseTexture(bitmap->texture);
            delete bitmap;
        }
        if (initialized_) renderer_->Shutdown();
        if (renderer_) {
            VQG_StopShaderTranslator();
            VQG_ResetShaderTable();
            VQG_SetRenderer(nullptr);
            delete renderer_;
        }
        StageFixture::TearDown();
    }

    template <typename Draw>
    std::vector<uint8_t> Frame(Draw draw) {
        std::vector<uint8_t> rgba;
        EXPECT_TRUE(renderer_->RequestCapture());
        renderer_->BeginFrame(0);
        VQG_BeginFrameDrawing();
        renderer_->OnFrameStarted();
        VQ_Graphics_ClearScreen(0, 0, 0);
        // The frame driver's 2D depth range and default depth.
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
        return rgba;
    }

    // A loaded bitmap of one colour, or a radial white glow.
    vq_bitmap_t* MakeBitmap(int32_t width, int32_t height, bool glow, const uint8_t* colour = nullptr) {
        std::vector<uint8_t> pixels((size_t)width * height * 4, 255);
        for (size_t i = 0; colour && i < pixels.size(); i += 4) memcpy(&pixels[i], colour, 3);
        if (glow) {
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    float d = hypotf(x + 0.5f - width * 0.5f, y + 0.5f - height * 0.5f) / (width * 0.5f);
                    uint8_t v = (uint8_t)(d < 1.0f ? 255 * (1.0f - d) : 0);
                    uint8_t* p = &pixels[((size_t)y * width + x) * 4];
                    p[0] = p[1] = p[2] = p[3] = v;
                }
            }
        }
        return UploadBitmap(width, height, pixels);
    }

    // A picture the game ships (RGBA PNG under data/), loaded as a bitmap; null when unreadable.
    vq_bitmap_t* LoadShippedBitmap(const char* path) {
        png_image image = {};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, (std::string(VQ_SOURCE_DIR "/data/") + path).c_str()))
            return nullptr;
        image.format = PNG_FORMAT_RGBA;
        std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return nullptr;
        return UploadBitmap((int32_t)image.width, (int32_t)image.height, pixels);
    }

    vq_bitmap_t* UploadBitmap(int32_t width, int32_t height, const std::vector<uint8_t>& pixels) {
        vq_bitmap_t* bitmap = new vq_bitmap_t();
        static char name[] = "stage test bitmap";
        bitmap->name = name;
        bitmap->width = bitmap->pixel_width = bitmap->texture_width = width;
        bitmap->height = bitmap->pixel_height = bitmap->texture_height = height;
        bitmap->format = VQ_TEXTURE_FORMAT_RGBA8;
        bitmap->type = VQ_TEXTURE_TYPE_2D;
        bitmap->mip_levels = 1;
        vq_texture_lock_t lock = renderer_->LockTexturePixels(bitmap, width, height);
        for (int32_t row = 0; lock.pixels && row < height; row++)
            memcpy((uint8_t*)lock.pixels + row * lock.pitch, &pixels[(size_t)row * width * 4], width * 4);
        bitmap->texture = renderer_->CreateTextureFromPixels(bitmap, width, height, lock.pixels, lock.pitch, false);
        bitmap->has_texture = 1;
        bitmap->state = 3;
        bitmap->u_max = bitmap->v_max = 1.0f;
        bitmaps_.push_back(bitmap);
        return bitmap;
    }

    RendererImplementationVulkan* renderer_ = nullptr;
    bool initialized_ = false, restored_ = false;
    std::vector<vq_bitmap_t*> bitmaps_;
    vq_graphics_api_t table_ = {};
    vq_api_t api_ = {};
    vq_api_t* previous_ = nullptr;
};

const uint8_t* Pixel(const std::vector<uint8_t>& rgba, int x, int y) { return &rgba[(size_t)(y * 640 + x) * 4]; }

TEST_F(StageVulkanTest, AnInactiveStageClearsToItsBrown) {
    ASSERT_TRUE(stage->Init(4, 4, 60));
    stage->active = false;
    std::vector<uint8_t> rgba = Frame([this] { stage->Draw(); });
    for (int k : {0, 320 * 480 / 2, 640 * 479 + 639}) {
        const uint8_t* p = &rgba[(size_t)k * 4];
        EXPECT_NEAR(p[0], 128, 1);
        EXPECT_NEAR(p[1], 77, 1);
        EXPECT_NEAR(p[2], 26, 1);
    }
}

// With a one-colour tile sheet on every cell, each cell's centre in the baked ground texture is the
// tile colour times the cell's shade (drawn from the fixed seed when the cells were made).
TEST_F(StageVulkanTest, EachCellShowsItsTileColourTimesItsShade) {
    ASSERT_TRUE(stage->Init(4, 3, 60));
    const uint8_t colour[3] = {200, 120, 40};
    GroundTileType* tile = GroundTileType::Add("one-colour", MakeBitmap(60, 60, false, colour), nullptr);
    for (int i = 0; i < stage->width * stage->height; ++i) stage->cells[i].tile.tile = tile;
    std::vector<uint8_t> pixels;
    int w = 0, h = 0;
    Frame([&] {
        stage->RebuildGroundTexture();
        vq_bitmap_t* texture = stage->cells[0].ground_texture;
        ASSERT_NE(texture, nullptr);
        ASSERT_TRUE(table_.CopyBitmapRenderTargetDataToPixels(texture) && texture->pixels);
        w = texture->pixel_width;
        h = texture->pixel_height;
        pixels.assign(texture->pixels, texture->pixels + (size_t)w * h * 4);
    });
    GroundTileType::FreeAll();
    ASSERT_EQ(w, 240);
    ASSERT_EQ(h, 180);
    for (int y = 0; y < stage->height; ++y) {
        for (int x = 0; x < stage->width; ++x) {
            const StageCell* cell = stage->GetCell(x, y);
            const uint8_t* p = &pixels[((size_t)(y * 60 + 30) * w + (x * 60 + 30)) * 4];
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(p[c], colour[c] * cell->tile.colour[c], 2) << x << "," << y << " channel " << c;
        }
    }
}

// Placed decals are baked with their blend mode: on a mid-grey ground a grey ADDITIVE decal lifts
// the pixels under it above the ground, the same decal blended NORMAL leaves its own grey.
TEST_F(StageVulkanTest, AnAdditiveDecalBrightensTheGroundUnderIt) {
    ASSERT_TRUE(stage->Init(4, 3, 60));
    const uint8_t ground[3] = {100, 100, 100}, grey[3] = {80, 80, 80};
    GroundTileType* tile = GroundTileType::Add("one-colour", MakeBitmap(60, 60, false, ground), nullptr);
    for (int i = 0; i < stage->width * stage->height; ++i) stage->cells[i].tile.tile = tile;
    vq_bitmap_t* mark = MakeBitmap(20, 20, false, grey);
    const float white[4] = {1, 1, 1, 1};
    StageGroundDecal* additive = stage->CreateDecalOnGround(mark, 90, 90, white, 0.0f, 1.0f);
    StageGroundDecal* normal = stage->CreateDecalOnGround(mark, 150, 90, white, 0.0f, 1.0f);
    ASSERT_TRUE(additive && normal);
    additive->blend_mode = VQ_BLEND_ADDITIVE;
    normal->blend_mode = VQ_BLEND_NORMAL;
    std::vector<uint8_t> pixels;
    int w = 0;
    Frame([&] {
        stage->RebuildGroundTexture();
        vq_bitmap_t* texture = stage->cells[0].ground_texture;
        ASSERT_NE(texture, nullptr);
        ASSERT_TRUE(table_.CopyBitmapRenderTargetDataToPixels(texture) && texture->pixels);
        w = texture->pixel_width;
        pixels.assign(texture->pixels, texture->pixels + (size_t)w * texture->pixel_height * 4);
    });
    GroundTileType::FreeAll();
    ASSERT_EQ(w, 240);
    auto at = [&](int x, int y) { return &pixels[((size_t)y * w + x) * 4]; };
    const StageCell* cell = stage->GetCellAtPosition(90, 90);
    int under = (int)(ground[1] * cell->tile.colour[1]);
    EXPECT_GT((int)at(90, 90)[1], under + 40) << "additive decal adds onto the ground";
    EXPECT_NEAR((int)at(150, 90)[1], grey[1], 3) << "normal decal covers the ground";
    EXPECT_NEAR((int)at(210, 150)[1], (int)(ground[1] * stage->GetCellAtPosition(210, 150)->tile.colour[1]), 2);
}

// Highlights multiply and add onto the ground, seen through the stage camera: a light on the
// ground under the camera's target lights the screen's centre, one at z 0.3 does not.
TEST_F(StageVulkanTest, AGroundLightsItsHighlightAtItsPosition) {
    ASSERT_TRUE(stage->Init(8, 8, 60));
    float eye[3] = {240, 240, -1000}, target[3] = {240, 240, 0}, up[3] = {0, -1, 0};
    stage->view_camera.LookAt(eye, target, up);
    stage->highlight_bitmap = MakeBitmap(16, 16, true);
    float white[4] = {1, 1, 1, 1};
    StageLight* light = stage->CreateLight(0, white, 240, 240, 0.0f);
    light->radius = 600.0f;  // scale 10
    int centre[2], edge[2], ground[2];
    for (int i = 0; i < 2; ++i) {
        if (i == 1) {
            float raised[3] = {240, 240, 0.3f};
            stage->SetObjectPosition(light, raised);
        }
        std::vector<uint8_t> rgba = Frame([this] {
            VQ_Graphics_ClearScreen(0.5f, 0.5f, 0.5f);
            stage->view_camera.Apply();
            stage->DrawLightHighlights();
            stage->view_camera.RestoreScreenProjection();
        });
        centre[i] = Pixel(rgba, 320, 240)[0];
        edge[i] = Pixel(rgba, 326, 240)[0] - Pixel(rgba, 314, 240)[0];
        ground[i] = Pixel(rgba, 20, 20)[0];
    }
    EXPECT_GT(centre[0], ground[0] + 5);
    EXPECT_NEAR(edge[0], 0, 8);  // centred
    EXPECT_NEAR(centre[1], ground[1], 1);
    stage->highlight_bitmap = nullptr;
}

// The highlight the game ships is drawn MULTIPLY_ADD, which reads only its colour: its falloff must
// be in the colour, so a light brightens a round spot. Across the row through the light the ground
// brightens towards the centre; along the diagonal, past the spot's rim but inside the picture's
// square, the ground is left as it was.
TEST_F(StageVulkanTest, TheShippedHighlightLightsARoundSpotNotASquare) {
    ASSERT_TRUE(stage->Init(8, 8, 60));
    float eye[3] = {240, 240, -1000}, target[3] = {240, 240, 0}, up[3] = {0, -1, 0};
    stage->view_camera.LookAt(eye, target, up);
    stage->highlight_bitmap = LoadShippedBitmap("base/lights/light-white.png");
    ASSERT_NE(stage->highlight_bitmap, nullptr);
    float white[4] = {1, 1, 1, 1};
    stage->CreateLight(0, white, 240, 240, 0.0f)->radius = 150.0f;  // scale 2.5: 160 units
    std::vector<uint8_t> rgba = Frame([this] {
        VQ_Graphics_ClearScreen(0.5f, 0.5f, 0.5f);
        stage->view_camera.Apply();
        stage->DrawLightHighlights();
        stage->view_camera.RestoreScreenProjection();
    });
    stage->highlight_bitmap = nullptr;
    const int ground = Pixel(rgba, 2, 2)[0];
    // The picture's half-width on the screen: where the row through the centre is back to ground.
    int half = 0;
    while (half < 300 && Pixel(rgba, 320 + half, 240)[0] > ground) ++half;
    ASSERT_GT(half, 20) << "no highlight at the light";
    ASSERT_LT(half, 230) << "the highlight fills the view";
    EXPECT_GT(Pixel(rgba, 320, 240)[0], ground + 30);
    EXPECT_GT(Pixel(rgba, 320 + half / 2, 240)[0], ground);
    EXPECT_LT(Pixel(rgba, 320 + half / 2, 240)[0], Pixel(rgba, 320, 240)[0]);
    // 0.85 of the half-width along both axes: outside the spot's circle, inside its square.
    const int corner = half * 85 / 100;
    EXPECT_NEAR(Pixel(rgba, 320 + corner, 240 + corner)[0], ground, 1);
    EXPECT_NEAR(Pixel(rgba, 320 - corner, 240 - corner)[0], ground, 1);
}

TEST_F(StageVulkanTest, MinimapWallOutlinesLightThePlan) {
    ActorAI::RegisterBuiltIns();
    if (!ActorAI::FindByName("Wall")) ActorAI::Register(new ActorAI("Wall"));
    ActorType* wall = ActorType::Get("minimap-test-barrier", 0);
    wall->parameters.ai = ActorAI::FindByName("Wall");
    wall->collider.type = ActorCollider::EDGES;
    float a[2] = {-100, 0}, b[2] = {100, 0};
    wall->collider.edge_list.AddEdge(a, b);
    wall->load_state.store(ActorType::READY);
    s_lineBitmap = MakeBitmap(32, 8, false);
    table_.GetBitmap = [](const char*) { return s_lineBitmap; };

    const char xml[] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><array id=\"info\"><node id=\"cells_width\" "
        "value=\"10\"/><node id=\"cells_height\" value=\"6\"/>"
        "</array><array id=\"actors\"><node type=\"minimap-test-barrier\" x=\"300\" y=\"180\" scale=\"3\"/></array>"
        "</root>";
    DMDatabase database;
    database.SetPath("minimap-test");
    ASSERT_TRUE(database.LoadFromMemory(xml, sizeof xml - 1));
    StageMinimap minimap;
    minimap.info_retry_ms = 0;
    minimap.SetRequestedSize(360, 240);
    LogCapture log;
    std::vector<uint8_t> grey = Frame([&] {
        ASSERT_NE(minimap.CreateFromDatabase(&database), nullptr);
        VQ_Graphics_ClearScreen(0.5f, 0.5f, 0.5f);
        float x = 320, y = 240, a = 0, sc = 1;
        VQ_Graphics_DrawBitmapRS(minimap.bitmap, &x, &y, &a, &sc);
    });
    // Drawn plainly, the plan shows the outline in the database path's grey 0.35 on black.
    EXPECT_NEAR(Pixel(grey, 320, 240)[0], 89, 2);
    EXPECT_EQ(Pixel(grey, 320, 200)[0], 0);
    EXPECT_TRUE(log.Has("Minimap generation took "));
    std::vector<uint8_t> rgba = Frame([&] {
        ASSERT_NE(minimap.CreateFromDatabase(&database), nullptr);
        float white[4] = {1, 1, 1, 1};
        minimap.DrawReveal(white, 1.0f, 320, 240);
    });
    // The plan (308 x 240) is centred at (320, 240); the wall runs along world y 180 from x 0 to
    // 600, which the plan's transform puts at image (x + 240) * 0.2857.
    float s = minimap.scale;
    int py = 240 - 120 + (int)((180 + 240) * s);
    int px = 320 - 154 + (int)((300 + 240) * s);
    // The wall spans 600 units: 171 pixels of the revealed plan are lit, nothing beyond.
    int minx = 9999, maxx = -1;
    for (int x = 0; x < 640; ++x) {
        if (Pixel(rgba, x, py)[0] > 0) minx = std::min(minx, x), maxx = std::max(maxx, x);
    }
    EXPECT_NEAR(maxx - minx + 1, 600 * s, 3);
    EXPECT_GT(Pixel(rgba, px, py)[0], 30) << px << "," << py;
    EXPECT_EQ(Pixel(rgba, px, py - 20)[0], 0);
    minimap.bitmap = nullptr;  // released with the front end
    wall->parameters.ai = nullptr;
    ActorType::DeleteAll();
    ActorAI::DeleteAll();
}

}  // namespace

namespace {

// The icon writer on the Vulkan renderer: the label is read back from its render target and
// written as a PNG whose red background is transparent. Skipped while the renderer cannot copy
// render targets to pixels.
TEST_F(StageVulkanTest, IconImagesAreWrittenWithATransparentBackground) {
    char folder[] = "/tmp/vq-stage-icon-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::string root = folder;
    ASSERT_EQ(system(("mkdir -p '" + root + "/res' '" + root + "/cache' '" + root + "/logs'").c_str()), 0);
    ASSERT_EQ(VQFileSystem::Initialize((root + "/res").c_str()), 1);
    vq_folder_roots_t roots;
    roots.res.Set((root + "/res").c_str());
    roots.user.Set((root + "/user").c_str());
    roots.cache.Set((root + "/cache").c_str());
    roots.logs.Set((root + "/logs").c_str());
    ASSERT_EQ(VQFileSystem::InitializeUserPaths(&roots), 1);
    std::string path = root + "/user/icon.png";
    LogCapture log;
    bool written = false;
    Frame([&] { written = WriteIconImages(64, 32, "AB", "user://icon.png"); });
    VQFileSystem::Shutdown();
    if (!written && log.Has("could not be read back")) {
        EXPECT_EQ(system(("rm -rf '" + root + "'").c_str()), 0);
        GTEST_SKIP() << "the Vulkan renderer does not copy render targets to pixels yet";
    }
    ASSERT_TRUE(written) << log.All();
    EXPECT_TRUE(log.Has("Saving to file 'user://icon.png'..."));
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
    ASSERT_EQ(image.width, 64u);
    ASSERT_EQ(image.height, 32u);
    // The red corner became transparent; the label's grey box in the middle stays opaque.
    EXPECT_EQ(pixels[3], 0) << (int)pixels[0] << "," << (int)pixels[1] << "," << (int)pixels[2];
    const uint8_t* middle = &pixels[(16 * 64 + 32) * 4];
    EXPECT_EQ(middle[3], 255);
    EXPECT_EQ(middle[0], middle[1]);  // red follows green: no red fringe
    ASSERT_EQ(system(("rm -rf '" + root + "'").c_str()), 0);
}

}  // namespace

namespace {

// Ground decals in the ground texture "CELL_0", drawn to the screen at (320, 240) and read back.
class StageDecalVulkanTest : public StageVulkanTest {
protected:
    // The brightest red of the texture's pixel under a world point.
    int GroundAt(const std::vector<uint8_t>& rgba, float x, float y) {
        vq_bitmap_t* texture = stage->cells[0].ground_texture;
        float sx = 320.0f - texture->width * 0.5f + x * texture->width / stage->world_width;
        float sy = 240.0f - texture->height * 0.5f + y * texture->height / stage->world_height;
        int best = 0;
        for (int dy = -2; dy <= 2; ++dy) {
            for (int dx = -2; dx <= 2; ++dx) best = std::max(best, (int)Pixel(rgba, (int)sx + dx, (int)sy + dy)[0]);
        }
        return best;
    }
    std::vector<uint8_t> ShowGround() {
        return Frame([this] {
            float x = 320, y = 240, a = 0, sc = 1;
            VQ_Graphics_DrawBitmapRS(stage->cells[0].ground_texture, &x, &y, &a, &sc);
        });
    }
};

TEST_F(StageDecalVulkanTest, ATransientDecalIsInTheGroundTextureOneFrameAfterTheBake) {
    ASSERT_TRUE(stage->Init(4, 4, 60));
    ASSERT_NE(stage->cells[0].ground_texture, nullptr);
    ASSERT_STREQ(stage->cells[0].ground_texture->name, "CELL_0");
    Frame([this] { stage->RebuildGroundTexture(); });
    int before = GroundAt(ShowGround(), 90, 150);
    vq_bitmap_t* mark = MakeBitmap(16, 16, false);
    const float white[4] = {1, 1, 1, 1};
    ASSERT_NE(stage->AddGroundDecal(mark, 90, 150, white, 0.0f, 1.0f), nullptr);
    Frame([this] { stage->BakeGroundDecals(); });
    EXPECT_EQ(GroundDecalNodePool::GetFreeCount(), GroundDecalNodePool::kSize);
    std::vector<uint8_t> rgba = ShowGround();
    EXPECT_GT(GroundAt(rgba, 90, 150), before + 100);
    EXPECT_GT(GroundAt(rgba, 90, 150), 200);
}

TEST_F(StageDecalVulkanTest, OnAFlagBit0TileADecalIsNotBakedAndReturnsToThePoolAfterItsFade) {
    ASSERT_TRUE(stage->Init(4, 4, 60));
    vq_bitmap_t sheet = {};
    sheet.flags = 1;
    GroundTileType* wet = GroundTileType::Add("ground-tiles/wet.png", &sheet, nullptr);
    stage->GetCellAtPosition(90, 150)->tile.tile = wet;
    Frame([this] { stage->RebuildGroundTexture(); });
    int before = GroundAt(ShowGround(), 90, 150);
    vq_bitmap_t* mark = MakeBitmap(16, 16, false);
    const float white[4] = {1, 1, 1, 1};
    GroundDecalNode* node = stage->AddGroundDecal(mark, 90, 150, white, 0.0f, 1.0f);
    ASSERT_NE(node, nullptr);
    Frame([this] { stage->BakeGroundDecals(); });
    EXPECT_NEAR(GroundAt(ShowGround(), 90, 150), before, 3) << "drawn every frame, not baked";
    EXPECT_EQ(GroundDecalNodePool::GetFreeCount(), GroundDecalNodePool::kSize - 1);
    // Full for 3 s, fading in the 4th; the bake after that frees it.
    stage->time = 3500;
    stage->ground_texture_valid = false;
    Frame([this] { stage->BakeGroundDecals(); });
    EXPECT_EQ(GroundDecalNodePool::GetFreeCount(), GroundDecalNodePool::kSize - 1);
    stage->time = 4001;
    stage->ground_texture_valid = false;
    Frame([this] { stage->BakeGroundDecals(); });
    EXPECT_EQ(GroundDecalNodePool::GetFreeCount(), GroundDecalNodePool::kSize);
    stage->GetCellAtPosition(90, 150)->tile.tile = nullptr;
    GroundTileType::FreeAll();
}

}  // namespace
