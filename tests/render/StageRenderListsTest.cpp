// The stage's draw collectors: prop surfaces by layer, effect and material; bitmap quads by blend
// mode and bitmap; shadows by bitmap.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "core/vq_api.h"
#include "graphics/GraphicsTypes.h"
#include "render/ModelDrawState.h"
#include "render/RenderSettings.h"
#include "render/ShaderEffect.h"
#include "render/StageRenderLists.h"
#include "renderer_vulkan/RendererRecords.h"

namespace {

// The table's callbacks are captureless lambdas, which hold no pointer to the fixture, so they log
// through this shared list. SetUp empties it before each test.
std::vector<std::string> g_calls;
// What Setting answers for "use_bitmap_batchers". SetUp puts it back to true, so a test that turns
// it off does not affect the next one.
bool g_batchers = true;

void Add(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Appends one formatted line to g_calls. vsnprintf cuts the text at 255 characters plus the
// terminator, so an overlong line is shortened rather than overrunning the buffer.
void Add(const char* fmt, ...) {
    char text[256];
    va_list args;
    va_start(args, fmt);
    vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    g_calls.push_back(text);
}

// Overrides a single key. For other keys the caller's own fallback comes back, so the remaining
// render settings keep their defaults.
bool Setting(const char* key, bool fallback) { return strcmp(key, "use_bitmap_batchers") == 0 ? g_batchers : fallback; }

// Graphics calls as text: blend changes, quads by bitmap name and first vertex, rotated bitmaps.
class CollectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartTestEngine();
        g_calls.clear();
        g_batchers = true;
        vq_graphics_api_t& t = table_;
        t.SetBlend = [](int32_t mode) { Add("blend %d", mode); };
        t.SetAlpha = [](const float* a) { Add("alpha %.2f", *a); };
        // This and the next four slots are filled with functions that log nothing. Code under test
        // can call them, and exact comparisons of g_calls see only blend, alpha, quad and rs
        // lines.
        t.SetColor = [](const float*, const float*, const float*) {};
        t.SetDepth = [](const float*) {};
        t.SetShader = [](vq_shader_t*) {};
        t.SetTextTransform = [](const float*, const float*, const float*) {};
        t.SetTextAlign = [](const int32_t*) {};
        t.DrawBitmapQuad = [](vq_bitmap_t* b, const vq_vertex_t* v) {
            // Only the first vertex is logged, so an expected x is the quad's left edge: centre
            // minus half the scaled width for an unrotated bitmap.
            Add("quad %s %.0f %08x", b ? b->name : "-", v[0].x, v[0].color);
        };
        t.DrawBitmapRS = [](vq_bitmap_t* b, const float* x, const float* y, const float* a, const float* s) {
            Add("rs %s %.1f %.1f %.2f", b ? b->name : "-", *x, *y, *s);
        };
        previous_ = vq;
        // Works on a copy of the current API so that only the graphics pointer differs. If no
        // engine API is set, the copy starts zeroed.
        api_ = vq ? *vq : vq_api_t{};
        api_.graphics = &table_;
        vq = &api_;
        RenderSettingsSource source = {};
        source.engine_setting = Setting;
        RenderSettings::SetSource(source);
    }
    void TearDown() override {
        RenderSettings::ResetSource();
        // api_ and table_ die with the fixture, so the global pointer must go back before then.
        vq = previous_;
    }
    // Keeps the name pointer without copying the text, so callers must pass a string that outlives
    // the fixture, such as a literal. The unique_ptr keeps the returned address stable while
    // bitmaps_ grows.
    vq_bitmap_t* Bitmap(const char* name, int w, int h) {
        bitmaps_.emplace_back(new vq_bitmap_t());
        vq_bitmap_t* b = bitmaps_.back().get();
        b->name = const_cast<char*>(name);
        b->width = w;
        b->height = h;
        return b;
    }
    // Filters the log down to draws, so tests of draw order do not depend on how many blend or
    // alpha changes come between them.
    std::vector<std::string> Draws() const {
        std::vector<std::string> out;
        for (const std::string& c : g_calls) {
            if (c.compare(0, 4, "quad") == 0 || c.compare(0, 2, "rs") == 0) out.push_back(c);
        }
        return out;
    }
    vq_graphics_api_t table_ = {};
    vq_api_t api_ = {};
    vq_api_t* previous_ = nullptr;
    std::vector<std::unique_ptr<vq_bitmap_t>> bitmaps_;
};

