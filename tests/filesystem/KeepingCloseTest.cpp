// The keeping close: a replaced file stays whole as "<name>.bak", and files rename within one
// file system.
#include <dirent.h>
#include <gtest/gtest.h>

#include <string>

#include "FsTestSupport.h"
#include "filesystem/FileSystemService.h"

using namespace fstest;

namespace {

class KeepingCloseTest : public FileSystemTest {
protected:
    // Returns -1 when the file can't be opened, which the tests can tell from the result of the
    // close.
    int Save(const char* path, const std::string& text) {
        vq_file_t* file = VQ_FileSystem_OpenFile(path, "w");
        if (!file) return -1;
        VQ_FileSystem_WriteFile(text.data(), (uint32_t)text.size(), file);
        return VQFileSystem::CloseFileKeepingReplaced(file);
    }
    // Counts the ".vqtmp-" entries in the user folder on the host, to show that no temporary file
    // is left behind. A folder that can't be opened counts as 0.
    int TempFiles() {
        int count = 0;
        DIR* dir = opendir(user_.c_str());
        while (struct dirent* ent = dir ? readdir(dir) : nullptr) count += strncmp(ent->d_name, ".vqtmp-", 7) == 0;
        if (dir) closedir(dir);
        return count;
    }
};

TEST_F(KeepingCloseTest, TheReplacedFileBecomesTheBackup) {
    EXPECT_EQ(Save("user://slot.xml", "first"), 1);
    EXPECT_FALSE(HostFileExists(user_ + "/slot.xml.bak"));  // nothing was replaced
    EXPECT_EQ(Save("user://slot.xml", "second"), 1);
    // Only one older version is kept: this save moves "second" into the backup, where it replaces
    // "first".
    EXPECT_EQ(Save("user://slot.xml", "third"), 1);
    std::string text;
    ASSERT_TRUE(ReadHostFile(user_ + "/slot.xml", &text));
    EXPECT_EQ(text, "third");
    ASSERT_TRUE(ReadHostFile(user_ + "/slot.xml.bak", &text));
    EXPECT_EQ(text, "second");
    EXPECT_EQ(TempFiles(), 0);
}

TEST_F(KeepingCloseTest, ADiscardedWriteKeepsBothFiles) {
    ASSERT_EQ(Save("user://slot.xml", "first"), 1);
    ASSERT_EQ(Save("user://slot.xml", "second"), 1);
    vq_file_t* file = VQ_FileSystem_OpenFile("user://slot.xml", "w");
    ASSERT_NE(file, nullptr);
    VQ_FileSystem_WriteFile("cut", 3, file);
    // The new bytes must reach neither file, and the backup must not move on either: it still
    // holds "first", as it did before the open.
    VQFileSystem::DiscardFile(file);
    std::string text;
    ASSERT_TRUE(ReadHostFile(user_ + "/slot.xml", &text));
    EXPECT_EQ(text, "second");
    ASSERT_TRUE(ReadHostFile(user_ + "/slot.xml.bak", &text));
    EXPECT_EQ(text, "first");
    EXPECT_EQ(TempFiles(), 0);
}

TEST_F(KeepingCloseTest, RenameStaysInOneFileSystem) {
    ASSERT_EQ(Save("user://a.xml", "a"), 1);
    EXPECT_EQ(VQFileSystem::RenameFile("user://a.xml", "user://b.xml"), 1);
    EXPECT_FALSE(HostFileExists(user_ + "/a.xml"));
    EXPECT_TRUE(HostFileExists(user_ + "/b.xml"));
    // The source exists here, so it is the change of file system that is refused. The next two
    // fail for a missing source and for a ".." in the path.
    EXPECT_EQ(VQFileSystem::RenameFile("user://b.xml", "cache://b.xml"), 0);
    EXPECT_EQ(VQFileSystem::RenameFile("user://missing.xml", "user://c.xml"), 0);
    EXPECT_EQ(VQFileSystem::RenameFile("user://../b.xml", "user://c.xml"), 0);

    vq_file_t* file = VQ_FileSystem_OpenFile("mem://m.xml", "w");
    ASSERT_NE(file, nullptr);
    VQ_FileSystem_WriteFile("m", 1, file);
    EXPECT_EQ(VQFileSystem::RenameFile("mem://m.xml", "mem://n.xml"), 0);  // still open
    // The close makes the same rename succeed, and shows that the keeping close accepts memory
    // files too.
    VQFileSystem::CloseFileKeepingReplaced(file);
    EXPECT_EQ(VQFileSystem::RenameFile("mem://m.xml", "mem://n.xml"), 1);
    EXPECT_FALSE(VQ_FileSystem_FileExists("mem://m.xml"));
    EXPECT_TRUE(VQ_FileSystem_FileExists("mem://n.xml"));
    // Memory files outlive their close, so the test removes its own.
    VQ_FileSystem_DeleteFile("mem://n.xml");
}

}  // namespace
