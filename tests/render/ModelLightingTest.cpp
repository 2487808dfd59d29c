// Model instance lighting: which stage lights reach an instance, the CPU vertex colours, the
// multiplying colour and the draw-state lighting record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "EngineTestSupport.h"
#include "render/ModelDrawState.h"
#include "render/ModelInstance.h"
#include "render/ModelLighting.h"
#include "render/RenderSettings.h"

namespace {

// The lights, ambient and limit behind the callbacks below. Tests change them directly, and SetUp
// puts them back to no lights, black and 4.
std::vector<ModelLight> g_lights;
float g_ambient[4] = {0, 0, 0, 1};
int g_limit = 4;

// Stands in for the stage's light query. A light is in range when the distance is at most its
// radius plus the margin, compared as squares to save the root. Lights come out in the order of
// g_lights, and those beyond capacity are dropped.
int InRange(ModelLight* out, int capacity, const float p[3], float margin) {
    int n = 0;
    for (const ModelLight& l : g_lights) {
        float d2 = 0;
        for (int k = 0; k < 3; ++k) d2 += (l.position[k] - p[k]) * (l.position[k] - p[k]);
        float reach = l.radius + margin;
        if (d2 <= reach * reach && n < capacity) out[n++] = l;
    }
    return n;
}
void Ambient(float rgba[4]) { memcpy(rgba, g_ambient, sizeof g_ambient); }
// Returns the limit whatever key is asked for.
int32_t SettingInt(const char*, int32_t) { return g_limit; }

// A white light of intensity 1 that affects both kinds of instance, unless the caller says
// otherwise. It points along x; tests that depend on the direction overwrite it.
ModelLight Light(int type, float x, float y, float z, float radius, float r = 1, float g = 1, float b = 1) {
    ModelLight l = {};
    l.type = type;
    l.position[0] = x;
    l.position[1] = y;
    l.position[2] = z;
    l.radius = radius;
    l.colour[0] = r;
    l.colour[1] = g;
    l.colour[2] = b;
    l.colour[3] = 1;
    l.intensity = 1;
    l.direction[0] = 1;
    l.spot_size = 36;
    l.affects_static = l.affects_dynamic = true;
    return l;
}

// One vertex at the origin facing up (normal (0, 0, -1): the z axis points into the ground).
class ModelLightingTest : public ::testing::Test {
protected:
    // Builds the model by hand. The material and surface go into the model's lists, and the
    // fixture never deletes them itself. All three indices name vertex 0, since only that vertex's
    // colour matters here.
    void SetUp() override {
        StartTestEngine();
        g_lights.clear();
        g_limit = 4;
        memcpy(g_ambient, kBlack, sizeof kBlack);
        RenderSettingsSource source = {};
        source.stage_ambient = Ambient;
        source.engine_setting_int = SettingInt;
        RenderSettings::SetSource(source);
        ModelLightingSource lights = {};
        lights.lights_in_range = InRange;
        ModelLighting::SetSource(lights);
        material_ = new ModelSurfaceMaterial();
        model_.materials.push_back(material_);
        ModelSurface* s = new ModelSurface(&model_);
        s->material = material_;
        model_.surfaces.push_back(s);
        ASSERT_TRUE(s->Allocate(1, 3));
        s->positions[0] = s->positions[1] = s->positions[2] = 0.0f;
        s->normals[0] = s->normals[1] = 0.0f;
        s->normals[2] = -1.0f;
        for (int k = 0; k < 3; ++k) s->indices[k] = 0;
    }
    // The instance is released before the data of the model it is attached to.
    void TearDown() override {
        instance.Release();
        model_.FreeData();
        ModelLighting::ResetSource();
        RenderSettings::ResetSource();
    }
    // The sphere is set last, over what attaching and transforming worked out from the one-vertex
    // mesh, so that a test decides the reach. Attaching a second time switches between static and
    // dynamic.
    void Attach(bool isStatic, float sphereRadius = 10.0f) {
        instance.SetModel(&model_, isStatic, false);
        instance.TransformVertices();
        instance.sphere_centre[0] = instance.sphere_centre[1] = instance.sphere_centre[2] = 0.0f;
        instance.sphere_radius = sphereRadius;
    }
    // Lights the vertex and returns its colour as 0xAARRGGBB. ComputeVertexLighting collects the
    // lights itself, so a change to g_lights between two calls shows in the second.
    uint32_t Lit() {
        instance.ComputeVertexLighting();
        return instance.surfaces[0].vertices[0].colour;
    }
    static constexpr float kBlack[4] = {0, 0, 0, 1};
    Model model_;
    ModelSurfaceMaterial* material_ = nullptr;
    ModelInstance instance;
};

TEST_F(ModelLightingTest, DynamicInstancesKeepTheNearestLightsRelativeToTheirRadius) {
    // d^2 / r^2: 0.36, 0.04, 0.81, 0.16, 0.64, 0.01 -> keep the 2nd, 4th, 6th and 1st.
    const float distance[6] = {60, 20, 90, 40, 80, 10};
    // The red component carries the light's number, which lets the check below read off which
    // lights were kept and in what order: nearest first.
    for (int i = 0; i < 6; ++i) g_lights.push_back(Light(ModelLight::POINT, distance[i], 0, 0, 100, (float)i));
    Attach(false);
    instance.CollectLights();
    ASSERT_EQ(instance.lights.size(), 4u);
    std::vector<float> kept;
    for (const ModelLight& l : instance.lights) kept.push_back(l.colour[0]);
    EXPECT_EQ(kept, std::vector<float>({5, 1, 3, 0}));
    Attach(true);
    instance.CollectLights();
    EXPECT_EQ(instance.lights.size(), 6u) << "static instances keep every light";
    // Lights that do not affect the kind of instance are left out.
    for (ModelLight& l : g_lights) l.affects_static = false;
    instance.CollectLights();
    EXPECT_TRUE(instance.lights.empty());
}

// The light is 100 away with radius 50. With a sphere of 60 the reach is 110 and it counts; with
// 40 the reach is 90 and it does not.
TEST_F(ModelLightingTest, ALightReachesWhenItsRadiusAndTheSphereOverlap) {
    g_lights.push_back(Light(ModelLight::POINT, 100, 0, 0, 50));
    Attach(false, 60.0f);
    instance.CollectLights();
    EXPECT_EQ(instance.lights.size(), 1u);
    Attach(false, 40.0f);
    instance.CollectLights();
    EXPECT_EQ(instance.lights.size(), 0u);
}

// The light hangs 100 above the vertex, half its radius, and still gives its full colour. The
// green of 0.5 becomes 127.5 and is cut to 127, hence 0x7F.
TEST_F(ModelLightingTest, APointLightAlongTheNormalAddsItsFullColour) {
    g_lights.push_back(Light(ModelLight::POINT, 0, 0, -100, 200, 1.0f, 0.5f, 0.0f));
    Attach(false, 10.0f);
    EXPECT_EQ(Lit(), 0xFFFF7F00u);
}

// An unlit instance (a model particle without IS_LIT) takes the ambient alone; the switch is its
// owner's, so attaching a model again keeps it, and switching back lights it again.
TEST_F(ModelLightingTest, AnUnlitInstanceTakesTheAmbientAloneAndKeepsItsSwitch) {
    g_lights.push_back(Light(ModelLight::POINT, 0, 0, -100, 200, 1.0f, 0.5f, 0.0f));
    const float grey[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    // 0.2 times 255 is 51, or 0x33. With the light on, red goes past 1 and is held at 0xFF, green
    // becomes 0.7 (178.5, cut to 0xB2), and blue stays at the ambient.
    memcpy(g_ambient, grey, sizeof grey);
    EXPECT_TRUE(instance.lit) << "actors and props are lit";
    instance.SetLit(false);
    Attach(false, 10.0f);
    EXPECT_FALSE(instance.lit);
    EXPECT_EQ(Lit(), 0xFF333333u);
    EXPECT_TRUE(instance.lights.empty());
    Attach(false, 10.0f);
    EXPECT_EQ(Lit(), 0xFF333333u) << "attaching again keeps the switch";
    instance.SetLit(true);
    EXPECT_FALSE(instance.prepared);
    EXPECT_EQ(Lit(), 0xFFFFB233u);
}

// The direction is the way the light travels, so a face is lit when its normal points against it.
// The light sits at the origin with radius 1 merely to pass the range query.
TEST_F(ModelLightingTest, DirectionalLightsLightFacesTurnedAgainstTheirDirection) {
    ModelLight along = Light(ModelLight::DIRECTIONAL, 0, 0, 0, 1);
    along.direction[0] = 0;
    along.direction[2] = -1;  // same as the normal
    g_lights.push_back(along);
    Attach(false);
    EXPECT_EQ(Lit(), 0xFF000000u);
    g_lights[0].direction[2] = 1;
    EXPECT_EQ(Lit(), 0xFFFFFFFFu);
}

// Four lights that must leave the vertex black: a point and a spot light exactly at the vertex,
// where there is no direction towards the light, one with radius 0, and a spot with size 0.
TEST_F(ModelLightingTest, AVertexAtTheLightAndLightsWithoutReachGetNothing) {
    g_lights.push_back(Light(ModelLight::POINT, 0, 0, 0, 200));
    g_lights.push_back(Light(ModelLight::SPOT, 0, 0, 0, 200));
    g_lights.push_back(Light(ModelLight::POINT, 0, 0, -10, 0));
    ModelLight flat = Light(ModelLight::SPOT, 0, 0, -10, 200);
    flat.spot_size = 0;
    g_lights.push_back(flat);
    Attach(true);
    EXPECT_EQ(Lit(), 0xFF000000u);
    EXPECT_EQ(ModelLighting::PointFalloff(g_lights[0], g_lights[0].position, g_lights[0].direction), 0.0f);
}

// The ambient 0.4 is 102, or 0x66. Halving red gives 51, or 0x33; halving alpha gives 127.5, cut
// to 0x7F, and leaves the other components alone.
TEST_F(ModelLightingTest, AMultiplyColourOfWhiteScalesOnlyAlpha) {
    const float grey[4] = {0.4f, 0.4f, 0.4f, 1.0f};
    memcpy(g_ambient, grey, sizeof grey);
    Attach(false);
    const struct {
        float m[4];
        uint32_t expected;
    } cases[] = {{{1, 1, 1, 0.5f}, 0x7F666666u}, {{0.5f, 1, 1, 1}, 0xFF336666u}, {{1, 1, 1, 1}, 0xFF666666u}};
    for (const auto& c : cases) {
        instance.SetColor(c.m);
        EXPECT_EQ(Lit(), c.expected) << c.m[0] << " " << c.m[3];
    }
}

TEST_F(ModelLightingTest, DrawStatesRecordTheFirstEightLightsScaledByIntensity) {
    for (int i = 0; i < 10; ++i) {
        g_lights.push_back(Light(ModelLight::POINT, (float)i, 0, 0, 100, 0.5f, 0.25f, 1.0f));
        g_lights.back().intensity = 2.0f;
    }
    // Attached as static, because a dynamic instance would keep only the four lights that g_limit
    // allows and never reach the cap of eight.
    Attach(true);
    instance.CollectLights();
    ModelDrawState state;
    instance.FillDrawLighting(&state);
    ASSERT_EQ(state.lighting.light_count, 8);
    // The eighth light has x = 7, so the order of collection is kept. Intensity 2 turns red 0.5
    // into 1 and green 0.25 into 0.5, while alpha remains 1.
    EXPECT_EQ(state.lighting.lights[7].position_radius[0], 7.0f);
    EXPECT_EQ(state.lighting.lights[7].position_radius[3], 100.0f);
    EXPECT_EQ(state.lighting.lights[7].color[0], 1.0f);
    EXPECT_EQ(state.lighting.lights[7].color[1], 0.5f);
    EXPECT_EQ(state.lighting.lights[7].color[3], 1.0f);
    EXPECT_EQ(state.lighting.ambient[3], 1.0f);
}

}  // namespace
