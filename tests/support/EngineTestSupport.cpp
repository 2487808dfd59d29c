/*
 * Starts the engine base once and lets tests read back the console lines written since a capture
 * was made. A capture holds no text, only the console's line count at its construction; Lines()
 * picks the history lines numbered above it.
 */
#include "EngineTestSupport.h"

#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/Threading.h"

void StartTestEngine() {
    static bool started = false;
    if (started) return;
    started = true;
    VQI_InitMainThread();
    VQI_CreateEngineMutexes();
    VQI_SetVerbosity(0);
    VQI_GetConsole()->Start(nullptr);
}

namespace {
int TotalLines() {
    VQConsole* console = VQI_GetConsole();
    console->Lock();
    int n = (int)console->line_counter;
    console->Unlock();
    return n;
}
}  // namespace

LogCapture::LogCapture() {
    StartTestEngine();
    start_ = TotalLines();
}

// The texts are copied while the console is locked, so the result stays valid when other threads
// log afterwards.
std::vector<std::string> LogCapture::Lines() const {
    std::vector<std::string> lines;
    VQConsole* console = VQI_GetConsole();
    console->Lock();
    for (int i = 0; i < console->HistoryCount(); ++i) {
        const ConsoleLine* line = console->HistoryLine(i);
        if (line && (int)line->line_number > start_ && line->text) lines.push_back(line->text);
    }
    console->Unlock();
    return lines;
}

// Counts lines and not occurrences: a line holding the text twice adds 1.
int LogCapture::Count(const std::string& text) const {
    int n = 0;
    for (const std::string& line : Lines()) {
        if (line.find(text) != std::string::npos) ++n;
    }
    return n;
}

std::string LogCapture::All() const {
    std::string all;
    for (const std::string& line : Lines()) all += line + "\n";
    return all;
}
