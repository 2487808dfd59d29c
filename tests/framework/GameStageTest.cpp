// The game stage on a recording graphics table: which targets a frame makes and pushes for each
// combination of settings, the pixelated, dynamic-brightness and bloom chains, the update's time
// step, input and clicks, level loading; and the stage screen's rule for running the game.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "../script/LuaTestSupport.h"
#include "../stage/StageDrawTestSupport.h"
#include "FrameworkTestSupport.h"
#include "core/EngineFlags.h"
#include "core/Events.h"
#include "core/InputState.h"
#include "core/ProgramDescription.h"
#include "framework/FrameworkScreens.h"
#include "framework/GameManager.h"
#include "framework/GameStage.h"
#include "framework/MirefallowTaskQueue.h"
#include "framework/ScreenStage.h"
#include "render/ShaderEffect.h"
#include "stage/Stage.h"
#include "stage/StageDraw.h"
#include "stage/StageObjectPools.h"
#include "stage/WorldServices.h"
#include "ui/ScreenManager.h"
#include "ui/components/UIComp.h"

namespace {

using luatest::LogContains;
using luatest::LogMark;

// Kept at file level because the hook is a plain function with no test object to write to. SetUp
// empties it and installs the hook; TearDown removes the hook.
std::vector<std::string> g_screenCalls;
void NoteScreenCall(const char* line) { g_screenCalls.push_back(line); }

// Records what the stage hands the listener.
class FakeListener : public MirefallowListener {
public:
    // Tests use the number of entries to tell whether the game ran and each value to check how the
    // time step was scaled.
    void Update(Stage*, float seconds) override { updates.push_back(seconds); }
    // Returning true tells the game stage that the event has been taken, which stops its own key
    // handling.
    bool OnInputEvent(const vq_event_t*) override { return consume; }
    std::vector<float> updates;
    bool consume = false;
};

// A screen of a given name that tests put on the stack directly.
class NamedScreen : public Screen {
public:
    // The stage's rules pick screens out by name, so the name alone makes this stand in for a real
    // one. Tests create these as locals and put their addresses on the screen stack, so the stack
    // must be cleared before the test returns.
    explicit NamedScreen(const char* name) {
        SetName(name);
        preloaded = true;
    }
};

// The graphics table holds plain function pointers, and a lambda that becomes one cannot capture,
// so the replaced entries reach the recorder through this pointer. It is set only between SetUp
// and TearDown.
RecordingGraphics* g_rec = nullptr;
void Note(const std::string& line) { g_rec->calls.push_back(line); }

// Runs a real stage and game stage against a table that records calls instead of drawing. Tests
// change settings or the program size, call Draw, and then read back the recorded calls and quads.
class GameStageTest : public ::testing::Test {
protected:
    void SetUp() override {
        fwtest::StartFresh();
        // This is the engine's shared description, not a copy. Tests that change the frame size
        // rely on the next SetUp to put back 1280x720.
        program_ = VQI_GetCurrentProgram();
        program_->width = 1280;
        program_->height = 720;
        EngineSettings::Reset();
        rec_.reset(new RecordingGraphics());
        g_rec = rec_.get();
        vq_graphics_api_t* t = rec_->Table();
        t->PushRenderTargetWithDepth = [](vq_bitmap_t* c, vq_bitmap_t* d) {
            Note("PushRenderTargetWithDepth " + std::to_string(c->width) + "x" + std::to_string(c->height));
        };
        // These entries are replaced by ones that record nothing, so they add no lines to the call
        // lists the tests compare.
        t->PushViewTransform = [](const float*) {};
        t->PopViewTransform = [] {};
        t->SetPixelFilter = [](int32_t mode) { Note("SetPixelFilter " + std::to_string(mode)); };
        t->SetShader = [](vq_shader_t*) {};
        t->SetTexture = [](int32_t, vq_bitmap_t*) {};
        t->SetRenderStateFloat = [](int32_t, float) {};
        // The viewport stays at 1280x720 even in tests that change the program's size.
        t->GetViewportSize = [](int32_t* w, int32_t* h) { *w = 1280, *h = 720; };
        StageObjectPools::Init();
        Stage::Construct();
        stage = Stage::Get();
        ASSERT_TRUE(stage->Init(4, 4, 60));
        // Drops what Init recorded, so a test sees only the calls made by its own frames.
        rec_->calls.clear();
        game = GameStage::Get();
        // The render scale carries over from one frame to the next, so one left by an earlier test
        // would change the size of the first targets here.
        game->SetRenderScale(1.0f);
        FrameworkScreens::SetCallHook(NoteScreenCall);
        g_screenCalls.clear();
        g_mirefallow_listener = nullptr;
    }
    void TearDown() override {
        ScreenManager::Data().stack.Clear();
        g_mirefallow_listener = nullptr;
        FrameworkScreens::SetCallHook(nullptr);
        // Key 18 is pressed by the Alt+E test; left down, it would affect later input tests.
        VQ_SetKeyState(18, 0);
        // The stage goes before the recorder, so graphics calls made while it is torn down still
        // have a table and g_rec to reach.
        Stage::Destroy();
        rec_.reset();
        g_rec = nullptr;
        EngineSettings::Reset();
        fwtest::Finish();
    }
    // Settings for off-screen drawing without bloom, FXAA or pixelation effects in the way.
    void PlainTargets() {
        EngineSettings::SetBool("draw_bloom_filter", false);
        EngineSettings::SetBool("antialias_fxaa", false);
        EngineSettings::SetBool("draw_pixelated", false);
        // True is the neutral value here: reduced resolution is enough on its own to turn
        // off-screen targets on.
        EngineSettings::SetBool("render_in_full_resolution", true);
    }
    // Returns the bitmaps made since the calls were last cleared, in order and with repeats, as
    // "name WxH". The 13 characters cut off are the prefix "CreateBitmap ".
    std::vector<std::string> Created() const {
        std::vector<std::string> out;
        for (const std::string& c : rec_->calls)
            if (c.compare(0, 13, "CreateBitmap ") == 0) out.push_back(c.substr(13));
        return out;
    }
    // Compares the whole text, so a target with the right name but another size counts as absent.
    bool Has(const std::vector<std::string>& list, const std::string& item) const {
        for (const std::string& s : list)
            if (s == item) return true;
        return false;
    }

