// The end of the log: what shutdown says last, and in which order.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

#include "EngineHarness.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "core/runtime/FrameTimes.h"
#include "core/runtime/Startup.h"
#include "core/vq_api.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"

namespace {

constexpr int64_t kMs = 1000000;

std::vector<std::string> History() {
    std::vector<std::string> lines;
    VQConsole* console = VQI_GetConsole();
    console->Lock();
    for (int i = 0; i < console->HistoryCount(); i++) {
        const ConsoleLine* line = console->HistoryLine(i);
        if (line && line->text) lines.push_back(line->text);
    }
    console->Unlock();
    return lines;
}

int IndexOf(const std::vector<std::string>& lines, const std::string& text) {
    for (size_t i = 0; i < lines.size(); i++)
        if (lines[i].find(text) != std::string::npos) return (int)i;
    return -1;
}

std::string MakeFolder(const char* name) {
    std::string folder = testing::TempDir() + "/shutdown-" + name + "-" + std::to_string(getpid());
    mkdir(folder.c_str(), 0700);
    return folder;
}

TEST(ShutdownSummary, FilesLeftOpenAreListedAfterTheLogSummary) {
    EngineHarness engine;
    std::string folder = MakeFolder("open");
    FILE* file = fopen((folder + "/kept.txt").c_str(), "w");
    fputs("x", file);
    fclose(file);
    VQFileSystem::Initialize(folder.c_str());
    VQFileSystem::SetEarlyStartupDone(true);
    vq_file_t* kept = VQ_FileSystem_OpenFile("res://kept.txt", "r");
    ASSERT_NE(kept, nullptr);
    VQI_Shutdown();
    std::vector<std::string> lines = History();
    int summary = IndexOf(lines, "VELQO log: ");
    ASSERT_GE(summary, 0);
    ASSERT_EQ((int)lines.size(), summary + 3);
    EXPECT_EQ(lines[summary + 1], "1 files left open..");
    EXPECT_NE(lines[summary + 2].find("File '"), std::string::npos) << lines[summary + 2];
    EXPECT_NE(lines[summary + 2].find("kept.txt' left open."), std::string::npos) << lines[summary + 2];
    VQFileSystem::SetEarlyStartupDone(false);
    VQ_FileSystem_CloseFile(kept);  // the file systems are gone: the handle is only freed
    unlink((folder + "/kept.txt").c_str());
    rmdir(folder.c_str());
}

std::atomic<bool> g_release{false};
void Lingerer(void*) {
    while (!g_release) VQ_Threading_Sleep(5);
}

TEST(ShutdownSummary, StuckThreadWarningComesBeforeTheSummaryWhichCountsIt) {
    EngineHarness engine;
    g_release = false;
    VQ_Threading_CreateThread("Lingerer", Lingerer, nullptr, 0);
    while (VQI_GetRunningThreadCount() == 0) VQ_Threading_Sleep(1);
    VQI_SetShutdownThreadWaitChecks(1);
    VQI_Shutdown();
    std::vector<std::string> lines = History();
    int warning = IndexOf(lines, "file systems and mutexes are left to the end of the process");
    int summary = IndexOf(lines, "VELQO log: ");
    ASSERT_GE(warning, 0);
    ASSERT_GE(summary, 0);
    EXPECT_LT(warning, summary);
    EXPECT_EQ(lines[summary],
              "VELQO log: 0 errors, 1 warnings, " + lines[summary].substr(lines[summary].rfind(", ") + 2))
        << "the warning is counted";
    EXPECT_EQ(lines.back(), "0 files left open..");
    g_release = true;
    while (VQI_GetRunningThreadCount() > 0) VQ_Threading_Sleep(5);
    VQI_SetShutdownThreadWaitChecks(60);
}

TEST(ShutdownSummary, FrameTimesAreLoggedJustBeforeTheLogSummary) {
    EngineHarness engine;
    VQI_ResetFrameTimes();
    engine.RunFrameAt(EngineHarness::now_ns);  // the first frame has nothing to measure against
    engine.RunFrameAt(EngineHarness::now_ns + 16 * kMs);
    engine.RunFrameAt(EngineHarness::now_ns + 16 * kMs);
    engine.RunFrameAt(EngineHarness::now_ns + 28 * kMs);
    VQI_Shutdown();
    std::vector<std::string> lines = History();
    int summary = IndexOf(lines, "VELQO log: ");
    ASSERT_GE(summary, 1);
    EXPECT_EQ(lines[summary - 1],
              "[SYSTEM] Frame times: 3 frames drawn, mean 20.000 ms, median 16.000 ms, 95th percentile 28.000 ms, 99th "
              "percentile 28.000 ms, max 28.000 ms; no still frames.");
}

TEST(FrameTimes, MeanMedianAndNearestRankPercentiles) {
    VQI_ResetFrameTimes();
    vq_frame_time_summary_t none = VQI_SummarizeFrameTimes();
    EXPECT_EQ(none.frames, 0);
    EXPECT_EQ(none.p99_ms, 0.0);
    // 1..200 ms: the 95th percentile is the 190th value, the 99th the 198th.
    for (int i = 200; i >= 1; i--) VQI_RecordFrameTime(i * kMs);
    vq_frame_time_summary_t s = VQI_SummarizeFrameTimes();
    EXPECT_EQ(s.frames, 200);
    EXPECT_NEAR(s.mean_ms, 100.5, 1e-3);
    EXPECT_NEAR(s.median_ms, 100.5, 1e-3);
    EXPECT_NEAR(s.p95_ms, 190.0, 1e-3);
    EXPECT_NEAR(s.p99_ms, 198.0, 1e-3);
    EXPECT_NEAR(s.max_ms, 200.0, 1e-3);
    VQI_ResetFrameTimes();
}

// A frame the renderer left undrawn (its picture had not changed) costs a fraction of a drawn one:
// its interval stays out of the drawn frames' figures and is counted apart, with its own median.
// The interval recorded at a frame's start belongs to the frame before, still or not.
TEST(FrameTimes, StillFramesAreKeptApartFromTheDrawnOnes) {
    EngineHarness engine;
    VQI_ResetFrameTimes();
    engine.RunFrameAt(EngineHarness::now_ns);
    engine.RunFrameAt(EngineHarness::now_ns + 30 * kMs);  // the first frame: 30 ms, drawn
    VQI_RecordStillFrame();                               // the second frame stands still
    VQI_RecordStillFrame();                               // said twice, still one frame
    engine.RunFrameAt(EngineHarness::now_ns + 1 * kMs);   // ... and took 1 ms
    engine.RunFrameAt(EngineHarness::now_ns + 20 * kMs);  // the third: 20 ms, drawn
    VQI_RecordStillFrame();
    engine.RunFrameAt(EngineHarness::now_ns + 3 * kMs);  // the fourth: 3 ms, still
    VQI_RecordStillFrame();                              // the last frame, still, without an interval
    vq_frame_time_summary_t s = VQI_SummarizeFrameTimes();
    EXPECT_EQ(s.frames, 2);
    EXPECT_NEAR(s.median_ms, 25.0, 1e-3);
    EXPECT_NEAR(s.mean_ms, 25.0, 1e-3);
    EXPECT_NEAR(s.max_ms, 30.0, 1e-3);
    EXPECT_EQ(s.still_frames, 3);
    EXPECT_NEAR(s.still_median_ms, 2.0, 1e-3);
    VQI_Shutdown();
    std::vector<std::string> lines = History();
    int summary = IndexOf(lines, "VELQO log: ");
    ASSERT_GE(summary, 1);
    EXPECT_EQ(lines[summary - 1],
              "[SYSTEM] Frame times: 2 frames drawn, mean 25.000 ms, median 25.000 ms, 95th percentile 30.000 ms, "
              "99th percentile 30.000 ms, max 30.000 ms; 3 still frames apart (not drawn), median 2.000 ms.");
    VQI_ResetFrameTimes();
    EXPECT_EQ(VQI_SummarizeFrameTimes().still_frames, 0);
}

}  // namespace
