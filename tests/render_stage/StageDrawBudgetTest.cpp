// The draw calls that reach the renderer for the render arena (stages/render-arena.xml: tileset
// walls, twenty crates, a turret, three soldiers, two lights and an emitter), counted on the
// recording renderer under the real graphics front end at 1280 x 720: the world takes at most 60
// draws, 80 with the floor reflection, because its static scenery is drawn through combined models.
#include <gtest/gtest.h>

#include <string>

#include "../actors/ActorsTestSupport.h"
#include "actors/WeaponType.h"
#include "RecordingRenderer.h"
#include "core/EngineFlags.h"
#include "core/ProgramDescription.h"
#include "graphics/GraphicsService.h"
#include "graphics/GraphicsStartup.h"
#include "render/RenderSettings.h"
#include "render/ShaderEffect.h"
#include "render/stage/CombinedModelManager.h"
#include "render/stage/StageProbe.h"
#include "render/stage/StageWorldRendering.h"
#include "renderer_vulkan/BuiltinShaderHook.h"
#include "stage/GroundTile.h"
#include "stage/ParticleSystem.h"
#include "stage/WorldServices.h"
#include "ui/ScreenManager.h"

namespace {

void Display1280x720(vq_graphics_display_t* display) {
    display->back_buffer_width = 1280;
    display->back_buffer_height = 720;
}

class StageDrawBudgetTest : public ActorWorld {
protected:
    void SetUp() override {
        ActorWorld::SetUp();
        VQI_SetDeveloperMode(false);  // the player's frame: no debug texts
        vqtest::RecordingCaps caps;
        caps.width = 1280;
        caps.height = 720;
        caps.default_shader = [this] {
            return VQR_CreateBuiltinDefaultShader(renderer_->GetShaderTarget(), renderer_->GetShaderLevel());
        };
        caps.distance_field_shader = [this] {
            return VQR_CreateBuiltinDistanceFieldShader(renderer_->GetShaderTarget(), renderer_->GetShaderLevel());
        };
        renderer_ = new vqtest::RecordingRenderer(caps);
        VQG_SetDisplaySource(Display1280x720);
        VQG_SetRenderer(renderer_);
        VQG_StartShaderTranslator(renderer_, false);
        VQG_CreateBufferManager(renderer_);
        ASSERT_TRUE(VQG_RestoreGraphics(renderer_));
        restored_ = true;
        VQ_Graphics_FillTable(&table_, renderer_->UsesSwappedVertexColors());
        previous_ = vq;
        api_ = vq ? *vq : vq_api_t{};
        api_.graphics = &table_;
        vq = &api_;
        saved_program_ = VQI_GetCurrentProgram();
        program_.reference_width = 1280;
        program_.width = 1280;
        program_.height = 720;
        VQI_SetCurrentProgram(&program_);
        // As the game's start-up: the effects, the particle library and the ground tiles.
        ShaderEffectManager::Init();
        ParticleEffectLibrary::Init();
        GroundTileType::LoadAll();
        RenderStage_Get()->draw_list.screen_size[0] = 1280;
        RenderStage_Get()->draw_list.screen_size[1] = 720;
    }

    void TearDown() override {
        RenderStage_Get()->draw_list.screen_size[0] = RenderStage_Get()->draw_list.screen_size[1] = 0;
        RenderStage_Get()->draw_list.Reset();
        if (restored_) RenderStage_ProbeEnd();
        // The models give their buffers back through this front end: the actors and types holding
        // them go first.
        Stage::Destroy();
        stage = nullptr;
        ActorType::DeleteAll();
        WeaponType::DeleteAll();  // the hero's rifle
        ModelManager::Get()->Shutdown();
        RenderStage_Get()->draw_list.ReleaseReflectionTargets();
        GroundTileType::FreeAll();
        RenderStage_Uninstall();
        RenderSettings::ResetSource();
        ShaderEffectManager::Shutdown();
        EngineSettings::Reset();
        VQI_SetCurrentProgram(saved_program_);
        if (previous_) vq = previous_;
        if (renderer_) {
            VQG_CloseBatch();
            if (restored_) VQG_ReleaseGraphics();
            VQG_StopShaderTranslator();
            VQG_ResetShaderTable();
            VQG_SetRenderer(nullptr);
            delete renderer_;
        }
        ActorWorld::TearDown();
    }

    // Draw calls the renderer received for one frame of the probed stage.
    int FrameDraws(std::string* listing) {
        renderer_->BeginFrame(0);
        VQG_BeginFrameDrawing();
        renderer_->ClearCalls();
        VQ_Graphics_ClearScreen(0, 0, 0);
        VQ_Graphics_SetDepthRange(10.1f, 144.0f, 384.0f);
        float z = 144.0f;
        VQ_Graphics_SetDepth(&z);
        RenderStage_ProbeFrame();
        VQG_CloseBatch();
        int draws = (int)(renderer_->Count("Draw(") + renderer_->Count("DrawIndexed("));
        for (const std::string& call : renderer_->Calls()) {
            if (call.rfind("Draw", 0) == 0) *listing += call + "\n";
        }
        renderer_->EndFrame();
        return draws;
    }

    vqtest::RecordingRenderer* renderer_ = nullptr;
    bool restored_ = false;
    vq_graphics_api_t table_ = {};
    vq_api_t api_ = {};
    vq_api_t* previous_ = nullptr;
    vq_program_t program_{};
    vq_program_t* saved_program_ = nullptr;
};

TEST_F(StageDrawBudgetTest, TheArenasWorldTakesAtMost60DrawsAnd80WithTheReflection) {
    ASSERT_TRUE(RenderStage_ProbeStage("stages/render-arena.xml"));
    CombinedModelManager* combined = dynamic_cast<CombinedModelManager*>(stage->combined_models);
    ASSERT_NE(combined, nullptr);
    EXPECT_EQ(combined->Count(), 4) << "corners, straight walls, wall ends, crates";
    std::string listing;
    for (int frame = 0; frame < 30; ++frame) FrameDraws(&listing);
    std::string plain, reflected;
    EngineSettings::SetBool("draw_reflections", false);
    int withoutReflection = FrameDraws(&plain);
    EngineSettings::SetBool("draw_reflections", true);
    int withReflection = FrameDraws(&reflected);
    EXPECT_LE(withoutReflection, 60) << plain;
    EXPECT_LE(withReflection, 80) << reflected;
    EXPECT_GT(withReflection, withoutReflection) << "the reflection is drawn";
    // Actor by actor the same scenery takes a draw for each of its 75 pieces.
    EngineSettings::SetBool("use_combined_model_atlases", false);
    std::string apart;
    EXPECT_GE(FrameDraws(&apart), withReflection + 70) << apart;
    printf("render arena: %d draws, %d with the reflection\n", withoutReflection, withReflection);
}

}  // namespace