    vq_program_t* program_ = nullptr;
    Stage* stage = nullptr;
    GameStage* game = nullptr;
    std::unique_ptr<RecordingGraphics> rec_;
};

TEST_F(GameStageTest, OffscreenTargetsFollowTheFourSettings) {
    struct Row {
        // The first row is the one combination without off-screen targets. The next four each
        // change one setting from it, showing that each is enough alone; the last changes all
        // four.
        bool bloom, pixelated, full, fxaa, offscreen;
    } rows[] = {
        {false, false, true, false, false}, {true, false, true, false, true}, {false, true, true, false, true},
        {false, false, false, false, true}, {false, false, true, true, true}, {true, true, false, true, true},
    };
    for (const Row& r : rows) {
        EngineSettings::SetBool("draw_bloom_filter", r.bloom);
        EngineSettings::SetBool("draw_pixelated", r.pixelated);
        EngineSettings::SetBool("render_in_full_resolution", r.full);
        EngineSettings::SetBool("antialias_fxaa", r.fxaa);
        EXPECT_EQ(GameStage::UsesOffscreenTargets(), r.offscreen) << r.bloom << r.pixelated << r.full << r.fxaa;
    }
}

TEST_F(GameStageTest, WithoutOffscreenTargetsTheWorldIsDrawnStraightIntoTheFrame) {
    PlainTargets();
    game->Draw();
    EXPECT_EQ(rec_->Count("PushRenderTargetWithDepth"), 0);
    EXPECT_FALSE(Has(Created(), "rt_color 1280x720"));
    EXPECT_EQ(game->GetRenderScale(), 1.0f);
}

TEST_F(GameStageTest, ReducedResolutionTakesEffectFromTheNextFrame) {
    PlainTargets();
    EngineSettings::SetBool("render_in_full_resolution", false);
    // This frame still uses the scale left from before, 1.0, and sets 0.65 for the following one.
    // That is why the screen-sized copy at 832x467 must not exist yet.
    game->Draw();
    EXPECT_TRUE(Has(Created(), "rt_color 1280x720"));
    EXPECT_FALSE(Has(Created(), "screen_rt_color 832x467"));
    EXPECT_FLOAT_EQ(game->GetRenderScale(), 0.65f);
    rec_->calls.clear();
    game->Draw();
    // As a float, 0.65 lies slightly under its decimal value. Times 1280 it rounds to 832, but
    // times 720 it stays just below 468, which gives 467 lines.
    EXPECT_TRUE(Has(Created(), "rt_color 832x467"));
    EXPECT_TRUE(Has(Created(), "rt_depth 832x467"));
    EXPECT_TRUE(Has(Created(), "screen_rt_color 832x467"));
    EXPECT_EQ(rec_->Count("PushRenderTargetWithDepth 832x467"), 1);
}

TEST_F(GameStageTest, TheStageLearnsTheRenderScaleAndBlursItsReflectionThroughTheGameStage) {
    PlainTargets();
    // Cleared first, so that finding a function there after Draw proves that Draw installed it.
    Stage_SetBlurredTargetDraw(nullptr);
    EngineSettings::SetBool("render_in_full_resolution", false);
    game->Draw();
    EXPECT_FLOAT_EQ(stage->render_scale, 1.0f) << "this frame's targets are still the screen's size";
    EXPECT_NE(Stage_GetBlurredTargetDraw(), nullptr) << "world rendering blurs through the game stage";
    game->Draw();
    // The stage is given the ratio of the real target height, 467 / 720 or about 0.6486, not the
    // requested 0.65, so its scale matches the pixels that exist.
    EXPECT_FLOAT_EQ(stage->render_scale, 467.0f / 720.0f);
    // The function pointer is shared state that would otherwise last beyond this test.
    Stage_SetBlurredTargetDraw(nullptr);
}

TEST_F(GameStageTest, SupersamplingDoublesTheScaleOnlyWithOffscreenTargets) {
    PlainTargets();
    EngineSettings::SetBool("antialias_supersampling_2x", true);
    game->Draw();
    EXPECT_EQ(game->GetRenderScale(), 1.0f);  // no off-screen targets: 1.0
    // Pixelation is used here only because it turns off-screen targets on, which supersampling
    // does not do by itself.
    EngineSettings::SetBool("draw_pixelated", true);
    game->Draw();
    // The scale changes at this draw, but the 2560x1440 targets appear only in the frame after it.
    EXPECT_EQ(game->GetRenderScale(), 2.0f);
    rec_->calls.clear();
    game->Draw();
    EXPECT_TRUE(Has(Created(), "rt_color 2560x1440"));
}

TEST_F(GameStageTest, PixelatedDrawingHalvesThreeTimesAndDrawsTheQuarterWithPointFiltering) {
    PlainTargets();
    EngineSettings::SetBool("draw_pixelated", true);
    game->Draw();
    std::vector<std::string> made = Created();
    EXPECT_TRUE(Has(made, "SCREEN_DIV_2 640x360"));
    EXPECT_TRUE(Has(made, "SCREEN_DIV_4 320x180"));
    EXPECT_TRUE(Has(made, "SCREEN_DIV_8 160x90"));
    std::vector<std::string> filters;
    // Only the last two filter calls are checked, so the stage may change the filter earlier in
    // the frame without breaking the test.
    for (const std::string& c : rec_->calls)
        if (c.compare(0, 15, "SetPixelFilter ") == 0) filters.push_back(c);
    // The stage's own pass sets 2 first; the composite then goes 1, 2.
    ASSERT_GE(filters.size(), 2u);
    EXPECT_EQ(filters[filters.size() - 2], "SetPixelFilter 1");
    EXPECT_EQ(filters.back(), "SetPixelFilter 2");
    // The quarter target fills the frame.
    const RecordedQuad& q = rec_->quads.back();
    // A width of 320 identifies SCREEN_DIV_4; the 160-wide level is made as well but is not the
    // one shown. Vertex 3 is the corner opposite the origin, so (1280, 720) means the quad covers
    // the frame.
    EXPECT_EQ(q.bitmap->width, 320);
    EXPECT_FLOAT_EQ(q.vertices[3].x, 1280.0f);
    EXPECT_FLOAT_EQ(q.vertices[3].y, 720.0f);
}

TEST_F(GameStageTest, DynamicBrightnessSubtractsAQuarterOfTheAverageFromEightLevels) {
    // Halving 640x480 soon meets odd sizes, which shows that each step rounds down: 20x15 becomes
    // 10x7, then 5x3, then 2x1.
    program_->width = 640;
    program_->height = 480;
    PlainTargets();
    EngineSettings::SetBool("draw_pixelated", true);
    EngineSettings::SetBool("dynamic_brightness", true);
    game->Draw();
    std::vector<std::string> levels;
    for (const std::string& c : Created())
        if (c.compare(0, 11, "SCREEN_DIV_") == 0) levels.push_back(c);
    // The pixelated chain makes 2, 4, 8 first; dynamic brightness then 2 .. 256.
    std::vector<std::string> expected = {"SCREEN_DIV_2 320x240", "SCREEN_DIV_4 160x120", "SCREEN_DIV_8 80x60",
                                         "SCREEN_DIV_2 320x240", "SCREEN_DIV_4 160x120", "SCREEN_DIV_8 80x60",
                                         "SCREEN_DIV_16 40x30",  "SCREEN_DIV_32 20x15",  "SCREEN_DIV_64 10x7",
                                         "SCREEN_DIV_128 5x3",   "SCREEN_DIV_256 2x1"};
    // Order and repeats count. The second run of 2, 4 and 8 shows that the brightness chain builds
    // its own levels instead of reusing those of the pixelated chain.
    EXPECT_EQ(levels, expected);
    bool subtractive = false;
    // Blend mode 4 is the subtractive one, which lets the averaged picture darken the frame.
    for (const std::string& c : rec_->calls) subtractive |= c == "SetBlend 4";
    EXPECT_TRUE(subtractive);
    // Only the smallest level is 2x1, so the last quad with that source is the one laid over the
    // frame.
    const RecordedQuad* last = nullptr;
    for (const RecordedQuad& q : rec_->quads)
        if (q.bitmap->width == 2 && q.bitmap->height == 1) last = &q;
    ASSERT_NE(last, nullptr);
    // The top byte of the colour is alpha. A quarter of 255 is 63.75, cut to 63.
    EXPECT_EQ(last->vertices[0].color >> 24, 63u);
    for (const vq_vertex_t& v : last->vertices) {
        // With all vertices at the same texture point, the whole quad has one colour, sampled at
        // the middle of the 2x1 level.
        EXPECT_EQ(v.u, 0.5f);
        EXPECT_EQ(v.v, 0.5f);
    }
    EXPECT_FLOAT_EQ(last->vertices[3].x, 640.0f);
}

TEST_F(GameStageTest, BloomLevelsReachSevenHundredAndTwentyLines) {
    // Level 0 is half the frame and exists only if that still has 720 lines: 725 halves to 362, so
    // there is none. A level taller than 720 is followed by one brought down to exactly 720 with
    // its proportions kept: 1448 gives 724, then 720, and the width goes from 1287 to 1287 x 720 /
    // 724, cut to 1279.
    struct Row {
        int w, h;
        std::vector<std::pair<int, int>> levels;
    } rows[] = {
        {2560, 1440, {{1280, 720}}},
        {2574, 1448, {{1287, 724}, {1279, 720}}},
        {1289, 725, {}},
        {1271, 715, {}},
        {1280, 720, {}},
        {3840, 2160, {{1920, 1080}, {1280, 720}}},
    };
    for (const Row& r : rows) {
        int sizes[15][2];
        // The return value is the number of rows filled; 15 is the room in the array. Rows past
        // the count are uninitialised and must not be read.
        int n = GameStage::BloomLevelSizes(r.w, r.h, sizes, 15);
        std::vector<std::pair<int, int>> got;
        for (int i = 0; i < n; ++i) got.push_back({sizes[i][0], sizes[i][1]});
        EXPECT_EQ(got, r.levels) << r.w << "x" << r.h;
    }
    // Drawn: a 1440-line frame makes one level.
    program_->width = 2560;
    program_->height = 1440;
    PlainTargets();
    EngineSettings::SetBool("draw_bloom_filter", true);
    LogMark();
    game->Draw();
    EXPECT_TRUE(Has(Created(), "GLOW_LEVEL_0 1280x720"));
    EXPECT_FALSE(Has(Created(), "GLOW_LEVEL_1 1280x720"));
}

// Stand-in effects with a shader of no constants: the passes run their draws on the recording table.
vq_shader_t g_fakeShader = {};
// Gives the same shader for any name, so the effects can be built without real shader programs.
// The shader is a global, so the pointer stays valid for as long as an effect holds it.
vq_shader_t* AnyShader(const char*) { return &g_fakeShader; }

TEST_F(GameStageTest, BloomBlursTwoQuarterLevelsAndAddsThemWithTheirAlphas) {
    ShaderEffectManager::SetShaderSource(ShaderEffectShaderSource{AnyShader, nullptr});
    ShaderEffectManager* effects = ShaderEffectManager::Get();
    effects->gaussianBlur = new ShaderEffectGaussianBlur("GaussianBlur", "shaders/gaussian-blur.xml");
    effects->highPass = new ShaderEffectHighPass("HighPass", "shaders/high-pass.xml");
    effects->effects.Add(effects->gaussianBlur);
    effects->effects.Add(effects->highPass);
    vq_bitmap_desc_t desc = {VQ_TEXTURE_FORMAT_RGBA8, VQ_TEXTURE_TYPE_2D, 1, 2048, 2048, 1, 1, 0, 0};
    // Scratch targets for the blur and high-pass effects. At 2048 square they are larger than the
    // biggest level in this test, 640x360.
    for (int i = 0; i < 4; ++i) {
        vq_bitmap_t* target = rec_->Table()->CreateBitmap("SE_GeneralUsageRT", &desc);
        target->texture_width = target->texture_height = 2048;
        effects->generalUsageTargets.Add(target);
    }
    PlainTargets();
    EngineSettings::SetBool("draw_bloom_filter", true);
    for (bool high : {false, true}) {
        EngineSettings::SetBool("high_quality_bloom", high);
        // Both lists grow from frame to frame. Without clearing them, the second pass would also
        // find the first pass's levels and count its two added quads again.
        rec_->calls.clear();
        rec_->quads.clear();
        game->Draw();
        std::vector<std::string> made = Created();
        // The half-size level is made only for high quality; the quarter and eighth levels are
        // made either way.
        EXPECT_EQ(Has(made, "GLOW_0_5 640x360"), high);
        EXPECT_TRUE(Has(made, high ? "GLOW_0_25 320x180" : "GLOW_0_25 320x180"));
        EXPECT_TRUE(Has(made, "GLOW_0_125 160x90"));
        // The two levels added over the frame: alpha 86, then 172.
        std::vector<uint32_t> added;
        // Picks full-frame quads with a source narrower than 400 pixels, which admits the 320 and
        // 160 wide levels and leaves out the frame-sized and half-sized sources.
        for (const RecordedQuad& q : rec_->quads)
            if (q.vertices[3].x == 1280.0f && q.vertices[3].y == 720.0f && q.bitmap->width < 400)
                added.push_back(q.vertices[0].color >> 24);
        EXPECT_EQ(added, (std::vector<uint32_t>{86, 172})) << high;
        EXPECT_EQ(effects->highPass->exponent, 3.0f);
        EXPECT_FLOAT_EQ(effects->gaussianBlur->spacing, 0.805f);
        // High quality costs one more blur pass, while spacing and exponent stay the same.
        EXPECT_EQ(effects->gaussianBlur->passes, high ? 5 : 4);
    }
    ShaderEffectManager::Shutdown();
    ShaderEffectManager::SetShaderSource(ShaderEffectShaderSource{});
}

TEST_F(GameStageTest, AGlowLayerIsDrawnBorderedBlurredAndPlacedAtTheScaledPoint) {
    ShaderEffectManager::SetShaderSource(ShaderEffectShaderSource{AnyShader, nullptr});
    ShaderEffectManager* effects = ShaderEffectManager::Get();
    effects->gaussianBlur = new ShaderEffectGaussianBlur("GaussianBlur", "shaders/gaussian-blur.xml");
    effects->highPass = new ShaderEffectHighPass("HighPass", "shaders/high-pass.xml");
    effects->effects.Add(effects->gaussianBlur);
    effects->effects.Add(effects->highPass);
    vq_bitmap_desc_t desc = {VQ_TEXTURE_FORMAT_RGBA8, VQ_TEXTURE_TYPE_2D, 1, 512, 512, 1, 1, 0, 0};
    for (int i = 0; i < 4; ++i) {
        vq_bitmap_t* target = rec_->Table()->CreateBitmap("SE_GeneralUsageRT", &desc);
        target->texture_width = target->texture_height = 512;
        effects->generalUsageTargets.Add(target);
    }
    vq_bitmap_t bitmap = {};
    bitmap.width = 64;
    bitmap.height = 32;
    rec_->calls.clear();
    game->DrawGlowLayer(&bitmap, false, 100, 50, 0.5f, 2.0f, 1.5f);
    // The 64x32 bitmap is drawn at scale 2 with 8 pixels of border on each side: 64 x 2 + 16 = 144
    // and 32 x 2 + 16 = 80. The border gives the blur room to spread. The bitmap is placed by its
    // centre, hence 72, 40.
    std::vector<std::string> expected = {"PushRenderTarget 144x80", "ClearScreen 0.00 0.00 0.00",
                                         "DrawBitmapRS 72.0 40.0 0.000 2.000", "PopRenderTargets",
                                         "PushWorldTransform"};
    std::vector<std::string> got;
    // Blend and colour calls are left out, so the comparison covers only targets, clears,
    // transforms and draws.
    for (const std::string& c : rec_->calls)
        if (c.compare(0, 7, "SetBlen") != 0 && c.compare(0, 8, "SetColor") != 0) got.push_back(c);
    ASSERT_GE(got.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + 5), expected);
    // The blurred result placed with its corner at scale x point minus 8 x spread (188, 88), at the
    // spread; the recording table draws no blur pass, so the result is the 144 x 80 bordered target.
    EXPECT_EQ(got.back(), "PopWorldTransform");
    // The draw is given the centre, not the corner: 188 + 144 x 1.5 / 2 = 296 and 88 + 80 x 1.5 /
    // 2 = 148.
    EXPECT_EQ(got[got.size() - 2], "DrawBitmapRS 296.0 148.0 0.000 1.500");
    EXPECT_EQ(effects->gaussianBlur->passes, 2);
    EXPECT_FLOAT_EQ(effects->gaussianBlur->strength, 1.125f);
    LogMark();
    // A null target is reported in the log and must not crash.
    game->DrawBlurredTarget(nullptr, 0, 0, 0, 0.3f, 0.5f, 1.0f);
    EXPECT_TRUE(LogContains("no target to blur"));
    ShaderEffectManager::Shutdown();
    ShaderEffectManager::SetShaderSource(ShaderEffectShaderSource{});
}

