#include <dirent.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "FsTestSupport.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/PakArchive.h"
#include "filesystem/PakSystem.h"
#include "filesystem/VirtualPath.h"

using namespace fstest;

namespace {

// One entry for BuildPak. The 64-bit fields can hold any unsigned 32-bit value and still keep -1
// as a mark; the offset 0x80000000 used below would not fit an int32_t.
struct RawEntry {
    std::string name;
    std::string data;
    uint32_t time = 0;
    uint32_t value = 0;
    int64_t offset = -1;  // stored offset; -1: where the data is
    int64_t size = -1;    // stored size; -1: the data's size
};

// Appends the low byte first whatever the host's byte order: 0x80000010 becomes the bytes 10 00 00
// 80.
void PutU32(std::string* s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s->push_back((char)((v >> (8 * i)) & 0xff));
}

// Overwrites four bytes in the order PutU32 uses. The string does not grow, so at + 4 must not
// exceed its size.
void SetU32(std::string* s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) (*s)[at + (size_t)i] = (char)((v >> (8 * i)) & 0xff);
}

// Builds archive bytes by hand, so broken layouts can be made too.
std::string BuildPak(const std::vector<RawEntry>& entries, int32_t count = -1) {
    // The literal has a zero byte after PAK, so without the explicit length the string would end
    // there, three bytes long.
    std::string pak("PAK\0V11\0", 8);
    // Room for the index offset at byte 8 and the total size at byte 12, which are known only once
    // the rest is laid out. Entry data therefore starts at byte 16.
    PutU32(&pak, 0);
    PutU32(&pak, 0);
    std::vector<uint32_t> offsets;
    for (const RawEntry& e : entries) {
        offsets.push_back((uint32_t)pak.size());
        pak += e.data;
    }
    uint32_t index = (uint32_t)pak.size();
    PutU32(&pak, (uint32_t)(count >= 0 ? count : (int32_t)entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        const RawEntry& e = entries[i];
        pak += e.name;
        // A zero byte ends the name, so a record takes the name's length plus 17 bytes. For a.txt
        // holding "packed", the data is at 16, the index at 22, and the archive ends at 22 + 4 +
        // 22 = 48.
        pak.push_back('\0');
        PutU32(&pak, e.offset >= 0 ? (uint32_t)e.offset : offsets[i]);
        PutU32(&pak, e.size >= 0 ? (uint32_t)e.size : (uint32_t)e.data.size());
        PutU32(&pak, e.time);
        PutU32(&pak, e.value);
    }
    SetU32(&pak, 8, index);
    SetU32(&pak, 12, (uint32_t)pak.size());
    return pak;
}

class PakTest : public FileSystemTest {
protected:
    void WritePak(const std::string& bytes) { WriteHostFile(res_ + "/data.pak", bytes); }
    // Marks a failed read with text of its own, so it cannot pass for an empty entry.
    std::string Read(const char* path) {
        std::string text;
        return ReadVirtual(path, &text) ? text : "<none>";
    }
};

TEST_F(PakTest, ReadsCaseInsensitivelyAndListsStoredSpelling) {
    RawEntry a{"gfx/Hero.PNG", "hero", 1700000000, 1};
    RawEntry b{"gfx/sub/b.png", "bee"};
    RawEntry c{"cfg/game.xml", "<game/>"};
    WritePak(BuildPak({a, b, c}));
    EXPECT_EQ(Read("res://data/GFX/hero.png"), "hero");
    EXPECT_EQ(Read("res://data/cfg/game.xml"), "<game/>");

    vq_file_t* f = VQ_FileSystem_OpenFile("res://data/gfx/hero.png", "r");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->size, 4);
    EXPECT_EQ(f->value, 1u);  // the stored value reaches the handle
    VQ_FileSystem_CloseFile(f);

    vq_file_info_t info = {};
    info.access_time = 77;
    ASSERT_EQ(VQ_FileSystem_GetFileInfo("res://data/gfx/hero.png", &info), 1);
    EXPECT_EQ(info.size, 4);
    EXPECT_EQ(info.modification_time, 1700000000u);
    EXPECT_EQ(info.access_time, 77u);  // entries fill only size and modification time

    // Masks heed case although opening does not: Hero.PNG is found here through the first mask,
    // and the recursive search below, with *.png alone, leaves it out.
    EXPECT_EQ(TakeList(VQ_FileSystem_FindFiles("res://data/gfx/", "*.PNG;*.png", 0)),
              (std::vector<std::string>{"res://data/gfx/Hero.PNG"}));
    EXPECT_EQ(TakeList(VQ_FileSystem_FindFiles("res://data/gfx", "*.png", 1)),
              (std::vector<std::string>{"res://data/gfx/sub/b.png"}));
    EXPECT_EQ(VQ_FileSystem_FileExists("res://data"), 0);  // the archive folder names no entry
    EXPECT_EQ(VQ_FileSystem_FileExists("res://data/gfx"), 0);
    EXPECT_EQ(LogCount("Opening PAK"), 1);  // the index is read once
}

