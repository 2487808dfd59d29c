// The engine settings screen's name filter over 200 generated checkboxes against a plain strstr
// loop over the same names (goal <= 3x, under 0.05 ms a frame); and the pause menu's entry on a
// 64 x 64-cell stage against building the same stage's plan alone (goal <= 1.2x, under 50 ms).
// Both pairs run their sides in alternating rounds and keep each side's fastest round.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../../tests/actors/ActorsTestSupport.h"
#include "OptionScreensTestSupport.h"
#include "UIBenchTiming.h"
#include "UIScriptSupport.h"
#include "core/EngineFlags.h"
#include "core/Threading.h"
#include "core/vq_api.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "graphics/GraphicsService.h"
#include "screens/ScreenGamePopMenu.h"
#include "screens/ScreenOptionScreens.h"
#include "script/LuaManager.h"
#include "stage/KeyValue.h"
#include "stage/StageMinimap.h"
#include "ui/Localization.h"
#include "ui/ScreenManager.h"
#include "ui/UISet.h"
#include "ui/components/UIComp.h"

namespace {

const int kCheckboxes = 200;

std::string SettingName(int i) {
    static const char* const words[] = {"draw", "shadow", "bloom", "decal", "light", "grain", "mobile", "debug"};
    return std::string(words[i % 8]) + "_" + words[(i / 8) % 8] + "_" + std::to_string(i);
}

ScreenEngineSettings& Screen200() {
    static ScreenEngineSettings* screen = nullptr;
    if (screen) return *screen;
    VQI_InitMainThread();
    VQI_CreateEngineMutexes();
    char folder[] = "/tmp/vq-options-bench-XXXXXX";
    if (!mkdtemp(folder)) abort();
    VQFileSystem::Initialize(folder);
    VQ_FileSystem_AddSearchPath("mem://", 0);
    LuaManager::Init();
    WriteVirtualFile("mem://ui/templates.lua", "");
    ScreenManager::Init(1280, 720);
    ScreenManager::Data().log_script_calls = false;
    std::string layout = "CreateComp (\"Editbox\", \"Filter\");\n";
    for (int i = 0; i < kCheckboxes; ++i) layout += "CreateComp (\"Checkbox\", \"BOOLEAN_" + SettingName(i) + "\");\n";
    WriteVirtualFile("mem://ui/Options.lua", layout);
    WriteVirtualFile("mem://ui/Options-events.lua", "");
    screen = new ScreenEngineSettings();
    ScreenManager::GetUISetForScreen("mem://ui/Options.lua", screen);
    if (!screen->ui_set || screen->ui_set->GetNumberOfComps() != kCheckboxes + 1) abort();
    for (int i = 0; i < screen->ui_set->components.Count(); ++i) {
        UIComp* c = screen->ui_set->components[i];
        c->dynamic = strncmp(c->name.Get(), "BOOLEAN_", 8) == 0;
    }
    ScreenManager::SetCompText(screen->GetComp("Filter"), "%s", "shadow");
    return *screen;
}

void BM_SettingsFilterRatio(benchmark::State& state) {
    ScreenEngineSettings& screen = Screen200();
    std::vector<std::string> names;
    for (int i = 0; i < kCheckboxes; ++i) names.push_back("BOOLEAN_" + SettingName(i));
    std::vector<char> shown(kCheckboxes);
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        ours = theirs = 1e300;
        for (int round = 0; round < 5; ++round) {
            ours = std::min(ours, BestNanoseconds([&] { screen.ApplyFilter(); }, 5, 200));
            theirs = std::min(theirs, BestNanoseconds(
                                          [&] {
                                              for (int i = 0; i < kCheckboxes; ++i)
                                                  shown[i] = strstr(names[i].c_str(), "shadow") != nullptr;
                                              benchmark::DoNotOptimize(shown.data());
                                          },
                                          5, 200));
        }
    }
    int visible = 0, expected = 0;
    for (int i = 0; i < screen.ui_set->components.Count(); ++i)
        visible += screen.ui_set->components[i]->dynamic && screen.ui_set->components[i]->visible;
    for (char on : shown) expected += on;
    if (visible != expected || expected == 0) state.SkipWithError("the filter showed other checkboxes");
    state.counters["ms_per_filter"] = ours / 1e6;
    state.counters["ratio"] = ours / theirs;
}
BENCHMARK(BM_SettingsFilterRatio)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- Pause entry ----

