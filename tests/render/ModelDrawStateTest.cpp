// The built-in effects' constants and the model draw state with its line drawings.
#include <cmath>
#include <cstring>
#include <memory>

#include "EffectTestSupport.h"
#include "core/MathUtil.h"
#include "render/ModelDrawState.h"
#include "render/RenderSettings.h"
#include "renderer_vulkan/RendererRecords.h"

namespace {

// The graphics table takes plain functions, so what they record has to be static. DrawStateTest
// clears it before each test, or the counts would run on from one test into the next.
struct Lines {
    static std::vector<vq_vertex_t> ends;  // two a line
    static int draws;
    static void Draw(const vq_vertex_t* v) {
        ends.push_back(v[0]);
        ends.push_back(v[1]);
    }
    static void DrawBuffer(vq_vertex_buffer_t*, vq_index_buffer_t*) { ++draws; }
};
std::vector<vq_vertex_t> Lines::ends;
int Lines::draws = 0;

bool g_twisted = false;
bool TestSetting(const char* key, bool fallback) { return strcmp(key, "twisted_bones") == 0 ? g_twisted : fallback; }
// A constant phase makes the twisted result depend on the bone slot alone, so a test can compute
// it.
float ZeroPhase() { return 0.0f; }

class BuiltInTest : public EffectTest {
protected:
    void SetUp() override {
        EffectTest::SetUp();
        blur_ = AddShader("shaders/gaussian-blur.xml",
                          {{2, "sample_offsets", 16, false}, {2, "sample_weights", 16, false}});
        fog_ = AddShader("shaders/fog-layer.xml", {{2, "fog_color", 1, false}, {2, "fog_range", 1, false}});
        // As shipped: the bones as three FLOAT4 rows each.
        skin_ = AddShader("shaders/skinning-and-lighting.xml", {{1, "bone_transforms", 96, false},
                                                                {2, "glow_color", 1, false},
                                                                {2, "ambient_light", 1, false},
                                                                {2, "light_position_radius", 4, false},
                                                                {2, "light_color", 4, false},
                                                                {2, "material_color", 1, false}});
        // Comes after the shaders are added, so that the built-in effects find them when they are
        // set up.
        ShaderEffectManager::Init();
        m_ = ShaderEffectManager::Get();
    }
    void TearDown() override {
        // Undone here and not in the test that sets the source, so that it also happens when that
        // test fails early.
        RenderSettings::ResetSource();
        EffectTest::TearDown();
    }
    vq_shader_t *blur_, *fog_, *skin_;
    ShaderEffectManager* m_;
};

// With a width of 256 and a spacing of 2 one step is 2/256 = 0.0078125. Tap 1 lies half a step to
// the right (0.00390625) and tap 14 lies 13.5 steps to the left (-0.10546875). Each tap takes four
// floats, so tap 14 starts at float 56.
TEST_F(BuiltInTest, BlurTapsAlternateAroundTheCentre) {
    vq_bitmap_t* bitmap = MakeBitmap(256, 64);
    m_->gaussianBlur->spacing = 2.0f;
    m_->gaussianBlur->strength = 1.0f;
    m_->gaussianBlur->Bind();
    m_->gaussianBlur->SetConstants(bitmap, true);
    const float* offsets = Value(blur_, 2, "sample_offsets");
    const float* weights = Value(blur_, 2, "sample_weights");
    EXPECT_FLOAT_EQ(offsets[4], 0.00390625f);
    EXPECT_FLOAT_EQ(offsets[14 * 4], -0.10546875f);
    float sum = 0;
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(offsets[k * 4 + 1], 0.0f);
        sum += weights[k * 4];
    }
    EXPECT_NEAR(sum, 1.0f, 1e-6);
    // Zero strength leaves the centre tap alone, at its own weight and not scaled up to 1. The
    // weights pointer fetched above shows the new upload, as it points into the shader's storage.
    m_->gaussianBlur->strength = 0.0f;
    m_->gaussianBlur->SetConstants(bitmap, false);
    EXPECT_FLOAT_EQ(weights[0], 0.187035337f);
    for (int k = 1; k < 16; ++k) EXPECT_EQ(weights[k * 4], 0.0f);
    EXPECT_FLOAT_EQ(offsets[4 + 1], 2.0f / 64.0f * 0.5f);  // vertical: y only
}