TEST_F(GameStageTest, UpdateSkipsPausedStagesCrawlsUnderEngineSettingsAndScalesTheListenersTime) {
    FakeListener listener;
    g_mirefallow_listener = &listener;
    stage->SetTimeScale(0.5f);
    // A paused stage does not call the listener at all, which differs from calling it with a step
    // of zero.
    stage->paused = true;
    game->Update(0.1f);
    EXPECT_TRUE(listener.updates.empty());
    stage->paused = false;
    game->Update(0.1f);
    ASSERT_EQ(listener.updates.size(), 1u);
    // The listener gets scaled time: 0.1 x 0.5 = 0.05.
    EXPECT_FLOAT_EQ(listener.updates[0], 0.05f);
    NamedScreen settings("EngineSettings");
    ScreenManager::Data().stack.Add(&settings);
    game->Update(0.1f);
    ASSERT_EQ(listener.updates.size(), 2u);
    // With the settings screen on the stack the game crawls at a hundredth of its speed, on top of
    // the stage's own scale: 0.1 x 0.5 x 0.01 = 0.0005.
    EXPECT_FLOAT_EQ(listener.updates[1], 0.0005f);
    ScreenManager::Data().stack.Clear();
}

TEST_F(GameStageTest, AltEWithoutTheEditorFeatureOnlyReachesTheScript) {
    fwtest::SetFeatures("");
    // 18 and 69 are the key codes of Alt and E. Alt is read from the key state, while E arrives as
    // value 4 of the event.
    VQ_SetKeyState(18, VQ_KEY_STATE_DOWN);
    vq_event_t event = {};
    event.type = VQ_EVENT_KEY_DOWN;
    VQ_EventSetInt32(&event, 4, 69);
    LogMark();
    // The event is reported as handled even though no screen opened, so the return value alone
    // cannot tell whether the editor was reached.
    EXPECT_TRUE(game->OnInputEvent(&event));
    EXPECT_TRUE(g_screenCalls.empty());
    // A listener that takes the event stops it.
    FakeListener listener;
    listener.consume = true;
    g_mirefallow_listener = &listener;
    EXPECT_TRUE(game->OnInputEvent(&event));
    EXPECT_TRUE(g_screenCalls.empty());
    // With the editor being play-tested the same keys open it.
    g_mirefallow_listener = nullptr;
    // Play-testing is enough to allow the shortcut, although the features are still set to none.
    stage->play_test = true;
    game->OnInputEvent(&event);
    stage->play_test = false;
    EXPECT_FALSE(g_screenCalls.empty());
}

