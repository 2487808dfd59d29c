// VQConsole::Draw over a full history (16,384 lines) filtered by "Loader", beside its peer: the
// same number of glibc strcasestr calls over the same texts. Drawing goes to the recording
// graphics service of the tests, recording nothing.
#include <benchmark/benchmark.h>

#include <string.h>

#include <string>
#include <thread>
#include <vector>

#include "../../tests/core/ConsoleTestSupport.h"
#include "core/Console.h"
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/Threading.h"

namespace {

const int kLines = 16384;

std::vector<std::string>& Texts() {
    static std::vector<std::string> texts;
    if (texts.empty()) {
        for (int i = 0; i < kLines; ++i) {
            if (i % 16 == 0)
                texts.push_back("Loader: stage 'res://stages/level_" + std::to_string(i) + ".xml' read in 12 ms.");
            else
                texts.push_back("Bitmaps: texture 'res://gfx/sprites/actor_" + std::to_string(i) +
                                ".png' uploaded, 256x256 RGBA8.");
        }
    }
    return texts;
}

RecordingGraphics& Recorder() {
    static RecordingGraphics recorder;
    return recorder;
}

void FillConsole() {
    static bool filled = false;
    if (filled) return;
    filled = true;
    VQI_InitMainThread();
    VQI_CreateEngineMutexes();
    VQI_SetVerbosity(0);
    VQI_SetDeveloperMode(true);
    VQI_SetConsoleEnabled(true);
    Recorder().Install();
    Recorder().record = false;
    VQConsole* console = VQI_GetConsole();
    console->Start(nullptr);
    // A quarter of the lines come from a thread named "MirefallowTaskQueue", the rest from the main thread.
    std::thread worker([] {
        VQI_GetThreadContext()->name = "MirefallowTaskQueue";
        for (int i = 0; i < kLines; i += 4) VQ_Print("%s", Texts()[i].c_str());
    });
    worker.join();
    for (int i = 0; i < kLines; ++i)
        if (i % 4) VQ_Print("%s", Texts()[i].c_str());
    console->SetInput("Loader");
    console->open_amount = 1;
}

void BM_ConsoleDrawFilteredHistory(benchmark::State& state) {
    FillConsole();
    VQConsole* console = VQI_GetConsole();
    for (auto _ : state) {
        console->Draw();
        benchmark::DoNotOptimize(console->filtered_lines);
    }
    state.counters["lines"] = console->HistoryCount();
    state.counters["shown"] = console->filtered_lines;
}
BENCHMARK(BM_ConsoleDrawFilteredHistory)->Unit(benchmark::kMicrosecond);

void BM_StrcasestrSameTexts(benchmark::State& state) {
    const std::vector<std::string>& texts = Texts();
    for (auto _ : state) {
        int found = 0;
        for (const std::string& text : texts) found += strcasestr(text.c_str(), "Loader") != nullptr;
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_StrcasestrSameTexts)->Unit(benchmark::kMicrosecond);

}  // namespace
