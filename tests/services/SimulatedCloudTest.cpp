// The simulated cloud: the file image, reloads, damaged files, the key limit, failed writes and
// calls from several threads.
#include <string.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "EngineTestSupport.h"
#include "ServicesTestSupport.h"
#include "core/CoreServices.h"
#include "services/SimulatedCloudImplementation.h"

namespace {

class SimulatedCloud : public UserFolderTest {
protected:
    std::string Value(SimulatedCloudImplementation& cloud, const char* key) {
        vq_buffer_t* buffer = cloud.GetData(key);
        if (!buffer) return "<none>";
        std::string value((const char*)buffer->data, buffer->length);
        VQ_FreeByteBuffer(buffer);
        return value;
    }
    std::vector<unsigned char> CloudFile() { return ReadHostFile(UserPath("simulated.cloud")); }
};

std::vector<unsigned char> Bytes(const std::string& text) {
    return std::vector<unsigned char>(text.begin(), text.end());
}

TEST_F(SimulatedCloud, WritesTheWholeListInItsFirstOrder) {
    SimulatedCloudImplementation cloud;
    ASSERT_TRUE(cloud.Initialize());
    const unsigned char a[2] = {1, 2};
    EXPECT_EQ(cloud.SetData("a", a, 2), 1);
    // Stores a value of no bytes. It is accepted, and the file gets an entry with length 0.
    EXPECT_EQ(cloud.SetData("bb", "", 0), 1);
    // The lengths are given because the texts contain zero bytes, at which a plain conversion to
    // std::string would stop. The image is 16 bytes of magic, a count of four bytes with the low
    // byte first, then for each entry the key with its zero byte, a four-byte length and the
    // value: 16 + 4 + (2 + 4 + 2) + (3 + 4) = 35 bytes.
    std::string expected("SIMULATED_CLOUD\0", 16);
    expected += std::string("\x02\0\0\0", 4) + std::string("a\0", 2) + std::string("\x02\0\0\0", 4) + "\x01\x02" +
                std::string("bb\0", 3) + std::string("\0\0\0\0", 4);
    EXPECT_EQ(CloudFile(), Bytes(expected));

    // Storing "a" again keeps its first place with the new value.
    EXPECT_EQ(cloud.SetData("a", "xyz", 3), 1);
    EXPECT_EQ(cloud.GetKey(0), "a");
    EXPECT_EQ(Value(cloud, "a"), "xyz");
    // "bb" is a 0-byte buffer this run.
    vq_buffer_t* empty = cloud.GetData("bb");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->length, 0u);
    VQ_FreeByteBuffer(empty);

    // After a reload "bb" (stored empty) is gone.
    SimulatedCloudImplementation reloaded;
    ASSERT_TRUE(reloaded.Initialize());
    EXPECT_EQ(reloaded.GetEntryCount(), 1);
    EXPECT_EQ(Value(reloaded, "a"), "xyz");
    EXPECT_EQ(Value(reloaded, "bb"), "<none>");
}

TEST_F(SimulatedCloud, RemovalReachesTheFileWithTheNextSetData) {
    SimulatedCloudImplementation cloud;
    ASSERT_TRUE(cloud.Initialize());
    cloud.SetData("gone", "1", 1);
    cloud.SetData("kept", "2", 1);
    std::vector<unsigned char> before = CloudFile();
    EXPECT_EQ(cloud.RemoveData("gone"), 1);
    EXPECT_EQ(Value(cloud, "gone"), "<none>");
    // The removal has changed the list in memory but not one byte of the file. The next SetData
    // writes the whole list, and that is when "gone" disappears from disk.
    EXPECT_EQ(CloudFile(), before);
    cloud.SetData("kept", "3", 1);
    SimulatedCloudImplementation reloaded;
    reloaded.Initialize();
    EXPECT_EQ(reloaded.GetEntryCount(), 1);
    EXPECT_EQ(Value(reloaded, "kept"), "3");
}

TEST_F(SimulatedCloud, KeyLimit) {
    SimulatedCloudImplementation cloud;
    ASSERT_TRUE(cloud.Initialize());
    // 2047 characters is the longest key accepted, and 2048 the first length refused.
    std::string longest(2047, 'k');
    std::string tooLong(2048, 'k');
    LogCapture log;
    EXPECT_EQ(cloud.SetData(longest.c_str(), "v", 1), 1);
    EXPECT_EQ(cloud.SetData(tooLong.c_str(), "v", 1), 0);
    EXPECT_EQ(cloud.SetData(nullptr, "v", 1), 0);
    // Neither refused key leaves an entry behind. The null key is refused without adding a line to
    // the message counted below.
    EXPECT_EQ(cloud.GetEntryCount(), 1);
    EXPECT_EQ(log.Count("a key of more than 2047 characters refused"), 1);
    SimulatedCloudImplementation reloaded;
    reloaded.Initialize();
    EXPECT_EQ(Value(reloaded, longest.c_str()), "v");
}

