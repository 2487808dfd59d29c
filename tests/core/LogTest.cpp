#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "CoreTestSupport.h"
#include "core/CoreServices.h"
#include "core/EngineFlags.h"
#include "core/vq_api.h"

namespace {
const char* kLinePattern = R"(^\d{4,}: \[\d{2}:\d{2}\.\d{2}\] )";

std::vector<std::string> g_alerts;
int RecordAlert(int level, int, const char* text) {
    g_alerts.push_back(text);
    return 4;
}

class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A log is written only with the console and logging on, as the engine starts.
        VQI_SetConsoleEnabled(true);
        VQI_SetLoggingEnabled(true);
        path = StartEngineLog(::testing::UnitTest::GetInstance()->current_test_info()->name());
        g_alerts.clear();
        VQI_SetNativeAlertHandler(RecordAlert);
    }
    void TearDown() override {
        VQI_GetConsole()->Stop();
        VQI_SetNativeAlertHandler(nullptr);
        remove(path.c_str());
    }
    std::string path;
};
}  // namespace

TEST_F(LogTest, BannerIsThreeSystemLines) {
    std::vector<std::string> lines = ReadLines(path);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(std::regex_search(
        lines[0], std::regex(std::string(kLinePattern) + R"(\[SYSTEM\] Ostrel VQ \(API 15\.104\.17 built )")))
        << lines[0];
    EXPECT_EQ(lines[1].substr(lines[1].find("] [SYSTEM] ") + 11), std::string(51, '-'));
    EXPECT_TRUE(std::regex_search(lines[2], std::regex(R"(Logging started on \d{4}-\d{2}-\d{2}\.$)"))) << lines[2];
    EXPECT_EQ(lines[0].substr(0, 6), "0001: ");
}

TEST_F(LogTest, LineFormatsOfMainAndNamedThreads) {
    VQ_Print("plain %d", 1);
    VQ_Log(1, "warned %s", "x");
    uint32_t id = 0;
    std::atomic<bool> done{false};
    struct Arg {
        std::atomic<bool>* done;
    } arg{&done};
    id = VQ_Threading_CreateThread(
        "Loader",
        [](void* p) {
            VQ_Print("from loader");
            VQ_Log(2, "loader failed");
            static_cast<Arg*>(p)->done->store(true);
        },
        &arg, 0);
    ASSERT_NE(id, 0u);
    while (!done) VQ_Threading_Sleep(1);
    std::vector<std::string> lines = ReadLines(path);
    ASSERT_EQ(lines.size(), 7u);
    std::string p = kLinePattern;
    EXPECT_TRUE(std::regex_match(lines[3], std::regex(p.substr(0, p.size()) + "plain 1$"))) << lines[3];
    EXPECT_TRUE(std::regex_match(lines[4], std::regex(p + R"(\[WARNING\] warned x$)"))) << lines[4];
    EXPECT_TRUE(std::regex_match(lines[5], std::regex(p + R"(\[Loader\]> from loader$)"))) << lines[5];
    EXPECT_TRUE(std::regex_match(lines[6], std::regex(p + R"(\[Loader\]> \[ERROR\] loader failed$)"))) << lines[6];
    EXPECT_EQ(lines[5].substr(0, 6), "0006: ");
}

TEST_F(LogTest, MultiLineTextBecomesNumberedLinesAndBadLevelsCountAsErrors) {
    VQ_Log(1, "a\n\nb\n");
    VQ_Log(9, "nine");
    VQConsole* c = VQI_GetConsole();
    EXPECT_EQ(c->line_counter, 6u);
    EXPECT_EQ(c->counters[1], 2);
    EXPECT_EQ(c->counters[2], 1);
    std::vector<std::string> lines = ReadLines(path);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_NE(lines[3].find("] [WARNING] a"), std::string::npos);
    EXPECT_NE(lines[4].find("] [WARNING] b"), std::string::npos);
    EXPECT_NE(lines[5].find("] [ERROR] nine"), std::string::npos);
    c->Lock();
    const ConsoleLine* last = c->HistoryLine(c->HistoryCount() - 1);
    EXPECT_EQ(last->level, 2);
    EXPECT_STREQ(last->text, "[ERROR] nine");
    EXPECT_STREQ(last->thread_name, "MAIN");
    c->Unlock();
}

