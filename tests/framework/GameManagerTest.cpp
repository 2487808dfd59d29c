#include <gtest/gtest.h>
#include <lua5.1/lua.hpp>

#include <string>
#include <vector>

#include "../script/LuaTestSupport.h"
#include "FrameworkTestSupport.h"
#include "filesystem/FileSystemService.h"
#include "framework/FrameworkScreens.h"
#include "framework/GameManager.h"
#include "framework/Profile.h"
#include "framework/ProfileManager.h"
#include "framework/ProfileSaver.h"
#include "script/LuaManager.h"
#include "stage/GameInterfaces.h"

namespace {

using fwtest::HostFileExists;
using fwtest::UserPath;
using luatest::LogContains;
using luatest::LogCount;
using luatest::LogMark;

// The saved state is recorded under the active timeline's path.
const char kTimelinePath[] = "mem://timeline-main.xml";

// A game whose abilities are plain fields, so a test can switch them between calls. It counts its
// loads and remembers the levels and the path it was given.
class FakeGame : public GameImplementation {
public:
    explicit FakeGame(const char* name) : name_(name) {}
    const char* GetName() override { return name_.c_str(); }
    void Load() override { ++loads; }
    void InitLevel(const char* name) override { levels.push_back(name ? name : "(null)"); }
    bool SupportsInGameSave() override { return supports_save; }
    bool HasGameState() override { return has_state; }
    bool SaveStateToProfile() override { return to_profile; }
    // Replaces what the buffer held, so the save file consists of exactly these bytes.
    bool SerializeState(std::vector<uint8_t>* bytes) override {
        bytes->assign(state.begin(), state.end());
        return true;
    }
    bool LoadStateFromFile(const char* path) override {
        loaded_from = path;
        return true;
    }

    int loads = 0;
    bool supports_save = true;
    // With false, a save has nothing to write and removes the previous state instead.
    bool has_state = true;
    // With true, the game keeps its state in the profile and the "saved_to_profile" attribute
    // stands in for a save file.
    bool to_profile = false;
    std::string state = "STATE";
    std::string loaded_from;
    std::vector<std::string> levels;

private:
    std::string name_;
};

// Installed as the game interface, it makes the profile code believe that a mod's level is
// running.
class PlayingModLevel : public CindervaleGameInterface {
public:
    bool IsPlayingModLevel() override { return true; }
};

class GameManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        fwtest::StartFresh();
        // Switches threaded saving off, so profile saves run on the main thread.
        fwtest::StartManagers("NO_MULTITHREADED_SAVING");
        // StartFresh does not reset these three, so it is done here.
        GameManager::ResetForTests();
        FrameworkScreens::ResetForTests();
        Timeline::ResetForTests();
        luatest::WriteMemFile(kTimelinePath,
                              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><array id=\"timeline\"><node "
                              "id=\"checkpoint\" screens=\"A\" />"
                              "</array></root>");
        ASSERT_TRUE(Timeline::SetActiveTimeline(kTimelinePath));
        // Index 0 is why the tests find this profile in profiles/0.xml.
        profile_ = ProfileManager::CreateProfileAtIndex(0);
        ProfileManager::SetActiveProfile(profile_);
    }
    // By now the FakeGame and PlayingModLevel locals of the test are gone, so the registry and the
    // game interface must let go of them. Finish comes last because it frees the profiles.
    void TearDown() override {
        Timeline::ResetForTests();
        GameManager::ResetForTests();
        g_cindervale_game = nullptr;
        fwtest::Finish();
    }
    // Reads an attribute of the active timeline's entry; null means it is not set.
    const char* Timelined(const char* attribute) { return profile_->GetValue("!TIMELINES", kTimelinePath, attribute); }
    // Puts a file in the way of a save number, padded to three digits: 5 becomes
    // save-game-005.dat. The content "old" differs from the "STATE" that a real save writes.
    void PutSave(int n) {
        VQ_FileSystem_CreateDirectory("user://profiles/saves");
        char path[128];
        snprintf(path, sizeof(path), "profiles/saves/save-game-%.3d.dat", n);
        fwtest::WriteHostFile(UserPath(path), "old");
    }

    Profile* profile_ = nullptr;
};