TEST_F(PakTest, ArchiveWinsOverLooseFileAndBothAreListed) {
    WritePak(BuildPak({{"gfx/a.png", "packed"}}));
    WriteHostFile(res_ + "/data/gfx/a.png", "loose");
    WriteHostFile(res_ + "/data/gfx/only-loose.png", "x");
    EXPECT_EQ(Read("res://data/gfx/a.png"), "packed");
    EXPECT_EQ(Read("res://data/gfx/only-loose.png"), "x");
    EXPECT_EQ(TakeList(VQ_FileSystem_FindFiles("res://data/gfx", "*.png", 0)),
              (std::vector<std::string>{"res://data/gfx/a.png", "res://data/gfx/only-loose.png"}));
    VQ_FileSystem_AddSearchPath("res://data", 0);
    EXPECT_EQ(Read("gfx/a.png"), "packed");
    EXPECT_EQ(TakeList(VQ_FileSystem_FindFiles("gfx/", "*", 0)),
              (std::vector<std::string>{"gfx/a.png", "gfx/only-loose.png"}));
}

TEST_F(PakTest, UserSchemesNeverConsultArchives) {
    WriteHostFile(user_ + "/data.pak", BuildPak({{"x.txt", "packed"}}));
    WriteHostFile(user_ + "/data/x.txt", "loose");
    EXPECT_EQ(Read("user://data/x.txt"), "loose");
}

TEST_F(PakTest, FirstOfEqualNamesWinsAndEmptyArchiveFallsBack) {
    // A lookup that ignores case matches both names, so the order of the index records decides.
    WritePak(BuildPak({{"X.txt", "first"}, {"x.TXT", "second"}}));
    EXPECT_EQ(Read("res://data/x.txt"), "first");

    // This archive is 20 bytes, a header and a count of zero. It is well formed, yet the name must
    // still be looked for in the loose folder.
    WriteHostFile(res_ + "/empty.pak", BuildPak({}));
    WriteHostFile(res_ + "/empty/e.txt", "loose");
    EXPECT_EQ(Read("res://empty/e.txt"), "loose");
}

struct RejectCase {
    const char* what;
    std::string bytes;
    const char* message;  // null: rejected silently
};

