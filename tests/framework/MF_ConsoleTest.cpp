/*
 * Drives an MF_Console through printing, drawing and updating, with time read from g_now and the
 * graphics calls recorded by a fake engine. The fixture installs the fake first and then puts its
 * own GetFont into vq->graphics. A typical test adds lines, moves g_now by hand and calls Draw or
 * Update, then reads the recorded calls, the log or the line count. The last test sets a printing
 * thread against a drawing one to show that their two locks do not leave both waiting.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "../script/LuaTestSupport.h"
#include "FrameworkTestSupport.h"
#include "core/EngineFlags.h"
#include "core/Threading.h"
#include "core/vq_api.h"
#include "framework/MF_Console.h"
#include "graphics/Fonts.h"

namespace {

using luatest::LogContains;
using luatest::LogMark;

std::atomic<uint32_t> g_now{0};  // read by the printing thread too
vq_font_t g_font;

class MFConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        fwtest::StartFresh();
        fake_ = &luatest::InstallFakeEngine();
        g_now = 1000;
        MF_Console::SetClockForTests([]() -> uint32_t { return g_now.load(); });
        g_font = vq_font_t{};
        g_font.height = 20;
        vq->graphics->GetFont = [](const char*) { return &g_font; };
    }
    void TearDown() override {
        MF_Console::SetClockForTests(nullptr);
        fwtest::Finish();
    }
    luatest::FakeEngine* fake_ = nullptr;
};

TEST_F(MFConsoleTest, APrintedLineFadesOverItsLastQuarterSecondAndGoesAtTwoSeconds) {
    MF_Console console;
    console.Init();
    LogMark();
    console.Print(0, "hello %d", 7);
    EXPECT_TRUE(LogContains("hello 7"));
    // A printed line lives 2000 ms. At 1875 ms it has 125 left of the 250 ms fade, so the alpha is
    // 125 / 250 = 0.5.
    g_now = 1000 + 1875;
    console.Draw();
    EXPECT_EQ(fake_->Last("SetAlpha"), "SetAlpha 0.5");
    EXPECT_EQ(fake_->Last("DrawText"), "DrawText hello 7");
    g_now = 1000 + 1999;
    console.Update();
    EXPECT_EQ(console.GetLineCount(), 1);
    g_now = 1000 + 2000;
    console.Update();
    EXPECT_EQ(console.GetLineCount(), 0);
}

TEST_F(MFConsoleTest, WarningsAreYellowAndOthersWhite) {
    MF_Console console;
    console.Init();
    console.Print(1, "careful");
    console.Draw();
    EXPECT_EQ(fake_->Last("SetColor"), "SetColor 1 1 0");
    console.Print(2, "error");
    // The clock has not moved, so both lines are still alive and drawn oldest first; the last
    // colour set belongs to the error. Clearing the calls keeps the first Draw's yellow out.
    fake_->calls.clear();
    console.Draw();
    EXPECT_EQ(fake_->Last("SetColor"), "SetColor 1 1 1");
    EXPECT_EQ(fake_->Last("GetFont"), "");  // the test's font answers without recording
}

TEST_F(MFConsoleTest, AZeroSecondLineIsNotLoggedAndGoesAtTheNextUpdate) {
    MF_Console console;
    console.Init();
    LogMark();
    ASSERT_NE(console.AddLine(0, "silent", 0.0f), nullptr);
    EXPECT_FALSE(LogContains("silent"));
    console.Draw();
    EXPECT_EQ(fake_->Last("SetAlpha"), "SetAlpha 1");
    console.Update();
    EXPECT_EQ(console.GetLineCount(), 0);
    console.AddLine(0, "four seconds", 4.0f);
    console.AddLine(0, "nan", NAN);
    EXPECT_TRUE(LogContains("four seconds"));
    // One millisecond short of four seconds the first line must remain, so a count of 1 also shows
    // that the NaN line is gone.
    g_now += 3999;
    console.Update();
    EXPECT_EQ(console.GetLineCount(), 1);
}

TEST_F(MFConsoleTest, BarsAreDrawnAsTextNotMarkup) {
    MF_Console console;
    console.Init();
    console.Print(0, "%s", "a|b");
    console.AddLine(0, "|#ff0000|red", 1.0f);
    fake_->calls.clear();
    console.Draw();
    std::vector<std::string> drawn;
    for (const std::string& call : fake_->calls) {
        if (call.rfind("DrawText ", 0) == 0) drawn.push_back(call);
    }
    // Each bar is doubled on its way to DrawText, because a single one would start markup such as
    // the colour in the second line.
    std::vector<std::string> expected = {"DrawText a||b", "DrawText ||#ff0000||red"};
    EXPECT_EQ(drawn, expected);
}

TEST_F(MFConsoleTest, BeforeInitPrintOnlyFormats) {
    MF_Console console;
    LogMark();
    // The result is the formatted length, as with printf: "abc12" has 5 characters.
    EXPECT_EQ(console.Print(0, "abc%d", 12), 5);
    EXPECT_EQ(console.AddLine(0, "x", 1.0f), nullptr);
    EXPECT_FALSE(LogContains("abc12"));
    console.Draw();
    EXPECT_FALSE(fake_->Called("DrawText"));
}

// The text calls take the font cache's lock; a thread printing while it holds that lock must not
// meet a drawing that holds the console's lock.
VQMutex* g_fontLock = nullptr;

float LockedTextHeight(vq_font_t*, const char*, ...) {
    VQ_Threading_LockMutex(g_fontLock);
    VQ_Threading_UnlockMutex(g_fontLock);
    return 10.0f;
}

float LockedDrawText(vq_font_t*, float*, float*, const char*, ...) {
    VQ_Threading_LockMutex(g_fontLock);
    VQ_Threading_UnlockMutex(g_fontLock);
    return 10.0f;
}

TEST_F(MFConsoleTest, PrintingUnderTheFontLockWhileDrawingEnds) {
    g_fontLock = VQ_Threading_CreateMutex("GET_FONT");
    vq->graphics->GetTextHeight = LockedTextHeight;
    vq->graphics->DrawText = LockedDrawText;
    int verbosity = VQI_GetVerbosity();
    VQI_SetVerbosity(3);  // ten thousand lines need not reach the console history
    MF_Console console;
    console.Init();

    std::mutex doneMutex;
    std::condition_variable doneSignal;
    int finished = 0;
    // Threads that wait on each other can never be joined, so after two minutes without both
    // finishing the process is aborted instead of hanging.
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(doneMutex);
        if (!doneSignal.wait_for(lock, std::chrono::minutes(2), [&] { return finished == 2; })) {
            fprintf(stderr, "console drawing and printing are stuck on each other\n");
            abort();
        }
    });
    auto finish = [&] {
        std::lock_guard<std::mutex> lock(doneMutex);
        ++finished;
        doneSignal.notify_all();
    };
    std::thread printer([&] {
        for (int i = 0; i < 10000; ++i) {
            // This thread takes the font lock first and the console's inside Print. A Draw that
            // kept the console's lock across DrawText would take them the other way round and
            // hang.
            VQ_Threading_LockMutex(g_fontLock);
            console.Print(0, "line %d", i);
            VQ_Threading_UnlockMutex(g_fontLock);
        }
        finish();
    });
    for (int frame = 0; frame < 600; ++frame) {
        console.Draw();
        // 600 frames of 16 ms make 9600 ms, so printed lines also expire during the run and Update
        // removes them while Print adds others.
        g_now += 16;
        console.Update();
    }
    finish();
    printer.join();
    watchdog.join();
    VQI_SetVerbosity(verbosity);
    EXPECT_EQ(finished, 2);
}

}  // namespace
