/*
 * Readies the engine before the tests run and gives each test a front end whose drawing ends up as
 * text in a call log. SetUp fills the caps and empties the console history; StartFrontEnd builds
 * the renderer from those caps, so changes to them must come between the two, and then begins a
 * frame. Tests draw, close the batch and search the logged calls by prefix. StopFrontEnd takes
 * everything down in an order that keeps the renderer alive until its textures are released.
 */
#include "GraphicsTestSupport.h"

#include <stdio.h>
#include <string.h>

#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "graphics/GraphicsStartup.h"
#include "graphics/HighLevelRenderer.h"
#include "renderer_vulkan/BuiltinShaderHook.h"

namespace {

class GraphicsEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        VQI_InitMainThread();
        VQI_CreateEngineMutexes();
        VQI_SetConsoleEnabled(true);
        VQI_SetLoggingEnabled(false);
        VQI_SetVerbosity(0);
        VQI_GetConsole()->Start(nullptr);
    }
};
::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new GraphicsEnvironment);

void Display640x480(vq_graphics_display_t* display) {
    display->back_buffer_width = 640;
    display->back_buffer_height = 480;
}

}  // namespace

std::vector<std::string> LogLines() {
    std::vector<std::string> lines;
    VQConsole* console = VQI_GetConsole();
    // The history is read under the console's lock and copied into strings, so the result stays
    // valid after Unlock.
    console->Lock();
    for (int i = 0; i < console->HistoryCount(); i++) {
        const ConsoleLine* line = console->HistoryLine(i);
        if (line && line->text) lines.push_back(line->text);
    }
    console->Unlock();
    return lines;
}

int CountLog(const std::string& text) {
    int count = 0;
    // The comparison adds 0 or 1, so a line that holds the text twice still counts once.
    for (const std::string& line : LogLines()) count += line.find(text) != std::string::npos;
    return count;
}

void ClearLog() {
    VQI_GetConsole()->Stop();
    VQI_SetConsoleEnabled(true);
    VQI_GetConsole()->Start(nullptr);
}

void GraphicsTest::SetUp() {
    caps_.width = 640;
    caps_.height = 480;
    // The callbacks read renderer_ when they are called, not here, where StartFrontEnd has yet to
    // set it.
    caps_.default_shader = [this] {
        return VQR_CreateBuiltinDefaultShader(renderer_->GetShaderTarget(), renderer_->GetShaderLevel());
    };
    caps_.distance_field_shader = [this] {
        return VQR_CreateBuiltinDistanceFieldShader(renderer_->GetShaderTarget(), renderer_->GetShaderLevel());
    };
    ClearLog();
}

void GraphicsTest::StartFrontEnd() {
    renderer_ = new vqtest::RecordingRenderer(caps_);
    VQG_SetDisplaySource(Display640x480);
    VQG_SetRenderer(renderer_);
    VQG_StartShaderTranslator(renderer_, false);
    VQG_CreateBufferManager(renderer_);
    ASSERT_TRUE(VQG_RestoreGraphics(renderer_));
    started_ = true;
    renderer_->BeginFrame(0);
    VQG_BeginFrameDrawing();
    renderer_->ClearCalls();
}

void GraphicsTest::StopFrontEnd() {
    // Tests the pointer rather than started_, so a start that failed halfway is still taken down,
    // and a second stop does nothing.
    if (!renderer_) return;
    VQG_ReleaseGraphics();
    VQG_StopShaderTranslator();
    for (vq_bitmap_t* bitmap : bitmaps_) {
        renderer_->ReleaseTexture(bitmap->texture);
        delete bitmap;
    }
    bitmaps_.clear();
    VQG_ResetShaderTable();
    VQG_SetRenderer(nullptr);
    delete renderer_;
    renderer_ = nullptr;
    started_ = false;
}

void GraphicsTest::TearDown() { StopFrontEnd(); }

void GraphicsTest::CloseBatch() { VQG_CloseBatch(); }

vq_bitmap_t* GraphicsTest::MakeBitmap(int32_t width, int32_t height) {
    vq_bitmap_t* bitmap = new vq_bitmap_t();
    static char name[] = "test bitmap";
    bitmap->name = name;
    bitmap->width = bitmap->pixel_width = bitmap->texture_width = width;
    bitmap->height = bitmap->pixel_height = bitmap->texture_height = height;
    bitmap->format = VQ_TEXTURE_FORMAT_RGBA8;
    bitmap->type = VQ_TEXTURE_TYPE_2D;
    bitmap->mip_levels = 1;
    vq_texture_lock_t lock = renderer_->LockTexturePixels(bitmap, width, height);
    // Rows are stepped by the lock's pitch, which may exceed width * 4. Every pixel byte becomes
    // 200, alpha included.
    for (int32_t row = 0; lock.pixels && row < height; row++)
        memset((uint8_t*)lock.pixels + row * lock.pitch, 200, width * 4);
    bitmap->texture = renderer_->CreateTextureFromPixels(bitmap, width, height, lock.pixels, lock.pitch, false);
    bitmap->has_texture = 1;
    bitmap->state = 3;
    bitmap->u_max = bitmap->v_max = 1.0f;
    bitmaps_.push_back(bitmap);
    return bitmap;
}

std::vector<std::string> GraphicsTest::Calls(const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& call : renderer_->Calls()) {
        if (call.compare(0, prefix.size(), prefix) == 0) found.push_back(call);
    }
    return found;
}

int GraphicsTest::QuadsDrawn() {
    CloseBatch();
    int indices = 0;
    for (const std::string& call : Calls("DrawIndexed(")) {
        unsigned vertices = 0, index_buffer = 0, count = 0;
        // Adds up the third argument. A logged count of 570 gives 570 / 6 = 95 quads.
        if (sscanf(call.c_str(), "DrawIndexed(%u,%u,%u", &vertices, &index_buffer, &count) == 3) indices += (int)count;
    }
    return indices / 6;
}
