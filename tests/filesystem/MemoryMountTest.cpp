#include <gtest/gtest.h>

#include <string>

#include "FsTestSupport.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/MemorySystem.h"
#include "filesystem/MountSystem.h"
#include "filesystem/System.h"

using namespace fstest;

namespace {

class MemoryFileSystemTest : public FileSystemTest {};

TEST_F(MemoryFileSystemTest, FilesLiveUntilDeleted) {
    EXPECT_EQ(VQ_FileSystem_OpenFile("mem://a", "r"), nullptr);
    vq_file_t* w = VQ_FileSystem_OpenFile("mem://a", "w");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(VQ_FileSystem_OpenFile("mem://a", "r"), nullptr);  // one open at a time
    EXPECT_EQ(VQ_FileSystem_WriteFile("bytes", 5, w), 5u);
    // Must come before the read, since the file allows one open at a time.
    VQ_FileSystem_CloseFile(w);
    std::string text;
    ASSERT_TRUE(ReadVirtual("mem://a", &text));
    EXPECT_EQ(text, "bytes");
    ASSERT_TRUE(WriteVirtual("mem://a", "++", "a"));
    ASSERT_TRUE(ReadVirtual("mem://a", &text));
    EXPECT_EQ(text, "bytes++");
    EXPECT_EQ(VQ_FileSystem_FileExists("mem://a"), 1);
    EXPECT_EQ(VQ_FileSystem_DeleteFile("mem://a"), 1);
    EXPECT_EQ(VQ_FileSystem_FileExists("mem://a"), 0);
}

// The delete succeeds at once, yet the open handle still takes writes. Closing it must not bring
// the name back.
TEST_F(MemoryFileSystemTest, DeletingAnOpenFileKeepsTheHandleUsable) {
    vq_file_t* w = VQ_FileSystem_OpenFile("mem://open", "w");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(VQ_FileSystem_DeleteFile("mem://open"), 1);
    EXPECT_EQ(VQ_FileSystem_WriteFile("x", 1, w), 1u);
    VQ_FileSystem_CloseFile(w);
    EXPECT_EQ(VQ_FileSystem_FileExists("mem://open"), 0);
}

// Capacity is rounded up to whole blocks of 1024: 1 byte needs one block, and 1 + 1500 = 1501
// bytes need two, so 2048. The size stays the exact count of bytes written.
TEST(MemoryFile, GrowsByKilobyteBlocks) {
    VQFileSystem::MemoryFile f;
    EXPECT_EQ(f.Write("x", 1), 1);
    EXPECT_EQ(f.capacity, 1024);
    std::string more(1500, 'y');
    EXPECT_EQ(f.Write(more.data(), (int64_t)more.size()), 1500);
    EXPECT_EQ(f.capacity, 2048);
    EXPECT_EQ(f.size, 1501);
}

TEST(MemoryFile, SeeksClampToTheFile) {
    VQFileSystem::MemoryFile f;
    f.Write("0123456789", 10);
    const struct {
        int32_t offset;
        int origin;
        int64_t position;
    } seeks[] = {
        {50, 0, 10}, {-1, 0, 0}, {4, 0, 4}, {-20, 1, 0}, {-3, 2, 7}, {-30, 2, 0}, {2, 1, 2}, {1, 9, 2},
    };
    for (const auto& s : seeks) {
        f.Seek(s.offset, s.origin);
        EXPECT_EQ(f.Tell(), s.position) << s.offset << " from " << s.origin;
    }
    char buf[4];
    f.Seek(-1, 0);
    EXPECT_EQ(f.Read(buf, 4), 4);  // a negative seek never reads before the block
    EXPECT_EQ(std::string(buf, 4), "0123");
}

TEST_F(MemoryFileSystemTest, ListingAndInfoNotAvailable) {
    EXPECT_TRUE(TakeList(VQ_FileSystem_FindFiles("mem://", "*", 0)).empty());
    vq_file_info_t info;
    EXPECT_EQ(VQ_FileSystem_GetFileInfo("mem://a", &info), 0);
}

class SaveMountTest : public FileSystemTest {
protected:
    std::string save() const { return user_ + "/save"; }
};

TEST_F(SaveMountTest, UnmountedSaveRefusesEverything) {
    EXPECT_EQ(VQ_FileSystem_OpenFile("save://p.sav", "w"), nullptr);
    EXPECT_EQ(VQ_FileSystem_FileExists("save://p.sav"), 0);
    EXPECT_EQ(VQ_FileSystem_Mount("save", 1), 0);  // only mode 0 mounts
    EXPECT_EQ(VQ_FileSystem_Mount("other", 0), 0);
    EXPECT_EQ(VQ_FileSystem_Mount("save", 4), 0);
    EXPECT_EQ(VQ_FileSystem_QueryUserMount(), 0);
    // The refused mounts must not create the folder either.
    EXPECT_FALSE(HostDirExists(save()));
}

TEST_F(SaveMountTest, MountTwiceUnmounts) {
    EXPECT_EQ(VQ_FileSystem_Mount("save", 0), 1);
    EXPECT_TRUE(HostDirExists(save()));
    EXPECT_EQ(HostMode(save()), 0700u);
    // Mounting what is already mounted returns 0 and also ends the mount, so the open below fails.
    EXPECT_EQ(VQ_FileSystem_Mount("save", 0), 0);
    EXPECT_EQ(VQ_FileSystem_OpenFile("save://p.sav", "w"), nullptr);
}

TEST_F(SaveMountTest, WriteBackKeepsBackupAndLeavesNoTmp) {
    WriteHostFile(save() + "/p.sav", "old");
    ASSERT_EQ(VQ_FileSystem_Mount("save", 0), 1);
    ASSERT_TRUE(WriteVirtual("save://p.sav", "new"));
    std::string text;
    ASSERT_TRUE(ReadHostFile(save() + "/p.sav", &text));
    EXPECT_EQ(text, "old");  // nothing reaches storage before unmount
    // The new contents reach the host here; before this call only the mounted view has them.
    VQ_FileSystem_Unmount("save");
    ASSERT_TRUE(ReadHostFile(save() + "/p.sav", &text));
    EXPECT_EQ(text, "new");  // the file's size, not its 1024-byte block
    ASSERT_TRUE(ReadHostFile(save() + "/p.sav.backup", &text));
    EXPECT_EQ(text, "old");
    EXPECT_FALSE(HostFileExists(save() + "/p.sav.tmp"));
    EXPECT_EQ(HostDirEntries(save()), (std::vector<std::string>{"p.sav", "p.sav.backup"}));
    EXPECT_EQ(VQ_FileSystem_OpenFile("save://p.sav", "r"), nullptr);  // unmounted again
}

TEST_F(SaveMountTest, LastWriteOfAPathWinsWithOneRecord) {
    ASSERT_EQ(VQ_FileSystem_Mount("save", 0), 1);
    ASSERT_TRUE(WriteVirtual("save://p.sav", "first"));
    ASSERT_TRUE(WriteVirtual("save://p.sav", "second"));
    // The cast isn't checked, so it relies on system 7 being the MountSystem.
    auto* mount = static_cast<VQFileSystem::MountSystem*>(VQFileSystem::GetSystem(7));
    // The second write replaces the first one's record instead of adding another, so the unmount
    // writes the path once. "first" never reached the host, which is why it doesn't turn up as a
    // backup.
    EXPECT_EQ(mount->RecordCount(), 1);
    VQ_FileSystem_Unmount("save");
    std::string text;
    ASSERT_TRUE(ReadHostFile(save() + "/p.sav", &text));
    EXPECT_EQ(text, "second");
    EXPECT_FALSE(HostFileExists(save() + "/p.sav.backup"));  // there was no old file
}

TEST_F(SaveMountTest, ReadsFallBackToBackupAndAppendLoadsContents) {
    // The main file exists but is empty, and that is enough for a read to turn to the backup.
    WriteHostFile(save() + "/e.sav", "");
    WriteHostFile(save() + "/e.sav.backup", "previous");
    ASSERT_EQ(VQ_FileSystem_Mount("save", 0), 1);
    std::string text;
    ASSERT_TRUE(ReadVirtual("save://e.sav", &text));
    EXPECT_EQ(text, "previous");
    EXPECT_EQ(VQ_FileSystem_FileExists("save://gone.sav"), 0);
    // No main file this time: the backup alone makes the path exist.
    WriteHostFile(save() + "/gone.sav.backup", "b");
    EXPECT_EQ(VQ_FileSystem_FileExists("save://gone.sav"), 1);

    // Appending starts from what a read would return, here the backup's "previous", because the
    // main file is still empty.
    ASSERT_TRUE(WriteVirtual("save://e.sav", "+more", "a"));
    VQ_FileSystem_Unmount("save");
    ASSERT_TRUE(ReadHostFile(save() + "/e.sav", &text));
    EXPECT_EQ(text, "previous+more");
}

TEST_F(SaveMountTest, FailedWriteBackKeepsTheOldFile) {
    WriteHostFile(save() + "/p.sav", "old");
    // The ".tmp" name is taken by a folder, so the new contents cannot be written out.
    MakeHostDirs(save() + "/p.sav.tmp/x");
    ASSERT_EQ(VQ_FileSystem_Mount("save", 0), 1);
    ASSERT_TRUE(WriteVirtual("save://p.sav", "new"));
    // A second file that can be saved shows that the unmount goes on after the failure of the
    // first.
    ASSERT_TRUE(WriteVirtual("save://q.sav", "other"));
    LogMark();
    VQ_FileSystem_Unmount("save");
    EXPECT_TRUE(LogContains("File System: failed to write file '" + save() + "/p.sav.tmp' at unmount."));
    std::string text;
    ASSERT_TRUE(ReadHostFile(save() + "/p.sav", &text));
    EXPECT_EQ(text, "old");
    // The old file is moved to the backup only once the new contents are written out, so a failure
    // before that leaves it under its own name.
    EXPECT_FALSE(HostFileExists(save() + "/p.sav.backup"));
    ASSERT_TRUE(ReadHostFile(save() + "/q.sav", &text));  // later files still saved
    EXPECT_EQ(text, "other");
}

TEST_F(SaveMountTest, MissingSaveFolderFailsWithoutLosingData) {
    ASSERT_EQ(VQ_FileSystem_Mount("save", 0), 1);
    // Succeeds although the folder is missing, because the bytes stay in memory; the error appears
    // only at the unmount.
    ASSERT_TRUE(WriteVirtual("save://dir/p.sav", "new"));  // its folder does not exist
    LogMark();
    VQ_FileSystem_Unmount("save");
    EXPECT_TRUE(LogContains("File System: failed to open file '" + save() + "/dir/p.sav.tmp' for writing at unmount."));
    // The missing folder is not created, and no partial file is left.
    EXPECT_EQ(HostDirEntries(save()), std::vector<std::string>{});
}

TEST_F(SaveMountTest, DeleteRemovesBackupAndTmp) {
    WriteHostFile(save() + "/d.sav", "x");
    WriteHostFile(save() + "/d.sav.backup", "y");
    WriteHostFile(save() + "/d.sav.tmp", "z");
    ASSERT_EQ(VQ_FileSystem_Mount("save", 0), 1);
    EXPECT_EQ(VQ_FileSystem_DeleteFile("save://d.sav"), 1);
    // Checked while still mounted: unlike a write, a delete reaches the host at once, and it takes
    // the backup with it, so no later read can fall back to that.
    EXPECT_EQ(HostDirEntries(save()), std::vector<std::string>{});
    VQ_FileSystem_Unmount("save");
}

}  // namespace
