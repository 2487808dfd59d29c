// Log lines, thread names and a filter from the input, through the console's filter and drawing on
// the recording graphics service: drawing must add no log line and ask for no bitmap.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "../ConsoleTestSupport.h"
#include "core/Console.h"
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/Threading.h"

namespace {

RecordingGraphics g_recorder;

void StartOnce() {
    static bool started = false;
    if (started) return;
    started = true;
    VQI_InitMainThread();
    VQI_CreateEngineMutexes();
    VQI_SetVerbosity(0);
    VQI_SetDeveloperMode(true);
    VQI_SetConsoleEnabled(true);
    g_recorder.Install();
    g_recorder.record = false;
    VQI_GetConsole()->Start(nullptr);
}

// Pieces split at zero bytes: the filter first, then pairs of thread name and line text.
std::vector<std::string> Pieces(const uint8_t* data, size_t size) {
    std::vector<std::string> out(1);
    for (size_t i = 0; i < size && out.size() < 64; ++i) {
        if (data[i] == 0)
            out.emplace_back();
        else
            out.back() += (char)data[i];
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    StartOnce();
    VQConsole* console = VQI_GetConsole();
    std::vector<std::string> pieces = Pieces(data, size);
    for (size_t i = 1; i + 1 < pieces.size(); i += 2) {
        std::string thread = pieces[i], text = pieces[i + 1];
        std::thread t([&] {
            VQI_GetThreadContext()->name = thread.c_str();
            VQ_Print("%s", text.c_str());
        });
        t.join();
    }
    console->SetInput(pieces[0].size() <= 510 ? pieces[0].c_str() : nullptr);
    console->open_amount = 1;
    console->Lock();
    uint32_t before = console->line_counter;
    console->Unlock();
    g_recorder.image_blocks = 0;
    console->Draw();
    console->Lock();
    uint32_t after = console->line_counter;
    console->Unlock();
    if (after != before || g_recorder.image_blocks != 0) {
        fprintf(stderr, "console drawing logged %u lines and asked for %d bitmaps\n", after - before,
                g_recorder.image_blocks);
        abort();
    }
    return 0;
}
