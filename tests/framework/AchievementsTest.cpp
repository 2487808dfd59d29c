// Achievements, the leaderboards manager and the analytics log as the game uses them: unlocks kept
// in the profile with one sound and one notification, the notification's timing and drawing, the
// platform's sign-in and confirmations, the analytics lines and their playlog, and the game's own
// wiring (InstallHooks and the program calls) reaching the managers.
#include <gtest/gtest.h>
#include <lua5.1/lua.hpp>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "../script/LuaTestSupport.h"
#include "EngineTestSupport.h"
#include "FrameworkTestSupport.h"
#include "core/EngineFlags.h"
#include "core/Events.h"
#include "core/PlatformServices.h"
#include "core/vq_api.h"
#include "data/DataManager.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "framework/AchievementManager.h"
#include "core/CsvRow.h"
#include "framework/Analyst.h"
#include "framework/AnalyticsBridge.h"
#include "framework/LeaderboardsManager.h"
#include "framework/Profile.h"
#include "framework/ProfileManager.h"
#include "framework/Program.h"
#include "graphics/GraphicsTypes.h"
#include "framework/ProgramCalls.h"
#include "script/LuaManager.h"
#include "ui/Screen.h"
#include "ui/ScreenManager.h"
#include "ui/UIGameHooks.h"

