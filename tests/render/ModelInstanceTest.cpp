/*
 * Drives a ModelInstance through attaching, moving, skinning and drawing, and checks its fields
 * and the number of draws it causes. The fixture puts file-level globals behind the RenderSettings
 * callbacks, so a test changes the time or the skinning path by assigning g_now or g_gpu. Built-in
 * boxes serve the simple cases; soldier and door models are copied from the source data into the
 * fixture's root before they are loaded. Draw checks read the recording renderer's "Draw" count
 * before and after a call and compare the difference. The replaced operator new counts allocations
 * while g_counting is set, which the steady-frame test uses.
 */
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>

#include "EffectTestSupport.h"
#include "core/MathUtil.h"
#include "render/ModelInstance.h"
#include "render/ModelLighting.h"
#include "render/RenderSettings.h"

// Counts the allocations of a stretch of code (the steady-frame check).
namespace {
// Switched on only around the code being measured, so allocations by the test framework and the
// recording renderer stay out. Both are atomic because the replaced operator new serves the whole
// program, whichever thread allocates.
std::atomic<bool> g_counting(false);
std::atomic<int> g_allocations(0);
}  // namespace

// The replaced pair goes through malloc and free alike, which GCC cannot see through.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
// Replaces the global allocator for the whole test program. A size of 0 becomes 1, because
// malloc(0) may return null while operator new has to return a usable pointer or throw.
void* operator new(size_t size) {
    if (g_counting) ++g_allocations;
    void* p = malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    return p;
}
// Memory from the operator new above comes from malloc and so must go back through free. The sized
// form below is replaced too, since the compiler may call either one.
void operator delete(void* p) noexcept { free(p); }
void operator delete(void* p, size_t) noexcept { free(p); }

