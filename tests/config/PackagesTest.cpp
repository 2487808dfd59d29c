// Mounting prog.xml's package lists as search paths.
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/ProgramConfig.h"
#include "core/ProgramDescription.h"
#include "core/Threading.h"
#include "core/runtime/Packages.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "filesystem/SearchPaths.h"

#include "ConfigTestSupport.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

using namespace config_test;

TEST(PackageConditions, HoldForResolutionFeatureAndOpen) {
    // SHOW_FPS_X is set so that "feature=SHOW_FPS" has a near miss to reject: the condition needs
    // a whole token.
    VQI_SetFeatureText(VQ_FEATURES_PROGRAM, "HIRES,SHOW_FPS_X");
    struct Case {
        const char* condition;
        int width, height;
        bool holds;
    } cases[] = {
        {"res>=1920x1080", 1080, 1920, false},
        {"res>=1920x1080", 1920, 1080, true},
        {"res>=2048x*", 2048, 10, true},
        {"res>=2048x*", 2047, 4000, false},
        {"res<=1280x720", 1280, 720, true},
        {"res<=1280x720", 1281, 720, false},
        {"res1280x720", 1280, 720, true},
        {"res==1280x720", 1280, 721, false},
        {"res=*x720", 5, 720, true},
        {"resolution=1920x1080", 1080, 1920, true},
        {"resolution=1920x1080", 1920, 1080, true},
        {"resolution1920x1080", 1920, 1081, false},
        {"feature=HIRES", 0, 0, true},
        {"feature=SHOW_FPS", 0, 0, false},
        {"open", 0, 0, true},
        {"openly", 0, 0, true},
        {"closed", 0, 0, false},
        {"", 0, 0, false},
    };
    // With "res" width is compared with width and height with height, so 1080x1920 fails
    // ">=1920x1080". A '*' leaves its side out, and "resolution" accepts the two sides swapped. No
    // sign means equality. "openly" holds because the text only has to begin with "open".
    for (const Case& c : cases) {
        EXPECT_EQ(VQI_PackageConditionHolds(c.condition, c.width, c.height), c.holds)
            << c.condition << " at " << c.width << "x" << c.height;
    }
    VQI_SetFeatureText(VQ_FEATURES_PROGRAM, nullptr);
}

TEST(PackageConditions, LoneComparisonSignsAreTakenAsInclusive) {
    EXPECT_TRUE(VQI_PackageConditionHolds("res>1280x720", 1280, 720));
    EXPECT_TRUE(VQI_PackageConditionHolds("res<1280x720", 1280, 720));
    EXPECT_FALSE(VQI_PackageConditionHolds("res<1280x720", 1281, 720));
}

class PackagesTest : public ResFolderTest {
protected:
    void SetUp() override {
        ResFolderTest::SetUp();
        // The record is zeroed and made current, so the sizes a test writes into it are the ones
        // the package conditions are measured against.
        memset(VQI_GetConfiguredProgram(), 0, sizeof(vq_program_t));
        VQI_SetCurrentProgram(VQI_GetConfiguredProgram());
    }

    void TearDown() override {
        // The add-on list is part of the shared configuration and is cleared so that it does not
        // reach the next test.
        VQI_SetConfigText(&VQI_GetProgramConfig()->addon_packages, nullptr);
        ResFolderTest::TearDown();
    }
};

TEST_F(PackagesTest, PackagesMountWithConditionsAndLoseTheirPakExtension) {
    VQI_SetDeveloperMode(true);
    MakeFolder("base");
    MakeFolder("hd");
    MakeFolder("xy");
    MakeFolder("x");
    vq_program_t* program = VQI_GetConfiguredProgram();
    program->width = 1080;
    program->height = 1920;

    // At 1080x1920 the "res>=1920x1080" entry fails, so hd stays out. The empty entry and the one
    // without a colon mount nothing. The one-character name x is not mounted either, although its
    // folder exists and its condition holds, while xy is.
    VQI_MountPackages("base.pak,,@res>=1920x1080:hd,@open:x,@open:xy,@nocolon", true);
    EXPECT_TRUE(HasAlert("1:Package name 'base.pak' has .pak extension, remove it!")) << Joined();
    EXPECT_TRUE(VQ_FileSystem_SearchPathExists("res://base/"));
    EXPECT_FALSE(VQ_FileSystem_SearchPathExists("res://hd/"));
    EXPECT_FALSE(VQ_FileSystem_SearchPathExists("res://x/"));
    EXPECT_TRUE(VQ_FileSystem_SearchPathExists("res://xy/"));

    // The same numbers now hold, because "resolution" ignores which side is the longer.
    VQI_MountPackages("@resolution=1920x1080:hd", true);
    EXPECT_TRUE(VQ_FileSystem_SearchPathExists("res://hd/"));

    // Unmounting strips the condition from "@open:xy" to get at the name, and it removes only what
    // the list names, so base stays mounted.
    VQI_SetConfigText(&VQI_GetProgramConfig()->addon_packages, "@open:xy,hd");
    VQI_UnmountAddonPackages(VQI_GetProgramConfig());
    EXPECT_FALSE(VQ_FileSystem_SearchPathExists("res://xy/"));
    EXPECT_FALSE(VQ_FileSystem_SearchPathExists("res://hd/"));
    EXPECT_TRUE(VQ_FileSystem_SearchPathExists("res://base/"));
}

TEST_F(PackagesTest, OverlongConditionsAreRefusedNotCut) {
    MakeFolder("hd");
    // 63 characters between '@' and ':' are read; one more and the entry is skipped, so a
    // cut can never turn a condition into a different one.
    const std::string condition63 = "open" + std::string(59, 'x');
    VQI_MountPackages(("@" + condition63 + ":hd").c_str(), true);
    EXPECT_TRUE(VQ_FileSystem_SearchPathExists("res://hd/"));
    // The path is taken away again; otherwise the check after the second mount would still see the
    // first one.
    VQ_FileSystem_RemoveSearchPath("res://hd/");

    // This condition is 64 characters long and still begins with "open", so its length is the sole
    // reason for hd not being mounted.
    VQI_MountPackages(("@" + condition63 + "x:hd").c_str(), true);
    EXPECT_FALSE(VQ_FileSystem_SearchPathExists("res://hd/"));
}

TEST_F(PackagesTest, MissingPackageFilesAreReported) {
    // The name "base" is satisfied by the file base.pak. No such file is written for "music",
    // which accounts for the single alert.
    Write("base.pak", "PAK");
    VQI_CheckPackagesExist("base,music", "Add-on package");
    EXPECT_EQ(Alerts().size(), 1u) << Joined();
    EXPECT_TRUE(HasAlert("2:Add-on package 'music' not found.")) << Joined();
}

}  // namespace
