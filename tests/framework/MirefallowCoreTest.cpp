/*
 * Runs the core's start-up, settings, quality levels, asset loading, screen requests and shutdown,
 * often with recorders standing in for listeners, the game and the screens. The recorders append
 * one string per call to g_calls or g_screenCalls, and tests compare the whole list, so order,
 * repeats and omissions show. Start-up steps go through OnLoader, which joins its thread before
 * returning, so the lists need no lock. SetUp resets global state and installs the hooks; tests
 * that start the game several times also call ResetWorld in between, since a second InitGame on a
 * started core does nothing.
 */
#include <gtest/gtest.h>
#include <lua5.1/lua.hpp>

#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "../script/LuaTestSupport.h"
#include "FrameworkTestSupport.h"
#include "actors/ActorAI.h"
#include "actors/ActorRenderer.h"
#include "actors/ActorType.h"
#include "core/EngineFlags.h"
#include "core/vq_api.h"
#include "filesystem/FileSystemService.h"
#include "framework/CindervaleMirefallowListener.h"
#include "framework/FeatureManager.h"
#include "framework/FrameworkScreens.h"
#include "framework/GameManager.h"
#include "framework/MF_Console.h"
#include "actors/PhysicsMaterial.h"
#include "data/DataManager.h"
#include "framework/MirefallowCore.h"
#include "framework/MirefallowTaskQueue.h"
#include "core/ProgramDescription.h"
#include "render/RenderSettings.h"
#include "render/stage/StageWorldRendering.h"
#include "script/LuaManager.h"
#include "ui/Screen.h"
#include "stage/KeyValueStore.h"
#include "stage/ParticleSystem.h"
#include "stage/Stage.h"
#include "stage/StageDraw.h"
#include "stage/StageObjectPools.h"
#include "stage/WorldServices.h"
#include "ui/ScreenManager.h"

namespace {

using luatest::LogContains;
using luatest::LogMark;

std::vector<std::string> g_calls;

void Call(const std::string& call) { g_calls.push_back(call); }

// Each hook records its name and, in several cases, some engine state it can already see, such as
// the stage's size or the AI types. A matching string thus proves that the earlier start-up step
// had run before the hook was called. Tests hand instances to the core with new and do not delete
// them.
class RecordingListener : public MirefallowListener {
public:
    explicit RecordingListener(const char* name) : name_(name) {}
    const char* GetName() override { return name_.c_str(); }
    void RegisterScriptFunctions() override { Call(name_ + ".RegisterScriptFunctions"); }
    void RegisterActorActions() override {
        // Asking for "null" would append it again (id 0 is never an answer), so it is counted.
        std::string ids = std::to_string(GetNumberOfActorActions()) + ":";
        for (const char* action : kActions) {
            if (strcmp(action, "null") != 0) ids += std::to_string(GetActorActionId(action)) + ",";
        }
        Call(name_ + ".RegisterActorActions " + ids);
    }
    void RegisterActorRenderers() override {
        Call(name_ + ".RegisterActorRenderers " + std::string(ActorRenderer::Find("ModelWater") ? "water" : "-"));
    }
    void RegisterActorAIs() override {
        std::string names;
        for (int i = 0; i < ActorAI::GetCount(); ++i) names += ActorAI::GetAt(i)->name.Get() + std::string(",");
        Call(name_ + ".RegisterActorAIs " + names);
    }
    void InitGame() override {
        // Reads the stage without a null check: the core has to have made it before it calls the
        // listeners' InitGame.
        Stage* stage = MirefallowCore::GetStage();
        Call(name_ + ".InitGame " + std::to_string(stage->width) + "x" + std::to_string(stage->height) + "x" +
             std::to_string(stage->cell_size));
    }
    void LoadAssets() override { Call(name_ + ".LoadAssets"); }
    // In id order: with these five registered and nothing else, the recorded text is "5:" for the
    // count and then "1,2,3,4," for fire to self_destruct, null being left out.
    static constexpr const char* kActions[5] = {"null", "fire", "reload", "use", "self_destruct"};

private:
    std::string name_;
};

int g_shutdownAfter = -1;  // checkpoint queries answered "no" before the request; -1 never
int g_queries = 0;
// The count goes up after the comparison: with g_shutdownAfter at 2, queries 0 and 1 answer no,
// the third answers yes and g_queries ends at 3. At -1 the first condition fails and nothing is
// counted.
bool CountingShutdownQuery() { return g_shutdownAfter >= 0 && g_queries++ >= g_shutdownAfter; }

class FakeStageGame : public GameImplementation {
public:
    const char* GetName() override { return "Stage"; }
    void Load() override { Call("Stage.Load"); }
    void InitLevel(const char* name) override { Call(std::string("Stage.InitLevel ") + (name ? name : "")); }
};

std::vector<std::string> g_screenCalls;

// Start-up runs on the "Loader" thread, as in the game (the stage leaves its render targets to the
// first frame there).
void OnLoader(void (*step)()) {
    std::thread loader(step);
    loader.join();
}

class MirefallowCoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        fwtest::StartFresh();
        fwtest::StartManagers("");
        ResetWorld();
        g_calls.clear();
        g_screenCalls.clear();
        g_shutdownAfter = -1;
        g_queries = 0;
        // The resets come before the hooks and the fake game, so that they clear what an earlier
        // test left and not what this one installs.
        FrameworkScreens::ResetForTests();
        FrameworkScreens::SetCallHook([](const char* line) { g_screenCalls.push_back(line); });
        GameManager::ResetForTests();
        GameManager::RegisterGameImplementation(&stage_game_);
        luatest::WriteMemFile("mem://core/autoexec.nut", "print(\"autoexec ok\");\n");
        MirefallowCore::SetAutoexecPathForTests("mem://core/autoexec.nut");
    }
    void TearDown() override {
        // Runs after every test, including those that never started the game or shut it down
        // themselves, so ShutdownGame has to accept both.
        MirefallowCore::ShutdownGame();
        ResetWorld();
        GameManager::ResetForTests();
        FrameworkScreens::ResetForTests();
        VQI_SetFeatureText(VQ_FEATURES_PROGRAM, nullptr);
        fwtest::Finish();
    }
    // Brings the core, stage, pools and actor registries back to the state before start-up. Tests
    // that loop call it first in each pass and then add their listener anew, expecting its calls
    // once, so listeners from the pass before must be gone as well.
    static void ResetWorld() {
        MirefallowCore::ResetForTests();
        MirefallowTaskQueue::SetSleepForTests(nullptr);
        Stage::Destroy();
        StageObjectPools::Free();
        ActorAI::DeleteAll();
        ActorRenderer::DeleteAll();
        ActorPropRenderer::DeleteAll();
        ClearActorActions();
        EngineSettings::Reset();
    }
    void ProductFeatures(const char* features) {
        fwtest::SetFeatures(features);
        FeatureManager::Init();
    }
    static bool Bool(const char* name) { return EngineSettings::GetBool(name); }

    // GameManager holds a pointer to this member, which is why TearDown resets the manager before
    // the fixture goes away.
    FakeStageGame stage_game_;
};

