#pragma once
// A stage drawn by world rendering on the Vulkan renderer (software device), 640 x 480, frames read
// back through the renderer's capture. Derived fixtures start it with StartVulkan in SetUp (which
// may skip the test: check IsSkipped() and HasFatalFailure() after it) and load their stage.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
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

class StageVulkanFixture : public ActorWorld {
protected:
    static void Display640x480(vq_graphics_display_t* display) {
        display->back_buffer_width = 640;
        display->back_buffer_height = 480;
    }

    // The renderer, the front end's table in `vq` and a 640 x 480 program; skips without Vulkan or
    // while the renderer cannot make the front end's buffers or shader programs.
    void StartVulkan(const char* application) {
        dlopen("libvulkan_lvp.so", RTLD_NOW | RTLD_NODELETE);
        dlopen("libcrypto.so.3", RTLD_NOW | RTLD_NODELETE);
        renderer_ = new RendererImplementationVulkan(nullptr, application);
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
    }

    // What a derived fixture resets once the probe's stage has ended, before the renderer stops.
    virtual void ResetAfterStage() {}

    void TearDown() override {
        if (restored_) RenderStage_ProbeEnd();
        GroundTileType::FreeAll();
        RenderStage_Uninstall();
        RenderSettings::ResetSource();
        ResetAfterStage();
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

    // One frame of the stage's own draw; read back when asked. VQ_DUMP_FRAME=file.ppm keeps the
    // last captured frame for a look by hand.
    std::vector<uint8_t> Frame(bool capture = true) {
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
            if (f) {
                fprintf(f, "P6 %u %u 255\n", width, height);
                for (size_t i = 0; i + 2 < rgba.size(); i += 4) fwrite(&rgba[i], 1, 3, f);
                fclose(f);
            }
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
