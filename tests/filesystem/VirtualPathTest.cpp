/*
 * Checks the path functions against fixed inputs: validity, scheme lookup, joining with a base
 * folder, taking the directory, folding ".." and formatting into a bounded buffer. The larger
 * tests loop over a local table and print the failing path, so a new case is one more row. The
 * functions work on plain strings; the base folders are the one state set here, and the test that
 * sets them empties them again.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "FsTestSupport.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/VirtualPath.h"

namespace {

// The two flags go to IsPathValid unchanged, and the result is compared for equality, so a valid
// path must give exactly 1 and not just some nonzero value.
struct ValidityCase {
    std::string path;
    int scheme_required;
    int empty_allowed;
    int expected;
};

TEST(VirtualPath, IsPathValidTable) {
    const std::string long_rest(511 - 6, 'a');  // "res://" + 505 = 511 bytes
    const ValidityCase cases[] = {
        {"res://a/b.png", 0, 0, 1},
        {"a/b.png", 0, 0, 1},
        {"a/b.png", 1, 0, 0},  // scheme required
        {"res://", 1, 1, 1},   // empty rest where allowed
        {"res://", 0, 0, 0},
        {"", 0, 1, 0},  // a relative path is never empty
        {"res:///a", 0, 0, 0},
        {"res://a//b", 0, 0, 0},
        {"res://a/../b", 0, 0, 0},
        {"res://a:b", 0, 0, 0},
        // A network path may name a port right after its host, and nothing else holds ':'.
        {"http://127.0.0.1:8080/a.bin", 0, 0, 1},
        {"http://h:1/a", 0, 0, 1},
        {"http://h:65535", 0, 0, 1},
        {"http://h:123456/a", 0, 0, 0},
        {"http://h:/a", 0, 0, 0},
        {"http://h:8o/a", 0, 0, 0},
        {"http://:80/a", 0, 0, 0},
        {"http://h/a:80", 0, 0, 0},
        {"http://h:80:81/a", 0, 0, 0},
        {"res://h:80/a", 0, 0, 0},
        {"cache://h:80/a", 0, 0, 0},
        {"project://a", 0, 1, 0},
        {"foo://a", 0, 1, 0},
        {"res://a b(1)-x_y@z.txt", 0, 0, 1},
        {"res://a\\b", 0, 0, 0},
        {"res://caf\xc3\xa9", 0, 0, 0},
        {"/abs/path", 0, 0, 0},
        {"res://" + long_rest, 0, 0, 1},        // 511 bytes
        {"res://" + long_rest + "a", 0, 0, 0},  // 512 bytes
        {std::string(511, 'x'), 0, 0, 1},
        {std::string(512, 'x'), 0, 0, 0},
    };
    for (const ValidityCase& c : cases) {
        // The rows at the length limit are hundreds of equal letters, so the message shows 40
        // characters and the byte count, which is what tells 511 from 512.
        EXPECT_EQ(IsPathValid(c.path.c_str(), c.scheme_required, c.empty_allowed), c.expected)
            << "path '" << c.path.substr(0, 40) << "' (" << c.path.size() << " bytes)";
    }
    EXPECT_EQ(IsPathValid(nullptr, 0, 1), 0);
    EXPECT_EQ(VQ_FileSystem_IsPathValid("res://"), 0);  // both options off
    EXPECT_EQ(VQ_FileSystem_IsPathValid("x.txt"), 1);
}

TEST(VirtualPath, GetPathSchemeByPrefix) {
    const struct {
        const char* path;
        PathScheme scheme;
    } cases[] = {
        {"res://a", PATH_RES},
        {"cache://a", PATH_CACHE},
        {"docs://a", PATH_DOCS},
        {"http://h/a", PATH_HTTP},
        {"logs://a", PATH_LOGS},
        {"mem://a", PATH_MEM},
        {"save://a", PATH_SAVE},
        {"user://a", PATH_USER},
        {"ugc://a", PATH_UGC},
        {"project://a", PATH_UNSUPPORTED},
        {"RES://a", PATH_UNSUPPORTED},
        {"x/res://a", PATH_UNSUPPORTED},
        {"a/b", PATH_NONE},
    };
    for (const auto& c : cases) EXPECT_EQ(GetPathScheme(c.path), c.scheme) << c.path;
}

TEST(VirtualPath, ConvertPathToNativePathJoinsBaseFolder) {
    SetBaseFolder(PATH_DOCS, "/base/docs");
    SetBaseFolder(PATH_CACHE, "/");
    EXPECT_STREQ(ConvertPathToNativePath(PATH_DOCS, "docs://a/b.txt").Get(), "/base/docs/a/b.txt");
    // A base that already ends in a slash gets no second one, so the result is "/x" and not "//x".
    EXPECT_STREQ(ConvertPathToNativePath(PATH_CACHE, "cache://x").Get(), "/x");
    EXPECT_STREQ(ConvertPathToNativePath(PATH_MEM, "mem://name").Get(), "name");
    // Base folders outlive the test body, so they are emptied here before another test can pick
    // them up.
    SetBaseFolder(PATH_DOCS, "");
    SetBaseFolder(PATH_CACHE, "");
}

TEST(VirtualPath, PathGetDirectory) {
    EXPECT_STREQ(PathGetDirectory("res://a/b.png").Get(), "res://a");
    // Cutting at the last slash alone would leave "res:/"; the scheme prefix has to stay whole.
    EXPECT_STREQ(PathGetDirectory("res://a.png").Get(), "res://");
    EXPECT_STREQ(PathGetDirectory("b.png").Get(), "");
    EXPECT_STREQ(PathGetDirectory("/b.png").Get(), "");
    EXPECT_STREQ(PathGetDirectory("a/b/c").Get(), "a/b");
}

TEST(VirtualPath, ResolveRelativePathFoldsComponents) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"a/b/../c", "a/c"},       {"a/b/c/../../d", "a/d"},
        {"a/b/../ab/../c", "a/c"},                    // removing the text "b/../" everywhere would give "a/ac"
        {"x/b/../b/../y", "x/y"},  {"../a", "../a"},  // nothing to fold above the start
        {"a/../../b", "../b"},     {"res://a/b/../c.png", "res://a/c.png"},
        {"a/b/..", "a"},           {"a/b/../", "a/"},
        {"plain", "plain"},
    };
    // A ".." with no component left to remove is kept: in "a/../../b" the first one removes "a"
    // and the second stays, giving "../b".
    for (const auto& c : cases) EXPECT_STREQ(ResolveRelativePath(c.in).Get(), c.out) << c.in;
}

TEST(VirtualPath, FormatPathRefusesCutPaths) {
    char buffer[VQ_FORMAT_PATH_SIZE];
    EXPECT_EQ(FormatPath(buffer, "res://%s/%d.png", "gfx", 7), 1);
    EXPECT_STREQ(buffer, "res://gfx/7.png");
    std::string long_name(600, 'a');
    // The text would be 6 + 600 = 606 characters. It is refused and the buffer emptied, so a
    // caller cannot go on with a shortened path that names another file.
    EXPECT_EQ(FormatPath(buffer, "res://%s", long_name.c_str()), 0);
    EXPECT_STREQ(buffer, "");
    strcpy(buffer, "keep");
    // Unlike a path that is too long, a null format leaves the buffer as it was.
    EXPECT_EQ(FormatPath(buffer, nullptr), 0);
    EXPECT_STREQ(buffer, "keep");
}

}  // namespace
