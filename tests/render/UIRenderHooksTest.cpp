// The UI's model component and shader filter through the game's models and shader effects: the
// slots Render_ConnectUIHooks fills, on the recording renderer with hand-made shaders.
#include "EffectTestSupport.h"
#include "render/Model.h"
#include "render/Skeleton.h"
#include "render/UIRenderHooks.h"
#include "ui/UIGameHooks.h"

namespace {

int g_bitmap_draws = 0;
void (*g_draw_bitmap)(vq_bitmap_t*, const float*, const float*) = nullptr;
// Counts a draw and passes it on to the slot it replaced. A test must save the old slot in
// g_draw_bitmap before installing this, otherwise the function would call itself without end.
void CountDrawBitmap(vq_bitmap_t* bitmap, const float* x, const float* y) {
    ++g_bitmap_draws;
    if (g_draw_bitmap) g_draw_bitmap(bitmap, x, y);
}

int g_buffer_draws = 0;
void (*g_draw_buffer)(vq_vertex_buffer_t*, vq_index_buffer_t*) = nullptr;
// The same wrapper for vertex buffer draws, with its own counter and saved slot.
void CountDrawVertexBuffer(vq_vertex_buffer_t* vertices, vq_index_buffer_t* indices) {
    ++g_buffer_draws;
    if (g_draw_buffer) g_draw_buffer(vertices, indices);
}

class UIRenderHooksTest : public EffectTest {
protected:
    void TearDown() override {
        // Disconnects the UI from the render hooks while the fixture's renderer is still up, then
        // lets the base class take it down.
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
    // Init comes first because the blur effect inspected below is taken from the manager.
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
    // Three passes at two draws each make six. The wrapper forwards every call, so the recording
    // renderer still sees them.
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
    // The extent is the box's width and height; its third dimension, 10, is not reported.
    EXPECT_FLOAT_EQ(w, 40);
    EXPECT_FLOAT_EQ(h, 20);
    void* view = VQI_UIModelViewCreate(model, "");
    ASSERT_NE(view, nullptr);
    vq_ui_model_draw_t draw = {};
    draw.alpha = 1;
    draw.light_count = 9;  // more than the draw state holds: eight are taken
    VQI_UIModelViewDraw(view, &draw);
    // Released in reverse order of creation: the view, then the model it was made from, then the
    // manager, which is shared through Get and would otherwise still hold this test's box.
    VQI_UIModelViewDestroy(view);
    VQI_UIModelRelease(model);
    ModelManager::Get()->Shutdown();
}

// A rigid model whose bones only mark places (a gun's barrel) has no skinning vertices: the view
// draws it through the lit effect, where the skinned one would find no vertex buffer and draw nothing.
TEST_F(UIRenderHooksTest, ARigidModelWithBonesIsDrawnWithoutSkinning) {
    const std::vector<TestConstant> lit = {
        {2, "ambient_light", 1, false}, {2, "light_color", 4, false}, {2, "light_position_radius", 4, false}};
    // The skinned shader takes all the lit constants and adds the bone array, so bones are the
    // only constant that sets the two apart.
    std::vector<TestConstant> skinned = lit;
    skinned.push_back({1, "bone_transforms", 32, true});
    AddShader("shaders/material-lit.xml", lit);
    // This shader also declares bone indices and weights as vertex inputs, which the box's
    // vertices cannot supply.
    AddShader("shaders/material-skinned-lit.xml", skinned, {}, "",
              "  <node id=\"p\" semantic=\"POSITION\"/>\n  <node id=\"c\" semantic=\"COLOR\"/>\n"
              "  <node id=\"t\" semantic=\"TEXTURE_COORDINATE_0\"/>\n  <node id=\"n\" semantic=\"NORMAL\"/>\n"
              "  <node id=\"i\" semantic=\"4_BONE_INDICES\"/>\n  <node id=\"w\" semantic=\"4_BONE_WEIGHTS\"/>\n");
    ShaderEffectManager::Init();
    Render_ConnectUIHooks();
    Model* gun = ModelManager::MakeBox("ui-gun", 40, 4, 4);
    // The surface is given a material explicitly, and it is the same object the model's own list
    // holds.
    gun->materials.push_back(new ModelSurfaceMaterial());
    gun->surfaces[0]->material = gun->materials[0];
    gun->skeleton = new Skeleton("gun");
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The root is added before the bone that names it as parent, and the bones are linked once
    // both exist.
    gun->skeleton->AddBone("root", nullptr, identity);
    gun->skeleton->AddBone("barrel_position", "root", identity);
    gun->skeleton->LinkBones();
    // The case under test: a model with a skeleton but no vertex weights. If the box had weights,
    // the check below would prove nothing.
    ASSERT_EQ(gun->GetVertexWeightCount(), 0);
    ModelManager::Get()->RegisterModel(gun);
    void* model = VQI_UIModelGet("ui-gun");
    ASSERT_NE(model, nullptr);
    void* view = VQI_UIModelViewCreate(model, "");
    VQI_UIModelViewRefresh(view);
    g_draw_buffer = table_.DrawVertexBuffer;
    table_.DrawVertexBuffer = CountDrawVertexBuffer;
    g_buffer_draws = 0;
    vq_ui_model_draw_t draw = {};
    // The struct starts zeroed, so each colour component has to be raised to 1.
    for (float& c : draw.color) c = 1;
    draw.alpha = 1;
    VQI_UIModelViewDraw(view, &draw);
    // One surface gives one buffer draw. A count of 0 would mean the skeleton alone had sent the
    // model down the skinned path.
    EXPECT_EQ(g_buffer_draws, 1);
    table_.DrawVertexBuffer = g_draw_buffer;
    VQI_UIModelViewDestroy(view);
    VQI_UIModelRelease(model);
    ModelManager::Get()->Shutdown();
}

}  // namespace