TEST_F(MirefallowCoreTest, EightyThreeSettingsInOrderWithTheirTypesAndDefaults) {
    // b: off, B: on, D: developer mode, i/f: integer/float with the default after '='.
    const char* expected =
        "show_fps:D show_low_performance_warning:b floor_texture_size_divisor:i=1 floor_texture_max_size:i=0 "
        "draw_enhancements_in_game_screen:B tilted_camera_angle:B enable_ghost:b draw_pixelated:b draw_notifications:B "
        "friendly_fire:b extra_blood_and_gore:b no_blood:b slow_time:b dynamic_brightness:b damage_blinks:B paused:b "
        "rendering_enabled:B free_camera_mode:b draw_ui:B draw_bloom_filter:B high_quality_bloom:B "
        "mobile_30fps_mode:b antialias_fxaa:B antialias_supersampling_2x:b draw_film_grain:B hard_film_grain:b "
        "twisted_bones:b draw_reflections:B high_quality_reflections:B blurred_reflections:B draw_glow_pass:B "
        "draw_shadows:B draw_specular_highlights:B draw_editor_lines_etc:B update_pathfinding_connections:B "
        "sort_transparent_actors:B draw_ground_grid:B draw_actors:B draw_static_actors:B draw_dynamic_actors:B "
        "draw_particles:B spawn_particles:B draw_decals:B draw_background_actors:B draw_skeletons:b "
        "draw_transparent_actors:B draw_colliders:b draw_pathfinding_connections:b draw_aabbs:b "
        "draw_stage_object_bounds:b render_in_full_resolution:B use_bitmap_batchers:B low_mission_medal_limits:b "
        "draw_game_ui_credits:B draw_game_ui_clock:B draw_game_ui_inventory:B draw_game_ui_energy_indicator:B "
        "draw_game_ui_enemy_health_bars:B draw_game_ui_damage_floaters:b draw_game_ui_player_base_plate:B "
        "game_ui_instant_death_screen:b draw_subtitles_on_ui_emitter:b use_model_batchers:B "
        "use_model_instance_batchers:b use_combined_model_atlases:B draw_combined_model_atlases:B "
        "only_include_indestructibles_in_model_atlas:b leave_actor_decals:B play_sounds:B draw_props:B "
        "enabled_update:B enabled_collisions:B enabled_ai:B enabled_skinning:B gpu_skinning:B enabled_lighting:B "
        "max_lights_per_dynamic_actor:i=4 camera_view_distance_multiplier:f=1 particles_collide_against_actors:B "
        "draw_actor_huds:B draw_scriptable_surfaces:B ui_blurs_for_low_perf:b reduce_amount_of_clutter_actors:b";
    // Both modes are tried because the first setting, show_fps, takes its default from developer
    // mode; the rest of the list must come out the same in both.
    for (bool developer : {false, true}) {
        VQI_SetDeveloperMode(developer);
        EngineSettings::Reset();
        KeyValueStore* store = EngineSettings::Get();
        std::string actual;
        for (int i = 0; i < store->GetCount(); ++i) {
            KeyValue* value = store->GetAt(i);
            std::string kind;
            // FindBoolean doubles as the type test, giving null for the numbers. The first setting
            // prints "?" unless it equals the mode, so a fixed default fails in one of the passes.
            // Floats are cut to whole numbers: 1.0 prints as "f=1", and -1 would mean that the
            // value was not found.
            if (KeyValueBoolean* b = store->FindBoolean(value->GetName().Get())) {
                kind = i == 0 ? (b->value == developer ? "D" : "?") : (b->value ? "B" : "b");
            } else if (value->GetType() == KEY_VALUE_INTEGER) {
                kind = "i=" + std::string(value->ToString().Get());
            } else {
                kind = "f=" + std::to_string((int)store->GetFloat(value->GetName().Get(), -1));
            }
            actual += (i ? " " : "") + std::string(value->GetName().Get()) + ":" + kind;
        }
        EXPECT_EQ(store->GetCount(), 83);
        EXPECT_EQ(actual, expected) << "developer " << developer;
    }
    VQI_SetDeveloperMode(false);
}

