#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include "FsTestSupport.h"
#include "filesystem/ContainerFile.h"
#include "filesystem/FileSystemService.h"

namespace {

std::string U32(uint32_t v) {
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i) out[i] = (char)(v >> (8 * i));
    return out;
}

std::string Name(const std::string& name) { return name + std::string(1, '\0'); }

std::string Header(uint32_t stored_size = 0) {
    return Name("OSTREL_CONTAINER") + Name("VERSION") + U32(1) + Name("FILE_SIZE") + U32(stored_size);
}

std::string Segment(const std::string& name, const std::string& data) {
    return Name("SEGMENT") + U32((uint32_t)(name.size() + 1 + data.size())) + Name(name) + U32((uint32_t)data.size()) +
           data + Name("SEGMENT_END");
}

const std::string kEnd = Name("CONTAINER_END");

class ContainerFileTest : public fstest::FileSystemTest {
protected:
    // Writes bytes as user://c.model and reads them as a container.
    int ReadBytes(const std::string& bytes, ContainerFile* container) {
        fstest::WriteHostFile(user_ + "/c.model", bytes);
        fstest::LogMark();
        return container->Read("user://c.model");
    }
};

TEST_F(ContainerFileTest, WrittenSegmentsReadBackWhole) {
    std::string binary(70000, '\0');
    for (size_t i = 0; i < binary.size(); ++i) binary[i] = (char)(i * 131 + 7);
    {
        ContainerFile out;
        out.AddSegment("MESH", binary.data(), (uint32_t)binary.size(), 1);
        out.AddSegment("EMPTY", nullptr, 0, 1);
        out.AddSegment("MESH", "second", 6, 0);
        ASSERT_EQ(out.Write("user://m.model"), 1);
    }
    ContainerFile in;
    ASSERT_EQ(in.Read("user://m.model"), 1);
    ASSERT_EQ(in.SegmentCount(), 3);
    ContainerSegment* mesh = in.GetSegment("MESH");  // the first of the two
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(std::string((const char*)mesh->data, mesh->data_size), binary);
    EXPECT_EQ(mesh->block_length, binary.size() + 5);
    EXPECT_EQ(in.GetSegment("EMPTY")->data_size, 0u);
    EXPECT_EQ(std::string((const char*)in.Segment(2)->data, in.Segment(2)->data_size), "second");
    EXPECT_EQ(in.GetSegment("mesh"), nullptr);
    EXPECT_EQ(in.GetSegment(nullptr), nullptr);
    // The source stays open until Close, and a container holding a file writes nothing.
    EXPECT_EQ(in.Write("user://other.model"), 0);
    in.Close();
    EXPECT_EQ(in.SegmentCount(), 0);
    EXPECT_FALSE(fstest::HostFileExists(user_ + "/other.model"));
}

TEST_F(ContainerFileTest, WrittenBytesFollowTheLayout) {
    ContainerFile out;
    out.AddSegment("A", "xy", 2, 0);
    ASSERT_EQ(out.Write("user://l.model"), 1);
    std::string bytes;
    ASSERT_TRUE(fstest::ReadHostFile(user_ + "/l.model", &bytes));
    EXPECT_EQ(bytes, Header() + Segment("A", "xy") + kEnd);
}

