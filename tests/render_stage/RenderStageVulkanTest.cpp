// The lit stage through the world rendering on the Vulkan renderer (software device), frames read
// back through the renderer's capture: stages/render-lighting.xml's red shadowing light, the
// wall's shadow and the dummy's blob shadow, read at the stage's probe markers. Skipped, with the
// reason, while the renderer cannot make the front end's buffers or shader programs.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "../actors/ActorsTestSupport.h"
#include "core/ProgramDescription.h"
#include "graphics/GraphicsService.h"
#include "graphics/GraphicsStartup.h"
#include "render/RenderSettings.h"
#include "render/ShaderEffect.h"
#include "render/stage/StageProbe.h"
#include "render/stage/StageWorldRendering.h"
#include "renderer_vulkan/RendererImplementationVulkan.h"
#include "stage/GroundTile.h"
#include "stage/StageObject.h"
#include "stage/WorldServices.h"

namespace {

void Display640x480(vq_graphics_display_t* display) {
    display->back_buffer_width = 640;
    display->back_buffer_height = 480;
}

const char* const kTile = "ground-tiles/ground-light.png";

struct Rgb {
    int r, g, b;
};

class RenderStageVulkanTest : public ActorWorld {
protected:
    void SetUp() override {
        ActorWorld::SetUp();
        dlopen("libvulkan_lvp.so", RTLD_NOW | RTLD_NODELETE);
        dlopen("libcrypto.so.3", RTLD_NOW | RTLD_NODELETE);
        renderer_ = new RendererImplementationVulkan(nullptr, "tests_render_stage_vulkan");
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
        api_ = vq ? *vq : vq_api_t{};
        api_.graphics = &table_;
        vq = &api_;
        swapped_ = true;
        saved_program_ = VQI_GetCurrentProgram();
        program_.reference_width = 640;
        program_.width = 640;
        program_.height = 480;
        VQI_SetCurrentProgram(&program_);
        // The stage's one tile, its picture through the front end.
        GroundTileType::Add(kTile, table_.LoadBitmap(kTile, 4), nullptr);
        ASSERT_TRUE(RenderStage_ProbeStage("stages/render-lighting.xml"));
    }

    void TearDown() override {
        if (restored_) RenderStage_ProbeEnd();
        GroundTileType::FreeAll();
        RenderStage_Uninstall();
        RenderSettings::ResetSource();
        if (saved_program_ || restored_) VQI_SetCurrentProgram(saved_program_);
        if (swapped_) vq = previous_;
        if (restored_) VQG_ReleaseGraphics();
        if (initialized_) renderer_->Shutdown();
        if (renderer_) {
            VQG_StopShaderTranslator();
            VQG_ResetShaderTable();
            VQG_SetRenderer(nullptr);
            delete renderer_;
        }
        ActorWorld::TearDown();
    }

    // One frame of the stage's own draw, read back.
    std::vector<uint8_t> Frame() {
        std::vector<uint8_t> rgba;
        EXPECT_TRUE(renderer_->RequestCapture());
        renderer_->BeginFrame(0);
        VQG_BeginFrameDrawing();
        renderer_->OnFrameStarted();
        VQ_Graphics_ClearScreen(0, 0, 0);
        VQ_Graphics_SetDepthRange(10.1f, 144.0f, 384.0f);
        float z = 144.0f;
        VQ_Graphics_SetDepth(&z);
        RenderStage_ProbeFrame();
        renderer_->OnFrameFinishing();
        VQG_CloseBatch();
        EXPECT_TRUE(renderer_->EndFrame());
        uint32_t width = 0, height = 0;
        EXPECT_TRUE(renderer_->ReadCapture(&rgba, &width, &height));
        EXPECT_EQ(width, 640u);
        // VQ_DUMP_FRAME=file.ppm keeps the last frame for a look by hand.
        if (const char* dump = getenv("VQ_DUMP_FRAME")) {
            FILE* f = fopen(dump, "wb");
            fprintf(f, "P6 %u %u 255\n", width, height);
            for (size_t i = 0; i < rgba.size(); i += 4) fwrite(&rgba[i], 1, 3, f);
            fclose(f);
        }
        return rgba;
    }

