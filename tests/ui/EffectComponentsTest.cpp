// The emitter, marker, model, light, sound source and shader filter components on the recording
// renderer, with the UI effect library and fake game hooks for models and shading.
#include <math.h>

#include <lua5.1/lua.hpp>

#include <string>
#include <vector>

#include "UIFXTestSupport.h"
#include "audio/AudioManager.h"
#include "audio/vq_sound.h"
#include "core/EngineFlags.h"
#include "core/vq_api.h"
#include "graphics/GraphicsService.h"
#include "ui/ScreenManager.h"
#include "ui/UIGameHooks.h"
#include "ui/UIMetrics.h"
#include "ui/components/UICompEmitter.h"
#include "ui/components/UICompMarker.h"
#include "ui/components/UICompShaderFilter.h"
#include "ui/components/UICompSoundSource.h"
#include "ui/components/UIValue.h"

namespace {

// Runs each component on a recording renderer and checks pool sizes, drawn values, logs and
// written properties. SetUp replaces the game's model and blur hooks with fakes that store what
// reaches them in static members, and TearDown takes the hooks away again. Most tests set
// properties through Lua, then call Update, Draw or the enter and leave step by hand, because the
// order matters: a shader filter, for example, gets its render target on entering a screen.
// SoundSourceTest builds on the same fixture and swaps the service table for one whose audio slots
// write a call list.
class EffectComponentsTest : public UIFXTest {
protected:
    void SetUp() override {
        UIFXTest::SetUp();
        // One particle per burst with an age of 9 seconds: no test here simulates that long, so
        // live_count simply counts the bursts.
        WriteText("fxs/one.lua", "PartBurstParm('num_parts', 1) PartBurstParm('age_to_die', 9, 9)");
        // Static members outlive a single test, so the records of the one before have to be
        // dropped.
        models_.clear();
        blurs_.clear();
        vq_ui_game_hooks_t* hooks = VQI_GetUIGameHooks();
        hooks->ModelGet = [](const char* name) -> void* {
            models_.push_back(name);
            // The handle is the address of the recorded name, which is how ModelName gets it back.
            // It holds only until the next push_back, which may move the strings.
            return (void*)models_.back().c_str();
        };
        hooks->ModelRelease = [](void*) { ++released_; };
        hooks->ModelName = [](void* model) { return (const char*)model; };
        // An extent of 0 makes the model component fall back to its own default size.
        hooks->ModelExtent = [](void*, float* w, float* h) { *w = *h = 0; };
        // The view is the model handle itself, enough for the component to hold something that is
        // not null.
        hooks->ModelViewCreate = [](void* model, const char*) { return model; };
        hooks->ModelViewDraw = [](void*, const vq_ui_model_draw_t* d) { last_draw_ = *d; };
        hooks->DrawBlurred = [](vq_bitmap_t* source, const vq_ui_blur_t* blur) {
            blurs_.push_back(*blur);
            blur_source_ = source;
        };
        released_ = 0;
    }
    void TearDown() override {
        VQI_SetUIGameHooks(nullptr);
        UIFXTest::TearDown();
    }

