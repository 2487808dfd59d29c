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

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

TEST(PackageConditions, HoldForResolutionFeatureAndOpen)
{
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
    for (const Case& c : cases) {
        EXPECT_EQ(VQI_PackageConditionHolds(c.condition, c.width, c.height), c.holds)
            << c.condition << " at " << c.width << "x" << c.height;
    }
    VQI_SetFeatureText(VQ_FEATURES_PROGRAM, nullptr);
}

TEST(PackageConditions, LoneComparisonSignsAreTakenAsInclusive)
{
    EXPECT_TRUE(VQI_PackageConditionHolds("res>1280x720", 1280, 720));
    EXPECT_TRUE(VQI_PackageConditionHolds("res<1280x720", 1280, 720));
    EXPECT_FALSE(VQI_PackageConditionHolds("res<1280x720", 1281, 720));
}

std::vector<std::string> g_alerts;

int RecordAlert(int level, int, const char* text)
{
    g_alerts.push_back(std::to_string(level) + ":" + (text ? text : ""));
    return 4;
}

bool HasAlert(const std::string& text)
{
    for (const std::string& a : g_alerts) {
        if (a == text)
            return true;
    }
    return false;
}

std::string Joined()
{
    std::string all;
    for (const std::string& a : g_alerts)
        all += a + "\n";
    return all;
}

class PackagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/vq-packages-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        ASSERT_EQ(VQFileSystem::Initialize(root_.c_str()), 1);
        VQI_InitMainThread();
        VQI_SetVerbosity(0);
        g_alerts.clear();
        VQI_SetNativeAlertHandler(RecordAlert);
        memset(VQI_GetConfiguredProgram(), 0, sizeof(vq_program_t));
        VQI_SetCurrentProgram(VQI_GetConfiguredProgram());
    }

    void TearDown() override
    {
        VQI_SetConfigText(&VQI_GetProgramConfig()->addon_packages, nullptr);
        VQI_SetDeveloperMode(false);
        VQI_SetVerbosity(2);
        VQI_SetNativeAlertHandler(nullptr);
        VQFileSystem::ClearSearchPaths();
        VQFileSystem::Shutdown();
        std::string command = "rm -rf '" + root_ + "'";
        ASSERT_EQ(system(command.c_str()), 0);
    }

    void Write(const char* name, const std::string& text)
    {
        std::string path = root_ + "/" + name;
        FILE* f = fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
    }

    void MakeFolder(const char* name)
    {
        std::string path = root_ + "/" + name;
        ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    }

    std::string root_;
};

TEST_F(PackagesTest, PackagesMountWithConditionsAndLoseTheirPakExtension)
{
    VQI_SetDeveloperMode(true);
    MakeFolder("base");
    MakeFolder("hd");
    MakeFolder("xy");
    MakeFolder("x");
    vq_program_t* program = VQI_GetConfiguredProgram();
    program->width = 1080;
    program->height = 1920;

    VQI_MountPackages("base.pak,,@res>=1920x1080:hd,@open:x,@open:xy,@nocolon", true);
    EXPECT_TRUE(HasAlert("1:Package name 'base.pak' has .pak extension, remove it!")) << Joined();
    EXPECT_TRUE(VQ_FileSystem_SearchPathExists("res://base/"));
    EXPECT_FALSE(VQ_FileSystem_SearchPathExists("res://hd/"));
    EXPECT_FALSE(VQ_FileSystem_SearchPathExists("res://x/"));
    EXPECT_TRUE(VQ_FileSystem_SearchPathExists("res://xy/"));

    VQI_MountPackages("@resolution=1920x1080:hd", true);
    EXPECT_TRUE(VQ_FileSystem_SearchPathExists("res://hd/"));

    VQI_SetConfigText(&VQI_GetProgramConfig()->addon_packages, "@open:xy,hd");
    VQI_UnmountAddonPackages(VQI_GetProgramConfig());
    EXPECT_FALSE(VQ_FileSystem_SearchPathExists("res://xy/"));
    EXPECT_FALSE(VQ_FileSystem_SearchPathExists("res://hd/"));
    EXPECT_TRUE(VQ_FileSystem_SearchPathExists("res://base/"));
}

TEST_F(PackagesTest, MissingPackageFilesAreReported)
{
    Write("base.pak", "PAK");
    VQI_CheckPackagesExist("base,music", "Add-on package");
    EXPECT_EQ(g_alerts.size(), 1u) << Joined();
    EXPECT_TRUE(HasAlert("2:Add-on package 'music' not found.")) << Joined();
}

} // namespace