// The 33rd registration is dropped without a word in the log. A repeated object is reported but
// still takes a second place, hence the count of 2.
TEST_F(GameManagerTest, RegistryHoldsThirtyTwoAndReportsARepeatedObject) {
    std::vector<FakeGame*> games;
    for (int i = 0; i < 33; ++i) games.push_back(new FakeGame(("G" + std::to_string(i)).c_str()));
    LogMark();
    for (FakeGame* game : games) GameManager::RegisterGameImplementation(game);
    EXPECT_EQ(GameManager::GetNumberOfImplementations(), 32);
    EXPECT_TRUE(luatest::LogSince().empty());
    GameManager::ResetForTests();
    GameManager::RegisterGameImplementation(games[0]);
    GameManager::RegisterGameImplementation(games[0]);
    EXPECT_TRUE(LogContains("Trying to add already registered game imp 'G0' to GameManager."));
    EXPECT_EQ(GameManager::GetNumberOfImplementations(), 2);
    for (FakeGame* game : games) delete game;
}

// Names are case-sensitive, and "!default" stands for the first one registered. Choosing "Stage"
// again makes it active without a second Load. The failed attempts leave no implementation active.
TEST_F(GameManagerTest, NamesAreExactExceptDefaultAndLoadRunsOnce) {
    FakeGame stage("Stage"), other("Other");
    GameManager::RegisterGameImplementation(&stage);
    GameManager::RegisterGameImplementation(&other);
    LogMark();
    EXPECT_FALSE(GameManager::LoadGameImplementation("stage"));
    EXPECT_TRUE(LogContains("GameManager::SetActiveGame - Unknown game imp name 'stage'"));
    EXPECT_EQ(GameManager::GetActiveImplementation(), nullptr);
    EXPECT_FALSE(GameManager::LoadGameImplementation(nullptr));
    EXPECT_TRUE(GameManager::LoadGameImplementation("Other"));
    EXPECT_TRUE(GameManager::LoadGameImplementation("!default"));
    EXPECT_EQ(GameManager::GetActiveImplementation(), &stage);
    EXPECT_TRUE(GameManager::LoadGameImplementation("Stage"));
    EXPECT_EQ(stage.loads, 1);
    EXPECT_EQ(other.loads, 1);
    EXPECT_EQ(LogCount("Loading Game 'Stage'.."), 1);
}

TEST_F(GameManagerTest, WithoutAnActiveImplementationNothingIsDone) {
    EXPECT_FALSE(GameManager::SaveGameExists());
    EXPECT_FALSE(GameManager::InitGameLevel("level"));
    // Names a game that is not registered, so loading the state cannot pick an implementation from
    // the profile either.
    profile_->SetValue("!TIMELINES", kTimelinePath, "game", "Gone");
    EXPECT_FALSE(GameManager::LoadGameState());
    GameManager::SaveGameState("ev");
    EXPECT_EQ(Timelined("event"), nullptr);
}

// Numbers 1 and 3 are taken, so the new state goes to 002. File 003 is deleted because the profile
// named it as the old save; 001 stays, as this timeline does not refer to it.
TEST_F(GameManagerTest, ASaveTakesTheFirstFreeNumberAndReplacesTheOldFileAfterTheProfile) {
    FakeGame game("Stage");
    GameManager::RegisterGameImplementation(&game);
    GameManager::LoadGameImplementation("Stage");
    PutSave(1);
    PutSave(3);
    profile_->SetValue("!TIMELINES", kTimelinePath, "savefile", "profiles/saves/save-game-003.dat");
    GameManager::SaveGameState("checkpoint");
    // Waits for outstanding profile writes before looking at the disk.
    ProfileSaver::WaitUntilIdle();
    EXPECT_EQ(fwtest::ReadHostFile(UserPath("profiles/saves/save-game-002.dat")), "STATE");
    EXPECT_STREQ(Timelined("savefile"), "profiles/saves/save-game-002.dat");
    EXPECT_STREQ(Timelined("event"), "checkpoint");
    EXPECT_STREQ(Timelined("game"), "Stage");
    EXPECT_FALSE(HostFileExists(UserPath("profiles/saves/save-game-003.dat")));
    EXPECT_TRUE(HostFileExists(UserPath("profiles/saves/save-game-001.dat")));
    std::string written = fwtest::ReadHostFile(UserPath("profiles/0.xml"));
    EXPECT_NE(written.find("save-game-002.dat"), std::string::npos);
    EXPECT_TRUE(GameManager::SaveGameExists());
    EXPECT_TRUE(GameManager::LoadGameState());
    EXPECT_EQ(game.loaded_from, "user://profiles/saves/save-game-002.dat");
}