TEST_F(GameStageTest, ClicksPushEngineSettingsAndIgnoreUnknownNames) {
    UIComp settings, other, nameless;
    settings.name.Set("EngineSettings");
    other.name.Set("Whatever");
    game->OnClick(&other);
    // A component without a name and a null component are ignored in the same way as an unknown
    // name.
    game->OnClick(&nameless);
    game->OnClick(nullptr);
    EXPECT_TRUE(g_screenCalls.empty());
    game->OnClick(&settings);
    ASSERT_EQ(g_screenCalls.size(), 1u);
    EXPECT_NE(g_screenCalls[0].find("EngineSettings"), std::string::npos);
}

TEST_F(GameStageTest, InitLevelWithoutANameMakesAnEmptyStageAndDynamicDefaultsToTheStartStage) {
    LogMark();
    game->InitLevel(nullptr);
    // SetUp made the stage 4x4, so 16x16 shows that InitLevel built a new one instead of keeping
    // the old.
    EXPECT_EQ(stage->width, 16);
    EXPECT_EQ(stage->height, 16);
    EXPECT_EQ(stage->cell_size, 60);
    EXPECT_TRUE(LogContains("Total level init took"));
    // On the main thread InitLevel does both halves, loading and starting, so nothing is left for
    // FinishLevelStart.
    EXPECT_FALSE(game->IsLevelStartPending());
    // Loaded between frames: the next frame bakes the ground again.
    EXPECT_TRUE(stage->ground_rebuild_pending);
    LogMark();
    // This name stands for a level chosen at run time; with none chosen, it becomes the start
    // stage.
    game->InitLevel("!DYNAMIC");
    EXPECT_TRUE(LogContains("Loading level 'stages/start.xml' took"));
}