struct DamagedCase {
    const char* what;
    std::vector<unsigned char> image;
    // The number of entries that can be read before the damage, which are kept.
    int kept;
    const char* report;  // null: nothing reported
};

// The count is passed separately from the entries, so an image can claim more or fewer than it
// holds. It is copied in the byte order of the machine.
std::vector<unsigned char> Image(int32_t count, const std::string& rest) {
    std::string head("SIMULATED_CLOUD\0", 16);
    head.append((const char*)&count, 4);
    return Bytes(head + rest);
}

TEST_F(SimulatedCloud, DamagedAndForeignFiles) {
    // One sound entry: key "k", length 1, value "v". Behind a count of 2^31-1 it is read and kept,
    // and the damage is found where the second entry should begin; a count of -1 is refused before
    // any entry is read.
    std::string entry = std::string("k\0", 2) + std::string("\x01\0\0\0", 4) + "v";
    const DamagedCase cases[] = {
        {"count -1", Image(-1, entry), 0, "Simulated cloud file damaged; 0 entries kept;"},
        {"count 2^31-1", Image(0x7FFFFFFF, entry), 1, "Simulated cloud file damaged; 1 entries kept;"},
        {"length past the end", Image(1, std::string("k\0", 2) + std::string("\x10\0\0\0", 4) + "v"), 0,
         "Simulated cloud file damaged; 0 entries kept;"},
        {"key without a zero byte", Image(1, "kkkk"), 0, "Simulated cloud file damaged; 0 entries kept;"},
        {"key of 2048 characters", Image(1, std::string(2048, 'k') + std::string("\0\x01\0\0\0v", 6)), 0,
         "Simulated cloud file damaged; 0 entries kept;"},
        {"count 0", Image(0, ""), 0, nullptr},
        {"foreign magic", ReadHostFile(Fixture("foreign-magic.cloud")), 0, "is not a simulated cloud file"},
        {"truncated fixture", ReadHostFile(Fixture("truncated.cloud")), 1,
         "Simulated cloud file damaged; 1 entries kept;"},
        {"empty file", {}, 0, "is not a simulated cloud file"},
    };
    for (const DamagedCase& c : cases) {
        SCOPED_TRACE(c.what);
        WriteHostFile(UserPath("simulated.cloud"), c.image);
        LogCapture log;
        SimulatedCloudImplementation cloud;
        // Damage does not make Initialize() fail. The store starts with whatever could be kept,
        // and the log tells of the loss.
        EXPECT_TRUE(cloud.Initialize());
        EXPECT_EQ(cloud.GetEntryCount(), c.kept);
        if (c.report) {
            EXPECT_EQ(log.Count(c.report), 1) << log.All();
        } else {
            // An image with a count of 0 is a valid empty store, so nothing at all may be logged
            // for it.
            EXPECT_EQ(log.Lines().size(), 0u) << log.All();
        }
    }
}

// The files kept beside the store as damaged ("simulated.cloud.corrupt-<time>").
std::vector<std::string> SetAside(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().rfind("simulated.cloud.corrupt-", 0) == 0)
            names.push_back(entry.path().string());
    return names;
}

// A foreign or damaged file is set aside before anything is written over it; the entries read
// before the damage are kept, and the first SetData writes a new file.
TEST_F(SimulatedCloud, DamagedFilesAreSetAsideAndTheFirstSetDataWritesAnew) {
    const std::string folder = UserPath("");
    for (const char* fixture : {"foreign-magic.cloud", "truncated.cloud"}) {
        SCOPED_TRACE(fixture);
        // Removes what the round before set aside, so that the count of one below belongs to this
        // fixture.
        for (const std::string& old : SetAside(folder)) std::filesystem::remove(old);
        const std::vector<unsigned char> damaged = ReadHostFile(Fixture(fixture));
        WriteHostFile(UserPath("simulated.cloud"), damaged);
        SimulatedCloudImplementation cloud;
        cloud.Initialize();
        const int kept = cloud.GetEntryCount();
        EXPECT_EQ(kept, strcmp(fixture, "truncated.cloud") == 0 ? 1 : 0);
        cloud.SetData("new", "n", 1);
        const std::vector<std::string> aside = SetAside(folder);
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(ReadHostFile(aside[0]), damaged);
        SimulatedCloudImplementation reloaded;
        reloaded.Initialize();
        // The new file holds the entries saved from the damaged one plus "new": 0 + 1 for the
        // foreign file and 1 + 1 for the truncated one.
        EXPECT_EQ(reloaded.GetEntryCount(), kept + 1);
        EXPECT_EQ(Value(reloaded, "new"), "n");
    }
}

