#pragma once
// Shared set-up for the core tests: a started engine base with its log in the build folder.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/Threading.h"

inline std::string TestLogPath(const char* name) { return std::string(VQ_BINARY_DIR) + "/tests_core_" + name + ".log"; }

inline std::string ReadWholeFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

inline std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream f(path);
    std::string line;
    while (std::getline(f, line)) lines.push_back(line);
    return lines;
}

// Main thread marked, engine mutexes made, console started on a fresh file.
inline std::string StartEngineLog(const char* name, int verbosity = 0) {
    VQI_InitMainThread();
    VQI_CreateEngineMutexes();
    VQI_SetVerbosity(verbosity);
    std::string path = TestLogPath(name);
    remove(path.c_str());
    VQI_GetConsole()->Start(path.c_str());
    return path;
}