std::vector<RejectCase> RejectCases() {
    std::vector<RejectCase> cases;
    std::string good = BuildPak({{"a.txt", "packed"}});

    std::string magic = good;
    magic[5] = '2';
    cases.push_back({"wrong magic", magic, nullptr});

    std::string total = good;
    SetU32(&total, 12, (uint32_t)good.size() + 1);
    cases.push_back({"total size one byte off", total, nullptr});

    std::string top = good;
    SetU32(&top, 8, 0x80000010u);
    cases.push_back({"index offset top bit", top, "Index table offset of PAK is too large for seeking."});

    cases.push_back({"short header", good.substr(0, 12), nullptr});

    std::string long_name = BuildPak({{std::string(511, 'n'), "x"}});
    cases.push_back({"name of 511 bytes", long_name, "File System ReadPAK: PAK has a file with too long name."});

    RawEntry past{"a.txt", "packed"};
    past.size = 1000;
    cases.push_back({"entry past the end", BuildPak({past}), "lies outside the archive"});

    RawEntry high{"a.txt", "packed"};
    // With size 0 no byte would lie outside the archive, so the offset alone has to cause the
    // refusal.
    high.offset = 0x80000000ll;
    high.size = 0;
    cases.push_back({"entry offset 2^31", BuildPak({high}), "lies outside the archive"});

    std::string cut = good.substr(0, good.size() - 5);  // the entry's words end early
    // The stored total follows the new length of 43. Otherwise the total-size check would refuse
    // the archive before the reader came to the shortened record.
    SetU32(&cut, 12, (uint32_t)cut.size());
    cases.push_back({"entry words cut", cut, nullptr});

    // The index has 22 bytes after its count, far too few for a million records.
    cases.push_back({"count beyond the index", BuildPak({{"a.txt", "packed"}}, 1000000), "more than it can hold"});
    return cases;
}

TEST_F(PakTest, RejectedArchivesAreTreatedAsAbsent) {
    WriteHostFile(res_ + "/data/a.txt", "loose");
    for (const RejectCase& c : RejectCases()) {
        // A restart drops what is remembered about the previous case's archive at this same path.
        // The new one is written before the first read, which is what opens it.
        VQFileSystem::Shutdown();
        VQFileSystem::Initialize(res_.c_str());
        WritePak(c.bytes);
        LogMark();
        EXPECT_EQ(Read("res://data/a.txt"), "loose") << c.what;
        if (c.message) {
            EXPECT_TRUE(LogContains(c.message)) << c.what;
        } else {
            for (const std::string& line : LogSince()) {
                EXPECT_EQ(line.find("WARNING"), std::string::npos) << c.what << ": " << line;
                EXPECT_EQ(line.find("ERROR"), std::string::npos) << c.what << ": " << line;
            }
        }
        // A rejected archive is not read again while it stays as it is.
        LogMark();
        VQ_FileSystem_FileExists("res://data/other.txt");
        EXPECT_EQ(Read("res://data/a.txt"), "loose") << c.what;
        EXPECT_EQ(LogCount("Opening PAK"), 0) << c.what;
    }
}

TEST_F(PakTest, RefusedOrAbsentArchiveIsTriedAgainOnlyWhenItChanges) {
    WriteHostFile(res_ + "/data/a.txt", "loose");
    std::string corrupt = BuildPak({{"a.txt", "packed"}}, 1000000);
    WritePak(corrupt);
    // The cast is unchecked and relies on the system for PATH_RES being a PAKSystem. Later counts
    // are compared with the value taken here, not with zero.
    VQFileSystem::PAKSystem* folders = static_cast<VQFileSystem::PAKSystem*>(VQFileSystem::GetSystem(PATH_RES));
    int opened = folders->ArchiveOpenAttempts();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Read("res://data/a.txt"), "loose");
    EXPECT_EQ(folders->ArchiveOpenAttempts(), opened + 1) << "a corrupt index is read once";
    // An absent archive costs no open at all.
    WriteHostFile(res_ + "/other/b.txt", "b");
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Read("res://other/b.txt"), "b");
    EXPECT_EQ(folders->ArchiveOpenAttempts(), opened + 1);
    // Mended (another size): read again and used.
    WritePak(BuildPak({{"a.txt", "packed!"}}));
    // Seven data bytes instead of six make the file 49 bytes instead of 48, so the change shows
    // even if both writes get the same timestamp.
    EXPECT_EQ(Read("res://data/a.txt"), "packed!");
    EXPECT_EQ(folders->ArchiveOpenAttempts(), opened + 2);
    // An archive that appears is found.
    WriteHostFile(res_ + "/other.pak", BuildPak({{"b.txt", "packed b"}}));
    EXPECT_EQ(Read("res://other/b.txt"), "packed b");
}