    // The colour under a marker, as the camera above the stage's centre sees it.
    Rgb At(const std::vector<uint8_t>& rgba, const char* marker) {
        int x = -1, y = -1;
        EXPECT_TRUE(RenderStage_ProbeMark(marker, &x, &y)) << marker;
        EXPECT_TRUE(x >= 0 && x < 640 && y >= 0 && y < 480) << marker;
        if (rgba.empty() || x < 0 || x >= 640 || y < 0 || y >= 480) return Rgb{-1, -1, -1};
        const uint8_t* px = &rgba[((size_t)y * 640 + x) * 4];
        return Rgb{px[0], px[1], px[2]};
    }

    Actor* Find(const char* type) {
        for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
            Actor* a = static_cast<Actor*>(stage->GetActorByIndex(i));
            if (a->type && a->type->name == type) return a;
        }
        return nullptr;
    }

    RendererImplementationVulkan* renderer_ = nullptr;
    bool initialized_ = false, restored_ = false, swapped_ = false;
    vq_graphics_api_t table_ = {};
    vq_api_t api_ = {};
    vq_api_t* previous_ = nullptr;
    vq_program_t program_{};
    vq_program_t* saved_program_ = nullptr;
};

TEST_F(RenderStageVulkanTest, TheRedLightLightsTheFloorAndTheWallShadowsIt) {
    LogCapture log;
    std::vector<uint8_t> rgba = Frame();
    Rgb dark = At(rgba, "dark_probe"), lit = At(rgba, "lit_probe"), shadow = At(rgba, "shadow_probe");
    EXPECT_GT(dark.r, 20) << "the ambient floor";
    EXPECT_GE(lit.r, 180);
    EXPECT_NEAR(lit.g, dark.g, 4);
    EXPECT_NEAR(lit.b, dark.b, 4);
    EXPECT_NEAR(shadow.r, dark.r, 4) << "behind the wall";
    EXPECT_NEAR(shadow.g, dark.g, 4);
    EXPECT_NEAR(shadow.b, dark.b, 4);
    EXPECT_EQ(log.Count("Probe program: marker 'lit_probe' at 320,240"), 1) << "the stage's centre";
    int x, y;
    EXPECT_FALSE(RenderStage_ProbeMark("nowhere", &x, &y));
    EXPECT_EQ(log.Count("Probe program: marker 'nowhere' not found"), 1);
    // Without the light's shadows the same place is lit.
    stage->lights[0]->cast_shadows = false;
    stage->RefreshLighting();
    std::vector<uint8_t> open = Frame();
    EXPECT_GE(At(open, "shadow_probe").r, At(open, "dark_probe").r + 40);
}

TEST_F(RenderStageVulkanTest, TheDummyCastsItsBlobOnTheFloorOnlyNearIt) {
    Actor* dummy = Find("actors/dummy.xml");
    ASSERT_NE(dummy, nullptr);
    std::vector<uint8_t> rgba = Frame();
    Rgb dark = At(rgba, "dark_probe"), blob = At(rgba, "blob_probe");
    EXPECT_LT(blob.r + blob.g + blob.b, dark.r + dark.g + dark.b - 6) << "the shadow darkens the floor";
    float high[3] = {200, 600, -100};
    stage->SetObjectPosition(dummy, high);
    rgba = Frame();
    dark = At(rgba, "dark_probe");
    blob = At(rgba, "blob_probe");
    EXPECT_NEAR(blob.r, dark.r, 4) << "100 above the floor the shadow has faded";
    EXPECT_NEAR(blob.g, dark.g, 4);
    EXPECT_NEAR(blob.b, dark.b, 4);
}

}  // namespace
