/*
 * Checks the ordered list of search paths through which relative names are resolved. Adding an
 * entry normalizes its path, puts it at the front or the end and may load a manifest named after
 * its folder; a lookup then tries the entries from first to last, and the first one that has the
 * file answers. The tests build small folder trees under the resource root, change the list and
 * observe the outcome through file contents, returned paths and log lines. Further tests cover
 * entries confined to their own folder, very long paths and the probing of files yet to be
 * created.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "FsTestSupport.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/SearchPaths.h"

using namespace fstest;

namespace {

class SearchPathTest : public FileSystemTest {};

std::vector<std::string> SearchPaths() { return TakeList(VQ_FileSystem_GetSearchPaths()); }

TEST_F(SearchPathTest, OrderAndLogLines) {
    EXPECT_EQ(VQ_FileSystem_AddSearchPath("res://data", 0), 1);
    // The path was given without a final slash and is stored with one, so both spellings mean the
    // same entry.
    EXPECT_TRUE(LogContains("Adding search path 'res://data/'..."));
    EXPECT_TRUE(LogContains("Search path priority #1: 'res://data/'."));

    LogMark();
    EXPECT_EQ(VQ_FileSystem_AddSearchPath("docs://", 1), 1);  // at the front
    EXPECT_EQ(VQ_FileSystem_AddSearchPath("res://", 0), 1);   // at the end
    EXPECT_EQ(SearchPaths(), (std::vector<std::string>{"docs://", "res://data/", "res://"}));
    EXPECT_TRUE(LogContains("Search path priority #1: 'docs://'."));
    EXPECT_TRUE(LogContains("Search path priority #3: 'res://'."));

    // Adding an entry again moves it rather than repeating it.
    EXPECT_EQ(VQ_FileSystem_AddSearchPath("docs://", 0), 1);
    EXPECT_EQ(SearchPaths(), (std::vector<std::string>{"res://data/", "res://", "docs://"}));
    EXPECT_EQ(VQ_FileSystem_SearchPathExists("res://data"), 1);
    EXPECT_EQ(VQ_FileSystem_SearchPathExists("res://other"), 0);
    EXPECT_EQ(VQ_FileSystem_SearchPathExists(nullptr), 0);
}

TEST_F(SearchPathTest, RemovalByPathWithOrWithoutSlash) {
    VQ_FileSystem_AddSearchPath("res://a", 0);
    VQ_FileSystem_AddSearchPath("res://data", 0);
    LogMark();
    VQ_FileSystem_RemoveSearchPath("res://data");
    // Positions in the log count from 1, so the second of the two entries is #2.
    EXPECT_TRUE(LogContains("Removed search path #2: 'res://data/'."));
    EXPECT_EQ(SearchPaths(), (std::vector<std::string>{"res://a/"}));
    VQ_FileSystem_RemoveSearchPath("res://data/");
    EXPECT_TRUE(LogContains("File System RemoveSearchPath: path 'res://data/' was not found in search paths."));
}

TEST_F(SearchPathTest, RefusesOtherSchemesAndInvalidPaths) {
    // This path is well formed but has a scheme that search paths do not take, while "data/" below
    // has no scheme at all. The two are refused with different messages.
    EXPECT_EQ(VQ_FileSystem_AddSearchPath("user://mods", 0), 0);
    EXPECT_TRUE(LogContains(
        "File System AddSearchPath: path prefix is invalid in path 'user://mods', see AddSearchPath() for more info."));
    EXPECT_EQ(VQ_FileSystem_AddSearchPath("data/", 0), 0);
    EXPECT_TRUE(LogContains("File System AddSearchPath: path 'data/' is invalid, see IsPathValid() for more info."));
    EXPECT_TRUE(SearchPaths().empty());
}

TEST_F(SearchPathTest, ExistenceCheckAcceptsFolderOrArchive) {
    MakeHostDirs(res_ + "/folder");
    // The content is no valid archive. The existence check is content with a file of that name and
    // does not read its index.
    WriteHostFile(res_ + "/packed.pak", "x");
    // The second argument puts the entry at the front, which is why packed ends up ahead of
    // folder; the third demands that the target exist.
    EXPECT_EQ(AddSearchPath("res://folder", 1, 1), 1);
    EXPECT_EQ(AddSearchPath("res://packed", 1, 1), 1);
    LogMark();
    EXPECT_EQ(AddSearchPath("res://missing", 1, 1), 0);
    EXPECT_TRUE(LogContains("Search path 'res://missing/' doesn't exist."));
    EXPECT_EQ(SearchPaths(), (std::vector<std::string>{"res://packed/", "res://folder/"}));

    // A folder that vanished: the old entry is removed and the add fails.
    rmdir((res_ + "/folder").c_str());
    // The old entry is taken out before the check, so a failed add does not leave the list as it
    // was.
    EXPECT_EQ(AddSearchPath("res://folder", 1, 1), 0);
    EXPECT_EQ(SearchPaths(), (std::vector<std::string>{"res://packed/"}));
}

TEST_F(SearchPathTest, WarnsOnceAtSixtyFourEntries) {
    // Fills the list to one entry below the warning, with p0 to p62.
    for (int i = 0; i < 63; ++i) VQ_FileSystem_AddSearchPath(("res://p" + std::to_string(i)).c_str(), 0);
    LogMark();
    VQ_FileSystem_AddSearchPath("res://p63", 0);
    EXPECT_EQ(LogCount("File System AddSearchPath: search path array contains 64 paths."), 1);
    LogMark();
    VQ_FileSystem_AddSearchPath("res://p64", 0);
    EXPECT_EQ(LogCount("search path array contains"), 0);
    // The warning marks the moment the list reaches 64 and is no limit: the 65th entry is added
    // without a message.
    EXPECT_EQ(SearchPaths().size(), 65u);
}

TEST_F(SearchPathTest, RelativePathResolvesToEarliestSearchPath) {
    WriteHostFile(res_ + "/one/cfg/a.txt", "one");
    WriteHostFile(res_ + "/two/cfg/a.txt", "two");
    VQ_FileSystem_AddSearchPath("res://one", 0);
    VQ_FileSystem_AddSearchPath("res://two", 0);
    std::string text;
    ASSERT_TRUE(ReadVirtual("cfg/a.txt", &text));
    EXPECT_EQ(text, "one");
    // Lists the matches from all search paths in priority order, where opening stops at the first.
    EXPECT_EQ(TakeList(VQ_FileSystem_FindFileInstances("cfg/a.txt")),
              (std::vector<std::string>{"res://one/cfg/a.txt", "res://two/cfg/a.txt"}));
    VQ_FileSystem_RemoveSearchPath("res://one");
    ASSERT_TRUE(ReadVirtual("cfg/a.txt", &text));
    EXPECT_EQ(text, "two");
    EXPECT_EQ(VQ_FileSystem_FileExists("cfg/none.txt"), 0);
    EXPECT_EQ(VQ_FileSystem_OpenFile("cfg/none.txt", "r"), nullptr);
}

// A confined entry serves only files whose real location stays inside it: a linked file or a file
// of a linked folder that leads outside is passed over (the next search path answers), a link
// inside the folder still counts.
TEST_F(SearchPathTest, ConfinedSearchPathServesNoFileLinkedFromOutside) {
    WriteHostFile(res_ + "/host/secret.txt", "host");
    WriteHostFile(res_ + "/host/dir/inner.txt", "host dir");
    WriteHostFile(res_ + "/mod/own.txt", "own");
    WriteHostFile(res_ + "/base/secret.txt", "base");
    // Two links lead out of mod, one to a file and one to a folder. The third, alias.txt, points
    // to a file inside it.
    ASSERT_EQ(symlink((res_ + "/host/secret.txt").c_str(), (res_ + "/mod/secret.txt").c_str()), 0);
    ASSERT_EQ(symlink((res_ + "/host/dir").c_str(), (res_ + "/mod/dir").c_str()), 0);
    ASSERT_EQ(symlink((res_ + "/mod/own.txt").c_str(), (res_ + "/mod/alias.txt").c_str()), 0);
    VQ_FileSystem_AddSearchPath("res://base", 0);
    VQ_FileSystem_AddSearchPath("res://mod", 1);
    // Only an entry that is in the list can be confined; for another path the call reports false.
    EXPECT_FALSE(VQFileSystem::SetSearchPathConfined("res://elsewhere"));
    std::string text;
    ASSERT_TRUE(ReadVirtual("secret.txt", &text));
    EXPECT_EQ(text, "host");  // not confined yet: the link is followed
    ASSERT_TRUE(VQFileSystem::SetSearchPathConfined("res://mod"));
    // Results once mod is confined: secret.txt is passed over there and found in base,
    // dir/inner.txt has no other source and is not found, and the two files that really lie in mod
    // are still served.
    struct Case {
        const char* path;
        bool found;
        const char* content;
    } cases[] = {{"secret.txt", true, "base"},
                 {"dir/inner.txt", false, ""},
                 {"own.txt", true, "own"},
                 {"alias.txt", true, "own"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ReadVirtual(c.path, &text), c.found);
        // After a failed read the text may be left from an earlier case, so it is compared only
        // when a file was expected.
        if (c.found) {
            EXPECT_EQ(text, c.content);
        }
        EXPECT_EQ(VQ_FileSystem_FileExists(c.path) != 0, c.found);
        EXPECT_EQ(VQFileSystem::FindFilePath(c.path, 1) != nullptr, c.found);
    }
    EXPECT_TRUE(VQFileSystem::StaysInside("res://mod/own.txt", "res://mod"));
    EXPECT_TRUE(VQFileSystem::StaysInside("res://mod/alias.txt", "res://mod/"));
    EXPECT_FALSE(VQFileSystem::StaysInside("res://mod/secret.txt", "res://mod"));
    EXPECT_FALSE(VQFileSystem::StaysInside("res://mod/dir/inner.txt", "res://mod"));
    EXPECT_FALSE(VQFileSystem::StaysInside("res://mod/missing.txt", "res://mod"));
    EXPECT_FALSE(VQFileSystem::StaysInside("res://modx/own.txt", "res://mod"));
    // Removing the entry ends the confinement: added again, it follows links as before.
    VQ_FileSystem_RemoveSearchPath("res://mod");
    VQ_FileSystem_AddSearchPath("res://mod", 1);
    ASSERT_TRUE(ReadVirtual("secret.txt", &text));
    EXPECT_EQ(text, "host");
}

// The loader passed to SetManifestLoader is a plain function without access to the test object, so
// the paths it receives are collected here. The test clears the list before it starts.
std::vector<std::string> g_loaded_manifests;
int RecordManifest(const char* path) {
    g_loaded_manifests.emplace_back(path);
    return 1;
}

TEST_F(SearchPathTest, ManifestLoadedForNamedSearchPathsOnly) {
    g_loaded_manifests.clear();
    VQFileSystem::SetManifestLoader(RecordManifest);
    WriteHostFile(res_ + "/manifest-data-src.xml", "<x/>");
    MakeHostDirs(res_ + "/data-src");
    VQ_FileSystem_AddSearchPath("res://data-src", 0);
    VQ_FileSystem_AddSearchPath("res://", 0);
    VQ_FileSystem_AddSearchPath("res://data-src", 0);  // already loaded: not again
    EXPECT_EQ(g_loaded_manifests, (std::vector<std::string>{"res://manifest-data-src.xml"}));
    EXPECT_TRUE(LogContains("Added manifest 'res://manifest-data-src.xml'."));
    EXPECT_EQ(TakeList(VQFileSystem::GetManifestPaths()), g_loaded_manifests);
    // Unhooks the recorder so that search paths added by later tests do not call it.
    VQFileSystem::SetManifestLoader(nullptr);
}

TEST_F(SearchPathTest, LongPathsAreNeverCut) {
    // A search path and a relative path near the length limit each: opening resolves through
    // native paths of about a kilobyte, with nothing cut.
    std::string dir, rel;
    // Four names of 120 letters with their slashes make 484 bytes. The search path comes to 490
    // with its scheme and the relative path to 492 with its file name: each passes alone, but
    // joined they have 982 bytes.
    for (int i = 0; i < 4; ++i) dir += std::string(120, (char)('a' + i)) + "/";
    for (int i = 0; i < 4; ++i) rel += std::string(120, (char)('p' + i)) + "/";
    rel += "file.txt";
    WriteHostFile(res_ + "/" + dir + rel, "deep");
    std::string search = "res://" + dir;
    ASSERT_EQ(VQ_FileSystem_AddSearchPath(search.c_str(), 0), 1);
    std::string text;
    ASSERT_TRUE(ReadVirtual(rel.c_str(), &text));
    EXPECT_EQ(text, "deep");
    // Joined they are no valid virtual path, so FindFilePath finds nothing rather than a cut name.
    EXPECT_EQ(VQFileSystem::FindFilePath(rel.c_str(), 1), nullptr);

    // Joined paths past 260 bytes but within the limit come back whole.
    std::string dir2 = std::string(200, 's') + "/", rel2 = std::string(200, 't') + "/f.txt";
    // Here the joined path has 6 + 201 + 206 = 413 bytes.
    WriteHostFile(res_ + "/" + dir2 + rel2, "x");
    std::string search2 = "res://" + dir2;
    ASSERT_EQ(VQ_FileSystem_AddSearchPath(search2.c_str(), 1), 1);
    const char* found = VQFileSystem::FindFilePath(rel2.c_str(), 1);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(std::string(found), search2 + rel2);
    EXPECT_EQ(VQFileSystem::FindFilePath("missing.txt", 1), nullptr);
}

TEST_F(SearchPathTest, FindFilePathProbesCreatableFiles) {
    // With 0 as second argument, a file that does not exist yet is also accepted if it can be
    // created, which is found out by creating it. That needs its folder to be there already.
    const char* found = VQFileSystem::FindFilePath("user://new/probe.txt", 0);
    EXPECT_EQ(found, nullptr);  // its folder does not exist
    MakeHostDirs(user_ + "/new");
    found = VQFileSystem::FindFilePath("user://new/probe.txt", 0);
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found, "user://new/probe.txt");
    EXPECT_FALSE(HostFileExists(user_ + "/new/probe.txt"));  // the probe was removed
    // With 1 the file itself must exist, so the same path that was just accepted is not found.
    EXPECT_EQ(VQFileSystem::FindFilePath("user://new/probe.txt", 1), nullptr);
}

}  // namespace
