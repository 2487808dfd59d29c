/*
 * Checks how shader effects are listed, matched to materials, fed with constants and used to draw
 * into render targets. A test typically registers shader files with the constants and samplers
 * they declare, then calls ShaderEffectManager::Init to build the effects. It then asks for an
 * effect or binds one and reads the outcome from effect fields, from the constant values kept for
 * a shader or from the log. Where calls are counted, entries of the fixture's function table are
 * swapped for spies.
 */
#include <cmath>
#include <cstring>

#include "EffectTestSupport.h"
#include "graphics/GraphicsService.h"
#include "render/ModelDrawState.h"
#include "renderer_vulkan/RendererRecords.h"

namespace {

// Spies over the front end's table: the calls a test counts, passed on to the front end.
struct Spy {
    // Everything is static because the table holds plain function pointers, which cannot carry an
    // object. The state therefore outlives a test, so a test clears what it uses. The three saved
    // pointers must take the table's entries before the spies replace them: a spy calls through
    // its pointer unchecked, and saving after the swap would make it call itself without end.
    static int draws;
    static std::vector<vq_bitmap_t*> pushed;
    static std::vector<float> rs;  // x, y, scale of the last DrawBitmapRS
    static void (*draw_bitmap)(vq_bitmap_t*, const float*, const float*);
    static void (*push_target)(vq_bitmap_t*);
    static void (*draw_rs)(vq_bitmap_t*, const float*, const float*, const float*, const float*);
    static void DrawBitmap(vq_bitmap_t* b, const float* x, const float* y) {
        ++draws;
        draw_bitmap(b, x, y);
    }
    static void PushRenderTarget(vq_bitmap_t* b) {
        pushed.push_back(b);
        push_target(b);
    }
    static void DrawBitmapRS(vq_bitmap_t* b, const float* x, const float* y, const float* a, const float* s) {
        rs = {*x, *y, *s};
        draw_rs(b, x, y, a, s);
    }
};
int Spy::draws = 0;
std::vector<vq_bitmap_t*> Spy::pushed;
std::vector<float> Spy::rs;
void (*Spy::draw_bitmap)(vq_bitmap_t*, const float*, const float*) = nullptr;
void (*Spy::push_target)(vq_bitmap_t*) = nullptr;
void (*Spy::draw_rs)(vq_bitmap_t*, const float*, const float*, const float*, const float*) = nullptr;

std::string Priority(int p) { return "  <node id=\"priority\" value=\"" + std::to_string(p) + "\"/>\n"; }

const std::vector<TestConstant> kLit = {
    {2, "ambient_light", 1, false}, {2, "light_color", 4, false}, {2, "light_position_radius", 4, false}};

// Gives the first material effect with this id, or null. The cast passes over other effect types,
// since a UI effect can carry the same id, as 'Icon' does below.
ShaderEffectModelSurfaceMaterial* Material(const char* id) {
    ShaderEffectManager* m = ShaderEffectManager::Get();
    for (int i = 0; i < m->effects.Count(); ++i) {
        auto* e = dynamic_cast<ShaderEffectModelSurfaceMaterial*>(m->effects[i]);
        if (e && e->id == id) return e;
    }
    return nullptr;
}

}  // namespace

// Higher priority comes first: 10, then the two fives, then fourteen effects of priority 0, which
// makes 17. Between the equal fives, c stands before a although a was added first.
TEST_F(EffectTest, MaterialEffectsListByPriorityAheadOfTheBuiltIns) {
    AddShader("shaders/material-a.xml", {}, {}, Priority(5));
    AddShader("shaders/material-b.xml", {}, {}, Priority(10));
    AddShader("shaders/material-c.xml", {}, {}, Priority(5));
    ShaderEffectManager::Init();
    ShaderEffectManager* m = ShaderEffectManager::Get();
    ASSERT_EQ(m->effects.Count(), 17);
    EXPECT_EQ(std::string(m->effects[0]->id.Get()), "b");
    EXPECT_EQ(std::string(m->effects[1]->id.Get()), "c");
    EXPECT_EQ(std::string(m->effects[2]->id.Get()), "a");
    for (int i = 3; i < 17; ++i) EXPECT_EQ(m->effects[i]->priority, 0);
    // A reload finds the same files again and makes no second effect.
    ShaderEffectManager::ReloadShaders();
    EXPECT_EQ(m->effects.Count(), 17);
    EXPECT_EQ(std::string(m->effects[0]->id.Get()), "b");
    EXPECT_EQ(m->effects[1]->priority, 5);
    EXPECT_EQ(m->effects[2]->priority, 5);
}

