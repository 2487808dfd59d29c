/*
 * Checks how product features, control interfaces, Game Center, the platform string and gamepads
 * are answered from the fake engine. A test fills the answer table through fwtest and then calls
 * FeatureManager::Init where the answer is read at start-up, as the feature text is. Changing that
 * text later therefore needs another Init, while the Game Center service and the platform ids are
 * looked up at the time of the question. The last test asks the same kind of questions through the
 * FM_ functions in Lua.
 */
#include <gtest/gtest.h>

#include "../script/LuaTestSupport.h"
#include "FrameworkTestSupport.h"
#include "core/EngineFlags.h"
#include "filesystem/FileSystemService.h"
#include "framework/FeatureManager.h"
#include "framework/ProfileManager.h"
#include "script/LuaManager.h"

namespace {

class FeatureManagerTest : public ::testing::Test {
protected:
    void SetUp() override { fwtest::StartFresh(); }
    void TearDown() override { fwtest::Finish(); }
};

// Comma, space and semicolon all separate features. A name must match a whole word, so "NO_MULTI"
// is not found inside a longer one, and neither an empty nor a null name exists.
TEST_F(FeatureManagerTest, FeaturesMatchAsWholeWordsAndEitherFeatureStopsThreadedSaving) {
    fwtest::SetFeatures("A, NO_MULTITHREADED_LOADING;B");
    FeatureManager::Init();
    EXPECT_TRUE(FeatureManager::ProductFeatureExists("A"));
    EXPECT_TRUE(FeatureManager::ProductFeatureExists("B"));
    EXPECT_FALSE(FeatureManager::ProductFeatureExists("NO_MULTI"));
    EXPECT_FALSE(FeatureManager::ProductFeatureExists(""));
    EXPECT_FALSE(FeatureManager::ProductFeatureExists(nullptr));
    EXPECT_FALSE(FeatureManager::IsMultithreadedSaving());

    fwtest::SetFeatures("NO_MULTITHREADED_SAVING");
    FeatureManager::Init();
    EXPECT_FALSE(FeatureManager::IsMultithreadedSaving());
    // The extra "S" makes this a different word, so threaded saving stays on.
    fwtest::SetFeatures("A NO_MULTITHREADED_SAVINGS");
    FeatureManager::Init();
    EXPECT_TRUE(FeatureManager::IsMultithreadedSaving());
}

// Every entry of a list must hold, and "!" turns an entry round. An empty entry names a feature
// that does not exist: "A," fails on its second entry, while "!" alone succeeds. With no features
// at all, "!A" holds and "A" does not.
TEST_F(FeatureManagerTest, FeatureListsTable) {
    struct Case {
        const char* features;
        const char* list;
        bool expected;
    };
    const Case cases[] = {
        {"A", "A,!B", true},   {"A B", "A,!B", false}, {"A", "A,", false},    {"A", "!", true},
        {"A", "", false},      {"A", "A,,A", false},   {"A", "B", false},     {nullptr, "!A", true},
        {nullptr, "A", false}, {"A;C", "C,A", true},   {"A", nullptr, false},
    };
    for (const Case& c : cases) {
        fwtest::SetFeatures(c.features);
        FeatureManager::Init();
        EXPECT_EQ(FeatureManager::CheckFeatureList(c.list), c.expected)
            << "features '" << (c.features ? c.features : "(none)") << "' list '" << (c.list ? c.list : "(null)")
            << "'";
    }
    // Only the first 32 entries are examined: a failing 33rd is never seen.
    fwtest::SetFeatures("A");
    FeatureManager::Init();
    std::string list;
    for (int i = 0; i < 32; ++i) list += "A,";
    EXPECT_TRUE(FeatureManager::CheckFeatureList((list + "MISSING").c_str()));
    // Each "A," is two characters, so 62 characters keep 31 entries. "MISSING" is then the 32nd,
    // still within the limit, and fails the list.
    EXPECT_FALSE(FeatureManager::CheckFeatureList((list.substr(0, 31 * 2) + "MISSING").c_str()));
    // An entry over 511 characters ends the check with true.
    EXPECT_TRUE(FeatureManager::CheckFeatureList((std::string(512, 'Z') + ",MISSING").c_str()));
}

TEST_F(FeatureManagerTest, ControlInterfaces) {
    fwtest::SetFeatures("A");
    fwtest::SetExtension("ProgramInfo", "ControlInterfaces", "TOUCH,GAMEPAD");
    // The report about an unknown id depends on developer mode; the answer is false with or
    // without it. "MOUSE" is a valid id that this product merely does not list.
    VQI_SetDeveloperMode(true);
    FeatureManager::Init();
    // The first interface in the list is the primary one.
    EXPECT_STREQ(FeatureManager::GetPrimaryControllerInterface(), "TOUCH");
    EXPECT_TRUE(FeatureManager::IsControlInterfaceSupported("GAMEPAD"));
    EXPECT_FALSE(FeatureManager::IsControlInterfaceSupported("MOUSE"));
    luatest::LogMark();
    EXPECT_FALSE(FeatureManager::IsControlInterfaceSupported("PAD"));
    EXPECT_TRUE(
        luatest::LogContains("FeatureManager::IsControlInterfaceSupported - unknown id 'PAD'. Valid ids are TOUCH, "
                             "MOUSE, GAMEPAD, and KEYBOARD."));
    VQI_SetDeveloperMode(false);
    luatest::LogMark();
    EXPECT_FALSE(FeatureManager::IsControlInterfaceSupported("PAD"));
    EXPECT_FALSE(luatest::LogContains("unknown id"));
}

// StartFresh has emptied the answer table, so Init finds no interfaces. It reports that, the
// primary interface stays null and no id is supported.
TEST_F(FeatureManagerTest, MissingFeaturesAreReported) {
    luatest::LogMark();
    FeatureManager::Init();
    EXPECT_TRUE(luatest::LogContains("No control_interfaces parm defined in prog.xml OR outdated VQ binary. Fix it."));
    EXPECT_EQ(FeatureManager::GetPrimaryControllerInterface(), nullptr);
    EXPECT_FALSE(FeatureManager::IsControlInterfaceSupported("TOUCH"));
}

// Three conditions are switched in turn: the feature, the service's answer and the value in the
// profile index. An index without the value counts as enabled; "0" turns it off.
TEST_F(FeatureManagerTest, GameCenterNeedsFeatureServiceAndNoZeroInTheIndex) {
    fwtest::SetFeatures("GAME_CENTER,NO_MULTITHREADED_SAVING");
    fwtest::SetExtension("GameCenter", "IsAvailable", "1");
    FeatureManager::Init();
    // The global value below is kept by ProfileManager, so that must be started as well.
    ProfileManager::Init();
    EXPECT_TRUE(FeatureManager::IsGameCenterAvailable());
    ProfileManager::SetGlobalValue("GAME_CENTER_ENABLED", "0");
    EXPECT_FALSE(FeatureManager::IsGameCenterAvailable());
    ProfileManager::SetGlobalValue("GAME_CENTER_ENABLED", "1");
    EXPECT_TRUE(FeatureManager::IsGameCenterAvailable());
    // Takes effect without another Init.
    fwtest::SetExtension("GameCenter", "IsAvailable", nullptr);
    EXPECT_FALSE(FeatureManager::IsGameCenterAvailable());
}

// No Init is needed here. The screen size is joined with a slash when there is one, and a nonzero
// state for key 928 is enough for a gamepad to count as connected.
TEST_F(FeatureManagerTest, PlatformStringAndGamepads) {
    fwtest::SetExtension("PlatformInfo", "PlatformId", "LINUX");
    EXPECT_STREQ(FeatureManager::GetPlatformString(), "LINUX");
    fwtest::SetExtension("PlatformInfo", "ScreenSizeId", "SMALL");
    EXPECT_STREQ(FeatureManager::GetPlatformString(), "LINUX/SMALL");
    EXPECT_FALSE(FeatureManager::AnyGamepadConnected());
    fwtest::SetKeyState(928, 1);
    EXPECT_TRUE(FeatureManager::AnyGamepadConnected());
}

TEST_F(FeatureManagerTest, LuaFunctions) {
    fwtest::SetFeatures("A B");
    fwtest::SetExtension("ProgramInfo", "ControlInterfaces", "MOUSE,KEYBOARD");
    fwtest::SetExtension("GetProductValue", "price", "3");
    // Lua starts before FeatureManager, the same order StartManagers keeps.
    LuaManager::Init();
    FeatureManager::Init();
    // Gives FM_UsesPackage something to find. It goes by the whole name of the last folder: "base"
    // matches, its parent "packs" and the shortened "bas" do not.
    ASSERT_EQ(VQ_FileSystem_AddSearchPath("res://packs/base/", 0), 1);
    lua_State* L = LuaManager::GetMainState();
    EXPECT_EQ(luatest::Eval(L, "FM_ProductFeatureExists('B')"), "true");
    EXPECT_EQ(luatest::Eval(L, "FM_ProductFeatureExists('C')"), "false");
    EXPECT_EQ(luatest::Eval(L, "FM_GetProductValue('price')"), "3");
    EXPECT_EQ(luatest::Eval(L, "FM_UsesPackage('base')"), "true");
    EXPECT_EQ(luatest::Eval(L, "FM_UsesPackage('packs')"), "false");
    EXPECT_EQ(luatest::Eval(L, "FM_UsesPackage('bas')"), "false");
    EXPECT_EQ(luatest::Eval(L, "FM_GetPrimaryControllerInterface()"), "MOUSE");
    EXPECT_EQ(luatest::Eval(L, "FM_IsControlInterfaceSupported('KEYBOARD')"), "true");
    // Taken out again so that the path does not outlast this test.
    VQ_FileSystem_RemoveSearchPath("res://packs/base/");
}

}  // namespace
