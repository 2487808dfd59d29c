// The actor fixture's own promise: every test's res:// starts as the shipped base data with the
// actor fixtures over it, whatever an earlier test did to those files, and nothing reaches the
// source tree.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "ActorsTestSupport.h"
#include "filesystem/FileSystemService.h"

namespace {

std::string ReadHost(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "<missing>";
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ActorWorldIsolation : public ActorWorld {
protected:
    // Changes the file, then checks that the next test's folder holds it as shipped.
    void ExpectFreshAfter(const std::string& name, const std::string& original,
                          const std::function<void(const std::string&)>& change, const char* expectedAfterChange) {
        change(name);
        EXPECT_EQ(expectedAfterChange, ReadHost(root + "/" + name)) << name;
        TearDown();
        SetUp();
        EXPECT_EQ(original, ReadHost(root + "/" + name)) << name;
    }
};

TEST_F(ActorWorldIsolation, EachTestStartsFromTheShippedFiles) {
    const std::string shippedName = "friend-groups.xml";
    const std::string fixtureName = "actors/minimal.xml";
    const std::string shipped = ReadHost(std::string(VQ_SOURCE_DIR) + "/data/base/" + shippedName);
    const std::string fixture = ReadHost(std::string(VQ_SOURCE_DIR) + "/tests/fixtures/actors/" + fixtureName);
    ASSERT_NE("<missing>", shipped);
    ASSERT_NE("<missing>", fixture);
    ASSERT_EQ(shipped, ReadHost(root + "/" + shippedName));
    ASSERT_EQ(fixture, ReadHost(root + "/" + fixtureName));

    const std::function<void(const std::string&)> writeThroughFixture = [this](const std::string& name) {
        Write(name, "changed");
    };
    // The developer tools' way: a new file renamed over the old.
    const std::function<void(const std::string&)> renameOver = [this](const std::string& name) {
        std::ofstream(root + "/" + name + ".tmp", std::ios::binary) << "changed";
        std::filesystem::rename(root + "/" + name + ".tmp", root + "/" + name);
    };
    const std::function<void(const std::string&)> remove = [this](const std::string& name) {
        std::filesystem::remove(root + "/" + name);
    };
    // The file system never writes res://: only a test's own writes change the files there.
    EXPECT_EQ(nullptr, VQ_FileSystem_OpenFile(("res://" + shippedName).c_str(), "w"));
    EXPECT_EQ(nullptr, VQ_FileSystem_OpenFile(("res://" + shippedName).c_str(), "a"));
    for (const std::string* name : {&shippedName, &fixtureName}) {
        const std::string& original = *name == shippedName ? shipped : fixture;
        ExpectFreshAfter(*name, original, writeThroughFixture, "changed");
        ExpectFreshAfter(*name, original, renameOver, "changed");
        ExpectFreshAfter(*name, original, remove, "<missing>");
    }
    // The source tree is never written.
    EXPECT_EQ(shipped, ReadHost(std::string(VQ_SOURCE_DIR) + "/data/base/" + shippedName));
    EXPECT_EQ(fixture, ReadHost(std::string(VQ_SOURCE_DIR) + "/tests/fixtures/actors/" + fixtureName));
}

}  // namespace