TEST_F(MirefallowCoreTest, StartUpAdjustmentsAndViewDistance) {
    struct Case {
        const char* features;
        float distance;
    };
    const Case cases[] = {{"", 0.7f},
                          {"CAMERA_VIEW_DISTANCE_070", 0.7f},
                          {"CAMERA_VIEW_DISTANCE_080", 0.8f},
                          {"CAMERA_VIEW_DISTANCE_090", 0.9f},
                          {"CAMERA_VIEW_DISTANCE_080 CAMERA_VIEW_DISTANCE_090", 0.9f}};
    for (const Case& c : cases) {
        ProductFeatures(c.features);
        MirefallowCore::RegisterEngineSettings();
        EXPECT_FLOAT_EQ(EngineSettings::GetFloat("camera_view_distance_multiplier"), c.distance) << c.features;
        // These six are on in the table of defaults, so reading them as off shows that
        // RegisterEngineSettings adjusted them after filling the table. ui_blurs_for_low_perf goes
        // the other way, from off to on.
        for (const char* off : {"draw_film_grain", "draw_bloom_filter", "antialias_fxaa", "draw_reflections",
                                "blurred_reflections", "particles_collide_against_actors"})
            EXPECT_FALSE(Bool(off)) << off;
        EXPECT_TRUE(Bool("ui_blurs_for_low_perf"));
        EXPECT_TRUE(Bool("draw_enhancements_in_game_screen"));
    }
}

// A fingerprint of the level the table gives: HIGH, MEDIUM, LOW or "-" (as registered).
std::string LevelOfSettings() {
    // Bloom tells the two cases with divisor 1 apart: start-up switches it off and HIGH switches
    // it on again. MEDIUM and LOW share divisor 2 and differ in the size cap, 0 against 2048. A
    // mix that fits no level gives "?", which no expected value matches.
    int divisor = EngineSettings::GetInt("floor_texture_size_divisor");
    int maxSize = EngineSettings::GetInt("floor_texture_max_size");
    if (divisor == 1 && EngineSettings::GetBool("draw_bloom_filter") && EngineSettings::GetBool("draw_reflections"))
        return "HIGH";
    if (divisor == 2 && maxSize == 0 && EngineSettings::GetBool("render_in_full_resolution")) return "MEDIUM";
    if (divisor == 2 && maxSize == 2048 && !EngineSettings::GetBool("draw_shadows")) return "LOW";
    if (divisor == 1 && !EngineSettings::GetBool("draw_bloom_filter")) return "-";
    return "?";
}

TEST_F(MirefallowCoreTest, DeviceModelsTable) {
    struct Case {
        const char* model;
        const char* level;
    };
    // The level follows from the number in the model name: iPad8,1 counts as 81 and is HIGH,
    // iPad4,1 as 41 and is MEDIUM, iPad2,1 as 21 and is LOW. iPad8 has no second part, counts as 0
    // and falls to LOW. A name outside the known families leaves the registered values alone.
    const Case cases[] = {{"iPad8,1", "HIGH"},
                          {"iPad7,5", "HIGH"},
                          {"iPhone12,3", "HIGH"},
                          {"iPad4,1", "MEDIUM"},
                          {"iPhone7,1", "MEDIUM"},
                          {"iPod5,1", "MEDIUM"},
                          {"iPad2,1", "LOW"},
                          {"iPad8", "LOW"},
                          {"iPad,", "LOW"},
                          {"iPhone99999999999,1", "HIGH"},
                          {"AppleTV5,3", "MEDIUM"},
                          {"x86_64", "-"},
                          {nullptr, "-"}};
    for (const Case& c : cases) {
        fwtest::SetExtension("PlatformInfo", "DeviceModel", c.model);
        MirefallowCore::RegisterEngineSettings();
        EXPECT_EQ(LevelOfSettings(), c.level) << (c.model ? c.model : "(none)");
        // SetQualityLevel("HIGH") turns film grain on, yet it reads off here even for HIGH models,
        // so start-up has to switch it off after applying the level.
        EXPECT_FALSE(Bool("draw_film_grain"));
    }
    // The digits on both sides of the comma are joined: 12 and 3 give 123. Without a comma the
    // result is 0, and a number too large for an int stops at 2147483647 instead of wrapping to a
    // negative one.
    EXPECT_EQ(MirefallowCore::ModelNumber("iPad8,1"), 81);
    EXPECT_EQ(MirefallowCore::ModelNumber("iPhone12,3"), 123);
    EXPECT_EQ(MirefallowCore::ModelNumber("iPad8"), 0);
    EXPECT_EQ(MirefallowCore::ModelNumber("iPhone99999999999,1"), 2147483647);
    EXPECT_EQ(MirefallowCore::QualityLevelOfModel("x86_64"), -1);
}

TEST_F(MirefallowCoreTest, MobileEndsInThirtyFramesWithoutReflectionsAtEveryLevel) {
    VQI_SetFeatureText(VQ_FEATURES_PROGRAM, "MOBILE");
    for (const char* model : {"iPad8,1", "iPad4,1", "iPad2,1", "x86_64"}) {
        fwtest::SetExtension("PlatformInfo", "DeviceModel", model);
        MirefallowCore::RegisterEngineSettings();
        // x86_64 has level -1, so its frame rate setting stays off. The other three checks hold
        // for it too, which shows that those mobile adjustments do not depend on a known model.
        bool listed = MirefallowCore::QualityLevelOfModel(model) >= 0;
        EXPECT_EQ(Bool("mobile_30fps_mode"), listed) << model;
        EXPECT_FALSE(Bool("draw_reflections")) << model;
        EXPECT_FALSE(Bool("draw_enhancements_in_game_screen")) << model;
        EXPECT_TRUE(Bool("reduce_amount_of_clutter_actors")) << model;
    }
}

