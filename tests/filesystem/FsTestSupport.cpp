/*
 * Gives the tests throwaway host folders, plain host file access, whole-file access through the
 * virtual file system and a view of the console history. A global environment starts the console
 * once, before the first test runs. The fixture then mounts its own folders for each test and
 * marks the log as its last step. LogMark() and LogSince() share that mark, so a test sees just
 * the lines written after it.
 */
#include "FsTestSupport.h"

#include <dirent.h>
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "core/EngineFlags.h"
#include "core/CoreServices.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/SearchPaths.h"

namespace fstest {

namespace {

// Callback for nftw(). A nonzero return would stop the walk, so a failed remove() ends the cleanup
// there.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

uint32_t g_mark = 0;

// One console and engine mutex table for the whole test program.
class FsEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        VQI_InitMainThread();
        VQI_CreateEngineMutexes();
        VQI_SetConsoleEnabled(true);
        VQI_SetLoggingEnabled(false);
        VQI_SetVerbosity(0);
        VQI_GetConsole()->Start(nullptr);
    }
};
::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new FsEnvironment);

}  // namespace

TempDir::TempDir() {
    // mkdtemp() writes the final name into this array, so it cannot be a string literal.
    char templ[] = "/tmp/vqfs-XXXXXX";
    char* made = mkdtemp(templ);
    path_ = made ? made : "";
}

TempDir::~TempDir() {
    // FTW_DEPTH visits the contents before their folder, which must be empty to be removed.
    // FTW_PHYS keeps the walk from following symbolic links out of the folder.
    if (!path_.empty()) nftw(path_.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

void MakeHostDirs(const std::string& path) {
    // Starts at 1 to skip the leading slash: "/a/b" makes "/a", then "/a/b". A folder that already
    // exists just makes mkdir() fail, which is ignored.
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') mkdir(path.substr(0, i).c_str(), 0755);
    }
}

void WriteHostFile(const std::string& path, const std::string& content) {
    size_t slash = path.rfind('/');
    if (slash != std::string::npos) MakeHostDirs(path.substr(0, slash));
    FILE* f = fopen(path.c_str(), "wb");
    // A failed assertion returns from this helper only; the calling test goes on.
    ASSERT_NE(f, nullptr) << path;
    fwrite(content.data(), 1, content.size(), f);
    fclose(f);
}

bool ReadHostFile(const std::string& path, std::string* content) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return false;
    content->clear();
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), f)) > 0) content->append(buf, n);
    fclose(f);
    return true;
}

bool HostFileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool HostDirExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

unsigned HostMode(const std::string& path) {
    struct stat st;
    // Keeps the permission, set-id and sticky bits. A missing path also gives 0.
    return stat(path.c_str(), &st) == 0 ? (unsigned)(st.st_mode & 07777) : 0u;
}

std::vector<std::string> HostDirEntries(const std::string& path) {
    std::vector<std::string> out;
    DIR* dir = opendir(path.c_str());
    if (!dir) return out;
    while (struct dirent* ent = readdir(dir)) {
        if (strcmp(ent->d_name, ".") != 0 && strcmp(ent->d_name, "..") != 0) out.emplace_back(ent->d_name);
    }
    closedir(dir);
    // readdir() promises no order, so sorting makes the result comparable.
    std::sort(out.begin(), out.end());
    return out;
}

void LogMark() { g_mark = VQI_GetConsole()->line_counter; }

std::vector<std::string> LogSince() {
    std::vector<std::string> out;
    VQConsole* console = VQI_GetConsole();
    // Held until the texts are copied, since the lines belong to the console.
    console->Lock();
    for (int i = 0; i < console->HistoryCount(); ++i) {
        const ConsoleLine* line = console->HistoryLine(i);
        if (line && line->line_number > g_mark && line->text) out.emplace_back(line->text);
    }
    console->Unlock();
    return out;
}

int LogCount(const std::string& text) {
    int n = 0;
    for (const std::string& line : LogSince()) {
        if (line.find(text) != std::string::npos) ++n;
    }
    return n;
}

bool LogContains(const std::string& text) { return LogCount(text) > 0; }

std::vector<std::string> TakeList(vq_string_list_t* list) {
    std::vector<std::string> out;
    if (!list) return out;
    // The strings are copied before the list is freed; the caller must not use the list
    // afterwards.
    for (int i = 0; i < list->count; ++i) out.emplace_back(list->items[i]);
    VQ_FreeStringList(list);
    return out;
}

bool ReadVirtual(const char* path, std::string* content) {
    vq_file_t* f = VQ_FileSystem_OpenFile(path, "r");
    if (!f) return false;
    int64_t size = f->size;
    content->assign((size_t)size, '\0');
    // An empty file skips the read and still succeeds, because 0 equals its size.
    int64_t n = size > 0 ? VQ_FileSystem_ReadFile(&(*content)[0], (uint32_t)size, f) : 0;
    VQ_FileSystem_CloseFile(f);
    return n == size;
}

bool WriteVirtual(const char* path, const std::string& content, const char* mode) {
    vq_file_t* f = VQ_FileSystem_OpenFile(path, mode);
    if (!f) return false;
    int64_t n = VQ_FileSystem_WriteFile(content.data(), (uint32_t)content.size(), f);
    // Closes even after a short write, and a failed close makes the whole call fail.
    int closed = VQFileSystem::CloseFileChecked(f);
    return n == (int64_t)content.size() && closed;
}

void FileSystemTest::SetUp() {
    res_ = root_ / "res";
    user_ = root_ / "share/dev/game";
    cache_ = root_ / "cache/dev/game";
    logs_ = root_ / "state/dev/game";
    MakeHostDirs(res_);
    VQFileSystem::Initialize(res_.c_str());
    vq_folder_roots_t roots;
    roots.res.Set(res_.c_str());
    roots.user.Set(user_.c_str());
    roots.cache.Set(cache_.c_str());
    roots.logs.Set(logs_.c_str());
    ASSERT_EQ(VQFileSystem::InitializeUserPaths(&roots), 1);
    VQFileSystem::SetEarlyStartupDone(true);
    // Comes last, so that startup messages do not count as the test's own.
    LogMark();
}

// Runs before root_ is destroyed, so the host folders outlive the mounted file system.
void FileSystemTest::TearDown() {
    VQFileSystem::Shutdown();
    VQFileSystem::SetEarlyStartupDone(false);
}

}  // namespace fstest
