// Models drawn through the shipped game shaders on the Vulkan renderer (software device), frames
// read back through the renderer's capture: offscreen 640 x 480, ambient light 1, the validation
// layer on and its log empty at the end.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "../renderer_vulkan/VulkanTestSupport.h"
#include "EngineTestSupport.h"
#include "core/MathUtil.h"
#include "core/vq_api.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "graphics/GraphicsService.h"
#include "graphics/GraphicsStartup.h"
#include "graphics/GraphicsTypes.h"
#include "render/ModelDrawState.h"
#include "render/ModelInstance.h"
#include "render/RenderSettings.h"
#include "render/ShaderEffect.h"
#include "renderer_vulkan/RendererImplementationVulkan.h"

namespace {

void Display640x480(vq_graphics_display_t* display) {
    display->back_buffer_width = 640;
    display->back_buffer_height = 480;
}

bool g_gpu = true;
// Only gpu_skinning is answered here; other keys keep their fallback. g_gpu is read at the time of
// the call, so a change affects only later queries.
bool Setting(const char* key, bool fallback) { return strcmp(key, "gpu_skinning") == 0 ? g_gpu : fallback; }
void Ambient(float rgba[4]) { rgba[0] = rgba[1] = rgba[2] = rgba[3] = 1.0f; }

// The frame driver's 2D projection puts a point at depth 144 on its own pixel; farther points
// move toward the centre.
const float kDepth = 144.0f;
// The factor is 1296 / (z + 1152): 1 at z 144, and about 0.945 at z 220, where a point 100 right
// of the centre lands about 94.5 right of it. The depth must stay above -1152, where the divisor
// reaches 0.
void Project(const float p[3], float* x, float* y) {
    float k = 9.0f * kDepth / (p[2] + 8.0f * kDepth);
    *x = 320.0f + (p[0] - 320.0f) * k;
    *y = 240.0f + (p[1] - 240.0f) * k;
}

class RenderVulkanTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartTestEngine();
        // data/ as res:// with the base package searched as the game mounts it.
        std::string data = std::string(VQ_SOURCE_DIR) + "/data";
        VQFileSystem::Initialize(data.c_str());
        VQ_FileSystem_AddSearchPath("res://base/", 0);
        // RTLD_NODELETE keeps both libraries mapped until the process ends, even if their other
        // users close them. The results are not checked, so a machine without them goes on to the
        // instance check below.
        dlopen("libvulkan_lvp.so", RTLD_NOW | RTLD_NODELETE);
        dlopen("libcrypto.so.3", RTLD_NOW | RTLD_NODELETE);
        renderer_ = new RendererImplementationVulkan(nullptr, "tests_render_vulkan");
        // TearDown runs even after a skip or a failed assertion here, so initialized_ and
        // restored_ record how far the set-up got.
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
        ASSERT_TRUE(VQG_RestoreGraphics(renderer_));
        restored_ = true;
        VQ_Graphics_FillTable(&table_, renderer_->UsesSwappedVertexColors());
        previous_ = vq;
        api_.graphics = &table_;
        vq = &api_;
        RenderSettingsSource source = {};
        source.engine_setting = Setting;
        source.stage_ambient = Ambient;
        RenderSettings::SetSource(source);
        ShaderEffectManager::Init();
    }

    void TearDown() override {
        // Models and effects go first, while the renderer behind their buffers still exists. The
        // bitmaps follow before it is shut down, because their textures are released through it.
        ModelManager::Get()->Shutdown();
        ShaderEffectManager::Shutdown();
        RenderSettings::ResetSource();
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
        vq = previous_;
        VQFileSystem::Shutdown();
        // Read last, so that messages raised while resources and the device are destroyed count as
        // well.
        EXPECT_EQ(validation_.Contents(), "");
    }

    // Draws one frame and returns its pixels, four bytes each in rows of 640. The capture is
    // requested before the frame begins and read after it ends. The checks are EXPECT because a
    // fatal assertion cannot be used in a function that returns a value.
    template <typename Draw>
    std::vector<uint8_t> Frame(Draw draw) {
        std::vector<uint8_t> rgba;
        EXPECT_TRUE(renderer_->RequestCapture());
        renderer_->BeginFrame(0);
        VQG_BeginFrameDrawing();
        renderer_->OnFrameStarted();
        VQ_Graphics_ClearScreen(0, 0, 0);
        VQ_Graphics_SetDepthRange(10.1f, kDepth, 384.0f);
        float z = kDepth;
        VQ_Graphics_SetDepth(&z);
        VQ_Graphics_SetRenderStateInt(1, 0);
        draw();
        renderer_->OnFrameFinishing();
        VQG_CloseBatch();
        EXPECT_TRUE(renderer_->EndFrame());
        uint32_t width = 0, height = 0;
        EXPECT_TRUE(renderer_->ReadCapture(&rgba, &width, &height));
        EXPECT_EQ(width, 640u);
        return rgba;
    }

    vq_bitmap_t* FlatBitmap(const uint8_t colour[3]) {
        const int size = 4;
        // Starting from 255 and copying three bytes per pixel leaves alpha at 255, so the texture
        // is opaque.
        std::vector<uint8_t> pixels((size_t)size * size * 4, 255);
        for (size_t i = 0; i < pixels.size(); i += 4) memcpy(&pixels[i], colour, 3);
        vq_bitmap_t* bitmap = new vq_bitmap_t();
        static char name[] = "flat test bitmap";
        bitmap->name = name;
        bitmap->width = bitmap->pixel_width = bitmap->texture_width = size;
        bitmap->height = bitmap->pixel_height = bitmap->texture_height = size;
        bitmap->format = VQ_TEXTURE_FORMAT_RGBA8;
        bitmap->type = VQ_TEXTURE_TYPE_2D;
        bitmap->mip_levels = 1;
        vq_texture_lock_t lock = renderer_->LockTexturePixels(bitmap, size, size);
        // Rows are copied one by one because the locked pitch may be wider than a row's 16 bytes.
        // If the lock gives no pixels, the copy is skipped.
        for (int32_t row = 0; lock.pixels && row < size; row++)
            memcpy((uint8_t*)lock.pixels + row * lock.pitch, &pixels[(size_t)row * size * 4], size * 4);
        bitmap->texture = renderer_->CreateTextureFromPixels(bitmap, size, size, lock.pixels, lock.pitch, false);
        bitmap->has_texture = 1;
        bitmap->state = 3;
        bitmap->u_max = bitmap->v_max = 1.0f;
        bitmaps_.push_back(bitmap);
        return bitmap;
    }

    // Scale so that the model's largest extent is `size`, placed at (320, 240, depth).
    static void Place(const Model* model, float size, float depth, float out[16]) {
        float extent = 0.0f;
        for (int k = 0; k < 3; ++k) extent = fmaxf(extent, model->bbox_max[k] - model->bbox_min[k]);
        // A model without extent keeps scale 1 instead of dividing by 0.
        float s = extent > 0.0f ? size / extent : 1.0f;
        IdentityMatrix4x4(out);
        out[0] = out[5] = out[10] = s;
        // Takes off the scaled middle of the box: for x from 0 to 40, the largest extent, and size
        // 160, s is 4 and this is 320 - 80 = 240, so the middle, 20, lands at 4 * 20 + 240 = 320.
        // Depth is not centred: the model's z 0 lands on it.
        out[3] = 320.0f - s * (model->bbox_min[0] + model->bbox_max[0]) * 0.5f;
        out[7] = 240.0f - s * (model->bbox_min[1] + model->bbox_max[1]) * 0.5f;
        out[11] = depth;
    }

    vqtest::ValidationLog validation_;
    RendererImplementationVulkan* renderer_ = nullptr;
    bool initialized_ = false, restored_ = false;
    std::vector<vq_bitmap_t*> bitmaps_;
    vq_graphics_api_t table_ = {};
    vq_api_t api_ = {};
    vq_api_t* previous_ = nullptr;
};

