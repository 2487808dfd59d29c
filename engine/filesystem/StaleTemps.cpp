#include "filesystem/StaleTemps.h"

#include <dirent.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <set>
#include <vector>

#include "core/Log.h"

namespace VQFileSystem {

namespace {

const char kTempMark[] = ".tmp-";
const size_t kTempMarkLength = sizeof(kTempMark) - 1;
const size_t kTempSuffixLength = 6;
const int kMaxSweepDepth = 16;

std::mutex g_live_mutex;
std::set<std::string> g_live;

bool IsTempCharacter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

bool IsLive(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_live_mutex);
    return g_live.count(path) != 0;
}

// Removes path when it is a regular file (never a link, folder or anything else) not in use.
bool RemoveIfStale(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || IsLive(path)) return false;
    if (unlink(path.c_str()) != 0) return false;
    VQ_Log(0, "File System: removed '%s', left by an interrupted save.", path.c_str());
    return true;
}

int Sweep(const std::string& folder, int depth) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return 0;
    std::vector<std::string> files, folders;
    while (struct dirent* ent = readdir(dir)) {
        if (strcmp(ent->d_name, ".") == 0 || strcmp(ent->d_name, "..") == 0) continue;
        std::string path = folder + "/" + ent->d_name;
        struct stat st;
        if (lstat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode))
            folders.push_back(path);
        else if (S_ISREG(st.st_mode) && IsStaleTempName(ent->d_name, nullptr))
            files.push_back(path);
    }
    closedir(dir);
    int removed = 0;
    for (const std::string& path : files) removed += RemoveIfStale(path) ? 1 : 0;
    if (depth < kMaxSweepDepth) {
        for (const std::string& sub : folders) removed += Sweep(sub, depth + 1);
    }
    return removed;
}

}  // namespace

bool IsStaleTempName(const char* name, const char* base) {
    if (!name) return false;
    size_t length = strlen(name);
    if (length < 1 + kTempMarkLength + kTempSuffixLength) return false;
    size_t mark = length - kTempSuffixLength - kTempMarkLength;
    if (memcmp(name + mark, kTempMark, kTempMarkLength) != 0) return false;
    for (size_t i = length - kTempSuffixLength; i < length; ++i) {
        if (!IsTempCharacter(name[i])) return false;
    }
    if (base) return strlen(base) == mark && memcmp(name, base, mark) == 0;
    return true;
}

void RegisterLiveTemp(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_live_mutex);
    g_live.insert(path);
}

void UnregisterLiveTemp(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_live_mutex);
    g_live.erase(path);
}

int RemoveStaleTempsOf(const std::string& final_path) {
    size_t slash = final_path.rfind('/');
    if (slash == std::string::npos) return 0;
    std::string folder = slash == 0 ? std::string("/") : final_path.substr(0, slash);
    std::string base = final_path.substr(slash + 1);
    if (base.empty()) return 0;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return 0;
    std::vector<std::string> found;
    while (struct dirent* ent = readdir(dir)) {
        if (IsStaleTempName(ent->d_name, base.c_str())) found.push_back(final_path.substr(0, slash + 1) + ent->d_name);
    }
    closedir(dir);
    int removed = 0;
    for (const std::string& path : found) removed += RemoveIfStale(path) ? 1 : 0;
    return removed;
}

int RemoveStaleTempsBelow(const std::string& folder) {
    if (folder.empty() || folder[0] != '/') return 0;
    return Sweep(folder, 0);
}

}  // namespace VQFileSystem
