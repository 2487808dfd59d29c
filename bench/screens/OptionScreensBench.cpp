// The engine settings screen's name filter over 200 generated checkboxes against a plain strstr
// loop over the same names (goal <= 3x, under 0.05 ms a frame). Both sides run in alternating
// rounds and keep their fastest round.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "UIBenchTiming.h"
#include "UIScriptSupport.h"
#include "core/Threading.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "screens/ScreenOptionScreens.h"
#include "script/LuaManager.h"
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

}  // namespace