TEST_F(MirefallowCoreTest, QualityLevelsTable) {
    struct Case {
        const char* name;
        int detail;
        bool hq, std;
    };
    // hq covers the settings that HIGH alone turns on, std those that MEDIUM keeps as well. detail
    // is the particle detail level, whose number rises as quality falls: 0, 1, 2. VERY_LOW gives
    // the same values as LOW for everything checked here.
    const Case cases[] = {
        {"HIGH", 0, true, true}, {"MEDIUM", 1, false, true}, {"LOW", 2, false, false}, {"VERY_LOW", 2, false, false}};
    for (const Case& c : cases) {
        MirefallowCore::RegisterEngineSettings();
        // Values that no level leaves in place: 7 is not among the expected details, and decals
        // are on at all four levels. If SetQualityLevel skipped either, the old value would show.
        ParticleEffectLibrary::SetDetailLevel(7);
        EngineSettings::SetBool("draw_decals", false);
        MirefallowCore::SetQualityLevel(c.name);
        EXPECT_EQ(ParticleEffectLibrary::GetDetailLevel(), c.detail) << c.name;
        for (const char* name : {"antialias_fxaa", "draw_reflections", "high_quality_reflections",
                                 "blurred_reflections", "draw_film_grain"})
            EXPECT_EQ(Bool(name), c.hq) << c.name << " " << name;
        for (const char* name :
             {"draw_bloom_filter", "draw_shadows", "leave_actor_decals", "render_in_full_resolution"})
            EXPECT_EQ(Bool(name), c.std) << c.name << " " << name;
        EXPECT_TRUE(Bool("draw_decals"));
        EXPECT_TRUE(Bool("draw_specular_highlights"));
    }
    MirefallowCore::RegisterEngineSettings();
    ParticleEffectLibrary::SetDetailLevel(7);
    // The whole store is compared as text, so a change to any setting shows. "high" is among the
    // names because matching is case-sensitive; empty and null names are ignored in the same way.
    std::string before = EngineSettings::Get()->WriteToString().Get();
    for (const char* other : {"ULTRA", "high", "", (const char*)nullptr}) MirefallowCore::SetQualityLevel(other);
    EXPECT_EQ(EngineSettings::Get()->WriteToString().Get(), before);
    EXPECT_EQ(ParticleEffectLibrary::GetDetailLevel(), 7);
}

TEST_F(MirefallowCoreTest, ListenersByName) {
    // The first listener added becomes active without being asked for, and adding a second does
    // not displace it. g_mirefallow_listener has to follow the switch too, as it is a second way
    // to the same pointer.
    RecordingListener* first = new RecordingListener("Cindervale");
    RecordingListener* second = new RecordingListener("Other");
    MirefallowCore::AddListener(first);
    MirefallowCore::AddListener(second);
    EXPECT_EQ(MirefallowCore::GetActiveListener(), first);
    EXPECT_EQ(g_mirefallow_listener, first);
    LogMark();
    MirefallowCore::SetActiveListener("X");
    EXPECT_TRUE(LogContains("Unknown listener 'X'."));
    EXPECT_EQ(MirefallowCore::GetActiveListener(), first);
    MirefallowCore::SetActiveListener(nullptr);
    EXPECT_EQ(MirefallowCore::GetActiveListener(), first);
    MirefallowCore::SetActiveListener("Other");
    EXPECT_EQ(MirefallowCore::GetActiveListener(), second);
    EXPECT_EQ(g_mirefallow_listener, second);
}

TEST_F(MirefallowCoreTest, InitGameRunsItsStepsInOrder) {
    MirefallowCore::AddListener(new RecordingListener("A"));
    MirefallowCore::AddListener(new RecordingListener("B"));
    LogMark();
    OnLoader(MirefallowCore::InitGame);
    // Both listeners get their script functions and InitGame, but only the active one, A,
    // registers actions, renderers and AIs, so B is missing from the middle. Stage.Load lies
    // before the InitGame calls, and the stage already has its 16x10x60 by then.
    std::vector<std::string> expected = {
        "A.RegisterScriptFunctions",
        "B.RegisterScriptFunctions",
        "A.RegisterActorActions 5:1,2,3,4,",
        "A.RegisterActorRenderers water",
        "A.RegisterActorAIs Null,Bullet,Obstacle,RotatingObstacle,Wall,Simple,",
        "Stage.Load",
        "A.InitGame 16x10x60",
        "B.InitGame 16x10x60",
    };
    EXPECT_EQ(g_calls, expected);
    EXPECT_TRUE(MirefallowCore::IsInitialized());
    EXPECT_EQ(GameManager::GetActiveImplementation(), &stage_game_);
    EXPECT_TRUE(LogContains("autoexec ok"));
    EXPECT_NE(MirefallowCore::GetGameVM(), nullptr);
    // A second call does nothing.
    g_calls.clear();
    OnLoader(MirefallowCore::InitGame);
    EXPECT_TRUE(g_calls.empty());
}