// Buckets are drawn in this order of blend modes, so additive quads come out before normal ones
// however they were added. VQ_BLEND_REPLACE is not in the list.
const int32_t kStageOrder[] = {VQ_BLEND_ADDITIVE,    VQ_BLEND_NORMAL,   VQ_BLEND_MULTIPLY_ADD,
                               VQ_BLEND_SUBTRACTIVE, VQ_BLEND_MULTIPLY, VQ_BLEND_MULTIPLY_2X};
const float kWhite[4] = {1, 1, 1, 1};

TEST_F(CollectorTest, ReplaceQuadsAreNeitherDrawnNorCounted) {
    BitmapBatch batch;
    batch.SetLayerOrder(kStageOrder, 6);
    vq_bitmap_t* a = Bitmap("a", 16, 16);
    batch.AddBitmapRS(a, 10, 10, 0, 0, 1, VQ_BLEND_REPLACE, kWhite);
    batch.AddBitmapRS(a, 20, 10, 0, 0, 1, VQ_BLEND_NORMAL, kWhite);
    EXPECT_EQ(batch.GetQuadCount(), 1);
    batch.Flush();
    // The surviving line is the second quad: 20 - 16 / 2 = 12. The replace quad would have started
    // at 10 - 8 = 2.
    EXPECT_EQ(Draws(), std::vector<std::string>({"quad a 12 ffffffff"}));
}

TEST_F(CollectorTest, ABitmapAndBlendShareABucketAndAdditiveDrawsBeforeNormal) {
    BitmapBatch batch;
    batch.SetLayerOrder(kStageOrder, 6);
    vq_bitmap_t* a = Bitmap("a", 4, 4);
    vq_bitmap_t* b = Bitmap("b", 4, 4);
    batch.AddBitmapRS(a, 100, 0, 0, 0, 1, VQ_BLEND_NORMAL, kWhite);
    batch.AddBitmapRS(b, 200, 0, 0, 0, 1, VQ_BLEND_ADDITIVE, kWhite);
    batch.AddBitmapRS(a, 300, 0, 0, 0, 1, VQ_BLEND_NORMAL, kWhite);
    EXPECT_EQ(batch.GetBucketCount(VQ_BLEND_NORMAL), 1);
    batch.Flush();
    // Bitmaps are 4 wide, so each x is the centre minus 2. The additive quad of b was added second
    // but comes first, and the two quads of a keep the order they were added in.
    EXPECT_EQ(Draws(), std::vector<std::string>({"quad b 198 ffffffff", "quad a 98 ffffffff", "quad a 298 ffffffff"}));
    // A flush does not clear: a second one draws everything again; Clear empties the buckets.
    g_calls.clear();
    batch.Flush();
    EXPECT_EQ(Draws().size(), 3u);
    batch.Clear();
    EXPECT_EQ(batch.GetQuadCount(), 0);
    EXPECT_EQ(batch.GetBucketCount(VQ_BLEND_NORMAL), 1) << "buckets stay";
}

TEST_F(CollectorTest, WithBatchersOffBitmapsDrawAtOnce) {
    g_batchers = false;
    BitmapBatch batch;
    batch.SetLayerOrder(kStageOrder, 6);
    vq_bitmap_t* a = Bitmap("a", 4, 4);
    float colour[4] = {1, 1, 1, 0.5f};
    batch.AddBitmapRS(a, 10, 20, 0, 0, 2, VQ_BLEND_ADDITIVE, colour);
    EXPECT_EQ(batch.GetQuadCount(), 0);
    // Compares the whole log, not just Draws, so the blend and alpha must be set before the bitmap
    // is drawn. The position reaches the call as the centre, without the half-width offset a quad
    // has.
    EXPECT_EQ(g_calls, std::vector<std::string>({"blend 2", "alpha 0.50", "rs a 10.0 20.0 2.00"}));
}