const int kStageCells = 64;
const int kCellUnits = 60;

// The running game's preview service reads the loaded stage; here the stage is the world's own.
class StagePreviewServices : public FakeOptionServices {
public:
    void CreateStagePreview(StageMinimap* preview, int width, int height) override {
        if (stage) preview->CreateFromStage(stage, width, height);
    }
    Stage* stage = nullptr;
};

// The actors' world (shipped actor types, pools, one stage) opened for the benchmark.
class StageSide : public ActorWorld {
public:
    using ActorWorld::SetUp;
    using ActorWorld::stage;
    using ActorWorld::TearDown;
    void TestBody() override {}
};

// The pause menu's world: the front end on the recording renderer, the Lua manager, localisation
// and the screen manager, with the neighbours faked.
class MenuSide : public OptionScreensTest {
public:
    using OptionScreensTest::CopyShipped;
    using OptionScreensTest::MakeTemplateScreen;
    using OptionScreensTest::renderer_;
    using OptionScreensTest::res_;
    using OptionScreensTest::services_;
    using OptionScreensTest::SetUp;
    using OptionScreensTest::TearDown;
    void TestBody() override {}
};

Actor* Place(Stage* stage, const char* type, float x, float y, float angle) {
    const float at[3] = {x, y, 0};
    return stage->CreateActor(ActorType::Get(type, 1), at, 1, angle);
}

float Centre(int cell) { return ((float)cell + 0.5f) * (float)kCellUnits; }

// A 64 x 64-cell stage laid out as a mission is: an outer wall, rooms of 8 x 8 cells with two-cell
// doorways (some closed by doors), crates along the rooms' walls, foes in the rooms (a few of them
// mission targets) and the start, exit and spawn markers. Answers the number of walls and doors.
int BuildStage(Stage* stage) {
    stage->Init(kStageCells, kStageCells, kCellUnits);
    stage->file_name = "stages/pause-bench.xml";
    const float kQuarter = 1.5707963f;
    int walls = 0;
    for (int line = 0; line <= kStageCells; line += 8) {
        const int at = line == kStageCells ? kStageCells - 1 : line;
        for (int along = 0; along < kStageCells; ++along) {
            const bool border = line == 0 || line == kStageCells;
            const bool doorway = !border && along % 8 >= 3 && along % 8 <= 4;
            if (doorway) {
                if (along % 8 == 3 && (along / 8 + line / 8) % 3 == 0) {
                    walls +=
                        Place(stage, "actors/door-sliding.xml", Centre(at), Centre(along) + 30, kQuarter) != nullptr;
                    walls += Place(stage, "actors/door-sliding.xml", Centre(along) + 30, Centre(at), 0) != nullptr;
                }
                continue;
            }
            walls += Place(stage, "actors/wall-concrete.xml", Centre(at), Centre(along), kQuarter) != nullptr;
            if (at != along) walls += Place(stage, "actors/wall-concrete.xml", Centre(along), Centre(at), 0) != nullptr;
        }
    }
    for (int room = 0; room < 64; ++room) {
        const int rx = (room % 8) * 8, ry = (room / 8) * 8;
        Place(stage, "actors/crate-wood.xml", Centre(rx + 1), Centre(ry + 1), 0);
        Place(stage, "actors/crate-wood.xml", Centre(rx + 6), Centre(ry + 1), 0.4f);
        Actor* foe = Place(stage, "actors/dummy.xml", Centre(rx + 4), Centre(ry + 5), 0);
        if (!foe || !foe->key_values) continue;
        static const char* const kTargets[] = {"elimination_target", "can_be_rescued", "is_mission_defuse_target",
                                               "is_mission_collect_target", "is_mission_hack_target"};
        if (room % 6 == 0) foe->key_values->SetBoolean(kTargets[(room / 6) % 5], true);
    }
    stage->CreateMarker(Centre(2), Centre(2), 0, 5)->id = "entry_point";
    stage->CreateMarker(Centre(3), Centre(2), 0, 5)->id = "player_1";
    stage->CreateMarker(Centre(61), Centre(61), 0, 5)->id = "civ_exit";
    for (int i = 0; i < 12; ++i) stage->CreateMarker(Centre(5 + i * 4), Centre(58), 0, 5)->id = "spawn";
    return walls;
}

