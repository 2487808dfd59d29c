/*
 * Runs VQI_Shutdown from several engine states and checks what it leaves behind: the program's
 * init and shutdown call counts, the renderer pointer, the order of the console lines, and the
 * file systems and mutexes. The last two tests are a pair: with a thread still running the mutexes
 * stay, with none they are gone. The console is read after the shutdown, so its history has to
 * outlast it.
 */
#include "EngineHarness.h"

#include "core/Log.h"
#include "core/Threading.h"
#include "core/runtime/Startup.h"
#include "core/vq_api.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdio.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int64_t kMs = 1000000;

TEST(EngineShutdown, DoesNothingBeforeAnyStart) {
    vq = nullptr;
    VQI_Shutdown();  // must not touch anything that does not exist
    SUCCEED();
}

TEST(EngineShutdown, ProgramShutdownOnlyWhenInitRan) {
    for (bool ran_frame : {false, true}) {
        EngineHarness engine;
        // Init is expected to run with a frame, not with the harness: the pass without a frame
        // wants 0 init and 0 shutdown calls, the other 1 and 1.
        if (ran_frame) engine.RunFrameAt(EngineHarness::now_ns + 16 * kMs);
        VQI_Shutdown();
        EXPECT_EQ(Calls().init, ran_frame ? 1 : 0);
        EXPECT_EQ(Calls().shutdown, ran_frame ? 1 : 0);
        EXPECT_FALSE(engine.state->program_initialized);
        EXPECT_EQ(engine.state->renderer, nullptr) << "the renderer object is deleted";
    }
}

TEST(EngineShutdown, StepsLoggedInOrder) {
    EngineHarness engine;
    engine.RunFrameAt(EngineHarness::now_ns + 16 * kMs);
    VQI_Shutdown();
    const char* order[] = {"VELQO Shutdown.",
                           "Performance optimization: skipping releasing resources at exit.",
                           "Deinitializing sound implementation...",
                           "Velqo RendererImplementation Shutdown.",
                           "Shutdown successful. Closing console and logging.",
                           "Frame times: ",
                           "VELQO log: ",
                           "0 files left open.."};
    const int count = (int)(sizeof(order) / sizeof(order[0]));
    VQConsole* console = VQI_GetConsole();
    int next = 0;
    for (int i = 0; i < console->HistoryCount() && next < count; i++) {
        const ConsoleLine* line = console->HistoryLine(i);
        // A line moves the search on by one entry at most, and unrelated lines in between are
        // passed over. An entry logged before its turn is missed, so next stays on it and the
        // message below names it.
        if (line && line->text && std::string(line->text).find(order[next]) != std::string::npos) next++;
    }
    EXPECT_EQ(next, count) << "missing or out of order: " << (next < count ? order[next] : "");
    const ConsoleLine* last = console->HistoryLine(console->HistoryCount() - 1);
    ASSERT_NE(last, nullptr);
    EXPECT_STREQ(last->text, "0 files left open..") << "the open-file report ends the log";
}

std::atomic<bool> g_release{false};

void Lingerer(void*) {
    while (!g_release) VQ_Threading_Sleep(5);
}

TEST(EngineShutdown, ThreadsLeftRunningKeepFileSystemsAndMutexes) {
    EngineHarness engine;
    std::string folder = testing::TempDir() + "/shutdown-res-" + std::to_string(getpid());
    mkdir(folder.c_str(), 0700);
    FILE* file = fopen((folder + "/probe.txt").c_str(), "w");
    fputs("x", file);
    fclose(file);
    VQFileSystem::Initialize(folder.c_str());
    ASSERT_TRUE(VQ_FileSystem_FileExists("res://probe.txt"));

    // Left true by an earlier run of this test, the flag would let the new thread return at once.
    g_release = false;
    VQ_Threading_CreateThread("Lingerer", Lingerer, nullptr, 0);
    while (VQI_GetRunningThreadCount() == 0) VQ_Threading_Sleep(1);
    // Lingerer ends only once g_release is set, after VQI_Shutdown has returned, so the shutdown
    // has to give up waiting for it.
    VQI_SetShutdownThreadWaitChecks(1);
    VQI_Shutdown();
    EXPECT_EQ(engine.CountLines("file systems and mutexes are left to the end of the process"), 1);
    EXPECT_NE(VQI_GetEngineMutex(VQ_MUTEX_PRINT), nullptr);
    EXPECT_NE(VQI_GetEngineMutex(VQ_MUTEX_UNKNOWN), nullptr);
    EXPECT_TRUE(VQ_FileSystem_FileExists("res://probe.txt")) << "the still-running thread may use the file systems";

    // The next test expects the mutexes to be deleted, so the thread must be gone before this one
    // ends.
    g_release = true;
    while (VQI_GetRunningThreadCount() > 0) VQ_Threading_Sleep(5);
    VQI_SetShutdownThreadWaitChecks(60);
    unlink((folder + "/probe.txt").c_str());
    rmdir(folder.c_str());
}

TEST(EngineShutdown, AllThreadsDoneDeletesFileSystemsAndMutexes) {
    EngineHarness engine;
    VQI_Shutdown();
    EXPECT_EQ(VQI_GetEngineMutex(VQ_MUTEX_PRINT), nullptr);
    EXPECT_EQ(engine.CountLines("left to the end of the process"), 0);
}

}  // namespace