// The game's own start-up connects every source of world rendering's settings; the UI's values
// follow the screen manager and the drawing size the program, and nothing says a source is missing.
TEST_F(MirefallowCoreTest, InitGameConnectsEveryRenderSettingsSource) {
    // Connections left from elsewhere in the process would make the checks below pass without
    // InitGame having made them.
    RenderSettings::ResetSource();
    MirefallowCore::AddListener(new RecordingListener("A"));
    LogMark();
    OnLoader(MirefallowCore::InitGame);
    const RenderSettingsSource& source = RenderSettings::GetSource();
    const struct {
        const char* name;
        bool connected;
    } sources[] = {{"engine_setting", source.engine_setting != nullptr},
                   {"stage_time", source.stage_time != nullptr},
                   {"ui_phase", source.ui_phase != nullptr},
                   {"ui_clock", source.ui_clock != nullptr},
                   {"ui_cursor", source.ui_cursor != nullptr},
                   {"ui_size", source.ui_size != nullptr},
                   {"reset_draw_depth", source.reset_draw_depth != nullptr},
                   {"default_font", source.default_font != nullptr},
                   {"drawing_resolution", source.drawing_resolution != nullptr},
                   {"stage_ambient", source.stage_ambient != nullptr},
                   {"engine_setting_int", source.engine_setting_int != nullptr}};
    // There are 11 rows, so the struct must be exactly 11 pointers large. A source added to
    // RenderSettingsSource without a row here stops the build.
    static_assert(sizeof(sources) / sizeof(sources[0]) * sizeof(void*) == sizeof(RenderSettingsSource),
                  "every source is listed");
    for (const auto& s : sources) EXPECT_TRUE(s.connected) << s.name;

    // The screen manager's values, as a running UI holds them.
    ScreenManagerData& m = ScreenManager::Data();
    const bool was_initialised = m.initialised;
    m.initialised = true;
    m.time_fraction = 0.25f;
    m.ui_clock_ms = 65000;
    m.cursors[0].position[0] = 300.0f;
    m.cursors[0].position[1] = 200.0f;
    m.ui_width = 1000;
    m.ui_height = 600;
    // The address is only compared in this test, not read through, so any recognisable non-null
    // pointer would do. It is set back to null below so that nothing later takes it for a font.
    vq_font_t* font = reinterpret_cast<vq_font_t*>(&m);
    m.default_font = font;
    vq_program_t* program = VQI_GetCurrentProgram();
    ASSERT_NE(program, nullptr);
    program->width = 1600;
    program->height = 900;
    EXPECT_FLOAT_EQ(RenderSettings::GetUIPhase(), 0.25f);
    EXPECT_EQ(RenderSettings::GetUIClock(), 65000u);
    float x = 0, y = 0;
    RenderSettings::GetCursor(&x, &y);
    EXPECT_FLOAT_EQ(x, 300.0f);
    EXPECT_FLOAT_EQ(y, 200.0f);
    int32_t w = 0, h = 0;
    RenderSettings::GetUISize(&w, &h);
    EXPECT_EQ(w, 1000);
    EXPECT_EQ(h, 600);
    EXPECT_EQ(RenderSettings::GetDefaultFont(), font);
    RenderSettings::GetDrawingResolution(&w, &h);
    EXPECT_EQ(w, 1600);
    EXPECT_EQ(h, 900);
    float ambient[4];
    // Neither value is checked. The calls are made so that a missing source would write its
    // message to the log before the next check.
    RenderSettings::GetStageAmbient(ambient);
    RenderSettings::GetStageTime();
    EXPECT_FALSE(LogContains("RenderSettings: the sources of"));
    m.default_font = nullptr;
    m.initialised = was_initialised;
}

TEST_F(MirefallowCoreTest, ABrokenOrMissingAutoexecLeavesTheGameStarted) {
    // In order: a syntax error, a use of null at run time, a loop without end and no file at all.
    // For the third, the engine has to break off the script itself, or InitGame would not return
    // and OnLoader's join would wait forever.
    const char* scripts[] = {"print(\"half\"); this is not squirrel", "local a = null; a.b = 1;", "while (true) {}",
                             nullptr};
    for (const char* script : scripts) {
        ResetWorld();
        if (script)
            luatest::WriteMemFile("mem://core/autoexec.nut", script);
        else
            VQ_FileSystem_DeleteFile("mem://core/autoexec.nut");
        MirefallowCore::AddListener(new RecordingListener("A"));
        OnLoader(MirefallowCore::InitGame);
        EXPECT_TRUE(MirefallowCore::IsInitialized()) << (script ? script : "(none)");
        EXPECT_NE(MirefallowCore::GetGameVM(), nullptr);
    }
}

TEST_F(MirefallowCoreTest, AShutdownAtEachCheckpointStopsThere) {
    // Checkpoints answered in order; each line: what ran by the time the request was seen.
    const std::vector<std::vector<std::string>> expected = {
        {},
        {},
        {},
        {},
        {"A.RegisterScriptFunctions", "A.RegisterActorActions 5:1,2,3,4,", "A.RegisterActorRenderers water",
         "A.RegisterActorAIs Null,Bullet,Obstacle,RotatingObstacle,Wall,Simple,"}};
    for (int checkpoint = 0; checkpoint < (int)expected.size(); ++checkpoint) {
        ResetWorld();
        g_calls.clear();
        g_queries = 0;
        g_shutdownAfter = checkpoint;
        MirefallowCore::SetShutdownQueryForTests(CountingShutdownQuery);
        MirefallowCore::AddListener(new RecordingListener("A"));
        OnLoader(MirefallowCore::InitGame);
        // One query more than the refusals means that InitGame asks nothing further once it has
        // heard yes.
        EXPECT_EQ(g_queries, checkpoint + 1) << checkpoint;
        EXPECT_EQ(g_calls, expected[checkpoint]) << checkpoint;
        EXPECT_FALSE(MirefallowCore::IsInitialized()) << checkpoint;
        MirefallowCore::Update(0.016f);  // an uninitialised core is left alone
        MirefallowCore::Draw();
        MirefallowCore::ShutdownGame();
    }
    // The listeners' game start stops as soon as the request is seen.
    ResetWorld();
    g_calls.clear();
    g_queries = 0;
    // Six queries answer no and the seventh yes. A.InitGame is then the last call recorded and B's
    // is skipped, yet the core counts as initialised, unlike after the five earlier checkpoints.
    g_shutdownAfter = 6;
    MirefallowCore::SetShutdownQueryForTests(CountingShutdownQuery);
    MirefallowCore::AddListener(new RecordingListener("A"));
    MirefallowCore::AddListener(new RecordingListener("B"));
    LogMark();
    OnLoader(MirefallowCore::InitGame);
    EXPECT_EQ(g_calls.back(), "A.InitGame 16x10x60");
    EXPECT_TRUE(MirefallowCore::IsInitialized());
}

