// The UI's model component and shader filter through the game's models and shader effects: the
// slots Render_ConnectUIHooks fills, on the recording renderer with hand-made shaders.
#include "EffectTestSupport.h"
#include "render/Model.h"
#include "render/UIRenderHooks.h"
#include "ui/UIGameHooks.h"

namespace {

int g_bitmap_draws = 0;
void (*g_draw_bitmap)(vq_bitmap_t*, const float*, const float*) = nullptr;
void CountDrawBitmap(vq_bitmap_t* bitmap, const float* x, const float* y) {
    ++g_bitmap_draws;
    if (g_draw_bitmap) g_draw_bitmap(bitmap, x, y);
}

class UIRenderHooksTest : public EffectTest {
protected:
    void TearDown() override {
        VQI_SetUIGameHooks(nullptr);
        EffectTest::TearDown();
    }
};

TEST(UIRenderHooks, AnimationTimeLoopsOnTheUIClockAndShortAnimationsShowTheirFirstFrame) {
    struct Row {
        float duration;
        int64_t clock;
        float expected;
    } rows[] = {{2.0f, 2500, 0.5f}, {2.0f, 1999, 1.999f}, {0.0005f, 123456, 0}, {0, 10, 0}, {1.0f, -5, 0}};
    for (const Row& r : rows)
        EXPECT_NEAR(Render_UIAnimationTime(r.duration, r.clock), r.expected, 1e-6)
            << r.duration << " s at " << r.clock << " ms";
}

TEST_F(UIRenderHooksTest, BlurFromTheShaderFilterRunsTheGaussianPasses) {
    ShaderEffectManager::Init();
    Render_ConnectUIHooks();
    g_draw_bitmap = table_.DrawBitmap;
    table_.DrawBitmap = CountDrawBitmap;
    g_bitmap_draws = 0;
    vq_ui_blur_t blur = {};
    blur.spread = 1.3f;
    blur.passes = 3;
    blur.weight = 1;
    blur.alpha = 1;
    blur.covers_screen = true;
    blur.w = 200, blur.h = 100;
    vq_bitmap_t* source = MakeBitmap(100, 50);
    ASSERT_TRUE(VQI_UIDrawBlurred(source, &blur));
    ShaderEffectGaussianBlur* effect = ShaderEffectManager::Get()->gaussianBlur;
    EXPECT_EQ(effect->passes, 3);
    EXPECT_FLOAT_EQ(effect->spacing, 1.3f);
    EXPECT_EQ(g_bitmap_draws, 6) << "two draws a pass";
    table_.DrawBitmap = g_draw_bitmap;
}

TEST_F(UIRenderHooksTest, ModelsComeFromTheModelManagerWithTheirExtent) {
    Render_ConnectUIHooks();
    ModelManager::Get()->RegisterModel(ModelManager::MakeBox("ui-box", 40, 20, 10));
    void* model = VQI_UIModelGet("ui-box");
    ASSERT_NE(model, nullptr);
    EXPECT_STREQ(VQI_UIModelName(model), "ui-box");
    float w = 0, h = 0;
    VQI_UIModelExtent(model, &w, &h);
    EXPECT_FLOAT_EQ(w, 40);
    EXPECT_FLOAT_EQ(h, 20);
    void* view = VQI_UIModelViewCreate(model, "");
    ASSERT_NE(view, nullptr);
    vq_ui_model_draw_t draw = {};
    draw.alpha = 1;
    draw.light_count = 9;  // more than the draw state holds: eight are taken
    VQI_UIModelViewDraw(view, &draw);
    VQI_UIModelViewDestroy(view);
    VQI_UIModelRelease(model);
    ModelManager::Get()->Shutdown();
}

}  // namespace