    // Static because the hooks are plain function pointers: their lambdas capture nothing and
    // cannot reach a fixture object.
    static std::vector<std::string> models_;
    static std::vector<vq_ui_blur_t> blurs_;
    static vq_bitmap_t* blur_source_;
    static vq_ui_model_draw_t last_draw_;
    static int released_;
};

std::vector<std::string> EffectComponentsTest::models_;
std::vector<vq_ui_blur_t> EffectComponentsTest::blurs_;
vq_bitmap_t* EffectComponentsTest::blur_source_;
vq_ui_model_draw_t EffectComponentsTest::last_draw_;
int EffectComponentsTest::released_;

TEST_F(EffectComponentsTest, EmitterEmitsOncePerUpdateAndKeepsTheRest) {
    auto* e = MakeWidget<UICompEmitter>("Emitter", "E");
    ASSERT_TRUE(Set(e, "SetProperty('emitter.fx', 'fxs/one.lua') SetProperty('emitter.time_interval', 0.25)"));
    ASSERT_NE(e->effect, nullptr);
    e->Update(0.6f);
    EXPECT_EQ(e->pool.live_count, 1);
    // The clock keeps 0.6 - 0.25 = 0.35, enough for another burst, but an update emits just one.
    // The next 0.1 makes 0.45, which emits again and leaves 0.2.
    EXPECT_NEAR(e->interval_clock, 0.35f, 1e-5);
    e->Update(0.1f);
    EXPECT_EQ(e->pool.live_count, 2);
    // An inactive emitter emits only while "emitting" is set.
    e->active = false;
    e->Update(0.3f);
    // The 0.3 seconds alone exceed the interval, so only the inactive state can hold the burst
    // back.
    EXPECT_EQ(e->pool.live_count, 2);
    ASSERT_TRUE(Set(e, "SetProperty('emitter.emitting', true)"));
    e->Update(0.3f);
    EXPECT_EQ(e->pool.live_count, 3);
}

TEST_F(EffectComponentsTest, ContinuousEffectsGrowThePoolToTheirNeed) {
    WriteText("fxs/ten.lua", "PartBurstParm('num_parts', 10) PartBurstParm('age_to_die', 1, 1)");
    auto* e = MakeWidget<UICompEmitter>("Emitter", "E");
    // Cleared after the widget is made, so the count below sees only messages from the property
    // calls.
    ClearLog();
    // The interval goes in before the effect, so the pool is sized with 0.01 once the effect
    // arrives.
    ASSERT_TRUE(Set(e, "SetProperty('emitter.time_interval', 0.01) SetProperty('emitter.fx', 'fxs/ten.lua')"));
    // 11 + 11 x trunc(1 / 0.01) = 1111 particles.
    EXPECT_EQ(e->pool.capacity, 1111);
    EXPECT_EQ(CountLog("Rescaling Emitter 'E' Particle pool 128 -> 1111"), 1);
    // By the same sum an interval of 1 needs only 11 + 11 = 22 particles.
    ASSERT_TRUE(Set(e, "SetProperty('emitter.time_interval', 1)"));
    EXPECT_EQ(e->pool.capacity, 1111) << "a pool is never made smaller";
    ASSERT_TRUE(Set(e, "SetProperty('emitter.emitting', 1)"));
    const std::string block = Write(e);
    for (const char* line :
         {"SetProperty (\"emitter.fx\", \"fxs/ten.lua\");\n", "SetProperty (\"emitter.time_interval\", \"1\");\n",
          "SetProperty (\"emitter.emitting\", 1);\n"})
        EXPECT_NE(block.find(line), std::string::npos) << line << " in " << block;
    EXPECT_EQ(block.find("initial_simulation_time"), std::string::npos) << "the template's value is not written";
}

TEST_F(EffectComponentsTest, InitialSimulationRunsWholeSteps) {
    auto* e = MakeWidget<UICompEmitter>("Emitter", "E");
    ASSERT_TRUE(Set(e, "SetProperty('emitter.fx', 'fxs/one.lua') SetProperty('emitter.time_interval', 0.05)"));
    // Setting this property runs the simulation at once, with no Update from the test, so the
    // effect and the interval must be set before it. The 0.12 seconds take 2.4 steps of 0.05,
    // rounded up to three, and each step fills one interval and emits one particle.
    ASSERT_TRUE(Set(e, "SetProperty('emitter.initial_simulation_time', 0.12)"));
    EXPECT_EQ(e->pool.live_count, 3) << "three updates of 0.05";
}

TEST_F(EffectComponentsTest, SpawnEmitterFXGrowsTheSmallPoolAndDropsItsParticles) {
    auto* e = MakeWidget<UICompEmitter>("Emitter", "E");
    EXPECT_EQ(e->pool.capacity, 128);
    // A particle placed by hand, without an effect, marks the old pool so its loss can be seen.
    e->pool.NewParticle(nullptr, 0, 0, 5);
    e->SpawnFX(UIFXLibrary::CacheFX("fxs/one.lua"), true, 10, 20, 0, 0);
    // A pool of 128 is too small for spawning by call and is replaced by one of 2048; the second
    // call finds 2048 and keeps both the pool and its particles.
    EXPECT_EQ(e->pool.capacity, 2048);
    EXPECT_EQ(e->pool.live_count, 1) << "the old particle is dropped, the new one spawned";
    e->SpawnFX(UIFXLibrary::CacheFX("fxs/one.lua"), true, 10, 20, 0, 0);
    EXPECT_EQ(e->pool.live_count, 2) << "a pool of 2048 is kept";
}

TEST_F(EffectComponentsTest, EmitterDrawResetsTheCameraAndCopiesNotEmitting) {
    auto* e = MakeWidget<UICompEmitter>("Emitter", "E");
    ASSERT_TRUE(Set(e, "SetProperty('emitter.cam_x', 40) SetProperty('emitter.emitting', 1)"));
    EXPECT_EQ(e->pool.camera[0], 40);
    e->Draw();
    // The camera lasts for one draw only, so whoever moves it has to set it again before the next.
    EXPECT_EQ(e->pool.camera[0], 0);
    auto* copy = static_cast<UICompEmitter*>(e->Clone("F"));
    // The source was told to emit above; the clone starts with the flag off.
    EXPECT_FALSE(copy->emitting);
    // The test owns the clone and has to delete it.
    delete copy;
    ClearLog();
    ASSERT_TRUE(Set(e, "SetProperty('emitter.nope', 1)"));
    EXPECT_EQ(CountLog("UICompEmitter::SetProperty: Unknown Property 'emitter.nope'"), 1);
}

TEST_F(EffectComponentsTest, EffectPropertyKindNamesTheLibrarysEffect) {
    void* effect = nullptr;
    // The value object works on the pointer passed in, so FromString changes `effect` directly and
    // ToString reads the name back from it.
    UIValueFX fx("emitter.fx", &effect);
    fx.FromString("fxs/one.lua");
    // The library hands out the same effect for the same path, so comparing pointers is enough.
    EXPECT_EQ(effect, UIFXLibrary::CacheFX("fxs/one.lua"));
    fx.FromString("");
    EXPECT_STREQ(fx.ToString().Get(), "fxs/one.lua") << "an empty text leaves the effect";
    void* model = nullptr;
    UIValueModel m("model.model", &model);
    m.FromString("models/crate");
    EXPECT_STREQ(m.ToString().Get(), "models/crate");
    // Unlike the effect kind above, an empty text here clears the pointer and releases the model
    // once.
    m.FromString("");
    EXPECT_EQ(model, nullptr);
    EXPECT_EQ(released_, 1);
}

TEST_F(EffectComponentsTest, LightSizeAndTheFirstEightLightsOfTheSet) {
    auto* light = MakeWidget<UICompLight>("Light", "L0");
    light->SetSize(0, 50);
    EXPECT_FLOAT_EQ(light->radius, 25);
    // Together with L0 this makes nine lights. Radii 1 to 8 tell them apart, so a 7 in the last
    // slot shows that the order of the set is kept and L8 is the one left out.
    for (int i = 1; i < 9; ++i) MakeWidget<UICompLight>("Light", ("L" + std::to_string(i)).c_str())->radius = (float)i;
    auto* model = MakeWidget<UICompModel>("Model", "M");
    ASSERT_TRUE(Set(model, "SetProperty('model.model', 'models/crate')"));
    model->OnScreenEnterLeave(UI_SCREEN_ENTER);
    ASSERT_NE(model->view, nullptr);
    model->Draw();
    EXPECT_EQ(last_draw_.light_count, 8);
    EXPECT_FLOAT_EQ(last_draw_.lights[7].radius, 7) << "the ninth light is left out";
    // The fake extent of 0 by 0 is what brings up this default.
    EXPECT_FLOAT_EQ(model->width, 16) << "a model without extent is 16 wide";
    ClearLog();
    // An unknown property is logged but does not make the script fail, so Set still returns true.
    ASSERT_TRUE(Set(model, "SetProperty('model.animation', 'walk')"));
    EXPECT_EQ(CountLog("UICompModel::SetProperty: Unknown Property 'model.animation' for UIComp 'M'"), 1);
    EXPECT_NE(Write(light).find("SetProperty (\"light.radius\", 25);"), std::string::npos);
}

TEST_F(EffectComponentsTest, BlurOfTwoHundredByHundredUsesAHalfSizeTarget) {
    auto* f = MakeWidget<UICompShaderFilter>("ShaderFilter", "F");
    ASSERT_TRUE(Set(f,
                    "SetProperty('shaderfilter.covers_screen', false) SetProperty('shaderfilter.rectangle_width', "
                    "200) SetProperty('shaderfilter.rectangle_height', 100)"));
    // Entering the screen creates the render target; drawing comes after it.
    f->OnScreenEnterLeave(UI_SCREEN_ENTER);
    ASSERT_NE(f->render_target, nullptr);
    f->Draw();
    ASSERT_EQ(blurs_.size(), 1u);
    EXPECT_EQ(blur_source_, f->render_target);
    // The target is half the rectangle each way, 100 by 50 for 200 by 100, and the scale of 2
    // passed to the blur makes up for it.
    EXPECT_EQ(f->render_target->width, 100);
    EXPECT_EQ(f->render_target->height, 50);
    EXPECT_EQ(blurs_[0].passes, 3);
    EXPECT_NEAR(blurs_[0].spread, 1.3f, 1e-6);
    EXPECT_FLOAT_EQ(blurs_[0].scale, 2);
    vq_color_t c = VQ_Graphics_GetColor();
    // The darker colour is still set after Draw, so later drawing has to set its own.
    EXPECT_NEAR(c.r, 0.8f, 1e-6) << "the blur darkens the colour";
    // Nearly transparent: nothing drawn, the state reset.
    f->alpha = 0.005f;
    f->Draw();
    // The count stays at 1 from the first draw, which shows that the hook was not called again.
    EXPECT_EQ(blurs_.size(), 1u);
    EXPECT_FLOAT_EQ(VQ_Graphics_GetColor().r, 1);
    f->OnScreenEnterLeave(UI_SCREEN_LEAVE);
    // Leaving drops the target, so a filter has to enter again before its next draw.
    EXPECT_EQ(f->render_target, nullptr);
}

TEST_F(EffectComponentsTest, AntialiasDrawsTheWholeCopyUnderItsOwnTransform) {
    // Static so that the lambda, which can capture nothing, may write to it.
    static float drawn[5];
    VQI_GetUIGameHooks()->DrawAntialiased = [](vq_bitmap_t*, float x, float y, float w, float h, float scale) {
        drawn[0] = x, drawn[1] = y, drawn[2] = w, drawn[3] = h, drawn[4] = scale;
    };
    auto* f = MakeWidget<UICompShaderFilter>("ShaderFilter", "F");
    ASSERT_TRUE(Set(f,
                    "SetProperty('shaderfilter.filter_type', 'ANTIALIAS') "
                    "SetProperty('shaderfilter.covers_screen', false)"));
    EXPECT_FALSE(f->IsSupported()) << "the screen draws it without pushing its transform";
    f->OnScreenEnterLeave(UI_SCREEN_ENTER);
    // A width of 0 is an expected result, so the values start at -1 to tell a real 0 from a hook
    // that was not called.
    for (float& v : drawn) v = -1;
    f->Draw();
    // Unlike the blur, this filter copies at full size, with no halving.
    EXPECT_EQ(f->render_target->width, UIWidget_ToInt(f->width));
    EXPECT_FLOAT_EQ(drawn[2], 0) << "a rectangle is placed, not stretched";
    // The inverse scale undoes the component's own: at a dynamic scale of 2 the copy would be
    // drawn at 0.5.
    EXPECT_FLOAT_EQ(drawn[4], 1 / f->dynamic_scale);
    EXPECT_TRUE(Write(f).find("SetProperty (\"shaderfilter.filter_type\", \"ANTIALIAS\");") != std::string::npos);
    f->OnScreenEnterLeave(UI_SCREEN_LEAVE);
}

TEST_F(EffectComponentsTest, CoveringFilterTakesTheScreenSize) {
    UIMetrics m = VQI_GetUIMetrics();
    m.screen_width = 1024, m.screen_height = 768;
    // The screen size is changed before the filter is made and laid out, because the layout takes
    // the size from these metrics.
    VQI_SetUIMetrics(m);
    auto* f = MakeWidget<UICompShaderFilter>("ShaderFilter", "F");
    f->RefreshLayout();
    // The checks below divide by this scale.
    ASSERT_GT(f->dynamic_scale, 0);
    EXPECT_FLOAT_EQ(f->width, 1024);
    EXPECT_FLOAT_EQ(f->height, 768);
    // width is in screen pixels and rectangle_width in unscaled units: at a scale of 2 the
    // rectangle would be 512 by 384.
    EXPECT_FLOAT_EQ(f->rectangle_width, 1024 / f->dynamic_scale);
    EXPECT_FLOAT_EQ(f->rectangle_height, 768 / f->dynamic_scale);
    ClearLog();
    ASSERT_TRUE(Set(f, "SetProperty('shaderfilter.nope', 1)"));
    EXPECT_EQ(CountLog("UICompShaderFilter::SetProperty Unknown UI property 'shaderfilter.nope' for component 'F'"), 1);
}

TEST_F(EffectComponentsTest, MarkersPopOnlyWhatMarkersPushedAndTheSetEndPopsTheRest) {
    auto* open = MakeWidget<UICompMarker>("Marker", "Open");
    ASSERT_TRUE(
        Set(open, "SetProperty('marker.enables_scissor_rectangle', 1) SetProperty('marker.push_transform', 1)"));
    auto* close = MakeWidget<UICompMarker>("Marker", "Close");
    ASSERT_TRUE(Set(close,
                    "SetProperty('marker.enables_scissor_rectangle', 1) "
                    "SetProperty('marker.disables_scissor_rectangle', 1)"));
    // The script turned enabling on first and disabling second, and the later flag clears the
    // earlier one.
    EXPECT_FALSE(close->enables_scissor) << "the two scissor flags exclude each other";
    const float* before = VQ_Graphics_GetWorldTransform();
    float saved[16];
    // The pointer leads to the renderer's transform, which the drawing below may change, so the
    // sixteen values are copied out first.
    for (int i = 0; i < 16; ++i) saved[i] = before[i];
    UIWidget_BeginMarkedDrawing();
    // A quarter turn makes the pushed transform differ from the one before, so a push left behind
    // would show in the comparison.
    open->transform_angle[2] = 1.5707964f;
    open->Draw();
    close->Draw();
    close->Draw();  // a second pop finds nothing of the markers' left
    // `close` ends only the scissor rectangle. The transform pushed by `open` is still there and
    // is popped here.
    UIWidget_EndMarkedDrawing();
    const float* after = VQ_Graphics_GetWorldTransform();
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(after[i], saved[i]) << "element " << i;
    float turn[16];
    open->GetMarkerTransform(turn);
    // A quarter turn about z has cosine 0 and sine 1, the first two elements.
    EXPECT_NEAR(turn[0], 0, 1e-6);
    EXPECT_NEAR(turn[1], 1, 1e-6);
}

}  // namespace

