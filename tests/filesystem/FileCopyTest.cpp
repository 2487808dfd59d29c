// VQ_CopyFile: chunks of 4096 bytes, empty and missing sources, and a copy that fails part-way
// leaves no partial destination (the destination is replaced only by a whole copy).
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "FsTestSupport.h"
#include "filesystem/FileCopy.h"
#include "filesystem/FileSystemService.h"

using namespace fstest;

namespace {

class FileCopyTest : public FileSystemTest {};

std::string Pattern(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = (char)(i * 7 + i / 251);
    return bytes;
}

void RecordChunk(uint32_t bytes, void* context) { static_cast<std::vector<uint32_t>*>(context)->push_back(bytes); }

TEST_F(FileCopyTest, CopiesInChunksOf4096) {
    const struct {
        size_t size;
        std::vector<uint32_t> chunks;
    } cases[] = {
        {10000, {4096, 4096, 1808}},
        {4096, {4096}},
        {1, {1}},
        {0, {}},
    };
    for (const auto& c : cases) {
        const std::string source = Pattern(c.size);
        WriteHostFile(user_ + "/source.bin", source);
        std::vector<uint32_t> chunks;
        ASSERT_TRUE(VQFileSystem::CopyFileWithHook("user://source.bin", "user://copy.bin", RecordChunk, &chunks))
            << c.size;
        EXPECT_EQ(chunks, c.chunks) << c.size;
        std::string copied;
        ASSERT_TRUE(ReadHostFile(user_ + "/copy.bin", &copied)) << c.size;
        EXPECT_EQ(copied, source) << c.size;
    }
    // The plain entry copies the same way.
    WriteHostFile(user_ + "/a.txt", "abc");
    EXPECT_TRUE(VQ_CopyFile("user://a.txt", "user://b.txt"));
    std::string text;
    ASSERT_TRUE(ReadHostFile(user_ + "/b.txt", &text));
    EXPECT_EQ(text, "abc");
}

TEST_F(FileCopyTest, UnopenableFilesAreReportedAndNothingIsMade) {
    LogMark();
    EXPECT_FALSE(VQ_CopyFile("user://missing.bin", "user://copy.bin"));
    EXPECT_TRUE(LogContains("VQ_CopyFile: Unable to open file 'user://missing.bin' for reading."));
    EXPECT_FALSE(HostFileExists(user_ + "/copy.bin"));
    WriteHostFile(user_ + "/a.txt", "abc");
    LogMark();
    EXPECT_FALSE(VQ_CopyFile("user://a.txt", "user://no/such/folder/b.txt"));
    EXPECT_TRUE(LogContains("VQ_CopyFile: Unable to open file 'user://no/such/folder/b.txt' for writing."));
}

// Cuts the source short after its first chunk was read: the next read comes up short.
struct Cutter {
    std::string path;
    int reads = 0;
};
void CutSource(uint32_t, void* context) {
    Cutter* cutter = static_cast<Cutter*>(context);
    if (++cutter->reads == 1) {
        ASSERT_EQ(truncate(cutter->path.c_str(), 5000), 0);
    }
}

TEST_F(FileCopyTest, AShortReadKeepsNoPartialDestination) {
    WriteHostFile(user_ + "/source.bin", Pattern(10000));
    // No destination before: none after.
    Cutter cutter{user_ + "/source.bin"};
    const std::vector<std::string> before = HostDirEntries(user_);
    LogMark();
    EXPECT_FALSE(VQFileSystem::CopyFileWithHook("user://source.bin", "user://copy.bin", CutSource, &cutter));
    EXPECT_TRUE(LogContains("VQ_CopyFile: Unable to copy 'user://source.bin' to 'user://copy.bin'."));
    EXPECT_FALSE(HostFileExists(user_ + "/copy.bin"));
    EXPECT_EQ(HostDirEntries(user_), before) << "no temporary file is left beside it";
    // An older destination stays as it was.
    WriteHostFile(user_ + "/source.bin", Pattern(10000));
    WriteHostFile(user_ + "/copy.bin", "old");
    Cutter again{user_ + "/source.bin"};
    EXPECT_FALSE(VQFileSystem::CopyFileWithHook("user://source.bin", "user://copy.bin", CutSource, &again));
    std::string kept;
    ASSERT_TRUE(ReadHostFile(user_ + "/copy.bin", &kept));
    EXPECT_EQ(kept, "old");
}

TEST_F(FileCopyTest, MemoryFilesCopy) {
    ASSERT_TRUE(WriteVirtual("mem://src", Pattern(9000)));
    EXPECT_TRUE(VQ_CopyFile("mem://src", "mem://dst"));
    std::string copied;
    ASSERT_TRUE(ReadVirtual("mem://dst", &copied));
    EXPECT_EQ(copied, Pattern(9000));
}

}  // namespace
