// UI components beside plain peers, in the same run: GetWorldTransform six parents deep against
// building and multiplying the same seven matrices in a plain loop (goal <= 1.5x); HitTest of 5
// pointer positions on 200 components against point-in-box tests on cached boxes (goal <= 10x,
// under 50 us); WriteScript of 200 components against FilePrintf of the same lines (goal <= 1.5x).
// The "ratio" benchmarks time both sides in alternating rounds and keep each side's fastest
// round, so load from other processes does not tilt them.
#include <benchmark/benchmark.h>

#include <math.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "UIBenchTiming.h"
#include "UIScriptSupport.h"
#include "core/FilePrintf.h"
#include "core/Log.h"
#include "core/EngineFlags.h"
#include "core/MathUtil.h"
#include "core/Threading.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "ui/UIMetrics.h"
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
    char folder[] = "/tmp/vq-ui-bench-XXXXXX";
    if (!mkdtemp(folder)) abort();
    VQFileSystem::Initialize(folder);
    VQI_SetUIMetrics(MakeTestMetrics());
}

// A chain of seven components, each turned and scaled a little inside its parent.
struct Chain {
    UISet set{"ui/bench.lua"};
    UIComp* leaf = nullptr;
    Chain() {
        UIComp* parent = nullptr;
        for (int i = 0; i < 7; ++i) {
            UIComp* c = new UIComp();
            c->position[0] = 0.1f + 0.01f * i, c->position[1] = 0.2f;
            c->angle[2] = 0.05f * (i + 1);
            c->scale = 1.01f;
            c->parent = parent;
            set.Add(c);
            parent = c;
        }
        leaf = parent;
    }
};

// The plain peer: the same seven translate-rotate-scale matrices built and multiplied.
void PlainChain(float out[16]) {
    float m[16];
    IdentityMatrix4x4(m);
    for (int i = 0; i < 7; ++i) {
        const float position[3] = {(0.1f + 0.01f * i) * 16, 0.2f * 16, 0};
        const float rotation[3] = {0, 0, 0.05f * (i + 1)};
        float level[16], product[16];
        MakeTransformMatrix(position, rotation, 1.01f, level);
        MultiplyMatrix4x4(m, level, product);
        memcpy(m, product, sizeof m);
    }
    memcpy(out, m, sizeof m);
}

void BM_WorldTransformRatio(benchmark::State& state) {
    StartOnce();
    Chain chain;
    float out[16];
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        ours = theirs = 1e300;
        for (int round = 0; round < 5; ++round) {
            ours = std::min(ours, BestNanoseconds(
                                      [&] {
                                          chain.leaf->GetWorldTransform(out);
                                          benchmark::DoNotOptimize(out);
                                      },
                                      3, 20000));
            theirs = std::min(theirs, BestNanoseconds(
                                          [&] {
                                              PlainChain(out);
                                              benchmark::DoNotOptimize(out);
                                          },
                                          3, 20000));
        }
    }
    state.counters["ns_per_transform"] = ours;
    state.counters["ratio"] = ours / theirs;
}
BENCHMARK(BM_WorldTransformRatio)->Iterations(1)->Unit(benchmark::kMillisecond);

// 200 root components in a 20 x 10 grid, their transforms cached as each frame caches them.
struct Grid {
    UISet set{"ui/bench.lua"};
    std::vector<float> boxes;  // left, top, right, bottom
    Grid() {
        for (int i = 0; i < 200; ++i) {
            UIComp* c = new UIComp();
            c->position[0] = (i % 20) / 20.0f, c->position[1] = (i / 20) / 10.0f;
            c->width = c->unscaled_width = 50;
            c->height = c->unscaled_height = 40;
            c->UpdateCachedTransform();
            set.Add(c);
            float x, y;
            c->GetTopLeft(&x, &y);
            boxes.insert(boxes.end(), {x, y, x + c->width, y + c->height});
        }
    }
};

const float kPoints[5][2] = {{10, 10}, {641, 359}, {1270, 700}, {333, 444}, {900, 100}};