TEST_F(GameStageTest, OffTheMainThreadTheLevelStartsInTheMainThreadStep) {
    LogMark();
    // Away from the main thread InitLevel only loads, then marks the start as pending.
    std::thread loader([this] { game->InitLevel(nullptr); });
    // Joining before the checks ensures that the loader's writes to the stage and the log are
    // finished and visible here.
    loader.join();
    EXPECT_TRUE(LogContains("Loading level '(null)' took"));
    EXPECT_FALSE(LogContains("Total level init took"));
    EXPECT_TRUE(game->IsLevelStartPending());
    EXPECT_FALSE(stage->started);
    // Does the second half on the calling thread; only now are the stage marked started and the
    // total time logged.
    game->FinishLevelStart();
    EXPECT_TRUE(stage->started);
    EXPECT_TRUE(LogContains("Total level init took"));
}

TEST_F(GameStageTest, TheNextStageTaskStartsTheLevelInFinalizeBeforeItSaysLoaded) {
    GameManager::ResetForTests();
    GameManager::RegisterGameImplementation(game);
    MirefallowTaskQueue queue;
    queue.Init();
    LogMark();
    queue.AddTask(new MirefallowTaskLoadNextStage("stages/none.xml"));
    EXPECT_FALSE(MirefallowTaskLoadNextStage::IsNextStageLoaded());
    // The bound turns a task that does not finish into a failed test instead of a hang. Yielding
    // between updates gives other threads a chance to run.
    for (int i = 0; i < 100000 && !MirefallowTaskLoadNextStage::IsNextStageLoaded(); ++i) {
        queue.Update(0.016f);
        std::this_thread::yield();
    }
    ASSERT_TRUE(MirefallowTaskLoadNextStage::IsNextStageLoaded());
    EXPECT_TRUE(stage->started);
    // Collects only the four known messages, in log order, and ignores other lines. The start
    // message must come before "finalize", so code that waits for IsNextStageLoaded finds a level
    // that is already running.
    std::vector<std::string> order;
    for (const std::string& line : luatest::LogSince()) {
        for (const char* step : {"MirefallowTaskLoadNextStage prepare.", "Loading level 'stages/none.xml'",
                                 "Total level init took", "MirefallowTaskLoadNextStage finalize."})
            if (line.find(step) != std::string::npos) order.push_back(step);
    }
    EXPECT_EQ(order,
              (std::vector<std::string>{"MirefallowTaskLoadNextStage prepare.", "Loading level 'stages/none.xml'",
                                        "Total level init took", "MirefallowTaskLoadNextStage finalize."}));
    queue.Shutdown();
    GameManager::ResetForTests();
}