// 2 becomes 1 and -1 becomes 0, both in the upload and in the effect's own field, so a caller
// reading the colour back gets the clamped one.
TEST_F(BuiltInTest, FogColourIsClampedAndStoredBack) {
    m_->fogLayer->Bind();
    float colour[4] = {2, -1, 0.5f, 1};
    memcpy(m_->fogLayer->color, colour, sizeof colour);
    m_->fogLayer->SetConstants();
    const float* uploaded = Value(fog_, 2, "fog_color");
    const float expected[4] = {1, 0, 0.5f, 1};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(uploaded[k], expected[k]);
        EXPECT_EQ(m_->fogLayer->color[k], expected[k]);
    }
}

// The fifth light is dropped and not swapped in: slot 3 keeps radius 10 + 3 = 13, where the fifth
// would have brought 14.
TEST_F(BuiltInTest, SkinningTakesFourLightsAndZeroesTheRest) {
    ShaderEffectSkinningAndLighting* s = m_->skinningAndLighting;
    s->Bind();
    for (int i = 0; i < 5; ++i) {
        float p[3] = {(float)i, 0, 0}, r = 10.0f + i, c[4] = {1, 1, 1, (float)i};
        s->AddLight(p, &r, c);
    }
    EXPECT_EQ(s->light_count, 4);
    EXPECT_EQ(s->light_positions[3][3], 13.0f);
    // Resetting the count alone leaves the values of the earlier lights in the arrays. With one
    // light added again, the upload itself has to zero the other three slots, floats 4 to 15.
    s->light_count = 0;
    float p[3] = {1, 2, 3}, r = 4, c[4] = {0.5f, 0.5f, 0.5f, 1};
    s->AddLight(p, &r, c);
    s->SetConstants();
    const float* colours = Value(skin_, 2, "light_color");
    const float* positions = Value(skin_, 2, "light_position_radius");
    EXPECT_EQ(colours[0], 0.5f);
    EXPECT_EQ(positions[3], 4.0f);
    for (int k = 4; k < 16; ++k) {
        EXPECT_EQ(colours[k], 0.0f);
        EXPECT_EQ(positions[k], 0.0f);
    }
}

// Bone k's skinning matrix is a translation by (k, 0, 0).
std::unique_ptr<SkeletonPose> PoseOf(Skeleton& skeleton, int bones) {
    float identity[16];
    IdentityMatrix4x4(identity);
    // All bones are added and linked before the pose is made from the skeleton. The pose is built
    // on a pointer to it, so callers keep the skeleton alive as long as the pose.
    for (int k = 0; k < bones; ++k) skeleton.AddBone(("b" + std::to_string(k)).c_str(), nullptr, identity);
    skeleton.LinkBones();
    auto pose = std::make_unique<SkeletonPose>(&skeleton);
    // Element 3 is the x translation, so a bone's number can be read straight out of its matrix.
    for (int k = 0; k < bones; ++k) pose->bone_poses[(size_t)k].S[3] = (float)k;
    return pose;
}

TEST_F(BuiltInTest, TwistedBonesScrambleTheSlots) {
    RenderSettingsSource source = {};
    source.engine_setting = TestSetting;
    source.ui_phase = ZeroPhase;
    RenderSettings::SetSource(source);
    g_twisted = true;
    Skeleton skeleton;
    auto pose = PoseOf(skeleton, 3);
    m_->skinningAndLighting->SetBoneTransforms(pose.get());
    // Slot i takes bone from[i] shifted by 5 * cos(i): slot 0 gives 2 + 5 = 7, slot 1 about 1 +
    // 2.70 = 3.70, slot 2 about 2 - 2.08 = -0.08. Bone 0 is not used at all.
    const int from[3] = {2, 1, 2};
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(m_->skinningAndLighting->bone_matrices[i][3], from[i] + 5.0f * cosf((float)i), 1e-4) << i;
    // The same effect goes back to the plain order on the next call, so the setting must not be
    // remembered from the first one.
    g_twisted = false;
    m_->skinningAndLighting->SetBoneTransforms(pose.get());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(m_->skinningAndLighting->bone_matrices[i][3], (float)i);
}

