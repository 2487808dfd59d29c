/*
 * Checks that adding a search path also loads the manifest that belongs to it, and that node
 * lookups go through the loaded manifests. The test writes three small manifests into a temporary
 * folder, adds paths one at a time and compares the manifest count and lookup results after the
 * additions. Manifests, search paths and databases live outside the test body, so they are
 * released by hand at the end.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "DataTestSupport.h"
#include "data/EngineDataManager.h"
#include "data/Manifests.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/SearchPaths.h"

namespace {

// Wraps node lines in the "files" array. The manifest written below without that array does not
// raise the count.
std::string Manifest(const std::string& files) {
    return "<?xml version=\"1.0\"?>\n<root>\n<array id=\"files\">\n" + files + "</array>\n</root>\n";
}

TEST(Manifests, SearchPathsLoadTheirManifestsNewestFirst) {
    TempDataFolder folder;
    const std::string res = folder.Dir() + "/.res";
    std::filesystem::create_directories(res + "/data");
    std::filesystem::create_directories(res + "/mods/x");
    std::filesystem::create_directories(res + "/empty");
    folder.Write(".res/manifest-data.xml",
                 Manifest("<node id=\"ui/logo.png\" w=\"64\"/>\n<node id=\"ui/back.jpg\" w=\"8\"/>\n"));
    folder.Write(".res/manifest-mods-x.xml", Manifest("<node id=\"ui/logo.png\" w=\"128\"/>\n"));
    folder.Write(".res/manifest-empty.xml", "<?xml version=\"1.0\"?>\n<root></root>\n");
    // The counts and index 0 below are absolute, so the list has to start empty.
    VQI_ClearManifests();
    VQI_InstallManifestLoader();

    EXPECT_EQ(VQ_FileSystem_AddSearchPath("res://data", 0), 1);
    ASSERT_EQ(VQI_GetManifestCount(), 1);
    EXPECT_STREQ(VQI_GetManifestDatabase(0)->GetPath(), "res://manifest-data.xml");
    EXPECT_STREQ(VQI_FindManifestNode("ui/logo.png")->GetValue("w"), "64");

    EXPECT_EQ(VQ_FileSystem_AddSearchPath("res://mods/x", 1), 1);
    ASSERT_EQ(VQI_GetManifestCount(), 2);
    EXPECT_STREQ(VQI_FindManifestNode("ui/logo.png")->GetValue("w"), "128");  // newest first
    EXPECT_STREQ(VQI_FindManifestNode("ui/back.jpg")->GetValue("w"), "8");
    EXPECT_EQ(VQI_FindManifestNode("ui/none.png"), nullptr);

    VQ_FileSystem_AddSearchPath("res://empty", 0);  // read, but it lists no files
    VQ_FileSystem_AddSearchPath("res://", 0);       // a bare scheme has no manifest
    EXPECT_EQ(VQI_GetManifestCount(), 2);
    EXPECT_EQ(VQI_GetManifestArray(1), VQI_GetManifestDatabase(1)->GetArrayByIndex(0));

    VQI_ClearManifests();
    VQFileSystem::ClearSearchPaths();
    for (const char* p : {"res://manifest-data.xml", "res://manifest-mods-x.xml", "res://manifest-empty.xml"}) {
        EngineDataManager::ReleaseDatabaseByPath(p);
    }
}

}  // namespace