TEST(LogVerbosity, DefaultVerbosityDropsInformationAndWarnings) {
    std::string path = StartEngineLog("verbosity", 2);
    EXPECT_EQ(VQ_Print("dropped"), 0);
    EXPECT_EQ(VQ_Log(1, "dropped"), 0);
    EXPECT_EQ(VQ_Log(3, "kept"), 4);
    std::vector<std::string> lines = ReadLines(path);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NE(lines[3].find("[SYSTEM] kept"), std::string::npos);
    VQI_GetConsole()->Stop();
    remove(path.c_str());
}

TEST_F(LogTest, HistoryKeeps16384LinesWithOverflowMarker) {
    VQConsole* c = VQI_GetConsole();
    for (int i = c->HistoryCount(); i < 16384; ++i) c->Write(0, "x");
    EXPECT_EQ(c->HistoryCount(), 16384);
    c->Write(0, "the 16385th");
    ASSERT_EQ(c->HistoryCount(), 16384);
    const ConsoleLine* first = c->HistoryLine(0);
    EXPECT_STREQ(first->text, "...");
    EXPECT_EQ(first->line_number, 0u);
    EXPECT_EQ(first->level, 3);
    EXPECT_EQ(c->HistoryLine(1)->line_number, 3u);  // lines 1 and 2 are gone
    EXPECT_STREQ(c->HistoryLine(16383)->text, "the 16385th");
    c->Write(0, "one more");
    EXPECT_EQ(c->HistoryCount(), 16384);
    EXPECT_EQ(c->HistoryLine(1)->line_number, 4u);
}

TEST_F(LogTest, EightThreadsWriteOnlyWholeLines) {
    const int kThreads = 8, kLines = 10000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            VQI_GetThreadContext()->name.Format("Writer%d", t);
            for (int i = 0; i < kLines; ++i) VQ_Print("thread %d line %d with some padding text", t, i);
        });
    }
    for (auto& th : threads) th.join();
    std::vector<std::string> lines = ReadLines(path);
    ASSERT_EQ(lines.size(), 3u + kThreads * kLines);
    std::regex whole(std::string(kLinePattern) + R"(\[Writer(\d)\]> thread (\d) line (\d+) with some padding text$)");
    std::set<long> numbers;
    std::vector<int> perThread(kThreads, 0);
    for (size_t i = 3; i < lines.size(); ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[i], m, whole)) << "line " << i << ": " << lines[i];
        ASSERT_EQ(m[1], m[2]);
        ++perThread[std::stoi(m[2])];
        numbers.insert(std::stol(lines[i].substr(0, lines[i].find(':'))));
    }
    for (int n : perThread) EXPECT_EQ(n, kLines);
    EXPECT_EQ(numbers.size(), (size_t)kThreads * kLines);
}

TEST_F(LogTest, PlainPopupShownOnceButtonPopupEveryTime) {
    VQI_SetDeveloperMode(true);
    EXPECT_EQ(VQ_Popup(1, "same text %d", 1), 4);
    EXPECT_EQ(VQ_Popup(1, "same text %d", 1), 1);
    EXPECT_EQ(VQI_ShowPopup(1, 4, "ask", 0), 4);
    EXPECT_EQ(VQI_ShowPopup(1, 4, "ask", 0), 4);
    ASSERT_EQ(g_alerts.size(), 3u);
    EXPECT_EQ(g_alerts[0], "same text 1");
    // Both raises of the plain popup are still logged.
    std::string text = ReadWholeFile(path);
    size_t first = text.find("[POPUP] same text 1");
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(text.find("[POPUP] same text 1", first + 1), std::string::npos);
    VQI_SetDeveloperMode(false);
    EXPECT_EQ(VQ_Popup(1, "outside developer mode"), 4);
    EXPECT_EQ(g_alerts.size(), 3u);
    EXPECT_EQ(VQI_ShowPopup(1, 0, "forced", 1), 4);
    EXPECT_EQ(g_alerts.size(), 4u);
    VQI_SetFeatureText(VQ_FEATURES_PROGRAM, "NO_POPUPS");
    EXPECT_EQ(VQI_ShowPopup(1, 0, "suppressed", 1), 4);
    EXPECT_EQ(g_alerts.size(), 4u);
    VQI_SetFeatureText(VQ_FEATURES_PROGRAM, nullptr);
}