// Bone k of PoseOf as uploaded: a whole matrix, or its three upper rows.
void ExpectUploadedBone(const float* uploaded, int k, int floats) {
    // The translation sits in float 3, inside the first row, so the first 12 floats of the
    // expected matrix serve for the row layout too. Bone 31 starts at float 31 * 12 = 372 as rows
    // and at 31 * 16 = 496 as matrices.
    float expected[16];
    IdentityMatrix4x4(expected);
    expected[3] = (float)k;
    for (int f = 0; f < floats; ++f) EXPECT_EQ(uploaded[k * floats + f], expected[f]) << "bone " << k << " float " << f;
}

TEST_F(BuiltInTest, AFortyBonePoseWritesThirtyTwoBonesAsRows) {
    Skeleton skeleton;
    auto pose = PoseOf(skeleton, 40);
    ShaderEffectSkinningAndLighting* s = m_->skinningAndLighting;
    s->SetBoneTransforms(pose.get());
    for (int i = 0; i < 32; ++i) EXPECT_EQ(s->bone_matrices[i][3], (float)i);
    // Ninety-six rows are thirty-two bones; the fields after the matrix array are untouched.
    EXPECT_EQ(s->bone_count, 32);
    EXPECT_EQ(s->ambient[3], 1.0f);
    s->Bind();
    s->SetConstants();
    const float* uploaded = Value(skin_, 1, "bone_transforms");
    for (int k : {0, 1, 17, 31}) ExpectUploadedBone(uploaded, k, 12);
}

// A material effect's bone array, as whole matrices or as three rows a bone, covers 32 bones.
struct BoneLayout {
    TestConstant bones;
    int floats;  // a bone's floats in the upload
};

class SkinnedMaterialTest : public BuiltInTest, public ::testing::WithParamInterface<BoneLayout> {};

// A pose of 32 bones gets the effect and one of 40 is left without, since the array covers only
// 32. The effect is then forced onto the larger pose to show that the copy itself is bounded as
// well.
TEST_P(SkinnedMaterialTest, EffectServesOnlyPosesItsArrayCovers) {
    vq_shader_t* shader = AddShader("shaders/material-skin.xml", {GetParam().bones});
    // The fixture has already run Init, so the material effects are loaded again to pick up the
    // shader just added.
    ShaderEffectManager::LoadMaterialEffects();
    Model model;
    ModelSurfaceMaterial* material = new ModelSurfaceMaterial();
    model.materials.push_back(material);
    ModelSurface* surface = new ModelSurface(&model);
    surface->material = material;
    model.surfaces.push_back(surface);
    ASSERT_TRUE(surface->Allocate(3, 3));
    for (int k = 0; k < 3; ++k) surface->indices[k] = (uint16_t)k;
    Skeleton small, big;
    auto fits = PoseOf(small, 32);
    auto over = PoseOf(big, 40);
    ModelDrawState state;
    ModelDrawState::Init(&state, &model, fits.get());
    ModelDrawState::BindShaderEffects(&state, false);
    EXPECT_NE(state.entries[0].effect, nullptr);
    // The same state is set up anew, so a null effect also shows that the earlier binding does not
    // linger. The entry keeps this 40-bone pose for the forced upload below.
    ModelDrawState::Init(&state, &model, over.get());
    ModelDrawState::BindShaderEffects(&state, false);
    EXPECT_EQ(state.entries[0].effect, nullptr);
    // Even handed a larger pose, the effect copies no more than its array holds.
    auto* effect =
        static_cast<ShaderEffectModelSurfaceMaterial*>(ShaderEffectManager::FindMaterialEffect(material, true, false));
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->bone_count, 32);
    state.entries[0].effect = effect;
    effect->Bind();
    effect->SetInstanceConstants(&state.entries[0]);
    EXPECT_EQ(effect->bone_matrices[31][3], 31.0f);
    // Bone 32 of the pose would have put 32 here; the slot exists but has to stay untouched.
    EXPECT_EQ(effect->bone_matrices[32][3], 0.0f);
    const float* uploaded = Value(shader, 1, "bone_transforms");
    for (int k : {0, 1, 17, 31}) ExpectUploadedBone(uploaded, k, GetParam().floats);
    model.FreeData();
}