void BM_PauseEntryRatio(benchmark::State& state) {
    ScreenManager::Shutdown();  // the filter benchmark's screens
    StartTestEngine();
    MenuSide menu_world;
    menu_world.SetUp();
    vq_graphics_api_t table;
    vq_api_t api = {};
    VQ_Graphics_FillTable(&table, menu_world.renderer_->UsesSwappedVertexColors());
    api.graphics = &table;
    vq_api_t* previous = vq;
    vq = &api;
    StageSide stage_world;
    stage_world.SetUp();
    Stage* stage = stage_world.stage;
    const int walls = BuildStage(stage);
    VQI_SetDeveloperMode(false);  // a player's run: no developer screens beside the menu
    // Back to the menu's own files, with the line picture the plan is drawn with.
    VQFileSystem::Initialize(menu_world.res_.c_str());
    VQ_FileSystem_AddSearchPath("res://", 0);
    menu_world.CopyShipped(
        {"ui/fw/game-pop-menu.lua", "ui/fw/game-pop-menu-events.lua", "ui/gfx/heal.png", "ui/gfx/tripatch-line.png"});
    StagePreviewServices options;
    options.stage = stage;
    OptionScreens::SetServices(&options);
    LocalizationManager::Init("auto");
    ScreenManager::Init(1280, 720);
    menu_world.MakeTemplateScreen("KvornMissionDetails");
    ScreenGamePopMenu* menu = new ScreenGamePopMenu();
    UIComp* frame = Screen::Preload(menu) ? menu->GetComp("StagePreview") : nullptr;
    StageMinimap alone;
    double ours = 1e300, theirs = 1e300;
    if (frame) {
        ScreenManager::PushScreen(menu, 0);  // the player's Escape, once, as the game makes it
        const int width = (int)frame->width, height = (int)frame->height;
        for (auto _ : state) {
            for (int round = 0; round < 9; ++round) {
                ours = std::min(ours, BestNanoseconds([&] { menu->OnEnter(); }, 3, 2));
                theirs = std::min(theirs, BestNanoseconds([&] { alone.CreateFromStage(stage, width, height); }, 3, 2));
                // The fakes and the recorder keep every call: emptied so that rounds stay alike.
                options.calls.clear();
                menu_world.services_.calls.clear();
                menu_world.renderer_->ClearCalls();
            }
        }
        const bool same = menu->preview.bitmap && alone.bitmap && menu->preview.bitmap->width == alone.bitmap->width &&
                          menu->preview.bitmap->height == alone.bitmap->height &&
                          menu->preview.markers.size() == alone.markers.size();
        if (!same || alone.markers.empty() || walls < 500) state.SkipWithError("the pause menu built another plan");
        state.counters["walls"] = walls;
        state.counters["markers"] = (double)alone.markers.size();
    } else {
        state.SkipWithError("the pause menu's layout has no StagePreview");
    }
    state.counters["ms_per_pause_entry"] = ours / 1e6;
    state.counters["ms_per_minimap"] = theirs / 1e6;
    state.counters["ratio"] = ours / theirs;
    alone.Release();
    ScreenManager::Shutdown();
    delete menu;
    stage->Free();
    stage_world.TearDown();
    OptionScreens::SetServices(nullptr);
    menu_world.TearDown();
    vq = previous;
}
BENCHMARK(BM_PauseEntryRatio)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
