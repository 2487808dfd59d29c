// Renderer start-up and shutdown through the engine's InitRenderer on the recording renderer.
#include "GraphicsTestSupport.h"
#include "core/ProgramDescription.h"
#include "core/runtime/EngineState.h"
#include "core/runtime/FrameGraphics.h"
#include "core/runtime/Startup.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "graphics/GraphicsStartup.h"
#include "graphics/Shaders.h"

namespace {

// Puts a new recording renderer into the engine state but does not start it, so a test can still
// change its caps or the selected size before it calls InitRenderer.
class RendererStartupTest : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        VQFileSystem::Initialize((std::string(VQ_TEST_DATA_DIR) + "/vertex-only").c_str());
        VQFileSystem::SetEarlyStartupDone(true);
        VQ_FileSystem_AddSearchPath("res://", 0);
        renderer_ = new vqtest::RecordingRenderer(caps_);
        vq_engine_state_t* state = VQI_GetEngineState();
        state->renderer = renderer_;
        state->selected_width = 640;
        state->selected_height = 480;
        // The log line checked below says "windowed", so the mode is set here instead of being
        // left to the program's description.
        if (vq_program_t* program = VQI_GetCurrentProgram()) program->windowed = 1;
    }
    // ShutdownRenderer needs the state to point at the renderer still, so the pointer is cleared
    // after it. It also runs after a refused start and after a test that has already shut down.
    void TearDown() override {
        ShutdownRenderer();
        VQI_GetEngineState()->renderer = nullptr;
        GraphicsTest::TearDown();
        VQFileSystem::Shutdown();
        VQFileSystem::SetEarlyStartupDone(false);
    }
};

TEST_F(RendererStartupTest, StartsAndLogs) {
    ASSERT_EQ(InitRenderer(), 1);
    std::vector<std::string> lines = LogLines();
    // -1 stands for "not found". A missing "Renderer ready." therefore fails the EXPECT_GT too, as
    // -1 is below every line index.
    int initializing = -1, ready = -1;
    for (int i = 0; i < (int)lines.size(); i++) {
        if (lines[i].find("Initializing renderer 'Recording': 640 x 480 windowed...") != std::string::npos)
            initializing = i;
        if (lines[i] == "Renderer ready.") ready = i;
    }
    ASSERT_GE(initializing, 0);
    EXPECT_GT(ready, initializing);
    EXPECT_TRUE(VQG_IsReady());
    EXPECT_EQ(renderer_->Count("CreateBuffer(9216,2,1,7,null)"), 16u);
}

TEST_F(RendererStartupTest, RefusedParametersRollBackThenGiveUp) {
    renderer_->Caps().init = false;
    VQI_GetEngineState()->selected_width = 800;
    VQI_GetEngineState()->selected_height = 600;
    EXPECT_EQ(InitRenderer(), 0);
    EXPECT_GE(CountLog("Rolling back parms.."), 1);
    // The report's lines: the text is "Unable ...\n\nPlease try ...".
    EXPECT_EQ(CountLog("Unable to initialize the renderer."), 1);
    EXPECT_EQ(CountLog("Please try updating your display adapter drivers and rebooting."), 1);
    // Three attempts are made before giving up, and all three ask for the same selected size.
    EXPECT_EQ(renderer_->Count("Init(800,600,1)"), 3u);
    EXPECT_FALSE(VQI_GetEngineState()->renderer_ready);
    renderer_->Caps().init = true;
}

// A start on a ready renderer shuts it down first. The shader pointer taken before must stay
// valid, with its program made anew and its constants kept.
TEST_F(RendererStartupTest, ASecondStartKeepsShaderConstants) {
    ASSERT_EQ(InitRenderer(), 1);
    vq_shader_t* shader = VQ_Graphics_GetShader("shaders/gaussian-blur.xml");
    ASSERT_NE(shader, nullptr);
    int32_t index = VQ_Graphics_GetShaderPixelConstantIndex(shader, "tint");
    const float tint[4] = {1, 2, 3, 4};
    VQ_Graphics_SetShaderPixelConstant(shader, index, 0, tint);
    // Drops the calls of the first start and of the shader's loading, so the counts of 1 below
    // belong to the restart alone.
    renderer_->ClearCalls();
    ASSERT_EQ(InitRenderer(), 1);
    EXPECT_EQ(CountLog("Renderer in ready state, shutting it down before new init."), 1);
    EXPECT_EQ(renderer_->Count("DestroyShaderProgram(shaders/gaussian-blur.xml)"), 1u);
    // The text has no closing bracket because the recorded call goes on with further arguments.
    EXPECT_EQ(renderer_->Count("CreateShaderProgram(shaders/gaussian-blur.xml"), 1u);
    EXPECT_EQ(VQ_Graphics_IsShaderReady(shader), 1);
    EXPECT_EQ(memcmp(VQ_Graphics_GetShaderPixelConstant(shader, index), tint, sizeof tint), 0);
}

TEST_F(RendererStartupTest, FrameHooksComeWithTheRendererAndGoWithIt) {
    ASSERT_EQ(InitRenderer(), 1);
    const vq_frame_graphics_t* frame = VQI_GetFrameGraphics();
    EXPECT_NE(frame->BeginFrameDrawing, nullptr);
    EXPECT_NE(frame->GetStackHeights, nullptr);
    EXPECT_NE(frame->CloseBatch, nullptr);
    EXPECT_NE(frame->ProcessQueuedShaders, nullptr);
    EXPECT_NE(frame->ProcessTextureReleases, nullptr);
    EXPECT_NE(frame->PrepareZoomTargets, nullptr);
    EXPECT_NE(frame->DrawZoomTarget, nullptr);
    EXPECT_NE(frame->DrawText, nullptr);
    int32_t heights[VQ_FRAME_STACK_COUNT];
    frame->GetStackHeights(heights);
    // Stack heights with nothing pushed: the third stack counts from -1, the others from 0.
    const int32_t base[VQ_FRAME_STACK_COUNT] = {0, 0, -1, 0, 0};
    for (int i = 0; i < VQ_FRAME_STACK_COUNT; i++) EXPECT_EQ(heights[i], base[i]) << i;
    ShutdownRenderer();
    // The hooks are fetched again here, as the engine clears them on shutdown.
    EXPECT_EQ(VQI_GetFrameGraphics()->BeginFrameDrawing, nullptr);
}

}  // namespace