TEST_F(CollectorTest, QuadsAreTheRotatedScaledBitmapWithItsColourClamped) {
    BitmapBatch batch;
    batch.SetLayerOrder(kStageOrder, 6);
    vq_bitmap_t* a = Bitmap("a", 20, 10);
    // Components above 1 would spill (1.2 x 255 = 306 keeps 50; blue would carry into green).
    float colour[4] = {1.2f, 0.5f, 1.5f, -0.5f};
    batch.AddBitmapRS(a, 100, 50, -1, 1.5707964f, 2, VQ_BLEND_NORMAL, colour);
    const BitmapBatchQuad& q = batch.GetBucket(VQ_BLEND_NORMAL, 0)->quads[0];
    // The bytes are alpha, red, green, blue from the top. Alpha -0.5 clamps to 00, red 1.2 and
    // blue 1.5 clamp to FF, and green 0.5 x 255 = 127.5 truncates to 7F.
    EXPECT_EQ(q.v[0].colour, 0x00FF7FFFu);
    // A quarter turn: hw = 20, hh = 10; top-left = (x + hh, y - hw).
    EXPECT_NEAR(q.v[0].x, 110.0f, 1e-4);
    EXPECT_NEAR(q.v[0].y, 30.0f, 1e-4);
    // Vertex 3 is the corner opposite vertex 0, so the offsets change sign: (100 - 10, 50 + 20).
    // The tolerance absorbs the rounding of the angle, which is only close to a quarter turn.
    EXPECT_NEAR(q.v[3].x, 90.0f, 1e-4);
    EXPECT_NEAR(q.v[3].y, 70.0f, 1e-4);
    EXPECT_EQ(q.v[3].z, -1.0f);
    EXPECT_EQ(q.v[3].u, 1.0f);
    EXPECT_EQ(q.v[1].u, 1.0f);
    EXPECT_EQ(q.v[1].v, 0.0f);
}

TEST_F(CollectorTest, BlendModesOutsideTheRangeAreIgnoredAndTheOrderTakesNine) {
    LogCapture log;
    BitmapBatch batch;
    // Twelve entries where nine are taken, and the first one, 9, is itself outside the range of
    // modes.
    const int32_t order[12] = {9, 1, 2, 3, 4, 5, 6, 7, 8, 0, 1, 2};
    batch.SetLayerOrder(order, 12);
    vq_bitmap_t* a = Bitmap("a", 4, 4);
    batch.AddBitmapRS(a, 0, 0, 0, 0, 1, -1, kWhite);
    batch.AddBitmapRS(a, 0, 0, 0, 0, 1, 9, kWhite);
    BitmapBatchQuad quad = {};
    batch.AddQuad(a, quad, 1000);
    batch.AddQuad(a, quad, VQ_BLEND_MULTIPLY);
    // Modes -1, 9 and 1000 are dropped on both ways in, AddBitmapRS and AddQuad, so only the
    // multiply quad counts. Three rejected calls still give one log line.
    EXPECT_EQ(batch.GetQuadCount(), 1);
    EXPECT_EQ(log.Count("BitmapBatch: blend mode"), 1) << "reported once";
    EXPECT_EQ(log.Count("the first 9 are taken"), 1);
}

TEST_F(CollectorTest, ShadowsGroupByBitmapAndABucketGrowsFrom32To64) {
    ActorShadowQueue queue;
    vq_bitmap_t* a = Bitmap("a", 4, 4);
    vq_bitmap_t* b = Bitmap("b", 4, 4);
    // The 33rd shadow is one more than the first capacity of 32, which forces the single doubling
    // to 64.
    for (int i = 0; i < 33; ++i) queue.AddShadow(a, (float)i, 0, 0, 1, 0.5f);
    queue.AddShadow(b, 7, 8, 0, 1.25f, 0.25f);
    ASSERT_EQ(queue.GetBucketCount(), 2);
    EXPECT_EQ(queue.GetBucket(0)->entries.Count(), 33);
    EXPECT_EQ(queue.GetBucket(0)->entries.Capacity(), 64);
    queue.Draw();
    // Each shadow logs an alpha line and an rs line, so 33 + 1 shadows give 68. Buckets are drawn
    // in the order their bitmaps first appeared, which puts b's pair at 66 and 67. The size is
    // asserted first because the checks below index into the log.
    ASSERT_EQ(g_calls.size(), 68u);
    EXPECT_EQ(g_calls[0], "alpha 0.50");
    EXPECT_EQ(g_calls[1], "rs a 0.0 0.0 1.00");
    EXPECT_EQ(g_calls[67], "rs b 7.0 8.0 1.25");
    queue.Clear();
    EXPECT_EQ(queue.GetBucket(0)->entries.Count(), 0);
    EXPECT_EQ(queue.GetBucket(0)->entries.Capacity(), 64);
}

