// Runs the game executable as a user would (under a display, Xvfb when there is none) and reads
// what it leaves: exit status, stderr and the log file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <regex>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fstream>
#include <sstream>
#include <thread>
#include <chrono>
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

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// A fresh user folder per test, so logs never mix.
std::string MakeUserFolder(const char* name) {
    std::string folder = testing::TempDir() + "/kvorn-" + name + "-" + std::to_string(getpid());
    std::string command = "rm -rf '" + folder + "'";
    if (system(command.c_str()) != 0) return folder;
    mkdir(folder.c_str(), 0700);
    return folder;
}

// These runs watch the engine around a program: the probe program with an empty probe file (an
// empty file is what /dev/null reads as), unless the run brings a probe file of its own.
void WithProbe(std::vector<std::string>* command) {
    for (const std::string& part : *command)
        if (part == "--probe") return;
    command->push_back("--probe");
    command->push_back("/dev/null");
}

struct Child {
    pid_t pid = -1;
    std::string stderr_path;
};

Child Start(const std::vector<std::string>& arguments, const std::string& stderr_path) {
    // A virtual display of its own: the display the tests share refuses clients when many
    // parallel tests hold it.
    std::vector<std::string> command = {"xvfb-run", "-a", "-s", "-screen 0 1280x720x24"};
    command.push_back(kKvorn);
    command.insert(command.end(), arguments.begin(), arguments.end());
    WithProbe(&command);
    std::vector<char*> argv;
    for (std::string& part : command) argv.push_back(&part[0]);
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    Child run;
    run.stderr_path = stderr_path;
    if (posix_spawnp(&run.pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) run.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

int Wait(const Child& run) {
    int status = 0;
    if (run.pid < 0 || waitpid(run.pid, &status, 0) != run.pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The kvorn process among the descendants of pid (xvfb-run starts it as a child), or -1.
pid_t FindKvorn(pid_t pid) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    if (std::getline(comm, name) && name == "kvorn") return pid;
    std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    pid_t child;
    while (children >> child) {
        pid_t found = FindKvorn(child);
        if (found > 0) return found;
    }
    return -1;
}

// Index of the first line at or after `from` that contains text, -1 when none.
int FindLine(const std::vector<std::string>& lines, const std::string& text, int from = 0) {
    for (int i = from; i < (int)lines.size(); i++) {
        if (lines[i].find(text) != std::string::npos) return i;
    }
    return -1;
}

TEST(KvornRun, BoundedRunLogsStartUpAndShutdownInOrder) {
    std::string user = MakeUserFolder("bounded");
    Child run = Start(
        {"--frames", "120", "--features", "FIXED_LOGNAME", "--data", kFixtures + "/info_data", "--user-dir", user},
        user + "/stderr.txt");
    ASSERT_EQ(Wait(run), 0) << ReadFile(user + "/stderr.txt");

    std::vector<std::string> lines = SplitLines(ReadFile(user + "/logs/kvorn-test.log"));
    ASSERT_GE(lines.size(), 10u) << "no log at " << user << "/logs/kvorn-test.log";
    const std::string prefix = "^\\d{4}: \\[\\d{2}:\\d{2}\\.\\d{2}\\] \\[SYSTEM\\] ";
    EXPECT_TRUE(std::regex_search(lines[0], std::regex(prefix + "Ostrel VQ \\(API 15\\.104\\.17 built .+\\)$")))
        << lines[0];
    EXPECT_TRUE(std::regex_search(lines[1], std::regex(prefix + "-{51}$"))) << lines[1];
    EXPECT_TRUE(std::regex_search(lines[2], std::regex(prefix + "Logging started on \\d{4}-\\d{2}-\\d{2}\\.$")))
        << lines[2];

    const char* in_order[] = {"Logging Verbose Level set to 0.",
                              "Platform info:",
                              "  CPU: ",
                              "  GPU: ",
                              "  Memory: ",
                              "  OS: Linux",
                              "Initializing Program 'Kvorn Test'..",
                              "Program initialization OK. Running program 'Kvorn Test' version 0.0.1.",
                              "VELQO Shutdown.",
                              "Shutdown successful. Closing console and logging."};
    int at = 0;
    for (const char* text : in_order) {
        int found = FindLine(lines, text, at);
        ASSERT_GE(found, 0) << "'" << text << "' missing or out of order";
        at = found + 1;
    }
    // The log ends with the frame times (with the frames not drawn because the picture had not
    // changed), the log summary and the open-file report.
    ASSERT_GE(lines.size(), 3u);
    std::smatch times;
    ASSERT_TRUE(std::regex_search(
        lines[lines.size() - 3], times,
        std::regex("Frame times: ([0-9]+) frames drawn, mean [0-9.]+ ms, median [0-9.]+ ms, 95th percentile [0-9.]+ "
                   "ms, 99th percentile [0-9.]+ ms, max [0-9.]+ ms; (no still frames|([0-9]+) still frames apart "
                   "\\(not drawn\\), median [0-9.]+ ms)\\.$")))
        << lines[lines.size() - 3];
    // 119 intervals between 120 frames, drawn or still; the last frame, when still, has none.
    const int drawn = std::stoi(times[1]), still = times[3].matched ? std::stoi(times[3]) : 0;
    EXPECT_GE(drawn + still, 119) << lines[lines.size() - 3];
    EXPECT_LE(drawn + still, 120) << lines[lines.size() - 3];
    EXPECT_TRUE(
        std::regex_search(lines[lines.size() - 2], std::regex("VELQO log: \\d+ errors, \\d+ warnings, \\d+ infos\\.$")))
        << lines[lines.size() - 2];
    EXPECT_TRUE(std::regex_search(lines.back(), std::regex("\\] 0 files left open\\.\\.$"))) << lines.back();
    EXPECT_NE(FindLine(lines, "Shutdown after 119 updates and 120 draws."), -1)
        << "120 frames, the first with a zero step";
}

TEST(KvornRun, VulkanRendererDrawsIntoTheWindow) {
    std::string user = MakeUserFolder("vulkan");
    Child run = Start({"--frames", "30", "--renderer", "vulkan", "--features", "FIXED_LOGNAME", "--data",
                       kFixtures + "/info_data", "--user-dir", user},
                      user + "/stderr.txt");
    ASSERT_EQ(Wait(run), 0) << ReadFile(user + "/stderr.txt");
    std::vector<std::string> lines = SplitLines(ReadFile(user + "/logs/kvorn-test.log"));
    int renderer = FindLine(lines, "Initializing renderer 'Vulkan': 1280 x 720 ");
    ASSERT_GE(renderer, 0);
    EXPECT_GT(FindLine(lines, "Renderer ready.", renderer), renderer);
    EXPECT_NE(FindLine(lines, "Shutdown after 29 updates and 30 draws."), -1);
}

TEST(KvornRun, AutoLocaleTakesTheUsersLanguage) {
    std::string user = MakeUserFolder("locale");
    std::string saved_lang = getenv("LANG") ? getenv("LANG") : "";
    std::string saved_language = getenv("LANGUAGE") ? getenv("LANGUAGE") : "";
    setenv("LANG", "fi_FI.UTF-8", 1);
    unsetenv("LANGUAGE");
    Child run = Start(
        {"--frames", "3", "--features", "FIXED_LOGNAME", "--data", kFixtures + "/locale_data", "--user-dir", user},
        user + "/stderr.txt");
    int status = Wait(run);
    if (saved_lang.empty())
        unsetenv("LANG");
    else
        setenv("LANG", saved_lang.c_str(), 1);
    if (!saved_language.empty()) setenv("LANGUAGE", saved_language.c_str(), 1);
    ASSERT_EQ(status, 0) << ReadFile(user + "/stderr.txt");
    std::vector<std::string> lines = SplitLines(ReadFile(user + "/logs/kvorn-test.log"));
    EXPECT_NE(FindLine(lines, "Locale resolved to 'fi'."), -1);
}

TEST(KvornRun, MissingProgXmlFailsWithItsCause) {
    std::string user = MakeUserFolder("noprog");
    Child run =
        Start({"--frames", "5", "--data", kFixtures + "/no_prog_data", "--user-dir", user}, user + "/stderr.txt");
    EXPECT_EQ(Wait(run), 1);
    EXPECT_NE(ReadFile(user + "/stderr.txt").find("Cannot find prog.xml. It should be located in res://."),
              std::string::npos)
        << ReadFile(user + "/stderr.txt");
}

TEST(KvornRun, TermSignalShutsDownCleanly) {
    std::string user = MakeUserFolder("sigterm");
    Child run =
        Start({"--unattended", "--features", "FIXED_LOGNAME", "--data", kFixtures + "/info_data", "--user-dir", user},
              user + "/stderr.txt");
    ASSERT_GT(run.pid, 0);
    // Wait until frames run, then ask it to stop as a service manager would.
    std::string log = user + "/logs/kvorn-test.log";
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (ReadFile(log).find("Program initialization OK.") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Under xvfb-run the game is a child of the wrapper we started: signal the game itself.
    pid_t game = FindKvorn(run.pid);
    ASSERT_GT(game, 0);
    kill(game, SIGTERM);
    EXPECT_EQ(Wait(run), 0) << ReadFile(user + "/stderr.txt");
    std::vector<std::string> lines = SplitLines(ReadFile(log));
    int shutdown = FindLine(lines, "VELQO Shutdown.");
    ASSERT_GE(shutdown, 0);
    EXPECT_GT(FindLine(lines, "Shutdown successful. Closing console and logging.", shutdown), shutdown);
    EXPECT_NE(FindLine(lines, "Probe program: Shutdown after"), -1);
}

}  // namespace