TEST_F(LogTest, PopupFromAnotherThreadWaitsForTheFrame) {
    VQI_SetDeveloperMode(true);
    std::thread([] { VQ_Popup(2, "loader trouble"); }).join();
    EXPECT_TRUE(g_alerts.empty());
    EXPECT_EQ(VQI_GetQueuedPopupCount(), 1);
    EXPECT_NE(ReadWholeFile(path).find("[ERROR] [POPUP] loader trouble"), std::string::npos);
    VQI_ShowQueuedPopups();
    ASSERT_EQ(g_alerts.size(), 1u);
    EXPECT_EQ(g_alerts[0], "loader trouble");
    EXPECT_EQ(VQI_GetQueuedPopupCount(), 0);
    VQI_SetDeveloperMode(false);
}

TEST_F(LogTest, ErrorReportCarriesTheThreadContext) {
    VQI_SetDeveloperMode(true);
    VQ_PushThreadContext("Loading stage 'x'");
    VQ_PushThreadContext("Reading actor 'y'");
    EXPECT_STREQ(VQI_GetThreadContextText().Get(), "Loading stage 'x'\nReading actor 'y'");
    VQ_Popup(2, "bad value");
    VQ_Popup(1, "warning without context");
    VQ_PopThreadContext();
    VQ_PopThreadContext();
    EXPECT_TRUE(VQI_GetThreadContextText().IsEmpty());
    VQ_PopThreadContext();  // empty: reported instead
    ASSERT_EQ(g_alerts.size(), 3u);
    EXPECT_EQ(g_alerts[0], "bad value\n\nContext:\nLoading stage 'x'\nReading actor 'y'");
    EXPECT_EQ(g_alerts[1], "warning without context");
    EXPECT_EQ(g_alerts[2], "Tried to pop from empty thread context stack.\n\nThread: 'MAIN'");
    VQI_SetDeveloperMode(false);
}

TEST(LogFileName, FixedOutsideDeveloperModeTimedInside) {
    VQI_SetProgramId("Kvorn Test");
    VQI_SetDeveloperMode(false);
    EXPECT_STREQ(VQConsole::MakeLogFileName(nullptr).Get(), "logs://Kvorn-Test.log");
    VQI_SetDeveloperMode(true);
    nString timed = VQConsole::MakeLogFileName(nullptr);
    EXPECT_TRUE(std::regex_match(timed.Get(), std::regex(R"(logs://Kvorn-Test-\d{4}-\d{2}-\d{2}-\d{2}-\d{2}\.log)")))
        << timed.Get();
    static std::string taken;
    taken = timed.Get();
    nString second = VQConsole::MakeLogFileName([](const char* p) { return taken == p ? 1 : 0; });
    EXPECT_EQ(std::string(second.Get()), taken.substr(0, taken.size() - 4) + "-1.log");
    VQI_SetFeatureText(VQ_FEATURES_COMMAND_LINE, "FIXED_LOGNAME,LOGS_IN_WORKING_DIR");
    EXPECT_STREQ(VQConsole::MakeLogFileName(nullptr).Get(), "res://Kvorn-Test.log");
    VQI_SetFeatureText(VQ_FEATURES_COMMAND_LINE, nullptr);
    VQI_SetDeveloperMode(false);
}