// Names an archive's index may not hold: each would give an invalid virtual path, and the
// writer refuses each of them, so the reader does too.
TEST(PakIndex, NamesTheWriterRefusesAreRefusedWhenRead) {
    const char* hostile[] = {"../../x", "/x", "", "a/../b", "a//b", "dir/", "res://x", "a\\b", "..", "x:y"};
    for (const char* name : hostile) {
        EXPECT_FALSE(PakIsValidEntryName(name, strlen(name))) << name;
        // The bad name follows a valid entry: one such name costs the whole archive, not just its
        // own record.
        std::string bytes = BuildPak({{"fine.txt", "ok"}, {name, "bad"}});
        PakMemorySource source(bytes.data(), bytes.size());
        LogMark();
        PakArchive* archive = ReadPAK(&source, "mem.pak");
        EXPECT_EQ(archive, nullptr) << name;
        delete archive;
        EXPECT_TRUE(LogContains("has a file with an invalid name")) << name;
    }
    for (const char* name : {"a", "dir/sub/file.txt", "Up (1)/x_y@z-2.bin"})
        EXPECT_TRUE(PakIsValidEntryName(name, strlen(name))) << name;
}

TEST(PakIndex, NameOfFiveHundredTenBytesAccepted) {
    std::string name(510, 'q');
    // The short second entry shows that the reader goes on at the right byte after a name of the
    // greatest length.
    std::string bytes = BuildPak({{name, "x"}, {"b", "y"}});
    PakMemorySource source(bytes.data(), bytes.size());
    PakArchive* archive = ReadPAK(&source, "mem.pak");
    ASSERT_NE(archive, nullptr);
    EXPECT_NE(archive->Find(name.c_str()), nullptr);
    EXPECT_NE(archive->Find("b"), nullptr);
    delete archive;
}

// Counts this process's open descriptors on one file by resolving the links in /proc/self/fd. The
// comparison is textual, so path must be absolute and free of symbolic links, as the kernel
// reports it. A result of -1 means the folder could not be opened.
int CountDescriptorsOf(const std::string& path) {
    char target[PATH_MAX];
    int n = 0;
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return -1;
    while (struct dirent* ent = readdir(dir)) {
        std::string link = std::string("/proc/self/fd/") + ent->d_name;
        // readlink writes no terminating zero, so one byte is held back for it. The entries "."
        // and ".." are not links, fail here and are skipped.
        ssize_t len = readlink(link.c_str(), target, sizeof(target) - 1);
        if (len <= 0) continue;
        target[len] = '\0';
        if (path == target) ++n;
    }
    closedir(dir);
    return n;
}

TEST_F(PakTest, OneDescriptorPerArchiveAndReadersKeepTheirOwnPositions) {
    WritePak(BuildPak({{"a.txt", "AAAAAAAA"}, {"b.txt", "BBBBBBBB"}}));
    std::vector<vq_file_t*> files;
    // Three handles on each of two entries are open together. If they relied on the shared
    // descriptor's position, a read through one would move the others.
    for (int i = 0; i < 6; ++i) {
        files.push_back(VQ_FileSystem_OpenFile(i % 2 ? "res://data/b.txt" : "res://data/a.txt", "r"));
        ASSERT_NE(files.back(), nullptr);
    }
    EXPECT_EQ(CountDescriptorsOf(res_ + "/data.pak"), 1);
    // Interleaved reads: each handle continues where it stopped.
    char buf[4];
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 6; ++i) {
            ASSERT_EQ(VQ_FileSystem_ReadFile(buf, 4, files[i]), 4u);
            EXPECT_EQ(std::string(buf, 4), std::string(4, i % 2 ? 'B' : 'A'));
            EXPECT_EQ(VQ_FileSystem_GetFilePosition(files[i]), 4 * (round + 1));
        }
    }
    for (vq_file_t* f : files) VQ_FileSystem_CloseFile(f);
    EXPECT_EQ(CountDescriptorsOf(res_ + "/data.pak"), 1);  // kept for the next reader
}