// The profile on disk may still name the old file. Deleting 001 before a profile naming 002 is
// written would leave that profile without its save, so both files must exist afterwards.
TEST_F(GameManagerTest, TheOldFileStaysWhileTheProfileNamingTheNewOneIsNotWritten) {
    FakeGame game("Stage");
    GameManager::RegisterGameImplementation(&game);
    GameManager::LoadGameImplementation("Stage");
    PutSave(1);
    profile_->SetValue("!TIMELINES", kTimelinePath, "savefile", "profiles/saves/save-game-001.dat");
    PlayingModLevel modLevel;  // profiles are not saved while a mod's level is played
    g_cindervale_game = &modLevel;
    GameManager::SaveGameState("checkpoint");
    ProfileSaver::WaitUntilIdle();
    EXPECT_TRUE(HostFileExists(UserPath("profiles/saves/save-game-002.dat")));
    EXPECT_TRUE(HostFileExists(UserPath("profiles/saves/save-game-001.dat")));
}

TEST_F(GameManagerTest, AllNumbersTakenIsReported) {
    FakeGame game("Stage");
    GameManager::RegisterGameImplementation(&game);
    GameManager::LoadGameImplementation("Stage");
    // The file number has three digits, so 999 is the last one tried. The profile must not name a
    // file that was not written.
    for (int n = 1; n <= 999; ++n) PutSave(n);
    LogMark();
    GameManager::SaveGameState("ev");
    EXPECT_TRUE(LogContains("Unable to save game to any file. Last tried: 'user://profiles/saves/save-game-999.dat'."));
    EXPECT_EQ(Timelined("savefile"), nullptr);
}

// The profile names 004 but no such file was made. The state counts as absent, and a deletion
// leaves the attribute as it was.
TEST_F(GameManagerTest, AMissingFileIsAConflictAndTheAttributeStays) {
    FakeGame game("Stage");
    GameManager::RegisterGameImplementation(&game);
    GameManager::LoadGameImplementation("Stage");
    profile_->SetValue("!TIMELINES", kTimelinePath, "savefile", "profiles/saves/save-game-004.dat");
    LogMark();
    EXPECT_FALSE(GameManager::SaveGameExists());
    EXPECT_TRUE(
        LogContains("Conflict: Profile claims save state game state exists, but the file doesn't. Ignoring "
                    "save state: 'user://profiles/saves/save-game-004.dat'"));
    GameManager::DeleteGameState();
    EXPECT_STREQ(Timelined("savefile"), "profiles/saves/save-game-004.dat");
}

