#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <zlib.h>

#include <list>
#include <random>
#include <string>
#include <vector>

#include "FsTestSupport.h"
#include "core/vq_api.h"
#include "filesystem/ZipWriter.h"

namespace {

// Zip fields are little-endian. The cast to uint8_t comes first because char may be signed, and a
// byte such as 0xff would then spread ones over the upper bits. There is no bounds check, so
// callers must know that the bytes exist.
uint32_t Get16(const std::string& b, size_t at) { return (uint8_t)b[at] | ((uint32_t)(uint8_t)b[at + 1] << 8); }
// Low half first: the bytes 50 4b 03 04 give 0x4b50 and 0x0403, together 0x04034b50.
uint32_t Get32(const std::string& b, size_t at) { return Get16(b, at) | (Get16(b, at + 2) << 16); }

struct CommandResult {
    int exit_code;
    std::string output;
};

// Error output is merged into the normal output, so a failed check can print what the tool said.
// The pipe is read to its end before pclose, which keeps the child from blocking on a full pipe.
// An exit code of -1 means that the shell did not start or was ended by a signal.
CommandResult RunCommand(const std::string& command) {
    CommandResult result{-1, ""};
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) result.output.append(buffer, n);
    int status = pclose(pipe);
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

class ZipWriterTest : public fstest::FileSystemTest {
protected:
    // The entries point into copies the fixture keeps for the whole test.
    std::vector<vq_named_data_t> Entries(const std::vector<std::pair<std::string, std::string>>& items) {
        std::vector<vq_named_data_t> entries(items.size());
        for (size_t i = 0; i < items.size(); ++i) {
            data_.push_back(items[i].second);
            entries[i].name.Set(items[i].first.c_str());
            entries[i].data = data_.back().data();
            entries[i].size = (uint32_t)data_.back().size();
        }
        return entries;
    }
    // A list, because push_back never moves the strings already in it. In a vector, growth could
    // move a short string together with its characters and leave earlier entries pointing at freed
    // memory.
    std::list<std::string> data_;
    std::string ReadZip(const char* name) {
        std::string bytes;
        EXPECT_TRUE(fstest::ReadHostFile(user_ + "/" + name, &bytes));
        return bytes;
    }
};

TEST_F(ZipWriterTest, NoEntriesGiveOnlyTheEndRecord) {
    ASSERT_EQ(VQ_WriteZipFile("user://empty.zip", nullptr, 0), 1);
    std::string bytes = ReadZip("empty.zip");
    // The end record is 22 bytes: the signature and 18 zero bytes for the disk numbers, counts,
    // directory size and offset, and comment length.
    EXPECT_EQ(bytes, std::string("PK\x05\x06", 4) + std::string(18, '\0'));
    const std::string host = user_ + "/empty.zip";
    CommandResult listed = RunCommand(
        "python3 -c \"import zipfile,sys; print(len(zipfile.ZipFile(sys.argv[1]).namelist()))\" '" + host + "'");
    EXPECT_EQ(listed.exit_code, 0) << listed.output;
    EXPECT_EQ(listed.output, "0\n");
    CommandResult tested = RunCommand("unzip -t '" + host + "'");
    // unzip reports an archive without entries as a warning, with exit code 1, so the message is
    // checked too.
    EXPECT_EQ(tested.exit_code, 1) << tested.output;
    EXPECT_NE(tested.output.find("zipfile is empty"), std::string::npos) << tested.output;
}

TEST_F(ZipWriterTest, EmptyEntryHasAnEmptyStreamAndCrcZero) {
    std::vector<vq_named_data_t> entries = Entries({{"empty.txt", ""}});
    ASSERT_EQ(VQ_WriteZipFile("user://e.zip", entries.data(), 1), 1);
    std::string bytes = ReadZip("e.zip");
    // Stops the test here, since the reads below index into the 30-byte local header unchecked.
    ASSERT_GE(bytes.size(), 30u);
    EXPECT_EQ(Get32(bytes, 0), 0x04034b50u);
    EXPECT_EQ(Get16(bytes, 4), 20u);
    EXPECT_EQ(Get16(bytes, 8), 8u);
    EXPECT_EQ(Get32(bytes, 10), 0u);  // time and date
    EXPECT_EQ(Get32(bytes, 14), 0u);  // CRC of nothing
    EXPECT_EQ(Get32(bytes, 22), 0u);
    uint32_t compressed = Get32(bytes, 18);
    EXPECT_GT(compressed, 0u);  // an empty deflate stream is not empty
    EXPECT_EQ(bytes.substr(30, 9), "empty.txt");
    // No extra field is expected, so the data starts right after the header and the 9-byte name,
    // and the directory right after the data.
    size_t directory = 30 + 9 + compressed;
    EXPECT_EQ(Get32(bytes, directory), 0x02014b50u);
    EXPECT_EQ(Get32(bytes, bytes.size() - 22), 0x06054b50u);
    // With no archive comment the end record is the last 22 bytes; its directory size lies 10
    // bytes from the end and its directory offset 6. One directory record is 46 bytes plus the
    // name, here 55.
    EXPECT_EQ(Get32(bytes, bytes.size() - 6), directory);
    EXPECT_EQ(Get32(bytes, bytes.size() - 10), 46u + 9u);
}

TEST_F(ZipWriterTest, ArchivesPassStandardReaders) {
    // A fixed seed gives the same bytes on each run. Random bytes do not deflate, so the three
    // entries cover data that grows, data that shrinks and no data.
    std::mt19937 random(7);
    std::string noise(1 << 20, '\0');
    for (char& c : noise) c = (char)random();
    std::string text;
    for (int i = 0; i < 2000; ++i) text += "line " + std::to_string(i) + "\n";
    std::vector<vq_named_data_t> entries =
        Entries({{"noise.bin", noise}, {"docs/sub/text.txt", text}, {"docs/empty", ""}});
    ASSERT_EQ(VQ_WriteZipFile("user://good.zip", entries.data(), (int)entries.size()), 1);
    const std::string host = user_ + "/good.zip";
    CommandResult unzip = RunCommand("unzip -t '" + host + "'");
    EXPECT_EQ(unzip.exit_code, 0) << unzip.output;
    CommandResult python = RunCommand("python3 -m zipfile -t '" + host + "'");
    EXPECT_EQ(python.exit_code, 0) << python.output;
    // Entries read back whole, deflated, with the dates left at 0.
    CommandResult check = RunCommand(
        "python3 -c \"import zipfile,sys,zlib\nz=zipfile.ZipFile(sys.argv[1])\n"
        "for i in z.infolist(): print(i.filename, i.compress_type, i.file_size, zlib.crc32(z.read(i)) == i.CRC, "
        "i.date_time == (1980, 0, 0, 0, 0, 0))\" '" +
        host + "'");
    // A zero date field decodes to year 1980 with month and day 0, which is what the script
    // compares with.
    EXPECT_EQ(check.output, "noise.bin 8 1048576 True True\ndocs/sub/text.txt 8 " + std::to_string(text.size()) +
                                " True True\ndocs/empty 8 0 True True\n");
    // Data that does not compress is stored whole, a little larger than it was.
    std::string bytes = ReadZip("good.zip");
    // Offset 18 is the compressed size in the first local header, so noise.bin must stay the first
    // entry.
    EXPECT_GT(Get32(bytes, 18), noise.size());
    EXPECT_LT(Get32(bytes, 18), noise.size() + 1024);
}

// Many small entries share one deflate state and buffer: each entry still reads back as it
// was (a state not reset between entries would carry one entry's history into the next), and
// the compressor's allocations do not grow with the entry count.
TEST_F(ZipWriterTest, ManySmallEntriesShareOneCompressorAndReadBackWhole) {
    std::mt19937 random(9);
    std::vector<std::pair<std::string, std::string>> items;
    uint32_t expected_crc = 0;
    for (int i = 0; i < 4000; ++i) {
        std::string text;
        // Entries 0, 500 and so on up to 3500 are empty, which puts eight empty streams between
        // the others; the rest hold 16 to 1215 bytes.
        size_t size = i % 500 == 0 ? 0 : 16 + random() % 1200;
        while (text.size() < size)
            text += "entry " + std::to_string(i) + " word " + std::to_string(random() % 50) + " ";
        text.resize(size);
        if (i == 1234) text = std::string(70000, 'z') + text;  // grows the shared buffer mid-archive
        // The CRC runs on from entry to entry, as it does in the script below, so one number
        // covers the content and the order of all 4000 entries. An empty entry leaves it
        // unchanged.
        expected_crc = (uint32_t)crc32(expected_crc, (const Bytef*)text.data(), (uInt)text.size());
        items.push_back({"small/" + std::to_string(i) + ".txt", text});
    }
    std::vector<vq_named_data_t> entries = Entries(items);
    // The writer is used directly because the allocation count belongs to the object and must be
    // compared across two archives.
    ZipWriter writer;
    ASSERT_EQ(writer.Write("user://small.zip", entries.data(), (int)entries.size()), 1);
    const int allocations = writer.DeflateAllocations();
    EXPECT_GT(allocations, 0);
    EXPECT_LE(allocations, 8) << "the deflate state is made once, not once per entry";
    ASSERT_EQ(writer.Write("user://again.zip", entries.data(), 100), 1);
    EXPECT_EQ(writer.DeflateAllocations(), allocations) << "a second archive reuses the state";
    EXPECT_EQ(ReadZip("again.zip").substr(0, 4), "PK\x03\x04");

    const std::string host = user_ + "/small.zip";
    CommandResult check = RunCommand(
        "python3 -c \"import zipfile,sys,zlib\nz=zipfile.ZipFile(sys.argv[1])\nc=0\nn=z.namelist()\n"
        "for name in n: c=zlib.crc32(z.read(name),c)\n"
        "print(len(n), n[0], n[-1], c, z.testzip())\" '" +
        host + "'");
    EXPECT_EQ(check.exit_code, 0) << check.output;
    EXPECT_EQ(check.output, "4000 small/0.txt small/3999.txt " + std::to_string(expected_crc) + " None\n");
}

TEST_F(ZipWriterTest, RefusedEntriesLeaveTheOldFile) {
    std::vector<vq_named_data_t> first = Entries({{"keep.txt", "kept"}});
    ASSERT_EQ(VQ_WriteZipFile("user://r.zip", first.data(), 1), 1);
    const std::string old_bytes = ReadZip("r.zip");
    const std::string too_long(70000, 'n');
    // Absolute, backslash, drive and parent paths, a path that climbs above its start, an empty
    // name, and one of 70000 bytes, more than the 16-bit name length can hold.
    const char* names[] = {"/abs.txt", "a\\b.txt", "c:evil.txt", "../up.txt", "a/../../b", "", too_long.c_str()};
    for (const char* name : names) {
        fstest::LogMark();
        // The refused name comes second, so a good entry ahead of it must not reach the old file
        // either.
        std::vector<vq_named_data_t> entries = Entries({{"fine.txt", "x"}, {name, "data"}});
        EXPECT_EQ(VQ_WriteZipFile("user://r.zip", entries.data(), 2), 0) << name;
        EXPECT_TRUE(fstest::LogContains("Zip: cannot store entry '" + std::string(name).substr(0, 40))) << name;
        EXPECT_EQ(ReadZip("r.zip"), old_bytes) << name;
    }
    // More entries than the end record can count.
    std::vector<vq_named_data_t> many(65536);
    for (size_t i = 0; i < many.size(); ++i) many[i].name.Format("e%zu", i);
    EXPECT_EQ(VQ_WriteZipFile("user://r.zip", many.data(), (int)many.size()), 0);
    EXPECT_TRUE(fstest::LogContains("Zip: cannot store entry 'e65535'."));
    EXPECT_EQ(ReadZip("r.zip"), old_bytes);
    // These entries were accepted above, so this failure comes from the target path alone.
    EXPECT_EQ(VQ_WriteZipFile("res://no.zip", first.data(), 1), 0);
    EXPECT_TRUE(fstest::LogContains("Can't create \"res://no.zip\" for writing zip"));
}

TEST_F(ZipWriterTest, CutWriteFailsAndKeepsTheOldFile) {
    std::vector<vq_named_data_t> first = Entries({{"keep.txt", "kept"}});
    ASSERT_EQ(VQ_WriteZipFile("user://w.zip", first.data(), 1), 1);
    const std::string old_bytes = ReadZip("w.zip");
    std::mt19937 random(3);
    std::string noise(1 << 20, '\0');
    for (char& c : noise) c = (char)random();
    std::vector<vq_named_data_t> entries = Entries({{"a.bin", noise}, {"b.bin", noise}});
    struct rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    // Writing past the file size limit raises SIGXFSZ, which ends the process by default; when it
    // is ignored, the write fails with an error instead.
    void (*saved_handler)(int) = signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    // Only the soft limit is lowered, so it can be raised again without privileges. The two
    // entries hold 2 MiB that does not compress, far above 256 KiB.
    limited.rlim_cur = 256 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    int result = VQ_WriteZipFile("user://w.zip", entries.data(), 2);
    // The limit holds for the whole process, so it is lifted before the checks and before later
    // tests write files.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, saved_handler);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadZip("w.zip"), old_bytes);
    for (const std::string& entry : fstest::HostDirEntries(user_)) EXPECT_EQ(entry.find(".tmp"), std::string::npos);
}

}  // namespace