// Both layouts cover 32 bones: 32 matrices of 16 floats, or 96 rows of 4 floats at three rows a
// bone.
INSTANTIATE_TEST_SUITE_P(Layouts, SkinnedMaterialTest,
                         ::testing::Values(BoneLayout{{1, "bone_transforms", 32, true}, 16},
                                           BoneLayout{{1, "bone_transforms", 96, false}, 12}),
                         [](const ::testing::TestParamInfo<BoneLayout>& info) {
                             return info.param.floats == 16 ? std::string("Matrices") : std::string("Rows");
                         });

class DrawStateTest : public EffectTest {
protected:
    void SetUp() override {
        EffectTest::SetUp();
        Lines::ends.clear();
        Lines::draws = 0;
        // Has to follow the base SetUp, which fills the whole table and would overwrite this
        // entry.
        table_.DrawLineVertices = Lines::Draw;
    }
    void TearDown() override {
        // The model is emptied while the graphics are still running; the base class shuts them
        // down next.
        model.FreeData();
        EffectTest::TearDown();
    }
    // Each surface is one white triangle with a material of its own. Everything else is zero, so a
    // test sets only the components it looks at.
    void AddSurfaces(int n) {
        for (int i = 0; i < n; ++i) {
            ModelSurfaceMaterial* material = new ModelSurfaceMaterial();
            model.materials.push_back(material);
            ModelSurface* s = new ModelSurface(&model);
            s->material = material;
            model.surfaces.push_back(s);
            EXPECT_TRUE(s->Allocate(3, 3));
            memset(s->positions, 0, sizeof(float) * 9);
            memset(s->normals, 0, sizeof(float) * 9);
            memset(s->texcoords, 0, sizeof(float) * 6);
            for (int k = 0; k < 3; ++k) {
                s->indices[k] = (uint16_t)k;
                s->colours[k] = 0xFFFFFFFFu;
            }
        }
    }
    Model model;
};

TEST_F(DrawStateTest, EntriesLinkIntoTheStateAndStopAtEight) {
    AddSurfaces(3);
    ModelDrawState state;
    ModelDrawState::Init(&state, &model, nullptr);
    ASSERT_EQ(state.entry_count, 3);
    for (int i = 0; i < 3; ++i) {
        // The entries point into the state they belong to, so a plain copy of a state would still
        // refer to the original.
        EXPECT_EQ(state.entries[i].world_matrix, state.world_matrix);
        EXPECT_EQ(state.entries[i].lighting, &state.lighting);
        EXPECT_EQ(state.entries[i].owner, &state);
        EXPECT_EQ(state.entries[i].surface, model.surfaces[(size_t)i]);
        EXPECT_EQ(state.entries[i].material_color[0], 1.0f);
    }
    EXPECT_EQ(state.world_matrix[0], 1.0f);
    EXPECT_EQ(state.lighting.ambient[3], 1.0f);
}

// A state holds at most eight entries. With ten surfaces the counts differ and Draw skips the
// whole model instead of drawing the first eight.
TEST_F(DrawStateTest, TenSurfacesGiveEightEntriesAndDrawNothing) {
    AddShader("shaders/material-any.xml", {});
    ShaderEffectManager::Init();
    table_.DrawVertexBuffer = Lines::DrawBuffer;
    AddSurfaces(10);
    ModelDrawState state;
    ModelDrawState::Init(&state, &model, nullptr);
    EXPECT_EQ(state.entry_count, 8);
    ModelDrawState::BindShaderEffects(&state, false);
    ASSERT_NE(state.entries[0].effect, nullptr);
    model.Draw(&state);
    EXPECT_EQ(Lines::draws, 0);
    // The same model cut to eight surfaces draws all eight.
    for (size_t i = 8; i < model.surfaces.size(); ++i) delete model.surfaces[i];
    // The state is not set up again: its eight entries still refer to the surfaces that were kept,
    // and the counts now agree.
    model.surfaces.resize(8);
    model.Draw(&state);
    EXPECT_EQ(Lines::draws, 8);
    // A state that was never set up draws nothing, so the counter stays at 8.
    ModelDrawState empty;
    model.Draw(&empty);
    EXPECT_EQ(Lines::draws, 8);
}

