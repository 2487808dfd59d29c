/*
 * Checks that archives made with PakWriter, directly or through the vqpak command, can be read
 * back, and that unfinished writes leave nothing behind for good. A writer is opened for a target
 * path, takes entries one by one and gathers them in a temporary file beside the target until
 * PakWriter_Finish completes the archive. The later tests kill a writer halfway in a child process
 * and then look at which temporary files the next open removes.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "FsTestSupport.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/PakArchive.h"
#include "filesystem/PakWriter.h"

using namespace fstest;

namespace {

class PakWriterTest : public FileSystemTest {};

TEST_F(PakWriterTest, WrittenArchiveReadsBack) {
    WriteHostFile(root_ / "src.bin", std::string(3000, 'z'));
    PakWriter* w = PakWriter_Open((res_ + "/data.pak").c_str());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(PakWriter_AddData(w, "cfg/Game.xml", "<g/>", 4, 123, 0), 1);
    EXPECT_EQ(PakWriter_AddFile(w, "bin/src.bin", (root_ / "src.bin").c_str(), 1), 1);
    // Null data is accepted together with size 0 and yields an entry that exists and reads as
    // empty.
    EXPECT_EQ(PakWriter_AddData(w, "empty", nullptr, 0, 0, 0), 1);
    ASSERT_EQ(PakWriter_Finish(w), 1);
    EXPECT_EQ(HostDirEntries(res_), (std::vector<std::string>{"data.pak"}));  // no temporary left

    std::string text;
    ASSERT_TRUE(ReadVirtual("res://data/cfg/game.xml", &text));
    EXPECT_EQ(text, "<g/>");
    ASSERT_TRUE(ReadVirtual("res://data/bin/src.bin", &text));
    EXPECT_EQ(text, std::string(3000, 'z'));
    ASSERT_TRUE(ReadVirtual("res://data/empty", &text));
    EXPECT_EQ(text, "");
    vq_file_t* f = VQ_FileSystem_OpenFile("res://data/bin/src.bin", "r");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->value, 1u);
    VQ_FileSystem_CloseFile(f);
}

TEST_F(PakWriterTest, Refusals) {
    PakWriter* w = PakWriter_Open((root_ / "r.pak").c_str());
    ASSERT_NE(w, nullptr);
    char byte = 'x';
    // Cases run against an archive that already holds a 510-byte name and dup/name.TXT. The
    // duplicate differs from the latter in case alone; since lookups ignore case, a second such
    // entry could never be reached. "almost" is too big because the 16-byte header and 0x80000000
    // - 16 bytes already add up to 2^31.
    const struct {
        std::string name;
        uint64_t size;
        const char* message;
    } cases[] = {
        {std::string(511, 'n'), 1, "is longer than 510 bytes"},
        {"", 1, "is invalid"},
        {"/abs", 1, "is invalid"},
        {"../../x", 1, "is invalid"},
        {"a//b", 1, "is invalid"},
        {"dir/", 1, "is invalid"},
        {"dup/NAME.txt", 1, "is already in the archive"},
        {"huge", 0x80000000ull, "2 GiB offset limit"},
        {"almost", 0x80000000ull - 16, "2 GiB offset limit"},  // would end at 2^31
    };
    ASSERT_EQ(PakWriter_AddData(w, std::string(510, 'n').c_str(), &byte, 1, 0, 0), 1);
    ASSERT_EQ(PakWriter_AddData(w, "dup/name.TXT", &byte, 1, 0, 0), 1);
    for (const auto& c : cases) {
        LogMark();
        // The size is refused before any byte is read.
        EXPECT_EQ(PakWriter_AddData(w, c.name.c_str(), &byte, c.size, 0, 0), 0) << c.message;
        EXPECT_TRUE(LogContains(c.message)) << c.message;
    }
    ASSERT_EQ(PakWriter_Finish(w), 1);  // refused entries leave the archive usable
    std::string bytes;
    ASSERT_TRUE(ReadHostFile(root_ / "r.pak", &bytes));
    PakMemorySource source(bytes.data(), bytes.size());
    PakArchive* archive = ReadPAK(&source, "r.pak");
    ASSERT_NE(archive, nullptr);
    // The two entries added before the table of refusals, and none from it.
    EXPECT_EQ(archive->index.size(), 2u);
    delete archive;
}

TEST_F(PakWriterTest, CommandPacksAFolder) {
    WriteHostFile(root_ / "tree/gfx/A.png", "a");
    WriteHostFile(root_ / "tree/cfg/x.xml", "<x/>");
    std::string tool = std::string(VQ_BINARY_DIR) + "/tools/pak/vqpak";
    // Single quotes keep a path with spaces as one shell argument.
    std::string cmd = tool + " create '" + res_ + "/data.pak' '" + (root_ / "tree") + "' > /dev/null";
    ASSERT_EQ(system(cmd.c_str()), 0);
    EXPECT_EQ(TakeList(VQ_FileSystem_FindFiles("res://data", "*", 1)),
              (std::vector<std::string>{"res://data/cfg/x.xml", "res://data/gfx/A.png"}));
    std::string list_cmd = tool + " list '" + res_ + "/data.pak' > '" + (root_ / "list.txt") + "'";
    ASSERT_EQ(system(list_cmd.c_str()), 0);
    std::string listing;
    ASSERT_TRUE(ReadHostFile(root_ / "list.txt", &listing));
    EXPECT_NE(listing.find("gfx/A.png"), std::string::npos);
    // A bad archive is an error exit, not a crash.
    WriteHostFile(root_ / "bad.pak", "PAK");
    EXPECT_NE(system((tool + " list '" + (root_ / "bad.pak") + "' 2> /dev/null").c_str()), 0);
}

// An archive write killed before its end, as a killed `vqpak create` leaves it.
void KillWriteOf(const std::string& archive) {
    pid_t child = fork();
    // The child must not return into the test, or it would run the remaining tests as well. It
    // leaves through _exit or through SIGKILL, which cannot be caught and so gives no cleanup a
    // chance to remove the temporary file.
    if (child == 0) {
        PakWriter* w = PakWriter_Open(archive.c_str());
        if (!w) _exit(1);
        PakWriter_AddData(w, "big.bin", std::string(100000, 'b').data(), 100000, 0, 0);
        raise(SIGKILL);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Fails if the child left through _exit, that is, when the archive could not be opened and no
    // write was cut short.
    ASSERT_TRUE(WIFSIGNALED(status));
}

// Goes by "tmp" anywhere in the name, so it also reports temporary files that belong to other
// archives or programs.
std::vector<std::string> TempsBeside(const std::string& folder) {
    std::vector<std::string> found;
    for (const std::string& name : HostDirEntries(folder))
        if (name.find("tmp") != std::string::npos) found.push_back(name);
    return found;
}

TEST_F(PakWriterTest, CommandClearsTheTemporaryFilesOfKilledWritesOfItsArchive) {
    const std::string archive = res_ + "/data.pak";
    // Each write clears what the killed one before it left.
    for (int i = 0; i < 3; ++i) {
        KillWriteOf(archive);
        // The count stays at one over the rounds: opening removes the previous leftover, and the
        // kill leaves a new one.
        ASSERT_EQ(TempsBeside(res_).size(), 1u);
    }
    // Not this archive's: kept.
    WriteHostFile(res_ + "/.vqtmp-other.pak.Ab12Cd", "another archive's");
    WriteHostFile(res_ + "/data.pak.tmp-Ab12Cd", "another program's");
    WriteHostFile(root_ / "tree/a.txt", "a");
    std::string tool = std::string(VQ_BINARY_DIR) + "/tools/pak/vqpak";
    ASSERT_EQ(system((tool + " create '" + archive + "' '" + (root_ / "tree") + "' > /dev/null").c_str()), 0);
    // The leftover of the third killed write is gone. The other two names resemble it, but one
    // carries another archive's name and the other lacks the .vqtmp- prefix.
    EXPECT_EQ(TempsBeside(res_), (std::vector<std::string>{".vqtmp-other.pak.Ab12Cd", "data.pak.tmp-Ab12Cd"}));
    EXPECT_TRUE(HostFileExists(archive));
}

TEST_F(PakWriterTest, TwoWritesOfOneArchiveLeaveEachOtherAlone) {
    const std::string archive = root_ / "twice.pak";
    PakWriter* first = PakWriter_Open(archive.c_str());
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(PakWriter_AddData(first, "first", "1", 1, 0, 0), 1);
    PakWriter* second = PakWriter_Open(archive.c_str());  // clears stale files, not the first's
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(PakWriter_AddData(second, "second", "2", 1, 0, 0), 1);
    // Succeeds only if opening the second writer spared the temporary file that the first was
    // still using.
    EXPECT_EQ(PakWriter_Finish(first), 1);
    EXPECT_EQ(PakWriter_Finish(second), 1);
    EXPECT_TRUE(TempsBeside(root_.path()).empty());
    // A bare name is written in the working directory, its stale files cleared there too.
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    ASSERT_EQ(chdir(root_.path().c_str()), 0);
    KillWriteOf("bare.pak");
    PakWriter* bare = PakWriter_Open("bare.pak");
    // The result is kept and checked after the return to the old directory. A failed assertion
    // here would leave the function early and the whole process in the wrong directory for later
    // tests.
    bool finished = bare && PakWriter_Finish(bare) == 1;
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_TRUE(finished);
    EXPECT_TRUE(TempsBeside(root_.path()).empty());
}

}  // namespace