// Pins the limits on declared array sizes. A bone array counts as skinned at 255 elements but not
// at 256 or 0; light_color counts as lit at 15 but not at 16. Outside the limits the effect still
// exists, with the flag off.
TEST_F(EffectTest, DeclaredCountsDecideSkinnedAndLit) {
    struct Case {
        const char* file;
        std::vector<TestConstant> constants;
        bool skinned, lit;
    };
    std::vector<TestConstant> lit15 = kLit, lit16 = kLit;
    lit15[1].count = 15;
    lit16[1].count = 16;
    // The cast in the 100,000 row leaves 100000 - 65536 = 34464, which reads as -31072 in a signed
    // 16-bit count.
    const Case cases[] = {
        {"shaders/material-bones255.xml", {{1, "bone_transforms", 255, true}}, true, false},
        {"shaders/material-bones256.xml", {{1, "bone_transforms", 256, true}}, false, false},
        {"shaders/material-bones0.xml", {{1, "bone_transforms", 0, true}}, false, false},
        // 100,000 elements do not fit the table's signed 16-bit count: never skinned.
        {"shaders/material-bones100000.xml", {{1, "bone_transforms", (int)(uint16_t)100000, true}}, false, false},
        {"shaders/material-lights15.xml", lit15, false, true},
        {"shaders/material-lights16.xml", lit16, false, false},
        {"shaders/material-nolightpos.xml",
         {{2, "ambient_light", 1, false}, {2, "light_color", 4, false}},
         false,
         false},
    };
    for (const Case& c : cases) AddShader(c.file, c.constants);
    ShaderEffectManager::Init();
    for (const Case& c : cases) {
        // The prefix 'shaders/material-' has 17 characters and '.xml' has 4, so
        // 'shaders/material-bones255.xml' gives 'bones255'.
        std::string id = std::string(c.file).substr(17);
        id = id.substr(0, id.size() - 4);
        ShaderEffectModelSurfaceMaterial* e = Material(id.c_str());
        ASSERT_NE(e, nullptr) << id;
        EXPECT_EQ(e->skinned, c.skinned) << id;
        EXPECT_EQ(e->lit, c.lit) << id;
    }
    ModelSurfaceMaterial material;
    EXPECT_FALSE(Material("bones256")->MatchesMaterial(&material, true, false));
    EXPECT_TRUE(Material("bones255")->MatchesMaterial(&material, true, false));
    EXPECT_FALSE(Material("lights16")->MatchesMaterial(&material, false, true));
    EXPECT_TRUE(Material("lights15")->MatchesMaterial(&material, false, true));
    // A lit unskinned request is served only by a lit unskinned effect.
    EXPECT_FALSE(Material("lights15")->MatchesMaterial(&material, false, false));
    // bones255 is skinned but unlit and lights15 is lit but unskinned, so nothing serves a request
    // for both.
    EXPECT_EQ(ShaderEffectManager::FindMaterialEffect(&material, true, true), nullptr);
}