TEST(LogFile, UnwritablePathKeepsLoggingInMemory) {
    VQI_InitMainThread();
    VQI_CreateEngineMutexes();
    VQI_SetVerbosity(0);
    VQConsole* c = VQI_GetConsole();
    c->Start("/nonexistent-folder/x.log");
    EXPECT_EQ(c->log_path[0], 0);
    VQ_Print("still here");
    c->Lock();
    bool found = false;
    for (int i = 0; i < c->HistoryCount(); ++i) {
        if (std::string(c->HistoryLine(i)->text).find("Console: failed to open a file for logging.") !=
            std::string::npos)
            found = true;
    }
    EXPECT_TRUE(found);
    EXPECT_STREQ(c->HistoryLine(c->HistoryCount() - 1)->text, "still here");
    c->Unlock();
    c->Stop();
}

TEST(Features, WholeTokensOnly) {
    VQI_SetFeatureText(VQ_FEATURES_PROGRAM, "DEVELOPER_MODE,SHOW_FPS_X");
    VQI_SetFeatureText(VQ_FEATURES_VARIANT, "MOBILE;AUTOSCALE");
    VQI_SetFeatureText(VQ_FEATURES_COMMAND_LINE, "MODS STAGE_EDITOR");
    struct Case {
        const char* token;
        bool expected;
    } cases[] = {{"DEVELOPER_MODE", true}, {"SHOW_FPS", false}, {"SHOW_FPS_X", true},
                 {"AUTOSCALE", true},      {"MOBILE", true},    {"STAGE_EDITOR", true},
                 {"MODS", true},           {"mods", false},     {"", false},
                 {nullptr, false},         {"EDITOR", false}};
    for (const Case& c : cases) EXPECT_EQ(VQ_HasFeature(c.token), c.expected) << (c.token ? c.token : "null");
    for (int i = 0; i < 3; ++i) VQI_SetFeatureText(i, nullptr);
    EXPECT_FALSE(VQ_HasFeature("MODS"));
}

// A token counts where it stands whole, also after a longer word that begins with it.
TEST(Features, TokensAreFoundPastPartialMatches) {
    struct Case {
        const char* text;
        const char* token;
        bool expected;
    } cases[] = {{"AA,A", "A", true},
                 {"AAA", "A", false},
                 {"xA A", "A", true},
                 {"A;", "A", true},
                 {"BA,AB", "A", false},
                 {"SHOW_FPS_X SHOW_FPS", "SHOW_FPS", true},
                 {"SHOW_FPSSHOW_FPS", "SHOW_FPS", false},
                 {"", "A", false}};
    for (const Case& c : cases) EXPECT_EQ(VQI_TextHasToken(c.text, c.token), c.expected) << c.text << " / " << c.token;
    // One pass: a megabyte of a letter, asked for the letter alone.
    std::string many(1 << 20, 'A');
    EXPECT_FALSE(VQI_TextHasToken(many.c_str(), "A"));
    EXPECT_TRUE(VQI_TextHasToken((many + ",A").c_str(), "A"));
}

TEST(Shutdown, SignalLogsOnceAndKeepsTheFlag) {
    std::string path = StartEngineLog("shutdown", 2);
    vq_api_t table = {};
    vq = &table;
    uint8_t programFlag = 0;
    VQI_SetProgramShutdownFlag(&programFlag);
    EXPECT_FALSE(VQ_IsShutdownRequested());
    VQ_SignalShutdown();
    VQ_SignalShutdown();
    EXPECT_TRUE(VQ_IsShutdownRequested());
    EXPECT_EQ(programFlag, 1);
    std::string text = ReadWholeFile(path);
    size_t at = text.find("[SYSTEM] Signalling shutdown at ");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(text.find("Signalling shutdown", at + 40), std::string::npos);
    // The flag stays for the program; the cases after this one run in an engine not shutting down.
    VQI_ResetShutdownSignal();
    VQI_SetProgramShutdownFlag(nullptr);
    vq = nullptr;
    VQI_GetConsole()->Stop();
    remove(path.c_str());
}
