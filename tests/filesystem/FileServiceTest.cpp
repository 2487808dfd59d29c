#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "FsTestSupport.h"
#include "core/FilePrintf.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/VirtualPath.h"

using namespace fstest;

namespace {

class FileServiceTest : public FileSystemTest {};

TEST_F(FileServiceTest, WriteReadAppendRoundTrip) {
    ASSERT_TRUE(WriteVirtual("user://notes.txt", "hello"));
    ASSERT_TRUE(WriteVirtual("user://notes.txt", " world", "a"));
    std::string text;
    ASSERT_TRUE(ReadHostFile(user_ + "/notes.txt", &text));
    EXPECT_EQ(text, "hello world");

    vq_file_t* f = VQ_FileSystem_OpenFile("user://notes.txt", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->size, 11);
    EXPECT_STREQ(f->path, "user://notes.txt");
    char buf[16] = {0};
    EXPECT_EQ(VQ_FileSystem_SeekFile(f, 6, 0), 0);
    EXPECT_EQ(VQ_FileSystem_ReadFile(buf, 5, f), 5u);
    EXPECT_STREQ(buf, "world");
    EXPECT_EQ(VQ_FileSystem_GetFilePosition(f), 11);
    EXPECT_EQ(VQ_FileSystem_WriteFile("x", 1, f), 0u);  // opened for reading
    EXPECT_EQ(VQ_FileSystem_FlushFile(f), 0);
    VQ_FileSystem_CloseFile(f);

    f = VQ_FileSystem_OpenFile("user://other.txt", "w");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(VQ_FileSystem_ReadFile(buf, 1, f), 0u);  // opened for writing
    VQ_FileSystem_CloseFile(f);
    VQ_FileSystem_CloseFile(nullptr);
}

TEST_F(FileServiceTest, FilePrintfWritesThroughTheService) {
    vq_file_t* f = VQ_FileSystem_OpenFile("user://printed.txt", "w");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(FilePrintf(f, "%s=%d\n", "level", 3), 8u);
    VQ_FileSystem_CloseFile(f);
    std::string text;
    ASSERT_TRUE(ReadHostFile(user_ + "/printed.txt", &text));
    EXPECT_EQ(text, "level=3\n");
}

TEST_F(FileServiceTest, ModeChecks) {
    WriteHostFile(res_ + "/x.txt", "data");
    EXPECT_EQ(VQ_FileSystem_OpenFile("user://x.txt", "q"), nullptr);
    EXPECT_EQ(LogCount("File System OpenFile: mode is invalid, see OpenFile() for more info."), 1);
    EXPECT_EQ(VQ_FileSystem_OpenFile("user://x.txt", nullptr), nullptr);
    EXPECT_EQ(VQ_FileSystem_OpenFile("user://x.txt", ""), nullptr);
    EXPECT_EQ(LogCount("mode is invalid"), 3);

    // Log files stay quiet; so does everything before early start-up is over.
    LogMark();
    EXPECT_EQ(VQ_FileSystem_OpenFile("logs://game.log", "x"), nullptr);
    VQFileSystem::SetEarlyStartupDone(false);
    EXPECT_EQ(VQ_FileSystem_OpenFile("user://x.txt", "x"), nullptr);
    VQFileSystem::SetEarlyStartupDone(true);
    EXPECT_EQ(LogCount("mode is invalid"), 0);

    // res:// is read-only, without a report.
    EXPECT_EQ(VQ_FileSystem_OpenFile("res://x.txt", "w"), nullptr);
    EXPECT_EQ(VQ_FileSystem_OpenFile("res://x.txt", "a"), nullptr);
    EXPECT_EQ(LogSince().size(), 0u);
    std::string text;
    ASSERT_TRUE(ReadHostFile(res_ + "/x.txt", &text));
    EXPECT_EQ(text, "data");
}

TEST_F(FileServiceTest, InvalidPathsReportedWithOperationName) {
    const struct {
        const char* name;
        bool (*call)();
    } cases[] = {
        {"OpenFile", [] { return VQ_FileSystem_OpenFile("res://a/../b", "r") == nullptr; }},
        {"FileExists", [] { return VQ_FileSystem_FileExists("res://a/../b") == 0; }},
        {"GetFileInfo",
         [] {
             vq_file_info_t info;
             return VQ_FileSystem_GetFileInfo("res://a/../b", &info) == 0;
         }},
        {"CreateDirectory", [] { return VQ_FileSystem_CreateDirectory("res://a/../b") == 0; }},
        {"DeleteFile", [] { return VQ_FileSystem_DeleteFile("res://a/../b") == 0; }},
        {"DeleteDirectory", [] { return VQ_FileSystem_DeleteDirectory("res://a/../b", 0) == 0; }},
    };
    for (const auto& c : cases) {
        LogMark();
        EXPECT_TRUE(c.call()) << c.name;
        EXPECT_TRUE(LogContains(std::string("File System ") + c.name +
                                ": path 'res://a/../b' is invalid, see IsPathValid() for more info."))
            << c.name;
    }
    LogMark();
    EXPECT_EQ(VQ_FileSystem_FileExists(""), 0);
    EXPECT_EQ(VQ_FileSystem_FileExists(nullptr), 0);
    vq_file_info_t info;
    EXPECT_EQ(VQ_FileSystem_GetFileInfo("res://x", nullptr), 0);
    EXPECT_EQ(VQ_FileSystem_GetFileInfo("logs://x", &info), 0);
    EXPECT_TRUE(LogContains(
        "File System GetFileInfo: path prefix is invalid in path 'logs://x', see GetFileInfo() for more info."));
}

TEST_F(FileServiceTest, SixteenthOpenFileWarns) {
    WriteHostFile(res_ + "/f.txt", "x");
    std::vector<vq_file_t*> files;
    for (int i = 0; i < 15; ++i) files.push_back(VQ_FileSystem_OpenFile("res://f.txt", "r"));
    // Log files are not counted.
    vq_file_t* log = VQ_FileSystem_OpenFile("logs://velqo-run.log", "w");
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(LogCount("files are open at the same time"), 0);
    files.push_back(VQ_FileSystem_OpenFile("res://f.txt", "r"));
    EXPECT_EQ(LogCount("File System OpenFile: 16 files are open at the same time, last file opened is 'res://f.txt'."),
              1);
    EXPECT_EQ(VQFileSystem::GetOpenFileCount(), 16);
    for (vq_file_t* f : files) {
        ASSERT_NE(f, nullptr);
        VQ_FileSystem_CloseFile(f);
    }
    VQ_FileSystem_CloseFile(log);
    EXPECT_EQ(VQFileSystem::GetOpenFileCount(), 0);
}

TEST_F(FileServiceTest, FindFilesListsLooseFilesSorted) {
    WriteHostFile(res_ + "/data/gfx/b.png", "b");
    WriteHostFile(res_ + "/data/gfx/a.png", "a");
    WriteHostFile(res_ + "/data/gfx/readme.txt", "t");
    WriteHostFile(res_ + "/data/gfx/sub/c.png", "c");
    EXPECT_EQ(TakeList(VQ_FileSystem_FindFiles("res://data/gfx", "*.png", 0)),
              (std::vector<std::string>{"res://data/gfx/a.png", "res://data/gfx/b.png"}));
    EXPECT_EQ(TakeList(VQ_FileSystem_FindFiles("res://data/gfx/", "*.png;*.txt", 1)),
              (std::vector<std::string>{"res://data/gfx/a.png", "res://data/gfx/b.png", "res://data/gfx/readme.txt",
                                        "res://data/gfx/sub/c.png"}));
    EXPECT_EQ(TakeList(VQ_FileSystem_FindFiles("res://data/gfx", "a*", 0)),
              (std::vector<std::string>{"res://data/gfx/a.png"}));

    // Relative listings walk the search paths except "res://" itself.
    VQ_FileSystem_AddSearchPath("res://data", 0);
    VQ_FileSystem_AddSearchPath("res://", 0);
    WriteHostFile(res_ + "/gfx/z.png", "z");  // only under res:// itself
    EXPECT_EQ(TakeList(VQ_FileSystem_FindFiles("gfx", "*.png", 0)),
              (std::vector<std::string>{"gfx/a.png", "gfx/b.png"}));
    // Empty patterns match nothing.
    EXPECT_EQ(TakeList(VQ_FileSystem_FindFiles("gfx", "b.png;;", 0)), (std::vector<std::string>{"gfx/b.png"}));
}

TEST_F(FileServiceTest, FindFilesRefusals) {
    EXPECT_TRUE(TakeList(VQ_FileSystem_FindFiles("res://data", "*.png|x", 0)).empty());
    EXPECT_TRUE(LogContains("File System FindFiles: wildcards (*.png|x) are invalid, see FindFiles() for more info."));
    EXPECT_TRUE(TakeList(VQ_FileSystem_FindFiles("user://", "*", 0)).empty());
    EXPECT_TRUE(
        LogContains("File System FindFiles: path prefix is invalid in path 'user://', see FindFiles() for more info."));
    EXPECT_TRUE(TakeList(VQ_FileSystem_FindFiles("res://data", nullptr, 0)).empty());
    vq_string_list_t* list = VQ_FileSystem_FindFiles(nullptr, "*", 0);
    ASSERT_NE(list, nullptr);  // never null
    EXPECT_EQ(list->count, 0);
    TakeList(list);
}

TEST_F(FileServiceTest, FileInfoAndExistence) {
    WriteHostFile(res_ + "/i.bin", std::string(1234, 'x'));
    vq_file_info_t info = {};
    ASSERT_EQ(VQ_FileSystem_GetFileInfo("res://i.bin", &info), 1);
    EXPECT_EQ(info.size, 1234);
    EXPECT_GT(info.modification_time, 0u);
    EXPECT_EQ(VQ_FileSystem_FileExists("res://i.bin"), 1);
    MakeHostDirs(res_ + "/folder");
    EXPECT_EQ(VQ_FileSystem_FileExists("res://folder"), 0);  // only regular files
    EXPECT_EQ(VQ_FileSystem_FileExists("ugc://x"), 0);       // a scheme without file system
}

TEST_F(FileServiceTest, DirectoriesAreCreatedPrivateAndUmaskKept) {
    mode_t before = umask(022);
    EXPECT_EQ(VQ_FileSystem_CreateDirectory("user://a/b/c"), 1);
    EXPECT_EQ(VQ_FileSystem_CreateDirectory("user://a/b/c/"), 1);  // existing levels count as made
    mode_t after = umask(before);
    EXPECT_EQ(after, (mode_t)022);
    EXPECT_EQ(HostMode(user_ + "/a"), 0700u);
    EXPECT_EQ(HostMode(user_ + "/a/b/c"), 0700u);
    EXPECT_EQ(HostMode(user_), 0700u);
    EXPECT_EQ(HostMode(logs_), 0700u);
    EXPECT_EQ(HostMode(user_ + "/documents"), 0700u);

    EXPECT_EQ(VQ_FileSystem_CreateDirectory("res://newdir"), 0);
    EXPECT_FALSE(HostDirExists(res_ + "/newdir"));
    EXPECT_EQ(VQ_FileSystem_DeleteDirectory("user://a/b", 1), 0);
    EXPECT_TRUE(LogContains(
        "File System DeleteDirectory: deleting directory 'user://a/b' with existing files is not allowed."));
    EXPECT_EQ(VQ_FileSystem_DeleteDirectory("user://a/b", 0), 0);  // not empty
    EXPECT_EQ(VQ_FileSystem_DeleteDirectory("user://a/b/c/", 0), 1);
    EXPECT_FALSE(HostDirExists(user_ + "/a/b/c"));

    ASSERT_TRUE(WriteVirtual("user://a/f.txt", "x"));
    EXPECT_EQ(VQ_FileSystem_DeleteFile("user://a/f.txt"), 1);
    EXPECT_EQ(VQ_FileSystem_DeleteFile("user://a/f.txt"), 0);
    WriteHostFile(res_ + "/keep.txt", "x");
    EXPECT_EQ(VQ_FileSystem_DeleteFile("res://keep.txt"), 0);
    EXPECT_TRUE(HostFileExists(res_ + "/keep.txt"));
}

TEST_F(FileServiceTest, FailedSaveKeepsTheOldFile) {
    ASSERT_TRUE(WriteVirtual("user://profile.xml", "old"));
    // A write that cannot complete: the file is now a folder's name in the way of the rename.
    MakeHostDirs(user_ + "/blocked.xml/inside");
    EXPECT_FALSE(WriteVirtual("user://blocked.xml", "new"));
    EXPECT_TRUE(LogContains("File System: failed to save file"));
    EXPECT_TRUE(HostDirExists(user_ + "/blocked.xml/inside"));

    // While a save is open, the old contents stay readable and no cut file appears.
    vq_file_t* f = VQ_FileSystem_OpenFile("user://profile.xml", "w");
    ASSERT_NE(f, nullptr);
    VQ_FileSystem_WriteFile("new contents", 12, f);
    std::string text;
    ASSERT_TRUE(ReadHostFile(user_ + "/profile.xml", &text));
    EXPECT_EQ(text, "old");
    EXPECT_EQ(VQFileSystem::CloseFileChecked(f), 1);
    ASSERT_TRUE(ReadHostFile(user_ + "/profile.xml", &text));
    EXPECT_EQ(text, "new contents");
    // No temporary files are left behind.
    EXPECT_EQ(HostDirEntries(user_), (std::vector<std::string>{"blocked.xml", "documents", "profile.xml"}));
}

TEST_F(FileServiceTest, UnsetFolderSchemesDoNotFallToWorkingDirectory) {
    VQFileSystem::Initialize(res_.c_str());  // user folders not set yet
    EXPECT_EQ(VQ_FileSystem_OpenFile("user://stray.txt", "w"), nullptr);
    EXPECT_EQ(VQ_FileSystem_OpenFile("logs://stray.log", "w"), nullptr);
    EXPECT_FALSE(HostFileExists("stray.txt"));
}

TEST_F(FileServiceTest, HostPathOfLogFile) {
    nString host;
    ASSERT_EQ(VQFileSystem::GetHostPath("logs://kvorn.log", &host), 1);
    EXPECT_EQ(std::string(host.Get()), logs_ + "/kvorn.log");
    EXPECT_EQ(VQFileSystem::GetHostPath("mem://x", &host), 0);
    EXPECT_EQ(VQFileSystem::GetHostPath("kvorn.log", &host), 0);
}

TEST_F(FileServiceTest, NotAvailableOperations) {
    EXPECT_EQ(VQ_FileSystem_OpenPath("docs://"), 0);  // empty rest refused first
    EXPECT_EQ(VQ_FileSystem_OpenPath("docs://x"), 0);
    EXPECT_TRUE(LogContains("File System: OpenPath() is not implemented on the target platform."));
    EXPECT_EQ(VQ_FileSystem_ShowNativeFileSelectDialog(nullptr), 0);
    EXPECT_TRUE(LogContains("File System: ShowNativeFileSelectDialog() is not implemented on the target platform."));
}

}  // namespace