TEST_F(MirefallowCoreTest, AssetPreloadingStopsAtAGroupBoundary) {
    // Indexed by the number of groups completed; the groups add 7, 7, 7, 11 and 9 assets. A total
    // between two of these values would mean that loading stopped inside a group.
    const int heldAfterGroups[] = {0, 7, 14, 21, 32, 41};
    for (int groups = 0; groups <= 5; ++groups) {
        ResetWorld();
        CindervaleMirefallowListener* listener = new CindervaleMirefallowListener();
        MirefallowCore::AddListener(listener);
        OnLoader(MirefallowCore::InitGame);
        // InitGame is over by now, so the counting covers LoadEngineAssets alone. With 10 AI types
        // and groups at 3, say, the limit is 10 + 2 + 3 = 15: the sixteenth query answers yes, and
        // 7 + 7 + 7 = 21 assets are held.
        g_queries = 0;
        // LoadEngineAssets asks once before and after the AI preloads and once per AI type.
        g_shutdownAfter = ActorAI::GetCount() + 2 + groups;
        MirefallowCore::SetShutdownQueryForTests(CountingShutdownQuery);
        OnLoader(MirefallowCore::LoadEngineAssets);
        EXPECT_EQ(listener->GetHeldAssetCount(), heldAfterGroups[groups]) << groups;
        MirefallowCore::SetShutdownQueryForTests(nullptr);
    }
    // The last pass stopped after all five groups, so these shared bitmaps must be loaded.
    EXPECT_NE(g_firefly_glow_bitmap, nullptr);
    EXPECT_NE(g_grey_bitmap, nullptr);
    EXPECT_NE(MirefallowCore::GetWhiteLightBitmap(), nullptr);
}

// The core's five renderers, then the game listener's, each once; stage files and other key values
// find actor types, which find their renderers; the stage draws through the world rendering until
// the game shuts down.
TEST_F(MirefallowCoreTest, TheGameStartRegistersEachRendererOnceAndInstallsTheWorldRendering) {
    const std::vector<std::string> core = {"Default", "Bitmap", "Model", "SkinnedModel", "ModelWater"};
    const std::vector<std::string> game = {"Projectile",
                                           "ProjectilePlasmaBolt",
                                           "ProjectileIonBolt",
                                           "Bolt",
                                           "Grenade",
                                           "Humanoid",
                                           "LaserBarrier",
                                           "AutoTurret",
                                           "ShooterMine",
                                           "HackingDevice",
                                           "Drone",
                                           "WallTurret",
                                           "Kamikaze",
                                           "Mine",
                                           "Weapon",
                                           "Missile",
                                           "Lootable",
                                           "FireAndGas",
                                           "DamageableObstacle",
                                           "Plasma",
                                           "Spider",
                                           "LightningBolt",
                                           "AnimatedObstacle",
                                           "CindervaleModel",
                                           "CindervaleModelAlphaDiscard",
                                           "LogicDevice",
                                           "EnemyGenerator",
                                           "Screen",
                                           "ModelFog",
                                           "Invisible",
                                           "SingleBitmap",
                                           "SingleBitmapCollectible",
                                           "Cryocask",
                                           "DoorFrame",
                                           "Bird",
                                           "PoliceCar"};
    // Copies the names in registry order, so comparing the vectors catches a wrong order and a
    // renderer registered twice, which a lookup by name would miss.
    auto names = [] {
        std::vector<std::string> out;
        for (int i = 0; i < ActorRenderer::GetCount(); ++i) out.push_back(ActorRenderer::GetAt(i)->name.Get());
        return out;
    };
    // Without the game's listener the core's five alone.
    MirefallowCore::AddListener(new RecordingListener("A"));
    OnLoader(MirefallowCore::InitGame);
    EXPECT_EQ(names(), core);
    EXPECT_EQ(Stage_GetWorldRenderer(), RenderStage_Get());
    MirefallowCore::ShutdownGame();
    EXPECT_NE(Stage_GetWorldRenderer(), RenderStage_Get()) << "the reporting default again";

    ResetWorld();
    MirefallowCore::AddListener(new CindervaleMirefallowListener());
    // CindervaleModel comes from the game's listener and not from the core, so the crate finds its
    // renderer only if that registration took place. The log checks below rule out a fallback to
    // 'Default'.
    luatest::WriteMemFile("mem://core/crate.xml",
                          "<?xml version=\"1.0\"?>\n<root><array id=\"ACTOR\"><node id=\"PARAMETERS\" "
                          "renderer=\"CindervaleModel\" ai=\"Obstacle\" /></array></root>\n");
    LogMark();
    OnLoader(MirefallowCore::InitGame);
    std::vector<std::string> expected = core;
    expected.insert(expected.end(), game.begin(), game.end());
    EXPECT_EQ(names(), expected);
    EXPECT_EQ(ActorPropRenderer::Find("Model")->name, "Model");
    EXPECT_EQ(ActorPropRenderer::Find("PropWeapon")->name, "PropWeapon");
    EXPECT_EQ(Stage_GetWorldRenderer(), RenderStage_Get());
    ActorType* crate = World_GetActorType("mem://core/crate.xml");
    ASSERT_NE(crate, nullptr);
    ASSERT_NE(crate->renderer, nullptr);
    EXPECT_STREQ(crate->renderer->name.Get(), "CindervaleModel");
    EXPECT_FALSE(LogContains("Reverting to 'Default'"));
    EXPECT_FALSE(LogContains("Unknown Actor"));
    // ResetWorld deletes the renderers, and the crate points at one of them, so the types go
    // first.
    ActorType::DeleteAll();
}

