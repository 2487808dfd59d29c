/*
 * Checks the host folders computed for a program and the log summary of files left open. The
 * folder tests change environment variables through ScopedEnv, call ComputeDefaultFolderRoots and
 * compare the paths it fills in. The environment belongs to the whole process, so ScopedEnv puts
 * the old values back when it goes out of scope. The last test uses the mounted fixture folders
 * instead.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <map>
#include <string>

#include "FsTestSupport.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"

using namespace fstest;

namespace {

// Sets environment variables for one test and restores them afterwards.
class ScopedEnv {
public:
    void Set(const char* name, const char* value) {
        // Only the first Set() of a name records the old value. VQ_RES_DIR is set twice in one
        // test below, and a second save would keep the test's value as the original.
        if (!saved_.count(name)) {
            const char* old = getenv(name);
            // The flag tells an unset variable from one set to an empty string.
            saved_[name] = old ? std::make_pair(true, std::string(old)) : std::make_pair(false, std::string());
        }
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv() {
        for (auto& it : saved_) {
            if (it.second.first) {
                setenv(it.first.c_str(), it.second.second.c_str(), 1);
            } else {
                unsetenv(it.first.c_str());
            }
        }
    }

private:
    std::map<std::string, std::pair<bool, std::string>> saved_;
};

TEST(FolderRoots, XdgVariablesAndFallbacks) {
    // A null, empty or relative variable falls back to the folder under HOME. A trailing slash is
    // dropped: "/x/cache/" gives "/x/cache/Dev/Game".
    const struct {
        const char* data;
        const char* cache;
        const char* state;
        const char* user;
        const char* cache_root;
        const char* logs;
    } cases[] = {
        {nullptr, nullptr, nullptr, "/home/t/.local/share/Dev/Game", "/home/t/.cache/Dev/Game",
         "/home/t/.local/state/Dev/Game"},
        {"/x/data", "/x/cache/", "/x/state", "/x/data/Dev/Game", "/x/cache/Dev/Game", "/x/state/Dev/Game"},
        {"", "relative/cache", "", "/home/t/.local/share/Dev/Game", "/home/t/.cache/Dev/Game",
         "/home/t/.local/state/Dev/Game"},
    };
    for (const auto& c : cases) {
        // Built inside the loop, so one case's variables are restored before the next case starts.
        ScopedEnv env;
        env.Set("HOME", "/home/t");
        env.Set("XDG_DATA_HOME", c.data);
        env.Set("XDG_CACHE_HOME", c.cache);
        env.Set("XDG_STATE_HOME", c.state);
        vq_folder_roots_t roots;
        ASSERT_EQ(VQFileSystem::ComputeDefaultFolderRoots(nullptr, "Dev", "Game", &roots), 1);
        EXPECT_STREQ(roots.user.Get(), c.user);
        EXPECT_STREQ(roots.cache.Get(), c.cache_root);
        EXPECT_STREQ(roots.logs.Get(), c.logs);
    }
}

TEST(FolderRoots, ProgramNamesCannotClimbOutOfTheFolders) {
    ScopedEnv env;
    env.Set("HOME", "/home/t");
    env.Set("XDG_DATA_HOME", nullptr);
    vq_folder_roots_t roots;
    ASSERT_EQ(VQFileSystem::ComputeDefaultFolderRoots(nullptr, "..", "a/../../b", &roots), 1);
    // Each name stays one path component: ".." turns into "_", and the slashes of "a/../../b" turn
    // into underscores.
    EXPECT_STREQ(roots.user.Get(), "/home/t/.local/share/_/a_.._.._b");
    ASSERT_EQ(VQFileSystem::ComputeDefaultFolderRoots(nullptr, "", "Game", &roots), 1);
    // An empty first name adds no component.
    EXPECT_STREQ(roots.user.Get(), "/home/t/.local/share/Game");
}

TEST(FolderRoots, ResFolderFromVariableOrBesideExecutable) {
    TempDir dir;
    MakeHostDirs(dir / "bin/data");
    MakeHostDirs(dir / "elsewhere");
    ScopedEnv env;
    env.Set("VQ_RES_DIR", nullptr);
    vq_folder_roots_t roots;
    VQFileSystem::ComputeDefaultFolderRoots((dir / "bin").c_str(), "d", "g", &roots);
    EXPECT_EQ(std::string(roots.res.Get()), dir / "bin/data");
    // The variable wins although bin/data still exists.
    env.Set("VQ_RES_DIR", (dir / "elsewhere").c_str());
    VQFileSystem::ComputeDefaultFolderRoots((dir / "bin").c_str(), "d", "g", &roots);
    EXPECT_EQ(std::string(roots.res.Get()), dir / "elsewhere");
}

class OpenFilesSummaryTest : public FileSystemTest {};

TEST_F(OpenFilesSummaryTest, ListsFilesLeftOpen) {
    WriteHostFile(res_ + "/left.txt", "x");
    vq_file_t* f = VQ_FileSystem_OpenFile("res://left.txt", "r");
    ASSERT_NE(f, nullptr);
    VQFileSystem::PrintOpenFilesSummary();
    EXPECT_TRUE(LogContains("1 files left open.."));
    EXPECT_TRUE(LogContains("File 'res://left.txt' left open."));
    VQ_FileSystem_CloseFile(f);
}

}  // namespace
