// UI input beside plain peers, in the same run: 10,000 cursor steps (a pointer move routed through
// HandleEvent and the cursor step) over a 200-component screen against the same top-down HitTest
// walks in a loop (goal <= 1.5x); FindCompInDirection among 200 components against a loop scoring
// the same centres (goal <= 2x). Each side is timed in alternating rounds and keeps its fastest.
#include <benchmark/benchmark.h>

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "UIBenchTiming.h"
#include "UIScriptSupport.h"
#include "core/EngineFlags.h"
#include "core/Events.h"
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

void StartOnce() {
    static bool started = false;
    if (started) return;
    started = true;
    VQI_InitMainThread();
    VQI_CreateEngineMutexes();
    VQI_SetConsoleEnabled(false);
    char folder[] = "/tmp/vq-input-bench-XXXXXX";
    if (!mkdtemp(folder)) abort();
    VQFileSystem::Initialize(folder);
    VQ_FileSystem_AddSearchPath("mem://", 0);
    LuaManager::Init();
    WriteVirtualFile("mem://ui/templates.lua", "");
    ScreenManager::Init(1280, 720);
    ScreenManager::Data().log_script_calls = false;
}

// A screen of 200 components in a 20 x 10 grid, on the stack and fully entered.
struct GridScreen {
    Screen screen;
    std::vector<UIComp*> comps;
    GridScreen() {
        screen.SetName("BenchInput");
        screen.ui_set = new UISet("ui/bench.lua");
        screen.ui_set->screen = &screen;
        for (int i = 0; i < 200; ++i) {
            UIComp* c = new UIComp();
            c->position[0] = (float)(i % 20) / 20.0f + 0.025f, c->position[1] = (float)(i / 20) / 10.0f + 0.05f;
            c->width = 50, c->height = 40;
            c->align = UI_ALIGN_HCENTER | UI_ALIGN_VCENTER;
            screen.ui_set->Add(c);
            comps.push_back(c);
        }
        Screen::Preload(&screen);
        ScreenManager::PushScreen(&screen, 0);
        for (int i = 0; i < 10; ++i) ScreenManager::Update(0.1f);
    }
    ~GridScreen() {
        ScreenManager::PopAllScreens();
        ScreenManager::Update(0);
    }
};

void PointerAt(vq_event_t* e, int step) {
    memset(e, 0, sizeof *e);
    e->type = VQ_EVENT_POINTER_MOVED;
    VQ_EventSetInt32(e, 8, (step * 37) % 1280);
    VQ_EventSetInt32(e, 12, (step * 23) % 720);
}

void BM_CursorStepRatio(benchmark::State& state) {
    StartOnce();
    GridScreen grid;
    double ours = 0, theirs = 0;
    int found = 0;
    for (auto _ : state) {
        ours = theirs = 1e300;
        for (int round = 0; round < 5; ++round) {
            int step = 0;
            ours = std::min(ours, BestNanoseconds(
                                      [&] {
                                          vq_event_t e;
                                          PointerAt(&e, step++);
                                          ScreenManager::HandleEvent(&e);
                                          ScreenManager::UpdateCursors(0.001f);
                                      },
                                      3, 10000));
            step = 0;
            theirs = std::min(theirs, BestNanoseconds(
                                          [&] {
                                              vq_event_t e;
                                              PointerAt(&e, step++);
                                              float x = (float)VQ_EventGetInt32(&e, 8),
                                                    y = (float)VQ_EventGetInt32(&e, 12);
                                              for (size_t i = grid.comps.size(); i-- > 0;) {
                                                  if (grid.comps[i]->HitTest(x, y)) {
                                                      ++found;
                                                      break;
                                                  }
                                              }
                                          },
                                          3, 10000));
        }
    }
    benchmark::DoNotOptimize(found);
    // Where a step's time goes: the hit-test walk alone, and the routing of the move alone (every
    // visible component of the top screen sees each event).
    UICursor probe;
    int step = 0;
    double walk = BestNanoseconds(
        [&] {
            vq_event_t e;
            PointerAt(&e, step++);
            probe.position[0] = (float)VQ_EventGetInt32(&e, 8), probe.position[1] = (float)VQ_EventGetInt32(&e, 12);
            benchmark::DoNotOptimize(ScreenManager::FindCompUnderCursor(&probe));
        },
        3, 10000);
    step = 0;
    double route = BestNanoseconds(
        [&] {
            vq_event_t e;
            PointerAt(&e, step++);
            ScreenManager::HandleEvent(&e);
        },
        3, 10000);
    state.counters["walk_ns"] = walk;
    state.counters["route_ns"] = route;
    state.counters["loop_ns"] = theirs;
    state.counters["ns_per_step"] = ours;
    state.counters["ratio"] = ours / theirs;
}
BENCHMARK(BM_CursorStepRatio)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_FindCompInDirectionRatio(benchmark::State& state) {
    StartOnce();
    GridScreen grid;
    UICursor cursor;
    cursor.input_source = 3;
    UIComp* from = grid.comps[105];
    double ours = 0, theirs = 0;
    float sink = 0;
    for (auto _ : state) {
        ours = theirs = 1e300;
        for (int round = 0; round < 5; ++round) {
            ours = std::min(ours, BestNanoseconds(
                                      [&] {
                                          UIComp* c = ScreenManager::FindCompInDirection(&cursor, grid.screen.ui_set,
                                                                                         from, -1, 1, 0);
                                          benchmark::DoNotOptimize(c);
                                      },
                                      3, 2000));
            theirs = std::min(theirs, BestNanoseconds(
                                          [&] {
                                              float rx, ry, best = 100000;
                                              from->GetRotatedCenter(&rx, &ry);
                                              for (UIComp* c : grid.comps) {
                                                  float cx, cy;
                                                  c->GetRotatedCenter(&cx, &cy);
                                                  float hx = cx - rx, hy = cy - ry;
                                                  if (c == from || hx < 0 || fabsf(hy) >= 1.65f * 80) continue;
                                                  float gx = fmaxf(fabsf(hx) - 50, 0) * 0.15f,
                                                        gy = fmaxf(fabsf(hy) - 40, 0);
                                                  best = fminf(best, sqrtf(gx * gx + gy * gy));
                                              }
                                              sink += best;
                                          },
                                          3, 2000));
        }
    }
    benchmark::DoNotOptimize(sink);
    state.counters["ns_per_search"] = ours;
    state.counters["ratio"] = ours / theirs;
}
BENCHMARK(BM_FindCompInDirectionRatio)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