// Draws four lights and then two with the same effect. A shader without num_lights cannot tell
// that fewer lights are in use, so the slots left from the earlier draw must be cleared. With
// num_lights the count is enough and old values may stay.
TEST_F(EffectTest, LitEffectZeroesUnusedLightsOnlyWithoutNumLights) {
    std::vector<TestConstant> withCount = kLit;
    withCount.push_back({2, "num_lights", 1, false});
    vq_shader_t* plain = AddShader("shaders/material-plain.xml", kLit);
    vq_shader_t* counted = AddShader("shaders/material-counted.xml", withCount);
    ShaderEffectManager::Init();
    ModelDrawState state;
    ModelDrawSurface& entry = state.entries[0];
    // The memset clears the pointers too, so lighting has to be set after it.
    memset(&entry, 0, sizeof entry);
    entry.lighting = &state.lighting;
    for (float& c : entry.material_color) c = 1.0f;
    auto light = [&](int i, float v) {
        for (int k = 0; k < 4; ++k) {
            state.lighting.lights[i].color[k] = v;
            state.lighting.lights[i].position_radius[k] = v + 10.0f;
        }
    };
    for (auto* e : {Material("plain"), Material("counted")}) {
        ASSERT_TRUE(e->lit);
        for (int i = 0; i < 4; ++i) light(i, 1.0f + i);
        state.lighting.light_count = 4;
        e->Bind();
        e->SetInstanceConstants(&entry);
        // Lights 2 and 3 keep the values 3 and 4 in the state, so a copy that ignored light_count
        // would show up below.
        state.lighting.light_count = 2;
        light(0, 0.25f);
        light(1, 0.5f);
        e->SetInstanceConstants(&entry);
        EXPECT_EQ(e->lights_written, 2);
    }
    const float* colours = Value(plain, 2, "light_color");
    const float* positions = Value(plain, 2, "light_position_radius");
    EXPECT_FLOAT_EQ(colours[0], 0.25f);
    EXPECT_FLOAT_EQ(colours[4], 0.5f);
    for (int k = 8; k < 16; ++k) {
        EXPECT_EQ(colours[k], 0.0f);
        EXPECT_EQ(positions[k], 0.0f);
    }
    colours = Value(counted, 2, "light_color");
    EXPECT_FLOAT_EQ(colours[8], 3.0f);  // the earlier draw's third light stays
    EXPECT_FLOAT_EQ(colours[12], 4.0f);
    EXPECT_FLOAT_EQ(Value(counted, 2, "num_lights")[0], 2.0f);
}

// Priority orders the search, but an effect can still decline. At first the tagged effect (20)
// lacks its tag and the diffuse effect (10) lacks a bitmap, which leaves the bare one (1). Giving
// the material a bitmap and then the tag moves the answer up one step at a time.
TEST_F(EffectTest, AnEmptyDiffuseSlotPassesToTheNextEffect) {
    AddShader("shaders/material-diffuse.xml", kLit, {"diffuse_map"}, Priority(10));
    AddShader("shaders/material-bare.xml", kLit, {}, Priority(1));
    AddShader("shaders/material-tagged.xml", kLit, {},
              Priority(20) + "  <node id=\"material_tag\" value=\"SHINY\"/>\n");
    ShaderEffectManager::Init();
    ModelSurfaceMaterial material;
    EXPECT_EQ(ShaderEffectManager::FindMaterialEffect(&material, false, true), Material("bare"));
    vq_bitmap_t* bitmap = MakeBitmap(4, 4);
    material.textures[ModelSurfaceMaterial::SLOT_DIFFUSE_MAP].bitmap = bitmap;
    EXPECT_EQ(ShaderEffectManager::FindMaterialEffect(&material, false, true), Material("diffuse"));
    TagSet::SetFromList(material.tags, "SHINY");
    EXPECT_EQ(ShaderEffectManager::FindMaterialEffect(&material, false, true), Material("tagged"));
}

