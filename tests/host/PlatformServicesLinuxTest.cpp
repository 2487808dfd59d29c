// The host's platform services on local files: the registry's choices, local notifications on a
// fake clock, the game service's sign-in, identifiers and reports, the achievements service and
// the leaderboards with their optional local copy.
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "EngineTestSupport.h"
#include "ServicesTestSupport.h"
#include "core/EngineFlags.h"
#include "core/Events.h"
#include "core/Log.h"
#include "core/PlatformServices.h"
#include "core/ProgramDescription.h"
#include "core/runtime/ExtensionCalls.h"
#include "core/runtime/ExtensionModule.h"
#include "core/runtime/ServiceTable.h"
#include "data/EngineDataManager.h"
#include "filesystem/FileSystemService.h"
#include "ios/ExtensionModuleLinux.h"
#include "ios/GameService.h"
#include "ios/PlatformServicesLinux.h"
#include "platform/HostPlatform.h"

namespace {

// Seconds handed to the notification code in place of real time. SetUp puts it back to 1000, so a
// delay of 5 is expected as fire time 1005, and a test moves time by assigning it.
int64_t g_now = 1000;
int64_t FakeClock() { return g_now; }
int g_alerts = 0;
std::vector<std::string> g_alert_texts;
// Takes the place of the native alert: it counts the call, keeps the text and returns at once, so
// a view opened by a test waits for nobody. A null text is kept as an empty string, so the list
// and the counter stay equally long.
int CountAlert(int, int, const char* text) {
    g_alerts++;
    g_alert_texts.push_back(text ? text : "");
    return 4;
}
const char* g_parameter = nullptr;  // the program parameter "game_center_id"
// Answers one parameter name and gives null for the rest, so a test sets the identifier prefix
// through g_parameter alone.
const char* Parameter(const char* name) { return strcmp(name, "game_center_id") == 0 ? g_parameter : nullptr; }

class PlatformServices : public UserFolderTest {
protected:
    void SetUp() override {
        UserFolderTest::SetUp();
        VQI_InitServiceTable(nullptr);
        // Saved only after VQI_InitServiceTable has set up the table, then replaced. TearDown must
        // put the pointer back, since the table outlives this test.
        saved_parameter_ = vq->GetProgramParameter;
        vq->GetProgramParameter = Parameter;
        g_parameter = nullptr;
        // Features and developer mode left by an earlier test would change which services the
        // registry picks, so all three texts are cleared here and again in TearDown.
        for (int which = 0; which < 3; which++) VQI_SetFeatureText(which, nullptr);
        VQI_SetDeveloperMode(false);
        HP_SetUnattended(1);
        memset(&program_, 0, sizeof program_);
        strcpy(program_.id, "kvorn");
        previous_ = VQI_GetCurrentProgram();
        VQI_SetCurrentProgram(&program_);
        VQI_ResetGameService();
        VQI_SetNativeAlertHandler(CountAlert);
        g_alerts = 0;
        g_alert_texts.clear();
        g_now = 1000;
    }
    void TearDown() override {
        VQI_ShutdownServiceImplementations();
        VQI_ShutdownExtensionModules();
        VQI_SetPlatformExtensionModuleFactory(nullptr);
        VQI_SetNativeAlertHandler(nullptr);
        VQI_ResetGameService();
        for (int which = 0; which < 3; which++) VQI_SetFeatureText(which, nullptr);
        vq->GetProgramParameter = saved_parameter_;
        // program_ is a member of the fixture; the earlier program has to be current again before
        // the fixture is destroyed, or the engine would keep a dangling pointer.
        VQI_SetCurrentProgram(previous_);
        HP_SetUnattended(0);
        UserFolderTest::TearDown();
    }

