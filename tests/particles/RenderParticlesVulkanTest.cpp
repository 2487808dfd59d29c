// stages/render-particles.xml through the world rendering on the Vulkan renderer (software device),
// frames read back through the renderer's capture: the test-sparks emitter's additive particles
// brighten the floor around its marker; with draw_particles off the same frame is dark there.
// Skipped, with the reason, while the renderer cannot make the front end's buffers or programs.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "../actors/ActorsTestSupport.h"
#include "core/ProgramDescription.h"
#include "graphics/GraphicsService.h"
#include "graphics/GraphicsStartup.h"
#include "render/RenderSettings.h"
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

class RenderParticlesVulkanTest : public ActorWorld {
protected:
    void SetUp() override {
        ActorWorld::SetUp();
        dlopen("libvulkan_lvp.so", RTLD_NOW | RTLD_NODELETE);
        dlopen("libcrypto.so.3", RTLD_NOW | RTLD_NODELETE);
        renderer_ = new RendererImplementationVulkan(nullptr, "tests_particles_vulkan");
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
        World_SeedVisualRandom(3);
        ParticleEffectLibrary::Init();
        ASSERT_TRUE(RenderStage_ProbeStage("stages/render-particles.xml"));
    }

    void TearDown() override {
        if (restored_) RenderStage_ProbeEnd();
        GroundTileType::FreeAll();
        RenderStage_Uninstall();
        RenderSettings::ResetSource();
        EngineSettings::Reset();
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

    // One frame of the stage's own draw; read back when asked.
    std::vector<uint8_t> Frame(bool capture) {
        std::vector<uint8_t> rgba;
        if (capture) {
            EXPECT_TRUE(renderer_->RequestCapture());
        }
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
        if (!capture) return rgba;
        uint32_t width = 0, height = 0;
        EXPECT_TRUE(renderer_->ReadCapture(&rgba, &width, &height));
        EXPECT_EQ(width, 640u);
        if (const char* dump = getenv("VQ_DUMP_FRAME")) {
            FILE* f = fopen(dump, "wb");
            fprintf(f, "P6 %u %u 255\n", width, height);
            for (size_t i = 0; i < rgba.size(); i += 4) fwrite(&rgba[i], 1, 3, f);
            fclose(f);
        }
        return rgba;
    }

    RendererImplementationVulkan* renderer_ = nullptr;
    bool initialized_ = false, restored_ = false, swapped_ = false;
    vq_graphics_api_t table_ = {};
    vq_api_t api_ = {};
    vq_api_t* previous_ = nullptr;
    vq_program_t program_{};
    vq_program_t* saved_program_ = nullptr;
};

TEST_F(RenderParticlesVulkanTest, SparksBrightenTheFloorAroundTheEmitter) {
    for (int frame = 0; frame < 60; ++frame) Frame(false);
    std::vector<uint8_t> on = Frame(true);
    ASSERT_EQ(stage->kind_lists[STAGE_OBJECT_PARTICLE_EMITTER].Count(), 1);
    StageParticleEmitter* emitter =
        static_cast<StageParticleEmitter*>(stage->kind_lists[STAGE_OBJECT_PARTICLE_EMITTER][0]);
    EXPECT_GT(emitter->particles.GetParticleCount(), 0) << "the emitter's particles live";
    EngineSettings::SetBool("draw_particles", false);
    std::vector<uint8_t> off = Frame(true);
    int x = -1, y = -1;
    ASSERT_TRUE(RenderStage_ProbeMark("emitter_marker", &x, &y));
    ASSERT_EQ(on.size(), off.size());
    ASSERT_EQ(on.size(), (size_t)640 * 480 * 4);
    int brighter = 0;
    for (int py = std::max(0, y - 40); py <= std::min(479, y + 40); ++py)
        for (int px = std::max(0, x - 40); px <= std::min(639, x + 40); ++px) {
            if ((px - x) * (px - x) + (py - y) * (py - y) > 40 * 40) continue;
            const uint8_t* a = &on[((size_t)py * 640 + px) * 4];
            const uint8_t* b = &off[((size_t)py * 640 + px) * 4];
            if (a[0] >= b[0] + 100 && a[1] >= b[1] + 100 && a[2] >= b[2] + 100) ++brighter;
        }
    EXPECT_GT(brighter, 0) << "no pixel within 40 of the marker at " << x << "," << y << " is 100 brighter";
}

}  // namespace