TEST_F(MirefallowCoreTest, TheGameListenerIsCindervale) {
    CindervaleMirefallowListener* listener = new CindervaleMirefallowListener();
    MirefallowCore::AddListener(listener);
    EXPECT_STREQ(listener->GetName(), "Cindervale");
    LogMark();
    MirefallowCore::SetActiveListener("Kvorn");
    EXPECT_TRUE(LogContains("Unknown listener 'Kvorn'."));
    EXPECT_EQ(MirefallowCore::GetActiveListener(), listener);
}

TEST_F(MirefallowCoreTest, TheDataHoldsEveryBitmapTheListenerGets) {
    std::vector<const char*> names = CindervaleMirefallowListener::GetBitmapNames();
    EXPECT_EQ(names.size(), 3u + 32u);
    for (const char* name : names)
        EXPECT_TRUE(fwtest::HostFileExists(std::string(VQ_TEST_DATA_BASE) + "/" + name)) << name;
}

// The preloaded sounds are placeholders made by tools/gen-sounds.sh; a fresh run remakes them byte
// for byte.
TEST_F(MirefallowCoreTest, TheDataHoldsEverySoundTheListenerGetsAsTheToolMakesIt) {
    char pattern[] = "/tmp/vq-game-sounds-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string out = pattern;
    const std::string tool = std::string(VQ_SOURCE_DIR) + "/tools/gen-sounds.sh";
    ASSERT_EQ(
        system(
            (tool + " --game '" + out + "' 2>/dev/null && " + tool + " --weapons '" + out + "' 2>/dev/null").c_str()),
        0);
    std::vector<const char*> names = CindervaleMirefallowListener::GetSoundNames();
    EXPECT_EQ(names.size(), 9u);
    for (const char* name : names) {
        const std::string file = std::string(name) + ".wav";
        const std::string committed = fwtest::ReadHostFile(std::string(VQ_TEST_DATA_BASE) + "/" + file);
        // Two empty strings would compare equal, so this is ruled out first. The comparison uses
        // EXPECT_TRUE so that a failure does not print two whole sound files.
        EXPECT_FALSE(committed.empty()) << file;
        EXPECT_TRUE(committed == fwtest::ReadHostFile(out + "/" + file)) << file << " differs from what the tool makes";
    }
    std::filesystem::remove_all(out);
}

// Keeps the queue's worker busy until the flag is set. The flag is borrowed, so it must outlive
// the task.
class StuckTask : public MirefallowTask {
public:
    explicit StuckTask(std::atomic<bool>* release) : release_(release) {}
    void Process() override {
        while (!release_->load()) std::this_thread::yield();
    }

private:
    std::atomic<bool>* release_;
};

int g_waits = 0;

TEST_F(MirefallowCoreTest, ShutdownGameFreesThePhysicsMaterialsInitGameRead) {
    luatest::WriteMemFile(
        "mem://core/materials.xml",
        "<?xml version=\"1.0\"?>\n<root><array id=\"METAL\"><node id=\"WOOD\" /></array><array id=\"WOOD\" /></root>");
    PhysicsMaterial::LoadFromDatabase(DataManager::GetDatabase("mem://core/materials.xml"));
    ASSERT_GT(PhysicsMaterial::GetCount(), 0);
    MirefallowCore::ShutdownGame();
    EXPECT_EQ(PhysicsMaterial::GetCount(), 0);
}

TEST_F(MirefallowCoreTest, AStuckTaskAtShutdownLeavesTheStageToProcessExit) {
    MirefallowCore::AddListener(new RecordingListener("A"));
    OnLoader(MirefallowCore::InitGame);
    // Static storage keeps the flag alive for the worker even if the test is left early, and its
    // value lasts into a repeated run, hence the reset below.
    static std::atomic<bool> release{false};
    release = false;
    StuckTask* task = new StuckTask(&release);
    MirefallowCore::GetTaskQueue()->AddTask(task);
    // One update is what gets the added task running; ShutdownGame then finds it in flight.
    MirefallowCore::Update(0.016f);
    g_waits = 0;
    // Counting instead of sleeping lets shutdown go through all its waits at once. The task does
    // not end meanwhile, so shutdown gives up after 101.
    MirefallowTaskQueue::SetSleepForTests([](int) { ++g_waits; });
    LogMark();
    MirefallowCore::ShutdownGame();
    EXPECT_EQ(g_waits, 101);
    EXPECT_TRUE(
        LogContains("MirefallowTaskQueue: a task is still running at shutdown; the stage is left to process exit."));
    // The running task may still use these, so shutdown keeps them rather than free memory under
    // it.
    EXPECT_NE(Stage::Get(), nullptr);
    EXPECT_NE(ActorAI::FindByName("Wall"), nullptr);
    EXPECT_TRUE(StageObjectPools::IsInitialized());
    // The flag must be set before the wait, and the wait must end before the delete, since Process
    // reads the task's own member until it returns.
    release = true;
    while (MirefallowCore::GetTaskQueue()->IsTaskInFlight()) std::this_thread::yield();
    delete task;  // the queue left it
}