namespace {

// The audio slots the sound source calls, recording what reaches them.
struct AudioCalls {
    // Each call becomes one line of text, so a single comparison checks the calls, their values
    // and their order.
    std::vector<std::string> calls;
};
AudioCalls g_audio;

class SoundSourceTest : public EffectComponentsTest {
protected:
    void SetUp() override {
        EffectComponentsTest::SetUp();
        g_audio.calls.clear();
        audio_.PlaySound = [](vq_sound_t*, float volume, float, float) {
            g_audio.calls.push_back("play " + std::to_string(volume));
            // A made-up channel number; seeing 7 in the later calls shows that the component kept
            // what PlaySound returned.
            return (int32_t)7;
        };
        audio_.SlideChannelVolume = [](int32_t channel, float volume, float seconds) {
            // std::to_string writes a float with six decimals, which is why the expected texts
            // read 0.800000 and not 0.8.
            g_audio.calls.push_back("slide " + std::to_string(channel) + " " + std::to_string(volume) + " " +
                                    std::to_string(seconds));
        };
        audio_.SetChannelLooping = [](int32_t channel, bool looping) {
            // The flag becomes a number in the text, 1 for looping.
            g_audio.calls.push_back("loop " + std::to_string(channel) + " " + std::to_string(looping));
        };
        audio_.StopChannelWithFade = [](int32_t channel, float seconds) {
            g_audio.calls.push_back("stop " + std::to_string(channel) + " " + std::to_string(seconds));
        };
        api_.audio = &audio_;
        // The whole table is swapped, not patched: apart from the four audio slots above,
        // everything in it is null, so a test that needs another service has to fill it in.
        previous_ = vq;
        vq = &api_;
        AudioManager::ResetForTests();
        // At full sound volume the source's own volume reaches the slots unscaled.
        AudioManager::SetSoundVolume(1);
    }
    void TearDown() override {
        // api_ and audio_ end with the fixture, so vq must stop pointing at them before the test
        // is over.
        vq = previous_;
        AudioManager::ResetForTests();
        EffectComponentsTest::TearDown();
    }
    vq_audio_api_t audio_ = {};
    vq_api_t api_ = {};
    vq_api_t* previous_ = nullptr;
    vq_sound_t sound_ = {};
};

TEST_F(SoundSourceTest, FadesInLoopsAndFadesOutOnce) {
    auto* s = MakeWidget<UICompSoundSource>("SoundSource", "S");
    // The sound is a bare member of the fixture, set directly, so no file has to be loaded.
    s->sound = &sound_;
    ASSERT_TRUE(Set(s,
                    "SetProperty('soundsource.fade_in_duration', 2) SetProperty('soundsource.fade_out_duration', "
                    "0.5) SetProperty('soundsource.volume', 0.8)"));
    s->OnActivate(nullptr);
    s->OnDeactivate(nullptr);
    s->OnDeactivate(nullptr);  // nothing left to stop
    // With a fade-in the sound starts silent and slides to 0.8 over 2 seconds. The second
    // OnDeactivate adds no line, because the first already gave up the channel.
    const std::vector<std::string> expected = {"play 0.000000", "slide 7 0.800000 2.000000", "loop 7 1",
                                               "stop 7 0.500000"};
    EXPECT_EQ(g_audio.calls, expected);
    g_audio.calls.clear();
    // A fade-in of 0 takes the other path, where the first call already carries the full volume.
    ASSERT_TRUE(Set(s, "SetProperty('soundsource.fade_in_duration', 0)"));
    s->OnActivate(nullptr);
    ASSERT_FALSE(g_audio.calls.empty());
    EXPECT_EQ(g_audio.calls[0], "play 0.800000") << "without a fade-in it starts at the volume";
    auto* copy = static_cast<UICompSoundSource*>(s->Clone("T"));
    EXPECT_EQ(copy->sound, nullptr) << "a clone has no sound until one is set";
    EXPECT_FLOAT_EQ(copy->fade_out_duration, 0.5f);
    delete copy;
    // The component must let go of the fixture's sound before it is destroyed, or it could try to
    // give back one that the cache did not hand out.
    s->sound = nullptr;  // not the sound cache's
    ClearLog();
    ASSERT_TRUE(Set(s, "v = GetProperty('soundsource.volume')"));
    lua_getglobal(L, "v");
    EXPECT_TRUE(lua_isnil(L, -1)) << "the descriptors push nothing";
    lua_pop(L, 1);
    ASSERT_TRUE(Set(s, "SetProperty('soundsource.what', 1)"));
    EXPECT_EQ(CountLog("UICompSoundSource::SetProperty Unknown UI property 'soundsource.what' for component 'S'"), 1);
}

}  // namespace