TEST_F(GameManagerTest, ASaveFileOutsideTheSaveNamesIsRefusedAndNothingIsDeleted) {
    FakeGame game("Stage");
    game.has_state = false;  // every save ends in a deletion
    GameManager::RegisterGameImplementation(&game);
    GameManager::LoadGameImplementation("Stage");
    // Writes the index file, so that there is something a wrong deletion would remove.
    ProfileManager::SaveAllProfiles();
    ProfileSaver::WaitUntilIdle();
    ASSERT_TRUE(HostFileExists(UserPath("profiles/index.xml")));
    // In turn: a file outside the saves folder, a path that begins like a save and climbs out with
    // "..", a number without its padding, and number 000, which is below the first one used.
    const char* hostile[] = {"profiles/index.xml", "profiles/saves/save-game-001.dat/../../index.xml",
                             "profiles/saves/save-game-1.dat", "profiles/saves/save-game-000.dat"};
    for (const char* text : hostile) {
        profile_->SetValue("!TIMELINES", kTimelinePath, "savefile", text);
        LogMark();
        GameManager::DeleteGameState();
        EXPECT_TRUE(LogContains(std::string("GameManager: refusing save file '") + text + "'.")) << text;
        // Switched on for this question, so that a false cannot come from the game having no
        // state.
        game.has_state = true;
        EXPECT_FALSE(GameManager::SaveGameExists()) << text;
        game.has_state = false;
        EXPECT_TRUE(HostFileExists(UserPath("profiles/index.xml"))) << text;
    }
    // Deleting the profile's files leaves it alone too.
    profile_->SetValue("!TIMELINES", kTimelinePath, "savefile", "profiles/index.xml");
    ProfileManager::DeleteProfile(profile_);
    ProfileSaver::WaitUntilIdle();
    EXPECT_TRUE(HostFileExists(UserPath("profiles/index.xml")));
}

// The save ends without a state, so file 005 and its attribute go. The event is still recorded,
// and the profile on disk must contain it.
TEST_F(GameManagerTest, WithoutStateASaveDeletesTheOldOneAndSavesTheProfiles) {
    FakeGame game("Stage");
    game.has_state = false;
    GameManager::RegisterGameImplementation(&game);
    GameManager::LoadGameImplementation("Stage");
    PutSave(5);
    profile_->SetValue("!TIMELINES", kTimelinePath, "savefile", "profiles/saves/save-game-005.dat");
    GameManager::SaveGameState("end");
    ProfileSaver::WaitUntilIdle();
    EXPECT_FALSE(HostFileExists(UserPath("profiles/saves/save-game-005.dat")));
    EXPECT_EQ(Timelined("savefile"), nullptr);
    EXPECT_NE(fwtest::ReadHostFile(UserPath("profiles/0.xml")).find("end"), std::string::npos);
    EXPECT_TRUE(FrameworkScreens::TakeZeroTimeStep());  // saving ran on the main thread
}

// No file is involved: the attribute alone makes the state exist, and deleting the state removes
// it.
TEST_F(GameManagerTest, StateKeptInTheProfile) {
    FakeGame game("Stage");
    game.to_profile = true;
    GameManager::RegisterGameImplementation(&game);
    GameManager::LoadGameImplementation("Stage");
    GameManager::SaveGameState("ev");
    EXPECT_STREQ(Timelined("saved_to_profile"), "1");
    EXPECT_TRUE(GameManager::SaveGameExists());
    GameManager::DeleteGameState();
    EXPECT_EQ(Timelined("saved_to_profile"), nullptr);
}

TEST_F(GameManagerTest, LuaFunctions) {
    FakeGame stage("Stage");
    GameManager::RegisterGameImplementation(&stage);
    // Adds the functions to the Lua state that StartManagers created in SetUp.
    GameManager::RegisterLuaFunctions();
    lua_State* L = LuaManager::GetMainState();
    EXPECT_EQ(luatest::Eval(L, "GetActiveGame()"), "NULL");
    EXPECT_EQ(luatest::Eval(L, "GetNumberOfGames()"), "1");
    EXPECT_EQ(luatest::Eval(L, "GetGameNameByIndex(0)"), "Stage");
    // An index past the end gives NULL, and so does a negative one.
    EXPECT_EQ(luatest::Eval(L, "GetGameNameByIndex(1)"), "NULL");
    EXPECT_EQ(luatest::Eval(L, "GetGameNameByIndex(-1)"), "NULL");
    luatest::Eval(L, "SetActiveGame('Stage')");
    EXPECT_EQ(luatest::Eval(L, "GetActiveGame()"), "Stage");
    luatest::Eval(L, "InitGameLevel('yard')");
    ASSERT_EQ(stage.levels.size(), 1u);
    EXPECT_EQ(stage.levels[0], "yard");
    // The game is active and could save, but nothing has been saved in this timeline yet.
    EXPECT_EQ(luatest::Eval(L, "SaveGameExists()"), "false");
}

}  // namespace