    // The registry with the host's module under these features.
    void StartRegistry(const char* features) {
        // The features and the factory have to be in place before VQI_InitializeExtensions, which
        // reads them to choose modules and implementations.
        VQI_SetFeatureText(VQ_FEATURES_VARIANT, features);
        VQI_SetPlatformExtensionModuleFactory(VQI_CreateLinuxExtensionModule);
        VQI_InitializeExtensions();
    }
    // The cast rests on the name alone: only the host's module may call itself "Linux". Before
    // StartRegistry has run there is no such module and the result is null.
    ExtensionModuleLinux* LinuxModule() {
        for (int i = 0; i < VQI_GetExtensionModuleCount(); i++) {
            ExtensionModule* module = VQI_GetExtensionModule(i);
            if (strcmp(module->GetName(), "Linux") == 0) return static_cast<ExtensionModuleLinux*>(module);
        }
        return nullptr;
    }
    void WritePlayer(const std::string& text) {
        WriteHostFile(UserPath("game-service/player.txt"), std::vector<unsigned char>(text.begin(), text.end()));
    }
    std::string Reports() {
        std::vector<unsigned char> bytes = ReadHostFile(UserPath("game-service/reports.tsv"));
        return std::string(bytes.begin(), bytes.end());
    }
    // Waits until the reports file holds n lines (report threads run on their own).
    std::string WaitForReports(int n) {
        // Polls for at most 500 x 10 ms, about 5 seconds. After that it returns whatever the file
        // holds, so the caller's check fails and shows the text instead of hanging.
        for (int i = 0; i < 500; i++) {
            std::string text = Reports();
            if ((int)std::count(text.begin(), text.end(), '\n') >= n) return text;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return Reports();
    }
    // Waits for the sign-in thread's event 17.
    std::vector<SeenEvent> WaitForLogin() {
        // Returns the first batch that is not empty and thereby takes those events from the queue,
        // so a later DeliverEvents sees only what the test itself caused. An empty result means
        // that nothing came within about 5 seconds.
        for (int i = 0; i < 500; i++) {
            std::vector<SeenEvent> events = DeliverEvents();
            if (!events.empty()) return events;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return {};
    }

    vq_program_t program_;
    vq_program_t* previous_ = nullptr;
    const char* (*saved_parameter_)(const char*) = nullptr;
};

// ---- The registry -------------------------------------------------------------------------------

TEST_F(PlatformServices, RegistryChoosesTheLinuxVariantsServices) {
    LogCapture log;
    StartRegistry("SIMULATED_CLOUD,LOCAL_NOTIFICATIONS");
    // Two modules share the work: the cloud comes from "Simulation" and the notifications from
    // "Linux". Social and achievements have no feature set here and stay unavailable.
    EXPECT_EQ(log.Count("Using cloud implementation from module 'Simulation'."), 1) << log.All();
    EXPECT_EQ(log.Count("Using notification implementation from module 'Linux'."), 1) << log.All();
    EXPECT_TRUE(VQ_Cloud_IsAvailable());
    EXPECT_TRUE(VQ_Notification_IsAvailable());
    EXPECT_FALSE(VQ_Social_IsAvailable());
    EXPECT_EQ(VQ_Achievements_CanShowAchievements(), 0);
}

TEST_F(PlatformServices, CloudWithoutTheSimulatedOneHasNoImplementation) {
    LogCapture log;
    StartRegistry("CLOUD");
    // Plain CLOUD makes the registry try the Linux module, whose cloud fails to start. The service
    // is then left without an implementation, and reading data gives null instead of crashing.
    EXPECT_EQ(log.Count("Failed to initialize cloud implementation from module 'Linux'."), 1) << log.All();
    EXPECT_FALSE(VQ_Cloud_IsAvailable());
    EXPECT_EQ(VQ_Cloud_GetData("x"), nullptr);
}

// ---- Local notifications ----------------------------------------------------------------------

class Notifications : public PlatformServices {
protected:
    void SetUp() override {
        PlatformServices::SetUp();
        // The module exists only once the registry has started, so the lookup comes after this and
        // the fake clock last of all. The assertions stop SetUp before a null pointer is used.
        StartRegistry("LOCAL_NOTIFICATIONS");
        ASSERT_NE(LinuxModule(), nullptr);
        notes_ = LinuxModule()->GetNotifications();
        ASSERT_NE(notes_, nullptr);
        notes_->SetClock(FakeClock);
    }
    // Goes through the extension command rather than ScheduleNotification, so the splitting of
    // "id;text;action;delay" is tested along with the scheduling.
    void Set(const char* parameter) { VQI_ExtensionLocalNotifications("SetLocalNotification", parameter); }
    NotificationImplementationLinux* notes_ = nullptr;
};

TEST_F(Notifications, ParametersGiveDelaysAndTexts) {
    // A field this long is not kept. Text and action come out empty, and an overlong delay counts
    // as absent: the row expects 1005 from the default of 5 seconds, not the 1000 that an empty
    // delay field gives.
    std::string longField(1024, 'L');
    // A missing delay field means 5 seconds, while one that is present but empty or negative means
    // now: "a;b" fires at 1005, "n2;Hi;Go;" at 1000. In "n5;t;a;7;99" only the 7 counts, which
    // gives 1007.
    struct Case {
        const char* what;
        std::string parameter;
        const char* id;
        int64_t fire;
        const char* text;
        const char* action;
    } cases[] = {
        {"no delay field: 5 s", "n1;Come back;Play", "n1", 1005, "Come back", "Play"},
        {"empty delay field: now", "n2;Hi;Go;", "n2", 1000, "Hi", "Go"},
        {"id and text only", "a;b", "a", 1005, "b", ""},
        {"negative delay: now", "n3;x;y;-5", "n3", 1000, "x", "y"},
        {"fields of 1024 characters are empty", "n4;" + longField + ";" + longField + ";" + longField, "n4", 1005, "",
         ""},
        {"nothing but separators", ";;;", "", 1000, "", ""},
        {"delay after a fourth separator is ignored", "n5;t;a;7;99", "n5", 1007, "t", "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Set(c.parameter.c_str());
        EXPECT_EQ(notes_->GetFireTime(c.id), c.fire);
        EXPECT_EQ(notes_->GetText(c.id), c.text);
        EXPECT_EQ(notes_->GetAction(c.id), c.action);
    }
    // Seven notifications are set by now, some of them already due, yet the badge is 1: it does
    // not count them.
    EXPECT_EQ(notes_->GetBadge(), 1);
}

TEST_F(Notifications, SameIdKeepsTheFirstUntilAllAreRemoved) {
    LogCapture log;
    Set("n1;Come back;Play");
    EXPECT_EQ(log.Count("Local notification n1 will fire after 5 seconds"), 1) << log.All();
    // Had this replaced the first one, the fire time would be 1001 and the text "Other"; both must
    // stay as they were. Only removing everything frees the id again.
    Set("n1;Other;Thing;1");
    EXPECT_EQ(log.Count("Local notification n1 already exists: Not setting it"), 1) << log.All();
    EXPECT_EQ(notes_->GetText("n1"), "Come back");
    EXPECT_EQ(notes_->GetFireTime("n1"), 1005);

    VQI_ExtensionLocalNotifications("RemoveAllLocalNotifications", nullptr);
    EXPECT_EQ(notes_->GetCount(), 0);
    EXPECT_EQ(notes_->GetBadge(), 0);
    VQI_ExtensionLocalNotifications("RemoveAllLocalNotifications", "ignored");  // also when empty
    EXPECT_EQ(notes_->GetBadge(), 0);
    Set("n1;Again;Play");
    EXPECT_EQ(notes_->GetText("n1"), "Again");
}

TEST_F(Notifications, DueOnesFireAtTheFrameAndRowsSurviveARestart) {
    Set("n1;Come back;Play");
    // The literal is split because a hex escape takes every hex digit that follows: the "c" of
    // "ck" would otherwise become part of \xbc. The ampersand, angle brackets and quotes have to
    // survive being written to XML and read back.
    Set("n9;Zur\xc3\xbc"
        "ck & <\"quoted\">;Spiel;100");
    // The empty delay makes n2 due at 1000, which is the current time, so the next Update fires it
    // and leaves n1 and n9.
    Set("n2;Hi;Go;");
    LogCapture log;
    LinuxModule()->Update(0.016f);
    EXPECT_EQ(log.Count("Local notification n2 fired: Hi"), 1) << log.All();
    EXPECT_EQ(notes_->GetCount(), 2);

    // A restart finds n1 and n9 in the file.
    NotificationImplementationLinux restarted;
    // This second object shares nothing with notes_ but the file, so whatever it knows was written
    // by the calls above. n2 is missing because firing also removed its row.
    restarted.SetClock(FakeClock);
    ASSERT_TRUE(restarted.Initialize());
    EXPECT_EQ(restarted.GetCount(), 2);
    EXPECT_EQ(restarted.GetFireTime("n1"), 1005);
    EXPECT_EQ(restarted.GetText("n1"), "Come back");
    EXPECT_EQ(restarted.GetText("n9"),
              "Zur\xc3\xbc"
              "ck & <\"quoted\">");

    // One second early nothing is delivered; at exactly 1005 n1 fires, so a notification is due as
    // soon as the clock reaches its time. n9, due at 1100, is the one left.
    g_now = 1004;
    EXPECT_EQ(notes_->DeliverDue(), 0);
    g_now = 1005;
    LinuxModule()->Update(0.016f);
    EXPECT_EQ(log.Count("Local notification n1 fired: Come back"), 1) << log.All();
    EXPECT_EQ(notes_->GetCount(), 1);
}

TEST_F(PlatformServices, RegistrationOnLaunchIsKept) {
    StartRegistry("LOCAL_NOTIFICATIONS,REGISTER_FOR_LOCAL_NOTIFICATIONS_ON_LAUNCH");
    // No notification was ever set, so starting up with the launch feature is by itself enough to
    // write the file with the registration in it.
    std::vector<unsigned char> file = ReadHostFile(UserPath("notifications.xml"));
    EXPECT_NE(std::string(file.begin(), file.end()).find("registered=\"1\""), std::string::npos);
}

TEST_F(Notifications, BrokenFilesAreReportedOnce) {
    // Damage to the file and damage to one row are treated differently: an unreadable file gives
    // nothing, while a bad fire time costs only its own row. The binary case passes its length of
    // 4, because its leading zero byte would otherwise end the string at once.
    struct Case {
        const char* what;
        std::string file;
        int kept;
        const char* report;
    } cases[] = {
        {"broken XML", "<root><array id=\"NOTIFICATIONS\"><node id=\"n1\" fire_time=", 0, "is damaged"},
        {"fire time abc",
         "<?xml version=\"1.0\"?><root><array id=\"NOTIFICATIONS\"><node id=\"n1\" fire_time=\"abc\" text=\"t\" "
         "action=\"a\"/>"
         "<node id=\"n2\" fire_time=\"2000\" text=\"t\" action=\"a\"/></array></root>",
         1, "Local notification n1 has no valid fire time; dropped."},
        {"binary", std::string("\0\xff\x01<", 4), 0, "is damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteHostFile(UserPath("notifications.xml"), std::vector<unsigned char>(c.file.begin(), c.file.end()));
        LogCapture log;
        NotificationImplementationLinux notes;
        // Starting succeeds even on a damaged file; the damage shows only in the log and in the
        // number of notifications kept.
        EXPECT_TRUE(notes.Initialize());
        EXPECT_EQ(notes.GetCount(), c.kept);
        EXPECT_EQ(log.Count(c.report), 1) << log.All();
    }
}

// A file cut short keeps the notifications before the cut; the damaged file is set aside as
// "notifications.xml.corrupt-<time>" before the next write makes a new one.
TEST_F(Notifications, ACutFileKeepsWhatStandsBeforeTheDamageAndIsSetAside) {
    NotificationImplementationLinux writer;
    writer.SetClock(FakeClock);
    ASSERT_TRUE(writer.Initialize());
    writer.ScheduleNotification("n1", "Come back", "Play", 5);
    writer.ScheduleNotification("n2", std::string(300, 'x').c_str(), "Play", 9);
    std::vector<unsigned char> whole = ReadHostFile(UserPath("notifications.xml"));
    const std::string text(whole.begin(), whole.end());
    // The searched text is 7 characters long, so the cut falls 33 characters behind it. The
    // 300-character message makes n2's row long enough for that to be inside the row: n1 stands
    // complete before the cut and n2 is lost.
    const size_t cut = text.find("id=\"n2\"") + 40;
    ASSERT_LT(cut, text.size());
    const std::vector<unsigned char> damaged(whole.begin(), whole.begin() + (long)cut);
    WriteHostFile(UserPath("notifications.xml"), damaged);

    LogCapture log;
    NotificationImplementationLinux notes;
    notes.SetClock(FakeClock);
    ASSERT_TRUE(notes.Initialize());
    EXPECT_EQ(notes.GetCount(), 1);
    EXPECT_EQ(notes.GetText("n1"), "Come back");
    EXPECT_EQ(log.Count("is damaged; 1 notifications kept, the file is kept as "), 1) << log.All();
    // This write is what moves the damaged file aside. The new file then holds n1, saved from the
    // old one, and n3, hence the count of 2 at the end.
    notes.ScheduleNotification("n3", "Later", "Play", 20);
    std::vector<std::string> aside;
    // The name ends in a time the test cannot know, so the folder is searched for the prefix.
    // Exactly one match is allowed, and it must hold the damaged bytes unchanged.
    for (const auto& entry : std::filesystem::directory_iterator(UserPath("")))
        if (entry.path().filename().string().rfind("notifications.xml.corrupt-", 0) == 0)
            aside.push_back(entry.path().string());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadHostFile(aside[0]), damaged);
    NotificationImplementationLinux again;
    ASSERT_TRUE(again.Initialize());
    EXPECT_EQ(again.GetCount(), 2);
}

TEST(NotificationsWithoutTheFeature, CommandsAreIgnored) {
    // There is no fixture here, so the engine is started by hand, and implementations left by
    // earlier tests are cleared to make the service really absent. The commands must then do
    // nothing and log nothing.
    StartTestEngine();
    VQI_ClearServiceImplementations();
    LogCapture log;
    VQI_ExtensionLocalNotifications("SetLocalNotification", "n1;Come back;Play");
    VQI_ExtensionLocalNotifications("RemoveAllLocalNotifications", nullptr);
    EXPECT_FALSE(VQ_Notification_IsAvailable());
    EXPECT_TRUE(log.Lines().empty()) << log.All();
}

// ---- Sign-in and reports -----------------------------------------------------------------------

TEST_F(PlatformServices, SignInPostsOneEventWithAnOwnedId) {
    VQI_SetFeatureText(VQ_FEATURES_VARIANT, "GAME_CENTER");
    WriteHostFile(UserPath("game-service/player.txt"), ReadHostFile(Fixture("player.txt")));
    LogCapture log;
    // Called directly, sign-in is finished when this returns, and the tests can deliver events
    // without waiting. Started through the registry it runs on a thread of its own, which is why
    // those tests use WaitForLogin.
    VQI_InitGameService();
    EXPECT_TRUE(VQI_IsGameServicePlayerSignedIn());
    EXPECT_STREQ(VQI_GetGameServicePlayerId(), "P1");
    // Another player signs in before the first event is delivered: the event keeps its own id.
    WritePlayer("P2\nSecond\n");
    VQI_ResetGameService();
    VQI_InitGameService();
    std::vector<SeenEvent> events = DeliverEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, VQ_EVENT_PLAYER_LOGIN);
    EXPECT_EQ(events[0].flag, 1);
    EXPECT_EQ(events[0].text, "P1");
    EXPECT_EQ(events[1].text, "P2");
    // Player ids must not reach the log, neither from signing in nor from delivering the events.
    for (const std::string& line : log.Lines()) {
        EXPECT_EQ(line.find("P1"), std::string::npos) << line;
        EXPECT_EQ(line.find("P2"), std::string::npos) << line;
    }
}

TEST_F(PlatformServices, SignInFailuresAndOddPlayerFiles) {
    VQI_SetFeatureText(VQ_FEATURES_VARIANT, "GAME_CENTER");
    // The length is passed because the fifth byte is zero. The id read from the file ends at that
    // byte, so four bytes are expected.
    std::string binary("\x01\x02\xff\xfe\x00\x10", 6);
    // The id is the first line, cut to 126 bytes; a huge file without a line break is just one
    // long line. An empty first line fails like a missing file: one event with flag 0 and no text.
    struct Case {
        const char* what;
        std::function<void()> arrange;
        int flag;
        std::string id;  // with flag 1
    } cases[] = {
        {"no player file", [] {}, 0, ""},
        {"empty file", [&] { WritePlayer(""); }, 0, ""},
        {"200-byte id is cut to 126 bytes", [&] { WritePlayer(std::string(200, 'i') + "\nAlias\n"); }, 1,
         std::string(126, 'i')},
        {"binary", [&] { WritePlayer(binary); }, 1, std::string("\x01\x02\xff\xfe", 4)},
        {"10 MB", [&] { WritePlayer(std::string(10 * 1024 * 1024, 'x')); }, 1, std::string(126, 'x')},
        {"line breaks only", [&] { WritePlayer("\n\n"); }, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removing the folder and resetting the service gives each case a signed-out start, with
        // no player file left over from the case before.
        std::filesystem::remove_all(UserPath("game-service"));
        VQI_ResetGameService();
        c.arrange();
        VQI_InitGameService();
        std::vector<SeenEvent> events = DeliverEvents();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].type, VQ_EVENT_PLAYER_LOGIN);
        EXPECT_EQ(events[0].flag, c.flag);
        EXPECT_EQ(events[0].has_text, c.flag == 1);
        EXPECT_EQ(events[0].text, c.id);
        EXPECT_EQ(VQI_IsGameServicePlayerSignedIn(), c.flag == 1);
    }
}

TEST_F(PlatformServices, WithoutTheFeatureNoSignIn) {
    WritePlayer("P1\nAlias\n");
    VQI_InitGameService();
    // There is not even a failure event, unlike the case with the feature on and no player file,
    // which posts one with flag 0.
    EXPECT_TRUE(DeliverEvents().empty());
    EXPECT_FALSE(VQI_IsGameServicePlayerSignedIn());
}

TEST_F(PlatformServices, Identifiers) {
    // The parameter, when given, is the prefix; a null one falls back to the program's id. With
    // nothing to put in front, the name stands alone without a dot: "ach1".
    struct Case {
        const char* parameter;
        const char* program;
        const char* expected;
    } cases[] = {
        {nullptr, "kvorn", "kvorn.ach1"},
        {"pre", "kvorn", "pre.ach1"},
        {"", "", "ach1"},
        {nullptr, "", "ach1"},
    };
    for (const Case& c : cases) {
        g_parameter = c.parameter;
        strcpy(program_.id, c.program);
        EXPECT_STREQ(VQI_GetGameServiceId("ach1").c_str(), c.expected);
    }
}

TEST_F(PlatformServices, ReportsWhileSignedOutWriteNothing) {
    AchievementReportRequest* achievement = new AchievementReportRequest();
    achievement->id.Set("ach1");
    achievement->percent = 100;
    // The thread functions are called straight from the test, so they have finished when they
    // return and the file can be checked without waiting.
    VQI_ReportAchievementThread(achievement);
    ScoreReportRequest* score = new ScoreReportRequest();
    score->category.Set("best");
    memset(&score->score, 0, sizeof score->score);
    VQI_ReportScoreThread(score);
    EXPECT_FALSE(std::filesystem::exists(UserPath("game-service/reports.tsv")));
}

TEST_F(PlatformServices, ScoreReportsAppendALine) {
    VQI_SetFeatureText(VQ_FEATURES_VARIANT, "GAME_CENTER");
    WritePlayer("P1\nAlias\n");
    VQI_InitGameService();
    DeliverEvents();
    ScoreReportRequest* score = new ScoreReportRequest();
    // Fields in the reports file are separated by tabs, so a tab inside a category has to become a
    // space: the line starts with "kvorn.best board". What follows the score is not compared.
    score->category.Set("best\tboard");
    memset(&score->score, 0, sizeof score->score);
    score->score.score = -42;
    VQI_ReportScoreThread(score);
    std::string line = Reports();
    EXPECT_EQ(line.rfind("score\tkvorn.best board\t-42\t", 0), 0u) << line;
}

// ---- Achievements -----------------------------------------------------------------------------

TEST_F(PlatformServices, WithoutAnImplementationAchievementsDoNothing) {
    StartRegistry("GAME_CENTER");  // ACHIEVEMENTS unset: not chosen
    WaitForLogin();
    EXPECT_EQ(VQ_Achievements_CanShowAchievements(), 0);
    EXPECT_EQ(VQ_Achievements_UnlockAchievement(0, "ach1"), 0);
    EXPECT_EQ(VQI_ExtensionGameCenter("GameCenter", "UnlockAchievement,ach1"), nullptr);
    EXPECT_FALSE(std::filesystem::exists(UserPath("game-service/reports.tsv")));
}

TEST_F(PlatformServices, GameServiceCommands) {
    // The player file has to exist before the registry starts, because the sign-in thread reads it
    // on its own time.
    WritePlayer("P1\nAlias\n");
    StartRegistry("GAME_CENTER,ACHIEVEMENTS");
    std::vector<SeenEvent> login = WaitForLogin();
    ASSERT_EQ(login.size(), 1u);
    EXPECT_EQ(login[0].flag, 1);
    EXPECT_EQ(VQ_Achievements_CanShowAchievements(), 1);

    EXPECT_STREQ(VQI_ExtensionGameCenter("GameCenter", "UnlockAchievement,ach1"), "OK");
    std::string reports = WaitForReports(1);
    EXPECT_EQ(reports.rfind("achievement\tkvorn.ach1\t100\t", 0), 0u) << reports;

    // Progress of 50 answers "OK" but adds no line: the two lines counted below are the two
    // unlocks. Without a percentage the command gives null.
    EXPECT_STREQ(VQI_ExtensionGameCenter("GameCenter", "SetAchievementProgress,ach1,50"), "OK");
    EXPECT_EQ(VQI_ExtensionGameCenter("GameCenter", "SetAchievementProgress,ach1"), nullptr);
    EXPECT_STREQ(VQI_ExtensionGameCenter("GameCenter", "UnlockAchievement,odd\ttext\nhere"), "OK");
    reports = WaitForReports(2);
    EXPECT_NE(reports.find("achievement\tkvorn.odd text here\t100\t"), std::string::npos) << reports;
    EXPECT_EQ(std::count(reports.begin(), reports.end(), '\n'), 2);

    // The view: once per frame, closed by the next frame.
    EXPECT_STREQ(VQI_ExtensionGameCenter("GameCenter", "ShowAchievements"), "OK");
    // The second request in the same frame also answers "OK" but opens nothing, so the alert count
    // stays at 1 until VQI_UpdateExtensions begins a new frame.
    EXPECT_STREQ(VQI_ExtensionGameCenter("GameCenter", "ShowAchievements"), "OK");
    EXPECT_EQ(g_alerts, 1);
    EXPECT_NE(g_alert_texts[0].find("kvorn.ach1"), std::string::npos) << g_alert_texts[0];
    VQI_UpdateExtensions(0.016f);
    EXPECT_STREQ(VQI_ExtensionGameCenter("GameCenter", "ShowAchievements"), "OK");
    EXPECT_EQ(g_alerts, 2);
    // A leaderboard view is refused while the achievements view is up, and sets no flag itself.
    EXPECT_EQ(VQI_ShowGameServiceLeaderboard("best"), 0);
    VQI_UpdateExtensions(0.016f);
    EXPECT_EQ(VQI_ShowGameServiceLeaderboard("best"), 1);
    // A leaderboard view does not block the achievements view, though the reverse is refused. Two
    // achievements views, one leaderboard and this one make 4 alerts; the refused call added none,
    // so the leaderboard's text is at index 2.
    EXPECT_EQ(VQI_ShowGameServiceAchievements(), 1);
    EXPECT_EQ(g_alerts, 4);
    EXPECT_NE(g_alert_texts[2].find("kvorn.best"), std::string::npos) << g_alert_texts[2];
    VQI_UpdateExtensions(0.016f);
}

}  // namespace

// ---- Leaderboards -----------------------------------------------------------------------------

class GameServiceLeaderboards : public PlatformServices {
protected:
    // Writes a description with two categories: "kills" has a platform name of its own and
    // "level_time" has none. Both databases are then released, so that neither is answered from a
    // copy loaded for an earlier test.
    void SetUp() override {
        PlatformServices::SetUp();
        VQ_FileSystem_AddSearchPath("res://", 0);
        std::string text =
            "<?xml version=\"1.0\"?>\n<root><array id=\"CATEGORIES\">"
            "<node id=\"kills\" ios_gamecenter_id=\"board_kills\" /><node id=\"level_time\" sort=\"ASCENDING\" />"
            "</array></root>\n";
        WriteHostFile(root_ + "/leaderboards/leaderboards.xml", std::vector<unsigned char>(text.begin(), text.end()));
        EngineDataManager::ReleaseDatabaseByPath("leaderboards/leaderboards.xml");
        EngineDataManager::ReleaseDatabaseByPath("user://leaderboards-db.xml");
        WritePlayer("P1\nAlias\n");
    }
    void TearDown() override {
        EngineDataManager::ReleaseDatabaseByPath("leaderboards/leaderboards.xml");
        EngineDataManager::ReleaseDatabaseByPath("user://leaderboards-db.xml");
        PlatformServices::TearDown();
    }
    LeaderboardScore Points(int32_t points) {
        LeaderboardScore score;
        // Clears the whole score before setting the one field, so nothing in it is left undefined
        // when it is submitted.
        memset(&score, 0, sizeof score);
        score.score = points;
        return score;
    }
};

TEST_F(GameServiceLeaderboards, WithoutALocalCopyNothingIsAnswered) {
    LogCapture log;
    StartRegistry("GAME_CENTER,LEADERBOARDS");
    WaitForLogin();
    EXPECT_EQ(log.Count("Using leaderboards implementation from module 'Linux'."), 1) << log.All();
    EXPECT_FALSE(VQ_Leaderboards_RequestScores(1, 10, 0, "kills"));
    EXPECT_FALSE(VQ_Leaderboards_RequestScoresAroundUserRank(0, 10, "kills"));
    // Both requests above fail, but the message is expected once: only RequestScores logs it.
    EXPECT_EQ(log.Count("RequestScores returned false. No return event will be sent."), 1);
    EXPECT_EQ(VQ_Leaderboards_GetPlayerData(0), nullptr);
    EXPECT_EQ(VQ_Leaderboards_GetLoginState(0), 2);
    EXPECT_EQ(VQ_Leaderboards_CanShowLeaderboards(), 1);
    LeaderboardScore score = Points(500);
    // Submitting still works without the local copy: the score goes to the reports under the
    // platform name, "kvorn.board_kills", and no local database appears.
    VQ_Leaderboards_SubmitScore(0, &score, "kills");
    EXPECT_NE(WaitForReports(1).find("score\tkvorn.board_kills\t500\t"), std::string::npos) << Reports();
    EXPECT_FALSE(std::filesystem::exists(UserPath("leaderboards-db.xml")));
    EXPECT_TRUE(DeliverEvents().empty());
}

TEST_F(GameServiceLeaderboards, TheLocalCopyStoresAndAnswers) {
    StartRegistry("GAME_CENTER,LEADERBOARDS,LOCAL_IOS_LEADERBOARDS");
    WaitForLogin();
    LeaderboardScore score = Points(500);
    VQ_Leaderboards_SubmitScore(0, &score, "kills");
    LeaderboardScore time = Points(61);
    VQ_Leaderboards_SubmitScore(0, &time, "level_time");
    std::string reports = WaitForReports(2);
    // Each line is searched for in the whole text, since the report threads may write the two in
    // either order.
    EXPECT_NE(reports.find("score\tkvorn.board_kills\t500\t"), std::string::npos) << reports;
    // A category without a platform name is reported under its own id.
    EXPECT_NE(reports.find("score\tkvorn.level_time\t61\t"), std::string::npos) << reports;
    std::vector<unsigned char> db = ReadHostFile(UserPath("leaderboards-db.xml"));
    EXPECT_FALSE(db.empty());
    EXPECT_NE(VQ_Leaderboards_GetPlayerData(0), nullptr);
    // True only means that an answer will follow; the scores arrive as an event. Two scores were
    // stored, but the request names "kills", so the event carries the 500 and not the 61 of
    // "level_time".
    EXPECT_TRUE(VQ_Leaderboards_RequestScores(1, 10, 0, "kills"));
    std::vector<SeenEvent> events = DeliverEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, VQ_EVENT_LEADERBOARD_SCORES);
    ASSERT_EQ(events[0].count, 1);
    EXPECT_EQ(events[0].scores[0].score, 500);
}