TEST_F(RenderVulkanTest, AFlatGreenCrateThroughTheLitMaterialShowsGreen) {
    Model* crate = ModelManager::GetModel(ModelManager::Get(), "models/props/crate.model");
    ASSERT_FALSE(crate->surfaces.empty());
    const uint8_t green[3] = {0, 255, 0};
    vq_bitmap_t* flat = FlatBitmap(green);
    // Every material gets the same texture, so the sampled pixel is green whichever surface covers
    // it.
    for (ModelSurfaceMaterial* material : crate->materials)
        material->textures[ModelSurfaceMaterial::SLOT_DIFFUSE_MAP].bitmap = flat;
    ModelDrawState state;
    ModelDrawState::Init(&state, crate, nullptr);
    Place(crate, 160.0f, 220.0f, state.world_matrix);
    for (float& c : state.lighting.ambient) c = 1.0f;
    ModelDrawState::BindShaderEffects(&state, true);
    ASSERT_NE(state.entries[0].effect, nullptr);
    EXPECT_EQ(std::string(state.entries[0].effect->id.Get()), "lit");
    std::vector<uint8_t> rgba = Frame([&] { crate->Draw(&state); });
    float centre[3], local[3];
    // Place puts the middle of the box at (320, 240), a point that Project leaves in place at any
    // usable depth, so the sample is taken at or next to that pixel, around byte 615680 of the
    // frame.
    for (int k = 0; k < 3; ++k) local[k] = (crate->bbox_min[k] + crate->bbox_max[k]) * 0.5f;
    for (int r = 0; r < 3; ++r)
        centre[r] = state.world_matrix[r * 4] * local[0] + state.world_matrix[r * 4 + 1] * local[1] +
                    state.world_matrix[r * 4 + 2] * local[2] + state.world_matrix[r * 4 + 3];
    float x, y;
    Project(centre, &x, &y);
    const uint8_t* p = &rgba[((size_t)y * 640 + (size_t)x) * 4];
    EXPECT_NEAR(p[0], 0, 2);
    EXPECT_NEAR(p[1], 255, 2);
    EXPECT_NEAR(p[2], 0, 2);
    ModelManager::ReleaseModel(ModelManager::Get(), crate);
}

