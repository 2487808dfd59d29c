#include "filesystem/StaleTemps.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "core/Log.h"

namespace VQFileSystem {

namespace {

const char kTempPrefix[] = ".vqtmp-";
const size_t kTempPrefixLength = sizeof(kTempPrefix) - 1;
const size_t kTempSuffixLength = 7;  // '.' and the six characters mkostemp fills in
// A sweep of another process may take a new temporary file before it is locked; try again then.
const int kCreateAttempts = 8;

bool IsTempCharacter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// "dir/name" -> "dir/" and "name"; a bare name has the empty folder (the working directory).
bool SplitPath(const std::string& path, std::string* folder, std::string* base) {
    size_t slash = path.rfind('/');
    *folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    *base = slash == std::string::npos ? path : path.substr(slash + 1);
    return !base->empty();
}

// The name still leads to the open file (nobody removed or replaced it meanwhile).
bool NameLeadsTo(int fd, const std::string& path) {
    struct stat by_fd, by_name;
    return fstat(fd, &by_fd) == 0 && lstat(path.c_str(), &by_name) == 0 && by_fd.st_dev == by_name.st_dev &&
           by_fd.st_ino == by_name.st_ino;
}

// Removes path when it is a regular file that no writer holds locked.
bool RemoveIfStale(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool removed = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                   NameLeadsTo(fd, path) && unlink(path.c_str()) == 0;
    close(fd);
    if (removed) VQ_Log(0, "File System: removed '%s', left by an interrupted save.", path.c_str());
    return removed;
}

int Sweep(const std::string& folder, int depth) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return 0;
    std::vector<std::string> files, folders;
    while (struct dirent* ent = readdir(dir)) {
        if (strcmp(ent->d_name, ".") == 0 || strcmp(ent->d_name, "..") == 0) continue;
        bool ours = IsWriterTempName(ent->d_name, nullptr);
        if (!ours && depth == 0) continue;
        std::string path = folder + "/" + ent->d_name;
        struct stat st;
        if (lstat(path.c_str(), &st) != 0) continue;
        if (ours && S_ISREG(st.st_mode)) files.push_back(path);
        if (depth > 0 && S_ISDIR(st.st_mode)) folders.push_back(path);
    }
    closedir(dir);
    int removed = 0;
    for (const std::string& path : files) removed += RemoveIfStale(path) ? 1 : 0;
    for (const std::string& sub : folders) removed += Sweep(sub, depth - 1);
    return removed;
}

}  // namespace

bool IsWriterTempName(const char* name, const char* base) {
    if (!name) return false;
    size_t length = strlen(name);
    if (length < kTempPrefixLength + 1 + kTempSuffixLength) return false;
    if (memcmp(name, kTempPrefix, kTempPrefixLength) != 0) return false;
    size_t dot = length - kTempSuffixLength;
    if (name[dot] != '.') return false;
    for (size_t i = dot + 1; i < length; ++i) {
        if (!IsTempCharacter(name[i])) return false;
    }
    if (base)
        return strlen(base) == dot - kTempPrefixLength && memcmp(name + kTempPrefixLength, base, strlen(base)) == 0;
    return true;
}

int CreateWriterTemp(const std::string& final_path, std::string* temp_path) {
    std::string folder, base;
    if (!temp_path || !SplitPath(final_path, &folder, &base)) {
        errno = EINVAL;
        return -1;
    }
    // Temporary files of this file's earlier writes that a killed process left behind.
    RemoveStaleTempsOf(final_path);
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        std::string temp = folder + kTempPrefix + base + ".XXXXXX";
        int fd = mkostemp(&temp[0], O_CLOEXEC);
        if (fd < 0) return -1;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && NameLeadsTo(fd, temp)) {
            *temp_path = temp;
            return fd;
        }
        close(fd);  // a sweep took it between its making and its lock, and removes it
    }
    errno = EAGAIN;
    return -1;
}

int RemoveStaleTempsOf(const std::string& final_path) {
    std::string folder, base;
    if (!SplitPath(final_path, &folder, &base)) return 0;
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return 0;
    std::vector<std::string> found;
    while (struct dirent* ent = readdir(dir)) {
        if (IsWriterTempName(ent->d_name, base.c_str())) found.push_back(folder + ent->d_name);
    }
    closedir(dir);
    int removed = 0;
    for (const std::string& path : found) removed += RemoveIfStale(path) ? 1 : 0;
    return removed;
}

int RemoveStaleTempsIn(const std::string& folder, int depth) {
    if (folder.empty() || folder[0] != '/' || depth < 0) return 0;
    return Sweep(folder, depth);
}

}  // namespace VQFileSystem