TEST_F(GameStageTest, StageNamesForPlay) {
    struct Row {
        const char* name;
        bool ok;
    } rows[] = {{"stages/start.xml", true},
                {"stages/built.nut", true},
                {"res://stages/a.xml", true},
                {"http://x/s.xml", false},
                {"https://x/s.xml", false},
                {"stages/../../etc.xml", false},
                {"stages/a.txt", false},
                {"", false},
                {nullptr, false},
                {"ftp://x/s.nut", false}};
    // Null is swapped for text in the failure message because streaming a null C string is not
    // allowed.
    for (const Row& r : rows) EXPECT_EQ(GameStage::IsPlayableStageName(r.name), r.ok) << (r.name ? r.name : "null");
}

// The stage screen's rule for running the game.
TEST_F(GameStageTest, TheStageScreenRunsUnderTransitionsNotUnderPopMenusNeverWithTheEditor) {
    ScreenStage* screen = ScreenStage::Get();
    FakeListener listener;
    g_mirefallow_listener = &listener;
    NamedScreen transition("TimelineTransition"), pop("GamePopMenu"), editor("StageEditor");
    // Builds the stack from bottom to top, runs one update and tells whether the listener was
    // called. The old updates are cleared first, so each answer depends on that run alone.
    auto run = [&](std::vector<Screen*> stack) {
        ScreenManager::Data().stack.Clear();
        for (Screen* s : stack) ScreenManager::Data().stack.Add(s);
        listener.updates.clear();
        screen->OnUpdate(0.1f);
        return !listener.updates.empty();
    };
    EXPECT_TRUE(run({screen}));
    EXPECT_TRUE(run({screen, &transition}));
    EXPECT_FALSE(run({screen, &pop}));
    // The editor stops the game even from below the stage screen, so the rule looks through the
    // whole stack and not just at the top.
    EXPECT_FALSE(run({&editor, screen}));
    EXPECT_FALSE(run({&editor, screen, &transition}));
    ScreenManager::Data().stack.Clear();
}