void BM_HitTestRatio(benchmark::State& state) {
    StartOnce();
    Grid grid;
    double ours = 0, theirs = 0;
    int hits = 0;
    for (auto _ : state) {
        ours = theirs = 1e300;
        for (int round = 0; round < 5; ++round) {
            ours = std::min(ours, BestNanoseconds(
                                      [&] {
                                          for (const auto& p : kPoints) {
                                              for (int i = 0; i < grid.set.components.Count(); ++i)
                                                  hits += grid.set.components[i]->HitTest(p[0], p[1]);
                                          }
                                      },
                                      3, 200));
            theirs = std::min(theirs, BestNanoseconds(
                                          [&] {
                                              for (const auto& p : kPoints) {
                                                  const float* b = grid.boxes.data();
                                                  for (size_t i = 0; i < grid.boxes.size(); i += 4)
                                                      hits += p[0] >= b[i] && p[0] <= b[i + 2] && p[1] >= b[i + 1] &&
                                                              p[1] <= b[i + 3];
                                              }
                                          },
                                          3, 200));
        }
    }
    benchmark::DoNotOptimize(hits);
    state.counters["us_per_5_points"] = ours / 1000.0;
    state.counters["ratio"] = ours / theirs;
}
BENCHMARK(BM_HitTestRatio)->Iterations(1)->Unit(benchmark::kMillisecond);

// 200 components with a few changed values each, as a screen's layout holds them.
struct Layout {
    UISet set{"ui/bench.lua"};
    UIComp* base = new UIComp();
    std::vector<std::string> lines;
    Layout() {
        base->name.Set("DefaultUnknown");
        for (int i = 0; i < 200; ++i) {
            UIComp* c = new UIComp();
            c->CopyFrom(base);
            c->name.Format("button_%d", i);
            c->position[0] = (i % 20) / 20.0f, c->position[1] = (i / 20) / 10.0f;
            c->align = 12;
            c->on_click.Set("OnButton");
            if (i % 3 == 0) c->color[3] = 0.5f;
            if (i > 0 && i % 10) c->parent = set.components[i - i % 10];
            set.Add(c);
        }
        // The same bytes, line by line.
        vq_file_t* file = VQ_FileSystem_OpenFile("mem://bench-layout.lua", "w");
        for (int i = 0; i < set.components.Count(); ++i) set.components[i]->WriteScript(file);
        VQ_FileSystem_CloseFile(file);
        file = VQ_FileSystem_OpenFile("mem://bench-layout.lua", "rb");
        std::string text;
        char buffer[4096];
        uint32_t got;
        while ((got = VQ_FileSystem_ReadFile(buffer, sizeof buffer, file)) > 0) text.append(buffer, got);
        VQ_FileSystem_CloseFile(file);
        size_t at = 0;
        while (at < text.size()) {
            size_t end = text.find('\n', at);
            lines.push_back(text.substr(at, end - at + 1));
            at = end + 1;
        }
    }
    ~Layout() { delete base; }
};

void BM_WriteScriptRatio(benchmark::State& state) {
    StartOnce();
    Layout layout;
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        ours = theirs = 1e300;
        for (int round = 0; round < 5; ++round) {
            ours = std::min(ours, BestNanoseconds(
                                      [&] {
                                          vq_file_t* file = VQ_FileSystem_OpenFile("mem://bench-ours.lua", "w");
                                          for (int i = 0; i < layout.set.components.Count(); ++i)
                                              layout.set.components[i]->WriteScript(file);
                                          VQ_FileSystem_CloseFile(file);
                                      },
                                      3, 50));
            theirs = std::min(theirs, BestNanoseconds(
                                          [&] {
                                              vq_file_t* file = VQ_FileSystem_OpenFile("mem://bench-theirs.lua", "w");
                                              for (const std::string& line : layout.lines)
                                                  FilePrintf(file, "%s", line.c_str());
                                              VQ_FileSystem_CloseFile(file);
                                          },
                                          3, 50));
        }
    }
    state.counters["us_per_layout"] = ours / 1000.0;
    state.counters["lines"] = (double)layout.lines.size();
    state.counters["ratio"] = ours / theirs;
}
BENCHMARK(BM_WriteScriptRatio)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