TEST_F(ContainerFileTest, BrokenContainersAreRefusedWithTheirMessage) {
    const std::string good = Header() + Segment("S", "data") + kEnd;
    const std::string long_name(600, 'N');
    const struct {
        const char* what;
        std::string bytes;
        std::string message;  // empty: refused without a message
    } cases[] = {
        {"too short", Header().substr(0, 16), ""},
        {"wrong magic", "OSTREL_CONTAINEX" + good.substr(16), ""},
        {"version 2", Name("OSTREL_CONTAINER") + Name("VERSION") + U32(2) + good.substr(29), ""},
        {"no version block", Name("OSTREL_CONTAINER") + Name("VERSIOM") + U32(1) + good.substr(29),
         "Expected block 'VERSION', found 'VERSIOM' instead."},
        {"no size block", Name("OSTREL_CONTAINER") + Name("VERSION") + U32(1) + Name("FILE_SIZF") + U32(0) + kEnd,
         "Expected block 'FILE_SIZE', found 'FILE_SIZF' instead."},
        {"size off by one", Header((uint32_t)good.size() + 1) + Segment("S", "data") + kEnd,
         "File size doesn't match the size reported in file. " + std::to_string(good.size()) +
             " != " + std::to_string(good.size() + 1) + "."},
        {"unknown block", Header() + Name("SEGMEMT") + kEnd, "Unexpected string 'SEGMEMT' found instead of 'SEGMENT'."},
        {"segment not closed", Header() + Segment("S", "data").substr(0, 22) + Name("SEGMENT_ENX") + kEnd,
         "Unexpected string 'SEGMENT_ENX' found instead of 'SEGMENT_END'."},
        {"ends after a segment", Header() + Segment("S", "data"), "Unexpected end of file in 'user://c.model'."},
        {"data beyond the file",
         Header() + Name("SEGMENT") + U32(10) + Name("S") + U32(0xFFFFFFF0u) + std::string(40, 'd'),
         "Unexpected end of file in 'user://c.model'."},
        {"cut in a number", Header() + Name("SEGMENT") + U32(10) + Name("S") + "\x01\x02",
         "Unexpected end of file in 'user://c.model'."},
        // A 600-character name is read as its first 511; the rest follows as the next bytes.
        {"long block name", Header() + Name(long_name) + kEnd,
         "Unexpected string '" + std::string(511, 'N') + "' found instead of 'SEGMENT'."},
    };
    for (const auto& c : cases) {
        ContainerFile container;
        EXPECT_EQ(ReadBytes(c.bytes, &container), 0) << c.what;
        EXPECT_EQ(container.SegmentCount(), 0) << c.what;
        if (!c.message.empty()) {
            EXPECT_EQ(fstest::LogCount(c.message), 1) << c.what;
        } else {
            EXPECT_TRUE(fstest::LogSince().empty()) << c.what;
        }
    }
    EXPECT_EQ(VQFileSystem::GetOpenFileCount(), 0);
}

TEST_F(ContainerFileTest, AcceptedEdgeForms) {
    const struct {
        const char* what;
        std::string bytes;
        int segments;
    } cases[] = {
        {"no segments", Header() + kEnd, 0},
        {"stored size equal to the file", Header(0) + Segment("S", "") + kEnd, 1},
        {"names ended by CR, line feeds skipped",
         Header() + "\nSEGMENT\r" + U32(3) + "\nS\r" + U32(0) + "SEGMENT_END\r\nCONTAINER_END\r\n", 1},
    };
    for (const auto& c : cases) {
        ContainerFile container;
        EXPECT_EQ(ReadBytes(c.bytes, &container), 1) << c.what;
        EXPECT_EQ(container.SegmentCount(), c.segments) << c.what;
    }
    std::string sized = Header() + Segment("S", "abc") + kEnd;
    sized.replace(sized.find("FILE_SIZE") + 10, 4, U32((uint32_t)sized.size()));
    ContainerFile container;
    EXPECT_EQ(ReadBytes(sized, &container), 1);
    EXPECT_EQ(container.GetSegment("S")->data_size, 3u);
}

TEST_F(ContainerFileTest, DestructorClosesTheSourceFile) {
    fstest::WriteHostFile(user_ + "/d.model", Header() + kEnd);
    int before = VQFileSystem::GetOpenFileCount();
    {
        ContainerFile container;
        ASSERT_EQ(container.Read("user://d.model"), 1);
        EXPECT_EQ(VQFileSystem::GetOpenFileCount(), before + 1);
    }
    EXPECT_EQ(VQFileSystem::GetOpenFileCount(), before);
}

TEST_F(ContainerFileTest, FailedWritesKeepTheOldFile) {
    ContainerFile first;
    first.AddSegment("OLD", "old", 3, 0);
    ASSERT_EQ(first.Write("user://k.model"), 1);
    std::string old_bytes;
    ASSERT_TRUE(fstest::ReadHostFile(user_ + "/k.model", &old_bytes));

    // A name that would not read back is refused before anything is written.
    ContainerFile bad_name;
    bad_name.AddSegment("A\nB", "x", 1, 0);
    EXPECT_EQ(bad_name.Write("user://k.model"), 0);

    // A file-size limit cuts the write: the result says so and the old file stays.
    std::string big(1 << 20, 'b');
    ContainerFile cut;
    cut.AddSegment("BIG", big.data(), (uint32_t)big.size(), 0);
    struct rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    void (*saved_handler)(int) = signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    limited.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    int result = cut.Write("user://k.model");
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, saved_handler);
    EXPECT_EQ(result, 0);

    std::string bytes;
    ASSERT_TRUE(fstest::ReadHostFile(user_ + "/k.model", &bytes));
    EXPECT_EQ(bytes, old_bytes);
    for (const std::string& entry : fstest::HostDirEntries(user_)) EXPECT_EQ(entry.find(".tmp"), std::string::npos);
}

}  // namespace
