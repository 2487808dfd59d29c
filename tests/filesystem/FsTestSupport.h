#pragma once
// Shared helpers of the file-system tests: temporary host folders, host file access,
// the captured log, and a fixture with res://, user:// and the other folders set up.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/vq_types.h"
#include "filesystem/FileSystemSetup.h"

namespace fstest {

// A fresh folder under the system's temporary folder, removed with its contents.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& rest) const { return path_ + "/" + rest; }

private:
    std::string path_;
};

void MakeHostDirs(const std::string& path);
void WriteHostFile(const std::string& path, const std::string& content);
bool ReadHostFile(const std::string& path, std::string* content);
bool HostFileExists(const std::string& path);
bool HostDirExists(const std::string& path);
unsigned HostMode(const std::string& path);
// Names in a host folder, sorted.
std::vector<std::string> HostDirEntries(const std::string& path);

// Texts of the log lines written since the last call of LogMark().
void LogMark();
std::vector<std::string> LogSince();
bool LogContains(const std::string& text);
int LogCount(const std::string& text);

// Strings of a list (then freed).
std::vector<std::string> TakeList(vq_string_list_t* list);

// Reads a whole virtual file; false when it does not open.
bool ReadVirtual(const char* path, std::string* content);
bool WriteVirtual(const char* path, const std::string& content, const char* mode = "w");

class FileSystemTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    TempDir root_;
    std::string res_;   // host folder of res://
    std::string user_;  // host folder of user://
    std::string cache_;
    std::string logs_;
};

}  // namespace fstest