TEST_F(SimulatedCloud, EveryPrefixOfTheFixtureLoads) {
    std::vector<unsigned char> whole = ReadHostFile(Fixture("three-entries.cloud"));
    ASSERT_EQ(whole.size(), 63u);
    // Runs from no bytes at all up to and including the whole 63, so the image is cut once at each
    // possible place: in the magic, the count, a key, a length and a value.
    for (size_t n = 0; n <= whole.size(); n++) {
        SCOPED_TRACE(n);
        // A copy of exactly n bytes, so a read past the cut leaves the buffer instead of finding
        // the rest of the fixture.
        std::vector<unsigned char> prefix(whole.begin(), whole.begin() + n);
        SimulatedCloudImplementation cloud;
        bool damaged = false;
        int kept = cloud.LoadImage(prefix.data(), prefix.size(), &damaged);
        EXPECT_LE(kept, 3);
        if (n == whole.size()) {
            EXPECT_EQ(kept, 3);
            EXPECT_FALSE(damaged);
            // This value begins with a zero byte, so it would come back empty if it were handled
            // as a C string.
            EXPECT_EQ(Value(cloud, "beta"), std::string("\0\1\2\3", 4));
            EXPECT_EQ(Value(cloud, "gamma"), "three33");
        }
    }
}

TEST_F(SimulatedCloud, FailedWriteKeepsTheValueAndReportsOnce) {
    // A folder where the file should be: the replacing write cannot rename over it.
    mkdir(UserPath("simulated.cloud").c_str(), 0700);
    SimulatedCloudImplementation cloud;
    cloud.Initialize();
    // Starts after Initialize(), so what is counted comes from the two failed writes.
    LogCapture log;
    // The answer 0 speaks of the file alone: the value is in the store and can be read back below.
    EXPECT_EQ(cloud.SetData("a", "1", 1), 0);
    EXPECT_EQ(cloud.SetData("b", "2", 1), 0);
    EXPECT_EQ(Value(cloud, "a"), "1");
    EXPECT_EQ(Value(cloud, "b"), "2");
    // Two writes fail but one line is logged, so a store that cannot be written does not fill the
    // log.
    EXPECT_EQ(log.Count("could not be written; changes are kept in memory"), 1) << log.All();
}

TEST_F(SimulatedCloud, ThreadsShareTheStore) {
    // The profile saver's thread and the main thread call the same store: one lock for both.
    SimulatedCloudImplementation cloud("mem://threads.cloud");
    cloud.Initialize();
    const int kThreads = 4;
    const int kEach = 1000;
    std::vector<std::thread> threads;
    // Each thread counts in its own element, so the counters need no lock. They are checked after
    // the join, on the main thread.
    std::vector<int> mismatches(kThreads, 0);
    for (int t = 0; t < kThreads; t++) {
        threads.emplace_back([&cloud, &mismatches, t] {
            for (int i = 0; i < kEach; i++) {
                // New keys grow the list while the other threads read and write it.
                std::string key = "t" + std::to_string(t) + "-" + std::to_string(i % 250);
                // The length runs from 1 to 7 and the letter belongs to the thread. A value from
                // another thread or from an earlier round with another length would show as a
                // mismatch; keys carry the thread's number, so no other thread writes them.
                std::string value(1 + i % 7, (char)('a' + t));
                cloud.SetData(key.c_str(), value.data(), (int)value.size());
                vq_buffer_t* read = cloud.GetData(key.c_str());
                if (!read || std::string((const char*)read->data, read->length) != value) mismatches[t]++;
                VQ_FreeByteBuffer(read);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(mismatches, std::vector<int>(kThreads, 0));
    // Each thread makes 1000 calls on 250 different keys, writing each key four times, so 4 * 250
    // = 1000 entries remain and not 4000.
    EXPECT_EQ(cloud.GetEntryCount(), kThreads * 250);
    SimulatedCloudImplementation reloaded("mem://threads.cloud");
    reloaded.Initialize();
    EXPECT_EQ(reloaded.GetEntryCount(), kThreads * 250);
    for (int t = 0; t < kThreads; t++) {
        std::string key = "t" + std::to_string(t) + "-249";
        // Key 249 is last written in round 999, and 999 % 7 is 5, so the value that must have
        // reached the store is 6 letters long.
        EXPECT_EQ(Value(reloaded, key.c_str()), std::string(1 + 999 % 7, (char)('a' + t)));
    }
}

}  // namespace
