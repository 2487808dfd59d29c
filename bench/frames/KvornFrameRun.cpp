/*
 * Starts the game as a child process in a private folder under /tmp and turns the frame time
 * summary in its logs into numbers. Prepare and Measure both go through the member Run, which
 * builds the command line, waits for the process and gathers the log text; Missing then checks
 * that text. They share folder_, so a profile left by Prepare is there for Measure, and Prepare
 * has to come first. Measure deletes the folder once it has its figures, so a successful Measure
 * is the last call on an object.
 */
#include "KvornFrameRun.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

// Handed to the child whole, so it sees the same DISPLAY that the member Run checks for.
extern char** environ;

namespace {

// Runs argv with its output into a file and waits for it: the exit status, or -1.
int Run(const std::vector<std::string>& command, const std::string& output) {
    // argv needs writable char pointers, so they point into this copy, which must stay unchanged
    // until the spawn.
    std::vector<std::string> parts = command;
    std::vector<char*> argv;
    for (std::string& part : parts) argv.push_back(&part[0]);
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Standard error shares the open file of standard output, and with it the write position, so
    // neither overwrites the other.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    int status = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0 && waitpid(pid, &status, 0) == pid)
        status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    else
        status = -1;
    posix_spawn_file_actions_destroy(&actions);
    return status;
}

}  // namespace

std::string KvornReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

KvornFrameRun::KvornFrameRun() {
    // mkdtemp writes the final name over the X's, so this has to be a writable array.
    char folder[] = "/tmp/vqframes-XXXXXX";
    if (mkdtemp(folder)) folder_ = folder;
}

int KvornFrameRun::Run(const std::vector<std::string>& extra, int frames, std::string* log, std::string* why) {
    if (!getenv("DISPLAY")) {
        *why = "no display: run under xvfb-run -a -s \"-screen 0 1280x720x24\"";
        return -1;
    }
    if (folder_.empty()) {
        *why = "no user folder";
        return -1;
    }
    // KVORN_BENCH_BINARY: another build of the game (say, of the main branch) in this build's place.
    const char* binary = getenv("KVORN_BENCH_BINARY");
    // A variable that is set but empty counts as unset.
    std::vector<std::string> command = {binary && *binary ? binary : VQ_BINARY_DIR "/kvorn",
                                        "--data",
                                        VQ_FIXTURE_DATA_DIR,
                                        "--user-dir",
                                        folder_,
                                        "--size",
                                        "1280x720",
                                        "--uncapped",
                                        "--unattended",
                                        "--frames",
                                        std::to_string(frames)};
    command.insert(command.end(), extra.begin(), extra.end());
    // The :: is needed: a plain Run here would find the member function.
    const int status = ::Run(command, folder_ + "/output.txt");
    std::error_code error;
    // With the error code a missing logs folder gives an empty loop instead of an exception, and
    // *log stays as it was.
    for (const auto& entry : std::filesystem::directory_iterator(folder_ + "/logs", error))
        if (entry.path().extension() == ".log") *log += KvornReadText(entry.path().string());
    if (status != 0) *why = "kvorn ended with " + std::to_string(status) + " (" + folder_ + ")";
    return status;
}

std::string KvornFrameRun::Missing(const std::string& log, const std::vector<std::string>& expected) const {
    // A plain substring search: part of a log line is enough, the order doesn't matter, and only
    // the first absentee is named.
    for (const std::string& line : expected)
        if (log.find(line) == std::string::npos) return "the log lacks \"" + line + "\" (" + folder_ + "/logs)";
    return "";
}

bool KvornFrameRun::Prepare(const std::vector<std::string>& extra, int frames, const std::vector<std::string>& expected,
                            std::string* why) {
    std::string log;
    if (Run(extra, frames, &log, why) != 0) return false;
    *why = Missing(log, expected);
    if (!why->empty()) return false;
    // The measured run's log is the only one left to read.
    std::error_code error;
    std::filesystem::remove_all(folder_ + "/logs", error);
    return true;
}

KvornFrameTimes KvornFrameRun::Measure(const std::vector<std::string>& extra, int frames,
                                       const std::vector<std::string>& expected) {
    KvornFrameTimes times;
    std::error_code error;
    std::string log;
    const int status = Run(extra, frames, &log, &times.why);
    // -1 also stands for a failed spawn, so the display is checked again. Without one nothing was
    // started, and the folder holds nothing worth keeping from this call.
    if (status == -1 && !getenv("DISPLAY")) {
        if (!folder_.empty()) std::filesystem::remove_all(folder_, error);
        return times;
    }
    if (status != 0) return times;
    times.why = Missing(log, expected);
    if (!times.why.empty()) return times;
    std::smatch m;
    const std::regex summary(
        "Frame times: ([0-9]+) frames drawn, mean ([0-9.]+) ms, median ([0-9.]+) ms, 95th percentile ([0-9.]+) ms, "
        "99th percentile ([0-9.]+) ms, max ([0-9.]+) ms; ");
    if (!std::regex_search(log, m, summary)) {
        times.why = "the log holds no frame times (" + folder_ + "/logs)";
        return times;
    }
    // m points into log and is reused by the next search, so the figures are copied out first.
    times.frames = atoll(m[1].str().c_str());
    times.mean_ms = atof(m[2].str().c_str());
    times.median_ms = atof(m[3].str().c_str());
    times.p95_ms = atof(m[4].str().c_str());
    times.p99_ms = atof(m[5].str().c_str());
    times.max_ms = atof(m[6].str().c_str());
    // [^\n]* keeps the match within one line. This part is optional: without it the still fields
    // keep their zeros and the run still counts.
    const std::regex still("Frame times: [^\n]*; ([0-9]+) still frames apart \\(not drawn\\), median ([0-9.]+) ms\\.");
    if (std::regex_search(log, m, still)) {
        times.still_frames = atoll(m[1].str().c_str());
        times.still_median_ms = atof(m[2].str().c_str());
    }
    // Without a drawn frame the figures would be those of no work at all.
    if (times.frames == 0) {
        times.why = "no frame drawn (" + folder_ + "/logs)";
        return times;
    }
    times.ok = true;
    std::filesystem::remove_all(folder_, error);
    return times;
}
