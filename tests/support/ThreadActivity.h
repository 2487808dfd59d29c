// What one thread of this process has done, read from the system's per-thread records
// (/proc/self/task): how often it went to sleep of its own accord and how much processor time it
// used. A thread that waits for work blocks once; one that looks again every few milliseconds
// shows a wake-up for each look. Header only: the test programs that use it share no library.
#pragma once

#include <dirent.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace thread_activity {

inline std::string ReadLine(const std::string& path) {
    FILE* f = fopen(path.c_str(), "r");
    if (!f) return "";
    char line[256] = {};
    if (!fgets(line, sizeof line, f)) line[0] = 0;
    fclose(f);
    size_t n = strlen(line);
    if (n && line[n - 1] == '\n') line[n - 1] = 0;
    return line;
}

// The ids of this process's threads whose system name is `name`.
inline std::vector<pid_t> FindThreads(const char* name) {
    std::vector<pid_t> found;
    DIR* dir = opendir("/proc/self/task");
    if (!dir) return found;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        if (ReadLine(std::string("/proc/self/task/") + entry->d_name + "/comm") == name)
            found.push_back((pid_t)atoi(entry->d_name));
    }
    closedir(dir);
    return found;
}

// The one thread of that name, or 0 when there is none yet; waits up to two seconds for it.
inline pid_t WaitForThread(const char* name) {
    for (int i = 0; i < 2000; ++i) {
        std::vector<pid_t> found = FindThreads(name);
        if (found.size() == 1) return found[0];
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return 0;
}

// True once no thread of that name is left; waits up to two seconds. A thread that has done its
// work (and said so) may still be ending, and would be the one WaitForThread finds.
inline bool WaitForNoThread(const char* name) {
    for (int i = 0; i < 2000; ++i) {
        if (FindThreads(name).empty()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

struct Sample {
    bool ok = false;
    int64_t sleeps = 0;  // voluntary context switches: the times it blocked or slept
    int64_t cpu_ns = 0;  // processor time
};

inline Sample Read(pid_t tid) {
    Sample s;
    std::string base = "/proc/self/task/" + std::to_string(tid);
    FILE* f = fopen((base + "/status").c_str(), "r");
    if (!f) return s;
    char line[256];
    while (fgets(line, sizeof line, f)) {
        if (strncmp(line, "voluntary_ctxt_switches:", 24) == 0) {
            s.sleeps = atoll(line + 24);
            s.ok = true;
        }
    }
    fclose(f);
    std::string sched = ReadLine(base + "/schedstat");
    if (!sched.empty()) s.cpu_ns = atoll(sched.c_str());
    return s;
}

// How often the thread went to sleep, and its processor time, while `body` ran.
template <typename Body>
Sample During(pid_t tid, Body body) {
    Sample before = Read(tid);
    body();
    Sample after = Read(tid);
    Sample d;
    d.ok = before.ok && after.ok;
    d.sleeps = after.sleeps - before.sleeps;
    d.cpu_ns = after.cpu_ns - before.cpu_ns;
    return d;
}

}  // namespace thread_activity
