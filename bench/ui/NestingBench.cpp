// The screen framework's frame over deeply nested components: one screen whose UI set is a chain
// of components, each the child of the one before, fully entered; one ScreenManager::Update and
// one ScreenManager::Draw on the null renderer, at depths 10, 100 and 1,000. A frame that walks
// each component's chain of parents grows with the square of the depth; one that computes the
// chain once a frame, top down, grows with the depth. The "per_component_us" counter is the
// frame's time divided by the depth: flat when the cost is linear.
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "UIBenchTiming.h"
#include "UIBenchWorld.h"
#include "script/LuaManager.h"
#include "ui/Screen.h"
#include "ui/ScreenManager.h"
#include "ui/UISet.h"
#include "ui/components/UIComp.h"

namespace {

UIBenchWorld& StartOnce() {
    UIBenchWorld& world = UIBench_World({});
    static bool started = false;
    if (started) return world;
    started = true;
    std::string ui = world.res + "/ui";
    if (system(("mkdir -p '" + ui + "'").c_str()) != 0) abort();
    for (const char* name : {"templates.lua", "autoexec.lua"}) {
        FILE* f = fopen((ui + "/" + name).c_str(), "w");
        if (!f) abort();
        fclose(f);
    }
    LuaManager::Init();
    ScreenManager::Init(1280, 720);
    ScreenManager::Data().log_script_calls = false;
    return world;
}

// A screen that draws its components, as the game's screens do.
class DrawingScreen : public Screen {
public:
    void OnDraw(float) override { DrawComps(); }
};

// A screen holding a chain of `depth` components, each a little inside, turned and scaled in its
// parent, on the stack and fully entered.
struct NestedScreen {
    DrawingScreen screen;
    explicit NestedScreen(int depth) {
        screen.SetName("Nested");
        screen.ui_set = new UISet("ui/nested.lua");
        screen.ui_set->screen = &screen;
        UIComp* parent = nullptr;
        for (int i = 0; i < depth; ++i) {
            UIComp* c = new UIComp();
            c->position[0] = 0.001f, c->position[1] = 0.001f;
            c->angle[2] = 0.0001f;
            c->scale = 0.9999f;
            c->parent = parent;
            screen.ui_set->Add(c);
            parent = c;
        }
        Screen::Preload(&screen);
        ScreenManager::PushScreen(&screen, 0);
        for (int i = 0; i < 10; ++i) ScreenManager::Update(0.1f);
    }
    ~NestedScreen() {
        ScreenManager::PopAllScreens();
        ScreenManager::Update(0);
    }
};

void BM_NestedFrame(benchmark::State& state) {
    UIBenchWorld& world = StartOnce();
    const int depth = (int)state.range(0);
    NestedScreen nested(depth);
    double update = 0, draw = 0;
    for (auto _ : state) {
        update = BestNanoseconds([&] { ScreenManager::Update(0.016f); }, 3, depth >= 1000 ? 3 : 20);
        draw = BestNanoseconds([&] { UIBench_Frame(world, [&] { ScreenManager::Draw(0.016f); }); }, 3,
                               depth >= 1000 ? 3 : 20);
    }
    state.counters["update_ms"] = update / 1e6;
    state.counters["draw_ms"] = draw / 1e6;
    state.counters["frame_ms"] = (update + draw) / 1e6;
    state.counters["per_component_us"] = (update + draw) / 1e3 / depth;
}
BENCHMARK(BM_NestedFrame)->Arg(10)->Arg(100)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