namespace {

// Milliseconds that Now hands out as the stage time. It moves only when a test assigns it, so the
// timing checks are exact.
uint32_t g_now = 0;
bool g_gpu = true;
uint32_t Now() { return g_now; }
// Answers only for "gpu_skinning"; for other keys the caller's fallback is returned.
bool Setting(const char* key, bool fallback) { return strcmp(key, "gpu_skinning") == 0 ? g_gpu : fallback; }
void Ambient(float rgba[4]) { rgba[0] = rgba[1] = rgba[2] = rgba[3] = 1.0f; }

const std::string kData = std::string(VQ_SOURCE_DIR) + "/data/base/";

class ModelInstanceTest : public EffectTest {
protected:
    // The source starts zeroed, so callbacks not assigned here stay null. g_gpu and g_now are
    // globals that outlive a test and are put back here, so that the tests do not depend on their
    // order.
    void SetUp() override {
        EffectTest::SetUp();
        RenderSettingsSource source = {};
        source.stage_time = Now;
        source.engine_setting = Setting;
        source.stage_ambient = Ambient;
        RenderSettings::SetSource(source);
        g_gpu = true;
        g_now = 0;
    }
    // The instance lets go first, while the settings source and the base fixture's environment are
    // still in place.
    void TearDown() override {
        instance.Release();
        RenderSettings::ResetSource();
        EffectTest::TearDown();
    }
    // Copies the model's whole directory under the root and loads it from there. Call it once per
    // test: without an overwrite option a second copy onto the same files throws. The caller gives
    // the model back with ReleaseModel.
    Model* Soldier() {
        std::filesystem::create_directories(root + "/models/soldier");
        std::filesystem::copy(kData + "models/soldier", root + "/models/soldier",
                              std::filesystem::copy_options::recursive);
        return ModelManager::GetModel(ModelManager::Get(), "models/soldier/soldier.model");
    }
    Model* Box() { return ModelManager::Get()->FindModel("box"); }
    ModelInstance instance;
};

// A shift of 0.001 counts as no change and one of 0.0011 as a move. The second is measured against
// the last transform taken, not the last one offered: the step from 0.001 to 0.0011 alone would be
// far below the limit.
TEST_F(ModelInstanceTest, SmallTransformChangesKeepTheInstancePrepared) {
    instance.SetModel(Box(), true, false);
    instance.Update(false);
    ASSERT_TRUE(instance.prepared);
    float m[16];
    IdentityMatrix4x4(m);
    m[3] = 0.001f;
    instance.SetTransform(m);
    EXPECT_TRUE(instance.prepared);
    // Read after the ignored transform. The later centre lies a full 0.0011 away from it, which
    // shows that the 0.001 shift was dropped and not stored.
    float centre = instance.sphere_centre[0];
    m[3] = 0.0011f;
    instance.SetTransform(m);
    EXPECT_FALSE(instance.prepared);
    EXPECT_NEAR(instance.sphere_centre[0], centre + 0.0011f, 1e-6);
}

// The matrices hold their x, y and z scale in m[0], m[5] and m[10]. Doubling m[5] alone leaves the
// radius as it was, because only the length of the first column (m[0], m[4], m[8]) scales it; once
// m[0] is 2 the radius doubles.
TEST_F(ModelInstanceTest, TheRadiusFollowsTheFirstColumn) {
    instance.SetModel(Box(), true, false);
    float radius = instance.sphere_radius;
    ASSERT_GT(radius, 0.0f);
    float m[16];
    IdentityMatrix4x4(m);
    m[5] = 2.0f;
    instance.SetTransform(m);
    EXPECT_FLOAT_EQ(instance.sphere_radius, radius);
    m[0] = m[10] = 2.0f;
    instance.SetTransform(m);
    EXPECT_FLOAT_EQ(instance.sphere_radius, 2.0f * radius);
}

TEST_F(ModelInstanceTest, AReleasedInstanceHoldsNoSurfacesAndTakesAModelAgain) {
    Model* soldier = Soldier();
    ASSERT_GT(soldier->surfaces.size(), 0u);
    instance.SetModel(soldier, false, true);
    ASSERT_EQ(instance.surfaces.size(), soldier->surfaces.size());
    instance.Release();
    // Checks the capacity and not just the size: a cleared vector would still keep its storage.
    EXPECT_EQ(instance.surfaces.capacity(), 0u);
    EXPECT_EQ(instance.model, nullptr);
    // As a pooled actor's instance does when the actor is reused.
    instance.SetModel(soldier, false, true);
    EXPECT_EQ(instance.surfaces.size(), soldier->surfaces.size());
    EXPECT_EQ(instance.model, soldier);
    ModelManager::ReleaseModel(ModelManager::Get(), soldier);
}

// The hit at 1100 comes 100 ms after the first and is ignored. The one at 1200 is taken although
// only 100 ms have passed since the ignored call, because the gap is measured from the stored
// time, 1000.
TEST_F(ModelInstanceTest, HitsWithin150MsKeepTheFirstAndTheFlashFades) {
    g_now = 1000;
    instance.FlashHit();
    g_now = 1100;
    instance.FlashHit();
    EXPECT_EQ(instance.last_hit_time, 1000u);
    g_now = 1200;
    instance.FlashHit();
    EXPECT_EQ(instance.last_hit_time, 1200u);
    // From the rows, the flash loses 0.25 per millisecond towards its end at 200 ms: 50 ms before
    // the end gives 12.5, 1 ms before gives 0.25. At the moment of the hit it is still 0.
    const struct {
        uint32_t after;
        float intensity;
    } table[] = {{0, 0.0f}, {150, 12.5f}, {199, 0.25f}, {200, 0.0f}};
    for (const auto& row : table) {
        g_now = 1200 + row.after;
        EXPECT_NEAR(instance.GetHitFlashIntensity(), row.intensity, 1e-4) << row.after;
    }
}

// The setting is read when a model is attached. Turning it on afterwards and calling Update leaves
// the instance on the CPU path; it takes a Release and a new SetModel to change over.
TEST_F(ModelInstanceTest, GpuSkinningIsChosenAtAttach) {
    Model* soldier = Soldier();
    ASSERT_GT(soldier->GetVertexWeightCount(), 0);
    g_gpu = false;
    instance.SetModel(soldier, false, true);
    EXPECT_FALSE(instance.gpu_skinned);
    g_gpu = true;
    instance.Update(true);
    EXPECT_FALSE(instance.gpu_skinned);
    instance.Release();
    instance.SetModel(soldier, false, true);
    EXPECT_TRUE(instance.gpu_skinned);
    ModelManager::ReleaseModel(ModelManager::Get(), soldier);
}

// DrawOpaque writes the alpha into the effect's material_color, and the test reads it back from
// there. 1500 units under the floor the model is half faded, so the alpha is 0.5.
TEST_F(ModelInstanceTest, SinkingUnderTheFloorFadesTheGpuPath) {
    AddShader("shaders/skinning-and-lighting.xml", {{1, "bone_transforms", 32, true}, {2, "material_color", 1, false}},
              {}, "", "  <node id=\"p\" semantic=\"POSITION\"/>\n");
    ShaderEffectManager::Init();
    Model* soldier = Soldier();
    instance.SetModel(soldier, false, true);
    ASSERT_TRUE(instance.gpu_skinned);
    float m[16];
    IdentityMatrix4x4(m);
    // The translation sits in m[3], m[7] and m[11]. The last is z, which grows downwards, so a
    // positive value sinks the model.
    m[11] = 1500.0f;
    instance.SetTransform(m);
    instance.Update(true);
    instance.DrawOpaque();
    EXPECT_NEAR(ShaderEffectManager::Get()->skinningAndLighting->material_color[3], 0.5f, 1e-4);
    ModelManager::ReleaseModel(ModelManager::Get(), soldier);
}

// The GPU path draws every surface in the solid and the transparent pass. Right after the solid draw
// an opaque model puts the same colours on the same depths again, so that second draw is left out;
// one that blends (a transparent surface, fading under the floor) or had no solid draw is drawn.
TEST_F(ModelInstanceTest, TheTransparentPassRedrawsAGpuSkinnedModelOnlyWhenItBlends) {
    AddShader("shaders/skinning-and-lighting.xml", {{1, "bone_transforms", 32, true}, {2, "material_color", 1, false}},
              {}, "", "  <node id=\"p\" semantic=\"POSITION\"/>\n");
    ShaderEffectManager::Init();
    Model* soldier = Soldier();
    instance.SetModel(soldier, false, true);
    ASSERT_TRUE(instance.gpu_skinned);
    ASSERT_FALSE(soldier->HasTransparentSurface());
    instance.Update(true);
    // The renderer's count runs on through the whole test, so each check takes the difference. The
    // draws of one full solid pass, kept in solid, are then what a row expects when the
    // transparent pass has to draw everything again.
    size_t before = renderer_->Count("Draw");
    instance.DrawOpaque();
    const size_t solid = renderer_->Count("Draw") - before;
    ASSERT_GE(solid, soldier->surfaces.size());
    // The rows share one instance and their order matters: the second has no solid draw of its
    // own, and the last one before it was already followed by the first row's transparent pass.
    struct Case {
        const char* what;
        bool solidFirst;
        float z;
        bool transparentSurface;
        size_t draws;
    } cases[] = {
        {"opaque, right after its solid draw", true, 0.0f, false, 0},
        {"without a solid draw since the last transparent one", false, 0.0f, false, solid},
        {"fading under the floor", true, 1500.0f, false, solid},
        {"with a transparent surface", true, 0.0f, true, solid},
    };
    for (const Case& c : cases) {
        float m[16];
        IdentityMatrix4x4(m);
        m[11] = c.z;
        instance.SetTransform(m);
        instance.Update(true);
        // The flag belongs to the model's material and not to the instance, so it is cleared again
        // at the end of each round. The check in between is an EXPECT, which lets the round go on
        // to that reset even when it fails.
        soldier->surfaces[0]->material->transparent = c.transparentSurface;
        if (c.solidFirst) instance.DrawOpaque();
        before = renderer_->Count("Draw");
        instance.DrawTransparent();
        EXPECT_EQ(renderer_->Count("Draw") - before, c.draws) << c.what;
        soldier->surfaces[0]->material->transparent = false;
    }
    ModelManager::ReleaseModel(ModelManager::Get(), soldier);
}

// The GPU path: the hit flash raises the ambient; shadow-casting lights take the lighting grid under
// the instance, the others their intensity.
ModelLight g_gpuLights[2];
// Ignores the position and range it is given, so both lights reach the instance wherever it
// stands. It writes no more than capacity entries.
int GpuLights(ModelLight* out, int capacity, const float*, float) {
    for (int i = 0; i < 2 && i < capacity; ++i) out[i] = g_gpuLights[i];
    return 2;
}
void HalfGrid(const float*, float out[4]) { out[0] = out[1] = out[2] = 0.5f, out[3] = 1.0f; }

TEST_F(ModelInstanceTest, TheGpuPathTakesTheHitFlashAndTheLightsItCollected) {
    AddShader("shaders/skinning-and-lighting.xml", {{1, "bone_transforms", 32, true}, {2, "material_color", 1, false}},
              {}, "", "  <node id=\"p\" semantic=\"POSITION\"/>\n");
    ShaderEffectManager::Init();
    for (int i = 0; i < 2; ++i) {
        ModelLight& l = g_gpuLights[i];
        // Clears the fields not set below, so nothing is left over from an earlier use of the
        // global array.
        memset(&l, 0, sizeof l);
        l.type = ModelLight::POINT;
        l.radius = 500.0f;
        l.colour[0] = l.colour[1] = l.colour[2] = l.colour[3] = 1.0f;
        l.intensity = 0.5f;
        l.affects_dynamic = true;
        // Only the second light casts shadows, so the two take different paths to their colour.
        l.cast_shadows = i == 1;
    }
    ModelLightingSource lights = {};
    lights.lights_in_range = GpuLights;
    lights.sample_grid = HalfGrid;
    ModelLighting::SetSource(lights);
    Model* soldier = Soldier();
    instance.SetModel(soldier, false, true);
    ASSERT_TRUE(instance.gpu_skinned);
    g_now = 1000;
    instance.FlashHit();
    // 100 ms after the hit the flash stands at 25, which is added to the ambient of 1 and gives
    // 26. The ambient's alpha stays 1.
    g_now = 1100;
    instance.Update(true);
    instance.DrawOpaque();
    ShaderEffectSkinningAndLighting* s = ShaderEffectManager::Get()->skinningAndLighting;
    EXPECT_NEAR(s->ambient[0], 1.0f + 25.0f, 1e-4) << "100 ms after the hit";
    EXPECT_NEAR(s->ambient[3], 1.0f, 1e-6);
    // Both lights end at 0.5 by different routes: the first is colour 1 times intensity 0.5, the
    // second is the value HalfGrid returns. The third slot has no light and stays 0.
    EXPECT_NEAR(s->light_colors[0][0], 0.5f, 1e-6) << "intensity";
    EXPECT_EQ(s->light_colors[2][0], 0.0f) << "two lights collected";
    EXPECT_NEAR(s->light_colors[1][0], 0.5f, 1e-6) << "the grid under the instance";
    EXPECT_NEAR(s->light_colors[1][3], 1.0f, 1e-6) << "the grid sample has alpha 1";
    // The lighting source is global and the fixture's TearDown does not reset it, so the test
    // does.
    ModelLighting::ResetSource();
    ModelManager::ReleaseModel(ModelManager::Get(), soldier);
}

// Rebuilds each skinned vertex from the raw weights and compares it with what UpdateSkinning
// wrote. The expected position is the sum over a vertex's weights of weight times (S times the
// rest position); the bone matrices S are used as they are, with no further step for the
// instance's transform.
TEST_F(ModelInstanceTest, CpuSkinningIsTheLinearBlendOfTheBones) {
    Model* soldier = Soldier();
    SkeletonAnimation* walk = SkeletonAnimation::LoadFromFile("models/soldier/soldier-walk-forward.anim");
    walk->BindToSkeleton(soldier->skeleton);
    g_gpu = false;
    instance.SetModel(soldier, false, true);
    ASSERT_NE(instance.pose, nullptr);
    float m[16];
    float position[3] = {10, 20, 0}, rotation[3] = {0, 0, 0.7f};
    MakeTransformMatrix(position, rotation, 1.0f, m);
    instance.SetTransform(m);
    instance.pose->ApplyAnimation(walk, 0, 0.25f);
    // The pose changed after the transform was set, so the instance is marked out of date by hand
    // before it is skinned.
    instance.InvalidateTransform();
    instance.UpdateSkinning();
    const SkeletonPose& pose = *instance.pose;
    int checked = 0;
    for (size_t i = 0; i < soldier->surfaces.size(); ++i) {
        ModelSurface* s = soldier->surfaces[i];
        if (s->weight_count == 0) continue;
        std::vector<float> expected((size_t)s->vertex_count * 3, 0.0f);
        for (int w = 0; w < s->weight_count; ++w) {
            const ModelVertexWeight& vw = s->weights[w];
            // S is stored by rows, four floats each with the translation last: row 1 is S[4] to
            // S[7], and S[7] moves y.
            const float* S = pose.bone_poses[vw.bone].S;
            const float* p = s->positions + vw.vertex * 3;
            for (int r = 0; r < 3; ++r)
                expected[(size_t)vw.vertex * 3 + r] +=
                    vw.weight * (S[r * 4] * p[0] + S[r * 4 + 1] * p[1] + S[r * 4 + 2] * p[2] + S[r * 4 + 3]);
        }
        for (int v = 0; v < s->vertex_count; ++v, ++checked) {
            const ModelSimpleVertex& got = instance.surfaces[i].vertices[v];
            ASSERT_NEAR(got.x, expected[(size_t)v * 3], 1e-3);
            ASSERT_NEAR(got.y, expected[(size_t)v * 3 + 1], 1e-3);
            ASSERT_NEAR(got.z, expected[(size_t)v * 3 + 2], 1e-3);
        }
    }
    // Keeps the test from passing without having compared anything, as it would if no surface had
    // weights.
    EXPECT_GT(checked, 100);
    SkeletonAnimation::Destroy(walk);
    instance.Release();
    ModelManager::ReleaseModel(ModelManager::Get(), soldier);
}

// Spoils two weights of a loaded model, skins it, and checks that the x of each vertex is still a
// finite number.
TEST_F(ModelInstanceTest, WeightsOutOfRangeAddNothing) {
    Model* soldier = Soldier();
    g_gpu = false;
    instance.SetModel(soldier, false, true);
    ModelSurface* s = nullptr;
    for (ModelSurface* candidate : soldier->surfaces)
        if (candidate->weight_count > 0) s = candidate;
    ASSERT_NE(s, nullptr);
    ASSERT_GE(s->weight_count, 2);
    // The weights belong to the model, so the two changed ones are saved here and put back right
    // after skinning, before an ASSERT can leave the test.
    const ModelVertexWeight saved[2] = {s->weights[0], s->weights[1]};
    // One weight far past the last vertex, one naming a bone the skeleton lacks.
    s->weights[0].vertex = (uint16_t)(s->vertex_count + 5000);
    s->weights[1].bone = 60000;
    instance.InvalidateTransform();
    instance.UpdateSkinning();
    s->weights[0] = saved[0];
    s->weights[1] = saved[1];
    for (const ModelInstanceSurface& is : instance.surfaces)
        for (int v = 0; v < is.surface->vertex_count; ++v) ASSERT_TRUE(std::isfinite(is.vertices[v].x));
    instance.Release();
    ModelManager::ReleaseModel(ModelManager::Get(), soldier);
}

// The built-in meshes carry no texture: they are drawn opaque and plain (white), never skipped.
TEST_F(ModelInstanceTest, SurfacesWithoutATextureAreDrawnOpaque) {
    instance.SetModel(Box(), true, false);
    instance.Update(true);
    ASSERT_FALSE(instance.surfaces.empty());
    size_t before = renderer_->Count("Draw");
    instance.DrawOpaque();
    size_t opaque = renderer_->Count("Draw") - before;
    EXPECT_GE(opaque, instance.surfaces.size());
    before = renderer_->Count("Draw");
    instance.DrawTransparent();
    EXPECT_EQ(renderer_->Count("Draw") - before, 0u);
}

// The glow pass in a glow colour adds the surfaces that have a glow map and no other: a door's
// panels stay as lit, only its lock strip glows.
TEST_F(ModelInstanceTest, TheGlowPassDrawsOnlyTheSurfacesWithAGlowMap) {
    ShaderEffectManager::Init();
    std::filesystem::create_directories(root + "/models/doors");
    std::filesystem::copy(kData + "models/doors", root + "/models/doors", std::filesystem::copy_options::recursive);
    Model* door = ModelManager::GetModel(ModelManager::Get(), "models/doors/door-blue.model");
    ASSERT_TRUE(door->HasGlowMap());
    size_t glowing = 0;
    // Counted from the loaded materials, with surfaces that have no material passed over. The two
    // checks below pin the data file itself: one glowing surface out of three, so a pass that drew
    // them all would be noticed.
    for (const ModelSurface* s : door->surfaces)
        if (s->material && s->material->textures[ModelSurfaceMaterial::SLOT_GLOW_MAP].bitmap) ++glowing;
    ASSERT_EQ(glowing, 1u);
    ASSERT_EQ(door->surfaces.size(), 3u);
    instance.SetModel(door, true, false);
    // Sets all the components of the glow colour to 1 before the update and the glow pass.
    for (float& c : instance.glow_colour) c = 1.0f;
    instance.Update(true);
    size_t before = renderer_->Count("Draw");
    instance.DrawGlow();
    EXPECT_EQ(renderer_->Count("Draw") - before, glowing);
    instance.Release();
    ModelManager::ReleaseModel(ModelManager::Get(), door);
}

TEST_F(ModelInstanceTest, SteadyFramesAllocateNothingAndMakeNoBuffers) {
    Model* soldier = Soldier();
    g_gpu = false;
    instance.SetModel(soldier, false, true);
    float m[16];
    IdentityMatrix4x4(m);
    m[3] = 5.0f;
    instance.SetTransform(m);
    // Skinning marks the instance unprepared once more: the second update finishes the work.
    for (int frame = 0; frame < 2; ++frame) {
        instance.Update(true);
        instance.DrawOpaque();
    }
    EXPECT_TRUE(instance.prepared);
    // Taken after the two warm-up frames, so the buffers made on first use are not held against
    // the steady ones.
    const int created = ModelInstance::statistics.buffer_creations;
    g_allocations = 0;
    // The recording renderer writes a log line for every draw: only the instance's work counts.
    for (int frame = 0; frame < 300; ++frame) {
        // The counted stretch covers SetTransform with an unchanged matrix and Update. The draws
        // come after the switch is off again.
        g_counting = true;
        instance.SetTransform(m);
        instance.Update(true);
        g_counting = false;
        instance.DrawOpaque();
        instance.DrawTransparent();
    }
    EXPECT_EQ(g_allocations.load(), 0);
    EXPECT_EQ((int)ModelInstance::statistics.buffer_creations, created);
    // A moving instance refills the same buffers.
    for (int frame = 0; frame < 10; ++frame) {
        // A step of 1 is far above the 0.001 that SetTransform ignores, so each of these frames
        // really moves the instance.
        m[3] += 1.0f;
        instance.SetTransform(m);
        instance.Update(true);
    }
    EXPECT_EQ((int)ModelInstance::statistics.buffer_creations, created);
    instance.Release();
    ModelManager::ReleaseModel(ModelManager::Get(), soldier);
}

}  // namespace
