// The game as started from a shell: its options and exit codes, what it says when it cannot
// run, what it logs, and how it ends when its window is taken away.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

const std::string kKvorn = std::string(VQ_BINARY_DIR) + "/kvorn";
const std::string kFixtures = std::string(VQ_SOURCE_DIR) + "/tests/fixtures/startup";

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string MakeUserFolder(const char* name) {
    std::string folder = testing::TempDir() + "/kvorn-cl-" + name + "-" + std::to_string(getpid());
    std::string command = "rm -rf '" + folder + "'";
    if (system(command.c_str()) != 0) return folder;
    mkdir(folder.c_str(), 0700);
    return folder;
}

struct RunResult {
    int status = -1;
    std::string out, err;
};

// Runs argv with stdout and stderr into files of folder; env entries with an empty value are unset.
RunResult RunCommand(const std::vector<std::string>& command, const std::string& folder,
                     const std::map<std::string, std::string>& env = {}) {
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        std::string name = entry.substr(0, entry.find('='));
        if (!env.count(name)) environment.push_back(entry);
    }
    for (const auto& e : env)
        if (!e.second.empty()) environment.push_back(e.first + "=" + e.second);
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(&e[0]);
    envp.push_back(nullptr);
    std::vector<std::string> parts = command;
    std::vector<char*> argv;
    for (std::string& part : parts) argv.push_back(&part[0]);
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, (folder + "/stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, (folder + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    RunResult run;
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
        // A run that does not end by itself fails the test instead of holding it up.
        int status = 0;
        pid_t ended = 0;
        for (int waited = 0; waited < 1200 && ended == 0; waited++) {
            ended = waitpid(pid, &status, WNOHANG);
            if (ended == 0) usleep(50000);
        }
        if (ended == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            run.status = -2;
        } else if (ended == pid) {
            run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    run.out = ReadFile(folder + "/stdout.txt");
    run.err = ReadFile(folder + "/stderr.txt");
    return run;
}

// kvorn in a virtual display of its own: the display the tests share refuses clients when many
// parallel tests hold it.
RunResult RunKvorn(const std::vector<std::string>& arguments, const std::string& folder,
                   const std::map<std::string, std::string>& env = {}) {
    std::vector<std::string> command = {"xvfb-run", "-a", "-s", "-screen 0 1280x720x24"};
    command.push_back(kKvorn);
    command.insert(command.end(), arguments.begin(), arguments.end());
    command.push_back("--probe");
    command.push_back("/dev/null");
    return RunCommand(command, folder, env);
}

// kvorn in a virtual display of its own, with a screen of the given size.
RunResult RunKvornOnScreen(const std::string& screen, const std::vector<std::string>& arguments,
                           const std::string& folder) {
    std::vector<std::string> command = {"xvfb-run", "-a", "-s", "-screen 0 " + screen + "x24", kKvorn};
    command.insert(command.end(), arguments.begin(), arguments.end());
    command.push_back("--probe");
    command.push_back("/dev/null");
    return RunCommand(command, folder);
}

TEST(KvornCommandLine, HelpBadOptionsAndFailedRunsHaveTheirExitCodes) {
    std::string user = MakeUserFolder("options");
    RunResult help = RunCommand({kKvorn, "--help"}, user);
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(Contains(help.out, "usage: kvorn")) << help.out;
    EXPECT_TRUE(Contains(help.out, "--uncapped"));
    EXPECT_TRUE(Contains(help.out, "--fixed-step"));
    EXPECT_TRUE(Contains(help.out, "--probe FILE"));
    EXPECT_TRUE(Contains(help.out, "--seed S"));
    const std::vector<std::vector<std::string>> bad = {{"--bogus"},        {"--frames", "0"}, {"--frames", "ten"},
                                                       {"--size", "0x10"}, {"stray"},         {"--features"},
                                                       {"--seed", "x"},    {"--seed", "-1"},  {"--seed"}};
    for (const auto& arguments : bad) {
        std::vector<std::string> command = {kKvorn};
        command.insert(command.end(), arguments.begin(), arguments.end());
        RunResult run = RunCommand(command, user);
        EXPECT_EQ(run.status, 2) << arguments[0];
        EXPECT_TRUE(Contains(run.err, "usage: kvorn")) << arguments[0] << ": " << run.err;
    }
    RunResult failed = RunKvorn({"--frames", "3", "--data", kFixtures + "/no_prog_data", "--user-dir", user}, user);
    EXPECT_EQ(failed.status, 1) << failed.err;
}

TEST(KvornCommandLine, WithoutADisplayItSaysSoAndWhereTheLogIs) {
    std::string user = MakeUserFolder("nodisplay");
    RunResult run = RunCommand(
        {kKvorn, "--frames", "3", "--probe", "/dev/null", "--data", kFixtures + "/info_data", "--user-dir", user}, user,
        {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Contains(run.err, "No display was found")) << run.err;
    EXPECT_TRUE(Contains(run.err, "xvfb-run -a")) << run.err;
    EXPECT_TRUE(Contains(run.err, "kvorn: log file " + user + "/logs/")) << run.err;
    EXPECT_FALSE(Contains(run.err, "display adapter driver")) << run.err;
}

TEST(KvornCommandLine, BrokenProgXmlIsExplainedOnStderr) {
    std::string user = MakeUserFolder("brokenprog");
    RunResult run = RunKvorn({"--frames", "3", "--data", kFixtures + "/broken_prog_data", "--user-dir", user}, user);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Contains(run.err, "Parsing error")) << run.err;
    EXPECT_TRUE(Contains(run.err, "around line 3 in XML 'res://prog.xml'")) << run.err;
}

TEST(KvornCommandLine, StartUpWarningsReachTheLogAtTheConfiguredVerbosity) {
    std::string user = MakeUserFolder("cutvalue");
    RunResult run = RunKvorn(
        {"--frames", "3", "--features", "FIXED_LOGNAME", "--data", kFixtures + "/cut_value_data", "--user-dir", user},
        user);
    ASSERT_EQ(run.status, 0) << run.err;
    std::string log = ReadFile(user + "/logs/kvorn-test.log");
    EXPECT_TRUE(
        Contains(log, "[WARNING] [POPUP] prog.xml: value of 'version' is longer than 15 characters and was cut"))
        << log;
}

TEST(KvornCommandLine, LoggingAndConsoleAreOffUnlessConfigured) {
    std::string user = MakeUserFolder("quiet");
    RunResult run = RunKvorn(
        {"--frames", "3", "--features", "FIXED_LOGNAME", "--data", kFixtures + "/quiet_data", "--user-dir", user},
        user);
    ASSERT_EQ(run.status, 0) << run.err;
    struct stat st;
    EXPECT_NE(stat((user + "/logs/kvorn-test.log").c_str(), &st), 0) << "no DEVELOPER node: no log";
    EXPECT_FALSE(Contains(run.err, "kvorn: log file")) << run.err;
}

// The window's own size chooses the variant: a small window on a large screen is small.
TEST(KvornCommandLine, SizeClassFollowsTheWindowNotTheScreen) {
    const struct {
        const char* screen;
        const char* window;
        const char* title;
    } cases[] = {{"1920x1080", "1920x1080", "Kvorn Large"},
                 {"1080x1920", "1080x1920", "Kvorn Large"},
                 {"1920x1080", "1280x720", "Kvorn Small"},
                 {"1280x1024", "1280x720", "Kvorn Small"}};
    for (const auto& c : cases) {
        std::string user = MakeUserFolder("size");
        RunResult run = RunKvornOnScreen(c.screen,
                                         {"--frames", "2", "--size", c.window, "--features", "FIXED_LOGNAME", "--data",
                                          kFixtures + "/size_data", "--user-dir", user},
                                         user);
        ASSERT_EQ(run.status, 0) << c.screen << ": " << run.err;
        std::string log = ReadFile(user + "/logs/kvorn-test.log");
        EXPECT_TRUE(Contains(log, std::string("Initializing Program '") + c.title + "'"))
            << c.screen << " " << c.window << "\n"
            << log;
    }
}

TEST(KvornCommandLine, UncappedRunLogsItsFrameTimes) {
    std::string user = MakeUserFolder("uncapped");
    // Every frame drawn: a still frame would count apart from the 39.
    RunResult run = RunKvorn({"--frames", "40", "--uncapped", "--features", "FIXED_LOGNAME,DRAW_STILL_FRAMES", "--data",
                              kFixtures + "/info_data", "--user-dir", user},
                             user);
    ASSERT_EQ(run.status, 0) << run.err;
    std::string log = ReadFile(user + "/logs/kvorn-test.log");
    EXPECT_TRUE(Contains(log, "Frames are uncapped: no frame-rate limit and no vertical sync.")) << log;
    EXPECT_TRUE(Contains(log, "Frame times: 39 frames drawn, mean ")) << log;
}

// The probe's "frametimes reset" leaves the frames before it out of the summary (a measurement
// without the run's start); a word other than "reset" is refused and resets nothing.
TEST(KvornCommandLine, ProbeFrameTimesResetLeavesTheEarlierFramesOut) {
    const struct {
        const char* line;
        const char* summary;
        const char* report;
    } rows[] = {
        {"10 frametimes reset", "Frame times: 29 frames drawn, mean ", "Probe program: frame times reset."},
        {"10 frametimes later", "Frame times: 39 frames drawn, mean ", "Probe program: frametimes needs 'reset'."}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        std::string user = MakeUserFolder("frametimes");
        std::ofstream(user + "/probe.txt") << row.line << "\n";
        RunResult run = RunCommand(
            // Every frame drawn: the probe's card stands still, and still frames count apart.
            {"xvfb-run", "-a", "-s", "-screen 0 1280x720x24", kKvorn, "--frames", "40", "--uncapped", "--features",
             "FIXED_LOGNAME,DRAW_STILL_FRAMES", "--data", kFixtures + "/info_data", "--user-dir", user, "--probe",
             user + "/probe.txt"},
            user);
        ASSERT_EQ(run.status, 0) << run.err;
        std::string log = ReadFile(user + "/logs/kvorn-test.log");
        EXPECT_TRUE(Contains(log, row.report)) << log;
        EXPECT_TRUE(Contains(log, row.summary)) << log;
    }
}

// The probe's test card does not change: after its first frames the renderer leaves every frame
// unsubmitted, and the frame times and the frame report say how many; a capture still gets a
// drawn frame with the card on it.
TEST(KvornCommandLine, StillScreenFramesAreNotDrawnAndCountedInTheLog) {
    std::string user = MakeUserFolder("still");
    std::ofstream(user + "/probe.txt") << "30 capture " << user << "/card.png\n";
    RunResult run = RunCommand({"xvfb-run", "-a", "-s", "-screen 0 1280x720x24", kKvorn, "--frames", "40",
                                "--fixed-step", "--frame-report", "--features", "FIXED_LOGNAME", "--data",
                                kFixtures + "/info_data", "--user-dir", user, "--probe", user + "/probe.txt"},
                               user);
    ASSERT_EQ(run.status, 0) << run.err;
    std::string log = ReadFile(user + "/logs/kvorn-test.log");
    std::smatch times, report;
    ASSERT_TRUE(std::regex_search(
        log, times,
        std::regex("Frame times: ([0-9]+) frames drawn, mean [0-9.]+ ms, median [0-9.]+ ms, 95th percentile [0-9.]+ "
                   "ms, 99th percentile [0-9.]+ ms, max [0-9.]+ ms; ([0-9]+) still frames apart \\(not drawn\\), "
                   "median [0-9.]+ ms\\.")))
        << log;
    ASSERT_TRUE(std::regex_search(log, report, std::regex("Frame report:   ([0-9]+) still frames not drawn, "))) << log;
    // The first frames load and draw the card; the capture's frame is drawn as well. The drawn
    // frames' figures leave the still ones out: 39 intervals, and the last frame (still) has none.
    int still = std::stoi(times[2]);
    EXPECT_EQ(std::stoi(times[1]) + still, 40) << log;
    EXPECT_GE(still, 30) << log;
    EXPECT_LE(still, 38) << log;  // 40 frames: the first and the capture's are drawn
    EXPECT_EQ(std::stoi(report[1]), still) << log;
    EXPECT_TRUE(Contains(log, "Probe program: captured 1280 x 720 to ")) << log;
    struct stat st;
    EXPECT_EQ(stat((user + "/card.png").c_str(), &st), 0);

    // With DRAW_STILL_FRAMES the same card is drawn every frame (the measured cost of a still screen).
    std::string drawn = MakeUserFolder("still-drawn");
    run = RunCommand({"xvfb-run", "-a", "-s", "-screen 0 1280x720x24", kKvorn, "--frames", "40", "--fixed-step",
                      "--features", "FIXED_LOGNAME,DRAW_STILL_FRAMES", "--data", kFixtures + "/info_data", "--user-dir",
                      drawn, "--probe", user + "/probe.txt"},
                     drawn);
    ASSERT_EQ(run.status, 0) << run.err;
    log = ReadFile(drawn + "/logs/kvorn-test.log");
    EXPECT_TRUE(std::regex_search(log, std::regex("Frame times: 39 frames drawn, mean [0-9.]+ ms, median [0-9.]+ ms, "
                                                  "95th percentile [0-9.]+ ms, 99th percentile [0-9.]+ ms, max "
                                                  "[0-9.]+ ms; no still frames\\.")))
        << log;
}

TEST(KvornCommandLine, FixedStepAdvancesTheGameByOneStepAFrame) {
    // Uncapped frames take a few milliseconds each; the game still advances 1/60 s a frame.
    std::string user = MakeUserFolder("fixedstep");
    RunResult run = RunKvorn({"--frames", "40", "--uncapped", "--fixed-step", "--features", "FIXED_LOGNAME", "--data",
                              kFixtures + "/info_data", "--user-dir", user},
                             user);
    ASSERT_EQ(run.status, 0) << run.err;
    std::string log = ReadFile(user + "/logs/kvorn-test.log");
    EXPECT_TRUE(Contains(log, "Fixed time step: every frame advances the game by 16.667 ms.")) << log;
    EXPECT_TRUE(Contains(log, "Probe program: first Update (0.0167 s).")) << log;
}

TEST(KvornCommandLine, WindowDestroyedByAnotherClientShutsDownInOrder) {
    std::string user = MakeUserFolder("windowgone");
    // The game and xdotool share a virtual display of their own.
    std::string script = "'" + kKvorn + "' --unattended --probe /dev/null --features FIXED_LOGNAME --data '" +
                         kFixtures + "/info_data' --user-dir '" + user +
                         "' & pid=$!\n"
                         "for i in $(seq 1 300); do\n"
                         "  grep -q 'Program initialization OK' '" +
                         user +
                         "/logs/kvorn-test.log' 2>/dev/null && break\n"
                         "  sleep 0.05\n"
                         "done\n"
                         "w=$(xdotool search --name 'Kvorn' | head -1)\n"
                         "xdotool windowclose \"$w\"\n"
                         "wait $pid\n";
    RunResult run = RunCommand({"xvfb-run", "-a", "-s", "-screen 0 1280x720x24", "sh", "-c", script}, user);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(Contains(run.err, "X Error of failed request")) << run.err;
    EXPECT_TRUE(Contains(run.err, "kvorn: the window is gone")) << run.err;
    std::string log = ReadFile(user + "/logs/kvorn-test.log");
    EXPECT_TRUE(Contains(log, "Shutdown successful. Closing console and logging.")) << log;
}

TEST(KvornCommandLine, ValidationLayerLeavesNoReportedLeaks) {
    // Under the sanitizer build the leak check runs at exit: the layer's own tables (allocated in a
    // library the loader has unloaded by then) must not fail the run. Elsewhere this is an ordinary
    // run with the layer on, set up as the renderer's tests set it up.
    std::string user = MakeUserFolder("validation");
    std::ofstream(user + "/vk_layer_settings.txt")
        << "khronos_validation.debug_action = VK_DBG_LAYER_ACTION_LOG_MSG\n"
        << "khronos_validation.log_filename = " << user << "/validation.txt\n"
        << "khronos_validation.enables = VK_VALIDATION_FEATURE_ENABLE_SYNCHRONIZATION_VALIDATION_EXT\n";
    RunResult run = RunKvorn(
        {"--frames", "60", "--features", "FIXED_LOGNAME", "--data", kFixtures + "/info_data", "--user-dir", user}, user,
        {{"VK_INSTANCE_LAYERS", "VK_LAYER_KHRONOS_validation"},
         {"VK_LAYER_SETTINGS_PATH", user + "/vk_layer_settings.txt"}});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(Contains(run.err, "LeakSanitizer")) << run.err;
}

}  // namespace