// An effect that records what the lists ask of it.
class RecordingEffect : public ShaderEffect {
public:
    explicit RecordingEffect(const char* id) : ShaderEffect(id, "") {}
    void Bind() override { Add("bind %s", id.Get()); }
    void BindMaterialTextures(const ModelSurfaceMaterial* m) override { Add("textures %s", m->name.Get()); }
    // Logs nothing, so the expected lists hold only binds, textures, blends and draws.
    void SetInstanceConstants(const ModelDrawSurface*) override {}
    void DrawSurface(const ModelDrawSurface* entry) override { Add("draw %s", entry->material->name.Get()); }
};

// Appends a zeroed entry with just its effect, material and owner set; the test below finds such
// entries in layer 1. There is no bounds check, so callers must stay within the state's entry
// array.
void Entry(ModelDrawState* state, ShaderEffect* effect, ModelSurfaceMaterial* material) {
    ModelDrawSurface& e = state->entries[state->entry_count++];
    memset(&e, 0, sizeof e);
    e.effect = effect;
    e.material = material;
    e.owner = state;
}

TEST_F(CollectorTest, RenderListsBatchEqualMaterialsPerEffectAndDropEmptyBatches) {
    RecordingEffect lit("lit"), other("other");
    vq_bitmap_t* tex = Bitmap("t", 4, 4);
    ModelSurfaceMaterial red, blue, flagged, textured;
    red.name = "red";
    blue.name = "blue";
    blue.blend_mode = VQ_BLEND_ADDITIVE;  // colour and blend are not compared
    flagged.name = "flagged";
    flagged.textures[1].flag0 = 1;
    textured.name = "textured";
    textured.textures[1].bitmap = tex;
    StageRenderLists lists;
    ModelDrawState state;
    Entry(&state, &lit, &red);
    Entry(&state, &lit, &blue);
    Entry(&state, &other, &blue);
    Entry(&state, &lit, &flagged);
    Entry(&state, &lit, &textured);
    lists.BeginFrame();
    lists.AddModelInstance(&state);
    // Five entries make four batches: red and blue share one under lit, blue has its own under
    // other, and flagged and textured each stand alone.
    EXPECT_EQ(lists.GetBatchCount(1), 4);
    lists.DrawLayer(1);
    // A batch takes its textures and blend from the material that opened it. Blue therefore draws
    // under red's "blend 3" in the lit batch, but under its own "blend 2" where it opens the batch
    // for other. Batches run in the order they were opened, so lit is bound again for each later
    // one.
    EXPECT_EQ(g_calls, std::vector<std::string>({"bind lit", "textures red", "blend 3", "draw red", "draw blue",
                                                 "bind other", "textures blue", "blend 2", "draw blue", "bind lit",
                                                 "textures flagged", "blend 3", "draw flagged", "bind lit",
                                                 "textures textured", "blend 3", "draw textured"}));
    // The next frame starts without batches: nothing is bound for surfaces no longer filed.
    g_calls.clear();
    lists.BeginFrame();
    EXPECT_EQ(lists.GetBatchCount(1), 0);
    lists.DrawLayer(1);
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(CollectorTest, AFlaggedMaterialOpensABatchThatOthersJoin) {
    ModelSurfaceMaterial plain, flagged;
    flagged.textures[2].flag0 = 1;
    // The test is not symmetric: a texture flag on the first material refuses the match, while the
    // same flag on the second does not. Swapping the arguments would change which materials get
    // merged.
    EXPECT_FALSE(ModelSurfaceMaterial_CanBatchWith(&flagged, &plain));
    EXPECT_TRUE(ModelSurfaceMaterial_CanBatchWith(&plain, &flagged));
    EXPECT_FALSE(ModelSurfaceMaterial_CanBatchWith(&plain, nullptr));
    ModelSurfaceMaterial tagged;
    TagSet::SetFromList(tagged.tags, "FOLIAGE");
    // Differing tags keep materials apart even when everything else is equal.
    EXPECT_FALSE(ModelSurfaceMaterial_CanBatchWith(&plain, &tagged));
}

}  // namespace
