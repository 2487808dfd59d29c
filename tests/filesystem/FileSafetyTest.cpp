// Files that are not what their names say, saves cut short, and user folders that cannot be
// written: the file systems answer and go on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "FsTestSupport.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "filesystem/StaleTemps.h"

using namespace fstest;

namespace {

class FileSafetyTest : public FileSystemTest {};

// Runs body in a child with a time limit, so a blocking open fails the test instead of hanging it.
bool FinishesInTime(void (*body)(const std::string&), const std::string& arg) {
    pid_t child = fork();
    if (child == 0) {
        alarm(5);
        body(arg);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(FileSafetyTest, FifoNamedLikeAFileOrArchiveIsAbsent) {
    ASSERT_EQ(mkfifo((res_ + "/pipe.txt").c_str(), 0600), 0);
    MakeHostDirs(res_ + "/data");
    WriteHostFile(res_ + "/data/a.txt", "loose");
    ASSERT_EQ(mkfifo((res_ + "/data.pak").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((user_ + "/pipe.sav").c_str(), 0600), 0);
    auto body = [](const std::string&) {
        if (VQ_FileSystem_FileExists("res://pipe.txt")) _exit(2);
        if (VQ_FileSystem_OpenFile("res://pipe.txt", "r")) _exit(3);
        if (VQ_FileSystem_OpenFile("user://pipe.sav", "a")) _exit(4);
        // The archive under data/ is a FIFO: the loose file is still found.
        if (!VQ_FileSystem_FileExists("res://data/a.txt")) _exit(5);
        vq_file_t* file = VQ_FileSystem_OpenFile("res://data/a.txt", "r");
        if (!file) _exit(6);
        VQ_FileSystem_CloseFile(file);
    };
    EXPECT_TRUE(FinishesInTime(body, ""));
}

TEST_F(FileSafetyTest, FolderOpenedForReadingGivesNoHandle) {
    MakeHostDirs(res_ + "/folder.txt");
    EXPECT_EQ(VQ_FileSystem_OpenFile("res://folder.txt", "r"), nullptr);
    EXPECT_EQ(VQ_FileSystem_FileExists("res://folder.txt"), 0);
    MakeHostDirs(user_ + "/folder.sav");
    EXPECT_EQ(VQ_FileSystem_OpenFile("user://folder.sav", "a"), nullptr);
}

TEST(StaleTemps, OnlyTheWritersOwnPatternCounts) {
    using VQFileSystem::IsWriterTempName;
    struct Case {
        const char* name;
        const char* base;
        bool ours;
    };
    const Case cases[] = {
        {".vqtmp-profile.xml.a1B2c3", "profile.xml", true},
        {".vqtmp-profile.xml.a1B2c3", nullptr, true},
        {".vqtmp-a.b.000000", "a.b", true},
        {".vqtmp-profile.xml.a1B2c3", "other.xml", false},
        {".vqtmp-xprofile.xml.a1B2c3", "profile.xml", false},
        {".vqtmp-profile.xml.a1B2c", "profile.xml", false},  // five
        {".vqtmp-profile.xml.a1B2c34", nullptr, false},      // seven
        {".vqtmp-profile.xml.a1B2c.", nullptr, false},
        {".vqtmp-profile.xml-a1B2c3", nullptr, false},
        {".vqtmp-.a1B2c3", nullptr, false},  // no name
        {"vqtmp-profile.xml.a1B2c3", nullptr, false},
        {"x.vqtmp-profile.xml.a1B2c3", nullptr, false},
        // Other programs' temporary files, and this writer's former pattern.
        {"report.docx.tmp-Ab12Cd", nullptr, false},
        {"profile.xml.tmp-a1B2c3", "profile.xml", false},
        {".profile.xml.swp", nullptr, false},
        {"profile.xml", nullptr, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsWriterTempName(c.name, c.base), c.ours) << c.name << " / " << (c.base ? c.base : "(any)");
    }
}

// A save killed between writing and renaming leaves its temporary file.
void KilledSave(const std::string& path) {
    vq_file_t* file = VQ_FileSystem_OpenFile(path.c_str(), "w");
    if (!file) _exit(1);
    VQ_FileSystem_WriteFile("partial", 7, file);
    VQ_FileSystem_FlushFile(file);
    raise(SIGKILL);
}

std::vector<std::string> TempsIn(const std::string& folder) {
    std::vector<std::string> found;
    for (const std::string& name : HostDirEntries(folder))
        if (name.find("tmp") != std::string::npos) found.push_back(name);
    return found;
}

// Holds a file as a writer in progress does (another process's, as far as the lock goes).
class HeldLock {
public:
    explicit HeldLock(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        if (fd_ >= 0) flock(fd_, LOCK_EX);
    }
    ~HeldLock() {
        if (fd_ >= 0) close(fd_);
    }

private:
    int fd_;
};

TEST_F(FileSafetyTest, NextSaveOfAFileRemovesItsStaleTemporaryFilesOnly) {
    EXPECT_FALSE(FinishesInTime(KilledSave, "user://profile.xml"));
    ASSERT_EQ(TempsIn(user_).size(), 1u);
    // As earlier killed saves would have left them.
    WriteHostFile(user_ + "/.vqtmp-profile.xml.Ab3dE6", "older");
    WriteHostFile(user_ + "/.vqtmp-profile.xml.000000", "older");
    // Not ours or not this file's: kept.
    WriteHostFile(user_ + "/.vqtmp-other.xml.abcdef", "other file's");
    WriteHostFile(user_ + "/.vqtmp-profile.xml.abc", "not the pattern");
    WriteHostFile(user_ + "/profile.xml.tmp-abcdef", "another program's");
    // A write of the same file in progress elsewhere: kept.
    WriteHostFile(user_ + "/.vqtmp-profile.xml.Live01", "in progress");
    HeldLock live(user_ + "/.vqtmp-profile.xml.Live01");
    ASSERT_TRUE(WriteVirtual("user://profile.xml", "whole"));
    std::string text;
    ASSERT_TRUE(ReadHostFile(user_ + "/profile.xml", &text));
    EXPECT_EQ(text, "whole");
    EXPECT_EQ(TempsIn(user_), (std::vector<std::string>{".vqtmp-other.xml.abcdef", ".vqtmp-profile.xml.Live01",
                                                        ".vqtmp-profile.xml.abc", "profile.xml.tmp-abcdef"}));
}

TEST_F(FileSafetyTest, SaveInProgressKeepsItsOwnTemporaryFile) {
    vq_file_t* first = VQ_FileSystem_OpenFile("user://same.xml", "w");
    ASSERT_NE(first, nullptr);
    VQ_FileSystem_WriteFile("first", 5, first);
    vq_file_t* second = VQ_FileSystem_OpenFile("user://same.xml", "w");  // sweeps, but not the live one
    ASSERT_NE(second, nullptr);
    VQ_FileSystem_WriteFile("second", 6, second);
    EXPECT_EQ(VQFileSystem::CloseFileChecked(first), 1);
    EXPECT_EQ(VQFileSystem::CloseFileChecked(second), 1);
    EXPECT_TRUE(TempsIn(user_).empty());
}

TEST_F(FileSafetyTest, SaveInProgressIsNotListed) {
    MakeHostDirs(res_ + "/list");
    WriteHostFile(res_ + "/list/kept.txt", "kept");
    WriteHostFile(res_ + "/list/.vqtmp-kept.txt.Ab12Cd", "cut short");
    EXPECT_EQ(TakeList(VQ_FileSystem_FindFiles("res://list", "*", 1)),
              (std::vector<std::string>{"res://list/kept.txt"}));
}

TEST_F(FileSafetyTest, StartUpRemovesOnlyTheWritersStaleTemporaryFilesWhereItWrites) {
    struct Case {
        std::string path;  // below the user folder
        bool kept;
    };
    const std::vector<Case> cases = {
        {".vqtmp-settings.xml.zzzzzz", false},
        {"leaderboards/.vqtmp-leaderboards.xml.Q1w2E3", false},
        {"profiles/.vqtmp-index.xml.Q1w2E3", false},
        {"profiles/saves/.vqtmp-save-game-001.dat.Q1w2E3", false},
        {"save/slot1/.vqtmp-game.sav.Q1w2E3", false},
        {"documents/Kvorn Mods/.vqtmp-active-mods.xml.Q1w2E3", false},
        {"cache/.vqtmp-news-0a1b.xml.Q1w2E3", false},
        // The user's own files, whatever they are called.
        {"projects/deep/report.docx.tmp-Ab12Cd", true},
        {"report.docx.tmp-Ab12Cd", true},
        {"settings.xml.tmp-zzzzzz", true},
        {"notes.tmp-12345", true},
        {"keep.txt", true},
        // Deeper than the program writes outside its own folders.
        {"projects/deep/.vqtmp-report.docx.Ab12Cd", true},
    };
    for (const Case& c : cases) {
        size_t slash = c.path.rfind('/');
        if (slash != std::string::npos) MakeHostDirs(user_ + "/" + c.path.substr(0, slash));
        WriteHostFile(user_ + "/" + c.path, "content");
    }
    // A save in progress in another process.
    MakeHostDirs(user_ + "/profiles");
    WriteHostFile(user_ + "/profiles/.vqtmp-slot1.xml.Live01", "in progress");
    HeldLock live(user_ + "/profiles/.vqtmp-slot1.xml.Live01");
    vq_folder_roots_t roots;
    roots.user.Set(user_.c_str());
    roots.cache.Set("");  // the cache below the user folder
    roots.logs.Set(logs_.c_str());
    ASSERT_EQ(VQFileSystem::InitializeUserPaths(&roots), 1);
    for (const Case& c : cases) EXPECT_EQ(HostFileExists(user_ + "/" + c.path), c.kept) << c.path;
    EXPECT_TRUE(HostFileExists(user_ + "/profiles/.vqtmp-slot1.xml.Live01"));
}

TEST_F(FileSafetyTest, UnusableUserFolderIsNamedOnceOnStderr) {
    WriteHostFile(root_ / "blocked", "a file where the folder should be");
    vq_folder_roots_t roots;
    roots.user.Set((root_ / "blocked/user").c_str());
    roots.cache.Set(cache_.c_str());
    roots.logs.Set(logs_.c_str());
    testing::internal::CaptureStderr();
    EXPECT_EQ(VQFileSystem::InitializeUserPaths(&roots), 0);
    EXPECT_EQ(VQFileSystem::InitializeUserPaths(&roots), 0);
    std::string err = testing::internal::GetCapturedStderr();
    std::string expected = "File System: the user folder '" + (root_ / "blocked/user") + "' cannot be used ('" +
                           (root_ / "blocked") + "' is a file, not a folder)";
    EXPECT_NE(err.find(expected), std::string::npos) << err;
    EXPECT_EQ(err.find(expected), err.rfind(expected)) << "said once: " << err;

    // The folder itself a file.
    WriteHostFile(root_ / "userfile", "x");
    roots.user.Set((root_ / "userfile").c_str());
    testing::internal::CaptureStderr();
    VQFileSystem::InitializeUserPaths(&roots);
    err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("'" + (root_ / "userfile") + "' cannot be used (a file is in its place)"), std::string::npos)
        << err;
}

}  // namespace
