// Files that are not what their names say, saves cut short, and user folders that cannot be
// written: the file systems answer and go on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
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

TEST(StaleTemps, OnlyOurExactPatternCounts) {
    using VQFileSystem::IsStaleTempName;
    EXPECT_TRUE(IsStaleTempName("profile.xml.tmp-a1B2c3", "profile.xml"));
    EXPECT_TRUE(IsStaleTempName("profile.xml.tmp-a1B2c3", nullptr));
    EXPECT_FALSE(IsStaleTempName("profile.xml.tmp-a1B2c3", "other.xml"));
    EXPECT_FALSE(IsStaleTempName("xprofile.xml.tmp-a1B2c3", "profile.xml"));
    EXPECT_FALSE(IsStaleTempName("profile.xml.tmp-a1B2c", "profile.xml"));    // five
    EXPECT_FALSE(IsStaleTempName("profile.xml.tmp-a1B2c34", "profile.xml"));  // seven
    EXPECT_FALSE(IsStaleTempName("profile.xml.tmp-a1B2c.", "profile.xml"));
    EXPECT_FALSE(IsStaleTempName("profile.xml.tmp_a1B2c3", "profile.xml"));
    EXPECT_FALSE(IsStaleTempName(".tmp-a1B2c3", nullptr));
    EXPECT_FALSE(IsStaleTempName("profile.xml", nullptr));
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
        if (name.find(".tmp-") != std::string::npos) found.push_back(name);
    return found;
}

TEST_F(FileSafetyTest, NextSaveOfAFileRemovesItsStaleTemporaryFilesOnly) {
    EXPECT_FALSE(FinishesInTime(KilledSave, "user://profile.xml"));
    ASSERT_EQ(TempsIn(user_).size(), 1u);
    // As earlier killed saves would have left them.
    WriteHostFile(user_ + "/profile.xml.tmp-Ab3dE6", "older");
    WriteHostFile(user_ + "/profile.xml.tmp-000000", "older");
    // Not ours or not this file's: kept.
    WriteHostFile(user_ + "/other.xml.tmp-abcdef", "other file's");
    WriteHostFile(user_ + "/profile.xml.tmp-abc", "not the pattern");
    WriteHostFile(user_ + "/profile.xml.tmp-abcdefg", "not the pattern");
    ASSERT_TRUE(WriteVirtual("user://profile.xml", "whole"));
    std::string text;
    ASSERT_TRUE(ReadHostFile(user_ + "/profile.xml", &text));
    EXPECT_EQ(text, "whole");
    std::vector<std::string> left = TempsIn(user_);
    EXPECT_EQ(left,
              (std::vector<std::string>{"other.xml.tmp-abcdef", "profile.xml.tmp-abc", "profile.xml.tmp-abcdefg"}));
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

TEST_F(FileSafetyTest, StartUpRemovesStaleTemporaryFilesBelowTheUserFolder) {
    MakeHostDirs(user_ + "/save/slot1");
    WriteHostFile(user_ + "/save/slot1/game.sav.tmp-Q1w2E3", "stale");
    WriteHostFile(user_ + "/settings.xml.tmp-zzzzzz", "stale");
    WriteHostFile(user_ + "/notes.tmp-12345", "kept: five characters");
    WriteHostFile(user_ + "/keep.txt", "kept");
    vq_folder_roots_t roots;
    roots.user.Set(user_.c_str());
    roots.cache.Set(cache_.c_str());
    roots.logs.Set(logs_.c_str());
    ASSERT_EQ(VQFileSystem::InitializeUserPaths(&roots), 1);
    EXPECT_FALSE(HostFileExists(user_ + "/save/slot1/game.sav.tmp-Q1w2E3"));
    EXPECT_FALSE(HostFileExists(user_ + "/settings.xml.tmp-zzzzzz"));
    EXPECT_TRUE(HostFileExists(user_ + "/notes.tmp-12345"));
    EXPECT_TRUE(HostFileExists(user_ + "/keep.txt"));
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
