// The screen framework beside plain peers, in the same run: loading a 100-component layout of
// 800 SetProperty lines into a screen's UI set against running the same text in a bare Lua state
// whose CreateComp and SetProperty do nothing (goal <= 3x, under 5 ms); one update of a stack of
// two 200-component screens against 400 UpdateCachedTransform calls (goal <= 1.5x).
// Each side is timed in alternating rounds and keeps its fastest round.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <lua5.1/lua.hpp>

#include "UIBenchTiming.h"
#include "UIScriptSupport.h"
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "script/LuaManager.h"
#include "ui/Screen.h"
#include "ui/ScreenManager.h"
#include "ui/UISet.h"
#include "ui/components/UIComp.h"

namespace {

// Both benchmarks call this first. The static flag makes a later call return at once, so the
// process has one LuaManager and one ScreenManager that the two share. The folder name has to be a
// writable array, because mkdtemp puts the chosen name in place of the X's.
void StartOnce() {
    static bool started = false;
    if (started) return;
    started = true;
    VQI_InitMainThread();
    VQI_CreateEngineMutexes();
    VQI_SetConsoleEnabled(false);
    char folder[] = "/tmp/vq-screens-bench-XXXXXX";
    if (!mkdtemp(folder)) abort();
    VQFileSystem::Initialize(folder);
    VQ_FileSystem_AddSearchPath("mem://", 0);
    LuaManager::Init();
    WriteVirtualFile("mem://ui/templates.lua", "");
    ScreenManager::Init(1280, 720);
    ScreenManager::Data().log_script_calls = false;
}

// 100 components of eight properties each.
std::string LayoutText() {
    std::string text;
    const char* kinds[] = {"Image", "Button", "Textbox", "Rectangle"};
    // The kinds repeat every four components. For i = 5 the text creates the Button "c5" at
    // position 50, 25, and the seven property lines after that are the same for every component.
    for (int i = 0; i < 100; ++i) {
        std::string name = "c" + std::to_string(i);
        text += "CreateComp (\"" + std::string(kinds[i % 4]) + "\", \"" + name + "\");\n";
        text += "SetProperty (\"position\", " + std::to_string(i * 10) + ", " + std::to_string(i * 5) + ");\n";
        text += "SetProperty (\"position.z\", 0.5);\n";
        text += "SetProperty (\"alpha\", 0.75);\n";
        text += "SetProperty (\"scale\", 1.25);\n";
        text += "SetProperty (\"color.r\", 0.5);\n";
        text += "SetProperty (\"visible\", 1);\n";
        text += "SetProperty (\"angle\", 12);\n";
        text += "SetProperty (\"align\", \"CENTER\");\n";
    }
    return text;
}

// The return value is the number of results handed back to Lua. With 0 the plain side still pays
// for compiling the text, building the arguments and making the calls, but for no work behind
// them.
int Nothing(lua_State*) { return 0; }

void BM_LayoutLoadRatio(benchmark::State& state) {
    StartOnce();
    std::string text = LayoutText();
    // Both scripts are in place before the timing starts, so writing them is not part of a load.
    WriteVirtualFile("mem://ui/Bench.lua", text);
    WriteVirtualFile("mem://ui/Bench-events.lua", "");
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        // Higher than any real time, so the first round always replaces it.
        ours = theirs = 1e300;
        for (int round = 0; round < 5; ++round) {
            ours = std::min(ours, BestNanoseconds(
                                      [&] {
                                          // One timed call covers the whole life of a layout:
                                          // making the screen, running the script, deleting the
                                          // set and flushing the pending deletes. The count check
                                          // aborts the run if a load made anything but 100
                                          // components, since a failed load would look fast. The
                                          // pointer is cleared so that the screen does not end its
                                          // life pointing at a deleted set.
                                          Screen screen;
                                          screen.SetName("Bench");
                                          ScreenManager::GetUISetForScreen("mem://ui/Bench.lua", &screen);
                                          if (!screen.ui_set || screen.ui_set->GetNumberOfComps() != 100) abort();
                                          delete screen.ui_set;
                                          screen.ui_set = nullptr;
                                          ScreenManager::FlushPendingDeletes();
                                      },
                                      3, 5));
            theirs = std::min(theirs, BestNanoseconds(
                                          [&] {
                                              // A new state for each call, so the text is compiled
                                              // again every time and no globals carry over. Making
                                              // and closing the state counts towards the plain
                                              // time.
                                              lua_State* L = luaL_newstate();
                                              luaopen_base(L);
                                              lua_register(L, "CreateComp", Nothing);
                                              lua_register(L, "SetProperty", Nothing);
                                              if (luaL_dostring(L, text.c_str()) != 0) abort();
                                              lua_close(L);
                                          },
                                          3, 5));
        }
    }
    state.counters["ms_per_layout"] = ours / 1e6;
    state.counters["ratio"] = ours / theirs;
}
BENCHMARK(BM_LayoutLoadRatio)->Iterations(1)->Unit(benchmark::kMillisecond);

// A screen of 200 components spread over the UI, on the stack and fully entered.
struct StackOfTwo {
    Screen a, b;
    // The components of both screens in one flat list, the 200 of a before the 200 of b, for the
    // plain loop. The pointers are borrowed and must not be used once the sets are gone.
    std::vector<UIComp*> all;
    StackOfTwo() {
        a.SetName("BenchA");
        b.SetName("BenchB");
        for (Screen* s : {&a, &b}) {
            s->ui_set = new UISet("ui/bench.lua");
            s->ui_set->screen = s;
            for (int i = 0; i < 200; ++i) {
                UIComp* c = new UIComp();
                // A grid of 20 columns by 10 rows, where i / 20 is a whole-number division. For i
                // = 47 the column is 7 and the row is 2, which gives position 0.35, 0.2.
                c->position[0] = (i % 20) / 20.0f, c->position[1] = (i / 20) / 10.0f;
                c->angle[2] = 0.01f * i;
                s->ui_set->Add(c);
                all.push_back(c);
            }
            Screen::Preload(s);
            ScreenManager::PushScreen(s, 0);
        }
        // Ten steps of 0.1 pass one second of screen time before anything is measured, so that
        // entering is not part of the timed updates.
        for (int i = 0; i < 10; ++i) ScreenManager::Update(0.1f);
    }
    // The members a and b are destroyed only after this body ends, so the update that follows the
    // pop still runs while both screens exist.
    ~StackOfTwo() {
        ScreenManager::PopAllScreens();
        ScreenManager::Update(0);
    }
};

void BM_StackUpdateRatio(benchmark::State& state) {
    StartOnce();
    StackOfTwo stack;
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        ours = theirs = 1e300;
        for (int round = 0; round < 5; ++round) {
            ours = std::min(ours, BestNanoseconds([&] { ScreenManager::Update(0.016f); }, 3, 200));
            theirs = std::min(theirs, BestNanoseconds(
                                          [&] {
                                              // One call refreshes 400 transforms, as many as
                                              // there are components on the stack, so the ratio
                                              // shows what the manager's update costs beyond them.
                                              for (UIComp* c : stack.all) c->UpdateCachedTransform();
                                          },
                                          3, 200));
        }
    }
    state.counters["us_per_update"] = ours / 1000.0;
    state.counters["ratio"] = ours / theirs;
}
BENCHMARK(BM_StackUpdateRatio)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