// A faulty file is logged, yet its effect is still listed. An effect whose shader is null must
// therefore refuse every pair of flags, or it could be picked for a draw.
TEST_F(EffectTest, BadMaterialFilesAreReportedAndServeNothing) {
    LogCapture log;
    AddShader("shaders/ui-icon.xml", {{2, "time_keys", 1, false}});
    AddShader("shaders/material-Icon.xml", kLit);
    AddShader("shaders/material-odd.xml", kLit, {"diffuse_map", "shine_map"});
    AddFileOnly("shaders/material-gone.xml");
    ShaderEffectManager::Init();
    EXPECT_TRUE(
        log.Has("Multiple shader effects with same id 'Icon'. Shaders 'shaders/ui-icon.xml' and "
                "'shaders/material-Icon.xml'."))
        << log.All();
    ASSERT_NE(Material("Icon"), nullptr);
    EXPECT_TRUE(
        log.Has("Shader effect 'odd' shader 'shaders/material-odd.xml' is using unsupported "
                "ModelSurfaceMaterial::TextureSlot name 'shine_map'."));
    EXPECT_EQ(Material("odd")->texture_slot_map[1], 0);
    ShaderEffectModelSurfaceMaterial* gone = Material("gone");
    ASSERT_NE(gone, nullptr);
    EXPECT_EQ(gone->shader, nullptr);
    ModelSurfaceMaterial material;
    for (bool s : {false, true})
        for (bool l : {false, true}) EXPECT_FALSE(gone->MatchesMaterial(&material, s, l));
}

TEST_F(EffectTest, BindWithoutShaderReportsAndKeepsTheShader) {
    LogCapture log;
    ShaderEffect effect("X", "shaders/x.xml");
    EXPECT_EQ(effect.shader, nullptr);
    effect.Bind();
    EXPECT_TRUE(log.Has("Shader file 'shaders/x.xml' not found in data/shaders/.")) << log.All();
}

TEST_F(EffectTest, GeneralUsageTargetsGoRoundAndOnlyGrow) {
    ShaderEffectManager::Init();
    ShaderEffectManager* m = ShaderEffectManager::Get();
    ASSERT_EQ(m->generalUsageTargets.Count(), 4);
    for (int expected : {0, 1, 2, 3, 0})
        EXPECT_EQ(ShaderEffectManager::GetGeneralUsageRenderTarget(10, 10), m->generalUsageTargets[expected]);
    // The five requests above used indices 0, 1, 2, 3 and 0, so this one gets index 1 and must
    // enlarge its texture.
    vq_bitmap_t* grown = ShaderEffectManager::GetGeneralUsageRenderTarget(1920, 1080);
    EXPECT_EQ(grown, m->generalUsageTargets[1]);
    EXPECT_EQ(grown->texture_width, 1920);
    EXPECT_EQ(grown->texture_height, 1080);
    // Uses up indices 2, 3 and 0, so the next request returns to the grown target. That smaller
    // request changes width and height but not the texture size.
    for (int i = 0; i < 3; ++i) ShaderEffectManager::GetGeneralUsageRenderTarget(10, 10);
    EXPECT_EQ(ShaderEffectManager::GetGeneralUsageRenderTarget(1000, 600), grown);
    EXPECT_EQ(grown->texture_width, 1920);
    EXPECT_EQ(grown->texture_height, 1080);
    EXPECT_EQ(grown->width, 1000);
    EXPECT_EQ(grown->height, 600);
}

// A pass draws first into a and then into b, so the finished picture is in b: 3 passes give 6
// draws. With 0 passes nothing is drawn and the source itself comes back.
TEST_F(EffectTest, ApplyPassesRunsTwoDrawsAPassAndEndsInB) {
    ShaderEffectManager::Init();
    ShaderEffectManager* m = ShaderEffectManager::Get();
    Spy::draw_bitmap = table_.DrawBitmap;
    Spy::push_target = table_.PushRenderTarget;
    table_.DrawBitmap = Spy::DrawBitmap;
    table_.PushRenderTarget = Spy::PushRenderTarget;
    Spy::draws = 0;
    Spy::pushed.clear();
    m->gaussianBlur->passes = 3;
    vq_bitmap_t* source = MakeBitmap(64, 32);
    vq_bitmap_t* result = ShaderEffect::ApplyPasses(m->gaussianBlur, source);
    EXPECT_EQ(Spy::draws, 6);
    ASSERT_EQ(Spy::pushed.size(), 6u);
    vq_bitmap_t* a = m->generalUsageTargets[0];
    vq_bitmap_t* b = m->generalUsageTargets[1];
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(Spy::pushed[i], i % 2 ? b : a);
    EXPECT_EQ(result, b);
    EXPECT_EQ(result->width, 64);
    EXPECT_EQ(result->height, 32);
    m->gaussianBlur->passes = 0;
    EXPECT_EQ(ShaderEffect::ApplyPasses(m->gaussianBlur, source), source);
}