TEST_F(DrawStateTest, BoundingBoxDrawsEachEdgeBothWays) {
    model.bbox_min[0] = model.bbox_min[1] = model.bbox_min[2] = 0.0f;
    model.bbox_max[0] = 1.0f;
    model.bbox_max[1] = 2.0f;
    model.bbox_max[2] = 3.0f;
    model.DrawBoundingBox();
    // Twelve edges, drawn in both directions, with two ends each: 12 * 2 * 2 = 48.
    ASSERT_EQ(Lines::ends.size(), 48u);
    for (const vq_vertex_t& v : Lines::ends) EXPECT_EQ(v.color, 0xFFFFFFFFu);
}

TEST_F(DrawStateTest, NormalsAndWireframe) {
    AddSurfaces(1);
    ModelSurface* s = model.surfaces[0];
    s->positions[0] = 1.0f;
    s->normals[2] = 1.0f;
    model.DrawNormals(1.0f, 0.5f, 0.0f, 1.0f);
    // One line per vertex, two ends each, also for the two vertices whose normal is zero.
    ASSERT_EQ(Lines::ends.size(), 6u);
    EXPECT_EQ(Lines::ends[1].x, 1.0f);
    // The normal has length 1 and starts at z = 0, so normals are drawn 16 units long.
    EXPECT_EQ(Lines::ends[1].z, 16.0f);
    // Colours are packed with alpha on top, then red, green and blue; 0.5 * 255 = 127.5 is cut
    // down to 0x7F.
    EXPECT_EQ(Lines::ends[0].color, 0xFFFF7F00u);
    Lines::ends.clear();
    model.RefreshSimpleVertices();
    model.DrawWireframe(1, 1, 1, 1);
    // Three edges of the one triangle with two ends each; the earlier lines were cleared so that
    // they don't count.
    EXPECT_EQ(Lines::ends.size(), 6u);
}

TEST_F(DrawStateTest, SkeletonAxesPointFromTheBone) {
    model.skeleton = new Skeleton("s");
    float bind[16];
    IdentityMatrix4x4(bind);
    // Elements 3, 7 and 11 hold the translation, which puts the bone at (1, 2, 3).
    bind[3] = 1.0f;
    bind[7] = 2.0f;
    bind[11] = 3.0f;
    model.skeleton->AddBone("root", nullptr, bind);
    model.skeleton->LinkBones();
    SkeletonPose pose(model.skeleton);
    pose.Reset();
    float identity[16];
    IdentityMatrix4x4(identity);
    model.DrawSkeleton(&pose, identity);
    ASSERT_EQ(Lines::ends.size(), 6u);
    struct End {
        float x, y, z;
        uint32_t colour;
    };
    // The axes are 8 units long, and the red one points towards negative x: 1 - 8 = -7, 2 + 8 = 10
    // and 3 + 8 = 11. Each starts at the bone, so even ends are checked against (1, 2, 3) and odd
    // ends against this table.
    const End expected[3] = {{-7, 2, 3, 0xFFFF0000u}, {1, 10, 3, 0xFF00FF00u}, {1, 2, 11, 0xFF0000FFu}};
    for (int i = 0; i < 3; ++i) {
        const vq_vertex_t& from = Lines::ends[(size_t)i * 2];
        const vq_vertex_t& to = Lines::ends[(size_t)i * 2 + 1];
        EXPECT_FLOAT_EQ(from.x, 1.0f);
        EXPECT_FLOAT_EQ(from.y, 2.0f);
        EXPECT_FLOAT_EQ(from.z, 3.0f);
        EXPECT_FLOAT_EQ(to.x, expected[i].x) << i;
        EXPECT_FLOAT_EQ(to.y, expected[i].y) << i;
        EXPECT_FLOAT_EQ(to.z, expected[i].z) << i;
        EXPECT_EQ(to.color, expected[i].colour) << i;
    }
}

}  // namespace