TEST_F(RenderVulkanTest, GpuAndCpuSkinningDrawTheSameSoldier) {
    Model* soldier = ModelManager::GetModel(ModelManager::Get(), "models/soldier/soldier.model");
    ASSERT_TRUE(soldier->skeleton);
    SkeletonAnimation* walk = SkeletonAnimation::LoadFromFile("models/soldier/soldier-walk-forward.anim");
    walk->BindToSkeleton(soldier->skeleton);
    float world[16];
    Place(soldier, 200.0f, 250.0f, world);
    // A negative time stands for the bind pose, as no animation is applied for it below.
    for (float t : {-1.0f, 0.5f}) {
        SCOPED_TRACE(t < 0 ? "bind pose" : "walk at 0.5");
        std::vector<uint8_t> frames[2];
        for (int gpu = 0; gpu < 2; ++gpu) {
            // Must be set before SetModel, where the skinning path is chosen. Frame 0 is the CPU
            // result and frame 1 the GPU one.
            g_gpu = gpu == 1;
            ModelInstance instance;
            instance.SetModel(soldier, false, true);
            ASSERT_EQ(instance.gpu_skinned, g_gpu);
            instance.SetTransform(world);
            if (t >= 0) instance.pose->ApplyAnimation(walk, 0, t);
            instance.InvalidateTransform();
            instance.Update(true);
            instance.Update(true);
            frames[gpu] = Frame([&] { instance.DrawOpaque(); });
            instance.Release();
        }
        // A pixel is lit when a colour channel of the CPU frame exceeds 8, and differs when a
        // channel is more than 4 apart, which leaves room for rounding between the two paths.
        int lit = 0, differ = 0;
        for (size_t i = 0; i < frames[0].size(); i += 4) {
            bool any = false, off = false;
            for (int c = 0; c < 3; ++c) {
                any = any || frames[0][i + c] > 8;
                off = off || std::abs((int)frames[0][i + c] - (int)frames[1][i + c]) > 4;
            }
            lit += any;
            differ += off;
        }
        // Two black frames would match perfectly, so the soldier must be visible for the
        // comparison to mean anything. The limit below is 1% of the whole frame, 3072 pixels, not
        // of the lit ones.
        EXPECT_GT(lit, 1000) << "the soldier covers part of the frame";
        EXPECT_LE(differ, 640 * 480 / 100) << lit << " pixels drawn";
    }
    // The animation is bound to the model's skeleton, so it is destroyed before the model is
    // released.
    SkeletonAnimation::Destroy(walk);
    ModelManager::ReleaseModel(ModelManager::Get(), soldier);
}

}  // namespace