// The caller gives a corner, but the table function receives the centre. For y that is 10 + 20 * 2
// / 2 = 30. For x it is 10 + 31 * 2 / 2 = 41, and the odd width adds a further half, giving 41.5.
TEST_F(EffectTest, DrawBitmapCentresOddSizesOnWholeTexels) {
    ShaderEffectManager::Init();
    Spy::draw_rs = table_.DrawBitmapRS;
    table_.DrawBitmapRS = Spy::DrawBitmapRS;
    Spy::rs.clear();
    vq_bitmap_t* bitmap = MakeBitmap(31, 20);
    ShaderEffect::DrawBitmap(ShaderEffectManager::Get()->highPass, bitmap, 10.0f, 10.0f, 2.0f);
    ASSERT_EQ(Spy::rs.size(), 3u);
    EXPECT_FLOAT_EQ(Spy::rs[0], 41.5f);
    EXPECT_FLOAT_EQ(Spy::rs[1], 30.0f);
    EXPECT_FLOAT_EQ(Spy::rs[2], 2.0f);
}

// Copying four vectors from a source that holds one would read past its end, so the upload is left
// out and the constant stays 0 instead of becoming 0.5.
TEST_F(EffectTest, ConstantsDeclaringMoreThanTheSourceAreNotUploaded) {
    std::vector<TestConstant> constants = kLit;
    constants[0].count = 4;  // "ambient_light" as four vectors: the effect holds one
    vq_shader_t* shader = AddShader("shaders/material-wide.xml", constants);
    ShaderEffectManager::Init();
    ShaderEffectModelSurfaceMaterial* e = Material("wide");
    ASSERT_TRUE(e->lit);
    ModelDrawState state;
    ModelDrawSurface& entry = state.entries[0];
    memset(&entry, 0, sizeof entry);
    entry.lighting = &state.lighting;
    state.lighting.ambient[0] = 0.5f;
    e->Bind();
    e->SetInstanceConstants(&entry);
    EXPECT_EQ(Value(shader, 2, "ambient_light")[0], 0.0f);
}

TEST_F(EffectTest, TheIconHighlightBindsTheIconEffectFeedsBothUIEffectsAndResets) {
    vq_shader_t* icon = AddShader("shaders/ui-icon.xml", {{2, "time_keys", 1, false}});
    vq_shader_t* text = AddShader("shaders/ui-text.xml", {{2, "time_keys", 1, false}});
    ShaderEffectManager::Init();
    ASSERT_TRUE(ShaderEffectUI::BeginIconHighlight(MakeBitmap(8, 8), 0.25f));
    EXPECT_EQ(VQ_Graphics_GetCurrentShader(), icon);
    for (vq_shader_t* shader : {icon, text}) {
        EXPECT_FLOAT_EQ(Value(shader, 2, "time_keys")[0], 0.25f) << shader->name;
        EXPECT_FLOAT_EQ(Value(shader, 2, "time_keys")[1], 1.0f) << shader->name;
    }
    ShaderEffectUI::EndIconHighlight();
    EXPECT_NE(VQ_Graphics_GetCurrentShader(), icon);
    // Without the effects nothing is bound and the caller draws plain.
    ShaderEffectManager::Shutdown();
    EXPECT_FALSE(ShaderEffectUI::BeginIconHighlight(nullptr, 0.5f));
    // The phase is the elapsed part of a 2000 ms cycle: 7500 leaves 1500, and 1500 / 2000 = 0.75.
    // A time of -1 must wrap to 1999, giving 0.9995, where the % operator alone would leave a
    // negative phase.
    const struct {
        int64_t ms;
        float phase;
    } rows[] = {{0, 0.0f}, {500, 0.25f}, {1999, 0.9995f}, {2000, 0.0f}, {7500, 0.75f}, {-1, 0.9995f}};
    for (const auto& row : rows) EXPECT_FLOAT_EQ(ShaderEffectUI::IconHighlightPhase(row.ms), row.phase) << row.ms;
}