namespace {

// Serves both as the file's place under root_ and as the key for releasing the cached database, so
// the written file and the released entry have to share this one path.
const char kData[] = "achievements/achievements.xml";

// Node order matters: indexes 0 to 3 follow it, so BARE is 3 and 4 is the first index out of
// range. BARE has neither name nor icon, for the notification's fallbacks, and only SAVIOR has a
// desc_pre to read back.
const char kAchievements[] =
    "<?xml version=\"1.0\"?>\n<root><array id=\"ACHIEVEMENTS\">"
    "<node id=\"SAVIOR\" name=\"Shield\" desc_pre=\"Rescue them.\" icon=\"ui/gfx/achievements/savior.png\" />"
    "<node id=\"ACT_1\" name=\"First\" icon=\"ui/gfx/achievements/act_1.png\" />"
    "<node id=\"ACT_2\" name=\"Second\" icon=\"ui/gfx/achievements/act_2.png\" />"
    "<node id=\"BARE\" />"
    "</array></root>\n";

// The achievements service: every report as a line.
class RecordingAchievements : public AchievementImplementation {
public:
    const char* GetName() override { return "Recording"; }
    // Ids are kept in call order, one entry for each call, so a repeated report shows up as a
    // second entry. Null is turned into text first because a std::string can't be built from a
    // null pointer.
    int UnlockAchievement(int, const char* id) override {
        reports.push_back(id ? id : "(null)");
        return 1;
    }
    int SetAchievementProgress(int, const char*, float) override { return 0; }
    // With 0 here the platform offers no achievements display, which is what makes
    // AM_ShowAchievements fall back to the game's own screen.
    int CanShowAchievements() override { return 0; }
    int ShowAchievements(int) override { return 0; }
    // Grows for the whole case; a case that measures one event clears it first.
    std::vector<std::string> reports;
};

// The managers under test are static, so their state outlives a fixture object. SetUp and TearDown
// both reset them, and each case gets its own temporary data root.
class Achievements : public testing::Test {
protected:
    void SetUp() override {
        user_ = fwtest::StartFresh();
        // mkdtemp overwrites the six X's in place with the name it made, so this has to be a
        // writable array and not a pointer to a literal.
        char pattern[] = "/tmp/vq-achievements-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        VQFileSystem::Initialize(root_.c_str());
        VQ_FileSystem_AddSearchPath("res://", 0);
        // Uses the user folder from StartFresh, once the file system is rooted at root_. The
        // profile directory, the data file and the managers all build on these steps.
        fwtest::StartIn(user_);
        mkdir(fwtest::UserPath("profiles").c_str(), 0700);
        WriteData(kAchievements);
        AchievementManager::ResetForTests();
        LeaderboardsManager::ResetForTests();
        Analyst::Disable();
        VQI_ClearServiceImplementations();
        // The registered pointer is to a member of this fixture, so TearDown must clear it before
        // the fixture is destroyed.
        VQI_SetServiceImplementation(VQ_SERVICE_ACHIEVEMENTS, &service_);
        ScreenManagerData& m = ScreenManager::Data();
        // Zero offsets, scale 1 and 1280 x 720 let the drawing cases expect plain pixel numbers.
        // The null font keeps notifications from being drawn until a case sets one.
        m.ui_offset[0] = m.ui_offset[1] = 0;
        m.ui_width = 1280;
        m.ui_height = 720;
        m.min_scale = 1;
        m.default_font = nullptr;
    }
    void TearDown() override {
        // The managers and the service let go first, while the file system still runs; the
        // directory under root_ is deleted last, after the file system has shut down.
        AchievementManager::ResetForTests();
        Analyst::Disable();
        VQI_ClearServiceImplementations();
        DataManager::ReleaseDatabaseByPath(kData);
        // The screen manager these cases set up and pushed onto goes with them: a later case's
        // Init would otherwise meet their screens and sizes.
        ScreenManager::Shutdown();
        fwtest::Finish();
        VQFileSystem::Shutdown();
        // The error_code overload doesn't throw, so a directory that can't be removed doesn't fail
        // the case.
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    // May be called again within a case. Releasing the database after the write makes the next
    // Initialize read the new text and not a copy loaded earlier.
    void WriteData(const std::string& text) {
        std::filesystem::create_directories(root_ + "/achievements");
        fwtest::WriteHostFile(root_ + "/" + kData, text);
        DataManager::ReleaseDatabaseByPath(kData);
    }
    // Managers with the features; the achievements started when asked.
    void Start(const std::string& features, bool achievements = true) {
        // Saving on the calling thread is forced for every case, because several read a profile
        // file back right after the call that should have written it.
        fwtest::StartManagers(("NO_MULTITHREADED_SAVING," + features).c_str());
        Record();
        // An ASSERT in a helper returns from the helper only, so a failed Initialize is reported
        // but the case that called Start runs on.
        if (achievements) {
            ASSERT_TRUE(AchievementManager::Initialize());
        }
    }
    // Null once ProfileManager::ResetForTests has run and until profiles are loaded again.
    Profile* Active() { return ProfileManager::GetActiveProfile(); }
    // A playlog that doesn't exist reads as an empty string, so comparing with "" also covers the
    // case where no file was made.
    std::string Playlog(int slot) {
        std::string path = fwtest::UserPath("logs/playlog-" + std::to_string(slot) + ".csv");
        return fwtest::HostFileExists(path) ? fwtest::ReadHostFile(path) : "";
    }
    void Lua(const std::string& code) {
        lua_State* L = LuaManager::GetMainState();
        ASSERT_NE(L, nullptr);
        // On an error the message lies on top of the Lua stack; it is read for the report and then
        // popped, so the main state stays balanced for the next call.
        if (luaL_dostring(L, code.c_str()) != 0) {
            ADD_FAILURE() << code << ": " << lua_tostring(L, -1);
            lua_pop(L, 1);
        }
    }
    // A fresh recording of the graphics and audio calls; the framework's answers stay.
    void Record() {
        // InstallFakeEngine replaces the engine's function table entries, so the framework's three
        // are saved before it and put back after. Without that, extension answers, such as those
        // given through fwtest::SetExtension, would no longer reach the managers.
        auto extension = vq->CallExtension;
        auto keys = vq->GetKeyState;
        auto time = vq->GetTime;
        fake_ = &luatest::InstallFakeEngine();
        vq->CallExtension = extension;
        vq->GetKeyState = keys;
        vq->GetTime = time;
    }
    // rfind with start 0 can match only at the beginning, which makes it a prefix test:
    // "PlaySound" counts the call whatever its arguments.
    int Calls(const std::string& prefix) {
        const std::vector<std::string>& recorded = Fake().calls;
        return (int)std::count_if(recorded.begin(), recorded.end(),
                                  [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
    }
    // Valid only after Start, which sets fake_ through Record.
    luatest::FakeEngine& Fake() { return *fake_; }
    // Hands the event straight to AchievementManager, past the program's dispatch. The two event
    // types carry their flag in different places: the login in small.b[0], the confirmation in
    // data.b[8]. OnEvent is expected to return true even when the event changes nothing.
    void Event(int type, const char* text, uint8_t flag) {
        vq_event_t event;
        VQ_InitEvent(&event, type);
        if (type == VQ_EVENT_PLAYER_LOGIN) event.small.b[0] = flag;
        VQ_EventSetPointer(&event, 8, text);
        if (type == VQ_EVENT_OWNED_TEXT_18) event.data.b[8] = flag;
        EXPECT_TRUE(AchievementManager::OnEvent(&event));
    }

    // user_ is the folder from StartFresh, holding profiles and logs; root_ holds the game data
    // and is removed in TearDown.
    std::string user_, root_;
    RecordingAchievements service_;
    luatest::FakeEngine* fake_ = nullptr;
};

// ---- Analyst --------------------------------------------------------------------------------------

TEST_F(Achievements, AnalystLinesFromScriptsAndTheBridge) {
    Start("ANALYST,ANALYST_LOCAL_STORE", false);
    Analyst::RegisterScriptFunctions();
    Analyst::Enable();
    luatest::LogMark();
    // key2 has no value to go with it, so the row ends after val1 and the log line counts one
    // value.
    Lua("Analyst_LogEventWithKeysAndValues('E', 'key1', 'val1', 'key2')");
    Lua("Analyst_LogEventWithKeysAndValues('E', 'key1', 5)");
    Lua("Analyst_LogEventLevelTime('intro', 42)");
    Lua("Analyst_LogEvent('START')");
    // C++ passes \\n on as Lua's newline escape, so the value holds a comma, quotes and a real
    // line break. In the row the field is quoted, its quotes are doubled and the break becomes a
    // space.
    Lua("Analyst_LogEventWithKeyValue('E', 'k', 'x,\"y\"\\nz')");
    // Calls of any types record at most a line each and never fail.
    Lua("Analyst_LogEvent(nil) Analyst_LogEvent({}) Analyst_LogEventLevelTime() "
        "Analyst_LogEventWithKeysAndValues(print, 1, {}) Analyst_LogEventWithKeyValue()");
    // The first two parts are joined with an underscore as the event name and the third becomes
    // the value: GAME:Rating:5 gives GAME_Rating,value,5. Of the next four, an empty third part, a
    // missing one and a value of 1023 characters give no row, and a fourth part is dropped.
    AnalyticsBridge::LogEvent("GAME:Rating:5", 0);
    AnalyticsBridge::LogEvent("a:b:", 0);
    AnalyticsBridge::LogEvent("a:b", 0);
    AnalyticsBridge::LogEvent("EVENT:shown:x:extra", 0);
    AnalyticsBridge::LogEvent("A:B:" + std::string(1023, 'v'), 0);
    // Three of the script calls log E with one value: the one with the odd key, the one with the
    // number and the one with the quoted text.
    EXPECT_EQ(luatest::LogCount("LogEvent ('E') with 1 values."), 3);
    EXPECT_EQ(luatest::LogCount("LogEvent ('START') with 0 values."), 1);
    EXPECT_EQ(Playlog(0),
              "E,key1,val1\n"
              "E,key1,5\n"
              "LEVELTIME,level,intro,time,42\n"
              "START\n"
              "E,k,\"x,\"\"y\"\" z\"\n"
              "LEVELTIME,level,,time,0\n"  // no arguments: an empty level and time 0
              "GAME_Rating,value,5\n"
              "EVENT_shown,value,x\n");

    // A megabyte of text is still one row.
    std::string big(1 << 20, 'm');
    // A line break inside the value would split the row if it were written as it is. The eight
    // rows above plus this one must make exactly nine.
    big[500] = '\n';
    Analyst::LogEventWithKeyValue("BIG", "k", big.c_str());
    std::string log = Playlog(0);
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 9);

    // Another slot writes its own playlog.
    Profile* second = ProfileManager::CreateProfileAtIndex(2);
    ASSERT_NE(second, nullptr);
    // The playlog's number is the active profile's slot, so changing the profile is enough to move
    // to another file.
    ProfileManager::SetActiveProfile(second);
    Analyst::LogEvent("SLOT");
    EXPECT_EQ(Playlog(2), "SLOT\n");
}

// A mod's megabyte events: every line within its bound with all its fields, the playlog moved to
// its one older file past its own bound, and the texts charged to the calling script.
TEST_F(Achievements, AnalystLinesAndThePlaylogAreBounded) {
    Start("ANALYST,ANALYST_LOCAL_STORE", false);
    Analyst::RegisterScriptFunctions();
    Analyst::Enable();
    std::string big(1 << 20, 'm');
    // The comma and the quote force CSV quoting, and the last two bytes are one UTF-8 character at
    // offsets 1000 and 1001.
    big[10] = ',', big[20] = '"', big[1000] = '\xc3', big[1001] = '\xa9';
    for (int i = 0; i < 50; ++i) Analyst::LogEventWithKeyValue("BIG", "k", big.c_str());
    std::string log = Playlog(0);
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 50);
    // Walks the rows by their line ends; the bound is checked on the text without its newline.
    for (size_t at = 0, end; (end = log.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string line = log.substr(at, end - at);
        EXPECT_LE(line.size(), Analyst::kEventTextLimit);
        std::vector<std::string> fields;
        ASSERT_TRUE(VQ_CsvSplitRow(line.c_str(), &fields)) << line.substr(0, 40);
        ASSERT_EQ(fields.size(), 3u);
        EXPECT_EQ(fields[0], "BIG");
        EXPECT_EQ(fields[1], "k");
        // After unquoting, the value must be an exact start of the original. A cut made through
        // the escaped text could split a doubled quote or lose the closing one, and the row would
        // no longer parse.
        EXPECT_EQ(fields[2], big.substr(0, fields[2].size()));
        // The lower bound keeps the limit honest: a value cut to almost nothing would pass the
        // other checks.
        EXPECT_GT(fields[2].size(), 900u);
    }

    // A megabyte name is cut to what the platform's hand-off takes, and the row is one it takes.
    luatest::LogMark();
    Analyst::LogEvent(big.c_str());
    EXPECT_EQ(luatest::LogCount("not valid"), 0);
    log = Playlog(0);
    // The log ends with a newline at size - 1, so the search starts at size - 2 to find the one
    // before it; the last row begins just after that.
    const std::string last = log.substr(log.rfind('\n', log.size() - 2) + 1);
    std::vector<std::string> named;
    ASSERT_TRUE(VQ_CsvSplitRow(last.substr(0, last.size() - 1).c_str(), &named));
    ASSERT_EQ(named.size(), 1u);
    EXPECT_LE(named[0].size(), Analyst::kNameLimit);

    // Past its bound the playlog starts anew beside its one older file.
    Analyst::SetPlaylogLimit(100000);
    const std::string kilobyte(1000, 'k');
    // 250 names of 1000 characters carry far more than 100000 bytes, so the file has to move on
    // the way. The older file must end between 99000 and 100000 bytes: filled to within about one
    // row, never over.
    for (int i = 0; i < 250; ++i) Analyst::LogEvent(kilobyte.c_str());
    // Set back before the next ASSERT, which could leave the case early with the small limit still
    // in force.
    Analyst::SetPlaylogLimit(0);
    const std::string older = fwtest::UserPath("logs/playlog-0.old.csv");
    ASSERT_TRUE(fwtest::HostFileExists(older));
    EXPECT_LE(fwtest::ReadHostFile(older).size(), 100000u);
    EXPECT_GT(fwtest::ReadHostFile(older).size(), 99000u);
    EXPECT_LE(Playlog(0).size(), 100000u);
    EXPECT_GT(Playlog(0).size(), 0u);

    // The calling script pays for the texts it hands over: a few instructions around each event
    // meet the budget long before a thousand 64 KB events are written.
    std::remove(fwtest::UserPath("logs/playlog-0.csv").c_str());
    // The loop's own instructions, a few for each of 1000 passes, come nowhere near 1000000.
    // Stopping below 500 rows therefore shows that the length of the text is charged too, while at
    // least one row shows that the budget lets ordinary events through.
    LuaManager::SetStateLimits(64u << 20, 1000000);
    lua_State* L = LuaManager::NewState();
    LuaManager::ExecLuaString(L, "local s = string.rep('x', 65536) for i = 1, 1000 do Analyst_LogEvent(s) end");
    log = Playlog(0);
    EXPECT_GT(std::count(log.begin(), log.end(), '\n'), 0);
    EXPECT_LT(std::count(log.begin(), log.end(), '\n'), 500);
    // This state is separate from the main one and belongs to the case, which has to close it.
    LuaManager::CloseState(L);
}

TEST_F(Achievements, AnalystRecordsNothingWhenOffOrUnderAutomaticTests) {
    // The first set lacks ANALYST and is never enabled; the second is enabled, but under
    // AUTO_TESTING_MODE.
    for (const char* features : {"ANALYST_LOCAL_STORE", "ANALYST,ANALYST_LOCAL_STORE,AUTO_TESTING_MODE"}) {
        SCOPED_TRACE(features);
        Start(features, false);
        // The comma in the search text matters: ANALYST_LOCAL_STORE alone has an underscore there
        // and doesn't match.
        if (strstr(features, "ANALYST,")) Analyst::Enable();
        luatest::LogMark();
        Analyst::LogEvent("E");
        AnalyticsBridge::LogEvent("GAME:Rating:5", 0);
        EXPECT_EQ(luatest::LogCount("LogEvent ("), 0);
        EXPECT_EQ(Playlog(0), "");
        Analyst::Disable();
    }
}

TEST_F(Achievements, LeaderboardsManagerStartsOnce) {
    Start("LEADERBOARDS", false);
    luatest::LogMark();
    EXPECT_TRUE(LeaderboardsManager::Initialize());
    // A repeated call still answers true but does no second start, as the single log line shows.
    EXPECT_TRUE(LeaderboardsManager::Initialize());
    EXPECT_EQ(luatest::LogCount("LeaderboardsManager Initializing."), 1);
    EXPECT_EQ(LeaderboardsManager::GetTag(), "id");
    // The tag is read during a real start, so the manager has to be reset before the product value
    // can replace the default "id".
    LeaderboardsManager::ResetForTests();
    fwtest::SetExtension("GetProductValue", "gamecenter_tag", "board_id");
    EXPECT_TRUE(LeaderboardsManager::Initialize());
    EXPECT_EQ(LeaderboardsManager::GetTag(), "board_id");
}

// ---- Achievements -------------------------------------------------------------------------------

TEST_F(Achievements, AnUnlockCountsOnceAndIsKeptInTheProfile) {
    Start("ANALYST,ANALYST_LOCAL_STORE");
    Analyst::Enable();
    Active()->SetTimePlayed(3000000000LL);  // past 2^31 ms: 35 days of play
    AchievementManager::UnlockAchievement("SAVIOR");
    // The repeat must add nothing: the sound, notification, report and playlog row below are all
    // expected once.
    AchievementManager::UnlockAchievement("SAVIOR");
    EXPECT_TRUE(AchievementManager::IsAchievementUnlocked("SAVIOR"));
    EXPECT_FALSE(AchievementManager::IsAchievementUnlocked("ACT_1"));
    EXPECT_EQ(Calls("PlaySound"), 1);
    EXPECT_EQ(AchievementManager::GetNotificationCount(), 1);
    EXPECT_STREQ(Active()->GetValue("ACHIEVEMENTS", "SAVIOR", "tag"), "1");
    // Stays "0" until the platform confirms the unlock; the sign-in resend goes by this value.
    EXPECT_STREQ(Active()->GetValue("ACHIEVEMENTS", "SAVIOR", "game_center_ack"), "0");
    EXPECT_STREQ(Active()->GetValue("ACHIEVEMENTS", "SAVIOR", "time_unlocked"), "3000000000");
    EXPECT_EQ(service_.reports, std::vector<std::string>({"SAVIOR"}));
    EXPECT_EQ(Playlog(0), "ACHIEVEMENT,id,SAVIOR\n");

    // The profile keeps it across a save and a load.
    ProfileManager::SaveAllProfiles();
    // Drops the profiles from memory, so what is checked after the load can only have come from
    // disk.
    ProfileManager::ResetForTests();
    ProfileManager::LoadAllProfiles();
    ASSERT_NE(Active(), nullptr);
    EXPECT_TRUE(AchievementManager::IsAchievementUnlocked("SAVIOR"));
    EXPECT_STREQ(Active()->GetValue("ACHIEVEMENTS", "SAVIOR", "time_unlocked"), "3000000000");
}

// An unlock is on disk at once, not only when a screen next saves: a crash after it keeps it. So
// are the rewards a screen asks to keep (ProfileManager::RequestSave), at the next frame.
TEST_F(Achievements, AnUnlockIsSavedAtOnceAndARequestedSaveAtTheNextFrame) {
    Start("");
    // Saves first so that the file exists without SAVIOR; finding the id in it afterwards is then
    // due to the unlock alone.
    ProfileManager::SaveAllProfiles();
    const std::string file = fwtest::UserPath("profiles/0.xml");
    ASSERT_TRUE(fwtest::HostFileExists(file));
    AchievementManager::UnlockAchievement("SAVIOR");
    EXPECT_NE(fwtest::ReadHostFile(file).find("SAVIOR"), std::string::npos);
    Active()->SetValue("REWARDS", "credits", "value", "700");
    ProfileManager::RequestSave();
    // One frame's records go together.
    EXPECT_EQ(fwtest::ReadHostFile(file).find("REWARDS"), std::string::npos);
    // This per-frame call carries out the requested save; until it runs, REWARDS is only in
    // memory.
    ProfileManager::CheckReadyToLogIn(1.0f / 60.0f);
    EXPECT_NE(fwtest::ReadHostFile(file).find("REWARDS"), std::string::npos);
}

TEST_F(Achievements, UnknownIdsAndMissingProfilesChangeNothing) {
    Start("");
    VQI_SetDeveloperMode(true);
    luatest::LogMark();
    AchievementManager::UnlockAchievement("NOPE");
    AchievementManager::UnlockAchievement(nullptr);
    Lua("AM_UnlockAchievement() AM_UnlockAchievement({}) AM_UnlockAchievement(print) "
        "x = AM_IsAchievementUnlocked(nil)");
    EXPECT_EQ(luatest::LogCount("Unknown Achievement id 'NOPE'"), 1);
    // One from the null pointer and three from the script calls with no argument, a table and a
    // function, all of which arrive as an empty id. Asking whether nil is unlocked adds no
    // message.
    EXPECT_EQ(luatest::LogCount("Unknown Achievement id ''"), 4);
    EXPECT_EQ(Active()->GetNodeCount("ACHIEVEMENTS"), 0);
    EXPECT_TRUE(service_.reports.empty());
    EXPECT_EQ(luatest::Eval(LuaManager::GetMainState(), "x"), "false");
    VQI_SetDeveloperMode(false);
    EXPECT_EQ(AchievementManager::GetAchievementIdByIndex(-1), nullptr);
    EXPECT_EQ(AchievementManager::GetAchievementIdByIndex(4), nullptr);
    EXPECT_STREQ(AchievementManager::GetAchievementIdByIndex(3), "BARE");
    EXPECT_STREQ(AchievementManager::GetAchievementValue("SAVIOR", "desc_pre"), "Rescue them.");
    // From here on there is no active profile: unlocks, confirmations and sign-ins must neither
    // crash nor report anything to the service.
    ProfileManager::ResetForTests();
    ASSERT_EQ(Active(), nullptr);
    AchievementManager::UnlockAchievement("SAVIOR");
    EXPECT_FALSE(AchievementManager::IsAchievementUnlocked("SAVIOR"));
    Event(VQ_EVENT_OWNED_TEXT_18, "SAVIOR", 1);
    Event(VQ_EVENT_PLAYER_LOGIN, "P1", 1);
    EXPECT_TRUE(service_.reports.empty());
}

TEST_F(Achievements, BadDataFilesLeaveAchievementsOff) {
    // The empty text stands for no file at all, the second is well formed but has no ACHIEVEMENTS
    // array, and the third breaks off inside a tag.
    for (const char* text : {"", "<?xml version=\"1.0\"?>\n<root><array id=\"OTHER\" /></root>", "<root><arr"}) {
        SCOPED_TRACE(text);
        AchievementManager::ResetForTests();
        if (*text)
            WriteData(text);
        else
            std::filesystem::remove(root_ + "/" + kData), DataManager::ReleaseDatabaseByPath(kData);
        Start("", false);
        EXPECT_FALSE(AchievementManager::Initialize());
        // With the data refused, the other calls must still be harmless: no unlock is recorded and
        // no notification is queued.
        AchievementManager::UnlockAchievement("SAVIOR");
        EXPECT_FALSE(AchievementManager::IsAchievementUnlocked("SAVIOR"));
        EXPECT_EQ(AchievementManager::GetNotificationCount(), 0);
    }
}

TEST_F(Achievements, NotificationsTakeTurnsAndTimeOut) {
    Start("");
    AchievementManager::UnlockAchievement("SAVIOR");
    AchievementManager::UnlockAchievement("ACT_1");
    AchievementManager::UnlockAchievement("ACT_2");
    ASSERT_EQ(AchievementManager::GetNotificationCount(), 3);
    EXPECT_EQ(AchievementManager::GetNotification(0)->text, "Shield");
    // A notification goes only when its time is greater than 2.75 s, so exactly 2.75 keeps it and
    // the next 0.01 removes it. Only the front one ages.
    AchievementManager::Update(2.75f);  // not yet past
    EXPECT_EQ(AchievementManager::GetNotificationCount(), 3);
    EXPECT_EQ(AchievementManager::GetNotification(1)->time, 0.0f);  // the others wait unaged
    AchievementManager::Update(0.01f);
    ASSERT_EQ(AchievementManager::GetNotificationCount(), 2);
    EXPECT_EQ(AchievementManager::GetNotification(0)->text, "First");
    // However long the step, one Update removes no more than the front notification; "Second" is
    // still there after 3 seconds.
    AchievementManager::Update(3.0f);  // one step past the end: gone without another draw
    ASSERT_EQ(AchievementManager::GetNotificationCount(), 1);
    EXPECT_EQ(AchievementManager::GetNotification(0)->text, "Second");
    AchievementManager::Update(2.8f);
    EXPECT_EQ(AchievementManager::GetNotificationCount(), 0);

    // A node without name or icon: the reserved bitmap and an empty text.
    AchievementManager::UnlockAchievement("BARE");
    ASSERT_EQ(AchievementManager::GetNotificationCount(), 1);
    EXPECT_EQ(AchievementManager::GetNotification(0)->text, "");
    ASSERT_NE(AchievementManager::GetNotification(0)->icon, nullptr);
    EXPECT_STREQ(AchievementManager::GetNotification(0)->icon->name, "!NONE");

    // Hidden notifications: the unlock counts, nothing is queued.
    AchievementManager::ResetForTests();
    Start("HIDE_ACHIEVEMENT_NOTIFICATIONS");
    AchievementManager::UnlockAchievement("ACT_2");
    EXPECT_EQ(AchievementManager::GetNotificationCount(), 0);
}

TEST_F(Achievements, TheNotificationFadesSlidesAndPops) {
    // The last two rows fit an ending of 0.7 s from 2.15. At 2.8 the first result is (2.85 - 2.8)
    // / 0.7 = 0.0714, linear, while the second follows a smoothstep: at 0.929 of the way, 3x² -
    // 2x³ gives 0.985. Swapping one curve for the other would fail here but not at the halfway
    // rows.
    const struct {
        float t, a, u;
    } phases[] = {{0, 0, -1}, {0.175f, 0.5f, -0.5f}, {1, 1, 0}, {2.5f, 0.5f, 0.5f}, {2.8f, 0.0714f, 0.985f}};
    for (const auto& p : phases) {
        float a = 0, u = 0;
        AchievementNotification::Phase(p.t, &a, &u);
        EXPECT_NEAR(a, p.a, 0.001f) << p.t;
        EXPECT_NEAR(u, p.u, 0.001f) << p.t;
    }
    // The second argument is the resting scale: at 0.2 s it comes back unchanged, and at 0.683 s
    // the pop puts it 0.2 higher.
    EXPECT_NEAR(AchievementNotification::IconScale(0.683f, 1.5f), 1.7f, 0.001f);
    EXPECT_NEAR(AchievementNotification::IconScale(0.2f, 1.5f), 1.5f, 0.001f);
}

TEST_F(Achievements, TheNotificationIsDrawnAcrossTheScreen) {
    Start("");
    AchievementManager::UnlockAchievement("SAVIOR");
    AchievementManager::Draw();
    EXPECT_EQ(Calls("DrawRect"), 0);  // no font: nothing drawn
    // Drawing is skipped for a null font, so a non-null pointer is what's needed here; the text
    // call goes to the recording.
    ScreenManager::Data().default_font = (vq_font_t*)vq->graphics;
    // At 1 s the phase is 1 and 0, between the way in and the way out, so the expected positions
    // hold no slide.
    AchievementManager::Update(1.0f);
    // With a height of 720 the centre lies at 648; the band is 8 x 0.8 = 6.4 high, so its top is
    // 648 - 3.2 = 644.8.
    AchievementManager::Draw();
    // The band: the full width, centred at 0.9 H, the icon's height x 0.8 high (icons are 8 px here).
    EXPECT_EQ(Fake().Last("DrawRect"), "DrawRect 0 644.8 1280 6.4");
    EXPECT_EQ(Fake().Last("DrawText"), "DrawText Shield");
    EXPECT_TRUE(Fake().Called("DrawBitmapRS ui/gfx/achievements/savior.png"));
}

TEST_F(Achievements, SignInResendsUnconfirmedOnesAndConfirmationsMarkThem) {
    Start("");
    AchievementManager::UnlockAchievement("SAVIOR");
    AchievementManager::UnlockAchievement("ACT_1");
    Event(VQ_EVENT_OWNED_TEXT_18, "ACT_1", 1);
    EXPECT_STREQ(Active()->GetValue("ACHIEVEMENTS", "ACT_1", "game_center_ack"), "1");
    Event(VQ_EVENT_OWNED_TEXT_18, "GONE", 1);  // unknown: a node under that id
    EXPECT_STREQ(Active()->GetValue("ACHIEVEMENTS", "GONE", "tag"), "1");
    Event(VQ_EVENT_OWNED_TEXT_18, "ACT_2", 0);  // not confirmed: nothing
    EXPECT_FALSE(AchievementManager::IsAchievementUnlocked("ACT_2"));
    service_.reports.clear();
    // ACT_1 has been confirmed and SAVIOR hasn't, so the sign-in sends SAVIOR alone, after the
    // list was cleared of the unlocks' own reports.
    Event(VQ_EVENT_PLAYER_LOGIN, "P1", 1);
    EXPECT_STREQ(Active()->GetValue("GAME_CENTER", "profile", "uid"), "P1");
    EXPECT_EQ(service_.reports, std::vector<std::string>({"SAVIOR"}));
    Event(VQ_EVENT_PLAYER_LOGIN, nullptr, 0);  // signed out: nothing
    EXPECT_EQ(service_.reports.size(), 1u);

    AchievementManager::ResetForTests();
    Start("NO_ACHIEVEMENT_SYNCING_ON_AUTHENTICATION");
    service_.reports.clear();
    // The feature stops only the resend; the player's id is still stored in the profile.
    Event(VQ_EVENT_PLAYER_LOGIN, "P2", 1);
    EXPECT_TRUE(service_.reports.empty());
    EXPECT_STREQ(Active()->GetValue("GAME_CENTER", "profile", "uid"), "P2");
}

TEST_F(Achievements, ShowingWithoutThePlatformPushesTheScreenOnce) {
    Start("");
    luatest::LogMark();
    // No screen has that name yet, so the call logs a message and pushes nothing.
    Lua("AM_ShowAchievements()");
    EXPECT_EQ(luatest::LogCount("no \"Achievements\" screen is registered"), 1);
    Screen* screen = new Screen();
    screen->SetName("Achievements");
    // The second call finds the screen already on the stack and leaves it at one entry.
    Lua("AM_ShowAchievements() AM_ShowAchievements()");
    EXPECT_TRUE(ScreenManager::IsScreenPtrInStack(screen));
    EXPECT_EQ(ScreenManager::Data().stack.Count(), 1);  // pushed once
    // The stack holds a plain pointer to the screen, so it has to be emptied before the screen is
    // deleted.
    ScreenManager::PopAllScreens();
    delete screen;
    EXPECT_EQ(luatest::LogCount("no \"Achievements\" screen is registered"), 1);
}

// The game's own wiring: the program calls start the managers, InstallHooks gives the screens the
// notification's step and drawing, and the program's events reach the achievements; none of them
// says that it waits.
TEST_F(Achievements, TheGamesWiringReachesTheManagers) {
    Start("ACHIEVEMENTS,LEADERBOARDS,ANALYST,ANALYST_LOCAL_STORE", false);
    ProgramCalls::SetRecording(nullptr, nullptr);
    // Cleared first, so that any hooks working below must have been installed by
    // GetProgramDescription.
    VQI_SetUIGameHooks(nullptr);
    GetProgramDescription();  // InstallHooks
    luatest::LogMark();
    ProgramCalls::AchievementManagerInitialize();
    ProgramCalls::LeaderboardsManagerInitialize();
    ProgramCalls::AnalystRegisterScriptFunctions();
    ProgramCalls::AnalystEnable();
    EXPECT_TRUE(AchievementManager::IsInitialized());
    EXPECT_TRUE(LeaderboardsManager::IsInitialized());
    EXPECT_TRUE(Analyst::IsEnabled());
    Lua("AM_UnlockAchievement('SAVIOR')");
    EXPECT_TRUE(AchievementManager::IsAchievementUnlocked("SAVIOR"));
    EXPECT_EQ(Playlog(0), "ACHIEVEMENT,id,SAVIOR\n");
    ASSERT_EQ(AchievementManager::GetNotificationCount(), 1);
    // Three seconds is past the 2.75 limit, so the notification goes in this one step and the draw
    // after it meets an empty queue.
    VQI_UIAchievementsUpdate(3.0f);
    VQI_UIAchievementsDraw();
    EXPECT_EQ(AchievementManager::GetNotificationCount(), 0);
    // Built by hand because the Event helper calls AchievementManager directly, while this has to
    // arrive through ProgramOnEvent.
    vq_event_t event;
    VQ_InitEvent(&event, VQ_EVENT_OWNED_TEXT_18);
    VQ_EventSetPointer(&event, 8, "SAVIOR");
    event.data.b[8] = 1;
    ProgramOnEvent(&event);
    EXPECT_STREQ(Active()->GetValue("ACHIEVEMENTS", "SAVIOR", "game_center_ack"), "1");
    ProgramCalls::AnalystDisable();
    EXPECT_FALSE(Analyst::IsEnabled());
    EXPECT_FALSE(luatest::LogContains("waits for its subsystem"));
    EXPECT_FALSE(luatest::LogContains("has no game service yet"));
    // The program's state and the screen hooks are shared by the whole test process, so they are
    // undone here for the cases that follow.
    ResetProgramForTests();
    VQI_SetUIGameHooks(nullptr);
}

}  // namespace