TEST_F(PakTest, ReadsAndSeeksStayInsideTheEntry) {
    WritePak(BuildPak({{"a.txt", "0123456789"}, {"b.txt", "SECRET"}}));
    vq_file_t* f = VQ_FileSystem_OpenFile("res://data/a.txt", "r");
    ASSERT_NE(f, nullptr);
    // Larger than both entries together, and the bytes of b.txt directly follow those of a.txt. A
    // read bounded by the buffer alone would return SECRET too.
    char buf[64] = {0};
    EXPECT_EQ(VQ_FileSystem_ReadFile(buf, sizeof(buf), f), 10u);  // never the next entry's bytes
    EXPECT_EQ(std::string(buf, 10), "0123456789");
    EXPECT_EQ(VQ_FileSystem_ReadFile(buf, sizeof(buf), f), 0u);

    // The rows run in order on one handle. Origin 0 counts from the start, 1 from the current
    // position and 2 from the end, and the result is held between 0 and the size of 10. After {4,
    // 0} the position is 4, so {3, 1} gives 7 and {100, 1} stops at 10.
    const struct {
        int32_t offset;
        int origin;
        int64_t position;
    } seeks[] = {
        {0, 2, 10}, {-3, 2, 7}, {50, 0, 10}, {-5, 0, 0}, {4, 0, 4}, {3, 1, 7}, {100, 1, 10}, {-100, 1, 0}, {5, 2, 10},
    };
    for (const auto& s : seeks) {
        VQ_FileSystem_SeekFile(f, s.offset, s.origin);
        EXPECT_EQ(VQ_FileSystem_GetFilePosition(f), s.position) << s.offset << " from " << s.origin;
    }
    VQ_FileSystem_SeekFile(f, -2, 2);
    EXPECT_EQ(VQ_FileSystem_ReadFile(buf, sizeof(buf), f), 2u);
    EXPECT_EQ(std::string(buf, 2), "89");
    VQ_FileSystem_CloseFile(f);
}

TEST_F(PakTest, ConcurrentReadersAndSearchPathChanges) {
    std::vector<RawEntry> entries;
    for (int i = 0; i < 16; ++i)
        entries.push_back({"f" + std::to_string(i) + ".txt", std::string(100 + i, (char)('a' + i))});
    WritePak(BuildPak(entries));
    VQ_FileSystem_AddSearchPath("res://data", 0);
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The thread number is copied because the loop variable moves on. The counter is shared by
        // reference and outlives the threads, which are joined below.
        threads.emplace_back([&failures, t] {
            for (int round = 0; round < 50; ++round) {
                // Threads start one entry apart. Both the length and the letter of the text depend
                // on i, so bytes from another entry show as a mismatch.
                int i = (round + t) % 16;
                std::string name = "f" + std::to_string(i) + ".txt";
                std::string text;
                if (!ReadVirtual(name.c_str(), &text) || text != std::string(100 + i, (char)('a' + i))) ++failures;
                if (!VQ_FileSystem_FileExists(("res://data/" + name).c_str())) ++failures;
            }
        });
    }
    for (int round = 0; round < 50; ++round) {
        VQ_FileSystem_AddSearchPath("res://extra", 1);
        VQ_FileSystem_RemoveSearchPath("res://extra");
    }
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(failures.load(), 0);
}

}  // namespace