TEST_F(MirefallowCoreTest, MiscLuaFunctions) {
    MirefallowCore::AddListener(new RecordingListener("A"));
    OnLoader(MirefallowCore::InitGame);
    lua_State* L = LuaManager::GetMainState();
    LogMark();
    // A refused path must stop before any screen is told of it; the allowed one sends the stage
    // name first, so that the message is out when the screen is switched.
    luatest::Eval(L, "Misc_LoadAndPlayStage('http://example.org/stage.xml')");
    EXPECT_TRUE(LogContains("Script path 'http://example.org/stage.xml' refused."));
    EXPECT_TRUE(g_screenCalls.empty());
    luatest::Eval(L, "Misc_LoadAndPlayStage('stages/yard.xml')");
    std::vector<std::string> expected = {"Message LoadingStage Stage=stages/yard.xml", "SwitchScreen LoadingStage"};
    EXPECT_EQ(g_screenCalls, expected);
    g_calls.clear();
    luatest::Eval(L, "Misc_QuickStageRestart()");
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0], "Stage.InitLevel SetStageFromTopUndoState");
    MirefallowCore::GetStage()->file_name.Set("stages/yard.xml");
    EXPECT_EQ(luatest::Eval(L, "Stage_GetFilename()"), "stages/yard.xml");
}

// The file picker comes with the editor's sub-screens: while no screen of that name exists,
// nothing is sent or pushed (the picker is reported once).
TEST_F(MirefallowCoreTest, FilePickerOpensNothingWithoutItsScreen) {
    ASSERT_EQ(Screen::FindScreen("FilePicker"), nullptr);
    MirefallowCore::OpenFilePicker("stages", "*.xml", true, "picked", true);
    MirefallowCore::OpenFilePicker("stages", "*.xml", true, "picked", true);
    EXPECT_TRUE(g_screenCalls.empty());
}

// A stage's request to open the editor (all players dead in a test play) reaches the editor's
// entry once the game is initialised.
TEST_F(MirefallowCoreTest, StageEditorRequestReachesTheEditorEntry) {
    MirefallowCore::AddListener(new RecordingListener("A"));
    OnLoader(MirefallowCore::InitGame);
    Stage* stage = MirefallowCore::GetStage();
    ASSERT_NE(stage, nullptr);
    // Without a graphics service the stage bakes no ground (the test's table draws nothing).
    vq_graphics_api_t* graphics = vq->graphics;
    vq->graphics = nullptr;
    bool made = stage->Init(4, 4, 60);
    // Put back before the assertion, so that a failed Init does not leave TearDown without
    // graphics.
    vq->graphics = graphics;
    ASSERT_TRUE(made);
    // From here only the request's calls count. One Update after it, they are the same two that
    // EnterStageEditor(1) gives in the next test.
    g_screenCalls.clear();
    stage->RequestStageEditorMode(1);
    stage->Update(1.0f / 60.0f);
    std::vector<std::string> expected = {"Message StageEditor EnterMode=RESTART_STAGE", "TimelineEvent StageEditor"};
    EXPECT_EQ(g_screenCalls, expected);
}

TEST_F(MirefallowCoreTest, EditorAndFilePickerScreenCalls) {
    // Giving a Screen this name is enough for FindScreen to succeed, which OpenFilePicker needs
    // before it sends anything. It stays alive through all the calls.
    class PickerScreen : public Screen {
    public:
        PickerScreen() { SetName("FilePicker"); }
    } picker;
    // Mode 1 gives the restart message and a timeline event. Modes 2 and 3 together give a single
    // EDIT_CURRENT_STAGE message and a single push of the editor.
    MirefallowCore::EnterStageEditor(1);
    MirefallowCore::EnterStageEditor(2);
    MirefallowCore::EnterStageEditor(3);
    MirefallowCore::OpenFilePicker("stages", "*.xml", true, "picked", true);
    MirefallowCore::OpenFilePicker("stages", "*.xml", false, "picked", false);
    // The second picker call has one message fewer: EnableSelectNone is sent only when it is on,
    // while RecurseSubdirectories is sent as 1 or 0.
    std::vector<std::string> expected = {
        "Message StageEditor EnterMode=RESTART_STAGE",
        "TimelineEvent StageEditor",
        "Message StageEditor EnterMode=EDIT_CURRENT_STAGE",
        "PushScreen StageEditor 0",
        "Message FilePicker ReturnMessageKey=picked",
        "Message FilePicker SearchFolder=stages",
        "Message FilePicker SearchWildcard=*.xml",
        "Message FilePicker EnableSelectNone=1",
        "Message FilePicker RecurseSubdirectories=1",
        "PushScreen FilePicker 0",
        "Message FilePicker ReturnMessageKey=picked",
        "Message FilePicker SearchFolder=stages",
        "Message FilePicker SearchWildcard=*.xml",
        "Message FilePicker RecurseSubdirectories=0",
        "PushScreen FilePicker 0",
    };
    EXPECT_EQ(g_screenCalls, expected);
}

TEST_F(MirefallowCoreTest, AutomaticTestsReportTheirTimes) {
    LogMark();
    MirefallowCore::RunAutomaticTests();
    for (const char* line : {"Running automatic tests...", "Done running automatic tests. Took ",
                             "Loading all actor types to memory...", "Loading all actor types to memory took "})
        EXPECT_TRUE(LogContains(line)) << line;
}

TEST_F(MirefallowCoreTest, DeveloperMessagesReachTheConsoleAfterInit) {
    MirefallowCore::AddListener(new RecordingListener("A"));
    OnLoader(MirefallowCore::InitGame);
    LogMark();
    MirefallowCore::ShowDeveloperMessage("slot %d", 3);
    EXPECT_TRUE(LogContains("slot 3"));
    // Exactly one line shows both that InitGame had initialised the console, as AddLine adds
    // nothing before that, and that no line from start-up was still there.
    EXPECT_EQ(MirefallowCore::GetConsole()->GetLineCount(), 1);
}

}  // namespace