TEST_F(GameStageTest, BehindTheMissionResultsTheGameSlowsToAStopAndSlowTimeDividesByAHundred) {
    ScreenStage* screen = ScreenStage::Get();
    FakeListener listener;
    g_mirefallow_listener = &listener;
    NamedScreen over("KvornMissionOver");
    ScreenManager::Data().stack.Add(screen);
    ScreenManager::Data().stack.Add(&over);
    screen->OnEnter();
    // The slowdown applies once the results screen has faded in completely; the half-faded case is
    // checked further down.
    over.trans = 1.0f;
    struct Row {
        double shown;
        float factor;
        bool paused;
    } rows[] = {{1.0, 1.0f, false}, {3.0, 0.5f, false}, {4.0, 0.0f, true}};
    // While the screen is up, the step shrinks: at 3.0 it is 0.1 x 0.5 = 0.05. At 4.0 the game is
    // not given a step of zero; the stage is paused and the listener is not called.
    for (const Row& r : rows) {
        listener.updates.clear();
        over.timer = r.shown;
        screen->OnUpdate(0.1f);
        EXPECT_EQ(stage->paused, r.paused) << r.shown;
        if (!r.paused) {
            ASSERT_EQ(listener.updates.size(), 1u);
            EXPECT_NEAR(listener.updates[0], 0.1f * r.factor, 1e-6) << r.shown;
        } else {
            EXPECT_TRUE(listener.updates.empty());
        }
    }
    // Not yet faded in: full speed.
    stage->paused = false;
    // A timer of 4.0 would stop the game if the screen were fully shown, so a full step here shows
    // that the fade is checked first.
    over.trans = 0.5f;
    over.timer = 4.0;
    listener.updates.clear();
    screen->OnUpdate(0.1f);
    ASSERT_EQ(listener.updates.size(), 1u);
    EXPECT_FLOAT_EQ(listener.updates[0], 0.1f);
    ScreenManager::Data().stack.Clear();
    ScreenManager::Data().stack.Add(screen);
    // The results screen has been taken off the stack, so this setting alone accounts for the
    // step: 0.1 / 100 = 0.001.
    EngineSettings::SetBool("slow_time", true);
    listener.updates.clear();
    screen->OnUpdate(0.1f);
    ASSERT_EQ(listener.updates.size(), 1u);
    EXPECT_NEAR(listener.updates[0], 0.001f, 1e-7);
    ScreenManager::Data().stack.Clear();
    screen->OnEnter();  // forget the test's screens
}

