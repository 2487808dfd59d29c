// The front end of the widget benchmarks: the engine's main thread and mutexes, a res:// folder of
// the benchmark's own holding copies of data files, the null renderer at 1280 x 720 with the
// buffer manager, the test UI metrics and the widget hooks a screen-less widget asks for.
#pragma once

#include <string>
#include <vector>

class RendererImplementationNull;

struct UIBenchWorld {
    RendererImplementationNull* renderer = nullptr;
    std::string res;  // the res:// folder
};

// Made on the first call, which copies the files (paths under data/base) into the res:// folder;
// later calls give the same world.
UIBenchWorld& UIBench_World(const std::vector<std::string>& files);

// One frame of the null renderer around body(): begin, draw, close the batch, end.
template <class F>
void UIBench_Frame(UIBenchWorld& world, F&& body);

void UIBench_BeginFrame(UIBenchWorld& world);
void UIBench_EndFrame(UIBenchWorld& world);

template <class F>
void UIBench_Frame(UIBenchWorld& world, F&& body) {
    UIBench_BeginFrame(world);
    body();
    UIBench_EndFrame(world);
}