TEST_F(GameStageTest, WithoutTheUITheStageScreenDrawsTheGameDirectly) {
    ScreenStage* screen = ScreenStage::Get();
    PlainTargets();
    // With the UI on, the screen leaves drawing the game to a UI component and does not draw it
    // itself, so no projection is pushed.
    EngineSettings::SetBool("draw_ui", true);
    screen->OnDraw(0.0f);
    EXPECT_EQ(rec_->Count("PushProjection"), 0);  // no UI set here, so no "Stage" component drew
    EngineSettings::SetBool("draw_ui", false);
    screen->OnDraw(0.0f);
    EXPECT_GT(rec_->Count("PushProjection"), 0);
}

}  // namespace

// A decal placed during play (footprints, blood) is baked into the ground texture the next frame;
// only an asked-for rebuild clears and redraws the whole ground.
TEST_F(GameStageTest, APlacedDecalIsBakedIntoTheGroundWithoutARebuild) {
    PlainTargets();
    // Static, so that the lambda can count without capturing. It is set to zero separately because
    // a static is initialised only once, even if the test is repeated in one run.
    static int clears;
    clears = 0;
    // Replaces the recorder's own entry, so clears in this test are counted and not added to the
    // call list.
    rec_->Table()->ClearScreen = [](float, float, float) { ++clears; };
    stage->ground_rebuild_pending = true;
    game->Draw();
    ASSERT_TRUE(stage->ground_texture_valid);
    const int framesClears = clears;
    clears = 0;
    game->Draw();
    // The clears in a frame where the ground does not change, used as the baseline for the frame
    // that bakes the decal.
    const int steadyClears = clears;

    const float white[4] = {1, 1, 1, 1};
    ASSERT_NE(stage->CreateDecalOnGround(nullptr, 60.0f, 60.0f, white, 0.0f, 1.0f), nullptr);
    // Placing a decal only marks the texture as out of date; the baking waits for the next Draw.
    EXPECT_FALSE(stage->ground_texture_valid);
    clears = 0;
    game->Draw();
    EXPECT_TRUE(stage->ground_texture_valid);
    // The same number of clears as in a steady frame means the decal was added on top of the
    // existing ground.
    EXPECT_EQ(clears, steadyClears);
    // Confirms that a rebuild does cost extra clears; without that, the equality above would prove
    // nothing.
    EXPECT_GT(framesClears, steadyClears);
}
